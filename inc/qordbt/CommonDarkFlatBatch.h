// The batch dark and flat calibration with common frames, without a user
// interface: one dark frame subtracted from every target and one flat frame
// (itself optionally dark-subtracted) divided into every target with an
// offset and a gamma; either dark frame may come from the dark library. It
// holds the dialog's values with their settings, the slider mappings, the
// enabling table, the checks before a run, the frames taken once per run and
// the step applied to each target of the batch frame's loop.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/BatchFrame.h"
#include "qorthm/ComboImage.h"
#include "qorthm/DarkLibrary.h"

#include <array>
#include <map>
#include <memory>
#include <string>

class CVmManager;
class CZylImage;

namespace lumivex::bt {

class QORDBT_CORE_EXPORT CommonDarkFlatBatch {
public:
    static constexpr const char* kSection = "Dialog\\BatchCommonDarkFlat";
    static constexpr const char* kComboSection = "DarkFlat";
    static constexpr const char* kValueSection = "Dialog\\DarkFlat";

    // Control ids of the dialog that the enabling table names.
    enum Control : int {
        kChkDark = 1508,
        kDarkFirst = 1509,  // 1509-1511 chooser, 1513-1516 information
        kChkDarkLibrary = 1512,
        kDarkTemperature = 1517,  // 1517, 1518
        kChkDarkProtect = 1519,
        kChkFlat = 1521,
        kChkDarkOfFlat = 1526,
        kChkDarkOfFlatLibrary = 1530,
        kDarkOfFlatTemperature = 1535,  // 1535, 1536
        kChkDarkOfFlatProtect = 1537,
        kChkShowLibrary = 1554,
        kBtnLibrary = 1555,
    };

    explicit CommonDarkFlatBatch(std::shared_ptr<CVmManager> manager);
    ~CommonDarkFlatBatch();

    BatchFrame& Frame() noexcept { return frame_; }
    CComboImageModel& DarkCombo() noexcept { return *dark_; }
    CComboImageModel& FlatCombo() noexcept { return *flat_; }
    CComboImageModel& DarkOfFlatCombo() noexcept { return *darkOfFlat_; }
    // The choosers of a window's combo boxes in place of the model's own.
    void BindChoosers(CComboImageModel& dark, CComboImageModel& flat, CComboImageModel& darkOfFlat);
    CPrcDarkLibrary& Library() noexcept { return library_; }
    // The user-data folder, then the library's list.
    bool ReadLibrary(const std::string& appDataPath);

    int bDark = 1, bDarkProtect = 1, bFlat = 1, bDarkOfFlat = 0, bDarkOfFlatProtect = 1;
    int bDarkLibrary = 0, bDarkOfFlatLibrary = 0, bShowLibrary = 0;
    double dGamma = 1.0;
    double dOffset = 0.0;                                 // percent
    std::array<std::string, 3> darkInfo, darkOfFlatInfo;  // camera, exposure, temperature
    int m_bError = 0;

    // gamma = position / 100 + 0.5, offset = position - 50; the positions
    // shown are the integer parts of gamma x 100 - 50 and offset + 50.
    static double GammaOfSlider(int position) { return position / 100.0 + 0.5; }
    static double OffsetOfSlider(int position) { return position - 50.0; }
    static int SliderOfGamma(double gamma) { return int(gamma * 100.0 - 50.0); }
    static int SliderOfOffset(double offset) { return int(offset + 50.0); }

    // The dialog's controls by id: every id of 1509-1519, 1522-1546 and
    // 1554-1555 with its enabled state (1508 and 1521 are always enabled).
    std::map<int, bool> Enabling() const;

    // The library checks (and, when asked, the frames the library will
    // give), then the frame's checks; true to go on.
    bool CheckValue();
    // At OK: whether the dark, flat and flat-dark check boxes are enabled.
    void Capture(bool dark, bool flat, bool darkOfFlat);
    // The run over the frame's targets; true when every target was visited.
    bool Run();

    static bool IsSameSize(const CZylImage& a, const CZylImage& b);
    // Dark subtraction, then every plane's display levels lowered by the
    // dark's mean raw value of that plane (its last plane when it has fewer).
    static void DoDark(CZylImage& image, CZylImage& dark, int protect);

    // Every setting of the dialog, the choosers' histories and the folder
    // history.
    void UpdateRegistry(int save);

private:
    bool Prepare();
    bool Calibrate(CZylImage& image);
    int Show(int id, const std::string& a = {}, const std::string& b = {}, unsigned type = 0) const;
    bool ConfirmChooser(CComboImageModel& chooser);

    std::shared_ptr<CVmManager> manager_;
    BatchFrame frame_;
    CComboImageModel ownDark_, ownFlat_, ownDarkOfFlat_;
    CComboImageModel* dark_ = &ownDark_;
    CComboImageModel* flat_ = &ownFlat_;
    CComboImageModel* darkOfFlat_ = &ownDarkOfFlat_;
    CPrcDarkLibrary library_;
    bool capturedDark_ = true, capturedFlat_ = true, capturedDarkOfFlat_ = false;
    std::shared_ptr<CZylImage> darkFrame_, flatWork_;
};

}  // namespace lumivex::bt
