/*
 * Cleans and checks what the user enters in the name and size dialogs, without touching a window,
 * and answers with a DialogVerdict that carries a message id and its text. A verdict left as
 * constructed means that no rule was broken. CheckName expects text that Clean has already
 * trimmed, since it tests for emptiness and for exact dots.
 */
#include "qordcm/NameDialogModels.h"

#include <algorithm>

namespace lumivex {

namespace {

constexpr const char* kTitleTaken = "指定されたタイトルのウィンドウが既に存在します。";
constexpr const char* kSizeZero = "サイズの幅および高さには、0より大きな値を入力してください。";

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so counting the others
// counts characters: E3 80 80 counts as one.
bool IsLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// The length in bytes of the blank that starts at i (0 for none); the
// ideographic space counts, as Japanese input gives it.
std::size_t BlankAt(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (s.compare(i, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

// end is one past the last byte and must be at least 1. The end >= 3 test guards the subtraction,
// which would wrap and make compare throw.
std::size_t BlankEndingAt(const std::string& s, std::size_t end) {
    const unsigned char c = static_cast<unsigned char>(s[end - 1]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (end >= 3 && s.compare(end - 3, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

}  // namespace

std::string NameDialogRules::Clean(const std::string& raw) {
    // The field holds at most 128 characters, so the cut comes first.
    std::size_t cut = 0;
    int chars = 0;
    while (cut < raw.size()) {
        // The count is tested at a lead byte, so the last kept character retains its trailing
        // bytes and the cut does not split it.
        if (IsLead(static_cast<unsigned char>(raw[cut])) && chars++ == kMaxChars) break;
        ++cut;
    }
    std::string s = raw.substr(0, cut);
    std::size_t b = 0;
    while (b < s.size()) {
        const std::size_t n = BlankAt(s, b);
        if (n == 0) break;
        b += n;
    }
    std::size_t e = s.size();
    while (e > b) {
        const std::size_t n = BlankEndingAt(s, e);
        if (n == 0) break;
        e -= n;
    }
    return s.substr(b, e - b);
}

DialogVerdict NameDialogRules::CheckName(const std::string& cleaned, bool folderMode) {
    DialogVerdict v;
    if (cleaned.empty()) {
        v.id = folderMode ? 2 : 1;
        v.text = folderMode ? "フォルダ名を入力してください。" : "ファイル名を入力してください。";
        return v;
    }
    // "." and ".." name the folder itself or its parent, so a command
    // joining them to a folder would act outside it.
    if (cleaned.find_first_of(":,;<>\\/*?|") != std::string::npos || cleaned == "." || cleaned == "..") {
        v.id = folderMode ? 7191 : 7190;
        v.text = std::string(folderMode ? "フォルダ名" : "ファイル名") +
                 "には次の文字は使用できません。\n         \\ / : , ; * ? < > |";
        v.warning = true;
    }
    return v;
}

std::string NameDialogRules::LabelText(bool folderMode) { return folderMode ? "フォルダ名(&N)：" : "ファイル名(&N)："; }

int CreateNewRules::Shown(int value) noexcept { return std::clamp(value, 1, kShownMax); }

DialogVerdict CreateNewRules::CheckOk(const std::string& title, int width, int height, const TitleTest& unique) {
    DialogVerdict v;
    // The title is tested before the size, so a taken title with width 0 gives 7100, not 7101. An
    // empty callback skips the title test.
    if (unique && !unique(title)) {
        v.id = 7100;
        v.text = kTitleTaken;
    } else if (width <= 0 || height <= 0) {
        v.id = 7101;
        v.text = kSizeZero;
    }
    return v;
}

int NewImageRules::Spin(int value, int delta) noexcept {
    // A spin control reports its up arrow with a negative delta, so value 5 with delta -1 gives 6,
    // while 0 with delta 1 stays 0.
    return std::clamp(delta <= 0 ? value + 1 : value - 1, 0, kSpinMax);
}

DialogVerdict NewImageRules::CheckTitle(const std::string& title, const TitleTest& unique) {
    DialogVerdict v;
    if (unique && !unique(title)) {
        v.id = 7100;
        v.text = kTitleTaken;
    }
    return v;
}

DialogVerdict NewImageRules::CheckSize(int width, int height) {
    DialogVerdict v;
    if (width <= 0 || height <= 0) {
        v.id = 7101;
        v.text = kSizeZero;
    }
    return v;
}

DialogVerdict NewImageRules::CheckTarget(int target, const std::string& title, const TitleTest& unique) {
    if (target == 1) return {};
    return CheckTitle(title, unique);
}

}  // namespace lumivex
