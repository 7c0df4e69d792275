// The pixel-mapping analysis without a user interface: for every pixel
// position of a series of frames of one size, the median, the population
// standard deviation, the mean and the extremes of its values; the defect
// flags the user sets on the records; the analysis file (CSV) written and
// read back; and the pixel-mapping file, a one-plane image holding 255 at
// every defect and 0 elsewhere.
//
// The frames are read band by band (200 lines of every frame at a time), so
// that the buffer holds W x 200 x F values besides the records. Between
// bands and every 1000 pixels the injected event pump runs; an abort
// requested through it stops the analysis at its next check.
#pragma once

#include "qordbt_core/Export.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CVmManager;
class CZylImage;

namespace lumivex::bt {

// One pixel position's statistics (row-major: index = y * width + x), its
// point in the graph (written by every drawing) and its defect flag.
struct PixelAnalysisRecord {
    float median = 0, deviation = 0, mean = 0, minimum = 0, maximum = 0;
    std::int32_t graphX = 0, graphY = 0;
    std::int32_t defect = 0;
};

// The statistics of `n` values as the analysis computes them, in single
// precision: the values are sorted ascending; the median is element n / 2
// (the upper middle for an even n); mean and deviation are float sums over
// the sorted values, the deviation dividing by n.
QORDBT_CORE_EXPORT PixelAnalysisRecord PixelStatistics(float* values, int n);

class QORDBT_CORE_EXPORT PixelMapAnalysis {
public:
    static constexpr int kBandHeight = 200;
    // The frame of a target row (plane 0 is analysed); null when it cannot
    // be read, which the reader has reported.
    using FrameReader = std::function<std::shared_ptr<CZylImage>(int row)>;
    using EventPump = std::function<void()>;
    using Progress = std::function<void(int position)>;

    enum class Outcome { Done, NoFrames, NoImage, SizeDiffers, NoMemory, Aborted, CannotOpen, Malformed };

    void SetEventPump(EventPump pump) { pump_ = std::move(pump); }
    // Bands read per pass over the frames; 0 (the default) takes as many as
    // a quarter of the free memory holds.
    void SetBandsPerPass(int bands) noexcept { bandsPerPass_ = bands; }
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // The busy flag of the long operations and the second press of their
    // button.
    void SetProcessing(bool on) noexcept {
        processing_ = on;
        if (on) abort_ = false;
    }
    bool IsProcessing() const noexcept { return processing_; }
    void RequestAbort() noexcept { abort_ = true; }
    void ClearAbort() noexcept { abort_ = false; }
    bool AbortRequested() const noexcept { return abort_; }
    // Runs the event pump; an abort request ends the busy state. The request.
    bool Abort();

    // The analysis of `frames` rows. Shows "サイズの異なる画像が含まれます。
    // 処理を中止します。" for a frame of another size than row 0 and string
    // 11317 when the records or the band buffer cannot be had. The records
    // keep what was computed when the analysis stops early.
    Outcome Analyse(int frames, const FrameReader& read);

    bool HasRecords() const noexcept { return !records_.empty(); }
    const std::vector<PixelAnalysisRecord>& Records() const noexcept { return records_; }
    std::vector<PixelAnalysisRecord>& Records() noexcept { return records_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    int DefectCount() const;

    // The analysis file: one "# file = " line per target path, the column
    // header and one line per record, in the "C" locale with CR LF line
    // ends. It takes the place of a file of that name only once complete:
    // when it cannot be completed (an abort included) nothing is left behind
    // and the earlier file stays as it was. CannotOpen when it could not be
    // written, with the file front's code and the system's error.
    Outcome WriteCsv(const std::string& path, const std::vector<std::string>& files);
    int LastWriteCode() const noexcept { return writeCode_; }
    int LastWriteError() const noexcept { return writeError_; }
    // Reads an analysis file. `files` receives the listed paths in the
    // target list's order (the last file line first: each entry is inserted
    // at the top); `sizeOf` gives the width and height of the new row 0
    // (false when it cannot be read). A file whose header, fields, numbers,
    // positions or record count do not fit that size is refused with a
    // message, and the records and `files` stay as they were.
    Outcome ReadCsv(const std::string& path, std::vector<std::string>& files,
                    const std::function<bool(const std::string& row0, int& width, int& height)>& sizeOf);

    // A source of the map's history: a document's image or a file path.
    struct Source {
        CImage* image = nullptr;
        std::string path;
    };
    // The map of the checked pixels: 32-bit float, one plane of the analysed
    // size, 255 at every defect and 0 elsewhere, display levels 0 to 255,
    // with `row0`'s header cards and a "pixel_mapping_analyze" step listing
    // the sources. Null without records or memory.
    std::unique_ptr<CZylImage> MakeMap(const std::shared_ptr<CVmManager>& manager, const CZylImage& row0,
                                       const std::vector<Source>& sources) const;

    // The camera text of file names: \ / : * ? " < > | become "_".
    static std::string CameraText(const std::string& model);
    // "<stem>_<camera>_YYYYMMDD.<ext>" for the local date of `when`.
    static std::string DefaultName(const std::string& stem, const std::string& camera, std::time_t when,
                                   const std::string& ext);
    // "%d/%d (%.4f%%)": defects, pixels and their percentage.
    static std::string CountText(int defects, int pixels);

private:
    void Report(int position) const {
        if (progress_) progress_(position);
    }

    std::vector<PixelAnalysisRecord> records_;
    int width_ = 0, height_ = 0;
    EventPump pump_;
    Progress progress_;
    bool processing_ = false, abort_ = false;
    int bandsPerPass_ = 0;
    int writeCode_ = 0, writeError_ = 0;
};

}  // namespace lumivex::bt
