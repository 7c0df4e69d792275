// Script lines are short (one recorded step), so every form simply runs the
// text reader again; nothing is cached between calls.
#include "qordcm/Script.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <strings.h>

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Makes one pass and never looks again at text it has written. `from` must not be empty: find
// would then keep hitting at the same `pos` and the loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

}  // namespace

namespace lumivex {

// Parses as long long first, so a number beyond int is clamped rather than wrapped: "3000000000"
// gives INT_MAX.
int LeadingInt(const std::string& text) noexcept {
    errno = 0;
    const long long v = text::strtoll_c(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double LeadingReal(const std::string& text) noexcept { return text::strtod_c(text.c_str(), nullptr); }

}  // namespace lumivex

CScript::~CScript() = default;

// Returns 0 for a blank line and leaves `cmd` and `params` untouched. Otherwise `params` keeps its
// leading blanks, which Read trims: "  Open  a=1" gives "Open" and "  a=1".
int CScript::SplitCmd(std::string line, std::string& cmd, std::string& params) {
    std::size_t b = 0;
    while (b < line.size() && IsBlank(line[b])) ++b;
    if (b == line.size()) return 0;
    const std::string rest = line.substr(b);
    const std::size_t sep = rest.find_first_of(" \t");
    if (sep == std::string::npos) {
        cmd = rest;
        params.clear();
        return 1;
    }
    cmd = rest.substr(0, sep);
    params = rest.substr(sep);
    return 1;
}

// Turns strcasecmp's 0 for equal into 1, so the result can be used directly as a condition.
int CScript::Same(std::string a, std::string b) { return strcasecmp(a.c_str(), b.c_str()) == 0 ? 1 : 0; }

// The first word whose key matches wins, ignoring case. A key without "=" and a missing key both
// give an empty string, so callers can't tell them apart.
std::string CScript::Read(std::string params, std::string key) {
    std::string text = TrimBlanks(params);
    std::replace(text.begin(), text.end(), '\t', ' ');

    // Blanks inside double quotes become "*" so that the split below keeps a
    // quoted value whole; a word with an odd number of quotes opens or
    // closes a quoted stretch.
    bool inside = false;
    // For `n="a b c" x=1` the word `n="a` opens the stretch and `c"` closes it, leaving `n="a*b*c"
    // x=1`. The quotes themselves stay in the value.
    std::size_t i = 0;
    while (i < text.size()) {
        int quotes = 0;
        while (i < text.size() && text[i] != ' ') {
            if (text[i] == '"') ++quotes;
            ++i;
        }
        if (quotes % 2 == 1) inside = !inside;
        while (i < text.size() && text[i] == ' ') {
            if (inside) text[i] = '*';
            ++i;
        }
    }
    // Joining key, "=" and value must come after the quoting step, so that blanks around an "="
    // inside quotes are already protected.
    ReplaceAll(text, " =", "=");
    ReplaceAll(text, "= ", "=");

    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos == text.size()) break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        pos = end;
        const std::size_t eq = item.find('=');
        const std::string itemKey = eq == std::string::npos ? item : item.substr(0, eq);
        if (!Same(itemKey, key)) continue;
        std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        std::replace(value.begin(), value.end(), '*', ' ');
        return value;
    }
    return {};
}

std::string CScript::Read(std::string params, std::string key, std::string def) {
    std::string value = Read(std::move(params), std::move(key));
    return value.empty() ? def : value;
}

// An unknown kind is refused before the text is read. Kind 0 parses a leading number; kind 1 gives
// 1 for "TRUE" in any case and 0 for any other value. The default covers only an empty value.
int CScript::Read(std::string params, std::string key, int def, int kind) {
    if (kind != 0 && kind != 1) return kUnknownKind;
    const std::string value = Read(std::move(params), std::move(key));
    if (value.empty()) return def;
    if (kind == 0) return lumivex::LeadingInt(value);
    return Same(value, "TRUE");
}

double CScript::Read(std::string params, std::string key, double def) {
    const std::string value = Read(std::move(params), std::move(key));
    return value.empty() ? def : lumivex::LeadingReal(value);
}

int CScript::Read(std::string params, std::string key, std::vector<std::string>& items) {
    return Read(std::move(params), std::move(key), items, INT_MAX);
}

// A value without a comma is not a list and gives 0. Whenever 0 is returned `items` keeps its old
// content, because pieces are gathered aside first.
int CScript::Read(std::string params, std::string key, std::vector<std::string>& items, int maximum) {
    const std::string value = Read(std::move(params), std::move(key));
    if (value.empty() || value.find(',') == std::string::npos) return 0;
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos <= value.size() && static_cast<int>(pieces.size()) < maximum) {
        std::size_t end = value.find(',', pos);
        if (end == std::string::npos) end = value.size();
        // Empty pieces are dropped and don't count toward `maximum`: "a,,b" gives two items.
        if (end > pos) pieces.push_back(value.substr(pos, end - pos));
        pos = end + 1;
    }
    if (pieces.empty()) return 0;
    items = std::move(pieces);
    return static_cast<int>(items.size());
}

// Searches the raw text for the key followed by "=", with at most one blank or tab between them.
// Unlike Read, it is case-sensitive and does not split words.
int CScript::find(std::string text, std::string key) {
    for (const char* tail : {" =", "\t=", "="})
        if (text.find(key + tail) != std::string::npos) return 1;
    return 0;
}
