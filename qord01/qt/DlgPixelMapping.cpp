/*
 * Lets the user choose a pixel mapping data file, by typing, from a library or with a file dialog,
 * and set how the colour filter pattern is determined. ReadControls and ShowValues copy between
 * the controls and the model, UpdateStatus enables what the model allows for the image, and
 * UpdateOkBtn ties OK to the model's state. Changes to the colour filter restart a running preview
 * through Changed, while a new path only refreshes the OK button. The model checks the file, runs
 * the mapping and handles the script line.
 */
#include "qord01/qt/DlgPixelMapping.h"

#include "qorcst/qt/QorControls.h"
#include "qorimg/ZylImage.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using lumivex::dlg::PixelMappingModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the id as a property and as the object name, so a widget can be found by either, and
// returns the same pointer so that creation can be wrapped in place.
template <class W>
W* Named(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgPixelMapping::CDlgPixelMapping(const std::shared_ptr<CVmManager>& manager, CPrcPixelMappingLibrary* library,
                                   QWidget* parent)
    : CQorPreviewDialog(kTemplate, parent), manager_(manager), library_(library) {
    setWindowTitle(Q("ピクセルマッピング"));
    auto* layout = new QVBoxLayout(this);
    auto* fileBox = Named(new lumivex::CQorGroupBox(Q("ピクセルマッピングデータ(&P)："), this), kGroupFile);
    auto* fileGrid = new QGridLayout(fileBox);
    fileGrid->addWidget(Named(new lumivex::CQorStatic(Q("ファイル名："), fileBox), kStaticFile), 0, 0);
    file_ = Named(new lumivex::CQorEdit(fileBox), kEditFile);
    file_->setMinimumWidth(320);
    fileGrid->addWidget(file_, 0, 1, 1, 2);
    auto* library_button =
        Named(new lumivex::CQorButton(Q("ピクセルマッピングライブラリから参照(&L)..."), fileBox), kLibrary);
    auto* browse = Named(new lumivex::CQorButton(Q("ファイルから参照(&R)..."), fileBox), kBrowse);
    for (auto* b : {library_button, browse}) b->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    libraryButton_ = library_button;
    fileGrid->addWidget(libraryButton_, 1, 1);
    fileGrid->addWidget(browse, 1, 2);
    layout->addWidget(fileBox);

    auto* cfa = Named(new lumivex::CQorGroupBox(QString(), this), kGroupCfa);
    auto* grid = new QGridLayout(cfa);
    cfaOn_ = Named(new lumivex::CQorCheckBox(Q("カラーフィルタ(&F)："), cfa), kCheckCfa);
    grid->addWidget(cfaOn_, 0, 0, 1, 3);
    auto_ = Named(new lumivex::CQorRadioButton(Q("自動"), cfa), kRadioAuto);
    manual_ = Named(new lumivex::CQorRadioButton(Q("手動"), cfa), kRadioManual);
    pattern_ = Named(new lumivex::CQorComboBox(cfa), kComboPattern);
    // The group makes the two buttons exclusive; its ids match cfaMode, 0 for automatic and 1 for
    // manual.
    auto* radios = new QButtonGroup(this);
    radios->addButton(auto_, 0);
    radios->addButton(manual_, 1);
    grid->addWidget(auto_, 1, 0);
    grid->addWidget(manual_, 1, 1);
    grid->addWidget(pattern_, 1, 2);
    layout->addWidget(cfa);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));

    // textChanged also fires for setText. ShowValues blocks this handler with filling_, so code
    // that sets a path through ShowValues has to call UpdateOkBtn itself.
    connect(file_, &QLineEdit::textChanged, this, [this] {
        if (filling_) return;
        model_.path = file_->text().toStdString();
        UpdateOkBtn();
    });
    connect(libraryButton_, &QPushButton::clicked, this, [this] { OnBnClickedPxmBtnDataFileLibrary(); });
    // An empty answer means the choice was cancelled, and the current path stays.
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::string path = choosePath ? choosePath() : std::string();
        if (!path.empty()) {
            model_.path = path;
            ShowValues();
        }
        UpdateOkBtn();
    });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(cfaOn_), static_cast<QAbstractButton*>(auto_),
                               static_cast<QAbstractButton*>(manual_)})
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            UpdateStatus();
            Changed();
        });
    // activated fires for a choice by the user, not when the index is set by code.
    connect(pattern_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (filling_) return;
        ReadControls();
        UpdateStatus();
        Changed();
    });
    // A replaceable member: the browse button calls whatever is stored here, and the file dialog
    // is the default. It is set after the connections, which is fine because they look it up at
    // click time.
    choosePath = [this]() -> std::string {
        lumivex::CDlgFileDialog dlg(true, "fts", std::string(), 6, kFileFilter, this);
        return dlg.exec() == QDialog::Accepted ? dlg.GetPathName() : std::string();
    };
}

CDlgPixelMapping::~CDlgPixelMapping() = default;

// Cancelling the library dialog leaves the path unchanged.
void CDlgPixelMapping::OnBnClickedPxmBtnDataFileLibrary() {
    if (!library_) return;
    CDlgPixelMappingLibrary chooser(manager_, library_);
    chooser.SetSelectMode(1);
    if (chooser.exec() != QDialog::Accepted) return;
    // An empty library answers an empty path: OK then stays disabled.
    model_.path = chooser.GetSelectedFilePath();
    ShowValues();
    UpdateOkBtn();
}

// opened_ is set at the end, which keeps Changed from starting a preview during the setup. The
// model is opened first because it supplies the rows of the pattern list.
bool CDlgPixelMapping::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    CZylImage* image = GetImage().get();
    model_.Open(image);
    filling_ = true;
    pattern_->clear();
    // Items are added in the order of model_.rows, so a list index is also an index into rows.
    // ReadControls relies on this.
    for (const auto& row : model_.rows) pattern_->addItem(Q(row.text));
    filling_ = false;
    // The preview starts off whatever was stored.
    Preview().SetPreView(0);
    SetPreviewCheck(false);
    ShowValues();
    UpdateStatus();
    // With no image, or a policy of 0, the preview keeps its band setting. Honeycomb images get
    // their own band factor.
    if (image && int(image->GetAllocationPolicy()) != 0) {
        if (image->IsHoneyCombImage())
            Preview().SetBand(lumivex::PreviewDialogCore::kBandFactor, 0);
        else
            Preview().SetBand(512, 1);
    }
    // Without a mapping file there is nothing to apply, so the image is put back to its undo copy,
    // provided that copy holds planes.
    if (model_.path.empty() && image && GetUndoImage() && GetUndoImage()->GetPlanes() > 0)
        (void)image->CopyImage(*GetUndoImage(), lumivex::msg::WindowHandle{}, "");
    // Without a library there is nothing to choose from.
    libraryButton_->setEnabled(library_ != nullptr);
    UpdateOkBtn();
    opened_ = true;
    return focus;
}

void CDlgPixelMapping::ReadControls() {
    model_.path = file_->text().toStdString();
    model_.cfaOn = cfaOn_->isChecked() ? 1 : 0;
    model_.cfaMode = auto_->isChecked() ? 0 : 1;
    const int index = pattern_->currentIndex();
    // An index of -1, meaning no selection, or one past the rows leaves the manual pattern as it
    // was. The sign is tested before the cast, since -1 would turn into a huge unsigned number.
    if (index >= 0 && std::size_t(index) < model_.rows.size()) model_.manual = model_.rows[std::size_t(index)].pattern;
}

void CDlgPixelMapping::ShowValues() {
    filling_ = true;
    file_->setText(QString::fromStdString(model_.path));
    cfaOn_->setChecked(model_.cfaOn != 0);
    (model_.cfaMode ? manual_ : auto_)->setChecked(true);
    pattern_->setCurrentIndex(lumivex::dlg::CfaRows::IndexOf(model_.rows, model_.manual));
    filling_ = false;
}

// The model decides from the image, which may be null, which controls are usable. The radio button
// is set again afterwards so that it agrees with the mode the model holds after its update.
void CDlgPixelMapping::UpdateStatus() {
    const auto s = model_.UpdateStatus(GetImage().get());
    cfaOn_->setEnabled(s.cfaCheck);
    auto_->setEnabled(s.autoRadio);
    manual_->setEnabled(s.manualRadio);
    pattern_->setEnabled(s.combo);
    filling_ = true;
    (model_.cfaMode ? manual_ : auto_)->setChecked(true);
    filling_ = false;
}

void CDlgPixelMapping::UpdateOkBtn() {
    if (QWidget* ok = GetDlgItem(IDOK)) ok->setEnabled(model_.OkEnabled());
}

// A preview is restarted only if one is switched on; otherwise the new settings simply wait in the
// model.
void CDlgPixelMapping::Changed() {
    if (opened_ && GetImage() && IsPreView()) StartPreView();
}

// The settings are saved before the file is checked. If the file is refused the dialog stays open,
// and the choices are stored all the same.
void CDlgPixelMapping::OnOK() {
    ReadControls();
    model_.UpdateRegistry(1);
    if (!GetImage() || !model_.CheckMappingFile(*GetImage(), true)) return;
    CQorPreviewDialog::OnOK();
}

void CDlgPixelMapping::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, PixelMappingModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgPixelMapping::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The model gets a null source when there is no undo image or it has no planes.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    return model_.Run(*GetImage(), source, context, final);
}

void CDlgPixelMapping::SetScriptParam(std::string& param) { model_.SetScriptParam(param, GetImage().get()); }

int CDlgPixelMapping::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Checked after the base call, whose result is not used; replaying needs an image.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgPixelMapping::ScriptToCmd(std::string& script, std::string& display) {
    display = PixelMappingModel::ScriptToCmd(script);
}

int CDlgPixelMapping::SetCmd() {
    // The line depends on whether the image is in colour; without an image it is written as for
    // one that is not.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
