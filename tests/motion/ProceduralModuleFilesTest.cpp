// The module files of look-at and inverse kinematics written with their defaults into the game
// data folder.
#include "ModuleFilesTestSupport.h"

#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/Procedural_LookAt.h"
#include "propertyset/MainPrefs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProceduralModuleFilesTest : public ModuleFilesTest {
protected:
    ~ProceduralModuleFilesTest() override {
        SetMainPrefs(nullptr);
        mPrefs = Handle<PropertySet>();
    }

    Handle<PropertySet> mPrefs;
};

} // namespace

TEST_F(ProceduralModuleFilesTest, TheInverseKinematicsFilesHoldTheirKeysAtTheDefaultsAndNoPrefsMeanNoHostNode) {
    Mount();
    // No main preferences: the look-at's host node is empty.
    ASSERT_TRUE(Procedural_LookAt::WriteModuleProperties()) << mConsole.Echo();
    String host("x");
    std::unique_ptr<PropertySet> lookAt = ReadModule("module_procedual_look_at.prop");
    ASSERT_NE(lookAt, nullptr);
    EXPECT_TRUE(lookAt->GetKeyValue<String>(Symbol("Host Agent Node"), host, false));
    EXPECT_EQ(host, "");

    ASSERT_TRUE(InverseKinematics::WriteModuleProperties()) << mConsole.Echo();
    ASSERT_TRUE(InverseKinematicsAttach::WriteModuleProperties()) << mConsole.Echo();
    struct Case {
        const char* file;
        int keys;
    };
    for (const Case& c : {Case{"module_inversekinematics.prop", 2}, Case{"module_inversekinematicsattach.prop", 4}}) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<PropertySet> set = ReadModule(c.file);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(KeyCount(*set), c.keys);
        Symbol node;
        std::int32_t length = 0;
        EXPECT_TRUE(set->GetKeyValue<Symbol>(Symbol("Target Node"), node, false));
        EXPECT_TRUE(set->GetKeyValue<std::int32_t>(Symbol("Chain Length"), length, false));
        EXPECT_EQ(node, Symbol("root"));
        EXPECT_EQ(length, 1);
        if (c.keys == 4) {
            Symbol agent;
            Symbol attachNode;
            EXPECT_TRUE(set->GetKeyValue<Symbol>(Symbol("Attach Agent"), agent, false));
            EXPECT_TRUE(set->GetKeyValue<Symbol>(Symbol("Attach Node"), attachNode, false));
            EXPECT_EQ(agent, Symbol("default"));
            EXPECT_EQ(attachNode, Symbol("default"));
        }
    }
}

TEST_F(ProceduralModuleFilesTest, TheLookAtFileTakesItsHostNodeFromTheMainPreferences) {
    Mount();
    auto* prefs = new PropertySet();
    prefs->SetKeyValue<String>(Symbol("Default LookAt Host Node"), String("head"), true);
    mPrefs = mpCache->AddCachedObject<PropertySet>(String("prefs.prop"), prefs);
    SetMainPrefs(&mPrefs);
    ASSERT_TRUE(Procedural_LookAt::WriteModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadModule("module_procedual_look_at.prop");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(KeyCount(*set), 6);
    String target("x");
    String node;
    Vector3 offset(1.0f, 1.0f, 1.0f);
    bool usePrivate = false;
    DCArray<Procedural_LookAt::Constraint> constraints;
    String host;
    EXPECT_TRUE(set->GetKeyValue<String>(Symbol("Target Agent"), target, false));
    EXPECT_TRUE(set->GetKeyValue<String>(Symbol("Target Agent Node"), node, false));
    EXPECT_TRUE(set->GetKeyValue<Vector3>(Symbol("Target Agent Node Offset"), offset, false));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Use Private Node"), usePrivate, false));
    EXPECT_TRUE(set->GetKeyValue<DCArray<Procedural_LookAt::Constraint>>(Symbol("Constraints"), constraints, false));
    EXPECT_TRUE(set->GetKeyValue<String>(Symbol("Host Agent Node"), host, false));
    EXPECT_EQ(target, "");
    EXPECT_EQ(node, "LookHere");
    EXPECT_EQ(offset, Vector3());
    EXPECT_TRUE(usePrivate);
    ASSERT_EQ(constraints.GetSize(), 1);
    EXPECT_EQ(constraints[0].mMaxLeftRight, 30.0f);
    EXPECT_EQ(constraints[0].mMinUp, -20.0f);
    EXPECT_EQ(host, "head");
}

TEST_F(ProceduralModuleFilesTest, WithoutAGameDataFolderNothingIsWrittenAndFailureIsAnswered) {
    EXPECT_FALSE(Procedural_LookAt::WriteModuleProperties());
    EXPECT_FALSE(InverseKinematics::WriteModuleProperties());
    EXPECT_FALSE(InverseKinematicsAttach::WriteModuleProperties());
    EXPECT_FALSE(mConsole.Lines().empty());
}
