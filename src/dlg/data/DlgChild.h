#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "dlg/data/DlgChainHead.h"
#include "dlg/data/DlgChildClassInfo.h"
#include "dlg/data/DlgObjectPropsOwner.h"
#include "dlg/data/DlgStatePropKeyOwner.h"
#include "dlg/data/DlgVisibilityConditions.h"

#include <cstddef>

// An entry of a container (a case, a sequence or parallel element, ...): the head of its own
// sub-chain. Abstract: each child kind gives its type id and label.
//
//
// Children live on the engine heap (operator new and delete below), like those the registry
// makes, so a child set deletes every child the same way.
class DlgChild : public DlgChainHead,
                 public DlgObjectPropsOwner,
                 public DlgStatePropKeyOwner,
                 public DlgVisibilityConditionsOwner {
public:
    DlgChild(const DlgChild&) = default;
    DlgChild& operator=(const DlgChild&) = default;
    ~DlgChild() override = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    // With newID the child's id is renewed (0); then the parents of its property sets.
    virtual bool Initialize(bool newID);
    virtual int GetType() const = 0;
    // The kind's record, filled or not (the folder child's never is).
    virtual Ptr<DlgChildClassInfo> GetClassInfo() const { return GetDlgChildClassInfoRecord(GetType()); }
    virtual const String& GetTypeLabel() const = 0;

    // Kind 1: the groups of the dialog system settings' user map that apply to this object; kind 2:
    // those of the production map; nothing without settings or for other kinds.
    void CollectParentProps(int kind, Set<Handle<PropertySet>>& out) override;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_GetID(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    Symbol mName;

protected:
    DlgChild() = default;
};
META_TYPE_NAME(DlgChild, "class DlgChild");
