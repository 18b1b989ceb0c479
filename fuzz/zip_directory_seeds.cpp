// Writes the seed corpus of the zip_directory fuzz target: zips from the tests' zip builder
// (stored, deflated, folders, local extra fields, claimed sizes, a damaged stream, skipped
// entries, Zip64 sizes, a long comment, an empty zip; absolute and climbing names, a count
// written modulo 65,536 and counts that disagree, Zip64 header offsets, disks and end records,
// self-extracting stubs, split and damaged directories, a digital signature record, an
// overstated and an understated directory size, data past the directory, names holding a NUL,
// disagreeing local headers, a stub whose first local header is missing) and from the unzip
// library's own writer.
// Usage: zip_directory_seeds <folder>   (fuzz/corpus/zip_directory/)
#include "core/ByteOrder.h"
#include "seed_files.h"
#include "testsupport/ZipBuilder.h"

#include <minizip/zip.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size)
        bytes += "the quick brown fox " + std::to_string(bytes.size()) + "\n";
    bytes.resize(size);
    return bytes;
}

bool WriteLibraryZip(const std::string& path) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    const std::pair<const char*, std::string> files[] = {
        {"Scripts/", ""}, {"Scripts/Boot.lua", "-- boot\n"}, {"Data/Big.txt", Text(5000)}, {"ReadMe.txt", "read me"}};
    for (const auto& [name, bytes] : files) {
        static const char extra[] = "\x55\x54\x05\x00\x03\x00\x00\x00\x00";
        ok = zipOpenNewFileInZip(zip, name, nullptr, extra, 9, nullptr, 0, nullptr, bytes.size() > 16 ? Z_DEFLATED : 0,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    return zipClose(zip, "a comment") == ZIP_OK && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;

    ZipBuilder plain;
    plain.Add("Data/Textures/Wood.D3DTX", "wood texture");
    plain.Add("ReadMe.txt", "read me first");
    written = WriteSeed(folder, "stored", plain.Build()) && written;

    ZipBuilder mixed;
    mixed.Add("deflated.txt", Text(3000), true);
    mixed.Add("sub/extra.bin", "with a local extra field").mLocalExtra =
        std::string("\x0a\x00\x04\x00\x01\x02\x03\x04", 8);
    mixed.Add("a/x.txt", "first x");
    mixed.Add("b/x.txt", "second x");
    mixed.Add("empty.dat", "");
    mixed.Add("folder/", "");
    written = WriteSeed(folder, "mixed", mixed.Build()) && written;

    ZipBuilder hostile;
    hostile.Add("claims.txt", Text(300), true).mClaimedSize = 40;
    hostile.Add("damaged.bin", Text(200), true).mStoredData = std::string(16, '\xff');
    hostile.Add("method.bin", "odd method").mClaimedMethod = 99;
    hostile.Add("good.txt", "good");
    written = WriteSeed(folder, "hostile", hostile.Build()) && written;

    // Entries that are skipped at mount, Zip64 sizes and a long comment.
    ZipBuilder unreadable;
    unreadable.Add("bzip2.txt", Text(100), true).mClaimedMethod = 12;
    unreadable.Add("secret.txt", "encrypted").mFlags = 1;
    unreadable.Add("zip64.txt", Text(2000), true).mZip64Size = 2000;
    unreadable.Add("stored64.txt", "stored, Zip64 sizes").mZip64Size = 19;
    unreadable.Add("huge.bin", "", true).mZip64Size = 5ull << 30;
    unreadable.Add("good.txt", "good");
    unreadable.mComment = std::string(70000, 'c').substr(0, 0xFFFF);
    written = WriteSeed(folder, "unreadable", unreadable.Build()) && written;
    written = WriteSeed(folder, "empty", ZipBuilder().Build()) && written;

    ZipBuilder absolute;
    absolute.Add("/game/data/Saves/old.sav", "absolute");
    absolute.Add("C:\\Games\\Saves\\drive.sav", "drive", true);
    absolute.Add("\\\\server\\share\\unc.txt", "unc");
    absolute.Add("a/../../../up.txt", Text(400), true);
    absolute.Add("../..", "");
    absolute.Add("/", "");
    absolute.Add("./plain/./name.txt", "plain");
    written = WriteSeed(folder, "absolute-names", absolute.Build()) && written;

    // Counts above and below the truth (a count modulo 65,536 is one below it; more than 65,535
    // entries would make a seed of megabytes).
    ZipBuilder counted;
    counted.Add("one.txt", "one");
    counted.Add("two.txt", "two", true);
    counted.mClaimedCount = 7;
    written = WriteSeed(folder, "count-high", counted.Build()) && written;
    counted.mClaimedCount = 1;
    written = WriteSeed(folder, "count-low", counted.Build()) && written;

    ZipBuilder offsets;
    offsets.Add("near.txt", "before the gap", true).mbZip64Offset = true;
    ZipBuilder::Entry& all = offsets.Add("all.txt", "sizes, offset and disk");
    all.mZip64Size = 22;
    all.mbZip64Offset = true;
    all.mZip64Disk = 0;
    offsets.Add("no-field.txt", "marked, no field").mClaimedOffset = 0xFFFFFFFF;
    offsets.Add("disk.txt", "on disk 1").mZip64Disk = 1;
    offsets.Add("outside.txt", "outside").mClaimedOffset = 0x7FFFFFFF;
    offsets.Add("good.txt", Text(900), true);
    offsets.mbZip64End = true;
    written = WriteSeed(folder, "zip64-offsets", offsets.Build()) && written;

    ZipBuilder stubbed;
    stubbed.Add("sfx.txt", Text(700), true);
    stubbed.Add("stored.txt", "stored after a stub");
    stubbed.mStub = "MZ" + std::string(300, '\x90');
    written = WriteSeed(folder, "self-extracting", stubbed.Build()) && written;
    stubbed.mbZip64End = true;
    written = WriteSeed(folder, "self-extracting-zip64", stubbed.Build()) && written;
    for (ZipBuilder::Entry& entry : stubbed.mEntries)
        entry.mbZip64Offset = true;
    written = WriteSeed(folder, "self-extracting-zip64-offsets", stubbed.Build()) && written;

    // A directory ending in a digital signature record, and one whose stated size runs into the
    // end record.
    ZipBuilder signedZip = plain;
    signedZip.mDigitalSignature = "signature";
    written = WriteSeed(folder, "signed-directory", signedZip.Build()) && written;
    std::string overstated = plain.Build();
    auto* sizeField = reinterpret_cast<uint8_t*>(overstated.data() + overstated.size() - 22 + 12);
    StoreLE32(sizeField, LoadLE32(sizeField) + 40);
    written = WriteSeed(folder, "size-overstated", overstated) && written;

    ZipBuilder split = plain;
    split.mDiskNumber = 1;
    split.mCentralDisk = 1;
    written = WriteSeed(folder, "split", split.Build()) && written;
    std::string damaged = mixed.Build();
    const std::size_t lastRecord = damaged.rfind(std::string("PK\x01\x02", 4));
    damaged[lastRecord + 2] = 'X';
    written = WriteSeed(folder, "damaged-directory", damaged) && written;

    // An end record that understates the directory by its last two records (not a stub), an
    // entry whose data would run past the directory, names holding a NUL byte, local headers
    // that disagree with their records (a longer stream among them), and a stubbed zip whose
    // first local header is missing.
    ZipBuilder six;
    for (int i = 1; i <= 6; ++i)
        six.Add("f0" + std::to_string(i) + ".lua", Text(static_cast<std::size_t>(i) * 40), i % 2 == 0);
    std::string understated = six.Build();
    sizeField = reinterpret_cast<uint8_t*>(understated.data() + understated.size() - 22 + 12);
    StoreLE32(sizeField, LoadLE32(sizeField) - 2 * (46 + 7));
    written = WriteSeed(folder, "size-understated", understated) && written;

    ZipBuilder pastDirectory;
    pastDirectory.Add("long.txt", "short data");
    pastDirectory.Add("good.txt", "good");
    std::string past = pastDirectory.Build();
    StoreLE32(reinterpret_cast<uint8_t*>(past.data() + (30 + 8 + 10) + (30 + 8 + 4) + 20), 5000);
    written = WriteSeed(folder, "compressed-past-directory", past) && written;

    ZipBuilder nul;
    nul.Add(std::string("evil\0.txt", 9), "hidden");
    nul.Add(std::string("dir\0x/inner.txt", 15), "in a folder with a NUL");
    nul.Add("good.txt", "good");
    written = WriteSeed(folder, "nul-names", nul.Build()) && written;

    ZipBuilder disagreeing;
    disagreeing.Add("good.txt", "good");
    disagreeing.Add("odd.txt", "odd");
    disagreeing.Add("name.txt", "name");
    std::string local = disagreeing.Build();
    StoreLE32(reinterpret_cast<uint8_t*>(local.data() + 42 + 18), 40);      // a longer stream
    StoreLE16(reinterpret_cast<uint8_t*>(local.data() + 42 + 40 + 26), 10); // a longer name
    written = WriteSeed(folder, "local-headers-disagree", local) && written;

    ZipBuilder headless;
    headless.Add("one.txt", "one in the stubbed zip");
    headless.Add("two.txt", Text(500), true);
    headless.mStub = "MZ" + std::string(3000, '\x90');
    std::string noHeader = headless.Build();
    noHeader.replace(headless.mStub.size(), 4, "XXXX");
    written = WriteSeed(folder, "self-extracting-first-header-missing", noHeader) && written;

    written = WriteLibraryZip(folder + "/library") && written;
    return written ? 0 : 1;
}
