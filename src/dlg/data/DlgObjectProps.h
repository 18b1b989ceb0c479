#pragma once

#include "containers/DCArray.h"
#include "language/LanguageResProxy.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class PropertySet;

// Up to three property sets of a dialog object, made on demand: kind 1 the user properties,
// kind 2 the production properties, kind 4 a third set that never gets parents. A set's bit
// in mFlags tells that it exists. The sets are owned: a copy gets copies of its own.
class DlgObjectProps {
public:
    enum : std::uint32_t { eUserProps = 1, eProductionProps = 2, eToolProps = 4 };

    DlgObjectProps() = default;
    DlgObjectProps(const DlgObjectProps& other);
    DlgObjectProps& operator=(const DlgObjectProps& other);
    ~DlgObjectProps();

    // False for any kind other than 1, 2 and 4.
    bool HasProps(int kind) const;
    // The kind's set, made empty when absent; null for any other kind or when the pool gives
    // nothing.
    PropertySet* GetProps(int kind);
    void ReleaseProps(int kind);
    void ReleaseAll();
    // Appends every text proxy the sets of kinds 1, 2 and 4 hold or inherit: a key's own value
    // first, else the first parent's that has it, depth first (parents loaded on demand).
    void CollectLanguageResProxies(DCArray<LanguageResProxy>& out);

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: "mFlags" by the default walk, then the sets of kinds 1, 2, 4 whose bit is set. A set
    // without local keys is not written (its bit is clear in the stored flags) and the object
    // keeps it; reading drops such a set. 1 when the walk and every set succeeded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Flags mFlags;

private:
    PropertySet** Slot(int kind);

    PropertySet* mpUserProps = nullptr;
    PropertySet* mpProductionProps = nullptr;
    PropertySet* mpToolProps = nullptr;
};
META_TYPE_NAME(DlgObjectProps, "class DlgObjectProps");
