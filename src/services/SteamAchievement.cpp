#include "services/SteamAchievement.h"

#include "core/Console.h"

#include <cstring>

namespace {

struct SteamState {
    NotRunningSteamClient mNotRunning;
    SteamClient* mpClient = nullptr;
    bool mbStartRequested = false;
    bool mbInitAttempted = false;
    bool mbClientUp = false;
    std::unique_ptr<SteamAchieve::SteamAchievement> mpBridge;
};

// Made on first use and never destroyed: the bridge must not be torn down after the engine heap.
SteamState& State() {
    static SteamState* state = new SteamState;
    return *state;
}

SteamClient& Client() {
    SteamState& state = State();
    return state.mpClient != nullptr ? *state.mpClient : state.mNotRunning;
}

} // namespace

namespace SteamAchieve {

CCallbackBase::~CCallbackBase() {
    if ((mFlags & kFlagRegistered) != 0 && mpClient != nullptr)
        mpClient->UnregisterCallback(this);
}

void CCallbackBase::Register(SteamClient& client, int callbackID) {
    mpClient = &client;
    mCallbackID = callbackID;
    client.RegisterCallback(this, callbackID);
    mFlags |= kFlagRegistered;
}

SteamAchievement::SteamAchievement(SteamClient& client)
    : mAppID(client.GetAppID() & kAppIDMask), mGameID(mAppID), mAchievements{{0, "ACH_WIN_ONE_GAME", "Winner", false}},
      mNumAchievements(1), mpUser(client.GetUser()), mpUserStats(client.GetUserStats()),
      mCallbackUserStatsReceived(this, &SteamAchievement::OnUserStatsReceived),
      mCallbackUserStatsStored(this, &SteamAchievement::OnUserStatsStored),
      mCallbackAchievementStored(this, &SteamAchievement::OnAchievementStored) {
    mCallbackUserStatsReceived.Register(client, UserStatsReceived_t::kCallbackID);
    mCallbackUserStatsStored.Register(client, UserStatsStored_t::kCallbackID);
    mCallbackAchievementStored.Register(client, UserAchievementStored_t::kCallbackID);
    RequestStats();
}

bool SteamAchievement::RequestStats() {
    if (mpUser == nullptr || mpUserStats == nullptr || !mpUser->BLoggedOn())
        return false;
    return mpUserStats->RequestCurrentStats();
}

bool SteamAchievement::UnlockAchievement(const char* name) {
    if (!mbInitialized || name == nullptr)
        return false;
    mpUserStats->SetAchievement(name);
    mbStorePending = true;
    return true;
}

bool SteamAchievement::ResetAllStats(bool achievementsToo) {
    if (!mbInitialized)
        return false;
    return mpUserStats->ResetAllStats(achievementsToo);
}

void SteamAchievement::StoreIfPending() {
    if (mbStorePending && mpUserStats != nullptr)
        mbStorePending = !mpUserStats->StoreStats();
}

void SteamAchievement::OnUserStatsReceived(UserStatsReceived_t* callback) {
    // The statistics of a client without a statistics interface cannot be read or written.
    if (callback == nullptr || callback->mGameID != mGameID || callback->mResult != kResultOK || mpUserStats == nullptr)
        return;
    mbInitialized = true;
    for (int i = 0; i < mNumAchievements; ++i)
        mpUserStats->GetAchievement(mAchievements[i].mpAPIName, &mAchievements[i].mbAchieved);
}

void SteamAchievement::OnUserStatsStored(UserStatsStored_t* callback) {
    if (callback == nullptr || callback->mGameID != mGameID || callback->mResult != kResultInvalidParam)
        return;
    UserStatsReceived_t reread;
    reread.mGameID = mGameID;
    reread.mResult = kResultOK;
    OnUserStatsReceived(&reread);
}

void SteamAchievement::OnAchievementStored(UserAchievementStored_t*) {}

} // namespace SteamAchieve

void SetSteamClient(SteamClient* client) {
    SteamState& state = State();
    state.mpBridge.reset();
    if (state.mbClientUp)
        Client().Shutdown();
    state.mbClientUp = false;
    state.mbInitAttempted = false;
    state.mbStartRequested = false;
    state.mpClient = client;
}

void SteamRequestStart() {
    State().mbStartRequested = true;
}

void SteamUpdate() {
    SteamState& state = State();
    if (!state.mbStartRequested)
        return;
    if (!state.mbInitAttempted) {
        state.mbInitAttempted = true;
        if (!Client().Init()) {
            ConsoleLog(ConsoleLevel::kVerbose, nullptr, "Steam not running. \n");
            return;
        }
        state.mbClientUp = true;
        state.mpBridge = std::make_unique<SteamAchieve::SteamAchievement>(Client());
    }
    if (!state.mbClientUp)
        return;
    Client().RunCallbacks();
    if (state.mpBridge)
        state.mpBridge->StoreIfPending();
}

bool SteamUnlockAchievement(const char* name) {
    SteamState& state = State();
    return state.mpBridge && state.mpBridge->UnlockAchievement(name);
}

bool SteamResetStats(bool achievementsToo) {
    SteamState& state = State();
    return state.mpBridge && state.mpBridge->ResetAllStats(achievementsToo);
}

void SteamShutdown() {
    SteamState& state = State();
    if (!state.mbStartRequested)
        return;
    state.mpBridge.reset();
    if (state.mbClientUp) {
        Client().Shutdown();
        state.mbClientUp = false;
        state.mbInitAttempted = false;
    }
    state.mbStartRequested = false;
}

SteamAchieve::SteamAchievement* SteamGetBridge() {
    return State().mpBridge.get();
}
