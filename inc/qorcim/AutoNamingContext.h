// Variable names of the images in a written history script.
//
// Every statement that produces images assigns them to "img1", "img2", ...;
// later statements refer to those results by the same names. One context
// lives for the writing (or the interpreting) of one script, and numbers are
// never reused within it. Nodes are keyed by their id text.
//
// A reference to a result that has no name yet never fails; it becomes a
// placeholder text: "PREDICTION_NODE#" + id, "PREDICTION_NODE2#" + id of the
// source of a tuple selection, "INVALID_INDEX#" + id + " @ " + index, or
// "TUPLED" for a step with several results referred to as a whole.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

class QORCIM_EXPORT AutoNamingContext {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;

    AutoNamingContext() = default;
    AutoNamingContext(const AutoNamingContext&) = default;
    AutoNamingContext& operator=(const AutoNamingContext&) = default;
    ~AutoNamingContext() = default;

    // The names to which the node's statement assigns its results (numbers
    // are given on first use, as many as the node's tuple count). None for
    // a null node, a tuple selection or an in-place step.
    std::vector<std::string> get_response_names(const NodePtr& node);
    // Those names joined by ", ".
    std::string get_response_name(const NodePtr& node);
    // The name by which a statement refers to the node's result ("None" for
    // a null node). An in-place step that has no name of its own is referred
    // to by the name of its in-place root, which its statement rebinds.
    // Never changes the context.
    std::string get_name(const NodePtr& node) const;

private:
    std::uint64_t next_number_ = 1;
    std::map<std::string, std::vector<std::uint64_t>> numbers_by_id_;
};

}  // namespace lumivex
