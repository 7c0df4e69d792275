/*
 * Holds the input rules of the selection dialogs: blur radius, edited rectangle or ellipse,
 * reference point and mask file. SelectEditFields keeps edges, size and centre in step while one
 * of them is edited, and CheckSelectEdit then tests the result against the image size. The text
 * checks answer with a message that is empty when the input is accepted. CheckMaskFile returns a
 * verdict and fills its message separately.
 */
#include "lumivex/SelectionDialogRules.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace lumivex {

double ClampBlurRadius(double radius) { return std::clamp(radius, kBlurMinRadius, kBlurMaxRadius); }

// The slider counts tenths and the rest is cut: 2.57 gives 25, which BlurRadiusOfSlider reads as
// 2.5.
int BlurSliderPosition(double radius) { return static_cast<int>(radius * 10.0); }

double BlurRadiusOfSlider(int position) { return position / 10.0; }

double SpinBlurRadius(double radius, int delta) { return ClampBlurRadius(radius + (delta <= 0 ? 0.1 : -0.1)); }

// A refused radius is also moved to the nearest limit, so the caller holds a usable value along
// with the message.
std::string CheckBlurRadius(double& radius) {
    if (radius >= kBlurMinRadius && radius <= kBlurMaxRadius) return std::string();
    radius = ClampBlurRadius(radius);
    return kBlurRadiusMessage;
}

SelectEditFields SelectEditFields::FromRect(const Rect& r, bool ellipse, int anchor) {
    SelectEditFields f;
    f.shape = ellipse ? 1 : 0;
    f.anchor = anchor;
    f.left = r.left;
    f.top = r.top;
    f.width = r.right - r.left;
    f.height = r.bottom - r.top;
    // Halving cuts odd sizes: a width of 5 puts the centre at left + 2. Changed halves the same
    // way, so edge and centre convert back without drift.
    f.centerX = f.left + f.width / 2;
    f.centerY = f.top + f.height / 2;
    return f;
}

// Call this after storing the edited value. It adjusts only the one field that depends on it and
// leaves the other axis alone.
void SelectEditFields::Changed(Field field) {
    switch (field) {
        case Left: centerX = left + width / 2; break;
        case Top: centerY = top + height / 2; break;
        case CenterX: left = centerX - width / 2; break;
        case CenterY: top = centerY - height / 2; break;
        case Width:
            // Anchor 0 holds the left edge, anything else the centre. With left 10 and width going
            // from 20 to 30, the centre moves to 25 in the first case, and left moves to 5 in the
            // second.
            if (anchor == 0)
                centerX = left + width / 2;
            else
                left = centerX - width / 2;
            break;
        case Height:
            if (anchor == 0)
                centerY = top + height / 2;
            else
                top = centerY - height / 2;
            break;
    }
}

std::optional<int> ParseSelectEditNumber(const std::string& text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop cannot overflow.
    // Signs and spaces are refused by the digit test.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int v = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string CheckSelectEdit(const SelectEditFields& f, int w, int h) {
    if (f.left < 0 || f.left > w - 1 || f.top < 0 || f.top > h - 1) return "左上の座標が画像の範囲外です。";
    if (f.width > w || f.height > h) return "幅または高さが画像のサイズを越えています。";
    if (f.width <= 0 || f.height <= 0) return "幅と高さには1以上の値を入力してください。";
    // Widened so that the sum cannot overflow. In an image 100 wide, left 60 with width 40 passes
    // and width 41 does not.
    if (static_cast<long long>(f.left) + f.width > w || static_cast<long long>(f.top) + f.height > h)
        return "右下の座標が画像の範囲外です。";
    return std::string();
}

// Ctrl wins when both keys are held.
double ReferencePointStep(bool ctrl, bool shift) { return ctrl ? 0.1 : shift ? 10.0 : 1.0; }

void MoveReferencePoint(double& x, double& y, int direction, double step) {
    switch (direction) {
        case 0: y -= step; break;
        case 1: y += step; break;
        case 2: x += step; break;
        case 3: x -= step; break;
        default: break;
    }
}

MaskFileVerdict CheckMaskFile(const MaskFileFacts& facts, const std::string& path, int w, int h, std::string& message) {
    message.clear();
    const auto tell = [&](const char* text) {
        message = std::string(text) + "\r\n" + path;
        return MaskFileVerdict::Told;
    };
    if (!facts.exists) return tell("ファイルが見つかりません。");
    if (facts.raw) return tell("RAW画像ファイルは選択マスクに指定できません。");
    if (facts.gif) return tell("GIF画像ファイルは選択マスクに指定できません。");
    // The caller gets no text for a file that could not be read. Size and planes are judged only
    // past this point.
    if (!facts.read) return MaskFileVerdict::Silent;
    const bool size = facts.width == w && facts.height == h;
    const bool mono = facts.planes == 1;
    if (size && mono) return MaskFileVerdict::Valid;
    if (size) return tell("選択マスクにはモノクロの画像を指定してください。");
    if (mono) return tell("画像サイズが異なるため選択マスクに指定できません。");
    return tell("選択マスクには、処理対象画像と同じサイズのモノクロ画像を指定してください。");
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The lengths are compared first, since std::equal would otherwise read past the end of a
    // shorter b. The casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void PutRecentMaskFile(std::vector<std::string>& files, const std::string& path) {
    // Removing the old entry first moves a path chosen again to the front, in its latest spelling.
    files.erase(
        std::remove_if(files.begin(), files.end(), [&](const std::string& f) { return SameIgnoringCase(f, path); }),
        files.end());
    files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(kMaskRecentFiles)) files.resize(kMaskRecentFiles);
}

MaskChoiceEnabling MaskChoiceEnabled(bool set, bool windowChosen, bool listEmpty) {
    // Nothing is enabled while set is false, and the last two flags are never both true.
    return {set && !listEmpty, set, set && windowChosen, set && !windowChosen};
}

bool MaskChoiceStartsWithWindow(bool listSelected, bool hadWindowMask, bool set, bool listEmpty) {
    // The second case applies when nothing is set yet and the list has entries.
    return (listSelected && hadWindowMask) || (!set && !listEmpty);
}

}  // namespace lumivex
