/*
 * Removes hot and cool pixels from a batch of open images, with a switch and a threshold for each
 * kind. Every threshold appears both as a slider and as a text field; a change in either goes to
 * model_, and ShowThresholds then redraws both from there. The colour filter is set automatically
 * or by hand, with SelectPattern letting the model choose the combo row. DoDataExchange moves the
 * remaining state, and UpdateStatus enables controls from the model. DisableOwn and ResumeOwn lock
 * and unlock the dialog's own controls.
 */
#include "qordbt/qt/DlgBatchNoiseCut.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <locale>
#include <sstream>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The classic locale gives a decimal point on every system, which Parse relies on to read the text
// back. The stream keeps six significant digits, so 12.34567 is shown as 12.3457.
QString Number(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return QString::fromStdString(s.str());
}

// Reads the number at the start of the text and ignores what follows, so "12%" gives 12. Without a
// number it returns false and leaves v alone, which lets callers keep their last value.
bool Parse(const QString& text, double& v) {
    std::istringstream s(text.trimmed().toStdString());
    s.imbue(std::locale::classic());
    double x = 0;
    if (!(s >> x)) return false;
    v = x;
    return true;
}

}  // namespace

CDlgBatchNoiseCut::CDlgBatchNoiseCut(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager) {
    SetFrame(model_.Frame());
    setWindowTitle(Q("ホット/クールピクセル除去：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());
    addFile_->hide();  // the list holds open images only

    // Builds one threshold group and is called once for hot and once for cool pixels. The new
    // widgets are handed out through the reference parameters, which are bound to members of the
    // dialog.
    auto side = [this, layout](const char* check, int checkId, const char* label, int labelId, int sliderId, int editId,
                               int groupId, QCheckBox*& box, QSlider*& slider, QLineEdit*& edit,
                               std::vector<QWidget*>& controls) {
        auto* group = WithControlId(new lumivex::CQorGroupBox(QString(), this), groupId);
        auto* grid = new QGridLayout(group);
        box = WithControlId(new lumivex::CQorCheckBox(Q(check), group), checkId);
        grid->addWidget(box, 0, 0, 1, 4);
        auto* caption = WithControlId(new lumivex::CQorStatic(Q(label), group), labelId);
        slider = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, group), sliderId);
        // The slider moves in whole percent, while the text field can also hold a fraction.
        slider->setRange(0, 100);
        edit = WithControlId(new lumivex::CQorEdit(group), editId);
        edit->setMaxLength(7);
        // Read as typed, so the check at OK refuses a threshold without a
        // number, which would otherwise keep the last one without a word.
        lumivex::MarkNumberField(edit, true);
        edit->setMaximumWidth(70);
        auto* percent = WithControlId(new lumivex::CQorStatic(Q("%"), group), editId + 2);
        grid->addWidget(caption, 1, 0);
        grid->addWidget(slider, 1, 1);
        grid->addWidget(edit, 1, 2);
        grid->addWidget(percent, 1, 3);
        // The check box is left out on purpose of this list: UpdateStatus disables the listed
        // widgets when the box is off, and the box must stay usable to turn them on again.
        controls = {caption, slider, edit, percent};
        layout->addWidget(group);
        connect(box, &QCheckBox::clicked, this, [this] {
            (void)DoDataExchange(true);
            UpdateStatus();
        });
    };
    side("ホットピクセル(&O)：", kChkHot, "しきい値(&R)：", 1108, kSldHot, kEdtHot, 1106, hot_, hotSlider_, hotEdit_,
         hotControls_);
    side("クールピクセル(&C)：", kChkCool, "しきい値(&T)：", 1115, kSldCool, kEdtCool, 1113, cool_, coolSlider_,
         coolEdit_, coolControls_);
    connect(hotSlider_, &QSlider::valueChanged, this, [this](int v) {
        // ShowThresholds moves the sliders itself. Without this test, a typed 12.5 would come back
        // from the slider as a whole number and replace the exact value.
        if (showing_) return;
        model_.m_dThresholdHot = v;
        ShowThresholds();
    });
    connect(coolSlider_, &QSlider::valueChanged, this, [this](int v) {
        if (showing_) return;
        model_.m_dThresholdCool = v;
        ShowThresholds();
    });
    for (auto [edit, value] :
         {std::pair{&hotEdit_, &model_.m_dThresholdHot}, std::pair{&coolEdit_, &model_.m_dThresholdCool}}) {
        // Plain local pointers are made because a lambda cannot portably capture structured
        // bindings before C++20. Both point to members, so they stay valid after the loop.
        QLineEdit* e = *edit;
        double* target = value;
        // textEdited is sent for the user's typing and not for setText, so the update below does
        // not call this handler again.
        connect(e, &QLineEdit::textEdited, this, [this, e, target] {
            double v = 0;
            // An empty field or a lone minus sign changes nothing yet, and the model keeps its
            // last threshold.
            if (!Parse(e->text(), v)) return;
            *target = BatchNoiseCut::ClampThreshold(v);
            ShowThresholds();
        });
    }

    auto* filter = WithControlId(new lumivex::CQorGroupBox(QString(), this), 1120);
    auto* row = new QHBoxLayout(filter);
    cfa_ = WithControlId(new lumivex::CQorCheckBox(Q("カラーフィルタ(&F)："), filter), kChkCFA);
    auto_ = WithControlId(new lumivex::CQorRadioButton(Q("自動"), filter), kRdAuto);
    manual_ = WithControlId(new lumivex::CQorRadioButton(Q("手動"), filter), kRdManual);
    pattern_ = WithControlId(new lumivex::CQorComboBox(filter), kCmbPattern);
    // The combo is filled when the dialog opens, after its first size: it
    // keeps the width of its longest pattern, and the dialog grows for it.
    pattern_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    for (QWidget* w : std::initializer_list<QWidget*>{cfa_, auto_, manual_, pattern_}) row->addWidget(w);
    layout->addWidget(filter);
    connect(cfa_, &QCheckBox::clicked, this, [this] {
        (void)DoDataExchange(true);
        UpdateStatus();
    });
    // Switching between automatic and manual can call for another pattern, so the combo row is
    // chosen anew once the model knows the mode.
    for (QRadioButton* r : {auto_, manual_})
        connect(r, &QRadioButton::clicked, this, [this] {
            (void)DoDataExchange(true);
            UpdateStatus();
            SelectPattern();
        });
    // activated is sent only for a choice by the user, so the row set by SelectPattern does not
    // end up here.
    connect(pattern_, qOverload<int>(&QComboBox::activated), this, [this] {
        (void)DoDataExchange(true);
        UpdateStatus();
    });
    layout->addWidget(CreateButtonBox(true));
}

CDlgBatchNoiseCut::~CDlgBatchNoiseCut() = default;

void CDlgBatchNoiseCut::ShowThresholds() {
    // The flag is for the sliders, whose valueChanged also fires when they are moved from code.
    showing_ = true;
    hotEdit_->setText(Number(model_.m_dThresholdHot));
    coolEdit_->setText(Number(model_.m_dThresholdCool));
    hotSlider_->setValue(BatchNoiseCut::SliderPosition(model_.m_dThresholdHot));
    coolSlider_->setValue(BatchNoiseCut::SliderPosition(model_.m_dThresholdCool));
    showing_ = false;
}

void CDlgBatchNoiseCut::SelectPattern() {
    std::vector<std::string> texts;
    for (int i = 0; i < pattern_->count(); ++i) texts.push_back(pattern_->itemText(i).toStdString());
    // The model receives the row texts and the current row and answers with the row to show, so
    // the combo order need not be known here.
    const int index = model_.CFAToComboIndex(texts, pattern_->currentIndex());
    pattern_->setCurrentIndex(index);
}

bool CDlgBatchNoiseCut::DoDataExchange(bool save) {
    if (save) {
        model_.m_bHot = hot_->isChecked() ? 1 : 0;
        model_.m_bCool = cool_->isChecked() ? 1 : 0;
        model_.m_bCFA = cfa_->isChecked() ? 1 : 0;
        // Despite its name, m_nCFAAuto is 1 for manual and 0 for automatic.
        model_.m_nCFAAuto = manual_->isChecked() ? 1 : 0;
        double v = 0;
        // A field without a number leaves the model's threshold as it was.
        if (Parse(hotEdit_->text(), v)) model_.m_dThresholdHot = v;
        if (Parse(coolEdit_->text(), v)) model_.m_dThresholdCool = v;
        // The pattern comes from the combo only while it is chosen by hand.
        if (model_.m_nCFAAuto == 1 && pattern_->currentIndex() >= 0)
            (void)model_.GetCFA(pattern_->currentText().toStdString());
    } else {
        hot_->setChecked(model_.m_bHot != 0);
        cool_->setChecked(model_.m_bCool != 0);
        cfa_->setChecked(model_.m_bCFA != 0);
        auto_->setChecked(model_.m_nCFAAuto == 0);
        manual_->setChecked(model_.m_nCFAAuto == 1);
        ShowThresholds();
    }
    return true;
}

bool CDlgBatchNoiseCut::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    model_.SetDialogImage(GetImage().get());
    {
        const QSignalBlocker block(pattern_);
        pattern_->clear();
        for (const auto& t : model_.ComboTexts()) pattern_->addItem(QString::fromStdString(t));
    }
    SelectPattern();
    if (GetImage()) {
        // A detected pattern other than GMYC switches the colour filter on. Nothing here switches
        // it off, so a setting that was already on stays on when no pattern is found.
        CFAPattern found = CFAPattern::NONE;
        if (lumivex::LentImage<CImgInformation>(*GetImage())->GetAutoCFA(&found) && found != CFAPattern::NONE &&
            found != CFAPattern::GMYC)
            model_.m_bCFA = 1;
    }
    // No control shows the radius; it is set to 1 at each opening, whatever the model held before.
    model_.m_dRadius = 1;
    (void)DoDataExchange(false);
    // Chosen a second time because m_bCFA may have changed since the first, and because loading
    // the controls does not set the combo.
    SelectPattern();
    UpdateStatus();
    return focus;
}

void CDlgBatchNoiseCut::UpdateRegistry(int bSave, const char* section) {
    BatchDialogBase::UpdateRegistry(bSave, section ? section : BatchNoiseCut::kPositionSection);
    // Saving first reads the controls, so the registry gets what is on screen. hot_ stands for the
    // controls having been built.
    if (bSave && hot_) (void)DoDataExchange(true);
    model_.UpdateRegistry(bSave);
}

void CDlgBatchNoiseCut::UpdateStatus() {
    if (frame_->IsProcessing()) return;
    for (QWidget* w : hotControls_) w->setEnabled(model_.m_bHot != 0);
    for (QWidget* w : coolControls_) w->setEnabled(model_.m_bCool != 0);
    const auto e = model_.UpdateFilter();
    cfa_->setEnabled(e.option);
    auto_->setEnabled(e.automatic);
    manual_->setEnabled(e.manual);
    pattern_->setEnabled(e.pattern);
    // The radio buttons are shown again from the model after UpdateFilter. setChecked sends no
    // clicked signal, so their handler does not run.
    auto_->setChecked(model_.m_nCFAAuto == 0);
    manual_->setChecked(model_.m_nCFAAuto == 1);
    BatchDialogBase::UpdateStatus();
}

void CDlgBatchNoiseCut::DisableOwn() {
    for (QWidget* w : std::initializer_list<QWidget*>{hot_, cool_, cfa_, auto_, manual_, pattern_})
        w->setEnabled(false);
    for (QWidget* w : hotControls_) w->setEnabled(false);
    for (QWidget* w : coolControls_) w->setEnabled(false);
}

void CDlgBatchNoiseCut::ResumeOwn() {
    // UpdateStatus never enables these two boxes, so they are turned on here. The other controls
    // get their state from the model, and only if the frame is no longer processing, since
    // UpdateStatus returns early until then.
    hot_->setEnabled(true);
    cool_->setEnabled(true);
    UpdateStatus();
}

}  // namespace lumivex::bt
