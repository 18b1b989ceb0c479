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
#include "record_stream_support.h"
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

// Reads a file this harness wrote (class table and body); it must read without error.
void ReadBack(MemoryFileSystem& files, Rules& rules, const RecordStream::Written& written) {
    files.mFiles["back.rules"] = StreamFile(written.mClasses, written.mBody);
    Check(RecordStream::Read(rules, "back.rules"));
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

    MemoryFileSystem files;
    bool writable = false;
    const RecordStream::Written first = RecordStream::Write(rules, &writable);
    if (!writable)
        return;
    RecordStream::Written second;
    {
        Rules back;
        ReadBack(files, back, first);
        second = RecordStream::Write(back, &writable);
        Check(writable);
    }
    Rules settled;
    ReadBack(files, settled, second);
    Check(RecordStream::Write(settled).mBody == second.mBody);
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
