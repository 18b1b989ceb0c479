#pragma once

#include "containers/ElementOperation.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

#include <boost/intrusive/set.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The engine's intrusive ordered set: a Boost.Intrusive red-black tree whose links live in the
// elements. An element record of type T derives from IntrusiveSetHook<Tag> (parent word with the
// colour in bit 0, left, right) and names its key with
//     const K& GetIntrusiveSetKey() const;
// Keys are unique (insert_unique leaves a set holding an equal key unchanged). Hooks unlink
// themselves: destroying an element takes it out of its set, and destroying or clearing the set
// unlinks every element without freeing it. The set owns nothing, so a copy starts empty.
//
// The Boost set's interface is public. Its description is flagged not serialised (the owner
// stores the elements itself) and has the object-state operation only. Main thread only.
template <class Tag>
using IntrusiveSetHook = boost::intrusive::set_base_hook<boost::intrusive::tag<Tag>,
                                                         boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                                         boost::intrusive::optimize_size<true>>;

namespace IntrusiveSetDetail {

template <class K, class T> struct KeyOfValue {
    using type = K;
    const K& operator()(const T& value) const { return value.GetIntrusiveSetKey(); }
};

template <class K, class T, class Tag, class Less>
using BaseSet = boost::intrusive::set<T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>,
                                      boost::intrusive::constant_time_size<false>, boost::intrusive::compare<Less>,
                                      boost::intrusive::key_of_value<KeyOfValue<K, T>>>;

} // namespace IntrusiveSetDetail

template <class K, class T, class Tag, class Less = std::less<K>>
class IntrusiveSet : public IntrusiveSetDetail::BaseSet<K, T, Tag, Less> {
public:
    using Base = IntrusiveSetDetail::BaseSet<K, T, Tag, Less>;

    IntrusiveSet() = default;
    // The elements stay in the source: an element is in one set per hook.
    IntrusiveSet(const IntrusiveSet&) : Base() {}
    IntrusiveSet& operator=(const IntrusiveSet&) = delete;

    // Calls visit(element) for every element in ascending key order, as iteration does, without
    // changing the set. On the way down the right child of each node is fetched ahead, long
    // before its turn, so a walk over elements scattered in memory waits on far fewer of them.
    template <class Visit> void ForEachAscending(Visit&& visit) {
        using ValueTraits = typename Base::value_traits;
        using NodeTraits = typename Base::node_traits;
        using NodePtr = typename NodeTraits::node_ptr;
        if (this->empty())
            return;
        // A red-black tree of n nodes is at most 2 log2(n + 1) deep.
        NodePtr path[2 * 64];
        int depth = 0;
        NodePtr at = ValueTraits::to_node_ptr(*this->root());
        while (at != nullptr || depth > 0) {
            while (at != nullptr) {
                if (NodePtr right = NodeTraits::get_right(at))
                    __builtin_prefetch(right);
                path[depth++] = at;
                at = NodeTraits::get_left(at);
            }
            at = path[--depth];
            visit(*ValueTraits::to_value_ptr(at));
            at = NodeTraits::get_right(at);
        }
    }

    // For large sets scattered in memory: fills records with read(element), called once per
    // element in breadth-first order, where the nodes ahead are already known and fetched early;
    // then calls visit(element, record) in ascending key order from the records alone, so the walk
    // in key order touches no element (unless visit does). The records stay the caller's, valid
    // while the vector is left as it is. Neither call may change the set.
    template <class Records, class Read, class Visit>
    void ForEachAscendingRead(Records& records, Read&& read, Visit&& visit) {
        ReadWalkEntries entries;
        ForEachAscendingRead(records, entries, std::forward<Read>(read), std::forward<Visit>(visit));
    }

    // The walk's own list of the nodes, one entry each; a caller that walks large sets often
    // keeps one to reuse its room.
    struct ReadWalkEntry {
        typename Base::node_traits::node_ptr mpNode;
        std::uint32_t mLeft;
        std::uint32_t mRight;
    };
    using ReadWalkEntries = std::vector<ReadWalkEntry, StdAllocator<ReadWalkEntry>>;

    // As above, the walk's list in entries (emptied first, its room kept).
    template <class Records, class Read, class Visit>
    void ForEachAscendingRead(Records& records, ReadWalkEntries& entries, Read&& read, Visit&& visit) {
        using ValueTraits = typename Base::value_traits;
        using NodeTraits = typename Base::node_traits;
        using NodePtr = typename NodeTraits::node_ptr;
        records.clear();
        entries.clear();
        if (this->empty())
            return;
        constexpr std::uint32_t kNone = ~std::uint32_t{0};
        constexpr std::size_t kFetchAhead = 16;
        entries.reserve(64);
        entries.push_back({ValueTraits::to_node_ptr(*this->root()), kNone, kNone});
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i + kFetchAhead < entries.size()) {
                // Every line of the element: its key and contents may lie past its links.
                const auto* ahead =
                    reinterpret_cast<const char*>(ValueTraits::to_value_ptr(entries[i + kFetchAhead].mpNode));
                for (std::size_t line = 0; line < sizeof(T); line += 64)
                    __builtin_prefetch(ahead + line);
            }
            const NodePtr here = entries[i].mpNode;
            records.push_back(read(*ValueTraits::to_value_ptr(here)));
            if (const NodePtr left = NodeTraits::get_left(here)) {
                entries[i].mLeft = static_cast<std::uint32_t>(entries.size());
                entries.push_back({left, kNone, kNone});
            }
            if (const NodePtr right = NodeTraits::get_right(here)) {
                entries[i].mRight = static_cast<std::uint32_t>(entries.size());
                entries.push_back({right, kNone, kNone});
            }
        }
        // A red-black tree of n nodes is at most 2 log2(n + 1) deep.
        std::uint32_t path[2 * 64];
        int depth = 0;
        std::uint32_t at = 0;
        while (at != kNone || depth > 0) {
            while (at != kNone) {
                path[depth++] = at;
                at = entries[at].mLeft;
            }
            at = path[--depth];
            visit(*ValueTraits::to_value_ptr(entries[at].mpNode), records[at]);
            at = entries[at].mRight;
        }
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<IntrusiveSet> b(description);
        b.Flags(kMetaClassNotSerialized);
        b.template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    }

    // Operation eMetaOpObjectState: the element type's operation eMetaOpObjectState (or the default walk) on every
    // element in ascending key order with the caller's user data; every element is visited, 0 when any failed.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* set = static_cast<IntrusiveSet*>(object);
        if (set == nullptr)
            return eMetaOp_Succeed;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        MetaOperation function =
            ContainerDetail::ElementOperation(element, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
        bool ok = true;
        for (T& value : static_cast<Base&>(*set))
            ok &= ContainerDetail::Succeeded(function(&value, element, nullptr, userData));
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
};

template <class K, class T, class Tag, class Less> struct MetaTypeName<IntrusiveSet<K, T, Tag, Less>> {
    static constexpr auto kName = MetaTemplateName("class IntrusiveSet", MetaTypeName<K>::kName, MetaTypeName<T>::kName,
                                                   MetaTypeName<Tag>::kName, MetaTypeName<Less>::kName);
};
