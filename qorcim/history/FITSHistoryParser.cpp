/*
 * Turns the history lines of a FITS header back into statements and rebuilds a history node from
 * one block of them. parse() replaces the stored statements: each line is classed by its prompt,
 * and a pending string gathers the pieces until the next statement, a foreign line or the end of
 * input closes it. The queries read only those stored statements, so parse() has to run first. A
 * block reaches from a header naming an id to the footer with that id.
 */
#include "qorcim/FITSHistoryParser.h"

#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryScriptMigrationRule.h"
#include "qorcim/ImageHistoryScriptParser.h"

#include <string_view>

namespace lumivex {

namespace {

using G = FITSHistoryGenerator;

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// The id that a header statement names: the (at most UUID_WIDTH)
// characters after its first " id:"; nothing for any other statement.
bool header_id(const std::string& statement, std::string& id) {
    if (!starts_with(statement, G::HEADER_HISTORY_VER)) return false;
    const auto at = statement.find(G::HEADER_UUID_PREFIX);
    if (at == std::string::npos) return false;
    id = statement.substr(at + G::HEADER_UUID_PREFIX.size(), G::UUID_WIDTH);
    return true;
}

}  // namespace

FITSHistoryParser::FITSHistoryParser(ParseMode mode) : mode_(mode) {}

// The previous statements are dropped even when the mode is neither of the two handled here and
// the result is false.
bool FITSHistoryParser::parse(const std::vector<std::string>& lines) {
    statements_.clear();
    switch (mode_) {
        case FITS_CARD: return parse_full(lines);
        case FITS_VALUE: return parse_value(lines);
    }
    return false;
}

// Four characters are cut off whichever prompt matches, so the three prefixes must all be that
// long. A shorter line is OTHER and keeps its whole text.
std::pair<FITSHistoryParser::ParseState, std::string> FITSHistoryParser::parse_line(const std::string& text) {
    constexpr std::size_t width = 4;
    if (text.size() >= width) {
        const std::string rest = text.substr(width);
        if (starts_with(text, G::PREFIX_FIRST_PROMPT)) return {FIRST, rest};
        if (starts_with(text, G::PREFIX_SECOND_PROMPT)) return {SECOND, rest};
        if (starts_with(text, G::PREFIX_OVERFLOW)) return {OVERFLOW, rest};
    }
    return {OTHER, text};
}

// Trailing blanks, such as the padding of a card, are cut once from the whole statement and not
// line by line: a blank at the end of a full line may belong to text that continues on the next.
void FITSHistoryParser::append(const std::string& statement) {
    const auto last = statement.find_last_not_of(" \t\n\r\v\f");
    statements_.push_back(last == std::string::npos ? std::string() : statement.substr(0, last + 1));
}

void FITSHistoryParser::finish(std::string& pending) {
    if (!pending.empty()) append(pending);
    pending.clear();
}

// FIRST "a = f(", OVERFLOW "x)" and FIRST "b" store "a = f(x)" when the third line arrives and
// leave "b" pending. SECOND joins with a newline, OVERFLOW without one, since it continues text
// cut at the line width.
void FITSHistoryParser::take_line(const std::string& text, std::string& pending) {
    auto [state, rest] = parse_line(text);
    switch (state) {
        case FIRST:
            finish(pending);
            pending = std::move(rest);
            break;
        case SECOND:
            if (!pending.empty()) pending += '\n';
            pending += rest;
            break;
        case OVERFLOW: pending += rest; break;
        case OTHER:
            // History text of another program: not part of any block.
            finish(pending);
            break;
    }
}

bool FITSHistoryParser::parse_full(const std::vector<std::string>& cards) {
    std::string pending;
    for (const auto& card : cards) {
        if (!starts_with(card, G::PREFIX_FITS_HISTORY)) {
            // A card of another keyword closes the statement, so pieces are not joined across it.
            finish(pending);
            continue;
        }
        take_line(card.substr(G::PREFIX_FITS_HISTORY.size()), pending);
    }
    finish(pending);
    return true;
}

bool FITSHistoryParser::parse_value(const std::vector<std::string>& lines) {
    std::string pending;
    for (const auto& line : lines) take_line(line, pending);
    finish(pending);
    return true;
}

// Header and footer are part of the result. A block without its footer runs to the last statement,
// and a later block with the same id is appended to the first.
std::vector<std::string> FITSHistoryParser::statements(const std::string& history_id) const {
    if (history_id.empty()) return statements_;
    std::vector<std::string> out;
    const std::string footer = G::FOOTER_HISTORY + history_id;
    bool inside = false;
    for (const auto& statement : statements_) {
        if (!inside) {
            std::string id;
            if (header_id(statement, id) && id == history_id) {
                inside = true;
                out.push_back(statement);
            }
            continue;
        }
        out.push_back(statement);
        if (starts_with(statement, footer)) inside = false;
    }
    return out;
}

// Ids come in the order of their headers, repeats included, which is why the last one counts as
// the latest.
std::vector<std::string> FITSHistoryParser::history_ids() const {
    std::vector<std::string> ids;
    for (const auto& statement : statements_) {
        std::string id;
        if (header_id(statement, id)) ids.push_back(std::move(id));
    }
    return ids;
}

std::string FITSHistoryParser::latest_history_id() const {
    const auto ids = history_ids();
    return ids.empty() ? std::string() : ids.back();
}

std::shared_ptr<ImageHistoryNode> FITSHistoryParser::node(const std::string& history_id) const {
    std::vector<ImageHistoryScriptParser::Skipped> skipped;
    return node(history_id, skipped);
}

std::shared_ptr<ImageHistoryNode> FITSHistoryParser::node(
    const std::string& history_id, std::vector<ImageHistoryScriptParser::Skipped>& skipped) const {
    skipped.clear();
    if (statements_.empty()) return nullptr;
    const std::string wanted = history_id.empty() ? latest_history_id() : history_id;
    if (wanted.empty()) return nullptr;
    const std::vector<std::string> block = statements(wanted);
    if (block.empty()) return nullptr;

    ImageHistoryScriptParser parser;
    parser.install_migration_rules(ImageHistoryScriptMigrationRuleManager::Instance()->migration_rules());
    auto head = parser.parse_statements(block);
    skipped = parser.skipped();
    // The generator writes the head's uuid into header and footer, so with this id the rebuilt
    // head is written again under the same one.
    if (head) head->set_uuid(wanted);
    return head;
}

}  // namespace lumivex
