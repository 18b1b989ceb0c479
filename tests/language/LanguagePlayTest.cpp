// Lines played as chore lanes: the subtitle, the dialog instance tag, the lip sync (or the
// mumble) and the voice on the lane's controller.
#include "animation/AnimatedValueInterface.h"
#include "animation/Animation.h"
#include "animation/ComputedValue.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
#include "language/LanguageDB.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageHooks.h"
#include "language/LanguageRes.h"
#include "language/LanguageResource.h"
#include "language/Subtitle.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class LineValue : public AnimatedValueInterface<float> {
public:
    explicit LineValue(const char* name) : mText(name) { mName = Symbol(name); }
    void ComputeValue(void* result, float, float) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        record->mValue = 1.0f;
        record->mContribution = 1.0f;
    }

    std::string mText;
};

// What the lane's resources handed over and which voices started.
struct PlayRecord {
    std::vector<std::string> mValues;
    std::vector<std::string> mVoices;
};
PlayRecord gPlayed;
int gDialogInstance = -1;
int gDlgInstance = -1;

void TakeValue(void*, AnimationValueInterfaceBase* value, PlaybackController*, float, float) {
    auto* line = dynamic_cast<LineValue*>(value);
    gPlayed.mValues.push_back(line != nullptr ? line->mText : "?");
}

bool PlayVoice(const Handle<SoundData>& voice, PlaybackController*) {
    gPlayed.mVoices.push_back(voice.GetObjectName().c_str());
    return true;
}

class LanguagePlayTest : public testing::Test {
protected:
    LanguagePlayTest() : mSavedHooks(GetLanguageHooks()) {
        RegisterPlaybackTypes();
        InstallPropertySetHooks();
        GetMetaClassDescription<PropertySet>();
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<LanguageResource>();
        GetMetaClassDescription<LanguageRes>();
        GetMetaClassDescription<Subtitle>();
        GetMetaClassDescription<InstanceID>();
        HandleObjectInfo::DeleteDeadRecords();
        LanguageHooks hooks = mSavedHooks;
        hooks.mpPlayVoice = &PlayVoice;
        hooks.mpGetDialogInstanceID = [] { return gDialogInstance; };
        hooks.mpGetDlgInstanceID = [] { return gDlgInstance; };
        SetLanguageHooks(hooks);
        gPlayed = PlayRecord();
        gDialogInstance = -1;
        gDlgInstance = -1;
        mChoreAgent.mAgentName = "Guard";
    }
    ~LanguagePlayTest() override {
        for (Ptr<PlaybackController>& controller : mControllers)
            controller->Kill();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        ReleaseGameLanguageDatabase();
        SetLanguageHooks(mSavedHooks);
        mpCache.reset();
    }

    PlaybackController* NewController() {
        mControllers.emplace_back(new PlaybackController());
        return mControllers.back().Get();
    }

    // An animation cached under name with one value named after it.
    void CacheAnimation(const char* name) {
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mName = Symbol(name);
        animation->AddValue(new LineValue(name));
        mpCache->AddCachedObject<Animation>(String(name), animation);
    }
    void CacheSound(const char* name) {
        mpCache->AddCachedObject<SoundData>(String(name),
                                            static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
    }

    // Plays object's operation eMetaOpPlay on a new lane with the resource flags.
    template <class T>
    MetaOpResult Play(T* line, PlaybackController* controller, std::uint32_t flags, Agent* worldAgent = nullptr) {
        mResource.mFlags.mFlags = flags;
        ChorePlayContext context;
        context.mpController = controller;
        context.mResourceFlags = flags;
        context.mpAddAnimatedValue = &TakeValue;
        context.mpChoreAgent = &mChoreAgent;
        context.mpResource = &mResource;
        context.mpWorldAgent = worldAgent;
        context.mpAgent = worldAgent;
        return Meta::PerformOperation(line, GetMetaClassDescription<T>(), nullptr, eMetaOpPlay, &context);
    }

    static std::vector<const ObjOwner::ObjData*> Attached(const PlaybackController* controller) {
        std::vector<const ObjOwner::ObjData*> records;
        for (const ObjOwner::ObjData* r = controller->GetObjDataHead(); r != nullptr; r = r->mpNext)
            records.push_back(r);
        return records;
    }
    static Subtitle* SubtitleOf(PlaybackController* controller) {
        for (const ObjOwner::ObjData* r : Attached(controller)) {
            if (r->mpObjDescription == GetMetaClassDescription<Subtitle>())
                return static_cast<Subtitle*>(r->mpObj);
        }
        return nullptr;
    }

    LanguageHooks mSavedHooks;
    ConsoleRecorder mConsole;
    ObjectStreams mStreams;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::vector<Ptr<PlaybackController>> mControllers;
    ChoreAgent mChoreAgent;
    ChoreResource mResource;
};

LanguageResource OlderLine(int id, std::uint32_t flags) {
    LanguageResource line;
    line.SetId(id);
    line.SetPrefix(String("GUARD"));
    line.SetText(String("Halt!"));
    line.SetFlags(Flags(flags));
    return line;
}

} // namespace

TEST_F(LanguagePlayTest, TwoLinesOnOneControllerKeepTheirOwnSubtitles) {
    LanguageResource first = OlderLine(1, LanguageResource::eIsSilent);
    LanguageResource second = OlderLine(2, LanguageResource::eIsSilent);
    PlaybackController* lane = NewController();
    const int before = Subtitle::GetSubtitleCount();
    Play(&first, lane, 0);
    Play(&second, lane, 0);
    EXPECT_EQ(Subtitle::GetSubtitleCount(), before + 2);
    const std::vector<const ObjOwner::ObjData*> attached = Attached(lane);
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_NE(attached[0]->mName, attached[1]->mName);
    char key[32];
    std::snprintf(key, sizeof key, "anon%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(attached[1]->mpObj)));
    EXPECT_EQ(attached[1]->mName, Symbol(key));
    // The controller owns them: they go with it.
    lane->DeleteObjData();
    EXPECT_EQ(Subtitle::GetSubtitleCount(), before);
}

TEST_F(LanguagePlayTest, ANewerLineWithoutAnimationMumblesWithTheAgentsMouthAnimation) {
    CacheAnimation("mumble.anm");
    CacheAnimation("phonemes.anm");
    Ptr<Agent> agent = Agent::CreateAgent(String("Guard"), nullptr);
    auto* set = static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New());
    Handle<PropertySet> props = mpCache->AddCachedObject<PropertySet>(String("guard.prop"), set);
    agent->SetRuntimeProperties(props);
    AnimOrChore mumble;
    mumble.mhAnim.SetObject(String("mumble.anm"));
    set->SetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), mumble, true);

    LanguageRes line;
    line.mID = ComposeLanguageResID(1, 1, 7);
    ASSERT_EQ(Play(&line, NewController(), 0, agent.Get()), eMetaOp_Succeed);
    EXPECT_EQ(gPlayed.mValues, std::vector<std::string>{"mumble.anm"});

    // The phoneme base plays beside it; a lane without lip sync plays neither.
    AnimOrChore phonemes;
    phonemes.mhAnim.SetObject(String("phonemes.anm"));
    set->SetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), phonemes, true);
    gPlayed = PlayRecord();
    ASSERT_EQ(Play(&line, NewController(), 0, agent.Get()), eMetaOp_Succeed);
    EXPECT_EQ(gPlayed.mValues, (std::vector<std::string>{"mumble.anm", "phonemes.anm"}));
    gPlayed = PlayRecord();
    ASSERT_EQ(Play(&line, NewController(), ChoreResource::kNoLipSync, agent.Get()), eMetaOp_Succeed);
    EXPECT_TRUE(gPlayed.mValues.empty());
}

TEST_F(LanguagePlayTest, ANewerLineWhoseAliasIsNowhereShowsOnlyItsSubtitle) {
    CacheAnimation("line.anm");
    CacheSound("line.wav");
    LanguageRes line;
    line.mID = ComposeLanguageResID(1, 1, 8);
    line.mIDAlias = ComposeLanguageResID(1, 1, 9);
    line.mhAnimation.SetObject(String("line.anm"));
    line.mhVoiceData.SetObject(String("line.wav"));
    PlaybackController* lane = NewController();
    ASSERT_EQ(Play(&line, lane, 0), eMetaOp_Succeed);
    EXPECT_NE(SubtitleOf(lane), nullptr);
    EXPECT_TRUE(gPlayed.mValues.empty());
    EXPECT_TRUE(gPlayed.mVoices.empty());
}

// A subtitle on its own lane's controller would keep the controller alive for ever: the kill
// lets the controller go, and with it the subtitle.
TEST_F(LanguagePlayTest, AKilledLaneIsDeletedWithItsSubtitle) {
    const int before = Subtitle::GetSubtitleCount();
    const int controllers = PlaybackController::GetControllerCount();
    {
        Ptr<PlaybackController> lane(new PlaybackController());
        LanguageResource line = OlderLine(2, LanguageResource::eIsSilent);
        ASSERT_EQ(Play(&line, lane.Get(), 0), eMetaOp_Succeed);
        ASSERT_EQ(Subtitle::GetSubtitleCount(), before + 1);
        lane->Kill();
        EXPECT_EQ(SubtitleOf(lane.Get())->mpController.Get(), nullptr);
    }
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
    EXPECT_EQ(Subtitle::GetSubtitleCount(), before);
}

TEST_F(LanguagePlayTest, SubtitlesAndInstanceIdsAreRegisteredWithTheirMembers) {
    EXPECT_EQ(MembersOf(GetMetaClassDescription<Subtitle>()),
              (std::vector<MemberInfo>{{"mpController", "Ptr<PtrBase>", 0},
                                       {"mhLanguageResource", "HandleLock<LanguageResource>", 0},
                                       {"mhLanguageRes", "HandleLock<LanguageRes>", 0}}));
    EXPECT_EQ(MembersOf(GetMetaClassDescription<InstanceID>()), (std::vector<MemberInfo>{{"mID", "int", 0}}));
    EXPECT_STREQ(GetMetaClassDescription<InstanceID>()->mpTypeInfoName, "struct InstanceID");

    // A copy made through the description takes its own references and joins no list.
    PlaybackController* lane = NewController();
    Subtitle original;
    original.Display(lane, Handle<LanguageResource>(String("5.langres")));
    original.mAgentName = "Guard";
    original.mFlags = Subtitle::kEndsSequence;
    const int listed = Subtitle::GetSubtitleCount();
    const int references = lane->GetRefCount();
    alignas(Subtitle) unsigned char memory[sizeof(Subtitle)];
    GetMetaClassDescription<Subtitle>()->mpTypedEntries->mpCopyConstruct(memory, &original);
    auto* copy = reinterpret_cast<Subtitle*>(memory);
    EXPECT_EQ(Subtitle::GetSubtitleCount(), listed);
    EXPECT_EQ(lane->GetRefCount(), references + 1);
    EXPECT_EQ(copy->mhLanguageResource.GetObjectName(), "5.langres");
    EXPECT_EQ(copy->mAgentName, "Guard");
    EXPECT_EQ(copy->mFlags, Subtitle::kEndsSequence);
    GetMetaClassDescription<Subtitle>()->mpTypedEntries->mpDestroy(copy);
    EXPECT_EQ(lane->GetRefCount(), references);
}
