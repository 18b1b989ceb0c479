#pragma once

#include "app/GameLogicProps.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "scene/Agent.h"
#include "services/LogicGroup.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object cache of PropertySetTest with a game-logic set ("runtime_game_logic.prop", cached
// in memory and installed as the engine's game-logic handle) and agents made by name, each with
// a run-time set of its own ("<name>.prop"). The game-logic handle is emptied and the agents
// deleted when the test ends.
class GameLogicTest : public PropertySetTest {
protected:
    GameLogicTest() {
        mLogic = MakeSet("runtime_game_logic.prop");
        *GetGameLogicProps() = mLogic;
    }
    ~GameLogicTest() override {
        for (Ptr<Agent>& agent : mAgents)
            Agent::DeleteAgent(agent);
        mAgents.clear();
        GetGameLogicProps()->Clear();
        mLogic.Clear();
    }

    // An agent whose run-time set holds the int key.
    PropertySet& MakeAgent(const char* name) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), nullptr);
        Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
        agent->SetRuntimeProperties(props);
        mAgents.push_back(agent);
        return Of(props);
    }

    PropertySet& Logic() { return Of(mLogic); }

    // An item of target with one key and its three codes.
    template <class T>
    static LogicGroup::LogicItem& AddKey(LogicGroup& group, const char* target, const char* key, const T& value,
                                         int comparison = 0, bool negate = false, int action = 0) {
        LogicGroup::LogicItem& item = *group.GetItem(String(target), true);
        item.SetKeyValue<T>(Symbol(key), value, true);
        item.mKeyNegateList[Symbol(key)] = negate;
        item.mKeyComparisonList[Symbol(key)] = comparison;
        item.mKeyActionList[Symbol(key)] = action;
        return item;
    }

    // The whole file the engine writes for the object (header, class table, body).
    template <class T> static std::string WriteWholeFile(T& object) {
        MemoryFileSystem files;
        {
            MetaStream stream;
            if (!stream.Open("mem/out.bin", MetaStream::eModeWrite))
                return std::string();
            Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        }
        return files.mFiles["out.bin"];
    }

    // Reads a whole file, opened under fileName, into the object; the serialise's answer.
    template <class T> static MetaOpResult ReadWholeFile(T& object, const std::string& bytes, const char* fileName) {
        MemoryFileSystem files;
        files.mFiles[fileName] = bytes;
        MetaStream stream;
        if (!stream.Open(fileName, MetaStream::eModeRead))
            return eMetaOp_Fail;
        return Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
    }

    Handle<PropertySet> mLogic;
    std::vector<Ptr<Agent>> mAgents;
};
