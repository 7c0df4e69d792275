// The image information dialog without a toolkit: the lines of its two
// lists (the file and its exposure; the image itself), the pixel statistics
// per plane and the facts of a file.
//
// Each line begins with a caption padded with blanks to a fixed column.
// Times are the computer's local time (localtime_r); file facts come from
// statx, the creation line only when the file system keeps a birth time;
// the size line shows the whole 64-bit size. Numbers use the "C" locale.
#pragma once

#include "qord02_core/Export.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::dlg {

struct QORD02_CORE_EXPORT FileFacts {
    bool hasBirth = false;
    std::time_t birth = 0, modified = 0, accessed = 0;
    std::uint64_t size = 0;
    bool readOnly = false;  // the user may not write it
};

class QORD02_CORE_EXPORT ImageInfoBuilder {
public:
    static constexpr const char* kSection = "Dialog\\ImageInfo";

    // False when the file cannot be opened for reading.
    static bool GetFileInfo(const std::string& path, FileFacts& facts);

    // "整数16ビット 3プレーン (ベイヤー配列)"; empty for source type 0 and,
    // with `supported` false, for a type no file holds.
    static std::string BitCountString(int sourceType, int planes, int kind, bool* supported = nullptr);
    static std::string InsertComma(std::uint64_t n);
    static std::string FileSizeInfo(std::uint64_t size);
    // 9133 ... 9139, Sunday first; empty outside 0 ... 6.
    static std::string Weekday(int day);
    // The weekday of a civil date; -1 for a date that is not one.
    static int DayOfWeek(int year, int month, int day);

    static std::vector<std::string> FileLines(const CZylImage& image);
    static std::vector<std::string> ImageLines(const CZylImage& image);

    struct Stats {
        double min = 0, max = 0, mean = 0, sigma = 0;
    };
    // Percentages (0 ... 100 over all planes) as they change.
    using Progress = std::function<void(int percent)>;
    // Two passes over the plane (the population deviation); `plane` of
    // `planes` places the plane's share of the progress.
    static Stats MinMaxAvg(const CZylImage& image, int plane, int planes, bool withSigma, const Progress& progress,
                           int* lastPercent);
    // One line per plane: minimum, maximum and mean at the level step, σ
    // with four decimals.
    static std::vector<std::string> PixelLines(const CZylImage& image, const Progress& progress);
    // The level step: plane 0's display range / 256.
    static double LevelStep(const CZylImage& image);
};

}  // namespace lumivex::dlg
