// The filter-coefficient library window of the auto stretch dialog: the
// sorted list of entries with the selected one shown, Read, Delete and the
// save of the caller's coefficients under a name, bound to a
// FilterLibrary. The chosen set goes to filterValuesChosen of the library.
#pragma once

#include "qord01/Export.h"

#include "qord01/FilterLibrary.h"
#include "qordcm/qt/QorImageDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class QORD01_EXPORT CDlgAutoStretchFilter : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8043;
    enum : int {
        kList = 2197,
        kSelectedName = 2206,
        kSelectedFilter = 2198,
        kButtonRead = 2199,
        kButtonDelete = 2200,
        kEditName = 2204,
        kCurrentFilter = 2202,
        kButtonSave = 2205,
    };

    explicit CDlgAutoStretchFilter(QWidget* parent = nullptr);
    ~CDlgAutoStretchFilter() override;

    lumivex::dlg::FilterLibrary& Library() noexcept { return library_; }
    void SetAppDataPath(const std::string& folder) { library_.SetAppDataPath(folder); }
    // The caller's current coefficients, before DoModal.
    void SetFilter(const lumivex::dlg::Filter3& filter) { filter_ = filter; }
    void UpdateRegistry(int bSave, const char* section) override;

    void onSelect(int row);
    void onRead();
    void onSave();
    void onDelete();

protected:
    bool OnInitDialog() override;

private:
    void UpdateControl();
    void FillList();

    lumivex::dlg::FilterLibrary library_;
    lumivex::dlg::Filter3 filter_{};
    QListWidget* list_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* selected_ = nullptr;
    QLabel* current_ = nullptr;
    QLineEdit* saveName_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* delete_ = nullptr;
    bool filling_ = false;
};
