// The FITS reader and writer of the program (library qorfts).
//
// CFits reads the primary header and image of a FITS file into a CImage and
// writes a CImage back: the mandatory cards, every other card of the image's
// header, the program's own QO- cards (image type, display levels, source bit
// depth, colour-filter pattern, white-balance gains, camera maker and model)
// and the processing history as HISTORY cards, then big-endian pixels padded
// to whole 2880-byte blocks. Extensions after the primary image are ignored.
//
// Results are the file-I/O codes shared with the file front (FitsResult).
// A file that cannot be read never throws out of the readers: an unsupported
// BITPIX, QO-ORGBP or capture-program version gives kInvalidHeader, and the
// quick tests CheckFitsRaw and CheckFitsMakerRaw answer 0 for it.
//
// Card bytes: a card read from a file is kept in the image's header as its
// 80 bytes, whatever they are. The writer puts out each byte outside
// printable ASCII (0x20 to 0x7E) as "?", so every file written is valid FITS;
// printable cards are written back as the same 80 bytes. Cards are cut and
// padded by bytes. Numbers are read and written in the "C" locale.
//
// Undefined pixels: integer data whose stored value is the BLANK card's
// open as NaN in a real image; a save to an integer type writes NaN pixels
// as a BLANK value (CFits::SetBlankPixels readies the converted copy), a
// real save writes them as NaN and no BLANK card. Every pixel of an integer
// image is defined: its save writes no BLANK card, whatever card its header
// carries from the file it came from, unless the image is such a readied
// copy (CHeader::GetUndefinedMark).
//
// Row order: image line 0 is the top of the picture. A bottom-up read or
// write puts the image's last line first in the file; a ROWORDER card whose
// value is TOP-DOWN cancels a bottom-up request (ResolveBottomUp). A read
// notes the order it took in the image's header (CHeader::
// SetFitsRowsBottomUp), and the file front's saves write that order.
//
// Progress: every operation that takes a progress target and caption sends
// WM_PROGRESS to the target (none for the null target).
//
// CFits keeps no state; every member is static. All work, the kernels
// included, runs on the calling thread.
#pragma once

#include "qorfts/Export.h"

#include "qorcim/Image.h"
#include "platform/WinTypes.h"
#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a one-plane image is taken: decided from the cards, never as mosaic
// data, or always as mosaic data. Registered as "FitsPlaneMethod".
enum class FITS_ONEPLANEIMAGETYPE_METHOD : std::int32_t {
    AUTO = 0,
    FORCE_MONO = 1,
    FORCE_RAW = 2,
};

// The file-I/O result codes that the FITS functions return.
namespace FitsResult {
inline constexpr int kOk = 0;
inline constexpr int kCannotCreate = 2;   // the file cannot be created
inline constexpr int kCannotOpen = 3;     // the file cannot be opened
inline constexpr int kReadError = 4;      // a read fails or the file ends early
inline constexpr int kWriteError = 5;     // a write fails, or bad input
inline constexpr int kNoMemory = 6;       // memory cannot be had
inline constexpr int kInvalidHeader = 7;  // the header is not one we can read
inline constexpr int kNotSupported = 17;  // no logical SIMPLE, or NAXIS not 1-3
}  // namespace FitsResult

// An open file with 64-bit positions (the FITS functions' file argument).
// Reads and writes are exact: a short transfer is a failure. Move-only; the
// descriptor is closed at destruction.
class QORFTS_EXPORT CFitsFile {
public:
    CFitsFile() = default;
    ~CFitsFile();
    CFitsFile(CFitsFile&& other) noexcept;
    CFitsFile& operator=(CFitsFile&& other) noexcept;
    CFitsFile(const CFitsFile&) = delete;
    CFitsFile& operator=(const CFitsFile&) = delete;

    // For reading; false when the file cannot be opened (or is a folder).
    [[nodiscard]] bool OpenRead(const std::filesystem::path& path);
    // A new file for writing that must not exist yet; false when it exists
    // or cannot be created. Permissions 0666 less the process umask.
    [[nodiscard]] bool CreateNew(const std::filesystem::path& path);
    // An existing file for writing, emptied first (a save's temporary file,
    // whose mode was chosen when it was made); false when it cannot be
    // opened or is a folder.
    [[nodiscard]] bool OpenWrite(const std::filesystem::path& path);

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // The current position, advanced by Read and Write.
    std::int64_t Position() const noexcept { return position_; }
    [[nodiscard]] bool Seek(std::int64_t position);
    // The file's size in bytes; -1 when it is not a regular file.
    std::int64_t Size() const;

    // Exactly `bytes` bytes at the current position; false on a short read
    // or an error (the position is then unspecified).
    [[nodiscard]] bool Read(void* buffer, std::int64_t bytes);
    // Exactly `bytes` bytes at `offset`; the position does not move.
    [[nodiscard]] bool ReadAt(void* buffer, std::int64_t bytes, std::int64_t offset) const;
    // All `bytes` bytes at the current position.
    [[nodiscard]] bool Write(const void* buffer, std::int64_t bytes);
    // Data and metadata on the disk.
    [[nodiscard]] bool Sync();
    // Closes the file; false when closing reports an error. Closing a file
    // that is not open succeeds.
    [[nodiscard]] bool Close();
    // The system's error (errno) of the last call that failed on the system's
    // word (ENOSPC for a full disk, EFBIG past the size limit), 0 while none
    // has; a save's box names it.
    int Error() const noexcept { return error_; }

private:
    // Keeps `error` as the cause; false.
    bool Failed(int error) noexcept;

    int fd_ = -1;
    std::int64_t position_ = 0;
    int error_ = 0;
};

class QORFTS_EXPORT CFits {
public:
    using Method = FITS_ONEPLANEIMAGETYPE_METHOD;
    using WindowHandle = lumivex::msg::WindowHandle;
    using ManagerPtr = std::shared_ptr<CVmManager>;

    // Header blocks (2880 bytes each) read before a header without END is
    // refused.
    static constexpr int kMaxHeaderBlocks = 10000;
    static constexpr std::int64_t kBlockBytes = 2880;
    static constexpr int kCardBytes = 80;

    CFits() = default;

    // --- Header ---

    // Reads the primary header of the file into `image` (see the internal
    // form); 3 when the file cannot be opened. No pixels are allocated; the
    // target and caption are not used.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, Method method,
                                        WindowHandle target = {}, const char* caption = nullptr);
    // Reads the header blocks from the start of the file up to the END card:
    // the image's description and header first take a new image's values
    // (CImage::ResetReadFacts), then every card but END is appended to the
    // header and sets the image's type, size, scaling, one-plane type and
    // camera facts; leaves
    // the file at the first data byte. The first card must be SIMPLE and END
    // must come within kMaxHeaderBlocks blocks (7 otherwise); 4 for a block
    // that cannot be read whole; 7 for an invalid header, 17 for SIMPLE
    // without a logical value or NAXIS outside 1-3. The cards parsed before
    // a failure stay in the header.
    [[nodiscard]] static int ReadHeader(CImage* image, CFitsFile& file, Method method);
    // Interprets one card (80 bytes, or fewer) and appends it to the header:
    // 0, 7 (also for an axis length above INT_MAX) or 17. Throws lumivex::CUnsupportedDataTypeError for a BITPIX
    // outside 0, 8, 16, 32, -32, -64 (the card is then not appended).
    [[nodiscard]] static int ParseHeaderRecord(CImage* image, std::string_view card);
    // The QO-LMINn, QO-LMAXn and QO-LGMMn cards into the planes' levels;
    // nonzero when a minimum or maximum card was found. The levels must be
    // allocated for the image's planes.
    static int SetLumivexLevel(CImage* image);
    // CBLACK and CWHITE as every plane's levels, only when both exist;
    // nonzero then.
    static int SetSpecialLevel(CImage* image);
    // Decides whether a one-plane image is monochrome, Bayer or honeycomb
    // data from its header cards, and takes the source bit depth from
    // QO-ORGBP (any image). Throws lumivex::CUnsupportedSourceTypeError for a
    // QO-ORGBP outside the source types and std::out_of_range for a
    // capture-program version beyond 32 bits.
    static void SettingOnePlaneImageType(CImage* image, Method method);

    // 1 when the file is one-plane colour-filter data (a BAYERPAT or QO-CFAPT
    // card and no NAXIS of 3), else 0; 0 also for an unreadable file.
    static int CheckFitsRaw(const std::filesystem::path& path);
    // 1 when CheckFitsRaw holds and the INSTRUME card names a consumer
    // camera maker (any case), else 0.
    static int CheckFitsMakerRaw(const std::filesystem::path& path);

    // --- Pixels ---

    // Reads a whole FITS file, or the part `rect` (image coordinates, right
    // and bottom exclusive) when it is given and not empty; the rectangle is
    // clipped to the image (5 when nothing is left) and the image gets the
    // rectangle's size. Sets the levels from the file (or the defaults),
    // records an "open_fits" history step and, when the History setting
    // InheritHistory is on, restores the history stored in the file; with
    // `verifyPayload` a stored history whose pixel digest differs from the
    // pixels read gets an "external_edit" step on top. `isSigned` is stored
    // as the image's signed flag. Integer data holding the value of the
    // file's BLANK card become a real image (-32 for 8 and 16 bits, -64 for
    // 32) of the same stored values with NaN for those pixels; the stored
    // history's pixel digest is checked against the pixels as the file holds
    // them. Codes of the header, 4 for pixel data that
    // cannot be read (the history then stays unrecorded), 6 when memory
    // cannot be had.
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int isSigned, int bottomUp, const lumivex::Rect* rect, Method method,
                                  int verifyPayload, WindowHandle target = {}, const char* caption = nullptr);
    // A reduced image for previews: with `scaleMode` 0 `size` is the wanted
    // width in pixels, else a scale factor below 1; every r-th pixel of every
    // r-th row, r = width / size or 1 / size cut to an integer. A size of 0
    // (or one that asks for no reduction) reads the full image. No history.
    // BLANK pixels become NaN as in Read.
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           int isSigned, int bottomUp, Method method, int scaleMode, double size,
                                           WindowHandle target = {}, const char* caption = nullptr);
    // Reads the pixel data of an image whose type and size are set, from the
    // file's current position (the data start); `reverse` turns big-endian
    // file values into memory values. 4, 5 (a rectangle clipped to nothing)
    // or 6 on failure. The file's position afterwards is unspecified.
    [[nodiscard]] static int ReadImage(const ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse,
                                       int bottomUp, const lumivex::Rect* rect, WindowHandle target = {},
                                       const char* caption = nullptr);
    // Reads every `ratio`-th pixel of every `ratio`-th row into an image whose
    // width and height were already reduced; the source is `sourceWidth`
    // wide and GetOrgHeight() high.
    [[nodiscard]] static int ReadImage2(const ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse,
                                        int bottomUp, int sourceWidth, int ratio, WindowHandle target = {},
                                        const char* caption = nullptr);
    // destination[x] = source[x * ratio] for x below destinationCount, for
    // elements of the type's width (8, 16, 32, -32, -64; other types do
    // nothing). Nothing is written when the source does not hold
    // (destinationCount - 1) x ratio + 1 elements.
    static void ReadThin(std::uint8_t* destination, int destinationCount, const std::uint8_t* source, int sourceCount,
                         ImageDataType type, int ratio);
    // Reverses the bytes of each of `count` elements of the type (8 and
    // other types: nothing), in place or from `source` into `destination`
    // (which must not overlap).
    static void ReverseByteOrderBuffer(std::uint8_t* buffer, ImageDataType type, std::int64_t count);
    static void ReverseByteOrderBuffer(std::uint8_t* destination, const std::uint8_t* source, ImageDataType type,
                                       std::int64_t count);
    // One line of one plane, or every line of every plane, in place.
    static void ReverseByteOrderLine(CImage* image, int line, int plane);
    static void ReverseByteOrderPage(CImage* image);
    static void ByteSwap(std::uint8_t* a, std::uint8_t* b) noexcept;

    // --- Writing ---

    // Saves the image as a FITS file (bottom-up as ResolveBottomUp gives).
    // The data go to a new file in the target's folder, which replaces the
    // target only when everything was written and flushed; on failure it is
    // removed and an existing target stays as it was. 2 when the file cannot
    // be created (or the existing target is not writable), 5 for a failed
    // write or an image without pixels, 6 when a buffer cannot be had;
    // `error`, when given, gets the system's cause of a 2 or 5 (errno; 0 where
    // none is known, and after a success).
    // Throws lumivex::CUnsupportedSourceTypeError for a source type outside
    // the list (only a corrupted image has one).
    [[nodiscard]] static int Write(CImage* image, const std::filesystem::path& path, int bottomUp,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);
    // The keywords of the cards a write of `image` would carry with bytes
    // outside printable ASCII, which it writes as "?" (text another program
    // wrote as UTF-8, say): the header's cards the write copies and the
    // camera names' cards, each keyword once, in header order; a card
    // without a keyword as "(キーワードなし)". Empty when every byte
    // written is printable.
    static std::vector<std::string> UnprintableCardKeywords(const CImage& image);
    // The HDUs after a file's primary HDU. `offset` is the first byte after
    // the primary's data and their padding (as BITPIX and NAXISn give it),
    // `bytes` the size of everything from there to the file's end. `whole`:
    // those bytes are extension HDUs one after the other, each beginning
    // with an XTENSION card, its header ended by END and its data (from
    // BITPIX, NAXISn, PCOUNT and GCOUNT) there in whole 2880-byte blocks,
    // the last ending at the file's end; otherwise the last `unread` bytes
    // could not be measured so. `names`: the EXTNAME of each extension whose
    // header was read (empty for one without), whole or not.
    struct Extensions {
        std::int64_t offset = 0;
        std::int64_t bytes = 0;
        bool whole = true;
        std::int64_t unread = 0;
        std::vector<std::string> names;
    };
    // Measures the file's extensions into `out`: 0 (`bytes` 0 for a file of
    // the primary HDU alone), 3 when the file cannot be opened, 7 when the
    // primary header is not one whose size can be read.
    [[nodiscard]] static int ReadExtensions(const std::filesystem::path& path, Extensions& out);
    // Write, with the HDUs `carried` names (measured whole by ReadExtensions
    // in the file at `path`, which is still that file) copied unchanged
    // after the new primary HDU, whose header then says EXTEND = T. The copy
    // is read from the target before the new file replaces it; a read that
    // fails, or a target whose size is no longer the one measured, fails the
    // save (4) and keeps the target.
    [[nodiscard]] static int WriteKeepingExtensions(CImage* image, const std::filesystem::path& path, int bottomUp,
                                                    const Extensions& carried, WindowHandle target = {},
                                                    const char* caption = nullptr, int* error = nullptr);
    // The header blocks at the file's position; 0 or 5. Stores the payload
    // digest in the head node of the history it writes. The new history
    // block replaces the stored blocks it continues (the one the history was
    // restored from, or the one its snapshot id names); other blocks stay. A
    // history that cannot be written as a block writes none and replaces
    // nothing.
    [[nodiscard]] static int WriteHeader(CImage* image, CFitsFile& file);
    // The pixel data; `reverse` writes memory values big-endian, `pad` fills
    // the last block with zero bytes. 0, 5 or 6.
    [[nodiscard]] static int WriteImage(CImage* image, CFitsFile& file, int reverse, int pad, int bottomUp,
                                        WindowHandle target = {}, const char* caption = nullptr);
    // What readying an integer copy would change of its defined pixels: when
    // they hold every stored value of the type but 0, the `pixels` of stored
    // value `value` move to `movedTo`, one step inwards, so that `value` can
    // mark the undefined ones.
    struct BlankMove {
        std::int64_t value = 0;
        std::int64_t movedTo = 0;
        std::uint64_t pixels = 0;
    };
    // Readies `converted`, an integer copy of the real image `source` of the
    // same shape, for a save: each pixel whose source pixel is NaN gets one
    // stored value that no other pixel holds, named by a BLANK card in the
    // copy's header: the first of these that no other pixel holds: the
    // BLANK value of the file the source came from when the copy has that
    // file's BITPIX, the type's lowest stored value, its highest, the lowest
    // free one; never 0 (astropy reads a BLANK of 0 as none). When the
    // pixels hold every value of the type, no value is free: `move` (when
    // given) says what marking the NaN pixels by the first of these would
    // change, and only with `moveDefined` do the pixels on it move one step
    // inwards and it marks the NaN pixels; without, the copy is left without
    // a BLANK card and not to be written. Without NaN in the source, and
    // for an integer source (whose pixels are all defined), the copy's
    // BLANK cards go. The copy's header notes the value that marks its
    // undefined pixels (CHeader::SetUndefinedMark), which alone makes the
    // writer write a BLANK card. False when the shapes differ or memory
    // runs out.
    [[nodiscard]] static bool SetBlankPixels(const CImage& source, CImage* converted, bool moveDefined,
                                             std::optional<BlankMove>* move = nullptr);
};

// The image's ROWORDER card reads TOP-DOWN (any case).
QORFTS_EXPORT bool IsTopDownRowOrder(const CImage* image);
// 1 when `requested` is nonzero and the image is not marked top-down, else 0.
QORFTS_EXPORT int ResolveBottomUp(const CImage* image, int requested);
// The bottom-up request of a FITS save of the image: the order its rows were
// read in when they come from a FITS file (so that a file read and saved
// keeps its rows and the pixel coordinates of its plate solution), else
// `setting`. Write still applies ResolveBottomUp to it.
QORFTS_EXPORT int SaveRowsBottomUp(const CImage* image, int setting);

namespace lumivex {

// The FITS name of a colour-filter pattern code ("RGGB" ... "GRGB"); empty
// for a code without one.
QORFTS_EXPORT std::string_view FitsCfaPatternName(int code) noexcept;

// The gain text of the white-balance cards: "%.*G" at the largest precision
// from 15 down that fits 20 characters, right-aligned in 20.
QORFTS_EXPORT std::string FormatGainValue(double value);

}  // namespace lumivex
