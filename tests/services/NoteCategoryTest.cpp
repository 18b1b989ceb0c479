// The process-wide registry of note categories.
#include "services/NoteCategory.h"

#include "services/ServicesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NoteCategoryTest : public testing::Test {
protected:
    ~NoteCategoryTest() override { NoteCategory::ClearAll(); }
    ConsoleRecorder mConsole;
};

TEST_F(NoteCategoryTest, ANameIsTakenOnceIgnoringCaseEachCategoryGetsItsOwnIdAndShutDownEmptiesThem) {
    NoteCategory::Add("Bug", Color(1.0f, 0.0f, 0.0f, 1.0f));
    NoteCategory::Add("Idea", Color(0.0f, 1.0f, 0.0f, 0.5f));
    NoteCategory::Add("BUG", Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(mConsole.HasLine(1, "Warning, Note Category with name \"BUG\" already exists"));
    ASSERT_EQ(NoteCategory::GetCount(), 2);

    NoteCategory* bug = NoteCategory::FindByName("bUG");
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(std::string(bug->mName), "Bug");
    EXPECT_EQ(bug->mColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
    NoteCategory* idea = NoteCategory::FindByName("Idea");
    ASSERT_NE(idea, nullptr);
    EXPECT_NE(idea->miUniqueID, bug->miUniqueID);
    EXPECT_EQ(NoteCategory::FindByID(idea->miUniqueID), idea);
    EXPECT_EQ(NoteCategory::FindByID(UID::Owner::kNoID), nullptr);
    EXPECT_EQ(NoteCategory::FindByName("Bugs"), nullptr);

    ReleaseNotesAndMail(); // the engine's shut-down step
    EXPECT_EQ(NoteCategory::FindByName("Bug"), nullptr);
    EXPECT_EQ(NoteCategory::GetCount(), 0);
}

} // namespace

namespace {

TEST(NoteCategoryDescription, DescribesItsIdNameAndColourAndStartsOpaqueBlack) {
    MetaClassDescription* d = GetMetaClassDescription<NoteCategory>();
    EXPECT_STREQ(d->mpTypeInfoName, "class NoteCategory");
    EXPECT_EQ(MembersOf(d),
              (std::vector<MemberInfo>{
                  {"Baseclass_UID::Owner", "UID::Owner", 0x10}, {"mName", "String", 0}, {"mColor", "Color", 0}}));
    const NoteCategory fresh;
    EXPECT_EQ(fresh.miUniqueID, -1);
    EXPECT_TRUE(fresh.mName.empty());
    EXPECT_EQ(fresh.mColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
