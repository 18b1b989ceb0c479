// What makes the folder a game: the preference defaults, the dialog system it runs, an archive
// and a zip file (holding the hall and the lamp's class, so both kinds are mounted and read), the
// keys and mouse buttons the game listens to, and the television's film.
#include "DemoFiles.h"

#include "containers/Set.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "input/InputMapper.h"
#include "language/ActorAgentMapper.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/MathTypes.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Rollover.h"
#include "scene/Selectable.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MovieTestFiles.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/ZipBuilder.h"

namespace {

// Windows virtual-key codes and the engine's mouse codes.
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
constexpr int kKeyOne = 0x31;
constexpr int kKeyTwo = 0x32;
constexpr int kKeyF2 = 0x71;
constexpr int kKeyF5 = 0x74;
constexpr int kKeyF9 = 0x78;
constexpr int kMouseRightButton = 0x301;

std::string InputMapperBytes() {
    const std::string bytes = StoredFileBytes<InputMapper>([](InputMapper& mapper) {
        mapper.SetName("demo_keys.imap");
        mapper.AddEvent(InputMapper::kMouseLeftButton, InputMapper::kEventDown, "DemoClick", -1);
        mapper.AddEvent(kMouseRightButton, InputMapper::kEventDown, "DemoLook", -1);
        mapper.AddEvent(kKeyOne, InputMapper::kEventDown, "DemoChooseFirst", -1);
        mapper.AddEvent(kKeyTwo, InputMapper::kEventDown, "DemoChooseSecond", -1);
        mapper.AddEvent(kKeySpace, InputMapper::kEventDown, "DemoSkipLine", -1);
        mapper.AddEvent(kKeyReturn, InputMapper::kEventDown, "DemoSkipLine", -1);
        mapper.AddEvent(kKeyF5, InputMapper::kEventDown, "DemoSave", -1);
        mapper.AddEvent(kKeyF9, InputMapper::kEventDown, "DemoLoad", -1);
        mapper.AddEvent(kKeyF2, InputMapper::kEventDown, "DemoSwitchDialogs", -1);
        mapper.AddEvent(kKeyEscape, InputMapper::kEventDown, "DemoQuit", -1);
    });
    return CheckedReadBack<InputMapper>(bytes, [](InputMapper& back) { return back.GetEventCount() == 10; });
}

// The television's film: a test card of eight colours, four a second, looped by the screen. Its
// darkest frame is a mid grey, so that every frame stands out from the dark screen beneath.
std::string MovieBytes() {
    MovieTestFiles::Spec spec;
    spec.mWidth = 32;
    spec.mHeight = 16;
    spec.mFramesPerSecond = 4;
    spec.mFrames = {
        MovieTestFiles::Colour{230, 230, 230, 255}, MovieTestFiles::Colour{230, 220, 40, 255},
        MovieTestFiles::Colour{40, 210, 220, 255},  MovieTestFiles::Colour{40, 200, 60, 255},
        MovieTestFiles::Colour{210, 50, 200, 255},  MovieTestFiles::Colour{220, 40, 40, 255},
        MovieTestFiles::Colour{40, 50, 220, 255},   MovieTestFiles::Colour{128, 128, 128, 255},
    };
    return MovieTestFiles::Encode(spec);
}

// The lamp's class, kept in the zip file: it is drawn, clicked and rolled over, and it keeps
// whether it is lit (the game saves that).
std::string LampClassBytes() {
    const char* const parents[] = {RenderObject_Mesh::kModuleFile, "module_selectable.prop", "module_rollover.prop"};
    ObjCacheMgr cache;
    for (const char* parent : parents)
        cache.AddCachedObject<PropertySet>(String(parent), new PropertySet());
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        for (const char* parent : parents)
            set.AddParent(Handle<PropertySet>(String(parent)), false);
        set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String("demo_lamp.d3dmesh")), true);
        set.SetKeyValue(Symbol(Rollover::kTextKey), String("A tall floor lamp"), true);
        set.SetKeyValue(Symbol(Rollover::kCursorPropsKey), Handle<PropertySet>(String("demo_cursor_use.prop")), true);
        set.SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.25f, 0.0f, -0.25f), true);
        set.SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.25f, 1.7f, 0.25f), true);
        set.SetKeyValue<int>(Symbol("Lamp Watts"), 40, true);
        set.SetKeyValue<bool>(Symbol("Lamp On"), false, true);
    });
}

// Who speaks for whom: every speaker of the lines is the agent of that name.
std::string ActorMapBytes() {
    const std::string bytes = StoredFileBytes<ActorAgentMapper>([](ActorAgentMapper& map) {
        for (const char* actor : {"Hero", "Lamp", "Chair"})
            map.mActorAgentMap.SetKeyValue<String>(Symbol(actor), String(actor), true);
    });
    return CheckedReadBack<ActorAgentMapper>(bytes,
                                             [](ActorAgentMapper& back) { return back.HasActor(String("Lamp")); });
}

} // namespace

void AddGameFiles(DemoFiles& files) {
    // Defaults of the window and of the game: "prefs_gamewindow.prop" marks the folder whose
    // "prefs_*" files the preferences inherit from.
    files.emplace_back("prefs_gamewindow.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue<bool>(Symbol("Windowed"), true, true);
                           set.SetKeyValue<Vector2>(Symbol("Window Size"), Vector2(1024.0f, 768.0f), true);
                           set.SetKeyValue<Vector2>(Symbol("Fullscreen Size"), Vector2(1024.0f, 768.0f), true);
                           // The window's colour while the game loads, and wherever no scene
                           // draws: the reading room's dusk, not a black screen.
                           set.SetKeyValue<Color>(Symbol("Background Color"), Color(0.16f, 0.13f, 0.10f, 1.0f), true);
                       }));
    files.emplace_back("prefs_general.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           Set<String> localizations;
                           localizations.insert(String("english"));
                           set.SetKeyValue<Set<String>>(Symbol("Open Localizations"), localizations, true);
                           set.SetKeyValue<bool>(Symbol("Enable Subtitles"), true, true);
                           set.SetKeyValue<float>(Symbol("Volume Master"), 0.8f, true);
                           set.SetKeyValue<String>(Symbol(ActorAgentMapper::kGameMapPrefKey), String("demo_actors.aam"),
                                                   true);
                           // The game starts with Dialog 2.0; F2 switches (the user's preferences keep it).
                           set.SetKeyValue<bool>(Symbol("Enable Dialog System 2.0"), true, true);
                       }));
    // The platform's own settings, read when the game data is mounted: where saves go.
    files.emplace_back("prefs_platform.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue<String>(Symbol("Save Game Title"), String("Quillfen Demo"), true);
                           set.SetKeyValue<String>(Symbol("Save Game File"), String("demo_save"), true);
                           set.SetKeyValue<int32_t>(Symbol("Save Game Size"), 65536, true);
                       }));
    // The classic system unless the preferences switch Dialog 2.0 on, which they do by default
    // (see samples/README.md on the two systems).
    files.emplace_back("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                           set.SetKeyValue<int>(Symbol("Dialog System Version"), 1, true);
                       }));

    // An archive, chunk-compressed like shipped data: the hall, its floor, and the room's notes.
    const std::string hall = DemoHallSceneBytes();
    const std::string hallFloor = DemoHallWalkBoxesBytes();
    KRArchiveWriter archive;
    archive.mbChunked = true;
    archive.AddFile("demo_hall.scene", hall);
    archive.AddFile("demo_hall.wbox", hallFloor);
    archive.AddFile("demo_room.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                        set.SetKeyValue<String>(Symbol("Room Name"), String("Reading Room"), true);
                        set.SetKeyValue<Vector3>(Symbol("Entry Point"), Vector3(-1.5f, 0.0f, 0.0f), true);
                    }));
    archive.AddFile("demo_room.txt", "A small reading room with one lamp and a door to the hall.\n");
    files.emplace_back("demo.krarch", hall.empty() || hallFloor.empty() ? std::string() : archive.Build());

    // A zip file: the lamp's class and a deflated note.
    const std::string lamp = LampClassBytes();
    ZipBuilder zip;
    zip.Add("demo_lamp.prop", lamp);
    zip.Add("demo_notes.txt", "The lamp is dark until someone asks it nicely.\n", true);
    files.emplace_back("demo_extras.zip", lamp.empty() ? std::string() : zip.Build());

    files.emplace_back("demo_actors.aam", ActorMapBytes());
    files.emplace_back("demo_keys.imap", InputMapperBytes());
    files.emplace_back("demo_intro.mkv", MovieBytes());
}
