#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A deterministic automaton over tokens of type T, with states named by T. The classic dialog
// system fills the one global instance (gStageDirectionDFA) with its states and transitions
// and drives it while it parses stage directions.
template <class T> class DFA {
public:
    // Run when the automaton enters a state.
    using EntryCallback = void (*)(DFA& automaton);

    // One state: where each input token leads (token -> target state's name), the state's name,
    // a flag byte and the entry callback. A new state has no transitions, an empty name, flag 0
    // and no callback. Description: typed entry points only, no members.
    template <class U> class State {
    public:
        META_TYPE_NAME_MEMBER(State, MetaNameJoin(MetaTemplateName("class DFA", MetaTypeName<T>::kName), MetaName{"::"},
                                                  MetaTemplateName("State", MetaTypeName<U>::kName)));

        static void RegisterMetaClass(MetaClassDescription*) {}

        Map<U, U> mTransitions;
        U mName;
        unsigned char mFlags = 0;
        EntryCallback mpEntryCallback = nullptr;
    };

    // The state named name, or null.
    State<T>* FindState(const T& name) { return mStates.Find(name); }

    Map<T, State<T>> mStates;
    T mCurrentState;
    T mStartState;
    void* mpUserData = nullptr;
    void* mpUserContext = nullptr;
    // The flag byte of the current state; 0 when no state has the current name.
    int mCurrentFlags = 0;
};

template <class T> struct MetaTypeName<DFA<T>> {
    static constexpr auto kName = MetaTemplateName("class DFA", MetaTypeName<T>::kName);
};

// The automaton of the classic dialog system's stage-direction parser; empty until that parser
// sets it up.
extern DFA<String> gStageDirectionDFA;
