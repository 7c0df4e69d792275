// The built-in module "corpus" of lumivex-pyhost-corpus: the catalogue's
// replay corpus for scripts. rows() gives each row as (operation, source
// paths, {parameter: script text}, records a step); direct(i) runs row i
// through the registry as the corpus test does, into a new image (None on a
// failure). The script texts are Python expressions of the values, so a
// script can call the generated function with them.
#include "ReplayCorpus.h"
#include "SpiTestSupport.h"

#include "qorcim/AutoNamingContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

using lumivex::ImageProcExecResult;
using lumivex::ImageProcSpecificationManager;
using ImagePtr = std::shared_ptr<CZylImage>;

// The list is built on the first call and then kept, catalogue rows first and adjust rows behind
// them. Its order stays fixed for the process, so the position a script finds in rows() is the
// index that direct(i) takes.
const std::vector<spitest::CorpusRow>& Rows() {
    static const std::vector<spitest::CorpusRow> rows = [] {
        auto all = spitest::CatalogueCorpusRows();
        for (auto& row : spitest::AdjustCorpusRows()) all.push_back(std::move(row));
        return all;
    }();
    return rows;
}

std::string FixturePath(const std::string& name) { return (std::filesystem::path(CORPUS_FIXTURES) / name).string(); }

// Both source paths and parameter values go out as text: a file name becomes its full fixture
// path, and a value becomes the script form that the naming context gives it. A row without
// sources or parameters yields an empty list or dictionary.
py::list RowList() {
    const lumivex::AutoNamingContext naming;
    py::list out;
    for (const auto& row : Rows()) {
        py::list files;
        for (const auto& name : row.sources) files.append(FixturePath(name));
        const auto params = row.params();
        py::dict values;
        for (const auto& key : params.keys()) values[py::str(key)] = params.get(key).to_string(naming);
        out.append(py::make_tuple(row.operation, files, values, row.records_step));
    }
    return out;
}

// An index past the last row makes at() throw std::out_of_range, which pybind11 hands to the
// script as an IndexError. A null result reaches the script as None.
ImagePtr Direct(std::size_t index) {
    const auto& row = Rows().at(index);
    auto& registry = ImageProcSpecificationManager::Instance();
    const auto params = row.params();
    const auto& op = row.operation;
    auto result = std::make_shared<CZylImage>();
    // An open operation reads the row's first source by path, so no source image is loaded for it.
    if (registry.is_open_image(op)) {
        const auto r = registry.execute_open_image(op, result.get(), FixturePath(row.sources.at(0)), params, nullptr);
        return r == ImageProcExecResult::Success ? result : nullptr;
    }
    std::vector<std::unique_ptr<CZylImage>> sources;
    // The other operations take images: each source is read with open_fits, in row order, and one
    // that cannot be read ends the run with None.
    for (const auto& name : row.sources) {
        auto image = std::make_unique<CZylImage>();
        if (registry.execute_open_image("open_fits", image.get(), FixturePath(name), {}, nullptr) !=
            ImageProcExecResult::Success)
            return nullptr;
        sources.push_back(std::move(image));
    }
    // This value stays when the operation is of none of the three kinds, so such a row also gives
    // None. A row with fewer sources than its kind needs throws from at().
    ImageProcExecResult r = ImageProcExecResult::NotImplemented;
    if (registry.is_unary(op))
        r = registry.execute_unary(op, result.get(), sources.at(0).get(), params, nullptr);
    else if (registry.is_binary(op))
        r = registry.execute_binary(op, result.get(), sources.at(0).get(), sources.at(1).get(), params, nullptr);
    else if (registry.is_ternary(op))
        r = registry.execute_ternary(op, result.get(), sources.at(0).get(), sources.at(1).get(), sources.at(2).get(),
                                     params, nullptr);
    return r == ImageProcExecResult::Success ? result : nullptr;
}

}  // namespace

void SetupCorpusCatalogue() { spitest::EnsureCatalogue(); }

PyObject* InitCorpus() {
    // Python keeps a pointer to the definition for as long as the module lives, so it has to be
    // static.
    static PyModuleDef definition{};
    try {
        py::module_ m = py::module_::create_extension_module("corpus", nullptr, &definition);
        m.def("rows", &RowList);
        m.def("direct", &Direct);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        // No C++ exception may pass through the interpreter's C call, so either handler leaves a
        // Python error set and the function returns null.
        e.restore();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return nullptr;
}
