// The blink comparator's image work over a document: the document image
// put back from its undo image, each frame aligned onto the current image
// (by the images' reference points, their brightness centroids or image
// matching) and written into the document image by the two-image
// composite, and the views' picture messages. The toolkit side (the views,
// the redraw and the message box) comes in as hooks.
#pragma once

#include "qord03/BlinkModel.h"
#include "qord03_core/Export.h"

#include <functional>
#include <memory>

class CZylImage;

namespace lumivex::graph {

class QORD03_CORE_EXPORT BlinkImageHost : public IBlinkHost {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    struct Hooks {
        std::function<ImagePtr(int id)> image;  // the image of a listed document
        std::function<void(int wParam, int lParam)> send;
        std::function<void()> redraw;
        std::function<void(const std::string&)> inform;
    };

    // `image` is the document image the frames go into, `undo` the picture
    // it held when the comparator opened; `ownId` names the document.
    BlinkImageHost(ImagePtr image, ImagePtr undo, int ownId, Hooks hooks);

    bool RestoreDocumentImage() override;
    bool PrepareFrame(int id, bool align, int method) override;
    void SendToViews(int wParam, int lParam) override;
    void Redraw() override;
    void Inform(const std::string& text) override;

    // The shift and angle the last prepared frame was placed with.
    double LastDx() const noexcept { return dx_; }
    double LastDy() const noexcept { return dy_; }
    double LastAngle() const noexcept { return angle_; }

private:
    ImagePtr image_, undo_;
    int ownId_;
    Hooks hooks_;
    double dx_ = 0.0, dy_ = 0.0, angle_ = 0.0;
};

}  // namespace lumivex::graph
