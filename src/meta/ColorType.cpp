#include "meta/ColorType.h"

#include "core/String.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

namespace {

MetaOpResult ColorEquivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
        return eMetaOp_Fail;
    equivalence->mbEqual = *static_cast<const Color*>(object) == *static_cast<const Color*>(equivalence->mpOther);
    return eMetaOp_Succeed;
}

MetaOpResult ColorToString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* out = static_cast<String*>(userData);
    if (object == nullptr || out == nullptr)
        return eMetaOp_Fail;
    const Color& c = *static_cast<const Color*>(object);
    String text;
    for (float channel : {c.r, c.g, c.b, c.a}) {
        if (!text.empty())
            text += ',';
        text += String(channel);
    }
    *out = text;
    return eMetaOp_Succeed;
}

// Each channel with atof from the rest of the text, which is then dropped through the next ','
// (without one, the later channels take the same number again).
MetaOpResult ColorFromString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* text = static_cast<const String*>(userData);
    if (object == nullptr || text == nullptr)
        return eMetaOp_Fail;
    Color& c = *static_cast<Color*>(object);
    std::size_t position = 0;
    for (float* channel : {&c.r, &c.g, &c.b, &c.a}) {
        *channel = static_cast<float>(String::ParseFloat(text->c_str() + position));
        const std::size_t comma = text->find(',', position);
        if (comma != String::npos)
            position = comma + 1;
    }
    return eMetaOp_Succeed;
}

} // namespace

void MetaClassRegistration<Color>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Color> b(description);
    b.Flags(kMetaClassNoSizeBlock | kMetaClassSetOnly4);
    b.Member<&Color::r>("r");
    b.Member<&Color::g>("g");
    b.Member<&Color::b>("b");
    b.Member<&Color::a>("a");
    b.Operation<eMetaOpToString>(&ColorToString);
    b.Operation<eMetaOpFromString>(&ColorFromString);
    b.Operation<eMetaOpEquivalence>(&ColorEquivalence);
}
