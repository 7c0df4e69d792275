// The RAW-development panel's control bar.
#include "qorpnl/qt/RawDevCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTextBrowser>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorcim/StoredHistory.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/RawDevFrameCommands.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

constexpr int kContentTop = 70;
// Width of the controls without grown_, which FitCaptions() adds. The positions in Build() are
// pixels within this width.
constexpr int kContentWidth = 280;
// Height of one line. Controls placed by Build() are 2 pixels lower than that by default, which
// leaves the gap between lines.
constexpr int kRow = 22;
constexpr int kEditLimit = 7;

}  // namespace

// Build() comes before the resize, since it sets grown_. Without extra width the bar is 288 pixels
// wide and 70 + 40 * 22 = 950 high. The frame's settings come later, through SetFrame().
CDlgPanelRawDevCtrl::CDlgPanelRawDevCtrl(QWidget* parent) : CDlgPanelCtrlBase("Guide/PanelRawDev", parent) {
    setObjectName("DlgPanelRawDevCtrl");
    SetRunPointSection(RawDevCtrlModel::kRunPointSection);
    warn = [](const std::string& text) { (void)ShowMessage(text, MB_OK | MB_ICONWARNING); };
    Build();
    resize(kContentWidth + grown_ + 8, kContentTop + 40 * kRow);
    connect(GuideButton(), &QPushButton::clicked, this, [this] { Place(); });
}

CDlgPanelRawDevCtrl::~CDlgPanelRawDevCtrl() {
    // The controls go after this bar's members: none of their signals may
    // reach it any more.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// Registers the control under its id and themes it. The id is the key for Control(), for the
// enabling rules in UpdateControls() and for the object name, so it must be unique.
void CDlgPanelRawDevCtrl::Add(int id, QWidget* w) {
    w->setObjectName(QString("Ctrl%1").arg(id));
    controls_[id] = w;
    ThemeText(w);
}

// Id 8 is the close button of the base class, which is not in controls_. An unknown id gives
// nullptr, but most callers use the result unchecked, so the ids they name have to exist.
QWidget* CDlgPanelRawDevCtrl::Control(int id) const {
    if (id == 8) return CloseButton();
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Lays the controls out from top to bottom with a running y, and connects them once they exist.
// The combo boxes stay empty here; LoadValues() fills them.
void CDlgPanelRawDevCtrl::Build() {
    content_ = new QWidget(this);
    content_->setObjectName("RawDevCtrlContent");
    QWidget* c = content_;
    int y = 0;
    const int W = kContentWidth;
    // y is captured by reference, so a control lands on the line that is current when the helper
    // is called; moving a call past an increment of y moves the control.
    auto at = [&](int id, QWidget* w, int x, int width, int height = kRow - 2) {
        Add(id, w);
        w->setGeometry(x, y, width, height);
        return w;
    };
    auto label = [&](int id, const char* text, int x, int width) {
        return static_cast<QLabel*>(at(id, new QLabel(QString::fromUtf8(text), c), x, width));
    };
    auto check = [&](int id, const char* text, int x, int width) {
        return static_cast<QCheckBox*>(at(id, new QCheckBox(QString::fromUtf8(text), c), x, width));
    };
    auto button = [&](int id, const char* text, int x, int width, int height = kRow - 2) {
        return static_cast<QPushButton*>(at(id, new QPushButton(QString::fromUtf8(text), c), x, width, height));
    };
    auto edit = [&](int id, int x, int width) {
        auto* e = new QLineEdit(c);
        e->setMaxLength(kEditLimit);
        e->setFocusPolicy(Qt::ClickFocus);
        return static_cast<QLineEdit*>(at(id, e, x, width));
    };
    auto spin = [&](int id, int x) { return static_cast<CQorSpinButton*>(at(id, new CQorSpinButton(c), x, 14)); };

    at(2100, MakeBand(c, "前処理"), 4, W - 4);
    y += kRow;
    label(2101, "ホット／クールピクセル除去：", 10, W - 20);
    y += kRow;
    const char* unitNames[2] = {"ホットピクセル：", "クールピクセル："};
    // Builds the same group of label, slider, edit and arrows twice, on ids 2102 to 2105 and 2106
    // to 2109. Slider, edit and arrows of a group all work on one model field and keep each other
    // in step.
    for (int k = 0; k < 2; ++k) {
        const int base = k == 0 ? 2102 : 2106;
        label(base, unitNames[k], 16, 90);
        auto* s = static_cast<QSlider*>(at(base + 1, new QSlider(Qt::Horizontal, c), 106, 110));
        s->setRange(0, 100);
        QLineEdit* e = edit(base + 2, 218, 40);
        CQorSpinButton* sp = spin(base + 3, 258);
        // The handlers capture the model's field itself, not the loop's name for it, so they stay
        // valid after Build() returns as long as model_.values is not moved elsewhere.
        double& member = k == 0 ? model_.values.hot : model_.values.cool;
        connect(e, &QLineEdit::textEdited, this, [this, e, s, &member] {
            double v = member;
            DDX_Double(true, e, v, 0, kEditLimit);
            v = RawDevCtrlModel::ClampUnit(v);
            // Typing that does not alter the number, such as a zero added after 0.5, ends here and
            // does not discard developed frames.
            if (v == member) return;
            SetUnit(member, s, v);
            // The edit shows the clamped value only when it was out of range.
            double shown = v;
            DDX_Double(true, e, shown, 0, kEditLimit);
            if (shown != v) {
                exchanging_ = true;
                DDX_Double(false, e, v, 0, kEditLimit);
                exchanging_ = false;
            }
        });
        // Position 37 becomes 0.37. The flag check keeps out positions set by the program, and
        // setting the flag around the edit's update marks that as the program's doing too.
        connect(s, &QSlider::valueChanged, this, [this, e, &member](int pos) {
            if (exchanging_) return;
            const double v = pos / 100.0;
            if (v == member) return;
            member = v;
            exchanging_ = true;
            double shown = v;
            DDX_Double(false, e, shown, 0, kEditLimit);
            exchanging_ = false;
            SettingsChanged();
        });
        connect(s, &QSlider::sliderReleased, this, [this] { SettingsChanged(); });
        connect(sp, &CQorSpinButton::stepped, this, [this, s, e, &member](int steps) {
            // One step is 0.01: two steps up from 0.37 give 0.39. At the end of the range the
            // clamped value equals the old one and nothing happens.
            const double v = RawDevCtrlModel::ClampUnit(member + steps * 0.01);
            if (v == member) return;
            SetUnit(member, s, v);
            exchanging_ = true;
            double shown = v;
            DDX_Double(false, e, shown, 0, kEditLimit);
            exchanging_ = false;
        });
        y += kRow;
    }
    label(2110, "縮緬ノイズ軽減：", 10, W - 20);
    y += kRow;
    check(2111, "クールファイル補正", 16, W - 30);
    y += kRow;
    label(2112, "階調調整：", 10, W - 20);
    y += kRow;
    check(2113, "レベル調整", 16, 110);
    check(2114, "サムネイル色調", 130, 140);
    y += kRow;
    check(2115, "色調整", 16, 110);
    y += kRow;
    check(2116, "オートストレッチを使う", 30, 170);
    button(2117, "設定...", 204, 70);
    y += kRow + 4;
    button(2118, "詳細設定...", 16, 120);
    button(2119, "前処理実行", 150, 124);
    y += kRow + 8;

    at(2120, MakeBand(c, "コンポジット"), 4, W - 4);
    y += kRow;
    label(2121, "処理：", 10, 40);
    // Its entries follow the order of RawDevCtrlModel::Table(), because LoadValues() adds one per
    // record and SelectType() uses the index as the record number.
    auto* type = static_cast<QComboBox*>(at(2122, new QComboBox(c), 56, 140));
    button(2123, "設定...", 204, 70);
    y += kRow;
    label(2124, "方式：", 10, 40);
    auto* method = static_cast<QComboBox*>(at(2125, new QComboBox(c), 56, 218));
    y += kRow;
    label(2126, "しきい値：", 16, 70);
    QLineEdit* threshold = edit(2127, 90, 50);
    CQorSpinButton* thresholdSpin = spin(2128, 140);
    label(2129, "σ以上", 160, 60);
    // Placed on the same line as the threshold controls above; ShowThresholdOrCount() makes one of
    // the two groups visible.
    label(2130, "加算：", 16, 70);
    QLineEdit* count = edit(2131, 90, 50);
    CQorSpinButton* countSpin = spin(2132, 140);
    label(2133, "枚", 160, 60);
    y += kRow + 2;
    // The frame is created before the check boxes inside it, so that they lie above it and receive
    // the clicks. Three lines and 4 pixels make 70.
    static_cast<QLabel*>(at(2134, new QLabel(c), 8, W - 8, 3 * kRow + 4))->setFrameStyle(QFrame::Box);
    y += 2;
    check(2135, "自動位置合わせ：", 16, 150);
    y += kRow;
    check(2136, "回転を計算", 30, 100);
    check(2137, "スカイを減算", 134, 110);
    y += kRow;
    check(2138, "余白をトリミング", 30, 150);
    y += kRow + 4;
    // Again a frame created ahead of its contents, two lines and 4 pixels high, that is 48.
    static_cast<QLabel*>(at(2139, new QLabel(c), 8, W - 8, 2 * kRow + 4))->setFrameStyle(QFrame::Box);
    y += 2;
    check(2140, "ガイド状態で選別：", 16, 150);
    y += kRow;
    label(2141, "上限値：", 30, 60);
    QLineEdit* limit = edit(2142, 90, 50);
    CQorSpinButton* limitSpin = spin(2143, 140);
    y += kRow + 4;
    button(2144, "詳細設定...", 16, 120);
    QPushButton* run = button(2145, "実行", 150, 124, kRow + 6);
    // The helper has already given the button the default theme text, so its own colour has to be
    // set after that.
    ThemeText(run, QColor(0x70, 0xD8, 0x70));
    y += kRow + 14;

    at(2146, MakeBand(c, "コンポジット済み画像"), 4, W - 4);
    y += kRow;
    list_ = new CRawDevResultListBox(c);
    at(2147, list_, 8, W - 8, 5 * kRow);
    y += 5 * kRow + 6;
    at(2148, MakeBand(c, "保存/編集"), 4, W - 4);
    y += kRow + 2;
    const struct {
        int id;
        const char* text;
    } icons[] = {{2149, "名前を付けて保存"},
                 {2150, "画像ウィンドウで編集"},
                 {2151, "画像調整パネル"},
                 {2152, "画像調整パネルに戻る"},
                 {2153, "メニュー"}};
    // Five buttons of 50 pixels, 54 apart, start at 8, 62, 116, 170 and 224, so the last ends at
    // 274, inside the content width.
    int x = 8;
    for (const auto& i : icons) {
        QPushButton* b = button(i.id, i.text, x, 50, 40);
        b->setToolTip(b->text());
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 0.6);
        b->setFont(f);
        x += 54;
        // The id is captured by value, as the table it comes from ends with this function.
        connect(b, &QPushButton::clicked, this, [this, id = i.id] { HandOver(id); });
    }
    // These three act on a selected result, so they start disabled; UpdateControls() enables them
    // when a row is selected.
    for (int id : {2149, 2150, 2151}) Control(id)->setEnabled(false);

    // The check boxes that change the development.
    for (int id : {2111, 2113, 2114, 2115, 2116})
        connect(static_cast<QCheckBox*>(Control(id)), &QCheckBox::clicked, this, [this] {
            if (exchanging_) return;
            // Exchange() reads all controls at once, so the old values are kept to see whether one
            // of these five changed. Without a difference the developed frames are left alone.
            const RawDevCtrlValues before = model_.values;
            Exchange(true);
            const RawDevCtrlValues& v = model_.values;
            if (v.coolFile == before.coolFile && v.levelAdjust == before.levelAdjust &&
                v.thumbnailTone == before.thumbnailTone && v.colorAdjust == before.colorAdjust &&
                v.useAutoStretch == before.useAutoStretch)
                return;
            UpdateControls();
            SettingsChanged();
        });
    // The box decides which controls below it can be used, so they are refreshed at once. It does
    // not call SettingsChanged(), so the developed frames stay.
    connect(static_cast<QCheckBox*>(Control(2135)), &QCheckBox::clicked, this, [this] {
        Exchange(true);
        UpdateControls();
    });
    connect(static_cast<QCheckBox*>(Control(2140)), &QCheckBox::clicked, this, [this] {
        Exchange(true);
        UpdateControls();
        // The file lists ask Proc20() for the guide selection while painting, so they have to be
        // redrawn for the new choice to show.
        if (frame_ && frame_->Files()) frame_->Files()->RefreshFiles(true);
    });
    // The one box that is written to the registry as soon as it is clicked; the others wait until
    // the values are stored.
    connect(static_cast<QCheckBox*>(Control(2137)), &QCheckBox::clicked, this, [this](bool on) {
        model_.values.skySubtract = on;
        (void)CRegistry::Write(RawDevCtrlModel::kRunPointSection, "PanelSkySubtract", on ? 1 : 0, CRegistry::TYPE_BOOL);
    });
    for (int id : {2136, 2138})
        connect(static_cast<QCheckBox*>(Control(id)), &QCheckBox::clicked, this, [this] { Exchange(true); });

    // Filling the combo box emits this signal as well. The flag separates that from a choice of
    // the user's, which has to switch the kind and its method list.
    connect(type, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!exchanging_) SelectType(index);
    });
    connect(method, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!exchanging_) SelectMethod(index);
    });

    // The threshold is limited when editing ends, not during typing, so that a half-typed number
    // is not altered. The value is then written back in the exchange's own form.
    connect(threshold, &QLineEdit::editingFinished, this, [this, threshold] {
        double v = model_.values.threshold;
        DDX_Double(true, threshold, v, 1, kEditLimit);
        model_.values.threshold = RawDevCtrlModel::ClampThreshold(v);
        DDX_Double(false, threshold, model_.values.threshold, 1, kEditLimit);
    });
    connect(thresholdSpin, &CQorSpinButton::stepped, this, [this, threshold](int steps) {
        // The key state is asked for at the moment of the step, since the signal carries just the
        // number of steps; ThresholdStep() chooses the step size from it.
        const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
        model_.values.threshold = RawDevCtrlModel::ThresholdStep(model_.values.threshold, steps, shift);
        DDX_Double(false, threshold, model_.values.threshold, 1, kEditLimit);
    });
    // Both the edit and the arrows end here. The limit depends on the number of checked light
    // frames at this moment, so it is asked for on each use.
    auto clampCount = [this, count](int v) {
        model_.values.addCount = RawDevCtrlModel::ClampCount(v, CheckedLights());
        DDX_Int(false, count, model_.values.addCount, 0, kEditLimit);
    };
    connect(count, &QLineEdit::editingFinished, this, [this, count, clampCount] {
        int v = model_.values.addCount;
        DDX_Int(true, count, v, 0, kEditLimit);
        clampCount(v);
    });
    connect(countSpin, &CQorSpinButton::stepped, this,
            [this, clampCount](int steps) { clampCount(model_.values.addCount + steps); });
    // Unlike the threshold, the limit takes effect with each key, so the lists follow the typing.
    connect(limit, &QLineEdit::textEdited, this, [this, limit] {
        DDX_Double(true, limit, model_.values.guideLimit, 0, kEditLimit);
        if (frame_ && frame_->Files()) frame_->Files()->RefreshFiles(true);
    });
    connect(limitSpin, &CQorSpinButton::stepped, this, [this, limit](int steps) {
        const double v = RawDevCtrlModel::GuideLimitStep(model_.values.guideLimit, steps);
        if (v == model_.values.guideLimit) return;
        model_.values.guideLimit = v;
        DDX_Double(false, limit, model_.values.guideLimit, 0, kEditLimit);
        if (frame_ && frame_->Files()) frame_->Files()->RefreshFiles(true);
    });

    // The dialog functions are members read at the click, so the host may set them after the bar
    // is built. The first two open without storing the bar's values; the composite dialog has them
    // stored first, so that it shows what the bar shows.
    connect(static_cast<QPushButton*>(Control(2117)), &QPushButton::clicked, this,
            [this] { SettingsDialog(autoStretchDialog, false); });
    connect(static_cast<QPushButton*>(Control(2118)), &QPushButton::clicked, this,
            [this] { SettingsDialog(devSettingsDialog, false); });
    connect(static_cast<QPushButton*>(Control(2144)), &QPushButton::clicked, this,
            [this] { SettingsDialog(cmpSettingsDialog, true); });
    connect(static_cast<QPushButton*>(Control(2123)), &QPushButton::clicked, this, [this] {
        // The moving-object dialog keeps its own settings.
        if (metcalfDialog) (void)metcalfDialog(this);
    });
    connect(run, &QPushButton::clicked, this, [this] { Run(false); });
    connect(static_cast<QPushButton*>(Control(2119)), &QPushButton::clicked, this, [this] { Run(true); });

    // The list box leaves deletion to the bar, because the files, bitmaps and paths have to go
    // together with the row.
    list_->deleteResults = [this](int index) { DeleteResults(index); };
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { OnResultSelected(row); });
    grown_ = FitCaptions(content_);
}

// With a width of 700 and grown_ at 0 the browser starts at 288 and gets 700 - 280 - 12 = 408
// pixels; a bar too narrow for it gives 0, not a negative width.
void CDlgPanelRawDevCtrl::Place() {
    const int content = kContentWidth + grown_;
    content_->setGeometry(0, kContentTop, content + 4, std::max(0, height() - kContentTop));
    if (Guide())
        GuideBrowser()->setGeometry(content + 8, kContentTop, std::max(0, width() - content - 12), height() - 80);
}

void CDlgPanelRawDevCtrl::resizeEvent(QResizeEvent* e) {
    CDlgPanelCtrlBase::resizeEvent(e);
    Place();
}

void CDlgPanelRawDevCtrl::showEvent(QShowEvent* e) {
    // What can be used depends on the frame's file pane and on the functions the host has set, and
    // these may have changed while the bar was hidden.
    CDlgPanelCtrlBase::showEvent(e);
    UpdateControls();
}

// Starts a new session. finished_ is cleared so that Finish() will store again, and the remembered
// choices are read before LoadValues() shows the model.
void CDlgPanelRawDevCtrl::SetFrame(CPanelRawDevFrame* frame) {
    frame_ = frame;
    finished_ = false;
    model_.ReadRemembered();
    LoadValues();
}

// Settings to model to controls. Without a frame the last stored_ is used again.
void CDlgPanelRawDevCtrl::LoadValues() {
    if (frame_) stored_ = StoredOf(frame_->Settings());
    // The kind and method the stored composite describes: no kind selected
    // and no methods listed when it matches no record.
    model_.Load(stored_);
    // clear(), addItem() and setCurrentIndex() all can emit currentIndexChanged. Without the flag
    // SelectType() would run in the middle of the filling and write a choice back to the frame.
    exchanging_ = true;
    auto* type = static_cast<QComboBox*>(Control(2122));
    type->clear();
    for (const DisposeTypeRecord& r : RawDevCtrlModel::Table()) type->addItem(QString::fromUtf8(r.name));
    type->setCurrentIndex(model_.SelectedRecord());
    FillMethods();
    exchanging_ = false;
    Exchange(false);
    UpdateControls();
}

// Rebuilds the method list for the model's current kind. The caller has to set exchanging_ around
// it, as LoadValues() and SelectType() do, or SelectMethod() would be called for the intermediate
// indexes.
void CDlgPanelRawDevCtrl::FillMethods() {
    auto* method = static_cast<QComboBox*>(Control(2125));
    method->clear();
    for (const std::string& name : model_.MethodNames()) method->addItem(QString::fromStdString(name));
    method->setCurrentIndex(model_.MethodPosition());
}

// Puts method and alignment into the frame's settings at once when the choice changes; the other
// values wait for StoreParameters().
void CDlgPanelRawDevCtrl::StoreMethod() {
    if (!frame_) return;
    CImgRawDevCompositParam& c = frame_->Settings().compositInfo.param;
    c.nMethod = stored_.method;
    c.nPosAlign = stored_.posAlign;
}

// Moves all values in one direction: true reads the controls into the model, false shows the
// model. It clears exchanging_ at its end, so a caller that still needs the flag has to set it
// again afterwards.
void CDlgPanelRawDevCtrl::Exchange(bool save) {
    RawDevCtrlValues& v = model_.values;
    exchanging_ = true;
    auto box = [&](int id, int& member) {
        auto* b = static_cast<QCheckBox*>(Control(id));
        if (save)
            member = b->isChecked() ? 1 : 0;
        else
            b->setChecked(member != 0);
    };
    box(2111, v.coolFile);
    box(2113, v.levelAdjust);
    box(2114, v.thumbnailTone);
    box(2115, v.colorAdjust);
    box(2116, v.useAutoStretch);
    box(2135, v.autoAlign);
    box(2136, v.calcRotate);
    box(2137, v.skySubtract);
    box(2138, v.cropping);
    box(2140, v.guideSelect);
    auto real = [&](int id, double& member, int negatives) {
        DDX_Double(save, static_cast<QLineEdit*>(Control(id)), member, negatives, kEditLimit);
    };
    real(2104, v.hot, 0);
    real(2108, v.cool, 0);
    // The threshold and the other numbers pass different negatives arguments to DDX_Double; the
    // handlers in Build() use the same ones for the same edits.
    real(2127, v.threshold, 1);
    real(2142, v.guideLimit, 0);
    DDX_Int(save, static_cast<QLineEdit*>(Control(2131)), v.addCount, 0, kEditLimit);
    // Reading limits the numbers in the model but leaves the texts as typed; a following
    // Exchange(false) shows the limited values. The sliders are written and not read, as the edits
    // carry the same numbers.
    if (save) {
        v.hot = RawDevCtrlModel::ClampUnit(v.hot);
        v.cool = RawDevCtrlModel::ClampUnit(v.cool);
        v.threshold = RawDevCtrlModel::ClampThreshold(v.threshold);
        v.addCount = RawDevCtrlModel::ClampCount(v.addCount, CheckedLights());
    } else {
        static_cast<QSlider*>(Control(2103))->setValue(int(v.hot * 100.0));
        static_cast<QSlider*>(Control(2107))->setValue(int(v.cool * 100.0));
    }
    exchanging_ = false;
}

// Stores the value, moves the slider silently and reports the change. Callers compare first, as
// this discards the developed frames even for an equal value. The edit is left to the caller.
void CDlgPanelRawDevCtrl::SetUnit(double& member, QSlider* slider, double value) {
    member = value;
    exchanging_ = true;
    slider->setValue(int(value * 100.0));
    exchanging_ = false;
    SettingsChanged();
}

// Tells the frame that light frames developed with the earlier settings no longer count. Callers
// have to update the model first, and without a frame this does nothing.
void CDlgPanelRawDevCtrl::SettingsChanged() {
    if (frame_) (void)frame_->Proc(RawDevFrameCommands::kDiscardLights, nullptr, nullptr);
}

void CDlgPanelRawDevCtrl::SelectType(int record) {
    // An emptied combo box reports -1, and the index goes straight into the record table.
    if (record < 0 || record >= int(RawDevCtrlModel::Table().size())) return;
    // The kind's method list and its remembered position.
    Exchange(true);
    // The controls were read just above, so edits still on the bar are in the model before the
    // kind changes. SelectRecord() updates stored_ too, from which StoreMethod() then writes.
    const bool changed = model_.SelectRecord(record, stored_);
    exchanging_ = true;
    FillMethods();
    exchanging_ = false;
    StoreMethod();
    // Shows the values again after the switch; UpdateControls() follows because the usable
    // controls depend on the kind.
    Exchange(false);
    UpdateControls();
    if (changed) SettingsChanged();
}

// Follows the same order as SelectType(), except that the list of methods stays and so needs no
// refilling.
void CDlgPanelRawDevCtrl::SelectMethod(int position) {
    if (position < 0) return;
    Exchange(true);
    const bool changed = model_.SelectMethod(position, stored_);
    StoreMethod();
    Exchange(false);
    UpdateControls();
    if (changed) SettingsChanged();
}

// The two groups share a line, four consecutive ids each, so exactly one is visible at a time.
void CDlgPanelRawDevCtrl::ShowThresholdOrCount() {
    const bool threshold = model_.ThresholdShown();
    for (int id = 2126; id <= 2129; ++id) Control(id)->setVisible(threshold);
    for (int id = 2130; id <= 2133; ++id) Control(id)->setVisible(!threshold);
}

void CDlgPanelRawDevCtrl::UpdateControls() {
    const bool pane = frame_ && frame_->RawFile();
    for (auto& [id, w] : controls_) {
        // The list, the five hand-over buttons and the bands are not in the model's rules: the
        // list and the buttons are set below and the bands stay as they are.
        if (id == 2147 || (id >= 2149 && id <= 2153) || id == 2100 || id == 2120 || id == 2146 || id == 2148) continue;
        w->setEnabled(model_.Enabled(id, busy_, pane));
    }
    if (QWidget* close = Control(8)) close->setEnabled(!busy_);
    list_->setEnabled(!busy_);
    // A row can be current without being selected, and LoadSelectedResult() refuses such a row, so
    // the buttons require both.
    const bool selected = list_->currentRow() >= 0 && !list_->selectedItems().isEmpty();
    for (int id : {2149, 2150, 2151}) Control(id)->setEnabled(!busy_ && selected && frame_);
    Control(2152)->setEnabled(!busy_ && frame_ && frame_->panelChange);
    // The program's panel menu needs the main window's answer.
    Control(2153)->setEnabled(!busy_ && frame_ && frame_->showMenu);
    ShowThresholdOrCount();
}

// Gives 0 without a frame or file pane, and also turns a negative count into 0, so the result can
// serve as an upper limit.
int CDlgPanelRawDevCtrl::CheckedLights() const {
    return frame_ && frame_->RawFile() ? std::max(0, frame_->RawFile()->GetFileCount(kLight, true)) : 0;
}

// Expects the model to hold the bar's values already: its three callers run Exchange(true) before
// it. The values are laid over the frame's current settings and written back.
void CDlgPanelRawDevCtrl::StoreParameters() {
    std::vector<bool> lightsRaw;
    if (model_.SelectedType() == 3 && frame_ && frame_->RawFile()) {
        const ImageFileListModel& m = frame_->RawFile()->List(kLight)->Model();
        // One entry per checked light frame, telling whether its file is RAW. With three files of
        // which the second is unchecked, the vector has two entries. For other kinds it stays
        // empty.
        for (int i = 0; i < m.GetCount(); ++i)
            if (m.Item(i).checked) lightsRaw.push_back(CZylImageIO::IsRawFile(m.Item(i).path));
    }
    // What the settings dialogs changed stays.
    if (frame_) stored_ = StoredOf(frame_->Settings());
    model_.Store(stored_, lightsRaw);
    if (frame_) ApplyStored(stored_, frame_->Settings());
    // Storing may have adjusted values in the model, so the controls are brought in line with it.
    Exchange(false);
}

// Answers with the guide switch and its limit; either pointer may be null when the caller does not
// want that value. It reads two controls directly where Exchange() would read and limit all of
// them on each repaint.
bool CDlgPanelRawDevCtrl::Proc20(void* first, void* second) {
    // Only the two guide controls: the lists ask while they paint.
    model_.values.guideSelect = static_cast<QCheckBox*>(Control(2140))->isChecked() ? 1 : 0;
    DDX_Double(true, static_cast<QLineEdit*>(Control(2142)), model_.values.guideLimit, 0, kEditLimit);
    if (first) *static_cast<bool*>(first) = model_.values.guideSelect != 0;
    if (second) *static_cast<double*>(second) = model_.values.guideLimit;
    return true;
}

// Returns 1 for a notice that was taken and 0 for an unknown code or a missing argument that the
// code needs.
int CDlgPanelRawDevCtrl::OnFrameNotify(int code, void* out, void* data) {
    switch (code) {
        case RawDevFrameCommands::kAdded:
            if (data && *static_cast<const int*>(data) >= 0) UpdateControls();
            return 1;
        case RawDevFrameCommands::kShow: return 1;
        case RawDevFrameCommands::kClearResultSelection:
            list_->clearSelection();
            // Clearing the selection leaves the current row in place, so that is reset separately;
            // otherwise choosing the same row again would not count as a change.
            list_->setCurrentRow(-1, QItemSelectionModel::Clear);
            UpdateControls();
            return 1;
        case RawDevFrameCommands::kAddResult:
            if (!out || !data) return 0;
            // In spite of its name, out is an input here and carries the file's path, while data
            // carries the text for the list.
            AddResult(*static_cast<const std::string*>(out), *static_cast<const std::string*>(data));
            return 1;
        case RawDevFrameCommands::kCountResults:
            if (!data) return 0;
            *static_cast<int*>(data) = list_->count();
            return 1;
        default: return 0;
    }
}

// Stores the bar's values, then hands the run to the frame. The settings have to be in the frame's
// records before Proc() starts, and busy_ keeps the controls disabled for as long as the call
// lasts.
void CDlgPanelRawDevCtrl::Run(bool developOnly) {
    if (!frame_) return;
    Exchange(true);
    if (!developOnly) (void)CRegistry::Write(RawDevCtrlModel::kRunPointSection, "RunPoint", 1, CRegistry::TYPE_INT);
    StoreParameters();
    busy_ = true;
    UpdateControls();
    // What counts is whether a pointer is passed: a non-null first argument asks for development
    // alone, null for the whole run.
    int one = 1;
    (void)frame_->Proc(RawDevFrameCommands::kRun, developOnly ? &one : nullptr, nullptr);
    busy_ = false;
    UpdateControls();
}

void CDlgPanelRawDevCtrl::SettingsDialog(const std::function<bool(QWidget*)>& dialog, bool storeFirst) {
    if (!frame_ || !dialog) return;
    // The composite dialog works on the frame's records, so the bar's values have to be there
    // before it opens.
    if (storeFirst) {
        Exchange(true);
        StoreParameters();
    }
    // The dialogs work on the frame's records; an accepted one may have
    // changed what the developed frames were made with. The bar's own
    // values stay as they are and go into the records when it stores.
    if (!dialog(this)) return;
    SettingsChanged();
}

// Reads the finished image back to make its display bitmap and guide value. When there is no
// frame, the file gives no image or memory runs out, the result is still listed, with an empty
// bitmap.
void CDlgPanelRawDevCtrl::AddResult(const std::string& path, const std::string& text) {
    auto bitmap = std::make_unique<CPanelMemoryDIB>();
    try {
        int autoLevel = 0;
        const std::shared_ptr<CZylImage> image =
            frame_ ? CZylImageIO::ReadFile(frame_->Manager(), path, DataTypeReal32, &autoLevel, 0) : nullptr;
        if (image && !image->IsEmpty() && MakeViewBitmap(*image, image->GetWidth(), image->GetHeight(), *bitmap)) {
            // Star positions are collected only while the frame draws guide errors; otherwise a
            // null pointer goes to Evaluate().
            const bool stars = frame_->guideErrorDraw.bDraw != 0;
            int success = 0;
            bitmap->dGuideValue =
                CImgEvaluateGuideError::Evaluate(image.get(), &success, stars ? &bitmap->starPos : nullptr);
        }
    } catch (const std::bad_alloc&) {
        // Listed with an empty bitmap.
    }
    // results_, paths_ and the list rows share one index. Both vectors grow before the row is
    // selected, because setCurrentRow() calls OnResultSelected(), which looks the bitmap up by
    // that index.
    results_.push_back(std::move(bitmap));
    paths_.push_back(path);
    list_->addItem(QString::fromStdString(text));
    list_->setCurrentRow(list_->count() - 1);
}

// The bar keeps ownership; the pointer holds until DeleteResults() removes that row. An index out
// of range gives nullptr.
const CPanelMemoryDIB* CDlgPanelRawDevCtrl::ResultBitmap(int index) const {
    return index >= 0 && index < ResultCount() ? results_[std::size_t(index)].get() : nullptr;
}

const std::string& CDlgPanelRawDevCtrl::ResultPath(int index) const {
    // A static string, so that the reference returned for a bad index stays valid after the call.
    static const std::string none;
    return index >= 0 && index < ResultCount() ? paths_[std::size_t(index)] : none;
}

// Called for user and program selections alike. A row of -1, meaning none, merely refreshes the
// buttons; otherwise the frame is first told that a result was chosen and then given its bitmap to
// show.
void CDlgPanelRawDevCtrl::OnResultSelected(int row) {
    if (row < 0 || row >= ResultCount()) {
        UpdateControls();
        return;
    }
    if (frame_) {
        (void)frame_->Proc(RawDevFrameCommands::kResultSelected, nullptr, nullptr);
        (void)frame_->Proc(RawDevFrameCommands::kShowResult, results_[std::size_t(row)].get(), nullptr);
    }
    UpdateControls();
}

// Loads the image from its file again, because the bar keeps just display bitmaps. Returns nullptr
// without a selected row, for an unreadable or empty image, and when memory runs out.
std::shared_ptr<CZylImage> CDlgPanelRawDevCtrl::LoadSelectedResult() {
    const int row = list_->currentRow();
    if (!frame_ || row < 0 || row >= ResultCount() || list_->selectedItems().isEmpty()) return nullptr;
    try {
        int autoLevel = 0;
        const std::shared_ptr<CZylImage> read =
            CZylImageIO::ReadFile(frame_->Manager(), paths_[std::size_t(row)], DataTypeReal32, &autoLevel, 0);
        if (!read || read->IsEmpty()) return nullptr;
        // The result's file lies in the panel's working folder, which goes
        // at the end of the run: the stacking history the file carries is
        // the image's, and the image in hand, not the file, stands for it.
        lumivex::StoredHistoryRestore how;
        how.result = lumivex::StoredHistoryRestore::Result::ImageInHand;
        // An inner try, so that a failed history does not cost the image: std::bad_alloc is a
        // std::exception and is caught here before it could reach the outer handler.
        try {
            (void)lumivex::RestoreStoredHistory(*read, how);  // without a stored history the open step stays
        } catch (const std::exception&) {
            // Memory ran out rebuilding the history: the pixels still go.
        }
        return read;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Serves the five buttons below the list. Menu and panel change come first and return, as they
// need no loaded image; saving and editing then share one load and one failure message.
void CDlgPanelRawDevCtrl::HandOver(int id) {
    if (!frame_) return;
    if (id == 2153) {
        if (frame_->showMenu) {
            QWidget* b = Control(2153);
            frame_->showMenu(b->mapToGlobal(QPoint(0, b->height())));
        }
        return;
    }
    if (id == 2151 || id == 2152) {
        if (!frame_->panelChange) return;
        PanelChangeProc record;
        record.bShowRawDevButton = 1;
        record.nOperationGuide = Guide() ? 1 : 2;
        // Going to the adjustment panel names the selected result's file, while going back sends
        // -1 as the source and no file.
        if (id == 2151) {
            const int row = list_->currentRow();
            if (row < 0 || row >= ResultCount()) return;
            (void)CRegistry::Write(RawDevCtrlModel::kRunPointSection, "RunPoint", -1, CRegistry::TYPE_INT);
            // A result without a path has no file for the other panel to open.
            if (paths_[std::size_t(row)].empty()) return;
            record.nSource = 0;
            record.strFile = paths_[std::size_t(row)];
        } else {
            record.nSource = -1;
        }
        frame_->panelChange(kProcPanel, &record);
        return;
    }
    const std::shared_ptr<CZylImage> image = LoadSelectedResult();
    if (!image) {
        if (warn) warn("画像ファイルの読み込みに失敗しました");
        return;
    }
    // Saving leaves the panel open. Editing passes the image on first and then asks the host to
    // close the panel, so the order of the calls matters.
    if (id == 2149) {
        if (frame_->saveImage) (void)frame_->saveImage(image.get());
    } else if (id == 2150) {
        (void)CRegistry::Write(RawDevCtrlModel::kRunPointSection, "RunPoint", -1, CRegistry::TYPE_INT);
        if (frame_->editImage) (void)frame_->editImage(image.get(), nullptr);
        if (frame_->panelChange) frame_->panelChange(kNoPanel, nullptr);
    }
}

void CDlgPanelRawDevCtrl::DeleteResults(int index) {
    // A negative index passes this test and stands for all results.
    if (index >= ResultCount()) return;
    const int selected = list_->currentRow();
    bool wasSelected = false;
    const int first = index < 0 ? ResultCount() - 1 : index;
    const int last = index < 0 ? 0 : index;
    // Runs from the end, so that erasing entry i leaves the lower indexes valid. With three
    // results and -1 it handles 2, 1, 0; with none, first is -1 and the loop does not run.
    for (int i = first; i >= last; --i) {
        std::string path = paths_[std::size_t(i)];
        if (!path.empty()) {
            // The error code overload does not throw, so a file already gone does not stop the
            // rest. The text file of the same name goes with the image, which is why path is a
            // copy that may be altered.
            std::error_code ec;
            (void)std::filesystem::remove(path, ec);
            CZylImageIO::SetExtension(path, "txt");
            (void)std::filesystem::remove(path, ec);
        }
        if (i == selected) wasSelected = true;
        {
            // takeItem() can change the current row, and OnResultSelected() would then index the
            // vectors while they still hold one entry more than the list. The item no longer
            // belongs to the list after the call, so it is deleted here.
            const QSignalBlocker block(list_);
            delete list_->takeItem(i);
        }
        results_.erase(results_.begin() + i);
        paths_.erase(paths_.begin() + i);
    }
    if (wasSelected) {
        // The row that moved into the place of the deleted one must not become the shown result
        // unasked, so the current row is cleared without a signal.
        const QSignalBlocker block(list_);
        list_->setCurrentRow(-1, QItemSelectionModel::Clear);
    }
    // The bitmap last shown went with its entry, so the frame is asked for its ordinary display.
    if (wasSelected && frame_) (void)frame_->Proc(RawDevFrameCommands::kShow, nullptr, nullptr);
    UpdateControls();
}

// Writes the bar's state into the frame's settings one last time, so it has to be called while the
// frame still exists. Repeated calls return at once until SetFrame() starts a new session;
// afterwards the null frame_ makes late handlers do nothing to it.
void CDlgPanelRawDevCtrl::Finish() {
    if (finished_) return;
    finished_ = true;
    model_.WriteRemembered();
    Exchange(true);
    StoreParameters();
    // The frame is going.
    frame_ = nullptr;
}

}  // namespace lumivex::pnl
