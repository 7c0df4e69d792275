/*
 * Composes one picture from three source images, one per channel, each with its own shift,
 * rotation and size. CDlgThreeChannel holds the logic, while CDlgRgbCmpst and CDlgCmyComposit
 * supply a channel set, control ids and a template. Handlers change model_, show it again through
 * Refill and call Restart for a new preview; ImageProc hands the work to model_.Process. The flag
 * filling_ is raised while code changes the combo boxes, so that their slots do not take this for
 * user input.
 */
#include "qord01/qt/DlgRgbCmpst.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::ThreeChannelModel;
using lumivex::dlg::ThreeChannelSet;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorStatic* Caption(const char* text, QWidget* parent) { return new lumivex::CQorStatic(Q(text), parent); }

// Finds the first top-level widget that is a QMainWindow. Without one it returns null, which
// OnAlign tests for.
QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) return w;
    return nullptr;
}

}  // namespace

// Builds the controls and wires their signals but shows no values; the lists stay empty until
// OnInitDialog fills them.
CDlgThreeChannel::CDlgThreeChannel(const ThreeChannelSet& set, const ThreeChannelIds& ids, unsigned templateId,
                                   QWidget* parent)
    : CQorPreviewDialog(templateId, parent), model_(set), ids_(ids) {
    setWindowTitle(Q(set.caption));
    // Other image windows are the sources; the channel palette's levels
    // stay off while the dialog runs.
    otherWindow_ = 1;
    paletteLevel_ = 0;
    auto* layout = new QVBoxLayout(this);
    // Index c ties together a channel's name, control ids, edits and model entries, so the arrays
    // in the set, in ids and in model_ must share one channel order.
    for (int c = 0; c < 3; ++c) {
        auto* group = WithControlId(new lumivex::CQorGroupBox(Q(set.names[c]), this), ids.group[c]);
        auto* g = new QGridLayout(group);
        choosers_[c] = WithControlId(new CComboImage(nullptr, group), ids.chooser[c]);
        auto* pad = WithControlId(new lumivex::CDirectionButton(group), ids.pad[c]);
        shiftX_[c] = WithControlId(new lumivex::CQorEdit(group), ids.shiftX[c]);
        shiftY_[c] = WithControlId(new lumivex::CQorEdit(group), ids.shiftY[c]);
        rotation_[c] = WithControlId(new lumivex::CQorEdit(group), ids.rotation[c]);
        auto* rotationSpin = WithControlId(new lumivex::CDeltaSpin(group), ids.rotationSpin[c]);
        size_[c] = WithControlId(new lumivex::CQorEdit(group), ids.size[c]);
        auto* sizeSpin = WithControlId(new lumivex::CDeltaSpin(group), ids.sizeSpin[c]);
        for (QLineEdit* e : {shiftX_[c], shiftY_[c], rotation_[c], size_[c]}) e->setMaxLength(kEditChars);
        g->addWidget(choosers_[c], 0, 0, 1, 6);
        g->addWidget(Caption("移動：", group), 1, 0);
        g->addWidget(pad, 1, 1, 2, 1);
        g->addWidget(Caption("X：", group), 1, 2);
        g->addWidget(shiftX_[c], 1, 3);
        g->addWidget(Caption("Y：", group), 2, 2);
        g->addWidget(shiftY_[c], 2, 3);
        g->addWidget(Caption("回転：", group), 1, 4);
        auto* rotationRow = new QHBoxLayout;
        rotationRow->addWidget(rotation_[c]);
        rotationRow->addWidget(rotationSpin);
        rotationRow->addWidget(Caption("度", group));
        g->addLayout(rotationRow, 1, 5);
        g->addWidget(Caption("サイズ：", group), 2, 4);
        auto* sizeRow = new QHBoxLayout;
        sizeRow->addWidget(size_[c]);
        sizeRow->addWidget(sizeSpin);
        sizeRow->addWidget(Caption("倍", group));
        g->addLayout(sizeRow, 2, 5);
        layout->addWidget(group);

        connect(choosers_[c], &QComboBox::currentIndexChanged, this, [this, c](int) {
            if (!filling_) OnSelchangeSource(c);
        });
        // The pad reports by control id, and OnDirection turns the id back into a channel. The
        // modifier keys are read when the notice arrives, not when the slot is connected.
        connect(pad, &lumivex::CDirectionButton::Notify, this,
                [this, id = ids.pad[c]](unsigned, int, int value, int) { OnDirection(id, value, Modifiers()); });
        connect(rotationSpin, &lumivex::CDeltaSpin::deltaPos, this,
                [this, c](int delta, bool) { OnSpinRotation(c, delta, Modifiers()); });
        connect(sizeSpin, &lumivex::CDeltaSpin::deltaPos, this,
                [this, c](int delta, bool) { OnSpinSize(c, delta, Modifiers()); });
        // Typed values are not bounded.
        for (QLineEdit* e : {shiftX_[c], shiftY_[c], rotation_[c], size_[c]})
            connect(e, &QLineEdit::textEdited, this, [this, c] {
                (void)UpdateData(1);
                // Just the edited channel is flagged, whereas size adjustment and OK flag all
                // three. setText does not emit textEdited, so Refill cannot come back through this
                // slot.
                model_.changed[c] = 1;
                Restart();
            });
    }
    layout->addWidget(Caption("回転：+Shift：10/+Ctrl：0.1\nサイズ：+Shift：0.01/+Ctrl：0.0001", this));

    auto* alignBox = WithControlId(new lumivex::CQorGroupBox(Q("位置合わせ(&A)："), this), ids.alignGroup);
    auto* ag = new QHBoxLayout(alignBox);
    align_ = WithControlId(new lumivex::CQorComboBox(alignBox), ids.align);
    auto* alignSetting = WithControlId(new lumivex::CQorButton(Q("詳細(&D)..."), alignBox), ids.alignSetting);
    autoSize_ = WithControlId(new lumivex::CQorButton(Q("サイズ調整(&Z)"), alignBox), ids.autoSize);
    auto* run = WithControlId(new lumivex::CQorButton(Q("実行(&U)"), alignBox), ids.run);
    ag->addWidget(Caption("方法：", alignBox));
    ag->addWidget(align_);
    ag->addWidget(alignSetting);
    ag->addWidget(autoSize_);
    ag->addWidget(run);
    layout->addWidget(alignBox);

    auto* displayBox = WithControlId(new lumivex::CQorGroupBox(QString(), this), ids.displayGroup);
    auto* dg = new QHBoxLayout(displayBox);
    display_ = WithControlId(new lumivex::CQorCheckBox(Q("表示(&S)："), displayBox), ids.display);
    kind_[0] = WithControlId(new lumivex::CQorRadioButton(Q("加算平均"), displayBox), ids.kindAverage);
    kind_[1] = WithControlId(new lumivex::CQorRadioButton(Q("差の絶対値"), displayBox), ids.kindDifference);
    auto* kinds = new QButtonGroup(displayBox);
    kinds->addButton(kind_[0], 0);
    kinds->addButton(kind_[1], 1);
    dg->addWidget(display_);
    dg->addWidget(kind_[0]);
    dg->addWidget(kind_[1]);
    layout->addWidget(displayBox);

    auto* bottom = new QHBoxLayout;
    interp_ = WithControlId(new lumivex::CQorComboBox(this), ids.interp);
    auto* interpLabel = Caption("ピクセル補間(&I)：", this);
    interpLabel->setBuddy(interp_);
    bottom->addWidget(interpLabel);
    bottom->addWidget(interp_);
    bottom->addWidget(PreviewCheckBox());
    layout->addLayout(bottom);
    layout->addWidget(CreateButtonBox(true));

    // Choosing a method updates the model and the buttons but starts no preview; the alignment
    // itself waits for the run button.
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
    // clicked, unlike toggled, is not emitted by setChecked, so DoDataExchange can set these
    // buttons without calling OnDisplay.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(display_), static_cast<QAbstractButton*>(kind_[0]),
                               static_cast<QAbstractButton*>(kind_[1])})
        connect(b, &QAbstractButton::clicked, this, [this] { OnDisplay(); });
    connect(autoSize_, &QPushButton::clicked, this, [this] { OnAutoSize(); });
    connect(run, &QPushButton::clicked, this, [this] { OnAlign(); });
    connect(alignSetting, &QPushButton::clicked, this, [] {
        CPrcAlignSetting settings;
        (void)settings.Dialog();
    });
}

CDlgThreeChannel::~CDlgThreeChannel() = default;

// Translates the dialog's key bits into the model's own flags. Shift and Ctrl together give
// kShiftKey | kControlKey; neither gives 0.
int CDlgThreeChannel::Modifiers() const {
    const unsigned bits = KeyModifiers();
    int m = 0;
    if (bits & kModShift) m |= ThreeChannelModel::kShiftKey;
    if (bits & kModCtrl) m |= ThreeChannelModel::kControlKey;
    return m;
}

// The section passed in is ignored; the base settings go under the section named by the channel
// set.
void CDlgThreeChannel::UpdateRegistry(int bSave, const char* /*section*/) {
    model_.UpdateRegistry(bSave);
    CQorPreviewDialog::UpdateRegistry(bSave, model_.Set().section);
}

CDlgThreeChannel::ImagePtr CDlgThreeChannel::SourceOf(int c) {
    ImagePtr image = choosers_[c]->Model().GetImage();
    // The result document's own image is being written: its copy stands in.
    if (image && image == GetImage()) image = GetUndoImage();
    return image;
}

void CDlgThreeChannel::ShowInfo(int c) {
    std::string name, l1, l2, l3;
    (void)choosers_[c]->GetSelectedInfo(name, l1, l2, l3);
    choosers_[c]->setToolTip(QString::fromStdString(name));
}

// Order matters: the choosers are filled first, the model takes its sources from them, its values
// then go to the controls, and the buttons are set last from the finished model.
bool CDlgThreeChannel::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    model_.ResetPlacements();
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    // Raised until the lists are complete. Otherwise the first item added to a combo box would
    // become current and its slot would run with other controls still unfilled.
    filling_ = true;
    for (int c = 0; c < 3; ++c) {
        choosers_[c]->CollectImage(documents, nullptr);
        // The dialog's own document is taken off each list. If that leaves nothing selected, the
        // first remaining entry is chosen; an empty list stays without a selection.
        if (GetDoc()) choosers_[c]->DeleteImage(GetDoc());
        if (choosers_[c]->currentIndex() < 0 && choosers_[c]->count() > 0) choosers_[c]->setCurrentIndex(0);
    }
    for (int c = 0; c < 3; ++c) model_.sources[c] = SourceOf(c);
    model_.reference = choosers_[0]->Model().GetNthImage(0);
    for (int c = 0; c < 3; ++c) ShowInfo(c);
    align_->clear();
    // The combo index serves directly as model_.alignment, so these four entries must match the
    // clamp to 0..3 in DoDataExchange.
    for (int a = 0; a <= 3; ++a) align_->addItem(Q(CAlignment::GetString(a).c_str()));
    if (model_.AllHavePoints()) model_.alignment = 0;
    interp_->clear();
    // The model stores the combo index here too, so the order of the entries must not change.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        interp_->addItem(Q(CInterp::GetString(static_cast<CInterp::Method>(m)).c_str()));
    filling_ = false;
    // Has to follow the filling, since an index can be selected only once its item exists.
    // DoDataExchange clears filling_ at its end, so the flag does not nest.
    Refill();
    UpdateStatus();
    if (model_.Set().ownBand) {
        // One missing source, or one with the FixedSize policy, is enough to get the 50, 0 setting
        // instead of 512, 1.
        const bool whole = std::all_of(model_.sources.begin(), model_.sources.end(), [](const ImagePtr& s) {
            return s && s->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
        });
        if (whole)
            Preview().SetBand(512, 1);
        else
            Preview().SetBand(50, 0);
    }
    model_.changed = {1, 1, 1};
    return focus;
}

// With save true the controls go to the model, otherwise the model goes to the controls. The base
// exchange runs last in both directions.
bool CDlgThreeChannel::DoDataExchange(bool save) {
    ThreeChannelModel& m = model_;
    if (save) {
        for (int c = 0; c < 3; ++c) {
            lumivex::DDX_DoubleFmt(true, shiftX_[c], m.shiftX[c], "%.2f", kEditChars);
            lumivex::DDX_DoubleFmt(true, shiftY_[c], m.shiftY[c], "%.2f", kEditChars);
            lumivex::DDX_DoubleFmt(true, rotation_[c], m.rotation[c], "%.2f", kEditChars);
            lumivex::DDX_DoubleFmt(true, size_[c], m.size[c], "%.4f", kEditChars);
        }
        // currentIndex is -1 when nothing is selected; max turns that into entry 0.
        m.alignment = std::max(align_->currentIndex(), 0);
        m.interpolation = std::max(interp_->currentIndex(), 0);
        m.positionDisplay = display_->isChecked() ? 1 : 0;
        m.displayKind = kind_[1]->isChecked() ? 1 : 0;
        return CQorPreviewDialog::DoDataExchange(save);
    }
    // Setting the combo boxes below emits currentIndexChanged. Unguarded, the slots would read the
    // controls back into the model halfway through.
    filling_ = true;
    for (int c = 0; c < 3; ++c) {
        lumivex::DDX_DoubleFmt(false, shiftX_[c], m.shiftX[c], "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(false, shiftY_[c], m.shiftY[c], "%.2f", kEditChars);
        lumivex::DDX_DoubleFmt(false, rotation_[c], m.rotation[c], "%.2f", kEditChars);
        // Size shows four decimals because its finest step is 0.0001: with two, 1.0001 and 1.0002
        // would both read 1.00.
        lumivex::DDX_DoubleFmt(false, size_[c], m.size[c], "%.4f", kEditChars);
    }
    // Only the display is clamped: a stored 7 shows as entry 3, while the model keeps 7 until the
    // next save.
    align_->setCurrentIndex(std::clamp(m.alignment, 0, 3));
    interp_->setCurrentIndex(std::clamp(m.interpolation, 0, 4));
    display_->setChecked(m.positionDisplay != 0);
    // Checking one button clears the other through the exclusive QButtonGroup. A value other than
    // 1 selects the average.
    kind_[m.displayKind == 1 ? 1 : 0]->setChecked(true);
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgThreeChannel::Refill() { (void)DoDataExchange(false); }

void CDlgThreeChannel::Restart() {
    if (GetImage()) StartPreView();
}

// Looks at the model, not at the controls, so callers bring the model up to date first.
void CDlgThreeChannel::UpdateStatus() {
    kind_[0]->setEnabled(model_.DisplayKindEnabled());
    kind_[1]->setEnabled(model_.DisplayKindEnabled());
    autoSize_->setEnabled(model_.AutoSizeEnabled());
}

int CDlgThreeChannel::CheckValues(int /*forPreview*/) { return model_.Complete() ? 1 : 0; }

int CDlgThreeChannel::ImageProc(Context* context, int final) {
    return model_.Process(GetImage().get(), context, final, *compose_);
}

// The model comes first because the later steps show its state: Refill rewrites the edits from it,
// and UpdateStatus asks it which buttons to enable.
void CDlgThreeChannel::OnSelchangeSource(int c) {
    model_.ChooseSource(c, SourceOf(c));
    ShowInfo(c);
    Refill();
    UpdateStatus();
    Restart();
}

// Steps the model without reading the edits first; it is already current, because the textEdited
// slots take over typing at once. The same holds for OnSpinSize and OnDirection.
void CDlgThreeChannel::OnSpinRotation(int c, int delta, int modifiers) {
    model_.StepRotation(c, delta, modifiers);
    Refill();
    Restart();
}

void CDlgThreeChannel::OnSpinSize(int c, int delta, int modifiers) {
    model_.StepSize(c, delta, modifiers);
    Refill();
    Restart();
}

void CDlgThreeChannel::OnDirection(int control, int code, int modifiers) {
    // An id that is not in the list gives the end position, 3, and is rejected by the test below,
    // as are codes outside 0 to 3. The second of the three ids gives 1.
    const int c = int(std::find(ids_.pad.begin(), ids_.pad.end(), control) - ids_.pad.begin());
    if (c > 2 || code < 0 || code > 3) return;
    model_.Pad(c, code & 0xFFFF, modifiers);
    Refill();
    Restart();
}

void CDlgThreeChannel::OnAutoSize() {
    model_.CalcMagSize();
    model_.changed = {1, 1, 1};
    Refill();
    Restart();
}

// Reads the controls first so that the alignment uses the method on display. A result other than
// Done leaves the edits and the preview as they were.
void CDlgThreeChannel::OnAlign() {
    (void)UpdateData(1);
    QWidget* main = MainWidget();
    // The states are noted before the run, since the callback restores them instead of simply
    // enabling. A main window that was already disabled therefore stays disabled afterwards.
    const bool mainEnabled = main && main->isEnabled();
    const bool enabled = isEnabled();
    const auto result = model_.RunAlignment(*measure_, [&](bool on) {
        setEnabled(on ? enabled : false);
        if (main) main->setEnabled(on ? mainEnabled : false);
    });
    if (result != ThreeChannelModel::AlignResult::Done) return;
    Refill();
    Restart();
}

void CDlgThreeChannel::OnDisplay() {
    (void)UpdateData(1);
    UpdateStatus();
    Restart();
}

// Returning early, on a failed exchange or a declined question, skips the base handler, so the OK
// is not carried out.
void CDlgThreeChannel::OnOK() {
    if (!UpdateData(1)) return;
    std::string titles;
    // Collects one title per channel whose document reports IsFlowEditing, each on its own line. A
    // document chosen for two channels is listed twice.
    for (CComboImage* chooser : choosers_)
        if (CLumivexDocInterface* d = chooser->Model().GetDocument(); d && d->IsFlowEditing()) {
            if (!titles.empty()) titles += "\n";
            titles += d->GetTitle();
        }
    if (!titles.empty()) {
        std::string text = model_.Set().historyQuestion;
        // The question must contain %s: without it find returns npos and replace throws
        // std::out_of_range. The marker is replaced directly, so percent signs in a title get no
        // special meaning in this step.
        text.replace(text.find("%s"), 2, titles);
        if (lumivex::ShowMessage(text, lumivex::MB_OKCANCEL | lumivex::MB_ICONQUESTION) != lumivex::IDOK) return;
    }
    // Set before the base handler, so that whatever run it starts finds the three channels
    // flagged.
    model_.changed = {1, 1, 1};
    CQorPreviewDialog::OnOK();
}

lumivex::msg::LRESULT CDlgThreeChannel::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                      lumivex::msg::LPARAM lParam) {
    // Placements and sizes follow changed points only when the user acts.
    if (message == kUpdateRefPoint) return 0;
    return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

const ThreeChannelIds& CDlgRgbCmpst::ControlIds() {
    // The values are matched to ThreeChannelIds by position, so their order must follow the
    // struct's members; inside a triple it is the channel order. Being static, the table outlives
    // the dialogs that are given it.
    static const ThreeChannelIds ids{
        {2077, 2078, 2079},
        {1000, 1013, 1026},
        {1002, 1016, 1029},
        {1231, 1233, 1235},
        {1232, 1234, 1236},
        {1004, 1019, 1034},
        {1007, 1021, 1037},
        {1005, 1006, 1010},
        {1008, 1009, 1011},
        2155,
        2151,
        2152,
        2154,
        2153,
        2156,
        2157,
        2158,
        2159,
        2134,
    };
    return ids;
}

CDlgRgbCmpst::CDlgRgbCmpst(QWidget* parent)
    : CDlgThreeChannel(ThreeChannelSet::Rgb(), ControlIds(), kTemplate, parent) {}

CDlgRgbCmpst::~CDlgRgbCmpst() = default;

const ThreeChannelIds& CDlgCmyComposit::ControlIds() {
    // 2159 also occurs in the RGB table, at another position, so an id has a meaning only within
    // its own dialog.
    static const ThreeChannelIds ids{
        {2081, 2082, 2083},
        {1272, 1279, 1286},
        {1273, 1280, 1287},
        {1274, 1281, 1288},
        {1275, 1282, 1289},
        {1276, 1283, 1290},
        {1277, 1284, 1291},
        {2335, 2337, 2339},
        {2336, 2338, 2340},
        2162,
        2159,
        2160,
        2341,
        2161,
        2163,
        2164,
        2165,
        2166,
        2135,
    };
    return ids;
}

// Differs from CDlgRgbCmpst only in the channel set, id table and template handed to the base.
CDlgCmyComposit::CDlgCmyComposit(QWidget* parent)
    : CDlgThreeChannel(ThreeChannelSet::Cmy(), ControlIds(), kTemplate, parent) {}

CDlgCmyComposit::~CDlgCmyComposit() = default;
