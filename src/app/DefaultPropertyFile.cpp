#include "app/DefaultPropertyFile.h"

#include "core/Console.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

bool WriteDefaultPropertyFile(int root, const char* rootName, const String& folder, const char* fileName,
                              void (*fill)(PropertySet& set)) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(root) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: there is no %s to hold \"%s\"\n", rootName, fileName);
        return false;
    }
    const String folderPath = fileSystem->GetDirectoryPath(root) + folder;
    FileSys_Directory* directory = fileSystem->CreateDirectory(folderPath);
    if (directory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the folder \"%s\" cannot be made; \"%s\" is not written\n",
                   folderPath.c_str(), fileName);
        return false;
    }
    if (directory->HasFile(fileName))
        directory->SetFileAccess(fileName, FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);

    bool written = false;
    MetaStream stream;
    if (stream.Open(folderPath + fileName, MetaStream::eModeWrite)) {
        PropertySet set;
        fill(set);
        if (Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            stream.Abandon();
        else
            written = stream.Close();
    }
    if (directory->HasFile(fileName))
        directory->SetFileAccess(fileName, FileSys_Directory::kAccessReadable);
    if (!written)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" could not be written\n", fileName);
    return written;
}
