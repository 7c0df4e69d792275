// The front's TIFF, JPEG, PNG, BMP and GIF writers.
#include "FitsGrid.h"
#include "WriteSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"

#include "platform/CLocaleText.h"
#include "qorfts/Fits.h"
#include "qorpng/Png.h"
#include "qortif/Tiff.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace lumivex::write;

namespace {

// The option-set procedure: convert when the data type differs, write,
// record. `write` is given the image to write, the window and where the
// system's cause of its failure goes, which the box names.
//
// The PNG writer writes physical values; a converted copy carries the scale
// that maps its display-level values back to the data, so `storedValues`
// drops it and the file holds the mapped values.
template <class Call>
int OptionSetWrite(CZylImage* image, const std::string& path, const CWriteParam* param, ImageDataType target,
                   Level level, Call write, const std::string& format, bool recordFormat = true,
                   bool storedValues = false, bool sign = false) {
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    // A signed file's samples are written signed: an unsigned image of the
    // same width is converted too.
    const bool otherSign = (target == DataTypeInt16 || target == DataTypeInt32) && image->IsSigned() != sign;
    if (target != DataTypeNone && (image->GetBitsPixel() != target || otherSign)) {
        const int code = ConvertCopy(image, target, sign, level, window, copy);
        if (code != R::kOk) {
            ShowCodeUnlessQuiet(param, code, "");
            return 0;
        }
        if (storedValues) {
            copy->SetBscale(1.0);
            copy->SetBzero(0.0);
        }
    }
    CImage* out = copy ? copy.get() : image;
    int error = 0;
    const int code = Guarded([&] { return write(out, window, &error); });
    if (code == R::kOk) RecordSaved(image, path, recordFormat ? format.c_str() : nullptr);
    return ShownOrZero(param, code, path, error);
}

// The plain procedure: the wait cursor, and every message shown.
template <class Call>
int PlainWrite(CZylImage* image, const std::string& path, ImageDataType target, Level level, Call write,
               const std::string& format, bool recordFormat = true, bool storedValues = false, bool sign = false) {
    WaitCursor cursor;
    return OptionSetWrite(image, path, nullptr, target, level, write, format, recordFormat, storedValues, sign);
}

int OwnTiffType(const CImage* image) {
    // The image's type as a TIFF sample type; one outside the list cannot
    // equal a target.
    const int t = image->GetBitsPixel();
    return t == 8 || t == 16 || t == 32 || t == -32 || t == -64 ? t : 0;
}

}  // namespace

namespace lumivex::write {

OwnFile OwnFileFormat(const CImage* image, const std::string& path) {
    // The header read opens the file: a name that is no regular file is
    // never opened.
    if (!IsOwnFile(image, path)) return {};
    CZylImage header;
    CReadParam options;
    options.SetFileTypeDefaulted(path);
    if (!CZylImageIO::ReadHeaderFile(&header, path, &options, 0)) return {};
    const int depth = header.GetSourceType();
    // Real samples carry their own sign; 8-bit ones are unsigned in every
    // format written here.
    const bool integer = depth > 8;
    // A FITS file's unsigned integers are its signed ones with a BZERO of
    // half their range; the header read leaves the sign to the pixel read.
    const double half = depth == 16 ? 32768.0 : depth == 32 ? 2147483648.0 : 0.0;
    const bool unsignedFits = CZylImageIO::GetFileType(path) == T::kFits && half != 0.0 && header.GetBscale() == 1.0 &&
                              header.GetBzero() == half;
    const CHeader* read = image->GetHeader();
    return {depth, integer && header.IsSigned() && !unsignedFits, read ? read->GetReadRounding() : 0,
            read ? read->GetReadScaleLoss() : std::string()};
}

int OwnFileDepth(const CImage* image, const std::string& path) { return OwnFileFormat(image, path).depth; }

bool SaveBackSigned(const OwnFile& own, ImageDataType target) {
    return own.isSigned && (target == DataTypeInt16 || target == DataTypeInt32);
}

bool ValuesFit(const CImage* image, ImageDataType target, bool sign) {
    double low = 0.0, top = 0.0;
    switch (target) {
        case DataTypeInt8: top = 255.0; break;
        case DataTypeInt16: low = sign ? -32768.0 : 0.0, top = sign ? 32767.0 : 65535.0; break;
        case DataTypeInt32: low = sign ? -2147483648.0 : 0.0, top = sign ? 2147483647.0 : 4294967295.0; break;
        case DataTypeReal32:
        case DataTypeReal64: return true;
        default: return false;
    }
    if (image->GetBscale() != 1.0 || image->GetBzero() != 0.0) return false;
    try {
        for (int p = 0; p < std::max(image->GetPlanes(), 1); ++p) {
            const auto [lo, hi] = image->GetMinMaxRaw(p);
            if (!(lo >= low && hi <= top)) return false;
        }
    } catch (const std::bad_alloc&) {
        // Pixels out of reach here fail the conversion too, with its code.
        return false;
    } catch (const lumivex::CLumivexException&) {
        return false;
    }
    return true;
}

bool HoldsData(const CImage* image, const OwnFile& own) { return own.depth > 0 && image->GetSourceType() == own.depth; }

Level SaveBackLevel(const CImage* image, const OwnFile& own, ImageDataType target, Level rendering) {
    if (target != DataTypeInt8 && target != DataTypeInt16 && target != DataTypeInt32) return rendering;
    // A file of real samples holds values between the integers; a depth that
    // cuts them off keeps nothing of the data, so its values are rendered.
    if (own.depth <= 0) return rendering;
    return ValuesFit(image, target, SaveBackSigned(own, target)) ? Level::Raw : rendering;
}

namespace {

struct Depth {
    bool real = false;
    int bits = 0;
};

Depth DepthOf(int sourceType) {
    if (sourceType == -32 || sourceType == -64) return {true, -sourceType};
    return {false, sourceType};
}

// Whether every value of the file's depth has one in the written depth.
bool DepthHolds(int written, int file) {
    const Depth w = DepthOf(written), f = DepthOf(file);
    if (f.bits <= 0 || w.bits <= 0) return true;
    if (f.real) return w.real && w.bits >= f.bits;
    // A float's significand takes integers of 24 bits, a double's of 53.
    if (w.real) return f.bits <= (w.bits == 32 ? 16 : 32);
    return w.bits >= f.bits;
}

std::string DepthText(int sourceType, bool isSigned = false) {
    const Depth d = DepthOf(sourceType);
    return std::to_string(d.bits) + (d.real ? " ビット浮動小数点" : isSigned ? " ビット符号付き整数" : " ビット整数");
}

// What an overwrite of the file loses beyond its first image's colour
// samples.
std::vector<std::string> ExtrasLost(const std::string& path) {
    std::vector<std::string> losses;
    switch (CZylImageIO::GetFileType(path)) {
        case T::kTiff: {
            CTiff::Extras extras;
            if (CTiff::ReadExtras(path, extras) == R::kOk) {
                if (extras.extraSamples) losses.emplace_back("アルファチャンネル");
                if (extras.images > 1)
                    losses.push_back("2 ページ目以降 (全 " + std::to_string(extras.images) + " ページ)");
            }
            break;
        }
        case T::kPng: {
            CPng::Extras extras;
            if (CPng::ReadExtras(path, extras) == R::kOk && extras.transparency)
                losses.emplace_back("透明度 (アルファチャンネル)");
            break;
        }
        case T::kFits: losses = FitsExtensionsLost(path); break;
        default: break;
    }
    return losses;
}

// How a save without the options writes values its depth cannot hold; the
// question says it, a refusal names the loss alone.
constexpr std::string_view kRenderedClause = " (表示の階調に変換して保存されます)";

// What a save's integer copy loses where each value stays within a unit
// but the image's variation lay in the fractions the type drops.
std::string VariationLost(ImageDataType type) {
    return std::to_string(static_cast<int>(type)) + " ビット整数に丸めると失われる値の変化";
}
constexpr std::string_view kRoundedClause = " (整数の値で保存されます)";

std::string ValuesLost(const OwnFile& own) {
    return DepthText(own.depth, own.isSigned) + "に収まらない値" + std::string(kRenderedClause);
}

// A loss as a refusal names it: without how the save would have written it.
std::string LossName(const std::string& loss) {
    if (loss.size() >= kRenderedClause.size() &&
        std::string_view(loss).substr(loss.size() - kRenderedClause.size()) == kRenderedClause)
        return loss.substr(0, loss.size() - kRenderedClause.size());
    return loss;
}

// The values the read rounded to float: the file's own values of those
// pixels are gone from the image, and a save back would write others.
std::string ReadRoundingLost(int sourceType) { return "読み込み時に丸められた値 (" + DepthText(sourceType) + ")"; }

// The stored values a scale card left out of the image (all of them): a
// save back would write the image's values over them.
std::string ReadScaleLost(const std::string& card) { return "読み込み時に失われた格納値 (" + card + ")"; }

// The count of live AcceptedOverwriteLosses scopes.
std::atomic<int> acceptedOverwrites{0};

// The live OneValueLossQuestion scopes.
std::atomic<int> valueLossScopes{0};
// What the questions of the outermost scope's run settled: the kinds of
// loss (LossKind) a Yes covered, and a No with the lines its question
// asked about.
struct RunAnswers {
    std::set<std::string> accepted;
    bool refused = false;
    std::string refusedLoss;
};
std::mutex runAnswersMutex;
RunAnswers runAnswers;

// The file a question names, whole: a bare name (a convenience copy written
// into the working folder) does not say where it goes.
std::string WholePath(const std::string& path) {
    const std::filesystem::path given(path);
    if (given.is_absolute()) return path;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(given, ec);
    return ec ? path : whole.lexically_normal().string();
}

}  // namespace

bool AskSaveLoss(const std::string& path, const std::vector<std::string>& losses, WaitCursor* cursor) {
    if (losses.empty()) return true;
    std::string text = path + "\n\nこのファイルを上書きすると、次の内容が失われます。\n";
    for (const std::string& loss : losses) text += "\n・" + loss;
    text += "\n\n上書き保存しますか？";
    if (cursor) cursor->Down();
    const int answer =
        lumivex::FileIoMessage(text, lumivex::MB_YESNO | lumivex::MB_ICONWARNING | lumivex::MB_DEFBUTTON2);
    if (cursor) cursor->Up();
    return answer == lumivex::IDYES;
}

std::vector<std::string> SaveLossValueLines(const OwnFile& own, int writtenDepth,
                                            const std::vector<std::string>& valueLosses) {
    if (own.depth == 0 || !DepthHolds(writtenDepth, own.depth)) return {};
    return valueLosses;
}

bool AcceptSaveLoss(const OwnFile& own, const std::string& path, int writtenDepth, bool valuesFit, WaitCursor* cursor) {
    return AcceptSaveLoss(own, path, writtenDepth,
                          valuesFit ? std::vector<std::string>{} : std::vector{ValuesLost(own)}, cursor);
}

bool AcceptSaveLoss(const OwnFile& own, const std::string& path, int writtenDepth,
                    const std::vector<std::string>& valueLosses, WaitCursor* cursor) {
    if (own.depth == 0) return true;
    std::vector<std::string> losses = SaveLossValueLines(own, writtenDepth, valueLosses);
    if (!DepthHolds(writtenDepth, own.depth))
        losses.push_back(DepthText(own.depth, own.isSigned) + "のデータ (" + DepthText(writtenDepth) +
                         "で保存されます)");
    for (std::string& loss : ReadRoundingLosses(own)) losses.push_back(std::move(loss));
    for (std::string& loss : ExtrasLost(path)) losses.push_back(std::move(loss));
    return AskSaveLoss(path, losses, cursor);
}

bool AcceptSaveLoss(int own, const std::string& path, int writtenDepth, WaitCursor* cursor) {
    return AcceptSaveLoss(OwnFile{own, false}, path, writtenDepth, true, cursor);
}

PlainSaveBack PlainSaveBackForm(const CImage* image, const OwnFile& own, const std::string& path, bool realForm) {
    PlainSaveBack form;
    if (own.depth == 0) return form;
    if (own.depth == -32 || own.depth == -64) {
        if (!realForm) return form;
        form.target = own.depth == -64 ? DataTypeReal64 : DataTypeReal32;
    } else {
        // Sub-byte samples are read as 8 bits, the narrowest written.
        const int bits = own.depth < 8 ? 8 : own.depth;
        if (bits != 8 && bits != 16 && bits != 32) return form;
        form.target = bits == 8 ? DataTypeInt8 : bits == 16 ? DataTypeInt16 : DataTypeInt32;
        form.sign = SaveBackSigned(own, form.target);
        if (!ValuesFit(image, form.target, form.sign)) {
            if (!HoldsData(image, own)) {
                // A rendering (the image came from other samples) gives way
                // to a rendering of the same depth.
                form.level = CZylImageIO::GetBitsLevel(image);
                form.sign = false;
            } else if (realForm) {
                // The format's real form holds whatever the file's integers
                // cannot.
                form.target = image->GetBitsPixel() == DataTypeReal64 ? DataTypeReal64 : DataTypeReal32;
                form.sign = false;
            } else {
                form.level = CZylImageIO::GetBitsLevel(image);
                form.valueLosses.push_back(ValuesLost(own));
            }
        }
    }
    for (std::string& loss : ReadRoundingLosses(own)) form.valueLosses.push_back(std::move(loss));
    form.own = true;
    form.extraLosses = ExtrasLost(path);
    return form;
}

bool IsOwnFile(const CImage* image, const std::string& path) {
    if (!image || path.empty() || image->GetOrgFileName().empty()) return false;
    // By the path the name was resolved to when it was set: the working
    // folder may have changed since.
    std::error_code ec;
    return std::filesystem::equivalent(image->GetOrgFilePath(), path, ec) && !CZylImageIO::PathRefusal(path);
}

std::vector<std::string> FitsExtensionsLost(const std::string& path) {
    CFits::Extensions found;
    const int code = CFits::ReadExtensions(path, found);
    // A file whose primary header does not read as FITS holds no HDU to keep
    // (nor does it read as the image's own file).
    if (code != FitsResult::kOk || found.whole) return {};
    // Each by its EXTNAME, else by its place among the HDUs (the primary 0).
    std::string names;
    for (std::size_t i = 0; i < found.names.size(); ++i) {
        if (i > 0) names += "、";
        names += found.names[i].empty() ? "HDU " + std::to_string(i + 1) : found.names[i];
    }
    if (found.names.empty()) names = "プライマリ HDU の後の " + std::to_string(found.unread) + " バイト";
    return {"拡張 HDU (" + names + ")"};
}

bool ConfirmFitsExtensions(const CImage* image, const std::string& path, WaitCursor* cursor) {
    if (!IsOwnFile(image, path)) return true;
    PlainSaveBack form;
    form.extraLosses = FitsExtensionsLost(path);
    return ConfirmPlainSaveBack(form, path, cursor);
}

int WriteFitsKeepingExtensions(const CImage* image, CImage* out, const std::string& path, int bottomUp, Window window,
                               int* error) {
    CFits::Extensions carried;
    if (IsOwnFile(image, path) && CFits::ReadExtensions(path, carried) == FitsResult::kOk && carried.whole &&
        carried.bytes > 0)
        return CFits::WriteKeepingExtensions(out, path, bottomUp, carried, window, kSaving, error);
    return CFits::Write(out, path, bottomUp, window, kSaving, error);
}

std::vector<std::string> ReadRoundingLosses(const OwnFile& own) {
    if (own.depth == 0) return {};
    std::vector<std::string> losses;
    if (own.readRounding != 0) losses.push_back(ReadRoundingLost(own.readRounding));
    if (!own.readScaleLoss.empty()) losses.push_back(ReadScaleLost(own.readScaleLoss));
    return losses;
}

std::vector<std::string> ReadRoundingLosses(const CImage* image, const std::string& path) {
    // Only an image whose read rounded (or lost) values reads the file's
    // header.
    const CHeader* header = image ? image->GetHeader() : nullptr;
    if (!header || (header->GetReadRounding() == 0 && header->GetReadScaleLoss().empty())) return {};
    return ReadRoundingLosses(OwnFileFormat(image, path));
}

bool AcceptReadRounding(const CImage* image, const std::string& path, WaitCursor* cursor) {
    return AskSaveLoss(path, ReadRoundingLosses(image, path), cursor);
}

ImageDataType FitsSaveBackType(const CImage* image, const std::string& path, ImageDataType stored) {
    // The BITPIX the file holds, not the depth its image first came from: an
    // integer one keeps the values on its grid, and the write takes a real
    // type for values off it.
    const std::optional<FitsGrid> grid = OwnFitsGrid(image, path);
    return grid && IsFitsType(grid->type) ? grid->type : stored;
}

ImageDataType PlainFitsType(const CImage* image, const std::string& path) {
    ImageDataType target;
    if (ReadFlag("SaveRegFileFormat", 1)) {
        target = StoredFitsType(image);
    } else {
        const int source = image->GetSourceType();
        target = IsSourceType(source) ? lumivex::DataTypeOfSourceType(source) : DataTypeNone;
    }
    // Without a known type the image keeps its own.
    if (!IsFitsType(target)) target = image->GetBitsPixel();
    return FitsSaveBackType(image, path, target);
}

namespace {

// At most this many pixels of a plane, evenly over it, give the spread of
// its picture: the median of a sample that size lies within a fraction of a
// percent of the plane's in rank, and a save of a 6000 x 4000 frame sorts
// no more than this per plane.
constexpr std::int64_t kSpreadSample = 65536;

// Where the plane's sample holds fewer pixels of the picture than this and
// the picture has more (a few stars on a frame left empty), the picture is
// sampled on its own.
constexpr std::size_t kFewPictureSamples = 1024;

// At most this many values set aside as more than half of what is left: a
// picture still one value beyond them has no spread to judge by.
constexpr std::size_t kMostAside = 16;

// The median absolute deviation of normally spread values times this is
// their standard deviation.
constexpr double kMadToSigma = 1.482602218505602;

// The step between sampled pixels for a sample of at most kSpreadSample of
// `pixels`: a stride prime to the width walks through every column, so that
// a pattern repeating along a row (a colour mosaic) is sampled whole.
std::int64_t SampleStride(std::int64_t pixels, std::int64_t width) {
    std::int64_t stride = pixels <= kSpreadSample ? 1 : (pixels + kSpreadSample - 1) / kSpreadSample;
    while (stride > 1 && std::gcd(stride, width) != 1) ++stride;
    return stride;
}

// Calls visit(index, held, written) for every pixel of plane `p` of `image`
// and of its copy, row by row (index: y x width + x). False where a row is
// out of reach.
template <class Visit>
bool EachPixel(const CImage& image, const CImage& copy, int p, Visit&& visit) {
    const auto from = static_cast<std::size_t>(image.GetBytesPixel());
    const auto to = static_cast<std::size_t>(copy.GetBytesPixel());
    const std::int64_t width = image.GetWidth();
    for (int y = 0; y < image.GetHeight(); ++y) {
        CVmImage::AutoReleaseHandle in = image.ScopedHandle();
        CVmImage::AutoReleaseHandle out = copy.ScopedHandle();
        const std::uint8_t* held = image.GetVmImage()->GetImageAdr(0, y, p, true, true, in);
        const std::uint8_t* written = copy.GetVmImage()->GetImageAdr(0, y, p, true, true, out);
        if (!held || !written) return false;
        const std::int64_t row = y * width;
        for (std::int64_t x = 0; x < width; ++x)
            visit(row + x, image.GetPixel(held + static_cast<std::size_t>(x) * from),
                  copy.GetPixel(written + static_cast<std::size_t>(x) * to));
    }
    return true;
}

// A value of a plane set aside from its picture: how many pixels hold it,
// the sum of their squared change and what the copy writes for it.
struct AsideValue {
    double value = 0.0;
    std::int64_t count = 0;
    double change = 0.0;
    double written = 0.0;
};

// What a pass over a plane found of its picture (the defined pixels not set
// aside): how many, the sum of their squared change, and every stride-th of
// them.
struct PictureChange {
    std::int64_t count = 0;
    double change = 0.0;
    std::vector<double> sample;
};

bool IsAside(const std::vector<AsideValue>& aside, double v) {
    return std::any_of(aside.begin(), aside.end(), [v](const AsideValue& a) { return a.value == v; });
}

// Another pass over plane `p`: the picture less the values `aside` (whose
// written values it fills in), sampled every `stride`-th pixel of it where
// `stride` is above 0.
bool PassOverPicture(const CImage& image, const CImage& copy, int p, std::vector<AsideValue>& aside,
                     std::int64_t stride, PictureChange& out) {
    out = {};
    for (AsideValue& a : aside) a.count = 0;
    std::int64_t next = 0;
    return EachPixel(image, copy, p, [&](std::int64_t, double v, double w) {
        if (std::isnan(v)) return;
        for (AsideValue& a : aside)
            if (a.value == v) {
                if (a.count++ == 0) a.written = w;
                return;
            }
        const double d = w - v;
        if (stride > 0 && out.count == next) {
            out.sample.push_back(v);
            next += stride;
        }
        ++out.count;
        out.change += d * d;
    });
}

// The longest run of one value in the sorted `values` and its start.
std::pair<std::size_t, std::size_t> LongestRun(const std::vector<double>& values) {
    std::size_t best = 0, at = 0;
    for (std::size_t i = 0, j = 0; i < values.size(); i = j) {
        for (j = i + 1; j < values.size() && values[j] == values[i];) ++j;
        if (j - i > best) best = j - i, at = i;
    }
    return {best, at};
}

// The median of `values` (reordered), the mean of the middle two for an
// even count.
double Median(std::vector<double>& values) {
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 != 0) return upper;
    return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half)) + upper) / 2.0;
}

// What a copy does to an image, plane by plane.
struct CopyJudgement {
    // Defined pixels the copy gives back moved by a unit or more; -1 where
    // the two cannot be compared.
    std::int64_t moved = 0;
    // Whether the copy takes the variation of some plane's picture away.
    bool variationLost = false;
};

// Judges plane `p`, counting its moved values into `moved`: whether the
// copy takes the plane's variation away (true where a value comes back as
// no finite one), nothing where a row is out of reach.
std::optional<bool> PlaneLoses(const CImage& image, const CImage& copy, int p, std::int64_t& moved) {
    const std::int64_t width = image.GetWidth(), pixels = width * image.GetHeight();
    const std::int64_t stride = SampleStride(pixels, width);
    // One pass: the moved values, the plane's ends (a running minimum and
    // maximum, the change of the pixels that hold them kept apart), the
    // change of the rest and the sample.
    AsideValue low, high;
    bool any = false, infinite = false;
    PictureChange rest;
    std::int64_t next = 0;
    rest.sample.reserve(static_cast<std::size_t>(std::min(pixels, kSpreadSample + 1)));
    const bool read = EachPixel(image, copy, p, [&](std::int64_t i, double v, double w) {
        const bool sampled = i == next;
        if (sampled) next += stride;
        // An undefined pixel has no value to keep; the write marks it
        // undefined again.
        if (std::isnan(v)) return;
        const double d = w - v;
        // Less than a unit is the fraction an integer type drops; an
        // infinity comes back as no finite value.
        if (!(std::abs(d) < 1.0)) ++moved;
        if (!std::isfinite(d)) infinite = true;
        if (sampled) rest.sample.push_back(v);
        const double square = d * d;
        if (!any) {
            any = true;
            low = {v, 1, square, w};
            high = {v, 0, 0.0, w};
        } else if (v < low.value) {
            // The old minimum is no end any more; while every pixel so far
            // held it, it is the maximum.
            if (low.value == high.value) {
                high = low;
            } else {
                rest.count += low.count;
                rest.change += low.change;
            }
            low = {v, 1, square, w};
        } else if (v == low.value) {
            ++low.count;
            low.change += square;
        } else if (v > high.value || high.value == low.value) {
            if (high.value != low.value) {
                rest.count += high.count;
                rest.change += high.change;
            }
            high = {v, 1, square, w};
        } else if (v == high.value) {
            ++high.count;
            high.change += square;
        } else {
            ++rest.count;
            rest.change += square;
        }
    });
    if (!read) return std::nullopt;
    if (infinite) return true;
    if (!any) return false;
    // The fill: an end of the plane (its minimum, its maximum, both where
    // both repeat) held by more than one pixel: an empty border, a patch
    // clipped at the type's top, a background clipped to 0. An end one
    // pixel holds is picture.
    std::vector<AsideValue> aside;
    for (const AsideValue* end : {&low, &high}) {
        if (end == &high && (high.count == 0 || high.value == low.value)) continue;
        if (end->count > 1) {
            aside.push_back(*end);
        } else {
            rest.count += end->count;
            rest.change += end->change;
        }
    }
    std::vector<double>& sample = rest.sample;
    sample.erase(std::remove_if(sample.begin(), sample.end(), [&aside](double v) { return IsAside(aside, v); }),
                 sample.end());
    // Where more than half of the picture is one value (a faint frame of
    // counts, a bias averaged from a few whole-number frames), that value
    // is set aside too and the rest judged on its own, until no value
    // holds more than half of what is left.
    for (;;) {
        if (static_cast<std::size_t>(rest.count) > sample.size() && sample.size() < kFewPictureSamples &&
            !PassOverPicture(image, copy, p, aside, SampleStride(rest.count, width), rest))
            return std::nullopt;
        std::sort(sample.begin(), sample.end());
        const auto [run, at] = LongestRun(sample);
        if (run * 2 <= sample.size() || aside.size() >= kMostAside) break;
        aside.push_back({sample[at], 0, 0.0, 0.0});
        sample.erase(sample.begin() + static_cast<std::ptrdiff_t>(at),
                     sample.begin() + static_cast<std::ptrdiff_t>(at + run));
        std::vector<double> kept = std::move(sample);
        if (!PassOverPicture(image, copy, p, aside, 0, rest)) return std::nullopt;
        sample = std::move(kept);
    }
    // Values set aside stay apart: a copy that writes two of them as one
    // (a mask of 0 and 0.5, counts of 0 and 0.1) takes their difference
    // away.
    for (std::size_t i = 0; i < aside.size(); ++i)
        for (std::size_t j = i + 1; j < aside.size(); ++j)
            if (aside[i].written == aside[j].written) return true;
    if (rest.count == 0) return false;
    // The picture's spread: the median absolute deviation from its median
    // as a standard deviation, which stays the bulk's while up to half of
    // the picture lies far from it (an object over 45 % of the frame, 30 %
    // of hot pixels).
    double spread = 0.0;
    if (!sample.empty()) {
        const double middle = Median(sample);
        for (double& v : sample) v = std::abs(v - middle);
        spread = kMadToSigma * Median(sample);
    }
    // The rms of the change over the picture against a quarter of that.
    const double quarter = spread / 4.0;
    return rest.change / static_cast<double>(rest.count) > quarter * quarter;
}

// A hash of the stored samples of `image` with its form (sizes, type,
// sign, scale and offset): two images that hash alike hold the same
// values.
std::uint64_t StoredHash(const CImage& image) {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    const auto mix = [&h](std::uint64_t word) {
        h ^= word;
        h *= 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    };
    const auto bits = [](double v) {
        std::uint64_t word = 0;
        std::memcpy(&word, &v, sizeof word);
        return word;
    };
    mix(static_cast<std::uint64_t>(image.GetWidth()));
    mix(static_cast<std::uint64_t>(image.GetHeight()));
    mix(static_cast<std::uint64_t>(image.GetPlanes()));
    mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(image.GetBitsPixel())));
    mix(image.IsSigned() ? 1u : 0u);
    mix(bits(image.GetBscale()));
    mix(bits(image.GetBzero()));
    const auto length = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetBytesPixel());
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, p, true, true, pin);
            std::size_t i = 0;
            for (; i + 8 <= length; i += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, line + i, 8);
                mix(word);
            }
            std::uint64_t tail = 0;
            std::memcpy(&tail, line + i, length - i);
            mix(tail);
        }
    return h;
}

// The last judgement, by the hashes of its image and copy: a save judges
// the raw copy before it chooses its level and then the copy it writes,
// the same copy where it took the raw conversion, and measures it once.
struct RememberedJudgement {
    std::uint64_t image = 0, copy = 0;
    CopyJudgement judgement;
    bool valid = false;
};

CopyJudgement Judge(const CImage& image, const CImage& copy) {
    if (copy.GetWidth() != image.GetWidth() || copy.GetHeight() != image.GetHeight() ||
        copy.GetPlanes() != image.GetPlanes() || !image.GetVmImage() || !copy.GetVmImage())
        return {-1, true};
    thread_local RememberedJudgement last;
    try {
        const std::uint64_t held = StoredHash(image), written = StoredHash(copy);
        if (last.valid && last.image == held && last.copy == written) return last.judgement;
        CopyJudgement judgement;
        for (int p = 0; p < image.GetPlanes(); ++p) {
            const std::optional<bool> loses = PlaneLoses(image, copy, p, judgement.moved);
            if (!loses) return {-1, true};
            if (*loses) judgement.variationLost = true;
        }
        last = {held, written, judgement, true};
        return judgement;
    } catch (const std::bad_alloc&) {
        return {-1, true};
    } catch (const lumivex::CLumivexException&) {
        return {-1, true};
    }
}

}  // namespace

std::int64_t MovedValues(const CImage& image, const CImage& copy) { return Judge(image, copy).moved; }

bool TakesVariationAway(const CImage& image, const CImage& copy) { return Judge(image, copy).variationLost; }

bool RawTakesVariationAway(const CImage* image, ImageDataType type, bool sign) {
    if (!image || (type != DataTypeInt8 && type != DataTypeInt16 && type != DataTypeInt32)) return false;
    // Whole numbers on a unit grid have no fractions for the type to drop.
    const ImageDataType held = image->GetBitsPixel();
    if ((held == DataTypeInt8 || held == DataTypeInt16 || held == DataTypeInt32) && image->GetBscale() == 1.0 &&
        image->GetBzero() == std::trunc(image->GetBzero()))
        return false;
    std::unique_ptr<CImage> copy;
    // The copy the save would write: a file without an offset (unsigned)
    // takes the values unshifted. The conversion only reads the image; a
    // copy that cannot be made is the conversion's own failure, met again
    // where the save makes it.
    auto* source = const_cast<CImage*>(image);
    const int code = sign ? ConvertCopy(source, type, true, Level::Raw, MainWindow(), copy)
                          : OffsetFreeCopy(source, type, Level::Raw, MainWindow(), copy);
    if (code != R::kOk || !copy) return false;
    return TakesVariationAway(*image, *copy);
}

std::string ValuesBeyond(ImageDataType type) {
    return std::to_string(static_cast<int>(type)) + " ビット整数に収まらない値";
}

namespace {

// Whether `copy` takes away the variation of the values it keeps beside
// those it puts at an end of its range: a ratio image (0.03 ... 1.05) with a
// few pixels beyond 16 bits keeps no ratio in whole units, which the clipped
// pixels, far off, would otherwise hide or stand in for. The clipped ones
// (moved by a unit or more onto the copy's lowest or highest value of their
// plane) are judged no further: the line of values beyond names them. The
// copy of an image of whole numbers that keeps BSCALE 1 holds every other
// value as it was.
bool TakesVariationAwayBesideTheClipped(const CImage& image, const CImage& copy) {
    const ImageDataType held = image.GetBitsPixel();
    if ((held == DataTypeInt8 || held == DataTypeInt16 || held == DataTypeInt32) && image.GetBscale() == 1.0 &&
        image.GetBzero() == std::trunc(image.GetBzero()) && copy.GetBscale() == 1.0)
        return false;
    if (copy.GetWidth() != image.GetWidth() || copy.GetHeight() != image.GetHeight() ||
        copy.GetPlanes() != image.GetPlanes() || !image.GetVmImage() || !copy.GetVmImage())
        return true;
    // The image in doubles, which hold every value of every type, with the
    // clipped pixels undefined: the measure passes over undefined pixels.
    auto kept = std::make_unique<CImage>();
    if (!kept->ChangeBits(const_cast<CImage*>(&image), DataTypeReal64, false, Level::Raw)) return true;
    const auto to = static_cast<std::size_t>(copy.GetBytesPixel());
    for (int p = 0; p < image.GetPlanes(); ++p) {
        const auto [low, high] = copy.GetMinMax(p);
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle out = copy.ScopedHandle();
            CVmImage::AutoReleaseHandle in = kept->ScopedHandle();
            const std::uint8_t* written = copy.GetVmImage()->GetImageAdr(0, y, p, true, true, out);
            std::uint8_t* line = kept->GetVmImage()->GetImageAdr(0, y, p, false, true, in);
            if (!written || !line) return true;
            auto* values = reinterpret_cast<double*>(line);
            for (int x = 0; x < image.GetWidth(); ++x) {
                const double back = copy.GetPixel(written + static_cast<std::size_t>(x) * to);
                const double v = kept->ApplyBaseScaleOffset(values[x]);
                if ((back == low || back == high) && !(std::abs(back - v) < 1.0))
                    values[x] = std::numeric_limits<double>::quiet_NaN();
            }
        }
    }
    return TakesVariationAway(*kept, copy);
}

}  // namespace

std::vector<std::string> ConvertedValueLosses(const CImage* image, const CImage* copy, ImageDataType type) {
    if (!image || !copy || (type != DataTypeInt8 && type != DataTypeInt16 && type != DataTypeInt32)) return {};
    // Values that could not be compared are not known to be kept.
    const CopyJudgement judged = Judge(*image, *copy);
    if (judged.moved < 0) return {ValuesBeyond(type)};
    if (judged.moved > 0) {
        bool variation = true;
        try {
            variation = TakesVariationAwayBesideTheClipped(*image, *copy);
        } catch (const std::bad_alloc&) {
            // Not known to be kept.
        } catch (const lumivex::CLumivexException&) {
        }
        if (variation) return {ValuesBeyond(type), VariationLost(type)};
        return {ValuesBeyond(type)};
    }
    // Every value within a unit can still be every value gone: a flat
    // divided by its mean (0.97 ... 1.03) comes back as 0 and 1.
    if (judged.variationLost) return {VariationLost(type)};
    return {};
}

std::vector<std::string> UnnamedValueLosses(const CImage* image, const CImage* copy, ImageDataType type, bool chosen,
                                            Level level) {
    if (!chosen) return ConvertedValueLosses(image, copy, type);
    if (level == Level::Raw || !image || !copy ||
        (type != DataTypeInt8 && type != DataTypeInt16 && type != DataTypeInt32))
        return {};
    if (TakesVariationAway(*image, *copy)) return {VariationLost(type)};
    return {};
}

namespace {

// The start of the loss of undefined pixels, whose line says itself what
// they are saved as.
constexpr std::string_view kUndefinedPixels = "未定義のピクセル ";

bool NamesItsValue(const std::string& loss) {
    return std::string_view(loss).substr(0, kUndefinedPixels.size()) == kUndefinedPixels;
}

}  // namespace

std::vector<std::string> UndefinedPixelLosses(const CImage& image, const CImage& copy) {
    // Integer samples hold no undefined value.
    const ImageDataType held = image.GetBitsPixel();
    if (held != DataTypeReal32 && held != DataTypeReal64) return {};
    std::int64_t undefined = 0;
    double written = 0.0;
    const bool comparable = copy.GetWidth() == image.GetWidth() && copy.GetHeight() == image.GetHeight() &&
                            copy.GetPlanes() == image.GetPlanes() && copy.GetVmImage() && image.GetVmImage();
    try {
        const auto bytes = static_cast<std::size_t>(image.GetBytesPixel());
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y) {
                CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
                const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, p, true, true, pin);
                for (int x = 0; x < image.GetWidth(); ++x) {
                    if (!std::isnan(image.GetPixel(line + static_cast<std::size_t>(x) * bytes))) continue;
                    if (undefined++ == 0 && comparable) written = copy.GetPixel(x, y, p);
                }
            }
    } catch (const std::bad_alloc&) {
        // Pixels out of reach here fail the write too, with its code.
        return {};
    } catch (const lumivex::CLumivexException&) {
        return {};
    }
    if (undefined == 0) return {};
    return {std::string(kUndefinedPixels) + std::to_string(undefined) + " 個 (" +
            lumivex::text::format_c("%.10g", written) + " で保存されます)"};
}

std::vector<std::string> ClipLosses(const CImage* image, ImageDataType target, bool sign, bool within) {
    if (within) return {VariationLost(target) + std::string(kRoundedClause)};
    std::vector<std::string> lines{ValuesBeyond(target) + " (範囲の端の値で保存されます)"};
    // The values the clip keeps can still lose their variation: the copy
    // 切り詰め writes, measured as a save measures it.
    std::unique_ptr<CImage> copy;
    auto* source = const_cast<CImage*>(image);
    const int code = !image ? R::kWriteError
                     : sign ? ConvertCopy(source, target, true, Level::Raw, MainWindow(), copy)
                            : OffsetFreeCopy(source, target, Level::Raw, MainWindow(), copy);
    const std::vector<std::string> losses =
        code == R::kOk && copy ? ConvertedValueLosses(image, copy.get(), target) : std::vector<std::string>{};
    if (std::find(losses.begin(), losses.end(), VariationLost(target)) != losses.end())
        lines.push_back(VariationLost(target) + std::string(kRoundedClause));
    return lines;
}

// The kind of loss a question's line names (OneValueLossQuestion::LossKind).
static std::string LossKind(const std::string& line) {
    // The particulars in brackets (the keywords of the cards, the value a
    // pixel is written as, how the save writes it) go.
    const std::string_view head = std::string_view(line).substr(0, line.find(" ("));
    // A clip keeps its type's bits: 8 bits leave out values that 16 bits
    // hold. Every other number goes: a count differs from file to file, and
    // whole numbers of any width drop the same fractions.
    constexpr std::string_view beyond = "ビット整数に収まらない値";
    const bool clip = head.size() >= beyond.size() && head.substr(head.size() - beyond.size()) == beyond;
    std::string kind;
    bool inNumber = false;
    for (const char c : head) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !clip) {
            if (!inNumber) kind += '#';
            inNumber = true;
            continue;
        }
        inNumber = false;
        kind += c;
    }
    return kind;
}

// What a run's question adds: the files No leaves unwritten.
constexpr std::string_view kRunEndsOnNo =
    "「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。";

// Asks the question in text about the losses named. Inside
// OneValueLossQuestion scopes a run asks once for each kind of loss: a
// Yes covers the kinds its question named, a later loss of another kind
// asks again, and after a No every later loss of the run is refused
// unasked, the lines that No answered kept.
static bool AskLossOncePerRun(const std::string& text, const std::vector<std::string>& losses, WaitCursor* cursor) {
    const bool scoped = valueLossScopes.load() > 0;
    std::vector<std::string> unnamed;
    if (scoped) {
        const std::lock_guard<std::mutex> lock(runAnswersMutex);
        if (runAnswers.refused) return false;
        for (const std::string& loss : losses)
            if (runAnswers.accepted.count(LossKind(loss)) == 0) unnamed.push_back(loss);
        if (unnamed.empty()) return true;
    }
    // In a run No is more than this file: the run ends there, and the
    // question says so before the user answers.
    std::string asked = text;
    if (scoped) {
        const std::size_t last = asked.rfind("\n\n");
        asked.insert(last == std::string::npos ? asked.size() : last, std::string("\n\n") + kRunEndsOnNo.data());
    }
    if (cursor) cursor->Down();
    const int chosen =
        lumivex::FileIoMessage(asked, lumivex::MB_YESNO | lumivex::MB_ICONWARNING | lumivex::MB_DEFBUTTON2);
    if (cursor) cursor->Up();
    const bool yes = chosen == lumivex::IDYES;
    if (scoped) {
        const std::lock_guard<std::mutex> lock(runAnswersMutex);
        if (yes) {
            for (const std::string& loss : losses) runAnswers.accepted.insert(LossKind(loss));
        } else {
            std::string named;
            for (const std::string& loss : unnamed) named += (named.empty() ? "" : "、") + loss;
            runAnswers.refused = true;
            runAnswers.refusedLoss = std::move(named);
        }
    }
    return yes;
}

bool RunRefused() { return CZylImageIO::OneValueLossQuestion::Refused(); }

void AcceptInRun(const std::vector<std::string>& losses) {
    if (valueLossScopes.load() == 0) return;
    const std::lock_guard<std::mutex> lock(runAnswersMutex);
    for (const std::string& loss : losses) runAnswers.accepted.insert(LossKind(loss));
}

bool AcceptNewFileValueLosses(const std::string& path, ImageDataType type, const std::vector<std::string>& losses,
                              WaitCursor* cursor, Level level) {
    if (losses.empty()) return true;
    std::string text = WholePath(path) + "\n\n" + std::to_string(static_cast<int>(type)) +
                       " ビット整数で保存すると、次の内容が失われます。\n";
    // The raw conversion puts the values beyond the range at its ends; the
    // others spread the values over it, each then near its place alone.
    const char* how = level == Level::Raw ? " (範囲の端の値で保存されます)" : kRenderedClause.data();
    // The raw conversion keeps of each value its whole part alone.
    const char* rounded = level == Level::Raw ? kRoundedClause.data() : kRenderedClause.data();
    for (const std::string& loss : losses)
        text += "\n・" + loss + (NamesItsValue(loss) ? "" : loss == VariationLost(type) ? rounded : how);
    text += "\n\n保存しますか？";
    return AskLossOncePerRun(text, losses, cursor);
}

std::vector<std::string> HeaderTextLosses(const CImage* image) {
    if (!image) return {};
    const std::vector<std::string> keywords = CFits::UnprintableCardKeywords(*image);
    if (keywords.empty()) return {};
    std::string names;
    for (const std::string& keyword : keywords) names += (names.empty() ? "" : "、") + keyword;
    return {"ヘッダーの ASCII 以外の文字 (" + names + ")"};
}

bool AcceptHeaderTextLosses(const std::string& path, const std::vector<std::string>& losses, WaitCursor* cursor) {
    if (losses.empty()) return true;
    std::string text = WholePath(path) + "\n\nFITS 形式で保存すると、次の内容が失われます。\n";
    for (const std::string& loss : losses) text += "\n・" + loss + " (「?」で保存されます)";
    text += "\n\n保存しますか？";
    return AskLossOncePerRun(text, losses, cursor);
}

bool ConfirmPlainSaveBack(const PlainSaveBack& form, const std::string& path, WaitCursor* cursor) {
    std::vector<std::string> losses = form.valueLosses;
    // A batch names what its sources lose before its first write.
    if (acceptedOverwrites.load() == 0) losses.insert(losses.end(), form.extraLosses.begin(), form.extraLosses.end());
    return AskSaveLoss(path, losses, cursor);
}

}  // namespace lumivex::write

std::vector<std::string> CZylImageIO::GetPlainSaveLosses(const CImage* image, const std::string& path) {
    using namespace lumivex::write;
    if (!IsUsable(image, path)) return {};
    const int type = GetFileType(path);
    if (type == T::kFits) {
        std::vector<std::string> losses = ReadRoundingLosses(image, path);
        if (const std::optional<FitsGrid> grid = OwnFitsGrid(image, path)) {
            for (std::string& loss : FitsTypeValueLosses(image, path, grid->type)) losses.push_back(std::move(loss));
        }
        if (IsOwnFile(image, path))
            for (std::string& loss : FitsExtensionsLost(path)) losses.push_back(std::move(loss));
        return losses;
    }
    if (type != T::kTiff && type != T::kPng) return ReadRoundingLosses(image, path);
    const PlainSaveBack form = PlainSaveBackForm(image, OwnFileFormat(image, path), path, type == T::kTiff);
    std::vector<std::string> losses;
    for (const std::string& loss : form.valueLosses) losses.push_back(LossName(loss));
    losses.insert(losses.end(), form.extraLosses.begin(), form.extraLosses.end());
    return losses;
}

std::vector<std::string> CZylImageIO::GetOverwriteLosses(const std::string& path) {
    return lumivex::write::ExtrasLost(path);
}

std::string CZylImageIO::OverwriteLossText(const std::vector<std::pair<std::string, std::vector<std::string>>>& files) {
    std::string text = "次のファイルを上書きすると、内容の一部が失われます。\n";
    for (const auto& [path, losses] : files) {
        text += "\n" + path;
        for (const std::string& loss : losses) text += "\n・" + loss;
        text += "\n";
    }
    text += "\n上書き保存しますか？";
    return text;
}

CZylImageIO::AcceptedOverwriteLosses::AcceptedOverwriteLosses() { ++lumivex::write::acceptedOverwrites; }
CZylImageIO::AcceptedOverwriteLosses::~AcceptedOverwriteLosses() { --lumivex::write::acceptedOverwrites; }

CZylImageIO::OneValueLossQuestion::OneValueLossQuestion() {
    // The outermost scope starts a run of its own, asked afresh.
    if (lumivex::write::valueLossScopes.fetch_add(1) == 0) {
        const std::lock_guard<std::mutex> lock(lumivex::write::runAnswersMutex);
        lumivex::write::runAnswers = {};
    }
}
CZylImageIO::OneValueLossQuestion::~OneValueLossQuestion() { --lumivex::write::valueLossScopes; }
bool CZylImageIO::OneValueLossQuestion::Refused() {
    if (lumivex::write::valueLossScopes.load() == 0) return false;
    const std::lock_guard<std::mutex> lock(lumivex::write::runAnswersMutex);
    return lumivex::write::runAnswers.refused;
}
std::string CZylImageIO::OneValueLossQuestion::RefusedLoss() {
    if (lumivex::write::valueLossScopes.load() == 0) return {};
    const std::lock_guard<std::mutex> lock(lumivex::write::runAnswersMutex);
    return lumivex::write::runAnswers.refused ? lumivex::write::runAnswers.refusedLoss : std::string();
}
std::string CZylImageIO::OneValueLossQuestion::LossKind(const std::string& line) {
    return lumivex::write::LossKind(line);
}

// --- TIFF ---

int CZylImageIO::WriteTiffFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kTiff)) return 0;
    const int compress = param->m_nTiffCompress, order = param->m_nTiffByteOrder;
    const auto target = static_cast<ImageDataType>(param->m_nTiffBitsPixel);
    const OwnFile own = OwnFileFormat(image, path);
    if (!AskSaveLoss(path, ReadRoundingLosses(own), nullptr)) return 0;
    const Level level = SaveBackLevel(image, own, target, Level::Cooked);
    return OptionSetWrite(
        image, path, param, target, level,
        [&](CImage* out, Window w, int* error) { return CTiff::Write(out, path, compress, order, w, kSaving, error); },
        CTiff::GetFileFormatString(TiffTag(compress), TiffMark(order)), true, false,
        level == Level::Raw && SaveBackSigned(own, target));
}

int CZylImageIO::WriteTiffFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int bits = 8, compress = 0, order = 0;
    // The file's header is read once per save: the dialog's depth, the loss
    // question and the conversion level all take it from here.
    const OwnFile own = OwnFileFormat(image, path);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        lumivex::SaveTiffChoice c{
            IsEightOrSixteen(own.depth) ? own.depth : ReadIntIn("SaveTiffBitsPixel", 8, IsEightOrSixteen),
            ReadIntIn("SaveTiffCompress", 0, IsTiffCompress), ReadIntIn("SaveTiffByteOrder", 0, IsByteOrder)};
        if (!ui.askSaveTiff || !ui.askSaveTiff(c)) return 0;
        const ImageDataType chosen = c.bitsPixel == 16 ? DataTypeInt16 : DataTypeInt8;
        const bool fit = !HoldsData(image, own) || ValuesFit(image, chosen, SaveBackSigned(own, chosen));
        if (!AcceptSaveLoss(own, path, c.bitsPixel, fit, nullptr)) return 0;
        StoreInt("SaveTiffBitsPixel", c.bitsPixel);
        StoreInt("SaveTiffCompress", c.compress);
        StoreInt("SaveTiffByteOrder", c.byteOrder);
        bits = c.bitsPixel, compress = c.compress, order = c.byteOrder;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        bits = ReadIntIn("SaveTiffBitsPixel", 8, [](int v) { return IsSourceType(v) && v != 0; });
        compress = ReadIntIn("SaveTiffCompress", 0, IsTiffCompress);
        order = ReadIntIn("SaveTiffByteOrder", 0, IsByteOrder);
    } else {
        bits = image->GetSourceType();
        compress = CTiff::GetCompressionType(image->GetOrgFileFormat());
        order = CTiff::GetByteOrderType(image->GetOrgFileFormat());
    }
    // An unknown source keeps the image's own type.
    ImageDataType target = DataTypeNone;
    if (bits != OwnTiffType(image) && IsSourceType(bits)) target = lumivex::DataTypeOfSourceType(bits);
    // A save without the options over the image's own file takes the
    // file's form; any other save the conversion level of its target.
    const PlainSaveBack back = showDialog ? PlainSaveBack{} : PlainSaveBackForm(image, own, path, true);
    Level level = back.level;
    bool sign = back.sign;
    if (back.own) {
        if (!ConfirmPlainSaveBack(back, path, nullptr)) return 0;
        target = back.target;
    } else {
        level = SaveBackLevel(image, own, target, CZylImageIO::GetBitsLevel(image));
        sign = level == Level::Raw && SaveBackSigned(own, target);
    }
    return PlainWrite(
        image, path, target, level,
        [&](CImage* out, Window w, int* error) { return CTiff::Write(out, path, compress, order, w, kSaving, error); },
        CTiff::GetFileFormatString(TiffTag(compress), TiffMark(order)), true, false, sign);
}

// --- PNG ---

int CZylImageIO::WritePngFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kPng)) return 0;
    const int level = PngLevel(param->m_nPngCompression), interlace = param->m_bPngInterlace ? 1 : 0;
    const int bits = param->m_nPngBitsPixel;
    const auto target = static_cast<ImageDataType>(bits);
    return OptionSetWrite(
        image, path, param, target, SaveBackLevel(image, OwnFileFormat(image, path), target, Level::Cooked),
        [&](CImage* out, Window w, int* error) {
            return CPng::Write(out, path, level, interlace, bits, w, kSaving, error);
        },
        "PNG", true, true);
}

int CZylImageIO::WritePngFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int compression = ReadInt("SavePngCompression", 5);
    int interlace = 0;
    ImageDataType target = DataTypeInt8;
    // The file's header is read once per save: the dialog's depth, the loss
    // question and the conversion level all take it from here.
    const OwnFile own = OwnFileFormat(image, path);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        const int bits16 =
            IsEightOrSixteen(own.depth) ? (own.depth == 16 ? 1 : 0) : (ReadInt("SavePngBitDepth", 0) != 0 ? 1 : 0);
        lumivex::SavePngChoice c{compression, ReadFlag("SavePngInterlace", 0), bits16};
        if (!ui.askSavePng || !ui.askSavePng(c)) return 0;
        const ImageDataType chosen = c.bits16 ? DataTypeInt16 : DataTypeInt8;
        const bool fit = !HoldsData(image, own) || ValuesFit(image, chosen, false);
        if (!AcceptSaveLoss(own, path, c.bits16 ? 16 : 8, fit, nullptr)) return 0;
        StoreInt("SavePngCompression", c.compression);
        StoreFlag("SavePngInterlace", c.interlace);
        StoreInt("SavePngBitDepth", c.bits16 ? 1 : 0);
        compression = c.compression, interlace = c.interlace ? 1 : 0;
        target = chosen;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        interlace = ReadFlag("SavePngInterlace", 0);
        target = ReadInt("SavePngBitDepth", 0) != 0 ? DataTypeInt16 : DataTypeInt8;
    } else {
        interlace = CPng::GetInterlaceMode(image->GetOrgFileFormat());
        const int source = image->GetSourceType();
        // An unknown source is written with 8 bits, PNG's own default.
        target = IsSourceType(source) && source != 0 ? lumivex::DataTypeOfSourceType(source) : DataTypeInt8;
    }
    const PlainSaveBack back = showDialog ? PlainSaveBack{} : PlainSaveBackForm(image, own, path, false);
    Level level = back.level;
    if (back.own) {
        if (!ConfirmPlainSaveBack(back, path, nullptr)) return 0;
        target = back.target;
    } else {
        level = SaveBackLevel(image, own, target, CZylImageIO::GetBitsLevel(image));
    }
    const int zlevel = PngLevel(compression), bits = PngBitsOf(target);
    return PlainWrite(
        image, path, target, level,
        [&](CImage* out, Window w, int* error) {
            return CPng::Write(out, path, zlevel, interlace, bits, w, kSaving, error);
        },
        "PNG", true, true);
}

// --- JPEG ---

namespace {

int JpegCall(CImage* out, const std::string& path, int quality, int progressive, Window w, int* error) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeJpeg) return R::kNotSupported;
    return ReplaceThrough(
        path,
        [&](const std::string& file, int* cause) {
            return writers.writeJpeg(out, file, quality * 10, progressive, w, kSaving, cause);
        },
        error);
}

}  // namespace

int CZylImageIO::WriteJpegFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kJpeg)) return 0;
    const int quality = param->m_nJpegQuality, progressive = param->m_bJpegProgressive ? 1 : 0;
    // An 8-bit image is unsigned whatever its flag says.
    return OptionSetWrite(
        image, path, param, DataTypeInt8, GetBitsLevel(image),
        [&](CImage* out, Window w, int* error) { return JpegCall(out, path, quality, progressive, w, error); },
        lumivex::JpegFormatText(progressive));
}

int CZylImageIO::WriteJpegFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int quality = ReadIntIn("SaveJpegQuality", 7, IsJpegQuality);
    int progressive = 0;
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        lumivex::SaveJpegChoice c{quality, ReadFlag("SaveJpegProgressive", 0)};
        if (!ui.askSaveJpeg || !ui.askSaveJpeg(c)) return 0;
        StoreInt("SaveJpegQuality", c.quality);
        StoreFlag("SaveJpegProgressive", c.progressive);
        quality = c.quality, progressive = c.progressive ? 1 : 0;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        progressive = ReadFlag("SaveJpegProgressive", 0);
    } else {
        const auto w = lumivex::GetFormatWriters();
        progressive = w.jpegProgressiveMode && w.jpegProgressiveMode(image->GetOrgFileFormat()) ? 1 : 0;
    }
    return PlainWrite(
        image, path, DataTypeInt8, GetBitsLevel(image),
        [&](CImage* out, Window w, int* error) { return JpegCall(out, path, quality, progressive, w, error); },
        lumivex::JpegFormatText(progressive));
}

// --- BMP ---

namespace {

int BmpCall(CImage* out, const std::string& path, int bits, Window w, int* error) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeBmp) return R::kNotSupported;
    return ReplaceThrough(
        path, [&](const std::string& file, int* cause) { return writers.writeBmp(out, file, bits, w, kSaving, cause); },
        error);
}

}  // namespace

int CZylImageIO::WriteBmpFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kBmp)) return 0;
    const int bits = param->m_nBmpBitsPixel;
    return OptionSetWrite(
        image, path, param, DataTypeNone, Level::Raw,
        [&](CImage* out, Window w, int* error) { return BmpCall(out, path, bits, w, error); },
        lumivex::BmpFormatText());
}

int CZylImageIO::WriteBmpFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int bits = ReadIntIn("SaveBmpBits", 24, [](int v) { return v == 8 || v == 24; });
    // Over the image's own file the file's depth is kept, as the dialog
    // offers it: a stored 8 would turn a colour file into a palette one.
    const int own = OwnFileDepth(image, path);
    const bool ownDepth = own == 8 || own == 24;
    if (showDialog) {
        if (ownDepth) bits = own;
        const auto ui = lumivex::GetFileWriteUi();
        if (!ui.askSaveBmp || !ui.askSaveBmp(bits)) return 0;
        StoreInt("SaveBmpBits", bits);
    } else if (ownDepth) {
        bits = own;
    } else if (!ReadFlag("SaveRegFileFormat", 1)) {
        bits = BmpBitsOfSource(image->GetSourceType());
    }
    return PlainWrite(
        image, path, DataTypeNone, Level::Raw,
        [&](CImage* out, Window w, int* error) { return BmpCall(out, path, bits, w, error); },
        lumivex::BmpFormatText());
}

// --- GIF ---

namespace {

int GifCall(CImage* out, const std::string& path, int kind, Window w, int* error) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeGif) return R::kNotSupported;
    return ReplaceThrough(
        path, [&](const std::string& file, int* cause) { return writers.writeGif(out, file, kind, w, kSaving, cause); },
        error);
}

int GifWrite(CZylImage* image, const std::string& path, const CWriteParam* param, int kind) {
    const char* text = lumivex::GifFormatText(kind);
    return OptionSetWrite(
        image, path, param, DataTypeNone, Level::Raw,
        [&](CImage* out, Window w, int* error) { return GifCall(out, path, kind, w, error); }, text ? text : "",
        text != nullptr);
}

}  // namespace

int CZylImageIO::WriteGifFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kGif)) return 0;
    return GifWrite(image, path, param, param->m_nGifType);
}

int CZylImageIO::WriteGifFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int kind = ReadInt("SaveGifType", 2);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        if (!ui.askSaveGif || !ui.askSaveGif(kind)) return 0;
        StoreInt("SaveGifType", kind);
    } else if (!ReadFlag("SaveRegFileFormat", 1)) {
        const auto w = lumivex::GetFormatWriters();
        kind = w.gifType ? w.gifType(image->GetOrgFileFormat()) : 0;
    }
    WaitCursor cursor;
    return GifWrite(image, path, nullptr, kind);
}
