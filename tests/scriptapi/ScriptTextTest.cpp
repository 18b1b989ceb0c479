// The text family called from scripts: the "Text ..." keys of an agent and its text object's
// pages, lines, sizes and reveal controller.
#include "ScriptAgentTestFixture.h"
#include "language/Font.h"
#include "language/RenderObject_Text.h"
#include "meta/ColorType.h"
#include "playback/PlaybackController.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ScriptTextTest : public ScriptAgentTest {
protected:
    ScriptTextTest() {
        // Letters 10 wide, the space 5, lines 10 high.
        auto* font = static_cast<Font*>(GetMetaClassDescription<Font>()->New());
        font->mName = "test.font";
        font->mHeight = 10.0f;
        for (int c = 0; c < 256; ++c) {
            Font::GlyphInfo* glyph = font->mGlyphInfo.AddNewElement();
            glyph->mWidth = c == ' ' ? 5.0f : 10.0f;
            glyph->mHeight = 10.0f;
            glyph->mGlyph.left = static_cast<float>(c) / 256.0f;
            glyph->mGlyph.right = static_cast<float>(c + 1) / 256.0f;
            glyph->mGlyph.top = 0.25f;
            glyph->mGlyph.bottom = 0.75f;
        }
        font->mTexturePages.AddNewElement();
        mFont = mpApplication->mpObjCache->AddCachedObject<Font>("test.font", font);

        EXPECT_EQ(Run("label = AgentCreate('label', 'a.prop') plain = AgentCreate('plain', 'a.prop')"), "");
        Ptr<Agent> label = Agent::FindAgent(Symbol("label"));
        mpText = new RenderObject_Text(label->GetScene());
        EXPECT_NE(label->GetNode()->AddObjData(mpText, Symbol()), nullptr);
        mpText->SetAgent(label);
        mpConsole->Clear();
    }
    ~ScriptTextTest() override { RenderObject_Text::SetRenderEmptyChars(false); }

    // Runs the snippet, then the sets' modification pass that hands changed keys to the text.
    static void Apply(const std::string& snippet) {
        Returns(snippet);
        PropertySet::UpdateModifiedSets();
    }

    PropertySet* Props(const char* agent) { return Agent::FindAgent(Symbol(agent))->GetRuntimeProperties(); }

    Handle<Font> mFont;
    RenderObject_Text* mpText = nullptr;
};

TEST_F(ScriptTextTest, TextKeysAreWrittenOnTheRuntimeSetAndReadThroughItsParents) {
    mA.GetObject()->SetKeyValue<String>(Symbol("Text String"), String("inherited"), true);
    mA.GetObject()->SetKeyValue<float>(Symbol("Text Min Width"), 12.0f, true);
    ExpectCases({
        {"return TextGet(plain), TextGetMinWidth('plain'), TextGetBackgroundColor(plain)",
         {"\"inherited\"", "12", "nil"},
         {}},
        {"TextSet(plain, 'hello') TextSetMinWidth(plain, 3.5) return TextGet(plain), TextGetMinWidth(plain)",
         {"\"hello\"", "3.5"},
         {}},
        {"TextSetBackgroundColor(plain, {r=0.5, g=1}) local c = TextGetBackgroundColor(plain) "
         "return c.r, c.g, c.b, c.a",
         {"0.5", "1", "0", "0"},
         {}},
        {"TextSet(plain) return TextGet(plain)", {"\"\""}, {}},
        // No agent: nil, and nothing is written.
        {"TextSet('nobody', 'x') return TextGet('nobody'), TextGetMinWidth(), TextGetBackgroundColor('nobody')",
         {"nil", "nil", "nil"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
    });
    ExpectCases({
        {"TextSetColor(plain, {r=1, g=0.5, b=0.25, a=1}) TextSetKerning(plain, 2) TextSetScale(plain, 1.5) "
         "TextSetWidth(plain, 200) TextEnableBackground(plain, true)",
         {},
         {}},
    });
    PropertySet* plain = Props("plain");
    Color color;
    EXPECT_TRUE(plain->GetKeyValue<Color>(Symbol("Text Color"), color, false));
    EXPECT_EQ(color, Color(1.0f, 0.5f, 0.25f, 1.0f));
    float value = 0.0f;
    EXPECT_TRUE(plain->GetKeyValue<float>(Symbol("Text Kerning"), value, false));
    EXPECT_EQ(value, 2.0f);
    EXPECT_TRUE(plain->GetKeyValue<float>(Symbol("Text Scale"), value, false));
    EXPECT_EQ(value, 1.5f);
    EXPECT_TRUE(plain->GetKeyValue<float>(Symbol("Text Width"), value, false));
    EXPECT_EQ(value, 200.0f);
    bool background = false;
    EXPECT_TRUE(plain->GetKeyValue<bool>(Symbol("Text Background"), background, false));
    EXPECT_TRUE(background);
    // A colour that is no table is opaque black, with the conversion's line.
    ExpectCases({{"TextSetColor(plain, 7)", {}, {Error("test:1 Color parameter is not a lua table!")}}});
    EXPECT_TRUE(plain->GetKeyValue<Color>(Symbol("Text Color"), color, false));
    EXPECT_EQ(color, Color(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ScriptTextTest, OnlyAFontThatLoadsReplacesTheTextsFont) {
    Apply("TextSetFont(label, 'test')");
    Handle<Font> font;
    EXPECT_TRUE(Props("label")->GetKeyValue<Handle<Font>>(Symbol("Text Font"), font, false));
    EXPECT_EQ(font.GetObjectName(), String("test.font"));
    EXPECT_EQ(mpText->mhFont.GetObjectName(), String("test.font"));
    Apply("TextSetFont(label, 'missing') TextSetFont(label)");
    EXPECT_TRUE(Props("label")->GetKeyValue<Handle<Font>>(Symbol("Text Font"), font, false));
    EXPECT_EQ(font.GetObjectName(), String("test.font"));
}

TEST_F(ScriptTextTest, WithoutATextObjectQueriesAnswerTheirDefaults) {
    ExpectCases({
        {"return select('#', TextGetLines(plain)), select('#', TextGetLines('nobody', 'a b'))", {"0", "0"}, {}},
        {"return TextGetNumPages(plain), TextGetCurPage(plain), TextCreatePlaybackController(plain)",
         {"nil", "nil", "nil"},
         {}},
        {"return TextAdvancePage(plain), TextGetHeight(plain, 'a'), TextGetWidth(plain), TextGetNumLines(plain, 'a'), "
         "TextGetLineHeight('nobody')",
         {"false", "0", "0", "0", "0"},
         {}},
        {"TextSetCurPage(plain, 1) TextSetCurPage('nobody', 1)", {}, {}},
    });
}

TEST_F(ScriptTextTest, SizesAndLinesMeasureTheGivenTextOrTheObjectsOwn) {
    Apply("TextSetFont(label, 'test') TextSet(label, 'abc')");
    ExpectCases({
        {"return TextGetWidth(label), TextGetWidth(label, ''), TextGetWidth(label, 'ab cd')", {"30", "30", "45"}, {}},
        {"return TextGetHeight(label), TextGetHeight(label, '') == TextGetHeight(label), TextGetLineHeight(label)",
         {"10", "true", "10"},
         {}},
        {"local t = TextGetLines(label) return #t, t[1]", {"1", "\"abc\""}, {}},
        {"local t = TextGetLines(label, 'one\\ntwo') return #t, TextGetNumLines(label, 'one\\ntwo'), "
         "TextGetNumLines(label)",
         {"2", "2", "1"},
         {}},
    });
}

TEST_F(ScriptTextTest, TheLineHeightIsTheFontsUnderTheTextScale) {
    Apply("TextSetFont(label, 'test') TextSet(label, 'abc')");
    for (const auto& [scale, height] :
         std::vector<std::pair<std::string, std::string>>{{"2", "20"}, {"0.5", "5"}, {"1", "10"}}) {
        SCOPED_TRACE(scale);
        Apply("TextSetScale(label, " + scale + ")");
        EXPECT_EQ(Returns("return TextGetLineHeight(label)"), std::vector<std::string>{height});
    }
}

TEST_F(ScriptTextTest, PagesAreSetOnlyWithinRangeAndTheControllerIsTheTexts) {
    Apply("TextSetFont(label, 'test') TextSet(label, 'one\\ntwo\\nthree\\nfour\\nfive')");
    const std::string pages = Returns("return TextGetNumPages(label)").at(0);
    ASSERT_NE(pages, "1");
    ExpectCases({
        {"TextSetCurPage(label, 1.9) return TextGetCurPage(label)", {"1"}, {}},
        {"TextSetCurPage(label, -1) return TextGetCurPage(label)", {"1"}, {}},
        {"TextSetCurPage(label, " + pages + ") return TextGetCurPage(label)", {"1"}, {}},
        {"TextSetCurPage(label, 0) return TextGetCurPage(label)", {"0"}, {}},
        // Without a controller the page cannot be skipped.
        {"return TextAdvancePage(label)", {"false"}, {}},
        {"first = TextCreatePlaybackController(label) second = TextCreatePlaybackController('label') "
         "return ControllerGetLength(second), first == second",
         {"0", "false"},
         {}},
    });
    PlaybackController* controller = mpText->GetPlaybackController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetName(), Symbol("ScriptTextPBC_label"));
    controller->SetLength(10.0f);
    EXPECT_EQ(Returns("return TextAdvancePage(label)"), std::vector<std::string>{"true"});
    EXPECT_GT(controller->GetTime(), 0.0f);
}

TEST_F(ScriptTextTest, TheEmptyCharacterSwitchIsTheRenderersOwn) {
    Returns("TextRenderEmptyChars(true)");
    EXPECT_TRUE(RenderObject_Text::GetRenderEmptyChars());
    Returns("TextRenderEmptyChars()");
    EXPECT_FALSE(RenderObject_Text::GetRenderEmptyChars());
}

} // namespace
