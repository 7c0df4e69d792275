#include "qorcim/ImageHistoryScriptParser.h"

#include "qorcim/HistoryScriptScope.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptMigrationRule.h"
#include "qorcim/ImageHistoryScriptStatementReader.h"
#include "qorcim/ImageProcessingContext.h"
#include "platform/Utf16Text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace lumivex {

namespace {

using NodePtr = ImageHistoryScriptParser::NodePtr;
using NameTable = ImageHistoryScriptStatementReader::NameTable;
using Statement = ImageHistoryScriptStatement;

constexpr std::string_view kPayloadComment = "payload:";
constexpr std::string_view kFooterComment = "end lumivex history";
constexpr std::string_view kHeaderComment = "lumivex history v";

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

std::string trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

// "img2, img3" names the results of a step with several results.
std::vector<std::string> target_names(const std::string& variable) {
    std::vector<std::string> names;
    if (variable.empty()) return names;
    std::size_t start = 0;
    for (;;) {
        const auto comma = variable.find(',', start);
        names.push_back(trim(std::string_view(variable).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

bool is_double_quoted(const std::string& text) noexcept {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

bool is_sharing_kind(const ImageHistoryNode& n) noexcept {
    return n.isOpenImageNode() || n.isUnaryProcessingNode() || n.isBinaryProcessingNode() ||
           n.isTernaryProcessingNode();
}

// The path of a quoted script text: backslash doubling and quote escapes
// undone first, then the character escapes. A text that is not quoted is
// taken as it is written (UTF-8).
std::filesystem::path path_of(const std::string& argument) {
    if (!is_double_quoted(argument)) return std::filesystem::path(argument);
    const std::string body = argument.substr(1, argument.size() - 2);
    const std::u16string units = ImageHistoryScriptStatementReader::decode_escapes(
        ImageHistoryScriptStatementReader::unescape_backslashes(body));
    return std::filesystem::path(text::utf16_to_utf8(units));
}

std::shared_ptr<OpenImageNode> open_node_of(const std::string& argument) {
    return std::make_shared<OpenImageNode>(path_of(argument), ImageParameters{}, nullptr);
}

// Reads and removes the mask and selection keywords. A mask or selection
// whose keywords hold anything but a number where the blur goes (a text, a
// None, a list), or a flag that is neither True, False, 1 nor 0 (a 2 or a
// None would otherwise read as False), is left in the parameters whole, so
// that the step keeps what was written and refuses it by name.
ImageHistoryNode::ContextPtr take_processing_context(ImageParameters& params) {
    ImageHistoryNode::ContextPtr context;
    const auto no_number = [&params](const std::string& key) {
        return params.contains(key) && !params.get(key).is_numeric();
    };
    const auto no_flag = [&params](const std::string& key) {
        if (!params.contains(key)) return false;
        const ImageParameterValue& value = params.get(key);
        if (value.is_bool()) return false;
        return !value.is_int32() || (value.get_int32() != 0 && value.get_int32() != 1);
    };
    const auto take_flag = [&params](const std::string& key) {
        if (!params.contains(key)) return false;
        const ImageParameterValue& value = params.get(key);
        const bool flag = value.is_int32() ? value.get_int32() == 1 : value.get_bool();
        params.erase(key);
        return flag;
    };
    const auto take_mask = [&](const std::string& key) {
        if (!params.contains(key)) return;
        const ImageParameterValue value = params.get(key);
        NodePtr mask = value.get_node();
        if (!value.is_node() || !mask || no_flag(key + "_reversed")) return;
        params.erase(key);
        const bool reversed = take_flag(key + "_reversed");
        context = std::make_shared<ImageProcessingContext>(std::move(mask), reversed);
    };
    take_mask("selection_mask");
    take_mask("mask");

    if (params.contains("selection") && params.contains("selection_rect")) {
        const std::optional<SelectionType> shape = params.get("selection").get_enum<SelectionType>();
        // A rectangle is four numbers: neither fewer nor more is one.
        const std::vector<std::int32_t> r = params.get("selection_rect").get_int32_array();
        if (shape && r.size() == 4 && !no_flag("selection_reversed") && !no_number("selection_blur")) {
            params.erase("selection");
            params.erase("selection_rect");
            const Rect rect{r[0], r[1], r[2], r[3]};
            const bool reversed = take_flag("selection_reversed");
            double blur = 0.0;
            if (params.contains("selection_blur")) {
                // A whole number is the blur it equals, as Python takes 2 for 2.0.
                blur = params.get("selection_blur").as_float64();
                params.erase("selection_blur");
            }
            if (context) {
                context->set_selection(*shape, rect, reversed, blur);
            } else {
                context = std::make_shared<ImageProcessingContext>(*shape, rect, reversed, blur);
            }
        }
    }
    return context;
}

}  // namespace

struct ImageHistoryScriptParser::State {
    ImageHistoryScriptStatementReader reader;
    std::string remainder;
    std::vector<RulePtr> rules;
    std::vector<Skipped> skipped;
};

namespace {

// What one parse call works on.
class Run {
public:
    Run(const ImageHistoryScriptStatementReader& reader, const std::vector<ImageHistoryScriptParser::RulePtr>& rules)
        : reader_(reader), rules_(rules) {}

    NodePtr current() const { return current_; }
    // Why the last build returned false.
    const std::string& reason() const noexcept { return reason_; }
    // The inputs the last build left out of its stacking step, each as the
    // note names it.
    const std::vector<std::string>& dropped() const noexcept { return dropped_; }

    // Builds one statement. False when the statement is skipped; then it
    // has changed nothing.
    bool build(const Statement& st) {
        reason_ = "処理の元になる画像が履歴にありません";
        dropped_.clear();
        const std::vector<std::string> targets = target_names(st.variable);
        NodePtr node;
        if (!st.third_arg.empty()) {
            const NodePtr a = bound(st.first_arg), b = bound(st.second_arg), c = bound(st.third_arg);
            if (!a || !b || !c) return false;
            auto [params, context] = parameters(st.keywords);
            node = std::make_shared<TernaryProcessingNode>(st.function, a, b, c, params, context);
        } else if (!st.second_arg.empty()) {
            const NodePtr a = bound(st.first_arg), b = bound(st.second_arg);
            if (!a || !b) return false;
            auto [params, context] = parameters(st.keywords);
            node = std::make_shared<BinaryProcessingNode>(st.function, a, b, params, context);
        } else if (!st.first_arg.empty()) {
            if (st.scope == HistoryScriptScope::PROCESSING) {
                const NodePtr a = bound(st.first_arg);
                if (!a) return false;
                auto [params, context] = parameters(st.keywords);
                if (st.first_arg == st.variable) {
                    node = std::make_shared<InplaceProcessingNode>(st.function, a, params, context);
                } else {
                    node = std::make_shared<UnaryProcessingNode>(st.function, a, params, context);
                }
            } else if (st.scope == HistoryScriptScope::IO) {
                return build_open(st, targets);
            } else if (st.scope == HistoryScriptScope::STACKING) {
                auto [params, context] = parameters(st.keywords);
                std::vector<StackEntry> entries = list_entries(st.first_arg);
                const bool listed = entries_from_list(st.first_arg);
                for (auto& entry : method_entries(st.methods)) entries.push_back(std::move(entry));
                node = std::make_shared<StackProcessingNode>(st.function, std::move(entries), params, context,
                                                             listed ? StackProcessingNode::RepresentStyle::SourceList
                                                                    : StackProcessingNode::RepresentStyle::MethodChain);
            } else {
                reason_ = "処理の種類を読み取れません";
                return false;
            }
        } else if (!st.variable.empty() && !st.function.empty()) {
            if (st.scope == HistoryScriptScope::STACKING) {
                // Also without chained calls: a stacking step with no inputs
                // is still a stacking step.
                auto [params, context] = parameters(st.keywords);
                node = std::make_shared<StackProcessingNode>(st.function, method_entries(st.methods), params, context,
                                                             StackProcessingNode::RepresentStyle::MethodChain);
            } else if (!st.methods.empty()) {
                reason_ = "処理の種類を読み取れません";
                return false;
            } else {
                auto [params, context] = parameters(st.keywords);
                node = std::make_shared<GenerateImageNode>(st.function, params, context);
            }
        } else if (st.variable.empty() && !st.function.empty()) {
            // "receiver.operation(...)": an in-place step on a bound image.
            const auto dot = st.function.find('.');
            reason_ = "処理の種類を読み取れません";
            if (dot == std::string::npos || st.function.find('.', dot + 1) != std::string::npos) return false;
            reason_ = "処理の元になる画像が履歴にありません";
            const std::string receiver = st.function.substr(0, dot);
            const NodePtr a = bound(receiver);
            if (!a) return false;
            auto [params, context] = parameters(st.keywords);
            node = std::make_shared<InplaceProcessingNode>(st.function.substr(dot + 1), a, params, context);
            finish(node);
            names_[receiver] = node;
            current_ = node;
            return true;
        } else if (st.function.empty() && st.keywords.empty() && !st.comment.empty()) {
            comment(st.comment);
            return true;
        } else {
            return true;  // builds nothing, and is not skipped
        }

        finish(node);
        bind(targets, node);
        return true;
    }

    // After every statement that was not skipped.
    void after(const Statement& st) {
        apply_migration_rules();
        share(st);
    }

private:
    NodePtr bound(const std::string& name) const {
        const auto found = names_.find(name);
        return found == names_.end() ? nullptr : found->second;
    }

    std::pair<ImageParameters, ImageHistoryNode::ContextPtr> parameters(const std::vector<std::string>& keywords) {
        ImageParameters params = reader_.parse_keyword_arguments(keywords, names_);
        ImageHistoryNode::ContextPtr context = take_processing_context(params);
        return {std::move(params), std::move(context)};
    }

    void finish(const NodePtr& node) const {
        if (!version_.empty()) node->set_serialized_version(version_);
    }

    // Binds the names of the statement; a step with several results binds
    // each name to the selection of its result.
    void bind(const std::vector<std::string>& targets, NodePtr node) {
        if (targets.size() > 1) {
            node = node->as_tupled(targets.size());
            for (std::size_t k = 0; k < targets.size(); ++k) {
                names_[targets[k]] = std::make_shared<TupleSelectionNode>(node, k);
            }
        } else {
            names_[targets.empty() ? std::string() : targets.front()] = node;
        }
        current_ = std::move(node);
    }

    bool build_open(const Statement& st, const std::vector<std::string>& targets) {
        auto [params, context] = parameters(st.keywords);
        auto open = std::make_shared<OpenImageNode>(st.function, path_of(st.first_arg), params, context);
        if (starts_with(st.comment, "sha1:") || starts_with(st.comment, "sha256:")) open->set_digest(st.comment);
        finish(open);
        if (targets.size() <= 1) {
            // A file that the step bound to this name was saved to: the file
            // becomes the step's snapshot, and the name stays with the step.
            const auto already = names_.find(st.variable);
            if (already != names_.end()) {
                if (already->second) already->second->set_snapshot(open);
                current_ = open;
                return true;
            }
        }
        bind(targets, open);
        return true;
    }

    static bool entries_from_list(const std::string& argument) noexcept {
        return argument.size() >= 2 && argument.front() == '[' && argument.back() == ']';
    }

    // The inputs listed in the first argument of a stacking statement: files
    // by their quoted paths, images by their bound names.
    std::vector<StackEntry> list_entries(const std::string& argument) {
        std::vector<StackEntry> entries;
        const std::string_view items =
            entries_from_list(argument) ? std::string_view(argument).substr(1, argument.size() - 2) : argument;
        std::vector<std::string> texts;
        if (!ImageHistoryScriptStatementReader::split_arguments(
                items, [&texts](std::string item) { texts.push_back(std::move(item)); })) {
            return entries;
        }
        for (const auto& text : texts) {
            if (is_double_quoted(text)) {
                entries.push_back(StackEntry{ImageParameters{}, open_node_of(text), "add"});
            } else if (const NodePtr source = bound(text)) {
                entries.push_back(StackEntry{ImageParameters{}, source, "add"});
            } else if (!text.empty()) {
                drop_input(text);
            }
        }
        return entries;
    }

    // The inputs of chained calls: "add" with a quoted path or a bound name
    // as its first argument is an input with a source; any other call (and
    // an "add" whose first argument is a keyword) is an entry without one.
    std::vector<StackEntry> method_entries(const std::vector<ImageHistoryScriptMethodCall>& calls) {
        std::vector<StackEntry> entries;
        for (const auto& call : calls) {
            if (call.name == "add") {
                if (call.args.empty() || call.args.front().empty()) {
                    dropped_.push_back("入力を名指さない add() は入力にしません");
                    continue;
                }
                const std::string& first = call.args.front();
                if (!is_keyword_form(first)) {
                    const NodePtr source = is_double_quoted(first) ? open_node_of(first) : bound(first);
                    if (!source) {
                        drop_input(first);
                        continue;
                    }
                    const std::vector<std::string> rest(call.args.begin() + 1, call.args.end());
                    entries.push_back(StackEntry{reader_.parse_keyword_arguments(rest, names_), source, "add"});
                    continue;
                }
            }
            entries.push_back(StackEntry{reader_.parse_keyword_arguments(call.args, names_), nullptr, call.name});
        }
        return entries;
    }

    // An input that names nothing the history holds cannot be an input;
    // the step is kept without it, and the note names it.
    void drop_input(const std::string& text) {
        dropped_.push_back("入力 " + text + " は履歴にない名前なので入力にしません");
    }

    static bool is_keyword_form(std::string_view arg) noexcept {
        const auto word = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        std::size_t i = 0;
        while (i < arg.size() && word(arg[i])) ++i;
        const std::size_t name_end = i;
        while (i < arg.size() && (arg[i] == ' ' || arg[i] == '\t')) ++i;
        return name_end > 0 && i < arg.size() && arg[i] == '=';
    }

    void comment(const std::string& text) {
        if (starts_with(text, kPayloadComment)) {
            if (current_) current_->set_payload_digest(text.substr(kPayloadComment.size()));
        } else if (starts_with(text, kFooterComment)) {
            names_.clear();
        } else if (starts_with(text, kHeaderComment)) {
            const std::string rest = text.substr(kHeaderComment.size());
            const auto blank = rest.find(' ');
            if (blank != std::string::npos) version_ = rest.substr(0, blank);
        }
    }

    void apply_migration_rules() {
        if (!current_) return;
        for (const auto& rule : rules_) {
            if (!rule) continue;
            try {
                if (rule->is_applicable(current_)) rule->apply(current_);
            } catch (const std::exception&) {
                // A failing rule leaves the node as it left it; the others
                // still run.
            }
        }
    }

    void share(const Statement& st) {
        if (st.variable.empty() || !current_ || st.variable.find(',') != std::string::npos) return;
        bool replaced = false;
        for (const auto& q : shared_) {
            if (is_sharing_kind(*current_) && is_sharing_kind(*q) && current_->is_equal(q)) {
                names_[st.variable] = q;
                current_ = q;
                replaced = true;
            }
        }
        if (!replaced) shared_.push_back(current_);
    }

    const ImageHistoryScriptStatementReader& reader_;
    const std::vector<ImageHistoryScriptParser::RulePtr>& rules_;
    NameTable names_;
    std::vector<NodePtr> shared_;
    std::string version_;
    NodePtr current_;
    std::string reason_;
    std::vector<std::string> dropped_;
};

}  // namespace

ImageHistoryScriptParser::ImageHistoryScriptParser() : state_(std::make_unique<State>()) {}

ImageHistoryScriptParser::~ImageHistoryScriptParser() = default;

ImageHistoryScriptParser::NodePtr ImageHistoryScriptParser::parse(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto lf = text.find('\n', start);
        if (lf == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return parse_statements(lines);
}

ImageHistoryScriptParser::NodePtr ImageHistoryScriptParser::parse_statements(
    const std::vector<std::string>& statements) {
    if (!state_) return nullptr;
    state_->skipped.clear();
    try {
        std::vector<std::pair<Statement, const std::string*>> kept;
        for (const auto& line : statements) {
            if (auto st = state_->reader.parse_statement(line))
                kept.emplace_back(std::move(*st), &line);
            else if (!trim(line).empty())
                state_->skipped.push_back({trim(line), "文として読み取れません"});
        }
        Run run(state_->reader, state_->rules);
        for (const auto& [st, line] : kept) {
            bool built = false;
            std::string reason;
            try {
                built = run.build(st);
                if (!built) reason = run.reason();
            } catch (const std::exception&) {
                // A text that cannot be decoded, a number out of range, or a
                // kind that cannot have several results: the line is left out.
                built = false;
                reason = "値を読み取れません";
            }
            if (built) {
                for (const std::string& input : run.dropped()) state_->skipped.push_back({trim(*line), input});
                run.after(st);
            } else {
                state_->skipped.push_back({trim(*line), reason});
            }
        }
        return run.current();
    } catch (const std::exception&) {
        return nullptr;  // memory ran out
    }
}

const std::vector<ImageHistoryScriptParser::Skipped>& ImageHistoryScriptParser::skipped() const noexcept {
    static const std::vector<Skipped> none;
    return state_ ? state_->skipped : none;
}

std::string ImageHistoryScriptParser::remain() const { return state_ ? state_->remainder : std::string(); }

void ImageHistoryScriptParser::install_migration_rule(const RulePtr& rule) {
    if (state_) state_->rules.push_back(rule);
}

void ImageHistoryScriptParser::install_migration_rules(const std::vector<RulePtr>& rules) {
    if (state_) state_->rules.insert(state_->rules.end(), rules.begin(), rules.end());
}

}  // namespace lumivex
