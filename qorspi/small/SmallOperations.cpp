// The small operations that the processing list registers beside the other
// groups' registrars: rotate180, invert, level_cut, level_zero_cut, to_color
// and to_gray without parameters, the Laplacian edges, the star separation
// and the pixel-type conversion.
#include "catalogue/Registrars.h"
#include "small/SmallExecutors.h"

#include "qorspi/Conventions.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <new>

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
    // The class writes nothing unless both sources have the destination's
    // shape, of one or three planes: such a pair is refused, not answered
    // with success and no result.
    const auto fits = [dst](const CZylImage* s) {
        return s && !s->IsEmpty() && s->GetWidth() == dst->GetWidth() && s->GetHeight() == dst->GetHeight() &&
               s->GetPlanes() == dst->GetPlanes();
    };
    if (!dst || (dst->GetPlanes() != 1 && dst->GetPlanes() != 3) || !fits(image) || !fits(star_removed))
        return Result::UnexpectedImage;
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

Result execute_change_type(CZylImage* destination, CZylImage* source, const ImageParameters& params,
                           ImageProcExecuteContext*) {
    if (!destination || !source) return Result::MemoryError;
    const auto type = read_enum<ImageDataType>(params, "type");
    const auto match = read_enum<ImageChangeBitsLevel>(params, "match");
    const ImageParameterValue sign = params.get("signed");
    if (!type || !match || !sign.is_bool()) return Result::InvalidParameters;
    try {
        // The conversion runs on the destination's copy of the source, so
        // that a source already of the type still hands on its pixels.
        if (!destination->CopyImage(*source, CZylImage::ProgressTarget{}, nullptr)) return Result::MemoryError;
        return destination->ChangeBits(*type, sign.get_bool(), *match, nullptr) ? Result::Success : Result::Failed;
    } catch (const std::bad_alloc&) {
        return Result::MemoryError;
    }
}

// Every image the file front reads is converted to single precision, and
// the conversion is a step of its history: a replay from the file converts
// the image read again the same way.
void register_change_type_spec() {
    ImageProcParameterSet set;
    def_enum<ImageDataType>(set, "type");
    set.def("signed", ImageParameterValue::Type::Bool);
    def_enum<ImageChangeBitsLevel>(set, "match");
    registry().add_unary("change_type", set, UnaryFunction(execute_change_type), Edit::Instant);
}

void register_to_gray_spec() {
    registry().add_unary("to_gray", Response::Mono, {Planes::Color}, ImageProcParameterSet{},
                         UnaryFunction(execute_to_gray), Edit::Instant);
}

}  // namespace lumivex::spi
