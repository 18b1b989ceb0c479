#pragma once

#include "core/FunctionBase.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaName.h"
#include "script/Lua.h"

#include <cstddef>
#include <cstdint>

class MetaClassDescription;
class PropertySet;

// A callback that calls a script value (normally a function) held by a reference on the main
// state's globals table, with the callback's argument: as a script thread while thread calls
// are on. Every object is on one global list, so that a state's shut-down can release every
// reference first (ReleaseAll); the destructor never releases it. A callback whose reference is
// -1 does nothing. Main thread only.
class LUAFunction : public FunctionBase, public ListNode<LUAFunction, 0> {
public:
    static constexpr std::uint16_t kKindLua = 16;

    // Reference -1.
    LUAFunction();
    // The global of that name (SetFunctionName).
    explicit LUAFunction(const String& functionName);
    ~LUAFunction() override;
    LUAFunction(const LUAFunction&) = delete;
    LUAFunction& operator=(const LUAFunction&) = delete;

    // Null when the pool (and the engine heap) give no block.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    // Another LUAFunction (or derived) with the same reference, or referencing a value that is
    // raw-equal to this one's.
    bool Equals(const FunctionBase& other) const override;
    MetaClassDescription* GetArgumentDescription() const override;
    // Pushes the referenced value and the argument (ScriptManager::PushValue: a Symbol arrives as
    // a Symbol object), then ScriptManager::CallFunctionAt. A record PushValue bound to the
    // argument's own address (a container, a value without a form of its own) is unbound after
    // the call, since the argument may be a temporary: a table the script kept of it leads
    // nowhere. Controllers and agents unbind theirs when they go.
    void Call1(const void* value, MetaClassDescription* type) override;

    // Releases the old reference, then references the global of that name: none for an empty
    // name or a nil global; any other value, function or not. The lookup runs protected on the
    // main state (a strict globals table may raise): what fails there leaves no reference.
    virtual void SetFunctionName(const String& name);
    // Releases the old reference and keeps this one (ScriptManager::TakeRef's), which the
    // callback now owns: a script function takes the reference first, so a memory error raised
    // on its state leaves no callback behind.
    void TakeReference(int reference);
    // Releases the reference; it becomes -1.
    virtual void ReleaseReference();

    int GetReference() const { return mReference; }

    // The description callbacks name as their argument type: no entries, no operations.
    static void RegisterMetaClass(MetaClassDescription* /*description*/) {}

    // ReleaseReference on every LUAFunction, in order of construction (a property-key
    // callback deletes itself in it).
    static void ReleaseAll();
    static int GetCount();

protected:
    int mReference = -1;
};

META_TYPE_NAME(LUAFunction, "class LUAFunction");

// A LUAFunction that names a global function instead of holding a reference: the global is
// looked up when the callback is called, so a callback registered before its function is
// defined, or kept across a new script state (every new top-level script and every save load
// builds one), calls the function the state has then. A name no global holds calls nothing.
class LUAFunctionByName : public LUAFunction {
public:
    explicit LUAFunctionByName(const String& functionName) : mFunctionName(functionName) {}

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    // Equal to another callback by name of the same name.
    bool Equals(const FunctionBase& other) const override;
    void Call1(const void* value, MetaClassDescription* type) override;
    // Names another global; nothing is looked up until a call.
    void SetFunctionName(const String& name) override { mFunctionName = name; }

    const String& GetFunctionName() const { return mFunctionName; }

private:
    String mFunctionName;
};

// A LUAFunction watching one key of one property set: Attach hands it to the set, which owns it
// and calls it on every change of the key; the script receives the key and its new value.
class LUAPropertyKeyCallback : public LUAFunction {
public:
    LUAPropertyKeyCallback() = default;
    ~LUAPropertyKeyCallback() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    // Records the set, the key and the key's type without attaching: a callback so bound can be
    // compared with the attached ones (Equals). Discard, not delete, lets go of one never attached.
    void Bind(PropertySet* set, Symbol key);
    // Binds, then adds the callback to the set's list of the key; false (and the callback
    // deleted by the set) when it could not be added.
    bool Attach(PropertySet* set, Symbol key);
    // Releases the reference and deletes a callback that was never attached, leaving the set's
    // equal callbacks alone.
    void Discard();

    // Equal only to one on the same key of the same set; then as LUAFunction.
    bool Equals(const FunctionBase& other) const override;
    MetaClassDescription* GetArgumentDescription() const override { return mpKeyType; }
    // The value and type are ignored: the script gets the key as a Symbol object and the key's
    // current value (ScriptManager::PushPropertyValue), the set held while it runs.
    void Call1(const void* value, MetaClassDescription* type) override;
    // Also removes (and so deletes) the callback from its set: nothing of it may be used after.
    void ReleaseReference() override;

    Symbol GetKey() const { return mKey; }
    PropertySet* GetPropertySet() const { return mpPropertySet; }

private:
    Symbol mKey;
    PropertySet* mpPropertySet = nullptr;
    MetaClassDescription* mpKeyType = nullptr;
};
