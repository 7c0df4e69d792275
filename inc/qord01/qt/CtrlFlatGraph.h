// The flattening dialog's two graphs.
//
// CCtrlFlatGraph: the brightness profile along the line of the profile
// thumbnail (drawn by CCtrlGraph2D) with the correction curve over it, a
// parabola about the centre or a straight line (ProfileCurveModel), and its
// three handles dragged vertically. CCtrlFlatPointGraph: the reduced image
// as a relief (CCtrlGraph3D) with the surface fitted through the sample
// points drawn over it as a coloured mesh (SurfaceGraphModel).
//
// Both take their own mouse events (the toolkit grabs the mouse for the
// widget that saw the press); the profile graph signals curveChanged when a
// drag changed the curve. The entry points LButtonDown, MouseMove and
// LButtonUp take client coordinates.
#pragma once

#include "qord01/Export.h"

#include "qord01/ProfileCurveModel.h"
#include "qord01/SurfaceGraphModel.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qorimg/ZylColor.h"

#include <QCursor>

#include <array>
#include <memory>
#include <vector>

class CZylImage;

class QORD01_EXPORT CCtrlFlatGraph : public CCtrlGraph2D {
    Q_OBJECT

public:
    enum Handle { kLeft = 0, kCentre = 1, kRight = 2 };

    explicit CCtrlFlatGraph(QWidget* parent = nullptr);
    ~CCtrlFlatGraph() override;

    void Init(std::shared_ptr<CZylImage> image, int horizontal, const QCursor& cursor);
    void Horizontal(int horizontal) noexcept { horizontal_ = horizontal != 0; }
    void SetWindowSizeChanged() noexcept { sizeChanged_ = true; }
    void SetWindowSizeChanging() noexcept { sizeChanging_ = true; }
    // colour: 0x00BBGGRR.
    void SetFittingFunc(int kind, lumivex::Colour colour);
    // The parabola's profile through a held-image point, along the row or
    // the column as Horizontal says.
    void SetPoint(CPoint centre);
    // The line's profile from one held-image end to the other.
    void SetPointLinear(CPoint first, CPoint second);
    bool GetCurve(CPoint& centre, double& coefficient, double& constant) const;
    void GetFactor(double factor[4]) const noexcept { model_.GetFactor(factor); }
    void SetFactor(const double factor[4]) noexcept { model_.SetFactor(factor); }
    // A graph never painted yet has the flat curve at the middle of the
    // range, as its first paint would give it, unless factors were set.
    void SettleCurve() noexcept { model_.Paint(); }
    // Centre, left, right.
    void GetHandlePoint(CPoint& centre, CPoint& left, CPoint& right) const;
    void ZoomUpRange();
    void ZoomDownRange();
    bool PointSet() const noexcept { return pointSet_; }

    bool LButtonDown(unsigned flags, const QPoint& p);
    void LButtonUp(unsigned flags, const QPoint& p);
    bool MouseMove(unsigned flags, const QPoint& p);

    const lumivex::dlg::ProfileCurveModel& Model() const noexcept { return model_; }
    // The curve's client y at a sample; -1 for a kind without curve.
    int GetCurveY(int sample) const;

signals:
    void curveChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CRect Client() const;
    bool HitTest(const QPoint& p);
    void PlaceHandles();

    lumivex::dlg::ProfileCurveModel model_;
    std::array<QPoint, 3> handles_{};  // left, centre, right (client)
    bool reset_ = true;
    bool sizeChanged_ = false;
    bool sizeChanging_ = false;
    bool pointSet_ = false;
    bool horizontal_ = true;
    bool dragging_ = false;
    int dragHandle_ = kLeft;
    int handleSize_ = 8;
    QCursor cursor_;
    lumivex::Colour pen_ = 0x0000FF;
    // A drag with CONTROL moves the handle by a twentieth of the pointer.
    QPoint lastFine_{-1, -1};
};

class QORD01_EXPORT CCtrlFlatPointGraph : public CCtrlGraph3D {
    Q_OBJECT

public:
    explicit CCtrlFlatPointGraph(QWidget* parent = nullptr);
    ~CCtrlFlatPointGraph() override;

    void Init(std::shared_ptr<CZylImage> image, double ratio, const QCursor& cursor, const CRect& area);
    void SetFittingFunc(int kind, lumivex::Colour colour);
    void SetPoints(const std::vector<CPoint>& points, double ratio) { model_.SetPoints(points, ratio); }
    void CalcFitting() { model_.CalcFitting(); }
    bool IsFittable() const noexcept { return model_.IsFittable(); }
    void GetFactor(double* out, int count) const noexcept { model_.GetFactor(out, count); }
    void SetFactor(const double c[4]) noexcept { model_.SetFactor(c); }
    std::vector<int> GetPointList() const { return model_.GetPointList(); }
    void SetWindowSizeChanged() noexcept { sizeChanged_ = true; }
    void SetWindowSizeChanging() noexcept { sizeChanging_ = true; }
    // The base's level settings, kept here too for the fitted mesh.
    void SetLevel(int mode) noexcept;
    void SetLevelMinMax(double minimum, double maximum) noexcept;
    // Both surfaces of the region between the corners of the held image.
    void Calc(CPoint first, CPoint second, CRect* bounds);
    const std::shared_ptr<CZylImage>& Image() const noexcept { return image_; }

    const lumivex::dlg::SurfaceGraphModel& Model() const noexcept { return model_; }
    // The projected fitted surface, one point per grid node (row by row);
    // empty without points.
    const std::vector<CPoint>& FittedGrid() const noexcept { return fitted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<CZylImage> image_;
    lumivex::dlg::SurfaceGraphModel model_;
    std::vector<CPoint> fitted_;
    lumivex::Colour pen_ = 0x0000FF;
    int levelMode_ = 0;
    double userMin_ = 0.0, userMax_ = 0.0;
    bool sizeChanged_ = false;
    bool sizeChanging_ = false;
};
