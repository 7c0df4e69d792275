// The settings dialogs of the matching helper and the pen, as the helpers
// without a user interface reach them, and the dialogs' rules without a
// toolkit.
//
// The helpers' Dialog members ask the installed HelperDialogHost (qordcm's
// Qt part installs its dialogs; tests install a scripted one). Without a
// host nothing is shown and the answer is 0. A host returns the dialog's
// result (1 OK, 2 Cancel) and writes the values back only for OK.
#pragma once

#include "qordcm_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

// What CDlgMatching edits.
struct MatchingDialogValues {
    int gap = 0;       // the maximum shift, 0..3000 pixels
    int subPixel = 0;  // flag
};

// What CDlgSetPen edits.
struct PenDialogValues {
    double strength = 0.0;  // the mean pen's neighbour weight, 0..2
    int penType = -1;       // 0 foreground, 1 background, 2 mean, 3 median, -1 none
    int meanR = -1;         // 0 small, 1 medium, 2 large, -1 none
    int medianR = -1;
};

class QORDCM_CORE_EXPORT HelperDialogHost {
public:
    virtual ~HelperDialogHost();
    virtual std::int64_t Matching(MatchingDialogValues& values) = 0;
    virtual std::int64_t SetPen(PenDialogValues& values) = 0;
};

// The installed host (null: none); it must outlive its installation.
QORDCM_CORE_EXPORT void SetHelperDialogHost(HelperDialogHost* host);
QORDCM_CORE_EXPORT HelperDialogHost* GetHelperDialogHost();

// The rules of CDlgMatching.
class QORDCM_CORE_EXPORT MatchingDialogModel {
public:
    static constexpr int kMaxGap = 3000;
    static constexpr int kEditGap = 1460, kSpinGap = 1461, kCheckSubPixel = 1462;

    // The spin: up (delta 0 or below) adds 1, down takes 1, by 10 while
    // SHIFT is held; the gap stays in 0..3000.
    static int Spin(int gap, int delta, bool shift);
    // The gap lies in 0..3000 (read as an unsigned number).
    static bool IsValid(int gap);
    // The message of an invalid gap (string 7180).
    static std::string InvalidMessage();
};

// The rules of CDlgSetPen.
class QORDCM_CORE_EXPORT PenDialogModel {
public:
    static constexpr int kGroupType = 1012;
    static constexpr int kRadioFore = 1394, kRadioBack = 1395, kRadioMean = 1396, kRadioMedian = 1397;
    static constexpr int kEditStrength = 1398, kSpinStrength = 1399, kLabelStrength = 1400;
    static constexpr int kGroupMeanR = 1402, kRadioMeanSmall = 1403, kRadioMeanMedium = 1404, kRadioMeanLarge = 1405;
    static constexpr int kGroupMedianR = 1406, kRadioMedianSmall = 1407, kRadioMedianMedium = 1408,
                         kRadioMedianLarge = 1409;

    // Up (delta 0 or below) adds 0.1, down takes 0.1; kept in 0..2.
    static double Spin(double strength, int delta);
    // The controls that only the mean pen (type 2) or only the median pen
    // (type 3) enables.
    static const std::vector<int>& MeanControls();
    static const std::vector<int>& MedianControls();
    // Whether control `id` is enabled for the pen type.
    static bool IsEnabled(int id, int penType);
};

}  // namespace lumivex
