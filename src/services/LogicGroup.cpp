#include "services/LogicGroup.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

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

} // namespace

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
