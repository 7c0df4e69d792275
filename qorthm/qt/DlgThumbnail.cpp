/*
 * Runs the file dialog with a folder tree, a thumbnail page and a detail-list page, and the small
 * dialog that chooses the shown columns. Both pages draw from one CPhotoInfo and one loader, so a
 * row number means the same file on either page. A folder chosen in the tree, the folder box or by
 * typing ends in StartEnumAndThumbnail, which reads the folder only when something changed and
 * refreshes the visible page. While programmatic_ is above zero, signals caused by the dialog's
 * own updates are ignored. OnInitDialog loads the stored settings, OnDestroy saves them, and
 * accept hands the chosen paths to the caller.
 */
#include "qorthm_dialogs/qt/DlgThumbnail.h"

#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm/ThumbCopy.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"
#include "qorthm_dialogs/qt/StcPreview.h"
#include "qorthm_dialogs/qt/ThumbControls.h"
#include "qorthm_dialogs/qt/ThumbListCtrl.h"

#include "qorcst/ResScale.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/QorTreeCtrlEx.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

namespace {

using thumb::DlgId::kCancel;
using thumb::DlgId::kCopy;
using thumb::DlgId::kCount;
using thumb::DlgId::kFolderCombo;
using thumb::DlgId::kFolderLabel;
using thumb::DlgId::kHelp;
using thumb::DlgId::kInfoList;
using thumb::DlgId::kOpen;
using thumb::DlgId::kPreview;
using thumb::DlgId::kPreviewList;
using thumb::DlgId::kSizeLabel;
using thumb::DlgId::kSlider;
using thumb::DlgId::kTab;
using thumb::DlgId::kThumbList;
using thumb::DlgId::kTree;
using thumb::DlgId::kTreeLabel;
using thumb::DlgId::kTypeCombo;
using thumb::DlgId::kTypeLabel;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Ties the override cursor to a scope. Qt stacks these cursors, so each set needs its restore, on
// early returns too.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The text the count shows at its widest, so that its width never changes.
const char* const kCountTemplate = "合計： [ XXXX枚 ] → 選択：[ XXXX枚 ]";

// A selected row of a table reports one index per column, so only column 0 is counted. The rows
// come back ascending and without duplicates; a missing view or selection model gives an empty
// list.
std::vector<int> SelectedRows(QAbstractItemView* view) {
    std::vector<int> rows;
    if (!view || !view->selectionModel()) return rows;
    for (const QModelIndex& i : view->selectionModel()->selectedIndexes())
        if (i.column() == 0) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Does one of two separate things: with focus it moves the current item and leaves the selection
// alone, without focus it adds the row to the selection. Rows outside the model are ignored, so a
// row remembered from a longer listing does no harm.
void SelectRow(QAbstractItemView* view, int row, bool focus) {
    QAbstractItemModel* m = view->model();
    if (!m || row < 0 || row >= m->rowCount()) return;
    const QModelIndex index = m->index(row, 0);
    if (focus)
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

// --- CDlgThumbnail ---

CDlgThumbnail::CDlgThumbnail(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorDialog(kTemplate, parent),
      manager_(std::move(manager)),
      info_(std::make_unique<CPhotoInfo>(manager_)),
      loader_(std::make_unique<CPhotoInfoLoader>()) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);
    setMouseTracking(true);
    folderLabel_ = WithControlId(new CQorStatic(Q("フォルダ(&D)："), this), kFolderLabel);
    // NoInsert, set just below, keeps Qt from adding typed text on Enter; the entries come from
    // the recent-folder list alone.
    folders_ = WithControlId(new CFolderComboBox(this), kFolderCombo);
    folders_->setInsertPolicy(QComboBox::NoInsert);
    folderLabel_->setBuddy(folders_);
    typeLabel_ = WithControlId(new CQorStatic(Q("ファイルの種類(&E)："), this), kTypeLabel);
    types_ = WithControlId(new CQorComboBox(this), kTypeCombo);
    typeLabel_->setBuddy(types_);
    treeLabel_ = WithControlId(new CQorStatic(Q("ツリー(&T)："), this), kTreeLabel);
    tab_ = WithControlId(new CQorThmTabCtrl(this), kTab);
    tab_->setExpanding(false);
    tab_->setDrawBase(false);
    tree_ = WithControlId(new CQorTreeCtrlEx(this), kTree);
    treeLabel_->setBuddy(tree_);
    thumbs_ = WithControlId(new CQorThumbListCtrl(this), kThumbList);
    rows_ = WithControlId(new CQorPhotoInfoListCtrl(this), kInfoList);
    count_ = WithControlId(new CQorStatic(Q(kCountTemplate), this), kCount);
    sizeLabel_ = WithControlId(new CQorStatic(Q("サムネイルの大きさ："), this), kSizeLabel);
    slider_ = WithControlId(new CQorSlider(Qt::Horizontal, this), kSlider);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    slider_->setPageStep(1);
    copy_ = WithControlId(new CQorButton(Q("撮影情報をコピー(&P)"), this), kCopy);
    previewList_ = WithControlId(new CQorPreviewListCtrl(this), kPreviewList);
    preview_ = WithControlId(new CQorStcPreview(this), kPreview);
    open_ = WithControlId(new CQorButton(Q("開く(&O)"), this), kOpen);
    cancel_ = WithControlId(new CQorButton(Q("キャンセル"), this), kCancel);
    help_ = WithControlId(new CQorButton(Q("ヘルプ(&H)"), this), kHelp);
    open_->setDefault(true);
    open_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    help_->setAutoDefault(false);
    copy_->setAutoDefault(false);
    // The dialog has no help of its own: the button is shown disabled.
    help_->setEnabled(false);
    // The tab is drawn under the pages it frames.
    tab_->lower();

    // Both pages share one loader, so what it has fetched for a file can serve either.
    thumbs_->SetPhotoInfoLoader(loader_.get());
    rows_->SetPhotoInfoLoader(loader_.get());

    // Starting a running single-shot timer restarts it, so quick moves through the tree end in one
    // timeout after the last move.
    folderTimer_.setSingleShot(true);
    folderTimer_.setInterval(kTimerFolderMs);
    connect(&folderTimer_, &QTimer::timeout, this, [this] { OnTimer(kTimerFolder); });
    connect(open_, &QPushButton::clicked, this, &CDlgThumbnail::accept);
    connect(cancel_, &QPushButton::clicked, this, &CDlgThumbnail::reject);
    connect(copy_, &QPushButton::clicked, this, &CDlgThumbnail::OnBnClickedBtnCopy);
    connect(folders_, &CFolderComboBox::dropDown, this, &CDlgThumbnail::OnFolderDropDown);
    connect(folders_, qOverload<int>(&QComboBox::activated), this, &CDlgThumbnail::OnFolderSelChange);
    connect(types_, qOverload<int>(&QComboBox::activated), this, &CDlgThumbnail::OnExtensionSelChange);
    // programmatic_ is a counter and not a flag, so guarded sections may nest and the signals stay
    // ignored until the outermost one ends.
    connect(tab_, &QTabBar::currentChanged, this, [this](int page) {
        if (!programmatic_) OnSelchangeTab(page);
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int level) {
        if (!programmatic_) thumbs_->UpdateItemSizeLevelForLevel(level);
    });
    // The reverse direction of the slider link. Without the guard, setValue would send the level
    // back to the list that has just reported it.
    connect(thumbs_, &CQorThumbListCtrl::thumbSlideSizeChanged, this, [this] {
        ++programmatic_;
        slider_->setValue(thumbs_->GetThumbnailItemSizeLevel());
        --programmatic_;
    });
    // Both lists get the same behaviour: a double click on an item accepts the dialog, and a click
    // brings the count up to date.
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(thumbs_), static_cast<QAbstractItemView*>(rows_)}) {
        connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid()) accept();
        });
        connect(list, &QAbstractItemView::clicked, this,
                [this, list] { SetImageNumber(static_cast<int>(SelectedRows(list).size())); });
    }
    connect(thumbs_, &CQorThumbListCtrl::thumbRButton, this, &CDlgThumbnail::ShowPopupMenu);
    connect(rows_, &CQorPhotoInfoListCtrl::thumbRButton, this, &CDlgThumbnail::ShowPopupMenu);
    connect(thumbs_, &CQorThumbListCtrl::thumbSelectionChanged, this,
            [this] { SetImageNumber(static_cast<int>(VisibleSelection().size())); });
    connect(rows_, &CQorPhotoInfoListCtrl::thumbSelectionChanged, this,
            [this] { SetImageNumber(static_cast<int>(VisibleSelection().size())); });
    QHeaderView* header = rows_->horizontalHeader();
    header->setSectionsClickable(true);
    // A header click passes the column with byId 0; the popup menu passes a command id with byId
    // 1.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { Sort(column, 0, 0); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this] { ShowPopupMenu(); });
    // The two functions are held as members so that the message box and the keyboard query can be
    // replaced. The Shift state is asked from the system at the moment of the call, not taken from
    // the last event.
    m_message = [this](const std::string& text) { (void)showMessage(this, text, MB_OK | MB_ICONINFORMATION); };
    m_shiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
}

CDlgThumbnail::~CDlgThumbnail() {
    // The lists hold pointers to the model and the pool: they go first.
    folderTimer_.stop();
    thumbs_->KillTimerForGetAndShowPInfoAndThumbnailImage();
    rows_->KillTimerForGetAndShowPInfo();
    // Deleted by hand because Qt would delete child widgets in the base class destructor, which
    // runs after info_ and loader_ are already gone. Deleting a child detaches it from its parent,
    // so it is not deleted twice.
    delete thumbs_;
    delete rows_;
}

// An empty value name keeps the one already set; the key path is replaced in either case.
void CDlgThumbnail::SetRegKeyPath(const std::string& keyPath, const std::string& valueName) {
    treeKeyPath_ = keyPath;
    if (!valueName.empty()) treeValue_ = valueName;
}

QString CDlgThumbnail::CountLabel() const { return count_->text(); }

void CDlgThumbnail::Message(const std::string& text) {
    if (m_message) m_message(text);
}

// The order of the steps matters: the minimum size comes before UpdateReg(0), the stored folder
// before the tree's signal is connected, and the filter before the type box is filled. The folder
// itself is not read here; firstPaint_ leaves that to paintEvent.
bool CDlgThumbnail::OnInitDialog() {
    (void)CQorDialog::OnInitDialog();
    (void)AttachControls();
    // Holding Shift while the dialog opens discards its stored settings. The section is deleted
    // before anything is read from it, so what follows starts from the defaults.
    const bool shift = m_shiftHeld && m_shiftHeld();
    if (shift) (void)CRegistry::DeleteKey("", section_);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double ratio =
        CResScale().GetRatio(screen ? std::optional<int>(int(screen->logicalDotsPerInchY())) : std::optional<int>());
    // The minimum of 770 by 480 grows with the screen's resolution; a ratio of 1.5 gives 1155 by
    // 720.
    minTrack_ = QSize(int(770 * ratio), int(480 * ratio));
    setMinimumSize(minTrack_);
    english_ = 0;
    setWindowTitle(Q(title_.empty() ? std::string(thumb::kDefaultTitle) : title_));

    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters, rounded to the nearest pixel: 390 pixels give 390 / 26
    // = 15, and (15 + 1) / 2 = 8. The layout uses it with the font height as its unit.
    layout_.SetDialogUnits((fm.horizontalAdvance(letters) / 26 + 1) / 2, fm.height());
    layout_.m_nMargin = 5;
    layout_.m_nTreeGap = 2;

    info_->m_bIgnoreFilter = byExtension_;
    UpdateReg(0);

    // Restoring the stored folder must not look like a choice by the user. The guard covers the
    // tree's updates, and the tree's selection signal is connected only afterwards.
    ++programmatic_;
    tree_->m_bFoldersOnly = 1;
    if (shift) tree_->RegDeleteSelectedItem(treeKeyPath_, treeValue_);
    tree_->Init();
    tree_->SetRoot(std::string());
    (void)tree_->ShowLeaf();
    tree_->LoadSelectedItem(treeKeyPath_, treeValue_);
    if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
    folder_ = tree_->SelectedItemPath();
    --programmatic_;
    if (tree_->selectionModel())
        connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) {
                    if (programmatic_ || !current.isValid()) return;
                    SelectFolder(tree_->GetFullPathNameW(current));
                });

    // The limit is set before the stored entries are read, and the restored folder is then entered
    // as the newest use.
    recent_.limit = 10;
    recent_.Read(section_);
    AddPathInFolder(folder_);

    // The tab bar reports a change of the current tab as soon as the first tab is added, which
    // would otherwise start a page switch in the middle of the setup.
    ++programmatic_;
    while (tab_->count()) tab_->removeTab(0);
    tab_->addTab(Q("サムネイル"));
    tab_->addTab(Q("一覧"));
    --programmatic_;
    // A stored page number may be anything; only 0 and 1 have a page.
    if (page_ > 1) page_ = 1;
    if (page_ < 0) page_ = 0;
    SelectChangeTab();

    // Filter, columns and sort settings go into info_ before the lists are given the pointer and
    // initialised.
    info_->m_FileFilter.Init(1, 0);
    thumb::ReadColumnSettings(*info_, section_);

    info_->LoadSortSetting(section_);
    thumbs_->SetRegKey(section_);
    thumbs_->Init(1, singleSelect_);
    thumbs_->SetPhotoInfoPtr(info_.get());
    thumbs_->SetLanguageEnglish(english_);
    rows_->SetPhotoInfoPtr(info_.get());
    rows_->Init(singleSelect_);
    rows_->SetLanguageEnglish(english_);
    const QSize box = thumbs_->GetThumbnailSize(1);
    info_->m_nThumbWidth = box.width();
    info_->m_nThumbHeight = box.height();

    // Needs the filter initialised above, since it fills the box from the filter's extensions and
    // restores the stored choice.
    AddExtToExtCombo();
    firstPaint_ = 1;
    (void)PositioningControl(width(), height(), 1);

    const QRgb ground = thumbs_->GetThumbnailBackGroundColor().rgb();
    preview_->Init(&ground, QSize(480, 360));

    previewList_->m_strSection = Q(section_);
    previewList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    previewList_->horizontalHeader()->hide();
    previewList_->Items()->setRowCount(0);
    previewList_->Items()->setColumnCount(0);
    (void)previewList_->InsertColumn(0, Q("項目"));
    (void)previewList_->InsertColumn(1, Q("情報"));
    rows_->SetQorStcPreview(preview_);
    thumbs_->SetQorPreviewListCtrl(previewList_);
    thumbs_->AddHeaderItem();
    // The label column gets 1.2 times its widest text and the value column the rest of the view:
    // labels of 100 pixels in a view of 300 give 120 and 181. The max keeps the second column at 1
    // or more in a narrow view.
    int widest = 0;
    const QFontMetrics lm(previewList_->font());
    for (int r = 0; r < previewList_->GetItemCount(); ++r)
        widest = std::max(widest, lm.horizontalAdvance(previewList_->GetItemText(r, 0)));
    previewList_->setColumnWidth(0, int(widest * 1.2));
    previewList_->setColumnWidth(1, std::max(1, previewList_->viewport()->width() - int(widest * 1.2) + 1));

    tab_->update();
    SetImageNumber(0);
    int lo = 0, hi = 0;
    thumbs_->GetThumbnailItemSizeLevelMinMax(&lo, &hi);
    // setRange can itself move the slider and emit valueChanged, so the range is set under the
    // guard as well.
    ++programmatic_;
    slider_->setRange(lo, hi);
    slider_->setValue(thumbs_->GetThumbnailItemSizeLevel());
    --programmatic_;
    // The first paint reads the folder and gives the visible list the focus.
    return false;
}

// Serves both directions: with save 0 it loads the page, the splitter positions and the window
// rectangle, otherwise it stores them. The defaults are page 0 and splitters at 220 and 300.
// Loading needs minTrack_ to be set already.
void CDlgThumbnail::UpdateReg(int save) {
    (void)CRegistry::UpdateReg(section_, "Tab", 0, page_, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(section_, "TreeBorderX", 220, layout_.m_nTreeBorderX, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(section_, "TreeBorderY", 300, layout_.m_nTreeBorderY, CRegistry::TYPE_INT, save);
    if (save) {
        // The client rectangle: the frame is the window system's and is not
        // known before the window is mapped, so restoring it would grow the
        // window by its frame at every opening.
        const QRect g = geometry();
        const Rect r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        (void)CRegistry::Write(section_, "PositionThumbnail", thumb::WindowRectText(r));
        return;
    }
    std::string text;
    std::optional<Rect> stored;
    if (CRegistry::Read(section_, "PositionThumbnail", std::string(), text)) stored = thumb::ParseWindowRect(text);
    const QRect g = geometry();
    const Rect at = thumb::OpeningRect(stored, Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                                       minTrack_.width(), minTrack_.height(), CRegistry::CurrentDisplayLayout());
    resize(at.Width(), at.Height());
    // The size is applied in either case, but the position only if one was stored; otherwise the
    // window is left where it was placed.
    if (stored) move(at.left, at.top);
}

// The timers stop first, so no pending fetch runs while the settings are written. GetHeaderWidth
// is called for its effect, its result being unused, and has to stay ahead of WriteColumnSettings.
void CDlgThumbnail::OnDestroy() {
    folderTimer_.stop();
    thumbs_->KillTimerForGetAndShowPInfoAndThumbnailImage();
    rows_->KillTimerForGetAndShowPInfo();
    UpdateReg(1);
    recent_.Write(section_);
    tree_->SaveSelectedItem(treeKeyPath_, treeValue_);
    info_->m_FileFilter.SaveSelectedExtension(section_);
    rows_->GetHeaderWidth();
    thumb::WriteColumnSettings(*info_, section_);
    thumb::WriteSortSettings(*info_, section_);
    thumbs_->WriteThumbnailItemSizeLevel();
    CQorDialog::OnDestroy();
}

void CDlgThumbnail::AddPathInFolder(const std::string& folder) {
    recent_.AddPathInFolder(folder);
    ShowRecent();
}

// Rebuilds the box from recent_ with its signals blocked. Box rows and recent_.entries keep the
// same order, which OnFolderSelChange needs to turn a row into a path.
void CDlgThumbnail::ShowRecent() {
    folders_->blockSignals(true);
    folders_->clear();
    for (const std::string& e : recent_.entries) folders_->addItem(Q(e));
    if (recent_.selected >= 0 && recent_.selected < folders_->count()) {
        folders_->setCurrentIndex(recent_.selected);
        folders_->setEditText(Q(recent_.entries[static_cast<std::size_t>(recent_.selected)]));
    } else {
        folders_->setCurrentIndex(-1);
        if (recent_.editCleared) folders_->setEditText(QString());
    }
    folders_->blockSignals(false);
}

void CDlgThumbnail::OnFolderDropDown() {
    // The rebuild replaces the text in the edit field, so what the user has typed is kept aside
    // and put back.
    const QString edit = folders_->currentText();
    recent_.RemoveEmpty();
    ShowRecent();
    folders_->setEditText(edit);
}

// The folder is opened without recording it, so picking an entry does not rearrange the list it
// was picked from.
void CDlgThumbnail::OnFolderSelChange(int index) {
    if (index < 0 || index >= static_cast<int>(recent_.entries.size())) return;
    const std::string text = recent_.entries[static_cast<std::size_t>(index)];
    if (text.empty()) return;
    (void)GoToFolder(text, false);
}

// The folder is tested before any state changes, so a failure shows a message and leaves the
// current folder, tree and list alone. The tree is moved under the guard; otherwise its signal
// would enter SelectFolder, record the folder even when record is false and start a second,
// delayed read.
bool CDlgThumbnail::GoToFolder(const std::string& text, bool record) {
    std::string path;
    if (const long error = thumb::TestFolder(text, &path)) {
        Message(thumb::NotAFolderText(path, error));
        return false;
    }
    folder_ = path;
    ++programmatic_;
    tree_->PathSelectedItem(folder_);
    if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
    --programmatic_;
    if (record) AddPathInFolder(folder_);
    StartEnumAndThumbnail(0);
    return true;
}

void CDlgThumbnail::OpenTypedFolder() {
    const std::string text = folders_->currentText().toStdString();
    if (text.empty()) return;
    (void)GoToFolder(text, true);
}

// The folder is noted at once, but reading it waits for the timer, so running through the tree
// with the arrow keys does not read every folder on the way.
void CDlgThumbnail::SelectFolder(const std::string& folder) {
    folder_ = folder;
    AddPathInFolder(folder_);
    folderTimer_.start(kTimerFolderMs);
}

void CDlgThumbnail::OnTimer(int id) {
    if (id != kTimerFolder) return;
    folderTimer_.stop();
    StartEnumAndThumbnail(0);
}

// When choosing by extension, filter entry 0 is left out of the box, so box row and filter index
// differ by one: index 3 is row 2. Signals are blocked so that filling the box does not count as a
// choice.
void CDlgThumbnail::AddExtToExtCombo() {
    types_->blockSignals(true);
    types_->clear();
    const CFileFilter& filter = info_->m_FileFilter;
    for (int i = byExtension_ ? 1 : 0; i < filter.GetExtCount(); ++i) types_->addItem(Q(filter.GetExtName(i)));
    info_->m_FileFilter.LoadSelectedExtension(section_);
    typeIndex_ = info_->m_FileFilter.GetSelected();
    // A missing stored choice falls back to the first entry the box offers, index 0, or 1 when
    // entry 0 is left out.
    if (typeIndex_ < 0) typeIndex_ = 0;
    if (byExtension_ && typeIndex_ < 1) typeIndex_ = 1;
    info_->m_FileFilter.SetSelected(typeIndex_);
    types_->setCurrentIndex(typeIndex_ - (byExtension_ ? 1 : 0));
    types_->blockSignals(false);
}

// Adds back the offset of AddExtToExtCombo: row 2 is filter index 3 when choosing by extension. In
// that mode the choice is only recorded, since the listing ignores the filter; otherwise the
// folder is listed again.
void CDlgThumbnail::OnExtensionSelChange(int index) {
    typeIndex_ = index + (byExtension_ ? 1 : 0);
    if (!byExtension_)
        StartEnumAndThumbnail(0);
    else
        info_->m_FileFilter.SetSelected(typeIndex_);
}

QWidget* CDlgThumbnail::VisibleList() const {
    return page_ == 1 ? static_cast<QWidget*>(rows_) : static_cast<QWidget*>(thumbs_);
}

std::vector<int> CDlgThumbnail::VisibleSelection() const {
    return SelectedRows(page_ == 1 ? static_cast<QAbstractItemView*>(rows_) : static_cast<QAbstractItemView*>(thumbs_));
}

// The one place where a folder is read and the visible page refreshed. With force 0 an unchanged
// folder and file type skip the reading, so callers can use it as a plain redraw that keeps the
// current sort order. Both lists stop their fetch timers first, because the entries those fetches
// work on may be replaced below.
void CDlgThumbnail::StartEnumAndThumbnail(int force) {
    const WaitCursor wait;
    thumbs_->KillTimerForGetAndShowPInfoAndThumbnailImage();
    rows_->KillTimerForGetAndShowPInfo();
    info_->m_bSkipHidden = thumb::ExcludeHiddenFiles();
    // Compared without regard to case, so another spelling of the same folder does not cause a new
    // read.
    const bool otherFolder = QString::compare(Q(folder_), Q(readFolder_), Qt::CaseInsensitive) != 0;
    if (force || otherFolder || typeIndex_ != readType_) {
        info_->m_strFolder = folder_;
        info_->m_FileFilter.SetSelected(typeIndex_);
        readFolder_ = folder_;
        readType_ = typeIndex_;
        if (folder_.empty())
            info_->m_aData.clear();  // a virtual folder lists nothing
        else
            info_->EnumFiles();
        // The loader must learn of the new entries before a list asks for any of them, and the
        // sort order is reset and sized anew for them. Both pages are marked changed, because the
        // hidden one is refreshed only when it is shown.
        loader_->NewListing(*info_);
        info_->ResetSortOrder();
        info_->AllocSortOrder();
        info_->m_bThumbListChanged = info_->m_bInfoListChanged = 1;
    }
    if (page_ == 1) {
        rows_->UpdateThumbnail(1);
        rows_->PreviewUpdate();
    } else {
        thumbs_->UpdateThumbnail(1);
        thumbs_->PreviewUpdate();
    }
    selected_ = static_cast<int>(VisibleSelection().size());
    SetImageNumber(selected_);
}

void CDlgThumbnail::SetImageNumber(int selected) {
    selected_ = selected;
    count_->setText(Q(thumb::CountText(static_cast<int>(info_->m_aData.size()), selected)));
}

// Shows each page with its own preview: thumbnails with the property list, the detail list with
// the picture. The size slider has an effect on thumbnails only and is disabled on the other page.
void CDlgThumbnail::SelectChangeTab() {
    ++programmatic_;
    tab_->setCurrentIndex(page_);
    --programmatic_;
    const bool thumbsPage = page_ == 0;
    tab_->m_pPageWnd = thumbsPage ? static_cast<QWidget*>(thumbs_) : static_cast<QWidget*>(rows_);
    thumbs_->setVisible(thumbsPage);
    previewList_->setVisible(thumbsPage);
    rows_->setVisible(!thumbsPage);
    preview_->setVisible(!thumbsPage);
    sizeLabel_->setEnabled(thumbsPage);
    slider_->setEnabled(thumbsPage);
    slider_->setTickPosition(thumbsPage ? QSlider::TicksBelow : QSlider::NoTicks);
    tab_->update();
}

// Switches the page and carries selection and focus over by row number, which works because both
// lists follow the same sorted data. The new page is refreshed before the rows are selected, so
// that its model already has them.
void CDlgThumbnail::OnSelchangeTab(int page) {
    // The selection of the list that was shown, taken before it is hidden:
    // hiding the focused list moves the focus, which may change it.
    auto* other = page_ == 1 ? static_cast<QAbstractItemView*>(rows_) : static_cast<QAbstractItemView*>(thumbs_);
    const std::vector<int> selection = SelectedRows(other);
    const QModelIndex focus = other->selectionModel()->currentIndex();
    const int from = page_;
    page_ = page < 0 ? 0 : page;
    SelectChangeTab();
    StartEnumAndThumbnail(0);
    if (from != page_) SyncSelectedItem(selection, focus.isValid() ? focus.row() : -1);
    SetImageNumber(selected_);
    // The refresh above drew the preview before the selection was carried over, so it is updated
    // once more.
    if (page_ == 1)
        rows_->PreviewUpdate();
    else
        thumbs_->PreviewUpdate();
}

// The old selection and current item are cleared first, so the list ends up with exactly the rows
// given. A focusRow of -1 leaves no current item.
void CDlgThumbnail::SyncSelectedItem(const std::vector<int>& rows, int focusRow) {
    auto* now = page_ == 1 ? static_cast<QAbstractItemView*>(rows_) : static_cast<QAbstractItemView*>(thumbs_);
    now->selectionModel()->clearSelection();
    now->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    for (int row : rows) SelectRow(now, row, false);
    if (focusRow >= 0) SelectRow(now, focusRow, true);
    now->setFocus();
    selected_ = static_cast<int>(SelectedRows(now).size());
}

// Rows change their files when the order changes, so the selection is remembered before sorting
// and turned back into rows afterwards. It is cleared in between, or the old row numbers would
// point at other files. The refresh passes 0: with folder and type unchanged it does not list
// again, which would reset the order just made.
void CDlgThumbnail::Sort(int column, int id, int byId) {
    auto* view = page_ == 1 ? static_cast<QAbstractItemView*>(rows_) : static_cast<QAbstractItemView*>(thumbs_);
    const QModelIndex focus = view->selectionModel()->currentIndex();
    const thumb::SortSelection kept =
        thumb::RememberSelection(*info_, SelectedRows(view), focus.isValid() ? focus.row() : -1);
    view->selectionModel()->clearSelection();
    view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    thumb::SortCommand(*info_, column, id, byId);
    StartEnumAndThumbnail(0);
    int focusedRow = -1;
    for (int row : thumb::RowsOf(*info_, kept, &focusedRow)) SelectRow(view, row, false);
    if (focusedRow >= 0) SelectRow(view, focusedRow, true);
    SetImageNumber(static_cast<int>(SelectedRows(view).size()));
}

// The caller gets a menu parented to the dialog and has to release it. Each entry captures its id
// by value, as item is gone when the entry is triggered.
QMenu* CDlgThumbnail::BuildPopupMenu() {
    auto* menu = new QMenu(this);
    QMenu* sort = menu->addMenu(Q(thumb::kSortMenuText));
    for (const thumb::SortMenuItem& item : thumb::SortMenuItems(*info_, thumbs_->GetLanguageEnglish())) {
        QAction* a = sort->addAction(Q(item.text));
        a->setData(item.id);
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
        connect(a, &QAction::triggered, this, [this, id = item.id] { OnSortPopupMenu(id); });
    }
    QAction* chooser = menu->addAction(Q(thumb::kSelectHeaderMenuText));
    chooser->setData(thumb::kSelectHeaderCommand);
    connect(chooser, &QAction::triggered, this, &CDlgThumbnail::OnPopupMenuSelectHeader);
    return menu;
}

void CDlgThumbnail::ShowPopupMenu() {
    QMenu* menu = BuildPopupMenu();
    menu->exec(QCursor::pos());
    // Without this, each opened menu would stay with the dialog until it closes.
    menu->deleteLater();
}

void CDlgThumbnail::OnSortPopupMenu(int id) { Sort(0, id, 1); }

void CDlgThumbnail::OnPopupMenuSelectHeader() {
    CDlgThumbnailHeader chooser(nullptr);
    chooser.SetPhotoInfo(info_.get(), english_);
    if (chooser.exec() != QDialog::Accepted) return;
    // The columns affect every entry, so the drawn and shown states are cleared and both pages are
    // marked for a full redraw. The call with 0 then redraws without listing an unchanged folder
    // again.
    info_->m_bInfoListChanged = 1;
    for (CPhotoInfoData& d : info_->m_aData) d.nDrawnState = d.nShownState = 0;
    info_->m_bThumbRedrawAll = info_->m_bInfoRedrawAll = 1;
    StartEnumAndThumbnail(0);
}

std::string CDlgThumbnail::ClipboardText() const {
    return thumb::BuildCopyText(*info_, thumb::ReadCopySettings(), rows_->GetLanguageEnglish());
}

void CDlgThumbnail::OnBnClickedBtnCopy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(ClipboardText()));
    Message(thumb::kCopiedMessage);
}

void CDlgThumbnail::accept() {
    // Enter in the folder box triggers the default button and so arrives here. With the focus in
    // that box it opens the typed folder, and the dialog stays open.
    if (folders_->Edit() && folders_->Edit()->hasFocus()) {
        OpenTypedFolder();
        return;
    }
    // A selection is demanded only if the caller supplied a place for the paths. With nothing
    // selected the dialog stays open and the caller's list is not touched.
    if (files_) {
        const std::vector<int> rows = VisibleSelection();
        if (rows.empty()) {
            Message(thumb::kNoSelectionMessage);
            return;
        }
        *files_ = thumb::ResultPaths(*info_, rows);
    }
    // The file type is looked up from the chosen extension with a dot put in front, not from the
    // selected files.
    if (byExtension_ && fileType_)
        *fileType_ = CZylImageIO::GetFileType("." + info_->m_FileFilter.GetSelectedExtension());
    CQorDialog::accept();
}

// Hands the layout the sizes the controls want under the current font and style, so it runs ahead
// of each full layout. The folder box passes width 0, giving only its height. The type box takes
// half its wish but at least 180: a hint of 500 gives 250, one of 300 gives 180. The three buttons
// share one size, large enough for each.
void CDlgThumbnail::MeasureControls() {
    auto keep = [this](int id, QSize s) { layout_.m_sizes[id] = {s.width(), s.height()}; };
    const QFontMetrics fm(count_->font());
    keep(kFolderLabel, folderLabel_->sizeHint());
    keep(kFolderCombo, QSize(0, folders_->sizeHint().height()));
    keep(kTypeLabel, typeLabel_->sizeHint());
    keep(kTypeCombo, QSize(std::max(180, types_->sizeHint().width() / 2), types_->sizeHint().height()));
    keep(kTreeLabel, treeLabel_->sizeHint());
    keep(kCount, QSize(fm.horizontalAdvance(Q(kCountTemplate)) + 8, count_->sizeHint().height()));
    keep(kSizeLabel, sizeLabel_->sizeHint());
    keep(kSlider, QSize(120, slider_->sizeHint().height()));
    keep(kCopy, copy_->sizeHint());
    const QSize button = open_->sizeHint().expandedTo(cancel_->sizeHint()).expandedTo(help_->sizeHint());
    keep(kOpen, button);
    // The tab height is known only when a tab exists; before that the size hint of the bar stands
    // in.
    const int bar = tab_->count() ? tab_->tabRect(0).height() : tab_->sizeHint().height();
    layout_.m_tabInset = {2, bar + 2, 2, 2};
}

int CDlgThumbnail::PositioningControl(int width, int height, int allowRepeat) {
    MeasureControls();
    // When the layout returns 0, no control is moved and the caller learns it from the result.
    if (!layout_.PositioningControl(width, height, allowRepeat)) return 0;
    // Rectangles are matched to widgets by the ids set with WithControlId; an id without a widget
    // is passed over.
    for (const auto& [id, r] : layout_.m_rects)
        if (QWidget* w = GetDlgItem(id)) w->setGeometry(r.left, r.top, r.Width(), r.Height());
    const thumb::LayoutRect& page = layout_.m_rcPage;
    tab_->m_rcPageFrame = QRect(page.left, page.top, page.Width(), page.Height());
    tab_->update();
    return 1;
}

// Only the first paint starts the reading. The posted call is bound to this dialog, so Qt drops it
// if the dialog is destroyed first.
void CDlgThumbnail::paintEvent(QPaintEvent* event) {
    CQorDialog::paintEvent(event);
    if (!firstPaint_) return;
    firstPaint_ = 0;
    // Read after the paint, so that the window shows before the folder is read.
    QTimer::singleShot(0, this, [this] {
        StartEnumAndThumbnail(0);
        VisibleList()->setFocus();
    });
}

void CDlgThumbnail::resizeEvent(QResizeEvent* event) {
    CQorDialog::resizeEvent(event);
    // Before the first listing there is nothing to lay out again, so early resizes only place the
    // controls. The detail page needs no extra call here.
    if (PositioningControl(width(), height(), 1) && !firstPaint_ && isVisible() && !readFolder_.empty()) {
        // The visible list lays out its items again and fetches what came into view.
        if (page_ == 0) thumbs_->UpdateThumbnail(0);
    }
}

void CDlgThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        layout_.ButtonDown(p.x(), p.y());
    }
    CQorDialog::mousePressEvent(event);
}

// Mouse tracking, switched on in the constructor, delivers moves without a button too; those only
// set the cursor. During a drag the layout has already computed the new rectangles, so they are
// applied without measuring the controls again.
void CDlgThumbnail::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && layout_.DragArea()) {
        if (layout_.MouseMove(p.x(), p.y(), width(), height())) {
            for (const auto& [id, r] : layout_.m_rects)
                if (QWidget* w = GetDlgItem(id)) w->setGeometry(r.left, r.top, r.Width(), r.Height());
            const thumb::LayoutRect& page = layout_.m_rcPage;
            tab_->m_rcPageFrame = QRect(page.left, page.top, page.Width(), page.Height());
            tab_->update();
            rows_->PreviewUpdate();
        }
    }
    // A running drag takes precedence over the position, so the cursor keeps its shape when the
    // pointer runs ahead of the bar.
    const int area = layout_.DragArea() ? layout_.DragArea() : layout_.GetSplitArea(p.x(), p.y());
    if (area == 1)
        setCursor(Qt::SplitHCursor);
    else if (area == 2)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
    CQorDialog::mouseMoveEvent(event);
}

void CDlgThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    CQorDialog::mouseReleaseEvent(event);
    // The lists are refreshed once when the drag ends, not at each move.
    if (event->button() == Qt::LeftButton && layout_.ButtonUp()) StartEnumAndThumbnail(0);
}

void CDlgThumbnail::wheelEvent(QWheelEvent* event) {
    // CTRL and the wheel anywhere on the thumbnail page change the size.
    if (page_ == 0 && (event->modifiers() & Qt::ControlModifier)) {
        thumbs_->UpdateItemSizeLevelForInclAndDecl(event->angleDelta().y() > 0);
        // The list has already changed its size; the guard keeps the slider from applying the
        // level a second time.
        ++programmatic_;
        slider_->setValue(thumbs_->GetThumbnailItemSizeLevel());
        --programmatic_;
    }
    CQorDialog::wheelEvent(event);
}

// --- CDlgThumbnailHeader ---

CDlgThumbnailHeader::CDlgThumbnailHeader(QWidget* parent)
    : CQorDialog(kTemplate, parent), list_(WithControlId(new QListWidget(this), 1100)) {
    setWindowTitle(Q("表示項目の選択"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new CQorStatic(Q("表示項目(&L)："), this);
    label->setBuddy(list_);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(CreateButtonBox(true));
    resize(280, 400);
}

bool CDlgThumbnailHeader::OnInitDialog() {
    const bool r = CQorDialog::OnInitDialog();
    (void)AttachControls();
    list_->clear();
    rows_.clear();
    // Without an info_ the list stays empty, and accept then changes nothing. SetPhotoInfo
    // therefore has to come before exec.
    if (!info_) return r;
    // rows_ and the list items are filled in the same order, and accept pairs them by index.
    rows_ = thumb::ChooserRows(*info_, english_);
    for (const thumb::ChooserRow& row : rows_) {
        auto* item = new QListWidgetItem(Q(row.text), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (list_->count()) list_->setCurrentRow(0);
    return r;
}

// Check marks are gathered into rows_ and applied together, so cancelling the dialog leaves the
// columns as they were.
void CDlgThumbnailHeader::accept() {
    if (info_) {
        for (int i = 0; i < list_->count() && i < static_cast<int>(rows_.size()); ++i)
            rows_[static_cast<std::size_t>(i)].checked = list_->item(i)->checkState() == Qt::Checked;
        thumb::ApplyChooser(*info_, rows_);
    }
    CQorDialog::accept();
}

// --- Registration ---

void RegisterThumbnailDialog() {
    // Lets CFileDlgEx open this dialog through a function it is given, without naming the class.
    // Everything is set before exec because OnInitDialog already uses the title, registry section
    // and selection mode. Empty registry names leave the dialog's own in place. The result is 1
    // when accepted and 0 when cancelled.
    CFileDlgEx::SetThumbnailDialogFactory([](CFileDlgEx::ThumbnailRequest& r) {
        CDlgThumbnail dialog(r.manager, QApplication::activeWindow());
        dialog.SetDlgTitle(r.title);
        dialog.SetOpenFile(r.files);
        dialog.SetSingleSelect(r.singleSelect);
        if (!r.regKey.empty()) dialog.SetRegKey(r.regKey);
        if (!r.regKeyPath.empty()) dialog.SetRegKeyPath(r.regKeyPath, r.regValue);
        dialog.SetByExtension(r.byExtension, r.fileType);
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    });
}

}  // namespace lumivex
