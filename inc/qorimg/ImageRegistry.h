// The images of a replay, by the history node they belong to.
//
// Built on the statements of the flow's last node, it maps node ids to the
// images computed (or given) so far, and drops an image as soon as the last
// statement that reads it has had its own result registered, so that a long
// replay does not keep every intermediate image. Images are shared: the one
// who registered an image keeps its own reference. Reached through the
// execution context. No locks: the replaying thread alone uses it.
#pragma once

#include "qorimg/Export.h"

#include "qorcim/ImageHistoryNodeInterpreter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class ImageHistoryNode;

class QORIMG_EXPORT ImageRegistry : public ImageHistoryNodeInterpreter {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using NodePtr = std::shared_ptr<ImageHistoryNode>;

    // The statements of the history ending at the node; no images.
    explicit ImageRegistry(const NodePtr& last);

    // Stores the image under its current history node's id (nothing for a
    // null image or one without a node), then drops the images named by the
    // release names of that node's statement, itself possibly included.
    void push(const ImagePtr& image);
    // The image of the node, else that of its snapshot node; empty for none.
    ImagePtr get(const NodePtr& node) const;
    // get of every source, in order, empty entries included; empty for a
    // null node.
    std::vector<ImagePtr> get_depend_images(const NodePtr& node) const;
    // The image of the first statement (in order) that has one.
    ImagePtr first_image() const;
    // A registry on another last node that starts with this registry's
    // images of its statements; empty for a null node. This one is not
    // changed.
    std::shared_ptr<ImageRegistry> migrate(const NodePtr& last) const;

    const std::map<std::string, ImagePtr>& images() const noexcept { return images_; }

private:
    std::map<std::string, ImagePtr> images_;
};

}  // namespace lumivex
