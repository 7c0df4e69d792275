// The mosaic development step shared by the Bayer readers.
#include "qorraw/RawDevelop.h"

#include "qorcim/Image.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgInformation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumivex::raw {

namespace {

// The image visits an object of a processing class and comes back (no pixel
// copy), also when the visit throws.
template <class T>
class Visit {
public:
    // While the visit lasts, the caller's image holds the empty state of obj, so code inside the
    // scope must work on obj and not on the image.
    explicit Visit(CImage* image) : image_(image) { obj.CImage::Swap(*image_); }
    // The destructor body runs before obj is destroyed, so the pixels are back in the image by
    // then.
    ~Visit() { obj.CImage::Swap(*image_); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
    T obj;

private:
    CImage* image_;
};

// An empty result makes DevelopMosaic refuse the file, whereas NONE counts as an answer. A Canon
// DNG without a stored pattern gives NONE and is therefore not refused.
std::optional<BayerCFA> FindPattern(const MosaicDevelopInput& in) {
    if (in.reader == MosaicReader::CanonDng) return in.storedPattern.value_or(BayerCFA::NONE);
    {
        // The inner block ends the visit before the second attempt, which works from the path with
        // an object of its own.
        Visit<CImgInformation> info(in.image);
        BayerCFA cfa = BayerCFA::NONE;
        if (info.obj.GetAutoCFA(&cfa)) return cfa;
        if (in.reader == MosaicReader::Fujifilm) return std::nullopt;
    }
    CImgInformation probe;
    return probe.GetAutoCFA(in.path);
}

void SubtractDark(const MosaicDevelopInput& in) {
    DarkOptions o;
    o.clamp = 1;
    o.caption = in.darkCaption;
    o.progress = in.progress;
    // For Sony, ProcDark ends quietly on a failed allocation; for the other readers the exception
    // goes on to the caller.
    o.stopOnAllocationFailure = in.reader == MosaicReader::Sony;
    ProcDark(in.image, in.dark, o);
}

}  // namespace

int DevelopMosaic(const MosaicDevelopInput& in) {
    if (!in.image) return kCannotOpen;
    // 1. The pattern.
    const auto pattern = FindPattern(in);
    if (!pattern) return kWrongFormat;
    in.image->SetBayerImage(true);
    in.image->SetOrgBayerImage(true);
    // 2. A raw delivery only loses its dark.
    if (in.rawType == RawReadType::RAW) {
        // Any dark is taken here, mosaic or not, because no later step follows. On the other
        // routes a Bayer dark is subtracted before the development and a developed one after it,
        // so a dark is applied once.
        if (in.dark) SubtractDark(in);
        return kSuccess;
    }
    // 3. A Bayer dark belongs to the mosaic.
    if (in.dark && in.dark->IsBayerImage()) SubtractDark(in);
    // 4. The settings.
    tagImgRawToRgb_InterfaceDevParam dp = DefaultSettings();
    // The callback may replace the defaults set above; without one they stand.
    if (in.updateRegistry) in.updateRegistry(0, &dp);

    // Lives outside the block below because args keeps a raw pointer to it.
    std::unique_ptr<CZylImage> preview;
    tagBayerStruct args;
    // Gains of 1 are neutral and remain in force wherever no branch below fills them in.
    double gains[4] = {1, 1, 1, 1};
    // Read before the visit, since the swap takes the source type away together with the pixels.
    const ImageSourceType sourceBits = in.image->GetSourceType();
    int developed = 0;
    {
        Visit<CImgBayerToRgb> dev(in.image);
        // 5. The first items of the block.
        args.cfa = *pattern;
        args.bits = sourceBits;
        args.color_bits = SourceTypeInt16;
        const bool whole =
            dev.obj.GetVmImage() != nullptr && dev.obj.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
        for (auto& m : args.cut_exterior) m = whole ? 0 : 3;
        args.brightness = in.rawType == RawReadType::GRAY ? 1 : 0;
        args.dynamic_range = 0;
        // 6. Minimums and white balance.
        if (in.reader == MosaicReader::Sony && in.colorInfo != 0) {
            // Sony with automatic colour skips minimum, gain and curve, so the gains stay at 1.
            args.subtract_min = 0;
            args.gain_correction = 0;
            args.manufacturer_curve = 0;
            args.use_post_gamma = 0;
        } else if (in.colorInfo != 0) {
            // Automatic colour uses fixed choices in place of the settings in dp; the call also
            // receives cfa_min to fill.
            args.subtract_min = dev.obj.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, *pattern, 1,
                                                       2.6, args.cfa_min, nullptr);
            args.gain_correction = 1;
            args.manufacturer_curve = 1;
            if (const CHeader* h = dev.obj.GetHeader()) h->GetWBShootingGainBayer(gains);
            args.use_post_gamma = 0;
        } else {
            // args is passed while still incomplete, so the items set above must be in place
            // before this call.
            args.subtract_min = dev.obj.GetSubMinCount(&dp, &args, nullptr);
            args.gain_correction = dp.WBGain;
            args.manufacturer_curve = dp.WBGainMethod != eIMGRAWTORGB_WBGAIN_METHOD::LINEAR ? 1 : 0;
            if (dp.WBGain) {
                // With WBGain off the switch is skipped. A value other than AUTO or MANUAL takes
                // the shooting gains of the header, if there is a header.
                switch (dp.WBGainValue) {
                    case eIMGRAWTORGB_WBGAIN_VALUE::AUTO:
                        (void)dev.obj.GetWBGainAuto(*pattern, args.cfa_min, gains);
                        break;
                    case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL:
                        (void)CImgRawToRgbBase::GetWBGainManualValue(*pattern, &dp, gains);
                        break;
                    default:
                        if (const CHeader* h = dev.obj.GetHeader()) h->GetWBShootingGainBayer(gains);
                }
            }
            args.use_post_gamma = dp.Gamma;
        }
        // Points at the local array, so args must not be kept beyond this function.
        args.cfa_gain = gains;
        args.correction_curve = args.manufacturer_curve;
        // 7. The values taken from the settings whatever the colour.
        args.pre_gamma = dp.WBGainMethodCurve;
        args.level_cut = 0;
        args.post_gamma = dp.GammaValue;
        args.dispose_method = dp.DisposeMethod;
        args.roundup_g_method = dp.RoundUpMethod;
        // 8. The embedded preview as the reference.
        args.thumbnail_adjust = 0;
        args.thumbnail_image = nullptr;
        if (in.colorInfo == 0 && dp.ThumbnailAdjust && in.readViewImage) {
            preview = std::make_unique<CZylImage>();
            // A preview that cannot be read is no error: the development goes on without a
            // reference.
            if (in.readViewImage(preview.get()) == 0) {
                args.thumbnail_adjust = 1;
                args.thumbnail_image = preview.get();
            } else {
                preview.reset();
            }
        }
        // 9. The development.
        developed = in.develop ? in.develop(dev.obj, args) : dev.obj.Do(args, 1);
    }
    // Tested after the block, so the pixels are back in the image on failure too.
    if (!developed) return kReadFailed;
    // 10. What the result stands for.
    const bool roundUp = dp.DisposeMethod == eBAYER_DISPOSEMETHOD::ROUNDUP;
    // Round-up keeps the source type read at the start; other methods deliver 16 bits, matching
    // color_bits.
    in.image->SetSourceType(roundUp ? sourceBits : SourceTypeInt16);
    in.image->SetOrgPlanes(in.image->GetPlanes());
    // 11. A developed dark belongs to the result.
    if (in.dark && !in.dark->IsBayerImage()) SubtractDark(in);
    if (in.reader == MosaicReader::Sony && in.rawType == RawReadType::COLOR) {
        // Each row sums to 1, so greys keep their value while colours grow stronger: (200, 100,
        // 100) becomes (240, 80, 80).
        static const tagMATRIX kSony{1.4, -0.2, -0.2, -0.2, 1.4, -0.2, -0.2, -0.2, 1.4};
        Visit<CImgColorCorrect> cc(in.image);
        (void)cc.obj.Do(&kSony, 1.0, ToneOffset::MIN, 0.0f, 1, 1);
    }
    // 12. The display levels.
    const int planes = std::max(1, in.image->GetPlanes());
    if (roundUp) {
        double top = 0;
        if (sourceBits > 0) {
            // The largest value of the bit depth: 14 bits give 16383. Source types that are not
            // positive carry no such depth, so the largest maximum of all planes is taken, and
            // every plane gets the same top.
            top = std::ldexp(1.0, int(sourceBits)) - 1;
        } else {
            for (int p = 0; p < planes; ++p) top = std::max(top, std::get<1>(in.image->GetMinMaxRaw(p)));
        }
        // One shared top keeps the planes in proportion on the display.
        for (int p = 0; p < planes; ++p) in.image->SetLevel(p, 0, top);
    } else if (!args.thumbnail_adjust) {
        // When a preview served as the reference, the levels are left as the development set them.
        for (int p = 0; p < planes; ++p) in.image->SetLevel(p, 0, 65535);
    }
    // 13.
    if (in.reader != MosaicReader::Sony) in.image->SetOwnLevel(true);
    return kSuccess;
}

}  // namespace lumivex::raw
