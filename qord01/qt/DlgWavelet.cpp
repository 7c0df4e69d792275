/*
 * Controls a wavelet filter with a type, five depth percentages and a switch for the lowest
 * component, and previews it with a delay suited to the control used. Depth changes go into the
 * model at once but only arm a single-shot timer, so a burst of them ends in one preview. The
 * type, the switch and the reset button cancel a waiting preview and start one directly. The
 * filling_ flag stops the handlers while the code itself writes to the controls. ImageProc finally
 * runs the model and reports its failures to the user.
 */
#include "qord01/qt/DlgWavelet.h"

#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::PreviewDelay;
using lumivex::dlg::WaveletModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the id both as a property and as the object name, and returns the widget in its own type
// so that creation and assignment fit in one expression.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgWavelet::CDlgWavelet(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorPreviewDialog(kTemplate, parent), manager_(std::move(manager)) {
    setWindowTitle(Q("マルチバンド・ウェーブレット"));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new lumivex::CQorStatic(Q("種類(&F)："), this), 0, 0);
    type_ = WithId(new lumivex::CQorComboBox(this), kComboType);
    type_->addItem(Q("ハール"));
    // The list index is the stored type: 0 is Haar and index n - 1 is the entry N=n, up to 9 for
    // N=10. ReadControls and ShowValues clamp to this range.
    for (int n = 2; n <= 10; ++n) type_->addItem(Q("ドベシィ(N=") + QString::number(n) + Q(")"));
    grid->addWidget(type_, 0, 1, 1, 4);
    // Shared by controls that change in single steps. The waiting timer is stopped first, or it
    // would start a second preview for values this one already covers.
    auto immediate = [this] {
        if (filling_) return;
        delay_.Cancel();
        timer_->stop();
        ReadControls();
        CalcPreviewAmount();
        StartNow();
    };
    connect(type_, qOverload<int>(&QComboBox::activated), this, immediate);

    const char* captions[5] = {"深さ-1 (1:2)：", "深さ-2 (1:4)：", "深さ-3 (1:8)：", "深さ-4 (1:16)：",
                               "深さ-5 (1:32)："};
    for (int k = 0; k < 5; ++k) {
        const auto b = std::size_t(k);
        grid->addWidget(new lumivex::CQorStatic(Q(captions[k]), this), k + 1, 0);
        edit_[b] = WithId(new lumivex::CQorEdit(this), kEditDepth[k]);
        edit_[b]->setMaxLength(kEditChars);
        grid->addWidget(edit_[b], k + 1, 1);
        auto* spin = WithId(new lumivex::CDeltaSpin(this), kSpinDepth[k]);
        grid->addWidget(spin, k + 1, 2);
        slider_[b] = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderDepth[k]);
        slider_[b]->setRange(0, 500);
        grid->addWidget(slider_[b], k + 1, 3);
        grid->addWidget(new lumivex::CQorStatic(Q("%"), this), k + 1, 4);
        // Refreshes the sliders but not the fields, so the text is not rewritten while the user is
        // typing.
        connect(edit_[b], &QLineEdit::textEdited, this, [this, k] {
            if (filling_) return;
            delay_.Cancel();
            ReadControls();
            UpdateSliders();
            Arm(kEditDepth[k], delays_[0]);
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, b, k](int delta, bool) {
            if (filling_) return;
            delay_.Cancel();
            // Read first, so that the step starts from what the field shows now, including digits
            // typed just before.
            ReadControls();
            model_.depth[b] = WaveletModel::SpinDepth(model_.depth[b], delta);
            ShowValues();
            UpdateSliders();
            Arm(kSpinDepth[k], delays_[1]);
        });
        // Every scroll message re-arms, also while the thumb is dragged.
        connect(slider_[b], &QSlider::valueChanged, this, [this, b, k](int pos) {
            // UpdateSliders and ShowValues raise filling_, which ends the handler here. Without
            // that, moving a slider from code would rewrite the texts and arm the timer again.
            if (filling_) return;
            delay_.Cancel();
            ReadControls();
            model_.depth[b] = pos;
            ShowValues();
            Arm(kSliderDepth[k], delays_[2]);
        });
    }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    lowest_ = WithId(new lumivex::CQorCheckBox(Q("最低解像度成分を削除(&M)"), this), kCheckLowest);
    connect(lowest_, &QCheckBox::clicked, this, immediate);
    row->addWidget(lowest_, 1);
    auto* reset = WithId(new lumivex::CQorButton(Q("リセット(&R)"), this), kReset);
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    connect(reset, &QPushButton::clicked, this, [this] {
        delay_.Cancel();
        timer_->stop();
        model_.Reset();
        ShowValues();
        UpdateSliders();
        CalcPreviewAmount();
        StartNow();
    });
    row->addWidget(reset);
    layout->addLayout(row);
    // The click keeps the composition on screen only when the preview was
    // on before it.
    connect(PreviewCheckBox(), &QCheckBox::pressed, this, [this] {
        delay_.Cancel();
        timer_->stop();
        // The pressed signal comes before the box toggles, so IsPreView still gives the state
        // before the click.
        model_.composed = IsPreView() ? 1 : 0;
        ReadControls();
        CalcPreviewAmount();
    });
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgWavelet::~CDlgWavelet() = default;

bool CDlgWavelet::OnInitDialog() {
    (void)CQorPreviewDialog::OnInitDialog();
    model_.ClearCache();
    delay_.Cancel();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // StartNow refuses to work before this point.
    opened_ = true;
    ShowValues();
    UpdateSliders();
    CalcPreviewAmount();
    return true;
}

void CDlgWavelet::OnDestroy() {
    // Stopped before the base class takes the dialog down, so that no late timeout starts a
    // preview on it.
    delay_.Cancel();
    timer_->stop();
    CQorPreviewDialog::OnDestroy();
}

void CDlgWavelet::ReadControls() {
    // currentIndex is -1 when nothing is selected, which the clamp turns into 0.
    model_.type = std::clamp(type_->currentIndex(), 0, 9);
    model_.deleteLowest = lowest_->isChecked() ? 1 : 0;
    for (std::size_t k = 0; k < 5; ++k) {
        int v = model_.depth[k];
        lumivex::DDX_Int(true, edit_[k], v, 1, kEditChars);
        model_.depth[k] = v;
    }
}

void CDlgWavelet::ShowValues() {
    filling_ = true;
    type_->setCurrentIndex(std::clamp(model_.type, 0, 9));
    lowest_->setChecked(model_.deleteLowest != 0);
    for (std::size_t k = 0; k < 5; ++k) {
        // A text that already reads as the value stays as typed.
        int shown = model_.depth[k] + 1;
        if (!edit_[k]->text().isEmpty()) lumivex::DDX_Int(true, edit_[k], shown, 1, kEditChars);
        if (shown != model_.depth[k] || edit_[k]->text().isEmpty()) edit_[k]->setText(QString::number(model_.depth[k]));
    }
    filling_ = false;
}

void CDlgWavelet::UpdateSliders() {
    filling_ = true;
    for (std::size_t k = 0; k < 5; ++k) slider_[k]->setValue(WaveletModel::SliderPos(model_.depth[k]));
    filling_ = false;
}

void CDlgWavelet::CalcPreviewAmount() {
    const CZylImage* image = GetImage().get();
    // The band follows the image size; without an image it is 1.
    Preview().SetBand(image ? WaveletModel::PreviewAmount(image->GetWidth(), image->GetHeight()) : 1, 0);
}

void CDlgWavelet::StartNow() {
    if (!opened_ || !GetImage()) return;
    // Counts only the starts that pass the check above.
    ++previewStarts_;
    StartPreView();
}

// Starting a running QTimer again restarts its interval. With a delay of 300 ms, changes at 0 and
// 200 ms give a single timeout at 500 ms. delay_ remembers which control is waiting.
void CDlgWavelet::Arm(int id, int delayMs) {
    delay_.Arm(id, delayMs);
    timer_->start(delayMs);
}

void CDlgWavelet::OnTimer() {
    // Goes on only if the waiting entry is still valid; a cancelled one ends here without a
    // preview.
    if (!delay_.Fire(delay_.Pending())) return;
    CalcPreviewAmount();
    StartNow();
}

void CDlgWavelet::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, WaveletModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgWavelet::ImageProc(Context* context, int) {
    if (!GetImage()) return 0;
    // An undo image without planes is not usable as a source, so the current image then serves as
    // both source and target.
    CZylImage* undo = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::WaveletCalls real;
    const int ok = model_.Apply(*GetImage(), *undo, context, IsPreView() != 0, manager_, calls_ ? *calls_ : real);
    if (ok) return 1;
    // ESC pressed over the dialog while its preview computes is the
    // dialog's Cancel as well as the operation's: the dialog is closing,
    // and telling the user of the cancelled operation would only keep it.
    if (model_.message == WaveletModel::kMsgCancelled && Preview().PendingClose() == 2) return 0;
    // Only lack of memory and cancellation have a text. Other failures return 0 without a message.
    if (model_.message == WaveletModel::kMsgNoMemory)
        (void)lumivex::ShowMessage("メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)",
                                   lumivex::MB_OK);
    else if (model_.message == WaveletModel::kMsgCancelled)
        (void)lumivex::ShowMessage("処理がキャンセルされました。",
                                   lumivex::MB_OK | (model_.messageInfoIcon ? lumivex::MB_ICONINFORMATION : 0));
    return 0;
}

void CDlgWavelet::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgWavelet::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgWavelet::ScriptToCmd(std::string& script, std::string& display) {
    display = WaveletModel::ScriptToCmd(script);
}

int CDlgWavelet::SetCmd() {
    // Built before ScriptToCmd, which derives the display text from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
