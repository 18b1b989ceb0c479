#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// How an idle slot moves into, between or out of its idles: the transition's length and its
// style. The style is not a registered member: serialising passes it through
// mTransitionStyleDummy, so the stream holds the time and then the style.
//
// A new record lasts 0.25 s with style 4 (ease).
class IdleTransitionSettings {
public:
    static constexpr float kDefaultTransitionTime = 0.25f;
    static constexpr int kDefaultTransitionStyle = 4;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream): the style goes to mTransitionStyleDummy, the
    // default walk runs, and mTransitionStyleDummy comes back into the style; the walk's result.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operation eMetaOpObjectState (user data: Meta::ObjectState): the running CRC-32 continued over the style
    // and then the time, each as its 4 little-endian bytes; 1.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    float mTransitionTime = kDefaultTransitionTime;
    int mTransitionStyle = kDefaultTransitionStyle;
    // Only the serialise's carrier of the style; any value works in between.
    int mTransitionStyleDummy = 0;
};
META_TYPE_NAME(IdleTransitionSettings, "class IdleTransitionSettings");
