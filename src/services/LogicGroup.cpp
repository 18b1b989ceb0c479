#include "services/LogicGroup.h"

#include "containers/Set.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaComparison.h"
#include "scene/Agent.h"

#include <utility>

namespace {

// Items share the set pool's label but not its elements, which are too small for them.
constexpr PoolFigures kLogicItemPool = {"PropertySet", 0, 64, 64, -2};

MemoryPool& ItemPool() {
    return GetClassPool<LogicGroup::LogicItem, kLogicItemPool>();
}

void* NewItem() {
    return new LogicGroup::LogicItem();
}

void DeleteItem(void* object) {
    delete static_cast<LogicGroup::LogicItem*>(object);
}

constexpr MetaTypedEntries kItemEntries{
    &NewItem,
    &DeleteItem,
    &MetaClassDescription_Typed<LogicGroup::LogicItem>::Construct,
    &MetaClassDescription_Typed<LogicGroup::LogicItem>::CopyConstruct,
    &MetaClassDescription_Typed<LogicGroup::LogicItem>::Destroy,
    nullptr,
};

// Whether two values of one type are equal (operation eMetaOpEquivalence of the type).
bool LogicValuesEqual(MetaClassDescription* type, void* value, const void* other) {
    Meta::Equivalence equivalence;
    equivalence.mpOther = other;
    Meta::PerformOperation(value, type, nullptr, eMetaOpEquivalence, &equivalence);
    return equivalence.mbEqual;
}

// A map entry, or the fallback when the key has none.
template <class V> V LogicListEntry(const Map<Symbol, V>& list, const Symbol& key, V fallback) {
    const auto found = list.find(key);
    return found != list.end() ? found->second : fallback;
}

// One key's comparison: the target's value against the item's, by a code already negated.
bool LogicCompare(MetaClassDescription* type, void* targetValue, const void* itemValue, int code) {
    Meta::Comparison comparison;
    comparison.mpOther = itemValue;
    Meta::PerformOperation(targetValue, type, nullptr, eMetaOpComparison, &comparison);
    switch (code) {
    case LogicGroup::eCompareLess:
        return comparison.mbLess;
    case LogicGroup::eCompareGreater:
        return comparison.mbGreater;
    case LogicGroup::eCompareLessOrEqual:
        return comparison.mbEqual || comparison.mbLess;
    case LogicGroup::eCompareGreaterOrEqual:
        return comparison.mbEqual || comparison.mbGreater;
    default:
        return false;
    }
}

// With the negate flag a comparison turns into its opposite: less into greater or equal, and so on.
int LogicNegatedCode(int code) {
    switch (code) {
    case LogicGroup::eCompareLess:
        return LogicGroup::eCompareGreaterOrEqual;
    case LogicGroup::eCompareGreaterOrEqual:
        return LogicGroup::eCompareLess;
    case LogicGroup::eCompareGreater:
        return LogicGroup::eCompareLessOrEqual;
    case LogicGroup::eCompareLessOrEqual:
        return LogicGroup::eCompareGreater;
    default:
        return code;
    }
}

// The combining rule of both operators: whether a result ends the walk.
bool LogicStopsAt(std::int32_t op, bool result) {
    return (op == LogicGroup::kOperatorAll && !result) || (op == LogicGroup::kOperatorAny && result);
}

PropertySet* LogicUsableSet(const Handle<PropertySet>& handle) {
    return handle.IsEmpty() ? nullptr : handle.GetObject();
}

} // namespace

const String& LogicGroup::GetGameLogicName() {
    static const String name("Game Logic");
    return name;
}

// LogicGroup::LogicItem ---------------------------------------------------------------------------

LogicGroup::LogicItem::LogicItem() {
    mPropertyFlags.Set(kFlagLogicItem);
}

LogicGroup::LogicItem::LogicItem(const String& name) : LogicItem() {
    mName = name;
}

LogicGroup::LogicItem::LogicItem(const LogicItem& other)
    : PropertySet(other), mName(other.mName), mKeyNegateList(other.mKeyNegateList),
      mKeyComparisonList(other.mKeyComparisonList), mKeyActionList(other.mKeyActionList) {}

LogicGroup::LogicItem& LogicGroup::LogicItem::operator=(const LogicItem& other) {
    if (this == &other)
        return *this;
    PropertySet::operator=(other);
    mName = other.mName;
    mKeyNegateList = other.mKeyNegateList;
    mKeyComparisonList = other.mKeyComparisonList;
    mKeyActionList = other.mKeyActionList;
    return *this;
}

void* LogicGroup::LogicItem::operator new(std::size_t) noexcept {
    return ItemPool().Alloc(sizeof(LogicItem), "LogicItem");
}

void LogicGroup::LogicItem::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        ItemPool().Free(memory);
}

PropertySet* LogicGroup::LogicItem::GetTarget(const Handle<PropertySet>& bound) const {
    if (mName == GetGameLogicName())
        return LogicUsableSet(bound);
    const Ptr<Agent> agent = Agent::FindAgent(Symbol(mName));
    return agent ? agent->GetRuntimeProperties() : nullptr;
}

bool LogicGroup::LogicItem::Test(const Handle<PropertySet>& bound, std::int32_t op) {
    Set<Symbol> keys;
    GetKeys(keys, false);
    bool result = false;
    for (const Symbol& key : keys) {
        PropertySet* target = GetTarget(bound);
        if (target == nullptr)
            continue;
        MetaClassDescription* type = target->GetKeyType(key);
        if (type == nullptr)
            return false;
        void* targetValue = target->GetKeyValuePtr(key, true);
        // A value of another type (or none) cannot be handed to the target type's operations.
        const void* itemValue = GetKeyType(key) == type ? GetKeyValuePtr(key, true) : nullptr;
        const bool negate = LogicListEntry(mKeyNegateList, key, false);
        int code = LogicListEntry(mKeyComparisonList, key, static_cast<int>(eCompareEqual));
        if (code != eCompareEqual) {
            if (negate)
                code = LogicNegatedCode(code);
            result = targetValue != nullptr && itemValue != nullptr && LogicCompare(type, targetValue, itemValue, code);
        } else {
            const bool equal = targetValue != nullptr && itemValue != nullptr &&
                               LogicValuesEqual(type, const_cast<void*>(itemValue), targetValue);
            result = equal != negate;
        }
        if (LogicStopsAt(op, result))
            break;
    }
    return result;
}

bool LogicGroup::LogicItem::Perform(const Handle<PropertySet>& bound) {
    Set<Symbol> keys;
    GetKeys(keys, false);
    bool changed = false;
    for (const Symbol& key : keys) {
        PropertySet* target = GetTarget(bound);
        if (target == nullptr)
            continue;
        void* targetValue = target->GetKeyValuePtr(key, true);
        MetaClassDescription* type = GetKeyType(key);
        void* itemValue = GetKeyValuePtr(key, true);
        if (targetValue == nullptr || type == nullptr || itemValue == nullptr)
            continue;
        const bool sameType = target->GetKeyType(key) == type;
        const int code = LogicListEntry(mKeyActionList, key, static_cast<int>(eActionSet));
        void* sum = nullptr;
        const void* newValue = itemValue;
        if (code == eActionAdd || code == eActionSubtract) {
            // A sum needs both values of one type; its operation writes a value of that type.
            if (!sameType)
                continue;
            sum = type->New();
            if (sum == nullptr)
                continue;
            Meta::Arithmetic arithmetic;
            arithmetic.mOperation = code == eActionAdd ? Meta::eArithmeticAdd : Meta::eArithmeticSubtract;
            arithmetic.mpOther = itemValue;
            arithmetic.mpResult = sum;
            Meta::PerformOperation(targetValue, type, nullptr, eMetaOpArithmetic, &arithmetic);
            newValue = sum;
        } else if (code != eActionSet) {
            continue; // no defined computation: the target stays as it is
        }
        if (!sameType || !LogicValuesEqual(type, targetValue, newValue)) {
            KeyInfo* info = target->GetKeyInfo(key, true, false);
            if (info != nullptr && info->SetValue(target, newValue, type))
                changed = true;
        }
        type->Delete(sum);
    }
    return changed;
}

void LogicGroup::LogicItem::AddKeysFrom(PropertySet* source) {
    if (source == nullptr || source == this)
        return;
    ImportKeyValues(source, false, true, Handle<PropertySet>());
    Set<Symbol> keys;
    source->GetKeys(keys, false);
    for (const Symbol& key : keys) {
        mKeyNegateList[key] = false;
        mKeyComparisonList[key] = eCompareEqual;
        mKeyActionList[key] = eActionSet;
    }
}

void LogicGroup::LogicItem::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LogicItem> b(description);
    b.TypedEntries(&kItemEntries);
    b.BaseClass<PropertySet>();
    b.Member<&LogicItem::mName>("mName");
    b.Member<&LogicItem::mKeyNegateList>("mKeyNegateList");
    b.Member<&LogicItem::mKeyComparisonList>("mKeyComparisonList");
    b.Member<&LogicItem::mKeyActionList>("mKeyActionList");
}

// LogicGroup -------------------------------------------------------------------------------------

LogicGroup::LogicGroup() : mName("0") {
    Clear();
}

LogicGroup::LogicGroup(std::int32_t groupOperator, std::int32_t type) : LogicGroup() {
    mOperator = groupOperator;
    mGroupOperator = groupOperator;
    mType = type;
}

LogicGroup::LogicGroup(const LogicGroup& other)
    : mOperator(other.mOperator), mItems(other.mItems), mLogicGroups(other.mLogicGroups),
      mGroupOperator(other.mGroupOperator), mType(other.mType), mName(other.mName) {}

LogicGroup& LogicGroup::operator=(const LogicGroup& other) {
    if (this == &other)
        return *this;
    if (HasDescendant(&other) || other.HasDescendant(this)) {
        // Replacing the children would destroy the source, or change it, while it is read.
        const LogicGroup copy(other);
        return *this = copy;
    }
    mOperator = other.mOperator;
    mItems = other.mItems;
    mLogicGroups = other.mLogicGroups;
    mGroupOperator = other.mGroupOperator;
    mType = other.mType;
    mName = other.mName;
    return *this;
}

void LogicGroup::Clear() {
    mType = 1;
    mGroupOperator = 1;
    mOperator = 1;
    mItems.clear();
    mLogicGroups.ClearElements();
}

bool LogicGroup::IsEmpty() const {
    if (!mItems.empty())
        return false;
    for (const LogicGroup& child : mLogicGroups) {
        if (!child.IsEmpty())
            return false;
    }
    return true;
}

bool LogicGroup::Evaluate(const Handle<PropertySet>& bound) {
    if (LogicUsableSet(bound) == nullptr)
        return false;
    if (IsEmpty())
        return true;
    return Test(bound);
}

bool LogicGroup::Test(const Handle<PropertySet>& bound) {
    bool result = false;
    if (!mItems.empty()) {
        for (auto& entry : mItems) {
            result = entry.second.Test(bound, mOperator);
            if (LogicStopsAt(mOperator, result))
                break;
        }
        return result;
    }
    for (LogicGroup& child : mLogicGroups) {
        result = child.Test(bound);
        if (LogicStopsAt(mGroupOperator, result))
            break;
    }
    return result;
}

bool LogicGroup::Perform(const Handle<PropertySet>& bound) {
    bool changed = false;
    if (!mItems.empty()) {
        for (auto& entry : mItems)
            changed |= entry.second.Perform(bound);
        return changed;
    }
    for (LogicGroup& child : mLogicGroups)
        changed |= child.Perform(bound);
    return changed;
}

void LogicGroup::FixStructure(bool& fixed) {
    for (LogicGroup& child : mLogicGroups)
        child.FixStructure(fixed);
    if (!mItems.empty() && mLogicGroups.GetSize() > 0) {
        mLogicGroups.ClearElements();
        fixed = true;
    }
}

void LogicGroup::SetGameLogicParent(const Handle<PropertySet>& bound) {
    if (LogicItem* item = FindItem(GetGameLogicName())) {
        item->ClearParents();
        if (!bound.IsEmpty())
            item->AddParent(bound, false);
        return;
    }
    for (LogicGroup& child : mLogicGroups)
        child.SetGameLogicParent(bound);
}

void LogicGroup::ClearGameLogicParents() {
    if (LogicItem* item = FindItem(GetGameLogicName())) {
        item->ClearParents();
        return;
    }
    for (LogicGroup& child : mLogicGroups)
        child.ClearGameLogicParents();
}

LogicGroup::LogicItem* LogicGroup::FindItem(const String& name) {
    const auto found = mItems.find(name);
    return found != mItems.end() ? &found->second : nullptr;
}

LogicGroup::LogicItem* LogicGroup::GetItem(const String& name, bool create) {
    const String& key = name.empty() ? GetGameLogicName() : name;
    if (LogicItem* item = FindItem(key))
        return item;
    if (!create)
        return nullptr;
    return &mItems.emplace(key, LogicItem(key)).first->second;
}

void LogicGroup::AddItemFromProperties(PropertySet* source, const String& name) {
    if (source == nullptr)
        return;
    Set<Symbol> keys;
    source->GetKeys(keys, false);
    if (keys.empty())
        return;
    if (LogicItem* item = GetItem(name, true))
        item->AddKeysFrom(source);
}

bool LogicGroup::HasAllKeys(const Handle<PropertySet>& set) {
    if (!mItems.empty()) {
        PropertySet* holder = LogicUsableSet(set);
        for (auto& [name, item] : mItems) {
            if (name != GetGameLogicName())
                continue;
            if (holder == nullptr)
                return false;
            Set<Symbol> keys;
            item.GetKeys(keys, false);
            for (const Symbol& key : keys) {
                if (!holder->ExistKey(key, true))
                    return false;
            }
        }
        return true;
    }
    for (LogicGroup& child : mLogicGroups) {
        if (!child.HasAllKeys(set))
            return false;
    }
    return true;
}

bool LogicGroup::HasDescendant(const LogicGroup* group) const {
    for (const LogicGroup& child : mLogicGroups) {
        if (&child == group || child.HasDescendant(group))
            return true;
    }
    return false;
}

void LogicGroup::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LogicGroup> b(description);
    b.Member<&LogicGroup::mOperator>("mOperator");
    b.Member<&LogicGroup::mItems>("mItems");
    b.Member<&LogicGroup::mLogicGroups>("mLogicGroups");
    b.Member<&LogicGroup::mGroupOperator>("mGroupOperator");
    b.Member<&LogicGroup::mType>("mType");
    b.Member<&LogicGroup::mName>("mName");
}
