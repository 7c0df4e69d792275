// Big-endian field reads at a file's sequential position; the first short
// read marks the input failed and every later read gives zeros.
#pragma once

#include "platform/RandomAccessFile.h"

#include <cstdint>
#include <cstring>

namespace lumivex::cr3 {

class BoxInput {
public:
    explicit BoxInput(RandomAccessFile& file) : f_(file) {}
    bool ok() const noexcept { return ok_; }
    bool Bytes(void* to, std::size_t n) {
        if (!ok_) return false;
        if (f_.Read(to, n) != n) ok_ = false;
        return ok_;
    }
    std::uint8_t U8() {
        std::uint8_t b[1] = {};
        Bytes(b, 1);
        return b[0];
    }
    std::uint16_t U16() {
        std::uint8_t b[2] = {};
        if (!Bytes(b, 2)) return 0;
        return std::uint16_t(b[0] << 8 | b[1]);
    }
    std::uint32_t U32() {
        std::uint8_t b[4] = {};
        if (!Bytes(b, 4)) return 0;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }
    std::uint64_t U64() {
        const std::uint64_t hi = U32();
        return hi << 32 | U32();
    }
    // 4 bytes, or 8 when `wide`.
    std::uint64_t Time(bool wide) { return wide ? U64() : U32(); }
    void Chars(char* to, std::size_t n) {
        if (!Bytes(to, n)) std::memset(to, 0, n);
        to[n] = '\0';
    }

private:
    RandomAccessFile& f_;
    bool ok_ = true;
};

}  // namespace lumivex::cr3
