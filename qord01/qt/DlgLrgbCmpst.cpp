/*
 * Runs the dialog that combines a luminance image with a colour image, together with two
 * sub-dialogs, one for the level range and tone curve and one for the blur radius. The main dialog
 * keeps its settings in model_: user input is read into the model, the model computes the change,
 * Refill writes the values back to the controls and Restart starts a new preview. The sub-dialogs
 * work on their own values, and the main dialog takes these over after acceptance. Two rules run
 * through the code: filling_ is set while combo boxes are filled by program, and the undo buffer
 * is prepared before a source image is picked, because the undo image may stand in for the target
 * image.
 */
#include "qord01/qt/DlgLrgbCmpst.h"

#include "qord01/QorProc.h"
#include "qord01/qt/CtrlThumbnail.h"
#include "qorcve/qt/ToneCurveWidget.h"
#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

using lumivex::dlg::LrgbLevelRange;
using lumivex::dlg::LrgbModel;

namespace {

using lumivex::WithControlId;

// Used both as the typing limit of the edits and as the width given to the DDX calls, so the two
// stay in step.
constexpr int kEditChars = 7;
// To the main window: the document's views recompute their geometry.
constexpr std::uint32_t kFitViewFrames = 1157;
constexpr const char* kNoMono = "モノクロ画像が開かれていないため、LRGB合成を行えません。";
constexpr const char* kNoColour = "カラー画像が開かれていないため、LRGB合成を行えません。";
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
// OnOK puts the titles in place of the marker by string replacement, not by printf, so percent
// signs in a title do no harm. The marker has to stay in the text: the position found goes
// straight to replace, which throws when there is none.
constexpr const char* kFlowQuestion =
    "%s\n\nこの画像は履歴を編集中です。\n現在表示している状態の画像を使用して処理を実行しますか？";

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorStatic* Caption(const char* text, QWidget* parent) { return new lumivex::CQorStatic(Q(text), parent); }

// Picks the first top-level widget that inherits QMainWindow. The result is null when there is
// none, which OnAlign checks before it uses the pointer.
QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) return w;
    return nullptr;
}

// Without a document factory the list is empty, so callers can pass it on without a null check.
std::vector<CLumivexDocInterface*> OpenDocuments() {
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) return factory->GetDocuments();
    return {};
}

// name starts out empty, so the tooltip is cleared if the call fills nothing in. The other three
// strings are needed just to make the call.
void ShowTip(CComboImage* chooser) {
    std::string name, l1, l2, l3;
    (void)chooser->GetSelectedInfo(name, l1, l2, l3);
    chooser->setToolTip(QString::fromStdString(name));
}

// Translates the dialog core's modifier bits into the model's key flags. Shift and Ctrl held
// together give both flags; other bits are dropped.
int KeyBits(unsigned bits) {
    int m = 0;
    if (bits & lumivex::ImageDialogCore::kModShift) m |= LrgbModel::kShiftKey;
    if (bits & lumivex::ImageDialogCore::kModCtrl) m |= LrgbModel::kControlKey;
    return m;
}

}  // namespace

// Builds and wires the controls. The lists and values are filled in later by OnInitDialog, when
// the open documents are collected.
CDlgLrgbCmpst::CDlgLrgbCmpst(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("LRGB/WCMY合成"));
    // The sources are other image windows; the channel palette's levels
    // stay off while the dialog runs.
    otherWindow_ = 1;
    paletteLevel_ = 0;
    auto* layout = new QVBoxLayout(this);
    // Builds the group of controls for one source and stores the new widgets in the members passed
    // by reference. The grid is returned so that the caller can add rows, as the RGB group does
    // for size and blur. which is 0 for L and 1 for RGB and reaches StepRotation unchanged.
    auto side = [&](const char* title, int groupId, int chooserId, int padId, int xId, int yId, int rId, int spinId,
                    CComboImage*& chooser, QLineEdit*& x, QLineEdit*& y, QLineEdit*& r, int which) {
        auto* group = WithControlId(new lumivex::CQorGroupBox(Q(title), this), groupId);
        auto* g = new QGridLayout(group);
        chooser = WithControlId(new CComboImage(nullptr, group), chooserId);
        auto* pad = WithControlId(new lumivex::CDirectionButton(group), padId);
        x = WithControlId(new lumivex::CQorEdit(group), xId);
        y = WithControlId(new lumivex::CQorEdit(group), yId);
        r = WithControlId(new lumivex::CQorEdit(group), rId);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(group), spinId);
        g->addWidget(chooser, 0, 0, 1, 6);
        g->addWidget(Caption("移動：", group), 1, 0);
        g->addWidget(pad, 1, 1, 2, 1);
        g->addWidget(Caption("X：", group), 1, 2);
        g->addWidget(x, 1, 3);
        g->addWidget(Caption("Y：", group), 2, 2);
        g->addWidget(y, 2, 3);
        g->addWidget(Caption("回転：", group), 1, 4);
        auto* row = new QHBoxLayout;
        row->addWidget(r);
        row->addWidget(spin);
        row->addWidget(Caption("度", group));
        g->addLayout(row, 1, 5);
        layout->addWidget(group);
        // padId and which are captured by value, since they are parameters of the enclosing lambda
        // and are gone once it returns.
        connect(pad, &lumivex::CDirectionButton::Notify, this,
                [this, padId](unsigned, int, int value, int) { OnDirection(padId, value, Modifiers()); });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this,
                [this, which](int delta, bool) { OnSpinRotation(which, delta, Modifiers()); });
        return g;
    };
    side("L(&L)：", 2097, 1000, kPadL, 1228, 1229, 1001, 1003, chooserL_, lx_, ly_, lr_, 0);
    QGridLayout* rg = side("RGB(&R)：", 2098, 1005, kPadRgb, 1230, 1231, 1007, 1008, chooserRgb_, rx_, ry_, rr_, 1);
    size_ = WithControlId(new lumivex::CQorEdit(this), 1010);
    auto* sizeSpin = WithControlId(new lumivex::CDeltaSpin(this), 1011);
    // These widgets are created with the dialog as parent, but Qt moves them under the RGB group
    // when they enter its layout.
    rg->addWidget(Caption("サイズ：", this), 2, 4);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size_);
    sizeRow->addWidget(sizeSpin);
    sizeRow->addWidget(Caption("倍", this));
    rg->addLayout(sizeRow, 2, 5);
    auto* blur = WithControlId(new lumivex::CQorButton(Q("ぼかし設定(&B)..."), this), 1504);
    auto* level = WithControlId(new lumivex::CQorButton(Q("階調調整(&V)..."), this), 1450);
    rg->addWidget(blur, 3, 5);
    for (QLineEdit* e : {lx_, ly_, lr_, rx_, ry_, rr_, size_}) {
        e->setMaxLength(kEditChars);
        // textEdited fires for typing but not for setText, so the values written by Refill do not
        // come back here and need no filling_ guard.
        connect(e, &QLineEdit::textEdited, this, [this] {
            (void)UpdateData(1);
            Restart();
        });
    }
    layout->addWidget(Caption("+Shift：10/+Ctrl：0.1", this));

    auto* alignBox = WithControlId(new lumivex::CQorGroupBox(Q("位置合わせ(&A)："), this), 2166);
    auto* ag = new QHBoxLayout(alignBox);
    align_ = WithControlId(new lumivex::CQorComboBox(alignBox), 2163);
    auto* alignSetting = WithControlId(new lumivex::CQorButton(Q("詳細(&D)..."), alignBox), 2164);
    autoSize_ = WithControlId(new lumivex::CQorButton(Q("サイズ調整(&Z)"), alignBox), 1428);
    auto* run = WithControlId(new lumivex::CQorButton(Q("実行(&E)"), alignBox), 2165);
    ag->addWidget(Caption("方法：", alignBox));
    ag->addWidget(align_);
    ag->addWidget(alignSetting);
    ag->addWidget(autoSize_);
    ag->addWidget(run);
    layout->addWidget(alignBox);

    auto* displayBox = WithControlId(new lumivex::CQorGroupBox(QString(), this), 2080);
    auto* dg = new QHBoxLayout(displayBox);
    overlay_ = WithControlId(new lumivex::CQorCheckBox(Q("表示(&S)："), displayBox), 1071);
    kind_[0] = WithControlId(new lumivex::CQorRadioButton(Q("加算平均"), displayBox), 2094);
    kind_[1] = WithControlId(new lumivex::CQorRadioButton(Q("差の絶対値"), displayBox), 2095);
    invert_ = WithControlId(new lumivex::CQorCheckBox(Q("階調反転"), displayBox), 2096);
    // The ids follow model_.overlayKind: 0 is the average, 1 the absolute difference.
    auto* kinds = new QButtonGroup(displayBox);
    kinds->addButton(kind_[0], 0);
    kinds->addButton(kind_[1], 1);
    for (QWidget* w : {static_cast<QWidget*>(overlay_), static_cast<QWidget*>(kind_[0]),
                       static_cast<QWidget*>(kind_[1]), static_cast<QWidget*>(invert_)})
        dg->addWidget(w);
    layout->addWidget(displayBox);

    auto* bottom = new QHBoxLayout;
    levelCut_ = WithControlId(new lumivex::CQorCheckBox(Q("レベル範囲外の切り詰め"), this), 1560);
    bottom->addWidget(levelCut_);
    bottom->addWidget(level);
    layout->addLayout(bottom);
    auto* last = new QHBoxLayout;
    interp_ = WithControlId(new lumivex::CQorComboBox(this), 2136);
    auto* interpLabel = Caption("ピクセル補間(&I)：", this);
    interpLabel->setBuddy(interp_);
    last->addWidget(interpLabel);
    last->addWidget(interp_);
    last->addWidget(PreviewCheckBox());
    layout->addLayout(last);
    layout->addWidget(CreateButtonBox(true));

    // currentIndexChanged also fires when the program changes the selection. Without the filling_
    // test, filling the lists in OnInitDialog would run the handlers before the model has its
    // images.
    connect(chooserL_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnSelchangeL();
    });
    connect(chooserRgb_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnSelchangeRgb();
    });
    connect(sizeSpin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) { OnSpinSize(delta); });
    // A new alignment method is stored and the enabled states follow it, but no preview starts:
    // the method matters once OnAlign runs. The interpolation below does restart the preview.
    connect(align_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        (void)UpdateData(1);
        UpdateStatus();
    });
    connect(interp_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        (void)UpdateData(1);
        Restart();
    });
    // clicked is sent for user clicks and not for setChecked, so DoDataExchange can set these
    // buttons without triggering OnDisplay.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(overlay_), static_cast<QAbstractButton*>(kind_[0]),
                               static_cast<QAbstractButton*>(kind_[1]), static_cast<QAbstractButton*>(invert_)})
        connect(b, &QAbstractButton::clicked, this, [this] { OnDisplay(); });
    connect(autoSize_, &QPushButton::clicked, this, [this] { OnAutoSize(); });
    connect(run, &QPushButton::clicked, this, [this] { OnAlign(); });
    connect(level, &QPushButton::clicked, this, [this] { OnLevel(); });
    connect(blur, &QPushButton::clicked, this, [this] { OnBlur(); });
    connect(alignSetting, &QPushButton::clicked, this, [] {
        CPrcAlignSetting settings;
        (void)settings.Dialog();
    });
}

CDlgLrgbCmpst::~CDlgLrgbCmpst() = default;

int CDlgLrgbCmpst::Modifiers() const { return KeyBits(KeyModifiers()); }

// The section passed in is ignored. The base class gets LrgbModel::kSection instead, whatever the
// caller asked for.
void CDlgLrgbCmpst::UpdateRegistry(int bSave, const char* /*section*/) {
    model_.UpdateRegistry(bSave);
    CQorPreviewDialog::UpdateRegistry(bSave, LrgbModel::kSection);
}

// Returns the chooser's selected image, or the undo image when the selection is the target image
// itself. The null test comes first so that a missing selection and a missing target do not
// compare as equal. Callers that react to a selection prepare the undo buffer beforehand.
CDlgLrgbCmpst::ImagePtr CDlgLrgbCmpst::Take(CComboImage* chooser) {
    ImagePtr image = chooser->Model().GetImage();
    // The result document's own image is being written: its copy stands in.
    if (image && image == GetImage()) image = GetUndoImage();
    return image;
}

// Collects the sources, refuses to go on without both of them, then fills the lists, brings the
// target to L's size and starts the first preview. The base class's focus result is returned on
// the refusal path too.
bool CDlgLrgbCmpst::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // Shifts and rotations start from zero at each opening, since they belong to one pair of
    // images. The size and the display options are not reset here.
    model_.lShiftX = model_.lShiftY = model_.lRotation = 0;
    model_.rgbShiftX = model_.rgbShiftY = model_.rgbRotation = 0;
    const std::vector<CLumivexDocInterface*> documents = OpenDocuments();
    filling_ = true;
    chooserL_->CollectImage(0, documents, nullptr);
    chooserRgb_->CollectImage(-1, documents, nullptr);
    if (GetDoc()) {
        chooserL_->DeleteImage(GetDoc());
        chooserRgb_->DeleteImage(GetDoc());
    }
    // Collecting and deleting entries can leave a list without a selection. Choosing the first
    // entry gives Take something to fetch.
    for (CComboImage* c : {chooserL_, chooserRgb_})
        if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
    filling_ = false;
    // A refusal has two causes for each source: the list is empty, or the selected entry yields no
    // image. In either case the matching message is kept and shown once below.
    const char* refusal = nullptr;
    if (chooserL_->count() == 0) {
        refusal = kNoMono;
    } else if (chooserRgb_->count() == 0) {
        refusal = kNoColour;
    } else {
        ShowTip(chooserL_);
        ShowTip(chooserRgb_);
        model_.l = Take(chooserL_);
        model_.rgb = Take(chooserRgb_);
        if (!model_.l)
            refusal = kNoMono;
        else if (!model_.rgb)
            refusal = kNoColour;
    }
    // The early return is needed: the code below dereferences model_.l without a further test.
    if (refusal) {
        (void)lumivex::ShowMessage(refusal, lumivex::MB_OK | lumivex::MB_ICONWARNING);
        OnCancel();
        return focus;
    }
    rgbDoc_ = GetDoc();
    filling_ = true;
    align_->clear();
    // The list index is stored directly as model_.alignment, so the order here and the limits 0 to
    // 3 in DoDataExchange must agree.
    for (int a = 0; a <= 3; ++a) align_->addItem(Q(CAlignment::GetString(a).c_str()));
    // When both images carry points, the method is preset to 0 in place of the stored choice.
    // Refill shows it later.
    if (model_.BothHavePoints()) model_.alignment = 0;
    interp_->clear();
    // DoDataExchange stores the list index as the interpolation value and limits it to 4 when it
    // writes it back. A longer list needs that limit raised as well.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        interp_->addItem(Q(CInterp::GetString(static_cast<CInterp::Method>(m)).c_str()));
    filling_ = false;
    UpdateStatus();
    if (model_.l->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(50, 0);
    // The composite takes its size from L. The resize is skipped when the sizes already agree, and
    // it comes before Restart so that the preview begins on an image of the right size.
    if (GetImage() &&
        (GetImage()->GetWidth() != model_.l->GetWidth() || GetImage()->GetHeight() != model_.l->GetHeight()))
        FitWindowToL();
    model_.FixPos();
    Refill();
    Restart();
    (void)model_.MakeLPlane();
    (void)model_.MakeAbPlane();
    return focus;
}

// Moves the settings between the controls and model_, from controls to model when save is true.
// The model is written field by field, so a change made in the model alone is lost at the next
// save unless Refill has shown it first.
bool CDlgLrgbCmpst::DoDataExchange(bool save) {
    LrgbModel& m = model_;
    struct Row {
        QLineEdit* edit;
        double* value;
        const char* format;
    };
    // One table serves both directions, so a value is read and written with the same format: two
    // decimals for shifts and rotations, three for the size.
    const Row rows[] = {{lx_, &m.lShiftX, "%.2f"},   {ly_, &m.lShiftY, "%.2f"},   {lr_, &m.lRotation, "%.2f"},
                        {rx_, &m.rgbShiftX, "%.2f"}, {ry_, &m.rgbShiftY, "%.2f"}, {rr_, &m.rgbRotation, "%.2f"},
                        {size_, &m.size, "%.3f"}};
    if (save) {
        for (const Row& r : rows) lumivex::DDX_DoubleFmt(true, r.edit, *r.value, r.format, kEditChars);
        // currentIndex is -1 while a list is empty or has no selection; that becomes 0.
        m.alignment = std::max(align_->currentIndex(), 0);
        m.interpolation = std::max(interp_->currentIndex(), 0);
        m.overlay = overlay_->isChecked() ? 1 : 0;
        m.overlayKind = kind_[1]->isChecked() ? 1 : 0;
        m.overlayInvert = invert_->isChecked() ? 1 : 0;
        m.levelCut = levelCut_->isChecked() ? 1 : 0;
        return CQorPreviewDialog::DoDataExchange(save);
    }
    // setCurrentIndex below would otherwise run the selection handlers, which read the controls
    // back into the model while they are half filled.
    filling_ = true;
    for (const Row& r : rows) lumivex::DDX_DoubleFmt(false, r.edit, *r.value, r.format, kEditChars);
    // The limits protect against stored values outside the list: an interpolation of 7 selects
    // entry 4, and -1 selects entry 0. The model keeps its own value until the next save.
    align_->setCurrentIndex(std::clamp(m.alignment, 0, 3));
    interp_->setCurrentIndex(std::clamp(m.interpolation, 0, 4));
    overlay_->setChecked(m.overlay != 0);
    // A kind other than 1 selects the first button, so one of the two is checked whatever the
    // model holds.
    kind_[m.overlayKind == 1 ? 1 : 0]->setChecked(true);
    invert_->setChecked(m.overlayInvert != 0);
    levelCut_->setChecked(m.levelCut != 0);
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

// Frees the two derived planes when the window is destroyed, without waiting for the dialog object
// itself to go. The source images stay referenced by the model.
void CDlgLrgbCmpst::OnDestroy() {
    model_.lPlane.reset();
    model_.abPlane.reset();
    CQorPreviewDialog::OnDestroy();
}

void CDlgLrgbCmpst::Refill() { (void)DoDataExchange(false); }

// Without a target image there is nothing to draw into, so the request is dropped.
void CDlgLrgbCmpst::Restart() {
    if (GetImage()) StartPreView();
}

// Asks the model which controls make sense now. Call it after the model has changed, as the
// handlers for sources, method, display options and reference points do.
void CDlgLrgbCmpst::UpdateStatus() {
    autoSize_->setEnabled(model_.AutoSizeEnabled());
    kind_[0]->setEnabled(model_.KindEnabled());
    kind_[1]->setEnabled(model_.KindEnabled());
    invert_->setEnabled(model_.InvertEnabled());
}

// Rebuilds the target image at L's size from its undo copy, anchored at the top left.
// PrepareUndoBuf is tested last, so no buffer is prepared when L or the target is missing; on
// failure the target keeps its size.
void CDlgLrgbCmpst::FitWindowToL() {
    if (!model_.l || !GetImage() || !PrepareUndoBuf(0)) return;
    // One fill value per plane for the area the old image does not cover: three planes give three
    // zeros. At least one entry is kept so that data() points to a real element.
    const std::vector<float> outside(std::max(GetUndoImage()->GetPlanes(), 1), 0.0f);
    // The L image may be this image, which is empty while lent.
    const int width = model_.l->GetWidth(), height = model_.l->GetHeight();
    (void)lumivex::LentImage<CImgResize>(GetImage().get())
        ->Do(width, height, CImgResize::LEFT_TOP, outside.data(), GetUndoImage().get(), 0);
    // The views are told after the resize, since they have to work out their geometry from the new
    // size.
    if (CLumivexDocInterface* doc = GetDoc()) {
        (void)lumivex::dcm::SendToMain(kFitViewFrames, reinterpret_cast<lumivex::msg::WPARAM>(doc), 0);
        doc->UpdateAllViews(0);
    }
}

// Preview and final run are held to the same check, so the argument is unused.
int CDlgLrgbCmpst::CheckValues(int /*forPreview*/) { return model_.CheckValues() ? 1 : 0; }

// The model does the whole computation and compose_ does the compositing step. compose_ is
// dereferenced without a test, so it must be set before a preview or final run.
int CDlgLrgbCmpst::ImageProc(Context* context, int final) {
    return model_.Process(GetImage().get(), context, final, *compose_);
}

// Takes over a new luminance source. The undo buffer is prepared first because Take may return the
// undo image. L's own shifts and rotation are cleared, while those of RGB stay. The target is
// fitted to the new L before the preview restarts.
void CDlgLrgbCmpst::OnSelchangeL() {
    (void)PrepareUndoBuf(0);
    model_.lShiftX = model_.lShiftY = model_.lRotation = 0;
    model_.l = Take(chooserL_);
    ShowTip(chooserL_);
    (void)model_.MakeLPlane();
    UpdateStatus();
    model_.FixPos();
    Refill();
    FitWindowToL();
    Restart();
}

// Takes over a new colour source. Unlike OnSelchangeL it leaves the shifts and the target's size
// alone, because the size follows L.
void CDlgLrgbCmpst::OnSelchangeRgb() {
    (void)PrepareUndoBuf(0);
    model_.rgb = Take(chooserRgb_);
    // Kept for OnLevel, which hands the document to the level dialog for its own image list.
    rgbDoc_ = chooserRgb_->Model().GetDocument();
    ShowTip(chooserRgb_);
    (void)model_.MakeAbPlane();
    UpdateStatus();
    model_.FixPos();
    Refill();
    Restart();
}

// Reads the edits first so that the step starts from the numbers on screen, then shows the new
// value. The size spin follows the same sequence but takes no modifier keys.
void CDlgLrgbCmpst::OnSpinRotation(int which, int delta, int modifiers) {
    (void)UpdateData(1);
    model_.StepRotation(which, delta, modifiers);
    Refill();
    Restart();
}

void CDlgLrgbCmpst::OnSpinSize(int delta) {
    (void)UpdateData(1);
    model_.StepSize(delta);
    Refill();
    Restart();
}

// Maps the pad's control id to 0 for L or 1 for RGB and ignores other ids. The low 16 bits of the
// code name the direction: 0x10002 is handled as 2. The edits need no reading here, since typing
// has already updated the model.
void CDlgLrgbCmpst::OnDirection(int control, int code, int modifiers) {
    const int pad = control == kPadL ? 0 : control == kPadRgb ? 1 : -1;
    if (pad < 0) return;
    model_.Pad(pad, code & 0xFFFF, modifiers);
    Refill();
    Restart();
}

// The model works out the size factor from its own data; Refill then puts it in the edit, so the
// next read of the controls does not bring the old factor back.
void CDlgLrgbCmpst::OnAutoSize() {
    model_.CalcMagSize();
    Refill();
    Restart();
}

// Lets the model measure the offset between the two images. With a result other than Done, neither
// the edits nor the preview are refreshed.
void CDlgLrgbCmpst::OnAlign() {
    (void)UpdateData(1);
    QWidget* main = MainWidget();
    const bool mainEnabled = main && main->isEnabled();
    const bool enabled = isEnabled();
    // The callback blocks input to the dialog and the main window during the measurement.
    // Switching on restores the remembered states instead of forcing true: a main window that was
    // already disabled by this dialog being modal stays disabled.
    const auto result = model_.RunAlignment(*measure_, [&](bool on) {
        setEnabled(on ? enabled : false);
        if (main) main->setEnabled(on ? mainEnabled : false);
    });
    if (result != LrgbModel::AlignResult::Done) return;
    Refill();
    Restart();
}

// The model must hold the new check states before UpdateStatus asks it which buttons to enable.
void CDlgLrgbCmpst::OnDisplay() {
    (void)UpdateData(1);
    UpdateStatus();
    Restart();
}

void CDlgLrgbCmpst::OnLevel() {
    // An image that is lent out reports a width of 0, and the target image then stands in. For L
    // this happens with any empty image, for RGB just when it is the undo image. Local pointers
    // are used, so the model's sources do not change.
    ImagePtr l = model_.l;
    if (l && l->GetWidth() <= 0) l = GetImage();
    ImagePtr rgb = model_.rgb;
    if (rgb && rgb == GetUndoImage() && rgb->GetWidth() <= 0) rgb = GetImage();
    CDlgLrgbCmpstLevel level;
    level.Set(GetDoc(), l, rgbDoc_, rgb);
    // Results other than 1 discard the sub-dialog's changes, because its values are read after
    // this line.
    if (level.DoModal() != 1) return;
    ApplyLevel(level.Range().minimum, level.Range().maximum, level.Tables(), level.Count());
}

// Passes the range and the curves to the model and redraws. The pointers refer to the caller's
// vectors, which therefore have to outlive the call; in OnLevel they belong to the local dialog
// object.
void CDlgLrgbCmpst::ApplyLevel(double minimum, double maximum, const std::vector<std::vector<float>>& tables,
                               int count) {
    std::vector<const float*> pointers;
    for (const auto& t : tables) pointers.push_back(t.data());
    (void)model_.ApplyLevel(minimum, maximum, pointers, count);
    Restart();
}

void CDlgLrgbCmpst::OnBlur() {
    CDlgLrgbCmpstBlur blur;
    blur.radius = model_.blurRadius;
    if (blur.exec() != QDialog::Accepted) return;
    ApplyBlur(blur.radius);
}

// The radius is stored even when there is no usable colour image, so that a plane made later can
// use it. The rebuild is skipped for an image of width 0, since it has no pixels to read.
void CDlgLrgbCmpst::ApplyBlur(double radius) {
    model_.blurRadius = radius;
    if (model_.rgb && model_.rgb->GetWidth() > 0) (void)model_.MakeAbPlane();
    Restart();
}

// Confirms the use of sources whose history is being edited, then reads the controls and hands
// over to the base class. Cancelling the question or a failed read returns early and leaves the
// dialog open.
void CDlgLrgbCmpst::OnOK() {
    std::string titles;
    for (CComboImage* chooser : {chooserL_, chooserRgb_})
        if (CLumivexDocInterface* d = chooser->Model().GetDocument(); d && d->IsFlowEditing()) {
            if (!titles.empty()) titles += "\n";
            titles += d->GetTitle();
        }
    if (!titles.empty()) {
        std::string text = kFlowQuestion;
        // Replaces the two characters of the marker with the titles, one per line: documents A and
        // B appear as A, a line break, then B.
        text.replace(text.find("%s"), 2, titles);
        if (lumivex::ShowMessage(text, lumivex::MB_OKCANCEL | lumivex::MB_ICONQUESTION) != lumivex::IDOK) return;
    }
    if (!UpdateData(1)) return;
    // The final result is always the composite.
    model_.overlay = 0;
    // The check box must follow the model here. Otherwise a later read of the controls would
    // switch the overlay on again.
    Refill();
    CQorPreviewDialog::OnOK();
}

lumivex::msg::LRESULT CDlgLrgbCmpst::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                   lumivex::msg::LPARAM lParam) {
    if (message == kUpdateRefPoint) {
        // The planes are images of their own, so points moved in a view have to be copied to them.
        // The enabled states are then refreshed, and the message is not passed on.
        model_.CopyPointsToPlanes();
        UpdateStatus();
        return 0;
    }
    return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

CDlgLrgbCmpstLevel::CDlgLrgbCmpstLevel(QWidget* parent) : CQorImageDialog(kTemplate, parent) {
    // Four inputs lead to the same redraw: the edits, the spins, the slider and the tone curve
    // each change range_ or tables_ and then call UpdateImageL.
    setWindowTitle(Q("階調調整"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption("L画像：", this), 0, 0);
    layout->addWidget(Caption("RGB画像：", this), 0, 1);
    thumbL_ = WithControlId(new CCtrlThumbnail(this), 1454);
    thumbRgb_ = WithControlId(new CCtrlThumbnail(this), 1453);
    // The fixed size matters beyond layout: UpdateImageL resamples L to the thumbnail's contents
    // rectangle.
    for (CCtrlThumbnail* t : {thumbL_, thumbRgb_}) t->setFixedSize(160, 120);
    layout->addWidget(thumbL_, 1, 0);
    layout->addWidget(thumbRgb_, 1, 1);
    chooser_ = WithControlId(new CComboImage(nullptr, this), 1451);
    layout->addWidget(chooser_, 2, 1);
    layout->addWidget(Caption("トーンカーブ調整：", this), 3, 0);
    curve_ = WithControlId(new ToneCurveWidget(this), 1487);
    curve_->setMinimumSize(160, 160);
    layout->addWidget(curve_, 4, 0, 1, 2);
    layout->addWidget(Caption("レベル調整：", this), 5, 0);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), 1455);
    layout->addWidget(slider_, 6, 0, 1, 2);
    auto* edits = new QHBoxLayout;
    min_ = WithControlId(new lumivex::CQorEdit(this), 1456);
    max_ = WithControlId(new lumivex::CQorEdit(this), 1457);
    auto* minSpin = WithControlId(new lumivex::CDeltaSpin(this), 1458);
    auto* maxSpin = WithControlId(new lumivex::CDeltaSpin(this), 1459);
    edits->addWidget(Caption("最小値(&I)：", this));
    edits->addWidget(min_);
    edits->addWidget(minSpin);
    edits->addWidget(Caption("最大値(&X)：", this));
    edits->addWidget(max_);
    edits->addWidget(maxSpin);
    layout->addLayout(edits, 7, 0, 1, 2);
    layout->addWidget(CreateButtonBox(true), 8, 0, 1, 2);
    for (QLineEdit* e : {min_, max_}) {
        e->setMaxLength(kEditChars);
        connect(e, &QLineEdit::textEdited, this, [this] {
            (void)UpdateData(1);
            UpdateImageL();
        });
    }
    // The first argument tells OnSpin which end to move: 0 for the minimum, 1 for the maximum.
    connect(minSpin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpin(0, delta, KeyBits(KeyModifiers())); });
    connect(maxSpin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpin(1, delta, KeyBits(KeyModifiers())); });
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this,
            [this](unsigned message, int, int value, int) { OnSlide(message, value & 0xFFFF); });
    connect(curve_, &ToneCurveWidget::ToneCurveChanged, this, [this] {
        // The curve may report a change before OnInitDialog has allocated the tables; there is
        // then no buffer to read into.
        if (tables_.empty()) return;
        curve_->GetToneCurve(tables_[0].data());
        UpdateImageL();
    });
    // Picking another colour image here changes the thumbnail alone. The main dialog takes back
    // the range, the tables and their count, not this choice.
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        rgb_ = chooser_->Model().GetImage();
        ShowImageRgb();
        ShowTip(chooser_);
    });
}

CDlgLrgbCmpstLevel::~CDlgLrgbCmpstLevel() = default;

// To be called before DoModal, since OnInitDialog reads these members. The images are shared with
// the caller, which is why UpdateImageL works on copies.
void CDlgLrgbCmpstLevel::Set(CLumivexDocInterface* doc, ImagePtr l, CLumivexDocInterface* rgbDoc, ImagePtr rgb) {
    ImageDialogCore::Set(doc, nullptr, nullptr, nullptr, 0, 0);
    l_ = std::move(l);
    rgbDoc_ = rgbDoc;
    rgb_ = std::move(rgb);
}

// The order counts: ShowImageL finds the level range, the slider is set up from it, the tables are
// allocated from the curve, and the first rendering comes last.
bool CDlgLrgbCmpstLevel::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    filling_ = true;
    chooser_->CollectImage(OpenDocuments(), rgbDoc_);
    filling_ = false;
    ShowTip(chooser_);
    ShowImageL();
    ShowImageRgb();
    // ShowImageL has just put L's levels into range_; Init starts from those values, and the
    // slider positions below depend on it.
    range_.Init(range_.minimum, range_.maximum);
    (void)slider_->CustomShowSliderScale(1, 0);
    (void)slider_->CustomSetSliderScale(100, 0);
    (void)slider_->CustomSetSliderRange(0, LrgbLevelRange::kSteps, 0);
    (void)slider_->CustomSetSliderPos1(range_.ValueToPos(range_.minimum), 0);
    (void)slider_->CustomSetSliderPos2(range_.ValueToPos(range_.maximum), 0);
    (void)slider_->CustomSetSliderStyle(1, 1);
    const int n = curve_->GetNumberOfData();
    const int size = curve_->GetSizeOfToneCurve();
    // A colour L gets four tables, other images one. A curve size of 0 still gives one element, so
    // that data() is valid for GetToneCurve.
    tables_.assign(l_ && l_->IsColor() ? 4 : 1, std::vector<float>(std::size_t(std::max(size, 1)), 0.0f));
    for (auto& t : tables_) curve_->GetToneCurve(t.data());
    const std::vector<float> histogram(std::size_t(std::max(n, 1)), 0.0f);
    curve_->SetPlanes(l_ ? l_->GetPlanes() : 1);
    curve_->ModifyHistogram(histogram.data(), -1);
    // Has to follow the allocation above, because UpdateImageL returns before rendering while
    // tables_ is empty.
    UpdateImageL();
    return focus;
}

bool CDlgLrgbCmpstLevel::DoDataExchange(bool save) {
    filling_ = !save;
    lumivex::DDX_Double(save, min_, range_.minimum, 1, kEditChars);
    lumivex::DDX_Double(save, max_, range_.maximum, 1, kEditChars);
    filling_ = false;
    return CQorImageDialog::DoDataExchange(save);
}

// Returns an image fit for the thumbnail, or null on failure. An image without colour comes back
// as the same object, not a copy, so the caller must not draw into it. A colour image is cloned
// and converted by CQorProc, leaving the source as it was.
CDlgLrgbCmpstLevel::ImagePtr CDlgLrgbCmpstLevel::Grey(const ImagePtr& image) {
    if (!image) return nullptr;
    if (!image->IsColor()) return image;
    try {
        ImagePtr copy(image->Clone());
        // A null clone is treated like a failed allocation, so both end in the one message below.
        if (!copy) throw std::bad_alloc();
        CQorProc proc;
        proc.Set(GetDoc(), copy, image, nullptr, 0);
        proc.SetMode(3);
        if (!proc.Do()) return nullptr;
        return copy;
    } catch (const std::bad_alloc&) {
        (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK | lumivex::MB_ICONWARNING);
        return nullptr;
    }
}

// If the conversion fails, the previous thumbnail and displayL_ remain. The edits are refilled in
// either case.
void CDlgLrgbCmpstLevel::ShowImageL() {
    if (ImagePtr shown = Grey(l_)) {
        displayL_ = shown;
        thumbL_->SetImage(displayL_, 1.0);
    }
    // The range is read from the image shown. For a colour L that is the converted copy, not the
    // colour planes.
    if (displayL_) {
        range_.minimum = displayL_->GetLevelMin(0);
        range_.maximum = displayL_->GetLevelMax(0);
    }
    (void)UpdateData(0);
}

void CDlgLrgbCmpstLevel::ShowImageRgb() {
    if (ImagePtr shown = Grey(rgb_)) {
        displayRgb_ = shown;
        thumbRgb_->SetImage(displayRgb_, 1.0);
    }
}

// Renders the L thumbnail for the current range and curve. displayL_ is what gets drawn, and work_
// holds its pixels before the curve. Rendering from work_ keeps repeated changes from piling up on
// each other.
void CDlgLrgbCmpstLevel::UpdateImageL() {
    // The slider follows the range even when no image is loaded. Positions past the ends are held
    // at 0 and kSteps, so a typed value outside the scale parks the handle at the edge.
    range_.Recentre();
    (void)slider_->CustomSetSliderPos1(std::max(range_.ValueToPos(range_.minimum), 0), 1);
    (void)slider_->CustomSetSliderPos2(std::min(range_.ValueToPos(range_.maximum), LrgbLevelRange::kSteps), 1);
    if (!displayL_) return;
    const int w = thumbL_->contentsRect().width(), h = thumbL_->contentsRect().height();
    try {
        // The resampling is normally needed once. With a 160 by 120 area and an L of 4000 by 3000,
        // the first call makes the small copy; when the sizes match afterwards, later calls reuse
        // it and its work image. Replacing displayL_ drops work_, which would otherwise hold
        // pixels of the old image.
        if (w > 0 && h > 0 && (displayL_->GetWidth() != w || displayL_->GetHeight() != h)) {
            // The source stays untouched: the resampled copy is shown.
            auto small = std::make_shared<CZylImage>();
            if (!small->Create(*displayL_)) throw std::bad_alloc();
            (void)lumivex::LentImage<CImgResolution>(small.get())->Do(displayL_.get(), w, h, 0);
            displayL_ = small;
            work_.reset();
        } else if (displayL_ == l_) {
            // Never draw into the caller's image.
            displayL_ = ImagePtr(l_->Clone());
            work_.reset();
        }
        // The work image is made whenever it is missing, so that every
        // change re-renders.
        if (!work_) work_ = displayL_->Clone();
    } catch (const std::bad_alloc&) {
        (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK | lumivex::MB_ICONWARNING);
        return;
    }
    // The level is set on displayL_ before it is lent below, since a lent image is empty to
    // others.
    if (!work_ || tables_.empty()) return;
    (void)displayL_->SetLevel(0, range_.minimum, range_.maximum);
    std::vector<const float*> pointers;
    for (const auto& t : tables_) pointers.push_back(t.data());
    lumivex::LentImage<CImgToneCurve>(displayL_.get())
        ->Do(pointers, curve_->GetNumberOfData(), work_.get(), nullptr, 0, 0);
    thumbL_->SetImage(displayL_, 1.0);
    thumbL_->update();
}

// Turns a handle position into a new minimum or maximum, shows it in the edits and redraws. Other
// slider messages return without a redraw.
void CDlgLrgbCmpstLevel::OnSlide(unsigned message, int position) {
    if (message == lumivex::kSliderMessage1)
        range_.SlideMin(position);
    else if (message == lumivex::kSliderMessage2)
        range_.SlideMax(position);
    else
        return;
    (void)UpdateData(0);
    UpdateImageL();
}

// Reads typed values before stepping and writes the result back before drawing, so the edits, the
// range and the thumbnail agree.
void CDlgLrgbCmpstLevel::OnSpin(int which, int delta, int modifiers) {
    (void)UpdateData(1);
    range_.Spin(which, delta, modifiers);
    (void)UpdateData(0);
    UpdateImageL();
}

// Copies the curves into result_, cut to the number of entries the curve reports. The smaller of
// the two lengths is used: a count of 256 takes 256 entries from a table of 300, but just 100 from
// a table of 100.
void CDlgLrgbCmpstLevel::OnOK() {
    count_ = curve_->GetNumberOfData();
    result_.clear();
    for (const auto& t : tables_)
        result_.emplace_back(t.begin(), t.begin() + std::min<std::ptrdiff_t>(count_, std::ptrdiff_t(t.size())));
    CQorImageDialog::OnOK();
}

// ---------------------------------------------------------------------------

CDlgLrgbCmpstBlur::CDlgLrgbCmpstBlur(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("RGB画像ぼかし設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edit_ = WithControlId(new lumivex::CQorEdit(this), 1505);
    edit_->setMaxLength(kEditChars);
    auto* spin = WithControlId(new lumivex::CDeltaSpin(this), 1506);
    auto* label = Caption("ガウスぼかし(&G)：", this);
    label->setBuddy(edit_);
    row->addWidget(label);
    row->addWidget(edit_);
    row->addWidget(spin);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
    connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) { OnSpin(delta); });
}

CDlgLrgbCmpstBlur::~CDlgLrgbCmpstBlur() = default;

// The registry is read before the edit is filled, so that a stored radius is the one displayed.
bool CDlgLrgbCmpstBlur::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    UpdateRegistry(0, kSection, nullptr);
    lumivex::DDX_Double(false, edit_, radius, 0, kEditChars);
    return focus;
}

// Both the spin and accept read the radius through here, so neither of them continues with a value
// below 0.
void CDlgLrgbCmpstBlur::ReadEdit() {
    // Read with its sign so that a pasted negative value becomes 0, not its
    // magnitude.
    lumivex::DDX_Double(true, edit_, radius, 1, kEditChars);
    radius = std::max(radius, 0.0);
}

// Starts from the typed number rather than the last stored radius, so an edit followed by a spin
// click is not lost.
void CDlgLrgbCmpstBlur::OnSpin(int delta) {
    ReadEdit();
    radius = lumivex::dlg::StepBlurRadius(radius, delta);
    lumivex::DDX_Double(false, edit_, radius, 0, kEditChars);
}

// Saves the radius to the registry and closes, in that order and just for a valid entry. A refused
// entry returns early, which keeps the dialog open and the stored value unchanged.
void CDlgLrgbCmpstBlur::accept() {
    // Created ahead of ReadEdit so that a refusal during the read can be asked for afterwards.
    const lumivex::NumberEntryCheck entries;
    ReadEdit();
    if (entries.Refused()) return;
    UpdateRegistry(1, kSection, nullptr);
    CQorDialog::accept();
}
