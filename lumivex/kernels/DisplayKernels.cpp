// The program's display kernels: the entries make sure the program's kernel
// runtime hooks are in place, then forward to the dispatchers.
#include "lumivex/DisplayKernels.h"

#include <HalideRuntime.h>

#include "KernelSet.h"
#include "image_buffer_16bit_float.h"
#include "image_buffer_16bit_gamma_float.h"
#include "image_buffer_16bit_gamma_pure_float.h"
#include "image_buffer_32bit_float.h"
#include "image_buffer_32bit_gamma_float.h"
#include "image_buffer_32bit_gamma_pure_float.h"
#include "image_buffer_8bit_float.h"
#include "image_buffer_gray_16bit_float.h"
#include "image_buffer_gray_16bit_gamma_float.h"
#include "image_buffer_gray_16bit_gamma_pure_float.h"
#include "image_buffer_gray_32bit_float.h"
#include "image_buffer_gray_32bit_gamma_float.h"
#include "image_buffer_gray_32bit_gamma_pure_float.h"
#include "image_buffer_gray_8bit_float.h"
#include "image_buffer_gray_invert_16bit_float.h"
#include "image_buffer_gray_invert_16bit_gamma_float.h"
#include "image_buffer_gray_invert_16bit_gamma_pure_float.h"
#include "image_buffer_gray_invert_32bit_float.h"
#include "image_buffer_gray_invert_32bit_gamma_float.h"
#include "image_buffer_gray_invert_32bit_gamma_pure_float.h"
#include "image_buffer_gray_invert_8bit_float.h"
namespace lumivex::display {

// Offers one entry per image conversion, in three-plane, gray and inverted gray groups, each
// handing its arguments unchanged to the global Halide kernel of the same name. The entries all
// take the same two steps: EnsureKernelRuntime first, then the kernel, whose int result goes
// straight back to the caller. No buffer or number is checked, copied or stored on the way, so the
// entries share no state but the one-time installation behind EnsureKernelRuntime. Pixel width,
// gamma form and inversion are chosen by which function is called, not by looking at the buffers.
int image_buffer_8bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                            float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                            float fBlueLevelRange, halide_buffer_t* output) {
    // The hooks go in before the kernel starts, so an error raised during this very call already
    // finds them in place. The installation sits behind a function-local static: the first caller
    // does the work, threads arriving meanwhile wait for it, and later calls only test a guard.
    EnsureKernelRuntime();
    // The leading :: selects the global kernel. This wrapper has the same name and parameters, so
    // an unqualified call would bring the wrapper itself into the lookup. The result follows
    // Halide's convention, 0 for success and non-zero for an error, and is neither logged nor
    // translated here, so the caller has to test it.
    return ::image_buffer_8bit_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                                     fBlueLevelMin, fBlueLevelRange, output);
}

// Has the parameter list of the 8 bit entry, so calling the wrong one of the two still compiles: a
// halide_buffer_t pointer shows its element type only at run time.
int image_buffer_16bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    // The six floats go in pairs, minimum then range, for red, green and blue. A swapped pair
    // would compile just as well, so keep this order in step with the kernel's header.
    return ::image_buffer_16bit_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                                      fBlueLevelMin, fBlueLevelRange, output);
}

// Takes sixteen floats in a fixed order: six level values, fGamma as the seventh, then
// coefficient, minimum and range for each of red, green and blue. fGreenCoefficient is thus the
// eleventh float and fBlueRange the sixteenth.
int image_buffer_16bit_gamma_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                   float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                   float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange, float fGamma,
                                   float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                   float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                   float fBlueRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    // fRedLevelMin and fRedMin are separate arguments, the first and the ninth float; exchanging
    // them would go unnoticed by the compiler.
    return ::image_buffer_16bit_gamma_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
                                            fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, fGamma, fRedCoefficient,
                                            fRedMin, fRedRange, fGreenCoefficient, fGreenMin, fGreenRange,
                                            fBlueCoefficient, fBlueMin, fBlueRange, output);
}

// The shorter gamma form has seven floats and ends them with fGamma. A caller moving here from the
// sixteen-float form drops the nine channel values, and the argument count lets the compiler catch
// a mix-up.
int image_buffer_16bit_gamma_pure_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                        float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                        float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange,
                                        float fGamma, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_16bit_gamma_pure_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
                                                 fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, fGamma, output);
}

int image_buffer_32bit_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue, float fRedLevelMin,
                             float fRedLevelRange, float fGreenLevelMin, float fGreenLevelRange, float fBlueLevelMin,
                             float fBlueLevelRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    // The buffers are passed on by pointer and stay the caller's; they have to live until this
    // call returns.
    return ::image_buffer_32bit_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin, fGreenLevelRange,
                                      fBlueLevelMin, fBlueLevelRange, output);
}

// Matches the 16 bit gamma entry in its parameters. A change to them has to be made in the header,
// in this signature and in the forwarding call together.
int image_buffer_32bit_gamma_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                   float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                   float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange, float fGamma,
                                   float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                   float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                   float fBlueRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_32bit_gamma_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
                                            fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, fGamma, fRedCoefficient,
                                            fRedMin, fRedRange, fGreenCoefficient, fGreenMin, fGreenRange,
                                            fBlueCoefficient, fBlueMin, fBlueRange, output);
}

// fGamma travels as given, with no test for zero, negative or NaN values on this side, so a caller
// that needs limits applies them first.
int image_buffer_32bit_gamma_pure_float(halide_buffer_t* red, halide_buffer_t* green, halide_buffer_t* blue,
                                        float fRedLevelMin, float fRedLevelRange, float fGreenLevelMin,
                                        float fGreenLevelRange, float fBlueLevelMin, float fBlueLevelRange,
                                        float fGamma, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_32bit_gamma_pure_float(red, green, blue, fRedLevelMin, fRedLevelRange, fGreenLevelMin,
                                                 fGreenLevelRange, fBlueLevelMin, fBlueLevelRange, fGamma, output);
}

// One input plane needs one level pair: two floats where the three-plane entries take six. The
// output is still the last argument.
int image_buffer_gray_8bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    // A Halide bounds query, a call with a buffer that has no host memory, reaches the kernel like
    // any other call, because the wrapper does not look at the host pointer.
    return ::image_buffer_gray_8bit_float(input, fLevelMin, fLevelRange, output);
}

int image_buffer_gray_16bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_16bit_float(input, fLevelMin, fLevelRange, output);
}

// Twelve floats: the level pair, fGamma third, then the nine channel values of the three-plane
// gamma form. A single input thus goes along with three sets of channel settings, and fRedMin is
// the fifth float here, not the ninth.
int image_buffer_gray_16bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                        float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                        float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                        float fBlueRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_16bit_gamma_float(input, fLevelMin, fLevelRange, fGamma, fRedCoefficient, fRedMin,
                                                 fRedRange, fGreenCoefficient, fGreenMin, fGreenRange, fBlueCoefficient,
                                                 fBlueMin, fBlueRange, output);
}

int image_buffer_gray_16bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                             halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_16bit_gamma_pure_float(input, fLevelMin, fLevelRange, fGamma, output);
}

// A zero or negative fLevelRange is forwarded too; no default takes its place.
int image_buffer_gray_32bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_32bit_float(input, fLevelMin, fLevelRange, output);
}

int image_buffer_gray_32bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                        float fRedCoefficient, float fRedMin, float fRedRange, float fGreenCoefficient,
                                        float fGreenMin, float fGreenRange, float fBlueCoefficient, float fBlueMin,
                                        float fBlueRange, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_32bit_gamma_float(input, fLevelMin, fLevelRange, fGamma, fRedCoefficient, fRedMin,
                                                 fRedRange, fGreenCoefficient, fGreenMin, fGreenRange, fBlueCoefficient,
                                                 fBlueMin, fBlueRange, output);
}

int image_buffer_gray_32bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                             halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_32bit_gamma_pure_float(input, fLevelMin, fLevelRange, fGamma, output);
}

// Inversion is not an argument but a separate function with the gray entry's parameters, so a
// caller with a run-time switch has to choose between the two.
int image_buffer_gray_invert_8bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                        halide_buffer_t* output) {
    EnsureKernelRuntime();
    // The level pair is neither negated nor exchanged for the inverted case; the kernel gets the
    // same numbers as its plain gray counterpart would.
    return ::image_buffer_gray_invert_8bit_float(input, fLevelMin, fLevelRange, output);
}

int image_buffer_gray_invert_16bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                         halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_invert_16bit_float(input, fLevelMin, fLevelRange, output);
}

int image_buffer_gray_invert_16bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                               float fRedCoefficient, float fRedMin, float fRedRange,
                                               float fGreenCoefficient, float fGreenMin, float fGreenRange,
                                               float fBlueCoefficient, float fBlueMin, float fBlueRange,
                                               halide_buffer_t* output) {
    // KernelSet.cpp also installs the hooks from a load-time constructor. Calling it here as well
    // covers a kernel reached from some other static initialiser before that constructor has run.
    EnsureKernelRuntime();
    return ::image_buffer_gray_invert_16bit_gamma_float(input, fLevelMin, fLevelRange, fGamma, fRedCoefficient, fRedMin,
                                                        fRedRange, fGreenCoefficient, fGreenMin, fGreenRange,
                                                        fBlueCoefficient, fBlueMin, fBlueRange, output);
}

int image_buffer_gray_invert_16bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                                    float fGamma, halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_invert_16bit_gamma_pure_float(input, fLevelMin, fLevelRange, fGamma, output);
}

int image_buffer_gray_invert_32bit_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                         halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_invert_32bit_float(input, fLevelMin, fLevelRange, output);
}

// Keeps the twelve-float order of the plain gray gamma entries, so fGamma stays third and
// fBlueRange last.
int image_buffer_gray_invert_32bit_gamma_float(halide_buffer_t* input, float fLevelMin, float fLevelRange, float fGamma,
                                               float fRedCoefficient, float fRedMin, float fRedRange,
                                               float fGreenCoefficient, float fGreenMin, float fGreenRange,
                                               float fBlueCoefficient, float fBlueMin, float fBlueRange,
                                               halide_buffer_t* output) {
    EnsureKernelRuntime();
    return ::image_buffer_gray_invert_32bit_gamma_float(input, fLevelMin, fLevelRange, fGamma, fRedCoefficient, fRedMin,
                                                        fRedRange, fGreenCoefficient, fGreenMin, fGreenRange,
                                                        fBlueCoefficient, fBlueMin, fBlueRange, output);
}

int image_buffer_gray_invert_32bit_gamma_pure_float(halide_buffer_t* input, float fLevelMin, float fLevelRange,
                                                    float fGamma, halide_buffer_t* output) {
    EnsureKernelRuntime();
    // No lock is held at this point: several threads may be inside kernels at once, and keeping
    // their output buffers apart is up to the callers.
    return ::image_buffer_gray_invert_32bit_gamma_pure_float(input, fLevelMin, fLevelRange, fGamma, output);
}

}  // namespace lumivex::display
