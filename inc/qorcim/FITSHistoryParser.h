// Reads processing histories back from FITS HISTORY cards.
//
// The counterpart of FITSHistoryGenerator: it collects the statements of the
// history blocks in a header (joining the lines of statements that were cut
// to fit a card), lists the ids of the blocks, and rebuilds the node graph of
// one block with the history script parser and the installed migration
// rules. The head rebuilt gets the block's id back, the id it had when the
// block was written.
//
// A line is read by its first four characters: ">>> " starts a statement,
// "... " continues it on a new line, four blanks continue a cut statement.
// Anything else is not part of a block: other keywords and HISTORY cards of
// other programs end the statement under construction and are passed over,
// so a header that also carries foreign history text still gives back its
// blocks.
//
// A plain value class; one reader serves one header. No locks.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageHistoryScriptParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

class QORCIM_EXPORT FITSHistoryParser {
public:
    enum ParseMode : std::int32_t {
        FITS_CARD = 0,   // the lines are whole header cards; only HISTORY cards are read
        FITS_VALUE = 1,  // every line is the value of a history card
    };

    enum ParseState : std::int32_t {
        OTHER = 0,     // not a line of a history block
        FIRST = 1,     // ">>> ": first line of a statement
        SECOND = 2,    // "... ": continuation, joined with a newline
        OVERFLOW = 3,  // four blanks: continuation of a cut statement, joined directly
    };

    explicit FITSHistoryParser(ParseMode mode);
    FITSHistoryParser(const FITSHistoryParser&) = default;
    FITSHistoryParser& operator=(const FITSHistoryParser&) = default;
    ~FITSHistoryParser() = default;

    // Replaces the statements with those of the lines. False only for a mode
    // outside the enumeration.
    [[nodiscard]] bool parse(const std::vector<std::string>& lines);

    // The statements of the last parse, in input order, trailing white space
    // removed.
    const std::vector<std::string>& statements() const noexcept { return statements_; }
    // The statements of the blocks with this id, header and footer included
    // (several blocks with one id all count); all statements for an empty id.
    std::vector<std::string> statements(const std::string& history_id) const;
    // The id of every block header, in order, repeats kept.
    std::vector<std::string> history_ids() const;
    // The last of those ids, or an empty text.
    std::string latest_history_id() const;
    // The head rebuilt from the block with this id (the latest block for an
    // empty id); null when there is no such block or it builds no node.
    std::shared_ptr<ImageHistoryNode> node(const std::string& history_id = std::string()) const;
    // The same, and the block's statements that the rebuilding left out,
    // each with its reason.
    std::shared_ptr<ImageHistoryNode> node(const std::string& history_id,
                                           std::vector<ImageHistoryScriptParser::Skipped>& skipped) const;

protected:
    [[nodiscard]] bool parse_full(const std::vector<std::string>& cards);
    [[nodiscard]] bool parse_value(const std::vector<std::string>& lines);
    // The kind of a line and the text after its four-character prefix (the
    // whole text for OTHER).
    static std::pair<ParseState, std::string> parse_line(const std::string& text);
    // Adds one finished statement, trailing white space removed.
    void append(const std::string& statement);

private:
    // One history line (the text of a card after its keyword field).
    void take_line(const std::string& text, std::string& pending);
    void finish(std::string& pending);

    ParseMode mode_;
    std::vector<std::string> statements_;
};

}  // namespace lumivex
