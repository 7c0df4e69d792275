// The step every Bayer reader ends a read with once the undeveloped mosaic
// stands in the destination: the dark frame at the right moment, the
// development settings of the reader's section, the argument block of the
// Bayer development, the development itself and the result's source type
// and display levels. The few places where the readers differ are named by
// the reader kind.
#pragma once

#include "qorraw/Export.h"
#include "qorraw/RawFrame.h"

#include "qorimg/ImgBayerToRgb.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumivex::raw {

enum class MosaicReader : int {
    Canon,     // CRW and CR2 through the general decoder
    CanonDng,  // CR3 through the converter: the pattern stored in the header
    Fujifilm,  // the pattern from the image alone
    Nikon,
    Sony,  // white balance already applied to the mosaic, colour matrix after
};

struct MosaicDevelopInput {
    // One plane of float samples with its source type and the camera's
    // as-shot gains in the header.
    CImage* image = nullptr;
    std::filesystem::path path;
    MosaicReader reader = MosaicReader::Canon;
    int colorInfo = 0;
    RawReadType rawType = RawReadType::COLOR;
    CImage* dark = nullptr;
    msg::WindowHandle progress;
    // The dark subtraction's progress caption.
    std::string darkCaption;
    // The reader's settings; save 0 reads.
    std::function<void(int save, tagImgRawToRgb_InterfaceDevParam*)> updateRegistry;
    // The reader's embedded preview into an empty image; 0 on success.
    std::function<int(CZylImage* preview)> readViewImage;
    // MosaicReader::CanonDng: the pattern its reader stored (none gives 0).
    std::optional<BayerCFA> storedPattern;
    // The development run itself; empty runs CImgBayerToRgb::Do(args, 1) on
    // `image` (which holds the destination while it runs). Non-zero on
    // success.
    std::function<int(CImgBayerToRgb& image, const tagBayerStruct& args)> develop;
};

// 0, 4 (the development failed) or 17 (no pattern: the mosaic stays). A
// read of raw type RAW only subtracts the dark.
QORRAW_EXPORT int DevelopMosaic(const MosaicDevelopInput& in);

}  // namespace lumivex::raw
