#pragma once

#include "core/JobManager.h"
#include "core/RawInflate.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MemoryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A manager the test owns, shared with the archives for as long as the test keeps it.
inline std::shared_ptr<JobManager> Unowned(JobManager* manager) {
    return manager != nullptr ? std::shared_ptr<JobManager>(manager, [](JobManager*) {}) : nullptr;
}

// A job manager that runs every job at once on the submitting thread and records how the
// archive drove its sets.
class RecordingJobManager : public JobManager {
public:
    struct Record {
        std::vector<int> mBegins;
        int mSubmits = 0;
        int mCompletes = 0;
        int mWaits = 0;
    };

    std::unique_ptr<JobSet> CreateJobSet() override { return std::make_unique<RecordingSet>(&mRecord); }

    Record mRecord;

private:
    class RecordingSet : public JobSet {
    public:
        explicit RecordingSet(Record* record) : mpRecord(record) {}
        void Begin(int count) override {
            mpRecord->mBegins.push_back(count);
            mPosition = 0;
            mFirstFailed = -1;
        }
        bool Wait() override {
            ++mpRecord->mWaits;
            return true;
        }
        void CompleteOne() override {
            ++mpRecord->mCompletes;
            ++mPosition;
        }
        void Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t capacity) override {
            ++mpRecord->mSubmits;
            const int position = mPosition++;
            uint32_t produced = capacity;
            if ((RawInflate(destination, &produced, source, sourceLength) != 0 || produced != capacity) &&
                mFirstFailed < 0)
                mFirstFailed = position;
        }
        int FirstFailedJob() const override { return mFirstFailed; }

    private:
        Record* mpRecord;
        int mPosition = 0;
        int mFirstFailed = -1;
    };
};

// A file system whose game data root is a folder in memory: archives written into it open
// without touching the disk. Messages are recorded; the job manager hook is restored after.
class KRArchiveFixture : public testing::Test {
protected:
    static constexpr const char* kDataPath = "/game/data/";

    void SetUp() override {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
        mConsole.Clear();
    }
    void TearDown() override {
        KRArchive::SetJobManager(nullptr);
        KRArchive::ReleaseGlobalArchives();
    }

    // Puts the bytes into the folder under the name and opens them as an archive.
    std::unique_ptr<KRArchive> Open(const std::string& name, const std::string& bytes, bool* opened = nullptr) {
        mFolder.AddFile(name, bytes);
        auto archive = std::make_unique<KRArchive>();
        const bool result = archive->OpenArchive(String(kDataPath + name));
        if (opened != nullptr)
            *opened = result;
        return archive;
    }

    // The whole of an entry read in pieces of the given size; "<null>" when it does not open.
    static std::string ReadEntry(KRArchive& archive, const std::string& name, uint32_t piece = 0x7FFFFFFF) {
        FileInterface* file = archive.OpenFile(String(name), FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes;
        std::string buffer(std::min<uint32_t>(piece, file->GetSize() + 1), '\0');
        for (;;) {
            const uint32_t got = file->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
            if (got == 0)
                break;
            bytes.append(buffer.data(), got);
        }
        archive.CloseFile(file);
        return bytes;
    }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mFolder{kDataPath};
};
