// lumivex-pyhost-test: runs one Python test script inside the embedded
// interpreter as the program sets it up (the format libraries and the
// operation catalogue first, then the interpreter with the built-in module
// "lumivex"), in a private folder
// with its own settings, and returns the script's exit status.
//
// Usage: lumivex-pyhost-test [--application] SCRIPT [ARGS...]
// --application sets an application object before the module is imported.
// The built-in module "pyhost" lets scripts ask the enum registry, throw
// program exceptions, convert keyword arguments against probe parameter sets,
// read an image's history head, store a setting and save an image as the
// program does.
#include "lumivex/FormatLibraries.h"
#include "lumivex/python/KeywordArguments.h"
#include "lumivex/python/LumivexException.h"
#include "lumivex/python/ScriptingModule.h"
#include "qorcim/AutoNamingContext.h"
#include "qorcim/CFAPattern.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmManager.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImageProcParameterSet.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"
#include "qorspi/Catalogue.h"
#include "zylpyt/Interpreter.h"

#include <pybind11/embed.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef PYHOST_CORPUS
// The catalogue's replay corpus (pyhost_corpus.cpp), and the catalogue set
// up once by the corpus's own support, which its rows call too.
PyObject* InitCorpus();
void SetupCorpusCatalogue();
#endif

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

using lumivex::ImageProcParameterSet;
using Type = lumivex::ImageParameterValue::Type;

// One required parameter of every convertible type, named after it.
const ImageProcParameterSet& EveryType() {
    static const ImageProcParameterSet set = [] {
        ImageProcParameterSet s;
        s.def("null", Type::Null)
            .def("bool", Type::Bool)
            .def("int32", Type::Int32)
            .def("int64", Type::Int64)
            .def("uint32", Type::UInt32)
            .def("uint64", Type::UInt64)
            .def("float32", Type::Float32)
            .def("float64", Type::Float64)
            .def("string", Type::String)
            .def("node", Type::Node)
            .def("enum", Type::Enum, typeid(CFAPattern))
            .def("bool_array", Type::BoolArray)
            .def("int32_array", Type::Int32Array)
            .def("int64_array", Type::Int64Array)
            .def("uint32_array", Type::UInt32Array)
            .def("uint64_array", Type::UInt64Array)
            .def("float32_array", Type::Float32Array)
            .def("float64_array", Type::Float64Array)
            .def("string_array", Type::StringArray)
            .def("node_array", Type::NodeArray)
            .def("enum_array", Type::EnumArray, typeid(CFAPattern));
        return s;
    }();
    return set;
}

// Overloads in registration order: (a, b), (a), (c with b optional), (),
// (a, b as arrays).
const ImageProcParameterSet& Overloads() {
    static const ImageProcParameterSet set = [] {
        ImageProcParameterSet ab, a, c, none, arrays;
        ab.def("a", Type::Int32).def("b", Type::Int32);
        a.def("a", Type::Float64);
        c.def("c", Type::String).def("b", Type::Int32, 7);
        arrays.def("a", Type::Int32Array).def("b", Type::Int32Array);
        return ImageProcParameterSet{ab, a, c, none, arrays};
    }();
    return set;
}

// ({name: (type number, script text)}, keyword text in call order).
py::tuple Converted(const lumivex::ImageParameters& params) {
    const lumivex::AutoNamingContext naming;
    py::dict values;
    for (const auto& key : params.keys()) {
        const auto value = params.get(key);
        values[py::str(key)] = py::make_tuple(static_cast<int>(value.type()), value.to_string(naming));
    }
    return py::make_tuple(values, params.to_kwargs(naming));
}

py::tuple Parameters(const std::string& which, const py::kwargs& kwargs) {
    return Converted(lumivex::parameters_from_kwargs(which == "overloads" ? Overloads() : EveryType(), kwargs));
}

// None, or the selection and partial rectangle of the call's context.
py::object Context(const py::kwargs& kwargs) {
    const auto context = lumivex::execute_context_from_kwargs(kwargs);
    if (!context) return py::none();
    const lumivex::AutoNamingContext naming;
    const auto& selection = context->processing_context();
    const CRect* partial = context->partial_rect();
    return py::make_tuple(selection ? selection->as_script(naming) : std::string(),
                          partial
                              ? py::object(py::make_tuple(partial->left, partial->top, partial->right, partial->bottom))
                              : py::object(py::none()));
}

// The image's history head: (name, keyword text, source count, selection
// text, {parameter: (type number, script text)}), or None without one.
py::object Head(const std::shared_ptr<CZylImage>& image) {
    const auto& history = image->History();
    if (!history || !history->node()) return py::none();
    const auto& node = history->node();
    const lumivex::AutoNamingContext naming;
    const auto context = node->context();
    return py::make_tuple(node->name(), node->params().to_kwargs(naming), node->depend_count(),
                          context ? context->as_script(naming) : std::string(), Converted(node->params())[0]);
}

// The registry's operations of one kind ("open", "unary", "binary",
// "ternary"), in its walk order.
py::list Operations(const std::string& kind) {
    using R = lumivex::ImageProcSpecificationManager;
    const R& registry = R::Instance();
    py::list names;
    const auto add = [&](const std::string& name, const ImageProcParameterSet&, const auto&) { names.append(name); };
    if (kind == "open") registry.walk_open_image(add);
    if (kind == "unary") registry.walk_unary(add);
    if (kind == "binary") registry.walk_binary(add);
    if (kind == "ternary") registry.walk_ternary(add);
    return names;
}

// The image made again from its history head by the registry's replay.
std::shared_ptr<CZylImage> Regenerate(const std::shared_ptr<CZylImage>& image) {
    const auto& history = image->History();
    if (!history || !history->node()) return nullptr;
    return lumivex::generate(history->node(), nullptr);
}

// Stores a setting of the run's private settings as the program's dialogs
// do ("yes" or "no" for a switch).
void WriteSetting(const std::string& section, const std::string& name, const std::string& value) {
    if (lumivex::CRegistry::Write(section, name, value) != 1) throw std::runtime_error("the setting was not stored");
}

// The program's own save of `image` to `path` by the path's type, as its
// plain save runs it (no options dialog), with the boxes it shows: 1 and no
// box when the file is written. Each box is answered by its default button.
py::tuple WriteFile(const std::shared_ptr<CZylImage>& image, const std::string& path) {
    std::vector<std::string> shown;
    lumivex::SetMessageHandler([&](const std::string& text, unsigned type) {
        shown.push_back(text);
        return (type & 0xF00) == lumivex::MB_DEFBUTTON2                                       ? lumivex::IDNO
               : (type & 0xF) == lumivex::MB_YESNO || (type & 0xF) == lumivex::MB_YESNOCANCEL ? lumivex::IDYES
                                                                                              : lumivex::IDOK;
    });
    const int written = CZylImageIO::WriteImageFile(image.get(), path, 0);
    lumivex::SetMessageHandler({});
    py::list boxes;
    for (const auto& text : shown) boxes.append(text);
    return py::make_tuple(written, boxes);
}

// The block memory manager of the run, for set_allocation_policy.
std::weak_ptr<CVmManager> g_manager;

// 0 blocks of the configured size, 1 one block per plane, 2 one block per
// image: for the images made from then on.
void SetAllocationPolicy(int policy) {
    if (const auto manager = g_manager.lock())
        manager->SetAllocationPolicy(static_cast<CVmManager::AllocationPolicy>(policy));
}

// A stand-in for the program's documents: each holds its record weakly,
// and closing drops the record, as the program's documents do.
struct HostRecord {
    std::string title;
    std::string path;
    std::shared_ptr<CZylImage> image;
    int zoom = 0;
    int previews = 0;
    bool modified = false;
};

class HostDocument : public lumivex::IDocument {
public:
    explicit HostDocument(std::weak_ptr<HostRecord> record) : record_(std::move(record)) {}
    bool IsOpen() const override { return !record_.expired(); }
    bool Save() override { return !rec().path.empty(); }
    bool SaveAs(const std::string& path, bool overWrite) override {
        if (overWrite) rec().path = path;
        return !path.empty();
    }
    std::string GetTitle() const override { return rec().title; }
    void SetTitle(const std::string& title) override { rec().title = title; }
    std::string GetPathName() const override { return rec().path; }
    void SetPathName(const std::string& path) override { rec().path = path; }
    std::shared_ptr<CZylImage> GetImageRef() override { return rec().image; }
    void PutImage(const CZylImage& image) override {
        if (rec().image && rec().image->CopyImage(image, {}, nullptr) != 0) rec().modified = true;
    }
    void ZoomUp() override { ++rec().zoom; }
    void ZoomDown() override { --rec().zoom; }
    void UpdatePreview() override { ++rec().previews; }

private:
    // The module calls nothing but IsOpen on a closed document.
    HostRecord& rec() const {
        const auto record = record_.lock();
        if (!record) std::abort();
        return *record;
    }
    std::weak_ptr<HostRecord> record_;
};

class HostApplication : public lumivex::IApplication {
public:
    int GetImageCount() const override { return static_cast<int>(records_.size()); }
    std::vector<lumivex::DocumentPtr> Documents() override {
        std::vector<lumivex::DocumentPtr> list;
        for (const auto& r : records_) list.push_back(std::make_shared<HostDocument>(r));
        return list;
    }
    // An empty path cannot be read; any other opens as a 3x2 image.
    lumivex::DocumentPtr Open(const std::string& path) override {
        if (path.empty()) return nullptr;
        auto image = std::make_shared<CZylImage>(g_manager.lock(), DataTypeReal32, 3, 2, 1, 1.0, 0.0, 1);
        return Add(path, path, std::move(image));
    }
    lumivex::DocumentPtr NewDocument(const CZylImage& image, const std::string& title) override {
        std::shared_ptr<CZylImage> copy(image.Clone());
        return copy ? Add(title, "", std::move(copy)) : nullptr;
    }
    lumivex::DocumentPtr ActiveDocument() override {
        return records_.empty() ? nullptr : std::make_shared<HostDocument>(records_.back());
    }
    // The document with this title closes; the record's zoom and preview
    // counts and modified flag, or None when no such document is open.
    py::object Close(const std::string& title) {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if ((*it)->title != title) continue;
            py::object state = py::make_tuple((*it)->zoom, (*it)->previews, (*it)->modified);
            records_.erase(it);
            return state;
        }
        return py::none();
    }

private:
    lumivex::DocumentPtr Add(const std::string& title, const std::string& path, std::shared_ptr<CZylImage> image) {
        auto record = std::make_shared<HostRecord>();
        record->title = title;
        record->path = path;
        record->image = std::move(image);
        records_.push_back(record);
        return std::make_shared<HostDocument>(record);
    }
    std::vector<std::shared_ptr<HostRecord>> records_;
};

HostApplication* g_application = nullptr;

py::object CloseDocument(const std::string& title) { return g_application ? g_application->Close(title) : py::none(); }

PyObject* InitPyhost() {
    static PyModuleDef definition{};
    try {
        py::module_ m = py::module_::create_extension_module("pyhost", nullptr, &definition);
        m.def("registered", &Registered);
        m.def("throw", &Throw);
        m.def("parameters", &Parameters);
        m.def("context", &Context);
        m.def("head", &Head);
        m.def("operations", &Operations);
        m.def("regenerate", &Regenerate);
        m.def("set_allocation_policy", &SetAllocationPolicy);
        m.def("write_setting", &WriteSetting);
        m.def("write_file", &WriteFile);
        m.def("close_document", &CloseDocument);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return nullptr;
}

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
        g_manager = manager;
        // The program's readers and writers, as it registers them at start-up.
        lumivex::RegisterFormatLibraries();
#ifdef PYHOST_CORPUS
        SetupCorpusCatalogue();
#else
        SetupSpec(manager);
#endif
        HostApplication application;
        if (withApplication) {
            lumivex::SetScriptingApplication(&application);
            g_application = &application;
        }
        {
            lumivex::CInterpreter::BuiltinModules modules{{"lumivex", &PyInit_lumivex}, {"pyhost", &InitPyhost}};
#ifdef PYHOST_CORPUS
            modules.emplace_back("corpus", &InitCorpus);
#endif
            lumivex::CInterpreter interpreter(modules);
            interpreter.setSite(run / "user" / "Python");
            status = RunScript(script, args);
        }
        lumivex::SetScriptingApplication(nullptr);
        g_application = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumivex-pyhost-test: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(run, ec);
    return status;
}
