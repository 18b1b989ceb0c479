#pragma once

#include "containers/Ptr.h"
#include "core/FunctionBase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "meta/SizeClassAllocation.h"
#include "playback/PlaybackController.h"
#include "script/ScriptObject.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The wait callbacks of script threads: a wake method of ScriptObject bound to the thread,
// which the callback holds as a Ptr<ScriptObject>, so a thread outlives every wait on it.
// Called with a class type (a PlaybackController) the method takes its address (kind 8);
// with an int (a dialog instance id) a copy (kind 6). Two are equal when they have the same
// type, the same method and the same thread: that is how a wait is found again to remove it.
template <class T> class Method1<ScriptObject, T, Ptr<ScriptObject>> : public FunctionBase {
public:
    using Argument = std::conditional_t<std::is_class_v<T>, T*, T>;
    using Method = void (ScriptObject::*)(Argument);

    static constexpr std::uint16_t kKindValue = 6;
    static constexpr std::uint16_t kKindPointer = 8;

    Method1(ScriptObject* object, Method method) : mMethod(method), mObject(object) {
        mKind = std::is_class_v<T> ? kKindPointer : kKindValue;
    }

    // Null when the pool (and the engine heap) give no block; the callback is then not built.
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<Method1>::Alloc("Method1"); }
    static void operator delete(void* object) noexcept { SizeClassAllocation<Method1>::Free(object); }

    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const Method1*>(&other);
        return same != nullptr && same->mMethod == mMethod && same->mObject == mObject;
    }
    void* GetObject() const override { return mObject.Get(); }
    // object is a ScriptObject or null; the held references move with it.
    void SetObject(void* object) override { mObject = static_cast<ScriptObject*>(object); }
    MetaClassDescription* GetArgumentDescription() const override { return ::GetMetaClassDescription<T>(); }

    // value points to a T; nothing is called without a thread or a value.
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        if (!mObject || value == nullptr || mMethod == nullptr)
            return;
        // The callback may be removed (and its Ptr dropped later) while the method runs.
        Ptr<ScriptObject> object = mObject;
        if constexpr (std::is_class_v<T>)
            (object.Get()->*mMethod)(const_cast<T*>(static_cast<const T*>(value)));
        else
            (object.Get()->*mMethod)(*static_cast<const T*>(value));
    }

private:
    Method mMethod;
    Ptr<ScriptObject> mObject;
};

using ControllerWaitCallback = Method1<ScriptObject, PlaybackController, Ptr<ScriptObject>>;
using DialogWaitCallback = Method1<ScriptObject, int, Ptr<ScriptObject>>;
