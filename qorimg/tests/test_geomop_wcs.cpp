// The plate solution in the header follows the pixels of every operation
// that moves them. The pixels carry their own source position: plane 0
// holds the FITS column, plane 1 the FITS row (in the file's row order) and
// plane 2 one, so that the interpolations and block sums of the operations
// keep the position they show (a block sum divides back by plane 2).
// astropy (wcs_oracle.py) then places each result pixel by the moved cards
// and the position it shows by the cards before: the two must agree within
// 0.01", and the inverse SIP polynomials must undo the moved forward ones as
// the old ones did; where the move cannot be followed, every card of the
// solution must be gone with a HISTORY card saying so.
#include "ChildProcess.h"
#include "GeomopTestSupport.h"
#include "ZylTestSupport.h"
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgFourier.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorimg/ImgLrgbCmpst.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ImgMosaic.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using lumivex::text::format_c;

constexpr int kW = 48, kH = 32;

std::string Card(const char* key, const std::string& value) { return format_c("%-8.8s= %20s", key, value.c_str()); }
std::string Text(const char* key, const char* value) { return format_c("%-8.8s= '%s'", key, value); }
std::string Real(const char* key, double value) { return Card(key, format_c("%.12G", value)); }

struct Solution {
    const char* name;
    std::vector<std::string> cards;
};

std::vector<Solution> Solutions() {
    const auto tan = [](const std::string& suffix, bool sip) {
        return std::vector<std::string>{Text(("CTYPE1" + suffix).c_str(), sip ? "RA---TAN-SIP" : "RA---TAN"),
                                        Text(("CTYPE2" + suffix).c_str(), sip ? "DEC--TAN-SIP" : "DEC--TAN"),
                                        Real(("CRVAL1" + suffix).c_str(), 83.8221),
                                        Real(("CRVAL2" + suffix).c_str(), -5.3911)};
    };
    std::vector<Solution> s;
    {
        // The plain solution of a solver, and a second one as alternate A
        // in the PC form.
        auto c = tan("", false);
        for (auto card : {Real("CRPIX1", 10), Real("CRPIX2", 8), Real("CD1_1", -2.8e-4), Real("CD1_2", 0.0),
                          Real("CD2_1", 0.0), Real("CD2_2", 2.8e-4)})
            c.push_back(card);
        for (auto card : tan("A", false)) c.push_back(card);
        for (auto card :
             {Real("CRPIX1A", 30.5), Real("CRPIX2A", 4.25), Real("CDELT1A", -3.1e-4), Real("CDELT2A", 3.1e-4),
              Real("PC1_1A", 0.9396926207859084), Real("PC1_2A", -0.3420201433256687),
              Real("PC2_1A", 0.3420201433256687), Real("PC2_2A", 0.9396926207859084)})
            c.push_back(card);
        s.push_back({"tan-cd", c});
    }
    {
        auto c = tan("", false);
        for (auto card : {Real("CRPIX1", -3.5), Real("CRPIX2", 40.0), Real("CDELT1", -2.8e-4), Real("CDELT2", 2.8e-4)})
            c.push_back(card);
        s.push_back({"cdelt", c});
    }
    {
        auto c = tan("", false);
        for (auto card : {Real("CRPIX1", 24.5), Real("CRPIX2", 16.5), Real("CDELT1", -2.8e-4), Real("CDELT2", 2.8e-4),
                          Real("CROTA2", 15.0)})
            c.push_back(card);
        s.push_back({"crota", c});
    }
    {
        // Oblong pixels: under a turn by another angle no CROTA2 describes
        // them.
        auto c = tan("", false);
        for (auto card : {Real("CRPIX1", 12.0), Real("CRPIX2", 20.0), Real("CDELT1", -2.8e-4), Real("CDELT2", 3.6e-4),
                          Real("CROTA2", -25.0)})
            c.push_back(card);
        s.push_back({"crota-oblong", c});
    }
    {
        // astrometry.net's form: CD, a third-order forward distortion and a
        // second-order inverse, the image size.
        auto c = tan("", true);
        for (auto card :
             {Real("CRPIX1", 20.0),    Real("CRPIX2", 14.0),    Real("CD1_1", -2.4e-4), Real("CD1_2", 1.4e-4),
              Real("CD2_1", 1.4e-4),   Real("CD2_2", 2.4e-4),   Card("IMAGEW", "48"),   Card("IMAGEH", "32"),
              Card("A_ORDER", "3"),    Real("A_0_2", 1.0e-4),   Real("A_1_1", -1.5e-4), Real("A_2_0", 2.0e-4),
              Real("A_3_0", 3.0e-6),   Card("B_ORDER", "3"),    Real("B_0_2", 2.5e-4),  Real("B_1_1", 1.2e-4),
              Real("B_2_0", -1.0e-4),  Real("B_0_3", -2.0e-6),  Card("AP_ORDER", "2"),  Real("AP_0_2", -1.0e-4),
              Real("AP_1_1", 1.5e-4),  Real("AP_2_0", -2.0e-4), Card("BP_ORDER", "2"),  Real("BP_0_2", -2.5e-4),
              Real("BP_1_1", -1.2e-4), Real("BP_2_0", 1.0e-4)})
            c.push_back(card);
        s.push_back({"tan-sip", c});
    }
    return s;
}

// Where the pixels cannot tell exactly the position they show (an
// interpolation that does not reproduce a linear ramp), the row allows more.
constexpr double kExact = 0.01;    // arcseconds on the sky
constexpr double kExactPx = 1e-6;  // pixels, the inverse distortion's leftover
constexpr double kRamp = 0.2;      // the normalised a = -0.1 cubic bends a ramp
constexpr double kRampPx = 1e-3;
// The honeycomb development's stencils place a pixel's content up to a
// quarter pixel from its grid position (uncut as well): the rows allow
// that, while a move left out is a whole pixel or more.
constexpr double kStencil = 0.35;
constexpr double kStencilPx = 5e-3;

struct Operation {
    const char* name;
    const char* removedBy;  // the operation the note names where the move cannot be followed
    std::function<std::unique_ptr<CZylImage>(CZylImage& src)> run;
    double arcsec = kExact;
    double px = kExactPx;
};

template <class Op>
std::unique_ptr<Op> Like(const CZylImage& src) {
    auto op = std::make_unique<Op>();
    static_cast<CZylImage&>(*op) = src;
    return op;
}

template <class Op, class F>
std::function<std::unique_ptr<CZylImage>(CZylImage&)> With(F f) {
    return [f](CZylImage& src) -> std::unique_ptr<CZylImage> {
        auto op = Like<Op>(src);
        if (!f(*op, src)) return nullptr;
        return op;
    };
}

// The 2 x 2 round-up of a mosaic, twice: once with the source's columns as
// the mosaic's values and once with its rows. The greens' mean stands for
// the cell, so the two green planes give the position each colour pixel
// shows; the header is the first development's.
std::unique_ptr<CZylImage> RoundUp(CZylImage& src) {
    std::unique_ptr<CImgBayerToRgb> runs[2];
    for (int k = 0; k < 2; ++k) {
        runs[k] = std::make_unique<CImgBayerToRgb>();
        static_cast<CZylImage&>(*runs[k]) =
            CZylImage(src.VmManager(), DataTypeReal32, src.GetWidth(), src.GetHeight(), 1, 1.0, 0.0, 1);
        for (int y = 0; y < src.GetHeight(); ++y)
            for (int x = 0; x < src.GetWidth(); ++x) runs[k]->SetPixelGrayRaw(x, y, src.GetPixelGrayRaw(x, y, k), 0);
        runs[k]->SetLevel(0, -1000.0, 1000.0);
        *runs[k]->GetHeader() = *src.GetHeader();
        runs[k]->SetBayerImage(true);
        tagBayerStruct a;
        a.cfa = BayerCFA::RGGB, a.dispose_method = eBAYER_DISPOSEMETHOD::ROUNDUP;
        a.roundup_g_method = eBAYER_ROUNDUPGMETHOD::AVERAGE;
        if (runs[k]->Do(a, 0) != 1) return nullptr;
    }
    auto out = std::make_unique<CZylImage>(src.VmManager(), DataTypeReal32, runs[0]->GetWidth(), runs[0]->GetHeight(),
                                           3, 1.0, 0.0, 1);
    for (int y = 0; y < out->GetHeight(); ++y)
        for (int x = 0; x < out->GetWidth(); ++x) {
            out->SetPixelGrayRaw(x, y, runs[0]->GetPixelGrayRaw(x, y, 1), 0);
            out->SetPixelGrayRaw(x, y, runs[1]->GetPixelGrayRaw(x, y, 1), 1);
            out->SetPixelGrayRaw(x, y, 1.0f, 2);
        }
    *out->GetHeader() = *runs[0]->GetHeader();
    return out;
}

// The honeycomb development (brightness) of the source's columns, of its
// rows and of ones: it is linear in the mosaic's values, so the first two
// over the third give the position each pixel shows.
std::unique_ptr<CZylImage> Honeycomb(CZylImage& src, HoneycombCFA cfa, std::array<int, 4> cut) {
    std::unique_ptr<CImgHoneyCombToRgb> runs[3];
    for (int k = 0; k < 3; ++k) {
        runs[k] = std::make_unique<CImgHoneyCombToRgb>();
        static_cast<CZylImage&>(*runs[k]) =
            CZylImage(src.VmManager(), DataTypeReal32, src.GetWidth(), src.GetHeight(), 1, 1.0, 0.0, 1);
        for (int y = 0; y < src.GetHeight(); ++y)
            for (int x = 0; x < src.GetWidth(); ++x)
                runs[k]->SetPixelGrayRaw(x, y, k < 2 ? src.GetPixelGrayRaw(x, y, k) : 1.0f, 0);
        runs[k]->SetLevel(0, -1000.0, 1000.0);
        *runs[k]->GetHeader() = *src.GetHeader();
        runs[k]->SetHoneyCombImage(true);
        tagHoneyCombStruct a;
        a.cfa = cfa, a.brightness = 1;
        for (int i = 0; i < 4; ++i) a.cut_exterior[i] = cut[std::size_t(i)];
        if (runs[k]->Do(a, 0) != 1) return nullptr;
    }
    const int w = runs[0]->GetWidth(), h = runs[0]->GetHeight();
    auto out = std::make_unique<CZylImage>(src.VmManager(), DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float one = runs[2]->GetPixelGrayRaw(x, y, 0);
            // Near the mosaic's edges the bands read repeated or missing
            // lines.
            bool shown = one > 0.5f;
            if (shown) {
                const float sx = runs[0]->GetPixelGrayRaw(x, y, 0) / one, sy = runs[1]->GetPixelGrayRaw(x, y, 0) / one;
                shown = sx >= 7.0f && sx <= kW - 6.0f && sy >= 7.0f && sy <= kH - 6.0f;
            }
            out->SetPixelGrayRaw(x, y, shown ? runs[0]->GetPixelGrayRaw(x, y, 0) / one : 0.0f, 0);
            out->SetPixelGrayRaw(x, y, shown ? runs[1]->GetPixelGrayRaw(x, y, 0) / one : 0.0f, 1);
            out->SetPixelGrayRaw(x, y, shown ? 1.0f : 0.0f, 2);
        }
    *out->GetHeader() = *runs[0]->GetHeader();
    return out;
}

// The mosaic of the source with a second image that reaches left of it and
// above it: the canvas grows and the source lies at (11, 4). The second
// image shows nothing (its values are below every weight).
std::unique_ptr<CZylImage> Mosaic(CZylImage& src) {
    auto op = Like<CImgMosaic>(src);
    if (!op->ChangeSize(kW + 11, kH + 4)) return nullptr;
    CZylImage second(src.VmManager(), DataTypeReal32, 12, 10, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) second.SetPixelGrayRaw(x, y, -1000.0f, p);
    second.SetDefaultCenter();
    static const float none[3] = {0.0f, 0.0f, 0.0f};
    op->Do(&src, 11, 4, &second, -10.2, -3.6, 0.0, CImgMosaic::OVERLAP, none, none, 0, 0, nullptr, 0);
    return op;
}

// A mirror run by name on a selection, as a script or a replayed history
// runs it: in place, or into a copy of the source (the replay's result).
std::function<std::unique_ptr<CZylImage>(CZylImage&)> MirrorBySelection(lumivex::SelectionType type, CRect box,
                                                                        bool reversed, double blur, bool outOfPlace) {
    return [=](CZylImage& src) -> std::unique_ptr<CZylImage> {
        using lumivex::ImageProcExecResult;
        auto& registry = lumivex::ImageProcSpecificationManager::Instance();
        static const bool registered = [&] {
            registry.add_unary(
                "wcs_test_mirror", lumivex::ImageProcParameterSet(),
                [](CZylImage* image, const lumivex::ImageParameters&, lumivex::ImageProcExecuteContext*) {
                    const CZylImage before(*image);
                    lumivex::LentImage<CImgFlip>(image)->Do(CImgFlip::MIRROR, const_cast<CZylImage*>(&before), 0);
                    return ImageProcExecResult::Success;
                },
                [](CZylImage* dst, CZylImage* source, const lumivex::ImageParameters&,
                   lumivex::ImageProcExecuteContext*) {
                    lumivex::LentImage<CImgFlip>(dst)->Do(CImgFlip::MIRROR, source, 0);
                    return ImageProcExecResult::Success;
                },
                lumivex::ImageProcSpecificationManager::EditMode::Editable);
            return true;
        }();
        (void)registered;
        lumivex::ImageProcExecuteContext context;
        context.set_selection(type, box, reversed, blur);
        if (type == lumivex::SelectionType::BOX && blur == 0.0 && !reversed)
            context.set_partial(box.left, box.top, box.right, box.bottom);
        auto result = std::make_unique<CZylImage>(src);
        const ImageProcExecResult r = outOfPlace
                                          ? registry.execute_unary("wcs_test_mirror", result.get(), &src, {}, &context)
                                          : registry.execute_unary("wcs_test_mirror", result.get(), {}, &context);
        if (r != ImageProcExecResult::Success) return nullptr;
        return result;
    };
}

// A turn made in a dialog and blended with its source through a mask or a
// selection of the document.
std::unique_ptr<CZylImage> RotateThroughDocumentMask(CZylImage& src, bool maskImage) {
    static const double outside[3] = {-1000.0, -1000.0, -1000.0};
    auto op = Like<CImgRotate>(src);
    if (op->Do(-33.0, outside, &src, 0, CInterp::BILINEAR, 0) != 1) return nullptr;
    CImageSelection selection;
    CImageMask mask;
    if (maskImage) {
        auto m = std::make_shared<CZylImage>(src.VmManager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) m->SetPixelGrayRaw(x, y, x < kW / 2 ? 0.0f : 1.0f, 0);
        m->SetLevel(0, 0.0, 1.0);
        mask.SetMask(std::shared_ptr<CZylImage>(), m);
    } else {
        selection.SetHeight(kH);
        selection.SetBox(CRect{4, 2, 40, 25});
    }
    if (op->ApplyMask(nullptr, &selection, &src, maskImage ? &mask : nullptr, 0, 0) != 1) return nullptr;
    return op;
}

// A mirror made in a dialog and blended with its source through a mask
// image of the document whose value at (x, y) is `value`, reversed or not.
std::unique_ptr<CZylImage> MirrorThroughDocumentMask(CZylImage& src, float (*value)(int x, int y), bool reversed) {
    auto op = Like<CImgFlip>(src);
    op->Do(CImgFlip::MIRROR, &src, 0);
    auto m = std::make_shared<CZylImage>(src.VmManager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) m->SetPixelGrayRaw(x, y, value(x, y), 0);
    m->SetLevel(0, 0.0, 1.0);
    CImageMask mask;
    mask.SetMask(std::shared_ptr<CZylImage>(), m);
    mask.SetReverse(reversed ? 1 : 0);
    CImageSelection selection;
    if (op->ApplyMask(nullptr, &selection, &src, &mask, 0, 0) != 1) return nullptr;
    return op;
}

// A mirror made in a dialog and given back its source's pixels outside a
// reversed selection of the document that covers the whole image: no pixel
// stays mirrored.
std::unique_ptr<CZylImage> MirrorOutsideAWholeDocumentSelection(CZylImage& src) {
    auto op = Like<CImgFlip>(src);
    op->Do(CImgFlip::MIRROR, &src, 0);
    CImageSelection selection;
    selection.SetHeight(kH);
    selection.SetBox(CRect{0, 0, kW, kH});
    selection.m_bReverse = 1;
    if (op->ApplyMask(nullptr, &selection, &src, nullptr, 0, 0) != 1) return nullptr;
    return op;
}

// The RGB composite of the source's three planes, each channel placed by
// the same shift, turn and scale; the channels' sources keep or lose the
// solution.
std::unique_ptr<CZylImage> RgbComposite(CZylImage& src, double scale, bool sourcesSolved) {
    CZylImage channel(src);
    if (!sourcesSolved) channel.GetHeader()->DeleteAll(std::string());
    channel.SetStdCtr(CfPoint{20.5, 13.25});
    auto op = Like<CImgRgbCmpst>(src);
    if (scale == 1.0)
        op->Do(&channel, 3.5, -2.25, 12.0, &channel, 3.5, -2.25, 12.0, &channel, 3.5, -2.25, 12.0, 1, CInterp::BILINEAR,
               nullptr, nullptr, 0, std::string());
    else
        op->Do(&channel, -1.5, 2.0, -8.0, scale, &channel, -1.5, 2.0, -8.0, scale, &channel, -1.5, 2.0, -8.0, scale, 0,
               CInterp::BILINEAR, nullptr, nullptr, 0, std::string());
    return op;
}

// The Lab composite of planes that hold no solution into a copy of the
// solved source: no source of its pixels has one.
std::unique_ptr<CZylImage> LabOfUnsolvedPlanes(CZylImage& src) {
    CZylImage l(src.VmManager(), DataTypeReal32, kW, kH, 1, 1.0, 0.0, 1),
        ab(src.VmManager(), DataTypeReal32, kW, kH, 2, 1.0, 0.0, 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            l.SetPixelGrayRaw(x, y, 50.0f, 0);
            ab.SetPixelGrayRaw(x, y, 0.0f, 0);
            ab.SetPixelGrayRaw(x, y, 0.0f, 1);
        }
    auto op = Like<CImgLrgbCmpst>(src);
    op->DoLab(&l, 2.0, 1.0, 0.0, &ab, 2.0, 1.0, 0.0, 0, 1.0, CInterp::BILINEAR, 0, nullptr, 0);
    return op;
}

// A stack by the brighter value with an image that shows nothing (its
// values are below every weight), into a destination whose header holds a
// solution of another image, as a replayed step's result from the flow's
// first image: with the source as A the result shows A; as B placed by a
// shift, a turn and a scale, B so placed.
std::unique_ptr<CZylImage> Stack(CZylImage& src, bool sourceFirst) {
    CZylImage dark(src);
    dark.GetHeader()->DeleteAll(std::string());
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) dark.SetPixelGrayRaw(x, y, -1000.0f, p);
    auto op = Like<CImgComposit>(src);
    CHeader* header = op->GetHeader();
    header->SetAt(header->Find("CRPIX1"), Real("CRPIX1", 14.5));
    src.SetStdCtr(CfPoint{22.5, 17.0});
    if (sourceFirst)
        op->Do(&src, &dark, 4.0, -3.0, 20.0, 1, CImgComposit::BRIGHTER, CInterp::BILINEAR, 0.5, 0, 0, 0.95, 0, nullptr,
               0, -1);
    else
        op->DoMag(&dark, &src, 2.5, -1.5, 10.0, 1, 1.1, CImgComposit::BRIGHTER, CInterp::BILINEAR, 0.5, 0, 0, 0.95, 0,
                  nullptr, 0, -1);
    return op;
}

// The Fourier transform and its log-polar form of the source's middle square.
std::unique_ptr<CZylImage> Fourier(CZylImage& src, bool logPolar) {
    auto op = Like<CImgFourier>(src);
    auto first = std::make_unique<CZylImage>(src), second = std::make_unique<CZylImage>(src);
    const CRect square{8, 0, 40, 32};
    if (logPolar) return op->DoLogPolar(first.get(), &square, 1, 0) == 1 ? std::move(first) : nullptr;
    return op->Do(0, 0, 0, nullptr, first.get(), second.get(), &square, 0) == 1 ? std::move(first) : nullptr;
}

std::vector<Operation> Operations() {
    static const double outside[3] = {-1000.0, -1000.0, -1000.0};
    static const float canvas[3] = {0.0f, 0.0f, 0.0f};  // the level minimum: -1000
    return {
        {"mirror", nullptr, With<CImgFlip>([](CImgFlip& o, CZylImage& s) {
             o.Do(CImgFlip::MIRROR, &s, 0);
             return true;
         })},
        {"updown", nullptr, With<CImgFlip>([](CImgFlip& o, CZylImage& s) {
             o.Do(CImgFlip::UPDOWN, &s, 0);
             return true;
         })},
        {"rotate90-clockwise", nullptr,
         With<CImgRotate>([](CImgRotate& o, CZylImage& s) { return o.Do90(1, &s, 0) == 1; })},
        {"rotate90-anticlockwise", nullptr,
         With<CImgRotate>([](CImgRotate& o, CZylImage& s) { return o.Do90(0, &s, 0) == 1; })},
        {"rotate180", nullptr, With<CImgRotate>([](CImgRotate& o, CZylImage& s) {
             o.Do180(&s, 0);
             return true;
         })},
        {"rotate17-expand", nullptr, With<CImgRotate>([](CImgRotate& o, CZylImage& s) {
             return o.Do(17.0, outside, &s, 1, CInterp::BILINEAR, 0) == 1;
         })},
        {"rotate-33-kept-size", nullptr, With<CImgRotate>([](CImgRotate& o, CZylImage& s) {
             return o.Do(-33.0, outside, &s, 0, CInterp::BILINEAR, 0) == 1;
         })},
        {"rotate90-by-angle", nullptr, With<CImgRotate>([](CImgRotate& o, CZylImage& s) {
             return o.Do(90.0, outside, &s, 1, CInterp::BILINEAR, 0) == 1;
         })},
        {"crop", nullptr, With<CImgCrop>([](CImgCrop& o, CZylImage& s) {
             return o.Do(CRect{5, 3, 41, 27}, &s, 0) == 1;
         })},
        {"canvas-larger-centre", nullptr, With<CImgResize>([](CImgResize& o, CZylImage& s) {
             return o.Do(61, 40, CImgResize::CENTER_CENTER, canvas, &s, 0) == 1;
         })},
        {"canvas-smaller-right-bottom", nullptr, With<CImgResize>([](CImgResize& o, CZylImage& s) {
             return o.Do(40, 27, CImgResize::RIGHT_BOTTOM, canvas, &s, 0) == 1;
         })},
        {"resolution-bilinear-down", nullptr, With<CImgResolution>([](CImgResolution& o, CZylImage& s) {
             return o.DoChange(&s, 36, 20, CInterp::BILINEAR, 0) == 1;
         })},
        {"resolution-own-bilinear-up", nullptr,
         With<CImgResolution>([](CImgResolution& o, CZylImage& s) { return o.Bilinear(&s, 96, 80, 0) == 1; })},
        {"resolution-bicubic", nullptr,
         With<CImgResolution>([](CImgResolution& o, CZylImage& s) { return o.Bicubic(&s, 30, 16, 0) == 1; }), kRamp,
         kRampPx},
        {"soft-binning-2x2", nullptr,
         With<CImgSoftBinning>([](CImgSoftBinning& o, CZylImage& s) { return o.Do(2, 2, 0, 0, &s, 0) == 1; })},
        {"soft-binning-3x2", nullptr,
         With<CImgSoftBinning>([](CImgSoftBinning& o, CZylImage& s) { return o.Do(3, 2, 0, 0, &s, 0) == 1; })},
        {"bayer-round-up", nullptr, RoundUp},
        // A dialog's preview pass, then its final pass, on one result.
        {"mirror-twice-from-one-source", nullptr, With<CImgFlip>([](CImgFlip& o, CZylImage& s) {
             o.Do(CImgFlip::MIRROR, &s, 0);
             o.Do(CImgFlip::MIRROR, &s, 0);
             return true;
         })},
        {"rotate17-twice-from-one-source", nullptr, With<CImgRotate>([](CImgRotate& o, CZylImage& s) {
             return o.Do(17.0, outside, &s, 1, CInterp::BILINEAR, 0) == 1 &&
                    o.Do(17.0, outside, &s, 1, CInterp::BILINEAR, 0) == 1;
         })},
        {"roll-horizontal", "roll", With<CImgScroll>([](CImgScroll& o, CZylImage& s) {
             o.Do(7, 1, &s, 0);
             return true;
         })},
        {"roll-vertical", "roll", With<CImgScroll>([](CImgScroll& o, CZylImage& s) {
             o.Do(-5, 0, &s, 0);
             return true;
         })},
        {"mosaic-grown-left-and-up", nullptr, Mosaic},
        {"honeycomb-cut-bgrg", nullptr,
         [](CZylImage& s) {
             return Honeycomb(s, HoneycombCFA::BGRG, {4, 8, 0, 0});
         },
         kStencil, kStencilPx},
        {"honeycomb-cut-all-sides-rgbg", nullptr,
         [](CZylImage& s) {
             return Honeycomb(s, HoneycombCFA::RGBG, {3, 6, 2, 1});
         },
         kStencil, kStencilPx},
        // The patterns that begin with green develop from the second line.
        {"honeycomb-cut-gbgr", nullptr,
         [](CZylImage& s) {
             return Honeycomb(s, HoneycombCFA::GBGR, {4, 8, 0, 0});
         },
         kStencil, kStencilPx},
        {"honeycomb-uncut-grgb", nullptr,
         [](CZylImage& s) {
             return Honeycomb(s, HoneycombCFA::GRGB, {0, 0, 0, 0});
         },
         kStencil, kStencilPx},
        {"rgb-composite-placed", nullptr, [](CZylImage& s) { return RgbComposite(s, 1.0, true); }},
        {"rgb-composite-placed-and-scaled", nullptr, [](CZylImage& s) { return RgbComposite(s, 1.25, true); }},
        {"rgb-composite-of-unsolved-sources", "rgb_composite",
         [](CZylImage& s) { return RgbComposite(s, 1.0, false); }},
        {"lab-composite-of-unsolved-planes", "lab_composit", LabOfUnsolvedPlanes},
        {"stack-onto-the-source", nullptr, [](CZylImage& s) { return Stack(s, true); }},
        {"stack-of-the-source-placed-and-scaled", nullptr, [](CZylImage& s) { return Stack(s, false); }},
        {"fourier-transform", "fourier_real", [](CZylImage& s) { return Fourier(s, false); }},
        {"fourier-log-polar", "log_polar", [](CZylImage& s) { return Fourier(s, true); }},
        {"mirror-on-a-box-selection", "selection",
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{5, 3, 30, 20}, false, 0.0, false)},
        {"mirror-on-a-box-selection-into-a-copy", "selection",
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{5, 3, 30, 20}, false, 0.0, true)},
        {"mirror-on-a-reversed-box-selection", "selection",
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{5, 3, 30, 20}, true, 0.0, false)},
        {"mirror-on-an-ellipse-selection", "selection",
         MirrorBySelection(lumivex::SelectionType::ELLIPSE, CRect{2, 2, 46, 30}, false, 0.0, false)},
        {"mirror-on-a-blurred-box-selection", "selection",
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{5, 3, 30, 20}, false, 2.0, false)},
        {"mirror-on-a-box-selection-of-the-whole-image", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, false, 0.0, false)},
        // Reversed over the whole image, a selection gives every pixel back:
        // nothing moved.
        {"mirror-on-a-reversed-box-selection-of-the-whole-image", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, true, 0.0, false)},
        {"mirror-on-a-reversed-box-selection-of-the-whole-image-into-a-copy", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, true, 0.0, true)},
        {"mirror-outside-a-whole-document-selection", nullptr, MirrorOutsideAWholeDocumentSelection},
        // Blurred, a reversed selection of the whole image still gives every
        // pixel back, and one of the whole image moves every pixel.
        {"mirror-on-a-blurred-reversed-box-selection-of-the-whole-image", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, true, 2.0, false)},
        {"mirror-on-a-blurred-reversed-box-selection-of-the-whole-image-into-a-copy", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, true, 2.0, true)},
        {"mirror-on-a-blurred-box-selection-of-the-whole-image", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{0, 0, kW, kH}, false, 2.0, false)},
        {"mirror-on-a-blurred-reversed-box-selection", "selection",
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{5, 3, 30, 20}, true, 2.0, false)},
        // A document mask decides by its values: nothing of the result, all
        // of it (reversed or not), or some of each.
        {"mirror-through-a-document-mask-of-zeros", nullptr,
         [](CZylImage& s) {
             return MirrorThroughDocumentMask(
                 s, [](int, int) { return 0.0f; }, false);
         }},
        {"mirror-through-a-document-mask-of-ones", nullptr,
         [](CZylImage& s) {
             return MirrorThroughDocumentMask(
                 s, [](int, int) { return 1.0f; }, false);
         }},
        {"mirror-through-a-reversed-document-mask-of-zeros", nullptr,
         [](CZylImage& s) {
             return MirrorThroughDocumentMask(
                 s, [](int, int) { return 0.0f; }, true);
         }},
        {"mirror-through-a-document-mask-of-halves", "selection",
         [](CZylImage& s) {
             return MirrorThroughDocumentMask(
                 s, [](int, int) { return 0.5f; }, false);
         }},
        {"mirror-through-a-document-mask-of-zeros-and-ones", "selection",
         [](CZylImage& s) {
             return MirrorThroughDocumentMask(
                 s, [](int x, int) { return x < kW / 3 ? 1.0f : 0.0f; }, false);
         }},
        // A rectangle given from its far corner is the same rectangle.
        {"mirror-on-a-box-selection-of-the-whole-image-given-from-its-far-corner", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{kW, kH, 0, 0}, false, 0.0, false)},
        {"mirror-on-a-reversed-box-selection-of-the-whole-image-given-from-its-far-corner", nullptr,
         MirrorBySelection(lumivex::SelectionType::BOX, CRect{kW, kH, 0, 0}, true, 0.0, false)},
        {"rotate-33-through-a-document-mask", "selection",
         [](CZylImage& s) { return RotateThroughDocumentMask(s, true); }},
        {"rotate-33-on-a-document-selection", "selection",
         [](CZylImage& s) { return RotateThroughDocumentMask(s, false); }},
    };
}

// The source: FITS column, FITS row and one in its three planes.
std::unique_ptr<CZylImage> Ramp(const std::shared_ptr<CVmManager>& m, bool bottomUp, const Solution& solution) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, kW, kH, 3, 1.0, 0.0, 1);
    std::vector<float> v(std::size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = std::size_t(y) * kW + x, n = std::size_t(kW) * kH;
            v[i] = float(x + 1);
            v[n + i] = float(bottomUp ? kH - y : y + 1);
            v[2 * n + i] = 1.0f;
        }
    zyltest::Write(*image, v);
    for (int p = 0; p < 3; ++p) image->SetLevel(p, -1000.0, 1000.0);
    for (const auto& card : solution.cards) image->GetHeader()->Add(card);
    return image;
}

void WriteCards(const std::filesystem::path& path, const CHeader& header) {
    std::ofstream out(path);
    for (int i = 0; i < header.GetCount(); ++i) out << header.GetAt(i) << "\n";
}

}  // namespace

TEST(GeomopPlateSolution, EveryPixelKeepsItsSkyPosition) {
    geomtest::RegisterGeometryEnums();
    const auto manager = geomtest::Manager(geomtest::kStores[1]);
    const auto dir = lumivex::test::MakeTempDir("geomop-wcs");
    std::ofstream manifest(dir / "cases.txt");
    manifest.imbue(std::locale::classic());  // the oracle reads C numbers
    int number = 0;
    for (const bool bottomUp : {false, true}) {
        ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", std::string(bottomUp ? "yes" : "no")), 1);
        for (const Solution& solution : Solutions())
            for (const Operation& op : Operations()) {
                const std::string what =
                    std::string(op.name) + " on " + solution.name + (bottomUp ? " (bottom-up rows)" : "");
                auto src = Ramp(manager, bottomUp, solution);
                const CZylImage before(*src);
                auto result = op.run(*src);
                ASSERT_TRUE(result) << what;
                const std::string base = "case" + std::to_string(number++);
                WriteCards(dir / (base + ".before"), *before.GetHeader());
                WriteCards(dir / (base + ".after"), *result->GetHeader());
                const auto planes = zyltest::Read(*result);
                geomtest::WriteFile(dir / (base + ".f32"), planes.data(), planes.size() * sizeof(float));
                manifest << base << " " << result->GetWidth() << " " << result->GetHeight() << " " << kW << " " << kH
                         << " " << (bottomUp ? 1 : 0) << " "
                         << (op.removedBy ? std::string("removed:") + op.removedBy : std::string("kept")) << " "
                         << op.arcsec << " " << op.px << " " << what << "\n";
            }
    }
    ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", std::string("no")), 1);
    manifest.close();
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_WCS_ORACLE, (dir / "cases.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}
