/*
 * Builds the Japanese text lines that describe an image: its file, how it was taken, its size and
 * levels, and its pixel statistics. FileLines joins the source format, the facts GetFileInfo reads
 * from disk and the dates and exposure from the header, leaving out lines whose data can't be
 * read. ImageLines and PixelLines format their numbers with the same LevelStep. PixelLines is the
 * slow part, since MinMaxAvg walks whole planes for it and reports progress through the callback.
 */
#include "qord02/ImageInfoBuilder.h"

#include "platform/ADate.h"
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorcst/CommonFile.h"
#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace lumivex::dlg {

namespace {

// Our own formats in the "C" locale, whatever the program's locale is.
template <class... Args>
std::string Printf(const char* format, Args... args) {
    return lumivex::text::format_c(format, args...);
}

// The time formatting of a format holding "%%s": the date and time parts
// filled, then the weekday put where "%s" is left.
std::string TimeLine(const char* format, std::time_t t) {
    // strftime turns "%%s" into "%s", which is then replaced by the weekday; tm_wday counts from
    // Sunday as 0, like the table in Weekday. A time that can't be converted, or a result too long
    // for the buffer, gives an empty string.
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[256];
    if (std::strftime(buf, sizeof buf, format, &tm) == 0) return {};
    std::string s = buf;
    if (const std::size_t at = s.find("%s"); at != std::string::npos)
        s.replace(at, 2, ImageInfoBuilder::Weekday(tm.tm_wday));
    return s;
}

// The same for a date of the header: whole seconds, weekday from the
// calendar.
std::string DateLine(const char* caption, const tagADATE& d) {
    const std::string wd = ImageInfoBuilder::Weekday(ImageInfoBuilder::DayOfWeek(d.year, d.month, d.day));
    if (CCommonDateFmt::HaveMsec(d.second))
        return Printf("%s%04d年 %02d月 %02d日 %s %02d:%02d:%06.3f", caption, d.year, d.month, d.day, wd.c_str(), d.hour,
                      d.minute, d.second);
    return Printf("%s%d年 %02d月 %02d日 %s %02d:%02d:%02d", caption, d.year, d.month, d.day, wd.c_str(), d.hour,
                  d.minute, int(d.second));
}

std::string UtLine(const tagADATE& d) {
    // Adds the time as a fraction of the day: day 7 at 18:00 is 7.75, printed by %08.5f as
    // 07.75000.
    const double day = d.day + (d.hour + d.minute / 60.0 + d.second / 3600.0) / 24.0;
    if (CCommonDateFmt::HaveMsec(d.second))
        return Printf("               %04d/%02d/%02d %02d:%02d:%06.3f, %04d/%02d/%08.5f UT", d.year, d.month, d.day,
                      d.hour, d.minute, d.second, d.year, d.month, day);
    return Printf("               %04d/%02d/%02d %02d:%02d:%02d, %04d/%02d/%08.5f UT", d.year, d.month, d.day, d.hour,
                  d.minute, int(d.second), d.year, d.month, day);
}

std::string ExposureLine(const CHeader& h, double e) {
    int coadd = 1;
    double exp1 = 0.0;
    // A missing COADD counts as one exposure. With e 300, EXP1TIME 60 and COADD 5 the line shows
    // 300.00秒 (60.00秒 × 5枚); without EXP1TIME it shows the total alone.
    if (!h.GetHeaderInt("COADD", coadd)) coadd = 1;
    if (coadd > 1 && h.GetHeaderDouble("EXP1TIME", exp1))
        return Printf("露出時間       %.2f秒 (%.2f秒 × %d枚)", e, exp1, coadd);
    return Printf("露出時間       %.2f秒", e);
}

std::string Str(double v, double step) {
    CFltPtrCtrl c;
    return c.Str(v, step);
}

}  // namespace

// Queries the open descriptor, so the times and the size belong to one and the same file, and
// closes it before looking at the result. When opening or querying fails it returns false with
// facts untouched.
bool ImageInfoBuilder::GetFileInfo(const std::string& path, FileFacts& facts) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct statx sx {};
    const int rc = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx);
    ::close(fd);
    if (rc != 0) return false;
    // Not every file system records a creation time. The mask tells whether one was supplied, so
    // birth has no meaning unless hasBirth is set.
    facts.hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    facts.birth = std::time_t(sx.stx_btime.tv_sec);
    facts.modified = std::time_t(sx.stx_mtime.tv_sec);
    facts.accessed = std::time_t(sx.stx_atime.tv_sec);
    facts.size = sx.stx_size;
    // Asks whether this process may write, which takes in more than the mode bits: a read-only
    // mount sets it too.
    facts.readOnly = ::access(path.c_str(), W_OK) != 0;
    return true;
}

// Negative counts stand for floating-point samples, as in the FITS BITPIX. Empty text has two
// meanings that supported tells apart: 0 gives no text but stays supported, whereas an unlisted
// value such as 10 sets it to false.
std::string ImageInfoBuilder::BitCountString(int s, int planes, int kind, bool* supported) {
    if (supported) *supported = true;
    if (s == 0) return {};
    std::string text;
    switch (s) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24:
        case 32:
        case 64: text = Printf("整数%dビット", s); break;
        case -32:
        case -64: text = Printf("実数%dビット", -s); break;
        default:
            if (supported) *supported = false;
            return {};
    }
    if (planes != 0) text += Printf(" %dプレーン", planes);
    if (kind == 1) text += " (ベイヤー配列)";
    if (kind == 2) text += " (ハニカム配列)";
    return text;
}

std::string ImageInfoBuilder::InsertComma(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i) {
        // A comma goes in where the number of digits left is a multiple of three: 1234567 gets one
        // before index 1 and index 4, giving 1,234,567.
        if (i > 0 && (len - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string ImageInfoBuilder::FileSizeInfo(std::uint64_t n) {
    const std::string bytes = InsertComma(n);
    if (n < 1024) return "ファイルサイズ " + bytes + "(バイト)";
    const bool kb = n < 1048576;
    // Decimals shrink as the value grows, to show about three digits: 1536 bytes appear as 1.50KB,
    // 15360 as 15.0KB and 153600 as 150KB.
    const double v = double(n) / (kb ? 1024.0 : 1048576.0);
    const char* fmt = v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f";
    return "ファイルサイズ " + Printf(fmt, v) + (kb ? "KB (" : "MB (") + bytes + " バイト)";
}

std::string ImageInfoBuilder::Weekday(int day) {
    static const char* const kNames[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    return day >= 0 && day < 7 ? kNames[day] : std::string();
}

// Gives 0 for Sunday to 6 for Saturday, the order Weekday expects, or -1 for a day that does not
// exist. The table grants February 29 days, and the leap test then refuses the last one in common
// years such as 1900, which 100 divides but 400 does not.
int ImageInfoBuilder::DayOfWeek(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return -1;
    // Sakamoto's rule on the proleptic Gregorian calendar.
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the preceding year, so a leap day shifts only the days that
    // come after it.
    int y = year - (month < 3 ? 1 : 0);
    const int w = (y + y / 4 - y / 100 + y / 400 + t[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

std::vector<std::string> ImageInfoBuilder::FileLines(const CZylImage& image) {
    std::vector<std::string> lines;
    const std::string& f = image.GetOrgFileName();
    int s = image.GetSourceType();
    if (s == 0) s = image.GetBitsPixel();
    const int kind = image.IsOrgBayerImage() ? 1 : image.IsOrgHoneyCombImage() ? 2 : 0;
    bool supported = true;
    const std::string bits = BitCountString(s, image.GetOrgPlanes(), kind, &supported);

    lines.push_back("■ファイル情報");
    if (!f.empty()) {
        const std::filesystem::path p(f);
        lines.push_back("ファイル名     " + p.filename().string());
        std::string folder = p.parent_path().string();
        if (!folder.empty()) lines.push_back("場所           " + folder);
    }
    std::string format = "ファイル形式   ";
    if (!f.empty()) format += image.GetOrgFileFormat();
    if (!bits.empty()) format += " " + bits;
    lines.push_back(format);
    FileFacts facts;
    // The facts of the file the name led to when it was read.
    if (!f.empty() && GetFileInfo(image.GetOrgFilePath(), facts)) {
        if (facts.hasBirth) lines.push_back(TimeLine("作成日時       %Y年 %m月 %d日 %%s %H:%M:%S", facts.birth));
        lines.push_back(TimeLine("更新日時       %Y年 %m月 %d日 %%s %H:%M:%S", facts.modified));
        lines.push_back(TimeLine("アクセス日時   %Y年 %m月 %d日 %%s", facts.accessed));
        lines.push_back(FileSizeInfo(facts.size));
        if (facts.readOnly) lines.push_back("ファイル属性   読み取り専用");
    }
    lines.push_back("");

    const CHeader* h = image.GetHeader();
    if (!h) return lines;
    // Whichever branch calls head first adds the heading, and later calls do nothing. The flag
    // also decides whether the section needs its closing blank line.
    bool heading = false;
    auto head = [&] {
        if (!heading) lines.push_back("■撮影情報");
        heading = true;
    };
    if (!h->GetCameraMaker().empty() && !h->GetCameraModel().empty()) {
        head();
        lines.push_back("カメラ         " + h->GetCameraMaker() + " " + h->GetCameraModel());
    }
    double e = 0.0;
    // A CCD image gets its exposure and cooling lines after the times, and only when a start time
    // was read. Other images get the exposure before the times and without depending on them.
    const bool ccd = image.IsCcd();
    if (!ccd) {
        head();
        std::string speed, fnumber;
        h->GetExposureShutterSpeed(speed);
        h->GetExposureFNumber(fnumber);
        if (!speed.empty())
            lines.push_back("露出・F値      " + speed + " " + fnumber);
        else if (h->GetExposureTime(&e))
            lines.push_back(ExposureLine(*h, e));
    }
    tagADATE start{};
    if (h->GetDateTimeByLst(&start)) {
        head();
        lines.push_back(DateLine("露出開始       ", start));
        tagADATE ut{};
        if (h->GetDateTime(&ut)) lines.push_back(UtLine(ut));
        tagADATE mid{};
        if (h->GetMidDateTimeByLst(&mid)) {
            CCommonDateFmt::RoundToMsec(mid);
            lines.push_back(DateLine("露出中央       ", mid));
            tagADATE midUt{};
            if (h->GetMidDateTime(&midUt)) {
                CCommonDateFmt::RoundToMsec(midUt);
                lines.push_back(UtLine(midUt));
            }
        }
        if (ccd) {
            if (h->GetExposureTime(&e)) lines.push_back(ExposureLine(*h, e));
            double t = 0.0;
            if (h->GetCoolingTemperature(&t)) lines.push_back(Printf("冷却温度       %.1f度", t));
        }
    }
    if (heading) lines.push_back("");
    return lines;
}

// One 256th of the level range, handed to Str with levels and pixel values: a range of 65536 gives
// 256, a range of 1 gives 0.00390625. An image without planes has no plane 0 to ask, so it gets 1.
double ImageInfoBuilder::LevelStep(const CZylImage& image) {
    return image.GetPlanes() > 0 ? image.GetLevelRange(0) / 256.0 : 1.0;
}

std::vector<std::string> ImageInfoBuilder::ImageLines(const CZylImage& image) {
    std::vector<std::string> lines;
    lines.push_back("■画像情報");
    lines.push_back(Printf("画像サイズ     %dピクセル(幅)×%dピクセル(高さ)", image.GetWidth(), image.GetHeight()));
    std::string mode = image.GetPlanes() == 3 ? "モード         カラーイメージ" : "モード         モノクロイメージ";
    if (image.IsBayerImage())
        mode += " (ベイヤー配列)";
    else if (image.IsHoneyCombImage())
        mode += " (ハニカム配列)";
    lines.push_back(mode);
    const double step = LevelStep(image);
    if (image.GetPlanes() == 3) {
        static const char* const kCaption[3] = {"レベル(R)      ", "レベル(G)      ", "レベル(B)      "};
        for (int p = 0; p < 3; ++p)
            lines.push_back(std::string(kCaption[p]) + "最小:" + Str(image.GetLevelMin(p), step) +
                            " 最大:" + Str(image.GetLevelMax(p), step));
    } else if (image.GetPlanes() > 0) {
        lines.push_back("レベル         最小:" + Str(image.GetLevelMin(0), step) +
                        " 最大:" + Str(image.GetLevelMax(0), step));
    }
    if (image.IsValidStdPt(0)) {
        const auto pt = image.GetStdPt(0);
        lines.push_back(Printf("基準点         X=%.3f, Y=%.3f (回転中心)", double(pt.x), double(pt.y)));
    }
    if (image.IsValidStdPt(1)) {
        const auto pt = image.GetStdPt(1);
        lines.push_back(Printf("基準点         X=%.3f, Y=%.3f", double(pt.x), double(pt.y)));
    }
    return lines;
}

// Scans the plane once for minimum, maximum and mean, and a second time for sigma, which needs the
// finished mean. An image without pixels, or planes below 1, returns the default Stats.
ImageInfoBuilder::Stats ImageInfoBuilder::MinMaxAvg(const CZylImage& image, int plane, int planes, bool withSigma,
                                                    const Progress& progress, int* lastPercent) {
    Stats st;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 1 || h < 1 || planes < 1) return st;
    int last = lastPercent ? *lastPercent : -1;
    auto report = [&](int i) {
        if (!progress) return;
        // Integer percent of the job over all planes: at row index 99 of 200 in plane index 1 of
        // 3, 50 / 3 gives 16 and 100 / 3 gives 33, together 49. Only a changed value reaches the
        // callback.
        const int percent = 100 * (i + 1) / h / planes + 100 * plane / planes;
        if (percent != last) {
            last = percent;
            progress(percent);
        }
    };
    double sum = 0.0;
    float mn = image.GetPixelGrayRaw(0, 0, plane), mx = mn;
    for (int y = 0; y < h; ++y) {
        // Declared inside the loop, the handle outlives the row's use of s and is destroyed before
        // the next row takes its own.
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* s = image.GetImageAdr(0, y, plane, CZylImage::ModeReadLock, pin);
        // Four running groups keep the adds independent.
        double a[4] = {0, 0, 0, 0};
        // The groups start from the running extremes, so one that receives no pixel, as three do
        // when w is 1, changes nothing in the merge below.
        float lo[4] = {mn, mn, mn, mn}, hi[4] = {mx, mx, mx, mx};
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            for (int k = 0; k < 4; ++k) {
                const float v = s[x + k];
                a[k] += v;
                lo[k] = v < lo[k] ? v : lo[k];
                hi[k] = v > hi[k] ? v : hi[k];
            }
        }
        for (; x < w; ++x) {
            a[0] += s[x];
            lo[0] = s[x] < lo[0] ? s[x] : lo[0];
            hi[0] = s[x] > hi[0] ? s[x] : hi[0];
        }
        for (int k = 0; k < 4; ++k) {
            sum += a[k];
            mn = lo[k] < mn ? lo[k] : mn;
            mx = hi[k] > mx ? hi[k] : mx;
        }
        report(y);
    }
    // Multiplied as doubles, since the product of two ints could overflow for a very large image.
    const double count = double(w) * double(h);
    st.min = mn;
    st.max = mx;
    st.mean = sum / count;
    if (withSigma) {
        double sq = 0.0;
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            const float* s = image.GetImageAdr(0, y, plane, CZylImage::ModeReadLock, pin);
            double a[4] = {0, 0, 0, 0};
            int x = 0;
            for (; x + 4 <= w; x += 4)
                for (int k = 0; k < 4; ++k) {
                    const double d = double(s[x + k]) - st.mean;
                    a[k] += d * d;
                }
            for (; x < w; ++x) {
                const double d = double(s[x]) - st.mean;
                a[0] += d * d;
            }
            sq += a[0] + a[1] + a[2] + a[3];
            report(y);
        }
        // Divides by the pixel count, not by one less, so an image of one pixel can still be
        // handled.
        st.sigma = std::sqrt(sq / count);
    }
    if (lastPercent) *lastPercent = last;
    return st;
}

std::vector<std::string> ImageInfoBuilder::PixelLines(const CZylImage& image, const Progress& progress) {
    std::vector<std::string> lines;
    const double step = LevelStep(image);
    // Shared by the calls for the three planes, so a percentage is not repeated between them:
    // plane 0 ends at 33 and plane 1 can start at 33. No percentage equals -1, so the first one is
    // reported.
    int last = -1;
    auto line = [&](const char* caption, int plane, int planes) {
        const Stats s = MinMaxAvg(image, plane, planes, true, progress, &last);
        lines.push_back(std::string(caption) + "最小:" + Str(s.min, step) + " 最大:" + Str(s.max, step) +
                        " 平均:" + Str(s.mean, step) + " σ:" + Str(s.sigma, 0.0001));
    };
    if (image.GetPlanes() == 3) {
        line("ピクセル(R)    ", 0, 3);
        line("ピクセル(G)    ", 1, 3);
        line("ピクセル(B)    ", 2, 3);
    } else if (image.GetPlanes() > 0) {
        line("ピクセル       ", 0, 1);
    }
    return lines;
}

}  // namespace lumivex::dlg
