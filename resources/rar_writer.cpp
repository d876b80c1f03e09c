/*
 * Builds a complete RAR archive in memory from names and bytes, with every entry stored
 * uncompressed. WriteStoredRar first checks each name and size, sorts the files if asked, and
 * rejects names that fold to the same key the reader uses. Only after all checks pass does it
 * write the marker, a fixed main header, and then one file header followed by the raw data for
 * each entry. The helpers write integers little-endian, and AppendHeader fills in the header CRC
 * once all other header bytes are in place.
 */
#include "resources/rar_writer.h"

#include <algorithm>
#include <unordered_map>

#include "resources/archive.h"
#include "resources/crc32.h"
#include "resources/rar_reader.h"

namespace orv {
namespace {

// Little-endian, low byte first: 0x1234 gives 0x34 then 0x12, and any bits above 16 are dropped.
void Put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Appends `header` (its first two bytes a placeholder) with its CRC16 filled in.
void AppendHeader(std::vector<unsigned char>& out, std::vector<unsigned char> header) {
    // The CRC covers every header byte after the two CRC bytes, so it can only be computed once
    // all fields are appended; just its low 16 bits are stored.
    const uint32_t crc = Crc32(header.data() + 2, header.size() - 2);
    header[0] = static_cast<unsigned char>(crc);
    header[1] = static_cast<unsigned char>(crc >> 8);
    out.insert(out.end(), header.begin(), header.end());
}

}  // namespace

bool WriteStoredRar(std::vector<StoredFile> files, std::vector<unsigned char>* out,
                    std::string* error, StoredOrder order) {
    for (StoredFile& f : files) {
        // Separators become '\' before the checks, so the length limit and the case-twin test see
        // each name exactly as it will be stored.
        std::replace(f.name.begin(), f.name.end(), '/', '\\');
        if (f.name.empty() || f.name.size() > kMaxStoredNameLength ||
            f.name.find('\0') != std::string::npos) {
            *error = "cannot store the name '" + f.name + "': names are 1 to " +
                     std::to_string(kMaxStoredNameLength) + " characters";
            return false;
        }
        if (f.data.size() > kMaxEntrySize) {
            *error = "'" + f.name + "' is larger than an entry may be (" +
                     std::to_string(kMaxEntrySize) + " bytes)";
            return false;
        }
    }
    if (order == StoredOrder::kByName) {
        // Plain byte order, so upper-case letters sort before lower-case ones.
        std::sort(files.begin(), files.end(),
                  [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
    }
    // The reader matches names without regard to case, so such twins could never both be read.
    std::unordered_map<std::string, const std::string*> seen;
    for (const StoredFile& f : files) {
        // Keys are FoldEntryName results, so "A/b" and "a\B" collide, and the kept pointer names
        // the earlier of the pair in the message. The pointers stay valid because `files` is not
        // changed after sorting.
        const auto [it, fresh] = seen.emplace(FoldEntryName(f.name), &f.name);
        if (!fresh) {
            *error = "'" + *it->second + "' and '" + f.name + "' differ only in letter case";
            return false;
        }
    }

    // Nothing is written to `out` until every check has passed, so a false return leaves it as it
    // was.
    out->assign(kRarMarker, kRarMarker + sizeof kRarMarker);
    std::vector<unsigned char> main = {0, 0, 0x73};
    Put16(main, 0);        // flags
    // 13 = 2 CRC + 1 type + 2 flags + 2 size + 2 + 4 reserved bytes.
    Put16(main, 13);       // header size
    Put16(main, 0);        // reserved
    Put32(main, 0);        // reserved
    AppendHeader(*out, main);

    for (const StoredFile& f : files) {
        const uint32_t size = static_cast<uint32_t>(f.data.size());
        std::vector<unsigned char> h = {0, 0, 0x74};
        Put16(h, 0x8000);                                       // flags: long block
        // 32 fixed bytes (7 common plus 25 file fields) come before the name; a 99-character name
        // gives 131.
        Put16(h, static_cast<unsigned>(32 + f.name.size()));    // header size
        // Packed and unpacked sizes are equal because the data is copied as is.
        Put32(h, size);                                         // packed size
        Put32(h, size);                                         // unpacked size
        h.push_back(static_cast<unsigned char>(kStoredHostOs));
        Put32(h, Crc32(f.data.data(), f.data.size()));
        Put32(h, kStoredDosTime);
        h.push_back(20);    // unpacker version 2.0
        h.push_back(0x30);  // stored
        Put16(h, static_cast<unsigned>(f.name.size()));
        Put32(h, kStoredAttributes);
        h.insert(h.end(), f.name.begin(), f.name.end());
        AppendHeader(*out, std::move(h));
        // The raw bytes follow their header directly, with no padding.
        out->insert(out->end(), f.data.begin(), f.data.end());
    }
    return true;
}

}  // namespace orv
