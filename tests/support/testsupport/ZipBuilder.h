#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds zip files byte for byte, for tests and fuzz seeds: entries stored or raw-deflated,
// each with a local header, then the central directory and its end record. Each entry can
// carry a local extra field, or claim sizes, a name or a method its bytes do not have, so
// tests can make damaged and hostile zips as easily as sound ones.
//
// Entries can also carry general purpose flags (encryption), a central extra field, Zip64
// sizes, a Zip64 header offset and disk number, the zip a comment, and gaps of zero bytes
// before entries or the central directory: BuildPieces gives a zip of gaps as the bytes
// written and where they lie, so a test can serve a zip of several GiB from a few bytes.
//
// The end of the zip can claim other counts and disks than the truth (as old writers and split
// zips do), carry a Zip64 end record, and the whole zip can follow a stub whose size its
// offsets leave out (a self-extracting zip whose offsets were never adjusted). The central
// directory can end in a digital signature record.
class ZipBuilder {
public:
    struct Entry {
        std::string mName;
        std::string mBytes; // the uncompressed contents
        bool mbDeflate = false;
        std::string mLocalExtra;
        // What the headers claim instead of the truth.
        std::optional<uint32_t> mClaimedSize;   // uncompressed, in both headers
        std::optional<std::string> mStoredData; // the data bytes as written
        std::optional<uint16_t> mClaimedMethod;
        std::optional<uint32_t> mClaimedCrc;
        uint16_t mFlags = 0; // general purpose flags, in both headers
        std::string mCentralExtra;
        // Both headers give their sizes as 0xFFFFFFFF and a Zip64 extra field holds this
        // uncompressed size and the data's size (in front of any other extra field).
        std::optional<uint64_t> mZip64Size;
        // The central header gives its local-header offset as 0xFFFFFFFF and the Zip64 extra
        // field holds it (after any sizes), as writers do for entries past 2 GiB.
        bool mbZip64Offset = false;
        // The central header's disk number is 0xFFFF and the Zip64 field holds this one.
        std::optional<uint32_t> mZip64Disk;
        std::optional<uint64_t> mClaimedOffset; // of the local header, in the central header
        uint64_t mGapBefore = 0;                // zero bytes before the local header
    };

    // Bytes of the zip and where they lie; what lies between pieces is zeros.
    struct Piece {
        uint64_t mOffset = 0;
        std::string mBytes;
    };

    std::vector<Entry> mEntries;
    std::string mComment;
    uint64_t mGapBeforeCentral = 0;
    // Bytes before the zip that its offsets leave out.
    std::string mStub;
    // The end record's two entry counts, instead of the number of entries modulo 65,536.
    std::optional<uint16_t> mClaimedCount;
    // The end record's disk numbers: this disk's, and the one the central directory starts on.
    uint16_t mDiskNumber = 0;
    uint16_t mCentralDisk = 0;
    // The data of a digital signature record ending the central directory, inside its size.
    std::optional<std::string> mDigitalSignature;
    // A Zip64 end record and its locator before the end record, whose counts, size and offset
    // then read 0xFFFF and 0xFFFFFFFF; the locator's disk count.
    bool mbZip64End = false;
    uint32_t mZip64Disks = 1;

    Entry& Add(const std::string& name, const std::string& bytes, bool deflate = false) {
        Entry entry;
        entry.mName = name;
        entry.mBytes = bytes;
        entry.mbDeflate = deflate;
        mEntries.push_back(std::move(entry));
        return mEntries.back();
    }

    // The whole zip; without gaps.
    std::string Build() const {
        uint64_t size = 0;
        std::string whole;
        for (const Piece& piece : BuildPieces(&size)) {
            whole.resize(static_cast<std::size_t>(piece.mOffset), '\0');
            whole += piece.mBytes;
        }
        return whole;
    }

    // The zip as pieces; *wholeSize gets its size, gaps included.
    std::vector<Piece> BuildPieces(uint64_t* wholeSize) const {
        std::vector<Piece> pieces;
        std::string out = mStub;
        uint64_t outAt = 0; // where out begins
        // Offsets as written leave the stub out.
        auto offsetHere = [&] { return outAt + out.size() - mStub.size(); };
        auto gap = [&](uint64_t length) {
            if (length == 0)
                return;
            pieces.push_back({outAt, out});
            outAt += out.size() + length;
            out.clear();
        };
        std::string central;
        for (const Entry& entry : mEntries) {
            gap(entry.mGapBefore);
            const std::string data = entry.mStoredData ? *entry.mStoredData
                                     : entry.mbDeflate ? Deflate(entry.mBytes)
                                                       : entry.mBytes;
            const uint32_t crc =
                entry.mClaimedCrc ? *entry.mClaimedCrc
                                  : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.mBytes.data()),
                                                                static_cast<uInt>(entry.mBytes.size())));
            const uint32_t size = entry.mClaimedSize ? *entry.mClaimedSize : static_cast<uint32_t>(entry.mBytes.size());
            const uint16_t method = entry.mClaimedMethod ? *entry.mClaimedMethod : (entry.mbDeflate ? 8 : 0);
            const uint64_t localOffset = entry.mClaimedOffset ? *entry.mClaimedOffset : offsetHere();
            std::string zip64Values;
            if (entry.mZip64Size) {
                Put64(zip64Values, *entry.mZip64Size);
                Put64(zip64Values, data.size());
            }
            if (entry.mbZip64Offset)
                Put64(zip64Values, localOffset);
            if (entry.mZip64Disk)
                Put32(zip64Values, *entry.mZip64Disk);
            std::string zip64;
            if (!zip64Values.empty()) {
                Put16(zip64, 0x0001);
                Put16(zip64, static_cast<uint16_t>(zip64Values.size()));
                zip64 += zip64Values;
            }
            const uint32_t storedSize = entry.mZip64Size ? 0xFFFFFFFF : static_cast<uint32_t>(data.size());
            const uint32_t headerSize = entry.mZip64Size ? 0xFFFFFFFF : size;
            std::string localZip64;
            if (entry.mZip64Size) {
                Put16(localZip64, 0x0001);
                Put16(localZip64, 16);
                Put64(localZip64, *entry.mZip64Size);
                Put64(localZip64, data.size());
            }
            const std::string localExtra = localZip64 + entry.mLocalExtra;
            const std::string centralExtra = zip64 + entry.mCentralExtra;

            Put32(out, 0x04034b50);
            Put16(out, entry.mZip64Size ? 45 : 20); // version needed
            Put16(out, entry.mFlags);
            Put16(out, method);
            Put16(out, 0);    // time
            Put16(out, 0x21); // date: 1980-01-01
            Put32(out, crc);
            Put32(out, storedSize);
            Put32(out, headerSize);
            Put16(out, static_cast<uint16_t>(entry.mName.size()));
            Put16(out, static_cast<uint16_t>(localExtra.size()));
            out += entry.mName;
            out += localExtra;
            out += data;

            Put32(central, 0x02014b50);
            Put16(central, 20);                         // made by
            Put16(central, entry.mZip64Size ? 45 : 20); // needed
            Put16(central, entry.mFlags);
            Put16(central, method);
            Put16(central, 0);
            Put16(central, 0x21);
            Put32(central, crc);
            Put32(central, storedSize);
            Put32(central, headerSize);
            Put16(central, static_cast<uint16_t>(entry.mName.size()));
            Put16(central, static_cast<uint16_t>(centralExtra.size()));
            Put16(central, 0); // comment
            Put16(central, entry.mZip64Disk ? 0xFFFF : 0);
            Put16(central, 0); // internal attributes
            Put32(central, 0); // external attributes
            Put32(central, entry.mbZip64Offset ? 0xFFFFFFFF : static_cast<uint32_t>(localOffset));
            central += entry.mName;
            central += centralExtra;
        }
        if (mDigitalSignature) {
            Put32(central, 0x05054b50);
            Put16(central, static_cast<uint16_t>(mDigitalSignature->size()));
            central += *mDigitalSignature;
        }
        gap(mGapBeforeCentral);
        const uint64_t centralOffset = offsetHere();
        out += central;
        if (mbZip64End) {
            const uint64_t recordOffset = offsetHere();
            Put32(out, 0x06064b50);
            Put64(out, 44); // the record's size after this field
            Put16(out, 45);
            Put16(out, 45);
            Put32(out, mDiskNumber);
            Put32(out, mCentralDisk);
            Put64(out, mEntries.size());
            Put64(out, mEntries.size());
            Put64(out, central.size());
            Put64(out, centralOffset);
            Put32(out, 0x07064b50);
            Put32(out, mCentralDisk);
            Put64(out, recordOffset);
            Put32(out, mZip64Disks);
        }
        const uint16_t count = mbZip64End      ? 0xFFFF
                               : mClaimedCount ? *mClaimedCount
                                               : static_cast<uint16_t>(mEntries.size());
        Put32(out, 0x06054b50);
        Put16(out, mDiskNumber);
        Put16(out, mCentralDisk);
        Put16(out, count);
        Put16(out, count);
        Put32(out, mbZip64End ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
        Put32(out, mbZip64End ? 0xFFFFFFFF : static_cast<uint32_t>(centralOffset));
        Put16(out, static_cast<uint16_t>(mComment.size()));
        out += mComment;
        pieces.push_back({outAt, out});
        *wholeSize = outAt + out.size();
        return pieces;
    }

    static std::string Deflate(const std::string& bytes) {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

private:
    static void Put16(std::string& out, uint16_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    static void Put32(std::string& out, uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((value >> shift) & 0xFF);
    }
    static void Put64(std::string& out, uint64_t value) {
        Put32(out, static_cast<uint32_t>(value));
        Put32(out, static_cast<uint32_t>(value >> 32));
    }
};
