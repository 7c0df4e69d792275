// Colour conversions, the monitor gamma set and the quicksorts.
#include "qorimg/ZylColor.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kWhite = 5.6508;  // the matrix applied to R = G = B = 1
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.29;
constexpr double kSlope = 7.78;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : kSlope * t + 16.0 / 116.0; }

}  // namespace

void CColor::RgbToXyz(double r, double g, double b) {
    const double m = (r + g + b) / 3.0;
    const double e = m >= 1e-7 ? std::pow(m, 2.2 - 1.0) : 1.0;
    m_R = e * r;
    m_G = e * g;
    m_B = e * b;
    m_X = 2.7689 * m_R + 1.7517 * m_G + 1.1302 * m_B;
    m_Y = m_R + 4.5907 * m_G + 0.0601 * m_B;
    m_Z = 0.0565 * m_G + 5.5943 * m_B;
}

void CColor::XyzToRgb(double x, double y, double z) {
    m_X = x;
    m_Y = y;
    m_Z = z;
    double B = (0.0565 * (x - 2.7689 * y) + 10.95948923 * z) / 61.365124684103996;
    double G = (z - 5.5943 * B) / 0.0565;
    double R = y - 4.5907 * G - 0.0601 * B;
    R = std::max(R, 0.0);
    G = std::max(G, 0.0);
    B = std::max(B, 0.0);
    const double m = (R + G + B) / 3.0;
    const double g = m >= 1e-7 ? std::pow(m, 1.0 / 2.2 - 1.0) : 1.0;
    m_R = g * R;
    m_G = g * G;
    m_B = g * B;
}

void CColor::RgbToLab(double r, double g, double b) {
    m_R = r;
    m_G = g;
    m_B = b;
    RgbToXyz(r, g, b);
    const double x = m_X / kWhite, y = m_Y / kWhite, z = m_Z / kWhite;
    m_L = y > kEpsilon ? 116.0 * std::cbrt(y) - 16.0 : kKappa * y;
    m_a = 500.0 * (LabF(x) - LabF(y));
    m_b = 200.0 * (LabF(y) - LabF(z));
}

void CColor::LabToRgb(double l, double a, double b) {
    m_L = l;
    m_a = a;
    m_b = b;
    LabToRgb();
}

void CColor::LabToRgb() {
    const double y = m_L > kKappa * kEpsilon ? std::pow((m_L + 16.0) / 116.0, 3) : m_L / kKappa;
    const double fy = y > kEpsilon ? std::cbrt(y) : kSlope * y + 16.0 / 116.0;
    const double fx = m_a / 500.0 + fy;
    const double fz = fy - m_b / 200.0;
    const double t0 = std::cbrt(kEpsilon);
    const double x = fx > t0 ? fx * fx * fx : (fx - 16.0 / 116.0) / kSlope;
    const double z = fz > t0 ? fz * fz * fz : (fz - 16.0 / 116.0) / kSlope;
    XyzToRgb(kWhite * x, kWhite * y, kWhite * z);
}

// --- CGamma ---

CGamma::CGamma() { Calc(); }

void CGamma::Calc() {
    const int n = m_nTableSize;
    for (int c = 0; c < 3; ++c) {
        auto& table = m_Table[static_cast<std::size_t>(c)];
        table.assign(static_cast<std::size_t>(n), 0.0);
        const double exponent = m_fGamma * m_fColor[c];
        for (int i = 0; i < n; ++i) {
            const double t = std::clamp(std::pow(double(i) / double(n - 1), exponent), 0.0, 1.0);
            table[static_cast<std::size_t>(i)] =
                double(static_cast<long long>(t * (m_fWhite[c] - m_fBlack[c]) + m_fBlack[c]));
        }
    }
}

void CGamma::Init() {
    m_fGamma = 1.0;
    m_fColor = {1.0, 1.0, 1.0};
    m_fBlack = {0.0, 0.0, 0.0};
    m_fWhite = {255.0, 255.0, 255.0};
    Calc();
}

double CGamma::Convert(double v, int colour) const noexcept {
    // Truncation toward zero, then the clamp (NaN reads entry 0).
    const double t = std::trunc(v);
    const int i = t >= 255.0 ? 255 : (t > 0.0 ? static_cast<int>(t) : 0);
    return m_Table[static_cast<std::size_t>(colour)][static_cast<std::size_t>(i)];
}

bool CGamma::IsPure() const noexcept {
    for (int c = 0; c < 3; ++c)
        if (m_fColor[c] != 1.0 || m_fBlack[c] != 0.0 || m_fWhite[c] - m_fBlack[c] != 255.0) return false;
    return true;
}

namespace {
constexpr const char* kSection = "Gamma";
constexpr const char* kNames[10] = {"Gray",     "Red",     "Green",  "Blue",     "RedMIN",
                                    "GreenMIN", "BlueMIN", "RedMAX", "GreenMAX", "BlueMAX"};
}  // namespace

void CGamma::Load() {
    using lumivex::CRegistry;
    double* targets[10] = {&m_fGamma,    &m_fColor[0], &m_fColor[1], &m_fColor[2], &m_fBlack[0],
                           &m_fBlack[1], &m_fBlack[2], &m_fWhite[0], &m_fWhite[1], &m_fWhite[2]};
    const double defaults[10] = {1, 1, 1, 1, 0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 10; ++i) CRegistry::Read(kSection, kNames[i], defaults[i], targets[i]);
    CRegistry::Read(kSection, "ON", 0, &m_bOn, CRegistry::TYPE_BOOL);
    Calc();
}

void CGamma::Save() const {
    using lumivex::CRegistry;
    // Save has no result to give: a write the store refuses leaves the
    // stored set as it was, and the next Load reads that set.
    if (m_bOn) {
        const double values[10] = {m_fGamma,    m_fColor[0], m_fColor[1], m_fColor[2], m_fBlack[0],
                                   m_fBlack[1], m_fBlack[2], m_fWhite[0], m_fWhite[1], m_fWhite[2]};
        for (int i = 0; i < 10; ++i) (void)CRegistry::Write(kSection, kNames[i], values[i]);
    }
    (void)CRegistry::Write(kSection, "ON", m_bOn, CRegistry::TYPE_BOOL);
}

// --- QuickSort ---

namespace {

template <class T>
void QuickSortImpl(T* values, int first, int last) {
    while (first < last) {
        // The element after the middle is the pivot.
        const T pivot = values[(first + last) / 2 + 1];
        int i = first, j = last;
        for (;;) {
            while (values[i] < pivot) ++i;
            while (values[j] > pivot) --j;
            if (i >= j) break;
            std::swap(values[i], values[j]);
            ++i;
            --j;
        }
        if (first < i - 1) QuickSortImpl(values, first, i - 1);
        first = j + 1;
    }
}

}  // namespace

void QuickSort(float* values, int first, int last) { QuickSortImpl(values, first, last); }

void QuickSort(double* values, int first, int last) { QuickSortImpl(values, first, last); }
