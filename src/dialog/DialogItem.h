#pragma once

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"

// A playable unit of a classic dialog. So far only its playback-mode enumeration, which the
// registry describes at start-up and the preference "Default Item Playback Mode" holds.
class DialogItem {
public:
    // How a running item moves through its exchanges from one visit to the next.
    enum {
        eSequentialLooping = 0,
        eSequentialRepeatFinal = 1,
        eSequentialDieOff = 2,
        eShuffleRepeatAll = 3,
        eShuffleRepeatFinal = 4,
        eShuffleDieOff = 5,
        eFirstThenShuffleRepeatRemaining = 6,
    };

    struct EnumPlaybackMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = eSequentialLooping;
    };
};
META_TYPE_NAME(DialogItem::EnumPlaybackMode, "struct DialogItem::EnumPlaybackMode");

inline void DialogItem::EnumPlaybackMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumPlaybackMode>::Register(
        description, {{"sequential_looping", eSequentialLooping},
                      {"sequential_repeat_final", eSequentialRepeatFinal},
                      {"sequential_die_off", eSequentialDieOff},
                      {"shuffle_repeat_all", eShuffleRepeatAll},
                      {"shuffle_repeat_final", eShuffleRepeatFinal},
                      {"shuffle_die_off", eShuffleDieOff},
                      {"first_then_shuffle_repeat_remaining", eFirstThenShuffleRepeatRemaining}});
}
