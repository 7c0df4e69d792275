// lumivex-pyhost-test: runs one Python test script inside the embedded
// interpreter as the program sets it up (the operation catalogue first, then
// the interpreter with the built-in module "lumivex"), in a private folder
// with its own settings, and returns the script's exit status.
//
// Usage: lumivex-pyhost-test [--application] SCRIPT [ARGS...]
// --application sets an application object before the module is imported.
// The built-in module "pyhost" lets scripts ask the enum registry and throw
// program exceptions.
#include "lumivex/python/LumivexException.h"
#include "lumivex/python/ScriptingModule.h"
#include "qorcim/LumivexException.h"
#include "qorcim/EnumManager.h"
#include "qorcim/VmManager.h"
#include "qorspi/Catalogue.h"
#include "zylpyt/Interpreter.h"

#include <pybind11/embed.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace py = pybind11;

namespace {

// The registered type name and value name of "lumivex.Type.Value", or None.
py::object Registered(const std::string& text) {
    const auto [def, value] = lumivex::EnumManager::by_name(text);
    if (!def) return py::none();
    return py::make_tuple(def->name(), value);
}

// Throws a program exception of the kind named, for the module's translation.
void Throw(const std::string& kind, const std::string& text) {
    if (kind == "lumivex") throw lumivex::LumivexException(text);
    if (kind == "image") throw lumivex::CImageException();
    if (kind == "range") throw std::out_of_range(text);
    throw std::runtime_error(text);
}

PyObject* InitPyhost() {
    static PyModuleDef definition{};
    try {
        py::module_ m = py::module_::create_extension_module("pyhost", nullptr, &definition);
        m.def("registered", &Registered);
        m.def("throw", &Throw);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return nullptr;
}

class HostApplication : public lumivex::IApplication {};

int ExitCode(py::error_already_set& e) {
    if (e.matches(PyExc_SystemExit)) {
        py::object code = e.value().attr("code");
        if (code.is_none()) return 0;
        if (PyLong_Check(code.ptr())) return code.cast<int>();
        std::fprintf(stderr, "%s\n", py::str(code).cast<std::string>().c_str());
        return 1;
    }
    e.restore();
    PyErr_Print();
    return 1;
}

int RunScript(const std::string& script, const std::vector<std::string>& args) {
    try {
        py::list argv;
        argv.append(script);
        for (const auto& a : args) argv.append(a);
        py::module_::import("sys").attr("argv") = argv;
        py::module_::import("runpy").attr("run_path")(script, py::arg("run_name") = "__main__");
        return 0;
    } catch (py::error_already_set& e) {
        return ExitCode(e);
    }
}

fs::path MakeRunFolder() {
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP"); t && *t) base = t;
    std::error_code ec;
    fs::create_directories(base, ec);
    std::string tmpl = (base / "pyhost-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

}  // namespace

int main(int argc, char** argv) {
    bool withApplication = false;
    int at = 1;
    if (at < argc && std::string(argv[at]) == "--application") {
        withApplication = true;
        ++at;
    }
    if (at >= argc) {
        std::fprintf(stderr, "usage: lumivex-pyhost-test [--application] SCRIPT [ARGS...]\n");
        return 2;
    }
    const std::string script = argv[at++];
    const std::vector<std::string> args(argv + at, argv + argc);

    const fs::path run = MakeRunFolder();
    if (run.empty()) {
        std::perror("mkdtemp");
        return 2;
    }
    // Settings, caches and swap files of the run stay below its folder.
    setenv("LUMIVEX_TEST_RUN_DIR", run.c_str(), 1);
    setenv("LUMIVEX_SETTINGS_USER", (run / "settings" / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (run / "settings" / "machine.reg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (run / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (run / "cache").c_str(), 1);

    int status = 1;
    try {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        fs::create_directories(run / "swap");
        config->vm_drive = (run / "swap").string();
        const auto manager = CVmManager::Create(std::move(config));
        SetupSpec(manager);
        HostApplication application;
        if (withApplication) lumivex::SetScriptingApplication(&application);
        {
            lumivex::CInterpreter interpreter({{"lumivex", &PyInit_lumivex}, {"pyhost", &InitPyhost}});
            interpreter.setSite(run / "user" / "Python");
            status = RunScript(script, args);
        }
        lumivex::SetScriptingApplication(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumivex-pyhost-test: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(run, ec);
    return status;
}
