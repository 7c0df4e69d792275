// CMutoh: the interface the front's reads and saves call, refused until the
// kinds' headers are known.
#include "qormtf/Mutoh.h"

#include "qorios/ImageReaders.h"
#include "qorios/ZylImageIO.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCannotOpen = 3;

// 3 for a file that cannot be opened, so that a wrong name is told apart
// from an unsupported file.
int Refuse(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kCannotOpen;
    ::close(fd);
    return CMutoh::kNotSupported;
}

}  // namespace

int CMutoh::Read(const ManagerPtr&, CImage*, const std::filesystem::path& path, MUTOH_TYPE, WindowHandle, const char*) {
    return Refuse(path);
}

int CMutoh::ReadHeader(CImage*, const std::filesystem::path& path, MUTOH_TYPE, WindowHandle, const char*) {
    return Refuse(path);
}

int CMutoh::Write(CImage*, const std::filesystem::path&, MUTOH_TYPE, WindowHandle, const char*) {
    return kNotSupported;
}

namespace lumivex::mutoh {

namespace {

CMutoh::MUTOH_TYPE KindOf(int type) {
    return type == ::ImageFileType::kMutohMtf ? CMutoh::MUTOH_MTF : CMutoh::MUTOH_BIN;
}

}  // namespace

void RegisterMutohLibrary() {
    for (const int type : {::ImageFileType::kMutohMtf, ::ImageFileType::kMutohBin}) {
        const CMutoh::MUTOH_TYPE kind = KindOf(type);
        ImageFormatReader reader;
        reader.read = [kind](const ImageReadRequest& r) {
            return CMutoh::Read(r.manager, r.image, r.path, kind, r.window, r.caption);
        };
        reader.readHeader = [kind](const ImageReadRequest& r) {
            return CMutoh::ReadHeader(r.image, r.path, kind, r.window, r.caption);
        };
        reader.readViewImage = reader.read;
        ImageReaders::Register(type, std::move(reader));
    }
    // No writer goes into the front: CMutoh::Write cannot write either kind
    // yet, and without a writer the save dialog does not offer the Mutoh
    // types (a save by name still ends in the front's message for 17).
}

}  // namespace lumivex::mutoh
