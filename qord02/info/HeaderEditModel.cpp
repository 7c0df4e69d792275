/*
 * Edits the cards of a FITS header as a list with one selection mark per card. Typed text goes
 * through Padded and then Refusal; a refusal is shown in a message box and the header stays as it
 * was, otherwise the card is stored and bModified set. Selected() yields the marked indexes in
 * ascending order, and the button states, edits, deletions and moves start from that list. The
 * marks live apart from the header, so code that adds, removes or moves a card must adjust them
 * too.
 */
#include "qord02/HeaderEditModel.h"

#include "qorcim/FITSHistoryGenerator.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "platform/Utf16Text.h"

#include <algorithm>

namespace lumivex::dlg {

namespace {

// The keyword of a card: its first eight characters without the blanks
// that pad them.
std::string Keyword(const std::string& card) {
    std::string k = card.substr(0, std::min<std::size_t>(8, card.size()));
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

// The cards the FITS writer makes from the image itself; an edited copy
// would be dropped when the file is written.
bool WriterOwned(const std::string& keyword) {
    if (keyword == "END" || keyword == "SIMPLE" || keyword == "BITPIX" || keyword == "NAXIS" || keyword == "BZERO" ||
        keyword == "BSCALE")
        return true;
    // The rest must be digits throughout: NAXIS1 and NAXIS12 belong to the writer, NAXISA does
    // not.
    if (keyword.size() > 5 && keyword.compare(0, 5, "NAXIS") == 0)
        return std::all_of(keyword.begin() + 5, keyword.end(), [](char c) { return c >= '0' && c <= '9'; });
    return false;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `count` hexadecimal digits at `at`, or -1.
long long HexRun(const std::string& s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) return -1;
    long long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int h = Hex(s[at + i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A FITS integer or real number at `at` ([+-] digits [. digits]
// [E|D [+-] digits], or a fraction without the integer part); moves `at`
// past it. False, `at` unchanged, when there is none.
bool Number(const std::string& v, std::size_t& at) {
    std::size_t i = at;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < v.size() && Digit(v[i])) ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && Digit(v[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'E' || v[i] == 'D')) {
        std::size_t e = i + 1;
        if (e < v.size() && (v[e] == '+' || v[e] == '-')) ++e;
        // An exponent letter needs digits after it, so "1E" is refused as a whole rather than read
        // as 1. A lower-case e is not taken: for "1.5e3" the scan stops after 1.5 and
        // ValueFieldFault rejects the rest.
        if (e >= v.size() || !Digit(v[e])) return false;
        while (e < v.size() && Digit(v[e])) ++e;
        i = e;
    }
    at = i;
    return true;
}

void Blanks(const std::string& v, std::size_t& at) {
    while (at < v.size() && v[at] == ' ') ++at;
}

enum class ValueFault { kNone, kOpenString, kNotAValue };

// Whether the value field (columns 11 to 80) is one the FITS standard
// reads: nothing (an undefined value), a string in quotes with '' for a
// quote inside, T or F, an integer or real number, or a complex number
// "(re, im)"; then blanks and at most a comment after "/".
ValueFault ValueFieldFault(const std::string& v) {
    std::size_t i = 0;
    Blanks(v, i);
    if (i < v.size() && v[i] == '\'') {
        // Walks from quote to quote and steps over doubled ones. In 'O''HARA' the quote at 2 is
        // followed by another, so the search resumes at 4 and finds the closing one at 8.
        for (++i;; i += 2) {
            i = v.find('\'', i);
            if (i == std::string::npos) return ValueFault::kOpenString;
            if (i + 1 >= v.size() || v[i + 1] != '\'') break;
        }
        ++i;
    } else if (i < v.size() && (v[i] == 'T' || v[i] == 'F')) {
        ++i;
    } else if (i < v.size() && v[i] == '(') {
        ++i;
        Blanks(v, i);
        if (!Number(v, i)) return ValueFault::kNotAValue;
        Blanks(v, i);
        if (i >= v.size() || v[i] != ',') return ValueFault::kNotAValue;
        ++i;
        Blanks(v, i);
        if (!Number(v, i)) return ValueFault::kNotAValue;
        Blanks(v, i);
        if (i >= v.size() || v[i] != ')') return ValueFault::kNotAValue;
        ++i;
    } else if (i < v.size() && v[i] != '/') {
        if (!Number(v, i)) return ValueFault::kNotAValue;
    }
    // The value must end here: TRUE still has an R after its T and is refused. An empty field, or
    // one starting with a slash, arrives with no value read and passes.
    Blanks(v, i);
    return i >= v.size() || v[i] == '/' ? ValueFault::kNone : ValueFault::kNotAValue;
}

}  // namespace

// Call it after the header has been filled from elsewhere, since the marks do not follow the card
// count by themselves.
void HeaderEditModel::Reset() {
    selected_.assign(static_cast<std::size_t>(std::max(0, Count())), 0);
    bModified = 0;
}

void HeaderEditModel::SetSelected(int index, bool on) {
    if (index < 0 || index >= Count()) return;
    selected_.resize(static_cast<std::size_t>(Count()), 0);
    selected_[static_cast<std::size_t>(index)] = on ? 1 : 0;
}

bool HeaderEditModel::IsSelected(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < selected_.size() &&
           selected_[static_cast<std::size_t>(index)];
}

void HeaderEditModel::ClearSelection() { std::fill(selected_.begin(), selected_.end(), 0); }

std::vector<int> HeaderEditModel::Selected() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i)
        if (IsSelected(i)) out.push_back(i);
    return out;
}

HeaderEditModel::Buttons HeaderEditModel::Enabling() const {
    const std::vector<int> sel = Selected();
    Buttons b;
    b.edit = sel.size() == 1;
    b.del = !sel.empty();
    b.up = !sel.empty() && sel.front() != 0;
    b.down = !sel.empty() && sel.back() != Count() - 1;
    return b;
}

std::string HeaderEditModel::EditorText(const std::string& card) {
    std::string s = card;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Cuts as well as pads, so text beyond kCardWidth loses its end without a message. Edit and Insert
// call it before Refusal, which therefore judges the card as it would be stored.
std::string HeaderEditModel::Padded(const std::string& text) {
    std::string s = text + std::string(kCardWidth, ' ');
    s.resize(kCardWidth);
    return s;
}

// Returns the message for the first broken rule, or an empty string when the card may be stored.
// Characters come first, then keyword, ownership and value, so the later checks can rely on a
// well-formed keyword. replaced is the card being overwritten, or null.
std::string HeaderEditModel::Refusal(const std::string& card, const std::string* replaced) {
    for (const char c : card)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return "ヘッダには半角の英数字、記号と空白 (0x20～0x7E) だけを書けます。";
    const std::string field = card.substr(0, std::min<std::size_t>(8, card.size()));
    const std::string keyword = Keyword(card);
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Keyword() drops only trailing blanks, so a blank inside the name is refused: "AB CD"
        // fails at its third character. Eight blanks pass as the blank keyword.
        const bool ok =
            i < keyword.size() ? ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') : c == ' ';
        if (!ok) return "キーワード (1～8文字目) には英大文字、数字、'-' と '_' だけを左詰めで書けます。";
    }
    auto owned = [](const std::string& k) {
        return "キーワード " + k + " は保存時に画像から書かれるため、追加、変更、削除はできません。";
    };
    // The old card is tested too, or a writer's card could be lost by typing another keyword over
    // it.
    if (replaced && WriterOwned(Keyword(*replaced))) return owned(Keyword(*replaced));
    if (WriterOwned(keyword)) return owned(keyword);
    // A keyword with the value indicator "= " in columns 9 and 10 has a
    // value that every FITS reader must parse; COMMENT, HISTORY and the
    // blank keyword hold free text there. A CONTINUE card carries the rest
    // of a long string from column 11.
    const bool commentary = keyword.empty() || keyword == "COMMENT" || keyword == "HISTORY";
    const bool valued = !commentary && card.size() > 10 && card.compare(8, 2, "= ") == 0;
    // Without a string there is nothing to continue, and readers refuse
    // the card, so a blank value is no undefined value here.
    const bool continued = keyword == "CONTINUE" && card.size() > 10 && card.compare(8, 2, "  ") == 0;
    if (continued) {
        const std::size_t first = card.find_first_not_of(' ', 10);
        if (first == std::string::npos || card[first] != '\'')
            return "キーワード CONTINUE の値は文字列 ('...') だけです。";
    }
    // A HIERARCH card names a longer keyword from column 10 up to the first
    // "=", and what follows that sign is read as a value like any other.
    std::string named = keyword;
    // Ordinary values start at column 11, index 10, but a HIERARCH value starts just behind its
    // equals sign. In "HIERARCH ESO DET = 5" the sign is at 17, so the value is read from 18.
    std::size_t value = 10;
    const std::size_t equals =
        keyword == "HIERARCH" && card.size() > 9 && card[8] == ' ' ? card.find('=', 9) : std::string::npos;
    const bool hierarch = equals != std::string::npos;
    if (hierarch) {
        std::string words = card.substr(9, equals - 9);
        while (!words.empty() && words.back() == ' ') words.pop_back();
        named = "HIERARCH " + words.substr(std::min(words.find_first_not_of(' '), words.size()));
        value = equals + 1;
    }
    if (valued || continued || hierarch) {
        switch (ValueFieldFault(card.substr(value))) {
            case ValueFault::kNone: break;
            case ValueFault::kOpenString: return "キーワード " + named + " の値の文字列に閉じる ' がありません。";
            case ValueFault::kNotAValue:
                return "キーワード " + named +
                       " の値は文字列 ('...')、論理値 (T か F)、数値 (12、-1.5、2.0E+3 など)、"
                       "複素数 ((1.0, 2.0) など) のどれでもありません。";
        }
    }
    return {};
}

// Replaces the card only when exactly one is selected. Unchanged text succeeds without setting
// bModified, and because this is tested before Refusal, a card that already breaks a rule can be
// confirmed as it is.
bool HeaderEditModel::Edit(const std::string& text) {
    const std::vector<int> sel = Selected();
    if (sel.size() != 1) return false;
    const std::string before = header.GetAt(sel.front());
    const std::string card = Padded(text);
    if (card == before) return true;
    if (const std::string why = Refusal(card, &before); !why.empty()) {
        (void)ShowMessage(why, MB_OK | MB_ICONWARNING);
        return false;
    }
    header.SetAt(sel.front(), card);
    bModified = 1;
    return true;
}

bool HeaderEditModel::Insert(const std::string& text) {
    const std::string card = Padded(text);
    if (const std::string why = Refusal(card, nullptr); !why.empty()) {
        (void)ShowMessage(why, MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::vector<int> sel = Selected();
    int at = Count();
    if (!sel.empty()) {
        at = sel.front();
        header.InsertAt(at, card);
    } else {
        header.Add(card);
    }
    bModified = 1;
    // The old marks no longer match the shifted cards, so they are rebuilt with the new card alone
    // selected.
    selected_.assign(static_cast<std::size_t>(Count()), 0);
    selected_[static_cast<std::size_t>(at)] = 1;
    return true;
}

bool HeaderEditModel::Delete() {
    const std::vector<int> sel = Selected();
    if (sel.empty()) return false;
    // The whole selection is checked before the first removal, so one writer-owned card keeps the
    // others in place too.
    for (const int i : sel) {
        if (WriterOwned(Keyword(header.GetAt(i)))) {
            (void)ShowMessage(Refusal(header.GetAt(i), nullptr), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // Goes from the highest index down, because a removal shifts the cards behind it. The marks
    // are erased at the same index to stay in step.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        (void)header.DeleteAt(*it);
        selected_.erase(selected_.begin() + *it);
    }
    bModified = 1;
    return true;
}

bool HeaderEditModel::MoveUp() {
    const std::vector<int> sel = Selected();
    if (sel.empty() || sel.front() == 0) return false;
    // Moves the neighbour rather than the selection. With 2 and 3 selected, card 1 is taken out,
    // the two slide to 1 and 2, and it goes back in at 3; setting mark 1 and clearing mark 3 makes
    // the selection follow.
    const int f = sel.front(), l = sel.back();
    const std::string above = header.GetAt(f - 1);
    (void)header.DeleteAt(f - 1);
    header.InsertAt(l, above);
    SetSelected(f - 1, true);
    SetSelected(l, false);
    bModified = 1;
    return true;
}

bool HeaderEditModel::MoveDown() {
    const std::vector<int> sel = Selected();
    if (sel.empty() || sel.back() >= Count() - 1) return false;
    // The mirror of MoveUp: with 1 and 2 selected, card 3 is taken out and put in at 1, so mark 1
    // goes off and mark 3 on.
    const int f = sel.front(), l = sel.back();
    const std::string below = header.GetAt(l + 1);
    (void)header.DeleteAt(l + 1);
    header.InsertAt(f, below);
    SetSelected(f, false);
    SetSelected(l + 1, true);
    bModified = 1;
    return true;
}

std::string HeaderEditModel::CardsText() const {
    std::string text;
    for (int i = 0; i < Count(); ++i) text += header.GetAt(i) + "\r\n";
    return text;
}

std::u16string HeaderEditModel::HistoryText(const std::shared_ptr<ImageHistoryNode>& node, bool unescape) {
    if (!node) return {};
    FITSHistoryGenerator generator(FITSHistoryGenerator::RAW);
    if (!generator.build(node)) return {};
    std::u16string text;
    for (const std::string& line : generator.histories()) {
        if (unescape) {
            text += UnescapeHistoryLine(line);
        } else {
            // The raw lines are the statements' own UTF-8.
            text += lumivex::text::utf8_to_utf16(line);
        }
        text += u"\r\n";
    }
    return text;
}

// Decodes two backslashes followed by u and 4 hexadecimal digits, U and 8, or x and 2. Anything
// else, a sequence with a bad or missing digit included, is copied one byte to one UTF-16 unit,
// without decoding UTF-8.
std::u16string HeaderEditModel::UnescapeHistoryLine(const std::string& line) {
    std::u16string out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '\\' && i + 2 < line.size() && line[i + 1] == '\\') {
            const char kind = line[i + 2];
            if (kind == 'u') {
                if (const long long v = HexRun(line, i + 3, 4); v >= 0) {
                    out += char16_t(v);
                    i += 7;
                    continue;
                }
            } else if (kind == 'U') {
                if (const long long v = HexRun(line, i + 3, 8); v >= 0) {
                    // Values above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
                    // whose upper bits 0x3D make 0xD83D, and the low ten bits 0x200 make 0xDE00.
                    if (v > 0xFFFF) {
                        out += char16_t(0xD800 | (((v - 0x10000) >> 10) & 0x3FF));
                        out += char16_t(0xDC00 | (v & 0x3FF));
                    } else {
                        out += char16_t(v);
                    }
                    i += 11;
                    continue;
                }
            } else if (kind == 'x') {
                if (const long long v = HexRun(line, i + 3, 2); v >= 0) {
                    out += char16_t(v);
                    i += 5;
                    continue;
                }
            }
        }
        out += char16_t(static_cast<unsigned char>(line[i]));
        ++i;
    }
    return out;
}

// Joining the two halves gives the card back; one no longer than kColumn has an empty second half.
std::pair<std::string, std::string> HeaderEditModel::Columns(const std::string& card) {
    if (card.size() <= static_cast<std::size_t>(kColumn)) return {card, {}};
    return {card.substr(0, kColumn), card.substr(kColumn)};
}

}  // namespace lumivex::dlg
