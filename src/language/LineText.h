#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>
#include <string>
#include <vector>

// A span of a line's text: min is the index of the first character of the opening marker, max
// that of the last character of the closing marker.
struct Range {
    std::int32_t min = 0;
    std::int32_t max = 0;

    bool operator==(const Range&) const = default;
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(Range, "struct Range");

// Every span from open to close in text (markers compared ignoring case), in order; markers of
// the other kind inside or outside a span are ignored, and a span still open at the end is not
// recorded. spans is emptied first.
void FindDelimitedSpans(const String& text, DCArray<Range>& spans, const char* open, const char* close);
// The contents of each span (without the markers, untrimmed) into out, emptied first; the spans
// go to spans when given.
void CollectDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                          DCArray<Range>* spans = nullptr);
// The text a player sees: remarks in "[" "]" and stage directions in "{" "}" removed (a removed
// span leaves one space, two after a full stop), then trimmed of " \t\r\n".
void StripBracketedText(String& text);

// The longest stage direction the parser reads; a longer one is not accepted.
constexpr std::size_t kMaxStageDirectionLength = 511;

// The silent command of the stage-direction grammar, for a line's length while the classic
// dialog's full parser is not there: words are split at spaces and commas; "s" (any case) as the
// first command word makes the direction an accepted silent command, and a number after it is
// its "linelength". Another command word first ("look", "stop", "pause"...) answers false; other
// words are skipped as the grammar skips them. Actor, agent and palette-class words are not
// known here, so they are skipped too.
bool ReadSilentDirection(const String& direction, const String& speaker, bool& hasLength, float& length);

// The words of a stage direction: split at spaces and commas, runs of them counting as one.
std::vector<std::string> SplitStageDirectionWords(const String& direction);

// Whether a word of a stage direction is a number for the grammar: its leading number lies more
// than 0.000001 away from 0, or it is "0", ".0" or "0.0".
bool IsStageDirectionNumber(const String& word);
