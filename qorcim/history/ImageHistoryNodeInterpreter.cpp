/*
 * Turns a processing history into an indexed list of statements that a caller steps through with
 * next() and seek(). The constructor does the main work: it serializes the history in full, names
 * what each statement defines, collects the names each one reads, and from these two sets marks
 * the statement after which a name is no longer needed. The lookups by index, uuid and name only
 * read that state; next() and seek() are what move the cursor.
 */
#include "qorcim/ImageHistoryNodeInterpreter.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcessingContext.h"

namespace lumivex {

ImageHistoryNodeInterpreter::ImageHistoryNodeInterpreter(const NodePtr& node) {
    // A null node leaves the list empty, so at() and next() give nullptr for it.
    if (!node) return;
    const auto nodes = node->serialize(ImageHistoryNode::SerializeMode::Full);

    // The names each statement reads: its sources, its node parameters, its
    // mask and, for a stacking step, the images it stacks (which are entries,
    // not sources, but are read all the same).
    std::vector<std::set<std::string>> inputs;
    inputs.reserve(nodes.size());
    for (std::uint64_t i = 0; i < nodes.size(); ++i) {
        const NodePtr& n = nodes[i];
        auto statement = std::make_shared<ImageHistoryNodeStatement>();
        statement->index = i;
        // Defined and read names are matched as text further down, so both must come from the same
        // naming_.
        const auto defined = naming_.get_response_names(n);
        statement->names.insert(defined.begin(), defined.end());
        statement->node = n;
        statements_.push_back(statement);
        // When a later statement defines a name again, it replaces the earlier node here, so
        // lookups by name find the latest one.
        for (const auto& name : defined) names_[name] = n;

        std::set<std::string> used;
        for (const auto& source : n->depends()) used.insert(naming_.get_name(source));
        for (const auto& p : n->params().nodes()) used.insert(naming_.get_name(p));
        if (const auto context = n->context(); context && context->mask())
            used.insert(naming_.get_name(context->mask()));
        if (const auto* stack = dynamic_cast<const MultipleSourceNode*>(n.get())) {
            for (const auto& entry : stack->entries()) {
                if (entry.source) used.insert(naming_.get_name(entry.source));
                for (const auto& p : entry.params.nodes()) used.insert(naming_.get_name(p));
            }
        }
        inputs.push_back(std::move(used));
    }

    // Each result is released by its last reader, or by its own statement
    // when nothing reads it.
    for (std::uint64_t i = 0; i < statements_.size(); ++i) {
        for (const auto& name : statements_[i]->names) {
            std::uint64_t last = i;
            // Searches backwards and stops at the first reader found, which is the last one. With
            // 4 statements and i = 1 it tests 3, then 2, and ends there; if neither reads the
            // name, last stays 1.
            for (std::uint64_t j = statements_.size(); j-- > i + 1;) {
                if (inputs[j].count(name) != 0) {
                    last = j;
                    break;
                }
            }
            statements_[last]->releases.insert(name);
        }
    }
}

ImageHistoryNodeInterpreter::StatementPtr ImageHistoryNodeInterpreter::at(std::uint64_t index) const {
    return index < statements_.size() ? statements_[index] : nullptr;
}

ImageHistoryNodeInterpreter::StatementPtr ImageHistoryNodeInterpreter::get(const std::string& uuid) const {
    for (const auto& statement : statements_) {
        if (statement->node && statement->node->uuid() == uuid) return statement;
    }
    return nullptr;
}

std::string ImageHistoryNodeInterpreter::get_uuid(const std::string& name) const {
    const auto found = names_.find(name);
    if (found == names_.end() || !found->second) return {};
    return found->second->uuid();
}

// Goes by way of the uuid; an unknown name gives an empty id and so nullptr.
ImageHistoryNodeInterpreter::StatementPtr ImageHistoryNodeInterpreter::get_by_name(const std::string& name) const {
    const std::string id = get_uuid(name);
    return id.empty() ? nullptr : get(id);
}

ImageHistoryNodeInterpreter::StatementPtr ImageHistoryNodeInterpreter::next() {
    if (cursor_ >= statements_.size()) return nullptr;
    return statements_[cursor_++];
}

// An index past the end is clamped: with 4 statements, seek(9) puts the cursor at 4 and next()
// returns nullptr until another seek.
void ImageHistoryNodeInterpreter::seek(std::uint64_t index) noexcept {
    cursor_ = index < statements_.size() ? index : statements_.size();
}

}  // namespace lumivex
