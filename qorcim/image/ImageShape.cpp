// Plane-count and size changes: the pixel store is replaced by one of the
// new shape under the same manager; pixel values are not carried over.
#include "qorcim/Image.h"

#include "qorcim/LumivexException.h"

#include <new>
#include <utility>

bool CImage::ChangePlanes(int planes, const ProgressPtr& progress) {
    // A 2-D image counts as one plane whatever m_Axes[2] holds. An unchanged count succeeds even
    // without a pixel store.
    if (m_nDimension == 2 ? planes == 1 : planes == GetPlanes()) return true;
    // Without pixels there is no manager to allocate from.
    if (!m_pVmImage) return false;

    const int dimension = m_nDimension;
    const Axes axes = m_Axes;
    std::vector<double> levelMin = m_LevelMin;
    std::vector<double> levelMax = m_LevelMax;
    std::vector<double> levelRange = m_LevelRange;
    std::vector<double> levelGamma = m_LevelGamma;

    // The old shape goes with the old pixels, which stay on failure.
    const auto restore = [&] {
        // Moves the saved vectors back, so it can serve only once per call; each catch branch runs
        // it a single time.
        m_nDimension = dimension;
        m_Axes = axes;
        m_LevelMin = std::move(levelMin);
        m_LevelMax = std::move(levelMax);
        m_LevelRange = std::move(levelRange);
        m_LevelGamma = std::move(levelGamma);
    };

    // The shape changes before the new store exists, so every failure from here to the swap has to
    // go through restore().
    m_Axes[2] = planes;
    m_nDimension = planes == 1 ? 2 : 3;
    std::unique_ptr<CVmImage> store;
    try {
        // Built beside the old store, whose manager it shares, so both exist until the swap.
        store = std::make_unique<CVmImage>(m_pVmImage->VmManager(), StoreBits(m_BitsPixel), GetWidth(), GetHeight(),
                                           planes, progress);
        const auto n = static_cast<std::size_t>(planes);
        // Display levels restart at 0 to 1 with gamma 1, one entry per plane. These allocations
        // can also throw; they stay inside the try so that the old levels return.
        m_LevelMin.assign(n, 0.0);
        m_LevelMax.assign(n, 1.0);
        m_LevelRange.assign(n, 1.0);
        m_LevelGamma.assign(n, 1.0);
    } catch (const std::bad_alloc&) {
        restore();
        return false;
    } catch (...) {
        restore();
        throw;
    }
    // Nothing after the try can throw: the move only frees the old pixels.
    m_pVmImage = std::move(store);
    return true;
}

bool CImage::ChangePlanes(int planes, ProgressTarget target, const char* caption) {
    return ChangePlanes(planes, MakeProgress(target, caption));
}

// Unlike ChangePlanes, this needs no rollback, because m_Axes is written only once the new store
// stands. Only CVmMemoryAllocationError becomes false; other exceptions pass through with the
// image unchanged.
bool CImage::ChangeSize(int width, int height, const ProgressPtr& progress) {
    if (width == GetWidth() && height == GetHeight()) return true;
    if (!m_pVmImage) return false;

    std::unique_ptr<CVmImage> store;
    try {
        store = std::make_unique<CVmImage>(m_pVmImage->VmManager(), StoreBits(m_BitsPixel), width, height, GetPlanes(),
                                           progress);
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return false;
    }
    m_Axes[0] = width;
    m_Axes[1] = height;
    m_pVmImage = std::move(store);
    // Runs after the swap with the new size, and is skipped when either side is not positive.
    if (width > 0 && height > 0) CreateHistogramCull(width, height);
    return true;
}

bool CImage::ChangeSize(int width, int height, ProgressTarget target, const char* caption) {
    return ChangeSize(width, height, MakeProgress(target, caption));
}
