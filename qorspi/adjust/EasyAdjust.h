// The easy adjustment by name: the adjustment set an engine runs with for
// the given parameters, and the executor, for the tests that call them
// without the registry.
#pragma once

#include "qorspi/Export.h"

#include "qorbtc/ImgProcAdjust.h"
#include "qorimg/ImageProcExecutor.h"

namespace lumivex::spi {

// The engine's set at its defaults with each given parameter in its group
// and slot (white balance as its method + 0.5).
QORSPI_EXPORT CImgProcAdjustInfo easy_adjustment_info(const CImgProcAdjust& engine, const ImageParameters& params);
QORSPI_EXPORT ImageProcExecResult execute_easy_adjustment(CZylImage* dst, CZylImage* src, const ImageParameters& params,
                                                          ImageProcExecuteContext* ctx);

}  // namespace lumivex::spi
