// The functions of lumivex.io and lumivex.processing made from the operation
// registry: one per open, unary, binary and ternary operation, under the
// operation's name, made once when the module is built. A call converts its
// keyword arguments, runs the operation by name into a new image and returns
// it, or None when the registry reports a failure; the sources never change.
// A call without a parameter the operation requires, or one its choices
// need (a weight for a weighted mean), is a TypeError naming it, as Python's
// own functions raise it, not a failure of the run.
// None for a source is a TypeError naming it: no operation runs without its
// images.
#include "ArgumentCasters.h"
#include "ModuleParts.h"

#include "lumivex/python/KeywordArguments.h"
#include "lumivex/python/LumivexException.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

#include <filesystem>
#include <memory>
#include <string>

namespace py = pybind11;

namespace lumivex::python {

namespace {

using Registry = ImageProcSpecificationManager;
using ImagePtr = std::shared_ptr<CZylImage>;

// Defines `f` under `name`; an attribute of that name already there becomes
// its sibling, so the new function joins it as a further overload.
template <class F, class... Extra>
void Define(py::module_& scope, const std::string& name, F&& f, const Extra&... extra) {
    py::cpp_function function(std::forward<F>(f), py::name(name.c_str()), py::scope(scope),
                              py::sibling(py::getattr(scope, name.c_str(), py::none())), extra...);
    scope.add_object(name.c_str(), function, true);
}

// A source argument: positional, shown under its number. None passes the
// binding so that the refusal names the argument, as Python's own functions
// do; the binding's own text would name none.
py::arg Source() { return py::arg().none(true); }

// Raises TypeError for a source given as None; `number` counts from 1.
void RequireSource(const std::string& function, const ImagePtr& image, int number) {
    if (!image)
        throw py::type_error(function + "() argument " + std::to_string(number) + " must be lumivex.Image, not None");
}

void DefineOpen(py::module_& io, const std::string& name, const ImageProcParameterSet& set,
                const Registry::OpenImageRun& run) {
    Define(
        io, name,
        [name, set, run](const FilePath& path, const py::kwargs& kwargs) -> ImagePtr {
            require_arguments(name, set, kwargs);
            const ImageParameters params = parameters_from_kwargs(set, kwargs, name);
            require_chosen_arguments(name, set, params, kwargs);
            return run(std::filesystem::path(path.text), params);
        },
        py::arg());
}

void DefineUnary(py::module_& processing, const std::string& name, const ImageProcParameterSet& set,
                 const Registry::UnaryRun& run) {
    Define(
        processing, name,
        [name, set, run](const ImagePtr& a, const py::kwargs& kwargs) -> ImagePtr {
            RequireSource(name, a, 1);
            require_arguments(name, set, kwargs);
            const auto context = execute_context_from_kwargs(kwargs, name);
            const ImageParameters params = parameters_from_kwargs(set, kwargs, name);
            require_chosen_arguments(name, set, params, kwargs);
            return run(a, params, context.get());
        },
        Source());
}

void DefineBinary(py::module_& processing, const std::string& name, const ImageProcParameterSet& set,
                  const Registry::BinaryRun& run) {
    Define(
        processing, name,
        [name, set, run](const ImagePtr& a, const ImagePtr& b, const py::kwargs& kwargs) -> ImagePtr {
            RequireSource(name, a, 1);
            RequireSource(name, b, 2);
            require_arguments(name, set, kwargs);
            const auto context = execute_context_from_kwargs(kwargs, name);
            const ImageParameters params = parameters_from_kwargs(set, kwargs, name);
            require_chosen_arguments(name, set, params, kwargs);
            return run(a, b, params, context.get());
        },
        Source(), Source());
}

void DefineTernary(py::module_& processing, const std::string& name, const ImageProcParameterSet& set,
                   const Registry::TernaryRun& run) {
    Define(
        processing, name,
        [name, set, run](const ImagePtr& a, const ImagePtr& b, const ImagePtr& c,
                         const py::kwargs& kwargs) -> ImagePtr {
            RequireSource(name, a, 1);
            RequireSource(name, b, 2);
            RequireSource(name, c, 3);
            require_arguments(name, set, kwargs);
            const auto context = execute_context_from_kwargs(kwargs, name);
            const ImageParameters params = parameters_from_kwargs(set, kwargs, name);
            require_chosen_arguments(name, set, params, kwargs);
            return run(a, b, c, params, context.get());
        },
        Source(), Source(), Source());
}

// The writer by the exact, case-sensitive extension; the writers use their
// saved options and report their failures themselves.
bool WriteImageFile(CZylImage& image, const FilePath& filepath) {
    const std::string& path = filepath.text;
    const std::string ext = std::filesystem::path(path).extension().string();
    // An int, not a literal 0, so that the plain writers are chosen over the
    // option-set ones.
    const int noDialog = 0;
    // A script is never asked: what a save over the image's own file would
    // lose refuses the save before anything is written.
    if (const auto losses = CZylImageIO::GetPlainSaveLosses(&image, path); !losses.empty()) {
        std::string text = "元のファイルを上書きすると次の内容が失われるため、保存しません: " + path;
        for (const std::string& loss : losses) text += "\n・" + loss;
        throw LumivexException(text);
    }
    // Nor is a save to another file: values its type would bring to the
    // ends of its range refuse it the same way.
    if (const auto losses = CZylImageIO::GetPlainSaveNewFileLosses(&image, path); !losses.empty()) {
        std::string text = "保存すると次の内容が失われるため、保存しません: " + path;
        for (const std::string& loss : losses) text += "\n・" + loss;
        throw LumivexException(text);
    }
    int written = 0;
    if (ext == ".jpg" || ext == ".jpeg")
        written = CZylImageIO::WriteJpegFile(&image, path, noDialog);
    else if (ext == ".png")
        written = CZylImageIO::WritePngFile(&image, path, noDialog);
    else if (ext == ".fts" || ext == ".fits")
        written = CZylImageIO::WriteFitsFile(static_cast<CImage*>(&image), path, noDialog);
    else
        throw LumivexException("File type " + ext + " is not supported: " + path);
    return written == 1;
}

}  // namespace

void build_io_module(py::module_& io) {
    Registry::Instance().walk_open_image([&](const std::string& name, const ImageProcParameterSet& set,
                                             const Registry::OpenImageRun& run) { DefineOpen(io, name, set, run); });
    io.def("save", &WriteImageFile, py::arg("img"), py::arg("filepath"),
           "画像ファイルを書き出す\n\n"
           "画像ファイルを書き出します。対応する拡張子は JPEG (.jpg, .jpeg)、PNG (.png)、\n"
           "FITS (.fts, .fits) だけです。\n\n"
           "Args:\n"
           "    img: 書き出す画像\n"
           "    filepath: 書き出し先のパス\n\n"
           "Returns:\n"
           "    書き出せたとき True\n\n"
           "Raises:\n"
           "    LumivexException: 対応していない拡張子のとき、画像の元のファイルへの上書きで\n"
           "        失われる内容 (ファイルのビット数に収まらない値、読み込み時に丸められた値、\n"
           "        読み込み時に失われた格納値、透明度、引き継げない FITS の拡張 HDU) があるとき、\n"
           "        新しい FITS ファイルへの保存で保存設定の整数型に収まらない値、または整数に丸めると\n"
           "        失われる値の変化があるとき");
}

void build_processing_module(py::module_& processing) {
    const Registry& registry = Registry::Instance();
    registry.walk_unary([&](const std::string& name, const ImageProcParameterSet& set, const Registry::UnaryRun& run) {
        DefineUnary(processing, name, set, run);
    });
    registry.walk_binary([&](const std::string& name, const ImageProcParameterSet& set,
                             const Registry::BinaryRun& run) { DefineBinary(processing, name, set, run); });
    registry.walk_ternary([&](const std::string& name, const ImageProcParameterSet& set,
                              const Registry::TernaryRun& run) { DefineTernary(processing, name, set, run); });
    // The hand-written functions follow; inplace stays last.
    build_math_functions(processing);
    build_fourier_functions(processing);
    build_scalar_functions(processing, false);
    py::module_ inplace = processing.def_submodule("inplace", "省メモリ画像処理モジュール");
    build_scalar_functions(inplace, true);
}

}  // namespace lumivex::python
