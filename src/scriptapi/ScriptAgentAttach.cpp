// The agent family's attachments: hanging agents from each other's nodes and walking the tree.
#include "core/Symbol.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstddef>
#include <vector>

using namespace ScriptAgentCalls;

namespace {

// The owning agent of a node (null for none or a node of no agent).
Agent* AttachOwnerOf(const Node* node) {
    return node != nullptr ? node->GetAgent().Get() : nullptr;
}

// Node::AttachTo refuses the node itself and its descendants as parent, so no agent can come
// to hang from itself.
int AgentAttach(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Ptr<Agent> parent = ScriptApi::ToAgent(L, 2);
    const bool keepWorld = args.Count() > 2 ? args.Bool(3) : true;
    lua_settop(L, 0);
    if (agent && parent && agent->GetNode() != nullptr && parent->GetNode() != nullptr)
        agent->GetNode()->AttachTo(parent->GetNode(), keepWorld);
    return 0;
}

int AgentAttachToNode(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Ptr<Agent> parent = ScriptApi::ToAgent(L, 2);
    const Symbol nodeName = ScriptManager::ToSymbol(L, 3);
    const bool keepWorld = args.Count() > 3 ? args.Bool(4) : true;
    lua_settop(L, 0);
    if (!agent || !parent || agent->GetNode() == nullptr)
        return 0;
    if (const Ptr<Node> node = parent->FindNode(nodeName))
        agent->GetNode()->AttachTo(node.Get(), keepWorld);
    return 0;
}

int AgentDetach(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool keepWorld = args.Count() > 1 ? args.Bool(2) : true;
    lua_settop(L, 0);
    if (agent && agent->GetNode() != nullptr)
        agent->GetNode()->Detach(keepWorld);
    return 0;
}

// Climbs from each owner's own node, so an agent hanging from a joint of another finds it and
// that agent's own ancestors.
bool AttachIsAncestor(Agent* agent, const Agent* ancestor) {
    // Node::AttachTo keeps the tree free of loops, so each step climbs; the bound only guards
    // against a tree changed behind its back.
    std::size_t steps = static_cast<std::size_t>(Agent::GetAgentCount()) + 1;
    Node* node = agent->GetNode() != nullptr ? agent->GetNode()->mpParent : nullptr;
    while (node != nullptr && steps-- > 0) {
        Agent* owner = AttachOwnerOf(node);
        if (owner == nullptr)
            return false;
        if (owner == ancestor)
            return true;
        node = owner->GetNode() != nullptr ? owner->GetNode()->mpParent : nullptr;
    }
    return false;
}

int AgentIsAncestor(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Ptr<Agent> other = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    if (!agent || !other)
        lua_pushnil(L);
    else
        lua_pushboolean(L, AttachIsAncestor(agent.Get(), other.Get()) ? 1 : 0);
    return 1;
}

Node* AttachAgentNode(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    return agent ? agent->GetNode() : nullptr;
}

int AgentGetParent(lua_State* L) {
    Node* node = AttachAgentNode(L);
    PushAgent(L, node != nullptr ? AttachOwnerOf(node->mpParent) : nullptr);
    return 1;
}

int AgentGetParentNode(lua_State* L) {
    Node* node = AttachAgentNode(L);
    if (node != nullptr && node->mpParent != nullptr)
        ScriptManager::PushValue(L, node->mpParent->mName);
    else
        lua_pushnil(L);
    return 1;
}

// The agent's own sub-nodes count as children.
int AgentHasChild(lua_State* L) {
    Node* node = AttachAgentNode(L);
    if (node == nullptr)
        lua_pushnil(L);
    else
        lua_pushboolean(L, node->mpFirstChild != nullptr ? 1 : 0);
    return 1;
}

int AgentGetChild(lua_State* L) {
    Node* node = AttachAgentNode(L);
    PushAgent(L, node != nullptr ? AttachOwnerOf(node->mpFirstChild) : nullptr);
    return 1;
}

// The owners of the direct children in child order: the agent itself once for each of its own
// sub-nodes there. Children of no agent are left out, so the keys run on without holes.
int AgentGetChildren(lua_State* L) {
    Node* node = AttachAgentNode(L);
    if (node == nullptr || node->mpFirstChild == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<Agent*> owners;
    for (Node* child = node->mpFirstChild; child != nullptr; child = child->mpNextSibling) {
        if (Agent* owner = AttachOwnerOf(child))
            owners.push_back(owner);
    }
    return PushAgentList(L, owners);
}

// Breadth first over the agent's own nodes: every other agent met is listed and not looked
// below.
int AgentGetAttachments(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (!agent) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<Agent*> found;
    std::vector<Node*> visit;
    if (agent->GetNode() != nullptr)
        visit.push_back(agent->GetNode());
    for (std::size_t i = 0; i < visit.size(); ++i) {
        Agent* owner = AttachOwnerOf(visit[i]);
        if (owner == agent.Get()) {
            for (Node* child = visit[i]->mpFirstChild; child != nullptr; child = child->mpNextSibling)
                visit.push_back(child);
        } else if (owner != nullptr) {
            found.push_back(owner);
        }
    }
    return PushAgentList(L, found);
}

} // namespace

void ScriptAgentCalls::RegisterAgentAttachmentFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentAttach", &AgentAttach},           {"AgentAttachToNode", &AgentAttachToNode},
        {"AgentDetach", &AgentDetach},           {"AgentIsAncestor", &AgentIsAncestor},
        {"AgentGetParent", &AgentGetParent},     {"AgentGetParentNode", &AgentGetParentNode},
        {"AgentHasChild", &AgentHasChild},       {"AgentGetChild", &AgentGetChild},
        {"AgentGetChildren", &AgentGetChildren}, {"AgentGetAttachments", &AgentGetAttachments},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
