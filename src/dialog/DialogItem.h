#pragma once

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/DialogBase.h"
#include "language/LanguageResourceProxy.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"
#include "render/Z4Texture.h"

class DialogExchange;

// A playable unit of a classic dialog: its exchanges (by id) of which a running item plays one
// per visit, by its playback mode. Items live in branches or, as solo items, at the top level.
class DialogItem : public DialogBase {
public:
    static constexpr const char* kDefaultPropsName = "Default_Dialog_Item.prop";
    // The main preferences' key seeding mPlaybackMode of new items.
    static constexpr const char* kPlaybackModePrefKey = "Default Item Playback Mode";

    // How a running item moves through its exchanges from one visit to the next.
    enum {
        eSequentialLooping = 0,
        eSequentialRepeatFinal = 1,
        eSequentialDieOff = 2,
        eShuffleRepeatAll = 3,
        eShuffleRepeatFinal = 4,
        eShuffleDieOff = 5,
        eFirstThenShuffleRepeatRemaining = 6,
    };

    struct EnumPlaybackMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = eSequentialLooping;
    };

    // Reading: every field comes from the stream.
    DialogItem() : DialogBase(nullptr, eItem) {}
    // A new item of the resource; mPlaybackMode from kPlaybackModePrefKey, 0 without it.
    DialogItem(DialogResource* resource, const String& name);

    DialogItem(const DialogItem& other) : DialogBase(other.mpResource, eItem) { CopyFrom(other); }
    DialogItem& operator=(const DialogItem& other) {
        CopyFrom(other);
        return *this;
    }

    Handle<PropertySet> GetDefaultProps() override;
    // Removes the exchanges last first, through the resource.
    void RemoveAllChildren() override;
    // The display text's id (not with linesOnly), then, with recurse, each exchange's.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    // mName unless empty or automatic ("item <1-9>..."); else the display text; else the first
    // exchange's display text, else its first line's text; else mName.
    const String& GetName(bool refreshText) override;
    // Items leave the resource-wide pass to their containers.
    void RefreshStyleOverrides(void*, int, bool) override {}
    void UpdateStyleOverrides(const StyleOverrideMap& inherited) override;
    // The run-time visibility test installed by the dialog runtime (SetPlayableTest); without
    // one, the dependent branch and the rule's conditions decide.
    bool IsPlayable() override;
    bool HasValidUIDs() override;
    // False when childID is not an exchange of the item; else MoveExchange and true.
    bool MoveChild(int childID, bool up) override;
    int GetID() override;
    void UpdateParentLinks() override;

    bool ContainsExchange(int id) const;
    // The exchange at index (null out of range or when unknown).
    Ptr<DialogExchange> GetExchangeAt(int index) const;
    // The first position holding that very exchange, else -1.
    int IndexOfExchange(const DialogExchange* exchange) const;
    // Takes the id out of the list (later ones move up) and removes the exchange from the resource.
    void RemoveExchangeAt(int index);
    bool RemoveLastExchange();
    bool RemoveExchange(const DialogExchange* exchange);
    // Swaps the exchange with its neighbour; false when it is not here or already at that end.
    bool MoveExchange(const DialogExchange* exchange, bool up);
    // A new exchange of the resource, parented here and appended; null when none could be made.
    Ptr<DialogExchange> AddNewExchange();
    // AddNewExchange filled from source; null for a null source.
    Ptr<DialogExchange> AddExchangeCopy(const DialogExchange* source);
    // Removes this item's exchanges, then copies the base part, every field but mUserData and a
    // duplicate of each of other's exchanges (new ids, this resource).
    void CopyFrom(const DialogItem& other);

    // The run-time test IsPlayable answers with; null restores the stand-in.
    using PlayableTest = bool (*)(DialogItem& item);
    static void SetPlayableTest(PlayableTest test);

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpCollectTyped: the members, then, with request flag kCollectThroughIds, every exchange.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    DArray<int> mExchanges;
    String mName;
    LanguageResourceProxy mDispTextProxy;
    EnumPlaybackMode mPlaybackMode;
    String mEnterScript;
    String mExitScript;
    std::int32_t mExitTrigger = 0;
    String mBranchLink;
    bool mbSpoken = true;
    bool mbFallbackModeOn = false;
    std::int32_t mFallbackInput = 0;
    bool mbResetCurExchangeOnBranchReEntry = false;
    bool mbAllowAutoActing = true;
    bool mbCutscene = false;
    Handle<Z4Texture> mhTexture;
    Symbol mUserData;
};
META_TYPE_NAME(DialogItem, "class DialogItem");
META_TYPE_NAME(DialogItem::EnumPlaybackMode, "struct DialogItem::EnumPlaybackMode");

inline void DialogItem::EnumPlaybackMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumPlaybackMode>::Register(
        description, {{"sequential_looping", eSequentialLooping},
                      {"sequential_repeat_final", eSequentialRepeatFinal},
                      {"sequential_die_off", eSequentialDieOff},
                      {"shuffle_repeat_all", eShuffleRepeatAll},
                      {"shuffle_repeat_final", eShuffleRepeatFinal},
                      {"shuffle_die_off", eShuffleDieOff},
                      {"first_then_shuffle_repeat_remaining", eFirstThenShuffleRepeatRemaining}});
}
