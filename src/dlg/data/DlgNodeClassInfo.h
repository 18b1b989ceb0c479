#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "meta/Flags.h"

class DlgNode;

// Makes a new node of one kind, already initialised. Each node kind has one static factory.
class DlgNodeFactory {
public:
    virtual ~DlgNodeFactory() = default;
    virtual Ptr<DlgNode> CreateNode() = 0;
};

// The factory of Kind: a default-constructed node on the engine heap, then its Initialize. The
// caller owns the node.
template <class Kind> class DlgNodeFactoryOf : public DlgNodeFactory {
public:
    Ptr<DlgNode> CreateNode() override {
        Kind* node = new Kind();
        node->Initialize();
        return node;
    }
};

// What the node registry knows of one kind. Each kind has one record, which its GetClassInfo
// answers whether or not the kind is registered; before registration it holds the empty name
// and zeros. The record does not own the factory or the prototype.
struct DlgNodeClassInfo {
    Symbol mName;
    int mTypeID = 0;
    Flags mClassFlags;
    DlgNodeFactory* mpFactory = nullptr;
    DlgNode* mpPrototype = nullptr;
};

// The record of node type typeID (1 to 16), null for any other. Main thread only, as are the
// registry functions below.
DlgNodeClassInfo* GetDlgNodeClassInfoRecord(int typeID);

// The registered node kinds, in registration order.
const DCArray<Ptr<DlgNodeClassInfo>>& GetDlgNodeClassInfos();
// The first registered kind whose name is name (the Symbol folds case), else null.
Ptr<DlgNodeClassInfo> FindNodeClassInfo(Symbol name);
// The registered kind of that type id, else null. Found records are kept in a cache; a miss is
// not, so a later lookup searches the registry again.
Ptr<DlgNodeClassInfo> FindNodeClassInfoByType(int typeID);
