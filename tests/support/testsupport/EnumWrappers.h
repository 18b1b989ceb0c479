#pragma once

#include "core/String.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaOperation.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What tests check of an enumeration wrapper (MetaEnumWrapper): its description and its
// conversions to and from text.

// The description: flagged enum wrapper and set-only 8, with a size block; "mVal", an int
// carrying the names (headFirst: the last registered first), then the empty EnumBase; the
// stored layout knows only the value.
inline void ExpectEnumWrapper(MetaClassDescription* d, const std::string& typeName, const EnumValues& headFirst) {
    SCOPED_TRACE(typeName);
    EXPECT_EQ(d->GetTypeName(), typeName.c_str());
    EXPECT_EQ(d->mFlags & (kMetaClassEnumWrapper | kMetaClassSetOnly8), kMetaClassEnumWrapper | kMetaClassSetOnly8);
    EXPECT_EQ(d->mFlags & kMetaClassNoSizeBlock, 0u);
    EXPECT_EQ(d->mClassSize, 4u);
    MetaMemberDescription* value = d->mpFirstMember;
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->mpName, "mVal");
    // The member type is resolved lazily, so the resolved flag depends on what ran before.
    EXPECT_EQ(value->mFlags & ~kMetaMemberTypeResolved, kMetaMemberEnumValues);
    EXPECT_EQ(value->mOffset, 0);
    EXPECT_EQ(value->GetMemberType(), GetMetaClassDescription<int>());
    EXPECT_EQ(EnumValuesOf(value), headFirst);
    MetaMemberDescription* base = value->mpNextMember;
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->mpName, "Baseclass_EnumBase");
    EXPECT_EQ(base->mFlags & ~kMetaMemberTypeResolved, kMetaMemberBaseClass);
    EXPECT_EQ(base->GetMemberType(), GetMetaClassDescription<EnumBase>());
    EXPECT_EQ(base->mpNextMember, nullptr);
    SerializedVersionInfo* layout = d->GetVersionInfo();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->mMembers.size(), 1u);
    EXPECT_EQ(layout->mMembers[0].mName, "mVal");
}

// The text a wrapper holding value converts to (operation eMetaOpToString); before when it fails.
template <class W> String EnumToText(std::int32_t value, const char* before = "unchanged") {
    W wrapper;
    wrapper.mVal = value;
    String text(before);
    Meta::PerformOperation(&wrapper, GetMetaClassDescription<W>(), nullptr, eMetaOpToString, &text);
    return text;
}

// Operation eMetaOpFromString of W on a wrapper holding value; value receives what the wrapper holds after.
template <class W> MetaOpResult EnumFromText(const String& text, std::int32_t& value) {
    W wrapper;
    wrapper.mVal = value;
    String source(text);
    const MetaOpResult result =
        Meta::PerformOperation(&wrapper, GetMetaClassDescription<W>(), nullptr, eMetaOpFromString, &source);
    value = wrapper.mVal;
    return result;
}
