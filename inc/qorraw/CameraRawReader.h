// The core the DNG, Pentax, Minolta and Olympus readers share: the read of
// the frame (open record, LibRaw's mosaic, the development step), the header
// read, the embedded preview and the readability check. A reader is the
// table of its names.
//
// The raw type travels as its number (0 COLOR, 1 GRAY, 2 RAW): the file
// front's read options name theirs with an enumeration of the same name as
// the frame's, and the front's side includes this header.
#pragma once

#include "qorraw/Export.h"

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <memory>

class CImage;
class CVmManager;

namespace lumivex::raw {

// What tells a reader's files apart before LibRaw looks at them.
enum class RawContainer : int {
    Dng,  // a TIFF with DNGVersion
    Pef,  // a TIFF whose maker is "PENTAX" or "RICOH"
    Mrw,  // starts "\0MRM"
    Orf,  // a TIFF of magic "RO" or "RS"
};

struct CameraRawKind {
    RawContainer container;
    const char* record;       // "open_dng"
    const char* section;      // "Dialog\LoadDng"
    const char* format;       // "DNG"
    const char* darkCaption;  // "DNG ダーク補正中..."
};

QORRAW_EXPORT const CameraRawKind& DngKind();
QORRAW_EXPORT const CameraRawKind& PefKind();
QORRAW_EXPORT const CameraRawKind& MrwKind();
QORRAW_EXPORT const CameraRawKind& OrfKind();

using ManagerPtr = std::shared_ptr<CVmManager>;

// Records the kind's open entry with color_info, raw_type and dark_image
// (only on success), reads the mosaic and develops it. A demosaiced (linear)
// DNG gives its three planes for COLOR and 17 otherwise; a raw type other
// than 0, 1 and 2 gives 5.
QORRAW_EXPORT int ReadCameraRaw(const CameraRawKind& kind, const ManagerPtr& manager, CImage* image,
                                const std::filesystem::path& path, int colorInfo, int rawType, CImage* dark,
                                msg::WindowHandle progress, const char* caption);
// The Exif cards and the raw size, no pixels.
QORRAW_EXPORT int ReadCameraRawHeader(const CameraRawKind& kind, CImage* image, const std::filesystem::path& path,
                                      msg::WindowHandle progress, const char* caption);
// The embedded preview: a JPEG decoded, an RGB bitmap as three 8-bit planes;
// 17 without one, 9 for a JPEG preview that does not decode.
QORRAW_EXPORT int ReadCameraRawView(const CameraRawKind& kind, const ManagerPtr& manager, CImage* image,
                                    const std::filesystem::path& path, msg::WindowHandle progress, const char* caption);
// 1 when the container is the kind's and LibRaw opens the file.
QORRAW_EXPORT int IsCameraRawReadable(const CameraRawKind& kind, const std::filesystem::path& path);
// The container check alone.
QORRAW_EXPORT bool IsCameraRawContainer(RawContainer container, const std::filesystem::path& path);

// Registers the reader of `type` (a file front type code) on the core with
// the kind's names: the options' colour choice, raw type and dark frame go
// to the read, the preview is the embedded one.
QORRAW_EXPORT void RegisterCameraRawReader(int type, const CameraRawKind& kind);

}  // namespace lumivex::raw
