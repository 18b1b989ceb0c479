#pragma once

#include "containers/Ptr.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"

#include <cstdint>

class Animation;

// The walk driver of one agent, object data of the agent's node under the empty name: where the
// agent was last frame, the controller of its idle animation and the forward velocity of its
// walk animation. The walk animators share one mode word and the two controller priorities
// their controllers get. Main thread only.
class WalkAnimator {
public:
    // Bits of the shared mode word that scripts set.
    static constexpr std::uint32_t eModeUseCurrentPriorities = 1u << 1;
    static constexpr std::uint32_t eModeUseScriptPriorities = 1u << 2;
    static constexpr std::int32_t kStartPriorities[2] = {-599, -598};
    static constexpr std::int32_t kPrioritiesVer2[2] = {-549, -548};

    static std::uint32_t GetMode();
    static void SetModeBits(std::uint32_t bits);
    // The priority of the walk (0) and idle (1) controllers.
    static std::int32_t GetPriority(int index);
    static void SetPriorities(std::int32_t walk, std::int32_t idle);
    // Back to the process's start: no mode bit, the start priorities.
    static void ResetShared();

    static void RegisterMetaClass(MetaClassDescription* description);

    // The walk cycle it plays now; null when none. Not owned.
    Animation* GetForwardAnimation() const { return mpForwardAnimation; }

    Vector3 mPrevPos;
    Animation* mpForwardAnimation = nullptr;
    Ptr<PlaybackController> mpIdleController;
    Vector3 mForwardAnimVelocity;
};
META_TYPE_NAME(WalkAnimator, "class WalkAnimator");
