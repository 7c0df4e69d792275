// The two small questions of the document as themed dialogs: dialog 1044,
// where a new processing step goes while the history is being edited, and
// dialog 1022, the save question of a close-all run. Each ends with the id
// of the pressed button; the close box and Esc give 2 (Cancel).
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/DocumentServices.h"
#include "qorcst/qt/QorDialog.h"

#include <string>

class QLabel;
class QPushButton;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgHistory3State : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1044;
    static constexpr int kIconId = 11938;
    static constexpr int kTextId = 11939;
    static constexpr int kNewWindow = 6;
    static constexpr int kAtEnd = 7;
    static constexpr int kCancel = 2;

    explicit CDlgHistory3State(QWidget* parent = nullptr);
    QPushButton* Button(int id) const;

    void reject() override { done(kCancel); }

private:
    QPushButton* buttons_[3] = {};
};

class LUMIVEX_DOCUMENT_EXPORT CDlgCloseMsg : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1022;
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kNoToAll = 23015;
    static constexpr int kCancel = 2;

    static constexpr int kIconId = 10100;
    static constexpr int kTextId = 10101;

    // The question; "No to all" is enabled only when allowed. A question
    // wider than its static is broken into lines of about 600 pixels and
    // the static grows (LayOutCloseMessage).
    CDlgCloseMsg(const std::string& question, bool allowNoToAll, QWidget* parent = nullptr);
    QPushButton* Button(int id) const;
    // The text shown, with the breaks inserted.
    QString Question() const;
    QLabel* TextLabel() const noexcept { return text_; }

    void reject() override { done(kCancel); }

protected:
    // Beeps with the warning sound.
    bool OnInitDialog() override;
    // F1 asks for no help here.
    bool event(QEvent* e) override;

private:
    QLabel* text_ = nullptr;
    QPushButton* buttons_[4] = {};
};

// The document's questions asked with the themed dialogs over the parent:
// message boxes through the program's message box, dialogs 1044 and 1022,
// the new-document dialog (7008) and the sized new-image dialog (7006), a plain save dialog for Save As and the file
// front's file-I/O message.
class LUMIVEX_DOCUMENT_EXPORT CQtDocPrompter : public IDocPrompter {
public:
    explicit CQtDocPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    int MessageBox(const std::string& text, unsigned type, unsigned helpId) override;
    int AskHistoryTarget() override;
    int AskCloseMessage(const std::string& question, bool allowNoToAll) override;
    bool AskNewImage(NewImageRequest& request) override;
    bool AskNewImageWithSize(NewImageRequest& request, const std::string& note) override;
    bool GetSaveImageFileName(std::string& path, bool saveableFormat) override;
    void FileioMsgBox(int code, const std::string& file, unsigned icon) override;
    void DocumentCreationFailed() override;

private:
    QWidget* parent_;
};

}  // namespace lumivex
