#pragma once

#include "containers/Ptr.h"
#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgObjID.h"
#include "resources/Handle.h"
#include "script/Lua.h"

class Dlg;
class DlgNode;
class DlgNodeCriteria;

// What the Dialog 2.0 family's files share: the Dlg and Dlg object arguments, the node table and
// the type-name argument. Main thread only.
namespace ScriptDlg {

// A Dlg argument: a name given "dlog" or a Dlg handle object; the empty handle for anything
// else (nil without a message).
Handle<Dlg> ToDlg(lua_State* L, int index);
// The Dlg of the handle when it can be had (loaded on demand), else null.
Dlg* LoadDlg(const Handle<Dlg>& dlg);

// What a Dlg object argument names: a node, else a child, else nothing. A node always wins.
struct DlgObject {
    DlgNode* mpNode = nullptr;
    Ptr<DlgChild> mpChild;

    bool Found() const { return mpNode != nullptr || mpChild; }
    // The node's id, or the id of the node that owns the child; the null id otherwise.
    DlgObjID StartNodeID(const Dlg& dlg) const;
    // The child's id; the null id for a node.
    DlgObjID ChildID() const;
};
// The argument read against the Dlg (loaded on demand): "dlg_id: <decimal>" is an object id (0
// finds nothing), any other text a name, and anything else the empty name, which finds nothing.
DlgObject ToDlgObject(lua_State* L, int index, const Handle<Dlg>& dlg);

// The node-type argument read as text: its type id, kDlgNodeTypeNone outside the names.
int ToNodeType(lua_State* L, int index);
// Criteria with their defaults that match one node type.
void SetCriteriaType(DlgNodeCriteria& criteria, int type);

// The id as scripts see it: "dlg_id: <decimal>".
void PushObjID(lua_State* L, const DlgObjID& id);
// The Dlg's engine object (the Dlg handle kind); nil for an empty handle.
void PushDlg(lua_State* L, const Handle<Dlg>& dlg);
// A new table: "Node ID" the node's id text, "Dlog" its Dlg's engine object.
void PushNodeTable(lua_State* L, const DlgObjID& node, const Handle<Dlg>& dlg);

// The rounding lua_tointeger does (to the nearest, a half to the even neighbour), saturated.
int ToRoundedInt(lua_State* L, int index);

} // namespace ScriptDlg

// Part of the Dlg family's list: the node queries, after the running and choice functions.
void RegisterDlgNodeFunctions();
