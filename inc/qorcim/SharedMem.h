// Hand-over of a whole image (facts, display levels, header cards, camera
// metadata, processing history and pixels) between the program and a helper
// process that it starts for one request.
//
// The requesting side calls CreateFileMappings(withPixels), which creates
// three shared-memory objects under names that carry a new request id, and
// passes GetRequestId() to the helper (on its command line). The helper calls
// CreateFileMappings(withPixels, id), which opens the same objects. Each side
// writes before the other reads (process start and exit order them); both end
// with CloseMappingHandles. The requesting side owns the objects: its close
// removes the names and any pixel file the request left behind.
//
//   image facts  "/LUMIVEX_SHAREDMEM_IMAGE_<id>"    1192 bytes
//   header       "/LUMIVEX_SHAREDMEM_HEADER_<id>"   22432 bytes
//   pixels       "/LUMIVEX_SHAREDMEM_VMIMAGE_<id>"  300,120,000 bytes: up to
//                75,030,000 samples as 32-bit floats (8-bit, 16-bit and
//                float images; made only when pixels are handed over)
//
// Larger images, and every 32-bit integer and double image (whose samples a
// float cannot carry), go through the pixel file "~QO_VMIMAGE_<id>.tmp" in
// the private folder TempFolder(): the samples in their own type,
// little-endian, plane after plane, line after line, no header.
//
// Objects are created exclusively with mode 0600, opened only when they
// belong to this user and have their full size; the pixel file is created
// exclusively and never through a link. What the other side wrote is checked
// before use: sizes that do not fit the mapping or the file are refused.
//
// Every operation is static and returns 1 for success, 0 for failure; the
// state is process-wide and unguarded (one hand-over at a time, one thread).
// lumivex::CVmMemoryAllocationError from the pixel store passes to the
// caller.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class CImage;
class CVmManager;

class QORCIM_EXPORT CSharedMem {
public:
    enum class Mapping { Image, Header, Pixels };

    static constexpr std::int64_t IMAGE_BYTES = 1192;
    static constexpr std::int64_t HEADER_BYTES = 22432;
    static constexpr std::int64_t VMIMAGE_BYTES = 300120000;
    static constexpr std::int64_t MAX_MAPPED_PIXELS = VMIMAGE_BYTES / 4;
    static constexpr int HEADER_CARDS = 256;
    // Longest request id accepted from the other side.
    static constexpr std::size_t MAX_REQUEST_ID = 64;

    CSharedMem() = default;
    virtual ~CSharedMem();

    // Requesting side: a new request id, then the image-facts, header and
    // (withPixels != 0) pixel objects created under it. 0, with nothing left
    // open, when one cannot be made. An open hand-over is closed first.
    [[nodiscard]] static int CreateFileMappings(int withPixels);
    // Helper side: opens the objects of request `requestId` (letters and
    // digits, at most MAX_REQUEST_ID). 0 for another id or when an object is
    // missing, too small or not this user's.
    [[nodiscard]] static int CreateFileMappings(int withPixels, std::string_view requestId);
    // Closes the objects (image facts, header, pixels); on the requesting
    // side also removes their names and a pixel file left behind.
    static void CloseMappingHandles();

    // Writes the image's facts, header cards with its history block (built
    // on a copy: the image's header is not changed), camera metadata and,
    // with withPixels, its pixels. 0 when the cards with the history block
    // number more than HEADER_CARDS (nothing is then written), when the
    // image has no pixels of a known type though pixels were asked for, or
    // when memory for the pixels cannot be had.
    [[nodiscard]] static int WriteSharedMemory(CImage* image, int withPixels);
    // Sets the image's facts, header, history and camera metadata from the
    // objects and, with withPixels, allocates it under `manager` and fills
    // its pixels. Facts that describe no valid image (negative sizes; with
    // pixels an unknown type, an empty size or one whose bytes overflow) are
    // refused before the image is touched.
    [[nodiscard]] static int ReadSharedMemory(const std::shared_ptr<CVmManager>& manager, CImage* image,
                                              int withPixels);
    // The pixel file alone. The write replaces a file of the same request;
    // a failed write removes the file. The read checks the file's size
    // against the image's facts before allocating, removes the file after a
    // complete read and leaves it after a failed one.
    [[nodiscard]] static int WriteSharedFile(CImage* image);
    [[nodiscard]] static int ReadSharedFile(const std::shared_ptr<CVmManager>& manager, CImage* image);

    // The open request's id; empty when nothing is open.
    static std::string GetRequestId();
    // The pixel file of the open request; empty when nothing is open.
    static std::filesystem::path GetTempFilePath();
    // The shared-memory name of an object of a request ("/..." as shm_open
    // takes it).
    static std::string MappingName(Mapping mapping, std::string_view requestId);
    // The folder of pixel files: "lumivex/handover" below $XDG_CACHE_HOME,
    // else $XDG_RUNTIME_DIR, else ~/.cache (absolute values only).
    static std::filesystem::path TempFolder();
    static bool IsValidRequestId(std::string_view requestId);
};
