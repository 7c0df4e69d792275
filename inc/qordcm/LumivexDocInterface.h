// The image document as the dialog libraries, panels, workflow and batch
// classes see it: they never know the main program's document class and
// reach it only through this interface.
//
// First come the document operations of the program's document framework
// (views, title, modified flag, path name, closing), then the nine
// operations of the document interface in their fixed order (the dialog
// libraries are built against it), then the document state that the dialog
// bases read and change. The class holds no data.
//
// Views are message targets of the window-message layer: a view's handle
// receives the numbered view messages. Images pass as shared pointers; a
// pointer handed out stays valid for as long as its holder keeps it, also
// after the document has replaced or dropped its own reference. Everything
// runs on the user-interface thread; RedrawViews dispatches the thread's
// waiting messages between bands, so callers must expect re-entry of
// message handlers while it runs.
#pragma once

#include "qorcim/WindowMessage.h"

#include <memory>
#include <string>
#include <vector>

class CZylImage;
class CImageSelection;
class CImageMask;
class CReadParam;

// The interface's type information is shared by the libraries that implement
// it and those that call it, which are built with hidden symbols.
class __attribute__((visibility("default"))) CLumivexDocInterface {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using WindowHandle = lumivex::msg::WindowHandle;
    using LRESULT = lumivex::msg::LRESULT;

    CLumivexDocInterface() = default;
    virtual ~CLumivexDocInterface() = default;
    CLumivexDocInterface(const CLumivexDocInterface&) = delete;
    CLumivexDocInterface& operator=(const CLumivexDocInterface&) = delete;

    // --- Operations of the document framework ---

    // The views in the framework's order (first view first).
    virtual std::vector<WindowHandle> GetViews() const = 0;
    // Every view takes the document's current state (hint 0: everything).
    virtual void UpdateAllViews(lumivex::msg::LPARAM hint = 0) = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModifiedFlag(bool modified = true) = 0;
    virtual std::string GetPathName() const = 0;
    // The path name and the title (its last element); addToRecent puts it on
    // the recent-file list.
    virtual void SetPathName(const std::string& path, bool addToRecent = true) = 0;
    // Closes the document with its checks; it stays open when one refuses.
    virtual void OnCloseDocument() = 0;

    // --- The nine operations, in this order ---

    // The document's image (never null; an empty image stands for none).
    virtual ImagePtr GetImage() = 0;
    // The undo image: the image before the running operation, from which
    // previews read (never null).
    virtual ImagePtr GetPreviewImage() = 0;
    // When both are set and the document is not editing its history: the
    // image and the base image become the document's, and a history-flow
    // editor is made over the image's flow.
    virtual void BeginFlowEdit(const ImagePtr& image, const ImagePtr& base) = 0;
    // Puts an image made elsewhere into the document and derives the base
    // image from its history; a null pointer is ignored.
    virtual void SetImage(const ImagePtr& image) = 0;
    // As the first form with the document's current image.
    virtual void BeginFlowEdit(const ImagePtr& base) = 0;
    // Message 1030 to every view with 100 and the image's allocation kind;
    // the last view's answer, 0 without views.
    virtual LRESULT NotifyAllocationPolicy() = 0;
    // Message 1030 with these values to every view; the last answer, 0
    // without views.
    virtual LRESULT SendToViews(int wParam, int lParam) = 0;
    // Renders the whole image (whole non-zero) or the next band of every view.
    virtual void RedrawViews(int whole) = 0;
    // True while the history-flow editor exists and stands before the end.
    virtual bool IsFlowEditing() = 0;

    // --- Document state used by the dialog bases ---

    // The rubber-band selection of the views: whether it holds a rectangle,
    // and its clearing.
    virtual bool IsSelectionSet() const = 0;
    virtual void ClearSelection() = 0;
    // The selection as the image area that operations use.
    virtual CImageSelection& GetImageSelection() = 0;
    virtual CImageMask& GetMask() = 0;
    // The channel shown by the channel palette (0 all, -1 the mask).
    virtual int GetDispChannelPalette() const = 0;
    virtual void SetDispChannelPalette(int channel) = 0;
    // The read options of the document's file (kept for Revert).
    virtual CReadParam& GetReadParam() = 0;
};
