#include "input/PlatformInputMapper.h"

#include "input/InputMapper.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

#include <memory>

namespace {

std::unique_ptr<PlatformInputMapper>& PlatformMapperInstance() {
    static std::unique_ptr<PlatformInputMapper> sInstance;
    return sInstance;
}

// The platform buttons and the input codes they become, in table order.
constexpr PlatformInputMapper::EventMapping kPlatformTable[] = {
    {0x1100, 0x200}, {0x1100, 0x300}, {0x1101, 0x201}, {0x1101, 0x301}, {0x1102, 0x202}, {0x1103, 0x203},
    {0x1104, 0x204}, {0x1105, 0x205}, {0x1109, 0x206}, {0x1108, 0x207}, {0x1106, 0x208}, {0x1107, 0x209},
    {0x110A, 0x20A}, {0x110B, 0x20B}, {0x110C, 0x20F}, {0x110D, 0x20E}, {0x110E, 0x20C}, {0x110F, 0x20D},
    {0x1200, 0x300}, {0x1201, 0x301}, {0x1202, 0x202}, {0x1203, 0x203}, {0x1204, 0x204}, {0x1205, 0x205},
    {0x1206, 0x206}, {0x1207, 0x20F}, {0x1208, 0x20E}, {0x1209, 0x20C}, {0x120A, 0x20D}, {0x120B, 0x208},
    {0x120C, 0x209}, {0x1303, 0x200}, {0x1303, 0x300}, {0x1302, 0x201}, {0x1302, 0x301}, {0x1300, 0x202},
    {0x1301, 0x203}, {0x1304, 0x204}, {0x1307, 0x205}, {0x130B, 0x206}, {0x130A, 0x207}, {0x1305, 0x208},
    {0x1308, 0x209}, {0x1306, 0x20A}, {0x1309, 0x20B}, {0x130C, 0x20F}, {0x130D, 0x20E}, {0x130E, 0x20C},
    {0x130F, 0x20D}, {0x1400, 0x304},
};
static_assert(std::size(kPlatformTable) == 50);

constexpr const char* kXboxNames[] = {"Xbox A",
                                      "Xbox B",
                                      "Xbox X",
                                      "Xbox Y",
                                      "Xbox L",
                                      "Xbox R",
                                      "Xbox Left Trigger",
                                      "Xbox Right Trigger",
                                      "Xbox Start",
                                      "Xbox Back",
                                      "Xbox Left Stick",
                                      "Xbox Right Stick",
                                      "Xbox Left",
                                      "Xbox Right",
                                      "Xbox Up",
                                      "Xbox Down"};
constexpr const char* kWiiNames[] = {"Wii A",    "Wii B",     "Wii 1",  "Wii 2",    "Wii +", "Wii -", "Wii Home",
                                     "Wii Left", "Wii Right", "Wii Up", "Wii Down", "Wii C", "Wii Z"};
constexpr const char* kPs3Names[] = {"PS3 Square", "PS3 Triangle", "PS3 Circle", "PS3 Cross", "PS3 L1",    "PS3 L2",
                                     "PS3 L3",     "PS3 R1",       "PS3 R2",     "PS3 R3",    "PS3 Start", "PS3 Select",
                                     "PS3 Left",   "PS3 Right",    "PS3 Up",     "PS3 Down"};

} // namespace

void PlatformInputMapper::EventMapping::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<EventMapping> b(description);
    b.Member<&EventMapping::mPlatformInputCode>("mPlatformInputCode");
    b.Member<&EventMapping::mInputCode>("mInputCode");
}

void PlatformInputMapper::Initialize() {
    auto mapper = std::make_unique<PlatformInputMapper>();
    for (const EventMapping& entry : kPlatformTable)
        mapper->mEntries.AppendElement(entry);
    PlatformMapperInstance() = std::move(mapper);
}

void PlatformInputMapper::Release() {
    PlatformMapperInstance().reset();
}

PlatformInputMapper* PlatformInputMapper::Get() {
    return PlatformMapperInstance().get();
}

void PlatformInputMapper::QueueEvent(int platformCode, int kind, float x, float y, Agent* agent, int controller,
                                     InputMapper* only) const {
    for (const EventMapping& entry : mEntries) {
        if (entry.mPlatformInputCode == platformCode)
            InputMapper::QueueEvent(entry.mInputCode, kind, x, y, agent, controller, only);
    }
}

void PlatformInputMapper::CollectPlatformCodes(int inputCode, DCArray<int>& codes) const {
    for (const EventMapping& entry : mEntries) {
        if (entry.mInputCode == inputCode)
            codes.AppendElement(entry.mPlatformInputCode);
    }
}

const char* PlatformInputMapper::GetPlatformInputCodeName(int code) {
    if (code >= 0x1100 && code <= 0x110F)
        return kXboxNames[code - 0x1100];
    if (code >= 0x1200 && code <= 0x120C)
        return kWiiNames[code - 0x1200];
    if (code >= 0x1300 && code <= 0x130F)
        return kPs3Names[code - 0x1300];
    if (code == 0x1400)
        return "IPhone Double Tap";
    return InputMapper::kUnknownName;
}

void QueuePlatformEvent(int platformCode, int kind, float x, float y, Agent* agent, int controller, InputMapper* only) {
    if (const PlatformInputMapper* mapper = PlatformInputMapper::Get())
        mapper->QueueEvent(platformCode, kind, x, y, agent, controller, only);
}
