// The TIFF structure reader of the Sony and Nikon readers over the shared
// directory walk.
#include "qorraw/TiffStructureReader.h"

#include <cstring>

namespace lumivex::raw {

namespace {

// Turns the directories of the shared TIFF walk into entries whose value field is one 32-bit
// number in the file's byte order. Open converts the directories found at once, and
// ReadDirectoryChain converts those reached later through an offset. ReadValueBytes and
// ReadValueText take short values back out of that number and fetch longer ones from the file.
// Both directions depend on the byte order held in reader_, so Convert and ReadValueBytes must
// change together.
int ValueSize(std::uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7: return 1;
        case 3:
        case 8: return 2;
        default: return 4;
    }
}

}  // namespace

std::optional<TiffStructureReader> TiffStructureReader::Open(const std::filesystem::path& path) {
    // 42 is the number that follows the byte-order mark in a standard TIFF header.
    auto walk = TiffTagReader::Open(path, 42);
    if (!walk) return std::nullopt;
    TiffStructureReader r(std::move(*walk));
    for (const auto& ifd : r.reader_.ifds) r.directories.push_back(r.Convert(ifd));
    // The converted copies replace these; reader_ itself stays for the later reads by offset.
    r.reader_.ifds.clear();
    return r;
}

// The walk packs values of one and two bytes from the low end; here the
// field is one number in the file's byte order, so the field's bytes are
// laid out again as they stood in the file and read as such.
TiffStructureReader::Directory TiffStructureReader::Convert(const TiffTagReader::Ifd& ifd) const {
    Directory out;
    out.reserve(ifd.size());
    const bool big = reader_.bigEndian;
    for (const auto& e : ifd) {
        TiffEntry t{e.tag, e.type, e.count, e.value};
        const int size = ValueSize(e.type);
        std::uint8_t field[4];
        // Up to four single bytes fit in the field. With more, the value is a file offset and
        // passes unchanged.
        if (size == 1 && e.count <= 4) {
            for (int i = 0; i < 4; ++i) field[i] = std::uint8_t(e.value >> (8 * i));
        } else if (size == 2 && e.count <= 2) {
            for (int i = 0; i < 2; ++i) {
                // In a big-endian file a lone 16-bit 6 arrives as 0x00000006, is laid out as 00 06
                // 00 00 and becomes 0x00060000. In a little-endian file the number stays 6.
                const auto v = std::uint16_t(e.value >> (16 * i));
                field[2 * i] = std::uint8_t(big ? v >> 8 : v);
                field[2 * i + 1] = std::uint8_t(big ? v : v >> 8);
            }
        } else {
            // Values of four bytes or wider and offsets are already one number, so they need no
            // new layout.
            out.push_back(t);
            continue;
        }
        t.value = big ? std::uint32_t(field[0]) << 24 | std::uint32_t(field[1]) << 16 | std::uint32_t(field[2]) << 8 |
                            field[3]
                      : std::uint32_t(field[3]) << 24 | std::uint32_t(field[2]) << 16 | std::uint32_t(field[1]) << 8 |
                            field[0];
        out.push_back(t);
    }
    return out;
}

std::optional<std::uint32_t> TiffStructureReader::ReadUInt32(std::uint64_t offset) {
    return reader_.ReadUInt32(offset);
}

std::optional<std::vector<TiffStructureReader::Directory>> TiffStructureReader::ReadDirectoryChain(
    std::uint32_t offset) {
    auto chain = reader_.ReadIfdChain(offset);
    if (!chain) return std::nullopt;
    std::vector<Directory> out;
    out.reserve(chain->size());
    for (const auto& ifd : *chain) out.push_back(Convert(ifd));
    return out;
}

std::optional<std::vector<std::uint8_t>> TiffStructureReader::ReadValueBytes(std::uint32_t value,
                                                                             std::uint32_t length) {
    // Four bytes or fewer sit in the field itself: big-endian 0x41420000 with length 2 yields
    // 0x41, 0x42. Length 0 yields an empty vector, not a failure.
    if (length <= 4) {
        std::vector<std::uint8_t> out(length);
        for (std::uint32_t i = 0; i < length; ++i)
            out[i] = std::uint8_t(reader_.bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
        return out;
    }
    // For a longer value the number is the offset of its bytes.
    return reader_.ReadBytes(value, length);
}

std::optional<std::string> TiffStructureReader::ReadValueText(std::uint32_t value, std::uint32_t length) {
    auto bytes = ReadValueBytes(value, length);
    if (!bytes) return std::nullopt;
    // The string takes the full length, so a terminating zero counted in the entry stays in it.
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace lumivex::raw
