#include "dialog/DialogStageDirections.h"

#include "chore/StyleGuide.h"
#include "core/Console.h"
#include "dialog/DialogResource.h"
#include "language/ActorAgentMapper.h"
#include "language/LanguageNames.h"
#include "scene/Agent.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

using ActingCommandSequence::Context;

bool IsOneOf(const String& word, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (strcasecmp(word.c_str(), w) == 0)
            return true;
    }
    return false;
}

bool IsNumberWord(const String& word) {
    if (word == "0" || word == ".0" || word == "0.0")
        return true;
    return std::fabs(static_cast<float>(ReadLeadingNumber(word))) > 0.000001f;
}

// The actor's palette class of that name, through the style-guide override map when it names a
// guide that loads. requireOwnGuide: the actor's own guide must load too (the entry action's
// rule; classification accepts an override alone).
const ActingPaletteClass* FindActorPaletteClass(const String& actor, const String& name, bool requireOwnGuide) {
    if (actor.empty())
        return nullptr;
    const Handle<StyleGuide> own(actor + ".style");
    if (requireOwnGuide && own.GetObject() == nullptr)
        return nullptr;
    const Handle<StyleGuide> replacement = StyleGuide::ApplyOverrideMap(own);
    StyleGuide* guide = replacement.GetObject() != nullptr ? replacement.GetObject() : own.GetObject();
    return guide != nullptr ? guide->FindPaletteClass(name) : nullptr;
}

void ClassifyWord(const String& word, String& wordClass, Context& context) {
    if (ActorAgentMapper::GameIsActor(word))
        wordClass = "actor";
    else if (Agent::FindAgent(Symbol(word)))
        wordClass = "agent";
    else if (IsOneOf(word, {"look", "looking"}))
        wordClass = "look";
    else if (IsOneOf(word, {"act", "acting"}))
        wordClass = "act";
    else if (IsOneOf(word, {"stop"}))
        wordClass = "stop";
    else if (IsOneOf(word, {"s"}))
        wordClass = "silent";
    else if (IsOneOf(word, {"slightly", "very"}))
        wordClass = "natlangmod";
    else if (IsOneOf(word, {"at", "towards", "in", "on"}))
        wordClass = "preposition";
    else if (IsNumberWord(word))
        wordClass = "float";
    else if (FindActorPaletteClass(context.mActor, word, false) != nullptr)
        wordClass = "palclass";
    else
        wordClass = word;
}

void EnterActor(const String& word, Context& context) {
    context.mActor = word;
    context.mActor.ToUpper();
}
void EnterLook(const String&, Context& context) {
    context.mTarget = Context::eLooking;
}
void EnterAct(const String&, Context& context) {
    context.mTarget = Context::eActing;
}
void EnterStop(const String&, Context& context) {
    context.mKind = Context::eStop;
}
void EnterPause(const String&, Context& context) {
    context.mKind = Context::ePause;
}
void EnterSilent(const String&, Context& context) {
    context.mKind = Context::eSilent;
}
void EnterNatLangMod(const String& word, Context& context) {
    context.mAttributes["natlangmod"] = word;
}
void EnterPalClass(const String& word, Context& context) {
    context.mTarget = Context::eActing;
    const ActingPaletteClass* found = FindActorPaletteClass(context.mActor, word, true);
    context.mAttributes["palclass"] = found != nullptr ? found->mName : word;
}
void EnterLookTarget(const String& word, Context& context) {
    String target = word;
    if (ActorAgentMapper::GameIsActor(word))
        target.ToUpper();
    context.mAttributes["looktarget"] = target;
}
void EnterPauseTime(const String& word, Context& context) {
    context.mAttributes["pausetime"] = word;
}
void EnterImmediately(const String&, Context& context) {
    context.mKind = Context::ePause;
    context.mAttributes["pausetime"] = String("0");
}
void EnterLineLength(const String& word, Context& context) {
    context.mAttributes["linelength"] = word;
}
void EnterAlias(const String&, Context& context) {
    context.mKind = Context::eAlias;
}
void EnterAliasID(const String& word, Context& context) {
    context.mAttributes["aliasid"] = word;
}

struct StateRow {
    const char* mpName;
    bool mbAccepting;
    WordStateMachine::Action mpAction;
};

const StateRow kStates[] = {
    {"START", false, nullptr},
    {"ACTOR", false, &EnterActor},
    {"LOOK", false, &EnterLook},
    {"ACT", false, &EnterAct},
    {"STOP", true, &EnterStop},
    {"PAUSE", true, &EnterPause},
    {"SILENT", true, &EnterSilent},
    {"STOPLOOK", true, &EnterLook},
    {"STOPACT", true, &EnterAct},
    {"LOOKPREPOSITION", false, nullptr},
    {"NATLANGMOD", false, &EnterNatLangMod},
    {"PALCLASS", true, &EnterPalClass},
    {"LOOKTARGET", true, &EnterLookTarget},
    {"MODPALCLASS", true, &EnterPalClass},
    {"PAUSETIME", true, &EnterPauseTime},
    {"IMMEDIATELY", true, &EnterImmediately},
    {"LINELENGTH", true, &EnterLineLength},
    {"ALIAS", false, &EnterAlias},
    {"ALIASID", true, &EnterAliasID},
};

const char* const kTransitions[][3] = {
    {"START", "actor", "ACTOR"},
    {"START", "look", "LOOK"},
    {"START", "act", "ACT"},
    {"START", "palclass", "PALCLASS"},
    {"START", "stop", "STOP"},
    {"START", "natlangmod", "NATLANGMOD"},
    {"START", "pause", "PAUSE"},
    {"START", "immediately", "IMMEDIATELY"},
    {"START", "silent", "SILENT"},
    {"START", "alias", "ALIAS"},
    {"PAUSE", "float", "PAUSETIME"},
    {"SILENT", "float", "LINELENGTH"},
    {"ACTOR", "look", "LOOK"},
    {"ACTOR", "act", "ACT"},
    {"ACTOR", "palclass", "PALCLASS"},
    {"ACTOR", "stop", "STOP"},
    {"ACTOR", "natlangmod", "NATLANGMOD"},
    {"LOOK", "preposition", "LOOKPREPOSITION"},
    {"LOOK", "agent", "LOOKTARGET"},
    {"LOOK", "actor", "LOOKTARGET"},
    {"LOOK", "cam", "LOOKTARGET"},
    {"ACT", "natlangmod", "NATLANGMOD"},
    {"ACT", "palclass", "PALCLASS"},
    {"STOP", "look", "STOPLOOK"},
    {"STOP", "act", "STOPACT"},
    {"STOP", "palclass", "PALCLASS"},
    {"STOP", "natlangmod", "NATLANGMOD"},
    {"STOPLOOK", "preposition", "LOOKPREPOSITION"},
    {"STOPLOOK", "agent", "LOOKTARGET"},
    {"STOPLOOK", "actor", "LOOKTARGET"},
    {"STOPLOOK", "cam", "LOOKTARGET"},
    {"STOPACT", "natlangmod", "NATLANGMOD"},
    {"STOPACT", "palclass", "PALCLASS"},
    {"LOOKPREPOSITION", "agent", "LOOKTARGET"},
    {"LOOKPREPOSITION", "actor", "LOOKTARGET"},
    {"LOOKPREPOSITION", "cam", "LOOKTARGET"},
    {"NATLANGMOD", "palclass", "MODPALCLASS"},
    {"ALIAS", "float", "ALIASID"},
};

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

double ReadLeadingNumber(const String& text) {
    const locale_t locale = CLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return std::strtod(text.c_str(), nullptr);
    return strtod_l(text.c_str(), nullptr, locale);
}

void WordStateMachine::AddState(const String& name, bool accepting, Action action) {
    if (mStates.count(name) != 0)
        return;
    State& state = mStates[name];
    state.mbAccepting = accepting;
    state.mpAction = action;
}

void WordStateMachine::AddTransition(const String& from, const String& wordClass, const String& to) {
    if (const auto state = mStates.find(from); state != mStates.end())
        state->second.mTransitions[wordClass] = to;
}

void WordStateMachine::Reset() {
    mCurrentState = mStartState;
    const auto start = mStates.find(mStartState);
    mbAccepting = start != mStates.end() && start->second.mbAccepting;
}

bool WordStateMachine::ProcessWord(const String& word) {
    const auto current = mStates.find(mCurrentState);
    if (current == mStates.end() || mpContext == nullptr)
        return false;
    String wordClass = word;
    if (mpClassifier != nullptr)
        mpClassifier(word, wordClass, *mpContext);
    const String* next = current->second.mTransitions.Find(wordClass);
    if (next == nullptr)
        return false;
    const auto target = mStates.find(*next);
    if (target == mStates.end())
        return false;
    mCurrentState = *next;
    mbAccepting = target->second.mbAccepting;
    if (target->second.mpAction != nullptr)
        target->second.mpAction(word, *mpContext);
    return true;
}

void WordStateMachine::BuildStageDirectionGrammar(WordStateMachine& machine) {
    for (const StateRow& row : kStates)
        machine.AddState(row.mpName, row.mbAccepting, row.mpAction);
    machine.SetClassifier(&ClassifyWord);
    machine.SetStartState("START");
    for (const auto& row : kTransitions)
        machine.AddTransition(row[0], row[1], row[2]);
}

namespace ActingCommandSequence {

bool Context::Parse(const String& text, const String& actor) {
    mActor = actor;
    if (text.size() > kMaxStageDirectionLength) {
        mbAccepted = false;
        return false;
    }
    WordStateMachine machine;
    WordStateMachine::BuildStageDirectionGrammar(machine);
    machine.SetContext(this);
    machine.Reset();
    // Words that fit nowhere wait as phrases, so a name of several words is taken once its
    // last word is read; a single word is always tried first.
    std::vector<String> pending;
    for (const std::string& piece : SplitStageDirectionWords(text)) {
        const String word(piece.c_str());
        bool taken = machine.ProcessWord(word);
        for (std::size_t i = 0; !taken && i < pending.size(); ++i) {
            pending[i] += ' ';
            pending[i] += word;
            taken = machine.ProcessWord(pending[i]);
        }
        if (taken)
            pending.clear();
        else
            pending.push_back(word);
    }
    mbAccepted = machine.IsAccepting();
    return mbAccepted;
}

bool Context::GetFloat(const String& key, float& out) const {
    const String* value = mAttributes.Find(key);
    if (value == nullptr)
        return false;
    out = static_cast<float>(ReadLeadingNumber(*value));
    return true;
}

bool Context::GetInt(const String& key, int& out) const {
    const String* value = mAttributes.Find(key);
    if (value == nullptr)
        return false;
    out = static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
    return true;
}

bool Context::GetUInt(const String& key, unsigned& out) const {
    const String* value = mAttributes.Find(key);
    if (value == nullptr)
        return false;
    out = static_cast<unsigned>(std::strtoul(value->c_str(), nullptr, 10));
    return true;
}

bool Context::GetString(const String& key, String& out) const {
    const String* value = mAttributes.Find(key);
    if (value == nullptr)
        return false;
    out = *value;
    return true;
}

namespace {

// Every attribute of part is in whole with the same value.
bool AttributesWithin(const Map<String, String>& part, const Map<String, String>& whole) {
    for (const auto& [key, value] : part) {
        const String* other = whole.Find(key);
        if (other == nullptr || *other != value)
            return false;
    }
    return true;
}

} // namespace

bool Context::Matches(const Context& other) const {
    if (!mActor.EqualsNoCase(other.mActor))
        return false;
    if (mKind == ePlain) {
        if (other.mKind != eStop || (other.mTarget != eNeither && other.mTarget != mTarget))
            return false;
        return AttributesWithin(other.mAttributes, mAttributes);
    }
    if (mKind == eStop) {
        if (other.mKind != ePlain || (mTarget != eNeither && mTarget != other.mTarget))
            return false;
        return AttributesWithin(mAttributes, other.mAttributes);
    }
    return true;
}

} // namespace ActingCommandSequence

void RemoveDelimitedSpans(String& out, const String& text, const char* open, const char* close) {
    if (open == nullptr || close == nullptr) {
        out = text;
        return;
    }
    DCArray<Range> spans;
    FindDelimitedSpans(text, spans, open, close);
    RemoveSpans(out, text, spans);
}

void RemoveSpans(String& out, const String& text, const DCArray<Range>& spans) {
    String result;
    std::size_t from = 0;
    for (const Range& span : spans) {
        if (span.min < 0 || span.max < span.min || static_cast<std::size_t>(span.min) < from ||
            static_cast<std::size_t>(span.max) >= text.size())
            continue;
        result.append(text, from, static_cast<std::size_t>(span.min) - from);
        from = static_cast<std::size_t>(span.max) + 1;
    }
    result.append(text, from, String::npos);
    out = std::move(result);
}

void StripRemarks(String& text) {
    text.RemoveDelimited("[", "]", true);
    text.Trim();
}

void StripStageDirections(String& text) {
    text.RemoveDelimited(LanguageNames::kDirectiveOpen.data(), LanguageNames::kDirectiveClose.data(), true);
    text.Trim();
}

bool SplitAtColon(const String& text, String& before, String& after) {
    before.clear();
    after.clear();
    const std::size_t colon = text.find(':');
    if (colon == String::npos)
        return false;
    if (colon > 0)
        before = String(std::string_view(text).substr(0, colon));
    if (colon + 1 < text.size())
        after = String(std::string_view(text).substr(colon + 1));
    const bool both = !before.empty() && !after.empty();
    before.Trim();
    after.Trim();
    return both;
}

int FindHiddenLineID(const String& text, const String& key, const char* open, const char* close) {
    if (open == nullptr || close == nullptr || key.empty())
        return -1;
    DCArray<String> contents;
    CollectDelimitedText(text, contents, open, close);
    int id = -1;
    for (const String& content : contents) {
        String before;
        String after;
        SplitAtColon(content, before, after);
        if (!before.EqualsNoCase(key))
            continue;
        if (id != -1) {
            ConsoleLog(ConsoleLevel::kMessage, DialogResource::kChannel,
                       "Error, line text \"%s\" has more than one hidden ID\n", text.c_str());
            return -1;
        }
        // An id past the int range is no id (it would wrap).
        errno = 0;
        const long value = std::strtol(after.c_str(), nullptr, 10);
        const bool inRange = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
        id = inRange ? static_cast<int>(value) : 0;
        if (id == 0 && after != "0") {
            ConsoleLog(ConsoleLevel::kMessage, DialogResource::kChannel,
                       "Error, cannot convert id from line text \"%s\" to a valid integer\n", text.c_str());
            return -1;
        }
    }
    return id;
}

void MakeHiddenLineID(String& out, const String& key, const String& value) {
    out = key + ":" + value;
}

bool ReadSilentDirectionWithGrammar(const String& direction, const String& speaker, bool& hasLength, float& length) {
    hasLength = false;
    const Context context(direction, speaker);
    if (!context.mbAccepted || context.mKind != Context::eSilent)
        return false;
    hasLength = context.GetFloat("linelength", length);
    return true;
}
