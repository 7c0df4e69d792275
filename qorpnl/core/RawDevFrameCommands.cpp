/*
 * Turns the command codes of a panel frame into changes to the engine's image records, which are
 * kept in one list per image type. Proc switches on the code, and several cases end in
 * DiscardLights, which drops the light records and raises developPending_. Records are matched to
 * files by input path without regard to case. The hooks that are called directly, such as
 * refreshFiles, run and showResult, may be unset and are tested first.
 */
#include "qorpnl/RawDevFrameCommands.h"

#include <filesystem>

#include "qorpnl/PanelDib.h"

namespace lumivex::pnl {

// Anything outside 1 to 4, negative numbers included, counts as a light, so the result can be used
// as a list type for any input.
int PanelFileTypeToRawDevImgType(int type) { return type >= 1 && type <= 4 ? type : RAWDEV_IMG_LIGHT; }

// Unlike the mapping above, an unknown type comes back as -1 and is not taken for a light.
int RawDevImgTypeToPanelFileType(int type) { return type >= 0 && type <= 4 ? type : -1; }

std::vector<MenuEntry> ResultListMenu(bool hasSelection, bool empty) {
    return {{kResultDelete, "削除(&D)", hasSelection, false}, {kResultDeleteAll, "すべて削除(&A)", !empty, false}};
}

// The pending flag is raised before the early returns, so it is set even when there was no light
// to remove. The result is 1 only when records were removed and the file list was refreshed.
std::int64_t RawDevFrameCommands::DiscardLights() {
    developPending_ = true;
    if (engine_.GetCount(RAWDEV_IMG_LIGHT) <= 0) return 0;
    if (!engine_.RemoveAll(RAWDEV_IMG_LIGHT)) return 0;
    if (!refreshFiles) return 0;
    refreshFiles(true);
    return 1;
}

std::int64_t RawDevFrameCommands::Proc(int code, void* first, void* second, bool* handled) {
    if (handled) *handled = true;
    switch (code) {
        case kBeforeAdd: return 0;
        case kAdded: {
            Notify(kAdded, first, second);
            // A null second, or a negative number behind it, still reaches Notify but leaves the
            // pending flag alone.
            if (second && *static_cast<const int*>(second) >= 0) developPending_ = true;
            if (CoolCorrect()) (void)DiscardLights();
            return 1;
        }
        case kRemoved: {
            if (!first || !second) return 0;
            const int type = PanelFileTypeToRawDevImgType(*static_cast<const int*>(first));
            const std::string& path = *static_cast<const std::string*>(second);
            // From the last record down, so that the indexes stay valid.
            for (std::int64_t i = engine_.GetCount(type); i-- > 0;) {
                CRawDevImgInfo record;
                if (!engine_.GetRawDevImgInfo(type, i, &record)) continue;
                // Only developed records go here, together with their output file. An undeveloped
                // one stays until SyncEngineLists finds that its path is no longer listed.
                if (!record.bDisposed || !SamePathNoCase(record.strInPath, path)) continue;
                if (!record.strOutPath.empty()) {
                    if (removeFile) {
                        (void)removeFile(record.strOutPath);
                    } else {
                        std::error_code ec;
                        (void)std::filesystem::remove(record.strOutPath, ec);
                    }
                }
                (void)engine_.RemoveAt(type, i, 1);
            }
            if (CoolCorrect()) (void)DiscardLights();
            return 0;
        }
        case kResultSelected:
            if (deselectAll) deselectAll();
            return 1;
        case kShow:
        case kShowAgain:
            Notify(code, first, second);
            if (handled) *handled = false;  // the frame base shows it
            return 0;
        case kCheckChanged: {
            const int type = first ? *static_cast<const int*>(first) : 0;
            // Types 1 to 4 discard the lights in any case. Type 0, which a null first also means,
            // does so only while CoolCorrect holds.
            if (type >= 1 && type <= 4)
                (void)DiscardLights();
            else if (type == 0 && CoolCorrect())
                (void)DiscardLights();
            return 1;
        }
        case kFindDeveloped: {
            if (!first) return 0;
            const std::string& path = *static_cast<const std::string*>(first);
            for (int type = 0; type <= 4; ++type)
                for (std::int64_t i = 0; i < engine_.GetCount(type); ++i) {
                    CRawDevImgInfo record;
                    if (!engine_.GetRawDevImgInfo(type, i, &record)) continue;
                    if (!record.bDisposed || !SamePathNoCase(record.strInPath, path)) continue;
                    if (second) *static_cast<CRawDevImgInfo*>(second) = record;
                    return 1;
                }
            return 0;
        }
        case kDiscardLights: return DiscardLights();
        case kRun: return run ? run(first ? *static_cast<const int*>(first) : 0) : 0;
        case kClearResultSelection:
        case kAddResult:
        case kCountResults: return Notify(code, first, second);
        case kShowResult: return showResult ? showResult(first) : 0;
        default:
            if (handled) *handled = false;
            return 0;
    }
}

}  // namespace lumivex::pnl
