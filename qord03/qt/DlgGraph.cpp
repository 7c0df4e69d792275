#include "qord03/qt/DlgGraph.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qorimg/ZylImage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using lumivex::graph::GraphPoint;
using lumivex::graph::ScrollBar;
using lumivex::graph::ScrollRequest;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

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
    const QSignalBlocker block(bar);
    bar->setEnabled(model.enabled);
    bar->setRange(model.min, model.max);
    bar->setPageStep(model.page);
    bar->setSingleStep(1);
    bar->setValue(model.pos);
}

// An edit with a spin beside it: up or down steps reach `step`.
lumivex::CQorEdit* EditWithSpin(QWidget* parent, QHBoxLayout* row, int editId, int spinId,
                                const std::function<void(bool up)>& step) {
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

QString Shown(double v) { return QString::number(v, 'g', 6); }

}  // namespace

// --- Shared ---

CDlgGraphWindow::CDlgGraphWindow(unsigned templateId, const char* caption, QWidget* parent)
    : CQorImageDialog(templateId, parent), caption_(caption) {
    setWindowTitle(Q(caption));
    setWindowFlag(Qt::Tool, true);
    setModal(false);
}

CDlgGraphWindow::~CDlgGraphWindow() = default;

int CDlgGraphWindow::Create(QWidget* parent) {
    if (parent) setParent(parent, windowFlags() | Qt::Tool);
    ReadSettings();
    hide();
    return 1;
}

void CDlgGraphWindow::ShowFor(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image) {
    doc_ = doc;
    image_ = image;
    title_ = doc ? doc->GetTitle() : std::string();
    setWindowTitle(Q(lumivex::graph::GraphCaption(caption_, title_)));
    showNormal();
    raise();
}

void CDlgGraphWindow::Hide(const CLumivexDocInterface* doc) {
    if (doc && doc == doc_) hide();
}

int CDlgGraphWindow::IsShow(const CLumivexDocInterface* doc) const { return doc && doc == doc_ && isVisible() ? 1 : 0; }

// --- Profile ---

CDlgGraph2D::CDlgGraph2D(QWidget* parent) : CDlgGraphWindow(kTemplate, "2Dグラフ", parent) {
    auto* layout = new QVBoxLayout(this);
    auto* body = new QGridLayout;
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
    settings->setEnabled(false);  // the settings dialog is not part of this window yet
    auto* capture = Button(Q("キャプチャ(&C)..."), 1336, this);
    row->addWidget(settings);
    row->addWidget(capture);
    layout->addLayout(row);

    connect(magnification_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model_.EditMagnification(Number(text))) UpdateGraph();
    });
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (filling_ || !model_.Scroll(ScrollRequest::Thumb, v)) return;
        graph_->ShiftX(model_.Shift());
        graph_->update();
    });
    connect(capture, &QPushButton::clicked, this, [this] {
        if (ShownImage()) (void)graph_->MakeImage(ShownImage(), DocTitle());
    });
    Sync(bar_, model_.Bar());
}

CDlgGraph2D::~CDlgGraph2D() = default;

void CDlgGraph2D::ReadSettings() { model_.ReadSettings(); }

void CDlgGraph2D::UpdateRegistry(int bSave, const char* /*section*/) {
    if (bSave) model_.WriteSettings();
    CDlgGraphWindow::UpdateRegistry(bSave, "Dialog\\Graph2D");
}

void CDlgGraph2D::Show(CLumivexDocInterface* doc, const std::shared_ptr<CZylImage>& image, CPoint first,
                       CPoint second) {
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
    if (!magnification_->hasFocus()) magnification_->setText(Shown(model_.Magnification()));
    filling_ = false;
}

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
    model_.SetSampleCount(graph_->Calc(image, first_, second_, false));
    DoUpdate();
    std::array<double, 3> lo{}, hi{};
    for (int c = 0; c < 3; ++c) graph_->GetMinMax(&lo[std::size_t(c)], &hi[std::size_t(c)], c);
    const auto texts = model_.ScaleTexts(image->GetPlanes(), lo, hi);
    for (int i = 0; i < 6; ++i) scales_[i]->setText(Q(texts[std::size_t(i)]));
    FillControls();
}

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
    settings->setEnabled(false);  // the settings dialog is not part of this window yet
    auto* capture = Button(Q("キャプチャ(&C)..."), 1350, this);
    lower->addWidget(settings);
    lower->addWidget(capture);
    layout->addLayout(lower);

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
    model_.UpdateAngles();
    graph_->SetRoll(model_.Roll());
    graph_->SetPitch(model_.Pitch());
    CRect bounds{};
    graph_->Calc(image.get(), first_, second_, &bounds);
    extent_ = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    DoUpdate();
}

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
