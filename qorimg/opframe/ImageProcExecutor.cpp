/*
 * Runs a stored image function behind one fixed sequence: reject an executor with no function,
 * validate the parameters, shape the destination, check the planes of the images, resolve the
 * parameters, then call. Saving is the exception and goes straight to its function. The unary and
 * binary executors can hold an in-place form, a separate-destination form or both; a request whose
 * own form is absent is served by the other one through a copy. Failures come back as result
 * codes, and the helpers turn the memory exceptions they catch into MemoryError.
 */
#include "qorimg/ImageProcExecutor.h"

#include "qorimg/ZylImage.h"

#include "qorcim/LumivexException.h"

#include <memory>
#include <utility>
#include <vector>

namespace lumivex {

namespace {

using R = ImageProcExecResult;
using Images = std::vector<CZylImage*>;

// Takes the parameters as the caller gave them, since resolving happens later in CallResolved. The
// execute methods that use it do so before they copy or shape anything, so a rejected set leaves
// the images as they were.
R Validate(const ImageProcSpecification& definition, const ImageParameters& params,
           const ImageProcExecuteContext* context) {
    // Whatever validate reports is reduced to one code here: an empty answer is Success, anything
    // else InvalidParameters, and the details are not passed on.
    return definition.validate(params, context).empty() ? R::Success : R::InvalidParameters;
}

// Shapes the destination, then checks every listed image against the planes
// entry of its index. A listed image that is the destination itself (an
// in-place run) is checked before it is shaped too: a colour preparation
// would give a grey image three planes and pass it, its pixels lost.
R PrepareAndCheck(const ImageProcSpecification& definition, CZylImage* destination, const Images& sources,
                  const Images& checked) {
    // Null entries are skipped in this pass, and so are images other than the destination, which
    // shaping is not asked to change; the pass after shaping covers both.
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i] && checked[i] == destination && !definition.check_planes(i, checked[i]))
            return R::UnexpectedImage;
    // The sources are what the shape can be derived from. They are a separate list from the
    // checked images because a run through a copy reads a different image from the one the caller
    // named.
    if (const R r = definition.prepare_destination(destination, sources); r != R::Success) return r;
    // The position in the list selects the planes entry, so order matters: with {destination,
    // second} the copy of the first operand is held to entry 0 and the second operand to entry 1.
    // A null pointer reaches check_planes here, which decides whether it is acceptable.
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (!definition.check_planes(i, checked[i])) return R::UnexpectedImage;
    // An empty list passes both loops, so opening and generating depend on prepare_destination
    // alone.
    return R::Success;
}

// Resolves, calls, and gives a result image without a standard centre the
// middle of the image.
template <class Call>
R CallResolved(const ImageProcSpecification& definition, const ImageParameters& params,
               ImageProcExecuteContext* context, CZylImage* result, Call&& call) {
    // Resolved after the destination has been shaped, and outside the try block: only the call
    // itself has its memory exception translated. The local object outlives the call, so the
    // function may take it by reference.
    const ImageParameters resolved = definition.resolved(params, context);
    R r;
    try {
        r = call(resolved);
    } catch (const CVmMemoryAllocationError&) {
        // Returns before the centre is touched, so an image whose run ran out of memory gets no
        // default centre.
        return R::MemoryError;
    }
    // Depends on the image and not on the result code: a function that returns a failure still
    // leaves a default centre on an image that had no valid one. A centre that is already valid is
    // kept.
    if (result && !result->IsValidStdCtr()) result->SetDefaultCenter();
    return r;
}

// The whole sequence after the fallback step.
template <class Call>
R RunChecked(const ImageProcSpecification& definition, const ImageParameters& params, ImageProcExecuteContext* context,
             CZylImage* destination, const Images& sources, const Images& checked, Call&& call) {
    // Any refusal ends the run here, so the function never sees an image whose planes were not
    // accepted.
    if (const R r = PrepareAndCheck(definition, destination, sources, checked); r != R::Success) return r;
    return CallResolved(definition, params, context, destination, std::forward<Call>(call));
}

// The copy through which a one-form executor serves the other request.
R CopyInto(CZylImage* destination, const CZylImage* source) {
    // A missing image is reported as Failed, which keeps it apart from a copy that could not be
    // made.
    if (!destination || !source) return R::Failed;
    // CopyImage gives only yes or no, and a no is reported as MemoryError.
    return destination->CopyImage(*source, {}, nullptr) ? R::Success : R::MemoryError;
}

// The caller owns the copy through its unique_ptr and must keep it until the run and a possible
// restore are over, since both use the raw pointer or a reference to it.
R CopyToTemporary(std::unique_ptr<CZylImage>& copy, const CZylImage* source) {
    if (!source) return R::Failed;
    try {
        // Allocating the image object can fail with the standard exception, separately from the
        // pixel copy below, so it has its own handler.
        copy = std::make_unique<CZylImage>();
    } catch (const std::bad_alloc&) {
        return R::MemoryError;
    }
    return copy->CopyImage(*source, {}, nullptr) ? R::Success : R::MemoryError;
}

// An in-place request served through a copy: the destination is shaped
// before the executor reads its parameters, so a run that fails takes the
// image back from the copy. Its history stays its own: the run's record is
// open on it.
R KeptOnFailure(CZylImage* image, const CZylImage& copy, R result) {
    // The result argument is computed before this function is entered, so the run is already
    // finished here. On success the image holds the new pixels and the copy is simply dropped by
    // its owner.
    if (result == R::Success) return result;
    // Out of the slot while the copy empties the image, which clears the
    // history it holds.
    auto history = std::exchange(image->History(), nullptr);
    const bool copied = image->CopyImage(copy, CZylImage::ProgressTarget{}, nullptr);
    // Put back whether or not the copy succeeded, so the image gets its own history again in both
    // cases.
    image->History() = std::move(history);
    // The caller learns the original reason only if the image was restored. For example,
    // UnexpectedImage stays UnexpectedImage after a good copy, but becomes MemoryError when the
    // copy back fails, which tells that the old pixels did not return.
    return copied ? result : R::MemoryError;
}

}  // namespace

// --- Open, save, generate, in-place ---

OpenImageExecutor::OpenImageExecutor(ImageProcSpecification definition, OpenImageFunction function)
    : ImageProcExecutor(Kind::OpenImage, std::move(definition)), function_(std::move(function)) {}

ImageProcExecResult OpenImageExecutor::execute(CZylImage* destination, const std::filesystem::path& path,
                                               const ImageParameters& params, ImageProcExecuteContext* context) {
    if (!function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    // The lambda captures by reference, which holds because RunChecked calls it before returning
    // and does not store it. Both image lists are empty: there is no source to shape from or to
    // check.
    return RunChecked(definition, params, context, destination, {}, {},
                      [&](const ImageParameters& p) { return function_(destination, path, p, context); });
}

SaveImageExecutor::SaveImageExecutor(ImageProcSpecification definition, SaveImageFunction function)
    : ImageProcExecutor(Kind::SaveImage, std::move(definition)), function_(std::move(function)) {}

// There are no parameters to validate or resolve and no destination to shape, so the shared
// sequence is bypassed. The memory exception is therefore caught here instead of in CallResolved.
ImageProcExecResult SaveImageExecutor::execute(CZylImage* image, const std::filesystem::path& path) {
    if (!function_) return R::NotImplemented;
    try {
        return function_(image, path);
    } catch (const CVmMemoryAllocationError&) {
        return R::MemoryError;
    }
}

GenerateImageExecutor::GenerateImageExecutor(ImageProcSpecification definition, GenerateImageFunction function)
    : ImageProcExecutor(Kind::GenerateImage, std::move(definition)), function_(std::move(function)) {}

ImageProcExecResult GenerateImageExecutor::execute(CZylImage* destination, const ImageParameters& params,
                                                   ImageProcExecuteContext* context) {
    if (!function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    return RunChecked(definition, params, context, destination, {}, {},
                      [&](const ImageParameters& p) { return function_(destination, p, context); });
}

InplaceImageProcExecutor::InplaceImageProcExecutor(ImageProcSpecification definition, InplaceFunction function)
    : ImageProcExecutor(Kind::Inplace, std::move(definition)), function_(std::move(function)) {}

ImageProcExecResult InplaceImageProcExecutor::execute(CZylImage* image, const ImageParameters& params,
                                                      ImageProcExecuteContext* context) {
    if (!function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    // The same image is destination, source and checked entry 0, so its planes are tested both
    // before and after shaping.
    return RunChecked(definition, params, context, image, {image}, {image},
                      [&](const ImageParameters& p) { return function_(image, p, context); });
}

// --- Unary ---

UnaryImageProcExecutor::UnaryImageProcExecutor(ImageProcSpecification definition, InplaceFunction inplace)
    : ImageProcExecutor(Kind::Unary, std::move(definition)), inplace_(std::move(inplace)) {}
// The form not given stays empty, and execute tests for that emptiness to choose between a direct
// run and a copy.
UnaryImageProcExecutor::UnaryImageProcExecutor(ImageProcSpecification definition, UnaryFunction function)
    : ImageProcExecutor(Kind::Unary, std::move(definition)), function_(std::move(function)) {}
UnaryImageProcExecutor::UnaryImageProcExecutor(ImageProcSpecification definition, InplaceFunction inplace,
                                               UnaryFunction function)
    : ImageProcExecutor(Kind::Unary, std::move(definition)),
      inplace_(std::move(inplace)),
      function_(std::move(function)) {}
// Takes the two forms in the opposite order to the constructor above and builds the same object.
UnaryImageProcExecutor::UnaryImageProcExecutor(ImageProcSpecification definition, UnaryFunction function,
                                               InplaceFunction inplace)
    : ImageProcExecutor(Kind::Unary, std::move(definition)),
      inplace_(std::move(inplace)),
      function_(std::move(function)) {}

ImageProcExecResult UnaryImageProcExecutor::execute(CZylImage* destination, CZylImage* source,
                                                    const ImageParameters& params, ImageProcExecuteContext* context) {
    if (!inplace_ && !function_) return R::NotImplemented;
    const auto& definition = record();
    // Has to precede CopyInto, which overwrites the destination: bad parameters must not cost the
    // caller its old contents.
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    if (function_)
        return RunChecked(definition, params, context, destination, {source}, {source},
                          [&](const ImageParameters& p) { return function_(destination, source, p, context); });
    // From here on the destination holds the source's pixels, and a later refusal or failure
    // leaves it changed; only the in-place request restores its image.
    if (const R r = CopyInto(destination, source); r != R::Success) return r;
    // The shape still comes from the source, but the checked image is the destination, because
    // that is what the in-place form reads. Being the destination, it is also checked before
    // shaping, so a grey copy cannot pass as colour merely by being given three planes.
    return RunChecked(definition, params, context, destination, {source}, {destination},
                      [&](const ImageParameters& p) { return inplace_(destination, p, context); });
}

ImageProcExecResult UnaryImageProcExecutor::execute(CZylImage* image, const ImageParameters& params,
                                                    ImageProcExecuteContext* context) {
    if (!inplace_ && !function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    // The in-place form is preferred because it needs no second image. Without a copy there is
    // nothing to restore from, so a failed run leaves the image as the function left it.
    if (inplace_)
        return RunChecked(definition, params, context, image, {image}, {image},
                          [&](const ImageParameters& p) { return inplace_(image, p, context); });
    std::unique_ptr<CZylImage> copy;
    if (const R r = CopyToTemporary(copy, image); r != R::Success) return r;
    CZylImage* const t = copy.get();
    // The function reads the copy and writes the image. The copy is not the destination, so its
    // planes are checked only after the image has been shaped; a refusal at that point is undone
    // from the copy too.
    return KeptOnFailure(image, *t,
                         RunChecked(definition, params, context, image, {image}, {t},
                                    [&](const ImageParameters& p) { return function_(image, t, p, context); }));
}

// --- Binary ---

BinaryImageProcExecutor::BinaryImageProcExecutor(ImageProcSpecification definition, BinaryInplaceFunction inplace)
    : ImageProcExecutor(Kind::Binary, std::move(definition)), inplace_(std::move(inplace)) {}
BinaryImageProcExecutor::BinaryImageProcExecutor(ImageProcSpecification definition, BinaryFunction function)
    : ImageProcExecutor(Kind::Binary, std::move(definition)), function_(std::move(function)) {}
BinaryImageProcExecutor::BinaryImageProcExecutor(ImageProcSpecification definition, BinaryInplaceFunction inplace,
                                                 BinaryFunction function)
    : ImageProcExecutor(Kind::Binary, std::move(definition)),
      inplace_(std::move(inplace)),
      function_(std::move(function)) {}
BinaryImageProcExecutor::BinaryImageProcExecutor(ImageProcSpecification definition, BinaryFunction function,
                                                 BinaryInplaceFunction inplace)
    : ImageProcExecutor(Kind::Binary, std::move(definition)),
      inplace_(std::move(inplace)),
      function_(std::move(function)) {}

ImageProcExecResult BinaryImageProcExecutor::execute(CZylImage* destination, CZylImage* first, CZylImage* second,
                                                     const ImageParameters& params, ImageProcExecuteContext* context) {
    if (!inplace_ && !function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    if (function_)
        return RunChecked(definition, params, context, destination, {first, second}, {first, second},
                          [&](const ImageParameters& p) { return function_(destination, first, second, p, context); });
    if (const R r = CopyInto(destination, first); r != R::Success) return r;
    // Only the first operand was copied. The second is passed as it is and stays at position 1, so
    // it meets the same planes entry as in a direct run.
    return RunChecked(definition, params, context, destination, {first, second}, {destination, second},
                      [&](const ImageParameters& p) { return inplace_(destination, second, p, context); });
}

ImageProcExecResult BinaryImageProcExecutor::execute(CZylImage* image, CZylImage* second, const ImageParameters& params,
                                                     ImageProcExecuteContext* context) {
    if (!inplace_ && !function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    if (inplace_)
        return RunChecked(definition, params, context, image, {image, second}, {image, second},
                          [&](const ImageParameters& p) { return inplace_(image, second, p, context); });
    std::unique_ptr<CZylImage> copy;
    if (const R r = CopyToTemporary(copy, image); r != R::Success) return r;
    CZylImage* const t = copy.get();
    // The copy stands in for the first operand at position 0, while the shape is taken from the
    // image itself, which still has its old form when shaping begins.
    return KeptOnFailure(image, *t,
                         RunChecked(definition, params, context, image, {image, second}, {t, second},
                                    [&](const ImageParameters& p) { return function_(image, t, second, p, context); }));
}

// --- Ternary ---

TernaryImageProcExecutor::TernaryImageProcExecutor(ImageProcSpecification definition, TernaryFunction function)
    : ImageProcExecutor(Kind::Ternary, std::move(definition)), function_(std::move(function)) {}

ImageProcExecResult TernaryImageProcExecutor::execute(CZylImage* destination, CZylImage* first, CZylImage* second,
                                                      CZylImage* third, const ImageParameters& params,
                                                      ImageProcExecuteContext* context) {
    if (!function_) return R::NotImplemented;
    const auto& definition = record();
    if (const R r = Validate(definition, params, context); r != R::Success) return r;
    // With a single form there is no copy to fall back on. If the destination is also one of the
    // three operands, PrepareAndCheck tests it at that operand's position before shaping it.
    return RunChecked(
        definition, params, context, destination, {first, second, third}, {first, second, third},
        [&](const ImageParameters& p) { return function_(destination, first, second, third, p, context); });
}

}  // namespace lumivex
