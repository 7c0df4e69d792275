// The NEF previews: the JPEG of the chosen sub-directory, the first image of
// the TIFF, or the JPEG the first directory points at.
#include "qornef/Nef.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/TiffStructureReader.h"

#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorjpg/Jpeg.h"
#include "qortif/Tiff.h"

#include "platform/RandomAccessFile.h"

#include <unistd.h>

#include <algorithm>
#include <new>

namespace lumivex::nef {
namespace {

using namespace lumivex::raw;

// ReadPreviewImage records this label; when it was called from ReadViewImage, the label below
// replaces it afterwards.
constexpr const char* kViewFormatJpg = "Nikon NEF ビューイメージ(JPG)";
constexpr const char* kViewFormatTif = "Nikon NEF ビューイメージ(TIF)";

// Returns the first entry with the tag, or null. The pointer refers into `dir` and is good only
// while that directory exists unchanged.
const TiffEntry* Find(const TiffStructureReader::Directory& dir, std::uint16_t tag) {
    for (const TiffEntry& e : dir)
        if (e.tag == tag) return &e;
    return nullptr;
}

// Takes just the first directory of the chain that starts at `offset`. An empty directory, or one
// with an entry of tag 0, counts as unreadable, so callers get either nothing or a directory with
// entries.
std::optional<TiffStructureReader::Directory> DirectoryAt(TiffStructureReader& tiff, std::uint32_t offset) {
    auto chain = tiff.ReadDirectoryChain(offset);
    if (!chain || chain->empty() || chain->front().empty()) return std::nullopt;
    for (const TiffEntry& e : chain->front())
        if (e.tag == 0) return std::nullopt;
    // The move is spelled out because the directory is an element of `chain`, not a local of its
    // own, and would otherwise be copied.
    return std::move(chain->front());
}

// The JPEG an offset and a length entry of `dir` point at.
int JpegBytes(const TiffStructureReader::Directory& dir, const std::filesystem::path& path,
              std::vector<std::uint8_t>& out) {
    // In TIFF, tag 513 holds the offset of an embedded JPEG and 514 its length in bytes.
    const TiffEntry* at = Find(dir, 513);
    const TiffEntry* length = Find(dir, 514);
    if (!at || !length || length->value == 0) return kWrongFormat;
    RandomAccessFile file;
    if (!file.Open(path)) return kCannotOpen;
    // The offset is tested first so that the subtraction cannot wrap, and the two numbers are not
    // added, since a 32-bit sum could overflow. In a file of 1000 bytes, offset 900 with length
    // 200 fails because only 100 bytes remain. Testing before the allocation also bounds the
    // buffer by the file size.
    if (at->value >= file.Size() || length->value > file.Size() - at->value) return kWrongFormat;
    try {
        out.assign(length->value, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (file.ReadAt(at->value, out.data(), out.size()) != out.size()) return kWrongFormat;
    return kSuccess;
}

// A grey JPEG stands in all three planes of the preview.
int ToThreePlanes(const std::shared_ptr<CVmManager>& manager, CImage* image) {
    // Images with another number of planes are left as they are and count as success. The copying
    // below moves one byte per pixel, so a grey image has to hold 8-bit samples.
    if (image->GetPlanes() != 1) return kSuccess;
    const int w = image->GetWidth(), h = image->GetHeight();
    try {
        // The pixels are saved here because EmptyImage below discards the image before it is set
        // up again with three planes.
        std::vector<std::uint8_t> grey(std::size_t(w) * std::size_t(h));
        CVmImage* from = image->GetVmImage();
        for (int y = 0; y < h; ++y)
            std::copy_n(from->GetImageAdr(0, y, 0, false, false, nullptr), w, &grey[std::size_t(y) * std::size_t(w)]);
        image->EmptyImage();
        image->SetBitsPixel(DataTypeInt8);
        image->SetSigned(false);
        image->SetWidth(w);
        image->SetHeight(h);
        image->SetPlanes(3);
        if (!image->AllocImage(manager)) return kNoMemory;
        CVmImage* to = image->GetVmImage();
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < h; ++y)
                std::copy_n(&grey[std::size_t(y) * std::size_t(w)], w, to->GetImageAdr(0, y, p, false, false, nullptr));
    } catch (const std::bad_alloc&) {
        // Leaves an empty image behind instead of one with some planes filled.
        image->EmptyImage();
        return kNoMemory;
    } catch (const CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    return kSuccess;
}

// Asks the raw decoder for the dimensions only, without an image to fill. If that fails, the
// original size already in the image stays.
void OriginalSize(CImage* image, const std::filesystem::path& path) {
    int w = 0, h = 0;
    if (CDcRawImage::Read(nullptr, nullptr, path, {}, nullptr, 1, &w, &h) == kSuccess) {
        image->SetOrgWidth(w);
        image->SetOrgHeight(h);
    }
}

}  // namespace

// Works from tag 330, the TIFF list of sub-directory offsets. Nothing is returned when the file
// has no usable first directory or lists fewer than two sub-directories.
std::optional<std::uint32_t> CNef::PreviewDirectory(const std::filesystem::path& path) {
    auto tiff = TiffStructureReader::Open(path);
    if (!tiff || tiff->directories.empty() || tiff->directories.front().empty()) return std::nullopt;
    const auto& first = tiff->directories.front();
    for (const TiffEntry& e : first)
        if (e.tag == 0) return std::nullopt;
    const TiffEntry* subs = Find(first, 330);
    // TIFF keeps a single offset in the entry itself, while two or more stand elsewhere in the
    // file with the entry pointing at them. The reads below follow that pointer, so a count of 1
    // cannot go through them.
    if (!subs || subs->count <= 1) return std::nullopt;
    const auto firstOffset = tiff->ReadUInt32(subs->value);
    if (!firstOffset) return std::nullopt;
    // The search by type runs for exactly three sub-directories; with two, or with four, the first
    // one is taken.
    if (subs->count != 3) return firstOffset;
    int found = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Widened to 64 bits before adding, so an offset near the 32-bit limit does not wrap. An
        // offset that cannot be read ends the search with nothing, whereas a directory that cannot
        // be parsed is skipped.
        const auto at = tiff->ReadUInt32(std::uint64_t(subs->value) + 4 * i);
        if (!at) return std::nullopt;
        const auto dir = DirectoryAt(*tiff, *at);
        if (!dir) continue;
        const TiffEntry* type = Find(*dir, 254);
        // In tag 254 the value 1 marks a reduced-resolution image, and the second such directory
        // wins. Types 1, 0, 1 pick the third sub-directory; types 1, 0, 0 reach only one match and
        // fall back to the first.
        if (type && type->value == 1 && ++found == 2) return at;
    }
    return firstOffset;
}

int CNef::ReadPreviewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                           WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    {
        // PreviewDirectory answers nothing both for a file it cannot open and for one without
        // previews. This separate open tells the two apart in the returned code.
        RandomAccessFile probe;
        if (!probe.Open(path)) return kCannotOpen;
    }
    const auto chosen = PreviewDirectory(path);
    if (!chosen) return kWrongFormat;
    auto tiff = TiffStructureReader::Open(path);
    if (!tiff) return kWrongFormat;
    const auto dir = DirectoryAt(*tiff, *chosen);
    if (!dir) return kWrongFormat;
    std::vector<std::uint8_t> jpeg;
    if (const int rc = JpegBytes(*dir, path, jpeg); rc != kSuccess) return rc;
    int rc = CJpeg::ReadMemory(manager, image, jpeg.data(), jpeg.size(), progress, title);
    if (rc == kNoMemory) return kNoMemory;
    // Running out of memory keeps its own code; other decoder errors become kPreviewFailed.
    if (rc != kSuccess) return kPreviewFailed;
    // Comes before the levels because the loop below sets one for each plane the image has by
    // then, three for a JPEG that was grey.
    if ((rc = ToThreePlanes(manager, image)) != kSuccess) return rc;
    if (!image->AllocLevel()) return kNoMemory;
    for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, 255.0);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOwnLevel(true);
    image->SetSaveableFormat(true);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(kViewFormatJpg);
    image->SetSourceType(SourceTypeInt8);
    image->SetOrgPlanes(3);
    (void)ReadHeader(image, path, progress, title, 0);
    return kSuccess;
}

// Tries up to three sources in turn: the embedded preview if `embeddedPreview` is nonzero, the
// TIFF image, then the JPEG named in the first directory. Each successful way ends with
// OriginalSize, so the image carries the dimensions of the raw picture when the decoder can supply
// them.
int CNef::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path,
                        WindowHandle progress, const char* title, int embeddedPreview) {
    if (!image) return kCannotOpen;
    if (!CheckNef(path)) return kWrongFormat;
    if (embeddedPreview && ReadPreviewImage(manager, image, path, progress, title) == kSuccess) {
        OriginalSize(image, path);
        image->SetOrgFileFormat(kViewFormatTif);
        return kSuccess;
    }
    // A preview attempt that failed late may have left pixels or settings in the image, so it is
    // emptied before the next reader fills it.
    image->EmptyImage();
    const int tiffRc = CTiff::Read(manager, image, path, progress, title);
    if (tiffRc == kSuccess) {
        (void)ReadHeader(image, path, progress, title, 0);
        OriginalSize(image, path);
        return kSuccess;
    }
    auto tiff = TiffStructureReader::Open(path);
    // From here on a failure returns the code of the TIFF read, not the one of this last attempt.
    if (!tiff || tiff->directories.empty()) return tiffRc;
    std::vector<std::uint8_t> jpeg;
    if (JpegBytes(tiff->directories.front(), path, jpeg) != kSuccess) return tiffRc;
    image->EmptyImage();
    if (CJpeg::ReadMemory(manager, image, jpeg.data(), jpeg.size(), progress, title) != kSuccess) return tiffRc;
    image->SetOrgFileName(path);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    image->SetSourceType(SourceTypeInt8);
    (void)ReadHeader(image, path, progress, title, 0);
    OriginalSize(image, path);
    return kSuccess;
}

}  // namespace lumivex::nef
