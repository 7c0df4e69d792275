// The colour composites and the mosaic.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_rgb_composite_spec() {}

void register_lrgb_composite_spec() {}

void register_lab_composit_spec() {}

void register_lrgb_composite_preview_spec() {}

void register_mosaic_spec() {}

}  // namespace lumivex::spi
