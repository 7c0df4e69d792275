// The Qt faces of the target list, its add dialog and the image chooser.
// Entries, reads, sorting and remembering are the models' (qorthm); these
// controls show the models' entries, let the user pick files through the
// open-file front and keep the list's width to its widest text.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"
#include "qorthm/ComboImage.h"
#include "qorthm/ListTarget.h"

#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CVmManager;

// The list box of images a batch dialog collects.
class QORTHM_DIALOGS_EXPORT CListTarget : public CQorListBox {
    Q_OBJECT

public:
    explicit CListTarget(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CListTarget() override;

    CListTargetModel& Model() noexcept { return model_; }
    const CListTargetModel& Model() const noexcept { return model_; }

    void SetRegKey(const std::string& section) { model_.SetRegKey(section); }
    void SetRegKeyFolderExpand(const std::string& value) { model_.SetRegKeyFolderExpand(value); }

    void CollectImage(const std::vector<CLumivexDocInterface*>& documents);
    void AddImage(CLumivexDocInterface* document);
    void AddFile(const std::string& pathWithTag);
    // Lets the user choose files through the open-file front (purpose 1,
    // several files, the folder kind `kind`) and adds them; a file of no
    // readable type is reported with code 12 and ends the adding with 0.
    // 0 when cancelled.
    int SelectFile(int kind);
    void DeleteFileW();
    void SortByDateHeader();
    void SortByDate();
    int GetCurSel() const { return model_.GetCurSel(); }
    void SetCurSel(int index);

    // The widest text in the list's font plus 5 pixels.
    int HorizontalExtent() const noexcept { return extent_; }
    // Shows the model's entries and selection again.
    void Refresh();

private:
    std::shared_ptr<CVmManager> manager_;
    CListTargetModel model_;
    int extent_ = 0;
};

// "対象画像の追加": offers the entries of a source list for one to be
// picked; the caller moves the chosen entry into its own list.
class QORTHM_DIALOGS_EXPORT CDlgAddList : public CQorDialog {
    Q_OBJECT

public:
    static constexpr unsigned kTemplateId = 6002;
    static constexpr int kListId = 1200;

    CDlgAddList(const std::shared_ptr<CVmManager>& manager, CListTarget* source);
    // Without a source list there is nothing to offer: the list stays empty.
    CDlgAddList(const std::shared_ptr<CVmManager>& manager, QWidget* parent);
    ~CDlgAddList() override;

    int GetCurSel() const noexcept { return index_; }
    void GetSelectedItem(int* index, CLumivexDocInterface** document, std::string* text) const;
    CListTarget* List() noexcept { return list_; }

    void accept() override;

protected:
    bool event(QEvent* event) override;

private:
    void Build();
    CListTarget* list_ = nullptr;
    CListTarget* source_ = nullptr;
    int index_ = -1;
    CLumivexDocInterface* document_ = nullptr;
    std::string text_;
};

// The drop-down list in which processing and calibration dialogs pick a
// second image.
class QORTHM_DIALOGS_EXPORT CComboImage : public CQorComboBox {
    Q_OBJECT

public:
    explicit CComboImage(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CComboImage() override;

    CComboImageModel& Model() noexcept { return model_; }
    const CComboImageModel& Model() const noexcept { return model_; }

    void SetRegKey(const std::string& section) { model_.SetRegKey(section); }
    void SetRegKeyFolderExpand(const std::string& value) { model_.SetRegKeyFolderExpand(value); }

    void CollectImage(const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select);
    void CollectImage(int kind, const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select);
    int SetNextSel(CLumivexDocInterface* document);
    void DeleteImage(CLumivexDocInterface* document);
    void AddFile(const std::string& pathWithTag);
    // One file through the open-file front (purpose 1, the folder kind
    // `kind`); 1 when one was chosen and added, 0 when cancelled.
    int SelectFile(int kind);
    void UpdateReg(const std::string& prefix, int write);
    int GetSelectedInfo(std::string& name, std::string& line1, std::string& line2, std::string& line3);
    // Widens the drop-down to the widest entry (plus 6 pixels) when that is
    // wider than the box.
    void SetMaxWidth();
    // The drop-down's width as SetMaxWidth left it.
    int DropDownWidth() const;
    void Refresh();

private:
    std::shared_ptr<CVmManager> manager_;
    CComboImageModel model_;
};
