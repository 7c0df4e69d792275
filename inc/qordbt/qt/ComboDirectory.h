// The output-folder combo box of the batch dialogs: a drop-down list over
// RecentDirList (the five recent folders, most recent first) with browsing
// for another folder. The owner loads and saves it from its UpdateRegistry
// and asks it for the chosen folder with GetDirName.
#pragma once

#include "qordbt/Export.h"

#include "qorcst/qt/QorControls.h"
#include "qordbt/RecentDirList.h"

#include <functional>
#include <string>

namespace lumivex::bt {

class QORDBT_EXPORT CComboDirectory : public lumivex::CQorComboBox {
    Q_OBJECT
public:
    // The folder chooser: the owner window and the start folder in, the
    // chosen folder out ("" when cancelled).
    using Chooser = std::function<std::string(QWidget* owner, const std::string& start)>;

    explicit CComboDirectory(QWidget* parent = nullptr);
    ~CComboDirectory() override;

    // By default QFileDialog::getExistingDirectory.
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    void UpdateReg(const std::string& section, const std::string& key, int save);
    void SelectDirectory();
    void AddDirectory(const std::string& dir);
    void SortForDefault();
    std::string GetDirName() const;
    const RecentDirList& List() const { return list_; }

private:
    // The items shown again from the list, with its selection.
    void Show();
    RecentDirList list_;
    Chooser chooser_;
};

}  // namespace lumivex::bt
