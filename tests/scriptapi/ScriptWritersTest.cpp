// The engine's writers that scripts name a file for (scenes, property sets, animations, language
// databases, manifests, a save over a file, and the folders they make): while another program
// swaps a folder of the user folder for a link out of it, nothing lands outside the user folder.
#include "ScriptStorageFixture.h"

#include "platform/BeneathFolder.h"
#include "testsupport/LinkSwapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "user/swap" a folder, "user/other" a link to the folder "outside"; "base.prop" a cached set
// that new scenes take their agent's properties from.
class ScriptWritersTest : public ScriptStorageFixture {
protected:
    ScriptWritersTest() {
        fs::create_directories(mFolder / "user/swap");
        fs::create_directories(mFolder / "outside");
        fs::create_directory_symlink(mFolder / "outside", mFolder / "user/other");
        mpUser->RefreshSubdirectories();
        FileSysBase::Get()->UpdateNameIndex();
        Returns("Create('base.prop', false, true)");
    }

    // Every name in the folder and below it, sorted.
    std::vector<std::string> TreeOf(const std::string& name) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder / name))
            names.push_back(entry.path().lexically_relative(mFolder / name).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ScriptWritersTest, ALinkSwappedInLeadsNoWriterOutOfTheUserFolder) {
    struct Writer {
        const char* mpName;
        std::function<std::string(const std::string&)> mSnippet;
    };
    const Writer writers[] = {
        {"SceneCreate", [](const std::string& n) { return "SceneCreate('swap/s" + n + "', 'base.prop')"; }},
        {"SceneCreate into new folders",
         [](const std::string& n) { return "SceneCreate('swap/new" + n + "/deeper/s', 'base.prop')"; }},
        {"Create and Save",
         [](const std::string& n) { return "Create('swap/p" + n + ".prop') Save('p" + n + ".prop')"; }},
        {"AnimationCreate", [](const std::string& n) { return "AnimationCreate('swap/a" + n + "')"; }},
        {"LanguageCreateDatabase", [](const std::string& n) { return "LanguageCreateDatabase('swap/l" + n + "')"; }},
        {"ResourceSaveManifest",
         [](const std::string& n) { return "ResourceSaveManifest('swap/m" + n + ".manifest')"; }},
    };
    constexpr int kRounds = 40;
    for (const Writer& writer : writers) {
        for (bool walk : {false, true}) {
            SCOPED_TRACE(std::string(writer.mpName) + (walk ? ", walk" : ", openat2"));
            BeneathFolder::ForceWalkForTesting(walk);
            long swaps = 0;
            {
                LinkSwapper swapper(Disk("user/swap"), Disk("user/other"), 1000000);
                for (int round = 0; round < kRounds; ++round) {
                    Returns(writer.mSnippet(std::to_string(round) + (walk ? "w" : "k")));
                    mpConsole->Clear();
                }
                swaps = swapper.Stop();
            }
            BeneathFolder::ForceWalkForTesting(false);
            EXPECT_GT(swaps, 0);
            EXPECT_EQ(TreeOf("outside"), std::vector<std::string>{});
            // Left alone, the writer writes in the folder.
            const std::size_t before = TreeOf("user/swap").size();
            Returns(writer.mSnippet(walk ? "lastw" : "lastk"));
            EXPECT_GT(TreeOf("user/swap").size(), before);
            EXPECT_EQ(TreeOf("outside"), std::vector<std::string>{});
        }
    }
}

} // namespace
