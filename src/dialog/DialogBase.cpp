#include "dialog/DialogBase.h"

#include "dialog/DialogResource.h"
#include "language/LanguageResourceProxy.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "services/Rule.h"

#include "core/Console.h"
#include "language/LanguageDatabase.h"
#include "resources/HandleObjectInfo.h"

#include <cctype>
#include <new>
#include <string>
#include <utility>

String NumberedName(const String& prefix, const std::function<bool(const String&)>& taken) {
    for (unsigned n = 1;; ++n) {
        String candidate = prefix;
        candidate += std::to_string(n).c_str();
        if (!taken(candidate))
            return candidate;
    }
}

String FreeName(const String& name, const std::function<bool(const String&)>& taken) {
    return taken(name) ? NumberedName(name, taken) : name;
}

bool DialogIdListHolds(const DArray<int>& ids, int id) {
    for (int held : ids) {
        if (held == id)
            return true;
    }
    return false;
}

bool DialogIdListSwap(DArray<int>& ids, int index, bool up) {
    const int other = up ? index - 1 : index + 1;
    if (index < 0 || index >= ids.GetSize() || other < 0 || other >= ids.GetSize())
        return false;
    std::swap(ids[index], ids[other]);
    return true;
}

int DialogIdListTake(DArray<int>& ids, int index) {
    if (index < 0 || index >= ids.GetSize())
        return 0;
    const int id = ids[index];
    ids.RemoveElement(index);
    return id;
}

DialogBase::~DialogBase() {
    delete mpStyleGuideRefs;
    mpStyleGuideRefs = nullptr;
    DeleteRule();
}

void DialogBase::CollectLangResIDs(DArray<int>&, bool, bool) {}

void DialogBase::CountLangResRefs(LangResRefCounts&, bool, bool) {}

const String& DialogBase::GetName(bool) {
    static const String kEmpty;
    return kEmpty;
}

bool DialogBase::MoveChild(int, bool) {
    return true;
}

void DialogBase::RefreshStyleOverrides(void*, int, bool refreshResource) {
    if (refreshResource && mpResource != nullptr)
        mpResource->UpdateAllStyleOverrides();
}

bool DialogBase::Move(bool up) {
    if (mParentUID != 0) {
        Ptr<DialogBase> parent = GetParent();
        return parent != nullptr && parent->MoveChild(GetID(), up);
    }
    if (mpResource == nullptr)
        return false;
    // By the element itself, not its UID: elements made at run time all share UID 0.
    if (auto* dialog = dynamic_cast<DialogDialog*>(this))
        return mpResource->MoveDialog(dialog, up);
    if (auto* item = dynamic_cast<DialogItem*>(this))
        return mpResource->MoveSoloItem(item, up);
    if (auto* text = dynamic_cast<DialogText*>(this))
        return mpResource->MoveText(text, up);
    return false;
}

void DialogBase::CollectProxy(const LanguageResourceProxy& proxy, DArray<int>& ids) {
    if (proxy.HasRecord())
        ids.Add(proxy.mLangID);
}

void DialogBase::CountProxy(const LanguageResourceProxy& proxy, LangResRefCounts& counts) {
    if (proxy.HasRecord())
        ++counts[proxy.mLangID];
}

Handle<PropertySet> DialogBase::FindDefaultProps(const char* name) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return Handle<PropertySet>();
    HandleObjectInfo* record = cache->FindCachedObject(String(name));
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return Handle<PropertySet>();
    return Handle<PropertySet>(record);
}

Handle<DialogResource> DialogBase::GetResourceHandle() const {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr || mpResource == nullptr)
        return Handle<DialogResource>();
    HandleObjectInfo* record = cache->FindCachedObject(mpResource->mName);
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return Handle<DialogResource>();
    return Handle<DialogResource>(record);
}

Handle<Chore> DialogBase::GetBackgroundChore(bool inherit) {
    if (HandleObjectInfo* record = mhBackgroundChore.GetObjectInfo()) {
        record->MarkUsed();
        if (record->GetObject() != nullptr)
            return mhBackgroundChore;
        if (!record->GetObjectName().empty() && record->TestFlags(HandleObjectInfo::kLoadOnDemandMask) &&
            record->Load(String()) && record->GetObject() != nullptr)
            return mhBackgroundChore;
    }
    // One level only: the parent is asked for its own chore.
    if (inherit && mpResource != nullptr && mParentUID != 0) {
        if (Ptr<DialogBase> parent = GetParent())
            return parent->GetBackgroundChore(false);
    }
    return Handle<Chore>();
}

int DialogBase::sVisTestDepth = 0;

bool DialogBase::IsDependentVisBranchVisible() {
    if (mDependentVisBranch.empty())
        return true;
    // Branches whose items depend on each other would ask one another forever, and a long chain
    // of them would exhaust the stack: a test already running on this element, or one nested
    // deeper than kMaxVisTestDepth, counts as not visible.
    if (mpResource == nullptr || mbVisTestRunning || sVisTestDepth >= kMaxVisTestDepth)
        return false;
    Ptr<DialogBranch> branch;
    for (const auto& entry : mpResource->mResBranches) {
        if (entry.second != nullptr && entry.second->mName.EqualsNoCase(mDependentVisBranch)) {
            branch = entry.second;
            break;
        }
    }
    if (branch == nullptr)
        return false;
    mbVisTestRunning = true;
    ++sVisTestDepth;
    bool visible = false;
    for (int id : branch->mItems) {
        Ptr<DialogItem> item = mpResource->GetItem(id);
        if (item != nullptr && item->IsPlayable() && !item->mbFallbackModeOn) {
            visible = true;
            break;
        }
    }
    --sVisTestDepth;
    mbVisTestRunning = false;
    return visible;
}

void DialogBase::CopyBaseFrom(const DialogBase& other) {
    if (&other == this)
        return;
    if (mpResource == nullptr)
        mpResource = other.mpResource;
    mDialogElemType = other.mDialogElemType;
    if (other.mpRule != nullptr) {
        if (Rule* rule = GetOrCreateRule())
            *rule = *other.mpRule;
    }
    mhBackgroundChore = other.mhBackgroundChore;
    mDependentVisBranch = other.mDependentVisBranch;
}

namespace {

// The style guide's name from its last "." on removed, lower-cased.
String ActorKey(const StyleGuideRef& ref) {
    std::string name(ref.mhStyleGuide.GetObjectName().c_str());
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return String(name.c_str());
}

} // namespace

void DialogBase::UpdateActorStyleOverrides(const StyleOverrideMap& inherited, StyleOverrideMap& result) {
    if (mpStyleGuideRefs != nullptr) {
        for (int i = 0; i < mpStyleGuideRefs->GetSize(); ++i) {
            StyleGuideRef& ref = (*mpStyleGuideRefs)[i];
            ref.UpdateFromStyleGuide();
            const String key = ActorKey(ref);
            if (result.find(key) == result.end()) {
                result[key] = ref;
            } else {
                ConsoleLog(ConsoleLevel::kMessage, DialogResource::kChannel,
                           "DialogBase::UpdateActorStyleOverrides Warning: dialog element \"%s\" has > 1 style "
                           "guide reference for actor \"%s\"\n",
                           GetName(false).c_str(), key.c_str());
            }
        }
    }
    for (const auto& entry : inherited) {
        if (result.find(entry.first) == result.end())
            result[entry.first] = entry.second;
    }
}

void DialogBase::BuildLocalStyleOverrides(const StyleOverrideMap& inherited, StyleOverrideMap& local) {
    local.clear();
    if (mpStyleGuideRefs != nullptr)
        UpdateActorStyleOverrides(inherited, local);
    else
        local = inherited;
}

namespace {

// The game language database, or null after the error naming context.
LanguageDatabase* OpenGameDatabase(const String& context) {
    Handle<LanguageDatabase> database = GetGameLanguageDatabase();
    LanguageDatabase* object = database.IsEmpty() ? nullptr : database.GetObject();
    if (object == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, DialogResource::kChannel,
                   "Error in %s, cannot open game language database\n", context.c_str());
    return object;
}

} // namespace

String DialogBase::GetLangResText(int id, const String& context) const {
    LanguageDatabase* database = OpenGameDatabase(context);
    if (database == nullptr)
        return String();
    Ptr<LanguageResource> record = database->GetResource(id);
    return record != nullptr ? record->GetText() : String();
}

int DialogBase::SetLangResText(int id, const String& text, const String& context) const {
    LanguageDatabase* database = OpenGameDatabase(context);
    if (database == nullptr)
        return -1;
    Ptr<LanguageResource> record = database->GetResource(id);
    if (record == nullptr)
        return 0;
    record->SetText(text);
    record->SetModified(true);
    return text.empty() ? -1 : id;
}

Rule* DialogBase::GetOrCreateRule() {
    if (mpRule == nullptr) {
        mpRule = new (std::nothrow) Rule();
        if (mpRule == nullptr)
            return nullptr;
        // The rule binds itself to the game-logic set.
        mpRule->mFlags.Set(Rule::kFlagEmbedded);
        mFlags.Set(kFlagHasRule);
    }
    return mpRule;
}

void DialogBase::DeleteRule() {
    delete mpRule;
    mpRule = nullptr;
    mFlags.Clear(kFlagHasRule);
}

void DialogBase::UpdateRuleName() {
    if (mpRule == nullptr)
        return;
    if (mpRule->IsEmpty()) {
        mpRule->mName = String();
        return;
    }
    String name = GetResourceName();
    name += ":";
    name += GetName(true);
    mpRule->mName = name;
}

Ptr<DialogBase> DialogBase::GetParent() {
    if (mParentUID == 0 || mpResource == nullptr)
        return nullptr;
    return mpResource->FindElementByUID(mParentUID);
}

const String& DialogBase::GetResourceName() const {
    static const String kEmpty;
    return mpResource != nullptr ? mpResource->mName : kEmpty;
}

void DialogBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogBase> b(description);
    b.EnumMember<&DialogBase::mDialogElemType>("mDialogElemType");
    b.Member<&DialogBase::mUID>("mUID");
    b.Member<&DialogBase::mhBackgroundChore>("mhBackgroundChore");
    b.Member<&DialogBase::mbHasStyleGuides>("mbHasStyleGuides");
    b.Member<&DialogBase::mDependentVisBranch>("mDependentVisBranch");
    b.Member<&DialogBase::mDescriptiveName>("mDescriptiveName");
    b.Member<&DialogBase::mFlags>("mFlags");
    b.Member<&DialogBase::mTaskID>("mTaskID");
    b.Operation<eMetaOpSerialize>(&DialogBase::MetaOperation_Serialize);
}

MetaOpResult DialogBase::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData) {
    auto* element = static_cast<DialogBase*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (element == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    if (element->mFlags.Test(kFlagHasRule) && (element->mpRule == nullptr || element->mpRule->IsEmpty()))
        element->DeleteRule();
    if (stream->IsWrite())
        element->mbHasStyleGuides = element->mpStyleGuideRefs != nullptr;

    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;

    if (element->mFlags.Test(kFlagHasRule) && !stream->HasFailed()) {
        Rule* rule = stream->IsRead() ? element->GetOrCreateRule() : element->mpRule;
        if (rule == nullptr) {
            ok = false;
        } else {
            ok &= Meta::PerformSerialize(rule, GetMetaClassDescription<Rule>(), nullptr, *stream) != eMetaOp_Fail;
        }
    } else if (stream->IsRead()) {
        // A rule flag that could not be read keeps no rule.
        element->DeleteRule();
    }

    if (element->mbHasStyleGuides && !stream->HasFailed()) {
        if (stream->IsRead()) {
            delete element->mpStyleGuideRefs;
            element->mpStyleGuideRefs = new DCArray<StyleGuideRef>();
        }
        if (element->mpStyleGuideRefs == nullptr) {
            ok = false;
        } else {
            ok &= Meta::PerformSerialize(element->mpStyleGuideRefs, GetMetaClassDescription<DCArray<StyleGuideRef>>(),
                                         nullptr, *stream) != eMetaOp_Fail;
        }
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
