/*
 * Presents a directory list in a combo box, with list_ as the master copy and the widget rebuilt
 * from it by Show(). User choices flow back through the activated signal; saving and browsing
 * first copy the current index into list_ and redraw afterwards.
 */
#include "qordbt/qt/ComboDirectory.h"

#include "qorios/ZylImageIO.h"

#include <QFileDialog>
#include <QSignalBlocker>

namespace lumivex::bt {

CComboDirectory::CComboDirectory(QWidget* parent) : CQorComboBox(parent) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    // A cancelled dialog yields an empty string, the same result SelectDirectory() uses when no
    // chooser is set.
    chooser_ = [](QWidget* owner, const std::string& start) {
        return QFileDialog::getExistingDirectory(owner, QString::fromUtf8("保存先のフォルダを選択してください。"),
                                                 QString::fromStdString(start))
            .toStdString();
    };
    // A choice in the list selects that entry.
    connect(this, &QComboBox::activated, this, [this](int index) { list_.SetCurSel(index); });
}

CComboDirectory::~CComboDirectory() = default;

void CComboDirectory::Show() {
    // Without the blocker, clear() and setCurrentIndex() would report index changes to listeners
    // while the rows are only half rebuilt.
    const QSignalBlocker block(this);
    clear();
    for (const auto& e : list_.Entries()) addItem(QString::fromStdString(e.dir));
    setCurrentIndex(list_.GetCurSel());
    setToolTip(QString::fromStdString(list_.GetDirName()));
}

void CComboDirectory::UpdateReg(const std::string& section, const std::string& key, int save) {
    // activated fires only on user action, so an index set by code reaches list_ here.
    list_.SetCurSel(currentIndex());
    list_.UpdateReg(section, key, save);
    Show();
}

void CComboDirectory::SelectDirectory() {
    list_.SetCurSel(currentIndex());
    const std::string documents = CZylImageIO::GetMyDocumentPath();
    const std::string chosen = chooser_ ? chooser_(this, list_.BrowseStart(documents)) : std::string();
    list_.Browsed(chosen, documents);
    Show();
}

void CComboDirectory::AddDirectory(const std::string& dir) {
    list_.AddDirectory(dir);
    Show();
}

void CComboDirectory::SortForDefault() {
    list_.SortForDefault();
    Show();
}

std::string CComboDirectory::GetDirName() const {
    // The visible row wins over the selection in list_; with no row, or one beyond the list, list_
    // decides.
    const int index = currentIndex();
    if (index >= 0 && index < list_.GetCount()) return list_.At(index).dir;
    return list_.GetDirName();
}

}  // namespace lumivex::bt
