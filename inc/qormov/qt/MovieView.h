// The widget that shows the frame a movie control holds: SER frames scaled
// down to fit (never up), smoothly when they shrink, centred on black;
// frames of the FFmpeg reader scaled to fit either way with their aspect
// kept. A SER frame that could not be read shows the reader's failure text.
#pragma once

#include "qormov/Export.h"

#include "qormov/MovieCtrl.h"

#include <QImage>
#include <QWidget>

class QORMOV_EXPORT MovieView : public QWidget {
    Q_OBJECT
public:
    explicit MovieView(QWidget* parent = nullptr);
    ~MovieView() override;

    // Draws `ctrl`'s picture from now on (null: nothing); the control must
    // outlive the view or be detached first. Repaints whenever the picture
    // changes.
    void SetMovie(CMovieCtrl* ctrl);
    CMovieCtrl* Movie() const noexcept { return m_pCtrl; }

    // Where the frame is drawn in the widget; empty with no picture.
    QRect FrameRect() const;
    // The picture as an image (null with none).
    QImage FrameImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMovieCtrl* m_pCtrl = nullptr;
};
