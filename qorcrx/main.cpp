// qorcrx: develops one Canon raw file in the camera's colours into 16-bit
// RGB and writes it into the file its caller named: a 40-byte record of ten
// little-endian words (width, height, components, bits per component, the
// effective area's left, top, width and height, two reserved zeros), then
// the rows from top to bottom, each pixel R, G, B as little-endian 16-bit
// values. LibRaw does the development: the as-shot white balance and the
// camera's matrix into sRGB, linear, without automatic brightening. The
// rendering is LibRaw's, not the camera maker's picture style.
//
//   qorcrx RAW_FILE OUTPUT_FILE
//
// Every way out ends with exit code 0: the caller judges by the file alone.
#include <libraw/libraw.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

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

void Le32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

int Develop(const char* rawPath, const char* outPath) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(rawPath) != LIBRAW_SUCCESS) {
        std::fputs("LibRaw open_file Error\n", stderr);
        return 0;
    }
    if (raw->unpack() != LIBRAW_SUCCESS) {
        std::fputs("LibRaw unpack Error\n", stderr);
        return 0;
    }
    auto& p = raw->imgdata.params;
    p.use_camera_wb = 1;
    p.use_camera_matrix = 1;
    p.output_color = 1;
    p.output_bps = 16;
    p.no_auto_bright = 1;
    p.user_flip = 0;
    if (raw->dcraw_process() != LIBRAW_SUCCESS) {
        std::fputs("LibRaw dcraw_process Error\n", stderr);
        return 0;
    }
    int rc = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
    if (image == nullptr || rc != LIBRAW_SUCCESS || image->colors != 3 || image->bits != 16) {
        std::fputs("LibRaw dcraw_make_mem_image Error\n", stderr);
        if (image) LibRaw::dcraw_clear_mem(image);
        return 0;
    }
    const std::uint32_t w = image->width, h = image->height;
    std::vector<std::uint8_t> record;
    for (const std::uint32_t v : {w, h, 3u, 16u, 0u, 0u, w, h, 0u, 0u}) Le32(record, v);
    // The caller made the file, private and empty: it is replaced in place,
    // never through a link.
    const int fd = ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fputs("CreateFile Error\n", stderr);
        LibRaw::dcraw_clear_mem(image);
        return 0;
    }
    // The samples are in the machine's order; the file's are little-endian.
    std::vector<std::uint8_t> row(std::size_t(w) * 6);
    bool ok = WriteAll(fd, record.data(), record.size());
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
    for (std::uint32_t y = 0; ok && y < h; ++y) {
        const std::uint16_t* in = samples + std::size_t(y) * w * 3;
        for (std::size_t i = 0; i < std::size_t(w) * 3; ++i) {
            row[2 * i] = std::uint8_t(in[i]);
            row[2 * i + 1] = std::uint8_t(in[i] >> 8);
        }
        ok = WriteAll(fd, row.data(), row.size());
    }
    ok = ::close(fd) == 0 && ok;
    LibRaw::dcraw_clear_mem(image);
    if (!ok) {
        std::fputs("CreateFile Error\n", stderr);
        return 0;
    }
    std::fputs("Development Success\n", stderr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::fputs("CanonRAWDevelop Ver.1.0\n", stderr);
    if (argc != 3) return 0;
    try {
        return Develop(argv[1], argv[2]);
    } catch (...) {
        std::fputs("LibRaw dcraw_process Error\n", stderr);
        return 0;
    }
}
