#include "dialog/DialogToolFiles.h"

#include "dialog/DialogBranch.h"
#include "dialog/DialogItem.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

namespace DialogToolFiles {

namespace {

constexpr int kAccessWritable = 1;
constexpr int kAccessReadOnly = 2;

} // namespace

bool WriteToolDialogPrefs() {
    FileSysBase* files = FileSysBase::Get();
    if (files == nullptr)
        return false;
    const String name(kPrefsFileName);
    const String path = files->GetDirectoryPath(FileSysBase::kRootTool) + "Preferences/" + name;
    files->SetFileAccess(name, kAccessWritable);
    bool written = false;
    MetaStream stream;
    if (stream.Open(path, MetaStream::eModeWrite)) {
        PropertySet prefs;
        prefs.SetKeyValue(Symbol(DialogItem::kPlaybackModePrefKey), DialogItem::EnumPlaybackMode(), true);
        prefs.SetKeyValue(Symbol(DialogBranch::kPersistPrefKey), true, true);
        prefs.SetKeyValue(Symbol("Dialog - Postfix Solo Items"), true, true);
        prefs.SetKeyValue(Symbol("Dialog - Postfix Text Items"), true, true);
        prefs.SetKeyValue(Symbol("Cut/Paste Between Editors Warning On"), true, true);
        prefs.SetKeyValue(Symbol("Suppress post-localization edit warning"), false, true);
        // A failed serialise must not replace the file that is there.
        if (Meta::PerformSerialize(&prefs, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            stream.Abandon();
        else
            written = stream.Close();
    }
    files->SetFileAccess(name, kAccessReadOnly);
    return written;
}

} // namespace DialogToolFiles
