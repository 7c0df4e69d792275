/*
 * Checks an operation's parameters and planes against its specification and gets the destination
 * image ready before the operation writes to it. Parameter questions go to the parameter set, in
 * the variant meant for a run. The destination's shape comes from the first source alone: existing
 * pixels are changed in place, a destination without storage gets new ones, and levels, gamma and
 * properties follow. Failures come back as result codes, with memory exceptions turned into
 * MemoryError.
 */
#include "qorimg/ImageProcOperationRecord.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/LumivexException.h"

#include <algorithm>
#include <new>
#include <utility>

namespace lumivex {

namespace {

// Pixels count as present only with both an image and a manager; with just one of them
// prepare_destination allocates anew.
bool HasStorage(const CZylImage& image) { return image.GetVmImage() != nullptr && image.VmManager() != nullptr; }

// New pixels of the shape already written into the destination, under the
// source's manager when it has one, else the registry's.
ImageProcExecResult Allocate(CZylImage& destination, const CZylImage& source) {
    std::shared_ptr<CVmManager> manager = HasStorage(source) ? source.VmManager() : nullptr;
    if (!manager) manager = ImageProcSpecificationManager::GetVmManager();
    if (!manager) return ImageProcExecResult::MemoryError;
    if (!destination.AllocImage(manager)) return ImageProcExecResult::MemoryError;
    if (!destination.AllocLevel()) return ImageProcExecResult::MemoryError;
    return ImageProcExecResult::Success;
}

}  // namespace

ImageProcSpecification::ImageProcSpecification(std::string name, ExpectResponse response,
                                               std::vector<ExpectPlanes> planes, ImageProcParameterSet parameters)
    : name_(std::move(name)), response_(response), planes_(std::move(planes)), parameters_(std::move(parameters)) {}

ImageProcParameterSet::Errors ImageProcSpecification::validate(const ImageParameters& params,
                                                               const ImageProcExecuteContext* context) const {
    return parameters_.validate_run(params, context);
}

ImageParameters ImageProcSpecification::resolved(const ImageParameters& params,
                                                 const ImageProcExecuteContext* context) const {
    return parameters_.resolved_run(params, context);
}

bool ImageProcSpecification::prepare_response(CZylImage* destination, const std::vector<CZylImage*>& sources) const {
    return prepare_destination(destination, sources) == ImageProcExecResult::Success;
}

ImageProcExecResult ImageProcSpecification::prepare_destination(CZylImage* destination,
                                                                const std::vector<CZylImage*>& sources) const {
    using R = ImageProcExecResult;
    if (!destination) return R::UnexpectedImage;
    if (response_ == ExpectResponse::None) return R::Success;
    if (response_ != ExpectResponse::Same && response_ != ExpectResponse::Mono && response_ != ExpectResponse::Color)
        return R::UnexpectedImage;
    // Without a source there is no shape to copy, so the destination stays as it came and this is
    // a success; a null first source is refused.
    if (sources.empty()) return R::Success;
    CZylImage* const source = sources.front();
    if (!source) return R::UnexpectedImage;
    CZylImage& d = *destination;
    const CZylImage& s = *source;
    const bool color = response_ == ExpectResponse::Color;
    // Read before anything changes, as destination and source may be the same image. A one-plane
    // source gives 3 planes with Color and 1 with the other two responses.
    const int planes = color ? 3 : s.GetPlanes();
    try {
        if (HasStorage(d)) {
            if ((s.GetWidth() != d.GetWidth() || s.GetHeight() != d.GetHeight()) &&
                !d.ChangeSize(s.GetWidth(), s.GetHeight()))
                return R::UnexpectedImage;
            if (d.GetPlanes() != planes && !d.ChangePlanes(planes)) return R::MemoryError;
        } else {
            // The shape has to be written first, because AllocImage is handed only the manager.
            d.SetBitsPixel(s.GetBitsPixel());
            d.SetWidth(s.GetWidth());
            d.SetHeight(s.GetHeight());
            d.SetPlanes(planes);
            if (const R r = Allocate(d, s); r != R::Success) return r;
        }
    } catch (const CVmMemoryAllocationError&) {
        return R::MemoryError;
    } catch (const std::bad_alloc&) {
        return R::MemoryError;
    }
    if (color) {
        // A Color result takes only the source's gamma; levels and properties are carried over for
        // the other two responses alone.
        d.Init();
        if (&d != &s) d.CopyGamma(s);
        return R::Success;
    }
    // A source whose levels were never allocated has none to give.
    const std::size_t levels = std::min(s.GetLevelMin().size(), s.GetLevelMax().size());
    for (int p = 0; p < s.GetPlanes() && std::size_t(p) < levels; ++p)
        (void)d.SetLevel(p, s.GetLevelMin(p), s.GetLevelMax(p));
    if (&d != &s) {
        d.CopyGamma(s);
        d.CopyProperties(s);
    }
    return R::Success;
}

bool ImageProcSpecification::check_planes(std::uint64_t index, const CZylImage* image) const {
    if (index >= planes_.size() || !image) return false;
    switch (planes_[index]) {
        // An image without area passes whatever its plane count, such as 0 x 0 with 0 planes; one
        // with area needs at least one plane.
        case ExpectPlanes::Any: return image->GetWidth() < 1 || image->GetHeight() < 1 || image->GetPlanes() >= 1;
        case ExpectPlanes::Mono: return image->GetPlanes() == 1;
        case ExpectPlanes::Color: return image->GetPlanes() == 3;
    }
    return false;
}

}  // namespace lumivex
