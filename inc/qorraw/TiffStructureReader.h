// The TIFF header and directory reader of the readers that walk a raw file's
// TIFF structure themselves (Sony, Nikon).
//
// The directory walk is TiffTagReader's (qorimg), so both stop a hostile
// chain the same way: a chain that revisits an offset, passes
// TiffTagReader::kMaxIfds directories or holds a directory of more than
// TiffTagReader::kMaxEntries entries gives no value, and a chain is all or
// nothing. Entries here keep the value field as one 32-bit number of the
// file's byte order, converted to host order.
#pragma once

#include "qorraw/Export.h"

#include "qorimg/TiffTagReader.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivex::raw {

// One 12-byte directory entry, every field in host order.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
    friend bool operator==(const TiffEntry&, const TiffEntry&) = default;
};

class QORRAW_EXPORT TiffStructureReader {
public:
    using Directory = std::vector<TiffEntry>;

    // Engaged for a file that starts "II" or "MM" followed by 42 and a first
    // directory offset above 3. `directories` then holds the chain from
    // there, or nothing when the chain does not read (callers take an empty
    // list as a file of another format).
    static std::optional<TiffStructureReader> Open(const std::filesystem::path& path);

    [[nodiscard]] std::optional<std::uint32_t> ReadUInt32(std::uint64_t offset);
    [[nodiscard]] std::optional<std::vector<Directory>> ReadDirectoryChain(std::uint32_t offset);
    // Up to four bytes are the value field's own, in the order they stand in
    // the file; more are read at the offset `value`.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadValueBytes(std::uint32_t value, std::uint32_t length);
    // The same bytes as a narrow text of exactly `length` bytes.
    [[nodiscard]] std::optional<std::string> ReadValueText(std::uint32_t value, std::uint32_t length);

    bool IsBigEndian() const noexcept { return reader_.bigEndian; }
    std::uint64_t HeaderOffset() const noexcept { return reader_.baseOffset; }

    std::vector<Directory> directories;

private:
    explicit TiffStructureReader(TiffTagReader reader) : reader_(std::move(reader)) {}
    Directory Convert(const TiffTagReader::Ifd& ifd) const;

    TiffTagReader reader_;
};

}  // namespace lumivex::raw
