/*
 * Removes a chosen colour, such as a blue halo, from an image, with a tolerance and a strength.
 * The colour can be typed, stepped with the spins or picked in the view, and a pick comes in
 * through OnUpdateViewState. A change goes to model_ first, then ShowValues writes it to the
 * fields and sliders while filling_ mutes their handlers, and a preview follows if there is an
 * image. The same model supplies the registry values and the script line used for replay.
 */
#include "qord01/qt/DlgFalseColorCut.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

using lumivex::dlg::FalseColorCutModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 1, kEditChars);
    return v;
}

}  // namespace

CDlgFalseColorCut::CDlgFalseColorCut(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q(FalseColorCutModel::kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* box = new lumivex::CQorGroupBox(Q("除去色(&C)："), this);
    auto* colours = new QGridLayout(box);
    auto* tool = WithControlId(new lumivex::CQorButton(QString(), this), kPickTool);
    tool->setText(Q("除去色取得"));
    tool->setToolTip(Q("除去色取得ツール"));
    colours->addWidget(tool, 0, 0);
    colours->addWidget(new lumivex::CQorStatic(Q("除去色取得ツールで青ハロ・偽色の部分を指定してください。"), this), 0,
                       1, 1, 6);
    connect(tool, &QPushButton::clicked, this, [this] {
        // The view switches to its pick-up tool.
        if (GetDoc()) {
            const auto views = GetDoc()->GetViews();
            // Only the first view is told to switch, and its reply is ignored. The colour is not
            // returned here but fetched later by model_.Pick.
            if (!views.empty()) (void)lumivex::msg::send_message(views.front(), WM_PICKUP_TOOL, 0, 0);
        }
    });
    auto* grid = new QGridLayout;
    const char* captions[] = {"R", "G", "B", "許容範囲(&A)：", "強さ(&W)："};
    // i serves as the Field value and as the index into captions, kEdit, kSpin and edits_, so all
    // of these must keep the same order.
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Field f = static_cast<Field>(i);
        edits_[k] = WithControlId(new lumivex::CQorEdit(this), kEdit[k]);
        edits_[k]->setMaxLength(kEditChars);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), kSpin[k]);
        auto* caption = new lumivex::CQorStatic(Q(captions[i]), this);
        caption->setBuddy(edits_[k]);
        QGridLayout* into = i < 3 ? colours : grid;
        // R, G and B share row 1 of the colour box, starting at columns 0, 3 and 6. Indexes 3 and
        // 4 go to rows 0 and 1 of the lower grid, starting at column 0.
        const int row = i < 3 ? 1 : i - 3, col = i < 3 ? i * 3 : 0;
        into->addWidget(caption, row, col);
        into->addWidget(edits_[k], row, col + 1);
        into->addWidget(spin, row, col + 2);
        QLineEdit* e = edits_[k];
        // e and f are copied into the handlers, so each row keeps its own field after the loop
        // ends.
        connect(e, &QLineEdit::textEdited, this, [this, e, f] { onEdit(f, Read(e)); });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, f](int delta, bool) { onSpin(f, delta); });
    }
    grid->addWidget(new lumivex::CQorStatic(Q("%"), this), 0, 3);
    range_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRange);
    strength_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderStrength);
    for (QSlider* s : {range_, strength_}) {
        // Both sliders work in positions from 0 to 100, and the model converts these to and from
        // its own values.
        s->setRange(0, 100);
        s->setMinimumWidth(200);
    }
    grid->addWidget(range_, 0, 4);
    grid->addWidget(strength_, 1, 4);
    // valueChanged is sent for setValue as well as for dragging. Without the filling_ test,
    // UpdateSlider would feed whole-number positions back and overwrite a finer typed value.
    connect(range_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.OnSliderRange(pos);
        ShowValues();
        if (GetImage()) StartPreView();
    });
    connect(strength_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.OnSliderStrength(pos);
        ShowValues();
        if (GetImage()) StartPreView();
    });
    layout->addWidget(box);
    layout->addLayout(grid);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgFalseColorCut::~CDlgFalseColorCut() = default;

bool CDlgFalseColorCut::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // Applied after the base set-up and before ShowValues, so given parameters replace earlier
    // values and are the ones shown.
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    return focus;
}

void CDlgFalseColorCut::UpdateSlider() {
    filling_ = true;
    range_->setValue(FalseColorCutModel::RangeSliderPos(model_.range));
    strength_->setValue(FalseColorCutModel::StrengthSliderPos(model_.strength));
    filling_ = false;
}

void CDlgFalseColorCut::ShowValues() {
    filling_ = true;
    const double values[5] = {double(model_.colour[0]), double(model_.colour[1]), double(model_.colour[2]),
                              model_.range, model_.strength};
    for (std::size_t i = 0; i < 5; ++i) {
        // A field that already reads as its value is skipped, so a strength typed as "12." stays
        // while the model holds 12. An empty field is filled.
        if (!edits_[i]->text().isEmpty() && Read(edits_[i]) == values[i]) continue;
        // The condition also guards the array: colour[i] is read only for i below 3, and the other
        // two values go through EditText.
        edits_[i]->setText(
            QString::fromStdString(i < 3 ? std::to_string(model_.colour[i]) : lumivex::dlg::EditText("%f", values[i])));
    }
    filling_ = false;
    // UpdateSlider lowers filling_ when it ends, so it is called after the fields are done and not
    // among them.
    UpdateSlider();
}

void CDlgFalseColorCut::onEdit(Field f, double value) {
    // The model may store something other than the typed number, and ShowValues then puts the
    // stored value in the field.
    if (filling_) return;
    model_.OnEdit(f, value);
    ShowValues();
    if (GetImage()) StartPreView();
}

// Steps the model's value and not the text, which is enough because onEdit has already stored what
// was typed.
void CDlgFalseColorCut::onSpin(Field f, int delta) {
    model_.OnSpin(f, delta);
    ShowValues();
    if (GetImage()) StartPreView();
}

void CDlgFalseColorCut::OnUpdateViewState(int /*state*/) {
    // When Pick returns false there is no colour to take over, so the call ends with no refresh
    // and no preview.
    if (!GetImage() || !model_.Pick(*GetImage())) return;
    ShowValues();
    StartPreView();
}

// The same entries serve loading and saving, with bSave passed to each call, so a setting added
// here is covered both ways. The caller's section name is not used.
void CDlgFalseColorCut::UpdateRegistry(int bSave, const char* /*unused*/) {
    const char* section = FalseColorCutModel::kSection;
    CQorPreviewDialog::UpdateRegistry(bSave, section);
    const char* names[] = {"R", "G", "B"};
    for (std::size_t i = 0; i < 3; ++i)
        (void)UpdateReg(section, names[i], 0, model_.colour[i], lumivex::CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(section, "Range", 0.0, model_.range, bSave);
    (void)UpdateReg(section, "Strength", 0.0, model_.strength, bSave);
}

int CDlgFalseColorCut::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is used when it has planes, so moving a slider several times does not remove
    // the colour again from an already treated picture.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    model_.Apply(op_, *GetImage(), source, context, final);
    return 1;
}

void CDlgFalseColorCut::SetScriptParam(std::string& param) {
    // The flag is true for an image with more than two dimensions, and false when there is no
    // image, which is tested first.
    model_.SetScriptParam(param, GetImage() && GetImage()->GetDimension() > 2);
}

int CDlgFalseColorCut::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Without an image the replay is skipped and 0 is returned, whatever the base call gave.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgFalseColorCut::ScriptToCmd(std::string& script, std::string& display) {
    display = FalseColorCutModel::ScriptToCmd(script);
}

int CDlgFalseColorCut::SetCmd() {
    // The line is built from the model's current values, and the display text is then derived from
    // that line, so the two agree.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
