/*
 * Holds the white balance and gamma settings for converting a raw sensor image to colour, and
 * builds the reduced mosaic for the preview. Edits go through Set, which clamps to the limits of
 * the value, and Ref is the one place that ties a Value to its settings field. Status derives from
 * the settings which controls are enabled. MakePreviewMosaic averages samples of the same colour,
 * so the small image is again a mosaic that can be converted like the source.
 */
#include "qord01/RawColorAdjustModel.h"

#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"
#include "qorraw/RawFrame.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

// Adding a half before cutting rounds a gain to two decimals: 1.237 becomes 124.2, then 124, then
// 1.24.
double Round2(double v) { return std::trunc(v * 100.0 + 0.5) / 100.0; }

}  // namespace

RawColorAdjustModel::RawColorAdjustModel() : settings_(CImgRawToRgbBase::DefaultDevParam()) {}

void RawColorAdjustModel::UpdateRegistryParameter(int save) {
    // An empty section name means no registry is in use, and nothing is read or written.
    if (section_.empty()) return;
    const std::string suffix = "\\BayerToRgbCorrect";
    lumivex::raw::SettingsSection where;
    // The readers' table appends the suffix itself.
    where.section = section_.size() >= suffix.size() &&
                            section_.compare(section_.size() - suffix.size(), suffix.size(), suffix) == 0
                        ? section_.substr(0, section_.size() - suffix.size())
                        : section_;
    lumivex::raw::UpdateRegistry(where, save, &settings_);
    // The delay is read here but not written on a save. It uses the full section name, with the
    // suffix that was cut off above for the settings.
    if (!save) CRegistry::UpdateReg(section_, "PreviewUpdateTimer", kDefaultDelayMs, delay_, CRegistry::TYPE_INT, 0);
}

double& RawColorAdjustModel::Ref(Value v) {
    switch (v) {
        case Value::Curve: return settings_.WBGainMethodCurve;
        case Value::Red: return settings_.WBGainValueR;
        case Value::Green: return settings_.WBGainValueG;
        case Value::Blue: return settings_.WBGainValueB;
        case Value::Gamma: break;
    }
    // Gamma leaves the switch to end here, so the function returns a reference on every path.
    return settings_.GammaValue;
}

double RawColorAdjustModel::Get(Value v) const { return const_cast<RawColorAdjustModel*>(this)->Ref(v); }

double RawColorAdjustModel::Minimum(Value v) { return v == Value::Curve ? 0.2 : 0.1; }

double RawColorAdjustModel::Maximum(Value v) { return v == Value::Curve || v == Value::Gamma ? 5.0 : 3.0; }

void RawColorAdjustModel::Set(Value v, double value) {
    // std::clamp passes NaN through, since comparisons with it are false, so NaN is replaced by
    // the minimum first.
    if (std::isnan(value)) value = Minimum(v);
    Ref(v) = std::clamp(value, Minimum(v), Maximum(v));
}

// The slider counts hundredths. Without the added half, 0.29 would be cut to 28, because 0.29 *
// 100 falls just below 29 in binary.
int RawColorAdjustModel::SliderPos(Value v) const { return static_cast<int>(std::trunc(Get(v) * 100.0 + 0.5)); }

// A positive delta lowers the value. From 1.0 a delta of -1 gives 1.1, or 1.01 with Ctrl. False
// means nothing moved, as at a limit.
bool RawColorAdjustModel::OnSpin(Value v, int delta, bool ctrl) {
    const double before = Get(v);
    Set(v, before - delta * (ctrl ? 0.01 : 0.1));
    return Get(v) != before;
}

// The five values are clamped whether or not a change was found already. The result compares them
// with the earlier model, so an entry that is clamped back to its old value counts as no change.
bool RawColorAdjustModel::ClampAfterEdit(const RawColorAdjustModel& before) {
    bool changed = false;
    for (Value v : {Value::Curve, Value::Red, Value::Green, Value::Blue, Value::Gamma}) {
        Set(v, Get(v));
        changed = changed || Get(v) != before.Get(v);
    }
    return changed;
}

// Turns gains per sensor site into one gain per colour, averaging the sites of equal colour. A 2x2
// pattern reads four gains and an HC pattern eight, so g must hold that many. Another pattern
// returns false with the settings untouched.
bool RawColorAdjustModel::ManualFromSiteGains(CFAPattern pattern, const double* g) {
    double r = 0, gr = 0, b = 0;
    switch (pattern) {
        case CFAPattern::RGGB: r = g[0], gr = (g[1] + g[2]) / 2, b = g[3]; break;
        case CFAPattern::GRBG: r = g[1], gr = (g[0] + g[3]) / 2, b = g[2]; break;
        case CFAPattern::BGGR: r = g[3], gr = (g[1] + g[2]) / 2, b = g[0]; break;
        case CFAPattern::GBRG: r = g[2], gr = (g[0] + g[3]) / 2, b = g[1]; break;
        // The eight gains are two rows of four. The first row follows the pattern's name, B G R G,
        // and the second is shifted by two to R G B G, which puts blue at 0 and 6 and red at 2 and
        // 4.
        case CFAPattern::HC_BGRG:
            r = (g[2] + g[4]) / 2, gr = (g[1] + g[3] + g[5] + g[7]) / 4, b = (g[0] + g[6]) / 2;
            break;
        case CFAPattern::HC_RGBG:
            r = (g[0] + g[6]) / 2, gr = (g[1] + g[3] + g[5] + g[7]) / 4, b = (g[2] + g[4]) / 2;
            break;
        case CFAPattern::HC_GBGR:
            r = (g[3] + g[5]) / 2, gr = (g[0] + g[2] + g[4] + g[6]) / 4, b = (g[1] + g[7]) / 2;
            break;
        case CFAPattern::HC_GRGB:
            r = (g[1] + g[7]) / 2, gr = (g[0] + g[2] + g[4] + g[6]) / 4, b = (g[3] + g[5]) / 2;
            break;
        default: return false;
    }
    settings_.WBGainValueR = Round2(r);
    settings_.WBGainValueG = Round2(gr);
    settings_.WBGainValueB = Round2(b);
    return true;
}

void RawColorAdjustModel::Defaults(bool shootingGains) {
    settings_ = CImgRawToRgbBase::DefaultDevParam();
    // Without gains from the shot, the default gain source is replaced by AUTO.
    if (!shootingGains) settings_.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
}

RawColorAdjustModel::Enabling RawColorAdjustModel::Status(bool shootingGains, bool thumbnailUsable) const {
    const tagImgRawToRgb_InterfaceDevParam& s = settings_;
    const bool wb = s.WBGain != 0;
    // The gain fields and their buttons depend on this: white balance has to be on and its source
    // has to be MANUAL.
    const bool manual = wb && s.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL;
    Enabling e{};
    e.method = wb;
    e.curve = wb && s.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
    e.asShot = wb && shootingGains;
    e.autoManual = wb;
    e.rgb = manual;
    e.shootingButton = manual && shootingGains;
    e.autoButton = manual;
    e.gammaValue = s.Gamma != 0;
    e.thumbnail = thumbnailUsable;
    return e;
}

int RawColorAdjustModel::ReductionFactor(int sourceW, int sourceH, int controlW, int controlH) {
    const double ratio =
        std::max(controlH > 0 ? double(sourceH) / controlH : 0.0, controlW > 0 ? double(sourceW) / controlW : 0.0);
    // Takes half of the larger ratio, plus one, so the preview stays finer than the control needs.
    // A source of 4000x3000 in a 400x400 control has ratios 10 and 7.5, which gives 6 and a
    // preview 666 wide. A control side of 0 is left out, and with both at 0 the factor is 1.
    return static_cast<int>(ratio * 0.5 + 1.0);
}

// Returns null for an empty or colour source, for a result without width or height, and when the
// new image cannot be made. The caller owns the result.
std::unique_ptr<CZylImage> RawColorAdjustModel::MakePreviewMosaic(const CZylImage& source, int controlW, int controlH,
                                                                  bool filePreview) {
    if (source.IsEmpty() || source.IsColor()) return nullptr;
    const int W = source.GetWidth(), H = source.GetHeight();
    const int n = ReductionFactor(W, H, controlW, controlH);
    const bool honeycomb = source.IsHoneyCombImage() && !source.IsBayerImage();
    // Distance between samples of one colour: a Bayer row repeats after two columns, a honeycomb
    // row after four.
    const int step = honeycomb ? 4 : 2;
    const int w = W / n, h = H / n;
    if (w <= 0 || h <= 0) return nullptr;
    auto out = std::make_unique<CZylImage>(source.VmManager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    if (out->IsEmpty()) return nullptr;
    if (honeycomb)
        out->SetHoneyCombImage(true);
    else
        out->SetBayerImage(true);
    if (const CHeader* from = source.GetHeader())
        if (CHeader* to = out->GetHeader()) *to = *from;
    if (filePreview) {
        // The sign of the source type is dropped to get a bit count; 16 bits give an upper level
        // of 65535.
        const int bits = std::abs(static_cast<int>(source.GetSourceType()));
        (void)out->SetLevel(0, 0.0, std::ldexp(1.0, bits) - 1.0);
    } else {
        (void)out->SetLevel(0, source.GetLevelMin(0), source.GetLevelMax(0));
    }
    // Row by row: each sampled source row is copied once and its samples
    // summed into the preview row's columns.
    std::vector<float> row(static_cast<std::size_t>(W));
    std::vector<double> sums(static_cast<std::size_t>(w));
    std::vector<int> counts(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        // Pairs of preview columns map to blocks of 2n source columns, and the parity is kept so
        // that a Bayer colour stays in its place. With n = 3, columns 0, 1, 2 and 3 start at 0, 1,
        // 6 and 7; column 0 then averages source columns 0 and 2, and column 1 averages 1 and 3.
        const int c0 = (x / 2) * 2 * n + x % 2;
        int count = 0;
        for (int c = c0; c < c0 + n && c < W; c += step) ++count;
        // The number of samples per column is the same for the rows of the image, so it is counted
        // once, with the right edge taken into account.
        counts[static_cast<std::size_t>(x)] = count;
    }
    for (int y = 0; y < h; ++y) {
        const int r0 = (y / 2) * 2 * n + y % 2;
        std::fill(sums.begin(), sums.end(), 0.0);
        int rows = 0;
        // rows counts the source rows really read, which can be fewer at the bottom edge, so the
        // mean below stays correct there.
        for (int r = r0; r < r0 + n && r < H; r += step, ++rows) {
            const float* line = source.GetImageAdr(0, r, 0, CZylImage::ModeRead, nullptr);
            std::copy(line, line + W, row.begin());
            for (int x = 0; x < w; ++x) {
                const int c0 = (x / 2) * 2 * n + x % 2;
                const int c1 = std::min(c0 + n, W);
                double sum = 0.0;
                for (int c = c0; c < c1; c += step) sum += row[static_cast<std::size_t>(c)];
                sums[static_cast<std::size_t>(x)] += sum;
            }
        }
        float* dest = out->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < w; ++x) {
            // Samples form a grid, so their number is rows times columns: two rows and two columns
            // make a mean of four.
            const int count = rows * counts[static_cast<std::size_t>(x)];
            dest[x] = static_cast<float>(count ? sums[static_cast<std::size_t>(x)] / count : 0.0);
        }
    }
    return out;
}

}  // namespace lumivex::dlg
