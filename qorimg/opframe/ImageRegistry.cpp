/*
 * Holds images under the uuid of their history node, so that a step's inputs can be found from the
 * nodes it depends on. Pushing an image also drops the ones its statement releases. A registry for
 * another history is built by migrate, which carries over the images that history still names.
 */
#include "qorimg/ImageRegistry.h"

#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNodes.h"

namespace lumivex {

ImageRegistry::ImageRegistry(const NodePtr& last) : ImageHistoryNodeInterpreter(last) {}

void ImageRegistry::push(const ImagePtr& image) {
    if (!image) return;
    const NodePtr node = image->HistoryNode();
    if (!node) return;
    const std::string id = node->uuid();
    images_[id] = image;
    const auto statement = ImageHistoryNodeInterpreter::get(id);
    // Without a statement for this id the image stays stored and nothing is released.
    if (!statement) return;
    // std::set iterates in ascending name order.
    for (const auto& name : statement->releases) {
        const std::string released = get_uuid(name);
        if (!released.empty()) images_.erase(released);
    }
}

ImageRegistry::ImagePtr ImageRegistry::get(const NodePtr& node) const {
    if (!node) return {};
    if (const auto it = images_.find(node->uuid()); it != images_.end()) return it->second;
    // The image may be held under its snapshot node's uuid instead, so that is the second key
    // tried.
    if (const auto snapshot = node->snapshot()) {
        if (const auto it = images_.find(snapshot->uuid()); it != images_.end()) return it->second;
    }
    return {};
}

std::vector<ImageRegistry::ImagePtr> ImageRegistry::get_depend_images(const NodePtr& node) const {
    std::vector<ImagePtr> out;
    if (!node) return out;
    // A missing image stays as a null entry, so out[i] always answers the i-th dependency.
    for (const auto& source : node->depends()) out.push_back(get(source));
    return out;
}

ImageRegistry::ImagePtr ImageRegistry::first_image() const {
    for (std::uint64_t i = 0; i < size(); ++i) {
        const auto statement = at(i);
        if (!statement || !statement->node) continue;
        if (const auto it = images_.find(statement->node->uuid()); it != images_.end()) return it->second;
    }
    return {};
}

std::shared_ptr<ImageRegistry> ImageRegistry::migrate(const NodePtr& last) const {
    if (!last) return {};
    auto out = std::make_shared<ImageRegistry>(last);
    for (std::uint64_t i = 0; i < out->size(); ++i) {
        const auto statement = out->at(i);
        if (!statement || !statement->node) continue;
        const std::string id = statement->node->uuid();
        // Both registries then share the image, and this one keeps its entry.
        if (const auto it = images_.find(id); it != images_.end()) out->images_[id] = it->second;
    }
    return out;
}

}  // namespace lumivex
