#include "core/UID.h"

#include "core/Console.h"

namespace UID {

int Generator::GetNextUniqueID(bool advance) {
    if (miNextUniqueID == kWrapID || miNextUniqueID < kFirstID) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Wrapping unique ID generator around to beginning...\n");
        miNextUniqueID = kFirstID;
    }
    int id = miNextUniqueID;
    if (advance)
        ++miNextUniqueID;
    return id;
}

} // namespace UID

int ReturnMinusOne() {
    return -1;
}
