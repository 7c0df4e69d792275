/*
 * Develops the Bayer and honeycomb raw images of a batch list into RGB images. Run fetches them
 * undeveloped and passes each raw one to ImageDispose, which picks the filter pattern, loads the
 * development settings from the registry and converts the image in place from a copy. Outcomes are
 * bit flags: bits within 0xFFFF mark a failed row, and a result without them is at most a warning.
 * Nonzero outcomes collect in results_, from which Summary and GetDescriptionProcResult build the
 * closing message.
 */
#include "qordbt/BayerBatch.h"

#include "qordbt/BatchText.h"

#include "qorcim/CFAPattern.h"
#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/LumivexDocInterface.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <filesystem>
#include <new>

namespace lumivex::bt {

namespace {

struct Flag {
    std::uint64_t bit;
    const char* text;
};
// Each entry pairs one flag with its message, and texts come out in table order. The automatic
// gain message stands apart because it depends on more than its own bit.
constexpr Flag kFlags[] = {
    {BayerBatch::kNoImage, "対象画像を取得できません"},
    {BayerBatch::kNotRaw, "対象画像はRAW画像ではありません"},
    {BayerBatch::kKindMismatch, "対象画像のRAWの種類と選択されたカラーフィルターの種類が不一致です"},
    {BayerBatch::kNoAutoPattern, "対象画像からカラーフィルターの種類を取得できません"},
    {BayerBatch::kBadFilterChoice, "カラーフィルターの選択が不正です"},
    {BayerBatch::kNoPattern, "カラーフィルターが選択されていません"},
    {BayerBatch::kDevelopFailed, "対象画像のRGB変換処理に失敗しました"},
    {BayerBatch::kUnknownKind, "対象画像のRAWの種類が不明です"},
};
constexpr const char* kAutoGainsText = "撮影時のホワイトバランスを取得できませんでしたので自動で処理しました";

bool IsBayerCode(int p) { return p >= 1 && p <= 5; }
bool IsHoneycombCode(int p) { return p >= 11 && p <= 14; }

// The preview embedded in a camera-raw file of a maker whose previews carry
// the camera's colour rendering; null for any other source or when none reads.
std::unique_ptr<CZylImage> ReadPreview(const std::shared_ptr<CVmManager>& manager, const std::string& path) {
    namespace T = ImageFileType;
    // The type list is checked before any reading, so files of other types cost no attempt.
    switch (CZylImageIO::GetFileType(path)) {
        case T::kNef:
        case T::kCrw:
        case T::kRaf:
        case T::kOrf:
        case T::kPef:
        case T::kArw:
        case T::kDng: break;
        default: return nullptr;
    }
    // The preview only refines the colours, so running out of memory here gives null and the
    // development goes on without it.
    try {
        auto preview = std::make_unique<CZylImage>();
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        if (CZylImageIO::ReadViewImage(manager, preview.get(), path, &param, DataTypeReal32, &autoLevel, 0, 0, 1) ==
                1 &&
            !preview->IsEmpty())
            return preview;
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

BayerBatch::BayerBatch(std::shared_ptr<CVmManager> manager) : manager_(manager), frame_(manager) {
    frame_.Targets().SetRegKey(kSection);
    frame_.Targets().SetRegKeyFolderExpand("FolderExpand_AddFile");
}

void BayerBatch::UpdateRegistry(int save) {
    using R = CRegistry;
    (void)R::UpdateReg(kSection, "Image", 0, m_nImage, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "Filter", 0, m_nFilter, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "FilterManual", 1, m_nFilterManual, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "Direct", 2, m_nDirect, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "Result", 0, frame_.m_nOutput, R::TYPE_INT, save);
}

// Handles the development settings under a section chosen by the caller. Members of param must
// hold sensible values even for loading, since enumValue passes the present value in.
void BayerBatch::UpdateRegistry2(const std::string& section, int save, tagImgRawToRgb_InterfaceDevParam* param) {
    if (!param) return;
    using R = CRegistry;
    // Enum members pass through an int because the registry call works on a plain integer. The
    // value is cast back only when loading, so saving leaves param untouched.
    auto enumValue = [&](const char* name, int def, auto& member) {
        int v = static_cast<int>(member);
        (void)R::UpdateReg(section, name, def, v, R::TYPE_INT, save);
        if (!save) member = static_cast<std::remove_reference_t<decltype(member)>>(v);
    };
    (void)R::UpdateReg(section, "WBGain", 1, param->WBGain, R::TYPE_BOOL, save);
    enumValue("WBGainMethod", 1, param->WBGainMethod);
    (void)R::UpdateReg(section, "WBGainMethodCurve", 1.78, param->WBGainMethodCurve, save);
    enumValue("WBGainValue", 0, param->WBGainValue);
    (void)R::UpdateReg(section, "WBGainValueR", 1.0, param->WBGainValueR, save);
    (void)R::UpdateReg(section, "WBGainValueG", 1.0, param->WBGainValueG, save);
    (void)R::UpdateReg(section, "WBGainValueB", 1.0, param->WBGainValueB, save);
    enumValue("SubMinCountMethod", 3, param->SubMinCountMethod);
    (void)R::UpdateReg(section, "Gamma", 0, param->Gamma, R::TYPE_BOOL, save);
    (void)R::UpdateReg(section, "GammaValue", 1.0, param->GammaValue, save);
    (void)R::UpdateReg(section, "ThumbnailAdjust", 0, param->ThumbnailAdjust, R::TYPE_BOOL, save);
    // These three settings are loaded but not written when saving; the last call passes a literal
    // 0 for the same reason.
    if (!save) {
        enumValue("DisposeMethod", 0, param->DisposeMethod);
        enumValue("RoundUpMethod", 2, param->RoundUpMethod);
        (void)R::UpdateReg(section, "SubMinCountStdRatio", 2.6, param->SubMinCountStdRatio, 0);
    }
}

tagImgRawToRgb_StringState BayerBatch::GetStringState() const {
    // Built-in defaults come first and the registry values are laid over them, the same order
    // ImageDispose uses, so the displayed text matches what a run will do.
    tagImgRawToRgb_InterfaceDevParam param = CImgRawToRgbBase::DefaultDevParam();
    UpdateRegistry2(CorrectSection(), 0, &param);
    tagImgRawToRgb_StringState state;
    CImgRawToRgbBase::GetStringState(&param, &state);
    return state;
}

void BayerBatch::GetDescriptionProcResult(std::uint64_t flags, std::vector<std::string>* texts) {
    if (!texts) return;
    texts->clear();
    for (const Flag& f : kFlags)
        if (flags & f.bit) texts->push_back(f.text);
    // Compares the low 17 bits as a whole, so the note on automatic white balance is left out as
    // soon as another of those bits is set.
    if ((flags & 0x1FFFF) == kAutoGainsUsed) texts->push_back(kAutoGainsText);
}

// Returns 0 for success, a failure flag, or the automatic gain warning with the image developed.
// The checks up to the pattern code leave the image unchanged.
std::uint64_t BayerBatch::ImageDispose(CZylImage& image) {
    const bool bayer = image.IsBayerImage(), honeycomb = image.IsHoneyCombImage();
    if (!bayer && !honeycomb) return kNotRaw;
    int pattern = 0;
    if (m_nFilter == 0) {
        CFAPattern found = CFAPattern::NONE;
        if (!lumivex::LentImage<CImgInformation>(image)->GetAutoCFA(&found)) return kNoAutoPattern;
        pattern = static_cast<int>(found);
    } else if (m_nFilter == 1) {
        pattern = m_nFilterManual;
        // A code picked by hand must fit the image's kind: 3 is refused on a honeycomb image and
        // 12 on a Bayer one.
        if ((IsBayerCode(pattern) && honeycomb) || (IsHoneycombCode(pattern) && bayer)) return kKindMismatch;
    } else {
        return kBadFilterChoice;
    }
    if (pattern == 0) return kNoPattern;
    // Catches codes outside both ranges, such as 7, which neither branch below could handle.
    if (!IsBayerCode(pattern) && !IsHoneycombCode(pattern)) return kUnknownKind;

    tagImgRawToRgb_InterfaceDevParam param = CImgRawToRgbBase::DefaultDevParam();
    UpdateRegistry2(CorrectSection(), 0, &param);
    std::uint64_t warning = 0;
    const CHeader* header = image.GetHeader();
    // As-shot gains need a header that has them. The switch to automatic must happen before the
    // branches below, because they choose the gain source from this value, and the warning is what
    // tells the user.
    if (param.WBGain && param.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT &&
        !(header && header->IsWBShootingGain())) {
        param.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        warning = kAutoGainsUsed;
    }
    // Taken now because the development overwrites image, and these levels are put back at the end
    // when no preview was used.
    const double levelMin = image.GetLevelMin(0), levelMax = image.GetLevelMax(0);
    std::unique_ptr<CZylImage> source;
    try {
        // The converter reads from this copy while writing its result into image.
        source = std::make_unique<CZylImage>(image, CImage::ProgressPtr{});
    } catch (const std::bad_alloc&) {
        return kDevelopFailed;
    }
    const bool curve = param.WBGainMethod != eIMGRAWTORGB_WBGAIN_METHOD::LINEAR;
    // Declared outside the branch because the level step at the end still asks whether a preview
    // was used.
    std::unique_ptr<CZylImage> preview;  // the camera's own rendering, for its colour tone
    int ok = 0;
    if (IsBayerCode(pattern)) {
        lumivex::LentImage<CImgBayerToRgb> lent(*source);
        auto& src = *lent;
        tagBayerStruct a;
        a.cfa = static_cast<BayerCFA>(pattern);
        // The struct goes in by address with cfa already set, and the automatic gain step below
        // reads a.cfa_min from it, so this call stays ahead of that step.
        a.subtract_min = src.GetSubMinCount(&param, &a, nullptr);
        // Neutral gains stand wherever the chosen source fills nothing in. The struct only points
        // to this array, so the array must live until Do returns.
        double gains[4] = {1.0, 1.0, 1.0, 1.0};
        switch (param.WBGainValue) {
            case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT:
                if (src.GetHeader()) src.GetHeader()->GetWBShootingGainBayer(gains);
                break;
            case eIMGRAWTORGB_WBGAIN_VALUE::AUTO: (void)src.GetWBGainAuto(a.cfa, a.cfa_min, gains); break;
            case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL:
                (void)CImgRawToRgbBase::GetWBGainManualValue(a.cfa, &param, gains);
                break;
        }
        a.cfa_gain = gains;
        a.bits = a.color_bits = SourceTypeReal32;
        // A margin of 3 is cut on the sides only when the source has the default allocation
        // policy; otherwise nothing is cut.
        const int margin = src.GetAllocationPolicy() != CVmManager::AllocationPolicy{} ? 0 : 3;
        for (int& c : a.cut_exterior) c = margin;
        a.brightness = m_nImage == 1 ? 1 : 0;
        a.gain_correction = param.WBGain;
        a.manufacturer_curve = a.correction_curve = curve ? 1 : 0;
        a.pre_gamma = param.WBGainMethodCurve;
        a.use_post_gamma = param.Gamma;
        a.post_gamma = param.GammaValue;
        a.dispose_method = param.DisposeMethod;
        a.roundup_g_method = param.RoundUpMethod;
        // Read from the original file, since the pixels in memory do not include it. A null result
        // also switches the adjustment off below.
        if (param.ThumbnailAdjust) preview = ReadPreview(manager_, image.GetOrgFilePath());
        a.thumbnail_adjust = preview ? 1 : 0;
        a.thumbnail_image = preview.get();
        ok = lumivex::LentImage<CImgBayerToRgb>(image)->Do(a, &src, 1);
    } else {
        lumivex::LentImage<CImgHoneyCombToRgb> lent(*source);
        auto& src = *lent;
        tagHoneyCombStruct a;
        a.cfa = static_cast<HoneycombCFA>(pattern);
        a.subtract_min = src.GetSubMinCount(&param, &a, nullptr);
        // Same scheme as for Bayer, but the honeycomb pattern takes eight gains instead of four.
        double gains[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
        switch (param.WBGainValue) {
            case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT:
                if (src.GetHeader()) src.GetHeader()->GetWBShootingGainHoneyComb(gains);
                break;
            case eIMGRAWTORGB_WBGAIN_VALUE::AUTO: (void)src.GetWBGainAuto(a.cfa, a.cfa_min, gains); break;
            case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL:
                (void)CImgRawToRgbBase::GetWBGainManualValue(a.cfa, &param, gains);
                break;
        }
        a.cfa_gain = gains;
        a.bits = a.color_bits = SourceTypeReal32;
        for (int& c : a.cut_exterior) c = 8;
        // The setting counts from 0 and the enum from 1, so the default of 2 becomes direction 3.
        a.direction = static_cast<eHONEYCOMB_DIRECT>(m_nDirect + 1);
        a.brightness = m_nImage == 1 ? 1 : 0;
        a.gain_correction = param.WBGain;
        a.manufacturer_curve = a.correction_curve = curve ? 1 : 0;
        a.pre_gamma = param.WBGainMethodCurve;
        a.use_post_gamma = param.Gamma;
        a.post_gamma = param.GammaValue;
        ok = lumivex::LentImage<CImgHoneyCombToRgb>(image)->Do(a, &src, 1);
    }
    // On failure the raw marks stay on the image, since they are cleared only after this point.
    if (!ok) return kDevelopFailed;
    // The pixels are no longer a mosaic. Without clearing both marks, a later pass would try to
    // develop the image again.
    image.SetBayerImage(false);
    image.SetHoneyCombImage(false);
    // The preview's tone sets the developed levels; without one the
    // mosaic's display range stays.
    if (!preview)
        for (int p = 0; p < image.GetPlanes(); ++p) (void)image.SetLevel(p, levelMin, levelMax);
    return warning;
}

bool BayerBatch::Run() {
    results_.clear();
    frame_.SetReadRaw(1);
    // No camera-raw load settings are asked: the data is read undeveloped.
    frame_.SetRawSetting([](const std::string&) { return 1; });
    frame_.SetOnNoImage([this](int row) { results_.push_back({row, kNoImage}); });
    return frame_.ImageProc([this](int row, CZylImage& image) {
        std::uint64_t result = 0;
        if (!image.IsBayerImage() && !image.IsHoneyCombImage()) {
            result = kNotRaw;
            // An image that is not raw passes false here, while a failed development passes true;
            // the two cases are kept apart on purpose for frame_.
            frame_.SkipResults(false);
        } else {
            result = ImageDispose(image);
            // Only the failure bits cause a skip. A result holding just the automatic gain warning
            // counts as developed and still reaches the notification.
            if (result & 0xFFFF)
                frame_.SkipResults(true);
            else if (CLumivexDocInterface* doc = frame_.CurrentDocument())
                frame_.Notify(WM_DOCUMENT_IMAGE_CHANGED, reinterpret_cast<msg::WPARAM>(doc));
        }
        if (result) results_.push_back({row, result});
        return true;
    });
}

std::string BayerBatch::Summary() const {
    if (results_.empty()) return {};
    std::string text = "以下を確認ください。\n\n";
    long long failed = 0;
    // Adds 1 for each result with a failure bit. With one failure and two warnings among 10
    // targets the heading reads "1 / 10", yet three entries are listed.
    for (const auto& r : results_) failed += (r.result & 0xFFFF) != 0;
    if (failed > 0)
        text += "処理できなかった画像 ： " + std::to_string(failed) + " / " +
                std::to_string(frame_.Targets().GetCount()) + " 枚\n\n";
    for (const auto& r : results_) {
        const std::string name =
            std::filesystem::path(frame_.Targets().GetPathName(int(r.position))).filename().string();
        // Positions count from 0 inside and from 1 in the text.
        text += "[" + std::to_string(r.position + 1) + " ： " + name + "]\n";
        std::vector<std::string> lines;
        GetDescriptionProcResult(r.result, &lines);
        for (const auto& l : lines) text += "\u3000\u30FB" + l + "\n";
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace lumivex::bt
