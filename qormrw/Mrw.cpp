// CMrw on the camera-raw core.
#include "qormrw/Mrw.h"
#include "qormrw/MrwLibrary.h"

#include "qorraw/CameraRawReader.h"

using namespace lumivex::raw;

// Forwards the full read, the header-only read, the view read and the readability check to the
// shared camera-raw functions, passing MrwKind() each time as the argument that selects this
// format. Nothing is stored between calls, and result codes go back to the caller unchanged.
int CMrw::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
               RawReadType rawType, CImage* dark, WindowHandle target, const char* caption) {
    return ReadCameraRaw(MrwKind(), manager, image, path, colorInfo, int(rawType), dark, target, caption);
}

int CMrw::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target, const char* caption) {
    return ReadCameraRawHeader(MrwKind(), image, path, target, caption);
}

int CMrw::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                        WindowHandle target, const char* caption) {
    return ReadCameraRawView(MrwKind(), manager, image, path, target, caption);
}

int CMrw::IsReadable(const std::filesystem::path& path) { return IsCameraRawReadable(MrwKind(), path); }

namespace lumivex::mrw {

// Files the same kind under type 20, the number by which the front looks the reader up.
void RegisterMrwLibrary() { RegisterCameraRawReader(20, MrwKind()); }

}  // namespace lumivex::mrw
