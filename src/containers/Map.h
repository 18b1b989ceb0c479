#pragma once

#include "containers/ContainerInterface.h"
#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

// The engine's ordered map: a standard red-black map on the engine allocator, reachable by index
// through ContainerInterface. Index i is the i-th entry in ascending key order; reaching it
// walks from the smallest entry, so index access costs the index in steps. A negative index
// names the smallest entry in GetElementName, GetElement and GetKey; past the end they answer
// an empty name or null. Keys order by Less: integers by value, String byte-wise as unsigned
// bytes (a prefix first), Symbol as an unsigned 64-bit value, pointers by address.
//
// The standard map's own interface is public. Main thread only. A map whose nodes a frame walks
// may take them from a pool of their kind (PoolAllocator); the type name is the same.
template <class K, class V, class Less = std::less<K>, class Alloc = StdAllocator<std::pair<const K, V>>>
class Map : public ContainerInterface, public std::map<K, V, Less, Alloc> {
public:
    using Base = std::map<K, V, Less, Alloc>;
    using Base::Base;

    Map() = default;
    Map(const Map&) = default;
    Map(Map&&) = default;
    Map& operator=(const Map&) = default;
    Map& operator=(Map&&) = default;
    ~Map() override = default;

    // The value stored under key, or null.
    V* Find(const K& key) {
        auto it = Base::find(key);
        return it != Base::end() ? &it->second : nullptr;
    }
    const V* Find(const K& key) const {
        auto it = Base::find(key);
        return it != Base::end() ? &it->second : nullptr;
    }

    // ContainerInterface.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ::GetMetaClassDescription<V>(); }
    int GetNumberOfElements() const override { return static_cast<int>(Base::size()); }
    // The key's text by the key type's operation eMetaOpToString; empty past the end or when the key type has
    // no text operation. A pointer key is named by the object it points at (through that
    // object's type), so an untyped or null pointer has no name.
    String GetElementName(int index) const override {
        String name;
        auto it = Walk(index);
        if (it == Base::end())
            return name;
        if constexpr (std::is_pointer_v<K>) {
            using Pointee = std::remove_cv_t<std::remove_pointer_t<K>>;
            if constexpr (!std::is_void_v<Pointee>) {
                if (it->first != nullptr)
                    Meta::PerformOperation(const_cast<Pointee*>(it->first), ::GetMetaClassDescription<Pointee>(),
                                           nullptr, eMetaOpToString, &name);
            }
        } else {
            Meta::PerformOperation(const_cast<K*>(&it->first), ::GetMetaClassDescription<K>(), nullptr, eMetaOpToString,
                                   &name);
        }
        return name;
    }
    void* GetElement(int index) override {
        auto it = Walk(index);
        return it != Base::end() ? &it->second : nullptr;
    }
    bool IsKeyed() const override { return true; }
    void* GetKey(int index) override {
        auto it = Walk(index);
        return it != Base::end() ? const_cast<K*>(&it->first) : nullptr;
    }
    MetaClassDescription* GetContainerKeyClassDescription() const override { return ::GetMetaClassDescription<K>(); }
    // Erases the index-th entry; a negative index or one past the end does nothing.
    void RemoveElement(int index) override {
        if (index < 0)
            return;
        auto it = Walk(index);
        if (it != Base::end())
            Base::erase(it);
    }
    // As SetElement: the index is ignored.
    void AddElement(int index, const void* key, const void* value, MetaClassDescription* valueDescription) override {
        SetElement(index, key, value, valueDescription);
    }
    // map[*key] = *value (a default value for null); the index is ignored, a null key does nothing.
    void SetElement(int, const void* key, const void* value, MetaClassDescription*) override {
        if (key == nullptr)
            return;
        V& stored = (*this)[*static_cast<const K*>(key)];
        if (value != nullptr)
            stored = *static_cast<const V*>(value);
        else
            stored = V();
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        // The interface's builder installs the containers' conversion, which must be in place
        // before any conversion reaches a container.
        ::GetMetaClassDescription<ContainerInterface>();
        MetaClassBuilder<Map> b(description);
        b.Flags(kMetaClassContainer);
        b.template BaseClass<ContainerInterface>();
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
        b.template Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream): the entry count (u32), then each entry in key
    // order as the key followed by the value, each by its type's operation eMetaOpSerialize (or the default).
    // Reading merges: each key is read into a fresh K, then the value is read into the entry of
    // that key, inserted with a default V when new; entries already held keep their place, and
    // a key read twice ends with the last value. An entry cut short by the end of the data is
    // not kept, and an entry it was being read into gets its old value back. Every entry is
    // visited; 0 when any key or value failed or the read was cut short (see
    // ContainerSerializer).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
        auto* map = static_cast<Map*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (map == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* keyType = map->GetContainerKeyClassDescription();
        MetaClassDescription* valueType = map->GetContainerDataClassDescription();
        if (stream->IsWrite()) {
            bool ok = ContainerSerializer::WriteCount(*stream, map->GetNumberOfElements());
            for (auto& entry : static_cast<Base&>(*map)) {
                ok &= ContainerDetail::Succeeded(
                    ContainerSerializer::SerializeElement(const_cast<K*>(&entry.first), keyType, *stream));
                ok &= ContainerDetail::Succeeded(
                    ContainerSerializer::SerializeElement(&entry.second, valueType, *stream));
            }
            return ok ? eMetaOp_Succeed : eMetaOp_Fail;
        }
        std::int32_t count = 0;
        if (!ContainerSerializer::ReadCount(*stream, description, count))
            return eMetaOp_Fail;
        ContainerSerializer reader(*stream, description, valueType, count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (!reader.BeginElement())
                break;
            K key{};
            if (!reader.EndPart(ContainerSerializer::SerializeElement(&key, keyType, *stream)))
                break;
            auto [it, inserted] = map->Base::try_emplace(std::move(key));
            std::optional<V> previous;
            if constexpr (std::is_copy_constructible_v<V>) {
                if (!inserted)
                    previous.emplace(it->second);
            }
            if (!reader.EndPart(ContainerSerializer::SerializeElement(&it->second, valueType, *stream))) {
                if (inserted)
                    map->Base::erase(it);
                else if (previous.has_value())
                    it->second = std::move(*previous);
                break;
            }
            reader.EndElement();
        }
        return reader.GetResult();
    }

    // Operation eMetaOpObjectState: for each entry in key order, the key type's operation eMetaOpObjectState on the
    // key, then the value type's on the value (each defaulting to the walk), with the caller's user data; every entry
    // is visited, 0 when any failed.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* map = static_cast<Map*>(object);
        if (map == nullptr)
            return eMetaOp_Succeed;
        MetaClassDescription* keyType = ::GetMetaClassDescription<K>();
        MetaClassDescription* valueType = ::GetMetaClassDescription<V>();
        MetaOperation keyState =
            ContainerDetail::ElementOperation(keyType, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
        MetaOperation valueState =
            ContainerDetail::ElementOperation(valueType, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
        bool ok = true;
        for (auto& entry : static_cast<Base&>(*map)) {
            ok &= ContainerDetail::Succeeded(keyState(const_cast<K*>(&entry.first), keyType, nullptr, userData));
            ok &= ContainerDetail::Succeeded(valueState(&entry.second, valueType, nullptr, userData));
        }
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    // Operation eMetaOpEquivalence (Meta::Equivalence, mpOther another map of this type): equal when the counts
    // are and, walking both in key order, each key equals the other's by the key type's
    // operation eMetaOpEquivalence and then each value the other's by the value type's (defaults: the bytes).
    // Always 1.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* equivalence = static_cast<Meta::Equivalence*>(userData);
        if (equivalence == nullptr)
            return eMetaOp_Succeed;
        const auto* map = static_cast<const Map*>(object);
        const auto* other = static_cast<const Map*>(equivalence->mpOther);
        if (map == nullptr || other == nullptr || map->size() != other->size()) {
            equivalence->mbEqual = map == other;
            return eMetaOp_Succeed;
        }
        MetaClassDescription* keyType = ::GetMetaClassDescription<K>();
        MetaClassDescription* valueType = ::GetMetaClassDescription<V>();
        MetaOperation keyEqual =
            ContainerDetail::ElementOperation(keyType, eMetaOpEquivalence, &Meta::MetaOperation_Equivalence);
        MetaOperation valueEqual =
            ContainerDetail::ElementOperation(valueType, eMetaOpEquivalence, &Meta::MetaOperation_Equivalence);
        auto theirs = other->Base::begin();
        for (auto mine = map->Base::begin(); mine != map->Base::end(); ++mine, ++theirs) {
            Meta::Equivalence keys{false, &theirs->first};
            keyEqual(const_cast<K*>(&mine->first), keyType, nullptr, &keys);
            if (!keys.mbEqual) {
                equivalence->mbEqual = false;
                return eMetaOp_Succeed;
            }
            Meta::Equivalence values{false, &theirs->second};
            valueEqual(const_cast<V*>(&mine->second), valueType, nullptr, &values);
            if (!values.mbEqual) {
                equivalence->mbEqual = false;
                return eMetaOp_Succeed;
            }
        }
        equivalence->mbEqual = true;
        return eMetaOp_Succeed;
    }

private:
    // The index-th entry in key order (the first for a negative index), or end().
    typename Base::iterator Walk(int index) {
        auto it = Base::begin();
        for (int step = 0; step < index && it != Base::end(); ++step)
            ++it;
        return it;
    }
    typename Base::const_iterator Walk(int index) const {
        auto it = Base::begin();
        for (int step = 0; step < index && it != Base::end(); ++step)
            ++it;
        return it;
    }
};

template <class K, class V, class Less, class Alloc> struct MetaTypeName<Map<K, V, Less, Alloc>> {
    static constexpr auto kName =
        MetaTemplateName("class Map", MetaTypeName<K>::kName, MetaTypeName<V>::kName, MetaTypeName<Less>::kName);
};
