// A history as a numbered list of statements to execute one after another.
//
// Built from the node at which a history ends: every node the history needs,
// each after the nodes it uses, the given node last. Each statement holds
// its node, the variable names under which the node's results are known
// (none for in-place steps, which change the image of their source), and the
// names whose last use is this statement, so that an executor can free the
// image held under a name as soon as no later statement needs it. The
// interpreter only orders, names and annotates; it executes nothing.
//
// Look-ups never fail loudly: unknown indexes, ids and names give null
// pointers or an empty text. One execution context uses an interpreter at a
// time; copies share the (immutable) statements.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/AutoNamingContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

struct QORCIM_EXPORT ImageHistoryNodeStatement {
    std::uint64_t index = 0;
    std::set<std::string> names;     // the results the node defines
    std::set<std::string> releases;  // names no statement after this one uses
    std::shared_ptr<ImageHistoryNode> node;
};

class QORCIM_EXPORT ImageHistoryNodeInterpreter {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using StatementPtr = std::shared_ptr<ImageHistoryNodeStatement>;

    // The statements of the history that ends at the node (none for null).
    explicit ImageHistoryNodeInterpreter(const NodePtr& node);
    ImageHistoryNodeInterpreter(const ImageHistoryNodeInterpreter&) = default;
    ImageHistoryNodeInterpreter& operator=(const ImageHistoryNodeInterpreter&) = default;
    ~ImageHistoryNodeInterpreter() = default;

    std::uint64_t size() const noexcept { return statements_.size(); }
    // Null for an index not below size().
    StatementPtr at(std::uint64_t index) const;
    // The first statement whose node has this id.
    StatementPtr get(const std::string& uuid) const;
    // The id of the node last defined under the variable name; empty when
    // the name is unknown.
    std::string get_uuid(const std::string& name) const;
    // The first statement whose node has get_uuid(name) as its id.
    StatementPtr get_by_name(const std::string& name) const;

    // The statement at the cursor, moving the cursor on; null (and the
    // cursor unchanged) at the end.
    StatementPtr next();
    // Sets the cursor, at most to size().
    void seek(std::uint64_t index) noexcept;
    void reset() noexcept { cursor_ = 0; }
    std::uint64_t current() const noexcept { return cursor_; }

private:
    std::vector<StatementPtr> statements_;
    std::map<std::string, NodePtr> names_;
    AutoNamingContext naming_;
    std::uint64_t cursor_ = 0;
};

}  // namespace lumivex
