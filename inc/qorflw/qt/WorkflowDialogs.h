// The open and save dialogs of the workflow bar: the open dialog lists the
// workflow folder's files, shows the selected one's description and deletes
// and renames files (renaming edits the row in place); the save dialog asks
// for the name and description and refuses empty, forbidden and, unless the
// user agrees, existing names.
#pragma once

#include "qorflw/Export.h"

#include <QDialog>
#include <QString>

#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class QORFLW_EXPORT CDlgOpenWorkFlow : public QDialog {
    Q_OBJECT
public:
    CDlgOpenWorkFlow(const std::string& folder, QWidget* parent = nullptr);
    ~CDlgOpenWorkFlow() override;

    const std::string& Name() const noexcept { return name_; }
    QListWidget* List() const noexcept { return list_; }
    QPlainTextEdit* Description() const noexcept { return description_; }
    QPushButton* DeleteButton() const noexcept { return delete_; }
    QPushButton* RenameButton() const noexcept { return rename_; }
    QPushButton* OpenButton() const noexcept { return ok_; }
    // The in-place editor of a rename; null when none is open.
    QLineEdit* RenameEditor() const noexcept { return editor_; }

    void FillList();
    void OnDelete();
    void OnRename();
    void OnExplore();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelectionChanged();
    void UpdateButtons();
    void EndEdit(bool commit);
    void OnRenameDone();

    std::string folder_;
    std::string name_;
    std::string oldName_;
    std::string oldPath_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* explore_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLineEdit* editor_ = nullptr;
    int editRow_ = -1;
    bool ending_ = false;
};

class QORFLW_EXPORT CDlgSaveWorkFlow : public QDialog {
    Q_OBJECT
public:
    CDlgSaveWorkFlow(const std::string& folder, const std::string& name, const std::string& description,
                     QWidget* parent = nullptr);
    ~CDlgSaveWorkFlow() override;

    const std::string& Name() const noexcept { return name_; }
    const std::string& DescriptionText() const noexcept { return description_; }
    QLineEdit* NameEdit() const noexcept { return nameEdit_; }
    QPlainTextEdit* DescriptionEdit() const noexcept { return descriptionEdit_; }
    void accept() override;

private:
    std::string folder_;
    std::string name_;
    std::string description_;
    QLineEdit* nameEdit_ = nullptr;
    QPlainTextEdit* descriptionEdit_ = nullptr;
};
