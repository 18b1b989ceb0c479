#pragma once

#include "core/String.h"
#include "language/LocalizeInfo.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

class LanguageRes;

// A reference to a localised line of the newer language system by its record id (0: none). Every
// query looks the id up again among the loaded databases and reads the record with the active
// localisation of the database it was found in, so nothing goes stale. The search flag is the
// alias following of LanguageDB::FindLanguageRes. Main thread only.
class LanguageResProxy {
public:
    LanguageResProxy() = default;
    explicit LanguageResProxy(std::uint32_t id) : mID(id) {}
    LanguageResProxy(const LanguageResProxy&) = default;
    LanguageResProxy& operator=(const LanguageResProxy&) = default;
    ~LanguageResProxy() { mID = 0; }

    void Clear() { mID = 0; }

    // The record (null when mID is 0 or no database holds it) and, when found, its database's
    // active localisation.
    LanguageRes* Resolve(LocalizeInfo& info, bool search) const;
    String GetPrefix(bool search) const;
    String GetText(bool search) const;
    // True with the best local's prefix and text (empty when none fits); false, outputs untouched,
    // when no record is found.
    bool GetPrefixAndText(String& prefix, String& text, bool search) const;
    // The record's flags, or a shared zero value.
    const Flags& GetFlags(bool search) const;
    // The record's alias (resolved without alias following unless given); false and 0 when none.
    bool GetAlias(std::uint32_t& alias, LanguageRes* resolved = nullptr) const;
    bool Exists(bool search) const;
    // "<id>.lang" of the record found, or the empty String.
    String GetFileName(bool search) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // eMetaOpToString: the line's text (alias following on); 0 only without an object or an out String.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);

    ulong32 mID = 0;
};
META_TYPE_NAME(LanguageResProxy, "class LanguageResProxy");
