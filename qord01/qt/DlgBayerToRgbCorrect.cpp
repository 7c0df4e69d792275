/*
 * Lets the user tune white balance, minimum subtraction and gamma for a raw mosaic while watching
 * a small developed preview. The caller sets source, pattern and direction before exec; the first
 * showing then loads or adopts the source, reduces it once to mosaic_, and develops that copy
 * again after changes. The controls and model_ are synchronised by DoDataExchange, and
 * UpdatePreview itself reads the controls, so a handler that changes the model must push it to
 * them first. Controls stay locked by busy_ until the first preview is finished. OK writes the
 * settings to the registry section, from which the caller reloads them.
 */
#include "qord01/qt/DlgBayerToRgbCorrect.h"

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorcst/Services.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qordcm/QorDoc.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstring>

using lumivex::dlg::BayerToRgbModel;
using lumivex::dlg::RawColorAdjustModel;
using Value = RawColorAdjustModel::Value;

namespace {

// The limit also cuts text set by the program: 1.2345 appears as 1.23.
constexpr int kEditChars = 4;
// This size serves both the preview control and the reduction of the mosaic, so the two stay in
// step.
constexpr int kPreviewW = 300, kPreviewH = 200;
// The position here is the index shared by sliders_, edits_, spins_ and their id tables: 0 curve,
// 1 to 3 red, green and blue, 4 gamma. Reordering it would tie values to the wrong controls.
constexpr std::array<Value, 5> kValues{Value::Curve, Value::Red, Value::Green, Value::Blue, Value::Gamma};

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Values are written and read in the "C" locale whatever the user's.
QString Text(double v) {
    // Six significant digits with sign and exponent fit well within the buffer, so the error code
    // is not needed. The general form drops trailing zeros: 1.0 gives 1 and 0.1234567 gives
    // 0.123457.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

// Returns false and leaves out untouched when the text does not begin with a number. Text after
// the number is ignored, so "1.5x" reads as 1.5, and a decimal comma ends the number, so "1,5"
// reads as 1.
bool ReadValue(const QString& text, double& out) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) return false;
    double v = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    if (error != std::errc() || end == bytes.constData()) return false;
    out = v;
    return true;
}

// The 24-bit DIB (bottom-up BGR rows padded to 4 bytes) as a picture.
QImage DibPicture(const lumivex::GlobalBlock& dib) {
    lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return {};
    // The header is copied out of the block, so its fields are read without relying on the block's
    // alignment.
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, lock.data(), sizeof bi);
    // A negative height is valid and means rows stored top-down, so only zero is refused; a width
    // must be positive.
    if (bi.biBitCount != 24 || bi.biWidth <= 0 || bi.biHeight == 0) return {};
    const std::int64_t w = bi.biWidth, h = bi.biHeight < 0 ? -std::int64_t{bi.biHeight} : bi.biHeight;
    // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const std::int64_t stride = (w * 3 + 3) / 4 * 4;
    // The whole pixel area is checked against the block before any row is read; 64-bit arithmetic
    // keeps the product from overflowing.
    if (std::int64_t(lock.size()) < std::int64_t(bi.biSize) + stride * h) return {};
    QImage out(int(w), int(h), QImage::Format_RGB888);
    if (out.isNull()) return out;
    for (std::int64_t y = 0; y < h; ++y) {
        // With a positive height the last stored row is the top of the picture: for 200 rows,
        // output row 0 comes from stored row 199.
        const std::int64_t row = bi.biHeight > 0 ? h - 1 - y : y;
        const std::uint8_t* in = lock.data() + bi.biSize + row * stride;
        uchar* o = out.scanLine(int(y));
        for (std::int64_t x = 0; x < w; ++x) {
            // Blue and red change places, since the DIB stores BGR and the image expects RGB.
            o[3 * x] = in[3 * x + 2];
            o[3 * x + 1] = in[3 * x + 1];
            o[3 * x + 2] = in[3 * x];
        }
    }
    return out;
}

}  // namespace

CDlgBayerToRgbCorrect::CDlgBayerToRgbCorrect(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("色調整"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    preview_ = WithControlId(new lumivex::CQorStatic(QString(), this), kPreview);
    preview_->setFixedSize(kPreviewW, kPreviewH);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setAutoFillBackground(true);
    layout->addWidget(preview_, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    layout->addLayout(right);

    auto* wbFrame = WithControlId(new lumivex::CQorGroupBox(QString(), this), 3101);
    auto* wbLayout = new QGridLayout(wbFrame);
    wb_ = WithControlId(new lumivex::CQorCheckBox(Q("ホワイトバランス調整(&W)："), wbFrame), kCheckWB);
    wbLayout->addWidget(wb_, 0, 0, 1, 4);
    auto* methodGroup = WithControlId(new lumivex::CQorGroupBox(Q("方式(&M)："), wbFrame), kMethodGroup);
    methodGroup_ = methodGroup;
    auto* methodLayout = new QGridLayout(methodGroup);
    method_[0] = WithControlId(new lumivex::CQorRadioButton(Q("線形"), methodGroup), kMethodLinear);
    method_[1] = WithControlId(new lumivex::CQorRadioButton(Q("曲線"), methodGroup), kMethodCurve);
    methodLayout->addWidget(method_[0], 0, 0);
    methodLayout->addWidget(method_[1], 0, 1);
    wbLayout->addWidget(methodGroup, 1, 0, 1, 4);

    // Builds one slider, edit and spin for value k in grid row r and records them under k. The two
    // differ: gamma is value 4 but sits in row 0 of its own grid. The constructor connects signals
    // for all five values later, so each k must have been built by then.
    auto row = [&](QGridLayout* grid, int r, std::size_t k, QWidget* owner) {
        const Value v = kValues[k];
        auto* slider = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, owner), kSlider[k]);
        slider->setRange(RawColorAdjustModel::SliderMinimum(v), RawColorAdjustModel::SliderMaximum(v));
        slider->setMinimumWidth(140);
        auto* edit = WithControlId(new lumivex::CQorEdit(owner), kEdit[k]);
        edit->setMaxLength(kEditChars);
        edit->setMaximumWidth(56);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(owner), kSpin[k]);
        grid->addWidget(slider, r, 1);
        grid->addWidget(edit, r, 2);
        grid->addWidget(spin, r, 3);
        sliders_[k] = slider;
        edits_[k] = edit;
        spins_[k] = spin;
    };
    labels_[0] = WithControlId(new lumivex::CQorStatic(Q("曲線調整(&O)："), methodGroup), 3106);
    methodLayout->addWidget(labels_[0], 1, 0);
    {
        auto* curveGrid = new QGridLayout;
        methodLayout->addLayout(curveGrid, 1, 1);
        row(curveGrid, 0, 0, methodGroup);
    }

    auto* valueGroup = WithControlId(new lumivex::CQorGroupBox(Q("値(&V)："), wbFrame), kValueGroup);
    valueGroup_ = valueGroup;
    auto* valueLayout = new QGridLayout(valueGroup);
    const char* sources[] = {"撮影時", "自動", "手動"};
    auto* radios = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // The index i is the interface number of the gain source, 0 as shot, 1 automatic, 2
        // manual, which DoDataExchange converts to and from the model's enumeration. The ids run
        // on from kValueAsShot.
        source3_[static_cast<std::size_t>(i)] =
            WithControlId(new lumivex::CQorRadioButton(Q(sources[i]), valueGroup), kValueAsShot + i);
        radios->addWidget(source3_[static_cast<std::size_t>(i)]);
    }
    valueLayout->addLayout(radios, 0, 0, 1, 4);
    const char* colours[] = {"赤(&R)：", "緑(&G)：", "青(&B)："};
    for (int i = 0; i < 3; ++i) {
        // Index 0 belongs to the curve caption, so the colours take 1 to 3, matching their places
        // in kValues. Caption ids step by 4: 3114, 3118, 3122.
        labels_[static_cast<std::size_t>(i + 1)] =
            WithControlId(new lumivex::CQorStatic(Q(colours[i]), valueGroup), 3114 + 4 * i);
        valueLayout->addWidget(labels_[static_cast<std::size_t>(i + 1)], i + 1, 0);
        row(valueLayout, i + 1, static_cast<std::size_t>(i + 1), valueGroup);
    }
    auto* gainButtons = new QHBoxLayout;
    auto* shooting = WithControlId(new lumivex::CQorButton(Q("撮影時設定値(&S)"), valueGroup), kButtonShooting);
    shooting->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 0);
    auto* automatic = WithControlId(new lumivex::CQorButton(Q("自動調整値(&U)"), valueGroup), kButtonAuto);
    automatic->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 0);
    shooting_ = shooting;
    auto_ = automatic;
    gainButtons->addWidget(shooting_);
    gainButtons->addWidget(auto_);
    valueLayout->addLayout(gainButtons, 4, 0, 1, 4);
    wbLayout->addWidget(valueGroup, 2, 0, 1, 4);
    right->addWidget(wbFrame);

    auto* subGroup = WithControlId(new lumivex::CQorGroupBox(Q("最小値減算(&I)："), this), 3128);
    auto* subLayout = new QHBoxLayout(subGroup);
    subMin_ = WithControlId(new lumivex::CQorComboBox(subGroup), kComboSubMin);
    for (int m = 0; m < 4; ++m)
        subMin_->addItem(QString::fromStdString(
            CImgRawToRgbBase::GetStringSubMinCountMethod(static_cast<eIMGRAWTORGB_SUBMINCOUNT_METHOD>(m))));
    subLayout->addWidget(subMin_);
    right->addWidget(subGroup);

    auto* gammaFrame = WithControlId(new lumivex::CQorGroupBox(QString(), this), 3130);
    auto* gammaLayout = new QGridLayout(gammaFrame);
    gamma_ = WithControlId(new lumivex::CQorCheckBox(Q("ガンマ調整(&A)："), gammaFrame), kCheckGamma);
    gammaLayout->addWidget(gamma_, 0, 0);
    row(gammaLayout, 0, 4, gammaFrame);
    right->addWidget(gammaFrame);

    thumbnail_ = WithControlId(new lumivex::CQorCheckBox(Q("サムネイル画像の色調に揃える(&T)"), this), kCheckThumbnail);
    right->addWidget(thumbnail_);
    auto* bottom = new QHBoxLayout;
    auto* defaults = WithControlId(new lumivex::CQorButton(Q("デフォルト(&D)"), this), kButtonDefault);
    defaults->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 0);
    bottom->addWidget(defaults);
    QDialogButtonBox* box = CreateButtonBox(true);
    bottom->addWidget(box);
    right->addLayout(bottom);
    // OK saves the settings before closing.
    disconnect(box, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });

    for (QRadioButton* r : {method_[0], method_[1], source3_[0], source3_[1], source3_[2]})
        r->setMinimumWidth(r->fontMetrics().horizontalAdvance(r->text()) + 36);

    // The preview develops quietly: no progress window for a small mosaic.
    developer_.bayerDo = [](CZylImage& target, const tagBayerStruct& args, CZylImage* source) {
        lumivex::LentImage<CImgBayerToRgb> lent(target);
        return lent->Do(args, lent.Arg(source), 0);
    };
    // Honeycomb mosaics need their own developer class, so both callbacks are replaced; each lends
    // the target and the source to it for the length of one call.
    developer_.honeycombDo = [](CZylImage& target, const tagHoneyCombStruct& args, CZylImage* source) {
        lumivex::LentImage<CImgHoneyCombToRgb> lent(target);
        return lent->Do(args, lent.Arg(source), 0);
    };
    timer_ = new QTimer(this);
    // Single shot, because each keystroke restarts the countdown and only the pause after the last
    // one should trigger a development.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { OnPreviewTimer(); });

    for (QAbstractButton* b : {static_cast<QAbstractButton*>(wb_), static_cast<QAbstractButton*>(method_[0]),
                               static_cast<QAbstractButton*>(method_[1]), static_cast<QAbstractButton*>(source3_[0]),
                               static_cast<QAbstractButton*>(source3_[1]), static_cast<QAbstractButton*>(source3_[2]),
                               static_cast<QAbstractButton*>(gamma_), static_cast<QAbstractButton*>(thumbnail_)})
        connect(b, &QAbstractButton::clicked, this, [this] { OnClicked(); });
    connect(subMin_, &QComboBox::activated, this, [this](int) { OnClicked(); });
    for (std::size_t k = 0; k < 5; ++k) {
        const Value v = kValues[k];
        // textEdited is emitted for the user's typing only, so text set by DoDataExchange does not
        // start the timer.
        connect(edits_[k], &QLineEdit::textEdited, this, [this] { timer_->start(model_.PreviewDelay()); });
        connect(spins_[k], &lumivex::CDeltaSpin::deltaPos, this, [this, v](int delta, bool) {
            OnSpin(v, delta, (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
        });
        // setValue emits this signal too. Without the filling_ check, filling the controls would
        // write rounded slider positions back over the exact values in the model.
        connect(sliders_[k], &QSlider::valueChanged, this, [this, k, v](int pos) {
            if (filling_) return;
            model_.OnSlider(v, pos);
            // The edit is refreshed here because the preview reads the edits, not the sliders; a
            // stale text would undo the slider's move.
            const QSignalBlocker quiet(edits_[k]);
            edits_[k]->setText(Text(model_.Get(v)));
            // A drag develops at its end; a key or page step is its own end.
            if (!sliders_[k]->isSliderDown()) UpdatePreview();
        });
        // Covers the end of a drag, whose intermediate moves only update the model and the edit.
        connect(sliders_[k], &QSlider::sliderReleased, this, [this] { UpdatePreview(); });
    }
    connect(shooting_, &QPushButton::clicked, this, [this] { OnShootingGains(); });
    connect(auto_, &QPushButton::clicked, this, [this] { OnAutoGains(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

CDlgBayerToRgbCorrect::~CDlgBayerToRgbCorrect() = default;

void CDlgBayerToRgbCorrect::UpdateRegistry(int bSave, const char*) {
    // An empty section is passed on as null, not as an empty key.
    CQorDialog::UpdateRegistry(bSave, model_.Section().empty() ? nullptr : model_.Section().c_str());
}

bool CDlgBayerToRgbCorrect::OnInitDialog() {
    firstPaint_ = true;
    const bool focus = CQorDialog::OnInitDialog();
    AttachControls();
    QPalette palette = preview_->palette();
    // The colour is packed with red in the lowest byte: 0x336699 gives red 153, green 102, blue
    // 51.
    palette.setColor(QPalette::Window,
                     QColor(int(background_ & 0xFF), int((background_ >> 8) & 0xFF), int((background_ >> 16) & 0xFF)));
    preview_->setPalette(palette);
    model_.UpdateRegistryParameter(0);
    (void)DoDataExchange(false);
    // The controls start out locked; OnBayerToRgbCorrectFirst releases them on both its normal and
    // its failing path.
    UpdateStatus(true);
    return focus;
}

void CDlgBayerToRgbCorrect::showEvent(QShowEvent* e) {
    CQorDialog::showEvent(e);
    // The first preview starts once the window is on the screen.
    if (firstPaint_)
        QTimer::singleShot(0, this, [this] {
            // The flag is tested again when the event runs, since a second show could have queued
            // another call before the first one was handled.
            if (firstPaint_) OnBayerToRgbCorrectFirst();
        });
}

void CDlgBayerToRgbCorrect::closeEvent(QCloseEvent* e) {
    // Closing is refused while the first preview is pending, in line with the disabled OK and
    // Cancel buttons.
    if (busy_) {
        e->ignore();
        return;
    }
    CQorDialog::closeEvent(e);
}

bool CDlgBayerToRgbCorrect::DoDataExchange(bool save) {
    tagImgRawToRgb_InterfaceDevParam& s = model_.Settings();
    if (save) {
        s.WBGain = wb_->isChecked() ? 1 : 0;
        s.WBGainMethod = CImgRawToRgbBase::Interface2WBGainMethod(method_[1]->isChecked() ? 1 : 0);
        // The checked position goes through the interface conversion, so the enumeration need not
        // have the same order as the buttons.
        for (int i = 0; i < 3; ++i)
            if (source3_[static_cast<std::size_t>(i)]->isChecked())
                s.WBGainValue = CImgRawToRgbBase::Interface2WBGainValue(i);
        for (std::size_t k = 0; k < 5; ++k) {
            double v = 0;
            // A field left unreadable keeps the value it had.
            if (ReadValue(edits_[k]->text(), v) && v >= 0) {
                switch (kValues[k]) {
                    case Value::Curve: s.WBGainMethodCurve = v; break;
                    case Value::Red: s.WBGainValueR = v; break;
                    case Value::Green: s.WBGainValueG = v; break;
                    case Value::Blue: s.WBGainValueB = v; break;
                    case Value::Gamma: s.GammaValue = v; break;
                }
            }
        }
        if (subMin_->currentIndex() >= 0)
            s.SubMinCountMethod = CImgRawToRgbBase::Interface2SubMinConutMethod(subMin_->currentIndex());
        s.Gamma = gamma_->isChecked() ? 1 : 0;
        s.ThumbnailAdjust = thumbnail_->isChecked() ? 1 : 0;
        return true;
    }
    // Setting the sliders below emits valueChanged; the flag keeps those signals from altering the
    // model halfway through the fill.
    filling_ = true;
    wb_->setChecked(s.WBGain != 0);
    method_[CImgRawToRgbBase::WBGainMethod2Interface(s.WBGainMethod) == 1 ? 1 : 0]->setChecked(true);
    const int source = CImgRawToRgbBase::WBGainValue2Interface(s.WBGainValue);
    // A source number outside 0 to 2 falls back to the first button, so one of the three is
    // checked.
    source3_[static_cast<std::size_t>(source >= 0 && source <= 2 ? source : 0)]->setChecked(true);
    for (std::size_t k = 0; k < 5; ++k) {
        edits_[k]->setText(Text(model_.Get(kValues[k])));
        sliders_[k]->setValue(model_.SliderPos(kValues[k]));
    }
    subMin_->setCurrentIndex(CImgRawToRgbBase::SubMinConutMethod2Interface(s.SubMinCountMethod));
    gamma_->setChecked(s.Gamma != 0);
    thumbnail_->setChecked(s.ThumbnailAdjust != 0);
    filling_ = false;
    return true;
}

bool CDlgBayerToRgbCorrect::ShootingGains() const {
    // With no source or no header there are no shooting gains, and as-shot values count as
    // unavailable.
    const CHeader* h = source_ ? source_->GetHeader() : nullptr;
    return h && h->IsWBShootingGain();
}

// Enabling is the model's verdict combined with the busy state: while busy nothing handled here is
// enabled, whatever the settings say. The flag is also what closeEvent looks at.
void CDlgBayerToRgbCorrect::UpdateStatus(bool busy) {
    busy_ = busy;
    const RawColorAdjustModel::Enabling e = model_.Status(ShootingGains(), thumbnailUsable_);
    auto on = [busy](bool b) { return !busy && b; };
    wb_->setEnabled(!busy);
    methodGroup_->setEnabled(on(e.method));
    for (auto* r : method_) r->setEnabled(on(e.method));
    valueGroup_->setEnabled(on(e.method));
    labels_[0]->setEnabled(on(e.curve));
    sliders_[0]->setEnabled(on(e.curve));
    edits_[0]->setEnabled(on(e.curve));
    spins_[0]->setEnabled(on(e.curve));
    source3_[0]->setEnabled(on(e.asShot));
    source3_[1]->setEnabled(on(e.autoManual));
    source3_[2]->setEnabled(on(e.autoManual));
    for (std::size_t k = 1; k <= 3; ++k) {
        labels_[k]->setEnabled(on(e.rgb));
        sliders_[k]->setEnabled(on(e.rgb));
        edits_[k]->setEnabled(on(e.rgb));
        spins_[k]->setEnabled(on(e.rgb));
    }
    shooting_->setEnabled(on(e.shootingButton));
    auto_->setEnabled(on(e.autoButton));
    subMin_->setEnabled(!busy);
    gamma_->setEnabled(!busy);
    sliders_[4]->setEnabled(on(e.gammaValue));
    edits_[4]->setEnabled(on(e.gammaValue));
    spins_[4]->setEnabled(on(e.gammaValue));
    thumbnail_->setEnabled(on(e.thumbnail));
    // The buttons are looked up by id and skipped if the dialog has none with that id.
    for (int id : {int(kButtonDefault), IDOK, IDCANCEL, IDHELP})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!busy);
}

bool CDlgBayerToRgbCorrect::ReadPreview() {
    if (previewPath_.empty() || mosaic_) return false;
    // Dark correction is dropped when there is no dark image, so the parameters below never ask
    // for it with a null image.
    if (!darkImage_) darkCorrect_ = false;
    CReadParam param;
    std::string path = previewPath_;
    param.SetFileTypeDefaulted(path);
    (void)CQorDoc::GetFileNameAndPrm(path, &param);
    // The file is to be read as an undeveloped mosaic, since the preview does the development
    // itself.
    param.SetRawType(RAW_READ_RAW);
    param.SetRawDarkFile(0);
    if (darkCorrect_) {
        param.SetRawDark(1);
        param.SetRawDarkImage(darkImage_);
    } else {
        param.SetRawDarkImage(nullptr);
    }
    try {
        fileSource_ = std::make_unique<CZylImage>();
        // source_ only points at the image while fileSource_ owns it; both are cleared together
        // when memory runs out, so the pointer does not dangle.
        source_ = fileSource_.get();
        if (!CZylImageIO::ReadImageFile(manager_, source_, path, &param, 0, 1, 0, 0)) return false;
        // The developments work on float mosaics.
        return CZylImageIO::ChangeBits(source_, DataTypeReal32, 1) != 0;
    } catch (const std::bad_alloc&) {
        fileSource_.reset();
        source_ = nullptr;
        return false;
    }
}

void CDlgBayerToRgbCorrect::OnBayerToRgbCorrectFirst() {
    // Cleared first, so that a queued call from another show finds the work already taken.
    firstPaint_ = false;
    if (previewFile_) {
        if (!ReadPreview()) {
            (void)lumivex::ShowMessage(kNoPreview, lumivex::MB_ICONWARNING);
            // Without a preview the dialog is still unlocked, so the settings can be edited and
            // the window closed.
            UpdateStatus(false);
            return;
        }
    }
    ready_ = source_ != nullptr;
    if (ready_ && detect_) {
        CFAPattern detected = CFAPattern::NONE;
        // A failed detection leaves the pattern handed over by the caller.
        if (BayerToRgbModel::DetectPattern(*source_, &detected)) pattern_ = detected;
    }
    tagImgRawToRgb_InterfaceDevParam& s = model_.Settings();
    if (s.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT && !ShootingGains()) {
        // As-shot gains need a header that holds them, so automatic is used otherwise. The
        // controls are refreshed at once because UpdatePreview reads them back and would restore
        // the as-shot choice.
        s.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        (void)DoDataExchange(false);
    }
    MakePreview();
    UpdatePreview();
    UpdateStatus(false);
    if (!ready_) (void)lumivex::ShowMessage(kNoPreview, lumivex::MB_ICONWARNING);
}

void CDlgBayerToRgbCorrect::MakePreview() {
    // The old copy goes first, so any failure leaves mosaic_ empty and ready_ false, and
    // UpdatePreview then does nothing.
    mosaic_.reset();
    ready_ = false;
    if (!source_) return;
    try {
        mosaic_ = RawColorAdjustModel::MakePreviewMosaic(*source_, kPreviewW, kPreviewH, false);
    } catch (const std::bad_alloc&) {
        mosaic_.reset();
    }
    ready_ = mosaic_ != nullptr;
}

void CDlgBayerToRgbCorrect::UpdatePreview() {
    // The return comes before the controls are read, so callers that need the model updated must
    // exchange data themselves.
    if (!ready_ || !mosaic_) return;
    (void)DoDataExchange(true);
    developer_.Settings() = model_.Settings();
    developer_.pattern = pattern_;
    developer_.output = brightness_ ? 1 : 0;
    // Turns the caller's 1 to 3 into the developer's 0 to 2; anything else, such as 0, becomes 2,
    // both directions.
    developer_.direction = direction_ >= 1 && direction_ <= 3 ? direction_ - 1 : 2;
    try {
        // The development takes its target's display range, as it takes the
        // document's: the target starts as a copy of the reduced mosaic.
        CImgBayerToRgb developed;
        if (!static_cast<CImage&>(developed).CopyImage(*mosaic_) || !developer_.Develop(developed, *mosaic_)) {
            // After a failed development ready_ stays false, so further changes skip the preview
            // instead of failing each time.
            ready_ = false;
            picture_ = QImage();
            preview_->clear();
            return;
        }
        // Every plane gets the display range of the mosaic's single plane 0, so the colour planes
        // are shown on a common scale.
        for (int p = 0; p < developed.GetPlanes(); ++p)
            (void)developed.SetLevel(p, mosaic_->GetLevelMin(0), mosaic_->GetLevelMax(0));
        picture_ = DibPicture(developed.GetDib(24));
    } catch (const std::bad_alloc&) {
        ready_ = false;
        picture_ = QImage();
    }
    ShowPicture();
}

void CDlgBayerToRgbCorrect::ShowPicture() {
    if (picture_.isNull()) {
        preview_->clear();
        return;
    }
    // Fitted to the control, keeping the aspect, centred on the background.
    preview_->setPixmap(QPixmap::fromImage(picture_.scaled(preview_->size(), Qt::KeepAspectRatio)));
}

void CDlgBayerToRgbCorrect::OnClicked() {
    if (filling_) return;
    (void)DoDataExchange(true);
    // The data is exchanged before this call because it returns early when no preview is ready,
    // and UpdateStatus needs the new choices either way.
    UpdatePreview();
    UpdateStatus(false);
}

void CDlgBayerToRgbCorrect::OnPreviewTimer() {
    timer_->stop();
    // The copy holds the values from before the typing, for ClampAfterEdit to compare with. The
    // fields are then rewritten even if nothing changed, which replaces unreadable text with the
    // value still in force.
    const RawColorAdjustModel before = model_;
    (void)DoDataExchange(true);
    const bool changed = model_.ClampAfterEdit(before);
    (void)DoDataExchange(false);
    if (changed) UpdatePreview();
}

void CDlgBayerToRgbCorrect::OnSpin(Value v, int delta, bool ctrl) {
    (void)DoDataExchange(true);
    // The controls were read just before, so the step starts from text typed but not yet taken
    // over by the timer. A refused step changes neither fields nor preview.
    if (!model_.OnSpin(v, delta, ctrl)) return;
    (void)DoDataExchange(false);
    UpdatePreview();
}

void CDlgBayerToRgbCorrect::OnShootingGains() {
    // The gains begin at 1, which is neutral, and stay so when there is no header or the pattern
    // is neither Bayer nor honeycomb.
    double gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const CHeader* h = source_ ? source_->GetHeader() : nullptr;
    const int kind = BayerToRgbModel::PatternKind(pattern_);
    if (h && kind == 1) h->GetWBShootingGainBayer(gains);
    if (h && kind == 2) h->GetWBShootingGainHoneyComb(gains);
    (void)DoDataExchange(true);
    // The per-site gains are turned into the red, green and blue values according to the pattern;
    // an unknown pattern ends here, before the fields or the preview are touched.
    if (!model_.ManualFromSiteGains(pattern_, gains)) {
        (void)lumivex::ShowMessage(RawColorAdjustModel::kUnknownPattern, lumivex::MB_ICONWARNING);
        return;
    }
    (void)DoDataExchange(false);
    UpdatePreview();
}

void CDlgBayerToRgbCorrect::OnAutoGains() {
    if (!mosaic_ || !source_) return;
    // The kind is taken from the mosaic itself, and an image of neither kind has no sites to
    // measure, so the button then does nothing.
    const bool bayer = mosaic_->IsBayerImage(), honeycomb = mosaic_->IsHoneyCombImage();
    if (!bayer && !honeycomb) return;
    (void)DoDataExchange(true);
    const tagImgRawToRgb_InterfaceDevParam& s = model_.Settings();
    const int asShot = s.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT ? 1 : 0;
    float minimum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int ok = 0;
    // The gains come from the whole mosaic, not from its reduced copy.
    if (bayer) {
        // The loan lasts for this block only; the result is carried out in gains and ok.
        lumivex::LentImage<CImgBayerToRgb> lent(*source_);
        auto& full = *lent;
        const auto cfa = static_cast<BayerCFA>(static_cast<int>(pattern_));
        (void)full.GetSubMinCount(s.SubMinCountMethod, cfa, asShot, s.SubMinCountStdRatio, minimum, nullptr);
        // The minimum counts found by the call before are an input here, so the two calls cannot
        // change places.
        ok = full.GetWBGainAuto(cfa, minimum, gains);
    } else {
        lumivex::LentImage<CImgHoneyCombToRgb> lent(*source_);
        auto& full = *lent;
        const auto cfa = static_cast<HoneycombCFA>(static_cast<int>(pattern_));
        (void)full.GetSubMinCount(s.SubMinCountMethod, cfa, asShot, s.SubMinCountStdRatio, minimum, nullptr);
        ok = full.GetWBGainAuto(cfa, minimum, gains);
    }
    // On failure the manual values stay as they were.
    if (!ok) {
        (void)lumivex::ShowMessage(kNoAutoGain, lumivex::MB_ICONWARNING);
        return;
    }
    if (!model_.ManualFromSiteGains(pattern_, gains)) {
        (void)lumivex::ShowMessage(RawColorAdjustModel::kUnknownPattern, lumivex::MB_ICONWARNING);
        return;
    }
    (void)DoDataExchange(false);
    UpdatePreview();
}

void CDlgBayerToRgbCorrect::OnDefault() {
    // The defaults depend on whether the header offers shooting gains. The fields are filled
    // before UpdatePreview, which would otherwise read the old ones back over the defaults.
    model_.Defaults(ShootingGains());
    (void)DoDataExchange(false);
    UpdateStatus(false);
    UpdatePreview();
}

void CDlgBayerToRgbCorrect::OnOK() {
    // A pending edit must not fire during closing; the exchange that follows picks up its text
    // directly.
    timer_->stop();
    (void)DoDataExchange(true);
    const RawColorAdjustModel before = model_;
    (void)model_.ClampAfterEdit(before);
    // Saving comes before accept, because the caller reloads the settings from the registry
    // section as soon as exec returns accepted.
    model_.UpdateRegistryParameter(1);
    accept();
}
