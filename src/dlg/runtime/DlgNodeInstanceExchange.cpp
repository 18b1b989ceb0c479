#include "dlg/runtime/DlgNodeInstanceExchange.h"

#include "core/Console.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "language/ActorAgentMapper.h"
#include "meta/Meta.h"
#include "resources/HandleObjectInfo.h"

using namespace PlaybackFlags;

namespace {

Map<String, String>& ExchangeRemap() {
    static Map<String, String> sRemap;
    return sRemap;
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
    // The lines add nothing to the chore; asking about each speaker still reports a game map
    // that cannot be opened.
    for (int i = 0; i < lines.GetSize(); ++i) {
        if (const DlgLine* line = node->GetLine(lines[i]))
            ActorAgentMapper::GameIsActionActor(line->mLangResProxy.GetPrefix(true));
    }
    chore->SetLength(-1.0f);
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
                           GetDlg().GetObjectName().c_str(), node->mName.AsString().c_str());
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
