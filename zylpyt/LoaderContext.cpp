// The loader-context stack of CInterpreter and the scopes over it.
#include "zylpyt/LoaderContext.h"
#include "zylpyt/Interpreter.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include <pybind11/pybind11.h>

#include <new>

namespace py = pybind11;

namespace lumivex {

namespace {

// A reference to a Python object that a C++ function keeps. Once the
// interpreter has ended the object is gone with it: the reference is then
// neither used nor released.
class KeptObject {
public:
    // This takes over the reference the argument holds, so the destructor gives back exactly that
    // one.
    explicit KeptObject(py::object object) : object_(object.release().ptr()) {}
    ~KeptObject() {
        if (Py_IsInitialized()) Py_XDECREF(object_);
    }
    KeptObject(const KeptObject&) = delete;
    KeptObject& operator=(const KeptObject&) = delete;

    // The handle is borrowed and good only while this object lives; a null one tells CallFilter
    // that Python has ended.
    [[nodiscard]] py::handle get() const { return Py_IsInitialized() ? py::handle(object_) : py::handle(); }

private:
    PyObject* object_;
};

// release() empties the py::object without a decref, so the map's later destruction finds null
// handles and makes no Python call.
void Abandon(std::map<std::u16string, py::object>& objects) {
    for (auto& [name, object] : objects) (void)object.release();
}

// The member pointer picks the map. Names come in the map's ascending order, not in order of
// registration: b_filter then a_filter yields a_filter, b_filter. A null context yields none.
std::vector<std::u16string> Keys(const LoaderContextPtr& context,
                                 std::map<std::u16string, py::object> PythonModuleLoaderContext::*member) {
    std::vector<std::u16string> names;
    if (!context) return names;
    for (const auto& [name, object] : (*context).*member) names.push_back(name);
    return names;
}

// An empty handle stands alike for no context, an unknown name and an entry that is null or None.
// A found one is borrowed from the map, so a caller that keeps it must take its own reference.
py::handle Registered(const LoaderContextPtr& context,
                      std::map<std::u16string, py::object> PythonModuleLoaderContext::*member,
                      const std::u16string& name) {
    if (!context) return {};
    const auto& objects = (*context).*member;
    const auto found = objects.find(name);
    if (found == objects.end() || !found->second || found->second.is_none()) return {};
    return found->second;
}

std::shared_ptr<CZylImage> CallFilter(const KeptObject& function, const std::shared_ptr<CZylImage>& source) {
    const py::handle callable = function.get();
    if (!callable || !source) return {};
    std::shared_ptr<CZylImage> copy;
    try {
        // The script gets a clone, so a filter that changes its argument in place leaves the
        // source as it was.
        copy = std::shared_ptr<CZylImage>(source->Clone());
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!copy) return {};

    py::object returned;
    try {
        returned = callable(py::cast(copy));
    } catch (py::error_already_set& e) {
        (void)ShowMessage(std::string("Error occurred:\n") + e.what(), MB_OK);
        return {};
    }
    if (returned.is_none()) return {};
    const auto image = returned.cast<std::shared_ptr<CZylImage>>();
    // The filter handed back its own argument: the copy is the result as it
    // stands (copying an image onto itself would empty it first).
    if (image.get() == copy.get()) return copy;
    // A different image is copied into the clone, so the clone is the result on both paths. A null
    // image or a failed copy gives an empty result.
    if (!image || !copy->CopyImage(*image, {}, nullptr)) return {};
    return copy;
}

}  // namespace

// This body runs before the maps are destroyed, the last point at which their references can be
// dropped without a decref.
PythonModuleLoaderContext::~PythonModuleLoaderContext() {
    if (!Py_IsInitialized()) {
        Abandon(filterMethods);
        Abandon(compositInterfaces);
    }
}

// try_emplace leaves an existing entry alone, so the first registration of a name wins and a later
// one is dropped without an error.
void PythonModuleLoaderContext::addFilterMethod(const std::u16string& name, py::object object) {
    (void)filterMethods.try_emplace(name, std::move(object));
}

void PythonModuleLoaderContext::addCompositInterface(const std::u16string& name, py::object object) {
    (void)compositInterfaces.try_emplace(name, std::move(object));
}

FilterMethodScope::FilterMethodScope(LoaderContextGuard&& guard, LoaderContextPtr context)
    : guard_(std::move(guard)), context_(std::move(context)) {}

FilterMethodScope& FilterMethodScope::operator=(FilterMethodScope&& other) noexcept {
    if (this != &other) context_ = std::move(other.context_);
    return *this;
}

FilterMethodScope::~FilterMethodScope() { context_.reset(); }

std::vector<std::u16string> FilterMethodScope::names() const {
    return Keys(context_, &PythonModuleLoaderContext::filterMethods);
}

// The function shares one KeptObject with a reference of its own, so it still works after the
// scope and its context are gone. An unknown name yields an empty function, to be tested before
// the call.
FilterMethodFunction FilterMethodScope::getFilterMethod(const std::u16string& name) const {
    const py::handle object = Registered(context_, &PythonModuleLoaderContext::filterMethods, name);
    if (!object) return {};
    auto kept = std::make_shared<KeptObject>(py::reinterpret_borrow<py::object>(object));
    return
        [kept](const std::shared_ptr<CZylImage>& source, const FilterParameters&) { return CallFilter(*kept, source); };
}

CompositInterfaceScope::CompositInterfaceScope(LoaderContextGuard&& guard, LoaderContextPtr context)
    : guard_(std::move(guard)), context_(std::move(context)) {}

CompositInterfaceScope& CompositInterfaceScope::operator=(CompositInterfaceScope&& other) noexcept {
    if (this != &other) context_ = std::move(other.context_);
    return *this;
}

CompositInterfaceScope::~CompositInterfaceScope() { context_.reset(); }

std::vector<std::u16string> CompositInterfaceScope::names() const {
    return Keys(context_, &PythonModuleLoaderContext::compositInterfaces);
}

CompositInterfaceFunction CompositInterfaceScope::getCompositInterface(const std::u16string& name) const {
    const py::handle object = Registered(context_, &PythonModuleLoaderContext::compositInterfaces, name);
    if (!object) return {};
    auto kept = std::make_shared<KeptObject>(py::reinterpret_borrow<py::object>(object));
    // Running a composite interface is not part of the program yet.
    return [kept]() { return std::shared_ptr<CZylImage>(); };
}

// Null means that no load is under way.
LoaderContextPtr CInterpreter::currentLoaderContext() const {
    return loaderContexts_.empty() ? LoaderContextPtr() : loaderContexts_.back();
}

LoaderContextGuard CInterpreter::pushLoaderContext() {
    loaderContexts_.push_back(std::make_shared<PythonModuleLoaderContext>());
    return LoaderContextGuard(loaderContexts_);
}

// The new context must be on the stack before load runs the script, so that registrations land
// there. The scope holds the guard by then, so a script that throws takes its context off the
// stack as the exception unwinds. A missing path is no error: the scope just has no names.
FilterMethodScope CInterpreter::loadFilterMethod(const std::filesystem::path& path) {
    LoaderContextGuard guard = pushLoaderContext();
    FilterMethodScope scope(std::move(guard), currentLoaderContext());
    (void)load(path);
    return scope;
}

CompositInterfaceScope CInterpreter::loadCompositInterface(const std::filesystem::path& path) {
    LoaderContextGuard guard = pushLoaderContext();
    CompositInterfaceScope scope(std::move(guard), currentLoaderContext());
    (void)load(path);
    return scope;
}

}  // namespace lumivex
