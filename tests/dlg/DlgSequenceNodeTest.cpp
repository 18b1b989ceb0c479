// The sequence node in a run: one element per visit, repeats and lifetimes, cycles and their
// shuffle, progress kept in the instance properties, and saved progress that no longer fits.
#include "DlgContainerSupport.h"
#include "core/EngineRandom.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

using Element = DlgNodeSequence::Element;
using Visits = std::vector<std::string>;

// A 15-bit generator of the engine's kind for the shuffle: scripted draws first, then its own
// sequence from a seed.
class InjectedRandom {
public:
    explicit InjectedRandom(unsigned seed, std::deque<int> scripted = {}) : mScripted(std::move(scripted)) {
        sState = seed;
        sScripted = &mScripted;
        sDraws = 0;
        GetDlgRunServices().mpRandom = &Draw;
    }
    ~InjectedRandom() {
        GetDlgRunServices().mpRandom = nullptr;
        sScripted = nullptr;
    }
    InjectedRandom(const InjectedRandom&) = delete;
    InjectedRandom& operator=(const InjectedRandom&) = delete;

    static int Draws() { return sDraws; }

private:
    static int Draw() {
        ++sDraws;
        if (sScripted != nullptr && !sScripted->empty()) {
            const int value = sScripted->front();
            sScripted->pop_front();
            return value;
        }
        sState = sState * 214013u + 2531011u;
        return static_cast<int>((sState >> 16) & 0x7FFFu);
    }
    std::deque<int> mScripted;
    static inline std::deque<int>* sScripted = nullptr;
    static inline unsigned sState = 1;
    static inline int sDraws = 0;
};

// Text S(1) -> sequence Q(2) -> text T(3); element n (id 910 + n) leads to a text node named by
// its lower-case letter (id 20 + n).
class DlgSequenceNodeTest : public DlgContainerTest {
public:
    void SetUp() override {
        DlgContainerTest::SetUp();
        Add<DlgNodeText>('S', 1, 2);
        mpSequence = Add<DlgNodeSequence>('Q', 2, 3);
        Add<DlgNodeText>('T', 3);
    }

    Element* AddElement(char letter, int repeat = Element::eOne, int position = Element::eUnspecified) {
        const int n = letter - 'a';
        AddChainNode(letter);
        auto* element = NewChild<Element>(910 + n, 20 + n);
        element->mRepeat = repeat;
        element->mPlayPosition = position;
        mpSequence->mElements.AddChild(element);
        return element;
    }
    // Replaces the elements with new ones of these letters (the same ids as before).
    void SetElements(const std::string& letters) {
        mpSequence->mElements.ClearChildren();
        for (char letter : letters) {
            const int n = letter - 'a';
            AddChainNode(letter);
            mpSequence->mElements.AddChild(NewChild<Element>(910 + n, 20 + n));
        }
    }

    // The text node (id 20 + n) an element's chain is, once.
    void AddChainNode(char letter) {
        if (mChainNodes.insert(letter).second)
            Add<DlgNodeText>(letter, 20 + (letter - 'a'));
    }

    // One run through the sequence: the lower-case letters it played.
    std::string Visit() {
        std::string played;
        for (char c : Run(1)) {
            if (c >= 'a' && c <= 'z')
                played += c;
        }
        return played;
    }
    Visits VisitTimes(int count) {
        Visits visits;
        for (int i = 0; i < count; ++i)
            visits.push_back(Visit());
        return visits;
    }

    template <class T> T Stored(const char* suffix) {
        Symbol key = Id(2).mID;
        key.Concat(suffix);
        T value{};
        EXPECT_TRUE(mpProps->GetKeyValue<T>(key, value, true)) << suffix;
        return value;
    }
    template <class T> void Store(const char* suffix, const T& value) {
        Symbol key = Id(2).mID;
        key.Concat(suffix);
        mpProps->SetKeyValue<T>(key, value, true);
    }
    std::string StoredElems() {
        std::string letters;
        const auto records = Stored<DCArray<DlgNodeInstanceSequence::ElemInstanceData>>("elem data");
        for (int i = 0; i < records.GetSize(); ++i) {
            for (char c = 'a'; c <= 'z'; ++c) {
                if (records[i].mElemID == Id(910 + (c - 'a')))
                    letters += c;
            }
        }
        return letters;
    }

    DlgNodeSequence* mpSequence = nullptr;
    std::set<char> mChainNodes;
};

TEST_F(DlgSequenceNodeTest, EachVisitPlaysOneElementAsRepeatAndLifetimeDecide) {
    struct Case {
        const char* name;
        int lifetime;
        int repeatB;
        Visits visits;
        std::vector<int> cycles; // "complete cycles" after each visit
    } cases[] = {
        {"final element repeats (default)",
         DlgNodeSequence::eSingleSequenceRepeatFinal,
         Element::eOne,
         {"a", "b", "c", "c", "c", "c", "c"},
         {0, 0, 0, 0, 0, 0, 0}},
        {"looping",
         DlgNodeSequence::eLooping,
         Element::eOne,
         {"a", "b", "c", "a", "b", "c", "a"},
         {0, 0, 1, 1, 1, 2, 2}},
        {"b plays twice",
         DlgNodeSequence::eSingleSequenceRepeatFinal,
         Element::eTwo,
         {"a", "b", "b", "c", "c", "c", "c"},
         {0, 0, 0, 0, 0, 0, 0}},
        {"b plays on for ever",
         DlgNodeSequence::eSingleSequenceRepeatFinal,
         Element::eIndefinitely,
         {"a", "b", "b", "b", "b", "b", "b"},
         {0, 0, 0, 0, 0, 0, 0}},
        {"single sequence",
         DlgNodeSequence::eSingleSequence,
         Element::eOne,
         {"a", "b", "c", "", "", "", ""},
         {0, 0, 1, 1, 1, 1, 1}},
    };
    AddElement('a');
    Element* b = AddElement('b');
    AddElement('c');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpProps->ClearKeys(false);
        mpSequence->mLifetimeMode = c.lifetime;
        b->mRepeat = c.repeatB;
        for (std::size_t i = 0; i < c.visits.size(); ++i) {
            EXPECT_EQ(Visit(), c.visits[i]) << "visit " << i + 1;
            EXPECT_EQ(Stored<int>("complete cycles"), c.cycles[i]) << "visit " << i + 1;
        }
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DlgSequenceNodeTest, AFinishedSequenceIsSkippedByLaterRunsOverTheSameProperties) {
    mpSequence->mLifetimeMode = DlgNodeSequence::eSingleSequence;
    AddElement('a');
    AddElement('b');
    EXPECT_EQ(Run(1), "SQaT");
    EXPECT_EQ(Run(1), "SQbT");
    EXPECT_TRUE(Stored<bool>("finished"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Run(1), "ST");
    // Other properties: a sequence of its own, from the start.
    mpProps.reset(NewRuntimeProps());
    EXPECT_EQ(Run(1), "SQaT");
}

TEST_F(DlgSequenceNodeTest, ProgressIsStoredUnderTheNodesKeys) {
    mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
    AddElement('a', Element::eTwo);
    AddElement('b');
    EXPECT_EQ(Visit(), "a");
    EXPECT_EQ(Stored<int>("cur elem index"), 0);
    EXPECT_EQ(Stored<int>("elem uses in cycle"), 1);
    EXPECT_EQ(StoredElems(), "ab");
    const auto records = Stored<DCArray<DlgNodeInstanceSequence::ElemInstanceData>>("elem data");
    ASSERT_EQ(records.GetSize(), 2);
    EXPECT_EQ(records[0].miCurNumUsesRemaining, 1);
    EXPECT_EQ(records[1].miCurNumUsesRemaining, 1);
    EXPECT_EQ(Visit(), "a");
    EXPECT_EQ(Stored<int>("cur elem index"), 1);
    EXPECT_FALSE(Stored<bool>("finished"));
    EXPECT_TRUE(Stored<DlgObjID>("final shuffle").IsNull());
}

TEST_F(DlgSequenceNodeTest, AHiddenElementIsPassedOverUnusedAndPlaysOnceVisibleAgain) {
    mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
    AddElement('a');
    ShowUnless(AddElement('b'), "b shown");
    AddElement('c');
    mHidden = {"b shown"};
    EXPECT_EQ(VisitTimes(3), (Visits{"a", "c", "a"}));
    mHidden.clear();
    // The position stayed on c; b plays in the next cycle.
    EXPECT_EQ(VisitTimes(3), (Visits{"c", "a", "b"}));
}

TEST_F(DlgSequenceNodeTest, AnElementWithoutAChainUsesItsVisitAndTheNodeGoesOnAtOnce) {
    AddElement('a');
    mpSequence->mElements.AddChild(NewChild<Element>(990, 0));
    AddElement('c');
    EXPECT_EQ(Run(1), "SQaT");
    EXPECT_EQ(Run(1), "SQT");
    EXPECT_EQ(Run(1), "SQcT");
}

TEST_F(DlgSequenceNodeTest, WithoutElementsEveryVisitCompletesAtOnce) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Run(1), "SQT");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DlgSequenceNodeTest, SavedElementsThatNoLongerMatchStartANewCycleAtTheNextVisit) {
    struct Case {
        const char* name;
        const char* elements;
    } cases[] = {{"an element deleted", "ac"}, {"an element added", "abcd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpProps->ClearKeys(false);
        mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
        SetElements("abc");
        EXPECT_EQ(VisitTimes(2), (Visits{"a", "b"}));
        SetElements(c.elements);
        const std::string first(1, c.elements[0]);
        EXPECT_EQ(Visit(), first);
        EXPECT_EQ(StoredElems(), c.elements);
        EXPECT_EQ(Stored<int>("cur elem index"), 1);
    }
}

TEST_F(DlgSequenceNodeTest, SavedUnlimitedUsesTheElementDoesNotGiveAreStale) {
    mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
    AddElement('a');
    AddElement('b');
    EXPECT_EQ(Visit(), "a");
    // b's record claims unlimited uses: the state was saved under other settings.
    DCArray<DlgNodeInstanceSequence::ElemInstanceData> records;
    records.AddNewElement()->mElemID = Id(910);
    auto* b = records.AddNewElement();
    b->mElemID = Id(911);
    b->miCurNumUsesRemaining = -1;
    Store("elem data", records);
    EXPECT_EQ(Visit(), "a");
    EXPECT_EQ(Visit(), "b");
    EXPECT_EQ(Visit(), "a");
}

TEST_F(DlgSequenceNodeTest, ASavedPositionOutsideTheCycleWarnsAndStartsOver) {
    mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
    AddElement('a');
    AddElement('b');
    EXPECT_EQ(Visit(), "a");
    Store("cur elem index", 99);
    Store("complete cycles", INT_MAX);
    Store("elem uses in cycle", INT_MAX);
    EXPECT_EQ(Visit(), "a");
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Warning, DlgNodeInstanceSequence::AdvanceCurrentElem called when "
                                                    "the current element instance is invalid.  Resetting..."}));
    EXPECT_EQ(Visit(), "b");
    // Counters from the save stop at the top rather than wrap.
    EXPECT_EQ(Stored<int>("complete cycles"), INT_MAX);
    EXPECT_EQ(Visit(), "a");
}

TEST_F(DlgSequenceNodeTest, TheElementPlacedLastByAShuffleNeverOpensTheNextShuffledPart) {
    struct Case {
        const char* name;
        bool placed; // an eFirst and an eLast element around the shuffled ones
        std::string shuffled;
    } cases[] = {{"four unplaced, one first, one last", true, "abcd"}, {"two unplaced", false, "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpSequence->mElements.ClearChildren();
        mpSequence->mPlaybackMode = DlgNodeSequence::eShuffle;
        mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
        if (c.placed)
            AddElement('z', Element::eOne, Element::eLast);
        for (char letter : c.shuffled)
            AddElement(letter);
        if (c.placed)
            AddElement('y', Element::eOne, Element::eFirst);
        const std::size_t cycle = c.shuffled.size() + (c.placed ? 2 : 0);
        std::set<std::string> orders;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            mpProps->ClearKeys(false);
            // Seeds spread over the range: small ones all start this generator with small draws.
            InjectedRandom random(seed * 2654435761u);
            std::string played;
            for (std::size_t i = 0; i < cycle * 6; ++i)
                played += Visit();
            ASSERT_EQ(played.size(), cycle * 6);
            std::string previous;
            for (std::size_t at = 0; at < played.size(); at += cycle) {
                std::string part = played.substr(at, cycle);
                if (c.placed) {
                    EXPECT_EQ(part.front(), 'y');
                    EXPECT_EQ(part.back(), 'z');
                    part = part.substr(1, part.size() - 2);
                }
                std::string sorted = part;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(sorted, c.shuffled);
                if (!previous.empty()) {
                    EXPECT_NE(part.front(), previous.back()) << previous << " then " << part;
                }
                orders.insert(part);
                previous = part;
            }
            EXPECT_GT(InjectedRandom::Draws(), 0);
        }
        // Shuffled indeed: more than one order came up.
        EXPECT_GT(orders.size(), 1u);
    }
}

TEST_F(DlgSequenceNodeTest, AShuffleScalesEachDrawOverTheElementsStillUnplaced) {
    mpSequence->mPlaybackMode = DlgNodeSequence::eShuffle;
    mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
    AddElement('a');
    AddElement('b');
    AddElement('c');
    // First cycle: 16384 of 3 picks index 1 (b), then a, then c. Second: 32767 picks the last (c),
    // which closed the first shuffle, so it is drawn again twice before 0 gives a; then b, c.
    InjectedRandom random(1, {16384, 0, 0, 32767, 32767, 0, 0, 0});
    EXPECT_EQ(VisitTimes(5), (Visits{"b", "a", "c", "a", "b"}));
    EXPECT_EQ(InjectedRandom::Draws(), 8);
    EXPECT_EQ(Stored<DlgObjID>("final shuffle"), Id(912));
}

TEST_F(DlgSequenceNodeTest, AShuffleOfOneRepeatedIdEndsAndAvoidsItOnlyWhileAnotherIdIsLeft) {
    // Bad data: two elements share an id. Every entry carrying the id to avoid must not make the
    // shuffle draw for ever.
    struct Case {
        const char* name;
        std::vector<std::uint64_t> ids;
        std::deque<int> draws;
        Visits visits;
    } cases[] = {
        {"only the repeated id", {910, 910}, {}, {"a", "a", "a", "a", "a", "a"}},
        // The first shuffle places b first and the repeated a last: b opens the second.
        {"another id left", {910, 910, 911}, {32767, 0, 0}, {"b", "a", "a", "b"}},
    };
    AddChainNode('a');
    AddChainNode('b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpProps->ClearKeys(false);
        mpSequence->mElements.ClearChildren();
        mpSequence->mPlaybackMode = DlgNodeSequence::eShuffle;
        mpSequence->mLifetimeMode = DlgNodeSequence::eLooping;
        for (std::uint64_t id : c.ids)
            mpSequence->mElements.AddChild(NewChild<Element>(id, 20 + (id - 910)));
        InjectedRandom random(7, c.draws);
        const Visits visits = VisitTimes(6);
        EXPECT_EQ(Visits(visits.begin(), visits.begin() + static_cast<long>(c.visits.size())), c.visits);
    }
}

TEST_F(DlgSequenceNodeTest, ALookAheadUsesNoElementButMovesPastOneThatCannotPlay) {
    AddElement('a');
    ShowUnless(AddElement('b'), "b shown");
    AddElement('c');
    mpDlg->RebuildTables();
    Ptr<DlgContext> look = Root(DlgContext::eModeEvaluate);
    for (int i = 0; i < 3; ++i) {
        Ptr<DlgNodeInstance> instance = mpSequence->CreateInstance(look, mhDlg);
        DlgObjID child;
        EXPECT_TRUE(instance->IsOrganized(child));
        EXPECT_EQ(child, Id(910));
        // An evaluation run of the node plays a's chain without using a.
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
    }
    EXPECT_EQ(Visit(), "a");
    // b is hidden now: the look-ahead moves on to c and saves that.
    mHidden = {"b shown"};
    Ptr<DlgNodeInstance> instance = mpSequence->CreateInstance(look, mhDlg);
    DlgObjID child;
    EXPECT_TRUE(instance->IsOrganized(child));
    EXPECT_EQ(child, Id(912));
    EXPECT_EQ(Stored<int>("cur elem index"), 2);
    mHidden.clear();
    EXPECT_EQ(Visit(), "c");
}

} // namespace
