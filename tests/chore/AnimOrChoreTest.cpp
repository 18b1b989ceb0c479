#include "chore/AnimOrChore.h"

#include "ChoreTestSupport.h"
#include "animation/Animation.h"
#include "chore/Chore.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"
#include "resources/Handle.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using AnimOrChoreTest = ChoreCacheTest;

int Locks(const HandleBase& handle) {
    return handle.GetObjectInfo() != nullptr ? handle.GetObjectInfo()->GetLockCount() : -1;
}

TEST_F(AnimOrChoreTest, LocksAreTakenAndGivenBackOncePerReference) {
    const Handle<Animation> walk(String("walk.anm"));
    const Handle<Animation> run(String("run.anm"));
    const Handle<Chore> sit(String("sit.chore"));
    {
        AnimOrChore reference;
        reference.SetAnimation(walk);
        reference.Lock();
        reference.Lock();
        EXPECT_EQ(Locks(walk), 1);
        {
            // A copy of a locked reference holds locks of its own.
            const AnimOrChore copy(reference);
            EXPECT_TRUE(copy.IsLocked());
            EXPECT_EQ(Locks(walk), 2);
            AnimOrChore assigned;
            assigned.SetChore(sit);
            assigned.Lock();
            EXPECT_EQ(Locks(sit), 1);
            assigned = reference;
            EXPECT_EQ(Locks(sit), 0);
            EXPECT_EQ(Locks(walk), 3);
        }
        EXPECT_EQ(Locks(walk), 1);

        // Changing the handle of a locked reference moves its lock.
        reference.SetAnimation(run);
        EXPECT_EQ(Locks(walk), 0);
        EXPECT_EQ(Locks(run), 1);
        reference.SetChore(sit);
        EXPECT_EQ(Locks(run), 0);
        EXPECT_EQ(Locks(sit), 1);
        EXPECT_TRUE(reference.mhAnim.IsEmpty());
    }
    EXPECT_EQ(Locks(sit), 0);
}

TEST_F(AnimOrChoreTest, ReadingIntoALockedReferenceUnlocksOnlyWhatItLocked) {
    const Handle<Animation> walk(String("walk.anm"));
    const Handle<Animation> run(String("run.anm"));
    AnimOrChore stored;
    stored.SetAnimation(run);
    const ObjectStreams::Written written = mStreams.Write(stored);
    {
        AnimOrChore reference;
        reference.SetAnimation(walk);
        reference.Lock();
        EXPECT_EQ(mStreams.ReadBack(reference, written).mResult, eMetaOp_Succeed);
        EXPECT_EQ(reference.GetName(), "run.anm");
        EXPECT_EQ(Locks(run), 0);
    }
    EXPECT_EQ(Locks(walk), 0);
    EXPECT_EQ(Locks(run), 0);
}

TEST_F(AnimOrChoreTest, IsStoredAsItsTwoHandleNames) {
    AnimOrChore reference;
    reference.SetChore(Handle<Chore>(String("Sit.chore")));
    const ObjectStreams::Written written = mStreams.Write(reference);
    EXPECT_EQ(written.mFile.mBody, Block(Text("")) + Block(Text("sit.chore")));
    AnimOrChore back;
    EXPECT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back, reference);
    EXPECT_TRUE(back.mhAnim.IsEmpty());
}

TEST_F(AnimOrChoreTest, TextChoosesTheHandleByTheExtension) {
    GetMetaClassDescription<Chore>();
    GetMetaClassDescription<Animation>();
    MetaClassDescription* description = GetMetaClassDescription<AnimOrChore>();
    struct Case {
        const char* text;
        const char* anim;
        const char* chore;
    };
    for (const Case& c : {Case{"walk.anm", "walk.anm", ""}, Case{"Sit.CHORE", "", "sit.chore"}, Case{"odd.xyz", "", ""},
                          Case{"noextension", "", ""}, Case{"", "", ""}}) {
        SCOPED_TRACE(c.text);
        AnimOrChore reference;
        reference.SetAnimation(Handle<Animation>(String("before.anm")));
        String text(c.text);
        EXPECT_EQ(Meta::PerformOperation(&reference, description, nullptr, eMetaOpFromString, &text), eMetaOp_Succeed);
        EXPECT_EQ(reference.mhAnim.GetObjectName(), c.anim);
        EXPECT_EQ(reference.mhChore.GetObjectName(), c.chore);

        String back("stale");
        EXPECT_EQ(Meta::PerformOperation(&reference, description, nullptr, eMetaOpToString, &back), eMetaOp_Succeed);
        EXPECT_EQ(std::string(back.c_str()), std::string(c.anim) + c.chore);
    }
}

TEST_F(AnimOrChoreTest, SettingByNameUnlocksFirstAndDestroyingALockedValueUnlocksBothHandles) {
    GetMetaClassDescription<Chore>();
    GetMetaClassDescription<Animation>();
    const Handle<Animation> walk(String("walk.anm"));
    const Handle<Chore> sit(String("sit.chore"));
    {
        AnimOrChore reference;
        reference.SetAnimation(walk);
        reference.Lock();
        ASSERT_EQ(Locks(walk), 1);
        reference.SetByName("sit.chore");
        EXPECT_FALSE(reference.IsLocked());
        EXPECT_EQ(Locks(walk), 0);
        EXPECT_EQ(Locks(sit), 0);
        EXPECT_TRUE(reference.mhAnim.IsEmpty());
        EXPECT_EQ(reference.mhChore.GetObjectName(), "sit.chore");
    }
    {
        // Both handles set (a read can do that) and locked: the destructor gives both locks back.
        AnimOrChore both;
        both.mhAnim = walk;
        both.mhChore = sit;
        both.Lock();
        ASSERT_EQ(Locks(walk), 1);
        ASSERT_EQ(Locks(sit), 1);
    }
    EXPECT_EQ(Locks(walk), 0);
    EXPECT_EQ(Locks(sit), 0);
}

TEST_F(AnimOrChoreTest, ConvertsFromHandlesTextAndItsOwnType) {
    MetaClassDescription* description = GetMetaClassDescription<AnimOrChore>();
    const Handle<Animation> walk(String("walk.anm"));
    const Handle<Chore> sit(String("sit.chore"));
    const HandleBase untyped = sit;
    const String text("run.anm");
    AnimOrChore other;
    other.SetChore(sit);
    const int number = 3;
    struct Case {
        const char* label;
        const void* source;
        MetaClassDescription* type;
        MetaOpResult result;
        const char* anim;
        const char* chore;
    };
    const Case cases[] = {
        {"animation handle", &walk, GetMetaClassDescription<Handle<Animation>>(), eMetaOp_Succeed, "walk.anm", ""},
        {"chore handle", &sit, GetMetaClassDescription<Handle<Chore>>(), eMetaOp_Succeed, "", "sit.chore"},
        {"untyped handle", &untyped, GetMetaClassDescription<HandleBase>(), eMetaOp_Succeed, "", "sit.chore"},
        {"text", &text, GetMetaClassDescription<String>(), eMetaOp_Succeed, "run.anm", ""},
        {"reference", &other, description, eMetaOp_Succeed, "", "sit.chore"},
        {"number", &number, GetMetaClassDescription<int>(), eMetaOp_Fail, "keep.anm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnimOrChore reference;
        reference.SetAnimation(Handle<Animation>(String("keep.anm")));
        Meta::ConvertFrom from;
        from.mpFromObject = const_cast<void*>(c.source);
        from.mpFromObjDescription = c.type;
        EXPECT_EQ(Meta::PerformOperation(&reference, description, nullptr, eMetaOpConvertFrom, &from), c.result);
        EXPECT_EQ(reference.mhAnim.GetObjectName(), c.anim);
        EXPECT_EQ(reference.mhChore.GetObjectName(), c.chore);
    }
}

TEST_F(AnimOrChoreTest, EquivalenceComparesBothHandles) {
    MetaClassDescription* description = GetMetaClassDescription<AnimOrChore>();
    AnimOrChore a;
    a.SetAnimation(Handle<Animation>(String("walk.anm")));
    AnimOrChore same;
    same.SetAnimation(Handle<Animation>(String("WALK.anm")));
    AnimOrChore chore;
    chore.SetChore(Handle<Chore>(String("walk.chore")));
    AnimOrChore empty;
    for (const auto& [other, equal] : {std::pair{&same, true}, std::pair{&chore, false}, std::pair{&empty, false}}) {
        Meta::Equivalence equivalence;
        equivalence.mpOther = other;
        Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &equivalence);
        EXPECT_EQ(equivalence.mbEqual, equal) << other->GetName();
    }
}

TEST_F(AnimOrChoreTest, LoadingDependenciesLoadsTheSetHandle) {
    MetaClassDescription* description = GetMetaClassDescription<AnimOrChore>();
    Chore stored;
    const ObjectStreams::Written written = mStreams.Write(stored);
    mStreams.mFiles.mFiles["wave.chore"] = StreamFile(written.mFile.mClasses, written.mFile.mBody);

    AnimOrChore empty;
    EXPECT_EQ(Meta::PerformOperation(&empty, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Succeed);
    AnimOrChore reference;
    reference.SetChore(Handle<Chore>(String("wave.chore")));
    EXPECT_EQ(Meta::PerformOperation(&reference, description, nullptr, eMetaOpLoadDependencies, nullptr),
              eMetaOp_Succeed);
    EXPECT_TRUE(IsLoaded("wave.chore"));
    reference.SetChore(Handle<Chore>(String("missing.chore")));
    EXPECT_EQ(Meta::PerformOperation(&reference, description, nullptr, eMetaOpLoadDependencies, nullptr), eMetaOp_Fail);
}

} // namespace
