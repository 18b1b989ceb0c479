#include "dlg/runtime/DlgNodeInstanceExchange.h"

#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "core/Console.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "language/ActorAgentMapper.h"
#include "language/LanguageDB.h"
#include "language/LanguageRes.h"
#include "meta/Meta.h"
#include "resources/HandleObjectInfo.h"

#include <cinttypes>
#include <cstdio>

using namespace PlaybackFlags;

namespace {

// A Symbol keeps no text, so a named node is told by its value (as dialog object ids are);
// an unnamed node has the empty name.
String NodeNameText(const Symbol& name) {
    if (name.IsEmpty() || !name.AsString().empty())
        return name.AsString();
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, name.GetCRC());
    return String(text);
}

Map<String, String>& ExchangeRemap() {
    static Map<String, String> sRemap;
    return sRemap;
}

// How long a line lasts in the generated chore: a silent line's own stage direction, else the
// record whose voice plays (an alias gives it), by its voice when known, else by its text.
float LineLength(LanguageRes& line, const LocalizeInfo& info) {
    line.ParseLengthOverride(info);
    if (line.mLengthOverride > 0.0f)
        return line.mLengthOverride;
    if (line.mIDAlias != 0) {
        LanguageDB* database = nullptr;
        if (LanguageRes* alias = LanguageDB::FindLanguageRes(line.mIDAlias, &database, true)) {
            if (const float voice = alias->GetVoiceLength(); voice > 0.0f)
                return voice;
        }
    }
    return line.GetLength(info);
}

// The world agent that speaks a line: the game's actor map's agent for its speaker, else the
// speaker's own name.
String SpeakingAgent(const String& speaker) {
    String agent = ActorAgentMapper::GameActorToAgent(speaker);
    return agent.empty() ? speaker : agent;
}

// The line as a lane of the generated chore, on its speaker's agent from start for the line's
// length: the chore plays the record's subtitle, lip sync, acting and voice there. start moves
// past the line.
void AddLineLane(Chore& chore, LanguageRes& line, const LocalizeInfo& info, const String& speaker, float& start) {
    const float length = LineLength(line, info);
    ChoreResource* resource = chore.AddResource();
    if (resource == nullptr)
        return;
    const String name = line.GetFileName();
    resource->mResName = name;
    resource->mResLength = length;
    resource->mhObject.SetObject(name, GetMetaClassDescription<LanguageRes>());
    ChoreResource::Block block;
    block.mStartTime = start;
    block.mEndTime = start + length;
    resource->mBlocks.AppendElement(block);
    start += length;

    const String agentName = SpeakingAgent(speaker);
    ChoreAgent* agent = nullptr;
    for (const Ptr<ChoreAgent>& candidate : chore.mAgents) {
        if (candidate && candidate->mAgentName.EqualsNoCase(agentName))
            agent = candidate.Get();
    }
    if (agent == nullptr && (agent = chore.AddAgent()) != nullptr)
        agent->mAgentName = agentName;
    if (agent != nullptr)
        agent->mResources.AppendElement(chore.GetNumResources() - 1);
}

} // namespace

const Map<String, String>& GetExchangeChoreAgentRemap() {
    return ExchangeRemap();
}

void ClearExchangeChoreAgentRemap() {
    ExchangeRemap().clear();
}

void SetExchangeChoreAgentRemap(const Map<String, String>& remap) {
    if (&remap != &ExchangeRemap())
        ExchangeRemap() = remap;
}

void DlgContextVisitor::VisitExchange(const Ptr<DlgNodeInstanceExchange>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceExchange::~DlgNodeInstanceExchange() {
    // The player's destructor would run the player's clean-up, not this one.
    if (mpController || mhTempChore.GetObjectInfo() != nullptr)
        DlgNodeInstanceExchange::OnStop();
}

void DlgNodeInstanceExchange::GetChore(Handle<Chore>& out) {
    auto* node = dynamic_cast<DlgNodeExchange*>(GetNode());
    out = node != nullptr ? node->mhChore : Handle<Chore>();
}

void DlgNodeInstanceExchange::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitExchange(Ptr<DlgNodeInstanceExchange>(this));
}

Handle<Chore> DlgNodeInstanceExchange::BuildTempChore() {
    auto* node = dynamic_cast<DlgNodeExchange*>(GetNode());
    DCArray<int> lines;
    if (node == nullptr || node->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, lines) == 0)
        return Handle<Chore>();
    MetaClassDescription* type = GetMetaClassDescription<Chore>();
    auto* chore = static_cast<Chore*>(type->New());
    if (chore == nullptr)
        return Handle<Chore>();
    // One lane per line that has a record, one after another; action actors' lines are not
    // spoken. Every speaker is asked about, so a game map that cannot be opened is reported.
    float start = 0.0f;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const DlgLine* line = node->GetLine(lines[i]);
        if (line == nullptr)
            continue;
        const String speaker = line->mLangResProxy.GetPrefix(true);
        if (ActorAgentMapper::GameIsActionActor(speaker))
            continue;
        LocalizeInfo info;
        if (LanguageRes* record = line->mLangResProxy.Resolve(info, false))
            AddLineLane(*chore, *record, info, speaker, start);
    }
    // As long as its lines together, which make one subtitle sequence.
    chore->SetLength(-1.0f);
    chore->MarkSubtitleSequence();
    const Ptr<HandleObjectInfo> record = HandleObjectInfo::Create(String(), type, chore);
    if (!record) {
        type->Delete(chore);
        return Handle<Chore>();
    }
    Handle<Chore> handle(record);
    Meta::PerformOperation(chore, type, nullptr, eMetaOpAddToCache, record.Get());
    return handle;
}

int DlgNodeInstanceExchange::Update() {
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone;
        return mRunState;
    }
    if (mRunState == eNotStarted) {
        mRunState = eDone;
        auto* node = dynamic_cast<DlgNodeExchange*>(GetNode());
        if (node == nullptr)
            return mRunState;
        if (Chore* chore = node->mhChore.GetObject()) {
            CreateController(*chore, kExchangePriority, &GetExchangeChoreAgentRemap(), 0, nullptr);
        } else {
            Handle<Chore> temp = BuildTempChore();
            Chore* generated = temp.GetObject();
            // The controller owns the generated chore; the record only names it until OnStop.
            if (generated != nullptr &&
                CreateController(*generated, kExchangePriority, nullptr, kGeneratedLineChore, kGeneratedChoreName)) {
                mhTempChore = temp;
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "Generating temp chore for Dialog Exchange Node \"%s: %s\"\n",
                           GetDlg().GetObjectName().c_str(), NodeNameText(node->mName).c_str());
            }
        }
        if (mpController) {
            mpController->ClearFlags(kLooping);
            mpController->Play();
            StartChoreCrossfade();
            mRunState = eRunning;
        }
        return mRunState;
    }
    return UpdateRunning();
}

void DlgNodeInstanceExchange::OnStop() {
    if (mpController) {
        if (!mbCrossfadeHandedOff && !mpController->TestFlags(kKilled)) {
            mpController->SetFlags(kResynchronise);
            EndController(mpController.Get());
        }
        if (Chore* chore = mpController->GetObjData<Chore>(Symbol(kGeneratedChoreName), false)) {
            HandleObjectInfo* record = chore->GetObjectInfo();
            // The controller deletes the chore: its record must not do so as well.
            if (record != nullptr && record->GetObject() == chore)
                record->SetObject(nullptr);
            Meta::PerformOperation(chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpAddToCache, nullptr);
        }
        mpController = nullptr;
    }
    mhTempChore.Clear();
}
