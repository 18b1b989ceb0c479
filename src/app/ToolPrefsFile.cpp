#include "app/ToolPrefsFile.h"

#include "core/Console.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

bool WriteToolPrefsFile(const char* fileName, void (*fill)(PropertySet& set)) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(FileSysBase::kRootTool) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: there is no tool folder to hold \"%s\"\n", fileName);
        return false;
    }
    const String folderPath = fileSystem->GetDirectoryPath(FileSysBase::kRootTool) + "Preferences\\";
    FileSys_Directory* folder = fileSystem->CreateDirectory(folderPath);
    if (folder == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the folder \"%s\" cannot be made; \"%s\" is not written\n",
                   folderPath.c_str(), fileName);
        return false;
    }
    if (folder->HasFile(fileName))
        folder->SetFileAccess(fileName, FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);

    bool written = false;
    MetaStream stream;
    if (stream.Open(folderPath + fileName, MetaStream::eModeWrite)) {
        PropertySet set;
        if (fill != nullptr)
            fill(set);
        if (Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            stream.Abandon();
        else
            written = stream.Close();
    }
    if (folder->HasFile(fileName))
        folder->SetFileAccess(fileName, FileSys_Directory::kAccessReadable);
    if (!written)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" could not be written\n", fileName);
    return written;
}
