#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

class Agent;
class InputMapper;

// Translates the button codes of console and phone controllers into the engine's input codes
// before they are queued: one instance, built at start-up with its fixed table of fifty entries
// and released at exit. Main thread only.
class PlatformInputMapper {
public:
    static constexpr int kXboxA = 0x1100;
    static constexpr int kXboxLeftTrigger = 0x1106;
    static constexpr int kXboxRightTrigger = 0x1107;
    static constexpr int kXboxStart = 0x1108;
    static constexpr int kXboxBack = 0x1109;
    static constexpr int kXboxLeftStick = 0x110A;
    static constexpr int kXboxRightStick = 0x110B;
    static constexpr int kXboxLeft = 0x110C;
    static constexpr int kXboxRight = 0x110D;
    static constexpr int kXboxUp = 0x110E;
    static constexpr int kXboxDown = 0x110F;

    // A new pair is (0, 0).
    struct EventMapping {
        static void RegisterMetaClass(MetaClassDescription* description);

        int mPlatformInputCode = 0;
        int mInputCode = 0;
    };

    // Builds the instance and its table (again after Release).
    static void Initialize();
    static void Release();
    // Null before Initialize and after Release.
    static PlatformInputMapper* Get();

    // One raw event per table entry of the platform code, the other arguments unchanged.
    void QueueEvent(int platformCode, int kind, float x, float y, Agent* agent, int controller,
                    InputMapper* only) const;
    // The platform codes mapping to the input code, in table order.
    void CollectPlatformCodes(int inputCode, DCArray<int>& codes) const;
    const DCArray<EventMapping>& GetEntries() const { return mEntries; }

    static const char* GetPlatformInputCodeName(int code);

private:
    String mName;
    DCArray<EventMapping> mEntries;
};
META_TYPE_NAME(PlatformInputMapper::EventMapping, "struct PlatformInputMapper::EventMapping");

// The platform mapper's QueueEvent when it exists; nothing otherwise.
void QueuePlatformEvent(int platformCode, int kind, float x, float y, Agent* agent, int controller,
                        InputMapper* only = nullptr);
