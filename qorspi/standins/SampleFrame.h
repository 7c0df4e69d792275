// One frame of a movie file as a new image, until the movie library reads
// them: this stand-in reads no frame and gives no image.
#pragma once

#include "qorspi/Export.h"

#include "platform/WinTypes.h"

#include <filesystem>
#include <memory>

class CVmManager;
class CZylImage;

namespace lumivex::spi {

// The frame at `index` of the movie, cut to `crop` when it is not empty;
// null when no frame could be read.
QORSPI_EXPORT std::shared_ptr<CZylImage> SampleFrame(const std::shared_ptr<CVmManager>& manager,
                                                     const std::filesystem::path& path, int index,
                                                     const lumivex::Rect& crop);

}  // namespace lumivex::spi
