/*
 * Lets the user pick a selection mask: an open window's image, an image file, or none. Setup fills
 * the window list and the recent files from the document and the current mask, and Enable keeps
 * the controls in step with the check box and radio buttons. A file goes through Check both when
 * browsed for and when accepted, and PutFirst then moves it to the top of the recent list. accept
 * leaves the choice in maskImage_ or maskFile_, at most one of them set, for the caller to read
 * through the getters. UpdateRegistry and LoadRecent share the MaskFile0, MaskFile1... names that
 * carry the recent list between runs.
 */
#include "ImageMaskSelectDialog.h"

#include "lumivex/DocumentList.h"
#include "lumivex/LumivexDoc.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace lumivex {

namespace {

// Compares byte by byte. The sizes are compared first because std::equal reads as many bytes from
// b as a has, and the casts are needed because tolower is undefined for negative char values.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Gives the extension with its dot, so "A.GIF" answers ".gif"; a path without an extension answers
// an empty string.
std::string LowerExtension(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

}  // namespace

CDlgImageMaskSelect::CDlgImageMaskSelect(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setObjectName("DlgImageMaskSelect");
    setWindowTitle(QString::fromUtf8("選択マスク設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    message_ = [this](const std::string& t) { (void)showMessage(this, t, MB_OK | MB_ICONINFORMATION); };
    // The message box and the file dialog are held as functions so that SetMessage and
    // SetChooseFile can replace them. A cancelled file dialog gives an empty path, which Browse
    // ignores.
    choose_ = [](QWidget* p) {
        return QFileDialog::getOpenFileName(p, QString(), QString(), QString(), nullptr,
                                            QFileDialog::DontUseNativeDialog)
            .toStdString();
    };
    set_ = new QCheckBox(QString::fromUtf8("選択マスクを設定(&M)："), this);
    window_ = new QRadioButton(QString::fromUtf8("画像ウィンドウ(&W)"), this);
    file_ = new QRadioButton(QString::fromUtf8("画像ファイル(&F)"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(window_);
    group->addButton(file_);
    list_ = new QListWidget(this);
    files_ = new QComboBox(this);
    files_->setMinimumContentsLength(30);
    browse_ = new QPushButton(QString::fromUtf8("参照(&E)..."), this);
    auto* grid = new QGridLayout;
    grid->addWidget(set_, 0, 0, 1, 2);
    grid->addWidget(window_, 1, 0, 1, 2);
    grid->addWidget(list_, 2, 0, 1, 2);
    grid->addWidget(file_, 3, 0, 1, 2);
    grid->addWidget(files_, 4, 0);
    grid->addWidget(browse_, 4, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    QDialogButtonBox* buttons = CreateButtonBox(false);
    ok_ = qobject_cast<QPushButton*>(buttons->buttons().front());
    all->addWidget(buttons);
    connect(set_, &QCheckBox::toggled, this, [this] { Enable(); });
    // Watching one radio button is enough: the group is exclusive, so choosing the file button
    // also toggles this one.
    connect(window_, &QRadioButton::toggled, this, [this] { Enable(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    // A double click goes through accept, so it meets the same checks as the OK button.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // No toggled signal has come yet, so the first enabling is done by hand.
    Enable();
}

// Collects what CheckMaskFile judges a path by. Fields not reached keep their defaults, so a
// missing file answers with only exists set, to false.
MaskFileFacts CDlgImageMaskSelect::FactsOf(const std::string& path) {
    MaskFileFacts f;
    std::error_code ec;
    // With the error code a failed query answers false instead of throwing.
    f.exists = std::filesystem::is_regular_file(path, ec);
    if (!f.exists) return f;
    f.raw = CZylImageIO::IsRawFile(path) != 0;
    f.gif = LowerExtension(path) == ".gif";
    // Raw and GIF files are known by kind alone; their header is not read, so read, width, height
    // and planes stay at their defaults.
    if (f.raw || f.gif) return f;
    std::string camera;
    double exposure = 0, temperature = 0;
    f.read = CZylImageIO::ReadHeaderData(path, camera, &f.width, &f.height, &f.planes, &exposure, &temperature) != 0;
    return f;
}

// Fills the dialog anew on each call. The document and the mask may both be null: without a
// document the size is 0 x 0 and the window list stays empty. The document is kept as a plain
// pointer and is not owned here.
void CDlgImageMaskSelect::Setup(std::shared_ptr<CVmManager>, CLumivexDoc* doc, CImageMask* mask, bool recording) {
    doc_ = doc;
    const auto image = doc ? doc->m_pImage : nullptr;
    width_ = image ? image->GetWidth() : 0;
    height_ = image ? image->GetHeight() : 0;
    // Kept apart from the list search below, because the mask's image may no longer belong to a
    // listed window and the starting radio button still depends on it.
    const bool hadWindowMask = mask && mask->HaveWindowMask();
    maskImage_ = hadWindowMask ? mask->GetZylImage() : nullptr;
    maskFile_ = mask && mask->HaveFileMask() ? mask->GetMaskFile() : std::string();
    // The other windows whose image could be this one's mask.
    list_->clear();
    // Cleared together with list_, since accept uses a list row as an index into images_.
    images_.clear();
    int selected = -1;
    if (doc && doc->Services().documents) {
        for (const auto& other : doc->Services().documents->Documents()) {
            const auto im = other ? other->m_pImage : nullptr;
            // A mask needs one plane and exactly this image's size: for a 4000 x 3000 image, a
            // 4000 x 3000 image of three planes and a 2000 x 1500 image of one plane are both left
            // out, as is the document itself.
            if (other.get() == doc || !im || im->IsEmpty() || im->GetWidth() != width_ || im->GetHeight() != height_ ||
                im->GetPlanes() != 1)
                continue;
            if (maskImage_ && im == maskImage_) selected = list_->count();
            list_->addItem(QString::fromStdString(other->GetTitle()));
            // Pushed once for each list item and in the same order, which keeps row n and
            // images_[n] the same window. The shared pointer keeps the image alive while the
            // dialog holds it.
            images_.push_back(im);
        }
    }
    if (selected >= 0) list_->setCurrentRow(selected);
    // The recent files; the mask's own chosen.
    LoadRecent();
    int fileRow = -1;
    for (int i = 0; i < files_->count(); ++i)
        if (!maskFile_.empty() && SameIgnoringCase(files_->itemText(i).toStdString(), maskFile_)) fileRow = i;
    // Set even when it is -1, because a combo box selects its first item by itself when items are
    // added to an empty one. Without this an unrelated recent file would count as the mask's own
    // below.
    files_->setCurrentIndex(fileRow);
    const bool listSelected = list_->currentRow() >= 0;
    // The box starts ticked only when the current mask was found again, in the window list or
    // among the recent files.
    set_->setChecked(listSelected || files_->currentIndex() >= 0);
    const bool startWindow =
        MaskChoiceStartsWithWindow(listSelected, hadWindowMask, set_->isChecked(), list_->count() == 0);
    (startWindow ? window_ : file_)->setChecked(true);
    Enable();
    if (list_->count() > 0) list_->setCurrentRow(0);
    ok_->setText(QString::fromUtf8(recording ? "OK (記録中)" : "OK"));
}

// The section passed in is ignored; the dialog's own section is used for both the base class and
// the recent files.
void CDlgImageMaskSelect::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
    if (bSave) {
        for (int i = 0; i < kMaskRecentFiles; ++i) {
            const std::string name = "MaskFile" + std::to_string(i);
            // Slots past the end of the list are deleted so that old entries do not come back.
            // With three files, MaskFile0 to MaskFile2 are written and the later names removed.
            if (i < files_->count())
                (void)CRegistry::Write(kSection, name, files_->itemText(i).toStdString());
            else
                (void)CRegistry::DeleteValue(kSection, name);
        }
    }
}

// Reads from MaskFile0 upwards and stops at the first missing or empty value, so the entries must
// be stored without gaps, as UpdateRegistry does.
void CDlgImageMaskSelect::LoadRecent() {
    files_->clear();
    for (int i = 0; i < kMaskRecentFiles; ++i) {
        std::string path;
        if (!CRegistry::Read(kSection, "MaskFile" + std::to_string(i), std::string(), path) || path.empty()) break;
        files_->addItem(QString::fromStdString(path));
    }
}

// Applies MaskChoiceEnabled to the controls; the combo box and the browse button share one flag.
// It must run again whenever the list's emptiness changes, as no signal reports that.
void CDlgImageMaskSelect::Enable() {
    const MaskChoiceEnabling e = MaskChoiceEnabled(set_->isChecked(), window_->isChecked(), list_->count() == 0);
    window_->setEnabled(e.window);
    file_->setEnabled(e.file);
    list_->setEnabled(e.list);
    files_->setEnabled(e.combo);
    browse_->setEnabled(e.combo);
}

// Only a Valid verdict passes. The user is told the reason on a Told verdict; other refusals are
// silent, so callers simply stop.
bool CDlgImageMaskSelect::Check(const std::string& path) {
    std::string message;
    const MaskFileVerdict v = CheckMaskFile(FactsOf(path), path, width_, height_, message);
    if (v == MaskFileVerdict::Told && message_) message_(message);
    return v == MaskFileVerdict::Valid;
}

// Takes the combo's texts into a vector, lets PutRecentMaskFile place the path, and refills the
// combo from it. Row 0 is then selected, so the combo shows the file just taken.
void CDlgImageMaskSelect::PutFirst(const std::string& path) {
    std::vector<std::string> recent;
    for (int i = 0; i < files_->count(); ++i) recent.push_back(files_->itemText(i).toStdString());
    PutRecentMaskFile(recent, path);
    files_->clear();
    for (const std::string& f : recent) files_->addItem(QString::fromStdString(f));
    files_->setCurrentIndex(0);
    files_->setToolTip(QString::fromStdString(path));
}

void CDlgImageMaskSelect::Browse() {
    const std::string path = choose_ ? choose_(this) : std::string();
    if (path.empty() || !Check(path)) return;
    PutFirst(path);
}

void CDlgImageMaskSelect::accept() {
    // Both results are emptied first, so an unticked box means no mask and a switch from window to
    // file leaves no old image behind. The early returns below keep the dialog open.
    maskImage_.reset();
    maskFile_.clear();
    if (set_->isChecked()) {
        if (window_->isChecked()) {
            const int row = list_->currentRow();
            if (row < 0 || row >= static_cast<int>(images_.size())) {
                if (message_) message_(kNoMaskWindowMessage);
                return;
            }
            maskImage_ = images_[static_cast<std::size_t>(row)];
        } else {
            if (files_->currentIndex() < 0) {
                if (message_) message_(kNoMaskFileMessage);
                return;
            }
            const std::string path = files_->currentText().toStdString();
            // Checked again even if it came from Browse: recent entries come from the registry
            // unchecked, and the file may have changed or gone since.
            if (!Check(path)) return;
            maskFile_ = path;
            PutFirst(path);
        }
    }
    CQorDialog::accept();
}

}  // namespace lumivex
