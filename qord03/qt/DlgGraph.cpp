/*
 * Runs two tool windows that plot the image between two points, one as a 2D profile and one as a
 * 3D surface, together with the settings dialog of each. Show passes document and image to
 * ShowFor, gives the points to the window's model and calls UpdateGraph, which copies the model's
 * state into the graph control, runs Calc and ends in DoUpdate for shift and scroll bars. Edits,
 * spins, arrows and settings change the model first and redraw from it, so the model stays the
 * source for what the controls show. Create loads the stored settings and belongs before the first
 * Show.
 */
#include "qord03/qt/DlgGraph.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

using lumivex::graph::GraphPoint;
using lumivex::graph::ScrollBar;
using lumivex::graph::ScrollRequest;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns the widget with its own type, so creating, tagging and storing it fit in one expression.
// Ids are distinct only within one dialog: 1346 is a scale label in the 2D window and the up arrow
// in the 3D one, so a lookup by id has to start from the right dialog.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

lumivex::CQorButton* Button(const QString& text, int id, QWidget* parent) {
    auto* b = WithId(new lumivex::CQorButton(text, parent), id);
    b->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 1);
    return b;
}

void Sync(QScrollBar* bar, const ScrollBar& model) {
    // Without the blocker, setting the range or the value would emit valueChanged and send the
    // model's own position back to it as a scroll by the user.
    const QSignalBlocker block(bar);
    bar->setEnabled(model.enabled);
    // The range goes in before the value because a scroll bar clamps its value to the current
    // range: with an old range of 0 to 10, a position of 50 would end up as 10.
    bar->setRange(model.min, model.max);
    bar->setPageStep(model.page);
    bar->setSingleStep(1);
    bar->setValue(model.pos);
}

// An edit with a spin beside it: up or down steps reach `step`.
lumivex::CQorEdit* EditWithSpin(QWidget* parent, QHBoxLayout* row, int editId, int spinId,
                                const std::function<void(bool up)>& step) {
    auto* edit = WithId(new lumivex::CQorEdit(parent), editId);
    // A limit without a number would read as 0.
    lumivex::MarkNumberField(edit, true);
    auto* spin = WithId(new lumivex::CQorSpinButton(parent), spinId);
    // The spin rests at 1, the middle of its range, so an up press gives 2 and a down press gives
    // 0. The value carries only the direction; the number itself lives in the edit. Range and rest
    // value are set before the connection is made, so building the control triggers no step.
    spin->setRange(0, 2);
    spin->setValue(1);
    spin->setFixedWidth(20);
    // The lambda holds its own copy of `step`, since the reference ends with this call while the
    // presses come later. With `parent` as context, the connection ends when the dialog is
    // destroyed.
    QObject::connect(spin, &QSpinBox::valueChanged, parent, [spin, step](int v) {
        if (v == 1) return;
        {
            // Back to the middle before the step runs, so the next press has room in both
            // directions. The blocker keeps this return from re-entering the handler.
            const QSignalBlocker block(spin);
            spin->setValue(1);
        }
        step(v > 1);
    });
    row->addWidget(edit);
    row->addWidget(spin);
    return edit;
}

// QString::toDouble reads the "C" locale; an unreadable text is 0.
double Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Six significant digits hide the noise of binary sums: 0.2 + 0.1 shows as 0.3. They also round:
// 1234567 shows as 1.23457e+06, and Number reads that back as 1234570.
QString Shown(double v) { return QString::number(v, 'g', 6); }

}  // namespace

// --- Shared ---

CDlgGraphWindow::CDlgGraphWindow(unsigned templateId, const char* caption, QWidget* parent)
    : CQorImageDialog(templateId, parent), caption_(caption) {
    setWindowTitle(Q(caption));
    // As a non-modal tool window it floats above its parent while the user goes on working there.
    setWindowFlag(Qt::Tool, true);
    setModal(false);
}

CDlgGraphWindow::~CDlgGraphWindow() = default;

int CDlgGraphWindow::Create(QWidget* parent) {
    // The flags have to be passed along: setParent with a parent alone clears the window flags and
    // would embed the dialog as a plain child widget. A null parent leaves the one given to the
    // constructor.
    if (parent) setParent(parent, windowFlags() | Qt::Tool);
    ReadSettings();
    hide();
    return 1;
}

// Binds the window to one document at a time; a later call replaces document, image and title. The
// shared pointer keeps the image alive while the window may still redraw from it, whereas Hide and
// IsShow only compare the document's address. A null document gives an empty title.
void CDlgGraphWindow::ShowFor(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image) {
    doc_ = doc;
    image_ = image;
    title_ = doc ? doc->GetTitle() : std::string();
    setWindowTitle(Q(lumivex::graph::GraphCaption(caption_, title_)));
    // Also brings the window back when it was minimised, which a plain show() would not do.
    showNormal();
    raise();
}

// A request for another document is ignored: while the window shows document A, hiding it for B
// changes nothing. Null matches no document, even before the first ShowFor.
void CDlgGraphWindow::Hide(const CLumivexDocInterface* doc) {
    if (doc && doc == doc_) hide();
}

int CDlgGraphWindow::IsShow(const CLumivexDocInterface* doc) const { return doc && doc == doc_ && isVisible() ? 1 : 0; }

// --- Profile ---

CDlgGraph2D::CDlgGraph2D(QWidget* parent) : CDlgGraphWindow(kTemplate, "2Dグラフ", parent) {
    auto* layout = new QVBoxLayout(this);
    auto* body = new QGridLayout;
    // Position in this array decides the place: indexes 0 to 2 go above the stretch, 3 to 5 below
    // it. The lower ids run backwards, so index 3 is 1349 and index 5 is 1347. UpdateGraph writes
    // the texts by the same index, so reordering the ids does not move a text, but reordering the
    // labels does.
    const int ids[6] = {1344, 1345, 1346, 1349, 1348, 1347};
    auto* top = new QVBoxLayout;
    auto* bottom = new QVBoxLayout;
    for (int i = 0; i < 6; ++i) {
        scales_[i] = WithId(new lumivex::CQorStatic(QString(), this), ids[i]);
        (i < 3 ? top : bottom)->addWidget(scales_[i]);
    }
    auto* scaleColumn = new QVBoxLayout;
    scaleColumn->addLayout(top);
    scaleColumn->addStretch();
    scaleColumn->addLayout(bottom);
    graph_ = WithId(new CCtrlGraph2D(this), 1418);
    graph_->setMinimumSize(360, 200);
    bar_ = WithId(new QScrollBar(Qt::Horizontal, this), 1332);
    body->addLayout(scaleColumn, 0, 0);
    body->addWidget(graph_, 0, 1);
    body->addWidget(bar_, 1, 1);
    body->setColumnStretch(1, 1);
    body->setRowStretch(0, 1);
    layout->addLayout(body, 1);

    auto* row = new QHBoxLayout;
    row->addWidget(new lumivex::CQorStatic(Q("座標："), this));
    coordinates_ = WithId(new lumivex::CQorStatic(QString(), this), 1337);
    row->addWidget(coordinates_);
    row->addStretch();
    auto* magLabel = new lumivex::CQorStatic(Q("水平倍率(&M)："), this);
    row->addWidget(magLabel);
    magnification_ = EditWithSpin(this, row, 1338, 1339, [this](bool up) {
        model_.SpinMagnification(up);
        FillControls();
        UpdateGraph();
    });
    magLabel->setBuddy(magnification_);
    auto* settings = Button(Q("設定(&S)..."), 1333, this);
    connect(settings, &QPushButton::clicked, this, [this] {
        // The dialog works on copies of the model's values, which come back only after Accepted;
        // cancelling leaves both model and graph as they were.
        CDlgGraph2dSet set(this);
        set.grey = model_.grey;
        set.vscale = model_.vscale;
        set.minima = model_.minima;
        set.maxima = model_.maxima;
        if (set.exec() != QDialog::Accepted) return;
        model_.grey = set.grey;
        model_.vscale = set.vscale;
        model_.minima = set.minima;
        model_.maxima = set.maxima;
        UpdateGraph();
    });
    auto* capture = Button(Q("キャプチャ(&C)..."), 1336, this);
    row->addWidget(settings);
    row->addWidget(capture);
    layout->addLayout(row);

    // textEdited fires for typing only, not for setText, so the text written by FillControls does
    // not come back here as an edit. A value the model turns down leaves the graph alone.
    connect(magnification_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model_.EditMagnification(Number(text))) UpdateGraph();
    });
    // Scrolling needs no new Calc: the profile stays and only its shift changes. The bar already
    // stands at `v`, so it is not synced again.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (filling_ || !model_.Scroll(ScrollRequest::Thumb, v)) return;
        graph_->ShiftX(model_.Shift());
        graph_->update();
    });
    connect(capture, &QPushButton::clicked, this, [this] {
        if (ShownImage()) (void)graph_->MakeImage(ShownImage(), DocTitle());
    });
    // Gives the bar the model's state before any image has been shown.
    Sync(bar_, model_.Bar());
}

CDlgGraph2D::~CDlgGraph2D() = default;

void CDlgGraph2D::ReadSettings() { model_.ReadSettings(); }

// The section passed in is ignored in favour of this window's own. The model's settings are only
// written here; reading them is left to ReadSettings, called from Create.
void CDlgGraph2D::UpdateRegistry(int bSave, const char* /*section*/) {
    if (bSave) model_.WriteSettings();
    CDlgGraphWindow::UpdateRegistry(bSave, "Dialog\\Graph2D");
}

void CDlgGraph2D::Show(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image, CPoint first,
                       CPoint second) {
    // Comes first because UpdateGraph reads the image stored by ShowFor, and because DoUpdate
    // measures the graph's width, which should be that of the shown window.
    ShowFor(doc, image);
    first_ = first;
    second_ = second;
    model_.Show(GraphPoint{first.x, first.y}, GraphPoint{second.x, second.y});
    coordinates_->setText(Q(model_.CoordinatesText()));
    FillControls();
    UpdateGraph();
}

void CDlgGraph2D::FillControls() {
    filling_ = true;
    // A field being typed in is left alone. Typing 1.5 passes through "1.", which reads as 1;
    // writing that back as "1" would take the point away under the cursor.
    if (!magnification_->hasFocus()) magnification_->setText(Shown(model_.Magnification()));
    filling_ = false;
}

// Redoes everything from the model: settings to the graph, Calc, shift and bar, then the scale
// labels. With no image or an empty one it returns early and leaves the last graph and labels
// standing.
void CDlgGraph2D::UpdateGraph() {
    const auto& image = ShownImage();
    if (!image || image->IsEmpty()) return;
    // This window's modes: 0 the profile's own range, 1 the display
    // levels, 2 the fixed range; the graph numbers the first two the other
    // way round.
    const int mode = model_.vscale == 0 ? 1 : model_.vscale == 1 ? 0 : 2;
    graph_->VrtScale(mode);
    for (int c = 0; c < 3; ++c) graph_->VrtScaleRange(model_.minima[std::size_t(c)], model_.maxima[std::size_t(c)], c);
    graph_->Gray(model_.grey);
    graph_->HrzMag(model_.Magnification());
    // The new sample count reaches the model before DoUpdate, so that shift and bar are worked out
    // for this profile and not for the previous one.
    model_.SetSampleCount(graph_->Calc(image, first_, second_, false));
    DoUpdate();
    // Asked for after Calc, so the labels show the ranges of the profile just made. The zeros
    // stand for any channel that GetMinMax leaves untouched.
    std::array<double, 3> lo{}, hi{};
    for (int c = 0; c < 3; ++c) graph_->GetMinMax(&lo[std::size_t(c)], &hi[std::size_t(c)], c);
    const auto texts = model_.ScaleTexts(image->GetPlanes(), lo, hi);
    for (int i = 0; i < 6; ++i) scales_[i]->setText(Q(texts[std::size_t(i)]));
    FillControls();
}

// The part of a redraw that depends on the window's width. It runs no Calc, which lets resizeEvent
// call it alone.
void CDlgGraph2D::DoUpdate() {
    graph_->ShiftX(model_.DoUpdate(graph_->width()));
    filling_ = true;
    Sync(bar_, model_.Bar());
    filling_ = false;
    graph_->update();
}

void CDlgGraph2D::resizeEvent(QResizeEvent* e) {
    CDlgGraphWindow::resizeEvent(e);
    if (ShownImage() && isVisible()) DoUpdate();
}

// Any index outside 0 to 5 gives a null string instead of reading past the array.
QString CDlgGraph2D::ScaleText(int index) const { return index >= 0 && index < 6 ? scales_[index]->text() : QString(); }

QString CDlgGraph2D::CoordinatesText() const { return coordinates_->text(); }

// --- Surface ---

CDlgGraph3D::CDlgGraph3D(QWidget* parent) : CDlgGraphWindow(kTemplate, "3Dグラフ", parent) {
    auto* layout = new QVBoxLayout(this);
    auto* body = new QGridLayout;
    graph_ = WithId(new CCtrlGraph3D(this), 1354);
    graph_->setMinimumSize(360, 280);
    vbar_ = WithId(new QScrollBar(Qt::Vertical, this), 1356);
    hbar_ = WithId(new QScrollBar(Qt::Horizontal, this), 1355);
    body->addWidget(graph_, 0, 0);
    body->addWidget(vbar_, 0, 1);
    body->addWidget(hbar_, 1, 0);
    body->setColumnStretch(0, 1);
    body->setRowStretch(0, 1);
    layout->addLayout(body, 1);

    auto* row = new QHBoxLayout;
    using Turn = lumivex::graph::SurfaceGraphModel::Turn;
    const struct {
        const char* text;
        int id;
        Turn turn;
    } arrows[4] = {{"▲", 1346, Turn::Up}, {"▼", 1347, Turn::Down}, {"◀", 1348, Turn::Left}, {"▶", 1349, Turn::Right}};
    for (const auto& a : arrows) {
        auto* b = Button(Q(a.text), a.id, this);
        b->setFixedWidth(28);
        // Copied because the click arrives long after the local `arrows` array is gone. The call
        // needs `this->`: the alias above hides the method's name, and a bare Turn(turn) would
        // only convert a value.
        const Turn turn = a.turn;
        connect(b, &QPushButton::clicked, this, [this, turn] { this->Turn(turn); });
        row->addWidget(b);
    }
    auto* magLabel = new lumivex::CQorStatic(Q("拡大率(&M)："), this);
    row->addWidget(magLabel);
    magnification_ = EditWithSpin(this, row, 1433, 1434, [this](bool up) {
        model_.SpinMagnification(up);
        FillControls();
        UpdateGraph();
    });
    magLabel->setBuddy(magnification_);
    auto* vLabel = new lumivex::CQorStatic(Q("垂直倍率(&V)："), this);
    row->addWidget(vLabel);
    vertical_ = EditWithSpin(this, row, 1352, 1353, [this](bool up) {
        model_.SpinVerticalMagnification(up);
        FillControls();
        UpdateGraph();
    });
    vLabel->setBuddy(vertical_);
    layout->addLayout(row);

    auto* lower = new QHBoxLayout;
    lower->addWidget(new lumivex::CQorStatic(Q("座標："), this));
    coordinates_ = WithId(new lumivex::CQorStatic(QString(), this), 1345);
    lower->addWidget(coordinates_);
    lower->addStretch();
    auto* settings = Button(Q("設定(&S)..."), 1351, this);
    connect(settings, &QPushButton::clicked, this, [this] {
        CDlgGraph3dSet set(this);
        set.level = model_.level;
        set.value = model_.value;
        set.minimum = model_.minimum;
        set.maximum = model_.maximum;
        if (set.exec() != QDialog::Accepted) return;
        model_.level = set.level;
        model_.value = set.value;
        model_.minimum = set.minimum;
        model_.maximum = set.maximum;
        UpdateGraph();
    });
    auto* capture = Button(Q("キャプチャ(&C)..."), 1350, this);
    lower->addWidget(settings);
    lower->addWidget(capture);
    layout->addLayout(lower);

    // UpdateGraph does not refresh the edits in this window, so FillControls follows it. The field
    // being typed in keeps its text through the focus test, while the other one shows what the
    // model now holds.
    connect(magnification_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!model_.EditMagnification(Number(text))) return;
        UpdateGraph();
        FillControls();
    });
    connect(vertical_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!model_.EditVerticalMagnification(Number(text))) return;
        UpdateGraph();
        FillControls();
    });
    // One handler serves both bars; comparing the captured pointer with hbar_ tells the model
    // which axis moved. `extent_` is the surface's bounds from the last Calc, so scrolling does
    // not compute the surface again.
    for (QScrollBar* bar : {hbar_, vbar_})
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
            if (filling_) return;
            if (model_.Scroll(bar == hbar_, ScrollRequest::Thumb, v, Client(), extent_)) DoUpdate();
        });
    connect(capture, &QPushButton::clicked, this, [this] {
        if (ShownImage()) (void)graph_->MakeImage(ShownImage().get(), DocTitle());
    });
    Sync(hbar_, model_.HorizontalBar());
    Sync(vbar_, model_.VerticalBar());
}

CDlgGraph3D::~CDlgGraph3D() = default;

void CDlgGraph3D::ReadSettings() { model_.ReadSettings(); }

void CDlgGraph3D::UpdateRegistry(int bSave, const char* /*section*/) {
    if (bSave) model_.WriteSettings();
    CDlgGraphWindow::UpdateRegistry(bSave, "Dialog\\Graph3D");
}

void CDlgGraph3D::Show(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image, CPoint first,
                       CPoint second) {
    ShowFor(doc, image);
    first_ = first;
    second_ = second;
    model_.Show(GraphPoint{first.x, first.y}, GraphPoint{second.x, second.y});
    coordinates_->setText(Q(model_.CoordinatesText()));
    FillControls();
    UpdateGraph();
}

// A turn changes the angles, and with them the surface's bounds, so it takes the full UpdateGraph
// and not just DoUpdate.
void CDlgGraph3D::Turn(lumivex::graph::SurfaceGraphModel::Turn turn) {
    model_.TurnView(turn);
    UpdateGraph();
}

void CDlgGraph3D::FillControls() {
    filling_ = true;
    if (!magnification_->hasFocus()) magnification_->setText(Shown(model_.Magnification()));
    if (!vertical_->hasFocus()) vertical_->setText(Shown(model_.VerticalMagnification()));
    filling_ = false;
}

lumivex::graph::GraphRect CDlgGraph3D::Client() const { return {0, 0, width(), height()}; }

void CDlgGraph3D::UpdateGraph() {
    const auto& image = ShownImage();
    if (!image || image->IsEmpty()) return;
    graph_->SetLevel(model_.level);
    graph_->SetLevelMinMax(model_.minimum, model_.maximum);
    graph_->SetValue(model_.value);
    graph_->SetMag(model_.Magnification());
    graph_->SetVmag(model_.VerticalMagnification());
    // Has to come before Roll and Pitch are read below, so that the graph gets the angles for the
    // current view.
    model_.UpdateAngles();
    graph_->SetRoll(model_.Roll());
    graph_->SetPitch(model_.Pitch());
    CRect bounds{};
    graph_->Calc(image.get(), first_, second_, &bounds);
    // Kept as a member because later scrolls call the model and DoUpdate without a Calc that would
    // supply the bounds.
    extent_ = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    DoUpdate();
}

// Applies the model's shifts to the graph and its positions to both bars. It serves scrolling as
// well as UpdateGraph, so anything that needs a fresh Calc belongs in the latter.
void CDlgGraph3D::DoUpdate() {
    model_.DoUpdate(Client(), extent_);
    graph_->SetShiftX(model_.ShiftX());
    graph_->SetShiftY(model_.ShiftY());
    filling_ = true;
    Sync(hbar_, model_.HorizontalBar());
    Sync(vbar_, model_.VerticalBar());
    filling_ = false;
    graph_->update();
}

QString CDlgGraph3D::CoordinatesText() const { return coordinates_->text(); }

// --- Settings dialogs ---

namespace {

// An edit and a spin whose presses reach `step` with the keyboard state.
lumivex::CQorEdit* RangeEdit(QWidget* parent, QGridLayout* grid, int row, int column, int editId, int spinId,
                             const std::function<void(bool up, Qt::KeyboardModifiers)>& step,
                             std::vector<QWidget*>& range) {
    // The pair takes two grid columns, `column` for the edit and the next one for the spin. Both
    // are added to `range`, the list that the dialog enables or greys out as a whole.
    auto* edit = WithId(new lumivex::CQorEdit(parent), editId);
    auto* spin = WithId(new lumivex::CQorSpinButton(parent), spinId);
    spin->setRange(0, 2);
    spin->setValue(1);
    spin->setFixedWidth(20);
    QObject::connect(spin, &QSpinBox::valueChanged, parent, [spin, step](int v) {
        if (v == 1) return;
        {
            const QSignalBlocker block(spin);
            spin->setValue(1);
        }
        step(v > 1, QGuiApplication::keyboardModifiers());
    });
    grid->addWidget(edit, row, column);
    grid->addWidget(spin, row, column + 1);
    range.push_back(edit);
    range.push_back(spin);
    return edit;
}

}  // namespace

CDlgGraph2dSet::CDlgGraph2dSet(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("2Dグラフ表示設定"));
    auto* layout = new QVBoxLayout(this);
    greyBox_ = WithId(new lumivex::CQorCheckBox(Q("輝度で表示(&G)"), this), 1341);
    layout->addWidget(greyBox_);
    auto* modes = new QHBoxLayout;
    const char* names[3] = {"自動", "レベル調整の範囲", "固定"};
    const int ids[3] = {1334, 1422, 1335};
    for (int i = 0; i < 3; ++i) {
        auto* r = WithId(new lumivex::CQorRadioButton(Q(names[i]), this), ids[i]);
        // The radio buttons share one parent, and Qt makes such buttons exclusive by itself, so
        // this dialog needs no button group.
        connect(r, &QRadioButton::clicked, this, [this] { UpdateEnables(); });
        radios_[i] = r;
        modes->addWidget(r);
    }
    layout->addLayout(modes);
    auto* grid = new QGridLayout;
    auto label = [&](const char* text, int id, int row, int column) {
        auto* l = WithId(new lumivex::CQorStatic(Q(text), this), id);
        grid->addWidget(l, row, column);
        // Labels join the list too, so they grey out together with their fields.
        range_.push_back(l);
    };
    label("最小", 1370, 0, 1);
    label("最大", 1371, 0, 3);
    const char* channels[3] = {"輝度/R：", "G：", "B："};
    const int labelIds[3] = {1372, 1374, 1375};
    const int editIds[6] = {1330, 1332, 1336, 1338, 1340, 1343};
    const int spinIds[6] = {1331, 1333, 1337, 1339, 1342, 1344};
    for (int c = 0; c < 3; ++c) {
        label(channels[c], labelIds[c], c + 1, 0);
        for (int k = 0; k < 2; ++k) {
            // Even indexes are minima, odd ones maxima. For c = 2 and k = 1 the index is 5: edit
            // 1343 in row 3, column 3, with spin 1344 in column 4. Fill, Step and accept count on
            // this layout.
            const int index = c * 2 + k;
            edits_[index] = RangeEdit(
                this, grid, c + 1, 1 + 2 * k, editIds[index], spinIds[index],
                [this, index](bool up, Qt::KeyboardModifiers m) { Step(index, up, m); }, range_);
        }
    }
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(false));
}

CDlgGraph2dSet::~CDlgGraph2dSet() = default;

// The controls are filled here and not in the constructor because the caller sets the public
// values between construction and exec().
bool CDlgGraph2dSet::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    static_cast<QCheckBox*>(greyBox_)->setChecked(grey);
    // The clamp keeps a stray stored value inside the array: 5 would select the last button, -1
    // the first.
    static_cast<QRadioButton*>(radios_[std::clamp(vscale, 0, 2)])->setChecked(true);
    Fill();
    // Needed explicitly, since setChecked does not emit clicked and the handlers from the
    // constructor do not run.
    UpdateEnables();
    return focus;
}

void CDlgGraph2dSet::Fill() {
    for (int c = 0; c < 3; ++c) {
        edits_[c * 2]->setText(Shown(minima[std::size_t(c)]));
        edits_[c * 2 + 1]->setText(Shown(maxima[std::size_t(c)]));
    }
}

bool CDlgGraph2dSet::RangeEnabled() const { return static_cast<QRadioButton*>(radios_[2])->isChecked(); }

// The limits can be edited only in the third mode. Greyed fields keep their text and accept still
// reads them, so the limits survive a change to another mode.
void CDlgGraph2dSet::UpdateEnables() {
    for (QWidget* w : range_) w->setEnabled(RangeEnabled());
}

void CDlgGraph2dSet::Step(int index, bool up, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index > 5) return;
    // Ctrl wins when Shift is held as well. From 12, a down press gives 11 alone, 11.9 with Ctrl
    // and 2 with Shift; a text that is no number counts as 0, so an up press with Shift gives 10.
    const double step = (modifiers & Qt::ControlModifier) ? 0.1 : (modifiers & Qt::ShiftModifier) ? 10.0 : 1.0;
    const double v = Number(edits_[index]->text()) + (up ? step : -step);
    edits_[index]->setText(Shown(v));
}

void CDlgGraph2dSet::accept() {
    {
        const lumivex::NumberEntryCheck entries;
        lumivex::RefuseNumberFieldsWithoutNumber(this);
        if (entries.Refused()) return;
    }
    grey = static_cast<QCheckBox*>(greyBox_)->isChecked();
    // The button's position is the stored mode, the same numbering that OnInitDialog uses to check
    // it.
    for (int i = 0; i < 3; ++i)
        if (static_cast<QRadioButton*>(radios_[i])->isChecked()) vscale = i;
    for (int c = 0; c < 3; ++c) {
        minima[std::size_t(c)] = Number(edits_[c * 2]->text());
        maxima[std::size_t(c)] = Number(edits_[c * 2 + 1]->text());
    }
    CQorDialog::accept();
}

CDlgGraph3dSet::CDlgGraph3dSet(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("3Dグラフ表示設定"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    const char* levelNames[3] = {"自動", "レベル調整の範囲", "固定"};
    const int levelIds[3] = {1362, 1363, 1364};
    const char* valueNames[3] = {"平均値", "最大値", "最小値"};
    const int valueIds[3] = {1365, 1366, 1367};
    // All six radio buttons have the same parent, so without two groups Qt would treat them as one
    // exclusive set, and picking a value kind would clear the chosen level mode.
    auto* levelGroup = new QButtonGroup(this);
    auto* valueGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* l = WithId(new lumivex::CQorRadioButton(Q(levelNames[i]), this), levelIds[i]);
        connect(l, &QRadioButton::clicked, this, [this] { UpdateEnables(); });
        levelGroup->addButton(l);
        levels_[i] = l;
        rows->addWidget(l, 0, i);
        auto* v = WithId(new lumivex::CQorRadioButton(Q(valueNames[i]), this), valueIds[i]);
        valueGroup->addButton(v);
        values_[i] = v;
        rows->addWidget(v, 1, i);
    }
    layout->addLayout(rows);
    auto* grid = new QGridLayout;
    auto* minLabel = WithId(new lumivex::CQorStatic(Q("最小："), this), 1368);
    auto* maxLabel = WithId(new lumivex::CQorStatic(Q("最大："), this), 1369);
    // Assigned before the RangeEdit calls, which append to it; a later assignment would drop the
    // edits and spins from the list.
    range_ = {minLabel, maxLabel};
    grid->addWidget(minLabel, 0, 0);
    grid->addWidget(maxLabel, 1, 0);
    // The lambda reads `min_` only when the spin is pressed, by which time this assignment has
    // been made. Steps here are always 1: the keyboard state is ignored, unlike in the 2D dialog.
    min_ = RangeEdit(
        this, grid, 0, 1, 1357, 1358,
        [this](bool up, Qt::KeyboardModifiers) { min_->setText(Shown(Number(min_->text()) + (up ? 1 : -1))); }, range_);
    max_ = RangeEdit(
        this, grid, 1, 1, 1359, 1360,
        [this](bool up, Qt::KeyboardModifiers) { max_->setText(Shown(Number(max_->text()) + (up ? 1 : -1))); }, range_);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(false));
}

CDlgGraph3dSet::~CDlgGraph3dSet() = default;

bool CDlgGraph3dSet::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    using M = lumivex::graph::SurfaceGraphModel;
    // The model numbers its levels and value kinds in its own way, so they are converted to button
    // positions here and back again in accept. The clamp keeps the result within the three
    // buttons.
    static_cast<QRadioButton*>(levels_[std::clamp(M::LevelToRadio(level), 0, 2)])->setChecked(true);
    static_cast<QRadioButton*>(values_[std::clamp(M::ValueToRadio(value), 0, 2)])->setChecked(true);
    min_->setText(Shown(minimum));
    max_->setText(Shown(maximum));
    UpdateEnables();
    return focus;
}

bool CDlgGraph3dSet::RangeEnabled() const { return static_cast<QRadioButton*>(levels_[2])->isChecked(); }

void CDlgGraph3dSet::UpdateEnables() {
    for (QWidget* w : range_) w->setEnabled(RangeEnabled());
}

void CDlgGraph3dSet::accept() {
    {
        const lumivex::NumberEntryCheck entries;
        lumivex::RefuseNumberFieldsWithoutNumber(this);
        if (entries.Refused()) return;
    }
    using M = lumivex::graph::SurfaceGraphModel;
    // Both groups are read in one pass, since each has three buttons. If no button of a group were
    // checked, its member would keep the value the caller set.
    for (int i = 0; i < 3; ++i) {
        if (static_cast<QRadioButton*>(levels_[i])->isChecked()) level = M::RadioToLevel(i);
        if (static_cast<QRadioButton*>(values_[i])->isChecked()) value = M::RadioToValue(i);
    }
    minimum = Number(min_->text());
    maximum = Number(max_->text());
    CQorDialog::accept();
}
