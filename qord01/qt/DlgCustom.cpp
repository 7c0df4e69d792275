/*
 * Filters an image with a 9 x 9 kernel typed by the user, with a divisor, protection thresholds
 * and a channel choice. A handler usually calls ReadControls to bring the widgets into model_,
 * lets the model adjust its values, then calls ShowValues and StartPreviewNow; ImageProc hands the
 * work to model_.Apply. filling_ stops handlers while ShowValues writes, and opened_ holds back
 * previews until OnInitDialog has set up the model. UpdateStatus reads the check boxes, so it must
 * follow ShowValues when the model has changed.
 */
#include "qord01/qt/DlgCustom.h"

#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorios/qt/FileNameDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

using lumivex::dlg::CustomFilterFile;
using lumivex::dlg::CustomFilterModel;
using lumivex::dlg::ProtectionSetModel;

namespace {

constexpr int kEditChars = 7;
constexpr int kMinMaxWidth = 280;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Tags a widget with its control id. The id also becomes the object name in decimal, which is how
// UpdateStatus finds widgets that have no member pointer.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

// negatives is 1 for the kernel and the divisor, which may have a sign, and 0 for thresholds,
// buffers and the ring value.
double Read(QLineEdit* e, int negatives) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, negatives, kEditChars);
    return v;
}

void Show(QLineEdit* e, double v, int negatives) {
    // A text that already reads as the value stays as typed ("1.", "-").
    if (!e->text().isEmpty() && Read(e, negatives) == v) return;
    // Keeps this write from being reported as a change of text.
    const QSignalBlocker block(e);
    // Zero is written by hand because the exchange leaves it as an empty edit.
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, negatives, kEditChars);
}

}  // namespace

CDlgCustom::CDlgCustom(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("カスタム"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);

    auto edit = [&](QWidget* owner, int id) {
        auto* e = WithId(new lumivex::CQorEdit(owner), id);
        e->setMaxLength(kEditChars);
        return e;
    };
    // Wraps a handler so that it runs for typing alone. The handler is copied into the connection,
    // since this helper's arguments end with the constructor.
    auto onText = [&](QLineEdit* e, auto handler) {
        connect(e, &QLineEdit::textEdited, this, [this, handler] {
            if (!filling_) handler();
        });
    };
    auto spin = [&](QWidget* owner, int id, auto onSpin) {
        auto* s = WithId(new lumivex::CDeltaSpin(owner), id);
        connect(s, &lumivex::CDeltaSpin::deltaPos, this, [this, onSpin](int delta, bool) {
            if (!filling_) onSpin(delta);
        });
        return s;
    };

    // The kernel grid, row by row; the centre cell a little larger.
    auto* matrix = WithId(new lumivex::CQorGroupBox(Q("行列(&M)："), this), kGroupMatrix);
    auto* grid = new QGridLayout(matrix);
    grid->setSpacing(2);
    const auto& ids = CustomFilterModel::CellIds();
    // Cell i sits in row i / 9 and column i % 9, so 40 is the centre at row 4, column 4. The same
    // index is used for cells_, the kernel and EditCell.
    for (int i = 0; i < 81; ++i) {
        QLineEdit* cell = edit(matrix, ids[std::size_t(i)]);
        cell->setFixedWidth(i == 40 ? 52 : 46);
        cell->setAlignment(Qt::AlignRight);
        cells_[std::size_t(i)] = cell;
        grid->addWidget(cell, i / 9, i % 9);
        onText(cell, [this, i] {
            // ReadControls brings in the other fields before EditCell deals with this one, and
            // ShowValues then shows the sum and the divisor the model ends up with.
            ReadControls();
            model_.EditCell(i, Read(cells_[std::size_t(i)], 1));
            ShowValues();
            StartPreviewNow();
        });
    }
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(new lumivex::CQorStatic(Q("総計："), matrix));
    sum_ = WithId(new lumivex::CQorStatic(QString(), matrix), kStaticSum);
    sum_->setMinimumWidth(60);
    sumRow->addWidget(sum_);
    sumRow->addStretch(1);
    sumRow->addWidget(new lumivex::CQorStatic(Q("÷"), matrix));
    scale_ = edit(matrix, kEditScale);
    sumRow->addWidget(scale_);
    normalize_ = WithId(new lumivex::CQorCheckBox(Q("正規化(&N)"), matrix), kCheckNormalize);
    sumRow->addWidget(normalize_);
    grid->addLayout(sumRow, 9, 0, 1, 9);
    // The typed divisor is not written back, so an unfinished number stays. With normalisation on,
    // it starts no preview.
    onText(scale_, [this] {
        ReadControls();
        model_.EditDivisor(model_.Current().divisor);
        if (!model_.Current().normalise) StartPreviewNow();
    });
    // Both refreshes are needed: ShowValues for the numbers, and UpdateStatus to make the divisor
    // read-only or editable again.
    connect(normalize_, &QCheckBox::clicked, this, [this] {
        if (filling_) return;
        ReadControls();
        model_.SetNormalise(normalize_->isChecked() ? 1 : 0);
        ShowValues();
        UpdateStatus();
        StartPreviewNow();
    });
    layout->addWidget(matrix);

    // The protection thresholds.
    auto* box = WithId(new lumivex::CQorGroupBox(Q("しきい値(レベル)(&T)："), this), kGroupThreshold);
    auto* tgrid = new QGridLayout(box);
    minMax_ = WithId(new lumivex::CMinMaxSlider(box), kMinMaxSlider);
    // The width is fixed because OnInitDialog derives the model's threshold gap from it.
    minMax_->setFixedSize(kMinMaxWidth, minMax_->sizeHint().height());
    tgrid->addWidget(minMax_, 0, 0, 1, 6);
    // The message tells which of the two handles moved, and the position is in the low 16 bits of
    // value: 0x000100FF gives 255. Other messages are ignored.
    connect(minMax_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        if (message == lumivex::kSliderMessage1)
            OnSlideMin(value & 0xFFFF);
        else if (message == lumivex::kSliderMessage2)
            OnSlideMax(value & 0xFFFF);
    });
    // Creates a check box whose click stores the controls, passes them on with UpdateParam(1) and
    // then switches the dependent controls.
    auto check = [&](QWidget* owner, int id, const char* text) {
        auto* c = WithId(new lumivex::CQorCheckBox(Q(text), owner), id);
        connect(c, &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            model_.values.UpdateParam(1);
            UpdateStatus();
            StartPreviewNow();
        });
        return c;
    };
    // Builds the minimum or the maximum row from the same code. The references let it fill the
    // right members, while the lambdas capture just isMin and look the values up again when they
    // run.
    auto side = [&](int r, bool isMin) {
        QCheckBox*& use = isMin ? useMin_ : useMax_;
        QLineEdit*& value = isMin ? min_ : max_;
        QLineEdit*& buf = isMin ? minBuf_ : maxBuf_;
        use = check(box, isMin ? kCheckMin : kCheckMax, isMin ? "最小値(&I)：" : "最大値(&X)：");
        value = edit(box, isMin ? kEditMin : kEditMax);
        buf = edit(box, isMin ? kEditMinBuf : kEditMaxBuf);
        tgrid->addWidget(use, r, 0);
        tgrid->addWidget(value, r, 1);
        tgrid->addWidget(spin(box, isMin ? kSpinMin : kSpinMax,
                              [this, isMin](int d) {
                                  // Brings in typed text first, so the step starts from what is on
                                  // screen.
                                  ReadControls();
                                  auto& p = model_.Current().protection;
                                  if (isMin)
                                      p.dark = ProtectionSetModel::Spin1(p.dark, d);
                                  else
                                      p.high = ProtectionSetModel::Spin1(p.high, d);
                                  if (isMin)
                                      UpdateThreMin(true);
                                  else
                                      UpdateThreMax(true);
                              }),
                         r, 2);
        tgrid->addWidget(WithId(new lumivex::CQorStatic(Q(isMin ? "緩衝幅(&B)：" : "緩衝幅(&U)："), box),
                                isMin ? kStaticMinBuf : kStaticMaxBuf),
                         r, 3);
        tgrid->addWidget(buf, r, 4);
        tgrid->addWidget(spin(box, isMin ? kSpinMinBuf : kSpinMaxBuf,
                              [this, isMin](int d) {
                                  ReadControls();
                                  auto& p = model_.Current().protection;
                                  double& b = isMin ? p.darkBuf : p.highBuf;
                                  // A buffer width cannot be negative: a step that would go below
                                  // 0 ends at 0.
                                  b = std::max(0.0, ProtectionSetModel::Spin1(b, d));
                                  UpdateMgn(true);
                              }),
                         r, 5);
        onText(value, [this, isMin] {
            ReadControls();
            if (isMin)
                UpdateThreMin(true);
            else
                UpdateThreMax(true);
        });
        onText(buf, [this] {
            ReadControls();
            UpdateMgn(true);
        });
    };
    // The grid rows start at 1 because the slider takes row 0.
    side(1, true);
    side(2, false);
    layout->addWidget(box);

    auto* ring = WithId(new lumivex::CQorGroupBox(QString(), this), kGroupBrighter);
    auto* ringRow = new QHBoxLayout(ring);
    useBrighter_ = check(ring, kCheckBrighter, "黒縁抑制(&E)：");
    brighter_ = edit(ring, kEditBrighter);
    ringRow->addWidget(useBrighter_);
    ringRow->addWidget(brighter_);
    // The spin shows the new value through ShowValues, while typing below leaves the text alone so
    // as not to disturb it.
    ringRow->addWidget(spin(ring, kSpinBrighter, [this](int d) {
        ReadControls();
        model_.SpinBrighter(d);
        ShowValues();
        StartPreviewNow();
    }));
    ringRow->addWidget(WithId(new lumivex::CQorStatic(Q("%"), ring), kStaticPercent));
    ringRow->addStretch(1);
    onText(brighter_, [this] {
        ReadControls();
        model_.TypeBrighter(model_.Current().protection.brighter);
        StartPreviewNow();
    });
    layout->addWidget(ring);

    auto* bottom = new QHBoxLayout;
    channelBox_ = WithId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    // The button id is the channel number, 0 for RGB and 1 to 3 for R, G and B. OnRadio and
    // ShowValues rely on this, and the control ids must be consecutive from kRadioRgb.
    for (int i = 0; i < 4; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        b->setMinimumWidth(b->sizeHint().width());
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!filling_) OnRadio(id);
    });
    bottom->addWidget(channelBox_, 1);
    auto button = [&](int id, const char* text, void (CDlgCustom::*handler)()) {
        auto* b = WithId(new lumivex::CQorButton(Q(text), this), id);
        b->SetColours(0x000000, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        bottom->addWidget(b);
    };
    button(kReset, "リセット(&R)", &CDlgCustom::OnBtnInit);
    button(kLoad, "読み込み(&L)...", &CDlgCustom::OnBtnLoad);
    button(kSave, "保存(&S)...", &CDlgCustom::OnBtnSave);
    layout->addLayout(bottom);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));

    // Kept as a replaceable function, so a path can be supplied without opening the file dialog.
    // An empty string means cancelled, and both callers also cope with an unset function.
    choosePath = [this](bool save, const std::string& offered) -> std::string {
        lumivex::CDlgFileDialog dlg(!save, "txt", offered, 6, CustomFilterFile::kFileFilter, this);
        return dlg.exec() == QDialog::Accepted ? dlg.GetPathName() : std::string();
    };
}

CDlgCustom::~CDlgCustom() = default;

// Also false without an image, so callers need no check of their own.
bool CDlgCustom::Colour() const { return GetImage() && GetImage()->IsColor(); }

bool CDlgCustom::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // The range and both end positions are set before AfterSetChange moves the handles to the
    // model's thresholds.
    minMax_->CustomSetSliderRange(0, 255, 0);
    minMax_->CustomSetSliderPos1(0, 0);
    minMax_->CustomSetSliderPos2(255, 0);
    minMax_->CustomShowSliderScale(1, 0);
    minMax_->CustomSetSliderStyle(1, 0);
    // A positive sliderWidth_ replaces the real width of the slider.
    model_.gap = ProtectionSetModel::ThresholdGap(sliderWidth_ > 0 ? sliderWidth_ : minMax_->width());
    const int palette = GetDispChannelPalette();
    // The channel follows the display palette if the image is in colour and the palette is 0 to 3;
    // otherwise it starts at 0, the RGB setting.
    model_.values.channel = Colour() && palette >= 0 && palette <= 3 ? palette : 0;
    // A recorded step is not loaded back: SetImageParameters does nothing.
    opened_ = true;
    AfterSetChange(false);
    // The dialog puts the focus into the centre cell itself, so it returns false and drops the
    // base class's answer.
    cells_[40]->setFocus();
    cells_[40]->selectAll();
    (void)focus;
    return false;
}

// Copies the widgets into model_.Current() as they stand, without checks. The sum is not worked
// out here, so a caller that changes the kernel has to see to that.
void CDlgCustom::ReadControls() {
    auto& c = model_.Current();
    for (std::size_t i = 0; i < 81; ++i) c.kernel[i] = Read(cells_[i], 1);
    c.divisor = Read(scale_, 1);
    c.normalise = normalize_->isChecked() ? 1 : 0;
    c.protection.useDark = useMin_->isChecked() ? 1 : 0;
    c.protection.dark = Read(min_, 0);
    c.protection.darkBuf = Read(minBuf_, 0);
    c.protection.useHigh = useMax_->isChecked() ? 1 : 0;
    c.protection.high = Read(max_, 0);
    c.protection.highBuf = Read(maxBuf_, 0);
    c.protection.useBrighter = useBrighter_->isChecked() ? 1 : 0;
    c.protection.brighter = Read(brighter_, 0);
}

// Writes the model into the widgets under filling_, so that the handlers ignore the changes.
// Numbers go through Show, which keeps text that already has the right value.
void CDlgCustom::ShowValues() {
    filling_ = true;
    const auto& c = model_.Current();
    for (std::size_t i = 0; i < 81; ++i) Show(cells_[i], c.kernel[i], 1);
    char text[64];
    std::snprintf(text, sizeof text, "%g", model_.sum);
    sum_->setText(QString::fromLatin1(text));
    Show(scale_, c.divisor, 1);
    normalize_->setChecked(c.normalise != 0);
    useMin_->setChecked(c.protection.useDark != 0);
    Show(min_, c.protection.dark, 0);
    Show(minBuf_, c.protection.darkBuf, 0);
    useMax_->setChecked(c.protection.useHigh != 0);
    Show(max_, c.protection.high, 0);
    Show(maxBuf_, c.protection.highBuf, 0);
    useBrighter_->setChecked(c.protection.useBrighter != 0);
    Show(brighter_, c.protection.brighter, 0);
    // The clamp keeps the lookup within the four button ids, whatever channel the model holds.
    if (QAbstractButton* b = channel_->button(std::clamp(model_.values.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

void CDlgCustom::UpdateStatus() {
    const bool colour = Colour();
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
    // The divisor becomes read-only instead of disabled, so its value stays legible while
    // normalisation sets it.
    scale_->setReadOnly(model_.Current().normalise != 0);
    const bool dark = useMin_->isChecked(), high = useMax_->isChecked(), ring = useBrighter_->isChecked();
    // The check box itself is not in the list, or the user could not switch the group back on.
    for (int id : {kEditMin, kSpinMin, kStaticMinBuf, kEditMinBuf, kSpinMinBuf})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(dark);
    for (int id : {kEditMax, kSpinMax, kStaticMaxBuf, kEditMaxBuf, kSpinMaxBuf})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(high);
    for (int id : {kEditBrighter, kSpinBrighter, kStaticPercent})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(ring);
}

void CDlgCustom::StartPreviewNow() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgCustom::UpdateThreMin(bool notify) {
    (void)model_.UpdateThresholdMin(true);
    // The slider takes whole positions, so 12.7 is shown at 12 while the edit and the model keep
    // the fraction.
    minMax_->CustomSetSliderPos1(static_cast<int>(std::trunc(model_.Current().protection.dark)), 1);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgCustom::UpdateThreMax(bool notify) {
    (void)model_.UpdateThresholdMax(true);
    minMax_->CustomSetSliderPos2(static_cast<int>(std::trunc(model_.Current().protection.high)), 1);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Runs UpdateParam with 1 and then with 0. Elsewhere 1 follows a change made in the controls and 0
// a change of channel, file or reset, so swapping the two would treat the new buffer width as the
// old one.
void CDlgCustom::UpdateMgn(bool notify) {
    model_.values.UpdateParam(1);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// A slider move does not need ReadControls, since typed values are already in the model.
// UpdateThreMin also sets the handle again, so it goes to the position the model allows.
void CDlgCustom::OnSlideMin(int pos) {
    model_.Current().protection.dark = pos;
    UpdateThreMin(true);
}

void CDlgCustom::OnSlideMax(int pos) {
    model_.Current().protection.high = pos;
    UpdateThreMax(true);
}

// Refreshes everything after the current values were swapped as a whole. The two threshold updates
// run with false, so that at most one preview starts, at the end.
void CDlgCustom::AfterSetChange(bool preview) {
    model_.values.UpdateParam(0);
    model_.UpdateSum();
    ShowValues();
    UpdateThreMin(false);
    UpdateThreMax(false);
    UpdateStatus();
    if (preview && IsPreView()) StartPreviewNow();
}

void CDlgCustom::OnRadio(int channel) {
    // The channel has to change before the refresh, which loads the values that belong to it. The
    // display palette follows last.
    model_.values.channel = std::clamp(channel, 0, 3);
    AfterSetChange(true);
    SetDispChannelPalette(model_.values.channel, 0);
}

// The opposite way to OnRadio: the palette was changed elsewhere and the channel follows it. Calls
// before the dialog is set up are ignored, and a palette of 5 is taken as 3.
void CDlgCustom::UpdateChannel() {
    if (!opened_) return;
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    AfterSetChange(true);
}

void CDlgCustom::OnBtnInit() {
    model_.Init();
    model_.values.UpdateParam(0);
    model_.UpdateSum();
    ShowValues();
    UpdateStatus();
    // The handles are placed directly here, without the threshold updates that AfterSetChange
    // runs.
    minMax_->CustomSetSliderPos1(static_cast<int>(std::trunc(model_.Current().protection.dark)), 1);
    minMax_->CustomSetSliderPos2(static_cast<int>(std::trunc(model_.Current().protection.high)), 1);
    StartPreviewNow();
}

void CDlgCustom::OnBtnLoad() {
    const std::string path = choosePath ? choosePath(false, {}) : std::string();
    // The last argument selects reading with 0 and writing with 1. If the user cancels, the values
    // stay, but the refresh and the preview below still run.
    if (!path.empty()) (void)CustomFilterFile::Update(*this, path, model_.values, 0);
    AfterSetChange(false);
    StartPreviewNow();
}

void CDlgCustom::OnBtnSave() {
    const std::string path = choosePath ? choosePath(true, CustomFilterFile::DefaultSaveName()) : std::string();
    if (path.empty()) return;
    // Called after a path has been chosen and before the file is written, so a cancelled save does
    // not get this far.
    CustomFilterFile::SaveConfirmed();
    (void)CustomFilterFile::Update(*this, path, model_.values, 1);  // a file not written shows its box
}

// Returns 1 if the values can be used. A code other than the two tested here gives 0 as well, but
// without a message.
int CDlgCustom::CheckValues(int forPreview) {
    const unsigned m = model_.CheckValues(forPreview, Colour());
    if (m == CustomFilterModel::kMsgThresholdOrder)
        (void)lumivex::ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。",
                                   lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    else if (m == CustomFilterModel::kMsgDivideByZero)
        (void)lumivex::ShowMessage("0で割ることはできません。", lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return m == 0 ? 1 : 0;
}

void CDlgCustom::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, CustomFilterModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgCustom::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Filters from the undo image once it has planes; otherwise each preview would filter the
    // result of the one before.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::CustomFilterCalls real;
    // calls_ can replace the filter functions; the local default lives just long enough for this
    // call.
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void CDlgCustom::SetScriptParam(std::string& param) {
    // The model reads the script and returns the palette to show, so the display matches the
    // channel of the replayed step.
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

int CDlgCustom::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgCustom::ScriptToCmd(std::string& script, std::string& display) {
    display = CustomFilterModel::ScriptToCmd(script);
}

int CDlgCustom::SetCmd() {
    // The image decides through Colour() how the line is written, and cmdText_ is then made from
    // the finished script_.
    script_ = model_.ScriptLine(Colour());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
