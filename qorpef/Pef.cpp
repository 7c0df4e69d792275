// CPef on the camera-raw core.
#include "qorpef/Pef.h"
#include "qorpef/PefLibrary.h"

#include "qorraw/CameraRawReader.h"

using namespace lumivex::raw;

// Forwards the calls to the shared camera-raw functions, which do the reading and whose int codes
// come back unchanged. PefKind() goes in as the first argument and is what sets these calls apart
// from those for another raw format.
int CPef::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
               RawReadType rawType, CImage* dark, WindowHandle target, const char* caption) {
    return ReadCameraRaw(PefKind(), manager, image, path, colorInfo, int(rawType), dark, target, caption);
}

int CPef::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target, const char* caption) {
    return ReadCameraRawHeader(PefKind(), image, path, target, caption);
}

int CPef::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                        WindowHandle target, const char* caption) {
    return ReadCameraRawView(PefKind(), manager, image, path, target, caption);
}

int CPef::IsReadable(const std::filesystem::path& path) { return IsCameraRawReadable(PefKind(), path); }

namespace lumivex::pef {

// Registers under 19 the same kind that the CPef calls pass, so both routes must keep using
// PefKind().
void RegisterPefLibrary() { RegisterCameraRawReader(19, PefKind()); }

}  // namespace lumivex::pef
