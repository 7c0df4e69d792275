// The lexical layer of the history script reader.
//
// A history script line is a small subset of a Python call statement:
//
//     img2 = lumivex.processing.unsharp_masking(img1, radius=2.5, amount=3)
//     img4, img5 = lumivex.processing.split(img3)
//     img6 = lumivex.stacking.average(mode=1).add("a.fit").add(img5).reject(sigma=3.0)
//     img1 = lumivex.io.open("C:\\data\\m42.fit")  # sha1:...
//     # payload:sha1:...
//
// This reader recognises one line and takes it apart into a statement
// record, splits argument lists at their top-level commas, types keyword
// arguments into parameter values, and undoes the escaping of quoted texts.
// Names, numbers and the frame of a call are recognised with Boost.Regex
// (Perl syntax, "C" locale classes, so that \w and \s mean the same under
// every process locale); argument lists and bracketed lists are walked item
// by item, so that a line of any length (a stack of thousands of files, a
// table of 65536 numbers) is read in time proportional to its length and
// never runs into the regular-expression engine's limits.
//
// Value texts are read in the forms that ImageParameterValue::to_string and
// the statement writers produce, numbers also in every other form of Python's
// literals: floats ("2.5", "1e-05", "2.5e0", ".5", "1_000.5", "inf", "nan"),
// integers ("7", "007", "0x1f", "1_000"; 32-bit when they fit, else 64-bit),
// quoted texts (empty ones and escaped quotes included), bracketed lists of
// numbers (a list of integers and floats as the floats its integers equal),
// of enum names, of booleans, of texts and of bound names, the empty list,
// enum names, True, False and names bound by earlier statements.
// A float beyond the largest double is an infinity, as Python reads it.
// Keyword values that are no number this program holds are kept as their
// text, so that the step refuses them by name and a save writes them again:
// texts that begin as numbers and are none ("1__0", "0x", "1e"), integers
// (and lists of them) that no 64-bit value holds, a list of integers and
// floats whose integers no double equals, arithmetic on numbers and names
// ("1+2", "-img1"), names that nothing bound, enum names of no registered
// value, an older writer's forms of an enum value without a name ("k=",
// "lumivex.Type.") and lists of names that are not all bound. None is the
// null value, which the step's definitions take or refuse. A line whose
// call, results, keywords or chained calls have a name that Python refuses
// (one that begins with a digit, or a reserved word) is not recognised: a
// save would write that name again. Nor is a line whose call or chained
// call repeats a keyword, which Python refuses too.
//
// Nothing is reported: a line that is not recognised gives no statement.
// The only exceptions are those of
// ImageHistoryScriptTextError, thrown by decode_escapes for an escape that
// names no character; the script parser skips the whole line then. One
// thread at a time uses a reader.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/ImageParameters.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

// A text of a history script line that cannot be read into a value.
class QORCIM_EXPORT ImageHistoryScriptTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct QORCIM_EXPORT ImageHistoryScriptMethodCall {
    std::string name;
    std::vector<std::string> args;  // each trimmed
};

// One accepted line.
struct QORCIM_EXPORT ImageHistoryScriptStatement {
    // The assigned name; for a step with several results the names as
    // written ("img2, img3"); empty when the line assigns nothing.
    std::string variable;
    // The scope prefix taken off the function name ("lumivex.io." ...), or empty.
    std::string scope;
    std::string function;
    // Positional argument texts, trimmed; empty when absent.
    std::string first_arg;
    std::string second_arg;
    std::string third_arg;
    // Keyword-argument texts as written ("name=value"), trimmed.
    std::vector<std::string> keywords;
    std::vector<ImageHistoryScriptMethodCall> methods;
    // The trailing comment, or the whole text of a comment line.
    std::string comment;
};

class QORCIM_EXPORT ImageHistoryScriptStatementReader {
public:
    using NodePtr = std::shared_ptr<ImageHistoryNode>;
    using NameTable = std::map<std::string, NodePtr>;
    using ItemAction = std::function<void(std::string)>;

    ImageHistoryScriptStatementReader();
    ImageHistoryScriptStatementReader(const ImageHistoryScriptStatementReader&) = delete;
    ImageHistoryScriptStatementReader& operator=(const ImageHistoryScriptStatementReader&) = delete;
    ~ImageHistoryScriptStatementReader();

    // The statement of one line; nothing when the line is rejected. A line
    // that begins with "#" (after trimming) is a comment line with only its
    // comment set.
    std::optional<ImageHistoryScriptStatement> parse_statement(std::string_view line) const;

    // Calls the action with each top-level item of an argument list,
    // trimmed, in order. False when a closing bracket outside quoted text
    // closes no open bracket (the items delivered before it stay delivered).
    [[nodiscard]] static bool split_arguments(std::string_view text, const ItemAction& action);

    // The ".name(args)" calls of a method-chain text, in order; calls that
    // are not recognised are passed over.
    std::vector<ImageHistoryScriptMethodCall> parse_method_calls(const std::string& chain) const;

    // The typed parameters of keyword texts; bound names become node values.
    ImageParameters parse_keyword_arguments(const std::vector<std::string>& keywords, const NameTable& names) const;

    // "\\" gives "\" and "\"" gives '"'; any other backslash stays.
    static std::string unescape_backslashes(std::string_view text);
    // The text between its first and last character (the quote), with the
    // backslash and the quote escapes undone. Texts of 0 or 1 characters
    // come back unchanged; std::runtime_error("invalid string") when the
    // last character is not the quote.
    static std::string unquote(std::string_view text);
    // UTF-16 of a narrow text with the "\xHH", "\uHHHH" and "\UHHHHHHHH"
    // escapes decoded; other bytes are read as UTF-8. A backslash that
    // starts no complete escape stays. ImageHistoryScriptTextError for a
    // "\U" escape beyond U+10FFFF.
    static std::u16string decode_escapes(std::string_view text);

    // Whole-text tests of single value texts.
    static bool is_quoted_string(std::string_view text) noexcept;
    bool is_dotted_name(const std::string& text) const;
    // Whether the text is one value of an argument list.
    bool is_value(std::string_view text) const;
    // Whether the text is an argument list: values, then keyword arguments
    // (a keyword's value may be missing), separated by commas.
    bool is_argument_list(std::string_view text) const;

private:
    struct Patterns;  // the compiled patterns (Boost.Regex stays out of this header)
    enum class ListKind { None, Empty, Float, Integer, EnumName, Items };

    ListKind list_kind(std::string_view text) const;
    std::optional<ImageParameterValue> typed_value(const std::string& text, const NameTable& names) const;
    std::optional<ImageParameterValue> item_list_value(const std::string& text, const NameTable& names) const;

    std::unique_ptr<const Patterns> patterns_;
};

}  // namespace lumivex
