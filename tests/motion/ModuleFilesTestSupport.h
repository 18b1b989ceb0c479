#pragma once

#include "motion/MotionHooks.h"
#include "testsupport/DataFolderTest.h"

// The data folder fixture with the motion types registered, for the modules' own files.
class ModuleFilesTest : public DataFolderTest {
protected:
    ModuleFilesTest() { RegisterMotionTypes(); }
};
