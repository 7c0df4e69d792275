// The development helper's temporary file: a 40-byte record of ten
// little-endian 32-bit words (width and height first), then height rows of
// width x 3 little-endian 16-bit R, G, B values. The record is checked
// against the file's length before anything is allocated.
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

namespace {

namespace msg = lumivex::msg;

// ReadDevelopFile takes the helper's file from disk to a 32-bit float image, and the other
// functions serve its steps. It opens the file, reads the record, lets CheckDevelopRecord compare
// the stated size with the real one, sets up and allocates the image, then converts one row at a
// time. The file is read strictly forward, so the record has to be consumed before the rows. An
// unusable file answers 4 and a failed image allocation 6.
void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}

std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift; a top byte of 0x80 or more shifted as a signed int
    // would not fit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads exactly n bytes, resuming interrupted and partial reads.
bool ReadAll(int fd, void* to, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(to);
    while (n > 0) {
        const ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended early, which fails like a read error.
        if (got <= 0) return false;
        out += got;
        n -= std::size_t(got);
    }
    return true;
}

// Closes the descriptor on every return of ReadDevelopFile; -1 marks one that was not opened. A
// copy would close the same descriptor twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int CCrw::CheckDevelopRecord(std::uint32_t width, std::uint32_t height, std::uint64_t fileBytes) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535) return 4;
    // 64 x 48 needs 40 + 18432 = 18472 bytes. The product is taken in 64 bits because the largest
    // allowed size needs about 25.8 thousand million bytes. A longer file passes.
    const std::uint64_t need = kDevelopRecordBytes + std::uint64_t(width) * height * 6;
    return need <= fileBytes ? 0 : 4;
}

int CCrw::ReadDevelopFile(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                          RawReadType raw_type, lumivex::msg::WindowHandle progress) {
    if (image == nullptr) return 4;
    Fd f;
    f.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (f.fd < 0) return 4;
    struct stat st {};
    // Only a regular file has a length that the check below can rely on.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return 4;
    std::uint8_t record[kDevelopRecordBytes];
    if (!ReadAll(f.fd, record, sizeof record)) return 4;
    const std::uint32_t width = Le32(record), height = Le32(record + 4);
    if (CheckDevelopRecord(width, height, std::uint64_t(st.st_size)) != 0) return 4;
    std::vector<std::uint16_t> row;
    try {
        row.resize(std::size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const bool gray = raw_type == RawReadType::GRAY;
    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(int(width));
    image->SetHeight(int(height));
    image->SetPlanes(gray ? 1 : 3);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSourceType(SourceTypeInt16);
    bool allocated = false;
    try {
        allocated = image->AllocImage(vm);
    } catch (...) {
        allocated = false;
    }
    if (!allocated) return 6;
    Send(progress, lumivex::PROGRESS_END, 0);
    CVmImage* store = image->GetVmImage();
    std::vector<std::uint8_t> bytes(std::size_t(width) * 6);
    int last = -1;
    for (std::uint32_t y = 0; y < height; ++y) {
        // A failure here returns with the image already allocated and the earlier rows filled in.
        if (!ReadAll(f.fd, bytes.data(), bytes.size())) return 4;
        const int p = int(100ull * (y + 1) / height);
        // One message per changed percentage: tall images do not send one for each row.
        if (progress && p != last) {
            Send(progress, lumivex::PROGRESS_POS, p);
            last = p;
        }
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (gray) {
            // The row address is asked for anew each time, since a block-stored image need not
            // keep its rows next to each other.
            auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
            // The weights add up to 1, so equal channels keep their value; 1000, 2000, 500 gives
            // 299 + 1174 + 57 = 1530.
            for (std::uint32_t x = 0; x < width; ++x)
                out[x] = float(0.299 * row[3 * x] + 0.587 * row[3 * x + 1] + 0.114 * row[3 * x + 2]);
        } else {
            for (int plane = 0; plane < 3; ++plane) {
                auto* out = reinterpret_cast<float*>(store->GetImageAdr(0, y, plane, false, false, nullptr));
                for (std::uint32_t x = 0; x < width; ++x) out[x] = float(row[3 * x + std::size_t(plane)]);
            }
        }
    }
    return 0;
}
