// The Richardson-Lucy operation over its plane core.
#include "qorimg/ImgLucy.h"

#include "../filter/UndefinedPixels.h"

#include "qorimg/DeconvolutionCore.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgSupport.h"

#include "qorcim/ImageParameters.h"

#include "RectTransfer.h"

#include <cmath>
#include <memory>
#include <new>

// Restores the chosen rectangle of the image plane by plane with the Richardson-Lucy core. After
// checking the parameters and the image it picks the rectangle, has undefined pixels filled and
// copies the area into a float buffer, plane after plane. The core overwrites its part of that
// buffer in place. Image and history record are touched at the end, once each plane has succeeded,
// so a failure or a cancel returns 0 with neither result written nor record committed.
int CImgLucy::Do(double radius, double adu, double noise, int iteration, lumivex::ImageProcExecuteContext* context,
                 int showProgress) {
    if (!std::isfinite(radius) || !std::isfinite(adu) || !std::isfinite(noise) || radius <= 0.0 || adu <= 0.0 ||
        iteration < 1)
        return 0;
    if (!GetVmImage() || GetWidth() <= 0 || GetHeight() <= 0 || GetPlanes() <= 0 ||
        !GetImageAdr(0, 0, 0, ModeRead, nullptr))
        return 0;
    lumivex::deconv::RectArea area;
    if (!lumivex::deconv::ChooseRect(*this, context, area)) return 0;
    // An undefined pixel would spread through the iterations to the whole
    // image: each is filled from its surroundings for the restoration and
    // undefined again afterwards, whatever the outcome.
    lumivex::img::UndefinedPixelsHeld undefined(*this);

    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("adu", adu);
    params.set("noise", noise);
    params.set("iteration", iteration);
    auto record = lumivex::make_unary_history_committer(this, "deconvolution_lucy", this, params, context);

    const std::size_t planeSize = std::size_t(area.width) * std::size_t(area.height);
    const int planes = GetPlanes();
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[planeSize * std::size_t(planes)]);
    // The core copies 64 x 64 kernel elements, so these sizes must stay as they are.
    std::unique_ptr<float[]> psf(CImgMem::MakeGauss(radius, 64, 64));
    if (!buffer || !psf) return 0;
    lumivex::deconv::ReadRect(*this, area, buffer.get());
    CZylImage* target = showProgress ? this : nullptr;
    for (int p = 0; p < planes; ++p) {
        // 1.0 is the chi-square at which the core may stop early; 5.0 sets how far below zero a
        // pixel must lie to be masked out. Planes are labelled from 1, and 0 selects the progress
        // text without a plane number.
        const int rc = lumivex::deconv::LucyDeconvolvePlane(buffer.get() + planeSize * std::size_t(p), area.width,
                                                            area.height, psf.get(), iteration, adu, noise, 1.0, 5.0,
                                                            target, planes > 1 ? p + 1 : 0);
        if (rc == 1) {
            lumivex::UiNotifier::Message(lumivex::img::LoadString(6148), 0);
            return 0;
        }
        if (rc != 0) {
            lumivex::UiNotifier::Message(lumivex::img::LoadString(6149), 64);
            return 0;
        }
    }
    lumivex::deconv::WriteRect(*this, area, buffer.get());
    record.commit();
    return 1;
}
