// The batch Bayer-to-RGB development, without a user interface: each target
// is read as undeveloped colour-filter data and developed in place with one
// common set of development settings (the colour adjustment's values under
// "Dialog\BatchBayerToRgb\BayerToRgbCorrect"); every target that was not
// developed, or developed with a warning, is recorded with its result flags
// for the summary shown after the run.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"
#include "qorimg/ImgBayerToRgb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::bt {

class QORDBT_CORE_EXPORT BayerBatch {
public:
    static constexpr const char* kSection = "Dialog\\BatchBayerToRgb";
    static constexpr const char* kCorrectSuffix = "\\BayerToRgbCorrect";
    // Sent to the main window with the developed document as wParam.
    static constexpr std::uint32_t WM_DOCUMENT_IMAGE_CHANGED = 1200;

    enum Result : std::uint64_t {
        kNoImage = 0x1,
        kNotRaw = 0x2,
        kKindMismatch = 0x4,
        kNoAutoPattern = 0x8,
        kBadFilterChoice = 0x10,
        kNoPattern = 0x20,
        kDevelopFailed = 0x80,
        kUnknownKind = 0x100,
        kAutoGainsUsed = 0x10000,
    };
    struct ProcResult {
        std::int64_t position = 0;
        std::uint64_t result = 0;
    };

    explicit BayerBatch(std::shared_ptr<CVmManager> manager);

    BatchFrame& Frame() noexcept { return frame_; }

    int m_nImage = 0;         // 0 colour, 1 monochrome
    int m_nFilter = 0;        // 0 automatic, 1 manual
    int m_nFilterManual = 1;  // a CFAPattern value
    int m_nDirect = 2;        // honeycomb direction index

    void UpdateRegistry(int save);
    // The development settings of `section` over the defaults (save 0), or
    // written (save 1); nothing without a record.
    static void UpdateRegistry2(const std::string& section, int save, tagImgRawToRgb_InterfaceDevParam* param);
    std::string CorrectSection() const { return std::string(kSection) + kCorrectSuffix; }
    tagImgRawToRgb_StringState GetStringState() const;

    // Develops the image in place; the result flags (0 on plain success).
    std::uint64_t ImageDispose(CZylImage& image);
    // The texts of the set flags; the warning's text only when it is the
    // only flag. Nothing without an array.
    static void GetDescriptionProcResult(std::uint64_t flags, std::vector<std::string>* texts);

    // The run; true when every target was visited.
    bool Run();
    const std::vector<ProcResult>& Results() const noexcept { return results_; }
    // The text shown after a run with records; empty without records.
    std::string Summary() const;

private:
    std::shared_ptr<CVmManager> manager_;
    BatchFrame frame_;
    std::vector<ProcResult> results_;
};

}  // namespace lumivex::bt
