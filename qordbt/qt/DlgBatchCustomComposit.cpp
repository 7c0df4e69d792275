/*
 * Runs a batch composite whose method comes from a Python script chosen by the user. OpenScript
 * asks loader_ for the method names and hands them to run_, and the combo shows them in the same
 * order, so its index is also the index into run_.MethodNames(). The name itself is kept in
 * method_, which is what the registry stores. RunComposit passes reference points and callbacks to
 * run_, lets it work on a separate image and copies that into the result on success.
 */
#include "qordbt/qt/DlgBatchCustomComposit.h"

#include "qordbt/BatchText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// The script's file dialog: a Python file, or a folder that is a Python
// package (it holds __init__.py), which opening would otherwise enter.
class ScriptChooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Stays empty until a file or package folder has been accepted.
    std::string chosen;

    void accept() override {
        const QStringList picked = selectedFiles();
        if (!picked.isEmpty()) {
            const QFileInfo info(picked.front());
            // A package folder is accepted through QDialog::accept, passing over
            // QFileDialog::accept, which would open the folder instead of returning it.
            if (info.isDir() && QFileInfo(QDir(info.filePath()).filePath("__init__.py")).isFile()) {
                chosen = info.filePath().toStdString();
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
        // QFileDialog::accept can leave the dialog open, for example after entering a folder, so
        // the result is checked before the path is taken.
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) chosen = selectedFiles().front().toStdString();
    }
};

}  // namespace

// run_ can be built from ImageSet() and RunState() because the base class is constructed before
// the members.
CDlgBatchCustomComposit::CDlgBatchCustomComposit(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CBatchSampleDialog(std::move(manager), 11011, "カスタムコンポジット：バッチ", kBatchCustomCompositSection,
                         parent),
      run_(ImageSet(), RunState()) {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    scriptLabel_ = new QLabel(Q("スクリプト(&S)："), box);
    auto* scriptLabel = scriptLabel_;
    script_ = new QLineEdit(box);
    script_->setObjectName("script");
    // Read-only, because a new path must go through OpenScript to load its methods.
    script_->setReadOnly(true);
    scriptLabel->setBuddy(script_);
    open_ = new QPushButton(Q("開く(&O)..."), box);
    open_->setObjectName("openScript");
    // Return after the file dialog still means OK.
    open_->setAutoDefault(false);
    auto* methodLabel = new QLabel(Q("方式："), box);
    methods_ = new QComboBox(box);
    methods_->setObjectName("methods");
    grid->addWidget(scriptLabel, 0, 0);
    grid->addWidget(script_, 0, 1);
    grid->addWidget(open_, 0, 2);
    grid->addWidget(methodLabel, 1, 0);
    grid->addWidget(methods_, 1, 1, 1, 2);
    OptionsLayout()->addWidget(box);
    connect(open_, &QPushButton::clicked, this, &CDlgBatchCustomComposit::OnOpen);
    // currentIndexChanged is also emitted when code changes the index, hence the test of filling_
    // here and the signal blockers in OpenScript.
    connect(methods_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        (void)DoDataExchange(true);
        UpdateStatus();
    });
}

CDlgBatchCustomComposit::~CDlgBatchCustomComposit() = default;

void CDlgBatchCustomComposit::OnOpen() {
    ScriptChooser dialog(this);
    // The package check sits in ScriptChooser::accept and relies on Qt's own dialog; a platform
    // dialog handles folders in its own way.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Q("Python (*.py)"), Q("すべてのファイル (*)")});
    std::string path;
    // A cancelled dialog leaves path empty, and OpenScript then clears the script box and the
    // method list.
    if (dialog.exec() == QDialog::Accepted) path = dialog.chosen;
    OpenScript(path);
}

void CDlgBatchCustomComposit::OpenScript(const std::string& path) {
    script_->setText(QString::fromStdString(path));
    {
        const QSignalBlocker block(methods_);
        methods_->clear();
    }
    run_.methodIndex = 0;
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(std::filesystem::path(path), ec) || ec) return;
    // Without a loader the script simply has no methods.
    run_.SetMethodNames(loader_ ? loader_(path) : std::vector<std::string>{});
    {
        const QSignalBlocker block(methods_);
        for (const std::string& name : run_.MethodNames()) methods_->addItem(QString::fromStdString(name));
        methods_->setCurrentIndex(run_.MethodNames().empty() ? -1 : 0);
    }
    // The signals were blocked, so the index and name are stored by hand. With no methods the
    // index is -1 and method_ keeps its earlier name.
    run_.methodIndex = methods_->currentIndex();
    if (run_.methodIndex >= 0) method_ = run_.MethodNames()[std::size_t(run_.methodIndex)];
    UpdateStatus();
}

void CDlgBatchCustomComposit::UpdateStatus() {
    CBatchSampleDialog::UpdateStatus();
    // While a run is busy the combo keeps the state the run gave it.
    if (RunState().IsBusy()) return;
    methods_->setEnabled(!run_.MethodNames().empty());
}

bool CDlgBatchCustomComposit::DoDataExchange(bool save) {
    if (save) {
        run_.methodIndex = methods_->currentIndex();
        if (run_.methodIndex >= 0 && run_.methodIndex < int(run_.MethodNames().size()))
            method_ = run_.MethodNames()[std::size_t(run_.methodIndex)];
    } else {
        filling_ = true;
        const auto& names = run_.MethodNames();
        // The method is found again by name, as its position may differ between scripts. With
        // names A, B, C a stored C selects index 2, while an unknown name falls back to 0.
        const auto at = std::find(names.begin(), names.end(), method_);
        if (!names.empty()) methods_->setCurrentIndex(at == names.end() ? 0 : int(at - names.begin()));
        filling_ = false;
    }
    return true;
}

void CDlgBatchCustomComposit::UpdateRegistry(int bSave, const char* section) {
    CBatchSampleDialog::UpdateRegistry(bSave, section);
    const std::string s = kBatchCustomCompositSection;
    // The flag travels through an int, which UpdateReg can fill, and is copied back only after
    // loading. These values use the fixed section, even if the caller passed another to the base.
    int refPos = run_.refTracking;
    (void)UpdateReg(s, "Method", "", method_, bSave);
    (void)UpdateReg(s, "RefPos", 0, refPos, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "RefPosRange", 10, run_.refSearchSize, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "SetTargetDir", 0, targetDir_, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "YLine", 100, yLine_, CRegistry::TYPE_INT, bSave);
    if (bSave) SavePlacement();
    if (!bSave) run_.refTracking = refPos != 0;
}

// Returns 1 on success and 0 when memory runs out or the composite fails. The result is not
// assigned before ImageProc has succeeded.
int CDlgBatchCustomComposit::RunComposit(CZylImage& result, int base, const std::vector<int>& order) {
    (void)DoDataExchange(true);
    std::vector<CfPoint> points;
    if (const auto active = GetImage())
        for (int k = 0; k < std::min(active->GetStdPtNum(), 2); ++k) points.push_back(active->GetStdPt(k));
    run_.SetReferencePoints(points);
    run_.hasNewDocument = GetResultDocument() != nullptr;
    run_.askDiscard = [this] {
        return ShowMessage(LoadString(IDS_ABORT_DISCARD), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    run_.discard = [this] { DiscardResult(); };
    run_.onFrame = [this](int item) { ShowFrameRow(item); };
    // The composite writes into an image of its own, which then becomes the
    // new document's (pixels and history).
    CImgComposit work;
    try {
        static_cast<CZylImage&>(work) = result;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!run_.ImageProc(work, base, order)) return 0;
    try {
        result = work;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (targetDir_) {
        const std::string source = ImageSet().GetFile(base);
        // The result moves to the folder of the base image: for /data/a.fits a result named x.fits
        // becomes /data/x.fits. A source without a folder part leaves the name alone.
        const std::filesystem::path folder = std::filesystem::path(source).parent_path();
        if (!source.empty() && !folder.empty()) result.SetOrgFileName((folder / result.GetOrgFileName()).string());
    }
    return 1;
}

// The list is added only when run is true; the method combo is in neither set.
std::vector<QWidget*> CDlgBatchCustomComposit::KeptEnabled(bool run) const {
    std::vector<QWidget*> kept{scriptLabel_, script_, open_};
    if (run) kept.push_back(List());
    return kept;
}

void CDlgBatchCustomComposit::AfterFailedRun() {
    // The result document may have changed since RunComposit set this flag, so it is read again
    // before run_ handles the failure.
    run_.hasNewDocument = GetResultDocument() != nullptr;
    run_.AfterFailure();
}

}  // namespace lumivex::bt
