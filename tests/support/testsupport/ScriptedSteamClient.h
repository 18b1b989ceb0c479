#pragma once

#include "services/SteamAchievement.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A client that logs every call the bridge makes and delivers the callbacks a test posts at the
// next RunCallbacks.
class ScriptedSteamClient : public SteamClient, public SteamUser, public SteamUserStats {
public:
    bool Init() override { return Log("Init"), mbRunning; }
    void Shutdown() override { Log("Shutdown"); }
    void RunCallbacks() override {
        std::vector<std::pair<int, std::vector<unsigned char>>> pending = std::move(mPending);
        mPending.clear();
        for (auto& [id, bytes] : pending) {
            const auto found = mRegistered.find(id);
            if (found != mRegistered.end())
                found->second->Run(bytes.data());
        }
    }
    void RegisterCallback(SteamAchieve::CCallbackBase* callback, int callbackID) override {
        mRegistered[callbackID] = callback;
    }
    void UnregisterCallback(SteamAchieve::CCallbackBase* callback) override {
        for (auto it = mRegistered.begin(); it != mRegistered.end(); ++it) {
            if (it->second == callback) {
                mRegistered.erase(it);
                return;
            }
        }
    }
    std::uint32_t GetAppID() override { return mAppID; }
    SteamUser* GetUser() override { return mbHasUser ? this : nullptr; }
    SteamUserStats* GetUserStats() override { return mbHasStats ? this : nullptr; }

    bool BLoggedOn() override { return mbLoggedOn; }
    bool RequestCurrentStats() override { return Log("RequestCurrentStats"), true; }
    bool GetAchievement(const char* name, bool* achieved) override {
        Log(std::string("GetAchievement ") + name);
        *achieved = mbAchieved;
        return true;
    }
    bool SetAchievement(const char* name) override { return Log(std::string("SetAchievement ") + name), true; }
    bool StoreStats() override { return Log("StoreStats"), mbStoreAccepted; }
    bool ResetAllStats(bool achievementsToo) override {
        return Log(std::string("ResetAllStats ") + (achievementsToo ? "true" : "false")), mbResetAnswer;
    }

    template <class T> void Post(const T& callback) {
        std::vector<unsigned char> bytes(sizeof(T));
        std::memcpy(bytes.data(), &callback, sizeof(T));
        mPending.emplace_back(T::kCallbackID, std::move(bytes));
    }
    // The calls logged since the last Take.
    std::vector<std::string> Take() { return std::exchange(mCalls, {}); }

    bool mbRunning = true;
    bool mbHasUser = true;
    bool mbHasStats = true;
    bool mbLoggedOn = true;
    bool mbAchieved = true;
    bool mbStoreAccepted = true;
    bool mbResetAnswer = true;
    std::uint32_t mAppID = 0x12345678;
    std::map<int, SteamAchieve::CCallbackBase*> mRegistered;

private:
    void Log(std::string call) { mCalls.push_back(std::move(call)); }
    std::vector<std::string> mCalls;
    std::vector<std::pair<int, std::vector<unsigned char>>> mPending;
};
