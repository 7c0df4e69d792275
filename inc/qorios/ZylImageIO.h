// The file front of the image libraries (library qorios_core).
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

#include "qorios_core/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CReadParam;
class CWriteParam;
class CZylImage;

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

class QORIOS_CORE_EXPORT CZylImageIO {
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
    // A file (not a folder) that can be opened for reading; the probe never
    // waits (a named pipe without a writer answers at once).
    static int IsFileExist(std::string_view name);
    // Why the front does not read the name ("通常のファイルではありません" for
    // a named pipe, a device or a folder; the NUL text for a name with an
    // embedded NUL), null when it may; a missing file is no refusal here.
    static const char* PathRefusal(std::string_view name);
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

    // --- Read dispatch ---
    //
    // The readers are those of ImageReaders.h. A reader's code 0 is success;
    // 22 (cancelled) ends the read silently; any other code is shown, when
    // showErrors is set, with FileioMsgBox (26 and 27 with the DNG message),
    // and for the camera-raw types 15, 16, 18, 19, 21, 22 a code 4 or 17 is
    // followed by the update hint. A type outside 1 to 24 gives 12. A reader
    // that throws a type error gives 7 (its text is shown with the code's
    // message), one that runs out of memory 6. Progress goes to the thread's
    // main window unless the read is quiet. Results are 1 read, 0 failed;
    // the image is emptied first and left empty or partly filled on failure.

    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The core dispatch by the options' type code. loadRawOptions fills the
    // camera-raw options from the type's settings section first; withHistory
    // verifies a restored history's payload and computes the open node's
    // file digest after the read.
    static int ReadImageFile(const ManagerPtr& manager, CImage* image, const std::string& path, CReadParam* param,
                             int showErrors, int quiet, int loadRawOptions, int withHistory);
    // Only the header, size and type (types 13, 14, 23, 24: 0 silently).
    static int ReadHeaderFile(CImage* image, const std::string& path, CReadParam* param, int showErrors);
    // A reduced preview, recorded as "open_preview".
    static int ReadViewImageFile(const ManagerPtr& manager, CImage* image, const std::string& path, CReadParam* param,
                                 int showErrors, int quiet, int previewOption);
    // Resets the processing state (CZylImage::Init) and reads the header.
    static int ReadHeader(CZylImage* image, std::string path, CReadParam* param, int showErrors);
    // A preview converted to `type`; *autoLevel = GetAutoLevel().
    static int ReadViewImage(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                             ImageDataType type, int* autoLevel, int showErrors, int quiet, int previewOption);
    // The normal open: read, convert to `type` (ChangeBits; a failure shows
    // code 6 whatever showErrors says), automatic colour for a colour image
    // when the options ask (RawAutoStretch), and the automatic-levels answer.
    static int ReadFile(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                        ImageDataType type, int* autoLevel, int showErrors, int withHistory);
    // A self-contained open: options from the name, an "open" history entry
    // and automatic levels ("auto_level_adjustment") when the image has no
    // levels of its own; empty on failure.
    static std::shared_ptr<CZylImage> ReadFile(const ManagerPtr& manager, std::string path, ImageDataType type,
                                               int* autoLevel, int showErrors);
    // Camera raw as raw data (RawType 2), without the settings' raw options.
    static int ReadFileRaw(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                           ImageDataType type, int* autoLevel, int showErrors, int withHistory);
    // As ReadFile, developing one-plane mosaic FITS or TIFF data to colour
    // first (the mosaic development of ImageReaders.h).
    static int ReadFileAutoColor(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                                 ImageDataType type, int* autoLevel, int showErrors);
    // Converts to `type` (level mapping Auto) and then, for real types only,
    // folds BSCALE and BZERO into the values once (scale 1 and offset 0
    // afterwards); integer types keep their scale and offset. 1 or 0.
    static int ChangeBits(CZylImage* image, ImageDataType type, int quiet);
    // Dark subtraction and flat division of Bitran frames; a frame that
    // cannot be read leaves the image as it is (result 1).
    static int BitranDarkClb(const ManagerPtr& manager, CZylImage* image, const std::string& darkPath, int darkOption,
                             WindowHandle window, const char* caption);
    static int BitranFlatClb(const ManagerPtr& manager, CZylImage* image, const std::string& flatPath, int flatOption,
                             const std::string& flatDarkPath, int flatDarkOption, WindowHandle window,
                             const char* caption);
    // Header facts of a file: camera (detector of an astronomical camera,
    // else the camera model), size, exposure and temperature (0 when absent).
    // 0 for a missing file and when the header cannot be read (outputs then
    // untouched).
    static int ReadHeaderData(const std::string& path, std::string& cameraName, int* width, int* height, int* planes,
                              double* exposure, double* temperature);
    static int CheckFitsRaw(const std::string& path);
    static int CheckFitsMakerRaw(const std::string& path);
    static int CheckTiffRaw(const std::string& path);
    // Is a preview read of this camera-raw file an embedded preview.
    static int IsReadViewImage(const std::string& path, int previewOption);
    // The same for the file an image came from; 0 for a null image.
    static int IsReadViewImage(const CImage* image, int previewOption);

    // --- Read options ---

    // The camera-raw part of the options from "Dialog\LoadNef" ... sections.
    static void ReadLoadNefParam(CReadParam* param);
    static void ReadLoadCrwParam(CReadParam* param);
    static void ReadLoadRafParam(CReadParam* param);
    static void ReadLoadOrfParam(CReadParam* param);
    static void ReadLoadPefParam(CReadParam* param);
    static void ReadLoadMrwParam(CReadParam* param);
    static void ReadLoadArwParam(CReadParam* param);
    static void ReadLoadDngParam(CReadParam* param);
    // The settings section of a camera-raw file's options (types 15 to 22):
    // 1 with `section` set, else 0 with `section` untouched.
    static int GetRawFileReg(const std::string& path, std::string& section);
    // General "AutoLevelOnOpen", default 1.
    static int GetAutoLevel();
    // Asks for the Photo CD resolution (IO "PcdResolution"); 1 OK, 0 cancel.
    static int GetLoadPcdParam(const std::string& path, CReadParam* param);
    // Asks for the headerless raw layout; 1 OK, 0 cancel (options untouched).
    static int GetLoadRawParam(const std::string& path, CReadParam* param);
    // Shows the DNG converter message of code 26 or 27; 1.
    static int OpenDlgDngMessage(int code, const std::string& path);

    // --- The raw helper program ---
    //
    // Fujifilm files that the in-process reader cannot decode and every
    // Olympus file are read by the helper program "qoxior" in the folder
    // "QoxDll" beside this library (IO "RawHelperPath" names another),
    // started once per request with an argument vector (never a shell; the
    // arguments are listed in helper/RawHelper.cpp, the request id last),
    // waited for with the time limit of IO "RawHelperTimeout" (seconds,
    // default 600; 0 waits without limit) and answered through CSharedMem
    // under the request's own id.
    // Codes: 0; 4 bad operation, helper failure or time-out (the helper is
    // then ended); 6 shared-memory failure; 24 helper missing; 26 and 27 as
    // the helper ends.

    static std::string GetRawHelperPath();
    // Operations 1 header, 2 preview, 3 image.
    static int RunRawHelper(int operation, int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                            int colorAuto, int rawType, int rawDirect, CImage* dark, WindowHandle progressWindow,
                            const char* caption, int previewOption);
    static int ReadHeaderByHelper(int maker, CImage* image, const std::string& path);
    static int ReadViewImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                     WindowHandle window, const char* caption, int previewOption);
    static int ReadImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                 int colorAuto, int rawType, int rawDirect, CImage* dark, WindowHandle window,
                                 const char* caption);
    // The Fujifilm format check: 1 readable, 0 not, 24 helper missing.
    static int CheckRawHelperFormat(const std::string& path);
    static int IsReadableByHelper(const std::string& path);
    // --- Write dispatch ---
    //
    // Two families. The option-set family takes a CWriteParam (WriteParam.h):
    // a caller fills it or lets the front ask (m_bShowDialog), and
    // m_bQuiet makes every failure silent (values beyond a FITS type's
    // range are still asked about before anything is written). The plain
    // family takes a show-dialog flag: with it each writer shows its option
    // dialog, without it the options come from section IO or, with
    // "SaveRegFileFormat" off, from the format the image was read from; its
    // failures are always shown.
    // Results are 1 written (or options set), 0 not.
    //
    // The image given is never converted: a format that needs another pixel
    // type writes a converted copy. FITS holds 16 and 32-bit integers signed,
    // so an unsigned image of those widths goes as its signed copy, the
    // offset folded into BZERO by the image's own BSCALE, also where a save
    // keeps the image's own type (-32 does): every value comes back. A
    // successful write records the file name and the format text in the image
    // (an SBIG write records nothing); a failed one leaves the target file and
    // the image's records as they were.
    // A stored option value outside its set counts as missing.
    //
    // A save back onto the file the image came from or was last saved to
    // keeps that file's data: TIFF and PNG of integer samples, at an integer
    // depth that holds every stored value, are written with the values
    // themselves rather than the display rendering; and where the options
    // are asked (plain family, showDialog), a save that would leave the file
    // with less than it holds (a narrower depth, its alpha plane or
    // transparency, its later pages) asks first, No the default, and No
    // writes nothing (result 0).
    //
    // A signed file stays signed. A save back without the options (plain
    // family, no showDialog) writes TIFF and PNG at the file's own depth and
    // sample format, whatever the stored options say (they are for new
    // files), with the values themselves where they fit; where they do not
    // and the file holds the image's data, TIFF takes them in its real form.
    // What even that loses (data beyond a PNG's depth, alpha, transparency,
    // later pages) is asked about first, No the default, as
    // GetPlainSaveLosses names it.

    // What a save without the options of `image` onto `path` would lose of
    // the image's own file, each loss as the question names it; empty for
    // any other target and when the file keeps everything.
    static std::vector<std::string> GetPlainSaveLosses(const CImage* image, const std::string& path);
    // What a save without the options of `image` onto `path`, a FITS file
    // other than the image's own, would lose: with no stored form of its
    // type that holds every value (the image's own scale, the type plain, its
    // form of the other sign), the values its conversion at the remembered
    // level would give back moved by a unit or more (clipped to the range's
    // ends or spread over it), measured on the copy that save writes and
    // named as the question before such a save names them; empty for any
    // other save. The fractions of real samples an integer type drops are
    // not named. For any FITS target (the image's own file too), first the
    // header's text the file cannot hold: bytes outside printable ASCII,
    // which the write puts out as "?", as 「ヘッダーの ASCII 以外の文字
    // (OBJECT)」 with the keywords of their cards.
    static std::vector<std::string> GetPlainSaveNewFileLosses(const CImage* image, const std::string& path);
    // What any image written over the file at `path` loses of it: its alpha
    // plane or transparency, its later pages.
    static std::vector<std::string> GetOverwriteLosses(const std::string& path);
    // The question before a run that writes over several files: each file
    // with its losses.
    static std::string OverwriteLossText(const std::vector<std::pair<std::string, std::vector<std::string>>>& files);
    // While one lives, a save without the options asks nothing about what
    // GetOverwriteLosses names: the batch that holds it asked about its
    // sources before its first write.
    class QORIOS_CORE_EXPORT AcceptedOverwriteLosses {
    public:
        AcceptedOverwriteLosses();
        ~AcceptedOverwriteLosses();
        AcceptedOverwriteLosses(const AcceptedOverwriteLosses&) = delete;
        AcceptedOverwriteLosses& operator=(const AcceptedOverwriteLosses&) = delete;
    };

    // While one lives, a save that would lose what its question names
    // (values GetPlainSaveNewFileLosses names, header text a FITS header
    // cannot hold) asks once for each kind of loss (LossKind), naming the
    // file whole: a Yes covers the kinds its question named, and a later
    // save that would lose something of another kind asks again. A batch
    // that holds one for its run asks once per kind.
    // Refused: an answer was No (every later such save of the scope writes
    // nothing, unasked); RefusedLoss: what the refused question asked about
    // (as 「16 ビット整数に収まらない値」), empty unless refused.
    // LossKind: the kind of a question's line: the line without what it
    // gives in brackets and without its counts (「未定義のピクセル 3 個」 is
    // of the kind of 「未定義のピクセル 12 個」); a clip keeps its type's
    // bits (「8 ビット整数に収まらない値」 is more than 16 bits leave out),
    // a rounding does not (whole numbers drop the same fractions at every
    // width).
    class QORIOS_CORE_EXPORT OneValueLossQuestion {
    public:
        OneValueLossQuestion();
        ~OneValueLossQuestion();
        OneValueLossQuestion(const OneValueLossQuestion&) = delete;
        OneValueLossQuestion& operator=(const OneValueLossQuestion&) = delete;
        [[nodiscard]] static bool Refused();
        [[nodiscard]] static std::string RefusedLoss();
        [[nodiscard]] static std::string LossKind(const std::string& line);
    };

    static int WriteImageFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteImageFile(CZylImage* image, const std::string& path, int showDialog);
    // Without dialogs; the pixel type applies to FITS only.
    static int WriteImageFileBpp(CZylImage* image, const std::string& path, ImageDataType type);
    // Asks for the options of the name's type (1 with nothing asked for a
    // type without options).
    static int SetWriteImageParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteFitsParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteMutohParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteSbigParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteTiffParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteJpegParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteBmpParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWritePngParam(CZylImage* image, const std::string& path, CWriteParam* param);
    static int SetWriteGifParam(CZylImage* image, const std::string& path, CWriteParam* param);
    // 1 when the type is saveable and the options are valid for it.
    static int CheckWriteParam(int type, const CWriteParam* param);
    // 2 when every plane's level gamma is exactly 1, else 3.
    static ImageChangeBitsLevel GetBitsLevel(const CImage* image);
    static int WriteClipboard(CZylImage* image);
    static int WriteClipboard(CZylImage* image, CWriteParam* param);

    // The format writers, option-set and plain forms.
    static int WriteFitsFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteFitsFile(CImage* image, const std::string& path, int showDialog);
    static int WriteFitsFile(CImage* image, const std::string& path, int showDialog, ImageDataType type);
    static int WriteSbigFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteSbigFile(CZylImage* image, const std::string& path, int showDialog);
    // Kind 1 MTF, 0 BIN.
    static int WriteMutohFile(CZylImage* image, const std::string& path, int kind, CWriteParam* param);
    static int WriteMutohFile(CImage* image, const std::string& path, int kind, int showDialog);
    static int WriteTiffFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteTiffFile(CZylImage* image, const std::string& path, int showDialog);
    static int WriteJpegFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteJpegFile(CZylImage* image, const std::string& path, int showDialog);
    static int WritePngFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WritePngFile(CZylImage* image, const std::string& path, int showDialog);
    static int WriteBmpFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteBmpFile(CZylImage* image, const std::string& path, int showDialog);
    static int WriteGifFile(CZylImage* image, const std::string& path, CWriteParam* param);
    static int WriteGifFile(CZylImage* image, const std::string& path, int showDialog);

protected:
    // Converts (asking only when allowed) and writes FITS of `type`.
    static int DoWriteFitsFile(CImage* image, const std::string& path, int askAllowed, ImageDataType type);
};
