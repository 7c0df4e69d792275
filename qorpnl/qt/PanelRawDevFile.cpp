// The RAW-development panel's file area.
#include "qorpnl/qt/PanelRawDevFile.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "qorcst/Services.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/Environment.h"
#include "qorios/ZylImageIO.h"
#include "qorthm/PrcLibrary.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"

namespace lumivex::pnl {

namespace {

QColor Back() { return QColor(0x28, 0x28, 0x28); }

// Adds two pixels per index step to the base font's size and never goes below 6 pixels, so a 12
// pixel base at index 4 gives 20. The size is taken from QFontInfo because QFont::pixelSize()
// returns -1 for a font that was set in points.
QFont SizedFont(const QFont& base, int index) {
    QFont f = base;
    f.setPixelSize(std::max(6, QFontInfo(base).pixelSize() + 2 * index));
    return f;
}

}  // namespace

// Builds the widgets and installs default callbacks (openFolder, report, chooseFiles,
// pickFromLibrary), which are plain members that can be replaced afterwards. The pane loop has to
// run before SetCharSize, SetUserFolder, ShowPanes and UpdateBands at the end, because each of
// these walks the per-pane arrays that the loop fills. No geometry is set here; that waits for the
// first resize event.
CPanelRawDevFile::CPanelRawDevFile(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : QWidget(parent), manager_(std::move(manager)), group_(new CFileListGroup(this)) {
    setObjectName("PanelRawDevFile");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Back());
    pal.setColor(QPalette::WindowText, QColor(0xC4, 0xC4, 0xC4));
    setPalette(pal);
    setAcceptDrops(true);
    // Loads the stored values before the slider and the pane count below make use of them.
    settings_.Update(false);

    listBand_ = new QLabel(QString::fromUtf8("ファイルリスト"), this);
    listBand_->setAlignment(Qt::AlignCenter);
    more_ = new QPushButton(">", this);
    more_->setToolTip(QString::fromUtf8("画像リストを増やす"));
    fewer_ = new QPushButton("<", this);
    fewer_->setToolTip(QString::fromUtf8("画像リストを減らす"));
    folder_ = new QPushButton(QString::fromUtf8("\u2026"), this);
    folder_->setToolTip(QString::fromUtf8("処理画像フォルダを開く"));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 4);
    slider_->setTickPosition(QSlider::NoTicks);
    // Set before valueChanged is connected: SetCharSize walks the lists, which do not exist yet.
    // The stored size is applied by the explicit call near the end of the constructor.
    slider_->setValue(settings_.charSize);
    connect(more_, &QPushButton::clicked, this, [this] { SetPaneCount(settings_.paneCount + 1); });
    connect(fewer_, &QPushButton::clicked, this, [this] { SetPaneCount(settings_.paneCount - 1); });
    connect(slider_, &QSlider::valueChanged, this, &CPanelRawDevFile::SetCharSize);
    connect(folder_, &QPushButton::clicked, this, [this] {
        if (openFolder) openFolder(CEnvironment::GetCompositDir());
    });
    openFolder = [](const std::string& f) {
        if (!f.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(f)));
    };
    report = [](const std::string& message) { (void)ShowMessage(message, MB_OK | MB_ICONINFORMATION); };
    // Each pane gets its own settings key, so pane 2 uses one ending in "\ThumbnailDialog2\". A
    // cancelled dialog yields an empty vector, on which AddFiles returns at once.
    chooseFiles = [this](int type) {
        CFileDlgEx::tagFileOpenParam param;
        param.nType = 1;  // refer to files
        param.bMultiSelect = 1;
        param.nDirType = PaneInfo(type).filterKind;
        param.strRegKey = std::string(FilePaneSettings::kSection) + "\\ThumbnailDialog" + std::to_string(type) + "\\";
        CFileDlgEx dialog(manager_);
        return dialog.FileOpenDialog(&param) ? param.arrFile : std::vector<std::string>{};
    };
    // Only the flat and pixel-mapping panes have a library to pick from. For other types, and when
    // the dialog is not accepted, the result is an empty string, which the button handler takes as
    // no choice.
    pickFromLibrary = [this](int type) -> std::string {
        std::unique_ptr<CPrcLibrary> library;
        if (type == kFlat)
            library = std::make_unique<CPrcFlatLibrary>(manager_);
        else if (type == kPixelMapping)
            library = std::make_unique<CPrcPixelMappingLibrary>(manager_);
        else
            return {};
        // Read takes no folder, so the path must be set first. userFolder_ is looked up at the
        // time of the click, so a folder set after construction is the one used.
        library->SetAppDataPath(userFolder_);
        (void)library->Read();
        // Declared after the library so that it is destroyed first; the dialog is given only a raw
        // pointer to it.
        std::unique_ptr<CDlgPixelMappingLibrary> dialog;
        if (type == kFlat)
            dialog = std::make_unique<CDlgFlatLibrary>(manager_, library.get(), this);
        else
            dialog = std::make_unique<CDlgPixelMappingLibrary>(manager_, library.get(), this);
        dialog->SetSelectMode(1);
        return dialog->exec() == QDialog::Accepted ? dialog->GetSelectedFilePath() : std::string();
    };

    for (int t = 0; t < kPaneCount; ++t) {
        auto* list = new CImageFileListBox(t, manager_, this);
        list->SetCacheCapacity(FilePaneSettings::CacheCapacity(t));
        lists_[std::size_t(t)] = list;
        group_->AddList(list);
        auto* band = new QLabel(this);
        band->setAlignment(Qt::AlignCenter);
        band->setObjectName(QString("PaneBand%1").arg(t));
        bands_[std::size_t(t)] = band;
        auto* add = new QPushButton("+", this);
        add->setToolTip(QString::fromUtf8(PaneInfo(t).addTip));
        add->setObjectName(QString("PaneAdd%1").arg(t));
        adds_[std::size_t(t)] = add;
        // The pane number is captured by value because the loop variable is gone by the time the
        // button is clicked.
        connect(add, &QPushButton::clicked, this, [this, t] {
            if (chooseFiles) AddFiles(t, chooseFiles(t), false);
        });
        const int kind = PaneInfo(t).library;
        if (kind == kLibraryButton) {
            auto* b = new QPushButton(QString::fromStdString(LibraryCaption(t, 0)), this);
            connect(b, &QPushButton::clicked, this, [this, t] {
                if (!pickFromLibrary) return;
                const std::string path = pickFromLibrary(t);
                if (!path.empty()) (void)AddFile(t, path, true);
            });
            libraries_[std::size_t(t)] = b;
        } else if (kind == kLibraryCheck) {
            auto* c = new QCheckBox(QString::fromStdString(LibraryCaption(t, 0)), this);
            // Ticking the box disables the list but leaves its files in place, so they are back in
            // use once the box is cleared. GetFileCount reports 0 for the pane in the meantime.
            connect(c, &QCheckBox::toggled, this, [this, t](bool on) {
                lists_[std::size_t(t)]->setEnabled(!on);
                UpdateBands();
            });
            libraries_[std::size_t(t)] = c;
        }
        connect(list, &CImageFileListBox::checkChanged, this, [this](int type) {
            int t2 = type;
            Proc(8, &t2);
            UpdateBands();
        });
    }
    group_->SetVisibleCount(settings_.paneCount);
    connect(group_, &CFileListGroup::filesChanged, this, &CPanelRawDevFile::UpdateBands);
    // The owner hears about discarded processed lights (code 14) before it hears which file went
    // (code 4). Code 14 is considered only when the removal is flagged as concerning one list.
    connect(group_, &CFileListGroup::fileRemoved, this, [this](int type, const std::string& path, bool oneList) {
        if (oneList && DiscardsProcessedLights(type, lists_[kFlat]->Model().GetCount() == 0)) Proc(14);
        int t = type;
        // Proc's arguments are plain void pointers, hence the cast. Both point to data that lives
        // only for the duration of the call.
        Proc(4, &t, const_cast<std::string*>(&path));
    });
    // The info text is passed only together with a bitmap. With no bitmap both arguments are null.
    connect(group_, &CFileListGroup::fileSelected, this,
            [this](int, MruBitmapCache::Bitmap bitmap, const QString& text) {
                Proc(16);
                std::string info = text.toStdString();
                Proc(6, bitmap.get(), bitmap ? &info : nullptr);
            });
    // Asks the owner through code 55 whether its progress display is visible. Without an owner
    // callback, Proc returns false and the group counts as not busy.
    group_->busy = [this] {
        int visible = 0;
        return Proc(55, nullptr, &visible) && visible != 0;
    };
    SetCharSize(settings_.charSize);
    // Starts with no user folder, which keeps the library controls disabled until one is set.
    SetUserFolder({});
    ShowPanes();
    UpdateBands();
}

// The lists are written only if they were restored earlier. A panel that was never shown has empty
// lists, and saving those would wipe the stored ones.
CPanelRawDevFile::~CPanelRawDevFile() {
    settings_.Update(true);
    if (restored_) SaveLists();
}

// This and the three accessors below return null for a type outside 0 to kPaneCount - 1.
// LibraryControl also returns null for a pane without a library control, so its callers must test
// the result.
CImageFileListBox* CPanelRawDevFile::List(int type) const {
    return type >= 0 && type < kPaneCount ? lists_[std::size_t(type)] : nullptr;
}
QLabel* CPanelRawDevFile::Band(int type) const {
    return type >= 0 && type < kPaneCount ? bands_[std::size_t(type)] : nullptr;
}
QPushButton* CPanelRawDevFile::AddButton(int type) const {
    return type >= 0 && type < kPaneCount ? adds_[std::size_t(type)] : nullptr;
}
QAbstractButton* CPanelRawDevFile::LibraryControl(int type) const {
    return type >= 0 && type < kPaneCount ? libraries_[std::size_t(type)] : nullptr;
}

// Forwards to the owner's callback. With none installed it returns false and leaves the arguments
// untouched, so callers preset any output value.
bool CPanelRawDevFile::Proc(int code, void* first, void* second) { return proc && proc(code, first, second); }

// Clamping keeps at least one pane, so a request for 0 leaves pane 0 showing. The visible set is
// updated before the geometry is worked out again.
void CPanelRawDevFile::SetPaneCount(int count) {
    settings_.paneCount = std::clamp(count, 1, kPaneCount);
    group_->SetVisibleCount(settings_.paneCount);
    ShowPanes();
    Relayout();
}

// The size is derived from the panel's own font and not from the list's current one, so repeated
// changes do not add up. The item height is refreshed after the new font is in place.
void CPanelRawDevFile::SetCharSize(int index) {
    settings_.charSize = std::clamp(index, 0, 4);
    const QFont f = SizedFont(font(), settings_.charSize);
    for (CImageFileListBox* list : lists_) {
        list->setFont(f);
        list->UpdateItemHeight();
    }
}

void CPanelRawDevFile::SetUserFolder(const std::string& folder) {
    userFolder_ = folder;
    for (QAbstractButton* b : libraries_)
        if (b) b->setEnabled(!folder.empty());
}

void CPanelRawDevFile::SetGuideDrawFlag(const int* flag) {
    for (CImageFileListBox* list : lists_) list->SetGuideDrawFlag(flag);
}

// The cast gives null for a push button as well as for a missing control, so only a pane with a
// check box can answer true.
bool CPanelRawDevFile::UsesLibrary(int type) const {
    const auto* box = qobject_cast<const QCheckBox*>(LibraryControl(type));
    return box && box->isChecked();
}

// Shows the first paneCount panes and hides the rest. Hiding does not empty a list: GetFileCount
// and SaveLists do not look at the pane count, so files in a hidden pane still count.
void CPanelRawDevFile::ShowPanes() {
    const int count = settings_.paneCount;
    more_->setEnabled(count < kPaneCount);
    fewer_->setEnabled(count > 1);
    for (int t = 0; t < kPaneCount; ++t) {
        const bool on = t < count;
        bands_[std::size_t(t)]->setVisible(on);
        adds_[std::size_t(t)]->setVisible(on);
        lists_[std::size_t(t)]->setVisible(on);
        if (libraries_[std::size_t(t)]) libraries_[std::size_t(t)]->setVisible(on);
    }
}

// LayoutFilePanes does the arithmetic and is handed text measurements, since it has to choose a
// caption variant along with the rectangles. One variant number covers all library controls, so
// their texts are set again on each layout.
void CPanelRawDevFile::Relayout() {
    const QFontMetrics fm(font());
    const int bandHeight = fm.height() + 4;
    CaptionMeasure measure;
    measure.width = [fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    measure.textHeight = fm.height();
    // A check box needs room for its indicator and the gap beside it on top of the caption's own
    // width.
    measure.checkBoxPart =
        style()->pixelMetric(QStyle::PM_IndicatorWidth) + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    rects_ = LayoutFilePanes({0, 0, width(), height()}, settings_.paneCount, bandHeight, bandHeight + 1, measure);
    auto q = [](const ZoneRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); };
    folder_->setGeometry(q(rects_.folder));
    more_->setGeometry(q(rects_.more));
    fewer_->setGeometry(q(rects_.fewer));
    slider_->setGeometry(q(rects_.slider));
    listBand_->setGeometry(q(rects_.listBand));
    for (int t = 0; t < kPaneCount; ++t) {
        bands_[std::size_t(t)]->setGeometry(q(rects_.band[std::size_t(t)]));
        adds_[std::size_t(t)]->setGeometry(q(rects_.add[std::size_t(t)]));
        lists_[std::size_t(t)]->setGeometry(q(rects_.list[std::size_t(t)]));
        if (QAbstractButton* b = libraries_[std::size_t(t)]) {
            b->setGeometry(q(rects_.library[std::size_t(t)]));
            b->setText(QString::fromStdString(LibraryCaption(t, rects_.libraryVariant)));
        }
    }
    // Sent once all geometry is final, so a receiver that reads the positions sees the new ones.
    Proc(11);
}

void CPanelRawDevFile::resizeEvent(QResizeEvent*) { Relayout(); }

// Restoring waits for the first show. RestoreLists sets restored_ as its first step, so a further
// show event during the restore cannot start a second one.
void CPanelRawDevFile::showEvent(QShowEvent*) {
    if (!restored_) RestoreLists();
}

void CPanelRawDevFile::UpdateBands() {
    for (int t = 0; t < kPaneCount; ++t) {
        const CImageFileListBox* list = lists_[std::size_t(t)];
        bands_[std::size_t(t)]->setText(QString::fromStdString(
            PaneBandText(t, UsesLibrary(t), list->GetUsableCheckCount(), list->Model().GetCount())));
    }
}

// Adds one file and returns false for a bad type, an empty path, a file type that is not addable,
// an unreadable file or a refusal by the list. No message is shown here; AddFiles collects the
// failures.
bool CPanelRawDevFile::AddFile(int type, const std::string& path, bool checked) {
    if (type < 0 || type >= kPaneCount || path.empty()) return false;
    if (!IsAddableFileType(CZylImageIO::GetFileType(path)) || !CZylImageIO::IsReadable(path)) return false;
    std::string target = path;
    int t = type;
    // The owner may replace the path through this pointer before the list stores it. The type and
    // readability checks above were made on the path as given.
    Proc(2, &t, &target);
    CImageFileListBox* list = lists_[std::size_t(type)];
    const int at = list->AddImageFile(target, checked);
    if (at < 0) return false;
    // Evaluated after the insert, so when the first flat is added the flat count is already 1 and
    // the list no longer counts as empty.
    if (DiscardsProcessedLights(type, lists_[kFlat]->Model().GetCount() == 0)) Proc(14);
    int index = at;
    Proc(3, &t, &index);
    // The path is read back from the list, so the queue works with exactly what the list holds.
    group_->Queue().Push(type, list->GetFilePath(at));
    group_->StartQueue();
    UpdateBands();
    return true;
}

// One function for three steps: show opens the display with a range of 0 to 100, a position of 0
// or more moves it, and a negative position without show closes it.
void CPanelRawDevFile::Progress(bool show, int position) {
    if (show) {
        int zero = 0, hundred = 100;
        std::string title = "ファイル追加", caption = "処理中...";
        Proc(46, nullptr, &zero);
        Proc(48, nullptr, &title);
        Proc(49, nullptr, &caption);
        Proc(50, &zero, &hundred);
        Proc(52);
    } else if (position >= 0) {
        Proc(51, nullptr, &position);
        Proc(54);
    } else {
        Proc(53);
    }
}

// The flag selects two things at once: full paths in the failure report and the progress display.
// Dropped files use it; the add button does not, so a failed "/a/b.fts" is then listed as "b.fts".
void CPanelRawDevFile::AddFiles(int type, const std::vector<std::string>& paths, bool fullPathsInReport) {
    if (paths.empty()) return;
    AddFailures failures;
    const int n = int(paths.size());
    const bool withProgress = fullPathsInReport;
    if (withProgress) Progress(true);
    for (int k = 0; k < n; ++k) {
        const std::string& path = paths[std::size_t(k)];
        if (!AddFile(type, path, true))
            failures.Add(fullPathsInReport ? path : std::filesystem::path(path).filename().string());
        if (withProgress) Progress(false, AddProgress(k, n));
    }
    // Closed before the report, so the message does not appear while the progress display is still
    // up. Failures are gathered and reported once instead of once per file.
    if (withProgress) Progress(false, -1);
    if (!failures.Empty() && report) report(failures.Message());
}

// Returns -1 for an invalid type and 0 for a pane that uses its library, even if its list holds
// files. Callers that test for "no files" should therefore use <= 0.
int CPanelRawDevFile::GetFileCount(int type, bool checkedOnly) const {
    if (type < 0 || type >= kPaneCount) return -1;
    if (UsesLibrary(type)) return 0;
    const ImageFileListModel& m = lists_[std::size_t(type)]->Model();
    if (!checkedOnly) return m.GetCount();
    int n = 0;
    for (int i = 0; i < m.GetCount(); ++i) n += m.Item(i).checked ? 1 : 0;
    return n;
}

// Because GetFileCount gives 0 for a library pane, every index fails there. A null out only tests
// the index; an item without a record gives 0.0 and still returns true.
bool CPanelRawDevFile::GetExposure(int type, int index, double* out) const {
    if (type < 0 || type >= kPaneCount || index < 0 || index >= GetFileCount(type, false)) return false;
    if (out) {
        const FileListItem& item = lists_[std::size_t(type)]->Model().Item(index);
        *out = item.record ? FactsOf(*item.record, item.checked).exposure : 0.0;
    }
    return true;
}

void CPanelRawDevFile::SaveLists() const {
    for (int t = 0; t < kPaneCount; ++t) {
        const ImageFileListModel& m = lists_[std::size_t(t)]->Model();
        StoredFileList stored;
        stored.sortType = m.GetSortOrder();
        for (int i = 0; i < m.GetCount(); ++i) stored.files.emplace_back(m.Item(i).checked, m.Item(i).path);
        stored.useLibrary = UsesLibrary(t);
        (void)stored.Write(t);
    }
}

// Rebuilds each pane through AddFile, so restored files pass the same checks and owner
// notifications as newly added ones.
void CPanelRawDevFile::RestoreLists() {
    restored_ = true;
    for (int t = 0; t < kPaneCount; ++t) {
        const StoredFileList stored = StoredFileList::Read(t);
        // The sort order is put in place before the files go in.
        lists_[std::size_t(t)]->Model().SetSortOrder(stored.sortType);
        const int n = int(stored.files.size());
        if (n > 0) {
            Progress(true);
            for (int k = 0; k < n; ++k) {
                std::error_code ec;
                const auto& [checked, path] = stored.files[std::size_t(k)];
                // A file that no longer exists is skipped silently, and the next save drops it
                // from the stored list. The error_code overload keeps a failed lookup from
                // throwing.
                if (std::filesystem::exists(path, ec)) (void)AddFile(t, path, checked);
                Progress(false, AddProgress(k, n));
            }
            Progress(false, -1);
        }
        if (auto* box = qobject_cast<QCheckBox*>(libraries_[std::size_t(t)])) box->setChecked(stored.useLibrary);
        // Set explicitly because toggled fires only on a change: a box that was already in the
        // stored state would not run the handler that enables or disables the list.
        lists_[std::size_t(t)]->setEnabled(!UsesLibrary(t));
    }
    UpdateBands();
}

// Accepts any URLs here; dropEvent sorts out those that are not local files.
void CPanelRawDevFile::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CPanelRawDevFile::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty() || !rect().contains(e->position().toPoint())) return;
    activateWindow();
    // The horizontal position alone, measured against the panel's width and the visible pane
    // count, decides which pane receives the files.
    const int pane = DropPane(e->position().toPoint().x(), width(), settings_.paneCount);
    AddFiles(pane, paths, true);
    e->acceptProposedAction();
}

}  // namespace lumivex::pnl
