// Alignment method names and the image-list hook.
#include "qorimg/Alignment.h"

#include <iterator>

namespace {

struct Names {
    const char* local;
    const char* english;
};

constexpr Names kNames[] = {
    {"基準点", "RefPoint"},
    {"自動", "Auto"},
    {"重心(並進のみ)", "Centroid"},
    {"画像マッチング(並進のみ)", "Matching"},
};

constexpr bool Known(int method) { return method >= 0 && method < int(std::size(kNames)); }

}  // namespace

std::string CAlignment::GetString(int method) { return Known(method) ? kNames[method].local : ""; }

std::string CAlignment::GetEngString(int method) { return Known(method) ? kNames[method].english : ""; }

namespace lumivex {

void ImageStackingInterface::set_image_list(const ImageList& list) {
    const ImageList added = list - list_;
    const ImageList removed = list_ - list;
    if (&list != &list_) list_ = list;
    image_list_updated(added, removed);
}

void ImageStackingInterface::image_list_updated(const ImageList&, const ImageList&) {}

}  // namespace lumivex
