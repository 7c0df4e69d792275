/*
 * Implements the matching and pen dialogs, the spin button they share, a combo box of CFA patterns
 * and the host through which other code opens the dialogs. A dialog keeps its values in members:
 * the host fills them before exec() and reads them back after OK. UpdateData(true) carries the
 * controls into the members and UpdateData(false) the members into the controls. The spin holds no
 * number of its own; it emits a delta, and the dialog lets its model work out the new value.
 */
#include "qordcm/qt/DlgHelperSettings.h"

#include "qorcst/Services.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/CfaPatternList.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/HelperDialogs.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Checks the button of the value (none for a value without one).
void SetChecked(QButtonGroup* group, int value) {
    // An exclusive group does not let its checked button be unchecked by itself, so the rule is
    // lifted for the loop. Otherwise a value without a button, such as -1, would leave the old
    // choice standing.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == value);
    group->setExclusive(true);
}

}  // namespace

// --- CDeltaSpin ---

CDeltaSpin::CDeltaSpin(QWidget* parent) : CQorSpinButton(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFixedWidth(18);
}

// The base version is not called, so the spin's own value and range play no part and the arrows
// never run into an end. One step up arrives as steps 1 and goes out as delta -1; a page key, ten
// steps at once, gives 10 or -10.
void CDeltaSpin::stepBy(int steps) {
    // The window's delta counts up as negative.
    if (steps != 0) emit deltaPos(-steps, shift_);
}

// The base class switches an arrow off at the end of the range. As the value here does not move,
// that arrow would stay dead.
QAbstractSpinBox::StepEnabled CDeltaSpin::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

// The Shift state is noted before the base handler runs, because that handler calls stepBy(),
// which has no event to ask. While a mouse button is held down, the repeated steps use the state
// from the press.
void CDeltaSpin::keyPressEvent(QKeyEvent* e) {
    shift_ = (e->modifiers() & Qt::ShiftModifier) != 0;
    CQorSpinButton::keyPressEvent(e);
}

void CDeltaSpin::mousePressEvent(QMouseEvent* e) {
    shift_ = (e->modifiers() & Qt::ShiftModifier) != 0;
    CQorSpinButton::mousePressEvent(e);
}

void CDeltaSpin::wheelEvent(QWheelEvent* e) {
    shift_ = (e->modifiers() & Qt::ShiftModifier) != 0;
    CQorSpinButton::wheelEvent(e);
}

// --- CDlgMatching ---

CDlgMatching::CDlgMatching(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("画像マッチング設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(Q("ずれの最大(&G)："), this));
    gap_ = WithControlId(new CQorEdit(this), MatchingDialogModel::kEditGap);
    spin_ = WithControlId(new CDeltaSpin(this), MatchingDialogModel::kSpinGap);
    row->addWidget(gap_);
    row->addWidget(spin_);
    row->addWidget(new CQorStatic(Q("ピクセル"), this));
    layout->addLayout(row);
    subPixel_ =
        WithControlId(new CQorCheckBox(Q("サブピクセル移動で計算(&S)"), this), MatchingDialogModel::kCheckSubPixel);
    layout->addWidget(subPixel_);
    layout->addWidget(CreateButtonBox(true));
    connect(spin_, &CDeltaSpin::deltaPos, this, &CDlgMatching::OnDeltaposMtcSpnGap);
}

CDlgMatching::~CDlgMatching() = default;

// Judges the member and not the text in the field, so UpdateData(true) has to run first for a
// typed value to count. An invalid value brings up the model's message and gives 0.
int CDlgMatching::CheckValue() {
    if (MatchingDialogModel::IsValid(m_nMaxGap)) return 1;
    (void)ShowMessage(MatchingDialogModel::InvalidMessage(), 0);
    return 0;
}

void CDlgMatching::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\Matching");
}

void CDlgMatching::UpdateData(bool save) {
    if (save) {
        m_bSubPixel = subPixel_->isChecked() ? 1 : 0;
    } else {
        subPixel_->setChecked(m_bSubPixel != 0);
    }
    // The field takes part in both directions, with negative numbers off and a limit of 7.
    DDX_Int(save, gap_, m_nMaxGap, 0, 7);
}

// Reading first makes the step start from what the user has typed, not from the value last written
// to the field.
void CDlgMatching::OnDeltaposMtcSpnGap(int delta, bool shift) {
    UpdateData(true);
    m_nMaxGap = MatchingDialogModel::Spin(m_nMaxGap, delta, shift);
    UpdateData(false);
}

bool CDlgMatching::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // The members set by the host before exec() become visible here, once the controls are
    // attached.
    UpdateData(false);
    return focus;
}

void CDlgMatching::accept() {
    // The check must exist before UpdateData(true) reads the field. If the entry is refused, the
    // base accept() is not reached and the dialog stays open.
    const NumberEntryCheck entries;
    UpdateData(true);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- CDlgSetPen ---

CDlgSetPen::CDlgSetPen(QWidget* parent) : CQorDialog(kTemplate, parent) {
    using P = PenDialogModel;
    setWindowTitle(Q("ペンの設定"));
    auto* layout = new QVBoxLayout(this);

    auto* typeBox = WithControlId(new CQorGroupBox(Q("形式(&T)："), this), P::kGroupType);
    auto* typeLayout = new QGridLayout(typeBox);
    type_ = new QButtonGroup(this);
    const char* types[] = {"前景色", "背景色", "平均値", "中央値"};
    // The index serves twice: as the offset from kRadioFore, so the four control ids must follow
    // one another, and as the button's id in the group, so checkedId() is directly the pen type.
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new CQorRadioButton(Q(types[i]), typeBox), P::kRadioFore + i);
        type_->addButton(b, i);
        typeLayout->addWidget(b, i, 0);
        connect(b, &QAbstractButton::clicked, this, &CDlgSetPen::UpdateStatus);
    }
    auto* strengthRow = new QHBoxLayout;
    strengthRow->addWidget(WithControlId(new CQorStatic(Q("強さ："), typeBox), P::kLabelStrength));
    strength_ = WithControlId(new CQorEdit(typeBox), P::kEditStrength);
    spin_ = WithControlId(new CDeltaSpin(typeBox), P::kSpinStrength);
    strengthRow->addWidget(strength_);
    strengthRow->addWidget(spin_);
    // Row 2 is that of the third radio button, the mean, to which the strength belongs.
    typeLayout->addLayout(strengthRow, 2, 1);
    layout->addWidget(typeBox);

    // Builds one radius box with three sizes numbered 0 to 2 and hands the new group back through
    // the reference, so one piece of code fills both meanR_ and medianR_.
    auto radius = [this, layout](int groupId, int firstId, QButtonGroup*& group) {
        auto* box = WithControlId(new CQorGroupBox(Q("半径："), this), groupId);
        auto* row = new QHBoxLayout(box);
        group = new QButtonGroup(this);
        const char* sizes[] = {"小", "中", "大"};
        for (int i = 0; i < 3; ++i) {
            auto* b = WithControlId(new CQorRadioButton(Q(sizes[i]), box), firstId + i);
            group->addButton(b, i);
            row->addWidget(b);
        }
        layout->addWidget(box);
    };
    radius(P::kGroupMeanR, P::kRadioMeanSmall, meanR_);
    radius(P::kGroupMedianR, P::kRadioMedianSmall, medianR_);
    layout->addWidget(CreateButtonBox(true));
    // The pen model's step has no use for the Shift state, so it is dropped here.
    connect(spin_, &CDeltaSpin::deltaPos, this, [this](int delta, bool) { OnDeltaposStpSpnMeanStrong(delta); });
}

CDlgSetPen::~CDlgSetPen() = default;

void CDlgSetPen::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\SetPen");
}

// A group without a checked button reads as -1, and SetChecked() turns -1 back into no checked
// button, so an unset choice survives the round trip.
void CDlgSetPen::UpdateData(bool save) {
    if (save) {
        m_nPenType = type_->checkedId();
        m_nMeanR = meanR_->checkedId();
        m_nMedianR = medianR_->checkedId();
    } else {
        SetChecked(type_, m_nPenType);
        SetChecked(meanR_, m_nMeanR);
        SetChecked(medianR_, m_nMedianR);
    }
    DDX_Double(save, strength_, m_dMeanStrong, 0, 7);
}

// Starts by reading the whole dialog, since the enabling depends on the type just clicked. Ids
// without a control are passed over.
void CDlgSetPen::UpdateStatus() {
    UpdateData(true);
    for (int id : PenDialogModel::MeanControls())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(PenDialogModel::IsEnabled(id, m_nPenType));
    for (int id : PenDialogModel::MedianControls())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(PenDialogModel::IsEnabled(id, m_nPenType));
}

void CDlgSetPen::OnDeltaposStpSpnMeanStrong(int delta) {
    UpdateData(true);
    m_dMeanStrong = PenDialogModel::Spin(m_dMeanStrong, delta);
    UpdateData(false);
}

bool CDlgSetPen::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // This must come before UpdateStatus(), which reads the controls into the members and would
    // otherwise replace the host's values with the state of the untouched controls.
    UpdateData(false);
    UpdateStatus();
    return focus;
}

void CDlgSetPen::accept() {
    const NumberEntryCheck entries;
    UpdateData(true);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- CQorComboBoxCFA ---

CQorComboBoxCFA::CQorComboBoxCFA(QWidget* parent) : CQorComboBox(parent) {}

// Rebuilds the list for the image; a null image counts as neither Bayer nor honeycomb, and
// honeycomb is only asked about when the image is not Bayer. Clearing first keeps repeated calls
// from piling up entries.
CFAPattern CQorComboBoxCFA::MakeCmbList(const std::shared_ptr<CZylImage>& image) {
    clear();
    const bool bayer = image && image->IsBayerImage();
    const bool honeycomb = image && !bayer && image->IsHoneyCombImage();
    for (const std::string& text : CfaPatternList::MakeList(bayer, honeycomb, m_Pattern))
        addItem(QString::fromStdString(text));
    return m_Pattern;
}

// Looks the current pattern up by its exact text. If the list lacks it, the index found earlier is
// kept and returned.
int CQorComboBoxCFA::GetCmbIndex() {
    const int i = findText(QString::fromStdString(CfaPatternList::TextOf(m_Pattern)), Qt::MatchExactly);
    if (i >= 0) m_nIndex = i;
    return m_nIndex;
}

// Returns 0 for no selection or a text without a pattern, and then leaves both m_Pattern and the
// caller's value as they were. The pointer may be null when only the member has to be updated.
int CQorComboBoxCFA::GetCFAPatern(CFAPattern* pattern) {
    if (currentIndex() < 0) return 0;
    CFAPattern found{};
    if (!CfaPatternList::PatternOf(currentText().toStdString(), &found)) return 0;
    m_Pattern = found;
    if (pattern) *pattern = found;
    return 1;
}

// --- The dialog host ---

namespace {

class DialogFaces : public HelperDialogHost {
public:
    std::int64_t Matching(MatchingDialogValues& v) override {
        CDlgMatching dlg(QApplication::activeWindow());
        dlg.m_nMaxGap = v.gap, dlg.m_bSubPixel = v.subPixel;
        const int r = dlg.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        // The caller's values are replaced only after OK; a cancelled dialog takes its changed
        // members with it.
        if (r == CQorDialog::IDOK) v.gap = dlg.m_nMaxGap, v.subPixel = dlg.m_bSubPixel;
        return r;
    }
    std::int64_t SetPen(PenDialogValues& v) override {
        CDlgSetPen dlg(QApplication::activeWindow());
        dlg.m_dMeanStrong = v.strength, dlg.m_nPenType = v.penType, dlg.m_nMeanR = v.meanR, dlg.m_nMedianR = v.medianR;
        const int r = dlg.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        if (r == CQorDialog::IDOK)
            v.strength = dlg.m_dMeanStrong, v.penType = dlg.m_nPenType, v.meanR = dlg.m_nMeanR,
            v.medianR = dlg.m_nMedianR;
        return r;
    }
};

}  // namespace

void InstallHelperDialogFaces() {
    // The host is registered by address, so it must outlive this call. The static object does, and
    // a repeated call registers the same one again.
    static DialogFaces faces;
    SetHelperDialogHost(&faces);
}

}  // namespace lumivex
