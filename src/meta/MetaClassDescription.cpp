#include "meta/MetaClassDescription.h"

#include "core/memory/EngineHeap.h"
#include "meta/MetaName.h"

#include <cstring>
#include <new>

constinit MetaClassDescription* MetaClassDescription::spFirstMetaClassDescription = nullptr;

namespace {

// Old type names still found in files, and the names of the types that replaced them.
constexpr const char* kTypeNameUpgrades[][2] = {
    {"D3DTexture", "Z4Texture"},
    {"D3DVertexBuffer", "Z4VertexBuffer"},
    {"D3DIndexBuffer", "Z4IndexBuffer"},
    {"D3DPixelShader", "Z4PixelShader"},
    {"Z4VertexBufferSample<Z4PositionSampleData>", "Z4VertexBufferSample<Z4PositionSampleData,Z4HeapAllocator>"},
    {"Z4VertexBufferSample<Z4NormalSampleData>", "Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>"},
};

// Sound files carry no type of their own: these extensions reach SoundData, in lower case only.
constexpr const char* kSoundExtensions[] = {"wav", "vox", "aud", "mp3", "ogg", "aif", "wma", "wmv", "mid", "mod"};

bool EqualsNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca + ('a' - 'A'));
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb + ('a' - 'A'));
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

char* CopyToEngineHeap(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(EngineHeap::Alloc(bytes));
    if (copy != nullptr)
        std::memcpy(copy, text, bytes);
    return copy;
}

} // namespace

MetaClassDescription* MetaMemberDescription::GetMemberType() {
    if ((mFlags & kMetaMemberTypeResolved) == 0) {
        mpMemberType = mpGetMemberType != nullptr ? mpGetMemberType() : nullptr;
        mFlags |= kMetaMemberTypeResolved;
    }
    return mpMemberType;
}

MetaEnumValue* MetaMemberDescription::AddRunTimeNamedValue(const char* name, std::int32_t value) {
    void* memory = EngineHeap::Alloc(sizeof(MetaEnumValue));
    if (memory == nullptr)
        return nullptr;
    char* text = CopyToEngineHeap(name != nullptr ? name : "");
    if (text == nullptr) {
        EngineHeap::Free(memory);
        return nullptr;
    }
    auto* record = new (memory) MetaEnumValue{text, kMetaEnumValueRunTime, value, mpEnumValues};
    mpEnumValues = record;
    return record;
}

void MetaClassDescription::Initialize(const char* typeName) {
    mpTypeInfoName = typeName;
    mHash = Symbol(GetTypeName()).mCrc64;
    mFlags |= kMetaClassInitialized;
    mpNext = spFirstMetaClassDescription;
    spFirstMetaClassDescription = this;
}

String MetaClassDescription::GetTypeName() const {
    String name(mpTypeInfoName);
    return NormalizeTypeName(name);
}

String MetaClassDescription::NormalizeTypeName(String& name) {
    name.resize(MetaNormalizeTypeName(name.data(), name.size()));
    return name;
}

String MetaClassDescription::UpgradeTypeName(const String& name) {
    String upgraded(name);
    for (const auto& pair : kTypeNameUpgrades) {
        const std::size_t position = upgraded.find(pair[0]);
        if (position != String::npos)
            upgraded.replace(position, std::strlen(pair[0]), pair[1]);
    }
    return upgraded;
}

void MetaClassDescription::MoveToFront(MetaClassDescription* description, MetaClassDescription* previous) {
    if (previous == nullptr)
        return; // already the head
    previous->mpNext = description->mpNext;
    description->mpNext = spFirstMetaClassDescription;
    spFirstMetaClassDescription = description;
}

MetaClassDescription* MetaClassDescription::FindByHash(std::uint32_t low, std::uint32_t high) {
    MetaClassDescription* previous = nullptr;
    for (MetaClassDescription* d = spFirstMetaClassDescription; d != nullptr; previous = d, d = d->mpNext) {
        if (d->HasHash(low, high)) {
            MoveToFront(d, previous);
            return d;
        }
    }
    return nullptr;
}

MetaClassDescription* MetaClassDescription::FindBySymbol(Symbol symbol) {
    return FindByHash(static_cast<std::uint32_t>(symbol.mCrc64), static_cast<std::uint32_t>(symbol.mCrc64 >> 32));
}

MetaClassDescription* MetaClassDescription::FindByExtension(const char* extension) {
    if (extension == nullptr || extension[0] == '\0')
        return nullptr;
    MetaClassDescription* previous = nullptr;
    for (MetaClassDescription* d = spFirstMetaClassDescription; d != nullptr; previous = d, d = d->mpNext) {
        if (d->mpExt != nullptr && EqualsNoCase(d->mpExt, extension)) {
            MoveToFront(d, previous);
            return d;
        }
    }
    for (const char* sound : kSoundExtensions) {
        if (std::strcmp(sound, extension) == 0)
            return FindBySymbol(Symbol("SoundData"));
    }
    return nullptr;
}

bool MetaClassDescription::IsA(MetaClassDescription* base) {
    if (base == this)
        return true;
    if (base == nullptr)
        return false;
    for (MetaMemberDescription* m = mpFirstMember; m != nullptr; m = m->mpNextMember) {
        if ((m->mFlags & kMetaMemberBaseClass) == 0)
            continue;
        MetaClassDescription* type = m->GetMemberType();
        if (type != nullptr && type->IsA(base))
            return true;
    }
    return false;
}

void* MetaClassDescription::CastToBaseClass(void* object, MetaClassDescription* base) {
    if (base == this)
        return object;
    if (object == nullptr)
        return nullptr;
    for (MetaMemberDescription* m = mpFirstMember; m != nullptr; m = m->mpNextMember) {
        if ((m->mFlags & kMetaMemberBaseClass) == 0)
            continue;
        MetaClassDescription* type = m->GetMemberType();
        if (type == nullptr)
            continue;
        if (void* found = type->CastToBaseClass(static_cast<char*>(object) + m->mOffset, base))
            return found;
    }
    return nullptr;
}

MetaMemberDescription* MetaClassDescription::FindMember(const String& name) {
    for (MetaMemberDescription* m = mpFirstMember; m != nullptr; m = m->mpNextMember) {
        if (m->mpName != nullptr && name == m->mpName)
            return m;
    }
    return nullptr;
}

MetaOperation MetaClassDescription::FindOperation(MetaOperationId id) const {
    for (const MetaOperationDescription* r = mMetaOperationsList; r != nullptr; r = r->mpNext) {
        if (r->id == id)
            return r->mpOpFn;
    }
    return nullptr;
}

void MetaClassDescription::InstallOperation(MetaOperationDescription* record) {
    for (const MetaOperationDescription* r = mMetaOperationsList; r != nullptr; r = r->mpNext) {
        if (r->id == record->id)
            return;
    }
    record->mpNext = mMetaOperationsList;
    mMetaOperationsList = record;
}

bool MetaClassDescription::InstallRunTimeOperation(MetaOperationId id, MetaOperation function) {
    for (const MetaOperationDescription* r = mMetaOperationsList; r != nullptr; r = r->mpNext) {
        if (r->id == id)
            return false;
    }
    void* memory = EngineHeap::Alloc(sizeof(MetaOperationDescription));
    if (memory == nullptr)
        return false;
    auto* record = new (memory) MetaOperationDescription();
    record->id = id;
    record->mpOpFn = function;
    record->mbRunTime = true;
    InstallOperation(record);
    return true;
}

void* MetaClassDescription::New() {
    if (mpTypedEntries == nullptr || mpTypedEntries->mpNew == nullptr)
        return nullptr;
    return mpTypedEntries->mpNew();
}

void MetaClassDescription::Delete(void* object) {
    if (object != nullptr && mpTypedEntries != nullptr && mpTypedEntries->mpDelete != nullptr)
        mpTypedEntries->mpDelete(object);
}

void MetaClassDescription::Construct(void* memory) {
    if (mpTypedEntries != nullptr && mpTypedEntries->mpConstruct != nullptr)
        mpTypedEntries->mpConstruct(memory);
}

void MetaClassDescription::CopyConstruct(void* memory, const void* source) {
    if (mpTypedEntries != nullptr && mpTypedEntries->mpCopyConstruct != nullptr)
        mpTypedEntries->mpCopyConstruct(memory, source);
}

void MetaClassDescription::Destroy(void* object) {
    if (object != nullptr && mpTypedEntries != nullptr && mpTypedEntries->mpDestroy != nullptr)
        mpTypedEntries->mpDestroy(object);
}

void MetaClassDescription::CastToConcreteObject(void** object, MetaClassDescription** description) {
    if (mpTypedEntries != nullptr && mpTypedEntries->mpCastToConcreteObject != nullptr)
        mpTypedEntries->mpCastToConcreteObject(object, description);
}

MetaClassDescription* MetaClassDescription::CreateRunTime(const char* typeName, std::uint32_t flags) {
    void* memory = EngineHeap::Alloc(sizeof(MetaClassDescription));
    if (memory == nullptr)
        return nullptr;
    char* name = CopyToEngineHeap(typeName != nullptr ? typeName : "");
    if (name == nullptr) {
        EngineHeap::Free(memory);
        return nullptr;
    }
    auto* description = new (memory) MetaClassDescription();
    description->mpExt = ""; // not a resource, yet unlike static types not null
    description->mFlags = flags | kMetaClassRunTime;
    description->Initialize(name);
    return description;
}

MetaMemberDescription* MetaClassDescription::AddRunTimeMember(const char* name, MetaClassDescription* type,
                                                              std::uint32_t flags) {
    void* memory = EngineHeap::Alloc(sizeof(MetaMemberDescription));
    if (memory == nullptr)
        return nullptr;
    auto* member = new (memory) MetaMemberDescription();
    member->mpName = name;
    member->mFlags = flags | kMetaMemberRunTime | kMetaMemberTypeResolved;
    member->mpHostClass = this;
    member->mpMemberType = type;
    MetaMemberDescription** link = &mpFirstMember;
    while (*link != nullptr)
        link = &(*link)->mpNextMember;
    *link = member;
    return member;
}

void MetaClassDescription::FreeAll() {
    MetaClassDescription* description = spFirstMetaClassDescription;
    while (description != nullptr) {
        MetaClassDescription* nextDescription = description->mpNext;
        ReleaseVersionInfo(description);

        MetaMemberDescription* member = description->mpFirstMember;
        while (member != nullptr) {
            MetaMemberDescription* nextMember = member->mpNextMember;
            if ((member->mFlags & (kMetaMemberEnumValues | kMetaMemberNamedTexts)) != 0) {
                MetaEnumValue* value = member->mpEnumValues;
                while (value != nullptr) {
                    MetaEnumValue* nextValue = value->mpNext;
                    if ((value->mFlags & kMetaEnumValueRunTime) != 0) {
                        EngineHeap::Free(const_cast<char*>(value->mpName));
                        EngineHeap::Free(value);
                    } else {
                        *value = MetaEnumValue{};
                    }
                    value = nextValue;
                }
            }
            if ((member->mFlags & kMetaMemberFlagNames) != 0) {
                MetaFlagDescription* flag = member->mpFlagNames;
                while (flag != nullptr) {
                    MetaFlagDescription* nextFlag = flag->mpNext;
                    *flag = MetaFlagDescription{};
                    flag = nextFlag;
                }
            }
            if ((member->mFlags & kMetaMemberRunTime) != 0)
                EngineHeap::Free(member);
            else
                *member = MetaMemberDescription{};
            member = nextMember;
        }

        MetaOperationDescription* operation = description->mMetaOperationsList;
        while (operation != nullptr) {
            MetaOperationDescription* nextOperation = operation->mpNext;
            if (operation->mbRunTime)
                EngineHeap::Free(operation);
            operation = nextOperation;
        }

        if ((description->mFlags & kMetaClassRunTime) != 0) {
            EngineHeap::Free(const_cast<char*>(description->mpTypeInfoName));
            EngineHeap::Free(description);
        } else {
            *description = MetaClassDescription{};
        }
        description = nextDescription;
    }
    spFirstMetaClassDescription = nullptr;
}
