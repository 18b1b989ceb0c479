// The agent family's attachments and their walks.
#include "ScriptAgentTestFixture.h"

#include "scene/Node.h"

namespace {

// Tom at (1, 0, 0) turned 90 degrees about up; Hat at (0, 2, 0) and Pin at (0, 3, 0), both
// unattached.
const std::string kPeople = R"(
    tom = AgentCreate("Tom", "a.prop", {x=1, y=0, z=0}, {x=0, y=90, z=0})
    hat = AgentCreate("Hat", "a.prop", {x=0, y=2, z=0})
    pin = AgentCreate("Pin", "a.prop", {x=0, y=3, z=0}))";

class ScriptAgentAttachTest : public ScriptAgentTest {
protected:
    ScriptAgentAttachTest() { EXPECT_EQ(Run(kPeople), ""); }

    // A node of Tom's own below its node, named "Belt", one unit up.
    Node* GiveTomABelt() {
        Node* tom = Agent::FindAgent(Symbol("Tom"))->GetNode();
        mBelt = Node::Create();
        mBelt->mName = Symbol("Belt");
        mBelt->SetAgent(tom->mpAgent);
        mBelt->mLocalPosition = Vector3(0.0f, 1.0f, 0.0f);
        mBelt->AttachTo(tom, false);
        return mBelt.Get();
    }

    Ptr<Node> mBelt;
};

TEST_F(ScriptAgentAttachTest, AttachingKeepsTheWorldPlaceUnlessAskedNot) {
    ExpectCases({
        {"AgentAttach(hat, tom) return V(AgentGetWorldPos(hat)), V(AgentGetPos(hat)), "
         "AgentGetName(AgentGetParent(hat))",
         {"\"0.000,2.000,0.000\"", "\"0.000,2.000,-1.000\"", "\"Tom\""},
         {}},
        // Three arguments, false: the local place stays and now counts from Tom.
        {"AgentAttach(pin, tom, false) return V(AgentGetWorldPos(pin)), V(AgentGetPos(pin))",
         {"\"1.000,3.000,0.000\"", "\"0.000,3.000,0.000\""},
         {}},
        {"AgentDetach(pin, false) return V(AgentGetWorldPos(pin)), AgentGetParent(pin)",
         {"\"0.000,3.000,0.000\"", "nil"},
         {}},
        {"AgentDetach(hat) return V(AgentGetWorldPos(hat)), AgentGetParent(hat)", {"\"0.000,2.000,0.000\"", "nil"}, {}},
        {"AgentAttach(hat, 'Nobody') AgentAttach('Nobody', tom) AgentDetach('Nobody') return AgentGetParent(hat)",
         {"nil"},
         {}},
    });
}

TEST_F(ScriptAgentAttachTest, AnAgentNeverComesToHangFromItself) {
    ExpectCases({
        {"AgentAttach(hat, tom) AgentAttach(pin, hat) AgentAttach(tom, pin) AgentAttach(tom, tom) "
         "return AgentGetParent(tom), AgentGetName(AgentGetParent(pin)), AgentGetName(AgentGetParent(hat))",
         {"nil", "\"Hat\"", "\"Tom\""},
         {}},
        {"AgentAttachToNode(tom, hat, 'Hat') return AgentGetParent(tom), AgentIsAncestor(tom, pin)",
         {"nil", "false"},
         {}},
    });
}

TEST_F(ScriptAgentAttachTest, AttachingToANodeFindsTheParentsOwnNodes) {
    GiveTomABelt();
    ExpectCases({
        {"AgentAttachToNode(hat, tom, 'Nose') return AgentGetParent(hat), V(AgentGetWorldPos(hat))",
         {"nil", "\"0.000,2.000,0.000\""},
         {}},
        {"AgentAttachToNode(hat, tom, 'belt', false) return AgentGetName(AgentGetParent(hat)), "
         "V(AgentGetWorldPos(hat)), SymbolStringCompare(AgentGetParentNode(hat), 'Belt'), AgentIsAncestor(hat, tom)",
         {"\"Tom\"", "\"1.000,3.000,0.000\"", "true", "true"},
         {}},
        {"AgentAttach(pin, hat) return AgentIsAncestor(pin, tom), AgentIsAncestor(pin, hat), "
         "AgentIsAncestor(tom, pin), AgentIsAncestor(pin, 'Nobody')",
         {"true", "true", "false", "nil"},
         {}},
        {"return AgentGetParentNode(tom), AgentGetName(AgentGetChild(tom)), AgentHasChild(tom), AgentHasChild(pin), "
         "AgentHasChild('Nobody')",
         {"nil", "\"Tom\"", "true", "false", "nil"},
         {}},
    });
}

TEST_F(ScriptAgentAttachTest, ChildrenListEveryDirectChildAndAttachmentsOnlyOtherAgents) {
    ExpectCases({
        {"local t = AgentGetAttachments(tom) return type(t), #t, AgentGetChildren(tom), AgentGetChild(tom)",
         {"\"table\"", "0", "nil", "nil"},
         {}},
        {"return AgentGetAttachments('Nobody'), AgentGetChildren('Nobody')", {"nil", "nil"}, {}},
    });
    GiveTomABelt();
    ExpectCases({
        // Hat hangs from the belt, Pin from Hat: Pin is Hat's, not Tom's.
        {"AgentAttachToNode(hat, tom, 'Belt') AgentAttach(pin, hat) local t = AgentGetAttachments(tom) "
         "return #t, AgentGetName(t[1])",
         {"1", "\"Hat\""},
         {}},
        {"AgentAttach(pin, tom) local t = AgentGetAttachments(tom) return #t, AgentGetName(t[1]), AgentGetName(t[2])",
         {"2", "\"Pin\"", "\"Hat\""},
         {}},
        // The newest child first; the belt is Tom's own.
        {"local c = AgentGetChildren(tom) return #c, AgentGetName(c[1]), AgentGetName(c[2])",
         {"2", "\"Pin\"", "\"Tom\""},
         {}},
    });
}

} // namespace
