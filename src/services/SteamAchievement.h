#pragma once

#include <cstdint>
#include <memory>

// The achievement bridge: scripts ask for the online service once ("StartExternalPlatforms"),
// the engine frame then brings its client up once, pumps its callbacks every frame and keeps the
// player's achievements in step with it.
//
// The client is reached only through the SteamClient interface. The engine's own client is
// NotRunningSteamClient, which answers "not running": nothing is loaded by name and nothing
// talks to a network. Tests install a scripted client with SetSteamClient.
//
// Main thread only: the client's callbacks arrive inside SteamUpdate.

namespace SteamAchieve {

class CCallbackBase;

// The callback structures the client delivers, with their ids.
struct UserStatsReceived_t {
    static constexpr int kCallbackID = 1101;
    std::uint64_t mGameID = 0;
    std::int32_t mResult = 0;
    std::uint64_t mUserID = 0;
};
struct UserStatsStored_t {
    static constexpr int kCallbackID = 1102;
    std::uint64_t mGameID = 0;
    std::int32_t mResult = 0;
};
struct UserAchievementStored_t {
    static constexpr int kCallbackID = 1103;
    std::uint64_t mGameID = 0;
    bool mbGroupAchievement = false;
    char mAchievementName[128] = {};
    std::uint32_t mCurProgress = 0;
    std::uint32_t mMaxProgress = 0;
};

// The client's result codes the bridge looks at.
inline constexpr std::int32_t kResultOK = 1;
// The client reverted some values: the bridge reads every achievement again.
inline constexpr std::int32_t kResultInvalidParam = 8;

} // namespace SteamAchieve

// The signed-in user, as the client gives it.
class SteamUser {
public:
    virtual ~SteamUser() = default;
    virtual bool BLoggedOn() = 0;
};

// The user's statistics and achievements, as the client gives them.
class SteamUserStats {
public:
    virtual ~SteamUserStats() = default;
    // Asks for the statistics; they arrive later as a UserStatsReceived_t callback.
    virtual bool RequestCurrentStats() = 0;
    // False when the name is unknown (achieved then unchanged).
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    // Sends the changed values to the servers; false when the client refuses for now.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
};

// What the engine needs of the online service's client.
class SteamClient {
public:
    virtual ~SteamClient() = default;
    // Brings the client up; false when it is not running.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // Delivers the pending callbacks to the registered binders, on the calling thread.
    virtual void RunCallbacks() = 0;
    virtual void RegisterCallback(SteamAchieve::CCallbackBase* callback, int callbackID) = 0;
    virtual void UnregisterCallback(SteamAchieve::CCallbackBase* callback) = 0;
    virtual std::uint32_t GetAppID() = 0;
    // Null when the client has none.
    virtual SteamUser* GetUser() = 0;
    virtual SteamUserStats* GetUserStats() = 0;
};

// The engine's client on this system: never running.
class NotRunningSteamClient : public SteamClient {
public:
    bool Init() override { return false; }
    void Shutdown() override {}
    void RunCallbacks() override {}
    void RegisterCallback(SteamAchieve::CCallbackBase*, int) override {}
    void UnregisterCallback(SteamAchieve::CCallbackBase*) override {}
    std::uint32_t GetAppID() override { return 0; }
    SteamUser* GetUser() override { return nullptr; }
    SteamUserStats* GetUserStats() override { return nullptr; }
};

namespace SteamAchieve {

// Binds one callback id of the client to a handler of the bridge. Destroying a registered
// binder unregisters it.
class CCallbackBase {
public:
    static constexpr std::uint8_t kFlagRegistered = 0x1;
    static constexpr std::uint8_t kFlagGameServer = 0x2; // never set here

    CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;
    virtual ~CCallbackBase();

    // param points at a structure of GetCallbackSizeBytes bytes of the binder's kind.
    virtual void Run(void* param) = 0;
    virtual void Run(void* param, bool ioFailure, std::uint64_t call) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    // Registers with the client under the id and sets kFlagRegistered.
    void Register(SteamClient& client, int callbackID);

    std::uint8_t mFlags = 0;
    int mCallbackID = 0;

private:
    SteamClient* mpClient = nullptr;
};

template <class Owner, class Param> class CCallback : public CCallbackBase {
public:
    using Handler = void (Owner::*)(Param* param);
    CCallback(Owner* owner, Handler handler) : mpOwner(owner), mHandler(handler) {}

    void Run(void* param) override { (mpOwner->*mHandler)(static_cast<Param*>(param)); }
    void Run(void* param, bool, std::uint64_t) override { Run(param); }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Param)); }

private:
    Owner* mpOwner;
    Handler mHandler;
};

// One achievement the game knows.
struct Achievement {
    std::int32_t mID;
    const char* mpAPIName;
    char mName[128];
    bool mbAchieved;
};

// The bridge to a running client. Made by SteamUpdate once the client is up.
class SteamAchievement {
public:
    static constexpr std::uint32_t kAppIDMask = 0xFFFFFF;

    // Registers the three binders, takes the game id and the interfaces, and asks for the
    // statistics when the user is logged on.
    explicit SteamAchievement(SteamClient& client);

    // False when an interface is missing or the user is not logged on; else the client's answer.
    bool RequestStats();
    // False before the statistics have arrived; else sets the achievement, marks the
    // statistics for storing and answers true.
    bool UnlockAchievement(const char* name);
    // False before the statistics have arrived; else the client's answer. The table stays.
    bool ResetAllStats(bool achievementsToo);
    // Sends pending changes; a refusal keeps them pending for the next frame.
    void StoreIfPending();

    void OnUserStatsReceived(UserStatsReceived_t* callback);
    void OnUserStatsStored(UserStatsStored_t* callback);
    void OnAchievementStored(UserAchievementStored_t* callback);

    std::uint64_t mAppID;
    std::uint64_t mGameID;
    Achievement mAchievements[1];
    int mNumAchievements;
    bool mbInitialized = false;
    bool mbStorePending = false;
    SteamUser* mpUser;
    SteamUserStats* mpUserStats;

    // Declared last: they unregister before anything above goes.
    CCallback<SteamAchievement, UserStatsReceived_t> mCallbackUserStatsReceived;
    CCallback<SteamAchievement, UserStatsStored_t> mCallbackUserStatsStored;
    CCallback<SteamAchievement, UserAchievementStored_t> mCallbackAchievementStored;
};

} // namespace SteamAchieve

// Installs the client the bridge talks to (not owned); null puts back the engine's
// NotRunningSteamClient. Everything starts over: a bridge is destroyed (its client shut down),
// and the start request and the attempt are forgotten, so the next request tries the new client.
void SetSteamClient(SteamClient* client);

// The scripts' start request: sets the start marker when absent. The client is brought up by the
// next SteamUpdate.
void SteamRequestStart();
// The per-frame step, in frames where game time advances. Without a start request: nothing.
// The first time after a request: brings the client up ("Steam not running. " at
// ConsoleLevel::kVerbose when it is not; no later request retries) and makes the bridge. While
// the client is up: its callbacks, then a pending store.
void SteamUpdate();
// False without an initialised bridge.
bool SteamUnlockAchievement(const char* name);
bool SteamResetStats(bool achievementsToo);
// Destroys the bridge and shuts a running client down; forgets the start request. After a client
// that was up, the next start request brings it up again (an engine restart keeps achievements
// working); after one that was not running, Steam stays off for the process.
void SteamShutdown();
// The bridge, or null.
SteamAchieve::SteamAchievement* SteamGetBridge();
