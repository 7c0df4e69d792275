/*
 * Holds the one table that decides which processing operations are registered and in what order,
 * and the two functions that use it. register_processing_specs prepares the enumerations and then
 * calls the registrars from the first entry to the last, while processing_spec_list gives read
 * access to the same entries. Both work on the same constant array, so the list a caller sees and
 * the order of registration cannot drift apart. Adding an operation takes a registrar declared in
 * the shared header and a line at the wanted place in the table.
 */
#include "catalogue/Registrars.h"

#include "qorcim/EnumManager.h"

namespace lumivex::spi {

namespace {

// Every processing operation in registration order; an entry whose
// registrar is null is named here already so that the order stays one list.
constexpr ProcessingEntry kProcessingList[] = {
    {"set_level", &register_set_level_spec},
    {"auto_color", &register_auto_color_spec},
    {"auto_level_adjustment", &register_auto_level_adjustment_spec},
    {"auto_stretch", &register_auto_stretch_spec},
    {"dark_calibration", &register_dark_calibration_spec},
    {"flat_calibration", &register_flat_calibration_spec},
    {"dark_flat_calibration", &register_dark_flat_calibration_spec},
    {"exposure_interpolation", &register_exposure_interpolation_spec},
    {"pixel_mapping", &register_pixel_mapping_spec},
    {"bayer_to_rgb", &register_bayer_to_rgb_spec},
    {"honeycomb_to_rgb", &register_honeycomb_to_rgb_spec},
    {"brightness_adjustment", &register_brightness_adjustment_spec},
    {"arithmetic_calculation", &register_arithmetic_calculation_spec},
    {"cmy_composite", &register_cmy_composite_spec},
    {"color_balance", &register_color_balance_spec},
    {"color_level_balance", &register_color_level_balance_spec},
    {"color_adjustment", &register_color_adjustment_spec},
    {"stack", &register_stack_spec},
    {"crop", &register_crop_spec},
    {"cutoff", &register_cutoff_spec},
    {"pinpoint_tone_curve_adjustment", &register_pinpoint_tone_curve_adjustment_spec},
    {"histogram_equalization", &register_histogram_equalization_spec},
    {"change_resolution", &register_change_resolution_spec},
    {"rgb_composite", &register_rgb_composite_spec},
    {"select_channel", &register_select_channel_spec},
    {"rotate", &register_rotate_spec},
    {"rotate90", &register_rotate90_spec},
    {"rotate180", &register_rotate180_spec},
    {"pseudo_color", &register_pseudo_color_spec},
    {"flip", &register_flip_spec},
    {"hue_adjustment", &register_hue_adjustment_spec},
    {"invert", &register_invert_spec},
    {"lab_color_adjustment", &register_lab_color_adjustment_spec},
    {"lrgb_composite", &register_lrgb_composite_spec},
    {"lab_composit", &register_lab_composit_spec},
    {"lrgb_composite_preview", &register_lrgb_composite_preview_spec},
    {"mosaic", &register_mosaic_spec},
    {"posterize", &register_posterize_spec},
    {"resize", &register_resize_spec},
    {"soft_binning", &register_soft_binning_spec},
    {"tone_curve_adjustment", &register_tone_curve_adjustment_spec},
    {"level_cut", &register_level_cut_spec},
    {"level_zero_cut", &register_level_zero_cut_spec},
    {"roll", &register_roll_spec},
    {"to_color", &register_to_color_spec},
    {"to_gray", &register_to_gray_spec},
    {"change_type", &register_change_type_spec},
    {"digital_development_misc", &register_digital_development_misc_spec},
    {"starry_mask", &register_starry_mask_spec},
    {"mean_filter", &register_mean_filter_spec},
    {"mean_without_edge_filter", &register_mean_without_edge_filter_spec},
    {"median_filter", &register_median_filter_spec},
    {"gaussian_filter", &register_gaussian_filter_spec},
    {"denoise", &register_denoise_spec},
    {"lab_denoise", &register_lab_denoise_spec},
    {"nl_means_denoise", &register_nl_means_denoise_spec},
    {"background_smoothing", &register_background_smoothing_spec},
    {"nebula_smoothing", &register_nebula_smoothing_spec},
    {"sharp_filter", &register_sharp_filter_spec},
    {"sharp_edge_filter", &register_sharp_edge_filter_spec},
    {"unsharp_masking", &register_unsharp_masking_spec},
    {"star_sharp", &register_star_sharp_spec},
    {"star_enhance", &register_star_enhance_spec},
    {"star_removal", &register_star_removal_spec},
    {"inpaint", &register_inpaint_spec},
    {"star_separation", &register_star_separation_spec},
    {"multiband_sharp", &register_multiband_sharp_spec},
    {"multiband_wavelet", &register_multiband_wavelet_spec},
    {"smart_multiband_sharp", &register_smart_multiband_sharp_spec},
    {"custom_filter", &register_custom_filter_spec},
    {"false_color_correction", &register_false_color_correction_spec},
    {"guide_error_correction", &register_guide_error_correction_spec},
    {"rank_filter", &register_rank_filter_spec},
    {"defective_pixel_correction", &register_defective_pixel_correction_spec},
    {"deconvolution_wiener", &register_deconvolution_wiener_spec},
    {"deconvolution_mem", &register_deconvolution_mem_spec},
    {"deconvolution_lucy", &register_deconvolution_lucy_spec},
    {"contour", &register_contour_spec},
    {"edge_detection", &register_edge_detection_spec},
    {"color_shift", &register_color_shift_spec},
    {"planetary_projection", &register_planetary_projection_spec},
    {"halpha_adjustment", &register_halpha_adjustment_spec},
    {"rotational_gradient", &register_rotational_gradient_spec},
    {"rotational_unsharp_masking", &register_rotational_unsharp_masking_spec},
    {"self_flat", &register_self_flat_spec},
    {"parabolic_flattening", &register_parabolic_flattening_spec},
    {"planar_flattening", &register_planar_flattening_spec},
    {"cubic_flattening", &register_cubic_flattening_spec},
    {"quartic_flattening", &register_quartic_flattening_spec},
    {"simple_parabolic_flattening", &register_simple_parabolic_flattening_spec},
    {"simple_planar_flattening", &register_simple_planar_flattening_spec},
    {"easy_adjustment", &register_easy_adjustment_spec},
    {"apply_mask", &register_apply_mask_spec},
    {"draw_line", &register_draw_line_spec},
    {"draw_text", &register_draw_text_spec},
    {"draw_ellipse", &register_draw_ellipse_spec},
    {"draw_rectangle", &register_draw_rectangle_spec},
    {"draw_points", &register_draw_points_spec},
};

}  // namespace

// The span views the constant array itself, which has static storage, so it stays valid for the
// whole run and nothing is copied. The entry type allows a null registrar, so a caller that
// invokes registrars itself needs the same test as the loop below.
std::span<const ProcessingEntry> processing_spec_list() { return kProcessingList; }

// Registrars return nothing, so no result is collected here. If one throws, the exception leaves
// the loop: the entries before it have already run and those after it have not.
void register_processing_specs() {
    (void)EnumManager::Instance();
    // Comes before the loop because registrars in the table declare parameters of enumeration
    // type, such as the interpolation method of the composites and the method of the mosaic.
    // Moving it below the loop would build those parameter sets ahead of the enumerations.
    register_enum_types();
    // Runs in table order, from set_level to draw_points. The entry's name is not passed on: each
    // registrar writes its own identifier, as register_mosaic_spec does with "mosaic", so renaming
    // an operation means changing both the table and the registrar. An entry with a null registrar
    // is skipped without ending the walk, so the entries behind it are still registered.
    for (const auto& entry : kProcessingList)
        if (entry.registrar) entry.registrar();
}

}  // namespace lumivex::spi
