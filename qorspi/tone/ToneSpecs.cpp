// Tone and palette operations.
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

// Eight registration hooks, each with an empty body: calling them registers nothing and touches no
// shared state, so their order has no effect.
void register_cutoff_spec() {}

void register_pinpoint_tone_curve_adjustment_spec() {}

void register_histogram_equalization_spec() {}

void register_select_channel_spec() {}

void register_pseudo_color_spec() {}

void register_hue_adjustment_spec() {}

void register_lab_color_adjustment_spec() {}

void register_posterize_spec() {}

}  // namespace lumivex::spi
