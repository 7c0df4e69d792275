// Typed program settings below the product key "Software\Orlenwick\Lumivex\10.0".
//
// Rules shared by every operation of CRegistry:
// - Sections are key paths below the product key, parts separated by
//   backslashes ("Dialog\Open"); key and value names compare without regard
//   to case. Sections, names and texts are UTF-8.
// - Reads look in the user hive first and then in the read-only machine hive
//   (except where an operation says otherwise) and always leave a usable
//   value in the output: the stored one, or the default. They return 1 when a
//   stored value was used, 0 otherwise. Writes go to the user hive only and
//   return 1 when the section's key could be created or opened.
// - Typed values are stored as text in fixed printf forms ("%13.6e" doubles,
//   "%06lX" colours, "%d, %d" sizes, ...) in the "C" locale.
// - While the SHIFT key is held (see SetShiftKeyProbe), the typed Read
//   operations return their defaults; Read0, the binary reads and ReadDWORD
//   ignore SHIFT.
// - The operations are safe to call from several threads; window and dialog
//   placement belongs to the thread that owns the windows.
#pragma once

#include "qorreg/Export.h"

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {

// The two settings hives: the user's (read-write) and the machine's
// (read-only fallback of the user's).
enum class RegistryHive { CurrentUser, LocalMachine };

// A top-level window whose position the settings save and restore. The user
// interface implements it for its windows; coordinates are screen pixels.
class QORREG_EXPORT SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    // False when the object no longer has a live window.
    virtual bool IsWindow() const = 0;
    virtual Rect GetWindowRect() const = 0;
    virtual void MoveWindow(const Rect& rect, bool repaint) = 0;
    virtual WindowPlacement GetWindowPlacement() const = 0;
    virtual void SetWindowPlacement(const WindowPlacement& placement) = 0;
};

// A dialog and a property sheet: the same services, kept apart because their
// positions are restored by different rules.
class SettingsDialog : public SettingsWindow {};
class SettingsPropertySheet : public SettingsWindow {};

// The screens and frame metrics that window placement works against.
struct QORREG_EXPORT DisplayLayout {
    // The whole area of each display monitor, the primary one first.
    std::vector<Rect> monitors{Rect{0, 0, 1920, 1080}};
    // (0, 0, screen width, screen height) of the primary screen.
    Rect primaryScreen{0, 0, 1920, 1080};
    // Window rectangle of the application's main window, when there is one.
    std::optional<Rect> mainWindow;
    // Padded border and sizing-frame widths of a top-level window.
    int cxPaddedBorder = 4;
    int cxFrame = 4;
    int cyFrame = 4;
};

// True while the SHIFT key is held down at the moment of the call.
using ShiftKeyProbe = std::function<bool()>;
using DisplayLayoutProvider = std::function<DisplayLayout()>;

// The geometry of window placement, free of any window system.
namespace placement {

// Non-empty overlap of two rectangles.
QORREG_EXPORT bool Intersects(const Rect& a, const Rect& b) noexcept;
// left <= x < right and top <= y < bottom.
QORREG_EXPORT bool Contains(const Rect& r, Point p) noexcept;
// The monitor with the largest overlap with r, else the one closest to r
// (the primary screen when the layout lists no monitor).
QORREG_EXPORT Rect NearestMonitor(const Rect& r, const DisplayLayout& layout);
// Shifts r so that it starts inside the monitor: right edge, then left edge,
// then bottom, then top, each moved one pixel inside when it lies beyond.
// A rectangle larger than the monitor ends with its top-left corner one
// pixel inside.
QORREG_EXPORT Rect PullOntoMonitor(Rect r, const Rect& monitor) noexcept;
// r moved, size kept, to the centre of area (integer halves toward zero).
QORREG_EXPORT Rect CentreOn(const Rect& r, const Rect& area) noexcept;
// The placement that a stored "left,top,width,height,maximized,minimized"
// text restores, or nothing when the text holds no positive size.
QORREG_EXPORT std::optional<WindowPlacement> PlacementFromText(const std::string& text, int restoreMinimized,
                                                               const DisplayLayout& layout);
// The stored text of a window's placement.
QORREG_EXPORT std::string PlacementToText(const WindowPlacement& placement);

}  // namespace placement

class QORREG_EXPORT CRegistry {
public:
    // Selector of the integer/boolean forms: 1 is the decimal integer form,
    // every other value the "yes"/"no" boolean form.
    enum DATATYPE { TYPE_BOOL = 0, TYPE_INT = 1 };

    CRegistry() = default;
    virtual ~CRegistry();

    // --- Reads with the SHIFT override and the machine-hive fallback ---

    // Stored text or default; an empty stored text counts as missing.
    static int Read(const std::string& section, const std::string& name, const std::string& def, std::string& out);
    // Type 1: leading decimal number (0 without digits); other types: 1 for
    // "yes", "true", "on" or "1" in any case, else 0.
    static int Read(const std::string& section, const std::string& name, int def, int* out, int type);
    static int Read(const std::string& section, const std::string& name, std::int64_t def, std::int64_t* out);
    // Leading floating-point number (0 when there is none).
    static int Read(const std::string& section, const std::string& name, double def, double* out);
    // "%06lX"; 1 whenever a text is stored, the output kept when it does not
    // parse.
    static int Read(const std::string& section, const std::string& name, Colour def, Colour* out);
    // On failure the default font is copied and *colour is kept.
    static int Read(const std::string& section, const std::string& name, const LogFont& def, LogFont* out,
                    Colour* colour);
    // Restores a window's placement, pulled onto its nearest monitor; stores
    // the show command applied (SW_SHOWNORMAL when nothing was restored).
    static int Read(const std::string& section, const std::string& name, SettingsWindow* window, int* showCmd,
                    int restoreMinimized);
    // The normal rectangle of a stored window placement; 1 only when its
    // width and height are positive, else the output is kept.
    static int Read(const std::string& section, const std::string& name, Rect* out);
    // "%d,%d,%d,%d"; fields that do not parse keep the output's values.
    static int Read(const std::string& section, const std::string& name, const Rect* def, Rect* out);
    // "%d, %d"; always 1 (the default is parsed from its own text).
    static int Read(const std::string& section, const std::string& name, Size def, Size* out);
    // Moves the dialog to its stored position when that is still visible,
    // else centres it on the reference window's monitor (or the main
    // window's, or the primary screen) and returns 0.
    static int Read(const std::string& section, const std::string& name, SettingsDialog* dialog,
                    SettingsWindow* reference);
    // As the dialog read against the main window's monitor, without the
    // visibility test.
    static int Read(const std::string& section, const std::string& name, SettingsPropertySheet* sheet);

    // --- Reads without the SHIFT override ---

    static int Read0(RegistryHive hive, const std::string& section, const std::string& name, const std::string& def,
                     std::string& out);
    static int Read0(const std::string& section, const std::string& name, const std::string& def, std::string& out);
    static int Read0(const std::string& section, const std::string& name, int def, int* out, int type);
    static int Read0(const std::string& section, const std::string& name, double def, double* out);
    // Raw bytes: 1 when the value exists, fits the output and is not empty;
    // otherwise the default bytes (as many as fit) are copied and 0 returned.
    static int Read(RegistryHive hive, const std::string& section, const std::string& name, const void* def,
                    int defSize, void* out, int outSize);
    static int Read(const std::string& section, const std::string& name, const void* def, int defSize, void* out,
                    int outSize);
    // A 32-bit value in the user hive only.
    // --- Reads of a whole key path of one hive (other products' keys) ---
    // The value's text (at most `maxChars` characters, a longer one counts
    // as missing): 1 when a non-empty value was read, else 0 and `def`.
    static int ReadKeyPath(RegistryHive hive, const std::string& keyPath, const std::string& name,
                           const std::string& def, std::string& out, std::size_t maxChars = 0);
    // Whether the key exists in the hive.
    static bool KeyPathExists(RegistryHive hive, const std::string& keyPath);

    static int ReadDWORD(const std::string& section, const std::string& name, std::uint32_t def, std::uint32_t* out);

    // The user settings file found damaged since the last call, once: true
    // with `file` the settings file and `keptAs` the copy it was moved aside
    // to (empty when it could not be moved: the defaults apply and nothing is
    // saved then); false when the file was sound.
    static bool TakeDamagedSettings(std::string& file, std::string& keptAs);
    // The settings of a limited range (a set of types, a percentage, a
    // block size ...) whose value in the user settings file is not one the
    // setting accepts, as "section\name = stored value": each is removed
    // from the file, so that its default applies and the next call no
    // longer names it. Reads always pass over such a value, wherever it is
    // stored.
    static std::vector<std::string> TakeRefusedSettings();

    // --- Writes (user hive; the section's key is created when missing) ---

    [[nodiscard]] static int Write(const std::string& section, const std::string& name, const std::string& value);
    // Writes to the given hive; the machine hive is read-only, so it gives 0.
    [[nodiscard]] static int Write(RegistryHive hive, const std::string& section, const std::string& name,
                                   const std::string& value);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, int value, int type);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, std::int64_t value);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, double value);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, Colour value);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, const LogFont& font,
                                   Colour colour);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, SettingsWindow* window);
    // 0 without writing when the dialog or its window is missing.
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, SettingsDialog* dialog,
                                   SettingsWindow* unused);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, SettingsPropertySheet* sheet);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, const Rect* rect);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, const Size* size);
    [[nodiscard]] static int Write(const std::string& section, const std::string& name, const void* data, int size);
    [[nodiscard]] static int WriteDWORD(const std::string& section, const std::string& name,
                                        const std::uint32_t* value);

    // --- Read or write one variable: save != 0 writes it, else reads it ---

    static int UpdateReg(std::string section, std::string name, std::string def, std::string& var, int save);
    static int UpdateReg(std::string section, std::string name, int def, int& var, DATATYPE type, int save);
    static int UpdateReg(std::string section, std::string name, std::int64_t def, std::int64_t& var, int save);
    static int UpdateReg(std::string section, std::string name, double def, double& var, int save);
    static int UpdateReg(std::string section, std::string name, Colour def, Colour& var, int save);
    static int UpdateReg(std::string section, std::string name, Rect def, Rect& var, int save);
    static int UpdateReg(std::string section, std::string name, Size def, Size& var, int save);
    static int UpdateReg(std::string section, std::string name, SettingsDialog* dialog, int save);
    static int UpdateRegDWORD(std::string section, std::string name, std::uint32_t def, std::uint32_t& var, int save);

    // --- Key removal (user hive only) ---

    // Deletes the subkey `name` of the section's key; fails when it has
    // subkeys of its own.
    [[nodiscard]] static int DeleteKey(const std::string& section, const std::string& name);
    [[nodiscard]] static int DeleteValue(const std::string& section, const std::string& name);
    // Deletes a key below the product key with its whole subtree.
    [[nodiscard]] static int RemoveRegKey(const std::string& subkey);
    // Deletes the subtree "Software\Orlenwick\<product>\<subkey>".
    [[nodiscard]] static int RemoveProductRegKey(const char* product, const char* subkey);
    // Renames "Software\Orlenwick\<product>\<oldName>" to newName.
    [[nodiscard]] static int RenameProductRegKey(const char* product, const char* oldName, const char* newName);

    // --- Hooks of the user interface ---

    // Installs the SHIFT-key test; an empty function restores the default
    // (SHIFT never held).
    static void SetShiftKeyProbe(ShiftKeyProbe probe);
    // Installs the source of the monitor layout; an empty function restores
    // the default (one primary 1920 x 1080 screen, no main window).
    static void SetDisplayLayoutProvider(DisplayLayoutProvider provider);
    static DisplayLayout CurrentDisplayLayout();
};

}  // namespace lumivex

using lumivex::CRegistry;
