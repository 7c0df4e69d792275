// Brightness, arithmetic and colour balance.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_brightness_adjustment_spec() {}

void register_arithmetic_calculation_spec() {}

void register_color_balance_spec() {}

void register_color_level_balance_spec() {}

void register_color_adjustment_spec() {}

}  // namespace lumivex::spi
