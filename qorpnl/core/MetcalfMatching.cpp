/*
 * Gathers one capture time per checked image, derives the span, its midpoint and a reference image
 * from them, and reads the matcher's settings from the registry. A time is sought in the list
 * entry first, then through developedTime, then through fileTime. If the last of these has no
 * answer either, collection stops and the result names the path that failed.
 */
#include "qorpnl/MetcalfMatching.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "qorreg/Registry.h"

namespace lumivex::pnl {

const char* const kNoFileText = "処理すべきファイルがありません。";

std::string UnknownTimeText(const std::string& path) { return "画像の撮影時刻が不明です。\r\n" + path; }

std::string FileTimeQuestion(int count) {
    char buffer[256];
    std::snprintf(
        buffer, sizeof buffer,
        "画像内から撮影時刻を取得できないか画像が %d 枚ありました。\r\nファイルの更新日時を使用して処理を続けますか。",
        count);
    return buffer;
}

MetcalfTimes CollectMetcalfTimes(const std::vector<MetcalfLight>& lights,
                                 const std::function<double(const std::string&)>& developedTime,
                                 const std::function<std::optional<double>(const std::string&)>& fileTime) {
    MetcalfTimes out;
    out.times.assign(lights.size(), 0.0);
    double earliest = std::numeric_limits<double>::max(), latest = std::numeric_limits<double>::min();
    bool any = false;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const MetcalfLight& l = lights[i];
        if (!l.checked) continue;
        // The negated comparisons below also send a NaN on to the next source, which a plain "less
        // than" test would let through.
        double t = l.listTime;
        if (!(t >= kUnknownJd) && developedTime) t = developedTime(l.source);
        if (!(t >= kUnknownJd)) {
            const std::optional<double> f = fileTime ? fileTime(l.source) : std::nullopt;
            if (!f) {
                out.failedPath = l.source;
                return out;
            }
            t = *f;
            ++out.fileTimeCount;
        }
        out.times[i] = t;
        earliest = std::min(earliest, t);
        latest = std::max(latest, t);
        any = true;
    }
    if (!any) return out;
    out.earliest = earliest;
    out.latest = latest;
    out.mid = (earliest + latest) / 2;
    // The first checked image in list order at or after the midpoint wins, not the nearest one:
    // times 20, 10, 16 give a midpoint of 15 and pick index 0.
    for (std::size_t i = 0; i < lights.size(); ++i)
        if (lights[i].checked && out.times[i] >= out.mid) {
            out.reference = int(i);
            break;
        }
    return out;
}

MatcherSettings MatcherSettings::Read(int optionsMaxResolution) {
    MatcherSettings s;
    const std::string section = "Trabek2Lib";
    auto number = [&](const char* name, auto def) {
        std::string text;
        (void)CRegistry::Read(section, name, std::string(), text);
        const std::size_t start = text.find_first_not_of(" \t");
        decltype(def) value = def;
        if (start == std::string::npos) return def;
        const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
        (void)end;
        // Parsing stops at the first character that doesn't fit, so "12abc" reads as 12; text
        // without a leading number gives the default.
        return ec == std::errc() ? value : def;
    };
    s.maxResolution = optionsMaxResolution;
    if (optionsMaxResolution == 0) s.maxResolution = std::max(0, number("MaxResolution", 4096));
    const long long policy = number("RetryPolicy", 2LL);
    // Compared as long long before narrowing, so a huge value can't wrap into 0..2.
    s.retryPolicy = policy < 0 || policy > 2 ? 2 : int(policy);
    const double search = number("RetrySearch", 1.0);
    // from_chars accepts "inf" and "nan", hence the finite test.
    s.retrySearch = std::isfinite(search) && search > 0 ? search : 1.0;
    int star = 0;
    (void)CRegistry::Read(section, "OutputStarData", 0, &star, CRegistry::TYPE_BOOL);
    s.outputStarData = star != 0;
    return s;
}

}  // namespace lumivex::pnl
