/*
 * Puts a view's image on one printer page and runs the page-setup, print and preview commands
 * around it. Print and preview share one drawing routine, which sizes the image by the document's
 * scale, renders it to RGB and centres it on the printable area. Scale and brightness live in the
 * PrintSettings that a PrintSource points to, so copies of the source share them, while the
 * orientation lives in the QPrinter. The page-setup dialog works on its own model and writes to
 * those two places only on OK. The preview comes back after each page setup until it is closed
 * without asking for one.
 */
#include "Printing.h"

#include "lumivex/PageRender.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QDialogButtonBox>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumivex {

namespace {

constexpr const char* kPrintSection = "Print";
constexpr const char* kBrightnessValue = "LowLevelAdjust";

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

// The sample page: the image's box on the printable area, in proportion,
// framed and crossed.
class SamplePage : public QWidget {
public:
    SamplePage(const CPageSetupModel& model, const QRadioButton* landscape, const PrintSource& document,
               QWidget* parent)
        : QWidget(parent), model_(model), landscape_(landscape), document_(document) {
        setMinimumSize(180, 180);
    }

protected:
    // The portrait-order facts are turned by the dialog's radio button, not by the printer, so an
    // orientation not yet accepted already shows. k fits the printable area into the widget: 180
    // by 180 over 4800 by 7000 gives min(0.0375, 0.0257) = 0.0257, and an image 2400 printer
    // pixels wide is then drawn about 62 wide.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const PrinterFacts& f = model_.Printer();
        // An unusable scale or area leaves the page plain white, and the divisions below never
        // meet a zero size.
        if (model_.Scale() <= 0 || f.printableWidth <= 0 || f.printableHeight <= 0) return;
        const bool land = landscape_->isChecked();
        const double pw = land ? f.printableHeight : f.printableWidth;
        const double ph = land ? f.printableWidth : f.printableHeight;
        const double k = std::min(width() / pw, height() / ph);
        const CZylImage* image = document_.Image();
        if (!image) return;
        const double w = CPageSetupModel::ScaledSize(image->GetWidth(), model_.Scale()) * k;
        const double h = CPageSetupModel::ScaledSize(image->GetHeight(), model_.Scale()) * k;
        const QRectF box((width() - w) / 2, (height() - h) / 2, w, h);
        // Rendered once and kept, because an edit changes the box and not the picture.
        if (picture_.isNull()) picture_ = DisplayPicture(document_.Image(), 0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, picture_);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    }

private:
    // A reference to the dialog's model, so a repaint after an edit reads the new scale from it.
    const CPageSetupModel& model_;
    const QRadioButton* landscape_;
    const PrintSource document_;
    QImage picture_;
};

// Zero without an image, so a model or a source rectangle can be built before the image is
// checked.
int ImageWidth(const PrintSource& d) { return d.Image() ? d.Image()->GetWidth() : 0; }
int ImageHeight(const PrintSource& d) { return d.Image() ? d.Image()->GetHeight() : 0; }

}  // namespace

QImage DisplayPicture(const CZylImage* image, int brightness) {
    std::vector<std::uint8_t> rgb;
    if (!image || !RenderDisplayRgb(*image, brightness, rgb)) return {};
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    QImage picture(w, h, QImage::Format_RGB888);
    // QImage is null when its pixels cannot be allocated, and there are then no scan lines to copy
    // into.
    if (picture.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        // Copied row by row because QImage pads its scan lines to four bytes while rgb is packed:
        // a width of 5 takes 15 bytes in rgb and 16 in the picture.
        std::memcpy(picture.scanLine(y), rgb.data() + static_cast<std::size_t>(y) * w * 3,
                    static_cast<std::size_t>(w) * 3);
    }
    return picture;
}

PrinterFacts FactsOf(const QPrinter& printer) {
    PrinterFacts f;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    f.printableWidth = page.width();
    f.printableHeight = page.height();
    f.dpiX = printer.resolution();
    f.dpiY = printer.resolution();
    f.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The layout reports the area as the page is turned now. Swapping brings it back to portrait
    // order, so 7000 by 4800 in landscape is handed on as 4800 by 7000.
    if (f.landscape) std::swap(f.printableWidth, f.printableHeight);
    return f;
}

bool DrawDocumentPage(QPainter& painter, const QRect& printable, const PrintSource& document, bool preview) {
    const PrintSource& doc = document;
    const int scale = doc.Print().scale;
    if (scale <= 0) {
        (void)ShowMessage(ScaleNotPositiveText(), MB_OK | MB_ICONWARNING);
        return false;
    }
    QRect source(0, 0, ImageWidth(doc), ImageHeight(doc));
    QSize target(CPageSetupModel::ScaledSize(source.width(), scale),
                 CPageSetupModel::ScaledSize(source.height(), scale));
    // Applies only when the scaled image covers the printable area both ways; an overhang in one
    // direction leaves the source whole. The area is converted back to source pixels, plus one
    // against the rounding down: 4800 at scale 20000 gives 2401 columns. The product is made in
    // long long because a large area times 10000 can exceed an int.
    if (preview && target.width() >= printable.width() && target.height() >= printable.height()) {
        // Only the part that fits is stretched for the preview.
        const int sw = std::min(source.width(), int(static_cast<long long>(printable.width()) * 10000 / scale + 1));
        const int sh = std::min(source.height(), int(static_cast<long long>(printable.height()) * 10000 / scale + 1));
        // Cut from the middle, to agree with the centring below: 2401 of 6000 columns start at
        // column 1799.
        source = QRect((source.width() - sw) / 2, (source.height() - sh) / 2, sw, sh);
        // The target has to follow the cut source, or the part would be stretched to the size of
        // the whole image.
        target = QSize(CPageSetupModel::ScaledSize(sw, scale), CPageSetupModel::ScaledSize(sh, scale));
    }
    const int brightness = preview ? 0 : doc.Print().brightness;
    const QImage picture = DisplayPicture(doc.Image(), brightness);
    if (picture.isNull()) {
        (void)ShowMessage(PageMemoryText(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The offset turns negative for a target larger than the area, which keeps the image centred:
    // in a width of 4800, a target of 3000 starts at 900 and one of 6000 at -600.
    const QRect box(printable.left() + (printable.width() - target.width()) / 2,
                    printable.top() + (printable.height() - target.height()) / 2, target.width(), target.height());
    painter.drawImage(box, picture, source);
    return true;
}

// --- Page setup ---

CLumivexPageSetupDialog::CLumivexPageSetupDialog(const PrintSource& document, QPrinter& printer, QWidget* parent)
    : QDialog(parent),
      document_(document),
      printer_(printer),
      model_(ImageWidth(document), ImageHeight(document), FactsOf(printer), document.Print().scale) {
    setWindowTitle(QString::fromUtf8("印刷設定"));
    scale_ = new QLineEdit(this);
    width_ = new QLineEdit(this);
    height_ = new QLineEdit(this);
    for (QLineEdit* e : {scale_, width_, height_}) e->setMaxLength(5);
    portrait_ = new QRadioButton(QString::fromUtf8("縦(&O)"), this);
    landscape_ = new QRadioButton(QString::fromUtf8("横(&A)"), this);
    (model_.Printer().landscape ? landscape_ : portrait_)->setChecked(true);
    area_ = new QLabel(this);
    auto* resolution = new QLabel(Utf8(model_.ResolutionText()), this);
    // Made after landscape_, whose pointer it keeps and reads at each paint.
    sample_ = new SamplePage(model_, landscape_, document_, this);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("印刷倍率(&Z)："), scale_);
    form->addRow(QString::fromUtf8("横："), width_);
    form->addRow(QString::fromUtf8("縦："), height_);
    auto* orientation = new QGroupBox(QString::fromUtf8("印刷の向き"), this);
    auto* ol = new QHBoxLayout(orientation);
    // The layout makes both buttons children of the group box, and as siblings they exclude each
    // other.
    ol->addWidget(portrait_);
    ol->addWidget(landscape_);
    form->addRow(orientation);
    form->addRow(QString::fromUtf8("印刷範囲："), area_);
    form->addRow(QString::fromUtf8("解像度："), resolution);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* top = new QHBoxLayout;
    top->addWidget(sample_, 1);
    top->addLayout(form);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // textEdited comes from the user only, so the texts a handler writes
    // never start another handler.
    connect(scale_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Each of the three handlers passes its text to the model and rewrites only the other two
        // fields, so the text and cursor under the user's hands stay as they are.
        model_.EditScale(t.toStdString());
        width_->setText(Utf8(model_.WidthText()));
        height_->setText(Utf8(model_.HeightText()));
        sample_->update();
    });
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.EditWidth(t.toStdString());
        scale_->setText(Utf8(model_.ScaleText()));
        height_->setText(Utf8(model_.HeightText()));
        sample_->update();
    });
    connect(height_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.EditHeight(t.toStdString());
        scale_->setText(Utf8(model_.ScaleText()));
        width_->setText(Utf8(model_.WidthText()));
        sample_->update();
    });
    for (QRadioButton* b : {portrait_, landscape_}) {
        // A switch toggles both buttons, so this runs more than once; it only recomputes from
        // landscape_, and the repeat changes nothing.
        connect(b, &QRadioButton::toggled, this, [this] {
            ShowArea();
            sample_->update();
        });
    }
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
    ShowValues();
}

void CLumivexPageSetupDialog::ShowValues() {
    scale_->setText(Utf8(model_.ScaleText()));
    width_->setText(Utf8(model_.WidthText()));
    height_->setText(Utf8(model_.HeightText()));
    ShowArea();
}

// Asks the button because the printer keeps its old orientation until OK.
void CLumivexPageSetupDialog::ShowArea() { area_->setText(Utf8(model_.PrintableAreaText(landscape_->isChecked()))); }

// Checks the text of the scale field itself. Returning without the base call keeps the dialog
// open, and nothing is stored before the check has passed, so a refused scale or a cancel leaves
// document and printer as they were.
void CLumivexPageSetupDialog::accept() {
    std::string warning;
    const std::optional<int> scale = CPageSetupModel::AcceptScale(scale_->text().toStdString(), &warning);
    if (!scale) {
        (void)ShowMessage(warning, MB_OK | MB_ICONWARNING);
        return;
    }
    // document_ is a copy, but its settings pointer is the caller's, so this reaches the view's
    // settings.
    document_.Print().scale = *scale;
    printer_.setPageOrientation(landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}

// --- Print dialog ---

CLumivexPrintDialog::CLumivexPrintDialog(QPrinter* printer, int brightness, QWidget* parent)
    : QPrintDialog(printer, parent), brightness_(brightness) {
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintToFile, true);
    // Made without a parent: setOptionTabs hands the tab to the print dialog, which uses its
    // window title as the tab's label.
    auto* tab = new QWidget;
    tab->setWindowTitle(QString::fromUtf8("明るさ"));
    auto* form = new QFormLayout(tab);
    edit_ = new QLineEdit(QString::number(brightness), tab);
    edit_->setMaxLength(2);
    form->addRow(QString::fromUtf8("明るさ(&B)："), edit_);
    setOptionTabs({tab});
    // The document is always a single page.
    setMinMax(1, 1);
}

// The brightness is checked before the base class closes the dialog. A cancel skips the check, so
// unusable text cannot hold the dialog open, and brightness_ then keeps its earlier value.
void CLumivexPrintDialog::done(int result) {
    if (result == QDialog::Accepted) {
        std::string warning;
        const std::optional<int> b = CPageSetupModel::AcceptBrightness(edit_->text().toStdString(), &warning);
        if (!b) {
            (void)ShowMessage(warning, MB_OK | MB_ICONWARNING);
            return;  // stays open
        }
        brightness_ = *b;
    }
    QPrintDialog::done(result);
}

// --- Commands ---

void RunPageSetup(QWidget* parent, QPrinter& printer, const PrintSource& document) {
    CLumivexPageSetupDialog dialog(document, printer, parent);
    (void)dialog.exec();  // OK stored the settings itself
}

bool RunPrint(QWidget* parent, QPrinter& printer, const PrintSource& document, bool direct) {
    PrintSettings& settings = document.Print();
    int brightness = settings.brightness;
    CRegistry::Read(kPrintSection, kBrightnessValue, settings.brightness, &brightness, CRegistry::TYPE_INT);
    // The stored value may lie outside the range: 95 becomes 70 and -3 becomes 0.
    settings.brightness = std::clamp(brightness, 0, 70);
    if (!direct) {
        CLumivexPrintDialog dialog(&printer, settings.brightness, parent);
        // A cancel returns before the write below, so the stored brightness stays unchanged.
        if (dialog.exec() != QDialog::Accepted) return false;
        settings.brightness = dialog.Brightness();
    }
    // A brightness that cannot be stored is used for this job only.
    (void)CRegistry::Write(kPrintSection, kBrightnessValue, settings.brightness, CRegistry::TYPE_INT);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Starts at 0,0 because a painter on a QPrinter has its origin at the corner of the printable
    // area, not of the paper, unless full-page mode is on.
    const QRect printable(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const bool drawn = DrawDocumentPage(painter, printable, document, false);
    // Ends the job even when the drawing was refused, since begin has already started it.
    painter.end();
    return drawn;
}

void RunPrintPreview(QWidget* parent, QPrinter& printer, const PrintSource& document) {
    // Each pass builds a new preview, so it starts from the scale and orientation that the page
    // setup has just stored. Cancelling the page setup also leads back to the preview.
    for (;;) {
        QPrintPreviewDialog preview(&printer, parent);
        bool settingsAsked = false;
        // The toolbar is looked up among the dialog's children; if there is none, the preview runs
        // without the settings button.
        if (auto* bar = preview.findChild<QToolBar*>()) {
            QAction* settings = bar->addAction(QString::fromUtf8("設定(&S)..."));
            QObject::connect(settings, &QAction::triggered, &preview, [&] {
                // Set before closing, as it is all that tells this close from the user's own once
                // exec returns.
                settingsAsked = true;
                preview.close();
            });
        }
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
            QPainter painter(p);
            // Measured again at each request from the printer passed in, because the user can turn
            // the page inside the preview.
            const QRect printable(QPoint(0, 0), p->pageLayout().paintRectPixels(p->resolution()).size());
            (void)DrawDocumentPage(painter, printable, document, true);  // a refusal was shown
        });
        (void)preview.exec();
        if (!settingsAsked) return;
        // The settings button: the page setup, then the preview again.
        RunPageSetup(parent, printer, document);
    }
}

}  // namespace lumivex
