// The flat, numbered sequence of the steps of a history.
//
// The nodes of a history in the order of its Flow listing (one branch per
// many-source step), each step optionally followed by an item that stands for
// the file its result was saved to (its snapshot). The history editor walks,
// tests, edits and compares it; a history keeps one, shared by everyone who
// asks for it.
//
// Steps at or before the last "external_edit" step cannot be replaced and
// count as not reproducible: what happened outside the program cannot be
// re-run.
//
// Index queries out of range give neutral answers (false, "", empty
// parameters, a null node, no index); only at() throws (std::out_of_range).
// No locks: one thread at a time uses a flow.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivex {

class ZylImageProcHistory;

class QORCIM_EXPORT ImageProcFlow {
public:
    enum class ItemType : std::int32_t {
        HistoryNode = 0,  // a step: the item's node is the step's node
        Snapshot = 1,     // the saved file of the step before it (same node; see its snapshot())
    };
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using Item = std::pair<ItemType, NodePtr>;

    ImageProcFlow() = default;
    ImageProcFlow(const ImageProcFlow&) = default;
    ImageProcFlow& operator=(const ImageProcFlow&) = default;
    ~ImageProcFlow() = default;

    // Null for a null history, a history without head, a null node or an
    // empty list.
    static std::shared_ptr<ImageProcFlow> from_image_history(const std::shared_ptr<ZylImageProcHistory>& history);
    static std::shared_ptr<ImageProcFlow> from_image_history_node(const NodePtr& node);
    static std::shared_ptr<ImageProcFlow> from_image_history_nodes(const ImageHistoryNode::NodeList& nodes);

    void reset_nodes(const NodePtr& node);
    void reset_nodes(const ImageHistoryNode::NodeList& nodes);
    void clear();

    bool is_empty() const noexcept { return items_.empty(); }
    std::uint64_t size() const noexcept { return items_.size(); }
    const Item& at(std::uint64_t index) const { return items_.at(index); }

    // The step's name (also for its snapshot item).
    std::string get_name_at(std::uint64_t index) const;
    // The step's parameters; for a snapshot item those of the saved file's node.
    ImageParameters get_params_at(std::uint64_t index) const;
    // The step's node; for a snapshot item the saved file's node.
    NodePtr get_node_at(std::uint64_t index) const;
    // The last step item at index 1 or later; 0 when there is none.
    std::uint64_t get_last_history_index() const;
    // The node of the last item (a trailing snapshot item gives its step).
    NodePtr get_last_node() const;

    bool is_history_node(std::uint64_t index) const;
    bool is_snapshot(std::uint64_t index) const;
    bool is_external_edit(std::uint64_t index) const;
    bool is_prohibit_by_external_edit(std::uint64_t index) const;
    bool is_reproductable(std::uint64_t index) const;
    // Kind tests; a snapshot item answers for its saved file's node.
    bool is_open_image(std::uint64_t index) const;
    bool is_generate_image(std::uint64_t index) const;
    bool is_unary(std::uint64_t index) const;
    bool is_binary(std::uint64_t index) const;
    bool is_ternary(std::uint64_t index) const;

    // The index of the step that stands for the node: through its snapshot
    // first, then by id, or a snapshot item for the same file and digest.
    std::optional<std::uint64_t> find(const NodePtr& node) const;

    // Whether this flow's items from begin to end agree (item type, name and
    // parameters) with the flow of another history, aligned at their ends.
    bool compare(const std::shared_ptr<ZylImageProcHistory>& history) const;
    bool compare(const std::shared_ptr<ZylImageProcHistory>& history, std::uint64_t end) const;
    bool compare(const std::shared_ptr<ZylImageProcHistory>& history, std::uint64_t begin, std::uint64_t end) const;

    // Writes the script of the last node and one line per item ("[i]: name :
    // uuid") to the standard output, or to the given stream.
    void debug_print() const;
    void debug_print(std::ostream& out) const;

    // Replaces a step's node with a node of the same kind and name; later
    // steps that depended on the old node now depend on the new one. The
    // later steps (and the nodes between them and the earlier ones) become
    // this flow's own copies first: the nodes it was built from are left as
    // they were, since other histories hold them (the image the flow was
    // made for, its copies, other images made from it), and each of those
    // must go on describing the pixels it was made with. False (and no
    // change) for a snapshot item, a barred or missing index, or a node that
    // does not match.
    [[nodiscard]] bool update(std::uint64_t index, const NodePtr& node);
    // Removes the item; nothing happens out of range.
    void drop_at(std::uint64_t index);

protected:
    void push(const NodePtr& node);
    static std::shared_ptr<ImageProcFlow> from_image_history_nodes_or_empty(const ImageHistoryNode::NodeList& nodes);
    bool test_node_type_at(std::uint64_t index, ImageHistoryNode::Type type) const;
    // The items after `index` take copies of their nodes, and every node
    // between them and the items up to `index` is copied with them; the
    // items up to `index` keep theirs.
    void copy_after(std::uint64_t index);

private:
    std::vector<Item> items_;
    // Index of the last "external_edit" step pushed; 0 for none (such a step
    // has a source, so it is never item 0).
    std::uint64_t external_edit_index_ = 0;
};

}  // namespace lumivex
