// The manual composite dialog on the offscreen platform, on a SER movie
// whose frames carry their number in pixel (0, 0): the counts, the check
// boxes and the row numbers after sorting, the preview showing the focused
// row with its zoom, the controls disabled while a run goes and restored
// after an abort, and a median run from the movie dialog's button giving a
// new document; the information dialog from the same dialog listing the
// movie's lines and copying them.
#include "qormov/qt/DlgBatchEvalComposit.h"
#include "qormov/qt/DlgMovieInfo.h"
#include "qormov/qt/DlgMovie.h"

#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"
#include "qormov/MovieCtrl.h"
#include "qormov/MovieInfo.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/SampleCore.h"
#include "qorimg/ZylImage.h"

#include "ImageTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "QtTestMain.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kW = 40, kH = 30, kFrames = 6;

// Mono 8-bit frames: a ramp, a spot moving right, and 10 n in pixel (0, 0)
// of frame n.
std::string WriteSer(const char* name = "manual.ser", int kW = ::kW, int kH = ::kH) {
    // The environment variable must be set, as a std::string cannot be built from a null pointer.
    // A file of the same name is overwritten.
    const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/" + name;
    std::string bytes = "LUCAM-RECORDER";
    // Low byte first: 600 is 0x258 and is written as 58 02 00 00.
    auto int32 = [&bytes](std::int32_t v) {
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    // The parameters hide the constants of the same name, so the header carries the size asked for
    // in this call, while the frame count stays kFrames.
    for (std::int32_t v : {0, 0, 0, kW, kH, 8, kFrames}) int32(v);
    // The signature and seven integers take 14 + 28 = 42 bytes. Zeros fill the rest of the SER
    // header, so the first frame starts at byte 178.
    bytes.resize(178, '\0');
    for (int n = 0; n < kFrames; ++n)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A 3 x 3 square centred on (15 + n, 12), with n counted from 0.
                const bool spot = std::abs(x - 15 - n) <= 1 && std::abs(y - 12) <= 1;
                // The corner test comes first, so neither spot nor ramp can overwrite the code: 10
                // in the first frame, 60 in the sixth. The ramp stays at 19 or below.
                bytes += static_cast<char>(x == 0 && y == 0 ? 10 * (n + 1) : spot ? 200 : (x + y) % 20);
            }
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Returns the first child of type W whose text matches exactly, with any & included, or null.
// Captions change while the dialogs work, so a lookup also tells which caption is showing.
template <class W>
W* Find(QWidget* dialog, const QString& text) {
    for (W* w : dialog->findChildren<W*>())
        if (w->text() == text) return w;
    return nullptr;
}

// Joins the cells of one column in the model's present row order; a missing item would be
// dereferenced as null, so the column must be filled.
QString Column(const QStandardItemModel* m, int column) {
    QStringList s;
    for (int r = 0; r < m->rowCount(); ++r) s << m->item(r, column)->text();
    return s.join(' ');
}

// One character per row in the present order, 1 for checked and 0 otherwise, read from the first
// column, which holds the check boxes.
QString Checks(const QStandardItemModel* m) {
    QString s;
    for (int r = 0; r < m->rowCount(); ++r) s += m->item(r, 0)->checkState() == Qt::Checked ? '1' : '0';
    return s;
}

// The low four bits of the type select the set of buttons. Yes/no questions get yes and other
// boxes OK, so no message box waits for a user.
int Answer(const std::string&, unsigned type) {
    return (type & 0xF) == lumivex::MB_YESNO ? lumivex::IDYES : lumivex::IDOK;
}

}  // namespace

class QtManualDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test slot. Storing default settings keeps one test's choices,
    // such as the extended view saved by previewScrollKeepsItsPlace, out of the next.
    void init() {
        lumivex::SetMessageHandler(Answer);
        ManualCompositeSettings().Update(1);
    }
    void cleanup() { lumivex::SetMessageHandler({}); }

    void listPreviewAndTheRunState() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovieCtrl ctrl(manager);
        ctrl.m_strPath = WriteSer();
        ctrl.m_nPlatform = 3;
        ctrl.Create({});
        QCOMPARE(ctrl.Open(), 1);
        CMovie movie(ctrl.m_strPath);
        MoviePreparedKey key;
        // Frame numbers count from 1 and the range includes both ends. The list has to be read
        // before the dialog is built on it.
        QCOMPARE(ReadFrameList(ctrl, movie, 1, kFrames, key, {}, {}), 1);

        CDlgBatchEvalComposit dialog(manager, &ctrl, &movie);
        dialog.SetNewWindowNo(3);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("手動コンポジット：動画フレーム [ manual.ser]"));
        auto* items = dialog.ListCtrl()->Items();
        auto* numbers = dialog.RowHeader()->Items();
        QCOMPARE(Column(items, 0), QString("1 2 3 4 5 6"));
        QCOMPARE(Column(numbers, 0), QString("1 2 3 4 5 6"));
        QCOMPARE(Find<QLabel>(&dialog, "[ 6枚 ]") != nullptr, true);
        QVERIFY(dialog.OkButton());
        QCOMPARE(dialog.OkButton()->isEnabled(), true);

        // Unchecking frame 2 lowers only the checked count.
        items->item(1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(dialog.List().GetCheckedCount(), 5);
        QVERIFY(Find<QLabel>(&dialog, "[ 5枚 ]"));
        QVERIFY(Find<QLabel>(&dialog, "[ 6枚 ]"));

        // Two clicks on the frame column: descending; the check boxes follow
        // their frames, the row numbers stay.
        ManualCompositeListModel::s_Direction[0] = 1;
        // The direction set above is static and outlives a dialog, so it is given a known value to
        // keep the outcome of these clicks independent of earlier sorting.
        dialog.ListCtrl()->GetHeaderCtrl()->sectionClicked(0);
        dialog.ListCtrl()->GetHeaderCtrl()->sectionClicked(0);
        QCOMPARE(Column(items, 0), QString("6 5 4 3 2 1"));
        // Frame 2, the unchecked one, is now in the fifth row, so the 0 is the fifth character.
        QCOMPARE(Checks(items), QString("111101"));
        QCOMPARE(Column(numbers, 0), QString("1 2 3 4 5 6"));

        // The preview shows the focused row's frame, zooms to 400% and no
        // further.
        QVERIFY(!dialog.SampleArea()->isVisible());
        QPushButton* toggle = Find<QPushButton>(&dialog, "<< 表示(&E)");
        QVERIFY(toggle);
        toggle->click();
        QVERIFY(dialog.SampleArea()->isVisible());
        QVERIFY(Find<QPushButton>(&dialog, ">> 非表示(&E)"));
        dialog.ListCtrl()->setCurrentIndex(items->index(2, 0));
        QCOMPARE(dialog.PreviewRow(), 2);
        // Row index 2 of the descending list is frame 4, whose corner code is 10 * 4.
        QCOMPARE(dialog.FrameImage().GetPixelGrayRaw(0, 0, 0), 40.0);
        const QImage picture = dialog.SamplePicture();
        // In this frame only the spot, at 200, exceeds 150; the corner holds 40 and the ramp at
        // most 19. The whole picture is searched, so the test does not depend on where the spot is
        // drawn.
        bool spot = false;
        for (int y = 0; y < picture.height() && !spot; ++y)
            for (int x = 0; x < picture.width() && !spot; ++x) spot = qGray(picture.pixel(x, y)) > 150;
        QVERIFY(spot);
        // findChild matches object names, so the dialog has to name these controls by their
        // numbers.
        auto* zoomIn = dialog.findChild<QPushButton*>("1031");
        auto* zoomOut = dialog.findChild<QPushButton*>("1032");
        QVERIFY(zoomIn && zoomOut);
        QVERIFY(zoomIn->isEnabled() && !zoomOut->isEnabled());
        for (int k = 0; k < 4; ++k) dialog.ZoomIn();
        QVERIFY(Find<QLabel>(&dialog, "400%"));
        QVERIFY(!zoomIn->isEnabled() && zoomOut->isEnabled());
        dialog.ZoomOut();
        QVERIFY(Find<QLabel>(&dialog, "300%"));

        // A run: everything but "中断" disabled and Cancel ignored while it
        // goes; "中断" with the result discarded restores them.
        auto* method = dialog.findChild<QComboBox*>("1242");
        QVERIFY(method);
        method->setCurrentIndex(kMcAdd);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the
        // signal is raised by hand.
        method->activated(kMcAdd);
        // Stands in for the title prompt and accepts the proposed title unchanged.
        dialog.SetTitleAsker([](std::string&) { return true; });
        int sunk = 0;
        // Counts the documents and reports each as taken, since the count is above 0 after the
        // increment.
        dialog.SetDocumentSink([&sunk](const CZylImage&, const std::string&) { return ++sunk > 0; });
        bool checked = false;
        // Runs inside the run's own steps. The flag is set before the checks so they are made
        // once, and it later proves that the hook was reached. A failing QVERIFY leaves only this
        // lambda, not the test slot.
        dialog.SetStepHook([&] {
            if (checked) return;
            checked = true;
            QVERIFY(!dialog.ListCtrl()->isEnabled());
            QVERIFY(!method->isEnabled());
            QVERIFY(Find<QPushButton>(&dialog, "キャンセル"));
            QVERIFY(!Find<QPushButton>(&dialog, "キャンセル")->isEnabled());
            QCOMPARE(dialog.OkButton()->text(), QString("中断"));
            dialog.reject();
            QVERIFY(dialog.isVisible());
            // During the run the OK button is the abort button, so this click asks the run to stop
            // from within one of its steps.
            dialog.OkButton()->click();
        });
        // Does not return until the run has ended, so the state can be checked directly below.
        dialog.OkButton()->click();
        QVERIFY(checked);
        QVERIFY(dialog.isVisible());
        QCOMPARE(sunk, 0);
        QVERIFY(dialog.ListCtrl()->isEnabled());
        QVERIFY(method->isEnabled());
        QCOMPARE(dialog.OkButton()->text(), QString("OK"));
        // The run used up number 3 although no document came of it.
        QCOMPARE(dialog.GetNewWindowNo(), 4);
        // The same call that was ignored during the run now closes the dialog.
        dialog.reject();
        QVERIFY(!dialog.isVisible());
    }

    // From the movie dialog: the range is read, the dialog opens on it and a
    // median run gives one new document; the window number advances.
    void medianFromTheMovieDialog() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer());
        CDlgMovie dialog(manager, &movie);
        std::vector<std::string> titles;
        double code = 0;
        dialog.SetDocumentSink([&](const CZylImage& image, const std::string& title) {
            titles.push_back(title);
            code = image.GetPixelGrayRaw(0, 0, 0);
            return true;
        });
        // The 7 ends up in the document's title, and the next number is 8.
        dialog.SetForNewDocument(nullptr, {}, 7);
        QVERIFY(dialog.OpenMovie());
        QPushButton* manual = Find<QPushButton>(&dialog, "手動コンポジット(&T)...");
        QVERIFY(manual && manual->isEnabled());
        int rows = 0;
        QString caption;
        // The hook gets the dialog before its event loop runs. The zero timer defers the clicks
        // until that loop is going, and having d as its context drops them should the dialog be
        // destroyed first.
        dialog.SetManualCompositHook([&rows, &caption, manual](CDlgBatchEvalComposit& d) {
            caption = manual->text();
            d.SetTitleAsker([](std::string&) { return true; });
            QTimer::singleShot(0, &d, [&d, &rows] {
                rows = d.List().GetCount();
                // Leaves frames 1 to 5, an odd count, so the median is one of the codes and not a
                // value between 30 and 40.
                d.ListCtrl()->Items()->item(5, 0)->setCheckState(Qt::Unchecked);
                d.findChild<QCheckBox*>("1236")->click();  // no alignment
                auto* method = d.findChild<QComboBox*>("1242");
                method->setCurrentIndex(kMcMedian);
                method->activated(kMcMedian);
                d.OkButton()->click();
            });
        });
        // Blocks until the manual dialog has closed, which keeps the locals captured by reference
        // alive for the timer.
        manual->click();
        QCOMPARE(rows, kFrames);
        QCOMPARE(titles, (std::vector<std::string>{"manual-7.fts"}));
        QCOMPARE(code, 30.0);  // the median of 10, 20, 30, 40, 50
        QCOMPARE(dialog.GetNewWindowNo(), 8);
        // The button's own caption again once the list was read.
        QCOMPARE(caption, QString("手動コンポジット(&T)..."));
        QCOMPARE(manual->text(), QString("手動コンポジット(&T)..."));
        QVERIFY(manual->isEnabled());
    }

    // A frame larger than the sample area: shown from its top-left corner,
    // scrolled, and the place kept when another frame is shown.
    void previewScrollKeepsItsPlace() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovieCtrl ctrl(manager);
        // Both sides must exceed the sample area, or one of the scroll bars would be disabled.
        ctrl.m_strPath = WriteSer("large.ser", 600, 500);
        ctrl.m_nPlatform = 3;
        ctrl.Create({});
        QCOMPARE(ctrl.Open(), 1);
        CMovie movie(ctrl.m_strPath);
        MoviePreparedKey key;
        // Reads three of the six frames in the file, which makes row index 2 the last row.
        QCOMPARE(ReadFrameList(ctrl, movie, 1, 3, key, {}, {}), 1);
        // Stored before the dialog is constructed, so the preview is open from the start without a
        // click on its toggle.
        ManualCompositeSettings extended;
        extended.extended = 1;
        extended.Update(1);
        CDlgBatchEvalComposit dialog(manager, &ctrl, &movie);
        dialog.show();
        QVERIFY(dialog.SampleArea()->isVisible());
        QCOMPARE(dialog.Sample().PosX(), 0);
        QCOMPARE(dialog.Sample().PosY(), 0);
        QVERIFY(dialog.HorizontalBar()->isEnabled() && dialog.VerticalBar()->isEnabled());
        // The range must reach past 100, or the position set below could be cut short.
        QVERIFY(dialog.Sample().ScrollMax(false) > 100);
        // false is the horizontal direction and true the vertical. Both the handler and the bar
        // are given the position, because the sample's place and the bar's value are checked
        // separately.
        dialog.OnScroll(false, lumivex::kScrollThumbTrack, 100);
        dialog.HorizontalBar()->setValue(100);
        dialog.OnScroll(true, lumivex::kScrollThumbTrack, 60);
        dialog.VerticalBar()->setValue(60);
        dialog.ListCtrl()->setCurrentIndex(dialog.ListCtrl()->Items()->index(2, 0));
        QCOMPARE(dialog.PreviewRow(), 2);
        // The new frame really was loaded: its code is 10 * 3, while the scroll position stayed.
        QCOMPARE(dialog.FrameImage().GetPixelGrayRaw(0, 0, 0), 30.0);
        QCOMPARE(dialog.Sample().PosX(), 100);
        QCOMPARE(dialog.Sample().PosY(), 60);
        QCOMPARE(dialog.HorizontalBar()->value(), 100);
        dialog.reject();
    }

    // Drives the modal information dialog from a timer and compares what it showed with the lines
    // computed directly from the same movie control.
    void informationFromTheMovieDialog() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer());
        CDlgMovie dialog(manager, &movie);
        QVERIFY(dialog.OpenMovie());
        QPushButton* info = Find<QPushButton>(&dialog, "動画情報(&M)...");
        QVERIFY(info && info->isEnabled());
        QString title;
        std::vector<std::string> shown;
        dialog.SetInfoHook([&](CDlgMovieInfo& d) {
            // By the time the timer fires in the dialog's loop, its title and list have been
            // filled.
            QTimer::singleShot(0, &d, [&] {
                title = d.windowTitle();
                shown = d.Lines();
                // Copying has to come before closing, since info->click() returns once the dialog
                // is closed.
                Find<QPushButton>(&d, "コピー(&O)")->click();
                Find<QPushButton>(&d, "閉じる(&C)")->click();
            });
        });
        info->click();
        QCOMPARE(title, QString("動画情報 [ manual.ser ]"));
        QCOMPARE(shown, MovieInfoLines(*dialog.Ctrl()));
        // The 6 is the frame count WriteSer put in the header, so the lines are also checked
        // against the file itself.
        QVERIFY(std::find(shown.begin(), shown.end(), "フレーム数     6") != shown.end());
        QCOMPARE(QApplication::clipboard()->text().toStdString(), MovieInfoText(shown));
    }
};

// The test class is declared in a source file, so the .moc included below must supply its
// meta-object code; the program would not link without it.
int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtManualDialog>(argc, argv, "qormov-qt-manual"); }

#include "test_manual_dialog.moc"
