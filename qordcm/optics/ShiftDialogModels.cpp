/*
 * Supplies the numbers, texts and list handling behind the angle, shift and object dialogs,
 * without touching a widget. The angle part steps values and formats sizes and angles. The object
 * part turns a small-body set into list lines, finds a row by identifier or search text, and keeps
 * a search history with the newest entry first. Push builds that history, SaveHistory writes it to
 * the registry and LoadHistory reads it back. Row numbers are object numbers of the set, so a
 * found row can be used directly as an object.
 */
#include "qordcm/ShiftDialogModels.h"

#include "../shift/TextRules.h"

#include "platform/CLocaleText.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/SmallBody.h"
#include "qorios/ZylFile.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMaxValue = 10000000.0;

using dcm::SameIgnoringCase;
using dcm::TrimRight;
std::string Upper(std::string s) { return dcm::UpperAscii(std::move(s)); }

// Goes through the index table to the object's first element record. The range isn't checked here,
// so callers must pass 0 to GetObjectCount() - 1.
const tagCOMETELM& First(const CSmallBody& set, int object) {
    return set.GetElmListPtr()[set.GetElmIndexPtr()[object]];
}

}  // namespace

// A delta of zero or below raises the value and a positive one lowers it. Ctrl wins over shift
// when both are down. From 1000, a delta of -1 with shift gives 1100; from 5, a delta of 1 without
// keys is held at 0.
double CalcAngleModel::SpinFocal(double focal, int delta, bool ctrl, bool shift) {
    const double step = ctrl ? 1.0 : shift ? 100.0 : 10.0;
    return std::clamp(delta <= 0 ? focal + step : focal - step, 0.0, kMaxValue);
}

double CalcAngleModel::SpinPixel(double size, int delta) {
    return std::clamp(delta <= 0 ? size + 1.0 : size - 1.0, 0.0, kMaxValue);
}

std::string CalcAngleModel::Number(double v) {
    std::string s = text::format_c("%f", v);
    // Only a text with a decimal point may lose its zeros, or 100 would shrink to 1. "7.400000"
    // becomes "7.4", and "9.000000" becomes "9." and then "9".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

std::string CalcAngleModel::SizeText(double a, double b) { return Number(a) + " x " + Number(b); }

// Chip and focal length must share a unit. The angles are degrees, or arc minutes for unit 1: 36
// by 24 at 1000 gives "2.1 x 1.4" or "123.7 x 82.5".
std::string CalcAngleModel::FovText(double chipW, double chipH, double focal, int unit) {
    double w = 2.0 * std::atan2(chipW * 0.5, focal) * 180.0 / kPi;
    double h = 2.0 * std::atan2(chipH * 0.5, focal) * 180.0 / kPi;
    if (unit == 1) w *= 60.0, h *= 60.0;
    return text::format_c("%.1f x %.1f", w, h);
}

std::optional<std::string> CalcAngleModel::PixelAngleText(double pixelW, double pixelH, double focal, int unit) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(pixelW > 0.0) || !(pixelH > 0.0)) return std::nullopt;
    // The focal length is multiplied by 1000 to match pixels in micrometres. The base unit here is
    // the arc minute and unit 1 is the arc second: 9 micrometres at 1000 mm gives "0.03 x 0.03" or
    // "1.86 x 1.86".
    double w = 2.0 * std::atan2(pixelW * 0.5, focal * 1000.0) * 180.0 / kPi * 60.0;
    double h = 2.0 * std::atan2(pixelH * 0.5, focal * 1000.0) * 180.0 / kPi * 60.0;
    if (unit == 1) w *= 60.0, h *= 60.0;
    return text::format_c("%.2f x %.2f", w, h);
}

const std::vector<int>& CalcAngleModel::ListControls() {
    static const std::vector<int> ids = {kListVendor, kListCamera, 1513, 1514, kTextChip, 1516,
                                         1517,        kTextPixel,  1519, 1520, kTextFov,  kComboFovUnit};
    return ids;
}

const std::vector<int>& CalcAngleModel::PixelControls() {
    static const std::vector<int> ids = {1505, kEditPixelW, kSpinPixelW, 1508, 1509, kEditPixelH, kSpinPixelH, 1512};
    return ids;
}

std::string ShiftDialogModel::FocalText(const CPrcOptics& optics) {
    return text::format_c(" %.0f mm", optics.GetFocLen());
}

// Pixel mode 1 shows the angle per pixel, since typed sizes need not belong to a listed camera;
// otherwise the vendor and camera name are shown.
std::string ShiftDialogModel::CameraText(const CPrcOptics& optics) {
    if (optics.GetCameraPixel() == 1) {
        double w = 0.0, h = 0.0;
        optics.GetPixelArcSec(&w, &h);
        return text::format_c(" ピクセル分解能：%.2fx%.2f 秒角", w, h);
    }
    return " " + optics.GetVendor() + " " + optics.GetDispCamera();
}

const std::vector<std::string>& ShiftObjectModel::KindNames() {
    static const std::vector<std::string> names = {"彗星", "小惑星"};
    return names;
}

// Any type other than 1 falls on row 0, so the result is a valid index into KindNames.
int ShiftObjectModel::KindRow(int objtype) { return objtype == 1 ? 1 : 0; }

std::string ShiftObjectModel::ObjectId(const CSmallBody& set, int object) {
    if (object < 0 || object >= set.GetObjectCount()) return {};
    return TrimRight(First(set, object).identifier);
}

std::vector<std::string> ShiftObjectModel::ListLines(const CSmallBody& set) {
    std::vector<std::string> lines;
    lines.reserve(set.GetObjectCount());
    for (int k = 0; k < set.GetObjectCount(); ++k)
        lines.push_back(CZylFile::MBCStoUTF8(ObjectId(set, k) + " " + CSmallBody::GetObjectName(&First(set, k), 1)));
    return lines;
}

// An empty set gives -1. An identifier that isn't found falls back to the first row, so a filled
// list has a selection.
int ShiftObjectModel::InitialSelection(const CSmallBody& set, const std::string& object) {
    if (set.GetObjectCount() == 0) return -1;
    for (int k = 0; k < set.GetObjectCount(); ++k)
        if (SameIgnoringCase(ObjectId(set, k), object)) return k;
    return 0;
}

// Search joins the fields of an object with semicolons, so dropping them from typed text keeps a
// match from spanning two fields. Trimming comes second, because removing a semicolon can expose
// blanks: "; abc" becomes "abc".
std::string ShiftObjectModel::CleanText(const std::string& typed) {
    std::string t;
    for (char c : typed)
        if (c != ';') t.push_back(c);
    std::size_t b = 0, e = t.size();
    while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
    return t.substr(b, e - b);
}

// Older entries equal but for case are removed first, so the text moves to the front in its new
// spelling. Pushing "c1" on "M31", "C1" gives "c1", "M31". Past kHistoryMax the oldest entries
// drop off.
std::vector<std::string> ShiftObjectModel::Push(std::vector<std::string> history, const std::string& text) {
    history.erase(
        std::remove_if(history.begin(), history.end(), [&](const std::string& h) { return SameIgnoringCase(h, text); }),
        history.end());
    history.insert(history.begin(), text);
    if (history.size() > static_cast<std::size_t>(kHistoryMax)) history.resize(kHistoryMax);
    return history;
}

std::vector<std::string> ShiftObjectModel::LoadHistory() {
    std::vector<std::string> history;
    // The first missing or empty entry ends the list, so the numbered values must have no gaps.
    for (int k = 1; k <= kHistoryMax; ++k) {
        std::string entry;
        if (!CRegistry::Read0(kHistorySection, "Search" + std::to_string(k), std::string(), entry) || entry.empty())
            break;
        history.push_back(entry);
    }
    return history;
}

void ShiftObjectModel::SaveHistory(const std::vector<std::string>& history) {
    for (int k = 1; k <= kHistoryMax; ++k) {
        const std::string name = "Search" + std::to_string(k);
        if (k <= static_cast<int>(history.size()))
            (void)CRegistry::Write(kHistorySection, name, history[k - 1]);
        else
            (void)CRegistry::DeleteValue(kHistorySection, name);  // absent entries end the list
    }
}

// Looks after the current row first, then wraps round and tries the current row last. With five
// objects and current 2 the order is 3, 4, 0, 1, 2, so repeated searches step through the matches
// and a lone match finds itself again.
int ShiftObjectModel::Search(const CSmallBody& set, const std::string& text, int current) {
    const int n = set.GetObjectCount();
    if (n == 0 || text.empty()) return -1;
    const std::string wanted = Upper(text);
    auto matches = [&](int k) {
        const tagCOMETELM& el = First(set, k);
        const std::string key = TrimRight(el.identifier) + ";" + TrimRight(el.name) + ";" + TrimRight(el.display_name) +
                                ";" + TrimRight(el.designation);
        // Converted before the case is folded: in double-byte text a trail byte can look like an
        // ASCII letter, while UTF-8 uses no such bytes inside other characters.
        return Upper(CZylFile::MBCStoUTF8(key)).find(wanted) != std::string::npos;
    };
    if (current < 0 || current >= n) {
        for (int k = 0; k < n; ++k)
            if (matches(k)) return k;
        return -1;
    }
    for (int k = current + 1; k < n; ++k)
        if (matches(k)) return k;
    for (int k = 0; k <= current; ++k)
        if (matches(k)) return k;
    return -1;
}

}  // namespace lumivex
