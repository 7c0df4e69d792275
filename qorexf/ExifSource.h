// The one place where qorexf meets exiv2: a camera file's Exif directories
// read into a plain table, so that no exiv2 type (nor its std::auto_ptr)
// reaches the rest of the library or its callers.
#pragma once

#include "qorexf/Export.h"

#include "platform/RandomAccessFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace qorexf {

// The container a file's extension names.
enum class Container { kNone, kJpeg, kTiff, kCr2, kOrf, kMrw, kRaf, kCr3 };

// Which extension list decides: the metadata read also takes Canon's CR2
// files (the Canon reader hands them over); the tag reader's list does not.
enum class ExtensionList { kMetadataRead, kTagReader };

// The container of the path's extension (ASCII case ignored), kNone for an
// extension the list does not take.
QOREXF_EXPORT Container ContainerOf(const std::filesystem::path& path, ExtensionList list);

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

// Reads the directories of `file` as container `kind` into `table`
// (emptied first). True when the container parsed and IFD0 was found;
// nothing exiv2 throws leaves it. The file's sequential position is left
// where it was: every read goes through offsets.
QOREXF_EXPORT bool ReadTable(const lumivex::RandomAccessFile& file, Container kind, Table& table) noexcept;

// The text of an ASCII value: the bytes up to the first NUL, kept when they
// are valid UTF-8, else read as Latin-1 and written as UTF-8.
QOREXF_EXPORT std::string AsciiText(const std::string& bytes);

// One number of a numeric entry (BYTE, SHORT, LONG, RATIONAL, their signed
// forms, FLOAT, DOUBLE) as numerator and denominator; false for another
// type or an index past the count.
QOREXF_EXPORT bool Number(const Entry& entry, std::uint32_t index, double& numerator, double& denominator);

}  // namespace qorexf
