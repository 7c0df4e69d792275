#include "lumivex/python/ScriptingModule.h"

#include "lumivex/python/LumivexException.h"

#include "ModuleParts.h"

#include "qorcim/Progress.h"

#include <exception>
#include <memory>

namespace py = pybind11;

namespace lumivex {

namespace {

IApplication* g_application = nullptr;

// The Python class of LumivexException. A plain pointer with a reference of
// its own: the translator below is a function without state, and nothing may
// release Python objects after the interpreter has ended.
PyObject* g_exceptionType = nullptr;

void TranslateLumivexException(std::exception_ptr p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const LumivexException& e) {
        PyErr_SetString(g_exceptionType, e.what());
    }
}

}  // namespace

void SetScriptingApplication(IApplication* application) noexcept { g_application = application; }

IApplication* ScriptingApplication() noexcept { return g_application; }

void build_module_body(py::module_& m) {
    PyObject* type = PyErr_NewException("lumivex.LumivexException", PyExc_Exception, nullptr);
    if (!type) throw py::error_already_set();
    m.add_object("LumivexException", py::reinterpret_steal<py::object>(type));
    Py_XDECREF(g_exceptionType);
    g_exceptionType = type;
    Py_INCREF(g_exceptionType);
    py::register_exception_translator(&TranslateLumivexException);

    // Only declared, for functions that take a progress sink; scripts pass
    // None there.
    py::class_<Progress, std::shared_ptr<Progress>>(m, "Progress");

    python::build_image_class(m);
    python::build_enum_classes(m);

    py::module_ io = m.def_submodule("io", "画像入出力モジュール");
    python::build_io_module(io);
    py::module_ processing = m.def_submodule("processing", "画像処理モジュール");
    python::build_processing_module(processing);
    py::module_ summarize = m.def_submodule("summarize", "画像要約モジュール");
    python::build_summarize_module(summarize);
    py::module_ flow = m.def_submodule("flow", "処理記述モジュール");
    python::build_flow_module(flow);
}

}  // namespace lumivex

namespace {

// The application's classes, the module functions of packages and scripts
// and the decorators join the module here once they exist; a process without
// an application never gets them.
void BuildApplicationMembers(py::module_& m) {
    lumivex::python::build_application_class(m);
    py::module_ module = m.def_submodule("module");
    py::module_ utils = m.def_submodule("utils");
    lumivex::python::build_module_functions(module, utils);
    lumivex::python::build_decorators(m);
}

}  // namespace

extern "C" PyObject* PyInit_lumivex() {
    static PyModuleDef definition{};
    try {
        py::module_ m = py::module_::create_extension_module("lumivex", nullptr, &definition);
        lumivex::build_module_body(m);
        if (lumivex::ScriptingApplication()) BuildApplicationMembers(m);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const py::builtin_exception& e) {
        e.set_error();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_ImportError, "lumivex: initialisation failed");
    }
    return nullptr;
}
