// The executors of the mask blend and the drawing operations, and the font
// record the text is drawn with, for the tests that call them without the
// registry.
#pragma once

#include "qorspi/Export.h"

#include "qorimg/ImageProcExecutor.h"
#include "qorimg/ImgDraw.h"

#include <optional>

class CZylImage;

namespace lumivex::spi {

// The font of draw_text's completed parameters: height -h (+h for the unit
// CELL), the weight's value, italic 255 or 0, the face name; empty for a
// weight that does not convert or a name of more than 31 UTF-16 units.
QORSPI_EXPORT std::optional<LOGFONTW> draw_text_font(const ImageParameters& params);

QORSPI_EXPORT ImageProcExecResult execute_apply_mask(CZylImage* dst, CZylImage* first, CZylImage* second,
                                                     CZylImage* mask, const ImageParameters& params,
                                                     ImageProcExecuteContext* ctx);
QORSPI_EXPORT ImageProcExecResult execute_draw_line(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_draw_text(CZylImage*, CZylImage*, const ImageParameters&,
                                                    ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_draw_ellipse(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_draw_rectangle(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);
QORSPI_EXPORT ImageProcExecResult execute_draw_points(CZylImage*, const ImageParameters&, ImageProcExecuteContext*);

}  // namespace lumivex::spi
