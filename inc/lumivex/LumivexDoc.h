// The image document: one object per image window.
//
// It owns the 32-bit float image that its views show, the base image from
// which the image's processing flow can be replayed, the undo image, the
// selection and the mask that restrict operations, the history-flow editor
// and the state of the view tools that point at the image. The dialog
// libraries see it only as CLumivexDocInterface.
//
// Life: documents are made and held by the document list (CDocumentList) as
// shared objects; the list's reference is dropped at the framework's close,
// and whoever still holds the document (a running command, a replay, a
// modeless dialog) keeps it alive. Every such user holds a BusyScope, and
// closing (by command, close-all, the window's close button or the window
// manager) is refused while one exists, so nothing is freed under it.
//
// Images are shared with dialogs, the flow editor, panels and other
// documents; the document never frees an image that others still hold.
// m_pImage and m_pUndoImage are never null (an empty image stands for no
// image). Everything runs on the user-interface thread.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/ModeTools.h"
#include "qordcm/PrcSpuit.h"
#include "lumivex/DrawLine.h"
#include "lumivex/PaletteLevelMemory.h"
#include "lumivex/SelectionEx.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcDrawing.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumivex {

// The pen commands of the pen tool's menu: the colour sources 0 to 3 and
// the settings dialog (type -1). The prompt's first line is the status
// bar's text, the second the command's short name; empty where it has none.
struct PenCommandInfo {
    unsigned id;
    int type;
    const char* menu;
    const char* prompt;
};
LUMIVEX_DOCUMENT_CORE_EXPORT const std::vector<PenCommandInfo>& PenCommands();
// The question a replay asks, after the paths of the files it would read
// (one a line), when their content is no longer the one their steps read.
inline constexpr const char* kChangedSourceQuestion =
    "\n\nファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？";
// String 1314, shown wherever memory for an image runs out (the document's
// undo data, the view's display bitmap).
LUMIVEX_DOCUMENT_CORE_EXPORT const char* NoMemoryText();

class ImageHistoryNode;
class ImageProcExecuteContext;
class ImageProcFlow;
class ImageProcFlowEditor;
class ImageSnapshotRegistry;
class ZylImageProcHistory;
class CDocumentList;
class DocCommandHost;
struct CommandUi;

// Everything a document reaches outside itself. The pump dispatches the
// thread's waiting messages (RedrawViews between bands); empty: the
// message layer's own dispatch.
struct DocServices {
    IDocFrame* frame = nullptr;
    IDocPrompter* prompter = nullptr;
    IDocFileFront* files = nullptr;
    DocTools* tools = nullptr;
    CDocumentList* documents = nullptr;
    std::function<void()> pump;
    // The application's current read options (left by the open-file
    // dialog); null: the defaults.
    const CReadParam* readOptions = nullptr;
    // What the document's commands reach of the main window (null: a
    // program without workflow bar, palette and measuring dialog).
    DocCommandHost* commands = nullptr;
};
}  // namespace lumivex

class LUMIVEX_DOCUMENT_CORE_EXPORT CLumivexDoc : public CLumivexDocInterface,
                                                 public std::enable_shared_from_this<CLumivexDoc> {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using FlowEditorPtr = std::shared_ptr<lumivex::ImageProcFlowEditor>;

    // Holds the document and counts it busy for as long as it lives: a
    // running command, replay, modeless dialog or redraw pass. Closing is
    // refused meanwhile.
    class LUMIVEX_DOCUMENT_CORE_EXPORT BusyScope {
    public:
        explicit BusyScope(std::shared_ptr<CLumivexDoc> doc);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        CLumivexDoc& doc() const noexcept { return *doc_; }

    private:
        std::shared_ptr<CLumivexDoc> doc_;
    };

    // Construction (the framework's): the services must outlive the
    // document. Throws what the image allocation throws.
    explicit CLumivexDoc(const lumivex::DocServices& services);
    ~CLumivexDoc() override;

    // --- Document framework ---

    std::vector<WindowHandle> GetViews() const override;
    void UpdateAllViews(lumivex::msg::LPARAM hint = 0) override;
    std::string GetTitle() const override { return title_; }
    void SetTitle(const std::string& title) override { title_ = title; }
    // Whether the image shown differs from the file: the state marked at the
    // last save (or open) is the only unmodified one, as an undo stack's
    // clean index; an undo or redo brings the mark of the state it returns
    // to, and a replay that stands before the history's last step shows
    // another image than the saved one.
    bool IsModified() const override;
    // False marks the current state as the file's, so the other state the
    // undo data hold differs from it.
    void SetModifiedFlag(bool modified = true) override;
    std::string GetPathName() const override { return path_; }
    // A path the recent-file list takes is a file the document was read
    // from or written to, its own file; one kept off that list (the name
    // proposed for a new image, a duplicate, a capture) holds nothing of the
    // document's until its first save.
    void SetPathName(const std::string& path, bool addToRecent = true) override;
    void OnCloseDocument() override;

    // The views register themselves while they exist; the frame destroys
    // them (DestroyFrames) before the document goes.
    void AddView(lumivex::CDocView* view);
    void RemoveView(lumivex::CDocView* view);
    const std::vector<lumivex::CDocView*>& DocViews() const noexcept { return views_; }
    int BusyCount() const noexcept { return busy_; }

    // --- The tools' feedback in the views ---

    // The tools register while they live (the document's own tools for the
    // document's life); equal slots keep the order of registration.
    void AddOverlaySource(lumivex::OverlaySlot slot, const lumivex::IViewOverlaySource* source);
    void RemoveOverlaySource(const lumivex::IViewOverlaySource* source);
    // Everything the tools show in the view, in slot order.
    [[nodiscard]] lumivex::OverlayList BuildViewOverlay(const lumivex::CDocView& view) const;
    // The document selection's outline hit by the client point of its
    // own view: 1 with the selection, the hit code (2 inside, 10 to 16 the
    // bands and corners) and the corner flag; 0 (outputs untouched) without
    // a selection or outside it.
    int HitTestSelection(lumivex::Point point, lumivex::CSelection** selection, int* hit, int* corner);

    // --- Lifecycle ---

    // New blank image from the new-image dialog; false on Cancel.
    [[nodiscard]] bool OnNewDocument();
    // Reads a file, or the scanner or the clipboard when the path's last
    // element is exactly "_TWAIN_" or "_CLIPBOARD_".
    [[nodiscard]] bool OnOpenDocument(const std::string& path);
    // Closing with its checks; true when the document was closed.
    bool CloseDocument();
    // Command 57602: the save question, then the close.
    void OnFileClose();
    // The window's close button and the window manager: false while the
    // document is busy, else the save question's answer (the caller then
    // closes with OnCloseDocument).
    [[nodiscard]] bool CanCloseFrame();
    // The save question; false keeps the document.
    [[nodiscard]] bool SaveModified();
    // Writes the image; false leaves the document modified. A path that
    // another open document holds (it came from that file or was saved to
    // it) is refused with a message naming that window: its own later save
    // would overwrite this result without a word.
    [[nodiscard]] bool OnSaveDocument(const std::string& path);
    // The other open document that holds the file `path` names, or null.
    std::shared_ptr<CLumivexDoc> OtherDocumentOn(const std::string& path) const;
    // Whether a save may write the document's path without asking for a
    // name: the image is of a saveable format with a saveable file, and the
    // path names the document's own file (the file it was read from or last
    // written to), or nothing at all. A name the program gave a document it
    // made (a duplicate, a batch's result) that names a file already there
    // is no file of the document's: the first save asks for the name, and
    // the file dialog asks before that file is replaced, No its default.
    bool SavesInPlace() const;
    // Whether the path names the document's own file.
    bool HoldsOwnFile() const { return ownFile_ && !path_.empty(); }
    // The framework's saves for callers that need the outcome: DoSave
    // writes to path (empty: the save dialog asks) and with replace the
    // document then takes the path; DoFileSave writes over the document's
    // own file when it is savable and writable, else asks as DoSave("")
    // does. True when the image was written.
    [[nodiscard]] bool DoSave(const std::string& path, bool replace);
    [[nodiscard]] bool DoFileSave();
    // Ctrl+S (OnFileSave) and the save question's Yes over the document's
    // own file: written after the question that ends an open history edit
    // (else through 名前を付けて保存); whether it was written.
    [[nodiscard]] bool SaveInPlace();
    // Commands 57603, 57604, 22867 and their enabling.
    void OnFileSave();
    void OnFileSaveAs();
    void OnResume();
    bool OnUpdateFileSave() const;
    bool OnUpdateFileSaveAs() const;
    bool OnUpdateResume() const;
    // The base image, reopened from the history's file when needed.
    ImagePtr GetOriginalImage();

    // The new-image dialog and the new image in the slot.
    [[nodiscard]] bool AskNewImage(const std::shared_ptr<CVmManager>& manager, ImagePtr& slot, std::string& title);
    // A new colour document for a colour composite of the source: titled
    // after this one with the suffix, the source copied in as colour; its
    // undo image comes back for the composite's preview. False when it
    // cannot be made.
    [[nodiscard]] bool MakeCompositeDocument(const std::string& suffix, CZylImage* source, ImagePtr& image,
                                             ImagePtr& undo, std::shared_ptr<CLumivexDoc>& doc);
    // A new document of a size chosen in the dialog with the prompt, shaped
    // like the source otherwise. False on Cancel or when it cannot be made.
    [[nodiscard]] bool MakeSizedDocument(const std::string& suffix, CZylImage* source, ImagePtr& image,
                                         std::shared_ptr<CLumivexDoc>& doc, const std::string& prompt);
    // The batch alignment dialog marks its working document: such a
    // document closes only after message 1191 gave the permission.
    void SetAlignmentPreview(bool on) noexcept { alignmentPreview_ = on; }
    bool IsAlignmentPreview() const noexcept { return alignmentPreview_; }

    void ClearSelectionAndMask();
    void FitViewFrames();
    void InvalidateLevelBase() noexcept { m_bLevelBaseInvalid = 1; }
    void ApplyMonitorGamma();
    // The documents whose window mask is this document's image.
    std::vector<std::shared_ptr<CLumivexDoc>> FindMaskUsers() const;
    // The workflow preview works on the selection and mask of the moment and
    // gives them back at its end: SaveSelection keeps copies (replacing
    // earlier ones), RestoreSavedSelection puts them back and drops them;
    // without all three copies it changes nothing.
    void SaveSelection();
    void RestoreSavedSelection();

    // --- The document interface ---

    ImagePtr GetImage() override { return m_pImage; }
    ImagePtr GetPreviewImage() override { return m_pUndoImage; }
    void BeginFlowEdit(const ImagePtr& image, const ImagePtr& base) override;
    void SetImage(const ImagePtr& image) override;
    void BeginFlowEdit(const ImagePtr& base) override;
    LRESULT NotifyAllocationPolicy() override;
    LRESULT SendToViews(int wParam, int lParam) override;
    void RedrawViews(int whole) override;
    bool IsFlowEditing() override;

    bool IsSelectionSet() const override { return m_Selection.GetState() != CSelectionEx::kStateNone; }
    void ClearSelection() override { m_Selection.Clear(); }
    CImageSelection& GetImageSelection() override { return m_ImageSelection; }
    CImageMask& GetMask() override { return m_Mask; }
    int GetDispChannelPalette() const override { return m_nShownChannel; }
    void SetDispChannelPalette(int channel) override { m_nShownChannel = channel; }
    CReadParam& GetReadParam() override { return m_ReadParam; }

    // --- Shared helpers of the document and its views ---

    ImagePtr GetDisplayImage() const;
    ImagePtr GetDisplayImages(ImagePtr& undo) const;

    // --- The channel palette's level memory (group 0 the image, 1 the mask) ---

    void ResetPaletteLevels() { m_LevelMemory.Reset(); }
    // The displayed image's levels, or for group 0 with preview the
    // preview image's when it is not empty; the flag stays.
    void SaveLevelMemory(int group, bool preview);
    int HasLevelMemory(int group) const { return m_LevelMemory.Has(group) ? 1 : 0; }
    void SetLevelMemoryFlag(int group, bool on) { m_LevelMemory.SetHas(group, on); }
    // The levels back on the displayed image, and for group 0 with preview
    // on a preview image that is not empty.
    void RestoreLevelMemory(int group, bool preview);
    void BackupLevelMemory() { m_LevelMemory.Backup(); }
    void RestoreLevelBackup() { m_LevelMemory.RestoreBackup(); }
    const lumivex::PaletteLevelMemory& LevelMemory() const noexcept { return m_LevelMemory; }
    int IsShownMaskReversed() const;
    bool IsPreviewDialogOpen() const;
    bool IsWorkFlowIdle() const;
    bool IsWorkFlowInactive() const;
    bool EnableIfIdle() const;
    bool EnableIfWorkFlowInactive() const;

    // --- Undo and redo ---

    // One level of undo data. PrepareUndo (kind 0 to 5) saves what the next
    // operation needs to be taken back: 1 ready, 0 not (no memory; nothing
    // changed). RevertToUndo takes the preparation back after a cancel.
    // Undo(1) exchanges the current and the saved state (the same call
    // redoes); Undo(0) throws a failed result away. Undo returns 1 after an
    // image exchange, 0 otherwise (nothing saved, pen or levels).
    [[nodiscard]] int PrepareUndo(int kind);
    void RevertToUndo();
    int Undo(int keepForRedo);
    // A result made outside the document's commands (a panel hands one in)
    // becomes the image; the image it replaces is kept as the undo data, so
    // the undo command takes the step back.
    void ReplaceImageWithUndo(const ImagePtr& image);
    // Commands 57643 and 57644 and their state: the menu text switches
    // between undo and redo.
    struct UndoCommandState {
        bool enabled = false;
        std::string text;
    };
    void OnEditUndo();
    // The first view makes its display bitmap again (grey and colour).
    void RebuildFirstViewDib();
    UndoCommandState OnUpdateEditUndo() const;
    // The pen: paints a stroke's pixels and keeps their earlier values, which
    // undo exchanges with the image's (a second undo redoes).
    CPrcPenView m_PenView;

    // --- Drawing into the image ---
    //
    // The drawing tools paint the document's pixels directly, each drawing
    // an undoable step of the image's history. Points are image pixels;
    // colours 0x00BBGGRR. Where undo data cannot be prepared, string 1314 is
    // shown and nothing is drawn: a later undo must never bring back a stale
    // image.

    // A one-pixel line in the colour, both ends included ("draw_line").
    void DrawLine(CPoint start, CPoint end, lumivex::Colour colour);
    // The outline (or, with the shape tool's fill, the area) of the
    // rectangle tool's rectangle (m_SelRectangle), or of the ellipse
    // inscribed in the ellipse tool's (m_SelEllipse), in the frame's
    // drawing colour ("draw_rectangle", "draw_ellipse"). While the history
    // is edited the user first chooses the document that receives the step;
    // a duplicate gets the tool's rectangle too. Without a rectangle, or
    // with one without area, nothing is drawn.
    void DrawRectangle();
    void DrawEllipse();
    // A pen stroke: the press paints its first pixel, every move one more,
    // the release records the whole stroke as one "draw_points" step. A
    // press while the history is edited only asks where later steps go.
    void PenPoint(CPoint point);
    void PenMove(CPoint point);
    void EndPenStroke();
    // The text tool at the image point: the text-box dialog, then the text
    // drawn in the drawing colour. True when the tool ran to its end (also
    // with an empty text); false when it was cancelled or nothing could be
    // drawn, the document then as before.
    bool DrawText(CPoint point);

    // Pen commands 22916 to 22919 set the pen's colour source 0 to 3 and
    // show a check mark at the current one; 22920 edits the pen settings.
    void OnPenType(int type);
    bool IsPenTypeChecked(int type) const;
    void OnPenSetting();

    // The line tools: the 2D graph's profile picker, the distance
    // measurement's picker (both show their finished line) and the
    // line-drawing tool.
    CDrawLine m_LineDraw;
    CDrawLine m_LineGraph2D;
    CDrawLine m_LineMeasure;
    // A deactivated view ends the drags of all three.
    void CancelLineDrags();

    // --- History editing ---

    CLumivexDoc* GetProcessingTarget();
    // The form in which a command that adds a step runs: called without
    // operation parameters while the history is being edited, it asks for
    // the target first and runs on it (again without parameters); a
    // duplicate made only for a command that then fails is closed again.
    // Otherwise the command runs on this document. The command's result
    // (1 applied, 0 not).
    int RunAddingStep(const lumivex::ImageParameters* params, const std::function<int(CLumivexDoc&)>& command);
    std::shared_ptr<CLumivexDoc> DuplicateToNewDocument(const std::string& title);
    bool ConfirmProcessDisplayedState();
    bool IsAtFlowEnd() const;
    bool IsFlowEditorIdle() const;
    bool IsFlowEdited() const;
    bool IsBeforeBaseStep() const;
    std::shared_ptr<lumivex::ImageProcFlow> GetFlow() const;
    std::size_t GetFlowPosition() const;
    bool IsStepReproducible(std::size_t step) const;
    // What the opened file's stored history left out or cannot run again
    // (see lumivex::ZylImageProcHistory::read_notes), kept from the open.
    const std::vector<std::string>& GetHistoryReadNotes() const noexcept { return historyReadNotes_; }
    bool IsFlowStepEdited(std::size_t step) const;
    bool IsBeforeExternalEdit(std::size_t step) const;
    std::shared_ptr<lumivex::ImageHistoryNode> GetHistoryNodeAt(std::size_t step) const;
    bool SeekHistory(std::size_t step, bool after);
    void CommitHistoryEdit();
    void AbortHistoryEdit();
    // Runs the edited flow to its end. A source file whose content is no
    // longer the one recorded is read only after the user's Yes to the
    // question a run to a step asks; a No, like an end that fails, takes the
    // edits back.
    void EndHistoryEdit();
    void RestoreHistoryEditAt(std::size_t step);
    void RestoreHistoryEdit();
    void ConfirmHistoryEdits();
    void RefreshFlowEditor();
    void RegisterDependImages(const std::shared_ptr<lumivex::ZylImageProcHistory>& history);
    std::shared_ptr<lumivex::ImageProcExecuteContext> MakeExecuteContext() const;
    // The image's size or geometry changed (crop, resize, turns): its own
    // mask and the masks taken from it go, a selection is cleared, the
    // views refit.
    void OnImageSizeChanged();

    // --- Geometry, colour-mode, composite, channel and mask commands ---
    //
    // Each takes the replayed step's parameters (null from the menu) and
    // returns 1 when it was applied, 0 otherwise.

    int OnEditCrop(const lumivex::ImageParameters* params = nullptr);
    int OnCalculate(const lumivex::ImageParameters* params = nullptr);
    int OnResolution(const lumivex::ImageParameters* params = nullptr);
    int OnResize(const lumivex::ImageParameters* params = nullptr);
    int OnSoftBinning(const lumivex::ImageParameters* params = nullptr);
    int OnMirror(const lumivex::ImageParameters* params = nullptr);
    int OnUpDown();
    int OnRotate90C(const lumivex::ImageParameters* params = nullptr);
    int OnRotate90R();
    int OnRotate180(const lumivex::ImageParameters* params = nullptr);
    int OnRotate(const lumivex::ImageParameters* params = nullptr);
    int OnScroll(const lumivex::ImageParameters* params = nullptr);
    int OnColorMode(const lumivex::ImageParameters* params = nullptr);
    int OnGrayMode(const lumivex::ImageParameters* params = nullptr);
    int OnBayerToRgb(const lumivex::ImageParameters* params = nullptr, const char* operation = nullptr);
    bool OnUpdateCrop() const;
    bool OnUpdateColorMode() const;
    bool OnUpdateGrayMode() const;
    bool OnUpdateBayerToRgb() const;
    // The image changed between grey and colour.
    void OnColorModeChanged();
    void FitViewFramesAndTitle();

    int OnComposit(const lumivex::ImageParameters* params = nullptr);
    int OnMosaic(const lumivex::ImageParameters* params = nullptr);
    int OnRgb(const lumivex::ImageParameters* params = nullptr);
    int OnCmy(const lumivex::ImageParameters* params = nullptr);
    int OnLrgb(const lumivex::ImageParameters* params = nullptr);
    int OnSepRgb();
    int OnSepCmy();
    int OnPixelMapping();
    int OnInformation();
    bool OnUpdateSeparation() const;

    // The tool commands of their own flow (ToolCommands.h). The star mask
    // (CTRL+SHIFT: the star removal) and the self flat run the processing
    // protocol through the command host.
    int ProcStarryMask(const lumivex::ImageParameters* params = nullptr);
    int OnSelfFlat(const lumivex::ImageParameters* params = nullptr);
    int OnPlanetaryProjection(const lumivex::ImageParameters* params = nullptr);
    int OnBlink();
    int OnPixelMappingAnalysis();
    bool OnUpdatePixelMappingAnalysis() const;
    void ShowGraph2D();
    void ShowGraph3D();
    bool OnUpdateGraph() const;

    int OnImageMaskSelect();
    int OnImageMaskUse();
    int OnImageMaskReverse();
    void ToggleMaskUse();
    void ToggleMaskReverse();
    lumivex::CommandUi OnUpdateImageMaskUse() const;
    lumivex::CommandUi OnUpdateImageMaskReverse() const;
    // A mask change as a workflow step while the bar records: 0 chosen,
    // 1 use or reverse switched, 2 removed.
    void RecordMaskStep(int kind);
    // The main window's part of the commands (a default one without).
    lumivex::DocCommandHost& CommandHost() const;

    const lumivex::DocServices& Services() const noexcept { return services_; }

    // --- Members (the program's names) ---

    std::shared_ptr<CVmManager> m_pVmManager;
    std::shared_ptr<lumivex::ImageSnapshotRegistry> m_pSnapshotRegistry;
    ImagePtr m_pBaseImage;
    ImagePtr m_pImage;
    ImagePtr m_pUndoImage;
    int m_nBaseImageState = 0;
    std::vector<std::string> historyReadNotes_;
    int m_bUndone = 0;
    FlowEditorPtr m_pFlowEditor;
    std::map<std::string, ImagePtr> m_mapDependImages;
    CReadParam m_ReadParam;
    CImageSelection m_ImageSelection;
    CSelectionEx m_Selection{&m_ImageSelection};
    CImageMask m_Mask;
    lumivex::PaletteLevelMemory m_LevelMemory;
    // The tool areas of the views' cursor modes (reference point,
    // background rectangle, sky and star points, 3D-graph range) and of
    // the rectangle and ellipse drawing tools.
    lumivex::CSelection m_SelStdPt;
    lumivex::CSelection m_SelBkg;
    lumivex::CSelection m_SelSky;
    lumivex::CSelection m_SelStar;
    lumivex::CSelection m_SelGraph3D;
    lumivex::CSelection m_SelRectangle;
    lumivex::CSelection m_SelEllipse;
    CSelectionEx* m_pSavedSelection = nullptr;
    CImageSelection* m_pSavedImageSelection = nullptr;
    CImageMask* m_pSavedMask = nullptr;
    CPoint m_ptPickup{-100, -100};
    CPoint m_ptCenter{-100, -100};
    CPoint m_ptSpuit{0, 0};
    CRect m_rcSpuit{};
    int m_nSpuitKind = 0;
    int m_bPenStroke = 0;
    std::vector<int> m_vecPenPoints;
    int m_bPenUndo = 0;
    int m_bPenUndoUsed = 0;
    double m_dLevelBaseMin = 0.0;
    double m_dLevelBaseMax = 0.0;
    int m_bLevelBaseInvalid = 1;
    int m_bLevelsSaved = 0;
    double m_dSavedLevelMin[3] = {};
    double m_dSavedLevelMax[3] = {};
    double m_dSavedLevelGamma[3] = {};
    int m_bLevelsChanged = 0;
    std::shared_ptr<lumivex::ImageHistoryNode> m_pSavedHistoryNode;
    std::string m_strSavedNodeUuid;
    lumivex::ImageParameters m_SavedNodeParams;
    bool m_bSavedNodeHasOriginalParams = false;
    int m_bSpuitFromUndo = 0;
    int m_nShownChannel = 0;
    // The channel the channel palette and its levels work on (0 all, 1 to 3
    // red, green, blue, -1 the mask).
    int m_nPaletteChannel = 0;
    int m_nPaletteState = 0;
    int m_nUndoKind = 0;
    CPoint m_ptGraph2DStart{0, 0};
    CPoint m_ptGraph2DEnd{0, 0};

    // --- The cursor modes' state ---
    // The hand drag: its start point (x -1 while none runs), its view and
    // that view's centre at the start.
    struct DragScroll {
        CPoint start{-1, -1};
        lumivex::CDocView* view = nullptr;
        CPoint centre{0, 0};
    };
    DragScroll m_DragScroll;
    // The PSF measuring points.
    lumivex::CItfPSF m_PSF;
    // The eyedropper's store.
    CPrcSpuit m_Spuit;

private:
    // Busy for the caller's scope when the document is a shared object
    // (always so in the list); empty otherwise.
    std::unique_ptr<BusyScope> HoldBusy();
    bool SaveByFramework(const std::string& path);
    bool HistoryEditQuestionForSave();
    void ShowMessage(const std::string& text);
    int Ask(const std::string& text, unsigned type, unsigned helpId = 0);
    void MakeFlowEditor(const ImagePtr& image);
    // The drawing tools' steps on this document, after the history-edit
    // question; and the rebuild of an image rectangle in every view.
    void DrawShape(bool ellipse);
    void DrawShapeOn(bool ellipse, const CRect& rect);
    bool DrawTextOn(CPoint point);
    void SendPreviewRect(const CRect& rect);
    void InitLineTools();
    void ForgetViewInLineTools(const lumivex::CDocView* view);
    void TakeEditorImage();
    // The editor's backup (the image at the end of the history when the
    // edit began) becomes the image again, with the history it was made
    // by: the edits are taken back, and the document is marked as it was.
    void FallBackToBackup();
    // The paths of the changed files the end of the edit would read.
    std::vector<std::string> ChangedSourcesToEnd() const;
    // Before an edit starts from the end of the history: the editor takes
    // the image as it stands now (a save made the written file its own
    // since the views last updated) for its backup.
    void RefreshBeforeEdit();
    // The uuid of the image's newest history step; empty without one.
    std::string NewestStepId() const;
    void InitSelectionTools();
    void ForgetViewInSelections(const lumivex::CDocView* view);

    lumivex::DocServices services_;
    std::vector<lumivex::CDocView*> views_;
    std::vector<std::pair<lumivex::OverlaySlot, const lumivex::IViewOverlaySource*>> overlaySources_;
    std::vector<std::unique_ptr<lumivex::IViewOverlaySource>> selectionOverlays_;
    std::string title_;
    std::string path_;
    // Whether path_ names the document's own file (see SetPathName).
    bool ownFile_ = false;
    bool modified_ = false;
    // modified_ as it stood when the flow editor took its backup, the
    // image a failed edit falls back to.
    bool backupModified_ = false;
    // The mark of the state the undo data hold: it is exchanged with
    // modified_ wherever the undo exchanges the images.
    bool undoModified_ = true;
    // The uuid of the image's newest step when it was last marked as the
    // file's. Undo data that an operation filled by itself carry no mark of
    // their own, so an undo to another step never counts as the file's.
    std::string savedStep_;
    bool alignmentPreview_ = false;
    bool closed_ = false;
    int busy_ = 0;
    bool redrawing_ = false;
    // The image's newest step when the frame was last told of a change.
    std::weak_ptr<lumivex::ImageHistoryNode> reportedHead_;
};
