// The Nikon NEF reader (library qornef): the file developed in the camera's
// colours, or its mosaic through the general decoder and our development;
// the FITS-style header cards, the header-only read and the previews.
//
// Three interfaces stand where the camera maker's Windows-only libraries
// were: NikonDevelopBackend develops a file to 16-bit RGB, NikonWbSource
// gives the as-shot white balance and NikonItemSource answers the metadata
// items the header cards are written from. The members without a source
// argument use the LibRaw and Exif backed ones (DefaultSources). No read
// changes the process's current folder.
//
// Format text "Nikon NEF", settings section "Dialog\\LoadNef", history record
// "open_nikon" with color_info, raw_type and dark_image. Every member returns
// a file I/O result code unless its comment says otherwise.
#pragma once

#include "qornef/Export.h"

#include "qorraw/RawFrame.h"

#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CImage;
class CVmManager;
enum class BayerCFA : std::int32_t;

namespace lumivex::nef {

// A file developed to 16-bit RGB: rows top to bottom, R, G, B per pixel.
struct NikonDeveloped {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> rgb;
};

class QORNEF_EXPORT NikonDevelopBackend {
public:
    virtual ~NikonDevelopBackend();
    // 0 with `out` filled; 6 when the image cannot be had; 4 otherwise.
    virtual int Develop(const std::filesystem::path& path, NikonDeveloped& out) = 0;
};

class QORNEF_EXPORT NikonWbSource {
public:
    virtual ~NikonWbSource();
    // 0 with red, blue, green 1, green 2 in `gains`; non-zero otherwise.
    virtual int Gains(const std::filesystem::path& path, double gains[4]) = 0;
};

// One item's value as the item's rendering needs it.
struct NikonItemValue {
    // An integer item: its value is `number` (no data).
    bool integer = false;
    std::int64_t number = 0;
    std::string text;
    // Real values (resolutions, bias, focal length, the GPS triples), the
    // counted values of the bit depth (count first), the date's six fields.
    std::vector<double> values;
    std::vector<std::uint8_t> bytes;
};

class QORNEF_EXPORT NikonItemSource {
public:
    virtual ~NikonItemSource();
    // 0 with the file open for Items and Value; 4 otherwise.
    virtual int Open(const std::filesystem::path& path) = 0;
    virtual void Close() = 0;
    // The ids of the items the open file answers; none for a failed call.
    virtual std::optional<std::vector<std::uint32_t>> Items() = 0;
    // None for a failed call (no such item, or no file open).
    virtual std::optional<NikonItemValue> Value(std::uint32_t id) = 0;
    // The width and height of the developed image.
    virtual std::optional<std::pair<int, int>> DevelopedSize() = 0;
};

// The LibRaw and Exif backed sources the reads use (one set per process,
// stateless between calls).
struct NefSources {
    NikonDevelopBackend* develop = nullptr;
    NikonWbSource* whiteBalance = nullptr;
    NikonItemSource* items = nullptr;
};
QORNEF_EXPORT NefSources DefaultSources();
// A new item source over the file's Exif directories, its Nikon maker note
// (the camera settings, items 0x80004 to 0x8009D) and LibRaw.
QORNEF_EXPORT std::unique_ptr<NikonItemSource> MakeExifItemSource();

// The item table: the name of a known id (nullptr otherwise).
QORNEF_EXPORT const char* ItemName(std::uint32_t id) noexcept;
// The English value text of an item (at most 79 characters; blank for an
// item without a rendering or a value outside its enumeration).
QORNEF_EXPORT std::string ItemText(std::uint32_t id, const NikonItemValue& value);
// The white-balance item's text for the header's light source.
QORNEF_EXPORT std::string LightSourceText(std::int64_t value);
// The ids of the 52-row item table, in its order.
QORNEF_EXPORT const std::vector<std::uint32_t>& ItemIds();

class QORNEF_EXPORT CNef {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    [[nodiscard]] static int Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                  int colorInfo, RawReadType rawType, CImage* dark, WindowHandle progress = {},
                                  const char* title = nullptr);
    [[nodiscard]] static int Read(const NefSources& sources, const ManagerPtr& manager, CImage* image,
                                  const std::filesystem::path& path, int colorInfo, RawReadType rawType, CImage* dark,
                                  WindowHandle progress = {}, const char* title = nullptr);
    // The camera-colour path: 0, 4 or 6.
    [[nodiscard]] static int ReadNef(const NefSources& sources, const ManagerPtr& manager, CImage* image,
                                     const std::filesystem::path& path, RawReadType rawType, WindowHandle progress = {},
                                     const char* title = nullptr);
    // The general-decoder path.
    [[nodiscard]] static int ReadRaw(const NefSources& sources, const ManagerPtr& manager, CImage* image,
                                     const std::filesystem::path& path, int colorInfo, RawReadType rawType,
                                     CImage* dark, WindowHandle progress = {}, const char* title = nullptr);
    // Non-zero: accepted ("CheckNef" of "Dialog\\LoadNef", default off,
    // accepts every file unopened).
    static int CheckNef(const std::filesystem::path& path);
    // 1 with the gains in the pattern's cell order; 0 with 1, 1, 1, 1.
    static int GetWBGain(const std::filesystem::path& path, BayerCFA pattern, double gains[4]);
    static int GetWBGain(NikonWbSource& source, const std::filesystem::path& path, BayerCFA pattern, double gains[4]);

    // 0 or 4.
    static int MakeRequiredHeader(CImage* image, const std::filesystem::path& path, int updateSize);
    static int MakeRequiredHeader(NikonItemSource& items, CImage* image, const std::filesystem::path& path,
                                  int updateSize);
    // Pads the card to 80 characters and adds it.
    static void AddFitsHeader(CImage* image, const std::string& card);

    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle progress = {},
                                        const char* title = nullptr, int originalSize = 1);
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                                           WindowHandle progress = {}, const char* title = nullptr,
                                           int embeddedPreview = 1);
    // The JPEG preview of the chosen sub-directory: 0, 3, 6, 9 or 17.
    [[nodiscard]] static int ReadPreviewImage(const ManagerPtr& manager, CImage* image,
                                              const std::filesystem::path& path, WindowHandle progress = {},
                                              const char* title = nullptr);
    // 1 when the check accepts the file and LibRaw opens it.
    static int IsReadable(const std::filesystem::path& path);

    // The sub-directory whose JPEG is the preview: of exactly three, the
    // second of subfile type 1 (else the first); of any other count above
    // one, the first. None for a file without one.
    static std::optional<std::uint32_t> PreviewDirectory(const std::filesystem::path& path);
};

// The file front's registration is in "qornef/NefLibrary.h".

}  // namespace lumivex::nef
