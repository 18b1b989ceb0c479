// Rewriting a mounted archive: entries replaced or added in place (UpdateFiles), one entry
// taken out (RemoveFile), entries dropped and the rest packed (RemoveFiles).
#include "resources/KRArchive.h"

#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchiveRewrite.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

// One entry of the image whose bytes give way to new ones (a replacement file) or to nothing.
struct Edit {
    std::size_t mEntry;      // index into the image's entries
    FileInterface* mpSource; // null: the entry is taken out
    uint32_t mNewSize;
    const char* mpSourceName;
};

// A file to add at the end of the data.
struct Addition {
    std::string mName;
    FileInterface* mpSource;
    uint32_t mSize;
    const char* mpSourceName;
};

// The data of the archive with each edited entry's bytes replaced where they lie and the
// additions after the end; every entry that follows an edit moves with it. The image's
// entries are brought up to date. Entries that share bytes with an edited one cannot be kept
// apart from it, so such an edit is refused.
bool Splice(KRArchiveRewrite& rewrite, KRArchiveRewrite::Image& image, std::vector<Edit> edits,
            const std::vector<Addition>& additions, int64_t dataEnd, FileInterface* output) {
    std::vector<KRArchiveRewrite::Entry>& entries = image.mEntries;
    auto start = [&](const Edit& edit) { return int64_t{entries[edit.mEntry].mOffset}; };
    auto end = [&](const Edit& edit) { return start(edit) + entries[edit.mEntry].mSize; };
    std::stable_sort(edits.begin(), edits.end(), [&](const Edit& a, const Edit& b) {
        return start(a) != start(b) ? start(a) < start(b) : end(a) < end(b);
    });
    for (std::size_t i = 1; i < edits.size(); ++i) {
        if (end(edits[i - 1]) > start(edits[i]))
            return rewrite.Fail("\"%s\" and \"%s\" share bytes", entries[edits[i - 1].mEntry].mName.c_str(),
                                entries[edits[i].mEntry].mName.c_str());
    }
    std::vector<bool> edited(entries.size(), false);
    for (const Edit& edit : edits)
        edited[edit.mEntry] = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (edited[i])
            continue;
        const int64_t offset = entries[i].mOffset;
        const int64_t last = offset + entries[i].mSize;
        for (const Edit& edit : edits) {
            const bool clear = entries[i].mSize > 0 ? (last <= start(edit) || offset >= end(edit))
                                                    : (offset <= start(edit) || offset >= end(edit));
            if (!clear)
                return rewrite.Fail("\"%s\" shares bytes with \"%s\"", entries[i].mName.c_str(),
                                    entries[edit.mEntry].mName.c_str());
        }
    }

    // The new data area.
    int64_t copied = 0;
    for (const Edit& edit : edits) {
        if (!rewrite.CopyFromData(copied, static_cast<uint32_t>(start(edit) - copied), output))
            return false;
        if (edit.mpSource != nullptr && !rewrite.Copy(edit.mpSource, output, edit.mNewSize, edit.mpSourceName))
            return false;
        copied = end(edit);
    }
    if (dataEnd > copied && !rewrite.CopyFromData(copied, static_cast<uint32_t>(dataEnd - copied), output))
        return false;

    // The new places: what follows an edit moves by its change; an edited entry by the changes
    // of the edits before it.
    std::vector<KRArchiveRewrite::Entry> updated;
    std::vector<int64_t> newOffsets(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (edited[i])
            continue;
        int64_t shift = 0;
        for (const Edit& edit : edits) {
            if (end(edit) <= entries[i].mOffset)
                shift += int64_t{edit.mNewSize} - entries[edit.mEntry].mSize;
        }
        newOffsets[i] = entries[i].mOffset + shift;
    }
    int64_t shift = 0;
    for (const Edit& edit : edits) {
        newOffsets[edit.mEntry] = start(edit) + shift;
        shift += int64_t{edit.mNewSize} - entries[edit.mEntry].mSize;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto found = std::find_if(edits.begin(), edits.end(), [&](const Edit& edit) { return edit.mEntry == i; });
        if (found != edits.end() && found->mpSource == nullptr)
            continue;
        KRArchiveRewrite::Entry entry = entries[i];
        const int64_t size = found != edits.end() ? int64_t{found->mNewSize} : int64_t{entry.mSize};
        if (newOffsets[i] + size > KRArchive::kMaxPosition)
            return rewrite.Fail("its data would reach beyond 2 GB");
        entry.mOffset = static_cast<int32_t>(newOffsets[i]);
        entry.mSize = static_cast<int32_t>(size);
        updated.push_back(std::move(entry));
    }

    for (const Addition& addition : additions) {
        const uint32_t offset = output->Tell();
        if (int64_t{offset} + addition.mSize > KRArchive::kMaxPosition)
            return rewrite.Fail("its data would reach beyond 2 GB");
        if (!rewrite.Copy(addition.mpSource, output, addition.mSize, addition.mpSourceName))
            return false;
        updated.push_back({addition.mName, static_cast<int32_t>(offset), static_cast<int32_t>(addition.mSize)});
    }
    entries = std::move(updated);
    return true;
}

// Where the data the entries use ends: a stored archive keeps whatever its data size covers.
int64_t DataEnd(const KRArchiveRewrite::Image& image, bool chunked, int32_t dataSize) {
    int64_t end = chunked ? 0 : int64_t{dataSize};
    for (const KRArchiveRewrite::Entry& entry : image.mEntries)
        end = std::max(end, int64_t{entry.mOffset} + entry.mSize);
    return end;
}

// Finishes a spliced data area (work file "temp.data") into the archive file.
bool WriteSpliced(KRArchiveRewrite& rewrite, KRArchiveRewrite::Image& image, FileInterface*& work) {
    FileInterface* data = rewrite.FinishData(work, "temp.data", "compressed_temp.data", image, nullptr);
    return data != nullptr && rewrite.WriteArchiveFile(data, image, nullptr);
}

} // namespace

bool KRArchive::UpdateFiles(const Map<String, String>& replacements) {
    KRArchiveRewrite rewrite(*this, "KRArchive::UpdateFiles");
    if (mpDataFile == nullptr)
        return rewrite.Fail("the archive is not open");
    KRArchiveRewrite::Image image = rewrite.CurrentImage();

    // Every replacement opens before anything is written.
    FileSysBase* fileSystem = FileSysBase::Get();
    std::vector<FileInterface*> sources;
    struct Closer {
        std::vector<FileInterface*>& files;
        ~Closer() {
            for (FileInterface* file : files)
                FileSysBase::CloseFileGlobal(file);
        }
    } closer{sources};

    std::vector<Edit> edits;
    std::vector<Addition> additions;
    for (const auto& [fileName, entryName] : replacements) {
        const String bareFile(PlatformPath::FileNamePart(fileName));
        FileInterface* source =
            fileSystem != nullptr ? fileSystem->OpenFile(bareFile, FileInterface::kModeRead, FileSysBase::kOpenAnywhere)
                                  : nullptr;
        if (source == nullptr)
            return rewrite.Fail("the replacement \"%s\" cannot be opened", fileName.c_str());
        sources.push_back(source);
        const uint32_t size = source->GetSize();
        if (size == KRArchive::kInvalidSize || size > KRArchive::kMaxPosition ||
            source->Seek(0, FileInterface::kSeekBegin) != 0)
            return rewrite.Fail("the replacement \"%s\" cannot be read", fileName.c_str());

        // The entry by its whole name, else by its file name, which also names an added entry.
        const std::string whole(ToLowerCopy(entryName));
        const std::string bare(ToLowerCopy(String(PlatformPath::FileNamePart(entryName))));
        std::size_t index = image.mEntries.size();
        for (const std::string* key : {&whole, &bare}) {
            for (std::size_t i = 0; i < image.mEntries.size() && index == image.mEntries.size(); ++i) {
                if (image.mEntries[i].mName == *key)
                    index = i;
            }
        }
        if (index < image.mEntries.size()) {
            if (std::any_of(edits.begin(), edits.end(), [&](const Edit& edit) { return edit.mEntry == index; }))
                return rewrite.Fail("two replacements name \"%s\"", image.mEntries[index].mName.c_str());
            edits.push_back({index, source, size, fileName.c_str()});
        } else {
            if (bare.empty())
                return rewrite.Fail("\"%s\" names no file", entryName.c_str());
            if (std::any_of(additions.begin(), additions.end(),
                            [&](const Addition& addition) { return addition.mName == bare; }))
                return rewrite.Fail("two replacements add \"%s\"", bare.c_str());
            additions.push_back({bare, source, size, fileName.c_str()});
        }
    }

    FileInterface* work = rewrite.OpenWork("temp.data", FileInterface::kModeWrite);
    if (work == nullptr)
        return false;
    const int64_t dataEnd = DataEnd(image, IsChunked(), mDataSize);
    if (!Splice(rewrite, image, edits, additions, dataEnd, work))
        return false;
    return WriteSpliced(rewrite, image, work);
}

bool KRArchive::DeleteFile(const String& name) {
    // Entry names are lower-case; the file system hands the name as the caller wrote it.
    return RemoveFile(ToLowerCopy(name));
}

bool KRArchive::RemoveFile(const String& name) {
    // Only the main thread changes the tables, so they stay as read here.
    std::size_t index = 0;
    {
        CriticalSectionLock lock(mLock);
        // The first entry of the name in table order, as a lookup finds it.
        const FileInfo* info = FindFirstEntry(std::string_view(name));
        if (info == nullptr || mpDataFile == nullptr)
            return false;
        for (auto it = mFileTable.begin(); it != mFileTable.end() && &it->second != info; ++it)
            ++index;
    }
    KRArchiveRewrite rewrite(*this, "KRArchive::RemoveFile");
    KRArchiveRewrite::Image image = rewrite.CurrentImage();

    FileInterface* work = rewrite.OpenWork("temp.data", FileInterface::kModeWrite);
    if (work == nullptr)
        return false;
    // A chunked archive's data is read whole through its chunks and compressed anew.
    const int64_t dataEnd = DataEnd(image, IsChunked(), mDataSize);
    if (!Splice(rewrite, image, {Edit{index, nullptr, 0, nullptr}}, {}, dataEnd, work))
        return false;
    return WriteSpliced(rewrite, image, work);
}

bool KRArchive::RemoveFiles(const Set<String>& names) {
    KRArchiveRewrite rewrite(*this, "KRArchive::RemoveFiles");
    if (mpDataFile == nullptr)
        return rewrite.Fail("the archive is not open");
    KRArchiveRewrite::Image image = rewrite.CurrentImage();

    FileInterface* work = rewrite.OpenWork("uncompressed_temp.data", FileInterface::kModeWrite);
    if (work == nullptr)
        return false;
    std::vector<KRArchiveRewrite::Entry> kept;
    for (const KRArchiveRewrite::Entry& entry : image.mEntries) {
        if (names.find(String(entry.mName)) != names.end())
            continue;
        const uint32_t offset = work->Tell();
        if (int64_t{offset} + entry.mSize > KRArchive::kMaxPosition)
            return rewrite.Fail("its data would reach beyond 2 GB");
        if (!rewrite.CopyFromData(entry.mOffset, static_cast<uint32_t>(entry.mSize), work))
            return false;
        kept.push_back({entry.mName, static_cast<int32_t>(offset), entry.mSize});
    }
    image.mEntries = std::move(kept);
    FileInterface* data = rewrite.FinishData(work, "uncompressed_temp.data", "compressed_temp.data", image, nullptr);
    return data != nullptr && rewrite.WriteArchiveFile(data, image, nullptr);
}
