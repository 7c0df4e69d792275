// A camera file's Exif directories read into a plain table (see
// exiv2_reader/ExifTable.h), and the readings of its values.
#pragma once

#include "qorexf/Export.h"

#include "exiv2_reader/ExifTable.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace qorexf {

// Which extension list decides: the metadata read also takes Canon's CR2
// files (the Canon reader hands them over); the tag reader's list does not.
enum class ExtensionList { kMetadataRead, kTagReader };

// The container of the path's extension (ASCII case ignored), kNone for an
// extension the list does not take.
QOREXF_EXPORT Container ContainerOf(const std::filesystem::path& path, ExtensionList list);

// Reads the directories of `file` as container `kind` into `table`
// (emptied first). True when the container parsed and IFD0 was found;
// nothing exiv2 throws leaves it. The file's sequential position is left
// where it was: every read goes through offsets.
//
// exiv2 is in a module of its own, loaded at the first call: linked, it
// would be mapped and relocated, and would build its tag tables, at every
// start of the program, for the few commands that read camera metadata.
// Without the module nothing is read (false).
QOREXF_EXPORT bool ReadTable(const lumivex::RandomAccessFile& file, Container kind, Table& table) noexcept;

// The text of an ASCII value: the bytes up to the first NUL, kept when they
// are valid UTF-8, else read as Latin-1 and written as UTF-8.
QOREXF_EXPORT std::string AsciiText(const std::string& bytes);

// One number of a numeric entry (BYTE, SHORT, LONG, RATIONAL, their signed
// forms, FLOAT, DOUBLE) as numerator and denominator; false for another
// type or an index past the count.
QOREXF_EXPORT bool Number(const Entry& entry, std::uint32_t index, double& numerator, double& denominator);

}  // namespace qorexf
