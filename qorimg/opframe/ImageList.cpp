// Ordered image lists with duplicate-free appends and id-based set
// operations.
#include "qorimg/ImageList.h"

#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"

namespace lumivex {

namespace {

std::string HeadId(const CZylImage* image) {
    if (!image) return {};
    const auto head = image->HistoryNode();
    return head ? head->uuid() : std::string();
}

std::set<std::string> Ids(const ImageList& list) {
    std::set<std::string> ids;
    for (const auto& item : list) {
        std::string id = item.id();
        if (!id.empty()) ids.insert(std::move(id));
    }
    return ids;
}

}  // namespace

std::string ImageList::Item::id() const {
    if (is_path()) {
        const std::u8string text = path_.u8string();
        return std::string(text.begin(), text.end());
    }
    if (image_) {
        if (std::string id = HeadId(image_.get()); !id.empty()) return id;
    }
    return HeadId(raw_);
}

bool ImageList::Item::operator==(const Item& other) const {
    if (is_path() && other.is_path()) return history_paths_equal(path_, other.path_);
    if (image_ && other.image_) return image_ == other.image_;
    if (raw_ && other.raw_) return raw_ == other.raw_;
    return false;
}

bool ImageList::contains(const Item& item) const {
    for (const auto& i : items_)
        if (i == item) return true;
    return false;
}

bool ImageList::contains(const std::filesystem::path& path) const {
    if (path.empty()) return false;
    for (const auto& i : items_)
        if (i.is_path() && history_paths_equal(i.path(), path)) return true;
    return false;
}

bool ImageList::contains(const ImagePtr& image) const {
    if (!image) return false;
    for (const auto& i : items_)
        if (i.image() == image) return true;
    return false;
}

bool ImageList::contains(CZylImage* raw) const {
    if (!raw) return false;
    for (const auto& i : items_)
        if (i.raw() == raw) return true;
    return false;
}

void ImageList::append(const Item& item) {
    if (!contains(item)) items_.push_back(item);
}
void ImageList::append(const std::filesystem::path& path) {
    if (!contains(path)) items_.emplace_back(path);
}
void ImageList::append(const ImagePtr& image) {
    if (!contains(image)) items_.emplace_back(image);
}
void ImageList::append(CZylImage* raw) {
    if (!contains(raw)) items_.emplace_back(raw);
}

void ImageList::extend(const ImageList& other) {
    Items collected;
    for (const auto& item : other)
        if (!contains(item)) collected.push_back(item);
    items_.insert(items_.end(), collected.begin(), collected.end());
}

void ImageList::extend(const std::vector<std::filesystem::path>& paths) {
    Items collected;
    for (const auto& p : paths)
        if (!contains(p)) collected.emplace_back(p);
    items_.insert(items_.end(), collected.begin(), collected.end());
}

void ImageList::extend(const std::vector<ImagePtr>& images) {
    Items collected;
    for (const auto& i : images)
        if (!contains(i)) collected.emplace_back(i);
    items_.insert(items_.end(), collected.begin(), collected.end());
}

void ImageList::extend(const std::vector<CZylImage*>& images) {
    Items collected;
    for (CZylImage* i : images)
        if (!contains(i)) collected.emplace_back(i);
    items_.insert(items_.end(), collected.begin(), collected.end());
}

ImageList ImageList::path_list() const {
    ImageList out;
    for (const auto& item : items_)
        if (item.is_path()) out.items_.push_back(item);
    return out;
}

ImageList ImageList::image_list() const {
    ImageList out;
    for (const auto& item : items_)
        if (item.is_image()) out.items_.push_back(item);
    return out;
}

ImageList ImageList::raw_list() const {
    ImageList out;
    for (const auto& item : items_)
        if (item.is_raw()) out.items_.push_back(item);
    return out;
}

ImageList ImageList::onmemory_list() const {
    ImageList out;
    for (const auto& item : items_)
        if (item.is_onmemory()) out.items_.push_back(item);
    return out;
}

ImageList ImageList::filter_by(const std::set<std::string>& ids) const {
    ImageList out;
    for (const auto& item : items_)
        if (ids.count(item.id())) out.items_.push_back(item);
    return out;
}

ImageList ImageList::operator&(const ImageList& other) const {
    const std::set<std::string> ids = Ids(other);
    ImageList out;
    for (const auto& item : items_) {
        const std::string id = item.id();
        if (!id.empty() && ids.count(id)) out.append(item);
    }
    return out;
}

ImageList ImageList::operator|(const ImageList& other) const {
    const std::set<std::string> ids = Ids(*this);
    ImageList out(*this);
    for (const auto& item : other) {
        const std::string id = item.id();
        if (!id.empty() && !ids.count(id)) out.append(item);
    }
    return out;
}

ImageList ImageList::operator-(const ImageList& other) const {
    const std::set<std::string> ids = Ids(other);
    ImageList out;
    for (const auto& item : items_) {
        const std::string id = item.id();
        if (!id.empty() && !ids.count(id)) out.append(item);
    }
    return out;
}

}  // namespace lumivex
