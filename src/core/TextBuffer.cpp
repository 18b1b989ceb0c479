#include "core/TextBuffer.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

// Interned channel texts; a deque so their addresses never move. Index 0 stays the null
// channel and is not stored.
std::deque<std::string>& ChannelTable() {
    static std::deque<std::string> sTable;
    return sTable;
}
// Consoles on several threads share the table.
std::mutex& ChannelTableLock() {
    static std::mutex sLock;
    return sLock;
}

uint32_t LoadField(const unsigned char* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

int TextBuffer::Line::GetLength() const {
    return static_cast<int>(LoadField(mLength));
}
uint32_t TextBuffer::Line::GetFlags() const {
    return LoadField(mFlags);
}
const char* TextBuffer::Line::GetChannel() const {
    return GetChannelName(LoadField(mChannel));
}
int TextBuffer::Line::GetLevel() const {
    return static_cast<int>(LoadField(mLevel));
}

uint32_t TextBuffer::InternChannel(const char* channel) {
    if (channel == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(ChannelTableLock());
    std::deque<std::string>& table = ChannelTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == channel)
            return static_cast<uint32_t>(i + 1);
    }
    table.emplace_back(channel);
    return static_cast<uint32_t>(table.size());
}

const char* TextBuffer::GetChannelName(uint32_t index) {
    std::lock_guard<std::mutex> lock(ChannelTableLock());
    const std::deque<std::string>& table = ChannelTable();
    if (index == 0 || index > table.size())
        return nullptr;
    return table[index - 1].c_str();
}

TextBuffer::TextBuffer(uint32_t size)
    : mpBlock(new unsigned char[size < kMinimumSize ? kMinimumSize : size]()),
      mSize(size < kMinimumSize ? kMinimumSize : size) {
    Clear();
}

uint32_t TextBuffer::Load(uint32_t offset, uint32_t field) const {
    return LoadField(mpBlock.get() + offset + field);
}

void TextBuffer::Store(uint32_t offset, uint32_t field, uint32_t value) {
    std::memcpy(mpBlock.get() + offset + field, &value, 4);
}

uint32_t TextBuffer::NextOf(uint32_t line) const {
    uint32_t stored = Load(line, 16);
    // Anything that could not hold a header is treated as no link.
    if (stored == 0 || stored - 1 > mSize - Line::kHeaderSize - 1)
        return kNone;
    return stored - 1;
}

void TextBuffer::SetNext(uint32_t line, uint32_t next) {
    Store(line, 16, next == kNone ? 0 : next + 1);
}

uint32_t TextBuffer::Follow(uint32_t line) const {
    uint32_t next = NextOf(line);
    if (next == kNone || (FlagsOf(next) & Line::kFlagAbandoned) != 0)
        return 0;
    return next;
}

void TextBuffer::ResetLine(uint32_t offset, uint32_t flags) {
    Store(offset, 0, 1);
    Store(offset, 4, flags);
    mpBlock[offset + Line::kHeaderSize] = 0;
}

void TextBuffer::Clear() {
    mCurrent = 0;
    ResetLine(0, 0);
    SetNext(0, kNone);
}

void TextBuffer::StampCurrentLine(int level, const char* channel) {
    Store(mCurrent, 8, InternChannel(channel));
    Store(mCurrent, 12, static_cast<uint32_t>(level));
}

void TextBuffer::PutChar(char c) {
    if (c == '\n')
        StartNewLine();
    else
        StoreChar(c);
}

void TextBuffer::StoreChar(char c) {
    // The current line must end before the block does: it moves to the start when it would
    // not, unless it is there already, in which case the line is as long as it can be.
    while (mCurrent + Line::kHeaderSize + LengthOf(mCurrent) >= mSize) {
        if (mCurrent == 0)
            return;
        MoveCurrentToStart();
    }
    uint32_t length = LengthOf(mCurrent);
    uint32_t end = mCurrent + Line::kHeaderSize + length; // where the new terminator goes
    // Older lines in the way are dropped from the chain; links only ever point forward.
    for (uint32_t next = NextOf(mCurrent); next != kNone && next > mCurrent && end >= next; next = NextOf(mCurrent)) {
        const uint32_t after = NextOf(next);
        SetNext(mCurrent, after != kNone && after > next ? after : kNone);
    }
    mpBlock[end - 1] = static_cast<unsigned char>(c);
    mpBlock[end] = 0;
    Store(mCurrent, 0, length + 1);
}

void TextBuffer::MoveCurrentToStart() {
    const uint32_t from = mCurrent;
    const uint32_t length = LengthOf(from);
    std::string text(reinterpret_cast<const char*>(mpBlock.get() + from + Line::kHeaderSize), length - 1);
    const uint32_t flags = FlagsOf(from);
    Store(from, 4, Line::kFlagAbandoned);
    SetNext(from, kNone);
    mCurrent = 0;
    // The start's link is the one left from the previous lap.
    ResetLine(0, flags);
    for (char c : text)
        StoreChar(c);
}

void TextBuffer::StartNewLine() {
    const uint32_t current = mCurrent;
    const uint32_t length = LengthOf(current);
    const uint32_t room = kLineRoom + length;
    if (mSize - current < room) {
        SetNext(current, kNone);
        mCurrent = 0;
        ResetLine(0, 0);
        return;
    }
    uint32_t following = NextOf(current);
    if (following == kNone && mSize - current == room) {
        mCurrent = 0;
        ResetLine(0, 0);
        return;
    }
    const uint32_t line = current + Line::kHeaderSize + length;
    // A following line that leaves the new one no room for a header and a few characters is
    // dropped now; its link is read before the new header covers it.
    if (following != kNone && following < current + room)
        following = NextOf(following);
    SetNext(line, following);
    SetNext(current, line);
    mCurrent = line;
    ResetLine(line, 0);
}

const TextBuffer::Line* TextBuffer::GetOldestLine() const {
    return LineAt(Follow(mCurrent));
}

const TextBuffer::Line* TextBuffer::GetNextLine(const Line* line) const {
    // Compared as addresses: a pointer from another buffer gives null, not a stray read.
    const auto address = reinterpret_cast<std::uintptr_t>(line);
    const auto start = reinterpret_cast<std::uintptr_t>(mpBlock.get());
    if (address < start || address - start > mSize - Line::kHeaderSize - 1)
        return nullptr;
    const auto offset = static_cast<uint32_t>(address - start);
    if (offset == mCurrent)
        return nullptr;
    return LineAt(Follow(offset));
}
