// Recording operations in the processing histories of images.
//
// An operation opens a committer on its target image before it works and
// calls commit() when it has finished; the commit builds one history node
// from the operation name, the parameters, the processing context and the
// sources' current heads, and makes it (or, for opened files, attaches it
// to) the target's history. A committer that is never committed, or that was
// aborted, changes nothing: neither its destruction nor an error path
// records.
//
// Nesting. Operations call other operations on the same image. Every
// committer with a target opens an ImageHistoryTransaction on the target's
// history, which raises that history's depth while the committer (or a copy
// sharing its transaction) lives; only a committer opened while no other was
// open on the same history may record. So an outer operation records one
// node and the inner steps record nothing, while inner committers on other
// images (with their own histories) do record.
//
//   ImageHistoryCommitter         one target; none to three sources or a file
//   StackHistoryCommitter         one target built from a list of inputs
//   ImageHistoryTupledCommitter   one run that fills several result images
//     with ImageHistoryTupledGroup  (the results; owned by a shared pointer)
//
// Images are held as plain pointers: the images must outlive the committers
// (and groups) that name them. Missing data (null target or source, no
// history, unknown type) never raises: nothing is recorded. Errors raised
// while a node is built (std::bad_alloc) pass to the caller of commit() with
// the history unchanged. No locks: the depth counters are plain integers, so
// all committers on one image live on one thread at a time.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorcim/ZylImageProcHistory.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CImage;

namespace lumivex {

// The nesting guard on one image's history slot (the image member that
// CImage::History() returns). Always held through a shared pointer: copies
// of a committer share it, and it closes when the last holder lets go.
class QORCIM_EXPORT ImageHistoryTransaction {
public:
    using HistoryPtr = std::shared_ptr<ZylImageProcHistory>;

    // Opens a transaction on the slot, which must outlive it: the history
    // held now is captured and its depth raised; recording is allowed when
    // the depth was below the history's limit. Without a history in the
    // slot nothing is counted and recording is never allowed.
    static std::shared_ptr<ImageHistoryTransaction> open(HistoryPtr& slot);
    // The slot of the image's History() member.
    static std::shared_ptr<ImageHistoryTransaction> open(CImage& image);

    ImageHistoryTransaction(const ImageHistoryTransaction&) = delete;
    ImageHistoryTransaction& operator=(const ImageHistoryTransaction&) = delete;
    // Lowers the depth again, but only when the slot still holds the history
    // captured at opening (a replaced history keeps its own count).
    ~ImageHistoryTransaction();

    // The slot holds a history now and this was the outermost transaction.
    bool is_allow() const noexcept { return *slot_ && allowed_; }

private:
    explicit ImageHistoryTransaction(HistoryPtr& slot);

    HistoryPtr* slot_;
    HistoryPtr history_;
    bool allowed_ = false;
};

class QORCIM_EXPORT ImageHistoryCommitter {
public:
    // The kind of record; each value equals the ImageHistoryNode::Type of
    // the node it builds. Any other value records nothing.
    enum class Type : std::int32_t {
        OpenImage = 0,          // a file is read into the image
        GenerateImage = 1,      // the image is made from parameters alone
        OnMemoryData = 2,       // the image comes from data held in memory
        InplaceProcessing = 3,  // the image is changed with itself as source
        UnaryProcessing = 4,    // made from one, two or three source images
        BinaryProcessing = 5,
        TernaryProcessing = 6,
    };

    using ContextPtr = std::shared_ptr<ImageProcessingContext>;

    // The open form: the file that is read into the target.
    ImageHistoryCommitter(CImage* target, Type type, const std::string& name, const std::filesystem::path& path,
                          const ImageParameters& params, const ContextPtr& context);
    // No sources.
    ImageHistoryCommitter(CImage* target, Type type, const std::string& name, const ImageParameters& params,
                          const ContextPtr& context);
    ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1,
                          const ImageParameters& params, const ContextPtr& context);
    ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1, CImage* src2,
                          const ImageParameters& params, const ContextPtr& context);
    ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1, CImage* src2, CImage* src3,
                          const ImageParameters& params, const ContextPtr& context);
    // Takes every field over, the transaction included: the moved-from
    // committer keeps its flags and image pointers but can no longer record.
    ImageHistoryCommitter(ImageHistoryCommitter&& other) noexcept;
    ImageHistoryCommitter(const ImageHistoryCommitter&) = delete;
    ImageHistoryCommitter& operator=(const ImageHistoryCommitter&) = delete;
    ImageHistoryCommitter& operator=(ImageHistoryCommitter&&) = delete;
    // Releases the transaction; records nothing.
    virtual ~ImageHistoryCommitter();

    // Holds a transaction that allows recording.
    virtual bool is_allow() const;
    // Records one node (see the file comment). Not idempotent: each call
    // records again, reading the sources' heads anew (operations that work
    // plane by plane commit once per plane).
    virtual ImageHistoryCommitter& commit();
    // Cancels: releases the transaction; later commits record nothing.
    virtual ImageHistoryCommitter& abort();
    virtual bool is_aborted() const { return aborted_; }

    Type type() const noexcept { return type_; }
    std::string name() const { return name_; }
    // What the node will record; edits before commit() are recorded.
    ImageParameters& params() noexcept { return params_; }
    const ImageParameters& params() const noexcept { return params_; }
    CImage* target() const noexcept { return target_; }
    CImage* src1() const noexcept { return src1_; }
    CImage* src2() const noexcept { return src2_; }
    CImage* src3() const noexcept { return src3_; }
    // The open form: the open step's digest is taken only when the history
    // asks for it (OpenImageNode::defer_digest), for a reader that reads a
    // small part of a large file.
    void defer_open_digest() noexcept { defer_open_digest_ = true; }

protected:
    // The sources' heads for the processing kinds; false when a source the
    // kind needs (or its history) is missing.
    bool source_heads(ImageHistoryNode::Ptr& h1, ImageHistoryNode::Ptr& h2, ImageHistoryNode::Ptr& h3) const;

    bool aborted_ = false;
    Type type_;
    std::string name_;
    ImageParameters params_;
    ContextPtr context_;
    std::filesystem::path path_;
    CImage* src1_ = nullptr;
    CImage* src2_ = nullptr;
    CImage* src3_ = nullptr;
    CImage* target_ = nullptr;
    std::shared_ptr<ImageHistoryTransaction> transaction_;
    bool defer_open_digest_ = false;

private:
    void record_open(ZylImageProcHistory& history, const ImageHistoryNode::Ptr& head);
};

// The record of a stacking step: the inputs are added one by one and the
// commit starts the target's history anew at one stacking node.
class QORCIM_EXPORT StackHistoryCommitter {
public:
    using ContextPtr = std::shared_ptr<ImageProcessingContext>;
    using RepresentStyle = StackProcessingNode::RepresentStyle;

    StackHistoryCommitter(CImage* target, const std::string& name, const ImageParameters& params,
                          const ContextPtr& context);
    // Copies share the transaction (and the entries' source nodes).
    StackHistoryCommitter(const StackHistoryCommitter& other);
    StackHistoryCommitter& operator=(const StackHistoryCommitter& other);
    // The source keeps no entries and no transaction.
    StackHistoryCommitter(StackHistoryCommitter&& other) noexcept;
    StackHistoryCommitter& operator=(StackHistoryCommitter&& other) noexcept;
    virtual ~StackHistoryCommitter();

    // A file input: a new open-file node of the path (no parameters, no
    // context), entry text "add".
    StackHistoryCommitter& add(const std::filesystem::path& path, const ImageParameters& params);
    // An image input: the image's current head (which may be empty), entry
    // text "add". A null image, or one without a history object, has
    // nothing to record and adds no entry.
    StackHistoryCommitter& add(CImage* image, const ImageParameters& params);
    // An entry without source, written as a call named `text`.
    StackHistoryCommitter& custom(const std::string& text, const ImageParameters& params);
    StackHistoryCommitter& set_style(RepresentStyle style) noexcept;

    // With at least one entry and a target that holds a history: resets the
    // target's history to one stacking node of the entries, whatever it held
    // before. The transaction is not consulted: it only keeps the stacking's
    // inner committers on the target from recording.
    virtual StackHistoryCommitter& commit();

    std::string name() const { return name_; }
    ImageParameters& params() noexcept { return params_; }
    const ImageParameters& params() const noexcept { return params_; }
    RepresentStyle style() const noexcept { return style_; }
    CImage* target() const noexcept { return target_; }
    const std::vector<StackEntry>& entries() const noexcept { return entries_; }

private:
    std::string name_;
    ImageParameters params_;
    ContextPtr context_;
    RepresentStyle style_ = RepresentStyle::MethodChain;
    CImage* target_ = nullptr;
    std::shared_ptr<ImageHistoryTransaction> transaction_;
    std::vector<StackEntry> entries_;
};

class ImageHistoryTupledCommitter;

// The result images of one run that fills several of them. Opens a
// transaction on every non-null member for as long as the group lives.
// Must be owned by a shared pointer (create()): the scopes hand the group
// to their committers.
class QORCIM_EXPORT ImageHistoryTupledGroup : public std::enable_shared_from_this<ImageHistoryTupledGroup> {
public:
    // Members may be null; they keep their index.
    static std::shared_ptr<ImageHistoryTupledGroup> create(const std::vector<CImage*>& members);

    // Copies the members and shares the transactions. A copy is not owned
    // by a shared pointer: its scopes throw std::bad_weak_ptr.
    ImageHistoryTupledGroup(const ImageHistoryTupledGroup& other);
    ImageHistoryTupledGroup& operator=(const ImageHistoryTupledGroup& other);
    ~ImageHistoryTupledGroup();

    // Throws std::out_of_range at or beyond size().
    CImage* at(std::uint64_t index) const;
    // Members, null ones included.
    std::uint64_t size() const noexcept { return members_.size(); }
    // The member's transaction; empty for a null member.
    const std::shared_ptr<ImageHistoryTransaction>& transaction(std::uint64_t index) const {
        return transactions_.at(index);
    }

    // The committers of one run (types 0, 1, 4, 5, 6), holding this group.
    ImageHistoryTupledCommitter OpenImageScope(const std::string& name, const std::filesystem::path& path,
                                               const ImageParameters& params);
    ImageHistoryTupledCommitter GenerateImageScope(const std::string& name, const ImageParameters& params);
    ImageHistoryTupledCommitter UnaryProcessingScope(const std::string& name, CImage* src,
                                                     const ImageParameters& params);
    ImageHistoryTupledCommitter BinaryProcessingScope(const std::string& name, CImage* src1, CImage* src2,
                                                      const ImageParameters& params);
    ImageHistoryTupledCommitter TernaryProcessingScope(const std::string& name, CImage* src1, CImage* src2,
                                                       CImage* src3, const ImageParameters& params);

private:
    explicit ImageHistoryTupledGroup(const std::vector<CImage*>& members);

    std::vector<CImage*> members_;
    std::vector<std::shared_ptr<ImageHistoryTransaction>> transactions_;
};

// One node for a run with several results: the commit records one step of
// the group's size and gives every member (that holds a history) a head
// selecting its own result. The base part has no target and no context.
class QORCIM_EXPORT ImageHistoryTupledCommitter : public ImageHistoryCommitter {
public:
    using GroupPtr = std::shared_ptr<ImageHistoryTupledGroup>;

    ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name, const std::filesystem::path& path,
                                const ImageParameters& params);
    ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name, const ImageParameters& params);
    ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name, CImage* src1,
                                const ImageParameters& params);
    ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name, CImage* src1, CImage* src2,
                                const ImageParameters& params);
    ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name, CImage* src1, CImage* src2,
                                CImage* src3, const ImageParameters& params);
    // Takes the group over as well.
    ImageHistoryTupledCommitter(ImageHistoryTupledCommitter&& other) noexcept;
    ~ImageHistoryTupledCommitter() override;

    const GroupPtr& targets() const noexcept { return group_; }

    // With a group: some member's transaction allows recording.
    bool is_allow() const override;
    // Records for open, generate and the processing kinds (in-place and
    // in-memory records need one target and record nothing here). The
    // members' transactions are not consulted.
    ImageHistoryTupledCommitter& commit() override;
    // Cancels and lets the group go.
    ImageHistoryTupledCommitter& abort() override;

private:
    GroupPtr group_;
};

}  // namespace lumivex
