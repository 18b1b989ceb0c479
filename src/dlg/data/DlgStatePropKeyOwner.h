#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"

// The run-time cache of the keys under which a dialog context keeps a node's or child's state,
// by a small id (256 the visibility die-off flag). Never stored, no description.
class DlgStatePropKeyOwner {
public:
    DlgStatePropKeyOwner() = default;
    DlgStatePropKeyOwner(const DlgStatePropKeyOwner&) = default;
    DlgStatePropKeyOwner& operator=(const DlgStatePropKeyOwner&) = default;
    virtual ~DlgStatePropKeyOwner() = default;

    // Stores under id the Symbol of base's text followed by suffix, unless id has a key already:
    // the first registration wins.
    void AddStatePropKey(const Symbol& base, int id, const String& suffix) {
        if (mStatePropKeys.Find(id) != nullptr)
            return;
        Symbol key = base;
        key.Concat(suffix.c_str());
        mStatePropKeys[id] = key;
    }
    // The empty Symbol for an id never registered.
    Symbol GetStatePropKey(int id) const {
        const Symbol* key = mStatePropKeys.Find(id);
        return key != nullptr ? *key : Symbol();
    }

    Map<int, Symbol> mStatePropKeys;
};
