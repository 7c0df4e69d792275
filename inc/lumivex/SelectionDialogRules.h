// The rules of the selection and mask dialogs without their windows: the
// feather radius of the selection blur, the coupled fields and checks of
// the typed selection, the steps of the reference points, and the checks,
// recent files and enabling of the mask choice. Messages are the dialogs'
// own texts; an empty text means accepted.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivex {

// --- Selection blur ---

inline constexpr double kBlurMinRadius = 0.1;
inline constexpr double kBlurMaxRadius = 50.0;
inline constexpr const char* kBlurRadiusMessage = "半径には0.1以上50以下の数値を指定してください。";

LUMIVEX_DOCUMENT_CORE_EXPORT double ClampBlurRadius(double radius);
// The slider's position (radius x 10, truncated) and back.
LUMIVEX_DOCUMENT_CORE_EXPORT int BlurSliderPosition(double radius);
LUMIVEX_DOCUMENT_CORE_EXPORT double BlurRadiusOfSlider(int position);
// The spin: 0.1 up for a delta of 0 or less, down otherwise, clamped.
LUMIVEX_DOCUMENT_CORE_EXPORT double SpinBlurRadius(double radius, int delta);
// OK: a radius outside 0.1 ... 50 is clamped and told (the dialog stays).
LUMIVEX_DOCUMENT_CORE_EXPORT std::string CheckBlurRadius(double& radius);

// --- Typed selection ---

struct LUMIVEX_DOCUMENT_CORE_EXPORT SelectEditFields {
    enum Field { Left, Top, CenterX, CenterY, Width, Height };
    int shape = 0;   // 0 box, 1 ellipse
    int anchor = 0;  // 0 top-left, 1 centre
    int left = 0, top = 0, centerX = 0, centerY = 0, width = 0, height = 0;

    // The fields of a selection rectangle.
    static SelectEditFields FromRect(const Rect& r, bool ellipse, int anchor);
    // The coupled fields after one was changed.
    void Changed(Field field);
    Rect GetRect() const { return {left, top, left + width, top + height}; }
};

// An unsigned decimal number; nothing for any other text (a minus too).
LUMIVEX_DOCUMENT_CORE_EXPORT std::optional<int> ParseSelectEditNumber(const std::string& text);
// The OK checks in their order: 1635, 1636, 1637, 1638.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string CheckSelectEdit(const SelectEditFields& f, int imageWidth, int imageHeight);

// --- Reference points ---

// 0.1 with CTRL, else 10 with SHIFT, else 1.
LUMIVEX_DOCUMENT_CORE_EXPORT double ReferencePointStep(bool ctrl, bool shift);
// Direction 0 up (y - step), 1 down, 2 right (x + step), 3 left.
LUMIVEX_DOCUMENT_CORE_EXPORT void MoveReferencePoint(double& x, double& y, int direction, double step);
// What the edit shows: a negative value as 0.
inline double ShownReferenceValue(double v) { return v < 0 ? 0.0 : v; }

// --- Mask choice ---

inline constexpr int kMaskRecentFiles = 5;
inline constexpr const char* kNoMaskWindowMessage = "選択マスクに使用する画像ウィンドウを選択してください。";
inline constexpr const char* kNoMaskFileMessage = "選択マスクに使用する画像ファイルを指定してください。";

// What is known of a chosen file: whether it exists, its kind, and what its
// header (a BMP: the whole file) gave.
struct MaskFileFacts {
    bool exists = false;
    bool raw = false;
    bool gif = false;
    bool read = false;  // width, height and planes could be read
    int width = 0, height = 0, planes = 0;
};

enum class MaskFileVerdict { Valid, Told, Silent };

// The file check: the verdict and, when told, the message with the path.
LUMIVEX_DOCUMENT_CORE_EXPORT MaskFileVerdict CheckMaskFile(const MaskFileFacts& facts, const std::string& path,
                                                           int imageWidth, int imageHeight, std::string& message);
// The recent files with the path first (moved when present, ignoring case)
// and at most five.
LUMIVEX_DOCUMENT_CORE_EXPORT void PutRecentMaskFile(std::vector<std::string>& files, const std::string& path);

struct MaskChoiceEnabling {
    bool window, file, list, combo;
};

// The enabling by the set check box, the window radio and whether the
// window list is empty.
LUMIVEX_DOCUMENT_CORE_EXPORT MaskChoiceEnabling MaskChoiceEnabled(bool set, bool windowChosen, bool listEmpty);
// The first choice of the radios: the window when (a list item is selected
// and the mask had a window mask) or (nothing is set and the list is not
// empty), else the file.
LUMIVEX_DOCUMENT_CORE_EXPORT bool MaskChoiceStartsWithWindow(bool listSelected, bool hadWindowMask, bool set,
                                                             bool listEmpty);

}  // namespace lumivex
