#pragma once

#include "core/Symbol.h"
#include "script/Lua.h"

class MetaClassDescription;

// The engine-side record of one engine object, script thread or Symbol value that scripts
// hold as a table. Its table carries the field "__ScriptObject", a userdata holding the
// record's address (ScriptManager::IsScriptObjectTable).
//
// So far what print shows of it (the kind, the bound object and the symbol) and a table to
// hand to scripts. Main thread only.
class ScriptObject {
public:
    enum Kind {
        PlainObject = 1,
        SleepingThread = 2,
        ExecutingThread = 3,
        DeadThread = 4,
        SymbolValue = 5,
        AgentObject = 6,
        PropertySetHandle = 7,
        ChoreHandle = 8,
        SceneHandle = 9,
        TextureHandle = 10,
        DlgHandle = 11,
    };

    ScriptObject() = default;
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // Binds an object and its type (null unbinds).
    void SetObject(void* object, MetaClassDescription* type) {
        mpObject = object;
        mpObjectDescription = object != nullptr ? type : nullptr;
    }
    // Makes the record a Symbol value.
    void SetSymbol(const Symbol& symbol) {
        meKind = SymbolValue;
        mSymbol = symbol;
    }

    // Pushes a table standing for the record onto L: its "__ScriptObject" holds the record's
    // address. So far a new table on every push; the record keeps none.
    void PushTable(lua_State* L);

    Kind meKind = PlainObject;
    void* mpObject = nullptr;
    MetaClassDescription* mpObjectDescription = nullptr;
    Symbol mSymbol;
};
