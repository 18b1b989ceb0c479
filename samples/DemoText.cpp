// Text: a bitmap font drawn from a 5 x 7 glyph table, the cursor's two pictures and their
// property sets, the game language database of the classic lines (with their voices and lip
// sync) and the chores that speak single lines.
#include "DemoFiles.h"
#include "DemoLines.h"

#include "animation/Animation.h"
#include "chore/Chore.h"
#include "language/Font.h"
#include "language/LanguageDatabase.h"
#include "media/SoundData.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/ObjectStreams.h"

#include <string>
#include <vector>

std::string DemoTextureBytes(const char* name, int width, int height, const std::vector<std::uint32_t>& texels);

namespace {

// Columns of the printable ASCII characters from ' ' to '~', bit 0 the top row.
constexpr std::uint8_t kGlyphs[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x14, 0x08, 0x3E, 0x08, 0x14}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x07, 0x08, 0x70, 0x08, 0x07}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x0C, 0x52, 0x52, 0x52, 0x3E},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x10, 0x08, 0x08, 0x10, 0x08},
};

// Each glyph drawn twice its size in a cell of 12 x 18 texels, 16 cells a row, on one page of
// 256 x 128: white where the glyph is, clear elsewhere.
constexpr int kScale = 2;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 18;
constexpr int kPageWidth = 256;
constexpr int kPageHeight = 128;

std::vector<std::uint32_t> FontPage() {
    std::vector<std::uint32_t> texels(kPageWidth * kPageHeight, 0x00FFFFFFu);
    for (int c = 0; c < 95; ++c) {
        const int cellX = (c % 16) * kCellWidth;
        const int cellY = (c / 16) * kCellHeight;
        for (int column = 0; column < 5; ++column) {
            for (int row = 0; row < 8; ++row) {
                if (((kGlyphs[c][column] >> row) & 1) == 0)
                    continue;
                for (int dy = 0; dy < kScale; ++dy) {
                    for (int dx = 0; dx < kScale; ++dx) {
                        const int x = cellX + 1 + column * kScale + dx;
                        const int y = cellY + 2 + row * kScale + dy;
                        texels[static_cast<std::size_t>(y * kPageWidth + x)] = 0xFFFFFFFFu;
                    }
                }
            }
        }
    }
    return texels;
}

std::string FontBytes() {
    const std::string bytes = StoredFileBytes<Font>([](Font& font) {
        font.mName = "demo_font";
        font.mbFiltered = false;
        font.mHeight = static_cast<float>(kCellHeight);
        // Record 0 is what characters without a glyph of their own draw: the question mark.
        for (int code = 0; code < 127; ++code) {
            Font::GlyphInfo& glyph = *font.mGlyphInfo.AddNewElement();
            const int c = code == 0 ? '?' - 32 : code - 32;
            if (c < 0)
                continue; // no rectangle: drawn as record 0
            const float x = static_cast<float>((c % 16) * kCellWidth);
            const float y = static_cast<float>((c / 16) * kCellHeight);
            glyph.mGlyph.left = x / kPageWidth;
            glyph.mGlyph.right = (x + kCellWidth) / kPageWidth;
            glyph.mGlyph.top = y / kPageHeight;
            glyph.mGlyph.bottom = (y + kCellHeight) / kPageHeight;
            glyph.mWidth = static_cast<float>(kCellWidth);
            glyph.mHeight = static_cast<float>(kCellHeight);
        }
        Z4Texture& page = *font.mTexturePages.AddNewElement();
        const std::string image = DdsBuilder::Uncompressed(kPageWidth, kPageHeight, 32, FontPage()).Bytes();
        page.mName = "demo_font_page0.d3dtx";
        page.mbHasTextureData = true;
        page.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
    });
    return CheckedReadBack<Font>(bytes, [](Font& back) {
        return back.mGlyphInfo.GetSize() == 127 && back.mTexturePages.GetSize() == 1 && back.GetGlyph('A') != nullptr;
    });
}

// A cursor of 32 x 32: an arrow from the top-left corner (where the mouse is), outlined, in the
// fill colour; the use cursor adds a ring.
std::string CursorBytes(const char* name, std::uint32_t fill, bool ring) {
    std::vector<std::uint32_t> texels(32 * 32, 0x00000000u);
    auto inside = [](int x, int y) {
        // The arrow's head: a triangle from (0,0) down to y 20 and across to x 14, with a tail.
        if (y < 20 && x <= y * 14 / 20 && x >= 0)
            return true;
        return y >= 14 && y < 27 && x >= (y - 14) / 2 + 4 && x <= (y - 14) / 2 + 7;
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            std::uint32_t& texel = texels[static_cast<std::size_t>(y * 32 + x)];
            if (inside(x, y)) {
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                texel = edge ? 0xFF000000u : fill;
            } else if (ring) {
                const int dx = x - 23;
                const int dy = y - 23;
                const int d = dx * dx + dy * dy;
                if (d >= 25 && d <= 49)
                    texel = d <= 36 ? fill : 0xFF000000u;
            }
        }
    }
    return DemoTextureBytes(name, 32, 32, texels);
}

std::string CursorPropsBytes(const char* texture) {
    ObjCacheMgr cache; // the texture is named through a cache
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        set.SetKeyValue<Handle<Z4Texture>>(Symbol("Cursor Texture"), Handle<Z4Texture>(String(texture)), true);
        set.SetKeyValue<float>(Symbol("Cursor Size"), 32.0f, true);
        set.SetKeyValue<float>(Symbol("Cursor Offset X"), 0.0f, true);
        set.SetKeyValue<float>(Symbol("Cursor Offset Y"), 0.0f, true);
    });
}

std::string Stem(const DemoLine& line) {
    return "demo_line_" + std::to_string(line.mID);
}

// The classic lines, each with its voice and, spoken by the character, its lip sync.
std::string LanguageDatabaseBytes() {
    ObjCacheMgr cache; // voices and animations are named through a cache
    const std::string bytes = StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
        for (const DemoLine& line : kDemoLines) {
            if (line.mbDialog2)
                continue;
            LanguageResource& record = database.mLanguageResources[line.mID];
            record.SetId(line.mID);
            record.SetPrefix(String(line.mpSpeaker));
            record.SetText(String(line.mpText));
            record.SetVoiceData(Handle<SoundData>(String((Stem(line) + ".vox").c_str())));
            // Only the character has a jaw to move; the others' lines play no animation.
            if (std::string(line.mpSpeaker) == "Hero")
                record.SetAnimation(Handle<Animation>(String((Stem(line) + ".anm").c_str())));
            else
                record.SetNoAnim(true);
        }
    });
    return CheckedReadBack<LanguageDatabase>(bytes, [](LanguageDatabase& back) {
        return back.mLanguageResources.size() == 10 && back.GetResource(7) != nullptr;
    });
}

// A chore of one lane: the agent speaks the line of the game database.
std::string LineChoreBytes(const char* name, int id, const char* agent, float length) {
    ObjCacheMgr cache; // handles are named through a cache
    const std::string resource = std::to_string(id) + ".langres";
    const std::string bytes = StoredFileBytes<Chore>([&](Chore& chore) {
        chore.mName = name;
        chore.mLength = length;
        ChoreResource* lane = chore.AddResource();
        lane->mResName = resource.c_str();
        lane->mResLength = length;
        lane->mPriority = 10000;
        lane->mhObject.SetObject(String(resource.c_str()), GetMetaClassDescription<LanguageResource>());
        ChoreAgent* speaker = chore.AddAgent();
        speaker->mAgentName = agent;
        speaker->mResources.AppendElement(0);
    });
    return CheckedReadBack<Chore>(bytes, [](Chore& back) { return back.GetNumAgents() == 1; });
}

} // namespace

void AddTextFiles(DemoFiles& files) {
    files.emplace_back("demo_font.font", FontBytes());
    files.emplace_back("demo_cursor.d3dtx", CursorBytes("demo_cursor.d3dtx", 0xFFFFFFFFu, false));
    files.emplace_back("demo_cursor_use.d3dtx", CursorBytes("demo_cursor_use.d3dtx", 0xFFFFD23Cu, true));
    files.emplace_back("demo_cursor.prop", CursorPropsBytes("demo_cursor.d3dtx"));
    files.emplace_back("demo_cursor_use.prop", CursorPropsBytes("demo_cursor_use.d3dtx"));
    files.emplace_back("english.langdb", LanguageDatabaseBytes());
    for (const DemoLine& line : kDemoLines) {
        if (line.mID < 7 || line.mbDialog2)
            continue; // the dialogs' lines, and the Dialog 2.0 game's remarks

        const std::string name = "demo_say_" + std::to_string(line.mID) + ".chore";
        files.emplace_back(name, LineChoreBytes(name.c_str(), line.mID, line.mpSpeaker, DemoLineLength(line)));
    }
}
