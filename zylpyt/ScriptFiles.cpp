// CInterpreter's script files and package installation.
#include "zylpyt/Interpreter.h"
#include "zylpyt/OutputCapture.h"

#include <pybind11/embed.h>
#include <pybind11/eval.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace py = pybind11;
namespace fs = std::filesystem;

namespace lumivex {

namespace {

bool Exists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Appends a folder to sys.path and takes it out again on every way out.
// The entry taken out is the last one equal to the folder, so that a
// script which appends entries of its own does not lose them instead.
class SysPathEntry {
public:
    explicit SysPathEntry(const std::string& folder) : path_(py::module_::import("sys").attr("path")), folder_(folder) {
        path_.attr("append")(folder_);
    }
    ~SysPathEntry() {
        // The error of the call under way, if any, is kept for its caller.
        PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
        PyErr_Fetch(&type, &value, &trace);
        try {
            for (py::ssize_t i = py::len(path_) - 1; i >= 0; --i) {
                py::object item = path_[py::int_(i)];
                if (py::isinstance<py::str>(item) && item.cast<std::string>() == folder_) {
                    path_.attr("pop")(i);
                    break;
                }
            }
        } catch (py::error_already_set&) {
            // sys.path replaced by something that is no list: nothing to take out
        } catch (const py::cast_error&) {
        }
        PyErr_Restore(type, value, trace);
    }
    SysPathEntry(const SysPathEntry&) = delete;
    SysPathEntry& operator=(const SysPathEntry&) = delete;

private:
    py::object path_;
    std::string folder_;
};

}  // namespace

bool CInterpreter::load(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return false;
    if (fs::is_directory(status)) {
        // "tools/mypkg" imports mypkg from tools; "tools/mypkg/" asks for
        // a module without a name, which Python refuses.
        const std::string text = Utf8(path);
        const auto cut = text.find_last_of('/');
        const std::string parent = cut == std::string::npos ? std::string(".") : text.substr(0, cut);
        const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
        SysPathEntry entry(parent.empty() ? std::string("/") : parent);
        (void)py::module_::import(name.c_str());
        return true;
    }

    std::string source;
    if (std::ifstream in(path, std::ios::binary); in) {
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    PyObject* calling = PyEval_GetGlobals();
    py::dict globals = calling ? py::reinterpret_borrow<py::dict>(calling)
                               : py::module_::import("__main__").attr("__dict__").cast<py::dict>();
    (void)py::exec(py::str(source), globals, globals);
    return true;
}

bool CInterpreter::run(const fs::path& path) {
    if (!Exists(path)) return false;
    const std::string text = Utf8(path);
    SysPathEntry entry(Utf8(path.parent_path()));
    py::object runPath = py::module_::import("runpy").attr("run_path");
    try {
        py::dict initGlobals;
        initGlobals["__file__"] = text;
        (void)runPath(text, py::arg("run_name") = "__main__", py::arg("init_globals") = initGlobals);
        return true;
    } catch (py::error_already_set&) {
        // The script's failure is its result; its text is not shown.
        return false;
    }
}

void CInterpreter::setUserIdQuery(UserIdQuery query) { userIdQuery_ = std::move(query); }

bool CInterpreter::install(const std::u16string& packageName) {
    if (packageName.empty()) return false;
    const unsigned uid = userIdQuery_ ? userIdQuery_() : static_cast<unsigned>(geteuid());
    if (uid == 0) {
        // A package's files would belong to root and land in root's site.
        py::print("Packages are not installed with administrator rights.", py::arg("end") = "\n");
        return false;
    }

    bool result = false;
    std::u16string output;
    {
        std::unique_ptr<SplitOutputCapture> capture;
        try {
            capture = std::make_unique<SplitOutputCapture>();
            py::object userSite = py::module_::import("site").attr("USER_SITE");
            if (!userSite.is_none()) {
                // --target, not --user: the user base is set at run time and
                // Debian's Python is externally managed. Wheels only, so no
                // downloaded build script runs and pip never starts
                // sys.executable (the program). "--" keeps a name that
                // begins with "-" from being read as an option.
                py::list args;
                for (const char* a : {"install", "--target"}) args.append(a);
                args.append(userSite);
                for (const char* a : {"--only-binary", ":all:", "--no-input", "--disable-pip-version-check", "--"})
                    args.append(a);
                args.append(FromU16(packageName));
                py::object status = py::module_::import("pip._internal.cli.main").attr("main")(args);
                result = !status.is_none() && status.cast<long long>() == 0;
            }
            output = capture->wtext();
        } catch (py::error_already_set&) {
            if (capture) output = capture->wtext();
            result = false;
        }
        if (capture) capture->restore();
    }
    py::print(FromU16(output), py::arg("end") = "");
    return result;
}

}  // namespace lumivex
