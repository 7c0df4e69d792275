// The lossless-JPEG tiles of Sony's lossless raw kind: four components per
// JPEG sample, each filling one site of a 2x2 block of the mosaic.
//
// The tile table, every tile's segments and its entropy-coded data are read
// through pread windows that give zeros past the end of the file, and the
// walk stops at a tile offset outside the file.
#include "qorarw/Arw.h"

#include "platform/RandomAccessFile.h"

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace lumivex::arw {
namespace {

// Sequential bytes of the file through a window; past the end every byte
// reads as 0 and `AtEnd` is true.
class ByteSource {
public:
    ByteSource(const RandomAccessFile& file, std::uint64_t at) : file_(file), pos_(at) {}
    bool AtEnd() const noexcept { return pos_ >= file_.Size(); }
    std::uint8_t Next() noexcept {
        if (pos_ < start_ || pos_ >= start_ + got_) {
            start_ = pos_;
            std::memset(buf_.data(), 0, buf_.size());
            got_ = file_.ReadAt(pos_, buf_.data(), buf_.size());
        }
        const std::uint8_t b = pos_ - start_ < got_ ? buf_[std::size_t(pos_ - start_)] : 0;
        ++pos_;
        return b;
    }
    std::uint64_t Tell() const noexcept { return pos_; }
    // Big-endian, the two bytes in order.
    int Next16() noexcept {
        const int hi = Next();
        return (hi << 8) | Next();
    }

private:
    const RandomAccessFile& file_;
    std::uint64_t pos_;
    std::uint64_t start_ = 0;
    std::size_t got_ = 0;
    std::array<std::uint8_t, 65536> buf_{};
};

struct Node {
    std::int16_t child[2] = {-1, -1};
    std::int16_t leaf = -1;
};

constexpr int kPool = 2048;

constexpr int kFastBits = 10;

struct Tile {
    int bits = 0, height = 0, width = 0, components = 0, predictor = 0;
    int restart = INT_MAX;
    std::array<int, 4> root{-1, -1, -1, -1};
    std::vector<Node> pool;
    // Per component, by the next kFastBits bits: the code's length << 8 |
    // its leaf, or 0 for a code longer than that (walked in the tree).
    std::array<std::array<std::uint16_t, 1 << kFastBits>, 4> fast{};
};

// The first-bits table of one tree, walked from its root for every prefix.
void BuildFast(Tile& t, int c) {
    auto& fast = t.fast[std::size_t(c)];
    for (std::uint32_t prefix = 0; prefix < fast.size(); ++prefix) {
        int node = t.root[std::size_t(c)], depth = 0;
        while (node >= 0 && t.pool[std::size_t(node)].leaf < 0 && depth < kFastBits)
            node = t.pool[std::size_t(node)].child[(prefix >> (kFastBits - 1 - depth++)) & 1];
        const bool leaf = node >= 0 && t.pool[std::size_t(node)].leaf >= 0 && depth > 0;
        fast[prefix] = leaf ? std::uint16_t((depth << 8) | t.pool[std::size_t(node)].leaf) : 0;
    }
}

// Builds one table's tree the way its code lengths ask: a node at depth d
// branches while codes of length <= d remain beyond the leaves placed.
bool Build(Tile& t, const std::uint8_t counts[16], const std::vector<std::uint8_t>& symbols, int depth, int& leaf,
           int& node) {
    if (int(t.pool.size()) >= kPool) return false;  // decoder table overflow
    node = int(t.pool.size());
    t.pool.emplace_back();
    int codes = 0, next = 0;
    while (codes <= leaf && next < 16) codes += counts[next++];
    if (codes > leaf && depth < next) {
        for (int b = 0; b < 2; ++b) {
            int child = -1;
            if (!Build(t, counts, symbols, depth + 1, leaf, child)) return false;
            t.pool[std::size_t(node)].child[b] = std::int16_t(child);
        }
    } else {
        // An incomplete code ends in a leaf beyond the symbols: a length no
        // difference has, so reaching it fails the tile.
        t.pool[std::size_t(node)].leaf = leaf < int(symbols.size()) ? symbols[std::size_t(leaf)] : 255;
        ++leaf;
    }
    return true;
}

// Up to 64 bits ahead of the decode: a code is looked up by its first bits
// instead of walked bit by bit. A marker stops the reading (zero bits from
// there until a reset) and is remembered, so that a restart knows whether
// its marker was already passed.
class BitReader {
public:
    explicit BitReader(ByteSource& src) : src_(src) {}
    void Reset() noexcept { acc_ = 0, held_ = 0, stop_ = false, marker_ = -1; }
    // The byte after the FF of the marker that stopped the reading, or -1.
    int Marker() const noexcept { return marker_; }
    std::uint32_t Peek(int n) noexcept {
        if (held_ < n) Fill();
        return std::uint32_t(acc_ >> (64 - n));
    }
    void Skip(int n) noexcept {
        acc_ <<= n;
        held_ -= n;
    }
    int Bit() noexcept {
        const int b = int(Peek(1));
        Skip(1);
        return b;
    }
    std::uint32_t Bits(int n) noexcept {
        if (n == 0) return 0;
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

private:
    void Fill() noexcept {
        while (held_ <= 56) {
            acc_ |= std::uint64_t(NextByte()) << (56 - held_);
            held_ += 8;
        }
    }
    std::uint8_t NextByte() noexcept {
        if (stop_) return 0;
        if (src_.AtEnd()) {
            stop_ = true;
            return 0;
        }
        const std::uint8_t b = src_.Next();
        if (b != 0xFF) return b;
        if (const std::uint8_t m = src_.Next(); m != 0) {
            stop_ = true;
            marker_ = m;
            return 0;
        }
        return b;
    }

    ByteSource& src_;
    std::uint64_t acc_ = 0;
    int held_ = 0;
    bool stop_ = false;
    int marker_ = -1;
};

bool Start(ByteSource& src, Tile& t) {
    if (src.Next16() != 0xFFD8) return false;
    t.pool.clear();
    t.pool.reserve(kPool);
    for (;;) {
        const int marker = src.Next16();
        const int length = src.Next16();
        if (marker <= 0xFF00 || length < 2 || src.AtEnd()) return false;
        std::vector<std::uint8_t> data(std::size_t(length - 2));
        for (auto& b : data) b = src.Next();
        switch (marker) {
            case 0xFFC0:
            case 0xFFC3:
                if (data.size() < 6) return false;
                t.bits = data[0];
                t.height = (data[1] << 8) | data[2];
                t.width = (data[3] << 8) | data[4];
                t.components = data[5];
                break;
            case 0xFFC4: {
                std::size_t at = 0;
                while (at + 17 <= data.size() && data[at] < 4) {
                    const int id = data[at];
                    std::uint8_t counts[16];
                    std::memcpy(counts, &data[at + 1], 16);
                    std::size_t n = 0;
                    for (std::uint8_t c : counts) n += c;
                    if (at + 17 + n > data.size()) return false;
                    const std::vector<std::uint8_t> symbols(data.begin() + std::ptrdiff_t(at + 17),
                                                            data.begin() + std::ptrdiff_t(at + 17 + n));
                    int leaf = 0, root = -1;
                    if (!Build(t, counts, symbols, 0, leaf, root)) return false;
                    t.root[std::size_t(id)] = root;
                    at += 17 + n;
                }
                break;
            }
            case 0xFFDD:
                if (data.size() < 2) return false;
                t.restart = (data[0] << 8) | data[1];
                if (t.restart == 0) t.restart = INT_MAX;
                break;
            case 0xFFDA: {
                if (data.empty()) return false;
                const std::size_t at = 1 + 2 * std::size_t(data[0]);
                if (at >= data.size()) return false;
                t.predictor = data[at];
                // A component without a table of its own uses the one before.
                for (int c = 1; c < 4; ++c)
                    if (t.root[std::size_t(c)] < 0) t.root[std::size_t(c)] = t.root[std::size_t(c - 1)];
                if (t.root[0] >= 0)
                    for (int c = 0; c < 4; ++c) BuildFast(t, c);
                return t.bits > 0 && t.bits <= 16 && t.width > 0 && t.height > 0 && t.components == 4 && t.root[0] >= 0;
            }
            default: break;
        }
    }
}

bool Difference(BitReader& bits, const Tile& t, int table, int& diff) {
    int length;
    if (const std::uint16_t hit = t.fast[std::size_t(table)][bits.Peek(kFastBits)]; hit != 0) {
        bits.Skip(hit >> 8);
        length = hit & 0xFF;
    } else {
        int node = t.root[std::size_t(table)];
        while (t.pool[std::size_t(node)].leaf < 0) {
            node = t.pool[std::size_t(node)].child[bits.Bit()];
            if (node < 0) return false;
        }
        length = t.pool[std::size_t(node)].leaf;
    }
    if (length == 16) {
        diff = -32768;
        return true;
    }
    if (length > 16) return false;
    const std::uint32_t v = bits.Bits(length);
    diff = length == 0 ? 0 : ((v >> (length - 1)) & 1) ? int(v) : int(v) - (1 << length) + 1;
    return true;
}

bool DecodeTile(ByteSource& src, Tile& t, Mosaic& image, int left, int top) {
    BitReader bits(src);
    const std::size_t rowSize = std::size_t(t.width) * 4;
    std::vector<std::uint16_t> rows[2] = {std::vector<std::uint16_t>(rowSize), std::vector<std::uint16_t>(rowSize)};
    std::array<int, 4> vpred{};
    for (int r = 0; r < t.height; ++r) {
        if ((std::int64_t(r) * t.width) % t.restart == 0) {
            vpred.fill(1 << (t.bits - 1));
            if (r > 0) {
                // To the next marker FFD0..FFDF or the end of the file,
                // unless the reading ahead already passed it.
                const int passed = bits.Marker();
                std::uint8_t prev = 0;
                while (!(passed >= 0xD0 && passed <= 0xDF) && !src.AtEnd()) {
                    const std::uint8_t b = src.Next();
                    if (prev == 0xFF && b >= 0xD0 && b <= 0xDF) break;
                    prev = b;
                }
                bits.Reset();
            }
        }
        auto& cur = rows[r & 1];
        const auto& above = rows[(r + 1) & 1];
        for (int col = 0; col < t.width; ++col)
            for (int c = 0; c < 4; ++c) {
                int diff = 0;
                if (!Difference(bits, t, c, diff)) return false;
                const std::size_t at = std::size_t(col) * 4 + std::size_t(c);
                int pred;
                if (col == 0) {
                    pred = vpred[std::size_t(c)];
                    vpred[std::size_t(c)] += diff;
                } else {
                    pred = cur[at - 4];
                }
                if (r > 0 && col > 0) {
                    const int A = cur[at - 4], B = above[at], C = above[at - 4];
                    switch (t.predictor) {
                        case 1: pred = A; break;
                        case 2: pred = B; break;
                        case 3: pred = C; break;
                        case 4: pred = A + B - C; break;
                        case 5: pred = A + ((B - C) >> 1); break;
                        case 6: pred = B + ((A - C) >> 1); break;
                        case 7: pred = (A + B) >> 1; break;
                        default: pred = 0; break;
                    }
                }
                const std::uint16_t sample = std::uint16_t(pred + diff);
                if (sample >> t.bits) return false;  // invalid data
                cur[at] = sample;
            }
        const int y0 = top + 2 * r;
        if (y0 >= image.height) break;
        for (int k = 0; k < t.width && left + 2 * k < image.width; ++k)
            for (int c = 0; c < 4; ++c) {
                const int x = left + 2 * k + (c & 1), y = y0 + (c >> 1);
                if (x < image.width && y < image.height)
                    image.At(x, y) = float(cur[std::size_t(k) * 4 + std::size_t(c)]);
            }
    }
    return true;
}

}  // namespace

int CArw::LoadRaw6(Mosaic& image, RandomAccessFile& file, int tileWidth, int tileHeight, std::uint32_t tileOffsets) {
    if (tileWidth <= 0 || tileHeight <= 0) return 17;
    const std::uint64_t size = file.Size();
    std::uint64_t table = tileOffsets;
    Tile t;
    for (int top = 0, left = 0; top < image.height;) {
        image.Report(int(std::int64_t(top) * 100 / image.height));
        std::uint8_t b[4] = {};
        if (table + 4 > size || file.ReadAt(table, b, 4) != 4) return 7;
        const std::uint32_t offset = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                     (std::uint32_t(b[3]) << 24);
        if (offset == 0 || offset >= size) return 7;
        ByteSource src(file, offset);
        if (!Start(src, t) || !DecodeTile(src, t, image, left, top)) return 7;
        table += 4;
        left += tileWidth;
        if (left >= image.width) {
            top += tileHeight;
            left = 0;
        }
    }
    return 0;
}

}  // namespace lumivex::arw
