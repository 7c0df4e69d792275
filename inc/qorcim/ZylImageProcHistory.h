// The processing history of one image.
//
// Holds the head of the image's history graph (the last recorded step, whose
// sources lead back to the opened files and generated roots) and, derived
// from it on demand, the image's processing flow. Committers move the head
// forward (push) or start a new history (reset); the history transactions
// of the committers count the nesting depth that decides which committer may
// record.
//
// Always owned by a shared pointer (create...). Plain copies share the head
// node and the cached flow; clone() gives an independent history. No locks:
// one thread at a time uses a history. Nothing here raises an error of its
// own; an empty head gives an empty flow, node list and script.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class ImageProcFlow;
class ImageHistoryTransaction;

class QORCIM_EXPORT ZylImageProcHistory : public std::enable_shared_from_this<ZylImageProcHistory> {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using Ptr = std::shared_ptr<ZylImageProcHistory>;

    // A history with the given head (which may be null), its flow built.
    static Ptr create(NodePtr head);
    // A history that starts with an opened file.
    static Ptr create_by_open(const std::string& name, const std::filesystem::path& path,
                              const ImageParameters& params);
    // A history that starts with a generated "Image" of the given size:
    // "width", "height" and "planes" (32-bit integers), then `params` merged in.
    static Ptr create_by_construct(std::int32_t width, std::int32_t height, std::int32_t planes,
                                   const ImageParameters& params);

    ZylImageProcHistory(const ZylImageProcHistory& other) = default;
    ZylImageProcHistory& operator=(const ZylImageProcHistory& other) = default;
    ~ZylImageProcHistory();

    // The head node (may be null).
    const NodePtr& node() const noexcept { return head_; }
    // Number of history transactions open on this history.
    std::int32_t current_depth() const noexcept { return current_depth_; }
    // A transaction may record when the depth before it opened was below this.
    std::int32_t depth_limit() const noexcept { return depth_limit_; }

    // The flow of the head, built when needed. The cached object itself is
    // returned, so edits made through it are seen by every later caller.
    // Null when there is no head.
    std::shared_ptr<ImageProcFlow> flow();

    // A new head; the flow is rebuilt at once.
    void reset(NodePtr head);
    // Appends a step: the node (which already names its sources) becomes the
    // head; the flow is rebuilt on the next flow() call.
    ZylImageProcHistory& push(const NodePtr& node);
    // No head and no flow.
    void clear();

    // An independent history whose head is a clone of this head, depth 0.
    Ptr clone() const;
    // The head's serialize(); empty without a head.
    ImageHistoryNode::NodeList serialize_nodes(ImageHistoryNode::SerializeMode mode,
                                               const ImageHistoryNode::SerializeContextPtr& context = nullptr) const;
    // The history script lines of the head; empty without a head.
    std::vector<std::string> serialize_script() const;

    // What reading the history stored in the image's file left out or
    // cannot run again, one line each, with its reason: the history panel
    // shows them. Empty when everything was taken (and for images that were
    // not read from a file with a history).
    const std::vector<std::string>& read_notes() const noexcept { return read_notes_; }
    void set_read_notes(std::vector<std::string> notes) { read_notes_ = std::move(notes); }

private:
    friend class ImageHistoryTransaction;

    explicit ZylImageProcHistory(NodePtr head);
    // For the transactions, which count their nesting here.
    void set_current_depth(std::int32_t depth) noexcept { current_depth_ = depth; }

    std::int32_t current_depth_ = 0;
    std::int32_t depth_limit_ = 1;
    NodePtr head_;
    std::shared_ptr<ImageProcFlow> flow_;
    std::vector<std::string> read_notes_;
};

}  // namespace lumivex
