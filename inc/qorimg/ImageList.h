// The ordered input images of multi-image operations: each item names an
// image by file path, by a shared processing image or by a plain pointer to
// an image someone else owns. Adding item by item skips duplicates; set
// operations match items by their id (the path for files, the history head
// node's id for images in memory).
//
// Paths compare as history paths do: '\' and '/' both separate, and runs of
// separators count once, so a path written on another system matches.
// A plain value without locks.
#pragma once

#include "qorimg/Export.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class QORIMG_EXPORT ImageList {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    class QORIMG_EXPORT Item {
    public:
        explicit Item(std::filesystem::path path) : path_(std::move(path)) {}
        explicit Item(ImagePtr image) : image_(std::move(image)) {}
        explicit Item(CZylImage* raw) : raw_(raw) {}

        const std::filesystem::path& path() const noexcept { return path_; }
        const ImagePtr& image() const noexcept { return image_; }
        CZylImage* raw() const noexcept { return raw_; }

        bool is_path() const noexcept { return !path_.empty(); }
        bool is_image() const noexcept { return image_ != nullptr; }
        bool is_raw() const noexcept { return raw_ != nullptr; }
        bool is_onmemory() const noexcept { return is_image() || is_raw(); }
        bool is_empty() const noexcept { return !is_path() && !is_image() && !is_raw(); }

        // The path as UTF-8, else the history head id of the image; empty
        // when there is neither.
        std::string id() const;

        bool operator==(const Item& other) const;
        bool operator!=(const Item& other) const { return !(*this == other); }

    private:
        std::filesystem::path path_;
        ImagePtr image_;
        CZylImage* raw_ = nullptr;
    };

    using Items = std::vector<Item>;

    ImageList() = default;
    ImageList(const ImageList&) = default;
    ImageList& operator=(const ImageList&) = default;
    explicit ImageList(const std::vector<std::filesystem::path>& paths) { extend(paths); }
    explicit ImageList(const std::vector<ImagePtr>& images) { extend(images); }
    explicit ImageList(const std::vector<CZylImage*>& images) { extend(images); }

    std::size_t size() const noexcept { return items_.size(); }
    void clear() { items_.clear(); }
    // Throws std::out_of_range at or past size().
    const Item& at(std::size_t index) const { return items_.at(index); }
    Item& at(std::size_t index) { return items_.at(index); }

    bool is_path(std::size_t index) const { return index < size() && items_[index].is_path(); }
    bool is_image(std::size_t index) const { return index < size() && items_[index].is_image(); }
    bool is_raw(std::size_t index) const { return index < size() && items_[index].is_raw(); }
    bool is_onmemory(std::size_t index) const { return index < size() && items_[index].is_onmemory(); }

    bool contains(const Item& item) const;
    bool contains(const std::filesystem::path& path) const;
    bool contains(const ImagePtr& image) const;
    bool contains(CZylImage* raw) const;

    void append(const Item& item);
    void append(const std::filesystem::path& path);
    void append(const ImagePtr& image);
    void append(CZylImage* raw);

    // Appends the elements not in the list before the call, in order; equal
    // elements of the argument are not collapsed.
    void extend(const ImageList& other);
    void extend(const std::vector<std::filesystem::path>& paths);
    void extend(const std::vector<ImagePtr>& images);
    void extend(const std::vector<CZylImage*>& images);

    ImageList path_list() const;
    ImageList image_list() const;
    ImageList raw_list() const;
    ImageList onmemory_list() const;
    ImageList filter_by(const std::set<std::string>& ids) const;

    ImageList operator&(const ImageList& other) const;
    ImageList operator|(const ImageList& other) const;
    ImageList operator-(const ImageList& other) const;

    Items::iterator begin() { return items_.begin(); }
    Items::iterator end() { return items_.end(); }
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }
    Items::const_iterator cbegin() const { return items_.cbegin(); }
    Items::const_iterator cend() const { return items_.cend(); }
    Items::reverse_iterator rbegin() { return items_.rbegin(); }
    Items::reverse_iterator rend() { return items_.rend(); }
    Items::const_reverse_iterator rbegin() const { return items_.rbegin(); }
    Items::const_reverse_iterator rend() const { return items_.rend(); }
    Items::const_reverse_iterator crbegin() const { return items_.crbegin(); }
    Items::const_reverse_iterator crend() const { return items_.crend(); }

private:
    Items items_;
};

}  // namespace lumivex
