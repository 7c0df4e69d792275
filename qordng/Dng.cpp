// CDng on the camera-raw core.
#include "qordng/Dng.h"
#include "qordng/DngLibrary.h"

#include "qorraw/CameraRawReader.h"

using namespace lumivex::raw;

// The enum goes to the core as a plain int, and DngKind() tells the shared reader which format it
// serves.
int CDng::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
               RawReadType rawType, CImage* dark, WindowHandle target, const char* caption) {
    return ReadCameraRaw(DngKind(), manager, image, path, colorInfo, int(rawType), dark, target, caption);
}

int CDng::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target, const char* caption) {
    return ReadCameraRawHeader(DngKind(), image, path, target, caption);
}

int CDng::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                        WindowHandle target, const char* caption) {
    return ReadCameraRawView(DngKind(), manager, image, path, target, caption);
}

// Gives 1 or 0 by the file's content, not its extension: a DNG renamed to .mrw still counts.
int CDng::IsReadable(const std::filesystem::path& path) { return IsCameraRawReadable(DngKind(), path); }

namespace lumivex::dng {

// 22 is the type number that ImageReaders::Get takes for this reader, so this must run before such
// a lookup.
void RegisterDngLibrary() { RegisterCameraRawReader(22, DngKind()); }

}  // namespace lumivex::dng
