// The development helper's path: the request, the helper started with one
// argument per field and a time limit, its preview file or 16-bit TIFF
// turned into the image. The temporary file is private and removed on
// every path.
#include "qorraf/Raf.h"

#include "qorraw/HelperProcess.h"
#include "qorraw/RawFrame.h"

#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorreg/Registry.h"

#include "platform/ImageBytes.h"
#include "platform/RandomAccessFile.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

using namespace lumivex::raw;
namespace msg = lumivex::msg;

// Each row holds 3 x 1410 = 4230 colour bytes plus two of padding, which makes 4232, a multiple of
// four. The whole file is therefore 940 x 4232 = 3978080 bytes, the exact size ReadPreviewFile
// demands.
constexpr int kPreviewWidth = 1410, kPreviewHeight = 940, kPreviewRow = 4232;

// A null window means nobody is watching, so callers can report progress without testing the
// handle.
void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}

// In ReadSDK this outlives the calls that read the file, so a TIFF is closed before its name is
// unlinked. Keep one owner per path, because a copy would unlink it a second time.
struct Removed {
    std::string path;
    ~Removed() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// libtiff reports through handlers; ours keep quiet and leave the answer to
// the calls' results.
void Quiet(const char*, const char*, va_list) {}

// Closes the handle on every return of ReadTiff, including those where Read16Bit refuses the
// picture; the null left by a failed TIFFOpen is skipped.
struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

// Turns the helper's plain dump, stored bottom row first with blue, green, red per pixel, into
// three 8-bit planes with the top row first. Rows are read one at a time, so just 4232 bytes are
// buffered beside the image.
int ReadPreviewFile(const CRaf::ManagerPtr& vm, CImage* image, const std::string& file, msg::WindowHandle progress) {
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(CRaf::kConverting));
    // Declared right after PROGRESS_BEGIN so that every return below, early or not, sends the
    // matching end.
    struct End {
        msg::WindowHandle p;
        ~End() { Send(p, lumivex::PROGRESS_END, 0); }
    } end{progress};
    lumivex::RandomAccessFile in;
    if (!in.Open(file)) return kReadFailed;
    // Anything but the exact layout is a helper that failed.
    if (in.Size() != std::uint64_t(kPreviewHeight) * kPreviewRow) return kReadFailed;
    // AllocImage is given no dimensions, so type, size and planes must be on the image before it
    // is called.
    image->SetBitsPixel(DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(kPreviewWidth);
    image->SetHeight(kPreviewHeight);
    image->SetPlanes(3);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSourceType(SourceTypeInt8);
    std::vector<std::uint8_t> row(kPreviewRow);
    try {
        if (!image->AllocImage(vm, progress, CRaf::kConverting)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        int last = -1;
        for (int k = 0; k < kPreviewHeight; ++k) {
            if (in.ReadAt(std::uint64_t(k) * kPreviewRow, row.data(), row.size()) != row.size()) return kReadFailed;
            for (int p = 0; p < 3; ++p) {
                // File row 0 lands on image row 939 and file row 939 on row 0. For pixel i = 1,
                // plane 0 takes byte 3 + 2 = 5 and plane 2 takes byte 3, which puts red in plane 0
                // and blue in plane 2.
                std::uint8_t* out = store->GetImageAdr(0, kPreviewHeight - 1 - k, p, false, false, nullptr);
                for (int i = 0; i < kPreviewWidth; ++i) out[i] = row[std::size_t(3 * i + 2 - p)];
            }
            const int percent = k * 100 / kPreviewHeight;
            // A message goes out only when the whole percentage changes, so 940 rows send 100
            // messages, 0 to 99.
            if (percent != last) Send(progress, lumivex::PROGRESS_POS, percent), last = percent;
        }
    } catch (const std::bad_alloc&) {
        // The storage may throw after some rows are written; emptying keeps a half-filled picture
        // from reaching the caller.
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->AllocLevel();
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    return kSuccess;
}

// Expects 16-bit samples, which ReadTiff has already checked, and stores them as unscaled floats
// from 0 to 65535. Tags, sizes and line length are checked before the image is touched, so a
// refusal by those checks leaves the caller's image as it was.
int Read16Bit(TIFF* tif, std::uint64_t fileBytes, const CRaf::ManagerPtr& vm, CImage* image, RawReadType rawType,
              msg::WindowHandle progress) {
    std::uint16_t photometric = 0, spp = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return kWrongFormat;
    // These three tags have defaults when absent. Photometric, width and height have none, so a
    // file without them is refused.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return kWrongFormat;
    const bool rgb = photometric == PHOTOMETRIC_RGB;
    // Codes 0, 1 and 2 are white-is-zero, black-is-zero and RGB. Separate planes are refused
    // because the pixel loop steps through interleaved samples.
    if (photometric > 2 || planar != PLANARCONFIG_CONTIG) return kWrongFormat;
    if ((rgb && spp < 3) || (!rgb && spp < 1) || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return kWrongFormat;
    // Sizes are checked against what the file can hold before anything is
    // allocated (uncompressed, or at most deflate's ratio).
    const std::int64_t ratio = compression == COMPRESSION_NONE ? 1 : 1032;
    if (!lumivex::CheckedImageBytes(width, height, spp, 2, std::int64_t(fileBytes) * ratio + 4096).fits())
        return kWrongFormat;
    const int planes = rawType == RawReadType::GRAY || !rgb ? 1 : 3;
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    // A shorter line would let the pixel loop read samples the decoder never wrote.
    if (lineBytes < tmsize_t(width) * spp * 2) return kWrongFormat;
    std::vector<std::uint16_t> line;
    try {
        // The extra element covers an odd byte count: 7 bytes need 4 elements, while 7 / 2 alone
        // gives 3.
        line.resize(std::size_t(lineBytes) / 2 + 1);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(int(width));
    image->SetHeight(int(height));
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSourceType(SourceTypeInt16);
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(CRaf::kConverting));
    struct End {
        msg::WindowHandle p;
        ~End() { Send(p, lumivex::PROGRESS_END, 0); }
    } end{progress};
    try {
        if (!image->AllocImage(vm, progress, CRaf::kConverting)) return kNoMemory;
        CVmImage* store = image->GetVmImage();
        int last = -1;
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return kReadFailed;
            float* out[3] = {};
            for (int p = 0; p < planes; ++p)
                out[p] = reinterpret_cast<float*>(store->GetImageAdr(0, int(y), p, false, false, nullptr));
            for (std::uint32_t x = 0; x < width; ++x) {
                // Stepping by spp skips extra channels: with spp = 4, pixel 10 starts at sample 40
                // and its fourth sample is passed over.
                const std::uint16_t* s = &line[std::size_t(x) * spp];
                // The grey weights add up to 1, so the range stays 0 to 65535. White-is-zero
                // samples are inverted, 0 becoming 65535.
                if (rgb && planes == 1)
                    out[0][x] = float(0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]);
                else if (rgb)
                    out[0][x] = s[0], out[1][x] = s[1], out[2][x] = s[2];
                else
                    out[0][x] = photometric == PHOTOMETRIC_MINISBLACK ? float(s[0]) : float(65535 - s[0]);
            }
            // The 64-bit product matters for very tall files: above 42949672 rows, a 32-bit y x
            // 100 would wrap.
            const int percent = int((std::uint64_t(y) + 1) * 100 / height);
            if (percent != last) Send(progress, lumivex::PROGRESS_POS, percent), last = percent;
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kSuccess;
}

}  // namespace

// The configured path wins. Otherwise the helper is looked for beside the running program, under a
// name chosen by that program's own name. The result is empty when the program's path is unknown.
std::filesystem::path CRaf::HelperPath() {
    std::string configured;
    (void)CRegistry::Read("Dialog\\LoadRaf", "HelperPath", "", configured);
    if (!configured.empty()) return configured;
    const auto self = lumivex::raw::RunningProgram();
    if (self.empty()) return {};
    return self.parent_path() / HelperNameFor(self.filename().string(), "qorrax", "qoxrax");
}

// The arguments carry no names, so their order is the contract with the helper: source path, the
// eight values, raw type, noise reduction, output path. That makes 12 in all, with the output
// last.
std::vector<std::string> CRaf::HelperArguments(const tagCmdInfo& request, const std::string& output) {
    std::vector<std::string> args{request.path};
    for (int v : request.values) args.push_back(std::to_string(v));
    args.push_back(std::to_string(request.rawType));
    args.push_back(std::to_string(request.noiseReduction));
    args.push_back(output);
    return args;
}

// The leading 1 in the values asks for a preview, and ReadSDK tests the same value to choose
// ReadPreviewFile over ReadTiff.
int CRaf::ReadPreviewSDK(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, WindowHandle progress,
                         const char* title) {
    tagCmdInfo r;
    const std::int32_t v[8] = {1, 6, 256, 5, 0xD000, 0xD000, 0xD000, 0};
    std::copy(v, v + 8, r.values);
    r.path = path.string();
    r.rawType = 0;
    // The preview's last value has no meaning of its own: the default of
    // the full development's noise reduction.
    r.noiseReduction = 0xD000;
    return ReadSDK(vm, image, r, progress, title);
}

int CRaf::ReadMainSDK(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, RawReadType rawType,
                      WindowHandle progress, const char* title) {
    tagImgRawToRgb_InterfaceDevParam dp = DefaultSettings();
    // The registry pass works on the defaults in place, so it has to come before DynamicRange and
    // NoiseReduction are copied into the request.
    UpdateRegistry(SettingsSection{"Dialog\\LoadRaf", true}, 0, &dp);
    tagCmdInfo r;
    const std::int32_t v[8] = {0, 0, 256, 0, 0xD000, 0xD000, 0xD000, std::int32_t(dp.DynamicRange)};
    std::copy(v, v + 8, r.values);
    r.path = path.string();
    r.rawType = std::int32_t(rawType);
    r.noiseReduction = std::int32_t(dp.NoiseReduction);
    return ReadSDK(vm, image, r, progress, title);
}

// Runs the helper on a fresh temporary file, converts what it wrote, then fills in the header from
// the original RAF. The header step goes through CheckRAF, so a successful call also changes
// LastModelClass.
int CRaf::ReadSDK(const ManagerPtr& vm, CImage* image, const tagCmdInfo& request, WindowHandle progress,
                  const char* title) {
    if (!image) return kCannotOpen;
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(kDeveloping));
    const auto folder = PrivateTempFolder();
    if (folder.empty()) return kReadFailed;
    std::string name = (folder / "~QOXXXXXX").string();
    // mkstemp writes the final name over the X characters, hence the mutable string. It also
    // creates the file, so a helper that writes nothing leaves an empty file, which both readers
    // refuse.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return kReadFailed;
    ::close(fd);
    Removed removed{name};
    Send(progress, lumivex::PROGRESS_POS, 30);
    std::vector<std::string> args{HelperPath().string()};
    for (auto& a : HelperArguments(request, name)) args.push_back(std::move(a));
    if (RunHelperProgram(args) != 0) {
        Send(progress, lumivex::PROGRESS_END, 0);
        return kHelperFailed;
    }
    Send(progress, lumivex::PROGRESS_POS, 60);
    Send(progress, lumivex::PROGRESS_POS, 100);
    int rc = kSuccess;
    if (request.values[0] == 1) {
        rc = ReadPreviewFile(vm, image, name, progress);
    } else {
        rc = ReadTiff(vm, image, name, RawReadType(request.rawType), progress, title);
        if (rc == kSuccess) {
            image->AllocLevel();
            for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, 65535.0);
        }
    }
    if (rc != kSuccess) return rc;
    (void)ReadHeader(image, request.path, progress, title);
    return kSuccess;
}

int CRaf::ReadTiff(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, RawReadType rawType,
                   WindowHandle progress, const char*) {
    // Checked before the file is opened, because the image is filled without further tests.
    if (!image) return kCannotOpen;
    // libtiff keeps these handlers for the whole process, so the change outlasts this call.
    TIFFSetWarningHandler(Quiet);
    TIFFSetErrorHandler(Quiet);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return kCannotOpen;
    TiffCloser tif{TIFFOpen(path.c_str(), "r")};
    if (!tif.tif) return kCannotOpen;
    std::uint16_t bits = 0;
    TIFFGetFieldDefaulted(tif.tif, TIFFTAG_BITSPERSAMPLE, &bits);
    // A missing BitsPerSample tag defaults to 1 and is refused here too.
    if (bits != 16) return kWrongFormat;
    return Read16Bit(tif.tif, bytes, vm, image, rawType, progress);
}
