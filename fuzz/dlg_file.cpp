// Any bytes as a whole classic dialog resource, "fuzz.dlg", loaded through the object cache as
// the engine loads one: header, class table and body, then the purge, the parent links and the
// rule names. A resource that loads is walked (lookups by name, UID and task, names, language
// ids, valid UIDs) and written and read back: a resource written without failure must read back
// without error and, once settled, write the same bytes again; then every dialog, solo item and
// text is removed. After every input the run-time sets are cleared and the cache flushes empty
// with no record left behind.
#include "dlg_file_support.h"
#include "mounted_memory_folder.h"
#include "propertyset/PropertySet.h"
#include "record_stream_support.h"
#include "resources/HandleObjectInfo.h"
#include "services/SaveGame.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void ReadBack(MemoryFileSystem& files, DialogResource& resource, const RecordStream::Written& written) {
    files.mFiles["back.dlg"] = StreamFile(written.mClasses, written.mBody);
    Check(RecordStream::Read(resource, "back.dlg"));
}

template <class T> void Walk(DialogResource& resource, Map<int, Ptr<T>>& map) {
    for (auto& [id, element] : map) {
        if (element == nullptr)
            continue;
        Check(element->GetID() == id);
        element->GetName(false);
        element->HasValidUIDs();
        element->GetParent();
        DArray<int> ids;
        element->CollectLangResIDs(ids, false, true);
        LangResRefCounts counts;
        element->CountLangResRefs(counts, true, true);
        Check(resource.FindElementByUID(element->mUID) != nullptr);
    }
}

void Exercise(DialogResource& resource) {
    Walk(resource, resource.mResDialogs);
    Walk(resource, resource.mResBranches);
    Walk(resource, resource.mResItems);
    Walk(resource, resource.mResExchanges);
    Walk(resource, resource.mResLines);
    Walk(resource, resource.mResTexts);
    for (int i = 0; i < resource.mDialogs.GetSize(); ++i) {
        if (Ptr<DialogDialog> dialog = resource.GetDialogAt(i)) {
            resource.FindDialogByName(dialog->mName);
            dialog->GetStartBranch();
        }
    }
    resource.FindItemByTaskID(0);

    MemoryFileSystem files;
    bool writable = false;
    const RecordStream::Written first = RecordStream::Write(resource, &writable);
    if (writable) {
        RecordStream::Written second;
        {
            DialogResource back;
            ReadBack(files, back, first);
            second = RecordStream::Write(back, &writable);
            Check(writable);
        }
        DialogResource settled;
        ReadBack(files, settled, second);
        Check(RecordStream::Write(settled).mBody == second.mBody);
    }

    while (!resource.mDialogs.IsEmpty())
        resource.RemoveResDialog(resource.mDialogs[0]);
    while (!resource.mSoloItems.IsEmpty())
        resource.RemoveResItem(resource.mSoloItems[0]);
    while (!resource.mTexts.IsEmpty())
        resource.RemoveResText(resource.mTexts[0]);
    // Whatever the lists reached is gone; the rest goes with the purge.
    resource.RemoveUnreferenced();
    Check(resource.mResBranches.empty() && resource.mResItems.empty() && resource.mResExchanges.empty());
    Check(resource.mResLines.empty() && resource.mResTexts.empty() && resource.mResDialogs.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MountedMemoryFolder folder = [] {
        DlgFileFuzz::RegisterTypes();
        return MountMemoryFolder({});
    }();
    const int records = HandleObjectInfo::GetRecordCount();

    folder.mpDirectory->AddFile("fuzz.dlg", std::string(reinterpret_cast<const char*>(data), size));
    {
        ConsoleRecorder console;
        Handle<DialogResource> handle(String("fuzz.dlg"));
        if (DialogResource* resource = handle.GetObject())
            Exercise(*resource);
    }
    SaveGame::ClearRuntimeProperties(true);
    PropertySet::UpdateModifiedSets();
    folder.mpCache->FlushCache();
    Check(folder.mpCache->GetCachedObjectCount() == 0);
    Check(HandleObjectInfo::GetRecordCount() == records);
    Check(PropertySet::GetModifiedSetCount() == 0);
    return 0;
}
