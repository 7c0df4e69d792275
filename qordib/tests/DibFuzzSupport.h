// Mutated bitmaps for the fuzz loops: small valid seeds of every kind (all
// bit counts, both row orders, bit fields, run-length streams) and mutations
// that favour the header fields a decoder trusts.
#pragma once

#include "DibTestSupport.h"

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace dibtest {

// Small valid bitmaps of every kind the functions take.
inline std::vector<Bytes> Seeds(std::mt19937_64& rng) {
    std::vector<Bytes> seeds;
    const auto random = [&](std::size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        return b;
    };
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (std::int32_t height : {5, -5}) {
            const std::int32_t width = 7;
            const std::uint32_t colours = bits <= 8 ? (1u << bits) : 0;
            const auto rows = std::size_t(lumivex::dib::RowStride(width, bits) * 5);
            seeds.push_back(dibtest::DibBytes(Header(width, height, bits), random(colours * 4 + rows)));
        }
    }
    seeds.push_back(dibtest::DibBytes(Header(6, 3, 16, BI_BITFIELDS), [&] {
        Bytes b = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
        const Bytes px = random(36);
        b.insert(b.end(), px.begin(), px.end());
        return b;
    }()));
    seeds.push_back(dibtest::DibBytes(Header(5, 4, 8, BI_RGB, 3), random(12 + 32)));
    // Run-length data: token streams of valid codes with random arguments.
    for (int bits : {4, 8}) {
        for (int n = 0; n < 4; ++n) {
            Bytes data = random(std::size_t(4) << bits);  // colour table
            for (int t = 0; t < 40; ++t) {
                switch (rng() % 5) {
                    case 0: data.insert(data.end(), {std::uint8_t(rng() % 20), std::uint8_t(rng())}); break;
                    case 1: data.insert(data.end(), {0, 0}); break;
                    case 2: data.insert(data.end(), {0, 2, std::uint8_t(rng() % 6), std::uint8_t(rng() % 2)}); break;
                    default: {
                        const std::uint8_t count = std::uint8_t(3 + rng() % 12);
                        data.insert(data.end(), {0, count});
                        const Bytes literal = random(bits == 8 ? count : (count + 1u) / 2u);
                        data.insert(data.end(), literal.begin(), literal.end());
                        if (literal.size() & 1) data.push_back(0);
                    }
                }
            }
            data.insert(data.end(), {0, 1});
            seeds.push_back(dibtest::DibBytes(Header(13, 9, bits, bits == 8 ? BI_RLE8 : BI_RLE4), data));
        }
    }
    return seeds;
}

inline Bytes Mutate(const Bytes& seed, std::mt19937_64& rng) {
    static const std::uint32_t interesting[] = {
        0,   1,   2,   3,   4,      8,      12,      16,         24,         32,         40,         52,
        108, 124, 255, 256, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 1000000};
    Bytes b = seed;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        switch (rng() % 6) {
            case 0:
            case 1: {  // a header field
                const std::size_t offsets[] = {0, 4, 8, 12, 14, 16, 20, 32, 40, 44, 48};
                const std::size_t at = offsets[rng() % std::size(offsets)];
                const std::uint32_t v = interesting[rng() % std::size(interesting)];
                const bool word = at == 12 || at == 14;
                if (at + (word ? 2 : 4) <= b.size()) {
                    if (word) {
                        lumivex::dib::WriteStruct(b.data() + at, std::uint16_t(v));
                    } else {
                        lumivex::dib::WriteStruct(b.data() + at, v);
                    }
                }
                break;
            }
            case 2:  // a few random bytes anywhere
                for (int k = 0; k < 4 && !b.empty(); ++k) b[rng() % b.size()] = std::uint8_t(rng());
                break;
            case 3:  // cut
                b.resize(rng() % (b.size() + 1));
                break;
            case 4:  // grow
                for (int k = int(rng() % 64); k > 0; --k) b.push_back(std::uint8_t(rng()));
                break;
            default:  // bit count and compression together
                if (b.size() >= 20) {
                    const std::uint16_t bits[] = {0, 1, 2, 4, 8, 16, 24, 32, 64};
                    lumivex::dib::WriteStruct(b.data() + 14, bits[rng() % std::size(bits)]);
                    lumivex::dib::WriteStruct(b.data() + 16, std::uint32_t(rng() % 5));
                }
        }
    }
    return b;
}

}  // namespace dibtest
