/*
 * Builds the text lines that describe an open movie: first its file, then its pictures and timing,
 * then whatever further entries the control supplies. MovieInfoLines gathers them from the path,
 * from the file's status and from the control, and leaves out most lines whose value cannot be
 * had. The helpers above it format dates, sizes and the container's name, and MovieInfoText joins
 * the finished lines into one text.
 */
#include "qormov/MovieInfo.h"

#include "qormov/MovieCtrl.h"

#include "platform/CLocaleText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace {

using lumivex::text::format_c;

// Indexed by tm_wday, which counts from Sunday as 0.
const char* const kWeekdays[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

// A time line: the format applied to the local time, then the weekday put
// where the format left "%s"; empty when the time cannot be converted.
std::string TimeLine(const char* format, std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char buffer[384];
    // A result of 0 means the text did not fit, and the buffer's contents are then undefined.
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) return {};
    std::string line = buffer;
    const std::size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, kWeekdays[std::clamp(local.tm_wday, 0, 6)]);
    return line;
}

// The cast matters: tolower is undefined for negative values, which bytes of a UTF-8 path can be
// where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Expects bare digits, since a sign would be counted as one. A comma goes in wherever the digits
// left are a multiple of three: "1234567" gets one with 6 left and one with 3 left, giving
// 1,234,567.
std::string InsertComma(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FileSizeLine(std::uint64_t size) {
    const std::string bytes = InsertComma(format_c("%llu", static_cast<unsigned long long>(size)));
    if (size < 1024) return format_c("ファイルサイズ %s(バイト)", bytes.c_str());
    const char* format = nullptr;
    double v = 0;
    // The KB test comes after the two large units, so the last branch is left with 1 MiB up to 1
    // GiB.
    if (size >= (1ull << 40)) {
        format = "ファイルサイズ %sTB (%s バイト)", v = double(size) / double(1ull << 40);
    } else if (size >= (1ull << 30)) {
        format = "ファイルサイズ %sGB (%s バイト)", v = double(size) / double(1ull << 30);
    } else if (size < (1ull << 20)) {
        format = "ファイルサイズ %sKB (%s バイト)", v = double(size) / 1024.0;
    } else {
        format = "ファイルサイズ %sMB (%s バイト)", v = double(size) / double(1ull << 20);
    }
    // Fewer decimals as the value grows, for about three digits: 1536 bytes shows as 1.50KB,
    // 123456789 as 118MB.
    const std::string value = format_c(v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return format_c(format, value.c_str(), bytes.c_str());
}

// The order of the names must match the numbers MovieContainerKind returns; its -1 falls to the
// unknown text.
std::string ContainerKindText(int kind) {
    static const char* const names[] = {"AVI", "MPEG-1/MPEG-2", "MPEG-4", "QuickTime", "WMV", "AVCHD", "SER"};
    return kind >= 0 && kind <= 6 ? names[kind] : "不明";
}

// The reader decides first: SER needs no extension, and only the Lav reader goes on to the table.
int MovieContainerKind(const CMovieCtrl& ctrl) {
    if (ctrl.m_nReaderKind == kMovieReaderSer) return 6;
    if (ctrl.m_nReaderKind != kMovieReaderLav) return -1;
    // Searching for the dot and the slash together keeps a dot in a folder name from counting:
    // "/a.b/movie" stops at the slash and has no extension.
    const std::size_t dot = ctrl.m_strPath.find_last_of("./");
    const std::string ext =
        dot == std::string::npos || ctrl.m_strPath[dot] != '.' ? std::string() : Lower(ctrl.m_strPath.substr(dot));
    struct Kind {
        const char* ext;
        int kind;
    };
    static const Kind kinds[] = {{".avi", 0}, {".mpg", 1}, {".mpeg", 1}, {".m1v", 1}, {".m2v", 1},
                                 {".vob", 1}, {".mp4", 2}, {".m4v", 2},  {".mov", 3}, {".qt", 3},
                                 {".wmv", 4}, {".asf", 4}, {".mts", 5},  {".m2ts", 5}};
    for (const Kind& k : kinds)
        if (ext == k.ext) return k.kind;
    return -1;
}

std::vector<std::string> MovieInfoLines(CMovieCtrl& ctrl) {
    std::vector<std::string> lines;
    const std::string& path = ctrl.m_strPath;
    lines.push_back("■ファイル情報");
    if (!path.empty()) {
        const std::size_t slash = path.find_last_of('/');
        lines.push_back(
            format_c("ファイル名     %s", (slash == std::string::npos ? path : path.substr(slash + 1)).c_str()));
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (!folder.empty()) lines.push_back(format_c("場所           %s", folder.c_str()));
    }
    std::string kind = "ファイル形式   ";
    if (!path.empty()) kind += ContainerKindText(MovieContainerKind(ctrl));
    lines.push_back(kind);
    if (!path.empty()) {
        // The status is taken from the open descriptor, through the empty path and AT_EMPTY_PATH.
        // If either call fails, the date, size and attribute lines are simply missing.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct statx sx {};
        if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            // Not every file system records a creation time; the mask says whether the field was
            // filled.
            if (sx.stx_mask & STATX_BTIME) {
                const std::string line =
                    TimeLine("作成日時       %Y年 %m月 %d日 %%s %H:%M:%S", std::time_t(sx.stx_btime.tv_sec));
                if (!line.empty()) lines.push_back(line);
            }
            for (const auto& [format, when] : {std::pair{"更新日時       %Y年 %m月 %d日 %%s %H:%M:%S", sx.stx_mtime},
                                               std::pair{"アクセス日時   %Y年 %m月 %d日 %%s", sx.stx_atime}}) {
                const std::string line = TimeLine(format, std::time_t(when.tv_sec));
                if (!line.empty()) lines.push_back(line);
            }
            lines.push_back(FileSizeLine(sx.stx_size));
            // Read-only here means no write bit for owner, group or others: 0444 gets the line,
            // 0644 does not, whoever is running the program.
            if (!(sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) lines.push_back("ファイル属性 読み取り専用");
        }
        if (fd >= 0) ::close(fd);
    }
    lines.emplace_back();
    lines.push_back("■動画情報");
    int w = 0, h = 0;
    ctrl.GetFrameSize(&w, &h);
    lines.push_back(format_c("画像サイズ     %dピクセル(幅)×%dピクセル(高さ)", w, h));
    bool timeKnown = false;
    const double duration = ctrl.GetPlayTime(&timeKnown);
    const std::int64_t count = ctrl.GetFrameCount();
    // Bit 0 of the capabilities vouches for the frame rate and bit 1 for the play time. The play
    // time must also have been reported as known by GetPlayTime.
    const bool rateKnown = ctrl.m_nReaderKind != kMovieReaderNone && (ctrl.m_wCaps[0] & 1);
    timeKnown = timeKnown && ctrl.m_nReaderKind != kMovieReaderNone && (ctrl.m_wCaps[0] & 2);
    // Without a stated rate the average stands in, marked as such: 300 frames in 10 seconds give
    // 30.00.
    if (rateKnown)
        lines.push_back(format_c("フレームレート %.2ffps", ctrl.GetFrameRate()));
    else if (timeKnown && count > 0 && duration > 0)
        lines.push_back(format_c("フレームレート %.2ffps(平均)", double(count) / duration));
    lines.push_back(format_c("フレーム数     %d", int(count)));
    if (timeKnown) {
        // For 3725.5 seconds, hours is 1, minutes is 2 and 5.5 seconds remain, printed as
        // 01:02:05.50.
        const int hours = int(duration / 3600);
        const int minutes = int((duration - 3600.0 * hours) / 60);
        lines.push_back(
            format_c("再生時間       %02d:%02d:%05.2f", hours, minutes, duration - 3600.0 * hours - 60.0 * minutes));
    }
    // The control keeps its place in the entries between calls, so the walk is reset first. It
    // ends at -1; results other than 1 add no line but do not stop it.
    ctrl.ResetInfo();
    std::string label, value;
    for (int r = ctrl.GetNextInfo(&label, &value); r != -1; r = ctrl.GetNextInfo(&label, &value))
        if (r == 1) lines.push_back(label + value);
    return lines;
}

// The last line gets its CR LF too, and an empty list gives an empty text.
std::string MovieInfoText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
