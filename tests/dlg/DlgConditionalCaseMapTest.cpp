// The conditional node instance's case instances by case id: the references its entries hold,
// its index access, and that it is never a registered type.
#include "DlgTestSupport.h"
#include "containers/ContainerInterface.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/runtime/DlgNodeInstanceConditional.h"
#include "meta/MetaClassDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using CaseMap = DlgNodeInstanceConditional::CaseInstanceMap;
using CasePtr = Ptr<DlgConditionalCaseInstance>;

// A case instance that notes its id when deleted.
class ProbeCase : public DlgConditionalCaseInstance {
public:
    ProbeCase(std::uint64_t id, std::vector<std::uint64_t>& deleted)
        : DlgConditionalCaseInstance(Id(id)), mDeleted(deleted) {}
    ~ProbeCase() override { mDeleted.push_back(GetChildID().mID.GetCRC()); }

private:
    std::vector<std::uint64_t>& mDeleted;
};

class DlgConditionalCaseMap : public testing::Test {
protected:
    // A new case instance, not yet referred to by anything.
    DlgConditionalCaseInstance* NewCase(std::uint64_t id) { return new ProbeCase(id, mDeleted); }

    // Sets a new instance under its own id through the interface; the map holds its only
    // reference.
    DlgConditionalCaseInstance* Put(CaseMap& map, std::uint64_t id) {
        CasePtr held(NewCase(id));
        const DlgObjID key = Id(id);
        map.SetElement(0, &key, &held, nullptr);
        return held.Get();
    }

    std::vector<std::uint64_t> mDeleted;
};

} // namespace

TEST_F(DlgConditionalCaseMap, SetElementTakesTheNewReferenceBeforeDroppingTheOld) {
    CaseMap map;
    const DlgObjID key = Id(5);
    CasePtr first(NewCase(1));
    map.SetElement(0, &key, &first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Reset(); // the map now holds the only reference

    CasePtr second(NewCase(2));
    map.SetElement(7, &key, &second, nullptr);
    EXPECT_EQ(mDeleted, std::vector<std::uint64_t>{1});
    EXPECT_EQ(second->GetRefCount(), 2);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.Find(key)->Get(), second.Get());

    // Setting the very pointer an entry holds, when the entry is its only reference, keeps the
    // instance alive.
    DlgConditionalCaseInstance* kept = second.Get();
    second.Reset();
    ASSERT_EQ(kept->GetRefCount(), 1);
    map.SetElement(0, &key, map.Find(key), nullptr);
    EXPECT_EQ(mDeleted, std::vector<std::uint64_t>{1});
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(map.Find(key)->Get(), kept);
}

TEST_F(DlgConditionalCaseMap, SetElementWithoutValueReleasesAndNullsThePointer) {
    CaseMap map;
    Put(map, 4);
    const DlgObjID held = Id(4);
    map.SetElement(0, &held, nullptr, nullptr);
    EXPECT_EQ(mDeleted, std::vector<std::uint64_t>{4});
    ASSERT_EQ(map.size(), 1u);
    ASSERT_NE(map.Find(held), nullptr);
    EXPECT_EQ(map.Find(held)->Get(), nullptr);

    // A key not yet present is entered with a null pointer.
    const DlgObjID fresh = Id(9);
    map.SetElement(0, &fresh, nullptr, nullptr);
    ASSERT_EQ(map.size(), 2u);
    ASSERT_NE(map.Find(fresh), nullptr);
    EXPECT_EQ(map.Find(fresh)->Get(), nullptr);
}

TEST_F(DlgConditionalCaseMap, AddElementSetsTheEntryOfTheKeyWhateverTheIndex) {
    CaseMap map;
    const DlgObjID key = Id(6);
    CasePtr first(NewCase(1));
    map.AddElement(-4, &key, &first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Reset();
    CasePtr second(NewCase(2));
    map.AddElement(100, &key, &second, nullptr);
    EXPECT_EQ(mDeleted, std::vector<std::uint64_t>{1});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.Find(key)->Get(), second.Get());
    map.AddElement(0, &key, nullptr, nullptr);
    EXPECT_EQ(map.Find(key)->Get(), nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(DlgConditionalCaseMap, RemoveElementErasesTheEntryReachedInKeyOrder) {
    CaseMap map;
    // Key order is unsigned: the top-bit id is last.
    for (std::uint64_t id : {0x80000000'00000000ull, 0x30ull, 0x00000001'00000000ull})
        Put(map, id);
    for (int index : {-1, -100, 3, 50}) {
        SCOPED_TRACE(index);
        map.RemoveElement(index);
        EXPECT_EQ(map.size(), 3u);
        EXPECT_TRUE(mDeleted.empty());
    }
    map.RemoveElement(1);
    EXPECT_EQ(mDeleted, std::vector<std::uint64_t>{0x00000001'00000000ull});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_NE(map.Find(Id(0x30)), nullptr);
    EXPECT_NE(map.Find(Id(0x80000000'00000000ull)), nullptr);
    map.RemoveElement(1);
    EXPECT_EQ(mDeleted, (std::vector<std::uint64_t>{0x00000001'00000000ull, 0x80000000'00000000ull}));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, Id(0x30));
}

TEST_F(DlgConditionalCaseMap, DestroyingTheMapReleasesEveryValue) {
    // The map deleted through its interface, and the map as a member of its node instance.
    for (bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "deleting");
        mDeleted.clear();
        DlgNodeInstanceConditional* node =
            member ? new DlgNodeInstanceConditional(Ptr<DlgContext>(), Handle<Dlg>(), nullptr) : nullptr;
        CaseMap* map = member ? &node->mCaseInstances : new CaseMap();
        Put(*map, 1);
        Put(*map, 2);
        CasePtr shared(NewCase(3));
        const DlgObjID key = Id(3);
        map->SetElement(0, &key, &shared, nullptr);
        const DlgObjID empty = Id(4);
        map->SetElement(0, &empty, nullptr, nullptr);

        if (member)
            delete node;
        else
            delete static_cast<ContainerInterface*>(map);
        // In whatever order the tree is torn down.
        std::sort(mDeleted.begin(), mDeleted.end());
        EXPECT_EQ(mDeleted, (std::vector<std::uint64_t>{1, 2}));
        EXPECT_EQ(shared->GetRefCount(), 1);
        shared.Reset();
        EXPECT_EQ(mDeleted, (std::vector<std::uint64_t>{1, 2, 3}));
    }
}

TEST_F(DlgConditionalCaseMap, ElementNamesAreTheCaseIdsInHexEmptyPastTheEnd) {
    CaseMap map;
    for (int index : {0, 1, -1})
        EXPECT_EQ(std::string(map.GetElementName(index)), "") << index;
    Put(map, 0x80000000'0000ABCDull);
    Put(map, 0x0123456789ABCDEFull);
    EXPECT_EQ(std::string(map.GetElementName(-2)), "0123456789abcdef");
    EXPECT_EQ(std::string(map.GetElementName(0)), "0123456789abcdef");
    EXPECT_EQ(std::string(map.GetElementName(1)), "800000000000abcd");
    EXPECT_EQ(std::string(map.GetElementName(2)), "");
}

TEST_F(DlgConditionalCaseMap, IsNotARegisteredType) {
    RegisterDlgDataTypes();
    bool sawIdMap = false;
    for (MetaClassDescription* d = MetaClassDescription::GetFirstDescription(); d != nullptr; d = d->mpNext) {
        const std::string name = d->mpTypeInfoName != nullptr ? d->mpTypeInfoName : "";
        EXPECT_EQ(name.find("DlgConditionalCaseInstance"), std::string::npos) << name;
        sawIdMap |= name.find("Map<class DlgObjID,int") != std::string::npos;
    }
    // The walk reached the registered dialog maps.
    EXPECT_TRUE(sawIdMap);
}
