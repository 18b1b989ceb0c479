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
    };

    std::vector<Entry> mEntries;

    Entry& Add(const std::string& name, const std::string& bytes, bool deflate = false) {
        mEntries.push_back({name, bytes, deflate, {}, {}, {}, {}});
        return mEntries.back();
    }

    std::string Build() const {
        std::string out;
        std::string central;
        for (const Entry& entry : mEntries) {
            const std::string data = entry.mStoredData ? *entry.mStoredData
                                     : entry.mbDeflate ? Deflate(entry.mBytes)
                                                       : entry.mBytes;
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(entry.mBytes.data()), static_cast<uInt>(entry.mBytes.size())));
            const uint32_t size = entry.mClaimedSize ? *entry.mClaimedSize : static_cast<uint32_t>(entry.mBytes.size());
            const uint16_t method = entry.mClaimedMethod ? *entry.mClaimedMethod : (entry.mbDeflate ? 8 : 0);
            const auto localOffset = static_cast<uint32_t>(out.size());

            Put32(out, 0x04034b50);
            Put16(out, 20); // version needed
            Put16(out, 0);  // flags
            Put16(out, method);
            Put16(out, 0);    // time
            Put16(out, 0x21); // date: 1980-01-01
            Put32(out, crc);
            Put32(out, static_cast<uint32_t>(data.size()));
            Put32(out, size);
            Put16(out, static_cast<uint16_t>(entry.mName.size()));
            Put16(out, static_cast<uint16_t>(entry.mLocalExtra.size()));
            out += entry.mName;
            out += entry.mLocalExtra;
            out += data;

            Put32(central, 0x02014b50);
            Put16(central, 20); // made by
            Put16(central, 20); // needed
            Put16(central, 0);
            Put16(central, method);
            Put16(central, 0);
            Put16(central, 0x21);
            Put32(central, crc);
            Put32(central, static_cast<uint32_t>(data.size()));
            Put32(central, size);
            Put16(central, static_cast<uint16_t>(entry.mName.size()));
            Put16(central, 0); // extra
            Put16(central, 0); // comment
            Put16(central, 0); // disk
            Put16(central, 0); // internal attributes
            Put32(central, 0); // external attributes
            Put32(central, localOffset);
            central += entry.mName;
        }
        const auto centralOffset = static_cast<uint32_t>(out.size());
        out += central;
        Put32(out, 0x06054b50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<uint16_t>(mEntries.size()));
        Put16(out, static_cast<uint16_t>(mEntries.size()));
        Put32(out, static_cast<uint32_t>(central.size()));
        Put32(out, centralOffset);
        Put16(out, 0);
        return out;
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
};
