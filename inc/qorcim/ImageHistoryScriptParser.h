// Rebuilds a processing history from the lines of its history script.
//
// Each statement line makes one history node: the statement's function name
// (without its scope prefix) becomes the node's operation name, keyword
// arguments its parameters (the mask and selection keywords its processing
// context), and the names that earlier statements bound become its sources.
// Operation names are not looked up anywhere; whether an operation exists is
// settled when the history is replayed. The node of the last statement that
// built one is the result: the head of the history.
//
// Comment lines steer the reading: the block header "# lumivex history v..."
// sets the version text given to every node built after it, the footer
// "# end lumivex history ..." forgets the names bound so far (so that two
// blocks in one list never see each other's names), and "# payload:..." sets
// the payload digest of the node just built.
//
// Every node built is offered to the installed migration rules, in the order
// installed. Nodes that open the same file, or repeat the same step on the
// same sources, are shared: the later name is bound to the earlier node.
//
// A line that is not recognised, a statement whose sources are not bound, a
// text that cannot be decoded and a number that no 64-bit value holds are
// all left out, and the reading goes on with the next line; skipped() then
// names each such line and why, so that a reader can say which step of a
// stored history it could not take. A text that yields no node gives a
// null pointer.
// A parser is used by one thread at a time.
#pragma once

#include "qorcim/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class ImageHistoryNode;
class ImageHistoryScriptMigrationRule;

class QORCIM_EXPORT ImageHistoryScriptParser {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using RulePtr = std::shared_ptr<ImageHistoryScriptMigrationRule>;

    ImageHistoryScriptParser();
    ImageHistoryScriptParser(const ImageHistoryScriptParser&) = delete;
    ImageHistoryScriptParser& operator=(const ImageHistoryScriptParser&) = delete;
    ~ImageHistoryScriptParser();

    // The text split at every line feed, then parse_statements.
    NodePtr parse(const std::string& text);
    // The head built from the statement lines, or null. Each call starts
    // from no names, no version and no node; only the rules carry over.
    NodePtr parse_statements(const std::vector<std::string>& statements);
    // A statement the last parse left out, or kept without a part of it
    // (a stacking input that names nothing), and why (a short text for the
    // user).
    struct Skipped {
        std::string statement;
        std::string reason;
    };
    const std::vector<Skipped>& skipped() const noexcept;

    // Text left over by the last parse: always empty.
    std::string remain() const;

    // Appends rules to this parser's own list (null entries are passed over
    // when applying).
    void install_migration_rule(const RulePtr& rule);
    void install_migration_rules(const std::vector<RulePtr>& rules);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lumivex
