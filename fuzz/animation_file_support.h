#pragma once

// What the animation_file fuzz target and its seed writer share: the registered types, the class
// table in front of every fuzzed body, the name code the fuzzed file's "archive" supplies, and
// builders of well-formed animation bodies of every version.
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationMixer.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleValue.h"
#include "animation/SingleVector3Value.h"
#include "files/SymbolCodeTable.h"
#include "meta/MathTypes.h"
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnimationFileFuzz {

inline void RegisterTypes() {
    RegisterMetaTypes();
    RegisterAnimationTypes();
    // Described as in a running engine once a mixer of floats was made, so a file can name it.
    GetMetaClassDescription<AnimationMixer<float>>();
}

// The names packed value names are coded with: "jaw" 0, "root" 1 0, "blink" 1 1 0, "brow" 1 1 1.
inline SymbolCodeTable& NameCode() {
    static SymbolCodeTable* code = [] {
        auto* made = new SymbolCodeTable();
        made->AddSymbol(Symbol("jaw"), 5);
        made->AddSymbol(Symbol("brow"), 2);
        made->AddSymbol(Symbol("root"), 2);
        made->AddSymbol(Symbol("blink"), 1);
        made->Build();
        return made;
    }();
    return *code;
}

// Files opened from it answer GetStreamData with the name code, as archive files do.
class CodedFileSystem : public HintedMemoryFileSystem {
public:
    class CodedFile : public HintedFile {
    public:
        CodedFile(const std::uint8_t* data, std::uint32_t size) : HintedFile(data, size, true, true) {}
        void* GetStreamData() override { return &NameCode(); }
    };

    using HintedMemoryFileSystem::OpenFile;
    FileInterface* OpenFile(const String& name, int, int) override {
        auto it = mFiles.find(std::string(name));
        if (it == mFiles.end())
            return nullptr;
        return new CodedFile(reinterpret_cast<const std::uint8_t*>(it->second.data()),
                             static_cast<std::uint32_t>(it->second.size()));
    }
};

// Stored forms of sample values (the file system must be installed) and the classes they need.
struct Forms {
    std::string mFloat;      // SingleValue<float>
    std::string mRotation;   // SingleQuaternionValue
    std::string mKeyed;      // KeyframedValue<float>, three keys
    std::string mKeyedMoves; // KeyframedValue<Vector3>, two keys
    std::vector<StreamClass> mClasses;
};

inline Forms MakeForms() {
    Forms forms;
    SingleValue<float> single;
    single.mValue = 0.5f;
    SingleQuaternionValue rotation;
    rotation.mValue = Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    KeyframedValue<float> keyed;
    keyed.mName = Symbol("own");
    for (float time : {0.0f, 0.5f, 2.0f}) {
        auto* key = keyed.mSamples.AddNewElement();
        key->mTime = time;
        key->mValue = time * 3.0f;
        key->mTangentMode = KeyframedValueInterface::eTangentSmooth;
    }
    KeyframedValue<Vector3> moves;
    for (float time : {0.0f, 1.0f}) {
        auto* key = moves.mSamples.AddNewElement();
        key->mTime = time;
        key->mValue = Vector3(time, 2.0f * time, -time);
    }
    forms.mFloat = RecordStream::Write(single).mBody;
    forms.mRotation = RecordStream::Write(rotation).mBody;
    RecordStream::Written keyedForm = RecordStream::Write(keyed);
    forms.mKeyed = keyedForm.mBody;
    RecordStream::Written movesForm = RecordStream::Write(moves);
    forms.mKeyedMoves = movesForm.mBody;
    forms.mClasses = {{GetMetaClassDescription<Animation>()->mHash,
                       GetMetaClassDescription<Animation>()->GetVersionInfo()->mVersionCrc}};
    for (const std::vector<StreamClass>* list : {&keyedForm.mClasses, &movesForm.mClasses}) {
        for (const StreamClass& c : *list) {
            bool listed = false;
            for (const StreamClass& have : forms.mClasses)
                listed = listed || have.mHash == c.mHash;
            if (!listed)
                forms.mClasses.push_back(c);
        }
    }
    forms.mClasses.push_back(CurrentClass(GetMetaClassDescription<Flags>()));
    forms.mClasses.push_back(CurrentClass(GetMetaClassDescription<Symbol>()));
    return forms;
}

inline std::string U16(std::uint16_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

inline std::uint64_t TypeHash(MetaClassDescription* type) {
    return type->GetTypeSymbol().GetCRC();
}

// One value of a body: its type and stored form.
struct StoredValue {
    MetaClassDescription* mpType;
    std::string mForm;
    std::uint32_t mFlags;
    const char* mpName;
};

// An animation body of the version holding the values, one type entry or group each; names
// packed with NameCode when packed (the names must be among its four).
inline std::string Body(std::int32_t version, const std::vector<StoredValue>& values, bool packed,
                        std::uint32_t bufferSize = 0) {
    const auto count = static_cast<std::uint32_t>(values.size());
    std::string block = LE32(count);
    if (version >= 4) {
        block += LE32(bufferSize) + LE32(count);
        for (const StoredValue& v : values)
            block += LE64(TypeHash(v.mpType)) + U16(1) + U16(0);
        for (const StoredValue& v : values)
            block += v.mForm;
    } else {
        block += LE32(count);
        for (const StoredValue& v : values) {
            block += version == 0 ? Text(std::string(v.mpType->GetTypeName())) : LE64(TypeHash(v.mpType));
            block += LE32(1) + v.mForm;
        }
    }
    if (version >= 3) {
        for (const StoredValue& v : values)
            block += LE32(v.mFlags);
    }
    if (version >= 2) {
        if (packed) {
            std::vector<std::uint8_t> bits(8 * values.size() + 4, 0);
            std::size_t position = 0;
            for (const StoredValue& v : values) {
                const SymbolCodeTable::Node* leaf = NameCode().FindLeaf(Symbol(v.mpName));
                for (std::uint32_t i = 0; leaf != nullptr && i < leaf->mCodeLength; ++i, ++position) {
                    if ((leaf->mCode >> i) & 1u)
                        bits[position / 8] = static_cast<std::uint8_t>(bits[position / 8] | (1u << (position % 8)));
                }
            }
            const std::size_t bytes = (position + 7) / 8 + 1;
            block +=
                U16(static_cast<std::uint16_t>(bytes)) + std::string(reinterpret_cast<const char*>(bits.data()), bytes);
        } else {
            block += U16(0);
            for (const StoredValue& v : values)
                block += LE64(Symbol(v.mpName).GetCRC());
        }
    }
    block += std::string(bufferSize, '\0');
    return LE32(static_cast<std::uint32_t>(version)) + LE32(0) + StoredSymbol(Symbol()) + F32(2.0f) + F32(0.0f) +
           Block(block);
}

} // namespace AnimationFileFuzz
