#pragma once

// What the language_db fuzz target and its seed writer share: a full language database, whose
// class table heads every input.
#include "language/LanguageDB.h"
#include "meta/MetaClassDescription_Typed.h"

namespace LanguageDBFuzz {

inline void RegisterTypes() {
    GetMetaClassDescription<LanguageDB>();
}

// Two records (one an alias of the other) with locals of two languages and a flag, a registry,
// an expanded range.
inline void FillFull(LanguageDB& db) {
    LanguageDB::SetCurrentProjectID(3);
    db.miUniqueID = 7;
    db.mProjectID = 3;
    db.mRegistry.AddFlag("censored");
    LanguageRes* line = db.AddRes();
    for (auto [text, info] : {std::pair{"Hello", 1u}, std::pair{"Hallo", 2u}, std::pair{"H***o", 0x101u}}) {
        LanguageResLocal local;
        local.mPrefix = "GUARD";
        local.mText = text;
        local.mLocalInfo.Set(info);
        line->mLocalData.AppendElement(local);
    }
    line->mhVoiceData.SetObject(String("guard_hello.wav"));
    LanguageRes* echo = db.AddRes();
    echo->mIDAlias = line->mID;
    echo->mFlags.Set(LanguageRes::eIsSilent);
    echo->mLengthOverride = 2.5f;
    db.mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{2, 9});
    LanguageDB::SetCurrentProjectID(0);
}

} // namespace LanguageDBFuzz
