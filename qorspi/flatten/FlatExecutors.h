// The executors of the flattening operations, for the tests that call them
// without the registry.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcExecutor.h"

// Declares one function per flattening operation, all with the same signature, so that each can be
// called directly or handed to the registry as a unary function.
class CZylImage;

namespace lumivex::spi {

// The destination comes first and the source second; both are CZylImage pointers, so a swapped
// call still compiles. Success is returned after the surface has been passed on for drawing; with
// another result that step was not reached.
QORSPI_EXPORT ImageProcExecResult execute_parabolic_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                               ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_planar_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                            ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_cubic_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                           ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_quartic_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                             ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_simple_parabolic_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                                      ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_simple_planar_flattening(CZylImage*, CZylImage*, const ImageParameters&,
                                                                   ImageProcExecuteContext*);

}  // namespace lumivex::spi
