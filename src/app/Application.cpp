#include "app/Application.h"

#include "app/ConsoleLineWriter.h"
#include "propertyset/MainPrefs.h"
#include "resources/HandleObjectInfo.h"
#include "resources/KRArchive.h"

#include <utility>

namespace {
Application* gpApplication = nullptr;
}

Application::Application() : mpPreviousConsole(GetConsole()), mpLineWriter(new ConsoleLineWriter()) {
    mConsole.mName = "Engine console";
    // The writer prints every line itself; the console's own echo would print level 0 twice.
    mConsole.mEchoLevel = -1;
    mConsole.AddListener(mpLineWriter);
    SetConsole(&mConsole);
    mpFileSystem = std::make_unique<FileSysBase>();
    mpObjCache = std::make_unique<ObjCacheMgr>();
    gpApplication = this;
    // The libraries below reach the main preferences through propertyset.
    SetMainPrefs(&mPrefs);
    SetUserGamePrefs(&mGamePrefs);
    // Until the preferences are read, the user's file grants scripts nothing.
    SetUserFileGrants(UserFileGrants());
}

Application::~Application() {
    mGamePrefs.Clear();
    ReleasePrefs();
    // Persistent records (the preferences) go too: nothing outlives the cycle.
    mpObjCache->ClearPersistentFlags();
    mpObjCache->FlushCache();
    mpObjCache.reset();
    // Archives lose their global parents before any directory goes.
    KRArchive::ReleaseGlobalArchives();
    mpGlobalArchives.reset();
    mpFileSystem->ClearRoots();
    // In reverse order of mounting, as start-up built them.
    while (!mMountedRoots.empty())
        mMountedRoots.pop_back();
    mpFileSystem.reset();
    if (GetConsole() == &mConsole)
        SetConsole(mpPreviousConsole);
    if (gpApplication == this)
        gpApplication = nullptr;
    if (GetMainPrefs() == &mPrefs)
        SetMainPrefs(nullptr);
    if (GetUserGamePrefs() == &mGamePrefs)
        SetUserGamePrefs(nullptr);
}

void Application::ReleasePrefs() {
    if (HandleObjectInfo* record = mPrefs.GetObjectInfo(); record != nullptr && mbPrefsLocked)
        record->ModifyLockCount(-1);
    mbPrefsLocked = false;
    mPrefs.Clear();
}

Application* Application::Get() {
    return gpApplication;
}

void Application::SetLogLevel(int maxLevel) {
    mpLineWriter->mMaxLevel = maxLevel;
}

FileSys_Directory* Application::AddMountedRoot(std::unique_ptr<FileSys_Directory> directory) {
    mMountedRoots.push_back(std::move(directory));
    return mMountedRoots.back().get();
}
