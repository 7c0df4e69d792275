/*
 * Gives the four level registrars empty bodies, so calling them registers nothing.
 */
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_set_level_spec() {}
void register_auto_color_spec() {}
void register_auto_level_adjustment_spec() {}
void register_auto_stretch_spec() {}

}  // namespace lumivex::spi
