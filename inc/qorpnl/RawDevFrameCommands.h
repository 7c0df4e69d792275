// The RAW-development frame's commands without a toolkit: the codes
// through which the file panes, the control dialog and the run reach each
// other and the engine's records, the two type translators and the result
// list's menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorbtc/ImgRawDev.h"
#include "qorpnl/ImageFileListModel.h"
#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// Panel file types 1 to 4 are the engine's image types; everything else is
// a light.
QORPNL_CORE_EXPORT int PanelFileTypeToRawDevImgType(int type);
// Engine image types 0 to 4 are panel file types; anything else -1.
QORPNL_CORE_EXPORT int RawDevImgTypeToPanelFileType(int type);

// The result list's menu: "削除(&D)" needs a selection, "すべて削除(&A)" an
// entry.
QORPNL_CORE_EXPORT std::vector<MenuEntry> ResultListMenu(bool hasSelection, bool empty);
constexpr int kResultDelete = 32787, kResultDeleteAll = 32788;

class QORPNL_CORE_EXPORT RawDevFrameCommands {
public:
    enum : int {
        kBeforeAdd = 2,
        kAdded = 3,
        kRemoved = 4,
        kResultSelected = 5,
        kShow = 6,
        kShowAgain = 7,
        kCheckChanged = 8,
        kFindDeveloped = 9,
        kDiscardLights = 14,
        kRun = 15,
        kClearResultSelection = 16,
        kAddResult = 17,
        kCountResults = 18,
        kShowResult = 19,
    };

    explicit RawDevFrameCommands(CImgRawDev& engine) : engine_(engine) {}

    // The frame's codes handled here; `handled` false for the codes the
    // frame base answers.
    std::int64_t Proc(int code, void* first, void* second, bool* handled);

    bool DevelopPending() const noexcept { return developPending_; }
    void SetDevelopPending(bool on) noexcept { developPending_ = on; }
    // The development parameters ask for the pixel-map correction.
    std::function<bool()> coolImageCorrect;
    // The control dialog's notifications (code, first, second).
    std::function<std::int64_t(int code, void* first, void* second)> ctrlNotify;
    // The file panes: deselect every list; refresh (guide states).
    std::function<void()> deselectAll;
    std::function<void(bool)> refreshFiles;
    // The run (0 develop and stack, 1 develop only) and the result display.
    std::function<std::int64_t(int mode)> run;
    std::function<std::int64_t(void* bitmap)> showResult;
    // Removes a file; false leaves it (tests watch).
    std::function<bool(const std::string& path)> removeFile;

private:
    bool CoolCorrect() const { return coolImageCorrect && coolImageCorrect(); }
    std::int64_t Notify(int code, void* first, void* second) {
        return ctrlNotify ? ctrlNotify(code, first, second) : 0;
    }
    std::int64_t DiscardLights();

    CImgRawDev& engine_;
    bool developPending_ = false;
};

}  // namespace lumivex::pnl
