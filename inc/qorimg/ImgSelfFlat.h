// The self flat: uneven illumination (vignetting, gradients) of an image
// without a flat frame corrected with the image itself. The background is
// estimated from a 10 x 10 soft binning, freed of stars by a disc minimum
// filter and a level cut, brought back to the image's size bilinearly, and
// the image is flat-calibrated with it.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <memory>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgSelfFlat : public CZylImage {
public:
    // The binning factor in both directions: an image narrower or lower
    // than it bins to nothing, and no flat is made of it.
    static constexpr int kBinning = 10;
    static bool Fits(int width, int height) noexcept { return width >= kBinning && height >= kBinning; }

    CImgSelfFlat() = default;
    CImgSelfFlat(const CImgSelfFlat& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgSelfFlat() override = default;

    // The flat of `source` into `flat` (an image, possibly empty): the
    // minimum filter's radius in binned pixels is radius x 10 limited to
    // 1 ... 10; the cut is |hi - lo| x level + lo of the filtered levels.
    // 1 on success, 0 on failure.
    [[nodiscard]] static int MakeFlatImage(double radius, double level, CZylImage* source,
                                           std::shared_ptr<CZylImage> flat);
    // Makes the flat and calibrates a copy of the whole source with it (the
    // context's rectangle is not used). Records "self_flat". 1 on success.
    [[nodiscard]] int Do(double radius, double level, CZylImage* source, lumivex::ImageProcExecuteContext* context);
    // Copies the source (or the context's rectangle of it) into this image
    // and calibrates it with a ready flat of the source's size, with
    // `flatLevels` (one per plane) or the flat's own means. Nothing when
    // this image or the source is empty. No record.
    void Do(CZylImage* source, std::shared_ptr<CZylImage> flat, const float* flatLevels,
            lumivex::ImageProcExecuteContext* context);
};
