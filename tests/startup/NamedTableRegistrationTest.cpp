// The name tables and resource lists that start-up registers: found by hash at once, with the
// operations of their container kind in the order installed.
#include "startup/Startup.h"

#include "meta/MetaClassDescription.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> InstalledOperations(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}

} // namespace

TEST(NamedTableRegistration, TablesAndResourceListsAreRegisteredAtStartUp) {
    MetaClassDescription::FreeAll();
    Meta::RegisterEngineTypes();
    struct Case {
        const char* name;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"class DCArray<class DCArray<class String> >", {20, 15, 9, 10, 23}},
        {"class DCArray<class Handle<class SoundData> >", {20, 15, 9, 10, 23}},
        {"class DCArray<class Handle<class PropertySet> >", {20, 15, 9, 10, 23}},
        {"class Map<int,class LanguageResource,struct std::less<int> >", {20, 15, 9}},
        {"class Map<class String,bool,struct std::less<class String> >", {20, 15, 9}},
        {"class Map<class String,class String,struct std::less<class String> >", {20, 15, 9}},
        {"class Map<class Symbol,class Symbol,struct std::less<class Symbol> >", {20, 15, 9}},
        {"class Map<class String,class DCArray<class String>,struct std::less<class String> >", {20, 15, 9}},
        {"class Map<class String,class Vector3,struct std::less<class String> >", {20, 15, 9}},
        {"class Map<class String,class StyleGuideRef,struct std::less<class String> >", {20, 15, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String name(c.name);
        MetaClassDescription::NormalizeTypeName(name);
        MetaClassDescription* found = MetaClassDescription::FindBySymbol(Symbol(name));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(InstalledOperations(found), c.ids);
        EXPECT_NE(found->mFlags & kMetaClassContainer, 0u);
    }
    MetaClassDescription::FreeAll();
}
