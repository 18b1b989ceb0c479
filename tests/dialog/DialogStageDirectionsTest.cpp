// Stage directions: the word grammar and its records, the span helpers that clean shown text,
// hidden line ids, and the silent-line length the language library asks for.
#include "dialog/DialogStageDirections.h"
#include "chore/ChoreHooks.h"
#include "chore/StyleGuide.h"
#include "containers/ContainersHooks.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogManagerState.h"
#include "language/ActorAgentMapper.h"
#include "language/LanguageHooks.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySetHooks.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using ActingCommandSequence::Context;

std::map<std::string, std::string> Attributes(const Context& context) {
    std::map<std::string, std::string> attributes;
    for (const auto& [key, value] : context.mAttributes)
        attributes[key.c_str()] = value.c_str();
    return attributes;
}

// Main preferences naming a cast of actors "Bob", "Sam", "Big Bob" and "Big Al"; Bob's style guide has
// the palette class "Angry" (also called "Cross").
class StageDirectionTest : public ObjectCacheTest {
protected:
    StageDirectionTest() {
        RegisterContainersTypes();
        RegisterPropertySetTypes();
        RegisterLanguageTypes();
        RegisterChoreTypes();
        RegisterDialogTypes();
        auto* cast = static_cast<ActorAgentMapper*>(GetMetaClassDescription<ActorAgentMapper>()->New());
        for (const char* actor : {"bob", "sam", "big bob", "big al"})
            cast->mActorAgentMap.SetKeyValue(Symbol(actor), String(actor), true);
        mCache.AddCachedObject<ActorAgentMapper>("cast.aam", cast);
        auto* guide = static_cast<StyleGuide*>(GetMetaClassDescription<StyleGuide>()->New());
        ActingPaletteClass* angry = guide->mPaletteClasses.AddNewElement();
        angry->mName = "Angry";
        angry->mAlternateNames.AppendElement("Cross");
        mCache.AddCachedObject<StyleGuide>("bob.style", guide);
        mPrefs = mCache.AddCachedObject<PropertySet>("prefs.prop", new PropertySet());
        mPrefs.GetObject()->SetKeyValue(Symbol(ActorAgentMapper::kGameMapPrefKey), String("cast.aam"), true);
        SetMainPrefs(&mPrefs);
        mConsole.Clear();
    }
    ~StageDirectionTest() override {
        SetMainPrefs(nullptr);
        mCache.ClearPersistentFlags();
        mCache.FlushCache();
    }

    Handle<PropertySet> mPrefs;
};

struct ParseCase {
    const char* mpText;
    const char* mpActor;
    bool mbAccepted;
    int mKind;
    int mTarget;
    std::map<std::string, std::string> mAttributes;
    const char* mpParsedActor; // null: the actor passed
};

TEST_F(StageDirectionTest, ParsesEachPhraseOfTheGrammarIntoItsRecord) {
    const ParseCase cases[] = {
        {"s 2.5", "", true, 3, 3, {{"linelength", "2.5"}}, nullptr},
        {"s", "Bob", true, 3, 3, {}, nullptr},
        {"S 2", "", true, 3, 3, {{"linelength", "2"}}, nullptr},
        {"s 2 please", "", true, 3, 3, {{"linelength", "2"}}, nullptr},
        {"s 0.00", "", true, 3, 3, {}, nullptr},
        {"s,,  0", "", true, 3, 3, {{"linelength", "0"}}, nullptr},
        {"s 2s", "", true, 3, 3, {{"linelength", "2s"}}, nullptr},
        {"s -1", "", true, 3, 3, {{"linelength", "-1"}}, nullptr},
        {"pause 2", "", true, 2, 3, {{"pausetime", "2"}}, nullptr},
        {"Pause 2", "", false, 0, 3, {}, nullptr},
        {"immediately", "", true, 2, 3, {{"pausetime", "0"}}, nullptr},
        {"alias 7", "", true, 4, 3, {{"aliasid", "7"}}, nullptr},
        {"alias", "", false, 4, 3, {}, nullptr},
        {"look at Bob", "", true, 0, 1, {{"looktarget", "BOB"}}, nullptr},
        {"look at cam", "", true, 0, 1, {{"looktarget", "cam"}}, nullptr},
        {"look at", "", false, 0, 1, {}, nullptr},
        {"Bob look at Sam", "", true, 0, 1, {{"looktarget", "SAM"}}, "BOB"},
        {"look at Big Al", "", true, 0, 1, {{"looktarget", "BIG AL"}}, nullptr},
        {"look at Big Bob", "", true, 0, 1, {{"looktarget", "BOB"}}, nullptr},
        {"stop", "", true, 1, 3, {}, nullptr},
        {"stop looking", "", true, 1, 1, {}, nullptr},
        {"stop acting", "", true, 1, 0, {}, nullptr},
        {"very angry", "Bob", true, 0, 0, {{"natlangmod", "very"}, {"palclass", "Angry"}}, nullptr},
        {"act cross", "Bob", true, 0, 0, {{"palclass", "Angry"}}, nullptr},
        {"very angry", "", false, 0, 3, {{"natlangmod", "very"}}, nullptr},
        {"very", "Bob", false, 0, 3, {{"natlangmod", "very"}}, nullptr},
        {"Bob", "", false, 0, 3, {}, "BOB"},
        {"", "Bob", false, 0, 3, {}, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.mpText);
        Context context;
        EXPECT_EQ(context.Parse(String(c.mpText), String(c.mpActor)), c.mbAccepted);
        EXPECT_EQ(context.mbAccepted, c.mbAccepted);
        EXPECT_EQ(context.mKind, c.mKind);
        EXPECT_EQ(context.mTarget, c.mTarget);
        EXPECT_EQ(Attributes(context), c.mAttributes);
        EXPECT_EQ(std::string(context.mActor.c_str()), c.mpParsedActor != nullptr ? c.mpParsedActor : c.mpActor);
    }
}

TEST_F(StageDirectionTest, ReadsAttributesAsNumbersWithAPointWhateverTheLocale) {
    const Context context(String("s 2.5"), String());
    float length = 0.0f;
    EXPECT_TRUE(context.GetFloat("linelength", length));
    EXPECT_FLOAT_EQ(length, 2.5f);
    float untouched = 9.0f;
    EXPECT_FALSE(context.GetFloat("pausetime", untouched));
    EXPECT_EQ(untouched, 9.0f);

    // A comma-decimal locale must not turn "2.5" into 2.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr) {
        EXPECT_TRUE(context.GetFloat("linelength", length));
        EXPECT_FLOAT_EQ(length, 2.5f);
        EXPECT_TRUE(Context(String("s 0.5"), String()).GetFloat("linelength", length));
        EXPECT_FLOAT_EQ(length, 0.5f);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());

    const Context alias(String("alias 7"), String());
    int id = 0;
    unsigned uid = 0;
    String text;
    EXPECT_TRUE(alias.GetInt("aliasid", id));
    EXPECT_TRUE(alias.GetUInt("aliasid", uid));
    EXPECT_TRUE(alias.GetString("aliasid", text));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(uid, 7u);
    EXPECT_EQ(text, "7");
}

TEST_F(StageDirectionTest, RejectsADirectionTooLongForTheParserWithoutOverrunning) {
    const std::string longest = "s 2" + std::string(kMaxStageDirectionLength - 3, ' ');
    EXPECT_TRUE(Context(String(longest), String()).mbAccepted);
    EXPECT_FALSE(Context(String(longest + " "), String()).mbAccepted);
    EXPECT_FALSE(Context(String(std::string(100000, 's')), String()).mbAccepted);
}

TEST_F(StageDirectionTest, KeepsFieldsTheTextDoesNotTouchAcrossParses) {
    Context context(String("look at Bob"), String("Sam"));
    EXPECT_TRUE(context.Parse(String("s 3"), String("Sam")));
    EXPECT_EQ(context.mTarget, 1);
    EXPECT_EQ(context.mKind, 3);
    EXPECT_EQ(Attributes(context), (std::map<std::string, std::string>{{"looktarget", "BOB"}, {"linelength", "3"}}));
}

TEST_F(StageDirectionTest, ParsesOnSeveralThreadsWithoutSharingTheGrammar) {
    // No actor lookups: without main preferences the map is not asked.
    SetMainPrefs(nullptr);
    std::vector<std::thread> threads;
    std::vector<int> accepted(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &accepted] {
            for (int i = 0; i < 200; ++i) {
                const Context context(String(t % 2 == 0 ? "s 2.5" : "pause 1"), String());
                accepted[t] += context.mbAccepted && context.mKind == (t % 2 == 0 ? 3 : 2) ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(accepted, (std::vector<int>{200, 200, 200, 200}));
}

TEST_F(StageDirectionTest, MatchesAStopToThePlainCommandItEnds) {
    struct MatchCase {
        const char* mpFirst;
        const char* mpFirstActor;
        const char* mpSecond;
        const char* mpSecondActor;
        bool mbMatches;
    };
    const MatchCase cases[] = {
        {"look at Bob", "Sam", "stop looking", "SAM", true}, {"stop looking", "Sam", "look at Bob", "Sam", true},
        {"look at Bob", "Sam", "stop", "Sam", true},         {"look at Bob", "Sam", "stop looking", "Bob", false},
        {"look at Bob", "Sam", "stop acting", "Sam", false}, {"look at Bob", "Sam", "look at Bob", "Sam", false},
        {"very angry", "Bob", "stop angry", "Bob", true},    {"angry", "Bob", "stop very angry", "Bob", false},
        {"s 2", "Bob", "look at Sam", "Bob", true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.mpFirst) + " / " + c.mpSecond);
        const Context first(String(c.mpFirst), String(c.mpFirstActor));
        const Context second(String(c.mpSecond), String(c.mpSecondActor));
        EXPECT_EQ(first.Matches(second), c.mbMatches);
    }
}

TEST_F(StageDirectionTest, GivesASilentLineItsLengthThroughTheLanguageHook) {
    const LanguageHooks saved = GetLanguageHooks();
    InstallDialogHooks();
    const auto read = GetLanguageHooks().mpReadSilentDirection;
    ASSERT_NE(read, nullptr);
    struct SilentCase {
        const char* mpDirection;
        bool mbSilent;
        bool mbHasLength;
        float mLength;
    };
    const SilentCase cases[] = {
        {"s 2.5", true, true, 2.5f},         {"s", true, false, 0.0f},
        {"Bob s 3", false, false, 0.0f},     {"pause 2", false, false, 0.0f},
        {"look at Bob", false, false, 0.0f},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.mpDirection);
        bool hasLength = true;
        float length = 0.0f;
        EXPECT_EQ(read(String(c.mpDirection), String("BOB"), hasLength, length), c.mbSilent);
        EXPECT_EQ(hasLength, c.mbHasLength);
        if (c.mbHasLength) {
            EXPECT_FLOAT_EQ(length, c.mLength);
        }
    }
    SetLanguageHooks(saved);
}

TEST_F(StageDirectionTest, TheLanguageHooksAskTheGameMapAndTheChoreAgentRemap) {
    const LanguageHooks saved = GetLanguageHooks();
    InstallDialogHooks();
    const auto toAgent = GetLanguageHooks().mpActorToAgent;
    const auto isActionActor = GetLanguageHooks().mpIsActionActor;
    ASSERT_NE(toAgent, nullptr);
    ASSERT_NE(isActionActor, nullptr);
    Handle<ActorAgentMapper>("cast.aam").GetObject()->mActionActors.insert("sam");
    Map<String, String> remap;
    remap["sam"] = "sam_double";
    DialogManagerState::Get().SetChoreAgentRemap(&remap);
    EXPECT_EQ(std::string(toAgent("BOB").c_str()), "bob");
    EXPECT_EQ(std::string(toAgent("Sam").c_str()), "sam_double");
    EXPECT_TRUE(isActionActor("SAM"));
    EXPECT_FALSE(isActionActor("bob"));
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});
    // An unknown actor maps to no agent, with the map's warning.
    EXPECT_EQ(std::string(toAgent("zed").c_str()), "");
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{2, "", " warning: unable to find agent for actor: zed"}}));
    DialogManagerState::Get().SetChoreAgentRemap(nullptr);
    SetLanguageHooks(saved);
}

TEST(StageDirectionSpans, RemovesAndStripsSpansFromShownText) {
    String stripped("Hello [grin] there. {look at Bob} Bye");
    StripBracketedText(stripped);
    EXPECT_EQ(stripped, "Hello there.  Bye");

    struct RemoveCase {
        const char* mpText;
        const char* mpOpen;
        const char* mpClose;
        const char* mpExpected;
    };
    const RemoveCase cases[] = {
        {"a {x} b", "{", "}", "a  b"},        {"a {x} b {y", "{", "}", "a  b {y"}, {"[a]b[c]", "[", "]", "b"},
        {"a {x} b", nullptr, "}", "a {x} b"}, {"a <<X>> b", "<<", ">>", "a  b"},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.mpText);
        String out("stale");
        RemoveDelimitedSpans(out, String(c.mpText), c.mpOpen, c.mpClose);
        EXPECT_EQ(out, c.mpExpected);
    }

    String remarks("Hi [grin] {s 2} there");
    StripRemarks(remarks);
    EXPECT_EQ(remarks, "Hi {s 2} there");
    String directions("Hi [grin] {s 2} there");
    StripStageDirections(directions);
    EXPECT_EQ(directions, "Hi [grin] there");
}

TEST(StageDirectionSpans, RemovesOnlySpansThatFitTheTextInOrder) {
    DCArray<Range> spans;
    spans.AppendElement(Range{2, 4});
    spans.AppendElement(Range{8, 8});
    String out;
    RemoveSpans(out, String("ab{x}cd[e]f"), spans);
    EXPECT_EQ(out, "abcd[]f");

    DCArray<Range> bad;
    bad.AppendElement(Range{5, 100});
    bad.AppendElement(Range{-1, 2});
    bad.AppendElement(Range{3, 1});
    RemoveSpans(out, String("short"), bad);
    EXPECT_EQ(out, "short");
}

TEST(StageDirectionSpans, CollectsTheContentsOfClosedSpansOnly) {
    DCArray<String> out;
    CollectDelimitedText(String("a {x} b {y"), out, "{", "}");
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0], "x");
    CollectDelimitedText(String("{}"), out, "{", "}");
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0], "");
}

TEST(HiddenLineIds, SplitsAtTheFirstColonAndTrims) {
    struct SplitCase {
        const char* mpText;
        bool mbBoth;
        const char* mpBefore;
        const char* mpAfter;
    };
    const SplitCase cases[] = {
        {" id : 12 ", true, "id", "12"}, {"id:12:3", true, "id", "12:3"}, {":12", false, "", "12"},
        {"id:", false, "id", ""},        {"id12", false, "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.mpText);
        String before("x");
        String after("x");
        EXPECT_EQ(SplitAtColon(String(c.mpText), before, after), c.mbBoth);
        EXPECT_EQ(before, c.mpBefore);
        EXPECT_EQ(after, c.mpAfter);
    }
    String made;
    MakeHiddenLineID(made, String("id"), String("12"));
    EXPECT_EQ(made, "id:12");
}

TEST(HiddenLineIds, FindsTheOneIdOrReportsWhyNot) {
    ConsoleRecorder console;
    struct IdCase {
        const char* mpText;
        const char* mpKey;
        int mId;
        const char* mpError; // null: no line
    };
    const IdCase cases[] = {
        {"Hi [id:12] there", "ID", 12, nullptr},
        {"Hi [id:12] [id:13]", "ID", -1, "Error, line text \"Hi [id:12] [id:13]\" has more than one hidden ID"},
        {"Hi [id:x]", "ID", -1, "Error, cannot convert id from line text \"Hi [id:x]\" to a valid integer"},
        {"Hi [id:0]", "ID", 0, nullptr},
        {"Hi [id:12]", "", -1, nullptr},
        {"Hi [note:3] [ID:5]", "id", 5, nullptr},
        {"Hi [id:99999999999]", "id", -1,
         "Error, cannot convert id from line text \"Hi [id:99999999999]\" to a valid integer"},
        {"Hi", "id", -1, nullptr},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.mpText);
        console.Clear();
        EXPECT_EQ(FindHiddenLineID(String(c.mpText), String(c.mpKey), "[", "]"), c.mId);
        if (c.mpError == nullptr) {
            EXPECT_TRUE(console.Lines().empty());
        } else {
            ASSERT_EQ(console.Lines().size(), 1u);
            EXPECT_EQ(console.Lines()[0].channel, "Dialog System");
            EXPECT_EQ(console.Lines()[0].text, c.mpError);
        }
    }
    EXPECT_EQ(FindHiddenLineID(String("Hi [id:12]"), String("id"), nullptr, "]"), -1);
}

} // namespace
