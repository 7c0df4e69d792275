/*
 * Combines a second image, the target, with the current one using a shift, a rotation and a method
 * such as overlay or transparent colour. Model() holds the parameters, while session_ holds the
 * target and its path and does the processing. Typed values enter the model through UpdateData,
 * and changes made by the pad or the rotation spin come back to the edits through Refresh; both
 * ways end in a preview when there is an image. The target comes from the window chooser, or is
 * the undo image when the chooser offers none. OnOK and ScriptProc both need FitSize to succeed
 * before the final processing. A small second dialog sets the transparent colour by typing or by a
 * click on a thumbnail.
 */
#include "qord01/qt/DlgMosaic.h"

#include "qord01/ResizeModel.h"
#include "qord01/qt/CtrlThumbnail.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::MosaicModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorStatic* Caption(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new lumivex::CQorStatic(Q(text), parent);
    // The buddy is what makes the & shortcut in the caption move the focus to its control.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// --- The transparent colour ---

CDlgMosaicSetTcolor::CDlgMosaicSetTcolor(QWidget* parent) : CQorDialog(8027, parent) {
    setWindowTitle(Q("透明色の設定"));
    auto* layout = new QVBoxLayout(this);
    thumbnail_ = WithControlId(new CCtrlThumbnail(this), kThumbnail);
    thumbnail_->setMinimumSize(160, 120);
    layout->addWidget(thumbnail_, 1);
    auto* row = new QHBoxLayout;
    const char* names[] = {"R(&R)：", "G(&G)：", "B(&B)："};
    for (int i = 0; i < 3; ++i) {
        // The edits use consecutive ids from kEditR, in the same R, G, B order as the colour
        // array.
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEditR + i);
        edits_[i]->setMaxLength(kEditChars);
        row->addWidget(Caption(names[i], edits_[i], this));
        row->addWidget(edits_[i]);
    }
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
}

CDlgMosaicSetTcolor::~CDlgMosaicSetTcolor() = default;

// The caller has to set image and colour before exec, as OnColour does, because both are shown
// here once and not fetched again.
bool CDlgMosaicSetTcolor::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    thumbnail_->SetImage(image, 1.0);
    ShowColour();
    return focus;
}

void CDlgMosaicSetTcolor::ShowColour() {
    for (int i = 0; i < 3; ++i) lumivex::DDX_Double(false, edits_[i], colour[i], 1, kEditChars);
}

// Takes the colour under a point given in thumbnail coordinates. It returns false and leaves
// colour alone when there is no image, when the point does not map to the image, or when it falls
// outside the pixel bounds.
bool CDlgMosaicSetTcolor::PickAt(lumivex::Point client) {
    if (!image || image->IsEmpty()) return false;
    lumivex::Point p;
    if (!thumbnail_->ClientToImage(client, p)) return false;
    if (p.x < 0 || p.y < 0 || p.x >= image->GetWidth() || p.y >= image->GetHeight()) return false;
    // With fewer than three planes, plane 0 supplies the three components: a raw value of 812
    // gives 812, 812, 812.
    const bool colourImage = image->GetPlanes() > 2;
    for (int i = 0; i < 3; ++i) colour[i] = image->GetPixelGrayRaw(p.x, p.y, colourImage ? i : 0);
    ShowColour();
    return true;
}

void CDlgMosaicSetTcolor::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // The event position is relative to this dialog, so it is mapped to the thumbnail before
        // PickAt uses it.
        const QPoint local = thumbnail_->mapFrom(this, e->position().toPoint());
        (void)PickAt({local.x(), local.y()});
    }
    CQorDialog::mousePressEvent(e);
}

void CDlgMosaicSetTcolor::accept() {
    // Has to exist before the edits are read, so that it can report an entry refused during the
    // loop. A refusal keeps the dialog open.
    const lumivex::NumberEntryCheck entries;
    for (int i = 0; i < 3; ++i) lumivex::DDX_Double(true, edits_[i], colour[i], 1, kEditChars);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

// --- The mosaic ---

CDlgMosaic::CDlgMosaic(QWidget* parent) : CQorPreviewDialog(kTemplate, parent), session_(*this) {
    setWindowTitle(Q("モザイク合成"));
    Preview().SetRefPtOnPreviewOK(1);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    window_ = WithControlId(new CComboImage(nullptr, this), kComboWindow);
    method_ = WithControlId(new lumivex::CQorComboBox(this), kComboMethod);
    const char* methods[] = {"重ね合わせ", "透明色", "比較明", "比較暗"};
    // The item data carries the method value. The change handler reads it with currentData and
    // DoDataExchange finds the entry again with findData.
    for (int i = 0; i < 4; ++i) method_->addItem(Q(methods[i]), i);
    auto* pad = WithControlId(new lumivex::CDirectionButton(this), kPad);
    shiftX_ = WithControlId(new lumivex::CQorEdit(this), kEditShiftX);
    shiftY_ = WithControlId(new lumivex::CQorEdit(this), kEditShiftY);
    rotation_ = WithControlId(new lumivex::CQorEdit(this), kEditRotation);
    for (QLineEdit* e : {shiftX_, shiftY_, rotation_}) e->setMaxLength(kEditChars);
    auto* spin = WithControlId(new lumivex::CDeltaSpin(this), kSpinRotation);
    grid->addWidget(Caption("ウィンドウ(&W)：", window_, this), 0, 0);
    grid->addWidget(window_, 0, 1, 1, 3);
    grid->addWidget(Caption("合成方法(&C)：", method_, this), 1, 0);
    grid->addWidget(method_, 1, 1, 1, 3);
    grid->addWidget(new lumivex::CQorStatic(Q("移動："), this), 2, 0);
    grid->addWidget(pad, 2, 1, 2, 1);
    grid->addWidget(Caption("X(&X)：", shiftX_, this), 2, 2);
    grid->addWidget(shiftX_, 2, 3);
    grid->addWidget(Caption("Y(&Y)：", shiftY_, this), 3, 2);
    grid->addWidget(shiftY_, 3, 3);
    grid->addWidget(Caption("回転(&R)：", rotation_, this), 4, 0);
    grid->addWidget(rotation_, 4, 1);
    grid->addWidget(spin, 4, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("度  +Shift：10\n+Ctrl：0.1"), this), 4, 3);
    layout->addLayout(grid);
    average_ = WithControlId(new lumivex::CQorCheckBox(Q("加算平均で表示(&A)"), this), kCheckAverage);
    level_ = WithControlId(new lumivex::CQorCheckBox(Q("レベル調整した値を使う(&L)"), this), kCheckLevel);
    layout->addWidget(average_);
    layout->addWidget(level_);
    auto* buttons = new QHBoxLayout;
    auto* resize = WithControlId(new lumivex::CQorButton(Q("画像サイズ調整(&S)"), this), kButtonResize);
    auto* colour = WithControlId(new lumivex::CQorButton(Q("透明色の設定(&T)..."), this), kButtonColour);
    buttons->addWidget(resize);
    buttons->addWidget(colour);
    layout->addLayout(buttons);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));

    // currentIndexChanged also fires when the code changes the selection, hence the filling_ test.
    connect(window_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnSelchangeWindow();
    });
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        Model().method = method_->currentData().toInt();
        if (GetImage()) StartPreView();
    });
    // textEdited fires for user input only, so no filling_ test is needed. Values are read but not
    // written back, which leaves a half-typed number as it is.
    for (QLineEdit* e : {shiftX_, shiftY_, rotation_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            (void)UpdateData(1);
            if (GetImage()) StartPreView();
        });
    connect(level_, &QCheckBox::clicked, this, [this] {
        (void)UpdateData(1);
        if (GetImage()) StartPreView();
    });
    connect(average_, &QCheckBox::clicked, this, [this] {
        (void)UpdateData(1);
        // displayAverageSetting is the remembered choice and displayAverage the flag in force;
        // OnOK clears the second without losing the first.
        Model().displayAverage = Model().displayAverageSetting;
        if (GetImage()) StartPreView();
    });
    // The signal's own shift flag is ignored, because Modifiers reports Shift and Ctrl together.
    connect(spin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpinRotation(delta, Modifiers()); });
    connect(pad, &lumivex::CDirectionButton::Notify, this,
            [this](unsigned, int, int value, int) { OnDirection(value, Modifiers()); });
    connect(resize, &QPushButton::clicked, this, [this] { OnResize(); });
    connect(colour, &QPushButton::clicked, this, [this] { OnColour(); });
}

CDlgMosaic::~CDlgMosaic() = default;

int CDlgMosaic::Modifiers() const {
    const unsigned bits = KeyModifiers();
    int m = 0;
    if (bits & kModShift) m |= MosaicModel::kShiftKey;
    if (bits & kModCtrl) m |= MosaicModel::kControlKey;
    return m;
}

void CDlgMosaic::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, MosaicModel::kSection);
    Model().UpdateRegistry(bSave);
}

bool CDlgMosaic::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    Model().displayAverage = Model().displayAverageSetting;
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    // Filling the chooser and moving its selection would otherwise run OnSelchangeWindow for
    // entries the user never picked.
    filling_ = true;
    window_->CollectImage(documents, GetDoc());
    bool chosen = false;
    // The chooser supplies the target only if it lists two or more entries, stands on this
    // dialog's own document and can move on from it. SetNextSel is tested last because it changes
    // the selection.
    if (window_->count() >= 2 && window_->Model().GetDocument() == GetDoc() && window_->SetNextSel(GetDoc())) {
        TakeTargetFromChooser();
        chosen = session_.Target() != nullptr;
    }
    filling_ = false;
    if (!chosen) {
        // Without a usable choice the target is the undo image, under the path of the current
        // document.
        session_.SetTarget(GetUndoImage());
        if (GetDoc()) session_.SetTargetPath(GetDoc()->GetPathName());
    }
    // A negative method has no entry in the combo box, so it becomes 0 before the controls are
    // filled.
    if (Model().method < 0) Model().method = 0;
    (void)DoDataExchange(false);
    Preview().SetBand(40, 0);
    return focus;
}

// Hands the chosen image to the session, fits it, and records where it came from. The path is the
// document's when the entry has one, and otherwise the image file's. The tool tip shows the full
// path.
void CDlgMosaic::TakeTargetFromChooser() {
    session_.SetTarget(window_->Model().GetImage());
    session_.Fit();
    std::string path;
    if (CLumivexDocInterface* d = window_->Model().GetDocument())
        path = d->GetPathName();
    else
        (void)window_->Model().GetImageFile(path);
    session_.SetTargetPath(path);
    window_->setToolTip(QString::fromStdString(path));
}

bool CDlgMosaic::DoDataExchange(bool save) {
    MosaicModel& m = Model();
    // The method is not read here, because the combo box handler stores it as soon as it changes.
    if (save) {
        m.displayAverageSetting = average_->isChecked() ? 1 : 0;
        m.useLevel = level_->isChecked() ? 1 : 0;
        lumivex::DDX_DoubleFmt(true, shiftX_, m.shiftX, "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(true, shiftY_, m.shiftY, "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(true, rotation_, m.rotation, "%.2f", kEditChars);
        return CQorPreviewDialog::DoDataExchange(save);
    }
    filling_ = true;
    average_->setChecked(m.displayAverageSetting != 0);
    level_->setChecked(m.useLevel != 0);
    const int index = method_->findData(m.method);
    // findData gives -1 for an unknown method, and setCurrentIndex(-1) would clear the selection,
    // so the box is then left alone.
    if (index >= 0) method_->setCurrentIndex(index);
    lumivex::DDX_DoubleFmt(false, shiftX_, m.shiftX, "%.2f", kEditChars);
    lumivex::DDX_DoubleFmt(false, shiftY_, m.shiftY, "%.2f", kEditChars);
    // Two decimals are shown, so a rotation of 12.5 appears as 12.50.
    lumivex::DDX_DoubleFmt(false, rotation_, m.rotation, "%.2f", kEditChars);
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgMosaic::Refresh() {
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}

void CDlgMosaic::OnSelchangeWindow() {
    TakeTargetFromChooser();
    Refresh();
}

void CDlgMosaic::OnDirection(int code, int modifiers) {
    const CZylImage* image = GetImage().get();
    const CZylImage* target = session_.Target().get();
    // A missing image or target counts as 0 by 0.
    Model().Pad(code, modifiers, target ? target->GetWidth() : 0, target ? target->GetHeight() : 0,
                image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
    Refresh();
}

void CDlgMosaic::OnSpinRotation(int delta, int modifiers) {
    Model().StepRotation(delta, modifiers);
    Refresh();
}

void CDlgMosaic::OnResize() {
    if (!session_.FitSize()) {
        ShowOutOfMemory();
        return;
    }
    // Fitting may have changed the size of the image, so the document's views are updated before
    // the preview starts.
    if (GetDoc()) GetDoc()->UpdateAllViews(0);
    if (GetImage()) StartPreView();
}

void CDlgMosaic::OnColour() {
    if (!PrepareUndoBuf(0)) {
        ShowOutOfMemory();
        return;
    }
    CDlgMosaicSetTcolor dlg(this);
    dlg.image = session_.Target();
    // The colour dialog edits a copy, so a cancel leaves the model's transparent colour untouched.
    std::copy(Model().transparent, Model().transparent + 3, dlg.colour);
    if (dlg.exec() != QDialog::Accepted) return;
    std::copy(dlg.colour, dlg.colour + 3, Model().transparent);
    if (GetImage()) StartPreView();
}

int CDlgMosaic::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, MosaicModel::kOperation); }

int CDlgMosaic::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    session_.SetScriptParam(param);
    // FitSize is not tried without a target. Both ways out from here delete the target image.
    if (!session_.Target() || !session_.FitSize()) {
        session_.DeleteTargetImage();
        return 0;
    }
    Context context;
    const int ok = session_.ImageProc(&context, 1);
    session_.DeleteTargetImage();
    return ok;
}

void CDlgMosaic::ScriptToCmd(std::string& script, std::string& display) { display = MosaicModel::ScriptToCmd(script); }

// Reads the controls first and stays open if that is refused. When recording, a command that
// cannot be built cancels the whole operation instead of running it unrecorded.
void CDlgMosaic::OnOK() {
    if (!UpdateData(1)) return;
    if (IsRecording() && !SetCmd()) {
        OnCancel();
        return;
    }
    // A canvas that cannot grow would cut the target off.
    if (!session_.FitSize()) {
        ShowOutOfMemory();
        return;
    }
    // Cleared before the base runs, so that the final processing does not use the averaged
    // display.
    Model().displayAverage = 0;
    CQorPreviewDialog::OnOK();
}

lumivex::msg::LRESULT CDlgMosaic::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                lumivex::msg::LPARAM lParam) {
    if (message == kUpdateRefPoint) {
        // The reference points are copied to the undo image before Fit, so both images agree when
        // it runs. Refresh then shows the values in force afterwards.
        if (GetImage() && GetUndoImage()) GetUndoImage()->CopyStdPtCtr(GetImage().get());
        session_.Fit();
        Refresh();
        return 0;
    }
    return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
}
