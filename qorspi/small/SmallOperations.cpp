// The small operations that the processing list registers beside the other
// groups' registrars: rotate180, invert, level_cut, level_zero_cut, to_color
// and to_gray without parameters, the Laplacian edges and the star separation.
#include "catalogue/Registrars.h"
#include "small/SmallExecutors.h"

#include "qorspi/Conventions.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

namespace lumivex::spi {

Result execute_rotate180(CZylImage* destination, CZylImage* source, const ImageParameters&, ImageProcExecuteContext*) {
    if (!destination || !source) return Result::MemoryError;
    lumivex::LentImage<CImgRotate> lent(destination);
    lent->Do180(lent.Arg(source), 0);
    return Result::Success;
}

Result execute_invert(CZylImage* destination, CZylImage* source, const ImageParameters&,
                      ImageProcExecuteContext* context) {
    if (!destination || !source) return Result::MemoryError;
    lumivex::LentImage<CImgInvert> lent(destination);
    lent->Do(lent.Arg(source), context, 0);
    return Result::Success;
}

Result execute_level_cut(CZylImage* image, const ImageParameters&, ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    image->CutOutOfLevel();
    return Result::Success;
}

Result execute_level_zero_cut(CZylImage* image, const ImageParameters&, ImageProcExecuteContext*) {
    if (!image) return Result::MemoryError;
    return image->CutOutOfZeroLevel() ? Result::Success : Result::MemoryError;
}

Result execute_to_color(CZylImage* destination, CZylImage* source, const ImageParameters&, ImageProcExecuteContext*) {
    if (!destination || !source) return Result::MemoryError;
    if (!destination->CopyImage(*source, CZylImage::ProgressTarget{}, nullptr)) return Result::Failed;
    return destination->ToColor(source, 0) ? Result::Success : Result::Failed;
}

Result execute_to_gray(CZylImage* destination, CZylImage* source, const ImageParameters&, ImageProcExecuteContext*) {
    if (!destination || !source) return Result::MemoryError;
    // ToGray refuses a source that is not colour or not of the
    // destination's size without a word; nothing is written then.
    if (source->GetPlanes() != 3 || source->GetWidth() != destination->GetWidth() ||
        source->GetHeight() != destination->GetHeight())
        return Result::UnexpectedImage;
    destination->SetLevel(0, source->GetLevelMin(0), source->GetLevelMax(0));
    return destination->ToGray(source, 0) ? Result::Success : Result::Failed;
}

void register_rotate180_spec() {
    registry().add_unary("rotate180", ImageProcParameterSet{}, UnaryFunction(execute_rotate180), Edit::Instant);
}

Result execute_edge_detection(CZylImage* destination, CZylImage* source, const ImageParameters& params,
                              ImageProcExecuteContext* context) {
    const auto type = read_enum<EdgeFilterType>(params, "type");
    if (!type) return Result::InvalidParameters;
    lumivex::LentImage<CImgFilter> lent(destination);
    lent->LaplacianFilter(*type, lent.Arg(source), context, 0);
    return Result::Success;
}

void register_edge_detection_spec() {
    ImageProcParameterSet set;
    def_enum<EdgeFilterType>(set, "type");
    registry().add_unary("edge_detection", set, UnaryFunction(execute_edge_detection), Edit::Editable);
}

Result execute_star_separation(CZylImage* dst, CZylImage* image, CZylImage* star_removed, const ImageParameters& params,
                               ImageProcExecuteContext* ctx) {
    const auto method = read_enum<CImgStarRemoval::StarSeparationMethod>(params, "method");
    if (!method) return Result::InvalidParameters;
    lumivex::LentImage<CImgStarRemoval> lent(dst);
    lent->CreateStars(*method, lent.Arg(image), lent.Arg(star_removed), ctx, 0);
    return Result::Success;
}

void register_star_separation_spec() {
    ImageProcParameterSet set;
    def_enum<CImgStarRemoval::StarSeparationMethod>(set, "method");
    registry().add_binary("star_separation", set, BinaryFunction(execute_star_separation), Edit::Editable);
}

void register_invert_spec() {
    registry().add_unary("invert", ImageProcParameterSet{}, UnaryFunction(execute_invert), Edit::Editable);
}

void register_level_cut_spec() {
    registry().add_unary("level_cut", ImageProcParameterSet{}, InplaceFunction(execute_level_cut), Edit::Editable);
}

void register_level_zero_cut_spec() {
    registry().add_unary("level_zero_cut", ImageProcParameterSet{}, InplaceFunction(execute_level_zero_cut),
                         Edit::Editable);
}

void register_to_color_spec() {
    registry().add_unary("to_color", Response::Color, {Planes::Mono}, ImageProcParameterSet{},
                         UnaryFunction(execute_to_color), Edit::Instant);
}

void register_to_gray_spec() {
    registry().add_unary("to_gray", Response::Mono, {Planes::Color}, ImageProcParameterSet{},
                         UnaryFunction(execute_to_gray), Edit::Instant);
}

}  // namespace lumivex::spi
