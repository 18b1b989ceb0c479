#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"

#include <cstddef>
#include <cstdint>

// A node of a rule's condition or action tree: named items (the keys to test or set, one item
// per target) and child groups. A group owns its items and children by value, so a copy is a
// copy of the whole tree.
//
// A default group is stored as 1, an empty map, an empty array, 1, 1 and "0".
class LogicGroup {
public:
    // One item: a property set of keys with values, the target's name and, per key, a negate
    // flag, a comparison code and an action code.
    //
    // The typed New and Delete take items from a pool of their own, labelled "PropertySet".
    class LogicItem : public PropertySet {
    public:
        // mPropertyFlags bit every new item carries; nothing here reads it.
        static constexpr std::uint32_t kFlagLogicItem = 0x20;

        // An empty set flagged kFlagLogicItem, an empty name, empty maps.
        LogicItem();
        explicit LogicItem(const String& name);
        // The set's keys, parents and flags (the property-set copy), the name and the three maps.
        LogicItem(const LogicItem& other);
        LogicItem& operator=(const LogicItem& other);
        ~LogicItem() = default;

        // The set's pool is sized for a bare PropertySet, so an item must never be taken from it.
        // Null when the pool gives nothing.
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;
        static void* operator new(std::size_t, void* memory) noexcept { return memory; }
        static void operator delete(void*, void*) noexcept {}

        static void RegisterMetaClass(MetaClassDescription* description);

        String mName;
        Map<Symbol, bool> mKeyNegateList;
        Map<Symbol, int> mKeyComparisonList;
        Map<Symbol, int> mKeyActionList;
    };

    // Operator, group operator and type 1, name "0", no items, no children.
    LogicGroup();
    // The operator goes to mOperator and mGroupOperator, the type to mType.
    LogicGroup(std::int32_t groupOperator, std::int32_t type);
    LogicGroup(const LogicGroup& other);
    // Copies all six members, children deeply. The child storage is kept when it holds the
    // source's capacity. A group may be assigned one of its own descendants or ancestors.
    LogicGroup& operator=(const LogicGroup& other);
    ~LogicGroup() = default;

    // Operators and type back to 1, no items, no children (the child storage stays); the name
    // is kept.
    void Clear();

    static void RegisterMetaClass(MetaClassDescription* description);

    std::int32_t mOperator = 1;
    Map<String, LogicItem> mItems;
    DCArray<LogicGroup> mLogicGroups;
    std::int32_t mGroupOperator = 1;
    std::int32_t mType = 1;
    String mName;

private:
    // True when group lies in this group's children, at any depth.
    bool HasDescendant(const LogicGroup* group) const;
};
META_TYPE_NAME(LogicGroup, "class LogicGroup");
META_TYPE_NAME(LogicGroup::LogicItem, "class LogicGroup::LogicItem");
