/*
 * Applies a pixel map, itself an image file, to the images of a batch list. LoadMap is handed to
 * frame_ beside the row callback and keeps the map in map_ for later runs. For each image
 * PatternOf works out the filter pattern or a flag saying why there is none, and flagged rows are
 * skipped and noted in results_. Summary later turns those notes into the text shown to the user,
 * so it describes the latest run.
 */
#include "qordbt/BatchPixelMapping.h"

#include "qordbt/BatchText.h"
#include "qordbt/BayerBatch.h"

#include "qorcim/CFAPattern.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace lumivex::bt {

namespace {

// Our own text: the batch dialogs of the Part have none for it.
constexpr const char* kMapSizeText = "ピクセルマッピングデータの画像サイズが対象画像と異なります";

// These two ranges let PatternOf compare a pattern picked by hand with the kind of the image.
// Codes outside both, such as 7, match neither.
bool IsBayerCode(int p) { return p >= 1 && p <= 5; }
bool IsHoneycombCode(int p) { return p >= 11 && p <= 14; }

// Folds only the ASCII letters, so "Map.FTS" equals "map.fts", while the bytes of a Japanese name
// must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

// map_ starts as an empty image rather than null, so LoadMap can call IsEmpty on it before
// anything has been read.
BatchPixelMapping::BatchPixelMapping(std::shared_ptr<CVmManager> manager)
    : manager_(manager), frame_(manager), map_(std::make_unique<CZylImage>()) {
    frame_.Targets().SetRegKey("PixelMapping");
    frame_.Targets().SetRegKeyFolderExpand("FolderExpand_AddFile");
}

BatchPixelMapping::~BatchPixelMapping() = default;

BatchPixelMapping::FilterEnabling BatchPixelMapping::UpdateFilter(const CZylImage* first) {
    FilterEnabling e;
    if (!first || first->GetDimension() > 2) return e;
    e.option = true;
    CFAPattern found = CFAPattern::NONE;
    // Detection is tried only on images still marked as Bayer or honeycomb; for others the manual
    // setting is forced below.
    const bool raw = first->IsBayerImage() || first->IsHoneyCombImage();
    const bool detected = raw && lumivex::LentImage<CImgInformation>(*first)->GetAutoCFA(&found) &&
                          found != CFAPattern::NONE && found != CFAPattern::GMYC;
    if (detected) {
        e.automatic = m_bCFA != 0;
        // In automatic mode the detected code is copied to the manual one, so both agree if the
        // user then switches to manual. A code already picked by hand is left alone.
        if (m_nCFA == 0) m_nCFAManual = static_cast<int>(found);
    } else {
        m_nCFA = 1;
    }
    e.manual = m_bCFA != 0;
    // Read after m_nCFA may have been forced to 1, so the pattern list opens up when detection
    // fails.
    e.pattern = m_bCFA != 0 && m_nCFA == 1;
    return e;
}

bool BatchPixelMapping::LoadMap() {
    // The name is the whole cache key: a second run with the same map file does not read it again.
    if (!map_->IsEmpty() && SameName(mapName_, m_strMapFile)) return true;
    // Reading goes into a fresh image, and map_ and mapName_ change together only on success. A
    // failed read therefore leaves the former map with its own name.
    auto map = std::make_unique<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted(m_strMapFile);
    int autoLevel = 0;
    // Counts attempts, failed ones included; a cache hit returns before it.
    ++mapReads_;
    try {
        // The reader reports a failure (an empty name included) itself.
        if (CZylImageIO::ReadFile(manager_, map.get(), m_strMapFile, &param, DataTypeReal32, &autoLevel, 1, 1) != 1)
            return false;
    } catch (const std::bad_alloc&) {
        ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return false;
    }
    map_ = std::move(map);
    mapName_ = m_strMapFile;
    return true;
}

// A result of 0 has two meanings: with flag 0 the colour filter option is off and the map is
// applied without a pattern, with flag set the row cannot be processed. Callers must test flag,
// not the pattern.
int BatchPixelMapping::PatternOf(const CZylImage& image, std::uint64_t& flag) const {
    flag = 0;
    if (!m_bCFA) return 0;
    int pattern = 0;
    if (m_nCFA == 0) {
        CFAPattern found = CFAPattern::NONE;
        if (!lumivex::LentImage<CImgInformation>(image)->GetAutoCFA(&found)) {
            flag = kNoAutoPattern;
            return 0;
        }
        pattern = static_cast<int>(found);
    } else if (m_nCFA == 1) {
        pattern = m_nCFAManual;
        // Code 3 on a honeycomb image or 12 on a Bayer image is refused. An image marked as
        // neither passes with whichever code was picked.
        if ((IsBayerCode(pattern) && image.IsHoneyCombImage()) || (IsHoneycombCode(pattern) && image.IsBayerImage())) {
            flag = kKindMismatch;
            return 0;
        }
    } else {
        flag = kBadFilterChoice;
        return 0;
    }
    if (pattern == 0) flag = kNoPattern;
    return pattern;
}

bool BatchPixelMapping::Run() {
    results_.clear();
    frame_.SetReadRaw(1);
    // No camera-raw load settings are asked: the data is read undeveloped.
    frame_.SetRawSetting([](const std::string&) { return 1; });
    frame_.SetOnNoImage([this](int row) { results_.push_back({row, kNoImage}); });
    return frame_.ImageProc(
        [this](int row, CZylImage& image) {
            std::uint64_t flag = 0;
            const int pattern = PatternOf(image, flag);
            // Sizes are compared only when no flag is set, so a row carries a single reason.
            if (!flag && (image.GetWidth() != map_->GetWidth() || image.GetHeight() != map_->GetHeight()))
                flag = kMapSizeDiffers;  // the map's positions are not this image's
            if (flag) {
                results_.push_back({row, flag});
                frame_.SkipResults(true);
                return true;
            }
            std::unique_ptr<CZylImage> copy;
            try {
                copy = std::make_unique<CZylImage>(image, CImage::ProgressPtr{});
            } catch (const std::bad_alloc&) {
                ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
                return false;
            }
            lumivex::LentImage<CImgFilterMisc> lent(image);
            lent->PixelMapping(map_.get(), static_cast<CFAPattern>(pattern), lent.Arg(copy.get()), nullptr, 1);
            return true;
        },
        [this] { return LoadMap(); });
}

void BatchPixelMapping::GetDescriptionProcResult(std::uint64_t flags, std::vector<std::string>* texts) {
    if (!texts) return;
    // The base call clears the list, so it must run before this class adds its own text. Its flag
    // is masked out because the base table has no entry for it.
    BayerBatch::GetDescriptionProcResult(flags & ~std::uint64_t(kMapSizeDiffers), texts);
    if (flags & kMapSizeDiffers) texts->push_back(kMapSizeText);
}

std::string BatchPixelMapping::Summary() const {
    if (results_.empty()) return {};
    // Each entry in results_ is a failure here, so its size is the failed count; 2 entries among
    // 10 targets read "2 / 10".
    std::string text = "以下を確認ください。\n\n処理できなかった画像 ： " + std::to_string(results_.size()) + " / " +
                       std::to_string(frame_.Targets().GetCount()) + " 枚\n\n";
    for (const auto& r : results_) {
        const std::string name = std::filesystem::path(frame_.Targets().GetPathName(r.row)).filename().string();
        // Rows count from 0 inside and from 1 in the text.
        text += "[" + std::to_string(r.row + 1) + " ： " + name + "]\n";
        std::vector<std::string> lines;
        GetDescriptionProcResult(r.result, &lines);
        for (const auto& l : lines) text += "\u3000\u30FB" + l + "\n";
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void BatchPixelMapping::UpdateRegistry(int save) {
    (void)CRegistry::UpdateReg(kResultSection, "Result", 0, frame_.m_nOutput, CRegistry::TYPE_INT, save);
    frame_.m_folders.UpdateReg(kSection, "Directory", save);
}

}  // namespace lumivex::bt
