#pragma once

#include "core/String.h"
#include "files/FileInterface.h"
#include "files/FileSystemAccess.h"
#include "files/FileWin32.h"
#include "platform/PlatformFile.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A file system over real folders for the meta stream tests: folders are mounted in order,
// each root number names one of them, and the current directory is one pointer. Paths compare
// with either separator, ignoring ASCII case and a trailing separator. Installs itself for its
// lifetime.
class TestFileSystem : public FileSystemAccess {
public:
    class Folder : public FileSystemAccess::Directory {
    public:
        explicit Folder(std::string path) : mPath(std::move(path)) {}

        bool IsDisabled() override { return mbDisabled; }
        FileInterface* OpenFile(const String& name, int mode) override {
            ++mOpens;
            if (!IsBareName(name) || mbRefuseOpen)
                return nullptr;
            auto file = std::make_unique<FileWin32>();
            if (!file->Open(String(mPath + "/" + std::string(name)), mode, 0))
                return nullptr;
            file->SetDirectory(nullptr);
            return file.release();
        }
        bool ReplaceFile(const String& source, const String& target) override {
            ++mReplaces;
            if (mbRefuseReplace || !IsBareName(source) || !IsBareName(target))
                return false;
            return PlatformFile::Rename((mPath + "/" + std::string(source)).c_str(),
                                        (mPath + "/" + std::string(target)).c_str());
        }
        bool DeleteFile(const String& name) override {
            return IsBareName(name) && PlatformFile::Delete((mPath + "/" + std::string(name)).c_str());
        }

        bool Holds(const String& name) const {
            std::error_code ignored;
            return IsBareName(name) && std::filesystem::is_regular_file(mPath + "/" + std::string(name), ignored);
        }

        const std::string mPath; // without a trailing separator
        bool mbDisabled = false;
        bool mbRefuseOpen = false;
        bool mbRefuseReplace = false;
        int mOpens = 0;
        int mReplaces = 0;
    };

    TestFileSystem() : mpPrevious(GetFileSystemAccess()) { SetFileSystemAccess(this); }
    ~TestFileSystem() override { SetFileSystemAccess(mpPrevious); }
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    // Mounts a folder after those already mounted; the first one mounted becomes every root and
    // the current directory.
    Folder* Mount(const std::string& path) {
        mFolders.push_back(std::make_unique<Folder>(Trimmed(path)));
        Folder* folder = mFolders.back().get();
        if (mFolders.size() == 1) {
            for (Folder*& root : mRoots)
                root = folder;
            mpCurrent = folder;
        }
        return folder;
    }
    void SetRoot(int root, Folder* folder) { mRoots[root] = folder; }
    void Unmount(Folder* folder) {
        for (Folder*& root : mRoots) {
            if (root == folder)
                root = nullptr;
        }
        if (mpCurrent == folder)
            mpCurrent = nullptr;
        std::erase_if(mFolders, [folder](const std::unique_ptr<Folder>& mounted) { return mounted.get() == folder; });
    }

    FileInterface* OpenFile(const String& name, int mode, int) override {
        ++mOpenCalls;
        mLastOpenName = std::string(name);
        for (const auto& folder : mFolders) {
            if (folder->Holds(name))
                return folder->OpenFile(name, mode);
        }
        return nullptr;
    }
    bool CloseFile(FileInterface* file) override {
        ++mCloseCalls;
        const bool closed = file->Close();
        delete file;
        return closed;
    }
    String GetCurrentDirectoryPath() override {
        return mpCurrent != nullptr ? String(mpCurrent->mPath + "/") : String();
    }
    bool SetCurrentDirectoryByPath(const String& path) override {
        Folder* folder = Find(path);
        if (folder == nullptr)
            return false;
        mpCurrent = folder;
        return true;
    }
    bool SetCurrentDirectoryByIndex(int root) override {
        if (root < 0 || root > 3 || mRoots[root] == nullptr)
            return false;
        mpCurrent = mRoots[root];
        return true;
    }
    bool SetCurrentDirectory(Directory* directory) override {
        for (const auto& folder : mFolders) {
            if (folder.get() == directory) {
                mpCurrent = folder.get();
                return true;
            }
        }
        return false;
    }
    String GetDirectoryPath(int root) override {
        return root >= 0 && root <= 3 && mRoots[root] != nullptr ? String(mRoots[root]->mPath + "/") : String();
    }
    Directory* FindDirectory(const String& path) override { return Find(path); }

    // A path in the form GetCurrentDirectoryPath gives.
    static std::string Key(const std::string& path) {
        std::string key;
        for (char c : path)
            key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!key.empty() && key.back() == '/')
            key.pop_back();
        return key;
    }

    Folder* mpCurrent = nullptr;
    int mOpenCalls = 0;
    int mCloseCalls = 0;
    std::string mLastOpenName;

private:
    static bool IsBareName(const String& name) {
        return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == String::npos;
    }
    static std::string Trimmed(const std::string& path) {
        std::string trimmed = path;
        while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
            trimmed.pop_back();
        return trimmed;
    }
    Folder* Find(const String& path) {
        const std::string key = Key(std::string(path));
        for (const auto& folder : mFolders) {
            if (Key(folder->mPath) == key)
                return folder.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<Folder>> mFolders;
    Folder* mRoots[4] = {};
    FileSystemAccess* mpPrevious;
};
