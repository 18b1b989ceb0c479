#include "platform/SingleInstanceLock.h"

#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SingleInstanceLockTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(mRoot / "locks");
        fs::create_directories(mRoot / "games/one");
        fs::create_directories(mRoot / "games/two");
    }
    std::string Locks() const { return mRoot / "locks"; }
    std::string Game(const char* name) const { return mRoot / (std::string("games/") + name); }

    // The result of an attempt made in a new process, which then ends without releasing.
    SingleInstanceLock::Result AcquireInChild(const std::string& dataFolder) {
        const pid_t child = fork();
        if (child == 0) {
            SingleInstanceLock lock;
            _exit(static_cast<int>(lock.Acquire(Locks(), "quillfen", dataFolder)));
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            ADD_FAILURE() << "the child process did not run to its end";
            return SingleInstanceLock::eUnavailable;
        }
        return static_cast<SingleInstanceLock::Result>(WEXITSTATUS(status));
    }

    TestTempFolder mRoot;
};

TEST_F(SingleInstanceLockTest, ASecondProcessOnTheSameGameSeesTheLockTakenAndOneOnAnotherGameDoesNot) {
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(Locks(), "quillfen", Game("one")), SingleInstanceLock::eAcquired);
    EXPECT_TRUE(lock.IsHeld());

    EXPECT_EQ(AcquireInChild(Game("one")), SingleInstanceLock::eHeldElsewhere);
    EXPECT_EQ(AcquireInChild(Game("one") + "/../one/"), SingleInstanceLock::eHeldElsewhere);
    EXPECT_EQ(AcquireInChild(Game("two")), SingleInstanceLock::eAcquired);

    // Released, the game is free; a process that ends frees its lock without releasing it.
    lock.Release();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(AcquireInChild(Game("one")), SingleInstanceLock::eAcquired);
    EXPECT_EQ(lock.Acquire(Locks(), "quillfen", Game("one")), SingleInstanceLock::eAcquired);
}

TEST_F(SingleInstanceLockTest, TwoLockObjectsInOneProcessExcludeEachOtherWhateverTheFolderIsCalled) {
    fs::create_directory_symlink(Game("one"), mRoot / "link");
    SingleInstanceLock first;
    ASSERT_EQ(first.Acquire(Locks(), "quillfen", Game("one")), SingleInstanceLock::eAcquired);
    for (const std::string& spelling : {Game("one"), Game("one") + "/", Game("two") + "/../one", mRoot / "link"}) {
        SingleInstanceLock second;
        EXPECT_EQ(second.Acquire(Locks(), "quillfen", spelling), SingleInstanceLock::eHeldElsewhere) << spelling;
        EXPECT_FALSE(second.IsHeld());
    }
    // Another executable name is another program.
    SingleInstanceLock other;
    EXPECT_EQ(other.Acquire(Locks(), "quillfen-tools", Game("one")), SingleInstanceLock::eAcquired);

    first.Release();
    SingleInstanceLock second;
    EXPECT_EQ(second.Acquire(Locks(), "quillfen", Game("one")), SingleInstanceLock::eAcquired);
}

TEST_F(SingleInstanceLockTest, LockFileNamesAreSafeNamesThatTellGamesApart) {
    const std::string name = SingleInstanceLock::LockFileName("/usr/bin/quillfen", Game("one"));
    EXPECT_EQ(name.rfind("quillfen-one-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("quillfen-one-").size() + 16 + std::string(".lock").size());
    EXPECT_NE(name, SingleInstanceLock::LockFileName("quillfen", Game("two")));

    const std::string odd = SingleInstanceLock::LockFileName("..", "/games/My Game:*?/");
    EXPECT_EQ(odd.rfind("_..-My_Game___-", 0), 0u) << odd;
    EXPECT_EQ(odd.find('/'), std::string::npos);
    EXPECT_LT(SingleInstanceLock::LockFileName(std::string(300, 'x'), std::string(300, 'y')).size(), 128u);
}

TEST_F(SingleInstanceLockTest, WithoutAFolderForItTheLockIsUnavailable) {
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(std::string(), "quillfen", Game("one")), SingleInstanceLock::eUnavailable);
    EXPECT_EQ(lock.Acquire(mRoot / "missing", "quillfen", Game("one")), SingleInstanceLock::eUnavailable);
    EXPECT_FALSE(lock.IsHeld());
}

TEST_F(SingleInstanceLockTest, TheDefaultFolderIsTheRuntimeFolderElseTheCacheFolder) {
    ScopedEnvironment environment;
    environment.IsolateUser(mRoot / "home");
    std::string folder;
    ASSERT_TRUE(SingleInstanceLock::GetDefaultFolder(&folder));
    EXPECT_EQ(folder, mRoot / "home/.cache");
    EXPECT_TRUE(fs::is_directory(folder));

    environment.Set("XDG_RUNTIME_DIR", Locks());
    ASSERT_TRUE(SingleInstanceLock::GetDefaultFolder(&folder));
    EXPECT_EQ(folder, Locks());
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire("quillfen", Game("one")), SingleInstanceLock::eAcquired);
    EXPECT_EQ(fs::path(lock.GetPath()).parent_path(), fs::path(Locks()));
    EXPECT_TRUE(fs::exists(lock.GetPath()));
}

} // namespace
