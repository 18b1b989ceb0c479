#pragma once

#include "dlg/data/DlgNode.h"
#include "language/LanguageResProxy.h"

// A localised line shown as text (type 12, class flags 0x54).
class DlgNodeText : public DlgNode {
public:
    static constexpr int kType = 12;

    DlgNodeText() = default;
    DlgNodeText(const DlgNodeText&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    // Inserts the proxy, also when its id is 0; 1.
    int CollectLanguageResProxies(Set<LanguageResProxy*>& out) override {
        out.insert(&mLangResProxy);
        return 1;
    }

    static void RegisterMetaClass(MetaClassDescription* description);

    LanguageResProxy mLangResProxy;
};
META_TYPE_NAME(DlgNodeText, "class DlgNodeText");
