// The ARW raw data decoders: the first-generation difference stream, the
// 12-bit packing, the 128-bit blocks with their tone curve and plain words.
//
// Each decoder reads the bytes its image needs at most into a zero-filled
// buffer, so a file cut short decodes its missing part as zeros and nothing
// is read past the end of the file.
#include "qorarw/Arw.h"

#include "platform/RandomAccessFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace lumivex::arw {
namespace {

// The bytes from the file's position on, at most `need`, padded with
// zeros (and `slack` more zeros for readers that look ahead).
bool ReadPadded(RandomAccessFile& file, std::uint64_t need, std::vector<std::uint8_t>& out, std::size_t slack = 8) {
    const std::uint64_t pos = file.Tell();
    const std::uint64_t avail = pos < file.Size() ? file.Size() - pos : 0;
    const std::uint64_t take = std::min(need, avail);
    try {
        out.assign(std::size_t(need) + slack, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    (void)file.ReadAt(pos, out.data(), std::size_t(take));
    file.Seek(pos + take);
    return true;
}

class BitStream {
public:
    explicit BitStream(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    // The next bit; past the data every bit is 0.
    int Bit() noexcept {
        const std::uint64_t byte = pos_ >> 3;
        const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - (pos_ & 7))) & 1 : 0;
        ++pos_;
        return bit;
    }
    std::uint32_t Bits(int n) noexcept {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | std::uint32_t(Bit());
        return v;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::uint64_t pos_ = 0;
};

// Prefix code to the difference length.
int DifferenceLength(BitStream& s) noexcept {
    int zeros = 0;
    while (zeros < 15 && s.Bit() == 0) ++zeros;
    switch (zeros) {
        case 0: return s.Bit() ? 1 : 2;
        case 1: return s.Bit() ? 0 : 3;
        case 15: return 17;
        default: return zeros + 2;
    }
}

std::int64_t Difference(std::uint32_t v, int length) noexcept {
    if (length == 0) return 0;
    if ((v >> (length - 1)) & 1) return v;
    return std::int64_t(v) - (std::int64_t{1} << length) + 1;
}

std::uint16_t LE16(const std::uint8_t* p) noexcept { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::uint32_t CArw::GetBits(int n, std::uint32_t word, std::uint32_t* position) {
    if (n <= 0) return 0;
    const std::uint32_t at = *position;
    *position += std::uint32_t(n);
    if (at >= 32) return 0;
    const std::uint64_t shifted = (std::uint64_t(word) << at) & 0xFFFFFFFFull;
    return std::uint32_t(shifted >> (32 - std::min(n, 32)));
}

int CArw::LoadRaw(Mosaic& image, RandomAccessFile& file) {
    const int W = image.width, H = image.height;
    // A sample takes at most 32 bits.
    std::vector<std::uint8_t> bytes;
    if (!ReadPadded(file, 4ull * std::uint64_t(W) * std::uint64_t(H), bytes)) return 6;
    BitStream s(bytes);
    std::int64_t sum = 0;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < W; ++i) {
        image.Report(int(std::int64_t(i) * 100 / W));
        const int x = W - 1 - i;
        for (int pass = 0; pass < 2; ++pass)
            for (int y = pass; y < H; y += 2) {
                const int length = DifferenceLength(s);
                sum = std::clamp(sum + Difference(s.Bits(length), length), lo, hi);
                image.At(x, y) = float(sum);
            }
    }
    return 0;
}

int CArw::LoadRaw2(Mosaic& image, RandomAccessFile& file, const ArwContext& ctx) {
    const int W = image.width, H = image.height;
    const std::uint64_t rowBytes = std::uint64_t(ctx.bitsPerSample) * std::uint64_t(W) / 8;
    // The pairs take three bytes whatever bit count the file states: a row
    // shorter than that is read as it stands and padded with zeros.
    const std::uint64_t pairBytes = 3 * ((std::uint64_t(W) + 1) / 2);
    const std::size_t slack = std::size_t(pairBytes > rowBytes ? pairBytes - rowBytes : 0) + 3;
    std::vector<std::uint8_t> row;
    for (int y = 0; y < H; ++y) {
        image.Report(int(std::int64_t(y) * 100 / H));
        if (!ReadPadded(file, rowBytes, row, slack)) return 6;
        for (int x = 0, b = 0; x < W; x += 2, b += 3) {
            const std::uint8_t b0 = row[b], b1 = row[b + 1], b2 = row[b + 2];
            image.At(x, y) = float((b1 * 256 + b0) & 0xFFF);
            if (x + 1 < W) image.At(x + 1, y) = float((b1 >> 4) | (b2 << 4));
        }
    }
    return 0;
}

void CArw::DecodeAAA(const std::uint8_t block[16], std::uint16_t out[16]) {
    // A 128-bit little-endian bit string.
    std::uint64_t lo = 0, hi = 0;
    for (int i = 7; i >= 0; --i) lo = (lo << 8) | block[i];
    for (int i = 15; i >= 8; --i) hi = (hi << 8) | block[i];
    const auto field = [&](int first, int n) {
        std::uint64_t v;
        if (first >= 64)
            v = hi >> (first - 64);
        else if (first + n <= 64)
            v = lo >> first;
        else
            v = (lo >> first) | (hi << (64 - first));
        return std::uint32_t(v) & ((1u << n) - 1u);
    };
    const std::uint32_t max = field(0, 11), min = field(11, 11), imax = field(22, 4), imin = field(26, 4);
    const std::uint32_t range = max > min ? max - min : 0;
    const int shift = range < 128 ? 0 : range < 256 ? 1 : range < 512 ? 2 : range < 1024 ? 3 : 4;
    int delta = 0;
    for (std::uint32_t k = 0; k < 16; ++k) {
        if (k == imin) {
            out[k] = std::uint16_t(min);
        } else if (k == imax) {
            out[k] = std::uint16_t(max);
        } else if (delta < 14) {
            out[k] = std::uint16_t(std::min<std::uint32_t>((field(30 + 7 * delta, 7) << shift) + min, 2047));
            ++delta;
        } else {
            // Only when imin equals imax: the block holds no fifteenth delta.
            out[k] = 0;
        }
    }
}

void CArw::DecodeBBB(std::uint16_t* value, const std::uint16_t K[4], const std::uint16_t F[4]) {
    const std::uint32_t c = std::uint32_t(*value) * 8u;
    const auto sub = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0u; };
    std::uint32_t out;
    if (c <= K[0])
        out = c / 4;
    else if (c <= K[1])
        out = sub(c, F[0]) / 2;
    else if (c <= K[2])
        out = sub(c, F[1]);
    else if (c <= K[3])
        out = 2 * sub(c, F[2]);
    else
        out = 4 * sub(c, F[3]);
    *value = std::uint16_t(std::min<std::uint32_t>(out, 0x3FFF));
}

int CArw::LoadRaw3(Mosaic& image, const std::uint16_t knees[4], const std::uint16_t offsets[4], RandomAccessFile& file,
                   const ArwContext& ctx) {
    const int W = image.width, H = image.height;
    const int groups = (W + std::max(ctx.rightMargin, 0)) / 32;
    std::vector<std::uint8_t> row;
    std::uint16_t samples[16];
    for (int y = 0; y < H; ++y) {
        image.Report(int(std::int64_t(y) * 100 / H));
        if (!ReadPadded(file, 32ull * std::uint64_t(groups), row, 0)) return 6;
        for (int g = 0; g < groups; ++g)
            for (int j = 0; j < 2; ++j) {
                DecodeAAA(row.data() + 32 * g + 16 * j, samples);
                for (int k = 0; k < 16; ++k) {
                    const int x = 32 * g + j + 2 * k;
                    if (x >= W) continue;
                    DecodeBBB(&samples[k], knees, offsets);
                    image.At(x, y) = float(samples[k]);
                }
            }
    }
    return 0;
}

int CArw::LoadRaw4(Mosaic& image, RandomAccessFile& file, const ArwContext& ctx, int sourceType) {
    const int W = image.width, H = image.height;
    const int stored = W + std::max(ctx.rightMargin, 0);
    const int bytesPer = sourceType == 8 ? 1 : 2;
    std::vector<std::uint8_t> row;
    for (int y = 0; y < H; ++y) {
        image.Report(int(std::int64_t(y) * 100 / H));
        if (!ReadPadded(file, std::uint64_t(stored) * bytesPer, row, 0)) return 6;
        for (int x = 0; x < W; ++x) image.At(x, y) = bytesPer == 1 ? float(row[x]) : float(LE16(row.data() + 2 * x));
    }
    return 0;
}

}  // namespace lumivex::arw
