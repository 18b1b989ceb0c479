#pragma once

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

#include <cstdint>

class Z4Texture;

// Save games: the record a save file holds (the script to run again, agent placement, the names
// of the stored run-time property sets), writing and reading save files, their image, and the
// deferred load that replaces the running game. Run-time property sets are the sets
// FindOrCreatePropertySet made, flagged PropertySet::kFlagRuntime.
//
// A save file: one meta stream (the record, then each named set without its parents, then
// kFillerBytes zero bytes), optionally followed by the image: a texture stream, its offset as u32,
// then kImageMagic as u32. Names given by scripts are file names in the user folder: IsValidSaveName
// refuses anything else.
//
// Main thread only: nothing here locks.
class SaveGame {
public:
    // Where an agent stood and what it was attached to. A default record has the identity
    // rotation, a zero position, empty names and no attachment, which is also what an array of
    // them stores for an element set without a value.
    struct AgentInfo {
        static void RegisterMetaClass(MetaClassDescription* description);

        String mAgentName;
        Vector3 mPosition;
        Quaternion mQuaternion;
        bool mbAttached = false;
        String mAttachedToAgent;
        Symbol mAttachedToNode;
        // Copied with the record, never stored: non-zero once RestoreAgents applied it.
        std::int32_t mRuntimeWord = 0;
    };

    // PropertySet::mPropertyFlags bit ("PropertyDontSaveInSaveGames"): a run-time set saves leave out.
    static constexpr std::uint32_t kPropertyFlagDontSave = 0x200;
    static constexpr std::uint32_t kImageMagic = 0x53415645; // the bytes "EVAS" at the file's end
    static constexpr std::uint32_t kFillerBytes = 255;
    static constexpr std::size_t kMaxSaveNameLength = 200;
    static constexpr int kLoadRenderDelay = 3;
    // The console level of "Restored from save game:" lines.
    static constexpr int kRestoredLogLevel = 5;
    static constexpr const char* kImageTextureName = "SaveLoadImage.d3dtx";
    static constexpr const char* kSaveExtension = "save";

    String mLuaDoFile;
    DCArray<AgentInfo> mAgentInfo;
    Set<String> mRuntimePropNames;
    // Sets whose stored keys are merged into existing sets on load; saves leave it empty.
    Set<String> mAdditionalPropNames;

    static void RegisterMetaClass(MetaClassDescription* description);

    // False, with why set, for a name that is not a plain file name: empty, longer than
    // kMaxSaveNameLength, or holding '/', '\\', ':', "..", or a control character.
    static bool IsValidSaveName(const String& name, String* why);

    // Writes "<name>.save" (extension forced) in the user folder through one temporary file,
    // "<name>.save.tmp": the stream, the image appended when withImage and a cached image exists,
    // flushed, then renamed over the target. False, with a console line, the previous save
    // untouched and no temporary file left, when any step fails or the name is refused. Saves
    // the game preferences on success and logs "Created" on "FileSystem".
    static bool Save(const String& name, bool withImage);
    // Deletes from the user folder what saves cut short (the process killed) left there: files
    // named "*.save.tmp", and the older temporaries "*.save.tmp.tmp", "*.save.image.tmp" and
    // "*.save.image.tmp.tmp"; never a finished save. One line at level 1 for each. Run at
    // start-up, while no save can be under way. The number deleted.
    static int RemoveStaleTemporaries();
    // Saves under "<base> - NN.save", NN one above the highest number of the user folder's
    // saves of that base (two digits at least). base: the name's file part without extension,
    // cut at its first " - ". Only names whose part before their last " - " equals the base
    // (case ignored) count. The file name written, or empty on failure.
    static String SaveIncremental(const String& name, bool withImage);
    // The name SaveIncremental would write; empty for a refused name or without a user folder.
    static String NextIncrementalName(const String& name);

    // Makes sure the cache holds kImageTextureName (pinned) and copies the last presented
    // frame into it. False when there is no cache or no picture.
    static bool CacheSaveGameImage();
    // The image stored at the end of a save (extension forced to "save"), read into a pinned
    // texture named after the file part with extension "d3dtx". An empty handle for a refused
    // name, a missing file, no trailer, an offset that does not leave room for the trailer, or
    // a texture stream that fails or runs into the trailer.
    static Handle<Z4Texture> GetSaveGameImage(const String& path);

    // The pending load: a save name, or a script name (extension exactly "lua") that a "new
    // game" runs after the teardown. Empty: nothing pending.
    static void SetPendingLoad(const String& name);
    static const String& GetPendingLoad();
    // "LoadGame": nothing for an empty name; a refused name is logged and false; otherwise the
    // render delay is raised to kLoadRenderDelay and the name made pending.
    static bool RequestLoad(const String& name);
    // The engine's load step. A save is opened and its record read before anything is torn
    // down: when that fails the game keeps running (false, with a console line). Then the
    // teardown (dialogs, scenes, scripts, run-time sets, controllers, the cache), the run-time
    // sets refilled from the file, and the record's script scheduled with "loaded" true. A
    // script name is scheduled with "loaded" false after the teardown, nothing read.
    static bool ProcessPendingLoad();
    // Puts every not yet restored agent of the loaded record that exists now where it was
    // saved, re-attached as saved. Called at the end of each set-up pass.
    static void RestoreAgents();
    // The record of the last loaded save (empty before any).
    static SaveGame& GetLoadedRecord();

    // Enables or disables the reset, power, channel and manual hardware exits.
    static void SetSystemExitsEnabled(bool enabled);

    // Every cached run-time set: one that only the cache holds is unpinned and flushed (the set
    // is deleted); one held elsewhere too keeps its identity and loses all keys and key
    // callbacks, and with unpin also its pin, so the cache may drop it once it is let go.
    // Nothing without an object cache. Main thread only.
    static void ClearRuntimeProperties(bool unpin);
    // Application shut-down: the run-time sets are cleared and unpinned, the pending load and
    // the loaded record dropped.
    static void Shutdown();
};
META_TYPE_NAME(SaveGame, "class SaveGame");
META_TYPE_NAME(SaveGame::AgentInfo, "struct SaveGame::AgentInfo");
