// Line texts with stage directions and remarks: the spans found, collected and cut out, the
// hidden line id, and every direction (and the whole text as one) read by the word grammar.
#include "dialog/DialogStageDirections.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The parser's work grows with the words of one direction; longer texts only repeat it.
constexpr std::size_t kMaxFuzzText = 2048;

void CheckSpans(const String& text, const char* open, const char* close) {
    DCArray<String> contents;
    DCArray<Range> spans;
    CollectDelimitedText(text, contents, open, close, &spans);
    if (contents.GetSize() != spans.GetSize())
        std::abort();
    std::size_t removed = 0;
    std::int32_t last = -1;
    for (const Range& span : spans) {
        if (span.min <= last || span.max < span.min || static_cast<std::size_t>(span.max) >= text.size())
            std::abort();
        last = span.max;
        removed += static_cast<std::size_t>(span.max - span.min + 1);
    }
    String cut;
    RemoveSpans(cut, text, spans);
    String delimited;
    RemoveDelimitedSpans(delimited, text, open, close);
    if (cut.size() != text.size() - removed || !(cut == delimited))
        std::abort();
}

void ParseDirection(const String& direction, const String& actor) {
    ActingCommandSequence::Context context(direction, actor);
    if (context.mbAccepted && direction.size() > kMaxStageDirectionLength)
        std::abort();
    float length = 0.0f;
    context.GetFloat(String("linelength"), length);
    int pause = 0;
    context.GetInt(String("pausetime"), pause);
    ActingCommandSequence::Context stop(String("stop"), actor);
    context.Matches(stop);
    stop.Matches(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text(reinterpret_cast<const char*>(data), size < kMaxFuzzText ? size : kMaxFuzzText);
    CheckSpans(text, "{", "}");
    CheckSpans(text, "[", "]");
    CheckSpans(text, "<<", ">>");

    String shown = text;
    StripBracketedText(shown);
    if (shown.size() > text.size())
        std::abort();
    FindHiddenLineID(text, String("id"), "[", "]");

    DCArray<String> directions;
    CollectDelimitedText(text, directions, "{", "}");
    for (const String& direction : directions)
        ParseDirection(direction, String());
    ParseDirection(text, String());
    bool hasLength = false;
    float length = 0.0f;
    ReadSilentDirectionWithGrammar(text, String(), hasLength, length);
    return 0;
}
