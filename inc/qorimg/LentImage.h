// An operation group run on an image object that is not of its type.
//
// The processing operations are groups of member functions on classes
// derived from CZylImage (CImgFilterBlur, CImgHueAdjust, ...): each works on
// the object it is called on. An image made as a plain CZylImage is not an
// object of such a class, and calling a group's member on it through a cast
// is undefined behaviour. A group that only adds functions holds nothing of
// its own, so the image's contents are lent to an object of the group for
// the call (CZylImage::Swap, which exchanges them without copying pixels)
// and taken back when the lend ends, also when the call throws: everyone
// holding the image keeps the same object, and its history, levels and
// header travel with the contents. The members Swap leaves with their
// object (the markers, the convolution objects, the settings key) the group
// object has fresh for the call, as an object made for it would.
//
// While lent the image object itself is empty: an argument of the call that
// may be the lent image itself is passed through the lend
// (`lent->Do(lent.Arg(source))`), which names the group object instead.
#pragma once

#include "qorimg/ZylImage.h"

#include <optional>
#include <type_traits>

namespace lumivex {

template <class Group>
class LentImage {
    static_assert(std::is_base_of_v<CZylImage, Group>, "an operation group derives from CZylImage");
    static_assert(sizeof(Group) == sizeof(CZylImage),
                  "only a group that adds no state of its own can be lent an image");

public:
    explicit LentImage(CZylImage& image) : image_(image), own_(std::in_place), group_(*own_) { group_.Swap(&image_); }
    explicit LentImage(CZylImage* image) : LentImage(*image) {}
    // Lent to a group object of the caller's: what an operation leaves built
    // in its object for a later call (the convolution objects, which Swap
    // leaves with their object) stays there from one lend to the next, as
    // it would in the image itself.
    LentImage(CZylImage& image, Group& into) : image_(image), group_(into) { group_.Swap(&image_); }
    // A group's const members only read; the image is the same again when
    // the lend ends (images are never made const objects, only handed on
    // as const). No other thread may look at it meanwhile.
    explicit LentImage(const CZylImage& image) : LentImage(const_cast<CZylImage&>(image)) {}
    explicit LentImage(const CZylImage* image) : LentImage(*image) {}
    ~LentImage() { group_.Swap(&image_); }
    LentImage(const LentImage&) = delete;
    LentImage& operator=(const LentImage&) = delete;

    Group* operator->() noexcept { return &group_; }
    Group& operator*() noexcept { return group_; }

    // An argument of the group's call: the group object where it names the
    // lent image (by pointer or by reference), anything else as it is.
    template <class T>
    decltype(auto) Arg(T&& value) noexcept {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_pointer_v<V> &&
                      std::is_base_of_v<CZylImage, std::remove_cv_t<std::remove_pointer_t<V>>>) {
            if (value == &image_) return V{&group_};
            return V{value};
        } else if constexpr (std::is_lvalue_reference_v<T> && std::is_base_of_v<CZylImage, V>) {
            using R = std::remove_reference_t<T>&;
            if (&value == &image_) return static_cast<R>(group_);
            return static_cast<R>(value);
        } else {
            return std::forward<T>(value);
        }
    }

private:
    CZylImage& image_;
    std::optional<Group> own_;
    Group& group_;
};

}  // namespace lumivex
