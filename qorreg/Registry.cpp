/*
 * Stores settings below the product key, largely as text that each typed Write formats and the
 * matching Read parses, so the two formats must change together. Typed text reads pass through
 * Read, which hands out the default while SHIFT is held, and then through Read0, which tries the
 * user hive before the machine hive. Raw bytes and DWORDs take their own way past the SHIFT test.
 * The UpdateReg overloads choose between Write and Read by their save flag, so one call can serve
 * loading and saving. Reads for dialogs and property sheets also move the window, even when
 * nothing is stored.
 */
#include "RegistryAccess.h"

#include "platform/CLocaleText.h"
#include "qorreg/StoredText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace lumivex {

using text::format_c;
using text::sscanf_c;

CRegistry::~CRegistry() = default;

namespace {

using settings::Status;
using settings::Value;

// The text of a value in one hive; 1 and the text, or 0 when the key or the
// value is missing or the text is empty.
int ReadText(RegistryHive hive, const std::string& section, const std::string& name, std::string& out) {
    const auto key = reg::SectionKey(section);
    if (!key) return 0;
    const std::optional<Value> v = reg::HiveOf(hive).QueryValue(*key, name);
    // A refused value counts as missing, so Read0 goes on to the next hive instead of passing it
    // to the caller.
    if (!v || reg::Refused(*key, name, *v)) return 0;
    std::string t = reg::DataAsText(*v);
    if (t.empty()) return 0;
    // out changes only on success. That lets Read0 try a second hive, and lets a caller pass the
    // same string as def and out.
    out = std::move(t);
    return 1;
}

// The write path of every write: 1 when the section's key could be created
// or opened in the user hive.
int WriteValue(RegistryHive hive, const std::string& section, const std::string& name, const Value& value) {
    const auto key = reg::SectionKey(section);
    // No key comes back when the whole path exceeds the length limit; nothing is written then, and
    // the caller sees the same 0 as for a failed write.
    if (!key) return 0;
    return reg::HiveOf(hive).SetValue(*key, name, value) == Status::Ok ? 1 : 0;
}

int WriteText(const std::string& section, const std::string& name, std::string text) {
    return WriteValue(RegistryHive::CurrentUser, section, name, Value::String(std::move(text)));
}

// The stored text or nothing, through the SHIFT override and the fallback.
std::optional<std::string> StoredText(const std::string& section, const std::string& name) {
    std::string t;
    // The return value, not the text, tells whether something was stored, so the empty default
    // never reaches a caller.
    if (!CRegistry::Read(section, name, std::string(), t)) return std::nullopt;
    return t;
}

// The counterpart of StoredText for the Read0 overloads, which must find the stored value even
// while SHIFT is held.
std::optional<std::string> StoredText0(const std::string& section, const std::string& name) {
    std::string t;
    if (!CRegistry::Read0(section, name, std::string(), t)) return std::nullopt;
    return t;
}

int IntOrBool(const std::string& text, int type) {
    // The type changes the meaning of a text: "5" is 5 as TYPE_INT but 0 otherwise, since only the
    // true words, "1" among them, count as set.
    return type == CRegistry::TYPE_INT ? reg::LeadingInt(text) : (reg::IsTrueWord(text) ? 1 : 0);
}

// Only the corner is stored; the size comes from the window itself when the position is read back.
std::string PositionText(const Rect& r) { return format_c("%d,%d", r.left, r.top); }

// The whole area that a dialog without a reference window is placed against.
Rect MainArea(const DisplayLayout& layout) {
    return layout.mainWindow ? placement::NearestMonitor(*layout.mainWindow, layout) : layout.primaryScreen;
}

// A rectangle of the size of `current` at (x, y); the stored position may
// be anything, so the far edges are clamped instead of overflowing.
Rect RectAt(int x, int y, const Rect& current) {
    const auto edge = [](int a, int b, int c) {
        const long long v = static_cast<long long>(a) + b - c;
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    };
    return Rect{x, y, edge(x, current.right, current.left), edge(y, current.bottom, current.top)};
}

// Moves a window of the size of `current` to (x, y), pulled onto the
// monitor nearest to it.
void MoveOnto(SettingsWindow& window, const Rect& current, int x, int y, const DisplayLayout& layout) {
    Rect at = RectAt(x, y, current);
    // The monitor is chosen by the new position, not by where the window is now, so a window can
    // return to a second monitor.
    at = placement::PullOntoMonitor(at, placement::NearestMonitor(at, layout));
    window.MoveWindow(at, true);
}

// How many monitors the visibility test of a stored dialog position knows.
constexpr std::size_t kMonitorTableSize = 10;

}  // namespace

// --- Reads with the SHIFT override ---

int CRegistry::Read(const std::string& section, const std::string& name, const std::string& def, std::string& out) {
    // The typed reads that use StoredText all come through here, so this one test overrides them
    // together. The stored value is neither looked at nor changed.
    if (reg::ShiftHeld()) {
        out = def;
        return 0;
    }
    return Read0(section, name, def, out);
}

int CRegistry::Read(const std::string& section, const std::string& name, int def, int* out, int type) {
    // def serves only when no text is stored. A text that holds no number still counts as found
    // and returns 1.
    const auto t = StoredText(section, name);
    *out = t ? IntOrBool(*t, type) : def;
    return t ? 1 : 0;
}

int CRegistry::Read(const std::string& section, const std::string& name, std::int64_t def, std::int64_t* out) {
    const auto t = StoredText(section, name);
    *out = t ? reg::LeadingInt64(*t) : def;
    return t ? 1 : 0;
}

int CRegistry::Read(const std::string& section, const std::string& name, double def, double* out) {
    const auto t = StoredText(section, name);
    *out = t ? text::strtod_c(t->c_str()) : def;
    return t ? 1 : 0;
}

int CRegistry::Read(const std::string& section, const std::string& name, Colour def, Colour* out) {
    const auto t = StoredText(section, name);
    if (!t) {
        *out = def;
        return 0;
    }
    unsigned long v = 0;
    // At most six hex digits are taken, matching what Write stores: "FF8000" gives 0xFF8000, and a
    // seventh digit would be ignored.
    if (sscanf_c(t->c_str(), "%6lX", &v) == 1) *out = static_cast<Colour>(v);
    return 1;
}

int CRegistry::Read(const std::string& section, const std::string& name, const LogFont& def, LogFont* out,
                    Colour* colour) {
    const auto t = StoredText(section, name);
    long f[5] = {};
    signed char b[8] = {};
    unsigned long c = 0;
    // All fourteen numbers must parse, or the whole font falls back to def; a half-read font is
    // never handed out. colour stays untouched in that case, so the caller has to set it
    // beforehand.
    if (!t || sscanf_c(t->c_str(), "%ld,%ld,%ld,%ld,%ld,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%6lX", &f[0], &f[1],
                       &f[2], &f[3], &f[4], &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &c) != 14) {
        *out = def;
        return 0;
    }
    // The face name is everything after the fourteenth comma, so it may
    // hold commas itself.
    std::size_t pos = 0;
    // pos ends just behind the fourteenth comma, or at npos when there are only thirteen, which
    // gives an empty face name. In "-12,0,0,0,400,0,0,0,1,0,0,0,34,000000,Sans, Bold" the face is
    // "Sans, Bold".
    for (int commas = 0; commas < 14 && pos != std::string::npos; ++commas) {
        pos = t->find(',', pos);
        if (pos != std::string::npos) ++pos;
    }
    LogFont font;
    font.lfHeight = static_cast<std::int32_t>(f[0]);
    font.lfWidth = static_cast<std::int32_t>(f[1]);
    font.lfEscapement = static_cast<std::int32_t>(f[2]);
    font.lfOrientation = static_cast<std::int32_t>(f[3]);
    font.lfWeight = static_cast<std::int32_t>(f[4]);
    std::uint8_t* bytes[8] = {&font.lfItalic,       &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                              &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
    // The bytes travel as signed numbers because of %hhd; the cast restores them, so -52 becomes
    // 204 again.
    for (int i = 0; i < 8; ++i) *bytes[i] = static_cast<std::uint8_t>(b[i]);
    font.SetFaceName(pos == std::string::npos ? std::u16string() : settings::Utf8ToUtf16(t->substr(pos)));
    *out = font;
    if (colour) *colour = static_cast<Colour>(c);
    return 1;
}

int CRegistry::Read(const std::string& section, const std::string& name, SettingsWindow* window, int* showCmd,
                    int restoreMinimized) {
    const auto t = StoredText(section, name);
    // A missing text, a null window and a stored size that is not positive all end as no
    // placement. The window is then left as it is, and the caller is told to show it normally.
    const auto p =
        t && window ? placement::PlacementFromText(*t, restoreMinimized, CurrentDisplayLayout()) : std::nullopt;
    if (!p) {
        if (showCmd) *showCmd = SW_SHOWNORMAL;
        return 0;
    }
    window->SetWindowPlacement(*p);
    if (showCmd) *showCmd = p->showCmd;
    return 1;
}

int CRegistry::Read(const std::string& section, const std::string& name, Rect* out) {
    const auto t = StoredText(section, name);
    if (!t) return 0;
    int f[4] = {};
    sscanf_c(t->c_str(), "%d,%d,%d,%d", &f[0], &f[1], &f[2], &f[3]);
    // This overload takes the text as left, top, width, height: "10,20,300,200" gives right 310
    // and bottom 220. out keeps its content whenever 0 is returned.
    if (f[2] <= 0 || f[3] <= 0) return 0;
    *out = Rect{f[0], f[1], f[0] + f[2], f[1] + f[3]};
    return 1;
}

// Takes the text as left, top, right, bottom, the form that Write stores for a Rect. With a null
// def and nothing stored, out is left alone.
int CRegistry::Read(const std::string& section, const std::string& name, const Rect* def, Rect* out) {
    const auto t = StoredText(section, name);
    if (!t) {
        if (def) *out = *def;
        return 0;
    }
    sscanf_c(t->c_str(), "%d,%d,%d,%d", &out->left, &out->top, &out->right, &out->bottom);
    return 1;
}

int CRegistry::Read(const std::string& section, const std::string& name, Size def, Size* out) {
    std::string t;
    // The default is turned into text and parsed like a stored one, so 640 by 480 arrives as "640,
    // 480". The result of this call is dropped, and the method returns 1 for a default as well.
    Read(section, name, format_c("%d, %d", def.cx, def.cy), t);
    sscanf_c(t.c_str(), "%d, %d", &out->cx, &out->cy);
    return 1;
}

int CRegistry::Read(const std::string& section, const std::string& name, SettingsDialog* dialog,
                    SettingsWindow* reference) {
    if (!dialog) return 0;
    const DisplayLayout layout = CurrentDisplayLayout();
    const Rect current = dialog->GetWindowRect();
    const Rect area = reference ? placement::NearestMonitor(reference->GetWindowRect(), layout) : MainArea(layout);
    // While SHIFT is held no text comes back, so the dialog is centred. That gives the user a way
    // to recover a dialog from a bad position.
    if (const auto t = StoredText(section, name)) {
        int x = 0, y = 0;
        sscanf_c(t->c_str(), "%d,%d", &x, &y);
        bool visible = false;
        if (reference) {
            // With a reference window, the dialog at its stored place must overlap the monitor of
            // that window; a position on another monitor is given up.
            visible = placement::Intersects(RectAt(x, y, current), area);
        } else {
            const std::size_t n = std::min(layout.monitors.size(), kMonitorTableSize);
            // Without a reference, the stored corner itself must lie on a monitor. With a single
            // monitor of 0 to 1920, "2500,100" fails and the dialog is centred.
            for (std::size_t i = 0; i < n && !visible; ++i) visible = placement::Contains(layout.monitors[i], {x, y});
        }
        if (visible) {
            MoveOnto(*dialog, current, x, y, layout);
            return 1;
        }
    }
    // The dialog is moved here too; the 0 only says that no stored position was used.
    dialog->MoveWindow(placement::CentreOn(current, area), true);
    return 0;
}

int CRegistry::Read(const std::string& section, const std::string& name, SettingsPropertySheet* sheet) {
    if (!sheet) return 0;
    const DisplayLayout layout = CurrentDisplayLayout();
    const Rect current = sheet->GetWindowRect();
    if (const auto t = StoredText(section, name)) {
        int x = 0, y = 0;
        sscanf_c(t->c_str(), "%d,%d", &x, &y);
        // Unlike a dialog, a sheet has no visibility test: every stored position is accepted and
        // pulled in. A sheet 400 wide stored at x = 2500 goes to 1519 on a monitor of 0 to 1920.
        MoveOnto(*sheet, current, x, y, layout);
        return 1;
    }
    sheet->MoveWindow(placement::CentreOn(current, MainArea(layout)), true);
    return 0;
}

// --- Reads without the SHIFT override ---

int CRegistry::ReadKeyPath(RegistryHive hive, const std::string& keyPath, const std::string& name,
                           const std::string& def, std::string& out, std::size_t maxChars) {
    // keyPath is the full path within the hive; no product key is added, and neither the SHIFT
    // test nor the check for refused values applies.
    if (reg::KeyPathFits(keyPath)) {
        if (const std::optional<Value> v = reg::HiveOf(hive).QueryValue(keyPath, name)) {
            std::string t = reg::DataAsText(*v);
            // maxChars counts UTF-16 units and 0 means no limit. A longer text is replaced by def,
            // not cut.
            const bool fits = maxChars == 0 || settings::Utf8ToUtf16(t).size() <= maxChars;
            if (!t.empty() && fits) {
                out = std::move(t);
                return 1;
            }
        }
    }
    out = def;
    return 0;
}

bool CRegistry::KeyPathExists(RegistryHive hive, const std::string& keyPath) {
    // A path over the length limit counts as absent without asking the hive.
    return reg::KeyPathFits(keyPath) && reg::HiveOf(hive).KeyExists(keyPath);
}

int CRegistry::Read0(RegistryHive hive, const std::string& section, const std::string& name, const std::string& def,
                     std::string& out) {
    if (ReadText(hive, section, name, out)) return 1;
    out = def;
    return 0;
}

int CRegistry::Read0(const std::string& section, const std::string& name, const std::string& def, std::string& out) {
    // The machine hive also gets its turn when the user hive holds an empty or refused text,
    // because ReadText reports both as missing.
    if (ReadText(RegistryHive::CurrentUser, section, name, out) ||
        ReadText(RegistryHive::LocalMachine, section, name, out))
        return 1;
    out = def;
    return 0;
}

std::optional<std::string> ReadStoredText(const std::string& section, const std::string& name) {
    const auto key = reg::SectionKey(section);
    if (!key) return std::nullopt;
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
        const std::optional<Value> v = reg::HiveOf(hive).QueryValue(*key, name);
        // The first hive that has the value decides, even if its text is empty. The caller can
        // thus tell an empty setting from a missing one, which Read0 cannot do.
        if (v) return reg::DataAsText(*v);
    }
    return std::nullopt;
}

int CRegistry::Read0(const std::string& section, const std::string& name, int def, int* out, int type) {
    const auto t = StoredText0(section, name);
    *out = t ? IntOrBool(*t, type) : def;
    return t ? 1 : 0;
}

int CRegistry::Read0(const std::string& section, const std::string& name, double def, double* out) {
    const auto t = StoredText0(section, name);
    *out = t ? text::strtod_c(t->c_str()) : def;
    return t ? 1 : 0;
}

int CRegistry::Read(RegistryHive hive, const std::string& section, const std::string& name, const void* def,
                    int defSize, void* out, int outSize) {
    const auto key = reg::SectionKey(section);
    const std::optional<Value> v = key ? reg::HiveOf(hive).QueryValue(*key, name) : std::nullopt;
    if (v && out) {
        const std::vector<std::uint8_t> raw = v->RawData();
        // Data larger than the output is treated as missing rather than cut, and a negative
        // outSize counts as 0. Shorter data leaves the rest of out unchanged, and its length is
        // not reported.
        if (!raw.empty() && raw.size() <= static_cast<std::size_t>(std::max(outSize, 0))) {
            std::memcpy(out, raw.data(), raw.size());
            return 1;
        }
    }
    // Never more default bytes than the output holds.
    const int n = std::min(std::max(defSize, 0), std::max(outSize, 0));
    // memmove allows def and out to overlap, as when a caller passes its variable as both.
    if (def && out && n > 0) std::memmove(out, def, static_cast<std::size_t>(n));
    return 0;
}

int CRegistry::Read(const std::string& section, const std::string& name, const void* def, int defSize, void* out,
                    int outSize) {
    // A miss in the user hive has already copied the default into out; the second call then
    // overwrites it with machine data or copies the default again.
    return Read(RegistryHive::CurrentUser, section, name, def, defSize, out, outSize) ||
                   Read(RegistryHive::LocalMachine, section, name, def, defSize, out, outSize)
               ? 1
               : 0;
}

int CRegistry::ReadDWORD(const std::string& section, const std::string& name, std::uint32_t def, std::uint32_t* out) {
    const auto key = reg::SectionKey(section);
    const std::optional<Value> v = key ? settings::UserHive().QueryValue(*key, name) : std::nullopt;
    // The type must match exactly: the text "5" gives def here. Only the user hive is asked.
    if (v && v->type() == settings::ValueType::DWord) {
        *out = static_cast<std::uint32_t>(v->number());
        return 1;
    }
    *out = def;
    return 0;
}

// --- Writes ---

int CRegistry::Write(const std::string& section, const std::string& name, const std::string& value) {
    return WriteText(section, name, value);
}

// The hive comes from the caller here, while the other writes in this class go to the user hive.
int CRegistry::Write(RegistryHive hive, const std::string& section, const std::string& name, const std::string& value) {
    return WriteValue(hive, section, name, Value::String(value));
}

int CRegistry::Write(const std::string& section, const std::string& name, int value, int type) {
    return WriteText(section, name, type == TYPE_INT ? format_c("%d", value) : std::string(value ? "yes" : "no"));
}

int CRegistry::Write(const std::string& section, const std::string& name, std::int64_t value) {
    return WriteText(section, name, format_c("%lld", static_cast<long long>(value)));
}

int CRegistry::Write(const std::string& section, const std::string& name, double value) {
    // Seven significant digits are kept: 1234.5 becomes "1.234500e+03" behind one blank. A
    // negative number gets a column more for its sign, and the reader skips the blank.
    return WriteText(section, name, format_c(value >= 0 ? "%13.6e" : "%14.6e", value));
}

int CRegistry::Write(const std::string& section, const std::string& name, Colour value) {
    // The mask keeps the text at six digits, the most the reader takes: 0x12FF8000 is stored as
    // "FF8000".
    return WriteText(section, name, format_c("%06lX", static_cast<unsigned long>(value & 0xFFFFFF)));
}

int CRegistry::Write(const std::string& section, const std::string& name, const LogFont& font, Colour colour) {
    // %hhd expects a signed char, so a byte of 204 is written as -52, and the font read casts it
    // back.
    const auto sb = [](std::uint8_t b) { return static_cast<signed char>(b); };
    std::string t =
        format_c("%d,%d,%d,%d,%d,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%hhd,%06lX", font.lfHeight, font.lfWidth,
                 font.lfEscapement, font.lfOrientation, font.lfWeight, sb(font.lfItalic), sb(font.lfUnderline),
                 sb(font.lfStrikeOut), sb(font.lfCharSet), sb(font.lfOutPrecision), sb(font.lfClipPrecision),
                 sb(font.lfQuality), sb(font.lfPitchAndFamily), static_cast<unsigned long>(colour & 0xFFFFFF));
    // This is the fourteenth comma, the one the reader looks for. The face name has to stay last,
    // because it is stored without quoting and may hold commas.
    t += ',';
    t += settings::Utf16ToUtf8(font.FaceName());
    return WriteText(section, name, std::move(t));
}

int CRegistry::Write(const std::string& section, const std::string& name, SettingsWindow* window) {
    if (!window) return 0;
    return WriteText(section, name, placement::PlacementToText(window->GetWindowPlacement()));
}

int CRegistry::Write(const std::string& section, const std::string& name, SettingsDialog* dialog, SettingsWindow*) {
    // The rectangle is asked for only while the window exists. The reference window is not used,
    // since the position is stored in the coordinates GetWindowRect reports.
    if (!dialog || !dialog->IsWindow()) return 0;
    return WriteText(section, name, PositionText(dialog->GetWindowRect()));
}

int CRegistry::Write(const std::string& section, const std::string& name, SettingsPropertySheet* sheet) {
    if (!sheet || !sheet->IsWindow()) return 0;
    return WriteText(section, name, PositionText(sheet->GetWindowRect()));
}

int CRegistry::Write(const std::string& section, const std::string& name, const Rect* rect) {
    if (!rect) return 0;
    // Edges are stored, not a size, so this text belongs to the Rect read that takes a default.
    return WriteText(section, name, format_c("%d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom));
}

int CRegistry::Write(const std::string& section, const std::string& name, const Size* size) {
    if (!size) return 0;
    return WriteText(section, name, format_c("%d, %d", size->cx, size->cy));
}

int CRegistry::Write(const std::string& section, const std::string& name, const void* data, int size) {
    // Null data is accepted with size 0 and stores an empty value, which the raw read reports as
    // missing.
    if (size < 0 || (!data && size > 0)) return 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    return WriteValue(RegistryHive::CurrentUser, section, name, Value::Binary(std::vector<std::uint8_t>(p, p + size)));
}

int CRegistry::WriteDWORD(const std::string& section, const std::string& name, const std::uint32_t* value) {
    if (!value) return 0;
    return WriteValue(RegistryHive::CurrentUser, section, name, Value::DWord(*value));
}

// --- Update operations ---

int CRegistry::UpdateReg(std::string section, std::string name, std::string def, std::string& var, int save) {
    // A nonzero save stores var and leaves it unchanged; zero loads into var, which receives def
    // when nothing is stored. The overloads below follow the same pattern.
    return save ? Write(section, name, var) : Read(section, name, def, var);
}

int CRegistry::UpdateReg(std::string section, std::string name, int def, int& var, DATATYPE type, int save) {
    return save ? Write(section, name, var, type) : Read(section, name, def, &var, type);
}

int CRegistry::UpdateReg(std::string section, std::string name, std::int64_t def, std::int64_t& var, int save) {
    return save ? Write(section, name, var) : Read(section, name, def, &var);
}

int CRegistry::UpdateReg(std::string section, std::string name, double def, double& var, int save) {
    return save ? Write(section, name, var) : Read(section, name, def, &var);
}

int CRegistry::UpdateReg(std::string section, std::string name, Colour def, Colour& var, int save) {
    return save ? Write(section, name, var) : Read(section, name, def, &var);
}

int CRegistry::UpdateReg(std::string section, std::string name, Rect def, Rect& var, int save) {
    // Passing &def selects the read that takes edges, the same form the write beside it stores.
    return save ? Write(section, name, &var) : Read(section, name, &def, &var);
}

int CRegistry::UpdateReg(std::string section, std::string name, Size def, Size& var, int save) {
    return save ? Write(section, name, &var) : Read(section, name, def, &var);
}

int CRegistry::UpdateReg(std::string section, std::string name, SettingsDialog* dialog, int save) {
    // With no reference window, loading tests the stored corner against the monitors and centres
    // on the main area otherwise.
    return save ? Write(section, name, dialog, nullptr) : Read(section, name, dialog, nullptr);
}

int CRegistry::UpdateRegDWORD(std::string section, std::string name, std::uint32_t def, std::uint32_t& var, int save) {
    return save ? WriteDWORD(section, name, &var) : ReadDWORD(section, name, def, &var);
}

// The values are removed as they are reported, so a second call lists only those stored since.
std::vector<std::string> CRegistry::TakeRefusedSettings() { return reg::RemoveRefusedValues(); }

bool CRegistry::TakeDamagedSettings(std::string& file, std::string& keptAs) {
    const std::optional<settings::DamagedFile> damaged = settings::UserHive().TakeDamagedFile();
    // Both strings are left as they were when there is nothing to report.
    if (!damaged) return false;
    file = damaged->file.string();
    keptAs = damaged->keptAs.string();
    return true;
}

// --- Key removal ---

int CRegistry::DeleteKey(const std::string& section, const std::string& name) {
    const auto key = reg::SectionKey(section);
    // key is tested first because the length check dereferences it. An empty name is turned down,
    // since the path would then name no subkey of the section.
    if (!key || name.empty() || !reg::KeyPathFits(*key + '\\' + name)) return 0;
    settings::Hive& user = settings::UserHive();
    if (!user.KeyExists(*key)) return 0;
    return user.DeleteKey(*key + '\\' + name) == Status::Ok ? 1 : 0;
}

int CRegistry::DeleteValue(const std::string& section, const std::string& name) {
    const auto key = reg::SectionKey(section);
    // A section whose path is too long gives 0 without reaching the hive.
    return key && settings::UserHive().DeleteValue(*key, name) == Status::Ok ? 1 : 0;
}

namespace {

// Deletes parent\subkey with its subtree when the parent key exists.
int RemoveTree(const std::string& parent, const char* subkey) {
    // An empty subkey must stop here: the path would be the parent with a trailing backslash, and
    // the whole tree of the parent would be at stake.
    if (!subkey || !*subkey) return 0;
    const std::string path = parent + '\\' + subkey;
    settings::Hive& user = settings::UserHive();
    if (!reg::KeyPathFits(path) || !user.KeyExists(parent)) return 0;
    return user.DeleteTree(path) == Status::Ok ? 1 : 0;
}

}  // namespace

int CRegistry::RemoveRegKey(const std::string& subkey) { return RemoveTree(reg::kProductKey, subkey.c_str()); }

int CRegistry::RemoveProductRegKey(const char* product, const char* subkey) {
    // A null product has to be caught before it is joined to a std::string; RemoveTree checks the
    // subkey itself.
    if (!product) return 0;
    return RemoveTree(std::string(reg::kMakerKey) + '\\' + product, subkey);
}

int CRegistry::RenameProductRegKey(const char* product, const char* oldName, const char* newName) {
    if (!product || !oldName || !*oldName || !newName) return 0;
    const std::string parent = std::string(reg::kMakerKey) + '\\' + product;
    const std::string path = parent + '\\' + oldName;
    settings::Hive& user = settings::UserHive();
    // The parent must exist already, as in RemoveTree; otherwise 0 comes back before any rename is
    // tried.
    if (!reg::KeyPathFits(path) || !user.KeyExists(parent)) return 0;
    return user.RenameKey(path, newName) == Status::Ok ? 1 : 0;
}

}  // namespace lumivex
