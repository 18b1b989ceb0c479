#include "language/LineLength.h"

#include "app/GameEngine.h"
#include "containers/DCArray.h"
#include "language/LanguageHooks.h"
#include "language/LanguageNames.h"
#include "language/LineText.h"

#include <algorithm>
#include <cmath>

float ReadSilentLineLength(const String& text, const String& speaker) {
    DCArray<String> directions;
    CollectDelimitedText(text, directions, LanguageNames::kDirectiveOpen.data(), LanguageNames::kDirectiveClose.data());
    const auto hook = GetLanguageHooks().mpReadSilentDirection;
    const auto read = hook != nullptr ? hook : &ReadSilentDirection;
    for (const String& direction : directions) {
        bool hasLength = false;
        float length = 0.0f;
        String trimmed = direction;
        trimmed.Trim();
        if (!read(trimmed, speaker, hasLength, length))
            continue;
        return hasLength && std::isfinite(length) && length > 0.0f ? length : 0.0f;
    }
    return 0.0f;
}

float EstimateReadingSeconds(std::size_t textBytes) {
    return std::max(GameEngine::GetTimedTextMinSeconds(),
                    GameEngine::GetTimedTextSecondsPerLetter() * static_cast<float>(textBytes));
}

float GetVoiceSeconds(const Handle<SoundData>& voice) {
    const auto length = GetLanguageHooks().mpGetVoiceLength;
    if (length == nullptr || voice.IsEmpty() || voice.GetObject() == nullptr)
        return 0.0f;
    const float seconds = length(voice);
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}
