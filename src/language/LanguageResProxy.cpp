#include "language/LanguageResProxy.h"

#include "core/String.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void LanguageResProxy::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResProxy> b(description);
    b.Member<&LanguageResProxy::mID>("mID");
    b.Operation<eMetaOpObjectState>(&LanguageResProxy::MetaOperation_ObjectState);
    b.Operation<eMetaOpToString>(&LanguageResProxy::MetaOperation_ToString);
}

MetaOpResult LanguageResProxy::MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                         MetaMemberDescription* member, void* userData) {
    Meta::MetaOperation_ObjectState(object, description, member, userData);
    return eMetaOp_Succeed;
}

MetaOpResult LanguageResProxy::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = String();
    return eMetaOp_Succeed;
}
