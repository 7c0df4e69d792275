// Small drawing helpers of the program's own painting: scope guards that put
// a pen, a brush or a bold/normal font into a painter and restore the
// previous one, a fixed-pitch font holder for dialog controls, and the help
// texts of the print dialogs' controls. A buffered device context is not
// needed: Qt paints double-buffered. User-interface thread only.
#pragma once

#include "lumivex_view/Export.h"
#include "platform/WinTypes.h"

#include <QBrush>
#include <QFont>
#include <QPen>

#include <string>

class QPainter;
class QWidget;

namespace lumivex {

// A 1-pixel solid pen of the colour (0x00BBGGRR) while the guard lives.
class LUMIVEX_VIEW_EXPORT CPenSelector {
public:
    CPenSelector(QPainter& painter, Colour colour);
    ~CPenSelector();
    CPenSelector(const CPenSelector&) = delete;
    CPenSelector& operator=(const CPenSelector&) = delete;
    void SetColor(Colour colour);

private:
    QPainter& painter_;
    QPen previous_;
};

// A solid brush of the colour, or no fill for 0xFFFFFFFF.
class LUMIVEX_VIEW_EXPORT CBrushSelector {
public:
    static constexpr Colour kNoFill = 0xFFFFFFFF;
    CBrushSelector(QPainter& painter, Colour colour);
    ~CBrushSelector();
    CBrushSelector(const CBrushSelector&) = delete;
    CBrushSelector& operator=(const CBrushSelector&) = delete;

private:
    QPainter& painter_;
    QBrush previous_;
};

// Bold asked and the font's weight is not bold (700), or bold not asked and
// it is bold: the painter's font in weight 700 or 400; otherwise nothing.
class LUMIVEX_VIEW_EXPORT CFontSelector {
public:
    CFontSelector(QPainter& painter, bool bold);
    ~CFontSelector();
    CFontSelector(const CFontSelector&) = delete;
    CFontSelector& operator=(const CFontSelector&) = delete;
    bool Replaced() const noexcept { return replaced_; }

private:
    QPainter& painter_;
    QFont previous_;
    bool replaced_ = false;
};

// The face name every fixed font asks for; fontconfig finds the nearest
// fixed-pitch face on a system that lacks it.
inline constexpr const char* kFixedFontFace = "ＭＳ ゴシック";

// Gives a control a fixed-pitch font of the control's own size (the
// control's font, else its parent's). The template keeps the size of the
// last control it served.
class LUMIVEX_VIEW_EXPORT CFixedFont {
public:
    CFixedFont() = default;
    ~CFixedFont() = default;
    CFixedFont(const CFixedFont&) = delete;
    CFixedFont& operator=(const CFixedFont&) = delete;
    // 1 when the font was made and set; 0 for a null control.
    [[nodiscard]] int SetFont(QWidget* control);
    const QFont& Font() const noexcept { return font_; }
    // The template's face name text, as stored.
    static std::string TemplateFace() { return kFixedFontFace; }

private:
    QFont font_;
    int owned_ = 0;
};

// The pop-up text number of a print or page-setup dialog control; 0 for any
// other identifier.
[[nodiscard]] LUMIVEX_VIEW_EXPORT int GetHelpContextId(int controlId) noexcept;

}  // namespace lumivex
