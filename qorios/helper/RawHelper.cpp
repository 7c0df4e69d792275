#include "helper/RawHelper.h"

#include "qorios/ZylImageIO.h"

namespace lumivex::qorios {

int CheckRawHelperFormat(const std::filesystem::path& path) {
    (void)path;
    return FileIoResult::kHelperMissing;
}

}  // namespace lumivex::qorios
