// The starry mask by name: the stars of the grey image kept, the
// background suppressed.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qorcim/LumivexException.h"

#include <memory>
#include <new>

namespace lumivex::spi {

Result execute_starry_mask(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    require_sizes(params, {"radius"});
    const double radius = params.get("radius").get_float64();
    const double multiplier = params.get("multiplier").get_float64();
    const double threshold = params.get("threshold").get_float64();
    // The working image: the grey version of a colour source, a copy of a
    // grey one.
    std::unique_ptr<CZylImage> work;
    try {
        work = std::make_unique<CZylImage>(src->VmManager(), src->GetBitsPixel(), src->GetWidth(), src->GetHeight(),
                                           src->GetPlanes(), 1.0, 0.0, 1);
    } catch (const std::bad_alloc&) {  // the memory manager's own error too
        return Result::MemoryError;
    }
    for (int p = 0; p < work->GetPlanes(); ++p) {
        if (!work->Fill(p, 0.0)) return Result::MemoryError;
        (void)work->SetLevel(p, 0.0, 255.0);
    }
    if (src->IsColor()) {
        if (!work->ToGray(src, 0)) return Result::MemoryError;
    } else if (!work->CopyImage(*src, CZylImage::ProgressTarget{}, nullptr)) {
        return Result::MemoryError;
    }
    // The destination takes the working image's form with cleared pixels.
    auto cleared = work->CloneWithoutImage();
    if (!cleared) return Result::MemoryError;
    dst->Swap(cleared.get());
    cleared.reset();
    lumivex::LentImage<CImgFilterSpecial> lent(dst);
    lent->StaryMask(radius, multiplier, threshold / 100.0, 0, lent.Arg(work.get()), ctx, 0);
    return Result::Success;
}

void register_starry_mask_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("multiplier", Type::Float64).def("threshold", Type::Float64);
    registry().add_unary("starry_mask", set, UnaryFunction(execute_starry_mask), Edit::Editable);
}

}  // namespace lumivex::spi
