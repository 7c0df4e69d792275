// The one place where the composites are bound to the generated composite
// kernels. The member table comes from qorimg/kernels_composit.cmake, so a
// member added there is reachable here without code.
#include "CompositKernelPath.h"

#include "qorcim/LumivexException.h"
#include "qorimg/CompositKernels.h"
#include "qorimg/GeometryKernels.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <map>
#include <vector>

namespace lumivex::kernels {
#include "composit_member_metadata.inc"
}

namespace lumivex::img::composite {
namespace {

using MemberCall = int (*)(const CompositScalars&, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
struct Member {
    const char* name;
    MemberCall call;
    const halide_filter_metadata_t* (*metadata)();
    const char* arguments;
};

const Member kMembers[] = {
#include "composit_member_calls.inc"
};

const Member* FindMember(const std::string& name) {
    static const std::map<std::string, const Member*> index = [] {
        std::map<std::string, const Member*> m;
        for (const Member& member : kMembers) m.emplace(member.name, &member);
        return m;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// A float plane over caller memory whose first element sits at (x0, y0).
class FloatPlane {
public:
    FloatPlane(const float* host, int width, int lines, int x0 = 0, int y0 = 0) {
        dim_[0] = halide_dimension_t(x0, width, 1);
        dim_[1] = halide_dimension_t(y0, lines, width);
        buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() { return &buf_; }
    void MoveTo(int x0, int y0) { dim_[0].min = x0, dim_[1].min = y0; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

// Plane `plane` of an image whose planes are single blocks, pinned for the
// handle's life; null when it cannot be had.
float* PinnedPlane(CZylImage* image, int plane, bool readOnly, CVmImage::AutoReleaseHandle& pin) {
    try {
        return image->GetImageAdr(0, 0, plane, readOnly ? CZylImage::ModeReadLock : CZylImage::ModeLock, pin);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

CRect KernelRect(const CRect* rect, int width, int height, bool* partial) {
    CRect r{0, 0, width, height};
    *partial = false;
    if (!rect) return r;
    r.left = std::clamp(rect->left, 0, width);
    r.right = std::clamp(rect->right, 0, width);
    r.top = std::clamp(rect->top, 0, height);
    r.bottom = std::clamp(rect->bottom, 0, height);
    if (r == CRect{0, 0, width, height}) return r;
    *partial = true;
    // A kernel call on fewer pixels costs more in set-up than it saves.
    if (r.right - r.left < 64) r.right = std::min(r.left + 64, width);
    if (r.right - r.left < 64) r.left = std::max(r.right - 64, 0);
    if (r.bottom - r.top < 32) r.bottom = std::min(r.top + 32, height);
    if (r.bottom - r.top < 32) r.top = std::max(r.bottom - 32, 0);
    return r;
}

bool RunCompositKernel(const std::string& name, CZylImage& dst, CZylImage* a, CZylImage* b, const CRect* rect,
                       CompositScalars s, int bPlane) {
    const Member* member = FindMember(name);
    if (!member || !a || !b) return false;
    const bool level = name.find("_level_") != std::string::npos;
    const int w = a->GetWidth(), h = a->GetHeight();
    bool partial = false;
    const CRect r = KernelRect(rect, w, h, &partial);
    if (r.right <= r.left || r.bottom <= r.top) return true;
    // The rectangle asked for, clipped to the image: the part of the tile
    // that is written back.
    const CRect c = partial ? CRect{std::clamp(rect->left, 0, w), std::clamp(rect->top, 0, h),
                                    std::clamp(rect->right, 0, w), std::clamp(rect->bottom, 0, h)}
                            : r;
    if (c.right <= c.left || c.bottom <= c.top) return true;
    const float outside = s.outside;
    std::vector<float> temp;
    if (partial) temp.assign(std::size_t(r.right - r.left) * std::size_t(r.bottom - r.top), 0.0f);
    for (int i = 0; i < dst.GetPlanes(); ++i) {
        const int pa = std::min(i, a->GetPlanes() - 1);
        const int pb = bPlane >= 0 ? std::min(bPlane, b->GetPlanes() - 1) : std::min(i, b->GetPlanes() - 1);
        CVmImage::AutoReleaseHandle pinD = dst.ScopedHandle(), pinA = a->ScopedHandle(), pinB = b->ScopedHandle();
        float* d = PinnedPlane(&dst, i, false, pinD);
        const float* av = PinnedPlane(a, pa, true, pinA);
        const float* bv = PinnedPlane(b, pb, true, pinB);
        if (!d || !av || !bv) return false;
        if (level) {
            s.level_min_a = float(a->GetLevelMin(pa));
            s.level_range_a = float(a->GetLevelRange(pa));
            s.level_min_b = float(b->GetLevelMin(pb));
            s.level_range_b = float(b->GetLevelRange(pb));
            // The level members take the outside value on b's level scale;
            // the composite hands it over as an offset from b's minimum.
            s.outside = float(double(outside) * 255.0 / b->GetLevelRange(pb));
        }
        FloatPlane in_a(av, w, h), in_b(bv, b->GetWidth(), b->GetHeight());
        FloatPlane out(d, dst.GetWidth(), dst.GetHeight());
        if (!partial) {
            if (member->call(s, in_a.get(), in_b.get(), out.get()) != 0) return false;
            continue;
        }
        FloatPlane part(temp.data(), r.right - r.left, r.bottom - r.top, r.left, r.top);
        if (member->call(s, in_a.get(), in_b.get(), part.get()) != 0) return false;
        // The tile is computed around the rectangle, but only the rectangle
        // is the caller's: what lies outside it was not asked for.
        part.MoveTo(0, 0);
        if (kernels::paste_float(part.get(), c.left, c.right, c.top, c.bottom, c.left - r.left, c.top - r.top,
                                 out.get()) != 0)
            return false;
    }
    return true;
}

}  // namespace lumivex::img::composite
