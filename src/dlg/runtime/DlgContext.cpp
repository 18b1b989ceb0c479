#include "dlg/runtime/DlgContext.h"

#include "core/Console.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgHeap.h"
#include "dlg/runtime/DlgManager.h"

#include <string>

DlgContext::TransientHolder::~TransientHolder() {
    delete mpProps;
}

DlgContext::DlgContext() = default;

DlgContext::DlgContext(const Handle<Dlg>& dlg, int mode, UID::Generator* generator, PropertySet* instanceProps)
    : UID::Owner(generator != nullptr ? *generator : GetRunIDGenerator()), mMode(mode), mhDlg(dlg),
      mpInstanceProps(instanceProps), mpTransient(std::make_shared<TransientHolder>()),
      mpRequests(std::make_shared<RequestHolder>()) {
    if (mpInstanceProps == nullptr) {
        mhInstanceProps = FindOrCreatePropertySet(String(kInstancePropsName));
        mpInstanceProps = mhInstanceProps.GetObject();
    }
    if (mpInstanceProps == nullptr || (mpInstanceProps->mPropertyFlags.mFlags & PropertySet::kFlagRuntime) == 0) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, DlgContext created with instance properties not flagged as runtime props.  Dialog "
                   "using this context will not affect save games.\n");
    }
}

DlgContext::DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    if (parent) {
        miUniqueID = parent->miUniqueID;
        mMode = parent->mMode;
        mhDlg = parent->mhDlg;
        mpInstanceProps = parent->mpInstanceProps;
        mhInstanceProps = parent->mhInstanceProps;
        mpTransient = parent->mpTransient;
        mpRequests = parent->mpRequests;
        mVisitors = parent->mVisitors;
    }
    if (!dlg.IsEmpty())
        mhDlg = dlg;
}

DlgContext::DlgContext(const DlgContext& other)
    : UID::Owner(other), mMode(other.mMode), mhDlg(other.mhDlg), mpInstanceProps(other.mpInstanceProps),
      mhInstanceProps(other.mhInstanceProps), mpTransient(other.mpTransient), mpRequests(other.mpRequests),
      mbVisitorsApplied(other.mbVisitorsApplied), mVisitors(other.mVisitors) {}

DlgContext::~DlgContext() = default;

void* DlgContext::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgContext::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgContextVisitor::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

DlgContextVisitor::DlgContextVisitor() {
    static std::uint64_t serial = 0;
    mSerial = ++serial;
}

void* DlgContextVisitor::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgContext::ModifyRefCount(DlgContext* context, int delta) {
    context->mRefCount += delta;
    if (context->mRefCount == 0)
        delete context;
}

void DlgContext::Accept(const Ptr<DlgContextVisitor>& /*visitor*/) {}

UID::Generator& DlgContext::GetRunIDGenerator() {
    if (DlgManager* manager = GetDlgManager())
        return *manager;
    // Without a manager (Dialog 2.0 off, or tools): ids of their own.
    static UID::Generator generator;
    return generator;
}

Symbol DlgContext::GetName() const {
    return Symbol(String(("DlgContext" + std::to_string(miUniqueID)).c_str()));
}

PropertySet* DlgContext::GetTransientProperties() const {
    if (!mpTransient)
        return nullptr;
    if (mpTransient->mpProps == nullptr)
        mpTransient->mpProps = new PropertySet();
    return mpTransient->mpProps;
}

void DlgContext::SetNodeCountRemaining(int count) {
    if (PropertySet* props = GetTransientProperties())
        props->SetKeyValue<int>(Symbol(kNodeCountRemainingKey), count, true);
}

int DlgContext::GetNodeCountRemaining() const {
    int count = kUnlimitedNodeCount;
    if (PropertySet* props = GetTransientProperties())
        props->GetKeyValue<int>(Symbol(kNodeCountRemainingKey), count, true);
    return count;
}

int DlgContext::DecrementNodeCountRemaining() {
    const int count = GetNodeCountRemaining();
    if (count == kUnlimitedNodeCount)
        return kUnlimitedNodeCount;
    SetNodeCountRemaining(count - 1);
    return count - 1;
}

void DlgContext::AddPostExitScriptCall(const String& text) {
    PropertySet* props = GetTransientProperties();
    if (props == nullptr)
        return;
    const Symbol key(kPostExitScriptCallsKey);
    DCArray<String> calls;
    props->GetKeyValue<DCArray<String>>(key, calls, true);
    calls.AppendElement(text);
    props->SetKeyValue<DCArray<String>>(key, calls, true);
}

void DlgContext::GetPostExitScriptCalls(DCArray<String>& out) const {
    if (PropertySet* props = GetTransientProperties())
        props->GetKeyValue<DCArray<String>>(Symbol(kPostExitScriptCallsKey), out, true);
}

DlgContext::ExecutionCountMap* DlgContext::GetExecutionCountMap(PropertySet& props) {
    const Symbol key(kExecutionCountMapKey);
    if (!props.ExistKey(key, true))
        props.SetKeyValue<ExecutionCountMap>(key, ExecutionCountMap(), true);
    return props.GetKeyValuePtr<ExecutionCountMap>(key, true);
}

void DlgContext::RemoveExecutionCount(ExecutionCountMap& map, const DlgObjID& id) {
    map.erase(id);
}

int DlgContext::GetExecutionCount(const DlgObjID& id) const {
    if (mpInstanceProps == nullptr)
        return 0;
    const auto* map = mpInstanceProps->GetKeyValuePtr<ExecutionCountMap>(Symbol(kExecutionCountMapKey), true);
    if (map == nullptr)
        return 0;
    const int* count = map->Find(id);
    return count != nullptr ? *count : 0;
}

void DlgContext::IncrementExecutionCount(const DlgObjID& id) {
    if (mpInstanceProps == nullptr)
        return;
    if (ExecutionCountMap* map = GetExecutionCountMap(*mpInstanceProps))
        ++(*map)[id];
}

PrioritizedPropsList* DlgContext::GetRequests(bool create) const {
    if (!mpRequests)
        return nullptr;
    if (!mpRequests->mpList && create)
        mpRequests->mpList = std::make_unique<PrioritizedPropsList>();
    return mpRequests->mpList.get();
}

void DlgContext::RequestStop(int priority) {
    if (PrioritizedPropsList* requests = GetRequests(true))
        requests->Insert(eRequestStop, priority);
}

bool DlgContext::IsHaltRequested() const {
    const PrioritizedPropsList* requests = GetRequests(false);
    return requests != nullptr && requests->Front() != nullptr && requests->Front()->mID == eRequestHalt;
}

DlgContext::RequestSnapshot* DlgContext::SaveRequests() const {
    auto* snapshot = new RequestSnapshot();
    if (const PrioritizedPropsList* requests = GetRequests(false)) {
        snapshot->mbHadList = true;
        snapshot->mRequests.CopyFrom(*requests);
    }
    return snapshot;
}

void DlgContext::RestoreRequests(const RequestSnapshot& snapshot) {
    PrioritizedPropsList* requests = GetRequests(snapshot.mbHadList);
    if (requests == nullptr)
        return;
    if (snapshot.mbHadList)
        requests->CopyFrom(snapshot.mRequests);
    else
        requests->Clear();
}

void DlgContext::FreeRequestSnapshot(RequestSnapshot* snapshot) {
    delete snapshot;
}

void DlgContext::ApplyVisitors(const Ptr<DlgContext>& context) {
    if (!context)
        return;
    // A visitor may add visitors: walk a copy.
    const std::set<Ptr<DlgContextVisitor>, DlgContextVisitorOrder> visitors = mVisitors;
    for (const Ptr<DlgContextVisitor>& visitor : visitors)
        context->Accept(visitor);
}

void DlgContext::ApplyVisitorsOnce() {
    if (mbVisitorsApplied)
        return;
    mbVisitorsApplied = true;
    // Holds this context for the walk: a visitor may drop the last other reference.
    const Ptr<DlgContext> self(this);
    ApplyVisitors(self);
}

Ptr<DlgContextVisitor> DlgContext::AddVisitor(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        mVisitors.insert(visitor);
    return visitor;
}
