// qorimg's geometry kernels: the exported entries forward to the
// dispatchers, which stay hidden inside the library.
#include "qorimg/GeometryKernels.h"

#include <HalideRuntime.h>

#include "copy_float.h"
#include "crop_float.h"
#include "paste3d_uint8.h"
#include "paste_float.h"
#include "paste_rect_float.h"
#include "paste_uint16.h"
#include "paste_uint32.h"
#include "paste_uint8.h"
#include "paste_with_fill_float.h"
#include "translate_floatshift_bicubic_float.h"
#include "translate_floatshift_bilinear_float.h"
#include "translate_floatshift_lanczos2_float.h"
#include "translate_floatshift_lanczos3_float.h"
#include "translate_floatshift_mask.h"
#include "translate_floatshift_nearest_float.h"
#include "translate_intshift_float.h"
#include "translate_intshift_mask.h"

namespace lumivex::kernels {

// The two buffers are the whole contract: no size or offset is passed, so the dispatcher can learn
// the region only from the dimensions the caller set in them.
int copy_float(halide_buffer_t* input, halide_buffer_t* output) { return ::copy_float(input, output); }

// Takes an offset but no extent, so the size of the cut has to come from the dimensions of output.
// CropPlane, which is built on a paste, spells its range out instead as 0, dstWidth, 0, dstHeight.
int crop_float(halide_buffer_t* input, int32_t offset_x, int32_t offset_y, halide_buffer_t* output) {
    return ::crop_float(input, offset_x, offset_y, output);
}

int paste_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y, int32_t shift_x,
                int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_float(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

// The element type is a run-time field of halide_buffer_t, not part of its C++ type, so the
// compiler cannot tell when a buffer of another width is handed to this entry instead of its
// 8-bit, 16-bit or float sibling.
int paste_uint32(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                 int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_uint32(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

int paste_uint16(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                 int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_uint16(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

int paste_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y, int32_t shift_x,
                int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_uint8(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

// Range and shift cover x and y only; a third dimension can be described to the dispatcher only
// through the buffers themselves.
int paste3d_uint8(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                  int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    return ::paste3d_uint8(input, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

// The fill value stands second, ahead of the rectangle. Since int and float convert implicitly, a
// call that puts it last still compiles, with start_x taken as the fill and the other numbers
// shifted by one place.
int paste_with_fill_float(halide_buffer_t* input, float fill, int32_t start_x, int32_t end_x, int32_t start_y,
                          int32_t end_y, int32_t shift_x, int32_t shift_y, halide_buffer_t* paste) {
    return ::paste_with_fill_float(input, fill, start_x, end_x, start_y, end_y, shift_x, shift_y, paste);
}

// Has the same parameter types as paste_float, so exchanging the two names compiles without a
// diagnostic.
int paste_rect_float(halide_buffer_t* input, int32_t start_x, int32_t end_x, int32_t start_y, int32_t end_y,
                     int32_t shift_x, int32_t shift_y, halide_buffer_t* output) {
    return ::paste_rect_float(input, start_x, end_x, start_y, end_y, shift_x, shift_y, output);
}

// The shifts are whole pixels. A float argument is cut toward zero at the call, so 2.7 arrives as
// 2 and -2.7 as -2; fractional shifts belong to the floatshift entries.
int translate_intshift_float(halide_buffer_t* input, int32_t shift_x, int32_t shift_y, float outside,
                             halide_buffer_t* output) {
    return ::translate_intshift_float(input, shift_x, shift_y, outside, output);
}

// The five floatshift entries that take an input share this signature, so a caller can choose the
// interpolation through a single function pointer type. The whole-pixel entry does not fit it
// because its shifts are int32_t.
int translate_floatshift_nearest_float(halide_buffer_t* input, float shift_x, float shift_y, float outside,
                                       halide_buffer_t* composit) {
    return ::translate_floatshift_nearest_float(input, shift_x, shift_y, outside, composit);
}

int translate_floatshift_bilinear_float(halide_buffer_t* input, float shift_x, float shift_y, float outside,
                                        halide_buffer_t* composit) {
    return ::translate_floatshift_bilinear_float(input, shift_x, shift_y, outside, composit);
}

int translate_floatshift_bicubic_float(halide_buffer_t* input, float shift_x, float shift_y, float outside,
                                       halide_buffer_t* composit) {
    return ::translate_floatshift_bicubic_float(input, shift_x, shift_y, outside, composit);
}

int translate_floatshift_lanczos2_float(halide_buffer_t* input, float shift_x, float shift_y, float outside,
                                        halide_buffer_t* composit) {
    return ::translate_floatshift_lanczos2_float(input, shift_x, shift_y, outside, composit);
}

int translate_floatshift_lanczos3_float(halide_buffer_t* input, float shift_x, float shift_y, float outside,
                                        halide_buffer_t* composit) {
    return ::translate_floatshift_lanczos3_float(input, shift_x, shift_y, outside, composit);
}

// No image is passed, just a size and a shift, so the mask can be made without touching pixel
// data.
int translate_intshift_mask(int32_t width, int32_t height, int32_t shift_x, int32_t shift_y, halide_buffer_t* output) {
    return ::translate_intshift_mask(width, height, shift_x, shift_y, output);
}

// Float shifts hold whole numbers exactly up to 16777216, so an integral shift in that range loses
// nothing when passed here.
int translate_floatshift_mask(int32_t width, int32_t height, float shift_x, float shift_y, halide_buffer_t* output) {
    return ::translate_floatshift_mask(width, height, shift_x, shift_y, output);
}

}  // namespace lumivex::kernels
