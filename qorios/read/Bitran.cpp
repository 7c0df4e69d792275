// The Bitran read sequence and the automatic-colour development.
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "read/ReadStrings.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ZylImage.h"

#include <cmath>

namespace R = FileIoResult;

namespace lumivex::qorios {

namespace {

// An unset function gives kNotSupported, so without a readFrame both calibration steps below take
// the same path as for a frame that could not be read.
int CallOrDefault(const std::function<int(const ImageReadRequest&)>& f, const ImageReadRequest& request) {
    return f ? f(request) : R::kNotSupported;
}

}  // namespace

// Reads the image, then applies the dark, the flat and the conversion in that order. Only a
// failure of the read itself is returned; what follows it cannot change the kOk result.
// ReadImageFile passes ownHistory 1, while the preview passes 0 because it has already opened its
// own "open_preview" scope.
int ReadBitran(const CZylImageIO::ManagerPtr& manager, CZylImage* image, const std::string& path,
               CZylImageIO::WindowHandle window, int ownHistory, std::string& detail) {
    (void)detail;
    // This is a copy taken under the registry's lock, so one read keeps the same set of functions
    // even if another set is installed meanwhile.
    const BitranFunctions bitran = ImageReaders::GetBitranFunctions();
    BitranCalibration calibration = bitran.makeParam ? bitran.makeParam(path) : BitranCalibration{};
    ImageParameters params;
    if (!calibration.dark.empty()) params.set("dark", calibration.dark);
    if (!calibration.flat.empty()) params.set("flat", calibration.flat);
    if (!calibration.flatDark.empty()) params.set("flat_dark", calibration.flatDark);
    // Left empty when the caller keeps the history. The early return on a failed read leaves the
    // scope uncommitted.
    std::optional<ImageHistoryCommitter> committer;
    if (ownHistory) committer.emplace(image->OpenImageScope("open_bitran", path, params));

    CReadParam options;
    options.SetFileType(ImageFileType::kBitran);
    const ImageReadRequest request{
        manager, image, path, &options, ImageFileType::kBitran, window, ReadStrings::kReading};
    const int code = bitran.read ? bitran.read(request, calibration) : R::kNotSupported;
    if (code != R::kOk) return code;

    const char* darkCaption = ownHistory ? ReadStrings::kReading : ReadStrings::kReadingDark;
    const char* flatCaption = ownHistory ? nullptr : ReadStrings::kReadingFlat;
    bool flatApplied = false;
    // The calibration steps are best effort: a frame that cannot be applied
    // leaves the image as read.
    if (!calibration.dark.empty()) {
        (void)CZylImageIO::BitranDarkClb(manager, image, calibration.dark, calibration.darkOption, window, darkCaption);
    }
    // The flat step is given an empty window handle, so unlike the dark step it runs FlatClbrtn
    // with 0 as its last argument.
    if (!calibration.flat.empty()) {
        (void)CZylImageIO::BitranFlatClb(manager, image, calibration.flat, calibration.flatOption, calibration.flatDark,
                                         calibration.flatDarkOption, {}, flatCaption);
        flatApplied = true;
    }
    // A missing conversion counts as success; a failing one only keeps the level change below from
    // happening.
    const int converted =
        bitran.conversion ? bitran.conversion(image, calibration, window, ReadStrings::kConverting) : R::kOk;
    // Dropping the image's own level lets automatic levels apply to the values the flat has
    // changed.
    if (converted == R::kOk && flatApplied && CZylImageIO::GetAutoLevel()) image->SetOwnLevel(false);
    if (committer) committer->commit();
    return R::kOk;
}

// Null image, no header and no pattern all give 0, the value for which ReadFileAutoColor skips the
// development.
int BayerPatternOf(const CImage* image) {
    const CHeader* header = image ? image->GetHeader() : nullptr;
    const auto pattern = header ? header->GetCFAPattern() : std::nullopt;
    return pattern ? static_cast<int>(*pattern) : 0;
}

// Develops the mosaic in place as 32-bit real. False, also when no development is installed, makes
// ReadFileAutoColor fail, so the caller must not count on the image afterwards: its type may
// already have changed.
bool DevelopMosaic(CImage* image) {
    const MosaicDevelopment develop = ImageReaders::GetMosaicDevelopment();
    if (!develop) return false;
    BayerDevelopment development;
    development.pattern = BayerPatternOf(image);
    if (const CHeader* header = image->GetHeader()) header->GetWBShootingGainBayer(development.gains.data());
    development.margin = image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize ? 0 : 3;
    // The full range of the stored integer type; real samples keep their own
    // level range.
    const int bytes = image->GetBytesPixel();
    // Integer types have a positive GetBitsPixel, real ones a negative one. This and the top value
    // must be worked out before ChangeBits, after which the image is real and its source type is
    // gone. Two bytes per pixel give 2^16 - 1 = 65535.
    const bool integer = image->GetBitsPixel() > 0;
    const double top = integer ? std::ldexp(1.0, bytes * 8) - 1.0 : 0.0;
    // The plane count is asked for on each run, so the second run also covers planes the
    // development may have added.
    auto setRange = [&] {
        if (!integer) return;
        for (int p = 0; p < image->GetPlanes(); ++p) image->SetLevel(p, 0.0, top);
    };
    // Set ahead of the conversion, which is asked to match levels automatically, and again after
    // the development, so that the result carries the full integer range.
    setRange();
    if (!image->ChangeBits(DataTypeReal32, image->IsSigned(), ImageChangeBitsLevel::Auto)) return false;
    if (!develop(image, development)) return false;
    setRange();
    return true;
}

}  // namespace lumivex::qorios

// Returns 0 for a null image, a failed allocation or a failed correction. A dark frame that cannot
// be read returns 1 with the image untouched, and BitranFlatClb relies on this to go on without a
// flat dark.
int CZylImageIO::BitranDarkClb(const ManagerPtr& manager, CZylImage* image, const std::string& darkPath, int darkOption,
                               WindowHandle window, const char* caption) {
    if (!image) return 0;
    const lumivex::BitranFunctions bitran = lumivex::ImageReaders::GetBitranFunctions();
    std::unique_ptr<CZylImage> dark;
    try {
        dark = std::make_unique<CZylImage>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    CReadParam options;
    options.SetFileType(ImageFileType::kBitran);
    const lumivex::ImageReadRequest request{manager, dark.get(), darkPath, &options, ImageFileType::kBitran,
                                            window,  caption};
    if (lumivex::qorios::CallOrDefault(bitran.readFrame, request) != R::kOk) return 1;
    // The correction works on the image, not on the dark frame, and comes before the dark is
    // applied. It is skipped when none is installed.
    if (bitran.dlkFltCorrection && bitran.dlkFltCorrection(image, darkOption, window, caption) != R::kOk) return 0;
    image->SetProgressHandle(window);
    image->DarkClbrtn(dark.get(), 1, window ? 1 : 0);
    return 1;
}

// Same return values as the dark step: an unreadable flat gives 1 and leaves the image alone.
int CZylImageIO::BitranFlatClb(const ManagerPtr& manager, CZylImage* image, const std::string& flatPath, int flatOption,
                               const std::string& flatDarkPath, int flatDarkOption, WindowHandle window,
                               const char* caption) {
    if (!image) return 0;
    const lumivex::BitranFunctions bitran = lumivex::ImageReaders::GetBitranFunctions();
    std::unique_ptr<CZylImage> flat;
    try {
        flat = std::make_unique<CZylImage>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    CReadParam options;
    options.SetFileType(ImageFileType::kBitran);
    const lumivex::ImageReadRequest request{manager, flat.get(), flatPath, &options, ImageFileType::kBitran,
                                            window,  caption};
    if (lumivex::qorios::CallOrDefault(bitran.readFrame, request) != R::kOk) return 1;
    if (bitran.dlkFltCorrection && bitran.dlkFltCorrection(image, flatOption, window, caption) != R::kOk) return 0;
    // The flat gets its own dark before it is used on the image. A 0 here stops the step, so a
    // flat whose dark correction failed is not applied.
    if (!BitranDarkClb(manager, flat.get(), flatDarkPath, flatDarkOption, window, caption)) return 0;
    image->SetProgressHandle(window);
    image->FlatClbrtn(flat.get(), nullptr, nullptr, window ? 1 : 0);
    return 1;
}
