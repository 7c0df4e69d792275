/*
 * Lets the user choose a folder with Qt's own file dialog, optionally kept below a root folder and
 * with a prompt above and a status line below. Accepts applies the same test to the starting
 * folder and to the final choice. An empty string means cancelled or not acceptable.
 */
#include "qordcm/qt/FolderBrowser.h"

#include "qordcm/FolderTree.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <filesystem>
#include <vector>

namespace lumivex {

QFileDialog* CFolderBrowser::current_ = nullptr;

namespace {

// Puts the widget on a new first row of the dialog's grid.
void PutOnTop(QGridLayout* grid, QWidget* widget) {
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    // A grid layout cannot insert a row, so the items are taken out and put back one row lower: an
    // item at row 0 returns at row 1. Each position is read before takeAt, which forgets it.
    std::vector<Placed> items;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(0);
        items.push_back(p);
    }
    grid->addWidget(widget, 0, 0, 1, -1);
    for (const Placed& p : items) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
}

}  // namespace

bool CFolderBrowser::Accepts(const std::string& path, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return false;
    // An empty root sets no limit, so any existing directory passes.
    if (root.empty()) return true;
    const fs::path p = fs::weakly_canonical(path, ec), r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    auto pi = p.begin();
    // Compares whole path parts, not characters: with root /data, /data/a passes but /database
    // does not.
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
        if (ri->empty()) continue;  // the trailing separator's empty part
        if (pi == p.end() || *pi != *ri) return false;
    }
    return true;
}

std::string CFolderBrowser::BrowseForFolder(QWidget* owner, std::string start, std::string root, std::string prompt,
                                            unsigned flags) {
    QFileDialog dialog(owner);
    // The native dialog has no Qt grid layout to which the labels could be added.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setWindowTitle(QString::fromUtf8("フォルダの選択"));
    // An unsuitable start falls back to the root; if that is empty too, Qt picks the directory.
    const std::string from = Accepts(start, root) ? start : root;
    if (!from.empty()) dialog.setDirectory(QString::fromStdString(from));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!prompt.empty() && grid) {
        auto* text = new QLabel(QString::fromStdString(prompt), &dialog);
        text->setObjectName("BrowsePrompt");
        text->setTextFormat(Qt::PlainText);
        PutOnTop(grid, text);
    }
    if ((flags & kStatusText) && grid) {
        auto* status = new QLabel(&dialog);
        status->setObjectName("BrowseStatus");
        status->setTextFormat(Qt::PlainText);
        grid->addWidget(status, grid->rowCount(), 0, 1, -1);
        auto show = [status, &dialog](const QString& path) {
            const std::string p = path.toStdString();
            if (p.empty()) return;
            const int width = status->fontMetrics().horizontalAdvance(path);
            status->setText(QString::fromStdString(ShortenFolderStatus(p, width, dialog.width())));
        };
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, show);
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, show);
    }
    // Points to the dialog only while exec runs, since the object lives on this stack frame.
    current_ = &dialog;
    const int ok = dialog.exec();
    current_ = nullptr;
    if (ok != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    const std::string chosen = dialog.selectedFiles().first().toStdString();
    // The user can navigate outside the root, so the choice is tested again.
    return Accepts(chosen, root) ? chosen : std::string();
}

}  // namespace lumivex
