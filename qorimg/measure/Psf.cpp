// Star widths from half-maximum walks about the peak.
#include "qorimg/Psf.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kBaseSamples = 12;

}  // namespace

PSF::PSF(CZylImage* image) : image_(image) {
    double max = 64.0;
    (void)lumivex::CRegistry::Read("Psf", "Max", 64.0, &max);  // the default stays on failure
    // A width bound not above 0 would reject every star and stop every walk.
    max_ = max > 0.0 ? max : 64.0;
}

double PSF::GetPixelValue(CPoint p, CPoint c, double angle) const {
    if (!image_ || image_->IsEmpty() || image_->GetBitsPixel() != DataTypeReal32) return 0.0;
    const int W = image_->GetWidth(), H = image_->GetHeight(), P = image_->GetPlanes();
    if (P < 1) return 0.0;
    if (angle != 0.0 && !(c.x == -1 && c.y == -1)) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double t = std::atan2(dx, dy) + angle * kPi / 180.0;
        const double x = c.x + r * std::sin(t), y = c.y + r * std::cos(t);
        if (!(x >= 0.0 && x < W && y >= 0.0 && y < H)) return 0.0;
        double sum = 0.0;
        for (int k = 0; k < P; ++k) sum += image_->GetPixelGrayRaw(x, y, k);
        return sum / P;
    }
    if (p.x < 0 || p.x >= W || p.y < 0 || p.y >= H) return 0.0;
    double sum = 0.0;
    int n = 0;
    for (int k = 0; k < P; ++k) {
        const float* v = image_->GetImageAdr(p.x, p.y, k, CZylImage::ModeRead, nullptr);
        if (v) sum += *v, ++n;
    }
    return n ? sum / n : 0.0;
}

CPoint PSF::ClimbToPeak(CPoint p) const {
    if (!image_ || image_->IsEmpty()) return p;
    const int W = image_->GetWidth(), H = image_->GetHeight();
    for (;;) {
        CPoint best = p;
        double v = Value(p.x, p.y);
        for (int x = p.x - 1; x <= p.x + 1; ++x)
            for (int y = p.y - 1; y <= p.y + 1; ++y) {
                if (x < 0 || x >= W || y < 0 || y >= H) continue;
                const double f = Value(x, y);
                if (f > v) v = f, best = CPoint{x, y};
            }
        if (best == p) return p;
        p = best;
    }
}

int PSF::GetBase(CPoint p, double* base) const {
    if (!image_ || image_->IsEmpty() || !base) return 0;
    const int W = image_->GetWidth(), H = image_->GetHeight();
    const double P = Value(p.x, p.y);
    std::vector<double> s;
    // Each direction descends from the peak until the profile rises again
    // (or the border is reached) and samples beyond, after a gap of one.
    const auto walk = [&](int start, int step, int limit, bool alongX) {
        const auto at = [&](int i) { return alongX ? Value(i, p.y) : Value(p.x, i); };
        double prev = P;
        int i = start;
        if (step < 0)
            while (i > 0) {
                const double v = at(i);
                if (v > prev) break;
                prev = v, --i;
            }
        else
            while (i < limit) {
                const double v = at(i);
                if (v > prev) break;
                prev = v, ++i;
            }
        // A walk that runs to the border without the profile rising has
        // descended onto the sky all the way (a star on a smooth, noiseless
        // background): the border pixel it ends on is that sky. Without it
        // such a star has no base and cannot be measured at all.
        if (step < 0 ? i == 0 && start >= 0 : i == limit && start < limit) s.push_back(at(step < 0 ? 0 : limit - 1));
        int n = 0;
        for (int j = i + 2 * step; n < kBaseSamples && (step < 0 ? j >= 0 : j < limit); j += step, ++n)
            s.push_back(at(j));
    };
    walk(p.x - 1, -1, W, true);
    walk(p.x + 1, 1, W, true);
    walk(p.y - 1, -1, H, false);
    walk(p.y + 1, 1, H, false);
    if (s.empty()) return 0;
    std::sort(s.begin(), s.end());
    *base = s[s.size() / 2];
    return 1;
}

int PSF::GetFWHMXY(CPoint p, double base, double* left, double* right, double* upper, double* lower,
                   double angle) const {
    if (!image_ || image_->IsEmpty()) return 0;
    const int W = image_->GetWidth(), H = image_->GetHeight();
    const int maxSteps = int(max_);
    const double half = (Value(p.x, p.y) + base) * 0.5;
    if (p.x <= 0) return 0;

    int x = p.x - 1, steps = 0;
    double f = 0.0;
    for (;;) {
        f = Value(x, p.y, p, angle);
        if (f <= half) break;
        --x, ++steps;
        if (steps > maxSteps || x < 0) return 0;
    }
    const double xl = x + (half - f) / (Value(x + 1, p.y, p, angle) - f);

    x = p.x + 1, steps = 0;
    for (; x < W; ++x) {
        f = Value(x, p.y, p, angle);
        if (f <= half) break;
        if (++steps > maxSteps) return 0;
    }
    if (x >= W) return 0;
    const double xr = x - (half - f) / (Value(x - 1, p.y, p, angle) - f);

    if (p.y - 1 < 0) return 0;
    int y = p.y - 1;
    steps = 0;
    for (;;) {
        f = Value(p.x, y, p, angle);
        if (f <= half) break;
        --y, ++steps;
        if (steps > maxSteps || y < 0) return 0;
    }
    const double yu = y + (half - f) / (Value(p.x, y + 1, p, angle) - f);

    y = p.y + 1, steps = 0;
    for (; y < H; ++y) {
        f = Value(p.x, y, p, angle);
        if (f <= half) break;
        if (++steps > maxSteps) return 0;
    }
    if (y >= H) return 0;
    const double yd = y - (half - f) / (Value(p.x, y - 1, p, angle) - f);

    *left = p.x - xl, *right = xr - p.x, *upper = p.y - yu, *lower = yd - p.y;
    return 1;
}

int PSF::GetFWHMXY(CPoint point, double* left, double* right, double* upper, double* lower, CPoint* peakOut) const {
    const CPoint peak = ClimbToPeak(point);
    double base = 0.0;
    if (!GetBase(peak, &base) || Value(peak.x, peak.y) <= base) return 0;
    double l0, r0, u0, d0, l45, r45, u45, d45;
    if (!GetFWHMXY(peak, base, &l0, &r0, &u0, &d0, 0.0) || !GetFWHMXY(peak, base, &l45, &r45, &u45, &d45, 45.0))
        return 0;
    const double ratio0 = std::max(l0 + r0, u0 + d0) / std::min(l0 + r0, u0 + d0);
    const double ratio45 = std::max(l45 + r45, u45 + d45) / std::min(l45 + r45, u45 + d45);
    if (ratio0 > ratio45)
        *left = l0, *right = r0, *upper = u0, *lower = d0;
    else
        *left = l45, *right = r45, *upper = u45, *lower = d45;
    if (peakOut) *peakOut = peak;
    return 1;
}

int PSF::GetFWHM(CPoint peak, double base, double* fwhm) const {
    double l, r, u, d;
    if (!GetFWHMXY(peak, base, &l, &r, &u, &d, 0.0)) return 0;
    *fwhm = ((l + r) + (u + d)) * 0.5;
    return 1;
}

int PSF::Add(CPoint point) {
    const CPoint peak = ClimbToPeak(point);
    double base = 0.0, fwhm = 0.0;
    if (!GetBase(peak, &base) || Value(peak.x, peak.y) <= base || !GetFWHM(peak, base, &fwhm)) return 0;
    if (fwhm < 0.0 || fwhm >= max_) return 0;
    widths_.push_back(FwhmToPsf(fwhm));
    return 1;
}

int PSF::GetMeanPSF(double* sigma) const {
    if (widths_.empty() || !sigma) return 0;
    double sum = 0.0;
    for (const double w : widths_) sum += w;
    const double mean = sum / double(widths_.size());
    if (!(mean > 1e-6 && mean < max_)) return 0;
    *sigma = mean;
    return 1;
}

int PSF::GetMedianPSF(double* sigma) {
    if (widths_.empty() || !sigma) return 0;
    std::sort(widths_.begin(), widths_.end());
    const double median = widths_[widths_.size() / 2];
    if (!(median > 1e-6 && median < max_)) return 0;
    *sigma = median;
    return 1;
}

int PSF::GetMeanFWHM(double* fwhm) const {
    double sigma = 0.0;
    const int ok = GetMeanPSF(&sigma);
    if (fwhm) *fwhm = PsfToFwhm(ok ? sigma : 0.0);
    return ok;
}

int PSF::GetMedianFWHM(double* fwhm) {
    double sigma = 0.0;
    const int ok = GetMedianPSF(&sigma);
    if (fwhm) *fwhm = PsfToFwhm(ok ? sigma : 0.0);
    return ok;
}
