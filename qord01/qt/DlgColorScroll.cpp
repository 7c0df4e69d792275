/*
 * Shifts the red and blue planes of an image along a chosen direction, with a live preview. Edits,
 * spins and sliders write to model_, and ShowValues writes model_ back to them while filling_
 * keeps the widget signals quiet. The pixel work runs in ImageProc on planes_, a copy that must be
 * taken first: OnInitDialog takes it for interactive use and PreScriptProc for a script run.
 */
#include "qord01/qt/DlgColorScroll.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using lumivex::dlg::ColorShiftModel;

namespace {

constexpr int kEditChars = 7;
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

}  // namespace

// Builds one edit, spin and slider per Field from a table, so the rows must stand in the order of
// the Field values.
CDlgColorScroll::CDlgColorScroll(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q(ColorShiftModel::kTitle));
    keys_ = [] { return QGuiApplication::queryKeyboardModifiers(); };
    auto* layout = new QVBoxLayout(this);
    struct Row {
        const char* group;
        const char* caption;
        const char* unit;
        int low, high, tick;
    };
    // A row with a null group goes into the box of the row before it, so the first row needs a
    // group or grid would still be null. A null caption just leaves out the label.
    const Row rows[] = {{"向き(&D)：", nullptr, "度", -18000, 18000, 4500},
                        {"ずれ量：", "赤(&R)：", "ピクセル", -1000, 1000, 200},
                        {nullptr, "青(&B)：", "ピクセル", -1000, 1000, 200}};
    QGridLayout* grid = nullptr;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Field f = static_cast<Field>(i);
        if (rows[i].group) {
            auto* box = new lumivex::CQorGroupBox(Q(rows[i].group), this);
            grid = new QGridLayout(box);
            layout->addWidget(box);
        }
        // Each field takes two grid rows, r for the edit and r + 1 for the slider, so rowCount
        // gives the next free row when a box is shared.
        const int r = grid->rowCount();
        edits_[k] = WithControlId(new lumivex::CQorEdit(this), kEdit[k]);
        edits_[k]->setMaxLength(kEditChars);
        spins_[k] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[k]);
        sliders_[k] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[k]);
        sliders_[k]->setRange(rows[i].low, rows[i].high);
        sliders_[k]->setTickInterval(rows[i].tick);
        sliders_[k]->setTickPosition(QSlider::TicksBelow);
        sliders_[k]->setMinimumWidth(220);
        if (rows[i].caption) {
            auto* caption = new lumivex::CQorStatic(Q(rows[i].caption), this);
            caption->setBuddy(edits_[k]);
            grid->addWidget(caption, r, 0);
        }
        grid->addWidget(edits_[k], r, 1);
        grid->addWidget(spins_[k], r, 2);
        grid->addWidget(new lumivex::CQorStatic(Q(rows[i].unit), this), r, 3);
        grid->addWidget(sliders_[k], r + 1, 0, 1, 4);
        QLineEdit* e = edits_[k];
        // textEdited comes from typing and not from setText, so ShowValues can rewrite the text
        // without ending up here.
        connect(e, &QLineEdit::textEdited, this, [this, e, f] { onEdit(f, Read(e)); });
        connect(spins_[k], &lumivex::CDeltaSpin::deltaPos, this,
                [this, f](int delta, bool shift) { onSpin(f, delta, shift); });
        // valueChanged also fires on setValue, so without the filling_ test a value shown by the
        // program would come back as a slider move.
        connect(sliders_[k], &QSlider::valueChanged, this, [this, f](int pos) {
            if (!filling_) onSlider(f, pos);
        });
    }
    grid->addWidget(new lumivex::CQorStatic(Q("+Shift：10/+Ctrl：0.1"), this), grid->rowCount(), 0, 1, 4);
    auto* autoBox = new lumivex::CQorGroupBox(Q("自動調整："), this);
    auto* autoRow = new QHBoxLayout(autoBox);
    auto* run = WithControlId(new lumivex::CQorButton(Q("実行(&U)"), this), kAuto);
    auto* settings = WithControlId(new lumivex::CQorButton(Q("詳細(&D)"), this), kAutoSettings);
    autoRow->addWidget(run);
    autoRow->addWidget(settings);
    layout->addWidget(autoBox);
    connect(run, &QPushButton::clicked, this, [this] { onAuto(); });
    connect(settings, &QPushButton::clicked, this, [] {
        CPrcAlignSetting setting;
        setting.SetEnableAuto(0);
        (void)setting.Dialog();
    });
    gauge_ = WithControlId(new lumivex::CQorCheckBox(Q("向きを表示(&E)"), this), kGauge);
    connect(gauge_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        model_.displayGauge = on ? 1 : 0;
        if (GetImage()) StartPreView();
    });
    layout->addWidget(gauge_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgColorScroll::~CDlgColorScroll() = default;

bool CDlgColorScroll::OnInitDialog() {
    // Ctrl held while the dialog opens turns on the measurement details that onAuto shows; the key
    // is sampled once, before the base class does its work.
    showDetails_ = keys_ && (keys_() & Qt::ControlModifier);
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    if (!GetImage() || !planes_.Copy(*GetImage())) {
        (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK);
        return focus;
    }
    StartPreView();
    return focus;
}

void CDlgColorScroll::ShowValues() {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        const double v = model_.Get(static_cast<Field>(i));
        // Text that already reads as v is kept, so a typed "1.5" is not turned into "1.50" when
        // another field moves. An empty edit reads as 0 and has to be tested apart, or a zero
        // would stay blank.
        if (Read(edits_[i]) != v || edits_[i]->text().isEmpty())
            edits_[i]->setText(QString::fromStdString(lumivex::dlg::FormatReal("%.2f", v)));
        sliders_[i]->setValue(ColorShiftModel::SliderPos(v));
    }
    gauge_->setChecked(model_.displayGauge != 0);
    filling_ = false;
}

// The edit's own text is left as typed and just the slider follows. It takes model_.Get, the value
// the model kept, rather than the raw input.
void CDlgColorScroll::onEdit(Field f, double value) {
    if (filling_) return;
    model_.OnEdit(f, value);
    filling_ = true;
    sliders_[static_cast<std::size_t>(f)]->setValue(ColorShiftModel::SliderPos(model_.Get(f)));
    filling_ = false;
    if (GetImage()) StartPreView();
}

void CDlgColorScroll::onSpin(Field f, int delta, bool shift) {
    // The text is stored first so that the step starts from the number on screen.
    model_.OnEdit(f, Read(edits_[static_cast<std::size_t>(f)]));
    const Qt::KeyboardModifiers keys = keys_ ? keys_() : Qt::NoModifier;
    // Shift counts whether the signal or the keyboard reports it. OnSpin's result decides about
    // the preview, while the controls are refreshed either way.
    const bool restart = model_.OnSpin(f, delta, keys & Qt::ControlModifier, shift || (keys & Qt::ShiftModifier));
    ShowValues();
    if (restart && GetImage()) StartPreView();
}

void CDlgColorScroll::onSlider(Field f, int pos) {
    model_.OnSlider(f, pos);
    ShowValues();
    if (GetImage()) StartPreView();
}

void CDlgColorScroll::onAuto() {
    double dx[3], dy[3];
    // Measure fills dx and dy for the details text and returns the angle and two shifts; shift[1]
    // and changed[1] are not touched.
    const auto a = planes_.Measure(matcher_, dx, dy);
    model_.angle = a.angle;
    model_.shift[0] = a.red;
    model_.shift[2] = a.blue;
    model_.changed[0] = model_.changed[2] = 1;
    if (showDetails_)
        (void)lumivex::ShowMessage(ColorShiftModel::DetailsText(a, dx, dy),
                                   lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    ShowValues();
    if (GetImage()) StartPreView();
}

void CDlgColorScroll::OnOK() {
    // The flags are set before the base OnOK, so whatever work that starts finds all three marked.
    model_.changed = {1, 1, 1};
    CQorPreviewDialog::OnOK();
}

void CDlgColorScroll::UpdateRegistry(int bSave, const char* /*unused*/) {
    (void)UpdateReg(ColorShiftModel::kSection, "DisplayGauge", 0, model_.displayGauge, lumivex::CRegistry::TYPE_INT,
                    bSave);
    CQorPreviewDialog::UpdateRegistry(bSave, ColorShiftModel::kSection);
}

int CDlgColorScroll::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Starts from the undo image once it has planes, so that repeated previews do not add up;
    // until then the image itself is the source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    const int done = planes_.Apply(model_, *GetImage(), source, context, final);
    if (!done) (void)lumivex::ShowMessage(kNoMemory, lumivex::MB_OK);
    return done;
}

int CDlgColorScroll::PreScriptProc() {
    if (!CQorPreviewDialog::PreScriptProc()) return 0;
    return GetImage() && planes_.Copy(*GetImage()) ? 1 : 0;
}

int CDlgColorScroll::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgColorScroll::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorShiftModel::ScriptToCmd(script);
}

int CDlgColorScroll::SetCmd() {
    // ScriptToCmd reads script_, so the script line has to be built before the display text.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
