#pragma once

#include "containers/ElementOperation.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

class MetaClassDescription;
class MetaStream;

// What the containers' serialise operations (20) share: the u32 count before the elements, the
// element serialiser, and the guard of a read whose count comes from outside data.
//
// A read count is checked before anything is allocated and while the elements are read:
// - a negative count is damaged data: the stream fails and the container stays as it was;
// - the up-front reservation is the count, but no more than the bytes left in the file (every
//   stored element takes at least one) less the bytes that the reservations of the containers
//   being read around it hold for their elements not yet begun. Nested hostile counts thus
//   share the bytes instead of each reserving all of them, and what is reserved stays
//   proportional to the data; beyond it the container grows by its own rule;
// - once the stream has failed and no byte is left, every further element would be zeros: the
//   read stops and fails, and the element that ran into the end is not kept; the containers
//   being read around it stop as well, even where a section end moved the position back;
// - elements that take no bytes (counted pointers, records with nothing stored) cannot be
//   checked against the data, so one read takes at most kMaxElementsWithoutBytes of them.
// Every stop fails the stream (kMetaStreamErrorFailed) and the operation answers 0; a console
// line names the file and the container unless the stream had already failed.
class ContainerSerializer {
public:
    static constexpr std::int32_t kMaxElementsWithoutBytes = 1 << 16;

    // The element's operation eMetaOpSerialize, else the registry's default serialise (2, not handled, while
    // there is none). The member argument is null.
    static MetaOpResult SerializeElement(void* element, MetaClassDescription* description, MetaStream& stream);

    // Writes the count as a u32, little-endian. False when the stream did not take it whole.
    [[nodiscard]] static bool WriteCount(MetaStream& stream, std::int32_t count);
    // Reads the u32 count into count. False, with the stream failed, when the data ends inside
    // the count; a count above 2^31 - 1 is negative as the int32 it is stored as: false too, with
    // a console line naming container. The count is then 0.
    static bool ReadCount(MetaStream& stream, MetaClassDescription* container, std::int32_t& count);

    // The guard of one read of count elements of type element into container.
    ContainerSerializer(MetaStream& stream, MetaClassDescription* container, MetaClassDescription* element,
                        std::int32_t count);
    ContainerSerializer(const ContainerSerializer&) = delete;
    ContainerSerializer& operator=(const ContainerSerializer&) = delete;
    ~ContainerSerializer();

    // Slots worth reserving before the elements are read. Asking holds a byte of the data for
    // each slot not yet begun, which the reservations of containers read inside these elements
    // leave aside; ask only when reserving.
    std::int32_t TakeReservation();

    // Before each element (a map's key and value are one): false when the read cannot go on; it
    // has then failed.
    bool BeginElement();
    // After each serialiser call of the element with its result: false when the call ran into
    // the end of the data, so the element is to be dropped and the read ends (failed).
    bool EndPart(MetaOpResult result);
    // After the element is kept.
    void EndElement();
    // The container could not make room for the element: the read ends, failed.
    void FailNoMemory(std::int32_t index);

    // 1 when every element was read and none of their serialisers failed, else 0.
    MetaOpResult GetResult() const { return mbOk ? eMetaOp_Succeed : eMetaOp_Fail; }

private:
    std::uint32_t BytesLeft() const;
    void FailStream(const char* what);
    // The data ended inside this read: it and the reads around it on this stream stop.
    void StopAtTheEnd();
    // Bytes this reader's reservation holds for its elements not yet begun.
    std::int64_t HeldBytes() const;

    MetaStream& mStream;
    MetaClassDescription* mpContainer;
    MetaClassDescription* mpElement;
    // The reader this one is nested in on this thread (of any stream), null for the outermost.
    ContainerSerializer* mpOuter;
    std::int32_t mCount;
    bool mbStoresNothing = false;
    std::int32_t mReservation = 0;
    std::int32_t mBegun = 0;
    std::int32_t mElementsWithoutBytes = 0;
    std::uint32_t mElementStart = 0;
    bool mbFailedBeforeElement = false;
    bool mbDataEnded = false;
    bool mbOk = true;
};

namespace ContainerDetail {

// Whether elements of type T are stored as their bytes alone, so that an array of them moves
// in one write or read: the plain numbers, while their description has the intrinsic
// serialiser.
template <class T> bool IsStoredAsBytes(MetaClassDescription* element) {
    if constexpr (Intrinsic::kStoredAsBytes<T>)
        return element != nullptr && element->FindOperation(eMetaOpSerialize) == &Intrinsic::MetaOperation_Serialize<T>;
    else
        return false;
}

} // namespace ContainerDetail

// Operation eMetaOpSerialize of the arrays with contiguous storage (DCArray, DArray): the count, then each
// element in index order. Reading appends to the elements already held, reserving for the count
// first within the guard's limits; an element the read was cut short in is removed again.
// Every element is visited; 0 when any failed or the read was cut short. Plain numbers move as
// one block of bytes, the elements the data holds whole in one read; the stored bytes, results
// and console lines are those of the element-by-element form.
template <class Array>
MetaOpResult SerializeContiguousArray(Array& array, MetaClassDescription* description, MetaClassDescription* element,
                                      MetaStream& stream) {
    using Element = std::remove_reference_t<decltype(array[0])>;
    const bool asBytes = ContainerDetail::IsStoredAsBytes<Element>(element);
    if (stream.IsWrite()) {
        bool ok = ContainerSerializer::WriteCount(stream, array.GetSize());
        if (asBytes) {
            if constexpr (Intrinsic::kStoredAsBytes<Element>) {
                if (array.GetSize() > 0)
                    ok &= stream.SerializeArray(&array[0], static_cast<std::uint32_t>(array.GetSize()));
            }
            return ok ? eMetaOp_Succeed : eMetaOp_Fail;
        }
        for (int i = 0; i < array.GetSize(); ++i)
            ok &= ContainerDetail::Succeeded(ContainerSerializer::SerializeElement(&array[i], element, stream));
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(stream, description, count))
        return eMetaOp_Fail;
    if (count == 0)
        return eMetaOp_Succeed;
    ContainerSerializer reader(stream, description, element, count);
    const std::int32_t reservation = reader.TakeReservation();
    const std::int64_t capacity = std::int64_t{array.GetCapacity()} + reservation;
    if (reservation > 0 && capacity <= std::numeric_limits<int>::max())
        array.Reallocate(static_cast<int>(capacity)); // without a block, the appends grow by the rule
    std::int32_t i = 0;
    if constexpr (Intrinsic::kStoredAsBytes<Element>) {
        // The elements the data holds whole in one read; one cut short is left to the loop
        // below, which reads, reports and drops it as it does any element.
        const auto whole = static_cast<std::int32_t>(std::min<std::uint32_t>(
            static_cast<std::uint32_t>(count), stream.GetBytesLeft() / std::uint32_t{sizeof(Element)}));
        if (asBytes && whole > 0) {
            if (!reader.BeginElement())
                return reader.GetResult();
            Element* first = array.AddUnfilledElements(whole);
            if (first == nullptr) {
                reader.FailNoMemory(0);
                return reader.GetResult();
            }
            const bool read = stream.SerializeArray(first, static_cast<std::uint32_t>(whole));
            if (!reader.EndPart(read ? eMetaOp_Succeed : eMetaOp_Fail))
                return reader.GetResult();
            reader.EndElement();
            i = whole;
        }
    }
    for (; i < count; ++i) {
        if (!reader.BeginElement())
            break;
        auto* added = array.AddNewElement();
        if (added == nullptr) {
            reader.FailNoMemory(i);
            break;
        }
        if (!reader.EndPart(ContainerSerializer::SerializeElement(added, element, stream))) {
            array.RemoveElement(array.GetSize() - 1);
            break;
        }
        reader.EndElement();
    }
    return reader.GetResult();
}
