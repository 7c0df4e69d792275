// The image hand-over between the program and its helper processes.
#include "qorcim/SharedMem.h"

#include "qorcim/PasteKernels.h"
#include "qorcim/TypedKernels.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/StoredHistory.h"
#include "qorcim/ZylImageProcHistory.h"
#include "SharedMemObjects.h"
#include "platform/ImageBytes.h"
#include "platform/Utf16Text.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The layouts are the little-endian contract of both ends.
static_assert(std::endian::native == std::endian::little);

namespace {

using lumivex::sharedmem::MappedView;
using lumivex::sharedmem::SharedMemoryObject;

// Image facts, laid out as the image-facts object holds them.
struct ImageFacts {
    std::int32_t bits;
    std::int32_t isSigned;
    std::int32_t width;
    std::int32_t height;
    std::int32_t planes;
    // Fills bytes 20 to 23 after five 32-bit fields, so that bscale starts at 24, a multiple of 8.
    std::int32_t unused0;
    double bscale;
    double bzero;
    double levelMin[3];
    double levelMax[3];
    double levelGamma[3];
    std::int32_t ownLevel;
    std::int32_t saveableFormat;
    std::int32_t saveableFile;
    // Each text field takes 512 bytes: this one starts at 124, the next at 636, and sourceType
    // follows at 1148.
    char16_t orgFileName[256];
    char16_t orgFileFormat[256];
    std::int32_t sourceType;
    std::int32_t orgPlanes;
    std::int32_t orgBayer;
    std::int32_t orgHoneyComb;
    std::int32_t orgDevelopment;
    std::int32_t orgWidth;
    std::int32_t orgHeight;
    std::int32_t bayer;
    std::int32_t honeyComb;
    std::int32_t development;
    // Brings the size from 1188 to 1192, a multiple of 8, without hidden padding at the end.
    std::int32_t unused1;
};
// Both processes read these bytes by position, so a field that is moved, added or resized has to
// change on both sides together. These checks stop the build when an offset shifts.
static_assert(offsetof(ImageFacts, bscale) == 24 && offsetof(ImageFacts, levelMin) == 40 &&
              offsetof(ImageFacts, levelMax) == 64 && offsetof(ImageFacts, levelGamma) == 88 &&
              offsetof(ImageFacts, ownLevel) == 112 && offsetof(ImageFacts, orgFileName) == 124 &&
              offsetof(ImageFacts, orgFileFormat) == 636 && offsetof(ImageFacts, sourceType) == 1148 &&
              offsetof(ImageFacts, orgHeight) == 1172 && offsetof(ImageFacts, development) == 1184);
static_assert(sizeof(ImageFacts) == CSharedMem::IMAGE_BYTES);

// A slot is 80 characters of card text and a closing zero.
constexpr std::size_t kCardSlot = 81;

// Header cards and camera metadata, laid out as the header object holds them.
struct HeaderFacts {
    // 256 slots of 81 bytes end at 20736, which is where exposure begins.
    char cards[CSharedMem::HEADER_CARDS][kCardSlot];
    // Rational values are stored as numerator, then denominator; fnumber and focalLength follow
    // the same order.
    double exposure[2];
    double fnumber[2];
    std::uint16_t iso;
    char16_t lightSource[256];
    // lightSource ends at 21282; these six bytes bring focalLength to 21288, a multiple of 8.
    char unused0[6];
    double focalLength[2];
    char16_t cameraMaker[256];
    char16_t cameraModel[256];
    std::int32_t wbShootingGain;
    std::int32_t unused1;
    double gainBayer[4];
    double gainHoneyComb[8];
};
static_assert(offsetof(HeaderFacts, exposure) == 20736 && offsetof(HeaderFacts, fnumber) == 20752 &&
              offsetof(HeaderFacts, iso) == 20768 && offsetof(HeaderFacts, lightSource) == 20770 &&
              offsetof(HeaderFacts, focalLength) == 21288 && offsetof(HeaderFacts, cameraMaker) == 21304 &&
              offsetof(HeaderFacts, cameraModel) == 21816 && offsetof(HeaderFacts, wbShootingGain) == 22328 &&
              offsetof(HeaderFacts, gainBayer) == 22336 && offsetof(HeaderFacts, gainHoneyComb) == 22368);
static_assert(sizeof(HeaderFacts) == CSharedMem::HEADER_BYTES);

// The process's hand-over.
struct State {
    // An open hand-over has a request id and both the image and header objects. The pixels object
    // is null when it was opened without pixels, and tempFile is empty when no folder was found.
    // The owner is the process that created the objects, and it removes a leftover pixel file on
    // closing.
    std::string requestId;
    bool owner = false;
    std::unique_ptr<SharedMemoryObject> image;
    std::unique_ptr<SharedMemoryObject> header;
    std::unique_ptr<SharedMemoryObject> pixels;
    std::filesystem::path tempFile;
};

// There is one hand-over for the whole process, shared by the static calls below; opening another
// closes the one before.
State& GetState() {
    static State state;
    return state;
}

// UTF-8 text into a zero-terminated UTF-16 field of 256 units: at most 255
// units, never the first half of a surrogate pair alone.
void PutText16(char16_t (&field)[256], const std::string& text) {
    const std::u16string u = lumivex::text::utf8_to_utf16(text);
    std::size_t n = std::min<std::size_t>(u.size(), 255);
    // With 300 units and a high surrogate at index 254, n drops from 255 to 254, so the pair is
    // left out whole. Text that fits is not shortened.
    if (n < u.size() && n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
    std::copy_n(u.data(), n, field);
    field[n] = 0;
}

// A field written by the other side: up to its first zero, 255 units when
// it holds none.
std::string GetText16(const char16_t (&field)[256]) {
    const char16_t* end = std::find(field, field + 255, u'\0');
    return lumivex::text::utf16_to_utf8(std::u16string_view(field, static_cast<std::size_t>(end - field)));
}

// A size of zero bytes per pixel marks a type that cannot be carried with pixels.
bool KnownType(std::int32_t bits) { return CImage::BytesPerPixel(static_cast<ImageDataType>(bits)) != 0; }

// 32-bit integer and double samples do not fit a float: they travel in the
// file, as every image too large for the mapping does.
bool UsesFile(std::int32_t bits, std::int64_t pixels) {
    // Writer and reader each call this with the type and pixel count of the same image, and must
    // reach the same answer: otherwise one would fill the mapping while the other looks for a
    // file.
    return bits == DataTypeInt32 || bits == DataTypeReal64 || pixels > CSharedMem::MAX_MAPPED_PIXELS;
}

// Copies one plane through the paste kernel with no shift. Both sides must be dense blocks of
// width times height floats, since the buffers are built without strides of their own. A nonzero
// kernel result becomes false.
bool PastePlane(const float* src, float* dst, std::int64_t width, std::int64_t height) {
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    Halide::Runtime::Buffer<const float, 2> in(src, w, h);
    Halide::Runtime::Buffer<float, 2> out(dst, w, h);
    return lumivex::kernels::cim::paste_float(in.raw_buffer(), 0, w, 0, h, 0, 0, out.raw_buffer()) == 0;
}

// Truncation toward zero to 32 bits as the processor does it: NaN and values
// outside the range give the lowest value.
std::int32_t TruncateToInt32(float v) noexcept {
    // The test is written as a negation so that NaN, which fails every ordered comparison, also
    // takes this branch. The cast below would be undefined for such values.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The shape of the image's pixel store, which must match its description.
bool StoreShape(const CImage& image, std::int64_t* width, std::int64_t* height, std::int64_t* planes) {
    const CVmImage* vm = image.GetVmImage();
    // The outputs are set only on success, so callers must not use them after false.
    if (!vm || !KnownType(image.GetBitsPixel())) return false;
    // The pixel loops take their bounds from this shape and their sample size from the image's
    // type; a store that disagreed would be addressed outside its lines.
    if (vm->GetWidth() != image.GetWidth() || vm->GetHeight() != image.GetHeight() ||
        vm->GetPlanes() != image.GetPlanes() || vm->GetBytesPixel() != image.GetBytesPixel())
        return false;
    *width = vm->GetWidth();
    *height = vm->GetHeight();
    *planes = vm->GetPlanes();
    return true;
}

// Fields not assigned here, such as the unused ones, keep what the caller put into f.
void WriteFacts(const CImage& image, ImageFacts& f) {
    f.bits = image.GetBitsPixel();
    f.isSigned = image.IsSigned() ? 1 : 0;
    f.width = image.GetWidth();
    f.height = image.GetHeight();
    f.planes = image.GetPlanes();
    f.bscale = image.GetBscale();
    f.bzero = image.GetBzero();
    // Three planes' levels fit; the rest are the reader's defaults.
    const int levels = std::clamp(image.GetPlanes(), 0, 3);
    // An image with one plane fills index 0 only, and a level list shorter than the plane count
    // leaves the remaining entries as they were.
    for (int p = 0; p < levels; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (i < image.GetLevelMin().size()) f.levelMin[p] = image.GetLevelMin()[i];
        if (i < image.GetLevelMax().size()) f.levelMax[p] = image.GetLevelMax()[i];
        if (i < image.GetLevelGamma().size()) f.levelGamma[p] = image.GetLevelGamma()[i];
    }
    f.ownLevel = image.HasOwnLevel() ? 1 : 0;
    f.saveableFormat = image.IsSaveableFormat() ? 1 : 0;
    f.saveableFile = image.IsSaveableFile() ? 1 : 0;
    PutText16(f.orgFileName, image.GetOrgFileName());
    PutText16(f.orgFileFormat, image.GetOrgFileFormat());
    f.sourceType = image.GetSourceType();
    f.orgPlanes = image.GetOrgPlanes();
    f.orgBayer = image.IsOrgBayerImage() ? 1 : 0;
    f.orgHoneyComb = image.IsOrgHoneyCombImage() ? 1 : 0;
    f.orgDevelopment = image.IsOrgDevelopmentImage() ? 1 : 0;
    f.orgWidth = image.GetOrgWidth();
    f.orgHeight = image.GetOrgHeight();
    f.bayer = image.IsBayerImage() ? 1 : 0;
    f.honeyComb = image.IsHoneyCombImage() ? 1 : 0;
    f.development = image.IsDevelopmentImage() ? 1 : 0;
}

// Puts the description into the image but allocates nothing. Type and dimensions have to be in
// place before AllocImage, which is given only the manager.
void ApplyFacts(const ImageFacts& f, CImage& image) {
    image.SetBitsPixel(static_cast<ImageDataType>(f.bits));
    image.SetSigned(f.isSigned != 0);
    image.SetWidth(f.width);
    image.SetHeight(f.height);
    image.SetPlanes(f.planes);
    image.SetBscale(f.bscale);
    image.SetBzero(f.bzero);
    // Two planes set levels 0 and 1; five planes set 0 to 2, and the image keeps its own levels
    // for the other two.
    for (int p = 0; p < std::min(f.planes, 3); ++p) image.SetLevel(p, f.levelMin[p], f.levelMax[p], f.levelGamma[p]);
    image.SetOwnLevel(f.ownLevel != 0);
    image.SetSaveableFormat(f.saveableFormat != 0);
    image.SetSaveableFile(f.saveableFile != 0);
    image.SetOrgFileName(GetText16(f.orgFileName));
    image.SetOrgFileFormat(GetText16(f.orgFileFormat));
    image.SetSourceType(static_cast<ImageSourceType>(f.sourceType));
    image.SetOrgPlanes(f.orgPlanes);
    image.SetOrgBayerImage(f.orgBayer != 0);
    image.SetOrgHoneyCombImage(f.orgHoneyComb != 0);
    image.SetOrgDevelopmentImage(f.orgDevelopment != 0);
    image.SetOrgWidth(f.orgWidth);
    image.SetOrgHeight(f.orgHeight);
    image.SetBayerImage(f.bayer != 0);
    image.SetHoneyCombImage(f.honeyComb != 0);
    image.SetDevelopmentImage(f.development != 0);
}

void WriteHeader(const CHeader& header, HeaderFacts& h) {
    // A zero first byte marks an empty slot. The buffer may still hold the cards of an earlier
    // write, and without this a shorter header would be followed by old cards.
    for (auto& slot : h.cards) slot[0] = 0;
    // The count must not exceed the number of slots; WriteSharedMemory refuses larger headers
    // before it calls this.
    for (int i = 0; i < header.GetCount(); ++i) {
        const std::string card = header.GetAt(i);
        // A card of 95 bytes keeps its first 80, with the zero at index 80.
        const std::size_t n = std::min(card.size(), kCardSlot - 1);
        std::memcpy(h.cards[i], card.data(), n);
        h.cards[i][n] = 0;
    }
    tagFRational r;
    header.GetExposureShutterSpeed(&r);
    h.exposure[0] = r.numerator;
    h.exposure[1] = r.denominator;
    header.GetExposureFNumber(&r);
    h.fnumber[0] = r.numerator;
    h.fnumber[1] = r.denominator;
    header.GetFocalLength(&r);
    h.focalLength[0] = r.numerator;
    h.focalLength[1] = r.denominator;
    h.iso = header.GetISO();
    PutText16(h.lightSource, header.GetLightSource());
    PutText16(h.cameraMaker, header.GetCameraMaker());
    PutText16(h.cameraModel, header.GetCameraModel());
    h.wbShootingGain = header.IsWBShootingGain();
    header.GetWBShootingGainBayer(h.gainBayer);
    header.GetWBShootingGainHoneyComb(h.gainHoneyComb);
}

// Adds the cards to those the header already holds, then sets the camera values. Nothing is
// cleared first.
void ApplyHeader(const HeaderFacts& h, CHeader& header) {
    for (const auto& slot : h.cards) {
        // The first empty slot ends the list, so cards have to be stored without gaps.
        if (slot[0] == 0) break;
        // The bound of 80 keeps the read inside the slot even when the other side left no closing
        // zero.
        header.Add(std::string(slot, strnlen(slot, kCardSlot - 1)));
    }
    header.SetExposureShutterSpeed(tagFRational{h.exposure[0], h.exposure[1]});
    header.SetExposureFNumber(tagFRational{h.fnumber[0], h.fnumber[1]});
    header.SetFocalLength(tagFRational{h.focalLength[0], h.focalLength[1]});
    header.SetISO(h.iso);
    header.SetLightSource(GetText16(h.lightSource));
    header.SetCameraMaker(GetText16(h.cameraMaker));
    header.SetCameraModel(GetText16(h.cameraModel));
    header.SetWBShootingGain(h.wbShootingGain);
    header.SetWBShootingGainBayer(h.gainBayer);
    header.SetWBShootingGainHoneyComb(h.gainHoneyComb);
}

// The latest history block of the cards becomes the image's history by the
// rule of every stored history, the image in hand standing for its result,
// and leaves the cards, which only carried it across.
void RestoreHistory(CImage& image) {
    // An image made without a history gets one only for a history it is given.
    const bool made = !image.History();
    // The history object has to exist before the restore can fill it. The flag remembers that it
    // was made here, so that a failed restore takes it away again and the image is left without
    // one, as before.
    if (made) image.History() = lumivex::ZylImageProcHistory::create(nullptr);
    if (!lumivex::RestoreStoredHistory(image, {lumivex::StoredHistoryRestore::Result::ImageInHand, {}, false})) {
        if (made) image.History().reset();
        return;
    }
    if (const auto node = image.HistoryNode()) image.GetHeader()->CleanupHistoryForLumivex({node->uuid()});
}

// Stores the samples as floats, plane after plane and row after row without gaps. In an image of
// 100 by 50, the sample at x 3, y 2, plane 1 goes to index 5000 + 200 + 3 = 5203. The caller must
// have reserved room for the whole image.
bool WritePixelsToMapping(CImage& image, float* out) {
    std::int64_t width = 0, height = 0, planes = 0;
    if (!StoreShape(image, &width, &height, &planes)) return false;
    CVmImage& vm = *image.GetVmImage();
    // Under the fixed-size policy a plane is not treated as one block of memory, so an address is
    // asked for line by line. Other policies let a kernel take the plane from its first address.
    const bool wholePlanes = image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
    const std::int64_t planeSize = width * height;
    for (std::int64_t p = 0; p < planes; ++p) {
        float* plane = out + p * planeSize;
        switch (image.GetBitsPixel()) {
            case DataTypeReal32:
                if (wholePlanes) {
                    // The fourth argument is true where samples are taken from the store and false
                    // where they are filled in, here and in the functions below.
                    const auto* src = reinterpret_cast<const float*>(vm.GetImageAdr(0, 0, p, true, false));
                    if (!PastePlane(src, plane, width, height)) return false;
                } else {
                    for (std::int64_t y = 0; y < height; ++y)
                        std::memcpy(plane + y * width, vm.GetImageAdr(0, y, p, true, false),
                                    static_cast<std::size_t>(width) * sizeof(float));
                }
                break;
            case DataTypeInt16:
                // The bit pattern as unsigned 16 bits, whatever the signed
                // flag: the reader keeps the low 16 bits of the value.
                if (wholePlanes) {
                    using namespace lumivex::kernels::cim;
                    // A signed -1 travels as 65535.0 and comes back as the same 16 bits. A float
                    // holds every 16-bit integer exactly, so nothing is rounded.
                    const ConstPlane in{vm.GetImageAdr(0, 0, p, true, false), KernelType::UInt16, width, height};
                    const MutablePlane dst{plane, KernelType::Float, width, height};
                    if (StaticCast(in, dst) != 0) return false;
                } else {
                    for (std::int64_t y = 0; y < height; ++y) {
                        const std::uint8_t* line = vm.GetImageAdr(0, y, p, true, false);
                        for (std::int64_t x = 0; x < width; ++x) {
                            std::uint16_t v;
                            // Copying the two bytes avoids reading a 16-bit object through a byte
                            // pointer, which need not be aligned for it.
                            std::memcpy(&v, line + 2 * x, 2);
                            plane[y * width + x] = static_cast<float>(v);
                        }
                    }
                }
                break;
            case DataTypeInt8:
                for (std::int64_t y = 0; y < height; ++y) {
                    const std::uint8_t* line = vm.GetImageAdr(0, y, p, true, false);
                    for (std::int64_t x = 0; x < width; ++x) plane[y * width + x] = static_cast<float>(line[x]);
                }
                break;
            // 32-bit integers and doubles end here too; WriteSharedMemory has already sent those
            // to the file.
            default: return false;
        }
    }
    return true;
}

// The counterpart of WritePixelsToMapping, with the same sample order. The image must already have
// its store, and the input must hold a float for each of its samples.
bool ReadPixelsFromMapping(CImage& image, const float* in) {
    std::int64_t width = 0, height = 0, planes = 0;
    if (!StoreShape(image, &width, &height, &planes)) return false;
    CVmImage& vm = *image.GetVmImage();
    const bool wholePlanes = image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
    const std::int64_t planeSize = width * height;
    for (std::int64_t p = 0; p < planes; ++p) {
        const float* plane = in + p * planeSize;
        switch (image.GetBitsPixel()) {
            case DataTypeReal32:
                if (wholePlanes) {
                    auto* dst = reinterpret_cast<float*>(vm.GetImageAdr(0, 0, p, false, false));
                    if (!PastePlane(plane, dst, width, height)) return false;
                } else {
                    for (std::int64_t y = 0; y < height; ++y)
                        std::memcpy(vm.GetImageAdr(0, y, p, false, false), plane + y * width,
                                    static_cast<std::size_t>(width) * sizeof(float));
                }
                break;
            case DataTypeInt16:
                for (std::int64_t y = 0; y < height; ++y) {
                    std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
                    for (std::int64_t x = 0; x < width; ++x) {
                        // The value is cut to an integer first and then to its low 16 bits:
                        // 70000.0 gives 4464, -1.5 gives 65535, and NaN gives 0.
                        const auto v = static_cast<std::uint16_t>(TruncateToInt32(plane[y * width + x]));
                        std::memcpy(line + 2 * x, &v, 2);
                    }
                }
                break;
            case DataTypeInt8:
                for (std::int64_t y = 0; y < height; ++y) {
                    std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
                    // The same cut to 8 bits: 300.0 gives 44 and -1.0 gives 255.
                    for (std::int64_t x = 0; x < width; ++x)
                        line[x] = static_cast<std::uint8_t>(TruncateToInt32(plane[y * width + x]));
                }
                break;
            default: return false;
        }
    }
    return true;
}

// A stdio stream over a descriptor with a large buffer; closed on
// destruction unless released.
class FileStream {
public:
    // Takes over the descriptor, including when no stream can be made from it: it is then closed
    // here. A failed open may be passed straight in, as a negative descriptor gives an empty
    // stream.
    FileStream(int fd, const char* mode) : file_(fd >= 0 ? fdopen(fd, mode) : nullptr) {
        if (fd >= 0 && !file_) close(fd);
        // The buffer of 1 MiB has to be set before the first read or write on the stream.
        if (file_) setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 20);
    }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() {
        // A failure while flushing is lost here, so a writer has to call Close and look at its
        // result.
        if (file_) std::fclose(file_);
    }
    std::FILE* get() const noexcept { return file_; }
    // Flushes and closes; false when anything failed.
    bool Close() {
        std::FILE* f = file_;
        // Cleared before closing, so that the destructor does not close the stream a second time.
        // Another Close then returns false.
        file_ = nullptr;
        return f && std::fclose(f) == 0;
    }

private:
    std::FILE* file_;
};

}  // namespace

// The hand-over belongs to the process state, not to an object of this class; CloseMappingHandles
// ends it.
CSharedMem::~CSharedMem() = default;

// Both sides derive the names from the request id alone: the id ab12 gives
// /LUMIVEX_SHAREDMEM_HEADER_ab12 for the header.
std::string CSharedMem::MappingName(Mapping mapping, std::string_view requestId) {
    const char* base = mapping == Mapping::Image    ? "/LUMIVEX_SHAREDMEM_IMAGE_"
                       : mapping == Mapping::Header ? "/LUMIVEX_SHAREDMEM_HEADER_"
                                                    : "/LUMIVEX_SHAREDMEM_VMIMAGE_";
    return std::string(base).append(requestId);
}

// The id becomes part of object names and of a file name, so separators and dots are refused.
// Plain character ranges keep the result independent of the locale.
bool CSharedMem::IsValidRequestId(std::string_view requestId) {
    if (requestId.empty() || requestId.size() > MAX_REQUEST_ID) return false;
    return std::all_of(requestId.begin(), requestId.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Takes the first variable that holds an absolute path; unset, empty and relative values are
// passed over. With XDG_CACHE_HOME set to /data/cache the result is /data/cache/lumivex/handover.
// Both processes need the same settings to meet in one folder. An empty result rules out the file
// route.
std::filesystem::path CSharedMem::TempFolder() {
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(variable);
        if (value && value[0] == '/') return std::filesystem::path(value) / "lumivex" / "handover";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".cache" / "lumivex" / "handover";
    return {};
}

std::string CSharedMem::GetRequestId() { return GetState().requestId; }

std::filesystem::path CSharedMem::GetTempFilePath() { return GetState().tempFile; }

namespace {

// Creates or opens the objects under one id and returns 1, or 0 with the process state unchanged.
// The callers close the former hand-over first, so a failure leaves none open.
int OpenAll(int withPixels, const std::string& id, bool create) {
    State& s = GetState();
    const auto make = [&](CSharedMem::Mapping m, std::int64_t bytes) {
        const std::string name = CSharedMem::MappingName(m, id);
        return create ? SharedMemoryObject::Create(name, bytes) : SharedMemoryObject::Open(name, bytes);
    };
    // Held here until all exist, so that a failure leaves nothing open.
    auto image = make(CSharedMem::Mapping::Image, CSharedMem::IMAGE_BYTES);
    if (!image) return 0;
    auto header = make(CSharedMem::Mapping::Header, CSharedMem::HEADER_BYTES);
    if (!header) return 0;
    std::unique_ptr<SharedMemoryObject> pixels;
    if (withPixels != 0) {
        pixels = make(CSharedMem::Mapping::Pixels, CSharedMem::VMIMAGE_BYTES);
        if (!pixels) {
            header.reset();
            return 0;
        }
    }
    // The state is changed only from here on, when no step can still fail for lack of an object.
    s.requestId = id;
    s.owner = create;
    s.image = std::move(image);
    s.header = std::move(header);
    s.pixels = std::move(pixels);
    const std::filesystem::path folder = CSharedMem::TempFolder();
    // Only the path is worked out here; the folder is made when a pixel file is written.
    s.tempFile = folder.empty() ? folder : folder / ("~QO_VMIMAGE_" + id + ".tmp");
    return 1;
}

}  // namespace

// The side that starts a request: it makes a new id, which the other process needs to open the
// same objects and which GetRequestId returns.
int CSharedMem::CreateFileMappings(int withPixels) {
    CloseMappingHandles();
    const std::string id = lumivex::sharedmem::MakeRequestId();
    if (id.empty()) return 0;
    return OpenAll(withPixels, id, true);
}

// The side that joins a request. The objects must already exist under this id, and an invalid id
// still ends the former hand-over.
int CSharedMem::CreateFileMappings(int withPixels, std::string_view requestId) {
    CloseMappingHandles();
    if (!IsValidRequestId(requestId)) return 0;
    return OpenAll(withPixels, std::string(requestId), false);
}

void CSharedMem::CloseMappingHandles() {
    State& s = GetState();
    s.image.reset();
    s.header.reset();
    s.pixels.reset();
    // The request is over: a pixel file that no one read is of no use.
    if (s.owner && !s.tempFile.empty()) unlink(s.tempFile.c_str());
    // Cleared after the removal above, which needs the path and the owner flag. With nothing open,
    // the whole call has no effect.
    s.tempFile.clear();
    s.requestId.clear();
    s.owner = false;
}

// Writes facts, header and, if asked, pixels, in that order. A 0 from a later step can leave new
// facts beside old pixels, so the other side should read only after a 1.
int CSharedMem::WriteSharedMemory(CImage* image, int withPixels) {
    State& s = GetState();
    if (!image || !image->GetHeader() || !s.image || !s.header) return 0;

    // The cards with the history block, on a copy: the caller's header stays
    // as it was. A header that does not fit is refused rather than cut, since
    // its history block comes last and would be lost first.
    CHeader cards(*image->GetHeader());
    lumivex::FITSHistoryGenerator generator(lumivex::FITSHistoryGenerator::FITS_CARD);
    if (generator.build(image->HistoryNode()))
        for (const std::string& line : generator.histories()) cards.Add(line);
    // Exactly 256 cards pass; with 257 the call ends before either object is changed.
    if (cards.GetCount() > HEADER_CARDS) return 0;

    {
        const auto view = s.image->Map();
        if (!view) return 0;
        ImageFacts facts;
        // Starts from the bytes already in the object, so that fields WriteFacts leaves alone go
        // back unchanged.
        std::memcpy(&facts, view->data(), sizeof facts);
        WriteFacts(*image, facts);
        std::memcpy(view->data(), &facts, sizeof facts);
    }
    {
        const auto view = s.header->Map();
        if (!view) return 0;
        // The structure takes 22432 bytes, so it is held on the heap rather than the stack.
        auto header = std::make_unique<HeaderFacts>();
        std::memcpy(header.get(), view->data(), sizeof(HeaderFacts));
        WriteHeader(cards, *header);
        std::memcpy(view->data(), header.get(), sizeof(HeaderFacts));
    }
    if (withPixels == 0) return 1;

    if (!KnownType(image->GetBitsPixel()) || image->IsEmpty()) return 0;
    // Decided before the pixels object is looked at: an image that goes by file needs no such
    // object.
    if (UsesFile(image->GetBitsPixel(), image->GetPixelCount())) return WriteSharedFile(image);

    if (!s.pixels) return 0;
    // Room has to be reserved before mapping. Samples take four bytes whatever their type:
    // 2,400,000 of them need 9,600,000 bytes. The 64-bit factor keeps the product from
    // overflowing.
    if (!s.pixels->Reserve(image->GetPixelCount() * std::int64_t{sizeof(float)})) return 0;
    const auto view = s.pixels->Map();
    if (!view) return 0;
    return WritePixelsToMapping(*image, reinterpret_cast<float*>(view->data())) ? 1 : 0;
}

// Reads in the order of the writer. A 0 before the facts are applied leaves the image as it was; a
// later 0 can leave it with a new description but without complete pixels.
int CSharedMem::ReadSharedMemory(const std::shared_ptr<CVmManager>& manager, CImage* image, int withPixels) {
    State& s = GetState();
    if (!image || !image->GetHeader() || !s.image || !s.header) return 0;

    ImageFacts facts;
    {
        const auto view = s.image->Map();
        if (!view) return 0;
        // Copied out once, so that the values checked below are the ones used afterwards, even if
        // the object changes meanwhile.
        std::memcpy(&facts, view->data(), sizeof facts);
    }
    // What the other side claims is checked before the image is touched.
    const int bytesPixel = CImage::BytesPerPixel(static_cast<ImageDataType>(facts.bits));
    // An unknown type counts as one byte per pixel here, so its dimensions are still checked when
    // only the facts are wanted.
    const lumivex::ImageBytes claimed = lumivex::CheckedImageBytes(
        facts.width, facts.height, facts.planes, std::max(bytesPixel, 1), lumivex::kUnknownSourceBytes);
    if (!claimed.fits()) return 0;
    const std::int64_t pixels = claimed.elements;
    if (withPixels != 0 && (bytesPixel == 0 || pixels == 0)) return 0;

    auto header = std::make_unique<HeaderFacts>();
    {
        // Mapped before anything is applied, so that a failure here cannot leave the image half
        // described.
        const auto view = s.header->Map();
        if (!view) return 0;
        std::memcpy(header.get(), view->data(), sizeof(HeaderFacts));
    }
    ApplyFacts(facts, *image);
    ApplyHeader(*header, *image->GetHeader());
    // Must follow ApplyHeader, as the history is taken from the cards just added.
    RestoreHistory(*image);
    if (withPixels == 0) return 1;

    if (UsesFile(facts.bits, pixels)) return ReadSharedFile(manager, image);

    if (!s.pixels) return 0;
    const auto view = s.pixels->Map();
    if (!view) return 0;
    // Every pixel travels as a float, all of them inside the mapping.
    const auto mapped = static_cast<std::int64_t>(view->size());
    // An image of 100 by 50 with three planes needs 60,000 bytes of mapping, even with 8-bit
    // samples. Checking this before the allocation means no store is made for pixels that are not
    // there.
    if (!lumivex::CheckedImageBytes(facts.width, facts.height, facts.planes, sizeof(float), mapped).fits()) return 0;
    if (!image->AllocImage(manager)) return 0;
    return ReadPixelsFromMapping(*image, reinterpret_cast<const float*>(view->data())) ? 1 : 0;
}

// Writes the lines in the image's own sample type, plane after plane, with no header: the
// description travels in the facts object alone.
int CSharedMem::WriteSharedFile(CImage* image) {
    State& s = GetState();
    std::int64_t width = 0, height = 0, planes = 0;
    if (!image || s.tempFile.empty() || !StoreShape(*image, &width, &height, &planes)) return 0;
    if (!lumivex::sharedmem::EnsurePrivateFolder(s.tempFile.parent_path())) return 0;

    const char* path = s.tempFile.c_str();
    unlink(path);  // an earlier file of this same request
    // The path must be free, hence the removal above, and a symbolic link is not followed. The
    // file can be read and written by its owner only. If the open fails, the stream is empty and
    // the next line returns.
    FileStream file(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR), "wb");
    if (!file.get()) return 0;
    CVmImage& vm = *image->GetVmImage();
    const auto lineBytes = static_cast<std::size_t>(vm.GetBytesPerLine());
    bool ok = true;
    for (std::int64_t p = 0; p < planes && ok; ++p)
        for (std::int64_t y = 0; y < height && ok; ++y)
            ok = std::fwrite(vm.GetImageAdr(0, y, p, true, false), 1, lineBytes, file.get()) == lineBytes;
    // Close stands first so that it runs after a failed write as well. Its result counts because
    // buffered data may fail only when it is flushed.
    ok = file.Close() && ok;
    if (!ok) {
        // A partly written file is removed, so the reader finds none instead of a short one.
        unlink(path);
        return 0;
    }
    return 1;
}

// The image must already carry the type and dimensions from the facts, since the expected file
// size is worked out from them.
int CSharedMem::ReadSharedFile(const std::shared_ptr<CVmManager>& manager, CImage* image) {
    State& s = GetState();
    if (!image || s.tempFile.empty() || !KnownType(image->GetBitsPixel())) return 0;
    const lumivex::ImageBytes claimed =
        lumivex::CheckedImageBytes(image->GetWidth(), image->GetHeight(), image->GetPlanes(), image->GetBytesPixel(),
                                   lumivex::kUnknownSourceBytes);
    if (!claimed.fits() || claimed.elements == 0) return 0;

    const char* path = s.tempFile.c_str();
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    // The file must hold exactly the image the facts describe.
    struct stat st {};
    // The open descriptor is examined, not the path, so the file checked is the file read. For 100
    // by 50 doubles in three planes the size must be exactly 120,000 bytes.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size != claimed.bytes) {
        close(fd);
        return 0;
    }
    // From here on the stream closes the descriptor; the returns above had to do it themselves.
    FileStream file(fd, "rb");
    if (!file.get()) return 0;
    if (!image->AllocImage(manager)) return 0;

    CVmImage& vm = *image->GetVmImage();
    const auto lineBytes = static_cast<std::size_t>(vm.GetBytesPerLine());
    // A short read returns 0 with the image partly filled and the file still in place.
    for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
        for (std::int64_t y = 0; y < vm.GetHeight(); ++y)
            if (std::fread(vm.GetImageAdr(0, y, p, false, false), 1, lineBytes, file.get()) != lineBytes) return 0;
    file.Close();
    // Removed only after a complete read. The file serves one reading, and a second call finds
    // nothing to open.
    unlink(path);
    return 1;
}
