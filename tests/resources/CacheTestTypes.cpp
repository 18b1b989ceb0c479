#include "CacheTestTypes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "rendercounters/RenderCounters.h"
#include "resources/HandleObjectInfo.h"

int TestResource::sLive = 0;
HandleObjectInfo* TestReentrant::spRecord = nullptr;
int TestReentrant::sInnerLoads = 0;
bool TestReentrant::sbInnerResult = true;

namespace {

MetaOpResult AttachResource(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    static_cast<TestResource*>(object)->mpAttachedTo = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}
MetaOpResult NameResource(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    static_cast<TestResource*>(object)->mSetName = *static_cast<String*>(userData);
    return eMetaOp_Succeed;
}
MetaOpResult LockResource(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++static_cast<TestResource*>(object)->mLockOps;
    return eMetaOp_Succeed;
}
MetaOpResult UnlockResource(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++static_cast<TestResource*>(object)->mUnlockOps;
    return eMetaOp_Succeed;
}
MetaOpResult ResourceDependencies(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    auto* resource = static_cast<TestResource*>(object);
    resource->mLockCountSeenByDependencies =
        resource->mpAttachedTo != nullptr ? resource->mpAttachedTo->GetLockCount() : -1;
    return eMetaOp_Succeed;
}

MetaOpResult AttachTexture(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* texture = static_cast<TestTexture*>(object);
    RenderCounters::AddVideoMemoryInUse(texture->mBytes - texture->mCounted);
    texture->mCounted = texture->mBytes;
    static_cast<HandleObjectInfo*>(userData)->SetVramSize(static_cast<std::uint64_t>(texture->mBytes));
    return eMetaOp_Succeed;
}

MetaOpResult LoadReentrant(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++TestReentrant::sInnerLoads;
    TestReentrant::sbInnerResult = TestReentrant::spRecord->Load(String());
    return eMetaOp_Fail;
}

MetaOpResult SerializeUnwritable(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* value = &static_cast<TestUnwritable*>(object)->mValue;
    auto* stream = static_cast<MetaStream*>(userData);
    if (stream->IsWrite()) {
        stream->WriteData(value, 2);
        return eMetaOp_Fail;
    }
    stream->ReadData(value, 4);
    return eMetaOp_Succeed;
}

} // namespace

void TestUnwritable::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestUnwritable> b(description);
    b.Extension("tunw");
    b.Member<&TestUnwritable::mValue>("mValue");
    b.Operation<eMetaOpSerialize>(&SerializeUnwritable);
}

TestTexture::~TestTexture() {
    RenderCounters::AddVideoMemoryInUse(-mCounted);
}

void TestResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestResource> b(description);
    b.Extension("tres");
    b.Member<&TestResource::mValue>("mValue");
    b.Operation<eMetaOpAddToCache>(&AttachResource);
    b.Operation<eMetaOpSetObjectName>(&NameResource);
    b.Operation<eMetaOpLock>(&LockResource);
    b.Operation<eMetaOpUnlock>(&UnlockResource);
    b.Operation<eMetaOpLoadDependencies>(&ResourceDependencies);
}

void TestDerivedResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestDerivedResource> b(description);
    b.Extension("tder");
    b.BaseClass<TestResource>();
}

void TestOther::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestOther> b(description);
    b.Extension("toth");
    b.Member<&TestOther::mValue>("mValue");
}

void TestTexture::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestTexture> b(description);
    b.Extension("ttex");
    b.Member<&TestTexture::mBytes>("mBytes");
    b.Operation<eMetaOpAddToCache>(&AttachTexture);
}

void TestReentrant::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestReentrant> b(description);
    b.Extension("trec");
    b.Operation<eMetaOpLoad>(&LoadReentrant);
}
