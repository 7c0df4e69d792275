// qorrax: develops one Fujifilm raw file for the reader's helper path and
// writes the result into the file its caller named. LibRaw does the
// development, so the rendering is LibRaw's, not the camera maker's.
//
//   qorrax RAF MODE I2 I3 I4 I5 I6 I7 I8 I9 I10 OUTPUT
//
// MODE 1, the preview: a half-size development scaled to 1410 x 940 and
// written as 940 rows of 4232 bytes, the bottom row first, each pixel blue,
// green, red, two bytes of padding after each row. Any other MODE, the full
// development: a 16-bit TIFF, RGB, or grey (0.299 R + 0.587 G + 0.114 B)
// when I9, the raw type, is 1. The as-shot white balance and the camera's
// matrix into sRGB, linear, without automatic brightening. I2 to I8 and I10
// (the maker library's display, dynamic-range and noise-reduction values)
// have no LibRaw meaning: they are accepted and ignored.
//
// Every way out ends with exit code 0: the caller judges by the file alone.
// Any other argument count prints only the banner.
#include <libraw/libraw.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1410, kHeight = 940, kRow = 4232;

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= std::size_t(put);
    }
    return true;
}

struct MemImage {
    libraw_processed_image_t* p = nullptr;
    ~MemImage() {
        if (p) LibRaw::dcraw_clear_mem(p);
    }
};

// The caller made the file, private and empty: it is replaced in place,
// never through a link.
int OpenOutput(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600); }

void Quiet(const char*, const char*, va_list) {}

int Preview(LibRaw& raw, const char* out) {
    auto& p = raw.imgdata.params;
    p.half_size = 1;
    p.use_camera_wb = 1;
    p.output_color = 1;
    p.output_bps = 8;
    p.user_flip = 0;
    MemImage image;
    int rc = 0;
    if (raw.dcraw_process() != LIBRAW_SUCCESS || !(image.p = raw.dcraw_make_mem_image(&rc)) || rc != LIBRAW_SUCCESS ||
        image.p->colors != 3 || image.p->bits != 8 || image.p->width == 0 || image.p->height == 0) {
        std::fputs("RAFPreDev Error\n", stderr);
        return 0;
    }
    const std::size_t w = image.p->width, h = image.p->height;
    std::vector<std::uint8_t> file(std::size_t(kHeight) * kRow, 0);
    // Nearest samples of the development, the bottom row first.
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t sy = std::size_t(y) * h / kHeight;
        std::uint8_t* row = &file[std::size_t(kHeight - 1 - y) * kRow];
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t sx = std::size_t(x) * w / kWidth;
            const std::uint8_t* rgb = image.p->data + (sy * w + sx) * 3;
            row[3 * x] = rgb[2];
            row[3 * x + 1] = rgb[1];
            row[3 * x + 2] = rgb[0];
        }
    }
    const int fd = OpenOutput(out);
    if (fd < 0) {
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    const bool ok = WriteAll(fd, file.data(), file.size());
    if (::close(fd) != 0 || !ok) {
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    std::fputs("Development Success\n", stderr);
    return 0;
}

int Full(LibRaw& raw, const char* out, bool grey) {
    auto& p = raw.imgdata.params;
    p.use_camera_wb = 1;
    p.use_camera_matrix = 1;
    p.output_color = 1;
    p.output_bps = 16;
    p.no_auto_bright = 1;
    p.user_flip = 0;
    MemImage image;
    int rc = 0;
    if (raw.dcraw_process() != LIBRAW_SUCCESS || !(image.p = raw.dcraw_make_mem_image(&rc)) || rc != LIBRAW_SUCCESS ||
        image.p->colors != 3 || image.p->bits != 16) {
        std::fputs("RAFDev Error\n", stderr);
        return 0;
    }
    const std::uint32_t w = image.p->width, h = image.p->height;
    const int fd = OpenOutput(out);
    if (fd < 0) {
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    TIFFSetWarningHandler(Quiet);
    TIFFSetErrorHandler(Quiet);
    TIFF* tif = TIFFFdOpen(fd, out, "w");
    if (!tif) {
        ::close(fd);
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    const int spp = grey ? 1 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.p->data);
    std::vector<std::uint16_t> line(std::size_t(w) * spp);
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < h; ++y) {
        const std::uint16_t* in = samples + std::size_t(y) * w * 3;
        if (grey) {
            for (std::uint32_t x = 0; x < w; ++x)
                line[x] = std::uint16_t(
                    std::min(65535.0, std::round(0.299 * in[3 * x] + 0.587 * in[3 * x + 1] + 0.114 * in[3 * x + 2])));
        } else {
            std::copy_n(in, std::size_t(w) * 3, line.data());
        }
        ok = TIFFWriteScanline(tif, line.data(), y, 0) >= 0;
    }
    TIFFClose(tif);  // closes the descriptor too
    if (!ok) {
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    std::fputs("Development Success\n", stderr);
    return 0;
}

int Develop(char** argv) {
    const int mode = std::atoi(argv[2]);
    const int rawType = std::atoi(argv[10]);
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(argv[1]) != LIBRAW_SUCCESS) {
        std::fputs("RAFOpen Error\n", stderr);
        return 0;
    }
    if (raw->unpack() != LIBRAW_SUCCESS) {
        std::fputs(mode == 1 ? "RAFPreDev Error\n" : "RAFDev Error\n", stderr);
        return 0;
    }
    return mode == 1 ? Preview(*raw, argv[12]) : Full(*raw, argv[12], rawType == 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::fputs("FujiFilmRAWDevelop Ver.1.0\n", stderr);
    if (argc != 13) return 0;
    try {
        return Develop(argv);
    } catch (...) {
        std::fputs("RAFDev Error\n", stderr);
        return 0;
    }
}
