// CStyleButton: the command button of the ribbon pages and their close
// button. Every look is rendered once into five cached state images when the
// button is set up, resized or restyled; painting copies the current one.
// The button keeps its own disabled state: its widget stays enabled, and
// while disabled it ignores the mouse and the space bar and passes the focus
// on.
#pragma once

#include "qorrbn/Export.h"
#include "qorrbn/RibbonRules.h"
#include "qorcst/Theme.h"

#include <QAbstractButton>
#include <QImage>

#include <array>
#include <optional>

namespace lumivex {

class QORRBN_EXPORT CStyleButton : public QAbstractButton, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CStyleButton(QWidget* parent = nullptr);
    ~CStyleButton() override;

    // Both schemes' strips (resource ids of RibbonBitmap), the icon index and
    // the layout; the result is CreateStateImages'.
    bool SetImage(QWidget* parent, int bmpLight, int bmpLightDisabled, int bmpDark, int bmpDarkDisabled, int index,
                  bool horizontal, bool centred);
    bool SetImage(QWidget* parent, int bmp, int bmpDisabled, int index, bool horizontal, bool centred);
    // Layout 1: icon above the caption, centred; any other: icon left of it
    // from 4 pixels at the left.
    bool SetImage(QWidget* parent, int bmp, int bmpDisabled, int index, int layout);

    void EnableButton(bool enable) { SetDisabled(!enable); }
    void SetDisabled(bool disabled);
    bool IsDisabled() const noexcept { return flags_.disabled; }

    bool CreateStateImages();
    void DeleteStateImages();

    // The device dots per inch the images are built for; by default the
    // widget's logical dots per inch.
    void SetDeviceDpi(std::optional<int> dpi) { dpi_ = dpi; }

    // Owner settings, before SetImage.
    int bLightScheme = 0;
    int bToggle = 0;
    int bFlat = 0;

    int CurrentImage() const noexcept { return nImage_; }
    const QImage& StateImage(int i) const { return images_.at(static_cast<std::size_t>(i)); }
    bool HasImages() const noexcept { return !images_[0].isNull(); }
    QSize IconCell() const noexcept { return {sizeImage_.cx, sizeImage_.cy}; }
    bool IconsUsable() const noexcept { return iconsUsable_; }
    const RibbonButtonFlags& Flags() const noexcept { return flags_; }
    QSize sizeHint() const override;

    // The caption as the images show it: the window text, or, when the
    // button is too narrow for it, the text elided with "…"; and where the
    // normal look draws it (the pressed and disabled looks one pixel
    // further), measured with the fonts the text is drawn with.
    const QString& ShownCaption() const noexcept { return shownCaption_; }
    QRect CaptionRect() const noexcept { return captionRect_; }
    // The narrowest width that shows the whole caption in this layout.
    int WidthForCaption() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Refresh();
    void PaintCaptionAndIcon(QImage& img, int index, const QImage& strip, const QImage& disabledStrip, int x0);

    QWidget* pParent_ = nullptr;
    int nBmpLight_ = 0, nBmpLightDisabled_ = 0, nBmpDark_ = 0, nBmpDarkDisabled_ = 0;
    int nImageIndex_ = 0;
    bool bHorizontal_ = false;
    bool bCentered_ = false;
    std::array<QImage, 5> images_;
    RibbonButtonFlags flags_;
    bool keyDown_ = false;
    int nImage_ = 0;
    double dRatio_ = 1.0;
    Size sizeImage_{16, 15};
    bool iconsUsable_ = false;
    QSize builtFor_;
    std::optional<int> dpi_;
    QString shownCaption_;
    QRect captionRect_;
};

// The dark looks over a rectangle of an image (right and bottom exclusive).
QORRBN_EXPORT void DrawDarkNormal(QImage& img, const Rect& r);
QORRBN_EXPORT void DrawDarkHot(QImage& img, const Rect& r);
QORRBN_EXPORT void DrawDarkPressed(QImage& img, const Rect& r);
QORRBN_EXPORT void DrawDarkDisabled(QImage& img, const Rect& r);
// The 21 points of a rectangle with its corners cut by three pixels.
QORRBN_EXPORT std::array<Point, 21> MakeButtonOutline(const Rect& r);

}  // namespace lumivex

using lumivex::CStyleButton;
