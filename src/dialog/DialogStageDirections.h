#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "language/LineText.h"

#include <cstdint>
#include <map>

// Stage directions in braces inside a line's text, read by a word grammar into one record per
// direction: 'look at Bob', 'very angry', 'stop acting', 'pause 2', 'immediately', 's 2.5',
// 'alias 7'.
namespace ActingCommandSequence {

// One parsed stage direction, copied by value and never stored.
class Context {
public:
    enum Target : std::int32_t { eActing = 0, eLooking = 1, eNeither = 3 };
    enum Kind : std::int32_t { ePlain = 0, eStop = 1, ePause = 2, eSilent = 3, eAlias = 4 };

    Context() = default;
    Context(const String& text, const String& actor) { Parse(text, actor); }

    // Reads one direction (the text between the braces) with actor as the speaker; answers
    // mbAccepted. Fields the text does not touch keep their values. Words split at spaces and
    // commas; words that fit nowhere are skipped; a direction longer than
    // kMaxStageDirectionLength is not accepted. Each parse has a grammar of its own, so parses
    // may nest or run on several threads (the actor and agent lookups they make are main-thread
    // only).
    bool Parse(const String& text, const String& actor);

    // The attribute's value read as a number ('.' as the decimal point whatever the locale) or
    // as text; false, out unchanged, when the key is missing.
    bool GetFloat(const String& key, float& out) const;
    bool GetInt(const String& key, int& out) const;
    bool GetUInt(const String& key, unsigned& out) const;
    bool GetString(const String& key, String& out) const;

    // Same actor (case ignored) and: a plain command and a stop that ends it (either order), or
    // this is a pause, silent or alias command.
    bool Matches(const Context& other) const;

    Map<String, String> mAttributes;
    String mActor;
    std::int32_t mTarget = eNeither;
    std::int32_t mKind = ePlain;
    bool mbAccepted = false;
};

} // namespace ActingCommandSequence

// The word grammar: named states, each with transitions keyed by word class, an accepting flag
// and an entry action. Not shared: Context::Parse builds one per parse.
class WordStateMachine {
public:
    using Action = void (*)(const String& word, ActingCommandSequence::Context& context);
    using Classifier = void (*)(const String& word, String& wordClass, ActingCommandSequence::Context& context);

    // Nothing when a state of that name exists.
    void AddState(const String& name, bool accepting, Action action);
    // Replaces a transition of the same class.
    void AddTransition(const String& from, const String& wordClass, const String& to);
    void SetStartState(const String& name) { mStartState = name; }
    void SetClassifier(Classifier classifier) { mpClassifier = classifier; }
    void SetContext(ActingCommandSequence::Context* context) { mpContext = context; }
    void Reset();
    // Classifies word and follows its transition, running the entry action; false, nothing
    // changed, when the current state has none.
    bool ProcessWord(const String& word);
    bool IsAccepting() const { return mbAccepting; }
    const String& GetCurrentState() const { return mCurrentState; }

    // The stage-direction grammar: its nineteen states and their transitions.
    static void BuildStageDirectionGrammar(WordStateMachine& machine);

private:
    struct State {
        Map<String, String> mTransitions;
        bool mbAccepting = false;
        Action mpAction = nullptr;
    };
    std::map<String, State> mStates;
    String mStartState;
    String mCurrentState;
    bool mbAccepting = false;
    Classifier mpClassifier = nullptr;
    ActingCommandSequence::Context* mpContext = nullptr;
};

// The leading number of text as strtod reads it, but always with '.' as the decimal point; 0
// when there is none.
double ReadLeadingNumber(const String& text);

// out = text without every span from open to close (markers included, spaces kept); text
// unchanged when open or close is null.
void RemoveDelimitedSpans(String& out, const String& text, const char* open, const char* close);
// out = text without the spans, which must be ascending and not overlap; spans that do not fit
// the text are skipped.
void RemoveSpans(String& out, const String& text, const DCArray<Range>& spans);
// StripBracketedText with only "[" "]" or only "{" "}".
void StripRemarks(String& text);
void StripStageDirections(String& text);

// Hidden line ids: "key:value" inside a pair of markers of a line's text.
// before/after the first ':' (trimmed); true only when both are there.
bool SplitAtColon(const String& text, String& before, String& after);
// The id of the one span whose key (case ignored) is key; -1 when none, when key is empty or a
// marker null, and with an error on "Dialog System" when two spans carry it or the value is no
// integer.
int FindHiddenLineID(const String& text, const String& key, const char* open, const char* close);
void MakeHiddenLineID(String& out, const String& key, const String& value);

// Whether a line's stage directions silence it, with the length the first silent command names:
// the classic grammar for the language library's silent lines.
bool ReadSilentDirectionWithGrammar(const String& direction, const String& speaker, bool& hasLength, float& length);
