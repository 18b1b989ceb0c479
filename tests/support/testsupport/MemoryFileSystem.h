#pragma once

#include "core/String.h"
#include "files/FileInterface.h"
#include "files/FileMemory.h"
#include "files/FileSystemAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// A file system of one directory, "mem/", held in memory, for fuzzing and benchmarks: files
// read back without a copy, files written land in the map when closed. Every root is that
// directory. Installs itself for its lifetime.
class MemoryFileSystem : public FileSystemAccess, public FileSystemAccess::Directory {
public:
    // A read-only file of a fixed size: position and size kept here, Read left to the kind.
    class ReadOnlyFile : public FileInterface {
    public:
        explicit ReadOnlyFile(std::uint32_t size) : mSize(size) {}
        bool Open(const String&, int, std::uint32_t) override { return true; }
        bool Close() override { return true; }
        std::uint32_t Seek(std::int32_t offset, int origin) override {
            const std::int64_t base = origin == kSeekCurrent ? std::int64_t{mPosition}
                                      : origin == kSeekEnd   ? std::int64_t{mSize}
                                                             : 0;
            mPosition = static_cast<std::uint32_t>(std::clamp<std::int64_t>(base + offset, 0, mSize));
            return mPosition;
        }
        std::uint32_t Tell() override { return mPosition; }
        std::uint32_t GetSize() override { return mSize; }
        std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
        bool ShouldRetryAfterError() override { return false; }

    protected:
        std::uint32_t mSize;
        std::uint32_t mPosition = 0;
    };

    // A read-only file over bytes the file system keeps.
    class SpanFile : public ReadOnlyFile {
    public:
        SpanFile(const std::uint8_t* data, std::uint32_t size) : ReadOnlyFile(size), mpData(data) {}
        std::uint32_t Read(void* buffer, std::uint32_t count) override {
            const std::uint32_t n = std::min(count, mSize - mPosition);
            if (n != 0)
                std::memcpy(buffer, mpData + mPosition, n);
            mPosition += n;
            return n;
        }

    private:
        const std::uint8_t* mpData;
    };

    MemoryFileSystem() : mpPrevious(GetFileSystemAccess()) { SetFileSystemAccess(this); }
    ~MemoryFileSystem() override { SetFileSystemAccess(mpPrevious); }
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    std::map<std::string, std::string> mFiles;

    // FileSystemAccess
    FileInterface* OpenFile(const String& name, int, int) override {
        auto it = mFiles.find(std::string(name));
        if (it == mFiles.end())
            return nullptr;
        return new SpanFile(reinterpret_cast<const std::uint8_t*>(it->second.data()),
                            static_cast<std::uint32_t>(it->second.size()));
    }
    bool CloseFile(FileInterface* file) override {
        if (auto* written = dynamic_cast<FileMemory*>(file)) {
            // Page by page: a file's bytes are copied once, as a disk's cache would take them.
            std::string& bytes = mFiles[std::string(written->GetName())];
            bytes.clear();
            bytes.reserve(written->GetSize());
            std::uint32_t length = 0;
            for (std::int32_t page = 0; page < written->GetPageCount(); ++page)
                if (const std::uint8_t* data = written->GetPage(page, length))
                    bytes.append(reinterpret_cast<const char*>(data), length);
        }
        const bool closed = file->Close();
        delete file;
        return closed;
    }
    String GetCurrentDirectoryPath() override { return String("mem/"); }
    bool SetCurrentDirectoryByPath(const String& path) override { return IsMine(path); }
    bool SetCurrentDirectoryByIndex(int root) override { return root >= 0 && root <= 3; }
    bool SetCurrentDirectory(FileSystemAccess::Directory* directory) override { return directory == this; }
    String GetDirectoryPath(int) override { return String("mem/"); }
    FileSystemAccess::Directory* FindDirectory(const String& path) override { return IsMine(path) ? this : nullptr; }

    // Directory
    bool IsDisabled() override { return false; }
    FileInterface* OpenFile(const String& name, int mode) override {
        if (mode != FileInterface::kModeWrite)
            return OpenFile(name, mode, 0);
        auto* file = new FileMemory();
        file->SetName(name);
        return file;
    }
    bool ReplaceFile(const String& source, const String& target) override {
        auto it = mFiles.find(std::string(source));
        if (it == mFiles.end())
            return false;
        std::string bytes = std::move(it->second);
        mFiles.erase(it);
        mFiles[std::string(target)] = std::move(bytes);
        return true;
    }
    bool DeleteFile(const String& name) override { return mFiles.erase(std::string(name)) != 0; }

private:
    static bool IsMine(const String& path) { return path == "mem/" || path == "mem\\"; }

    FileSystemAccess* mpPrevious;
};
