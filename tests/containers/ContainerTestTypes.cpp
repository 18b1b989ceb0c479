#include "ContainerTestTypes.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <cstdio>

int Tracked::sLive = 0;
std::vector<int> Labelled::sVisits;

void Tracked::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Tracked>(description).Member<&Tracked::mText>("mText");
}

namespace {

MetaOpResult LabelledEquivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    equivalence->mbEqual =
        static_cast<const Labelled*>(object)->mId == static_cast<const Labelled*>(equivalence->mpOther)->mId;
    return eMetaOp_Succeed;
}

MetaOpResult LabelledObjectState(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    const int id = static_cast<const Labelled*>(object)->mId;
    Labelled::sVisits.push_back(id);
    // A negative id stands for an element whose state cannot be taken.
    return id < 0 ? eMetaOp_Fail : eMetaOp_Succeed;
}

MetaOpResult NamedKeyToString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    char text[32];
    std::snprintf(text, sizeof text, "key%d", static_cast<const NamedKey*>(object)->mNumber);
    *static_cast<String*>(userData) = text;
    return eMetaOp_Succeed;
}

} // namespace

void Labelled::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Labelled> b(description);
    b.Member<&Labelled::mId>("mId");
    b.Member<&Labelled::mNote>("mNote");
    b.Operation<eMetaOpEquivalence>(&LabelledEquivalence);
    b.Operation<eMetaOpObjectState>(&LabelledObjectState);
}

void NamedKey::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<NamedKey> b(description);
    b.Member<&NamedKey::mNumber>("mNumber");
    b.Operation<eMetaOpToString>(&NamedKeyToString);
}
