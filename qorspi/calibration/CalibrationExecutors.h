// The executors of the calibration and raw development operations, and the
// argument records the development executors fill, for the tests that call
// them without the registry. They are what the registry runs (resolved
// parameters, progress 0, no history of their own).
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcOperationRecord.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgHoneyCombToRgb.h"

#include "qorcim/ImageParameters.h"

#include <array>
#include <memory>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::spi {

// In place: the light frame and the dark or flat frame.
QORSPI_EXPORT ImageProcExecResult execute_dark_calibration(CZylImage* image, CZylImage* dark,
                                                           const ImageParameters& params, ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_flat_calibration(CZylImage* image, CZylImage* flat,
                                                           const ImageParameters& params, ImageProcExecuteContext* ctx);
// The destination from the light, dark and flat frames.
QORSPI_EXPORT ImageProcExecResult execute_dark_flat_calibration(CZylImage* dst, CZylImage* light, CZylImage* dark,
                                                                CZylImage* flat, const ImageParameters& params,
                                                                ImageProcExecuteContext* ctx);
// The destination from the darks of the lower and of the higher score.
QORSPI_EXPORT ImageProcExecResult execute_exposure_interpolation(CZylImage* dst, CZylImage* under, CZylImage* over,
                                                                 const ImageParameters& params,
                                                                 ImageProcExecuteContext* ctx);
// The destination from the image and its defect map.
QORSPI_EXPORT ImageProcExecResult execute_pixel_mapping(CZylImage* dst, CZylImage* image, CZylImage* map,
                                                        const ImageParameters& params, ImageProcExecuteContext* ctx);

QORSPI_EXPORT ImageProcExecResult execute_bayer_to_rgb(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                       ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_honeycomb_to_rgb(CZylImage* dst, CZylImage* src,
                                                           const ImageParameters& params, ImageProcExecuteContext* ctx);

// One Bayer development's arguments with the storage its pointers name: the
// gains and the preview image read from the source's camera file.
struct BayerRun {
    tagBayerStruct args{};
    std::array<double, 4> gains{1.0, 1.0, 1.0, 1.0};
    std::unique_ptr<CZylImage> preview;
};
// The record of `params` for the development of `src`: 0 with `run` filled,
// or 3 for a rejected parameter (the preview is read only after every
// parameter has passed).
QORSPI_EXPORT ImageProcExecResult fill_bayer_run(const ImageParameters& params, const CZylImage& src, BayerRun& run);

struct HoneycombRun {
    tagHoneyCombStruct args{};
    std::array<double, 8> gains{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};
QORSPI_EXPORT ImageProcExecResult fill_honeycomb_run(const ImageParameters& params, HoneycombRun& run);

}  // namespace lumivex::spi
