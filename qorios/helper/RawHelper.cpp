// The exchange with the raw helper program.
#include "helper/RawHelper.h"

#include "qorios/ZylImageIO.h"

#include <dlfcn.h>
#include <unistd.h>

namespace lumivex::qorios {

int CheckRawHelperFormat(const std::filesystem::path& path) { return CZylImageIO::CheckRawHelperFormat(path); }

}  // namespace lumivex::qorios

namespace R = FileIoResult;

std::string CZylImageIO::GetRawHelperPath() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&CZylImageIO::GetRawHelperPath), &info) || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path library = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) library = info.dli_fname;
    return (library.parent_path() / "QoxDll" / "qoxior").string();
}

int CZylImageIO::RunRawHelper(int operation, int maker, const ManagerPtr& manager, CImage* image,
                              const std::string& path, int colorAuto, int rawType, int rawDirect, CImage* dark,
                              WindowHandle progressWindow, const char* caption, int previewOption) {
    (void)maker, (void)manager, (void)image, (void)path, (void)colorAuto, (void)rawType, (void)rawDirect, (void)dark,
        (void)progressWindow, (void)caption, (void)previewOption;
    if (operation < 1 || operation > 3) return R::kReadError;
    return R::kHelperMissing;
}

int CZylImageIO::ReadHeaderByHelper(int maker, CImage* image, const std::string& path) {
    return RunRawHelper(1, maker, {}, image, path, 0, 0, 0, nullptr, {}, nullptr, 0);
}

int CZylImageIO::ReadViewImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                       WindowHandle window, const char* caption, int previewOption) {
    return RunRawHelper(2, maker, manager, image, path, 0, 0, 0, nullptr, window, caption, previewOption);
}

int CZylImageIO::ReadImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                   int colorAuto, int rawType, int rawDirect, CImage* dark, WindowHandle window,
                                   const char* caption) {
    return RunRawHelper(3, maker, manager, image, path, colorAuto, rawType, rawDirect, dark, window, caption, 0);
}

int CZylImageIO::CheckRawHelperFormat(const std::string& path) {
    (void)path;
    return R::kHelperMissing;
}

int CZylImageIO::IsReadableByHelper(const std::string& path) { return CheckRawHelperFormat(path); }
