// lumivex.module (packages), lumivex.utils (scripts) and the decorators that
// register user extensions into the interpreter's current loader context.
#include "ModuleParts.h"

#include "lumivex/python/ScriptingApplication.h"
#include "zylpyt/Interpreter.h"
#include "zylpyt/OutputCapture.h"

#include <pybind11/stl.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

CInterpreter& RunningInterpreter() {
    CInterpreter* interpreter = CInterpreter::running();
    if (!interpreter) throw std::runtime_error("The interpreter is not running");
    return *interpreter;
}

// The distributions Python finds now, read afresh so that packages installed
// since start-up are listed; what the scan prints is dropped.
std::vector<std::pair<std::u16string, std::u16string>> Installed() {
    std::vector<std::pair<std::u16string, std::u16string>> list;
    try {
        SplitOutputCapture capture;
        try {
            py::object workingSet = py::module_::import("pkg_resources").attr("WorkingSet")();
            for (const auto& dist : workingSet) {
                list.emplace_back(ToU16(py::str(dist.attr("project_name"))), ToU16(py::str(dist.attr("version"))));
            }
        } catch (py::error_already_set&) {
            list.clear();
        }
        capture.restore();
    } catch (py::error_already_set&) {
        list.clear();
    }
    return list;
}

using Register = void (PythonModuleLoaderContext::*)(const std::u16string&, py::object);

py::object Decorate(const py::object& object, Register add) {
    const LoaderContextPtr context = RunningInterpreter().currentLoaderContext();
    if (context) {
        py::object name = object.attr("__name__");
        if (!py::isinstance<py::str>(name)) throw py::cast_error("__name__ is not a string");
        ((*context).*add)(ToU16(name), object);
    }
    return object;
}

}  // namespace

void build_module_functions(py::module_& module, py::module_& utils) {
    module.def(
        "install", [](const std::u16string& packageName) { return RunningInterpreter().install(packageName); },
        py::arg("package_name"),
        "Pythonパッケージのインストール\n\n"
        "パッケージマネージャー pip で Python パッケージをユーザーのフォルダーにインストールします。\n"
        "package_name: Python Package Index に登録されたパッケージ名\n"
        "戻り値: インストールに成功したかどうか\n"
        "関連: installed\n"
        "例: lumivex.module.install(\"numpy\")");
    module.def("installed", &Installed,
               "インストール済みのPythonパッケージの一覧\n\n"
               "インストールされている Python パッケージの (パッケージ名, バージョン) の一覧を返します。");
    utils.def(
        "run_path",
        [](const std::u16string& filepath) { return RunningInterpreter().run(std::filesystem::path(filepath)); },
        py::arg("filepath"),
        "指定したスクリプトの実行\n\n"
        "Python のコマンドラインがスクリプトファイルを実行するように、指定したスクリプトを実行します。\n"
        "filepath: スクリプトのパス\n"
        "戻り値: スクリプトが正常に終了したかどうか");
}

void build_application_class(py::module_& m) {
    // Python never owns the application: Instance hands out the program's
    // own object.
    py::class_<IApplication, std::unique_ptr<IApplication, py::nodelete>>(m, "Application")
        .def_static(
            "Instance", [] { return ScriptingApplication(); }, py::return_value_policy::reference,
            "アプリケーション インスタンスの取得\n\n"
            "実行中のプログラムのアプリケーションインスタンスを返します。\n"
            "プログラムのウィンドウ1つにつき1つのインスタンスがあります。");
    m.def(
        "app", [] { return ScriptingApplication(); }, py::return_value_policy::reference,
        "アプリケーションインスタンスの取得");
}

void build_decorators(py::module_& m) {
    m.def(
        "filter_method",
        [](py::object object) { return Decorate(object, &PythonModuleLoaderContext::addFilterMethod); },
        "フィルター関数デコレータ\n\n"
        "このデコレータを付けた関数は、バッチインタプリタ (メニュー バッチ - インタプリタ) から\n"
        "フィルター関数として使われます。\n\n"
        "例:\n"
        "    @lumivex.filter_method\n"
        "    def apply_the_answer(image: lumivex.Image) -> lumivex.Image:\n"
        "        return lumivex.processing.add(image, 42)");
    m.def(
        "composit_interface",
        [](py::object object) { return Decorate(object, &PythonModuleLoaderContext::addCompositInterface); },
        "コンポジットクラスデコレータ\n\n作業中です。");
}

}  // namespace lumivex::python
