#include "resources/Handle.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "containers/Map.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "meta/MetaConversion.h"
#include "resources/HandleBase.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HandleTest = CacheTest;

std::string NameBody(const std::string& name) {
    return LE32(static_cast<std::uint32_t>(name.size())) + name;
}

template <class Target, class Source> MetaOpResult Convert(Target& target, Source& source) {
    Meta::ConvertFrom from{&source, GetMetaClassDescription<Source>()};
    return Meta::PerformOperation(&target, GetMetaClassDescription<Target>(), nullptr, eMetaOpConvertFrom, &from);
}

TEST_F(HandleTest, AHandleIsStoredAsItsLowerCasedName) {
    Handle<TestResource> handle;
    handle.SetObject("Props/Foo.PROP");
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(handle);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, Bytes({14, 0, 0, 0}) + "props/foo.prop");
}

TEST_F(HandleTest, AnEmptyHandleIsStoredAsAnEmptyNameAndReadingOneChangesNothing) {
    ObjectStreams streams;
    Handle<TestResource> empty;
    EXPECT_EQ(streams.Write(empty).mFile.mBody, Bytes({0, 0, 0, 0}));

    const ObjectStreams::Read read = streams.ReadInto(empty, Bytes({0, 0, 0, 0}));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 4u);
    EXPECT_TRUE(empty.IsEmpty());

    Handle<TestResource> set("kept.tres");
    streams.ReadInto(set, Bytes({0, 0, 0, 0}));
    EXPECT_EQ(set.GetObjectName(), "kept.tres");
}

TEST_F(HandleTest, ANameCutShortAnswersFailureAndLeavesTheHandle) {
    for (const std::string& body : {std::string(Bytes({5, 0})), NameBody("abcde").substr(0, 7)}) {
        SCOPED_TRACE(body.size());
        ObjectStreams streams;
        Handle<TestResource> typed("kept.tres");
        const ObjectStreams::Read read = streams.ReadInto(typed, body);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(typed.GetObjectName(), "kept.tres");

        HandleBase untyped;
        EXPECT_EQ(streams.ReadInto(untyped, body).mResult, eMetaOp_Fail);
        EXPECT_TRUE(untyped.IsEmpty());
    }
}

TEST_F(HandleTest, ReadingANameFindsItsRecordForTheHandlesType) {
    ObjectStreams streams;
    Handle<TestResource> resource;
    EXPECT_EQ(streams.ReadInto(resource, NameBody("Scenes/Lamp.TRES")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(resource.GetObjectName(), "scenes/lamp.tres");
    EXPECT_EQ(resource.GetTypeDescription(), GetMetaClassDescription<TestResource>());
    // The type comes from the handle, not from the extension.
    Handle<TestResource> odd;
    streams.ReadInto(odd, NameBody("data.bin"));
    EXPECT_EQ(odd.GetTypeDescription(), GetMetaClassDescription<TestResource>());
    // A name cached under another type reads as the null record.
    Handle<TestOther> other;
    streams.ReadInto(other, NameBody("scenes/lamp.tres"));
    EXPECT_EQ(other.GetObjectInfo(), ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(other.GetObject(), nullptr);
    EXPECT_FALSE(other.IsLoaded());
}

TEST_F(HandleTest, AStoredNameLongerThanTheDataFailsTheStreamAndLeavesTheHandle) {
    ObjectStreams streams;
    Handle<TestResource> handle("before.tres");
    const ObjectStreams::Read read = streams.ReadInto(handle, Bytes({0x10, 0, 0, 0}) + "short");
    EXPECT_NE(read.mErrorFlags, 0u);
    EXPECT_EQ(handle.GetObjectName(), "before.tres");
}

TEST_F(HandleTest, HandlesToOneNameAreEqualLoadedOrNot) {
    AddResourceFile("same.tres", 1);
    Handle<TestResource> a("same.tres"), b("SAME.tres"), c("different.tres"), empty, otherEmpty;
    EXPECT_TRUE(a.EqualTo(b));
    ASSERT_NE(a.GetObject(), nullptr);
    EXPECT_TRUE(a.EqualTo(b));
    EXPECT_FALSE(a.EqualTo(c));
    EXPECT_TRUE(empty.EqualTo(otherEmpty));
    EXPECT_FALSE(empty.EqualTo(a));
    EXPECT_FALSE(a.EqualTo(empty));

    Meta::Equivalence equivalence{false, &b};
    EXPECT_EQ(Meta::PerformOperation(&a, GetMetaClassDescription<Handle<TestResource>>(), nullptr, eMetaOpEquivalence,
                                     &equivalence),
              eMetaOp_Succeed);
    EXPECT_TRUE(equivalence.mbEqual);
    equivalence = {true, &empty};
    Meta::PerformOperation(&a, GetMetaClassDescription<Handle<TestResource>>(), nullptr, eMetaOpEquivalence,
                           &equivalence);
    EXPECT_FALSE(equivalence.mbEqual);
}

TEST_F(HandleTest, HandlesOrderByNameAsUnsignedBytes) {
    Map<Handle<TestResource>, int> map;
    for (const char* name : {"b.tres", "\xE9.tres", "a.tres", "a.tresx", ""})
        map[Handle<TestResource>(String(name))] = 1;
    std::vector<std::string> names;
    for (const auto& [handle, value] : map)
        names.push_back(std::string(handle.GetObjectName()));
    // The empty name is the null record's.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a.tres", "a.tresx", "b.tres", "\xE9.tres"}));
    Handle<TestResource> a("a.tres");
    EXPECT_TRUE(a < String("b"));
    EXPECT_TRUE(String("a") < a);
    EXPECT_FALSE(a < a);
}

TEST_F(HandleTest, TheObjectStateIsTheChecksumOfTheName) {
    MetaClassDescription* description = GetMetaClassDescription<Handle<TestResource>>();
    Handle<TestResource> empty, a("Name.tres"), b("name.tres");
    Meta::ObjectState state{0x1234, false};
    EXPECT_EQ(Meta::PerformOperation(&empty, description, nullptr, eMetaOpObjectState, &state), eMetaOp_Succeed);
    EXPECT_EQ(state.mCRC, 0x1234u);
    Meta::ObjectState first{7, false}, second{7, false};
    Meta::PerformOperation(&a, description, nullptr, eMetaOpObjectState, &first);
    Meta::PerformOperation(&b, description, nullptr, eMetaOpObjectState, &second);
    EXPECT_EQ(first.mCRC, second.mCRC);
    EXPECT_EQ(first.mCRC, CRC32(7, "name.tres", 9));
}

TEST_F(HandleTest, TextOperationsGiveAndTakeTheName) {
    MetaClassDescription* description = GetMetaClassDescription<Handle<TestResource>>();
    Handle<TestResource> handle("text.tres"), empty;
    String text = "stale";
    EXPECT_EQ(Meta::PerformOperation(&handle, description, nullptr, eMetaOpToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "text.tres");
    Meta::PerformOperation(&empty, description, nullptr, eMetaOpGetObjectName, &text);
    EXPECT_EQ(text, "");

    String source = "From/Text.TRES";
    EXPECT_EQ(Meta::PerformOperation(&empty, description, nullptr, eMetaOpFromString, &source), eMetaOp_Succeed);
    EXPECT_EQ(empty.GetObjectName(), "from/text.tres");
    // The empty text gives the null record, not an empty handle.
    String nothing;
    Meta::PerformOperation(&handle, description, nullptr, eMetaOpFromString, &nothing);
    EXPECT_EQ(handle.GetObjectInfo(), ObjCacheMgr::GetNullObjectInfo());
}

TEST_F(HandleTest, ConversionFindsTheNameAgainForTheTargetType) {
    Handle<TestResource> cachedAsResource("shared.tres");
    Handle<TestOther> other;
    EXPECT_EQ(Convert(other, cachedAsResource), eMetaOp_Succeed);
    EXPECT_EQ(other.GetObjectInfo(), ObjCacheMgr::GetNullObjectInfo());

    Handle<TestOther> fromOtherHandle;
    Handle<TestResource> named(mCache.FindOrAddObjectInfo("free.toth", nullptr));
    EXPECT_EQ(Convert(fromOtherHandle, named), eMetaOp_Succeed);
    EXPECT_EQ(fromOtherHandle.GetObjectInfo(), named.GetObjectInfo());

    String text = "Chosen.TOTH";
    Handle<TestOther> fromText;
    EXPECT_EQ(Convert(fromText, text), eMetaOp_Succeed);
    EXPECT_EQ(fromText.GetObjectName(), "chosen.toth");

    Handle<TestResource> empty;
    Handle<TestOther> fromEmpty;
    Convert(fromEmpty, empty);
    EXPECT_EQ(fromEmpty.GetObjectInfo(), ObjCacheMgr::GetNullObjectInfo());

    // Neither text nor handle: the default conversion, which knows no such pair.
    int number = 3;
    Handle<TestOther> fromNumber("unchanged.toth");
    EXPECT_EQ(Convert(fromNumber, number), eMetaOp_Fail);
    EXPECT_EQ(fromNumber.GetObjectName(), "unchanged.toth");
}

TEST_F(HandleTest, TheLoadStateQueriesFollowTheRecord) {
    AddResourceFile("ready.tres", 1);
    Handle<TestResource> empty, pending("pending.tres"), ready("ready.tres"), failed("failed.tres");
    Handle<TestResource> null(ObjCacheMgr::GetNullObjectInfo());
    ASSERT_NE(ready.GetObject(), nullptr);
    EXPECT_EQ(failed.GetObject(), nullptr);
    struct Case {
        const char* mName;
        const HandleBase* mpHandle;
        bool mbLoaded;
        bool mbFailed;
    };
    const Case cases[] = {
        {"empty", &empty, false, false}, {"null record", &null, false, true}, {"pending", &pending, false, false},
        {"ready", &ready, true, false},  {"failed", &failed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mpHandle->IsLoaded(), c.mbLoaded);
        EXPECT_EQ(c.mpHandle->HasLoadFailed(), c.mbFailed);
    }
    // A record outside the cache that holds its object counts as loaded.
    Handle<TestResource> made(
        HandleObjectInfo::Create("", GetMetaClassDescription<TestResource>(), NewTestObject<TestResource>()));
    EXPECT_TRUE(made.IsLoaded());
}

TEST_F(HandleTest, GettingTheObjectStampsTheFrameAndLoadsOnDemand) {
    AddResourceFile("used.tres", 6);
    Handle<TestResource> handle("used.tres");
    EXPECT_EQ(handle.GetObjectInfo()->GetLastUsedFrame(), -1);
    AdvanceFrames(2);
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(handle.GetObject()->mValue, 6);
    EXPECT_EQ(handle.GetObjectInfo()->GetLastUsedFrame(), Frame());
    EXPECT_EQ(Handle<TestResource>().GetObject(), nullptr);
}

TEST_F(HandleTest, LoadingDependenciesLoadsTheObjectAndLocksItMeanwhile) {
    AddResourceFile("deps.tres", 1);
    MetaClassDescription* description = GetMetaClassDescription<Handle<TestResource>>();
    Handle<TestResource> handle("deps.tres"), empty, missing("missing.tres");
    EXPECT_EQ(Meta::PerformOperation(&handle, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Succeed);
    ASSERT_NE(handle.GetObjectInfo()->GetObject(), nullptr);
    EXPECT_EQ(handle.GetObject()->mLockCountSeenByDependencies, 1);
    EXPECT_EQ(handle.GetObjectInfo()->GetLockCount(), 0);
    EXPECT_EQ(Meta::PerformOperation(&empty, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Fail);
    EXPECT_EQ(Meta::PerformOperation(&missing, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Fail);
    EXPECT_EQ(missing.GetObjectInfo()->GetLockCount(), 0);
}

TEST_F(HandleTest, LoadingDependenciesOfAnObjectMadeInMemoryKeepsTheObject) {
    auto* made = NewTestObject<TestResource>();
    made->mValue = 8;
    Handle<TestResource> handle(HandleObjectInfo::Create("", GetMetaClassDescription<TestResource>(), made));
    MetaClassDescription* description = GetMetaClassDescription<Handle<TestResource>>();
    EXPECT_EQ(Meta::PerformOperation(&handle, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(handle.GetObject(), made);
    EXPECT_EQ(made->mValue, 8);
    EXPECT_FALSE(handle.HasLoadFailed());
}

TEST_F(HandleTest, AComputedValueComesFromTheCreatorTheAnimationLayerInstalls) {
    MetaClassDescription* description = GetMetaClassDescription<Handle<TestResource>>();
    void* made = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateComputedValue, &made),
              eMetaOp_Succeed);
    EXPECT_EQ(made, nullptr);

    static MetaClassDescription* sAskedFor = nullptr;
    static int sValue = 0;
    const ResourcesHooks previous = GetResourcesHooks();
    ResourcesHooks hooks = previous;
    hooks.mpCreateComputedValue = [](MetaClassDescription* handleDescription) -> void* {
        sAskedFor = handleDescription;
        return &sValue;
    };
    SetResourcesHooks(hooks);
    Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateComputedValue, &made);
    SetResourcesHooks(previous);
    EXPECT_EQ(made, &sValue);
    EXPECT_EQ(sAskedFor, description);
}

TEST_F(HandleTest, TheUntypedHandleStoresOnlyCacheEntriesAndReadsTheTypeFromTheExtension) {
    ObjectStreams streams;
    HandleBase cached(mCache.FindOrAddObjectInfo("cached.tres", nullptr));
    EXPECT_EQ(streams.Write(cached).mFile.mBody, NameBody("cached.tres"));
    HandleBase outside(HandleObjectInfo::Create("outside.tres", GetMetaClassDescription<TestResource>(), nullptr));
    EXPECT_EQ(streams.Write(outside).mFile.mBody, Bytes({0, 0, 0, 0}));

    HandleBase read;
    streams.ReadInto(read, NameBody("Read/Other.TOTH"));
    EXPECT_EQ(read.GetObjectName(), "read/other.toth");
    EXPECT_EQ(read.GetTypeDescription(), GetMetaClassDescription<TestOther>());
    // No type for the extension: a record cached under that name, of any type, else the null record.
    Handle<TestResource> odd;
    odd.SetObject("odd.unknownext");
    HandleBase any, none;
    streams.ReadInto(any, NameBody("ODD.unknownext"));
    EXPECT_EQ(any.GetObjectInfo(), odd.GetObjectInfo());
    streams.ReadInto(none, NameBody("never.unknownext"));
    EXPECT_EQ(none.GetObjectInfo(), ObjCacheMgr::GetNullObjectInfo());
}

TEST_F(HandleTest, TheUntypedHandleConvertsFromAnyHandleByRecord) {
    Handle<TestResource> source("source.tres");
    HandleBase target;
    EXPECT_EQ(Convert(target, source), eMetaOp_Succeed);
    EXPECT_EQ(target.GetObjectInfo(), source.GetObjectInfo());
}

TEST_F(HandleTest, HandleTypesAreNamedAfterTheirResourceType) {
    MetaClassDescription* handle = GetMetaClassDescription<Handle<TestResource>>();
    EXPECT_EQ(handle->GetTypeName(), "Handle<TestResource>");
    EXPECT_EQ(handle->mFlags & 0x20004u, 0x20004u);
    EXPECT_EQ(GetMetaClassDescription<HandleBase>()->GetTypeName(), "HandleBase");
}

TEST_F(HandleTest, AssigningAHandleItsOwnRecordKeepsTheCount) {
    Handle<TestResource> handle("self.tres");
    const int count = handle.GetObjectInfo()->GetHandleCount();
    Handle<TestResource>& alias = handle;
    handle = alias;
    handle.SetObjectInfo(handle.GetObjectInfo());
    EXPECT_EQ(handle.GetObjectInfo()->GetHandleCount(), count);
    Handle<TestResource> copy(handle);
    EXPECT_EQ(handle.GetObjectInfo()->GetHandleCount(), count + 1);
    Handle<TestResource> moved(std::move(copy));
    EXPECT_EQ(handle.GetObjectInfo()->GetHandleCount(), count + 1);
    EXPECT_TRUE(copy.IsEmpty());
}

} // namespace
