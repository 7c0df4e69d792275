// Star removal, star separation and dust repair.
#include "qorimg/ImgStarRemoval.h"

#include "../image/ZylCvMat.h"
#include "FilterFrame.h"
#include "UndefinedPixels.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgLevels.h"

#include "qorcim/EnumManager.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
using Method = CImgStarRemoval::StarSeparationMethod;

namespace {

// Registered while the library loads, before any history can name a method.
__attribute__((constructor(102))) void QorImgRegisterStarSeparationMethod() {
    // CreateStars puts the enum value itself into its history parameters, so a new method needs
    // its name added here as well as a branch there.
    lumivex::EnumManager::define<Method>("StarSeparationMethod")
        ->add("SUBTRACT", Method::SUBTRACT)
        .add("UNSCREEN", Method::UNSCREEN);
}

// Zero-mean normal noise of channel 0's deviation over the mask, from
// cv::RNG(12345); zero noise for an empty mask.
cv::Mat GenerateNoise(const cv::Mat& src, const cv::Mat& mask) {
    cv::Mat noise = cv::Mat::zeros(src.size(), src.type());
    // An empty mask offers no pixels to measure, so the noise stays at zero and the caller's
    // addition changes nothing.
    if (cv::countNonZero(mask) == 0) return noise;
    cv::Scalar mean, stddev;
    cv::meanStdDev(src, mean, stddev, mask);
    // The fixed seed makes a repair repeatable: the same pixels and mask give the same noise.
    cv::RNG rng(12345);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0.0), cv::Scalar::all(stddev[0]), false);
    return noise;
}

// The disc average of the radius (every element `weight`, normalised).
cv::Mat ApplyCustomMeanFilter(const cv::Mat& src, float radius, float weight) {
    // The kernel covers the whole part of the radius and the disc test uses the full value. A
    // radius of 2.7 gives a 5x5 kernel without its four corners, 21 elements. Below 1 the kernel
    // is 3x3 with just its centre set, which leaves the matrix as it was.
    const int n = std::max(1, int(radius));
    cv::Mat k = cv::Mat::zeros(2 * n + 1, 2 * n + 1, CV_32F);
    for (int i = 0; i <= 2 * n; ++i)
        for (int j = 0; j <= 2 * n; ++j)
            if (double(float((j - n) * (j - n) + (i - n) * (i - n))) <= double(radius * radius))
                k.at<float>(i, j) = weight;
    const double sum = cv::sum(k)[0];
    // Normalising cancels a positive weight, so 0.5 and 2 give the same average. A weight of 0
    // leaves the kernel at zero, and the output with it.
    if (sum > 0.0) k *= 1.0 / sum;
    cv::Mat out;
    cv::filter2D(src, out, src.depth(), k, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
    return out;
}

// The plane count has to match too: KeepOutside reads the same plane index from both images, and
// CreateStars combines its two matrices element by element.
bool Fits(const CZylImage& dst, const CZylImage* src) {
    return lf::Usable(dst, src) && src->GetWidth() == dst.GetWidth() && src->GetHeight() == dst.GetHeight() &&
           src->GetPlanes() == dst.GetPlanes();
}

// The context's rectangle within the matrix.
cv::Rect AreaOf(const CZylImage& dst, lumivex::ImageProcExecuteContext* context, const cv::Mat& m) {
    // Negative sizes are raised to 0 before the intersection, so callers can test area() > 0 and
    // then index the matrix without leaving it.
    const lf::Rect r = lv::ProcessingRect(dst, context);
    return cv::Rect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())) & cv::Rect(0, 0, m.cols, m.rows);
}

// The destination gets the matrix through the source's level windows.
void WriteBack(CZylImage& dst, const CZylImage& src, const cv::Mat& m) {
    // Writes the whole image, not just the processed rectangle, and closes the progress display.
    lumivex::img::FromCvMat32F(src, m, &dst);
    dst.ShowProgressEnd();
}

// The source's own values outside `kept` (image coordinates), which the
// trip through the display scale and back would round: a repair of a
// rectangle leaves every other pixel as it was.
void KeepOutside(CZylImage& dst, CZylImage& src, const cv::Rect& kept) {
    const int w = dst.GetWidth();
    for (int y = 0; y < dst.GetHeight(); ++y)
        for (int p = 0; p < dst.GetPlanes(); ++p) {
            CVmImage::AutoReleaseHandle sp = src.ScopedHandle(), dp = dst.ScopedHandle();
            const float* s = src.GetImageAdr(0, y, p, CZylImage::ModeReadLock, sp);
            float* d = dst.GetImageAdr(0, y, p, CZylImage::ModeLock, dp);
            // With an empty `kept` this is false for each row, and the whole source is copied
            // back.
            const bool row = y >= kept.y && y < kept.y + kept.height;
            for (int x = 0; x < w; ++x)
                if (!row || x < kept.x || x >= kept.x + kept.width) d[x] = s[x];
        }
}

}  // namespace

// Builds a mask from bright pixels and edges, widens it, then either shows it or fills the masked
// pixels from their surroundings, channel by channel. Pixels outside the context's rectangle keep
// their values in P.
void CImgStarRemoval::RemoveStars(int edgeDetection, int brightnessThreshold, int maskSize, int maskThreshold,
                                  double inpaintRadius, int showMask, int blendMask, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int /*unused*/) {
    if (!Fits(*this, source) || (GetPlanes() != 1 && GetPlanes() != 3)) return;
    lumivex::ImageParameters params;
    params.set("edge_detection", std::int32_t(edgeDetection));
    params.set("brightness_threshold", std::int32_t(brightnessThreshold));
    params.set("mask_size", std::int32_t(maskSize));
    params.set("mask_threshold", std::int32_t(maskThreshold));
    params.set("inpaint_radius", inpaintRadius);
    auto record = lumivex::make_unary_history_committer(this, "star_removal", source, params, context);
    cv::Mat P = lumivex::img::ToCvMat32F(*source);
    // An undefined pixel would spread through the edge filters and the
    // inpainting to the whole image: each is filled from its surroundings
    // for the removal and undefined again in the result.
    const int channels = P.channels();
    // One filler per channel: the samples are interleaved, so each starts at offset c and steps by
    // the channel count. The same objects must serve Fill and Restore, with P's layout unchanged
    // in between.
    std::vector<lumivex::img::UndefinedPixels> undefined(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
        undefined[std::size_t(c)].Fill(P.ptr<float>() + c, P.cols, P.rows, std::ptrdiff_t(P.step1()), channels);
    const cv::Rect area = AreaOf(*this, context, P);
    if (area.area() > 0) {
        // O is a view into P, while split copies the channels. Work on `ch` therefore reaches P
        // only through the copyTo at the end of either branch.
        cv::Mat O = P(area);
        std::vector<cv::Mat> ch;
        cv::split(O, ch);
        cv::Mat N;
        if (ch.size() == 1) {
            N = ch[0];
        } else {
            cv::Mat t;
            // These are the Rec. 601 luma weights in the order blue, green, red. Channel values
            // 0.2, 0.5 and 0.9 give 0.0228 + 0.2935 + 0.2691 = 0.5854.
            cv::addWeighted(ch[0], 0.114, ch[1], 0.587, 0.0, t);
            cv::addWeighted(t, 1.0, ch[2], 0.299, 0.0, N);
        }
        // Two diagonal gradients at right angles to each other. Each kernel sums to 0, so flat
        // ground yields just the added offset of about 0.502 and edges swing to either side of it.
        const float k1[9] = {-1, -1, 0, -1, 0, 1, 0, 1, 1}, k2[9] = {0, -1, -1, 1, 0, -1, 1, 1, 0};
        cv::Mat E1, E2;
        cv::filter2D(N, E1, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(k1)), cv::Point(-1, -1), 0.501960813999176,
                     cv::BORDER_REPLICATE);
        cv::filter2D(N, E2, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(k2)), cv::Point(-1, -1), 0.501960813999176,
                     cv::BORDER_REPLICATE);
        const float bt = float(brightnessThreshold) / 100.0f;
        // Half-width of the band around the offset that counts as no edge. An edgeDetection of 50
        // gives et = 0.251, so responses above 0.753 or below 0.251 are marked; larger settings
        // mark fewer edges.
        const float et = float(edgeDetection) / 100.0f * 0.5019608f;
        const float hi = 0.5019608f + et, lo = 0.5019608f - et;
        // OpenCV comparisons yield 0 or 255 in 8 bits, and the conversion keeps those numbers. The
        // threshold after the dilation brings the marked pixels to 1.0, which the blending and the
        // factor 1 - D need.
        const auto mask = [](const cv::Mat& m) {
            cv::Mat f;
            m.convertTo(f, CV_32F);
            return f;
        };
        cv::Mat Mb = mask(N >= bt), Me1 = mask((E1 > hi) | (E1 < lo)), Me2 = mask((E2 > hi) | (E2 < lo));
        cv::Mat U = cv::max(Mb, cv::max(Me1, Me2));
        // The side is always odd, so the ellipse has a centre pixel: maskSize 3 gives 7. Zero or a
        // negative size gives 1, and the dilation then changes nothing.
        const int side = 2 * std::max(0, maskSize) + 1;
        const cv::Mat S = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side));
        cv::Mat D;
        cv::dilate(U, D, S, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        cv::threshold(D, D, maskThreshold / 100.0, 1.0, cv::THRESH_BINARY);
        if (showMask) {
            cv::Mat Q = D;
            if (ch.size() == 3) cv::merge(std::vector<cv::Mat>{D, D, D}, Q);
            // Under the mask a value of 0.5 becomes 0.4 + 0.2 = 0.6; elsewhere it drops to 0.4.
            if (blendMask) cv::addWeighted(O, 0.8, Q, 0.19999999999999996, 0.0, Q);
            Q.copyTo(P(area));
        } else {
            cv::Mat R, M8;
            // Masked pixels are set to 0 before the inpainting, and M8 marks the same pixels with
            // 255 as those to fill.
            cv::subtract(cv::Scalar::all(1.0), D, R);
            for (cv::Mat& c : ch) cv::multiply(c, R, c);
            D.convertTo(M8, CV_8U, 255.0);
            // cv::inpaint accepts 32-bit float data with one channel only, so the channels are
            // repaired apart and merged afterwards.
            std::vector<cv::Mat> out(ch.size());
            for (std::size_t c = 0; c < ch.size(); ++c)
                cv::inpaint(ch[c], M8, out[c], double(float(inpaintRadius)), cv::INPAINT_NS);
            cv::Mat merged = out[0];
            if (out.size() == 3) cv::merge(out, merged);
            merged.copyTo(P(area));
        }
    }
    for (int c = 0; c < channels; ++c)
        undefined[std::size_t(c)].Restore(P.ptr<float>() + c, std::ptrdiff_t(P.step1()), channels);
    WriteBack(*this, *source, P);
    record.commit();
}

// Derives the stars from an image and its starless version. Outside the rectangle the result keeps
// the values of `image`. An unknown method returns before a history record is made.
void CImgStarRemoval::CreateStars(StarSeparationMethod method, CZylImage* image, CZylImage* starRemoved,
                                  lumivex::ImageProcExecuteContext* context, int finish) {
    if (!Fits(*this, image) || !Fits(*this, starRemoved) || (GetPlanes() != 1 && GetPlanes() != 3)) return;
    if (method != Method::SUBTRACT && method != Method::UNSCREEN) return;
    lumivex::ImageParameters params;
    params.set("method", method);
    auto record = lumivex::make_binary_history_committer(this, "star_separation", image, starRemoved, params, context);
    cv::Mat e = lumivex::img::ToCvMat32F(*image), d = lumivex::img::ToCvMat32F(*starRemoved);
    const cv::Rect area = AreaOf(*this, context, e);
    if (area.area() > 0) {
        const cv::Mat b = e(area), s = d(area);
        cv::Mat c;
        if (method == Method::SUBTRACT) {
            cv::subtract(b, s, c);
            // Where the starless version is brighter, the difference is negative and becomes 0:
            // 0.3 - 0.4 gives 0.
            cv::threshold(c, c, 0.0, 0.0, cv::THRESH_TOZERO);
        } else {
            // Inverts a screen blend: b = 0.8 over s = 0.5 gives 1 - 0.2 / 0.5 = 0.6, and
            // screening 0.6 onto 0.5 returns 0.8. The added 1e-6 keeps the divisor from being 0 at
            // s = 1.
            cv::Mat a, n, q;
            cv::subtract(cv::Scalar::all(1.0), b, a);
            cv::subtract(cv::Scalar::all(1.0), s, n);
            cv::add(n, cv::Scalar::all(1e-6), n);
            cv::divide(a, n, q, 1.0);
            cv::subtract(cv::Scalar::all(1.0), q, c);
        }
        c.copyTo(e(area));
    }
    lumivex::img::FromCvMat32F(*image, e, this);
    // The matrix was converted back against the level windows of `image`, so this image takes over
    // the same windows.
    for (int p = 0; p < GetPlanes(); ++p) (void)SetLevel(p, image->GetLevelMin(p), image->GetLevelMax(p));
    if (finish) ShowProgressEnd();
    record.commit();
}

// Fills the context's rectangle from a margin around it and adds noise measured in that margin, so
// that the patch is not smoother than its surroundings. The plain copy made without a repair
// leaves no history record.
void CImgStarRemoval::RemoveDusts(double radius, double blurRadius, double blurWeight, int repair, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int /*unused*/) {
    if (!Fits(*this, source) || (GetPlanes() != 1 && GetPlanes() != 3)) return;
    cv::Mat g = lumivex::img::ToCvMat32F(*source);
    // Without a rectangle to repair the source is copied, as with repair 0.
    if (!repair || !context || !context->partial()) {
        WriteBack(*this, *source, g);
        return;
    }
    const lf::Rect r = lv::ProcessingRect(*this, context);
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("blur_radius", blurRadius);
    params.set("blur_weight", blurWeight);
    auto record = lumivex::make_unary_history_committer(this, "inpaint", source, params, context);
    // The margin is the radius rounded up. For radius 3, a 10x10 rectangle at (20, 20) gets a
    // 16x16 outer area at (17, 17), and inner becomes 10x10 at (3, 3) in the coordinates of outer.
    // At the image border outer is clipped and inner shifts accordingly.
    const int B = int(std::ceil(float(radius)));
    const cv::Rect outer = cv::Rect(r.left - B, r.top - B, r.Width() + 2 * B, r.Height() + 2 * B) &
                           cv::Rect(0, 0, source->GetWidth(), source->GetHeight()) & cv::Rect(0, 0, g.cols, g.rows);
    const cv::Rect inner =
        cv::Rect(r.left - outer.x, r.top - outer.y, r.Width(), r.Height()) & cv::Rect(0, 0, outer.width, outer.height);
    if (outer.area() > 0 && inner.area() > 0) {
        const cv::Mat f = g(outer);
        std::vector<cv::Mat> fc;
        cv::split(f, fc);
        cv::Mat m = cv::Mat::zeros(outer.size(), CV_8U);
        cv::rectangle(m, inner, cv::Scalar(255), -1, 8, 0);
        std::vector<cv::Mat> out(fc.size());
        for (std::size_t c = 0; c < fc.size(); ++c)
            cv::inpaint(fc[c], m, out[c], double(float(radius)), cv::INPAINT_NS);
        cv::Mat d = out[0];
        if (out.size() > 1) cv::merge(out, d);
        // The reverse of m: 1 in the margin and 0 in the patch, so the deviation is taken from
        // real pixels and not from filled ones. With no margin, GenerateNoise returns zeros.
        cv::Mat v = cv::Mat::ones(outer.size(), CV_8U);
        v(inner).setTo(0);
        cv::Mat s = cv::Mat::zeros(f.size(), f.type());
        f.copyTo(s, v);
        cv::Mat noise = GenerateNoise(s, v);
        // The noise was made at the size of outer and is brought to that of the patch, since the
        // addition below needs equal sizes.
        if (noise.size() != inner.size()) cv::resize(noise, noise, inner.size(), 0, 0, cv::INTER_LINEAR);
        if (blurRadius > 0.0) noise = ApplyCustomMeanFilter(noise, float(blurRadius), float(blurWeight));
        // di shares its pixels with d, so the addition changes d, which is then copied into g.
        cv::Mat di = d(inner);
        cv::add(di, noise, di);
        d.copyTo(g(outer));
    }
    WriteBack(*this, *source, g);
    // Shifts inner back from the coordinates of outer to those of the image. If nothing was
    // repaired the rectangle is empty and KeepOutside brings back the whole source. That call must
    // come after WriteBack, which overwrites each pixel.
    const cv::Rect repaired = outer.area() > 0 && inner.area() > 0 ? inner + outer.tl() : cv::Rect();
    KeepOutside(*this, *source, repaired);
    record.commit();
}
