// The folder file list box: the files of one folder that match an extension
// (FolderFileList), optionally only the images the program can open; a
// file's full path is dragged out of the list as text and as a file URL.
#pragma once

#include "qordbt/Export.h"

#include "qorcst/qt/QorControls.h"
#include "qordbt/FolderFileList.h"

#include <memory>
#include <string>

class QMimeData;

namespace lumivex::bt {

class QORDBT_EXPORT CFileListBox : public lumivex::CQorListBox {
    Q_OBJECT
public:
    explicit CFileListBox(QWidget* parent = nullptr);

    void Ext(const std::string& extension, bool imageCheck, bool relist);
    // Lists the folder; the number of matching files (see FolderFileList).
    int Dir(const std::string& folder);
    // The folder and the name of item index.
    std::string GetFileName(int index) const { return list_.GetFileName(index); }
    const FolderFileList& List() const noexcept { return list_; }

    // The selected file's path as dragged data: text/plain and
    // text/uri-list; null when no item is selected.
    std::unique_ptr<QMimeData> DragData() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    FolderFileList list_;
    bool dragPending_ = false;
    QPoint pressAt_;
};

}  // namespace lumivex::bt
