// The rules of the shift dialogs and the field-of-view calculator without a
// toolkit: the texts they show, their spin steps and the object chooser's
// list, search and search history.
#pragma once

#include "qordcm_core/Export.h"

#include <optional>
#include <string>
#include <vector>

class CPrcOptics;
class CSmallBody;

namespace lumivex {

// CDlgCalcAngle.
class QORDCM_CORE_EXPORT CalcAngleModel {
public:
    static constexpr int kRadioList = 1502, kRadioPixel = 1503;
    static constexpr int kEditFocal = 1500, kSpinFocal = 1501;
    static constexpr int kEditPixelW = 1506, kSpinPixelW = 1507, kEditPixelH = 1510, kSpinPixelH = 1511;
    static constexpr int kListVendor = 1526, kListCamera = 1504;
    static constexpr int kComboFovUnit = 1522, kComboScaleUnit = 1524;
    static constexpr int kTextChip = 1515, kTextPixel = 1518, kTextFov = 1521, kTextScale = 1523;
    static constexpr const char* kSection = "Dialog\\CalcAngle";

    // Ctrl steps 1 (also with Shift), Shift 100, else 10; a delta of 0 or
    // less adds; kept in 0 to 10000000.
    static double SpinFocal(double focal, int delta, bool ctrl, bool shift);
    // The pixel sizes: 1 a step, the same range.
    static double SpinPixel(double size, int delta);
    // "%f" without trailing zeros or a trailing point ("22.2", "5").
    static std::string Number(double v);
    // "%s x %s" of two Numbers.
    static std::string SizeText(double a, double b);
    // The field of view of a chip at the focal length: "%.1f x %.1f" in
    // degrees (unit 0) or arc minutes (1).
    static std::string FovText(double chipW, double chipH, double focal, int unit);
    // The angle of one pixel: "%.2f x %.2f" in arc minutes (unit 0) or arc
    // seconds (1); nothing when a size is not positive.
    static std::optional<std::string> PixelAngleText(double pixelW, double pixelH, double focal, int unit);
    // The controls that pixel mode 0 enables (and mode 1 disables), and
    // the reverse.
    static const std::vector<int>& ListControls();
    static const std::vector<int>& PixelControls();
};

// CDlgShift's optics texts.
class QORDCM_CORE_EXPORT ShiftDialogModel {
public:
    static std::string FocalText(const CPrcOptics& optics);   // " %.0f mm"
    static std::string CameraText(const CPrcOptics& optics);  // the pixel angles, or maker and camera
};

// CDlgShiftObject.
class QORDCM_CORE_EXPORT ShiftObjectModel {
public:
    static constexpr const char* kHistorySection = "ShiftObject";
    static constexpr int kHistoryMax = 5;

    // The kind combo's rows: 0 comets ("彗星"), 1 minor planets ("小惑星").
    static const std::vector<std::string>& KindNames();
    // The row of a kind, the first row for any other value.
    static int KindRow(int objtype);
    // One line per object: the identifier trimmed at the right, a blank and
    // the object's name (the display name first), as UTF-8.
    static std::vector<std::string> ListLines(const CSmallBody& set);
    // The identifier of an object, trimmed at the right.
    static std::string ObjectId(const CSmallBody& set, int object);
    // The object whose identifier is `object` ignoring case, else 0 (-1 for
    // an empty set).
    static int InitialSelection(const CSmallBody& set, const std::string& object);
    // The typed search text trimmed and without ";".
    static std::string CleanText(const std::string& typed);
    // The history with `text` first (an entry equal ignoring case removed),
    // at most five entries.
    static std::vector<std::string> Push(std::vector<std::string> history, const std::string& text);
    static std::vector<std::string> LoadHistory();
    static void SaveHistory(const std::vector<std::string>& history);
    // The first object from the one after `current` to the last, then from
    // the first up to `current`, whose identifier, name, display name and
    // designation (joined with ";", upper case) contain `text` in upper
    // case; -1 when none does.
    static int Search(const CSmallBody& set, const std::string& text, int current);
};

}  // namespace lumivex
