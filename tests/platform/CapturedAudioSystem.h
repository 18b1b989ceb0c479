#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioSystem.h"
#include "platform/ManualClock.h"
#include "testsupport/AudioTestFiles.h"

#include <gtest/gtest.h>

// A sound system on the given output whose mix the manual clock drives and the capture records,
// its files served by AudioTestFiles, initialised. Call under ASSERT_NO_FATAL_FAILURE.
inline void CreateCapturedSystem(Audio::OutputType output, ManualClock* clock, AudioCapture* capture,
                                 Audio::System** system) {
    using namespace Audio;
    ASSERT_EQ(System::Create(system), eOk);
    ASSERT_EQ((*system)->setOutput(output), eOk);
    ASSERT_EQ((*system)->setClock(clock), eOk);
    ASSERT_EQ((*system)->setCapture(capture), eOk);
    ASSERT_EQ((*system)->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read,
                                       AudioTestFiles::Seek, -1),
              eOk);
    ASSERT_EQ((*system)->init(24, 0), eOk);
}
