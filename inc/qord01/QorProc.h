// The image commands without a dialog of their own: the half and quarter
// turns, the flips, grey and colour mode, inversion, histogram
// equalisation, crop to the selection, automatic levels and the two level
// cut-offs. The menu commands bind the runner (Set), choose a command
// (SetMode) and call Do; the workflow replay calls PreScriptProc,
// ScriptProc and AfterScriptProc with a command name.
//
// The runner holds no toolkit: it reaches the views and the main window by
// their message numbers, the confirmations before commands 8, 11 and 12
// through RunnerQuestions (the dialog library's face installs them), and
// the user through the message service.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorNoDialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumivex::dlg {

// The messages of the runner and the selection recorder, by the numbers the
// views and the main window answer.
namespace runner_msg {
inline constexpr std::uint32_t kGetSelectionRect = 1034;
inline constexpr std::uint32_t kSetSelectionParam = 1149;
inline constexpr std::uint32_t kSetSelection = 1150;
inline constexpr std::uint32_t kClearSelection = 1151;
inline constexpr std::uint32_t kImageResized = 1153;
inline constexpr std::uint32_t kImageResized2 = 1154;
inline constexpr std::uint32_t kColourModeChanged = 1155;
inline constexpr std::uint32_t kClearSelectionAndMask = 1156;
inline constexpr std::uint32_t kSetMask = 1160;
inline constexpr std::uint32_t kClearMask = 1161;
inline constexpr std::uint32_t kInvalidateLevelBase = 1165;
inline constexpr std::uint32_t kAskReleaseMaskUsers = 1166;
inline constexpr std::uint32_t kSetMaskPair = 1179;
inline constexpr std::uint32_t kInvalidateLevelBase2 = 1206;
}  // namespace runner_msg

// The modal confirmation of a dialog class ("CDlgHistEql",
// "CDlgLevelCutoff", "CDlgLevelZeroCut") with the recording flag; 1 for
// OK. Without an installed handler every confirmation answers Cancel (2).
using RunnerQuestion = std::function<int(const std::string& dialogClass, int recording)>;
QORD01_CORE_EXPORT void SetRunnerQuestion(RunnerQuestion question);
QORD01_CORE_EXPORT int AskRunnerQuestion(const std::string& dialogClass, int recording);

}  // namespace lumivex::dlg

class QORD01_CORE_EXPORT CQorProc : public CQorNoDialog {
public:
    CQorProc();
    CQorProc(const CQorProc&);
    CQorProc& operator=(const CQorProc&);
    ~CQorProc() override;

    [[nodiscard]] int Do() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc(std::string cmd, std::string param) override;
    [[nodiscard]] int ScriptProc(std::string cmd, std::string param) override;
    void AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void SetCmd() override;

    virtual void SetImageParameters(const lumivex::ImageParameters* params);
    virtual void SetMode(int mode);

    // The automatic level limits of the current image (or its selection) by
    // all four methods, stored as each method's settings; 1.
    int SetAutoLevel();
    [[nodiscard]] int DoInvert(Context* context);

    int GetMode() const noexcept { return m_nMode; }
    const CPrcAutoLevel::tagAutoLevel& GetAutoLevel() const noexcept { return m_AutoLevel; }

    // The command's script text (for 10 the stored automatic-level command);
    // empty outside 0..12.
    static std::string ScriptOf(int mode);
    // The display text of a script text.
    static std::string DisplayOf(const std::string& script);

protected:
    [[nodiscard]] int DoMirror();
    [[nodiscard]] int DoUpdown();
    [[nodiscard]] int DoColorMode();
    [[nodiscard]] int DoGrayMode();
    [[nodiscard]] int DoRotate90C();
    [[nodiscard]] int DoRotate90R();
    [[nodiscard]] int DoRotate180();
    [[nodiscard]] int DoHistEql();
    [[nodiscard]] int DoAutoLevel(Context* context);
    [[nodiscard]] int DoLevelCutoff(Context* context);
    [[nodiscard]] int DoLevelZeroCutoff(Context* context);
    [[nodiscard]] int DoCrop(Context* context);
    void GetSelectedRect(CRect* rect);

    int m_nMode = -1;
    std::string m_strCmdName;
    CPrcAutoLevel::tagAutoLevel m_AutoLevel{};

private:
    bool replayNoUndo_ = false;
};
