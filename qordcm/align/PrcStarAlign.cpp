#include "qordcm/PrcStarAlign.h"

#include "AlignSupport.h"
#include "StarRefine.h"

#include "qorcim/LumivexException.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <utility>

using lumivex::CRegistry;

namespace {

constexpr const char* kSection = "PrcStarAlign";

// A step that could not make its image: the size the message names.
struct StepFailure {
    int width;
    int height;
};

int ReadInt(const char* name, int def, int type) {
    int value = def;
    (void)CRegistry::Read(kSection, name, def, &value, type);  // the default stays when the value is missing
    return value;
}

double ReadDouble(const char* name, double def) {
    double value = def;
    (void)CRegistry::Read(kSection, name, def, &value);  // the default stays when the value is missing
    return value;
}

// "RunPoint" names the switch of the caller that runs the alignment: the
// stacking panel (1) or the stacking dialog (2); any other caller subtracts.
int ReadSkySubtract() {
    const int runPoint = ReadInt("RunPoint", -1, CRegistry::TYPE_INT);
    if (runPoint == 1) return ReadInt("PanelSkySubtract", 1, CRegistry::TYPE_BOOL);
    if (runPoint == 2) return ReadInt("DialogSkySubtract", 1, CRegistry::TYPE_BOOL);
    return 1;
}

void Report(const std::string& fileName, int width, int height) {
    (void)lumivex::ShowMessage(lumivex::StarAlignMemoryMessage(fileName, width, height),
                               lumivex::MB_OK);  // a plain notice: its answer changes nothing
}

// Every document image is float, and the windows are read as float: an
// image of another pixel type is refused rather than read past its rows.
bool IsAlignable(const CZylImage& image) { return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32; }

// Images too small for the smallest window give no estimate; the rotation
// window matters only when an angle is wanted.
bool WindowsFit(int shiftSize, int rotationSize, bool rotation) {
    return shiftSize >= lumivex::align::kMinWindowSize && (!rotation || rotationSize >= lumivex::align::kMinWindowSize);
}

// The shift and rotation window sides of a pair of images under the
// stored rectangle setting; false when they are too small to estimate.
struct WindowPlan {
    int W = 0, H = 0;  // the pair's common canvas
    int P = 0, R = 0;
    int fixed = 0;  // a rectangle size was set rather than fitted
};
bool PlanWindows(const CZylImage& image, const CZylImage& reference, int rectSetting, bool rotation, WindowPlan& plan) {
    plan.W = std::max(image.GetWidth(), reference.GetWidth());
    plan.H = std::max(image.GetHeight(), reference.GetHeight());
    const int rectSize = lumivex::align::UsableRectSize(rectSetting);
    lumivex::align::WorkingSizes(plan.W, plan.H, rectSize, plan.P, plan.R);
    plan.fixed = rectSize != 0;
    return WindowsFit(plan.P, plan.R, rotation);
}

using lumivex::align::SkyChoice;

// The grey working copy with the sky treatment; null for a flat image.
// `stars` receives the stars of the copy as it is before the treatment,
// which lifts the sky around them to its threshold.
std::unique_ptr<CZylImage> MakeGray(CZylImage& source, const SkyChoice& sky, bool limitToHeadroom, float& skyLevel,
                                    std::vector<lumivex::align::Star>* stars = nullptr) {
    auto gray = std::make_unique<CImgAutoLevel>();
    if (!gray->Create(source)) throw StepFailure{source.GetWidth(), source.GetHeight()};
    if (source.GetDimension() <= 2) {
        if (!gray->CopyImage(source, CZylImage::ProgressTarget{}, nullptr))
            throw StepFailure{source.GetWidth(), source.GetHeight()};
    } else if (!gray->ToGray(&source, 1)) {
        throw StepFailure{source.GetWidth(), source.GetHeight()};
    }
    const auto [minimum, maximum, mean] = gray->GetMinMaxAvr(0);
    (void)mean;
    if (minimum == maximum) return nullptr;
    if (stars) *stars = lumivex::align::FindStars(*gray);

    float level = 0.0f;
    if (sky.subtract) {
        const double range = maximum - minimum;
        const bool coarse = range > 0 && std::log2(range) <= 20.0;
        const double mode = std::get<2>(coarse ? gray->GetMinMaxMode(0, 256, 128) : gray->GetMinMaxMode(0, 1024, 512));
        level = float(mode);
        double sigma = 0.0;
        gray->GetLevelDoubleRangeStd(0.0f, level, sigma, 0, 0, nullptr);
        double threshold = sigma * sky.subtractRatio;
        CImgCalculation::Run(*gray, double(level), CImgCalculation::SUB, 1, gray.get(), nullptr, 0);
        if (limitToHeadroom) {
            // A noisy sky must not lift the faint stars' pixels flat.
            const double headroom = maximum - double(level);
            if (threshold > headroom) {
                threshold /= 2.0;
                if (threshold > headroom) threshold = headroom / 2.0;
            }
        }
        gray->ThresholdLessThan(0, float(threshold), float(threshold));
    } else if (sky.modeCount) {
        float mode = 0.0f;
        gray->GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
        double clip = mode;
        if (sky.modeRatio != 0.0) {
            double sigma = 0.0;
            gray->GetLevelDoubleRangeStd(0.0f, mode, sigma, 0, 0, nullptr);
            clip += sigma * sky.modeRatio;
        }
        if (clip < gray->GetLevelMin(0))
            clip = gray->GetLevelMin(0);
        else if (clip > gray->GetLevelMax(0))
            clip = gray->GetLevelMax(0);
        level = float(clip);
        gray->ThresholdLessThan(0, level, level);
    }
    skyLevel = level;
    return gray;
}

std::unique_ptr<CZylImage> Canvas(CZylImage& source, int width, int height, float colour) {
    auto canvas = std::make_unique<CImgResize>();
    if (!canvas->Create(source) || !canvas->Do(width, height, CImgResize::CENTER_CENTER, &colour, &source, 0))
        throw StepFailure{width, height};
    return canvas;
}

std::unique_ptr<CZylImage> Resample(CZylImage& source, int width, int height) {
    auto resampled = std::make_unique<CImgResolution>();
    if (!resampled->Create(source) || !resampled->Do(&source, width, height, 0)) throw StepFailure{width, height};
    return resampled;
}

}  // namespace

namespace lumivex::align {

std::unique_ptr<CZylImage> MakeGrayImage(CZylImage& source, const SkyChoice& sky, bool limitToHeadroom,
                                         float& skyLevel) {
    try {
        return MakeGray(source, sky, limitToHeadroom, skyLevel);
    } catch (const StepFailure&) {
        return nullptr;
    }
}

WindowPlan PlanWindow(bool rotation, int width, int height, int size, int fixed) {
    WindowPlan plan;
    plan.size = size;
    if (fixed || (rotation ? std::max(width, height) : std::min(width, height)) == size) return plan;
    plan.resample = true;
    if (rotation) {
        if (width > height) {
            plan.width = size;
            plan.height = int(double(height) * size / width + 0.5);
            plan.scale = double(size) / width;
        } else {
            plan.width = int(double(size) / height * width + 0.5);
            plan.height = size;
            plan.scale = double(size) / height;
        }
    } else if (width < height) {
        plan.scale = double(size) / width;
        plan.width = size;
        plan.height = int(height * plan.scale + 0.5);
    } else {
        plan.scale = double(size) / height;
        plan.width = int(width * plan.scale + 0.5);
        plan.height = size;
    }
    return plan;
}

void WorkingSizes(int width, int height, int rectSize, int& shiftSize, int& rotationSize) {
    if (rectSize != 0) {
        shiftSize = rotationSize = rectSize;
        return;
    }
    shiftSize = CFftd::GetCeilPowerOf2(std::min(width, height));
    rotationSize = CFftd::GetFloorPowerOf2(std::max(width, height));
}

int UsableRectSize(int rectSize) { return rectSize >= kMinWindowSize ? rectSize : 0; }

double HalfTurn(double angle) { return angle > 0 ? angle - 180.0 : angle + 180.0; }

}  // namespace lumivex::align

namespace {

struct Window {
    std::unique_ptr<CZylImage> image;
    double scale = 1.0;
};

// A square correlation window of the grey image for the pair size
// width x height; firstColour fills the pair-sized canvas of a resampled
// window, colour the square one.
Window MakeWindow(CZylImage& gray, bool rotation, int width, int height, int size, int fixed, float firstColour,
                  float colour, int zeroFill) {
    const lumivex::align::WindowPlan plan = lumivex::align::PlanWindow(rotation, width, height, size, fixed);
    Window window;
    window.scale = plan.scale;
    if (!plan.resample) {
        window.image = Canvas(gray, size, size, colour);
    } else {
        // A grey image of the pair size already is its own canvas.
        std::unique_ptr<CZylImage> paired;
        if (gray.GetWidth() != width || gray.GetHeight() != height) paired = Canvas(gray, width, height, firstColour);
        auto scaled = Resample(paired ? *paired : gray, plan.width, plan.height);
        paired.reset();
        window.image = Canvas(*scaled, size, size, colour);
    }
    if (zeroFill) {
        // Pixels at the window's level limits carry no star signal, only
        // the canvas and the saturated cores.
        auto cut = std::make_unique<CImgCutOff>();
        if (!cut->Create(*window.image)) throw StepFailure{size, size};
        cut->Do(window.image.get(), 0.0f, 0.0f, nullptr, 0);
        window.image = std::move(cut);
    }
    return window;
}

// The image's shift window turned back by the measured angle; null when
// there is nothing to turn, and the window itself serves as its copy.
std::unique_ptr<CZylImage> BackRotate(CZylImage& shiftWindow, const double* angle) {
    if (angle) {
        shiftWindow.ClearStdPt(0);
        shiftWindow.ClearStdPt(1);
    }
    if (!angle || std::fabs(*angle) <= 0.0001) return nullptr;
    const int w = shiftWindow.GetWidth(), h = shiftWindow.GetHeight();
    auto turned = std::make_unique<CImgRotate>();
    if (!turned->Create(shiftWindow) || !turned->Do(-*angle, std::uint32_t{0}, &shiftWindow, 0, CInterp::BILINEAR, 0))
        throw StepFailure{w, h};
    return turned;
}

// The shift of the back-rotated window against the reference's shift
// window, with the half-turn candidate when an angle was measured. False
// when the shift itself could not be measured (message shown).
bool MeasureShift(CZylImage& turned, CZylImage& reference, std::unique_ptr<CFftdCache>& cache, double blur,
                  double* angle, double& x, double& y, const std::string& fileName) {
    // The candidates are compared on the peaks their surfaces give without
    // the correlation's zero-displacement replacement: a replaced peak is a
    // second peak, and a frame that truly lies on the reference (no shift,
    // or the same frame) would lose its own peak to the half turn's.
    double x180 = 0, y180 = 0, p180 = 0, plain180 = 0;
    bool have180 = false;
    int w = 0, h = 0;
    if (angle) {
        auto half = std::make_unique<CImgRotate>();
        if (!half->Create(turned)) {
            Report(fileName, turned.GetWidth(), turned.GetHeight());
        } else {
            half->Do180(&turned, 0);
            have180 = CImgFourier::CalcShiftByPOC(half.get(), &reference, cache, blur, nullptr, x180, y180, p180, w, h,
                                                  0, &plain180) != 0;
            if (!have180) Report(fileName, w, h);
            // The half turn maps x to width - 1 - x: a turn about a centre
            // half a pixel before the back-rotation's, which leaves its
            // content one pixel up and left of where that turn puts it.
            x180 -= 1.0;
            y180 -= 1.0;
        }
    }
    double p = 0, plain = 0;
    if (!CImgFourier::CalcShiftByPOC(&turned, &reference, cache, blur, nullptr, x, y, p, w, h, 0, &plain)) {
        Report(fileName, w, h);
        return false;
    }
    if (have180 && plain180 > plain) {
        x = x180;
        y = y180;
        *angle = lumivex::align::HalfTurn(*angle);
    }
    return true;
}

void StoreResult(double x, double y, double scale, const CZylImage& image, const CZylImage& reference, double* outX,
                 double* outY) {
    x = -(x / scale);
    y = -(y / scale);
    if (reference.GetWidth() != image.GetWidth() || reference.GetHeight() != image.GetHeight()) {
        x -= (reference.GetWidth() - image.GetWidth()) / 2;
        y -= (reference.GetHeight() - image.GetHeight()) / 2;
    }
    *outX = x;
    *outY = y;
}

// The correlation's rotation is measured on the log-polar map's angle axis,
// whose column is 180 / R degrees, and that map's bilinear sampling leaves
// a pattern tied to the pixel grid which correlates at zero rotation, so a
// small rotation comes out short. The stars of both images, matched under
// the correlation's estimate, refine it; without enough stars that match
// the estimate stands.
void RefineWithStars(const std::vector<lumivex::align::Star>& reference, const std::vector<lumivex::align::Star>& image,
                     const CZylImage& imageShape, double& angle, double& x, double& y) {
    // Refused fits leave the estimate as it was.
    (void)lumivex::align::RefineByStars(reference, image, imageShape.GetWidth(), imageShape.GetHeight(), angle, x, y);
}

// A document that shows an intermediate image of the reference form. The
// documents only watch the alignment: one that cannot be made or filled is
// left out, and the result and the messages stay those of a run without
// them.
struct DebugDocument {
    CLumivexDocInterface* doc = nullptr;
    std::shared_ptr<CZylImage> image;

    // The views show the document once the estimate that filled it has
    // succeeded.
    void Show() const {
        if (doc) doc->UpdateAllViews(0);
    }
};

// A float document of side x side with the planes of `window`, in the
// window's image memory, each plane shown over 0 .. 255.
DebugDocument MakeDebugDocument(const CZylImage& window, int side, const char* title) {
    DebugDocument made;
    try {
        CLumivexDocInterface* doc = nullptr;
        CQorDoc::ImagePtr image;
        if (!CQorDoc::MakeNewDocument(window.VmManager(), DataTypeReal32, side, side, window.GetPlanes(),
                                      QORDOC_IMAGEREAD_NORMAL, title, &doc, image, 0) ||
            !doc || !image)
            return made;
        for (int p = 0; p < image->GetPlanes(); ++p)
            (void)image->SetLevel(p, 0.0, 255.0);  // a float image of this size always takes its levels
        made.doc = doc;
        made.image = std::move(image);
    } catch (const std::exception&) {
        // No memory for a document: the alignment goes on without it.
    }
    return made;
}

// The member correlations measure a second image against the image they
// are called on, so the first image's window is copied into one.
std::unique_ptr<CImgFourier> FourierCopy(const CZylImage& source) {
    auto copy = std::make_unique<CImgFourier>();
    if (!copy->Create(source) || !copy->CopyImage(source, CZylImage::ProgressTarget{}, nullptr)) return nullptr;
    return copy;
}

// The documents are filled by the member correlations beside the cached
// estimates whose numbers the alignment keeps: the member translation has
// no zero-displacement rule, so near a zero shift its numbers differ, and
// switching the documents on must never move a frame. False when the
// documents could not be filled.
bool FillSpectra(const CZylImage& reference, CZylImage& image, const CRect& rect, const DebugDocument& first,
                 const DebugDocument& second) {
    try {
        auto copy = FourierCopy(reference);
        double angle = 0;
        int w = 0, h = 0;
        return copy && copy->CalcRotByRIPOC(&image, first.image.get(), second.image.get(), &rect, angle, w, h, 0) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool FillSurface(const CZylImage& image, CZylImage& reference, double blur, const DebugDocument& surface) {
    try {
        auto copy = FourierCopy(image);
        double dx = 0, dy = 0, peak = 0;
        int w = 0, h = 0;
        return copy && copy->CalcShiftByPOC(&reference, surface.image.get(), blur, nullptr, dx, dy, peak, w, h, 0,
                                            nullptr) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// --- CPrcStarAlign ---

CPrcStarAlign::CPrcStarAlign() {
    m_bSkySubtract = 1;
    m_nRectSize = ReadInt("Limit", 0, CRegistry::TYPE_INT);
    m_bDebugImg = ReadInt("DebugImg", 0, CRegistry::TYPE_BOOL);
    m_dBlurR = ReadDouble("BlurR", -1.0);
    m_bZeroFill = ReadInt("ZeroFill", 0, CRegistry::TYPE_BOOL);
    m_bUseModeCount = ReadInt("UseModeCount", 0, CRegistry::TYPE_BOOL);
    m_dUseModeCountStdRatio = ReadDouble("UseModeCountStdRatio", 0.0);
    m_bSkySubtract = ReadSkySubtract();
    m_dSubtractSkyStdRatio = ReadDouble("SubtractSkyStdRatio", 4.0);
}

CPrcStarAlign::~CPrcStarAlign() {
    // A settings store that cannot be written loses the values; there is no
    // one left to tell.
    (void)CRegistry::Write(kSection, "Limit", m_nRectSize, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "DebugImg", m_bDebugImg, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(kSection, "BlurR", m_dBlurR);
    (void)CRegistry::Write(kSection, "ZeroFill", m_bZeroFill, CRegistry::TYPE_BOOL);
}

int CPrcStarAlign::CalcBySinglePOC(CZylImage* image, CZylImage* reference, double* x, double* y, double* angle) {
    if (!image || !reference || !x || !y || !IsAlignable(*image) || !IsAlignable(*reference)) return 0;
    const std::string fileName = image->GetOrgFileName();
    try {
        WindowPlan plan;
        if (!PlanWindows(*image, *reference, m_nRectSize, angle != nullptr, plan)) return 0;
        const int W = plan.W, H = plan.H, P = plan.P, R = plan.R, fixed = plan.fixed;
        const SkyChoice sky{m_bSkySubtract, m_dSubtractSkyStdRatio, m_bUseModeCount, m_dUseModeCountStdRatio};
        float skyImage = 0.0f, skyReference = 0.0f;
        std::vector<lumivex::align::Star> starsImage, starsReference;
        auto grayImage = MakeGray(*image, sky, true, skyImage, angle ? &starsImage : nullptr);
        auto grayReference = MakeGray(*reference, sky, true, skyReference, angle ? &starsReference : nullptr);
        if (!grayImage || !grayReference) return 0;

        // Batch runs and tests have no document template: no documents.
        const bool debugDocuments = m_bDebugImg && CQorDoc::GetDocumentFactory();

        double a = 0.0;
        // The reference's spectra are made once per call and serve both
        // half-turn candidates.
        std::unique_ptr<CFftdCache> rotationCache, shiftCache;
        if (angle) {
            Window windowImage = MakeWindow(*grayImage, true, W, H, R, fixed, skyImage, skyImage, m_bZeroFill);
            Window windowReference =
                MakeWindow(*grayReference, true, W, H, R, fixed, skyReference, skyReference, m_bZeroFill);
            DebugDocument spectrumReference, spectrumImage;
            if (debugDocuments) {
                spectrumReference = MakeDebugDocument(*windowImage.image, R, "calcrotA.fts");
                spectrumImage = MakeDebugDocument(*windowImage.image, R, "calcrotB.fts");
            }
            const CRect rect{0, 0, R, R};
            int fw = 0, fh = 0;
            if (!CImgFourier::CalcRotByRIPOC(windowReference.image.get(), windowImage.image.get(), rotationCache, &rect,
                                             a, fw, fh, 0))
                throw StepFailure{fw, fh};
            if ((spectrumReference.image || spectrumImage.image) &&
                FillSpectra(*windowReference.image, *windowImage.image, rect, spectrumReference, spectrumImage)) {
                spectrumReference.Show();
                spectrumImage.Show();
            }
        }
        Window shiftImage = MakeWindow(*grayImage, false, W, H, P, fixed, skyImage, skyImage, m_bZeroFill);
        Window shiftReference =
            MakeWindow(*grayReference, false, W, H, P, fixed, skyReference, skyReference, m_bZeroFill);
        grayImage.reset();
        grayReference.reset();
        DebugDocument surface;
        if (debugDocuments) surface = MakeDebugDocument(*shiftImage.image, P, "calcshift.fts");
        auto turned = BackRotate(*shiftImage.image, angle ? &a : nullptr);
        const double scale = shiftImage.scale;
        if (turned) shiftImage.image.reset();
        CZylImage& measured = turned ? *turned : *shiftImage.image;
        double sx = 0, sy = 0;
        if (!MeasureShift(measured, *shiftReference.image, shiftCache, m_dBlurR, angle ? &a : nullptr, sx, sy,
                          fileName))
            return 0;
        // Both candidates would write the surface in turn; the frame's own
        // correlation writes last, so it alone is what the document shows.
        if (surface.image && FillSurface(measured, *shiftReference.image, m_dBlurR, surface)) surface.Show();
        StoreResult(sx, sy, scale, *image, *reference, x, y);
        if (angle) {
            RefineWithStars(starsReference, starsImage, *image, a, *x, *y);
            *angle = a;
        }
        return 1;
    } catch (const StepFailure& failure) {
        Report(fileName, failure.width, failure.height);
    } catch (const std::bad_alloc&) {
        Report(fileName, image->GetWidth(), image->GetHeight());
    }
    return 0;
}

int CPrcStarAlign::CalcBySinglePOC(CZylImage* image, CPrcStarAlignContext& reference, double* x, double* y,
                                   double* angle) {
    CZylImage* referenceImage = reference.Image();
    if (!image || !referenceImage || !x || !y || !IsAlignable(*image) || !IsAlignable(*referenceImage)) return 0;
    const std::string fileName = image->GetOrgFileName();
    try {
        WindowPlan plan;
        if (!PlanWindows(*image, *referenceImage, m_nRectSize, angle != nullptr, plan)) return 0;
        const int W = plan.W, H = plan.H, P = plan.P, R = plan.R, fixed = plan.fixed;
        // The image's own side follows the stored settings of the moment.
        CPrcStarAlignContext own(image);
        own.SetFindStars(angle != nullptr);
        if (!own.GrayImage()) throw StepFailure{own.GetWidth(), own.GetHeight()};
        if (!reference.GrayImage()) throw StepFailure{reference.GetWidth(), reference.GetHeight()};

        double a = 0.0;
        if (angle) {
            CZylImage* windowReference = reference.RIPOCImage(W, H, R, fixed);
            CZylImage* windowImage = windowReference ? own.RIPOCImage(W, H, R, fixed) : nullptr;
            if (!windowImage) throw StepFailure{R, R};
            const CRect rect{0, 0, R, R};
            int fw = 0, fh = 0;
            if (!CImgFourier::CalcRotByRIPOC(windowReference, windowImage, reference.RIPOCCache(), &rect, a, fw, fh, 0))
                throw StepFailure{fw, fh};
            own.ResetRIPOC();
        }
        CZylImage* shiftReference = reference.POCImage(W, H, P, fixed);
        CZylImage* shiftImage = shiftReference ? own.POCImage(W, H, P, fixed) : nullptr;
        if (!shiftImage) throw StepFailure{P, P};
        own.ResetGray();
        auto turned = BackRotate(*shiftImage, angle ? &a : nullptr);
        const double scale = own.ScalePOC();
        if (turned) own.ResetPOC();
        double sx = 0, sy = 0;
        if (!MeasureShift(turned ? *turned : *shiftImage, *shiftReference, reference.POCCache(), m_dBlurR,
                          angle ? &a : nullptr, sx, sy, fileName))
            return 0;
        StoreResult(sx, sy, scale, *image, *referenceImage, x, y);
        if (angle) {
            const lumivex::align::StarList* starsReference = reference.Stars();
            const lumivex::align::StarList* starsImage = own.Stars();
            if (starsReference && starsImage)
                RefineWithStars(starsReference->stars, starsImage->stars, *image, a, *x, *y);
            *angle = a;
        }
        return 1;
    } catch (const StepFailure& failure) {
        Report(fileName, failure.width, failure.height);
    } catch (const std::bad_alloc&) {
        Report(fileName, image->GetWidth(), image->GetHeight());
    }
    return 0;
}

int CPrcStarAlign::CompareXrot(const void* a, const void* b) {
    const double xa = static_cast<const CfPoint*>(a)->fx, xb = static_cast<const CfPoint*>(b)->fx;
    return xa > xb ? 1 : xa < xb ? -1 : 0;
}

int CPrcStarAlign::CompareAngle(const void* a, const void* b) {
    const double da = *static_cast<const double*>(a), db = *static_cast<const double*>(b);
    return da > db ? 1 : da < db ? -1 : 0;
}

// --- CPrcStarAlignContext ---

CPrcStarAlignContext::CPrcStarAlignContext(CZylImage* reference) : m_pImage(reference) {
    m_bSkySubtract = 1;
    m_dSubtractSkyStdRatio = 4.0;
    m_bZeroFill = ReadInt("ZeroFill", 0, CRegistry::TYPE_BOOL);
    m_bUseModeCount = ReadInt("UseModeCount", 0, CRegistry::TYPE_BOOL);
    m_dUseModeCountStdRatio = ReadDouble("UseModeCountStdRatio", 0.0);
    m_dSubtractSkyStdRatio = ReadDouble("SubtractSkyStdRatio", 4.0);
    m_bSkySubtract = ReadSkySubtract();
}

CPrcStarAlignContext::~CPrcStarAlignContext() {
    m_pStars.reset();
    (void)CRegistry::Write(kSection, "ZeroFill", m_bZeroFill, CRegistry::TYPE_BOOL);  // nothing to tell at the end
    m_POCCache.reset();
    m_RIPOCCache.reset();
    m_pPOC.reset();
    m_pRIPOC.reset();
    m_pGray.reset();
}

int CPrcStarAlignContext::GetWidth() const noexcept { return m_pImage ? m_pImage->GetWidth() : 0; }
int CPrcStarAlignContext::GetHeight() const noexcept { return m_pImage ? m_pImage->GetHeight() : 0; }

CZylImage* CPrcStarAlignContext::GrayImage() {
    if (m_pGray) return m_pGray.get();
    if (!m_pImage || !IsAlignable(*m_pImage)) return nullptr;
    const SkyChoice sky{m_bSkySubtract, m_dSubtractSkyStdRatio, m_bUseModeCount, m_dUseModeCountStdRatio};
    try {
        float level = 0.0f;
        auto stars = m_bFindStars ? std::make_unique<lumivex::align::StarList>() : nullptr;
        auto gray = MakeGray(*m_pImage, sky, false, level, stars ? &stars->stars : nullptr);
        if (!gray) return nullptr;
        m_fSkyLevel = level;
        m_pGray = std::move(gray);
        if (stars) m_pStars = std::move(stars);
        ++m_nPreparations;
    } catch (const StepFailure&) {
        return nullptr;
    }
    return m_pGray.get();
}

namespace {

bool SameKey(const int* key, int width, int height, int size, int fixed) {
    return key[0] == width && key[1] == height && key[2] == size && key[3] == fixed;
}

void StoreKey(int* key, int width, int height, int size, int fixed) {
    key[0] = width;
    key[1] = height;
    key[2] = size;
    key[3] = fixed;
}

}  // namespace

CZylImage* CPrcStarAlignContext::RIPOCImage(int width, int height, int size, int fixed) {
    if (m_pRIPOC && SameKey(m_RIPOCKey, width, height, size, fixed)) return m_pRIPOC.get();
    m_pRIPOC.reset();
    StoreKey(m_RIPOCKey, width, height, size, fixed);
    CZylImage* gray = GrayImage();
    if (!gray) return nullptr;
    try {
        const float first = float((double(m_fSkyLevel) - gray->GetLevelMin(0)) / gray->GetLevelRange(0) * 255.0);
        Window window = MakeWindow(*gray, true, width, height, size, fixed, first, m_fSkyLevel, m_bZeroFill);
        m_dScaleRIPOC = window.scale;
        m_pRIPOC = std::move(window.image);
        ++m_nPreparations;
    } catch (const StepFailure&) {
        return nullptr;
    }
    return m_pRIPOC.get();
}

CZylImage* CPrcStarAlignContext::POCImage(int width, int height, int size, int fixed) {
    if (m_pPOC && SameKey(m_POCKey, width, height, size, fixed)) return m_pPOC.get();
    m_pPOC.reset();
    StoreKey(m_POCKey, width, height, size, fixed);
    CZylImage* gray = GrayImage();
    if (!gray) return nullptr;
    try {
        Window window = MakeWindow(*gray, false, width, height, size, fixed, m_fSkyLevel, m_fSkyLevel, m_bZeroFill);
        m_dScalePOC = window.scale;
        m_pPOC = std::move(window.image);
        ++m_nPreparations;
    } catch (const StepFailure&) {
        return nullptr;
    }
    return m_pPOC.get();
}

void CPrcStarAlignContext::SetSkySubtract(int flag, double ratio) {
    m_bSkySubtract = flag;
    m_dSubtractSkyStdRatio = ratio;
    ResetAll();
}

void CPrcStarAlignContext::SetUseModeCount(int flag, double ratio) {
    m_bUseModeCount = flag;
    m_dUseModeCountStdRatio = ratio;
    ResetAll();
}

void CPrcStarAlignContext::SetZeroFill(int flag) {
    m_bZeroFill = flag;
    Reset();
}

void CPrcStarAlignContext::ResetAll() {
    ResetGray();
    Reset();
}

void CPrcStarAlignContext::Reset() {
    ResetRIPOC();
    ResetPOC();
}

void CPrcStarAlignContext::ResetGray() { m_pGray.reset(); }
void CPrcStarAlignContext::ResetRIPOC() { m_pRIPOC.reset(); }
void CPrcStarAlignContext::ResetPOC() { m_pPOC.reset(); }
