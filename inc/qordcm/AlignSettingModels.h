// The two alignment settings dialogs without a toolkit: the size-limit
// list, the enabling rules, the spin steps and clamps of the two pixel
// fields and the flow of their handlers. The Qt faces (DlgAlignSetting.h)
// only show what these models hold.
#pragma once

#include "qordcm_core/Export.h"

#include "qordcm/PrcStarAlign.h"

#include <array>

namespace lumivex {

// Control ids of the alignment settings dialog.
enum AlignSettingControl : int {
    IDC_REF_GROUP = 1584,
    IDC_REF_POS = 1585,
    IDC_REF_RANGE_LABEL = 1586,
    IDC_REF_RANGE = 1587,
    IDC_REF_RANGE_SPIN = 1588,
    IDC_REF_RANGE_UNIT = 1589,
    IDC_AUTO_GROUP = 1590,
    IDC_AUTO_LIMIT_LABEL = 1591,
    IDC_AUTO_LIMIT = 1592,
    IDC_MATCHING_GROUP = 1593,
    IDC_MATCHING_GAP_LABEL = 1594,
    IDC_MATCHING_GAP = 1595,
    IDC_MATCHING_GAP_SPIN = 1596,
    IDC_MATCHING_SUBPIXEL = 1597,
    IDC_MATCHING_GAP_UNIT = 1598,
    IDC_AUTO_ROTATE = 1599,
    IDC_SKY_SUBTRACT = 1600,
    // The size-limit dialog.
    IDC_STAR_LIMIT_LABEL = 1017,
    IDC_STAR_LIMIT = 1019,
};

inline constexpr int kAlignSettingTemplate = 7015;
inline constexpr int kStarAlignSettingTemplate = 7014;
inline constexpr const char* kAlignSettingTitle = "位置合わせ設定";
inline constexpr const char* kStarAlignSettingTitle = "自動位置合わせ設定";

// The entries of both size-limit combo boxes, in order.
inline constexpr std::array<const char*, 4> kSizeLimitItems = {"画像に合わせた最大サイズ", "4096×4096", "2048×2048",
                                                               "1024×1024"};

// 0 -> 0, 4096 -> 1, 2048 -> 2, 1024 -> 3; any other size gives 0.
QORDCM_CORE_EXPORT int SizeLimitToIndex(int pixels);
// The inverse; an index outside 0..3 gives 0.
QORDCM_CORE_EXPORT int IndexToSizeLimit(int index);

// The pixel fields (search range, maximum gap) hold 0..3000.
inline constexpr int kAlignPixelsMax = 3000;
QORDCM_CORE_EXPORT int ClampAlignPixels(int value);
// One spin step: by 1, or 10 with SHIFT, upwards for a negative delta,
// downwards otherwise; clamped.
QORDCM_CORE_EXPORT int SpinAlignPixels(int value, int delta, bool shift);

// The alignment settings dialog's state and rules.
class QORDCM_CORE_EXPORT AlignSettingModel {
public:
    explicit AlignSettingModel(const AlignSettingDialogData& data) : data_(data) {}

    // Initialisation: the combo index from the size limit and the sky box
    // from "DialogSkySubtract" of "PrcStarAlign".
    void Init();
    // Whether the control is enabled under the group flags and the
    // reference-point box.
    [[nodiscard]] bool IsEnabled(int control) const;
    // The spin of IDC_REF_RANGE_SPIN or IDC_MATCHING_GAP_SPIN.
    void Spin(int spin, int delta, bool shift);
    // A typed change of IDC_REF_RANGE or IDC_MATCHING_GAP: clamps the field.
    void EditChanged(int edit);
    // A click on the sky box: its state is written at once (Cancel keeps it).
    void SkyClicked();
    // OK: the size limit from the combo index.
    void Ok();

    AlignSettingDialogData& Data() noexcept { return data_; }
    [[nodiscard]] const AlignSettingDialogData& Data() const noexcept { return data_; }

private:
    AlignSettingDialogData data_;
};

// The size-limit dialog's state.
class QORDCM_CORE_EXPORT StarAlignSettingModel {
public:
    explicit StarAlignSettingModel(const StarAlignDialogData& data) : data_(data) {}
    void Init() { data_.sizeIndex = SizeLimitToIndex(data_.sizeLimit); }
    StarAlignDialogData& Data() noexcept { return data_; }
    [[nodiscard]] const StarAlignDialogData& Data() const noexcept { return data_; }

private:
    StarAlignDialogData data_;
};

}  // namespace lumivex
