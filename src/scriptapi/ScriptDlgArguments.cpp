#include "scriptapi/ScriptDlgArguments.h"

#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgSystem.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"

#include <cmath>

namespace ScriptDlg {

namespace {

constexpr char kIDPrefix[] = "dlg_id: ";

} // namespace

Handle<Dlg> ToDlg(lua_State* L, int index) {
    return ScriptApi::ToResource<Dlg>(L, index);
}

Dlg* LoadDlg(const Handle<Dlg>& dlg) {
    return ScriptApi::ToLoadedResource(dlg);
}

DlgObjID DlgObject::StartNodeID(const Dlg& dlg) const {
    if (mpNode != nullptr)
        return mpNode->GetID();
    if (mpChild)
        return dlg.ResolveNodeID(mpChild->GetID());
    return DlgObjID::kNullID;
}

DlgObjID DlgObject::ChildID() const {
    return mpNode == nullptr && mpChild ? mpChild->GetID() : DlgObjID::kNullID;
}

DlgObject ToDlgObject(lua_State* L, int index, const Handle<Dlg>& dlg) {
    DlgObject found;
    const ScriptArgs args(L);
    // Only texts (numbers read as text) name objects; anything else is the empty name.
    const String text =
        args.Type(index) == LUA_TSTRING || args.Type(index) == LUA_TNUMBER ? args.Text(index) : String();
    const Dlg* document = LoadDlg(dlg);
    if (document == nullptr)
        return found;
    if (text.compare(0, sizeof kIDPrefix - 1, kIDPrefix) == 0) {
        const DlgObjID id(Symbol::FromCRC(ScriptManager::ToDlgObjID(L, index)));
        if (id.IsNull())
            return found;
        found.mpNode = document->FindNode(id);
        if (found.mpNode == nullptr)
            found.mpChild = document->FindChild(id);
        return found;
    }
    const Symbol name = text.empty() ? Symbol() : Symbol(text);
    if (name.GetCRC() == 0)
        return found;
    found.mpNode = document->FindNodeByName(name);
    if (found.mpNode == nullptr)
        found.mpChild = document->FindChildByName(name);
    return found;
}

int ToNodeType(lua_State* L, int index) {
    return DlgNodeTypeFromName(ScriptArgs(L).Text(index), false);
}

void SetCriteriaType(DlgNodeCriteria& criteria, int type) {
    criteria.AddClassID(type);
}

void PushObjID(lua_State* L, const DlgObjID& id) {
    ScriptManager::PushDlgObjID(L, id.mID.GetCRC());
}

void PushDlg(lua_State* L, const Handle<Dlg>& dlg) {
    if (ScriptObject::PushForHandle(L, dlg, ScriptObject::DlgHandle) == 0)
        lua_pushnil(L);
}

void PushNodeTable(lua_State* L, const DlgObjID& node, const Handle<Dlg>& dlg) {
    lua_createtable(L, 0, 2);
    PushObjID(L, node);
    lua_setfield(L, -2, "Node ID");
    PushDlg(L, dlg);
    lua_setfield(L, -2, "Dlog");
}

int ToRoundedInt(lua_State* L, int index) {
    return ScriptArgs::ToInt(std::nearbyint(lua_tonumber(L, index)));
}

} // namespace ScriptDlg
