/*
 * Builds and runs the dialogs that edit the dark, pixel mapping and flat libraries, with Qt
 * widgets on the outside and a model object behind each list. A handler passes the user's action
 * to the model, and if that changed something, Refill and UpdateStatus redraw the list and the
 * enabled buttons from the model. The model therefore holds the true rows and selection, and the
 * flag filling_ keeps a redraw from being taken for user input. Models ask and tell the user
 * through the asker callbacks. Two small editors supply single entries to the list dialogs, and
 * accept closes a list dialog once the model's Ok agrees.
 */
#include "qorthm_dialogs/qt/LibraryDialogs.h"

#include "qorthm_dialogs/qt/FileDlgEx.h"

#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The up and down buttons: arrows at 10 pixels times the display's scale.
CQorButton* ArrowButton(QWidget* parent, int id, bool up) {
    auto* b = WithControlId(new CQorButton(QString(), parent), id);
    // The cast cuts off the fraction: a scale of 1.5 gives 15 pixels, 1.25 gives 12.
    const int side = int(10 * parent->devicePixelRatioF());
    // A filled triangle in the text colour of the scheme.
    QImage arrow(side, side, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed to the button, so that the
        // drawing is finished and the image is no longer in use by a paint device.
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(b->palette().color(QPalette::ButtonText));
        // With a side of 10 the up arrow has its corners at (5,1), (9,8) and (1,8), the down arrow
        // at (1,2), (9,2) and (5,9), so both keep a small margin inside the image.
        const QPolygonF tri =
            up ? QPolygonF({QPointF(side / 2.0, 1), QPointF(side - 1, side - 2), QPointF(1, side - 2)})
               : QPolygonF({QPointF(1, 2), QPointF(side - 1, 2), QPointF(side / 2.0, side - 1)});
        p.drawPolygon(tri);
    }
    b->SetIcon(arrow, QSize(side, side));
    return b;
}

// clear() also drops the selection and signals that. Both Refill methods raise filling_ before
// calling this; otherwise the list's handlers would store an empty selection in the model before
// Refill could read the old one back.
void FillList(QListWidget* list, const std::vector<std::string>& lines) {
    list->clear();
    for (const std::string& l : lines) list->addItem(Q(l));
}

// Qt stacks override cursors, so each set needs exactly one restore. Leaving it to the destructor
// keeps the pair matched on an early return or an exception too.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The first callback asks and gives true for OK alone, so any other way out of the box counts as a
// no. The second just tells. Both hold the bare parent pointer, so an asker must not be used after
// its parent is gone; the dialogs here keep theirs as a member.
LibraryAsker MessageBoxAsker(QWidget* parent) {
    return {[parent](const std::string& t) { return showMessage(parent, t, MB_OKCANCEL) == IDOK; },
            [parent](const std::string& t) { (void)showMessage(parent, t, MB_OK); }};
}

// --- CDlgDarkLibraryEdit ---

CDlgDarkLibraryEdit::CDlgDarkLibraryEdit(std::shared_ptr<CVmManager> manager, CDarkItem* item, QWidget* parent)
    : CQorDialog(kTemplate, parent), manager_(std::move(manager)), model_(*item), asker_(MessageBoxAsker(this)) {
    setWindowTitle(Q("ダークライブラリ編集"));
    auto* grid = new QGridLayout;
    folder_ = WithControlId(new CQorStatic(QString(), this), 1400);
    fileName_ = WithControlId(new CQorStatic(QString(), this), 1402);
    auto* ref = WithControlId(new CQorButton(Q("参照(&R)..."), this), 1401);
    modelEdit_ = WithControlId(new CQorEdit(this), 1403);
    exposure_ = WithControlId(new CQorEdit(this), 1404);
    temperature_ = WithControlId(new CQorEdit(this), 1407);
    auto* expSpin = WithControlId(new CDeltaSpin(this), 1405);
    auto* tempSpin = WithControlId(new CDeltaSpin(this), 1408);
    grid->addWidget(new QLabel(Q("フォルダ名："), this), 0, 0);
    grid->addWidget(folder_, 0, 1, 1, 3);
    grid->addWidget(ref, 0, 4);
    grid->addWidget(new QLabel(Q("ファイル名："), this), 1, 0);
    grid->addWidget(fileName_, 1, 1, 1, 4);
    grid->addWidget(new QLabel(Q("機種名(&M)："), this), 2, 0);
    grid->addWidget(modelEdit_, 2, 1, 1, 4);
    grid->addWidget(new QLabel(Q("露出時間(&E)："), this), 3, 0);
    grid->addWidget(exposure_, 3, 1);
    grid->addWidget(expSpin, 3, 2);
    grid->addWidget(new QLabel(Q("秒"), this), 3, 3);
    grid->addWidget(WithControlId(new QLabel(Q("冷却温度(&C)："), this), 1406), 4, 0);
    grid->addWidget(temperature_, 4, 1);
    grid->addWidget(tempSpin, 4, 2);
    grid->addWidget(WithControlId(new QLabel(Q("度"), this), 1409), 4, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(true));
    connect(ref, &QPushButton::clicked, this, &CDlgDarkLibraryEdit::OnBtnRef);
    // Take comes first so that the step starts from what is typed, not from the last stored value:
    // with 60 in the model and 90 in the field, the spin works on 90. It also saves the other
    // fields, which Show would otherwise overwrite with older values.
    connect(expSpin, &CDeltaSpin::deltaPos, this, [this](int d, bool shift) {
        Take();
        model_.Spin(DarkLibraryEditModel::kSpinExposure, d, shift);
        Show();
    });
    connect(tempSpin, &CDeltaSpin::deltaPos, this, [this](int d, bool shift) {
        Take();
        model_.Spin(DarkLibraryEditModel::kSpinTemperature, d, shift);
        Show();
    });
    Show();
}

CDlgDarkLibraryEdit::~CDlgDarkLibraryEdit() = default;

// The section argument is ignored and this dialog's own key put in its place, so a caller may pass
// null.
void CDlgDarkLibraryEdit::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\DarkLibraryEdit");
}

bool CDlgDarkLibraryEdit::OnInitDialog() {
    const bool r = CQorDialog::OnInitDialog();
    AttachControls();
    Show();
    return r;
}

void CDlgDarkLibraryEdit::OnDestroy() { CQorDialog::OnDestroy(); }

// Copies model to controls; the false passed to DDX_Double gives the direction. Take is the way
// back, with true.
void CDlgDarkLibraryEdit::Show() {
    folder_->setText(Q(model_.strFolder));
    fileName_->setText(Q(model_.strFileName));
    modelEdit_->setText(Q(model_.strModel));
    DDX_Double(false, exposure_, model_.fExpTime, 0, 7);
    DDX_Double(false, temperature_, model_.fCoolTemp, 1, 7);
}

// Folder and file name are not read back: they are static texts, and the model gets them from
// SetFile.
void CDlgDarkLibraryEdit::Take() {
    model_.strModel = modelEdit_->text().toStdString();
    DDX_Double(true, exposure_, model_.fExpTime, 0, 7);
    DDX_Double(true, temperature_, model_.fCoolTemp, 1, 7);
}

void CDlgDarkLibraryEdit::OnBtnRef() {
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam param;
    param.nType = 0;
    param.bMultiSelect = 0;
    param.nDirType = 1;
    param.strRegKey = param.strRegKeyPath = "Dialog\\DarkLibraryEdit";
    // An empty list is treated as a cancel even when the dialog reports success, because front()
    // on an empty vector is undefined.
    if (!front.FileOpenDialog(&param) || param.arrFile.empty()) return;
    // Lasts to the end of the method, so it covers both reading the file and showing the result.
    WaitCursor wait;
    model_.SetFile(param.arrFile.front());
    Show();
}

void CDlgDarkLibraryEdit::accept() {
    // Must stand before Take: Refused is asked afterwards about the number fields that were read
    // in between.
    const NumberEntryCheck entries;
    Take();
    // Both this return and a false from Ok leave the dialog open for correction, since the base
    // accept is what closes it. The model has been given the typed model name by then.
    if (entries.Refused()) return;
    if (model_.Ok(asker_)) CQorDialog::accept();
}

// --- CDlgDarkLibrary ---

CDlgDarkLibrary::CDlgDarkLibrary(std::shared_ptr<CVmManager> manager, CPrcDarkLibrary* library, QWidget* parent)
    : CQorDialog(kTemplate, parent), manager_(std::move(manager)), model_(*library), asker_(MessageBoxAsker(this)) {
    setWindowTitle(Q("ダークライブラリ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new CQorStatic(Q("ダークリスト："), this));
    auto* heads = new QHBoxLayout;
    for (const char* h : {"ファイル名", "機種名", "露出時間(秒)", "冷却温度(度)"})
        heads->addWidget(new QLabel(Q(h), this));
    layout->addLayout(heads);
    list_ = WithControlId(new CQorListBox(this), kList);
    // Several rows may be selected at once, so this model's selection is a list of row numbers
    // rather than one index.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each row is a single string from the model, not separate columns. Equal character widths let
    // the parts of different rows line up.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setMinimumSize(560, 160);
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    // UpdateStatus finds these controls by number, so an id changed here must be changed in its
    // table as well.
    auto* edit = WithControlId(new CQorButton(Q("編集(&E)..."), this), 1301);
    auto* del = WithControlId(new CQorButton(Q("削除(&D)"), this), 1302);
    auto* add = WithControlId(new CQorButton(Q("追加(&A)..."), this), 1303);
    auto* up = ArrowButton(this, 1304, true);
    auto* down = ArrowButton(this, 1305, false);
    auto* all = WithControlId(new CQorButton(Q("すべて削除(&L)..."), this), 1306);
    auto* files = WithControlId(new CQorButton(Q("ファイルから追加(&F)..."), this), 1307);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, del, add, up, down, all, files}) buttons->addWidget(w);
    layout->addLayout(buttons);

    auto* range = WithControlId(new CQorGroupBox(Q("許容範囲(&R)："), this), 1308);
    auto* rangeGrid = new QGridLayout(range);
    expRange_ = WithControlId(new CQorEdit(range), 1311);
    tempRange_ = WithControlId(new CQorEdit(range), 1316);
    auto* expSpin = WithControlId(new CDeltaSpin(range), 1312);
    auto* tempSpin = WithControlId(new CDeltaSpin(range), 1317);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("露出時間："), range), 1309), 0, 0);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("±"), range), 1310), 0, 1);
    rangeGrid->addWidget(expRange_, 0, 2);
    rangeGrid->addWidget(expSpin, 0, 3);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("%"), range), 1313), 0, 4);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("冷却温度："), range), 1314), 1, 0);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("±"), range), 1315), 1, 1);
    rangeGrid->addWidget(tempRange_, 1, 2);
    rangeGrid->addWidget(tempSpin, 1, 3);
    rangeGrid->addWidget(WithControlId(new CQorStatic(Q("度"), range), 1318), 1, 4);
    layout->addWidget(range);

    auto* interp = WithControlId(new CQorGroupBox(QString(), this), 1319);
    auto* interpGrid = new QGridLayout(interp);
    interpolate_ = WithControlId(new CQorCheckBox(Q("補間してダークフレームを生成(&I)："), interp), 1320);
    noiseTwice_ = WithControlId(new CQorEdit(interp), 1323);
    auto* noiseSpin = WithControlId(new CDeltaSpin(interp), 1324);
    interpGrid->addWidget(interpolate_, 0, 0, 1, 5);
    interpGrid->addWidget(WithControlId(new CQorStatic(Q("ノイズ量が2倍になる温度上昇："), interp), 1321), 1, 0);
    interpGrid->addWidget(WithControlId(new CQorStatic(Q("＋"), interp), 1322), 1, 1);
    interpGrid->addWidget(noiseTwice_, 1, 2);
    interpGrid->addWidget(noiseSpin, 1, 3);
    interpGrid->addWidget(WithControlId(new CQorStatic(Q("度"), interp), 1325), 1, 4);
    layout->addWidget(interp);
    layout->addWidget(CreateButtonBox(true));

    connect(edit, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnEdit);
    connect(del, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnDel);
    connect(add, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnNew);
    connect(up, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnUp);
    connect(down, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnDown);
    connect(all, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBnClickedDlbBtnDeleteAll);
    connect(files, &QPushButton::clicked, this, &CDlgDarkLibrary::OnBtnAddFile);
    // Also fires when ShowValues sets the box from code, not just on a click; see the order of
    // steps there.
    connect(interpolate_, &QCheckBox::toggled, this, [this] {
        TakeValues();
        UpdateStatus();
    });
    // The inner lambda copies id, because it is called long after this helper has returned.
    const auto spin = [this](CDeltaSpin* s, int id) {
        connect(s, &CDeltaSpin::deltaPos, this, [this, id](int d, bool shift) { OnDeltaposSpin(id, d, shift); });
    };
    spin(expSpin, DarkLibraryModel::kSpinExpRange);
    spin(tempSpin, DarkLibraryModel::kSpinTempRange);
    spin(noiseSpin, DarkLibraryModel::kSpinNoiseTwice);
    // Gathers the selected rows from top to bottom, whatever the order of the clicks: row 4 and
    // then row 1 gives {1, 4}. During a Refill it does nothing, as the model is then the source of
    // the selection.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        std::vector<std::int64_t> sel;
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->isSelected()) sel.push_back(i);
        model_.SetSelection(sel);
        UpdateStatus();
    });
    Refill();  // nothing selected at first
    ShowValues();
    UpdateStatus();
}

CDlgDarkLibrary::~CDlgDarkLibrary() = default;

void CDlgDarkLibrary::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\DarkLibrary");
}

bool CDlgDarkLibrary::OnInitDialog() {
    const bool r = CQorDialog::OnInitDialog();
    AttachControls();
    return r;
}

void CDlgDarkLibrary::OnDestroy() { CQorDialog::OnDestroy(); }

// Both OnBtnEdit and OnBtnNew show their editor through this one method and compare its result
// with QDialog::Accepted.
int CDlgDarkLibrary::RunEditor(CDlgDarkLibraryEdit& editor) { return editor.exec(); }

// Rebuilds the rows and then selects again what the model has selected. The flag must be up for
// the whole of it: with {1, 3} stored, selecting row 1 would otherwise write {1} to the model
// before row 3 is reached. The model's row numbers must fit its current lines, since item() gives
// null for a row that is not there.
void CDlgDarkLibrary::Refill() {
    filling_ = true;
    FillList(list_, model_.Lines());
    for (std::int64_t i : model_.Selection()) list_->item(int(i))->setSelected(true);
    // Moves the keyboard position to the first selected row. NoUpdate is needed, as the default
    // would clear the selection and leave just this row: {1, 3} would shrink to {1}.
    if (!model_.Selection().empty())
        list_->setCurrentRow(int(model_.Selection().front()), QItemSelectionModel::NoUpdate);
    filling_ = false;
}

// Add (1303) and add from file (1307) are not in the table and stay enabled, so an empty list can
// be filled. The check box 1320 is left out too: it must stay usable to switch interpolation back
// on, while 1321 to 1325, the parts of the temperature entry under it, follow one shared flag.
void CDlgDarkLibrary::UpdateStatus() {
    const auto s = model_.GetStates();
    const std::pair<int, bool> states[] = {{1301, s.edit},          {1302, s.del},           {1304, s.up},
                                           {1305, s.down},          {1306, s.deleteAll},     {1321, s.interpolation},
                                           {1322, s.interpolation}, {1323, s.interpolation}, {1324, s.interpolation},
                                           {1325, s.interpolation}};
    for (const auto& [id, on] : states)
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

void CDlgDarkLibrary::ShowValues() {
    DDX_Double(false, expRange_, model_.fExpTimeRange, 0, 7);
    DDX_Double(false, tempRange_, model_.fCoolingTempRange, 0, 7);
    DDX_Double(false, noiseTwice_, model_.fNoiseTwiceTemp, 0, 7);
    // Must stay last. A change of state fires toggled, whose handler calls TakeValues and reads
    // all three edits back. By now they show the model's values; set first, the box would on the
    // first call send the still empty edits to the model.
    interpolate_->setChecked(model_.bInterpolate != 0);
}

void CDlgDarkLibrary::TakeValues() {
    DDX_Double(true, expRange_, model_.fExpTimeRange, 0, 7);
    DDX_Double(true, tempRange_, model_.fCoolingTempRange, 0, 7);
    DDX_Double(true, noiseTwice_, model_.fNoiseTwiceTemp, 0, 7);
    model_.bInterpolate = interpolate_->isChecked() ? 1 : 0;
}

// The same take, step, show order as in the item editor: all three fields are stored before the
// step, so ShowValues does not wipe out text typed in the other two.
void CDlgDarkLibrary::OnDeltaposSpin(int spinId, int delta, bool shift) {
    TakeValues();
    model_.Spin(spinId, delta, shift);
    ShowValues();
}

// Works on a local copy, so a cancelled editor leaves the list as it was; ApplyEdit passes the
// accepted copy on. The item is declared before the editor, which holds a model built on it, and
// so outlives it. EditTarget returns false when there is nothing to edit.
void CDlgDarkLibrary::OnBtnEdit() {
    CDarkItem item;
    if (!model_.EditTarget(item)) return;
    CDlgDarkLibraryEdit editor(manager_, &item, this);
    if (RunEditor(editor) != QDialog::Accepted) return;
    model_.ApplyEdit(item);
    Refill();
    UpdateStatus();
}

// Starts from a default item and adds it after the editor is accepted. A negative index means no
// row to show, so the refill is skipped.
void CDlgDarkLibrary::OnBtnNew() {
    CDarkItem item;
    CDlgDarkLibraryEdit editor(manager_, &item, this);
    if (RunEditor(editor) != QDialog::Accepted) return;
    const std::int64_t index = model_.AddNew(item);
    if (index >= 0) Refill();
    UpdateStatus();
}

// A false from the model, for instance after a no to its question, means nothing to redraw. Delete
// all follows the same pattern.
void CDlgDarkLibrary::OnBtnDel() {
    if (!model_.Delete(asker_)) return;
    Refill();
    UpdateStatus();
}

// After a move, Refill selects the rows the model names, so the highlight follows the model's
// selection and not the old row on screen.
void CDlgDarkLibrary::OnBtnUp() {
    if (!model_.Up()) return;
    Refill();
    UpdateStatus();
}

void CDlgDarkLibrary::OnBtnDown() {
    if (!model_.Down()) return;
    Refill();
    UpdateStatus();
}

void CDlgDarkLibrary::OnBnClickedDlbBtnDeleteAll() {
    if (!model_.DeleteAll(asker_)) return;
    Refill();
    UpdateStatus();
}

void CDlgDarkLibrary::OnBtnAddFile() {
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam param;
    param.nType = 1;
    param.bMultiSelect = 1;
    param.nDirType = 1;
    param.strRegKey = param.strRegKeyPath = "Dialog\\DarkLibrary\\Thumbnail";
    // No test for an empty list here, unlike the single-file pickers: the whole vector goes to
    // AddFiles and front() is not used.
    if (!front.FileOpenDialog(&param)) return;
    {
        // The inner block gives the normal cursor back before the list is redrawn. The result of
        // AddFiles is dropped, and the redraw happens in either case.
        WaitCursor wait;
        (void)model_.AddFiles(param.arrFile, asker_);
    }
    Refill();
    UpdateStatus();
    // The list takes the keyboard back, so that Enter confirms the dialog.
    list_->setFocus();
}

// The same order as in the item editor: check object, take, ask, and then the model's Ok, which
// can still refuse and keep the dialog open.
void CDlgDarkLibrary::accept() {
    const NumberEntryCheck entries;
    TakeValues();
    if (entries.Refused()) return;
    if (model_.Ok(asker_)) CQorDialog::accept();
}

// --- CDlgPixelMappingLibraryEdit ---

CDlgPixelMappingLibraryEdit::CDlgPixelMappingLibraryEdit(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorDialog(kTemplate, parent), manager_(std::move(manager)) {
    // This editor has no model. Its str and n fields are the interface: the caller sets them
    // before running it and reads the path and comment after it is accepted.
    setWindowTitle(Q("ピクセルマッピングライブラリ・追加/編集"));
    auto* grid = new QGridLayout;
    path_ = WithControlId(new CQorEdit(this), 2801);
    comment_ = WithControlId(new CQorEdit(this), 2804);
    path_->setMinimumWidth(360);
    auto* ref = WithControlId(new CQorButton(Q("参照(&R)..."), this), 2802);
    grid->addWidget(new QLabel(Q("ファイル名(&F)："), this), 0, 0);
    grid->addWidget(path_, 0, 1);
    grid->addWidget(ref, 0, 2);
    grid->addWidget(new QLabel(Q("コメント(&C)："), this), 1, 0);
    grid->addWidget(comment_, 1, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(true));
    connect(ref, &QPushButton::clicked, this, &CDlgPixelMappingLibraryEdit::OnBtnAddFile);
}

CDlgPixelMappingLibraryEdit::~CDlgPixelMappingLibraryEdit() = default;

// The fields are read here and not in the constructor, because the caller sets them in between. An
// empty title keeps the one from the constructor.
bool CDlgPixelMappingLibraryEdit::OnInitDialog() {
    const bool r = CQorDialog::OnInitDialog();
    AttachControls();
    if (!strTitle.empty()) setWindowTitle(Q(strTitle));
    // The test also keeps negative ids out of the unsigned cast, where -1 would become 4294967295.
    if (nHelpId > 0) SetHelpContext(std::uint32_t(nHelpId));
    path_->setText(Q(strFilePath));
    comment_->setText(Q(strComment));
    return r;
}

void CDlgPixelMappingLibraryEdit::OnBtnAddFile() {
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam param;
    param.nType = 1;
    param.bMultiSelect = 0;
    param.nDirType = nDirType;
    param.strRegKey = param.strRegKeyPath = strThumbSection;
    if (!front.FileOpenDialog(&param) || param.arrFile.empty()) return;
    strFilePath = param.arrFile.front();
    // accept reads this edit again, so a path the user types over the picked one wins.
    path_->setText(Q(strFilePath));
}

// Takes both texts as they stand, even empty ones. Whether the entry is accepted is decided
// afterwards by the model's Add in the list dialog.
void CDlgPixelMappingLibraryEdit::accept() {
    strFilePath = path_->text().toStdString();
    strComment = comment_->text().toStdString();
    CQorDialog::accept();
}

// --- CDlgPixelMappingLibrary ---

CDlgPixelMappingLibrary::CDlgPixelMappingLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library,
                                                 QWidget* parent)
    : CDlgPixelMappingLibrary(std::move(manager), library, LibraryDialogConfig::PixelMapping(), parent) {}

// The shared constructor: the pixel mapping and flat dialogs differ here just in the config they
// pass. The config is moved into the model, so later code must read it through model_.Config().
CDlgPixelMappingLibrary::CDlgPixelMappingLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library,
                                                 LibraryDialogConfig config, QWidget* parent)
    : CQorDialog(kTemplate, parent),
      manager_(std::move(manager)),
      model_(*library, std::move(config)),
      asker_(MessageBoxAsker(this)) {
    Build();
}

CDlgPixelMappingLibrary::~CDlgPixelMappingLibrary() = default;

// Lays out the controls with the pixel mapping texts as defaults. The config's texts and the rows
// follow in OnInitDialog, so the list is empty until then.
void CDlgPixelMappingLibrary::Build() {
    setWindowTitle(Q("ピクセルマッピングライブラリ"));
    auto* layout = new QVBoxLayout(this);
    label_ = WithControlId(new CQorStatic(Q("ピクセルマップ："), this), 2400);
    layout->addWidget(label_);
    auto* heads = new QHBoxLayout;
    heads->addWidget(WithControlId(new QLabel(Q("ファイル名"), this), 2401));
    heads->addWidget(WithControlId(new QLabel(Q("コメント"), this), 2402));
    heads->addWidget(WithControlId(new QLabel(Q("機種名"), this), 2403));
    layout->addLayout(heads);
    list_ = WithControlId(new CQorListBox(this), kList);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setMinimumSize(520, 160);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    auto* del = WithControlId(new CQorButton(Q("削除(&D)"), this), 2405);
    auto* add = WithControlId(new CQorButton(Q("追加(&A)..."), this), 2406);
    auto* up = ArrowButton(this, 2407, true);
    auto* down = ArrowButton(this, 2408, false);
    auto* all = WithControlId(new CQorButton(Q("すべて削除(&L)..."), this), 2409);
    for (QWidget* w : std::initializer_list<QWidget*>{del, add, up, down, all}) buttons->addWidget(w);
    layout->addLayout(buttons);
    QDialogButtonBox* box = CreateButtonBox(true);
    // The standard OK button is the fallback; the loop replaces it if a button carries the id
    // IDOK. cancel_ is found by id alone.
    ok_ = box->button(QDialogButtonBox::Ok);
    for (QAbstractButton* b : box->buttons()) {
        // A button without the property gives 0, which matches neither IDOK (1) nor IDCANCEL (2).
        const int id = b->property(kControlIdProperty).toInt();
        if (id == IDOK) ok_ = qobject_cast<QPushButton*>(b);
        if (id == IDCANCEL) cancel_ = qobject_cast<QPushButton*>(b);
    }
    layout->addWidget(box);
    connect(del, &QPushButton::clicked, this, &CDlgPixelMappingLibrary::OnBtnDel);
    connect(add, &QPushButton::clicked, this, [this] { OnBtnNew(); });
    connect(up, &QPushButton::clicked, this, &CDlgPixelMappingLibrary::OnBtnUp);
    connect(down, &QPushButton::clicked, this, &CDlgPixelMappingLibrary::OnBtnDown);
    connect(all, &QPushButton::clicked, this, &CDlgPixelMappingLibrary::OnBnClickedDlbBtnDeleteAll);
    // Follows the current row, which reports -1 when there is none. On its own it would miss a row
    // being deselected, because that row stays current.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        model_.SetSelection(row);
        UpdateStatus();
    });
    // Catches that case: Ctrl+click on the selected row empties the selection, and the model gets
    // -1, its value for none.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const auto sel = list_->selectedItems();
        model_.SetSelection(sel.isEmpty() ? -1 : list_->row(sel.front()));
        UpdateStatus();
    });
}

// The key comes from the config, so each kind of library keeps its own settings under one shared
// method.
void CDlgPixelMappingLibrary::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, model_.Config().strRegSection.c_str());
}

// Replaces the defaults from Build with the config's values. Empty strings and a help id of 0 or
// less leave the default alone.
bool CDlgPixelMappingLibrary::OnInitDialog() {
    const bool r = CQorDialog::OnInitDialog();
    AttachControls();
    const LibraryDialogConfig& c = model_.Config();
    if (!c.strTitle.empty()) setWindowTitle(Q(c.strTitle));
    if (!c.strLabel.empty()) label_->setText(Q(c.strLabel));
    if (c.nHelpId > 0) SetHelpContext(std::uint32_t(c.nHelpId));
    Refill();
    // Manage mode: the one way out is "閉じる", the OK command, where Cancel
    // would be.
    if (!c.bSelectMode && ok_ && cancel_) {
        // Just the caption changes. The button keeps its OK role, so closing this way still runs
        // accept and the model's Ok.
        ok_->setText(Q("閉じる"));
        cancel_->hide();
    } else if (ok_ && cancel_) {
        ok_->setText(Q("OK"));
        cancel_->show();
    }
    UpdateStatus();
    return r;
}

void CDlgPixelMappingLibrary::OnDestroy() { CQorDialog::OnDestroy(); }

int CDlgPixelMappingLibrary::RunEditor(CDlgPixelMappingLibraryEdit& editor) { return editor.exec(); }

// Here setCurrentRow selects the row as well, as one row at most can be selected. For none, both
// the current row and the highlight are cleared, so the screen agrees with the model's -1.
void CDlgPixelMappingLibrary::Refill() {
    filling_ = true;
    FillList(list_, model_.Lines());
    if (model_.Selection() >= 0) {
        list_->setCurrentRow(int(model_.Selection()));
    } else {
        list_->setCurrentRow(-1);
        list_->clearSelection();
    }
    filling_ = false;
}

// The add button (2406) is not in the table and stays enabled, so an empty list can be filled.
void CDlgPixelMappingLibrary::UpdateStatus() {
    const auto s = model_.GetStates();
    const std::pair<int, bool> states[] = {{2405, s.del}, {2407, s.up}, {2408, s.down}, {2409, s.deleteAll}};
    for (const auto& [id, on] : states)
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

void CDlgPixelMappingLibrary::OnBtnNew() {
    CDlgPixelMappingLibraryEdit editor(manager_, this);
    const LibraryDialogConfig& c = model_.Config();
    // These must be set before RunEditor, since the editor reads title and help id when it
    // initialises and the other two when its file button is pressed.
    editor.strTitle = c.strEditTitle;
    editor.nHelpId = c.nEditHelpId;
    editor.nDirType = c.nDirType;
    editor.strThumbSection = c.strThumbSection;
    if (RunEditor(editor) != QDialog::Accepted) return;
    // Any result other than Added leaves the list as it is, without a redraw.
    if (model_.Add(editor.strFilePath, editor.strComment, asker_) != PixelMappingLibraryModel::AddResult::Added) return;
    Refill();
    UpdateStatus();
}

// As in the dark dialog, this and the three handlers that change existing rows redraw after the
// model returns true.
void CDlgPixelMappingLibrary::OnBtnDel() {
    if (!model_.Delete(asker_)) return;
    Refill();
    UpdateStatus();
}

void CDlgPixelMappingLibrary::OnBtnUp() {
    if (!model_.Up()) return;
    Refill();
    UpdateStatus();
}

void CDlgPixelMappingLibrary::OnBtnDown() {
    if (!model_.Down()) return;
    Refill();
    UpdateStatus();
}

void CDlgPixelMappingLibrary::OnBnClickedDlbBtnDeleteAll() {
    if (!model_.DeleteAll(asker_)) return;
    Refill();
    UpdateStatus();
}

// There are no number fields here, so no entry check is needed; the model's Ok alone decides
// whether the dialog closes.
void CDlgPixelMappingLibrary::accept() {
    if (model_.Ok(asker_)) CQorDialog::accept();
}

// --- CDlgFlatLibrary ---

CDlgFlatLibrary::CDlgFlatLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library, QWidget* parent)
    : CDlgPixelMappingLibrary(std::move(manager), library, LibraryDialogConfig::Flat(), parent) {}

// The base puts in the flat library's texts first. UpdateRegistry can be given null because it
// takes its section from the config.
bool CDlgFlatLibrary::OnInitDialog() {
    const bool r = CDlgPixelMappingLibrary::OnInitDialog();
    // The position is restored once more, after the texts changed the size.
    UpdateRegistry(0, nullptr);
    return r;
}

}  // namespace lumivex
