// Blending a processed result with its unprocessed source through a mask
// image and a selection; a blurred selection becomes a mask image first
// (CImageMask::MakeSelectionMask, a Gaussian blur of the selection).
//
// Blend rule: w = (m - m0) / (m1 - m0) clamped to 0..1 with m0, m1 the mask
// image's level window of plane 0 as floats; not reversed S + w (P - S),
// reversed P + w (S - P). A mask whose window is empty (m0 == m1) blends
// nothing on any path; the kernel would read such a window as a step.
#include "../geometry/GeometrySupport.h"
#include "qorimg/ImageMask.h"
#include "qorimg/Kernels.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ZylImage.h"

#include "qorcim/VmManager.h"
#include "qorsys/System.h"
#include "qorcim/ImageHistoryCommitter.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr int kApplyMaskCaption = 6187;  // "画像マスク適用中..."

bool HasPixels(const CZylImage* image) {
    return image && image->GetVmImage() && image->GetWidth() > 0 && image->GetHeight() > 0 && image->GetPlanes() > 0;
}

bool WholePlanes(const CZylImage* image) {
    return image->GetVmImage() && image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

bool Covers(const CZylImage* image, const CZylImage* target) {
    return HasPixels(image) && image->GetWidth() >= target->GetWidth() && image->GetHeight() >= target->GetHeight();
}

// A plane that is written is fetched for writing: only such a fetch marks
// its block as changed, and a block swapped in from an earlier swap-out and
// not marked is dropped, not written, when it is swapped out again.
Halide::Runtime::Buffer<float, 2> PlaneBuffer(const CZylImage* image, int plane,
                                              CZylImage::Mode mode = CZylImage::ModeRead) {
    auto* host = const_cast<float*>(image->GetImageAdr(0, 0, plane, mode, nullptr));
    return Halide::Runtime::Buffer<float, 2>(host, image->GetWidth(), image->GetHeight());
}

inline float Weight(float m, float m0, float k) { return std::min(std::max((m - m0) * k, 0.0f), 1.0f); }

inline float Blend(float p, float s, float w, bool reverse) { return reverse ? p + w * (s - p) : s + w * (p - s); }

// The kernel form of one plane: out = b + (a - b) w over the rectangle; the
// whole plane straight into `out`, else through a buffer pasted into `out`.
bool KernelBlendPlane(const CZylImage* a, int pa, const CZylImage* b, int pb, const CZylImage* mask, float m0,
                      float range, CZylImage* out, int po, int left, int top, int right, int bottom, bool whole) {
    auto bufA = PlaneBuffer(a, pa);
    auto bufB = PlaneBuffer(b, pb);
    auto bufM = PlaneBuffer(mask, 0);
    auto bufO = PlaneBuffer(out, po, CZylImage::ModeWrite);
    if (whole) {
        return lumivex::kernels::mask_add_float(bufA.raw_buffer(), bufB.raw_buffer(), bufM.raw_buffer(), m0, range,
                                                bufO.raw_buffer()) == 0;
    }
    Halide::Runtime::Buffer<float, 2> part(right - left, bottom - top);
    part.fill(0.0f);
    Halide::Runtime::Buffer<float, 2> at = part;
    at.set_min(left, top);
    if (lumivex::kernels::mask_add_float(bufA.raw_buffer(), bufB.raw_buffer(), bufM.raw_buffer(), m0, range,
                                         at.raw_buffer()) != 0)
        return false;
    return lumivex::kernels::paste_float(part.raw_buffer(), left, right, top, bottom, 0, 0, bufO.raw_buffer()) == 0;
}

// Where a blend puts the pixels of its result.
enum class Origin { Source, Operation, Mixed };

// The origin of the result of a blend over the rectangle, told from the
// values that decide each pixel (never from the mask's level window alone,
// which says nothing of where the values lie): a pixel outside the
// selection (null: every pixel of the rectangle is inside) gets its source
// value back; inside, the mask's weight (no mask: nothing is blended) is 0
// or 1, the source's value or the operation's (the other way round for a
// reversed mask), or anything between (NaN too), some of each. Outside the
// rectangle the operation's values stay.
Origin ResultOrigin(const CZylImage& image, int left, int top, int right, int bottom, const CImageSelection* selection,
                    bool selectionReversed, const CZylImage* mask, bool maskReversed) {
    const float m0 = mask ? float(mask->GetLevelMin(0)) : 0.0f;
    const float m1 = mask ? float(mask->GetLevelMax(0)) : 0.0f;
    const float k = mask ? 1.0f / (m1 - m0) : 0.0f;
    bool back = false;
    bool kept = left > 0 || top > 0 || right < image.GetWidth() || bottom < image.GetHeight();
    for (int y = top; y < bottom; ++y) {
        const float* m = mask ? mask->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr) : nullptr;
        for (int x = left; x < right; ++x) {
            const float w = m ? Weight(m[x], m0, k) : 1.0f;
            if (selection && (selection->GetBool(y, x) != 0) == selectionReversed)
                back = true;
            else if (w == 0.0f)
                (maskReversed ? kept : back) = true;
            else if (w == 1.0f)
                (maskReversed ? back : kept) = true;
            else
                return Origin::Mixed;
            if (back && kept) return Origin::Mixed;
        }
    }
    return back ? Origin::Source : Origin::Operation;
}

}  // namespace

void CZylImage::ApplyMask_Do0(CZylImage* source, CZylImage* mask, int left, int right, int top, int bottom,
                              int reverse) {
    const float m0 = float(mask->GetLevelMin(0));
    const float m1 = float(mask->GetLevelMax(0));
    if (m0 == m1) return;
    const float k = 1.0f / (m1 - m0);
    const int srcPlanes = source->GetPlanes();
    for (int p = 0; p < GetPlanes(); ++p) {
        const int q = std::min(p, srcPlanes - 1);
        for (int y = top; y < bottom; ++y) {
            float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
            const float* s = source->GetImageAdr(0, y, q, ModeRead, nullptr);
            const float* m = mask->GetImageAdr(0, y, 0, ModeRead, nullptr);
            for (int x = left; x < right; ++x) d[x] = Blend(d[x], s[x], Weight(m[x], m0, k), reverse != 0);
            ShowProgress(1);
        }
    }
}

void CZylImage::ApplyMask_Do0_x(CZylImage* source, CZylImage* mask, int left, int right, int top, int bottom,
                                int reverse) {
    const float m0 = float(mask->GetLevelMin(0));
    const float m1 = float(mask->GetLevelMax(0));
    if (m0 == m1) return;
    const float k = 1.0f / (m1 - m0);
    const int srcPlanes = source->GetPlanes();
    const bool rev = reverse != 0;
    const __m128 vm0 = _mm_set1_ps(m0);
    const __m128 vk = _mm_set1_ps(k);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    for (int p = 0; p < GetPlanes(); ++p) {
        const int q = std::min(p, srcPlanes - 1);
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y) {
            float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
            const float* s = source->GetImageAdr(0, y, q, ModeRead, nullptr);
            const float* m = mask->GetImageAdr(0, y, 0, ModeRead, nullptr);
            int x = left;
            for (; x < right && (x & 3) != 0; ++x) d[x] = Blend(d[x], s[x], Weight(m[x], m0, k), rev);
            for (; x + 4 <= right; x += 4) {
                const __m128 w =
                    _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(m + x), vm0), vk), zero), one);
                const __m128 vp = _mm_loadu_ps(d + x);
                const __m128 vs = _mm_loadu_ps(s + x);
                const __m128 r = rev ? _mm_add_ps(vp, _mm_mul_ps(w, _mm_sub_ps(vs, vp)))
                                     : _mm_add_ps(vs, _mm_mul_ps(w, _mm_sub_ps(vp, vs)));
                _mm_storeu_ps(d + x, r);
            }
            for (; x < right; ++x) d[x] = Blend(d[x], s[x], Weight(m[x], m0, k), rev);
            ShowProgress(1);
        }
    }
}

int CZylImage::ApplyMask(const CRect* rect, CImageSelection* selection, CZylImage* source, CImageMask* mask,
                         int selectionOff, int showProgress) {
    if (!source || !selection) return 0;
    const std::shared_ptr<CZylImage> maskImage = mask ? mask->GetZylImage() : nullptr;
    const bool selectionMask = mask && mask->HaveSelectionMask();
    const bool hasLines = !selection->IsNoSelection();
    if (!((hasLines || maskImage) && (maskImage || selectionOff == 0))) return 1;
    // Every path reads the source and the mask at this image's coordinates.
    if (!HasPixels(this) || !Covers(source, this)) return 0;
    if (maskImage &&
        (!HasPixels(maskImage.get()) || maskImage->GetWidth() != GetWidth() || maskImage->GetHeight() != GetHeight()))
        return 0;

    int left = 0, top = 0, right = GetWidth(), bottom = GetHeight();
    if (!selectionMask) NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return 1;

    ShowProgressInit(showProgress, kApplyMaskCaption, bottom - top);
    const int srcPlanes = source->GetPlanes();
    const bool selReverse = selection->m_bReverse != 0;
    // A blend that gives any pixel (part of) its source value back leaves
    // no one plate solution for an operation that moved the pixels; one
    // that gives every pixel its source value back (a reversed selection
    // over the whole image, a mask that holds nothing of the result) leaves
    // the source itself: its solution as it was, unmoved. The blend is
    // looked at only after such an operation.
    bool mixed = false, unmoved = false;
    if (lumivex::img::geometry::SolutionMoved(*this, *source)) {
        // Every path below blends nothing through a mask whose window is
        // empty.
        const bool blends = maskImage && float(maskImage->GetLevelMin(0)) != float(maskImage->GetLevelMax(0));
        // The selection decides on the first two paths; a blurred one is in
        // the mask's values already.
        const CImageSelection* inside = !maskImage || (hasLines && !selectionMask) ? selection : nullptr;
        const Origin origin = ResultOrigin(*this, left, top, right, bottom, inside, selReverse,
                                           blends ? maskImage.get() : nullptr, mask && mask->GetReverse() != 0);
        mixed = origin == Origin::Mixed;
        unmoved = origin == Origin::Source;
    }
    if (!maskImage) {
        for (int p = 0; p < GetPlanes(); ++p) {
            const int q = std::min(p, srcPlanes - 1);
#pragma omp parallel for schedule(static)
            for (int y = top; y < bottom; ++y) {
                float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
                const float* s = source->GetImageAdr(0, y, q, ModeRead, nullptr);
                for (int x = left; x < right; ++x) {
                    bool keep = selection->GetBool(y, x) != 0;
                    if (selReverse) keep = !keep;
                    if (!keep) d[x] = s[x];
                }
                ShowProgress(1);
            }
        }
    } else if (hasLines && !selectionMask) {
        const float m0 = float(maskImage->GetLevelMin(0));
        const float m1 = float(maskImage->GetLevelMax(0));
        const bool blend = m0 != m1;
        const float k = blend ? 1.0f / (m1 - m0) : 0.0f;
        const bool rev = mask->GetReverse() != 0;
        for (int p = 0; p < GetPlanes(); ++p) {
            const int q = std::min(p, srcPlanes - 1);
            for (int y = top; y < bottom; ++y) {
                float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
                const float* s = source->GetImageAdr(0, y, q, ModeRead, nullptr);
                const float* m = maskImage->GetImageAdr(0, y, 0, ModeRead, nullptr);
                for (int x = left; x < right; ++x) {
                    bool keep = selection->GetBool(y, x) != 0;
                    if (selReverse) keep = !keep;
                    if (!keep) {
                        d[x] = s[x];
                    } else if (blend) {
                        d[x] = Blend(d[x], s[x], Weight(m[x], m0, k), rev);
                    }
                }
                ShowProgress(1);
            }
        }
    } else {
        const int reverse = mask->GetReverse();
        const float m0 = float(maskImage->GetLevelMin(0));
        const float m1 = float(maskImage->GetLevelMax(0));
        if (m0 == m1) {
            // nothing is blended on any path
        } else if (WholePlanes(this) && WholePlanes(source) && WholePlanes(maskImage.get())) {
            std::unique_ptr<CZylImage> result;
            try {
                result = CloneWithoutImage();
            } catch (const std::bad_alloc&) {
                result.reset();
            }
            if (!result || !HasPixels(result.get())) {
                ShowProgressEnd();
                return 0;
            }
            const float range = float(maskImage->GetLevelRange(0));
            const bool whole =
                left == 0 && top == 0 && right - left >= result->GetWidth() && bottom - top >= result->GetHeight();
            for (int p = 0; p < GetPlanes(); ++p) {
                const int q = std::min(p, srcPlanes - 1);
                const CZylImage* a = reverse ? source : this;
                const int pa = reverse ? q : p;
                const CZylImage* b = reverse ? this : source;
                const int pb = reverse ? p : q;
                KernelBlendPlane(a, pa, b, pb, maskImage.get(), m0, range, whole ? result.get() : this, p, left, top,
                                 right, bottom, whole);
            }
            if (whole) {
                // Blending is no step of its own: the history stays at the
                // head this image had before the swap.
                Swap(result.get());
                if (History() && result->HistoryNode()) History()->reset(result->HistoryNode());
            }
        } else if (lumivex::System::SIMD() & lumivex::System::SIMD_SSE) {
            ApplyMask_Do0_x(source, maskImage.get(), left, right, top, bottom, reverse);
        } else {
            ApplyMask_Do0(source, maskImage.get(), left, right, top, bottom, reverse);
        }
    }
    if (mixed) lumivex::img::geometry::DropPartlyMovedSolution(*this, *source);
    if (mixed || unmoved) lumivex::img::geometry::DropPartlyMovedMosaic(*this, *source, unmoved);
    if (unmoved && GetHeader() && source->GetHeader()) lumivex::wcs::TakeSolution(*GetHeader(), *source->GetHeader());
    ShowProgressEnd();
    return 1;
}

int CZylImage::ApplyMask(CZylImage* first, CZylImage* second, CZylImage* mask, int reverse, CRect* rect) {
    if (!first || !second || !mask || !HasPixels(this)) return 1;
    if (!Covers(first, this) || !Covers(second, this) || !Covers(mask, this)) return 1;
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return 1;
    const float m0 = float(mask->GetLevelMin(0));
    const float m1 = float(mask->GetLevelMax(0));
    if (m0 == m1) return 1;
    const int planes = std::min(first->GetPlanes(), GetPlanes());
    const int secondPlanes = second->GetPlanes();
    const bool rev = reverse != 0;
    const bool kernel = WholePlanes(this) && WholePlanes(first) && WholePlanes(second) && WholePlanes(mask) &&
                        first->GetWidth() == GetWidth() && first->GetHeight() == GetHeight() &&
                        second->GetWidth() == GetWidth() && second->GetHeight() == GetHeight() &&
                        mask->GetWidth() == GetWidth() && mask->GetHeight() == GetHeight();
    const bool whole = left == 0 && top == 0 && right >= GetWidth() && bottom >= GetHeight();
    const float k = 1.0f / (m1 - m0);
    for (int p = 0; p < planes; ++p) {
        const int q = std::min(p, secondPlanes - 1);
        const CZylImage* a = rev ? second : first;
        const int pa = rev ? q : p;
        const CZylImage* b = rev ? first : second;
        const int pb = rev ? p : q;
        if (kernel) {
            KernelBlendPlane(a, pa, b, pb, mask, m0, float(mask->GetLevelRange(0)), this, p, left, top, right, bottom,
                             whole);
            continue;
        }
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y) {
            float* d = GetImageAdr(0, y, p, ModeWrite, nullptr);
            const float* la = a->GetImageAdr(0, y, pa, ModeRead, nullptr);
            const float* lb = b->GetImageAdr(0, y, pb, ModeRead, nullptr);
            const float* m = mask->GetImageAdr(0, y, 0, ModeRead, nullptr);
            for (int x = left; x < right; ++x) d[x] = lb[x] + Weight(m[x], m0, k) * (la[x] - lb[x]);
        }
    }
    return 1;
}

bool CZylImage::ApplyMaskSelection(CZylImage* source, const std::shared_ptr<CZylImage>& mask, bool maskReversed,
                                   lumivex::SelectionType type, const CRect& rect, bool selectionReversed,
                                   double blur) {
    CImageMask localMask;
    if (mask) {
        localMask.SetMask(std::shared_ptr<CZylImage>(), mask);
        localMask.SetReverse(maskReversed ? 1 : 0);
    }
    CImageSelection selection;
    if (type == lumivex::SelectionType::BOX) {
        selection.SetHeight(GetHeight());
        selection.SetBox(rect);
    } else if (type == lumivex::SelectionType::ELLIPSE) {
        selection.SetHeight(GetHeight());
        selection.SetEllipse(rect);
    }
    selection.m_bReverse = selectionReversed ? 1 : 0;
    if (!mask && blur > 0) localMask.MakeSelectionMask(source, &selection, blur);
    return ApplyMask(&rect, &selection, source, &localMask, 0, 0) != 0;
}
