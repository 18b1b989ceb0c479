#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "animation/MixerRules.h"
#include "animation/TransformType.h"
#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/math/Transform.h"
#include "core/memory/MemoryPool.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackMixerEntry.h"
#include "resources/HandleBase.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

class AnimationMixerBase;

// One contribution to a mixer: a controller, the value it plays and the weight its owner gave
// it. It lies on one of its mixer's two lists (links of ListNode<AnimationMixerValueInfo>) and
// on its controller's list of mixer entries, and holds a count on the controller. Entries come
// from the pool "AnimationMixerValueInfo". Main thread only.
class AnimationMixerValueInfo : public PlaybackMixerEntry, public ListNode<AnimationMixerValueInfo, 0> {
public:
    AnimationMixerValueInfo() = default;
    AnimationMixerValueInfo(const AnimationMixerValueInfo&) = delete;
    AnimationMixerValueInfo& operator=(const AnimationMixerValueInfo&) = delete;
    ~AnimationMixerValueInfo() override = default;

    // From the pool; null when the engine heap gives nothing more.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    void ActiveWeightChanged(float oldWeight, float newWeight) override;
    void PriorityChanged(int oldPriority, int newPriority) override;

    // mWeight x the controller's active weight.
    float GetEffectiveWeight() const { return mWeight * mpController->GetActiveWeight(); }

    AnimationMixerBase* mpMixer = nullptr;
    Ptr<PlaybackController> mpController;
    AnimationValueInterfaceBase* mpValue = nullptr;
    float mWeight = 0.0f;
    bool mbActive = false; // on the active list
};

// The record meta operation eMetaOpCreateAnimMixer receives: a non-zero first word asks for no mixer; the creator
// stores the new mixer (or null) in mpMixer.
struct MixerRequest {
    std::uint32_t mNoMixer = 0;
    AnimationMixerBase* mpMixer = nullptr;
};

// Gathers, for one target, the contributions of every controller that drives it. Those whose
// effective weight (entry weight x controller's active weight) is at least kActiveThreshold
// stand on the active list, highest controller priority first and, among equal priorities,
// the latest arrival first; the others wait on the inactive list. Activation is deferred to
// the next computation (kMixerResortPending), deactivation is immediate. The typed mixers
// (AnimationMixer<T>) blend the active list. Main thread only.
class AnimationMixerBase : public AnimationValueInterfaceBase {
public:
    static constexpr float kActiveThreshold = 0.00001f;
    // Set while the sole value is a float or transform mixer itself (GetSoleMixer): a walk
    // fetching ahead follows the chain from the flags without asking the value its type.
    static constexpr std::uint32_t kMixerSoleIsMixer = 0x80000;

    AnimationMixerBase() = default;
    // Two mixers never share entries: a copy takes the name and flags and starts empty.
    AnimationMixerBase(const AnimationMixerBase& other) : AnimationValueInterfaceBase(other) {
        mFlags &= ~kMixerSoleIsMixer;
    }
    AnimationMixerBase& operator=(const AnimationMixerBase&) = delete;
    // Releases every contribution, as RemoveValues does.
    ~AnimationMixerBase() override;

    // controller must not be null (ignored when it is). start and end are not used. When the
    // entry pool cannot grow, logs "Out of mixer entries" and records nothing. The first entry
    // that the mixer holds at a time is kept inside it.
    void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value, float weight, float start,
                  float end) override;
    // Releases every contribution of controller; the others keep their order.
    void RemoveValues(PlaybackController* controller) override;

    // Moves the inactive entries that now count onto the active list; clears the flag.
    void SortValues();
    void InsertActive(AnimationMixerValueInfo* entry);

    const LinkedList<AnimationMixerValueInfo, 0>& GetActiveValues() const { return mActiveValues; }
    const LinkedList<AnimationMixerValueInfo, 0>& GetInactiveValues() const { return mInactiveValues; }

    // The entry of an active list that holds exactly one, else null; with it, its controller,
    // value and weight as copies that the mixer keeps beside its flags.
    AnimationMixerValueInfo* GetSoleEntry() const {
        return mpSoleController != nullptr ? mActiveValues.GetHead() : nullptr;
    }
    PlaybackController* GetSoleController() const { return mpSoleController; }
    AnimationValueInterfaceBase* GetSoleValue() const { return mpSoleValue; }
    float GetSoleWeight() const { return mSoleWeight; }
    // The sole value when it is a float or transform mixer itself (a chore's mixer under an
    // agent's), else null: a walk fetching ahead follows the chain one link further. Reads only
    // the value's first bytes.
    const AnimationMixerBase* GetSoleMixer() const;
    // GetSoleMixer as the last change of the active list found it: reads only the flags.
    const AnimationMixerBase* GetSoleMixerSeen() const {
        return (mFlags & kMixerSoleIsMixer) != 0 ? static_cast<const AnimationMixerBase*>(mpSoleValue) : nullptr;
    }

private:
    friend class AnimationMixerValueInfo;

    void MakeInactive(AnimationMixerValueInfo* entry);
    static void Release(AnimationMixerValueInfo* entry);
    // Refreshes the sole entry's copies after any change of the active list.
    void NoteActiveChanged();

    // A computation of a mixer with one active entry (most of them) reads one cache line: the
    // flags and, right after them, the copies of that entry's fields and the list's head. An
    // entry's controller, value and weight do not change while it is listed.
    float mSoleWeight = 0.0f;
    PlaybackController* mpSoleController = nullptr;
    AnimationValueInterfaceBase* mpSoleValue = nullptr;
    LinkedList<AnimationMixerValueInfo, 0> mActiveValues;
    // Most mixers hold one contribution: it lives here, beside the list the frame walks, and
    // only further ones come from the entry pool.
    alignas(AnimationMixerValueInfo) unsigned char mInlineEntry[sizeof(AnimationMixerValueInfo)];
    LinkedList<AnimationMixerValueInfo, 0> mInactiveValues;
    bool mbInlineEntryUsed = false;
    // Rounds the size up to a multiple of 64 bytes, so that a pool of mixers keeps each one's
    // first line aligned (checked beside the typed mixers).
    [[maybe_unused]] unsigned char mPadding[31];
};

// Working records of one computation: count records from the calling thread's scratch buffer
// (the mark restored on destruction), or from the engine heap when the free part cannot hold
// them. Records are constructed and destroyed here.
template <class R> class MixerScratchArray {
public:
    explicit MixerScratchArray(int count);
    ~MixerScratchArray();
    MixerScratchArray(const MixerScratchArray&) = delete;
    MixerScratchArray& operator=(const MixerScratchArray&) = delete;

    // Null when neither the buffer nor the heap gave a block.
    R* Get() const { return mpRecords; }
    bool IsOnHeap() const { return mbHeap; }

private:
    R* mpRecords = nullptr;
    int mCount = 0;
    std::uint32_t mMark = 0;
    bool mbHeap = false;
};

void* AllocMixerScratch(std::size_t bytes, std::size_t alignment, std::uint32_t& mark, bool& heap);
void FreeMixerScratch(void* block, std::uint32_t mark, bool heap);

template <class R> MixerScratchArray<R>::MixerScratchArray(int count) : mCount(count) {
    void* block = AllocMixerScratch(sizeof(R) * static_cast<std::size_t>(count), alignof(R), mMark, mbHeap);
    if (block == nullptr) {
        mCount = 0;
        return;
    }
    mpRecords = static_cast<R*>(block);
    for (int i = 0; i < count; ++i)
        ::new (static_cast<void*>(mpRecords + i)) R();
}

template <class R> MixerScratchArray<R>::~MixerScratchArray() {
    for (int i = mCount - 1; i >= 0; --i)
        mpRecords[i].~R();
    FreeMixerScratch(mpRecords, mMark, mbHeap);
}

// What a mixer's GetValueType answers: T's description. The one mixer class of every handle
// type (T = HandleBase) keeps the description of the handle type it was made for.
template <class T> struct MixerValueType {
    MetaClassDescription* Get() const { return ::GetMetaClassDescription<T>(); }
};
template <> struct MixerValueType<HandleBase> {
    MetaClassDescription* Get() const {
        return mpDescription != nullptr ? mpDescription : ::GetMetaClassDescription<HandleBase>();
    }
    MetaClassDescription* mpDescription = nullptr;
};

inline constexpr PoolFigures kAnimationMixerPool = {"AnimationMixer", 0, 256, 256, -2};

// The mixer of value type T: blends the active list into a ComputedValue<T> by priority groups.
// Each contribution is evaluated at its controller's current time; a group heavier than
// 0.99999 ends the walk, so lower priorities are not evaluated. Transforms weigh translation
// and rotation apart. Mixers come from the pool of their class ("AnimationMixer", one per T), also
// through new, and go back there when deleted: a frame that walks its agents in creation order
// finds their mixers in that order too.
//
// Its description, "class AnimationMixer<" T's name ">", has one member,
// "Baseclass_AnimationValueInterfaceBase", no operation, and typed entries of its own: New from
// the pool, Delete through the virtual destructor, Construct an empty mixer, CopyConstruct a
// mixer with the source's name and flags and no contribution (two mixers never share entries).
template <class T> class AnimationMixer : public AnimationMixerBase {
public:
    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer& other) = default;

    // A new empty mixer; null when the pool gives no block.
    static AnimationMixer* New() { return new AnimationMixer(); }
    static void* operator new(std::size_t /*size*/) noexcept {
        return GetClassPool<AnimationMixer, kAnimationMixerPool>().Alloc(sizeof(AnimationMixer),
                                                                         kAnimationMixerPool.mpName);
    }
    static void operator delete(void* block) {
        if (block != nullptr)
            GetClassPool<AnimationMixer, kAnimationMixerPool>().Free(block);
    }

    MetaClassDescription* GetValueType() override { return mValueType.Get(); }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        Compute(*static_cast<ComputedValue<T>*>(result));
    }
    void Compute(ComputedValue<T>& result);
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<AnimationMixer>(); }

    // Meta operation eMetaOpCreateAnimMixer of T: a new mixer into the MixerRequest, none when its first word is
    // set. Answers eMetaOp_Succeed either way.
    static MetaOpResult CreateMixer(void* /*object*/, MetaClassDescription* /*description*/,
                                    MetaMemberDescription* /*member*/, void* userData) {
        auto* request = static_cast<MixerRequest*>(userData);
        if (request != nullptr)
            request->mpMixer = request->mNoMixer != 0 ? nullptr : New();
        return eMetaOp_Succeed;
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        static constexpr MetaTypedEntries kEntries{
            &NewEntry,           &DeleteEntry,  &ConstructEntry,
            &CopyConstructEntry, &DestroyEntry, &MetaClassDescription_Typed<AnimationMixer>::CastToConcreteObject};
        MetaClassBuilder<AnimationMixer> b(description);
        b.TypedEntries(&kEntries);
        b.template BaseClass<AnimationValueInterfaceBase>();
    }

    // Empty for every T but HandleBase.
    [[no_unique_address]] MixerValueType<T> mValueType;

private:
    using MixRules = MixerRules<T>;
    using Record = ComputedValue<T>;

    static void* NewEntry() { return New(); }
    static void DeleteEntry(void* object) { delete static_cast<AnimationMixer*>(object); }
    static void ConstructEntry(void* memory) {
        if (memory != nullptr)
            ::new (memory) AnimationMixer();
    }
    static void CopyConstructEntry(void* memory, const void* source) {
        if (memory != nullptr && source != nullptr)
            ::new (memory) AnimationMixer(*static_cast<const AnimationMixer*>(source));
    }
    static void DestroyEntry(void* object) {
        if (object != nullptr)
            static_cast<AnimationMixer*>(object)->~AnimationMixer();
    }

    // Compute of a mixer whose active list holds one entry (the sole entry's copies).
    void ComputeOne(Record& result);

    // Writes the group record of the kept records and empties them; the group weight.
    static float CloseGroup(Record* records, int kept, float sum, Record& group) {
        float weight = 0.0f;
        for (int i = 0; i < kept; ++i) {
            if (records[i].mContribution > weight)
                weight = records[i].mContribution;
        }
        MixRules::Reduce(records, kept, sum, group.mValue);
        group.mAdditiveValue = MixRules::NeutralAdditive();
        group.mContribution = weight;
        group.mPassThrough = 1.0f;
        for (int i = 0; i < kept; ++i)
            records[i] = MixRules::Initial();
        return weight;
    }
};

template <class T> struct MetaTypeName<AnimationMixer<T>> {
    static constexpr auto kName = MetaTemplateName("class AnimationMixer", MetaTypeName<T>::kName);
};

// Installs meta operation eMetaOpCreateAnimMixer (AnimationMixer<T>::CreateMixer) on T's description, unless it has
// one already.
template <class T> void RegisterMixerCreator() {
    static MetaOperationDescription record{eMetaOpCreateAnimMixer, &AnimationMixer<T>::CreateMixer};
    ::GetMetaClassDescription<T>()->InstallOperation(&record);
}

// Every value type's creator, in start-up order (Vector3, Quaternion, Transform, float, int,
// bool, String, Color, PhonemeKey; the animation-or-chore creator lives with chores).
void RegisterMixerCreators();

// Operation eMetaOpCreateAnimMixer of every handle type (ResourcesHooks::mpCreateMixer): an AnimationMixer<HandleBase>
// whose GetValueType answers handleDescription, into the MixerRequest, as CreateMixer does.
MetaOpResult CreateHandleMixer(MetaClassDescription* handleDescription, void* request);

template <> void AnimationMixer<Transform>::Compute(ComputedValue<Transform>& result);
template <> void AnimationMixer<Transform>::ComputeOne(ComputedValue<Transform>& result);

// The record a transform mixer hands each value to compute into: no contributions, a zero
// rotation, an identity additive part.
ComputedValue<Transform> InitialTransformRecord();

// A record evaluated ahead for one entry of a transform mixer: what the entry's value computes,
// into InitialTransformRecord(), at its controller's current time and active weight.
struct PresampledTransform {
    const AnimationMixerValueInfo* mpEntry = nullptr;
    ComputedValue<Transform> mRecord;
};

// The mixer's Compute, taking the records of the entries the samples name (in the order of the
// active list) instead of evaluating their values; every other entry is evaluated as Compute
// does. The result is Compute's to the bit.
void ComputeTransformMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                         const PresampledTransform* samples, int count);

// ComputeTransformMix in two steps, so that the compositions of many mixes run side by side.
// PrepareTransformMix sorts the mixer when a sort is pending and answers its active count: the
// room WalkTransformMix needs in groups. WalkTransformMix gives everything of result but its
// value (the contributions, pass-through and additive value) and writes the groups into groups;
// it answers how many. records, when not null, is scratch the walk may use (room for the same
// count), so that a pass over many mixes takes none of its own for each.
int PrepareTransformMix(AnimationMixer<Transform>& mixer);
int WalkTransformMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                     const PresampledTransform* samples, int count, ComputedValue<Transform>* groups,
                     ComputedValue<Transform>* records = nullptr);
// A walked mix: its result and the groups the walk wrote.
struct WalkedTransformMix {
    ComputedValue<Transform>* mpResult = nullptr;
    const ComputedValue<Transform>* mpGroups = nullptr;
    int mGroupCount = 0;
};
// The value of every walked mix that has groups, with the bits ComputeTransformMix gives it; the
// slerps of all the mixes run side by side. Mixes without groups keep their value.
void ComposeTransformMixes(const WalkedTransformMix* mixes, int count);

struct PlannedTransformMix;

// A transform mix's walk, kept to blend other mixes by. What the walk decides (which entries
// count and their weights, the groups and their sums, the pass-through, the additive sum, where
// it stops) follows from the mixer's flags, its active list (the controllers, the entry weights,
// which values may be evaluated) and every field of the records but their values. The joints of
// a skeleton are mostly driven by the same controllers alike: their mixes, fitting one plan,
// only blend their records' values by its weights. Main thread only; a plan holds while no
// controller it names changes.
class TransformMixPlan {
public:
    // Walks mixer over samples as WalkTransformMix would (sorting it when a sort is pending; no
    // value is evaluated) and keeps the walk; false when it keeps none: an active list of one
    // entry or none, or an entry evaluated without the next sample for it.
    bool Make(AnimationMixer<Transform>& mixer, const PresampledTransform* samples, int count);
    // Whether the walk of mixer over samples is the one kept: no sort pending, the same flags and
    // active list, and for the entries evaluated, in order, the next samples, for those entries,
    // with the kept records' fields to the bit but for the values.
    bool Fits(const AnimationMixer<Transform>& mixer, const PresampledTransform* samples, int count) const;
    int GetGroupCount() const { return static_cast<int>(mGroups.size()); }
    // What every mix that fits gets but its value: the contributions, pass-through and additive
    // value (the value is the initial record's).
    const ComputedValue<Transform>& GetResult() const { return mResult; }

private:
    friend void BlendPlannedTransforms(const TransformMixPlan&, const PresampledTransform* const*, int, Quaternion*,
                                       Vector3*);

    struct Entry {
        const PlaybackController* mpController;
        float mWeight;
        bool mbValue;     // the value may be evaluated: it is there and not disabled
        bool mbEvaluated; // the walk evaluated it
    };
    // A record's fields but its value, as they lie in it.
    struct Fields {
        Transform mAdditiveValue;
        float mTransContribution;
        float mRotContribution;
        float mPassThrough;
    };
    // A record's factors in its group's blend.
    struct Term {
        float mTrans;
        float mRot;
    };
    struct Group {
        int mCount;
        // The group's contributions scaled by the best ones: its weights composed over the lower.
        float mTransShare;
        float mRotShare;
    };

    std::vector<Entry> mEntries;
    std::vector<Fields> mFields; // of each record evaluated
    std::vector<Term> mTerms;    // of each record evaluated
    std::vector<Group> mGroups;  // highest priority first
    std::uint32_t mMixerFlags = 0;
    ComputedValue<Transform> mResult; // all but the value
    // Where Make walks.
    std::vector<ComputedValue<Transform>> mWalkGroups, mWalkRooms;
};

// A mix that fits a plan: where its result goes and its samples.
struct PlannedTransformMix {
    ComputedValue<Transform>* mpResult = nullptr;
    const PresampledTransform* mpSamples = nullptr;
};
// The result of every mix, each of which fits plan, with the bits ComputeTransformMix gives it:
// the plan's contributions, pass-through and additive value and, when the plan has groups, the
// value of the mix's records blended by the plan's weights; the compositions' slerps side by
// side. A plan without groups leaves the values as they are.
void BlendPlannedTransformMixes(const TransformMixPlan& plan, const PlannedTransformMix* mixes, int count);
// The values BlendPlannedTransformMixes gives, for a plan with groups, straight where a caller
// takes them: for the mix whose samples start at samples[i], rotations[i] (before
// Quaternion::Normalize, which the caller applies) and translations[i]. Nothing for a plan
// without groups.
void BlendPlannedTransforms(const TransformMixPlan& plan, const PresampledTransform* const* samples, int count,
                            Quaternion* rotations, Vector3* translations);

// The optional parts of MixerRules (MixerRules.h).
template <class MixRules> struct MixerScopeOf {
    struct type {};
};
template <class MixRules>
requires requires {
    typename MixRules::Scope;
}
struct MixerScopeOf<MixRules> {
    using type = typename MixRules::Scope;
};
template <class MixRules, class T> void MixerTake(T& r, const T& v) {
    if constexpr (requires { MixRules::Take(r, v); })
        MixRules::Take(r, v);
    else
        r = v;
}

template <class T> void AnimationMixer<T>::Compute(Record& result) {
    if ((mFlags & kMixerResortPending) != 0)
        SortValues();
    if (GetSoleController() != nullptr) {
        ComputeOne(result);
        return;
    }
    const LinkedList<AnimationMixerValueInfo, 0>& active = GetActiveValues();
    if (active.IsEmpty()) {
        result.mContribution = 0.0f;
        return;
    }
    [[maybe_unused]] const typename MixerScopeOf<MixRules>::type scope;
    const int count = active.GetCount();
    MixerScratchArray<Record> scratch(2 * count);
    if (scratch.Get() == nullptr) {
        result.mContribution = 0.0f;
        return;
    }
    Record* groups = scratch.Get();
    Record* records = groups + count;

    float best = 0.0f;
    float pass = 1.0f;
    float groupMinimum = 1.0f;
    float groupSum = 0.0f;
    int kept = 0;
    int groupCount = 0;
    bool stopped = false;
    T additive = MixRules::NeutralAdditive();
    int priority = active.GetHead()->mpController->GetPriority();

    for (AnimationMixerValueInfo* entry = active.GetHead(); entry != nullptr;
         entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
        PlaybackController* controller = entry->mpController.Get();
        if (controller->GetPriority() != priority) {
            pass *= groupMinimum;
            groupMinimum = 1.0f;
            if (kept > 0) {
                const float weight = CloseGroup(records, kept, groupSum, groups[groupCount++]);
                if (weight > best)
                    best = weight;
                if (weight > 0.99999f) {
                    stopped = true;
                    break;
                }
            }
            groupSum = 0.0f;
            kept = 0;
            priority = controller->GetPriority();
        }
        const float activeWeight = controller->GetActiveWeight();
        const float w = activeWeight * entry->mWeight;
        if (!(w > 0.0f))
            continue;
        if ((mFlags & kMixerSkipPaused) != 0 && controller->IsPaused())
            continue;
        if (entry->mpValue == nullptr || (entry->mpValue->mFlags & kValueDisabled) != 0)
            continue;
        Record& record = records[kept];
        record = MixRules::Initial();
        entry->mpValue->ComputeValue(&record, controller->GetCurrentTime(), activeWeight);
        const float k = w * record.mContribution;
        if (k > 0.00001f) {
            record.mContribution = k;
            groupSum += k;
            ++kept;
        }
        const float passThrough = record.mPassThrough * controller->mAdditiveMix;
        if (passThrough <= groupMinimum)
            groupMinimum = passThrough;
        if constexpr (MixRules::kAdditive) {
            const float e = w * pass;
            if (e > 0.00001f)
                MixRules::AddAdditive(additive, record.mAdditiveValue, e);
        }
    }
    if (!stopped && kept > 0 && groupSum > 0.0f) {
        const float weight = CloseGroup(records, kept, groupSum, groups[groupCount++]);
        if (weight > best)
            best = weight;
    }
    if (groupCount > 0 && best > 0.0f) {
        const float scale = 1.0f / (best > 1e-6f ? best : 1e-6f);
        MixerTake<MixRules>(result.mValue, groups[groupCount - 1].mValue);
        for (int i = groupCount - 2; i >= 0; --i)
            MixRules::Compose(result.mValue, groups[i].mValue, groups[i].mContribution * scale);
        MixRules::Finish(result.mValue);
    }
    result.mContribution = best;
    result.mPassThrough = pass * groupMinimum;
    result.mAdditiveValue = additive;
}

// The walk above with one entry, without working records. Every step that touches the value
// is the walk's own, so the result is the same to the bit; at full weight the plain averaged
// types take the child's value as it is (x * 1 is x).
template <class T> void AnimationMixer<T>::ComputeOne(Record& result) {
    [[maybe_unused]] const typename MixerScopeOf<MixRules>::type scope;
    PlaybackController* controller = GetSoleController();
    const float activeWeight = controller->GetActiveWeight();
    const float w = activeWeight * GetSoleWeight();
    AnimationValueInterfaceBase* value = GetSoleValue();
    if (!(w > 0.0f) || ((mFlags & kMixerSkipPaused) != 0 && controller->IsPaused()) || value == nullptr ||
        (value->mFlags & kValueDisabled) != 0) {
        result.mContribution = 0.0f;
        result.mPassThrough = 1.0f;
        result.mAdditiveValue = MixRules::NeutralAdditive();
        return;
    }
    Record record = MixRules::Initial();
    value->ComputeValue(&record, controller->GetCurrentTime(), activeWeight);
    const float k = w * record.mContribution;
    const float passThrough = record.mPassThrough * controller->mAdditiveMix;
    T additive = MixRules::NeutralAdditive();
    if constexpr (MixRules::kAdditive) {
        if (w > 0.00001f)
            MixRules::AddAdditive(additive, record.mAdditiveValue, w);
    }
    if (k > 0.00001f) {
        record.mContribution = k;
        if constexpr (std::is_base_of_v<LinearMixerRules<T, MixRules::kAdditive>, MixRules>) {
            if (k == 1.0f)
                result.mValue = record.mValue;
            else
                MixRules::Reduce(&record, 1, k, result.mValue);
        } else {
            T group = MixRules::Initial().mValue;
            MixRules::Reduce(&record, 1, k, group);
            MixerTake<MixRules>(result.mValue, group);
        }
        MixRules::Finish(result.mValue);
        result.mContribution = k;
    } else {
        result.mContribution = 0.0f;
    }
    result.mPassThrough = passThrough <= 1.0f ? passThrough : 1.0f;
    result.mAdditiveValue = additive;
}
