// lumivex.module (packages), lumivex.utils (scripts) and the decorators that
// register user extensions into the interpreter's current loader context.
#include "ArgumentCasters.h"
#include "ModuleParts.h"

#include "lumivex/python/LumivexException.h"
#include "lumivex/python/ScriptingApplication.h"
#include "qorimg/ZylImage.h"
#include "zylpyt/Interpreter.h"
#include "zylpyt/OutputCapture.h"

#include <pybind11/stl.h>

#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace lumivex::python {

namespace {

// Turns the null pointer of a stopped interpreter into an exception that Python sees as a
// RuntimeError. The callers ask again on each call and keep no reference.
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
        // The two try blocks have different jobs. The inner one catches a failing scan so that
        // control still reaches restore(); the outer one catches Python errors from setting up or
        // ending the capture itself.
        SplitOutputCapture capture;
        try {
            // A new WorkingSet scans sys.path at this moment, whereas the module's shared
            // working_set is built when pkg_resources is first imported. If pkg_resources cannot
            // be imported, the list comes back empty and no error is raised.
            py::object workingSet = py::module_::import("pkg_resources").attr("WorkingSet")();
            for (const auto& dist : workingSet) {
                list.emplace_back(ToU16(py::str(dist.attr("project_name"))), ToU16(py::str(dist.attr("version"))));
            }
        } catch (py::error_already_set&) {
            // Gives up the entries gathered so far: one distribution whose name or version raises
            // an error empties the whole list, so a caller never gets part of it.
            list.clear();
        }
        capture.restore();
    } catch (py::error_already_set&) {
        list.clear();
    }
    return list;
}

// The document of a Document object; a closed one is refused before
// anything reaches it.
IDocument& Open(IDocument& d) {
    // Returns its argument so that the check and the call fit in one expression. A Python variable
    // can hold a Document after the user has closed its window, so the state is tested on each
    // call, not once.
    if (!d.IsOpen()) throw LumivexException("The document has been closed");
    return d;
}

// A copy of the image; null without one or when the copy cannot be made.
std::shared_ptr<CZylImage> Copy(const CZylImage* image) {
    if (!image) return nullptr;
    try {
        // The shared_ptr takes over the clone. Only running out of memory becomes null, which
        // Python receives as None; other exceptions pass through.
        return std::shared_ptr<CZylImage>(image->Clone());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A macro, not a constant, because it is joined to neighbouring string literals at compile time,
// which works only between literals.
#define DOCUMENT_LIFETIME_NOTE                                                                                                               \
    "返されたドキュメントは長く保持しないでください。ユーザーがドキュメントを閉じた後の操作は\n" \
    "lumivex.LumivexException になります。"

using Register = void (PythonModuleLoaderContext::*)(const std::u16string&, py::object);

// Common body of the decorators: add selects the list of the loader context that receives the
// object. The object is returned unchanged, so the decorated name still means the same function or
// class.
py::object Decorate(const py::object& object, Register add) {
    // The context is null when no load is in progress. Decorating is then a plain pass-through, so
    // a script with decorated functions can also run by itself.
    const LoaderContextPtr context = RunningInterpreter().currentLoaderContext();
    if (context) {
        // An object without __name__, such as a functools.partial, raises AttributeError here, and
        // a name that is not a string raises TypeError below. Both happen before add is called, so
        // nothing is registered under a bad name.
        py::object name = object.attr("__name__");
        if (!py::isinstance<py::str>(name)) throw py::type_error("__name__ is not a string");
        ((*context).*add)(ToU16(name), object);
    }
    return object;
}

}  // namespace

// The interpreter is looked up inside the lambdas, when Python calls them, so building the modules
// does not require it to be running yet.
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
    // The conversions of pybind11/stl.h turn the vector of pairs into a Python list of tuples, so
    // a failed scan shows up as [].
    module.def("installed", &Installed,
               "インストール済みのPythonパッケージの一覧\n\n"
               "インストールされている Python パッケージの (パッケージ名, バージョン) の一覧を返します。");
    utils.def(
        "run_path",
        [](const FilePath& filepath) { return RunningInterpreter().run(std::filesystem::path(filepath.text)); },
        py::arg("filepath"),
        "指定したスクリプトの実行\n\n"
        "Python のコマンドラインがスクリプトファイルを実行するように、指定したスクリプトを実行します。\n"
        "filepath: スクリプトのパス\n"
        "戻り値: スクリプトが正常に終了したかどうか");
}

// Each Document method passes through Open before it touches the document, __repr__ included, so
// even printing a closed document raises LumivexException. A new method must do the same to keep
// the promise in the docstrings.
void build_application_class(py::module_& m) {
    py::class_<IDocument, DocumentPtr>(m, "Document")
        .def(
            "__repr__", [](IDocument& d) { return "<Document \"" + Open(d).GetTitle() + "\">"; }, "")
        .def(
            "Save", [](IDocument& d) { return Open(d).Save(); },
            "ドキュメントを保存する\n\n"
            "保存できる形式 (FITS, JPEG など) のファイルは上書きします。保存できない形式 (RAW など) のファイルや\n"
            "保存先のないドキュメント (新規作成など) では保存ダイアログを開きます。\n"
            "戻り値: 画像を保存したかどうか")
        .def(
            "SaveAs",
            [](IDocument& d, const FilePath& filePath, bool overWrite) {
                return Open(d).SaveAs(filePath.text, overWrite);
            },
            py::arg("filePath"), py::arg("overWrite") = false,
            "ドキュメントを別名保存する\n\n"
            "filePath: 保存先のパス\n"
            "overWrite: 上書き保存するかどうか (既定 False)\n"
            "戻り値: 画像を保存したかどうか")
        .def(
            "GetTitle", [](IDocument& d) { return Open(d).GetTitle(); }, "ドキュメントタイトルの取得")
        .def(
            "SetTitle", [](IDocument& d, const std::string& title) { Open(d).SetTitle(title); }, py::arg("title"),
            "ドキュメントタイトルの設定")
        .def(
            "GetPathName", [](IDocument& d) { return Open(d).GetPathName(); },
            "ドキュメントファイルパスの取得\n\nSave が保存するファイルのパスです。")
        .def(
            "SetPathName", [](IDocument& d, const FilePath& pathName) { Open(d).SetPathName(pathName.text); },
            py::arg("pathName"), "ドキュメントファイルパスの設定\n\nSave が保存するファイルのパスです。")
        .def(
            "GetImage", [](IDocument& d) { return Copy(Open(d).GetImageRef().get()); },
            "ドキュメントの画像データ取得\n\n"
            "画像のコピーを返します。コピーへの操作はドキュメントに反映されません。\n"
            "ドキュメントを変更するには Document.PutImage を使います。")
        .def(
            "GetImageRef", [](IDocument& d) { return Open(d).GetImageRef(); },
            "ドキュメントの内部画像オブジェクト取得\n\n"
            "通常の使用はお勧めしません。ドキュメント内部のオブジェクトなので、操作はすぐに\n"
            "ドキュメントに反映されます (表示は更新されません)。")
        .def(
            "PutImage",
            [](IDocument& d, const std::shared_ptr<CZylImage>& img) {
                // The closed test comes first, so a closed document is reported as such even when
                // img is None as well.
                IDocument& doc = Open(d);
                // pybind11 passes None as a null shared_ptr, which must be stopped before the
                // dereference on the next line.
                if (!img) throw py::type_error("PutImage: img must be a lumivex.Image, not None");
                doc.PutImage(*img);
            },
            py::arg("img"), "ドキュメントの画像データ差し替え")
        .def(
            "ZoomUp", [](IDocument& d) { Open(d).ZoomUp(); }, "ドキュメントの拡大率を一段進める")
        .def(
            "ZoomDown", [](IDocument& d) { Open(d).ZoomDown(); }, "ドキュメントの拡大率を一段戻す")
        .def(
            "UpdatePreview", [](IDocument& d) { Open(d).UpdatePreview(); },
            "ドキュメントのプレビューを更新する\n\n"
            "インタプリタからのドキュメントの操作はすぐにはプレビューに反映されないので、この関数で更新します。");

    // Python never owns the application: Instance hands out the program's
    // own object.
    py::class_<IApplication, std::unique_ptr<IApplication, py::nodelete>>(m, "Application")
        .def_static(
            "Instance", [] { return ScriptingApplication(); }, py::return_value_policy::reference,
            "アプリケーション インスタンスの取得\n\n"
            "実行中のプログラムのアプリケーションインスタンスを返します。\n"
            "プログラムのウィンドウ1つにつき1つのインスタンスがあります。")
        .def(
            "GetImageCount", [](const IApplication& a) { return a.GetImageCount(); }, "現在開いている画像の枚数の取得")
        .def(
            "Documents", [](IApplication& a) { return a.Documents(); },
            "現在開いているドキュメントの取得\n\n" DOCUMENT_LIFETIME_NOTE)
        .def(
            "Open", [](IApplication& a, const FilePath& path) { return a.Open(path.text); },
            "ファイルを開く\n\n"
            "開いているファイルならそのウィンドウを前面にします。\n" DOCUMENT_LIFETIME_NOTE)
        .def(
            "NewDocument",
            [](IApplication& a, const std::shared_ptr<CZylImage>& img, const std::string& title) {
                // None arrives as a null pointer here too, and the image is about to be passed by
                // reference.
                if (!img) throw py::type_error("NewDocument: the image must be a lumivex.Image, not None");
                return a.NewDocument(*img, title);
            },
            "画像オブジェクトから新規ドキュメントを作成\n\n"
            "title: ドキュメントタイトル (MDI 子ウィンドウのタイトル)\n" DOCUMENT_LIFETIME_NOTE)
        .def(
            "ActiveDocument", [](IApplication& a) { return a.ActiveDocument(); },
            "現在最前表示されているドキュメントを取得する\n\n" DOCUMENT_LIFETIME_NOTE)
        .def(
            "ActiveImage",
            [](IApplication& a) {
                // The local DocumentPtr keeps hold of the document while its image is copied.
                const DocumentPtr doc = a.ActiveDocument();
                // Unlike the Document methods, this does not raise for a closed document: no
                // active document, a closed one, one without an image and a failed copy all give
                // None, so scripts need a single test.
                return doc && doc->IsOpen() ? Copy(doc->GetImageRef().get()) : nullptr;
            },
            "現在最前表示されているドキュメントの画像データを取得する\n\n"
            "画像のコピーを返します。コピーへの操作はドキュメントに反映されません。\n"
            "ドキュメントを変更するには Document.PutImage を使います。");
    // A shorter way to the object that Application.Instance returns. The reference policy hands
    // out the existing object, with neither a copy nor a transfer of ownership to Python.
    m.def(
        "app", [] { return ScriptingApplication(); }, py::return_value_policy::reference,
        "アプリケーションインスタンスの取得");
}

// Both decorators are used bare, without parentheses, since each takes the decorated object as its
// only argument. Registration happens when Python executes the definition: the function in the
// example below is added under the name "apply_the_answer" while its script is being loaded.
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
    // Takes the same path through Decorate as filter_method, including the __name__ check, and
    // differs only in the context method that receives the object.
    m.def(
        "composit_interface",
        [](py::object object) { return Decorate(object, &PythonModuleLoaderContext::addCompositInterface); },
        "コンポジットクラスデコレータ\n\n作業中です。");
}

}  // namespace lumivex::python
