// The program's file dialogs: the toolkit's own (non-native) file dialog, so
// that the Help button can be added and the dialog driven in tests.
//
// The toolkit never changes the process's working folder, so nothing needs
// to be put back when a dialog closes.
#pragma once

#include "qorcst/Export.h"
#include "qorcst/FileFilter.h"

#include <QFileDialog>

#include <memory>

namespace lumivex {

// The open dialog filled from a description record.
class QORCST_EXPORT CQorFileDialogCom {
public:
    using tagFileDialogInfo = lumivex::tagFileDialogInfo;

    static constexpr const char* kHelpLabel = "ヘルプ(&H)";

    // Shows the open dialog; TRUE when the user chose. The outputs are
    // cleared first; after a cancel they stay cleared, except the caller's
    // own list.
    static int ShowOpen(tagFileDialogInfo* info);
    // The dialog ShowOpen shows, not yet shown.
    static std::unique_ptr<QFileDialog> CreateOpenDialog(const tagFileDialogInfo& info, QWidget* parent = nullptr);
    // Reads the choice of an accepted dialog into the record.
    static int CollectResults(const QFileDialog& dialog, tagFileDialogInfo& info);
};

// The general file dialog: open or save, the filter in "desc|pat;pat|" form.
class QORCST_EXPORT CQorFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // Flags of the system's dialog that matter here.
    static constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
    static constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x200;
    static constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;

    CQorFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName, std::uint32_t flags,
                   const std::string& filter, QWidget* parent = nullptr);
    ~CQorFileDialog() override;
};

// Adds the Help button to a non-native file dialog; it opens the topic
// context + 0x20000. Null when the dialog has no button box.
QORCST_EXPORT QPushButton* AddHelpButton(QFileDialog& dialog, std::uint32_t helpContext);

}  // namespace lumivex

using lumivex::CQorFileDialog;
using lumivex::CQorFileDialogCom;
