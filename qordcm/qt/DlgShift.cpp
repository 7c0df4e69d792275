/*
 * Lets the user enter an object's motion and the image's orientation, pick a comet or minor
 * planet, and choose a camera from a list or by pixel size. CShiftMotionForm holds the motion
 * fields that three of the dialogs share. Callers fill a dialog's members before exec,
 * OnInitDialog moves them to the widgets, and accept reads the widgets back. ShiftFaces does this
 * for four of the dialogs and copies results to the caller only on OK. InstallShiftDialogFaces
 * registers it as the host through which these dialogs are opened.
 */
#include "qordcm/qt/DlgShift.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/OwReg.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/ShiftDialogModels.h"
#include "qordcm/ShiftDialogs.h"
#include "qordcm/SmallBody.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The order of the items is part of the data: ExchangeIndex stores the row number, so in the time
// combo "1分間" is 2. Reordering a list changes the meaning of values already held.
CQorComboBox* Combo(QWidget* parent, int id, std::initializer_list<const char*> items) {
    auto* c = WithControlId(new CQorComboBox(parent), id);
    for (const char* item : items) c->addItem(Q(item));
    return c;
}

// A value outside the list shows as no selection instead of picking a wrong row. The next save
// then turns it into -1: a 5 loaded into a three-item combo comes back as -1.
void ExchangeIndex(bool save, QComboBox* combo, int& value) {
    if (save)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

}  // namespace

// --- The motion fields ---

CShiftMotionForm::CShiftMotionForm(QWidget* dialog, QLayout* layout) : QObject(dialog) {
    // The widgets belong to the dialog through their parents, and this form object is itself a
    // child of the dialog, so Qt deletes them all together. The layout passed in decides where the
    // two groups appear, which lets each dialog put its own controls above or below them.
    auto* motion = WithControlId(new CQorGroupBox(Q("移動量(&M)："), dialog), 1607);
    auto* grid = new QGridLayout(motion);
    unitTime_ = Combo(motion, 1613, {"1日間", "1時間", "1分間", "1秒間"});
    ra_ = WithControlId(new CQorEdit(motion), 1616);
    unitRa_ = Combo(motion, 1603, {"時(h)", "分(m)", "秒(s)"});
    dc_ = WithControlId(new CQorEdit(motion), 1617);
    unitDc_ = Combo(motion, 1605, {"度( ﾟ )", "分( ' )", "秒( \" )"});
    grid->addWidget(new CQorStatic(Q("時間："), motion), 0, 0);
    grid->addWidget(unitTime_, 0, 1, 1, 2);
    grid->addWidget(new CQorStatic(Q("赤経："), motion), 1, 0);
    grid->addWidget(ra_, 1, 1);
    grid->addWidget(unitRa_, 1, 2);
    grid->addWidget(new CQorStatic(Q("赤緯："), motion), 2, 0);
    grid->addWidget(dc_, 2, 1);
    grid->addWidget(unitDc_, 2, 2);
    layout->addWidget(motion);

    auto* image = WithControlId(new CQorGroupBox(Q("画像情報(&I)："), dialog), 1608);
    auto* g2 = new QGridLayout(image);
    posDc_ = WithControlId(new CQorEdit(image), 1618);
    angle_ = WithControlId(new CQorEdit(image), 1602);
    flip_ = Combo(image, 1604, {"なし", "左右反転", "上下反転"});
    g2->addWidget(new CQorStatic(Q("天体の赤緯："), image), 0, 0);
    g2->addWidget(posDc_, 0, 1);
    g2->addWidget(new CQorStatic(Q("度"), image), 0, 2);
    g2->addWidget(new CQorStatic(Q("上方向の位置角："), image), 1, 0);
    g2->addWidget(angle_, 1, 1);
    g2->addWidget(new CQorStatic(Q("度"), image), 1, 2);
    g2->addWidget(new CQorStatic(Q("反転："), image), 2, 0);
    g2->addWidget(flip_, 2, 1, 1, 2);
    layout->addWidget(image);
}

// With save true the widgets are read into the members, with false the members are written to the
// widgets. Numbers and units travel separately and nothing is converted here, so a motion of 2
// with unit row 1 stays 2 and 1.
void CShiftMotionForm::Exchange(bool save) {
    ExchangeIndex(save, unitTime_, m_nUnitTime);
    DDX_Double(save, ra_, m_dMotionRa, 1, 7);
    ExchangeIndex(save, unitRa_, m_nUnitRa);
    DDX_Double(save, dc_, m_dMotionDc, 1, 7);
    ExchangeIndex(save, unitDc_, m_nUnitDc);
    DDX_Double(save, posDc_, m_dPosDc, 1, 7);
    // The position angle takes no sign.
    DDX_Double(save, angle_, m_dImageAngle, 0, 7);
    ExchangeIndex(save, flip_, m_nImageFlip);
}

// --- CDlgShift ---

CDlgShift::CDlgShift(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("メトカーフ法"));
    auto* layout = new QVBoxLayout(this);
    motion_ = new CShiftMotionForm(this, layout);
    auto* optics = WithControlId(new CQorGroupBox(Q("光学系(&O)："), this), 1640);
    auto* row = new QVBoxLayout(optics);
    focal_ = WithControlId(new CQorStatic(QString(), optics), 1641);
    camera_ = WithControlId(new CQorStatic(QString(), optics), 1642);
    auto* choose = WithControlId(new CQorButton(Q("カメラ選択(&C)..."), optics), 1606);
    row->addWidget(focal_);
    row->addWidget(camera_);
    row->addWidget(choose);
    layout->addWidget(optics);
    layout->addWidget(CreateButtonBox(false));
    connect(choose, &QPushButton::clicked, this, &CDlgShift::OnCamera);
}

CDlgShift::~CDlgShift() = default;

// The section name passed in is ignored in favour of a fixed one. CDlgShiftQO8 uses the same
// section, so the two dialogs share what the base class keeps there.
void CDlgShift::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\Shift"); }

// Refreshes the labels and also stores the pixel size in arc seconds in the dialog's members. Both
// come from the same optics object, so calling this after each change of optics keeps the visible
// text and the members in step.
void CDlgShift::ShowOptics(const CPrcOptics& optics) {
    focal_->setText(Q(ShiftDialogModel::FocalText(optics)));
    optics.GetPixelArcSec(&m_dPixelW, &m_dPixelH);
    camera_->setText(Q(ShiftDialogModel::CameraText(optics)));
}

QString CDlgShift::FocalText() const { return focal_->text(); }
QString CDlgShift::CameraText() const { return camera_->text(); }

bool CDlgShift::OnInitDialog() {
    // The base class goes first and its focus answer is handed back unchanged. The members must
    // already hold the caller's values here, because Exchange(false) below shows them.
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    ShowOptics(CPrcOptics());
    motion_->Exchange(false);
    return focus;
}

void CDlgShift::OnCamera() {
    // Typed text is read into the members before the camera dialog opens, because the
    // Exchange(false) after OK rewrites the fields from those members. Without this read, edits
    // made since the dialog opened would be lost. On cancel neither the labels nor the fields
    // change.
    motion_->Exchange(true);
    CPrcOptics optics;
    if (optics.Dialog() == IDOK) {
        ShowOptics(optics);
        motion_->Exchange(false);
    }
}

void CDlgShift::accept() {
    // Created before the exchange and asked after it, so that it can report on the entries read in
    // between. A refusal returns without the base accept, which leaves the dialog open for
    // correction.
    const NumberEntryCheck entries;
    motion_->Exchange(true);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- CDlgShiftMotion ---

CDlgShiftMotion::CDlgShiftMotion(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("メトカーフ法"));
    auto* layout = new QVBoxLayout(this);
    motion_ = new CShiftMotionForm(this, layout);
    layout->addWidget(CreateButtonBox(false));
}

CDlgShiftMotion::~CDlgShiftMotion() = default;

void CDlgShiftMotion::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\ShiftMotion");
}

bool CDlgShiftMotion::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    motion_->Exchange(false);
    return focus;
}

void CDlgShiftMotion::accept() {
    // Same order as in CDlgShift::accept: check object, exchange, question, then close.
    const NumberEntryCheck entries;
    motion_->Exchange(true);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- CDlgShiftQO8 ---

CDlgShiftQO8::CDlgShiftQO8(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("メトカーフ法"));
    auto* layout = new QVBoxLayout(this);
    // The ids given to the two buttons, 0 for matching against the chart and 1 for entered values,
    // are the values m_nChoice holds.
    choice_ = new QButtonGroup(this);
    auto* chart = WithControlId(new CQorRadioButton(Q("天体を選択して星図マッチング"), this), 1619);
    auto* entered = WithControlId(new CQorRadioButton(Q("移動量と画像情報を入力"), this), 1620);
    choice_->addButton(chart, 0);
    choice_->addButton(entered, 1);
    layout->addWidget(chart);
    auto* run = WithControlId(new CQorButton(Q("マッチング実行"), this), 1637);
    layout->addWidget(run);
    layout->addWidget(entered);
    motion_ = new CShiftMotionForm(this, layout);
    layout->addWidget(CreateButtonBox(false));
    connect(run, &QPushButton::clicked, this, [this] { motion_->Exchange(true); });
}

CDlgShiftQO8::~CDlgShiftQO8() = default;

void CDlgShiftQO8::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\Shift"); }

bool CDlgShiftQO8::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // The planetarium's catalogue, when the product says it installed one.
    COwReg reg;
    reg.SetProduct("Skyrell");
    reg.SetVersion("10.0");
    if (reg.IsInstalled()) {
        int gsc = 0;
        (void)reg.Read(RegistryHive::LocalMachine, "Package", "GSC-ACT", 0, &gsc, 0);
        // The path is read only when the package entry is non-zero; otherwise m_strCatalogPath
        // keeps the value it had.
        if (gsc) (void)reg.Read(RegistryHive::LocalMachine, "Files", "GSC-ACT", std::string(), m_strCatalogPath);
    }
    // An m_nChoice other than 0 or 1 has no button, so neither radio button gets checked here. If
    // the user then picks none, checkedId() in accept gives -1.
    if (QAbstractButton* b = choice_->button(m_nChoice)) b->setChecked(true);
    motion_->Exchange(false);
    return focus;
}

void CDlgShiftQO8::accept() {
    motion_->Exchange(true);
    m_nChoice = choice_->checkedId();
    CQorDialog::accept();
}

// --- CDlgShiftObject ---

CDlgShiftObject::CDlgShiftObject(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("天体選択"));
    auto* layout = new QVBoxLayout(this);
    auto* box = WithControlId(new CQorGroupBox(Q("天体："), this), 1631);
    auto* grid = new QGridLayout(box);
    kind_ = WithControlId(new CQorComboBox(box), 1633);
    list_ = WithControlId(new CQorListBox(box), 1635);
    search_ = WithControlId(new CQorComboBox(box), 1609);
    search_->setEditable(true);
    // OnSearch maintains the list of earlier searches itself. With Qt's default policy, Enter
    // would also insert the typed text and add entries that bypass the model's history handling.
    search_->setInsertPolicy(QComboBox::NoInsert);
    searchButton_ = WithControlId(new CQorButton(Q("検索"), box), 1610);
    grid->addWidget(new CQorStatic(Q("種類(&T)："), box), 0, 0);
    grid->addWidget(kind_, 0, 1, 1, 2);
    grid->addWidget(new CQorStatic(Q("天体名(&N)："), box), 1, 0, Qt::AlignTop);
    grid->addWidget(list_, 1, 1, 1, 2);
    grid->addWidget(new CQorStatic(Q("検索(&S)："), box), 2, 0);
    grid->addWidget(search_, 2, 1);
    grid->addWidget(searchButton_, 2, 2);
    list_->setMinimumSize(360, 220);
    layout->addWidget(box);
    layout->addWidget(CreateButtonBox(false));
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int) { FillList(); });
    connect(searchButton_, &QPushButton::clicked, this, &CDlgShiftObject::OnSearch);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

CDlgShiftObject::~CDlgShiftObject() = default;

void CDlgShiftObject::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\ShiftObject");
}

// Returns the set for the chosen kind, comets for row 0 and minor planets for row 1, and as a side
// effect records that row in m_nObjtype. Any other row gives null and leaves m_nObjtype alone. The
// result is the pointer the caller of the dialog supplied, so callers here test it before use.
const CSmallBody* CDlgShiftObject::GetSelectedSmallBody() {
    const int row = kind_->currentIndex();
    if (row < 0 || row > 1) return nullptr;
    m_nObjtype = row;
    return row == 0 ? m_pComets : m_pMinorPlanets;
}

// Rebuilds the list for the current kind. List rows have to match the indexes of the set, since
// accept passes the row straight to ObjectId and OnSearch selects the row that Search returns, so
// sorting or filtering the widget alone would pick wrong objects. With no set the list stays
// empty.
void CDlgShiftObject::FillList() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list_->setUpdatesEnabled(false);
    list_->clear();
    if (const CSmallBody* set = GetSelectedSmallBody()) {
        for (const std::string& line : ShiftObjectModel::ListLines(*set)) list_->addItem(Q(line));
        const int selected = ShiftObjectModel::InitialSelection(*set, m_strObject);
        // A negative result leaves no current row, and accept then refuses to close until the user
        // selects one.
        if (selected >= 0) list_->setCurrentRow(selected);
    }
    list_->setUpdatesEnabled(true);
    // Override cursors are stacked, so each set needs its own restore; an early return added above
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

bool CDlgShiftObject::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // Adding the first item makes it current and would run FillList through the signal. That would
    // set m_nObjtype to 0 by way of GetSelectedSmallBody before the KindRow line below has used
    // the caller's value. The list is therefore filled once, by hand, after the signals are back
    // on.
    kind_->blockSignals(true);
    kind_->clear();
    for (const std::string& name : ShiftObjectModel::KindNames()) kind_->addItem(Q(name));
    kind_->setCurrentIndex(ShiftObjectModel::KindRow(m_nObjtype));
    kind_->blockSignals(false);
    FillList();
    search_->clear();
    for (const std::string& entry : ShiftObjectModel::LoadHistory()) search_->addItem(Q(entry));
    if (search_->count() > 0) search_->setCurrentIndex(0);
    const double ratio = devicePixelRatioF() > 0 ? 1.0 : 1.0;
    searchButton_->setMinimumSize(int(18 * ratio), int(14 * ratio));
    return focus;
}

void CDlgShiftObject::SaveSearchStringCombo() {
    std::vector<std::string> history;
    // At most kHistoryMax entries are stored, taken from the top of the combo.
    for (int k = 0; k < search_->count() && k < ShiftObjectModel::kHistoryMax; ++k)
        history.push_back(search_->itemText(k).toStdString());
    ShiftObjectModel::SaveHistory(history);
}

// Tries the rows from "from" to "to", both included, and selects the first one that matches. Row k
// counts only if a search started at k - 1 returns k itself, so a hit further down is not taken
// early and one beyond "to" is not taken at all. With from = 0 the first start is -1, the same
// value OnSearch passes when no row is current. Returns 1 on a hit and 0 otherwise.
int CDlgShiftObject::DoSearchObject(const std::string& upper, int from, int to) {
    const CSmallBody* set = GetSelectedSmallBody();
    if (!set) return 0;
    for (int k = from; k <= to && k < list_->count(); ++k) {
        if (ShiftObjectModel::Search(*set, upper, k - 1) == k) {
            list_->setCurrentRow(k);
            return 1;
        }
    }
    return 0;
}

void CDlgShiftObject::OnSearch() {
    const auto info = [](const char* text) { (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION); };
    const CSmallBody* set = GetSelectedSmallBody();
    if (!set || list_->count() == 0) {
        info("検索できる天体がありません。");
        return;
    }
    const std::string text = ShiftObjectModel::CleanText(search_->currentText().toStdString());
    if (text.empty()) {
        info("検索する名前を入力してください。");
        return;
    }
    std::vector<std::string> history;
    for (int k = 0; k < search_->count(); ++k) history.push_back(search_->itemText(k).toStdString());
    // The text enters the history before the search runs, so a name that finds nothing is
    // remembered as well.
    history = ShiftObjectModel::Push(history, text);
    search_->blockSignals(true);
    // Clearing an editable combo empties its text field too; selecting row 0 afterwards puts the
    // first history entry into it.
    search_->clear();
    for (const std::string& entry : history) search_->addItem(Q(entry));
    search_->setCurrentIndex(0);
    search_->blockSignals(false);
    // The search starts from the current row, not from the top, so pressing the button again with
    // the same text continues from the last hit.
    const int found = ShiftObjectModel::Search(*set, text, list_->currentRow());
    if (found < 0) {
        info("一致する天体はありません。");
        return;
    }
    list_->setCurrentRow(found);
}

void CDlgShiftObject::OnDestroy() {
    // The history is read from the combo's items, so it is saved before the base class handles the
    // destruction. accept does not save it.
    SaveSearchStringCombo();
    CQorDialog::OnDestroy();
}

void CDlgShiftObject::accept() {
    // Enter in the search field searches instead of closing.
    if (focusWidget() == search_ || (search_->lineEdit() && focusWidget() == search_->lineEdit())) {
        OnSearch();
        return;
    }
    const CSmallBody* set = GetSelectedSmallBody();
    const int row = list_->currentRow();
    // Without a set or a selected row the dialog stays open and m_strObject is unchanged.
    if (!set || row < 0) return;
    m_strObject = ShiftObjectModel::ObjectId(*set, row);
    CQorDialog::accept();
}

// --- CDlgCalcAngle ---

CDlgCalcAngle::CDlgCalcAngle(QWidget* parent) : CQorDialog(kTemplate, parent) {
    using M = CalcAngleModel;
    setWindowTitle(Q("カメラ選択"));
    auto* layout = new QVBoxLayout(this);
    auto* optics = WithControlId(new CQorGroupBox(Q("光学系情報："), this), 1011);
    auto* orow = new QHBoxLayout(optics);
    focal_ = WithControlId(new CQorEdit(optics), M::kEditFocal);
    auto* focalSpin = WithControlId(new CDeltaSpin(optics), M::kSpinFocal);
    orow->addWidget(new CQorStatic(Q("焦点距離(&F)："), optics));
    orow->addWidget(focal_);
    orow->addWidget(focalSpin);
    orow->addWidget(new CQorStatic(Q("mm"), optics));
    orow->addWidget(new CQorStatic(Q("+Shift：100\n+Ctrl：1"), optics));
    layout->addWidget(optics);

    auto* camera = WithControlId(new CQorGroupBox(Q("カメラ(&C)："), this), 1010);
    auto* grid = new QGridLayout(camera);
    mode_ = new QButtonGroup(this);
    auto* fromList = WithControlId(new CQorRadioButton(Q("一覧から選択"), camera), M::kRadioList);
    auto* bySize = WithControlId(new CQorRadioButton(Q("ピクセルサイズを指定"), camera), M::kRadioPixel);
    // The ids are the values of m_nPixelMode: 0 takes the pixel size from the chosen camera, 1
    // from the two edit fields.
    mode_->addButton(fromList, 0);
    mode_->addButton(bySize, 1);
    vendors_ = WithControlId(new CQorListBox(camera), M::kListVendor);
    cameras_ = WithControlId(new CQorListBox(camera), M::kListCamera);
    vendors_->setMinimumSize(160, 140);
    cameras_->setMinimumSize(220, 140);
    grid->addWidget(fromList, 0, 0, 1, 2);
    grid->addWidget(WithControlId(new CQorStatic(Q("メーカー："), camera), 1513 + 100), 1, 0);
    grid->addWidget(new CQorStatic(Q("機種："), camera), 1, 1);
    grid->addWidget(vendors_, 2, 0);
    grid->addWidget(cameras_, 2, 1);
    grid->addWidget(bySize, 3, 0, 1, 2);
    auto* sizes = new QHBoxLayout;
    pixelW_ = WithControlId(new CQorEdit(camera), M::kEditPixelW);
    pixelH_ = WithControlId(new CQorEdit(camera), M::kEditPixelH);
    auto* spinW = WithControlId(new CDeltaSpin(camera), M::kSpinPixelW);
    auto* spinH = WithControlId(new CDeltaSpin(camera), M::kSpinPixelH);
    sizes->addWidget(WithControlId(new CQorStatic(Q("横"), camera), 1505));
    sizes->addWidget(pixelW_);
    sizes->addWidget(spinW);
    sizes->addWidget(WithControlId(new CQorStatic(Q("縦"), camera), 1509));
    sizes->addWidget(pixelH_);
    sizes->addWidget(spinH);
    sizes->addWidget(WithControlId(new CQorStatic(Q("µm"), camera), 1512));
    grid->addLayout(sizes, 4, 0, 1, 2);
    layout->addWidget(camera);

    auto* info = WithControlId(new CQorGroupBox(Q("カメラ情報："), this), 1513);
    auto* igrid = new QGridLayout(info);
    chip_ = WithControlId(new CQorStatic(QString(), info), M::kTextChip);
    pixel_ = WithControlId(new CQorStatic(QString(), info), M::kTextPixel);
    fov_ = WithControlId(new CQorStatic(QString(), info), M::kTextFov);
    scale_ = WithControlId(new CQorStatic(QString(), info), M::kTextScale);
    fovUnit_ = Combo(info, M::kComboFovUnit, {"度", "分"});
    scaleUnit_ = Combo(info, M::kComboScaleUnit, {"分", "秒"});
    igrid->addWidget(new CQorStatic(Q("チップサイズ："), info), 0, 0);
    igrid->addWidget(chip_, 0, 1);
    igrid->addWidget(new CQorStatic(Q("mm"), info), 0, 2);
    igrid->addWidget(new CQorStatic(Q("ピクセルサイズ："), info), 1, 0);
    igrid->addWidget(pixel_, 1, 1);
    igrid->addWidget(new CQorStatic(Q("µm"), info), 1, 2);
    igrid->addWidget(new CQorStatic(Q("視野角："), info), 2, 0);
    igrid->addWidget(fov_, 2, 1);
    igrid->addWidget(fovUnit_, 2, 2);
    igrid->addWidget(new CQorStatic(Q("1ピクセル\nの角度："), info), 3, 0);
    igrid->addWidget(scale_, 3, 1);
    igrid->addWidget(scaleUnit_, 3, 2);
    layout->addWidget(info);
    layout->addWidget(CreateButtonBox(false));

    // idClicked comes from user clicks, not from setChecked, so the setChecked calls in
    // SetPixelMode and Exchange do not lead back here.
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { SetPixelMode(id); });
    connect(vendors_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports row -1 when a list loses its current row; that is no vendor, so it is
        // skipped. The camera list below does the same.
        if (row >= 0) SelectVendor(row);
    });
    connect(cameras_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SelectCamera(row);
    });
    connect(cameras_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(fovUnit_, &QComboBox::currentIndexChanged, this, [this](int) { UpdateFov(); });
    connect(scaleUnit_, &QComboBox::currentIndexChanged, this, [this](int) { UpdateScale(); });
    // textEdited fires for typing but not for setText, so Exchange(false) can rewrite the fields
    // without starting another round. The focal length affects both the field of view and the
    // pixel angle, while the pixel sizes below affect only the latter.
    connect(focal_, &QLineEdit::textEdited, this, [this] {
        Exchange(true);
        UpdateFov();
        UpdateScale();
    });
    for (QLineEdit* e : {pixelW_, pixelH_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            Exchange(true);
            UpdateScale();
        });
    connect(focalSpin, &CDeltaSpin::deltaPos, this, [this](int delta, bool shift) {
        // The signal carries the Shift state but not Ctrl, so Ctrl is asked from the keyboard at
        // this moment.
        const bool ctrl = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
        SpinFocal(delta, ctrl, shift);
    });
    connect(spinW, &CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        // Reading the fields first makes the step start from what the user has typed; writing them
        // back afterwards shows the result. The height spinner and SpinFocal follow the same
        // pattern.
        Exchange(true);
        m_dPixelW = CalcAngleModel::SpinPixel(m_dPixelW, delta);
        Exchange(false);
        UpdateScale();
    });
    connect(spinH, &CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        Exchange(true);
        m_dPixelH = CalcAngleModel::SpinPixel(m_dPixelH, delta);
        Exchange(false);
        UpdateScale();
    });
}

CDlgCalcAngle::~CDlgCalcAngle() = default;

// Adds the two unit choices to what the base class keeps. They are combo rows: 0 is "度" for the
// field of view and 1 is "秒" for the pixel angle.
void CDlgCalcAngle::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, CalcAngleModel::kSection);
    (void)UpdateReg(CalcAngleModel::kSection, "FovUnit", 0, m_nFovUnit, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(CalcAngleModel::kSection, "ScaleUnit", 1, m_nScaleUnit, CRegistry::TYPE_INT, bSave);
}

void CDlgCalcAngle::Exchange(bool save) {
    if (save) {
        // This also overwrites m_nPixelMode, so code that wants to set a new mode has to assign it
        // after an Exchange(true), as SetPixelMode does.
        m_nPixelMode = mode_->checkedId();
    } else if (QAbstractButton* b = mode_->button(m_nPixelMode)) {
        b->setChecked(true);
    }
    DDX_Double(save, focal_, m_dFocal, 1, 7);
    DDX_Double(save, pixelW_, m_dPixelW, 1, 7);
    DDX_Double(save, pixelH_, m_dPixelH, 1, 7);
    ExchangeIndex(save, fovUnit_, m_nFovUnit);
    ExchangeIndex(save, scaleUnit_, m_nScaleUnit);
}

void CDlgCalcAngle::InitVendorList() {
    // With signals on, selecting the row would run SelectVendor, which resets m_nCamera to 0 and
    // would lose the camera the caller asked for.
    vendors_->blockSignals(true);
    vendors_->clear();
    for (int v = 0; v < db_.GetVendorNum(); ++v) vendors_->addItem(Q(db_.GetVendor(v).name));
    if (m_nVendor >= 0 && m_nVendor < vendors_->count()) vendors_->setCurrentRow(m_nVendor);
    vendors_->blockSignals(false);
}

void CDlgCalcAngle::InitCameraList() {
    cameras_->blockSignals(true);
    cameras_->clear();
    // The database numbers cameras in one sequence, with a vendor's cameras next to each other. If
    // a vendor's first camera is at 12, row 3 of the list is camera 15. A negative first index
    // leaves the list empty.
    const int first = db_.GetCameraIndex(m_nVendor, 0);
    const int count = db_.GetVendor(m_nVendor).count;
    for (int k = 0; first >= 0 && k < count; ++k) cameras_->addItem(Q(db_.GetCamera(first + k).display));
    if (cameras_->count() > 0) cameras_->setCurrentRow(0);
    // Row 0 is the fallback; m_nCamera replaces it when it lies within this vendor's list.
    if (m_nCamera >= 0 && m_nCamera < cameras_->count()) cameras_->setCurrentRow(m_nCamera);
    cameras_->blockSignals(false);
}

void CDlgCalcAngle::UpdateStatus() {
    // Everything but 1 counts as list mode, including the -1 that checkedId() gives when no button
    // is checked. Exactly one of the two control groups ends up enabled.
    const bool list = m_nPixelMode != 1;
    for (int id : CalcAngleModel::ListControls())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(list);
    for (int id : CalcAngleModel::PixelControls())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!list);
}

void CDlgCalcAngle::UpdateFov() {
    // The field of view is computed from the chip size, which comes from a selected camera even in
    // pixel mode, so with none the text is left alone.
    if (m_nCamera < 0) return;
    fov_->setText(Q(CalcAngleModel::FovText(camera_.chip_w, camera_.chip_h, m_dFocal, m_nFovUnit)));
}

void CDlgCalcAngle::UpdateScale() {
    const double w = m_nPixelMode == 1 ? m_dPixelW : camera_.pixel_w;
    const double h = m_nPixelMode == 1 ? m_dPixelH : camera_.pixel_h;
    // Only list mode needs a camera; in pixel mode the entered sizes are enough.
    if (m_nPixelMode != 1 && m_nCamera < 0) return;
    // The model may return no text, in which case the previous text stays.
    if (const auto text = CalcAngleModel::PixelAngleText(w, h, m_dFocal, m_nScaleUnit)) scale_->setText(Q(*text));
}

void CDlgCalcAngle::SetPixelMode(int mode) {
    Exchange(true);
    m_nPixelMode = mode;
    if (QAbstractButton* b = mode_->button(mode)) b->setChecked(true);
    UpdateStatus();
    UpdateScale();
}

// The argument is a row in the current vendor's list, not a database index. If the pair of vendor
// and row is unknown, the function stops before touching camera_, the fields or the labels.
void CDlgCalcAngle::SelectCamera(int camera) {
    m_nCamera = camera;
    const int index = db_.GetCameraIndex(m_nVendor, m_nCamera);
    if (index < 0) return;
    camera_ = db_.GetCamera(index);
    // Saves typed values, the focal length above all, before Exchange(false) rewrites the fields.
    // The camera's pixel sizes are assigned after this read, because it would replace them with
    // the old field text.
    Exchange(true);
    UpdateScale();
    UpdateFov();
    m_dPixelW = camera_.pixel_w;
    m_dPixelH = camera_.pixel_h;
    chip_->setText(Q(CalcAngleModel::SizeText(camera_.chip_w, camera_.chip_h)));
    pixel_->setText(Q(CalcAngleModel::SizeText(camera_.pixel_w, camera_.pixel_h)));
    Exchange(false);
}

void CDlgCalcAngle::SelectVendor(int vendor) {
    m_nVendor = vendor;
    // The old row belonged to another vendor, so it is reset before the list is built.
    // InitCameraList blocks signals, which is why SelectCamera is called directly.
    m_nCamera = 0;
    InitCameraList();
    SelectCamera(0);
}

void CDlgCalcAngle::SpinFocal(int delta, bool ctrl, bool shift) {
    Exchange(true);
    m_dFocal = CalcAngleModel::SpinFocal(m_dFocal, delta, ctrl, shift);
    Exchange(false);
    UpdateFov();
    UpdateScale();
}

QString CDlgCalcAngle::ChipText() const { return chip_->text(); }
QString CDlgCalcAngle::PixelText() const { return pixel_->text(); }
QString CDlgCalcAngle::FovText() const { return fov_->text(); }
QString CDlgCalcAngle::ScaleText() const { return scale_->text(); }

bool CDlgCalcAngle::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    (void)AttachControls();
    // The order matters from here on. The lists need the database, and the fields must be filled
    // by Exchange(false) before SelectCamera, whose first exchange would otherwise read blank
    // fields into the members.
    db_ = CCcdlistDB();
    (void)db_.Init(CPrcOptics::CameraListPath());
    InitVendorList();
    InitCameraList();
    Exchange(false);
    UpdateStatus();
    if (m_nCamera >= 0) SelectCamera(m_nCamera);
    // Still needed when no camera is set: in pixel mode the angle depends on m_dPixelW, m_dPixelH
    // and the focal length alone.
    UpdateScale();
    return focus;
}

void CDlgCalcAngle::accept() {
    const NumberEntryCheck entries;
    Exchange(true);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- The dialog host ---

namespace {

// Works with any dialog whose Motion() returns the shared form. FromForm is its mirror image, so a
// field added to ShiftMotionValues has to be copied in both.
template <class D>
void ToForm(D& dlg, const ShiftMotionValues& v) {
    auto& m = dlg.Motion();
    m.m_nUnitTime = v.unitTime, m.m_dMotionRa = v.motionRa, m.m_dMotionDc = v.motionDc, m.m_nUnitRa = v.unitRa;
    m.m_nUnitDc = v.unitDc, m.m_dPosDc = v.posDc, m.m_dImageAngle = v.imageAngle, m.m_nImageFlip = v.imageFlip;
}

template <class D>
void FromForm(D& dlg, ShiftMotionValues& v) {
    const auto& m = dlg.Motion();
    v.unitTime = m.m_nUnitTime, v.motionRa = m.m_dMotionRa, v.motionDc = m.m_dMotionDc, v.unitRa = m.m_nUnitRa;
    v.unitDc = m.m_nUnitDc, v.posDc = m.m_dPosDc, v.imageAngle = m.m_dImageAngle, v.imageFlip = m.m_nImageFlip;
}

// Each call builds a dialog on the active window, fills its members before exec, since
// OnInitDialog reads them, and runs it modally. The result is IDOK or IDCANCEL, and on cancel the
// caller's values are left as they came in.
class ShiftFaces : public ShiftDialogHost {
public:
    std::int64_t CalcAngle(CalcAngleValues& v) override {
        CDlgCalcAngle dlg(QApplication::activeWindow());
        dlg.m_nPixelMode = v.pixelMode, dlg.m_dFocal = v.focalLength, dlg.m_dPixelW = v.pixelW;
        dlg.m_dPixelH = v.pixelH, dlg.m_nVendor = v.vendor, dlg.m_nCamera = v.camera;
        const int r = dlg.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        if (r == CQorDialog::IDOK)
            v = CalcAngleValues{dlg.m_nPixelMode, dlg.m_dFocal,  dlg.m_dPixelW,
                                dlg.m_dPixelH,    dlg.m_nVendor, dlg.m_nCamera};
        return r;
    }
    std::int64_t Shift(ShiftMotionValues& v) override { return Motion<CDlgShift>(v); }
    std::int64_t ShiftMotion(ShiftMotionValues& v) override { return Motion<CDlgShiftMotion>(v); }
    std::int64_t ShiftObject(ShiftObjectValues& v) override {
        CDlgShiftObject dlg(QApplication::activeWindow());
        // The two sets are borrowed, not copied, so they have to stay alive until exec returns.
        dlg.m_pComets = v.comets, dlg.m_pMinorPlanets = v.minorPlanets, dlg.m_nObjtype = v.objtype;
        dlg.m_strObject = v.object;
        const int r = dlg.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        if (r == CQorDialog::IDOK) v.objtype = dlg.m_nObjtype, v.object = dlg.m_strObject;
        return r;
    }

private:
    // Shared by the two dialogs that differ in class but carry the same motion form.
    template <class D>
    std::int64_t Motion(ShiftMotionValues& v) {
        D dlg(QApplication::activeWindow());
        ToForm(dlg, v);
        const int r = dlg.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        if (r == CQorDialog::IDOK) FromForm(dlg, v);
        return r;
    }
};

}  // namespace

void InstallShiftDialogFaces() {
    // Static, because the host keeps a pointer to the object after this function returns. Calling
    // it again registers the same object.
    static ShiftFaces faces;
    SetShiftDialogHost(&faces);
}

}  // namespace lumivex
