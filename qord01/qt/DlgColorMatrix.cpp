/*
 * Edits a 3 by 3 colour matrix with a strength and an optional normalisation, and applies it to
 * the image through a ColorMatrixModel. Cells, spins, slider, presets and text files all change
 * the model; Refresh then shows the whole model again, including row sums and pattern name, and
 * starts a preview on request. During that refill filling_ is true, so that signals raised by code
 * are not handled as input. Matrix cells are numbered row by row from 0 to 8, and the controls,
 * the model and the registry names all rely on that order.
 */
#include "qord01/qt/DlgColorMatrix.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorios/qt/FileNameDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::ColorMatrixModel;

namespace {

constexpr int kEditChars = 7;
constexpr int kStrengthChars = 4;
// The proposed names of the Save button count up while the program runs.
int g_saveCounter = 1;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Writes a value only when the edit does not already read as it. The last two arguments must match
// those of the edit's own textEdited handler, 1 and kEditChars for cells, 0 and kStrengthChars for
// the strength, or the text would be judged by other limits here than when it was typed.
void Show(QLineEdit* e, double v, int negatives, int chars) {
    double shown = 0.0;
    lumivex::DDX_Double(true, e, shown, negatives, chars);
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten; a text that already reads as the value stays as typed.
    if (e->text().isEmpty())
        e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
    else if (shown != v)
        lumivex::DDX_Double(false, e, v, negatives, chars);
}

}  // namespace

CDlgColorMatrix::CDlgColorMatrix(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("マトリクス色彩補正"));
    auto* layout = new QVBoxLayout(this);
    auto* box = WithControlId(new lumivex::CQorGroupBox(Q("行列(&M)："), this), 2112);
    auto* grid = new QGridLayout(box);
    const char* heads[] = {"R", "G", "B"};
    // Each cell takes two grid columns, edit and spin, so the heads stand over columns 1, 3 and 5.
    // Column 0 holds the row label, 7 the equals sign and 8 the sum.
    for (int c = 0; c < 3; ++c) grid->addWidget(new lumivex::CQorStatic(Q(heads[c]), box), 0, 1 + 2 * c);
    grid->addWidget(new lumivex::CQorStatic(Q("和"), box), 0, 8);
    const char* rows[] = {"R：", "G：", "B："};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new lumivex::CQorStatic(Q(rows[r]), box), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // Row 2, column 0 gives 6, which is added to kEditA11 and kSpinA11 for the control
            // ids. Those ids must therefore run consecutively, row by row.
            const int i = r * 3 + c;
            auto* e = WithControlId(new lumivex::CQorEdit(box), kEditA11 + i);
            e->setMaxLength(kEditChars);
            auto* spin = WithControlId(new lumivex::CDeltaSpin(box), kSpinA11 + i);
            edits_[static_cast<std::size_t>(i)] = e;
            grid->addWidget(e, r + 1, 1 + 2 * c);
            grid->addWidget(spin, r + 1, 2 + 2 * c);
            connect(e, &QLineEdit::textEdited, this, [this, e, i] {
                double v = 0.0;
                lumivex::DDX_Double(true, e, v, 1, kEditChars);
                onEdit(i, v);
            });
            // The modifier keys are read inside the lambda, at the moment of the spin step,
            // because the signal does not carry them.
            connect(spin, &lumivex::CDeltaSpin::deltaPos, this,
                    [this, i](int delta, bool) { onSpin(i, delta, KeyModifiers()); });
        }
        grid->addWidget(new lumivex::CQorStatic(Q("="), box), r + 1, 7);
        sums_[static_cast<std::size_t>(r)] = WithControlId(new lumivex::CQorStatic(QString(), box), kSumR + r);
        grid->addWidget(sums_[static_cast<std::size_t>(r)], r + 1, 8);
    }
    layout->addWidget(box);
    pattern_ = WithControlId(new lumivex::CQorStatic(QString(), this), kPatternName);
    layout->addWidget(pattern_);
    normalize_ = WithControlId(new lumivex::CQorCheckBox(Q("和を1.0に正規化(&N)"), this), kCheckNormalize);
    layout->addWidget(normalize_);
    // Refresh sets this box with setChecked, which does not send clicked, so no test of filling_
    // is needed here.
    connect(normalize_, &QCheckBox::clicked, this, [this](bool on) { onNormalize(on); });

    auto* strengthBox = WithControlId(new lumivex::CQorGroupBox(Q("強さ(&S)："), this), 1120);
    auto* srow = new QHBoxLayout(strengthBox);
    strengthSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, strengthBox), kSliderStrength);
    strengthSlider_->setRange(0, 100);
    strength_ = WithControlId(new lumivex::CQorEdit(strengthBox), kEditStrength);
    strength_->setMaxLength(kStrengthChars);
    auto* sspin = WithControlId(new lumivex::CDeltaSpin(strengthBox), kSpinStrength);
    srow->addWidget(strengthSlider_);
    srow->addWidget(strength_);
    srow->addWidget(sspin);
    layout->addWidget(strengthBox);
    // Refresh moves this slider as well; without the test its whole-number position would come
    // back and replace a strength with decimals.
    connect(strengthSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (!filling_) onStrengthSlider(pos);
    });
    connect(strength_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, strength_, v, 0, kStrengthChars);
        onStrengthEdit(v);
    });
    connect(sspin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { onStrengthSpin(delta, KeyModifiers()); });

    auto* files = new QHBoxLayout;
    auto* load = WithControlId(new lumivex::CQorButton(Q("読み込み(&D)..."), this), kButtonLoad);
    auto* save = WithControlId(new lumivex::CQorButton(Q("保存(&V)..."), this), kButtonSave);
    files->addWidget(load);
    files->addWidget(save);
    files->addWidget(WithControlId(new lumivex::CQorStatic(Q("定型パターン(&T)："), this), 2415));
    presets_ = WithControlId(new lumivex::CQorComboBox(this), kComboPattern);
    files->addWidget(presets_, 1);
    layout->addLayout(files);
    layout->addWidget(new lumivex::CQorStatic(Q("+Shift：0.01\n+Ctrl：0.001"), this));
    // The activated signal is sent for user choices only, even when the current entry is picked
    // again. Selecting an entry in OnInitDialog therefore does not load it, while picking the same
    // preset after editing cells does.
    connect(presets_, qOverload<int>(&QComboBox::activated), this, [this](int index) { onPreset(index); });
    const QString filter = Q("テキストファイル(*.txt)|*.txt|");
    // The filter is captured by value because the lambda outlives the constructor's local
    // variable.
    connect(load, &QPushButton::clicked, this, [this, filter] {
        lumivex::CDlgFileDialog dlg(true, "txt", "", 6, filter.toStdString(), this);
        if (dlg.exec() == QDialog::Accepted) (void)LoadFile(dlg.GetPathName());
        // Runs after a cancelled or failed load too, and then shows the model as it stands.
        Refresh(true);
    });
    connect(save, &QPushButton::clicked, this, [this, filter] {
        const std::string name = "colormtx" + std::to_string(g_saveCounter) + ".txt";
        lumivex::CDlgFileDialog dlg(false, "txt", name, 6, filter.toStdString(), this);
        // SaveFile is called only once the dialog is accepted, and the counter rises only if it
        // succeeds. After a cancelled save, colormtx1.txt is proposed again; after a successful
        // one, colormtx2.txt.
        if (dlg.exec() == QDialog::Accepted && SaveFile(dlg.GetPathName())) ++g_saveCounter;
    });
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgColorMatrix::~CDlgColorMatrix() = default;

bool CDlgColorMatrix::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // A folder set in folder_ takes the place of the model's preset folder.
    model_.LoadPresets(*this, folder_.empty() ? ColorMatrixModel::PresetFolder() : folder_);
    // Clearing first keeps the entries from doubling if the dialog is initialised again.
    presets_->clear();
    for (const auto& p : model_.Presets()) presets_->addItem(QString::fromStdString(p.name));
    // A negative result from MatchingPreset becomes entry 0. An empty list is skipped, as it has
    // no entry to select.
    if (presets_->count() > 0) presets_->setCurrentIndex(std::max(model_.MatchingPreset(), 0));
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    Refresh(false);
    return focus;
}

bool CDlgColorMatrix::DoDataExchange(bool save) {
    if (!save) Refresh(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

// Fills all controls from the model, not only the one that changed, since a single action can
// alter other cells, sums and the pattern name. Everything that writes to a control belongs
// between the two assignments to filling_; the preview starts only after the flag is cleared.
void CDlgColorMatrix::Refresh(bool preview) {
    filling_ = true;
    for (int i = 0; i < 9; ++i) Show(edits_[static_cast<std::size_t>(i)], model_.At(i), 1, kEditChars);
    Show(strength_, model_.Strength(), 0, kStrengthChars);
    normalize_->setChecked(model_.Normalize());
    strengthSlider_->setValue(ColorMatrixModel::StrengthSliderPos(model_.Strength()));
    for (int r = 0; r < 3; ++r)
        sums_[static_cast<std::size_t>(r)]->setText(
            QString::fromStdString(ColorMatrixModel::StripZero(model_.RowSum(r))));
    const QString name = QString::fromStdString(model_.PatternName());
    // The label is left alone when the names differ in case only.
    if (name.compare(pattern_->text(), Qt::CaseInsensitive) != 0) pattern_->setText(name);
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgColorMatrix::onEdit(int index, double value) {
    if (filling_) return;
    model_.OnEdit(index, value);
    Refresh(true);
}

void CDlgColorMatrix::onSpin(int index, int delta, unsigned modifiers) {
    model_.OnSpin(index, delta, modifiers);
    Refresh(true);
}

void CDlgColorMatrix::onNormalize(bool on) {
    model_.OnNormalize(on);
    Refresh(true);
}

void CDlgColorMatrix::onStrengthEdit(double value) {
    // Guards against input that arrives while Refresh is writing the strength edit.
    if (filling_) return;
    model_.OnStrengthEdit(value);
    Refresh(true);
}

void CDlgColorMatrix::onStrengthSpin(int delta, unsigned modifiers) {
    model_.OnStrengthSpin(delta, modifiers);
    Refresh(true);
}

void CDlgColorMatrix::onStrengthSlider(int pos) {
    model_.OnStrengthSlider(pos);
    Refresh(true);
}

void CDlgColorMatrix::onPreset(int index) {
    // Qt uses a negative index for no entry, which cannot name a preset.
    if (index < 0) return;
    model_.ChoosePreset(index);
    Refresh(true);
}

bool CDlgColorMatrix::LoadFile(const std::string& path) {
    // The file is read into a copy, and SetMatrix is reached only on success, so a half-filled
    // matrix from a failed read is never stored.
    lumivex::dlg::Matrix9 m = model_.Matrix();
    if (!model_.ReadFile(*this, path, m, true)) return false;
    model_.SetMatrix(m);
    return true;
}

bool CDlgColorMatrix::SaveFile(const std::string& path) { return model_.WriteFile(*this, path); }

void CDlgColorMatrix::UpdateRegistry(int bSave, const char* /*section*/) {
    // The names follow the cell numbering, so names[5], A23, belongs to m[5] and kDefault[5]. A
    // changed order would load saved values into the wrong cells.
    const char* names[] = {"A11", "A12", "A13", "A21", "A22", "A23", "A31", "A32", "A33"};
    lumivex::dlg::Matrix9 m = model_.Matrix();
    for (std::size_t i = 0; i < 9; ++i)
        (void)UpdateReg(ColorMatrixModel::kSection, names[i], ColorMatrixModel::kDefault[i], m[i], bSave);
    int on = model_.Normalize() ? 1 : 0;
    (void)UpdateReg(ColorMatrixModel::kSection, "Normalize", 1, on, lumivex::CRegistry::TYPE_BOOL, bSave);
    double strength = model_.Strength();
    (void)UpdateReg(ColorMatrixModel::kSection, "Strength", 1.0, strength, bSave);
    // UpdateReg works on the local variables in both directions. When saving, they already hold
    // the model's values; only after loading must they be put back into the model.
    if (!bSave) {
        model_.SetMatrix(m);
        model_.SetNormalize(on != 0);
        model_.SetStrength(strength);
    }
    CQorPreviewDialog::UpdateRegistry(bSave, ColorMatrixModel::kSection);
}

int CDlgColorMatrix::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The model gets a null source when there is no undo image with planes.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    (void)model_.Apply(*GetImage(), source, context, final);
    return 1;
}

int CDlgColorMatrix::SetScriptParamOnEdit(std::string& param) {
    // The colour test looks at the undo image first, the same preference as in ImageProc, and a
    // source without colour gives 0 before the base class is asked.
    const auto& source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage();
    if (!source || !source->IsColor()) return 0;
    return CQorPreviewDialog::SetScriptParamOnEdit(param);
}

int CDlgColorMatrix::ScriptProc(std::string& param) {
    // Checked before the parameter goes to the base class, so an image without colour leaves the
    // script state unchanged.
    if (!GetImage() || !GetImage()->IsColor()) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

void CDlgColorMatrix::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorMatrixModel::ScriptToCmd(script);
}

int CDlgColorMatrix::SetCmd() {
    // The display text is built from script_, so the assignment has to come first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
