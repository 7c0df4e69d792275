/*
 * Edits the minimum, maximum and gamma of an image, for RGB together or for one channel, beside a
 * histogram with a slider under it. Input from the edits, thumbs and view goes into model_, and
 * Changed then refills the fields, starts the preview and repaints the histogram. The levels are
 * kept with the image and the pixels stay unchanged. The automatic buttons work the other way
 * round: they set levels on the image, which the model then takes over. OK and script runs wrap
 * the change in a history step.
 */
#include "qord01/qt/DlgLevel.h"

#include "ViewPoint.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::LevelModel;
using Field = LevelModel::Field;

namespace {

using lumivex::WithControlId;

constexpr unsigned kTemplate = 8003;
// One bin per pixel column between the frames.
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 110;

// Packs x into the low 16 bits and y into the high 16. The cast to 16 bits keeps the sign of a
// negative x out of y's half: (-1, 2) becomes 0x0002FFFF.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

// The white balances are operations of the automatic-level image; the
// target lends its contents to one for the run.
template <class F>
void AsAutoLevel(CZylImage* image, F f) {
    CImgAutoLevel worker;
    worker.Swap(image);
    // The destructor swaps the contents back even if f throws. It is declared after worker and so
    // destroyed before it, while worker still holds the image's contents.
    struct Back {
        CImgAutoLevel& w;
        CZylImage* i;
        ~Back() { w.Swap(i); }
    } back{worker, image};
    f(worker);
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

const char* MaxLabel(bool range) { return range ? "レンジ(&X)：" : "最大値(&X)："; }

}  // namespace

CDlgLevel::CDlgLevel(QWidget* parent) : CQorModelessDialog(TYPE_LEVEL, kTemplate, parent) {
    setWindowTitle(Q("レベル調整"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);
    // The histogram, its range labels and the slider below share one width
    // and one place, so that each label stands under its end of the
    // histogram and each thumb under its bin.
    auto* endsRow = new QWidget(this);
    endsRow->setFixedWidth(kHistogramWidth);
    auto* ends = new QHBoxLayout(endsRow);
    ends->setContentsMargins(0, 0, 0, 0);
    hstStart_ = WithControlId(new lumivex::CQorStatic(QString(), endsRow), 1154);
    hstEnd_ = WithControlId(new lumivex::CQorStatic(QString(), endsRow), 1155);
    ends->addWidget(hstStart_);
    ends->addStretch();
    ends->addWidget(hstEnd_);
    hstArea_ = WithControlId(new QWidget(this), kHistogram);
    hstArea_->setFixedSize(kHistogramWidth, kHistogramHeight);
    layout->insertWidget(0, hstArea_, 0, Qt::AlignHCenter);
    layout->addWidget(endsRow, 0, Qt::AlignHCenter);
    slider_ = WithControlId(new lumivex::CMinMaxSlider(this), kSlider);
    slider_->setFixedWidth(kHistogramWidth);
    layout->addWidget(slider_, 0, Qt::AlignHCenter);

    auto* fields = new QGridLayout;
    // The limit of 10 characters matches the last argument of the exchanges that read and write
    // these edits, so change them together.
    auto edit = [this](int id) {
        auto* e = WithControlId(new lumivex::CQorEdit(this), id);
        e->setMaxLength(10);
        return e;
    };
    min_ = edit(kEditMin);
    gamma_ = edit(kEditGamma);
    max_ = edit(kEditMax);
    maxLabel_ = WithControlId(new lumivex::CQorStatic(Q(MaxLabel(false)), this), kLabelMax);
    // The labels' mnemonics reach their edits.
    auto* minLabel = WithControlId(new lumivex::CQorStatic(Q("最小値(&I)："), this), 1448);
    auto* gammaLabel = WithControlId(new lumivex::CQorStatic(Q("ガンマ(&D)："), this), 1451);
    minLabel->setBuddy(min_);
    gammaLabel->setBuddy(gamma_);
    maxLabel_->setBuddy(max_);
    fields->addWidget(minLabel, 0, 0);
    fields->addWidget(min_, 0, 1);
    fields->addWidget(gammaLabel, 0, 2);
    fields->addWidget(gamma_, 0, 3);
    fields->addWidget(maxLabel_, 0, 4);
    fields->addWidget(max_, 0, 5);
    layout->addLayout(fields);

    range_ = WithControlId(new lumivex::CQorCheckBox(Q("レンジ指定(&G)"), this), kCheckRange);
    layout->addWidget(range_);
    auto* hstGroup = WithControlId(new lumivex::CQorGroupBox(Q("ヒストグラム："), this), 1452);
    auto* checks = new QHBoxLayout(hstGroup);
    bright_ = WithControlId(new lumivex::CQorCheckBox(Q("輝度で表示(&B)"), hstGroup), kCheckBright);
    log_ = WithControlId(new lumivex::CQorCheckBox(Q("対数スケール(&L)"), hstGroup), kCheckLog);
    peak_ = WithControlId(new lumivex::CQorCheckBox(Q("ピークを表示(&K)"), hstGroup), kCheckPeak);
    for (QWidget* w : {static_cast<QWidget*>(bright_), static_cast<QWidget*>(log_), static_cast<QWidget*>(peak_)})
        checks->addWidget(w);
    layout->addWidget(hstGroup);

    auto* channelBox = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), 1210);
    auto* channelRow = new QHBoxLayout(channelBox);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    // The button id in the group is the channel number, 0 for RGB and 1 to 3 for R, G and B.
    // idClicked hands it to onChannel unchanged.
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(names[i]), channelBox), kRadioRgb + i);
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    layout->addWidget(channelBox);

    auto* zoom = new QHBoxLayout;
    zoomIn_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム拡大(&M)"), this), kZoomIn);
    zoomOut_ = WithControlId(new lumivex::CQorButton(Q("ヒストグラム縮小(&R)"), this), kZoomOut);
    zoom->addWidget(zoomIn_);
    zoom->addWidget(zoomOut_);
    layout->addLayout(zoom);
    auto* autoRow = new QHBoxLayout;
    autoLevel_ = WithControlId(new lumivex::CQorButton(Q("自動レベル調整(&A)"), this), kAutoLevel);
    autoRow->addWidget(autoLevel_);
    auto* white = WithControlId(new lumivex::CQorGroupBox(Q("ホワイトバランス調整："), this), 1149);
    auto* whiteRow = new QHBoxLayout(white);
    whiteMode_ = WithControlId(new lumivex::CQorButton(Q("最頻値(&O)"), white), kWhiteByMode);
    whiteAverage_ = WithControlId(new lumivex::CQorButton(Q("平均値(&V)"), white), kWhiteByAverage);
    whiteRow->addWidget(whiteMode_);
    whiteRow->addWidget(whiteAverage_);
    whiteGroup_ = white;
    autoRow->addWidget(white);
    autoRow->addWidget(PreviewCheckBox());
    layout->addLayout(autoRow);
    layout->addWidget(CreateButtonBox(true));

    // Gamma is read with a different exchange flag from minimum and maximum, the same split that
    // ShowFields uses when it writes them.
    auto onEdit = [this](QLineEdit* e, Field f) {
        connect(e, &QLineEdit::textEdited, this, [this, e, f] {
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, f != Field::Gamma, 10);
            onEditChanged(f, v);
        });
    };
    onEdit(min_, Field::Min);
    onEdit(max_, Field::Max);
    onEdit(gamma_, Field::Gamma);
    // clicked reports the user's clicks and not setChecked, so ShowFields can set the box without
    // calling the handler.
    connect(range_, &QCheckBox::clicked, this, [this](bool on) { onUseRange(on); });
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) { onChannel(id); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] {
        model_.ZoomIn();
        RedrawHst(true);
        // RedrawHst has just updated both zoom buttons. At the limit the pressed button is
        // disabled, so the keyboard focus moves to its counterpart.
        if (!zoomIn_->isEnabled()) zoomOut_->setFocus();
    });
    connect(zoomOut_, &QPushButton::clicked, this, [this] {
        model_.ZoomOut();
        RedrawHst(true);
        if (!zoomOut_->isEnabled()) zoomIn_->setFocus();
    });
    // Messages 1, 2 and 4 belong to the minimum, maximum and gamma thumbs. Other messages are
    // ignored; the third thumb is hidden in OnInitDialog.
    connect(slider_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (message == lumivex::kSliderMessage1)
            onThumb(LevelModel::kThumbMin, value);
        else if (message == lumivex::kSliderMessage2)
            onThumb(LevelModel::kThumbMax, value);
        else if (message == lumivex::kSliderMessage4)
            onThumb(LevelModel::kThumbGamma, value);
    });
    auto flags = [this] { onHistogramFlags(bright_->isChecked(), log_->isChecked(), peak_->isChecked()); };
    for (QCheckBox* c : {bright_, log_, peak_}) connect(c, &QCheckBox::clicked, this, flags);
    connect(autoLevel_, &QPushButton::clicked, this, [this] { onAutoLevel(); });
    connect(whiteMode_, &QPushButton::clicked, this, [this] { onWhiteBalance(true); });
    connect(whiteAverage_, &QPushButton::clicked, this, [this] { onWhiteBalance(false); });
}

CDlgLevel::~CDlgLevel() = default;

// The histogram window comes first because it returns the number of bins, which sets both the
// slider's range and the scale given to the model. The fields and the histogram are filled at the
// end, from the finished model.
bool CDlgLevel::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    // The pixels are not changed, and the levels apply to the whole image.
    EnableUndo(0);
    const int bins = histogram_.SetWindow(hstArea_);
    slider_->CustomSetSliderRange(0, bins, 0);
    slider_->CustomSetSliderPos1(0, 0);
    slider_->CustomSetSliderPos2(bins, 0);
    slider_->CustomShowSlider3(0, 0);
    slider_->CustomShowSlider4(1, 0);
    slider_->CustomShowSliderScale(1, 0);
    slider_->CustomSetSliderStyle(1, 1);
    histogram_.m_bLog = m_bHistLog;
    histogram_.m_bShowPeak = m_bHistPeak;
    if (GetImage()) {
        model_.SetUseRange(m_bUseRange != 0);
        model_.Init(*GetImage(), GetDispChannelPalette(), bins, fresh_ == 0);
        // Stored parameters are applied after Init, so that they replace the levels it set up.
        if (HasParameters()) model_.SetImageParameters(GetParameters());
        const bool colour = GetImage()->IsColor();
        // A grey image has no separate channels, so the channel buttons, the brightness display
        // and the white balances are switched off.
        for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
        bright_->setEnabled(colour);
        whiteGroup_->setEnabled(colour);
        whiteMode_->setEnabled(colour);
        whiteAverage_->setEnabled(colour);
        if (m_pSpuit) histogram_.SetSpuit(*m_pSpuit);
    }
    ShowFields();
    PaintHistogram();
    return focus;
}

// Moves the four check boxes to or from the members that UpdateRegistry stores. The base exchange
// runs last in both directions.
bool CDlgLevel::DoDataExchange(bool save) {
    if (save) {
        m_bUseRange = range_->isChecked();
        m_bHistogramBright = bright_->isChecked();
        m_bHistLog = log_->isChecked();
        m_bHistPeak = peak_->isChecked();
    } else {
        range_->setChecked(m_bUseRange != 0);
        bright_->setChecked(m_bHistogramBright != 0);
        log_->setChecked(m_bHistLog != 0);
        peak_->setChecked(m_bHistPeak != 0);
    }
    return CQorModelessDialog::DoDataExchange(save);
}

// Refills the controls from the model. filling_ is held meanwhile, so a notification caused by the
// filling ends at the top of Changed and starts no second refresh.
void CDlgLevel::ShowFields() {
    filling_ = true;
    double mn = model_.LevelMin(), mx = model_.MaxField(), g = model_.Gamma();
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten.
    for (auto [edit, v] : {std::pair{min_, mn}, std::pair{max_, mx}, std::pair{gamma_, g}})
        if (edit->text().isEmpty()) edit->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    lumivex::DDX_Double(false, min_, mn, 1, 10);
    lumivex::DDX_Double(false, max_, mx, 1, 10);
    lumivex::DDX_Double(false, gamma_, g, 0, 10);
    maxLabel_->setText(Q(MaxLabel(model_.UseRange())));
    range_->setChecked(model_.UseRange());
    if (QAbstractButton* b = channel_->button(model_.Channel())) b->setChecked(true);
    hstStart_->setText(QString::fromStdString(m_strHstStart));
    hstEnd_->setText(QString::fromStdString(m_strHstEnd));
    zoomIn_->setEnabled(model_.CanZoomIn());
    zoomOut_->setEnabled(model_.CanZoomOut());
    // Brightness is offered for a colour image in the RGB view alone, the same view in which
    // PaintHistogram lets it take effect.
    bright_->setEnabled(model_.IsColour() && model_.Channel() == 0);
    PlaceThumbs();
    filling_ = false;
}

// The places of the minimum and maximum depend on the model's state, so they are set again after a
// zoom. The gamma thumb's place follows from gamma alone.
void CDlgLevel::PlaceThumbs() {
    slider_->CustomSetSliderPos1(model_.ValueToPos(model_.LevelMin()), 0);
    slider_->CustomSetSliderPos2(model_.ValueToPos(model_.LevelMax()), 0);
    slider_->CustomSetSliderPos4(LevelModel::ValueToPos4(model_.Gamma()), 1);
}

// Slots 1 to 3 go into indexes 0 to 2, so slot 1 fills mins[0] and posMin[0]. The end labels are
// set after Draw, which receives their strings, so that they match the range just drawn.
void CDlgLevel::PaintHistogram() {
    if (!GetImage()) return;
    int posMin[3], posMax[3];
    double mins[3], maxs[3];
    for (int i = 0; i < 3; ++i) {
        const auto& s = model_.Slot(i + 1);
        mins[i] = s.min, maxs[i] = s.max;
        posMin[i] = model_.ValueToPos(s.min), posMax[i] = model_.ValueToPos(s.max);
    }
    const bool rgb = model_.Channel() == 0;
    histogram_.Draw(*GetImage(), model_.HstStart(), model_.HstEnd(), mins, maxs, model_.Plane(), posMin, posMax,
                    m_strHstStart, m_strHstEnd, m_bHistogramBright && rgb, !rgb);
    hstStart_->setText(QString::fromStdString(m_strHstStart));
    hstEnd_->setText(QString::fromStdString(m_strHstEnd));
}

// For changes to the view, such as zoom or scale, that leave the levels alone: unlike Changed, it
// starts no preview.
void CDlgLevel::RedrawHst(bool recompute) {
    histogram_.Redraw(recompute ? 1 : 0);
    ShowFields();
    PaintHistogram();
}

// rangeChanged asks for the histogram to be computed again, and that request must come before
// PaintHistogram. With false the drawing is repeated for the new levels only.
void CDlgLevel::Changed(bool rangeChanged) {
    if (filling_) return;
    if (rangeChanged) histogram_.Redraw(1);
    ShowFields();
    if (GetImage()) StartPreView();
    PaintHistogram();
    update();
}

// The model takes the value first, and its answer tells Changed whether the histogram has to be
// computed again. onSpin and onThumb follow the same pattern.
void CDlgLevel::onEditChanged(Field field, double value) { Changed(model_.OnEditChanged(field, value)); }

void CDlgLevel::onSpin(Field field, int delta, unsigned modifiers) { Changed(model_.OnSpin(field, delta, modifiers)); }

void CDlgLevel::onThumb(int thumb, int pos) { Changed(model_.OnThumb(thumb, pos)); }

// The old channel is read before ChangePlane replaces it. With brightness on, going from 0 to 2
// leaves the RGB view and forces a new histogram; going from 1 to 2 does so only if ChangePlane
// reports a change.
void CDlgLevel::onChannel(int channel) {
    const int old = model_.Channel();
    const bool changed = model_.ChangePlane(channel);
    // The brightness histogram is drawn only in the RGB view.
    const bool brightMoved = m_bHistogramBright && ((old == 0) != (model_.Channel() == 0));
    // Passes on the channel the model now holds rather than the argument, so display and model
    // agree.
    SetDispChannelPalette(model_.Channel(), 1);
    Changed(changed || brightMoved);
}

// The new flags are compared with the old ones before these are overwritten; the comparison
// decides whether the bins are computed again. The boxes are brought into line as well, for calls
// that do not come from a click.
void CDlgLevel::onHistogramFlags(bool bright, bool log, bool peak) {
    const bool brightChanged = (m_bHistogramBright != 0) != bright;
    m_bHistogramBright = bright, m_bHistLog = log, m_bHistPeak = peak;
    const bool recompute = brightChanged || histogram_.m_bLog != int(log) || histogram_.m_bShowPeak != int(peak);
    histogram_.m_bLog = log;
    histogram_.m_bShowPeak = peak;
    if (bright_->isChecked() != bright) bright_->setChecked(bright);
    if (log_->isChecked() != log) log_->setChecked(log);
    if (peak_->isChecked() != peak) peak_->setChecked(peak);
    RedrawHst(recompute);
}

void CDlgLevel::onAutoLevel() {
    if (!GetImage()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CPrcAutoLevel::Do(GetImage().get(), nullptr, nullptr);
    QApplication::restoreOverrideCursor();
    // The automatic run leaves its levels on the image. The model has to take them over, or the
    // next ImageProc would apply the model's old levels on top.
    model_.TakeImageLevels(*GetImage());
    Changed(true);
}

void CDlgLevel::onWhiteBalance(bool byMode) {
    if (!GetImage() || !GetImage()->IsColor()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The lambda works on the helper that holds the image's contents. They are back in the image
    // when AsAutoLevel returns, before TakeImageLevels reads them.
    AsAutoLevel(GetImage().get(), [byMode](CImgAutoLevel& a) {
        if (byMode)
            a.DoAutoWhiteBalanceByMode();
        else
            a.DoAutoWhiteBalanceByAvr();
    });
    QApplication::restoreOverrideCursor();
    model_.TakeImageLevels(*GetImage());
    Changed(true);
}

// mapper_, when set, replaces the view's own conversion. A false result means there is no usable
// point, and the callers then leave client unread.
bool CDlgLevel::ToViewClient(QPoint screen, QPoint& client) const {
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgLevel::onNcMouseMove(int hitTest, QPoint screen) {
    QPoint client;
    if (hitTest != 1 || !GetImage() || !ToViewClient(screen, client)) {
        histogram_.ErasePixelInfo();
        return;
    }
    // The address of this local travels in the message and the view fills it before the call
    // returns. A result of 0 means no sample, and the values shown last stay in place.
    CPrcSpuit sample;
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4];
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    const int plane = model_.Plane();
    // v[0] serves a grey image and the RGB view. Otherwise the channels start at v[1], so plane 2
    // reads v[3], the last element.
    histogram_.DrawPixelInfo(model_.IsColour() && plane >= 0 ? v[plane + 1] : v[0]);
}

void CDlgLevel::onNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

// Refreshes the fields and their label but starts no preview.
void CDlgLevel::onUseRange(bool on) {
    model_.OnUseRange(on);
    m_bUseRange = on;
    ShowFields();
}

void CDlgLevel::onDialogSpuit() {
    if (!m_pSpuit || !GetImage()) return;
    // An image without a level range gives a width of 0, which avoids reading the first entry of
    // an empty list.
    const double width = GetImage()->GetLevelRange().empty() ? 0.0 : GetImage()->GetLevelRange(0);
    histogram_.SetSpuit(*m_pSpuit);
    const double oldMin = model_.LevelMin(), oldMax = model_.LevelMax();
    for (const std::string& text : model_.OnDialogSpuit(*m_pSpuit, width))
        (void)lumivex::ShowMessage(text, lumivex::MB_ICONWARNING);
    // The old levels were saved before the model took the sample. If neither has moved, no preview
    // starts and the focus stays where it was.
    if (model_.LevelMin() != oldMin || model_.LevelMax() != oldMax) {
        Changed(false);
        // The minimum takes precedence when both have moved. The selection follows Changed, which
        // rewrites the text, so the new number is selected and can be typed over.
        QLineEdit* edit = model_.LevelMin() != oldMin ? min_ : max_;
        edit->setFocus();
        edit->selectAll();
    }
    update();
}

lumivex::msg::LRESULT CDlgLevel::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                               lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        onDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The halves go through int16 to recover the sign, since screen coordinates can be
        // negative with several monitors: a low half of 0xFFF6 gives x = -10.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            onNcMouseMove(int(wParam), screen);
        else
            onNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

// Follows a channel selected outside this dialog by taking the same path as a click on a channel
// button.
void CDlgLevel::UpdateChannel() { onChannel(GetDispChannelPalette()); }

// Hands the model's levels to the image. It reports 1 even without an image.
int CDlgLevel::ImageProc(Context*, int) {
    if (GetImage()) (void)model_.Apply(*GetImage());
    return 1;
}

void CDlgLevel::SetScriptParam(std::string& param) {
    // The colour flag is set before the parameters are parsed, so that the model reads them for
    // the kind of image at hand.
    if (GetImage()) model_.SetColour(GetImage()->IsColor());
    model_.SetScriptParam(param);
}

int CDlgLevel::ScriptProc(std::string& param) {
    EnableUndo(0);
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    SetScriptParam(param);
    // Per-channel apply is on only for the script run. It is set before the history parameters are
    // built and switched off again after the commit, so later use of the model does not inherit
    // it.
    model_.SetPerChannelApply(true);
    const lumivex::ImageParameters params = model_.HistoryParameters(false);
    // The step is opened before the replay and committed after it, so that it spans the change.
    // The image is both its source and its target.
    auto step = lumivex::make_unary_history_committer(GetImage().get(), LevelModel::kOperation, GetImage().get(),
                                                      params, nullptr);
    const int result = ReplayImageProc(param);
    step.commit();
    model_.SetPerChannelApply(false);
    return result;
}

void CDlgLevel::ScriptToCmd(std::string& script, std::string& display) { display = LevelModel::ScriptToCmd(script); }

int CDlgLevel::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

void CDlgLevel::UpdateRegistry(int bSave, const char* /*section*/) {
    // The dialog keeps its own section whatever the caller names.
    CQorModelessDialog::UpdateRegistry(bSave, LevelModel::kSection);
    (void)UpdateReg(LevelModel::kSection, "UseRange", 0, m_bUseRange, lumivex::CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(LevelModel::kSection, "HistogramBright", 0, m_bHistogramBright, lumivex::CRegistry::TYPE_BOOL,
                    bSave);
    (void)UpdateReg(LevelModel::kSection, "Log", 0, m_bHistLog, lumivex::CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(LevelModel::kSection, "ShowPeak", 0, m_bHistPeak, lumivex::CRegistry::TYPE_BOOL, bSave);
}

void CDlgLevel::OnOK() {
    ClearChannelPaletteLevelBtn();
    // The parameters are collected before the base OnOK runs, while the dialog's values are still
    // in place.
    const lumivex::ImageParameters params = model_.HistoryParameters(true);
    if (!GetImage()) {
        CQorModelessDialog::OnOK();
        return;
    }
    // The step has to be open before the base OnOK. Whether it is kept is known only afterwards,
    // from GetResult.
    auto step = lumivex::make_unary_history_committer(GetImage().get(), LevelModel::kOperation, GetImage().get(),
                                                      params, nullptr);
    CQorModelessDialog::OnOK();
    // A refused or deferred OK leaves no step behind.
    if (GetResult() != kIdOk) {
        step.abort();
        return;
    }
    // An accepted OK is committed through the helper, which also receives the user's setting for
    // simplifying the history, read at this moment.
    lumivex::dlg::CommitLevelStep(*GetImage(), step, params, lumivex::dlg::ReadHistorySimplify());
}
