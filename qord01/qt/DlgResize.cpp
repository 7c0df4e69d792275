/*
 * Lets the user enter a new canvas size and an arrangement, and hands both to a ResizeModel that
 * does the image work. DoDataExchange moves the two sizes between the edits and the model, raising
 * anything below 1 on the way in; the arrangement travels separately, set in OnInitDialog and read
 * back in OnOK. A fresh dialog without parameters starts from the image's own size. On replay
 * SetScriptParam fills the same model, and AfterScriptProc tells the document that the size has
 * changed.
 */
#include "qord01/qt/DlgResize.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdio>

using lumivex::dlg::ResizeModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorSpinButton* MakeSpin(QWidget* parent, int id) {
    auto* spin = WithControlId(new lumivex::CQorSpinButton(parent), id);
    // The spin serves as a pair of step buttons: it rests at 0 and a click moves it to 1 or -1,
    // which the handler reads as a direction and then clears.
    spin->setRange(-1, 1);
    spin->setValue(0);
    spin->setFixedWidth(18);
    return spin;
}

QString Pixels(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%5d", value);
    return QString::fromLatin1(text) + Q("ピクセル");
}

}  // namespace

CDlgResize::CDlgResize(QWidget* parent) : CQorImageDialog(8007, parent) {
    setWindowTitle(Q("画像サイズ"));
    applyMask_ = 0;  // the canvas changes: no blend with the source
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    width_ = WithControlId(new lumivex::CQorEdit(this), kEditWidth);
    height_ = WithControlId(new lumivex::CQorEdit(this), kEditHeight);
    width_->setMaxLength(7);
    height_->setMaxLength(7);
    spinWidth_ = MakeSpin(this, kSpinWidth);
    spinHeight_ = MakeSpin(this, kSpinHeight);
    grid->addWidget(new lumivex::CQorStatic(Q("幅(&X)："), this), 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(spinWidth_, 0, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("高さ(&Y)："), this), 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->addWidget(spinHeight_, 1, 2);
    layout->addLayout(grid);
    auto* current = WithControlId(new lumivex::CQorGroupBox(Q("現在："), this), 2128);
    auto* currentLayout = new QVBoxLayout(current);
    currentWidth_ = WithControlId(new lumivex::CQorStatic(QString(), current), kCurrentWidth);
    currentHeight_ = WithControlId(new lumivex::CQorStatic(QString(), current), kCurrentHeight);
    currentLayout->addWidget(currentWidth_);
    currentLayout->addWidget(currentHeight_);
    layout->addWidget(current);
    auto* arrangeRow = new QHBoxLayout;
    arrangeRow->addWidget(new lumivex::CQorStatic(Q("配置："), this));
    arrange_ = WithControlId(new lumivex::CArrangeBox(this), kArrange);
    arrangeRow->addWidget(arrange_);
    arrangeRow->addStretch(1);
    layout->addLayout(arrangeRow);
    layout->addWidget(CreateButtonBox(true));
    const auto step = [this](QSpinBox* spin, int id, int v) {
        if (!v) return;
        {
            // Without the reset a second click the same way would find the value already at the
            // end of its range. The blocker keeps the reset from calling this handler again, and
            // its scope ends before OnDeltapos runs.
            const QSignalBlocker quiet(spin);
            spin->setValue(0);
        }
        // The sign is turned round: an up click gives v = 1 and sends -1, which is the delta that
        // ResizeModel::Spin receives.
        OnDeltapos(id, v > 0 ? -1 : 1);
    };
    connect(spinWidth_, &QSpinBox::valueChanged, this, [this, step](int v) { step(spinWidth_, kSpinWidth, v); });
    connect(spinHeight_, &QSpinBox::valueChanged, this, [this, step](int v) { step(spinHeight_, kSpinHeight, v); });
    // A size below 1 reads as 1; the text stays as typed.
    connect(width_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
    connect(height_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
}

CDlgResize::~CDlgResize() = default;

void CDlgResize::UpdateRegistry(int bSave, const char*) {
    CQorImageDialog::UpdateRegistry(bSave, ResizeModel::kSection);
}

bool CDlgResize::OnInitDialog() {
    // The base reads an edited step's line and then the history's values;
    // a fresh dialog starts from the image's size.
    const bool focus = CQorImageDialog::OnInitDialog();
    const CZylImage* image = GetImage().get();
    if (image && fresh_ && !HasParameters()) {
        model_.width = image->GetWidth();
        model_.height = image->GetHeight();
    }
    if (image) {
        currentWidth_->setText(Pixels(image->GetWidth()));
        currentHeight_->setText(Pixels(image->GetHeight()));
    }
    // This default needs no image, unlike the size above, and has to be in the model before the
    // arrange box is set from it below.
    if (fresh_ && !HasParameters()) model_.align = 4;
    (void)DoDataExchange(false);
    (void)arrange_->CustomSetArrangeBoxPos(model_.align, 1);
    return focus;
}

bool CDlgResize::DoDataExchange(bool save) {
    if (save) {
        lumivex::DDX_Int(true, width_, model_.width, 0, 7);
        lumivex::DDX_Int(true, height_, model_.height, 0, 7);
        // A typed 0 becomes 1 in the model, while the edit goes on showing 0 until the next
        // writing exchange.
        if (model_.width < 1) model_.width = 1;
        if (model_.height < 1) model_.height = 1;
        return true;
    }
    lumivex::DDX_Int(false, width_, model_.width, 0, 7);
    lumivex::DDX_Int(false, height_, model_.height, 0, 7);
    return true;
}

void CDlgResize::OnDeltapos(int spin, int delta) {
    (void)DoDataExchange(true);
    // Both edits have just been read, so the step starts from the typed text and the write-back
    // does not lose what was typed for the other side. Any id other than kSpinWidth means the
    // height.
    int& value = spin == kSpinWidth ? model_.width : model_.height;
    value = ResizeModel::Spin(value, delta);
    (void)DoDataExchange(false);
}

void CDlgResize::OnOK() {
    (void)DoDataExchange(true);
    const CZylImage* image = GetImage().get();
    // The same size: nothing to do and nothing to record.
    if (image && model_.width == image->GetWidth() && model_.height == image->GetHeight() && !HasParameters()) {
        // Reached only without parameters: a step opened with them goes on to the base even when
        // its size equals the image's.
        OnCancel();
        return;
    }
    // DoDataExchange leaves the arrangement out, so it is taken from the box here, before the base
    // handles OK.
    model_.align = arrange_->CustomGetArrangeBoxPos();
    CQorImageDialog::OnOK();
}

void CDlgResize::SetImageParameters(const lumivex::ImageParameters* params) {
    if (params) model_.SetImageParameters(*params);
}

int CDlgResize::CheckValue() { return model_.Check(); }

int CDlgResize::ImageProc(Context*, int final) { return model_.Run(GetImage().get(), GetUndoImage().get(), final); }

void CDlgResize::SetScriptParam(std::string& param) {
    const CZylImage* image = GetImage().get();
    // Without an image the model is given a current size of 1 by 1.
    model_.SetScriptParam(param, image ? image->GetWidth() : 1, image ? image->GetHeight() : 1);
}

int CDlgResize::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, ResizeModel::kOperation); }

int CDlgResize::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int CDlgResize::AfterScriptProc() {
    // The base finishes first and its result is what gets returned; the size notice goes out
    // whatever that result is.
    const int ok = ImageDialogCore::AfterScriptProc();
    lumivex::dlg::NotifySizeChanged(GetDoc());
    return ok;
}

void CDlgResize::ScriptToCmd(std::string& script, std::string& display) { display = ResizeModel::ScriptToCmd(script); }

int CDlgResize::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
