/*
 * Lets the user set up dark and flat correction with gamma and offset for a batch, keeping the
 * widgets in step with model_, which holds the values. Checks and typed text reach the model
 * through DoDataExchange(true), sliders and spins write to it directly, and UpdateStatus then
 * enables controls and moves the sliders. ShowValues goes the other way, from model to widgets.
 * While filling_ is set, the handlers that test it ignore changes made by the exchange itself.
 * Numeric control ids tie the parts together: the check box map, the model's Enabling() list and
 * the lock during a run all find widgets by them.
 */
#include "qordbt/qt/DlgBatchCommonDarkFlat.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

// Text limit that DDX_Double gets for both the gamma and the offset box.
constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Without a document factory the list is empty, so the choosers are then offered no open
// documents.
std::vector<CLumivexDocInterface*> OpenDocuments() {
    IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
    return factory ? factory->GetDocuments() : std::vector<CLumivexDocInterface*>{};
}

// The controls of the dark and flat groups that a run disables.
bool DisabledInRun(int id) {
    // The gaps matter: 1520 and 1525 are group boxes, and disabling a group box in Qt disables
    // everything inside it. The gamma and offset rows, from 1538 on, also fall outside the ranges.
    // 1555 is the dark library button.
    return (id >= 1508 && id <= 1519) || (id >= 1521 && id <= 1524) || (id >= 1526 && id <= 1537) || id == 1555;
}

}  // namespace

CDlgBatchCommonDarkFlat::CDlgBatchCommonDarkFlat(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager) {
    // Dialog and model share one frame, so both see the same run state and output mode.
    SetFrame(model_.Frame());
    setWindowTitle(Q("共通ダーク/フラット補正：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());

    // Each box is entered in checks_ under its id, where DoDataExchange looks it up. The clicked
    // signal comes from the user and not from setChecked, so loading values does not trigger a
    // save.
    auto check = [this](const char* text, int id, QWidget* owner) {
        auto* c = WithControlId(new lumivex::CQorCheckBox(Q(text), owner), id);
        checks_[id] = c;
        connect(c, &QCheckBox::clicked, this, [this] {
            (void)DoDataExchange(true);
            UpdateStatus();
        });
        return c;
    };
    auto label = [](const char* text, int id, QWidget* owner) {
        return WithControlId(new lumivex::CQorStatic(Q(text), owner), id);
    };
    auto combo = [manager](int id, QWidget* owner) {
        auto* c = WithControlId(new CComboImage(manager, owner), id);
        c->setMinimumWidth(240);
        return c;
    };
    // A chooser row with its browse button, then the information rows.
    auto chooser = [&](QGridLayout* grid, int row, int first, CComboImage* c, const char* button, int kind,
                       std::array<QLabel*, 3>* info) {
        grid->addWidget(label("ダーク補正画像ファイル：", first, c->parentWidget()), row, 0);
        grid->addWidget(c, row, 1);
        auto* b = WithControlId(new lumivex::CQorButton(Q(button), c->parentWidget()), first + 2);
        grid->addWidget(b, row, 2);
        // The handler copies c and kind because it outlives the constructor's locals. Picking a
        // file by code does not emit activated, so the matching selection handler is called by
        // hand when SelectFile returns 1.
        connect(b, &QPushButton::clicked, this, [this, c, kind] {
            if (c->SelectFile(kind) == 1) {
                if (c == cmbDark_) OnSelchangeDark();
                if (c == cmbDarkOfFlat_) OnSelchangeDarkOfFlat();
                UpdateStatus();
            }
        });
        static const char* const kCaption[3] = {"機種名：", "露出時間：", "冷却温度："};
        // The first id selects the block of information ids. 1509 gives base 1513, so the captions
        // are 1513, 1515, 1517 and the values 1514, 1516, 1518; 1527 gives 1531 to 1536 in the
        // same way.
        const int base = first == 1509 ? 1513 : 1531;
        for (int i = 0; i < 3; ++i) {
            // The offset of 2 skips the row of the library check box. With row 1 the information
            // fills rows 3 to 5, and the protect check box follows in row 6.
            grid->addWidget(label(kCaption[i], base + 2 * i, c->parentWidget()), row + 2 + i, 0);
            (*info)[std::size_t(i)] = label("", base + 2 * i + 1, c->parentWidget());
            grid->addWidget((*info)[std::size_t(i)], row + 2 + i, 1, 1, 2);
        }
    };

    auto* darkGroup = WithControlId(new lumivex::CQorGroupBox(QString(), this), 1507);
    auto* dg = new QGridLayout(darkGroup);
    dg->addWidget(check("ダーク補正(&D)：", 1508, darkGroup), 0, 0, 1, 3);
    cmbDark_ = combo(kCmbDark, darkGroup);
    dg->addWidget(check("ダークライブラリを使用(&U)", 1512, darkGroup), 2, 0, 1, 3);
    chooser(dg, 1, 1509, cmbDark_, "参照(&R)...", 1, &darkInfo_);
    dg->addWidget(check("マイナス輝度値を保護", 1519, darkGroup), 6, 0, 1, 3);
    layout->addWidget(darkGroup);

    auto* flatGroup = WithControlId(new lumivex::CQorGroupBox(QString(), this), 1520);
    auto* fg = new QGridLayout(flatGroup);
    fg->addWidget(check("フラット補正(&F)：", 1521, flatGroup), 0, 0, 1, 3);
    cmbFlat_ = combo(kCmbFlat, flatGroup);
    fg->addWidget(label("フラット補正画像ファイル：", 1522, flatGroup), 1, 0);
    fg->addWidget(cmbFlat_, 1, 1);
    auto* flatButton = WithControlId(new lumivex::CQorButton(Q("参照(&E)..."), flatGroup), kBtnFlat);
    fg->addWidget(flatButton, 1, 2);
    connect(flatButton, &QPushButton::clicked, this, [this] {
        if (cmbFlat_->SelectFile(2) == 1) UpdateStatus();
    });

    auto* fdGroup = WithControlId(new lumivex::CQorGroupBox(QString(), flatGroup), 1525);
    auto* fdg = new QGridLayout(fdGroup);
    fdg->addWidget(check("フラット画像のダーク補正(&P)：", 1526, fdGroup), 0, 0, 1, 3);
    cmbDarkOfFlat_ = combo(kCmbDarkOfFlat, fdGroup);
    fdg->addWidget(check("ダークライブラリを使用(&K)", 1530, fdGroup), 2, 0, 1, 3);
    chooser(fdg, 1, 1527, cmbDarkOfFlat_, "参照(&O)...", 1, &darkOfFlatInfo_);
    fdg->addWidget(check("マイナス輝度値を保護", 1537, fdGroup), 6, 0, 1, 3);
    fg->addWidget(fdGroup, 2, 0, 1, 3);

    // Ids count up from first: caption, slider, edit, spin and, for a percentage, the sign. Gamma
    // takes 1538 to 1541 and offset 1542 to 1546, so a new control here must not shift them. The
    // slider and edit pointers are returned through the references.
    auto valueRow = [&](int row, const char* caption, int first, QSlider*& slider, QLineEdit*& edit, int range,
                        bool percent) {
        fg->addWidget(label(caption, first, flatGroup), row, 0);
        slider = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, flatGroup), first + 1);
        slider->setRange(0, range);
        fg->addWidget(slider, row, 1);
        auto* box = new QHBoxLayout;
        // The text limit is left to the first exchange, which sets it and
        // starts the box at "0": a box given the limit now would keep its
        // empty text for a value of 0 (the offset's default).
        edit = WithControlId(new lumivex::CQorEdit(flatGroup), first + 2);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(flatGroup), first + 3);
        box->addWidget(edit);
        box->addWidget(spin);
        if (percent) box->addWidget(label("%", first + 4, flatGroup));
        fg->addLayout(box, row, 2);
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (filling_) return;
            (void)DoDataExchange(true);
            UpdateStatus();
        });
        // Slider positions are whole numbers, so the model converts them to a gamma or an offset.
        // ShowValues then writes the result into the edit box.
        connect(slider, &QSlider::valueChanged, this, [this, percent](int pos) {
            if (filling_) return;
            if (percent)
                model_.dOffset = CommonDarkFlatBatch::OffsetOfSlider(pos);
            else
                model_.dGamma = CommonDarkFlatBatch::GammaOfSlider(pos);
            ShowValues();
            UpdateStatus();
        });
        // The delta is subtracted, so a negative one raises the value: -3 adds 3 to the offset but
        // 0.03 to the gamma.
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, percent](int delta, bool) {
            if (percent)
                model_.dOffset -= delta;
            else
                model_.dGamma -= delta * 0.01;
            ShowValues();
            UpdateStatus();
        });
    };
    valueRow(3, "ガンマ：", 1538, sldGamma_, edtGamma_, 100, false);
    valueRow(4, "オフセット：", 1542, sldOffset_, edtOffset_, 200, true);
    layout->addWidget(flatGroup);

    layout->addWidget(MakeOutputPart());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(check("実行時にダークライブラリのファイル名を表示(&Y)", 1554, this));
    auto* library = WithControlId(new lumivex::CQorButton(Q("ダークライブラリ(&B)..."), this), 1555);
    bottom->addWidget(library);
    // The library is written only after the dialog was accepted; a failed write is reported with
    // the library's own text.
    connect(library, &QPushButton::clicked, this, [this] {
        CDlgDarkLibrary dialog(manager_, &model_.Library());
        if (dialog.exec() == QDialog::Accepted && !model_.Library().Write())
            (void)lumivex::ShowMessage(model_.Library().WriteFailureText(), lumivex::MB_OK | lumivex::MB_ICONWARNING);
    });
    layout->addLayout(bottom);
    layout->addWidget(CreateButtonBox(true));

    // activated is emitted for a choice by the user, not for a selection set by code. Code that
    // changes a selection therefore has to call the handler itself, as OnInitDialog does.
    connect(cmbDark_, qOverload<int>(&QComboBox::activated), this, [this] { OnSelchangeDark(); });
    connect(cmbDarkOfFlat_, qOverload<int>(&QComboBox::activated), this, [this] { OnSelchangeDarkOfFlat(); });
    connect(cmbFlat_, qOverload<int>(&QComboBox::activated), this, [this] {
        std::string name, a, b, c;
        (void)model_.FlatCombo().GetSelectedInfo(name, a, b, c);
        cmbFlat_->setToolTip(QString::fromStdString(name));
    });
    // This has to follow the creation of all three combos, since it hands their models to the
    // batch model.
    model_.BindChoosers(cmbDark_->Model(), cmbFlat_->Model(), cmbDarkOfFlat_->Model());
}

CDlgBatchCommonDarkFlat::~CDlgBatchCommonDarkFlat() = default;

// With save true the values go from the controls to the model, otherwise back. Every id in kFlags
// needs a check box made in the constructor, because at() throws for an unknown one.
bool CDlgBatchCommonDarkFlat::DoDataExchange(bool save) {
    static const std::pair<int, int CommonDarkFlatBatch::*> kFlags[] = {
        {1508, &CommonDarkFlatBatch::bDark},
        {1519, &CommonDarkFlatBatch::bDarkProtect},
        {1521, &CommonDarkFlatBatch::bFlat},
        {1537, &CommonDarkFlatBatch::bDarkOfFlatProtect},
        {1526, &CommonDarkFlatBatch::bDarkOfFlat},
        {1512, &CommonDarkFlatBatch::bDarkLibrary},
        {1530, &CommonDarkFlatBatch::bDarkOfFlatLibrary},
        {1554, &CommonDarkFlatBatch::bShowLibrary},
    };
    filling_ = true;
    for (const auto& [id, member] : kFlags) {
        QCheckBox* c = checks_.at(id);
        if (save)
            model_.*member = c->isChecked() ? 1 : 0;
        else
            c->setChecked(model_.*member != 0);
    }
    // The position of a radio button in modes_ is the value of m_nOutput: checking the third one
    // stores 2. If none is checked, a save leaves the old value.
    for (int i = 0; i < int(modes_.size()); ++i) {
        if (save && modes_[std::size_t(i)]->isChecked()) frame_->m_nOutput = i;
        if (!save) modes_[std::size_t(i)]->setChecked(frame_->m_nOutput == i);
    }
    // The information labels are output only, so a save skips them.
    if (!save)
        for (int i = 0; i < 3; ++i) {
            darkInfo_[std::size_t(i)]->setText(QString::fromStdString(model_.darkInfo[std::size_t(i)]));
            darkOfFlatInfo_[std::size_t(i)]->setText(QString::fromStdString(model_.darkOfFlatInfo[std::size_t(i)]));
        }
    lumivex::DDX_Double(save, edtGamma_, model_.dGamma, 0, kEditChars);
    lumivex::DDX_Double(save, edtOffset_, model_.dOffset, 1, kEditChars);
    filling_ = false;
    return true;
}

// Overwrites the controls with the model's values; input not yet stored in the model is lost.
void CDlgBatchCommonDarkFlat::ShowValues() { (void)DoDataExchange(false); }

// The images and the library are loaded before the values are shown. The two selection handlers
// come last and fill the information rows for the dark images already selected.
bool CDlgBatchCommonDarkFlat::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    const auto documents = OpenDocuments();
    for (CComboImage* c : {cmbDark_, cmbFlat_, cmbDarkOfFlat_}) c->CollectImage(documents, nullptr);
    (void)model_.ReadLibrary(appDataPath_);
    ShowValues();
    UpdateStatus();
    OnSelchangeDark();
    OnSelchangeDarkOfFlat();
    cmbFlat_->setToolTip(cmbFlat_->currentText());
    return focus;
}

void CDlgBatchCommonDarkFlat::OnDestroy() { BatchDialogBase::OnDestroy(); }

void CDlgBatchCommonDarkFlat::UpdateRegistry(int bSave, const char* section) {
    BatchDialogBase::UpdateRegistry(bSave, section ? section : CommonDarkFlatBatch::kSection);
    // Saving first collects the controls, so that the model writes what the user sees. Loading
    // runs the other way: the model reads, then the folders and combos are refreshed.
    if (bSave) (void)DoDataExchange(true);
    model_.UpdateRegistry(bSave);
    if (!bSave) {
        FillFolders();
        if (cmbDark_) {
            for (CComboImage* c : {cmbDark_, cmbFlat_, cmbDarkOfFlat_}) c->Refresh();
        }
    }
}

// The tool tip follows the selection even when there is no information. A result of 0 then leaves
// the earlier information rows in place.
void CDlgBatchCommonDarkFlat::OnSelchangeDark() {
    std::string name, a, b, c;
    const int got = model_.DarkCombo().GetSelectedInfo(name, a, b, c);
    cmbDark_->setToolTip(QString::fromStdString(name));
    if (!got) return;
    model_.darkInfo = {a, b, c};
    ShowValues();
    UpdateStatus();
}

void CDlgBatchCommonDarkFlat::OnSelchangeDarkOfFlat() {
    std::string name, a, b, c;
    const int got = model_.DarkOfFlatCombo().GetSelectedInfo(name, a, b, c);
    cmbDarkOfFlat_->setToolTip(QString::fromStdString(name));
    if (!got) return;
    model_.darkOfFlatInfo = {a, b, c};
    ShowValues();
    UpdateStatus();
}

void CDlgBatchCommonDarkFlat::UpdateStatus() {
    // During a run the controls stay as DisableOwn left them; applying Enabling() here would
    // unlock them.
    if (frame_->IsProcessing()) return;
    for (const auto& [id, on] : model_.Enabling())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
    {
        // Without the blockers setValue would emit valueChanged, and its handler would replace a
        // typed value with the one belonging to the nearest slider position, rewriting the edit
        // box as well.
        const QSignalBlocker g(sldGamma_), o(sldOffset_);
        sldGamma_->setValue(CommonDarkFlatBatch::SliderOfGamma(model_.dGamma));
        sldOffset_->setValue(CommonDarkFlatBatch::SliderOfOffset(model_.dOffset));
    }
    BatchDialogBase::UpdateStatus();
}

// Reads the state from the widgets themselves, so it must run before DisableOwn. A control that
// does not exist counts as disabled.
void CDlgBatchCommonDarkFlat::CaptureStates() {
    auto enabled = [this](int id) {
        QWidget* w = GetDlgItem(id);
        return w && w->isEnabled();
    };
    model_.Capture(enabled(1508), enabled(1521), enabled(1526));
}

// Enabling() serves here just as a list of ids; its on values are ignored. The two main check
// boxes are switched off by id, whatever that list holds.
void CDlgBatchCommonDarkFlat::DisableOwn() {
    for (const auto& [id, on] : model_.Enabling())
        if (DisabledInRun(id))
            if (QWidget* w = GetDlgItem(id)) w->setEnabled(false);
    for (int id : {1508, 1521})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(false);
}

// The main check boxes are enabled first, so a value from Enabling() for the same id wins.
void CDlgBatchCommonDarkFlat::ResumeOwn() {
    for (int id : {1508, 1521})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(true);
    for (const auto& [id, on] : model_.Enabling())
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
    // Set last, this overrides the loop: the protect box for the flat's dark needs both
    // corrections. With bFlat 1 and bDarkOfFlat 0 it stays disabled.
    if (QWidget* w = GetDlgItem(1537)) w->setEnabled(model_.bFlat && model_.bDarkOfFlat);
}

}  // namespace lumivex::bt
