// COrf on the camera-raw core.
#include "qoxorf/Orf.h"

#include "qorraw/CameraRawReader.h"

using namespace lumivex::raw;

int COrf::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int colorInfo,
               RawReadType rawType, CImage* dark, WindowHandle target, const char* caption) {
    return ReadCameraRaw(OrfKind(), manager, image, path, colorInfo, int(rawType), dark, target, caption);
}

int COrf::ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle target, const char* caption) {
    return ReadCameraRawHeader(OrfKind(), image, path, target, caption);
}

int COrf::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                        WindowHandle target, const char* caption) {
    return ReadCameraRawView(OrfKind(), manager, image, path, target, caption);
}

int COrf::IsReadable(const std::filesystem::path& path) { return IsCameraRawReadable(OrfKind(), path); }
