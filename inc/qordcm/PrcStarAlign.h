// Star alignment by phase-only correlation and the alignment settings.
//
// CPrcStarAlign finds how far (x, y in pixels) and by what angle (degrees)
// an image must be moved to lie on a reference: the rotation by the
// rotation-invariant correlation of log-polar amplitude spectra on a square
// window of side R, the translation by phase-only correlation on a square
// window of side P after the image has been rotated back. R is the largest
// power of two not above max(W, H), P the smallest not below min(W, H)
// (W, H: the larger width and height of the pair), both the rectangle size
// when that is set. The rotation correlation cannot tell a from a +- 180, so
// the shift is measured for both and the stronger peak wins. When an angle
// is wanted, the stars of both grey copies, matched under that estimate,
// refine the angle and the shift (the correlation's angle axis is too
// coarse for a turn of a few hundredths of a degree); without enough
// matching stars the correlation's estimate stands.
//
// CPrcStarAlignContext is a prepared reference: its grey copy, its two
// windows and the two Fourier spectra are made once and reused for every
// frame aligned against it.
//
// Every failure to make an intermediate image (memory included) is told to
// the user with message 7104 through lumivex::ShowMessage and ends the call
// with 0; the results are then untouched, every intermediate image is freed
// and the caller's images never change. A flat image (minimum equal to
// maximum) fails silently in the reference form.
//
// With "DebugImg" set and a document template installed (CQorDoc), the
// reference form shows its intermediate images as new float documents in
// the windows' image memory, levels 0 .. 255: "calcrotA.fts" and
// "calcrotB.fts" (R x R, the log-polar spectra of the reference and of the
// image) and "calcshift.fts" (P x P, the frame's correlation surface). Their
// views are refreshed once the estimate has succeeded. They never change the
// result: it is the one of a run without them.
//
// CPrcAlignSetting holds the choices of the alignment settings dialog.
// The settings live in the sections "PrcStarAlign" and "PrcAlignSetting":
// read when an object is made, written back when it is destroyed.
//
// The Dialog members reach their dialogs through hooks that the user
// interface installs (qordcm's Qt part); without a hook they answer IDCANCEL
// and change nothing.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/Fftd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CZylImage;
class CPrcStarAlignContext;

namespace lumivex::align {
struct StarList;
}

class QORDCM_CORE_EXPORT CPrcStarAlign {
public:
    // Reads "PrcStarAlign" (sky subtraction chosen through "RunPoint").
    CPrcStarAlign();
    CPrcStarAlign(const CPrcStarAlign&) = default;
    CPrcStarAlign& operator=(const CPrcStarAlign&) = default;
    // Writes "Limit", "DebugImg", "BlurR" and "ZeroFill".
    ~CPrcStarAlign();

    // Against a reference image. angle may be null: then no rotation is
    // measured. 1 with the results stored, 0 on failure.
    [[nodiscard]] int CalcBySinglePOC(CZylImage* image, CZylImage* reference, double* x, double* y, double* angle);
    // Against a prepared reference; of this object's settings only the
    // rectangle size and the blur radius apply.
    [[nodiscard]] int CalcBySinglePOC(CZylImage* image, CPrcStarAlignContext& reference, double* x, double* y,
                                      double* angle);

    [[nodiscard]] int GetRectSize() const noexcept { return m_nRectSize; }
    void SetRectSize(int size) noexcept { m_nRectSize = size; }
    [[nodiscard]] int GetSkySubtract() const noexcept { return m_bSkySubtract; }
    void SetSkySubtract(int flag) noexcept { m_bSkySubtract = flag; }

    // The size-limit dialog over the rectangle size; the dialog's result.
    std::int64_t Dialog();

    // Three-way comparisons for qsort: CfPoint records by x, doubles.
    [[nodiscard]] static int CompareXrot(const void* a, const void* b);
    [[nodiscard]] static int CompareAngle(const void* a, const void* b);

    // The settings as read (for callers that show or copy them).
    [[nodiscard]] int GetDebugImg() const noexcept { return m_bDebugImg; }
    [[nodiscard]] double GetBlurR() const noexcept { return m_dBlurR; }
    [[nodiscard]] int GetZeroFill() const noexcept { return m_bZeroFill; }
    [[nodiscard]] int GetUseModeCount() const noexcept { return m_bUseModeCount; }
    [[nodiscard]] double GetUseModeCountStdRatio() const noexcept { return m_dUseModeCountStdRatio; }
    [[nodiscard]] double GetSubtractSkyStdRatio() const noexcept { return m_dSubtractSkyStdRatio; }

private:
    int m_nRectSize = 0;
    int m_bDebugImg = 0;
    double m_dBlurR = -1.0;
    int m_bZeroFill = 0;
    int m_bUseModeCount = 0;
    double m_dUseModeCountStdRatio = 0.0;
    int m_bSkySubtract = 1;
    double m_dSubtractSkyStdRatio = 4.0;
};

class QORDCM_CORE_EXPORT CPrcStarAlignContext {
public:
    // The reference is not owned and must outlive the context.
    explicit CPrcStarAlignContext(CZylImage* reference);
    CPrcStarAlignContext(const CPrcStarAlignContext&) = delete;
    CPrcStarAlignContext& operator=(const CPrcStarAlignContext&) = delete;
    // Writes "ZeroFill".
    ~CPrcStarAlignContext();

    [[nodiscard]] CZylImage* Image() const noexcept { return m_pImage; }
    [[nodiscard]] int GetWidth() const noexcept;
    [[nodiscard]] int GetHeight() const noexcept;

    // The prepared images, owned by the context, made on first request and
    // cached; null on failure (a failed preparation caches nothing).
    // Memory failures of the block store pass as exceptions.
    CZylImage* GrayImage();
    // The rotation window (R x R) and the shift window (P x P) for the pair
    // size width x height and the window side `size`; `fixed` takes the
    // window straight from the grey image without resampling.
    CZylImage* RIPOCImage(int width, int height, int size, int fixed);
    CZylImage* POCImage(int width, int height, int size, int fixed);

    std::unique_ptr<CFftdCache>& RIPOCCache() noexcept { return m_RIPOCCache; }
    std::unique_ptr<CFftdCache>& POCCache() noexcept { return m_POCCache; }
    [[nodiscard]] double ScaleRIPOC() const noexcept { return m_dScaleRIPOC; }
    [[nodiscard]] double ScalePOC() const noexcept { return m_dScalePOC; }
    // The sky level found while the grey image was made (0 until then).
    [[nodiscard]] float GetSkyLevel() const noexcept { return m_fSkyLevel; }
    // The stars found when the grey image was last made (null until then);
    // they outlive the grey image's reset. A context that serves only
    // shifts can do without them (they refine angles).
    [[nodiscard]] const lumivex::align::StarList* Stars() const noexcept { return m_pStars.get(); }
    void SetFindStars(bool find) noexcept { m_bFindStars = find; }

    void SetSkySubtract(int flag, double ratio);
    void SetUseModeCount(int flag, double ratio);
    void SetZeroFill(int flag);
    [[nodiscard]] int GetSkySubtract() const noexcept { return m_bSkySubtract; }
    [[nodiscard]] int GetUseModeCount() const noexcept { return m_bUseModeCount; }
    [[nodiscard]] int GetZeroFill() const noexcept { return m_bZeroFill; }

    // How many times the grey image and the two windows were made: a
    // prepared reference makes each once for any number of frames.
    [[nodiscard]] int GetPreparationCount() const noexcept { return m_nPreparations; }

    // None of these touches the Fourier caches.
    void ResetAll();
    void Reset();
    void ResetGray();
    void ResetRIPOC();
    void ResetPOC();

private:
    CZylImage* m_pImage = nullptr;
    std::unique_ptr<CZylImage> m_pGray;
    std::unique_ptr<CZylImage> m_pRIPOC;
    std::unique_ptr<CZylImage> m_pPOC;
    std::unique_ptr<lumivex::align::StarList> m_pStars;
    bool m_bFindStars = true;
    int m_bSkySubtract = 1;
    double m_dSubtractSkyStdRatio = 4.0;
    int m_bUseModeCount = 0;
    double m_dUseModeCountStdRatio = 0.0;
    float m_fSkyLevel = 0.0f;
    int m_bZeroFill = 0;
    int m_RIPOCKey[4] = {0, 0, 0, 0};
    double m_dScaleRIPOC = 0.0;
    std::unique_ptr<CFftdCache> m_RIPOCCache;
    int m_POCKey[4] = {0, 0, 0, 0};
    double m_dScalePOC = 0.0;
    std::unique_ptr<CFftdCache> m_POCCache;
    int m_nPreparations = 0;
};

class QORDCM_CORE_EXPORT CPrcAlignSetting {
public:
    // Enable flags 0, 1, 1, then the six stored values.
    CPrcAlignSetting();
    CPrcAlignSetting(const CPrcAlignSetting&) = default;
    CPrcAlignSetting& operator=(const CPrcAlignSetting&) = default;
    // Writes the six stored values.
    ~CPrcAlignSetting();

    // save 0 reads, else writes the six values of "PrcAlignSetting".
    void UpdateRegistry(int save);

    [[nodiscard]] int IsRefPos() const noexcept { return m_bRefPos; }
    [[nodiscard]] int GetRefPosRange() const noexcept { return m_nRefPosRange; }
    [[nodiscard]] int GetAutoLimit() const noexcept { return m_nAutoLimit; }
    [[nodiscard]] int IsAutoCalcRotate() const noexcept { return m_bAutoCalcRotate; }
    [[nodiscard]] int GetMatchingGap() const noexcept { return m_nMatchingMaxGap; }
    [[nodiscard]] int IsMatchingCalcSubpixel() const noexcept { return m_bMatchingCalcSubpixel; }
    void SetEnableRefPos(int flag) noexcept { m_bEnableRefPos = flag; }
    void SetEnableAuto(int flag) noexcept { m_bEnableAuto = flag; }
    void SetEnableMatching(int flag) noexcept { m_bEnableMatching = flag; }
    [[nodiscard]] int GetEnableRefPos() const noexcept { return m_bEnableRefPos; }
    [[nodiscard]] int GetEnableAuto() const noexcept { return m_bEnableAuto; }
    [[nodiscard]] int GetEnableMatching() const noexcept { return m_bEnableMatching; }

    // "DialogSkySubtract" of "PrcStarAlign", read at each call (default 1).
    [[nodiscard]] static int GetSkySubtract();

    // The settings dialog over the fields; on IDOK the edited values are
    // taken back. The dialog's result.
    std::int64_t Dialog();

private:
    int m_bRefPos = 0;
    int m_nRefPosRange = 10;
    int m_nAutoLimit = 0;
    int m_bAutoCalcRotate = 1;
    int m_nMatchingMaxGap = 10;
    int m_bMatchingCalcSubpixel = 0;
    int m_bEnableRefPos = 0;
    int m_bEnableAuto = 1;
    int m_bEnableMatching = 1;
};

namespace lumivex {

// The members of the size-limit dialog as its owner hands them over and
// takes them back.
struct StarAlignDialogData {
    int sizeIndex = 0;  // combo index (0 fitted, 1 4096, 2 2048, 3 1024)
    int sizeLimit = 0;  // pixels
};

// The members of the alignment settings dialog.
struct AlignSettingDialogData {
    int refPos = 0;
    int searchRange = 0;
    int sizeIndex = 0;
    int calcRotate = 1;
    int skySubtract = 0;
    int maxGap = 0;
    int subpixel = 0;
    int enableRefPos = 1;
    int enableAuto = 1;
    int enableMatching = 1;
    int sizeLimit = 0;
};

// A modal dialog run over the data: the dialog's result (IDOK 1 takes the
// data back).
using StarAlignDialogHook = std::function<std::int64_t(StarAlignDialogData&)>;
using AlignSettingDialogHook = std::function<std::int64_t(AlignSettingDialogData&)>;

// An empty hook removes the dialog (Dialog then answers IDCANCEL).
QORDCM_CORE_EXPORT void SetStarAlignDialogHook(StarAlignDialogHook hook);
QORDCM_CORE_EXPORT void SetAlignSettingDialogHook(AlignSettingDialogHook hook);

// Message 7104, the alignment's memory message, with %s and the two sizes
// filled in.
QORDCM_CORE_EXPORT std::string StarAlignMemoryMessage(const std::string& fileName, int width, int height);

}  // namespace lumivex
