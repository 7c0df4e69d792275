/*
 * Colours an image by spreading a palette, with a repeat count, over the levels between a minimum
 * and a maximum, which are shown on a histogram with a two-ended slider. Slider, fields and spins
 * write to model_, and UpdateVal then refreshes the controls, starts the preview and sets the zoom
 * buttons. Levels picked in the view arrive as a message and take the same path. Image work reads
 * from Source() and writes to GetImage(), so one preview need not feed the next. The settings can
 * also be written as a script line and replayed without the user touching the controls.
 */
#include "qord01/qt/DlgFalseColor.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::PseudoColorModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 110;

// Packs x into the low 16 bits and y into the high 16. The casts through uint16 stop a negative x
// from spilling into y: (-2, 5) becomes 0x0005FFFE. Each coordinate must fit in a signed 16-bit
// number.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Parses with the same decimals and length that Show writes with, so a field's text and a model
// value can be compared.
double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

// Runs on each refresh, also while the user is typing, so needless writes would move the cursor
// and change half-typed text. An empty field is filled in any case, even when the value is 0.
void Show(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e) == v) return;
    if (v == 0.0)
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else
        lumivex::DDX_Double(false, e, v, 1, kEditChars);
}

}  // namespace

CDlgFalseColor::CDlgFalseColor(QWidget* parent) : CQorModelessDialog(TYPE_LEVEL, kTemplate, parent) {
    setWindowTitle(Q(PseudoColorModel::kTitle));
    paletteLevel_ = 0;
    auto* layout = new QVBoxLayout(this);

    hstArea_ = WithControlId(new QWidget(this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    layout->addWidget(hstArea_);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), kSlider);
    slider_->setFixedSize(kHistogramWidth, slider_->sizeHint().height());
    layout->addWidget(slider_);
    // The message number tells which of the two handles moved, and the position is in the low 16
    // bits of value. Other messages are dropped before UpdateVal, so they start no preview.
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        if (message == lumivex::kSliderMessage1)
            model_.SlideMin(value & 0xFFFF);
        else if (message == lumivex::kSliderMessage2)
            model_.SlideMax(value & 0xFFFF);
        else
            return;
        UpdateVal();
    });
    auto* ends = new QHBoxLayout;
    hstLow_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistLow);
    hstHigh_ = WithControlId(new lumivex::CQorStatic(QString(), this), kHistHigh);
    hstHigh_->setAlignment(Qt::AlignRight);
    ends->addWidget(hstLow_);
    ends->addWidget(hstHigh_);
    layout->addLayout(ends);

    auto* grid = new QGridLayout;
    // edit is a reference to the member pointer, so a call fills min_, max_ or repeat_ for later
    // use by the handlers. The connections copy onEdit and onSpin because the originals are gone
    // once the constructor returns.
    auto spinRow = [&](int r, const char* label, int editId, int spinId, QLineEdit*& edit, auto onEdit, auto onSpin) {
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        auto* caption = new lumivex::CQorStatic(Q(label), this);
        caption->setBuddy(edit);
        grid->addWidget(caption, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        connect(edit, &QLineEdit::textEdited, this, [this, onEdit] {
            if (!filling_) onEdit();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [onSpin](int delta, bool) { onSpin(delta); });
    };
    spinRow(
        0, "最小値(&I)：", kEditMin, kSpinMin, min_,
        [this] {
            // Typed values are not held apart by the gap.
            model_.min = Read(min_);
            UpdateVal();
        },
        [this](int d) {
            // The field is read again before the step, so the spin starts from the number on
            // screen.
            model_.min = Read(min_);
            model_.SpinMin(d);
            UpdateVal();
        });
    spinRow(
        1, "最大値(&X)：", kEditMax, kSpinMax, max_,
        [this] {
            model_.max = Read(max_);
            UpdateVal();
        },
        [this](int d) {
            model_.max = Read(max_);
            model_.SpinMax(d);
            UpdateVal();
        });
    palette_ = WithControlId(new lumivex::CQorComboBox(this), kComboPalette);
    for (int i = 0; i < PseudoColorModel::kPalettes; ++i) palette_->addItem(Q(PseudoColorModel::PaletteText(i)));
    auto* paletteCaption = new lumivex::CQorStatic(Q("パレット(&T)："), this);
    paletteCaption->setBuddy(palette_);
    grid->addWidget(paletteCaption, 2, 0);
    grid->addWidget(palette_, 2, 1, 1, 2);
    // Connected after the items were added, so filling the list starts nothing. An index of -1,
    // which Qt sends when no item is current, must not reach model_.palette.
    connect(palette_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        model_.palette = index;
        if (GetImage()) StartPreView();
    });
    spinRow(
        3, "繰り返し(&E)：", kEditRepeat, kSpinRepeat, repeat_,
        [this] {
            // The repeat count goes to the preview directly instead of through UpdateVal, so the
            // histogram is not repainted for it.
            ReadRepeat();
            if (GetImage()) StartPreView();
        },
        [this](int d) {
            ReadRepeat();
            model_.repeat = PseudoColorModel::SpinRepeat(model_.repeat, d);
            ShowValues();
            if (GetImage()) StartPreView();
        });
    layout->addLayout(grid);

    auto* zoom = new QHBoxLayout;
    zoomIn_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム拡大(&M)"), this), kZoomIn);
    zoomOut_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム縮小(&R)"), this), kZoomOut);
    zoom->addWidget(zoomIn_);
    zoom->addWidget(zoomOut_);
    layout->addLayout(zoom);
    auto onZoom = [this](bool in) {
        if (in)
            model_.ZoomIn();
        else
            model_.ZoomOut();
        RedrawHst();
        QPushButton* pressed = in ? zoomIn_ : zoomOut_;
        // RedrawHst may have just disabled the pressed button because its limit is reached. A
        // disabled button cannot hold the focus, so it goes to the opposite one and keyboard use
        // can go on.
        if (!pressed->isEnabled()) (in ? zoomOut_ : zoomIn_)->setFocus();
    };
    connect(zoomIn_, &QPushButton::clicked, this, [=] { onZoom(true); });
    connect(zoomOut_, &QPushButton::clicked, this, [=] { onZoom(false); });

    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgFalseColor::~CDlgFalseColor() = default;

// Picks the undo image if it has at least one plane, otherwise the working image. As ImageProc
// writes to the working image, reading the undo image lets each preview start from the same
// pixels. The pointer is borrowed, and null when there is no image at all.
CZylImage* CDlgFalseColor::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// Keeps a plain pointer to the picker, which must stay valid for as long as the dialog uses it. It
// may be null, and both OnInitDialog and OnDialogSpuit test for that.
void CDlgFalseColor::AfterSet(CPrcSpuit* spuit) {
    m_pSpuit = spuit;
    Preview().SetPreView(1);
}

bool CDlgFalseColor::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // max keeps a width of 0 or less from reaching the model.
    const int width = std::max(histogram_.SetWindow(hstArea_), 1);
    if (GetImage()) model_.Open(*GetImage(), fresh_ != 0, width);
    slider_->CustomShowSlider3(0, 0);
    // The handles start at the two ends of the range. PaintHistogram moves them to the real
    // minimum and maximum once the model is ready.
    slider_->CustomSetSliderRange(0, model_.histWidth, 0);
    slider_->CustomSetSliderPos1(0, 0);
    slider_->CustomSetSliderPos2(model_.histWidth, 0);
    slider_->CustomShowSliderScale(1, 0);
    slider_->CustomSetSliderStyle(1, 1);
    // Given parameters come after Open, so they win over what it set. The result of Widen can be
    // dropped because ShowValues below draws the histogram anyway.
    if (HasParameters()) {
        model_.SetImageParameters(GetParameters());
        (void)model_.Widen();
    }
    if (m_pSpuit) histogram_.SetSpuit(*m_pSpuit);
    // PaintHistogram returns at once while this is false, so it must be set before ShowValues for
    // the first drawing to happen.
    opened_ = true;
    ShowValues();
    UpdateButtonStatus();
    return focus;
}

void CDlgFalseColor::PaintHistogram() {
    CZylImage* image = Source();
    if (!image || !opened_) return;
    std::string lo, hi;
    // Grey bars for a grey image, the brightness histogram for a colour one.
    histogram_.Draw(*image, model_.rangeMin, model_.rangeMax, -1, lo, hi, 1, 0);
    hstLow_->setText(QString::fromStdString(lo));
    hstHigh_->setText(QString::fromStdString(hi));
    slider_->CustomSetSliderPos1(model_.ValueToPos(model_.min), 0);
    slider_->CustomSetSliderPos2(model_.ValueToPos(model_.max), 1);
}

void CDlgFalseColor::ShowValues() {
    PaintHistogram();
    // Covers setCurrentIndex on the palette, whose signal would otherwise start a preview on each
    // refresh.
    filling_ = true;
    Show(min_, model_.min);
    Show(max_, model_.max);
    int shownRepeat = 0;
    lumivex::DDX_Int(true, repeat_, shownRepeat, 0, kEditChars);
    // Text that already reads as the right count is left as typed.
    if (repeat_->text().isEmpty() || shownRepeat != model_.repeat) repeat_->setText(QString::number(model_.repeat));
    // clamp keeps the index inside the list: a palette equal to kPalettes shows the last item. The
    // model's own value is not changed.
    palette_->setCurrentIndex(std::clamp(model_.palette, 0, PseudoColorModel::kPalettes - 1));
    filling_ = false;
}

void CDlgFalseColor::ReadRepeat() {
    int v = 0;
    lumivex::DDX_Int(true, repeat_, v, 0, kEditChars);
    model_.repeat = v;
}

// Common end for changes to the minimum and maximum. A full histogram redraw is asked for only if
// Widen returns true, and the zoom buttons are set last so that they follow the model's final
// range.
void CDlgFalseColor::UpdateVal() {
    if (model_.Widen()) histogram_.Redraw(1);
    ShowValues();
    if (GetImage()) StartPreView();
    UpdateButtonStatus();
}

// Refreshes the display after a zoom. Unlike UpdateVal it starts no preview, since only the view
// of the histogram has changed.
void CDlgFalseColor::RedrawHst() {
    histogram_.Redraw(1);
    ShowValues();
    UpdateButtonStatus();
}

void CDlgFalseColor::UpdateButtonStatus() {
    zoomIn_->setEnabled(model_.CanZoomIn());
    zoomOut_->setEnabled(model_.CanZoomOut());
}

void CDlgFalseColor::OnDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    histogram_.SetSpuit(*m_pSpuit);
    // Each filled slot runs through UpdateVal by itself. With both filled, the minimum is handled
    // first and the focus ends in the maximum field with its text selected.
    for (int slot : {kMinSlot, kMaxSlot}) {
        if (!m_pSpuit->Exist(slot)) continue;
        float v[4];
        // Get fills four numbers, but only the first is turned into a level.
        m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], slot);
        QLineEdit* edit = slot == kMinSlot ? min_ : max_;
        (slot == kMinSlot ? model_.min : model_.max) = PseudoColorModel::PickedLevel(v[0], *GetImage());
        UpdateVal();
        edit->setFocus();
        edit->selectAll();
        // Without this, the next message would apply the same pick again and undo what the user
        // has typed since.
        m_pSpuit->Clear(slot);
    }
    update();
}

// mapper_, when set, takes the place of the usual screen-to-view conversion. False means that the
// point cannot be used, and both callers then leave the view alone.
bool CDlgFalseColor::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgFalseColor::OnNcMouseMove(int hitTest, QPoint screen) {
    if (!GetView()) return;
    QPoint client;
    // A hit test other than 1 or a point that cannot be mapped wipes the readout, so no old value
    // stays on the histogram.
    if (hitTest != 1 || !ToViewClient(screen, client)) {
        histogram_.ErasePixelInfo();
        return;
    }
    CPrcSpuit sample;
    // The address of the local sample travels in wParam and is read right after the call, so the
    // view must fill it before replying and must not keep it. A reply of 0 means there is nothing
    // to show.
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0) {
        histogram_.ErasePixelInfo();
        return;
    }
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    histogram_.DrawPixelInfo(v[0]);
}

void CDlgFalseColor::OnNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!GetView() || !ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

lumivex::msg::LRESULT CDlgFalseColor::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                    lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        OnDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The int16 casts bring back the sign that packing hides: 0x0005FFFE gives x -2 and y 5.
        // Negative screen positions occur on a monitor left of or above the main one.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            OnNcMouseMove(int(wParam), screen);
        else
            OnNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

void CDlgFalseColor::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, PseudoColorModel::kSection);
}

// Returns 1 if the values can be used, or 0 after telling the user why not. Any code other than 0
// and kRepeatTooSmall gets the text about the lower end having to be below the upper one.
int CDlgFalseColor::CheckValue() {
    const int message = model_.CheckValues();
    if (message == 0) return 1;
    const char* text = message == PseudoColorModel::kRepeatTooSmall
                           ? "繰り返しには1以上の値を入力してください。"
                           : "シャドウには、ハイライトより小さい値を入力してください。";
    (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

// Returns 0 without touching anything when there is no image. If Source() falls back to the
// working image, Apply gets the same object as source and target.
int CDlgFalseColor::ImageProc(Context* context, int final) {
    if (!GetImage() || !Source()) return 0;
    model_.Apply(*GetImage(), *Source(), context, final);
    return 1;
}

void CDlgFalseColor::SetScriptParam(std::string& param) {
    if (GetImage()) model_.SetScriptParam(param, *GetImage());
}

int CDlgFalseColor::PreScriptProc() { return lumivex::dlg::AskMaskUsers(GetDoc(), PseudoColorModel::kTitle); }

// The base result is dropped, so the return value depends on there being an image and on the
// replay.
int CDlgFalseColor::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

// The document is told about the colour change after the base step, and the base result is what
// the caller gets.
int CDlgFalseColor::AfterScriptProc() {
    const int ok = ImageDialogCore::AfterScriptProc();
    lumivex::dlg::NotifyColourChanged(GetDoc());
    return ok;
}

void CDlgFalseColor::ScriptToCmd(std::string& script, std::string& display) {
    display = PseudoColorModel::ScriptToCmd(script);
}

int CDlgFalseColor::SetCmd() {
    // script_ must be set first, because the display text is made from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
