// The TIFF reader and writer (library qortif, over libtiff).
//
// CTiff reads the first image of a TIFF file into a CImage in the file's own
// pixel type and writes a CImage in its own pixel type. Every member is
// static and returns a file-I/O result code: 0 success, 2 the file cannot be
// created, 3 cannot be opened, 4 the data cannot be read (also a file that
// holds less than its image needs), 5 a failed write or bad options, 6 no
// memory, 7 an invalid header, 17 a kind of TIFF this reader does not take.
// A damaged file ends in a code, never in a crash or abort: libtiff's errors
// go to a handler of this call, and the declared sizes are checked (through
// lumivex::CheckedImageBytes) before anything is allocated.
//
// Pixels: 1, 2 and 4-bit grey and palette images become 8-bit (grey scaled
// to 0-255, palettes to RGB); 8-bit unsigned, 16-bit and 32-bit integers
// (signed by SampleFormat), 32 and 64-bit floats keep their type. Grey gives
// one plane, RGB (any extra samples dropped) and palettes three. Image line
// 0 is the file's first row. Strips and tiles, contiguous and separate
// planes are read.
//
// The format text recorded in the image ("TIFF LZW Intel", see
// GetFileFormatString) names the compression and the byte order; the
// Get...Type members read it back.
//
// Writes go to a new file in the target's folder that replaces the target
// only when everything was written; on failure the target stays as it was.
//
// Progress goes to the target window as WM_PROGRESS (none for a null one).
#pragma once

#include "qortif/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>
#include <string>

class QORTIF_EXPORT CTiff {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    // The whole first image, recorded as "open_tiff".
    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  WindowHandle target = {}, const char* caption = nullptr);
    // Size, planes and pixel type, without pixels.
    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target = {},
                                        const char* caption = nullptr);
    // A reduced preview: with `cullRatio` 0 `cullStdWidth` is the wanted
    // width in pixels, else a scale factor below 1; every r-th pixel of every
    // r-th row, r = width / wanted width or 1 / factor, cut to an integer.
    // A width of 0 (or one that asks for no reduction) reads the whole image.
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           int cullRatio, double cullStdWidth, WindowHandle target = {},
                                           const char* caption = nullptr);
    // What a file holds beyond the first image's colour samples, which is
    // all Read takes: its number of images (directories) and whether the
    // first image has further samples (alpha). A save over the file keeps
    // neither.
    struct Extras {
        int images = 0;
        bool extraSamples = false;
    };
    [[nodiscard]] static int ReadExtras(const std::filesystem::path& path, Extras& extras);
    // Compression index 0 none, 1 LZW, 2 PackBits; byte-order index 0 Intel
    // (II), 1 Motorola (MM). One or three planes of 8, 16, 32, -32 or -64.
    // `error`, when given, gets the system's cause of a failed write (errno;
    // 0 where none is known, and after a success).
    [[nodiscard]] static int Write(CImage* image, const std::filesystem::path& path, int compression, int byteOrder,
                                   WindowHandle target = {}, const char* caption = nullptr, int* error = nullptr);

    // The format text of a compression tag (1, 5, 32773, others by number)
    // and a byte-order mark (0x4949 Intel, 0x4D4D Motorola).
    static std::string GetFileFormatString(int compressionTag, int byteOrderMark);
    // The compression index (0, 1, 2) and byte-order index (0, 1) of a
    // format text; 0 for a text that names neither.
    static int GetCompressionType(const std::string& format);
    static int GetByteOrderType(const std::string& format);
};
