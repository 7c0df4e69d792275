// CQorDialog, the base of every dialog of the program, and CQorDialogBar,
// the themed panel of dock bars.
//
// A dialog takes its colour scheme when it is made and keeps it. Each time
// it is about to be shown it runs OnInitDialog, which restores its settings
// (UpdateRegistry with save 0); each time it is hidden (accepted, rejected,
// closed) it runs OnDestroy, which saves them (save 1) while the window
// still exists. A derived dialog overrides UpdateRegistry, calls the base
// with its own section ("Dialog\" and its name), which restores or saves the
// value "Position" (the frame's top-left, "%d,%d"), and then reads or writes
// its fields with UpdateReg.
//
// A dialog that ends itself while it is set up (OnInitDialog refused the
// run) is never shown: its end is carried out once the set-up returned, and
// a modal run returns at once. A shown dialog lies wholly inside the
// available area of its screen (the restored or the parent-centred
// position is moved in, a dialog larger than the area is made smaller).
#pragma once

#include "qorcst/Export.h"
#include "qorcst/SameValue.h"
#include "qorcst/Theme.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorreg/Registry.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QDialogButtonBox;
class QPushButton;

namespace lumivex {

class ImageParameters;

// Gives every label of the window whose text marks a mnemonic ("半径(&R)")
// the control that follows it as its buddy, so that the letter shows
// underlined and Alt with it moves there; a label with nothing to move to
// shows its text without the mark. Labels with a buddy are left alone.
QORCST_EXPORT void LinkLabelBuddies(QWidget* window);

class QORCST_EXPORT CQorDialog : public QDialog, public CQorDialogBase {
    Q_OBJECT
public:
    // Control ids of the standard buttons.
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDHELP = 57670;

    explicit CQorDialog(unsigned templateId = 0, QWidget* parent = nullptr);
    ~CQorDialog() override;

    void setVisible(bool visible) override;
    void done(int result) override;

    // Restores (bSave 0) or saves (bSave != 0) the settings; with a null
    // section nothing happens, otherwise the window position is read from or
    // written to "Position" of the section.
    virtual void UpdateRegistry(int bSave, const char* section);
    // The same; on restore an unusable position centres the dialog on the
    // reference window's monitor.
    void UpdateRegistry(int bSave, const char* section, QWidget* reference);
    // Takes the dialog's state from the parameters of a history step; the
    // base does nothing.
    virtual void SetImageParameters(const ImageParameters* params);

    unsigned TemplateId() const noexcept { return m_templateId; }
    // The Help button opens this context's topic (context + 0x20000); the
    // template's id unless set.
    void SetHelpContext(std::uint32_t context) noexcept { m_helpContext = context; }
    std::uint32_t HelpContext() const noexcept { return m_helpContext; }

    // OK ("OK", id 1), Cancel ("キャンセル", id 2) and optionally Help
    // ("ヘルプ(&H)", id 57670), wired to accept, reject and the help topic.
    QDialogButtonBox* CreateButtonBox(bool withHelp);
    // The child widget with the control id, or null.
    QWidget* GetDlgItem(int id) const;

    static int UpdateReg(std::string section, std::string name, int def, int& value, CRegistry::DATATYPE type,
                         int bSave);
    static int UpdateReg(std::string section, std::string name, double def, double& value, int bSave);
    static int UpdateReg(std::string section, std::string name, std::string def, std::string& value, int bSave);

    static int SameValue(const double* v, int n) noexcept { return lumivex::SameValue(v, n); }
    static int SameValue(const float* v, int n) noexcept { return lumivex::SameValue(v, n); }
    static int SameValue(const int* v, int n) noexcept { return lumivex::SameValue(v, n); }

protected:
    // Runs before each showing, when the controls exist; the base restores
    // the settings. The result tells whether the first control takes the
    // focus (a derived dialog that set the focus itself returns false).
    virtual bool OnInitDialog();
    // Runs at each hiding, while the window exists; the base saves the settings.
    virtual void OnDestroy();
    // Themes the OK, Cancel and Help buttons present; the number themed.
    int AttachControls();
    void ShowHelp() const;

    bool event(QEvent* e) override;

    CZylCtrlInfo m_ctrlInfo;

private:
    // The first position: centred on the parent's window (or the screen)
    // unless placed before, then moved inside the screen's available area.
    void PlaceOnScreen();

    unsigned m_templateId;
    std::uint32_t m_helpContext;
    bool m_open = false;
    bool m_initialising = false;
    std::optional<int> m_endedInInit;
};

// A plain themed panel for dock widgets.
class QORCST_EXPORT CQorDialogBar : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CQorDialogBar(QWidget* parent = nullptr);
    ~CQorDialogBar() override;

protected:
    bool event(QEvent* e) override;
};

}  // namespace lumivex

using lumivex::CQorDialog;
using lumivex::CQorDialogBar;
