// The photometry numbers and texts: the object's magnitude from the three
// sets, the report table of one set and the report file.
#include "lumivex/Aperture.h"

#include "platform/ADate.h"
#include "platform/CLocaleText.h"
#include "qorcim/FileReplace.h"
#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorreg/Registry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cmath>
#include <fstream>

namespace lumivex {

using text::format_c;

namespace {

constexpr const char* kEol = "\r\n";
// Dividing a log10 by this gives a logarithm to base 2.5119, the magnitude scale: a flux ratio of
// 100 is 2 / 0.4, about 5 magnitudes.
const double kLogBase = std::log10(2.5119);

double Limit(double v, double lo, double hi) {
    // The negated test is also true for NaN, which then becomes lo. Callers rely on this before
    // casting to int, since converting NaN or an out-of-range double is undefined.
    if (!(v >= lo)) return v > hi ? hi : lo;  // below, or not a number
    return v > hi ? hi : v;
}

// The names are padded to eight characters, the width of the table's last dashed column.
const char* MethodText(int method) {
    switch (method) {
        case 0: return "AUTO    ";
        case 1: return "SEMI    ";
        case 2: return "SEMICTRD";
        default: return "UNKNOWN ";
    }
}

}  // namespace

bool ReadPhotometryHighPrecision() {
    int value = 0;
    CRegistry::Read("Photometry", "HighPrecision", 0, &value, CRegistry::TYPE_BOOL);
    return value != 0;
}

// Appends to the caller's string and never clears it, so a report can collect several tables in
// one text. The result is 0 only for a null out.
int CAperture::WriteTable(std::string* out, bool csv, bool magnitude, bool hp) const {
    if (out == nullptr) return 0;
    std::string& s = *out;
    if (csv) {
        static const char* const kNames[] = {
            "番号", "ObjX",    "ObjY",  "Obj径",  "ObjPix",        "Obj総カウント", "Obj平均", "ObjSD",    "SkyX",
            "SkyY", "Sky内径", "Sky幅", "SkyPix", "Sky総カウント", "Sky平均",       "SkySD",   "測光結果", "測光方法"};
        bool first = true;
        for (const char* n : kNames) {
            s += first ? "\"" : ",\"";
            s += n;
            s += '"';
            first = false;
        }
        if (magnitude) s += ",\"光度\"";
        s += kEol;
    } else {
        s +=
            hp ? "番号   ObjX    ObjY   Obj径  ObjPix   Obj総カウント      Obj平均     ObjSD    SkyX    SkyY  Sky内径  "
                 "Sky幅  SkyPix   Sky総カウント     Sky平均      SkySD     測光結果   測光方法"
               : "番号   ObjX    ObjY   Obj径  ObjPix   Obj総カウント    Obj平均   ObjSD    SkyX    SkyY  Sky内径  "
                 "Sky幅  "
                 "SkyPix   Sky総カウント   Sky平均    SkySD     測光結果   測光方法";
        if (magnitude) s += "  光度";
        s += kEol;
        s += hp ? "---- ------- ------- ------- ------ ------------- ------------ -------- ------- ------- ------- "
                  "------- ------ ------------- ------------ -------- ------------- --------"
                : "---- ------- ------- ------- ------ ------------- -------- -------- ------- ------- ------- ------- "
                  "------ ------------- -------- -------- ------------- --------";
        if (magnitude) s += " ------";
        s += kEol;
    }
    // The widths match the dashed rules above, so a change here needs the same change in the
    // headings. The CSV forms of g1, g2 and g3 end with a comma because the pieces are joined
    // below with just a space.
    const char* g1 = csv ? "%4d, %7.2f, %7.2f, %7.2f," : "%4d %7.2f %7.2f %7.2f";
    const char* g2 = csv ? (hp ? "%6d, %13.2f, %12.6f, %8.2f," : "%6d, %13.2f, %8.2f, %8.2f,")
                         : (hp ? "%6d %13.2f %12.6f %8.2f" : "%6d %13.2f %8.2f %8.2f");
    const char* g3 = csv ? "%7.2f, %7.2f, %7.2f, %7.2f," : "%7.2f %7.2f %7.2f %7.2f";
    const char* g5 = csv ? "%13.2f, %s" : "%13.2f %s";
    // A star's row needs three neighbouring items: the star at i, its sky at i + 1 and the result
    // at i + 2. The bound keeps the last two accesses inside the vector.
    for (int i = 0; i + 2 < int(items_.size()); ++i) {
        if (items_[std::size_t(i)].kind != 0) continue;
        const int n = items_[std::size_t(i)].number;
        const CApertureMark* star = ItemMark(i);
        const CApertureMark* sky = ItemMark(i + 1);
        if (star == nullptr || sky == nullptr) continue;
        // Each star owns two marks, so number 1 reads its method from mark 0 and number 3 from
        // mark 4.
        const int methodMark = 2 * n - 2;
        const int method = GetMarkMethod(methodMark);
        const auto stats = [&](const CApertureMark& m) {
            // An aperture that covers no pixels gets a mean of 0 instead of a division by zero.
            const double mean = m.m_nPixels == 0 ? 0 : m.m_dTotal / m.m_nPixels;
            return format_c(g2, m.m_nPixels, m.m_dTotal, mean, m.m_dDeviation);
        };
        // The limits keep the columns aligned: 9999.9 prints as 9999.90, which just fills the
        // seven places of %7.2f, and 9999 fills the %4d.
        std::string line = format_c(g1,
                                    n < 1      ? 1
                                    : n > 9999 ? 9999
                                               : n,
                                    Limit(star->m_dCenterX, 0, 9999.9), Limit(star->m_dCenterY, 0, 9999.9),
                                    Limit(star->m_dRadiusX, 0, 9999.9));
        line += ' ' + stats(*star);
        // The last value is the ring's width, not its outer radius: radii of 15 and 20 print 15.00
        // and 5.00.
        line += ' ' + format_c(g3, sky->m_dCenterX, sky->m_dCenterY, sky->m_dInnerRadiusX,
                               sky->m_dRadiusX - sky->m_dInnerRadiusX);
        line += ' ' + stats(*sky);
        line += ' ' + format_c(g5, items_[std::size_t(i + 2)].flux, MethodText(method));
        if (magnitude) {
            const double m = star->m_dMagnitude;
            line += ' ';
            // The CSV variants bring their own comma because g5 ends without one. An unknown
            // magnitude is shown as dashes, so the sentinel value never reaches the table.
            line += m == kNoMagnitude ? (csv ? ", --.---" : "--.---") : format_c(csv ? ", %6.3f" : "%6.3f", m);
        }
        s += line;
        s += kEol;
    }
    return 1;
}

// Matches the standards that ComputePhotometry skips although a magnitude was entered for them.
// Writing the test as !(flux > 0) catches NaN as well as zero and negative fluxes.
bool IsUnusableStandard(const CAperture& standard, int item) {
    return standard.GetItemKind(item) == 2 && standard.GetStdMagnitude(item) != kNoMagnitude &&
           !(standard.GetItemFlux(item) > 0);
}

// The zero point is the mean of magnitude plus log flux over the usable standards, and the
// object's magnitude is that minus its own log flux. A standard of magnitude 10 with flux 10000
// gives a zero point of about 20; an object with a net flux of 1000 and the same exposure then
// comes out at about 12.5.
PhotometryResult ComputePhotometry(CAperture& object, const CAperture& standard, const CAperture& reject,
                                   double tObject, double tStandard) {
    PhotometryResult r;
    double sum = 0;
    for (int i = 0; i < standard.GetItemCount(); ++i) {
        if (standard.GetItemKind(i) != 2) continue;
        const double m = standard.GetStdMagnitude(i);
        const double f = standard.GetItemFlux(i);
        // A standard without a positive flux has no logarithm: it is left
        // out, so the zero point stays finite.
        if (m == kNoMagnitude || !(f > 0)) continue;
        sum += std::log10(f) / kLogBase + m;
        ++r.calibrated;
    }
    // Without a usable standard the zero point keeps its initial value, and the check on
    // calibrated further down leaves the magnitude unknown.
    if (r.calibrated > 0) r.zeroPoint = sum / r.calibrated;
    for (int i = 0; i < reject.GetItemCount(); ++i)
        if (reject.GetItemKind(i) == 2) r.excluded += reject.GetItemFlux(i);
    // Calc has to come before the object's fluxes are read. The other two sets are const and are
    // read as the caller left them.
    object.Calc();
    for (int i = 0; i < object.GetItemCount(); ++i) {
        if (object.GetItemKind(i) != 2) continue;
        const double f = object.GetItemFlux(i);
        double cx = 0, cy = 0, rx = 0, ry = 0;
        (void)object.GetItemGeometry(i, &cx, &cy, &rx, &ry);
        r.objectLine = format_c(" (%6.1f, %6.1f)", cx, cy) + format_c(" %9d", int(Limit(f, INT_MIN, INT_MAX)));
        // The unknown state is set first, so leaving out either step below still gives a valid
        // result. If the set holds several results, the last one is returned.
        r.magnitude = kNoMagnitude;
        r.magnitudeText = " --.---";
        if (r.calibrated >= 1) {
            // Scales the object's flux to the standard's exposure: 60 s for the standard and 120 s
            // for the object give 0.5. Unless both times are positive, no scaling is done.
            const double ratio = tStandard > 0 && tObject > 0 ? tStandard / tObject : 1.0;
            // The excluded stars are subtracted before scaling, so their flux has to belong to the
            // object's exposure.
            const double net = f - r.excluded;
            // A net flux of 0 has no logarithm either: the magnitude stays
            // unknown.
            if (net > 0) {
                r.magnitude = r.zeroPoint - std::log10(ratio * net) / kLogBase;
                r.magnitudeText = format_c("%7.3f", r.magnitude);
            }
        }
    }
    return r;
}

// Builds one line per result item. selected receives an index into the returned lines, not an item
// index, and is -1 when nothing is selected; with several selected stars the last one wins.
std::vector<std::string> PhotometryListLines(CAperture& set, bool standard, int* selected) {
    set.Calc();
    std::vector<std::string> lines;
    if (selected != nullptr) *selected = -1;
    for (int i = 0; i < set.GetItemCount(); ++i) {
        if (set.GetItemKind(i) != 2) continue;
        // Items are stored in threes, and selection is asked of the middle one: the result at item
        // 5 belongs to group 1, whose middle is item 4.
        const int k = i / 3;
        double cx = 0, cy = 0, rx = 0, ry = 0;
        (void)set.GetItemGeometry(i, &cx, &cy, &rx, &ry);
        const int flux = int(Limit(set.GetItemFlux(i), INT_MIN, INT_MAX));
        std::string line = format_c(" (%6.1f, %6.1f)", cx, cy);
        if (!standard) {
            line += format_c(" %9d", flux);
        } else {
            const double m = set.GetStdMagnitude(i);
            line += m == kNoMagnitude ? format_c(" %9d   --.---", flux) : format_c(" %9d  %7.3f", flux, m);
        }
        if (selected != nullptr && set.IsItemSelected(3 * k + 1) != 0) *selected = int(lines.size());
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string PhotometryFileLine(const CZylImage* image, double exposure) {
    const std::string name = image != nullptr ? image->GetOrgFileName() : std::string();
    tagADATE d;
    if (image != nullptr && image->GetHeader() != nullptr && image->GetHeader()->GetMidDateTime(&d) != 0) {
        // The time of day becomes a fraction of the day: the 12th at 18:00:00 prints as 12.75000.
        // The zero-padded width of 8 keeps two digits before the point, so day 3 starts with 03.
        const double day = d.day + (d.hour + d.minute / 60.0 + d.second / 3600.0) / 24.0;
        return format_c("ファイル名: %s, 露出中央: %04d/%02d/%08.5f UT, 露出時間: %.2f 秒", name.c_str(), d.year,
                        d.month, day, exposure);
    }
    return format_c("ファイル名:%s, 露出時間:%.2f 秒", name.c_str(), exposure);
}

// Writes the magnitude first and then a section for each set that has marks. The rejected stars
// use the object's image and exposure because they are measured there. Only the standards' table
// has the magnitude column.
std::string PhotometryReportText(const PhotometryReportInput& in, bool csv) {
    std::string s = "■結果";
    s += kEol;
    s += in.magnitude == kNoMagnitude ? std::string("天体の光度: --.--- 等")
                                      : format_c("天体の光度:%.3f 等", in.magnitude);
    s += kEol;
    s += kEol;
    const auto has = [](const CAperture* a) { return a != nullptr && a->GetMarkCount() > 0; };
    const auto section = [&](const char* title, const CZylImage* image, double t) {
        // Without an image the title and file line are dropped, but the caller still writes the
        // table.
        if (image == nullptr) return;
        s += title;
        s += kEol;
        s += PhotometryFileLine(image, t);
        s += kEol;
    };
    if (has(in.object)) {
        section("■天体", in.objectImage, in.tObject);
        in.object->WriteTable(&s, csv, false, in.highPrecision);
        // The blank line separates sections, so it is written only when another one follows.
        if (has(in.reject) || has(in.standard)) s += kEol;
    }
    if (has(in.reject)) {
        section("■除外する恒星", in.objectImage, in.tObject);
        in.reject->WriteTable(&s, csv, false, in.highPrecision);
        if (has(in.standard)) s += kEol;
    }
    if (has(in.standard)) {
        section("■標準星", in.standardImage, in.tStandard);
        in.standard->WriteTable(&s, csv, true, in.highPrecision);
    }
    return s;
}

bool IsCsvReportPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The cast is needed because tolower is undefined for negative char values, which bytes of a
    // Japanese path can be. Upper case such as .CSV matches too.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv";
}

// The text goes to a temporary file first, and Commit is reached only after writing, flushing and
// closing have all succeeded. On failure the error code goes to error, if given, and the result is
// false.
bool WritePhotometryReport(const std::string& path, const PhotometryReportInput& in, int* error) {
    int failure = 0;
    const auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    FileReplace replace(path);
    if (replace.status() != FileReplace::kOk) return fail(replace.error());
    const std::string body = PhotometryReportText(in, IsCsvReportPath(path));
    {
        // Binary mode keeps the "\r\n" already in the text from being expanded again on Windows.
        std::FILE* f = std::fopen(replace.temporary().c_str(), "wb");
        if (!f) return fail(errno);
        // A short write without an error is a disk that took nothing more.
        errno = 0;
        if (std::fwrite(body.data(), 1, body.size(), f) != body.size()) failure = errno ? errno : ENOSPC;
        if (std::fflush(f) != 0 && !failure) failure = errno;
        // Closing is done even after a failed write, so the handle isn't leaked, and the first
        // error is the one kept. The file is closed before Commit.
        if (std::fclose(f) != 0 && !failure) failure = errno;
        if (failure) return fail(failure);
    }
    if (replace.Commit() != FileReplace::kOk) return fail(replace.error());
    return true;
}

std::string PhotometryWriteFailureText(const std::string& path, int error) {
    // FailedFileName puts the cause after the path, on a line of its own.
    const std::string named = FailedFileName(path, error);
    // Skipping path.size() characters leaves just the cause. This holds only while the text from
    // FailedFileName starts with the path unchanged.
    return "ファイル " + path + " に書き込めませんでした。" + named.substr(path.size());
}

}  // namespace lumivex
