// The SBIG camera file reader and writer (library qorsbg, our own code).
//
// CSbig reads and writes the frames of the SBIG cameras: the 16-bit files
// of the ST-5 to STT cameras, normal or compressed, and the 8-bit ST-4
// format. A 16-bit file is a 2048-byte text header of "Key = value" lines,
// each ending in LF CR, the first naming the camera ("ST-7 Image", or "ST-7
// Compressed Image"), closed by "End", Ctrl-Z and zero padding; then the
// rows from the top, 16-bit little-endian. A compressed row starts with its
// byte length: two bytes a pixel means the row is stored raw; otherwise the
// first pixel is a 16-bit value, each next one a signed byte added to the
// one before, and the byte 0x80 brings a 16-bit value of its own. An ST-4
// file is 192 x 165 bytes of pixels, rows from the top, then a 192-byte text
// trailer that starts with "v".
//
// The image gets one unsigned plane (16 bits, or 8 for the ST-4) and one
// header card per header line, "COMMENT [ST-7] Key = value", whose bracket
// text names the camera as the save dialog does; GetSbigType reads the flag
// back from it. The format text is "SBIG ST-7", with " (圧縮)" for a
// compressed file.
//
// Every member returns a file-I/O result code: 0 success, 2 the file cannot
// be created, 3 cannot be opened, 5 a failed write or bad input, 6 no
// memory, 7 a header or row data that cannot be decoded (no "End" within the
// header, a line without its terminator, Height or Width missing, zero or
// above 65535, rows past the file's end, a row length above the raw row, a
// difference or escape past its row, a running value outside 16 bits, an
// ST-4 file of another size). Sizes go through lumivex::CheckedImageBytes
// before anything is allocated.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
#pragma once

#include "qorsbg/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class QORSBG_EXPORT CSbig {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The subtype's top bit asks Write for compressed rows.
    static constexpr unsigned long kCompressionBit = 0x80000000UL;
    // The ST-4 subtype and its fixed frame.
    static constexpr unsigned long kSt4 = 1;
    static constexpr int kSt4Width = 192, kSt4Height = 165;
    static constexpr int kHeaderBytes = 2048;

    // The whole frame, recorded as "open_sbig".
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // Size, type and header cards without pixels; records nothing.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // One plane of unsigned 8-bit pixels (subtype 1, 192 x 165 only) or 16-bit
    // pixels (any other subtype; signed values below 0 are written as 0),
    // compressed when the subtype's top bit is set. The image's own SBIG
    // cards other than the size are written back into the header as far as
    // they fit. 0, 2 (cannot create), 5 (bad image or failed write or close);
    // `error`, when given, gets the system's cause of a failed write or
    // close (errno; 0 where none is known, and after a success).
    [[nodiscard]] static int Write(const CImage* image, const std::filesystem::path& path, unsigned long subtype,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);

    // The subtype flag of the image's SBIG cards; 0 when it has none.
    static unsigned long GetSbigType(const CImage* image);
    // 1 when the extension (without its full stop, any case) is one of the
    // subtype's own or "SBIG", which goes with every subtype.
    static int IsSbigType(unsigned long subtype, const std::string& extension);
    // 1 unless the subtype is the ST-4 and the image is not 192 x 165.
    static int IsWritable(const CImage* image, unsigned long subtype);
    // 1 when the format text holds the compressed mark "(圧縮)".
    static int GetSbigCompression(const std::string& formatText);
};

namespace lumivex::sbig {

// The camera text of a subtype flag, as the save dialog shows it ("ST-7" for
// 16, "ST-4" for 1, "STV" for a flag without a text of its own), and the
// flag of a camera text (any case; 0 when it names none).
QORSBG_EXPORT std::string SubtypeText(unsigned long subtype);
QORSBG_EXPORT unsigned long SubtypeOfText(const std::string& text);

// Registers the SBIG reader (type 6) with the file front and installs the
// SBIG writer, subtype checks and compression text reader in its
// FormatWriters. The program calls it once at start-up.
QORSBG_EXPORT void RegisterSbigLibrary();

}  // namespace lumivex::sbig
