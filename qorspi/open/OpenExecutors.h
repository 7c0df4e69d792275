// The executors of the opening, generating and saving operations, for the
// tests that call them without the registry.
//
// Every image read here is allocated in the catalogue's memory manager and
// ends as 32-bit float with its scale and offset folded into the values.
// Readers other than FITS and the file front's own reads are reached through
// the front's reader registry by type code (a type without a registered
// reader answers 17 there, and the executor 1), with no window, no caption
// and read options of the type's defaults carrying the operation's
// arguments. Results: 0 success; 1 no destination, a failed read or
// conversion, a file shorter than open_raw's layout; 3 parameters where none
// are taken, an unregistered enum name or an impossible raw layout; save_fits
// 2 for no image or a failed write.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcExecutor.h"

#include <filesystem>
#include <memory>

class CZylImage;

namespace lumivex::spi {

using OpenExecutor = ImageProcExecResult (*)(CZylImage*, const std::filesystem::path&, const ImageParameters&,
                                             ImageProcExecuteContext*);

QORSPI_EXPORT ImageProcExecResult execute_open(CZylImage*, const std::filesystem::path&, const ImageParameters&,
                                               ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_open_fits(CZylImage*, const std::filesystem::path&, const ImageParameters&,
                                                    ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_open_raw(CZylImage*, const std::filesystem::path&, const ImageParameters&,
                                                   ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_movie_frame(CZylImage*, const std::filesystem::path&, const ImageParameters&,
                                                      ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_save_fits(CZylImage*, const std::filesystem::path&);

}  // namespace lumivex::spi
