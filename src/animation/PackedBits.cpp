#include "animation/PackedBits.h"

#include <cstring>

bool PackedBits::CopyFrom(const BitBuffer& other) {
    const std::size_t bits = other.GetSize();
    if (!other.OwnsData()) {
        SetBuffer(static_cast<const void*>(other.GetData()), (bits + 7) / 8);
    } else if (Allocate(bits)) {
        // Allocate zeroed storage of our own; it is writable although GetData hands it out const.
        std::memcpy(const_cast<std::uint8_t*>(GetData()), other.GetData(), (bits + 7) / 8);
    } else {
        SetBuffer(static_cast<const void*>(nullptr), 0);
        MarkFailed();
        return false;
    }
    SetPosition(other.GetPosition());
    ClearFailure();
    if (other.HasFailed())
        MarkFailed();
    return true;
}
