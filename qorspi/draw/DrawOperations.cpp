// The mask blend of two images and the drawing operations by name: lines,
// text, ellipses, rectangles and pen points.
#include "catalogue/Registrars.h"
#include "draw/DrawExecutors.h"
#include "filters/SizeGuards.h"
#include "qorspi/Conventions.h"

#include "qordcm/PrcDrawing.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgDraw.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "platform/Utf16Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace lumivex::spi {

namespace {

// Blends two images through a mask and draws lines, text, outlines and pen points, then registers
// these operations by name. The executors read their parameters, refuse what they can before
// drawing, and hand the work to the image or a drawing class. Colours go through read_colour,
// which uses this limit on every component before packing them. Drawing in place takes one image,
// while text takes a source and a destination. The registrars supply the names and defaults that
// the executors rely on.
std::uint32_t channel(std::int32_t v) { return std::uint32_t(std::clamp(v, 0, 255)); }

// Red in bits 0-7, green 8-15, blue 16-23, each limited to 0..255.
COLORREF read_colour(const ImageParameters& params) {
    // Limiting comes before the shift: a green of 300 would otherwise carry into blue's bits, and
    // a negative value would set bits in all of them. Red 255, green 128, blue 0 packs to 0x80FF.
    return channel(params.get("red").get_int32()) | channel(params.get("green").get_int32()) << 8 |
           channel(params.get("blue").get_int32()) << 16;
}

// A nullable parameter can be contained and still hold null, so both are tested before its value
// is read.
bool present(const ImageParameters& params, const std::string& name) {
    return params.contains(name) && !params.get(name).is_null();
}

// A pen radius truncated toward zero (NaN as 0, beyond int at its ends).
int radius_of(double r) {
    // NaN is handled first because clamp would let it through, and converting NaN to int is
    // undefined. 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(r)) return 0;
    return int(
        std::clamp(std::trunc(r), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The null test comes first, as the later ones call into the image. execute_apply_mask also relies
// on it before it dereferences the destination.
bool whole_image_memory(const CZylImage* image) {
    return image && !image->IsEmpty() && image->GetVmImage() &&
           image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// Both sides must reach: a 600x300 source does not cover a 512x400 destination, although it is
// wider. A null or empty source covers nothing.
bool covers(const CZylImage* source, const CZylImage& dst) {
    return source && !source->IsEmpty() && source->GetWidth() >= dst.GetWidth() &&
           source->GetHeight() >= dst.GetHeight();
}

// Shared by the ellipse and the rectangle, which differ in the final call alone. The four edges
// are passed on as given, without sorting or clipping.
Result draw_shape(CZylImage* image, const ImageParameters& params, bool ellipse) {
    const int left = params.get("left").get_int32(), top = params.get("top").get_int32();
    const int right = params.get("right").get_int32(), bottom = params.get("bottom").get_int32();
    const COLORREF colour = read_colour(params);
    CPrcShape shape;
    shape.SetColor(colour, 0);
    // No parameter chooses a filled figure: the outline is drawn.
    shape.SetFill(0);
    if (ellipse)
        shape.Ellipse(nullptr, image, left, top, right, bottom);
    else
        shape.Rectangle(nullptr, image, left, top, right, bottom);
    return Result::Success;
}

// The edges have no default, while the colour defaults to white. Both shape registrars use this
// set, so a change here reaches both operations.
ImageProcParameterSet shape_set() {
    ImageProcParameterSet set;
    set.def("left", Type::Int32).def("top", Type::Int32).def("right", Type::Int32).def("bottom", Type::Int32);
    set.def("red", Type::Int32, 255).def("green", Type::Int32, 255).def("blue", Type::Int32, 255);
    return set;
}

}  // namespace

std::optional<LOGFONTW> draw_text_font(const ImageParameters& params) {
    // The character height (-h) unless the unit converts to CELL.
    const std::int64_t h = params.get("font_height").get_int();
    const auto unit = read_enum<CImgDrawText::FontHeightUnit>(params, "font_height_unit");
    // A unit that is absent or does not convert counts as character height, whereas a weight that
    // does not convert refuses the whole font.
    const bool cell = params.contains("font_height_unit") && unit && *unit != CImgDrawText::EM;
    const auto weight = read_enum<CImgDrawText::FontWeight>(params, "font_weight");
    if (!weight) return std::nullopt;
    const std::u16string name = params.get("font_name").get_string();
    // The face name's field holds 31 UTF-16 units and its terminator.
    if (name.size() > 31) return std::nullopt;
    LOGFONTW font;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    // A height of 12 becomes -12, or stays 12 for CELL. The sum is done in 64 bits because
    // negating the lowest 32-bit value does not fit: -2147483648 turns into 2147483648 and is
    // clamped to 2147483647.
    font.lfHeight = std::int32_t(std::clamp(cell ? h : -h, lo, hi));
    font.lfWeight = std::int32_t(*weight);
    font.lfItalic = params.get("italic").get_bool() ? 255 : 0;
    // The length was checked before this conversion because the limit counts UTF-16 units, not
    // bytes: 31 letters é pass, yet take 62 bytes in UTF-8.
    font.lfFaceName = text::utf16_to_utf8(name);
    return font;
}

// --- Executors ---

Result execute_apply_mask(CZylImage* dst, CZylImage* first, CZylImage* second, CZylImage* mask,
                          const ImageParameters& params, ImageProcExecuteContext* ctx) {
    const int reverse = params.get("reverse").get_bool() ? 1 : 0;
    // The blend needs the destination held as one block per plane or one
    // block for the whole image.
    if (!whole_image_memory(dst)) return Result::Failed;
    // The blend writes nothing from a source or mask smaller than the
    // destination: refused here so that success means the destination was
    // written.
    if (!covers(first, *dst) || !covers(second, *dst) || !covers(mask, *dst)) return Result::UnexpectedImage;
    // Holds a local copy of the context's rectangle, so the pointer given to ApplyMask stays valid
    // for the whole call. Without a context or a partial rectangle that pointer is null.
    std::optional<CRect> rect;
    if (ctx && ctx->partial_rect()) rect = *ctx->partial_rect();
    return dst->ApplyMask(first, second, mask, reverse, rect ? &*rect : nullptr) ? Result::Success : Result::Failed;
}

Result execute_draw_line(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    const CPoint begin{params.get("begin_x").get_int32(), params.get("begin_y").get_int32()};
    const CPoint end{params.get("end_x").get_int32(), params.get("end_y").get_int32()};
    // The temporary LentImage lives to the end of the full expression, so Do has returned before
    // the loan ends.
    lumivex::LentImage<CImgDrawLine>(image)->Do(begin, end, read_colour(params));
    return Result::Success;
}

Result execute_draw_text(CZylImage* dst, CZylImage* src, const ImageParameters& params, ImageProcExecuteContext*) {
    const CPoint at{params.get("x").get_int32(), params.get("y").get_int32()};
    const std::string text = text::utf16_to_utf8(params.get("text").get_string());
    const COLORREF colour = read_colour(params);
    const auto font = draw_text_font(params);
    // Settled before the destination is lent, so a bad weight or an overlong face name leaves it
    // undrawn.
    if (!font) return Result::InvalidParameters;
    const int antialias = params.get("antialias").get_bool() ? 1 : 0;
    // The class answers 0 when the font or its working images cannot be
    // had, having drawn nothing: that is no success.
    lumivex::LentImage<CImgDrawText> lent(dst);
    return lent->Do(lent.Arg(src), at, text, &*font, colour, antialias) ? Result::Success : Result::Failed;
}

Result execute_draw_ellipse(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    return draw_shape(image, params, true);
}

Result execute_draw_rectangle(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    return draw_shape(image, params, false);
}

Result execute_draw_points(CZylImage* image, const ImageParameters& params, ImageProcExecuteContext*) {
    // Comes ahead of the other checks, so a refused radius is reported before the points or the
    // type are looked at.
    require_sizes(params, {"radius"});
    const auto points = params.get("points").get_int32_array();
    // The list is flat, x then y: {10, 20, 30, 40} means (10, 20) and (30, 40). An odd count would
    // leave an x without its y.
    if (points.size() % 2 != 0) return Result::InvalidParameters;
    const auto type = read_enum<DrawPointsType>(params, "type");
    if (!type) return Result::InvalidParameters;
    CPrcPenView pen;
    // Each case checks the parameters its pen needs before setting it up, so a missing one ends
    // the call with no point drawn.
    switch (*type) {
        case DrawPointsType::COLOR:
            // Unlike the other drawing operations, a colour has no default here, so all three
            // components must be given.
            if (!present(params, "red") || !present(params, "green") || !present(params, "blue"))
                return Result::MissingParameter;
            pen.SetColor(read_colour(params), 0);
            pen.SetPenType(CPrcPen::FORE);
            break;
        case DrawPointsType::MEAN:
            if (!present(params, "radius") || !present(params, "weight")) return Result::MissingParameter;
            pen.SetPenType(CPrcPen::MEAN);
            // The fraction of the radius is dropped: 3.7 sets 3.
            pen.SetMeanR(radius_of(params.get("radius").get_float64()));
            pen.SetMeanStrong(params.get("weight").get_float64());
            break;
        // The median pen takes a radius and no weight; a given weight is not read.
        case DrawPointsType::MEDIAN:
            if (!present(params, "radius")) return Result::MissingParameter;
            pen.SetPenType(CPrcPen::MEDIAN);
            pen.SetMedianR(radius_of(params.get("radius").get_float64()));
            break;
        default: return Result::InvalidParameters;
    }
    // Points are drawn in list order, and one listed twice goes to the pen twice. An empty list
    // draws nothing and is still a success.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        pen.SetPixel(nullptr, image, CPoint{points[i], points[i + 1]});
    return Result::Success;
}

// --- Registrars ---

void register_apply_mask_spec() {
    ImageProcParameterSet set;
    set.def("reverse", Type::Bool);
    // The three sources arrive as first, second and mask, in the executor's argument order.
    registry().add_ternary("apply_mask", set, TernaryFunction(execute_apply_mask), Edit::Editable);
}

void register_draw_line_spec() {
    ImageProcParameterSet set;
    set.def("begin_x", Type::Int32).def("begin_y", Type::Int32).def("end_x", Type::Int32).def("end_y", Type::Int32);
    set.def("red", Type::Int32, 255).def("green", Type::Int32, 255).def("blue", Type::Int32, 255);
    // InplaceFunction fits an executor with a single image, which is both read and drawn on.
    registry().add_unary("draw_line", set, InplaceFunction(execute_draw_line), Edit::Editable);
}

void register_draw_text_spec() {
    ImageProcParameterSet set;
    set.def("x", Type::Int32).def("y", Type::Int32).def("text", Type::String);
    set.def("red", Type::Int32, 255).def("green", Type::Int32, 255).def("blue", Type::Int32, 255);
    // The height is read through the unit that follows: the sign of lfHeight depends on it in
    // draw_text_font.
    set.def("font_name", Type::String, std::u16string()).def("font_height", Type::Int32, 12);
    def_enum<CImgDrawText::FontHeightUnit>(set, "font_height_unit", make_font_height_unit_default());
    def_enum<CImgDrawText::FontWeight>(set, "font_weight", make_font_weight_default());
    set.def("italic", Type::Bool, false).def("antialias", Type::Bool, true);
    // Registered with UnaryFunction, not InplaceFunction, since the executor takes a destination
    // and a separate source.
    registry().add_unary("draw_text", set, UnaryFunction(execute_draw_text), Edit::Editable);
}

void register_draw_ellipse_spec() {
    registry().add_unary("draw_ellipse", shape_set(), InplaceFunction(execute_draw_ellipse), Edit::Editable);
}

void register_draw_rectangle_spec() {
    registry().add_unary("draw_rectangle", shape_set(), InplaceFunction(execute_draw_rectangle), Edit::Editable);
}

void register_draw_points_spec() {
    // Two parameter forms for one operation: points with a colour, or points with a pen radius.
    // Both carry the type, and the executor picks the pen from that type, not from the form used.
    ImageProcParameterSet colour, pen;
    colour.def("points", Type::Int32Array);
    def_enum<DrawPointsType>(colour, "type");
    colour.def("red", Type::Int32).def("green", Type::Int32).def("blue", Type::Int32);
    pen.def("points", Type::Int32Array);
    def_enum<DrawPointsType>(pen, "type");
    // Weight is nullable because the median pen has no use for it; the rule below asks for it with
    // MEAN, as the executor does.
    pen.def("radius", Type::Float64).def_nullable("weight", Type::Float64);
    // A colour is drawn by the first form; called with a pen's radius, it
    // still needs its colour.
    need_with(pen, "weight", "type", DrawPointsType::MEAN);
    for (const char* name : {"red", "green", "blue"}) need_with(pen, name, "type", DrawPointsType::COLOR);
    registry().add_unary("draw_points", ImageProcParameterSet{colour, pen}, InplaceFunction(execute_draw_points),
                         Edit::Editable);
}

}  // namespace lumivex::spi
