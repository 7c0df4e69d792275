// The image-adjustment panel's control bar and its preset dialog.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/qt/ProcPanel.h"

namespace lumivex::pnl {

namespace {

// Dialog units of the bar's template to pixels.
constexpr double kUnitX = 1.5;
// Widths and heights are rounded separately from positions, so neighbouring controls may meet a
// pixel off. Units(4, 22, 183, 12) gives x 6, y 0, width 275 (274.5 rounded up) and height 16
// (15.6 rounded).
constexpr double kUnitY = 1.3;
// Text length handed to each DDX_Double call of the rows' edits, on reading and on writing alike.
constexpr int kEditLimit = 7;
// The template's top of the adjustments band; the base's buttons sit above.
constexpr int kContentTopUnits = 22;
// Pixel offset of content_ inside the bar. Units() takes kContentTopUnits off each y, so template
// row 22 lands at y 0 of content_, which is y 70 of the bar.
constexpr int kContentTop = 70;
// Right edge of the bands, 4 + 183 units, which is 281 pixels after rounding. The constructor and
// Place() both derive the content width from it.
constexpr int kContentWidthUnits = 187;

// Maps a template rectangle to pixels relative to content_, not to the bar; y has to be given in
// the template's own units, 22 or more, for the control to be visible.
QRect Units(int x, int y, int w, int h) {
    return QRect(int(std::lround(x * kUnitX)), int(std::lround((y - kContentTopUnits) * kUnitY)),
                 int(std::lround(w * kUnitX)), int(std::lround(h * kUnitY)));
}

}  // namespace

// A pair of arrows without a value of its own: the bars connect to stepped, add the steps to their
// own value and write the neighbouring edit themselves.
CQorSpinButton::CQorSpinButton(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFrame(false);
    setReadOnly(true);
    // A click on an arrow leaves the keyboard focus where it was, so an edit being typed in does
    // not emit editingFinished because of it.
    setFocusPolicy(Qt::NoFocus);
}

// deferred_ owns no timer: it gets one function to start timer_, one to stop it and one that
// sends, and timer_ reports back through Expired(). Build() has to run before the resize, because
// it sets grown_, which the width includes.
CDlgPanelProcCtrl::CDlgPanelProcCtrl(QWidget* parent)
    : CDlgPanelCtrlBase("Guide/PanelProc", parent),
      deferred_([this](int ms) { timer_.start(ms); }, [this] { timer_.stop(); }, [this] { SendSlide(); }) {
    setObjectName("DlgPanelProcCtrl");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { deferred_.Expired(); });
    Build();
    // With grown_ at 0 this is 281 + 8 = 289 pixels wide and 70 + 571 = 641 high; 461 is the
    // template's bottom edge in units.
    resize(int(std::lround(kContentWidthUnits * kUnitX)) + grown_ + 8,
           kContentTop + int(std::lround((461 - kContentTopUnits) * kUnitY)));
    // Place() positions the guide browser only while Guide() is true, so the layout is done again
    // after a click on the button as well as on a resize.
    connect(GuideButton(), &QPushButton::clicked, this, [this] { Place(); });
}

// Registers a widget under its template id, which is how the rest of the class finds it. The
// widget stays owned by its Qt parent, and a second widget under the same id would replace the
// first in the map.
void CDlgPanelProcCtrl::Add(int id, QWidget* w) {
    w->setObjectName(QString("Ctrl%1").arg(id));
    controls_[id] = w;
}

// Gives nullptr for an unknown id. Callers cast the result to the concrete widget type without a
// check, so an id must keep the type Build() gave it.
QWidget* CDlgPanelProcCtrl::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Creates the controls and wires them. User input changes working_ and reaches the frame through
// SendDirect() or deferred_, while the plain buttons send a code straight to the frame's Proc().
void CDlgPanelProcCtrl::Build() {
    content_ = new QWidget(this);
    content_->setObjectName("ProcCtrlContent");
    QWidget* c = content_;
    auto place = [&](int id, QWidget* w, QRect r) {
        Add(id, w);
        w->setGeometry(r);
        ThemeText(w);
    };
    place(2200, MakeBand(c, "画像調整"), Units(4, 22, 183, 12));
    place(2201, new QLabel(QString::fromUtf8("ホワイトバランス調整："), c), Units(11, 39, 120, 10));
    balance_ = new QButtonGroup(this);
    const char* radios[3] = {"なし", "最頻値", "平均値"};
    const int radioX[3] = {63, 94, 135};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(radios[i]), c);
        place(2202 + i, r, Units(radioX[i], 51, i == 0 ? 30 : 40, 10));
        // The group ids 0 to 2 are the radio numbers that ReadControls() passes to
        // WhiteBalanceValue() and WriteControls() gets from WhiteBalanceRadio(), so the order of
        // the radios matters.
        balance_->addButton(r, i);
    }
    // idClicked comes from a user's click and not from setChecked(), so WriteControls() can select
    // a radio without starting an adjustment.
    connect(balance_, &QButtonGroup::idClicked, this, [this](int) { SendDirect(21); });
    place(2205, new QLabel(QString::fromUtf8("カラーバランス調整："), c), Units(11, 65, 120, 10));
    // Rows start at 77 units and take 20 each. Thirteen rows end at 337, where the default button
    // is placed, so a longer table would need the fixed positions below moved.
    int y = 77;
    for (const ProcRow& row : ProcRows()) {
        auto* label = new QLabel(QString::fromUtf8(row.label), c);
        place(row.labelId, label, Units(row.colour && row.param <= 3 ? 18 : 11, y + 3, 50, 10));
        auto* slider = new QSlider(Qt::Horizontal, c);
        place(row.sliderId, slider, Units(58, y, 86, 16));
        // The text limit is left to the first exchange, which sets it and
        // starts the box at "0": a box given the limit now would keep its
        // empty text for a value of 0 until its slider moved.
        auto* edit = new QLineEdit(c);
        // Only a click puts the caret into an edit: a focus moved along the
        // chain stays on the sliders and buttons.
        edit->setFocusPolicy(Qt::ClickFocus);
        place(row.editId, edit, Units(146, y + 1, 25, 14));
        auto* spin = new CQorSpinButton(c);
        place(row.spinId, spin, Units(171, y + 1, 9, 14));
        // The lambdas keep this pointer for the life of the bar, so the table behind ProcRows()
        // has to outlive it.
        const ProcRow* r = &row;
        // The order matters: ReadControls() first collects what the edits hold, then the slider's
        // own value replaces this row's, and WriteControls() shows it. Reading after the
        // assignment would bring back the edit's old text. Position 150 stands for 1.50. Sending
        // is left to deferred_, as a drag produces many positions.
        connect(slider, &QSlider::valueChanged, this, [this, r](int pos) {
            if (exchanging_) return;
            auto* p = working_.GetParamInfoPtr(r->param);
            if (!p) return;
            ReadControls();
            p->dCurrent = pos / 100.0;
            WriteControls();
            deferred_.Move(false);
        });
        // Tells deferred_ that the drag has ended, as opposed to the Move(false) of the positions
        // passed on the way.
        connect(slider, &QSlider::sliderReleased, this, [this] { deferred_.Move(true); });
        connect(edit, &QLineEdit::textEdited, this, [this, r] { SendDirect(r->Code()); });
        // Typing is left alone until Return or the focus leaves: a value
        // out of the row's range is then brought into it, and the box and
        // slider show what the adjustment really uses.
        connect(edit, &QLineEdit::editingFinished, this, [this, r] { ClampRow(*r); });
        // Three steps up add 0.03 to what the edit currently reads. The code is sent negative so
        // that SendDirect() takes the value from working_ instead of parsing the freshly written
        // text again.
        connect(spin, &CQorSpinButton::stepped, this, [this, r](int steps) {
            ReadControls();
            if (auto* p = working_.GetParamInfoPtr(r->param)) p->dCurrent += steps / 100.0;
            WriteControls();
            SendDirect(-r->Code());
        });
        y += 20;
    }
    auto button = [&](int id, const char* text, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(text), c);
        place(id, b, r);
        b->setToolTip(id >= 2266 && id <= 2271 ? b->text() : QString());
        return b;
    };
    // These buttons do no work here: the code goes to CPanelProcFrame::Proc(), and before
    // SetFrame() has given the bar a frame a click does nothing.
    connect(button(2258, "デフォルト", Units(120, 337, 60, 14)), &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(37, nullptr, nullptr);
    });
    place(2259, MakeBand(c, "プリセット"), Units(4, 357, 183, 12));
    const int presetX[4] = {8, 43, 78, 113};
    for (int i = 0; i < 4; ++i) {
        const char* const names[4] = {"P1", "P2", "P3", "P4"};
        // Proc() takes a non-const pointer and reads the preset number during the call, so a local
        // copy of the captured index is enough.
        connect(button(2260 + i, names[i], Units(presetX[i], 373, 31, 32)), &QPushButton::clicked, this, [this, i] {
            int index = i;
            if (frame_) (void)frame_->Proc(38, nullptr, &index);
        });
    }
    connect(button(2264, "保存", Units(149, 373, 34, 32)), &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(39, nullptr, nullptr);
    });
    place(2265, MakeBand(c, "保存/編集"), Units(4, 411, 183, 12));
    connect(button(2267, "名前を付けて保存", Units(8, 427, 42, 28)), &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(41, nullptr, nullptr);
    });
    connect(button(2268, "画像ウィンドウで編集", Units(52, 427, 42, 28)), &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(42, nullptr, nullptr);
    });
    connect(button(2270, "コンポジットパネル", Units(141, 427, 42, 28)), &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(45, nullptr, nullptr);
    });
    // Placed outside the bar and never shown, as the bar's layout has no
    // room for them; they act when clicked all the same.
    auto* open = button(2266, "ファイルを開く", Units(408, 427, 42, 28));
    connect(open, &QPushButton::clicked, this, [this] {
        if (frame_) (void)frame_->Proc(43, nullptr, nullptr);
    });
    auto* menu = button(2271, "メニュー", Units(477, 427, 42, 28));
    connect(menu, &QPushButton::clicked, this, [this, menu] {
        // The program's menu opens under the button, at its left edge.
        if (frame_ && frame_->showMenu) frame_->showMenu(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    // An explicitly hidden child stays hidden when its parent is shown, so these two do not appear
    // with the bar.
    for (QPushButton* b : {open, menu}) b->hide();
    // The long captions under the small save and edit buttons get 80% of the normal size. This
    // comes before FitCaptions(), which has to see the final fonts.
    for (auto& [id, w] : controls_)
        if (auto* b = qobject_cast<QPushButton*>(w); b && id >= 2267 && id <= 2270) {
            QFont f = b->font();
            f.setPointSizeF(f.pointSizeF() * 0.8);
            b->setFont(f);
        }
    // The extra width is kept because the constructor and Place() add it to the content width;
    // whatever changes a caption or font belongs above this call.
    grown_ = FitCaptions(content_);
}

// Content gets the left part and the browser the rest. With a width of 600 and grown_ at 0, left
// is 285 and the browser gets 600 - 285 - 4 = 311 pixels; a bar narrower than the content gives it
// 0 instead of a negative width.
void CDlgPanelProcCtrl::Place() {
    // The guide browser fills the part right of the adjustments.
    const int left = int(std::lround(kContentWidthUnits * kUnitX)) + grown_ + 4;
    content_->setGeometry(0, kContentTop, left, std::max(0, height() - kContentTop));
    if (Guide()) GuideBrowser()->setGeometry(left, kContentTop, std::max(0, width() - left - 4), height() - 80);
}

void CDlgPanelProcCtrl::resizeEvent(QResizeEvent* e) {
    CDlgPanelCtrlBase::resizeEvent(e);
    Place();
}

// Copies the radios and edits into working_. The sliders are not read, since their handler has
// already written the moved value into the edit. Rows without a parameter or an edit are skipped.
void CDlgPanelProcCtrl::ReadControls() {
    // checkedId() is -1 while no radio is selected; that counts as the first one.
    if (auto* p = working_.GetParamInfoPtr(0)) p->dCurrent = WhiteBalanceValue(std::max(0, balance_->checkedId()));
    for (const ProcRow& row : ProcRows()) {
        auto* p = working_.GetParamInfoPtr(row.param);
        auto* edit = static_cast<QLineEdit*>(Control(row.editId));
        if (!p || !edit) continue;
        double v = p->dCurrent;
        DDX_Double(true, edit, v, 1, kEditLimit);
        // The parsed number passes through RowInput() before it is stored; WriteControls() uses
        // the same conversion when it compares, so the two have to stay in step.
        p->dCurrent = RowInput(row, v);
    }
}

// Shows working_ in the radios, edits and sliders. It sends nothing to the frame, so callers that
// changed a value follow it with SendDirect() or deferred_.
void CDlgPanelProcCtrl::WriteControls() {
    // Setting a slider emits valueChanged; while this flag is set the slider handler returns at
    // once. Without it each value shown would be taken for a drag and sent.
    exchanging_ = true;
    if (const auto* p = working_.GetParamInfoPtr(0))
        if (auto* b = balance_->button(WhiteBalanceRadio(p->dCurrent))) b->setChecked(true);
    for (const ProcRow& row : ProcRows()) {
        const auto* p = working_.GetParamInfoPtr(row.param);
        auto* edit = static_cast<QLineEdit*>(Control(row.editId));
        auto* slider = static_cast<QSlider*>(Control(row.sliderId));
        if (!p || !edit || !slider) continue;
        // An edit that already reads the value keeps the user's text.
        double shown = p->dCurrent + 1.0;
        // The variable starts one away from the value, so an exchange that left it untouched would
        // count as a difference and the text would be written anew.
        DDX_Double(true, edit, shown, 1, kEditLimit);
        // If the user typed 0.50 and RowInput() gives 0.5 for it, the text stays, which keeps the
        // caret and the trailing zero while typing goes on.
        if (edit->text().isEmpty() || RowInput(row, shown) != p->dCurrent) {
            double v = p->dCurrent;
            DDX_Double(false, edit, v, 1, kEditLimit);
        }
        slider->setValue(SliderPos(p->dCurrent));
    }
    exchanging_ = false;
}

// Replaces working_ with the model's parameters and shows them. The frame calls it after each
// change it makes, so values not yet sent from working_ are lost here. Returns false without a
// frame.
bool CDlgPanelProcCtrl::UpdateParam() {
    if (!frame_) return false;
    working_ = frame_->Model().Params();
    // setRange() can move a slider whose position falls outside the new range, and that would
    // reach the valueChanged handler as if the user had dragged it.
    exchanging_ = true;
    for (const ProcRow& row : ProcRows()) {
        const auto* p = working_.GetParamInfoPtr(row.param);
        auto* slider = static_cast<QSlider*>(Control(row.sliderId));
        // Sliders count in hundredths: a row from 0 to 2.0 gets positions 0 to 200.
        if (p && slider) slider->setRange(int(p->dMin * 100.0), int(p->dMax * 100.0));
    }
    exchanging_ = false;
    // Comes after the ranges, because a slider cuts setValue() down to the range it has at that
    // moment.
    WriteControls();
    EnableControls();
    return true;
}

// Combines three conditions: whether adjusting is allowed, whether the source image has more than
// two planes, and which presets are stored. Without a frame the image counts as absent and the
// preset mask stays 0.
void CDlgPanelProcCtrl::EnableControls() {
    const CZylImage* image = frame_ ? frame_->SourceImage() : nullptr;
    const bool colour = image && !image->IsEmpty() && image->GetPlanes() > 2;
    int mask = 0;
    if (adjust_ && frame_) (void)frame_->Proc(40, nullptr, &mask);
    // ProcControlEnabled() may give no answer for an id; such a control keeps the state it has.
    for (auto& [id, w] : controls_)
        if (const auto on = ProcControlEnabled(id, adjust_, colour, mask)) w->setEnabled(*on);
}

// Runs when an edit is finished. For a row from 0 to 2, a typed 5 becomes 2, is shown and is sent.
// std::clamp needs dMin not to exceed dMax.
void CDlgPanelProcCtrl::ClampRow(const ProcRow& row) {
    if (!frame_ || exchanging_) return;
    ReadControls();
    auto* p = working_.GetParamInfoPtr(row.param);
    if (!p) return;
    const double kept = std::clamp(p->dCurrent, p->dMin, p->dMax);
    // A value already in range returns here, so merely leaving an edit does not start the
    // adjustment again.
    if (kept == p->dCurrent) return;
    p->dCurrent = kept;
    WriteControls();
    SendDirect(-row.Code());
}

void CDlgPanelProcCtrl::UpdatePresetButtons() {
    int mask = 0;
    if (frame_) (void)frame_->Proc(40, nullptr, &mask);
    // Bit i of the mask belongs to button 2260 + i: a mask of 5, binary 101, enables P1 and P3.
    // With adjusting off, all four are disabled.
    for (int i = 0; i < 4; ++i)
        if (auto* b = Control(2260 + i)) b->setEnabled(adjust_ && (mask >> i & 1) != 0);
}

// Answers the frame's notice that the model itself moved the shadow and highlight values. Those
// two are taken from the model and the remaining rows keep what the controls hold; other codes are
// ignored.
int CDlgPanelProcCtrl::OnFrameNotify(int code, void*, void*) {
    if (code != 36 || !frame_) return 0;
    ReadControls();
    const CImgProcAdjustInfo record = frame_->Model().Params();
    for (int i : {ProcFrameModel::kShadowIndex, ProcFrameModel::kHighlightIndex})
        working_.GetParamInfoPtr(i)->dCurrent = record.GetParamInfoPtr(i)->dCurrent;
    WriteControls();
    return 0;
}

// Stores the working values in the model, then sends the code that starts the adjustment. The sign
// of the code tells where the values come from: positive means read the controls first, negative
// means working_ is already right.
void CDlgPanelProcCtrl::SendDirect(int code) {
    if (!frame_ || exchanging_) return;
    // A spin button has already moved the working copy (negative code).
    if (code > 0) ReadControls();
    code = std::abs(code);
    const CImgProcAdjustInfo values = working_;
    // Must come before Proc(): for a single parameter's code the frame hands on no values, so the
    // model works with what was written here.
    frame_->Model().WriteParams([&](CImgProcAdjustInfo& info) { (void)info.SetCurrentAll(&values); });
    (void)frame_->Proc(code, nullptr, nullptr);
}

// The timer's counterpart to SendDirect(): the whole set travels with the code instead of being
// written to the model first. It is sent from slide_, because the frame answers a change with
// UpdateParam(), which overwrites working_.
void CDlgPanelProcCtrl::SendSlide() {
    if (!frame_) return;
    slide_ = working_;
    (void)frame_->Proc(35, nullptr, &slide_);
}

// --- The preset dialog ---

CDlgProcPresetSettings::CDlgProcPresetSettings(CPanelProcFrame* frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    setObjectName("DlgProcPresetSettings");
    setWindowTitle(QString::fromUtf8("プリセット保存"));
    // ask and tell are replaceable functions, so a host can supply its own answers; StorePreset()
    // goes through them and opens no message box itself.
    ask = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    tell = [this](const QString& text) { (void)QMessageBox::information(this, windowTitle(), text); };
    auto* grid = new QGridLayout(this);
    auto* prompt = new QLabel(QString::fromUtf8("登録先を選択してください："), this);
    prompt->setObjectName("Ctrl3200");
    grid->addWidget(prompt, 0, 1, 1, 4);
    // Grid column 0 holds the row captions and columns 1 to 4 the presets, so button i stands
    // above the values of preset i. Rows 2 to 15 are the value rows, and row 16 the closing
    // buttons.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString("P%1").arg(i + 1), this);
        b->setObjectName(QString("Ctrl%1").arg(3201 + i));
        b->setMinimumSize(44, 44);
        grid->addWidget(b, 1, 1 + i);
        connect(b, &QPushButton::clicked, this, [this, i] { StorePreset(i); });
    }
    static const char* const kLabels[14] = {"ホワイトバランス調整：",
                                            "赤：",
                                            "緑：",
                                            "青：",
                                            "セルフフラット：",
                                            "シャドウ：",
                                            "中間調：",
                                            "ハイライト：",
                                            "白飛び：",
                                            "カラー強調：",
                                            "シャープネス：",
                                            "スターシャープ：",
                                            "スターエンハンス：",
                                            "ノイズ低減："};
    // First of four consecutive control ids for each row, in the order of kLabels: row 1 has 3212
    // to 3215. The ids do not rise steadily, as the noise row 3257 stands last. kLabels and
    // PresetTableParams() must keep this same order.
    static const int kFirstField[14] = {3206, 3212, 3217, 3222, 3227, 3232, 3237,
                                        3242, 3247, 3252, 3262, 3267, 3272, 3257};
    for (int r = 0; r < 14; ++r) {
        QString text = QString::fromUtf8(kLabels[r]);
        if (r >= 1 && r <= 3) text = QString::fromUtf8("カラーバランス調整 ") + text;
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, 2 + r, 0);
        for (int p = 0; p < 4; ++p) {
            auto* v = new QLabel("-", this);
            v->setObjectName(QString("Ctrl%1").arg(kFirstField[r] + p));
            v->setAlignment(Qt::AlignCenter);
            v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            v->setMinimumWidth(44);
            grid->addWidget(v, 2 + r, 1 + p);
            values_[std::size_t(r)][std::size_t(p)] = v;
        }
    }
    auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
    close->setObjectName("Ctrl1");
    auto* help = new QPushButton(QString::fromUtf8("ヘルプ(&H)"), this);
    help->setObjectName("Ctrl57670");
    help->setEnabled(false);
    grid->addWidget(close, 16, 2, 1, 2);
    grid->addWidget(help, 16, 4);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
    // Needs the frame and the value labels, so it stands last; without a frame the labels keep
    // their dash.
    ShowPresets();
}

// Both lookups use at(), so a row or preset outside the table throws std::out_of_range, a negative
// one included, since it turns into a huge index.
QString CDlgProcPresetSettings::ValueText(int row, int preset) const {
    return values_.at(std::size_t(row)).at(std::size_t(preset))->text();
}

// Reads the four presets afresh and fills the table column by column. The stored flag goes to
// PresetValueText() along with the number, so an empty preset can be told from one holding 0.
void CDlgProcPresetSettings::ShowPresets() {
    if (!frame_) return;
    for (int p = 0; p < 4; ++p) {
        CImgProcAdjustInfo info;
        const bool stored = frame_->Model().ReadPreset(p, &info);
        for (int r = 0; r < 14; ++r) {
            const int param = PresetTableParams()[std::size_t(r)];
            const auto* v = info.GetParamInfoPtr(param);
            values_[std::size_t(r)][std::size_t(p)]->setText(
                QString::fromStdString(PresetValueText(param, v ? v->dCurrent : 0.0, stored)));
        }
    }
}

// Three outcomes: declining to overwrite ends silently, a successful write refreshes the table,
// and a missing frame, a number outside 0 to 3 or a failed write ends in the message. The texts
// count presets from 1.
void CDlgProcPresetSettings::StorePreset(int index) {
    if (frame_ && index >= 0 && index <= 3) {
        // With a null target ReadPreset() serves purely as the test whether the preset is already
        // stored.
        if (frame_->Model().ReadPreset(index, nullptr) &&
            !ask(QString::fromUtf8("プリセット%1を上書きしますか？").arg(index + 1)))
            return;
        if (frame_->Model().WritePreset(index, true)) {
            ShowPresets();
            return;
        }
    }
    tell(QString::fromUtf8("現在の調整をプリセット%1に保存できませんでした。").arg(index + 1));
}

}  // namespace lumivex::pnl
