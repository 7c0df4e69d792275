// The record of the calls that the stand-ins of the easy adjustments make
// (the self flat's), so that the engine's choice of what to compute, where
// and from which image can be checked.
//
// A stand-in keeps the interface its caller expects (destination first,
// source second, results 1 success and 0 failure) and does something cheap
// and plausible to the pixels. It writes only inside the context's partial
// rectangle (null context: the whole image), each edge clamped into the
// image; outside it the destination keeps what it held, as the library's
// filters do. The destination must already have the source's size and
// planes.
#pragma once

#include "qorbtc/Export.h"

#include "platform/WinTypes.h"
#include "qorimg/ZylImage.h"

#include <string>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;

namespace standin {

// One call of a stand-in filter.
struct FilterCall {
    std::string name;                        // the member's name, "StarSharpFilter"
    const CZylImage* destination = nullptr;  // null for the preparing calls that write no image
    const CZylImage* source = nullptr;
    CRect rect{};                // the rectangle written (clamped)
    std::vector<double> values;  // the numeric arguments in call order
};

// Appends a call; safe from several threads. Only the latest few thousand
// calls are kept.
QORBTC_EXPORT void RecordFilterCall(FilterCall call);
// The calls since the last take, in call order; the record is emptied.
QORBTC_EXPORT std::vector<FilterCall> TakeFilterCalls();

// The context's partial rectangle clamped into the image (null context or
// none: the whole image); edges are not reordered.
QORBTC_EXPORT CRect StandInRect(const CZylImage& image, ImageProcExecuteContext* context);
// 1 when both images exist, have pixels and the destination has the
// source's width, height and at least its planes.
QORBTC_EXPORT bool StandInShapesFit(const CZylImage* destination, const CZylImage* source);

}  // namespace standin
}  // namespace lumivex
