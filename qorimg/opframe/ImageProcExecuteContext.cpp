/*
 * Carries the surroundings of one run: the partial rectangle, the mask or selection to blend
 * through, the images known for a flow's nodes, and the progress counters. The run-by-name
 * functions read the rectangle, the mask and the selection from it to decide what to record and
 * whether to blend. The image registry must be set up from a flow before images can be looked up
 * by node; without one, lookups give null images. Copies made by inherit and migrate pass on only
 * part of this state.
 */
#include "qorimg/ImageProcExecuteContext.h"

#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageProcFlow.h"

namespace lumivex {

ImageProcExecuteContext ImageProcExecuteContext::make_partial_context(const CRect* rect) {
    ImageProcExecuteContext context;
    context.set_partial(rect);
    return context;
}

void ImageProcExecuteContext::set_partial(const CRect* rect) {
    if (!rect) {
        partial_.reset();
        return;
    }
    partial_ = std::make_shared<ImageProcPartialInfo>(*rect);
}

void ImageProcExecuteContext::set_partial(int left, int top, int right, int bottom) {
    // A rectangle without width or height clears the restriction, so the run covers the whole
    // image again.
    if (left == right || top == bottom) {
        partial_.reset();
        return;
    }
    const CRect rect{left, top, right, bottom};
    set_partial(&rect);
}

const CRect* ImageProcExecuteContext::partial_rect() const noexcept {
    if (!partial_) return nullptr;
    const CRect& v = partial_->valid_rect;
    if (v.left > v.right || v.top > v.bottom) return nullptr;
    if (v.Width() == 0 && v.Height() == 0) return nullptr;
    // The tests look at valid_rect, but the caller gets the rectangle as stored. The pointer leads
    // into partial_, so it must not be kept across a later set_partial.
    return &partial_->rect;
}

void ImageProcExecuteContext::set_mask(const ImagePtr& mask, bool reversed) {
    NodePtr node = mask ? mask->HistoryNode() : nullptr;
    if (processing_context_)
        processing_context_->set_mask(std::move(node), reversed);
    else
        processing_context_ = std::make_shared<ImageProcessingContext>(std::move(node), reversed);
    mask_image_ = mask;
}

void ImageProcExecuteContext::set_selection(SelectionType type, const CRect& rect, bool reversed, double blur) {
    if (processing_context_)
        processing_context_->set_selection(type, rect, reversed, blur);
    else
        processing_context_ = std::make_shared<ImageProcessingContext>(type, rect, reversed, blur);
}

bool ImageProcExecuteContext::is_blending_required() const noexcept {
    return processing_context_ &&
           (processing_context_->mask() || processing_context_->selection_type() != SelectionType::NONE);
}

bool ImageProcExecuteContext::setup(const ImageProcFlow& flow) {
    if (flow.is_empty()) return false;
    const NodePtr last = flow.get_last_node();
    if (!last) return false;
    registry_ = std::make_shared<ImageRegistry>(last);
    return true;
}

bool ImageProcExecuteContext::setup(const ImageProcFlow& flow, const ImagePtr& image) {
    if (!setup(flow) || !registry_) return false;
    if (image) {
        const NodePtr node = image->HistoryNode();
        if (node && flow.find(node)) {
            registry_->push(image);
            return true;
        }
    }
    // An image whose node is not in the flow makes the registry useless here, so the one just
    // built is dropped again.
    registry_.reset();
    return false;
}

void ImageProcExecuteContext::registry_push(const ImageProcFlow& flow, const ImagePtr& image) {
    // A flow that gives no registry leaves nothing to register into.
    if (!registry_) (void)setup(flow);
    if (!registry_ || !image || !image->History()) return;
    const NodePtr last = flow.get_last_node();
    const NodePtr node = image->HistoryNode();
    // Only images that the flow's last node depends on are kept; others could not serve as its
    // inputs.
    if (last && node && last->depends_on(node->uuid())) registry_->push(image);
}

void ImageProcExecuteContext::registry_push(const ImagePtr& image) {
    if (registry_) registry_->push(image);
}

ImageProcExecuteContext::ImagePtr ImageProcExecuteContext::get(const NodePtr& node) const {
    if (!registry_ || !node) return {};
    return registry_->get(node);
}

std::vector<ImageProcExecuteContext::ImagePtr> ImageProcExecuteContext::get_depend_images(const NodePtr& node) const {
    if (!node) return {};
    if (registry_) return registry_->get_depend_images(node);
    // Without a registry the result still has one null entry per dependency, so three dependencies
    // give three nulls and positions keep their meaning.
    return std::vector<ImagePtr>(node->depends().size());
}

ImageProcExecuteContext::ImagePtr ImageProcExecuteContext::create_image() const {
    if (!registry_) return {};
    const ImagePtr first = registry_->first_image();
    if (!first) return {};
    return ImagePtr(first->CloneWithoutImage());
}

void ImageProcExecuteContext::inherit(const ImageProcExecuteContext* other) {
    if (!other) return;
    // The registry is shared, not copied: an image pushed through one context is found through the
    // other. The rectangle, mask, selection and progress are not taken over.
    registry_ = other->registry_;
    excluded_snapshots_ = other->excluded_snapshots_;
    failed_step_ = other->failed_step_;
}

std::shared_ptr<ImageProcExecuteContext> ImageProcExecuteContext::migrate(
    const std::shared_ptr<ImageProcFlow>& flow) const {
    if (!partial_ && !registry_) return {};
    auto out = std::make_shared<ImageProcExecuteContext>();
    out->partial_ = partial_;
    if (registry_) out->registry_ = registry_->migrate(flow ? flow->get_last_node() : nullptr);
    out->excluded_snapshots_ = excluded_snapshots_;
    out->failed_step_ = failed_step_;
    return out;
}

void ImageProcExecuteContext::initialize_progress() {
    if (!progress_) return;
    progress_total_ = 0;
    progress_done_ = 0;
    progress_->initialize();
}

void ImageProcExecuteContext::increment_progress_total() {
    if (!progress_) return;
    ++progress_total_;
}

void ImageProcExecuteContext::increment_progress_done() {
    if (!progress_) return;
    ++progress_done_;
    update_progress();
}

void ImageProcExecuteContext::update_progress() {
    if (!progress_) return;
    // A total of 0 reports 0 and avoids the division. The integer division rounds down, so 1 of 3
    // steps shows 33.
    const std::int32_t percent = progress_total_ == 0 ? 0 : progress_done_ * 100 / progress_total_;
    progress_->initialize();
    progress_->update(percent);
}

void ImageProcExecuteContext::finalize_progress() {
    if (!progress_) return;
    progress_->update(100);
    progress_->finalize();
}

}  // namespace lumivex
