// The three-plane composite and the two-image stack.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_cmy_composite_spec() {}

void register_stack_spec() {}

}  // namespace lumivex::spi
