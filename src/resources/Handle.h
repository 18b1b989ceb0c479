#pragma once

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaStream.h"
#include "resources/HandleBase.h"

// A handle to a resource of type T: a HandleBase whose names are looked up with T's type
// description. T matters only where the handle is set by name; a name cached under another
// type gives the cache's null record.
//
// Every Handle<T> is a registered type named "class Handle<" T's name ">", flags kMetaClassHandle |
// kMetaClassSetOnly4, stored in meta streams as the resource name.
template <class T> class Handle : public HandleBase {
public:
    Handle() = default;
    Handle(const Handle&) = default;
    Handle(Handle&&) noexcept = default;
    explicit Handle(HandleObjectInfo* record) : HandleBase(record) {}
    explicit Handle(const Ptr<HandleObjectInfo>& record) : HandleBase(record) {}
    // The cache's record of the name for T.
    explicit Handle(const String& name) { SetObject(name); }
    ~Handle() = default;

    Handle& operator=(const Handle&) = default;
    Handle& operator=(Handle&&) noexcept = default;
    Handle& operator=(const Ptr<HandleObjectInfo>& record) {
        SetObjectInfo(record.Get());
        return *this;
    }

    using HandleBase::SetObject;
    void SetObject(const String& name) { HandleBase::SetObject(name, ::GetMetaClassDescription<T>()); }
    T* GetObject() const { return static_cast<T*>(HandleBase::GetObject()); }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<Handle> b(description);
        b.Flags(kMetaClassHandle | kMetaClassSetOnly4);
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&HandleBase::MetaOperation_ObjectState);
        b.template Operation<eMetaOpToString>(&HandleBase::MetaOperation_ToString);
        b.template Operation<eMetaOpFromString>(&MetaOperation_FromString);
        b.template Operation<eMetaOpEquivalence>(&HandleBase::MetaOperation_Equivalence);
        b.template Operation<eMetaOpConvertFrom>(&MetaOperation_ConvertFrom);
        b.template Operation<eMetaOpLoadDependencies>(&HandleBase::MetaOperation_LoadDependencies);
        b.template Operation<eMetaOpGetObjectName>(&HandleBase::MetaOperation_GetObjectName);
        b.template Operation<eMetaOpCreateComputedValue>(&MetaOperation_CreateComputedValue);
    }

    // Installs eMetaOpCreateAnimMixer (MetaOperation_CreateMixer) on this handle type unless it
    // has one: the start-up gives it to the handle types animations mix, and to no other.
    static void InstallMixerCreation() {
        static MetaOperationDescription record{eMetaOpCreateAnimMixer, &MetaOperation_CreateMixer};
        ::GetMetaClassDescription<Handle>()->InstallOperation(&record);
    }

    // 20: the resource name; reading a non-empty name sets the handle for T, an empty one
    // leaves it as it was.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
        return SerializeTyped(static_cast<Handle*>(object), ::GetMetaClassDescription<T>(),
                              static_cast<MetaStream*>(userData));
    }
    // 10: the record of the text for T (the null record for an empty text).
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
        if (object == nullptr || userData == nullptr)
            return eMetaOp_Fail;
        FromStringTyped(static_cast<Handle*>(object), ::GetMetaClassDescription<T>(),
                        *static_cast<const String*>(userData));
        return eMetaOp_Succeed;
    }
    // 6: from a String or another handle type, by name for T.
    static MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription*, void* userData) {
        return ConvertFromTyped(static_cast<Handle*>(object), description, ::GetMetaClassDescription<T>(), userData);
    }
    // 48: a computed value of Handle<T> for the animation mixers, into the out pointer.
    static MetaOpResult MetaOperation_CreateComputedValue(void*, MetaClassDescription*, MetaMemberDescription*,
                                                          void* userData) {
        return CreateComputedValueTyped(::GetMetaClassDescription<Handle>(), userData);
    }
    // 7: a mixer of Handle<T> for the animation mixers, into the request.
    static MetaOpResult MetaOperation_CreateMixer(void*, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        return CreateMixerTyped(::GetMetaClassDescription<Handle>(), userData);
    }
};

template <class T> struct MetaTypeName<Handle<T>> {
    static constexpr auto kName = MetaTemplateName("class Handle", MetaTypeName<T>::kName);
};
