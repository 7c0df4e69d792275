#include "qorcim/AutoNamingContext.h"

#include "qorcim/ImageHistoryNodes.h"

namespace lumivex {

namespace {

std::string variable_name(std::uint64_t number) { return "img" + std::to_string(number); }

}  // namespace

std::vector<std::string> AutoNamingContext::get_response_names(const NodePtr& node) {
    // Selections and in-place steps assign no variable of their own.
    if (!node || node->isTupleSelectionNode() || node->isInplaceProcessingNode()) return {};

    const std::string id = node->uuid();
    auto found = numbers_by_id_.find(id);
    if (found == numbers_by_id_.end()) {
        std::vector<std::uint64_t> numbers;
        const std::uint64_t count = node->tuple_count();
        numbers.reserve(count);
        for (std::uint64_t k = 0; k < count; ++k) numbers.push_back(next_number_++);
        found = numbers_by_id_.emplace(id, std::move(numbers)).first;
    }
    const std::vector<std::uint64_t> numbers = found->second;
    // A later reference to the saved file finds the same variables.
    if (const auto saved = node->snapshot()) numbers_by_id_.emplace(saved->uuid(), numbers);

    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (const std::uint64_t n : numbers) names.push_back(variable_name(n));
    return names;
}

std::string AutoNamingContext::get_response_name(const NodePtr& node) {
    std::string joined;
    for (const auto& name : get_response_names(node)) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

std::string AutoNamingContext::get_name(const NodePtr& node) const {
    if (!node) return "None";

    if (node->isTupleSelectionNode()) {
        const auto selection = node->asTupleSelectionNode();
        const NodePtr source = node->get_depend(0);
        if (selection && source) {
            const std::uint64_t index = selection->tuple_index();
            const auto found = numbers_by_id_.find(source->uuid());
            if (found == numbers_by_id_.end()) return "PREDICTION_NODE2#" + source->uuid();
            if (index < found->second.size()) return variable_name(found->second[index]);
            return "INVALID_INDEX#" + source->uuid() + " @ " + std::to_string(index);
        }
    }

    auto found = numbers_by_id_.find(node->uuid());
    if (found == numbers_by_id_.end()) {
        if (const auto saved = node->snapshot()) found = numbers_by_id_.find(saved->uuid());
    }
    if (found == numbers_by_id_.end()) {
        // An in-place step's statement rebinds its root's variable, so that
        // variable names the step's result too.
        if (const auto in_place = node->asInplaceProcessingNode()) {
            if (const NodePtr root = in_place->inplace_root()) return get_name(root);
        }
        return "PREDICTION_NODE#" + node->uuid();
    }
    if (found->second.size() == 1) return variable_name(found->second.front());
    // A step with several results is referred to element by element, through
    // the selection nodes of its result images.
    return "TUPLED";
}

}  // namespace lumivex
