/*
 * Lets the user shape tone curves per channel over a histogram and previews the result on the
 * image. The curve widget holds what is drawn while the model holds the data of the sets, and
 * ChangePlane brings widget, radios, presets, histogram and palette into line with the model's
 * current channel. Edits on the widget travel back through onCurveChanged, which the filling_ flag
 * holds off while the code itself loads curves. Mouse messages from the image view are turned into
 * positions on the curve's input axis. OnInitDialog must prepare the sets and histograms before
 * ChangePlane can show them.
 */
#include "qord01/qt/DlgToneCurve.h"

#include "ViewPoint.h"

#include "qord01/ToneCurveDialogHost.h"
#include "qorcve/ToneCurveModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/PrcSpuit.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::ToneCurveDialogModel;
using lumivex::dlg::ToneCurveModel;

namespace {

using lumivex::WithControlId;

constexpr unsigned kTemplate = 8009;
constexpr int kBins = ToneCurveModel::kHistogramBins;
constexpr const char* kFilter = "テキストファイル(*.txt)|*.txt|";
// The proposed name's number: from 1 when the library loads, one up after
// every completed save.
int g_saveCounter = 1;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Packs x into the low and y into the high 16 bits. The casts through uint16_t keep a negative x
// from spreading its sign bits over y: (-1, 2) becomes 0x0002FFFF. OnViewMessage unpacks its
// points by the same layout.
lumivex::msg::LPARAM PackPoint(QPoint p) {
    return lumivex::msg::LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

}  // namespace

CDlgToneCurve::CDlgToneCurve(QWidget* parent) : CQorModelessDialog(TYPE_TONE_CURVE, kTemplate, parent) {
    setWindowTitle(Q("トーンカーブ調整"));
    paletteDisp_ = 1;
    auto* layout = new QHBoxLayout(this);
    curve_ = WithControlId(new ToneCurveWidget(this), kCurve);
    layout->addWidget(curve_, 1);

    auto* side = new QVBoxLayout;
    auto* channelBox = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), 1211);
    auto* channelRow = new QHBoxLayout(channelBox);
    channels_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new CNoKeyRadio(Q(ToneCurveDialogModel::Suffix(i)), channelBox), kRadioRgb + i);
        // The group id is the set number handed to onChannel: 0 for the combined set, 1 to 3 for
        // the single colours. The control ids must follow kRadioRgb without gaps.
        channels_->addButton(b, i);
        channelRow->addWidget(b);
    }
    side->addWidget(channelBox);
    auto* histBox = WithControlId(new lumivex::CQorGroupBox(Q("ヒストグラム："), this), 1577);
    auto* histRow = new QHBoxLayout(histBox);
    bright_ = WithControlId(new lumivex::CQorCheckBox(Q("輝度で表示(&B)"), histBox), kHistBright);
    histRow->addWidget(bright_);
    side->addWidget(histBox);

    auto* presetLabel = new lumivex::CQorStatic(Q("定型パターン(&T)："), this);
    side->addWidget(presetLabel);
    presets_ = WithControlId(new lumivex::CQorComboBox(this), kPresetList);
    presetLabel->setBuddy(presets_);
    // The preset number travels as item data. onPreset reads it from there and ChangePlane
    // searches for it, so neither relies on the position in the list.
    for (int i = 0; i < ToneCurveDialogModel::kPresets; ++i)
        presets_->addItem(Q(ToneCurveDialogModel::PresetText(i)), i);
    side->addWidget(presets_);
    auto* files = new QHBoxLayout;
    auto* load = WithControlId(new lumivex::CQorButton(Q("読み込み(&L)..."), this), kLoad);
    auto* save = WithControlId(new lumivex::CQorButton(Q("保存(&S)..."), this), kSave);
    files->addWidget(load);
    files->addWidget(save);
    side->addLayout(files);
    auto* reset = WithControlId(new lumivex::CQorButton(Q("リセット(&R)"), this), kReset);
    side->addWidget(reset);
    auto* fine = new QHBoxLayout;
    fine->addWidget(new lumivex::CQorStatic(Q("微調整："), this));
    auto* pad = WithControlId(new lumivex::CDirectionButton(this), kPad);
    fine->addWidget(pad);
    fine->addStretch();
    side->addLayout(fine);
    side->addWidget(PreviewCheckBox());
    side->addStretch();
    side->addWidget(CreateButtonBox(true));
    layout->addLayout(side);

    // idClicked, activated and clicked report user actions only, so ChangePlane can set the radios
    // and the list without re-entering these handlers. The curve widget's signal is instead
    // guarded by filling_.
    connect(channels_, &QButtonGroup::idClicked, this, [this](int id) { onChannel(id); });
    connect(presets_, &QComboBox::activated, this, [this](int index) { onPreset(index); });
    connect(reset, &QPushButton::clicked, this, [this] { onReset(); });
    connect(bright_, &QCheckBox::clicked, this, [this] { onHistBright(); });
    connect(curve_, &ToneCurveWidget::ToneCurveChanged, this, [this] { onCurveChanged(); });
    connect(pad, &lumivex::CDirectionButton::Notify, this,
            [this](unsigned, int, int value, int) { onDirection(value); });
    connect(save, &QPushButton::clicked, this, [this] {
        char name[32];
        std::snprintf(name, sizeof name, "curve%d.txt", g_saveCounter);
        lumivex::CDlgFileDialog dialog(false, "txt", name, 0, kFilter, this);
        // A cancelled dialog or a failed write leaves the counter alone, so the same name is
        // proposed again.
        if (dialog.exec() == QDialog::Accepted && SaveCurves(dialog.GetPathName())) ++g_saveCounter;
    });
    connect(load, &QPushButton::clicked, this, [this] {
        lumivex::CDlgFileDialog dialog(true, "txt", "", 0, kFilter, this);
        if (dialog.exec() == QDialog::Accepted) (void)LoadCurves(dialog.GetPathName());
    });
}

CDlgToneCurve::~CDlgToneCurve() = default;

// Supplies the image that histograms, level ranges and the colour test are based on: the undo
// image if it has a size, otherwise the current one. It can return null, and the callers check for
// that.
const CZylImage* CDlgToneCurve::Reference() const {
    const auto& undo = GetUndoImage();
    if (undo && undo->GetWidth() > 0 && undo->GetHeight() > 0) return undo.get();
    return GetImage().get();
}

bool CDlgToneCurve::OnInitDialog() {
    const bool focus = CQorModelessDialog::OnInitDialog();
    const CZylImage* reference = Reference();
    // Without an image the dialog behaves as for a colour image.
    const bool colour = !reference || reference->IsColor();
    // Keeps signals from the curve widget from being read back into the model while the sets are
    // still being loaded.
    filling_ = true;
    // A fresh dialog or an empty model starts from reset curves; otherwise the model's existing
    // curves are handed to the widget set by set.
    if (fresh_ || model_.NumberOfData() == 0) {
        model_.Reset(*curve_, colour);
    } else {
        for (int s = 0; s < model_.Sets(); ++s) curve_->SetToneCurve(model_.Curve(s).data());
    }
    // A grey image has only set 0, whatever channel the palette shows.
    model_.SetChannel(colour ? GetDispChannelPalette() : 0);
    for (QAbstractButton* b : channels_->buttons()) b->setEnabled(colour);
    bright_->setEnabled(colour);
    if (reference) MakeHistograms(*reference);
    curve_->SetPlanes(GetImage() ? GetImage()->GetPlanes() : 1);
    if (HasParameters()) model_.SetImageParameters(GetParameters(), *curve_);
    filling_ = false;
    // Planes in one block each (or the image in one) are previewed in tiles
    // of 512, block-wise memory in bands of 40.
    const CVmImage* memory = GetImage() ? GetImage()->GetVmImage() : nullptr;
    // Without image memory the second branch applies, with bands of 40.
    if (memory && memory->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(40, 0);
    // Comes last because it needs the histograms and curves prepared above. It also raises and
    // clears filling_ by itself.
    ChangePlane();
    return focus;
}

// Fills one normalised histogram per set. In a colour image set 0 asks for plane -1 and borrows
// the level range of plane 0, while set 2, for example, reads plane 1 with its own range. A grey
// image uses plane 0 throughout.
void CDlgToneCurve::MakeHistograms(const CZylImage& reference) {
    std::vector<int> counts(kBins);
    for (int s = 0; s < model_.Sets(); ++s) {
        const int plane = reference.IsColor() ? s - 1 : 0;
        const int level = std::max(plane, 0);
        const int divisor =
            const_cast<CZylImage&>(reference).GetHistogram(counts.data(), kBins, reference.GetLevelMin(level),
                                                           reference.GetLevelMax(level), plane, 0, 0, 0, nullptr, 0, 0);
        auto& h = hist_[std::size_t(s)];
        h.assign(kBins, 0.0f);
        // A count of 50 with a divisor of 200 gives 0.25, and counts above the divisor are cut to
        // 1. A divisor of zero or less skips the loop and leaves the histogram flat at zero, which
        // avoids the division.
        for (int i = 0; i < kBins && divisor > 0; ++i)
            h[std::size_t(i)] = std::clamp(float(counts[std::size_t(i)]) / float(divisor), 0.0f, 1.0f);
    }
}

// The common refresh after a change of channel, a loaded file or a switch of the brightness box.
// It does nothing until the model has data.
void CDlgToneCurve::ChangePlane() {
    if (model_.NumberOfData() == 0) return;
    filling_ = true;
    (void)UpdateData(1);
    const int set = model_.Channel();
    // findData returns -1 for a preset that is not in the list; the first entry is then selected.
    presets_->setCurrentIndex(std::max(presets_->findData(model_.Preset(set)), 0));
    bright_->setEnabled(model_.Colour() && set == 0);
    if (QAbstractButton* b = channels_->button(set)) b->setChecked(true);
    model_.Show(set, *curve_);
    const bool ready = !hist_[0].empty();
    // Picks the backdrop. A grey image shows its single histogram. Set 0 of a colour image shows
    // red, green and blue together, or the brightness histogram if that box is ticked. A single
    // colour shows its own, with set 1 passed on as plane 0. Empty histograms are skipped, as when
    // there was no image to count.
    if (!model_.Colour()) {
        if (ready) curve_->ModifyHistogram(hist_[0].data(), 0);
    } else if (set == 0 && !m_bHistBright) {
        if (!hist_[3].empty()) curve_->ModifyHistogramRGB(hist_[1].data(), hist_[2].data(), hist_[3].data());
    } else if (set == 0) {
        if (ready) curve_->ModifyHistogram(hist_[0].data(), -1);
    } else if (!hist_[std::size_t(set)].empty()) {
        curve_->ModifyHistogram(hist_[std::size_t(set)].data(), set - 1);
    }
    // Cleared before the palette and the preview are addressed, so that later curve edits are
    // accepted again.
    filling_ = false;
    SetDispChannelPalette(set, 0);
    if (GetImage()) StartPreView();
}

// Moves the brightness box into m_bHistBright when saving and back into the box otherwise. Both
// ChangePlane and UpdateRegistry work with the member, not with the box.
bool CDlgToneCurve::DoDataExchange(bool save) {
    if (save)
        m_bHistBright = bright_->isChecked();
    else
        bright_->setChecked(m_bHistBright != 0);
    return CQorModelessDialog::DoDataExchange(save);
}

void CDlgToneCurve::onChannel(int set) {
    model_.SetChannel(set);
    ChangePlane();
}

void CDlgToneCurve::onPreset(int index) {
    const QVariant data = presets_->itemData(index);
    // An index without an entry yields an invalid variant and changes nothing.
    if (!data.isValid()) return;
    // The choice is recorded first because SetPresetCurve receives only the channel and takes the
    // preset from the model.
    model_.SetPreset(model_.Channel(), data.toInt());
    model_.SetPresetCurve(model_.Channel(), *curve_);
    if (GetImage()) StartPreView();
}

// Rebuilds the current channel from its selected preset, so a reset goes back to that pattern and
// not necessarily to a straight line. Other channels keep their curves.
void CDlgToneCurve::onReset() {
    model_.SetPresetCurve(model_.Channel(), *curve_);
    if (GetImage()) StartPreView();
}

void CDlgToneCurve::onCurveChanged() {
    // Curves that the dialog loads itself also raise this signal; reading them back halfway
    // through a refresh could store a shape under the wrong set.
    if (filling_ || model_.NumberOfData() == 0) return;
    model_.ReadBack(model_.Channel(), *curve_);
    if (GetImage()) StartPreView();
}

void CDlgToneCurve::onDirection(int direction) {
    // The model reports whether the step changed anything; if it did not, no preview is started.
    if (model_.NumberOfData() == 0 || !model_.DirectionPad(direction, *curve_)) return;
    if (GetImage()) StartPreView();
}

// Needs no state of its own, because ChangePlane first transfers the box through UpdateData.
void CDlgToneCurve::onHistBright() { ChangePlane(); }

bool CDlgToneCurve::SaveCurves(const std::string& path) { return model_.WriteFile(*this, path); }

bool CDlgToneCurve::LoadCurves(const std::string& path) {
    // Only a refused file is reported and returned as a failure. Other results lead to a full
    // refresh, since the current channel may now have a different curve and preset.
    if (model_.ReadFile(*this, path, *curve_) == ToneCurveDialogModel::FileResult::Refused) {
        (void)lumivex::ShowMessage("ファイルの種類またはバージョンが正しくありません。", lumivex::MB_ICONWARNING);
        return false;
    }
    ChangePlane();
    return true;
}

// Converts a sampled level into a position on the curve's input axis. With levels from 100 to
// 1100, a value of 600 gives 0.5. The result is not clamped, so a value outside the range falls
// outside 0 to 1. Without an image or with an empty range it returns false and leaves x untouched.
bool CDlgToneCurve::NormalisedInput(const float values[4], float& x) const {
    const CZylImage* reference = Reference();
    if (!reference) return false;
    const int set = std::clamp(model_.Channel(), 0, 3);
    // The combined set has no plane of its own and borrows the range of plane 0.
    const int plane = set == 0 ? 0 : set - 1;
    const double range = reference->GetLevelMax(plane) - reference->GetLevelMin(plane);
    if (range == 0.0) return false;
    // Slot values: brightness (grey), then red, green and blue.
    x = float((double(values[set]) - reference->GetLevelMin(plane)) / range);
    return true;
}

void CDlgToneCurve::onDialogSpuit() {
    if (!m_pSpuit || !Reference() || !m_pSpuit->Exist(kSpuitPoint)) return;
    float v[4] = {};
    m_pSpuit->Get(&v[0], &v[1], &v[2], &v[3], kSpuitPoint);
    // Cleared only after the values have been copied out, so that one picked point is used once.
    m_pSpuit->Clear(kSpuitPoint);
    float x = 0;
    if (NormalisedInput(v, x)) curve_->SetClickPoint(x);
}

bool CDlgToneCurve::ToViewClient(QPoint screen, QPoint& client) const {
    // A mapper_ that has been set takes the place of the view's own conversion.
    if (mapper_) return mapper_(screen, client);
    return lumivex::dlg::ViewClientPoint(GetView(), screen, client);
}

void CDlgToneCurve::onNcMouseMove(int hitTest, QPoint screen) {
    QPoint client;
    // Leaving the accepted area removes the marker from the curve. A failed sample further down
    // returns without erasing, so the last marker stays.
    if (hitTest != 1 || !ToViewClient(screen, client)) {
        curve_->ErasePixelInfo();
        return;
    }
    CPrcSpuit sample;
    // The message carries the address of a local object, so the view has to fill it before the
    // call returns; a posted message would not do here.
    if (lumivex::msg::send_message(GetView(), WM_SPUIT_SAMPLE, reinterpret_cast<lumivex::msg::WPARAM>(&sample),
                                   PackPoint(client)) == 0)
        return;
    float v[4] = {};
    sample.Get(&v[0], &v[1], &v[2], &v[3], 0);
    float x = 0;
    if (NormalisedInput(v, x)) curve_->DrawPixelInfo(x);
}

void CDlgToneCurve::onNcRButtonUp(QPoint screen) {
    QPoint client;
    if (!ToViewClient(screen, client)) return;
    (void)lumivex::msg::send_message(GetView(), WM_SPUIT_MENU, 0, PackPoint(client));
}

lumivex::msg::LRESULT CDlgToneCurve::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                   lumivex::msg::LPARAM lParam) {
    if (message == WM_DIALOG_SPUIT) {
        onDialogSpuit();
        return 0;
    }
    if (message == WM_NCMOUSEMOVE || message == WM_NCRBUTTONUP) {
        // The casts to int16_t restore the sign: 0xFFFF is read as -1. Screen coordinates are
        // negative on a monitor to the left of or above the primary one.
        const QPoint screen(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
        if (message == WM_NCMOUSEMOVE)
            onNcMouseMove(int(wParam), screen);
        else
            onNcRButtonUp(screen);
        return 0;
    }
    return CQorModelessDialog::OnViewMessage(message, wParam, lParam);
}

void CDlgToneCurve::UpdateChannel() { onChannel(GetDispChannelPalette()); }

int CDlgToneCurve::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    return model_.Apply(*GetImage(), lumivex::dlg::ToneCurveSource(*this), context, final);
}

void CDlgToneCurve::SetScriptParam(std::string& param) {
    const CZylImage* reference = Reference();
    // A line builds its tables on a model of its own, never on the window.
    ToneCurveModel control;
    model_.SetScriptParam(param, !reference || reference->IsColor(), control);
}

int CDlgToneCurve::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgToneCurve::ScriptToCmd(std::string& script, std::string& display) {
    display = ToneCurveDialogModel::ScriptToCmd(script);
}

int CDlgToneCurve::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// One UpdateReg call serves both directions, with bSave choosing between them. The section passed
// in is ignored in favour of the model's.
void CDlgToneCurve::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorModelessDialog::UpdateRegistry(bSave, ToneCurveDialogModel::kSection);
    (void)UpdateReg(ToneCurveDialogModel::kSection, "HistogramBright", 0, m_bHistBright, lumivex::CRegistry::TYPE_INT,
                    bSave);
}
