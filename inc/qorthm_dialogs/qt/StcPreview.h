// A control showing one picture, reduced to fit and centred on a plain
// background. The picture is drawn into a display image of the control's
// size, from which the control paints; users clear and redraw after
// changing the picture, the control itself only when resized.
#pragma once

#include "qorthm_dialogs/Export.h"

#include <QImage>
#include <QWidget>

#include <memory>

struct CPhotoPicture;

class QORTHM_DIALOGS_EXPORT CQorStcPreview : public QWidget {
    Q_OBJECT

public:
    explicit CQorStcPreview(QWidget* parent = nullptr);
    ~CQorStcPreview() override;

    // Takes the background colour when given, the box size in which users
    // make pictures, and makes both images afresh.
    void Init(const QRgb* background, QSize box);
    void CreateBmpObjectDst();
    void CreateBmpObjectPreview();
    void DeleteBmpObjectDst();
    void DeleteBmpObjectPreview();
    // renew 0: the picture as it is; otherwise an empty picture replaces a
    // held one (and the control stops showing it) for the caller to fill.
    QImage* GetBitmapPtr(int renew);
    QSize GetSize() const noexcept { return box_; }
    void SetPreview(int hasPicture) noexcept { hasPicture_ = hasPicture; }
    int HasPreview() const noexcept { return hasPicture_; }
    // Fills the display image with the background inside a one-pixel black
    // outline; the picture is kept.
    void ClearBitmap();
    // Draws the picture into the display image, reduced to fit (never
    // enlarged) and centred; nothing without a picture.
    void UpdatePreviewImage();

    QRgb Background() const noexcept { return background_; }
    const QImage* DisplayImage() const noexcept { return display_.get(); }
    // Where the last UpdatePreviewImage drew the picture.
    QRect DrawnRect() const noexcept { return drawn_; }
    // Whether the last draw was smoothed (only when it reduced).
    bool DrawnSmooth() const noexcept { return smooth_; }

    // A picture of the model as a QImage over the same bytes (no copy); the
    // picture must outlive the image.
    static QImage WrapPicture(const CPhotoPicture& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRgb background_ = qRgb(0, 0, 0);
    QSize box_;
    std::unique_ptr<QImage> picture_;
    std::unique_ptr<QImage> display_;
    int hasPicture_ = 0;
    QRect drawn_;
    bool smooth_ = false;
};
