#pragma once

#include "files/FileInterface.h"
#include "files/FileMemory.h"
#include "platform/PlatformPath.h"
#include "resources/FileSys_Directory.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A directory whose files are byte strings in memory, for tests of the tree and the file system
// that need no disk. Names match ignoring ASCII case; reads open a FileMemory copy of the bytes;
// writes are not supported. It counts the HasFile calls it answers and can pose as an archive
// (a stored path ending in ".krarch").
class MemoryDirectory : public FileSys_Directory {
public:
    explicit MemoryDirectory(const std::string& path, std::map<std::string, std::string> files = {}) {
        SetPath(String(path));
        for (auto& [name, bytes] : files)
            mFiles[PlatformPath::ToLowerAscii(name)] = {name, std::move(bytes)};
    }
    ~MemoryDirectory() override { DetachFromFileSystem(); }

    void AddFile(const std::string& name, const std::string& bytes) {
        mFiles[PlatformPath::ToLowerAscii(name)] = {name, bytes};
    }

    bool MakeCurrent() override {
        ++mMakeCurrentCalls;
        return mbCanBeCurrent;
    }
    FileSys_Directory* CreateSubdirectory(const String&) override { return nullptr; }
    FileSys_Directory* FindDirectory(const String& path) override {
        if (!path.empty() && PlatformPath::SamePath(path, mPath))
            return this;
        for (int i = 0; i < GetChildCount(); ++i) {
            if (FileSys_Directory* found = GetChild(i)->FindDirectory(path))
                return found;
        }
        return nullptr;
    }
    bool HasFile(const String& name) override {
        ++mHasFileCalls;
        return mFiles.count(PlatformPath::ToLowerAscii(name)) != 0;
    }
    FileInterface* OpenFile(const String& name, int mode) override {
        ++mOpenCalls;
        auto it = mFiles.find(PlatformPath::ToLowerAscii(name));
        if (IsDisabled() || mode != FileInterface::kModeRead || it == mFiles.end())
            return nullptr;
        auto* file = new FileMemory();
        file->Write(it->second.second.data(), static_cast<uint32_t>(it->second.second.size()));
        file->Seek(0, FileInterface::kSeekBegin);
        file->SetDirectory(this);
        return file;
    }
    bool CloseFile(FileInterface* file) override {
        if (file != nullptr)
            ++mCloseCalls;
        return FileSys_Directory::CloseFile(file);
    }
    bool CopyFile(const String&, const String&) override { return false; }
    bool DeleteFile(const String&) override { return false; }
    String FindFirstDirectory(const String&) override { return String(); }
    String FindNextDirectory(const String&) override { return String(); }
    String FindFirstFile(const String& pattern) override {
        if (IsDisabled())
            return String();
        mFindPosition = mFiles.begin();
        return FindNextFile(pattern);
    }
    String FindNextFile(const String& pattern) override {
        while (mFindPosition != mFiles.end()) {
            const std::string& name = (mFindPosition++)->second.first;
            if (PlatformPath::MatchesPattern(pattern, name))
                return String(name);
        }
        return String();
    }
    void EndFind() override { mFindPosition = mFiles.end(); }
    int GetFileAccess(const String& name) override {
        return mFiles.count(PlatformPath::ToLowerAscii(name)) != 0 ? kAccessReadable : 0;
    }
    bool SetFileAccess(const String&, int) override { return false; }

    // Test access to the protected ownership.
    void AdoptForTest(FileSys_Directory* directory) { Adopt(directory); }

    bool mbCanBeCurrent = true;
    int mHasFileCalls = 0;
    int mOpenCalls = 0;
    int mCloseCalls = 0;
    int mMakeCurrentCalls = 0;

private:
    // lower-cased name -> (name, bytes)
    std::map<std::string, std::pair<std::string, std::string>> mFiles;
    std::map<std::string, std::pair<std::string, std::string>>::iterator mFindPosition = mFiles.end();
};
