/*
 * Two dialog bases: a tabbed sheet that tells a main window when it opens and closes, and a dialog
 * that shows a scrollable sample of an image. In the sample dialog core_ holds position, range and
 * display bitmap, while the scroll bars only send codes to it and are then set back to its
 * position. OnInitDialog hands core_ its area and image, builds the sample and sets up the bars
 * last. Painting reaches PaintSample through the event filter on area_, or through SamplePicture
 * for an off-screen copy.
 */
#include "qordcm/qt/QorPropertySheet.h"

#include "qordcm/DialogMessages.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

// --- CQorPropertySheet ---

CQorPropertySheet::CQorPropertySheet(const std::string& caption, QWidget* parent, int firstPage)
    : CQorDialog(0, parent), firstPage_(firstPage) {
    setWindowTitle(QString::fromStdString(caption));
    tabs_ = new lumivex::CQorTabCtrl(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(CreateButtonBox(false));
}

// Pages are matched against firstPage_ as they arrive, so with firstPage_ 2 the sheet switches
// when the third page is added.
int CQorPropertySheet::AddPage(QWidget* page, const std::string& title) {
    const int i = tabs_->addTab(page, QString::fromStdString(title));
    if (i == firstPage_) tabs_->setCurrentIndex(i);
    return i;
}

// The handle is kept only when it is not null, so OnDestroy sends the end message just to a window
// that got the begin message.
void CQorPropertySheet::Create(lumivex::msg::WindowHandle mainFrame) {
    if (mainFrame) {
        (void)lumivex::msg::send_message(mainFrame, lumivex::dcm::WM_PREVIEW_DIALOG_BEGIN, 0, 0);
        main_ = mainFrame;
    }
    show();
}

bool CQorPropertySheet::OnInitDialog() {
    // The page is chosen again here; an index outside the tabs, such as -1 or 3 of three pages,
    // leaves the current tab alone.
    if (firstPage_ >= 0 && firstPage_ < tabs_->count()) tabs_->setCurrentIndex(firstPage_);
    return CQorDialog::OnInitDialog();
}

void CQorPropertySheet::OnDestroy() {
    if (main_) {
        (void)lumivex::msg::send_message(main_, lumivex::dcm::WM_PREVIEW_DIALOG_END, 0, 0);
        // Cleared so that a second OnDestroy sends no second end message.
        main_ = {};
    }
    CQorDialog::OnDestroy();
}

// --- CQorSampleDialog ---

CQorSampleDialog::CQorSampleDialog(std::shared_ptr<CVmManager> manager, unsigned templateId, QWidget* parent)
    : CQorImageDialog(templateId, parent), manager_(std::move(manager)) {
    area_ = new QWidget(this);
    area_->setProperty(lumivex::kControlIdProperty, kSampleArea);
    area_->setMinimumSize(200, 200);
    area_->installEventFilter(this);
    hbar_ = new lumivex::CQorScrollBar(Qt::Horizontal, this);
    hbar_->setProperty(lumivex::kControlIdProperty, kHScroll);
    vbar_ = new lumivex::CQorScrollBar(Qt::Vertical, this);
    vbar_->setProperty(lumivex::kControlIdProperty, kVScroll);
    auto* grid = new QGridLayout(this);
    grid->addWidget(area_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    grid->addWidget(CreateButtonBox(false), 2, 0, 1, 2);
    auto bar = [this](bool vertical, lumivex::CQorScrollBar* b) {
        // Qt emits actionTriggered after it has moved sliderPosition but before value follows, so
        // the position set in this handler is the one that takes effect.
        connect(b, &QScrollBar::actionTriggered, this, [this, vertical, b](int action) {
            int code = lumivex::kScrollEnd;
            switch (action) {
                case QAbstractSlider::SliderSingleStepSub: code = lumivex::kScrollLineUp; break;
                case QAbstractSlider::SliderSingleStepAdd: code = lumivex::kScrollLineDown; break;
                case QAbstractSlider::SliderPageStepSub: code = lumivex::kScrollPageUp; break;
                case QAbstractSlider::SliderPageStepAdd: code = lumivex::kScrollPageDown; break;
                case QAbstractSlider::SliderToMinimum: code = lumivex::kScrollTop; break;
                case QAbstractSlider::SliderToMaximum: code = lumivex::kScrollBottom; break;
                case QAbstractSlider::SliderMove: code = lumivex::kScrollThumbTrack; break;
                default: break;
            }
            // The bar's own step is undone; the position is the sample's.
            OnScroll(vertical, code, b->sliderPosition());
            // OnScroll returns early when core_ refuses the move, so the slider is pulled back
            // here in that case too.
            b->setSliderPosition(vertical ? core_.PosY() : core_.PosX());
        });
    };
    bar(false, hbar_);
    bar(true, vbar_);
}

CQorSampleDialog::~CQorSampleDialog() = default;

bool CQorSampleDialog::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    // The area's place is the layout's, which is settled only now.
    if (layout()) layout()->activate();
    const QRect g = area_->geometry();
    // Right and bottom lie one past the last pixel: left 10 and width 200 give 210, where
    // QRect::right() would give 209.
    core_.SetArea(CRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    // An image that core_ already has is kept; otherwise it gets a raw pointer, which carries no
    // share of ownership.
    if (!core_.CurrentImage()) core_.SetCurrentImage(GetImage().get());
    if (core_.CurrentImage()) {
        InitSample();
        MakeSampleImage();
        InitScroll();
    }
    return focus;
}

void CQorSampleDialog::InitScroll() {
    for (bool vertical : {false, true}) {
        auto* b = vertical ? vbar_ : hbar_;
        const int max = core_.ScrollMax(vertical);
        const QSignalBlocker block(b);
        // A negative maximum disables the bar and leaves its old range; zero still gives an
        // enabled bar with the range 0 to 0.
        if (max < 0) {
            b->setEnabled(false);
            continue;
        }
        b->setEnabled(true);
        b->setRange(0, max);
        b->setSingleStep(1);
        b->setPageStep(5);
        b->setValue(vertical ? core_.PosY() : core_.PosX());
    }
}

void CQorSampleDialog::OnScroll(bool vertical, int code, int thumb) {
    // False from core_ means that neither the sample image nor the area needs to be redone.
    if (!core_.Scroll(vertical, code, thumb)) return;
    auto* b = vertical ? vbar_ : hbar_;
    {
        const QSignalBlocker block(b);
        b->setValue(vertical ? core_.PosY() : core_.PosX());
    }
    MakeSampleImage();
    area_->update();
}

void CQorSampleDialog::UpdateImageBuffer(CBaseDIB& bitmap, const CRect* rect) {
    if (core_.SampleImage()) lumivex::FillSampleBitmap(*core_.SampleImage(), bitmap, rect);
}

QImage CQorSampleDialog::SamplePicture() const {
    QImage out(area_->size(), QImage::Format_RGB32);
    // PaintSample can return without drawing, so the picture gets its background first.
    out.fill(Background());
    QPainter p(&out);
    const_cast<CQorSampleDialog*>(this)->PaintSample(p);
    return out;
}

QColor CQorSampleDialog::Background() const {
    // The classic scheme's button face; grey 64 in the dark one.
    return IsDarkScheme() ? QColor(0x40, 0x40, 0x40) : palette().color(QPalette::Button);
}

void CQorSampleDialog::PaintSample(QPainter& p) {
    if (!area_->isEnabled() || !core_.Valid() || !core_.DisplayBitmap()) return;
    CVmDIB& dib = *core_.DisplayBitmap();
    // The display bitmap is refilled on each paint, so it follows the sample image's current
    // state.
    UpdateImageBuffer(dib, nullptr);
    QImage picture(dib.GetWidth(), dib.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        const std::uint8_t* row = dib.GetImageAdr24(0, y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Bytes are stored blue, green, red: pixel 2 starts at byte 6 and has its red at byte 8.
        for (int x = 0; x < dib.GetWidth(); ++x) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    const auto plan = core_.PaintPlan();
    // Painted in the area's own coordinates.
    const CRect& a = core_.Area();
    // core_ keeps the area in dialog coordinates, so its corner is subtracted: a target left of 19
    // in an area starting at 9 is drawn at 10.
    if (plan.fill) p.fillRect(QRect(0, 0, a.Width(), a.Height()), Background());
    p.drawImage(QRect(plan.dst.left - a.left, plan.dst.top - a.top, plan.dst.Width(), plan.dst.Height()), picture,
                QRect(plan.src.left, plan.src.top, plan.src.Width(), plan.src.Height()));
}

bool CQorSampleDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Paint) {
        QPainter p(area_);
        PaintSample(p);
        // True ends the event here, so the widget's own paint handler does not run after the
        // sample is drawn.
        return true;
    }
    return CQorImageDialog::eventFilter(watched, event);
}
