#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/Handle.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// An array of handles to T as every resource type registers one: its names, flags and
// operations, and each element stored as its resource's name (an empty handle as an empty name)
// and read back as a record of T. typeName is T's name ("Chore"); first and second name two
// resources. Needs an object cache.
template <class T> void ExpectHandleArrayOf(const std::string& typeName, const char* first, const char* second) {
    SCOPED_TRACE(typeName);
    MetaClassDescription* description = GetMetaClassDescription<DCArray<Handle<T>>>();
    EXPECT_EQ(std::string(description->GetTypeName()), "DCArray<Handle<" + typeName + ">>");
    EXPECT_EQ(std::string(description->mpTypeInfoName), "class DCArray<class Handle<class " + typeName + "> >");
    EXPECT_NE(description->mFlags & kMetaClassContainer, 0u);
    EXPECT_EQ(OperationsOf(description), (std::vector<int>{20, 15, 9, 10, 23}));
    EXPECT_EQ(GetMetaClassDescription<Handle<T>>()->mFlags & 0x20004u, 0x20004u);

    // Elements set through the container interface and directly.
    DCArray<Handle<T>> array;
    EXPECT_EQ(array.GetContainerDataClassDescription(), GetMetaClassDescription<Handle<T>>());
    const Handle<T> named{String(first)};
    ASSERT_FALSE(named.IsEmpty());
    array.AddElement(0, nullptr, &named, nullptr);
    array.AddElement(1, nullptr, nullptr, nullptr);
    array.AddNewElement()->SetObject(second);

    const auto name = [](const std::string& text) { return LE32(static_cast<std::uint32_t>(text.size())) + text; };
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + name(first) + name("") + name(second));

    DCArray<Handle<T>> back;
    EXPECT_EQ(streams.ReadInto(back, written.mFile.mBody).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[0].GetObjectInfo(), named.GetObjectInfo());
    EXPECT_EQ(back[0].GetTypeDescription(), GetMetaClassDescription<T>());
    EXPECT_TRUE(back[1].IsEmpty());
    EXPECT_EQ(back[2].GetObjectInfo(), array[2].GetObjectInfo());
    EXPECT_EQ(back[2].GetTypeDescription(), GetMetaClassDescription<T>());
}
