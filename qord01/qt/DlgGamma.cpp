/*
 * Edits the monitor correction while the views show its effect. A typed, spun or dragged value
 * changes the model, and UpdateGamma then refreshes the controls, recalculates gamma_, calls the
 * apply_ callback and starts a preview. The preview asks the document's views for one band per
 * step, each step queued on the event loop, with busy_ telling that a pass is under way. OK and
 * Cancel settle the gamma at once but only note endRequest_ while a pass runs; the next step then
 * closes the dialog through Finish.
 */
#include "qord01/qt/DlgGamma.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylColor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRadioButton>
#include <QVBoxLayout>

using lumivex::dlg::GammaModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;
// The views' message for their image's memory allocation policy.
constexpr std::uint32_t kMsgAllocationPolicy = 1209;
// A band redraw that covers the view at once.
constexpr int kWholeBand = 100000;
// A view that never reports its last band stops the redraw here.
constexpr int kMaxBands = 1 << 16;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgGamma::CDlgGamma(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("モニタ補正"));
    auto* layout = new QVBoxLayout(this);
    on_ = WithControlId(new QCheckBox(Q("モニタ補正をする(&M)："), this), kOn);
    layout->addWidget(on_);
    auto* group = WithControlId(new QGroupBox(this), kGroup);
    auto* grid = new QGridLayout(group);
    // Ids and texts pair by position, not by number: green has 1207 and blue 1206.
    const int labelIds[] = {1203, 1204, 1205, 1207, 1206};
    const char* labelTexts[] = {"ガンマ(&G)：", "カラーバランス(&B)：", "赤", "緑", "青"};
    for (int i = 0; i < 5; ++i)
        labels_[std::size_t(i)] = WithControlId(new lumivex::CQorStatic(Q(labelTexts[i]), this), labelIds[i]);
    modes_ = new QButtonGroup(this);
    const char* modeTexts[] = {"黒", "カラー", "白"};
    auto* modeRow = new QHBoxLayout;
    // The index is both the group id and the mode passed to SetMode, and ShowFields looks the
    // button up by it.
    for (int m = 0; m < 3; ++m) {
        auto* b = WithControlId(new QRadioButton(Q(modeTexts[m]), this), kMode[std::size_t(m)]);
        modes_->addButton(b, m);
        modeRow->addWidget(b);
    }
    // Field 0 is the grey gamma; fields 1 to 3 are red, green and blue. The same index serves
    // edit, spin, slider and model.
    for (int f = 0; f < 4; ++f) {
        const auto i = static_cast<std::size_t>(f);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        // Read as typed: a gamma without a number keeps the last one, so
        // OK refuses it rather than apply that without a word.
        lumivex::MarkNumberField(edits_[i], false);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        // Grey runs from 0 to 200 with a tick at 0, 100 and 200; a colour runs from 0 to 255 with
        // ticks 128 apart.
        sliders_[i]->setRange(0, f == GammaModel::kGrey ? 200 : 255);
        sliders_[i]->setTickInterval(f == GammaModel::kGrey ? 100 : 128);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(180);
        QLineEdit* e = edits_[i];
        // textChanged also fires for setText, so the guard keeps ShowFields from feeding its own
        // output back. Text that is no whole number, such as an empty field or a lone minus,
        // leaves the model as it was.
        connect(e, &QLineEdit::textChanged, this, [this, e, f] {
            if (filling_) return;
            bool ok = false;
            const int v = e->text().trimmed().toInt(&ok);
            if (ok) onEdit(f, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, f](int delta, bool) { onSpin(f, delta); });
        connect(sliders_[i], &QSlider::valueChanged, this, [this, f](int pos) {
            if (!filling_) onSlider(f, pos);
        });
    }
    // ALT+G reaches the grey gamma's edit.
    static_cast<QLabel*>(labels_[0])->setBuddy(edits_[0]);
    grid->addWidget(labels_[0], 0, 0);
    grid->addWidget(edits_[0], 0, 1);
    grid->addWidget(spins_[0], 0, 2);
    grid->addWidget(sliders_[0], 0, 3);
    grid->addWidget(labels_[1], 1, 0);
    grid->addLayout(modeRow, 1, 1, 1, 3);
    // The colour labels sit one place further on than their fields, because labels_[1] is the
    // colour balance caption. Red is field 1, uses labels_[2] and goes in grid row 2.
    for (int c = 1; c < 4; ++c) {
        const auto i = static_cast<std::size_t>(c);
        grid->addWidget(labels_[i + 1], c + 1, 0);
        grid->addWidget(edits_[i], c + 1, 1);
        grid->addWidget(spins_[i], c + 1, 2);
        grid->addWidget(sliders_[i], c + 1, 3);
    }
    layout->addWidget(group);
    layout->addWidget(CreateButtonBox(true));
    connect(on_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) onSwitch(on);
    });
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { onMode(id); });
}

CDlgGamma::~CDlgGamma() = default;

// Returns 1 for OK and 2 for any other way out, the same numbers that endRequest_ uses.
int CDlgGamma::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

// Clears the closing request and the busy flag first, so that a dialog opened a second time does
// not start with the state of its last run.
bool CDlgGamma::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    endRequest_ = 0;
    busy_ = false;
    if (gamma_) model_.Init(*gamma_);
    ShowFields();
    EnableControls();
    return focus;
}

void CDlgGamma::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, GammaModel::kSection);
}

// Writes the model to the controls under filling_, since setChecked, setText and setValue would
// otherwise call the edit handlers again.
void CDlgGamma::ShowFields() {
    filling_ = true;
    on_->setChecked(model_.on != 0);
    if (QAbstractButton* b = modes_->button(model_.mode)) b->setChecked(true);
    for (int f = 0; f < 4; ++f) {
        const auto i = static_cast<std::size_t>(f);
        const QString text = QString::number(model_.Value(f));
        // toInt returns 0 on failure, so the flag is needed too: with a value of 0 an empty field
        // would seem to match, and ok being false gets it filled. A text such as 05 reads as 5 and
        // is left alone.
        bool ok = false;
        // A text that already reads as the value stays as typed.
        if (edits_[i]->text().trimmed().toInt(&ok) != model_.Value(f) || !ok) edits_[i]->setText(text);
        sliders_[i]->setValue(model_.SliderPos(f));
    }
    filling_ = false;
}

// The switch itself is not touched here, so the user can turn the correction on again.
void CDlgGamma::EnableControls() {
    const bool on = model_.on != 0;
    for (QWidget* w : labels_) w->setEnabled(on);
    for (QAbstractButton* b : modes_->buttons()) b->setEnabled(on);
    for (std::size_t i = 0; i < 4; ++i) {
        edits_[i]->setEnabled(on);
        spins_[i]->setEnabled(on);
        sliders_[i]->setEnabled(on);
    }
}

void CDlgGamma::Changed() {
    if (apply_) apply_();
}

// The controls are refreshed before the calculation, so they show what the model made of the
// input. Without gamma_ nothing is calculated or applied.
void CDlgGamma::UpdateGamma() {
    ShowFields();
    if (gamma_) {
        model_.Calc(*gamma_);
        Changed();
    }
    StartPreview();
}

void CDlgGamma::onEdit(int field, int value) {
    model_.SetValue(field, value);
    UpdateGamma();
}

void CDlgGamma::onSpin(int field, int delta) {
    model_.OnSpin(field, delta);
    UpdateGamma();
}

void CDlgGamma::onSlider(int field, int pos) {
    model_.OnSlider(field, pos);
    UpdateGamma();
}

// Switching the mode changes which values are shown and starts no preview. Without gamma_ the
// model keeps its mode, and ShowFields checks the old button again.
void CDlgGamma::onMode(int mode) {
    if (gamma_) model_.SetMode(mode, *gamma_);
    ShowFields();
}

// Turning on previews band by band; turning off redraws the views completely before returning.
void CDlgGamma::onSwitch(bool on) {
    model_.on = on ? 1 : 0;
    if (gamma_) {
        gamma_->SetState(model_.on);
        Changed();
    }
    EnableControls();
    if (on)
        StartPreview();
    else
        RedrawAll();
}

// --- Preview ---

void CDlgGamma::StartPreview() {
    if (!doc_) return;
    (void)doc_->NotifyAllocationPolicy();
    // A running pass goes on from the views' new first band.
    if (!busy_) PostStep();
}

// The queued call lets the event loop handle input and painting between bands. With this as its
// context, a step still waiting is dropped if the dialog is destroyed.
void CDlgGamma::PostStep() {
    busy_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Step(); }, Qt::QueuedConnection);
}

void CDlgGamma::Step() {
    // A closing request ends the pass here, whatever bands are left.
    if (endRequest_ || !doc_) {
        busy_ = false;
        if (endRequest_) Finish();
        return;
    }
    bool more = false;
    for (const auto view : doc_->GetViews()) {
        if (!lumivex::msg::is_target(view)) continue;
        CRect band{};
        // The message stands left of the || on purpose: the other way round, one view with more
        // bands would stop the views after it from being asked.
        more = lumivex::msg::send_message(view, lumivex::dcm::WM_REDRAW_NEXT_BAND,
                                          reinterpret_cast<std::uintptr_t>(&band), 0) != 0 ||
               more;
        (void)lumivex::msg::send_message(view, lumivex::dcm::WM_UPDATE_PREVIEW, reinterpret_cast<std::uintptr_t>(&band),
                                         0);
    }
    if (more) {
        PostStep();
        return;
    }
    busy_ = false;
    // A request can also arrive while the messages above are handled; accept and reject saw busy_
    // set then and left the closing to this line.
    if (endRequest_) Finish();
}

// Runs through the bands of one view after another without returning to the event loop. The update
// message goes out before the test for more, so the last band is shown too.
void CDlgGamma::RedrawAll() {
    if (!doc_) return;
    for (const auto view : doc_->GetViews()) {
        if (!lumivex::msg::is_target(view)) continue;
        const auto policy = lumivex::msg::send_message(view, kMsgAllocationPolicy, 0, 0);
        (void)lumivex::msg::send_message(view, lumivex::dcm::WM_REDRAW_BEGIN, kWholeBand, policy != 0 ? 1 : 0);
        for (int n = 0; n < kMaxBands; ++n) {
            CRect band{};
            const bool more = lumivex::msg::send_message(view, lumivex::dcm::WM_REDRAW_NEXT_BAND,
                                                         reinterpret_cast<std::uintptr_t>(&band), 0) != 0;
            (void)lumivex::msg::send_message(view, lumivex::dcm::WM_UPDATE_PREVIEW,
                                             reinterpret_cast<std::uintptr_t>(&band), 0);
            if (!more) break;
        }
    }
}

// Calls the base class directly, because this class's own accept and reject would only note
// another request.
void CDlgGamma::Finish() {
    const int request = endRequest_;
    endRequest_ = 0;
    if (request == 1)
        CQorDialog::accept();
    else
        CQorDialog::reject();
}

void CDlgGamma::accept() {
    // Once a request is noted, further clicks on OK or Cancel do nothing, so the gamma is settled
    // once.
    if (endRequest_) return;
    {
        // Has to exist before the fields are checked, as it is asked afterwards whether one was
        // refused. A refusal leaves the dialog open and gamma_ unaccepted.
        const lumivex::NumberEntryCheck entries;
        lumivex::RefuseNumberFieldsWithoutNumber(this);
        if (entries.Refused()) return;
    }
    if (gamma_) {
        model_.Accept(*gamma_);
        Changed();
    }
    endRequest_ = 1;
    if (!busy_) Finish();
}

// Cancel works on gamma_ alone, and Changed then passes the result on. During a pass the dialog
// stays up until the next step.
void CDlgGamma::reject() {
    if (endRequest_) return;
    if (gamma_) {
        GammaModel::Cancel(*gamma_);
        Changed();
    }
    endRequest_ = 2;
    if (!busy_) Finish();
}
