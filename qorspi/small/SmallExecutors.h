// The executors of the small operations, for the tests that call them
// without the registry.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcExecutor.h"

class CZylImage;

namespace lumivex::spi {

QORSPI_EXPORT ImageProcExecResult execute_rotate180(CZylImage*, CZylImage*, const ImageParameters&,
                                                    ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_edge_detection(CZylImage*, CZylImage*, const ImageParameters&,
                                                         ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_invert(CZylImage*, CZylImage*, const ImageParameters&,
                                                 ImageProcExecuteContext*);
// Works in place, with one image as both input and output; a null image gives MemoryError.
QORSPI_EXPORT ImageProcExecResult execute_level_cut(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
// Unlike execute_level_cut, this also returns MemoryError when CutOutOfZeroLevel gives false.
QORSPI_EXPORT ImageProcExecResult execute_level_zero_cut(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_to_color(CZylImage*, CZylImage*, const ImageParameters&,
                                                   ImageProcExecuteContext*);
// A 100x80 source of three planes needs a 100x80 destination, otherwise the result is
// UnexpectedImage. Plane 0's levels are set on the destination before the conversion.
QORSPI_EXPORT ImageProcExecResult execute_to_gray(CZylImage*, CZylImage*, const ImageParameters&,
                                                  ImageProcExecuteContext*);
// Null images give MemoryError before the parameters are read; "signed" must hold a bool.
QORSPI_EXPORT ImageProcExecResult execute_change_type(CZylImage*, CZylImage*, const ImageParameters&,
                                                      ImageProcExecuteContext*);
// Takes the destination, the image, then its star-removed version. The method is read first, so a
// bad one gives InvalidParameters whatever the images are.
QORSPI_EXPORT ImageProcExecResult execute_star_separation(CZylImage*, CZylImage*, CZylImage*, const ImageParameters&,
                                                          ImageProcExecuteContext*);

}  // namespace lumivex::spi
