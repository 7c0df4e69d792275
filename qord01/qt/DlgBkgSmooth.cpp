/*
 * Runs the background smoothing dialog: a maximum level, a buffer width, a blur strength and a
 * channel, with a histogram above them. A control's handler puts the new value into model_ and
 * calls an update method, which lets the model take it, refills the controls through ShowValues
 * and starts a preview. filling_ is set during the refill so that the controls do not answer their
 * own update. opened_ holds back painting and palette changes until OnInitDialog has prepared the
 * model. ImageProc applies the same model to the image, and the script methods carry it to and
 * from text.
 */
#include "qord01/qt/DlgBkgSmooth.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/CustomControls.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/NumberText.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

using lumivex::dlg::BkgSmoothModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 110;

// Puts x in the low 16 bits and y in the next 16. The cast to uint16_t comes first so that a
// negative x cannot spill its sign bits into y: (-1, 2) becomes 0x0002FFFF. OnViewMessage unpacks
// the same layout.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

double Read(QLineEdit* e, int negatives) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, negatives, kEditChars);
    return v;
}

void Show(QLineEdit* e, double v, int negatives) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e, negatives) == v) return;
    // An empty edit already reads as 0, so the exchange would see no difference and leave it
    // empty. Zero is therefore written as text directly.
    if (v == 0.0)
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else
        lumivex::DDX_Double(false, e, v, negatives, kEditChars);
}

}  // namespace

CDlgBkgSmooth::CDlgBkgSmooth(QWidget* parent) : CQorModelessDialog(TYPE_BACKGROUND, kTemplate, parent) {
    setWindowTitle(Q("バックグラウンドスムース"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);

    hstArea_ = WithControlId(new QWidget(this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    layout->addWidget(hstArea_);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), kSlider);
    // Same width as the histogram area; OnInitDialog also gives the slider the range that the
    // histogram reports, so marks and bars share one scale.
    slider_->setFixedSize(kHistogramWidth, slider_->sizeHint().height());
    layout->addWidget(slider_);
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_ || message != lumivex::kSliderMessage1) return;
        // The position is in the low 16 bits of the notified value; PosToValue turns it into a
        // level using the same range that ValueToPos gets in PaintHistogram.
        model_.max = model_.PosToValue(value & 0xFFFF, sliderRange_);
        UpdateMax(true);
    });
    auto* ends = new QHBoxLayout;
    hstLow_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistLow);
    hstHigh_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistHigh);
    hstHigh_->setAlignment(Qt::AlignRight);
    ends->addWidget(hstLow_);
    ends->addWidget(hstHigh_);
    layout->addLayout(ends);

    // Builds one row of label, edit and spin. edit is a reference to the member pointer, so the
    // member is set before a handler can read through it. The handlers are captured by value
    // because the parameters are gone once the row is built.
    auto spinRow = [&](QGridLayout* grid, int r, const char* label, int editId, int spinId, QLineEdit*& edit,
                       auto onEdit, auto onSpin) {
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        grid->addWidget(new lumivex::CQorStatic(Q(label), this), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        connect(edit, &QLineEdit::textEdited, this, [this, onEdit] {
            if (!filling_) onEdit();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [onSpin](int delta, bool) { onSpin(delta); });
    };
    auto* values = new QGridLayout;
    spinRow(
        values, 0, "バックグラウンド最大値(&X)：", kEditMax, kSpinMax, max_,
        [this] {
            // The maximum is read with negatives switched on; the buffer width and the strength
            // are read with it off.
            model_.max = Read(max_, 1);
            UpdateMax(true);
        },
        [this](int d) {
            // The up arrow gives a negative delta.
            model_.max -= d;
            UpdateMax(true);
        });
    spinRow(
        values, 1, "緩衝幅(レベル)(&U)：", kEditBuf, kSpinBuf, buf_,
        [this] {
            model_.buf = Read(buf_, 0);
            UpdateBuf(true);
        },
        [this](int d) {
            model_.buf -= d;
            UpdateBuf(true);
        });
    layout->addLayout(values);

    auto* blur = WithControlId(new lumivex::CQorGroupBox(Q("ぼかし："), this), kGroupBlur);
    auto* bg = new QGridLayout(blur);
    spinRow(
        bg, 0, "強さ(&T)：", kEditStrength, kSpinStrength, strength_,
        [this] {
            model_.strength = BkgSmoothModel::Limit(Read(strength_, 0));
            UpdateR(true);
        },
        [this](int d) {
            // One spin unit is a tenth, and the delta is subtracted because up is negative: 2.0
            // with a delta of -1 gives 2.1. Limit then keeps the result in the model's range.
            model_.strength = BkgSmoothModel::Limit(model_.strength - d / 10.0);
            UpdateR(true);
        });
    strengthSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderStrength);
    // Positions are tenths of the strength, so 0 to 200 covers 0.0 to 20.0.
    strengthSlider_->setRange(0, 200);
    bg->addWidget(strengthSlider_, 1, 0, 1, 3);
    connect(strengthSlider_, &QSlider::valueChanged, this, [this](int pos) {
        // QSlider emits valueChanged for setValue too. Without this test a typed 1.25, shown at
        // position 12, would come straight back as 1.2.
        if (filling_) return;
        model_.strength = pos / 10.0;
        UpdateR(true);
    });
    layout->addWidget(blur);

    channelBox_ = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    // The button ids 0 to 3 are the channel numbers used by model_.channel, and the control ids
    // must run on without a gap from kRadioRgb.
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    connect(channel_, &QButtonGroup::idClicked, this, [this](int) { ChangePlane(0, 0); });
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBkgSmooth::~CDlgBkgSmooth() = default;

// Gives the undo image when it holds planes, otherwise the current image, so repeated previews
// start from the undo copy instead of from their own last result. The pointer is borrowed and may
// be null.
CZylImage* CDlgBkgSmooth::Measured() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// The pointer is kept as it is and read again in OnInitDialog and OnDialogSpuit, so the object
// must still exist then. Both accept null.
void CDlgBkgSmooth::AfterSet(CPrcSpuit* spuit) {
    m_pSpuit = spuit;
    Preview().SetPreView(1);
    if (GetImage()) model_.max = GetImage()->GetLevelMin(0);
}

bool CDlgBkgSmooth::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // Held at 1 or more, so the conversions between position and level never get an empty range.
    sliderRange_ = std::max(histogram_.SetWindow(hstArea_), 1);
    CZylImage* measured = Measured();
    if (measured) {
        // A fresh dialog initialises the model from the image; a reused one keeps its values and
        // just selects the channel. Images with one or two planes have no separate colours and use
        // channel 0.
        if (fresh_)
            model_.Initialise(*measured, GetDispChannelPalette());
        else
            model_.Select(measured->GetPlanes() > 2 ? GetDispChannelPalette() : 0);
        model_.MeasureData(*measured);
    }
    slider_->CustomShowSlider1(1, 0);
    slider_->CustomShowSlider2(0, 0);
    slider_->CustomSetSliderRange(0, sliderRange_, 0);
    slider_->CustomSetSliderPos1(0, 0);
    slider_->CustomShowSliderScale(1, 0);
    slider_->CustomSetSliderStyle(1, 1);
    // Given parameters come after the initial values so that they win, and the palette is then
    // moved to the channel they chose.
    if (HasParameters()) {
        model_.SetImageParameters(GetParameters());
        SetDispChannelPalette(model_.channel, 1);
    }
    model_.Select(model_.channel);
    // Must be set before ShowValues, because PaintHistogram returns at once while it is false.
    opened_ = true;
    ShowValues();
    UpdateMax(false);
    UpdateR(false);
    if (m_pSpuit) histogram_.SetSpuit(*m_pSpuit);
    Preview().SetBand(40, 0);
    channelBox_->setEnabled(GetImage() && GetImage()->GetPlanes() > 2);
    return focus;
}

void CDlgBkgSmooth::PaintHistogram() {
    CZylImage* image = Measured();
    if (!image || !opened_) return;
    // Channels 1 to 3 become planes 0 to 2, and -1 asks for the composite. Channel 2 gives plane 1
    // on a three-plane image, but -1 on a single-plane one.
    const int plane = model_.channel > 0 && image->GetPlanes() > 2 ? model_.channel - 1 : -1;
    std::string lo, hi;
    histogram_.Draw(*image, model_.histLow, model_.histHigh, plane, lo, hi, plane < 0 ? 1 : 0, 0);
    hstLow_->setText(QString::fromStdString(lo));
    hstHigh_->setText(QString::fromStdString(hi));
    slider_->CustomSetSliderPos1(model_.ValueToPos(model_.max, sliderRange_), 1);
}

// Copies the model into the controls. filling_ covers the edits, the strength slider and the radio
// buttons, and must be cleared at the end or later input would be ignored.
void CDlgBkgSmooth::ShowValues() {
    PaintHistogram();
    filling_ = true;
    Show(max_, model_.max, 1);
    Show(buf_, model_.buf, 0);
    Show(strength_, model_.strength, 0);
    // Truncated, not rounded: 1.25 gives 12. Strengths above 20.0 stop at the slider's end, while
    // the edit still shows the real value.
    strengthSlider_->setValue(static_cast<int>(std::trunc(10.0 * model_.strength)));
    if (QAbstractButton* b = channel_->button(std::clamp(model_.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

// On a refusal neither the controls nor the preview are touched. This matters while typing: a user
// on the way to 1200 passes through 1, 12 and 120, and must not have the text replaced in between.
void CDlgBkgSmooth::UpdateMax(bool preview) {
    // A maximum outside the image's data is ignored: the text stays typed.
    if (!GetImage() || !model_.TakeMax(*GetImage(), GetDispChannelPalette())) return;
    ShowValues();
    if (preview) StartPreView();
}

void CDlgBkgSmooth::UpdateBuf(bool preview) {
    model_.TakeBuf(GetDispChannelPalette());
    ShowValues();
    if (preview && GetImage()) StartPreView();
}

void CDlgBkgSmooth::UpdateR(bool preview) {
    model_.TakeStrength(GetDispChannelPalette());
    ShowValues();
    if (preview && GetImage()) StartPreView();
}

// Takes the channel from the argument when fromPalette is set, otherwise from the checked button,
// where Qt's -1 for no button becomes 0. An unchanged channel ends the call. The palette is told
// last, so if that leads back here through UpdateChannel, the channel already matches and nothing
// repeats.
void CDlgBkgSmooth::ChangePlane(int fromPalette, int channel) {
    const int ch = std::clamp(fromPalette ? channel : std::max(channel_->checkedId(), 0), 0, 3);
    if (ch == model_.channel) return;
    model_.Select(ch);
    ShowValues();
    if (GetImage()) StartPreView();
    SetDispChannelPalette(ch, 0);
}

// Palette changes before opened_ is set are dropped, including the one OnInitDialog makes itself
// while applying parameters.
void CDlgBkgSmooth::UpdateChannel() {
    if (opened_) ChangePlane(1, GetDispChannelPalette());
}

// Hands the samples to the histogram and, if the pick slot is filled, makes its first value the
// new maximum. The slot is cleared afterwards so that a later message does not apply the same pick
// again.
void CDlgBkgSmooth::OnDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    histogram_.SetSpuit(*m_pSpuit);
    if (m_pSpuit->Exist(kPickSlot)) {
        float v[4];
        m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], kPickSlot);
        // Rounded to the decimals of a tenth of a 1024-bin step.
        CFltPtrCtrl text;
        // For a level range of 4096 the step is 4096 / 1024 / 10 = 0.4. The value is formatted and
        // parsed back so that the model holds just the digits that the text shows.
        const std::string& shown = text.Str(v[0], GetImage()->GetLevelRange(0) / 1024.0 / 10.0);
        double picked = 0.0;
        (void)std::from_chars(shown.data(), shown.data() + shown.size(), picked);
        model_.max = picked;
        UpdateMax(true);
        max_->setFocus();
        max_->selectAll();
        m_pSpuit->Clear(kPickSlot);
    }
    update();
}

// client is meaningful just when the result is true. A mapper_, if set, replaces the usual
// conversion through the view.
bool CDlgBkgSmooth::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

// Shows the level under the pointer in the histogram. Leaving the area or failing to map the point
// erases the mark, while a view that returns 0 for the sample leaves the display as it was.
void CDlgBkgSmooth::OnNcMouseMove(int hitTest, QPoint screen) {
    if (!GetView()) return;
    QPoint client;
    if (hitTest != 1 || !ToViewClient(screen, client)) {
        histogram_.ErasePixelInfo();
        return;
    }
    // The view fills this local object through the pointer in wParam, so it must be done with it
    // before send_message returns.
    CPrcSpuit sample;
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    histogram_.DrawPixelInfo(v[0]);
}

void CDlgBkgSmooth::OnNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!GetView() || !ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

lumivex::msg::LRESULT CDlgBkgSmooth::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                   lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The int16_t casts bring back the sign, since screen coordinates can be negative on a
        // monitor left of or above the main one: a low word of 0xFFF6 is -10.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            OnNcMouseMove(int(wParam), screen);
        else
            OnNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

// The section passed in is ignored; the base gets the model's own section name, and the model then
// loads or stores its values.
void CDlgBkgSmooth::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, BkgSmoothModel::kSection);
    model_.UpdateRegistry(bSave);
}

// Returns 1 once Apply has run and 0 without an image. With no undo image, both image arguments
// are the same object.
int CDlgBkgSmooth::ImageProc(Context* context, int final) {
    if (!GetImage() || !Measured()) return 0;
    model_.Apply(*GetImage(), *Measured(), context, final);
    return 1;
}

// Nothing is parsed without an image, because the model needs one to interpret the parameters. The
// palette then follows the channel that the script chose.
void CDlgBkgSmooth::SetScriptParam(std::string& param) {
    if (Measured()) SetDispChannelPalette(model_.SetScriptParam(param, *Measured()), 1);
}

// The base sees the parameters first and its result is dropped; the return value comes from the
// replay, or is 0 without an image.
int CDlgBkgSmooth::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgBkgSmooth::ScriptToCmd(std::string& script, std::string& display) {
    display = BkgSmoothModel::ScriptToCmd(script);
}

int CDlgBkgSmooth::SetCmd() {
    // A missing image counts as one plane. script_ has to be built before ScriptToCmd, which
    // derives the display text from it.
    script_ = model_.ScriptLine(GetImage() ? GetImage()->GetPlanes() : 1, GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
