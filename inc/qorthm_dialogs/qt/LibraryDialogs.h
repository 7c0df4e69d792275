// The calibration libraries' dialogs: the dark library with its entry
// editor, and the pixel-mapping library (also configured as the flat
// library) with its entry editor. Thin themed faces over the models of
// LibraryDialogModels.h; the list uses the system's fixed-pitch font.
//
// Questions and messages go through a LibraryAsker (message boxes unless a
// caller sets another), files are chosen through the open-file front
// CFileDlgEx.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorthm/LibraryDialogModels.h"

#include "qorcst/qt/QorDialog.h"

#include <memory>
#include <string>

class CVmManager;
class QLabel;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QPushButton;

namespace lumivex {

class CDeltaSpin;

// The message boxes of the dialog (OK/Cancel questions, OK messages
// without an icon).
QORTHM_DIALOGS_EXPORT LibraryAsker MessageBoxAsker(QWidget* parent);

class QORTHM_DIALOGS_EXPORT CDlgDarkLibraryEdit : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 6004;
    CDlgDarkLibraryEdit(std::shared_ptr<CVmManager> manager, CDarkItem* item, QWidget* parent = nullptr);
    ~CDlgDarkLibraryEdit() override;

    void SetAsker(LibraryAsker asker) { asker_ = std::move(asker); }
    DarkLibraryEditModel& Model() noexcept { return model_; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;
    // "参照(&R)...": the open-file front, then the file's header data.
    void OnBtnRef();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void Show();
    void Take();

    std::shared_ptr<CVmManager> manager_;
    DarkLibraryEditModel model_;
    LibraryAsker asker_;
    QLabel* folder_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLineEdit* modelEdit_ = nullptr;
    QLineEdit* exposure_ = nullptr;
    QLineEdit* temperature_ = nullptr;
};

// The dark library dialog; after its OK the caller writes the library's list
// and, when that fails, shows the library's WriteFailureText (the library
// commands' box).
class QORTHM_DIALOGS_EXPORT CDlgDarkLibrary : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 6003;
    static constexpr int kList = 1300;

    CDlgDarkLibrary(std::shared_ptr<CVmManager> manager, CPrcDarkLibrary* library, QWidget* parent = nullptr);
    ~CDlgDarkLibrary() override;

    void SetAsker(LibraryAsker asker) { asker_ = std::move(asker); }
    DarkLibraryModel& Model() noexcept { return model_; }
    QListWidget* List() const noexcept { return list_; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    void OnBtnEdit();
    void OnBtnNew();
    void OnBtnDel();
    void OnBtnUp();
    void OnBtnDown();
    void OnBtnAddFile();
    void OnBnClickedDlbBtnDeleteAll();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Runs the entry editor modally (tests answer it in place).
    virtual int RunEditor(CDlgDarkLibraryEdit& editor);

private:
    void Refill();
    void UpdateStatus();
    void ShowValues();
    void TakeValues();
    void OnDeltaposSpin(int spinId, int delta, bool shift);

    std::shared_ptr<CVmManager> manager_;
    DarkLibraryModel model_;
    LibraryAsker asker_;
    QListWidget* list_ = nullptr;
    QLineEdit* expRange_ = nullptr;
    QLineEdit* tempRange_ = nullptr;
    QLineEdit* noiseTwice_ = nullptr;
    QCheckBox* interpolate_ = nullptr;
    bool filling_ = false;
};

class QORTHM_DIALOGS_EXPORT CDlgPixelMappingLibraryEdit : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 6007;
    CDlgPixelMappingLibraryEdit(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgPixelMappingLibraryEdit() override;

    std::string strFilePath;
    std::string strComment;
    std::string strTitle;
    int nHelpId = -1;
    int nDirType = 3;
    std::string strThumbSection;

    void accept() override;
    void OnBtnAddFile();

protected:
    bool OnInitDialog() override;

private:
    std::shared_ptr<CVmManager> manager_;
    QLineEdit* path_ = nullptr;
    QLineEdit* comment_ = nullptr;
};

class QORTHM_DIALOGS_EXPORT CDlgPixelMappingLibrary : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 6008;
    static constexpr int kList = 2404;

    CDlgPixelMappingLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library, QWidget* parent = nullptr);
    ~CDlgPixelMappingLibrary() override;

    void SetSelectMode(int select) { model_.SetSelectMode(select); }
    std::string GetSelectedFilePath() const { return model_.GetSelectedFilePath(); }
    void SetAsker(LibraryAsker asker) { asker_ = std::move(asker); }
    PixelMappingLibraryModel& Model() noexcept { return model_; }
    QListWidget* List() const noexcept { return list_; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    // "追加(&A)...": the entry editor, then the file's header data.
    virtual void OnBtnNew();
    void OnBtnDel();
    void OnBtnUp();
    void OnBtnDown();
    void OnBnClickedDlbBtnDeleteAll();

protected:
    CDlgPixelMappingLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library, LibraryDialogConfig config,
                            QWidget* parent);
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Runs the entry editor modally (tests answer it in place).
    virtual int RunEditor(CDlgPixelMappingLibraryEdit& editor);

private:
    void Build();
    void Refill();
    void UpdateStatus();

    std::shared_ptr<CVmManager> manager_;
    PixelMappingLibraryModel model_;
    LibraryAsker asker_;
    QListWidget* list_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool filling_ = false;
};

class QORTHM_DIALOGS_EXPORT CDlgFlatLibrary : public CDlgPixelMappingLibrary {
    Q_OBJECT
public:
    CDlgFlatLibrary(std::shared_ptr<CVmManager> manager, CPrcLibrary* library, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};

}  // namespace lumivex

using lumivex::CDlgDarkLibrary;
using lumivex::CDlgDarkLibraryEdit;
using lumivex::CDlgFlatLibrary;
using lumivex::CDlgPixelMappingLibrary;
using lumivex::CDlgPixelMappingLibraryEdit;
