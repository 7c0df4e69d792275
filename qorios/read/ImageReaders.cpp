// The registry of format readers.
#include "qorios/ImageReaders.h"

#include <map>
#include <mutex>

namespace lumivex {

namespace {

// One mutex guards all the members, and ready tells whether the built-in readers have been filled
// in.
struct Registry {
    std::mutex lock;
    std::map<int, ImageFormatReader> readers;
    CameraRawChecks checks;
    BitranFunctions bitran;
    MosaicDevelopment mosaic;
    bool ready = false;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// The front's own readers, defined beside them.
void RegisterBuiltinReaders(std::map<int, ImageFormatReader>& readers);

namespace {
// The caller must hold the lock; this function does not take it.
void EnsureBuiltins(Registry& r) {
    if (r.ready) return;
    RegisterBuiltinReaders(r.readers);
    r.ready = true;
}
}  // namespace

// An unknown type gives an empty reader, which CallReader turns into kNotSupported. The copy lets
// the reader run with the lock released.
ImageFormatReader ImageReaders::Get(int type) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    EnsureBuiltins(r);
    const auto it = r.readers.find(type);
    return it == r.readers.end() ? ImageFormatReader{} : it->second;
}

void ImageReaders::Register(int type, ImageFormatReader reader) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // The built-ins go in first; filled later, they would overwrite a reader registered here for
    // PNG, for example.
    EnsureBuiltins(r);
    r.readers[type] = std::move(reader);
}

CameraRawChecks ImageReaders::GetCameraRawChecks() {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.checks;
}

void ImageReaders::SetCameraRawChecks(CameraRawChecks checks) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.checks = std::move(checks);
}

void ImageReaders::Reset() {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.readers.clear();
    // Must be cleared before EnsureBuiltins, which would otherwise return at once and leave the
    // map empty.
    r.ready = false;
    EnsureBuiltins(r);
    r.checks = {};
    r.bitran = {};
    r.mosaic = {};
}

BitranFunctions ImageReaders::GetBitranFunctions() {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.bitran;
}

void ImageReaders::SetBitranFunctions(BitranFunctions functions) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.bitran = std::move(functions);
}

// Without a check the answer is 0 and the file stays a TIFF; nonzero makes ReadImageFile treat it
// as kCrw.
int ImageReaders::CheckTiffRaw(const std::filesystem::path& path) {
    const auto checks = GetCameraRawChecks();
    return checks.checkTiffRaw ? checks.checkTiffRaw(path) : 0;
}

// The default 0 sends the file to the helper; only 2 and 3 select the registered reader.
int ImageReaders::RafComponentType(const std::filesystem::path& path) {
    const auto checks = GetCameraRawChecks();
    return checks.rafComponentType ? checks.rafComponentType(path) : 0;
}

// CZylImageIO::IsReadViewImage answers yes only for 0 here, so the default 1 means no.
int ImageReaders::CrwIsReadViewImage(const std::filesystem::path& path, int previewOption) {
    const auto checks = GetCameraRawChecks();
    return checks.crwIsReadViewImage ? checks.crwIsReadViewImage(path, previewOption) : 1;
}

}  // namespace lumivex

namespace lumivex {

// Empty until one is set and again after Reset; DevelopMosaic then returns false.
MosaicDevelopment ImageReaders::GetMosaicDevelopment() {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.mosaic;
}

void ImageReaders::SetMosaicDevelopment(MosaicDevelopment development) {
    auto& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.mosaic = std::move(development);
}

}  // namespace lumivex
