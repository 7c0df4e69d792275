#include "catalogue/Registrars.h"

#include "qorspi/EnumTable.h"

#include "qorcim/EnumManager.h"

namespace lumivex::spi {

namespace {

void define_group(EnumGroup group) {
    for (const auto& row : kEnumTypes)
        if (row.group == group) row.define(row);
}

}  // namespace

void register_image_enum_types() { define_group(EnumGroup::Image); }

void register_fits_plane_method_enum() {
    define_group(EnumGroup::FitsPlane);
    // The default of open_fujifilm's "options" names a HoneycombDirection
    // value, so the type is in the registry before the opens are defined;
    // the processing step's registration of it then changes nothing.
    if (const auto* row = find_enum_row("HoneycombDirection")) row->define(*row);
}

void register_enum_types() { define_group(EnumGroup::Processing); }

void register_easy_stacking_image_type_enum() { define_group(EnumGroup::EasyStacking); }

}  // namespace lumivex::spi
