// Stand-ins for the operations that the single-frame development calls and
// that other libraries have not built yet: the honeycomb development (the
// automatic levels are qordcm's CPrcAutoLevel). Each keeps the interface its
// caller expects (destination first, source second, results 1 success and 0
// failure) and is replaced by its library's own.
#pragma once

#include "qorbtc/Export.h"

#include "platform/WinTypes.h"
#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ZylImage.h"

#include <string>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;
}

// The honeycomb development is not available yet: every call fails, so a
// honeycomb frame ends its development with the development's error line.
class QORBTC_EXPORT CImgHoneyCombToRgb {
public:
    [[nodiscard]] static int GetSubMinCount(CZylImage* src, int method, int cfa, int asShot, double ratio,
                                            float cfaMin[8], std::vector<std::string>* log);
    [[nodiscard]] static int GetWBGainAuto(CZylImage* src, int cfa, const float* cfaMin, double gains[8]);
    [[nodiscard]] static int Do(CZylImage* dst, CZylImage* src);
};
