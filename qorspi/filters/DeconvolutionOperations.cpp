// The three restorations by name: Wiener filtering, the maximum-entropy
// method and the Richardson-Lucy iteration with a Gaussian point-spread
// function, each in place and optionally followed by the automatic level
// adjustment with its stored settings.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgWiener.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

namespace {

// The restoration's answer, then the level adjustment after a success.
Result finish(CZylImage* image, bool restored, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    // A failed restoration returns before "auto_level" is read, so the levels are never adjusted
    // on an image that was not restored.
    if (!restored) return Result::Failed;
    // Runs on the same image, after the restoration has written it. The Success that follows
    // speaks for the restoration alone.
    if (params.get("auto_level").get_bool()) CPrcAutoLevel::Do(image, ctx, nullptr);
    return Result::Success;
}

// Takes the set by value and returns the extended copy. All three registrations pass through here
// because finish reads "auto_level" without asking whether it is there; the default of false keeps
// the plain restoration for callers who do not name it.
ImageProcParameterSet with_auto_level(ImageProcParameterSet set) {
    set.def("auto_level", Type::Bool, false);
    return set;
}

}  // namespace

Result execute_deconvolution_wiener(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    if (!image) return Result::MemoryError;
    require_sizes(params, {"radius"});
    const double radius = params.get("radius").get_float64();
    const double gamma = params.get("gamma").get_float64();
    // Written as "not greater than" so that NaN is refused along with zero and negative values; a
    // test for <= 0 would let NaN through.
    if (!(radius > 0.0) || !(gamma > 0.0)) return Result::InvalidParameters;
    // The lent object is a temporary that ends with this statement, so the level adjustment in
    // finish starts only after the loan is over.
    const bool restored = lumivex::LentImage<CImgWiener>(image)->Do(radius, gamma, ctx, 0) != 0;
    return finish(image, restored, params, ctx);
}

Result execute_deconvolution_mem(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    if (!image) return Result::MemoryError;
    require_sizes(params, {"radius"});
    // The upper limit belongs to the class that iterates, so this one and the Richardson-Lucy
    // executor each name their own constant. The lower limit of 1 is tested further down.
    require_iterations(params, "iteration", CImgMem::kLargestIteration);
    const double radius = params.get("radius").get_float64();
    const double noise = params.get("noise").get_float64();
    const int iteration = params.get("iteration").get_int32();
    if (!(radius > 0.0) || !(noise > 0.0) || iteration < 1) return Result::InvalidParameters;
    const bool restored = lumivex::LentImage<CImgMem>(image)->Do(radius, noise, iteration, ctx, 0) != 0;
    return finish(image, restored, params, ctx);
}

Result execute_deconvolution_lucy(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext* ctx) {
    if (!image) return Result::MemoryError;
    require_sizes(params, {"radius"});
    require_iterations(params, "iteration", CImgLucy::kLargestIteration);
    const double radius = params.get("radius").get_float64();
    const double adu = params.get("adu").get_float64();
    const double noise = params.get("noise").get_float64();
    const int iteration = params.get("iteration").get_int32();
    // Four conditions, all needed: adu has to be positive here as well, and a single iteration is
    // the smallest count accepted.
    if (!(radius > 0.0) || !(adu > 0.0) || !(noise > 0.0) || iteration < 1) return Result::InvalidParameters;
    const bool restored = lumivex::LentImage<CImgLucy>(image)->Do(radius, adu, noise, iteration, ctx, 0) != 0;
    return finish(image, restored, params, ctx);
}

void register_deconvolution_wiener_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("gamma", Type::Float64);
    // InplaceFunction goes with the executor's single image argument; the filters with a separate
    // source and destination are wrapped in UnaryFunction.
    registry().add_unary("deconvolution_wiener", with_auto_level(set), InplaceFunction(execute_deconvolution_wiener),
                         Edit::Editable);
}

void register_deconvolution_mem_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64).def("noise", Type::Float64).def("iteration", Type::Int32);
    registry().add_unary("deconvolution_mem", with_auto_level(set), InplaceFunction(execute_deconvolution_mem),
                         Edit::Editable);
}

void register_deconvolution_lucy_spec() {
    ImageProcParameterSet set;
    set.def("radius", Type::Float64)
        .def("adu", Type::Float64)
        .def("noise", Type::Float64)
        .def("iteration", Type::Int32);
    registry().add_unary("deconvolution_lucy", with_auto_level(set), InplaceFunction(execute_deconvolution_lucy),
                         Edit::Editable);
}

}  // namespace lumivex::spi
