// The runner of processing commands that have no dialog (rotation, flip,
// colour mode changes, auto level, crop, selection and mask commands): the
// same protocol as a dialog, so that the program, workflows and scripts
// drive them alike. Set, then Do in place of OK, or the replay order
// PreScriptProc, ScriptProc and (only after a TRUE ScriptProc)
// AfterScriptProc.
//
// Processing reads the undo image and writes the image, as in the image
// dialog base (ImageDialogCore.h); Do neither sets up nor applies a mask.
// Do answers FALSE, with nothing processed, when the undo copy or the
// restore copy failed, and FALSE after a failed ImageProc, so the caller
// puts the document back. Copies share the images (they are not copied).
#pragma once

#include "qordcm_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylColor.h"

#include <memory>
#include <string>

class CZylImage;
class CLumivexDocInterface;

class QORDCM_CORE_EXPORT CQorNoDialog {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using Context = lumivex::ImageProcExecuteContext;

    CQorNoDialog();
    CQorNoDialog(const CQorNoDialog&);
    CQorNoDialog& operator=(const CQorNoDialog&);
    virtual ~CQorNoDialog();

    // Runs the command now; FALSE when nothing or a failed result was made.
    [[nodiscard]] virtual int Do();
    [[nodiscard]] virtual int ImageProc(Context* context, int final);
    virtual void SetScriptParam(std::string& param);
    // Selection and mask questions before a replay; FALSE stops the run.
    [[nodiscard]] virtual int PreScriptProc(std::string cmd, std::string param);
    // Prepares a replay (selection rectangle, undo copy, restore) and
    // returns FALSE; derived runners then return ReplayImageProc(param).
    [[nodiscard]] virtual int ScriptProc(std::string cmd, std::string param);
    virtual void AfterScriptProc();
    virtual void ScriptToCmd(std::string& script, std::string& display);
    virtual void SetCmd();

    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const lumivex::ImageParameters* params,
             int recording);
    [[nodiscard]] int PrepareUndoBuf(int mode);
    [[nodiscard]] int CheckMask(const std::string& operation, unsigned* answer);
    void CheckSelection();

    CLumivexDocInterface* GetDoc() const noexcept { return m_pDoc; }
    const ImagePtr& GetImage() const noexcept { return m_pImage; }
    const ImagePtr& GetUndoImage() const noexcept { return m_pUndoImage; }
    const std::string& GetCmdText() const noexcept { return m_CmdText; }
    const std::string& GetScript() const noexcept { return m_Script; }
    const CRect& GetSelectionRect() const noexcept { return m_SelRect; }
    void EnableUndo(int enable) noexcept { m_bUndoEnabled = enable; }

protected:
    // SetScriptParam, then ImageProc on the selection rectangle with final
    // 1; FALSE without processing when the preparation failed.
    [[nodiscard]] int ReplayImageProc(std::string& param);

    int m_bUndoEnabled = 1;
    int m_bRecording = 0;
    std::string m_CmdText;
    std::string m_Script;
    int m_bHaveParams = 0;
    lumivex::ImageParameters m_Params;
    CLumivexDocInterface* m_pDoc = nullptr;
    ImagePtr m_pImage;
    ImagePtr m_pUndoImage;
    CRect m_SelRect{};
    bool m_bReplayBlocked = false;
};
