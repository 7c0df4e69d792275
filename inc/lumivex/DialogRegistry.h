// Dialogs that are not processing dialogs, made by class name as the
// processing dialogs are (ProcessingDialogs), so that the document and the
// views run them without knowing the library that builds them and the tests
// put scripted ones in their place.
//
// Each kind of dialog is a small interface derived from IDocumentDialog;
// a library registers a maker under the dialog's class name:
//
//     DialogRegistry::Register<ISelectEditDialog>("CDlgSelectEdit",
//         [] { return std::make_unique<CDlgSelectEdit>(); });
//
// and a user makes it as that kind:
//
//     auto dlg = DialogRegistry::Make<ISelectEditDialog>("CDlgSelectEdit");
//
// Make answers null when nothing is registered under the name or when the
// registered dialog is not of the kind asked for. A later registration
// under the same name replaces the earlier one. User-interface thread only.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"
#include "qorcim/WindowMessage.h"

#include <functional>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex {

class LUMIVEX_DOCUMENT_CORE_EXPORT IDocumentDialog {
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    virtual ~IDocumentDialog();
    // The modal run: kOk or kCancel.
    [[nodiscard]] virtual int DoModal() = 0;
};

class LUMIVEX_DOCUMENT_CORE_EXPORT DialogRegistry {
public:
    using Maker = std::function<std::unique_ptr<IDocumentDialog>()>;

    static void RegisterMaker(const std::string& dialogClass, Maker make);
    static void Remove(const std::string& dialogClass);
    static bool Has(const std::string& dialogClass);
    // The dialog of any kind; null when none is registered.
    static std::unique_ptr<IDocumentDialog> MakeAny(const std::string& dialogClass);

    template <class Kind>
    static void Register(const std::string& dialogClass, std::function<std::unique_ptr<Kind>()> make) {
        RegisterMaker(dialogClass, [make = std::move(make)]() -> std::unique_ptr<IDocumentDialog> { return make(); });
    }

    template <class Kind>
    static std::unique_ptr<Kind> Make(const std::string& dialogClass) {
        std::unique_ptr<IDocumentDialog> any = MakeAny(dialogClass);
        if (auto* typed = dynamic_cast<Kind*>(any.get())) {
            any.release();
            return std::unique_ptr<Kind>(typed);
        }
        return nullptr;
    }
};

// --- The selection's dialogs ---

// The selection edit dialog: the position and size of the selection and its
// shape. Setup gives the current selection (an empty rectangle without
// one), the image size the entries must stay inside and whether the
// workflow bar records.
class LUMIVEX_DOCUMENT_CORE_EXPORT ISelectEditDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgSelectEdit";
    virtual void Setup(const Rect& rect, bool ellipse, int imageWidth, int imageHeight, bool recording) = 0;
    // After OK: the rectangle built from the entered position and size.
    virtual Rect GetRect() const = 0;
    virtual bool IsEllipse() const = 0;
};

// The selection blur dialog: whether the selection is feathered, and by
// what radius (pixels).
class LUMIVEX_DOCUMENT_CORE_EXPORT ISelectBlurDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgSelectBlur";
    virtual void Setup(bool blur, double radius) = 0;
    virtual bool IsBlur() const = 0;
    virtual double GetRadius() const = 0;
};

// --- The reference points ---

// The reference-point dialog: the image's two reference points, written to
// the image on OK (a cleared box clears its point).
class LUMIVEX_DOCUMENT_CORE_EXPORT IPositionEditDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgPositionEdit";
    virtual void Setup(std::shared_ptr<CZylImage> image) = 0;
};

// --- The pixel-information tool's settings ---

// The display options of the pixel-information windows: the median and
// standard-deviation columns, and the colours of maxima at or above the
// over-count threshold and of minima at or below the under-count one.
struct PixelInfoDisplay {
    bool showMedian = false;
    bool showDeviation = false;
    Colour overColour = 0x3D31E9;
    double overCount = 65535.0;
    Colour underColour = 0xF86A49;
    double underCount = 0.0;
};

// The settings dialog of the pixel-information tool (template 1020).
class LUMIVEX_DOCUMENT_CORE_EXPORT ISetPixelInfoDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgSetPixelInfo";
    virtual void Setup(const PixelInfoDisplay& display) = 0;
    // After OK: the options as entered.
    virtual PixelInfoDisplay GetDisplay() const = 0;
};

// --- The workflow's selection and mask steps ---

// The dialog-less selection and mask command: it turns a selection or mask
// change into the command text and parameter text of a workflow step, and
// replays such steps into a view. It runs no window, so DoModal only says
// OK. A new one is made for every step; what it must remember between
// steps (whether a selection or a mask was recorded since the last
// clearing) is the command's own, kept across its instances.
class LUMIVEX_DOCUMENT_CORE_EXPORT ISelectionStep : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CQorSelection";
    [[nodiscard]] int DoModal() override { return kOk; }
    // A selection step: the bounding rectangle (empty: none), kind 1 for
    // the whole image, shape 0 box or 1 ellipse, the reverse flag and the
    // feather radius of the document's mask.
    virtual void SetSelectionParam(const Rect& rect, int kind, int shape, int reverse, double radius) = 0;
    // Prepares a "SetSelection" step (1) or a "ClearSelection" step (0);
    // 0 for a clearing when no selection was recorded since the last one.
    [[nodiscard]] virtual int DoSelect(int select) = 0;
    // A mask step: the mask's name or path, its use and reverse flags.
    virtual void SetMaskParam(const std::string& name, int use, int reverse) = 0;
    // Prepares the texts of a mask step: 1 a mask was set, 2 its use or
    // reverse flag was switched, 3 it was removed; 0 when nothing is to be
    // recorded.
    [[nodiscard]] virtual int DoMask(int mode) = 0;
    // A mask set by a step that sets it again when replayed (the star
    // mask's use on its source): the switches and the removal that follow
    // are recorded, and no line of its own is made, so no name is checked.
    virtual void NoteMaskSet() = 0;
    // The texts DoSelect or DoMask prepared.
    virtual std::string GetCmdText() const = 0;
    virtual std::string GetParamText() const = 0;
};

// --- The channel palette's level buttons ---

// The level-button settings dialog (template 1034): the six buttons' titles
// and automatic-level settings, each change written at once, Cancel putting
// back what the dialog found. Setup names the palette's message target,
// which the reset asks to rewrite every button (0x10BB); without one the
// dialog rewrites them itself.
class LUMIVEX_DOCUMENT_CORE_EXPORT ILevelButtonSettingsDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgCPLevelBtnSetting";
    virtual void Setup(msg::WindowHandle palette) = 0;
};

}  // namespace lumivex
