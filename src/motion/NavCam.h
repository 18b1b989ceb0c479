#pragma once

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"

// The navigation camera: object data of a camera agent's node that steers the agent from the
// agent's "NavCam - ..." keys. So far only its mode enumeration (the registry describes it at
// start-up; property keys and scripts hold values of it) and the state scripts ask about:
// whether it is moving and whether it is told to settle. Nothing steers yet, so it never moves
// by itself. Main thread only.
class NavCam {
public:
    // Stores the settle flag. Settling would also run the camera's update once; there is no
    // update to run yet.
    void SetSettle(bool settle) { mbSettle = settle; }

    static void RegisterMetaClass(MetaClassDescription*) {}

    bool mbMoving = false;
    bool mbSettle = false;

    enum {
        eNone = 1,
        eLookAt = 2,
        eOrbit = 3,
        eAnimation_Track = 4,
        eAnimation_Time = 5,
        eAnimation_Pos_ProceduralLookAt = 6,
        eScenePosition = 7,
        eDynamicConversationCamera = 8,
    };

    // 0 has no name: the owner's constructor sets the value.
    struct EnumMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};
META_TYPE_NAME(NavCam, "class NavCam");
META_TYPE_NAME(NavCam::EnumMode, "struct NavCam::EnumMode");

inline void NavCam::EnumMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumMode>::Register(description,
                                        {{"eNone", eNone},
                                         {"eLookAt", eLookAt},
                                         {"eOrbit", eOrbit},
                                         {"eAnimation_Track", eAnimation_Track},
                                         {"eAnimation_Time", eAnimation_Time},
                                         {"eAnimation_Pos_ProceduralLookAt", eAnimation_Pos_ProceduralLookAt},
                                         {"eScenePosition", eScenePosition},
                                         {"eDynamicConversationCamera", eDynamicConversationCamera}});
}
