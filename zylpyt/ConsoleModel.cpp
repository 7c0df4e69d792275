/*
 * Runs the console's input line through an engine of three callbacks and keeps the text of the
 * pane. Entering a line trims it, echoes it, hands it to the engine as UTF-8, then replaces the
 * pane with the engine's history. The callbacks come from an interpreter or straight from the
 * caller; without one for evaluation, input is refused.
 */
#include "zylpyt/ConsoleModel.h"

#include "zylpyt/Interpreter.h"

namespace lumivex {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string Trimmed(const std::u16string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

ConsoleModel::ConsoleModel(const std::shared_ptr<CInterpreter>& interpreter) {
    // Without an interpreter the callbacks stay empty; otherwise each holds a shared pointer that
    // keeps the interpreter alive.
    if (!interpreter) return;
    engine_.busy = [interpreter] { return interpreter->isBusy(); };
    engine_.evaluate = [interpreter](const std::string& source) { return interpreter->evaluate(source); };
    engine_.history = [interpreter] { return interpreter->history(); };
}

ConsoleModel::ConsoleModel(Engine engine) : engine_(std::move(engine)) {}

void ConsoleModel::showHistory() {
    if (engine_.history) pane_ = engine_.history();
}

// False means nothing ran and the input and pane are unchanged; a statement that ran and failed
// still gives true.
bool ConsoleModel::enter(const std::function<void()>& echoed) {
    if (!engine_.evaluate || (engine_.busy && engine_.busy())) return false;
    const std::u16string source = Trimmed(input_);
    pane_ += u">>> " + source + u"\n";
    // Called before evaluation, so a view can show the echoed line while a long statement runs.
    if (echoed) echoed();
    const auto [text, failed] = engine_.evaluate(Utf8(source));
    // A failed statement stays in input_, ready to be corrected.
    if (failed) {
        showHistory();
        return true;
    }
    input_.clear();
    // The history holds what the statement printed as well as its value:
    // shown now, a print appears with its own statement, not the next one.
    showHistory();
    return true;
}

}  // namespace lumivex
