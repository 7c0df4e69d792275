// The duplicate command's title dialog: the proposed title, edited; OK
// takes it only when the title is refused for none of the reasons of
// DuplicateTitleRefusal, whose message keeps the dialog open, and, for the
// name of a file already there, only when the question that it would be
// replaced is answered Yes (No keeps the dialog open). The dialog comes
// back where it was last closed.
#pragma once

#include "lumivex_app/Export.h"

#include "qorcst/qt/QorDialog.h"

#include <functional>
#include <string>

class QLineEdit;

namespace lumivex {

class LUMIVEX_APP_EXPORT CDlgDuplicate : public CQorDialog {
    Q_OBJECT
public:
    using IsOpen = std::function<bool(const std::string&)>;
    using Message = std::function<void(const std::string&)>;
    // Asks the question; true for Yes.
    using Ask = std::function<bool(const std::string&)>;
    static constexpr unsigned kTemplate = 1009;
    static constexpr const char* kSection = "Dialog\\Duplicate";
    // The most characters the title edit holds.
    static constexpr int kTitleLength = 128;

    // sourceTitle: the file name of the document duplicated; folder: its
    // folder; title: the proposal (shown empty when longer than the edit
    // holds).
    CDlgDuplicate(std::string sourceTitle, std::string folder, const std::string& title, IsOpen isOpen, Message message,
                  Ask ask, QWidget* parent = nullptr);

    std::string m_strTitle;
    QLineEdit* TitleEdit() const noexcept { return edit_; }

    void accept() override;
    // The window position, in "Position" of kSection.
    void UpdateRegistry(int bSave, const char* section) override;

private:
    std::string source_;
    std::string folder_;
    IsOpen isOpen_;
    Message message_;
    Ask ask_;
    QLineEdit* edit_ = nullptr;
};

}  // namespace lumivex
