// The texts exchanged with the RC-Astro program: its JSON lines, the option
// text of the tool dialogs and the history, and the PSF options whose
// spelling changed between versions of the program.
#include "qord01/RcAstro.h"

#include "platform/CLocaleText.h"
#include "qorcim/Progress.h"

#include <cmath>
#include <cstdint>
#include <regex>

namespace lumivex::rcastro {

IRcAstroRunHost::~IRcAstroRunHost() = default;

// Both calls do nothing by default, so a host with no display of its own for a group of runs need
// not override them.
void IRcAstroRunHost::BeginRuns(const std::string& /*caption*/, const std::string& /*title*/) {}
void IRcAstroRunHost::EndRuns() {}

// With a null progress there is nobody to ask, which counts as not cancelled.
bool HeadlessRunHost::PumpAndTestCancel(Progress* progress) { return progress && progress->escape(); }

// Keeps the text for the caller to read later and answers OK at once, so a run without a window
// does not wait for a user.
int HeadlessRunHost::MessageBox(const std::string& text, unsigned /*type*/, const std::string& /*caption*/) {
    messages.push_back(text);
    return 1;  // OK
}

namespace {

// Not owned. Null means that CurrentRunHost falls back to its headless host.
IRcAstroRunHost* g_host = nullptr;

// Tested by hand because std::isspace depends on the C locale and is undefined for negative char
// values, which the bytes of UTF-8 text can be.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string Quoted(std::string_view word) {
    std::string q;
    q.reserve(word.size() + 2);
    q += '"';
    q += word;
    q += '"';
    return q;
}

// The position just after the colon that follows the quoted key, or npos.
std::size_t AfterKeyColon(std::string_view line, std::string_view key) {
    // The line is searched as text, not parsed as JSON. The quotes around the key keep done from
    // matching inside a longer word such as undone.
    const std::size_t at = line.find(Quoted(key));
    if (at == std::string_view::npos) return at;
    // The search starts behind the key and its two quotes. In {"done":5} the key is found at 1,
    // the search starts at 1 + 4 + 2 = 7, and the result is 8.
    const std::size_t colon = line.find(':', at + key.size() + 2);
    return colon == std::string_view::npos ? colon : colon + 1;
}

// The next blank-separated token from `pos`, which moves past it.
std::string_view NextToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    // The token is a view into the text, so it lives no longer than the text does. It is empty
    // only when the text is used up, which callers take as the end of their loop.
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// One dash is not enough, so that a negative number such as -0.5 can still be a value.
bool IsOptionName(std::string_view token) { return token.size() >= 2 && token[0] == '-' && token[1] == '-'; }

// A whole token that reads as a finite number in the classic locale.
bool IsFiniteNumber(std::string_view token) {
    if (token.empty()) return false;
    // strtod needs a terminating NUL, which a view into a longer text does not have.
    const std::string s(token);
    char* end = nullptr;
    const double v = text::strtod_c(s.c_str(), &end);
    // The number must fill the token, so 1.5x fails. The finite test turns away inf, nan and
    // overflowing input such as 1e999.
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// Old and new spellings together. CheckRcAstroOptionText accepts them for bxt, and
// StripBxtPsfOptions removes them from a stored text.
constexpr const char* kPsfSpellings[] = {
    "--ansr",
    "--no-ansr",
    "--auto-nonstellar-radius",
    "--no-auto-nonstellar-radius",
    "--auto-nonstellar-psf",
    "--no-auto-nonstellar-psf",
    "--ansp",
    "--no-ansp",
    "--nsr",
    "--nonstellar-radius",
    "--nsd",
    "--nonstellar-diameter",
};

bool IsPsfSpelling(std::string_view name) {
    for (const char* s : kPsfSpellings)
        if (name == s) return true;
    return false;
}

// Folds A to Z and nothing else, so the bytes of multibyte characters have to match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Twelve significant digits without trailing zeros: 2.0 gives 2 and 0.1 gives 0.1.
std::string Number12(double v) { return text::format_c("%.12g", v); }

}  // namespace

IRcAstroRunHost& CurrentRunHost() {
    // Made at the first call and kept until the program ends, so the returned reference stays
    // valid and its messages add up over runs.
    static HeadlessRunHost headless;
    return g_host ? *g_host : headless;
}

// The caller keeps ownership: the host has to outlive its registration, and passing null brings
// the headless host back.
void SetRunHost(IRcAstroRunHost* host) { g_host = host; }

// --- JSON lines -------------------------------------------------------------

std::string Utf8ToCString(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    while (i < bytes.size()) {
        const std::uint8_t b = byte(i);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Lead bytes are limited to those that can begin a valid sequence. Continuation bytes 80
        // to BF, the overlong leads C0 and C1, and F5 and above match no branch, leave n at 0 and
        // so fail the test below.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            cp = b & 0x07;
        }
        // The lead byte and its continuation bytes must all be there.
        bool ok = n > 0 && i + n < bytes.size();
        if (ok) {
            for (std::size_t k = 1; k <= n; ++k) {
                const std::uint8_t c = byte(i + k);
                if ((c & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                // Each continuation byte adds six bits. For E3 81 82 the value goes from 3 to 0xC1
                // and then to 0x3042.
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // Overlong forms, surrogates and values above U+10FFFF.
        if (ok &&
            ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            // The original bytes are copied; cp serves only to judge them.
            out.append(bytes.substr(i, n + 1));
            i += n + 1;
        } else {
            // Just one byte is given up, and reading resumes at the next. In E3 41 the broken lead
            // becomes a replacement character and the A after it is kept.
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

// The quoted name is looked for behind the colon of "event", so blanks around the colon make no
// difference.
bool IsRcAstroEvent(std::string_view line, std::string_view name) {
    const std::size_t from = AfterKeyColon(line, "event");
    return from != std::string_view::npos && line.find(Quoted(name), from) != std::string_view::npos;
}

// On false the caller's value is left as it was.
bool ReadDoneValue(std::string_view line, double& value) {
    std::size_t from = AfterKeyColon(line, "done");
    if (from == std::string_view::npos) return false;
    while (from < line.size() && IsBlank(line[from])) ++from;
    // Text after the number is allowed, because the rest of the JSON object follows it: 42.5}
    // reads as 42.5. Failure means that no number stands at the start.
    const std::string rest(line.substr(from));
    char* end = nullptr;
    const double v = text::strtod_c(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    value = v;
    return true;
}

// Gives an empty string when the key or its opening quote is missing, so callers cannot tell that
// from an empty value. If the closing quote is missing, the rest of the line is taken.
std::string ReadJsonString(std::string_view line, std::string_view key) {
    const std::size_t from = AfterKeyColon(line, key);
    if (from == std::string_view::npos || from >= line.size()) return {};
    const std::size_t quote = line.find('"', from);
    if (quote == std::string_view::npos) return {};
    std::string bytes;
    for (std::size_t i = quote + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') break;
        // The backslash goes and the byte after it stays, so an escaped quote does not end the
        // string and a doubled backslash in a path becomes a single one.
        if (c == '\\' && i + 1 < line.size()) {
            bytes += line[++i];
            continue;
        }
        bytes += c;
    }
    return Utf8ToCString(bytes);
}

// Sorts one line of output by the first test that matches: progress moves the bar, status may
// report a result file, warnings and errors go to the log, other JSON is dropped and plain text is
// logged.
void HandleRcAstroLine(std::string_view raw, const std::string& caption, Progress* progress, IRcAstroRunHost& host,
                       std::string& log, std::vector<std::string>* outputs) {
    // Carriage returns are removed wherever they stand, so the blank lines of CRLF output end up
    // empty and are skipped.
    std::string line;
    line.reserve(raw.size());
    for (char c : raw)
        if (c != '\r') line += c;
    if (line.empty()) return;

    if (IsRcAstroEvent(line, "progress")) {
        double done = 0.0;
        if (!ReadDoneValue(line, done)) return;
        if (!(done < 100.0))
            done = 100.0;  // NaN as well
        else if (done <= 0.0)
            done = 0.0;
        // The clamp above has to come first, since converting NaN or a value too large for int is
        // undefined. The bar takes the whole part: 99.9 shows as 99.9% in the text and as 99 on
        // the bar.
        const int whole = static_cast<int>(done);
        const std::string text = text::format_c("%s 実行中... %.1f%%", caption.c_str(), done);
        if (progress) {
            progress->message(text);
            progress->update(whole);
        }
        host.SetProgressText(text);
        host.SetProgressPos(whole);
        return;
    }
    if (IsRcAstroEvent(line, "status")) {
        const std::string phase = ReadJsonString(line, "phase");
        // The result path is collected at the complete phase only. With null outputs it is
        // skipped, but the message below is still shown.
        if (outputs && EqualsAsciiNoCase(phase, "complete")) {
            std::string path = ReadJsonString(line, "output");
            if (!path.empty()) outputs->push_back(std::move(path));
        }
        const std::string message = ReadJsonString(line, "message");
        if (!message.empty()) {
            if (progress) progress->message(message);
            host.SetProgressText(message);
        }
        return;
    }
    if (IsRcAstroEvent(line, "warning") || IsRcAstroEvent(line, "error")) {
        const std::string message = ReadJsonString(line, "message");
        if (!message.empty()) log += message + "\n";
        return;
    }
    // The line is not empty here, so its first character exists. A brace marks a JSON event not
    // handled above.
    if (line[0] == '{') return;
    log += Utf8ToCString(line) + "\n";
}

// The output arrives in chunks that may end in the middle of a line, so the caller must pass the
// same pending string each time. Feeding ab, a line feed and cd handles ab and leaves cd waiting.
// A last line without a line feed stays in pending for the caller. Decoding whole lines also keeps
// a UTF-8 character cut by a chunk border in one piece.
void FeedRcAstroOutput(std::string& pending, const char* bytes, std::size_t count, const std::string& caption,
                       Progress* progress, IRcAstroRunHost& host, std::string& log, std::vector<std::string>* outputs) {
    pending.append(bytes, count);
    std::size_t start = 0;
    for (std::size_t lf = pending.find('\n'); lf != std::string::npos; lf = pending.find('\n', start)) {
        HandleRcAstroLine(std::string_view(pending).substr(start, lf - start), caption, progress, host, log, outputs);
        start = lf + 1;
    }
    // Finished lines are erased together after the loop. Erasing inside it would shift the text
    // that start and lf refer to.
    pending.erase(0, start);
}

// --- Option text ------------------------------------------------------------

RcAstroOptions ParseRcAstroOptions(std::string_view text) {
    RcAstroOptions options;
    std::size_t pos = 0;
    for (;;) {
        const std::string_view token = NextToken(text, pos);
        if (token.empty()) break;
        // A stray token that follows no option is dropped without an error; CheckRcAstroOptionText
        // is the strict reader.
        if (!IsOptionName(token)) continue;
        // Looks ahead without moving pos, so that a following option name is left for the next
        // round of the loop.
        std::size_t look = pos;
        while (look < text.size() && IsBlank(text[look])) ++look;
        std::string value;
        if (look < text.size()) {
            std::size_t after = pos;
            const std::string_view next = NextToken(text, after);
            // The next token is the value unless it begins with two dashes. In --correct-only --ss
            // -0.5 the first option gets an empty value and --ss gets -0.5.
            if (text[look] != '-' || !IsOptionName(next)) {
                value = std::string(next);
                pos = after;
            }
        }
        // A repeated option keeps its last value.
        options[std::string(token)] = std::move(value);
    }
    return options;
}

// The default stands in for a missing option, a flag without a value, a number that is not finite
// and trailing text: 0.5x gives the default, while 0.5 followed by blanks gives 0.5.
double GetRcAstroOptionNumber(const RcAstroOptions& options, const std::string& name, double def) {
    const auto it = options.find(name);
    if (it == options.end()) return def;
    const std::string& s = it->second;
    std::size_t from = 0;
    while (from < s.size() && IsBlank(s[from])) ++from;
    if (from == s.size()) return def;
    char* end = nullptr;
    const double v = text::strtod_c(s.c_str() + from, &end);
    if (end == s.c_str() + from || !std::isfinite(v)) return def;
    for (const char* p = end; *p; ++p)
        if (!IsBlank(*p)) return def;
    return v;
}

// The leading blank lets calls be chained onto one text, as in --sn 0.5 --ss 1.
void AppendRcAstroOption(std::string& text, std::string_view name, double value) {
    text += ' ';
    text += name;
    text += ' ';
    text += Number12(value);
}

const std::vector<RcAstroTool>& RcAstroTools() {
    static const std::vector<RcAstroTool> tools = {
        {"rc_astro_bxt", "bxt", "BlurXTerminator"},
        {"rc_astro_nxt", "nxt", "NoiseXTerminator"},
        {"rc_astro_sxt", "sxt", "StarXTerminator"},
    };
    return tools;
}

// Accepts the operation name or the command word, in exact case. The pointer refers to the static
// table, so it stays valid and must not be freed; an unknown key gives null.
const RcAstroTool* FindRcAstroTool(std::string_view key) {
    for (const RcAstroTool& t : RcAstroTools())
        if (key == t.operation || key == t.word) return &t;
    return nullptr;
}

// Accepts a text made of known option names, each followed by at most one number. An empty text
// passes. The first unsuitable token ends the check and is named in error, which is left empty on
// success.
bool CheckRcAstroOptionText(const RcAstroTool& tool, std::string_view text, std::string& error) {
    static const std::vector<std::string_view> bxt = {"--ss", "--ash", "--sn", "--correct-only"};
    static const std::vector<std::string_view> nxt = {"--dn",   "--di",   "--dc",   "--dhf", "--dlf", "--dihf",
                                                      "--dchf", "--dilf", "--dclf", "--fs",  "--it"};
    static const std::vector<std::string_view> sxt = {"--stars", "--unscreen"};
    const std::string_view word = tool.word;
    const auto known = [&](std::string_view name) {
        // A tool word other than bxt and nxt is checked against the sxt list.
        const auto& list = word == "bxt" ? bxt : word == "nxt" ? nxt : sxt;
        for (std::string_view n : list)
            if (n == name) return true;
        return word == "bxt" && IsPsfSpelling(name);
    };
    // The noise tool's iterations: a whole number the dialog takes, so that
    // a replayed text never starts a run of hours.
    const auto iterations = [](std::string_view token) {
        if (!IsFiniteNumber(token)) return false;
        const double v = text::strtod_c(std::string(token).c_str(), nullptr);
        // 20.0 counts as whole and passes; 2.5, 0 and values above the limit fail.
        return v == std::trunc(v) && v >= 1.0 && v <= double(kNxtLargestIterations);
    };
    error.clear();
    std::size_t pos = 0;
    bool valueAllowed = false;
    std::string_view option;
    for (;;) {
        const std::string_view token = NextToken(text, pos);
        if (token.empty()) return true;
        // A name may follow another directly, since the value is optional.
        if (known(token)) {
            valueAllowed = true;
            option = token;
            continue;
        }
        if (valueAllowed && (option == "--it" ? iterations(token) : IsFiniteNumber(token))) {
            // One number uses up the option: in --dn 0.5 0.6 the second number is refused, as is a
            // number before the first name.
            valueAllowed = false;
            continue;
        }
        error = text::format_c("%sのオプションに使用できない指定があります: %s", tool.name, std::string(token).c_str());
        return false;
    }
}

// --- Command lines and PSF options ------------------------------------------

const char* const kBxtPsfUnsupported =
    "RC-AstroのBXTのPSF指定に対応できません。\n"
    "手動半径は旧版で0～8ピクセル、新版（直径指定）で0～4ピクセルの範囲にしてください。";

// Even an empty text gets its pair of quotes and so still counts as an argument. A quote inside is
// escaped: a"b becomes "a\"b".
std::string QuoteCommandArgument(std::string_view text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '\\';
        q += c;
    }
    q += '"';
    return q;
}

bool HasCliFlag(std::string_view info, std::string_view spelling) {
    static const std::regex flag(R"re("flag"\s*:\s*"([^"\\]*)")re");
    // The regex iterators point into this copy, so it has to be a named string that lives as long
    // as the loop.
    const std::string s(info);
    // The whole captured value is compared, so --nsr is not found in a longer flag that begins
    // with it.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), flag); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str() == spelling) return true;
    return false;
}

// Picks the option form from the flags the program lists about itself. Returns false with out
// empty when neither form is complete or a manual radius is out of range; the radius is ignored in
// automatic mode.
bool BuildBxtPsfOptions(std::string_view info, bool automatic, double radius, std::string& out) {
    out.clear();
    const auto has = [&](const char* a, const char* b) { return HasCliFlag(info, a) || HasCliFlag(info, b); };
    // A form counts when both its size option and its automatic switch are listed. If both forms
    // are present, the diameter form wins.
    const bool diameterForm = has("--nonstellar-diameter", "--nsd") && has("--auto-nonstellar-psf", "--ansp");
    const bool radiusForm = has("--nsr", "--nonstellar-radius") && has("--ansr", "--auto-nonstellar-radius");
    if (!diameterForm && !radiusForm) return false;
    if (!automatic) {
        // The limit applies to the radius, so 4 in the diameter form means a diameter of 8.
        const double limit = diameterForm ? 4.0 : 8.0;
        if (!std::isfinite(radius) || radius < 0.0 || radius > limit) return false;
    }
    if (diameterForm) {
        out = automatic ? "--auto-nonstellar-psf" : "--no-auto-nonstellar-psf";
        out += " --nonstellar-diameter ";
        // A radius of 1.5 is written as a diameter of 3.
        out += Number12(automatic ? 0.0 : 2.0 * radius);
    } else {
        out = automatic ? "--ansr" : "--no-ansr";
        out += " --nsr ";
        out += Number12(automatic ? 0.0 : radius);
    }
    return true;
}

// Removes the PSF options in old and new spelling, so that BuildBxtPsfOptions can supply them
// afresh. The rest begins with a blank, and a flag without a value is written as its name alone.
std::string StripBxtPsfOptions(const RcAstroOptions& options) {
    std::string text;
    for (const auto& [name, value] : options) {
        if (IsPsfSpelling(name)) continue;
        text += ' ';
        text += name;
        if (!value.empty()) {
            text += ' ';
            text += value;
        }
    }
    return text;
}

std::vector<std::string> VersionQueryArguments() { return {"--json"}; }

std::vector<std::string> OptionQueryArguments() { return {"bxt", "--json"}; }

std::vector<std::string> ProcessingArguments(const RcAstroTool& tool, const std::string& input,
                                             const std::string& output, std::string_view options) {
    // The paths go in as separate arguments without quoting. The option text is split at blanks
    // behind them, so --sn 0.5 becomes two arguments, and --json comes last.
    std::vector<std::string> args = {tool.word, input, "-o", output};
    std::size_t pos = 0;
    for (std::string_view t = NextToken(options, pos); !t.empty(); t = NextToken(options, pos)) args.emplace_back(t);
    args.emplace_back("--json");
    return args;
}

}  // namespace lumivex::rcastro
