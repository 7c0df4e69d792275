/*
 * Registers factories that wrap the qord02 calibration and image information dialogs in the
 * interfaces the program's commands use. The calibration rows come from a table, each wrapped in a
 * DarkFlatDialog around the dialog it makes; ImageInfoDialog holds its dialog as a member and
 * passes the image to it.
 */
#include "CalibrationDialogs.h"

#include "lumivex/DocumentCommands.h"
#include "lumivex/qt/QorDialogAdaptor.h"
#include "qord02/qt/Dialogs.h"
#include "qord02/qt/DlgDarkFlat.h"
#include "qord02/qt/DlgImageInfo.h"

namespace lumivex {

namespace {

// The dark/flat dialog: the row's application-data folder is the dark
// library's, its background colour the raw read settings' preview colour.
class DarkFlatDialog : public CQorDialogAdaptor {
public:
    explicit DarkFlatDialog(std::unique_ptr<CQorImageDialog> dialog) : CQorDialogAdaptor(std::move(dialog)) {}
    void SetAppDataPath(const std::string& path) override {
        // A table row may make a dialog of another class; the cast then gives null and the setting
        // is skipped.
        if (auto* d = dynamic_cast<CDlgDarkFlatBase*>(Dialog())) d->SetAppDataPath(path);
    }
    void SetBackColor(Colour colour) override {
        if (auto* d = dynamic_cast<CDlgDarkFlatBase*>(Dialog())) d->SetPreviewBKColor(colour);
    }
};

class ImageInfoDialog : public IImageInfoDialog {
public:
    void Setup(std::shared_ptr<CZylImage> image, msg::WindowHandle mainWindow, const std::string& title) override {
        // The dialog gets only a bare pointer, so this shared pointer keeps the image alive while
        // the dialog is in use. Setup must therefore run before DoModal.
        image_ = std::move(image);
        dialog_.m_pImage = image_.get();
        dialog_.m_hProgressWnd = mainWindow;
        dialog_.m_strTitle = title;
    }
    [[nodiscard]] int DoModal() override { return RunDocumentDialog(dialog_); }
    bool IsInfoChanged() const override { return dialog_.m_bHeaderChanged != 0; }

private:
    std::shared_ptr<CZylImage> image_;
    CDlgImageInfo dialog_;
};

}  // namespace

void RegisterCalibrationDialogs() {
    // The row's maker is copied into the factory, which runs later, when the command asks for its
    // dialog.
    for (const dlg::CalibrationDialogRow& row : dlg::CalibrationDialogs())
        ProcessingDialogs::Register(row.dialogClass, [make = row.make](const ProcessingDialogContext& context) {
            return std::make_unique<DarkFlatDialog>(make(context.manager));
        });
    DialogRegistry::Register<IImageInfoDialog>(IImageInfoDialog::kClassName,
                                               [] { return std::make_unique<ImageInfoDialog>(); });
}

}  // namespace lumivex
