// The named parameter set of one image operation.
//
// Maps parameter names to values and remembers the order in which the names
// were first stored, because that order is the order of the keyword arguments
// in the history script. A value type: copies copy the values (nodes cloned),
// moves leave the source empty. Absent names and indexes give Null values;
// nothing here fails loudly. No lock; one thread at a time uses a set.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageParameterValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class CImage;

namespace lumivex {

class AutoNamingContext;
class ImageHistoryNode;

class QORCIM_EXPORT ImageParameters {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;

    ImageParameters() = default;
    ImageParameters(const ImageParameters& other) = default;
    ImageParameters(ImageParameters&& other) noexcept;
    ImageParameters& operator=(const ImageParameters& other);
    ImageParameters& operator=(ImageParameters&& other) noexcept;
    ~ImageParameters() = default;

    std::uint64_t size() const noexcept { return values_.size(); }
    bool contains(const std::string& name) const { return values_.count(name) != 0; }
    // All names, in name order.
    std::set<std::string> keys() const;

    // A copy of the stored value; Null when absent.
    ImageParameterValue get(const std::string& name) const;
    // The value of the index-th name in insertion order; Null past the end.
    ImageParameterValue get(std::uint64_t index) const;

    // Stores a value made from the argument. A name already present keeps its
    // place in the order. An enumeration value is stored as an Enum with its
    // registered name (empty when its type or the value is not registered); a
    // CImage pointer stores a clone of the image's current history node, or
    // nothing when there is none.
    template <class T>
    ImageParameters& set(const std::string& name, T&& value) {
        using D = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<D, ImageParameterValue>) {
            set_impl(name, value);
        } else if constexpr (std::is_enum_v<D>) {
            set_impl(name, ImageParameterValue(typeid(D), EnumManager::to_string<D>(value)));
        } else if constexpr (std::is_pointer_v<D> &&
                             std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, ::CImage>) {
            set_impl(name, value);
        } else {
            set_impl(name, ImageParameterValue(std::forward<T>(value)));
        }
        return *this;
    }

    // Takes over the other set's names that this set lacks (in name order,
    // after the existing names); names present here keep their values. The
    // serialized version is not touched.
    ImageParameters& update(const ImageParameters& other);

    void erase(const std::string& name);
    // Empties the set; the serialized version stays.
    void clear() noexcept;

    // Every node held, in insertion order (arrays in element order); clones
    // with the stored nodes' ids, not the stored objects.
    std::vector<NodePtr> nodes() const;

    // Replaces every held node that is the same node as old_node (by id) with
    // a clone of new_node, in Node and NodeArray values. A null new node
    // changes nothing.
    void replace_node(const NodePtr& old_node, const NodePtr& new_node);

    // name=value, joined by ", ", in insertion order.
    std::string to_kwargs(const AutoNamingContext& naming) const;

    std::string serialized_version() const { return serialized_version_; }
    void set_serialized_version(const std::string& version) { serialized_version_ = version; }

    // Same names with equal values; order and version are not compared.
    friend bool operator==(const ImageParameters& a, const ImageParameters& b) { return a.values_ == b.values_; }
    friend bool operator!=(const ImageParameters& a, const ImageParameters& b) { return !(a == b); }

private:
    // The single storing primitive behind every set().
    void set_impl(const std::string& name, const ImageParameterValue& value);

    // Stores the image's current history node. A template, so that it is
    // compiled only where the image type is complete.
    template <class Image>
    requires std::is_same_v<std::remove_cv_t<Image>, ::CImage>
    void set_impl(const std::string& name, Image* image) {
        if (!image) return;
        const auto& history = image->History();
        if (!history) return;
        NodePtr node = history->node();
        if (!node) return;
        set_impl(name, ImageParameterValue(node));
    }

    std::map<std::string, ImageParameterValue> values_;
    std::vector<std::string> order_;
    std::string serialized_version_;
};

}  // namespace lumivex
