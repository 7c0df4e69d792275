// Writing an image as a FITS file.
#include "qorfts/Fits.h"

#include "platform/CLocaleText.h"
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/FITSHistoryParser.h"
#include "qorcim/HashGenerator.h"
#include "FitsCards.h"
#include "FitsInternal.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImgInformation.h"
#include "qorcim/FileReplace.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using lumivex::text::format_c;
using namespace lumivex::fits;

namespace {

// Bytes that one write sends out.
constexpr std::int64_t kPieceBytes = std::int64_t{4} << 20;

// Reverses the byte order of a save's pieces on one helper thread while the
// calling thread writes the piece before, so that the reversal hides behind
// the write. A team of threads over a few megabytes would finish with its
// slowest member, and with another process busy on one core that member
// waits for its turn, piece after piece; two threads need no free cores.
// Without a helper thread the caller reverses each piece itself.
class PieceReverser {
public:
    PieceReverser() {
        try {
            helper_ = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
        }
    }
    PieceReverser(const PieceReverser&) = delete;
    PieceReverser& operator=(const PieceReverser&) = delete;
    ~PieceReverser() {
        if (!helper_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        helper_.join();
    }

    // Starts the reversal of `count` elements from `source` into
    // `destination`; both stay untouched by the caller until Wait returns.
    void Start(std::uint8_t* destination, const std::uint8_t* source, ImageDataType type, std::int64_t count) {
        if (!helper_.joinable()) {
            CFits::ReverseByteOrderBuffer(destination, source, type, count);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = {destination, source, type, count};
            pending_ = true;
        }
        wake_.notify_all();
    }

    // Returns once the piece started last is reversed.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !pending_; });
    }

private:
    struct Job {
        std::uint8_t* destination = nullptr;
        const std::uint8_t* source = nullptr;
        ImageDataType type = DataTypeInt8;
        std::int64_t count = 0;
    };

    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const Job job = job_;
            lock.unlock();
            CFits::ReverseByteOrderBuffer(job.destination, job.source, job.type, job.count);
            lock.lock();
            pending_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job job_;
    bool pending_ = false;
    bool stop_ = false;
    std::thread helper_;
};

// Waits for the piece in reversal before its source is let go, whichever way
// the scope ends.
struct PieceWait {
    PieceReverser& reverser;
    ~PieceWait() { reverser.Wait(); }
};

constexpr std::string_view kBannerRule = "COMMENT   -------------------------------------------------------------";
constexpr std::string_view kBannerTitle = "COMMENT                  PARAMETERS FOR LUMIVEX";
constexpr std::string_view kColourType = "QO-TYPE = 'RGB     '           / COLOR FORMAT IN ORDER R-G-B";

// Comments of the level cards: one plane, then the R, G and B planes.
struct LevelComments {
    const char* minimum;
    const char* maximum;
    const char* gamma;
};
constexpr LevelComments kMonoComments{" / MINIMUM LEVEL", " / MAXIMUM LEVEL", " / GAMMA LEVEL"};
constexpr std::array<LevelComments, 3> kPlaneComments{{
    {" / MINIMUM LEVEL FOR R-PLANE", " / MAXIMUM LEVEL FOR R-PLANE", " / GAMMA LEVEL FOR R-PLANE"},
    {" / MINIMUM LEVEL FOR G-PLANE", " / MAXIMUM LEVEL FOR G-PLANE", " / GAMMA LEVEL FOR G-PLANE"},
    {" / MINIMUM LEVEL FOR B-PLANE", " / MAXIMUM LEVEL FOR B-PLANE", " / GAMMA LEVEL FOR B-PLANE"},
}};

std::string_view TrimRight(std::string_view text) noexcept {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The banner of an earlier save: only the first one goes.
void DropOldBanner(CHeader& header) {
    const int count = header.GetCount();
    for (int i = 0; i + 2 < count; ++i) {
        if (TrimRight(header.GetAt(i)) == TrimRight(kBannerRule) &&
            TrimRight(header.GetAt(i + 1)) == TrimRight(kBannerTitle) &&
            TrimRight(header.GetAt(i + 2)) == TrimRight(kBannerRule)) {
            for (int k = 0; k < 3; ++k) header.DeleteAt(i);
            return;
        }
    }
}

// A level that cannot be written as it is (not a number, infinite, or not
// kept for the plane) gives way to the plane's data extreme for a minimum
// or maximum and to 1 for a gamma; nothing when that is no number either.
std::optional<double> LevelValue(const CImage& image, int plane, int kind) {
    const std::vector<double>& levels = kind == 0   ? image.GetLevelMin()
                                        : kind == 1 ? image.GetLevelMax()
                                                    : image.GetLevelGamma();
    const auto index = static_cast<std::size_t>(plane);
    if (index < levels.size() && std::isfinite(levels[index])) return levels[index];
    if (kind == 2) return 1.0;
    if (image.IsEmpty()) return std::nullopt;
    const auto [lo, hi] = image.GetMinMax(plane);
    const double v = kind == 0 ? lo : hi;
    if (std::isfinite(v)) return v;
    return std::nullopt;
}

// The quoted value of a camera name: its first 20 bytes, each quote
// doubled, padded to 20.
std::string QuotedName(const std::string& name) {
    std::string out;
    for (char c : std::string_view(name).substr(0, 20)) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    if (out.size() < 20) out.append(20 - out.size(), ' ');
    return out;
}

// BZERO's value: a nonzero whole number as an integer, the form the
// unsigned and signed-byte conventions are written in (astropy takes 8-bit
// data for signed bytes only under an integer -128); else as many digits as
// read back to the same double.
std::string BzeroText(double bzero) {
    if (bzero != 0.0 && bzero == std::trunc(bzero) && std::fabs(bzero) < 0x1p53)
        return format_c("%lld", static_cast<long long>(bzero));
    return RealValueText(bzero);
}

struct RgbGains {
    double r, g, b;
};

// The red, green and blue shooting gains kept in the pattern's cell order.
std::optional<RgbGains> GainsOf(const CImage& image, const CHeader& header, int pattern) {
    if (image.IsBayerImage()) {
        const auto at = [&](int i) { return header.GetWBShootingGainBayer(i); };
        switch (pattern) {
            case 1: return RgbGains{at(0), at(1), at(3)};
            case 2: return RgbGains{at(1), at(0), at(2)};
            case 3: return RgbGains{at(3), at(1), at(0)};
            case 4: return RgbGains{at(2), at(0), at(1)};
            default: return std::nullopt;
        }
    }
    if (image.IsHoneyCombImage()) {
        const auto at = [&](int i) { return header.GetWBShootingGainHoneyComb(i); };
        switch (pattern) {
            case 11: return RgbGains{at(2), at(1), at(0)};
            case 12: return RgbGains{at(0), at(1), at(2)};
            case 13: return RgbGains{at(3), at(0), at(1)};
            case 14: return RgbGains{at(1), at(0), at(3)};
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Drops from `work`, the image's header about to be written, the cards the
// writer forms anew (the mandatory ones, EXTEND where extensions follow,
// its own QO- cards and banner) or leaves out; true where a BLANK card has
// to be written for the image.
bool DropRewrittenCards(CHeader& work, const CImage& image, bool extend) {
    for (const char* keyword : {"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3", "BZERO", "BSCALE"})
        work.DeleteAll(std::string(keyword));
    if (extend) work.DeleteAll(std::string("EXTEND"));
    // Checksums of the file the cards came from do not fit the new data.
    work.DeleteAll(std::string("CHECKSUM"));
    work.DeleteAll(std::string("DATASUM"));
    // BLANK names the stored value of the pixels that are undefined, and
    // only a save's readied copy holds such pixels (the value its marking
    // chose): a card carried from the file the image came from would make
    // every defined pixel of its value undefined once the pixels have been
    // converted or computed. BLANK is not defined for real data, and must
    // be a stored value of the integer type.
    const std::optional<std::int64_t> mark = image.GetHeader()->GetUndefinedMark();
    const bool marked = mark && BlankFitsType(*mark, image.GetBitsPixel());
    bool writeBlank = false;
    if (!marked || BlankValue(work) != mark) {
        work.DeleteAll(std::string("BLANK"));
        writeBlank = marked;
    }
    for (const char* keyword :
         {"QO-TYPE", "QO-MTYPE", "QO-LMIN1", "QO-LMIN2", "QO-LMIN3", "QO-LMAX1", "QO-LMAX2", "QO-LMAX3", "QO-LGMM1",
          "QO-LGMM2", "QO-LGMM3", "QO-ORGBP", "QO-CFAPT", "QO-SWGR", "QO-SWGG", "QO-SWGB", "QO-MAKER", "QO-MODEL"})
        work.DeleteAll(std::string(keyword));
    if (work.GetCount() >= 3) DropOldBanner(work);
    return writeBlank;
}

bool Printable(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u <= 0x7E;
    });
}

}  // namespace

std::vector<std::string> CFits::UnprintableCardKeywords(const CImage& image) {
    const CHeader* header = image.GetHeader();
    if (!header) return {};
    CHeader work(*header);
    (void)DropRewrittenCards(work, image, false);
    std::vector<std::string> keywords;
    const auto note = [&keywords](std::string keyword) {
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
            keywords.push_back(std::move(keyword));
    };
    for (int i = 0; i < work.GetCount(); ++i) {
        const std::string card = work.GetAt(i);
        const std::string_view written = std::string_view(card).substr(0, kCardBytes);
        if (Printable(written)) continue;
        std::string keyword(TrimRight(lumivex::PrintableCardText(written.substr(0, 8))));
        note(keyword.empty() ? std::string("(キーワードなし)") : std::move(keyword));
    }
    // The camera names go into cards of their own, their first 20 bytes.
    const std::string& maker = header->GetCameraMaker();
    const std::string& model = header->GetCameraModel();
    if (!maker.empty() && !model.empty()) {
        if (!Printable(std::string_view(maker).substr(0, 20))) note("QO-MAKER");
        if (!Printable(std::string_view(model).substr(0, 20))) note("QO-MODEL");
    }
    return keywords;
}

namespace lumivex {

std::string FormatGainValue(double value) {
    std::string text;
    for (int precision = 15; precision > 0; --precision) {
        text = format_c("%.*G", precision, value);
        if (text.size() <= 20) break;
    }
    if (text.size() < 20) text.insert(0, 20 - text.size(), ' ');
    return text;
}

}  // namespace lumivex

int CFits::WriteHeader(CImage* image, CFitsFile& file) {
    return lumivex::fits::WriteHeaderWithDigest(image, file, nullptr);
}

int lumivex::fits::WriteHeaderWithDigest(CImage* image, CFitsFile& file, const std::string* payloadDigest,
                                         bool extend) {
    if (!image || !image->GetHeader()) return FitsResult::kWriteError;
    const double bzero = image->GetBzero();
    const double bscale = image->GetBscale();
    if (!std::isfinite(bzero) || !std::isfinite(bscale)) return FitsResult::kWriteError;

    CardBlockWriter out(file);
    CHeader work(*image->GetHeader());
    const CHeader& header = *image->GetHeader();

    // The block this history continues is replaced by the new one: the
    // block its snapshot id names, and the block it was restored from (the
    // restored head keeps the block's id, whether it is still the head or a
    // source of later steps), else every re-save would add one more copy.
    // Blocks of histories that are not part of this one stay, and so do all
    // blocks when this history cannot be written as a block.
    const bool writeHistory = HistorySetting("OutputFITSHistory") && image->History();
    const auto head = writeHistory ? image->HistoryNode() : nullptr;
    if (head && lumivex::FITSHistoryGenerator(lumivex::FITSHistoryGenerator::FITS_CARD).build(head)) {
        std::set<std::string> continued;
        if (std::string id = head->snapshot_id(); !id.empty()) continued.insert(std::move(id));
        lumivex::FITSHistoryParser stored(lumivex::FITSHistoryParser::FITS_CARD);
        stored.parse(work.Records());
        for (const std::string& id : stored.history_ids())
            if (head->depends_on(id)) continued.insert(id);
        if (!continued.empty()) work.CleanupHistoryForLumivex(continued);
    }

    const ImageDataType type = image->GetBitsPixel();
    const bool dimension3 = image->GetDimension() > 2;
    const std::vector<std::pair<std::string, std::string>> mandatory{
        {"SIMPLE", format_c("SIMPLE  = %20.20s", "T")},
        {"BITPIX", format_c("BITPIX  = %20d / # of bits storing pixel values", static_cast<int>(type))},
        {"NAXIS", format_c("NAXIS   = %20d / # of axes in frame", dimension3 ? 3 : 2)},
        {"NAXIS1", format_c("NAXIS1  = %20d / # of pixels/row", image->GetWidth())},
        {"NAXIS2", format_c("NAXIS2  = %20d / # of rows in frame", image->GetHeight())},
        {"NAXIS3", dimension3 ? format_c("NAXIS3  = %20d / # of planes in image", image->GetPlanes()) : std::string()},
        // Where extensions follow, the primary says so, whatever the file's
        // own card said; otherwise that card stays as it was.
        {"EXTEND", extend ? format_c("EXTEND  = %20.20s / There may be standard extensions", "T") : std::string()},
        // As many digits as read back to the same double.
        {"BZERO", format_c("BZERO   = %20s / Real = VAL x BSCALE + BZERO", BzeroText(bzero).c_str())},
        {"BSCALE", format_c("BSCALE  = %20s / Real = VAL x BSCALE + BZERO", RealValueText(bscale).c_str())},
    };
    for (const auto& [keyword, card] : mandatory) {
        if (keyword == "EXTEND" && card.empty()) continue;
        if (!card.empty() && !out.WriteCard(card)) return FitsResult::kWriteError;
    }
    const std::optional<std::int64_t> mark = header.GetUndefinedMark();
    if (DropRewrittenCards(work, *image, extend) && mark &&
        !out.WriteCard(format_c("BLANK   = %20lld / value of undefined pixels", static_cast<long long>(*mark))))
        return FitsResult::kWriteError;

    for (int i = 0; i < work.GetCount(); ++i)
        if (!out.WriteCard(work.GetAt(i))) return FitsResult::kWriteError;

    for (std::string_view banner : {kBannerRule, kBannerTitle, kBannerRule})
        if (!out.WriteCard(banner)) return FitsResult::kWriteError;
    if (dimension3) {
        if (!out.WriteCard(kColourType)) return FitsResult::kWriteError;
    } else {
        const char* kind = image->IsBayerImage() ? "Bayer" : image->IsHoneyCombImage() ? "Honeycomb" : "Monochrome";
        if (!out.WriteCard(format_c("QO-MTYPE= '%-20.20s' / Monochrome Image Type", kind)))
            return FitsResult::kWriteError;
    }

    const int planes = image->GetPlanes();
    for (int p = 0; p < std::min(planes, 3); ++p) {
        const LevelComments& comments = planes == 1 ? kMonoComments : kPlaneComments[static_cast<std::size_t>(p)];
        const std::array<std::pair<const char*, const char*>, 3> cards{{
            {"QO-LMIN%d", comments.minimum},
            {"QO-LMAX%d", comments.maximum},
            {"QO-LGMM%d", comments.gamma},
        }};
        for (int kind = 0; kind < 3; ++kind) {
            const auto value = LevelValue(*image, p, kind);
            if (!value) continue;
            const std::string key = format_c(cards[static_cast<std::size_t>(kind)].first, p + 1);
            const std::string text = format_c("%14.6E", *value);
            if (!out.WriteCard(format_c("%-8.8s= %20.20s%-50.50s", key.c_str(), text.c_str(),
                                        cards[static_cast<std::size_t>(kind)].second)))
                return FitsResult::kWriteError;
        }
    }

    if (const int source = image->GetSourceType(); source != 0) {
        if (!IsSourceType(source)) throw lumivex::CUnsupportedSourceTypeError();
        if (!out.WriteCard(format_c("QO-ORGBP= %20d / Source image original bitpix", source)))
            return FitsResult::kWriteError;
    }

    if (!dimension3 && (image->IsBayerImage() || image->IsHoneyCombImage())) {
        const auto stored = header.GetCFAPattern();
        int pattern = stored ? static_cast<int>(*stored) : 0;
        if (pattern == 0) pattern = CImgInformation::GetAutoCFA(header.GetCameraMaker(), header.GetCameraModel());
        if (pattern != 0) {
            const std::string_view name = lumivex::FitsCfaPatternName(pattern);
            if (!name.empty() && !out.WriteCard(format_c("QO-CFAPT= '%-8.8s'           / Color Filter Array Pattern",
                                                         std::string(name).c_str())))
                return FitsResult::kWriteError;
            if (header.IsWBShootingGain()) {
                const auto gains = GainsOf(*image, header, pattern);
                if (gains && std::isfinite(gains->r) && std::isfinite(gains->g) && std::isfinite(gains->b)) {
                    const std::array<std::pair<const char*, double>, 3> gainCards{{
                        {"QO-SWGR = %-20.20s / Shooting WhiteBalance Gain R", gains->r},
                        {"QO-SWGG = %-20.20s / Shooting WhiteBalance Gain G", gains->g},
                        {"QO-SWGB = %-20.20s / Shooting WhiteBalance Gain B", gains->b},
                    }};
                    for (const auto& [format, gain] : gainCards)
                        if (!out.WriteCard(format_c(format, lumivex::FormatGainValue(gain).c_str())))
                            return FitsResult::kWriteError;
                }
            }
        }
    }

    const std::string& maker = header.GetCameraMaker();
    const std::string& model = header.GetCameraModel();
    if (!maker.empty() && !model.empty()) {
        if (!out.WriteCard(format_c("QO-MAKER= '%s' / Name of CameraMaker", QuotedName(maker).c_str())) ||
            !out.WriteCard(format_c("QO-MODEL= '%s' / Name of CameraModel", QuotedName(model).c_str())))
            return FitsResult::kWriteError;
    }

    if (head) {
        // A later reading tells by this digest whether the pixels are still
        // the ones the history produced.
        head->set_payload_digest(payloadDigest ? *payloadDigest : image->ComputePayloadDigest());
        lumivex::FITSHistoryGenerator generator(lumivex::FITSHistoryGenerator::FITS_CARD);
        if (generator.build(head)) {
            for (const std::string& line : generator.histories())
                if (!out.WriteCard(line)) return FitsResult::kWriteError;
        }
    }

    if (!out.WriteCard("END") || !out.PadBlock()) return FitsResult::kWriteError;
    return FitsResult::kOk;
}

int CFits::WriteImage(CImage* image, CFitsFile& file, int reverse, int pad, int bottomUp, WindowHandle target,
                      const char* caption) {
    CVmImage* store = image ? image->GetVmImage() : nullptr;
    const std::int64_t bpp = image ? image->GetBytesPixel() : 0;
    if (!store || bpp == 0) return FitsResult::kWriteError;
    const ImageDataType type = image->GetBitsPixel();
    const std::int64_t width = image->GetWidth();
    const std::int64_t height = image->GetHeight();
    const std::int64_t planes = image->GetPlanes();
    const std::int64_t lineBytes = width * bpp;
    const int swap = reverse ? SwapBytes(type) : 0;

    // Two staging buffers: one is written out while the next piece is
    // reversed into the other.
    std::vector<std::uint8_t> staging[2];
    try {
        const std::int64_t linesPerPiece = std::clamp<std::int64_t>(kPieceBytes / lineBytes, 1, height);
        for (int i = 0; i < (swap && !bottomUp ? 2 : 1); ++i)
            staging[i].assign(static_cast<std::size_t>(linesPerPiece * lineBytes), 0);
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    const std::int64_t linesPerPiece = static_cast<std::int64_t>(staging[0].size()) / lineBytes;
    const auto sink = lumivex::ProgressWin::Create(target, caption, false);

    try {
        std::optional<PieceReverser> reverser;
        if (swap && !bottomUp) reverser.emplace();
        for (std::int64_t plane = 0; plane < planes; ++plane) {
            lumivex::ScopedProgress section(sink, int(height));
            if (!bottomUp) {
                // The lines of one memory block lie one after the other:
                // several at a time, reversed into a staging buffer (or
                // written from the block when nothing is reversed). The piece
                // reversed before is written meanwhile.
                const std::int64_t linesPerBlock = store->GetLinesPerBlock();
                std::int64_t ready = 0;  // bytes of the reversed piece not yet written
                int next = 0;            // the staging buffer of the next piece
                for (std::int64_t line = 0; line < height;) {
                    const std::int64_t inBlock = linesPerBlock - (plane * height + line) % linesPerBlock;
                    const std::int64_t n = std::min({inBlock, linesPerPiece, height - line});
                    CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                    const std::uint8_t* src = store->GetImageAdr(0, line, plane, true, true, pin);
                    if (swap) {
                        reverser->Start(staging[next].data(), src, type, n * width);
                        const PieceWait wait{*reverser};
                        if (ready > 0 && !file.Write(staging[1 - next].data(), ready)) return FitsResult::kWriteError;
                        ready = n * lineBytes;
                        next = 1 - next;
                    } else if (!file.Write(src, n * lineBytes)) {
                        return FitsResult::kWriteError;
                    }
                    line += n;
                    section.step(int(line - 1));
                }
                if (ready > 0 && !file.Write(staging[1 - next].data(), ready)) return FitsResult::kWriteError;
            } else {
                std::int64_t fill = 0;
                for (std::int64_t y = height - 1; y >= 0; --y) {
                    if (fill == linesPerPiece * lineBytes) {
                        if (!file.Write(staging[0].data(), fill)) return FitsResult::kWriteError;
                        fill = 0;
                    }
                    CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                    const std::uint8_t* src = store->GetImageAdr(0, y, plane, true, true, pin);
                    if (swap)
                        ReverseByteOrderBuffer(staging[0].data() + fill, src, type, width);
                    else
                        std::memcpy(staging[0].data() + fill, src, static_cast<std::size_t>(lineBytes));
                    fill += lineBytes;
                    section.step(int(height - 1 - y));
                }
                if (fill > 0 && !file.Write(staging[0].data(), fill)) return FitsResult::kWriteError;
            }
        }
    } catch (const std::bad_alloc&) {
        return FitsResult::kWriteError;
    }

    if (pad) {
        const std::int64_t length = image->GetImageSize();
        if (const std::int64_t rest = length % kBlockBytes; rest != 0) {
            const std::array<char, kBlockBytes> zeros{};
            if (!file.Write(zeros.data(), kBlockBytes - rest)) return FitsResult::kWriteError;
        }
    }
    return FitsResult::kOk;
}

namespace {

// Whether this process computes SHA-1 digests (a crypto library without the
// algorithm gives empty ones, whose header is shorter).
bool Sha1Works() {
    static const bool works = [] {
        auto generator = lumivex::crypto::HashGenerator::SHA1();
        generator->finalize();
        return generator->hex_digest().size() == 40;
    }();
    return works;
}

}  // namespace

int lumivex::fits::WriteHeaderAndImage(CImage* image, CFitsFile& file, int bottomUp, CFits::WindowHandle target,
                                       const char* caption, bool extend) {
    const bool digestAhead = image && image->GetHeader() && HistorySetting("OutputFITSHistory") && image->History() &&
                             image->HistoryNode() && Sha1Works();
    std::future<std::string> payload;
    if (digestAhead) {
        try {
            payload = std::async(std::launch::async, [image] { return image->ComputePayloadDigest(); });
        } catch (const std::system_error&) {
            // No second thread: the header computes the digest itself.
        } catch (const std::bad_alloc&) {
            // Nor the memory to start one: the same.
        }
    }
    if (!payload.valid()) {
        int rc = WriteHeaderWithDigest(image, file, nullptr, extend);
        if (rc == 0) rc = CFits::WriteImage(image, file, 1, 1, bottomUp, target, caption);
        return rc;
    }

    // A SHA-1 payload digest always has this length, so the header written
    // with it keeps the length of the header written first.
    const std::string placeholder =
        lumivex::crypto::TaggedDigest(lumivex::crypto::HashAlgorithm::SHA1, std::string(40, '0'));
    // The header leaves the placeholder in the image's history; a save that
    // ends by an exception before the real digest is known gives the history
    // back the digest it had.
    const auto head = image->HistoryNode();
    const std::string recorded = head->payload_digest();
    int rc = 0;
    std::int64_t dataStart = 0, end = 0;
    std::string digest;
    try {
        rc = WriteHeaderWithDigest(image, file, &placeholder, extend);
        dataStart = file.Position();
        if (rc == 0) rc = CFits::WriteImage(image, file, 1, 1, bottomUp, target, caption);
        end = file.Position();
        digest = payload.get();
    } catch (...) {
        head->set_payload_digest(recorded);
        throw;
    }
    head->set_payload_digest(digest);
    if (rc != 0) return rc;
    // A digest of another length (a hash that failed after it started) would
    // move the data: the save fails, and the target stays as it was.
    if (digest.size() != placeholder.size()) return FitsResult::kWriteError;
    if (!file.Seek(0)) return FitsResult::kWriteError;
    rc = WriteHeaderWithDigest(image, file, &digest, extend);
    if (rc == 0 && file.Position() != dataStart) rc = FitsResult::kWriteError;
    if (rc == 0 && !file.Seek(end)) rc = FitsResult::kWriteError;
    return rc;
}

namespace {

// A save into a new file that replaces `path` once complete: the primary
// HDU, then the HDUs `carried` names copied from the file being replaced.
// `error` (not null) gets the system's cause of a failure.
int WriteReplacingFile(CImage* image, const std::filesystem::path& path, int bottomUp, CFits::WindowHandle target,
                       const char* caption, const CFits::Extensions* carried, int& error) {
    if (!image || !image->GetHeader() || !image->GetVmImage() || image->GetBytesPixel() == 0 ||
        image->GetWidth() <= 0 || image->GetHeight() <= 0 || image->GetPlanes() <= 0)
        return FitsResult::kWriteError;
    const bool extend = carried && carried->bytes > 0;
    if (extend && !carried->whole) return FitsResult::kWriteError;

    // Everything goes to a new file first; only a complete, flushed file
    // replaces the target, so a failure never costs the user the old file.
    lumivex::FileReplace replace(path);
    if (replace.status() != 0) {
        error = replace.error();
        return replace.status();
    }
    CFitsFile file;
    if (!file.OpenWrite(replace.temporary())) {
        error = file.Error();
        return FitsResult::kCannotCreate;
    }
    int rc = lumivex::fits::WriteHeaderAndImage(image, file, ResolveBottomUp(image, bottomUp), target, caption, extend);
    if (rc == 0 && extend) rc = lumivex::fits::CopyExtensions(path, *carried, file);
    if (rc == 0 && !file.Sync()) rc = FitsResult::kWriteError;
    if (!file.Close() && rc == 0) rc = FitsResult::kWriteError;
    if (rc != 0) {
        error = file.Error();
        return rc;
    }
    rc = replace.Commit();
    if (rc != 0) error = replace.error();
    return rc;
}

int WriteReplacing(CImage* image, const std::filesystem::path& path, int bottomUp, CFits::WindowHandle target,
                   const char* caption, const CFits::Extensions* carried, int* error) {
    int cause = 0;
    const int rc = WriteReplacingFile(image, path, bottomUp, target, caption, carried, cause);
    if (error) *error = rc == 0 ? 0 : cause;
    return rc;
}

}  // namespace

int CFits::Write(CImage* image, const std::filesystem::path& path, int bottomUp, WindowHandle target,
                 const char* caption, int* error) {
    return WriteReplacing(image, path, bottomUp, target, caption, nullptr, error);
}

int CFits::WriteKeepingExtensions(CImage* image, const std::filesystem::path& path, int bottomUp,
                                  const Extensions& carried, WindowHandle target, const char* caption, int* error) {
    return WriteReplacing(image, path, bottomUp, target, caption, &carried, error);
}
