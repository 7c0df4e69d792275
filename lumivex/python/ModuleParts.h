// The builders the module body calls in its order; each fills the scope it
// is given.
#pragma once

#include <pybind11/pybind11.h>

namespace lumivex::python {

void build_image_class(pybind11::module_& module);
// The 33 enumeration classes at the module's top level.
void build_enum_classes(pybind11::module_& module);
void build_io_module(pybind11::module_& io);
// Ends with the submodule inplace.
void build_processing_module(pybind11::module_& processing);
// The per-pixel math functions of lumivex.processing.
void build_math_functions(pybind11::module_& processing);
// hann, fft, ifft, amp_phase, log_polar, fftshift and poc.
void build_fourier_functions(pybind11::module_& processing);
// Arithmetic with a constant, thresholds and the Gaussian blur: the forms
// returning a new image, or (inplace) the forms changing their argument.
void build_scalar_functions(pybind11::module_& scope, bool inplace);
void build_summarize_module(pybind11::module_& summarize);
void build_flow_module(pybind11::module_& flow);
// Application with Instance, and the module function app.
void build_application_class(pybind11::module_& module);
// lumivex.module's install and installed, lumivex.utils's run_path.
void build_module_functions(pybind11::module_& module, pybind11::module_& utils);
// filter_method and composit_interface at the module's top level.
void build_decorators(pybind11::module_& module);

}  // namespace lumivex::python
