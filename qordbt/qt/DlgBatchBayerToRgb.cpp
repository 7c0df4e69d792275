/*
 * Builds the batch dialog for Bayer to RGB conversion and links its controls to a batch model.
 * DoDataExchange() moves radio and pattern choices between widgets and model, UpdateStatus()
 * derives the enabled states from the model, and ShowState() prints the correction settings as
 * text. Those settings are edited in a separate correction dialog opened on the selected target
 * image. RunBatch() then leaves the conversion to the model and reports its results.
 */
#include "qordbt/qt/DlgBatchBayerToRgb.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qord01/qt/DlgBayerToRgbCorrect.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The pattern combo is filled in this order and its index goes through Interface2CFAPattern() and
// CFAPattern2Interface(), so the order here has to agree with those two functions.
constexpr CFAPattern kPatterns[] = {CFAPattern::RGGB,
                                    CFAPattern::GRBG,
                                    CFAPattern::BGGR,
                                    CFAPattern::GBRG,
                                    static_cast<CFAPattern>(11),
                                    static_cast<CFAPattern>(12),
                                    static_cast<CFAPattern>(13),
                                    static_cast<CFAPattern>(14)};

}  // namespace

// The manager is copied rather than moved because both the base class and model_ take it.
CDlgBatchBayerToRgb::CDlgBatchBayerToRgb(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager) {
    SetFrame(model_.Frame());
    setWindowTitle(Q("ベイヤー・RGB変換：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());

    // Builds one captioned row of radio buttons. The order of items matters: a button's position
    // in out is the number that DoDataExchange() stores in the model, so the third direction
    // button gives m_nDirect = 2.
    auto radios = [this](const char* caption, int groupId, std::initializer_list<std::pair<const char*, int>> items,
                         std::vector<QRadioButton*>& out) {
        auto* group = WithControlId(new lumivex::CQorGroupBox(Q(caption), this), groupId);
        auto* row = new QHBoxLayout(group);
        for (const auto& [text, id] : items) {
            auto* r = WithControlId(new lumivex::CQorRadioButton(Q(text), group), id);
            row->addWidget(r);
            out.push_back(r);
            own_.push_back(r);
            // clicked is not emitted by setChecked(), so filling the buttons from the model does
            // not trigger this handler.
            connect(r, &QRadioButton::clicked, this, [this] {
                (void)DoDataExchange(true);
                UpdateStatus();
            });
        }
        own_.push_back(group);
        return group;
    };
    layout->addWidget(radios("画像生成(&I)：", 2707, {{"カラー画像", 2708}, {"モノクロ画像", 2709}}, kind_));
    auto* filterGroup = radios("カラーフィルタ(&C)：", 2710, {{"自動", 2711}, {"手動", 2712}}, filter_);
    pattern_ = WithControlId(new lumivex::CQorComboBox(filterGroup), kCmbPattern);
    for (CFAPattern p : kPatterns)
        pattern_->addItem(QString::fromStdString(CImgRawToRgbBase::GetDescriptionCFAPattern(p)));
    filterGroup->layout()->addWidget(pattern_);
    own_.push_back(pattern_);
    layout->addWidget(filterGroup);
    layout->addWidget(radios("ハニカム配列の展開方向(&D)：", 2714,
                             {{"水平", 2715}, {"垂直", 2716}, {"水平・垂直", 2717}}, direction_));

    auto* colour = WithControlId(new lumivex::CQorGroupBox(Q("色調整："), this), 2718);
    auto* grid = new QGridLayout(colour);
    static const char* const kCaptions[6] = {"ホワイトバランス調整：", "方式：",       "ホワイトバランス値：",
                                             "最小値減算：",           "ガンマ調整：", "サムネイル色調："};
    for (int i = 0; i < 6; ++i) {
        // Captions take the odd ids and values the even ones: row 0 uses 2719 and 2720, row 5 uses
        // 2729 and 2730.
        grid->addWidget(WithControlId(new lumivex::CQorStatic(Q(kCaptions[i]), colour), 2719 + 2 * i), i, 0);
        state_[std::size_t(i)] = WithControlId(new lumivex::CQorStatic(QString(), colour), 2720 + 2 * i);
        grid->addWidget(state_[std::size_t(i)], i, 1);
    }
    settings_ = WithControlId(new lumivex::CQorButton(Q("設定(&S)..."), colour), kBtnSettings);
    grid->addWidget(settings_, 6, 1, Qt::AlignRight);
    connect(settings_, &QPushButton::clicked, this, [this] { OnSettings(); });
    // settings_ is not listed in own_ itself; as a child of this group box it is disabled along
    // with it.
    own_.push_back(colour);
    layout->addWidget(colour);

    layout->addWidget(MakeOutputPart());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBatchBayerToRgb::~CDlgBatchBayerToRgb() = default;

QString CDlgBatchBayerToRgb::StateText(int index) const {
    return index >= 0 && index < 6 ? state_[std::size_t(index)]->text() : QString();
}

bool CDlgBatchBayerToRgb::DoDataExchange(bool save) {
    // On save, a group with no checked button leaves the value as it was. On load, Qt ignores
    // setChecked(false) on the checked button of an exclusive group, but checking the wanted
    // button clears the old one, so going from 0 to 1 still ends with button 1 alone.
    auto group = [save](std::vector<QRadioButton*>& radios, int& value) {
        for (int i = 0; i < int(radios.size()); ++i) {
            if (save && radios[std::size_t(i)]->isChecked()) value = i;
            if (!save) radios[std::size_t(i)]->setChecked(value == i);
        }
    };
    group(kind_, model_.m_nImage);
    group(filter_, model_.m_nFilter);
    group(direction_, model_.m_nDirect);
    group(modes_, frame_->m_nOutput);
    const CFAPattern fallback = CFAPattern::RGGB;
    if (save)
        model_.m_nFilterManual =
            static_cast<int>(CImgRawToRgbBase::Interface2CFAPattern(pattern_->currentIndex(), fallback));
    else
        pattern_->setCurrentIndex(
            CImgRawToRgbBase::CFAPattern2Interface(static_cast<CFAPattern>(model_.m_nFilterManual), fallback));
    return true;
}

void CDlgBatchBayerToRgb::ShowState() {
    const tagImgRawToRgb_StringState s = model_.GetStringState();
    // The order must follow kCaptions in the constructor, since text i lands beside caption i;
    // index 3, for example, is the minimum subtraction row.
    const std::string* texts[6] = {&s.WBGain, &s.WBGainMethod,   &s.WBGainValue, &s.SubMinCountMethod,
                                   &s.Gamma,  &s.ThumbnailAdjust};
    for (int i = 0; i < 6; ++i) state_[std::size_t(i)]->setText(QString::fromStdString(*texts[i]));
}

bool CDlgBatchBayerToRgb::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    ShowState();
    (void)DoDataExchange(false);
    UpdateStatus();
    return focus;
}

void CDlgBatchBayerToRgb::UpdateRegistry(int bSave, const char* section) {
    // A null section falls back to the Bayer section for the base class only; the model is called
    // without a section either way.
    BatchDialogBase::UpdateRegistry(bSave, section ? section : BayerBatch::kSection);
    // Reads the widgets first so that the latest choices are what the model writes. The check is
    // needed because DoDataExchange() dereferences pattern_.
    if (bSave && pattern_) (void)DoDataExchange(true);
    model_.UpdateRegistry(bSave);
}

void CDlgBatchBayerToRgb::UpdateStatus() {
    // During a run the controls keep the state that was set for it.
    if (frame_->IsProcessing()) return;
    // m_nFilter is 1 for the manual choice, the only one that uses the pattern combo.
    pattern_->setEnabled(model_.m_nFilter == 1);
    settings_->setEnabled(frame_->Targets().GetCount() > 0);
    BatchDialogBase::UpdateStatus();
}

void CDlgBatchBayerToRgb::OnSettings() {
    (void)DoDataExchange(true);
    const int row = frame_->Targets().GetCurSel();
    // With no row selected the image stays null and the first warning below is shown.
    std::shared_ptr<CZylImage> image = row >= 0 ? frame_->Targets().GetImage(row, 1) : nullptr;
    if (!image) {
        (void)ShowMessage("選択した画像が不正です", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!image->IsBayerImage() && !image->IsHoneyCombImage()) {
        (void)ShowMessage("選択した画像は、RAW画像ではありません", MB_OK | MB_ICONWARNING);
        return;
    }
    CDlgBayerToRgbCorrect dialog;
    dialog.SetVmManager(manager_);
    dialog.SetPreviewFile(0);
    // The dialog gets a raw pointer; the local shared_ptr keeps the image alive until exec() has
    // returned.
    dialog.SetZylImage(image.get());
    dialog.SetIsUseThumbnailColor(1);
    dialog.SetRegKey(BayerBatch::kSection);
    dialog.SetDarkCorrect(0);
    // The second argument is the inverse of m_nFilter: automatic, 0, is passed as 1 and manual as
    // 0.
    dialog.SetCFA(static_cast<CFAPattern>(model_.m_nFilterManual), model_.m_nFilter == 0 ? 1 : 0);
    dialog.SetBrightness(model_.m_nImage == 1 ? 1 : 0);
    // The dialog counts directions from 1, so the radio values 0, 1 and 2 are passed as 1, 2 and
    // 3.
    dialog.SetHoneyCombDirect(static_cast<unsigned char>(model_.m_nDirect + 1));
    (void)dialog.exec();
    // The result of exec() is not used; texts and widgets are refreshed from the model however the
    // dialog was closed.
    ShowState();
    (void)DoDataExchange(false);
}

bool CDlgBatchBayerToRgb::RunBatch() {
    if (!model_.Run()) return false;
    // Entries in Results() bring up a warning with the summary, yet the run still counts as done.
    // False is returned only when Run() itself fails, and then without a message here.
    if (!model_.Results().empty()) (void)ShowMessage(model_.Summary(), MB_OK | MB_ICONWARNING);
    return true;
}

void CDlgBatchBayerToRgb::DisableOwn() {
    for (QWidget* w : own_) w->setEnabled(false);
}

// Enables the whole set, pattern_ included; UpdateStatus() has to follow for pattern_ to be greyed
// out again in automatic mode.
void CDlgBatchBayerToRgb::ResumeOwn() {
    for (QWidget* w : own_) w->setEnabled(true);
}

}  // namespace lumivex::bt
