/*
 * Fills the preview image with the focused frame alone, the mean of the used frames, or the
 * largest absolute difference from the reference at each pixel. Frames are placed by the shift and
 * rotation stored in their items, into work images shaped like the preview, and the finished rows
 * are then copied over. A result of 0 means that a needed image or memory was not to be had, and
 * comes before that copy.
 */
#include "qordbt/BatchPreview.h"

#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace lumivex::bt {

namespace {

// Every row of every plane of dest given to f(dest row, the same row of
// src or null without src, width); a row's pixels lie together.
void Rows(CZylImage& dest, const CZylImage* src, const std::function<void(float*, const float*, int)>& f) {
    // The width comes from dest alone, so rows of src must be at least as long.
    const int width = dest.GetWidth();
    for (int p = 0; p < dest.GetPlanes(); ++p)
        for (int y = 0; y < dest.GetHeight(); ++y) {
            float* to = dest.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            // A plane that src lacks is replaced by its plane 0, so a single-plane frame fills all
            // planes of a colour preview.
            const float* from =
                src ? src->GetImageAdr(0, y, p < src->GetPlanes() ? p : 0, CZylImage::ModeRead, nullptr) : nullptr;
            // A row whose address cannot be had is passed over and keeps its contents.
            if (to && (from || !src)) f(to, from, width);
        }
}

void Copy(CZylImage& dest, const CZylImage& src) {
    Rows(dest, &src, [](float* to, const float* from, int n) { std::copy(from, from + n, to); });
}

void Clear(CZylImage& dest) {
    Rows(dest, nullptr, [](float* to, const float*, int n) { std::fill(to, to + n, 0.0f); });
}

// Gives a zeroed image of the same shape, or null if it cannot be created. The sum and the running
// maximum rely on starting from zero.
std::unique_ptr<CImgComposit> Work(const CZylImage& shape) {
    auto work = std::make_unique<CImgComposit>();
    if (!work->Create(shape)) return nullptr;
    Clear(*work);
    return work;
}

void NoMemory() { ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING); }

}  // namespace

int BatchPreview::Compute(CZylImage& preview, int mode, int focused, int alignMethod, CInterp::Method interpolation) {
    const int useCentre = alignMethod != CAlignment::AUTO ? 1 : 0;
    // Raw files through the cache, others read afresh.
    auto read = [this](int i) { return set_.GetImage(i, 0, nullptr, nullptr, set_.IsRawImage(i) ? 1 : 0); };
    auto aligned = [&](CImgComposit& dest, CZylImage& onto, CZylImage& frame, const SImageSetItem& item,
                       CImgComposit::Method method, double weight) {
        dest.Do(&onto, &frame, item.dX, item.dY, item.dRot, useCentre, method, interpolation, weight, 0, 0, 0.95, 0,
                nullptr, 0, -1);
    };
    const int size = set_.GetSize();
    if (mode == kPreviewSource) {
        if (focused < 0 || focused >= size) return 0;
        const SImageSetItem& item = set_.GetAt(focused);
        // An unused frame is shown as an all-zero image and counts as success.
        if (!item.bUsed) {
            Clear(preview);
            return 1;
        }
        const auto frame = read(focused);
        if (!frame) return 0;
        auto work = Work(preview);
        if (!work) {
            NoMemory();
            return 0;
        }
        aligned(*work, preview, *frame, item, CImgComposit::WEIGHTED_MEAN, 1.0);
        Copy(preview, *work);
        // Only this mode takes over display levels, from the frame shown, with its plane 0
        // standing in for planes it lacks.
        for (int p = 0; p < preview.GetPlanes(); ++p) {
            const int from = p < frame->GetPlanes() ? p : 0;
            (void)preview.SetLevel(p, frame->GetLevelMin(from), frame->GetLevelMax(from));
        }
        return 1;
    }
    auto a = Work(preview), b = Work(preview);
    if (!a || !b) {
        NoMemory();
        return 0;
    }
    if (mode == kPreviewAverage) {
        int count = 0;
        for (int i = 0; i < size; ++i) {
            if (!set_.IsUsed(i)) continue;
            const auto frame = read(i);
            if (!frame) continue;
            aligned(*a, *b, *frame, set_.GetAt(i), CImgComposit::ADD, 0.5);
            // The new sum was written to a; after the swap b holds it, whatever the number of
            // frames, and serves as input for the next one.
            std::swap(a, b);
            // Frames that could not be read are in neither the sum nor the divisor.
            ++count;
        }
        Rows(preview, b.get(), [count](float* to, const float* from, int n) {
            // With no frame read the mean is set to 0 instead of dividing by zero.
            for (int x = 0; x < n; ++x) to[x] = count ? float(double(from[x]) / count) : 0.0f;
        });
        return 1;
    }
    int ref = set_.GetRefIdx();
    if (ref < 0 || ref >= size) ref = 0;
    // The reference has no difference from itself, so focusing it gives a blank image, as does an
    // empty set.
    if (size == 0 || focused == ref) {
        Clear(preview);
        return 1;
    }
    const auto reference = read(ref);
    if (!reference) return 0;
    // A copy: the next read may reuse the temporary image.
    auto held = Work(*reference);
    if (!held) {
        NoMemory();
        return 0;
    }
    Copy(*held, *reference);
    for (int i = 0; i < size; ++i) {
        if (i == ref || !set_.IsUsed(i)) continue;
        const auto frame = read(i);
        if (!frame) continue;
        // Each frame is compared with the held reference and not with the previous result, so the
        // order of frames does not matter.
        aligned(*a, *held, *frame, set_.GetAt(i), CImgComposit::ABS_DIFF, 0.5);
        // The running image keeps the largest difference at each pixel.
        Rows(*b, a.get(), [](float* to, const float* from, int n) {
            // Starting from zero, differences of 3, 8 and 5 at a pixel leave 8.
            for (int x = 0; x < n; ++x) to[x] = std::max(to[x], from[x]);
        });
    }
    Copy(preview, *b);
    return 1;
}

std::string BatchPreview::Title(int mode, const std::string& frameName) {
    const std::string& what = mode == kPreviewAverage      ? LoadString(IDS_METHOD_AVERAGE)
                              : mode == kPreviewDifference ? std::string("差の絶対値")
                                                           : frameName;
    char text[1024];
    // The loaded format has to take two strings, the caption and then the name; a text longer than
    // 1023 bytes is cut.
    std::snprintf(text, sizeof text, LoadString(IDS_PREVIEW_CAPTION_FORMAT).c_str(),
                  LoadString(IDS_PREVIEW_CAPTION).c_str(), what.c_str());
    return text;
}

}  // namespace lumivex::bt
