/*
 * Balances the levels of the three colour planes by one factor each, set by edit, spin or slider,
 * or by a white balance button that works on the image itself. The model holds the factors and the
 * reference levels they relate to, so it must take the reference again whenever the white balance
 * has run. UpdateColor carries the model's factors to the controls under filling_ and starts the
 * preview. The levels found on opening are kept in opening_, so that switching the preview off can
 * restore them.
 */
#include "qord01/qt/DlgColorLevelBalance.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::ColorLevelBalanceModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgColorLevelBalance::CDlgColorLevelBalance(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("カラーレベルバランス"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    const char* labels[] = {"赤(&R)：", "緑(&G)：", "青(&B)："};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        sliders_[i]->setRange(ColorLevelBalanceModel::kSliderMin, ColorLevelBalanceModel::kSliderMax);
        // The tick constant is used as a position on the scale while Qt wants a distance, hence
        // the subtraction of the minimum. A tick at 50 on a scale from 10 would give an interval
        // of 40.
        sliders_[i]->setTickInterval(ColorLevelBalanceModel::kSliderTick - ColorLevelBalanceModel::kSliderMin);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(200);
        fields->addWidget(new lumivex::CQorStatic(Q(labels[c]), this), c, 0);
        fields->addWidget(edits_[i], c, 1);
        fields->addWidget(spins_[i], c, 2);
        fields->addWidget(sliders_[i], c, 3);
        QLineEdit* e = edits_[i];
        connect(e, &QLineEdit::textEdited, this, [this, e, c] {
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 1, kEditChars);
            onEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int delta, bool) { onSpin(c, delta); });
        // UpdateColor moves the sliders too, and that also sends valueChanged; the test keeps such
        // moves from reaching the model as user input.
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onSlider(c, pos);
        });
    }
    layout->addLayout(fields);
    auto* box = WithControlId(new lumivex::CQorGroupBox(Q("ホワイトバランス調整："), this), 3209);
    auto* row = new QHBoxLayout(box);
    auto* mode = WithControlId(new lumivex::CQorButton(Q("最頻値(&O)"), box), kButtonMode);
    auto* average = WithControlId(new lumivex::CQorButton(Q("平均値(&V)"), box), kButtonAverage);
    row->addWidget(mode);
    row->addWidget(average);
    layout->addWidget(box);
    connect(mode, &QPushButton::clicked, this, [this] { onWhiteBalance(ColorLevelBalanceModel::kMode); });
    connect(average, &QPushButton::clicked, this, [this] { onWhiteBalance(ColorLevelBalanceModel::kAverage); });
    layout->addWidget(PreviewCheckBox());
    // The clicked signal comes from the user only, so setting the check mark by setChecked does
    // not restore any levels.
    connect(PreviewCheckBox(), &QCheckBox::clicked, this, [this](bool on) { onPreviewSwitch(on); });
    layout->addWidget(CreateButtonBox(true));
}

CDlgColorLevelBalance::~CDlgColorLevelBalance() = default;

bool CDlgColorLevelBalance::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // A fresh start clears the model before the reference is taken, so the reset cannot discard
    // the levels just read.
    if (fresh_) model_.Reset();
    if (GetImage()) {
        model_.TakeReference(*GetImage());
        for (int p = 0; p < 3; ++p) {
            // Entries 0 to 2 hold the minima and 3 to 5 the maxima, so plane 1 uses entries 1 and
            // 4. They are read here, before a white balance button can change the levels.
            opening_[static_cast<std::size_t>(p)] = model_.RefMin(p);
            opening_[static_cast<std::size_t>(p) + 3] = model_.RefMax(p);
        }
    }
    UpdateColor(false);
    if (GetImage() && GetImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(100, 0);
    return focus;
}

bool CDlgColorLevelBalance::DoDataExchange(bool save) {
    if (!save) UpdateColor(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgColorLevelBalance::UpdateColor(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Factor(static_cast<int>(i));
        double shown = 0.0;
        // This read uses the same limits as the textEdited handler, so a typed text gives the same
        // number in both places and is left alone while the user is still typing.
        lumivex::DDX_Double(true, edits_[i], shown, 1, kEditChars);
        // A text that already reads as the value stays as typed ("1.").
        // An empty edit reads as 0, so the exchange alone would leave a
        // zero unwritten.
        if (edits_[i]->text().isEmpty())
            edits_[i]->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
        else if (shown != v)
            lumivex::DDX_Double(false, edits_[i], v, 1, kEditChars);
        sliders_[i]->setValue(ColorLevelBalanceModel::SliderPos(v));
    }
    filling_ = false;
    if (preview && GetImage()) {
        // Records that a preview was requested at least once; onPreviewSwitch restores nothing
        // before that.
        previewed_ = true;
        StartPreView();
    }
}

void CDlgColorLevelBalance::onEdit(int colour, double value) {
    if (filling_) return;
    model_.OnEdit(colour, value);
    UpdateColor(true);
}

void CDlgColorLevelBalance::onSpin(int colour, int delta) {
    model_.OnSpin(colour, delta);
    UpdateColor(true);
}

void CDlgColorLevelBalance::onSlider(int colour, int pos) {
    model_.OnSlider(colour, pos);
    UpdateColor(true);
}

// The method is stored first because ApplyWhiteBalance takes it from the model, not as an
// argument. The reference is read again afterwards, so that the factors shown next relate to the
// balanced levels and not to the earlier ones.
void CDlgColorLevelBalance::onWhiteBalance(const char* method) {
    if (!GetImage()) return;
    // Qt stacks override cursors, so each set needs its restore; a return added between the two
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.SetMethod(method);
    (void)model_.ApplyWhiteBalance(*GetImage());
    model_.TakeReference(*GetImage());
    QApplication::restoreOverrideCursor();
    UpdateColor(true);
}

void CDlgColorLevelBalance::onPreviewSwitch(bool on) {
    // Switching on needs no restoring, and without an earlier preview request this handler leaves
    // the levels as they are, even after the dialog has been opened on an image.
    if (on || !previewed_ || !GetImage()) return;
    // The preview base may put the undo image back after this handler: both
    // get the opening levels.
    for (CZylImage* image : {GetImage().get(), GetUndoImage().get()}) {
        // Either pointer may be null; the other image is still restored.
        if (!image) continue;
        // An image with fewer than three planes gets only those it has: with one plane, just
        // entries 0 and 3 are used.
        for (int p = 0; p < std::min(image->GetPlanes(), 3); ++p)
            (void)image->SetLevel(p, opening_[static_cast<std::size_t>(p)], opening_[static_cast<std::size_t>(p) + 3]);
    }
    (void)SendMessageToView(lumivex::dcm::WM_UPDATE_PREVIEW, 0, 0);
}

void CDlgColorLevelBalance::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, ColorLevelBalanceModel::kSection);
}

int CDlgColorLevelBalance::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Without a usable undo image the image is its own source, so the model always gets a valid
    // reference.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    // If the copy step reports failure, the pass ends with 0 before the model has touched the
    // image.
    if (!lumivex::dlg::CopySourceOnce(*GetImage(), source, copied_)) return 0;
    model_.Apply(*GetImage(), *source, context, final);
    return 1;
}

int CDlgColorLevelBalance::ScriptProc(std::string& param) {
    // Three planes are required, and the test comes before the base class sees the parameter, so a
    // refused image leaves the script state alone.
    if (!GetImage() || GetImage()->GetPlanes() < 3) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    // The parameter has to be set before the white balance, which takes no arguments besides the
    // image and so depends on what the model holds.
    SetScriptParam(param);
    // The source is chosen by the same test as in ImageProc, so the balance and the reference are
    // applied to the image that ImageProc would read from.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    (void)model_.ApplyWhiteBalance(*source);
    model_.TakeReference(*source);
    return ReplayImageProc(param);
}

void CDlgColorLevelBalance::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorLevelBalanceModel::ScriptToCmd(script);
}

int CDlgColorLevelBalance::SetCmd() {
    // script_ must be filled first, since the display text is made from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
