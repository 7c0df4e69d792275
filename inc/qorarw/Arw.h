// The Sony ARW reader's file description, its TIFF walk, the version and
// model check and the raw data decoders (library qorarw).
//
// Every member returns a file I/O result code or the value the comment names.
// The description of the file being read lives in an ArwContext the caller
// owns, so two reads never share it; CheckARW starts it afresh.
#pragma once

#include "qorarw/Export.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {
class RandomAccessFile;
}

namespace lumivex::arw {

struct ArwContext {
    std::uint32_t prdLength = 0;
    std::array<char, 8> versionText{};
    std::uint16_t sensorHeight = 0;
    std::uint16_t sensorWidth = 0;
    std::uint16_t imageHeight = 0;
    std::uint16_t imageWidth = 0;
    std::uint8_t dataSize = 0;
    std::uint8_t bitsPerSample = 0;
    std::uint8_t storageMethod = 0;
    std::uint32_t pattern = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t wbgLength = 0;
    std::array<std::uint8_t, 4> wbScales{};
    std::array<std::int16_t, 4> wbLevels{};  // R, G, G, B
    // Kept as read: nothing uses the RIF block.
    std::array<std::uint8_t, 61> rif{};
    int version = 0;  // 0 unknown, 100, 200, 301, 400
    int rightMargin = 0;
    int bottomMargin = 0;
    bool losslessSafe = false;

    int Width() const noexcept { return int(sensorWidth) - rightMargin; }
    int Height() const noexcept { return int(sensorHeight) - bottomMargin; }
    // level / (64 * 2^scale), R, G, G, B.
    std::array<double, 4> Gains() const noexcept {
        std::array<double, 4> g{};
        for (int k = 0; k < 4; ++k)
            g[std::size_t(k)] =
                double(wbLevels[std::size_t(k)]) / (64.0 * double(std::uint64_t{1} << (wbScales[std::size_t(k)] & 63)));
        return g;
    }
};

// One plane of float samples, row-major, Width() x Height() of its context.
struct Mosaic {
    int width = 0;
    int height = 0;
    std::vector<float> samples;
    // Receives the decoders' percentages, each once, when it changes.
    std::function<void(int percent)> progress;
    int shown = -1;
    float& At(int x, int y) { return samples[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    void Report(int percent) {
        if (progress && percent != shown) progress(shown = percent);
    }
};

class QORARW_EXPORT CArw {
public:
    // The value bytes of `tag` in the IFD chain (271, 272: the text; 330,
    // 513, 514, 50740: 4 x count bytes from the value field on, as stored).
    // 0 found, 3 the file does not open, 17 otherwise.
    static int GetTagInfo(const std::filesystem::path& path, int tag, std::vector<std::uint8_t>& data, long& count);
    // The first value of tag 330, 513, 514 or 50740 in the file's byte order.
    static int GetTagValue(const std::filesystem::path& path, int tag, std::uint32_t& value);
    // 200, 301 or 400 from the maker note's FileFormat bytes.
    static std::optional<int> DetectARWVersion(const std::filesystem::path& path);
    // FileFormat bytes to a version.
    static int VersionFromFileFormat(const std::array<std::uint8_t, 4>& bytes) noexcept;
    // The model code when the file is a readable Sony ARW, else 0; sets the
    // version, the margins and the lossless-safe flag of `ctx`.
    static int CheckARW(const std::filesystem::path& path, ArwContext& ctx, std::string* make = nullptr,
                        std::string* model = nullptr);
    static int IsReadable(const std::filesystem::path& path);
    // which 0: the sensor description, 1: the white balance. 1 read, 0 not.
    static int ReadARWHeader(const std::filesystem::path& path, int which, ArwContext& ctx);
    // The block structure: which 0 PRD, 1 WBG, 2 RIF.
    static int ReadARWHeader100(const std::filesystem::path& path, int which, ArwContext& ctx);
    // 1 read, 0 not, -1 the white balance stands in a block structure.
    static int ReadARWHeader301(const std::filesystem::path& path, int which, ArwContext& ctx);
    // The SR2 decryption in place over `count` words as they stand in
    // memory; every call starts afresh from the key.
    static void ConvSonyCrypt(std::uint32_t* data, std::uint32_t count, std::uint32_t key);

    // Decoders: `file` is positioned at the raw data, `image` is sized by
    // ctx.Width() x ctx.Height(). 0 or the result code.
    static int LoadRaw(Mosaic& image, RandomAccessFile& file);
    static int LoadRaw2(Mosaic& image, RandomAccessFile& file, const ArwContext& ctx);
    static int LoadRaw3(Mosaic& image, const std::uint16_t knees[4], const std::uint16_t offsets[4],
                        RandomAccessFile& file, const ArwContext& ctx);
    static int LoadRaw4(Mosaic& image, RandomAccessFile& file, const ArwContext& ctx, int sourceType);
    // Lossless tiles: `tileOffsets` is the position of the table of tile
    // offsets. 0, 7 (a tile that does not decode, or a table entry outside
    // the file) or 17 (no tile size).
    static int LoadRaw6(Mosaic& image, RandomAccessFile& file, int tileWidth, int tileHeight,
                        std::uint32_t tileOffsets);
    static void DecodeAAA(const std::uint8_t block[16], std::uint16_t out[16]);
    static void DecodeBBB(std::uint16_t* value, const std::uint16_t knees[4], const std::uint16_t offsets[4]);
    static std::uint32_t GetBits(int n, std::uint32_t word, std::uint32_t* position);
};

}  // namespace lumivex::arw
