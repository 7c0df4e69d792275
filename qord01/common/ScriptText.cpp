/*
 * Turns numbers into script text that reads back as the same value, joins key=value lines, and
 * does the arithmetic behind edit fields and spin buttons. Number formatting goes through CFormat,
 * so the decimal sign is a point whatever locale the program runs in. That matters because a comma
 * separates list items in a script line.
 */
#include "qord01/ScriptText.h"
#include "qord01/ChannelRules.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <locale.h>

namespace lumivex::dlg {

namespace {

// printf in the "C" locale for this thread only.
std::string CFormat(const char* format, double value) {
    // Created once and kept for the life of the program. Since uselocale switches the calling
    // thread alone, other threads keep their own formatting.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t old = uselocale(c);
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    uselocale(old);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool ReadsBack(const std::string& text, double value) {
    double back = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    return r.ec == std::errc() && back == value;
}

}  // namespace

std::string FormatReal(const char* format, double value) { return CFormat(format, value); }

// Prefers the short form and falls back to 17 digits when it loses something. 0.1 stays "0.1",
// while 1234567 would shorten to "1.23457e+06", fails ReadsBack and is written as "1234567".
std::string RealText(double value) {
    std::string g = CFormat("%g", value);
    if (ReadsBack(g, value)) return g;
    return CFormat("%.17g", value);
}

ScriptLineBuilder::ScriptLineBuilder(std::string command) : line_(std::move(command)) { line_ += ' '; }

ScriptLineBuilder& ScriptLineBuilder::Real(const std::string& key, double value) { return Text(key, RealText(value)); }

ScriptLineBuilder& ScriptLineBuilder::Reals(const std::string& key, const std::vector<double>& values) {
    std::string v;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) v += ',';
        v += RealText(values[i]);
    }
    return Text(key, v);
}

ScriptLineBuilder& ScriptLineBuilder::Int(const std::string& key, int value) {
    return Text(key, std::to_string(value));
}

ScriptLineBuilder& ScriptLineBuilder::Text(const std::string& key, const std::string& value) {
    line_ += key;
    line_ += '=';
    line_ += value;
    line_ += ' ';
    return *this;
}

// Text ends each item with a blank, so the last one is removed here unless the caller wants to
// append more.
std::string ScriptLineBuilder::Line(bool keepTrailingBlank) const {
    if (keepTrailingBlank || line_.empty() || line_.back() != ' ') return line_;
    return line_.substr(0, line_.size() - 1);
}

// Each pair works on the result of the pairs before it, so a longer word must precede any word it
// contains.
std::string ReplaceInOrder(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [from, to] : pairs) {
        // An empty word would match at every position without moving on, and the loop would not
        // end.
        if (from.empty()) continue;
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t hit = text.find(from, pos);
            if (hit == std::string::npos) break;
            out.append(text, pos, hit - pos);
            out += to;
            pos = hit + from.size();
        }
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::string EditText(const char* format, double value) {
    std::string t = CFormat(format, value);
    // Trims "%f" output, so 1.500000 becomes "1.5" and -0.000000 ends as "0". Other formats keep
    // their digits.
    if (std::string(format) == "%f" && t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
        if (t == "-0") t = "0";
    }
    return t;
}

// Gives the number as the edit field shows it: 1.239 with "%.2f" returns 1.24, so a step starts
// from what the user sees.
double EditRoundTrip(const char* format, double value) {
    const std::string t = EditText(format, value);
    double back = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), back);
    return back;
}

// Moves other by the same fraction of its width. If before is 0 to 100 and now is 10 to 90, an
// other of 0 to 200 becomes 20 to 180. A before of no width has no fraction, so other is returned
// unchanged.
LevelPair CarryLinked(LevelPair before, LevelPair now, LevelPair other) {
    const double width = before.max - before.min;
    if (width == 0.0) return other;
    const double tMin = (now.min - before.min) / width;
    const double tMax = (now.max - before.max) / width;
    const double w = other.max - other.min;
    return {other.min + w * tMin, other.max + w * tMax};
}

double SpinStep(SpinRule rule, double value, int delta, double step) {
    switch (rule) {
        case SpinRule::kUpAtOrBelowZero: return delta <= 0 ? value + step : value - step;
        case SpinRule::kUpBelowOne: return delta < 1 ? value + step : value - step;
        // The size of delta counts here: -3 with step 0.5 adds 1.5, where the other rules add a
        // single step.
        case SpinRule::kScaledByDelta: return value - delta * step;
    }
    return value;
}

}  // namespace lumivex::dlg
