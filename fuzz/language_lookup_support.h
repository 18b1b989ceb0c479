#pragma once

// What the language_lookup fuzz target reads and its seed writer writes: the line-id lookup map
// ("llm"), one entry per dialog document.
#include "dlg/data/LanguageLookupMap.h"
#include "record_stream_support.h"

namespace LanguageLookupFuzz {

// Two overlapping entries, the second with further ids, and a default entry.
inline void Fill(LanguageLookupMap& map) {
    LanguageLookupMap::DlgIDSet* first = map.mIDSets.AddNewElement();
    first->mIDRange = TRange<ulong32>{100, 199};
    first->mhDlg = Handle<Dlg>(String("a.dlog"));
    LanguageLookupMap::DlgIDSet* second = map.mIDSets.AddNewElement();
    second->mIDRange = TRange<ulong32>{150, 300};
    second->mAdditionalIDs.insert(ulong32(500));
    second->mAdditionalIDs.insert(ulong32(7));
    second->mhDlg = Handle<Dlg>(String("b.dlog"));
    map.mIDSets.AddNewElement();
}

} // namespace LanguageLookupFuzz
