#include "core/PerfCounter.h"

#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

namespace {

TEST(PerfCounter, ReportListsChildrenNestedWithTheTimeLeftAsOther) {
    PerfCounter top("top");
    PerfCounter loop("GameEngine::Loop");
    PerfCounter render("Rendering");
    top.AddChildCall(&loop, 1.0f);
    top.AddChildCall(&loop, 0.5f);
    loop.AddChildCall(&render, 0.5f);

    ConsoleRecorder console;
    top.PrintReport(2.0f);
    EXPECT_EQ(console.Echo(), "    GameEngine::Loop : 1.5 (2)\n"
                              "        Rendering : 0.5 (1)\n"
                              "        Other: 1\n"
                              "    Other: 0.5\n");
}

TEST(PerfCounter, ChildrenAreListedInMapOrderAndOtherNeedsTimeAndChildren) {
    PerfCounter parent("parent");
    PerfCounter a("a");
    PerfCounter b("b");
    parent.AddChildCall(&b, 0.25f);
    parent.AddChildCall(&a, 0.125f);
    PerfCounter* first = &a < &b ? &a : &b;
    PerfCounter* second = first == &a ? &b : &a;
    auto line = [](PerfCounter* c) {
        std::string name = c->GetName().c_str();
        return "    " + name + (name == "a" ? " : 0.125 (1)\n" : " : 0.25 (1)\n");
    };

    ConsoleRecorder console;
    parent.PrintReport(0.0001f); // too short for an "Other" line
    EXPECT_EQ(console.Echo(), line(first) + line(second));

    console.Clear();
    a.PrintReport(1.0f); // no children: nothing at all
    EXPECT_EQ(console.Echo(), "");
}

TEST(PerfCounter, ARecursiveCallIsListedButNotExpandedAgain) {
    PerfCounter outer("outer");
    PerfCounter inner("inner");
    outer.AddChildCall(&inner, 0.5f);
    inner.AddChildCall(&outer, 0.25f);
    inner.AddChildCall(&inner, 0.125f);

    ConsoleRecorder console;
    outer.PrintReport(1.0f);
    const std::string& text = console.Echo();
    EXPECT_NE(text.find("    inner : 0.5 (1)\n"), std::string::npos);
    EXPECT_NE(text.find("        outer : 0.25 (1)\n"), std::string::npos);
    EXPECT_NE(text.find("        inner : 0.125 (1)\n"), std::string::npos);
    EXPECT_NE(text.find("        Other: 0.125\n"), std::string::npos);
    EXPECT_NE(text.find("    Other: 0.5\n"), std::string::npos);
}

TEST(PerfCounter, CountersJoinTheProcessListForTheirLifetime) {
    LinkedList<PerfCounter>& all = PerfCounter::GetAllCounters();
    int before = all.GetCount();
    {
        PerfCounter counter("Rendering");
        EXPECT_EQ(all.GetCount(), before + 1);
        EXPECT_EQ(all.GetTail(), &counter);
    }
    EXPECT_EQ(all.GetCount(), before);
}

} // namespace
