/*
 * Keeps a list of the filter calls made and offers the filters a common rectangle and shape check.
 * RecordFilterCall appends to the list and TakeFilterCalls hands it over and leaves it empty, both
 * under one mutex, so filters may record from several threads.
 */
#include "qorbtc/FilterSpecialStandIn.h"

#include "StandInRows.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lumivex::standin {

namespace {
std::mutex& CallMutex() {
    static std::mutex m;
    return m;
}
std::vector<FilterCall>& Calls() {
    static std::vector<FilterCall> calls;
    return calls;
}
}  // namespace

void RecordFilterCall(FilterCall call) {
    const std::lock_guard lock(CallMutex());
    // Nobody takes the record in the program itself, so it keeps only the
    // latest calls.
    constexpr std::size_t kKept = 4096;
    auto& calls = Calls();
    // At 4096 entries the oldest 2048 go in one step, so the remaining ones are moved once in 2048
    // calls and not at each call.
    if (calls.size() >= kKept) calls.erase(calls.begin(), calls.begin() + kKept / 2);
    calls.push_back(std::move(call));
}

std::vector<FilterCall> TakeFilterCalls() {
    const std::lock_guard lock(CallMutex());
    std::vector<FilterCall> out;
    out.swap(Calls());
    return out;
}

CRect StandInRect(const CZylImage& image, ImageProcExecuteContext* context) {
    int l = 0, t = 0, r = 0, b = 0;
    image.NormalizeRect(context, l, t, r, b);
    return CRect{l, t, r, b};
}

// Extra planes in the destination are allowed; fewer than the source has are not.
bool StandInShapesFit(const CZylImage* destination, const CZylImage* source) {
    return destination && source && !destination->IsEmpty() && !source->IsEmpty() &&
           destination->GetWidth() == source->GetWidth() && destination->GetHeight() == source->GetHeight() &&
           destination->GetPlanes() >= source->GetPlanes();
}

}  // namespace lumivex::standin
