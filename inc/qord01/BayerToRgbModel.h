// The Bayer-to-RGB dialog without a toolkit: the output kind, the colour
// filter pattern (detected or chosen), the honeycomb direction, the script
// line "BayerToRGB" with its display text and read-back rules, and the
// development through the Bayer or honeycomb development.
//
// The development settings are read from the camera's section when the
// dialog opens and then live in the model's record for the whole run: a
// gain-less image or a replayed line changes only that record, never the
// stored settings, which only the colour adjustment dialog's OK writes.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/CFAPattern.h"
#include "qordcm/ImageDialogCore.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgHoneyCombToRgb.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT BayerToRgbModel {
public:
    static constexpr const char* kCommand = "BayerToRGB";
    static constexpr const char* kBayerOperation = "bayer_to_rgb";
    static constexpr const char* kHoneycombOperation = "honeycomb_to_rgb";
    static constexpr const char* kSection = "Dialog\\BayerToRgb";
    static constexpr const char* kCorrectSuffix = "\\BayerToRgbCorrect";
    static constexpr int kMessageNoAutoCfa = 8236;

    // The developments the model calls; tests put recorders here.
    using BayerDo = std::function<int(CZylImage& target, const tagBayerStruct& args, CZylImage* source)>;
    using HoneycombDo = std::function<int(CZylImage& target, const tagHoneyCombStruct& args, CZylImage* source)>;

    BayerToRgbModel();

    // The load section of the camera raw type of `sourceFile`, else the
    // dialog's own section.
    static std::string SectionFor(const std::string& sourceFile);
    void SetSection(std::string section) { section_ = std::move(section); }
    const std::string& Section() const noexcept { return section_; }
    std::string CorrectSection() const { return section_ + kCorrectSuffix; }

    // The dialog's own values ("Image", "Filter", "CFAType", "Direct").
    void UpdateRegistry(int save);
    // The development settings of the camera section into the record.
    void LoadSettings();
    tagImgRawToRgb_InterfaceDevParam& Settings() noexcept { return settings_; }
    const tagImgRawToRgb_InterfaceDevParam& Settings() const noexcept { return settings_; }

    int output = 0;      // 0 colour, 1 brightness
    int filterMode = 0;  // 0 detected, 1 by hand
    int direction = 2;   // 0 horizontal, 1 vertical, 2 both
    CFAPattern pattern = CFAPattern::RGGB;
    int stepEdited = 0;

    // The pattern of `image` (header, else maker and model); false when it
    // cannot be told or is GMYC.
    static bool DetectPattern(const CZylImage& image, CFAPattern* out);
    // Pattern kinds: 1 Bayer (1 to 5), 2 honeycomb (11 to 14), 0 other.
    static int PatternKind(CFAPattern p);
    // The combo rows: RGGB, GRBG, BGGR, GBRG, then the honeycomb four.
    static int ComboIndex(CFAPattern p);
    static CFAPattern ComboPattern(int index);

    // A gain-less header turns "as shot" into "automatic" for this run.
    void AdjustForHeader(const CZylImage& image);
    tagImgRawToRgb_StringState StringState() const;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // `image` detects the pattern of "PixelOrder=Auto" (RGGB when it cannot).
    void SetScriptParam(const std::string& params, const CZylImage* image);
    // Locks the pattern when the edited step is one of the developments.
    void SetEditedOperation(const char* name);

    // The records the development is called with. With the thumbnail tone
    // set, the Bayer record takes the view image of the camera raw file the
    // source was read from (NEF, CRW, RAF, ORF, PEF, ARW or DNG) as 32-bit
    // float, held in `view`; without it, or when the file has none that
    // reads, the record has no thumbnail.
    tagBayerStruct MakeBayerArgs(CZylImage& source, double gains[4], std::unique_ptr<CZylImage>& view) const;
    tagHoneyCombStruct MakeHoneycombArgs(CZylImage& source, double gains[8]) const;
    // Develops `source` into `target`; plane 0's display range of `target`
    // goes to every plane (unless a view image set the tone) and both mosaic
    // flags are cleared. 0 for a pattern that is neither kind or a failed
    // development.
    [[nodiscard]] int Develop(CZylImage& target, CZylImage& source) const;
    // Where the last development's pixel (0, 0) lies in its mosaic: the
    // left and top margins cut; none when the result is no window of the
    // mosaic (the round-up development's half size).
    const std::optional<CPoint>& ResultOrigin() const noexcept { return origin_; }

    BayerDo bayerDo;
    HoneycombDo honeycombDo;
    // Reads the view image of a file of the given type into `view`; 1 on
    // success (the file front's view-image read).
    using ViewRead = std::function<int(const CZylImage& source, int type, CZylImage* view)>;
    ViewRead viewRead;

private:
    std::string section_ = kSection;
    tagImgRawToRgb_InterfaceDevParam settings_;
    mutable std::optional<CPoint> origin_;
};

// The dialog without a window: the replay of a "BayerToRGB" line.
class QORD01_CORE_EXPORT BayerToRgbHost : public ImageDialogCore {
public:
    BayerToRgbModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    // The base's, then the main window is told that the document's image
    // changed its kind (message 1200).
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    static constexpr std::uint32_t kImageKindChanged = 1200;

private:
    BayerToRgbModel model_;
    bool loaded_ = false;
};

}  // namespace lumivex::dlg
