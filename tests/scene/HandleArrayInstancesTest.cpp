// The array of scene handles, as every resource type registers one: each element is stored as
// the scene's name (an empty handle as a zero-length name) and read back as a scene record.
#include "scene/Scene.h"

#include "testsupport/HandleArrayChecks.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

namespace {

using SceneHandleArrayTest = ObjectCacheTest;

TEST_F(SceneHandleArrayTest, StoresEachElementAsItsResourceName) {
    ExpectHandleArrayOf<Scene>("Scene", "intro.scene", "outro.scene");
}

} // namespace
