// The RAW-development panel's control bar without its widgets: the kinds
// of stack and their methods, the value members and how they go to and
// from the frame's stored settings, the clamps of the edits and spin
// buttons, and which controls the bar enables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// What the bar reads and writes of the frame's records, under their
// stored names.
struct RawDevStored {
    double hot = 0.0;                // "RawDevDispose_Hot"
    double cool = 0.0;               // "RawDevDispose_Cool"
    int coolImageCorrect = 0;        // "RawDevDispose_CoolImageCorrect"
    int levelMethod = 0;             // "RawDevDispose_LevelMethod"
    int thumbnailAdjust = 0;         // "RawDevDispose_ThumbnailAdjust"
    int levelColorAdjust = 0;        // "RawDevDispose_LevelColorAdjust"
    int asAutoStretch = 0;           // "RawDevDispose_ASAutoStretch"
    double avrSigmaClipping = 3.0;   // "RawDevComposit_AvrSigmaClipping"
    int brighterAddCount = 1;        // "RawDevComposit_BrighterAddCount"
    int posAlign = 0;                // "RawDevComposit_PosAlign"
    int method = 0;                  // the composite method
    int calcRotate = 0;              // "RawDevComposit_CalcRotate"
    int cropping = 0;                // "RawDevComposit_Cropping"
    int guideQuality = 0;            // "RawDevCompositOption_GuideQuality"
    double guideQualityLimit = 1.2;  // "RawDevCompositOption_GuideQualityLimit"
};

// The bar's value members.
struct RawDevCtrlValues {
    double hot = 0.0, cool = 0.0;
    int coolFile = 0, levelAdjust = 0, thumbnailTone = 0, colorAdjust = 0, useAutoStretch = 0;
    double threshold = 3.0;
    int addCount = 1;
    int autoAlign = 0, calcRotate = 0, cropping = 0, skySubtract = 1, guideSelect = 0;
    double guideLimit = 1.2;
};

struct DisposeTypeRecord {
    const char* name;
    int type;  // 2 normal, 3 lighten, 4 moving object
    std::vector<int> methods;
};

class QORPNL_CORE_EXPORT RawDevCtrlModel {
public:
    static constexpr const char* kSection = "DlgPanelRawDevCtrl";
    static constexpr const char* kRunPointSection = "PrcStarAlign";

    static const std::array<DisposeTypeRecord, 3>& Table();
    // The kind of stack the stored alignment mode and method describe; 1
    // when no record matches.
    static int CurrentDisposeType(int posAlign, int method);
    // A method's name in a record's list (method 6 is "通常" among the
    // lighten ones).
    static std::string MethodName(int record, int method);

    // Loads the values from the stored settings (and the sky-subtraction
    // choice of the run-point section); selects the record of the current
    // type (none for type 1) and its remembered method.
    void Load(const RawDevStored& stored);
    // The remembered method positions ("DisposeTypeSelect%d").
    void ReadRemembered();
    void WriteRemembered() const;

    int SelectedRecord() const noexcept { return record_; }
    int SelectedType() const;
    // The names the method combo lists for the selected record.
    std::vector<std::string> MethodNames() const;
    int MethodPosition() const;
    // The kind combo: fills the method list and selects the remembered
    // position (true when the method then changed as below).
    bool SelectRecord(int record, RawDevStored& stored);
    // The method combo: sets the stored method and alignment mode; true
    // when the frame must hear code 14 (to or from method 7).
    bool SelectMethod(int position, RawDevStored& stored);

    // Copies the values into the stored settings; `lightsRaw` holds, for
    // each checked light frame, whether it is a camera-raw file.
    void Store(RawDevStored& stored, const std::vector<bool>& lightsRaw) const;

    // Edits and spin buttons: the value as the bar keeps it.
    static double ClampUnit(double v);
    static double ClampThreshold(double v);
    static double ThresholdStep(double v, int steps, bool shift);
    static int ClampCount(int v, int checkedLights);
    static double GuideLimitStep(double v, int steps);
    // Hot or cool: true when the value changed (the frame then hears 14).
    bool SetHot(double v);
    bool SetCool(double v);

    // Whether the bar enables a control; `hasPane` the file pane exists.
    bool Enabled(int id, bool busy, bool hasPane) const;
    // The threshold group (2126 to 2129) shows, else the count group.
    bool ThresholdShown() const { return SelectedType() != 3; }

    RawDevCtrlValues values;
    int methodCount = 0;  // entries of the method combo

private:
    int record_ = -1;
    int method_ = 0;
    std::array<int, 3> remembered_{};
};

struct RawDevSettings;
// The part of the frame's settings the bar edits, and back.
QORPNL_CORE_EXPORT RawDevStored StoredOf(const RawDevSettings& settings);
QORPNL_CORE_EXPORT void ApplyStored(const RawDevStored& stored, RawDevSettings& settings);

}  // namespace lumivex::pnl
