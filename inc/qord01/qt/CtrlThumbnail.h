// The reduced-image controls: CCtrlThumbnail shows an image reduced and
// centred on a neutral canvas (ThumbnailGeometry) and converts points
// between its client area, the held image and the original; the flattening
// dialog's profile and point thumbnails and the map projection's disc
// thumbnail draw their handles over it.
//
// The picture is made once per image or size (MakeThumbnail) and kept as a
// QImage, so painting, hit tests and drags never touch the image again. The
// mouse entry points LButtonDown, MouseMove and LButtonUp take client
// coordinates; a MouseMove result of true means something moved and the
// owner should refresh what depends on it. The controls also route their
// own mouse events to these entry points and then signal handleMoved.
#pragma once

#include "qord01/Export.h"

#include "qord01/FlatThumbnailModels.h"
#include "qord01/ProjectionHandleModel.h"
#include "qord01/ThumbnailGeometry.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CZylImage;
class QMenu;

class QORD01_EXPORT CCtrlThumbnail : public QWidget {
    Q_OBJECT

public:
    explicit CCtrlThumbnail(QWidget* parent = nullptr);
    ~CCtrlThumbnail() override;

    // Takes the image and its ratio to the original; the picture is made
    // again at the next paint.
    void SetImage(std::shared_ptr<CZylImage> image, double ratio);
    // The reduced image's size (not the whole bitmap's).
    void GetThumbnailSize(int& width, int& height) const;
    void MakeThumbnail();
    void MakeContourThumbnail(int levels, int outside);
    void DrawThumbnail(QPainter& painter);
    void FreeThumbnail();

    [[nodiscard]] bool ClientToImage(lumivex::Point p, lumivex::Point& out) const {
        return geometry_.ClientToImage(p, out);
    }
    [[nodiscard]] bool ClientToOriginal(lumivex::Point p, lumivex::Point& out) const {
        return geometry_.ClientToOriginal(p, out);
    }
    [[nodiscard]] bool OriginalToClient(lumivex::Point q, lumivex::Point& out) const {
        return geometry_.OriginalToClient(q, out);
    }

    const lumivex::dlg::ThumbnailGeometry& Geometry() const noexcept { return geometry_; }
    // The bitmap as made (thumbnail size); null before a make or after a
    // failed one.
    const QImage& Picture() const noexcept { return picture_; }
    // The contour pass (CImgFilterMisc::ContourFilter unless replaced).
    void SetContourRunner(lumivex::dlg::ContourRunner runner) { contour_ = std::move(runner); }

signals:
    // A drag by the control's own mouse events moved a handle or point.
    void handleMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Half the side of a handle square on this screen.
    int HandleHalfSize() const;
    // The square from (x - s, y - s) to (x + s, y + s) inclusive.
    static void DrawHandleSquare(QPainter& painter, lumivex::Point p, int s);
    static lumivex::Point ToPoint(const QPoint& p) { return {p.x(), p.y()}; }
    static QPoint ToQPoint(lumivex::Point p) { return {p.x, p.y}; }

    std::shared_ptr<CZylImage> image_;
    lumivex::dlg::ThumbnailGeometry geometry_;
    bool remake_ = true;

private:
    void Make(bool contour, int levels, int outside);

    QImage picture_;
    lumivex::dlg::ContourRunner contour_;
};

// The profile thumbnail: a centre with its profile line (parabola) or a
// double-headed arrow with its centre (linear).
class QORD01_EXPORT CCtrlFlatThumbnail : public CCtrlThumbnail {
    Q_OBJECT

public:
    explicit CCtrlFlatThumbnail(QWidget* parent = nullptr);
    ~CCtrlFlatThumbnail() override;

    // `unused` is kept for the callers' argument lists.
    void Init(std::shared_ptr<CZylImage> image, double ratio, int unused, const QCursor& cursor, lumivex::Rect area);
    void Horizontal(int horizontal) { model_.horizontal = horizontal != 0; }
    void SetWindowSizeChanged() { model_.sizeChanged = true; }
    void SetWindowSizeChanging() { model_.sizeChanging = true; }
    // colour: 0x00BBGGRR.
    void SetFittingFunc(int kind, lumivex::Colour colour);
    void SetContour(int on, int levels, int outside);

    bool LButtonDown(unsigned flags, const QPoint& p);
    void LButtonUp(unsigned flags, const QPoint& p);
    bool MouseMove(unsigned flags, const QPoint& p);

    [[nodiscard]] bool GetThumbnailPt(lumivex::Point& centre) const { return model_.GetThumbnailPt(centre); }
    [[nodiscard]] bool GetThumbnailPt(lumivex::Point& a, lumivex::Point& b) const {
        return model_.GetThumbnailPt(a, b);
    }
    bool GetOriginalImagePt(lumivex::Point& centre) const { return model_.GetOriginalImagePt(centre); }
    bool GetOriginalImagePt(lumivex::Point& a, lumivex::Point& b) const { return model_.GetOriginalImagePt(a, b); }
    bool SetOriginalImagePt(lumivex::Point centre, int kind) { return model_.SetOriginalImagePt(centre, kind); }
    bool SetOriginalImagePt(lumivex::Point a, lumivex::Point b, int kind) {
        return model_.SetOriginalImagePt(a, b, kind);
    }

    lumivex::dlg::FlatHandleModel& Model() noexcept { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ChangeCursor(const QPoint& p);

    lumivex::dlg::FlatHandleModel model_{geometry_};
    QCursor cursor_;
    lumivex::Colour pen_ = 0;
};

// The point thumbnail: up to 100 sample points, added by clicking, dragged,
// deleted one or all through the context menu. Deletions reach the owner as
// a queued call of its update.
class QORD01_EXPORT CCtrlFlatPointThumbnail : public CCtrlThumbnail {
    Q_OBJECT

public:
    static constexpr int kMenuDelete = 8401;
    static constexpr int kMenuClear = 8402;

    explicit CCtrlFlatPointThumbnail(QWidget* parent = nullptr);
    ~CCtrlFlatPointThumbnail() override;

    void Init(std::shared_ptr<CZylImage> image, double ratio, int unused, const QCursor& cursor, lumivex::Rect area,
              QObject* owner, std::function<void()> ownerUpdate);
    // Keeps the image and the ratio only; the picture is not made again.
    void SetImage(std::shared_ptr<CZylImage> image, double ratio);
    void SetWindowSizeChanged() { model_.sizeChanged = true; }
    void SetWindowSizeChanging() { model_.sizeChanging = true; }
    void SetFittingFunc(int kind, lumivex::Colour colour);
    void SetContour(int on, int levels, int outside);

    bool LButtonDown(unsigned flags, const QPoint& p);
    void LButtonUp(unsigned flags, const QPoint& p);
    bool MouseMove(unsigned flags, const QPoint& p);
    // Shows the point menu at the pointer.
    void RButtonDown(unsigned flags, const QPoint& p);
    // The menu for a right click at p: the delete item (with its separator)
    // only over a point. The caller owns it.
    QMenu* CreatePointMenu(const QPoint& p);
    void OnMenuFlatDel();
    void OnMenuFlatClear();

    bool GetPoints(std::vector<lumivex::Point>& out) const { return model_.GetPoints(out); }
    bool SetPoints(const std::vector<lumivex::Point>& in) { return model_.SetPoints(in); }
    bool SetPoints(const std::vector<int>& in) { return model_.SetPoints(in); }
    void GetHandlePoint(std::vector<lumivex::Point>& out) const { out = model_.GetHandlePoint(); }
    void SetHandlePoint(const std::vector<lumivex::Point>& in) { model_.SetHandlePoint(in); }

    lumivex::dlg::FlatPointModel& Model() noexcept { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void TellOwner();

    lumivex::dlg::FlatPointModel model_{geometry_};
    QCursor cursor_;
    lumivex::Colour pen_ = 0;
    QPointer<QObject> owner_;
    std::function<void()> ownerUpdate_;
};

// The map projection's disc: a red ellipse with five handles.
class QORD01_EXPORT CCtrlExpThumbnail : public CCtrlThumbnail {
    Q_OBJECT

public:
    explicit CCtrlExpThumbnail(QWidget* parent = nullptr);
    ~CCtrlExpThumbnail() override;

    void SetParam(lumivex::Point centre, double radius, double angle, double flattening) {
        model_.SetParam(centre, radius, angle, flattening);
    }
    void GetParam(lumivex::Point& centre, double& radius, double& angle) const {
        model_.GetParam(centre, radius, angle);
    }

    void LButtonDown(unsigned flags, const QPoint& p);
    void LButtonUp(unsigned flags, const QPoint& p);
    bool MouseMove(unsigned flags, const QPoint& p);

    lumivex::dlg::ProjectionHandleModel& Model() noexcept { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    lumivex::dlg::ProjectionHandleModel model_{geometry_};
};
