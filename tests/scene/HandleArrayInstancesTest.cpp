// Every registered array of handles, whatever its resource type, stores an element as the
// resource name (an empty handle as a zero-length name) and reads names back as records of
// its own type.
#include "scene/Scene.h"

#include "containers/StreamFixture.h"
#include "media/AudioData.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/ObjCacheMgr.h"
#include "services/Rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using StreamFixture::LE32;

template <class T> void ExpectNamesStoredAndRead(const char* arrayName, const char* resource) {
    SCOPED_TRACE(arrayName);
    MetaClassDescription* d = GetMetaClassDescription<DCArray<Handle<T>>>();
    EXPECT_STREQ(d->mpTypeInfoName, arrayName);
    EXPECT_NE(d->mFlags & kMetaClassContainer, 0u);

    DCArray<Handle<T>> array;
    EXPECT_EQ(array.GetContainerDataClassDescription(), GetMetaClassDescription<Handle<T>>());
    const Handle<T> named{String(resource)};
    ASSERT_FALSE(named.IsEmpty());
    array.AddElement(0, nullptr, &named, nullptr);
    array.AddElement(1, nullptr, nullptr, nullptr);

    StreamFixture::Streams streams;
    const StreamFixture::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string name(resource);
    EXPECT_EQ(written.mBody, LE32(2) + LE32(static_cast<std::uint32_t>(name.size())) + name + LE32(0));

    DCArray<Handle<T>> read;
    EXPECT_EQ(streams.ReadInto(read, written.mBody).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0].GetObjectInfo(), named.GetObjectInfo());
    EXPECT_EQ(read[0].GetTypeDescription(), GetMetaClassDescription<T>());
    EXPECT_TRUE(read[1].IsEmpty());
}

TEST(HandleArrayInstances, StoreEachElementAsItsResourceName) {
    auto cache = std::make_unique<ObjCacheMgr>();
    ExpectNamesStoredAndRead<Scene>("class DCArray<class Handle<class Scene> >", "intro.scene");
    ExpectNamesStoredAndRead<Rules>("class DCArray<class Handle<class Rules> >", "game.rules");
    ExpectNamesStoredAndRead<PropertySet>("class DCArray<class Handle<class PropertySet> >", "hero.prop");
    ExpectNamesStoredAndRead<AudioData>("class DCArray<class Handle<class AudioData> >", "music.aud");
    ExpectNamesStoredAndRead<Z4Texture>("class DCArray<class Handle<class Z4Texture> >", "wall.d3dtx");
    PropertySet::UpdateModifiedSets();
}

} // namespace
