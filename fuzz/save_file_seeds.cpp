// Writes the seed corpus of the save_file fuzz target from saves the engine writes: a save with
// agents (one attached to a named node of another), run-time sets and its image; the same without
// image; and cuts of it inside the record, inside the sets, inside the image and before the
// trailer's tag. Usage: save_file_seeds <folder> (fuzz/corpus/save_file/)
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "seed_files.h"
#include "services/SaveGame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    GetMetaClassDescription<PropertySet>();
    GetMetaClassDescription<SaveGame>();
    GetMetaClassDescription<Z4Texture>();

    char pattern[] = "/tmp/save-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string work = pattern;
    FileSysBase fileSystem;
    DirectoryWin32 user(String((work + "/").c_str()), true);
    fileSystem.SetDirectory(FileSysBase::kRootUser, &user);
    fileSystem.AddDirectory(&user, true);
    ObjCacheMgr cache;

    ScriptManager::SetCurrentScriptName(String("chapter2.lua"));
    Ptr<Agent> raft = Agent::CreateAgent(String("Raft"), nullptr);
    Ptr<Agent> rider = Agent::CreateAgent(String("Rider"), nullptr);
    Ptr<Node> seat = Node::Create();
    seat->mName = Symbol("seat");
    seat->SetAgent(raft.Get());
    seat->AttachTo(raft->GetNode(), false);
    rider->GetNode()->AttachTo(seat.Get(), false);
    rider->GetNode()->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    FindOrCreatePropertySet(String("door.prop")).GetObject()->SetKeyValue(Symbol("open"), true, true);
    FindOrCreatePropertySet(String("purse.prop")).GetObject()->SetKeyValue(Symbol("coins"), 12, true);
    Handle<Z4Texture> image = cache.AddCachedObject<Z4Texture>(
        String(SaveGame::kImageTextureName), static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New()));
    const std::uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    image.GetObject()->SetPixels(2, 2, pixels, false);

    bool written = SaveGame::Save(String("pictured"), true) && SaveGame::Save(String("plain"), false);
    const std::string pictured = ReadWhole(work + "/pictured.save");
    const std::string plain = ReadWhole(work + "/plain.save");
    written = written && pictured.size() > plain.size() + 8 && plain.size() > SaveGame::kFillerBytes + 64;
    if (written) {
        written &= WriteSeed(folder, "pictured", pictured);
        written &= WriteSeed(folder, "plain", plain);
        written &= WriteSeed(folder, "cut_in_record", plain.substr(0, 48));
        written &= WriteSeed(folder, "cut_in_sets", plain.substr(0, plain.size() - SaveGame::kFillerBytes - 16));
        written &= WriteSeed(folder, "cut_in_image",
                             pictured.substr(0, plain.size() + 40) + pictured.substr(pictured.size() - 8));
        written &= WriteSeed(folder, "cut_before_tag", pictured.substr(0, pictured.size() - 2));
    }

    rider->GetNode()->Detach(false);
    seat->Detach(false);
    Agent::DeleteAgent(rider);
    Agent::DeleteAgent(raft);
    std::remove((work + "/pictured.save").c_str());
    std::remove((work + "/plain.save").c_str());
    fileSystem.SetDirectory(FileSysBase::kRootUser, nullptr);
    fileSystem.RemoveDirectoryA(&user);
    std::remove(work.c_str());
    if (!written) {
        std::fprintf(stderr, "save_file_seeds: the seeds could not be written\n");
        return 1;
    }
    return 0;
}
