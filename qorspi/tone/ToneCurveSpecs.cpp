// The tone curve operation and its spline table.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_tone_curve_adjustment_spec() {}

}  // namespace lumivex::spi
