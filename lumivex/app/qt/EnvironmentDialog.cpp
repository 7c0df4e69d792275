/*
 * Lays out the settings controls, fills them from the inherited members and carries accepted
 * entries back. The caller sets the members between construction and opening; OnInitDialog then
 * runs ShowMembers, which also finds the mount points, the swap place and the processor count that
 * OnSpin and accept rely on later. accept gathers the checked entries into an EnvironmentEntry and
 * stores the settings once CheckEnvironment has returned no refusal. List settings travel as row
 * numbers, and a value that matches no row shows as no selection and survives OK unchanged.
 */
#include "EnvironmentDialog.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordbt/qt/ComboDirectory.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

namespace lumivex {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Tags a widget with its control number, the same numbers GetDlgItem is later asked for, and hands
// it back with its own type so that creating and tagging fit in one expression.
template <class W>
W* Id(W* w, int id) {
    w->setProperty(kControlIdProperty, id);
    return w;
}

// Row order of the memory priority box: row 0 stands for 80, row 1 for 70, row 2 for 50.
// ShowMembers and accept translate by index, so the captions added in the constructor must keep
// this order.
constexpr int kMemoryRatios[] = {80, 70, 50};
// Row order of the toolbar and panel size boxes. These values are exact in binary, so a size
// stored from this table is found again with a plain comparison.
constexpr double kUiSizes[] = {1.0, 1.5, 2.0};

// A number of the edit; nothing when it is not one.
bool ParseNumber(const QString& text, std::uint64_t& value) {
    // The whole trimmed text has to be digits: "12 " gives 12, while "12a" and "-5" are refused.
    // Empty text, text without a leading digit and an overflowing number leave value as it was,
    // which lets a caller preset a fallback.
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    // A mount table is a few kilobytes; more is not one.
    constexpr std::streamsize kLimit = 1 << 20;
    std::string chunk(static_cast<std::size_t>(kLimit), '\0');
    // Reaching the end of the file before the limit makes read fail, which is the normal case
    // here; gcount still tells how much arrived. A file that cannot be opened yields an empty
    // string. The length is not asked beforehand because files under /proc report a size of 0.
    in.read(chunk.data(), kLimit);
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    return chunk;
}

// An up and a down arrow that tell the owner the spin's delta (-1 up, +1 down).
QWidget* SpinArrows(QWidget* parent, int id, const std::function<void(int)>& spin) {
    // The control number goes to the container, not to the arrows, so enabling or disabling that
    // one widget covers both.
    auto* box = Id(new QWidget(parent), id);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const int delta : {-1, 1}) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(16, 11);
        // Holding an arrow down repeats clicked, and with it the step.
        arrow->setAutoRepeat(true);
        // spin is captured by copy, since the reference parameter is gone by the time an arrow is
        // clicked. With box as context the connection ends with the container.
        QObject::connect(arrow, &QToolButton::clicked, box, [spin, delta] { spin(delta); });
        column->addWidget(arrow);
    }
    return box;
}

}  // namespace

CDlgEnvironment::CDlgEnvironment(const std::shared_ptr<CVmManager>& vm, QWidget* parent)
    : CQorDialog(kTemplate, parent), m_vmManager(vm) {
    setWindowTitle(U("環境設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Default message boxes, in place from the start so that the dialog can report without
    // SetServices having been called.
    services_.message = [this](const std::string& t) { (void)showMessage(this, t, MB_OK | MB_ICONINFORMATION); };
    services_.warning = [this](const std::string& t) { (void)showMessage(this, t, MB_OK | MB_ICONWARNING); };

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);

    // The image windows and files.
    auto* images = new QGroupBox(U("画像"), this);
    auto* imageRows = new QVBoxLayout(images);
    autoWindowSize_ = Id(new QCheckBox(U("表示倍率の自動設定"), images), kAutoWindowSize);
    autoLevel_ = Id(new QCheckBox(U("自動レベル調整"), images), kAutoLevelOnOpen);
    fitsBottomUp_ = Id(new QCheckBox(U("FITS形式ファイルのデータ並びをボトムアップで読み込む"), images), kFitsBottomUp);
    for (QCheckBox* c : {autoWindowSize_, autoLevel_, fitsBottomUp_}) imageRows->addWidget(c);
    left->addWidget(images);

    auto* undo = new QGroupBox(U("アンドゥの記録"), this);
    auto* undoRows = new QVBoxLayout(undo);
    undo_ = new QButtonGroup(this);
    auto* beforeDialog = Id(new QRadioButton(U("ダイアログを開く直前"), undo), kUndoBeforeDialog);
    auto* beforePreview = Id(new QRadioButton(U("プレビュー開始または処理の直前"), undo), kUndoBeforePreview);
    // The group ids are the values of m_nUndoTiming: 0 before the dialog, 1 before the preview.
    // ShowMembers looks the button up by that id and accept reads it back.
    undo_->addButton(beforeDialog, 0);
    undo_->addButton(beforePreview, 1);
    undoRows->addWidget(beforeDialog);
    undoRows->addWidget(beforePreview);
    left->addWidget(undo);

    auto* thumbnails = new QGroupBox(U("サムネイル"), this);
    auto* thumbRows = new QGridLayout(thumbnails);
    // Both boxes carry the same caption; the labels in column 0 tell them apart.
    thumbnailOpen_ = Id(new QCheckBox(U("サムネイル表示のダイアログでファイルを選択"), thumbnails), kThumbnailOpen);
    thumbnailRef_ = Id(new QCheckBox(U("サムネイル表示のダイアログでファイルを選択"), thumbnails), kThumbnailRef);
    auto* openLabel = new QLabel(U("画像を開く(&O)："), thumbnails);
    auto* refLabel = new QLabel(U("画像参照(&R)："), thumbnails);
    // The & in a label's text works as a shortcut key once the label has a buddy to pass the focus
    // to.
    openLabel->setBuddy(thumbnailOpen_);
    refLabel->setBuddy(thumbnailRef_);
    thumbRows->addWidget(openLabel, 0, 0);
    thumbRows->addWidget(thumbnailOpen_, 0, 1);
    thumbRows->setColumnStretch(1, 1);
    thumbRows->addWidget(refLabel, 1, 0);
    thumbRows->addWidget(thumbnailRef_, 1, 1);
    left->addWidget(thumbnails);

    auto* precision = new QGroupBox(U("ヒストグラムの精度："), this);
    auto* precisionRow = new QGridLayout(precision);
    cullRatio_ = Id(new QSlider(Qt::Horizontal, precision), kCullRatio);
    // Ten positions, which are not the stored ratio itself: CullRatioSliderPosition and
    // CullRatioOfSlider convert between the two.
    cullRatio_->setRange(0, 9);
    cullRatio_->setTickInterval(1);
    cullRatio_->setTickPosition(QSlider::TicksBelow);
    cullRatio_->setPageStep(1);
    precisionRow->addWidget(new QLabel(U("低"), precision), 0, 0);
    precisionRow->addWidget(cullRatio_, 0, 1, 2, 1);
    precisionRow->addWidget(new QLabel(U("高"), precision), 0, 2);
    precisionRow->addWidget(new QLabel(U("(速)"), precision), 1, 0);
    precisionRow->addWidget(new QLabel(U("(遅)"), precision), 1, 2);
    left->addWidget(precision);
    left->addStretch(1);

    // The memory.
    auto* memory = new QGroupBox(U("仮想記憶"), this);
    auto* memoryRows = new QGridLayout(memory);
    driveCheck_ = Id(new QCheckBox(U("仮想記憶ディスクドライブを指定"), memory), kDriveCheck);
    drive_ = Id(new QComboBox(memory), kDrive);
    drive_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    memoryRows->addWidget(driveCheck_, 0, 0, 1, 3);
    memoryRows->addWidget(drive_, 1, 1, 1, 2);
    memoryRows->addWidget(new QLabel(U("仮想記憶ディスクサイズ："), memory), 2, 0);
    auto* diskRow = new QHBoxLayout;
    diskSize_ = Id(new QLineEdit(memory), kDiskSize);
    diskSize_->setMaxLength(7);
    // The validator bars letters and signs but still lets the edit be left empty, so accept has to
    // parse the text again.
    diskSize_->setValidator(new QIntValidator(0, 9999999, diskSize_));
    diskRow->addWidget(diskSize_);
    diskRow->addWidget(SpinArrows(memory, kDiskSpin, [this](int d) { OnSpin(kDiskSpin, d); }));
    diskRow->addWidget(new QLabel("MB", memory));
    memoryRows->addLayout(diskRow, 2, 1, 1, 2);
    memoryRows->addWidget(new QLabel(U("メモリの優先度："), memory), 3, 0);
    memoryRatio_ = Id(new QComboBox(memory), kMemoryRatio);
    // The captions follow the order of kMemoryRatios.
    memoryRatio_->addItems({U("ルミベクスを優先"), U("デフォルト"), U("他のアプリケーションを優先")});
    memoryRows->addWidget(memoryRatio_, 3, 1, 1, 2);
    right->addWidget(memory);

    auto* parallel = new QGroupBox(U("並列処理"), this);
    auto* parallelRows = new QGridLayout(parallel);
    parallel_ = new QButtonGroup(this);
    auto* automatic = Id(new QRadioButton(U("自動"), parallel), kParallelAuto);
    auto* manual = Id(new QRadioButton(U("手動"), parallel), kParallelManual);
    // The group ids are the values of m_nParallelMode: 0 automatic, 1 manual.
    parallel_->addButton(automatic, 0);
    parallel_->addButton(manual, 1);
    parallelRows->addWidget(automatic, 0, 0);
    parallelRows->addWidget(manual, 1, 0);
    auto* coreRow = new QHBoxLayout;
    coreRow->addSpacing(24);
    coreRow->addWidget(Id(new QLabel(U("割当てコア数："), parallel), kCoresLabel));
    cores_ = Id(new QLineEdit(parallel), kCores);
    cores_->setMaxLength(2);
    cores_->setValidator(new QIntValidator(0, 99, cores_));
    cores_->setMaximumWidth(40);
    coreRow->addWidget(cores_);
    coreRow->addWidget(SpinArrows(parallel, kCoresSpin, [this](int d) { OnSpin(kCoresSpin, d); }));
    coreRow->addWidget(Id(new QLabel(U("コア"), parallel), kCoresUnit));
    coreRow->addStretch(1);
    parallelRows->addLayout(coreRow, 2, 0);
    right->addWidget(parallel);

    auto* start = new QGroupBox(U("起動と表示"), this);
    auto* startRows = new QGridLayout(start);
    startup_ = Id(new QComboBox(start), kStartupMode);
    // Here the row number is the stored m_nStartupMode itself, so reordering the captions would
    // change the meaning of saved settings.
    startup_->addItems({U("起動時に選択する"), U("自動処理モード"), U("詳細編集モード")});
    toolbarSize_ = Id(new QComboBox(start), kToolbarSize);
    panelSize_ = Id(new QComboBox(start), kPanelSize);
    // The captions follow the order of kUiSizes, in both boxes.
    for (QComboBox* c : {toolbarSize_, panelSize_}) c->addItems({U("標準"), U("1.5倍"), U("2倍")});
    startRows->addWidget(new QLabel(U("起動モード："), start), 0, 0);
    startRows->addWidget(startup_, 0, 1);
    startRows->addWidget(new QLabel(U("ツールバーのサイズ："), start), 1, 0);
    startRows->addWidget(toolbarSize_, 1, 1);
    startRows->addWidget(new QLabel(U("パネルのサイズ："), start), 2, 0);
    startRows->addWidget(panelSize_, 2, 1);
    updaterMsg_ = Id(new QCheckBox(U("起動時にアップデータの公開を確認する"), start), kUpdaterMsg);
    startRows->addWidget(updaterMsg_, 3, 0, 1, 2);
    right->addWidget(start);
    right->addStretch(1);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(U("処理画像フォルダ："), this));
    folder_ = Id(new bt::CComboDirectory(this), kCompositDir);
    folderRow->addWidget(folder_, 1);
    auto* browse = Id(new QPushButton(U("参照(&E)"), this), kBrowse);
    auto* open = Id(new QPushButton(U("フォルダを開く(&F)"), this), kOpenFolder);
    folderRow->addWidget(browse);
    folderRow->addWidget(open);
    layout->addLayout(folderRow);
    layout->addWidget(CreateButtonBox(false));
    // Room for captions drawn wider than the font's metrics tell.
    setMinimumWidth(sizeHint().width() * 6 / 5);

    // toggled also fires when the program changes the box, so the list follows ShowMembers as well
    // as the user.
    connect(driveCheck_, &QCheckBox::toggled, drive_, &QWidget::setEnabled);
    // clicked, unlike toggled, stays silent when ShowMembers checks the button; restoring the
    // automatic mode therefore does not overwrite m_nCores with the processor count.
    connect(automatic, &QRadioButton::clicked, this, [this] {
        EnableCores(false);
        m_nCores = m_nProcessors;
        cores_->setText(QString::number(m_nCores));
    });
    connect(manual, &QRadioButton::clicked, this, [this] { EnableCores(true); });
    connect(browse, &QPushButton::clicked, folder_, &bt::CComboDirectory::SelectDirectory);
    connect(open, &QPushButton::clicked, this, [this] { OpenFolder(); });
}

CDlgEnvironment::~CDlgEnvironment() = default;

void CDlgEnvironment::SetServices(Services services) {
    // A caller that leaves message or warning empty keeps the current one; it has to be moved over
    // before services_ is replaced below. The other fields are taken as given, where an empty
    // function selects the built-in behaviour.
    if (!services.message) services.message = std::move(services_.message);
    if (!services.warning) services.warning = std::move(services_.warning);
    services_ = std::move(services);
}

void CDlgEnvironment::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section comes from m_strSection, not from the argument, so the folder list and what the
    // base class keeps stay together when the caller changes that member.
    folder_->UpdateReg(m_strSection, "CompositBaseDir", bSave);
    CQorDialog::UpdateRegistry(bSave, m_strSection.c_str());
}

int CDlgEnvironment::Processors() const {
    // At least 1, even if the source reports 0, so the count can serve as an upper bound for
    // cores.
    return std::max(1, services_.processors ? services_.processors() : CParallel::GetNumProcs());
}

std::uint64_t CDlgEnvironment::SwapUseMiB() const {
    // A negative byte count becomes 0 before the cast, which would otherwise turn it into a huge
    // number. The shift rounds down to whole MiB: 3,670,016 bytes, or 3.5 MiB, give 3.
    return m_vmManager ? static_cast<std::uint64_t>(std::max<std::int64_t>(m_vmManager->GetDiskUsedBytes(), 0)) >> 20
                       : 0;
}

bool CDlgEnvironment::OnInitDialog() {
    // The recent-folder list starts with the default folder.
    std::string first;
    (void)CRegistry::Read(m_strSection, "CompositBaseDir0", std::string(), first);
    // Written only while entry 0 is empty, so a stored list keeps its first folder.
    // m_strDefaultCompositDir must be set before the dialog opens.
    if (first.empty()) (void)CRegistry::Write(m_strSection, "CompositBaseDir0", m_strDefaultCompositDir);
    const bool focus = CQorDialog::OnInitDialog();
    AttachControls();
    ShowMembers();
    return focus;
}

void CDlgEnvironment::EnableCores(bool on) {
    // Relies on the label, edit, arrows and unit having consecutive numbers, 10317 to 10320; a
    // control numbered in between would be switched along with them.
    for (int id = kCoresLabel; id <= kCoresUnit; ++id)
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

void CDlgEnvironment::ShowMembers() {
    autoWindowSize_->setChecked(m_bAutoWindowSize != 0);
    autoLevel_->setChecked(m_bAutoLevelOnOpen != 0);
    fitsBottomUp_->setChecked(m_bFitsBottomUp != 0);
    thumbnailOpen_->setChecked(m_bThumbnailOpen != 0);
    thumbnailRef_->setChecked(m_bThumbnailRef != 0);
    updaterMsg_->setChecked(m_bUpdaterMsg != 0);
    // An unknown value finds no button and leaves the group unchecked; accept then sees
    // checkedId() of -1 and keeps the member.
    if (QAbstractButton* b = undo_->button(m_nUndoTiming)) b->setChecked(true);

    if (!m_strCompositDir.empty()) folder_->AddDirectory(m_strCompositDir);
    if (folder_->GetDirName() == m_strDefaultCompositDir) folder_->SortForDefault();

    // The places: the mounted real file systems.
    const std::vector<MountEntry> mounts = ParseMountTable(ReadFile(services_.mountTable));
    drive_->clear();
    for (const MountEntry& m : mounts) drive_->addItem(Q(m.mountPoint));
    // A stored place that is no longer mounted is not found and gives -1. The check box below is
    // still ticked then, and accept hands CheckEnvironment an empty place.
    drive_->setCurrentIndex(m_strVmDrive.empty() ? -1 : drive_->findText(Q(m_strVmDrive)));
    driveCheck_->setChecked(!m_strVmDrive.empty());
    // Needed besides the toggled connection: unticking a box that is already unticked emits
    // nothing, and the list would stay enabled.
    drive_->setEnabled(!m_strVmDrive.empty());
    // Must come before the free space query below, which asks about this place. Without a manager
    // the member keeps the caller's value.
    if (m_vmManager) m_strSwapDrive = MountPointOf(m_vmManager->GetVmStatus().swap_folder, mounts);

    const std::uint64_t available =
        AvailableDiskMiB(FreeSpaceMiB(m_strSwapDrive, services_.freeSpace), true, SwapUseMiB());
    // Shows the smaller of the two: a setting of 8000 with 5000 available appears as 5000, and OK
    // then stores 5000.
    diskSize_->setText(QString::number(std::min<std::uint64_t>(available, m_nMaxDiskMB)));

    // 70 selects row 1; a value outside the table, such as 60, selects none.
    const auto ratio = std::find(std::begin(kMemoryRatios), std::end(kMemoryRatios), m_nMemoryRatio);
    memoryRatio_->setCurrentIndex(
        ratio == std::end(kMemoryRatios) ? -1 : static_cast<int>(ratio - std::begin(kMemoryRatios)));

    // Set before the core controls are enabled; OnSpin and accept use the same count afterwards.
    m_nProcessors = Processors();
    cores_->setText(QString::number(m_nCores));
    if (QAbstractButton* b = parallel_->button(m_nParallelMode)) b->setChecked(true);
    // Runs over both radio buttons and the core row, 10315 to 10320. With a single processor there
    // is nothing to divide, and all of them are disabled.
    for (int id = kParallelAuto; id <= kCoresUnit; ++id)
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_nProcessors > 1);
    // Has to follow the loop, which has just enabled the core row too. With 8 processors, m_nCores
    // of 6 leaves the row usable and 8 greys it out.
    if (m_nProcessors > 1) EnableCores(m_nCores != m_nProcessors);

    double cull = 4.0;
    (void)CRegistry::Read(kCullRatioSection, kCullRatioValue, 4.0, &cull);
    cullRatio_->setValue(CullRatioSliderPosition(cull));

    startup_->setCurrentIndex(m_nStartupMode >= 0 && m_nStartupMode <= 2 ? m_nStartupMode : -1);
    // Sizes are compared exactly: 1.5 gives row 1, while 1.25 gives -1 and no selection.
    const auto sizeIndex = [](double size) {
        const auto* it = std::find(std::begin(kUiSizes), std::end(kUiSizes), size);
        return it == std::end(kUiSizes) ? -1 : static_cast<int>(it - std::begin(kUiSizes));
    };
    toolbarSize_->setCurrentIndex(sizeIndex(m_dToolbarSize));
    panelSize_->setCurrentIndex(sizeIndex(m_dPanelSize));
}

void CDlgEnvironment::OnSpin(int id, int delta) {
    // Stepping starts from 0 when the edit is empty. delta is -1 for the up arrow, and
    // SpinDiskSize and SpinCores receive it unchanged.
    std::uint64_t value = 0;
    if (id == kDiskSpin) {
        (void)ParseNumber(diskSize_->text(), value);
        // A negative limit becomes 0 before the unsigned cast, where it would otherwise lift the
        // limit altogether.
        const std::uint64_t limit = static_cast<std::uint64_t>(std::max(m_nMaxDiskLimit, 0));
        diskSize_->setText(QString::number(SpinDiskSize(value, delta, limit)));
    } else if (id == kCoresSpin) {
        (void)ParseNumber(cores_->text(), value);
        // Capped at the two digits the edit holds before narrowing to int.
        const int cores = static_cast<int>(std::min<std::uint64_t>(value, 99));
        cores_->setText(QString::number(SpinCores(cores, delta, m_nProcessors)));
    }
}

void CDlgEnvironment::OpenFolder() {
    const std::string dir = folder_->GetDirName();
    std::error_code ec;
    // The existence test has to come first, because create_directories also returns false for a
    // folder that is already there. With ec passed, a failure such as a plain file of that name
    // leads to the warning instead of an exception.
    if (dir.empty() || (!std::filesystem::is_directory(dir, ec) && !std::filesystem::create_directories(dir, ec))) {
        if (services_.warning) services_.warning("フォルダを作成できませんでした。");
        return;
    }
    if (services_.openFolder)
        (void)services_.openFolder(dir);
    else
        (void)QDesktopServices::openUrl(QUrl::fromLocalFile(Q(dir)));
}

void CDlgEnvironment::accept() {
    // Up to the check below, entries are gathered in locals and e, so a refusal leaves the members
    // untouched and the dialog open.
    const std::string folder = folder_->GetDirName();
    EnvironmentEntry e;
    e.placeChecked = driveCheck_->isChecked();
    e.place = drive_->currentIndex() >= 0 ? drive_->currentText().toStdString() : std::string();
    e.swapPlace = m_strSwapDrive;
    // Not a number: more than any place holds, refused with the available size.
    if (!ParseNumber(diskSize_->text(), e.diskMiB)) e.diskMiB = std::numeric_limits<std::uint64_t>::max();
    e.diskLimitMiB = static_cast<std::uint64_t>(std::max(m_nMaxDiskLimit, 0));
    e.swapUseMiB = SwapUseMiB();
    std::uint64_t cores = 0;
    // Unreadable text counts as 0 cores. The cap keeps the narrowing to int from wrapping, yet
    // lies far above what the two-digit edit can hold.
    e.cores = ParseNumber(cores_->text(), cores) ? static_cast<int>(std::min<std::uint64_t>(cores, 1000)) : 0;
    e.processors = m_nProcessors;
    if (const std::string refusal = CheckEnvironment(e, services_.freeSpace); !refusal.empty()) {
        if (services_.message) services_.message(refusal);
        return;
    }
    m_strCompositDir = folder;
    // An empty string is how "no place chosen" is stored; ShowMembers reads it back as an unticked
    // box.
    m_strVmDrive = e.placeChecked ? e.place : std::string();
    // The edit holds seven digits at most, so a parsed size fits 32 bits.
    m_nMaxDiskMB = static_cast<std::uint32_t>(e.diskMiB);
    // No selected row means the stored value was not in the table; it is kept rather than replaced
    // by a default. The mode and size boxes below follow the same rule.
    if (const int i = memoryRatio_->currentIndex(); i >= 0) m_nMemoryRatio = kMemoryRatios[i];
    m_nCores = e.cores;
    m_bAutoWindowSize = autoWindowSize_->isChecked();
    m_bAutoLevelOnOpen = autoLevel_->isChecked();
    m_bFitsBottomUp = fitsBottomUp_->isChecked();
    m_bThumbnailOpen = thumbnailOpen_->isChecked();
    m_bThumbnailRef = thumbnailRef_->isChecked();
    m_bUpdaterMsg = updaterMsg_->isChecked();
    if (undo_->checkedId() >= 0) m_nUndoTiming = undo_->checkedId();
    if (parallel_->checkedId() >= 0) m_nParallelMode = parallel_->checkedId();
    (void)CRegistry::Write(kCullRatioSection, kCullRatioValue, CullRatioOfSlider(cullRatio_->value()));
    if (const int i = startup_->currentIndex(); i >= 0) m_nStartupMode = i;
    if (const int i = toolbarSize_->currentIndex(); i >= 0) m_dToolbarSize = kUiSizes[i];
    if (const int i = panelSize_->currentIndex(); i >= 0) m_dPanelSize = kUiSizes[i];
    // Comes last, so that the members are final by the time the dialog closes and the caller reads
    // them.
    CQorDialog::accept();
}

}  // namespace lumivex
