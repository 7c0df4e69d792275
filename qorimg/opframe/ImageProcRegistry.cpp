/*
 * Keeps a single registry of named image operations: openers, savers, generators and processors
 * that take one, two or three images. Instance() builds it on first use and puts the built-in
 * "Image" generator in before anyone can see it. The public add_ overloads fill in defaults and
 * end in the private template add(), which wraps the given functions in an executor, stores it
 * under its name and notes its edit mode. Look-ups go through get() and find(), which answer null
 * rather than throw for an unknown name. The walk functions go the other way: they pass a visitor
 * the name, parameter set and a ready-to-call run function for each operation of one kind, and
 * that function calls back into the registry by name.
 */
#include "qorimg/ImageProcRegistry.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylImage.h"

#include "qorcim/LumivexException.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace lumivex {

namespace {

using R = ImageProcExecResult;
using Kind = ImageProcExecutor::Kind;
using Type = ImageParameterValue::Type;

// The registry, made on the first Instance() under g_instance_mutex.
std::mutex g_instance_mutex;
// Raw shortcut to the object that g_owner keeps alive. The two are set and cleared together under
// the mutex, so a non-null pointer here means that g_owner holds the registry.
ImageProcSpecificationManager* g_instance = nullptr;
std::shared_ptr<ImageProcSpecificationManager> g_owner;
// Handed to the pixel memory of generated images. It is separate from the registry, so
// ResetInstance() leaves it in place.
std::shared_ptr<CVmManager> g_vm_manager;

// The built-in generator: an empty image without parameters, else a float
// image of the given size whose levels take the given arrays.
R GenerateImage(CZylImage* destination, const ImageParameters& params, ImageProcExecuteContext*) {
    // The new image is built in a local and swapped in as the last step, so a refused size or a
    // failed allocation returns with the destination's old contents still in place.
    if (!destination) return R::UnexpectedImage;
    try {
        if (params.size() == 0) {
            // The swap leaves the old contents in the local, which releases them when this block
            // ends.
            CZylImage empty;
            destination->Swap(&empty);
            return R::Success;
        }
        // The three sizes are needed together. Passing only width and height is not taken as a
        // partial default but returns InvalidParameters, before any value is read.
        if (!params.contains("width") || !params.contains("height") || !params.contains("planes"))
            return R::InvalidParameters;
        // Sizes come from scripts: refuse what no image can have before
        // allocating.
        const std::int32_t width = params.get("width").as_int32();
        const std::int32_t height = params.get("height").as_int32();
        const std::int32_t planes = params.get("planes").as_int32();
        // The sizes are signed, so this also stops negative values. For example 640 x 480 with 3
        // planes goes on to the allocation, while 640 x 480 with 4 planes, or a width of 0,
        // returns InvalidParameters.
        if (width < 1 || height < 1 || planes < 1 || planes > 3) return R::InvalidParameters;
        CZylImage image(ImageProcSpecificationManager::GetVmManager(), DataTypeReal32, width, height, planes, 1.0, 0.0,
                        1);
        // Sets one level property plane by plane through a pointer to a CImage setter, so the
        // three properties share one loop. An absent parameter leaves the values that the
        // constructor gave.
        const auto apply = [&](const char* name, bool (CImage::*set)(int, double)) {
            if (!params.contains(name)) return;
            const std::vector<double> values = params.get(name).get_float64_array();
            // The shorter of the two counts wins. With 3 planes and 2 values, planes 0 and 1 are
            // set and plane 2 keeps its initial level; with 1 plane and 3 values, the last two
            // values are ignored. This keeps both the plane index and the read from the array in
            // range.
            const std::size_t n = std::min<std::size_t>(std::size_t(planes), values.size());
            for (std::size_t i = 0; i < n; ++i) (void)(image.*set)(int(i), values[i]);
        };
        apply("level_min", &CImage::SetLevelMin);
        apply("level_max", &CImage::SetLevelMax);
        apply("gamma", &CImage::SetLevelGmm);
        // Taking the new contents over, rather than copying them, needs the
        // pixel memory only once.
        destination->Swap(&image);
        return R::Success;
    } catch (const CVmMemoryAllocationError&) {
        // Both kinds of allocation failure, from the image memory and from the standard library,
        // become the same result code. Other exceptions are not caught here and pass on to the
        // caller.
        return R::MemoryError;
    } catch (const std::bad_alloc&) {
        return R::MemoryError;
    }
}

// Describes the two forms GenerateImage accepts: no parameters at all, or the three sizes with
// optional level arrays. The names here must stay the same as the strings that function looks up,
// since nothing else ties the two together.
ImageProcParameterSet ImageParameterSet() {
    ImageProcParameterSet sized;
    sized.def("width", Type::Int32)
        .def("height", Type::Int32)
        .def("planes", Type::Int32)
        .def_nullable("level_min", Type::Float64Array)
        .def_nullable("level_max", Type::Float64Array)
        .def_nullable("gamma", Type::Float64Array);
    return ImageProcParameterSet{ImageProcParameterSet(), sized};
}

// Turns the fixed-size arrays of the public overloads into the vector that add() takes. The array
// size lets the compiler hold callers to one entry per source image (1 for unary, 2 for binary, 3
// for ternary), while add() needs only one signature.
template <std::size_t N>
std::vector<ImageProcSpecification::ExpectPlanes> ToVector(
    const std::array<ImageProcSpecification::ExpectPlanes, N>& planes) {
    return {planes.begin(), planes.end()};
}

// Defaults for the short overloads below. kAny and kSame go with the processors, while openers,
// savers and generators use kNone.
constexpr auto kAny = ImageProcSpecification::ExpectPlanes::Any;
constexpr auto kSame = ImageProcSpecification::ExpectResponse::Same;
constexpr auto kNone = ImageProcSpecification::ExpectResponse::None;
constexpr auto kInstant = ImageProcSpecificationManager::EditMode::Instant;

}  // namespace

// --- Instance ---

ImageProcSpecificationManager::ImageProcSpecificationManager() = default;

ImageProcSpecificationManager::~ImageProcSpecificationManager() {
    discarded_.clear();
    instant_.clear();
    editable_.clear();
    executors_.clear();
}

// Returns a reference that stays usable after the lock is released, but only until ResetInstance()
// drops the registry.
ImageProcSpecificationManager& ImageProcSpecificationManager::Instance() {
    // Threads that ask first at the same moment get the one registry, and
    // none sees it before "Image" is in it.
    const std::lock_guard<std::mutex> lock(g_instance_mutex);
    if (g_instance) return *g_instance;
    std::shared_ptr<ImageProcSpecificationManager> owner(new ImageProcSpecificationManager());
    // Called on the local owner and not through Instance(), because the mutex is already held and
    // is not recursive. If this throws, g_instance is still null, the half-made registry is freed,
    // and the next call starts again.
    owner->add_generate_image("Image", ImageParameterSet(), GenerateImageFunction(&GenerateImage));
    // The pointer has to be taken before the move on the next line, which leaves owner empty.
    g_instance = owner.get();
    g_owner = std::move(owner);
    return *g_instance;
}

// Drops the registry so that the next Instance() builds a new one holding just "Image"; operations
// added by callers have to be registered again.
void ImageProcSpecificationManager::ResetInstance() {
    const std::lock_guard<std::mutex> lock(g_instance_mutex);
    g_instance = nullptr;
    // When this is the last owner, the destructor runs with the mutex still held. Nothing
    // destroyed along with an executor, such as an object captured by a registered function, may
    // therefore call Instance().
    g_owner.reset();
}

// GenerateImage asks for the manager on each run, so a change applies to images made afterwards.
void ImageProcSpecificationManager::SetVmManager(const std::shared_ptr<CVmManager>& manager) { g_vm_manager = manager; }

// Null until SetVmManager() has been called with a manager.
std::shared_ptr<CVmManager> ImageProcSpecificationManager::GetVmManager() { return g_vm_manager; }

// --- Registration ---

template <class Executor, class... Functions>
ImageProcSpecificationManager& ImageProcSpecificationManager::add(const std::string& name, Kind,
                                                                  ExpectResponse response,
                                                                  std::vector<ExpectPlanes> planes,
                                                                  const ImageProcParameterSet& params, EditMode mode,
                                                                  const Functions&... functions) {
    // Names are unique across all kinds: a unary and a binary operation cannot share one. The
    // check comes first, so a refused name leaves the existing executor and its edit mode as they
    // were.
    if (executors_.count(name)) throw std::runtime_error(name + " is already implemented.");
    // The Executor type picked by the calling overload decides which functions are accepted, and
    // the kind it reports is what find() compares later. It is built before any table changes, so
    // a constructor that throws leaves the registry as it was.
    auto executor =
        std::make_shared<Executor>(ImageProcSpecification(name, response, std::move(planes), params), functions...);
    executors_.emplace(name, std::move(executor));
    set_mode(name, mode);
    return *this;
}

// A mode other than these two is recorded nowhere, and both mode queries then answer false. As
// add() accepts a name only once, a name registered through it ends up in at most one of the sets.
void ImageProcSpecificationManager::set_mode(const std::string& name, EditMode mode) {
    if (mode == EditMode::Instant)
        instant_.insert(name);
    else if (mode == EditMode::Editable)
        editable_.insert(name);
}

// The plane list is empty because an opener has no source image to check. There is no mode
// argument either: openers, savers and generators are registered as instant.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_open_image(const std::string& name,
                                                                             ExpectResponse response,
                                                                             const ImageProcParameterSet& params,
                                                                             const OpenImageFunction& function) {
    return add<OpenImageExecutor>(name, Kind::OpenImage, response, {}, params, kInstant, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_open_image(const std::string& name,
                                                                             const ImageProcParameterSet& params,
                                                                             const OpenImageFunction& function) {
    return add_open_image(name, kNone, params, function);
}
// Takes no parameter set from the caller; a saver is recorded with an empty one.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_save_image(const std::string& name,
                                                                             const SaveImageFunction& function) {
    return add<SaveImageExecutor>(name, Kind::SaveImage, kNone, {}, ImageProcParameterSet(), kInstant, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_generate_image(
    const std::string& name, ExpectResponse response, const ImageProcParameterSet& params,
    const GenerateImageFunction& function) {
    return add<GenerateImageExecutor>(name, Kind::GenerateImage, response, {}, params, kInstant, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_generate_image(
    const std::string& name, const ImageProcParameterSet& params, const GenerateImageFunction& function) {
    return add_generate_image(name, kNone, params, function);
}

// Registers an executor type of its own, apart from a unary one that happens to have an in-place
// function. is_unary() and has_unary_inplace() look for Kind::Unary only.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_inplace(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 1>& planes,
    const ImageProcParameterSet& params, const InplaceFunction& function, EditMode mode) {
    return add<InplaceImageProcExecutor>(name, Kind::Inplace, response, ToVector(planes), params, mode, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_inplace(const std::string& name,
                                                                          const ImageProcParameterSet& params,
                                                                          const InplaceFunction& function,
                                                                          EditMode mode) {
    return add_inplace(name, kSame, {kAny}, params, function, mode);
}

// A unary operation may come with an in-place function, an out-of-place one, or both in either
// order. The types of the function arguments select the overload, and each is passed to the
// executor's constructor in the order given.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        ExpectResponse response,
                                                                        const std::array<ExpectPlanes, 1>& planes,
                                                                        const ImageProcParameterSet& params,
                                                                        const InplaceFunction& inplace, EditMode mode) {
    return add<UnaryImageProcExecutor>(name, Kind::Unary, response, ToVector(planes), params, mode, inplace);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        ExpectResponse response,
                                                                        const std::array<ExpectPlanes, 1>& planes,
                                                                        const ImageProcParameterSet& params,
                                                                        const UnaryFunction& function, EditMode mode) {
    return add<UnaryImageProcExecutor>(name, Kind::Unary, response, ToVector(planes), params, mode, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 1>& planes,
    const ImageProcParameterSet& params, const InplaceFunction& inplace, const UnaryFunction& function, EditMode mode) {
    return add<UnaryImageProcExecutor>(name, Kind::Unary, response, ToVector(planes), params, mode, inplace, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 1>& planes,
    const ImageProcParameterSet& params, const UnaryFunction& function, const InplaceFunction& inplace, EditMode mode) {
    return add<UnaryImageProcExecutor>(name, Kind::Unary, response, ToVector(planes), params, mode, function, inplace);
}
// The short forms differ from the full ones by leaving out the response and the planes. They call
// the full overload with the same functions, so the defaults are applied here and the registration
// itself stays in one place.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        const ImageProcParameterSet& params,
                                                                        const InplaceFunction& inplace, EditMode mode) {
    return add_unary(name, kSame, {kAny}, params, inplace, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        const ImageProcParameterSet& params,
                                                                        const UnaryFunction& function, EditMode mode) {
    return add_unary(name, kSame, {kAny}, params, function, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        const ImageProcParameterSet& params,
                                                                        const InplaceFunction& inplace,
                                                                        const UnaryFunction& function, EditMode mode) {
    return add_unary(name, kSame, {kAny}, params, inplace, function, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_unary(const std::string& name,
                                                                        const ImageProcParameterSet& params,
                                                                        const UnaryFunction& function,
                                                                        const InplaceFunction& inplace, EditMode mode) {
    return add_unary(name, kSame, {kAny}, params, function, inplace, mode);
}

// Follows the unary pattern with two plane entries, the first for the first source and the second
// for the second.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 2>& planes,
    const ImageProcParameterSet& params, const BinaryInplaceFunction& inplace, EditMode mode) {
    return add<BinaryImageProcExecutor>(name, Kind::Binary, response, ToVector(planes), params, mode, inplace);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 2>& planes,
    const ImageProcParameterSet& params, const BinaryFunction& function, EditMode mode) {
    return add<BinaryImageProcExecutor>(name, Kind::Binary, response, ToVector(planes), params, mode, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 2>& planes,
    const ImageProcParameterSet& params, const BinaryInplaceFunction& inplace, const BinaryFunction& function,
    EditMode mode) {
    return add<BinaryImageProcExecutor>(name, Kind::Binary, response, ToVector(planes), params, mode, inplace,
                                        function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 2>& planes,
    const ImageProcParameterSet& params, const BinaryFunction& function, const BinaryInplaceFunction& inplace,
    EditMode mode) {
    return add<BinaryImageProcExecutor>(name, Kind::Binary, response, ToVector(planes), params, mode, function,
                                        inplace);
}
// Accepts any planes for both sources. An operation that needs particular planes has to use the
// overload with the array.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(const std::string& name,
                                                                         const ImageProcParameterSet& params,
                                                                         const BinaryInplaceFunction& inplace,
                                                                         EditMode mode) {
    return add_binary(name, kSame, {kAny, kAny}, params, inplace, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(const std::string& name,
                                                                         const ImageProcParameterSet& params,
                                                                         const BinaryFunction& function,
                                                                         EditMode mode) {
    return add_binary(name, kSame, {kAny, kAny}, params, function, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(const std::string& name,
                                                                         const ImageProcParameterSet& params,
                                                                         const BinaryInplaceFunction& inplace,
                                                                         const BinaryFunction& function,
                                                                         EditMode mode) {
    return add_binary(name, kSame, {kAny, kAny}, params, inplace, function, mode);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_binary(const std::string& name,
                                                                         const ImageProcParameterSet& params,
                                                                         const BinaryFunction& function,
                                                                         const BinaryInplaceFunction& inplace,
                                                                         EditMode mode) {
    return add_binary(name, kSame, {kAny, kAny}, params, function, inplace, mode);
}

// Ternary operations have an out-of-place function only, so there is one full form and one short
// form.
ImageProcSpecificationManager& ImageProcSpecificationManager::add_ternary(
    const std::string& name, ExpectResponse response, const std::array<ExpectPlanes, 3>& planes,
    const ImageProcParameterSet& params, const TernaryFunction& function, EditMode mode) {
    return add<TernaryImageProcExecutor>(name, Kind::Ternary, response, ToVector(planes), params, mode, function);
}
ImageProcSpecificationManager& ImageProcSpecificationManager::add_ternary(const std::string& name,
                                                                          const ImageProcParameterSet& params,
                                                                          const TernaryFunction& function,
                                                                          EditMode mode) {
    return add_ternary(name, kSame, {kAny, kAny, kAny}, params, function, mode);
}

// The name is not checked against the executors, so it may be marked before or after it is
// registered. Marking it twice changes nothing, and returning the registry lets the call be
// chained after an add_ call.
ImageProcSpecificationManager& ImageProcSpecificationManager::discard_history_commit(const std::string& name) {
    discarded_.insert(name);
    return *this;
}

// --- Look-ups ---

ImageProcSpecificationManager::ExecutorPtr ImageProcSpecificationManager::get(const std::string& name) const {
    const auto it = executors_.find(name);
    // The result shares ownership, so a caller can go on using an executor even if the registry is
    // dropped meanwhile.
    return it == executors_.end() ? nullptr : it->second;
}

std::shared_ptr<ImageProcExecutor> ImageProcSpecificationManager::find(const std::string& name, Kind kind) const {
    auto executor = get(name);
    // An unknown name and a name of another kind both give null. A binary operation asked for as
    // Kind::Unary is thus not found here, although is_defined() says true for it.
    return executor && executor->kind() == kind ? executor : nullptr;
}

bool ImageProcSpecificationManager::is_defined(const std::string& name) const { return executors_.count(name) != 0; }
bool ImageProcSpecificationManager::is_open_image(const std::string& name) const {
    return find(name, Kind::OpenImage) != nullptr;
}
bool ImageProcSpecificationManager::is_generate_image(const std::string& name) const {
    return find(name, Kind::GenerateImage) != nullptr;
}
bool ImageProcSpecificationManager::is_unary(const std::string& name) const {
    return find(name, Kind::Unary) != nullptr;
}
bool ImageProcSpecificationManager::is_binary(const std::string& name) const {
    return find(name, Kind::Binary) != nullptr;
}
bool ImageProcSpecificationManager::is_ternary(const std::string& name) const {
    return find(name, Kind::Ternary) != nullptr;
}
bool ImageProcSpecificationManager::has_unary_inplace(const std::string& name) const {
    const auto executor = find(name, Kind::Unary);
    // Guards each step, so an unknown name, another kind or a failed as_unary() all end in false
    // and not in a null access.
    const auto unary = executor ? executor->as_unary() : nullptr;
    return unary && unary->has_inplace();
}
bool ImageProcSpecificationManager::has_binary_inplace(const std::string& name) const {
    const auto executor = find(name, Kind::Binary);
    const auto binary = executor ? executor->as_binary() : nullptr;
    return binary && binary->has_inplace();
}
bool ImageProcSpecificationManager::is_discard_history_commit(const std::string& name) const {
    return discarded_.count(name) != 0;
}
// True for "Image" in a fresh registry, since generators are added with kInstant. An unknown name
// gives false, the same answer as for a known operation with another mode.
bool ImageProcSpecificationManager::is_instant_processing(const std::string& name) const {
    return instant_.count(name) != 0;
}
bool ImageProcSpecificationManager::is_editable_processing(const std::string& name) const {
    return editable_.count(name) != 0;
}

// Shorthand for callers without a registry at hand. It goes through Instance(), so the first call
// may create the registry, and each call takes the mutex.
bool is_instant_processing(const std::string& name) {
    return ImageProcSpecificationManager::Instance().is_instant_processing(name);
}
bool is_editable_processing(const std::string& name) {
    return ImageProcSpecificationManager::Instance().is_editable_processing(name);
}

// --- Enumeration ---
// The run functions hold the registry (never released while the library is
// loaded) and a copy of the name.

void ImageProcSpecificationManager::walk_open_image(const Visitor<OpenImageRun>& visitor) const {
    // The walk is const, but the run functions call execute_ methods through a non-const pointer.
    // The cast is valid because Instance() creates the registry as a non-const object.
    auto* self = const_cast<ImageProcSpecificationManager*>(this);
    for (const auto& [name, executor] : executors_) {
        if (executor->kind() != Kind::OpenImage) continue;
        // Besides outliving the loop, the copy is needed because C++17 does not let a lambda
        // capture a structured binding such as name.
        const std::string n = name;
        const ImageProcParameterSet params = executor->record().parameters();
        // Looks the operation up again by name when it is called, and does not hold the executor.
        // Each call fills a new image; any result but Success gives an empty pointer, so the
        // visitor's side learns that it failed but not why.
        const OpenImageRun run = [self, n](const std::filesystem::path& path, const ImageParameters& p) -> ImagePtr {
            auto image = std::make_shared<CZylImage>();
            if (self->execute_open_image(n, image.get(), path, p, nullptr) != R::Success) return {};
            return image;
        };
        // params and run are locals of this pass of the loop, so a visitor that receives them by
        // reference must copy what it wants to keep.
        visitor(n, params, run);
    }
}

namespace {

// The destination of an out-of-place run from the walks: shaped like the
// first source, empty for an empty source.
std::shared_ptr<CZylImage> ShapedLike(const std::shared_ptr<CZylImage>& source) {
    if (!source) return {};
    // The shared_ptr takes ownership of the raw clone. Should the clone be null, the run functions
    // treat it just like an empty source.
    return std::shared_ptr<CZylImage>(source->CloneWithoutImage());
}

}  // namespace

void ImageProcSpecificationManager::walk_unary(const Visitor<UnaryRun>& visitor) const {
    auto* self = const_cast<ImageProcSpecificationManager*>(this);
    for (const auto& [name, executor] : executors_) {
        if (executor->kind() != Kind::Unary) continue;
        const std::string n = name;
        const ImageProcParameterSet params = executor->record().parameters();
        const UnaryRun run = [self, n](const ImagePtr& source, const ImageParameters& p,
                                       ImageProcExecuteContext* context) -> ImagePtr {
            // An empty source ends the run here, before execute_unary() is reached. The source
            // itself is passed on separately, so the result goes into a new image.
            ImagePtr destination = ShapedLike(source);
            if (!destination) return {};
            if (self->execute_unary(n, destination.get(), source.get(), p, context) != R::Success) return {};
            return destination;
        };
        visitor(n, params, run);
    }
}

void ImageProcSpecificationManager::walk_binary(const Visitor<BinaryRun>& visitor) const {
    auto* self = const_cast<ImageProcSpecificationManager*>(this);
    for (const auto& [name, executor] : executors_) {
        if (executor->kind() != Kind::Binary) continue;
        const std::string n = name;
        const ImageProcParameterSet params = executor->record().parameters();
        const BinaryRun run = [self, n](const ImagePtr& first, const ImagePtr& second, const ImageParameters& p,
                                        ImageProcExecuteContext* context) -> ImagePtr {
            // Only the first source shapes the destination and is checked for being empty. The
            // second goes to execute_binary() as it is, as a null pointer if it is empty.
            ImagePtr destination = ShapedLike(first);
            if (!destination) return {};
            if (self->execute_binary(n, destination.get(), first.get(), second.get(), p, context) != R::Success)
                return {};
            return destination;
        };
        visitor(n, params, run);
    }
}

void ImageProcSpecificationManager::walk_ternary(const Visitor<TernaryRun>& visitor) const {
    auto* self = const_cast<ImageProcSpecificationManager*>(this);
    for (const auto& [name, executor] : executors_) {
        if (executor->kind() != Kind::Ternary) continue;
        const std::string n = name;
        const ImageProcParameterSet params = executor->record().parameters();
        const TernaryRun run = [self, n](const ImagePtr& first, const ImagePtr& second, const ImagePtr& third,
                                         const ImageParameters& p, ImageProcExecuteContext* context) -> ImagePtr {
            // As in the binary walk, the first source alone gives the shape, so the order in which
            // a caller passes the three images matters for the result.
            ImagePtr destination = ShapedLike(first);
            if (!destination) return {};
            if (self->execute_ternary(n, destination.get(), first.get(), second.get(), third.get(), p, context) !=
                R::Success)
                return {};
            return destination;
        };
        visitor(n, params, run);
    }
}

}  // namespace lumivex
