#include "scene/AgentBoundingBoxMap.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// An agent of no scene for the length of a test: only its address is used.
class ScopedAgent {
public:
    ScopedAgent() : mpAgent(Agent::CreateAgent(String("agent"), nullptr)) {}
    ~ScopedAgent() { Agent::DeleteAgent(mpAgent); }
    ScopedAgent(const ScopedAgent&) = delete;
    ScopedAgent& operator=(const ScopedAgent&) = delete;

    Agent* get() const { return mpAgent.Get(); }

private:
    Ptr<Agent> mpAgent;
};

// Names every agent "agent" while installed (Agent has no text operation of its own).
MetaOpResult NameAgent(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = "agent";
    return eMetaOp_Succeed;
}

} // namespace

TEST(AgentBoundingBoxMap, SetElementInsertsOrReplacesTheListWithoutCopyingBoxes) {
    ScopedAgent agent;
    BoundingBox first;
    BoundingBox second;
    AgentBoundingBoxMap map;
    ContainerInterface& container = map;
    Agent* key = agent.get();

    container.SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map[key].empty());

    Vector<BoundingBox*> boxes;
    boxes.push_back(&first);
    boxes.push_back(&second);
    container.SetElement(0, &key, &boxes, nullptr);
    ASSERT_EQ(map[key].size(), 2u);
    EXPECT_EQ(map[key][0], &first);
    EXPECT_EQ(map[key][1], &second);

    container.SetElement(0, &key, nullptr, nullptr);
    EXPECT_TRUE(map[key].empty());
    EXPECT_EQ(map.size(), 1u);
}

TEST(AgentBoundingBoxMap, IndicesStopAtTheEnd) {
    ScopedAgent agents[2];
    AgentBoundingBoxMap map;
    map[agents[0].get()];
    map[agents[1].get()];
    ContainerInterface& container = map;
    ASSERT_EQ(container.GetNumberOfElements(), 2);
    EXPECT_NE(container.GetKey(1), nullptr);
    EXPECT_EQ(container.GetKey(2), nullptr);
    EXPECT_EQ(container.GetElement(2), nullptr);
    EXPECT_EQ(container.GetElementName(2), "");
    container.RemoveElement(2);
    container.RemoveElement(-1);
    EXPECT_EQ(map.size(), 2u);
    container.RemoveElement(1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, std::min(agents[0].get(), agents[1].get(), std::less<Agent*>()));
}

TEST(AgentBoundingBoxMap, DescribesAgentPointersAndBoxListsAndNamesEntriesByTheAgent) {
    AgentBoundingBoxMap map;
    EXPECT_EQ(map.GetContainerKeyClassDescription()->GetTypeName(), "Agent*");
    EXPECT_EQ(map.GetContainerDataClassDescription()->GetTypeName(), "Vector<BoundingBox*>");
    EXPECT_EQ(map.GetContainerKeyClassDescription()->mpFirstMember, nullptr);

    ScopedAgent agent;
    map[agent.get()];
    EXPECT_EQ(map.GetElementName(0), "");
    MetaInstallOperation<Agent, eMetaOpToString>(&NameAgent);
    EXPECT_EQ(map.GetElementName(0), "agent");
    EXPECT_EQ(map.GetElementName(1), "");
    MetaClassDescription::FreeAll();
}

TEST(AgentBoundingBoxMap, DestroyingTheMapLeavesAgentsAndBoxesAlone) {
    ScopedAgent agent;
    auto box = std::make_unique<BoundingBox>(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 5.0f, 6.0f));
    {
        MetaClassDescription* description = GetMetaClassDescription<AgentBoundingBoxMap>();
        void* made = description->New();
        ASSERT_NE(made, nullptr);
        (*static_cast<AgentBoundingBoxMap*>(made))[agent.get()].push_back(box.get());
        description->Delete(made);
    }
    // Still ours to use and free.
    EXPECT_EQ(box->mMax.z, 6.0f);
}
