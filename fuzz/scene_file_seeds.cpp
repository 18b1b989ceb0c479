// Writes the seed corpus of the scene_file fuzz target: scenes as the engine writes them (empty;
// with agents, a class parent, a transient record, two records of one name and a reference to
// "hall.scene"; one referencing itself), a file cut short, and as a plain stream one whose agent
// count is hostile and one cut inside its records.
// Usage: scene_file_seeds <folder>   (fuzz/corpus/scene_file/)
#include "scene_file_support.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

Scene::AgentInfo* Record(Scene& scene, const char* name) {
    auto* info = new Scene::AgentInfo();
    info->mAgentName = name;
    info->mAgentNameSymbol = Symbol(name);
    scene.mAgentList.AddTail(info);
    scene.mAgentInfoSet.insert_unique(*info);
    return info;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    SceneFileFuzz::RegisterTypes();
    bool written = true;

    Scene empty;
    empty.mName = "empty";
    written &= WriteSeed(folder, "empty", SceneFileFuzz::WriteScene(empty));

    std::string room;
    {
        Scene scene;
        scene.mName = "room";
        scene.mbHidden = true;
        scene.mFXColor = Color(0.5f, 0.25f, 0.125f, 1.0f);
        scene.AddAgent("room", Handle<PropertySet>());
        scene.AddAgent("Chair", Handle<PropertySet>());
        scene.AddAgent("Guard", Handle<PropertySet>());
        Record(scene, "Classed")->mAgentSceneProps.AddParent(Handle<PropertySet>("class.prop"), false);
        Record(scene, "Ghost")->mAgentSceneProps.SetKeyValue(Symbol("Scene: Transient"), true, true);
        auto* twin = new Scene::AgentInfo();
        twin->mAgentName = "Chair";
        scene.mAgentList.AddTail(twin);
        scene.mReferencedScenes.AppendElement(HandleLock<Scene>(Handle<Scene>("hall.scene")));
        room = SceneFileFuzz::WriteScene(scene);
        scene.mReferencedScenes.ClearElements();
    }
    written &= WriteSeed(folder, "room", room);
    written &= WriteSeed(folder, "cut_short", room.substr(0, room.size() - 7));
    // The same scene as a plain stream whose agent count claims far more records than follow.
    StreamContents plain;
    {
        MemoryFileSystem files;
        files.mFiles["room.scene"] = room;
        plain = ReadStreamFile("room.scene");
    }
    // The count, then the first record: its name's size word and the name.
    const std::size_t name = plain.mBody.find(Text("room"), plain.mBody.find(Text("room")) + 1);
    const std::size_t count = name != std::string::npos && name >= 8 ? name - 8 : std::string::npos;
    if (count != std::string::npos && plain.mBody.compare(count, 4, LE32(6)) == 0) {
        plain.mBody.replace(count, 4, LE32(0x7FFFFFFF));
        written &= WriteSeed(folder, "hostile_count", StreamFile(plain.mClasses, plain.mBody));
        written &= WriteSeed(folder, "plain_cut", StreamFile(plain.mClasses, plain.mBody.substr(0, count + 30)));
    } else {
        written = false;
    }

    {
        Scene self;
        self.mName = "fuzz";
        self.AddAgent("Loop", Handle<PropertySet>());
        self.mReferencedScenes.AppendElement(HandleLock<Scene>(Handle<Scene>("fuzz.scene")));
        written &= WriteSeed(folder, "self_reference", SceneFileFuzz::WriteScene(self));
        self.mReferencedScenes.ClearElements();
    }
    return written ? 0 : 1;
}
