#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// A value of an enumeration that a script defines: the current value's text. Scripts define an
// enumeration as a description of its own ("ScriptEnum:" and the name) with the same layout, so
// property sets and animated values hold values of it like values of this type.
class ScriptEnum {
public:
    bool operator==(const ScriptEnum&) const = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    // When a script defines an enumeration: this type's description gets flag kMetaClassScriptText
    // (kMetaClassScriptText), and both it and the enumeration's description get, each only when
    // absent, operations eMetaOpEquivalence, eMetaOpToString and eMetaOpFromString below. The enumeration's may be
    // built at run time (its records are then its own) or be this type's.
    static void RegisterEnumOperations(MetaClassDescription* enumeration);

    // 9 (Meta::Equivalence): equal when the texts are equal byte for byte.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 23 (String out): the current text.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);
    // 10 (the source String): copied as the current text, whatever the enumeration's values.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    String mCurValue;
};
META_TYPE_NAME(ScriptEnum, "class ScriptEnum");
