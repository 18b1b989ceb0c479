#include "ContainerTestTypes.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaStream.h"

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

MetaOpResult WordSerialize(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* word = static_cast<Word*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    stream->Serialize(word->mValue);
    return word->mValue == Word::kRefused ? eMetaOp_Fail : eMetaOp_Succeed;
}

MetaOpResult UnstoredSerialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

} // namespace

void Word::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Word> b(description);
    b.Member<&Word::mValue>("mValue");
    b.Operation<eMetaOpSerialize>(&WordSerialize);
}

void Unstored::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Unstored> b(description);
    b.Member<&Unstored::mValue>("mValue");
    b.Operation<eMetaOpSerialize>(&UnstoredSerialize);
}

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
