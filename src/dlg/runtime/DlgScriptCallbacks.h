#pragma once

#include "core/String.h"
#include "dlg/data/DlgObjID.h"
#include "playback/Callbacks.h"
#include "resources/Handle.h"

#include <map>

class Dlg;

// The callbacks scripts set on running dialogs: four callback lists for dialog-level events, and
// two tables of script function names called when a node begins or ends, by node type id (1 to
// 16) or kAllNodeTypes for every type. They fire only for runs in mode 1; evaluation runs are
// silent (the callers check). One process-wide object, made before the first dialog runs. Main
// thread only.
class DlgScriptCallbacks {
public:
    static constexpr int kAllNodeTypes = 19;

    static DlgScriptCallbacks& Get();

    // Stores or replaces the function name under the key.
    void SetNodeBegin(int nodeType, const String& function) { mNodeBegin[nodeType] = function; }
    void SetNodeEnd(int nodeType, const String& function) { mNodeEnd[nodeType] = function; }
    // The node type's function, then the kAllNodeTypes function, each called as
    //     Name("<dlg name>", "dlg_id: <node id unsigned>", <instance id>, <count>);
    void CallNodeBegin(int nodeType, const Handle<Dlg>& dlg, const DlgObjID& node, int instanceID, int count);
    void CallNodeEnd(int nodeType, const Handle<Dlg>& dlg, const DlgObjID& node, int instanceID, int count);
    // Empties the four lists and both tables (the dialog manager's shut-down).
    void ClearAll();

    // The text of one node callback. The dialog's name is quoted as a Lua string: '\\', '"' and
    // control characters are escaped, so a name read from data cannot end the string; any other
    // name comes out as it is.
    static String MakeNodeCallbackText(const String& function, const Handle<Dlg>& dlg, const DlgObjID& node,
                                       int instanceID, int count);

    Callbacks mDialogBegin;
    Callbacks mDialogEnd;
    Callbacks mChoicesAvailable;
    Callbacks mChoicesChanged;
    std::map<int, String> mNodeBegin;
    std::map<int, String> mNodeEnd;

private:
    static void Call(const std::map<int, String>& table, int nodeType, const Handle<Dlg>& dlg, const DlgObjID& node,
                     int instanceID, int count);
};
