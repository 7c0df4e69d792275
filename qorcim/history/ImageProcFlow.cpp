/*
 * Keeps a processing history as a flat, indexed list of items, each pairing an item type with a
 * node, so steps can be looked up, compared and replaced by position. Histories, single nodes and
 * node lists all go through reset_nodes into push, which gives a step with a snapshot two adjacent
 * items sharing one node. Queries on a Snapshot item often turn to the saved node behind it.
 * update copies the later nodes before relinking them to the replacement. The index of an external
 * edit, kept beside the list, closes earlier items to update.
 */
#include "qorcim/ImageProcFlow.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace lumivex {

namespace {

const std::string kExternalEdit = "external_edit";

}  // namespace

// ---------------------------------------------------------------------------
// Building

std::shared_ptr<ImageProcFlow> ImageProcFlow::from_image_history(const std::shared_ptr<ZylImageProcHistory>& history) {
    if (!history || !history->node()) return nullptr;
    return from_image_history_nodes_or_empty(history->serialize_nodes(ImageHistoryNode::SerializeMode::Flow));
}

std::shared_ptr<ImageProcFlow> ImageProcFlow::from_image_history_node(const NodePtr& node) {
    if (!node) return nullptr;
    return from_image_history_nodes_or_empty(node->serialize(ImageHistoryNode::SerializeMode::Flow));
}

// An empty list gives null here, while the helper below turns it into an empty flow. Callers must
// therefore handle null.
std::shared_ptr<ImageProcFlow> ImageProcFlow::from_image_history_nodes(const ImageHistoryNode::NodeList& nodes) {
    if (nodes.empty()) return nullptr;
    return from_image_history_nodes_or_empty(nodes);
}

std::shared_ptr<ImageProcFlow> ImageProcFlow::from_image_history_nodes_or_empty(
    const ImageHistoryNode::NodeList& nodes) {
    auto flow = std::make_shared<ImageProcFlow>();
    flow->reset_nodes(nodes);
    return flow;
}

void ImageProcFlow::reset_nodes(const NodePtr& node) {
    if (!node) {
        clear();
        return;
    }
    reset_nodes(node->serialize(ImageHistoryNode::SerializeMode::Flow));
}

// Clearing first also resets the external edit index, so a mark from the previous list cannot
// block items of the new one.
void ImageProcFlow::reset_nodes(const ImageHistoryNode::NodeList& nodes) {
    clear();
    for (const auto& node : nodes) {
        if (node) push(node);
    }
}

void ImageProcFlow::clear() {
    items_.clear();
    external_edit_index_ = 0;
}

void ImageProcFlow::push(const NodePtr& node) {
    if (!node || node->isTupleSelectionNode()) return;
    // Taken before the item is added, so it is the index the edit is about to get. A later
    // external edit overwrites it: with edits at 2 and 5, 5 remains.
    if (node->isUnaryProcessingNode() && node->name() == kExternalEdit) external_edit_index_ = items_.size();
    items_.emplace_back(ItemType::HistoryNode, node);
    // The Snapshot item holds the step's own node, not the saved one, so readers must call
    // snapshot() on it to reach the saved node. Two steps of which the first has a snapshot give
    // history, snapshot, history at 0, 1 and 2.
    if (node->snapshot()) items_.emplace_back(ItemType::Snapshot, node);
}

// ---------------------------------------------------------------------------
// Queries

std::string ImageProcFlow::get_name_at(std::uint64_t index) const {
    // At a Snapshot item this is the name of the step that owns the snapshot, whereas
    // get_params_at reads the saved node's parameters.
    return index < items_.size() ? items_[index].second->name() : std::string();
}

ImageParameters ImageProcFlow::get_params_at(std::uint64_t index) const {
    const NodePtr node = get_node_at(index);
    return node ? node->params() : ImageParameters();
}

ImageProcFlow::NodePtr ImageProcFlow::get_node_at(std::uint64_t index) const {
    if (index >= items_.size()) return nullptr;
    const auto& [type, node] = items_[index];
    if (type == ItemType::Snapshot) return node->snapshot();
    return node;
}

std::uint64_t ImageProcFlow::get_last_history_index() const {
    // The test uses the old value and the body the decremented one, so three items are visited as
    // 2, then 1. Index 0 needs no visit because it is the fallback result, which an empty flow
    // returns too.
    for (std::uint64_t i = items_.size(); i-- > 1;) {
        if (items_[i].first == ItemType::HistoryNode) return i;
    }
    return 0;
}

// For a trailing Snapshot item this gives the owning step; get_node_at on the same index would
// give the saved node.
ImageProcFlow::NodePtr ImageProcFlow::get_last_node() const { return items_.empty() ? nullptr : items_.back().second; }

bool ImageProcFlow::is_history_node(std::uint64_t index) const {
    return index < items_.size() && items_[index].first == ItemType::HistoryNode;
}

bool ImageProcFlow::is_snapshot(std::uint64_t index) const {
    return index < items_.size() && items_[index].first == ItemType::Snapshot;
}

bool ImageProcFlow::is_external_edit(std::uint64_t index) const {
    return is_history_node(index) && items_[index].second->name() == kExternalEdit;
}

bool ImageProcFlow::is_prohibit_by_external_edit(std::uint64_t index) const {
    // Zero means that no edit blocks anything. With the edit at 2, items 0 to 2 are blocked and 3
    // onwards stay open.
    return index < items_.size() && external_edit_index_ != 0 && index <= external_edit_index_;
}

bool ImageProcFlow::is_reproductable(std::uint64_t index) const {
    if (index >= items_.size() || is_prohibit_by_external_edit(index)) return false;
    const auto& [type, node] = items_[index];
    const auto saved = node->snapshot();
    if (type == ItemType::Snapshot) return saved && saved->is_reproductable(false);
    // A step that has a snapshot must pass the check with false as well; without one, only the
    // check with true decides.
    if (!node->is_reproductable(false) && saved) return false;
    return node->is_reproductable(true);
}

bool ImageProcFlow::test_node_type_at(std::uint64_t index, ImageHistoryNode::Type type) const {
    if (index >= items_.size()) return false;
    const auto& [item_type, node] = items_[index];
    // A Snapshot item is judged by the saved node's type, so the is_ queries below can answer
    // differently for the two items of one step.
    if (item_type == ItemType::Snapshot) {
        const auto saved = node->snapshot();
        return saved && saved->type() == type;
    }
    return node->type() == type;
}

bool ImageProcFlow::is_open_image(std::uint64_t index) const {
    return test_node_type_at(index, ImageHistoryNode::Type::OpenImage);
}
bool ImageProcFlow::is_generate_image(std::uint64_t index) const {
    return test_node_type_at(index, ImageHistoryNode::Type::GenerateImage);
}
bool ImageProcFlow::is_unary(std::uint64_t index) const {
    return test_node_type_at(index, ImageHistoryNode::Type::UnaryProcessing);
}
bool ImageProcFlow::is_binary(std::uint64_t index) const {
    return test_node_type_at(index, ImageHistoryNode::Type::BinaryProcessing);
}
bool ImageProcFlow::is_ternary(std::uint64_t index) const {
    return test_node_type_at(index, ImageHistoryNode::Type::TernaryProcessing);
}

std::optional<std::uint64_t> ImageProcFlow::find(const NodePtr& node) const {
    if (!node) return std::nullopt;
    // The saved file stands for the step first: the node's snapshot, that
    // node's snapshot, and so on, deepest first, then the node itself.
    std::vector<NodePtr> chain{node};
    // Remembering the visited nodes ends the walk if snapshots lead back to an earlier node.
    std::unordered_set<const ImageHistoryNode*> seen{node.get()};
    for (NodePtr s = node->snapshot(); s && seen.insert(s.get()).second; s = s->snapshot()) chain.push_back(s);

    // The whole list is scanned for one candidate before the next is tried. For a step N with
    // snapshot S at items 0 and 1, S is searched first and matches at 1, so find(N) returns 1
    // rather than 0.
    for (auto searched = chain.rbegin(); searched != chain.rend(); ++searched) {
        const NodePtr& wanted = *searched;
        const std::string wanted_id = wanted->uuid();
        const auto wanted_file = wanted->asOpenImageNode();
        for (std::uint64_t i = 0; i < items_.size(); ++i) {
            const auto& [type, item_node] = items_[i];
            if (type == ItemType::Snapshot) {
                if (const auto saved = item_node->snapshot()) {
                    if (saved->uuid() == wanted_id) return i;
                    // A saved file can also match under another uuid, provided both its path and
                    // its digest agree.
                    if (wanted_file && history_paths_equal(wanted_file->input_file(), saved->input_file()) &&
                        wanted_file->digest() == saved->digest())
                        return i;
                }
            }
            if (item_node->uuid() == wanted_id) return i;
        }
    }
    return std::nullopt;
}

bool ImageProcFlow::compare(const std::shared_ptr<ZylImageProcHistory>& history) const {
    return compare(history, 0, items_.size());
}

bool ImageProcFlow::compare(const std::shared_ptr<ZylImageProcHistory>& history, std::uint64_t end) const {
    return compare(history, 0, end);
}

bool ImageProcFlow::compare(const std::shared_ptr<ZylImageProcHistory>& history, std::uint64_t begin,
                            std::uint64_t end) const {
    const bool other_empty = !history || !history->node();
    if (!items_.empty()) {
        // The template argument is explicit because size() returns size_t, which need not be the
        // same type as uint64_t on each platform. Clamping keeps the subtractions below in range.
        begin = std::min<std::uint64_t>(begin, items_.size());
        end = std::min<std::uint64_t>(end, items_.size());
        if (begin < end) {
            // Steps do not agree with a history that has none, just as an
            // empty flow does not agree with a history that has steps.
            if (other_empty) return false;
            const auto other = from_image_history(history);
            const std::vector<Item> empty;
            const std::vector<Item>& theirs = other ? other->items_ : empty;
            const std::uint64_t mine_count = end - begin;
            const std::uint64_t steps = std::min<std::uint64_t>(mine_count, theirs.size());
            // Items are paired from the end backwards. With begin 1, end 4 and two items on the
            // other side, mine_count is 3 and steps is 2, so items 3 and 2 are compared with 1 and
            // 0.
            for (std::uint64_t k = 1; k <= steps; ++k) {
                const Item& a = items_[end - k];
                const Item& b = theirs[theirs.size() - k];
                if (a.first != b.first || !a.second || !b.second) return false;
                if (a.second->name() != b.second->name() || a.second->params() != b.second->params()) return false;
            }
            return true;
        }
    }
    // Reached when there is nothing on this side to compare, either an empty flow or an empty
    // range; that agrees only with a history without steps.
    return other_empty;
}

void ImageProcFlow::debug_print() const { debug_print(std::cout); }

void ImageProcFlow::debug_print(std::ostream& out) const {
    out << "====================\n";
    if (const NodePtr last = get_last_node()) {
        for (const auto& line : history_script_lines(last)) out << line << '\n';
    }
    out << "--------------------\n";
    for (std::uint64_t i = 0; i < items_.size(); ++i) {
        const NodePtr& node = items_[i].second;
        out << '[' << i << "]: " << node->name() << " : " << node->uuid() << '\n';
    }
}

// ---------------------------------------------------------------------------
// Changes

void ImageProcFlow::copy_after(std::uint64_t index) {
    // Each node's copy, by the node; the items up to `index` stand for
    // themselves, so the walk ends at them.
    std::unordered_map<const ImageHistoryNode*, NodePtr> copies;
    // Mapping these nodes to themselves makes later copies link to the originals at or before the
    // index, which update relies on to find the old node.
    for (std::uint64_t i = 0; i <= index && i < items_.size(); ++i)
        copies.emplace(items_[i].second.get(), items_[i].second);
    // A node is copied after its sources, with explicit stacks so that a
    // history of any depth is copied; a node met again on its own way down
    // (a malformed, cyclic history) keeps its link as it is.
    struct Pending {
        NodePtr node;
        std::size_t next;
    };
    std::unordered_set<const ImageHistoryNode*> walking;
    for (std::uint64_t i = index + 1; i < items_.size(); ++i) {
        std::vector<Pending> stack{{items_[i].second, 0}};
        while (!stack.empty()) {
            // Held by value because the push below may reallocate the stack, and the pop would
            // destroy the entry.
            const NodePtr node = stack.back().node;
            if (copies.count(node.get())) {
                stack.pop_back();
                continue;
            }
            walking.insert(node.get());
            const ImageHistoryNode::NodeList& sources = node->depends();
            if (stack.back().next < sources.size()) {
                // The position advances before the push, so when this node is on top again it goes
                // on with the next source. Sources that are not items themselves, such as tuple
                // selection nodes, are copied as well.
                const NodePtr& source = sources[stack.back().next++];
                if (source && !copies.count(source.get()) && !walking.count(source.get())) stack.push_back({source, 0});
                continue;
            }
            NodePtr copy = node->clone();
            // The clone's sources are redirected to their copies, so the copied nodes refer to
            // each other. A link without an entry in the map stays unchanged.
            for (NodePtr& source : copy->depends()) {
                const auto found = source ? copies.find(source.get()) : copies.end();
                if (found != copies.end()) source = found->second;
            }
            walking.erase(node.get());
            copies.emplace(node.get(), std::move(copy));
            stack.pop_back();
        }
        // The history and snapshot items of one step share a node, so the second finds the
        // existing entry and both end up with the same copy.
        items_[i].second = copies.at(items_[i].second.get());
    }
}

// Replaces one step with a node of the same type and name, and returns false with the flow
// unchanged if the index or node is refused. Snapshot items cannot be replaced.
bool ImageProcFlow::update(std::uint64_t index, const NodePtr& node) {
    if (index >= items_.size() || is_prohibit_by_external_edit(index)) return false;
    auto& [type, current] = items_[index];
    if (type == ItemType::Snapshot) return false;
    if (!node || node->type() != current->type() || node->name() != current->name()) return false;
    // The same node again (a confirmed edit) has nothing to relink.
    if (node == current) return true;
    // current is a reference into the list and is overwritten below, so the old pointer must be
    // kept for replace.
    const NodePtr old = current;
    // Must run before the assignment: the old node is then still the boundary, and the copies link
    // to it. Relinking afterwards touches the copies, leaving the original later nodes as they
    // were for other holders.
    copy_after(index);
    current = node;
    for (std::uint64_t i = index + 1; i < items_.size(); ++i) items_[i].second->replace(old, node);
    return true;
}

// Removes a single item without relinking nodes, and ignores an index past the end. Later items
// move down by one, so indexes held for them must be looked up again.
void ImageProcFlow::drop_at(std::uint64_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace lumivex
