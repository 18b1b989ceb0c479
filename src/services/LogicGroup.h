#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>
#include <cstdint>

// A node of a rule's condition or action tree: named items (the keys to test or set, one item
// per target) and child groups. A group owns its items and children by value, so a copy is a
// copy of the whole tree.
//
// An item's target is the set the group is applied to when the item is named kGameLogicName,
// otherwise the run-time set of the agent of that name (letter case ignored). A group with items
// uses only its items; one without uses its children.
//
// A default group is stored as 1, an empty map, an empty array, 1, 1 and "0".
//
// Main thread only: performing writes property-set keys (their callbacks fire when the frame
// flushes the modified sets, not during the perform).
class LogicGroup {
public:
    // mOperator and mGroupOperator values; any other value evaluates every entry and keeps the
    // last result.
    static constexpr std::int32_t kOperatorAll = 1;
    static constexpr std::int32_t kOperatorAny = 2;

    // mKeyComparisonList codes: the target's value against the item's.
    enum ComparisonCode : int {
        eCompareEqual = 0,
        eCompareLess = 1,
        eCompareGreater = 2,
        eCompareLessOrEqual = 3,
        eCompareGreaterOrEqual = 4,
    };
    // mKeyActionList codes: the target's new value.
    enum ActionCode : int {
        eActionSet = 0,      // the item's value
        eActionAdd = 1,      // target + item
        eActionSubtract = 2, // target - item
    };

    // The item name whose target is the set the group is applied to.
    static const String& GetGameLogicName();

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

        // Compares the item's own keys, in ascending Symbol order, with the target's values and
        // combines the results by op (kOperatorAll stops at the first false, kOperatorAny at the
        // first true). A key the target lacks makes the item false at once; a key whose value
        // differs in type from the target's never equals it. False without keys or target.
        bool Test(const Handle<PropertySet>& bound, std::int32_t op);
        // Writes each own key's new value (eActionSet, eActionAdd, eActionSubtract) into the
        // target where it differs. Keys the target lacks are skipped (actions never create
        // keys), as are other action codes and sums of values of different types. True when
        // any target value changed.
        bool Perform(const Handle<PropertySet>& bound);
        // Copies the source's own key values (its parents become the item's), each key negated
        // false with comparison and action code 0.
        void AddKeysFrom(PropertySet* source);
        // The set this item works on: bound's set for kGameLogicName, else the named agent's
        // run-time set; null when there is none or it cannot be loaded.
        PropertySet* GetTarget(const Handle<PropertySet>& bound) const;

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
    // No items, and every child group empty.
    bool IsEmpty() const;
    // False for an empty handle or a set that cannot be loaded; true for an empty group; else
    // Test.
    bool Evaluate(const Handle<PropertySet>& bound);
    // The items in name order combined by mOperator, or without items the children in order
    // combined by mGroupOperator; false when there is nothing to test.
    bool Test(const Handle<PropertySet>& bound);
    // Performs every item (or, without items, every child group); true when a value changed.
    bool Perform(const Handle<PropertySet>& bound);
    // Repairs the children first, then destroys the children of a group that also has items;
    // sets fixed when anything was destroyed.
    void FixStructure(bool& fixed);
    // The kGameLogicName item's set gets bound as its only parent (without callbacks); a group
    // without such an item passes the call to its children.
    void SetGameLogicParent(const Handle<PropertySet>& bound);
    // The same items found the same way lose their parents.
    void ClearGameLogicParents();
    // The item under exactly that name, or null.
    LogicItem* FindItem(const String& name);
    // An empty name means kGameLogicName; with create, a missing item is made empty.
    LogicItem* GetItem(const String& name, bool create);
    // A source with own keys gives them to the item of that name (made when missing).
    void AddItemFromProperties(PropertySet* source, const String& name);
    // Whether the set (and its parents) holds every key of every kGameLogicName item of the
    // tree; a group with items looks at its items, otherwise at its children.
    bool HasAllKeys(const Handle<PropertySet>& set);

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
