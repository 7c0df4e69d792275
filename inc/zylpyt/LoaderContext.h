// Loader contexts: what a user script registers with the decorators
// lumivex.filter_method and lumivex.composit_interface while the interpreter
// loads it, and the scopes through which the batch dialogs list those names
// and call the filter functions.
//
// Everything here runs on the interpreter's thread, which holds the
// interpreter lock (Interpreter.h).
#pragma once

#include "zylpyt/Export.h"

#include <pybind11/pybind11.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class CZylImage;

namespace lumivex {

// One script's registrations, by the functions' __name__, ordered by the
// UTF-16 code units of the names; a name registered twice keeps its first
// object. Made only as the object of a shared pointer.
class ZYLPYT_EXPORT PythonModuleLoaderContext {
public:
    PythonModuleLoaderContext() = default;
    // Releases the objects while Python runs; after the interpreter has
    // ended they are left alone (there is nothing left to release them to).
    ~PythonModuleLoaderContext();
    PythonModuleLoaderContext(const PythonModuleLoaderContext&) = delete;
    PythonModuleLoaderContext& operator=(const PythonModuleLoaderContext&) = delete;

    // Registers object under name unless the name is taken.
    void addFilterMethod(const std::u16string& name, pybind11::object object);
    void addCompositInterface(const std::u16string& name, pybind11::object object);

    std::map<std::u16string, pybind11::object> filterMethods;
    std::map<std::u16string, pybind11::object> compositInterfaces;
};

using LoaderContextPtr = std::shared_ptr<PythonModuleLoaderContext>;
using LoaderContextStack = std::vector<LoaderContextPtr>;

// Pops the top entry of one stack when it is destroyed while it still holds
// that duty. Moving passes the duty on; the moved-from guard pops nothing.
template <typename Stack>
class auto_pop {
public:
    explicit auto_pop(Stack& stack) noexcept : stack_(&stack) {}
    auto_pop(auto_pop&& other) noexcept : stack_(std::exchange(other.stack_, nullptr)) {}
    auto_pop& operator=(auto_pop&& other) noexcept {
        if (this != &other) {
            discharge();
            stack_ = std::exchange(other.stack_, nullptr);
        }
        return *this;
    }
    auto_pop(const auto_pop&) = delete;
    auto_pop& operator=(const auto_pop&) = delete;
    ~auto_pop() { discharge(); }

    [[nodiscard]] bool holdsDuty() const noexcept { return stack_ != nullptr; }

private:
    void discharge() noexcept {
        if (stack_ && !stack_->empty()) stack_->pop_back();
        stack_ = nullptr;
    }

    Stack* stack_;
};

using LoaderContextGuard = auto_pop<LoaderContextStack>;

// The parameters of a filter call: ints and doubles by name.
using FilterParameters = std::map<std::u16string, std::variant<int, double>>;
// A filter function: a new image made from a copy of the source, or null
// when the filter failed. It never returns the source itself.
using FilterMethodFunction =
    std::function<std::shared_ptr<CZylImage>(const std::shared_ptr<CZylImage>&, const FilterParameters&)>;
// A composite interface: registered and listed only; calling it gives null.
using CompositInterfaceFunction = std::function<std::shared_ptr<CZylImage>()>;

// The context of one loaded script on top of the interpreter's stack for as
// long as the scope lives. Scopes end in the reverse order of their making.
class ZYLPYT_EXPORT FilterMethodScope {
public:
    FilterMethodScope(LoaderContextGuard&& guard, LoaderContextPtr context);
    FilterMethodScope(FilterMethodScope&& other) noexcept = default;
    // Takes the other's context; each scope keeps its own guard, so every
    // scope still pops exactly one entry.
    FilterMethodScope& operator=(FilterMethodScope&& other) noexcept;
    ~FilterMethodScope();

    [[nodiscard]] std::vector<std::u16string> names() const;
    // An empty function when nothing (or None) is registered under name.
    // The function keeps its Python object and outlives the scope; called
    // after the interpreter has ended it gives null.
    [[nodiscard]] FilterMethodFunction getFilterMethod(const std::u16string& name) const;

private:
    LoaderContextGuard guard_;
    LoaderContextPtr context_;
};

class ZYLPYT_EXPORT CompositInterfaceScope {
public:
    CompositInterfaceScope(LoaderContextGuard&& guard, LoaderContextPtr context);
    CompositInterfaceScope(CompositInterfaceScope&& other) noexcept = default;
    CompositInterfaceScope& operator=(CompositInterfaceScope&& other) noexcept;
    ~CompositInterfaceScope();

    [[nodiscard]] std::vector<std::u16string> names() const;
    [[nodiscard]] CompositInterfaceFunction getCompositInterface(const std::u16string& name) const;

private:
    LoaderContextGuard guard_;
    LoaderContextPtr context_;
};

}  // namespace lumivex
