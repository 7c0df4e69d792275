// The batch pixel mapping without a user interface: every target's marked
// pixels (the map's values above 0) are replaced from their neighbourhood,
// on one-plane raw data optionally from the pixels of the same colour-filter
// site. The map is read once and used again while its file name stays the
// same (without regard to case). A target of another size than the map, or
// one whose colour-filter pattern cannot be used, is left unchanged and
// recorded for the summary shown after the run.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::bt {

class QORDBT_CORE_EXPORT BatchPixelMapping {
public:
    // The folder history and the window position are shared with the
    // common-frame dark and flat batch.
    static constexpr const char* kSection = "Dialog\\BatchCommonDarkFlat";
    static constexpr const char* kResultSection = "Dialog\\PixelMappingBatch";

    // Result flags: those of the Bayer batch, and the map's size.
    enum Result : std::uint64_t {
        kNoImage = 0x1,
        kKindMismatch = 0x4,
        kNoAutoPattern = 0x8,
        kBadFilterChoice = 0x10,
        kNoPattern = 0x20,
        kMapSizeDiffers = 0x200,
    };
    struct ProcResult {
        int row = 0;
        std::uint64_t result = 0;
    };

    explicit BatchPixelMapping(std::shared_ptr<CVmManager> manager);
    ~BatchPixelMapping();

    BatchFrame& Frame() noexcept { return frame_; }

    std::string m_strMapFile;
    int m_bCFA = 0;        // the colour-filter option
    int m_nCFA = 0;        // 0 automatic, 1 manual
    int m_nCFAManual = 1;  // a CFAPattern value

    // The colour-filter controls as the first row's image rules them; the
    // automatic choice shows the detected pattern, and an image without one
    // forces the manual choice.
    struct FilterEnabling {
        bool option = false, automatic = false, manual = false, pattern = false;
    };
    FilterEnabling UpdateFilter(const CZylImage* first);

    // Reads the map unless the one in memory has the same name; false (the
    // reader told why) when it cannot be read.
    bool LoadMap();
    int MapReads() const noexcept { return mapReads_; }
    const CZylImage* Map() const noexcept { return map_.get(); }

    // The pattern of a target, or 0 with the flag that tells why not.
    int PatternOf(const CZylImage& image, std::uint64_t& flag) const;

    bool Run();
    const std::vector<ProcResult>& Results() const noexcept { return results_; }
    static void GetDescriptionProcResult(std::uint64_t flags, std::vector<std::string>* texts);
    // The text shown after a run with records; empty without records.
    std::string Summary() const;

    void UpdateRegistry(int save);

private:
    std::shared_ptr<CVmManager> manager_;
    BatchFrame frame_;
    std::unique_ptr<CZylImage> map_;
    std::string mapName_;
    int mapReads_ = 0;
    std::vector<ProcResult> results_;
};

}  // namespace lumivex::bt
