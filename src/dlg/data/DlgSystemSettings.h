#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/UID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "meta/UIDTypes.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

class DlgNode;
class DlgChild;

// Which property sets become parents of the dialog objects' user or production sets. Each
// group definition names a set and the category of objects it applies to.
class DlgObjectPropsMap : public UID::Generator {
public:
    // Categories of mGroupCat; any other value is a node type id (1 to 16) or a child type id
    // (100 to 107), and the group applies to objects of that type.
    enum GroupCategory { eAllObjects = 1000, eAllNodes = 1001, eAllChildren = 1002 };

    class GroupDefinition : public UID::Owner {
    public:
        static constexpr int kCurrentVersion = 2;
        // Version 1 numbered the categories 1, 2, 3.
        static constexpr int kVersion1CategoryOffset = 999;

        GroupDefinition() = default;
        GroupDefinition(const GroupDefinition&) = default;
        GroupDefinition& operator=(const GroupDefinition&) = default;
        ~GroupDefinition() override = default;
        void* GetThis() override { return this; }

        static void RegisterMetaClass(MetaClassDescription* description);
        // eMetaOpSerialize: the default walk; a definition read with mVer 1 is upgraded to the
        // current numbering.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        int mVer = kCurrentVersion;
        int mGroupCat = eAllObjects;
        Handle<PropertySet> mhProps;
    };

    DlgObjectPropsMap() = default;
    // A copy owns copies of the definitions (same ids, categories and sets).
    DlgObjectPropsMap(const DlgObjectPropsMap& other);
    DlgObjectPropsMap& operator=(const DlgObjectPropsMap& other);
    ~DlgObjectPropsMap() override;
    void* GetThis() override { return this; }

    // Deletes every definition and restarts the ids at 1.
    void Clear();
    // Appends a definition with the defaults and the next id; null when the array cannot grow.
    GroupDefinition* AddGroupDefinition();
    int GetNumGroupDefinitions() const { return mGroupDefs.GetSize(); }
    GroupDefinition* GetGroupDefinition(int index) const {
        return index >= 0 && index < mGroupDefs.GetSize() ? mGroupDefs[index].Get() : nullptr;
    }

    // Inserts the sets of the definitions of categories 1000, 1001 and the node's type id; true
    // when any was inserted.
    bool CollectNodeParentProps(const DlgNode& node, Set<Handle<PropertySet>>& out) const;
    // The same with 1000, 1002 and the child's type id.
    bool CollectChildParentProps(const DlgChild& child, Set<Handle<PropertySet>>& out) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: the definition count (i32), then each definition. Reading replaces the
    // definitions; one read without an id gets the next one, and the ids handed out later come
    // after the largest id read.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    DCArray<Ptr<GroupDefinition>> mGroupDefs;

private:
    bool CollectParentProps(int ownCategory, int typeID, Set<Handle<PropertySet>>& out) const;
};
META_TYPE_NAME(DlgObjectPropsMap, "class DlgObjectPropsMap");
META_TYPE_NAME(DlgObjectPropsMap::GroupDefinition, "class DlgObjectPropsMap::GroupDefinition");

// The engine-wide dialog system settings ("dialog_system_settings.dss"): the group maps of the
// user (kind 1) and production (kind 2) property sets.
class DlgSystemSettings {
public:
    static constexpr const char* kResourceName = "dialog_system_settings.dss";

    // Both maps empty, except that when "module_dlg_choice_presentation.prop" loads, every child's
    // user set gets it as a parent.
    DlgSystemSettings();
    DlgSystemSettings(const DlgSystemSettings&) = default;
    DlgSystemSettings& operator=(const DlgSystemSettings&) = default;
    virtual ~DlgSystemSettings() = default;

    // Kind 1 the user map, kind 2 the production map, null for any other kind.
    DlgObjectPropsMap* GetPropsMap(int kind);

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgObjectPropsMap mPropsMapUser;
    DlgObjectPropsMap mPropsMapProduction;
};
META_TYPE_NAME(DlgSystemSettings, "class DlgSystemSettings");

// The handle of "dialog_system_settings.dss", loaded on demand by the object cache.
Handle<DlgSystemSettings> GetDlgSystemSettings();
// The settings, loaded when the file system has the file; null without them, quietly, since a
// game need not have any. Main thread only.
DlgSystemSettings* FindDlgSystemSettings();
