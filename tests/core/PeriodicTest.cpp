#include "core/Periodic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records its calls under its name; runs an action from its call when given one.
class Recorder final : public Periodic {
public:
    Recorder(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
    void PeriodicCall() override {
        mpLog->push_back(mName);
        if (mAction)
            mAction();
    }
    std::string mName;
    std::vector<std::string>* mpLog;
    std::function<void()> mAction;
};

TEST(PeriodicTest, EveryObjectIsCalledOncePerWalkNewestFirst) {
    const int before = Periodic::GetCount();
    std::vector<std::string> log;
    Recorder a("a", &log);
    Recorder b("b", &log);
    {
        Recorder c("c", &log);
        EXPECT_EQ(Periodic::GetCount(), before + 3);
        EXPECT_EQ(Periodic::GetHead(), &c);
        Periodic::UpdateAll();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Periodic::GetCount(), before + 2);
    log.clear();
    Periodic::UpdateAll();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

// Deletes the object called after it, makes a new one and deletes itself.
class Wrecker final : public Periodic {
public:
    Wrecker(std::vector<std::string>* log, Periodic** victim, Periodic** made)
        : mpLog(log), mppVictim(victim), mppMade(made) {}
    void PeriodicCall() override {
        mpLog->push_back("wrecker");
        delete *mppVictim;
        *mppVictim = nullptr;
        *mppMade = new Recorder("made", mpLog);
        delete this;
    }
    std::vector<std::string>* mpLog;
    Periodic** mppVictim;
    Periodic** mppMade;
};

TEST(PeriodicTest, ObjectsDeletedDuringAWalkAreSteppedOverAndNewOnesWaitForTheNext) {
    std::vector<std::string> log;
    Periodic* last = new Recorder("last", &log);
    Periodic* victim = new Recorder("victim", &log);
    Periodic* made = nullptr;
    new Wrecker(&log, &victim, &made);
    Periodic::UpdateAll();
    EXPECT_EQ(log, (std::vector<std::string>{"wrecker", "last"}));
    log.clear();
    Periodic::UpdateAll();
    EXPECT_EQ(log, (std::vector<std::string>{"made", "last"}));
    delete made;
    delete last;
}

TEST(PeriodicTest, AWalkStartedFromInsideAWalkDoesNothing) {
    std::vector<std::string> log;
    Recorder outer("outer", &log);
    outer.mAction = [] { Periodic::UpdateAll(); };
    Periodic::UpdateAll();
    EXPECT_EQ(log, std::vector<std::string>{"outer"});
}

} // namespace
