#pragma once

#include "chore/Chore.h"
#include "chore/StyleGuideRef.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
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
#include <functional>
#include <vector>

class DialogResource;
class LanguageResourceProxy;
class Rule;

// prefix followed by the smallest n from 1 (decimal, no blank added) that taken refuses.
String NumberedName(const String& prefix, const std::function<bool(const String&)>& taken);
// name itself when taken refuses it, else NumberedName(name, taken): intro, intro1, intro2...
String FreeName(const String& name, const std::function<bool(const String&)>& taken);

// base followed by the smallest n from 1 that no element has as mName, case ignored.
template <class T> void MakeUniqueElementName(const std::vector<T*>& elements, const String& base, String& out) {
    out = NumberedName(base, [&](const String& candidate) {
        for (const T* element : elements) {
            if (element != nullptr && element->mName.EqualsNoCase(candidate))
                return true;
        }
        return false;
    });
}

// Request flag of operation eMetaOpCollectTyped: also descend into the children held by id.
inline constexpr std::uint8_t kCollectThroughIds = 0x1;

// Whether ids holds id.
bool DialogIdListHolds(const DArray<int>& ids, int id);
// Swaps the id at index with the one before (up) or after; false when either is outside ids.
bool DialogIdListSwap(DArray<int>& ids, int index, bool up);
// Takes the id at index out of ids (later ones move up); 0 when index is outside ids.
int DialogIdListTake(DArray<int>& ids, int index);

// Language-record id to the number of references counted.
using LangResRefCounts = boost::unordered_map<int, int>;
// Actor key (style guide name without extension, lower case) to the reference that wins.
using StyleOverrideMap = Map<String, StyleGuideRef>;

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
    // With refreshResource, the resource runs its whole style-override pass again; containers
    // then pass the call down with refreshResource false.
    virtual void RefreshStyleOverrides(void* context, int value, bool refreshResource);
    // Merges the element's own style-guide references over inherited and hands the result down.
    virtual void UpdateStyleOverrides(const StyleOverrideMap& inherited) { (void)inherited; }
    virtual bool IsPlayable() { return false; }
    // mUID is set here and (containers) in every element below.
    virtual bool HasValidUIDs() { return mUID != 0; }
    // The parent's MoveChild, or for a top-level element a move in its resource list.
    bool Move(bool up);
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
    // The object cache's handle for the resource's name (empty when the cache lacks it).
    Handle<DialogResource> GetResourceHandle() const;
    // mhBackgroundChore when it names a chore that is or can be loaded; else, with inherit, the
    // parent's own (one level only); else an empty handle.
    Handle<Chore> GetBackgroundChore(bool inherit);
    // True for an empty mDependentVisBranch; else whether the first branch of the resource
    // (ascending id) of that name, case ignored, has a playable item not in fallback mode.
    bool IsDependentVisBranchVisible();
    // The DialogBase part of a copy: kind, rule (a rule this element has stays when other has
    // none), background chore and dependent branch; the resource only when this has none.
    void CopyBaseFrom(const DialogBase& other);
    // The element's own references by actor key (first wins, later ones warned about), then
    // every inherited key result lacks.
    void UpdateActorStyleOverrides(const StyleOverrideMap& inherited, StyleOverrideMap& result);
    // The text of the game database's record id; empty, with an error naming context, when the
    // database cannot be opened.
    String GetLangResText(int id, const String& context) const;
    // Sets the record's text: id for a non-empty text, -1 for an empty one (set all the same),
    // 0 when there is no such record, -1 with an error when the database cannot be opened.
    int SetLangResText(int id, const String& text, const String& context) const;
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
    // The proxy's record id, appended or counted, when the game database holds the record.
    static void CollectProxy(const LanguageResourceProxy& proxy, DArray<int>& ids);
    static void CountProxy(const LanguageResourceProxy& proxy, LangResRefCounts& counts);
    // The default property set cached under name, or an empty handle.
    static Handle<PropertySet> FindDefaultProps(const char* name);
    // Own style-guide references merged over inherited, else a copy of it.
    void BuildLocalStyleOverrides(const StyleOverrideMap& inherited, StyleOverrideMap& local);

    DialogResource* mpResource = nullptr;
    Rule* mpRule = nullptr;
    // IsDependentVisBranchVisible is running on this element (cycle guard), and how many such
    // tests are nested (main thread only).
    bool mbVisTestRunning = false;
    static constexpr int kMaxVisTestDepth = 64;
    static int sVisTestDepth;
};
META_TYPE_NAME(DialogBase, "class DialogBase");
