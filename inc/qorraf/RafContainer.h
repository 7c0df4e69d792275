// The RAF file as the Fujifilm reader sees it: the big-endian file header,
// the playback-parameter records and the TIFF-structured raw-data region
// with its raw directory (namespace fujifilm).
//
// Every parse step reports failure by an empty result; reads outside a byte
// buffer set its sticky error flag instead of reading. Nothing is kept
// between calls.
#pragma once

#include "qorraf/Export.h"

#include "platform/RandomAccessFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fujifilm {

// A byte buffer in its own byte order.
class QORRAF_EXPORT RAFRawReader {
public:
    RAFRawReader(std::string bytes, bool littleEndian)
        : littleEndian_(littleEndian ? 1 : 0), bytes_(std::move(bytes)) {}
    // 0 and the error flag set when the value does not lie inside.
    std::uint16_t U16(std::uint64_t offset);
    std::uint32_t U32(std::uint64_t offset);
    int Error() const noexcept { return error_; }
    void SetError() noexcept { error_ = 1; }
    int LittleEndian() const noexcept { return littleEndian_; }
    const std::string& Bytes() const noexcept { return bytes_; }
    std::string& Bytes() noexcept { return bytes_; }

private:
    int error_ = 0;
    int littleEndian_ = 0;
    std::string bytes_;
};

struct RAFTag {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
};

struct RAFFolder {
    std::shared_ptr<RAFRawReader> reader;
    std::uint32_t offset = 0;
    std::vector<std::shared_ptr<RAFTag>> tags;
};

struct RAFFolderRoot {
    std::shared_ptr<RAFRawReader> reader;
    std::shared_ptr<RAFFolder> raw;
};

// The bytes a TIFF entry keeps outside its value field.
QORRAF_EXPORT std::uint64_t OutOfEntryBytes(std::uint16_t type, std::uint32_t count) noexcept;

// A directory at `offset`; none when the reader's error flag is set before
// or while an entry is read.
QORRAF_EXPORT std::shared_ptr<RAFFolder> ReadFolder(const std::shared_ptr<RAFRawReader>& reader, std::uint32_t offset);

class QORRAF_EXPORT RAFTiffContainer {
public:
    // The region's bytes parsed: none for fewer than 2 bytes, a first pair
    // other than "MM"/"II" or a magic other than 42.
    static std::shared_ptr<RAFTiffContainer> Parse(std::string bytes);
    // The 32-bit value of the raw directory's first entry of `tag`.
    std::pair<bool, std::uint32_t> Find(std::uint16_t tag);
    const std::shared_ptr<RAFRawReader>& Reader() const noexcept { return reader_; }
    std::uint32_t FirstOffset() const noexcept { return first_; }

private:
    std::shared_ptr<RAFRawReader> reader_;
    std::uint32_t first_ = 0;
    std::shared_ptr<RAFFolderRoot> root_;
    bool rootRead_ = false;
};

struct PlaybackParameter {
    std::uint16_t tag = 0;
    std::uint16_t size = 0;
    std::string data;
};
using PlaybackParameterList = std::vector<std::shared_ptr<PlaybackParameter>>;

// The first record of `tag`, or none.
QORRAF_EXPORT std::shared_ptr<PlaybackParameter> FindParameter(const PlaybackParameterList& list, std::uint16_t tag);

class QORRAF_EXPORT RAFFile {
public:
    // Empty when the file does not open or its header is not a RAF's.
    static std::unique_ptr<RAFFile> Open(const std::filesystem::path& path);

    // The header fields in file order.
    std::array<char, 8> magic{};
    std::array<char, 8> format{};
    std::array<char, 4> version{};
    std::array<char, 8> cameraId{};
    std::array<char, 32> model{};
    std::array<char, 4> directoryVersion{};
    std::array<char, 20> unknown{};
    std::uint32_t jpegOffset = 0, jpegLength = 0;
    std::uint32_t playbackOffset = 0, playbackLength = 0;
    std::uint32_t rawOffset = 0, rawLength = 0;
    std::uint32_t compression = 0, chunkLength = 0, chunkStride = 0;
    std::array<std::uint32_t, 5> reserved{};

    // The model text up to its first NUL.
    std::string Model() const;
    // `length` bytes at `offset`; empty for length 0 or a range that leaves
    // the file.
    std::string ReadBytes(std::uint64_t offset, std::uint64_t length);
    // The records in file order; none for a block shorter than 4 bytes, a
    // count whose upper 16 bits are set, or a record that leaves the block.
    std::shared_ptr<PlaybackParameterList> ReadPlayback();
    // The raw-data region put together from its chunks (the bytes past
    // the last whole chunk stay 0); none when it is empty, larger than the
    // file, or has a chunk that the file does not hold to its end.
    std::shared_ptr<RAFTiffContainer> ReadRawRegion();
    std::string ReadRawRegionBytes();
    // The four sensor layout bytes of record 0x130, or none.
    std::optional<std::array<std::uint8_t, 4>> LayoutBytes();
    std::uint64_t FileSize() const noexcept { return size_; }

private:
    lumivex::RandomAccessFile file_;
    std::uint64_t size_ = 0;
};

}  // namespace fujifilm
