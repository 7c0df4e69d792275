// The themed message box without a toolkit: button labels and layout, the
// text wrapped at 600 pixels and cut at the top, icon, default button and
// results.
//
// The message-box type keeps the system's bits: the button set in bits 0-3,
// the icon in bits 4-7, the default button in bits 8-11. Geometry is in
// client pixels of the box; character widths and the line height come from
// the caller's font, so that the tests can use fake metrics.
#pragma once

#include "qorcst_core/Export.h"
#include "platform/WinTypes.h"

#include <array>
#include <functional>
#include <string>

namespace lumivex {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

class QORCST_CORE_EXPORT MessageBoxModel {
public:
    // The box's title: the application's name.
    static constexpr const char* kCaption = "ルミベクス";
    // The text beyond which a line wraps and beyond which the text's top is cut.
    static constexpr int kLimit = 600;

    enum class Icon { Question, Information, Exclamation };
    // The three buttons by their control ids.
    enum ButtonId { kButton1 = 1, kButton2 = 2, kButton3 = 8 };
    enum class Action { Button1, Button2, Button3, CloseButton, Escape };

    struct Metrics {
        std::function<int(char32_t)> charWidth;
        int charHeight = 0;
    };

    // The template's geometry in client pixels.
    struct Template {
        Size client;
        Rect icon;
        Rect text;
        std::array<Rect, 3> buttons;  // ids 1, 2 and 8
    };
    // The template (140 x 58 dialog units) for a font's dialog base units.
    static Template TemplateFor(int baseUnitX, int baseUnitY);

    struct Button {
        bool visible = false;
        std::string label;
        Rect rect;
    };
    struct Layout {
        Rect text;              // the text control
        std::string shownText;  // the text as shown (wrapped, maybe cut)
        Size growth;            // how much the box grows, keeping its top-left
        std::array<Button, 3> buttons;
    };

    explicit MessageBoxModel(unsigned type = MB_OK | MB_ICONWARNING) : m_type(type) {}

    unsigned Type() const noexcept { return m_type; }
    // The icon and the sound: question, information, else exclamation.
    Icon IconKind() const noexcept;
    // The id of the button that takes the focus when the box opens.
    int FocusButton() const noexcept;
    int Result(Action action) const noexcept;
    Layout Arrange(const Template& t, const std::string& text, const Metrics& m) const;

    // The width of a line (every character measured alone and summed) and
    // its copy with a "\n" before each character at which the running width
    // passes the limit.
    static int GetStringWidth(const std::string& line, int limit, std::string& wrapped,
                              const std::function<int(char32_t)>& charWidth, int* breaks = nullptr);

private:
    bool IsYesNo() const noexcept { return (m_type & 0xF) == MB_YESNOCANCEL || (m_type & 0xF) == MB_YESNO; }

    unsigned m_type;
};

}  // namespace lumivex
