#include "dlg/data/DlgObjectProps.h"

#include "containers/Set.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"

namespace {
constexpr int kKinds[] = {DlgObjectProps::eUserProps, DlgObjectProps::eProductionProps, DlgObjectProps::eToolProps};

bool HasLocalKeys(PropertySet* set) {
    Set<Symbol> keys;
    set->GetKeys(keys, false);
    return !keys.empty();
}
} // namespace

DlgObjectProps::DlgObjectProps(const DlgObjectProps& other) {
    *this = other;
}

DlgObjectProps& DlgObjectProps::operator=(const DlgObjectProps& other) {
    if (this == &other)
        return *this;
    ReleaseAll();
    for (int kind : kKinds) {
        PropertySet* source = *const_cast<DlgObjectProps&>(other).Slot(kind);
        if (source != nullptr)
            *Slot(kind) = new PropertySet(*source);
    }
    mFlags = other.mFlags;
    // A bit without a set (the pool gave nothing) would promise what is not there.
    for (int kind : kKinds) {
        if (*Slot(kind) == nullptr)
            mFlags.Clear(static_cast<std::uint32_t>(kind));
    }
    return *this;
}

DlgObjectProps::~DlgObjectProps() {
    ReleaseAll();
}

void DlgObjectProps::CollectLanguageResProxies(DCArray<LanguageResProxy>& out) {
    for (int kind : kKinds) {
        if (!HasProps(kind))
            continue;
        PropertySet* set = *Slot(kind);
        Set<Symbol> keys;
        set->GetKeys(keys, true);
        for (const Symbol& key : keys) {
            // Null for a key of another type.
            if (const LanguageResProxy* proxy = set->GetKeyValuePtr<LanguageResProxy>(key, true))
                out.AppendElement(*proxy);
        }
    }
}

PropertySet** DlgObjectProps::Slot(int kind) {
    switch (kind) {
    case eUserProps:
        return &mpUserProps;
    case eProductionProps:
        return &mpProductionProps;
    case eToolProps:
        return &mpToolProps;
    default:
        return nullptr;
    }
}

bool DlgObjectProps::HasProps(int kind) const {
    if (kind != eUserProps && kind != eProductionProps && kind != eToolProps)
        return false;
    return mFlags.Test(static_cast<std::uint32_t>(kind));
}

PropertySet* DlgObjectProps::GetProps(int kind) {
    PropertySet** slot = Slot(kind);
    if (slot == nullptr)
        return nullptr;
    if (*slot == nullptr)
        *slot = new PropertySet();
    if (*slot != nullptr)
        mFlags.Set(static_cast<std::uint32_t>(kind));
    return *slot;
}

void DlgObjectProps::ReleaseProps(int kind) {
    PropertySet** slot = Slot(kind);
    if (slot == nullptr)
        return;
    delete *slot;
    *slot = nullptr;
    mFlags.Clear(static_cast<std::uint32_t>(kind));
}

void DlgObjectProps::ReleaseAll() {
    for (int kind : kKinds)
        ReleaseProps(kind);
}

void DlgObjectProps::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjectProps> b(description);
    b.Member<&DlgObjectProps::mFlags>("mFlags");
    b.Operation<eMetaOpSerialize>(&DlgObjectProps::MetaOperation_Serialize);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}

MetaOpResult DlgObjectProps::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                     MetaMemberDescription* member, void* userData) {
    auto* props = static_cast<DlgObjectProps*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (props == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const Flags savedFlags = props->mFlags;
    PropertySet* aside[3] = {};
    for (int i = 0; i < 3; ++i) {
        PropertySet** slot = props->Slot(kKinds[i]);
        if (*slot != nullptr && !HasLocalKeys(*slot)) {
            aside[i] = *slot;
            *slot = nullptr;
            props->mFlags.Clear(static_cast<std::uint32_t>(kKinds[i]));
        }
    }
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (!stream->IsWrite()) {
        // A set the stored flags do not list would linger behind a clear bit.
        for (int kind : kKinds) {
            PropertySet** slot = props->Slot(kind);
            if (*slot != nullptr && !props->mFlags.Test(static_cast<std::uint32_t>(kind))) {
                delete *slot;
                *slot = nullptr;
            }
        }
    }
    for (int kind : kKinds) {
        if (!props->mFlags.Test(static_cast<std::uint32_t>(kind)))
            continue;
        PropertySet* set = props->GetProps(kind);
        if (set == nullptr) {
            ok = false;
            continue;
        }
        ok &= Meta::PerformSerialize(set, ::GetMetaClassDescription<PropertySet>(), nullptr, *stream) != eMetaOp_Fail;
    }
    if (stream->IsWrite()) {
        for (int i = 0; i < 3; ++i) {
            if (aside[i] != nullptr)
                *props->Slot(kKinds[i]) = aside[i];
        }
        props->mFlags = savedFlags;
    } else {
        for (PropertySet* set : aside)
            delete set;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}
