// Loading animation files of every version: the arena, the data buffer, stored flags and names,
// refusals of damaged files; and what is done with the loaded values afterwards (clearing,
// removing, taking over, finding, playing).
#include "animation/Animation.h"
#include "animation/AnimationMixer.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleValue.h"
#include "animation/SingleVector3Value.h"
#include "core/Symbol.h"
#include "files/SymbolCodeTable.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Base = AnimationValueInterfaceBase;

// The bytes of the values of one test file and the classes their forms need.
struct ValueForms {
    std::string mFloat;  // SingleValue<float> 1.5
    std::string mVector; // SingleVector3Value, packed word 0: (-1, -1, -1)
    std::string mKeyed;  // KeyframedValue<float> "own", flags kValuePropertyTarget, two keys
    std::vector<StreamClass> mClasses;
};

ValueForms MakeForms(ObjectStreams& streams) {
    ValueForms forms;
    SingleValue<float> single;
    single.mValue = 1.5f;
    KeyframedValue<float> keyed;
    keyed.mName = Symbol("own");
    keyed.mFlags = Base::kValuePropertyTarget;
    for (float time : {0.0f, 2.0f}) {
        auto* key = keyed.mSamples.AddNewElement();
        key->mTime = time;
        key->mValue = time * 10.0f;
    }
    forms.mFloat = streams.StoredBody(single);
    forms.mVector = LE32(0);
    const ObjectStreams::Written written = streams.Write(keyed);
    forms.mKeyed = written.mFile.mBody;
    forms.mClasses = {CurrentClass(GetMetaClassDescription<Animation>()),
                      CurrentClass(GetMetaClassDescription<Flags>()), CurrentClass(GetMetaClassDescription<Symbol>())};
    for (const StreamClass& c : written.mFile.mClasses)
        forms.mClasses.push_back(c);
    return forms;
}

std::uint64_t TypeHash(MetaClassDescription* description) {
    return description->GetTypeSymbol().GetCRC();
}

std::string Members(std::int32_t version, Symbol name, float length) {
    return LE32(static_cast<std::uint32_t>(version)) + LE32(0) + StoredSymbol(name) + F32(length) + F32(0.0f);
}

// One version-4 type entry.
std::string Entry(MetaClassDescription* type, std::uint16_t count, std::uint16_t word = 0) {
    return LE64(TypeHash(type)) + std::string{static_cast<char>(count), static_cast<char>(count >> 8)} +
           std::string{static_cast<char>(word), static_cast<char>(word >> 8)};
}

std::string U16(std::uint16_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

// Stored flags and names of the three test values in order: float, vector, keyed.
const std::uint32_t kStoredFlags[3] = {0x3000000, 0x4000000, Base::kValueAdditive};
const char* const kStoredNames[3] = {"jaw", "root", "blink"};

std::string FlagsAndNames() {
    std::string bytes;
    for (std::uint32_t flags : kStoredFlags)
        bytes += LE32(flags);
    bytes += U16(0);
    for (const char* name : kStoredNames)
        bytes += LE64(Symbol(name).GetCRC());
    return bytes;
}

// The block contents of a file of the version holding the three values.
std::string ThreeValues(std::int32_t version, const ValueForms& forms) {
    std::string block = LE32(3);
    if (version >= 4) {
        block += LE32(0) + LE32(3) + Entry(GetMetaClassDescription<SingleValue<float>>(), 1, 7) +
                 Entry(GetMetaClassDescription<SingleVector3Value>(), 1) +
                 Entry(GetMetaClassDescription<KeyframedValue<float>>(), 1);
        block += forms.mFloat + forms.mVector + forms.mKeyed;
    } else {
        auto group = [&](MetaClassDescription* type, const std::string& form) {
            const std::string typeForm = version == 0 ? Text(std::string(type->GetTypeName())) : LE64(TypeHash(type));
            return typeForm + LE32(1) + form;
        };
        block += LE32(3) + group(GetMetaClassDescription<SingleValue<float>>(), forms.mFloat) +
                 group(GetMetaClassDescription<SingleVector3Value>(), forms.mVector) +
                 group(GetMetaClassDescription<KeyframedValue<float>>(), forms.mKeyed);
    }
    if (version >= 3)
        block += FlagsAndNames();
    else if (version == 2)
        block += FlagsAndNames().substr(12);
    return block;
}

// Files opened from it answer GetStreamData with a name code, as archive files do.
class CodedFileSystem : public HintedMemoryFileSystem {
public:
    class CodedFile : public HintedFile {
    public:
        CodedFile(const std::uint8_t* data, std::uint32_t size, SymbolCodeTable* code)
            : HintedFile(data, size, true, true), mpCode(code) {}
        void* GetStreamData() override { return mpCode; }

    private:
        SymbolCodeTable* mpCode;
    };

    using HintedMemoryFileSystem::OpenFile;
    FileInterface* OpenFile(const String& name, int, int) override {
        auto it = mFiles.find(std::string(name));
        if (it == mFiles.end())
            return nullptr;
        return new CodedFile(reinterpret_cast<const std::uint8_t*>(it->second.data()),
                             static_cast<std::uint32_t>(it->second.size()), mpCode);
    }

    SymbolCodeTable* mpCode = nullptr;
};

} // namespace

TEST(AnimationLoad, ValuesOfEveryVersionLoadWithStoredFlagsAndNamesFromVersionsTwoAndThree) {
    for (std::int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        ConsoleRecorder console;
        ObjectStreams streams;
        const ValueForms forms = MakeForms(streams);
        console.Clear(); // the forms' writes name their folder
        Animation read;
        const std::string body = Members(version, Symbol("walk"), 2.0f) + Block(ThreeValues(version, forms));
        const ObjectStreams::Read reading = streams.ReadInto(read, body, forms.mClasses);
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mErrorFlags, 0u);
        EXPECT_EQ(reading.mConsumed, body.size());
        EXPECT_TRUE(console.Lines().empty());
        ASSERT_EQ(read.mValues.GetSize(), 3);

        auto* single = dynamic_cast<SingleValue<float>*>(read.mValues[0].Get());
        auto* vector = dynamic_cast<SingleVector3Value*>(read.mValues[1].Get());
        auto* keyed = dynamic_cast<KeyframedValue<float>*>(read.mValues[2].Get());
        ASSERT_NE(single, nullptr);
        ASSERT_NE(vector, nullptr);
        ASSERT_NE(keyed, nullptr);
        EXPECT_EQ(single->mValue, 1.5f);
        EXPECT_EQ(vector->mValue, Vector3(-1.0f, -1.0f, -1.0f));
        ASSERT_EQ(keyed->mSamples.GetSize(), 2);
        EXPECT_EQ(keyed->mSamples[1].mValue, 20.0f);

        // Version 4 and later build the values in one arena; older files put each on the heap.
        EXPECT_EQ(read.HasValueArena(), version >= 4);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read.IsInArena(read.mValues[i].Get()), version >= 4);

        const Symbol expectedKeyedName = version >= 2 ? Symbol("blink") : Symbol("own");
        EXPECT_EQ(keyed->mName, expectedKeyedName);
        if (version >= 2) {
            EXPECT_EQ(single->mName, Symbol("jaw"));
        }
        if (version >= 3) {
            EXPECT_EQ(single->mFlags, kStoredFlags[0]);
            EXPECT_EQ(vector->GetTargetKind(), 4);
            // The stored word makes the keyed value additive whatever its own form said.
            EXPECT_TRUE(keyed->IsAdditive());
            ComputedValue<float> record;
            record.mContribution = 0.5f;
            keyed->ComputeValue(&record, 1.0f, 1.0f);
            EXPECT_FLOAT_EQ(record.mAdditiveValue, 10.0f);
            EXPECT_EQ(record.mContribution, 0.0f);
        } else {
            EXPECT_EQ(keyed->mFlags, Base::kValuePropertyTarget);
        }
    }
}

TEST(AnimationLoad, LoadedValuesAreOwnedByTheAnimationWhateverTheFileSays) {
    const std::uint32_t ownership = Base::kValueNotOwned | Base::kValueOwnedByMixer;
    MetaClassDescription* keyedType = GetMetaClassDescription<KeyframedValue<float>>();
    MetaClassDescription* vectorType = GetMetaClassDescription<SingleVector3Value>();
    for (std::int32_t version : {1, 3, 4}) {
        // A failing load must destroy the value it made too; the sanitizers see a leak otherwise.
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " failing " << failing);
            ConsoleRecorder console;
            ObjectStreams streams;
            const ValueForms forms = MakeForms(streams);
            KeyframedValue<float> keyed;
            keyed.mFlags = ownership | Base::kValuePropertyTarget;
            const std::string keyedForm = streams.Write(keyed).mFile.mBody;
            const std::string badVector = LE32(0xC0000000);
            const std::uint32_t count = failing ? 2 : 1;
            std::string block = LE32(count);
            if (version >= 4) {
                block += LE32(0) + LE32(count) + Entry(keyedType, 1) + (failing ? Entry(vectorType, 1) : "") +
                         keyedForm + (failing ? badVector : "");
            } else {
                block += LE32(count) + LE64(TypeHash(keyedType)) + LE32(1) + keyedForm;
                if (failing)
                    block += LE64(TypeHash(vectorType)) + LE32(1) + badVector;
            }
            if (version >= 3) {
                for (std::uint32_t i = 0; i < count; ++i)
                    block += LE32(ownership | Base::kValueAdditive);
                block += U16(0);
                for (std::uint32_t i = 0; i < count; ++i)
                    block += LE64(Symbol("jaw").GetCRC());
            }
            Animation read;
            const ObjectStreams::Read reading =
                streams.ReadInto(read, Members(version, Symbol("walk"), 1.0f) + Block(block), forms.mClasses);
            EXPECT_EQ(reading.mResult, failing ? eMetaOp_Fail : eMetaOp_Succeed);
            if (failing) {
                EXPECT_EQ(read.mValues.GetSize(), 0);
                continue;
            }
            ASSERT_EQ(read.mValues.GetSize(), 1);
            // Left with the bits, the value would leak (not owned) or be freed by a mixer entry.
            EXPECT_EQ(read.mValues[0]->mFlags & ownership, 0u);
            EXPECT_NE(read.mValues[0]->mFlags & (Base::kValuePropertyTarget | Base::kValueAdditive), 0u);
        }
    }
}

TEST(AnimationLoad, FilesWithoutValuesAllocateOnlyWhatTheirSizesAsk) {
    struct Case {
        const char* what;
        std::string block;
        bool arena;
        std::uint32_t bufferSize;
    };
    MetaClassDescription* single = GetMetaClassDescription<SingleValue<float>>();
    const Case cases[] = {
        {"no types and no data", LE32(0) + LE32(0) + LE32(0) + U16(0), false, 0},
        // The 16 bytes after the names are the data the buffer size promises.
        {"types totalling no values, with data",
         LE32(0) + LE32(16) + LE32(1) + Entry(single, 0) + U16(0) + std::string(16, '\0'), false, 16},
        {"the writer's own form: the count alone", LE32(2), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRecorder console;
        ObjectStreams streams;
        Animation read;
        const std::string body = Members(4, Symbol("idle"), 1.0f) + Block(c.block);
        const std::vector<StreamClass> classes = MakeForms(streams).mClasses;
        console.Clear(); // the forms' writes name their folder
        const ObjectStreams::Read reading = streams.ReadInto(read, body, classes);
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mConsumed, body.size());
        EXPECT_EQ(read.mValues.GetSize(), 0);
        EXPECT_EQ(read.HasValueArena(), c.arena);
        EXPECT_EQ(read.HasDataBuffer(), c.bufferSize > 0);
        EXPECT_EQ(read.GetDataBufferSize(), c.bufferSize);
        EXPECT_EQ(read.mLength, 1.0f);
        EXPECT_TRUE(console.Lines().empty());
    }
}

TEST(AnimationLoad, AWrittenAnimationReadsBackWithoutValuesAndAnEmptyNameFromTheFileName) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Animation animation;
    animation.mLength = 3.0f;
    auto* value = Animation::NewValue<SingleValue<float>>();
    value->mName = Symbol("jaw");
    animation.AddValue(value);
    const ObjectStreams::Written written = streams.Write(animation, "Wave.ANM");
    console.Clear(); // the write names its folder
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(animation.mName, Symbol("Wave.ANM"));

    // Two files whose names differ in letter case give one name.
    for (const char* name : {"wave.anm", "WAVE.anm"}) {
        SCOPED_TRACE(name);
        Animation read;
        const ObjectStreams::Read reading = streams.ReadBack(read, written, name);
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mErrorFlags, 0u);
        EXPECT_EQ(read.mValues.GetSize(), 0);
        EXPECT_EQ(read.mLength, 3.0f);
        EXPECT_EQ(read.mName, Symbol("Wave.ANM"));
    }
    EXPECT_TRUE(console.Lines().empty());
}

TEST(AnimationLoad, PackedNamesDecodeWithTheArchivesNameCode) {
    // Leaves W 5, X 2, Y 2, Z 1 give the codes W 0; Y 1,0; Z 1,1,0; X 1,1,1 (first bit first).
    SymbolCodeTable four;
    four.AddSymbol(Symbol("W"), 5);
    four.AddSymbol(Symbol("X"), 2);
    four.AddSymbol(Symbol("Y"), 2);
    four.AddSymbol(Symbol("Z"), 1);
    four.Build();
    SymbolCodeTable one;
    one.AddSymbol(Symbol("solo"));
    one.Build();

    struct Case {
        const char* what;
        SymbolCodeTable* code;
        std::string packed;
        std::vector<Symbol> names;
        std::size_t consoleLines;
    };
    const Case cases[] = {
        // Y, W, X: bits 1 0 | 0 | 1 1 1 = 0x39.
        {"three codes", &four, Bytes({0x39}), {Symbol("Y"), Symbol("W"), Symbol("X")}, 0},
        // A code of one entry reads no bits: one byte serves any number of names.
        {"one entry", &one, Bytes({0xFF}), {Symbol("solo"), Symbol("solo"), Symbol("solo")}, 0},
        // X, X, and a third X cut after two of its three bits: that value keeps the name it read.
        {"bits run out", &four, Bytes({0xFF}), {Symbol("X"), Symbol("X"), Symbol("own")}, 1},
        {"no name code", nullptr, Bytes({0x39}), {Symbol(), Symbol(), Symbol("own")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRecorder console;
        ObjectStreams streams;
        const ValueForms forms = MakeForms(streams);
        console.Clear(); // the forms' writes name their folder
        CodedFileSystem files;
        files.mpCode = c.code;
        std::string block = ThreeValues(4, forms);
        block = block.substr(0, block.size() - FlagsAndNames().size());
        block += LE32(0) + LE32(0) + LE32(0) + U16(static_cast<std::uint16_t>(c.packed.size())) + c.packed;
        const std::string body = Members(4, Symbol("walk"), 2.0f) + Block(block);
        files.mFiles["in.bin"] = StreamFile(forms.mClasses, body);
        Animation read;
        MetaStream stream;
        ASSERT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        EXPECT_EQ(Meta::PerformSerialize(&read, GetMetaClassDescription<Animation>(), nullptr, stream),
                  eMetaOp_Succeed);
        ASSERT_EQ(read.mValues.GetSize(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read.mValues[i]->mName, c.names[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(console.LinesOn("Animation").size(), c.consoleLines);
    }
}

TEST(AnimationLoad, DamagedFilesGiveAConsoleLineAndNoValues) {
    MetaClassDescription* single = GetMetaClassDescription<SingleValue<float>>();
    struct Case {
        const char* what;
        std::string block;
        const char* line; // part of the console line
    };
    const Case cases[] = {
        {"an unknown type", LE32(1) + LE32(0) + LE32(1) + LE64(0x1234) + U16(1) + U16(0) + F32(1.0f),
         "names no registered type"},
        {"a type that is no animated value",
         LE32(1) + LE32(0) + LE32(1) + Entry(GetMetaClassDescription<Vector3>(), 1) + F32s({1, 2, 3}),
         "is no animated value"},
        {"more types than bytes", LE32(0) + LE32(0) + LE32(0x10000000) + Entry(single, 1), "value types do not fit"},
        {"more values than bytes", LE32(9) + LE32(0) + LE32(2) + Entry(single, 0xFFFF) + Entry(single, 0xFFFF),
         "values do not fit"},
        {"a data buffer larger than the file", LE32(0) + LE32(0xFFFFFFF0) + LE32(0) + U16(0),
         "data buffer of 4294967280 bytes"},
        {"more flags than bytes", LE32(0x40000000) + LE32(0) + LE32(1) + Entry(single, 1) + F32(1.0f),
         "value flags do not fit"},
        {"more names than bytes", LE32(1) + LE32(0) + LE32(1) + Entry(single, 1) + F32(1.0f) + LE32(0) + U16(0),
         "value names do not fit"},
        {"the block ends inside the type count", LE32(1) + LE32(0) + Bytes({1}), "the data-buffer size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRecorder console;
        ObjectStreams streams;
        Animation read;
        const std::string body = Members(4, Symbol("walk"), 2.0f) + Block(c.block);
        const std::vector<StreamClass> classes = MakeForms(streams).mClasses;
        console.Clear(); // the forms' writes name their folder
        const ObjectStreams::Read reading = streams.ReadInto(read, body, classes);
        // The file's block is whole: the stream goes on after it.
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mConsumed, body.size());
        EXPECT_EQ(read.mValues.GetSize(), 0);
        EXPECT_FALSE(read.HasValueArena());
        EXPECT_FALSE(read.HasDataBuffer());
        const std::vector<ConsoleLine> lines = console.LinesOn("Animation");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(c.line), std::string::npos) << lines[0].text;
    }
}

TEST(AnimationLoad, OnlyStoredValueKindsAreBuiltWhateverTheVersion) {
    // A mixer is an animated value but no stored kind: it mixes the contributions of others, and
    // its blocks come from a pool of its own.
    MetaClassDescription* mixer = GetMetaClassDescription<AnimationMixer<float>>();
    // What the default walk would read of it: its name and flags.
    const std::string form = StoredSymbol(Symbol("jaw")) + LE32(0);
    for (std::int32_t version : {0, 1, 3, 4}) {
        SCOPED_TRACE(version);
        ConsoleRecorder console;
        ObjectStreams streams;
        std::vector<StreamClass> classes = MakeForms(streams).mClasses;
        classes.push_back(CurrentClass(mixer));
        console.Clear(); // the forms' writes name their folder
        std::string block = LE32(1);
        if (version >= 4)
            block += LE32(0) + LE32(1) + Entry(mixer, 1) + form;
        else
            block += LE32(1) + (version == 0 ? Text(std::string(mixer->GetTypeName())) : LE64(TypeHash(mixer))) +
                     LE32(1) + form;
        if (version >= 3)
            block += LE32(0) + U16(0) + LE64(Symbol("jaw").GetCRC());
        Animation read;
        const std::string body = Members(version, Symbol("walk"), 2.0f) + Block(block);
        const ObjectStreams::Read reading = streams.ReadInto(read, body, classes);
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mConsumed, body.size());
        EXPECT_EQ(read.mValues.GetSize(), 0);
        EXPECT_FALSE(read.HasValueArena());
        const std::vector<ConsoleLine> lines = console.LinesOn("Animation");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("type AnimationMixer<float> is no stored value kind"), std::string::npos)
            << lines[0].text;
    }
}

TEST(AnimationLoad, ABlockCutAnywhereLoadsNoValues) {
    ObjectStreams streams;
    const ValueForms forms = MakeForms(streams);
    for (std::int32_t version : {1, 3, 4}) {
        const std::string whole = ThreeValues(version, forms);
        for (std::size_t cut = 5; cut < whole.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "version " << version << " cut " << cut);
            ConsoleRecorder console;
            Animation read;
            const std::string body = Members(version, Symbol("walk"), 2.0f) + Block(whole.substr(0, cut));
            const ObjectStreams::Read reading = streams.ReadInto(read, body, forms.mClasses);
            EXPECT_LE(reading.mConsumed, body.size());
            EXPECT_EQ(read.mValues.GetSize(), 0);
            EXPECT_FALSE(read.HasValueArena());
            EXPECT_FALSE(console.Lines().empty());
        }
    }
}

TEST(AnimationLoad, AValueThatFailsItsFormFailsTheLoad) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Animation read;
    // The second vector's packed word names no range.
    const std::string block = LE32(2) + LE32(0) + LE32(1) + Entry(GetMetaClassDescription<SingleVector3Value>(), 2) +
                              LE32(0) + LE32(0xC0000000) + LE32(0) + LE32(0) + U16(0) + LE64(0) + LE64(0);
    const std::vector<StreamClass> classes = MakeForms(streams).mClasses;
    console.Clear(); // the forms' writes name their folder
    const ObjectStreams::Read reading =
        streams.ReadInto(read, Members(4, Symbol("walk"), 2.0f) + Block(block), classes);
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mValues.GetSize(), 0);
    EXPECT_FALSE(read.HasValueArena());
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_NE(console.Lines()[0].text.find("names no range"), std::string::npos);
}

namespace {

// A loaded version-4 animation with the three test values and a data buffer.
class LoadedAnimation : public testing::Test {
protected:
    void Load(Animation& animation) {
        const ValueForms forms = MakeForms(mStreams);
        std::string block = ThreeValues(4, forms);
        block.replace(4, 4, LE32(8));  // a data buffer of 8 bytes ...
        block += std::string(8, '\0'); // ... that the block's tail holds
        const ObjectStreams::Read reading =
            mStreams.ReadInto(animation, Members(4, Symbol("walk"), 2.0f) + Block(block), forms.mClasses);
        ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
        ASSERT_GE(animation.mValues.GetSize(), 3);
        ASSERT_TRUE(animation.HasValueArena());
        ASSERT_TRUE(animation.HasDataBuffer());
    }

    ObjectStreams mStreams;
};

} // namespace

TEST_F(LoadedAnimation, ClearingDestroysArenaValuesInPlaceAndLeavesValuesItDoesNotOwn) {
    auto* shared = Animation::NewValue<SingleValue<float>>();
    shared->mFlags = Base::kValueNotOwned;
    shared->mValue = 4.0f;
    auto* heap = Animation::NewValue<SingleValue<int>>();
    {
        Animation animation;
        Load(animation);
        animation.AddValue(shared);
        animation.AddValue(heap);
        EXPECT_FALSE(animation.IsInArena(heap));
        animation.ClearValues();
        EXPECT_EQ(animation.mValues.GetSize(), 0);
        EXPECT_FALSE(animation.HasValueArena());
        EXPECT_FALSE(animation.HasDataBuffer());
        EXPECT_EQ(animation.GetValueArenaSize(), 0u);
        EXPECT_EQ(animation.mLength, 0.0f);
        EXPECT_EQ(animation.mName, Symbol("walk"));
        EXPECT_EQ(animation.mVersion, 4);
    }
    // The sanitizers see a free of an arena value, a double free or a leak.
    EXPECT_EQ(shared->mValue, 4.0f);
    Animation::DeleteValue(shared);
}

TEST_F(LoadedAnimation, ALoadAppendsAndASecondArenaLoadReplacesWhatTheFirstLeft) {
    Animation animation;
    auto* made = Animation::NewValue<SingleValue<int>>();
    animation.AddValue(made);
    Load(animation);
    // A load appends to what is listed.
    ASSERT_EQ(animation.mValues.GetSize(), 4);
    EXPECT_EQ(animation.mValues[0].Get(), made);
    EXPECT_EQ(animation.mValues[1]->mName, Symbol("jaw"));
    // One arena per animation: the first load's values are destroyed in place and its block freed
    // once (the sanitizers see a leak or a bad free otherwise).
    Load(animation);
    ASSERT_EQ(animation.mValues.GetSize(), 3);
    EXPECT_EQ(animation.mValues[0]->mName, Symbol("jaw"));
    EXPECT_TRUE(animation.IsInArena(animation.mValues[2].Get()));
}

TEST_F(LoadedAnimation, RemovingAValueUnlistsAndDestroysItAndAnAbsentOneChangesNothing) {
    Animation animation;
    Load(animation);
    Ptr<Base> inArena(animation.mValues[1].Get());
    EXPECT_TRUE(animation.RemoveValue(inArena));
    EXPECT_EQ(inArena.Get(), nullptr);
    ASSERT_EQ(animation.mValues.GetSize(), 2);
    EXPECT_EQ(animation.mValues[1]->mName, Symbol("blink"));

    auto* heap = Animation::NewValue<SingleValue<int>>();
    ASSERT_TRUE(animation.AddValue(heap));
    Ptr<Base> onHeap(heap);
    EXPECT_TRUE(animation.RemoveValue(onHeap)); // deleted: the sanitizers see a leak otherwise
    EXPECT_EQ(animation.mValues.GetSize(), 2);

    SingleValue<float> stranger;
    Ptr<Base> absent(&stranger);
    EXPECT_FALSE(animation.RemoveValue(absent));
    EXPECT_EQ(absent.Get(), &stranger);
    EXPECT_EQ(animation.mValues.GetSize(), 2);
}

TEST_F(LoadedAnimation, TakingContentsMovesValuesArenaAndBufferAndLeavesTheSourceWithNothingToFree) {
    Animation source;
    Load(source);
    const Base* first = source.mValues[0].Get();

    Animation taker;
    taker.mVersion = 1;
    taker.mFlags = Flags(0x4);
    taker.mAdditiveMask = 0.5f;
    taker.AddValue(Animation::NewValue<SingleValue<bool>>()); // cleared first
    taker.TakeContents(source);
    EXPECT_EQ(taker.mValues.GetSize(), 3);
    EXPECT_EQ(taker.mValues[0].Get(), first);
    EXPECT_TRUE(taker.IsInArena(first));
    EXPECT_TRUE(taker.HasDataBuffer());
    EXPECT_EQ(taker.mName, Symbol("walk"));
    EXPECT_EQ(taker.mLength, 2.0f);
    EXPECT_EQ(taker.mVersion, 1);
    EXPECT_EQ(taker.mFlags, Flags(0x4));
    EXPECT_EQ(taker.mAdditiveMask, 0.5f);

    EXPECT_EQ(source.mValues.GetSize(), 0);
    EXPECT_FALSE(source.HasValueArena());
    EXPECT_EQ(source.GetValueArenaSize(), 0u);
    EXPECT_FALSE(source.HasDataBuffer());
    source.ClearValues(); // frees nothing: the sanitizers see a double free otherwise

    Animation second(taker, Animation::kTakeOver);
    EXPECT_EQ(second.mValues.GetSize(), 3);
    EXPECT_EQ(taker.mValues.GetSize(), 0);
}

TEST_F(LoadedAnimation, FindValueMatchesNameThenTypeAndKindWhenGiven) {
    Animation animation;
    Load(animation);
    // Values: jaw (float, kind 3), root (Vector3, kind 4), blink (float, kind 0).
    auto* second = Animation::NewValue<SingleValue<Vector3>>();
    second->mName = Symbol("JAW");
    second->mFlags = 0x5000000;
    animation.AddValue(second);
    const Base* jaw = animation.mValues[0].Get();
    struct Case {
        const char* name;
        MetaClassDescription* type;
        std::int32_t kind;
        const Base* expected;
    };
    const Case cases[] = {
        {"jaw", nullptr, 0, jaw},
        {"jaw", GetMetaClassDescription<float>(), 3, jaw},
        {"jaw", GetMetaClassDescription<Vector3>(), 0, second},
        {"jaw", nullptr, 5, second},
        {"jaw", GetMetaClassDescription<float>(), 5, nullptr},
        {"root", nullptr, 4, animation.mValues[1].Get()},
        {"root", nullptr, 3, nullptr},
        {"missing", nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " kind " << c.kind);
        EXPECT_EQ(animation.FindValue(Symbol(c.name), c.type, c.kind), c.expected);
    }
}

namespace {

struct Handed {
    Base* mpValue;
    float mStart;
    float mEnd;
};

struct PlayRecorder {
    std::vector<Handed> mHanded;
    std::vector<Animation*> mVariants;
    int mCollections = 0;

    static void Take(void* instance, Base* value, PlaybackController*, float start, float end) {
        static_cast<PlayRecorder*>(instance)->mHanded.push_back({value, start, end});
    }
    static void Collect(void* agent, Animation* animation, Vector<Animation*>& animations) {
        auto* recorder = static_cast<PlayRecorder*>(agent);
        ++recorder->mCollections;
        animations.push_back(animation);
        for (Animation* variant : recorder->mVariants)
            animations.push_back(variant);
        animations.push_back(animation); // a set holds it once
    }
};

} // namespace

TEST_F(LoadedAnimation, PlayingHandsValuesOverForTheBlocksRangeAndSkipsWhatTheFlagsSay) {
    Animation animation;
    Load(animation);
    // Values: jaw (constant), root (constant, mover kind 4), blink (keyed, two keys).
    Animation variant;
    variant.AddValue(Animation::NewValue<SingleValue<int>>());
    Ptr<PlaybackController> controller(new PlaybackController());
    ASSERT_NE(controller.Get(), nullptr);
    MetaClassDescription* d = GetMetaClassDescription<Animation>();

    struct Case {
        const char* what;
        std::vector<AnimationPlayRequest::TimeBlock> blocks;
        std::uint32_t controllerFlags;
        std::uint32_t resourceFlags;
        std::vector<Base*> expected; // of this animation, in order
        float start;
        float end;
    };
    Base* jaw = animation.mValues[0].Get();
    Base* root = animation.mValues[1].Get();
    Base* blink = animation.mValues[2].Get();
    const Case cases[] = {
        {"no blocks", {}, 0, 0, {jaw, root, blink}, -FLT_MAX, FLT_MAX},
        {"two blocks", {{1.0f, 3.0f}, {0.5f, 2.0f}}, 0, 0, {jaw, root, blink}, 0.5f, 3.0f},
        {"a block ending before it starts", {{2.0f, 1.0f}}, 0, 0, {jaw, root, blink}, -FLT_MAX, FLT_MAX},
        {"no constant values", {}, PlaybackFlags::kSkipConstantValues, 0, {blink}, -FLT_MAX, FLT_MAX},
        {"no mover values", {}, 0, AnimationPlayRequest::kSkipMoverValues, {jaw, blink}, -FLT_MAX, FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayRecorder recorder;
        recorder.mVariants = {&variant};
        controller->ClearFlags(~0u);
        controller->SetFlags(c.controllerFlags);
        AnimationPlayRequest request;
        request.mpController = controller.Get();
        request.mpBlocks = c.blocks.data();
        request.mBlockCount = static_cast<std::int32_t>(c.blocks.size());
        request.mResourceFlags = c.resourceFlags;
        request.mpAgent = &recorder;
        request.mpCollectAnimations = &PlayRecorder::Collect;
        request.mpInstance = &recorder;
        request.mpAddAnimatedValue = &PlayRecorder::Take;
        EXPECT_EQ(Meta::PerformOperation(&animation, d, nullptr, eMetaOpPlay, &request), eMetaOp_Succeed);
        EXPECT_EQ(recorder.mCollections, 1);

        std::vector<Base*> expected = c.expected;
        // The set walks the animations in pointer order; the variant's constant value goes with it.
        const bool variantValue = (c.controllerFlags & PlaybackFlags::kSkipConstantValues) == 0;
        if (variantValue) {
            if (std::less<Animation*>()(&variant, &animation))
                expected.insert(expected.begin(), variant.mValues[0].Get());
            else
                expected.push_back(variant.mValues[0].Get());
        }
        std::vector<Base*> handed;
        for (const Handed& h : recorder.mHanded) {
            handed.push_back(h.mpValue);
            EXPECT_EQ(h.mStart, c.start);
            EXPECT_EQ(h.mEnd, c.end);
        }
        EXPECT_EQ(handed, expected);
    }
    controller = nullptr;
    PlaybackController::DeleteUnreferenced();
}

TEST_F(LoadedAnimation, PlayingWithoutAnAnimationManagerLocksTheCacheRecordAndPlaysOnlyItself) {
    Animation animation;
    Load(animation);
    MetaClassDescription* d = GetMetaClassDescription<Animation>();
    Ptr<HandleObjectInfo> held = HandleObjectInfo::Create(String("walk.anm"), d, nullptr);
    HandleObjectInfo& record = *held;
    EXPECT_EQ(Meta::PerformOperation(&animation, d, nullptr, eMetaOpAddToCache, &record), eMetaOp_Succeed);
    EXPECT_EQ(animation.GetCacheRecord(), &record);
    {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetFlags(PlaybackFlags::kPlayWithoutAnimationManager);
        PlayRecorder recorder;
        AnimationPlayRequest request;
        request.mpController = controller.Get();
        request.mpAgent = &recorder;
        request.mpCollectAnimations = &PlayRecorder::Collect;
        request.mpInstance = &recorder;
        request.mpAddAnimatedValue = &PlayRecorder::Take;
        EXPECT_EQ(Meta::PerformOperation(&animation, d, nullptr, eMetaOpPlay, &request), eMetaOp_Succeed);
        EXPECT_EQ(recorder.mCollections, 0);
        EXPECT_EQ(recorder.mHanded.size(), 3u);
        EXPECT_EQ(record.GetLockCount(), 1);
    }
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(record.GetLockCount(), 0);
}

TEST(AnimationOperations, SetNameStateAndTheValueListQueries) {
    Animation animation;
    MetaClassDescription* d = GetMetaClassDescription<Animation>();
    String name("Walk_Cycle.anm");
    EXPECT_EQ(Meta::PerformOperation(&animation, d, nullptr, eMetaOpSetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(animation.mName, Symbol("walk_cycle.ANM"));
    EXPECT_TRUE(animation.AreAllValuesConstant());
    EXPECT_TRUE(animation.AreAllValuesEmpty());
    EXPECT_FALSE(animation.HasAdditiveValues());

    auto* single = Animation::NewValue<SingleValue<float>>();
    animation.AddValue(single);
    Meta::ObjectState before;
    EXPECT_EQ(Meta::PerformOperation(&animation, d, nullptr, eMetaOpObjectState, &before), eMetaOp_Succeed);
    // The state reaches into the values.
    single->mName = Symbol("jaw");
    Meta::ObjectState after;
    Meta::PerformOperation(&animation, d, nullptr, eMetaOpObjectState, &after);
    EXPECT_NE(before.mCRC, after.mCRC);

    single->mFlags = Base::kValueAdditive;
    auto* keyed = Animation::NewValue<KeyframedValue<float>>();
    keyed->mSamples.AddNewElement();
    keyed->mSamples.AddNewElement();
    animation.AddValue(keyed);
    EXPECT_TRUE(animation.HasAdditiveValues());
    EXPECT_FALSE(animation.AreAllValuesConstant());
    EXPECT_FALSE(animation.AreAllValuesEmpty());
}
