// The idle manager's registry of idle groups and its per-frame pruning, and the idle group's
// ownership of its members.
#include "animation/IdleManager.h"

#include "core/Periodic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An idle instance whose activity the test sets; it logs its transitions and its end.
class FakeIdle : public IdleGroupMember {
public:
    FakeIdle(std::string name, std::vector<std::string>* log, bool active = true)
        : mName(std::move(name)), mpLog(log), mbActive(active) {}
    ~FakeIdle() override { mpLog->push_back(mName + " deleted"); }
    bool IsActive() const override { return mbActive; }
    void TransitionOut(int kind, float time) override {
        mpLog->push_back(mName + " out " + std::to_string(kind) + " " + std::to_string(time));
    }

    std::string mName;
    std::vector<std::string>* mpLog;
    bool mbActive;
};

} // namespace

TEST(IdleManager, GroupsAreFoundAddedOnceAndRemovedByName) {
    IdleManager manager;
    const Symbol run("DlgContext1");
    EXPECT_EQ(manager.GetGroup(run, false), nullptr);
    IdleGroup* group = manager.GetGroup(run, true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(manager.GetGroup(run, true), group);
    EXPECT_EQ(manager.GetGroupCount(), 1);
    EXPECT_EQ(manager.FindGroup(run), group);
    EXPECT_TRUE(group->mName.IsEmpty());

    // A taken name answers null, not the group there.
    EXPECT_EQ(manager.AddGroup(run), nullptr);
    EXPECT_EQ(manager.FindGroup(run), group);
    EXPECT_EQ(manager.GetGroupCount(), 1);

    std::vector<std::string> log;
    group->AddIdleInstance(1, new FakeIdle("a", &log));
    EXPECT_FALSE(manager.RemoveGroup(Symbol("DlgContext2")));
    EXPECT_TRUE(manager.RemoveGroup(run));
    EXPECT_EQ(log, std::vector<std::string>{"a deleted"});
    EXPECT_EQ(manager.FindGroup(run), nullptr);
    EXPECT_EQ(manager.GetGroupCount(), 0);

    manager.AddGroup(Symbol("one"))->AddIdleInstance(1, new FakeIdle("b", &log));
    manager.AddGroup(Symbol("two"))->AddIdleInstance(1, new FakeIdle("c", &log));
    manager.Clear();
    EXPECT_EQ(manager.GetGroupCount(), 0);
    EXPECT_EQ(log.size(), 3u);
}

TEST(IdleManager, ThePeriodicStepDeletesEveryGroupWithoutAnActiveInstance) {
    std::vector<std::string> log;
    IdleManager manager;
    IdleGroup* playing = manager.AddGroup(Symbol("playing"));
    FakeIdle* last = new FakeIdle("last", &log);
    playing->AddIdleInstance(1, new FakeIdle("stopped", &log, false));
    playing->AddIdleInstance(2, last);
    manager.AddGroup(Symbol("stopped"))->AddIdleInstance(1, new FakeIdle("done", &log, false));
    manager.AddGroup(Symbol("empty"));

    // The engine frame reaches it through the periodic list.
    Periodic::UpdateAll();
    EXPECT_EQ(log, std::vector<std::string>{"done deleted"});
    EXPECT_EQ(manager.GetGroupCount(), 1);
    EXPECT_EQ(manager.FindGroup(Symbol("playing")), playing);
    for (const auto& [name, group] : manager.GetGroups())
        EXPECT_GT(group->GetActiveCount(), 0);

    // Its last instance stops: gone after the next step, and asking again makes a new group.
    last->mbActive = false;
    manager.PeriodicCall();
    EXPECT_EQ(manager.FindGroup(Symbol("playing")), nullptr);
    EXPECT_EQ(log.size(), 3u);
    IdleGroup* again = manager.GetGroup(Symbol("playing"), true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetIdleInstanceCount(), 0);
}

TEST(IdleManager, TheStartUpsManagerIsOneAndLeavesThePeriodicListWhenDestroyed) {
    const int periodics = Periodic::GetCount();
    IdleManager* manager = IdleManager::CreateInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(IdleManager::CreateInstance(), manager);
    EXPECT_EQ(IdleManager::Get(), manager);
    EXPECT_EQ(Periodic::GetCount(), periodics + 1);
    IdleManager::DestroyInstance();
    EXPECT_EQ(IdleManager::Get(), nullptr);
    EXPECT_EQ(Periodic::GetCount(), periodics);
}

TEST(IdleGroup, MembersAreOwnedBySlotAndEndInSlotOrder) {
    std::vector<std::string> log;
    {
        IdleGroup group;
        FakeIdle* second = new FakeIdle("second", &log, false);
        EXPECT_TRUE(group.AddIdleInstance(2, second));
        EXPECT_TRUE(group.AddIdleInstance(1, new FakeIdle("first", &log)));
        FakeIdle spare("spare", &log);
        EXPECT_FALSE(group.AddIdleInstance(2, &spare));
        EXPECT_FALSE(group.AddIdleInstance(3, nullptr));
        EXPECT_EQ(group.FindIdleInstance(2), second);
        EXPECT_EQ(group.FindIdleInstance(3), nullptr);
        EXPECT_EQ(group.GetActiveCount(), 1);

        group.TransitionOutAll(IdleGroup::kTransitionDefault, -1.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"first out 1 -1.000000", "second out 1 -1.000000"}));
        log.clear();
        EXPECT_FALSE(group.RemoveIdleInstance(5));
        EXPECT_TRUE(group.RemoveIdleInstance(2));
        EXPECT_EQ(log, std::vector<std::string>{"second deleted"});
        EXPECT_EQ(group.GetIdleInstanceCount(), 1);
        log.clear();
    }
    // The spare was never taken (it ends first, as the later local); the group's end deletes
    // what it holds.
    EXPECT_EQ(log, (std::vector<std::string>{"spare deleted", "first deleted"}));
}
