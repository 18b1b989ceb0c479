#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// How text lines up: one horizontal or one vertical alignment, as the text keys "Text Alignment
// Horizontal" and "Text Alignment Vertical" hold it.
//
// A new value is 0 ("None").
class TextAlignmentType {
public:
    enum {
        eNone = 0,
        eLeftJustified = 1,
        eCentered = 2,
        eRightJustified = 4,
        eTop = 8,
        eMiddle = 16,
        eBottom = 32,
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpFromString (user data: the source String): the alignment named exactly (case-sensitive)
    // by "None", "Left Justified", "Centered", "Right Justified", "Top", "Middle" or "Bottom".
    // Any other text leaves the value as it was, writes "Attempt to set unknown text alignment
    // type \"<text>\"" to the console and answers 0.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    int mAlignmentType = eNone;
};
META_TYPE_NAME(TextAlignmentType, "class TextAlignmentType");
