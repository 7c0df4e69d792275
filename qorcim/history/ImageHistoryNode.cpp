#include "qorcim/ImageHistoryNode.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorcim/UuidV7Generator.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace lumivex {

namespace {

// Graph walks keep a visited set of node objects. Histories share their
// ancestry, so a node can be reached along many paths (a source used by two
// steps, an image used as both source and mask); walking it once per path
// would grow exponentially with the number of such joins.
using Visited = std::unordered_set<const ImageHistoryNode*>;

// Results of is_reproductable(true) of the sources, valid for one outermost
// call on this thread (the question is asked for every source of every step,
// again along every path). The entries hold their nodes, so that no address
// can be reused by another node while the results are kept.
struct ReproductableMemo {
    int depth = 0;
    std::map<const ImageHistoryNode*, std::pair<bool, ImageHistoryNode::Ptr>> results;
};
thread_local ReproductableMemo t_reproductable_memo;

class ReproductableMemoScope {
public:
    ReproductableMemoScope() noexcept { ++t_reproductable_memo.depth; }
    ~ReproductableMemoScope() {
        if (--t_reproductable_memo.depth == 0) t_reproductable_memo.results.clear();
    }
    ReproductableMemoScope(const ReproductableMemoScope&) = delete;
    ReproductableMemoScope& operator=(const ReproductableMemoScope&) = delete;

    // Only valid while a scope is open.
    static bool source_reproductable(const ImageHistoryNode::Ptr& source) {
        auto& results = t_reproductable_memo.results;
        const auto found = results.find(source.get());
        if (found != results.end()) return found->second.first;
        const bool result = source->is_reproductable(true);
        results.emplace(source.get(), std::make_pair(result, source));
        return result;
    }
};

const std::string kExternalEdit = "external_edit";

}  // namespace

// ---------------------------------------------------------------------------
// Construction and copying

ImageHistoryNode::ImageHistoryNode(Type type, std::string name, const ImageParameters& params, ContextPtr context)
    : uuid_(UuidV7Generator::next_text()),
      type_(type),
      name_(std::move(name)),
      params_(params),
      context_(std::move(context)) {}

ImageHistoryNode::ImageHistoryNode(Type type, const Ptr& source, const ImageParameters& params, ContextPtr context)
    : uuid_(UuidV7Generator::next_text()), type_(type), params_(params), context_(std::move(context)) {
    if (source) depends_.push_back(source);
}

ImageHistoryNode::ImageHistoryNode(Type type, const Ptr& source, std::string name, const ImageParameters& params,
                                   ContextPtr context)
    : uuid_(UuidV7Generator::next_text()),
      type_(type),
      name_(std::move(name)),
      params_(params),
      context_(std::move(context)) {
    if (source) depends_.push_back(source);
}

ImageHistoryNode::ImageHistoryNode(Type type, Ptr&& source) : uuid_(UuidV7Generator::next_text()), type_(type) {
    if (source) depends_.push_back(std::move(source));
}

ImageHistoryNode::ImageHistoryNode(Type type, Ptr&& source, std::string&& name, ImageParameters&& params,
                                   ContextPtr&& context)
    : uuid_(UuidV7Generator::next_text()),
      type_(type),
      name_(std::move(name)),
      params_(std::move(params)),
      context_(std::move(context)) {
    if (source) depends_.push_back(std::move(source));
}

ImageHistoryNode::ImageHistoryNode(Type type, NodeList sources)
    : uuid_(UuidV7Generator::next_text()), type_(type), depends_(std::move(sources)) {}

ImageHistoryNode::ImageHistoryNode(Type type, NodeList sources, std::string name, const ImageParameters& params,
                                   ContextPtr context)
    : uuid_(UuidV7Generator::next_text()),
      type_(type),
      name_(std::move(name)),
      depends_(std::move(sources)),
      params_(params),
      context_(std::move(context)) {}

ImageHistoryNode::~ImageHistoryNode() = default;

void ImageHistoryNode::copy(const ImageHistoryNode& other) {
    if (&other == this) return;
    uuid_ = other.uuid_;
    snapshot_ = other.snapshot_;
    link_ = other.link_;
    type_ = other.type_;
    name_ = other.name_;
    depends_ = other.depends_;
    params_ = other.params_;
    original_uuid_ = other.original_uuid_;
    original_params_ = other.original_params_;
    context_ = other.context_;
    tuple_count_ = other.tuple_count_;
    payload_digest_ = other.payload_digest_;
    serialized_version_ = other.serialized_version_;
}

ImageHistoryNode::NodeList ImageHistoryNode::clone_nodes(const NodeList& nodes) {
    NodeList out;
    out.reserve(nodes.size());
    for (const auto& node : nodes) {
        if (node) out.push_back(node->clone());
    }
    return out;
}

// ---------------------------------------------------------------------------
// Kind conversions (the concrete classes return themselves)

std::shared_ptr<OpenImageNode> ImageHistoryNode::asOpenImageNode() { return nullptr; }
std::shared_ptr<GenerateImageNode> ImageHistoryNode::asGenerateImageNode() { return nullptr; }
std::shared_ptr<OnMemoryDataNode> ImageHistoryNode::asOnMemoryDataNode() { return nullptr; }
std::shared_ptr<InplaceProcessingNode> ImageHistoryNode::asInplaceProcessingNode() { return nullptr; }
std::shared_ptr<UnaryProcessingNode> ImageHistoryNode::asUnaryProcessingNode() { return nullptr; }
std::shared_ptr<BinaryProcessingNode> ImageHistoryNode::asBinaryProcessingNode() { return nullptr; }
std::shared_ptr<TernaryProcessingNode> ImageHistoryNode::asTernaryProcessingNode() { return nullptr; }
std::shared_ptr<StackProcessingNode> ImageHistoryNode::asStackProcessingNode() { return nullptr; }
std::shared_ptr<TupleSelectionNode> ImageHistoryNode::asTupleSelectionNode() { return nullptr; }

// ---------------------------------------------------------------------------
// Identity and comparison

void ImageHistoryNode::refresh_uuid() { uuid_ = UuidV7Generator::next_text(); }

bool ImageHistoryNode::compare(const std::string& name, const ImageParameters& params) const {
    return name_ == name && params_ == params;
}

bool ImageHistoryNode::compare(const std::pair<std::string, ImageParameters>& name_and_params) const {
    return compare(name_and_params.first, name_and_params.second);
}

bool ImageHistoryNode::is_same(const Ptr& node) const { return node && node->uuid_ == uuid_; }

bool ImageHistoryNode::is_same(const ConstPtr& node) const { return node && node->uuid_ == uuid_; }

bool ImageHistoryNode::is_equal(const Ptr& other) const {
    if (!other) return false;
    if (type_ != other->type_ || name_ != other->name_ || params_ != other->params_) return false;
    if (depends_.size() != other->depends_.size()) return false;
    for (std::size_t i = 0; i < depends_.size(); ++i) {
        const Ptr& mine = depends_[i];
        const Ptr& theirs = other->depends_[i];
        // A missing argument (kept by the two- and three-source steps)
        // matches only a missing argument.
        if (!mine || !theirs) {
            if (mine || theirs) return false;
            continue;
        }
        if (!mine->is_same(theirs)) return false;
    }
    if (!payload_digest_.empty() && !other->payload_digest_.empty() && payload_digest_ != other->payload_digest_)
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Kind-level tests

bool ImageHistoryNode::is_simplex_history() const {
    if (context_ && context_->mask()) return false;
    if (!params_.nodes().empty()) return false;
    if (depends_.empty()) return type_ == Type::OpenImage || type_ == Type::GenerateImage;
    if (depends_.size() == 1) return depends_.front() && depends_.front()->is_simplex_history();
    return false;
}

bool ImageHistoryNode::is_reproductable(bool follow_snapshot) const {
    ReproductableMemoScope scope;
    if (follow_snapshot && snapshot_ && snapshot_->is_reproductable(false)) return true;
    for (const auto& source : depends_) {
        if (!source || !ReproductableMemoScope::source_reproductable(source)) return false;
    }
    if (name_ == kExternalEdit || depends_.empty()) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Walking the sources

ImageHistoryNode::Ptr ImageHistoryNode::get_depend(std::uint64_t index) const {
    return index < depends_.size() ? depends_[index] : nullptr;
}

bool ImageHistoryNode::depends_on(const std::string& id) const {
    // A node matches through its own id, its snapshot's or its link's; the
    // walk goes on through the sources and, for a node that has sources,
    // through its snapshot and link as well.
    const auto matches = [&id](const ImageHistoryNode& n) {
        return n.uuid_ == id || (n.snapshot_ && n.snapshot_->uuid_ == id) || (n.link_ && n.link_->uuid_ == id);
    };
    const auto expand = [](const ImageHistoryNode& n, std::vector<const ImageHistoryNode*>& stack) {
        if (n.depends_.empty()) return;
        for (const auto& s : n.depends_) {
            if (s) stack.push_back(s.get());
        }
        if (n.snapshot_) stack.push_back(n.snapshot_.get());
        if (n.link_) stack.push_back(n.link_.get());
    };

    if (matches(*this)) return true;
    std::vector<const ImageHistoryNode*> stack;
    Visited visited{this};
    expand(*this, stack);
    while (!stack.empty()) {
        const ImageHistoryNode* n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second) continue;
        if (matches(*n)) return true;
        expand(*n, stack);
    }
    return false;
}

bool ImageHistoryNode::depends_on(const Ptr& node) const { return node && depends_on(node->uuid_); }

bool ImageHistoryNode::depends_on(Type type) const {
    std::vector<const ImageHistoryNode*> stack{this};
    Visited visited;
    while (!stack.empty()) {
        const ImageHistoryNode* n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second) continue;
        if (n->type_ == type) return true;
        for (const auto& s : n->depends_) {
            if (s) stack.push_back(s.get());
        }
    }
    return false;
}

std::set<std::string> ImageHistoryNode::get_depend_ids() const {
    std::set<std::string> ids;
    std::vector<const ImageHistoryNode*> stack{this};
    while (!stack.empty()) {
        const ImageHistoryNode* n = stack.back();
        stack.pop_back();
        if (!ids.insert(n->uuid_).second) continue;
        for (const auto& s : n->depends_) {
            if (s) stack.push_back(s.get());
        }
    }
    return ids;
}

ImageHistoryNode::Ptr ImageHistoryNode::search_depend(const std::string& name, const ImageParameters& params) const {
    for (const auto& s : depends_) {
        if (s && s->compare(name, params)) return s;
    }
    return nullptr;
}

bool ImageHistoryNode::add_depend(const Ptr& node) {
    if (!node) return false;
    if (node->depends_on(uuid_)) return false;  // the graph would get a cycle
    for (const auto& s : depends_) {
        if (s && s->uuid_ == node->uuid_) return false;
    }
    depends_.push_back(node);
    return true;
}

void ImageHistoryNode::replace(const Ptr& old_node, const Ptr& new_node) {
    // A null old node matches nothing; a null new node would leave a hole
    // where a source was.
    if (!old_node || !new_node) return;
    const std::string& old_id = old_node->uuid_;
    std::vector<ImageHistoryNode*> stack{this};
    std::unordered_set<ImageHistoryNode*> visited;
    while (!stack.empty()) {
        ImageHistoryNode* n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second) continue;
        for (auto& s : n->depends_) {
            if (!s) continue;
            // The re-run of an edited step carries the old step's id as its
            // original id, so it is taken for the old step too.
            if (s->uuid_ == old_id || s->original_uuid_ == old_id) {
                s = new_node;
            } else {
                stack.push_back(s.get());
            }
        }
        n->params_.replace_node(old_node, new_node);
    }
}

ImageHistoryNode::NodeList ImageHistoryNode::lookup_onmemory_nodes() {
    NodeList out;
    for (auto& n : serialize(SerializeMode::Full)) {
        if (n->isOnMemoryDataNode()) out.push_back(std::move(n));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Snapshots

void ImageHistoryNode::set_snapshot(const Ptr& node) {
    if (!node) {
        snapshot_.reset();
        return;
    }
    if (!node->isOpenImageNode()) return;
    if (auto open = std::dynamic_pointer_cast<OpenImageNode>(node)) snapshot_ = std::move(open);
}

std::string ImageHistoryNode::snapshot_id() const {
    const ImageHistoryNode* n = this;
    Visited visited;
    while (n && visited.insert(n).second) {
        if (n->snapshot_) return n->uuid_;
        if (n->depends_.size() != 1) return {};
        n = n->depends_.front().get();
    }
    return {};
}

ImageHistoryNode::Ptr ImageHistoryNode::lookup_snapshot(bool search_all) const {
    if (snapshot_) return snapshot_;
    if (depends_.empty()) return nullptr;
    if (!search_all) {
        // Along the first sources only.
        const ImageHistoryNode* n = depends_.front().get();
        Visited visited;
        while (n && visited.insert(n).second) {
            if (n->snapshot_) return n->snapshot_;
            if (n->depends_.empty()) return nullptr;
            n = n->depends_.front().get();
        }
        return nullptr;
    }
    // Depth first through all sources, each source before its own sources.
    // A node seen before holds no snapshot in its ancestry (the walk would
    // have ended there), so it is passed over.
    std::vector<const ImageHistoryNode*> stack;
    for (auto it = depends_.rbegin(); it != depends_.rend(); ++it) {
        if (*it) stack.push_back(it->get());
    }
    Visited visited{this};
    while (!stack.empty()) {
        const ImageHistoryNode* n = stack.back();
        stack.pop_back();
        if (!visited.insert(n).second) continue;
        if (n->snapshot_) return n->snapshot_;
        for (auto it = n->depends_.rbegin(); it != n->depends_.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The parameter-edit protocol

void ImageHistoryNode::set_original_params(const Ptr& earlier) {
    if (!earlier) return;
    if (earlier->has_original_params()) {
        if (params_ == earlier->original_params_) {
            // The edit went back to where it started.
            uuid_ = earlier->original_uuid_;
            original_uuid_.clear();
            original_params_ = ImageParameters();
        } else {
            original_uuid_ = earlier->original_uuid_;
            original_params_ = earlier->original_params_;
        }
    } else {
        original_uuid_ = earlier->uuid_;
        original_params_ = earlier->params_;
    }
}

void ImageHistoryNode::restore_original_params() {
    if (!has_original_params()) return;
    uuid_ = std::move(original_uuid_);
    params_ = std::move(original_params_);
    original_uuid_.clear();
    original_params_ = ImageParameters();
}

void ImageHistoryNode::confirm_edit_params() {
    if (!has_original_params()) return;
    original_uuid_.clear();
    original_params_ = ImageParameters();
}

void ImageHistoryNode::reset_params(const ImageParameters& params) {
    if (params == params_) return;
    if (!has_original_params()) {
        original_uuid_ = uuid_;
        original_params_ = params_;
        uuid_ = UuidV7Generator::next_text();
        params_ = params;
    } else if (params == original_params_) {
        restore_original_params();
    } else {
        uuid_ = UuidV7Generator::next_text();
        params_ = params;
    }
}

void ImageHistoryNode::reset_params(const std::string& new_uuid, const ImageParameters& params) {
    if (!has_original_params()) {
        if (params != params_) {
            original_uuid_ = uuid_;
            original_params_ = params_;
        }
        uuid_ = new_uuid;
        params_ = params;
    } else if (params == original_params_) {
        restore_original_params();
    } else {
        uuid_ = new_uuid;
        params_ = params;
    }
}

void ImageHistoryNode::migrate(const Ptr& recorded) {
    if (!recorded) return;
    uuid_ = recorded->uuid_;
    if (recorded->has_original_params()) {
        original_uuid_ = recorded->original_uuid_;
        original_params_ = recorded->original_params_;
    }
}

// ---------------------------------------------------------------------------
// Results with several images, external edits, versions

ImageHistoryNode::Ptr ImageHistoryNode::as_tupled(std::uint64_t count) {
    tuple_count_ = count;
    switch (type_) {
        case Type::OpenImage: return asOpenImageNode();
        case Type::GenerateImage: return asGenerateImageNode();
        case Type::OnMemoryData: return asOnMemoryDataNode();
        case Type::UnaryProcessing: return asUnaryProcessingNode();
        case Type::BinaryProcessing: return asBinaryProcessingNode();
        case Type::TernaryProcessing: return asTernaryProcessingNode();
        case Type::TupleSelection: return asTupleSelectionNode();
        case Type::InplaceProcessing:
        case Type::StackProcessing: throw std::runtime_error("tuple is not supported.");
    }
    return nullptr;
}

ImageHistoryNode::Ptr ImageHistoryNode::content_changed(const std::shared_ptr<OpenImageNode>& saved_file) {
    Ptr edited = clone();
    edited->refresh_uuid();
    auto step = std::make_shared<UnaryProcessingNode>(kExternalEdit, edited, ImageParameters(), nullptr);
    if (saved_file) step->set_snapshot(saved_file);
    return step;
}

void ImageHistoryNode::set_serialized_version(const std::string& version) {
    serialized_version_ = version;
    if (params_.size() != 0) params_.set_serialized_version(version);
}

// ---------------------------------------------------------------------------
// Listing a history

namespace {

using Mode = ImageHistoryNode::SerializeMode;

bool is_stop_node(const ImageHistoryNode& n, const ImageHistoryNode::SerializeContextPtr& context) {
    return context && context->stop_node && context->stop_node->uuid() == n.uuid();
}

std::uint64_t flow_branch(const ImageHistoryNode& n, const ImageHistoryNode::SerializeContextPtr& context) {
    if (!context) return 0;
    const auto found = context->branch_index.find(n.uuid());
    if (found == context->branch_index.end() || found->second >= n.depend_count()) return 0;
    return found->second;
}

// The sources of a many-source node that a walk in Full or Script mode
// follows: all of them except one that another source (not the same node)
// depends on; that one is reached through the other.
ImageHistoryNode::NodeList kept_sources(const ImageHistoryNode& n) {
    ImageHistoryNode::NodeList kept;
    const auto& sources = n.depends();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& s = sources[i];
        if (!s) continue;
        bool reached_otherwise = false;
        for (std::size_t j = 0; j < sources.size() && !reached_otherwise; ++j) {
            const auto& o = sources[j];
            reached_otherwise = j != i && o && o->uuid() != s->uuid() && o->depends_on(s->uuid());
        }
        if (!reached_otherwise) kept.push_back(s);
    }
    return kept;
}

// The nodes a walk reaches from n, in the order in which the stack walk
// pushes them (so the last of them is walked first).
ImageHistoryNode::NodeList walk_targets(const ImageHistoryNode& n, Mode mode,
                                        const ImageHistoryNode::SerializeContextPtr& context) {
    ImageHistoryNode::NodeList out;
    const auto& sources = n.depends();
    if (n.isTupleSelectionNode()) {
        // A selection stands for its sources; it is not listed itself.
        out.assign(sources.rbegin(), sources.rend());
        return out;
    }
    if (is_stop_node(n, context)) return out;
    if (mode != Mode::Script && n.link()) out.push_back(n.link());
    if (mode != Mode::Flow) {
        if (n.context() && n.context()->mask()) out.push_back(n.context()->mask());
        const auto param_nodes = n.params().nodes();
        out.insert(out.end(), param_nodes.rbegin(), param_nodes.rend());
    }
    const std::size_t count = sources.size();
    if (count == 1 || (count >= 1 && mode == Mode::Flow)) {
        out.push_back(sources[flow_branch(n, context)]);
    } else if (count >= 2) {
        const auto kept = kept_sources(n);
        out.insert(out.end(), kept.begin(), kept.end());
    }
    if (n.isStackProcessingNode()) {
        if (const auto* stack = dynamic_cast<const MultipleSourceNode*>(&n)) {
            const auto entries = stack->entry_nodes();
            out.insert(out.end(), entries.rbegin(), entries.rend());
        }
    }
    return out;
}

}  // namespace

ImageHistoryNode::NodeList ImageHistoryNode::serialize(SerializeMode mode, const SerializeContextPtr& context) {
    // The listing is that of a stack walk (pop a node, note it, push what it
    // reaches) read backwards with each id kept at its first place. Read
    // backwards, the notes of one node are: what it reaches, in push order,
    // each listed the same way; then the node; then, in Script mode, the
    // snapshot of a node that cannot be re-run. That is a depth-first
    // post-order, computed here with one frame per node: a node object is
    // expanded once (a second expansion would add only ids already listed),
    // and ids are listed once.
    struct Frame {
        Ptr node;
        NodeList targets;
        std::size_t next = 0;
    };

    // Answers of is_reproductable are shared by the whole walk.
    ReproductableMemoScope memo;
    NodeList result;
    std::set<std::string> listed;
    // Expanded nodes are held for the whole walk: parameter nodes are
    // temporary clones, and a freed address must not pass for a node seen.
    std::unordered_set<const ImageHistoryNode*> expanded;
    NodeList held;
    std::vector<Frame> frames;

    const auto list = [&](const Ptr& n) {
        if (listed.insert(n->uuid_).second) result.push_back(n);
    };
    const auto enter = [&](const Ptr& n) {
        if (!n || !expanded.insert(n.get()).second) return;
        held.push_back(n);
        frames.push_back(Frame{n, walk_targets(*n, mode, context)});
    };

    enter(reference());
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next < top.targets.size()) {
            Ptr target = top.targets[top.next++];
            enter(target);  // may grow `frames`; `top` is not used after this
            continue;
        }
        Ptr n = std::move(top.node);
        frames.pop_back();
        if (n->isTupleSelectionNode()) continue;
        list(n);
        if (mode == SerializeMode::Script && n->snapshot_ && !n->is_reproductable(false)) list(n->snapshot_);
    }
    return result;
}

ImageHistoryNode::NodeList ImageHistoryNode::serialize_internal_recursive(SerializeMode mode,
                                                                          const SerializeContextPtr& context) {
    NodeList out;
    if (mode == SerializeMode::Script && snapshot_ && !is_reproductable(false)) out.push_back(snapshot_);
    out.push_back(reference());
    if (is_stop_node(*this, context)) return out;

    NodeList collected;
    std::set<std::string> collected_ids;
    const auto collect = [&](const Ptr& n) {
        if (collected_ids.insert(n->uuid_).second) collected.push_back(n);
    };
    const std::size_t count = depends_.size();
    if (count == 1 || (count >= 1 && mode == SerializeMode::Flow)) {
        if (const Ptr& s = depends_[flow_branch(*this, context)]) {
            const auto sub = s->serialize_internal_recursive(mode, context);
            for (auto it = sub.rbegin(); it != sub.rend(); ++it) collect(*it);
        }
    } else if (count >= 2) {
        for (const auto& s : kept_sources(*this)) {
            for (const auto& n : s->serialize(mode, context)) collect(n);
        }
    }
    if (mode != SerializeMode::Flow) {
        const auto add_unreached = [&](const Ptr& root) {
            for (const auto& item : root->serialize(mode, context)) {
                const bool reached = std::any_of(collected.begin(), collected.end(),
                                                 [&item](const Ptr& c) { return c->depends_on(item->uuid_); });
                if (!reached) collect(item);
            }
        };
        for (const auto& p : params_.nodes()) add_unreached(p);
        if (context_ && context_->mask()) add_unreached(context_->mask());
    }
    out.insert(out.end(), collected.rbegin(), collected.rend());
    if (mode != SerializeMode::Script && link_) {
        const auto linked = link_->serialize(mode, context);
        out.insert(out.end(), linked.begin(), linked.end());
    }
    return out;
}

ImageHistoryNode::NodeList ImageHistoryNode::call_serialize_internal_recursive(ImageHistoryNode& node,
                                                                               SerializeMode mode,
                                                                               const SerializeContextPtr& context) {
    return node.serialize_internal_recursive(mode, context);
}

}  // namespace lumivex
