/*
 * Keeps the head node of an image's processing history and a flow object derived from it. The
 * constructor and reset build the flow at once, while push and clear only drop it and flow()
 * rebuilds it from the current head. Cloning and serialising start at the head and accept a
 * history that has none.
 */
#include "qorcim/ZylImageProcHistory.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"

namespace lumivex {

ZylImageProcHistory::ZylImageProcHistory(NodePtr head)
    : head_(std::move(head)), flow_(ImageProcFlow::from_image_history_node(head_)) {}

ZylImageProcHistory::~ZylImageProcHistory() = default;

ZylImageProcHistory::Ptr ZylImageProcHistory::create(NodePtr head) {
    return Ptr(new ZylImageProcHistory(std::move(head)));
}

ZylImageProcHistory::Ptr ZylImageProcHistory::create_by_open(const std::string& name, const std::filesystem::path& path,
                                                             const ImageParameters& params) {
    return create(std::make_shared<OpenImageNode>(name, SingleSourceNode::recorded_path(path), params, nullptr));
}

ZylImageProcHistory::Ptr ZylImageProcHistory::create_by_construct(std::int32_t width, std::int32_t height,
                                                                  std::int32_t planes, const ImageParameters& params) {
    ImageParameters size;
    size.set("width", width);
    size.set("height", height);
    size.set("planes", planes);
    size.update(params);
    return create(std::make_shared<GenerateImageNode>("Image", size, nullptr));
}

std::shared_ptr<ImageProcFlow> ZylImageProcHistory::flow() {
    if (!flow_) flow_ = ImageProcFlow::from_image_history_node(head_);
    return flow_;
}

// The read notes stay as they are; RestoreStoredHistory sets them in a separate call afterwards.
void ZylImageProcHistory::reset(NodePtr head) {
    head_ = std::move(head);
    flow_ = ImageProcFlow::from_image_history_node(head_);
}

ZylImageProcHistory& ZylImageProcHistory::push(const NodePtr& node) {
    // Nothing here links the node to the old head: the earlier steps stay in the history only if
    // the node already leads back to them.
    head_ = node;
    // The flow still describes the old head. Dropping it lets several pushes in a row share one
    // rebuild.
    flow_.reset();
    return *this;
}

void ZylImageProcHistory::clear() {
    head_.reset();
    flow_.reset();
}

ZylImageProcHistory::Ptr ZylImageProcHistory::clone() const {
    Ptr copy = create(head_ ? head_->clone() : nullptr);
    // create() takes only the head, so the notes have to be carried over separately.
    copy->read_notes_ = read_notes_;
    return copy;
}

ImageHistoryNode::NodeList ZylImageProcHistory::serialize_nodes(
    ImageHistoryNode::SerializeMode mode, const ImageHistoryNode::SerializeContextPtr& context) const {
    return head_ ? head_->serialize(mode, context) : ImageHistoryNode::NodeList();
}

std::vector<std::string> ZylImageProcHistory::serialize_script() const {
    return head_ ? history_script_lines(head_) : std::vector<std::string>();
}

}  // namespace lumivex
