#include "containers/ContainerSerializer.h"

#include "core/Console.h"
#include "files/FileInterface.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cstdio>

namespace {

// The innermost reader on this thread: readers nest as the elements they read do.
thread_local ContainerSerializer* tInnermost = nullptr;

} // namespace

MetaOpResult ContainerSerializer::SerializeElement(void* element, MetaClassDescription* description,
                                                   MetaStream& stream) {
    return Meta::PerformOperation(element, description, nullptr, eMetaOpSerialize, &stream);
}

bool ContainerSerializer::WriteCount(MetaStream& stream, std::int32_t count) {
    return stream.Serialize(count);
}

bool ContainerSerializer::ReadCount(MetaStream& stream, MetaClassDescription* container, std::int32_t& count) {
    count = 0;
    if (!stream.Serialize(count))
        return false; // cut short: the stream has failed
    if (count >= 0)
        return true;
    // Never written by a container: the data is damaged, and what follows cannot be trusted.
    stream.FailWithLine(ConsoleChannel::kFileSystem,
                        "MetaStream: \"%s\": %s holds a negative count (%d) at offset 0x%X.\n",
                        stream.GetFullName().c_str(), container != nullptr ? container->GetTypeName().c_str() : "?",
                        count, static_cast<unsigned>(stream.GetPos() - 4));
    count = 0;
    return false;
}

ContainerSerializer::ContainerSerializer(MetaStream& stream, MetaClassDescription* container,
                                         MetaClassDescription* element, std::int32_t count)
    : mStream(stream), mpContainer(container), mpElement(element), mpOuter(tInnermost), mCount(count) {
    mbStoresNothing = element != nullptr && (element->mFlags & kMetaClassNotSerialized) != 0 &&
                      element->FindOperation(eMetaOpSerialize) == nullptr;
    tInnermost = this;
}

ContainerSerializer::~ContainerSerializer() {
    tInnermost = mpOuter;
}

std::int32_t ContainerSerializer::TakeReservation() {
    std::int64_t limit = kMaxElementsWithoutBytes;
    if (!mbStoresNothing) {
        // The bytes that the readers around this one hold for their later elements are theirs.
        limit = BytesLeft();
        for (const ContainerSerializer* outer = mpOuter; outer != nullptr; outer = outer->mpOuter)
            if (&outer->mStream == &mStream)
                limit -= outer->HeldBytes();
    }
    mReservation = static_cast<std::int32_t>(std::clamp<std::int64_t>(limit, 0, std::max(mCount, 0)));
    return mReservation;
}

std::int64_t ContainerSerializer::HeldBytes() const {
    return mbStoresNothing ? 0 : std::max<std::int64_t>(std::int64_t{mReservation} - mBegun, 0);
}

std::uint32_t ContainerSerializer::BytesLeft() const {
    return mStream.GetBytesLeft();
}

void ContainerSerializer::FailStream(const char* what) {
    mStream.Fail("%s %s", mpContainer != nullptr ? mpContainer->GetTypeName().c_str() : "?", what);
    mbOk = false;
}

void ContainerSerializer::StopAtTheEnd() {
    // A section around this read moves back to its recorded end once the read ran past it: the
    // readers around this one would read the bytes after it again as their further elements,
    // each of them again down every level. Once the data has ended, none of them goes on.
    for (ContainerSerializer* reader = this; reader != nullptr; reader = reader->mpOuter)
        if (&reader->mStream == &mStream)
            reader->mbDataEnded = true;
    mbOk = false;
}

bool ContainerSerializer::BeginElement() {
    if (mbDataEnded || (mStream.HasFailed() && BytesLeft() == 0)) {
        // Whatever was read now would be zeros, or bytes a read nested in this one ran past.
        StopAtTheEnd();
        return false;
    }
    if (mElementsWithoutBytes >= kMaxElementsWithoutBytes) {
        char what[160];
        std::snprintf(what, sizeof what, "lists %d elements of %s that store nothing; at most %d are read", mCount,
                      mpElement != nullptr ? mpElement->GetTypeName().c_str() : "?", kMaxElementsWithoutBytes);
        FailStream(what);
        return false;
    }
    mbFailedBeforeElement = mStream.HasFailed();
    mElementStart = mStream.GetPos();
    ++mBegun;
    return true;
}

bool ContainerSerializer::EndPart(MetaOpResult result) {
    if (result == eMetaOp_Fail)
        mbOk = false;
    // Only a failure of this element's own reads shows that it ran out; one that happened
    // before leaves the element to be judged by the next BeginElement.
    if (!mbFailedBeforeElement && mStream.HasFailed() && BytesLeft() == 0) {
        StopAtTheEnd();
        return false;
    }
    return true;
}

void ContainerSerializer::EndElement() {
    if (mStream.GetPos() == mElementStart)
        ++mElementsWithoutBytes;
}

void ContainerSerializer::FailNoMemory(std::int32_t index) {
    char what[96];
    std::snprintf(what, sizeof what, "has no memory for element %d of %d", index, mCount);
    FailStream(what);
}
