#include "zylpyt/Interpreter.h"

#include "zylpyt/OutputCapture.h"

#include <pybind11/embed.h>
#include <pybind11/eval.h>

#include <deque>
#include <stdexcept>
#include <system_error>

namespace py = pybind11;

namespace lumivex {

// Python keeps the name pointers of its built-in module table for the life of
// the process, so the names live here, never released.
namespace {

CInterpreter* g_running = nullptr;

const char* KeepModuleName(const std::string& name) {
    static std::deque<std::string> names;
    return names.emplace_back(name).c_str();
}

// pybind11's eval puts this line in front of every text; the expression form
// below compiles the same text, so line numbers agree with the statement form.
constexpr const char* kCodingLine = "# -*- coding: utf-8 -*-\n";

std::string PyText(const py::handle& object) {
    if (PyUnicode_Check(object.ptr())) return object.cast<std::string>();
    return py::str(object).cast<std::string>();
}

// The console's error text: the traceback entries from the outermost call,
// then the type's name and the value's text, each line ending in CR LF.
std::string ErrorText(const py::error_already_set& e) {
    std::string text;
    py::object tb = e.trace();
    if (tb && !tb.is_none()) {
        text += "Traceback (most recent call last):\r\n";
        for (; tb && !tb.is_none(); tb = tb.attr("tb_next")) {
            py::object code = tb.attr("tb_frame").attr("f_code");
            text += "  File \"" + PyText(code.attr("co_filename")) + "\", line " + PyText(tb.attr("tb_lineno")) +
                    ", in " + PyText(code.attr("co_name")) + "\r\n";
        }
    }
    text += PyText(e.type().attr("__name__")) + ": ";
    py::object value = e.value();
    if (value && !value.is_none()) text += PyText(value);
    text += "\r\n";
    return text;
}

// busy is cleared on every way out of exec and evaluate, so that a failing
// run does not leave the console refusing input.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

void EnsureBuiltins(py::dict& globals) {
    if (!globals.contains("__builtins__")) globals["__builtins__"] = py::handle(PyEval_GetBuiltins());
}

std::vector<std::string> Names(const py::dict& dict) {
    std::vector<std::string> names;
    for (const auto& item : dict) {
        try {
            names.push_back(item.first.cast<std::string>());
        } catch (const py::cast_error&) {
            // a key that is not text has no name to list
        } catch (py::error_already_set&) {
            // nor one that does not encode (a lone surrogate)
        }
    }
    return names;
}

}  // namespace

struct CInterpreter::InterpreterState {
    py::scoped_interpreter guard;
    py::dict globals;
    py::dict locals;
    py::object dirFunction;
    std::u16string historyText;

    InterpreterState() : dirFunction(py::module_::import("builtins").attr("dir")) {}

    std::string Attributes(const py::dict& dict, const std::string& name) const {
        py::str key(name);
        if (!dict.contains(key)) return {};
        return py::repr(dirFunction(dict[key])).cast<std::string>();
    }
};

const std::u16string CInterpreter::PythonVersion = u"python311";

CInterpreter::CInterpreter(const BuiltinModules& modules) {
    // Checked before the table changes, so that the running interpreter and
    // its table stay as they are.
    if (Py_IsInitialized()) throw std::runtime_error("The interpreter is already running");
    for (const auto& [name, init] : modules) (void)PyImport_AppendInittab(KeepModuleName(name), init);
    state_ = std::make_unique<InterpreterState>();
    g_running = this;
}

CInterpreter* CInterpreter::running() noexcept { return g_running; }

CInterpreter::~CInterpreter() {
    g_running = nullptr;
    // The contexts hold Python objects: they go while Python still runs.
    while (!loaderContexts_.empty()) loaderContexts_.pop_back();
    state_.reset();
}

void CInterpreter::setupEmbeddedLibraries() {
    const std::u16string prefix = ToU16(py::module_::import("sys").attr("exec_prefix"));
    addPaths({prefix + u"/python/DLLs", prefix + u"/python/Lib", prefix + u"/python/Lib/site-packages",
              prefix + u"/python/Lib/site-packages/pip.zip"});
}

void CInterpreter::setSite(const std::filesystem::path& userBase) {
    py::module_ site = py::module_::import("site");
    const std::u16string base = userBase.u16string();
    site.attr("USER_BASE") = FromU16(base);
    const std::filesystem::path userSite = userBase / PythonVersion / "site-packages";
    const std::u16string siteText = userSite.u16string();
    site.attr("USER_SITE") = FromU16(siteText);
    addPaths({siteText});
    std::error_code ec;
    if (!std::filesystem::exists(userSite, ec) || ec) {
        // A folder that cannot be made only leaves the user site empty.
        std::filesystem::create_directories(userSite, ec);
    }
}

void CInterpreter::addPath(const std::u16string& path) {
    py::module_::import("sys").attr("path").attr("append")(FromU16(path));
}

void CInterpreter::addPaths(const std::vector<std::u16string>& paths) {
    py::object sysPath = py::module_::import("sys").attr("path");
    const py::ssize_t n = py::len(sysPath);
    py::ssize_t at = n < 1 ? n : 1;
    for (const auto& path : paths) sysPath.attr("insert")(at++, FromU16(path));
}

void CInterpreter::exec(const std::string& source) {
    BusyScope busy(busy_);
    (void)py::eval<py::eval_statements>(py::str(source), state_->globals, state_->locals);
}

std::pair<std::string, bool> CInterpreter::evaluate(const std::string& source) {
    BusyScope busy(busy_);
    OutputCapture capture;
    auto& s = *state_;
    s.historyText += u">>> " + Utf8ToU16(source) + u"\n";
    const auto appendOutput = [&] {
        const std::u16string out = capture.wtext();
        if (!out.empty()) s.historyText += out + u"\n";
    };

    std::pair<std::string, bool> result{std::string(), false};
    try {
        EnsureBuiltins(s.globals);
        const std::string buffer = kCodingLine + source;
        // The text runs once: as an expression when it compiles as one,
        // otherwise as statements. Only a syntax error of the expression
        // compile selects the statement form.
        py::object code =
            py::reinterpret_steal<py::object>(Py_CompileString(buffer.c_str(), "<string>", Py_eval_input));
        if (!code) {
            if (!PyErr_ExceptionMatches(PyExc_SyntaxError)) throw py::error_already_set();
            PyErr_Clear();
            (void)py::eval<py::eval_statements>(py::str(source), s.globals, s.locals);
            appendOutput();
        } else {
            py::object value =
                py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), s.globals.ptr(), s.locals.ptr()));
            if (!value) throw py::error_already_set();
            appendOutput();
            if (!value.is_none()) {
                result.first = py::repr(value).cast<std::string>();
                s.historyText += Utf8ToU16(result.first) + u"\n";
            }
        }
    } catch (py::error_already_set& e) {
        appendOutput();
        result = {ErrorText(e), true};
        s.historyText += Utf8ToU16(result.first) + u"\n";
    }
    capture.restore();
    return result;
}

std::u16string CInterpreter::history() const { return state_->historyText; }

bool CInterpreter::importModule(const std::string& name) {
    PyObject* module = PyImport_ImportModule(name.c_str());
    if (!module) {
        PyErr_Clear();
        return false;
    }
    Py_DECREF(module);
    return true;
}

std::vector<std::string> CInterpreter::getGlobals() const { return Names(state_->globals); }

std::vector<std::string> CInterpreter::getLocals() const { return Names(state_->locals); }

std::string CInterpreter::getGlobal(const std::string& name) const { return state_->Attributes(state_->globals, name); }

std::string CInterpreter::getLocal(const std::string& name) const { return state_->Attributes(state_->locals, name); }

void* CInterpreter::getLocalPtr(const std::string& name) const { return state_->locals[py::str(name)].ptr(); }

}  // namespace lumivex
