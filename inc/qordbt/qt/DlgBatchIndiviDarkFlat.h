// "個別ダーク/フラット補正：バッチ": the batch dialog that calibrates each
// listed light with its own dark and flat, over IndividualDarkFlatBatch: a
// table list box of rows (image, dark, flat, output name) filled from the
// folder file list box by the copy button, a double click, typing in the
// cell edit or dragging a file name onto a cell.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/IndividualDarkFlatBatch.h"
#include "qordbt/qt/FileListBox.h"
#include "qordbt/qt/TableBox.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace lumivex::bt {

class QORDBT_EXPORT CDlgBatchIndiviDarkFlat : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 11006;
    enum : int {
        kLstFiles = 1601,
        kEdtDir = 1603,
        kBtnDir = 1604,
        kBtnCopy = 1605,
        kTable = 1610,
        kEdtPath = 1612,
        kChkProtect = 1613,
        kRdSaveOnly = 1615,
        kBtnClear = 1618,
    };

    explicit CDlgBatchIndiviDarkFlat(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgBatchIndiviDarkFlat() override;

    void SetPreviewBKColor(std::uint32_t colour) { model_.Frame().SetPreviewBKColor(colour); }
    IndividualDarkFlatBatch& Model() noexcept { return model_; }
    CTableBox* Table() const noexcept { return view_; }
    CFileListBox* FileList() const noexcept { return files_; }

    void OnCopy();
    void OnClear();
    void OnPathEdited(const QString& text);
    void OnFolderChanged();

    void OnOK() override;
    void OnCancel() override;
    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetRunning(bool running);
    // Puts each column heading over its column of the table.
    void PlaceHeadings();
    void ShowCell();

    std::shared_ptr<CVmManager> manager_;
    IndividualDarkFlatBatch model_;
    CFileListBox* files_ = nullptr;
    CTableBox* view_ = nullptr;
    QLineEdit* dir_ = nullptr;
    QLineEdit* path_ = nullptr;
    QCheckBox* protect_ = nullptr;
    std::vector<QRadioButton*> methods_;
    std::vector<QWidget*> locked_;
    QWidget* headingRow_ = nullptr;
    std::vector<QWidget*> headings_;
    bool filling_ = false;
};

}  // namespace lumivex::bt
