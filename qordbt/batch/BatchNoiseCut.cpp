/*
 * Removes hot and cool pixels from the images of a batch list and holds the state of the dialog
 * that sets this up. The colour filter pattern is kept as a numeric code in m_nCFA, which
 * ComboTexts, CFAToComboIndex and GetCFA translate to and from the sorted texts of a combo box.
 * UpdateFilter settles that code from image_ and reports which controls may be used, while
 * CheckValue holds the conditions for starting. Run then gives frame_ a callback that cuts one
 * image at a time and gathers the names of the rows that were not processed.
 */
#include "qordbt/BatchNoiseCut.h"

#include "qordbt/BatchText.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lumivex::bt {

namespace {

struct PatternEntry {
    int code;
    int text;
};
// The codes are cast to CFAPattern in Run, so they must match that enum. Codes above 10 are the
// honeycomb ones, a limit that ComboTexts tests directly.
constexpr PatternEntry kPatterns[] = {
    {1, IDS_CFA_RGGB},     {2, IDS_CFA_GRBG},     {3, IDS_CFA_BGGR},     {4, IDS_CFA_GBRG},
    {11, IDS_CFA_HC_BGRG}, {12, IDS_CFA_HC_RGBG}, {13, IDS_CFA_HC_GBGR}, {14, IDS_CFA_HC_GRGB},
};

constexpr const char* kFlowEditingInList =
    "画像リストに履歴編集中の画像が存在します。\nリストから削除するか、画像に戻り履歴編集を完了させてください。";

}  // namespace

BatchNoiseCut::BatchNoiseCut(std::shared_ptr<CVmManager> manager) : frame_(std::move(manager)) {}

double BatchNoiseCut::ClampThreshold(double value) {
    // The test is negated so that NaN, which fails every ordered comparison, becomes 0 along with
    // the negative values.
    if (!(value >= 0)) return 0;
    return std::min(value, 200.0);
}

// The slider ends at 100 although a threshold may reach 200: 12.7 gives 12 and 150 gives 100, so
// the threshold cannot be recovered from the position.
int BatchNoiseCut::SliderPosition(double threshold) { return std::clamp(int(std::trunc(threshold)), 0, 100); }

// A zero or negative delta counts upwards. The clamp follows the step, so 199.5 goes up to 200 and
// 0.4 goes down to 0.
double BatchNoiseCut::Spin(double threshold, int delta) { return ClampThreshold(threshold + (delta <= 0 ? 1 : -1)); }

std::vector<std::string> BatchNoiseCut::ComboTexts() {
    const bool honeycomb = image_ && image_->IsHoneyCombImage();
    // A honeycomb code left from another image would have no entry in the list built below, so 12,
    // for example, becomes 1 first. Having no image counts as not honeycomb.
    if (!honeycomb && m_nCFA > 10) m_nCFA = 1;
    std::vector<std::string> texts;
    for (const auto& p : kPatterns)
        if (p.code <= 10 || honeycomb) texts.push_back(LoadString(p.text));
    std::sort(texts.begin(), texts.end());  // the combo's sort style
    return texts;
}

// The combo is sorted by text, so a code's place in kPatterns says nothing about its index and the
// search goes through the text. An unknown code looks for RGGB, and current comes back when the
// list lacks the text.
int BatchNoiseCut::CFAToComboIndex(const std::vector<std::string>& texts, int current) const {
    std::string text;
    for (const auto& p : kPatterns)
        if (p.code == m_nCFA) text = LoadString(p.text);
    if (text.empty()) text = LoadString(IDS_CFA_RGGB);
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? current : int(it - texts.begin());
}

bool BatchNoiseCut::GetCFA(const std::string& text) {
    for (const auto& p : kPatterns)
        if (LoadString(p.text) == text) {
            m_nCFA = p.code;
            return true;
        }
    return false;
}

// Writes pattern only when it returns true. GMYC counts as not detected because kPatterns has no
// entry for it.
bool BatchNoiseCut::Detect(int& pattern) const {
    CFAPattern found = CFAPattern::NONE;
    if (!image_ || !lumivex::LentImage<CImgInformation>(*image_)->GetAutoCFA(&found)) return false;
    if (found == CFAPattern::NONE || found == CFAPattern::GMYC) return false;
    pattern = static_cast<int>(found);
    return true;
}

BatchNoiseCut::FilterEnabling BatchNoiseCut::UpdateFilter() {
    FilterEnabling e;
    if (!image_ || image_->GetDimension() > 2) return e;
    e.option = true;
    int found = 0;
    const bool detectable = Detect(found);
    if (m_bCFA) {
        // The value 1 means the pattern is picked by hand. Any other value means automatic, where
        // the detected code overwrites m_nCFA.
        if (m_nCFAAuto == 1) {
            e.automatic = detectable;
            e.manual = true;
        } else if (detectable) {
            m_nCFA = found;
            e.automatic = e.manual = true;
        } else {
            // Automatic mode cannot stand without a detected pattern, so the choice moves to
            // manual. The e.pattern test below must stay after this, since it reads the changed
            // value.
            m_nCFAAuto = 1;
            e.manual = true;
        }
    }
    e.pattern = m_bCFA && m_nCFAAuto == 1;
    return e;
}

bool BatchNoiseCut::UsesCFA() const { return image_ && image_->GetDimension() <= 2 && m_bCFA; }

bool BatchNoiseCut::CheckValue() {
    if (frame_.Targets().HasFlowEditingDocument()) {
        ShowMessage(kFlowEditingInList, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!m_bHot && !m_bCool) {
        ShowMessage(LoadString(IDS_NO_HOT_OR_COOL), MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool BatchNoiseCut::Run() {
    frame_.SetReadRaw(0);
    // Decided once from image_, so the rows of a run share one method whatever their own
    // dimensions are.
    const bool cfa = UsesCFA();
    std::string unprocessed;
    const bool done = frame_.ImageProc([this, cfa, &unprocessed](int row, CZylImage& image) {
        std::unique_ptr<CZylImage> copy;
        try {
            // The copy serves both as the image passed to the filter and as the backup for a cut
            // that throws.
            copy = std::make_unique<CZylImage>(image, CImage::ProgressPtr{});
        } catch (const std::bad_alloc&) {
            ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
            return false;
        }
        bool cut = false, threw = false, outOfMemory = false;
        try {
            lumivex::LentImage<CImgFilterMisc> lent(image);
            auto& target = *lent;
            // Thresholds are held in percent and passed as fractions, so 10 becomes 0.1.
            if (cfa)
                cut = target.CFANoiseCut(static_cast<CFAPattern>(m_nCFA), m_bCool, m_dThresholdCool / 100, m_bHot,
                                         m_dThresholdHot / 100, copy.get(), nullptr, 1);
            else
                cut = target.NoiseCut(m_dRadius, m_bCool, m_dThresholdCool / 100, m_bHot, m_dThresholdHot / 100,
                                      copy.get(), nullptr, 1);
        } catch (const std::bad_alloc&) {
            threw = outOfMemory = true;
        } catch (...) {
            // Whatever stopped the cut, the run must end in a state the
            // dialog can be cancelled and closed from.
            threw = true;
        }
        // A cut that returns false without throwing keeps the pixels as the filter left them; only
        // an exception leads to the swap.
        if (!cut) {
            // A cut that stopped part way may have written some rows: the
            // image goes back to what it was. The row is neither marked nor
            // counted as done.
            if (threw) (void)image.SwapPixels(*copy);
            frame_.SkipResults(true);
            if (outOfMemory) {
                ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
                return false;
            }
            unprocessed += frame_.Targets().GetText(row) + "\n";
        }
        return true;
    });
    if (!unprocessed.empty()) {
        std::string text = kNotProcessedText;
        // Only the first %s is filled. The text must contain one, because replace throws
        // std::out_of_range when find returns npos.
        text.replace(text.find("%s"), 2, unprocessed);
        ShowMessage(text, MB_OK | MB_ICONWARNING);
    }
    return done;
}

// One routine serves both directions, so a key's name, type and default stay the same for loading
// and saving.
void BatchNoiseCut::UpdateRegistry(int save) {
    using R = CRegistry;
    (void)R::UpdateReg(kSection, "ThresholdCool", 10.0, m_dThresholdCool, save);
    (void)R::UpdateReg(kSection, "ThresholdHot", 10.0, m_dThresholdHot, save);
    (void)R::UpdateReg(kSection, "CoolPixel", 1, m_bCool, R::TYPE_BOOL, save);
    (void)R::UpdateReg(kSection, "HotPixel", 1, m_bHot, R::TYPE_BOOL, save);
    (void)R::UpdateReg(kSection, "CFA", 1, m_bCFA, R::TYPE_BOOL, save);
    (void)R::UpdateReg(kSection, "CFAAuto", 0, m_nCFAAuto, R::TYPE_INT, save);
    (void)R::UpdateReg(kSection, "CFAType", 1, m_nCFA, R::TYPE_INT, save);
}

}  // namespace lumivex::bt
