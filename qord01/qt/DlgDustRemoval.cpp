/*
 * Builds the dialog for repairing a selected image area and keeps its three numeric fields, spin
 * buttons and sliders in step with model_, which holds the values. A change in one of these
 * controls goes to the model first, then UpdateValues writes the model's values back to the
 * controls and starts a preview. Messages from the image view report the selection, which enables
 * or disables the fields and OK. ImageProc runs the operation with the model's values, while
 * SetCmd and ScriptProc turn them into a script line and replay one.
 */
#include "qord01/qt/DlgDustRemoval.h"

#include "qorcst/ResScale.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorStyle.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using lumivex::dlg::DustRemovalModel;
using Field = DustRemovalModel::Field;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

Field FieldOf(int i) { return static_cast<Field>(i); }

// The tool buttons' pictures: a dashed rectangle and a dashed ellipse.
QIcon ToolIcon(bool ellipse) {
    // QIcon shrinks a pixmap to the requested size but does not enlarge it, so the picture is
    // drawn larger than the 16-pixel base size.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, ellipse);
    p.setPen(QPen(Qt::black, 2, Qt::DashLine));
    // The outline runs from 3 to 29 across and 5 to 27 down, so the 2-pixel pen stays inside the
    // 32-pixel pixmap.
    const QRect r(3, 5, 26, 22);
    if (ellipse)
        p.drawEllipse(r);
    else
        p.drawRect(r);
    return QIcon(pixmap);
}

}  // namespace

CDlgDustRemoval::CDlgDustRemoval(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("スマート補修"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    lumivex::CResScale scale;
    // The fraction is cut off: a ratio of 1.25 gives 20 pixels, 1.5 gives 24.
    const int side = static_cast<int>(16 * scale.GetRatio(lumivex::LogicalDpiOf(this)));
    boxTool_ = WithControlId(new lumivex::CQorButton(QString(), this), kBoxTool);
    ellipseTool_ = WithControlId(new lumivex::CQorButton(QString(), this), kEllipseTool);
    boxTool_->setIcon(ToolIcon(false));
    ellipseTool_->setIcon(ToolIcon(true));
    for (QPushButton* b : {boxTool_, ellipseTool_}) {
        b->setIconSize(QSize(side, side));
        // Push buttons in a QDialog are auto-default, so without this Enter could press a focused
        // tool button.
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    boxTool_->setToolTip(Q("矩形選択ツール"));
    ellipseTool_->setToolTip(Q("楕円選択ツール"));
    tools->addWidget(
        WithControlId(new QLabel(Q("矩形・楕円選択ツールで画像の\n塗りつぶし対象を指定してください。"), this), kNote),
        1);
    layout->addLayout(tools);
    connect(boxTool_, &QPushButton::clicked, this, [this] { onBoxTool(); });
    connect(ellipseTool_, &QPushButton::clicked, this, [this] { onEllipseTool(); });

    auto* fields = new QGridLayout;
    const char* labels[] = {"サンプリング半径(&I)：", "ぼかし半径(&R)：", "ぼかし強度(&W)："};
    const int ticks[] = {20, 10, 5};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        labels_[i] = WithControlId(new lumivex::CQorStatic(Q(labels[c]), this), kLabel[i]);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        int lo = 0, hi = 0;
        DustRemovalModel::SliderRange(FieldOf(c), lo, hi);
        // The range is set before valueChanged is connected, so a starting value moved into the
        // range does not reach onSlider.
        sliders_[i]->setRange(lo, hi);
        sliders_[i]->setTickInterval(ticks[c]);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(160);
        static_cast<QLabel*>(labels_[i])->setBuddy(edits_[i]);
        fields->addWidget(labels_[i], c, 0);
        fields->addWidget(edits_[i], c, 1);
        fields->addWidget(spins_[i], c, 2);
        fields->addWidget(sliders_[i], c, 3);
        QLineEdit* e = edits_[i];
        // textChanged also fires when the program sets the text, hence the filling_ test. Empty
        // text is ignored so that the user can clear a field and type a new number; otherwise
        // UpdateValues would refill it at once.
        connect(e, &QLineEdit::textChanged, this, [this, e, c] {
            if (filling_ || e->text().isEmpty()) return;
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 0, kEditChars);
            onEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int delta, bool) { onSpin(c, delta); });
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onSlider(c, pos);
        });
    }
    layout->addLayout(fields);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgDustRemoval::~CDlgDustRemoval() = default;

// Looks up the first view at each call instead of storing it, and returns an empty Send when there
// is no document or no view that can receive messages. The lambda holds its own copy of the view
// and sends with both parameters zero.
lumivex::dlg::DustTools::Send CDlgDustRemoval::ViewSend() {
    CLumivexDocInterface* doc = GetDoc();
    if (!doc) return {};
    const auto views = doc->GetViews();
    if (views.empty() || !lumivex::msg::is_target(views.front())) return {};
    const auto view = views.front();
    return [view](std::uint32_t m) -> std::int64_t {
        return static_cast<std::int64_t>(lumivex::msg::send_message(view, m, 0, 0));
    };
}

// Only a finished selection counts; a null selection_ or one in another state reads as false.
bool CDlgDustRemoval::TakeSelected() const {
    return selection_ && selection_->State() == lumivex::dlg::DustSelection::kFinished;
}

bool CDlgDustRemoval::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // selected_ has to be known before the tools open and before UpdateStatus, since both use it.
    selected_ = TakeSelected();
    tools_.Open(selected_, DustRemovalModel::StoredCursorMode(), ViewSend());
    toolsOpen_ = true;
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    UpdateValues(false);
    UpdateStatus();
    // The whole selection in one pass: inpainting the area band by band
    // would fill each band from the unrepaired rest and show another result
    // than OK gives.
    Preview().SetBand(512, 3);
    return focus;
}

// toolsOpen_ pairs each Close with an earlier Open, so a dialog that was never initialised, or is
// destroyed twice, sends no extra Close.
void CDlgDustRemoval::OnDestroy() {
    if (toolsOpen_) {
        tools_.Close(ViewSend());
        toolsOpen_ = false;
    }
    CQorPreviewDialog::OnDestroy();
}

bool CDlgDustRemoval::DoDataExchange(bool save) {
    // Saving needs no step here, because edits reach the model while they are typed.
    if (!save) UpdateValues(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

// Writes all three model values to the controls. filling_ blocks the change signals meanwhile;
// without it the slider's whole-number position would come back through onSlider as a new value.
// It is cleared before the preview starts.
void CDlgDustRemoval::UpdateValues(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Value(FieldOf(int(i)));
        double shown = 0.0;
        // Numbers are compared, not strings, so "2.50" stays as typed when the model holds 2.5. An
        // empty field is always filled, even when the change came from another field.
        if (!edits_[i]->text().isEmpty()) lumivex::DDX_Double(true, edits_[i], shown, 0, kEditChars);
        // A text that already reads as the value stays as typed ("1.").
        if (edits_[i]->text().isEmpty() || shown != v) lumivex::DDX_Double(false, edits_[i], v, 0, kEditChars);
        sliders_[i]->setValue(model_.SliderPos(FieldOf(int(i))));
    }
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

// The tool buttons stay enabled without a selection, because the user needs them to make one.
void CDlgDustRemoval::UpdateStatus() {
    for (std::size_t i = 0; i < 3; ++i) {
        labels_[i]->setEnabled(selected_);
        edits_[i]->setEnabled(selected_);
        spins_[i]->setEnabled(selected_);
        sliders_[i]->setEnabled(selected_);
    }
    if (QWidget* ok = GetDlgItem(IDOK)) ok->setEnabled(selected_);
}

void CDlgDustRemoval::onEdit(int field, double value) {
    model_.OnEdit(FieldOf(field), value);
    UpdateValues(true);
}

void CDlgDustRemoval::onSpin(int field, int delta) {
    model_.OnSpin(FieldOf(field), delta);
    UpdateValues(true);
}

void CDlgDustRemoval::onSlider(int field, int pos) {
    model_.OnSlider(FieldOf(field), pos);
    UpdateValues(true);
}

void CDlgDustRemoval::onBoxTool() { tools_.Choose(0, ViewSend()); }

void CDlgDustRemoval::onEllipseTool() { tools_.Choose(1, ViewSend()); }

lumivex::msg::LRESULT CDlgDustRemoval::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                     lumivex::msg::LPARAM lParam) {
    switch (message) {
        case DustRemovalModel::kMsgPreSelection:
            // A new selection is about to begin, so a finished one is dropped. selected_ and the
            // controls stay as they are until kMsgSetSelection arrives.
            if (TakeSelected()) selection_->Clear();
            return 0;
        case DustRemovalModel::kMsgSetSelection:
            selected_ = TakeSelected();
            UpdateStatus();
            if (selected_) {
                UpdateValues(false);
                // The image goes back to its unprocessed state until the
                // next preview.
                if (IsPreView()) EndPreView();
            }
            return 0;
        default: return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
    }
}

void CDlgDustRemoval::UpdateRegistry(int bSave, const char* /*section*/) {
    // The caller's section name is ignored, so the base class always works with this dialog's own
    // section.
    CQorPreviewDialog::UpdateRegistry(bSave, DustRemovalModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgDustRemoval::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is preferred when it has planes, so that a repeated preview does not build on
    // the previous result in GetImage().
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::DustRemovalCalls real;
    // A final run always fills, whatever selected_ says; a preview fills only with a selection.
    // For example, final 0 without a selection gives 0.
    const int fill = final ? 1 : (selected_ ? 1 : 0);
    // calls_ replaces the standard operations when set. real lives only until this function
    // returns, so Apply must not keep a reference to it.
    return model_.Apply(*GetImage(), source, context, fill, final, calls_ ? *calls_ : real);
}

int CDlgDustRemoval::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgDustRemoval::ScriptToCmd(std::string& script, std::string& display) {
    display = DustRemovalModel::ScriptToCmd(script);
}

int CDlgDustRemoval::SetCmd() {
    // The script line comes first, since the display text is derived from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
