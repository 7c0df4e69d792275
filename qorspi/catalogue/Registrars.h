// The registrars of the catalogue, one per operation identifier
// (register_<op>_spec: no arguments, no result; each builds its parameter
// sets and registers the operation with its executor), the enumeration
// steps, and the list register_processing_specs walks.
//
// Exported for the library's tests, which run registrars on a fresh
// registry; the program calls only SetupSpec.
#pragma once

#include "qorspi/Export.h"

#include <span>
#include <string_view>

namespace lumivex::spi {

// Enumeration steps, each registering its group of the table once more
// leaves the registry unchanged.
QORSPI_EXPORT void register_image_enum_types();
QORSPI_EXPORT void register_fits_plane_method_enum();
QORSPI_EXPORT void register_enum_types();
QORSPI_EXPORT void register_easy_stacking_image_type_enum();

// Clone, then the opening, generating and saving operations (each of the
// two registers its enumerations first).
QORSPI_EXPORT void register_clone_spec();
QORSPI_EXPORT void register_open_and_save_specs();
QORSPI_EXPORT void register_open_fits_spec();
QORSPI_EXPORT void register_open_canon_spec();
QORSPI_EXPORT void register_open_nikon_spec();
QORSPI_EXPORT void register_open_fujifilm_spec();
QORSPI_EXPORT void register_open_olympus_spec();
QORSPI_EXPORT void register_open_pentax_spec();
QORSPI_EXPORT void register_open_minolta_spec();
QORSPI_EXPORT void register_open_sony_spec();
QORSPI_EXPORT void register_open_dng_spec();
QORSPI_EXPORT void register_open_photocd_spec();
QORSPI_EXPORT void register_open_raw_spec();
QORSPI_EXPORT void register_movie_frame_spec();

// The processing operations: the enumerations, then every entry of the
// list in order.
QORSPI_EXPORT void register_processing_specs();

struct ProcessingEntry {
    std::string_view name;
    // Null while the operation's registrar is not built.
    void (*registrar)();
};
// The processing operations in registration order.
QORSPI_EXPORT std::span<const ProcessingEntry> processing_spec_list();

// Levels and automatic adjustments.
QORSPI_EXPORT void register_set_level_spec();
QORSPI_EXPORT void register_auto_color_spec();
QORSPI_EXPORT void register_auto_level_adjustment_spec();
QORSPI_EXPORT void register_auto_stretch_spec();

// Calibration and raw development.
QORSPI_EXPORT void register_dark_calibration_spec();
QORSPI_EXPORT void register_flat_calibration_spec();
QORSPI_EXPORT void register_dark_flat_calibration_spec();
QORSPI_EXPORT void register_exposure_interpolation_spec();
QORSPI_EXPORT void register_pixel_mapping_spec();
QORSPI_EXPORT void register_bayer_to_rgb_spec();
QORSPI_EXPORT void register_honeycomb_to_rgb_spec();

// The small operations registered beside the list's own.
QORSPI_EXPORT void register_rotate180_spec();
QORSPI_EXPORT void register_invert_spec();
QORSPI_EXPORT void register_level_cut_spec();
QORSPI_EXPORT void register_level_zero_cut_spec();
QORSPI_EXPORT void register_to_color_spec();
QORSPI_EXPORT void register_to_gray_spec();
QORSPI_EXPORT void register_change_type_spec();

// Brightness, arithmetic and colour balance.
QORSPI_EXPORT void register_brightness_adjustment_spec();
QORSPI_EXPORT void register_arithmetic_calculation_spec();
QORSPI_EXPORT void register_color_balance_spec();
QORSPI_EXPORT void register_color_level_balance_spec();
QORSPI_EXPORT void register_color_adjustment_spec();

// The three-plane composite and the stack.
QORSPI_EXPORT void register_cmy_composite_spec();
QORSPI_EXPORT void register_stack_spec();

// Geometry.
QORSPI_EXPORT void register_crop_spec();
QORSPI_EXPORT void register_change_resolution_spec();
QORSPI_EXPORT void register_rotate_spec();
QORSPI_EXPORT void register_rotate90_spec();
QORSPI_EXPORT void register_flip_spec();
QORSPI_EXPORT void register_resize_spec();
QORSPI_EXPORT void register_soft_binning_spec();
QORSPI_EXPORT void register_roll_spec();

// Tone and palette.
QORSPI_EXPORT void register_cutoff_spec();
QORSPI_EXPORT void register_pinpoint_tone_curve_adjustment_spec();
QORSPI_EXPORT void register_histogram_equalization_spec();
QORSPI_EXPORT void register_select_channel_spec();
QORSPI_EXPORT void register_pseudo_color_spec();
QORSPI_EXPORT void register_hue_adjustment_spec();
QORSPI_EXPORT void register_lab_color_adjustment_spec();
QORSPI_EXPORT void register_posterize_spec();

// The tone curve.
QORSPI_EXPORT void register_tone_curve_adjustment_spec();

// Colour composites and the mosaic.
QORSPI_EXPORT void register_rgb_composite_spec();
QORSPI_EXPORT void register_lrgb_composite_spec();
QORSPI_EXPORT void register_lab_composit_spec();
QORSPI_EXPORT void register_lrgb_composite_preview_spec();
QORSPI_EXPORT void register_mosaic_spec();

// The threshold-guarded blurs and the sharpening filters.
QORSPI_EXPORT void register_mean_filter_spec();
QORSPI_EXPORT void register_mean_without_edge_filter_spec();
QORSPI_EXPORT void register_median_filter_spec();
QORSPI_EXPORT void register_gaussian_filter_spec();
QORSPI_EXPORT void register_sharp_filter_spec();
QORSPI_EXPORT void register_sharp_edge_filter_spec();
QORSPI_EXPORT void register_unsharp_masking_spec();
// The multi-band sharpening and wavelet.
QORSPI_EXPORT void register_multiband_sharp_spec();
QORSPI_EXPORT void register_multiband_wavelet_spec();
QORSPI_EXPORT void register_smart_multiband_sharp_spec();
// The three restorations.
QORSPI_EXPORT void register_deconvolution_wiener_spec();
QORSPI_EXPORT void register_deconvolution_mem_spec();
QORSPI_EXPORT void register_deconvolution_lucy_spec();
// The custom kernel and the rank filter.
QORSPI_EXPORT void register_custom_filter_spec();
QORSPI_EXPORT void register_rank_filter_spec();
// The correction filters.
QORSPI_EXPORT void register_false_color_correction_spec();
QORSPI_EXPORT void register_guide_error_correction_spec();
QORSPI_EXPORT void register_defective_pixel_correction_spec();
QORSPI_EXPORT void register_contour_spec();
// The Laplacian edges, one of the small operations.
QORSPI_EXPORT void register_edge_detection_spec();
// The digital development and the starry mask.
QORSPI_EXPORT void register_digital_development_misc_spec();
QORSPI_EXPORT void register_starry_mask_spec();
// The noise reductions and smoothers.
QORSPI_EXPORT void register_denoise_spec();
QORSPI_EXPORT void register_lab_denoise_spec();
QORSPI_EXPORT void register_nl_means_denoise_spec();
QORSPI_EXPORT void register_background_smoothing_spec();
QORSPI_EXPORT void register_nebula_smoothing_spec();
// The star operations.
QORSPI_EXPORT void register_star_sharp_spec();
QORSPI_EXPORT void register_star_enhance_spec();
QORSPI_EXPORT void register_star_removal_spec();
QORSPI_EXPORT void register_inpaint_spec();
QORSPI_EXPORT void register_star_separation_spec();
// The planetary projection, the H-alpha adjustment and the self flat.
QORSPI_EXPORT void register_planetary_projection_spec();
QORSPI_EXPORT void register_halpha_adjustment_spec();
QORSPI_EXPORT void register_self_flat_spec();
// The colour shift.
QORSPI_EXPORT void register_color_shift_spec();
// The rotational filters.
QORSPI_EXPORT void register_rotational_gradient_spec();
QORSPI_EXPORT void register_rotational_unsharp_masking_spec();
// Background flattening: the fitted surfaces, then the given ones.
QORSPI_EXPORT void register_parabolic_flattening_spec();
QORSPI_EXPORT void register_planar_flattening_spec();
QORSPI_EXPORT void register_cubic_flattening_spec();
QORSPI_EXPORT void register_quartic_flattening_spec();
QORSPI_EXPORT void register_simple_parabolic_flattening_spec();
QORSPI_EXPORT void register_simple_planar_flattening_spec();

// The easy adjustment, the mask blend and the drawing.
QORSPI_EXPORT void register_easy_adjustment_spec();
QORSPI_EXPORT void register_apply_mask_spec();
QORSPI_EXPORT void register_draw_line_spec();
QORSPI_EXPORT void register_draw_text_spec();
QORSPI_EXPORT void register_draw_ellipse_spec();
QORSPI_EXPORT void register_draw_rectangle_spec();
QORSPI_EXPORT void register_draw_points_spec();

// Installs the rule that migrates "10.0" history scripts.
QORSPI_EXPORT void install_migration_rules();

}  // namespace lumivex::spi
