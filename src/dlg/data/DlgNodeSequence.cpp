#include "dlg/data/DlgNodeSequence.h"

#include "dlg/runtime/DlgNodeInstanceSequence.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeSequence::Element::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Element>();
}

const String& DlgNodeSequence::Element::GetTypeLabel() const {
    static const String sLabel("Element:");
    return sLabel;
}

void DlgNodeSequence::Element::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Element> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
    // Listed last first: the list then runs "eOne" ... "eSix", "eIndefinitely", "eMaxPlusOne".
    MetaMemberDescription* repeat = b.EnumMember<&Element::mRepeat>("mRepeat", {{"eMaxPlusOne", eMaxPlusOne},
                                                                                {"eIndefinitely", eIndefinitely},
                                                                                {"eSix", eSix},
                                                                                {"eFive", eFive},
                                                                                {"eFour", eFour},
                                                                                {"eThree", eThree},
                                                                                {"eTwo", eTwo},
                                                                                {"eOne", eOne}});
    for (MetaEnumValue* value = repeat->mpEnumValues; value != nullptr; value = value->mpNext) {
        if (value->mValue == eMaxPlusOne)
            value->mFlags |= kMetaEnumValueRangeEnd;
    }
    b.EnumMember<&Element::mPlayPosition>("mPlayPosition",
                                          {{"eLast", eLast}, {"eFirst", eFirst}, {"eUnspecified", eUnspecified}});
}

MetaClassDescription* DlgNodeSequence::DlgChildSetElement::GetChildClassDescription() {
    return ::GetMetaClassDescription<Element>();
}

MetaClassDescription* DlgNodeSequence::DlgChildSetElement::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetElement>();
}

void DlgNodeSequence::DlgChildSetElement::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetElement> b(description);
    b.BaseClass<DlgChildSet>();
}

DlgNodeSequence::DlgNodeSequence() {
    AddChildSet(Symbol("elements"), &mElements);
}

DlgNodeSequence::DlgNodeSequence(const DlgNodeSequence& other)
    : DlgNode(other), mPlaybackMode(other.mPlaybackMode), mLifetimeMode(other.mLifetimeMode),
      mElements(other.mElements), mElemUseCriteria(other.mElemUseCriteria) {
    AddChildSet(Symbol("elements"), &mElements);
}

MetaClassDescription* DlgNodeSequence::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeSequence>();
}

const Flags& DlgNodeSequence::GetClassFlags() const {
    static const Flags sFlags(0x62);
    return sFlags;
}

int DlgNodeSequence::GetChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    out.AppendElement(&mElements);
    return out.GetSize();
}

void DlgNodeSequence::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeSequence> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeSequence::mElements>("mElements", kMetaMemberSetOnly20);
    b.EnumMember<&DlgNodeSequence::mPlaybackMode>("mPlaybackMode",
                                                  {{"eShuffle", eShuffle}, {"eSequential", eSequential}});
    b.EnumMember<&DlgNodeSequence::mLifetimeMode>("mLifetimeMode",
                                                  {{"eSingleSequenceRepeatFinal", eSingleSequenceRepeatFinal},
                                                   {"eSingleSequence", eSingleSequence},
                                                   {"eLooping", eLooping}});
    b.Member<&DlgNodeSequence::mElemUseCriteria>("mElemUseCriteria", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeSequence::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceSequence>(parent, dlg, this);
}
