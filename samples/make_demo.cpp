// Writes the binary files of the sample game in samples/demo/: the preference defaults, an
// archive, a zip file, a scene, two chores, a language database, a textured box, an input
// mapper, the scene's walk boxes and a classic dialog resource, each built by the engine's own
// writers, and a short sound. The script and the text files beside them are written by hand.
// Usage: make_demo <folder>           writes the files into the folder
//        make_demo --check <folder>   exits 1 unless the folder's files are exactly these
//        make_demo --dialog2 <folder> writes only the file that starts the game with Dialog 2.0
#include "chore/Chore.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "dialog/DialogResource.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "input/InputMapper.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageNames.h"
#include "media/MoviePlayer.h"
#include "mesh/D3DMesh.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/MathTypes.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/NavCam.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Scene.h"
#include "services/WordDictionary.h"
#include "startup/Startup.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/MovieTestFiles.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"
#include "testsupport/ZipBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using DemoFile = std::pair<std::string, std::string>; // name in the folder, bytes

// The reading room as a scene file: its own agent, which carries the scene keys, and the agents
// of the room at their start places. Empty when the write fails or does not read back.
std::string DemoSceneBytes() {
    const std::string bytes = StoredFileBytes<Scene>([](Scene& scene) {
        scene.mName = "demo_room";
        scene.AddAgent("demo_room", Handle<PropertySet>())
            ->mAgentSceneProps.SetKeyValue<float>(Symbol("Scene Time Scale"), 1.0f, true);
        const Quaternion noTurn(0.0f, 0.0f, 0.0f, 1.0f);
        scene.FindOrCreateAgentInfo("Lamp", Handle<PropertySet>(), Vector3(1.0f, 0.0f, -1.5f), noTurn, false)
            ->mAgentSceneProps.SetKeyValue<bool>(Symbol("Lamp On"), false, true);
        scene.FindOrCreateAgentInfo("Chair", Handle<PropertySet>(), Vector3(-0.5f, 0.0f, 0.75f), noTurn, false);
        scene.FindOrCreateAgentInfo("Window", Handle<PropertySet>(), Vector3(0.0f, 1.5f, -3.0f), noTurn, false)
            ->mAgentSceneProps.SetKeyValue<bool>(Symbol("Scene: Start Visibility"), true, true);
    });

    // The engine must read back what it wrote, every record included.
    MemoryFileSystem files;
    files.mFiles["demo_room.scene"] = bytes;
    Scene back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_room.scene", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<Scene>(), nullptr, stream) == eMetaOp_Fail ||
        back.mAgentList.GetCount() != 4)
        return std::string();
    return bytes;
}

// The game language database the engine chooses to match an English system: the lamp's two
// lines, the second silent for the length its stage direction gives.
std::string DemoLanguageDatabaseBytes() {
    return StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
        LanguageResource& hum = database.mLanguageResources[1];
        hum.SetId(1);
        hum.SetPrefix(String("LAMP"));
        hum.SetText(String("Bzzz. {s 1.5}"));
        hum.SetFlags(Flags(LanguageResource::eIsSilent));
        LanguageResource& greeting = database.mLanguageResources[2];
        greeting.SetId(2);
        greeting.SetPrefix(String("LAMP"));
        greeting.SetText(String("Welcome to the reading room."));
    });
}

// A chore whose one lane plays the lamp's silent line "1.langres" from the game database.
std::string DemoLineChoreBytes() {
    ObjCacheMgr cache; // handles are named through a cache
    return StoredFileBytes<Chore>([](Chore& chore) {
        chore.mName = "demo_line.chore";
        chore.mLength = 1.5f;
        ChoreResource* line = chore.AddResource();
        line->mResName = "1.langres";
        line->mResLength = 1.5f;
        line->mPriority = 10000;
        line->mhObject.SetObject(String("1.langres"), GetMetaClassDescription<LanguageResource>());
        ChoreAgent* lamp = chore.AddAgent();
        lamp->mAgentName = "Lamp";
        lamp->mResources.AppendElement(0);
    });
}

// The lamp's dialog: start, a text line, a choice of two waiting on the player (the first
// answered by a second line, each then ending at an exit), and a wait that holds the dialog
// until one is taken; the lines in the document's own language database. Empty when the write fails or the
// document does not read back with its chains whole.
std::string DemoDialogBytes() {
    const auto id = [](const char* name) { return DlgObjID(Symbol(name)); };
    const auto link = [&](DlgNode* node, const char* name, const char* prev, const char* next, bool first) {
        node->mDlgObjID = id(name);
        node->mName = Symbol(name);
        node->mPrev.mDlgObjID = prev != nullptr ? id(prev) : DlgObjID::kNullID;
        node->mNext.mDlgObjID = next != nullptr ? id(next) : DlgObjID::kNullID;
        if (first)
            node->mFlags.Set(DlgNode::eFirstInChain);
        node->Initialize();
        return node;
    };
    const auto line = [](Dlg& dlg, std::uint32_t lineID, const char* text) {
        LanguageRes& res = dlg.mLangDB.mLanguageResources[lineID];
        res.mID = lineID;
        // Stored for English: a record is read for the language the game runs in.
        LocalizeInfo english;
        english.SetLanguage(static_cast<std::uint8_t>(LanguageNameToNumber(String("english"))));
        res.GetOrAddLocal(english, true)->mText = text;
        auto* node = new DlgNodeText();
        node->mLangResProxy.mID = lineID;
        return node;
    };
    const auto choice = [&](const char* name, const char* chain) {
        auto* c = new DlgChoice();
        c->mDlgObjID = id(name);
        c->mName = Symbol(name);
        c->mLink.mDlgObjID = chain != nullptr ? id(chain) : DlgObjID::kNullID;
        c->AddCondition(new DlgConditionInput());
        return c;
    };
    const std::string bytes = StoredFileBytes<Dlg>([&](Dlg& dlg) {
        dlg.mName = "demo_lamp.dlog";
        auto* folder = new DlgFolder();
        folder->mDlgObjID = id("main");
        folder->mName = Symbol("main");
        auto* head = new DlgFolderChild();
        head->mDlgObjID = id("main chain");
        head->mLink.mDlgObjID = id("start");
        folder->AddChild(head);
        dlg.AddFolder(folder);
        dlg.AddNode(link(new DlgNodeStart(), "start", "main chain", "greeting", true));
        dlg.AddNode(link(line(dlg, 5101, "The lamp hums."), "greeting", "start", "choices", false));
        auto* choices = static_cast<DlgNodeChoices*>(link(new DlgNodeChoices(), "choices", "greeting", "wait", false));
        choices->mChoices.AddChild(choice("switch on", "lamp on"));
        choices->mChoices.AddChild(choice("leave", "bye"));
        dlg.AddNode(choices);
        auto* wait = static_cast<DlgNodeWait*>(link(new DlgNodeWait(), "wait", "choices", nullptr, false));
        wait->AddCondition(new DlgConditionInput());
        dlg.AddNode(wait);
        dlg.AddNode(link(line(dlg, 5102, "The light comes on."), "lamp on", "switch on", "exit", true));
        dlg.AddNode(link(new DlgNodeExit(), "exit", "lamp on", nullptr, false));
        dlg.AddNode(link(new DlgNodeExit(), "bye", "leave", nullptr, true));
        dlg.RebuildTables();
    });
    MemoryFileSystem files;
    files.mFiles["demo_lamp.dlog"] = bytes;
    Dlg back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_lamp.dlog", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<Dlg>(), nullptr, stream) == eMetaOp_Fail ||
        back.mNodes.GetSize() != 7 || back.FindChainFirstNode(id("lamp on")) != back.FindNode(id("start")))
        return std::string();
    return bytes;
}

// A short chore for the boot script to play and wait for: one agent, no resources. Empty when
// the write fails or does not read back.
std::string DemoChoreBytes() {
    const std::string bytes = StoredFileBytes<Chore>([](Chore& chore) {
        chore.mName = "demo_nod.chore";
        chore.mLength = 0.05f;
        chore.AddAgent()->mAgentName = "Lamp";
    });
    MemoryFileSystem files;
    files.mFiles["demo_nod.chore"] = bytes;
    Chore back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_nod.chore", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<Chore>(), nullptr, stream) == eMetaOp_Fail ||
        back.GetNumAgents() != 1 || back.mLength != 0.05f)
        return std::string();
    return bytes;
}

// A crate: a box of half size 0.25 with its faces textured by demo_crate.d3dtx. Empty when the
// write fails or does not read back whole.
std::string DemoMeshBytes() {
    const std::string bytes = StoredFileBytes<D3DMesh>(
        [](D3DMesh& mesh) { mesh = MeshBuilder::TexturedBox("demo_crate", "demo_crate.d3dtx", 0.25f); });
    MemoryFileSystem files;
    files.mFiles["demo_crate.d3dmesh"] = bytes;
    D3DMesh back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_crate.d3dmesh", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<D3DMesh>(), nullptr, stream) == eMetaOp_Fail ||
        back.GetNumVerts() != 24 || back.mTriangleSets.GetSize() != 1 || !back.mpUV0Buffer)
        return std::string();
    return bytes;
}

// The reading room's floor as walk boxes: a grid of 5 x 5 cells of one unit from (-2, 0, -2.5)
// to (3, 0, 2.5), as quads the loader turns into 50 triangles. Empty when the write fails or
// does not read back whole.
std::string DemoWalkBoxesBytes() {
    const std::string bytes = StoredFileBytes<WalkBoxes>(
        [](WalkBoxes& boxes) { boxes = WalkBoxShapes::Grid(5, 5, 1.0f, Vector3(-2.0f, 0.0f, -2.5f)); });
    MemoryFileSystem files;
    files.mFiles["demo_room.wbox"] = bytes;
    WalkBoxes back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_room.wbox", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<WalkBoxes>(), nullptr, stream) == eMetaOp_Fail ||
        back.mTris.GetSize() != 50 || back.FindTri(Vector3(2.0f, 0.0f, 2.0f)) < 0)
        return std::string();
    return bytes;
}

// The crate as an agent class: the renderable module's file is its parent, and its mesh the
// crate's. Empty when the write fails.
std::string DemoCrateClassBytes() {
    ObjCacheMgr cache; // the parent and the mesh are named through a cache
    cache.AddCachedObject<PropertySet>(String(RenderObject_Mesh::kModuleFile), new PropertySet());
    return StoredFileBytes<PropertySet>([](PropertySet& set) {
        set.AddParent(Handle<PropertySet>(String(RenderObject_Mesh::kModuleFile)), false);
        set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String("demo_crate.d3dmesh")), true);
    });
}

// A screen as an agent class: the movie-player module's file is its parent, and it plays
// demo_intro.mkv from the start. Empty when the write fails.
std::string DemoScreenClassBytes() {
    ObjCacheMgr cache;
    cache.AddCachedObject<PropertySet>(String(MoviePlayer::kModuleFile), new PropertySet());
    return StoredFileBytes<PropertySet>([](PropertySet& set) {
        set.AddParent(Handle<PropertySet>(String(MoviePlayer::kModuleFile)), false);
        set.SetKeyValue(Symbol(MoviePlayer::kMovieNameKey), String("demo_intro.mkv"), true);
        set.SetKeyValue(Symbol(MoviePlayer::kPlayingKey), true, true);
    });
}

// A navigation camera as an agent class: the camera's and the navigation camera's module files
// are its parents, and it looks at the Lamp. Empty when the write fails.
std::string DemoNavCameraClassBytes() {
    ObjCacheMgr cache;
    cache.AddCachedObject<PropertySet>(String(NavCam::kCameraModuleFile), new PropertySet());
    cache.AddCachedObject<PropertySet>(String(NavCam::kModuleFile), new PropertySet());
    return StoredFileBytes<PropertySet>([](PropertySet& set) {
        set.AddParent(Handle<PropertySet>(String(NavCam::kCameraModuleFile)), false);
        set.AddParent(Handle<PropertySet>(String(NavCam::kModuleFile)), false);
        set.SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("Lamp"), true);
        set.SetKeyValue(Symbol(NavCam::kKeyTargetOffset), Vector3(), true);
    });
}

// The screen's movie: two flat frames at 10 per second.
std::string DemoMovieBytes() {
    MovieTestFiles::Spec spec;
    spec.mFrames = {MovieTestFiles::Colour{81, 90, 240, 255}, MovieTestFiles::Colour{41, 240, 110, 255}};
    return MovieTestFiles::Encode(spec);
}

// The crate's texture: 2 x 2 texels of wood and its grain.
std::string DemoCrateTextureBytes() {
    return StoredFileBytes<Z4Texture>([](Z4Texture& texture) {
        const std::string image =
            DdsBuilder::Uncompressed(2, 2, 32, {0xFF8B5A2Bu, 0xFF6B4423u, 0xFF6B4423u, 0xFF8B5A2Bu}).Bytes();
        texture.mName = "demo_crate.d3dtx";
        texture.mbHasTextureData = true;
        texture.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
    });
}

// A short chime: 0.3 s of 16-bit mono at 22050 Hz, a 441 Hz triangle fading out linearly, as a
// plain WAV file. Integer arithmetic only, so every machine writes the same bytes.
std::string DemoChimeBytes() {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kFrames = kRate * 3 / 10;
    constexpr uint32_t kPeriod = kRate / 441;
    std::string bytes;
    auto put32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    auto put16 = [&bytes](uint32_t value) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    bytes += "RIFF";
    put32(36 + kFrames * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const int32_t phase = static_cast<int32_t>(i % kPeriod);
        const int32_t half = static_cast<int32_t>(kPeriod / 2);
        const int32_t triangle =
            (phase < half ? phase : static_cast<int32_t>(kPeriod) - phase) * 4 * 8000 / static_cast<int32_t>(kPeriod) -
            8000;
        const int32_t sample = triangle * static_cast<int32_t>(kFrames - i) / static_cast<int32_t>(kFrames);
        put16(static_cast<uint16_t>(static_cast<int16_t>(sample)));
    }
    return bytes;
}

// The demo's key and mouse mappings: the A key, and a click on an agent, which calls the function
// named after the agent. Empty when the write fails or does not read back.
std::string DemoInputMapperBytes() {
    const std::string bytes = StoredFileBytes<InputMapper>([](InputMapper& mapper) {
        mapper.SetName("demo_keys.imap");
        mapper.AddEvent(65, InputMapper::kEventDown, "DemoOnKeyA", -1);
        mapper.AddEvent(InputMapper::kMouseLeftButton, InputMapper::kEventDown, "DemoUse<AGENT>", -1);
    });
    MemoryFileSystem files;
    files.mFiles["demo_keys.imap"] = bytes;
    InputMapper back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_keys.imap", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<InputMapper>(), nullptr, stream) == eMetaOp_Fail ||
        back.GetEventCount() != 2)
        return std::string();
    return bytes;
}

// The lamp's classic dialog "lamp_talk": its START branch offers two choices, one of which jumps
// to the branch "switch", whose enter item speaks the greeting. Choices show the lamp's lines of
// the game language database. Empty when the write fails or does not read back.
std::string DemoClassicDialogBytes() {
    ConsoleRecorder quiet; // texts are looked up in a game language database, which is not set here
    const std::string bytes = StoredFileBytes<DialogResource>([](DialogResource& resource) {
        DialogDialog* dialog = nullptr;
        resource.NewDialog(String("lamp_talk"), &dialog);
        DialogBranch* start = dialog->GetBranch(0).Get();
        DialogBranch* lit = dialog->AddBranch().Get();
        lit->mName = "switch";
        const auto addItem = [&resource](DArray<int>& list, const char* name, int textID, const char* link) {
            DialogItem* item = nullptr;
            list.Add(resource.NewItem(&item));
            item->mName = name;
            item->mDispTextProxy.mLangID = textID;
            item->mBranchLink = link;
            DialogExchange* exchange = nullptr;
            item->mExchanges.Add(resource.NewExchange(&exchange));
            DialogLine* line = nullptr;
            exchange->mElems.Add({resource.NewLine(&line), DialogExchange::ExchangeElem::eLine});
            line->mLangResProxy.mLangID = textID;
        };
        addItem(start->mItems, "hum", 1, "");
        addItem(start->mItems, "flip", 2, "switch");
        addItem(lit->mEnterItems, "greet", 2, "");
    });
    MemoryFileSystem files;
    files.mFiles["demo_lamp.dlg"] = bytes;
    DialogResource back;
    MetaStream stream;
    if (bytes.empty() || !stream.Open("demo_lamp.dlg", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<DialogResource>(), nullptr, stream) == eMetaOp_Fail ||
        back.FindDialogByName(String("lamp_talk")) == nullptr || back.mResItems.size() != 3)
        return std::string();
    return bytes;
}

std::vector<DemoFile> DemoFiles() {
    std::vector<DemoFile> files;

    // Defaults of the window and of the game: "prefs_gamewindow.prop" marks the folder whose
    // "prefs_*" files the preferences inherit from.
    files.emplace_back("prefs_gamewindow.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue<bool>(Symbol("Windowed"), true, true);
                           set.SetKeyValue<Vector2>(Symbol("Fullscreen Size"), Vector2(1024.0f, 768.0f), true);
                       }));
    files.emplace_back("prefs_general.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           Set<String> localizations;
                           localizations.insert(String("english"));
                           set.SetKeyValue<Set<String>>(Symbol("Open Localizations"), localizations, true);
                           set.SetKeyValue<bool>(Symbol("Enable Subtitles"), true, true);
                           set.SetKeyValue<float>(Symbol("Volume Master"), 0.8f, true);
                       }));
    // The platform's own settings, read when the game data is mounted.
    files.emplace_back("prefs_platform.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue<String>(Symbol("Save Game Title"), String("Quillfen Demo"), true);
                           set.SetKeyValue<String>(Symbol("Save Game File"), String("demo_save"), true);
                           set.SetKeyValue<int32_t>(Symbol("Save Game Size"), 65536, true);
                       }));

    // An archive with a room's properties and its text, chunk-compressed like shipped data.
    KRArchiveWriter archive;
    archive.mbChunked = true;
    archive.AddFile("demo_room.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                        set.SetKeyValue<String>(Symbol("Room Name"), String("Reading Room"), true);
                        set.SetKeyValue<float>(Symbol("Ambient Light"), 0.6f, true);
                        set.SetKeyValue<Vector3>(Symbol("Entry Point"), Vector3(0.0f, 0.0f, 2.5f), true);
                    }));
    archive.AddFile("demo_room.txt", "A small reading room with one lamp and a window onto the rain.\n");
    files.emplace_back("demo.krarch", archive.Build());

    // A zip file with a prop and a deflated note.
    ZipBuilder zip;
    zip.Add("demo_lamp.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                set.SetKeyValue<int>(Symbol("Lamp Watts"), 40, true);
                set.SetKeyValue<bool>(Symbol("Lamp On"), false, true);
            }));
    zip.Add("demo_notes.txt", "The lamp is off until the player finds the switch.\n", true);
    files.emplace_back("demo_extras.zip", zip.Build());

    files.emplace_back("demo_room.scene", DemoSceneBytes());
    files.emplace_back("demo_nod.chore", DemoChoreBytes());
    files.emplace_back("english.langdb", DemoLanguageDatabaseBytes());
    files.emplace_back("demo_line.chore", DemoLineChoreBytes());
    files.emplace_back("demo_lamp.dlog", DemoDialogBytes());
    files.emplace_back("demo_crate.d3dmesh", DemoMeshBytes());
    files.emplace_back("demo_crate.d3dtx", DemoCrateTextureBytes());
    // The renderable module's file with its defaults, and the crate's class over it.
    files.emplace_back(RenderObject_Mesh::kModuleFile, StoredFileBytes<PropertySet>([](PropertySet& set) {
                           RenderObject_Mesh::AddModuleKeys(set);
                           set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                       }));
    files.emplace_back("demo_crate.prop", DemoCrateClassBytes());
    // The movie-player module's file with its defaults, a screen class over it and its movie.
    files.emplace_back(MoviePlayer::kModuleFile, StoredFileBytes<PropertySet>([](PropertySet& set) {
                           MoviePlayer::AddModuleKeys(set);
                           set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                       }));
    files.emplace_back("demo_screen.prop", DemoScreenClassBytes());
    files.emplace_back("demo_intro.mkv", DemoMovieBytes());
    // The camera's and the navigation camera's module files, and a navigation camera class.
    files.emplace_back(NavCam::kCameraModuleFile, StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue(Symbol("Field of View"), 60.0f, true);
                           set.SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
                           set.SetKeyValue(Symbol("Clip Plane - Far"), 100.0f, true);
                           set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                       }));
    files.emplace_back(NavCam::kModuleFile, StoredFileBytes<PropertySet>([](PropertySet& set) {
                           NavCam::SetModuleDefaults(set);
                           set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                       }));
    files.emplace_back("demo_navcam.prop", DemoNavCameraClassBytes());
    files.emplace_back("demo_chime.wav", DemoChimeBytes());
    files.emplace_back("demo_keys.imap", DemoInputMapperBytes());
    files.emplace_back("demo_room.wbox", DemoWalkBoxesBytes());
    files.emplace_back("demo_lamp.dlg", DemoClassicDialogBytes());
    files.emplace_back("demo_words.dic", WordDictionary::MakeFile({"cat", "concat", "lamp", "rain", "book", "read"}));
    return files;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    const bool dialog2 = argc == 3 && std::strcmp(argv[1], "--dialog2") == 0;
    if (argc != 2 && !check && !dialog2) {
        std::fprintf(stderr, "usage: %s [--check | --dialog2] <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[argc - 1];
    Startup::InstallAll();
    if (dialog2) {
        // Only the file that makes a copy of the game start with Dialog 2.0 (and its manager).
        const std::string info = StoredFileBytes<PropertySet>(
            [](PropertySet& set) { set.SetKeyValue<int>(Symbol("Dialog System Version"), 2, true); });
        if (info.empty() || !WriteFile(folder + "/dialog_system_info.prop", info)) {
            std::fprintf(stderr, "make_demo: cannot write %s/dialog_system_info.prop\n", folder.c_str());
            return 1;
        }
        return 0;
    }
    int failures = 0;
    for (const auto& [name, bytes] : DemoFiles()) {
        const std::string path = folder + "/" + name;
        if (bytes.empty()) {
            std::fprintf(stderr, "make_demo: %s could not be built\n", name.c_str());
            ++failures;
        } else if (check) {
            if (ReadFile(path) != bytes) {
                std::fprintf(stderr, "make_demo: %s differs from what make_demo writes; regenerate it\n", path.c_str());
                ++failures;
            }
        } else if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
