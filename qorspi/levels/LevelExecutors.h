// The executors of the level operations, for the tests that call them
// without the registry.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcExecutor.h"

class CZylImage;

namespace lumivex::spi {

QORSPI_EXPORT ImageProcExecResult execute_set_level(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_auto_color(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_auto_level_adjustment(CZylImage*, const ImageParameters&,
                                                                ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_auto_stretch(CZylImage*, CZylImage*, const ImageParameters&,
                                                       ImageProcExecuteContext*);

}  // namespace lumivex::spi
