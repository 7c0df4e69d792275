// The file front of the image libraries (library qorios).
//
// CZylImageIO answers what kind of file a name denotes (the one table of
// image-file type codes below), gives the path and folder helpers that the
// front and its callers share, and dispatches every read to the format
// reader of the type (ImageReaders.h) with the read options of a CReadParam
// (ReadParam.h).
//
// Rules shared by every member:
// - All members are static; the class keeps no state.
// - Paths and names are UTF-8 texts of POSIX paths ("/" separates folders;
//   there are no drive or server parts and no length limit).
// - Extensions are compared without regard to ASCII case, and only the
//   file-name component (after the last "/") carries one: a full stop in a
//   folder name never makes an extension.
// - Flags are int 1 or 0; failures are results (0, an empty text), never
//   messages. ValidateDataType alone throws.
// - Recursive deletes and copies never follow symbolic links.
#pragma once

#include "qorios/Export.h"

#include "qorcim/Image.h"

#include <string>
#include <string_view>

// The image-file type codes: one plain int, 0 to 31.
namespace ImageFileType {
inline constexpr int kNone = 0;           // not an image type
inline constexpr int kBmp = 1;            // "bmp"
inline constexpr int kDib = 2;            // "dib"
inline constexpr int kFits = 3;           // "fit", "fits", "fts"
inline constexpr int kMutohMtf = 4;       // "mtf"
inline constexpr int kMutohBin = 5;       // "bin"
inline constexpr int kSbig = 6;           // any extension IsSbigType accepts
inline constexpr int kTiff = 7;           // "tif", "tiff"
inline constexpr int kJpeg = 8;           // "jpg", "jpeg"
inline constexpr int kGif = 9;            // "gif"
inline constexpr int kBitran = 10;        // "ccd", "drk", "flt", "fdk"
inline constexpr int kPng = 11;           // "png"
inline constexpr int kFitsUnsigned = 12;  // never from a name: FITS read as unsigned data
inline constexpr int kPhotoCd = 13;       // "pcd"
inline constexpr int kByteImage = 14;     // "raw": headerless raw pixel file
inline constexpr int kNef = 15;           // "nef"
inline constexpr int kCrw = 16;           // "crw", "cr2", "cr3"
inline constexpr int kRaf = 17;           // "raf"
inline constexpr int kOrf = 18;           // "orf"
inline constexpr int kPef = 19;           // "pef"
inline constexpr int kMrw = 20;           // "mrw"
inline constexpr int kArw = 21;           // "arw"
inline constexpr int kDng = 22;           // "dng"
inline constexpr int kTwain = 23;         // the whole name "_TWAIN_"
inline constexpr int kClipboard = 24;     // the whole name "_CLIPBOARD_"
inline constexpr int kAvi = 25;           // "avi"
inline constexpr int kMpeg = 26;          // "mpg", "mpeg"
inline constexpr int kMp4 = 27;           // "mp4"
inline constexpr int kQuickTime = 28;     // "mov", "qt"
inline constexpr int kWmv = 29;           // "wmv"
inline constexpr int kMpegTs = 30;        // "mts", "m2ts"
inline constexpr int kSer = 31;           // "ser"
}  // namespace ImageFileType

// The file-I/O result codes shared by the format libraries and the front.
namespace FileIoResult {
inline constexpr int kOk = 0;
inline constexpr int kCannotCreate = 2;
inline constexpr int kCannotOpen = 3;
inline constexpr int kReadError = 4;   // also: the helper program failed
inline constexpr int kWriteError = 5;  // also: bad input or options
inline constexpr int kNoMemory = 6;    // also: a failed conversion or hand-over
inline constexpr int kInvalidHeader = 7;
inline constexpr int kTypeNotHandled = 12;
inline constexpr int kNotSupported = 17;
inline constexpr int kClipboardEmpty = 20;
inline constexpr int kClipboardFailed = 21;
inline constexpr int kCancelled = 22;  // never shown
inline constexpr int kHelperMissing = 24;
inline constexpr int kDngConverterMissing = 26;
inline constexpr int kDngConverterTooOld = 27;
}  // namespace FileIoResult

class QORIOS_EXPORT CZylImageIO {
public:
    CZylImageIO() = default;
    virtual ~CZylImageIO() = default;

    // --- Type codes ---

    // The type code of a file name: 23 and 24 for the whole names "_TWAIN_"
    // and "_CLIPBOARD_", else by the extension of the file-name component
    // (0 without one, or for one not in the table).
    static int GetFileType(std::string_view name);
    // 1 when the extension (without its full stop) names an SBIG camera
    // file: it begins with "ST" or "SBIG", is "2K", is one of r, g, b, or is
    // all decimal digits.
    static int IsSbigType(std::string_view extension);
    // 1 for the saveable codes 1, 3, 4, 5, 6, 7, 8, 9, 11.
    static int IsFileFormatSaveable(int type);
    // The same test; fills the code's default extension (".fts" ...), or the
    // empty text when the code is not saveable. A null pointer gives 0.
    static int IsFileFormatSaveable(int type, std::string* extension);
    // Types 25 to 31.
    static int IsMovie(std::string_view name);
    // FITS holding one-plane colour-filter data, a TIFF that is Canon raw,
    // and types 14 to 22.
    static int IsRawFile(std::string_view name);
    // As IsRawFile, but FITS only from a consumer camera maker, and not 14.
    static int IsMakerRawFile(std::string_view name);
    // Can the program open this as an image: not for movies, 0, 14, 23, 24;
    // for 17 as IsReadable; else 1.
    static int IsQOSupportedImage(std::string_view name);
    // Fujifilm through the helper's format check (its 24 "helper missing"
    // counts as readable and is returned as it is); 19 to 22 through their
    // readers; every other code 1.
    static int IsReadable(std::string_view name);
    // A file (not a folder) that can be opened for reading.
    static int IsFileExist(std::string_view name);
    // A folder that can be listed.
    static int IsDirectoryExist(std::string_view name);

    // --- Paths ---

    // The folder part without its trailing "/" (the root keeps it: "/");
    // empty for a name without a folder or an empty input.
    static std::string GetPathName(std::string_view path);
    // The file name without its extension.
    static std::string GetBaseFileName(std::string_view path);
    // The file name with its extension.
    static std::string GetFileName(std::string_view path);
    // The extension with its leading full stop; empty when there is none.
    static std::string GetExtension(std::string_view path);
    // The text before the last "/", or the whole path when there is none.
    static std::string GetParentDirectroy(std::string_view path);
    // Replaces (or adds) the extension of the file-name component; a missing
    // leading full stop is supplied.
    static void SetExtension(std::string& path, std::string_view extension);

    // --- Folders ---

    // Creates the folder with every missing parent. 1 when the folder itself
    // was created by this call, 0 when it existed already or cannot be made.
    static int CreateDirectoryW(std::string_view path);
    // Removes the folder and everything below it. Symbolic links are removed
    // as links, never followed; a path that is itself a link is refused.
    // Errors on single entries are ignored; 1 when the folder itself went.
    static int DeleteDirectory(std::string_view path);
    // Copies everything below `source` into `target`. With overwrite 0 an
    // existing subfolder fails the copy and an existing file is skipped;
    // with 1 both are written over. Symbolic links are copied as links.
    // 0 at the first failure or when the source cannot be listed.
    static int CopyDirectory(std::string_view source, std::string_view target, int overwrite);
    // 0 when the name holds any of " * / : < > ? \ |.
    static int IsValidFileName(std::string_view name);
    // The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else
    // the home folder; empty when neither is known.
    static std::string GetMyDocumentPath();

    // --- Type sizes ---

    // 1, 2, 4, 8, 12, 14, 16, 24 as given; +-32 gives 32, +-64 gives 64;
    // anything else 0.
    static int AbsoluteBitCount(int bits);
    // 0, 8, 16, 32, -32, -64 unchanged; throws
    // lumivex::CUnsupportedDataTypeError for any other value.
    static ImageDataType ValidateDataType(ImageDataType type);
};
