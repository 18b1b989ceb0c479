#pragma once

// What the language_database fuzz target and its seed writer share: a full older language
// database, whose class table heads every input.
#include "language/LanguageDatabase.h"
#include "meta/MetaClassDescription_Typed.h"

namespace LanguageDatabaseFuzz {

inline void RegisterTypes() {
    GetMetaClassDescription<LanguageDatabase>();
}

// A voiced line with an animation, a silent line with its length in a stage direction, and a
// line with remarks and directions to strip.
inline void FillFull(LanguageDatabase& database) {
    LanguageResource& voiced = database.mLanguageResources[17];
    voiced.SetId(17);
    voiced.SetPrefix(String("GUARD"));
    voiced.SetText(String("Halt! [stern] {look at Bob}"));
    voiced.mhAnimation.SetObject(String("guard_halt.anm"));
    voiced.mhVoiceData.SetObject(String("guard_halt.wav"));
    voiced.SetFlags(Flags(LanguageResource::eIsVoiced));
    LanguageResource& silent = database.mLanguageResources[18];
    silent.SetId(18);
    silent.SetPrefix(String("BOB"));
    silent.SetText(String("{s 2.5} ..."));
    silent.SetFlags(Flags(LanguageResource::eIsSilent));
    silent.SetShared(true);
    LanguageResource& plain = database.mLanguageResources[300];
    plain.SetId(300);
    plain.SetPrefix(String("BOB"));
    plain.SetText(String("Fine.\r\nGo on."));
    plain.SetNoAnim(true);
}

} // namespace LanguageDatabaseFuzz
