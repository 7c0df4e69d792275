// Going back through the processing flow of an image: showing the image
// after (or the inputs before) any step, re-running an editable step with
// new parameters and carrying the change through the later steps, then
// keeping or undoing the changes. The flow is the object the image's
// history holds, changed in place. Images handed out by current_image are
// deep copies; finalize_edit, original and backup hand out the held ones.
// One thread; no locks; failures are false results or empty images.
#pragma once

#include "qorimg/Export.h"

#include "qorimg/ImageProcExecuteContext.h"

#include "qorcim/Progress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class ImageHistoryNode;
class ImageProcFlow;

class QORIMG_EXPORT ImageProcFlowEditor {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using FlowPtr = std::shared_ptr<ImageProcFlow>;
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using ImageMap = std::map<std::string, ImagePtr>;

    ImageProcFlowEditor(FlowPtr flow, ImagePtr original, ImagePtr backup, const ImageMap& inputs);

    void reset(FlowPtr flow, ImagePtr original, const ImagePtr& backup, const ImageMap& inputs);
    bool refresh(const ImagePtr& image);
    void set_progress(std::shared_ptr<Progress> progress) { progress_ = std::move(progress); }

    const FlowPtr& flow() const noexcept { return flow_; }
    const ImagePtr& original() const noexcept { return original_; }
    const ImagePtr& backup() const noexcept { return backup_; }
    std::uint64_t size() const;
    NodePtr at(std::uint64_t index) const;
    std::uint64_t current_index() const noexcept { return current_index_; }
    std::optional<std::uint64_t> snapshot_index() const noexcept { return snapshot_index_; }

    ImagePtr current_image() const;
    std::vector<ImagePtr> parents() const;
    bool is_edit_before() const noexcept { return edit_before_; }
    bool is_edit_after() const noexcept { return !edit_before_; }
    bool is_eol() const;
    bool is_editing() const { return flow_ && !is_eol(); }
    bool is_edited() const;
    bool is_edited(std::uint64_t index) const;
    bool is_instant_node(std::uint64_t index) const;
    bool is_editable_node(std::uint64_t index) const;
    bool is_before_external_edit(std::uint64_t index) const;

    bool seek(std::uint64_t index, bool after);
    // seek for a client that keeps showing its image when the move fails:
    // a failed (or throwing) move leaves the editor where it stood, at the
    // same step and side with the same images, so that the flow and the
    // position still belong to that image (seek itself falls back to the
    // backup at the end, or drops the current image). failure() tells what
    // stopped the move.
    [[nodiscard]] bool seek_or_stay(std::uint64_t index, bool after);
    // The step whose run stopped the last seek (and so the last
    // finalize_edit or restore_edit_at) that failed: it may lie before the
    // step sought. Null when the move succeeded or failed before any step
    // ran.
    const NodePtr& failed_step() const noexcept { return failure_.node; }
    // The same step with what stopped it (a parameter value it refused).
    const ImageProcFailedStep& failure() const noexcept { return failure_; }
    // Refused (false, nothing changed) without a flow, for an image without
    // a history node, a node of another operation or kind, a step at or
    // before an external edit or a snapshot item.
    bool commit_edit(const ImagePtr& image);
    void abort_edit();
    // Takes back every change since the editor was bound: the flow of the
    // backup's history, which the edits never change, the original it was
    // bound with, and the end of the flow.
    void abort_all();
    void error_occurred();
    ImagePtr finalize_edit();
    // The opened files the run to the end of finalize_edit would read whose
    // content is no longer the one the history recorded; empty where it
    // would read none, or would be refused before it ran.
    std::vector<NodePtr> changed_sources_to_end() const;
    bool force_seek_at(const ImagePtr& image);
    bool restore_edit_at(std::uint64_t index);
    bool restore_edit_all(bool backup_only);
    void confirm_edit_at(std::uint64_t index);
    void confirm_edit_all();

private:
    void bind(FlowPtr flow, ImagePtr original);
    // seek; with `to_end`, the saved results up to the original image's
    // place stand for their steps (see finalize_edit).
    [[nodiscard]] bool move(std::uint64_t index, bool after, bool to_end);
    // The replay's context of a move to `index` from where the editor stands.
    ImageProcExecuteContext replay_context(std::uint64_t index, bool to_end) const;

    FlowPtr flow_;
    ImagePtr original_;
    // The original the editor was last bound with; a commit may give
    // original_ up or move it to an earlier saved file.
    ImagePtr bound_original_;
    ImagePtr backup_;
    ImagePtr current_;
    std::vector<ImagePtr> parents_;
    ImageMap input_images_;
    std::shared_ptr<Progress> progress_;
    ImageProcFailedStep failure_;
    std::optional<std::uint64_t> snapshot_index_;
    std::uint64_t current_index_ = 0;
    bool edit_before_ = false;
    bool original_stale_ = false;
};

}  // namespace lumivex
