#include "qorpnl/RawDevFilePanes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qorpnl/PanelDib.h"

#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

constexpr PaneKind kKinds[kPaneCount] = {
    {"ライト", "ライト画像を追加", kNoLibrary, 0, 50},
    {"ダーク", "ダーク画像を追加", kLibraryCheck, 1, 10},
    {"フラット", "フラット画像を追加", kLibraryButton, 2, 10},
    {"フラット用ダーク", "フラット用ダーク画像を追加", kLibraryCheck, 1, 10},
    {"ピクセルマッピング", "ピクセルマッピング画像を追加", kLibraryButton, 3, 10},
};

ZoneRect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace

const PaneKind& PaneInfo(int type) { return kKinds[type >= 0 && type < kPaneCount ? type : 0]; }

std::string LibraryCaption(int type, int variant) {
    if (type < 0 || type >= kPaneCount) return {};
    const PaneKind& k = kKinds[type];
    if (k.library == kNoLibrary) return {};
    const std::string particle = k.library == kLibraryButton ? "から" : "を";
    const std::string verb = k.library == kLibraryButton ? "参照" : "使用";
    switch (variant) {
        case 0: return k.caption + std::string("ライブラリ") + particle + verb;
        case 1: return "ライブラリ" + particle + verb;
        case 2: return "ライブラリ" + verb;
        default: return "ライブラリ";
    }
}

std::string LibraryPad(int type) {
    const int kind = PaneInfo(type).library;
    if (kind == kLibraryCheck) return " ";
    if (kind == kLibraryButton) return "\u3000\u3000\u3000\u3000";
    return {};
}

std::string PaneBandText(int type, bool libraryUsed, int usable, int count) {
    const std::string what =
        libraryUsed ? std::string("ライブラリ使用") : std::to_string(usable) + " / " + std::to_string(count);
    return std::string(PaneInfo(type).caption) + " ( " + what + " )";
}

FilePaneRects LayoutFilePanes(const ZoneRect& client, int count, int bandHeight, int headerHeight,
                              const CaptionMeasure& measure) {
    FilePaneRects out;
    count = std::clamp(count, 1, kPaneCount);
    const int H = headerHeight;
    const int a = bandHeight > 0 ? bandHeight : H - 1;
    const int b = a * 14 / 10;
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    out.folder = At(L, T, b, a);
    out.more = At(R - b, T, b, a);
    out.fewer = At(out.more.left - 1 - b, T, b, a);
    out.slider = At(out.fewer.left - 1 - 5 * b, T, 5 * b, H);
    const int c = L + (R - L) / 2;
    const int half = std::min(out.fewer.left - c, c - out.folder.right);
    out.listBand = {c - half, T, c + half, T + a};
    const int w = (R - L + count - 1) / count;
    for (int i = 0; i < kPaneCount; ++i) {
        const int x0 = L + i * w;
        const int x1 = i < count ? std::min(x0 + w, R) : x0 + w;
        out.band[std::size_t(i)] = At(x0 + 1, T + H, x1 - x0 - 2, a);
        out.add[std::size_t(i)] = At(x0, T + 2 * H, b, a);
        out.list[std::size_t(i)] = {x0, T + 3 * H, x1, B};
    }
    // One caption variant for every pane: the first whose every visible
    // control clears its add button.
    for (int variant = 0; variant < 4; ++variant) {
        bool fits = true;
        for (int i = 0; i < count; ++i) {
            const int kind = kKinds[i].library;
            if (kind == kNoLibrary) continue;
            const std::string text = LibraryCaption(i, variant);
            int width = measure.width ? measure.width(text + LibraryPad(i)) : 0;
            if (kind == kLibraryCheck) width += measure.checkBoxPart;
            const ZoneRect& band = out.band[std::size_t(i)];
            const int left = band.right - width;
            int height = a;
            if (kind == kLibraryCheck) {
                height = measure.textHeight + 2;
                if (height % 2 == 0) ++height;
            }
            const int y = T + 2 * H + (H - height) / 2;
            out.library[std::size_t(i)] = {left, y, band.right, y + height};
            if (left <= out.add[std::size_t(i)].right) fits = false;
        }
        out.libraryVariant = variant;
        if (fits) break;
    }
    return out;
}

bool IsAddableFileType(int fileType) { return fileType != 0 && fileType != 14 && !(fileType >= 23 && fileType <= 31); }

bool DiscardsProcessedLights(int type, bool flatListEmpty) {
    return type == 1 || type == 2 || type == 4 || (type == 3 && !flatListEmpty);
}

int DropPane(int x, int width, int count) {
    if (count < 1 || width <= 0) return 0;
    const int column = width / count;
    return std::clamp(column > 0 ? x / column : 0, 0, count - 1);
}

void AddFailures::Add(const std::string& shown) {
    ++count_;
    if (count_ <= 3)
        list_ += "\r\n" + shown;
    else if (count_ == 4)
        list_ += "\r\n...";
}

std::string AddFailures::Message() const { return "画像ファイルが読み込めません：" + list_; }

void FilePaneSettings::Update(bool save) {
    if (save) {
        (void)CRegistry::Write(kSection, "FileListPaneCount", paneCount, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "FileListCharSizeIndex", charSize, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(kSection, "FileListPaneCount", 3, &paneCount, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "FileListCharSizeIndex", 2, &charSize, CRegistry::TYPE_INT);
    paneCount = std::clamp(paneCount, 1, kPaneCount);
    // The slider and the fonts cover 0 to 4 only.
    charSize = std::clamp(charSize, 0, 4);
}

std::int64_t FilePaneSettings::CacheCapacity(int type) {
    std::int64_t capacity = PaneInfo(type).cacheDefault;
    (void)CRegistry::Read(kSection, "VmDibMaxCount" + std::to_string(type), capacity, &capacity);
    return std::max<std::int64_t>(1, capacity);
}

std::string StoredFileList::Key(int type) {
    return std::string(FilePaneSettings::kSection) + "\\ImageFileList" + std::to_string(type);
}

StoredFileList StoredFileList::Read(int type) {
    StoredFileList out;
    const std::string key = Key(type);
    int sort = 1;
    (void)CRegistry::Read(key, "SortType", 1, &sort, CRegistry::TYPE_INT);
    // Only the file-name order comes back.
    out.sortType = sort == 1 || sort == -1 ? sort : 1;
    for (int n = 0;; ++n) {
        std::string entry;
        (void)CRegistry::Read(key, "File" + std::to_string(n), std::string(), entry);
        if (entry.size() < 3 || entry[1] != ':') break;
        out.files.emplace_back(entry[0] >= '1' && entry[0] <= '9', entry.substr(2));
    }
    if (PaneInfo(type).library == kLibraryCheck) {
        int use = 0;
        (void)CRegistry::Read(key, "UseLibrary", 0, &use, CRegistry::TYPE_BOOL);
        out.useLibrary = use != 0;
    }
    return out;
}

bool StoredFileList::Write(int type) const {
    const std::string key = Key(type);
    (void)CRegistry::DeleteKey(FilePaneSettings::kSection, "ImageFileList" + std::to_string(type));
    bool ok = CRegistry::Write(key, "SortType", sortType, CRegistry::TYPE_INT) != 0;
    for (std::size_t n = 0; n < files.size(); ++n)
        ok &= CRegistry::Write(key, "File" + std::to_string(n),
                               std::string(files[n].first ? "1:" : "0:") + files[n].second) != 0;
    if (PaneInfo(type).library == kLibraryCheck)
        ok &= CRegistry::Write(key, "UseLibrary", useLibrary ? 1 : 0, CRegistry::TYPE_BOOL) != 0;
    return ok;
}

FrameFacts FactsOf(const CPanelBaseDIB& record, bool checked) {
    FrameFacts f;
    f.checked = checked;
    f.iso = record.GetISO();
    std::string shutter;
    record.GetExposureShutterSpeed(shutter);
    f.exposure = ExposureFromShutterText(shutter);
    f.width = record.nOrgWidth;
    f.height = record.nOrgHeight;
    return f;
}

double ExposureFromShutterText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

namespace {

struct Mismatch {
    bool iso = false, exposure = false, size = false;
    void Compare(const FrameFacts& item, const FrameFacts& ref, bool withIsoAndExposure) {
        if (withIsoAndExposure) {
            iso |= item.iso != ref.iso;
            exposure |= std::fabs(item.exposure - ref.exposure) > 1.0;
        }
        size |= item.width != ref.width || item.height != ref.height;
    }
    std::string Words() const {
        std::string out;
        auto add = [&out](bool on, const char* word) {
            if (!on) return;
            if (!out.empty()) out += ", ";
            out += word;
        };
        add(iso, "ISO感度");
        add(exposure, "露出時間");
        add(size, "画像サイズ");
        return out;
    }
};

constexpr const char* kPaneNames[kPaneCount] = {"ライトフレーム", "ダークフレーム", "フラットフレーム",
                                                "フラットのダークフレーム", "ピクセルマッピング"};

}  // namespace

std::string ConsistencyReport(const std::array<PaneFacts, kPaneCount>& panes) {
    std::string report;
    FrameFacts parent;
    for (int j = 0; j < kPaneCount; ++j) {
        const PaneFacts& pane = panes[std::size_t(j)];
        if (pane.skip || pane.items.empty()) continue;
        Mismatch own, withParent;
        bool first = true;
        FrameFacts ref;
        for (const FrameFacts& item : pane.items) {
            if (item.width == 0 || !item.checked) continue;
            if (first) {
                ref = item;
                if (j == 0 || j == 2) parent = item;
                first = false;
            } else {
                own.Compare(item, ref, j != 4);
            }
            if (j == 1 || j == 3) withParent.Compare(item, parent, true);
        }
        const std::string words = own.Words();
        if (!words.empty()) report += std::string(kPaneNames[j]) + " の " + words + " が揃っていません。\n";
        if (j == 1 || j == 3) {
            const std::string pair = withParent.Words();
            if (!pair.empty())
                report +=
                    std::string(kPaneNames[j - 1]) + " と " + kPaneNames[j] + " の " + pair + " が揃っていません。\n";
        }
        if (j == 4 && !words.empty())
            report += std::string(kPaneNames[0]) + " と " + kPaneNames[4] + " の " + words + " が揃っていません。\n";
    }
    return report;
}

}  // namespace lumivex::pnl
