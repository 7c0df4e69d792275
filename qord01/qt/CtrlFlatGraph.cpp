/*
 * Draws two graphs for judging a brightness fit: a cross-section with a curve shaped by three
 * handles, and a three-dimensional view with a fitted mesh over it. In the first, mouse events go
 * through MouseMove() into the curve model, and painting derives the handle heights from that
 * model again. In the second, Calc() projects the fitted surface into fitted_, and paintEvent()
 * only shifts and draws it. Neither shows its graph before its points have been set.
 */
#include "qord01/qt/CtrlFlatGraph.h"

#include "qord01/FlatThumbnailModels.h"
#include "qorimg/ZylImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using lumivex::dlg::ProfileCurveModel;

namespace {

// Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ColourOf(lumivex::Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Scaled by the device pixel ratio; Init() stores the result, which both the drawing and the hit
// tests use.
int HalfSize(const QWidget& w) {
    return int(std::lround(lumivex::dlg::kThumbnailHandleHalfSize * w.devicePixelRatioF()));
}

}  // namespace

// --- CCtrlFlatGraph ---

CCtrlFlatGraph::CCtrlFlatGraph(QWidget* parent) : CCtrlGraph2D(parent) { setMouseTracking(true); }

CCtrlFlatGraph::~CCtrlFlatGraph() = default;

CRect CCtrlFlatGraph::Client() const { return CRect{0, 0, width(), height()}; }

void CCtrlFlatGraph::Init(std::shared_ptr<CZylImage> image, int horizontal, const QCursor& cursor) {
    SetImage(image, 1.0);
    Centering(true);
    FitRectH(true);
    VrtScale(2);
    // Without an image both limits are 0; the scale shown is then whatever range the model makes
    // of them.
    const double lo = image ? image->GetLevelMin(0) : 0.0, hi = image ? image->GetLevelMax(0) : 0.0;
    model_.Init(lo, hi);
    const auto [bottom, top] = model_.Range();
    VrtScaleRange(bottom, top, 0);
    Gray(true);
    horizontal_ = horizontal != 0;
    cursor_ = cursor;
    setCursor(cursor_);
    handleSize_ = HalfSize(*this);
}

void CCtrlFlatGraph::SetFittingFunc(int kind, lumivex::Colour colour) {
    model_.SetFittingFunc(kind);
    pen_ = colour;
    update();
}

// Shows the full row or column through centre, and puts the centre handle at the point's position
// along it. Without an image it returns before pointSet_ is set, so a graph that had no point
// stays unpainted.
void CCtrlFlatGraph::SetPoint(CPoint centre) {
    const auto& image = Image();
    if (!image) return;
    const CRect r = Client();
    if (horizontal_) {
        CCtrlGraph2D::SetPoint(CPoint{0, centre.y}, CPoint{image->GetWidth(), centre.y}, false);
        handles_[kCentre].setX(GetX(centre.x, r));
        handles_[kCentre].setY(GetY(centre.y, 0, r));
    } else {
        CCtrlGraph2D::SetPoint(CPoint{centre.x, 0}, CPoint{centre.x, image->GetHeight()}, false);
        handles_[kCentre].setX(GetX(centre.y, r));
        handles_[kCentre].setY(GetY(centre.x, 0, r));
    }
    pointSet_ = true;
    update();
}

void CCtrlFlatGraph::SetPointLinear(CPoint first, CPoint second) {
    CCtrlGraph2D::SetPoint(first, second, true);
    // A free line has no marked point on it, so the centre handle starts in the middle of the
    // widget.
    handles_[kCentre] = QPoint(width() / 2, height() / 2);
    pointSet_ = true;
    update();
}

bool CCtrlFlatGraph::GetCurve(CPoint& centre, double& coefficient, double& constant) const {
    // The centre is handed out in widget pixels, not in image coordinates.
    centre = CPoint{handles_[kCentre].x(), handles_[kCentre].y()};
    return model_.GetCurve(coefficient, constant);
}

void CCtrlFlatGraph::GetHandlePoint(CPoint& centre, CPoint& left, CPoint& right) const {
    centre = CPoint{handles_[kCentre].x(), handles_[kCentre].y()};
    left = CPoint{handles_[kLeft].x(), handles_[kLeft].y()};
    right = CPoint{handles_[kRight].x(), handles_[kRight].y()};
}

void CCtrlFlatGraph::ZoomUpRange() {
    model_.ZoomUp();
    const auto [lo, hi] = model_.Range();
    // The graph's vertical scale must follow the model's range; the handles are set to the new
    // scale at the next paint.
    VrtScaleRange(lo, hi, 0);
    update();
}

void CCtrlFlatGraph::ZoomDownRange() {
    model_.ZoomDown();
    const auto [lo, hi] = model_.Range();
    VrtScaleRange(lo, hi, 0);
    update();
}

// Gives the curve's height in widget pixels for a sample. The -1 for kinds without a curve can
// also be a real height just above the top edge, which is why PlaceHandles() asks for the kind
// too.
int CCtrlFlatGraph::GetCurveY(int sample) const {
    const int kind = model_.GetFittingFunc();
    if (kind != 0 && kind != 1) return -1;
    const CRect r = Client();
    // The centre is kept as a pixel position and turned into a sample on each call, so it follows
    // the graph's current horizontal scale.
    const double centre = GetValX(handles_[kCentre].x(), r);
    return GetY(model_.Value(sample, centre), 0, r);
}

void CCtrlFlatGraph::PlaceHandles() {
    // The first paint puts the edge handles on the borders and, unless
    // factors were restored, flattens the curve at the middle.
    if (reset_ || sizeChanged_) {
        // The height is a placeholder; for kinds 0 and 1 the loop below replaces it with the
        // curve's.
        handles_[kLeft] = QPoint(0, height());
        handles_[kRight] = QPoint(std::max(width() - 1, 0), height());
        reset_ = sizeChanged_ = sizeChanging_ = false;
    }
    model_.Paint();
    const CRect r = Client();
    for (QPoint& h : handles_) {
        const int y = GetCurveY(int(GetValX(h.x(), r)));
        // For the two kinds with a curve even a negative height is taken over; for other kinds the
        // handle stays where it is.
        if (y >= 0 || model_.GetFittingFunc() == 0 || model_.GetFittingFunc() == 1) h.setY(y);
    }
}

void CCtrlFlatGraph::paintEvent(QPaintEvent*) {
    if (!pointSet_) return;
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage buffer(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    // Comes before the drawing so that curve and handles agree with the model's present state.
    PlaceHandles();
    {
        QPainter p(&buffer);
        DrawGraph(p, nullptr);
        const int kind = model_.GetFittingFunc();
        // While a resize is under way only the graph is drawn, without curve and handles.
        if (!sizeChanging_ && (kind == 0 || kind == 1)) {
            p.setClipRect(rect());
            p.setPen(QPen(ColourOf(pen_), 1));
            p.setBrush(Qt::NoBrush);
            const CRect r = Client();
            QPolygon curve;
            for (int i = 0; i < Count(); ++i) curve << QPoint(GetX(i, r), GetCurveY(i));
            p.drawPolyline(curve);
            const int s = handleSize_;
            for (int k : {kLeft, kRight, kCentre}) {
                const QPoint h = handles_[std::size_t(k)];
                p.drawRect(QRect(QPoint(h.x() - s, h.y() - s), QPoint(h.x() + s, h.y() + s)));
            }
        }
    }
    // The first painter has ended with its block, so the finished buffer is copied in one go.
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

// Remembers the handle that was hit. Edge handles are tried before the centre and win where they
// overlap. The test is strict: with a handle size of 4, a pointer 3 pixels off hits and one 4
// pixels off does not.
bool CCtrlFlatGraph::HitTest(const QPoint& p) {
    for (int k : {kLeft, kRight, kCentre}) {
        const QPoint h = handles_[std::size_t(k)];
        if (std::abs(p.x() - h.x()) < handleSize_ && std::abs(p.y() - h.y()) < handleSize_) {
            dragHandle_ = k;
            return true;
        }
    }
    return false;
}

bool CCtrlFlatGraph::LButtonDown(unsigned, const QPoint& p) {
    if (!rect().contains(p)) {
        dragging_ = false;
        return false;
    }
    // Brings the handles onto the current curve first, so the test uses their up-to-date heights.
    PlaceHandles();
    if (HitTest(p)) dragging_ = true;
    // True means the press fell inside the widget, not that a handle was caught.
    return true;
}

void CCtrlFlatGraph::LButtonUp(unsigned, const QPoint&) {
    dragging_ = false;
    // A negative position marks that there is no earlier point for slow moves to start from.
    lastFine_ = QPoint(-1, -1);
}

bool CCtrlFlatGraph::MouseMove(unsigned flags, const QPoint& pointer) {
    bool moved = false;
    QPoint p = pointer;
    if (dragging_) {
        // Leaving the widget ends the drag; coming back with the button still down does not resume
        // it.
        if (!rect().contains(p)) {
            dragging_ = false;
            return false;
        }
        // From 100 with the pointer at 150 the position becomes 102, and the next event at 150
        // starts there and gives 104. Less than 20 pixels of travel does not move it.
        if ((flags & Qt::ControlModifier) && lastFine_.x() >= 0) {
            // Slow moves: a twentieth of the pointer's travel, truncated.
            p = QPoint(lastFine_.x() + (p.x() - lastFine_.x()) / 20, lastFine_.y() + (p.y() - lastFine_.y()) / 20);
        }
        // Kept for normal moves too, so pressing Ctrl in mid-drag goes on from the current place.
        lastFine_ = p;
        const CRect r = Client();
        const double v = GetValY(p.y(), 0, r);
        const double centreSample = GetValX(handles_[kCentre].x(), r);
        const double centreValue = GetValY(handles_[kCentre].y(), 0, r);
        const double handleSample = GetValX(handles_[std::size_t(dragHandle_)].x(), r);
        // Only the pointer's height shapes the curve; the handle's own x is passed along, so a
        // drag never moves it sideways.
        model_.Drag(dragHandle_, v, handleSample, centreSample, centreValue);
        update();
        moved = true;
    }
    if (rect().contains(pointer)) {
        bool over = false;
        // HitTest() is not used here because it would change dragHandle_ during a drag. The real
        // pointer is tested, not the slowed position.
        for (const QPoint& h : handles_)
            over |= std::abs(pointer.x() - h.x()) < handleSize_ && std::abs(pointer.y() - h.y()) < handleSize_;
        setCursor(over ? QCursor(Qt::SizeVerCursor) : cursor_);
    }
    return moved;
}

void CCtrlFlatGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Gives a Ctrl drag its starting point from the very first move.
    lastFine_ = event->position().toPoint();
    (void)LButtonDown(0, event->position().toPoint());
}

void CCtrlFlatGraph::mouseMoveEvent(QMouseEvent* event) {
    const unsigned flags = (event->modifiers() & Qt::ControlModifier) ? unsigned(Qt::ControlModifier) : 0u;
    // The signal is sent only for a move that reached the model, not for plain hovering.
    if (MouseMove(flags, event->position().toPoint())) emit curveChanged();
}

void CCtrlFlatGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) LButtonUp(0, event->position().toPoint());
}

// --- CCtrlFlatPointGraph ---

CCtrlFlatPointGraph::CCtrlFlatPointGraph(QWidget* parent) : CCtrlGraph3D(parent) {}

CCtrlFlatPointGraph::~CCtrlFlatPointGraph() = default;

void CCtrlFlatPointGraph::Init(std::shared_ptr<CZylImage> image, double ratio, const QCursor& cursor,
                               const CRect& area) {
    image_ = std::move(image);
    model_.Init(image_, ratio);
    setCursor(cursor);
    // An area without width stands for the whole widget.
    SetClientRect(area.Width() > 0 ? area : CRect{0, 0, width(), height()});
}

void CCtrlFlatPointGraph::SetFittingFunc(int kind, lumivex::Colour colour) {
    model_.SetFittingFunc(kind);
    pen_ = colour;
    update();
}

void CCtrlFlatPointGraph::SetLevel(int mode) noexcept {
    // A copy is kept because Calc() has to choose the same brightness range for the mesh.
    levelMode_ = mode;
    SurfaceCore::SetLevel(mode);
}

void CCtrlFlatPointGraph::SetLevelMinMax(double minimum, double maximum) noexcept {
    userMin_ = minimum, userMax_ = maximum;
    SurfaceCore::SetLevelMinMax(minimum, maximum);
}

// Projects the fitted surface onto the same grid as the image graph. The base calculation must run
// first, since the grid size, the step and the own minimum and maximum are read after it.
void CCtrlFlatPointGraph::Calc(CPoint first, CPoint second, CRect* bounds) {
    SetClientRect(CRect{0, 0, width(), height()});
    SurfaceCore::Calc(image_.get(), first, second, bounds);
    // Emptied before the early return, so a mesh from an earlier fit cannot stay on screen.
    fitted_.clear();
    // A surface with fewer points than coefficients is not drawn.
    if (!image_ || image_->IsEmpty() || !model_.HasPoints() || !model_.IsFittable()) return;
    const int w = image_->GetWidth(), h = image_->GetHeight();
    // Mode 0 takes the image's own levels, mode 2 the limits given by the user, and other modes
    // the range from the base calculation.
    double lo = OwnMin(), hi = OwnMax();
    if (levelMode_ == 0)
        lo = image_->GetLevelMin(0), hi = image_->GetLevelMax(0);
    else if (levelMode_ == 2)
        lo = userMin_, hi = userMax_;
    const int step = Step();
    fitted_.assign(Grid().size(), CPoint{});
    for (int i = 0; i < Rows(); ++i)
        for (int j = 0; j < Columns(); ++j) {
            // Nodes past the image border are held to its last pixel, so the surface is evaluated
            // inside the image.
            const CPoint node{std::clamp(first.x + j * step, 0, w - 1), std::clamp(first.y + i * step, 0, h - 1)};
            CPoint ground, surface;
            lumivex::tagXYZ xyz;
            GetGraphXyz(node, ground, surface, xyz);
            const double z = model_.Evaluate(node.x, node.y);
            // The height as a share of the range, 0 when the range is empty. With limits 100 and
            // 300, a value of 150 gives 0.25, which at a widget height of 400 and a Vmag() of 1
            // lies 50 pixels above the ground point.
            const double t = hi > lo ? std::clamp((z - lo) / (hi - lo), 0.0, 1.0) : 0.0;
            fitted_[std::size_t(i) * std::size_t(Columns()) + std::size_t(j)] =
                CPoint{ground.x, int(ground.y - (height() / 2) * t * Vmag())};
        }
}

void CCtrlFlatPointGraph::paintEvent(QPaintEvent*) {
    // Until points are set the widget is a plain dark grey area.
    if (!model_.HasPoints()) {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
        return;
    }
    QImage buffer(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    {
        QPainter p(&buffer);
        DrawGraph(p, nullptr);
        if (!fitted_.empty()) {
            p.setPen(QPen(ColourOf(pen_), 1));
            // The shift is added while drawing, as fitted_ is stored without it; a changed shift
            // needs no new projection.
            const CPoint shift = Shift();
            auto at = [&](int i, int j) {
                const CPoint c = fitted_[std::size_t(i) * std::size_t(Columns()) + std::size_t(j)];
                return QPoint(c.x + shift.x, c.y + shift.y);
            };
            // One line along every grid row, then one along every column, makes the mesh.
            for (int i = 0; i < Rows(); ++i) {
                QPolygon row;
                for (int j = 0; j < Columns(); ++j) row << at(i, j);
                p.drawPolyline(row);
            }
            for (int j = 0; j < Columns(); ++j) {
                QPolygon column;
                for (int i = 0; i < Rows(); ++i) column << at(i, j);
                p.drawPolyline(column);
            }
        }
    }
    sizeChanged_ = sizeChanging_ = false;
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}
