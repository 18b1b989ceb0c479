#include "language/TextAlignmentType.h"

#include "core/Console.h"
#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

namespace {

struct AlignmentName {
    const char* mpName;
    int mValue;
};

constexpr AlignmentName kAlignmentNames[] = {
    {"None", TextAlignmentType::eNone},         {"Left Justified", TextAlignmentType::eLeftJustified},
    {"Centered", TextAlignmentType::eCentered}, {"Right Justified", TextAlignmentType::eRightJustified},
    {"Top", TextAlignmentType::eTop},           {"Middle", TextAlignmentType::eMiddle},
    {"Bottom", TextAlignmentType::eBottom},
};

} // namespace

void TextAlignmentType::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TextAlignmentType> b(description);
    b.Member<&TextAlignmentType::mAlignmentType>("mAlignmentType");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved34>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpFromString>(&MetaOperation_FromString);
}

MetaOpResult TextAlignmentType::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                         void* userData) {
    auto* alignment = static_cast<TextAlignmentType*>(object);
    const auto* text = static_cast<const String*>(userData);
    if (alignment == nullptr || text == nullptr)
        return eMetaOp_Fail;
    for (const AlignmentName& name : kAlignmentNames) {
        if (*text == name.mpName) {
            alignment->mAlignmentType = name.mValue;
            return eMetaOp_Succeed;
        }
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Attempt to set unknown text alignment type \"%s\"\n", text->c_str());
    return eMetaOp_Fail;
}
