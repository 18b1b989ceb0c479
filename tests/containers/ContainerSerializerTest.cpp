// Reads of containers whose stored count the data cannot back: hostile or cut-short streams.
#include "containers/ContainerSerializer.h"

#include "ContainerTestTypes.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "meta/MetaClassBuilder.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kMax = ContainerSerializer::kMaxElementsWithoutBytes;

struct Outcome {
    ObjectStreams::Read mRead;
    std::vector<std::uint32_t> mValues; // a map's as key, value, key, value ...
    int mCapacity = -1;                 // arrays only
};

template <class Container> std::vector<std::uint32_t> Values(const Container& container) {
    std::vector<std::uint32_t> values;
    for (const Word& word : container)
        values.push_back(word.mValue);
    return values;
}

// One container kind, holding the element 7 (a map: 7 -> 7) before the read.
struct Kind {
    const char* mpTypeName;
    std::function<Outcome(ObjectStreams&, const std::string&)> mRead;
    std::vector<std::uint32_t> mUnchanged;
    std::vector<std::uint32_t> mWithOneAndTwo; // after reading the elements 1 and 2 (the entry 1 -> 2)
};

std::vector<Kind> Kinds() {
    return {
        {"DCArray<Word>",
         [](ObjectStreams& streams, const std::string& body) {
             DCArray<Word> array;
             array.AddNewElement()->mValue = 7;
             Outcome outcome;
             outcome.mRead = streams.ReadInto(array, body);
             outcome.mValues = Values(array);
             outcome.mCapacity = array.GetCapacity();
             return outcome;
         },
         {7},
         {7, 1, 2}},
        {"DArray<Word>",
         [](ObjectStreams& streams, const std::string& body) {
             DArray<Word> array;
             array.Add(Word{7});
             Outcome outcome;
             outcome.mRead = streams.ReadInto(array, body);
             outcome.mValues = Values(array);
             outcome.mCapacity = array.GetCapacity();
             return outcome;
         },
         {7},
         {7, 1, 2}},
        {"List<Word>",
         [](ObjectStreams& streams, const std::string& body) {
             List<Word> list;
             list.push_back(Word{7});
             Outcome outcome;
             outcome.mRead = streams.ReadInto(list, body);
             outcome.mValues = Values(list);
             return outcome;
         },
         {7},
         {7, 1, 2}},
        {"Set<Word,less<Word>>",
         [](ObjectStreams& streams, const std::string& body) {
             Set<Word> set;
             set.insert(Word{7});
             Outcome outcome;
             outcome.mRead = streams.ReadInto(set, body);
             outcome.mValues = Values(set);
             return outcome;
         },
         {7},
         {1, 2, 7}},
        {"Map<Word,Word,less<Word>>",
         [](ObjectStreams& streams, const std::string& body) {
             Map<Word, Word> map;
             map[Word{7}] = Word{7};
             Outcome outcome;
             outcome.mRead = streams.ReadInto(map, body);
             for (const auto& [key, value] : map) {
                 outcome.mValues.push_back(key.mValue);
                 outcome.mValues.push_back(value.mValue);
             }
             return outcome;
         },
         {7, 7},
         {1, 2, 7, 7}},
    };
}

// A record holding an array of its own kind, stored as that array. Reading one notes how many
// array slots the chain of records being read holds at that moment, from sRoot down through the
// last element of each array.
struct Branch {
    static void RegisterMetaClass(MetaClassDescription* description);
    static const DCArray<Branch>* sRoot;
    static std::int64_t sPeakSlots;
    DCArray<Branch> mChildren;
};

} // namespace

META_TYPE_NAME(Branch, "struct Branch");

namespace {

const DCArray<Branch>* Branch::sRoot = nullptr;
std::int64_t Branch::sPeakSlots = 0;

MetaOpResult BranchSerialize(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    std::int64_t slots = 0;
    for (const DCArray<Branch>* level = Branch::sRoot; level != nullptr;) {
        slots += level->GetCapacity();
        level = level->IsEmpty() ? nullptr : &(*level)[level->GetSize() - 1].mChildren;
    }
    Branch::sPeakSlots = std::max(Branch::sPeakSlots, slots);
    return Meta::PerformOperation(&static_cast<Branch*>(object)->mChildren,
                                  ::GetMetaClassDescription<DCArray<Branch>>(), nullptr, eMetaOpSerialize, userData);
}

void Branch::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Branch>(description).Operation<eMetaOpSerialize>(&BranchSerialize);
}

// A record holding an array of its own kind inside a section, as records read by the default
// walk hold their members. Counts the records read.
struct Boxed {
    static void RegisterMetaClass(MetaClassDescription* description);
    static int sReads;
    DCArray<Boxed> mChildren;
};

} // namespace

META_TYPE_NAME(Boxed, "struct Boxed");

namespace {

int Boxed::sReads = 0;

MetaOpResult BoxedSerialize(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* stream = static_cast<MetaStream*>(userData);
    ++Boxed::sReads;
    stream->BeginBlock();
    const MetaOpResult result =
        Meta::PerformOperation(&static_cast<Boxed*>(object)->mChildren, ::GetMetaClassDescription<DCArray<Boxed>>(),
                               nullptr, eMetaOpSerialize, userData);
    stream->EndBlock();
    return result;
}

void Boxed::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Boxed>(description).Operation<eMetaOpSerialize>(&BoxedSerialize);
}

bool IsReadPastTheEndLine(const ConsoleLine& line) {
    return line.level == 0 && line.channel == "FileSystem" &&
           line.text.find("read past the end of the data") != std::string::npos;
}

} // namespace

TEST(ContainerSerializer, AHugeCountWithEightBytesLeftFailsWithoutABigAllocation) {
    // A million would be granted by the heap, so the capacity shows what was reserved.
    for (const std::uint32_t count : {0x7FFFFFFFu, 1000000u})
        for (const Kind& kind : Kinds()) {
            SCOPED_TRACE(kind.mpTypeName + std::string(" ") + std::to_string(count));
            const std::string body = LE32(count) + LE32(1) + LE32(2);
            ConsoleRecorder console;
            ObjectStreams streams;
            const Outcome outcome = kind.mRead(streams, body);
            EXPECT_EQ(outcome.mRead.mResult, eMetaOp_Fail);
            EXPECT_EQ(outcome.mRead.mErrorFlags, kMetaStreamErrorFailed);
            // What the data held is kept; the element that ran into the end is not.
            EXPECT_EQ(outcome.mValues, kind.mWithOneAndTwo);
            // At most the bytes left were reserved.
            if (outcome.mCapacity >= 0) {
                EXPECT_LE(outcome.mCapacity, 16);
            }
            ASSERT_EQ(console.Lines().size(), 1u);
            EXPECT_TRUE(IsReadPastTheEndLine(console.Lines()[0])) << console.Lines()[0];
        }
}

TEST(ContainerSerializer, ACountOfTwoToTheThirtyFirstIsNegativeAndChangesNothing) {
    const std::string body = LE32(0x80000000u) + LE32(1) + LE32(2);
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.mpTypeName);
        ConsoleRecorder console;
        ObjectStreams streams;
        const Outcome outcome = kind.mRead(streams, body);
        EXPECT_EQ(outcome.mRead.mResult, eMetaOp_Fail);
        EXPECT_EQ(outcome.mRead.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(outcome.mRead.mConsumed, 4u);
        EXPECT_EQ(outcome.mValues, kind.mUnchanged);
        EXPECT_EQ(console.Lines(),
                  (std::vector<ConsoleLine>{{0, "FileSystem",
                                             std::string("MetaStream: \"mem/in.bin\": ") + kind.mpTypeName +
                                                 " holds a negative count (-2147483648) at offset 0x8."}}));
    }
}

TEST(ContainerSerializer, ACountCutShortFailsAndChangesNothing) {
    for (const std::string& body : {std::string(), Bytes({1, 0})}) {
        for (const Kind& kind : Kinds()) {
            SCOPED_TRACE(kind.mpTypeName);
            SCOPED_TRACE(body.size());
            ConsoleRecorder console;
            ObjectStreams streams;
            const Outcome outcome = kind.mRead(streams, body);
            EXPECT_EQ(outcome.mRead.mResult, eMetaOp_Fail);
            EXPECT_EQ(outcome.mRead.mErrorFlags, kMetaStreamErrorFailed);
            EXPECT_EQ(outcome.mValues, kind.mUnchanged);
            ASSERT_EQ(console.Lines().size(), 1u);
            EXPECT_TRUE(IsReadPastTheEndLine(console.Lines()[0])) << console.Lines()[0];
        }
    }
}

TEST(ContainerSerializer, AnElementCutShortIsNotKept) {
    // Count 3: two whole words, then two bytes of a third.
    const std::string body = LE32(3) + LE32(1) + LE32(2) + Bytes({3, 0});
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.mpTypeName);
        ConsoleRecorder console;
        ObjectStreams streams;
        const Outcome outcome = kind.mRead(streams, body);
        EXPECT_EQ(outcome.mRead.mResult, eMetaOp_Fail);
        EXPECT_EQ(outcome.mRead.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(outcome.mValues, kind.mWithOneAndTwo);
    }
}

TEST(ContainerSerializer, AMapValueCutShortLeavesTheHeldValueAsItWas) {
    ObjectStreams streams;
    Map<Word, DCArray<Word>> map;
    map[Word{1}].AddNewElement()->mValue = 0x10;
    // Key 1, then an array of two of which only one word is there.
    ObjectStreams::Read read = streams.ReadInto(map, LE32(1) + LE32(1) + LE32(2) + LE32(0x11));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(Values(map[Word{1}]), (std::vector<std::uint32_t>{0x10}));

    // A new key whose value is cut short is not added.
    read = streams.ReadInto(map, LE32(1) + LE32(5) + LE32(2) + LE32(0x11));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(map.size(), 1u);
}

TEST(ContainerSerializer, NestedHugeCountsEndAtTheDataAndKeepOnlyWholeElements) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::vector<std::uint32_t>> expected;
    };
    const Case cases[] = {
        {"both counts huge", LE32(0x7FFFFFFF) + LE32(0x7FFFFFFF) + LE32(5), {}},
        {"second inner cut short", LE32(2) + LE32(1) + LE32(5) + LE32(3) + LE32(6), {{5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        ObjectStreams streams;
        DCArray<DCArray<Word>> nested;
        const ObjectStreams::Read read = streams.ReadInto(nested, c.body);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
        std::vector<std::vector<std::uint32_t>> values;
        for (const DCArray<Word>& inner : nested)
            values.push_back(Values(inner));
        EXPECT_EQ(values, c.expected);
        EXPECT_LE(nested.GetCapacity(), 8);
        EXPECT_EQ(console.Lines().size(), 1u);
    }
}

TEST(ContainerSerializer, NestedHugeCountsShareTheBytesLeftInsteadOfEachReservingThem) {
    // 200 arrays, each the first element of the one before, each claiming 2^31 - 1 elements:
    // each used to reserve a slot per byte left, 80 000 slots held at once for 800 bytes.
    constexpr int kDepth = 200;
    std::string body;
    for (int i = 0; i < kDepth; ++i)
        body += LE32(0x7FFFFFFF);
    ConsoleRecorder console;
    ObjectStreams streams;
    DCArray<Branch> root;
    Branch::sRoot = &root;
    Branch::sPeakSlots = 0;
    const ObjectStreams::Read read = streams.ReadInto(root, body);
    Branch::sRoot = nullptr;
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_TRUE(root.IsEmpty());
    // Reservations together stay within the bytes; each array beyond them grows by its rule.
    EXPECT_GT(Branch::sPeakSlots, 0);
    EXPECT_LE(Branch::sPeakSlots, 2 * static_cast<std::int64_t>(body.size()));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_TRUE(IsReadPastTheEndLine(console.Lines()[0])) << console.Lines()[0];
}

TEST(ContainerSerializer, NestedCountsTheDataHoldsAreReservedWhole) {
    // Two arrays of three and two words: every array gets its count at once, none grows.
    ConsoleRecorder console;
    ObjectStreams streams;
    DCArray<DCArray<Word>> nested;
    const ObjectStreams::Read read =
        streams.ReadInto(nested, LE32(2) + LE32(3) + LE32(1) + LE32(2) + LE32(3) + LE32(2) + LE32(4) + LE32(5));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(nested.GetCapacity(), 2);
    ASSERT_EQ(nested.GetSize(), 2);
    EXPECT_EQ(Values(nested[0]), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(nested[0].GetCapacity(), 3);
    EXPECT_EQ(Values(nested[1]), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(nested[1].GetCapacity(), 2);
    EXPECT_TRUE(console.Lines().empty());
}

TEST(ContainerSerializer, ADamagedElementDoesNotStopTheElementsAfterIt) {
    ConsoleRecorder console;
    ObjectStreams streams;
    DCArray<DCArray<Word>> nested;
    // The first inner array's count is negative; the second is whole.
    const ObjectStreams::Read read = streams.ReadInto(nested, LE32(2) + LE32(0x80000000u) + LE32(1) + LE32(5));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_EQ(read.mConsumed, 16u);
    ASSERT_EQ(nested.GetSize(), 2);
    EXPECT_TRUE(nested[0].IsEmpty());
    EXPECT_EQ(Values(nested[1]), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(console.Lines().size(), 1u);
}

TEST(ContainerSerializer, ElementsThatStoreNothingAreReadUpToTheLimit) {
    struct Case {
        const char* name;
        std::function<Outcome(ObjectStreams&, const std::string&)> read;
        const char* line; // null: no line
        std::uint32_t count;
    };
    const auto readPointers = [](ObjectStreams& streams, const std::string& body) {
        DCArray<Ptr<Labelled>> array;
        Outcome outcome;
        outcome.mRead = streams.ReadInto(array, body);
        outcome.mValues.push_back(static_cast<std::uint32_t>(array.GetSize()));
        for (const Ptr<Labelled>& p : array) {
            if (p.Get() != nullptr)
                outcome.mValues.push_back(1);
        }
        outcome.mCapacity = array.GetCapacity();
        return outcome;
    };
    const auto readUnstored = [](ObjectStreams& streams, const std::string& body) {
        DCArray<Unstored> array;
        Outcome outcome;
        outcome.mRead = streams.ReadInto(array, body);
        outcome.mValues.push_back(static_cast<std::uint32_t>(array.GetSize()));
        outcome.mCapacity = array.GetCapacity();
        return outcome;
    };
    const Case cases[] = {
        {"pointers at the limit", readPointers, nullptr, kMax},
        {"pointers past the limit", readPointers,
         "MetaStream: \"mem/in.bin\": DCArray<Ptr<Labelled>> lists 2147483647 elements of Ptr<PtrBase> that store "
         "nothing; at most 65536 are read at offset 0xC.",
         0x7FFFFFFF},
        {"records at the limit", readUnstored, nullptr, kMax},
        {"records past the limit", readUnstored,
         "MetaStream: \"mem/in.bin\": DCArray<Unstored> lists 65537 elements of Unstored that store nothing; at most "
         "65536 are read at offset 0xC.",
         kMax + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        ObjectStreams streams;
        const Outcome outcome = c.read(streams, LE32(c.count));
        EXPECT_EQ(outcome.mRead.mResult, c.line == nullptr ? eMetaOp_Succeed : eMetaOp_Fail);
        EXPECT_EQ(outcome.mRead.mErrorFlags, c.line == nullptr ? 0u : kMetaStreamErrorFailed);
        // Every element read is there (a null pointer for each pointer).
        EXPECT_EQ(outcome.mValues, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(kMax)}));
        EXPECT_EQ(outcome.mCapacity, kMax);
        if (c.line == nullptr) {
            EXPECT_TRUE(console.Lines().empty());
        } else {
            EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "FileSystem", c.line}}));
        }
    }
}

TEST(ContainerSerializer, AWriteTheStreamDoesNotTakeAnswersFailure) {
    // Word's operation eMetaOpSerialize answers 1 whatever the stream took, so only the count can show the
    // loss; an empty container writes nothing else.
    ConsoleRecorder console;
    ObjectStreams streams;
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "one element");
        DCArray<Word> array;
        DArray<Word> plain;
        List<Word> list;
        Set<Word> set;
        Map<Word, Word> map;
        if (!empty) {
            array.AddNewElement()->mValue = 1;
            plain.Add(Word{1});
            list.push_back(Word{1});
            set.insert(Word{1});
            map[Word{1}] = Word{2};
        }
        EXPECT_EQ(streams.WriteRefused(array), eMetaOp_Fail);
        EXPECT_EQ(streams.WriteRefused(plain), eMetaOp_Fail);
        EXPECT_EQ(streams.WriteRefused(list), eMetaOp_Fail);
        EXPECT_EQ(streams.WriteRefused(set), eMetaOp_Fail);
        EXPECT_EQ(streams.WriteRefused(map), eMetaOp_Fail);
    }
    // Nothing but the notice about the stream's name each time: the write that was lost
    // leaves its trace in the answer and the stream's failure.
    for (const ConsoleLine& line : console.Lines())
        EXPECT_NE(line.text.find("qualified path name"), std::string::npos) << line;
}

TEST(ContainerSerializer, ReadsAroundOneThatRanIntoTheEndStopThere) {
    // Each level's section claims 4 bytes but holds a huge count and the next level; the
    // innermost runs into the end, and every section then moves back to its recorded end. The
    // levels around it used to read the bytes after that again as further records, each of
    // them again down every level.
    constexpr int kDepth = 12;
    std::string body = LE32(4);
    for (int i = 0; i < kDepth; ++i)
        body = LE32(4) + LE32(0x7FFFFFFF) + body;
    ConsoleRecorder console;
    ObjectStreams streams;
    DCArray<Boxed> root;
    Boxed::sReads = 0;
    const ObjectStreams::Read read = streams.ReadInto(root, LE32(0x7FFFFFFF) + body);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_LE(Boxed::sReads, 2 * (kDepth + 1));
    EXPECT_EQ(console.Lines().size(), 1u);
}
