#pragma once

#include "files/FileInterface.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A file that passes everything to the file it wraps, except that its writes fail once a write
// budget shared by all such files is spent: a device that fills up part way through.
class BudgetFile : public FileInterface {
public:
    BudgetFile(FileInterface* inner, int* budget) : mpInner(inner), mpBudget(budget) {
        mName = inner->GetName();
        mFlags = inner->GetFlags();
    }
    ~BudgetFile() override { delete mpInner; }

    bool Open(const String& name, int mode, uint32_t flags) override { return mpInner->Open(name, mode, flags); }
    bool Close() override { return mpInner->Close(); }
    uint32_t Seek(int32_t offset, int origin) override { return mpInner->Seek(offset, origin); }
    uint32_t Tell() override { return mpInner->Tell(); }
    uint32_t GetSize() override { return mpInner->GetSize(); }
    uint32_t Read(void* buffer, uint32_t count) override { return mpInner->Read(buffer, count); }
    uint32_t Write(const void* buffer, uint32_t count) override {
        if ((*mpBudget)-- <= 0)
            return count / 2;
        return mpInner->Write(buffer, count);
    }
    bool ShouldRetryAfterError() override { return false; }

private:
    FileInterface* mpInner;
    int* mpBudget;
};

// A folder whose written files fail after a number of writes, and which can refuse to rename.
class BudgetFolder : public DirectoryWin32 {
public:
    using DirectoryWin32::DirectoryWin32;

    FileInterface* OpenFile(const String& name, int mode) override {
        FileInterface* file = DirectoryWin32::OpenFile(name, mode);
        if (file == nullptr || mode == FileInterface::kModeRead || mWriteBudget < 0)
            return file;
        return new BudgetFile(file, &mWriteBudget);
    }
    bool ReplaceFile(const String& source, const String& target) override {
        return !mbRefuseReplace && DirectoryWin32::ReplaceFile(source, target);
    }

    // Writes allowed before they fail; negative: no limit.
    int mWriteBudget = -1;
    bool mbRefuseReplace = false;
};

// A game data folder and a tool folder on disk, both mounted, that archives are written into,
// built in and rewritten in.
class KRArchiveOnDisk : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mFolder / "data/src");
        std::filesystem::create_directories(mFolder / "tool");
        mData = std::make_unique<BudgetFolder>(DataPath(), true);
        mTool = std::make_unique<BudgetFolder>(ToolPath(), false);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
        mFileSystem.SetDirectory(FileSysBase::kRootTool, mTool.get());
        mFileSystem.AddDirectory(mData.get(), true);
        mFileSystem.AddDirectory(mTool.get(), false);
        mConsole.Clear();
    }
    void TearDown() override { KRArchive::SetSaveGameSize(KRArchive::kDefaultSaveGameSize); }

    String DataPath() const { return String(mFolder / "data/"); }
    // The form an archive keeps its folders in.
    static String Lowered(const String& path) {
        String lowered = path;
        lowered.ToLower();
        return lowered;
    }
    String ToolPath() const { return String(mFolder / "tool/"); }

    // Writes the archive's bytes into the data folder and opens it.
    std::unique_ptr<KRArchive> OpenWritten(const std::string& name, const std::string& bytes) {
        mFolder.WriteFile("data/" + name, bytes);
        auto archive = std::make_unique<KRArchive>();
        EXPECT_TRUE(archive->OpenArchive(DataPath() + String(name)));
        return archive;
    }
    std::unique_ptr<KRArchive> Reopen(const std::string& name) {
        auto archive = std::make_unique<KRArchive>();
        EXPECT_TRUE(archive->OpenArchive(DataPath() + String(name)));
        return archive;
    }

    // An entry read whole; "<null>" when it does not open.
    static std::string ReadEntry(KRArchive& archive, const std::string& name) {
        FileInterface* file = archive.OpenFile(String(name), FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), file->GetSize()));
        archive.CloseFile(file);
        return bytes;
    }
    // Every entry as {name, offset, size}, in table order.
    static std::vector<KRArchiveWriter::Entry> Entries(KRArchive& archive) {
        std::vector<KRArchiveWriter::Entry> entries;
        for (String name = archive.FindFirstFile("*"); !name.empty(); name = archive.FindNextFile("*")) {
            const std::string text(name.data(), name.size());
            if (!entries.empty() && entries.back().mName == text)
                continue;
            for (const KRArchive::FileInfo& info : archive.FindEntries(name))
                entries.push_back({text, info.mOffset, info.mSize});
        }
        archive.EndFind();
        return entries;
    }
    // The names of the files in the tool folder.
    std::vector<std::string> ToolFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder / "tool"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<BudgetFolder> mData;
    std::unique_ptr<BudgetFolder> mTool;
};

inline bool operator==(const KRArchiveWriter::Entry& a, const KRArchiveWriter::Entry& b) {
    return a.mName == b.mName && a.mOffset == b.mOffset && a.mSize == b.mSize;
}
inline std::ostream& operator<<(std::ostream& out, const KRArchiveWriter::Entry& entry) {
    return out << "{" << entry.mName << ", " << entry.mOffset << ", " << entry.mSize << "}";
}
