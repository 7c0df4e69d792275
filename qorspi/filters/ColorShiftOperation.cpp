// The colour shift by name: the red and blue planes moved against the green
// one along a direction, by composing the three planes again with their
// shifts.
#include "catalogue/Registrars.h"
#include "filters/FilterExecutors.h"
#include "qorspi/Conventions.h"

#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qorcim/LumivexException.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace lumivex::spi {

namespace {

// Plane `plane` of the source as a one-plane image with its levels, the
// source's centre and header; null when the memory cannot be had.
std::unique_ptr<CZylImage> extract_plane_image(CZylImage& src, int plane) {
    const auto manager = src.VmManager();
    if (!manager || src.IsEmpty() || plane < 0 || plane >= src.GetPlanes()) return nullptr;
    const int w = src.GetWidth(), h = src.GetHeight();
    std::unique_ptr<CZylImage> out;
    try {
        out = std::make_unique<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        if (out->IsEmpty()) return nullptr;
        // Each row goes through a buffer: two block addresses are never
        // held at once.
        std::vector<float> line(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            const float* from = src.GetImageAdr(0, y, plane, CZylImage::ModeRead, nullptr);
            if (!from) return nullptr;
            std::memcpy(line.data(), from, line.size() * sizeof(float));
            float* to = out->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            if (!to) return nullptr;
            std::memcpy(to, line.data(), line.size() * sizeof(float));
        }
    } catch (const std::bad_alloc&) {  // the memory manager's own error too
        return nullptr;
    }
    (void)out->SetLevel(0, src.GetLevelMin(plane), src.GetLevelMax(plane));
    out->SetStdCtr(src.GetStdCtr());
    // The unmoved green plane carries the source's plate solution into the
    // composite.
    if (out->GetHeader() && src.GetHeader()) *out->GetHeader() = *src.GetHeader();
    return out;
}

}  // namespace

std::array<std::array<double, 2>, 3> color_shift_offsets(double up_angle, double red, double blue) {
    const double theta = degmal(up_angle + 270.0) * 3.141592653589793 / 180.0;
    const double amount[3] = {red, 0.0, blue};
    std::array<std::array<double, 2>, 3> shifts{};
    for (std::size_t i = 0; i < 3; ++i) shifts[i] = {amount[i] * std::cos(theta), amount[i] * std::sin(theta)};
    return shifts;
}

Result execute_color_shift(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                           ImageProcExecuteContext* ctx) {
    const double up_angle = params.get("up_angle").get_float64();
    const double red = params.get("red").get_float64(), blue = params.get("blue").get_float64();
    std::unique_ptr<CZylImage> planes[3];
    for (int i = 0; i < 3; ++i) {
        if (src->GetPlanes() < 3) {
            planes[i] = std::make_unique<CZylImage>();
            if (!planes[i]->CopyImage(*src, CZylImage::ProgressTarget{}, nullptr)) planes[i].reset();
        } else {
            planes[i] = extract_plane_image(*src, i);
        }
        if (!planes[i]) return Result::MemoryError;
    }
    // The composite writes only a three-plane destination; a grey source's
    // destination has one plane until here.
    if (dst->GetPlanes() != 3 && !dst->ChangePlanes(3)) return Result::Failed;
    const auto s = color_shift_offsets(up_angle, red, blue);
    const double x[3] = {s[0][0], s[1][0], s[2][0]}, y[3] = {s[0][1], s[1][1], s[2][1]};
    dst->SetColorScrollGauge(up_angle, x, y);
    int enable[3] = {1, 1, 1};
    lumivex::LentImage<CImgRgbCmpst>(dst)->Do(planes[0].get(), x[0], y[0], 0.0, planes[1].get(), x[1], y[1], 0.0,
                                              planes[2].get(), x[2], y[2], 0.0, 1, CInterp::BICUBIC, ctx, enable, 0,
                                              "");
    return Result::Success;
}

void register_color_shift_spec() {
    ImageProcParameterSet set;
    set.def("up_angle", Type::Float64).def("red", Type::Float64).def("blue", Type::Float64);
    registry().add_unary("color_shift", set, UnaryFunction(execute_color_shift), Edit::Editable);
}

}  // namespace lumivex::spi
