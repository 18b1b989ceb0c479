#pragma once

#include "script/Lua.h"

// The families of script functions, in the order their lists become Lua globals. Two lists
// stay empty; they keep the order of the others.
enum class ScriptFunctionFamily : int {
    eStyleAndActor,
    eAgent,
    eAnimation,
    eAudioAndVoice,
    eSound,
    eCamera,
    eChore,
    eCursor,
    eDialog,
    eFile,
    eInput,
    eMail,
    eSystem,
    eController,
    eProperty,
    eResource,
    eRollover,
    eScene,
    eShaderAndLight,
    eEmpty1,
    eLanguage,
    eText,
    eThread,
    eWalkBox,
    eRender,
    eSubtitle,
    eContainer,
    eMesh,
    eGameLogic,
    eRules,
    ePathAgent,
    ePhotoAndTexture,
    eDictionary,
    eDebug,
    eSQL,
    eMath,
    eInstall,
    eEngine,
    ePhysics,
    ePlatformServices,
    eLocalization,
    eSaveLoad,
    eDlg,
    eIdle,
    eString,
    eEmpty2,
    ePlatformPlay,
    eCount
};

// One script function: the global name it gets and the function. Constructing an entry pushes
// it at the head of its family's list, so a list holds its family in the reverse order of
// construction. Entries are made by the start-up layer's registration of each script family
// (never by a static initialiser) and live as long as the process.
//
// Main thread only.
struct LUAFunctionEntry {
    LUAFunctionEntry(LUAFunctionEntry** listHead, lua_CFunction function, const char* name);
    LUAFunctionEntry(const LUAFunctionEntry&) = delete;
    LUAFunctionEntry& operator=(const LUAFunctionEntry&) = delete;

    // The head of a family's list; null while the family has no entry.
    static LUAFunctionEntry** GetListHead(ScriptFunctionFamily family);

    // Sets the global of every entry of the list, from the head. A name that is a global
    // already (a standard library's, the base globals', another entry's) keeps its first
    // value: the clash is written on "ScriptError" and the entry is skipped.
    static void RegisterList(lua_State* L, LUAFunctionEntry* head);

    const char* mpName;
    lua_CFunction mpFunction;
    LUAFunctionEntry* mpNext;
};
