// Pieces shared by the reader and writer sources of qorfts.
#pragma once

#include "qorfts/Fits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivex::fits {

// The first card with the keyword (its first 8 characters), or nothing.
std::optional<std::string> FindCard(const CHeader& header, std::string_view keyword);

// The header reading with the unsupported-type errors passing out.
int ReadHeaderUnchecked(CImage* image, CFitsFile& file, CFits::Method method);
// The same with those errors given as kInvalidHeader.
int ReadHeaderChecked(CImage* image, CFitsFile& file, CFits::Method method);

// The cards of the file's header for the quick type tests; nothing when the
// file cannot be opened or its header cannot be typed.
std::optional<CHeader> ReadHeaderForCheck(const std::filesystem::path& path);
// A BAYERPAT or QO-CFAPT card, and no NAXIS of 3.
bool IsOnePlaneCfa(const CHeader& header);

// Source types of QO-ORGBP.
bool IsSourceType(int value) noexcept;

// The boolean settings of section "History" (default on).
bool HistorySetting(const char* name);

// CFits::WriteHeader with the payload digest given (nullptr: computed from
// the pixels, as CFits::WriteHeader does).
// `extend`: the header says EXTEND = T (extensions follow).
int WriteHeaderWithDigest(CImage* image, CFitsFile& file, const std::string* payloadDigest, bool extend = false);

// The header and the pixels of a save into `file`, positioned at its start:
// WriteHeader + WriteImage (reversed, padded), with the payload digest of a
// history computed on a second thread while the pixels are written and the
// header then written again with it. Exported for the save benchmark, which
// times exactly this step without the temporary file and the rename.
QORFTS_EXPORT int WriteHeaderAndImage(CImage* image, CFitsFile& file, int bottomUp, CFits::WindowHandle target,
                                      const char* caption, bool extend = false);

// The bytes `carried` names, read from the file at `path`, appended to
// `target`: 0, 4 when they cannot be read as measured, 5, 6.
int CopyExtensions(const std::filesystem::path& path, const CFits::Extensions& carried, CFitsFile& target);

// The integer value of the header's BLANK card; nothing without one, or for
// a value that is no integer.
std::optional<std::int64_t> BlankValue(const CHeader& header);
// Whether `value` is a stored value of integer type `type` (false for the
// real types, which have no BLANK).
bool BlankFitsType(std::int64_t value, ImageDataType type) noexcept;
// Whether an integer image holds a pixel of its header's BLANK value.
bool HasBlankPixels(const CImage& image);
// An integer image with pixels of its header's BLANK value (HasBlankPixels
// has found them: the scan is not repeated) becomes a real image of the same
// stored values (-32 for 8 and 16 bits, -64 for 32, which hold every stored
// value exactly; BSCALE and BZERO stay), with NaN for those pixels, its
// header noting the integer type (CHeader::SetStoredIntegerType). kOk, or
// kNoMemory with the image unchanged.
int ReadBlanksAsNaN(CImage* image);

// Bytes of one element for the byte-order reversal: 2, 4, 8; 0 for types
// that need none (8) or are unknown.
int SwapBytes(ImageDataType type) noexcept;

}  // namespace lumivex::fits
