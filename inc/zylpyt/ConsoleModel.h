// The Python console's behaviour without a user interface: the pane's text,
// the input line and what Enter and Escape do. The dialog only shows the
// two texts and forwards the keys.
#pragma once

#include "zylpyt/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace lumivex {

class CInterpreter;

class ZYLPYT_EXPORT ConsoleModel {
public:
    // What the console asks of its interpreter.
    struct Engine {
        std::function<bool()> busy;
        std::function<std::pair<std::string, bool>(const std::string&)> evaluate;
        std::function<std::u16string()> history;
    };

    // An empty interpreter gives a console that shows and runs nothing.
    explicit ConsoleModel(const std::shared_ptr<CInterpreter>& interpreter);
    explicit ConsoleModel(Engine engine);

    // The pane shows the interpreter's whole history (on opening, and after
    // every entry).
    void showHistory();
    // Enter anywhere: runs the trimmed input. The pane first gets the echoed
    // line, so that the input shows while it runs; a failure re-shows the
    // history and keeps the input for correcting; a success empties the
    // input; either way the history is shown again, with what the input
    // printed.
    // Ignored (false) without an interpreter or while it is busy. echoed
    // runs once the echo is in the pane, before the input runs.
    bool enter(const std::function<void()>& echoed = {});
    // Escape is taken and does nothing: it does not close the console.
    static bool escape() noexcept { return true; }

    void setInput(std::u16string text) { input_ = std::move(text); }
    [[nodiscard]] const std::u16string& input() const noexcept { return input_; }
    [[nodiscard]] const std::u16string& pane() const noexcept { return pane_; }

private:
    Engine engine_;
    std::u16string input_;
    std::u16string pane_;
};

}  // namespace lumivex
