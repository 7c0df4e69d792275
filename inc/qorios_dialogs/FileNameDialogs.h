// The front's file-name dialogs (library qorios_dialogs, Qt) over the
// themed file dialog: the image save dialog with its extension completion,
// checks and its own overwrite question, and the save and open entry
// points with their remembered folders and filter indexes (section IO).
#pragma once

#include "qorios_dialogs/Export.h"

#include "qorcst/QorFileDialog.h"

#include <string>
#include <vector>

class QLineEdit;

namespace lumivex {

class QORIOS_DIALOGS_EXPORT CDlgFileSave : public CQorFileDialog {
    Q_OBJECT
public:
    // `name` is the file name shown first; the filter is the save filter
    // unless another is given.
    explicit CDlgFileSave(const std::string& name, const std::string& filter, QWidget* parent = nullptr);
    // The accepted path.
    const std::string& Chosen() const noexcept { return chosen_; }
    // The 0-based filter entry selected.
    int SelectedEntry() const;
    void SelectEntry(int entry);
    QLineEdit* NameEdit() const;

    void accept() override;

private:
    std::string filter_;
    std::string chosen_;
};

// Choosing a folder to save into (default name "Folder"): an existing folder
// is accepted after a question, a new one is created first.
class QORIOS_DIALOGS_EXPORT CDlgSaveFolder : public CQorFileDialog {
    Q_OBJECT
public:
    explicit CDlgSaveFolder(QWidget* parent = nullptr);
    const std::string& Chosen() const noexcept { return chosen_; }
    QLineEdit* NameEdit() const;
    void accept() override;

private:
    std::string chosen_;
};

// The save name: `path` holds the proposal and receives the chosen path.
// 1 when chosen.
QORIOS_DIALOGS_EXPORT int GetSaveImageFileName(std::string& path);
// The open of image files for a purpose (ZylImageIO type selector 12, 13,
// 14 or image files; purpose 1 dark, 2 flat, 3 pixel mapping), optionally as
// a given format (its type code in *type). 1 when chosen.
QORIOS_DIALOGS_EXPORT int GetOpenImageFileName(std::vector<std::string>& paths, int typeSelector, int purpose,
                                               int asGivenFormat, int* type, int multiple);
QORIOS_DIALOGS_EXPORT int GetOpenMovieFileName(std::string& path);

}  // namespace lumivex
