// The text object's keys, the text module, paging, measuring, reveal and the geometry of its
// layout.
#include "RenderObjectTextFixture.h"
#include "language/LanguageHooks.h"
#include "playback/PlaybackConstants.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Setter = std::function<void(RenderObject_Text*)>;

template <class T> Setter SetTo(const char* key, T value) {
    return [key, value](RenderObject_Text* object) { RenderObjectTextTest::SetKey(object, key, value); };
}

} // namespace

// Keys -------------------------------------------------------------------------------------------

TEST_F(RenderObjectTextTest, DescriptionNamesTheTenMembersAndMakesNoObject) {
    MetaClassDescription* d = GetMetaClassDescription<RenderObject_Text>();
    EXPECT_STREQ(d->mpTypeInfoName, "class RenderObject_Text");
    std::vector<std::string> names;
    for (const MemberInfo& member : MembersOf(d))
        names.push_back(member.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"mFlags", "mpAgent", "mhFont", "mbDraw", "mText", "mScale",
                                               "mScaleNonProportional", "mColor", "mShadowColor", "mbWorldSpaceZ"}));
    EXPECT_EQ(d->New(), nullptr);
}

TEST_F(RenderObjectTextTest, AttachedObjectTakesTheModuleFilesValues) {
    RenderObject_Text* object = MakeText("Hello");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->mReferenceScreenSize, Vector2(800.0f, 600.0f));
    EXPECT_EQ(object->mExtrudeX, 2.0f);
    EXPECT_EQ(object->mExtrudeY, 2.0f);
    EXPECT_EQ(object->mPlaybackSpeed, 5.0f);
    EXPECT_EQ(object->mMaxLines, 0);
    EXPECT_EQ(object->mShadowHeight, 1.0f);
    EXPECT_TRUE(object->mFlags.Test(RenderObject_Text::kFlagShadow));
    EXPECT_FALSE(object->mFlags.Test(RenderObject_Text::kFlagWordWrap));
    EXPECT_TRUE(object->mbWrapWidthSet);
    EXPECT_EQ(object->mBackgroundColor, Color(70.0f / 255.0f, 114.0f / 255.0f, 215.0f / 255.0f, 1.0f));
    EXPECT_EQ(object->mText, String("Hello"));
    EXPECT_EQ(mRoom->GetRenderObjects().GetCount(), 1);
}

TEST_F(RenderObjectTextTest, WidthShadowAndExtrudeKeysFollowTheirRules) {
    struct Case {
        const char* mpKey;
        float mValue;
        std::function<void(const RenderObject_Text&)> mCheck;
    };
    const Case cases[] = {
        {"Text Width", 0.1f,
         [](const RenderObject_Text& o) {
             EXPECT_EQ(o.mWrapWidth, 10.0f);
             EXPECT_FALSE(o.mFlags.Test(RenderObject_Text::kFlagWordWrap));
         }},
        {"Text Width", 0.11f,
         [](const RenderObject_Text& o) {
             EXPECT_EQ(o.mWrapWidth, 11.0f);
             EXPECT_TRUE(o.mFlags.Test(RenderObject_Text::kFlagWordWrap));
         }},
        {"Text Shadow Height", 0.1f, [](const RenderObject_Text& o) { EXPECT_TRUE(o.mFlags.Test(0x40)); }},
        {"Text Shadow Height", 0.09f, [](const RenderObject_Text& o) { EXPECT_FALSE(o.mFlags.Test(0x40)); }},
        {"Text Extrude X", -5.0f, [](const RenderObject_Text& o) { EXPECT_EQ(o.mExtrudeX, 0.0f); }},
        {"Text Extrude Y", -0.5f, [](const RenderObject_Text& o) { EXPECT_EQ(o.mExtrudeY, 0.0f); }},
        {"Text Min Width", 0.5f, [](const RenderObject_Text& o) { EXPECT_EQ(o.mMinWidth, 50.0f); }},
        {"Text Min Height", 0.25f, [](const RenderObject_Text& o) { EXPECT_EQ(o.mMinHeight, 25.0f); }},
    };
    RenderObject_Text* object = MakeText("Hi");
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mpKey) + " " + std::to_string(c.mValue));
        SetKey(object, c.mpKey, c.mValue);
        c.mCheck(*object);
    }
}

TEST_F(RenderObjectTextTest, OnlyLayoutKeysMarkTheLayoutDirty) {
    const Handle<Font> other = CacheFont("other.font", 1, 128);
    const std::vector<std::pair<Setter, bool>> cases = {
        {SetTo("Text Color", Color(1.0f, 0.0f, 0.0f, 1.0f)), true},
        {SetTo("Text Font", other), true},
        {SetTo("Text Scale", 2.0f), false},
        {SetTo("Non-Proportional Text Scale", Vector3(2.0f, 1.0f, 1.0f)), false},
        {SetTo("Text Kerning", 1.5f), true},
        {SetTo("Text Leading", 1.5f), true},
        {SetTo("Text String", String("Other")), true},
        {SetTo("Text Alignment Horizontal", RenderObjectTextTest::Alignment(TextAlignmentType::eRightJustified)), true},
        {SetTo("Text Alignment Vertical", RenderObjectTextTest::Alignment(TextAlignmentType::eBottom)), true},
        {SetTo("Text Background", true), true},
        {SetTo("Text Background Color", Color(0.0f, 1.0f, 0.0f, 1.0f)), true},
        {SetTo("Text Shadow Color", Color(0.0f, 0.0f, 1.0f, 1.0f)), true},
        {SetTo("Text Shadow Height", 3.0f), false},
        {SetTo("Text Width", 1.0f), true},
        {SetTo("Text Min Width", 1.0f), true},
        {SetTo("Text Min Height", 1.0f), true},
        {SetTo("Text Extrude X", 4.0f), true},
        {SetTo("Text Extrude Y", 4.0f), true},
        {SetTo("Text Offset", Vector3(1.0f, 2.0f, 3.0f)), false},
        {SetTo("Text Confine", true), false},
        {SetTo("Text Reference Screen Size", Vector2(640.0f, 480.0f)), false},
        {SetTo("Text Max Lines To Display", 3), true},
        {SetTo("Text Playback Speed", 2.0f), false},
        {SetTo("Text Percent To Display", 0.5f), false},
        {SetTo("Text Render Layer", 2), false},
        {SetTo("Text Dialog Text Resource", String("intro")), true},
        {SetTo("Text Dialog 2.0 Node Name", String("greeting")), true},
        {SetTo("Text World Space Z", true), false},
        // The same value again changes nothing.
        {SetTo("Text Color", Color(1.0f, 0.0f, 0.0f, 1.0f)), false},
        {SetTo("Text String", String("Other")), false},
        {SetTo("Text Extrude X", 4.0f), false},
    };
    RenderObject_Text* object = MakeText("Hi");
    ASSERT_NE(object, nullptr);
    int index = 0;
    for (const auto& [set, dirty] : cases) {
        SCOPED_TRACE(index++);
        object->Layout();
        ASSERT_FALSE(object->IsLayoutDirty());
        set(object);
        EXPECT_EQ(object->IsLayoutDirty(), dirty);
    }
    EXPECT_EQ(object->GetRenderLayer(), 2);
}

TEST_F(RenderObjectTextTest, AlignmentKeysKeepTheirAxisBitsOnly) {
    RenderObject_Text* object = MakeText("Hi");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Alignment Horizontal", Alignment(TextAlignmentType::eCentered));
    SetKey(object, "Text Alignment Vertical", Alignment(TextAlignmentType::eBottom));
    EXPECT_EQ(object->mFlags.mFlags & 0x3F, 0x22u);
    // A vertical value on the horizontal key leaves no horizontal bit.
    SetKey(object, "Text Alignment Horizontal", Alignment(TextAlignmentType::eMiddle));
    EXPECT_EQ(object->mFlags.mFlags & 0x3F, 0x20u);
}

TEST_F(RenderObjectTextTest, ANewStringReturnsToTheFirstPage) {
    RenderObject_Text* object = MakeText("a\nb\nc");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Max Lines To Display", 1);
    object->SetCurrentPage(2);
    EXPECT_EQ(object->GetCurrentPage(), 2);
    SetKey(object, "Text String", String("a\nb\nc"));
    EXPECT_EQ(object->GetCurrentPage(), 2);
    SetKey(object, "Text String", String("d\ne"));
    EXPECT_EQ(object->GetCurrentPage(), 0);
}

TEST_F(RenderObjectTextTest, TheObjectLetsGoOfTheAgentsKeysWhenDeleted) {
    RenderObject_Text* object = MakeText("Hi");
    ASSERT_NE(object, nullptr);
    Agent* agent = object->GetAgent();
    agent->GetNode()->RemoveObjData<RenderObject_Text>(Symbol());
    EXPECT_EQ(mRoom->GetRenderObjects().GetCount(), 0);
    // A key change after the object went reaches nothing.
    agent->GetRuntimeProperties()->SetKeyValue(Symbol("Text String"), String("gone"), true);
    agent->GetRuntimeProperties()->SetKeyValue(Symbol("Text Width"), 3.0f, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(agent->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false), nullptr);
}

// The module ---------------------------------------------------------------------------------------

TEST_F(RenderObjectTextTest, AttachingTwiceLeavesOneObjectAndOnlyTextAgentsGetOne) {
    Ptr<Agent> label = CreateAndSetUp(mRoom, "Label", mLabelClass);
    RenderObject_Text* first = label->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false);
    ASSERT_NE(first, nullptr);
    TextModule::Attach(label, mModuleFile);
    EXPECT_EQ(label->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false), first);
    EXPECT_EQ(label->GetNode()->GetObjDataCount(), 1);
    EXPECT_EQ(mRoom->GetRenderObjects().GetCount(), 1);

    Ptr<Agent> plain = CreateAndSetUp(mRoom, "Plain", mPlainClass);
    TextModule::Attach(plain, mModuleFile);
    EXPECT_EQ(plain->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false), nullptr);
}

TEST_F(RenderObjectTextTest, ModuleKeysTakeTheDocumentKeysFromTheirHooksInPlace) {
    const LanguageHooks saved = GetLanguageHooks();
    LanguageHooks hooks = saved;
    hooks.mpAddTextDialogFileKey = [](PropertySet& file) {
        file.SetKeyValue(Symbol("Text Dialog File"), Handle<PropertySet>(), true);
    };
    hooks.mpAddTextDlgFileKey = [](PropertySet& file) {
        file.SetKeyValue(Symbol("Text Dialog 2.0 File"), Handle<PropertySet>(), true);
    };
    SetLanguageHooks(hooks);
    PropertySet withHooks;
    TextModule::AddModuleKeys(withHooks);
    SetLanguageHooks(saved);
    PropertySet without;
    TextModule::AddModuleKeys(without);

    Set<Symbol> keys;
    withHooks.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 33u);
    EXPECT_TRUE(withHooks.ExistKey(Symbol("Text Dialog File"), false));
    EXPECT_TRUE(withHooks.ExistKey(Symbol("Text Dialog 2.0 File"), false));
    keys.clear();
    without.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 31u);
    const float* speed = withHooks.GetKeyValuePtr<float>(Symbol("Text Playback Speed"), false);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(*speed, 5.0f);
}

// Pages and measures -------------------------------------------------------------------------------

TEST_F(RenderObjectTextTest, PagesStartAfterEveryMaxLinesBreaks) {
    struct Case {
        const char* mpText;
        int mMaxLines;
        std::vector<int> mStarts;
    };
    const Case cases[] = {
        {"a\nb\nc\nd\ne", 2, {0, 4, 8, 9}},
        {"a\nb\nc\nd\ne", 0, {0, 9}},
        {"a\nb\nc\nd\ne", -1, {0, 9}},
        {"a\nb\nc", 1, {0, 2, 4, 5}},
        {"one line", 2, {0, 8}},
        {"", 2, {0, 0}},
        // A carriage return breaks like a line feed; the pair breaks twice.
        {"a\r\nb", 1, {0, 2, 3, 4}},
    };
    RenderObject_Text* object = MakeText();
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpText);
        SetKey(object, "Text Max Lines To Display", c.mMaxLines);
        SetKey(object, "Text String", String(c.mpText));
        EXPECT_EQ(object->GetNumPages(), static_cast<int>(c.mStarts.size()) - 1);
        EXPECT_EQ(Starts(*object), c.mStarts);
    }
}

TEST_F(RenderObjectTextTest, WordWrapBreaksAfterTheFirstWordAndSkipsTheSpace) {
    // "abc" is 30 wide, "abc def" 65: a wrap width of 40 lies between.
    RenderObject_Text* object = MakeText("abc def");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Width", 0.4f);
    SetKey(object, "Text Max Lines To Display", 1);
    EXPECT_EQ(object->GetNumPages(), 2);
    EXPECT_EQ(Starts(*object), (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(object->GetWidth(), 30.0f);

    DCArray<String> lines;
    SetKey(object, "Text Max Lines To Display", 0);
    EXPECT_EQ(object->GetLines(String("abc def"), &lines), 2);
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0], String("abc "));
    EXPECT_EQ(lines[1], String("def"));

    // Drawn: "def" starts the second line at the left, one line lower.
    object->Update();
    ASSERT_EQ(object->mGlyphVertexCount, 4 * 7);
    EXPECT_EQ(Vertex(object->mGlyphPositions, 4 * 3 + 1), (std::vector<float>{0.0f, -20.0f, 1.0f}));
    EXPECT_EQ(Vertex(object->mGlyphPositions, 4 * 5 + 1), (std::vector<float>{20.0f, -20.0f, 1.0f}));
}

TEST_F(RenderObjectTextTest, GetLinesCountsBreaksAndStopsBelowTheLimit) {
    struct Case {
        const char* mpText;
        float mWidth; // "Text Width"
        int mMaxLines;
        int mCount;
        std::vector<std::string> mLines;
    };
    const Case cases[] = {
        {"one", 0.0f, 0, 1, {"one"}},
        {"a\nb", 0.0f, 0, 2, {"a\n", "b"}},
        // Line feeds are not stopped by the limit.
        {"a\nb\nc", 0.0f, 2, 3, {"a\n", "b\n", "c"}},
        {"ab cd ef", 0.25f, 0, 3, {"ab ", "cd ", "ef"}},
        // A wrap break at max lines - 1 ends the walk: one less than the lines drawn.
        {"ab cd ef", 0.25f, 2, 1, {"ab "}},
        // Spaces after a wrap break belong to no line.
        {"ab   cd", 0.25f, 0, 2, {"ab ", "cd"}},
    };
    RenderObject_Text* object = MakeText();
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpText);
        SetKey(object, "Text Width", c.mWidth);
        SetKey(object, "Text Max Lines To Display", c.mMaxLines);
        DCArray<String> lines;
        EXPECT_EQ(object->GetLines(String(c.mpText), &lines), c.mCount);
        std::vector<std::string> got;
        for (const String& line : lines)
            got.push_back(line.c_str());
        EXPECT_EQ(got, c.mLines);
        EXPECT_EQ(object->GetNumLines(String(c.mpText)), c.mCount);
    }
}

TEST_F(RenderObjectTextTest, HeightsAndWidthsMeasureInFontUnits) {
    RenderObject_Text* object = MakeText("one line");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHeight(), -kLineHeight);
    EXPECT_EQ(object->GetHeight(String("a\nb\nc")), 10.0f);
    SetKey(object, "Text Max Lines To Display", 2);
    // The count stops at max lines - 1.
    EXPECT_EQ(object->GetHeight(String("a\nb\nc")), 0.0f);
    EXPECT_EQ(object->GetWidth(String("ab\ncdef")), 20.0f);
    SetKey(object, "Text Kerning", 2.0f);
    EXPECT_EQ(object->GetWidth(String("a b")), 50.0f);
    // A tab counts twice its glyph's width.
    EXPECT_EQ(object->GetWidth(String("a\tb")), 80.0f);
    SetKey(object, "Text Leading", 1.5f);
    EXPECT_EQ(object->GetLineHeight(), 15.0f);
    SetKey(object, "Text Font", Handle<Font>());
    EXPECT_EQ(object->GetLineHeight(), 0.0f);
    EXPECT_EQ(object->GetWidth(), 0.0f);
}

TEST_F(RenderObjectTextTest, SetCurrentPageTakesOnlyExistingPages) {
    RenderObject_Text* object = MakeText("a\nb\nc\nd\ne");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Max Lines To Display", 2);
    ASSERT_EQ(object->GetNumPages(), 3);
    object->Layout();
    for (int page : {3, -1, 0}) {
        SCOPED_TRACE(page);
        object->SetCurrentPage(page);
        EXPECT_EQ(object->GetCurrentPage(), 0);
        EXPECT_FALSE(object->IsLayoutDirty());
    }
    object->SetCurrentPage(2);
    EXPECT_EQ(object->GetCurrentPage(), 2);
    EXPECT_TRUE(object->IsLayoutDirty());
    // The reveal fraction (the whole text) picks the page at the next update.
    SetKey(object, "Text Percent To Display", 0.0f);
    object->Update();
    EXPECT_EQ(object->GetCurrentPage(), 0);
}

// Reveal -----------------------------------------------------------------------------------------

TEST_F(RenderObjectTextTest, PercentToDisplayRevealsAtThePlaybackSpeed) {
    struct Case {
        float mPercent;
        float mSpeed;
        int mVisible;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 2}, {0.5f, 0.0f, 0}, {1.0f, 0.0f, 4}, {0.25f, 2.0f, 2}, {0.5f, 1.0e30f, 4}, {-1.0f, 1.0f, 0},
    };
    RenderObject_Text* object = MakeText("abcd");
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mPercent) + " x " + std::to_string(c.mSpeed));
        SetKey(object, "Text Percent To Display", c.mPercent);
        SetKey(object, "Text Playback Speed", c.mSpeed);
        object->Update();
        EXPECT_EQ(object->GetVisibleGlyphCount(0), c.mVisible);
    }
}

TEST_F(RenderObjectTextTest, TheControllerRevealsTheWholeText0_75SecondsBeforeItsEnd) {
    RenderObject_Text* object = MakeText("a\nb\nc\nd");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Max Lines To Display", 2);
    SetKey(object, "Text Playback Speed", 1.0f);
    Ptr<PlaybackController> held(new PlaybackController());
    PlaybackController* controller = held.Get();
    controller->SetLength(2.75f);
    object->SetPlaybackController(controller);
    const std::vector<std::pair<float, int>> cases = {{0.0f, 0}, {1.0f, 0}, {1.5f, 1}, {2.0f, 1}, {2.75f, 1}};
    for (const auto& [time, page] : cases) {
        SCOPED_TRACE(time);
        controller->SetTime(time);
        object->Update();
        EXPECT_EQ(object->GetCurrentPage(), page);
    }
    EXPECT_EQ(object->GetRevealFraction(), 1.0f);
    object->SetPlaybackController(nullptr);
    held = nullptr;
    PlaybackController::DeleteUnreferenced();
}

TEST_F(RenderObjectTextTest, AdvancePageMovesTheRootToTheNextPagesStart) {
    RenderObject_Text* object = MakeText("a\nb\nc\nd");
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->AdvancePage());
    SetKey(object, "Text Max Lines To Display", 2);
    Ptr<PlaybackController> heldRoot(new PlaybackController());
    Ptr<PlaybackController> held(new PlaybackController());
    PlaybackController* root = heldRoot.Get();
    root->SetLength(10.0f);
    PlaybackController* controller = held.Get();
    controller->SetLength(8.0f);
    controller->SetParent(root);
    object->SetPlaybackController(controller);
    // Page starts [0, 4, 7]: the next page begins at 4/7 of the text.
    ASSERT_EQ(object->GetNumPages(), 2);
    ASSERT_EQ(Starts(*object), (std::vector<int>{0, 4, 7}));
    EXPECT_TRUE(object->AdvancePage());
    EXPECT_FLOAT_EQ(root->GetTime(), 8.0f * 4.0f / 7.0f);
    EXPECT_TRUE(root->TestFlags(PlaybackFlags::kResynchronise));
    // From the last page the root goes to the end, never past its length.
    object->SetCurrentPage(1);
    root->SetTime(9.0f);
    EXPECT_TRUE(object->AdvancePage());
    EXPECT_EQ(root->GetTime(), 10.0f);
    object->SetPlaybackController(nullptr);
    controller->SetParent(nullptr);
    held = nullptr;
    heldRoot = nullptr;
    PlaybackController::DeleteUnreferenced();
}

// Geometry ---------------------------------------------------------------------------------------

TEST_F(RenderObjectTextTest, GlyphQuadsTakeTheirPageOrderPositionsAndCoordinates) {
    RenderObject_Text* object = MakeText("aBc");
    ASSERT_NE(object, nullptr);
    object->Update();
    ASSERT_EQ(object->mGlyphVertexCount, 12);
    // Page 0 holds 'a' and 'c' (quads 0 and 1), page 1 'B' (quad 2).
    EXPECT_EQ(object->mIndexCounts, (std::array<std::int32_t, 4>{12, 18, 0, 0}));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Indices(object->mGlyphIndices, 6 * k, 6),
                  (std::vector<int>{4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 2, 4 * k + 3, 4 * k}));
    }
    // 'c' at pen (20, -10): (x, y+h), (x, y), (x+w, y), (x+w, y+h).
    const std::vector<std::vector<float>> positions = {
        {20.0f, 0.0f, 1.0f}, {20.0f, -10.0f, 1.0f}, {30.0f, -10.0f, 1.0f}, {30.0f, 0.0f, 1.0f}};
    const float left = 'c' / 256.0f;
    const float right = ('c' + 1) / 256.0f;
    const std::vector<std::vector<float>> coords = {{left, 0.25f}, {left, 0.75f}, {right, 0.75f}, {right, 0.25f}};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Vertex(object->mGlyphPositions, 4 + v), positions[static_cast<std::size_t>(v)]);
        EXPECT_EQ(Vertex(object->mGlyphTexCoords, 4 + v), coords[static_cast<std::size_t>(v)]);
    }
    EXPECT_EQ(Vertex(object->mGlyphPositions, 8), (std::vector<float>{10.0f, 0.0f, 1.0f}));
}

TEST_F(RenderObjectTextTest, AlignmentsPlaceTheFirstPen) {
    struct Case {
        int mHorizontal;
        int mVertical;
        float mX;
        float mY;
    };
    // "ab\nc": first line 20 wide, block height (1 - 1) x 10 = 0.
    const Case cases[] = {
        {TextAlignmentType::eLeftJustified, TextAlignmentType::eTop, 0.0f, -10.0f},
        {TextAlignmentType::eCentered, TextAlignmentType::eMiddle, -10.0f, 0.0f},
        {TextAlignmentType::eRightJustified, TextAlignmentType::eBottom, -20.0f, 10.0f},
        {TextAlignmentType::eNone, TextAlignmentType::eNone, -20.0f, 0.0f},
    };
    RenderObject_Text* object = MakeText("ab\nc");
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mHorizontal) + "/" + std::to_string(c.mVertical));
        SetKey(object, "Text Alignment Horizontal", Alignment(c.mHorizontal));
        SetKey(object, "Text Alignment Vertical", Alignment(c.mVertical));
        object->Update();
        EXPECT_EQ(Vertex(object->mGlyphPositions, 1), (std::vector<float>{c.mX, c.mY, 1.0f}));
    }
}

TEST_F(RenderObjectTextTest, ThePanelHasTheTwelveBevelVerticesAndFourteenTriangles) {
    RenderObject_Text* object = MakeText("ab");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Extrude X", 2.0f);
    SetKey(object, "Text Extrude Y", 3.0f);
    object->Update();
    // Bounds [0, 20] x [-10, 0].
    const std::vector<std::vector<float>> expected = {
        {-2.0f, 0.0f, 1.0f},   {-2.0f, -10.0f, 1.0f}, {0.0f, 3.0f, 1.0f},  {0.0f, 0.0f, 1.0f},
        {0.0f, -10.0f, 1.0f},  {0.0f, -13.0f, 1.0f},  {20.0f, 3.0f, 1.0f}, {20.0f, 0.0f, 1.0f},
        {20.0f, -10.0f, 1.0f}, {20.0f, -13.0f, 1.0f}, {22.0f, 0.0f, 1.0f}, {22.0f, -10.0f, 1.0f},
    };
    ASSERT_EQ(object->mPanelPositions.mNumVerts, 12);
    for (int v = 0; v < 12; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Vertex(object->mPanelPositions, v), expected[static_cast<std::size_t>(v)]);
        EXPECT_EQ(Vertex(object->mPanelTexCoords, v), (std::vector<float>{0.0f, 0.0f}));
    }
    ASSERT_EQ(object->mPanelIndices.mNumIndicies, 42);
    EXPECT_EQ(Indices(object->mPanelIndices, 0, 42),
              (std::vector<int>{0, 1, 3, 3, 1, 4,  2, 3,  6,  6, 3, 7, 7, 3, 4, 7, 4, 8,  8,  4, 5,
                                8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9}));
}

TEST_F(RenderObjectTextTest, ThePanelWidensAndHeightensToItsMinimum) {
    struct Case {
        int mHorizontal;
        int mVertical;
        std::vector<float> mBox; // left, right, bottom, top: vertices 3 (left, top) and 8 (right, bottom)
    };
    // Text "ab" spans x [0, 20] left justified, [-10, 10] centred, [-20, 0] otherwise; y from the
    // vertical start: top [-10, 0], bottom [0, 10], middle [-5, 5]. Minimum 50 x 25.
    const Case cases[] = {
        {TextAlignmentType::eLeftJustified, TextAlignmentType::eTop, {0.0f, 50.0f, -25.0f, 0.0f}},
        {TextAlignmentType::eCentered, TextAlignmentType::eBottom, {-25.0f, 25.0f, 0.0f, 25.0f}},
        {TextAlignmentType::eRightJustified, TextAlignmentType::eMiddle, {-50.0f, 0.0f, -12.5f, 12.5f}},
    };
    RenderObject_Text* object = MakeText("ab");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Min Width", 0.5f);
    SetKey(object, "Text Min Height", 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mHorizontal) + "/" + std::to_string(c.mVertical));
        SetKey(object, "Text Alignment Horizontal", Alignment(c.mHorizontal));
        SetKey(object, "Text Alignment Vertical", Alignment(c.mVertical));
        object->Update();
        EXPECT_EQ(Vertex(object->mPanelPositions, 3), (std::vector<float>{c.mBox[0], c.mBox[3], 1.0f}));
        EXPECT_EQ(Vertex(object->mPanelPositions, 8), (std::vector<float>{c.mBox[1], c.mBox[2], 1.0f}));
    }
}

// Damaged fonts and extreme texts ------------------------------------------------------------------

TEST_F(RenderObjectTextTest, GlyphsOnPagesPastTheFourthAreLeftOut) {
    const Handle<Font> wide = CacheFont("wide.font", 6, 256);
    Font* font = wide.GetObject();
    font->mGlyphInfo['x'].mTexturePage = 4;
    font->mGlyphInfo['y'].mTexturePage = -3;
    RenderObject_Text* object = MakeText("axyb");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Font", wide);
    object->Update();
    EXPECT_EQ(object->mIndexCounts, (std::array<std::int32_t, 4>{12, 12, 12, 12}));
    EXPECT_EQ(object->GetVisibleGlyphCount(0), 2);
    EXPECT_EQ(Vertex(object->mGlyphPositions, 4 + 1), (std::vector<float>{30.0f, -10.0f, 1.0f}));
}

TEST_F(RenderObjectTextTest, CharactersWithoutAGlyphRecordUseGlyphZero) {
    // 127 records: 127 has none; '~' (126) has an empty rectangle.
    const Handle<Font> small = CacheFont("small.font", 1, 127);
    RenderObject_Text* object = MakeText("\x7f~");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Font", small);
    object->Update();
    ASSERT_EQ(object->mGlyphVertexCount, 8);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Vertex(object->mGlyphTexCoords, 4 * k + 2), (std::vector<float>{1.0f / 256.0f, 0.75f}));
    }
    EXPECT_EQ(object->GetWidth(), 20.0f);
}

TEST_F(RenderObjectTextTest, APageTooLongForItsIndicesIsLoggedAndCutAtTheLastAddressableGlyph) {
    struct Case {
        int mLength;
        bool mLogged;
        int mQuads;
    };
    const Case cases[] = {{10922, false, 10922}, {10923, true, 10923}, {16384, true, 16383}, {70000, true, 16383}};
    RenderObject_Text* object = MakeText();
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLength);
        mConsole.Clear();
        SetKey(object, "Text String", String(std::string(static_cast<std::size_t>(c.mLength), 'a').c_str()));
        object->Update();
        EXPECT_EQ(mConsole.HasLine(0, "Text is too long...\n"), c.mLogged) << mConsole.Echo();
        EXPECT_EQ(object->mGlyphVertexCount, 4 * c.mQuads);
        EXPECT_EQ(object->mIndexCounts[0], 6 * c.mQuads);
        EXPECT_EQ(object->mGlyphIndices.GetIndex(6 * c.mQuads - 2), static_cast<std::uint32_t>(4 * c.mQuads - 1));
    }
}

TEST_F(RenderObjectTextTest, AnEmptyTextWithABackgroundIsOneEmptyPage) {
    RenderObject_Text* object = MakeText("");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Min Width", 0.5f);
    SetKey(object, "Text Percent To Display", 0.5f);
    SetKey(object, "Text Playback Speed", 1.0f);
    object->Update();
    EXPECT_EQ(object->GetNumPages(), 1);
    EXPECT_EQ(object->GetCurrentPage(), 0);
    EXPECT_EQ(object->GetVisibleGlyphCount(0), 0);
    EXPECT_EQ(object->mGlyphVertexCount, 0);
    ASSERT_EQ(object->mPanelIndices.mNumIndicies, 42);
    EXPECT_EQ(Vertex(object->mPanelPositions, 8), (std::vector<float>{50.0f, 0.0f, 1.0f}));
}
