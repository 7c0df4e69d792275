/*
 * Provides the dialogs for three RC-Astro tools, with a progress window and a message box for
 * their runs. A common base dialog ties text fields, spin buttons and sliders to a model and
 * forwards saving, scripts and the run to it; each tool's dialog builds its controls and supplies
 * ReadControls, ShowValues and UpdateStatus. During a run the host keeps processing events so that
 * the progress window can be used, and running_ stops the tool dialog from being confirmed or
 * closed meanwhile. The current progress window is reached through one global pointer, which the
 * scope objects set and restore.
 */
#include "qord01/qt/DlgRcAstro.h"

#include "ValueRows.h"

#include "qorcim/Progress.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace rows = lumivex::dlg::rows;
using lumivex::dlg::BxtModel;
using lumivex::dlg::NxtModel;
using lumivex::dlg::SxtModel;

namespace lumivex::rcastro {
namespace {

// The innermost progress window, or null while none is open. It does not own the window; the scope
// that created it does.
RcAstroProgressDlg* g_current = nullptr;

// Gives the first top-level QMainWindow, or null if the program has none, so callers have to cope
// with null.
QWidget* MainWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

}  // namespace

// --- The progress window ---

RcAstroProgressDlg::RcAstroProgressDlg(const std::string& title, const std::string& message, QWidget* owner)
    : CQorDialog(0, owner) {
    // A caption and no close box: the button or ESC are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    message_ = rows::Named(new CQorStatic(QString::fromStdString(message), this), kMessageId);
    // Plain text keeps Qt from reading a message that contains tags as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setMinimumWidth(320);
    bar_ = rows::Named(new CQorProgressCtrl(this), kBarId);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    cancel_ = rows::Named(new CQorButton(rows::Q("中断"), this), kCancelId);
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    layout->addWidget(message_);
    layout->addWidget(bar_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);
}

RcAstroProgressDlg::~RcAstroProgressDlg() = default;

// After a cancel request the notice set by OnCancel stays, even if the run still sends texts.
void RcAstroProgressDlg::SetText(const std::string& text) {
    if (!cancelRequested_) message_->setText(QString::fromStdString(text));
}

// QProgressBar ignores a value outside its range, so the position is clamped: 130 fills the bar
// and -5 empties it.
void RcAstroProgressDlg::SetPos(int position) { bar_->setValue(std::clamp(position, 0, 100)); }

// Only records the request; the window stays open and the run goes on until PumpAndTestCancel next
// looks at the flag. A second call changes nothing.
void RcAstroProgressDlg::OnCancel() {
    if (cancelRequested_) return;
    message_->setText(rows::Q(kCancelling));
    cancel_->setEnabled(false);
    cancelRequested_ = true;
}

// The scope that opened the window takes it away, so a close request from the window system is
// refused.
void RcAstroProgressDlg::closeEvent(QCloseEvent* e) { e->ignore(); }

// The pointer is valid only while its scope lives and is null outside a run, so it should not be
// kept.
RcAstroProgressDlg* CurrentRcAstroProgressDlg() { return g_current; }

// Without an open progress window the text is dropped, so a run may call this whether or not a
// window is shown.
void SetRcAstroProgressText(const std::string& text) {
    if (g_current) g_current->SetText(text);
}

void SetRcAstroProgressPos(int position) {
    if (g_current) g_current->SetPos(position);
}

RcAstroProgressScope::RcAstroProgressScope(const std::string& caption, const std::string& title)
    : previous_(g_current) {
    // The window belongs to the modal tool dialog when one runs: a window of
    // its own would be blocked by that dialog, and "中断" with it.
    QWidget* main = MainWidget();
    QWidget* owner = QApplication::activeModalWidget();
    dialog_ = std::make_unique<RcAstroProgressDlg>(title, caption, owner ? owner : main);
    // The size has to be settled first, as the centring below uses width and height.
    dialog_->adjustSize();
    if (main) {
        const QRect frame = main->frameGeometry();
        // Centres the window on the main frame: with a frame centre at (960, 540) and a window of
        // 360 x 120 the corner goes to (780, 480). Without a main window the default position is
        // used.
        dialog_->move(frame.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2));
    }
    dialog_->show();
    // Draws at once, because the run may be busy for a while before events are processed again.
    dialog_->repaint();
    g_current = dialog_.get();
}

RcAstroProgressScope::~RcAstroProgressScope() {
    // The pointer is put back before the member dialog_ is destroyed, so text and position calls
    // never reach a dead window. It returns to the outer window when scopes are nested, which
    // requires them to end in reverse order.
    g_current = previous_;
    dialog_->hide();
}

// --- The message box ---

RcAstroMessageBox::RcAstroMessageBox(QWidget* owner, const std::string& text, unsigned type, std::string caption)
    : CQorMessageBox(owner, text, type), caption_(std::move(caption)) {}

RcAstroMessageBox::~RcAstroMessageBox() = default;

bool RcAstroMessageBox::OnInitDialog() {
    const bool focus = CQorMessageBox::OnInitDialog();
    // Set after the base has initialised the box, so that this caption wins; an empty one leaves
    // the base's title.
    if (!caption_.empty()) setWindowTitle(QString::fromStdString(caption_));
    return focus;
}

// Without an owner the active window is used, then the main window. If neither exists the box gets
// a null owner.
int ShowRcAstroMessage(const std::string& text, unsigned type, const std::string& caption, QWidget* owner) {
    if (!owner) owner = QApplication::activeWindow();
    if (!owner) owner = MainWidget();
    RcAstroMessageBox box(owner, text, type, caption);
    return box.DoModal();
}

// --- The program's run host ---

QtRunHost::~QtRunHost() = default;

bool QtRunHost::PumpAndTestCancel(Progress* progress) {
    // Events are handled for at most 20 ms and before the flag is tested, so a click on the cancel
    // button counts in this same pass. This also delivers input to the other windows the modality
    // leaves open, which is why the tool dialog guards itself with running_.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (g_current && g_current->CancelRequested()) return true;
    // ESC counts only if this host allows it and the caller passed a progress object.
    return escCancel_ && progress && progress->escape();
}

int QtRunHost::MessageBox(const std::string& text, unsigned type, const std::string& caption) {
    return ShowRcAstroMessage(text, type, caption);
}

// Runs can be nested: each call opens a window on top of the previous one, and EndRuns removes the
// newest.
void QtRunHost::BeginRuns(const std::string& caption, const std::string& title) {
    scopes_.push_back(std::make_unique<RcAstroProgressScope>(caption, title));
}

// An extra call with nothing open is ignored.
void QtRunHost::EndRuns() {
    if (!scopes_.empty()) scopes_.pop_back();
}

void InstallQtRunHost() {
    // Static, because SetRunHost receives its address and the host has to outlive this call.
    // Repeated calls install the same object.
    static QtRunHost host;
    SetRunHost(&host);
}

}  // namespace lumivex::rcastro

// --- The frame of the tool dialogs ---

CDlgRcAstroTool::CDlgRcAstroTool(unsigned templateId, std::unique_ptr<lumivex::dlg::RcAstroDialogModel> model,
                                 QWidget* parent)
    : CQorImageDialog(templateId, parent), model_(std::move(model)) {
    // Reads the member model_, since the parameter of nearly the same name has been moved from and
    // is null by now.
    setWindowTitle(QString::fromUtf8(model_->GetTool().caption));
}

CDlgRcAstroTool::~CDlgRcAstroTool() = default;

void CDlgRcAstroTool::UpdateRegistry(int bSave, const char*) {
    CQorImageDialog::UpdateRegistry(bSave, model_->GetTool().section);
    model_->UpdateRegistryValue(bSave);
}

void CDlgRcAstroTool::SetImageParameters(const lumivex::ImageParameters* params) {
    // A null pointer means there are no parameters, and the model keeps its values.
    if (params) model_->SetImageParameters(*params);
}

int CDlgRcAstroTool::ImageProc(Context* context, int) {
    // Set for the whole run, during which events are still processed; accept, reject and
    // closeEvent test it.
    running_ = true;
    const int ok = lumivex::dlg::RcAstroImageProc(*model_, *this, context, newDoc_, errorReported_);
    running_ = false;
    return ok;
}

void CDlgRcAstroTool::SetScriptParam(std::string& param) { model_->SetScriptParam(param); }

int CDlgRcAstroTool::PreScriptProc() { return lumivex::dlg::RcAstroPreScriptProc(*this, model_->GetTool().caption); }

int CDlgRcAstroTool::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgRcAstroTool::ScriptToCmd(std::string& script, std::string& display) { display = model_->ScriptToCmd(script); }

int CDlgRcAstroTool::SetCmd() {
    // Without a window, as in a script run, there are no controls to read and the model's values
    // are used as they are.
    if (HasWindow()) ReadControls();
    script_ = model_->SetCmd();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// A second OK while the tool runs would start another run on the images in
// use.
void CDlgRcAstroTool::accept() {
    if (running_) return;
    CQorImageDialog::accept();
}

// Leaving during a run would end the dialog while ImageProc is still working with it. The run is
// stopped through the progress window instead.
void CDlgRcAstroTool::reject() {
    if (running_) return;
    CQorImageDialog::reject();
}

// A close request does not have to come through accept or reject, so it needs its own test.
void CDlgRcAstroTool::closeEvent(QCloseEvent* e) {
    if (running_) {
        e->ignore();
        return;
    }
    CQorImageDialog::closeEvent(e);
}

bool CDlgRcAstroTool::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    // These two are supplied by the derived dialog, so they can run here but not in this class's
    // constructor, when the derived part does not exist yet.
    ShowValues();
    UpdateStatus();
    return focus;
}

// Always succeeds: the values are taken as they stand, with no check that could refuse them.
bool CDlgRcAstroTool::DoDataExchange(bool save) {
    if (save)
        ReadControls();
    else
        ShowValues();
    return true;
}

// Ties one amount's field, spin button and slider to the model's slider number index. negatives is
// kept with the entry and passed on whenever the field is read or shown.
void CDlgRcAstroTool::BindAmount(int index, QLineEdit* edit, lumivex::CDeltaSpin* spin, QSlider* slider,
                                 int negatives) {
    const int low = model_->GetSliderValue(index, model_->Sliders()[static_cast<std::size_t>(index)].low);
    const int high = model_->GetSliderValue(index, model_->Sliders()[static_cast<std::size_t>(index)].high);
    // Replaces the range given at creation with the model's limits, converted to slider positions.
    // It comes before the connection because setRange can move the slider and emit valueChanged,
    // which would write into the model.
    slider->setRange(low, high);
    amounts_.push_back({index, edit, slider, negatives});
    // Typed values are clamped at once and shown again. setText does not emit textEdited, so the
    // rewrite does not come back here.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        ReadControls();
        model_->Clamp();
        ShowValues();
    });
    connect(slider, &QSlider::valueChanged, this, [this, index](int pos) {
        model_->Slide(index, pos);
        ShowValues();
    });
    // Reading first lets the step start from the shown value. The state of the Ctrl key is handed
    // to the model, and the controls are rewritten only if the model reports a change.
    connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, index](int delta, bool) {
        ReadControls();
        if (model_->Spin(index, delta, (KeyModifiers() & kModCtrl) != 0)) ShowValues();
    });
}

void CDlgRcAstroTool::ShowAmounts() {
    for (const Amount& a : amounts_) {
        // SliderSetting gives a pointer into the model; it is read here, and the derived
        // ReadControls write through the same pointer.
        const double v = *model_->SliderSetting(a.index);
        rows::ShowReal(a.edit, v, a.negatives);
        rows::Place(a.slider, model_->GetSliderValue(a.index, v));
    }
}

QWidget* CDlgRcAstroTool::AddDefaultButton(int id) {
    auto* reset = rows::Named(new lumivex::CQorButton(rows::Q("デフォルト値へ戻す(&V)"), this), id);
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Read before the reset, so that a setting Reset leaves alone keeps its state on screen.
        ReadControls();
        model_->Reset();
        ShowValues();
        UpdateStatus();
    });
    return reset;
}

void CDlgRcAstroTool::AddBottom(QLayout* layout) { layout->addWidget(CreateButtonBox(true)); }

// --- BlurXTerminator ---

CDlgBlurXTerminator::CDlgBlurXTerminator(QWidget* parent)
    : CDlgRcAstroTool(kTemplate, std::make_unique<BxtModel>(), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* frame = rows::Named(new lumivex::CQorGroupBox(QString(), this), 3300);
    auto* inner = new QVBoxLayout(frame);
    sharpen_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("シャープ化(&S)："), frame), 3301);
    inner->addWidget(sharpen_);

    auto* stars = rows::Named(new lumivex::CQorGroupBox(rows::Q("恒星調整："), frame), 3302);
    auto* starGrid = new QGridLayout(stars);
    const rows::Row sharp = rows::AddRow(stars, starGrid, 0, "シャープ(&A)：", "", 3305, 3306, 3304, 0, 70);
    const rows::Row halo = rows::AddRow(stars, starGrid, 2, "ハロー調整(&D)：", "", 3309, 3310, 3308, -50, 50);
    inner->addWidget(stars);

    auto* nonstellar = rows::Named(new lumivex::CQorGroupBox(rows::Q("非恒星調整："), frame), 3311);
    auto* nonGrid = new QGridLayout(nonstellar);
    const rows::Row non = rows::AddRow(nonstellar, nonGrid, 0, "シャープ(&P)：", "", 3314, 3315, 3313, 0, 100);
    inner->addWidget(nonstellar);

    auto* psf = rows::Named(new lumivex::CQorGroupBox(rows::Q("PSF半径(&R)："), frame), 3316);
    auto* psfGrid = new QGridLayout(psf);
    // The ids 0 and 1 are the radius mode itself; ReadControls gets them back from checkedId.
    radiusMode_ = new QButtonGroup(this);
    auto* autoRadius = rows::Named(new lumivex::CQorRadioButton(rows::Q("自動"), psf), 3317);
    auto* manual = rows::Named(new lumivex::CQorRadioButton(rows::Q("手動："), psf), 3318);
    radiusMode_->addButton(autoRadius, 0);
    radiusMode_->addButton(manual, 1);
    psfGrid->addWidget(autoRadius, 0, 0);
    psfGrid->addWidget(manual, 1, 0);
    auto* radiusGrid = new QGridLayout;
    const rows::Row radius = rows::AddRow(psf, radiusGrid, 0, "", "", 3320, 3321, 3319, 0, 80);
    psfGrid->addLayout(radiusGrid, 2, 0);
    inner->addWidget(psf);
    layout->addWidget(frame);

    // Only the halo amount passes 1 for negatives, matching its row from -50 to 50; the other
    // three rows start at 0.
    BindAmount(BxtModel::kStars, sharp.edit, sharp.spin, sharp.slider, 0);
    BindAmount(BxtModel::kHalos, halo.edit, halo.spin, halo.slider, 1);
    BindAmount(BxtModel::kNonstellar, non.edit, non.spin, non.slider, 0);
    BindAmount(BxtModel::kRadius, radius.edit, radius.spin, radius.slider, 0);
    // Kept in two lists because the radius controls have a condition of their own beside that of
    // the whole block.
    amountBlock_ = {stars, nonstellar, psf, autoRadius, manual};
    radiusRow_ = {radius.edit, radius.spin, radius.slider};

    // UpdateStatus decides from the model, so the new check state has to be stored before it runs.
    connect(sharpen_, &QCheckBox::clicked, this, [this] {
        ReadControls();
        UpdateStatus();
    });
    connect(radiusMode_, &QButtonGroup::idClicked, this, [this] {
        ReadControls();
        UpdateStatus();
    });
    round_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("レベル値の範囲に丸める(&L)"), this), 3322);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(round_);
    bottom->addStretch(1);
    bottom->addWidget(AddDefaultButton(3323));
    layout->addLayout(bottom);
    AddBottom(layout);
}

CDlgBlurXTerminator::~CDlgBlurXTerminator() = default;

void CDlgBlurXTerminator::ReadControls() {
    BxtModel& m = Model();
    m.sharpen = sharpen_->isChecked() ? 1 : 0;
    // With no button checked the id is -1, which counts as 0, automatic.
    m.radiusMode = radiusMode_->checkedId() == 1 ? 1 : 0;
    m.roundLevel = round_->isChecked() ? 1 : 0;
    for (const Amount& a : amounts_) *m.SliderSetting(a.index) = rows::ReadReal(a.edit, a.negatives);
}

void CDlgBlurXTerminator::ShowValues() {
    const BxtModel& m = Model();
    // Signals stay blocked until the function returns, so showing the model is not taken for
    // input.
    const QSignalBlocker b1(sharpen_), b2(radiusMode_), b3(round_);
    sharpen_->setChecked(m.sharpen != 0);
    if (QAbstractButton* b = radiusMode_->button(m.radiusMode == 1 ? 1 : 0)) b->setChecked(true);
    round_->setChecked(m.roundLevel != 0);
    ShowAmounts();
}

// The radius controls lie inside the PSF group box, and Qt keeps children of a disabled widget
// disabled. They are therefore usable only if both conditions hold.
void CDlgBlurXTerminator::UpdateStatus() {
    const BxtModel& m = Model();
    for (QWidget* w : amountBlock_) w->setEnabled(m.AmountsEnabled());
    for (QWidget* w : radiusRow_) w->setEnabled(m.RadiusEnabled());
}

// This and the two getters below read the controls first, so the answer reflects what is on screen
// and the model is updated on the way.
bool CDlgBlurXTerminator::GetCorrctOnly() {
    ReadControls();
    return Model().GetCorrctOnly();
}

bool CDlgBlurXTerminator::GetAutoNonstellarRadius() {
    ReadControls();
    return Model().GetAutoNonstellarRadius();
}

std::int32_t CDlgBlurXTerminator::GetSliderValue(int index) {
    ReadControls();
    return Model().GetSliderValue(index);
}

// --- NoiseXTerminator ---

CDlgNoiseXTerminator::CDlgNoiseXTerminator(QWidget* parent)
    : CDlgRcAstroTool(kTemplate, std::make_unique<NxtModel>(), parent) {
    auto* layout = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so it shrinks and grows as blocks are hidden and
    // shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    auto* label = rows::Named(new lumivex::CQorStatic(rows::Q("処理方法(&M)："), this), 3500);
    mode_ = rows::Named(new lumivex::CQorComboBox(this), kModeList);
    // The position in the list is the mode number: ReadControls stores currentIndex as the mode,
    // and the same number picks the block.
    for (const NxtModel::Mode& m : NxtModel::Modes()) mode_->addItem(rows::Q(m.text));
    label->setBuddy(mode_);
    top->addWidget(label);
    top->addWidget(mode_, 1);
    layout->addLayout(top);

    struct Label {
        int id;
        const char* text;
    };
    // Per mode: the labels of its amounts (slider indexes in order), the
    // count's ids (label, slider, edit, spin) and the group ids.
    const std::vector<std::vector<Label>> labels = {
        {{3503, "強度(&D)："}},
        {{3513, "輝度(&I)："}, {3517, "色(&C)："}},
        {{3527, "高周波(&I)："}, {3531, "低周波(&L)："}, {3535, "スケール(&S)："}},
        {{3546, "輝度(&I)："}, {3550, "色(&C)："}, {3555, "輝度(&N)："}, {3559, "色(&O)："}, {3563, "スケール(&A)："}}};
    // The first id is the label, followed by slider, edit and spin. For mode 0 that is 3508, 3509,
    // 3510 and 3511.
    const int countIds[4] = {3508, 3522, 3540, 3568};
    const int countGroups[4] = {3507, 3521, 3539, 3567};
    for (int mode = 0; mode < 4; ++mode) {
        blocks_[mode] = rows::Named(new lumivex::CQorGroupBox(rows::Q("ノイズ除去："), this), kBlockIds[mode]);
        auto* grid = new QGridLayout(blocks_[mode]);
        // Entry k belongs to label k of the same mode, so ModeSliders must not return more entries
        // than the label table has for that mode.
        const std::vector<int> sliders = NxtModel::ModeSliders(mode);
        int row = 0;
        for (std::size_t k = 0; k < sliders.size(); ++k) {
            const Label& l = labels[static_cast<std::size_t>(mode)][k];
            // The range from 0 to 1 is provisional; BindAmount sets the real limits.
            const rows::Row r = rows::AddRow(blocks_[mode], grid, row, l.text, "", l.id + 2, l.id + 3, l.id + 1, 0, 1);
            BindAmount(sliders[k], r.edit, r.spin, r.slider, 0);
            row += 2;
        }
        auto* countBox = rows::Named(new lumivex::CQorGroupBox(rows::Q("反復："), blocks_[mode]), countGroups[mode]);
        auto* countGrid = new QGridLayout(countBox);
        const int id = countIds[mode];
        const rows::Row c = rows::AddRow(countBox, countGrid, 0, "回数(&T)：", "", id + 2, id + 3, id + 1, 1, 5);
        counts_[mode] = c.edit;
        countSliders_[mode] = c.slider;
        // The count has handlers of its own because it is an integer held per mode, outside the
        // amounts that BindAmount manages.
        connect(c.edit, &QLineEdit::textEdited, this, [this] {
            ReadControls();
            model_->Clamp();
            ShowValues();
        });
        connect(c.slider, &QSlider::valueChanged, this, [this, mode](int pos) {
            Model().iterations[mode] = std::clamp(pos, 1, 5);
            ShowValues();
        });
        connect(c.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, mode](int delta, bool) {
            ReadControls();
            if (Model().SpinCount(mode, delta)) ShowValues();
        });
        grid->addWidget(countBox, row, 0, 1, 4);
        layout->addWidget(blocks_[mode]);
    }
    // Connected after the items were added: the first addItem moves the index from -1 to 0, and
    // the handler would then read controls that had not been created.
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] {
        ReadControls();
        UpdateControlPos();
        UpdateStatus();
    });
    round_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("レベル値の範囲に丸める(&E)"), this), 3572);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(round_);
    bottom->addStretch(1);
    bottom->addWidget(AddDefaultButton(3573));
    layout->addLayout(bottom);
    AddBottom(layout);
}

CDlgNoiseXTerminator::~CDlgNoiseXTerminator() = default;

// Null for a mode outside 0 to 3.
QWidget* CDlgNoiseXTerminator::Block(int mode) const { return mode >= 0 && mode < 4 ? blocks_[mode] : nullptr; }

bool CDlgNoiseXTerminator::OnInitDialog() {
    std::string position;
    CRegistry::UpdateReg(model_->GetTool().section, "Position", std::string(), position, 0);
    // Holding Shift while the dialog opens makes a stored position count as missing, so the window
    // is centred again.
    hadPosition_ = !position.empty() && !(QApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    const bool focus = CDlgRcAstroTool::OnInitDialog();
    // The full window, every block shown, is what a first opening centres.
    for (QGroupBox* b : blocks_) b->show();
    adjustSize();
    // Measured with all four blocks visible; UpdateControlPos compares every later height with it.
    fullHeight_ = height();
    if (!hadPosition_) {
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        // Centres on the owner's frame, or on the free area of the screen, or, with neither, on an
        // assumed area of 1024 x 768.
        const QRect area =
            owner ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
        move(area.center() - QPoint(width() / 2, fullHeight_ / 2));
    }
    // The fixed point for later moves. Working from it, and not from the current position, keeps
    // the window from drifting when modes are switched back and forth.
    openedAt_ = pos();
    // Needed before the next call, which otherwise returns without moving the window.
    placed_ = true;
    UpdateControlPos();
    UpdateStatus();
    // With no usable stored position, the newly chosen one is saved straight away. The base class
    // is called directly, so the model's settings are not written.
    if (!hadPosition_) CQorImageDialog::UpdateRegistry(1, model_->GetTool().section);
    return focus;
}

// Shows the block of the current mode and fits the window to it. A mode outside 0 to 3 hides every
// block and leaves the position alone.
void CDlgNoiseXTerminator::UpdateControlPos() {
    const int mode = Model().mode;
    for (int m = 0; m < 4; ++m) blocks_[m]->setVisible(m == mode);
    adjustSize();
    if (!placed_ || mode < 0 || mode > 3) return;
    // Half of the lost height is added to the top, so a centred window stays centred: from 700
    // down to 400 it moves 150 lower. A window opened at a stored position keeps its top edge.
    const int shrink = fullHeight_ - height();
    move(openedAt_ + QPoint(0, hadPosition_ ? 0 : shrink / 2));
}

void CDlgNoiseXTerminator::ReadControls() {
    NxtModel& m = Model();
    m.mode = mode_->currentIndex();
    m.roundLevel = round_->isChecked() ? 1 : 0;
    for (const Amount& a : amounts_) *m.SliderSetting(a.index) = rows::ReadReal(a.edit, a.negatives);
    // Counts are read for all four modes, hidden ones included, so each mode keeps its own number
    // when the user switches.
    for (int i = 0; i < 4; ++i) m.iterations[i] = rows::ReadInt(counts_[i]);
}

void CDlgNoiseXTerminator::ShowValues() {
    const NxtModel& m = Model();
    {
        // The inner block ends the signal blocking before the amounts are shown. While it lasts,
        // setting the mode does not trigger the handler that reads the controls back.
        const QSignalBlocker b1(mode_), b2(round_);
        // A mode outside the list selects nothing.
        mode_->setCurrentIndex(m.mode >= 0 && m.mode < 4 ? m.mode : -1);
        round_->setChecked(m.roundLevel != 0);
    }
    ShowAmounts();
    for (int i = 0; i < 4; ++i) {
        rows::ShowInt(counts_[i], m.iterations[i]);
        // The field shows the count as stored, while the slider gets it limited to its range: 9
        // reads as 9 but sits at 5.
        rows::Place(countSliders_[i], std::clamp(m.iterations[i], 1, 5));
    }
}

// ShowValues blocks the signal of the mode list, so after a reset it is this call that brings up
// the right block.
void CDlgNoiseXTerminator::UpdateStatus() {
    const int mode = Model().mode;
    for (int m = 0; m < 4; ++m) blocks_[m]->setVisible(m == mode);
}

// Reads the controls first, so a value typed a moment ago is included.
std::int32_t CDlgNoiseXTerminator::GetSliderValue(int index) {
    ReadControls();
    return Model().GetSliderValue(index);
}

// --- StarXTerminator ---

CDlgStarXTerminator::CDlgStarXTerminator(QWidget* parent)
    : CDlgRcAstroTool(kTemplate, std::make_unique<SxtModel>(), parent) {
    otherWindow_ = 1;
    auto* layout = new QVBoxLayout(this);
    auto* frame = rows::Named(new lumivex::CQorGroupBox(QString(), this), 3400);
    auto* inner = new QHBoxLayout(frame);
    stars_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("星のみ画像も作成(&S)："), frame), 3401);
    unscreen_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("アンスクリーン(&U)"), frame), 3402);
    inner->addWidget(stars_);
    inner->addWidget(unscreen_);
    layout->addWidget(frame);
    // The model answers whether unscreen is available, so both boxes are stored before the status
    // is refreshed.
    for (QCheckBox* c : {stars_, unscreen_})
        connect(c, &QCheckBox::clicked, this, [this] {
            ReadControls();
            UpdateStatus();
        });
    round_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("レベル値の範囲に丸める(&L)"), this), 3403);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(round_);
    bottom->addStretch(1);
    bottom->addWidget(AddDefaultButton(3404));
    layout->addLayout(bottom);
    AddBottom(layout);
}

CDlgStarXTerminator::~CDlgStarXTerminator() = default;

// The state of the unscreen box is stored even while it is disabled; being greyed out does not
// clear it.
void CDlgStarXTerminator::ReadControls() {
    SxtModel& m = Model();
    m.stars = stars_->isChecked() ? 1 : 0;
    m.unscreen = unscreen_->isChecked() ? 1 : 0;
    m.roundLevel = round_->isChecked() ? 1 : 0;
}

void CDlgStarXTerminator::ShowValues() {
    const SxtModel& m = Model();
    // Blocked for the rest of the function, so setting the boxes does not count as input.
    const QSignalBlocker b1(stars_), b2(unscreen_), b3(round_);
    stars_->setChecked(m.stars != 0);
    unscreen_->setChecked(m.unscreen != 0);
    round_->setChecked(m.roundLevel != 0);
}

// Only the availability changes here; the check mark stays and is there again when the box is
// enabled.
void CDlgStarXTerminator::UpdateStatus() { unscreen_->setEnabled(Model().UnscreenEnabled()); }
