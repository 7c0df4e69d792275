#include "qorcim/FITSHistoryGenerator.h"

#include "qorcim/EnumManager.h"
#include "qorcim/Header.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/UuidV7Generator.h"

#include <exception>
#include <string_view>
#include <utility>

namespace lumivex {

namespace {

// The version of the history text this program writes; migration rules of
// later versions compare against it.
constexpr unsigned kVersionMajor = 10;
constexpr unsigned kVersionMinor = 0;
constexpr unsigned kVersionUpdater = 7;

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// An enumeration value has a written form only when its enumeration is
// registered and knows each of its value names; otherwise its keyword would
// be written with an empty or cut value, which reads back as another step
// (or as no Python at all).
bool has_whole_text(const ImageParameterValue& value) {
    if (!value.is_enum() && !value.is_enum_array()) return true;
    const std::uint64_t id = value.get_enum_id();
    const std::vector<std::string> names =
        value.is_enum() ? std::vector<std::string>{value.get_enum_value_name()} : value.get_enum_value_names();
    // An empty list has the text "[]" once its enumeration is registered.
    if (names.empty()) return !EnumManager::to_string(id, names).empty();
    for (const std::string& name : names)
        if (!EnumManager::by_name(EnumManager::to_string(id, name)).first) return false;
    return true;
}

bool has_whole_text(const ImageParameters& params) {
    for (std::uint64_t i = 0; i < params.size(); ++i)
        if (!has_whole_text(params.get(i))) return false;
    return true;
}

// Whether every statement of the history can be written whole.
bool has_whole_text(const std::shared_ptr<ImageHistoryNode>& head) {
    for (const auto& node : head->serialize(ImageHistoryNode::SerializeMode::Script)) {
        if (!node) continue;
        if (!has_whole_text(node->params())) return false;
        if (const auto* multiple = dynamic_cast<const MultipleSourceNode*>(node.get()))
            for (const auto& entry : multiple->entries())
                if (!has_whole_text(entry.params)) return false;
    }
    return true;
}

}  // namespace

FITSHistoryGenerator::FITSHistoryGenerator(GenerateMode mode) : mode_(mode) {}

bool FITSHistoryGenerator::build(const std::shared_ptr<ImageHistoryNode>& node) {
    if (!node) return false;
    std::vector<std::string> statements;
    try {
        if (!has_whole_text(node)) return false;
        statements = history_script_lines(node);
    } catch (const std::exception&) {
        // A history that cannot be written gives no block, rather than a
        // block that would restore a different history.
        return false;
    }
    snapshot_id_ = node->uuid();
    return build(statements);
}

bool FITSHistoryGenerator::build(const std::vector<std::string>& statements) {
    histories_.clear();
    if (snapshot_id_.empty()) snapshot_id_ = UuidV7Generator::next_text();

    const std::string version = version_string(kVersionMajor, kVersionMinor, kVersionUpdater);
    const std::string header = HEADER_HISTORY_VER + version + HEADER_UUID_PREFIX + snapshot_id_;
    const std::string footer = FOOTER_HISTORY + snapshot_id_;

    if (mode_ == RAW) {
        append(header);
        for (const auto& statement : statements) append(statement);
        append(footer);
        return true;
    }

    append(PREFIX_FIRST_PROMPT + header);
    for (const auto& statement : statements) {
        // Framing lines of a block read back as text are not repeated.
        if (starts_with(statement, HEADER_HISTORY_VER) || starts_with(statement, FOOTER_HISTORY)) continue;
        const std::string_view text = statement;
        append(PREFIX_FIRST_PROMPT + std::string(text.substr(0, STATEMENT_WIDTH)));
        for (std::size_t at = STATEMENT_WIDTH; at < text.size(); at += STATEMENT_WIDTH)
            append(PREFIX_OVERFLOW + std::string(text.substr(at, STATEMENT_WIDTH)));
    }
    append(PREFIX_FIRST_PROMPT + footer);
    return true;
}

std::string FITSHistoryGenerator::version_string(unsigned major, unsigned minor, unsigned updater) {
    return std::to_string(major) + "." + std::to_string(minor) + updater_letter(updater);
}

std::string FITSHistoryGenerator::updater_letter(unsigned n) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
    if (n == 0) return {};
    if (n > 677) return "xyz";
    const unsigned m = n - 1;
    std::string out;
    if (m / 26 != 0) out += alphabet[m / 26 - 1];
    out += alphabet[m % 26];
    return out;
}

void FITSHistoryGenerator::append(const std::string& line) {
    switch (mode_) {
        case FITS_CARD: append_full(line); break;
        case FITS_VALUE: append_value(line); break;
        default: append_raw(line); break;
    }
}

void FITSHistoryGenerator::append(const std::string& line, std::uint64_t width) {
    std::string shaped = PrintableCardText(line);
    if (shaped.size() < width) shaped.append(width - shaped.size(), ' ');
    histories_.push_back(std::move(shaped));
}

void FITSHistoryGenerator::append_full(const std::string& line) { append(PREFIX_FITS_HISTORY + line, CARD_WIDTH); }

void FITSHistoryGenerator::append_value(const std::string& line) { append(line, VALUE_WIDTH); }

void FITSHistoryGenerator::append_raw(const std::string& line) { histories_.push_back(line); }

}  // namespace lumivex
