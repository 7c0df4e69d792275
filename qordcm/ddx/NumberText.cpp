#include "qordcm/NumberText.h"

#include "qordcm/Script.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include "platform/CLocaleText.h"

#include <cmath>

namespace lumivex {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string ReadField(const NumberField& field) {
    std::string text = field.Text();
    if (text.size() > static_cast<std::size_t>(kNumberFieldReadLimit)) text.resize(kNumberFieldReadLimit);
    return text;
}

// Steps 1-2 and 6 of every exchange: the limit (a new limit resets the
// text), and the selection, an all-text selection kept as such.
struct SelectionKeeper {
    NumberField& field;
    int start = 0;
    int end = 0;
    SelectionKeeper(NumberField& f, int limit) : field(f) {
        if (field.Limit() != limit) {
            field.SetLimit(limit);
            field.SetText("0");
        }
        field.GetSel(start, end);
        if (start == 0 && end == field.Length()) end = -1;
    }
    ~SelectionKeeper() {
        if (!kept) return;
        field.SetSel(start, end);
        field.ScrollCaret();
    }
    // A refused field keeps the selection its refusal gave it (all its
    // text, ready to be typed over).
    void Release() { kept = false; }
    bool kept = true;
};

// The check of the OK under way; exchanges outside one never refuse.
NumberEntryCheck* g_check = nullptr;

// A loaded value is written over a text that shows no number, so that a 0
// never shows as an empty box, unless the user is on the way to a number.
bool Unshown(const NumberField& field, const std::string& text) { return !ShowsNumber(text) && !field.Typing(); }

}  // namespace

NumberField::~NumberField() = default;

bool ShowsNumber(const std::string& text) {
    for (const char c : text)
        if (IsDigit(c)) return true;
    return false;
}

NumberEntryCheck::NumberEntryCheck() noexcept : outer_(g_check) { g_check = this; }

NumberEntryCheck::~NumberEntryCheck() { g_check = outer_; }

bool NumberEntryCheck::Refuse(NumberField& field, const std::string& text, const char* message) {
    if (!g_check || ShowsNumber(text)) return false;
    if (!g_check->refused_) {
        g_check->refused_ = true;
        (void)ShowMessage(message, MB_OK | MB_ICONWARNING);
        field.TakeKeyboard();
    }
    return true;
}

void StripZero(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

int FilterNumberText(std::string& text, int decimals, int sign) {
    if (text.empty()) return 0;
    std::string kept;
    int changed = 0;
    int points = 0;
    std::size_t i = 1;
    const char first = text[0];
    if (first == '+' || first == '-') {
        if (sign)
            kept += first;
        else
            changed = 1;
    } else if (first == '.') {
        if (decimals) {
            kept += first;
            points = 1;
        } else {
            changed = 1;
        }
    } else if (first == '0') {
        kept += first;
        // "0012" becomes "012": only zeros right after a leading zero go.
        if (text.size() > 1 && text[1] == '0') {
            while (i < text.size() && text[i] == '0') ++i;
            changed = 1;
        }
    } else if (IsDigit(first)) {
        kept += first;
    } else {
        changed = 1;
    }
    if (text.size() == 1) {
        if (changed) text.clear();
        return changed;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            kept += c;
        } else if (c == '.') {
            // Every point counts, so a second one is dropped even when the
            // first was.
            if (decimals && points == 0)
                kept += c;
            else
                changed = 1;
            ++points;
        } else {
            changed = 1;
        }
    }
    text = std::move(kept);
    return changed;
}

void DDX_Int(bool save, NumberField& field, int& value, int negatives, int limit) {
    SelectionKeeper keep(field, limit);
    std::string text = ReadField(field);
    if (save) {
        if (FilterNumberText(text, 0, negatives)) field.SetText(text);
        if (NumberEntryCheck::Refuse(field, text, kIntegerEntryRefusal)) {
            keep.Release();
            return;
        }
        value = LeadingInt(text);
        if (!negatives && value < 0) value = 0;
        return;
    }
    if (!negatives && value < 0) value = 0;
    if (value != LeadingInt(text) || Unshown(field, text)) {
        field.SetText(text::format_c("%d", value));
    } else if (FilterNumberText(text, 0, negatives)) {
        field.SetText(text);
    }
}

void DDX_Uint(bool save, NumberField& field, unsigned int& value, int limit) {
    int copy = static_cast<int>(value);
    DDX_Int(save, field, copy, 0, limit);
    value = copy < 0 ? 0u : static_cast<unsigned int>(copy);
}

void DDX_Double(bool save, NumberField& field, double& value, int negatives, int limit) {
    SelectionKeeper keep(field, limit);
    std::string text = ReadField(field);
    if (save) {
        if (FilterNumberText(text, 1, negatives)) field.SetText(text);
        if (NumberEntryCheck::Refuse(field, text, kRealEntryRefusal)) {
            keep.Release();
            return;
        }
        value = LeadingReal(text);
        if (!negatives && value < 0) value = 0;
        return;
    }
    if (!negatives && value < 0) value = 0;
    // A NaN on either side never compares equal, so it is rewritten.
    if (!(value == LeadingReal(text)) || Unshown(field, text)) {
        std::string shown = text::format_c("%f", value);
        StripZero(shown);
        field.SetText(shown);
    } else if (FilterNumberText(text, 1, negatives)) {
        field.SetText(text);
    }
}

void DDX_DoubleFmt(bool save, NumberField& field, double& value, const char* format, int limit) {
    field.SetLimit(limit);
    if (save) {
        const std::string text = ReadField(field);
        if (NumberEntryCheck::Refuse(field, text, kRealEntryRefusal)) return;
        value = LeadingReal(text);
        return;
    }
    field.SetText(text::format_c(format ? format : "%f", value));
}

}  // namespace lumivex

CFltPtrCtrl::~CFltPtrCtrl() = default;

int CFltPtrCtrl::Decimals(double step) noexcept {
    if (!(step > 0.0) || !std::isfinite(step)) return 0;
    const double d = std::floor(std::log10(1.0 / step));
    if (!(d >= 0.0)) return 0;
    // Beyond the digits a double holds the text only grows.
    return d > 17.0 ? 17 : static_cast<int>(d);
}

const std::string& CFltPtrCtrl::Str(double value, double step) {
    const std::string format = lumivex::text::format_c("%%.%df", Decimals(step));
    m_Buffer = lumivex::text::format_c(format.c_str(), value);
    return m_Buffer;
}

double CFltPtrCtrl::V(double value, double step) noexcept {
    const double scale = std::pow(10.0, Decimals(step));
    return std::floor(value * scale) / scale;
}
