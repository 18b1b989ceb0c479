#pragma once

#include "core/RawDeflate.h"
#include "files/Blowfish.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds archive files ("*.krarch") byte for byte, for tests, fuzz seeds and benchmarks: any
// version 0 to 9 (0 writes the header-less form, a directory size alone; 9 writes the fields
// of 8), stored or chunk-compressed data, enciphered or not, with the engine's cipher and raw
// deflate at level 9. Files are added with their bytes (laid out one after another in the
// data stream) or as bare entries pointing anywhere, so tests can make any directory.
//
// Chunks that do not compress below the chunk length are stored raw, as the engine's writer
// does; a compressed chunk exactly one chunk long would read as raw, so it is stored raw too.
class KRArchiveWriter {
public:
    struct Entry {
        std::string mName;
        int32_t mOffset;
        int32_t mSize;
    };

    int32_t mVersion = 8;
    bool mbEnciphered = false;
    bool mbChunked = false; // data mode 2 (versions 3 and later)
    int32_t mReservedWord = 2;
    int32_t mReservedPairSecond = 0;
    bool mbFirstStreamSwitch = false;
    bool mbSecondStreamSwitch = false;
    int32_t mChunkSizeKB = 64;    // written from version 7; older chunked archives use 64
    bool mbCompressChunks = true; // false: every chunk stored raw
    bool mbWriteSymbolTable = false;
    std::vector<std::pair<uint64_t, uint32_t>> mSymbols; // symbol value, weight
    std::vector<std::string> mFolders;
    std::vector<Entry> mEntries;
    std::string mStream; // the uncompressed data stream

    // What the last Build produced.
    uint32_t mDataStart = 0;
    uint32_t mDirectorySize = 0;
    std::vector<int32_t> mStoredSizes;

    // Appends the bytes to the data stream and lists them under the name.
    void AddFile(const std::string& name, const std::string& bytes) {
        mEntries.push_back({name, static_cast<int32_t>(mStream.size()), static_cast<int32_t>(bytes.size())});
        mStream += bytes;
    }
    // An entry that points wherever it is told.
    void AddEntry(const std::string& name, int32_t offset, int32_t size) { mEntries.push_back({name, offset, size}); }

    int64_t ChunkLength() const { return int64_t{mVersion >= 7 ? mChunkSizeKB : 64} * 1024; }
    bool IsChunked() const { return mbChunked && mVersion >= 3; }

    // The plain directory: folders as given, files in ascending byte order of their names
    // (equal names in the order added).
    std::string Directory() const {
        std::string out;
        PutInt32(out, static_cast<int32_t>(mFolders.size()));
        for (const std::string& folder : mFolders) {
            PutInt32(out, static_cast<int32_t>(folder.size()));
            out += folder;
        }
        std::vector<Entry> sorted = mEntries;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return ByteLess(a.mName, b.mName); });
        PutInt32(out, static_cast<int32_t>(sorted.size()));
        for (const Entry& entry : sorted) {
            PutInt32(out, static_cast<int32_t>(entry.mName.size()));
            out += entry.mName;
            PutInt32(out, 0);
            PutInt32(out, entry.mOffset);
            PutInt32(out, entry.mSize);
        }
        return out;
    }

    std::string Build() {
        std::string directory = Directory();
        if (mVersion < 1) {
            // Nothing but the directory size; a size of 0 is the only one that reads back.
            std::string out;
            PutInt32(out, mVersion);
            mDirectorySize = 0;
            mDataStart = 4;
            mStoredSizes.clear();
            return out + mStream;
        }
        mDirectorySize = static_cast<uint32_t>(directory.size());
        if (mbEnciphered)
            Encipher(directory);

        std::string data = IsChunked() ? Chunks() : mStream;
        std::string out;
        PutInt32(out, mVersion);
        PutInt32(out, mbEnciphered ? 1 : 0);
        if (mVersion >= 2)
            PutInt32(out, mReservedWord);
        if (mVersion >= 3) {
            PutInt32(out, IsChunked() ? 2 : 1);
            PutInt32(out, static_cast<int32_t>(mStoredSizes.size()));
            for (int32_t stored : mStoredSizes)
                PutInt32(out, stored);
            PutInt32(out, static_cast<int32_t>(data.size()));
        }
        if (mVersion >= 4) {
            PutInt32(out, 0);
            PutInt32(out, mReservedPairSecond);
        }
        if (mVersion >= 5) {
            PutInt32(out, mbFirstStreamSwitch ? 1 : 0);
            PutInt32(out, mbSecondStreamSwitch ? 1 : 0);
        }
        if (mVersion >= 7)
            PutInt32(out, mChunkSizeKB);
        if (mVersion >= 8) {
            out += static_cast<char>(mbWriteSymbolTable ? 1 : 0);
            if (mbWriteSymbolTable) {
                PutInt32(out, static_cast<int32_t>(mSymbols.size()));
                for (const auto& [symbol, weight] : mSymbols) {
                    PutInt32(out, static_cast<int32_t>(symbol));
                    PutInt32(out, static_cast<int32_t>(symbol >> 32));
                    PutInt32(out, static_cast<int32_t>(weight));
                }
            }
        }
        PutInt32(out, static_cast<int32_t>(directory.size()));
        if (mVersion >= 6 && IsChunked()) {
            const std::string packed = Deflate(directory);
            PutInt32(out, static_cast<int32_t>(packed.size()));
            out += packed;
        } else {
            out += directory;
        }
        mDataStart = static_cast<uint32_t>(out.size());
        return out + data;
    }

    static void PutInt32(std::string& out, int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((bits >> shift) & 0xFF);
    }
    static void PatchInt32(std::string& bytes, std::size_t at, int32_t value) {
        std::string field;
        PutInt32(field, value);
        bytes.replace(at, 4, field);
    }
    static std::string Deflate(const std::string& bytes) {
        std::string packed(RawDeflateBound(static_cast<uint32_t>(bytes.size())), '\0');
        uint32_t length = static_cast<uint32_t>(packed.size());
        RawDeflate(packed.data(), &length, bytes.data(), static_cast<uint32_t>(bytes.size()), 9);
        packed.resize(length);
        return packed;
    }

private:
    static bool ByteLess(const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }

    void Encipher(std::string& bytes) const {
        Blowfish cipher;
        cipher.InitDefaultKey();
        cipher.Encrypt(bytes.data(), bytes.size() & ~std::size_t(7));
    }

    // The stream cut into chunks (the last padded with zeros), each compressed or raw.
    std::string Chunks() {
        const auto length = static_cast<std::size_t>(ChunkLength());
        mStoredSizes.clear();
        std::string data;
        for (std::size_t at = 0; at < mStream.size(); at += length) {
            std::string chunk = mStream.substr(at, length);
            chunk.resize(length, '\0');
            std::string stored = mbCompressChunks ? Deflate(chunk) : chunk;
            if (stored.size() >= length)
                stored = chunk;
            if (mbEnciphered)
                Encipher(stored);
            mStoredSizes.push_back(static_cast<int32_t>(stored.size()));
            data += stored;
        }
        return data;
    }
};
