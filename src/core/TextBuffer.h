#pragma once

#include <cstdint>
#include <memory>

// A ring of recent text lines in one fixed block. Each line is a 20-byte header followed by its
// text and a NUL; a line never wraps around the end of the block. When the writing position
// passes over older lines they are dropped, so the ring holds the most recent lines that fit.
// Lines are linked forward by offset: from the current (newest) line's following line to the
// end of the chain, then from the start of the block up to the current line.
class TextBuffer {
public:
    // A line record inside the block. Records sit at any byte offset, so the header is kept as
    // bytes and read through the accessors; a Line is only ever seen through a pointer into
    // its TextBuffer.
    class Line {
    public:
        static constexpr uint32_t kHeaderSize = 20;
        // Set on a record whose text moved to the start of the block.
        static constexpr uint32_t kFlagAbandoned = 0x1000;

        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;

        // Characters in the line plus one (1 for an empty line).
        int GetLength() const;
        uint32_t GetFlags() const;
        // Stamped when the line was completed; null for no channel.
        const char* GetChannel() const;
        int GetLevel() const;
        // The characters, NUL-terminated.
        const char* GetText() const { return reinterpret_cast<const char*>(this) + kHeaderSize; }

    private:
        friend class TextBuffer;
        Line() = default;

        // Native-order 32-bit fields: length (i32), flags, channel index (see InternChannel),
        // level (i32), following line (offset + 1 in the block, 0 for none).
        unsigned char mLength[4];
        unsigned char mFlags[4];
        unsigned char mChannel[4];
        unsigned char mLevel[4];
        [[maybe_unused]] unsigned char mNext[4]; // read by the buffer through its offset
    };
    static_assert(sizeof(Line) == Line::kHeaderSize && alignof(Line) == 1);

    static constexpr uint32_t kDefaultSize = 2048;
    static constexpr uint32_t kMinimumSize = 64;

    // A zero-filled block of size bytes (at least kMinimumSize) holding one empty line.
    explicit TextBuffer(uint32_t size = kDefaultSize);
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Stores one character in the current line; '\n' starts a new line instead. A line that
    // would not fit in the whole block is cut there.
    void PutChar(char c);
    // Empties the ring: the current line becomes the one empty line at the start.
    void Clear();
    // Stamps the current line; channel is interned, so the text need not outlive the call.
    void StampCurrentLine(int level, const char* channel);

    Line* GetCurrentLine() { return LineAt(mCurrent); }
    const Line* GetCurrentLine() const { return LineAt(mCurrent); }
    // The oldest line still held (the current line when it is the only one).
    const Line* GetOldestLine() const;
    // The line after the given one, up to the current line; null after the current line.
    const Line* GetNextLine(const Line* line) const;
    uint32_t GetSize() const { return mSize; }

    // Channels are kept in one process-wide table of their texts, so a line's 32-bit channel
    // field can name them. Index 0 is the null channel. Both are safe from any thread.
    static uint32_t InternChannel(const char* channel);
    static const char* GetChannelName(uint32_t index);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Room for a header and a few characters, counted from a line's start with its length.
    static constexpr uint32_t kLineRoom = 44;

    Line* LineAt(uint32_t offset) const { return reinterpret_cast<Line*>(mpBlock.get() + offset); }
    uint32_t Load(uint32_t offset, uint32_t field) const;
    void Store(uint32_t offset, uint32_t field, uint32_t value);
    uint32_t LengthOf(uint32_t line) const { return Load(line, 0); }
    uint32_t FlagsOf(uint32_t line) const { return Load(line, 4); }
    uint32_t NextOf(uint32_t line) const;
    void SetNext(uint32_t line, uint32_t next);
    // The line that follows in reading order: the linked one, or the start of the block when
    // there is none or it was abandoned.
    uint32_t Follow(uint32_t line) const;
    // Makes the line at offset an empty line with the given flags; its link is left alone.
    void ResetLine(uint32_t offset, uint32_t flags);
    void StoreChar(char c);
    void StartNewLine();
    void MoveCurrentToStart();

    std::unique_ptr<unsigned char[]> mpBlock;
    uint32_t mSize;
    uint32_t mCurrent = 0;
};
