/*
 * Previews a filter that takes the minimum, the maximum or a chosen rank within a radius, on RGB
 * or on one channel. A typical handler reads the controls into model_, lets a model method step or
 * correct the value, writes the result back and starts a preview. While the code fills the
 * controls filling_ is set, so the signals this raises are not taken for user input. OnInitDialog
 * loads the model and sets opened_, without which StartPreviewNow does nothing.
 */
#include "qord01/qt/DlgMinMaxFilter.h"

#include "qord01/ProtectionSet.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::MinMaxModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    // The id is stored twice: as a property, and as the object name by which UpdateStatus finds
    // the widget again.
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgMinMaxFilter::CDlgMinMaxFilter(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("ミニマム/マキシマム"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);

    auto* box = WithId(new lumivex::CQorGroupBox(Q("機能(&F)："), this), kGroupFunction);
    auto* grid = new QGridLayout(box);
    function_ = new QButtonGroup(this);
    const char* names[] = {"ミニマムフィルタ", "マキシマムフィルタ", "任意"};
    for (int i = 0; i < 3; ++i) {
        // The button index is also the model's function value; 2, the free rank, is the one that
        // enables the rank controls.
        auto* b = WithId(new lumivex::CQorRadioButton(Q(names[i]), box), kRadioMin + i);
        function_->addButton(b, i);
        grid->addWidget(b, i, 0);
    }
    rank_ = WithId(new lumivex::CQorEdit(box), kEditRank);
    rank_->setMaxLength(kEditChars);
    auto* rankSpin = WithId(new lumivex::CDeltaSpin(box), kSpinRank);
    range_ = WithId(new lumivex::CQorStatic(QString(), box), kStaticRange);
    // Reserves room for an upper limit of four digits, so a longer range text does not shift the
    // layout.
    range_->setMinimumWidth(range_->fontMetrics().horizontalAdvance(QStringLiteral("1-0000")));
    grid->addWidget(rank_, 2, 1);
    grid->addWidget(rankSpin, 2, 2);
    grid->addWidget(range_, 2, 3);
    layout->addWidget(box);
    connect(function_, &QButtonGroup::idClicked, this, [this](int id) {
        if (filling_) return;
        ReadControls();
        model_.SetFunction(id);
        UpdateStatus();
        StartPreviewNow();
    });
    // The controls are not refilled here, so the text is not rewritten under the cursor while the
    // user types.
    connect(rank_, &QLineEdit::textEdited, this, [this] {
        if (filling_) return;
        ReadControls();
        model_.TypeRank(model_.rank);
        StartPreviewNow();
    });
    connect(rankSpin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        if (filling_) return;
        ReadControls();
        model_.SpinRank(delta);
        ShowValues();
        StartPreviewNow();
    });

    auto* row = new QHBoxLayout;
    row->addWidget(WithId(new lumivex::CQorStatic(Q("半径(&R)："), this), kStaticRadius));
    radius_ = WithId(new lumivex::CQorEdit(this), kEditRadius);
    radius_->setMaxLength(kEditChars);
    row->addWidget(radius_);
    auto* radiusSpin = WithId(new lumivex::CDeltaSpin(this), kSpinRadius);
    row->addWidget(radiusSpin);
    radiusSlider_ = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRadius);
    // The slider counts positions, not radii: SlideRadius turns a position into a radius and
    // RadiusPos goes the other way.
    radiusSlider_->setRange(0, 18);
    row->addWidget(radiusSlider_, 1);
    layout->addLayout(row);
    connect(radius_, &QLineEdit::textEdited, this, [this] {
        if (filling_) return;
        ReadControls();
        model_.TypeRadius(model_.radius);
        UpdateSize(true);
    });
    connect(radiusSpin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        if (filling_) return;
        ReadControls();
        model_.SpinRadius(delta);
        UpdateSize(true);
    });
    connect(radiusSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.SlideRadius(pos);
        UpdateSize(true);
    });

    channelBox_ = WithId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* channels[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(channels[i]), channelBox_), kRadioRgb + i);
        b->setMinimumWidth(b->sizeHint().width());
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) {
        if (filling_) return;
        ReadControls();
        ChangePlane(id);
    });
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgMinMaxFilter::~CDlgMinMaxFilter() = default;

bool CDlgMinMaxFilter::Colour() const { return GetImage() && GetImage()->IsColor(); }

bool CDlgMinMaxFilter::WholePlanes() const { return GetImage() && int(GetImage()->GetAllocationPolicy()) != 0; }

bool CDlgMinMaxFilter::OnInitDialog() {
    (void)CQorPreviewDialog::OnInitDialog();
    // A grey image works on the RGB entries whatever the palette shows.
    model_.channel = lumivex::dlg::OpeningChannel(GetDispChannelPalette(), Colour(), !editParams_.empty());
    model_.LoadCurrent();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    if (!Colour()) {
        // Repeated after the parameters are taken in, so that a grey image ends on entry 0
        // whatever they did to the channel. LoadCurrent then brings the current values in line
        // with that entry.
        model_.channel = 0;
        model_.LoadCurrent();
    }
    opened_ = true;
    ShowValues();
    UpdateSize(false);
    UpdateStatus();
    // Must follow UpdateSize, which sets a band from the radius and would overwrite this one.
    if (WholePlanes()) Preview().SetBand(512, 1);
    radius_->setFocus();
    radius_->selectAll();
    return false;
}

void CDlgMinMaxFilter::ReadControls() {
    model_.function = function_->checkedId();
    // The locals start from the held values, so if the exchange writes nothing the model keeps
    // what it had.
    int r = model_.rank;
    lumivex::DDX_Int(true, rank_, r, 0, kEditChars);
    model_.rank = r;
    double radius = model_.radius;
    lumivex::DDX_Double(true, radius_, radius, 1, kEditChars);
    model_.radius = radius;
    // checkedId is -1 when no button is checked, which max turns into channel 0.
    model_.channel = std::max(channel_->checkedId(), 0);
}

void CDlgMinMaxFilter::ShowValues() {
    filling_ = true;
    if (QAbstractButton* b = function_->button(std::clamp(model_.function, 0, 2))) b->setChecked(true);
    int r = model_.rank;
    lumivex::DDX_Int(false, rank_, r, 0, kEditChars);
    // A typed radius reading as the held value keeps its text ("2.").
    double shown = 0.0;
    lumivex::DDX_Double(true, radius_, shown, 1, kEditChars);
    // The empty test is needed as well, because shown starts at 0 and would equal a held radius of
    // 0 with nothing in the edit.
    if (radius_->text().isEmpty() || shown != model_.radius) {
        double radius = model_.radius;
        lumivex::DDX_Double(false, radius_, radius, 1, kEditChars);
    }
    range_->setText(QString::fromStdString(model_.RangeText()));
    if (QAbstractButton* b = channel_->button(std::clamp(model_.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

// Rank edit, spin and range text are usable only for function 2, and the channel buttons only for
// a colour image. Widgets are looked up by id, and an id that is not found is skipped.
void CDlgMinMaxFilter::UpdateStatus() {
    range_->setText(QString::fromStdString(model_.RangeText()));
    const bool custom = model_.function == 2;
    for (int id : {kEditRank, kSpinRank, kStaticRange})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(custom);
    const bool colour = Colour();
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
}

void CDlgMinMaxFilter::UpdateSize(bool notify) {
    ShowValues();
    // ShowValues has cleared filling_ on its way out, so it is set again here. Without it,
    // valueChanged would reach SlideRadius and replace a typed radius with the one belonging to
    // the slider position.
    filling_ = true;
    radiusSlider_->setValue(MinMaxModel::RadiusPos(model_.radius));
    filling_ = false;
    UpdateStatus();
    model_.TypeRadius(model_.radius);
    // The preview band depends on the radius, so it is set again on each size change and before
    // the preview starts.
    const MinMaxModel::Amount a = model_.PreviewAmount(WholePlanes());
    Preview().SetBand(a.amount, a.mode);
    if (notify) StartPreviewNow();
}

void CDlgMinMaxFilter::StartPreviewNow() {
    if (opened_ && GetImage()) StartPreView();
}

// Switches the model to another channel, then refills the controls from it. When ChangeChannel
// returns false, neither the controls nor the palette are touched.
void CDlgMinMaxFilter::ChangePlane(int channel) {
    if (!model_.ChangeChannel(channel)) return;
    ShowValues();
    filling_ = true;
    radiusSlider_->setValue(MinMaxModel::RadiusPos(model_.radius));
    filling_ = false;
    UpdateStatus();
    StartPreviewNow();
    // The palette is told last, when the model already holds the channel, so an UpdateChannel call
    // coming back from it asks for the channel in force.
    SetDispChannelPalette(model_.channel, 0);
}

void CDlgMinMaxFilter::UpdateChannel() {
    if (!opened_ || !Colour()) return;
    ChangePlane(std::clamp(GetDispChannelPalette(), 0, 3));
}

// The caller's section is ignored: base settings go under the model's own section.
void CDlgMinMaxFilter::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, MinMaxModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgMinMaxFilter::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Previews run repeatedly on the same image, so the input is the undo image when it has
    // planes; otherwise a filtered result would be filtered again.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::MinMaxCalls real;
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void CDlgMinMaxFilter::SetScriptParam(std::string& param) {
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

// Replay needs an image and returns 0 without one; the base call's result is dropped on purpose
// and does not stop it.
int CDlgMinMaxFilter::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgMinMaxFilter::ScriptToCmd(std::string& script, std::string& display) {
    display = MinMaxModel::ScriptToCmd(script);
}

int CDlgMinMaxFilter::SetCmd() {
    // The script line comes first, because ScriptToCmd makes the display text from it.
    script_ = model_.ScriptLine(Colour());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
