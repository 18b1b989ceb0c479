#pragma once

#include "chore/Chore.h"
#include "chore/StyleGuideRef.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <boost/unordered_map.hpp>

#include <cstdint>

class DialogResource;
class LanguageResourceProxy;
class Rule;

// Whether ids holds id.
bool DialogIdListHolds(const DArray<int>& ids, int id);

// Language-record id to the number of references counted.
using LangResRefCounts = boost::unordered_map<int, int>;

// Every record of a classic dialog resource: dialogs, branches, items, exchanges, lines and
// texts. The resource's maps own the elements; a Ptr to one counts nothing, so it must not
// outlive the element's removal. Children are held by id and looked up in the resource.
//
// Main thread only.
class DialogBase {
public:
    // mDialogElemType.
    enum ElemType : std::int32_t {
        eLine = 0,
        eExchange = 1,
        eItem = 2,
        eBranch = 3,
        eDialog = 4,
        eText = 5,
    };
    // mFlags: the element carries a rule (mpRule).
    static constexpr std::uint32_t kFlagHasRule = 0x1;

    DialogBase() = default;
    DialogBase(DialogResource* resource, std::int32_t kind) : mDialogElemType(kind), mpResource(resource) {}
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;
    // Deletes the rule and the style-guide list.
    virtual ~DialogBase();

    // The class's default property set in the object cache (empty when not cached).
    virtual Handle<PropertySet> GetDefaultProps() = 0;
    // Removes every child from the resource, last first, and empties the id lists.
    virtual void RemoveAllChildren() {}
    // Appends the language-record ids held (only records the game database has); display texts
    // are skipped with linesOnly; containers descend only with recurse.
    virtual void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse);
    // The same walk counting each id's references.
    virtual void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse);
    virtual const String& GetName(bool refreshText);
    virtual bool IsPlayable() { return false; }
    // mUID is set here and (containers) in every element below.
    virtual bool HasValidUIDs() { return mUID != 0; }
    // False when childID is not a child; else swaps it with its neighbour, when there is one.
    virtual bool MoveChild(int childID, bool up);
    // The key the resource's map of the kind holds this element under; 0 when absent.
    virtual int GetID() = 0;
    // Sets mParentUID of every child to mUID, and has the child do the same.
    virtual void UpdateParentLinks() {}

    // The rule, made (flag Rule::kFlagEmbedded, bound to the game-logic set) when absent.
    Rule* GetOrCreateRule();
    Rule* GetRule() const { return mpRule; }
    void DeleteRule();
    // An empty rule gets an empty name, any other "<resource name>:<GetName(true)>".
    void UpdateRuleName();
    // The element whose mUID is mParentUID; null for top-level elements.
    Ptr<DialogBase> GetParent();
    const String& GetResourceName() const;
    DialogResource* GetResource() const { return mpResource; }
    void SetResource(DialogResource* resource) { mpResource = resource; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize: drops an empty rule, then the member walk, the rule (when
    // kFlagHasRule) and the style-guide list (when mbHasStyleGuides). Answers failure when any
    // part failed.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    std::int32_t mDialogElemType = eLine;
    std::uint32_t mUID = 0;
    Handle<Chore> mhBackgroundChore;
    bool mbHasStyleGuides = false;
    String mDependentVisBranch;
    String mDescriptiveName;
    Flags mFlags;
    std::uint32_t mTaskID = 0;

    // Run-time fields, never stored.
    std::uint32_t mParentUID = 0;
    DCArray<StyleGuideRef>* mpStyleGuideRefs = nullptr;

protected:
    // Swaps childID with its neighbour in ids; false when ids does not hold it.
    static bool MoveIdInList(DArray<int>& ids, int childID, bool up);
    // The proxy's record id, appended or counted, when the game database holds the record.
    static void CollectProxy(const LanguageResourceProxy& proxy, DArray<int>& ids);
    static void CountProxy(const LanguageResourceProxy& proxy, LangResRefCounts& counts);
    // The default property set cached under name, or an empty handle.
    static Handle<PropertySet> FindDefaultProps(const char* name);

    DialogResource* mpResource = nullptr;
    Rule* mpRule = nullptr;
};
META_TYPE_NAME(DialogBase, "class DialogBase");
