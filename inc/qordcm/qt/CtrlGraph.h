// The profile and surface graph controls: widgets that paint what
// ProfileCore and SurfaceCore compute, and turn the current graph into a new
// image document ("-2Dgraph", "-3Dgraph") of a size the user confirms in the
// new-image dialog.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/GraphCore.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

class QPainter;

// The size question of MakeImage; the default opens CDlgNewImageWithSize.
class QORDCM_EXPORT CGraphSizePrompt {
public:
    virtual ~CGraphSizePrompt();
    // False on cancel; title, width and height hold the proposal and
    // receive the answer.
    virtual bool Ask(QWidget* parent, const std::string& caption, std::string& title, int& width, int& height);
};

class QORDCM_EXPORT CCtrlGraph2D : public QWidget, public lumivex::ProfileCore {
    Q_OBJECT
public:
    explicit CCtrlGraph2D(QWidget* parent = nullptr);
    ~CCtrlGraph2D() override;

    // Draws into any painter over the rectangle (null: the client area).
    void DrawGraph(QPainter& painter, const QRect* rect);
    // The graph at a size, as MakeImage draws it.
    QImage Render(int width, int height);
    [[nodiscard]] int MakeImage(const std::shared_ptr<CZylImage>& source, const std::string& title);
    // Borrowed; null restores the dialog.
    void SetSizePrompt(CGraphSizePrompt* prompt) noexcept { prompt_ = prompt; }

    using lumivex::ProfileCore::GetPixelInfo;
    bool GetPixelInfo(CPoint point, std::string& text) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CGraphSizePrompt* prompt_ = nullptr;
};

class QORDCM_EXPORT CCtrlGraph3D : public QWidget, public lumivex::SurfaceCore {
    Q_OBJECT
public:
    explicit CCtrlGraph3D(QWidget* parent = nullptr);
    ~CCtrlGraph3D() override;

    // Samples the region with the widget's client rectangle.
    void Calc(CZylImage* image, CPoint first, CPoint second, CRect* bounds);
    void DrawGraph(QPainter& painter, const QRect* rect);
    // The view at a size, as MakeImage draws it (settings restored after).
    QImage Render(int width, int height);
    [[nodiscard]] int MakeImage(CZylImage* source, const std::string& title);
    void SetSizePrompt(CGraphSizePrompt* prompt) noexcept { prompt_ = prompt; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    CGraphSizePrompt* prompt_ = nullptr;
};
