#include "qorcst/MessageBoxModel.h"

#include <algorithm>
#include <vector>

namespace lumivex {

namespace {

int MulDiv(int a, int b, int c) {
    const long long n = static_cast<long long>(a) * b;
    return static_cast<int>(n >= 0 ? (n + c / 2) / c : (n - c / 2) / c);
}

Rect Offset(Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Decodes one UTF-8 sequence at s[i]; malformed bytes stand for themselves.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            len = 1;
            cp = b;
            break;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace

MessageBoxModel::Template MessageBoxModel::TemplateFor(int bx, int by) {
    const auto du = [&](int x, int y, int w, int h) {
        const int l = MulDiv(x, bx, 4), t = MulDiv(y, by, 8);
        return Rect{l, t, l + MulDiv(w, bx, 4), t + MulDiv(h, by, 8)};
    };
    Template t;
    t.client = {MulDiv(140, bx, 4), MulDiv(58, by, 8)};
    t.icon = du(7, 7, 18, 21);
    t.text = du(32, 13, 100, 8);
    t.buttons = {du(3, 36, 42, 14), du(49, 36, 42, 14), du(95, 36, 42, 14)};
    return t;
}

MessageBoxModel::Icon MessageBoxModel::IconKind() const noexcept {
    switch (m_type & 0xF0) {
        case MB_ICONQUESTION: return Icon::Question;
        case MB_ICONINFORMATION: return Icon::Information;
        default: return Icon::Exclamation;
    }
}

int MessageBoxModel::FocusButton() const noexcept { return (m_type & 0xF00) == MB_DEFBUTTON2 ? kButton2 : kButton1; }

int MessageBoxModel::Result(Action action) const noexcept {
    switch (action) {
        case Action::Button1: return IsYesNo() ? IDYES : IDOK;
        case Action::Button2:
        case Action::CloseButton: return IsYesNo() ? IDNO : IDCANCEL;
        case Action::Button3:
        case Action::Escape: return IDCANCEL;
    }
    return IDCANCEL;
}

int MessageBoxModel::GetStringWidth(const std::string& line, int limit, std::string& wrapped,
                                    const std::function<int(char32_t)>& charWidth, int* breaks) {
    wrapped.clear();
    int total = 0, running = 0, count = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t start = i;
        const char32_t cp = NextCodePoint(line, i);
        // A carriage return is removed from the shown text, so it takes no room.
        const int w = cp == U'\r' ? 0 : charWidth(cp);
        total += w;
        running += w;
        if (running > limit && start > 0) {
            // The character that passes the limit opens the next line.
            wrapped += '\n';
            running = w;
            ++count;
        }
        wrapped.append(line, start, i - start);
    }
    if (breaks) *breaks = count;
    return total;
}

MessageBoxModel::Layout MessageBoxModel::Arrange(const Template& t, const std::string& text, const Metrics& m) const {
    Layout out;
    out.text = t.text;
    auto& b = out.buttons;
    for (int i = 0; i < 3; ++i) b[i].rect = t.buttons[i];
    const int C = t.client.cx;
    const auto centrePair = [&] {
        const int d = C / 2 - (b[1].rect.right - b[0].rect.left) / 2 - b[0].rect.left;
        b[0].rect = Offset(b[0].rect, d, 0);
        b[1].rect = Offset(b[1].rect, d, 0);
    };
    switch (m_type & 0xF) {
        case MB_OK:
            b[0] = {true, "OK", b[0].rect};
            b[0].rect = Offset(b[0].rect, C / 2 - b[0].rect.Width() / 2 - b[0].rect.left, 0);
            break;
        case MB_OKCANCEL:
            b[0] = {true, "OK", b[0].rect};
            b[1] = {true, "キャンセル", b[1].rect};
            centrePair();
            break;
        case MB_YESNOCANCEL:
            b[0] = {true, "はい(&Y)", b[0].rect};
            b[1] = {true, "いいえ(&N)", b[1].rect};
            b[2] = {true, "キャンセル", b[2].rect};
            break;
        case MB_YESNO:
            b[0] = {true, "はい(&Y)", b[0].rect};
            b[1] = {true, "いいえ(&N)", b[1].rect};
            centrePair();
            break;
        default:
            b[0] = {true, "OK", b[0].rect};
            b[1] = {true, "キャンセル", b[1].rect};
            b[2] = {true, "", b[2].rect};
            break;
    }
    if (text.empty()) return out;

    // Lines at every "\n"; a trailing newline gives a last, empty line.
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // Each line wrapped; the rows are what the box shows, a wrapped line
    // giving as many as it was broken into.
    int widest = 0;
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        std::string wrapped;
        widest = std::max(widest, GetStringWidth(line, kLimit, wrapped, m.charWidth));
        for (std::size_t start = 0;;) {
            const std::size_t nl = wrapped.find('\n', start);
            std::string row = wrapped.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            row.erase(std::remove(row.begin(), row.end(), '\r'), row.end());
            rows.push_back(std::move(row));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    const Rect R = t.text;
    const int width = widest <= kLimit ? std::max(widest, R.Width()) : kLimit;
    const int rowCount = static_cast<int>(rows.size());
    // A text taller than the limit loses rows at its top, counted in the
    // rows shown: the end of a message (where it says why) stays, and so does
    // the end of a long path wrapped over many rows, which names the file.
    // The box is as tall as the rows it shows.
    const int skip =
        rowCount * m.charHeight > kLimit && m.charHeight > 0 ? (rowCount * m.charHeight - kLimit) / m.charHeight : 0;
    const int height = (skip > 0 ? 1 + rowCount - skip : rowCount) * m.charHeight;
    out.text = {R.left, R.top, R.left + width, R.top + height};
    std::string shown = skip > 0 ? "...\n" : "";
    for (std::size_t i = static_cast<std::size_t>(skip); i < rows.size(); ++i) {
        shown += rows[i];
        shown += '\n';
    }
    out.shownText = std::move(shown);
    out.growth = {width - R.Width(), height - R.Height()};
    for (Button& button : b) button.rect = Offset(button.rect, out.growth.cx / 2, out.growth.cy);
    return out;
}

}  // namespace lumivex
