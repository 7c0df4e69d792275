/*
 * Drives the dialog that develops a raw mosaic image into a colour or monochrome one. The choices
 * live in model_, and the controls are a view of it: handlers pull the controls into the model,
 * let UpdateStatus settle the filter mode and pattern, and push the result back. Saving through
 * DoDataExchange leaves the pattern out, so ReadCombo has to follow wherever the combo's row
 * counts. OnOK fixes the pattern before the base takes over, and ImageProc develops from the undo
 * image. The script methods reuse the same model and load its settings themselves when
 * OnInitDialog has not run.
 */
#include "qord01/qt/DlgBayerToRgb.h"

#include "qord01/qt/DlgBayerToRgbCorrect.h"

#include "qord01/ResizeModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/DialogMessages.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::BayerToRgbModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* kNoAutoCfa = "カラーフィルタを自動判別できません。\n手動で設定してください。";
constexpr const char* kTitle = "ベイヤー・RGB変換";

}  // namespace

CDlgBayerToRgb::CDlgBayerToRgb(QWidget* parent) : CQorImageDialog(8050, parent) {
    setWindowTitle(Q(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* image = WithControlId(new lumivex::CQorGroupBox(Q("画像生成(&I)："), this), 3000);
    auto* imageLayout = new QVBoxLayout(image);
    output_[0] = WithControlId(new lumivex::CQorRadioButton(Q("カラー画像"), image), kOutputColour);
    output_[1] = WithControlId(new lumivex::CQorRadioButton(Q("モノクロ画像"), image), kOutputMono);
    for (auto* r : output_) imageLayout->addWidget(r);
    top->addWidget(image);

    auto* filter = WithControlId(new lumivex::CQorGroupBox(Q("カラーフィルタ(&C)："), this), 3003);
    auto* filterLayout = new QGridLayout(filter);
    filter_[0] = WithControlId(new lumivex::CQorRadioButton(Q("自動"), filter), kFilterAuto);
    filter_[1] = WithControlId(new lumivex::CQorRadioButton(Q("手動"), filter), kFilterManual);
    pattern_ = WithControlId(new lumivex::CQorComboBox(filter), kPatternCombo);
    // The row number is the key to the pattern: ComboPattern maps a row to its pattern here and in
    // ReadCombo, and ComboIndex maps it back. Rows must therefore be added in this order, without
    // sorting.
    for (int i = 0; i < 8; ++i)
        pattern_->addItem(
            QString::fromStdString(CImgRawToRgbBase::GetDescriptionCFAPattern(BayerToRgbModel::ComboPattern(i))));
    filterLayout->addWidget(filter_[0], 0, 0);
    filterLayout->addWidget(filter_[1], 1, 0);
    filterLayout->addWidget(pattern_, 1, 1);
    top->addWidget(filter);

    directionGroup_ = WithControlId(new lumivex::CQorGroupBox(Q("展開方向(&D)："), this), kDirectionGroup);
    auto* dirLayout = new QVBoxLayout(directionGroup_);
    const char* dirs[] = {"水平", "垂直", "水平・垂直"};
    for (int i = 0; i < 3; ++i) {
        // Direction ids run on from kDirectionHorz, and the array index is the value kept in
        // model_.direction: 0 horizontal, 1 vertical, 2 both.
        direction_[static_cast<std::size_t>(i)] =
            WithControlId(new lumivex::CQorRadioButton(Q(dirs[i]), directionGroup_), kDirectionHorz + i);
        dirLayout->addWidget(direction_[static_cast<std::size_t>(i)]);
    }
    top->addWidget(directionGroup_);
    layout->addLayout(top);

    auto* colour = WithControlId(new lumivex::CQorGroupBox(Q("色調整："), this), 3011);
    auto* grid = new QGridLayout(colour);
    const char* names[] = {"ホワイトバランス調整：", "方式：",       "ホワイトバランス値：",
                           "最小値減算：",           "ガンマ調整：", "サムネイル色調："};
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Caption and state ids alternate, so row 2 gets 3016 for its caption and 3017 for its
        // state. ShowStates fills the rows by the same index, so its list of texts must keep the
        // order of names.
        labels_[k] = WithControlId(new lumivex::CQorStatic(Q(names[i]), colour), 3012 + 2 * i);
        states_[k] = WithControlId(new lumivex::CQorStatic(QString(), colour), 3013 + 2 * i);
        grid->addWidget(labels_[k], i, 0);
        grid->addWidget(states_[k], i, 1);
    }
    auto* button = WithControlId(new lumivex::CQorButton(Q("設定(&S)..."), colour), kSettingsButton);
    button->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 0);
    settings_ = button;
    connect(settings_, &QPushButton::clicked, this, [this] { onSettings(); });
    grid->addWidget(settings_, 6, 1, Qt::AlignRight);
    layout->addWidget(colour);
    layout->addWidget(CreateButtonBox(true));

    // The themed indicator is wider than the style's: room for the whole
    // caption.
    for (QRadioButton* r :
         {output_[0], output_[1], filter_[0], filter_[1], direction_[0], direction_[1], direction_[2]})
        r->setMinimumWidth(r->fontMetrics().horizontalAdvance(r->text()) + 36);
    for (int i = 0; i < 2; ++i)
        connect(filter_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { onFilterMode(i); });
    connect(pattern_, &QComboBox::activated, this, [this](int index) { onPattern(index); });
}

CDlgBayerToRgb::~CDlgBayerToRgb() = default;

void CDlgBayerToRgb::UpdateRegistry(int bSave, const char*) {
    // The key passed by the caller is ignored; the model's section is used instead, so the dialog
    // and the model store under the same one.
    CQorImageDialog::UpdateRegistry(bSave, model_.Section().c_str());
    model_.UpdateRegistry(bSave);
}

bool CDlgBayerToRgb::OnInitDialog() {
    // The section must be chosen before the base initialises and before LoadSettings, because both
    // UpdateRegistry and the loading depend on it.
    if (GetImage()) model_.SetSection(BayerToRgbModel::SectionFor(GetImage()->GetOrgFileName()));
    const bool focus = CQorImageDialog::OnInitDialog();
    model_.LoadSettings();
    loaded_ = true;
    if (GetImage()) {
        // The header adjustment works on the loaded settings, so it has to come after
        // LoadSettings, which would otherwise overwrite it.
        model_.AdjustForHeader(*GetImage());
        thumbnail_ = CZylImageIO::IsReadViewImage(GetImage().get(), 1) != 0;
    }
    UpdateStatus();
    (void)DoDataExchange(false);
    ShowStates();
    return focus;
}

bool CDlgBayerToRgb::DoDataExchange(bool save) {
    if (save) {
        model_.output = output_[1]->isChecked() ? 1 : 0;
        model_.filterMode = filter_[1]->isChecked() ? 1 : 0;
        // With no direction button checked the model keeps the direction it had.
        for (int i = 0; i < 3; ++i)
            if (direction_[static_cast<std::size_t>(i)]->isChecked()) model_.direction = i;
        return true;
    }
    output_[model_.output == 1 ? 1 : 0]->setChecked(true);
    filter_[model_.filterMode == 1 ? 1 : 0]->setChecked(true);
    // A stored direction outside 0 to 2, say 7, checks the last button, horizontal and vertical
    // together, instead of indexing past the array.
    direction_[static_cast<std::size_t>(model_.direction >= 0 && model_.direction <= 2 ? model_.direction : 2)]
        ->setChecked(true);
    const QSignalBlocker quiet(pattern_);
    pattern_->setCurrentIndex(BayerToRgbModel::ComboIndex(model_.pattern));
    return true;
}

bool CDlgBayerToRgb::ReadCombo() {
    const int index = pattern_->currentIndex();
    // No current row reports -1; the model's pattern is then left as it was.
    if (index < 0) return false;
    model_.pattern = BayerToRgbModel::ComboPattern(index);
    return true;
}

void CDlgBayerToRgb::UpdateStatus() {
    const CFAPattern remembered = model_.pattern;
    CFAPattern detected = CFAPattern::NONE;
    // Detection writes to a local, so a failed attempt cannot disturb the model's pattern.
    const bool found = GetImage() && BayerToRgbModel::DetectPattern(*GetImage(), &detected);
    if (!found) {
        // Without a detectable pattern automatic mode is impossible: the mode is forced to manual
        // and its button disabled. Callers push the model to the controls afterwards, so the
        // manual button also shows as checked.
        model_.filterMode = 1;
        filter_[0]->setEnabled(false);
        model_.pattern = remembered;
        (void)ReadCombo();
    } else {
        filter_[0]->setEnabled(true);
        if (model_.filterMode == 1) {
            model_.pattern = remembered;
            (void)ReadCombo();
        } else {
            model_.pattern = detected;
        }
    }
    pattern_->setEnabled(model_.filterMode == 1 && !model_.stepEdited);
    // Kind 2 is a honeycomb pattern, the only kind for which the direction group is enabled. This
    // must come after the pattern has been settled above.
    const bool honeycomb = BayerToRgbModel::PatternKind(model_.pattern) == 2;
    directionGroup_->setEnabled(honeycomb);
    labels_[5]->setEnabled(thumbnail_);
    states_[5]->setEnabled(thumbnail_);
}

void CDlgBayerToRgb::ShowStates() {
    const tagImgRawToRgb_StringState s = model_.StringState();
    // The pointers refer to members of the local s, which outlives the loop. Their order matches
    // the captions set up in the constructor.
    const std::string* texts[] = {&s.WBGain, &s.WBGainMethod,   &s.WBGainValue, &s.SubMinCountMethod,
                                  &s.Gamma,  &s.ThumbnailAdjust};
    for (std::size_t i = 0; i < 6; ++i) states_[i]->setText(QString::fromStdString(*texts[i]));
}

void CDlgBayerToRgb::onFilterMode(int mode) {
    (void)DoDataExchange(true);
    model_.filterMode = mode;
    // Detection is only tried here, with no place for its result; UpdateStatus detects again and
    // stores the pattern. On failure the mode goes back to manual before the controls are
    // refreshed.
    if (mode == 0 && !(GetImage() && BayerToRgbModel::DetectPattern(*GetImage(), nullptr))) {
        (void)lumivex::ShowMessage(kNoAutoCfa, lumivex::MB_ICONWARNING);
        model_.filterMode = 1;
    }
    UpdateStatus();
    (void)DoDataExchange(false);
}

void CDlgBayerToRgb::onSettings() {
    (void)DoDataExchange(true);
    (void)ReadCombo();
    // The pattern must be settled before it is handed to the settings dialog below, since
    // automatic mode replaces the combo's row with the detected pattern.
    UpdateStatus();
    CDlgBayerToRgbCorrect dlg(this);
    dlg.SetRegKey(model_.Section());
    dlg.SetZylImage(GetImage().get());
    dlg.SetPreviewBackGroundColor(backColour_);
    dlg.SetIsUseThumbnailColor(thumbnail_ ? 1 : 0);
    dlg.SetCFA(model_.pattern, 0);
    dlg.SetBrightness(model_.output == 1 ? 1 : 0);
    // The settings dialog counts directions from 1, so 0 to 2 here become 1 to 3 there; it
    // subtracts the 1 again when it develops its preview.
    dlg.SetHoneyCombDirect(static_cast<unsigned char>(model_.direction + 1));
    if (correctHook_) correctHook_(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    // The colour adjustment wrote the camera section: this run takes it.
    model_.LoadSettings();
    // Reloading replaced the earlier header adjustment, so it is applied again before the states
    // are shown.
    if (GetImage()) model_.AdjustForHeader(*GetImage());
    ShowStates();
}

void CDlgBayerToRgb::onPattern(int) {
    (void)ReadCombo();
    // A change between a Bayer and a honeycomb row switches the direction group, so the status is
    // worked out anew.
    UpdateStatus();
    (void)DoDataExchange(false);
}

void CDlgBayerToRgb::OnOK() {
    (void)DoDataExchange(true);
    if (model_.filterMode == 0) {
        // Detection is repeated and writes straight into the model, so the development uses the
        // pattern of the current image. If it fails, the return keeps the dialog open.
        if (!(GetImage() && BayerToRgbModel::DetectPattern(*GetImage(), &model_.pattern))) {
            (void)lumivex::ShowMessage(kNoAutoCfa, lumivex::MB_ICONWARNING);
            return;
        }
    } else {
        (void)ReadCombo();
    }
    CQorImageDialog::OnOK();
}

int CDlgBayerToRgb::ImageProc(Context*, int) {
    if (!GetImage()) return 0;
    // The source is the undo image, not the current one, so a repeated run starts from the mosaic
    // and not from an already developed result. An undo image without planes counts as absent, and
    // 0 is returned.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    if (!source) return 0;
    const int ok = model_.Develop(*GetImage(), *source);
    // The base's blend meets each developed pixel with the mosaic pixel it
    // was made from.
    maskOrigin_ = model_.ResultOrigin();
    return ok;
}

void CDlgBayerToRgb::SetScriptParam(std::string& param) {
    // A replay may set parameters without the window having been initialised. loaded_ makes the
    // stored settings load once, before the script's values go on top, and keeps later calls from
    // overwriting them.
    if (!loaded_) {
        if (GetImage()) model_.SetSection(BayerToRgbModel::SectionFor(GetImage()->GetOrgFileName()));
        model_.LoadSettings();
        loaded_ = true;
    }
    model_.SetScriptParam(param, GetImage().get());
}

int CDlgBayerToRgb::SetScriptParamOnEdit(std::string& param) {
    // Only an image that is present and not yet colour may have its step edited; otherwise a
    // message is shown and 0 returned.
    if (GetImage() && !GetImage()->IsColor()) return ImageDialogCore::SetScriptParamOnEdit(param);
    (void)lumivex::ShowMessage("ベイヤー・RGB変換のワークフロー編集はベイヤー配列の画像で行ってください。",
                               lumivex::MB_ICONWARNING);
    return 0;
}

// The mask question and the release of other documents' mask references
// (1166, 1167), as the window-less replay asks them.
int CDlgBayerToRgb::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, kTitle); }

int CDlgBayerToRgb::AfterScriptProc() {
    // The base finishes first; the main window is then told of the changed image kind whatever the
    // result, and the base's result is returned.
    const int ok = ImageDialogCore::AfterScriptProc();
    (void)lumivex::dcm::SendToMain(lumivex::dlg::BayerToRgbHost::kImageKindChanged,
                                   reinterpret_cast<lumivex::msg::WPARAM>(GetDoc()), 0);
    return ok;
}

int CDlgBayerToRgb::ScriptProc(std::string& param) {
    // An image that is already colour holds no mosaic to develop, so the replay stops with 0. The
    // base's result is dropped below, and the outcome is that of ReplayImageProc.
    if (!GetImage() || GetImage()->IsColor()) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

void CDlgBayerToRgb::ScriptToCmd(std::string& script, std::string& display) {
    display = BayerToRgbModel::ScriptToCmd(script);
}

int CDlgBayerToRgb::SetCmd() {
    // The script line must be built first, because the display text is derived from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
