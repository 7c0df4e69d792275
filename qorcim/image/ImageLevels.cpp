// Display levels: per plane a minimum, a maximum, their difference and a
// gamma, in physical values.
#include "qorcim/Image.h"

#include <tuple>

namespace {

// Keeps the maximum above the minimum (unless a value is NaN or minimum + 1
// rounds back to the minimum) and the range equal to their difference.
void Raise(double& min, double& max, double& range) noexcept {
    if (max - min <= 0) max = min + 1;
    range = max - min;
}

bool Allocated(const CImage& image) noexcept {
    return !image.GetLevelMin().empty() && !image.GetLevelMax().empty() && !image.GetLevelRange().empty() &&
           !image.GetLevelGamma().empty();
}

// A plane the level arrays hold (they are allocated for the image's planes;
// a three-plane level set sent to a monochrome image names planes it lacks).
bool Holds(const CImage& image, int plane) noexcept {
    return plane >= 0 && static_cast<std::size_t>(plane) < image.GetLevelMin().size() &&
           static_cast<std::size_t>(plane) < image.GetLevelMax().size() &&
           static_cast<std::size_t>(plane) < image.GetLevelRange().size() &&
           static_cast<std::size_t>(plane) < image.GetLevelGamma().size();
}

}  // namespace

bool CImage::AllocLevel() {
    m_LevelMin.clear();
    m_LevelMax.clear();
    m_LevelRange.clear();
    m_LevelGamma.clear();
    const std::size_t n = GetPlanes() > 0 ? static_cast<std::size_t>(GetPlanes()) : 0;
    m_LevelMin.resize(n, 0.0);
    m_LevelMax.resize(n, 1.0);
    m_LevelRange.resize(n, 1.0);
    m_LevelGamma.resize(n, 1.0);
    return true;
}

bool CImage::SetDefaultLevel() {
    AllocLevel();
    for (int p = 0; p < GetPlanes(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        std::tie(m_LevelMin[i], m_LevelMax[i]) = GetMinMax(p);
        m_LevelGamma[i] = 1.0;
        Raise(m_LevelMin[i], m_LevelMax[i], m_LevelRange[i]);
    }
    return true;
}

bool CImage::SetLevel(int plane, double min, double max) {
    if (!Allocated(*this)) AllocLevel();
    if (!Holds(*this, plane)) return false;
    const auto i = static_cast<std::size_t>(plane);
    m_LevelMin[i] = min;
    m_LevelMax[i] = max;
    Raise(m_LevelMin[i], m_LevelMax[i], m_LevelRange[i]);
    return true;
}

bool CImage::SetLevel(int plane, double min, double max, double gamma) {
    if (!SetLevel(plane, min, max)) return false;
    m_LevelGamma[static_cast<std::size_t>(plane)] = gamma;
    return true;
}

bool CImage::SetLevelMin(int plane, double min) {
    if (!Allocated(*this)) AllocLevel();
    if (!Holds(*this, plane)) return false;
    const auto i = static_cast<std::size_t>(plane);
    m_LevelMin[i] = min;
    Raise(m_LevelMin[i], m_LevelMax[i], m_LevelRange[i]);
    return true;
}

bool CImage::SetLevelMax(int plane, double max) {
    if (!Allocated(*this)) AllocLevel();
    if (!Holds(*this, plane)) return false;
    const auto i = static_cast<std::size_t>(plane);
    m_LevelMax[i] = max;
    Raise(m_LevelMin[i], m_LevelMax[i], m_LevelRange[i]);
    return true;
}

bool CImage::SetLevelGmm(int plane, double gamma) {
    if (!Allocated(*this)) AllocLevel();
    if (!Holds(*this, plane)) return false;
    m_LevelGamma[static_cast<std::size_t>(plane)] = gamma;
    return true;
}
