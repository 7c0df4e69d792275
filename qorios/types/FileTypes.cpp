// Type codes of file names and the tests built on them.
#include "qorios/ZylImageIO.h"

#include "qorios/ImageReaders.h"
#include "helper/RawHelper.h"
#include "read/PathCheck.h"

#include "qorcim/LumivexException.h"
#include "qorfts/Fits.h"

#include <array>
#include <cctype>

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // above 0x7F can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The file-name component: everything after the last "/".
std::string_view FileComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct ExtensionRow {
    std::string_view extension;
    int type;
};

// Tested in this order; the SBIG test sits between "bin" and "tif" (see
// GetFileType), so an extension beginning "ST" is SBIG before any later name.
constexpr std::array kBeforeSbig{
    ExtensionRow{"bmp", ImageFileType::kBmp},      ExtensionRow{"dib", ImageFileType::kDib},
    ExtensionRow{"fit", ImageFileType::kFits},     ExtensionRow{"fits", ImageFileType::kFits},
    ExtensionRow{"fts", ImageFileType::kFits},     ExtensionRow{"mtf", ImageFileType::kMutohMtf},
    ExtensionRow{"bin", ImageFileType::kMutohBin},
};
// Rows match whole extensions, so their order here is free. A new row must not be an extension
// IsSbigType accepts, such as one beginning "st" or made of digits, because it would never be
// reached.
constexpr std::array kAfterSbig{
    ExtensionRow{"tif", ImageFileType::kTiff},      ExtensionRow{"tiff", ImageFileType::kTiff},
    ExtensionRow{"jpg", ImageFileType::kJpeg},      ExtensionRow{"jpeg", ImageFileType::kJpeg},
    ExtensionRow{"png", ImageFileType::kPng},       ExtensionRow{"nef", ImageFileType::kNef},
    ExtensionRow{"crw", ImageFileType::kCrw},       ExtensionRow{"cr2", ImageFileType::kCrw},
    ExtensionRow{"cr3", ImageFileType::kCrw},       ExtensionRow{"raf", ImageFileType::kRaf},
    ExtensionRow{"orf", ImageFileType::kOrf},       ExtensionRow{"pef", ImageFileType::kPef},
    ExtensionRow{"mrw", ImageFileType::kMrw},       ExtensionRow{"arw", ImageFileType::kArw},
    ExtensionRow{"dng", ImageFileType::kDng},       ExtensionRow{"gif", ImageFileType::kGif},
    ExtensionRow{"ccd", ImageFileType::kBitran},    ExtensionRow{"drk", ImageFileType::kBitran},
    ExtensionRow{"flt", ImageFileType::kBitran},    ExtensionRow{"fdk", ImageFileType::kBitran},
    ExtensionRow{"pcd", ImageFileType::kPhotoCd},   ExtensionRow{"raw", ImageFileType::kByteImage},
    ExtensionRow{"avi", ImageFileType::kAvi},       ExtensionRow{"mpg", ImageFileType::kMpeg},
    ExtensionRow{"mpeg", ImageFileType::kMpeg},     ExtensionRow{"mp4", ImageFileType::kMp4},
    ExtensionRow{"mov", ImageFileType::kQuickTime}, ExtensionRow{"qt", ImageFileType::kQuickTime},
    ExtensionRow{"wmv", ImageFileType::kWmv},       ExtensionRow{"mts", ImageFileType::kMpegTs},
    ExtensionRow{"m2ts", ImageFileType::kMpegTs},   ExtensionRow{"ser", ImageFileType::kSer},
};

}  // namespace

// Decides by the name alone and never opens the file; callers that need the content check it
// themselves.
int CZylImageIO::GetFileType(std::string_view name) {
    // These two names stand for sources that are not files and must match in full, ignoring case.
    if (EqualsNoCase(name, "_TWAIN_")) return ImageFileType::kTwain;
    if (EqualsNoCase(name, "_CLIPBOARD_")) return ImageFileType::kClipboard;
    // Cutting off the folders first keeps their dots out of the search: "run.1/frame" has no
    // extension and gives kNone.
    const std::string_view file = FileComponent(name);
    // The last dot counts, so "m31.fits.png" is a PNG. A name ending in a dot has an empty
    // extension, which matches nothing below.
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return ImageFileType::kNone;
    const std::string_view ext = file.substr(dot + 1);
    for (const auto& row : kBeforeSbig) {
        if (EqualsNoCase(ext, row.extension)) return row.type;
    }
    if (IsSbigType(ext)) return ImageFileType::kSbig;
    for (const auto& row : kAfterSbig) {
        if (EqualsNoCase(ext, row.extension)) return row.type;
    }
    return ImageFileType::kNone;
}

// Expects the extension without its dot. Beyond the named prefixes it accepts "2K", a single R, G
// or B in either case, and any run of digits, such as "001".
int CZylImageIO::IsSbigType(std::string_view extension) {
    if (StartsWithNoCase(extension, "ST") || StartsWithNoCase(extension, "SBIG")) return 1;
    if (EqualsNoCase(extension, "2K")) return 1;
    if (extension.size() == 1 && std::string_view("RrGgBb").find(extension[0]) != std::string_view::npos) return 1;
    // Must come before the loop, which would let an empty extension through as all digits.
    if (extension.empty()) return 0;
    for (const char c : extension) {
        if (c < '0' || c > '9') return 0;
    }
    return 1;
}

int CZylImageIO::IsFileFormatSaveable(int type) {
    std::string ignored;
    // The other overload returns 0 for a null pointer, so a throwaway string is passed to get the
    // real answer.
    return IsFileFormatSaveable(type, &ignored);
}

// Also hands back the extension to save with, set to empty for a type that cannot be saved. Each
// extension listed maps back to the same type in GetFileType; keep that true when adding one, or a
// saved file would be taken for another type.
int CZylImageIO::IsFileFormatSaveable(int type, std::string* extension) {
    if (!extension) return 0;
    const char* ext = nullptr;
    switch (type) {
        case ImageFileType::kBmp: ext = ".bmp"; break;
        case ImageFileType::kFits: ext = ".fts"; break;
        case ImageFileType::kMutohMtf: ext = ".mtf"; break;
        case ImageFileType::kMutohBin: ext = ".bin"; break;
        case ImageFileType::kSbig: ext = ".sbig"; break;
        case ImageFileType::kTiff: ext = ".tif"; break;
        case ImageFileType::kJpeg: ext = ".jpg"; break;
        case ImageFileType::kGif: ext = ".gif"; break;
        case ImageFileType::kPng: ext = ".png"; break;
        default: break;
    }
    *extension = ext ? ext : "";
    return ext ? 1 : 0;
}

int CZylImageIO::IsMovie(std::string_view name) {
    const int type = GetFileType(name);
    // Relies on the numeric order of the type codes: a new movie code has to lie between kAvi and
    // kSer.
    return type >= ImageFileType::kAvi && type <= ImageFileType::kSer ? 1 : 0;
}

// FITS and TIFF names do not tell raw data from finished images, so those files are examined;
// other types are judged by their code's range.
int CZylImageIO::IsRawFile(std::string_view name) {
    // Comes before the checks that take the path, so a refused name never reaches them.
    if (lumivex::qorios::PathRefusal(name)) return 0;
    const int type = GetFileType(name);
    const std::filesystem::path path{std::string(name)};
    if (type == ImageFileType::kFits) return CFits::CheckFitsRaw(path) ? 1 : 0;
    if (type == ImageFileType::kTiff) return lumivex::ImageReaders::CheckTiffRaw(path) ? 1 : 0;
    return type >= ImageFileType::kByteImage && type <= ImageFileType::kDng ? 1 : 0;
}

int CZylImageIO::IsMakerRawFile(std::string_view name) {
    if (lumivex::qorios::PathRefusal(name)) return 0;
    const int type = GetFileType(name);
    const std::filesystem::path path{std::string(name)};
    // A FITS file has to pass both tests, the general raw one first.
    if (type == ImageFileType::kFits) return CFits::CheckFitsRaw(path) && CFits::CheckFitsMakerRaw(path) ? 1 : 0;
    if (type == ImageFileType::kTiff) return lumivex::ImageReaders::CheckTiffRaw(path) ? 1 : 0;
    // Starts at kNef where IsRawFile starts at kByteImage, so a ".raw" byte image counts as raw
    // there but is not meant to by this lower bound.
    return type >= ImageFileType::kNef && type <= ImageFileType::kDng ? 1 : 0;
}

int CZylImageIO::IsQOSupportedImage(std::string_view name) {
    const int type = GetFileType(name);
    // Has no upper bound, unlike IsMovie, so any code from kAvi upward is turned down.
    if (type >= ImageFileType::kAvi) return 0;
    // RAF alone depends on the file itself; the remaining types are answered from the name.
    if (type == ImageFileType::kRaf) return IsReadable(name);
    switch (type) {
        case ImageFileType::kNone:
        case ImageFileType::kByteImage:
        case ImageFileType::kTwain:
        case ImageFileType::kClipboard: return 0;
        default: return 1;
    }
}

// Answers 1 unless a check says otherwise, so an unknown extension also gives 1. It does not tell
// whether the file exists.
int CZylImageIO::IsReadable(std::string_view name) {
    if (lumivex::qorios::PathRefusal(name)) return 0;
    const int type = GetFileType(name);
    const std::filesystem::path path{std::string(name)};
    if (type == ImageFileType::kRaf) return lumivex::qorios::CheckRawHelperFormat(path);
    if (type >= ImageFileType::kPef && type <= ImageFileType::kDng) {
        const auto reader = lumivex::ImageReaders::Get(type);
        // A reader that supplies no check of its own counts as able to read the file.
        return reader.isReadable ? reader.isReadable(path) : 1;
    }
    return 1;
}

// Negative counts mark floating-point samples and lose their sign: -32 gives 32. A count outside
// the list, such as -16, gives 0.
int CZylImageIO::AbsoluteBitCount(int bits) {
    switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24: return bits;
        case 32:
        case -32: return 32;
        case 64:
        case -64: return 64;
        default: return 0;
    }
}

// Returns the type unchanged or throws; it never substitutes another. DataTypeNone passes as
// valid.
ImageDataType CZylImageIO::ValidateDataType(ImageDataType type) {
    switch (type) {
        case DataTypeNone:
        case DataTypeInt8:
        case DataTypeInt16:
        case DataTypeInt32:
        case DataTypeReal32:
        case DataTypeReal64: return type;
        default: throw lumivex::CUnsupportedDataTypeError();
    }
}
