/*
 * The per-format registrars have empty bodies, so calling one adds nothing.
 * register_open_and_save_specs touches the enum manager first, then registers the FITS plane
 * method enum before it calls the FITS registrar.
 */
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

namespace lumivex::spi {

void register_open_fits_spec() {}
void register_open_canon_spec() {}
void register_open_nikon_spec() {}
void register_open_fujifilm_spec() {}
void register_open_olympus_spec() {}
void register_open_pentax_spec() {}
void register_open_minolta_spec() {}
void register_open_sony_spec() {}
void register_open_dng_spec() {}
void register_open_photocd_spec() {}
void register_open_raw_spec() {}
void register_movie_frame_spec() {}

void register_open_and_save_specs() {
    (void)EnumManager::Instance();
    register_fits_plane_method_enum();
    register_open_fits_spec();
}

}  // namespace lumivex::spi
