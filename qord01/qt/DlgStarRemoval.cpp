/*
 * Runs a star separation dialog with four numeric settings, an optional stars-only image and two
 * display options. Control events change the model directly, ShowValues writes the numbers back,
 * and Changed requests a preview where the setting affects it. UpdateStatus enables the dependent
 * controls according to the model. ImageProc hands the image, its source and a title to the model,
 * and the script functions translate the settings to and from text.
 */
#include "qord01/qt/DlgStarRemoval.h"

#include "ValueRows.h"

#include "qordcm/LumivexDocInterface.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

using lumivex::dlg::StarRemovalModel;
namespace rows = lumivex::dlg::rows;

CDlgStarRemoval::CDlgStarRemoval(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(rows::Q("スター分離"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* labels[4] = {"星エッジ検出感度(&E)：", "星輝度しきい値(&B)：", "星マスク拡張サイズ(&S)：",
                             "サンプリング半径(&I)："};
    // Slider bounds for each row, in the order of the labels. The last two rows start at 1, so
    // their sliders cannot reach 0.
    const int lows[4] = {0, 0, 1, 1}, tops[4] = {100, 100, 10, 20};
    for (int w = 0; w < 4; ++w) {
        // Everything about a row follows from w: for w = 2 the grid row is 4 and the control
        // identifiers lie 6 above those of the first row. The identifiers must keep this spacing
        // of three.
        const rows::Row row = rows::AddRow(this, grid, 2 * w, labels[w], "", kEditEdge + 3 * w, kSpinEdge + 3 * w,
                                           kSliderEdge + 3 * w, lows[w], tops[w]);
        edits_[w] = row.edit, sliders_[w] = row.slider;
        // One handler serves all four fields: whichever was typed in, all are read again and Clamp
        // brings the set within its limits before it is shown. The first three are whole numbers,
        // the fourth is a real number.
        connect(row.edit, &QLineEdit::textEdited, this, [this] {
            model_.edgeDetection = rows::ReadInt(edits_[0]);
            model_.brightnessThreshold = rows::ReadInt(edits_[1]);
            model_.maskSize = rows::ReadInt(edits_[2]);
            model_.inpaintRadius = rows::ReadReal(edits_[3]);
            model_.Clamp();
            ShowValues();
            Changed();
        });
        // Spin and Slide are given the row number, so the model must number its settings in the
        // same order as edits_ and sliders_.
        connect(row.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, w](int delta, bool) {
            model_.Spin(w, delta);
            ShowValues();
            Changed();
        });
        connect(row.slider, &QSlider::valueChanged, this, [this, w](int pos) {
            model_.Slide(w, pos);
            ShowValues();
            Changed();
        });
    }
    layout->addLayout(grid);

    auto* group = rows::Named(new lumivex::CQorGroupBox(QString(), this), kGroupStars);
    auto* groupRow = new QHBoxLayout(group);
    createStars_ =
        rows::Named(new lumivex::CQorCheckBox(rows::Q("星のみの画像を生成する(&O)："), group), kCheckCreateStars);
    groupRow->addWidget(createStars_);
    method_ = new QButtonGroup(this);
    const char* methods[2] = {"減算", "アンスクリーン"};
    // The group id becomes model_.method: 0 for subtraction, 1 for unscreen. The order of the
    // texts and of the control identifiers depends on that.
    for (int i = 0; i < 2; ++i) {
        auto* b = rows::Named(new lumivex::CQorRadioButton(rows::Q(methods[i]), group), kRadioSubtract + i);
        method_->addButton(b, i);
        groupRow->addWidget(b);
    }
    // The stars-only image is made only at OK, so these leave the preview.
    connect(createStars_, &QCheckBox::clicked, this, [this](bool on) {
        // The choice of method depends on this option, so the enabling is refreshed at once.
        model_.createStars = on ? 1 : 0;
        UpdateStatus();
    });
    connect(method_, &QButtonGroup::idClicked, this, [this](int id) {
        model_.method = id;
        UpdateStatus();
    });
    layout->addWidget(group);

    showMask_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("マスク表示(&M)"), this), kCheckShowMask);
    overlay_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("元画像を重ねて表示(&N)"), this), kCheckOverlay);
    // Changes both the preview and the availability of the overlay option, hence the two calls.
    connect(showMask_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showMask = on ? 1 : 0;
        UpdateStatus();
        Changed();
    });
    // No other control depends on the overlay, so a new preview is enough.
    connect(overlay_, &QCheckBox::clicked, this, [this](bool on) {
        model_.overlay = on ? 1 : 0;
        Changed();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(showMask_);
    bottom->addWidget(overlay_);
    auto* reset = rows::Named(new lumivex::CQorButton(rows::Q("リセット(&R)"), this), kReset);
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.Reset();
        ShowValues();
        Changed();
    });
    bottom->addWidget(reset);
    layout->addLayout(bottom);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgStarRemoval::~CDlgStarRemoval() = default;

// Reads from the undo copy when it has planes, so a new preview does not start from an image whose
// stars were already removed. The returned pointer is not owned by the caller.
CZylImage* CDlgStarRemoval::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgStarRemoval::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // A history edit opens with the stored settings: the operations' steps
    // carry nothing the dialog takes back.
    ShowValues();
    // Enabling depends on the model's settings, so it is brought in line once before the user can
    // change anything.
    UpdateStatus();
    CZylImage* image = GetImage().get();
    // Only images with an allocation policy other than 0 get an explicit band here; for the rest
    // the preview keeps the band it already has.
    if (image && int(image->GetAllocationPolicy()) != 0) Preview().SetBand(512, 0);
    // Changed does nothing before this point, so filling the controls cannot start a preview.
    opened_ = true;
    return focus;
}

void CDlgStarRemoval::ShowValues() {
    rows::ShowInt(edits_[0], model_.edgeDetection);
    rows::ShowInt(edits_[1], model_.brightnessThreshold);
    rows::ShowInt(edits_[2], model_.maskSize);
    rows::ShowReal(edits_[3], model_.inpaintRadius);
    rows::Place(sliders_[0], model_.edgeDetection);
    rows::Place(sliders_[1], model_.brightnessThreshold);
    rows::Place(sliders_[2], model_.maskSize);
    // The radius is a real number and the slider takes whole positions, so the model converts it;
    // the other three values serve as positions directly.
    rows::Place(sliders_[3], StarRemovalModel::SliderPos(model_.inpaintRadius));
    // The blockers last until the function returns and keep the state changes below from emitting
    // signals. They restore the earlier state by themselves, so there must be no separate
    // unblocking.
    const QSignalBlocker blockStars(createStars_), blockMethod(method_), blockMask(showMask_), blockOver(overlay_);
    createStars_->setChecked(model_.createStars != 0);
    // A method other than 1 selects button 0, so one of the two is chosen even for an unexpected
    // stored value.
    if (QAbstractButton* b = method_->button(model_.method == 1 ? 1 : 0)) b->setChecked(true);
    showMask_->setChecked(model_.showMask != 0);
    overlay_->setChecked(model_.overlay != 0);
}

// The model alone decides what is available; the settings of a disabled control are kept and not
// cleared.
void CDlgStarRemoval::UpdateStatus() {
    for (QAbstractButton* b : method_->buttons()) b->setEnabled(model_.MethodEnabled());
    overlay_->setEnabled(model_.OverlayEnabled());
}

// Guards against a preview before the dialog is filled or when there is no image.
void CDlgStarRemoval::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgStarRemoval::UpdateRegistry(int bSave, const char* /*section*/) {
    // Base and model both use the model's fixed section, whatever name the caller passes.
    CQorPreviewDialog::UpdateRegistry(bSave, StarRemovalModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgStarRemoval::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::StarRemovalCalls real;
    // The document's title is used when there is a document, and the dialog's own title_
    // otherwise.
    return model_.Apply(*GetImage(), Source(), context, final, GetDoc() ? GetDoc()->GetTitle() : title_,
                        calls_ ? *calls_ : real);
}

// These settings are not kept per channel, so the display palette is left alone here.
void CDlgStarRemoval::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgStarRemoval::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base has already been given the parameters at this point; without an image the replay is
    // skipped and 0 is returned.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgStarRemoval::ScriptToCmd(std::string& script, std::string& display) {
    display = StarRemovalModel::ScriptToCmd(script);
}

// Builds the script line first and then derives the readable text from it, so both describe the
// same settings.
int CDlgStarRemoval::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
