// A processing dialog of the dialog framework (CQorImageDialog, or a
// CQorPreviewDialog for the rows run modeless) as the document's processing
// commands see it (IProcessingDialog), so that a dialog library registers
// its dialog class under its name:
//
//     RegisterQorDialog("CDlgLevel", [](const ProcessingDialogContext&) {
//         return std::make_unique<CDlgLevel>();
//     });
//
// The adaptor owns the dialog; the dialog has no parent window and lives
// until the command's handler returns. The result fields are the dialog's
// own: its command text and script line, the processing-error flag of its
// OK, and the image-changed flag of a preview (a dialog without preview
// never changes the image before OK). A dialog that needs more of the
// handler's setters derives from the adaptor and passes them on.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/ProcessingCommands.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>
#include <memory>
#include <string>

class CQorImageDialog;
class CQorNoDialog;
class QDialog;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CQorDialogAdaptor : public IProcessingDialog {
public:
    // A null dialog runs as one that cannot be made (-1).
    explicit CQorDialogAdaptor(std::unique_ptr<CQorImageDialog> dialog);
    ~CQorDialogAdaptor() override;

    CQorImageDialog* Dialog() const noexcept { return dialog_.get(); }

    // The dialog's Set; the eyedropper store given before reaches the
    // dialog right after it (AfterSet), once the dialog knows its document.
    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params, int recording,
             int interactive) override;
    // The preview dialog's local event loop, the main window enabled; a
    // dialog without preview answers Cancel without showing anything.
    [[nodiscard]] int DoModeless() override;
    // The dialog's own modal run (exec).
    [[nodiscard]] int DoModal() override;
    std::string GetCmdText() const override;
    std::string GetScriptLine() const override;
    bool IsImageChanged() const override;
    bool IsProcessError() const override;
    void SetSpuit(CPrcSpuit* spuit) override { spuit_ = spuit; }
    // A dialog with an eyedropper menu of the views hears of their picks
    // (the posted 1148) through a receiver of its own, which lives as long
    // as the adaptor; a dialog without one has no window for them.
    msg::WindowHandle SpuitWindow() const override;
    int SpuitMenuType() const override;
    // The preview starts switched on, whatever the dialog's stored setting.
    void SetPreviewOn() override;

private:
    class SpuitReceiver;
    std::unique_ptr<CQorImageDialog> dialog_;
    // After the dialog: gone first, so that no pick reaches a dialog being
    // destroyed.
    std::unique_ptr<SpuitReceiver> receiver_;
    CPrcSpuit* spuit_ = nullptr;
    bool previewOn_ = false;
};

using QorDialogMaker = std::function<std::unique_ptr<CQorImageDialog>(const ProcessingDialogContext&)>;

// A factory of the processing commands that makes the dialog and wraps it.
LUMIVEX_DOCUMENT_EXPORT ProcessingDialogFactory QorDialogFactory(QorDialogMaker make);
// Registers it under the dialog class name.
LUMIVEX_DOCUMENT_EXPORT void RegisterQorDialog(const std::string& dialogClass, QorDialogMaker make);

// The dialog-less runner (CQorNoDialog) behind the same interface: Set
// without the interactive flag, and Do in place of a run, whichever run
// its row names (it shows nothing). It has no preview and reports no
// processing error of its own: a failed Do is the failure. A runner whose
// operation number or other setters matter derives from the adaptor.
class LUMIVEX_DOCUMENT_EXPORT CQorNoDialogAdaptor : public IProcessingDialog {
public:
    // A null runner runs as one that cannot be made (-1).
    explicit CQorNoDialogAdaptor(std::unique_ptr<CQorNoDialog> runner);
    ~CQorNoDialogAdaptor() override;

    CQorNoDialog* Runner() const noexcept { return runner_.get(); }

    void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params, int recording,
             int interactive) override;
    [[nodiscard]] int DoModeless() override { return DoModal(); }
    // Do: 1 applied, 0 nothing or a failed result made.
    [[nodiscard]] int DoModal() override;
    std::string GetCmdText() const override;
    std::string GetScriptLine() const override;
    bool IsImageChanged() const override { return false; }
    bool IsProcessError() const override { return false; }

private:
    std::unique_ptr<CQorNoDialog> runner_;
};

using QorNoDialogMaker = std::function<std::unique_ptr<CQorNoDialog>(const ProcessingDialogContext&)>;

LUMIVEX_DOCUMENT_EXPORT ProcessingDialogFactory QorNoDialogFactory(QorNoDialogMaker make);
// Registers it under the runner's class name ("CQorProc").
LUMIVEX_DOCUMENT_EXPORT void RegisterQorNoDialog(const std::string& runnerClass, QorNoDialogMaker make);

// --- Qt dialogs of the dialog registry (DialogRegistry.h) ---
//
// A dialog of a registry kind is a themed Qt dialog that implements the
// kind's interface; CQtDocumentDialog gives it the modal run:
//
//     class CDlgSelectBlur : public CQtDocumentDialog<ISelectBlurDialog> { ... };
//     RegisterDocumentDialog<ISelectBlurDialog, CDlgSelectBlur>(ISelectBlurDialog::kClassName);
//
// The dialog is made without a parent and lives as long as its user holds it.

// The registry's answer of the dialog's exec(): kOk when accepted, else kCancel.
[[nodiscard]] LUMIVEX_DOCUMENT_EXPORT int RunDocumentDialog(QDialog& dialog);

template <class Kind, class DialogBase = CQorDialog>
class CQtDocumentDialog : public DialogBase, public Kind {
public:
    using DialogBase::DialogBase;
    [[nodiscard]] int DoModal() override { return RunDocumentDialog(*this); }
};

template <class Kind, class Dialog>
void RegisterDocumentDialog(const std::string& dialogClass) {
    DialogRegistry::Register<Kind>(dialogClass, [] { return std::make_unique<Dialog>(); });
}

}  // namespace lumivex
