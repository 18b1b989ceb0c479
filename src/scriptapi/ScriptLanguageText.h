#pragma once

#include "app/GameEngine.h"
#include "core/Symbol.h"
#include "propertyset/PropertySet.h"

// What the language and subtitle families share about line texts. Main thread only.
namespace ScriptLanguageText {

// "Strip director's comments" of the main preferences (parents searched); true without the
// preferences or the key.
inline bool StripDirectorsComments() {
    bool strip = true;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<bool>(Symbol("Strip director's comments"), strip, true);
    return strip;
}

} // namespace ScriptLanguageText
