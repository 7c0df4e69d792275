#include "HiveFormat.h"

#include <algorithm>
#include <charconv>

namespace lumivex::settings::detail {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The first item not ordered before the folded name; sorted input (as
// written by SerializeHive) appends without a search.
template <class Vec>
auto LowerBound(Vec& v, const std::string& folded) {
    if (v.empty() || v.back().key < folded) return v.end();
    return std::lower_bound(v.begin(), v.end(), folded,
                            [](const auto& item, const std::string& f) { return item.key < f; });
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is malformed.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    char32_t cp = 0;
    return DecodeUtf8Sequence(s, i, cp);
}

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if (const std::size_t len = Utf8SequenceLength(s, i)) {
                out.append(s.substr(i, len));
                i += len;
                continue;
            }
            out += "\\x";
            AppendHexByte(out, c);
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (IsControl(c)) {
            out += "\\x";
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the quote.
bool ParseQuoted(std::string_view s, std::size_t& pos, std::string& out, std::string& error) {
    out.clear();
    ++pos;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= s.size()) break;
            const char e = s[pos++];
            switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'x': {
                    const int hi = pos < s.size() ? HexDigit(s[pos]) : -1;
                    const int lo = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        error = "bad \\x escape";
                        return false;
                    }
                    out += static_cast<char>(hi * 16 + lo);
                    pos += 2;
                    break;
                }
                default: error = "unknown escape"; return false;
            }
        } else if (IsControl(static_cast<unsigned char>(c)) && c != '\t') {
            error = "control character in a quoted text";
            return false;
        } else {
            out += c;
        }
    }
    error = "unterminated quoted text";
    return false;
}

template <class T>
bool ParseDecimal(std::string_view s, T& v) {
    if (s.empty()) return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseValueLine(std::string_view line, ValueEntry& entry, std::string& error) {
    std::size_t pos = 0;
    if (!ParseQuoted(line, pos, entry.name, error)) return false;
    std::string_view rest = TrimSpaces(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
        error = "'=' expected after the value name";
        return false;
    }
    rest = TrimSpaces(rest.substr(1));
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        error = "type expected";
        return false;
    }
    const std::string_view type = rest.substr(0, colon);
    const std::string_view data = rest.substr(colon + 1);
    if (type == "sz") {
        std::string text;
        std::size_t p = 0;
        if (data.empty() || data.front() != '"') {
            error = "quoted text expected";
            return false;
        }
        if (!ParseQuoted(data, p, text, error)) return false;
        if (!TrimSpaces(data.substr(p)).empty()) {
            error = "text after the closing quote";
            return false;
        }
        entry.value = Value::String(std::move(text));
    } else if (type == "dword") {
        std::uint32_t v = 0;
        if (!ParseDecimal(data, v)) {
            error = "bad dword number";
            return false;
        }
        entry.value = Value::DWord(v);
    } else if (type == "qword") {
        std::uint64_t v = 0;
        if (!ParseDecimal(data, v)) {
            error = "bad qword number";
            return false;
        }
        entry.value = Value::QWord(v);
    } else if (type == "binary") {
        if (data.size() % 2 != 0) {
            error = "odd number of hexadecimal digits";
            return false;
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve(data.size() / 2);
        for (std::size_t i = 0; i < data.size(); i += 2) {
            const int hi = HexDigit(data[i]);
            const int lo = HexDigit(data[i + 1]);
            if (hi < 0 || lo < 0) {
                error = "bad hexadecimal digit";
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        entry.value = Value::Binary(std::move(bytes));
    } else {
        error = "unknown value type";
        return false;
    }
    return true;
}

void SerializeValues(std::string& out, const KeyNode& node) {
    for (const ValueEntry& v : node.values) {
        AppendQuoted(out, v.name);
        switch (v.value.type()) {
            case ValueType::String:
                out += "=sz:";
                AppendQuoted(out, v.value.text());
                break;
            case ValueType::DWord: out += "=dword:" + std::to_string(v.value.number()); break;
            case ValueType::QWord: out += "=qword:" + std::to_string(v.value.number()); break;
            case ValueType::Binary:
                out += "=binary:";
                for (const std::uint8_t b : v.value.bytes()) AppendHexByte(out, b);
                break;
        }
        out += '\n';
    }
}

void SerializeChildren(std::string& out, const KeyNode& node, const std::string& path) {
    for (const KeyNode& child : node.children) {
        const std::string childPath = path.empty() ? child.name : path + '\\' + child.name;
        // A key that only holds subkeys is implied by their lines.
        if (!child.values.empty() || child.children.empty()) {
            out += "\n[" + childPath + "]\n";
            SerializeValues(out, child);
        }
        SerializeChildren(out, child, childPath);
    }
}

}  // namespace

std::string Fold(std::string_view s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

KeyNode* KeyNode::Child(std::string_view n) {
    const std::string f = Fold(n);
    auto it = LowerBound(children, f);
    return it != children.end() && it->key == f ? &*it : nullptr;
}

const KeyNode* KeyNode::Child(std::string_view n) const { return const_cast<KeyNode*>(this)->Child(n); }

KeyNode& KeyNode::ChildOrCreate(std::string_view n) {
    const std::string f = Fold(n);
    auto it = LowerBound(children, f);
    if (it != children.end() && it->key == f) return *it;
    KeyNode child;
    child.name = std::string(n);
    child.key = f;
    return *children.insert(it, std::move(child));
}

void KeyNode::Rename(std::string_view n) {
    name = std::string(n);
    key = Fold(n);
}

const ValueEntry* KeyNode::FindValue(std::string_view n) const {
    const std::string f = Fold(n);
    auto it = LowerBound(values, f);
    return it != values.end() && it->key == f ? &*it : nullptr;
}

void KeyNode::SetValue(std::string_view n, const Value& value) {
    const std::string f = Fold(n);
    auto it = LowerBound(values, f);
    if (it != values.end() && it->key == f) {
        it->value = value;  // the registry keeps the name's first spelling
    } else {
        values.insert(it, ValueEntry{std::string(n), f, value});
    }
}

bool KeyNode::EraseValue(std::string_view n) {
    const std::string f = Fold(n);
    auto it = LowerBound(values, f);
    if (it == values.end() || it->key != f) return false;
    values.erase(it);
    return true;
}

bool KeyNode::EraseChild(std::string_view n) {
    const std::string f = Fold(n);
    auto it = LowerBound(children, f);
    if (it == children.end() || it->key != f) return false;
    children.erase(it);
    return true;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& parts) {
    parts.clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        for (const char c : part)
            if (IsControl(static_cast<unsigned char>(c))) return false;
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return true;
}

bool ParseHive(std::string_view text, KeyNode& root, std::string& error) {
    root = KeyNode{};
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    KeyNode* current = nullptr;
    std::vector<std::string_view> parts;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimSpaces(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        std::string why;
        if (line.front() == '[') {
            if (line.back() != ']') {
                why = "']' expected at the end of a key line";
            } else if (!SplitKeyPath(line.substr(1, line.size() - 2), parts)) {
                why = "control character in a key name";
            } else {
                current = &root;
                for (const std::string_view p : parts) current = &current->ChildOrCreate(p);
                continue;
            }
        } else if (line.front() == '"') {
            ValueEntry entry;
            if (!current) {
                why = "value before the first key line";
            } else if (ParseValueLine(line, entry, why)) {
                current->SetValue(entry.name, entry.value);
                continue;
            }
        } else {
            why = "neither a key, a value nor a comment";
        }
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    }
    return true;
}

std::string SerializeHive(const KeyNode& root) {
    std::string out =
        "# Lumivex settings, UTF-8. A key is a [path] line; its values follow as\n"
        "# \"name\"=sz:\"text\", dword:<decimal>, qword:<decimal> or binary:<hex>.\n"
        "# The programs rewrite this file whole; edit it only while none runs.\n";
    if (!root.values.empty()) {
        out += "\n[]\n";
        SerializeValues(out, root);
    }
    SerializeChildren(out, root, std::string());
    return out;
}

}  // namespace lumivex::settings::detail
