// The themed controls and the custom controls on the offscreen platform:
// the header's disabled columns, the target list's rows and row header, the
// lists' disabled looks, one dialog of every styled control in the dark
// scheme, and the custom controls' reports.
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTest>

#include "QtTestMain.h"
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>

using namespace lumivex;

namespace {

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// Counts the pixels of `r` that are exactly `c`; alpha plays no part, since rgb() is opaque on
// both sides. Smoothed glyph edges are blends and so don't count, which is why the callers draw
// solid blocks and ask for a minimum rather than an exact number.
int CountColour(const QImage& img, const QRect& r, const QColor& c) {
    int n = 0;
    // Clipping keeps pixelColor inside the image. A rectangle wholly outside it becomes empty and
    // the count is 0, so a check for 0 means something only beside one that finds pixels in the
    // same picture.
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (img.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
}

// Renders the widget with its children in its own coordinates, (0, 0) at its top left. RGB32 has
// no alpha to differ, so two grabs can be compared whole with == as well as pixel by pixel.
QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Delivers one event straight to `w` and returns when it has been handled, so the caller can check
// the result on the next line. `at` is local to `w`. `buttons` is the state after the event: the
// left button for a press or a held move, none for a release or a plain hover.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Sends exactly four events: press, a move to the midpoint, a move to the end, release.
// minMaxSliderReports counts on that number. With `from` equal to `to` it serves as a click.
void Drag(QWidget* w, QPoint from, QPoint to) {
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A dialog with a target list of `rows` rows, three columns, and its row
// header beside it.
class ListDialog : public CQorDialog {
public:
    // Fills both lists with the same number of rows, so that a row index means the same in each.
    // With 0 rows the loop is skipped and the list has columns only.
    explicit ListDialog(int rows) {
        rowHeader = new CRowHeaderCtrl(this);
        list = new CQorListTargetCtrl(this);
        rowHeader->InsertColumn(0, "No.", 40);
        for (int c = 0; c < 3; ++c) list->InsertColumn(c, QString("列%1").arg(c), 70);
        for (int r = 0; r < rows; ++r) {
            list->InsertItem(r, QString("行%1").arg(r));
            // The model indexes run against the rows: with 5 rows, row 0 holds 4 and row 4 holds
            // 0. A lookup that confused row and model index would then give a wrong answer in all
            // but the middle row.
            list->SetViewModelIndex(r, rows - 1 - r);
            // The row header's text counts from 1, so row 17 reads "18".
            rowHeader->InsertItem(r, QString::number(r + 1));
        }
        rowHeader->setGeometry(0, 0, 40, 200);
        list->setGeometry(40, 0, 260, 200);
        list->SetRowHeader(rowHeader, 20);
        resize(300, 200);
    }
    // Both are created with the dialog as parent, which deletes them; a test must not.
    CRowHeaderCtrl* rowHeader;
    CQorListTargetCtrl* list;
};

// One of each styled control in one dialog.
class EveryControlDialog : public CQorDialog {
public:
    // Places everything by fixed geometry instead of a layout, because the test reads single
    // pixels at positions worked out from these rectangles. All the controls are direct children,
    // so their geometry() is already in the coordinates of a grab of the dialog.
    EveryControlDialog() {
        QFont big = font();
        big.setPixelSize(24);
        // The group box covers the area of all the others and is created first: later siblings are
        // stacked above it, so it can't paint over them.
        group = new CQorGroupBox("グループ", this);
        group->setGeometry(5, 5, 390, 290);
        edit = new CQorEdit(this);
        edit->setGeometry(15, 30, 120, 24);
        slider = new CQorSlider(Qt::Horizontal, this);
        slider->setGeometry(15, 70, 200, 36);
        slider->setRange(0, 100);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksAbove);
        slider->setValue(50);
        slider->EnableSelectionRange(true);
        // On a range of 0 to 100 this leaves a fifth of the scale free at each end, which the test
        // uses to see that the colour stays between the two marks.
        slider->SetSelection(20, 80);
        // Two full block characters: at 24 pixels they give large areas of the plain text colour,
        // which ordinary letters with their thin smoothed strokes would not.
        disabledStatic = new CQorStatic(QString::fromUtf8("\u2588\u2588"), this);
        disabledStatic->setFont(big);
        disabledStatic->setGeometry(230, 30, 100, 40);
        disabledStatic->setEnabled(false);
        button = new CQorButton("実行", this);
        button->setGeometry(15, 120, 80, 26);
        check = new CQorCheckBox("確認", this);
        check->setGeometry(110, 120, 80, 20);
        radio = new CQorRadioButton("選択", this);
        radio->setGeometry(200, 120, 80, 20);
        combo = new CQorComboBox(this);
        combo->addItems({"一", "二"});
        combo->setGeometry(15, 160, 120, 24);
        spin = new CQorSpinButton(this);
        spin->setGeometry(150, 160, 70, 25);
        progress = new CQorProgressCtrl(this);
        progress->setGeometry(230, 160, 150, 16);
        progress->setValue(40);
        list = new CQorListBox(this);
        list->setGeometry(15, 195, 120, 60);
        list->addItems({"a", "b"});
        title = new CQorGroupTitle("題", this);
        title->setGeometry(150, 195, 230, 20);
        title2 = new CQorGroupTitle2("題2", this);
        // The height comes from the control itself, as it depends on the font.
        title2->setGeometry(150, 220, 230, title2->GetHeight());
        border = new CQorStaticBorder(this);
        // Two pixels wide, one for each of the separator's two colours.
        border->setGeometry(140, 195, 2, 60);
        resize(400, 300);
    }
    // Set once in the constructor and owned by the dialog as its children.
    CQorGroupBox* group;
    CQorEdit* edit;
    CQorSlider* slider;
    CQorStatic* disabledStatic;
    CQorButton* button;
    CQorCheckBox* check;
    CQorRadioButton* radio;
    CQorComboBox* combo;
    CQorSpinButton* spin;
    CQorProgressCtrl* progress;
    CQorListBox* list;
    CQorGroupTitle* title;
    CQorGroupTitle2* title2;
    CQorStaticBorder* border;
};

}  // namespace

// Each private slot except init() is one test. A test builds its own dialog, shows it, waits until
// it is exposed, sends events directly to the widgets and then reads their state or grabbed
// pixels. In the dark scheme (196, 196, 196) is the enabled text colour and (107, 107, 107) the
// disabled one. The class is declared in a .cpp file, so its .moc must be included at the end.
class QtControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function. The setting is kept outside the dialogs, so
    // without this the value 1 written by lightSchemeUsesThePlatformButtons would still hold in
    // the tests that run after it.
    void init() { CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT); }

    void disabledHeaderSectionIgnoresClicksButResizes() {
        ListDialog d(5);
        d.show();
        // Sections have their final place only once the dialog is laid out and shown, so positions
        // are read after this wait. QVERIFY returns from the test when it fails, so nothing below
        // runs on a hidden window.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CQorHeaderCtrl* h = d.list->GetHeaderCtrl();
        QCOMPARE(h->Flags().Count(), 3);
        h->SetEnableItem(1, false);
        QVERIFY(!h->IsEnableItem(1));
        QSignalSpy clicked(h, &QHeaderView::sectionClicked);
        // A header view takes its mouse input through its viewport, so events sent to the header
        // itself would miss the section handling.
        QWidget* vp = h->viewport();
        const int y = h->height() / 2;
        // Finds the middle of a section in viewport coordinates. With 70-pixel columns section 1
        // starts at 70 and its centre is x = 105, well away from both dividers.
        const auto centre = [&](int s) { return QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, y); };
        Drag(vp, centre(1), centre(1));
        QCOMPARE(clicked.count(), 0);
        Drag(vp, centre(0), centre(0));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 0);
        // The disabled column's divider still drags.
        const int before = h->sectionSize(1);
        // The last pixel column still belonging to section 1: 70 + 70 - 1 = 139. It lies inside
        // the disabled column, so the divider test has to win over the disabled flag there.
        const QPoint edge(h->sectionViewportPosition(1) + h->sectionSize(1) - 1, y);
        QVERIFY(h->OnDivider(edge));
        Drag(vp, edge, edge + QPoint(30, 0));
        QCOMPARE(h->sectionSize(1), before + 30);
        // The drag has ended in a release on the header, but a resize must not be reported as a
        // click.
        QCOMPARE(clicked.count(), 1);
        // A column the list inserts later gets a flag of its own, enabled.
        d.list->InsertColumn(0, "新", 50);
        QCOMPARE(h->Flags().Count(), 4);
        QVERIFY(h->IsEnableItem(0));
        // The header's sections follow at once, with the width asked for.
        QCOMPARE(h->count(), 4);
        QCOMPARE(d.list->columnWidth(0), 50);
        // The flags move with their columns: the one disabled as column 1 is column 2 after the
        // insertion at 0.
        QVERIFY(!h->IsEnableItem(2));
    }

    void disabledColumnIsDrawnGrey() {
        ListDialog d(2);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CQorHeaderCtrl* h = d.list->GetHeaderCtrl();
        QFont big = h->font();
        // Larger text gives the block characters enough solid pixels to clear the limit of 50.
        big.setPixelSize(16);
        h->setFont(big);
        d.list->Items()->setHeaderData(1, Qt::Horizontal, QString::fromUtf8("\u2588\u2588"));
        d.list->Items()->setHeaderData(0, Qt::Horizontal, QString::fromUtf8("\u2588\u2588"));
        h->SetEnableItem(1, false);
        const QImage img = Grab(h);
        const QRect s0(h->sectionViewportPosition(0), 0, h->sectionSize(0), h->height());
        const QRect s1(h->sectionViewportPosition(1), 0, h->sectionSize(1), h->height());
        // The enabled column is checked first: it shows that the caption is drawn and the colour
        // can be found, so that the 0 for the disabled column below means a different colour and
        // not a missing text.
        QVERIFY(CountColour(img, s0, Rgb(196, 196, 196)) > 50);
        QCOMPARE(CountColour(img, s1, Rgb(196, 196, 196)), 0);
        QVERIFY(CountColour(img, s1, Rgb(107, 107, 107)) > 50);
    }

    void onlyTheHeldColumnLooksPressed() {
        ListDialog d(2);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CQorHeaderCtrl* h = d.list->GetHeaderCtrl();
        // With empty captions a difference between two pictures can come only from the face of the
        // section, not from text that moved.
        for (int c = 0; c < 3; ++c) d.list->Items()->setHeaderData(c, Qt::Horizontal, QString());
        // Cuts one section out of a grab, 3 pixels in from every side, so that borders shared with
        // a neighbour don't make that neighbour look changed.
        const auto section = [&](const QImage& img, int s) {
            return img.copy(h->sectionViewportPosition(s) + 3, 3, h->sectionSize(s) - 6, h->height() - 6);
        };
        const QImage before = Grab(h->viewport());
        const QPoint on2(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
        SendMouse(h->viewport(), QEvent::MouseButtonPress, on2, Qt::LeftButton);
        // The press alone sets the held column; no move or release is needed. It goes back to -1
        // on release.
        QCOMPARE(h->HeldColumn(), 2);
        const QImage held = Grab(h->viewport());
        QVERIFY(section(held, 2) != section(before, 2));
        QCOMPARE(section(held, 0), section(before, 0));
        QCOMPARE(section(held, 1), section(before, 1));
        SendMouse(h->viewport(), QEvent::MouseButtonRelease, on2, Qt::NoButton);
        QCOMPARE(h->HeldColumn(), -1);
        // The look must return exactly, pixel for pixel, or the next press would start from a
        // wrong picture.
        QCOMPARE(section(Grab(h->viewport()), 2), section(before, 2));
    }

    // Both lookups answer -1 for a value they can't find, and a refused selection leaves the
    // focused row as it was.
    void setCurSelAndViewIndexBounds() {
        ListDialog d(5);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CQorListTargetCtrl* l = d.list;
        QCOMPARE(l->SetCurSel(2), 2);
        QCOMPARE(l->GetFocusedItem(), 2);
        QCOMPARE(l->SetCurSel(5), -1);  // the row count itself
        QCOMPARE(l->SetCurSel(-1), -1);
        QCOMPARE(l->GetFocusedItem(), 2);
        // With 5 rows, row r holds 4 - r. So row 0 gives 4, and the search the other way finds
        // model index 0 in row 4.
        QCOMPARE(l->GetModelIndex(0), 4LL);
        QCOMPARE(l->GetViewIndex(0), 4);
        QCOMPARE(l->GetViewIndex(4), 0);
        // The model indexes are 0 to 4, so 5 and -1 are in no row.
        QCOMPARE(l->GetViewIndex(5), -1);
        QCOMPARE(l->GetViewIndex(-1), -1);
        // Row 1 held 3 until now. Overwriting it leaves 3 in no row, so the search has to read the
        // present values and not a table made earlier.
        l->SetViewModelIndex(1, 42);
        QCOMPARE(l->GetViewIndex(3), -1);  // no row holds it any more
        // This dialog is never shown: the functions must answer on an empty list without a window,
        // and even row 0 is out of range.
        ListDialog empty(0);
        QCOMPARE(empty.list->GetViewIndex(0), -1);
        QCOMPARE(empty.list->GetFocusedItem(), -1);
        QCOMPARE(empty.list->SetCurSel(0), -1);
    }

    void headerTipsChangeWithTheColumn() {
        ListDialog d(3);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CQorHeaderCtrl* h = d.list->GetHeaderCtrl();
        const int y = h->height() / 2;
        // Five pixels into the section, so that the 3-pixel step below stays in the same column.
        const auto at = [&](int s) { return QPoint(h->sectionViewportPosition(s) + 5, y); };
        // A move with no button held, as when the pointer only passes over the header.
        SendMouse(h->viewport(), QEvent::MouseMove, at(0), Qt::NoButton);
        // The standard tip is built around the column's caption, here 列0.
        QCOMPARE(QString::fromStdString(d.list->LastTip()), QString("ここをクリックすると列0順にソートできます。"));
        QCOMPARE(d.list->TipRelays(), 1);
        SendMouse(h->viewport(), QEvent::MouseMove, at(0) + QPoint(3, 0), Qt::NoButton);
        QCOMPARE(d.list->TipRelays(), 1);  // the same column again
        // A column with its own record shows the record's text; the records
        // below it, made empty on the way, show an empty tip.
        d.list->SetHeaderInfo(2, 1, "撮影日時 (UTC) 100%");
        // The per cent sign and the brackets in the text have to arrive unchanged in the tip.
        SendMouse(h->viewport(), QEvent::MouseMove, at(2), Qt::NoButton);
        QCOMPARE(QString::fromStdString(d.list->LastTip()), QString("撮影日時 (UTC) 100%"));
        QCOMPARE(d.list->TipRelays(), 2);
        SendMouse(h->viewport(), QEvent::MouseMove, at(1), Qt::NoButton);
        QVERIFY(d.list->LastTip().empty());
        // An empty tip still counts as a change of column, so the counter goes from 2 to 3.
        QCOMPARE(d.list->TipRelays(), 3);
        // Five pixels past the end of the last section, where the pointer is over no column at
        // all.
        SendMouse(h->viewport(), QEvent::MouseMove, QPoint(h->length() + 5, y), Qt::NoButton);
        QVERIFY(d.list->LastTip().empty());
    }

    void rowHeaderFollowsScrollBarAndWheel() {
        ListDialog d(60);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QScrollBar* bar = d.list->verticalScrollBar();
        // Makes sure that 17 is a valid position and that room is left below it for the wheel;
        // otherwise setValue would be cut to the maximum and the wheel would do nothing.
        QVERIFY(bar->maximum() > 20);
        // The bar counts in rows, not pixels: value 17 puts row 17 at the top.
        bar->setValue(17);
        QCOMPARE(d.list->TopIndex(), 17);
        QCOMPARE(d.rowHeader->TopIndex(), 17);
        QCOMPARE(d.rowHeader->GetItemText(d.rowHeader->TopIndex(), 0), QString("18"));
        // The wheel scrolls the list; the row header follows.
        QWidget* vp = d.list->viewport();
        const QPoint c = vp->rect().center();
        // One notch of 120 units, negative, which scrolls towards the end of the list.
        QWheelEvent wheel(QPointF(c), QPointF(vp->mapToGlobal(c)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &wheel);
        // Only the direction is checked, as the number of rows for one notch depends on the
        // platform's settings.
        QVERIFY(d.list->TopIndex() > 17);
        QCOMPARE(d.rowHeader->TopIndex(), d.list->TopIndex());
        // Out of range is ignored.
        d.rowHeader->SetTopIndex(60);
        // The rows are 0 to 59, so 60 is the first index out of range and must leave the row
        // header where it was.
        QCOMPARE(d.rowHeader->TopIndex(), d.list->TopIndex());
    }

    // Expects three different looks: a disabled list without check boxes draws its text in the
    // disabled colour, one with check boxes keeps the enabled colour, and a check list decides row
    // by row.
    void disabledListsWithAndWithoutCheckBoxes() {
        CQorDialog d;
        QFont big = d.font();
        big.setPixelSize(18);
        auto* plain = new CQorListCtrl(&d);
        auto* checked = new CQorListCtrl(&d);
        auto* checkList = new CQorCheckListBox(&d);
        // The two lists get the same font, text and disabled state, so the check boxes switched on
        // afterwards are the only thing that can make them look different.
        for (CQorListCtrl* l : {plain, checked}) {
            l->setFont(big);
            l->InsertColumn(0, "名前", 150);
            l->InsertItem(0, QString::fromUtf8("\u2588\u2588\u2588"));
            l->setEnabled(false);
        }
        checked->SetCheckBoxes(true);
        checkList->setFont(big);
        checkList->AddString(QString::fromUtf8("\u2588\u2588\u2588"));
        checkList->AddString(QString::fromUtf8("\u2588\u2588\u2588"));
        checkList->SetCheck(1, 1);
        // Disabled after it was checked: the row keeps its check mark, as GetCheck below confirms.
        checkList->Enable(1, false);
        QVERIFY(checkList->IsEnabled(0) && !checkList->IsEnabled(1));
        QCOMPARE(checkList->GetCheck(1), 1);
        plain->setGeometry(0, 0, 160, 80);
        checked->setGeometry(170, 0, 160, 80);
        checkList->setGeometry(0, 90, 160, 80);
        d.resize(340, 180);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The viewport is grabbed, not the whole list, because visualRect gives viewport
        // coordinates.
        const QImage p = Grab(plain->viewport());
        const QRect row0 = plain->visualRect(plain->Items()->index(0, 0));
        QVERIFY(CountColour(p, row0, Rgb(107, 107, 107)) > 30);
        QCOMPARE(CountColour(p, row0, Rgb(196, 196, 196)), 0);
        const QImage c = Grab(checked->viewport());
        QVERIFY(CountColour(c, checked->visualRect(checked->Items()->index(0, 0)), Rgb(196, 196, 196)) > 30);
        const QImage cl = Grab(checkList->viewport());
        const QRect r0 = checkList->visualItemRect(checkList->item(0));
        const QRect r1 = checkList->visualItemRect(checkList->item(1));
        QVERIFY(CountColour(cl, r0, Rgb(196, 196, 196)) > 30);
        QCOMPARE(CountColour(cl, r1, Rgb(196, 196, 196)), 0);
        QVERIFY(CountColour(cl, r1, Rgb(107, 107, 107)) > 30);
        // The disabled row's box is framed in 0xC0C0C0, the enabled one's in black.
        QVERIFY(CountColour(cl, r1, Rgb(192, 192, 192)) > 10);
        // 192 and 196 are close to the eye but the count compares exactly, so row 0's text in
        // (196, 196, 196) doesn't add to the count of the frame colour.
        QCOMPARE(CountColour(cl, r0, Rgb(192, 192, 192)), 0);
    }

    void everyStyledControlInTheDarkScheme() {
        EveryControlDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage img = Grab(&d);
        // The etched group box: the dark line at the frame's left and top,
        // the light one inside it; the top line at half the caption height.
        const QRect g = d.group->geometry();
        // The row of the dark top line within the group box. A font height of 16 gives 16 / 2 - 1
        // = 7.
        const int y = d.group->fontMetrics().height() / 2 - 1;
        // Sampled 40 pixels below the top line, clear of the corner.
        QCOMPARE(img.pixelColor(g.left(), g.top() + y + 40), Rgb(16, 16, 16));
        QCOMPARE(img.pixelColor(g.left() + 1, g.top() + y + 40), Rgb(92, 92, 92));
        QCOMPARE(img.pixelColor(g.right() - 3, g.top() + y), Rgb(16, 16, 16));
        QCOMPARE(img.pixelColor(g.right() - 3, g.top() + y + 1), Rgb(92, 92, 92));
        QCOMPARE(img.pixelColor(g.left() + 2, g.bottom() - 1), Rgb(92, 92, 92));
        // The slider's selection, 20 to 80, in (51, 153, 255), none outside it.
        const QRect s = d.slider->geometry();
        const int sel = CountColour(img, s, Rgb(51, 153, 255));
        // Also makes sure that the search below meets at least one pixel and replaces both
        // starting values.
        QVERIFY2(sel > 50, qPrintable(QString::number(sel)));
        int minX = 10000, maxX = -1;
        for (int yy = s.top(); yy <= s.bottom(); ++yy)
            for (int x = s.left(); x <= s.right(); ++x)
                if (img.pixelColor(x, yy) == Rgb(51, 153, 255)) {
                    // Together the two give the leftmost and rightmost coloured column over all
                    // rows of the slider.
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // The slider starts at x = 15 and is 200 wide, so the colour must begin right of 15 + 20 =
        // 35 and end left of 214 - 20 = 194. The limits are looser than the selection itself,
        // which leaves a fifth free at each end.
        QVERIFY(minX > s.left() + s.width() / 10);
        QVERIFY(maxX < s.right() - s.width() / 10);
        // The edit's background.
        QCOMPARE(img.pixelColor(d.edit->geometry().center()), Rgb(0, 0, 0));
        // The disabled static: its text and the shadow strips right and below.
        const QRect st = d.disabledStatic->geometry();
        QVERIFY(CountColour(img, st, Rgb(107, 107, 107)) > 200);
        // The glyphs' edges are smoothed: the strips are (25,25,25) blended
        // with the face, darker than it and than any text pixel.
        int shadow = 0;
        for (int yy = st.top(); yy <= st.bottom(); ++yy)
            for (int x = st.left(); x <= st.right(); ++x)
                if (img.pixelColor(x, yy).red() >= 25 && img.pixelColor(x, yy).red() < 37) ++shadow;
        QVERIFY2(shadow > 10, qPrintable(QString::number(shadow)));
        // No part of a disabled text may be left in the enabled colour.
        QCOMPARE(CountColour(img, st, Rgb(196, 196, 196)), 0);
        // The separator: black, then (85, 85, 85).
        const QRect b = d.border->geometry();
        QCOMPARE(img.pixelColor(b.left(), b.center().y()), Rgb(0, 0, 0));
        QCOMPARE(img.pixelColor(b.left() + 1, b.center().y()), Rgb(85, 85, 85));
        // The progress bar's thin frame on the dark face.
        const QRect pr = d.progress->geometry();
        QCOMPARE(img.pixelColor(pr.left(), pr.top() + 3), Rgb(64, 64, 64));
        // The spin box at 25 pixels has 17 x 21 unscaled buttons inside its frame.
        const QRect sp = d.spin->geometry();
        QCOMPARE(img.pixelColor(sp.left(), sp.top() + 5), Rgb(16, 16, 16));
        // The shaded title: light at its edges, dark in its middle.
        const QRect t2 = d.title2->geometry();
        const int h = d.title2->GetHeight();
        // The cast cuts off the fraction: a font height of 17 gives 25.5 and so 25.
        QCOMPARE(h, static_cast<int>(1.5 * d.title2->fontMetrics().height()));
        // Compares the first row with one at the middle, for height 25 row 25 / 2 - 1 = 11. Only
        // the order of brightness is checked, not the shades.
        QVERIFY(img.pixelColor(t2.left() + 1, t2.top()).red() >
                img.pixelColor(t2.left() + 1, t2.top() + h / 2 - 1).red());
    }

    void sliderTicksAreSpreadEvenly() {
        CQorDialog d;
        auto* s = new CQorSlider(Qt::Horizontal, &d);
        // The tick count below allows no stray light pixels, so the focus and whatever is drawn
        // for it are kept out of the picture.
        s->setFocusPolicy(Qt::NoFocus);
        s->setGeometry(10, 10, 230, 40);
        s->setRange(0, 100);
        s->setTickInterval(10);
        s->setTickPosition(QSlider::TicksAbove);
        s->setValue(0);
        auto* none = new CQorSlider(Qt::Horizontal, &d);
        none->setFocusPolicy(Qt::NoFocus);
        none->setGeometry(10, 60, 230, 40);
        none->setRange(0, 100);
        none->setTickInterval(0);  // a zero interval draws no ticks
        none->setTickPosition(QSlider::TicksAbove);
        d.resize(250, 110);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage img = Grab(s);
        // Filled from left to right, so both lists are in ascending order.
        std::vector<int> longTicks, shortTicks;
        for (int x = 0; x < img.width(); ++x) {
            // Looks at one pixel column at a time. A tick shows as a run of light pixels, 5 for a
            // long one and 3 for a short one; any other number except 0 fails the test, so nothing
            // else in the slider may use this colour.
            const int n = CountColour(img, QRect(x, 0, 1, img.height()), Rgb(196, 196, 196));
            if (n == 5)
                longTicks.push_back(x);
            else if (n == 3)
                shortTicks.push_back(x);
            else
                QCOMPARE(n, 0);
        }
        // 0 to 100 in steps of 10 makes 11 ticks: the two ends are long and the 9 between them
        // short. A wrong size returns here, so the indexing below is within range.
        QCOMPARE(longTicks.size(), std::size_t(2));
        QCOMPARE(shortTicks.size(), std::size_t(9));
        // The expected places come from the outer two ticks actually drawn and the total of 11, so
        // the test doesn't depend on the slider's margins.
        const std::vector<int> want = SliderInnerTicks(longTicks[0], longTicks[1], 11);
        QCOMPARE(shortTicks, want);
        const QImage empty = Grab(none);
        QCOMPARE(CountColour(empty, empty.rect(), Rgb(196, 196, 196)), 0);
    }

    void checkBoxTileFollowsTheHeight() {
        CQorDialog d;
        auto* small = new CQorCheckBox("小", &d);
        small->setGeometry(10, 10, 80, 15);
        auto* large = new CQorCheckBox("大", &d);
        large->setGeometry(10, 40, 80, 20);
        large->setChecked(true);
        d.resize(100, 70);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // In both cases the tile's side is two less than the height of the box: 15 gives 13 and 20
        // gives 18.
        for (auto [box, side] : {std::pair{small, 13}, std::pair{large, 18}}) {
            QStyleOptionButton opt;
            // Takes the rectangle and the state from the widget, so the style answers for this box
            // at its present size.
            opt.initFrom(box);
            const QRect ind = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
            QCOMPARE(ind.size(), QSize(side, side));
        }
        // The unscaled tile: the frame at the box's corner, the fill inside.
        const QImage img = Grab(small);
        QStyleOptionButton opt;
        opt.initFrom(small);
        const QRect ind = small->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, small);
        QCOMPARE(img.pixelColor(ind.topLeft()), Rgb(196, 196, 196));
        // The small box is left unchecked, so no check mark covers its centre.
        QCOMPARE(img.pixelColor(ind.center()), Rgb(0, 0, 0));
    }

    void buttonsKeepTheirLooks() {
        CQorDialog d;
        auto* b = new CQorButton("押下", &d);
        b->setGeometry(10, 10, 80, 30);
        b->setFocusPolicy(Qt::NoFocus);
        d.resize(200, 60);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The inner face rows from the bottom: normal (0x10 .. 0x40), pushed
        // frame kind 7 with the (64,64,64) inner top-left edge.
        QImage img = Grab(b);
        QCOMPARE(img.pixelColor(1, 10), Rgb(118, 118, 118));
        // The same pixel, one in from the left edge, must change from the normal to the pushed
        // frame.
        b->SetPush(true);
        img = Grab(b);
        QCOMPARE(img.pixelColor(1, 10), Rgb(64, 64, 64));
        // SetPush changes only the look: Qt's own down state, which follows the mouse and
        // keyboard, stays false.
        QVERIFY(!b->isDown());
        // The grey icon: foreground and icon green become the disabled colour.
        QImage icon(4, 1, QImage::Format_ARGB32);
        // Four pixels for four cases: the foreground colour, the icon green, a colour that has to
        // stay, and the foreground colour fully transparent, which must stay transparent.
        icon.setPixelColor(0, 0, Rgb(196, 196, 196));
        icon.setPixelColor(1, 0, Rgb(112, 216, 112));
        icon.setPixelColor(2, 0, Rgb(255, 0, 0));
        icon.setPixelColor(3, 0, QColor(196, 196, 196, 0));
        b->SetIcon(icon, QSize(4, 1));
        const QImage grey = b->GrayIcon();
        QCOMPARE(grey.pixelColor(0, 0), Rgb(107, 107, 107));
        QCOMPARE(grey.pixelColor(1, 0), Rgb(107, 107, 107));
        QCOMPARE(grey.pixelColor(2, 0), Rgb(255, 0, 0));
        QCOMPARE(grey.pixelColor(3, 0).alpha(), 0);

        // The bitmap button's five-image choice.
        auto* bb = new CQorBitmapButton(&d);
        // The copies share one buffer until fill(), which detaches the image it writes to, so each
        // ends up with its own colour.
        QImage up(20, 10, QImage::Format_RGB32), down = up, dis = up;
        up.fill(Qt::red);
        down.fill(Qt::green);
        dis.fill(Qt::blue);
        // The first image is required; without it nothing is loaded. The call below leaves out the
        // third one, which is allowed.
        QVERIFY(!bb->LoadBitmaps(QImage()));
        QVERIFY(bb->LoadBitmaps(up, down, QImage(), dis));
        bb->SizeToContent();
        QCOMPARE(bb->size(), QSize(20, 10));
        QCOMPARE(bb->CurrentSlot(), int(kBitmapUp));
        bb->SetCheck(1);
        QCOMPARE(bb->CurrentSlot(), int(kBitmapDown));
        // The button is still checked, so this shows that disabled takes precedence over checked.
        bb->setEnabled(false);
        QCOMPARE(bb->CurrentSlot(), int(kBitmapDisabled));
        // The button was added after the dialog was shown and is itself hidden; grab() renders it
        // all the same.
        QCOMPARE(Grab(bb).pixelColor(5, 5), QColor(Qt::blue));
    }

    void richEditKeepsItsLineHeight() {
        CQorRichEditCtrl e;
        // Replaces the whole text, after which every new line must have the fixed height.
        e.setPlainText("一行目\n二行目\n三行目");
        const int want = ExactLineSpacing(QFontMetrics(e.font()).height());
        QCOMPARE(e.LineSpacing(), want);
        // The line height belongs to the format of each block, and each line of the text is a
        // block, so all three are checked and not just the first.
        for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
            QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
            QCOMPARE(qRound(b.blockFormat().lineHeight()), want);
        }
    }

    void spinButtonPressedHalf() {
        CQorDialog d;
        auto* spin = new CQorSpinButton(&d);
        spin->setGeometry(10, 10, 70, 25);
        spin->setRange(0, 10);
        d.resize(100, 50);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect r = spin->rect();
        // For 70 x 25 pixels these are (64, 5) and (64, 19), one in each of the two buttons at the
        // right.
        const QPoint upper(r.right() - 5, r.top() + 5), lower(r.right() - 5, r.bottom() - 5);
        SendMouse(spin, QEvent::MouseButtonPress, upper, Qt::LeftButton);
        QCOMPARE(spin->PressedHalf(), 0);
        QVERIFY(spin->Pressed());
        // The value steps on the press itself, before any release.
        QCOMPARE(spin->value(), 1);
        SendMouse(spin, QEvent::MouseMove, lower, Qt::LeftButton);
        // The press belongs to the upper half: moving onto the lower one doesn't press that
        // instead.
        QVERIFY(!spin->Pressed());  // drawn unpressed though still held
        SendMouse(spin, QEvent::MouseButtonRelease, lower, Qt::NoButton);
        QVERIFY(!spin->Pressed());
    }

    void minMaxSliderReports() {
        CQorDialog d;
        auto* s = new CMinMaxSlider(&d);
        // The identifier comes back as the second argument of each report, which tells the
        // receiver which control sent it.
        s->setProperty(kControlIdProperty, 1234);
        // The width is chosen so that 256 pixels are left for the track, as checked below.
        s->setGeometry(10, 10, 256 + 23, 40);
        // Set up before the dialog shows, as dialogs do; showing keeps it.
        QCOMPARE(s->CustomSetSliderRange(5, 5, 1), 0);
        QCOMPARE(s->CustomSetSliderRange(0, 255, 1), 1);
        s->CustomShowSliderScale(1, 0);
        s->CustomSetSliderStyle(1, 0);
        s->CustomSetSliderPos1(0, 0);
        s->CustomSetSliderPos2(255, 1);
        d.resize(300, 60);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(s->Model().RangeMax(), 255);
        QCOMPARE(s->Model().Track().right - s->Model().Track().left, 256);
        QCOMPARE(s->Model().ThumbX(2), s->Model().Track().left + 256);
        // Attached after the setup, so that only the reports of the drag are counted.
        QSignalSpy spy(s, &CMinMaxSlider::Notify);
        // Position and size of the thumb are read from the model after showing, so the press is
        // sure to hit it.
        const Rect t1 = s->Model().ThumbRect(1);
        const QPoint p((t1.left + t1.right) / 2, (t1.top + t1.bottom) / 2);
        const int left = s->Model().Track().left;
        Drag(s, p, QPoint(left + 128, p.y()));
        QCOMPARE(spy.count(), 4);  // press, two moves, release
        // The arguments of a report are the message, the control's identifier, the position and
        // the kind of event, in this order.
        QCOMPARE(spy.at(0).at(0).toUInt(), kSliderMessage1);
        QCOMPARE(spy.at(0).at(1).toInt(), 1234);
        QCOMPARE(spy.at(0).at(3).toInt(), kSliderPressed);
        QCOMPARE(spy.at(2).at(3).toInt(), kSliderMoved);
        QCOMPARE(spy.at(3).at(3).toInt(), kSliderReleased);
        // Pixel 128 of 256 on a range of 255 is 128 * 255 / 256 = 127.5, reported as 127.
        QCOMPARE(spy.at(3).at(2).toInt(), 127);
        QCOMPARE(s->CustomGetSliderPos1(), 127);
        // A disabled slider paints the disabled glyphs and no light ticks.
        s->setEnabled(false);
        const QImage img = Grab(s);
        QCOMPARE(CountColour(img, img.rect(), Rgb(196, 196, 196)), 0);
    }

    void directionButtonRepeatsOnTheClock() {
        ManualTickSource clock;  // outlives the pad, which stops it on destruction
        CQorDialog d;
        auto* pad = new CDirectionButton(&d);
        pad->setProperty(kControlIdProperty, 77);
        pad->setGeometry(10, 10, 35, 35);
        pad->SetTickSource(&clock);
        d.resize(60, 60);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy spy(pad, &CDirectionButton::Notify);
        // At the right edge, halfway down a pad of 35 x 35, which is the right zone. The first
        // report comes with the press, before the clock has moved.
        SendMouse(pad, QEvent::MouseButtonPress, QPoint(33, 17), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), kDirectionMessage);
        QCOMPARE(spy.at(0).at(1).toInt(), 77);
        QCOMPARE(spy.at(0).at(2).toInt(), int(kDirRight));
        QVERIFY(clock.Running());
        QCOMPARE(clock.Period(), RepeatPeriodMs(QApplication::doubleClickInterval()));
        // The clock moves only when told to, so the test needs no real waiting. Seven periods
        // bring exactly one more report, so a repeat takes several ticks and not one.
        clock.Advance(clock.Period() * 7);
        QCOMPARE(spy.count(), 2);
        // The pressed zone looks pressed: frame 1 under the right zone only.
        const QImage held = Grab(pad);
        SendMouse(pad, QEvent::MouseMove, QPoint(1, 17), Qt::LeftButton);  // into the left zone
        // Leaving the pressed zone stops the repeat, although the button is still down, and the
        // zone entered doesn't start one of its own.
        QVERIFY(!clock.Running());
        clock.Advance(clock.Period() * 10);
        QCOMPARE(spy.count(), 2);
        SendMouse(pad, QEvent::MouseButtonRelease, QPoint(1, 17), Qt::NoButton);
        QVERIFY(Grab(pad) != held);
    }

    void lightSchemeUsesThePlatformButtons() {
        // Written before any control is created, so they are all built under the light scheme.
        // init() sets it back for the next test.
        CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT);
        // Declared before the dialog and so destroyed after it. It is never advanced here, which
        // keeps the press below from repeating.
        ManualTickSource clock;
        CQorDialog d;
        auto* pad = new CDirectionButton(&d);
        pad->setGeometry(10, 10, 41, 41);
        auto* box = new CArrangeBox(&d);
        box->setGeometry(60, 10, 49, 48);
        auto* check = new CQorCheckBox("確認", &d);
        check->setGeometry(10, 70, 80, 20);
        pad->SetTickSource(&clock);
        d.resize(130, 100);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(pad->Themed() && box->Themed());
        QVERIFY(check->style() != SharedDarkStyle());
        const QImage normal = Grab(pad);
        QVERIFY(normal.pixelColor(20, 5) != Rgb(40, 40, 40));
        // The middle of the top edge on a pad of 41 x 41, the up zone.
        SendMouse(pad, QEvent::MouseButtonPress, QPoint(20, 2), Qt::LeftButton);
        const QImage pressed = Grab(pad);
        // Only the pressed zone changes: the up zone's inside, not the down zone's.
        int upChanged = 0, downChanged = 0;
        // Compares a strip of 17 pixels, x = 12 to 28, in one row near the top and one near the
        // bottom; each comparison adds 0 or 1.
        for (int x = 12; x < 29; ++x) {
            upChanged += normal.pixel(x, 6) != pressed.pixel(x, 6);
            downChanged += normal.pixel(x, 36) != pressed.pixel(x, 36);
        }
        QVERIFY(upChanged > 0);
        QCOMPARE(downChanged, 0);
        SendMouse(pad, QEvent::MouseButtonRelease, QPoint(20, 2), Qt::NoButton);
        QCOMPARE(Grab(pad), normal);
        // The arrangement box: its selected cell drawn unlike the others.
        const QImage b = Grab(box);
        // Each pair lies 16 across and 15 down from its partner, so the same spots of cell 4,
        // selected at the start, and cell 0 are compared. One differing pair is enough.
        QVERIFY(b.pixel(24, 22) != b.pixel(8, 7) || b.pixel(22, 17) != b.pixel(6, 2));
    }

    void arrangeBoxSelects() {
        CQorDialog d;
        auto* box = new CArrangeBox(&d);
        box->setGeometry(10, 10, 49, 48);
        d.resize(80, 80);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(box->CustomGetArrangeBoxPos(), 4);
        // The cells are 0 to 8. A position outside is answered with -1 and the old one stays.
        QCOMPARE(box->CustomSetArrangeBoxPos(9, 1), -1);
        QCOMPARE(box->CustomGetArrangeBoxPos(), 4);
        SendMouse(box, QEvent::MouseButtonPress, QPoint(40, 5), Qt::LeftButton);
        SendMouse(box, QEvent::MouseButtonRelease, QPoint(40, 5), Qt::NoButton);
        // The cells are 16 pixels wide: x = 40 is in column 40 / 16 = 2 and y = 5 in the top row,
        // which makes cell 2.
        QCOMPARE(box->CustomGetArrangeBoxPos(), 2);
        // The lit cell is drawn at its place, unscaled.
        const QImage img = Grab(box);
        // x = 40 is the middle of the cell just selected, x = 24 that of cell 1 beside it.
        QCOMPARE(img.pixelColor(32 + 8, 6), Rgb(255, 255, 255));
        QVERIFY(img.pixelColor(16 + 8, 6) != Rgb(255, 255, 255));
        QCOMPARE(box->CustomSetArrangeBoxPos(8, 1), 8);
        QCOMPARE(CustomRegister(), 1);
    }

    // A number field as the dialogs wire it: every edit reads the value,
    // clamps it to [0.1, 50] and writes it back unless the text already
    // reads as it. The user's text stays until the field is left.
    void numberFieldKeepsTypingUntilItIsLeft() {
        // One run: the starting text, the keys to send, the text expected while the field still
        // has the focus and the one after the typing has ended, either by Return or by moving the
        // focus away.
        struct Case {
            const char* name;
            const char* start;
            std::function<void(QLineEdit*)> keys;
            const char* whileTyping;
            const char* afterLeaving;
            bool byReturn;
        };
        // Makes a function that sends the keys later. It holds its own copy of the list, since the
        // argument is gone by the time it is called.
        const auto keys = [](std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
            return [list](QLineEdit* e) {
                for (const auto& [k, m] : list) QTest::keyClick(e, k, m);
            };
        };
        // Runs `before`, if there is one, and then types the text. nullptr makes an empty
        // function, which must not be called, hence the check.
        const auto clicks = [](std::function<void(QLineEdit*)> before, const char* text) {
            return [before, text](QLineEdit* e) {
                if (before) before(e);
                QTest::keyClicks(e, text);
            };
        };
        // The over-range case shows why the clamped value has to wait: typing 2000 passes 200, and
        // if 50 were put in at once the last 0 would make 500. In the second case "0." reads as 0
        // and would turn into 0.1 before the 2 is typed.
        const std::vector<Case> cases = {
            {"emptied", "2", keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}), "", "0.1", false},
            {"end, back space, 2", "0.1", clicks(keys({{Qt::Key_End, {}}, {Qt::Key_Backspace, {}}}), "2"), "0.2", "0.2",
             false},
            {"over the range", "2", clicks(keys({{Qt::Key_A, Qt::ControlModifier}}), "2000"), "2000", "50", false},
            {"letters dropped at once", "", clicks(nullptr, "12a"), "12", "12", false},
            {"return ends the typing", "2", clicks(keys({{Qt::Key_A, Qt::ControlModifier}}), "0"), "0", "0.1", true},
        };
        for (const Case& c : cases) {
            CQorDialog d;
            auto* edit = new CQorEdit(&d);
            auto* other = new CQorEdit(&d);
            auto* layout = new QVBoxLayout(&d);
            layout->addWidget(edit);
            layout->addWidget(other);
            // textEdited is sent for the user's edits only, not for setText, so the handler's own
            // writes don't call it again.
            QObject::connect(edit, &QLineEdit::textEdited, &d, [edit] {
                QString t = edit->text();
                t.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
                if (t != edit->text()) edit->setText(t);
                // Text that is no number, such as an empty one or "1.2.3", reads as 0 and is then
                // raised to 0.1.
                const double v = t.toDouble();
                const double clamped = std::clamp(v, 0.1, 50.0);
                if (clamped != v || t.isEmpty()) edit->setText(QString::number(clamped));
            });
            edit->setText(QString::fromUtf8(c.start));
            d.show();
            d.activateWindow();
            // A widget gets the keyboard focus only in an active window, so being exposed is not
            // enough here.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            // Typing starts at the end of the text, with nothing selected.
            edit->setCursorPosition(edit->text().size());
            c.keys(edit);
            // Checked before the field is left. The name of the case is the message, since all
            // cases share this line.
            QVERIFY2(edit->text() == QString::fromUtf8(c.whileTyping), c.name);
            if (c.byReturn)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                other->setFocus();
            QVERIFY2(edit->text() == QString::fromUtf8(c.afterLeaving), c.name);
            d.reject();
        }
        // A paste after select all replaces the text as typed.
        CQorDialog d;
        auto* edit = new CQorEdit(&d);
        (new QVBoxLayout(&d))->addWidget(edit);
        edit->setText(QStringLiteral("7"));
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        edit->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("3.5"));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Confirms that everything is selected; otherwise the paste would add to the 7 instead of
        // replacing it. No handler is connected here, so nothing clamps the text.
        QCOMPARE(edit->selectedText(), QStringLiteral("7"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("3.5"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtControls>(argc, argv, "qt-controls"); }

#include "test_qt_controls.moc"
