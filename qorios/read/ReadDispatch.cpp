// The read dispatch: the reader of the type, its options, the error
// message, the conversion for processing and the automatic levels.
#include "qorios/ZylImageIO.h"

#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "read/PathCheck.h"
#include "read/ReadStrings.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/LumivexException.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "platform/CLocaleText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

using lumivex::ImageReaders;
using lumivex::ImageReadRequest;
namespace T = ImageFileType;
namespace R = FileIoResult;

namespace {

using Strings = lumivex::qorios::ReadStrings;

// Runs a reader; what it throws becomes a code: a type error 7 (its text in
// `detail`), running out of memory 6, any other failure of ours 4.
int CallReader(const lumivex::ImageReadFunction& reader, const ImageReadRequest& request, std::string& detail) {
    if (!reader) return R::kNotSupported;
    try {
        return reader(request);
    } catch (const lumivex::CImageException& e) {
        detail = e.what();
        return R::kInvalidHeader;
    } catch (const std::bad_alloc&) {
        return R::kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return R::kNoMemory;
    } catch (const std::out_of_range& e) {
        detail = e.what();
        return R::kInvalidHeader;
    }
}

CZylImageIO::WindowHandle ProgressWindow(int quiet) {
    return quiet ? CZylImageIO::WindowHandle{} : lumivex::img::GetThreadMainWindow();
}

// The message of a failed read (never for 22).
void ShowReadError(int code, const std::string& path, const std::string& detail) {
    if (code == R::kDngConverterMissing || code == R::kDngConverterTooOld) {
        (void)CZylImageIO::OpenDlgDngMessage(code, path);
        return;
    }
    const std::string shown = detail.empty() ? path : path + "\n(" + detail + ")";
    lumivex::FileioMsgBox(lumivex::img::GetThreadMainWindow(), code, lumivex::ApplicationName(), shown,
                          lumivex::MB_ICONWARNING);
}

// Why a read of the type does not open the name (null when it does): the
// scanner and the clipboard name no file.
const char* FileRefusal(int type, const std::string& path) {
    if (type == T::kTwain || type == T::kClipboard) return nullptr;
    return lumivex::qorios::PathRefusal(path);
}

bool IsHintedCameraRaw(int type) {
    return type == T::kNef || type == T::kCrw || type == T::kOrf || type == T::kPef || type == T::kArw ||
           type == T::kDng;
}

void LoadRawOptions(int type, CReadParam* param) {
    switch (type) {
        case T::kNef: CZylImageIO::ReadLoadNefParam(param); break;
        case T::kCrw: CZylImageIO::ReadLoadCrwParam(param); break;
        case T::kRaf: CZylImageIO::ReadLoadRafParam(param); break;
        case T::kOrf: CZylImageIO::ReadLoadOrfParam(param); break;
        case T::kPef: CZylImageIO::ReadLoadPefParam(param); break;
        case T::kMrw: CZylImageIO::ReadLoadMrwParam(param); break;
        case T::kArw: CZylImageIO::ReadLoadArwParam(param); break;
        case T::kDng: CZylImageIO::ReadLoadDngParam(param); break;
        default: break;
    }
}

// The file digest of the open node of the image's history: an open node is
// taken at once, a linked node gives its link's, else the first source.
// A history read back from the file ends in the file itself, the snapshot
// of its last step: that is the node this read made. The open steps before
// it name the files the history was made from with the digests they had
// then, and keep them: a source rewritten since (a file saved over its own
// source) must still read as changed, never as the source it was.
void ComputeOpenNodeDigest(const CImage* image) {
    auto node = image->HistoryNode();
    if (node && !node->isOpenImageNode()) {
        if (const auto saved = node->snapshot(); saved && saved->isOpenImageNode()) node = saved;
    }
    for (int steps = 0; node && steps < 1000000; ++steps) {
        if (auto open = node->asOpenImageNode()) {
            // A file that cannot be read again leaves the node without a
            // digest; the history then simply cannot be checked against it.
            if (!open->has_digest()) (void)open->compute_digest();
            return;
        }
        node = node->link() ? node->link() : node->get_depend(0);
    }
}

// BSCALE x value + BZERO on every stored value of a real image, once, worked
// out in double and rounded once to the stored type.
template <class Real>
void FoldScaleOffset(CImage* image, double scale, double offset) {
    CVmImage* store = image->GetVmImage();
    const std::int64_t width = store->GetWidth();
    for (std::int64_t block = 0; block < store->GetBlockCount(); ++block) {
        auto* p = static_cast<std::uint8_t*>(store->GetBlockOnMemory(block, false));
        if (!p) throw lumivex::CVmMemoryAllocationError();
        const std::int64_t count = store->GetBlockLineCount(block) * width;
        for (std::int64_t i = 0; i < count; ++i) {
            Real v;
            std::memcpy(&v, p + i * sizeof v, sizeof v);
            v = static_cast<Real>(scale * double(v) + offset);
            std::memcpy(p + i * sizeof v, &v, sizeof v);
        }
    }
}

// A stored value of S taken to physical in double and rounded once to D;
// beyond float's range an infinity (as the plain conversion takes it).
template <class S, class D>
void ScaleLine(const S* in, D* out, std::int64_t n, double scale, double offset) {
    constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + half its last step
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = double(in[i]) * scale + offset;
        if constexpr (std::is_same_v<D, float>) {
            out[i] = v >= kOverflow    ? std::numeric_limits<float>::infinity()
                     : v <= -kOverflow ? -std::numeric_limits<float>::infinity()
                                       : static_cast<float>(v);
        } else {
            out[i] = v;
        }
    }
}

template <class D>
bool ScaleLines(const CImage& src, CImage& dst, double scale, double offset) {
    CVmImage& in = *src.GetVmImage();
    CVmImage& out = *dst.GetVmImage();
    const std::int64_t width = in.GetWidth();
    auto lines = [&](auto tag) {
        using S = decltype(tag);
        for (std::int64_t p = 0; p < in.GetPlanes(); ++p) {
            for (std::int64_t y = 0; y < in.GetHeight(); ++y) {
                // The source line stays locked while the destination line is
                // fetched, which may push other blocks out.
                CVmImage::AutoReleaseHandle pinIn(&in);
                CVmImage::AutoReleaseHandle pinOut(&out);
                const auto* a = reinterpret_cast<const S*>(in.GetImageAdr(0, y, p, true, true, pinIn));
                auto* b = reinterpret_cast<D*>(out.GetImageAdr(0, y, p, false, true, pinOut));
                if (!a || !b) throw lumivex::CVmMemoryAllocationError();
                ScaleLine(a, b, width, scale, offset);
            }
        }
    };
    const bool sign = src.IsSigned();
    switch (src.GetBitsPixel()) {
        case DataTypeInt8: lines(std::uint8_t{}); return true;
        case DataTypeInt16: sign ? lines(std::int16_t{}) : lines(std::uint16_t{}); return true;
        case DataTypeInt32: sign ? lines(std::int32_t{}) : lines(std::uint32_t{}); return true;
        case DataTypeReal32: lines(float{}); return true;
        case DataTypeReal64: lines(double{}); return true;
        default: return false;
    }
}

// The conversion of stored values with a scale or an offset to a real type,
// the two folded in on the way, in double: taking a 32-bit integer (an
// unsigned one is stored near -2^31 with BZERO 2^31) to float first would
// round it before the offset brings it back to a value float holds. Recorded
// as the plain conversion it stands for; one copy at a time.
bool ConvertFoldingScale(CZylImage* image, ImageDataType type, CZylImageIO::WindowHandle window) {
    lumivex::ImageParameters params;
    params.set("type", type);
    params.set("signed", image->IsSigned());
    params.set("match", ImageChangeBitsLevel::Auto);
    lumivex::ImageHistoryCommitter record(image, lumivex::ImageHistoryCommitter::Type::UnaryProcessing, "change_type",
                                          image, params, nullptr);
    const CVmImage* store = image->GetVmImage();
    if (!store || store->GetWidth() != image->GetWidth() || store->GetHeight() != image->GetHeight() ||
        store->GetPlanes() != image->GetPlanes())
        return false;
    std::unique_ptr<CImage> converted;
    try {
        converted = static_cast<const CImage&>(*image).CloneWithoutImage(type, window, Strings::kChangeBits);
        if (!converted) return false;
        const double scale = image->GetBscale(), offset = image->GetBzero();
        const bool done = type == DataTypeReal64 ? ScaleLines<double>(*image, *converted, scale, offset)
                                                 : ScaleLines<float>(*image, *converted, scale, offset);
        if (!done) return false;
    } catch (const std::bad_alloc&) {  // a block out of reach too
        return false;
    }
    converted->SetBscale(1.0);
    converted->SetBzero(0.0);
    static_cast<CImage&>(*image) = std::move(*converted);
    record.commit();
    return true;
}

// Whether a stored sample of type S comes back from the value of type Held
// (float or double) that the conversion makes of it with the scale and
// offset: an integer when the write's inverse of the scale rounds to it, a
// real when Held holds its value (a NaN stays one). `integers`: the real
// samples are a file's integers (CHeader::GetStoredIntegerType), which
// come back as integers do.
template <class Held, class S>
bool Recovers(S stored, double scale, double offset, bool integers) {
    const double value = double(stored) * scale + offset;
    double held = value;
    if constexpr (std::is_same_v<Held, float>) {
        // As the conversion takes it: beyond float's range an infinity.
        constexpr double kOverflow = 3.4028235677973366e38;
        held = value >= kOverflow    ? std::numeric_limits<double>::infinity()
               : value <= -kOverflow ? -std::numeric_limits<double>::infinity()
                                     : double(static_cast<float>(value));
    }
    if constexpr (std::is_integral_v<S>) {
        return std::nearbyint((held - offset) / scale) == double(stored);
    } else {
        if (std::isnan(value)) return true;
        return integers ? std::nearbyint((held - offset) / scale) == double(stored) : held == value;
    }
}

template <class Held, class S>
bool AllRecover(CImage* image, double scale, double offset, bool integers) {
    CVmImage* store = image->GetVmImage();
    const std::int64_t width = store->GetWidth();
    for (std::int64_t block = 0; block < store->GetBlockCount(); ++block) {
        const auto* p = static_cast<const std::uint8_t*>(store->GetBlockOnMemory(block, true));
        if (!p) throw lumivex::CVmMemoryAllocationError();
        const std::int64_t count = store->GetBlockLineCount(block) * width;
        for (std::int64_t i = 0; i < count; ++i) {
            S v;
            std::memcpy(&v, p + i * sizeof v, sizeof v);
            if (!Recovers<Held>(v, scale, offset, integers)) return false;
        }
    }
    return true;
}

template <class Held>
bool AllRecoverAs(CImage* image, double scale, double offset, bool integers) {
    const bool sign = image->IsSigned();
    switch (image->GetBitsPixel()) {
        case DataTypeInt8: return AllRecover<Held, std::uint8_t>(image, scale, offset, false);
        case DataTypeInt16:
            return sign ? AllRecover<Held, std::int16_t>(image, scale, offset, false)
                        : AllRecover<Held, std::uint16_t>(image, scale, offset, false);
        case DataTypeInt32:
            return sign ? AllRecover<Held, std::int32_t>(image, scale, offset, false)
                        : AllRecover<Held, std::uint32_t>(image, scale, offset, false);
        case DataTypeReal32: return AllRecover<Held, float>(image, scale, offset, integers);
        case DataTypeReal64: return AllRecover<Held, double>(image, scale, offset, integers);
        default: return true;
    }
}

// Whether the conversion to `type` folds the image's scale and offset into
// its values: only a real type holds the physical values, and a scale that
// float takes for 1 (an offset for 0) is left on the image as it is.
bool FoldsScale(const CImage& image, ImageDataType type) {
    const double scale = image.GetBscale();
    const double offset = image.GetBzero();
    const bool scaled =
        std::fabs(static_cast<float>(scale) - 1.0f) > 1e-6f || std::fabs(static_cast<float>(offset)) > 1e-6f;
    return scaled && (type == DataTypeReal32 || type == DataTypeReal64);
}

// The sample type of the file's stored values (8, 16, 32, -32 or -64) when
// the conversion to `type` leaves some pixel a value other than the file's
// (stored x BSCALE + BZERO, worked in double) beyond recovery, else 0. Every
// width counts: an offset puts even 8-bit values where float's steps are
// coarser than the scale's (BZERO 1e8 leaves a float only multiples of 8).
// A double takes every real value as it is worked out; an integer type keeps
// the stored values with their scale. A file's integers held as reals (its
// undefined pixels NaN) are that file's type: they come back from the
// nearest step of its scale, as integer samples do.
int ReadRounding(CImage* image, ImageDataType type) {
    if (!image->GetVmImage()) return 0;
    const bool folds = FoldsScale(*image, type);
    const double scale = folds ? image->GetBscale() : 1.0, offset = folds ? image->GetBzero() : 0.0;
    if (scale == 0.0) return 0;
    const ImageDataType stored = image->GetBitsPixel();
    const bool real = stored == DataTypeReal32 || stored == DataTypeReal64;
    const int file = image->GetHeader() ? image->GetHeader()->GetStoredIntegerType() : 0;
    const bool integers = real && (file == DataTypeInt8 || file == DataTypeInt16 || file == DataTypeInt32);
    bool exact = true;
    if (type == DataTypeReal32) {
        exact = AllRecoverAs<float>(image, scale, offset, integers);
    } else if (type == DataTypeReal64 && (!real || integers)) {
        exact = AllRecoverAs<double>(image, scale, offset, integers);
    }
    if (exact) return 0;
    return integers ? file : static_cast<int>(stored);
}

// The card whose scale or offset the fold to `type` takes leaves none of
// the stored values in the image, as CHeader::SetReadScaleLoss keeps it:
// the header's card of the keyword (the last one, which the value came
// from) where it gives the image's value, else the keyword with the number;
// empty for every other fold.
std::string ReadScaleLoss(const CImage& image, ImageDataType type) {
    if (!FoldsScale(image, type)) return {};
    const double scale = image.GetBscale(), offset = image.GetBzero();
    const bool scaleLost = scale == 0.0 || !std::isfinite(scale);
    if (!scaleLost && std::isfinite(offset)) return {};
    const std::string keyword = scaleLost ? "BSCALE" : "BZERO";
    const double held = scaleLost ? scale : offset;
    if (const CHeader* header = image.GetHeader()) {
        const std::string field = keyword + std::string(8 - keyword.size(), ' ') + "= ";
        for (int i = header->GetCount() - 1; i >= 0; --i) {
            const std::string card = header->GetAt(i);
            if (card.compare(0, field.size(), field) != 0) continue;
            // The value as written: up to the comment, a quoted text whole.
            std::string value = card.substr(field.size());
            bool quoted = false;
            for (std::size_t at = 0; at < value.size(); ++at) {
                if (value[at] == '\'') quoted = !quoted;
                if (value[at] == '/' && !quoted) {
                    value.resize(at);
                    break;
                }
            }
            const std::size_t first = value.find_first_not_of(' ');
            value = first == std::string::npos ? "" : value.substr(first, value.find_last_not_of(' ') - first + 1);
            // Named as written where the card gave the value (a text that
            // is no number is taken as 0); a scale set since is no card's.
            const double read = lumivex::text::strtod_c(value.c_str());
            if (read == held || (held == 0.0 && (read == 0.0 || std::isnan(read)))) return keyword + " = " + value;
            break;
        }
    }
    return keyword + " = " + lumivex::text::format_c("%.17G", held);
}

// The conversion to `type` with the scale and offset folded into a real
// result.
int ConvertAndFold(CZylImage* image, ImageDataType type, int quiet) {
    const CZylImageIO::WindowHandle window = ProgressWindow(quiet);
    const double scale = image->GetBscale();
    const double offset = image->GetBzero();
    const bool folds = FoldsScale(*image, type);
    if (folds && !image->IsEmpty() && image->GetBitsPixel() != type) {
        if (!ConvertFoldingScale(image, type, window)) return 0;
        image->SetBscale(1.0);
        image->SetBzero(0.0);
        return 1;
    }
    if (!image->ChangeBits(type, image->IsSigned(), ImageChangeBitsLevel::Auto, window, Strings::kChangeBits)) {
        return 0;
    }
    if (!folds || image->IsEmpty()) return 1;
    // Integer lines keep their scale and offset: folding would need a real
    // type to hold the physical values.
    const ImageDataType stored = image->GetBitsPixel();
    if (stored != DataTypeReal32 && stored != DataTypeReal64) return 1;
    try {
        if (stored == DataTypeReal32) {
            FoldScaleOffset<float>(image, scale, offset);
        } else {
            FoldScaleOffset<double>(image, scale, offset);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    return 1;
}

}  // namespace

const char* CZylImageIO::PathRefusal(std::string_view name) { return lumivex::qorios::PathRefusal(name); }

int CZylImageIO::CheckFitsRaw(const std::string& path) {
    return lumivex::qorios::PathRefusal(path) ? 0 : CFits::CheckFitsRaw(path);
}
int CZylImageIO::CheckFitsMakerRaw(const std::string& path) {
    return lumivex::qorios::PathRefusal(path) ? 0 : CFits::CheckFitsMakerRaw(path);
}
int CZylImageIO::CheckTiffRaw(const std::string& path) {
    return lumivex::qorios::PathRefusal(path) ? 0 : ImageReaders::CheckTiffRaw(path);
}

int CZylImageIO::ReadImageFile(const ManagerPtr& manager, CImage* image, const std::string& path, CReadParam* param,
                               int showErrors, int quiet, int loadRawOptions, int withHistory) {
    if (!image || !param) return 0;
    image->Empty();
    image->ResetReadFacts();
    int type = param->GetFileType();
    const WindowHandle window = ProgressWindow(quiet);
    ImageReadRequest request{manager, image, path, param, type, window, Strings::kReading, withHistory, 0};
    std::string detail;
    int code = R::kTypeNotHandled;
    if (const char* refusal = FileRefusal(type, path)) {
        code = R::kCannotOpen;
        detail = refusal;
    } else if (type >= 1 && type <= 24) {
        if (type == T::kTiff && CheckTiffRaw(path)) type = T::kCrw;
        request.type = type;
        if (type >= T::kNef && type <= T::kDng && loadRawOptions && (!param->IsRawDark() || param->GetRawDarkImage())) {
            LoadRawOptions(type, param);
        }
        CImage* dark = param->GetRawDarkImage();
        switch (type) {
            case T::kBitran: {
                auto* zyl = dynamic_cast<CZylImage*>(image);
                code = zyl ? lumivex::qorios::ReadBitran(manager, zyl, path, window, 1, detail) : R::kNotSupported;
                break;
            }
            case T::kRaf:
                if (const int component = ImageReaders::RafComponentType(path); component == 2 || component == 3) {
                    code = CallReader(ImageReaders::Get(type).read, request, detail);
                } else {
                    code =
                        ReadImageByHelper(T::kRaf, manager, image, path, param->IsRawColorAuto(), param->GetRawType(),
                                          param->GetRawDirect(), dark, window, Strings::kReading);
                }
                break;
            case T::kOrf:
                code = ReadImageByHelper(T::kOrf, manager, image, path, param->IsRawColorAuto(), param->GetRawType(),
                                         HONEYCOMB_DIRECT_DEFAULT, dark, window, Strings::kReading);
                break;
            case T::kTwain:
                request.caption = Strings::kTwain;
                code = CallReader(ImageReaders::Get(type).read, request, detail);
                break;
            case T::kClipboard:
                request.caption = Strings::kClipboard;
                code = CallReader(ImageReaders::Get(type).read, request, detail);
                break;
            default: code = CallReader(ImageReaders::Get(type).read, request, detail); break;
        }
    }
    if (code == R::kOk) {
        if (withHistory) ComputeOpenNodeDigest(image);
        return 1;
    }
    if (code == R::kCancelled) return 0;
    if (showErrors) {
        ShowReadError(code, path, detail);
        if ((code == R::kReadError || code == R::kNotSupported) && IsHintedCameraRaw(type)) {
            (void)lumivex::FileIoMessage(lumivex::text::format_c(Strings::kUpdateHint, "10.0"),
                                         lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        }
    }
    return 0;
}

int CZylImageIO::ReadHeaderFile(CImage* image, const std::string& path, CReadParam* param, int showErrors) {
    if (!image || !param) return 0;
    image->Empty();
    image->ResetReadFacts();
    int type = param->GetFileType();
    const WindowHandle window = lumivex::img::GetThreadMainWindow();
    ImageReadRequest request{{}, image, path, param, type, window, Strings::kReading, 0, 0};
    std::string detail;
    int code = R::kTypeNotHandled;
    if (const char* refusal = FileRefusal(type, path)) {
        code = R::kCannotOpen;
        detail = refusal;
    } else if (type >= 1 && type <= 24) {
        if (type == T::kTiff && CheckTiffRaw(path)) type = T::kCrw;
        request.type = type;
        switch (type) {
            case T::kPhotoCd:
            case T::kByteImage:
            case T::kTwain:
            case T::kClipboard: return 0;
            case T::kRaf:
                if (const int component = ImageReaders::RafComponentType(path); component == 2 || component == 3) {
                    code = CallReader(ImageReaders::Get(type).readHeader, request, detail);
                } else {
                    code = ReadHeaderByHelper(T::kRaf, image, path);
                }
                break;
            case T::kOrf: code = ReadHeaderByHelper(T::kOrf, image, path); break;
            default: code = CallReader(ImageReaders::Get(type).readHeader, request, detail); break;
        }
    }
    if (code == R::kOk) return 1;
    if (code == R::kCancelled) return 0;
    if (showErrors) ShowReadError(code, path, detail);
    return 0;
}

int CZylImageIO::ReadViewImageFile(const ManagerPtr& manager, CImage* image, const std::string& path, CReadParam* param,
                                   int showErrors, int quiet, int previewOption) {
    if (!image || !param) return 0;
    image->Empty();
    image->ResetReadFacts();
    auto committer = image->OpenImageScope("open_preview", path, lumivex::ImageParameters{});
    const int type = param->GetFileType();
    const WindowHandle window = ProgressWindow(quiet);
    ImageReadRequest request{manager, image, path, param, type, window, Strings::kReading, 0, previewOption};
    std::string detail;
    int code = R::kTypeNotHandled;
    if (const char* refusal = FileRefusal(type, path)) {
        code = R::kCannotOpen;
        detail = refusal;
    } else if (type >= 1 && type <= 24) {
        switch (type) {
            case T::kTwain:
            case T::kClipboard: return 0;
            case T::kBitran: {
                auto* zyl = dynamic_cast<CZylImage*>(image);
                code = zyl ? lumivex::qorios::ReadBitran(manager, zyl, path, window, 0, detail) : R::kNotSupported;
                break;
            }
            case T::kRaf:
                ReadLoadRafParam(param);
                if (const int component = ImageReaders::RafComponentType(path); component == 2 || component == 3) {
                    code = CallReader(ImageReaders::Get(type).readViewImage, request, detail);
                } else {
                    code =
                        ReadViewImageByHelper(T::kRaf, manager, image, path, window, Strings::kReading, previewOption);
                }
                break;
            case T::kOrf:
                code = ReadViewImageByHelper(T::kOrf, manager, image, path, window, Strings::kReading, previewOption);
                break;
            default:
                if (type >= T::kPef && type <= T::kDng) LoadRawOptions(type, param);
                code = CallReader(ImageReaders::Get(type).readViewImage, request, detail);
                break;
        }
    }
    if (code == R::kOk) {
        committer.commit();
        return 1;
    }
    if (code == R::kCancelled) return 0;
    if (showErrors) ShowReadError(code, path, detail);
    return 0;
}

int CZylImageIO::ReadHeader(CZylImage* image, std::string path, CReadParam* param, int showErrors) {
    if (!image) return 0;
    image->Init();
    return ReadHeaderFile(image, path, param, showErrors);
}

int CZylImageIO::ChangeBits(CZylImage* image, ImageDataType type, int quiet) {
    if (!image) return 0;
    // A conversion notes whether it rounds values of the file away, so that
    // a save over that file names the loss; a float image that takes its
    // scale in is converted too.
    if (!image->IsEmpty() && (image->GetBitsPixel() != type || FoldsScale(*image, type))) {
        int rounding = 0;
        // A scale that leaves no stored value is named by its card, which
        // says more than any rounding.
        std::string lost;
        try {
            lost = ReadScaleLoss(*image, type);
            if (lost.empty()) rounding = ReadRounding(image, type);
        } catch (const std::bad_alloc&) {  // a block out of reach too
            return 0;
        }
        if (!ConvertAndFold(image, type, quiet)) return 0;
        if (CHeader* header = image->GetHeader()) {
            header->SetReadRounding(rounding);
            header->SetReadScaleLoss(std::move(lost));
            header->SetStoredIntegerType(0);
        }
        return 1;
    }
    if (!ConvertAndFold(image, type, quiet)) return 0;
    if (CHeader* header = image->GetHeader()) header->SetStoredIntegerType(0);
    return 1;
}

namespace {

int FinishRead(CZylImage* image, ImageDataType type) {
    if (CZylImageIO::ChangeBits(image, type, 0)) return 1;
    lumivex::FileioMsgBox(lumivex::img::GetThreadMainWindow(), R::kNoMemory, lumivex::ApplicationName(), "",
                          lumivex::MB_ICONWARNING);
    return 0;
}

int ResolveAutoLevel(int* autoLevel) {
    const int a = CZylImageIO::GetAutoLevel();
    if (autoLevel) *autoLevel = a;
    return a;
}

// "auto_color" with progress on a colour image; the image's own levels are
// dropped so that automatic levels apply.
bool RunAutoColor(CZylImage* image, int* autoLevel) {
    image->SetProgressHandle(lumivex::img::GetThreadMainWindow());
    lumivex::ImageParameters params;
    params.set("progress", true);
    if (lumivex::execute_unary("auto_color", image, params, nullptr) != lumivex::ImageProcExecResult::Success) {
        return false;
    }
    image->SetOwnLevel(false);
    if (autoLevel) *autoLevel = 1;
    return true;
}

}  // namespace

int CZylImageIO::ReadFile(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                          ImageDataType type, int* autoLevel, int showErrors, int withHistory) {
    if (!image || !param) return 0;
    image->Init();
    if (!ReadImageFile(manager, image, path, param, showErrors, 0, 1, withHistory)) return 0;
    if (!FinishRead(image, type)) return 0;
    if (image->GetDimension() == 3 && param->IsRawAutoStretch()) {
        if (!RunAutoColor(image, autoLevel)) return 0;
    } else {
        ResolveAutoLevel(autoLevel);
    }
    return 1;
}

int CZylImageIO::ReadFileRaw(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                             ImageDataType type, int* autoLevel, int showErrors, int withHistory) {
    if (!image || !param) return 0;
    image->Init();
    param->SetRawType(RAW_READ_RAW);
    if (!ReadImageFile(manager, image, path, param, showErrors, 0, 0, withHistory)) return 0;
    if (!FinishRead(image, type)) return 0;
    ResolveAutoLevel(autoLevel);
    return 1;
}

int CZylImageIO::ReadFileAutoColor(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                                   ImageDataType type, int* autoLevel, int showErrors) {
    if (!image || !param) return 0;
    image->Init();
    if (!ReadImageFile(manager, image, path, param, showErrors, 0, 0, 0)) return 0;
    const int fileType = GetFileType(path);
    if ((fileType == T::kFits || fileType == T::kTiff) && IsRawFile(path) && image->IsBayerImage() &&
        lumivex::qorios::BayerPatternOf(image) != 0) {
        if (!lumivex::qorios::DevelopMosaic(image)) return 0;
    }
    if (!FinishRead(image, type)) return 0;
    if (image->GetDimension() == 3 && param->IsRawAutoStretch()) {
        // The colour step is a refinement: a failure keeps the image read.
        (void)RunAutoColor(image, autoLevel);
        image->SetOwnLevel(false);
        if (autoLevel) *autoLevel = 1;
    } else {
        ResolveAutoLevel(autoLevel);
    }
    return 1;
}

int CZylImageIO::ReadViewImage(const ManagerPtr& manager, CZylImage* image, std::string path, CReadParam* param,
                               ImageDataType type, int* autoLevel, int showErrors, int quiet, int previewOption) {
    if (!image || !param) return 0;
    image->Init();
    if (!ReadViewImageFile(manager, image, path, param, showErrors, quiet, previewOption)) return 0;
    if (!ChangeBits(image, type, quiet)) {
        lumivex::FileioMsgBox(lumivex::img::GetThreadMainWindow(), R::kNoMemory, lumivex::ApplicationName(), "",
                              lumivex::MB_ICONWARNING);
        return 0;
    }
    ResolveAutoLevel(autoLevel);
    return 1;
}

std::shared_ptr<CZylImage> CZylImageIO::ReadFile(const ManagerPtr& manager, std::string path, ImageDataType type,
                                                 int* autoLevel, int showErrors) {
    CReadParam options;
    options.SetFileTypeDefaulted(path);
    auto image = std::make_shared<CZylImage>();
    auto committer = image->OpenImageScope("open", path, lumivex::ImageParameters{});
    int localAuto = 0;
    int* answer = autoLevel ? autoLevel : &localAuto;
    if (!ReadFile(manager, image.get(), path, &options, type, answer, showErrors, 0)) return {};
    if (!image->HasOwnLevel() && *answer == 1) {
        if (lumivex::execute_unary("auto_level_adjustment", image.get(), lumivex::ImageParameters{}, nullptr) !=
            lumivex::ImageProcExecResult::Success) {
            return {};
        }
    }
    committer.commit();
    return image;
}

int CZylImageIO::ReadHeaderData(const std::string& path, std::string& cameraName, int* width, int* height, int* planes,
                                double* exposure, double* temperature) {
    if (!IsFileExist(path)) return 0;
    CReadParam options;
    options.SetFileTypeDefaulted(path);
    std::unique_ptr<CZylImage> image;
    try {
        image = std::make_unique<CZylImage>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!ReadHeader(image.get(), path, &options, 1)) return 0;
    const CHeader* header = image->GetHeader();
    if (image->IsCcd()) {
        std::string detector;
        cameraName = header && header->GetDetector(detector) ? detector : std::string();
    } else {
        cameraName = header ? header->GetCameraModel() : std::string();
    }
    if (width) *width = image->GetWidth();
    if (height) *height = image->GetHeight();
    if (planes) *planes = image->GetPlanes();
    double value = 0.0;
    if (exposure) *exposure = header && header->GetExposureTime(&value) ? value : 0.0;
    value = 0.0;
    if (temperature) *temperature = header && header->GetCoolingTemperature(&value) ? value : 0.0;
    return 1;
}

int CZylImageIO::IsReadViewImage(const std::string& path, int previewOption) {
    if (lumivex::qorios::PathRefusal(path)) return 0;
    const int type = GetFileType(path);
    if (type < T::kNef || type > T::kDng) return 0;
    if (type == T::kCrw) return ImageReaders::CrwIsReadViewImage(path, previewOption) == 0 ? 1 : 0;
    if (type == T::kMrw) return 0;
    return 1;
}

int CZylImageIO::IsReadViewImage(const CImage* image, int previewOption) {
    return image ? IsReadViewImage(image->GetOrgFilePath(), previewOption) : 0;
}
