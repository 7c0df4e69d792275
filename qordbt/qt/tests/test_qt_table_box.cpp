// The table list box and the folder file list box on the offscreen
// platform: the current cell and the grid painted in both colour schemes,
// keys through the widget with the system clipboard, and a file dragged out
// of the file list dropped onto a table cell.
#include "QtTestMain.h"

#include "qordbt/qt/FileListBox.h"
#include "qordbt/qt/TableBox.h"
#include "qorreg/Registry.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumivex::bt;
using lumivex::CRegistry;

namespace {

void Scheme(int value) { QVERIFY(CRegistry::Write("General", "ColorScheme", value, CRegistry::TYPE_INT) == 1); }

// A pixel inside cell (row, column) away from its text.
QRgb CellPixel(const QImage& image, const CTableBox& box, int row, int column) {
    const int w = box.GetColumnWidth(), h = box.ItemHeight();
    return image.pixel((column + 1) * w - 5, (row + 1) * h - 3) & 0xFFFFFF;
}

// Drops data at a point of the table: the drag enters first, which makes
// the table the drag's target, then the drop; true when it was taken.
bool DropAt(CTableBox& table, const QPoint& at, const QMimeData* data) {
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

class QtTableBoxTests : public QObject {
    Q_OBJECT
private slots:
    void paintsTheCurrentCellAndTheGrid() {
        for (const int scheme : {0, 1}) {
            Scheme(scheme);
            CTableBox box;
            box.resize(400, 200);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QCOMPARE(box.GetColorScheme(), scheme);
            QVERIFY(box.count() > box.viewport()->height() / box.ItemHeight());  // blank rows fill the view
            (void)box.InsertString(1, 2, "/frames/dark_01.fts", 1);
            const int stored = box.Table().GetCount();
            const QImage image = box.viewport()->grab().toImage();
            QCOMPARE(box.Table().GetCount(), stored);  // drawing the blank rows stores nothing
            const QPalette& pal = box.palette();
            const QRgb background = scheme == 0 ? 0x282828 : (pal.color(QPalette::Base).rgb() & 0xFFFFFF);
            const QRgb grid = scheme == 0 ? 0x404040 : (pal.color(QPalette::Text).rgb() & 0xFFFFFF);
            QCOMPARE(CellPixel(image, box, 1, 2), pal.color(QPalette::Highlight).rgb() & 0xFFFFFF);
            QCOMPARE(CellPixel(image, box, 0, 0), background);
            QCOMPARE(CellPixel(image, box, 1, 1), background);
            const int h = box.ItemHeight(), w = box.GetColumnWidth();
            QCOMPARE(image.pixel(w, h + h / 2) & 0xFFFFFF, grid);      // a column line
            QCOMPARE(image.pixel(w / 2, 2 * h - 1) & 0xFFFFFF, grid);  // a row line
            // The cell shows the name and leaves the folder out: the text's
            // pixels lie in the cell's first few name widths.
            bool textSeen = false;
            for (int x = 2 * w + 3; x < 2 * w + 3 + box.fontMetrics().horizontalAdvance("dark_01.fts"); ++x)
                for (int y = h + 2; y < 2 * h - 2; ++y)
                    if ((image.pixel(x, y) & 0xFFFFFF) != (pal.color(QPalette::Highlight).rgb() & 0xFFFFFF))
                        textSeen = true;
            QVERIFY(textSeen);
        }
        Scheme(0);
    }

    void keysMoveEditAndUseTheClipboard() {
        CTableBox box;
        box.resize(400, 120);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy changes(&box, &CTableBox::selChange);
        (void)box.InsertString(0, 0, "/lights/m42.fts", 1);
        QApplication::clipboard()->setText("untouched");
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("/lights/m42.fts"));
        QTest::keyClick(&box, Qt::Key_Right);
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.Table().CurRow(), 1);
        QCOMPARE(box.Table().CurColumn(), 1);
        QCOMPARE(box.currentRow(), 1);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(box.GetString(1, 1)), QString("/lights/m42.fts"));
        QApplication::clipboard()->setText("kept");
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(box.GetString(1, 1)), QString());
        QCOMPARE(QApplication::clipboard()->text(), QString("kept"));
        QVERIFY(changes.count() >= 4);

        // Down past the last item leaves no list row selected.
        const int items = box.count();
        for (int i = 0; i < items + 2; ++i) QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.Table().CurRow(), items);
        QVERIFY(box.selectedItems().isEmpty());
        QTest::keyClick(&box, Qt::Key_Delete);
        QVERIFY(box.count() > items);
    }

    void fileDraggedOutOfTheListDropsOntoACell() {
        QTemporaryDir dir;
        for (const char* name : {"m1.fts", "m2.FTS", "notes.txt"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QVERIFY(QDir(dir.path()).mkdir("sub.fts"));
        CFileListBox files;
        files.Ext("fts", false, false);
        QCOMPARE(files.Dir(dir.path().toStdString()), 2);
        QCOMPARE(files.count(), 2);
        CTableBox table;
        table.resize(400, 200);
        files.show();
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QVERIFY(!files.DragData());  // nothing selected yet

        QListWidgetItem* m2 = files.item(1);
        QCOMPARE(m2->text(), QString("m2.FTS"));
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(m2).center());
        std::unique_ptr<QMimeData> data = files.DragData();
        QVERIFY(data);
        const QString path = dir.path() + "/m2.FTS";
        QCOMPARE(data->text(), path);
        QCOMPARE(data->urls().value(0).toLocalFile(), path);

        // Dropped on row 2, column 1; a file URL alone does as well.
        const int h = table.ItemHeight(), w = table.GetColumnWidth();
        QVERIFY(DropAt(table, QPoint(w + w / 2, 2 * h + h / 2), data.get()));
        QCOMPARE(QString::fromStdString(table.GetString(2, 1)), path);
        QCOMPARE(table.Table().CurRow(), 2);
        QCOMPARE(table.Table().CurColumn(), 1);
        QMimeData url;
        url.setUrls({QUrl::fromLocalFile(dir.path() + "/m1.fts")});
        QVERIFY(DropAt(table, QPoint(5, 3 * h + 2), &url));
        QCOMPARE(QString::fromStdString(table.GetString(3, 0)), dir.path() + "/m1.fts");
        QCOMPARE(QString::fromStdString(table.GetString(3, 3)), dir.path() + "/m1.fts");

        // Data without text changes nothing.
        QMimeData other;
        other.setData("application/x-other", "1");
        QVERIFY(!DropAt(table, QPoint(5, 4 * h + 2), &other));
        QCOMPARE(QString::fromStdString(table.GetString(4, 0)), QString());

        // Listing the empty name empties the list and keeps the folder.
        QCOMPARE(files.Dir(""), 0);
        QCOMPARE(files.count(), 0);
        QCOMPARE(QString::fromStdString(files.List().Folder()), dir.path() + "/");
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtTableBoxTests>(argc, argv, "qordbt-tbl"); }

#include "test_qt_table_box.moc"
