// The processing-flow editor: moves through the steps of a flow with
// regeneration, commits re-run steps, restores and confirms edits.
#include "qorimg/ImageProcFlowEditor.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <algorithm>

namespace lumivex {

namespace {

ImageProcFlowEditor::ImagePtr Copy(const ImageProcFlowEditor::ImagePtr& image) {
    return image ? ImageProcFlowEditor::ImagePtr(image->Clone()) : nullptr;
}

// The backup is read only when an edit is undone or fails, so its pixels go
// to the swap file as they are copied: the document's image is not held in
// memory twice.
ImageProcFlowEditor::ImagePtr SetAside(const ImageProcFlowEditor::ImagePtr& image) {
    return image ? ImageProcFlowEditor::ImagePtr(image->Clone({}, CVmImage::Residence::SwapFile)) : nullptr;
}

}  // namespace

ImageProcFlowEditor::ImageProcFlowEditor(FlowPtr flow, ImagePtr original, ImagePtr backup, const ImageMap& inputs)
    : backup_(std::move(backup)), input_images_(inputs) {
    bind(std::move(flow), std::move(original));
}

void ImageProcFlowEditor::bind(FlowPtr flow, ImagePtr original) {
    flow_ = std::move(flow);
    original_ = std::move(original);
    bound_original_ = original_;
    if (!original_) {
        snapshot_index_ = 0;
    } else if (flow_) {
        snapshot_index_ = flow_->find(original_->HistoryNode());
    } else {
        snapshot_index_.reset();
    }
    current_index_ = flow_ && flow_->size() > 0 ? flow_->size() - 1 : 0;
    edit_before_ = false;
    original_stale_ = false;
}

void ImageProcFlowEditor::reset(FlowPtr flow, ImagePtr original, const ImagePtr& backup, const ImageMap& inputs) {
    backup_ = SetAside(backup);
    current_.reset();
    parents_.clear();
    if (&inputs != &input_images_) input_images_ = inputs;
    bind(std::move(flow), std::move(original));
}

bool ImageProcFlowEditor::refresh(const ImagePtr& image) {
    if (!image) return false;
    const bool eol = is_eol();
    if (!image->History()) return false;
    FlowPtr flow = image->History()->flow();
    if (!flow) return false;
    const ImageMap inputs = input_images_;
    reset(std::move(flow), original_, image, inputs);
    return eol;
}

std::uint64_t ImageProcFlowEditor::size() const { return flow_ ? flow_->size() : 0; }

ImageProcFlowEditor::NodePtr ImageProcFlowEditor::at(std::uint64_t index) const {
    return index < size() ? flow_->get_node_at(index) : nullptr;
}

ImageProcFlowEditor::ImagePtr ImageProcFlowEditor::current_image() const {
    if (edit_before_) return parents_.empty() ? nullptr : Copy(parents_.front());
    return current_ ? Copy(current_) : Copy(backup_);
}

std::vector<ImageProcFlowEditor::ImagePtr> ImageProcFlowEditor::parents() const {
    return edit_before_ ? parents_ : std::vector<ImagePtr>();
}

bool ImageProcFlowEditor::is_eol() const {
    if (edit_before_) return false;
    const std::uint64_t n = size();
    if (current_index_ + 1 == n) return true;
    return current_index_ + 2 == n && flow_->is_snapshot(current_index_ + 1);
}

bool ImageProcFlowEditor::is_edited() const {
    for (std::uint64_t i = 0; i < size(); ++i)
        if (is_edited(i)) return true;
    return false;
}

bool ImageProcFlowEditor::is_edited(std::uint64_t index) const {
    const NodePtr node = at(index);
    return node && node->has_original_params();
}

bool ImageProcFlowEditor::is_instant_node(std::uint64_t index) const {
    const NodePtr node = at(index);
    return node && is_instant_processing(node->name());
}

bool ImageProcFlowEditor::is_editable_node(std::uint64_t index) const {
    const NodePtr node = at(index);
    if (!node) return false;
    if (snapshot_index_ && index <= *snapshot_index_ && !node->is_reproductable(true)) return false;
    return is_editable_processing(node->name());
}

bool ImageProcFlowEditor::is_before_external_edit(std::uint64_t index) const {
    return flow_ && flow_->is_prohibit_by_external_edit(index);
}

bool ImageProcFlowEditor::seek(std::uint64_t index, bool after) { return move(index, after, false); }

ImageProcExecuteContext ImageProcFlowEditor::replay_context(std::uint64_t index, bool to_end) const {
    ImageProcExecuteContext context;
    ImagePtr start = original_;
    if (current_) {
        const auto originalAt = original_ ? flow_->find(original_->HistoryNode()) : std::nullopt;
        if (current_index_ < index || !originalAt || *originalAt >= current_index_ || original_stale_) start = current_;
    }
    (void)context.setup(*flow_, start);
    if (index >= current_index_ && edit_before_)
        for (const auto& parent : parents_) context.registry_push(*flow_, parent);
    for (const auto& [key, image] : input_images_) context.registry_push(*flow_, image);
    // Saved results at or after the current step may stem from parameters
    // changed since (a history edited by hand, too), and a run to a step
    // runs them again. The run to the end takes the saved results up to the
    // original image's place (the file the document was read from, and the
    // files saved before it) for their steps: an edit at or before that
    // place drops every saved result from the edited step on (commit_edit),
    // so the file is the end as the history stands, where running the steps
    // again would read sources that may have changed since (a second file
    // of a calculation) or fail at a step that cannot run again (a
    // stacking).
    const std::uint64_t unchanged = to_end && snapshot_index_ && !original_stale_ ? *snapshot_index_ + 1 : 0;
    for (std::uint64_t i = std::max(current_index_, unchanged); i < flow_->size(); ++i) {
        if (!flow_->is_snapshot(i)) continue;
        const NodePtr node = flow_->at(i).second;
        if (node && node->snapshot()) context.add_exclude_snapshot(node->snapshot()->uuid());
    }
    context.set_progress(progress_);
    return context;
}

bool ImageProcFlowEditor::move(std::uint64_t index, bool after, bool to_end) {
    failure_ = {};
    if (!flow_) return false;
    if (snapshot_index_ && index <= *snapshot_index_) {
        const NodePtr node = at(index);
        if (!node || !node->is_reproductable(true)) {
            error_occurred();
            return false;
        }
    }
    if (index == current_index_ && !after && (!is_editable_node(index) || edit_before_)) return true;

    ImageProcExecuteContext context = replay_context(index, to_end);
    ImageProcSpecificationManager& registry = ImageProcSpecificationManager::Instance();
    if (is_editable_node(index) && !after) {
        edit_before_ = true;
        parents_ = registry.generate_depends(*flow_, index, &context);
        for (const auto& parent : parents_) {
            if (!parent) {
                failure_ = context.failure();
                return false;
            }
        }
        current_index_ = index;
        return true;
    }
    edit_before_ = false;
    current_ = registry.generate(*flow_, index, &context);
    if (!current_) {
        failure_ = context.failure();
        return false;
    }
    current_index_ = index;
    return true;
}

bool ImageProcFlowEditor::seek_or_stay(std::uint64_t index, bool after) {
    // The move changes only these; the flow, the original and the backup
    // stay whatever it meets.
    ImagePtr current = current_;
    std::vector<ImagePtr> parents = parents_;
    const std::uint64_t at = current_index_;
    const bool before = edit_before_;
    const auto stay = [&] {
        current_ = std::move(current);
        parents_ = std::move(parents);
        current_index_ = at;
        edit_before_ = before;
    };
    try {
        if (seek(index, after)) return true;
    } catch (...) {
        stay();
        throw;
    }
    stay();
    return false;
}

bool ImageProcFlowEditor::commit_edit(const ImagePtr& image) {
    if (!flow_ || !image) return false;
    const bool originalAfter = snapshot_index_ && *snapshot_index_ >= current_index_;
    if (originalAfter && !is_editable_node(current_index_) && !is_instant_node(current_index_)) return false;
    // Every refusal comes before the first change of the flow.
    const NodePtr step = current_index_ < flow_->size() ? flow_->get_node_at(current_index_) : nullptr;
    const NodePtr edited = image->HistoryNode();
    if (!step || !edited || step->name() != edited->name() || step->type() != edited->type()) return false;
    if (flow_->is_snapshot(current_index_) || flow_->is_prohibit_by_external_edit(current_index_)) return false;

    if (originalAfter) {
        bool found = false;
        if (const NodePtr saved = edited->lookup_snapshot(false)) {
            if (const ImagePtr reopened = lumivex::generate(saved, nullptr)) {
                for (std::uint64_t i = 0; i < *snapshot_index_; ++i) {
                    if (!flow_->is_snapshot(i)) continue;
                    const NodePtr node = flow_->get_node_at(i);
                    if (node && node->is_equal(saved)) {
                        snapshot_index_ = i;
                        original_ = reopened;
                        found = true;
                        break;
                    }
                }
            }
        }
        if (!found) {
            snapshot_index_.reset();
            original_stale_ = true;
        }
    }
    edited->set_original_params(step);
    if (!flow_->update(current_index_, edited)) return false;
    if (originalAfter) {
        // The later steps are the flow's own copies now (update), so their
        // saved files are dropped from them alone: the nodes other images
        // hold keep theirs. The replaced step's node keeps its file too.
        for (std::uint64_t i = current_index_ + 1; i < flow_->size();) {
            if (flow_->is_snapshot(i)) {
                flow_->drop_at(i);
                continue;
            }
            const NodePtr node = flow_->at(i).second;
            if (node && node->snapshot()) node->set_snapshot(nullptr);
            ++i;
        }
    }
    current_ = image;
    edit_before_ = false;
    return true;
}

void ImageProcFlowEditor::abort_edit() {
    if (flow_) (void)seek(current_index_, true);
}

void ImageProcFlowEditor::abort_all() {
    // The backup's nodes are as they were when the editor was bound (the
    // edits change copies of them, see ImageProcFlow::update), but its flow
    // may be the one edited: it is built again from them. The original the
    // editor was bound with stands again, as the flow no longer holds the
    // edits that made it stale.
    FlowPtr flow;
    if (backup_ && backup_->History()) {
        backup_->RefreshHistoryFlow();
        flow = backup_->History()->flow();
    }
    bind(std::move(flow), bound_original_);
    current_.reset();
    parents_.clear();
}

void ImageProcFlowEditor::error_occurred() {
    current_ = Copy(backup_);
    edit_before_ = false;
    current_index_ = size() > 0 ? size() - 1 : 0;
}

ImageProcFlowEditor::ImagePtr ImageProcFlowEditor::finalize_edit() {
    if (flow_ && (current_index_ < size() || edit_before_)) {
        const std::uint64_t last = flow_->get_last_history_index();
        // A move refused before it ran (a step that cannot run again, at or
        // before the original's place) leaves the backup as the current
        // image: that is no end reached, and the edit is not ended.
        if (last != 0 && !move(last, true, true)) return nullptr;
    }
    return current_;
}

std::vector<ImageProcFlowEditor::NodePtr> ImageProcFlowEditor::changed_sources_to_end() const {
    if (!flow_ || !(current_index_ < size() || edit_before_)) return {};
    const std::uint64_t last = flow_->get_last_history_index();
    if (last == 0) return {};
    // A run refused before it starts reads nothing.
    if (snapshot_index_ && last <= *snapshot_index_) {
        const NodePtr node = at(last);
        if (!node || !node->is_reproductable(true)) return {};
    }
    return ImageProcSpecificationManager::Instance().changed_sources(flow_->get_node_at(last),
                                                                     replay_context(last, true));
}

bool ImageProcFlowEditor::force_seek_at(const ImagePtr& image) {
    if (!image || !flow_) return false;
    const NodePtr node = image->HistoryNode();
    if (!node) return false;
    const auto index = flow_->find(node);
    if (!index) return false;
    current_ = Copy(image);
    current_index_ = *index;
    return true;
}

bool ImageProcFlowEditor::restore_edit_at(std::uint64_t index) {
    if (index == 0) return true;
    const NodePtr node = at(index);
    if (!node || !node->has_original_params()) return true;
    if (is_editable_node(index)) {
        if (!seek(index, false) || !edit_before_) return false;
    } else if (!seek(index - 1, true)) {
        return false;
    }
    // The edited node is held by the images made since the edit (the end of
    // the history the document showed, which it may fall back to): the
    // restored step is a node of its own.
    const NodePtr restored = node->clone();
    restored->restore_original_params();
    (void)flow_->update(index, restored);
    return seek(index, true);
}

bool ImageProcFlowEditor::restore_edit_all(bool backup_only) {
    if (size() == 0) return true;
    if (backup_only && backup_) {
        current_ = Copy(backup_);
        current_index_ = size() - 1;
        return true;
    }
    if (!is_edited()) return seek(size() - 1, true);
    for (std::uint64_t i = 0; i < size(); ++i)
        if (is_edited(i)) (void)restore_edit_at(i);
    return true;
}

void ImageProcFlowEditor::confirm_edit_at(std::uint64_t index) {
    const NodePtr node = at(index);
    if (!node || !node->has_original_params()) return;
    node->confirm_edit_params();
    (void)flow_->update(index, node);
}

void ImageProcFlowEditor::confirm_edit_all() {
    for (std::uint64_t i = 0; i < size(); ++i)
        if (is_edited(i)) confirm_edit_at(i);
}

}  // namespace lumivex
