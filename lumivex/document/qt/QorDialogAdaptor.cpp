// The dialog framework's dialogs behind the processing commands' interface.
#include "lumivex/qt/QorDialogAdaptor.h"

#include "qordcm/qt/QorImageDialog.h"
#include "qordcm/QorNoDialog.h"

#include <QDialog>

namespace lumivex {

// Hands the views' messages to the dialog as its own view messages.
class CQorDialogAdaptor::SpuitReceiver final : public msg::MessageTarget {
public:
    // The dialog is held by reference and not owned, so the receiver may take messages only while
    // the adaptor's dialog is alive.
    explicit SpuitReceiver(CQorImageDialog& dialog) : dialog_(dialog) {}
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) override {
        return dialog_.OnViewMessage(message, wparam, lparam);
    }

private:
    CQorImageDialog& dialog_;
};

CQorDialogAdaptor::CQorDialogAdaptor(std::unique_ptr<CQorImageDialog> dialog) : dialog_(std::move(dialog)) {
    // The parameter has already been moved from here, so the test has to use the member dialog_. A
    // receiver is made only when SpuitMenuType() is not 0; for other dialogs receiver_ stays null
    // and SpuitWindow() returns an empty handle.
    if (dialog_ && dialog_->SpuitMenuType() != 0) receiver_ = std::make_unique<SpuitReceiver>(*dialog_);
}

// SpuitReceiver is a complete type only in this file, and a unique_ptr needs the complete type to
// delete it, so the destructor cannot move inline into the header.
CQorDialogAdaptor::~CQorDialogAdaptor() = default;

void CQorDialogAdaptor::Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params,
                            int recording, int interactive) {
    if (!dialog_) return;
    dialog_->Set(doc, std::move(image), std::move(undo), params, recording, interactive);
    // AfterSet has to follow Set, when the dialog already has its document and images; it is
    // skipped while spuit_ is null.
    if (spuit_) dialog_->AfterSet(spuit_);
}

int CQorDialogAdaptor::DoModeless() {
    if (!dialog_) return -1;
    // SetPreviewOn only stores a flag, and this is the one place that applies it. It must
    // therefore be called before DoModeless; DoModal ignores it, and so does a dialog that is not
    // a CQorPreviewDialog.
    if (previewOn_)
        if (auto* preview = dynamic_cast<CQorPreviewDialog*>(dialog_.get())) preview->Preview().SetPreView(1);
    return dialog_->DoModeless();
}

int CQorDialogAdaptor::DoModal() { return dialog_ ? dialog_->DoModal() : -1; }

std::string CQorDialogAdaptor::GetCmdText() const { return dialog_ ? dialog_->GetCmdText() : std::string(); }

std::string CQorDialogAdaptor::GetScriptLine() const { return dialog_ ? dialog_->GetScript() : std::string(); }

bool CQorDialogAdaptor::IsImageChanged() const {
    // The cast gives null both for a missing dialog and for one without a preview, so either case
    // reports an unchanged image.
    auto* preview = dynamic_cast<CQorPreviewDialog*>(dialog_.get());
    return preview && preview->Preview().IsImageModified() != 0;
}

bool CQorDialogAdaptor::IsProcessError() const { return dialog_ && dialog_->GetError() != 0; }

void CQorDialogAdaptor::SetPreviewOn() { previewOn_ = true; }

msg::WindowHandle CQorDialogAdaptor::SpuitWindow() const {
    return receiver_ ? receiver_->handle() : msg::WindowHandle{};
}

int CQorDialogAdaptor::SpuitMenuType() const { return dialog_ ? dialog_->SpuitMenuType() : 0; }

ProcessingDialogFactory QorDialogFactory(QorDialogMaker make) {
    // The closure owns the maker and calls it once per request. An empty maker, or one that
    // returns null, still yields an adaptor: Set does nothing, the texts are empty and running it
    // returns -1.
    return [make = std::move(make)](const ProcessingDialogContext& context) -> std::unique_ptr<IProcessingDialog> {
        return std::make_unique<CQorDialogAdaptor>(make ? make(context) : nullptr);
    };
}

void RegisterQorDialog(const std::string& dialogClass, QorDialogMaker make) {
    ProcessingDialogs::Register(dialogClass, QorDialogFactory(std::move(make)));
}

CQorNoDialogAdaptor::CQorNoDialogAdaptor(std::unique_ptr<CQorNoDialog> runner) : runner_(std::move(runner)) {}

CQorNoDialogAdaptor::~CQorNoDialogAdaptor() = default;

void CQorNoDialogAdaptor::Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params,
                              int recording, int /*interactive*/) {
    if (runner_) runner_->Set(doc, std::move(image), std::move(undo), params, recording);
}

// There is no window here: the runner does its work inside this call and its result is passed on.
int CQorNoDialogAdaptor::DoModal() { return runner_ ? runner_->Do() : -1; }

std::string CQorNoDialogAdaptor::GetCmdText() const { return runner_ ? runner_->GetCmdText() : std::string(); }

std::string CQorNoDialogAdaptor::GetScriptLine() const { return runner_ ? runner_->GetScript() : std::string(); }

ProcessingDialogFactory QorNoDialogFactory(QorNoDialogMaker make) {
    return [make = std::move(make)](const ProcessingDialogContext& context) -> std::unique_ptr<IProcessingDialog> {
        return std::make_unique<CQorNoDialogAdaptor>(make ? make(context) : nullptr);
    };
}

void RegisterQorNoDialog(const std::string& runnerClass, QorNoDialogMaker make) {
    ProcessingDialogs::Register(runnerClass, QorNoDialogFactory(std::move(make)));
}

int RunDocumentDialog(QDialog& dialog) {
    // Everything but Accepted counts as cancel, so a caller sees only two results.
    return dialog.exec() == QDialog::Accepted ? IDocumentDialog::kOk : IDocumentDialog::kCancel;
}

}  // namespace lumivex
