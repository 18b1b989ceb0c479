#include "services/WordDictionary.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/Crc.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"

#include <algorithm>
#include <memory>
#include <new>

WordDictionary& WordDictionary::Get() {
    static WordDictionary sDictionary;
    return sDictionary;
}

std::string WordDictionary::MakeFile(const std::vector<String>& words) {
    std::string bytes("WORD", kHeaderSize);
    for (const String& word : words) {
        if (word.size() >= static_cast<std::size_t>(kMaxRecordLength))
            continue;
        bytes += static_cast<char>(word.size());
        bytes.append(word.data(), word.size());
    }
    return bytes;
}

int WordDictionary::BucketOf(const String& word) {
    return static_cast<int>(CRC32(0, word.data(), word.size()) >> 24);
}

void WordDictionary::Clear() {
    mBuckets.ClearElements();
    mLongestWord = 0;
}

void WordDictionary::ResetBuckets() {
    mBuckets.ClearElements();
    mBuckets.Resize(kBucketCount);
    mLongestWord = 0;
}

bool WordDictionary::ReadFrom(const std::uint8_t* data, std::size_t size, const char* source) {
    ResetBuckets();
    if (data == nullptr || size < kHeaderSize) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Word dictionary \"%s\": no header (%zu bytes)\n", source, size);
        return false;
    }
    std::size_t offset = kHeaderSize;
    while (offset < size) {
        const std::size_t recordStart = offset;
        const int length = data[offset++];
        if (length >= kMaxRecordLength || static_cast<std::size_t>(length) > size - offset) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                       "Word dictionary \"%s\": damaged record of %d bytes at offset 0x%zx\n", source, length,
                       recordStart);
            return false;
        }
        if (length >= kMinWordRecord && length <= kMaxWordRecord) {
            std::size_t end = offset;
            while (end < offset + static_cast<std::size_t>(length) && data[end] != 0)
                ++end;
            String word(reinterpret_cast<const char*>(data + offset), end - offset);
            word.ToUpper();
            mLongestWord = std::max(mLongestWord, static_cast<int>(word.size()));
            mBuckets[BucketOf(word)].insert(word);
        }
        offset += static_cast<std::size_t>(length);
    }
    return true;
}

bool WordDictionary::Load(const String& name) {
    ResetBuckets();
    FileSysBase* fileSystem = FileSysBase::Get();
    if (name.empty() || fileSystem == nullptr || !fileSystem->FileExists(name))
        return false;
    FileInterface* file = fileSystem->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return false;
    const std::uint32_t size = file->GetSize();
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    bool ok = false;
    if (bytes == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Word dictionary \"%s\": no memory for %u bytes\n", name.c_str(), size);
    } else if (file->Read(bytes.get(), size) != size) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Word dictionary \"%s\": read failed\n",
                   name.c_str());
    } else {
        ok = ReadFrom(bytes.get(), size, name.c_str());
    }
    FileSysBase::CloseFileGlobal(file);
    return ok;
}

bool WordDictionary::Match(const String& word) const {
    if (mBuckets.GetSize() != kBucketCount)
        return false;
    const Set<String>& bucket = mBuckets[BucketOf(word)];
    return bucket.find(word) != bucket.end();
}

String WordDictionary::MatchSubString(const String& text, int minimum, bool* found, StopCheck stop,
                                      void* context) const {
    *found = false;
    if (mBuckets.GetSize() != kBucketCount)
        return String();
    String upper = text;
    upper.ToUpper();
    // Without the floor a negative minimum would ask for candidates of negative length.
    const int floor = minimum < 0 ? 0 : minimum;
    const int textLength = static_cast<int>(upper.size());
    // The lengths tried run from the text's own down to the minimum, the whole text always once;
    // of those, only the ones a held word can have are searched.
    const int lowest = std::min(textLength, floor);
    // Candidates between two looks at stop: a look reads the clock.
    constexpr int kCandidatesPerLook = 4096;
    int untilLook = kCandidatesPerLook;
    for (int length = std::min(textLength, mLongestWord); length >= lowest; --length) {
        for (int start = 0; start + length <= textLength; ++start) {
            if (start < textLength && upper[static_cast<std::size_t>(start)] == ' ')
                continue;
            if (--untilLook == 0) {
                untilLook = kCandidatesPerLook;
                if (stop != nullptr && stop(context))
                    return String();
            }
            String candidate = upper.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
            if (Match(candidate)) {
                *found = true;
                return candidate;
            }
        }
    }
    return String();
}

int WordDictionary::GetWordCount() const {
    int count = 0;
    for (const Set<String>& bucket : mBuckets)
        count += static_cast<int>(bucket.size());
    return count;
}
