// CResizableDlgBar, a side bar of the main window that the user resizes by
// its free edge. The strip is the main window's dock separator on that
// edge, which the toolkit draws and drags; the sizes follow the rules of
// ResizableBarModel, applied through QMainWindow::resizeDocks.
//
// ResizeBarMoved(dx, dy) tells a strip drag (the change of the docked size
// along the strip's axis, signed as the pointer moved); BarResized(id,
// width, height) tells the owner the bar's new client size. Derived bars
// override ResizeContents and lay out their controls in ContentsRect.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/ResizableBarModel.h"

#include <QDockWidget>

class QMainWindow;

namespace lumivex {

class QORDCM_EXPORT CResizableDlgBar : public QDockWidget {
    Q_OBJECT
public:
    // The bar of `owner` with control id `controlId`; both sizes start at
    // `defaultSize`. With syncSizes a floating resize changes the docked
    // size too.
    CResizableDlgBar(const QString& title, QMainWindow* owner, unsigned controlId, bool syncSizes,
                     Size defaultSize = {200, 200});
    ~CResizableDlgBar() override;

    // Stored with the 32 x 40 minimum and, when docked, the frame's limits;
    // then the main window lays the bar out again.
    void SetDockedSize(int cx, int cy);
    void SetFloatingSize(int cx, int cy);
    // Whether the user may drag the bar away or float it.
    void SetRemovable(bool removable);
    bool IsRemovable() const noexcept { return removable_; }

    unsigned ControlId() const noexcept { return controlId_; }
    const ResizableBarModel& Model() const noexcept { return model_; }
    // The alignment flags of where the bar is docked (0 while floating).
    std::uint32_t Alignment() const;
    // The strip's layout as last computed: hidden while floating.
    const ResizableBarModel::StripLayout& Strip() const noexcept { return strip_; }
    // The client rectangle left for the contents.
    Rect ContentsRect() const noexcept { return strip_.contents; }

signals:
    void ResizeBarMoved(int dx, int dy);
    void BarResized(unsigned id, int width, int height);

protected:
    // Places the strip and computes the contents rectangle.
    virtual void ResizeContents();
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyDocked();
    Size FrameClient() const;

    QMainWindow* owner_;
    unsigned controlId_;
    ResizableBarModel model_;
    ResizableBarModel::StripLayout strip_;
    bool removable_ = false;
    bool applying_ = false;
};

}  // namespace lumivex

using lumivex::CResizableDlgBar;
