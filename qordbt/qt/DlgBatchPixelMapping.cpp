/*
 * Applies pixel mapping data from one file to a list of images. The file name comes from typing,
 * from a file dialog or from the mapping library, and rests in the text field until
 * DoDataExchange(true) carries it to the model together with the filter and output choices.
 * UpdateStatus sets the filter controls from the model and the first image in the list. RunBatch
 * starts the model and shows its summary if there are results to report, while DisableOwn and
 * ResumeOwn lock the dialog's own controls.
 */
#include "qordbt/qt/DlgBatchPixelMapping.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Used in both directions between combo row and pattern, so that saving and loading translate with
// the same fallback.
constexpr CFAPattern kFallback = CFAPattern::RGGB;

}  // namespace

CDlgBatchPixelMapping::CDlgBatchPixelMapping(std::shared_ptr<CVmManager> manager, CPrcPixelMappingLibrary* library,
                                             QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager), library_(library) {
    SetFrame(model_.Frame());
    setWindowTitle(Q("ピクセルマッピング：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());

    auto* mapGroup = WithControlId(new lumivex::CQorGroupBox(Q("ピクセルマッピングデータ(&P)："), this), 2607);
    auto* grid = new QGridLayout(mapGroup);
    grid->addWidget(WithControlId(new lumivex::CQorStatic(Q("ファイル名："), mapGroup), 2608), 0, 0);
    map_ = WithControlId(new lumivex::CQorEdit(mapGroup), kEdtMap);
    map_->setMinimumWidth(300);
    grid->addWidget(map_, 0, 1, 1, 2);
    auto* fromLibrary =
        WithControlId(new lumivex::CQorButton(Q("ピクセルマッピングライブラリから参照(&L)..."), mapGroup), kBtnLibrary);
    auto* fromFile = WithControlId(new lumivex::CQorButton(Q("ファイルから参照(&R)..."), mapGroup), kBtnFile);
    grid->addWidget(fromLibrary, 1, 1);
    grid->addWidget(fromFile, 1, 2);
    layout->addWidget(mapGroup);
    connect(fromFile, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(), Q("FITS ファイル (*.fts *.fit *.fits)"));
        // Cancelling gives an empty path, and the name already in the field stays.
        if (path.isEmpty()) return;
        map_->setText(path);
    });
    connect(fromLibrary, &QPushButton::clicked, this, [this] {
        // The library is optional; without one the button does nothing.
        if (!library_) return;
        CDlgPixelMappingLibrary dialog(manager_, library_);
        dialog.SetSelectMode(1);
        // Only the text field changes here. The model sees the new name at the next
        // DoDataExchange(true).
        if (dialog.exec() == QDialog::Accepted) map_->setText(QString::fromStdString(dialog.GetSelectedFilePath()));
    });

    auto* filter = WithControlId(new lumivex::CQorGroupBox(QString(), this), 2612);
    auto* row = new QHBoxLayout(filter);
    cfa_ = WithControlId(new lumivex::CQorCheckBox(Q("カラーフィルタ(&F)："), filter), kChkCFA);
    auto_ = WithControlId(new lumivex::CQorRadioButton(Q("自動"), filter), kRdAuto);
    manual_ = WithControlId(new lumivex::CQorRadioButton(Q("手動"), filter), kRdManual);
    pattern_ = WithControlId(new lumivex::CQorComboBox(filter), kCmbPattern);
    // Row i is built from the same conversion that DoDataExchange uses to read the combo. Adding
    // rows in another order would show one pattern and store another.
    for (int i = 0; i < 8; ++i)
        pattern_->addItem(QString::fromStdString(
            CImgRawToRgbBase::GetDescriptionCFAPattern(CImgRawToRgbBase::Interface2CFAPattern(i, kFallback))));
    for (QWidget* w : std::initializer_list<QWidget*>{cfa_, auto_, manual_, pattern_}) {
        row->addWidget(w);
        own_.push_back(w);
    }
    // The group box stands for everything inside it, because Qt disables the children along with
    // their parent.
    own_.push_back(mapGroup);
    layout->addWidget(filter);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cfa_, auto_, manual_})
        connect(b, &QAbstractButton::clicked, this, [this] {
            (void)DoDataExchange(true);
            UpdateStatus();
        });

    layout->addWidget(MakeOutputPart());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBatchPixelMapping::~CDlgBatchPixelMapping() = default;

bool CDlgBatchPixelMapping::DoDataExchange(bool save) {
    if (save) {
        model_.m_strMapFile = map_->text().toStdString();
        model_.m_bCFA = cfa_->isChecked() ? 1 : 0;
        // In m_nCFA, 0 is automatic and 1 is manual.
        model_.m_nCFA = manual_->isChecked() ? 1 : 0;
        // Stores the value of the pattern and not the combo row, so loading has to convert it
        // back. It is saved in automatic mode too, which keeps the manual choice for later.
        model_.m_nCFAManual =
            static_cast<int>(CImgRawToRgbBase::Interface2CFAPattern(pattern_->currentIndex(), kFallback));
        // The position in modes_ is the output mode: with the second button checked, m_nOutput
        // becomes 1.
        for (int i = 0; i < int(modes_.size()); ++i)
            if (modes_[std::size_t(i)]->isChecked()) frame_->m_nOutput = i;
    } else {
        map_->setText(QString::fromStdString(model_.m_strMapFile));
        cfa_->setChecked(model_.m_bCFA != 0);
        auto_->setChecked(model_.m_nCFA == 0);
        manual_->setChecked(model_.m_nCFA == 1);
        pattern_->setCurrentIndex(
            CImgRawToRgbBase::CFAPattern2Interface(static_cast<CFAPattern>(model_.m_nCFAManual), kFallback));
        for (int i = 0; i < int(modes_.size()); ++i) modes_[std::size_t(i)]->setChecked(frame_->m_nOutput == i);
    }
    return true;
}

bool CDlgBatchPixelMapping::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    (void)DoDataExchange(false);
    UpdateStatus();
    return focus;
}

void CDlgBatchPixelMapping::UpdateRegistry(int bSave, const char* section) {
    BatchDialogBase::UpdateRegistry(bSave, section ? section : BatchPixelMapping::kSection);
    model_.UpdateRegistry(bSave);
}

void CDlgBatchPixelMapping::UpdateStatus() {
    if (frame_->IsProcessing()) return;
    // The first image in the list stands for the batch when the filter options are decided. With
    // an empty list the model is given a null pointer.
    std::shared_ptr<CZylImage> first;
    if (frame_->Targets().GetCount() > 0) first = frame_->Targets().GetImage(0, 0);
    const auto e = model_.UpdateFilter(first.get());
    cfa_->setEnabled(e.option);
    auto_->setEnabled(e.automatic);
    manual_->setEnabled(e.manual);
    pattern_->setEnabled(e.pattern);
    // Setting these controls from code sends no clicked signal, so the handler that calls
    // UpdateStatus is not entered again.
    auto_->setChecked(model_.m_nCFA == 0);
    manual_->setChecked(model_.m_nCFA == 1);
    pattern_->setCurrentIndex(
        CImgRawToRgbBase::CFAPattern2Interface(static_cast<CFAPattern>(model_.m_nCFAManual), kFallback));
    BatchDialogBase::UpdateStatus();
}

// A failed run returns false with no message from here. After a successful one the summary appears
// if there are results, and the answer is still true.
bool CDlgBatchPixelMapping::RunBatch() {
    if (!model_.Run()) return false;
    if (!model_.Results().empty()) (void)ShowMessage(model_.Summary(), MB_OK | MB_ICONWARNING);
    return true;
}

void CDlgBatchPixelMapping::DisableOwn() {
    for (QWidget* w : own_) w->setEnabled(false);
}

void CDlgBatchPixelMapping::ResumeOwn() {
    // Everything is enabled first and UpdateStatus then narrows it down. The order matters: the
    // mapping group gets no state from UpdateStatus, while the filter controls must end up as the
    // model wants them.
    for (QWidget* w : own_) w->setEnabled(true);
    UpdateStatus();
}

}  // namespace lumivex::bt
