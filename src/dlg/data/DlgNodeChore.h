#pragma once

#include "chore/Chore.h"
#include "dlg/data/DlgNode.h"
#include "resources/Handle.h"

// Plays a chore (type 3, class flags eClassAction). Its own members are stored before its DlgNode part.
class DlgNodeChore : public DlgNode {
public:
    static constexpr int kType = 3;

    DlgNodeChore() = default;
    DlgNodeChore(const DlgNodeChore&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Handle<Chore> mChore;
    int mPriority = 100;
    bool mLooping = false;
};
META_TYPE_NAME(DlgNodeChore, "class DlgNodeChore");
