// Any bytes as a whole rule-set file, "fuzz.rules", loaded through the object cache as the engine
// loads one: header, class table and body, each rule finding or making its run-time set. A set
// that loads is run against a game-logic set and an agent's run-time set holding keys of several
// types (every rule executed twice, its groups tested, performed and checked for keys), then
// written and read back: a set written without failure must read back without error, and once
// settled (a text stored with a leading zero byte reads as empty and then as its holder's
// default) write the same bytes again. After every input the run-time sets are cleared and
// unpinned, the harness's own sets and agent go, and the cache flushes empty with no record
// left behind.
#include "app/GameLogicProps.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "mounted_memory_folder.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "rules_file_support.h"
#include "scene/Agent.h"
#include "services/SaveGame.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Writes the set into a memory file; false when its serialise failed or a property set inside
// refused to be written (it would not read back as written).
bool WriteRules(Rules& rules, std::string& bytes) {
    MemoryFileSystem files;
    {
        ConsoleRecorder console;
        MetaStream stream;
        Check(stream.Open("mem/out.rules", MetaStream::eModeWrite));
        const MetaOpResult result = Meta::PerformSerialize(&rules, GetMetaClassDescription<Rules>(), nullptr, stream);
        bool refused = false;
        for (const ConsoleLine& line : console.Lines())
            refused |= line.text.rfind("Cannot serialize", 0) == 0;
        if (result == eMetaOp_Fail || stream.GetErrorFlags() != 0 || refused) {
            stream.Abandon();
            return false;
        }
    }
    bytes = files.mFiles["out.rules"];
    Check(!bytes.empty());
    return true;
}

// Reads a file this harness wrote; it must read without error.
void ReadBack(Rules& rules, const std::string& bytes) {
    MemoryFileSystem files;
    files.mFiles["back.rules"] = bytes;
    MetaStream stream;
    Check(stream.Open("back.rules", MetaStream::eModeRead));
    Check(Meta::PerformSerialize(&rules, GetMetaClassDescription<Rules>(), nullptr, stream) != eMetaOp_Fail);
    Check(stream.GetErrorFlags() == 0);
}

void Exercise(Rules& rules) {
    rules.ExecuteAll();
    rules.ExecuteAll();
    for (auto& [name, rule] : rules.mRuleMap) {
        if (rule == nullptr)
            continue;
        rule->TestConditions();
        rule->PerformElse();
        rule->IsEmpty();
        rule->mConditions.HasAllKeys(rule->mhLogicProps);
        rule->mElse.Test(rule->mhLogicProps);
        bool fixed = false;
        rule->mElse.FixStructure(fixed);
    }

    std::string first;
    if (!WriteRules(rules, first))
        return;
    std::string second;
    {
        Rules back;
        ReadBack(back, first);
        Check(WriteRules(back, second));
    }
    Rules settled;
    ReadBack(settled, second);
    std::string third;
    Check(WriteRules(settled, third));
    Check(third == second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MountedMemoryFolder folder = [] {
        RulesFileFuzz::RegisterTypes();
        return MountMemoryFolder({});
    }();
    const int records = HandleObjectInfo::GetRecordCount();

    // The game-logic set and an agent's run-time set, cached in memory; made anew for every
    // input, so nothing of theirs outlives it.
    Handle<PropertySet> logic =
        folder.mpCache->AddCachedObject<PropertySet>(String("runtime_game_logic.prop"), new PropertySet());
    *GetGameLogicProps() = logic;
    Ptr<Agent> agent = Agent::CreateAgent(String(RulesFileFuzz::kAgentName), nullptr);
    Check(static_cast<bool>(agent));
    agent->SetRuntimeProperties(
        folder.mpCache->AddCachedObject<PropertySet>(String("wanderer.prop"), new PropertySet()));
    RulesFileFuzz::FillTarget(*logic.GetObject());
    RulesFileFuzz::FillTarget(*agent->GetRuntimeProperties());

    folder.mpDirectory->AddFile("fuzz.rules", std::string(reinterpret_cast<const char*>(data), size));
    {
        ConsoleRecorder console;
        Handle<Rules> handle(String("fuzz.rules"));
        if (Rules* rules = handle.GetObject())
            Exercise(*rules);
    }
    SaveGame::ClearRuntimeProperties(true);
    // Changed keys made both sets persistent.
    FlushPropertySet(Handle<PropertySet>(agent->GetRuntimePropertiesHandle()));
    Agent::DeleteAgent(agent);
    FlushPropertySet(logic);
    GetGameLogicProps()->Clear();
    logic.Clear();
    PropertySet::UpdateModifiedSets();
    folder.mpCache->FlushCache();
    Check(folder.mpCache->GetCachedObjectCount() == 0);
    Check(HandleObjectInfo::GetRecordCount() == records);
    Check(PropertySet::GetModifiedSetCount() == 0);
    return 0;
}
