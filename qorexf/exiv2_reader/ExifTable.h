// The table that a camera file's Exif directories are read into, shared by
// qorexf and the reader module that holds exiv2 (ExifReaderModule.cpp):
// plain types, so that no exiv2 type (nor its std::auto_ptr) reaches the
// rest of the library or its callers.
#pragma once

#include "platform/RandomAccessFile.h"

#include <cstdint>
#include <map>
#include <string>

namespace qorexf {

// The container a file's extension names.
enum class Container { kNone, kJpeg, kTiff, kCr2, kOrf, kMrw, kRaf, kCr3 };

// Directory slots: 4 IFD0, 0 Exif, 1 GPS, 2 Interoperability, 3 IFD1.
inline constexpr int kSlotIfd0 = 4;
inline constexpr int kSlotExif = 0;
inline constexpr int kSlotGps = 1;
inline constexpr int kSlotInterop = 2;
inline constexpr int kSlotIfd1 = 3;

// One tag's value as the file holds it: the TIFF type code, the count of
// components and their bytes, multi-byte numbers in little-endian order.
struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string bytes;
};

// TIFF type codes of the values that are read.
inline constexpr std::uint16_t kTypeAscii = 2;

struct Table {
    // Keyed by slot << 16 | tag; the first of repeated tags is kept.
    std::map<std::uint32_t, Entry> entries;

    const Entry* Find(int slot, std::uint16_t tag) const {
        const auto it = entries.find(static_cast<std::uint32_t>(slot) << 16 | tag);
        return it == entries.end() ? nullptr : &it->second;
    }
};

// The module's entry, looked up by this name once the module is loaded:
// reads the directories of `file` as container `kind` into `table` (emptied
// first); true when the container parsed and IFD0 was found. Nothing exiv2
// throws leaves it.
using ReadTableEntry = bool (*)(const lumivex::RandomAccessFile* file, Container kind, Table* table) noexcept;
inline constexpr const char* kReadTableEntry = "qorexf_read_table";

}  // namespace qorexf
