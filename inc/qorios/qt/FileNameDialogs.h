// The front's file-name dialogs (library qorios, Qt) over the
// themed file dialog: the general dialog, the single-file open, the image
// save dialog with its extension completion, checks and its own overwrite
// question, the folder dialog, and the save and open entry points with their
// remembered folders and filter indexes (section IO).
#pragma once

#include "qorios/Export.h"

#include "qorcst/qt/QorFileDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace lumivex {

// What the front's file dialogs share: the position, kept under
// "Dialog\FileOpen" for open dialogs and "Dialog\FileSave" for save
// dialogs (restored each time the dialog is shown, stored each time it is
// hidden, Cancel included), and the Help button ("ヘルプ(&H)") and F1, which
// open the topic of the help context (context + 0x20000).
class QORIOS_EXPORT CZylFileDialog : public CQorFileDialog {
    Q_OBJECT
public:
    // Help context of the open and save dialogs unless a caller sets another.
    static constexpr std::uint32_t kOpenHelpContext = 28676;
    static constexpr std::uint32_t kSaveHelpContext = 28677;

    CZylFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName, std::uint32_t flags,
                   const std::string& filter, QWidget* parent = nullptr);
    ~CZylFileDialog() override;

    void SetHelpContext(std::uint32_t context) noexcept { helpContext_ = context; }
    std::uint32_t HelpContext() const noexcept { return helpContext_; }
    QPushButton* HelpButton() const noexcept { return help_; }
    // The file-name field of the toolkit's dialog.
    QLineEdit* NameEdit() const;
    // The 0-based filter entry selected (-1 without filter).
    int SelectedEntry() const;
    // Selects an entry as the user does, so that the dialog reacts to it.
    void SelectEntry(int entry);

    void setVisible(bool visible) override;

protected:
    // Runs each time the dialog has been shown.
    virtual void OnShown() {}

private:
    bool open_;
    bool shown_ = false;
    std::uint32_t helpContext_;
    QPushButton* help_ = nullptr;
};

// The general file dialog: it starts in IO "FileIODirMisc" (the documents
// folder when empty) unless the file name names its own folder, and writes
// the chosen file's folder back there on OK.
class QORIOS_EXPORT CDlgFileDialog : public CZylFileDialog {
    Q_OBJECT
public:
    CDlgFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName, std::uint32_t flags,
                   const std::string& filter, QWidget* parent = nullptr);
    // The chosen path (the first when several were chosen).
    const std::string& GetPathName() const noexcept { return chosen_; }
    void done(int result) override;

private:
    std::string chosen_;
};

// Opening one existing file. With a positive size the buffer holds the name
// shown first and receives the chosen path; a path that does not fit the
// buffer (size in UTF-16 units with the terminating zero) is not chosen,
// and the dialog ends as cancelled, as the system's own dialog does.
class QORIOS_EXPORT CDlgFileOpen : public CZylFileDialog {
    Q_OBJECT
public:
    CDlgFileOpen(const std::string& filter, std::string* buffer, int size, QWidget* parent = nullptr);
    const std::string& Chosen() const noexcept { return chosen_; }
    void done(int result) override;

private:
    std::string* buffer_;
    int size_;
    std::string chosen_;
};

class QORIOS_EXPORT CDlgFileSave : public CZylFileDialog {
    Q_OBJECT
public:
    // `name` is the file name shown first; the filter is the save filter
    // unless another is given. With OFN_OVERWRITEPROMPT in the flags the
    // dialog asks itself before an existing file is chosen; without it an
    // existing file is taken as it is.
    explicit CDlgFileSave(const std::string& name, const std::string& filter, QWidget* parent = nullptr,
                          std::uint32_t flags = OFN_OVERWRITEPROMPT);
    // The accepted path.
    const std::string& Chosen() const noexcept { return chosen_; }

    void accept() override;

private:
    std::string filter_;
    std::string chosen_;
    bool prompt_;
};

// Choosing a folder to save into (default name "Folder"): an existing folder
// is accepted after a question, a new one is created first. The file-type
// box and its label are hidden.
class QORIOS_EXPORT CDlgSaveFolder : public CZylFileDialog {
    Q_OBJECT
public:
    explicit CDlgSaveFolder(QWidget* parent = nullptr);
    const std::string& Chosen() const noexcept { return chosen_; }
    void accept() override;

protected:
    void OnShown() override;

private:
    std::string chosen_;
};

// The save name: `path` holds the proposal and receives the chosen path.
// 1 when chosen.
QORIOS_EXPORT int GetSaveImageFileName(std::string& path);
// The open of image files for a purpose (ZylImageIO type selector 12, 13,
// 14 or image files; purpose 1 dark, 2 flat, 3 pixel mapping), optionally as
// a given format (its type code in *type). 1 when chosen.
QORIOS_EXPORT int GetOpenImageFileName(std::vector<std::string>& paths, int typeSelector, int purpose,
                                       int asGivenFormat, int* type, int multiple);
QORIOS_EXPORT int GetOpenMovieFileName(std::string& path);

}  // namespace lumivex
