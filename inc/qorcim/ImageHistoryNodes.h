// The concrete kinds of history node (the base class is in ImageHistoryNode.h).
//
//   kind  class                          what the step is
//   0     OpenImageNode                  a file was opened (path, file time, digest)
//   1     GenerateImageNode              an image was made ("Image" with its size)
//   2     OnMemoryDataNode               data that exists only in memory (a bound image)
//   3     InplaceProcessingNode          an operation changed its image in place
//   4-6   Unary/Binary/TernaryProcessingNode   an operation on 1, 2 or 3 sources
//   7     StackProcessingNode            many inputs stacked into one
//   8     TupleSelectionNode             one result of a step with several results
//
// Every kind derives from std::enable_shared_from_this of itself and is made
// with std::make_shared. A clone has the same id and shares the sources,
// snapshot, link and context of the node it copies.
//
// File paths are kept as given (histories written on other systems carry
// backslash paths); they are compared with '\' and '/' alike and runs of
// separators as one. File-system failures are never raised: an unreadable
// file counts as absent.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageHistoryNode.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class CImage;

namespace lumivex {

// A file step: the path and the file's last-write time when the node was made.
class QORCIM_EXPORT SingleSourceNode : public ImageHistoryNode {
public:
    // The file's last-write time as a 64-bit count of the file clock; 0 when
    // the file is absent or its status unknown, kUnreadableFileTime when it
    // exists but its time cannot be read.
    static constexpr std::int64_t kUnreadableFileTime = std::numeric_limits<std::int64_t>::min();

    const std::filesystem::path& input_file() const noexcept { return input_file_; }
    std::int64_t input_file_time() const noexcept { return input_file_time_; }

    // The time a file would be recorded with now (see input_file_time).
    static std::int64_t file_time_of(const std::filesystem::path& path) noexcept;
    // The path a step records for a file it reads: absolute, so that the
    // history still finds the file when it is replayed by a program started
    // in another folder (the current folder is put in front of a relative
    // path; nothing else is changed, so that links keep their meaning). An
    // empty path, or one whose folder cannot be found, stays as it is.
    static std::filesystem::path recorded_path(const std::filesystem::path& path);
    // For a relative path, as older histories hold them: the file of that
    // name under `folder` (the folder of the file the history was saved
    // in), when it exists there, with its time taken anew; backslashes of
    // histories written on Windows count as separators. True when the path
    // changed.
    bool resolve_relative_to(const std::filesystem::path& folder);

protected:
    SingleSourceNode(std::filesystem::path path, Type type, std::string name, const ImageParameters& params,
                     ContextPtr context);
    // For clones: the time is copied afterwards, the file is not looked at.
    struct NoFileTime {};
    SingleSourceNode(NoFileTime, std::filesystem::path path, Type type, std::string name, const ImageParameters& params,
                     ContextPtr context);

    std::filesystem::path input_file_;
    std::int64_t input_file_time_ = 0;
};

class QORCIM_EXPORT OpenImageNode : public SingleSourceNode, public std::enable_shared_from_this<OpenImageNode> {
public:
    // Operation name "open".
    OpenImageNode(std::filesystem::path path, const ImageParameters& params, ContextPtr context);
    OpenImageNode(std::string name, std::filesystem::path path, const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<OpenImageNode> asOpenImageNode() override { return shared_from_this(); }

    // Base equality, another open-file node, the same path (separators
    // alike) and, when both are known, the same digest.
    bool is_equal(const Ptr& other) const override;
    // A reproducible snapshot (with follow_snapshot), else the file is still
    // the one recorded, checked by its digest.
    bool is_reproductable(bool follow_snapshot) const override;

    // "sha1:" + 40 hexadecimal digits, "sha256:" + 64, or empty.
    std::string digest() const { return known_digest(); }
    void set_digest(std::string digest) {
        digest_ = std::move(digest);
        digest_deferred_ = false;
    }
    // A known prefix and the length that goes with it (the digits are not
    // examined).
    bool has_digest() const noexcept;
    // Records the file's SHA-1 digest; false (digest unchanged) when the
    // file is absent or cannot be read.
    [[nodiscard]] bool compute_digest();
    // Leaves the SHA-1 digest to be taken when it is first asked for (its
    // value, its check, the comparison of nodes, the script), and then only
    // while the file still has the last-write time the node found: the
    // digest is always that of the file as it was opened, or empty (the step
    // then cannot be verified, as for a file that could not be read). A
    // reader of a small part of a large file, such as one frame of a movie,
    // so does not read the whole file unless the history is checked or kept.
    void defer_digest() noexcept { digest_deferred_ = true; }
    // A snapshot file that the program saved by itself.
    bool is_volatile() const noexcept { return volatile_; }
    void set_volatile(bool v) noexcept { volatile_ = v; }
    bool exists() const noexcept;
    // Whether the file is still the one recorded: by its last-write time, or
    // with check_digest by the digest named in `digest`. Changes nothing.
    bool validate_path(bool check_digest) const;

private:
    struct CloneTag {};
    OpenImageNode(CloneTag, const OpenImageNode& from);

    // The digest, taken first when it was deferred.
    const std::string& known_digest() const;

    // Filled on the first request of a deferred digest.
    mutable std::string digest_;
    mutable bool digest_deferred_ = false;
    bool volatile_ = false;
};

class QORCIM_EXPORT GenerateImageNode : public ImageHistoryNode,
                                        public std::enable_shared_from_this<GenerateImageNode> {
public:
    GenerateImageNode(std::string name, const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<GenerateImageNode> asGenerateImageNode() override { return shared_from_this(); }

    // Only two "Image" nodes with equal parameters are equal.
    bool is_equal(const Ptr& other) const override;
    // An "Image" with no parameters, or with width, height and planes.
    bool is_reproductable(bool follow_snapshot) const override;
};

class QORCIM_EXPORT OnMemoryDataNode : public ImageHistoryNode, public std::enable_shared_from_this<OnMemoryDataNode> {
public:
    OnMemoryDataNode(std::string name, const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<OnMemoryDataNode> asOnMemoryDataNode() override { return shared_from_this(); }

    // In-memory steps are never merged: equal to no node, itself included.
    bool is_equal(const Ptr& other) const override;
    // Only with follow_snapshot, and only while the bound image exists.
    bool is_reproductable(bool follow_snapshot) const override;

    // The node holds the image weakly; it never keeps an image alive.
    void bind_image(const std::shared_ptr<CImage>& image) { bound_image_ = image; }
    void bind_image(const std::weak_ptr<CImage>& image) { bound_image_ = image; }
    // Null when unbound or when the image no longer exists.
    std::shared_ptr<CImage> image() const { return bound_image_.lock(); }

private:
    std::weak_ptr<CImage> bound_image_;
};

class QORCIM_EXPORT InplaceProcessingNode : public ImageHistoryNode,
                                            public std::enable_shared_from_this<InplaceProcessingNode> {
public:
    InplaceProcessingNode(std::string name, const Ptr& source, const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<InplaceProcessingNode> asInplaceProcessingNode() override { return shared_from_this(); }

    // The image an in-place chain works on: the first source, looked through
    // further in-place steps; null when a step on the way has no source.
    Ptr inplace_root() const;
};

class QORCIM_EXPORT UnaryProcessingNode : public ImageHistoryNode,
                                          public std::enable_shared_from_this<UnaryProcessingNode> {
public:
    UnaryProcessingNode(std::string name, const Ptr& source, const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<UnaryProcessingNode> asUnaryProcessingNode() override { return shared_from_this(); }
};

// Both sources are kept, null ones too, so that argument positions stay.
class QORCIM_EXPORT BinaryProcessingNode : public ImageHistoryNode,
                                           public std::enable_shared_from_this<BinaryProcessingNode> {
public:
    BinaryProcessingNode(std::string name, const Ptr& source1, const Ptr& source2, const ImageParameters& params,
                         ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<BinaryProcessingNode> asBinaryProcessingNode() override { return shared_from_this(); }
};

class QORCIM_EXPORT TernaryProcessingNode : public ImageHistoryNode,
                                            public std::enable_shared_from_this<TernaryProcessingNode> {
public:
    TernaryProcessingNode(std::string name, const Ptr& source1, const Ptr& source2, const Ptr& source3,
                          const ImageParameters& params, ContextPtr context);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<TernaryProcessingNode> asTernaryProcessingNode() override { return shared_from_this(); }
};

// One stacked input of a many-source step.
struct QORCIM_EXPORT StackEntry {
    ImageParameters params;                    // per-input parameters
    std::shared_ptr<ImageHistoryNode> source;  // a file's open node, an image's head, or null
    std::string text;                          // method written for the entry ("add" for files and images)
};

// A step with many inputs. Its inputs are entries, not sources: the sources
// list is empty.
class QORCIM_EXPORT MultipleSourceNode : public ImageHistoryNode {
public:
    using StackEntry = lumivex::StackEntry;

    const std::vector<StackEntry>& entries() const noexcept { return entries_; }
    // The entry sources that get statements of their own: non-null and not
    // open-file nodes (those are written inside the stacking statement), in
    // entry order.
    NodeList entry_nodes() const;

protected:
    MultipleSourceNode(std::vector<StackEntry> entries, std::string name, const ImageParameters& params,
                       ContextPtr context);

    NodeList serialize_internal_recursive(SerializeMode mode, const SerializeContextPtr& context) override;

    std::vector<StackEntry> entries_;
};

class QORCIM_EXPORT StackProcessingNode : public MultipleSourceNode,
                                          public std::enable_shared_from_this<StackProcessingNode> {
public:
    // How the statement lists the inputs.
    enum class RepresentStyle : std::int32_t {
        MethodChain = 0,  // one chained call per entry
        SourceList = 1,   // a list of the inputs, chained calls for entries without source
    };

    StackProcessingNode(std::string name, std::vector<StackEntry> entries, const ImageParameters& params,
                        ContextPtr context, RepresentStyle style = RepresentStyle::MethodChain);

    // The clone's style is MethodChain whatever this node's style is.
    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::string as_script(AutoNamingContext& naming) const override;
    std::shared_ptr<StackProcessingNode> asStackProcessingNode() override { return shared_from_this(); }

    bool is_simplex_history() const override { return false; }
    RepresentStyle style() const noexcept { return style_; }

private:
    RepresentStyle style_;
};

// A node that stands for its first source: its statement is that source's
// statement and its walks list that source's history. It has no name,
// parameters or context.
class QORCIM_EXPORT ImageHistoryHiddenNode : public ImageHistoryNode {
public:
    std::string as_script(AutoNamingContext& naming) const override;
    NodeList serialize(SerializeMode mode, const SerializeContextPtr& context = nullptr) override;

protected:
    explicit ImageHistoryHiddenNode(Ptr source);

    NodeList serialize_internal_recursive(SerializeMode mode, const SerializeContextPtr& context) override;
};

// What each result image of a step with several results holds as its head:
// the shared step (made by as_tupled) and the index of this image's result.
class QORCIM_EXPORT TupleSelectionNode : public ImageHistoryHiddenNode,
                                         public std::enable_shared_from_this<TupleSelectionNode> {
public:
    TupleSelectionNode(Ptr source, std::uint64_t tuple_index);

    Ptr clone() const override;
    Ptr reference() override { return shared_from_this(); }
    ConstPtr reference() const override { return shared_from_this(); }
    std::shared_ptr<TupleSelectionNode> asTupleSelectionNode() override { return shared_from_this(); }

    std::uint64_t tuple_index() const noexcept { return tuple_index_; }

private:
    std::uint64_t tuple_index_;
};

// Calls `visit` once for every node the history that ends at `head` holds:
// sources, stacking entries, snapshots, links, masks and node parameters,
// each node once. A null head visits nothing.
QORCIM_EXPORT void visit_history_nodes(const ImageHistoryNode::Ptr& head,
                                       const std::function<void(const ImageHistoryNode::Ptr&)>& visit);

// Why the steps of a history cannot be run again, one line per cause for
// the user (a file that is gone or has changed, a stacking step, data that
// existed only in memory, an image changed outside the program), in the
// order they are met; empty when every step can be re-run.
QORCIM_EXPORT std::vector<std::string> history_unreproducible_steps(const ImageHistoryNode::Ptr& head);

// What keeps a replay from making the result of `step`, one line per cause
// for the user: a step whose saved file can be read again needs nothing
// before it; otherwise its saved file that is gone or has changed, and the
// causes of the step itself and of what it is made from (as
// history_unreproducible_steps names them). Empty when nothing stops it.
QORCIM_EXPORT std::vector<std::string> history_replay_stops(const ImageHistoryNode::Ptr& step);

// Path equality of recorded files: a leading drive ("C:") compared exactly,
// '\' and '/' alike, a run of separators as one, all other characters
// compared exactly (case-sensitive).
QORCIM_EXPORT bool history_paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lumivex
