// One step of an image's processing history, and the graph the steps form.
//
// The history of an image is a directed acyclic graph: each node records one
// step (an opened file, a generated image, in-memory data, or an operation on
// one, two, three or many source images) with the operation's name, its
// parameters and the processing context (mask or selection) it ran under,
// and points to the nodes of its sources. Nodes are shared between histories
// through shared pointers, so a source used by two later steps is one node;
// there are no back pointers. Nodes are always made as shared objects
// (std::make_shared); reference() and the as...Node() conversions raise
// std::bad_weak_ptr for a node that is not.
//
// Identity: every node carries a 36-character lower-case version-7 UUID
// text. Ids are compared as exact texts. A clone keeps the id; an edit of the
// parameters gives a new one (and editing back restores the first one).
//
// serialize() is the one walk over the graph that the processing flow, the
// in-memory look-up and the history script use. It lists every node after
// the nodes it was made from, each id once, with the start node last (in
// Script mode possibly followed by its own snapshot).
//
// Failures are neutral results (null pointers, empty texts, false); the only
// exceptions are std::bad_weak_ptr for a node not owned by a shared pointer
// and the std::runtime_error of as_tupled() for kinds that cannot have
// several results. No operation takes a lock: one thread at a time reads or
// changes a graph (only the reference counts are atomic).
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumivex {

class AutoNamingContext;
class ImageProcessingContext;
class OpenImageNode;
class GenerateImageNode;
class OnMemoryDataNode;
class InplaceProcessingNode;
class UnaryProcessingNode;
class BinaryProcessingNode;
class TernaryProcessingNode;
class StackProcessingNode;
class TupleSelectionNode;

class QORCIM_EXPORT ImageHistoryNode {
public:
    // The node kind. The numbers are written to and read from history texts.
    enum class Type : std::int32_t {
        OpenImage = 0,
        GenerateImage = 1,
        OnMemoryData = 2,
        InplaceProcessing = 3,
        UnaryProcessing = 4,
        BinaryProcessing = 5,
        TernaryProcessing = 6,
        StackProcessing = 7,
        TupleSelection = 8,
    };

    // What a serialize() walk lists.
    enum class SerializeMode : std::int32_t {
        Flow = 0,    // the steps of one image's flow: one branch per step, no masks or parameter nodes
        Full = 1,    // everything the node depends on (used to find in-memory data)
        Script = 2,  // what the history script shows: no links; snapshots of steps that cannot be re-run
    };

    using Ptr = std::shared_ptr<ImageHistoryNode>;
    using ConstPtr = std::shared_ptr<const ImageHistoryNode>;
    using NodeList = std::vector<Ptr>;
    using ContextPtr = std::shared_ptr<ImageProcessingContext>;

    // Options of a walk.
    struct SerializeContext {
        // At a node with several sources (by the node's id): which source a
        // Flow walk follows. Absent or out of range: the first.
        std::map<std::string, std::uint64_t> branch_index;
        // Listed, but nothing beyond it is walked.
        Ptr stop_node;
    };
    using SerializeContextPtr = std::shared_ptr<SerializeContext>;

    virtual ~ImageHistoryNode();
    ImageHistoryNode(const ImageHistoryNode&) = delete;
    ImageHistoryNode& operator=(const ImageHistoryNode&) = delete;

    // A new node of the same kind and content, id included; it shares the
    // sources, snapshot, link and context of this node.
    virtual Ptr clone() const = 0;
    // This node's own shared pointer.
    virtual Ptr reference() = 0;
    virtual ConstPtr reference() const = 0;
    // The node's statement in the history script; names come from `naming`.
    virtual std::string as_script(AutoNamingContext& naming) const = 0;

    // True when the history up to this node is one chain from an opened or
    // generated image, with no mask and no node parameters.
    virtual bool is_simplex_history() const;
    // Whether the step can be re-run from its recorded inputs; with
    // follow_snapshot, a step whose saved result can be reopened counts too.
    virtual bool is_reproductable(bool follow_snapshot) const;

    // Kind tests; they read the kind field, not the dynamic class.
    bool isOpenImageNode() const noexcept { return type_ == Type::OpenImage; }
    bool isGenerateImageNode() const noexcept { return type_ == Type::GenerateImage; }
    bool isOnMemoryDataNode() const noexcept { return type_ == Type::OnMemoryData; }
    bool isInplaceProcessingNode() const noexcept { return type_ == Type::InplaceProcessing; }
    bool isUnaryProcessingNode() const noexcept { return type_ == Type::UnaryProcessing; }
    bool isBinaryProcessingNode() const noexcept { return type_ == Type::BinaryProcessing; }
    bool isTernaryProcessingNode() const noexcept { return type_ == Type::TernaryProcessing; }
    bool isStackProcessingNode() const noexcept { return type_ == Type::StackProcessing; }
    bool isTupleSelectionNode() const noexcept { return type_ == Type::TupleSelection; }

    // The node as its concrete class; null unless the node is of that class.
    virtual std::shared_ptr<OpenImageNode> asOpenImageNode();
    virtual std::shared_ptr<GenerateImageNode> asGenerateImageNode();
    virtual std::shared_ptr<OnMemoryDataNode> asOnMemoryDataNode();
    virtual std::shared_ptr<InplaceProcessingNode> asInplaceProcessingNode();
    virtual std::shared_ptr<UnaryProcessingNode> asUnaryProcessingNode();
    virtual std::shared_ptr<BinaryProcessingNode> asBinaryProcessingNode();
    virtual std::shared_ptr<TernaryProcessingNode> asTernaryProcessingNode();
    virtual std::shared_ptr<StackProcessingNode> asStackProcessingNode();
    virtual std::shared_ptr<TupleSelectionNode> asTupleSelectionNode();

    // Same operation name (byte for byte) and equal parameters.
    virtual bool compare(const std::string& name, const ImageParameters& params) const;
    bool compare(const std::pair<std::string, ImageParameters>& name_and_params) const;
    // Same step: kind, name, parameters, the same source nodes (by id) and,
    // when both are known, the same payload digest. Ids, snapshots, links,
    // contexts and pending edits are not compared.
    virtual bool is_equal(const Ptr& other) const;

    // The nodes of the history that ends here (see the file comment). The
    // walk uses explicit stacks, so histories of any depth are listed.
    virtual NodeList serialize(SerializeMode mode, const SerializeContextPtr& context = nullptr);

    // Fields.
    std::string uuid() const { return uuid_; }
    std::string original_uuid() const { return original_uuid_; }
    std::string name() const { return name_; }
    std::string payload_digest() const { return payload_digest_; }
    std::string serialized_version() const { return serialized_version_; }
    Type type() const noexcept { return type_; }
    std::shared_ptr<OpenImageNode> snapshot() const { return snapshot_; }
    Ptr link() const { return link_; }
    ContextPtr context() const { return context_; }
    NodeList& depends() noexcept { return depends_; }
    const NodeList& depends() const noexcept { return depends_; }
    std::uint64_t depend_count() const noexcept { return depends_.size(); }
    bool is_root() const noexcept { return depends_.empty(); }
    ImageParameters& params() noexcept { return params_; }
    const ImageParameters& params() const noexcept { return params_; }
    ImageParameters original_params() const { return original_params_; }
    bool has_original_params() const noexcept { return !original_uuid_.empty(); }
    std::uint64_t tuple_count() const noexcept { return tuple_count_; }

    bool has_param(const std::string& name) const { return params_.contains(name); }
    ImageParameterValue get_param(const std::string& name) const { return params_.get(name); }
    void erase_param(const std::string& name) { params_.erase(name); }
    void clear_params() { params_.clear(); }

    void set_context(ContextPtr context) { context_ = std::move(context); }
    void set_payload_digest(std::string digest) { payload_digest_ = std::move(digest); }
    void set_link(Ptr link) { link_ = std::move(link); }

    // A new id.
    void refresh_uuid();
    // Attaches the node of the file that holds this step's result. Only an
    // open-file node (or null, which detaches) is taken; others are ignored.
    void set_snapshot(const Ptr& node);
    // The id of the nearest node along a chain of one-source steps whose
    // result has been saved (this node's id when it has a snapshot); empty
    // when there is none or the chain branches first.
    std::string snapshot_id() const;
    // The nearest snapshot: this node's own, else along the first sources
    // (search_all false) or, depth-first, along all sources.
    Ptr lookup_snapshot(bool search_all) const;
    // The source at index; null past the end.
    Ptr get_depend(std::uint64_t index) const;
    // Same id. False for a null node.
    bool is_same(const Ptr& node) const;
    bool is_same(const ConstPtr& node) const;

    // Appends a source; false (and no change) for a null node, a node that
    // already is a direct source (by id), or one that depends on this node.
    [[nodiscard]] bool add_depend(const Ptr& node);
    // Whether the node with this id is this node, its snapshot or link, or
    // anything reached from the sources (with their snapshots and links).
    bool depends_on(const std::string& id) const;
    bool depends_on(const Ptr& node) const;
    // Whether this node or anything reached through sources is of the kind.
    bool depends_on(Type type) const;
    // This node's id and the ids of every node reached through sources.
    std::set<std::string> get_depend_ids() const;
    // The first direct source whose compare() with these is true; null if none.
    Ptr search_depend(const std::string& name, const ImageParameters& params) const;
    // Everywhere in the ancestry: a source that is old_node (by id, or whose
    // original id is old_node's id) becomes new_node; node parameters that
    // refer to old_node are replaced as well. Changes shared nodes in place.
    void replace(const Ptr& old_node, const Ptr& new_node);
    // The in-memory nodes among serialize(Full).
    NodeList lookup_onmemory_nodes();

    // The parameter-edit protocol. While an edit is pending, original_uuid
    // and original_params hold the step's id and parameters from before it.
    //
    // Called on the node made by re-running an edited step, with the node
    // that held the step until then.
    void set_original_params(const Ptr& earlier);
    // Back to the parameters and id from before the pending edit.
    void restore_original_params();
    // Keeps the current parameters and id and ends the pending edit.
    void confirm_edit_params();
    // New parameters (a new id, or the first id back when they equal the
    // parameters from before the pending edit). Equal parameters change
    // nothing.
    void reset_params(const ImageParameters& params);
    // The same with the new id given by the caller.
    void reset_params(const std::string& new_uuid, const ImageParameters& params);

    // Clones of the non-null entries, in order.
    static NodeList clone_nodes(const NodeList& nodes);
    // Marks the node as the shared step of `count` results and returns it.
    // Throws std::runtime_error("tuple is not supported.") for in-place and
    // stacking steps (after storing the count).
    Ptr as_tupled(std::uint64_t count);
    // Records that the image was changed outside the recorded operations: a
    // new "external_edit" step on a re-identified clone of this node, with
    // the saved file (if any) as its snapshot.
    Ptr content_changed(const std::shared_ptr<OpenImageNode>& saved_file);
    // The version of the history text the node was read from; also stored on
    // non-empty parameters.
    void set_serialized_version(const std::string& version);
    // Called by the history replay on the node a re-executed step produced:
    // it takes the recorded step's id (and its pending edit, if any), so the
    // replayed history keeps its ids. Name and parameters stay.
    void migrate(const Ptr& recorded);
    // Installs a recorded id (the history block reader gives the rebuilt
    // head the id of the block it was read from).
    void set_uuid(std::string uuid) { uuid_ = std::move(uuid); }

protected:
    // Every constructor gives the node a new id, no snapshot or link, no
    // pending edit, tuple count 1 and empty digest and version texts. Null
    // sources are not stored by the one-source forms.
    ImageHistoryNode(Type type, std::string name, const ImageParameters& params, ContextPtr context);
    ImageHistoryNode(Type type, const Ptr& source, const ImageParameters& params, ContextPtr context);
    ImageHistoryNode(Type type, const Ptr& source, std::string name, const ImageParameters& params, ContextPtr context);
    ImageHistoryNode(Type type, Ptr&& source);
    ImageHistoryNode(Type type, Ptr&& source, std::string&& name, ImageParameters&& params, ContextPtr&& context);
    ImageHistoryNode(Type type, NodeList sources);
    ImageHistoryNode(Type type, NodeList sources, std::string name, const ImageParameters& params, ContextPtr context);

    // Assigns every base field from the other node (sources shared).
    virtual void copy(const ImageHistoryNode& other);
    // The recursive form of the walk; reached only through overrides.
    virtual NodeList serialize_internal_recursive(SerializeMode mode, const SerializeContextPtr& context);
    // Lets the kinds call the recursive walk on other nodes.
    static NodeList call_serialize_internal_recursive(ImageHistoryNode& node, SerializeMode mode,
                                                      const SerializeContextPtr& context);

private:
    std::string uuid_;
    std::shared_ptr<OpenImageNode> snapshot_;
    Ptr link_;
    Type type_;
    std::string name_;
    NodeList depends_;
    ImageParameters params_;
    std::string original_uuid_;
    ImageParameters original_params_;
    ContextPtr context_;
    std::uint64_t tuple_count_ = 1;
    std::string payload_digest_;
    std::string serialized_version_;
};

}  // namespace lumivex
