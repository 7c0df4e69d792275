// What the image document needs of the program around it: the main frame,
// the user's answers, the file front and the tools that look at documents.
//
// The document reaches them only through these interfaces, so that it runs
// without a user interface (the tests give it a fake frame, a scripted
// prompter and fake views). Views and the main window are message targets
// of the window-message layer; the numbers below are the program's own and
// stay fixed. Pointers passed in a WPARAM stay owned by the sender and the
// receiver answers synchronously.
//
// Answers of the prompter are the button ids of the message boxes: 1 OK,
// 2 Cancel, 6 Yes, 7 No, 23015 No to all.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"
#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"
#include "qorios/ReadParam.h"
#include "lumivex/ViewOverlay.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CGamma;
class CPrcPen;
class CPrcShape;
class CVmManager;
class CZylImage;
class CLumivexDoc;

namespace lumivex {

class CViewInfo;
class IWorkFlowBar;
class ImageDialogCore;
class CPrcPixelInfo;
class CPrcPhotometry;
class CDlgGraph2D;
class CDlgGraph3D;
class ImageSnapshotRegistry;

// --- Messages ---

// To a view.
inline constexpr std::uint32_t WM_UPDATE_PREVIEW = 1029;      // wParam: const Rect* or 0 (the rest)
inline constexpr std::uint32_t WM_REDRAW_BEGIN = 1030;        // wParam amount, lParam mode
inline constexpr std::uint32_t WM_REDRAW_NEXT_BAND = 1031;    // wParam: Rect* to fill; 1 while bands follow
inline constexpr std::uint32_t WM_GET_SELECTION_RECT = 1034;  // wParam: Rect* to fill
// To the main window (IDocFrame::MainWindow), from the documents and the
// dialog libraries. Pointers stay the sender's; texts are UTF-8.
inline constexpr std::uint32_t WM_REFRESH_FOLDER_BAR = 1047;
// wParam: CLumivexDocInterface** that receives the document whose image
// window was activated while the running preview dialog is open (null when
// none was: the dialog keeps to its own document).
inline constexpr std::uint32_t WM_GET_PREVIEW_TARGET_DOC = 1050;
// wParam: const char* path name, lParam: const CZylImage* source; a new
// modified document holding a copy of the image. Result 0.
inline constexpr std::uint32_t WM_MAKE_DOCUMENT_FROM_IMAGE = 1139;
// lParam: CLumivexDocInterface*; its reference levels are read again.
inline constexpr std::uint32_t WM_LEVEL_BASE_CHANGED = 1140;
// wParam 0: the active child frame's title, else every child's.
inline constexpr std::uint32_t WM_REFRESH_TITLES = 1163;
// The ribbon's command states are gathered again.
inline constexpr std::uint32_t WM_GATHER_COMMAND_STATES = 1215;
// wParam: the starting dialog (opaque, kept until the end) or 0.
inline constexpr std::uint32_t WM_PREVIEW_DIALOG_BEGIN = 1170;
inline constexpr std::uint32_t WM_PREVIEW_DIALOG_END = 1171;
inline constexpr std::uint32_t WM_ALLOW_PREVIEW_CLOSE = 1191;
// From the workflow bar when its recording ends: the running preview
// dialog is closed (cancelled). Result 0.
inline constexpr std::uint32_t WM_CLOSE_PREVIEW_DIALOG = 1197;
// wParam: const CZylImage* result, lParam: std::shared_ptr<CImage>* source
// or 0. A copy of the result goes to the document showing the source, else
// to a new document. Result 0 done, 1 failed.
inline constexpr std::uint32_t WM_OUTPUT_IMAGE_TO_DOCUMENT = 1204;
// wParam: const CZylImage*; saved under a name the user chooses. Result 0
// saved, 1 not saved.
inline constexpr std::uint32_t WM_SAVE_IMAGE_AS_NEW_FILE = 1205;
// wParam: the const CZylImage* the rectangle was found for (0: the active
// document's image); lParam: const Rect* in image coordinates, found by the
// automatic sky selection: the first view of that image's document is
// centred on it and it becomes background rectangle 0 of the image. An
// image no document holds is left alone. Result 0.
inline constexpr std::uint32_t WM_BKG_RECT_CHOSEN = 1202;
inline constexpr std::uint32_t WM_NCPAINT = 0x0085;

// Answers.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kAnswerNoToAll = 23015;

// Cursor mode of the views when no document is open: the hand (drag).
inline constexpr int kCursorModeDrag = 3;

// --- Views ---

// A view of a document: the numbered view messages arrive at on_message;
// the document's announcements of change arrive here.
class LUMIVEX_DOCUMENT_CORE_EXPORT CDocView : public msg::MessageTarget {
public:
    // The document changed; hint 0 means everything.
    virtual void OnUpdate(CLumivexDoc& doc, msg::LPARAM hint) = 0;
    // At its next drawing the view resizes its child window to fit the
    // image at the current zoom.
    virtual void SetFitFrame() = 0;
    // The image changed between grey and colour: the display bitmap is
    // made again for the new number of planes at the next update.
    virtual void CreateViewDib() {}

    // --- What the view tools reach (selections, lines, the hand) ---
    // Coordinates are the view's client pixels; rectangles exclusive.

    // The view's geometry: zoom, scroll position and the image's place in
    // the client area. Null for a view without one; the tools then see no
    // image under any point and draw nothing in it.
    virtual const CViewInfo* GetViewInfo() const { return nullptr; }
    // The client area (0, 0, width, height).
    virtual Rect GetClientRect() const { return {}; }
    // Repaints the client rectangle at the next paint, without erasing.
    virtual void InvalidateClientRect(const Rect& /*rect*/) {}
    // Repaints the whole client area.
    virtual void InvalidateAll() { InvalidateClientRect(GetClientRect()); }
    // The mouse capture: a captured view gets every mouse event until it
    // releases it. AnyCapture tells whether any window of the program holds
    // it (a tool does not start while one does).
    virtual void SetCapture() {}
    virtual void ReleaseCapture() {}
    virtual bool HasCapture() const { return false; }
    virtual bool AnyCapture() const { return HasCapture(); }
    // Whether the view draws the document selection's finished outline.
    virtual bool ShowsSelectionOutline() const { return true; }
    // The width of a window's sizing frame in the view's style; a
    // selection's outline takes bands at least this wide (and at least 2).
    virtual int SizingFrameWidth() const { return 0; }
    // The document the view shows; null for a view of none.
    virtual CLumivexDoc* GetDoc() const { return nullptr; }
    // The modifier keys held at this moment: 1 SHIFT, 2 CTRL, 4 ALT.
    virtual int KeyFlags() const { return 0; }
    // After a selection change: the progressive redraw starts again when
    // the display is stale, and a running preview of the document restarts.
    virtual void RedrawIfStale() {}
    virtual void RestartPreview() {}

    // The conversions of the view's geometry; false (outputs untouched)
    // without one or off the image.
    [[nodiscard]] bool ImageToClient(Point pixel, Rect& out) const;
    [[nodiscard]] bool ClientToImage(Point client, Rect& out) const;
    [[nodiscard]] bool ClientToImagePoint(Point client, Point& out) const;
    // Every edge mapped; empty without a geometry.
    [[nodiscard]] Rect ImageRectToClient(const Rect& r) const;
};

// A tool of the document that shows feedback in its views (a selection, a
// line). AppendOverlay adds what the tool shows in the view, in client
// coordinates of that view.
class LUMIVEX_DOCUMENT_CORE_EXPORT IViewOverlaySource {
public:
    virtual ~IViewOverlaySource();
    virtual void AppendOverlay(const CDocView& view, OverlayList& out) const = 0;
};

// The places of the tools' feedback in a view's overlay pass, after the
// marks: the document selection's outline, the 2D-graph line, the
// 3D-graph range, the measuring line, then the feedback of the drawing and
// picking tools while they are dragged.
enum class OverlaySlot : int {
    Selection = 10,
    Graph2DLine = 20,
    Graph3DRange = 30,
    MeasureLine = 40,
    Tools = 50,
};

// --- The file front ---

class LUMIVEX_DOCUMENT_CORE_EXPORT IDocFileFront {
public:
    virtual ~IDocFileFront();
    // The type code of a name by its extension: 0 unknown, 3 FITS, 23 the
    // scanner, 24 the clipboard, the file front's other codes.
    virtual int GetFileType(const std::string& name) const = 0;
    virtual bool IsFileFormatSaveable(int type) const = 0;
    // The user's documents folder.
    virtual std::string GetMyDocumentPath() const = 0;
    // Reads the file (or pseudo name) into the image as the pixel type;
    // non-zero on success. autoLevel tells whether automatic levels are
    // wanted. On failure the file front has shown its message.
    [[nodiscard]] virtual int ReadFile(const std::shared_ptr<CVmManager>& manager, CZylImage* image,
                                       const std::string& name, const CReadParam& param, ImageDataType type,
                                       bool* autoLevel) = 0;
    // Writes by the extension; non-zero on success. A failed write leaves an
    // existing target as it was. On failure the file front has shown its
    // message.
    [[nodiscard]] virtual int WriteImageFile(CZylImage* image, const std::string& path, int optionFlag) = 0;
};

// --- The main frame ---

class LUMIVEX_DOCUMENT_CORE_EXPORT IDocFrame {
public:
    virtual ~IDocFrame();

    // The main window: target of the main-window messages and the progress
    // window of every document image.
    virtual msg::WindowHandle MainWindow() const = 0;
    virtual std::shared_ptr<CVmManager> VmManager() const = 0;
    virtual std::shared_ptr<ImageSnapshotRegistry> SnapshotRegistry() const = 0;

    // The next "New%d.fts" title (the counter moves on until the title
    // belongs to no open document), and the number given back on Cancel.
    virtual std::string GetNewDocumentTitle() = 0;
    virtual void GiveBackNewDocumentNumber() = 0;
    // 0x00BBGGRR.
    virtual Colour GetBackColor() const = 0;
    virtual const CGamma* GetMonitorGamma() const = 0;

    // The close-all run: its flag and the remembered answer of dialog 1022
    // (6 at the start of a run).
    virtual bool IsClosingAll() const = 0;
    virtual void SetClosingAll(bool on) = 0;
    virtual int GetCloseAnswer() const = 0;
    virtual void SetCloseAnswer(int answer) = 0;
    // The permission that message 1191 gives to close the batch alignment
    // dialog's working document once.
    virtual bool IsPreviewCloseAllowed() const = 0;
    virtual void SetPreviewCloseAllowed(bool allowed) = 0;

    // The program-wide cursor mode of the views, and the idle update of the
    // command states.
    virtual int GetCursorMode() const = 0;
    virtual void SetCursorMode(int mode) = 0;
    virtual void RunIdleUpdate() = 0;
    // The document's image has another newest step (a step added, taken
    // back or replayed), whatever command or dialog made it; what shows the
    // history follows.
    virtual void OnHistoryChanged(CLumivexDoc& /*doc*/) {}
    // A document's new path name, for the File menu's recent files (a main
    // window without that list ignores it).
    virtual void AddToRecentFileList(const std::string& path) { (void)path; }

    // Full-screen display: whether the window shown full-screen holds one
    // of the document's views, and leaving it.
    virtual bool IsFullScreenOf(const CLumivexDoc& doc) const = 0;
    virtual void EndFullScreen() = 0;

    // The enabling states of the commands.
    virtual bool IsPanelShown() const = 0;
    virtual bool IsPreviewDialogOpen() const = 0;

    // The child frames: one frame with its view for a new document (false
    // when it cannot be made), the first update with activation, and the
    // destruction of the document's frames and views at close.
    [[nodiscard]] virtual bool CreateFrame(const std::shared_ptr<CLumivexDoc>& doc) = 0;
    virtual void InitialUpdateFrame(CLumivexDoc& doc) = 0;
    virtual void DestroyFrames(CLumivexDoc& doc) = 0;
    // The MDI client's activation: the child frame after the active one,
    // and the first frame of a document. A frame without windows ignores
    // both.
    virtual void ActivateNextFrame() {}
    virtual void ActivateFrameOf(CLumivexDoc& /*doc*/) {}
    // The title of the active child frame (after Revert).
    virtual void UpdateActiveFrameTitle() = 0;
    // A document took a new path name: the frames that show it take its
    // title (a scan or a paste renamed from its pseudo file).
    virtual void OnTitleChanged(CLumivexDoc& /*doc*/) {}

    // The drawing tools' colour and settings. The drawing colour is the edit
    // toolbar's foreground (0x00BBGGRR). The pen settings and the shape tool
    // are the frame's, shared by every document; null where the frame has
    // none (the pen and the shapes then draw nothing).
    virtual Colour GetDrawColor() const { return 0; }
    virtual CPrcPen* GetPenSettings() { return nullptr; }
    virtual CPrcShape* GetShapeTool() { return nullptr; }
};

// --- The tools that look at documents ---

// The channel palette as the views reach it: the readout of the pixel under
// the pointer with its raw and 0-255 display values (colour: R, G, B, then
// the luminances L and l) and the histogram's marker. The program's side
// bar palette (lumivex/app/qt/ChannelPalette.h) shows them; the defaults
// show nothing.
class LUMIVEX_DOCUMENT_CORE_EXPORT CBarChannelPalette {
public:
    virtual ~CBarChannelPalette();
    virtual void ShowPixelInfo(Point /*pixel*/, int /*colour*/, double /*step*/, const double (&/*raw*/)[3],
                               const int (&/*display*/)[3], double /*luminance*/, double /*displayLuminance*/) {}
    virtual void ClearPixelInfo() {}
    // The pointer over a view in the pixel-information mode (inside) or
    // gone from it: the histogram's marker of the value under it.
    virtual void ShowHistogramMarker(msg::WindowHandle /*view*/, bool /*inside*/, Point /*client*/) {}
};

// The main window's measuring dialog as the documents and views reach it:
// bound to one document at a time, with the segment it measures. The base
// keeps the binding and the segment; the program's measure window derives
// from it and shows the measurement.
class LUMIVEX_DOCUMENT_CORE_EXPORT CDlgMeasure {
public:
    virtual ~CDlgMeasure();
    // Shows the dialog bound to the document with the segment.
    virtual void ShowFor(const CLumivexDoc* doc, Point start, Point end);
    // The segment follows a drag.
    virtual void SetPoints(Point start, Point end);
    // Visible and bound to the document.
    virtual bool IsShownFor(const CLumivexDoc* doc) const;
    // Hides the dialog when it is bound to the document.
    virtual void HideFor(const CLumivexDoc* doc);
    // Reads its settings again and measures the segment anew.
    virtual void ReloadSettings();

    const CLumivexDoc* BoundDocument() const noexcept { return doc_; }
    Point Start() const noexcept { return start_; }
    Point End() const noexcept { return end_; }
    int ReloadCount() const noexcept { return reloads_; }

private:
    const CLumivexDoc* doc_ = nullptr;
    bool shown_ = false;
    Point start_{};
    Point end_{};
    int reloads_ = 0;
};

// The photometry, measuring and pixel-information dialogs, the graph
// windows and the workflow bar as far as documents concern them. The
// defaults are those of a program without them: nothing shown, nothing
// recorded, every close allowed.
class LUMIVEX_DOCUMENT_CORE_EXPORT DocTools {
public:
    virtual ~DocTools();
    virtual void RefreshPhotometryImageLists() {}
    [[nodiscard]] virtual bool PhotometryQueryCloseDocument(CLumivexDoc& /*doc*/) { return true; }
    virtual void PhotometryOnCloseDocument(const CLumivexDoc* /*doc*/) {}
    virtual void HidePhotometry() {}
    // Hides the graph windows and the measuring dialog bound to the
    // document and clears the pixel-information selections on it.
    virtual void HideViewersOf(CLumivexDoc& /*doc*/) {}

    virtual bool HasWorkFlowBar() const { return false; }
    virtual bool IsWorkFlowRecording() const { return false; }
    virtual bool IsWorkFlowPreviewing() const { return false; }
    virtual bool IsWorkFlowRunning() const { return false; }
    virtual const CLumivexDoc* WorkFlowActiveDocument() const { return nullptr; }
    virtual void WorkFlowPreviewOff() {}
    virtual void WorkFlowRecordOff() {}
    // The document that main-window message 1142 prepares undo data for.
    virtual void ClearWorkFlowTarget() {}

    // The automatic level adjustment after an open; records its step. A
    // program without it (the default) changes nothing.
    virtual void AutoLevel(CZylImage& /*image*/) {}

    // The channel palette when the main window has one; null otherwise.
    virtual CBarChannelPalette* ChannelPalette() { return nullptr; }
    // The main window's measuring dialog; null without one.
    virtual CDlgMeasure* MeasureDialog() { return nullptr; }
    // The workflow bar the selection and mask steps are recorded into; null
    // without one.
    virtual IWorkFlowBar* WorkFlowBar() { return nullptr; }

    // The tools the cursor modes drive (ModeTools.h); null without them.
    virtual CPrcPixelInfo* PixelInfo() { return nullptr; }
    virtual CPrcPhotometry* Photometry() { return nullptr; }
    virtual CDlgGraph2D* Graph2D() { return nullptr; }
    virtual CDlgGraph3D* Graph3D() { return nullptr; }
    // The preview dialog that announced itself with message 1170 and has
    // not ended; null when none runs.
    virtual ImageDialogCore* RunningPreviewDialog() const { return nullptr; }
    // The running preview dialog shows its preview and does not take
    // reference points meanwhile.
    virtual bool RunningPreviewRefusesRefPoints() const { return false; }
    // The dialog that takes eyedropper picks: its menu kind (0 none,
    // 1 level, 2 background smoothing, 3 tone curve, 4 pinpoint tone curve,
    // 5 hue adjustment, 6 self flat) and its window, which hears of a new
    // pick by a posted 1148.
    virtual int SpuitMenuType() const { return 0; }
    virtual msg::WindowHandle SpuitTarget() const { return {}; }
};

// --- The user's answers ---

struct NewImageRequest {
    int width = 640;
    int height = 480;
    bool colour = false;
    std::string title;
};

class LUMIVEX_DOCUMENT_CORE_EXPORT IDocPrompter {
public:
    virtual ~IDocPrompter();
    // A message box: the type holds the button set and icon bits (MB_...);
    // returns the pressed button's id.
    virtual int MessageBox(const std::string& text, unsigned type, unsigned helpId) = 0;
    // Dialog 1044: 6 a duplicate window, 7 at the end of the flow, 2 Cancel.
    virtual int AskHistoryTarget() = 0;
    // Dialog 1022 with the question; No to all is enabled when allowed.
    virtual int AskCloseMessage(const std::string& question, bool allowNoToAll) = 0;
    // The new-image dialog; false for anything but OK.
    virtual bool AskNewImage(NewImageRequest& request) = 0;
    // The new-image dialog with size and a note text (title, width and
    // height; the colour field is not asked); false for anything but OK.
    virtual bool AskNewImageWithSize(NewImageRequest& request, const std::string& note) = 0;
    // The Save As name: the proposal in, the choice out; false on cancel.
    virtual bool GetSaveImageFileName(std::string& path, bool saveableFormat) = 0;
    // The file-I/O message of a result code for a file.
    virtual void FileioMsgBox(int code, const std::string& file, unsigned icon) = 0;
    // The framework's message for a document that cannot be created.
    virtual void DocumentCreationFailed() = 0;
};

}  // namespace lumivex
