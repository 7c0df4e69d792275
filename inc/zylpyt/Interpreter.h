// CInterpreter: the process's one embedded Python 3.11 interpreter.
//
// The program makes exactly one instance at start-up and shares it (console,
// decorators, batch dialogs) through a shared pointer. Every member runs on
// the thread that constructed the instance; that thread holds the
// interpreter lock from construction to destruction and no member releases
// it. Python errors leave as pybind11::error_already_set, except where a
// member says otherwise (evaluate returns the error text, importModule a
// flag).
//
// Narrow strings are UTF-8; wide strings are UTF-16 (std::u16string) and
// reach Python by decoding their code units.
#pragma once

#include "zylpyt/Export.h"
#include "zylpyt/LoaderContext.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _object;

namespace lumivex {

class ZYLPYT_EXPORT CInterpreter {
public:
    // A built-in module's initialisation function: a new module object, or
    // null with a Python error set.
    using ModuleInit = _object* (*)();
    using BuiltinModules = std::vector<std::pair<std::string, ModuleInit>>;

    // The version folder inside the user's site folder.
    static const std::u16string PythonVersion;

    // Registers the built-in modules and starts the interpreter. Throws
    // std::runtime_error when an interpreter already runs in the process
    // (the running one stays usable) or Python cannot start.
    explicit CInterpreter(const BuiltinModules& modules);
    // Releases the loader contexts, then the namespaces, then ends Python.
    ~CInterpreter();
    // The process's running interpreter; null before it starts and after it
    // has ended. The scripting module's functions reach it through here.
    [[nodiscard]] static CInterpreter* running() noexcept;
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    // The four folders of the Python shipped beside the program, under
    // sys.exec_prefix, inserted as the second and following sys.path entries.
    void setupEmbeddedLibraries();
    // Makes userBase the user base (site.USER_BASE), its
    // "python311/site-packages" the user site (site.USER_SITE, the second
    // sys.path entry), and creates that folder when it is missing.
    void setSite(const std::filesystem::path& userBase);
    void addPath(const std::u16string& path);
    // Inserts the entries, in their order, right after the first sys.path
    // entry (at the front of an empty path).
    void addPaths(const std::vector<std::u16string>& paths);
    [[nodiscard]] bool isBusy() const noexcept { return busy_; }

    // Runs statements in the console's namespaces, without capture or
    // history.
    void exec(const std::string& source);
    // Runs an expression (or, when the text is no expression, statements)
    // once, with its output captured, and records input, output and result
    // in the history. Returns the text to show and whether Python raised;
    // Python errors never leave.
    [[nodiscard]] std::pair<std::string, bool> evaluate(const std::string& source);
    [[nodiscard]] std::u16string history() const;
    // Imports a module by its dotted name without binding it; false (and no
    // error pending) when the import fails.
    [[nodiscard]] bool importModule(const std::string& name);
    [[nodiscard]] std::vector<std::string> getGlobals() const;
    [[nodiscard]] std::vector<std::string> getLocals() const;
    // repr of dir() of a bound name; "" when the name is not bound.
    [[nodiscard]] std::string getGlobal(const std::string& name) const;
    [[nodiscard]] std::string getLocal(const std::string& name) const;
    // The object bound to name in the local namespace, borrowed (valid while
    // the namespace holds it); KeyError when unbound.
    [[nodiscard]] void* getLocalPtr(const std::string& name) const;

    // Script files. Both answer false, doing nothing, for a path that does
    // not exist. load imports a folder as the package it holds (its parent
    // folder on sys.path for the import only) or runs a file, read as
    // UTF-8, as statements in the globals of the Python code that calls it,
    // else in __main__'s; Python errors leave as error_already_set, and the
    // reported line numbers are one higher than the file's (a coding line
    // goes in front). run runs a script as __main__ with __file__ its path,
    // its parent folder on sys.path for the call; a Python error (SystemExit
    // too) gives false, silently.
    bool load(const std::filesystem::path& path);
    bool run(const std::filesystem::path& path);
    // Installs a package into the user site with pip, in this process,
    // wheels only; prints pip's standard output after the call. False for
    // an empty name, for pip's failure, and without a word from pip when the
    // effective user is root (the refusal is printed instead).
    bool install(const std::u16string& packageName);
    // The effective user id as install sees it; an empty function restores
    // the real query.
    using UserIdQuery = std::function<unsigned()>;
    void setUserIdQuery(UserIdQuery query);

    // The loader-context stack: its top (null when empty), a new top with
    // the guard that pops it, and a script loaded under a new top.
    [[nodiscard]] LoaderContextPtr currentLoaderContext() const;
    [[nodiscard]] LoaderContextGuard pushLoaderContext();
    [[nodiscard]] std::size_t loaderContextDepth() const noexcept { return loaderContexts_.size(); }
    // A Python error of the script leaves as error_already_set, with the
    // context popped again; a missing path gives an empty scope.
    [[nodiscard]] FilterMethodScope loadFilterMethod(const std::filesystem::path& path);
    [[nodiscard]] CompositInterfaceScope loadCompositInterface(const std::filesystem::path& path);

private:
    struct InterpreterState;

    bool busy_ = false;
    std::unique_ptr<InterpreterState> state_;
    UserIdQuery userIdQuery_;
    LoaderContextStack loaderContexts_;
};

}  // namespace lumivex
