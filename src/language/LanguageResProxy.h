#pragma once

#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// A reference to a localised line of the newer language system by its record id (0: none).
class LanguageResProxy {
public:
    LanguageResProxy() = default;
    explicit LanguageResProxy(std::uint32_t id) : mID(id) {}
    LanguageResProxy(const LanguageResProxy&) = default;
    LanguageResProxy& operator=(const LanguageResProxy&) = default;
    ~LanguageResProxy() { mID = 0; }

    void Clear() { mID = 0; }

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 23: the line's text. No language database resolves ids yet, so the text is empty; 0 only
    // without an object or an out String.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);

    ulong32 mID = 0;
};
META_TYPE_NAME(LanguageResProxy, "class LanguageResProxy");
