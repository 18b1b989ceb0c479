#include "propertyset/PropertySet.h"

#include "PropertyTestTypes.h"
#include "core/math/Vector3.h"
#include "meta/Long32.h"
#include "meta/MathTypes.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The stored forms of a set: the members, then the key section.
struct StoredSet {
    std::int32_t mVersion = 0;
    std::uint32_t mFlags = 0;
    std::string mParents; // the parent list's contents
    std::string mKeys;    // the key section's contents
};

std::uint32_t ReadLE32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])} << (8 * i);
    return value;
}

// Splits the body of a written file (a set at its start) into its parts.
StoredSet SplitBody(const std::string& body) {
    StoredSet stored;
    stored.mVersion = static_cast<std::int32_t>(ReadLE32(body, 0));
    stored.mFlags = ReadLE32(body, 4);
    const std::uint32_t parentsSize = ReadLE32(body, 8);
    stored.mParents = body.substr(12, parentsSize - 4);
    const std::size_t keysAt = 8 + parentsSize;
    const std::uint32_t keysSize = ReadLE32(body, keysAt);
    stored.mKeys = body.substr(keysAt + 4, keysSize - 4);
    return stored;
}

// A structure that holds a set among other members, as the engine holds its runtime preferences.
struct SetHolder {
    int mVolume = 0;
    PropertySet mPrefs;
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<SetHolder> b(description);
        b.Member<&SetHolder::mVolume>("mVolume");
        b.Member<&SetHolder::mPrefs>("mPrefs");
    }
};

} // namespace

META_TYPE_NAME(SetHolder, "struct SetHolder");

namespace {

class PropertySetSerializeTest : public PropertySetTest {
protected:
    // The body of the file written for the set.
    static std::string WrittenBody(PropertySet& set) {
        const std::string file = WriteFile(set);
        MemoryFileSystem files;
        files.mFiles["written.prop"] = file;
        return ReadStreamFile("written.prop").mBody;
    }
    static std::string Group(MetaClassDescription* type, const std::vector<std::pair<Symbol, std::string>>& keys) {
        std::string bytes = StoredSymbol(type->GetTypeSymbol()) + LE32(static_cast<std::uint32_t>(keys.size()));
        for (const auto& [key, value] : keys)
            bytes += StoredSymbol(key) + value;
        return bytes;
    }
};

TEST_F(PropertySetSerializeTest, IntAndFloatKeysWriteTwoGroupsWithKeysInSymbolOrder) {
    PropertySet set;
    const std::vector<const char*> names = {"Speed", "Alpha", "Zeta", "Height", "Count"};
    std::vector<Symbol> ints;
    std::vector<Symbol> floats;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Symbol key(names[i]);
        if (i % 2 == 0) {
            set.SetKeyValue<int>(key, static_cast<int>(i), true);
            ints.push_back(key);
        } else {
            set.SetKeyValue<float>(key, static_cast<float>(i) + 0.5f, true);
            floats.push_back(key);
        }
    }
    std::sort(ints.begin(), ints.end());
    std::sort(floats.begin(), floats.end());
    std::vector<std::pair<Symbol, std::string>> intKeys;
    for (const Symbol& key : ints)
        intKeys.emplace_back(key, LE32(static_cast<std::uint32_t>(*set.GetKeyValuePtr<int>(key, false))));
    std::vector<std::pair<Symbol, std::string>> floatKeys;
    for (const Symbol& key : floats)
        floatKeys.emplace_back(key, F32(*set.GetKeyValuePtr<float>(key, false)));

    MetaClassDescription* intType = GetMetaClassDescription<int>();
    MetaClassDescription* floatType = GetMetaClassDescription<float>();
    std::string groups = intType->mHash < floatType->mHash ? Group(intType, intKeys) + Group(floatType, floatKeys)
                                                           : Group(floatType, floatKeys) + Group(intType, intKeys);
    const StoredSet stored = SplitBody(WrittenBody(set));
    EXPECT_EQ(stored.mKeys, LE32(2) + groups);
    // Each Symbol takes its hash and the empty debug string's length.
    EXPECT_EQ(stored.mKeys.size(), 4u + 2u * (12u + 4u) + names.size() * (12u + 4u));

    PropertySet empty;
    EXPECT_EQ(SplitBody(WrittenBody(empty)).mKeys, LE32(0));
}

// Thousands of keys of number, text and vector types: every group holds its keys in symbol
// order with their values' stored forms, whatever order the keys were set in.
TEST_F(PropertySetSerializeTest, ThousandsOfKeysOfManyTypesWriteEachGroupInSymbolOrder) {
    PropertySet set;
    struct Typed {
        MetaClassDescription* mpType;
        std::vector<std::pair<Symbol, std::string>> mKeys;
    };
    std::vector<Typed> groups = {
        {GetMetaClassDescription<int>(), {}},    {GetMetaClassDescription<float>(), {}},
        {GetMetaClassDescription<bool>(), {}},   {GetMetaClassDescription<std::uint64_t>(), {}},
        {GetMetaClassDescription<double>(), {}}, {GetMetaClassDescription<String>(), {}},
        {GetMetaClassDescription<Vector3>(), {}}};
    for (int i = 0; i < 3000; ++i) {
        const Symbol key(("key" + std::to_string((i * 7919) % 3001)).c_str());
        const std::size_t group = static_cast<std::size_t>(i) % groups.size();
        std::string stored;
        switch (group) {
        case 0:
            set.SetKeyValue<int>(key, -i, true);
            stored = LE32(static_cast<std::uint32_t>(-i));
            break;
        case 1:
            set.SetKeyValue<float>(key, static_cast<float>(i) * 0.25f, true);
            stored = F32(static_cast<float>(i) * 0.25f);
            break;
        case 2:
            set.SetKeyValue<bool>(key, i % 4 == 2, true);
            stored = i % 4 == 2 ? "1" : "0";
            break;
        case 3:
            set.SetKeyValue<std::uint64_t>(key, std::uint64_t{0x0102030405060708} * static_cast<std::uint64_t>(i),
                                           true);
            stored = LE64(std::uint64_t{0x0102030405060708} * static_cast<std::uint64_t>(i));
            break;
        case 4:
            set.SetKeyValue<double>(key, static_cast<double>(i) / 3.0, true);
            stored = LE64(std::bit_cast<std::uint64_t>(static_cast<double>(i) / 3.0));
            break;
        case 5:
            set.SetKeyValue<String>(key, String(std::to_string(i).c_str()), true);
            stored = LE32(static_cast<std::uint32_t>(std::to_string(i).size())) + std::to_string(i);
            break;
        default:
            set.SetKeyValue<Vector3>(key, Vector3(static_cast<float>(i), 1.0f, -2.0f), true);
            stored = F32s({static_cast<float>(i), 1.0f, -2.0f});
        }
        groups[group].mKeys.emplace_back(key, stored);
    }
    std::sort(groups.begin(), groups.end(),
              [](const Typed& a, const Typed& b) { return a.mpType->mHash < b.mpType->mHash; });
    std::string expected = LE32(static_cast<std::uint32_t>(groups.size()));
    for (Typed& group : groups) {
        std::sort(group.mKeys.begin(), group.mKeys.end());
        expected += Group(group.mpType, group.mKeys);
    }
    const StoredSet stored = SplitBody(WrittenBody(set));
    EXPECT_EQ(stored.mKeys.size(), expected.size());
    EXPECT_TRUE(stored.mKeys == expected) << "the key section differs";
}

// Writes one after another on one thread, large and small, and a set whose values are sets (each
// written while its holder's write is under way): every key section is exactly its own keys,
// with nothing of an earlier or enclosing write in it.
TEST_F(PropertySetSerializeTest, SetsWrittenInTurnAndInsideEachOtherHoldOnlyTheirOwnKeys) {
    // count int keys named prefix0, prefix1, ...; the expected section beside the set.
    struct Written {
        PropertySet set;
        std::string section;
    };
    const auto intKeys = [](Written& written, const std::string& prefix, int count) {
        std::vector<std::pair<Symbol, std::string>> keys;
        for (int i = 0; i < count; ++i) {
            const Symbol key((prefix + std::to_string(i)).c_str());
            written.set.SetKeyValue<int>(key, i * 3 + 1, true);
            keys.emplace_back(key, LE32(static_cast<std::uint32_t>(i * 3 + 1)));
        }
        std::sort(keys.begin(), keys.end());
        written.section = LE32(count > 0 ? 1 : 0) + (count > 0 ? Group(GetMetaClassDescription<int>(), keys) : "");
    };
    Written large;
    intKeys(large, "large", 4000);
    Written small;
    intKeys(small, "small", 2);
    Written empty;
    intKeys(empty, "none", 0);
    // The holder: its own int keys and two keys holding sets of their own.
    Written inner;
    intKeys(inner, "inner", 700);
    Written holder;
    intKeys(holder, "outer", 900);
    const std::string innerForm = WrittenBody(inner.set);
    std::vector<std::pair<Symbol, std::string>> setKeys = {{Symbol("childA"), innerForm},
                                                           {Symbol("childB"), innerForm}};
    std::sort(setKeys.begin(), setKeys.end());
    for (const auto& [key, form] : setKeys)
        holder.set.SetKeyValue<PropertySet>(key, inner.set, true);
    MetaClassDescription* intType = GetMetaClassDescription<int>();
    MetaClassDescription* setType = GetMetaClassDescription<PropertySet>();
    const std::string outerInts = holder.section.substr(4);
    holder.section = LE32(2) + (intType->mHash < setType->mHash ? outerInts + Group(setType, setKeys)
                                                                : Group(setType, setKeys) + outerInts);

    for (Written* written : {&large, &small, &holder, &empty, &large, &holder, &small}) {
        const StoredSet stored = SplitBody(WrittenBody(written->set));
        EXPECT_EQ(stored.mKeys.size(), written->section.size());
        EXPECT_TRUE(stored.mKeys == written->section) << "the key section differs";
    }
}

// Every plain number type, two keys each: the value's bytes at the type's own width (a bool as
// the character '1' or '0'), after each key's hash and empty text.
TEST_F(PropertySetSerializeTest, EveryPlainNumberTypeStoresItsValuesAtItsWidth) {
    PropertySet set;
    struct Typed {
        MetaClassDescription* mpType;
        std::vector<std::pair<Symbol, std::string>> mKeys;
    };
    std::vector<Typed> groups;
    // Sets the key typeName0, typeName1 to the values; stored are the expected bytes of each.
    const auto add = [&set, &groups]<class T>(const char* name, std::initializer_list<T> values,
                                              std::initializer_list<std::string> stored) {
        Typed group{GetMetaClassDescription<T>(), {}};
        auto bytes = stored.begin();
        int i = 0;
        for (const T value : values) {
            const Symbol key((std::string(name) + std::to_string(i++)).c_str());
            set.SetKeyValue<T>(key, value, true);
            group.mKeys.emplace_back(key, *bytes++);
        }
        std::sort(group.mKeys.begin(), group.mKeys.end());
        groups.push_back(std::move(group));
    };
    add.operator()<bool>("bool", {true, false}, {"1", "0"});
    add.operator()<char>("char", {'A', '\x80'}, {"A", "\x80"});
    add.operator()<unsigned char>("uchar", {200, 0}, {"\xC8", std::string(1, '\0')});
    add.operator()<short>("short", {-2, 0x1234}, {"\xFE\xFF", "\x34\x12"});
    add.operator()<unsigned short>("ushort", {0xABCD, 1}, {"\xCD\xAB", std::string("\x01\0", 2)});
    add.operator()<int>("int", {-5, 0x01020304}, {LE32(0xFFFFFFFB), LE32(0x01020304)});
    add.operator()<unsigned int>("uint", {0x89ABCDEF, 0}, {LE32(0x89ABCDEF), LE32(0)});
    add.operator()<long32>("long", {long32(-1), long32(300)}, {LE32(0xFFFFFFFF), LE32(300)});
    add.operator()<ulong32>("ulong", {ulong32(7), ulong32(0x80000000)}, {LE32(7), LE32(0x80000000)});
    add.operator()<std::uint64_t>("u64", {0x0102030405060708, 9}, {LE64(0x0102030405060708), LE64(9)});
    add.operator()<float>("float", {1.5f, -0.0f}, {F32(1.5f), F32(-0.0f)});
    add.operator()<double>("double", {0.1, -2.0}, {LE64(0x3FB999999999999A), LE64(0xC000000000000000)});

    std::sort(groups.begin(), groups.end(),
              [](const Typed& a, const Typed& b) { return a.mpType->mHash < b.mpType->mHash; });
    std::string expected = LE32(static_cast<std::uint32_t>(groups.size()));
    for (const Typed& group : groups)
        expected += Group(group.mpType, group.mKeys);
    EXPECT_EQ(SplitBody(WrittenBody(set)).mKeys, expected);
}

TEST_F(PropertySetSerializeTest, AVersionBelowOneIsWrittenAsOneAndHigherVersionsStay) {
    for (const auto& [version, written] : std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {-3, 1}, {5, 5}}) {
        SCOPED_TRACE(version);
        PropertySet set;
        set.mPropVersion = version;
        EXPECT_EQ(SplitBody(WrittenBody(set)).mVersion, written);
        PropertySet read;
        EXPECT_EQ(ReadFile(read, WriteFile(set)), 0u);
        EXPECT_EQ(read.mPropVersion, written);
    }
}

TEST_F(PropertySetSerializeTest, ASetReadsBackAsItWasWritten) {
    Handle<PropertySet> parent = MakeSet("Base.prop");
    Of(parent).SetKeyValue<int>(Symbol("inherited"), 1, true);
    PropertySet set;
    ASSERT_TRUE(set.AddParent(parent, false));
    set.mPropertyFlags.Set(0x8000);
    set.SetKeyValue<int>(Symbol("int"), -7, true);
    set.SetKeyValue<float>(Symbol("float"), 2.5f, true);
    set.SetKeyValue<bool>(Symbol("bool"), true, true);
    set.SetKeyValue<String>(Symbol("text"), String("words"), true);
    set.SetKeyValue<Vector3>(Symbol("position"), Vector3(1.0f, 2.0f, 3.0f), true);
    set.SetKeyValue<Handle<PropertySet>>(Symbol("link"), parent, true);
    const std::string file = WriteFile(set);

    PropertySet read;
    MetaOpResult result = eMetaOp_Fail;
    ASSERT_EQ(ReadFile(read, file, &result), 0u);
    EXPECT_EQ(result, eMetaOp_Succeed);
    EXPECT_EQ(*read.GetKeyValuePtr<int>(Symbol("int"), false), -7);
    EXPECT_EQ(*read.GetKeyValuePtr<float>(Symbol("float"), false), 2.5f);
    EXPECT_TRUE(*read.GetKeyValuePtr<bool>(Symbol("bool"), false));
    EXPECT_EQ(*read.GetKeyValuePtr<String>(Symbol("text"), false), "words");
    EXPECT_EQ(read.GetKeyValuePtr<Vector3>(Symbol("position"), false)->y, 2.0f);
    EXPECT_TRUE(read.GetKeyValuePtr<Handle<PropertySet>>(Symbol("link"), false)->EqualTo(parent));
    ASSERT_EQ(read.GetParentList().size(), 1u);
    EXPECT_EQ(read.GetParentList().front().GetObjectName(), "base.prop");
    EXPECT_TRUE(read.mPropertyFlags.Test(0x8000));
    // Read outside any property-set load, it links to its parents at once.
    EXPECT_EQ(Of(parent).GetChildCount(), 2);
    EXPECT_EQ(*read.GetKeyValuePtr<int>(Symbol("inherited"), true), 1);
    EXPECT_EQ(WriteFile(read), file);
}

TEST_F(PropertySetSerializeTest, ASetThatCannotBeSerializedWritesNothingAndSaysSo) {
    Handle<PropertySet> handle = MakeSet("Fixed.prop");
    Of(handle).mPropertyFlags.Set(PropertySet::kFlagNotSerializable);
    Of(handle).SetKeyValue<int>(Symbol("kept"), 1, true);
    EXPECT_EQ(WrittenBody(Of(handle)), "");
    EXPECT_TRUE(mConsole.HasLine(0, "Cannot serialize \"fixed.prop\".\n"));
    // Not handled: a structure holding the set still saves, without it.
    MetaOpResult written = eMetaOp_Succeed;
    WriteFile(Of(handle), &written);
    EXPECT_EQ(written, eMetaOp_NotHandled);

    // Nor is anything read into it.
    PropertySet source;
    source.SetKeyValue<int>(Symbol("new"), 2, true);
    mConsole.Clear();
    MetaOpResult result = eMetaOp_Fail;
    ReadFile(Of(handle), WriteFile(source), &result);
    EXPECT_EQ(result, eMetaOp_NotHandled);
    EXPECT_FALSE(Of(handle).ExistKey(Symbol("new"), false));
    EXPECT_TRUE(mConsole.HasLine(0, "Cannot serialize \"fixed.prop\".\n"));
}

// The mark comes from the engine only: a file carrying it gives a set that writes itself in
// full, so what holds it (a scene's agent records) saves a file that reads back.
TEST_F(PropertySetSerializeTest, TheNeverWrittenMarkOfAFileIsNotTakenSoTheSetSavesAndReadsBack) {
    const std::string keys = LE32(1) + Group(GetMetaClassDescription<int>(), {{Symbol("kept"), LE32(7)}});
    const std::uint32_t fileFlags = PropertySet::kFlagNotSerializable | 0x10;
    PropertySet set;
    ASSERT_EQ(ReadFile(set, HandFile(1, fileFlags, {}, keys)), 0u);
    EXPECT_EQ(*set.GetKeyValuePtr<int>(Symbol("kept"), false), 7);
    EXPECT_FALSE(set.mPropertyFlags.Test(PropertySet::kFlagNotSerializable));
    EXPECT_TRUE(set.mPropertyFlags.Test(0x10));

    MetaOpResult written = eMetaOp_Fail;
    const std::string file = WriteFile(set, &written);
    EXPECT_EQ(written, eMetaOp_Succeed);
    EXPECT_EQ(SplitBody(WrittenBody(set)).mFlags, 0x10u);
    PropertySet back;
    MetaOpResult read = eMetaOp_Fail;
    EXPECT_EQ(ReadFile(back, file, &read), 0u);
    EXPECT_EQ(read, eMetaOp_Succeed);
    EXPECT_EQ(*back.GetKeyValuePtr<int>(Symbol("kept"), false), 7);
    EXPECT_FALSE(mConsole.HasLineContaining("Cannot serialize"));
}

TEST_F(PropertySetSerializeTest, AStructureHoldingASetThatCannotBeSerializedStillSaves) {
    SetHolder holder;
    holder.mVolume = 7;
    holder.mPrefs.mPropertyFlags.Set(PropertySet::kFlagNotSerializable);
    holder.mPrefs.SetKeyValue<int>(Symbol("runtime only"), 1, true);
    MemoryFileSystem files;
    MetaStream stream;
    ASSERT_TRUE(stream.Open("mem/holder.bin", MetaStream::eModeWrite));
    EXPECT_EQ(Meta::PerformSerialize(&holder, GetMetaClassDescription<SetHolder>(), nullptr, stream), eMetaOp_Succeed);
    EXPECT_FALSE(stream.HasFailed());
    ASSERT_TRUE(stream.Close());
    // The volume, then the set's member block with nothing in it.
    EXPECT_EQ(ReadStreamFile("holder.bin").mBody, LE32(7) + LE32(4));
    EXPECT_TRUE(mConsole.HasLineContaining("Cannot serialize"));
}

TEST_F(PropertySetSerializeTest, AGroupOfAnUnknownTypeKeepsTheKeysBeforeItAndFailsTheStream) {
    const std::string keys = LE32(3) + Group(GetMetaClassDescription<int>(), {{Symbol("before"), LE32(4)}}) +
                             StoredSymbol("class NoSuchType") + LE32(1) + StoredSymbol("lost") + LE32(5) +
                             Group(GetMetaClassDescription<int>(), {{Symbol("after"), LE32(6)}});
    PropertySet set;
    MemoryFileSystem files;
    files.mFiles["unknown.prop"] = HandFile(1, 0x8000, {}, keys);
    MetaStream stream;
    ASSERT_TRUE(stream.Open("unknown.prop", MetaStream::eModeRead));
    EXPECT_EQ(Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
    EXPECT_NE(stream.GetErrorFlags() & kMetaStreamErrorFailed, 0u);
    // The rest of the key section is skipped: what follows the set is read from its place.
    EXPECT_EQ(stream.GetBytesLeft(), 0u);
    EXPECT_EQ(*set.GetKeyValuePtr<int>(Symbol("before"), false), 4);
    EXPECT_FALSE(set.ExistKey(Symbol("lost"), false));
    EXPECT_FALSE(set.ExistKey(Symbol("after"), false));
    EXPECT_FALSE(set.mPropertyFlags.Test(PropertySet::kFlagLoadedFromFile));
    EXPECT_TRUE(mConsole.HasLineContaining("(key group 1); the rest of the set is skipped."));
}

TEST_F(PropertySetSerializeTest, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsMade) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"groups", LE32(0xFFFFFFFF)},
        {"keys", LE32(1) + StoredSymbol(GetMetaClassDescription<int>()->GetTypeSymbol()) + LE32(0x40000000) +
                     StoredSymbol("one") + LE32(1)},
        {"keys of version 0", LE32(1) + Text("int") + LE32(3) + Text("a") + LE32(1)},
    };
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        mConsole.Clear();
        PropertySet set;
        const bool version0 = name == "keys of version 0";
        EXPECT_NE(ReadFile(set, HandFile(version0 ? 0 : 1, 0, {}, keys)) & kMetaStreamErrorFailed, 0u);
        Set<Symbol> read;
        set.GetKeys(read, false);
        EXPECT_TRUE(read.empty());
        EXPECT_TRUE(mConsole.HasLineContaining("do not fit the bytes left"));
    }
}

TEST_F(PropertySetSerializeTest, AFileCutShortInsideTheKeyCountsAnswersFailure) {
    const std::string keys = LE32(1) + StoredSymbol(GetMetaClassDescription<int>()->GetTypeSymbol()) + LE32(1) +
                             StoredSymbol("one") + LE32(1);
    const std::string file = HandFile(1, 0, {}, keys);
    // Cut inside the group count, and inside the key count of the group.
    for (std::size_t kept : {std::size_t{2}, std::size_t{18}}) {
        SCOPED_TRACE(kept);
        PropertySet set;
        MetaOpResult result = eMetaOp_Succeed;
        EXPECT_EQ(ReadFile(set, file.substr(0, file.size() - keys.size() + kept), &result), kMetaStreamErrorFailed);
        EXPECT_EQ(result, eMetaOp_Fail);
        EXPECT_FALSE(set.ExistKey(Symbol("one"), false));
    }
}

TEST_F(PropertySetSerializeTest, TheSetStoredAfterTheKeysOfFlag0x400IsReadAndThrownAway) {
    PropertySet inner;
    inner.SetKeyValue<int>(Symbol("inner"), 1, true);
    const StoredSet stored = SplitBody(WrittenBody(inner));
    const std::string innerForm = LE32(1) + LE32(0) + Block(stored.mParents) + Block(stored.mKeys);
    const std::string keys = LE32(1) + Group(GetMetaClassDescription<int>(), {{Symbol("outer"), LE32(2)}}) + innerForm;

    PropertySet set;
    MetaOpResult result = eMetaOp_Fail;
    EXPECT_EQ(ReadFile(set, HandFile(1, 0x400, {}, keys), &result), 0u);
    EXPECT_EQ(result, eMetaOp_Succeed);
    EXPECT_TRUE(set.ExistKey(Symbol("outer"), false));
    EXPECT_FALSE(set.ExistKey(Symbol("inner"), false));
}

TEST_F(PropertySetSerializeTest, Flag0x400IsNotWrittenSinceNoSetFollowsTheKeys) {
    PropertySet set;
    set.mPropertyFlags.Set(PropertySet::kFlagReadExtraSet | 0x10);
    set.SetKeyValue<int>(Symbol("key"), 1, true);
    EXPECT_EQ(SplitBody(WrittenBody(set)).mFlags, 0x10u);
    EXPECT_TRUE(set.mPropertyFlags.Test(PropertySet::kFlagReadExtraSet));
    PropertySet read;
    EXPECT_EQ(ReadFile(read, WriteFile(set)), 0u);
    EXPECT_TRUE(read.ExistKey(Symbol("key"), false));
}

TEST_F(PropertySetSerializeTest, SetsNestedBeyondTheLimitFailTheStream) {
    // Each level asks for one more set after its keys.
    std::string form = LE32(1) + LE32(0) + Block(LE32(0)) + Block(LE32(0));
    for (int level = 0; level < 100; ++level)
        form = LE32(1) + LE32(0x400) + Block(LE32(0)) + Block(LE32(0) + form);
    PropertySet set;
    const std::string file = StreamFile(
        {CurrentClass(GetMetaClassDescription<PropertySet>()), CurrentClass(GetMetaClassDescription<Flags>())}, form);
    EXPECT_NE(ReadFile(set, file) & kMetaStreamErrorFailed, 0u);
    EXPECT_TRUE(mConsole.HasLineContaining("Property sets are nested more than 64 deep."));
}

class PropertySetLoadTest : public PropertySetSerializeTest {
protected:
    ~PropertySetLoadTest() override { ProbeValue::sProbe = nullptr; }
};

TEST_F(PropertySetLoadTest, ASetWhoseParentIsNotLoadedLinksBothInOnePostLoadPhase) {
    mData.AddFile("a.prop", HandFile(1, 0, {"b.prop"}, LE32(0)));
    mData.AddFile("b.prop", HandFile(1, 0, {"c.prop"}, LE32(0)));
    mData.AddFile(
        "c.prop",
        HandFile(1, 0, {}, LE32(1) + Group(GetMetaClassDescription<ProbeValue>(), {{Symbol("probe"), LE32(7)}})));
    // While c loads (b links to its parent, late in the phase) b still waits in the queue,
    // locked in the cache.
    int depthSeen = -1;
    std::uint32_t bFlagsSeen = 0;
    int bLocksSeen = -1;
    ProbeValue::sProbe = [&] {
        depthSeen = PropertySet::GetPostLoadDepth();
        HandleObjectInfo* b = mCache.FindCachedObject("b.prop");
        if (b->GetObject() != nullptr)
            bFlagsSeen = static_cast<PropertySet*>(b->GetObject())->mPropertyFlags.mFlags;
        bLocksSeen = b->GetLockCount();
    };

    Handle<PropertySet> a("a.prop");
    PropertySet* set = a.GetObject();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(depthSeen, 2);
    EXPECT_EQ(bFlagsSeen & (PropertySet::kFlagPostLoadQueued | PropertySet::kFlagPostLoadLocked),
              PropertySet::kFlagPostLoadQueued | PropertySet::kFlagPostLoadLocked);
    EXPECT_EQ(bLocksSeen, 2); // the queue's lock and a's, its child

    EXPECT_EQ(PropertySet::GetPostLoadDepth(), 0);
    EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 0);
    HandleObjectInfo* b = mCache.FindCachedObject("b.prop");
    HandleObjectInfo* c = mCache.FindCachedObject("c.prop");
    ASSERT_NE(b->GetObject(), nullptr);
    ASSERT_NE(c->GetObject(), nullptr);
    auto* bSet = static_cast<PropertySet*>(b->GetObject());
    auto* cSet = static_cast<PropertySet*>(c->GetObject());
    EXPECT_EQ(bSet->mPropertyFlags.mFlags & (PropertySet::kFlagPostLoadQueued | PropertySet::kFlagPostLoadLocked), 0u);
    EXPECT_EQ(b->GetLockCount(), 1);
    EXPECT_EQ(c->GetLockCount(), 1);
    EXPECT_EQ(a.GetObjectInfo()->GetLockCount(), 0);
    ASSERT_EQ(bSet->GetChildCount(), 1);
    EXPECT_EQ(bSet->GetChild(0), set);
    ASSERT_EQ(cSet->GetChildCount(), 1);
    EXPECT_EQ(cSet->GetChild(0), bSet);
    ASSERT_NE(set->GetKeyValuePtr<ProbeValue>(Symbol("probe"), true), nullptr);
    EXPECT_EQ(set->GetKeyValuePtr<ProbeValue>(Symbol("probe"), true)->mValue, 7);
}

TEST_F(PropertySetLoadTest, ASetThatDiesWhileWaitingInTheQueueLeavesIt) {
    // A set held as a value waits in the queue; the load of its holder then fails, which
    // destroys both.
    const std::string inner = LE32(1) + LE32(0) + Block(LE32(1) + Text("e.prop")) + Block(LE32(0));
    const std::string keys = LE32(2) + StoredSymbol(GetMetaClassDescription<PropertySet>()->GetTypeSymbol()) + LE32(1) +
                             StoredSymbol("inner") + inner + StoredSymbol("class NoSuchType") + LE32(0);
    mData.AddFile("d.prop", HandFile(1, 0, {}, keys));
    Handle<PropertySet> d("d.prop");
    EXPECT_EQ(d.GetObject(), nullptr);
    EXPECT_TRUE(d.HasLoadFailed());
    EXPECT_EQ(PropertySet::GetPostLoadDepth(), 0);
    EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 0);
}

TEST_F(PropertySetLoadTest, ParentsThatNameEachOtherDoNotHangLookupsOrNotices) {
    mData.AddFile("x.prop", HandFile(1, 0, {"y.prop"}, LE32(0)));
    mData.AddFile("y.prop", HandFile(1, 0, {"x.prop", "y.prop"},
                                     LE32(1) + Group(GetMetaClassDescription<int>(), {{Symbol("y"), LE32(1)}})));
    Handle<PropertySet> x("x.prop");
    Handle<PropertySet> y("y.prop");
    ASSERT_NE(x.GetObject(), nullptr);
    ASSERT_NE(y.GetObject(), nullptr);
    // Close the loop both ways.
    Of(y).RegisterWithParents();
    EXPECT_EQ(Of(x).GetChildCount(), 1);

    EXPECT_EQ(Of(x).GetKeyValuePtr(Symbol("missing"), true), nullptr);
    EXPECT_EQ(*Of(x).GetKeyValuePtr<int>(Symbol("y"), true), 1);
    Set<Symbol> keys;
    Of(x).GetKeys(keys, true);
    EXPECT_EQ(keys.size(), 1u);
    Set<Handle<PropertySet>> parents;
    Of(x).GetParents(parents, true);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_TRUE(Of(x).GetKeyOriginHandle(Symbol("y")).EqualTo(y));
    EXPECT_FALSE(Of(x).AddParent(y, false));

    // A change of x goes round the loop once.
    Of(x).SetKeyValue<int>(Symbol("z"), 2, true);
    Of(x).ProcessModifications(true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(*Of(y).GetKeyValuePtr<int>(Symbol("z"), true), 2);

    // Let the loop go, so the cache can unload both.
    Of(y).ClearParents();
    Of(x).ClearParents();
}

} // namespace

// Two sets read inside a batch (as a scene reads its agent records) wait until the batch ends,
// then link to their parents in read order; nested batches link at the outermost end.
TEST_F(PropertySetLoadTest, SetsReadInsideABatchLinkToTheirParentsWhenTheOutermostBatchEnds) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    const std::string file = HandFile(1, 0, {"parent.prop"}, LE32(0));
    PropertySet first;
    PropertySet second;
    {
        PropertySet::PostLoadBatch outer;
        {
            PropertySet::PostLoadBatch inner;
            EXPECT_EQ(PropertySet::GetPostLoadDepth(), 2);
            EXPECT_EQ(ReadFile(first, file), 0u);
            EXPECT_EQ(ReadFile(second, file), 0u);
        }
        EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 2);
        EXPECT_EQ(Of(parent).GetChildCount(), 0);
    }
    EXPECT_EQ(PropertySet::GetPostLoadDepth(), 0);
    EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 0);
    ASSERT_EQ(Of(parent).GetChildCount(), 2);
    EXPECT_EQ(Of(parent).GetChild(0), &first);
    EXPECT_EQ(Of(parent).GetChild(1), &second);
}

class FindOrCreatePropertySetTest : public PropertySetTest {};

TEST_F(FindOrCreatePropertySetTest, ACachedSetOrOneWhoseFileLoadsIsFound) {
    Handle<PropertySet> cached = MakeSet("cached.prop");
    Of(cached).SetKeyValue(Symbol("kept"), 3, true);
    EXPECT_EQ(FindOrCreatePropertySet("CACHED.prop").GetObject(), cached.GetObject());

    mData.AddFile("on disk", HandFile(1, 0, {},
                                      LE32(1) + StoredSymbol(GetMetaClassDescription<int>()->GetTypeSymbol()) +
                                          LE32(1) + StoredSymbol("read") + LE32(9)));
    Handle<PropertySet> read = FindOrCreatePropertySet("on disk");
    ASSERT_NE(read.GetObject(), nullptr);
    EXPECT_EQ(*Of(read).GetKeyValuePtr<int>(Symbol("read"), false), 9);
}

// Runtime sets have no file: the missing file makes a new empty set without a failed load.
TEST_F(FindOrCreatePropertySetTest, AMissingOrFailedFileGivesANewEmptySetCachedUnderTheName) {
    Handle<PropertySet> made = FindOrCreatePropertySet("\"Guard:Room\" Runtime Properties");
    ASSERT_NE(made.GetObject(), nullptr);
    EXPECT_EQ(mCache.FindCachedObject("\"guard:room\" runtime properties"), made.GetObjectInfo());
    EXPECT_FALSE(mConsole.HasLineContaining("Failed to load"));
    EXPECT_EQ(FindOrCreatePropertySet("\"Guard:Room\" Runtime Properties").GetObject(), made.GetObject());

    mData.AddFile("broken.prop", "not a stream");
    Handle<PropertySet> broken("broken.prop");
    EXPECT_EQ(broken.GetObject(), nullptr);
    ASSERT_TRUE(broken.HasLoadFailed());
    Handle<PropertySet> replaced = FindOrCreatePropertySet("broken.prop");
    EXPECT_EQ(replaced.GetObjectInfo(), broken.GetObjectInfo());
    ASSERT_NE(replaced.GetObject(), nullptr);
    EXPECT_FALSE(replaced.HasLoadFailed());
}

TEST_F(FindOrCreatePropertySetTest, ANameCachedAsAnotherTypeOrNoCacheGivesNothing) {
    MetaClassDescription* intType = GetMetaClassDescription<int>();
    mCache.AddCachedObject(String("number"), intType->New(), intType);
    EXPECT_TRUE(FindOrCreatePropertySet("number").IsEmpty());
    EXPECT_TRUE(FindOrCreatePropertySet("").IsEmpty());
    mpCache.reset();
    EXPECT_TRUE(FindOrCreatePropertySet("anything").IsEmpty());
}
