// The logic of the image dialog base without a toolkit: what binds a
// processing dialog to a document, its image and its undo image, and what
// runs at OK, in a script replay and around parameter files.
//
// Processing always reads the undo image and writes the image. Before a
// partial area is processed the image gets the undo image's pixels back, so
// that everything outside the area stays unprocessed; afterwards the result
// is blended with the undo image through the document's mask or selection.
// The views and the main window are message targets (DialogMessages.h);
// message boxes go through lumivex::ShowMessage (qorcst/Services.h) and the
// wait cursor through lumivex::UiNotifier, so the tests answer and record
// them. The window itself is reached through the virtual window hooks, which
// the Qt face (QorImageDialog.h) gives and which default to a dialog without
// a window.
//
// Failures are never reported as success: a failed undo copy or restore
// copy at OK shows message 7106 and leaves the dialog open with nothing
// processed; a failed PreImageProc, ImageProc or blend sets the error flag
// (GetError) that the caller reads after IDOK; a replay whose undo copy or
// restore failed processes nothing and ReplayImageProc answers FALSE. A
// failed run at OK ends with one message (RunWatch.h): none when the
// operation told the user itself, the cancel message after ESC, 7106
// otherwise.
//
// Everything runs on the user-interface thread.
#pragma once

#include "qordcm/ProfileFile.h"
#include "qordcm_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qorcim/WindowMessage.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylColor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CZylImage;
class CLumivexDocInterface;
class CPrcSpuit;

namespace lumivex {

class ImageSnapshotRegistry;

class QORDCM_CORE_EXPORT ImageDialogCore {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using Context = ImageProcExecuteContext;

    // Results of a dialog run.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    // Modifier bits of KeyModifiers.
    static constexpr unsigned kModCtrl = 1;
    static constexpr unsigned kModShift = 2;
    static constexpr unsigned kModAlt = 4;

    ImageDialogCore();
    virtual ~ImageDialogCore();
    ImageDialogCore(const ImageDialogCore&) = delete;
    ImageDialogCore& operator=(const ImageDialogCore&) = delete;

    // Binds the dialog; called once, before the window exists. Copies the
    // title (empty without document) and the parameters; empties the
    // display text and the script line.
    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params, int recording,
             int fresh);

    CLumivexDocInterface* GetDoc() const noexcept { return doc_; }
    const ImagePtr& GetImage() const noexcept { return image_; }
    const ImagePtr& GetUndoImage() const noexcept { return undo_; }
    // A document the dialog made (a new image window); the caller takes it.
    void* GetNewlyMadeDoc() const noexcept { return newDoc_; }
    void SetSnapshotRegistry(std::shared_ptr<ImageSnapshotRegistry> registry) { snapshots_ = std::move(registry); }
    const std::shared_ptr<ImageSnapshotRegistry>& GetSnapshotRegistry() const noexcept { return snapshots_; }
    void SetParameterFile(const std::string& path) { paramFile_ = path; }
    const std::string& GetParameterFile() const noexcept { return paramFile_; }
    int IsChannelPaletteDispEnable() const noexcept { return paletteDisp_; }
    int IsChannelPaletteLevelEnable() const noexcept { return paletteLevel_; }
    int IsOtherImageWindowOpen() const noexcept { return otherWindow_; }
    int GetError() const noexcept { return error_; }
    const std::string& GetCmdText() const noexcept { return cmdText_; }
    const std::string& GetScript() const noexcept { return script_; }
    const std::string& GetTitle() const noexcept { return title_; }
    const CRect& GetSelectionRect() const noexcept { return selRect_; }
    int IsRecording() const noexcept { return recording_; }
    int HasParameters() const noexcept { return hasParams_; }
    const ImageParameters& GetParameters() const noexcept { return params_; }
    void EnableUndo(int enable) noexcept { undoEnabled_ = enable; }
    // The end code given to EndDialog; 0 while the dialog runs.
    int GetResult() const noexcept { return result_; }

    // --- Operations of derived dialogs ---

    // Validates before OK; FALSE keeps the dialog open. Base: UpdateData.
    [[nodiscard]] virtual int CheckValue();
    // Once before the first ImageProc; final 1 at OK, 0 in preview.
    [[nodiscard]] virtual int PreImageProc(Context* context, int final);
    // From the undo image into the image inside the context's partial
    // rectangle; FALSE on failure. Base: TRUE.
    [[nodiscard]] virtual int ImageProc(Context* context, int final);
    virtual void AfterSet(CPrcSpuit* spuit);
    // The eyedropper menu the image views show while this dialog takes
    // their picks (0 none, 1 level, 2 background smoothing, 3 tone curve,
    // 4 pinpoint tone curve, 5 hue adjustment, 6 self flat). A dialog of
    // kind 0 hears of no pick: the views' menu then sets the image's own
    // levels. A modeless dialog's kind is its type (CQorModelessDialog).
    virtual int SpuitMenuType() const { return 0; }
    virtual void SetScriptParam(std::string& param);
    // Stores the text as the edited parameters; FALSE refuses the edit.
    [[nodiscard]] virtual int SetScriptParamOnEdit(std::string& param);
    [[nodiscard]] virtual int PreScriptProc();
    // Prepares a replay (selection rectangle, undo copy, restore) and
    // returns FALSE; a derived dialog then returns ReplayImageProc(param).
    [[nodiscard]] virtual int ScriptProc(std::string& param);
    // Blends the replay's result, clears the filter procedures; TRUE.
    [[nodiscard]] virtual int AfterScriptProc();
    virtual void ScriptToCmd(std::string& script, std::string& display);
    // Runs a modeless (preview) dialog; base: IDCANCEL without showing
    // anything.
    [[nodiscard]] virtual int DoModeless();
    virtual int IsModelessDlg();
    // A message of the image views to the running preview dialog (the
    // marker changes and the view state); base: 0, nothing done.
    virtual msg::LRESULT OnViewMessage(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam);
    virtual void UpdateChannel();
    // Builds the script line and its display text; FALSE cancels the OK.
    [[nodiscard]] virtual int SetCmd();

    // --- Window hooks (defaults: no window) ---

    // Moves values between controls and members; FALSE when a control's
    // value is refused.
    [[nodiscard]] virtual int UpdateData(int save);
    virtual bool HasWindow() const;
    virtual bool IsWindowEnabled() const;
    virtual void EnableWindow(bool enable);
    // Ends the dialog with the code (OK 1, Cancel 2).
    virtual void EndDialog(int result);
    virtual std::string GetWindowText() const;
    virtual void SetWindowText(const std::string& text);
    virtual void SetOkButtonText(const std::string& text);
    // Maps a rectangle from dialog units to pixels with the dialog's font;
    // false without a window.
    virtual bool MapDialogRect(CRect& rect) const;
    // The modifier keys held now (kMod* bits).
    virtual unsigned KeyModifiers() const;

    // --- Flows ---

    // The base initialisation after the settings were read: caption with
    // the document's title, edited parameters, controls filled, the OK
    // button's recording text.
    void InitDialog();
    // OK of modal and non-preview dialogs.
    virtual void OnOK();
    virtual void OnCancel();

    // Mode 0 makes the undo image a zeroed copy of the image's shape and
    // exchanges the two, mode 1 copies the image into it; only when undo is
    // enabled and an empty undo image was given (else TRUE at once). FALSE
    // when memory ran out.
    [[nodiscard]] int PrepareUndoBuf(int mode);
    // Copies the undo image back into the image unless the rectangle has the
    // image's exact size (an empty one never has); FALSE when the copy
    // failed. Nothing to do without both images.
    [[nodiscard]] int RestoreSelection(const CRect& rect);
    // The message to every view of the document; the last view's answer, 0
    // without views.
    msg::LRESULT SendMessageToView(std::uint32_t message, msg::WPARAM wParam, msg::LPARAM lParam);
    // The first view's selection rectangle (1034); false without a view.
    bool GetViewSelection(CRect& rect);

    // The document's (or the workflow bar's) mask and selection into the
    // context; nothing without a context.
    void SetupImageMask(Context* context);
    // Blends the image with the undo image inside the context's rectangle;
    // FALSE when the blend failed (TRUE when there was nothing to do).
    [[nodiscard]] int ImageMask(Context* context, int showProgress);
    // TRUE when it asked whether to remove the mask (answer IDYES or IDNO
    // stored); FALSE when there is no mask.
    [[nodiscard]] int CheckMask(const std::string& operation, unsigned* answer);
    void DeleteMask();
    void CheckSelection();

    // --- Parameter files (section "General": FileOwner, FileId, FileVersion) ---

    [[nodiscard]] int SetParamFileProperty(const std::string& fileId, const std::string& fileVersion);
    void GetParamFileProperty(std::string& fileId, std::string& fileVersion) const;
    void GetParamFileProperty(std::string& fileId, std::string& fileVersion, std::string& fileOwner) const;
    // Read (save 0) or write (save != 0) one value; FALSE when writing failed.
    [[nodiscard]] int UpdateParam(const std::string& section, const std::string& key, int def, int& value, int save);
    [[nodiscard]] int UpdateParam(const std::string& section, const std::string& key, double def, double& value,
                                  int save);
    [[nodiscard]] int UpdateParam(const std::string& section, const std::string& key, const std::string& def,
                                  std::string& value, int save);
    // "yes" or "no"; reads "yes" and "true" (any case) as TRUE.
    [[nodiscard]] int UpdateParamBOOL(const std::string& section, const std::string& key, int def, int* value,
                                      int save);
    [[nodiscard]] int RemoveParamSection(const std::string& section);
    // Writes the parameter file `path` whole: `write` stores its values
    // with the calls above (save 1), which change a copy of the file held in
    // memory; the copy then replaces the file in one step. True when it did.
    // Otherwise (`write` false, a value a line cannot hold, a file that
    // could not be written) the file is as it was and a box names it and
    // says why. The parameter file stays `path`.
    [[nodiscard]] bool WriteParamFile(const std::string& path, const std::function<bool()>& write);
    // The box's text of a file a dialog could not write: the file, the cause
    // in brackets where one is known, and the file front's message of the
    // result's code, as an image save that fails shows them.
    static std::string WriteFailureText(const std::string& path, const profile::WriteResult& result);

    // --- Dialog units, spin steps, workflow files, channel palette ---

    int PixelToDLU(int value, int vertical) const;
    int DLUToPixel(int value, int vertical) const;
    void PixelToDLU(CPoint& point) const;
    void DLUToPixel(CPoint& point) const;
    // delta <= 0 steps up, > 0 down; CTRL's step wins over SHIFT's; the
    // result stays inside [min, max].
    void UpdateSpn(int delta, double* value, double min, double max, double step, double ctrlStep, double shiftStep);
    // FALSE, after message 7240, for a path without a folder or a file that
    // cannot be opened.
    [[nodiscard]] int IsSavedForWorkFlow(const std::string& path);
    int GetDispChannelPalette() const;
    void SetDispChannelPalette(int channel, int onlyIfUnset);
    void ClearChannelPaletteLevelBtn();

protected:
    // The preview runs this dialog's operations on its members.
    friend class PreviewDialogCore;

    // The second half of a derived ScriptProc: SetScriptParam, then
    // ImageProc on the selection rectangle with final 1; FALSE without
    // processing when the preparation failed.
    [[nodiscard]] int ReplayImageProc(std::string& param);
    // ImageProc with the memory errors counted as failure.
    int RunImageProc(Context* context, int final);
    void ClearFilterProcs();
    // Message 7106.
    static void ShowOutOfMemory();
    // One value of the parameter file, or of the copy WriteParamFile
    // changes while it runs; writing: 1, or 0 when refused.
    std::string ReadParamValue(const std::string& section, const std::string& key, const std::string& def) const;
    bool HasParamValue(const std::string& section, const std::string& key) const;
    int WriteParamValue(const std::string& section, const std::string& key, const std::string& value);
    int MapToPixels(CRect& rect) const;

    int error_ = 0;
    int errorReported_ = 0;
    int undoEnabled_ = 1;
    std::string title_;
    CLumivexDocInterface* doc_ = nullptr;
    ImagePtr image_;
    ImagePtr undo_;
    CRect selRect_{};
    void* newDoc_ = nullptr;
    int recording_ = 0;
    int fresh_ = 1;
    int applyMask_ = 1;
    int maskOnly_ = 0;
    // Where the image's pixel (0, 0) lies in the undo image and in the
    // document's selection and mask: a result cut from the interior of its
    // source (a development that drops the mosaic's margins) is blended
    // with the source pixels under its own. None: no source pixel lies
    // under each of the result's (a development to half size), and nothing
    // is blended.
    std::optional<CPoint> maskOrigin_ = CPoint{0, 0};
    int paletteDisp_ = 0;
    int paletteLevel_ = 1;
    int otherWindow_ = 0;
    std::string cmdText_;
    std::string script_;
    std::string editParams_;
    int hasParams_ = 0;
    ImageParameters params_;
    std::shared_ptr<ImageSnapshotRegistry> snapshots_;
    std::string paramFile_;
    // The copy WriteParamFile's writes change, and whether one of them was
    // refused; none outside it.
    std::unique_ptr<profile::Contents> staged_;
    bool stagedRefused_ = false;
    // A replay whose undo copy or restore failed processes nothing.
    bool replayBlocked_ = false;
    int result_ = 0;
};

}  // namespace lumivex
