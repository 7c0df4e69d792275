/*
 * Keeps named parameter values in a map beside a list of the names in insertion order, and writes
 * them out as keyword arguments. The two must agree: a name stands once in the list exactly when
 * it has an entry in the map. Methods that walk the list look names up with at() and depend on
 * this, so additions go through set_impl and erase() takes from both.
 */
#include "qorcim/ImageParameters.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/ImageHistoryNode.h"

#include <algorithm>

namespace lumivex {

ImageParameters::ImageParameters(ImageParameters&& other) noexcept
    : values_(std::move(other.values_)),
      order_(std::move(other.order_)),
      serialized_version_(std::move(other.serialized_version_)) {
    // A moved-from container is valid but its content is unspecified; clearing makes sure the map
    // and the name list agree again.
    other.values_.clear();
    other.order_.clear();
    other.serialized_version_.clear();
}

ImageParameters& ImageParameters::operator=(const ImageParameters& other) {
    // Copying into a temporary first means a failed copy leaves this object unchanged.
    if (this != &other) *this = ImageParameters(other);
    return *this;
}

ImageParameters& ImageParameters::operator=(ImageParameters&& other) noexcept {
    if (this == &other) return *this;
    values_ = std::move(other.values_);
    order_ = std::move(other.order_);
    serialized_version_ = std::move(other.serialized_version_);
    other.values_.clear();
    other.order_.clear();
    other.serialized_version_.clear();
    return *this;
}

std::set<std::string> ImageParameters::keys() const {
    std::set<std::string> out;
    // The set sorts by itself, so the result is not in insertion order; the end() hint only speeds
    // up names that arrive in ascending order.
    for (const auto& entry : values_) out.insert(out.end(), entry.first);
    return out;
}

ImageParameterValue ImageParameters::get(const std::string& name) const {
    const auto it = values_.find(name);
    // A missing name gives a Null value, the same as a stored Null; contains() tells them apart.
    // The result is a copy, with its nodes cloned.
    return it == values_.end() ? ImageParameterValue() : it->second;
}

ImageParameterValue ImageParameters::get(std::uint64_t index) const {
    if (index >= order_.size()) return {};
    return get(order_[index]);
}

void ImageParameters::set_impl(const std::string& name, const ImageParameterValue& value) {
    // Copy first: should the copy fail, the order is left as it was.
    ImageParameterValue copy(value);
    const auto it = values_.find(name);
    if (it != values_.end()) {
        // Overwriting keeps the name's place in the order.
        it->second = std::move(copy);
        return;
    }
    order_.push_back(name);
    try {
        values_.emplace(name, std::move(copy));
    } catch (...) {
        // The name went in first; if the map insertion throws, taking it out again keeps the two
        // containers in step.
        order_.pop_back();
        throw;
    }
}

ImageParameters& ImageParameters::update(const ImageParameters& other) {
    if (this == &other) return *this;
    for (const auto& [name, value] : other.values_) {
        // Names already present keep their values; only missing ones are taken over.
        if (!contains(name)) set_impl(name, value);
    }
    return *this;
}

void ImageParameters::erase(const std::string& name) {
    if (values_.erase(name) == 0) return;
    // find must succeed here, because erasing at end() is undefined; the early return and the rule
    // that a mapped name is listed guarantee it.
    order_.erase(std::find(order_.begin(), order_.end(), name));
}

void ImageParameters::clear() noexcept {
    values_.clear();
    order_.clear();
}

std::vector<ImageParameters::NodePtr> ImageParameters::nodes() const {
    std::vector<NodePtr> out;
    for (const auto& name : order_) {
        // Copies clone the nodes: the caller never gets the stored objects.
        const ImageParameterValue copy = values_.at(name);
        if (copy.is_node()) {
            out.push_back(copy.get_node());
        } else if (copy.is_node_array()) {
            // Named because begin() and end() must come from one vector, and the getter returns a
            // new one on each call.
            const auto held = copy.get_node_array();
            out.insert(out.end(), held.begin(), held.end());
        }
    }
    return out;
}

void ImageParameters::replace_node(const NodePtr& old_node, const NodePtr& new_node) {
    if (!old_node || !new_node) return;
    for (const auto& name : order_) {
        const ImageParameterValue& value = values_.at(name);
        if (value.is_node()) {
            // The name already exists, so set_impl only overwrites and order_ does not change
            // under this loop. The new value holds a clone of new_node.
            if (value.get_node()->is_same(old_node)) set_impl(name, ImageParameterValue(new_node));
        } else if (value.is_node_array()) {
            auto held = value.get_node_array();
            bool replaced = false;
            for (auto& node : held) {
                if (node->is_same(old_node)) {
                    node = new_node;
                    replaced = true;
                }
            }
            // Storing clones the whole list again, so it is done only after a match.
            if (replaced) set_impl(name, ImageParameterValue(held));
        }
    }
}

std::string ImageParameters::to_kwargs(const AutoNamingContext& naming) const {
    std::string out;
    bool first = true;
    for (const auto& name : order_) {
        if (!first) out += ", ";
        first = false;
        out += name;
        out += '=';
        // An Int32 width of 64 followed by a Float64 scale of 0.5 gives "width=64, scale=0.5"; no
        // parameters give an empty string.
        out += values_.at(name).to_string(naming);
    }
    return out;
}

}  // namespace lumivex
