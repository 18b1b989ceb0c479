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

bool PrepareFileConflict(const String& fileName) {
    FileSysBase* files = FileSysBase::Get();
    const bool exists = files != nullptr && files->FileExists(fileName);
    Handle<PropertySet> handle = GetDialogScratchProps();
    PropertySet* scratch = handle.GetObject();
    if (scratch == nullptr)
        return exists;
    bool applyToAll = false;
    scratch->GetKeyValue(Symbol(kApplyConflictToAllKey), applyToAll, true);
    if (exists && !applyToAll) {
        scratch->SetKeyValue(Symbol(kApplyConflictToAllKey), false, true);
        scratch->SetKeyValue(Symbol(kConflictActionKey), -1, true);
    }
    return exists;
}

} // namespace DialogToolFiles

namespace {

PropertySet* gpScratchProps = nullptr;

} // namespace

Handle<PropertySet> GetDialogScratchProps() {
    if (gpScratchProps == nullptr)
        gpScratchProps = new PropertySet();
    return gpScratchProps != nullptr ? gpScratchProps->GetHandle() : Handle<PropertySet>();
}

void ReleaseDialogScratchProps() {
    delete gpScratchProps;
    gpScratchProps = nullptr;
}
