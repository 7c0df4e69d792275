// The alignment methods the stacking and composite front ends offer, named
// for their method lists (interface language) and for recorded commands
// and scripts (English), and the base of an object that follows the list of
// images to be stacked.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImageList.h"

#include <string>

class QORIMG_EXPORT CAlignment {
public:
    enum Method : int { REF_POINT = 0, AUTO = 1, CENTROID = 2, MATCHING = 3 };

    // The names of methods 0 to 3; "" for any other value.
    static std::string GetString(int method);
    static std::string GetEngString(int method);
};

namespace lumivex {

class QORIMG_EXPORT ImageStackingInterface {
public:
    ImageStackingInterface() = default;
    ImageStackingInterface(const ImageStackingInterface&) = default;
    ImageStackingInterface& operator=(const ImageStackingInterface&) = default;
    virtual ~ImageStackingInterface() = default;

    // Replaces the list and tells the hook which items came and which went
    // (by item identity, worked out before the replacement); the hook
    // already sees the new list.
    void set_image_list(const ImageList& list);
    const ImageList& image_list() const noexcept { return list_; }
    ImageList& image_list() noexcept { return list_; }

    // The hook; does nothing here.
    virtual void image_list_updated(const ImageList& added, const ImageList& removed);

private:
    ImageList list_;
};

}  // namespace lumivex
