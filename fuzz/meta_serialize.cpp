// Typed data files: any bytes read as a meta stream holding a small registered record, through
// the default serialise, with version files for older layouts of the record and of its nested
// part, so that the remapping paths run (renamed, retyped and gone members, missing-member
// handler, files without size blocks). A record read without error is written again and must
// read back the same.
//
// Input: a flags byte (bit 0: the file holds size blocks; bit 1: it holds debug strings; bit 2:
// a missing-member handler is installed), then two version files, each a u16 length and that
// many bytes (the first serves FuzzRecord's layouts, the second FuzzPart's), then the stream.
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct FuzzPart {
    static void RegisterMetaClass(MetaClassDescription* d);
    int mA = 0;
    float mB = 0.0f;
    bool mC = false;
    Symbol mSymbol;
};

struct FuzzNode;

// A link to a further node, written as a flag and the node: data decides how deep it nests.
struct FuzzLink {
    static void RegisterMetaClass(MetaClassDescription* d);
    FuzzLink() = default;
    FuzzLink(const FuzzLink&) {} // a copy starts its own, empty chain
    FuzzLink& operator=(const FuzzLink&) = delete;
    ~FuzzLink();
    FuzzNode* mpNext = nullptr;
};

struct FuzzNode {
    static void RegisterMetaClass(MetaClassDescription* d);
    int mValue = 0;
    FuzzLink mLink;
};

struct FuzzRecord {
    static void RegisterMetaClass(MetaClassDescription* d);
    int mCount = 0;
    String mName;
    FuzzPart mPart;
    Vector3 mPosition;
    std::uint64_t mId = 0;
    DebugString mNote;
    Quaternion mRotation;
    Polar mPolar;
    double mScale = 0.0;
    FuzzPart mPacked;
    FuzzNode mNodes;
};

FuzzLink::~FuzzLink() {
    // Iteratively: a deep chain must not recurse in its destructors.
    FuzzNode* next = mpNext;
    mpNext = nullptr;
    while (next != nullptr) {
        FuzzNode* following = next->mLink.mpNext;
        next->mLink.mpNext = nullptr;
        delete next;
        next = following;
    }
}

} // namespace

META_TYPE_NAME(FuzzPart, "struct FuzzPart");
META_TYPE_NAME(FuzzLink, "struct FuzzLink");
META_TYPE_NAME(FuzzNode, "struct FuzzNode");
META_TYPE_NAME(FuzzRecord, "struct FuzzRecord");

namespace {

void FuzzPart::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<FuzzPart> b(d);
    b.Member<&FuzzPart::mA>("mA");
    b.Member<&FuzzPart::mB>("mB");
    b.Member<&FuzzPart::mC>("mC");
    b.Member<&FuzzPart::mSymbol>("mSymbol");
}

MetaOpResult SerializeLink(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* link = static_cast<FuzzLink*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    int present = link->mpNext != nullptr ? 1 : 0;
    Meta::PerformSerialize(&present, GetMetaClassDescription<int>(), nullptr, *stream);
    if (present == 0 || stream->HasFailed())
        return eMetaOp_Succeed;
    if (link->mpNext == nullptr)
        link->mpNext = new FuzzNode();
    return Meta::PerformSerialize(link->mpNext, GetMetaClassDescription<FuzzNode>(), nullptr, *stream);
}

void FuzzLink::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<FuzzLink> b(d);
    b.Flags(kMetaClassNoSizeBlock);
    b.Operation<eMetaOpSerialize>(&SerializeLink);
}

void FuzzNode::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<FuzzNode> b(d);
    b.Member<&FuzzNode::mValue>("mValue");
    b.Member<&FuzzNode::mLink>("mLink");
}

void FuzzRecord::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<FuzzRecord> b(d);
    b.Member<&FuzzRecord::mCount>("mCount");
    b.Member<&FuzzRecord::mName>("mName");
    b.Member<&FuzzRecord::mPart>("mPart");
    b.Member<&FuzzRecord::mPosition>("mPosition");
    b.Member<&FuzzRecord::mId>("mId");
    b.Member<&FuzzRecord::mNote>("mNote");
    b.Member<&FuzzRecord::mRotation>("mRotation");
    b.Member<&FuzzRecord::mPolar>("mPolar");
    b.Member<&FuzzRecord::mScale>("mScale");
    b.Member<&FuzzRecord::mPacked>("mPacked", kMetaMemberNoSizeBlock);
    b.Member<&FuzzRecord::mNodes>("mNodes");
}

// Serves the two version files by the type their name starts with.
class FuzzFileSystem : public HintedMemoryFileSystem {
public:
    using HintedMemoryFileSystem::OpenFile;
    FileInterface* OpenFile(const String& name, int mode, int flags) override {
        const std::string text(name);
        if (text.size() > 5 && text.ends_with(".vers")) {
            const std::string* bytes = text.find("FuzzRecord") != std::string::npos ? &mRecordLayouts
                                       : text.find("FuzzPart") != std::string::npos ? &mPartLayouts
                                                                                    : nullptr;
            if (bytes == nullptr || bytes->empty())
                return nullptr;
            return new HintedFile(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                  static_cast<std::uint32_t>(bytes->size()), true, true);
        }
        return HintedMemoryFileSystem::OpenFile(name, mode, flags);
    }

    std::string mRecordLayouts;
    std::string mPartLayouts;
};

// Consumes gone members whose name starts with 'x' by reading four bytes.
bool ConsumeMarkedMembers(MetaStream* stream, const SerializedVersionInfo::MemberDesc* member, void*) {
    if (member->mName.empty() || member->mName[0] != 'x')
        return false;
    std::uint8_t bytes[4];
    stream->ReadData(bytes, 4);
    return true;
}

std::uint32_t StateOf(FuzzRecord& record) {
    Meta::ObjectState state;
    Meta::PerformOperation(&record, GetMetaClassDescription<FuzzRecord>(), nullptr, eMetaOpObjectState, &state);
    for (const FuzzNode* node = record.mNodes.mLink.mpNext; node != nullptr; node = node->mLink.mpNext)
        state.mCRC = state.mCRC * 31u + static_cast<std::uint32_t>(node->mValue);
    return state.mCRC;
}

std::string TakeBlock(const uint8_t*& data, size_t& size) {
    if (size < 2) {
        size = 0;
        return std::string();
    }
    size_t length = data[0] | static_cast<size_t>(data[1]) << 8;
    data += 2;
    size -= 2;
    if (length > size)
        length = size;
    std::string bytes(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        GetMetaClassDescription<FuzzRecord>();
        return new FuzzFileSystem();
    }();
    SerializedVersionInfo::ClearCache();
    fileSystem->mFiles.clear();

    const std::uint8_t flags = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    fileSystem->mbSections = (flags & 1) != 0;
    fileSystem->mbDebugStrings = (flags & 2) != 0;
    fileSystem->mRecordLayouts = TakeBlock(data, size);
    fileSystem->mPartLayouts = TakeBlock(data, size);
    fileSystem->mFiles["in.rec"] = std::string(reinterpret_cast<const char*>(data), size);

    MetaClassDescription* description = GetMetaClassDescription<FuzzRecord>();
    FuzzRecord* record = nullptr;
    if ((flags & 4) != 0) {
        MetaStream stream;
        if (!stream.Open("in.rec", MetaStream::eModeRead))
            return 0;
        stream.AddMissingMemberHandler(&ConsumeMarkedMembers, nullptr);
        record = static_cast<FuzzRecord*>(description->New());
        Meta::PerformSerialize(record, description, nullptr, stream);
        if (stream.HasFailed()) {
            description->Delete(record);
            record = nullptr;
        }
    } else {
        Meta::LoadRequest request;
        request.mFileName = "in.rec";
        if (Meta::PerformOperation(nullptr, description, nullptr, eMetaOpLoad, &request) == eMetaOp_Succeed) {
            if (request.mpObject == nullptr || !request.mbLoaded)
                std::abort();
            record = static_cast<FuzzRecord*>(request.mpObject);
        } else if (request.mpObject != nullptr || request.mbLoaded) {
            std::abort(); // a failed load leaves nothing behind
        }
    }
    if (record == nullptr)
        return 0;

    // What was read is written in the current layout and must read back the same.
    fileSystem->mbSections = true;
    fileSystem->mbDebugStrings = true;
    {
        MetaStream out;
        if (!out.Open("mem/out.rec", MetaStream::eModeWrite))
            std::abort();
        if (Meta::PerformSerialize(record, description, nullptr, out) != eMetaOp_Succeed || !out.Close())
            std::abort();
    }
    FuzzRecord again;
    MetaStream back;
    if (!back.Open("out.rec", MetaStream::eModeRead))
        std::abort();
    if (Meta::PerformSerialize(&again, description, nullptr, back) != eMetaOp_Succeed || back.GetErrorFlags() != 0 ||
        StateOf(again) != StateOf(*record))
        std::abort();
    description->Delete(record);
    return 0;
}
