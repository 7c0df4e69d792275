// The FinePix S2Pro's honeycomb: the 45-degree remap of its 2192 x 2944
// sites onto a 4384 x 2944 checkerboard, the gains of its white-balance
// levels and, for the camera's colours, the black level, the site scaling,
// the normalisation and the tone table, before the honeycomb development.
#include "qorraf/Raf.h"
#include "qorraf/RafContainer.h"

#include "qorraw/RawFrame.h"

#include "qorcim/Header.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace {

using namespace lumivex::raw;

// The image is the sensor data turned on its side: the 2944 source columns become its rows, and
// the 2192 source rows become every second square across, hence 4384.
constexpr int kWidth = 4384, kHeight = 2944;
constexpr int kSourceRows = 2192, kSourceColumns = 2944;

// Guards g_developer, which SetHoneycombDeveloper may replace while another thread is reading.
std::mutex g_developerLock;
CRaf::HoneycombDeveloper g_developer;

// The raw development library's honeycomb development, in place: the
// mosaic visits the development class.
int DefaultDevelop(const CRaf::HoneycombDevelopment& d) {
    // Other patterns return 0, which ReadRafImage reports as kReadFailed; it passes 0 itself for a
    // pattern outside 11 to 14.
    if (d.pattern < 11 || d.pattern > 14) return 0;
    const tagImgRawToRgb_InterfaceDevParam& dp = d.settings;
    double gains[8];
    std::copy(d.gains, d.gains + 8, gains);
    tagHoneyCombStruct args;
    args.cfa = HoneycombCFA(d.pattern);
    args.bits = ImageSourceType(d.inputBits);
    args.color_bits = ImageSourceType(d.outputBits);
    std::copy(d.margins, d.margins + 4, args.cut_exterior);
    args.brightness = d.gray ? 1 : 0;
    args.dynamic_range = dp.DynamicRange;
    args.direction = eHONEYCOMB_DIRECT(d.direction);
    args.subtract_min = d.subtractMinimum ? 1 : 0;
    std::copy(d.minimum, d.minimum + 8, args.cfa_min);
    args.gain_correction = dp.WBGain;
    const bool curve = dp.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
    args.manufacturer_curve = curve ? 1 : 0;
    args.correction_curve = curve ? 1 : 0;
    args.pre_gamma = dp.WBGainMethodCurve;
    // cfa_gain is a pointer, unlike the minimum, which is copied into args. The local gains must
    // therefore live until Do has returned.
    args.cfa_gain = gains;
    args.use_post_gamma = dp.Gamma;
    args.post_gamma = dp.GammaValue;
    CImgHoneyCombToRgb worker;
    // The pixels move into the worker and back without a copy. Running out of memory is caught so
    // that the second swap is still reached and the caller gets its image back.
    worker.Swap(d.image);
    int r = 0;
    try {
        r = worker.Do(args, 0);
    } catch (const std::bad_alloc&) {
        r = 0;
    }
    worker.Swap(d.image);
    return r;
}

// Returns a copy, so the lock is not held during a development. An empty g_developer selects
// DefaultDevelop.
CRaf::HoneycombDeveloper Developer() {
    std::lock_guard lock(g_developerLock);
    return g_developer ? g_developer : CRaf::HoneycombDeveloper(DefaultDevelop);
}

// Whatever the block does not contain stays zero or empty. CameraColours and HoneycombGains both
// accept that and then leave out the scaling by levels.
struct Playback {
    int black[8] = {};
    int level[8] = {};
    std::vector<std::uint8_t> tone;  // 1024 entries as the table stands
};

// Reads past the end give 0, so a truncated record yields zeros instead of an error.
std::uint16_t Be16(const std::string& s, std::size_t at) {
    if (at + 2 > s.size()) return 0;
    return std::uint16_t((std::uint8_t(s[at]) << 8) | std::uint8_t(s[at + 1]));
}

Playback WalkPlayback(const std::string& block) {
    Playback pb;
    std::size_t at = 4;
    // Each record is a 2-byte tag and a 2-byte size, then its data, starting at offset 4. Every
    // branch moves on by at least 4 bytes, so the walk ends even with a size of 0. If a tag occurs
    // twice, the later one counts.
    while (at + 4 <= block.size()) {
        const std::uint16_t tag = Be16(block, at), size = Be16(block, at + 2);
        if (tag == 0x4000) {
            for (int i = 0; i < 8; ++i) pb.black[i] = Be16(block, at + 4 + 2 * std::size_t(i)) & 0x7FF;
            // The two records of eight words always take 4 + 16 bytes, whatever their size field
            // says.
            at += 20;
        } else if (tag == 0x2FF0) {
            for (int i = 0; i < 8; ++i) pb.level[i] = Be16(block, at + 4 + 2 * std::size_t(i));
            at += 20;
        } else {
            if (tag == 0x8000) {
                // The loop condition guarantees at + 4 <= block.size(), so the subtraction cannot
                // wrap.
                const std::size_t n = std::min<std::size_t>(size, block.size() - at - 4);
                pb.tone.assign(block.begin() + std::ptrdiff_t(at + 4), block.begin() + std::ptrdiff_t(at + 4 + n));
                // The bytes lie reversed within each group of four: 3 2 1 0 becomes 0 1 2 3. An
                // incomplete group at the end stays as it is.
                for (std::size_t g = 0; g + 4 <= pb.tone.size(); g += 4) std::reverse(&pb.tone[g], &pb.tone[g] + 4);
            }
            // The sum is rounded down to an even number: a size of 5 advances by 8, not 9.
            at += (4 + std::size_t(size)) & ~std::size_t(1);
        }
    }
    return pb;
}

float* Row(CImage* image, int y) {
    return reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr));
}

// The camera's colours: black level, site scaling, normalisation, tone.
void CameraColours(CImage* image, const Playback& pb, bool withDark) {
    const int* b = pb.black;
    const int* L = pb.level;
    // With a dark frame no black level is taken off here, because the caller subtracts the dark
    // frame itself. Otherwise one value serves all sites: if the four averages are 120, 118, 119
    // and 90, the last becomes int(120.6) = 120 and the black level is 118. The limit at 0 also
    // keeps the empty squares at 0.
    if (!withDark) {
        const int black =
            std::min({(b[4] + b[0]) / 2, (b[7] + b[3]) / 2, (b[6] + b[2]) / 2, int(double((b[5] + b[1]) / 2) * 1.34)});
        for (int y = 0; y < kHeight; ++y) {
            float* r = Row(image, y);
            for (int x = 0; x < kWidth; ++x) r[x] = std::max(0.0f, float(double(r[x]) - black));
        }
    }
    // Each kind of site is multiplied by its level sum over the largest sum, so no factor exceeds
    // 1. For G1 = 800, G2 = 1000, Rs = 500 and Bs = 600, row 1 keeps its values, row 3 gets 0.8,
    // and row 0 gets 0.5 at x = 1 and 0.6 at x = 3; row 2 swaps the last two.
    const double G1 = L[0] + L[4], G2 = L[2] + L[6], Rs = L[1] + L[5], Bs = L[3] + L[7];
    const double M = std::max({G1, G2, Rs, Bs});
    if (M > 0) {
        for (int y = 0; y < kHeight; ++y) {
            float* r = Row(image, y);
            const int phase = y % 4;
            for (int x = 0; x < kWidth; ++x) {
                double f = 1.0;
                // Sites lie at even x in odd rows and at odd x in even rows, as ReadRafImage
                // places them. The other squares are passed over.
                if (x % 2 == 0) {
                    if (phase == 1)
                        f = G2 / M;
                    else if (phase == 3)
                        f = G1 / M;
                    else
                        continue;
                } else {
                    const bool first = x % 4 == 1;
                    if (phase == 0)
                        f = (first ? Rs : Bs) / M;
                    else if (phase == 2)
                        f = (first ? Bs : Rs) / M;
                    else
                        continue;
                }
                r[x] = float(std::min(double(r[x]) * f, 4095.0));
            }
        }
    }
    // The smallest of the three site maxima inside the border.
    double m1 = 0, m2 = 0, m3 = 0;
    for (int y = 48; y <= kHeight - 49; ++y) {
        const float* r = Row(image, y);
        if (y % 2 == 1) {
            for (int x = 32; x <= kWidth - 33; x += 2) m1 = std::max(m1, double(r[x]));
        } else {
            // Because 48 is a multiple of 4, a marks the rows of phase 0 above. m2 thus collects
            // the sites scaled by Rs and m3 those scaled by Bs, while m1 takes all the odd rows. A
            // change of the border must keep this alignment.
            const bool a = (y - 48) % 4 == 0;
            for (int x = 33; x <= kWidth - 33; x += 4) (a ? m2 : m3) = std::max(a ? m2 : m3, double(r[x]));
            for (int x = 35; x <= kWidth - 33; x += 4) (a ? m3 : m2) = std::max(a ? m3 : m2, double(r[x]));
        }
    }
    // Scaling by the smallest maximum brings every kind of site up to 4095, with the others
    // clipped. Maxima of 3000, 2500 and 2000 give k = 2.0475, so 2000 becomes 4095 and 2500 would
    // be 5118.75 and is cut.
    const double H = std::min({m1, m2, m3});
    if (H > 0) {
        const double k = 4095.0 / H;
        for (int y = 0; y < kHeight; ++y) {
            float* r = Row(image, y);
            for (int x = 0; x < kWidth; ++x) r[x] = float(std::min(double(r[x]) * k, 4095.0));
        }
    }
    // The tone table's entries are bytes; an entry the record does not hold
    // counts as 0.
    const auto table = [&](int i) { return i < int(pb.tone.size()) ? double(pb.tone[std::size_t(i)]) : 0.0; };
    for (int y = 0; y < kHeight; ++y) {
        float* r = Row(image, y);
        // Only the sites go through the table; an entry 0 other than zero would otherwise lift the
        // empty squares.
        for (int x = (y % 2 == 0) ? 1 : 0; x < kWidth; x += 2) {
            const double I = r[x];
            const int i = int(std::floor(I / 4));
            const double t0 = table(i);
            double v;
            // One entry covers four values. When the whole part is a multiple of 4 the entry is
            // used directly, even for 8.5; in between, two entries are interpolated. For I = 10
            // with entries 2 and 3 at 40 and 44, the result is 42 * 15.99609375, about 671.8.
            if (std::int64_t(std::floor(I)) % 4 == 0) {
                v = t0 * 15.99609375;
            } else {
                // The last entry has no successor, so values above 4092 interpolate between entry
                // 1023 and itself.
                const double t1 = table(std::min(i + 1, 1023));
                v = ((t1 - t0) * (I / 4 - i) + t0) * 15.99609375;
            }
            r[x] = float(std::min(v, 4095.0));
        }
    }
}

void HoneycombGains(CFAPattern pattern, const Playback& pb, double out[8]) {
    const int* L = pb.level;
    const double G = (L[0] + L[2] + L[4] + L[6]) / 4.0, R = (L[1] + L[5]) / 2.0, B = (L[3] + L[7]) / 2.0;
    const double T = std::max({G, R, B});
    // The gains express the distance to green, whose own gain stays 1. With G = 800, R = 1000 and
    // B = 600, u is 1 + 1 - 0.8 = 1.2 and v is 0.6 + 1 - 0.8 = 0.8. Without levels both are 1.
    const double u = T > 0 ? R / T + 1 - G / T : 1.0, v = T > 0 ? B / T + 1 - G / T : 1.0;
    std::fill(out, out + 8, 1.0);
    const auto put = [&](double a, double c, bool leadingOne) {
        // The order turns round in the second half, as the pattern shifts between rows. HC_BGRG
        // fills the slots with u 1 v 1 v 1 u 1, HC_GBGR with 1 u 1 v 1 v 1 u. An unlisted pattern
        // keeps eight ones.
        const double seq[4] = {a, c, c, a};
        for (int i = 0; i < 4; ++i) {
            out[2 * i + (leadingOne ? 1 : 0)] = seq[i];
            out[2 * i + (leadingOne ? 0 : 1)] = 1.0;
        }
    };
    switch (pattern) {
        case CFAPattern::HC_BGRG: put(u, v, false); break;
        case CFAPattern::HC_RGBG: put(v, u, false); break;
        case CFAPattern::HC_GBGR: put(u, v, true); break;
        case CFAPattern::HC_GRGB: put(v, u, true); break;
        default: break;
    }
}

void SubtractDark(CImage* image, CImage* dark, CRaf::WindowHandle progress) {
    DarkOptions o;
    o.caption = CRaf::kExpanding;
    o.progress = progress;
    ProcDark(image, dark, o);
}

}  // namespace

// Applies to the whole process. Passing an empty function brings DefaultDevelop back; a
// development already running keeps the copy it took.
void CRaf::SetHoneycombDeveloper(HoneycombDeveloper developer) {
    std::lock_guard lock(g_developerLock);
    g_developer = std::move(developer);
}

int CRaf::ReadRafImage(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int colorAuto,
                       RawReadType rawType, int direction, CImage* dark, WindowHandle progress, const char* title) {
    if (!image) return kCannotOpen;
    // LastModelClass takes no path, so the model must have been classified before this call.
    if (LastModelClass() != CLASS_S2PRO) return kWrongFormat;
    auto file = fujifilm::RAFFile::Open(path);
    if (!file) return kCannotOpen;
    const Playback pb = WalkPlayback(file->ReadBytes(file->playbackOffset, file->playbackLength));
    const std::string region = file->ReadBytes(file->rawOffset, file->rawLength);
    // 2192 * 2944 * 2 = 12906496 bytes are needed; the loop below indexes src without further
    // checks. Anything beyond that is ignored.
    if (region.size() < std::size_t(kSourceRows) * kSourceColumns * 2) return kDecodeFailed;
    if (const int rc = ReadHeader(image, path, progress, title); rc != kSuccess) return rc;

    image->SetBitsPixel(DataTypeReal32);
    image->SetSigned(false);
    image->SetWidth(kWidth);
    image->SetHeight(kHeight);
    image->SetPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetSourceType(SourceTypeInt12);
    const auto* src = reinterpret_cast<const std::uint8_t*>(region.data());
    try {
        if (!image->AllocImage(vm, progress, kConverting)) return kNoMemory;
        // The samples are big-endian words; every site of the honeycomb
        // lands on one square of the checkerboard, the rest stays 0.
        for (int j = 0; j < kSourceColumns; ++j) {
            float* r = Row(image, j);
            std::fill(r, r + kWidth, 0.0f);
            for (int k = 0; k < kWidth - 1; k += 2) {
                // Source rows run from the bottom up: k = 0 reads row 2191 and k = 4382 reads row
                // 0. For j = 0 the first sample lands on x = 1, for j = 1 on x = 0, which makes
                // the checkerboard.
                const std::size_t at = (std::size_t(kSourceRows - 1 - k / 2) * kSourceColumns + std::size_t(j)) * 2;
                r[(j % 2 == 0) ? k + 1 : k] = float((src[at] << 8) | src[at + 1]);
            }
        }
    } catch (const std::bad_alloc&) {
        image->EmptyImage();
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        image->EmptyImage();
        return kNoMemory;
    }
    image->AllocLevel();
    (void)image->SetLevel(0, 0.0, 4095.0);

    CFAPattern pattern = CFAPattern::NONE;
    {
        CImgInformation info;
        // GetAutoCFA belongs to CImgInformation, so the pixels are lent to one. They are swapped
        // back before the result is tested, so a failure does not lose them.
        info.CImage::Swap(*image);
        const int found = info.GetAutoCFA(&pattern);
        info.CImage::Swap(*image);
        if (!found) return kWrongFormat;
    }
    double gains[8];
    HoneycombGains(pattern, pb, gains);
    if (CHeader* h = image->GetHeader()) {
        h->SetWBShootingGainHoneyComb(gains);
        h->SetWBShootingGain(1);
    }
    image->SetHoneyCombImage(true);
    image->SetOrgHoneyCombImage(true);
    // The raw type ends here with the undeveloped checkerboard, still marked as honeycomb, and
    // with whatever dark frame was given subtracted.
    if (rawType == RawReadType::RAW) {
        if (dark) SubtractDark(image, dark, progress);
        return kSuccess;
    }
    // A honeycomb dark frame matches the checkerboard and must go before the colours and the
    // development. Any other matches only the developed image and is subtracted near the end, so a
    // dark frame is never applied twice.
    if (dark && dark->IsHoneyCombImage()) SubtractDark(image, dark, progress);
    if (colorAuto != 0) CameraColours(image, pb, dark != nullptr);

    tagImgRawToRgb_InterfaceDevParam dp = DefaultSettings();
    // The defaults come first, so that settings without a stored value still have one.
    UpdateRegistry(SettingsSection{"Dialog\\LoadRaf", true}, 0, &dp);
    HoneycombDevelopment d;
    d.pattern = int(pattern) >= 11 && int(pattern) <= 14 ? int(pattern) : 0;
    d.gray = rawType == RawReadType::GRAY;
    d.direction = direction;
    int developed = 0;
    {
        CZylImage work;
        work.CImage::Swap(*image);
        d.image = &work;
        d.settings = dp;
        // With the camera's colours the levels are already worked into the pixels, so neither a
        // minimum nor gains are determined here.
        if (colorAuto == 0 && d.pattern != 0) {
            const HoneycombCFA cfa = HoneycombCFA(d.pattern);
            {
                CImgHoneyCombToRgb probe;
                probe.Swap(&work);
                // The minimum must come before the automatic gains, which are computed from
                // d.minimum.
                d.subtractMinimum = probe.GetSubMinCount(dp.SubMinCountMethod, cfa,
                                                         dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT ? 1 : 0,
                                                         dp.SubMinCountStdRatio, d.minimum, nullptr) != 0;
                if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AUTO && !probe.GetWBGainAuto(cfa, d.minimum, d.gains))
                    std::fill(d.gains, d.gains + 8, 1.0);
                // d.image points at work, so the pixels have to be back there before the developer
                // runs.
                probe.Swap(&work);
            }
            if (dp.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL) {
                if (!CImgRawToRgbBase::GetWBGainManualValue(cfa, &dp, d.gains)) std::fill(d.gains, d.gains + 8, 1.0);
            } else if (dp.WBGainValue != eIMGRAWTORGB_WBGAIN_VALUE::AUTO) {
                // Every setting other than automatic or manual uses the gains from the camera's
                // levels, the same ones stored in the header.
                std::copy(gains, gains + 8, d.gains);
            }
        }
        developed = Developer()(d);
        // Swapped back before developed is tested, so the caller's image holds its pixels even
        // when the development fails.
        work.CImage::Swap(*image);
    }
    if (!developed) return kReadFailed;
    image->SetSourceType(SourceTypeInt16);
    image->SetOrgPlanes(image->GetPlanes());
    if (dark && !dark->IsHoneyCombImage()) SubtractDark(image, dark, progress);
    // The development may have changed the number of planes, so the levels are allocated again and
    // set for each plane to the 16-bit range.
    image->AllocLevel();
    for (int p = 0; p < image->GetPlanes(); ++p) (void)image->SetLevel(p, 0.0, 65535.0);
    image->SetOwnLevel(true);
    image->SetDevelopmentImage(colorAuto != 0);
    image->SetOrgDevelopmentImage(colorAuto != 0);
    return kSuccess;
}
