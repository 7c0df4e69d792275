// The pixel-mapping dialog without a toolkit: the mapping file (a FITS
// image of the target's size whose pixels above 0 mark a sensor's defects)
// and, for an undeveloped grey mosaic, the repair site by site of its
// colour-filter pattern, detected or chosen by hand.
//
// The mapping file is read once per chosen file (a file is told by its
// identity on disk, not by its name) and its size checked at every run; a
// size mismatch is reported once per chosen file. A run that cannot use the
// file or whose pattern refuses the repair changes nothing and reports 0,
// keeping the reason (LastReason) for the log.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/CFAPattern.h"
#include "qord01/CfaRows.h"
#include "qordcm/ImageDialogCore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CZylImage;
namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT PixelMappingModel {
public:
    static constexpr const char* kSection = "Dialog\\PixelMapping";
    static constexpr const char* kCommand = "PixelMapping";
    static constexpr const char* kOtherSize = "画像とピクセルマッピングファイルの画像サイズが異なります";
    // The reasons a run changed nothing.
    enum Reason : int {
        Done = 0,
        NoFile = 1,
        WrongFamily = 4,
        NoDetectedPattern = 8,
        UnknownMode = 16,
        NoPattern = 32,
        NoSource = 64
    };

    std::string path;  // the mapping file, options after the name allowed
    int cfaOn = 0;
    int cfaMode = 0;  // 0 automatic, 1 by hand
    CFAPattern manual = CFAPattern::RGGB;
    std::vector<CfaRow> rows;
    void UpdateRegistry(int save);

    // Reads a file into an image as 32-bit float (the reader shows its own
    // message); replaced in tests.
    std::function<int(const std::string& path, CZylImage& into)> readFile;
    PixelMappingModel();

    // Opening: the combo's rows and pattern, the colour filter on for a
    // mosaic whose pattern is known.
    void Open(const CZylImage* target);
    struct Status {
        bool cfaCheck = false, autoRadio = false, manualRadio = false, combo = false;
    };
    // The enabling of the colour-filter controls (the mode may become by hand).
    Status UpdateStatus(const CZylImage* target);
    bool OkEnabled() const noexcept { return !path.empty(); }

    // 1 when the mapping image holds the named file at the target's size.
    // The size message is shown once per chosen file, and always when
    // `always` (OK).
    [[nodiscard]] int CheckMappingFile(const CZylImage& target, bool always = false);
    const CZylImage* MappingImage() const noexcept { return map_.get(); }
    int ReadCount() const noexcept { return reads_; }

    // The pattern of the repair (NONE for a colour image or the filter off);
    // a Reason other than Done refuses the run.
    [[nodiscard]] int Pattern(const CZylImage& target, CFAPattern& out) const;
    // The repair of target from source; 1 when done, else 0 (LastReason).
    [[nodiscard]] int Run(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                          bool checkedByOk = false);
    int LastReason() const noexcept { return reason_; }

    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params, const CZylImage* target);

private:
    std::shared_ptr<CZylImage> map_;
    std::filesystem::path loaded_;
    bool sizeShown_ = false;
    int reads_ = 0;
    int reason_ = Done;
};

// The dialog without a window (replays and tests).
class QORD01_CORE_EXPORT PixelMappingHost : public ImageDialogCore {
public:
    PixelMappingHost();
    PixelMappingModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    PixelMappingModel model_;
};

}  // namespace lumivex::dlg
