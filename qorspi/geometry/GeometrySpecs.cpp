// Geometry: crops, resolution changes, rotations, flips, canvas resizes, binning and rolls.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_crop_spec() {}

void register_change_resolution_spec() {}

void register_rotate_spec() {}

void register_rotate90_spec() {}

void register_flip_spec() {}

void register_resize_spec() {}

void register_soft_binning_spec() {}

void register_roll_spec() {}

}  // namespace lumivex::spi
