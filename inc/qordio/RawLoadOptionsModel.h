// The option dialog of a camera raw format without its window: how files of
// the format are read (mosaic or developed, colour or grey, automatic or
// manual colour, automatic stretch) and which dark frame is subtracted.
//
// The face pushes its controls into the fields before each action and takes
// the fields and the enabled states back afterwards. Settings of the
// format's section are read at Start and written only by an accepted OK;
// the window position is the face's. Messages go through ShowMessage
// (qorcst/Services.h).
//
// One rule object per camera maker (RawLoadRules) wraps the common control
// rules; the Fujifilm honeycomb variant adds the development direction and
// the dynamic range.
#pragma once

#include "qordio_core/Export.h"

#include "qordio/DarkFrameListModel.h"
#include "qorimg/ImgBayerToRgb.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lumivex::dio {

// Control ids of the templates.
namespace ctl {
inline constexpr int kInfoGroup = 15003;
inline constexpr int kRafInfoGroup = 15002;
inline constexpr int kModel = 12046;
inline constexpr int kExposure = 12047;
inline constexpr int kImageGroup = 12020;
inline constexpr int kMosaic = 12021;
inline constexpr int kDevelop = 12022;
inline constexpr int kDevelopGroup = 12023;
inline constexpr int kColorLabel = 12024;
inline constexpr int kColor = 12025;
inline constexpr int kGrey = 12026;
inline constexpr int kAdjustLabel = 12027;
inline constexpr int kAuto = 12028;
inline constexpr int kManual = 12029;
inline constexpr int kSettings = 12058;
inline constexpr int kAutoStretch = 15004;
inline constexpr int kDarkGroup = 12053;
inline constexpr int kDark = 12050;
inline constexpr int kDarkFileLabel = 12242;
inline constexpr int kDarkList = 12051;
inline constexpr int kDarkBrowse = 12052;
inline constexpr int kDarkModelLabel = 12054;
inline constexpr int kDarkModel = 12055;
inline constexpr int kDarkExposureLabel = 12056;
inline constexpr int kDarkExposure = 12057;
inline constexpr int kDirectionLabel = 12042;
inline constexpr int kHorizontal = 12043;
inline constexpr int kVertical = 12044;
inline constexpr int kBoth = 12045;
inline constexpr int kRangeLabel = 12048;
inline constexpr int kRangeList = 12049;
}  // namespace ctl

// Summary rows: (label id, value id, index in the development summary).
struct SummaryRow {
    int label;
    int value;
    int index;
    const char* caption;
};
QORDIO_CORE_EXPORT const std::array<SummaryRow, 6>& SummaryRows();

// Texts of the string table.
namespace strings {
inline constexpr const char* kTitle = "%s形式・読み込み設定 [ %s ]";  // 12089
inline constexpr const char* kTitleMore = " ほか計%d枚";
inline constexpr const char* kRafCaption = "RAF形式読み込み設定";
inline constexpr const char* kDarkUnreadable =  // 12090
    "ダーク補正画像ファイルが読み込めません。\nダーク補正を行わずに画像を開きますか？";
inline constexpr const char* kDarkMismatch =  // 12091
    "ダーク補正画像ファイルが\n%s\nのダーク画像ではありません。\nダーク補正ファイルを確認してください。";
inline constexpr const char* kDarkColourWarning =  // 12088
    "ダーク補正を行わないときと比べて、カラーバランス、明るさが異なる場合があります。";
}  // namespace strings

enum class RawLoadVariant { Arw, Crw, Dng, Mrw, Nef, Orf, Pef, RafBayer, Raf };

// The development-settings dialog that the Settings button opens.
class QORDIO_CORE_EXPORT IRawDevelopSettingsDialog {
public:
    virtual ~IRawDevelopSettingsDialog();
    virtual void SetPreviewFile(int on) = 0;
    virtual void SetPreviewPath(const std::string& path) = 0;
    virtual void SetPreviewBackGroundColor(std::uint32_t colour) = 0;
    virtual void SetIsUseThumbnailColor(int on) = 0;
    virtual void SetRegKey(const std::string& section) = 0;
    virtual void SetCFA(int pattern, int automatic) = 0;
    virtual void SetBrightness(int grey) = 0;
    virtual void SetHoneyCombDirect(std::uint8_t direct) = 0;
    virtual void SetDarkCorrect(int on) = 0;
    virtual void SetDarkCorrectImagePtr(CZylImage* image) = 0;
    virtual int DoModal() = 0;
};
using RawDevelopSettingsFactory =
    std::function<std::unique_ptr<IRawDevelopSettingsDialog>(const std::shared_ptr<CVmManager>& manager)>;
// The program's dialog; without one the Settings button stays disabled.
QORDIO_CORE_EXPORT void SetRawDevelopSettingsFactory(RawDevelopSettingsFactory factory);
QORDIO_CORE_EXPORT bool HasRawDevelopSettingsFactory();

class RawLoadOptionsModel;

// The maker's rules around the common ones.
class QORDIO_CORE_EXPORT RawLoadRules {
public:
    virtual ~RawLoadRules();
    virtual void UpdateControlStates(RawLoadOptionsModel& m) const;
    // A question before the common OK; false keeps the dialog open.
    virtual bool BeforeOk(RawLoadOptionsModel& m) const;
};
QORDIO_CORE_EXPORT std::unique_ptr<RawLoadRules> MakeRawLoadRules(RawLoadVariant variant);

// The Olympus models that offer automatic colour adjustment.
QORDIO_CORE_EXPORT bool IsOlympusAutoColourModel(const std::string& model);

// The honeycomb dynamic-range list: seven (value, text) entries.
struct DynamicRangeEntry {
    int value;
    const char* text;
};
QORDIO_CORE_EXPORT const std::array<DynamicRangeEntry, 7>& DynamicRangeList();
// The entry of a stored value: the last whose value matches, else 0.
QORDIO_CORE_EXPORT int DynamicRangeIndexOf(int value);
// The value of an entry text; `fallback` for a text not in the list.
QORDIO_CORE_EXPORT int DynamicRangeValueOf(const std::string& text, int fallback);

class QORDIO_CORE_EXPORT RawLoadOptionsModel {
public:
    // The fields, in the dialog's order.
    struct Fields {
        std::string cameraModel;
        std::string exposure;
        int imageMode = 0;    // 0 mosaic, 1 develop
        int colorMode = 0;    // 0 colour, 1 grey
        int colorAdjust = 0;  // 0 automatic, 1 manual
        int autoStretch = 0;
        int darkCorrect = 0;
        std::string darkModel;
        std::string darkExposure;
        std::string formatName = "Raw";
        std::string section = "Dialog\\LoadRaw";
        std::string darkPath;
        std::uint32_t background = 0;
        int reducedRaw = 0;
        int hideDark = 0;
        int fileCount = 1;
        int width = -1, height = -1;
        int darkWidth = -1, darkHeight = -1;
        tagImgRawToRgb_StringState summary;
        int thumbnailColor = 0;
        std::string path;
        std::string fileName;
        std::uint8_t honeycombDirect = 0;
        // The honeycomb variant.
        int direction = -1;  // 0 horizontal, 1 vertical, 2 both
        int dynamicRange = 0;
    };

    enum class OkResult { Stay, Accept };

    RawLoadOptionsModel(RawLoadVariant variant, std::shared_ptr<CVmManager> manager);
    ~RawLoadOptionsModel();

    RawLoadVariant Variant() const noexcept { return variant_; }
    const std::shared_ptr<CVmManager>& Manager() const noexcept { return manager_; }
    bool IsHoneycomb() const noexcept { return variant_ == RawLoadVariant::Raf; }
    Fields& F() noexcept { return f_; }
    const Fields& F() const noexcept { return f_; }
    DarkFrameListModel& Darks() noexcept { return darks_; }
    const DarkFrameListModel& Darks() const noexcept { return darks_; }

    // Everything of the start but the window: the file name, the header of
    // the file to open, the documents and the settings, the dark frame's
    // facts, the summary and the control states.
    void Start(const IDarkFrameDocuments* documents);
    // The window title.
    std::string Title() const;

    // The control rules; the accumulated enabled states (ids not listed keep
    // the template's state, which is enabled).
    void UpdateControlStates();
    const std::map<int, bool>& Enabled() const noexcept { return enabled_; }
    bool IsEnabled(int id) const;
    void Enable(int id, bool on) { enabled_[id] = on; }
    void CommonControlStates();

    void UpdateLoadSettings(int save);
    void UpdateDevelopSettingsText();
    bool IsDarkFileMatched() const;

    // The dark entry chosen (after a browse or a selection change).
    void OnDarkSelected();
    // The Settings button: the development-settings dialog on the current
    // choices. False when there is no such dialog.
    bool OnDevelopSettings();
    // OK: Accept closes the dialog with the dark results set.
    OkResult OnOK();
    // The base OK (the maker's question already answered).
    OkResult CommonOk();

    // The results of an accepted OK.
    const DarkFrameImage& Dark() const noexcept { return dark_; }
    DarkFrameImage TakeDark() { return std::move(dark_); }

private:
    RawLoadVariant variant_;
    std::shared_ptr<CVmManager> manager_;
    std::unique_ptr<RawLoadRules> rules_;
    Fields f_;
    DarkFrameListModel darks_;
    DarkFrameImage dark_;
    std::map<int, bool> enabled_;
};

}  // namespace lumivex::dio
