#include "meta/MetaHooks.h"

#include "core/CoreHooks.h"
#include "meta/ColorType.h"
#include "meta/DebugString.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/RegisterTypes.h"
#include "meta/UIDTypes.h"

#include <cstdint>

namespace {

constinit MetaHooks gMetaHooks;

} // namespace

const MetaHooks& GetMetaHooks() {
    return gMetaHooks;
}

void SetMetaHooks(const MetaHooks& hooks) {
    gMetaHooks = hooks;
}

void RegisterMetaTypes() {
    RegisterTypes<bool, char, unsigned char, short, unsigned short, int, unsigned int, long32, ulong32, std::uint64_t,
                  float, double, String, DebugString, Symbol, Flags, Vector3, Quaternion>();
    RegisterTypes<Color, Polar, Rect, TRange<float>, UID::Generator, UID::Owner, Vector2>();
}

void InstallMetaHooks() {
    CoreHooks core = GetCoreHooks();
    core.mpGetConsoleLineDescription = &MetaClassDescription_Typed<TextBuffer::Line>::GetMetaClassDescription;
    SetCoreHooks(core);
}
