// Printing and page setup of a view: the whole image on one page at the
// view's print scale, centred on the printable area; a preview with a
// settings button; the program's own page-setup dialog over
// CPageSetupModel; the print dialog with the brightness field.
//
// Printing renders the page from the image's 0-255 display values (one
// plane grey, three planes red, green, blue from planes 0, 1, 2) with each
// plane's minimum lowered by range x brightness / 256 for the render only:
// the image's levels are never touched, so nothing is left to undo on any
// path. The preview shows the page without the brightness.
#pragma once

#include "lumivex_app/Export.h"

#include "DocumentHost.h"
#include "lumivex/PageSetupModel.h"

#include <memory>

#include <QDialog>
#include <QPrintDialog>

class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QRadioButton;
class CZylImage;

namespace lumivex {

// What a print command prints: the image of a view's document and the
// view's print settings (which the page setup changes).
struct PrintSource {
    std::shared_ptr<CZylImage> image;
    PrintSettings* settings = nullptr;
    const CZylImage* Image() const noexcept { return image.get(); }
    PrintSettings& Print() const noexcept { return *settings; }
};

// The picture of an image as the display shows it (PageRender.h), brightness
// lifted as printing asks; a null image when it cannot be drawn.
LUMIVEX_APP_EXPORT QImage DisplayPicture(const CZylImage* image, int brightness);

// The printer's facts for the page setup (printable area in portrait
// order).
LUMIVEX_APP_EXPORT PrinterFacts FactsOf(const QPrinter& printer);

// Draws the document's page into the printable rectangle (printer pixels,
// origin at its top-left). False when nothing was drawn: the scale is not
// above 0 (string 1357 shown), or the page image cannot be had (string 1314
// shown; the page stays empty).
LUMIVEX_APP_EXPORT bool DrawDocumentPage(QPainter& painter, const QRect& printable, const PrintSource& document,
                                         bool preview);

// The page setup dialog: OK keeps the scale in the document's settings and
// the orientation in the printer.
class LUMIVEX_APP_EXPORT CLumivexPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    CLumivexPageSetupDialog(const PrintSource& document, QPrinter& printer, QWidget* parent = nullptr);

    CPageSetupModel& Model() noexcept { return model_; }
    QLineEdit* ScaleEdit() const noexcept { return scale_; }
    QLineEdit* WidthEdit() const noexcept { return width_; }
    QLineEdit* HeightEdit() const noexcept { return height_; }

    void accept() override;

private:
    void ShowValues();
    void ShowArea();

    PrintSource document_;
    QPrinter& printer_;
    CPageSetupModel model_;
    QLineEdit* scale_;
    QLineEdit* width_;
    QLineEdit* height_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QLabel* area_;
    QWidget* sample_;
};

// The print dialog with the brightness on an option tab of its own.
class LUMIVEX_APP_EXPORT CLumivexPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    CLumivexPrintDialog(QPrinter* printer, int brightness, QWidget* parent = nullptr);
    int Brightness() const noexcept { return brightness_; }
    QLineEdit* BrightnessEdit() const noexcept { return edit_; }
    void done(int result) override;

private:
    QLineEdit* edit_;
    int brightness_;
};

// The commands. The brightness comes from and goes to Print\LowLevelAdjust
// as a print job is prepared.
LUMIVEX_APP_EXPORT void RunPageSetup(QWidget* parent, QPrinter& printer, const PrintSource& document);
// direct: without the print dialog. False when cancelled or nothing printed.
LUMIVEX_APP_EXPORT bool RunPrint(QWidget* parent, QPrinter& printer, const PrintSource& document, bool direct);
LUMIVEX_APP_EXPORT void RunPrintPreview(QWidget* parent, QPrinter& printer, const PrintSource& document);

}  // namespace lumivex
