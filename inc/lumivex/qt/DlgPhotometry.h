// The photometry window ("光度測定"): the target of the clicks, the object's
// magnitude and position line, the lists of the stars to exclude and of the
// standard stars with their exposure times, and the report. It is a
// modeless tool window over the photometry tool's three sets; the tool
// (PhotometryWindowTool) binds the clicked document and refreshes it.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/ModeTools.h"
#include "qorcst/qt/QorDialog.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class CComboImage;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class CLumivexDoc;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgPhotometry : public CQorDialog {
    Q_OBJECT
public:
    explicit CDlgPhotometry(CPrcPhotometry& tool, QWidget* parent = nullptr);

    // Part 0 object, 1 stars to exclude, 2 standard stars, 3 all; with
    // readExposure the bound windows' EXPTIME cards are taken first.
    void Refresh(int part, bool readExposure);
    void SetObjectDocument(const CLumivexDoc* doc) { objectDoc_ = doc; }
    void SetStandardDocument(const CLumivexDoc* doc) { standardDoc_ = doc; }
    const CLumivexDoc* ObjectDocument() const noexcept { return objectDoc_; }
    const CLumivexDoc* StandardDocument() const noexcept { return standardDoc_; }
    // The window the object's (or the standard stars') chooser shows; null
    // when none is open.
    const CLumivexDoc* ShownDocument(bool standard) const;
    // Binds a clicked window to the current target's window: when the
    // chooser shows another window and that target has marks, asks before
    // they go; false when declined. The window's frame is activated.
    bool SetTargetDocument(const CLumivexDoc* doc);
    // Forgets the measurements and the binding of a closing document; the
    // choosers list the other windows and name the new bound ones.
    void OnCloseDocument(const CLumivexDoc* doc);
    // The window choosers of the object and of the standard stars: the open
    // windows, the bound one selected, its file name as the tooltip.
    QComboBox* ObjectChooser() const noexcept;
    QComboBox* StandardChooser() const noexcept;
    // The open documents the choosers list; the program's document list
    // unless a test gives them.
    std::function<std::vector<CLumivexDoc*>()> documents;
    // Writes the report; false (with a message) when it could not be written.
    bool WriteReport(const std::string& path, bool quiet = false);

    double ObjectMagnitude() const noexcept { return magnitude_; }
    QString ObjectLine() const;
    QString MagnitudeText() const;
    QListWidget* ExcludeList() const noexcept { return exclude_; }
    QListWidget* StandardList() const noexcept { return standard_; }
    void SetExposures(double object, double standard);
    // The window's questions: true for Yes (or OK). A message box unless a
    // test answers.
    bool Ask(const char* question, bool okCancel);
    std::function<bool(const std::string&)> answer;
    // Runs the window's modal dialogs (details, settings, magnitude): true
    // for OK. exec() unless a test runs them.
    std::function<bool(QDialog&)> runModal;
    QPushButton* SettingsButton() const noexcept { return settings_; }
    QPushButton* DetailButton(int target) const noexcept { return detail_[target]; }
    QPushButton* MagnitudeButton() const noexcept { return standardMagnitude_; }
    // A document that holds measurements asks before it closes.
    bool QueryCloseDocument(const CLumivexDoc* doc);
    // Closing the window asks before the measurements go.
    void reject() override;

private:
    void Refill(CComboImage* chooser, const CLumivexDoc* bound);
    void UpdateTips();
    void OnSelChangeWindow(bool standard);
    // The object's and exclude sets, or the standard set: whether they hold
    // marks, the question before another window takes them, their emptying.
    bool HasMarks(bool standard) const;
    static const char* OtherWindowQuestion(bool standard);
    void ForgetMarks(bool standard);
    std::vector<CLumivexDoc*> OpenDocuments() const;
    void UpdateResult();
    void UpdateControls();
    void OnTarget(int target);
    void OnDelete(int target, bool all);
    void OnStandardMagnitude();
    void OnSettings();
    void OnDetail(int target);
    bool RunModal(QDialog& dialog);
    void OnTextOutput();
    void OnListSelection(int target);
    double Exposure(const QLineEdit* edit) const;

    CPrcPhotometry& tool_;
    const CLumivexDoc* objectDoc_ = nullptr;
    const CLumivexDoc* standardDoc_ = nullptr;
    // The document whose close is being handled: the choosers leave it out.
    const CLumivexDoc* closing_ = nullptr;
    CComboImage* objectWindow_ = nullptr;
    CComboImage* standardWindow_ = nullptr;
    double magnitude_ = kNoMagnitude;
    int reportCounter_ = 1;
    QButtonGroup* target_ = nullptr;
    QLabel* magnitudeLabel_ = nullptr;
    QLabel* objectLine_ = nullptr;
    QLineEdit* objectExposure_ = nullptr;
    QLineEdit* standardExposure_ = nullptr;
    QListWidget* exclude_ = nullptr;
    QListWidget* standard_ = nullptr;
    QPushButton *excludeDelete_ = nullptr, *excludeDeleteAll_ = nullptr;
    QPushButton *standardMagnitude_ = nullptr, *standardDelete_ = nullptr, *standardDeleteAll_ = nullptr;
    QPushButton* textOutput_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* detail_[3]{};
};

// The photometry tool of the program with its window: Show binds the
// document to both windows and shows the window; a click binds its
// document to the current target's window.
class LUMIVEX_DOCUMENT_EXPORT PhotometryWindowTool : public CPrcPhotometry {
public:
    PhotometryWindowTool();
    ~PhotometryWindowTool() override;
    void Start() override;
    void Show(const CLumivexDoc* doc) override;
    void Hide();
    bool IsVisible() const;
    void OnCloseDocument(const CLumivexDoc* doc) override;
    bool QueryCloseDocument(const CLumivexDoc* doc) const;
    // A document opened: the visible window refreshes all its parts
    // without reading the exposure times.
    void RefreshImageLists();
    CDlgPhotometry* Window() const noexcept { return dialog_.data(); }
    void SetParentWidget(QWidget* parent) noexcept { parent_ = parent; }

protected:
    bool AcceptTarget(int target, CDocView* view) override;
    void RefreshPart(int target) override;

private:
    QWidget* parent_ = nullptr;
    QPointer<CDlgPhotometry> dialog_;  // a child of the main window, or owned here
    const CLumivexDoc* clicked_ = nullptr;
};

}  // namespace lumivex
