// The acquisition commands of the program: the scanner's device choice and
// scan, and the new document from the clipboard.
#include "LumivexApp.h"

#include "DocumentHost.h"
#include "lumivex/LumivexDoc.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorclp/qt/ZylClipboard.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"
#include "qortwn/ZylTwn.h"
#include "qortwn/qt/DlgTwainSelect.h"

#include "lumivex/qt/MainFrame.h"

#include "qordcm/qt/NameDialogs.h"

#include <QMessageBox>

namespace lumivex {

namespace {

CReadParam PseudoFileOptions(int type) {
    CReadParam options;
    options.SetFileType(type);
    return options;
}

}  // namespace

void CLumivexApp::StartScanner() {
    twain_ = std::make_unique<CZylTwn>();
    (void)twain_->Create();
    // The pseudo file "_TWAIN_" reads the scanner.
    ImageFormatReader reader;
    reader.read = [](const ImageReadRequest& r) { return CZylTwn::Read(r.manager, r.image, r.window, r.caption); };
    ImageReaders::Register(ImageFileType::kTwain, std::move(reader));
}

void CLumivexApp::StopScanner() { twain_.reset(); }

void CLumivexApp::BindAcquireCommands() {
    auto bind = [this](int id, std::function<void()> run) {
        frame_->SetCommandHandler(id, [this, id, run = std::move(run)] {
            if (IsAppCommandEnabled(id, CurrentState())) run();
        });
    };
    bind(22790, [this] { (void)CDlgTwainSelect::Select(frame_.get()); });
    bind(22791, [this] {
        const std::shared_ptr<CLumivexDoc> doc = docs_->OpenAs("_TWAIN_", PseudoFileOptions(ImageFileType::kTwain));
        // A scan is a new image: it takes the next free new-document title
        // as its path, kept out of the recent files.
        if (doc) doc->SetPathName(docs_->GetNewDocumentTitle(), false);
        frame_->RequestIdle();
    });
    bind(57637, [this] {
        struct Host : PasteAsNewHost {
            CLumivexApp& app;
            explicit Host(CLumivexApp& a) : app(a) {}
            std::string NextTitle() override { return app.docs_->GetNewDocumentTitle(); }
            void TakeBackTitle() override { app.docs_->GiveBackNewDocumentNumber(); }
            bool AskName(std::string& name) override {
                // The title dialog asks again while the title is already open.
                CDlgNewImage dialog(app.frame_.get());
                dialog.m_strTitle = name;
                dialog.m_strCaption = "新規貼り付け";
                for (;;) {
                    if (dialog.exec() != CQorDialog::IDOK) return false;
                    if (dialog.CheckValue() != 0) break;
                }
                name = dialog.m_strTitle;
                return true;
            }
            bool OpenClipboardDocument(const std::string& name) override {
                const std::shared_ptr<CLumivexDoc> doc =
                    app.docs_->OpenAs("_CLIPBOARD_", PseudoFileOptions(ImageFileType::kClipboard));
                if (!doc) return false;
                std::string folder;
                (void)CRegistry::Read("IO", "FileSaveDir", "", folder);
                const std::string path = folder.empty() ? name : folder + "/" + name;
                doc->SetPathName(path, false);
                const CLumivexDocInterface::ImagePtr image = doc->GetImage();
                if (!image) return true;
                image->SetOrgFileName(path);
                // The history edits start from a clone; the clipboard cannot
                // be read again, so its node replays from that clone.
                std::shared_ptr<CZylImage> base = image->Clone();
                if (const auto head = image->HistoryNode()) {
                    if (const auto memory = head->asOnMemoryDataNode())
                        memory->bind_image(std::shared_ptr<CImage>(base));
                }
                doc->BeginFlowEdit(base);
                return true;
            }
            void Warn(const std::string& text) override {
                QMessageBox::warning(app.frame_.get(), QString::fromUtf8("ルミベクス"), QString::fromStdString(text));
            }
        } host(*this);
        (void)RunPasteAsNew(host);
        frame_->RequestIdle();
    });
}

}  // namespace lumivex
