// A reader of the TIFF directory structure of a camera raw file: the chain
// of image file directories and single tag values, never image data.
//
// Every read returns an empty optional when the file cannot be positioned
// or read as asked; bad data never throws. Hostile files are bounded: a
// chain stops (empty) when it revisits an offset or passes kMaxIfds
// directories, a directory of more than kMaxEntries entries is refused,
// and a count whose bytes pass the end of the file is refused before
// anything is allocated. Offsets are added in 64 bits.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

class QORIMG_EXPORT TiffTagReader {
public:
    struct Entry {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        // The values when they fit in four bytes, else their offset. Values
        // of one or two bytes are packed from the low end in field order
        // (a SHORT's value is the number itself, a second SHORT the upper
        // half, BYTE i bits 8i to 8i + 7), so both byte orders give the same.
        std::uint32_t value = 0;
    };
    using Ifd = std::vector<Entry>;

    static constexpr std::size_t kMaxIfds = 256;
    static constexpr std::uint32_t kMaxEntries = 4096;

    // Engaged only when the file opens, starts with "II" or "MM", holds
    // `magic` at offset 2 and a first-directory offset above 3 at offset 4;
    // `ifds` then holds the chain from there (empty when it cannot be read).
    static std::optional<TiffTagReader> Open(const std::filesystem::path& path, std::uint16_t magic);

    [[nodiscard]] std::optional<std::uint32_t> ReadUInt32(std::uint64_t offset);
    // Up to four bytes come from `value` as an entry of 8-bit values holds
    // them, without reading the file; more are read at `value`.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBytes(std::uint64_t value, std::uint32_t count);
    [[nodiscard]] std::optional<std::vector<std::uint32_t>> ReadUInt32Array(std::uint64_t offset, std::uint32_t count);
    [[nodiscard]] std::optional<std::vector<Ifd>> ReadIfdChain(std::uint32_t offset);

    bool bigEndian = false;
    bool swapBytes = false;
    std::uint64_t baseOffset = 0;
    std::vector<Ifd> ifds;

private:
    TiffTagReader() = default;
    bool Position(std::uint64_t offset);
    bool Read(void* to, std::uint64_t bytes);
    bool Fits(std::uint64_t offset, std::uint64_t bytes) const;
    std::uint16_t U16(std::uint16_t v) const;
    std::uint32_t U32(std::uint32_t v) const;
    std::uint32_t FieldValue(std::uint16_t type, std::uint32_t count, const unsigned char* field) const;
    static int ValueSize(std::uint16_t type);

    std::unique_ptr<std::ifstream> stream_;
    std::uint64_t size_ = 0;
};
