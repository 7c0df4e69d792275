// The program's image view until the image view library takes its place:
// the document's image at 100 %, scrolled when larger than the window, with
// the document's print settings.
#pragma once

#include "lumivex_app/Export.h"

#include <QImage>
#include <QScrollArea>

namespace lumivex {

class CStandInDocument;

class LUMIVEX_APP_EXPORT CStandInView : public QScrollArea {
    Q_OBJECT
public:
    explicit CStandInView(CStandInDocument* document, QWidget* parent = nullptr);

    CStandInDocument* Document() const noexcept { return document_; }
    // The picture shown (empty when the image could not be drawn).
    const QImage& Picture() const noexcept { return picture_; }
    // Draws the picture again from the image and its levels.
    void Redraw();

signals:
    // Once, when the picture was first painted on the screen.
    void firstPainted();

private:
    class Canvas;
    CStandInDocument* document_;
    QImage picture_;
    Canvas* canvas_;
};

// The picture of an image as the display shows it (PageRender.h), brightness
// lifted as printing asks; a null image when it cannot be drawn.
LUMIVEX_APP_EXPORT QImage DisplayPicture(const CStandInDocument& document, int brightness);

}  // namespace lumivex
