/*
 * Sets up removal of hot and cool pixels, each with its own switch and threshold, plus an optional
 * colour filter pattern that is detected or chosen by hand. Handlers usually pull the widgets into
 * model_ with ReadControls, adjust the value, push it back with ShowValues or UpdateStatus, and
 * call Changed for a preview. The flag filling_ marks changes made by the code itself, so handlers
 * ignore them. OnInitDialog must open the model before the pattern list and the widgets can be
 * filled.
 */
#include "qord01/qt/DlgNoiseCut.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::HotCoolPixelModel;

namespace {

// Limits what can be typed and is also passed to DDX_Double, so the field and the conversion agree
// on the length.
constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* Named(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    // UpdateStatus finds widgets by this name, so a control that it enables or disables has to be
    // created through Named.
    widget->setObjectName(QString::number(id));
    return widget;
}

double Read(QLineEdit* e) {
    // The start value gives a defined result of 0 if the conversion stores nothing.
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

void Show(QLineEdit* e, double v) {
    // Text that already reads as v is left alone, so a user who types 5.0 keeps it instead of
    // seeing it rewritten under the cursor. An empty field skips this test, so a value of 0
    // appears as "0" and not as a blank.
    if (!e->text().isEmpty() && Read(e) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 1, kEditChars);
}

}  // namespace

CDlgNoiseCut::CDlgNoiseCut(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("ホット/クールピクセル除去"));
    auto* layout = new QVBoxLayout(this);
    // Builds one threshold group and stores its widgets through the reference parameters, which
    // are bound to members. The signal handlers inside capture this and isHot by value, because
    // the locals and references seen by the outer lambda are gone once the constructor returns.
    auto side = [&](int groupId, int checkId, const char* check, int labelId, const char* label, int editId, int spinId,
                    int unitId, int sliderId, QCheckBox*& on, QLineEdit*& edit, QSlider*& slider, bool isHot) {
        auto* box = Named(new lumivex::CQorGroupBox(QString(), this), groupId);
        auto* grid = new QGridLayout(box);
        on = Named(new lumivex::CQorCheckBox(Q(check), box), checkId);
        grid->addWidget(on, 0, 0, 1, 4);
        grid->addWidget(Named(new lumivex::CQorStatic(Q(label), box), labelId), 1, 0);
        edit = Named(new lumivex::CQorEdit(box), editId);
        edit->setMaxLength(kEditChars);
        grid->addWidget(edit, 1, 1);
        auto* spin = Named(new lumivex::CDeltaSpin(box), spinId);
        grid->addWidget(spin, 1, 2);
        grid->addWidget(Named(new lumivex::CQorStatic(Q("%"), box), unitId), 1, 3);
        slider = Named(new lumivex::CQorSlider(Qt::Horizontal, box), sliderId);
        slider->setRange(0, 100);
        slider->setMinimumWidth(200);
        grid->addWidget(slider, 2, 0, 1, 4);
        layout->addWidget(box);
        connect(on, &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            UpdateStatus();
            Changed();
        });
        connect(edit, &QLineEdit::textEdited, this, [this, isHot] {
            if (filling_) return;
            ReadControls();
            // The reference is taken after ReadControls has stored the raw number, so Clamp works
            // on what was just typed. The spin handler relies on the same order to step from the
            // text in the field.
            double& v = isHot ? model_.hot : model_.cool;
            v = HotCoolPixelModel::Clamp(v);
            ShowValues();
            Changed();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, isHot](int delta, bool) {
            if (filling_) return;
            ReadControls();
            double& v = isHot ? model_.hot : model_.cool;
            v = HotCoolPixelModel::Spin(v, delta);
            ShowValues();
            Changed();
        });
        connect(slider, &QSlider::valueChanged, this, [this, isHot](int pos) {
            // Needed because setValue also emits valueChanged. With a threshold of 12.5,
            // ShowValues puts a whole number on the slider, and without this test that number
            // would be written back over the 12.5. ReadControls is not called here, as the edit
            // still holds the old text.
            if (filling_) return;
            (isHot ? model_.hot : model_.cool) = pos;
            ShowValues();
            Changed();
        });
    };
    side(kGroupHot, kCheckHot, "ホットピクセル(&O)：", kLabelHot, "しきい値(&R)：", kEditHot, kSpinHot, kUnitHot,
         kSliderHot, hotOn_, hot_, hotSlider_, true);
    side(kGroupCool, kCheckCool, "クールピクセル(&C)：", kLabelCool, "しきい値(&T)：", kEditCool, kSpinCool, kUnitCool,
         kSliderCool, coolOn_, cool_, coolSlider_, false);

    auto* cfa = Named(new lumivex::CQorGroupBox(QString(), this), kGroupCfa);
    auto* grid = new QGridLayout(cfa);
    cfaOn_ = Named(new lumivex::CQorCheckBox(Q("カラーフィルタ(&F)："), cfa), kCheckCfa);
    grid->addWidget(cfaOn_, 0, 0, 1, 2);
    auto_ = Named(new lumivex::CQorRadioButton(Q("自動："), cfa), kRadioAuto);
    detected_ = Named(new lumivex::CQorStatic(QString(), cfa), kDetected);
    detected_->setMinimumWidth(120);
    manual_ = Named(new lumivex::CQorRadioButton(Q("手動："), cfa), kRadioManual);
    pattern_ = Named(new lumivex::CQorComboBox(cfa), kComboPattern);
    auto* radios = new QButtonGroup(this);
    radios->addButton(auto_, 0);
    radios->addButton(manual_, 1);
    grid->addWidget(auto_, 1, 0);
    grid->addWidget(detected_, 1, 1);
    grid->addWidget(manual_, 2, 0);
    grid->addWidget(pattern_, 2, 1);
    layout->addWidget(cfa);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(cfaOn_), static_cast<QAbstractButton*>(auto_),
                               static_cast<QAbstractButton*>(manual_)})
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            UpdateStatus();
            Changed();
        });
    // The choice of pattern does not affect which controls are enabled, so UpdateStatus is not
    // needed here.
    connect(pattern_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (filling_) return;
        ReadControls();
        Changed();
    });
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgNoiseCut::~CDlgNoiseCut() = default;

lumivex::dlg::HotCoolCalls& CDlgNoiseCut::Calls() { return calls_ ? *calls_ : real_; }

bool CDlgNoiseCut::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // Must come first: the rows and the detected text shown below are taken from the model after
    // this call. The list has to be filled before ShowValues, since setCurrentIndex cannot select
    // an entry that is not there yet.
    model_.Open(GetImage().get(), Calls());
    filling_ = true;
    pattern_->clear();
    for (const auto& row : model_.rows) pattern_->addItem(Q(row.text));
    detected_->setText(Q(model_.detectedText.c_str()));
    filling_ = false;
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    UpdateStatus();
    CZylImage* image = GetImage().get();
    // An image with a non-zero allocation policy gets its own band setting, which depends on
    // whether it is a honeycomb image. Other images keep what the base class set.
    if (image && int(image->GetAllocationPolicy()) != 0) {
        if (image->IsHoneyCombImage())
            Preview().SetBand(lumivex::PreviewDialogCore::kBandFactor, 0);
        else
            Preview().SetBand(512, 1);
    }
    opened_ = true;
    return focus;
}

void CDlgNoiseCut::ReadControls() {
    model_.hotOn = hotOn_->isChecked() ? 1 : 0;
    model_.hot = Read(hot_);
    model_.coolOn = coolOn_->isChecked() ? 1 : 0;
    model_.cool = Read(cool_);
    model_.cfaOn = cfaOn_->isChecked() ? 1 : 0;
    // Anything but a checked automatic radio counts as manual, so cfaChoice is 0 or 1 and no other
    // value.
    model_.cfaChoice = auto_->isChecked() ? 0 : 1;
    model_.SelectCombo(pattern_->currentIndex());
}

void CDlgNoiseCut::ShowValues() {
    // Stays set until all widgets are written. A handler that ran halfway would call ReadControls
    // and copy stale widgets over the model values not yet shown.
    filling_ = true;
    hotOn_->setChecked(model_.hotOn != 0);
    Show(hot_, model_.hot);
    hotSlider_->setValue(HotCoolPixelModel::SliderPos(model_.hot));
    coolOn_->setChecked(model_.coolOn != 0);
    Show(cool_, model_.cool);
    coolSlider_->setValue(HotCoolPixelModel::SliderPos(model_.cool));
    cfaOn_->setChecked(model_.cfaOn != 0);
    (model_.cfaChoice ? manual_ : auto_)->setChecked(true);
    pattern_->setCurrentIndex(model_.ComboIndex());
    filling_ = false;
}

void CDlgNoiseCut::UpdateStatus() {
    for (int id : {kLabelHot, kEditHot, kSpinHot, kUnitHot, kSliderHot})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(model_.hotOn != 0);
    for (int id : {kLabelCool, kEditCool, kSpinCool, kUnitCool, kSliderCool})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(model_.coolOn != 0);
    const CZylImage* image = GetImage().get();
    // On a colour image the whole filter group is disabled and the rest is skipped. The model
    // keeps its cfaOn value, as this method changes widgets and not settings.
    if (image && image->IsColor()) {
        for (QWidget* w :
             {static_cast<QWidget*>(cfaOn_), static_cast<QWidget*>(auto_), static_cast<QWidget*>(detected_),
              static_cast<QWidget*>(manual_), static_cast<QWidget*>(pattern_)})
            w->setEnabled(false);
        return;
    }
    const bool on = model_.cfaOn != 0;
    const bool autoUsable = image && model_.AutoUsable(*image, Calls());
    auto_->setEnabled(autoUsable && on);
    detected_->setEnabled(autoUsable && on);
    manual_->setEnabled(on);
    // The list needs both the filter switch and the manual choice. With cfaOn 1 and cfaChoice 0
    // the manual radio can be clicked but the list stays disabled until it is.
    pattern_->setEnabled(on && model_.cfaChoice == 1);
    cfaOn_->setEnabled(true);
}

void CDlgNoiseCut::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgNoiseCut::OnOK() {
    ReadControls();
    // With both corrections off there is nothing to apply, so the user gets a message and the
    // dialog stays open: the base class OnOK is not reached and no settings are saved.
    if (!model_.hotOn && !model_.coolOn) {
        (void)lumivex::ShowMessage("クールピクセル及びホットピクセル補正のいずれも選択されていません。",
                                   lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        return;
    }
    model_.UpdateRegistry(1);
    CQorPreviewDialog::OnOK();
}

void CDlgNoiseCut::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, HotCoolPixelModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgNoiseCut::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Takes the undo image if it has planes and the current image otherwise. The early return
    // above ensures that source is not null.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    return model_.Apply(*GetImage(), source, context, final, Calls());
}

void CDlgNoiseCut::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgNoiseCut::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgNoiseCut::ScriptToCmd(std::string& script, std::string& display) {
    display = HotCoolPixelModel::ScriptToCmd(script);
}

int CDlgNoiseCut::SetCmd() {
    // The colour flag is false when there is no image, so the line can still be built.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
