// Fixtures of the deconvolution tests: images with given pixels, a progress
// window that records captions and percentages and can ask the user's cancel
// at a chosen report, a recorder of the library's messages, and synthetic
// star fields blurred by a known Gaussian.
#pragma once

#include "ZylTestSupport.h"
#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace deconvtest {

class RecordingSink : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        if (w == lumivex::PROGRESS_BEGIN) {
            const char* text = reinterpret_cast<const char*>(l);
            captions.emplace_back(text ? text : "");
        }
        if (w != lumivex::PROGRESS_POS) return 0;
        posts.emplace_back(int(captions.size()) - 1, int(l));
        if (cancelAt >= 0 && int(posts.size()) - 1 == cancelAt && !cancelled) {
            cancelled = true;
            lumivex::EscapeMonitor::request();
        }
        return 0;
    }
    void Attach(CZylImage& image) { image.SetProgressHandle(handle()); }
    void Flush() { lumivex::msg::dispatch_messages(); }

    std::vector<std::string> captions;
    std::vector<std::pair<int, int>> posts;  // (caption index, percentage)
    int cancelAt = -1;
    bool cancelled = false;
};

// Collects UiNotifier messages for the life of the object.
struct MessageLog {
    std::vector<std::pair<std::string, int>> messages;
    MessageLog() {
        lumivex::UiNotifier::SetMessageHook([this](const std::string& t, int icon) { messages.emplace_back(t, icon); });
    }
    ~MessageLog() { lumivex::UiNotifier::SetMessageHook({}); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
};

template <class T>
std::unique_ptr<T> MakeImage(const std::shared_ptr<CVmManager>& manager, const std::vector<float>& v, int W, int H,
                             int planes) {
    auto im = std::make_unique<T>();
    CZylImage shape(manager, DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    zyltest::Write(*im, v);
    return im;
}

// Circular blur of a W x H plane by a normalised Gaussian of sigma, in
// double and separably (the Gaussian is separable on the torus as well).
inline std::vector<double> CircularBlur(const std::vector<double>& v, int W, int H, double sigma) {
    const int r = int(std::ceil(sigma * 6));
    std::vector<double> k(std::size_t(2 * r + 1));
    double s = 0;
    for (int i = -r; i <= r; ++i) s += k[std::size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (auto& x : k) x /= s;
    std::vector<double> tmp(v.size()), out(v.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double a = 0;
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * v[std::size_t(y) * W + ((x - i) % W + W) % W];
            tmp[std::size_t(y) * W + x] = a;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double a = 0;
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * tmp[std::size_t(((y - i) % H + H) % H) * W + x];
            out[std::size_t(y) * W + x] = a;
        }
    return out;
}

struct StarField {
    std::vector<float> truth, blurred;
};

// Point-like stars (sigma 0.7) of random flux on an offset, blurred
// circularly by sigma, with the noise of a CCD of gain adu (electrons per
// unit) and read-out noise ron (electrons): variance b / adu + (ron / adu)^2.
inline StarField MakeStarField(int W, int H, int stars, double offset, double blurSigma, double adu, double ron,
                               unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> px(8.0, W - 8.0), py(8.0, H - 8.0), flux(2000.0, 20000.0);
    std::normal_distribution<double> n(0.0, 1.0);
    std::vector<double> t(std::size_t(W) * H, offset);
    for (int s = 0; s < stars; ++s) {
        const double cx = px(rng), cy = py(rng), f = flux(rng), ss = 0.7;
        for (int y = int(cy) - 5; y <= int(cy) + 5; ++y)
            for (int x = int(cx) - 5; x <= int(cx) + 5; ++x)
                t[std::size_t(y) * W + x] +=
                    f / (2 * M_PI * ss * ss) * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * ss * ss));
    }
    const auto b = CircularBlur(t, W, H, blurSigma);
    StarField out;
    out.truth.assign(t.begin(), t.end());
    out.blurred.resize(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        out.blurred[i] = float(b[i] + n(rng) * std::sqrt(std::max(b[i], 0.0) / adu + ron * ron / (adu * adu)));
    return out;
}

inline double Rms(const std::vector<float>& a, const std::vector<float>& b, int W, int H, int margin) {
    double s = 0;
    long count = 0;
    for (int y = margin; y < H - margin; ++y)
        for (int x = margin; x < W - margin; ++x) {
            const double d = double(a[std::size_t(y) * W + x]) - b[std::size_t(y) * W + x];
            s += d * d;
            ++count;
        }
    return std::sqrt(s / double(count));
}

}  // namespace deconvtest
