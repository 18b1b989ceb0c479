// The Dialog 2.0 family's node queries: what a Dlg holds and where an evaluation from one of its
// objects would go, without starting a run. None writes a message of its own.
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgLine.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "language/LanguageRes.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptDlgArguments.h"
#include "scriptapi/ScriptFrame.h"

#include <set>
#include <string>
#include <vector>

// Inside the family's namespace: in a unity unit the other families' helpers stay apart.
namespace ScriptDlg {
namespace {

// The arguments most queries start with: a Dlg and an object read against it. Without a dialog
// manager (Dialog 2.0 off) nothing is read: no Dlg, no object.
struct DlgAndObject {
    Handle<Dlg> mhDlg;
    Dlg* mpDlg = nullptr;
    DlgObject mObject;
};
DlgAndObject ReadDlgAndObject(lua_State* L, int dlgIndex, int objectIndex) {
    DlgAndObject read;
    if (GetDlgManager() == nullptr)
        return read;
    read.mhDlg = ToDlg(L, dlgIndex);
    read.mObject = ToDlgObject(L, objectIndex, read.mhDlg);
    read.mpDlg = LoadDlg(read.mhDlg);
    return read;
}

int DlgIsObjVisible(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    lua_settop(L, 0);
    bool visible = false;
    if (read.mpDlg != nullptr && read.mObject.Found()) {
        Ptr<DlgContext> context(new DlgContext(read.mhDlg, DlgContext::eModeRun, nullptr, nullptr));
        if (DlgNode* node = read.mObject.mpNode) {
            if (Ptr<DlgNodeInstance> instance = node->CreateInstance(context, read.mhDlg)) {
                visible = instance->EvaluateVisibility(node, Ptr<DlgContext>(instance.Get()));
            } else {
                // A kind without a run-time instance: its own conditions alone.
                DlgVisibilityConditionsOwnerInstance owner(&node->mVisCond);
                visible = owner.EvaluateVisibility(node, context);
            }
        } else {
            DlgChild* child = read.mObject.mpChild.Get();
            DlgNode* owner = read.mpDlg->FindNode(read.mpDlg->ResolveNodeID(child->GetID()));
            if (owner != nullptr) {
                Ptr<DlgChildInstance> instance(new DlgChildInstance(context, read.mhDlg, owner, child->GetID()));
                instance->Initialize();
                visible = instance->EvaluateVisibility(child, Ptr<DlgContext>(instance.Get()));
            }
        }
    }
    lua_pushboolean(L, visible ? 1 : 0);
    return 1;
}

int DlgGetObjUserPropsValue(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    const Symbol key = ScriptManager::ToSymbol(L, 3);
    lua_settop(L, 0);
    DlgObjectPropsOwner* owner = read.mObject.mpNode;
    if (owner == nullptr)
        owner = read.mObject.mpChild.Get();
    if (owner == nullptr || !owner->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps)) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushPropertyValue(L, owner->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps), key, false);
    return 1;
}

// A fresh evaluation context on the Dlg: mode 3 counts the executions it passes, mode 2 leaves no
// trace.
Ptr<DlgContext> EvaluationContext(const Handle<Dlg>& dlg, bool countExecutions) {
    return Ptr<DlgContext>(new DlgContext(
        dlg, countExecutions ? DlgContext::eModeEvaluateCounting : DlgContext::eModeEvaluate, nullptr, nullptr));
}

int DlgObjectLeadsToUnplayedNode(lua_State* L) {
    const int type = ToNodeType(L, 1);
    const DlgAndObject read = ReadDlgAndObject(L, 2, 3);
    const int depth = ToRoundedInt(L, 4);
    lua_settop(L, 0);
    bool leads = false;
    DlgManager* manager = GetDlgManager();
    const DlgObjID start = read.mpDlg != nullptr ? read.mObject.StartNodeID(*read.mpDlg) : DlgObjID::kNullID;
    if (manager != nullptr && type != kDlgNodeTypeNone && !start.IsNull() && depth >= 0) {
        DlgNodeCriteria criteria;
        SetCriteriaType(criteria, type);
        leads = manager->LeadsToUnplayedNode(EvaluationContext(read.mhDlg, false), read.mhDlg, criteria, start,
                                             read.mObject.ChildID(), depth, false);
    }
    lua_pushboolean(L, leads ? 1 : 0);
    return 1;
}

int DlgEvaluateToNode(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    const int type = ToNodeType(L, 3);
    const bool count = ScriptArgs(L).Bool(4);
    lua_settop(L, 0);
    DlgManager* manager = GetDlgManager();
    DlgNodeAndDlg found;
    if (manager != nullptr && read.mpDlg != nullptr && read.mObject.Found() && type != kDlgNodeTypeNone) {
        DlgNodeCriteria criteria;
        SetCriteriaType(criteria, type);
        const Ptr<DlgContext> context = EvaluationContext(read.mhDlg, count);
        if (read.mObject.mpNode != nullptr)
            found = manager->EvaluateToNode(context, read.mhDlg, criteria, read.mObject.mpNode->GetID(), count);
        else
            found = manager->EvaluateToNode(context, read.mhDlg, criteria, read.mObject.StartNodeID(*read.mpDlg),
                                            read.mObject.ChildID(), count);
    }
    if (found.mpNode == nullptr || found.mpNode->GetID().IsNull())
        lua_pushnil(L);
    else
        PushNodeTable(L, found.mpNode->GetID(), found.mDlg);
    return 1;
}

int DlgCollectNodesOfType(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    const int type = ToNodeType(L, 3);
    const bool count = ScriptArgs(L).Bool(4);
    lua_settop(L, 0);
    DlgManager* manager = GetDlgManager();
    DCArray<DlgObjIDAndDlg> nodes;
    const DlgObjID start = read.mpDlg != nullptr ? read.mObject.StartNodeID(*read.mpDlg) : DlgObjID::kNullID;
    if (manager != nullptr && !start.IsNull() && type != kDlgNodeTypeNone) {
        DlgNodeCriteria criteria;
        SetCriteriaType(criteria, type);
        manager->CollectNodes(EvaluationContext(read.mhDlg, count), read.mhDlg, criteria, start, read.mObject.ChildID(),
                              nodes, count);
    }
    if (nodes.GetSize() == 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, nodes.GetSize(), 0);
    for (int i = 0; i < nodes.GetSize(); ++i) {
        PushNodeTable(L, nodes[i].mID, nodes[i].mDlg);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int DlgGetTextNodeText(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    lua_settop(L, 0);
    String text;
    if (auto* node = dynamic_cast<DlgNodeText*>(read.mObject.mpNode))
        text = node->mLangResProxy.GetText(true);
    lua_pushlstring(L, text.c_str(), text.size());
    return 1;
}

// The exchange's lines in entry order.
std::vector<DlgLine*> ExchangeLines(DlgNodeExchange& exchange) {
    DCArray<int> ids;
    exchange.GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, ids);
    std::vector<DlgLine*> lines;
    for (int i = 0; i < ids.GetSize(); ++i) {
        if (DlgLine* line = exchange.GetLine(ids[i]))
            lines.push_back(line);
    }
    return lines;
}

void PushTextList(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
}

int DlgGetExchangeNodeSpeakers(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    lua_settop(L, 0);
    auto* exchange = dynamic_cast<DlgNodeExchange*>(read.mObject.mpNode);
    if (exchange == nullptr)
        return 0;
    std::vector<std::string> speakers;
    for (DlgLine* line : ExchangeLines(*exchange)) {
        const Flags& flags = line->mLangResProxy.GetFlags(true);
        if (flags.Test(LanguageRes::eIsVoiced) && !flags.Test(LanguageRes::eIsSilent)) {
            const String prefix = line->mLangResProxy.GetPrefix(true);
            speakers.emplace_back(prefix.c_str(), prefix.size());
        }
    }
    if (speakers.empty())
        lua_pushnil(L);
    else
        PushTextList(L, speakers);
    return 1;
}

int DlgGetExchangeNodeSpeakerNames(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    lua_settop(L, 0);
    // Byte order: "Bob" before "alice".
    std::set<std::string> names;
    auto* exchange = dynamic_cast<DlgNodeExchange*>(read.mObject.mpNode);
    if (read.mpDlg != nullptr && exchange != nullptr && !exchange->GetID().IsNull()) {
        for (DlgLine* line : ExchangeLines(*exchange)) {
            const String prefix = line->mLangResProxy.GetPrefix(true);
            names.emplace(prefix.c_str(), prefix.size());
        }
    }
    PushTextList(L, std::vector<std::string>(names.begin(), names.end()));
    return 1;
}

int DlgNodeGetNextNode(lua_State* L) {
    const DlgAndObject read = ReadDlgAndObject(L, 1, 2);
    lua_settop(L, 0);
    const DlgNode* node = read.mObject.mpNode;
    const DlgNode* next = nullptr;
    if (read.mpDlg != nullptr && node != nullptr && !node->GetID().IsNull() && !node->mNext.mDlgObjID.IsNull())
        next = read.mpDlg->FindNode(node->mNext.mDlgObjID);
    if (next == nullptr)
        lua_pushnil(L);
    else
        PushNodeTable(L, next->GetID(), read.mhDlg);
    return 1;
}

int DlgGetChainHeadNodes(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<Dlg> dlg = GetDlgManager() != nullptr ? ToDlg(L, 1) : Handle<Dlg>();
    const String folderName = args.Count() >= 2 ? args.Text(2) : String();
    lua_settop(L, 0);
    const Dlg* document = LoadDlg(dlg);
    if (document == nullptr)
        return 0;
    const Symbol wanted = folderName.empty() ? Symbol() : Symbol(folderName);
    lua_newtable(L);
    int next = 1;
    for (int f = 0; f < document->mFolders.GetSize(); ++f) {
        const DlgFolder* folder = document->mFolders[f].Get();
        if (folder == nullptr || (!folderName.empty() && folder->mName != wanted))
            continue;
        for (int c = 0; c < folder->GetNumberOfChildren(); ++c) {
            const DlgChild* child = folder->GetChild(c);
            if (child == nullptr || child->mLink.mDlgObjID.IsNull())
                continue;
            PushObjID(L, child->mLink.mDlgObjID);
            lua_rawseti(L, -2, next++);
        }
    }
    return 1;
}

// Both accept their arguments and change nothing.
int DlgAddNode(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

int DlgTextNodeSetText(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

} // namespace
} // namespace ScriptDlg

void RegisterDlgNodeFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"DlgIsObjVisible", &ScriptDlg::DlgIsObjVisible},
        {"DlgGetObjUserPropsValue", &ScriptDlg::DlgGetObjUserPropsValue},
        {"DlgObjectLeadsToUnplayedNode", &ScriptDlg::DlgObjectLeadsToUnplayedNode},
        {"DlgEvaluateToNode", &ScriptDlg::DlgEvaluateToNode},
        {"DlgCollectNodesOfType", &ScriptDlg::DlgCollectNodesOfType},
        {"DlgGetTextNodeText", &ScriptDlg::DlgGetTextNodeText},
        {"DlgGetExchangeNodeSpeakers", &ScriptDlg::DlgGetExchangeNodeSpeakers},
        {"DlgGetExchangeNodeSpeakerNames", &ScriptDlg::DlgGetExchangeNodeSpeakerNames},
        {"DlgNodeGetNextNode", &ScriptDlg::DlgNodeGetNextNode},
        {"DlgGetChainHeadNodes", &ScriptDlg::DlgGetChainHeadNodes},
        {"DlgAddNode", &ScriptDlg::DlgAddNode},
        {"DlgTextNodeSetText", &ScriptDlg::DlgTextNodeSetText},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDlg, kFunctions);
}
