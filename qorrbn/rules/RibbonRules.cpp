#include "qorrbn/RibbonRules.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace lumivex {

int RibbonMulDiv(int a, int b, int c) noexcept {
    if (c == 0) return -1;
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    const std::int64_t d = c;
    const std::int64_t an = n < 0 ? -n : n;
    const std::int64_t ad = d < 0 ? -d : d;
    std::int64_t q = (an + ad / 2) / ad;
    if ((n < 0) != (d < 0)) q = -q;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}

namespace ribbon {
namespace {

bool OnlyOf(const std::string& text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
}

std::size_t LeadingRun(const std::string& text, char c) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == c) ++n;
    return n;
}

// A '-' may only open the text.
bool MinusOnlyFirst(const std::string& text) {
    const std::size_t at = text.find('-', 1);
    return at == std::string::npos;
}

bool DecimalCheck(std::string& text, double& value, int decimals, int& changed) {
    changed = 0;
    if (text.empty() || !OnlyOf(text, "0123456789-.")) return false;
    if (LeadingRun(text, '-') > 1 || LeadingRun(text, '.') > 1 || !MinusOnlyFirst(text)) return false;
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos && decimals >= 0) {
        const std::size_t keep = dot + 1 + static_cast<std::size_t>(decimals);
        if (text.size() > keep) {
            text.resize(keep);
            changed = 1;
        }
    }
    value = text::strtod_c(text.c_str());
    return true;
}

}  // namespace

bool CheckValue(std::string text, double& value, int decimals) {
    int changed = 0;
    return DecimalCheck(text, value, decimals, changed);
}

bool CheckValue(std::string text, double& value, int decimals, int& changed) {
    return DecimalCheck(text, value, decimals, changed);
}

bool CheckValue(const std::string& text) {
    if (text.empty() || !OnlyOf(text, "0123456789-")) return false;
    return LeadingRun(text, '-') <= 1 && MinusOnlyFirst(text);
}

bool CheckValue(const std::string& text, double& value, int decimals, double min, double max) {
    std::string copy = text;
    int changed = 0;
    if (!DecimalCheck(copy, value, decimals, changed)) return false;
    if (value < min) {
        value = min;
        return false;
    }
    if (value > max) {
        value = max;
        return false;
    }
    return true;
}

bool CheckValue(const std::string& text, double& value, int decimals, double min, double max, int& changed) {
    std::string copy = text;
    if (!DecimalCheck(copy, value, decimals, changed)) return false;
    if (value < min || value > max) {
        value = value < min ? min : max;
        changed = 1;
    }
    return true;
}

bool CheckValue(const std::string& text, double& value, int decimals, int min, int max) {
    return CheckValue(text, value, decimals, static_cast<double>(min), static_cast<double>(max));
}

bool CheckValue(const std::string& text, int& value, int min, int max, int& changed) {
    changed = 0;
    if (!CheckValue(text)) return false;
    const int clamped = std::clamp(value, min, max);
    if (clamped != value) {
        value = clamped;
        changed = 1;
    }
    return true;
}

}  // namespace ribbon

int ChooseStateImage(const RibbonButtonFlags& f) noexcept {
    if (f.disabled) return kImageDisabled;
    if (f.pressed) return kImagePressed;
    if (f.hover) return kImageHot;
    if (f.focus) return f.capture ? kImageHot : kImageFocused;
    return kImageNormal;
}

Size RibbonIconCell(double ratio) noexcept { return {static_cast<int>(16 * ratio), static_cast<int>(15 * ratio)}; }

RibbonButtonLayout LayOutRibbonButton(Size client, Size icon, Size caption, bool iconsUsable, double ratio,
                                      bool horizontal, bool centred) noexcept {
    const bool hasCaption = caption.cx > 0 || caption.cy > 0;
    const int g = iconsUsable && hasCaption ? static_cast<int>(3 * ratio) : 0;
    RibbonButtonLayout l;
    if (horizontal) {
        l.icon.x = centred ? static_cast<int>((client.cx - icon.cx - g - caption.cx) * 0.5) : 4;
        l.text.x = l.icon.x + icon.cx + g;
        l.icon.y = static_cast<int>((client.cy - icon.cy) * 0.5);
        l.text.y = static_cast<int>((client.cy - caption.cy) * 0.5);
    } else {
        l.icon.x = static_cast<int>((client.cx - icon.cx) * 0.5);
        l.text.x = static_cast<int>((client.cx - caption.cx) * 0.5);
        l.icon.y = static_cast<int>((client.cy - caption.cy - g - icon.cy) * 0.5);
        l.text.y = l.icon.y + icon.cy + g;
    }
    return l;
}

namespace {

// The clip margins on both sides and the pressed look's one-pixel shift.
constexpr int kCaptionMargins = 4 + 4 + 1;

int CaptionLead(Size icon, bool iconsUsable, double ratio, bool horizontal) noexcept {
    if (!horizontal) return 0;
    return icon.cx + (iconsUsable ? static_cast<int>(3 * ratio) : 0);
}

}  // namespace

int RibbonButtonWidthFor(Size icon, int captionWidth, bool iconsUsable, double ratio, bool horizontal) noexcept {
    if (captionWidth <= 0) return 0;
    return CaptionLead(icon, iconsUsable, ratio, horizontal) + captionWidth + kCaptionMargins;
}

int RibbonCaptionRoom(int width, Size icon, bool iconsUsable, double ratio, bool horizontal) noexcept {
    return std::max(0, width - CaptionLead(icon, iconsUsable, ratio, horizontal) - kCaptionMargins);
}

Rect DialogUnitsToPixels(int x, int y, int cx, int cy, int averageCharWidth, int charHeight) noexcept {
    const int left = RibbonMulDiv(x, averageCharWidth, 4);
    const int top = RibbonMulDiv(y, charHeight, 8);
    return {left, top, left + RibbonMulDiv(cx, averageCharWidth, 4), top + RibbonMulDiv(cy, charHeight, 8)};
}

int RibbonTabHeight(int textHeight, int dpiY, double ratio, int edge) noexcept {
    const int p = RibbonMulDiv(dpiY, 100, 96);
    const int d = RibbonMulDiv(textHeight, p > 100 ? p : 118, 100);
    const int least = (5 * edge) / 2 + static_cast<int>(15 * ratio);
    return std::max(d, least);
}

Rect UniteScreens(const std::vector<Rect>& screens) noexcept {
    Rect u;
    bool any = false;
    for (const Rect& r : screens) {
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        if (!any) {
            u = r;
            any = true;
            continue;
        }
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
    return u;
}

Rect PlacePopup(const PopupPlacement& p) noexcept {
    const Rect& t = p.tabControl;
    Rect w{t.left, t.bottom, t.left + p.page.cx + 2 * p.frameX, t.bottom + p.page.cy + p.frameY};
    auto shift = [&w](int dx) {
        w.left += dx;
        w.right += dx;
    };
    shift(p.tab.left);
    if (w.right > p.mainRight) shift(p.mainRight - w.right);
    if (w.right > p.screens.right) shift(p.screens.right - w.right);
    if (w.left < p.screens.left) shift(p.screens.left - w.left);
    if (w.bottom > p.screens.bottom) {
        const int h = w.Height();
        w.bottom = t.top;
        w.top = t.top - h;
    }
    return w;
}

int PageGradientGrey(int i, int k) noexcept {
    if (k <= 0) return 11;
    return (static_cast<int>(i * 54.0 / k) + 11) % 256;
}

}  // namespace lumivex
