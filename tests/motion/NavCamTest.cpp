// The navigation camera's mode names: an enumeration wrapper whose values start at 1, 0 being
// left for the owner to set.
#include "motion/NavCam.h"

#include "testsupport/ConsoleRecorder.h"
#include "testsupport/EnumWrappers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(NavCamMode, ListsItsModesAndConvertsByName) {
    ExpectEnumWrapper(GetMetaClassDescription<NavCam::EnumMode>(), "NavCam::EnumMode",
                      {{"eDynamicConversationCamera", 8},
                       {"eScenePosition", 7},
                       {"eAnimation_Pos_ProceduralLookAt", 6},
                       {"eAnimation_Time", 5},
                       {"eAnimation_Track", 4},
                       {"eOrbit", 3},
                       {"eLookAt", 2},
                       {"eNone", 1}});
    EXPECT_EQ(EnumToText<NavCam::EnumMode>(2), "eLookAt");
    EXPECT_EQ(EnumToText<NavCam::EnumMode>(8), "eDynamicConversationCamera");
    std::int32_t mode = NavCam::eNone;
    EXPECT_EQ(EnumFromText<NavCam::EnumMode>(String("eLookAt"), mode), eMetaOp_Succeed);
    EXPECT_EQ(mode, NavCam::eLookAt);

    std::int32_t value = 1;
    ConsoleRecorder console;
    EXPECT_EQ(EnumFromText<NavCam::EnumMode>(String(), value), eMetaOp_Fail);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{{0, "", "MetaOperation_FromString: EnumMode - Enum value \"\" not found!"}}));
}
