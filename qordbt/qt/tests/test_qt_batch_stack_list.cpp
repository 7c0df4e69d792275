// The batch stacking list on the offscreen platform: its columns and tips,
// the row texts, sorting by a header click, and the check marks by the
// check box and by SPACE.
#include "QtTestMain.h"

#include "ImageTestSupport.h"
#include "qordbt/ImageSet.h"
#include "qordbt/qt/BatchStackListView.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace lumivex::bt;

// The members are built in the order written and destroyed in reverse. The model is made from the
// list and the list from the set, so set, list, model and view must keep this order. The view goes
// first at the end, while the model it shows still exists.
struct Fixture {
    CImageSet set{lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane)};
    BatchStackList list{set};
    CBatchStackTableModel model{list};
    CBatchStackListView view;
    Fixture() {
        // The sort flags are static and so outlive one fixture. They are reset before Build and
        // again in the destructor, so a column sorted in one test does not set the row order of
        // the next.
        BatchStackList::ResetSortFlags();
        const double evals[] = {0.2, 0.7, 0.1};
        for (int i = 0; i < 3; ++i) {
            set.AddFile("/nonexistent/f" + std::to_string(i) + ".fts");
            set.GetAt(i).dEval = evals[i];
            // Julian dates one day apart: 2460000.5 is midnight UT on 25 February 2023, the text
            // expected in row 0 of the time column.
            set.GetAt(i).dTime = 2460000.5 + i;
        }
        set.SetRefIdx(1);
        list.Build();
        view.resize(800, 300);
        view.SetListModel(&model);
        view.show();
    }
    ~Fixture() { BatchStackList::ResetSortFlags(); }
    QString Cell(int row, int column) const { return model.data(model.index(row, column), Qt::DisplayRole).toString(); }
};

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot makes a new Fixture, so sorted
// or unchecked rows do not reach the next one.
class QtBatchStackListTests : public QObject {
    Q_OBJECT
private slots:
    void columnsAndRows() {
        Fixture f;
        QCOMPARE(f.model.columnCount(), 8);
        const char* titles[] = {"名前", "時刻 (UT)", "基準", "並進ずれ", "回転ずれ", "評価値", "FWHM", "Sky σ"};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(f.model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(titles[c]));
        QCOMPARE(f.model.headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString::fromUtf8("ここをクリックすると評価値順にソートできます。"));
        QVERIFY(!f.model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(f.model.rowCount(), 3);
        QCOMPARE(f.Cell(0, 1), QString("2023/02/25 00:00:00.00"));
        QCOMPARE(f.Cell(1, 2), QString::fromUtf8("★"));
        QCOMPARE(f.Cell(1, 5), QString("0.70000"));
        QCOMPARE(f.Cell(1, 3), QString("   +0.00,    +0.00"));
        QVERIFY(f.view.font().fixedPitch());
        QCOMPARE(f.model.data(f.model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!f.model.data(f.model.index(0, 1), Qt::CheckStateRole).isValid());
    }

    void headerClickSorts() {
        Fixture f;
        // The signal is emitted directly, so no header geometry is involved. The values 0.2, 0.7,
        // 0.1 become 0.1, 0.2, 0.7, and a second press puts 0.7 on top.
        f.view.horizontalHeader()->sectionClicked(5);  // first press: ascending
        QCOMPARE(f.Cell(0, 5), QString("0.10000"));
        QCOMPARE(f.Cell(2, 5), QString("0.70000"));
        f.view.horizontalHeader()->sectionClicked(5);
        QCOMPARE(f.Cell(0, 5), QString("0.70000"));
        f.view.horizontalHeader()->sectionClicked(3);  // not sortable
        QCOMPARE(f.Cell(0, 5), QString("0.70000"));
    }

    void checkBoxAndSpaceToggle() {
        Fixture f;
        QSignalSpy spy(&f.model, &CBatchStackTableModel::checkChanged);
        f.model.SetFocusState(0, 0);
        // A click in the check box of row 2.
        const QRect cell = f.view.visualRect(f.model.index(2, 0));
        // visualRect gives viewport coordinates, so the click must go to the viewport. Ten pixels
        // from the left edge lands in the check box.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        QCOMPARE(f.set.IsUsed(f.list.ModelIndex(2)), 0);
        QCOMPARE(f.list.CheckedCount(), 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), false);  // not the focused row, source mode
        // SPACE on the current row.
        f.view.setCurrentIndex(f.model.index(0, 3));
        QTest::keyClick(&f.view, Qt::Key_Space);
        QCOMPARE(f.set.IsUsed(f.list.ModelIndex(0)), 0);
        QCOMPARE(f.list.CheckedCount(), 1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(1).toBool(), true);  // the focused row
        // The count goes 3, 2, 1 and back to 2: row 0 is checked again while row 2 stays off.
        QTest::keyClick(&f.view, Qt::Key_Space);
        QCOMPARE(f.list.CheckedCount(), 2);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBatchStackListTests>(argc, argv, "qordbt-qt"); }

#include "test_qt_batch_stack_list.moc"
