#include "startup/Startup.h"

#include "meta/MetaClassDescription.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<MetaClassDescription*> Registered() {
    std::vector<MetaClassDescription*> all;
    for (MetaClassDescription* d = MetaClassDescription::GetFirstDescription(); d != nullptr; d = d->mpNext)
        all.push_back(d);
    return all;
}

struct MemberSnapshot {
    std::string mName;
    std::uint32_t mFlags;
    const void* mGetter;
    bool operator==(const MemberSnapshot&) const = default;
};

struct Snapshot {
    std::uint32_t mFlags;
    std::vector<MemberSnapshot> mMembers;
    std::vector<int> mOperations;
    std::vector<const void*> mOperationFunctions;
    bool operator==(const Snapshot&) const = default;
};

std::map<std::uint64_t, Snapshot> TakeSnapshot() {
    std::map<std::uint64_t, Snapshot> snapshot;
    for (MetaClassDescription* d : Registered()) {
        // Member types are compared by getter: resolving them here would register them.
        Snapshot s{d->mFlags, {}, OperationsOf(d), {}};
        for (MetaMemberDescription* m = d->mpFirstMember; m != nullptr; m = m->mpNextMember)
            s.mMembers.push_back(
                {m->mpName, m->mFlags & ~kMetaMemberTypeResolved, reinterpret_cast<const void*>(m->mpGetMemberType)});
        for (const MetaOperationDescription* r = d->mMetaOperationsList; r != nullptr; r = r->mpNext)
            s.mOperationFunctions.push_back(reinterpret_cast<const void*>(r->mpOpFn));
        snapshot[d->mHash] = s;
    }
    return snapshot;
}

class RegisterEngineTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MetaClassDescription::FreeAll();
        Meta::RegisterEngineTypes();
    }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

TEST_F(RegisterEngineTypesTest, ASecondRunChangesNoOperationListOrMemberChain) {
    const auto before = TakeSnapshot();
    Meta::RegisterEngineTypes();
    const auto after = TakeSnapshot();
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [hash, snapshot] : before) {
        SCOPED_TRACE(hash);
        ASSERT_EQ(after.count(hash), 1u);
        EXPECT_EQ(after.at(hash), snapshot);
    }
}

TEST_F(RegisterEngineTypesTest, EveryRegisteredTypeIsFoundByItsHashAndItsExtension) {
    const auto all = Registered();
    ASSERT_GT(all.size(), 60u);
    for (MetaClassDescription* d : all) {
        SCOPED_TRACE(std::string(d->GetTypeName()));
        EXPECT_EQ(MetaClassDescription::FindByHash(d->GetHashLow(), d->GetHashHigh()), d);
        if (d->mpExt != nullptr && d->mpExt[0] != '\0') {
            EXPECT_EQ(MetaClassDescription::FindByExtension(d->mpExt), d);
        }
    }
    MetaClassDescription* phonemeTable = MetaClassDescription::FindByExtension("ptable");
    ASSERT_NE(phonemeTable, nullptr);
    EXPECT_EQ(phonemeTable->GetTypeName(), "PhonemeTable");
    for (const auto& [extension, name] :
         {std::pair<const char*, const char*>{"lang", "LanguageRes"}, {"skl", "Skeleton"}}) {
        SCOPED_TRACE(extension);
        MetaClassDescription* found = MetaClassDescription::FindByExtension(extension);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetTypeName(), name);
    }
    for (const char* name :
         {"class PropertySet", "class DCArray<class Handle<class Rules> >", "class SingleVector3Value",
          "class DCArray<class Procedural_LookAt::Constraint>", "struct NavCam::EnumMode",
          "class Map<class String,class String,struct std::less<class String> >",
          "class Set<class String,struct std::less<class String> >", "struct Rect", "class Scene::AgentInfo",
          "class ActingOverridablePropOwner", "struct DialogItem::EnumPlaybackMode", "class DlgChoice",
          "class DlgChoicesChildPre", "class DlgChoicesChildPost", "class DlgFolderChild", "class DlgNodeChoices",
          "class LanguageRes", "class Skeleton", "class Handle<class Skeleton>"}) {
        SCOPED_TRACE(name);
        String normalised(name);
        MetaClassDescription::NormalizeTypeName(normalised);
        EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(normalised.c_str())), nullptr);
    }
}

// Every member type of every registered type is a registered type, and every layout's version
// CRC can be computed: a stream's class table needs both for any type a file can name.
TEST_F(RegisterEngineTypesTest, EveryMemberTypeIsRegisteredAndEveryVersionInfoIsComputed) {
    std::map<std::uint64_t, bool> checked;
    for (bool grew = true; grew;) {
        grew = false;
        for (MetaClassDescription* d : Registered()) {
            if (checked[d->mHash])
                continue;
            checked[d->mHash] = grew = true;
            SCOPED_TRACE(std::string(d->GetTypeName()));
            for (MetaMemberDescription* m = d->mpFirstMember; m != nullptr; m = m->mpNextMember) {
                SCOPED_TRACE(m->mpName);
                MetaClassDescription* type = m->GetMemberType();
                ASSERT_NE(type, nullptr);
                EXPECT_TRUE(type->IsInitialized());
                EXPECT_EQ(MetaClassDescription::FindByHash(type->GetHashLow(), type->GetHashHigh()), type);
            }
            EXPECT_NE(d->GetVersionInfo(), nullptr);
        }
    }
}

} // namespace
