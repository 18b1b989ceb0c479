#pragma once

// Text agents over a cached test font: "label.prop" inherits the text module's file,
// "plain.prop" does not. Shared by the text object's suites.
#include "AgentTestSupport.h"
#include "language/Font.h"
#include "language/RenderObject_Text.h"
#include "language/TextModule.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RenderObjectTextTest : public AgentTest {
protected:
    // Font metrics of the test font (font units).
    static constexpr float kLetterWidth = 10.0f;
    static constexpr float kSpaceWidth = 5.0f;
    static constexpr float kLineHeight = 10.0f;

    RenderObjectTextTest() {
        SceneHooks scene = GetSceneHooks();
        scene.mpAttachText = &TextModule::Attach;
        SetSceneHooks(scene);
        mModuleFile = MakeSet(TextModule::kModuleFile);
        TextModule::AddModuleKeys(Of(mModuleFile));
        InitModulePropertyHandles();
        mLabelClass = MakeSet("label.prop");
        Of(mLabelClass).AddParent(mModuleFile, false);
        mPlainClass = MakeSet("plain.prop");
        mFont = CacheFont("test.font", 2, 256);
        PropertySet::UpdateModifiedSets();
        mConsole.Clear();
    }
    ~RenderObjectTextTest() override { RenderObject_Text::SetRenderEmptyChars(false); }

    // A font of `pages` texture pages and `glyphs` glyph records: letters kLetterWidth wide,
    // the space kSpaceWidth, all kLineHeight high; capitals on page 1, everything else on page
    // 0; '~' has an empty rectangle (drawn with glyph 0). Each glyph's rectangle is
    // [c/256, (c+1)/256] x [0.25, 0.75].
    Handle<Font> CacheFont(const char* name, int pages, int glyphs) {
        auto* font = static_cast<Font*>(GetMetaClassDescription<Font>()->New());
        font->mName = name;
        font->mHeight = kLineHeight;
        for (int c = 0; c < glyphs; ++c) {
            Font::GlyphInfo* glyph = font->mGlyphInfo.AddNewElement();
            glyph->mTexturePage = (c >= 'A' && c <= 'Z') ? 1 : 0;
            glyph->mWidth = c == ' ' ? kSpaceWidth : kLetterWidth;
            glyph->mHeight = kLineHeight;
            glyph->mGlyph.left = static_cast<float>(c) / 256.0f;
            glyph->mGlyph.right = c == '~' ? glyph->mGlyph.left : static_cast<float>(c + 1) / 256.0f;
            glyph->mGlyph.top = 0.25f;
            glyph->mGlyph.bottom = 0.75f;
        }
        for (int page = 0; page < pages; ++page)
            font->mTexturePages.AddNewElement();
        return mCache.AddCachedObject<Font>(String(name), font);
    }

    // A label agent's text object with the test font, left and top aligned (so pen positions
    // start at (0, -kLineHeight)), no wrap, no page limit.
    RenderObject_Text* MakeText(const char* text = "", const char* agentName = "Label") {
        Ptr<Agent> agent = CreateAndSetUp(mRoom, agentName, mLabelClass);
        RenderObject_Text* object = agent->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false);
        if (object == nullptr)
            return nullptr;
        SetKey(object, "Text Font", mFont);
        SetKey(object, "Text Alignment Horizontal", Alignment(TextAlignmentType::eLeftJustified));
        SetKey(object, "Text Alignment Vertical", Alignment(TextAlignmentType::eTop));
        SetKey(object, "Text String", String(text));
        return object;
    }

public:
    static TextAlignmentType Alignment(int value) {
        TextAlignmentType alignment;
        alignment.mAlignmentType = value;
        return alignment;
    }

    template <class T> static void SetKey(RenderObject_Text* object, const char* key, const T& value) {
        object->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

protected:
    static std::vector<int> Starts(const RenderObject_Text& object) {
        std::vector<int> starts;
        for (int start : object.GetPageStarts())
            starts.push_back(start);
        return starts;
    }

    // Float i of vertex v of a buffer of float vertices.
    static float VertexFloat(const Z4VertexBuffer& buffer, int v, int i) {
        float value = 0.0f;
        std::memcpy(&value, buffer.mData.data() + v * buffer.mVertSize + i * 4, sizeof(float));
        return value;
    }
    static std::vector<float> Vertex(const Z4VertexBuffer& buffer, int v) {
        std::vector<float> values;
        for (int i = 0; i < buffer.mVertSize / 4; ++i)
            values.push_back(VertexFloat(buffer, v, i));
        return values;
    }
    static std::vector<int> Indices(const Z4IndexBuffer& buffer, int first, int count) {
        std::vector<int> indices;
        for (int i = first; i < first + count; ++i)
            indices.push_back(static_cast<int>(buffer.GetIndex(i)));
        return indices;
    }

    Handle<PropertySet> mModuleFile;
    Handle<PropertySet> mLabelClass;
    Handle<PropertySet> mPlainClass;
    Handle<Font> mFont;
};
