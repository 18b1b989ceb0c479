// The id source of new lines (its file and the preference that names it) and the numbering of
// a database's localisation names.
#include "language/LanguageRegister.h"

#include "LanguageEngineFixture.h"

#include "app/GameEngine.h"
#include "language/LocalizationRegistry.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

LocalizationRegistry RegistryWith(std::initializer_list<int> indices) {
    LocalizationRegistry registry;
    for (int index : indices) {
        const String name(("held" + std::to_string(index)).c_str());
        registry.mFlagIndexMap[name] = index;
        registry.mFlagIndexMapReverse[index] = name;
    }
    return registry;
}

} // namespace

TEST(LocalizationRegistryTest, NewNamesTakeTheLowestFreeIndexUntilAllTwentyFourAreUsed) {
    LocalizationRegistry gaps = RegistryWith({0, 1, 3});
    EXPECT_EQ(gaps.AddFlag("new"), 2);
    EXPECT_EQ(gaps.AddFlag("next"), 4);
    EXPECT_EQ(gaps.GetFlagName(2), "new");
    EXPECT_EQ(gaps.GetFlagIndex("new"), 2);

    LocalizationRegistry full;
    for (int index = 0; index < LocalizationRegistry::kMaxLocalizations; ++index)
        full.mFlagIndexMap[String(("n" + std::to_string(index)).c_str())] = index;
    full.mFlagIndexMapReverse.clear();
    EXPECT_EQ(full.AddFlag("one too many"), -1);
    EXPECT_FALSE(full.HasFlag("one too many"));
    EXPECT_TRUE(full.mFlagIndexMapReverse.empty());
}

// A name entered twice would leave two indices naming it, and the maps out of step.
TEST(LocalizationRegistryTest, AddingAKnownNameAnswersItsIndexAndChangesNothing) {
    LocalizationRegistry registry = RegistryWith({0, 1});
    EXPECT_EQ(registry.AddFlag("held1"), 1);
    EXPECT_EQ(registry.mFlagIndexMap.size(), 2u);
    EXPECT_EQ(registry.mFlagIndexMapReverse.size(), 2u);
}

TEST(LocalizationRegistryTest, AddFlagsRegistersTheMissingNamesAndSaysWhetherAllFitted) {
    const struct {
        const char* mName;
        int mHeld; // indices 0 .. mHeld - 1 taken
        std::initializer_list<const char*> mNames;
        bool mResult;
        bool mAdded;
        int mSizeAfter;
    } cases[] = {
        {"two new, one known", 2, {"held0", "uncut", "censored"}, true, true, 4},
        {"all known", 2, {"held1", "held0"}, true, false, 2},
        {"the last index, then none", 23, {"a", "b"}, false, true, 24},
        {"nothing given", 5, {}, true, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        LocalizationRegistry registry;
        for (int index = 0; index < c.mHeld; ++index)
            registry.AddFlag(String(("held" + std::to_string(index)).c_str()));
        Set<String> names;
        for (const char* name : c.mNames)
            names.insert(String(name));
        bool added = false;
        EXPECT_EQ(registry.AddFlags(names, &added), c.mResult);
        EXPECT_EQ(added, c.mAdded);
        EXPECT_EQ(static_cast<int>(registry.mFlagIndexMap.size()), c.mSizeAfter);
        EXPECT_EQ(registry.mFlagIndexMapReverse.size(), registry.mFlagIndexMap.size());
    }
    LocalizationRegistry registry;
    EXPECT_TRUE(registry.AddFlags(Set<String>{String("x")}, nullptr));
}

TEST(LocalizationRegistryTest, UnknownIndicesAndNamesAnswerEmptyAndMinusOne) {
    LocalizationRegistry registry = RegistryWith({0, 5});
    for (int index : {1, 4, 6, 23, 24, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(registry.GetFlagName(index), "");
    }
    EXPECT_EQ(registry.GetFlagIndex("held6"), -1);
    EXPECT_EQ(registry.GetFlagIndex("HELD5"), -1); // names match exactly
    EXPECT_TRUE(registry.HasFlag("held5"));
    registry.Clear();
    EXPECT_FALSE(registry.HasFlag("held5"));
    EXPECT_EQ(registry.GetFlagName(0), "");
}

namespace {

class LanguageRegisterTest : public LanguageEngineFixture {
protected:
};

} // namespace

TEST_F(LanguageRegisterTest, TheRegisterIsItsNextIdUnderTheGeneratorAndTheGameNamesItsFile) {
    EXPECT_TRUE(LanguageRegister::GetGameLanguageRegister().IsEmpty()); // no preferences yet

    Write("register.lanreg", StoredFileBytes<LanguageRegister>([](LanguageRegister& r) { r.miNextUniqueID = 42; }));
    Start();
    EXPECT_TRUE(LanguageRegister::GetGameLanguageRegister().IsEmpty()); // the key is not set
    GameEngine::GetLoadedPrefs()->SetKeyValue<String>(Symbol(LanguageRegister::kNamePrefKey), String("register.lanreg"),
                                                      true);
    Handle<LanguageRegister> handle = LanguageRegister::GetGameLanguageRegister();
    ASSERT_FALSE(handle.IsEmpty());
    EXPECT_EQ(handle.GetObjectName(), "register.lanreg");
    LanguageRegister* loaded = handle.GetObject();
    ASSERT_NE(loaded, nullptr) << mLog;
    EXPECT_EQ(loaded->miNextUniqueID, 42);
    EXPECT_EQ(loaded->GetNextUniqueID(true), 42);
    EXPECT_EQ(loaded->miNextUniqueID, 43);
}
