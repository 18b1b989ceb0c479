// The line records of both language systems: how long a line lasts, the files it names, and what
// its chore lane plays (subtitle, dialog tag, lip sync, voice): one typed suite over the older
// LanguageResource and the newer LanguageRes for what they do alike, then what only one does.
#include "animation/AnimatedValueInterface.h"
#include "animation/Animation.h"
#include "animation/ComputedValue.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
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

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr std::uint32_t kRecordInfo = 1;

// How each kind is made and asked; lines are made with the voice flag as given.
template <class Record> struct Kind;

template <> struct Kind<LanguageResource> {
    static constexpr std::uint32_t kVoiced = 17; // a "17.wav" may be cached
    static constexpr std::uint32_t kQuiet = 18;  // never has a voice file
    static constexpr std::uint32_t kSilent = LanguageResource::eIsSilent;
    static constexpr std::uint32_t kVoicedFlag = LanguageResource::eIsVoiced;
    // Lip sync that ChoreResource::kNoLipSyncOlder turns off: this kind's.
    static constexpr bool kOlderLipSyncFlagApplies = true;

    static LanguageResource Make(std::uint32_t id, const char* speaker, const char* text, std::uint32_t flags) {
        LanguageResource line;
        line.SetId(static_cast<int>(id));
        line.SetPrefix(String(speaker));
        line.SetText(String(text));
        line.SetFlags(Flags(flags));
        return line;
    }
    static float Length(LanguageResource& line) { return line.GetLength(); }
    static Handle<SoundData> Voice(const LanguageResource& line) { return line.GetVoiceResource(); }
    static void SetFiles(LanguageResource& line, const char* animation, const char* voice) {
        line.SetAnimation(Handle<Animation>(String(animation)));
        line.SetVoiceData(Handle<SoundData>(String(voice)));
    }
    static void SetNoAnim(LanguageResource& line) { line.SetNoAnim(true); }
    static String Name(const LanguageResource& line) { return line.GetResourceName(); }
    static const HandleLock<LanguageResource>& Shown(const Subtitle& subtitle) { return subtitle.mhLanguageResource; }
    static bool OtherEmpty(const Subtitle& subtitle) { return subtitle.mhLanguageRes.IsEmpty(); }
    // The classic dialog's instance builds the lane.
    static void SetPlayingInstance(LanguageHooks& hooks, int (*instance)()) { hooks.mpGetDialogInstanceID = instance; }
};

template <> struct Kind<LanguageRes> {
    static constexpr std::uint32_t kVoiced = ComposeLanguageResID(1, 1, 1);
    static constexpr std::uint32_t kQuiet = ComposeLanguageResID(1, 1, 2);
    static constexpr std::uint32_t kSilent = LanguageRes::eIsSilent;
    static constexpr std::uint32_t kVoicedFlag = LanguageRes::eIsVoiced;
    static constexpr bool kOlderLipSyncFlagApplies = false;

    static LanguageRes Make(std::uint32_t id, const char* speaker, const char* text, std::uint32_t flags) {
        LanguageRes line;
        line.mID = id;
        line.mFlags = Flags(flags);
        LanguageResLocal local;
        local.mPrefix = speaker;
        local.mText = text;
        local.mLocalInfo.mFlags = Flags(kRecordInfo);
        line.mLocalData.AppendElement(local);
        return line;
    }
    static float Length(LanguageRes& line) { return line.GetLength(LocalizeInfo(kRecordInfo)); }
    static Handle<SoundData> Voice(const LanguageRes& line) { return line.GetVoiceResource(true); }
    static void SetFiles(LanguageRes& line, const char* animation, const char* voice) {
        line.mhAnimation.SetObject(String(animation));
        line.mhVoiceData.SetObject(String(voice));
    }
    static void SetNoAnim(LanguageRes& line) { line.mFlags.Set(LanguageRes::eNoAnim); }
    static String Name(const LanguageRes& line) { return line.GetFileName(); }
    static const HandleLock<LanguageRes>& Shown(const Subtitle& subtitle) { return subtitle.mhLanguageRes; }
    static bool OtherEmpty(const Subtitle& subtitle) { return subtitle.mhLanguageResource.IsEmpty(); }
    // The Dialog 2.0 manager's instance builds the lane.
    static void SetPlayingInstance(LanguageHooks& hooks, int (*instance)()) { hooks.mpGetDlgInstanceID = instance; }
};

std::string RecordStem(std::uint32_t id) {
    return std::to_string(id);
}

class RecordValue : public AnimatedValueInterface<float> {
public:
    explicit RecordValue(const char* name) : mText(name) { mName = Symbol(name); }
    void ComputeValue(void* result, float, float) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        record->mValue = 1.0f;
        record->mContribution = 1.0f;
    }

    std::string mText;
};

// What a lane's resources handed over and which voices started; the voice length the sound
// system reports.
std::vector<std::string> gRecordValues;
std::vector<std::string> gRecordVoices;
float gRecordVoiceLength = 0.0f;
int gRecordInstance = -1;

void TakeRecordValue(void*, AnimationValueInterfaceBase* value, PlaybackController*, float, float) {
    auto* line = dynamic_cast<RecordValue*>(value);
    gRecordValues.push_back(line != nullptr ? line->mText : "?");
}

template <class Record> class LineRecordTest : public testing::Test {
protected:
    using K = Kind<Record>;

    LineRecordTest() : mSavedHooks(GetLanguageHooks()) {
        RegisterPlaybackTypes();
        InstallPropertySetHooks();
        GetMetaClassDescription<PropertySet>();
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<Record>();
        GetMetaClassDescription<Subtitle>();
        GetMetaClassDescription<InstanceID>();
        LanguageHooks hooks = mSavedHooks;
        hooks.mpPlayVoice = [](const Handle<SoundData>& voice, PlaybackController*) {
            gRecordVoices.push_back(voice.GetObjectName().c_str());
            return true;
        };
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return gRecordVoiceLength; };
        K::SetPlayingInstance(hooks, [] { return gRecordInstance; });
        SetLanguageHooks(hooks);
        gRecordValues.clear();
        gRecordVoices.clear();
        gRecordVoiceLength = 0.0f;
        gRecordInstance = -1;
        mChoreAgent.mAgentName = "Guard";
    }
    ~LineRecordTest() override {
        for (Ptr<PlaybackController>& controller : mControllers)
            controller->Kill();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        SetLanguageHooks(mSavedHooks);
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    void CacheSound(const char* name) {
        mpCache->AddCachedObject<SoundData>(String(name),
                                            static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
    }
    void CacheVoice(std::uint32_t id) { CacheSound((RecordStem(id) + ".wav").c_str()); }
    // An animation cached under name with one value named after it.
    void CacheAnimation(const char* name) {
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mName = Symbol(name);
        animation->AddValue(new RecordValue(name));
        mpCache->AddCachedObject<Animation>(String(name), animation);
    }
    void CacheAnimation(std::uint32_t id) { CacheAnimation((RecordStem(id) + ".anm").c_str()); }

    PlaybackController* NewController() {
        mControllers.emplace_back(new PlaybackController());
        return mControllers.back().Get();
    }

    // The line's operation eMetaOpPlay on a lane with the resource flags, for the world agent.
    template <class Line>
    MetaOpResult Play(Line* line, PlaybackController* controller, std::uint32_t flags, Agent* worldAgent = nullptr) {
        mResource.mFlags.mFlags = flags;
        ChorePlayContext context;
        context.mpController = controller;
        context.mResourceFlags = flags;
        context.mpAddAnimatedValue = &TakeRecordValue;
        context.mpChoreAgent = &mChoreAgent;
        context.mpResource = &mResource;
        context.mpWorldAgent = worldAgent;
        context.mpAgent = worldAgent;
        return Meta::PerformOperation(line, GetMetaClassDescription<Line>(), nullptr, eMetaOpPlay, &context);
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
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::vector<Ptr<PlaybackController>> mControllers;
    ChoreAgent mChoreAgent;
    ChoreResource mResource;
};

using Records = testing::Types<LanguageResource, LanguageRes>;
class RecordNames {
public:
    template <class T> static std::string GetName(int) {
        return std::is_same_v<T, LanguageResource> ? "Older" : "Newer";
    }
};
TYPED_TEST_SUITE(LineRecordTest, Records, RecordNames);

// What only one kind does.
using OlderLineTest = LineRecordTest<LanguageResource>;
using NewerLineTest = LineRecordTest<LanguageRes>;

} // namespace

TYPED_TEST(LineRecordTest, ALineLastsItsSilentLengthElseItsVoiceElseItsText) {
    using K = Kind<TypeParam>;
    const std::uint32_t silent = K::kSilent;
    const struct {
        const char* mName;
        const char* mText;
        std::uint32_t mFlags;
        float mVoice; // the voice's length; 0: no voice file
        float mLength;
    } cases[] = {
        {"silent direction", "Nods. {s 2.5}", silent, 6.0f, 2.5f},
        {"first silent direction wins", "{look at Bob} {s 4, slowly} {s 9}", silent, 0.0f, 4.0f},
        {"zero length", "{s 0}", silent, 0.0f, 1.0f},
        {"negative length", "{s -2}", silent, 6.0f, 6.0f},
        {"endless length", "{s inf}", silent, 0.0f, 1.0f},
        {"silent without length ends the search", "{s} {s 3}", silent, 0.0f, 1.0f},
        {"direction of a line not silent", "{s 2.5}", 0, 0.0f, 1.0f},
        {"voice", "Halt!", K::kVoicedFlag, 6.0f, 6.0f},
        {"voice shorter than the minimum", "The lamp hums and hums on.", 0, 0.6f, 0.6f},
        {"empty text", "", 0, 0.0f, 1.0f},
        {"forty letters", "abcdefghijabcdefghijabcdefghijabcdefghij", 0, 0.0f, 3.0f},
    };
    this->CacheVoice(K::kVoiced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        gRecordVoiceLength = c.mVoice;
        TypeParam line = K::Make(c.mVoice > 0.0f ? K::kVoiced : K::kQuiet, "GUARD", c.mText, c.mFlags);
        // Without preferences the defaults hold: max(1.0, 0.075 per letter).
        EXPECT_FLOAT_EQ(K::Length(line), c.mLength);
    }
}

// With no sound system a voice's length is not known: the estimate stands in for 0 seconds.
TYPED_TEST(LineRecordTest, AVoiceOfUnknownLengthFallsBackToTheEstimate) {
    using K = Kind<TypeParam>;
    this->CacheVoice(K::kVoiced);
    LanguageHooks hooks = GetLanguageHooks();
    hooks.mpGetVoiceLength = nullptr;
    SetLanguageHooks(hooks);
    TypeParam line = K::Make(K::kVoiced, "GUARD", "Halt!", K::kVoicedFlag);
    EXPECT_EQ(std::string(K::Voice(line).GetObjectName().c_str()), RecordStem(K::kVoiced) + ".wav");
    EXPECT_FLOAT_EQ(line.GetVoiceLength(), 0.0f);
    EXPECT_FLOAT_EQ(K::Length(line), 1.0f);
    // A length the sound system cannot give (not finite, not above 0) is no length either.
    SetLanguageHooks(this->mSavedHooks);
    for (const float reported : {-2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        gRecordVoiceLength = reported;
        hooks = GetLanguageHooks();
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return gRecordVoiceLength; };
        SetLanguageHooks(hooks);
        EXPECT_FLOAT_EQ(line.GetVoiceLength(), 0.0f);
        EXPECT_FLOAT_EQ(K::Length(line), 1.0f);
    }
}

TYPED_TEST(LineRecordTest, AnimationAndVoiceAreExplicitElseNamedAfterTheIdElseNone) {
    using K = Kind<TypeParam>;
    this->CacheVoice(K::kVoiced);
    TypeParam line = K::Make(K::kVoiced, "GUARD", "Halt!", 0);
    EXPECT_EQ(std::string(line.GetAnimationResource().GetObjectName().c_str()), RecordStem(K::kVoiced) + ".anm");
    EXPECT_EQ(std::string(K::Voice(line).GetObjectName().c_str()), RecordStem(K::kVoiced) + ".wav");
    // No such sound anywhere: no voice.
    const TypeParam quiet = K::Make(K::kQuiet, "GUARD", "Halt!", 0);
    EXPECT_TRUE(K::Voice(quiet).GetObjectName().empty());
    K::SetFiles(line, "explicit.anm", "explicit.wav");
    EXPECT_EQ(line.GetAnimationResource().GetObjectName(), "explicit.anm");
    EXPECT_EQ(K::Voice(line).GetObjectName(), "explicit.wav");
    K::SetNoAnim(line);
    EXPECT_TRUE(line.GetAnimationResource().IsEmpty());
}

TYPED_TEST(LineRecordTest, ALaneGetsTheSubtitleLipSyncAndVoiceAsTheFlagsAllow) {
    using K = Kind<TypeParam>;
    const std::string animation = RecordStem(K::kVoiced) + ".anm";
    const std::string voice = RecordStem(K::kVoiced) + ".wav";
    this->CacheAnimation(K::kVoiced);
    this->CacheVoice(K::kVoiced);
    const std::vector<std::string> none;
    const std::vector<std::string> lipSync{animation};
    const struct {
        const char* mName;
        std::uint32_t mResourceFlags;
        std::uint32_t mLineFlags;
        std::vector<std::string> mValues;
        std::vector<std::string> mVoices;
        std::uint32_t mSubtitleFlags;
    } cases[] = {
        {"plain", 0, 0, lipSync, {voice}, 0},
        {"no lip sync", ChoreResource::kNoLipSync, 0, none, {voice}, 0},
        {"no lip sync for older lines",
         ChoreResource::kNoLipSyncOlder,
         0,
         K::kOlderLipSyncFlagApplies ? none : lipSync,
         {voice},
         0},
        {"silent", 0, K::kSilent, none, none, 0},
        {"sequence",
         ChoreResource::kBeginsSequence | ChoreResource::kEndsSequence,
         0,
         lipSync,
         {voice},
         Subtitle::kBeginsSequence | Subtitle::kEndsSequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        gRecordValues.clear();
        gRecordVoices.clear();
        TypeParam line = K::Make(K::kVoiced, "GUARD", "Halt!", c.mLineFlags);
        PlaybackController* lane = this->NewController();
        ASSERT_EQ(this->Play(&line, lane, c.mResourceFlags), eMetaOp_Succeed);
        EXPECT_EQ(gRecordValues, c.mValues);
        EXPECT_EQ(gRecordVoices, c.mVoices);
        EXPECT_EQ(lane->GetPriority(), 10000);
        EXPECT_TRUE(lane->TestFlags(PlaybackFlags::kVoice));
        Subtitle* subtitle = this->SubtitleOf(lane);
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->mFlags, c.mSubtitleFlags);
        EXPECT_EQ(subtitle->mAgentName, "Guard");
        EXPECT_EQ(subtitle->mpController.Get(), lane);
        EXPECT_EQ(K::Shown(*subtitle).GetObjectName(), K::Name(line));
        EXPECT_TRUE(K::OtherEmpty(*subtitle));
    }
}

// The dialog run that builds the chore tags the lane; a silent line plays neither lip sync nor
// voice.
TYPED_TEST(LineRecordTest, ALaneIsTaggedOnlyWhileADialogInstanceBuildsIt) {
    using K = Kind<TypeParam>;
    this->CacheAnimation(K::kVoiced);
    this->CacheVoice(K::kVoiced);
    TypeParam line = K::Make(K::kVoiced, "GUARD", "Halt!", K::kSilent);
    for (const int instance : {-1, 7}) {
        SCOPED_TRACE(instance);
        gRecordInstance = instance;
        PlaybackController* lane = this->NewController();
        ASSERT_EQ(this->Play(&line, lane, 0), eMetaOp_Succeed);
        const std::vector<const ObjOwner::ObjData*> attached = this->Attached(lane);
        ASSERT_EQ(attached.size(), instance == -1 ? 1u : 2u);
        if (instance != -1) {
            EXPECT_EQ(attached[0]->mName, Symbol("dialog_instance"));
            ASSERT_EQ(attached[0]->mpObjDescription, GetMetaClassDescription<InstanceID>());
            EXPECT_EQ(static_cast<InstanceID*>(attached[0]->mpObj)->mID, 7);
        }
        EXPECT_EQ(attached.back()->mpObjDescription, GetMetaClassDescription<Subtitle>());
    }
    EXPECT_TRUE(gRecordValues.empty());
    EXPECT_TRUE(gRecordVoices.empty());
    // Without the dialog system's answer (Dialog 2.0 off, no classic dialog) there is no tag.
    LanguageHooks hooks = GetLanguageHooks();
    K::SetPlayingInstance(hooks, nullptr);
    SetLanguageHooks(hooks);
    PlaybackController* lane = this->NewController();
    ASSERT_EQ(this->Play(&line, lane, 0), eMetaOp_Succeed);
    EXPECT_EQ(this->Attached(lane).size(), 1u);
    EXPECT_TRUE(this->mConsole.Lines().empty()) << testing::PrintToString(this->mConsole.Lines());
}

TYPED_TEST(LineRecordTest, NoControllerOrNoLineIsNotForThisOperation) {
    using K = Kind<TypeParam>;
    TypeParam line = K::Make(K::kQuiet, "GUARD", "Halt!", 0);
    EXPECT_EQ(this->Play(&line, nullptr, 0), eMetaOp_NotHandled);
    EXPECT_EQ(this->Play(static_cast<TypeParam*>(nullptr), this->NewController(), 0), eMetaOp_NotHandled);
    EXPECT_EQ(Subtitle::GetSubtitleCount(), 0);
}

TYPED_TEST(LineRecordTest, WithoutASoundSystemAVoicedLinePlaysSilentAndSaysSo) {
    using K = Kind<TypeParam>;
    LanguageHooks hooks = GetLanguageHooks();
    hooks.mpPlayVoice = nullptr;
    SetLanguageHooks(hooks);
    this->CacheVoice(K::kVoiced);
    TypeParam line = K::Make(K::kVoiced, "GUARD", "Halt!", 0);
    ASSERT_EQ(this->Play(&line, this->NewController(), 0), eMetaOp_Succeed);
    const std::string expected = "No sound system: the voice \"" + RecordStem(K::kVoiced) + ".wav\" of line " +
                                 std::string(K::Name(line).c_str()) + " plays silent";
    EXPECT_TRUE(this->mConsole.HasLine(ConsoleLevel::kNotice, expected.c_str()))
        << testing::PrintToString(this->mConsole.Lines());
}

// Most lines have neither a lip-sync file nor a voice file: nothing is loaded, so no failed load
// is reported for them.
TYPED_TEST(LineRecordTest, ALineWithoutItsFilesPlaysOnlyItsSubtitleWithoutComplaint) {
    using K = Kind<TypeParam>;
    TypeParam line = K::Make(K::kQuiet, "GUARD", "Halt!", K::kVoicedFlag);
    PlaybackController* lane = this->NewController();
    ASSERT_EQ(this->Play(&line, lane, 0), eMetaOp_Succeed);
    EXPECT_NE(this->SubtitleOf(lane), nullptr);
    EXPECT_TRUE(gRecordValues.empty());
    EXPECT_TRUE(gRecordVoices.empty());
    EXPECT_TRUE(this->mConsole.Lines().empty()) << testing::PrintToString(this->mConsole.Lines());
    const HandleObjectInfo* animation =
        this->mpCache->FindCachedObject(String((RecordStem(K::kQuiet) + ".anm").c_str()));
    EXPECT_TRUE(animation == nullptr || !animation->TestFlags(HandleObjectInfo::kFlagLoaded));
}

TEST_F(OlderLineTest, TwoLinesOnOneControllerKeepTheirOwnSubtitles) {
    LanguageResource first = Kind<LanguageResource>::Make(1, "GUARD", "Halt!", LanguageResource::eIsSilent);
    LanguageResource second = Kind<LanguageResource>::Make(2, "GUARD", "Halt!", LanguageResource::eIsSilent);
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

TEST_F(NewerLineTest, ANewerLineWithoutAnimationMumblesWithTheAgentsMouthAnimation) {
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
    EXPECT_EQ(gRecordValues, std::vector<std::string>{"mumble.anm"});

    // The phoneme base plays beside it; a lane without lip sync plays neither.
    AnimOrChore phonemes;
    phonemes.mhAnim.SetObject(String("phonemes.anm"));
    set->SetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), phonemes, true);
    gRecordValues.clear();
    ASSERT_EQ(Play(&line, NewController(), 0, agent.Get()), eMetaOp_Succeed);
    EXPECT_EQ(gRecordValues, (std::vector<std::string>{"mumble.anm", "phonemes.anm"}));
    gRecordValues.clear();
    ASSERT_EQ(Play(&line, NewController(), ChoreResource::kNoLipSync, agent.Get()), eMetaOp_Succeed);
    EXPECT_TRUE(gRecordValues.empty());
}

TEST_F(NewerLineTest, ANewerLineWhoseAliasIsNowhereShowsOnlyItsSubtitle) {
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
    EXPECT_TRUE(gRecordValues.empty());
    EXPECT_TRUE(gRecordVoices.empty());
}

// A subtitle on its own lane's controller would keep the controller alive for ever: the kill
// lets the controller go, and with it the subtitle.
TEST_F(OlderLineTest, AKilledLaneIsDeletedWithItsSubtitle) {
    const int before = Subtitle::GetSubtitleCount();
    const int controllers = PlaybackController::GetControllerCount();
    {
        Ptr<PlaybackController> lane(new PlaybackController());
        LanguageResource line = Kind<LanguageResource>::Make(2, "GUARD", "Halt!", LanguageResource::eIsSilent);
        ASSERT_EQ(Play(&line, lane.Get(), 0), eMetaOp_Succeed);
        ASSERT_EQ(Subtitle::GetSubtitleCount(), before + 1);
        lane->Kill();
        EXPECT_EQ(SubtitleOf(lane.Get())->mpController.Get(), nullptr);
    }
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
    EXPECT_EQ(Subtitle::GetSubtitleCount(), before);
}

TEST_F(OlderLineTest, SubtitlesAndInstanceIdsAreRegisteredWithTheirMembers) {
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
