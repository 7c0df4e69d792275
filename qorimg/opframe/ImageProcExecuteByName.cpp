// Running a registered operation by name: the executor of the name and kind,
// inside one history record on the target that is committed only on
// success and when the name's commits are not discarded, then the blending
// of the result with the unprocessed image through the context's mask or
// selection. In-place runs that blend keep a copy of the image from before
// the run as that unprocessed image.
#include "platform/FileNameCheck.h"

#include "../geometry/GeometrySupport.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <algorithm>
#include <memory>

namespace lumivex {

namespace {

using R = ImageProcExecResult;
using CommitType = ImageHistoryCommitter::Type;

ImageHistoryCommitter::ContextPtr ProcessingContextOf(const ImageProcExecuteContext* context) {
    // Open and generate runs record this directly, so a partial rectangle is not turned into a
    // selection for them; the runs that process an image go through RecordedContextOf instead.
    return context ? context->processing_context() : nullptr;
}

// What a processing step records of its run. A replay narrows a step to the
// sharp box selection it recorded and to nothing else, so a run narrowed to
// a partial rectangle alone records that rectangle as one; a run with its
// own mask or selection records that.
ImageHistoryCommitter::ContextPtr RecordedContextOf(const ImageProcExecuteContext* context) {
    auto processing = ProcessingContextOf(context);
    // The box built from a partial rectangle goes into the history record only. The execute
    // context itself is not changed, so such a run still counts as needing no blending. For
    // example, a partial rectangle of 10,10,50,50 without a mask or selection is recorded as a BOX
    // of the same edges, not reversed and with blur 0.
    const CRect* partial = context ? context->partial_rect() : nullptr;
    if (partial && (!processing || processing->is_null()))
        processing = std::make_shared<ImageProcessingContext>(SelectionType::BOX, *partial, false, 0.0);
    return processing;
}

void CommitOnSuccess(const ImageProcSpecificationManager& registry, const std::string& name,
                     ImageHistoryCommitter& record, R result) {
    // The run has to report Success before anything is committed, and a name registered as
    // discarding its commits leaves no commit even then. The callers do this before the blending
    // step, so the blending works on an image whose record is already settled.
    if (result == R::Success && !registry.is_discard_history_commit(name)) record.commit();
}

// The unprocessed copy of an in-place run that blends; none otherwise.
std::shared_ptr<CZylImage> Backup(const CZylImage* image, const ImageProcExecuteContext* context) {
    // A full clone is costly, so it is made only when a mask or selection will need the old
    // pixels. A null return is fine for the callers: they pass it on to apply_post_process, which
    // stops early for the same reason the copy was not made.
    if (!image || !context || !context->is_blending_required()) return nullptr;
    return std::shared_ptr<CZylImage>(image->Clone());
}

bool HasPixels(const CZylImage* image) {
    // The image must not be null; apply_post_process tests its pointers before it calls this. The
    // plane test also matters later, because CopyOutside takes the source's plane count minus one
    // as its highest plane index.
    return image->GetVmImage() && image->GetWidth() > 0 && image->GetHeight() > 0 && image->GetPlanes() > 0;
}

// An opened image whose pixels no longer match the digest its snapshot
// recorded is no longer that snapshot: its head moves to a copy under a new
// id that carries the snapshot, and the old head loses it.
void CheckOpenedSnapshot(CZylImage* image) {
    if (!image) return;
    const auto head = image->HistoryNode();
    if (!head) return;
    const auto snapshot = head->snapshot();
    if (!snapshot) return;
    const std::string recorded = head->payload_digest();
    // An empty recorded digest means there is nothing to compare with, so the digest of the pixels
    // is not computed and the head stays as it is.
    if (!recorded.empty() && recorded != image->ComputePayloadDigest()) {
        // The new node is made from the snapshot before the old head gives it up. The history
        // moves only when the image has one and a new node was returned.
        const auto changed = head->content_changed(snapshot);
        head->set_snapshot(nullptr);
        if (image->History() && changed) image->History()->reset(changed);
    }
    // A snapshot that already has a digest is not digested again. The returned value is not needed
    // here.
    if (snapshot->digest().empty()) (void)snapshot->compute_digest();
}

// The source's pixels outside `rect` (clipped to the result) into the
// result; both hold floats and the source covers the result.
void CopyOutside(CZylImage* result, CZylImage* source, const CRect& rect) {
    const int w = result->GetWidth(), h = result->GetHeight();
    // The right edge is clamped from left upwards, not from 0, so right never falls below left and
    // the two copies of a row never overlap. In a result 100 wide, a rectangle from 120 to 150
    // becomes 100 to 100, and whole rows are copied from the source. Top and bottom follow the
    // same scheme.
    const int left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, left, w);
    const int top = std::clamp(rect.top, 0, h), bottom = std::clamp(rect.bottom, top, h);
    const int sourcePlanes = source->GetPlanes();
    for (int p = 0; p < result->GetPlanes(); ++p) {
        // A source with fewer planes repeats its last one: three result planes over a single
        // source plane all read plane 0, and over two source planes they read 0, 1 and 1.
        const int q = std::min(p, sourcePlanes - 1);
        for (int y = 0; y < h; ++y) {
            float* d = result->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            const float* s = source->GetImageAdr(0, y, q, CZylImage::ModeRead, nullptr);
            if (y < top || y >= bottom) {
                std::copy(s, s + w, d);
            } else {
                // Only the two sides of the row are written. With left 20, right 60 and a width of
                // 100, columns 0 to 19 and 60 to 99 come from the source, and 20 to 59 keep the
                // result.
                std::copy(s, s + left, d);
                std::copy(s + right, s + w, d + right);
            }
        }
    }
}

}  // namespace

// Returns true when there is nothing to blend as well as after a finished blend; false means that
// the images cannot be blended or that ApplyMaskSelection refused. The source is the unprocessed
// image, either a separate operand or the copy taken before an in-place run.
bool ImageProcSpecificationManager::apply_post_process(CZylImage* result, CZylImage* source,
                                                       ImageProcExecuteContext* context) {
    if (!context || !context->is_blending_required()) return true;
    const auto& processing = context->processing_context();
    if (!processing) return true;
    // Open and generate runs have nothing to blend with.
    if (!source) return true;
    if (!result || !HasPixels(result) || !HasPixels(source)) return false;
    // The source is read at the result's own coordinates, so it must cover the result. A 200 by
    // 200 source serves a 100 by 100 result, but the reverse is turned away before any pixel is
    // touched.
    if (source->GetWidth() < result->GetWidth() || source->GetHeight() < result->GetHeight()) return false;
    // A context can carry a mask without a usable rectangle. An empty or inverted rectangle is
    // therefore replaced by the whole source, so that the mask acts on the full area.
    CRect rect = processing->selection_rect();
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0)
        rect = CRect{0, 0, source->GetWidth(), source->GetHeight()};
    if (!result->ApplyMaskSelection(source, context->mask_image(), processing->is_mask_reversed(),
                                    processing->selection_type(), rect, processing->is_selection_reversed(),
                                    processing->selection_blur()))
        return false;
    // A sharp selection blends inside its rectangle only. A result made out
    // of place (on the partial rectangle) holds nothing of the source
    // outside it, so the source's pixels go there; in place they are there
    // already and are copied onto themselves.
    if (!context->mask_image() && processing->selection_blur() <= 0 && !processing->is_selection_reversed() &&
        result->GetBitsPixel() == DataTypeReal32 && source->GetBitsPixel() == DataTypeReal32) {
        // The conditions above keep this from the cases where pixels outside the rectangle belong
        // to the blend: a mask, a soft edge or a reversed selection. The type test is needed
        // because the rows are copied as floats.
        CopyOutside(result, source, rect);
        // A rectangle that reaches all four edges leaves no source pixels around the processed
        // part, so the two Drop calls are skipped. For a 100 by 80 result, 0,0,100,80 skips them,
        // while 10,0,100,80 makes them because its left edge lies inside.
        if (rect.left > 0 || rect.top > 0 || rect.right < result->GetWidth() || rect.bottom < result->GetHeight()) {
            img::geometry::DropPartlyMovedSolution(*result, *source);
            img::geometry::DropPartlyMovedMosaic(*result, *source, false);
        }
    }
    return true;
}

ImageProcExecResult ImageProcSpecificationManager::execute_open_image(const std::string& name, CZylImage* destination,
                                                                      const std::filesystem::path& path,
                                                                      const ImageParameters& params,
                                                                      ImageProcExecuteContext* context) {
    // The lookup needs both the name and the kind, so a name registered for another kind of run
    // gives NotImplemented. That return comes before a history record is created, and the other
    // runs below keep the same order.
    const auto executor = find(name, ImageProcExecutor::Kind::OpenImage);
    const auto typed = executor ? executor->as_open_image() : nullptr;
    if (!typed) return R::NotImplemented;
    // Every open by name (a script's, a replayed history's, a command's)
    // passes here, and not every one through the file front: a name with a
    // NUL or of no regular file is refused before any reader opens it. The
    // scanner and the clipboard open no name.
    if (!path.empty() && lumivex::platform::RefusedFileName(path.native()) != lumivex::platform::FileNameRefusal::None)
        return R::Failed;
    // The record is set up before the executor runs and is committed afterwards only if the run
    // succeeds, so it must stay alive across the call.
    ImageHistoryCommitter record(destination, CommitType::OpenImage, name, path, params, ProcessingContextOf(context));
    const R result = typed->execute(destination, path, params, context);
    CommitOnSuccess(*this, name, record, result);
    // This comes after the commit because it looks at the node that is then the head of the
    // image's history.
    CheckOpenedSnapshot(destination);
    // With a null source this call leaves the pixels alone and returns true whatever the context
    // holds.
    apply_post_process(destination, nullptr, context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_save_image(const std::string& name, CZylImage* image,
                                                                      const std::filesystem::path& path) {
    const auto executor = find(name, ImageProcExecutor::Kind::SaveImage);
    const auto typed = executor ? executor->as_save_image() : nullptr;
    if (!typed) return R::NotImplemented;
    // Saving makes no history record and does no blending, so the executor's result is returned as
    // it is.
    return typed->execute(image, path);
}

ImageProcExecResult ImageProcSpecificationManager::execute_generate_image(const std::string& name,
                                                                          CZylImage* destination,
                                                                          const ImageParameters& params,
                                                                          ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::GenerateImage);
    const auto typed = executor ? executor->as_generate_image() : nullptr;
    if (!typed) return R::NotImplemented;
    // There is no input image to record, only the name, the parameters and the processing context.
    ImageHistoryCommitter record(destination, CommitType::GenerateImage, name, params, ProcessingContextOf(context));
    const R result = typed->execute(destination, params, context);
    CommitOnSuccess(*this, name, record, result);
    apply_post_process(destination, nullptr, context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_inplace(const std::string& name, CZylImage* image,
                                                                   const ImageParameters& params,
                                                                   ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Inplace);
    const auto typed = executor ? executor->as_inplace() : nullptr;
    if (!typed) return R::NotImplemented;
    // The image is passed twice: as the target that receives the record and as the input of the
    // step.
    ImageHistoryCommitter record(image, CommitType::InplaceProcessing, name, image, params, RecordedContextOf(context));
    // The copy has to be taken before the executor overwrites the pixels. The local pointer owns
    // it until the function returns, so the raw pointer given to the blending step stays valid.
    const auto backup = Backup(image, context);
    const R result = typed->execute(image, params, context);
    CommitOnSuccess(*this, name, record, result);
    apply_post_process(image, backup.get(), context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_unary(const std::string& name, CZylImage* image,
                                                                 const ImageParameters& params,
                                                                 ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Unary);
    const auto typed = executor ? executor->as_unary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(image, CommitType::UnaryProcessing, name, image, params, RecordedContextOf(context));
    // Here the image is both input and output, so the old pixels survive only in this copy. The
    // overload with a separate destination looks up the same Unary kind but needs no copy.
    const auto backup = Backup(image, context);
    const R result = typed->execute(image, params, context);
    CommitOnSuccess(*this, name, record, result);
    apply_post_process(image, backup.get(), context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_unary(const std::string& name, CZylImage* destination,
                                                                 CZylImage* source, const ImageParameters& params,
                                                                 ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Unary);
    const auto typed = executor ? executor->as_unary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::UnaryProcessing, name, source, params,
                                 RecordedContextOf(context));
    const R result = typed->execute(destination, source, params, context);
    CommitOnSuccess(*this, name, record, result);
    // The source operand itself serves as the unprocessed image. For blending to take place it
    // must be at least as large as the destination.
    apply_post_process(destination, source, context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_binary(const std::string& name, CZylImage* image,
                                                                  CZylImage* second, const ImageParameters& params,
                                                                  ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Binary);
    const auto typed = executor ? executor->as_binary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(image, CommitType::BinaryProcessing, name, image, second, params,
                                 RecordedContextOf(context));
    // Only the first operand is copied, since it is the one overwritten. The second one takes part
    // in the operation and in the record, but not in the blending.
    const auto backup = Backup(image, context);
    const R result = typed->execute(image, second, params, context);
    CommitOnSuccess(*this, name, record, result);
    apply_post_process(image, backup.get(), context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_binary(const std::string& name, CZylImage* destination,
                                                                  CZylImage* first, CZylImage* second,
                                                                  const ImageParameters& params,
                                                                  ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Binary);
    const auto typed = executor ? executor->as_binary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::BinaryProcessing, name, first, second, params,
                                 RecordedContextOf(context));
    const R result = typed->execute(destination, first, second, params, context);
    CommitOnSuccess(*this, name, record, result);
    // Outside the mask or selection the result falls back to the first operand, so swapping the
    // operands changes more than the operation's own outcome.
    apply_post_process(destination, first, context);
    return result;
}

ImageProcExecResult ImageProcSpecificationManager::execute_ternary(const std::string& name, CZylImage* destination,
                                                                   CZylImage* first, CZylImage* second,
                                                                   CZylImage* third, const ImageParameters& params,
                                                                   ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Ternary);
    const auto typed = executor ? executor->as_ternary() : nullptr;
    if (!typed) return R::NotImplemented;
    // The operands are recorded in the order in which they are handed to the executor; the first
    // one is also the base for the blending.
    ImageHistoryCommitter record(destination, CommitType::TernaryProcessing, name, first, second, third, params,
                                 RecordedContextOf(context));
    const R result = typed->execute(destination, first, second, third, params, context);
    CommitOnSuccess(*this, name, record, result);
    apply_post_process(destination, first, context);
    return result;
}

// --- Validation ---

ImageProcParameterSet::Errors ImageProcSpecificationManager::validate(const std::string& name,
                                                                      const ImageParameters& params,
                                                                      const ImageProcExecuteContext* context) const {
    const auto executor = get(name);
    // An unknown name yields no errors, so an empty list does not prove that the name can be run;
    // the execute functions answer that with NotImplemented. Unlike them, this lookup goes by name
    // alone, without a kind.
    if (!executor) return {};
    return executor->validate(params, context);
}

ImageProcParameterSet::Errors ImageProcSpecificationManager::validate(const ImageProcFlow& flow, std::size_t index,
                                                                      const ImageProcExecuteContext* context) const {
    const auto& item = flow.at(index);
    // An item that is not a history node, or has none attached, cannot be checked by name. It
    // gives one InvalidFlowItem error, so callers that test for an empty list see it as failing.
    if (item.first != ImageProcFlow::ItemType::HistoryNode || !item.second)
        return {ImageProcParameterValidationError{ImageProcParameterValidationError::InvalidFlowItem, {}}};
    return validate(item.second->name(), item.second->params(), context);
}

std::vector<std::size_t> ImageProcSpecificationManager::validate(const ImageProcFlow& flow,
                                                                 const ImageProcExecuteContext* context) const {
    // The indices come out in ascending order, and an empty vector means that no step failed. If
    // the second and third of three steps have errors, the result is 1 and 2.
    std::vector<std::size_t> failing;
    for (std::size_t i = 0; i < flow.size(); ++i)
        if (!validate(flow, i, context).empty()) failing.push_back(i);
    return failing;
}

// --- The registry's runs as free functions ---

ImageProcExecResult execute_open_image(const std::string& name, CZylImage* destination,
                                       const std::filesystem::path& path, const ImageParameters& params,
                                       ImageProcExecuteContext* context) {
    // These functions forward to the single registry instance, so callers need not reach for it
    // themselves; CImageMask::SetMask opens its mask files this way.
    return ImageProcSpecificationManager::Instance().execute_open_image(name, destination, path, params, context);
}

ImageProcExecResult execute_save_image(const std::string& name, CZylImage* image, const std::filesystem::path& path) {
    return ImageProcSpecificationManager::Instance().execute_save_image(name, image, path);
}

ImageProcExecResult execute_generate_image(const std::string& name, CZylImage* destination,
                                           const ImageParameters& params, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().execute_generate_image(name, destination, params, context);
}

ImageProcExecResult execute_unary(const std::string& name, CZylImage* image, const ImageParameters& params,
                                  ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().execute_unary(name, image, params, context);
}

ImageProcExecResult execute_unary(const std::string& name, CZylImage* destination, CZylImage* source,
                                  const ImageParameters& params, ImageProcExecuteContext* context) {
    // The number of image pointers picks the overload. Two of them mean destination and source
    // here, but in execute_binary two mean the overwritten first operand and the second operand.
    return ImageProcSpecificationManager::Instance().execute_unary(name, destination, source, params, context);
}

ImageProcExecResult execute_binary(const std::string& name, CZylImage* image, CZylImage* second,
                                   const ImageParameters& params, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().execute_binary(name, image, second, params, context);
}

ImageProcExecResult execute_binary(const std::string& name, CZylImage* destination, CZylImage* first, CZylImage* second,
                                   const ImageParameters& params, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().execute_binary(name, destination, first, second, params, context);
}

ImageProcExecResult execute_ternary(const std::string& name, CZylImage* destination, CZylImage* first,
                                    CZylImage* second, CZylImage* third, const ImageParameters& params,
                                    ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().execute_ternary(name, destination, first, second, third, params,
                                                                     context);
}

}  // namespace lumivex
