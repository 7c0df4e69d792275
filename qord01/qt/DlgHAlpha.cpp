/*
 * Corrects solar H-alpha images by a threshold, a brightness and an optional automatic level with
 * its factor. Handlers pass each change to the model and call UpdateValues, which brings all
 * controls into line and may start a preview. filling_ keeps those updates from coming back as
 * user input. PreImageProc prepares levels that ImageProc relies on, and during a script replay
 * ImageProc calls it itself.
 */
#include "qord01/qt/DlgHAlpha.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using lumivex::dlg::HAlphaModel;
using Field = HAlphaModel::Field;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Loop indexes are cast straight to fields, so edits_, spins_ and sliders_ have to keep the order
// of the enumeration.
Field FieldOf(int i) { return static_cast<Field>(i); }

}  // namespace

CDlgHAlpha::CDlgHAlpha(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("太陽Hα画像補正"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    const char* labels[] = {"しきい値(&T)：", "明るさ(&B)："};
    const int labelIds[] = {2144, 2148};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        QLineEdit* e = edits_[i];
        // An empty field is ignored, so the user can clear it and type a new number without the
        // model changing in between.
        connect(e, &QLineEdit::textChanged, this, [this, e, c] {
            if (filling_ || e->text().isEmpty()) return;
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 0, kEditChars);
            onEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int delta, bool) { onSpin(c, delta); });
        // The third field, the level factor, has no slider and no caption in the two tables, so
        // the loop has to stop before using them. Its edit and spin are laid out in the group
        // below.
        if (c == 2) break;
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        // With the tick interval equal to the range, marks appear at 0 and 100 only.
        sliders_[i]->setRange(0, 100);
        sliders_[i]->setTickInterval(100);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(180);
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onSlider(c, pos);
        });
        fields->addWidget(WithControlId(new lumivex::CQorStatic(Q(labels[c]), this), labelIds[c]), c, 0);
        fields->addWidget(edits_[i], c, 1);
        fields->addWidget(spins_[i], c, 2);
        fields->addWidget(sliders_[i], c, 3);
        if (c == 0) fields->addWidget(new lumivex::CQorStatic(Q("%"), this), c, 4);
    }
    layout->addLayout(fields);
    auto* group = WithControlId(new QGroupBox(this), 2155);
    auto* level = new QHBoxLayout(group);
    autoLevel_ = WithControlId(new QCheckBox(Q("自動レベル調整(&A)："), group), kAutoLevel);
    levelText_ = WithControlId(new lumivex::CQorStatic(Q("レベル最大値：  R最大値の"), group), kLevelText);
    timesText_ = WithControlId(new lumivex::CQorStatic(Q("倍"), group), kTimesText);
    level->addWidget(autoLevel_);
    level->addWidget(levelText_);
    // Adding them to this layout makes the group their parent in place of the dialog.
    level->addWidget(edits_[2]);
    level->addWidget(spins_[2]);
    level->addWidget(timesText_);
    level->addStretch(1);
    connect(autoLevel_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) onAutoLevel(on);
    });
    layout->addWidget(group);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgHAlpha::~CDlgHAlpha() = default;

bool CDlgHAlpha::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // Parameters that came with the image replace the model's values, so this comes before the
    // controls are filled.
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    UpdateValues(false);
    Preview().SetBand(100, 0);
    return focus;
}

bool CDlgHAlpha::DoDataExchange(bool save) {
    // Only the direction to the controls needs work: typing, spinning and dragging have already
    // put their values in the model.
    if (!save) UpdateValues(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

// Writes the model to the controls and starts a preview on request. The preview waits until
// filling_ is cleared and needs an image.
void CDlgHAlpha::UpdateValues(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Value(FieldOf(int(i)));
        // Stays 0 for an empty field, which would look equal to a value of 0; the separate test
        // for emptiness below gets the field filled all the same.
        double shown = 0.0;
        if (!edits_[i]->text().isEmpty()) lumivex::DDX_Double(true, edits_[i], shown, 0, kEditChars);
        // A text that already reads as the value stays as typed ("0.").
        if (edits_[i]->text().isEmpty() || shown != v) lumivex::DDX_Double(false, edits_[i], v, 0, kEditChars);
        // There are two sliders for three fields.
        if (i < 2) sliders_[i]->setValue(model_.SliderPos(FieldOf(int(i))));
    }
    autoLevel_->setChecked(model_.autoLevel != 0);
    const bool on = model_.autoLevel != 0;
    // Only the factor's controls follow the check box; threshold and brightness can be changed
    // either way.
    for (QWidget* w : {static_cast<QWidget*>(levelText_), static_cast<QWidget*>(timesText_),
                       static_cast<QWidget*>(edits_[2]), static_cast<QWidget*>(spins_[2])})
        w->setEnabled(on);
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgHAlpha::onEdit(int field, double value) {
    model_.OnEdit(FieldOf(field), value);
    UpdateValues(true);
}

// The model works out the new value from the step, and UpdateValues then carries it to the edit
// and, where there is one, the slider.
void CDlgHAlpha::onSpin(int field, int delta) {
    model_.OnSpin(FieldOf(field), delta);
    UpdateValues(true);
}

void CDlgHAlpha::onSlider(int field, int pos) {
    model_.OnSlider(FieldOf(field), pos);
    UpdateValues(true);
}

void CDlgHAlpha::onAutoLevel(bool on) {
    model_.autoLevel = on ? 1 : 0;
    UpdateValues(true);
}

void CDlgHAlpha::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, HAlphaModel::kSection);
    model_.UpdateRegistry(bSave);
}

// Takes the undo image when it has planes, so that each pass starts from the same pixels instead
// of adding to the last result. Otherwise it returns the current image, which callers here have
// checked for null.
CZylImage* CDlgHAlpha::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// Works out the levels from the whole source before ImageProc uses them; returns 0 without an
// image.
int CDlgHAlpha::PreImageProc(Context* /*context*/, int /*final*/) {
    if (!GetImage()) return 0;
    model_.PrepareLevels(*GetImage(), *Source());
    return 1;
}

int CDlgHAlpha::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Outside a replay the levels must have been prepared before this call. In a replay this line
    // does it, and a failure ends the pass with 0.
    if (replaying_ && !PreImageProc(context, final)) return 0;
    return model_.Apply(*GetImage(), *Source(), context, final);
}

int CDlgHAlpha::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // Set just around the replay and cleared before returning, so later passes do not prepare the
    // levels a second time.
    replaying_ = true;
    const int ok = ReplayImageProc(param);
    replaying_ = false;
    return ok;
}

void CDlgHAlpha::ScriptToCmd(std::string& script, std::string& display) { display = HAlphaModel::ScriptToCmd(script); }

int CDlgHAlpha::SetCmd() {
    script_ = model_.ScriptLine();
    // Builds the display text from the script line stored just before.
    ScriptToCmd(script_, cmdText_);
    return 1;
}
