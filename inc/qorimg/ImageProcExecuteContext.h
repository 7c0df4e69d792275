// What travels with one run of an operation, or with one replay of a
// processing flow, from the caller through the executors into the
// operation's code: the partial rectangle, the mask or selection of the run
// (as the history records it, plus the mask image), the images a replay has
// made so far, the snapshots a replay must not reopen, the serialized
// version of the parameters being replayed, and progress over a replay.
//
// A value type: copies share the partial rectangle, the processing context,
// the mask image, the replay registry, the progress sink and the record of
// the step a replay could not run, and copy the
// excluded snapshots, the version text and the two counters. Everywhere a
// null context pointer means no partial rectangle, no mask, no selection and
// no progress. No locks: one thread (the caller's) uses a context.
#pragma once

#include "qorimg/Export.h"

#include "qorimg/ImageRegistry.h"
#include "qorimg/ZylColor.h"

#include "qorcim/ImageProcessingContext.h"
#include "qorcim/Progress.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class ImageHistoryNode;
class ImageProcFlow;

// The step a replay could not run, and whether it refused one of its
// parameters' values (rather than failing on its images, files or memory).
struct ImageProcFailedStep {
    std::shared_ptr<ImageHistoryNode> node;
    bool refused_parameter = false;
    // The refused parameter's name; empty when the operation did not say.
    std::string parameter;
};

// The partial rectangle of a run: the first copy decides whether it counts,
// the second is what operations receive by pointer. Shared by every context
// holding it.
struct QORIMG_EXPORT ImageProcPartialInfo {
    explicit ImageProcPartialInfo(const CRect& rect) : valid_rect(rect), rect(rect) {}
    CRect valid_rect;
    CRect rect;
};

class QORIMG_EXPORT ImageProcExecuteContext {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using PartialPtr = std::shared_ptr<ImageProcPartialInfo>;
    using ContextPtr = std::shared_ptr<ImageProcessingContext>;
    using RegistryPtr = std::shared_ptr<ImageRegistry>;
    using ProgressPtr = std::shared_ptr<Progress>;

    ImageProcExecuteContext() = default;
    ImageProcExecuteContext(const ImageProcExecuteContext&) = default;
    ImageProcExecuteContext& operator=(const ImageProcExecuteContext&) = default;
    ~ImageProcExecuteContext() = default;

    // A default context with set_partial(rect) applied.
    static ImageProcExecuteContext make_partial_context(const CRect* rect);

    // --- Partial rectangle ---

    // Null clears it; otherwise a new info replaces the old one.
    void set_partial(const CRect* rect);
    // Clears it when left equals right or top equals bottom.
    void set_partial(int left, int top, int right, int bottom);
    void set_partial(PartialPtr info) { partial_ = std::move(info); }
    const PartialPtr& partial() const noexcept { return partial_; }
    // The rectangle operations receive; null without info, for left above
    // right or top above bottom, and when width and height are both 0.
    // Valid while the info is held.
    const CRect* partial_rect() const noexcept;

    // --- Mask and selection ---

    // Records the mask image's current history node in the processing
    // context (made when missing; its selection stays) and keeps the image.
    void set_mask(const ImagePtr& mask, bool reversed);
    // Sets the selection of the processing context (made when missing; its
    // mask stays). The mask image is not touched.
    void set_selection(SelectionType type, const CRect& rect, bool reversed, double blur);
    // A processing context with a mask node or a selection type other than
    // NONE.
    bool is_blending_required() const noexcept;
    const ContextPtr& processing_context() const noexcept { return processing_context_; }
    void set_processing_context(ContextPtr context) { processing_context_ = std::move(context); }
    const ImagePtr& mask_image() const noexcept { return mask_image_; }

    // --- Registry of a replay ---

    // A new registry on the flow's last node; false (registry unchanged) for
    // an empty flow or one without a last node.
    bool setup(const ImageProcFlow& flow);
    // The same, then registers the image when its current history node is
    // found in the flow; otherwise the registry is dropped and the result is
    // false.
    bool setup(const ImageProcFlow& flow, const ImagePtr& image);
    // Sets the registry up from the flow when there is none, then registers
    // the image when the flow's last node depends on its current node.
    void registry_push(const ImageProcFlow& flow, const ImagePtr& image);
    // Registers the image when there is a registry.
    void registry_push(const ImagePtr& image);
    ImagePtr get(const NodePtr& node) const;
    // One entry per source of the node (empty entries included); empty for
    // a null node.
    std::vector<ImagePtr> get_depend_images(const NodePtr& node) const;
    // An image shaped like the registry's first image (pixels 0, empty
    // history); empty without a registry or a registered image.
    ImagePtr create_image() const;
    // Shares the other context's registry and record of the failed step and
    // copies its excluded snapshots; nothing for null.
    void inherit(const ImageProcExecuteContext* other);
    // The context of a source's sub-flow: shares the partial info, gets a
    // registry on the flow's last node that knows this registry's images of
    // its statements, shares the record of the failed step, copies the
    // excluded snapshots. Empty when this context
    // has neither partial info nor a registry.
    std::shared_ptr<ImageProcExecuteContext> migrate(const std::shared_ptr<ImageProcFlow>& flow) const;
    const RegistryPtr& registry() const noexcept { return registry_; }
    void set_registry(RegistryPtr registry) { registry_ = std::move(registry); }

    // --- Snapshots and version ---

    void add_exclude_snapshot(const std::string& id) { excluded_snapshots_.insert(id); }
    bool is_exclude_snapshot(const std::string& id) const { return excluded_snapshots_.count(id) != 0; }
    const std::set<std::string>& excluded_snapshots() const noexcept { return excluded_snapshots_; }
    const std::string& serialized_version() const noexcept { return serialized_version_; }
    void set_serialized_version(const std::string& version) { serialized_version_ = version; }

    // --- The step a replay could not run ---

    // The step whose own run failed or threw last in this replay (the
    // replays of its sources included); null while every step ran. The
    // record is shared by copies, by inherit and by the contexts migrate
    // makes, so that the caller of a replay can name the step that stopped
    // it rather than the one it was going to.
    void set_failed_step(const NodePtr& node) { *failed_step_ = ImageProcFailedStep{node, false, {}}; }
    // The step's run refused the value of `parameter` (empty: of one it did
    // not name).
    void set_refused_parameter(const NodePtr& node, const std::string& parameter) {
        *failed_step_ = ImageProcFailedStep{node, true, parameter};
    }
    // The whole record, and the record set back (a replay that tried a
    // step's stored file before running the step).
    const ImageProcFailedStep& failure() const noexcept { return *failed_step_; }
    void set_failure(const ImageProcFailedStep& failure) { *failed_step_ = failure; }
    const NodePtr& failed_step() const noexcept { return failed_step_->node; }
    // Takes the other context's record (replays for its sources in a
    // context of their own).
    void share_failed_step(const ImageProcExecuteContext& other) { failed_step_ = other.failed_step_; }

    // --- Progress (each does nothing without a sink) ---

    void set_progress(ProgressPtr progress) { progress_ = std::move(progress); }
    const ProgressPtr& progress() const noexcept { return progress_; }
    // Counters to 0, then the sink's initialize.
    void initialize_progress();
    void increment_progress_total();
    // One more step done, then update_progress.
    void increment_progress_done();
    // The sink's initialize, then update with done x 100 / total (0 while
    // the total is 0).
    void update_progress();
    // update(100), then finalize.
    void finalize_progress();
    std::int32_t progress_total() const noexcept { return progress_total_; }
    std::int32_t progress_done() const noexcept { return progress_done_; }

private:
    PartialPtr partial_;
    ContextPtr processing_context_;
    ImagePtr mask_image_;
    RegistryPtr registry_;
    std::set<std::string> excluded_snapshots_;
    std::string serialized_version_;
    ProgressPtr progress_;
    std::shared_ptr<ImageProcFailedStep> failed_step_ = std::make_shared<ImageProcFailedStep>();
    std::int32_t progress_total_ = 0;
    std::int32_t progress_done_ = 0;
};

}  // namespace lumivex
