#include "language/LineText.h"

#include "language/LanguageNames.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

void Range::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Range> b(description);
    b.Flags(kMetaClassNoSizeBlock);
    b.Member<&Range::min>("min");
    b.Member<&Range::max>("max");
}

void FindDelimitedSpans(const String& text, DCArray<Range>& spans, const char* open, const char* close) {
    spans.ClearElements();
    if (open == nullptr || close == nullptr || *open == '\0' || *close == '\0')
        return;
    const std::size_t openLength = std::strlen(open);
    const std::size_t closeLength = std::strlen(close);
    bool inside = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t left = text.size() - i;
        if (!inside) {
            if (left >= openLength && strncasecmp(text.c_str() + i, open, openLength) == 0) {
                inside = true;
                start = i;
            }
        } else if (left >= closeLength && strncasecmp(text.c_str() + i, close, closeLength) == 0) {
            // A closing marker overlapping its own opening one does not close it.
            if (i >= start + openLength) {
                Range* span = spans.AddNewElement();
                if (span == nullptr)
                    return;
                span->min = static_cast<std::int32_t>(start);
                span->max = static_cast<std::int32_t>(i + closeLength - 1);
                inside = false;
                i += closeLength - 1;
            }
        }
    }
}

void CollectDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                          DCArray<Range>* spans) {
    DCArray<Range> own;
    DCArray<Range>& found = spans != nullptr ? *spans : own;
    FindDelimitedSpans(text, found, open, close);
    out.ClearElements();
    if (open == nullptr || close == nullptr)
        return;
    const std::size_t openLength = std::strlen(open);
    const std::size_t closeLength = std::strlen(close);
    for (const Range& span : found) {
        const std::size_t from = static_cast<std::size_t>(span.min) + openLength;
        const std::size_t end = static_cast<std::size_t>(span.max) + 1 - closeLength;
        if (String* content = out.AddNewElement())
            *content = String(std::string_view(text).substr(from, end - from));
    }
}

void StripBracketedText(String& text) {
    text.RemoveDelimited("[", "]", true);
    text.RemoveDelimited(LanguageNames::kDirectiveOpen.data(), LanguageNames::kDirectiveClose.data(), true);
    text.Trim();
}

bool IsStageDirectionNumber(const String& word) {
    if (word == "0" || word == ".0" || word == "0.0")
        return true;
    const float value = static_cast<float>(std::strtod(word.c_str(), nullptr));
    return std::fabs(value) > 0.000001f;
}

namespace {

bool IsWord(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (strcasecmp(word.c_str(), w) == 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> SplitStageDirectionWords(const String& direction) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : direction) {
        if (c == ' ' || c == ',') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool ReadSilentDirection(const String& direction, const String&, bool& hasLength, float& length) {
    hasLength = false;
    if (direction.size() > kMaxStageDirectionLength)
        return false;
    enum { eStart, eSilent, eLineLength } state = eStart;
    for (const std::string& word : SplitStageDirectionWords(direction)) {
        if (state == eStart) {
            if (IsWord(word, {"s"})) {
                state = eSilent;
                continue;
            }
            // The words that start another command; "pause", "immediately" and "alias" count
            // only as written.
            if (IsWord(word, {"look", "looking", "act", "acting", "stop", "slightly", "very"}) || word == "pause" ||
                word == "immediately" || word == "alias")
                return false;
        } else if (state == eSilent && IsStageDirectionNumber(String(word))) {
            state = eLineLength;
            hasLength = true;
            length = static_cast<float>(std::strtod(word.c_str(), nullptr));
        }
    }
    return state != eStart;
}
