#include "dialog/DFA.h"

#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

namespace {

using StringState = DFA<String>::State<String>;

void Entered(DFA<String>&) {}

StringState Talking() {
    StringState state;
    state.mTransitions["("] = "direction";
    state.mTransitions["["] = "emotion";
    state.mName = "talking";
    state.mFlags = 3;
    state.mpEntryCallback = &Entered;
    return state;
}

TEST(DFAState, DescriptionIsNamedAfterBothTemplatesAndMakesEmptyStates) {
    MetaClassDescription* d = GetMetaClassDescription<StringState>();
    EXPECT_STREQ(d->mpTypeInfoName, "class DFA<class String>::State<class String>");
    EXPECT_EQ(d->mpFirstMember, nullptr);

    auto* made = static_cast<StringState*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->mTransitions.empty());
    EXPECT_TRUE(made->mName.empty());
    EXPECT_EQ(made->mFlags, 0);
    EXPECT_EQ(made->mpEntryCallback, nullptr);

    const StringState source = Talking();
    d->Destroy(made);
    d->CopyConstruct(made, &source);
    EXPECT_EQ(made->mTransitions.size(), 2u);
    EXPECT_EQ(*made->mTransitions.Find("["), "emotion");
    EXPECT_EQ(made->mName, "talking");
    EXPECT_EQ(made->mFlags, 3);
    EXPECT_EQ(made->mpEntryCallback, &Entered);
    d->Delete(made);
}

TEST(DFAState, StateMapSetWithoutValueGivesAnEmptyStateAndNamesEntriesByKey) {
    DFA<String> automaton;
    const StringState talking = Talking();
    const String key("talking");
    automaton.mStates.SetElement(0, &key, &talking, nullptr);
    ASSERT_NE(automaton.FindState("talking"), nullptr);
    EXPECT_EQ(automaton.FindState("talking")->mTransitions.size(), 2u);
    EXPECT_EQ(automaton.mStates.GetElementName(0), "talking");

    automaton.mStates.SetElement(0, &key, nullptr, nullptr);
    const StringState* state = automaton.FindState("talking");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->mTransitions.empty());
    EXPECT_TRUE(state->mName.empty());
    EXPECT_EQ(state->mFlags, 0);
    EXPECT_EQ(state->mpEntryCallback, nullptr);
}

} // namespace
