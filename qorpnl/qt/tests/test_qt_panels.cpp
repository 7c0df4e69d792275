// The panels' Qt face on the offscreen platform: the host follows the main
// window's central area and switches panels, the two views stay linked, the
// list's delegate paints thumbnails, badges and marks where it says, and
// the guide browser toggles.
#include <QApplication>
#include <QMainWindow>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "QtTestMain.h"
#include "qorcim/VmManager.h"
#include "qordcm/qt/DlgProgress.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/qt/Panels.h"

using namespace lumivex::pnl;

namespace {

std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        static QTemporaryDir swap;
        c->vm_drive = swap.path().toStdString();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

std::shared_ptr<CZylImage> Gradient(int w, int h) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float((x + y) % 256), 0);
    image->SetLevel(0, 0.0, 255.0);
    return image;
}

QColor Colour(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

class PanelsQtTests : public QObject {
    Q_OBJECT
private slots:
    void HostFollowsTheCentralAreaAndSwitches() {
        QMainWindow window;
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CPanelWnd host(central);
        std::vector<int> shown;
        connect(&host, &CPanelWnd::panelShown, [&](int v) { shown.push_back(v); });
        QCOMPARE(host.GetVisiblePanel(), 0);
        QVERIFY(host.Create(Manager(), "/tmp"));
        QCOMPARE(host.geometry(), central->rect());
        window.resize(1200, 800);
        QApplication::processEvents();
        QCOMPARE(host.geometry(), central->rect());

        host.OnPanelChange(kRawDevPanel, nullptr);
        host.show();
        QCOMPARE(host.GetVisiblePanel(), 1);
        QCOMPARE(shown, std::vector<int>{1});
        QCOMPARE(host.RawDevFrame()->geometry(), host.rect());
        // The RAW panel has its file pane along the bottom and the bar at
        // the right edge.
        QVERIFY(host.RawDevFrame()->FilePane()->isVisibleTo(&host));
        QCOMPARE(host.RawDevFrame()->Ctrl()->geometry().right(), host.width() - 1);
        host.OnPanelChange(kProcPanel, nullptr);
        QCOMPARE(host.GetVisiblePanel(), 2);
        QCOMPARE(host.ProcFrame()->FilePane(), nullptr);
        // The bar's close button leaves panel display.
        QTest::mouseClick(host.ProcFrame()->Ctrl()->CloseButton(), Qt::LeftButton);
        QCOMPARE(shown, (std::vector<int>{1, 0}));
        // The main window hides the host: no panel counts as shown, and the
        // next switch enters panel display again.
        host.hide();
        QCOMPARE(host.GetVisiblePanel(), 0);
        host.OnPanelChange(kRawDevPanel, nullptr);
        QCOMPARE(shown, (std::vector<int>{1, 0, 1}));
    }

    void ViewsStayLinked() {
        CPanelFrameBase frame(Manager(), "", false, new CDlgPanelCtrlBase("Guide/PanelProc"));
        frame.resize(1200, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!frame.SetInImage(nullptr, true, true));
        QVERIFY(!frame.Button(0)->isEnabled());  // nothing shown
        const auto image = Gradient(2400, 1800);
        frame.SetSideBySide(true);
        QVERIFY(frame.SetInImage(image.get(), true, true));
        const auto& l = frame.Layout();
        QCOMPARE(l.referenceView.Width(), (l.imageArea.Width() - 2) / 2);
        QCOMPARE(l.processedView.left, l.referenceView.right + 2);
        CQorImageView* proc = frame.ProcessedView();
        CQorImageView* ref = frame.ReferenceView();
        QTest::mouseClick(frame.Button(0), Qt::LeftButton);  // zoom in
        QCOMPARE(ref->Mag(), proc->Mag());
        QTest::mouseClick(frame.Button(2), Qt::LeftButton);  // 1:1
        QCOMPARE(proc->Mag(), 1.0);
        QCOMPARE(ref->Mag(), 1.0);
        proc->ImageMagUp();
        proc->ImageMagUp();
        proc->ImageMagUp();
        proc->ImageScrollRight();
        QCOMPARE(ref->Centre(), proc->Centre());
        QVERIFY(!(proc->Centre() == CPointF(1200, 900)));
        // Code 46 before the processing dialog exists: 0.
        int show = 1;
        QVERIFY(!frame.Proc(46, nullptr, &show));
        QVERIFY(frame.Proc(11, nullptr, nullptr));
        // With the dialog: title, text, range, position, the cancel button
        // and the visibility through the codes.
        QVERIFY(frame.CreateDisposingDialog());
        CDlgDisposing* d = frame.DisposingDialog();
        const std::string title = "処理中", text = "ブロック 3 / 12";
        frame.Proc(48, nullptr, const_cast<std::string*>(&title));
        frame.Proc(49, nullptr, const_cast<std::string*>(&text));
        int low = 0, high = 12, pos = 3, hidden = 0, visible = -1;
        frame.Proc(50, &low, &high);
        frame.Proc(51, nullptr, &pos);
        frame.Proc(46, nullptr, &hidden);
        QCOMPARE(d->windowTitle(), QString::fromStdString(title));
        QCOMPARE(d->Message()->text(), QString::fromStdString(text));
        QCOMPARE(d->Bar()->maximum(), 12);
        QCOMPARE(d->Bar()->value(), 3);
        QVERIFY(!d->CancelVisible());
        frame.Proc(52, nullptr, nullptr);
        QVERIFY(frame.Proc(55, nullptr, &visible));
        QCOMPARE(visible, 1);
        frame.Proc(53, nullptr, nullptr);
        QVERIFY(frame.Proc(55, nullptr, &visible));
        QCOMPARE(visible, 0);
    }

    void DelegatePaintsMarksBadgesAndThumbnails() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        CImageFileListBox list(kLight, Manager());
        list.resize(500, 400);
        for (const char* n : {"a.jpg", "b.fits", "c.fits"}) std::ofstream(dir / n) << "x";
        list.reader = [](const std::string& path, CZylImage& out) {
            if (path.find("c.fits") != std::string::npos) return false;  // unreadable
            out = *Gradient(300, 200);
            out.SetSourceType(path.find(".jpg") != std::string::npos ? SourceTypeInt8 : SourceTypeInt16);
            out.SetOrgPlanes(1);
            return true;
        };
        for (const char* n : {"a.jpg", "b.fits", "c.fits"}) QVERIFY(list.AddImageFile((dir / n).string(), true) >= 0);
        QVERIFY(list.LoadThumbnail(0));
        QVERIFY(list.LoadThumbnail(1));
        QVERIFY(!list.LoadThumbnail(2));
        QVERIFY(list.Model().Item(2).readFailed);
        int reads = 0;
        auto old = list.reader;
        list.reader = [&](const std::string& p, CZylImage& o) { return ++reads, old(p, o); };
        QVERIFY(!list.LoadThumbnail(2));  // not read again
        QCOMPARE(reads, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shot = list.viewport()->grab().toImage();
        const int line = list.LineHeight();
        auto corner = [&](const QRect& r) { return shot.pixelColor(r.left() + 1, r.top() + 1); };
        for (int row = 0; row < 3; ++row) {
            const QRect item = list.visualRect(list.ItemModel().index(row));
            QVERIFY(item.height() > 0);
            const QColor badge = corner(ImageFileListDelegate::BadgeRect(item, line));
            const QColor expected =
                row == 1 ? Colour(ImageFileListModel::kBadgeGrey) : Colour(ImageFileListModel::kBadgeRed);
            QCOMPARE(badge, expected);
            // Light list: no processed record: "未" marks for read items, "!" for the failed one.
            const QRect mark = ImageFileListDelegate::MarkRect(item, line);
            const QColor back = shot.pixelColor(mark.left() + 1, mark.top() + 1);
            QCOMPARE(back, row == 2 ? QColor(0xD8, 0x40, 0x40) : QColor(0xD8, 0xD8, 0x30));
        }
        // The thumbnail: the gradient's pixels, not the background.
        const QRect item0 = list.visualRect(list.ItemModel().index(0));
        const QRect thumb = ImageFileListDelegate::ThumbRect(item0, line);
        bool varied = false;
        const QColor first = shot.pixelColor(thumb.left() + thumb.width() / 4, thumb.center().y());
        for (int x = thumb.left() + thumb.width() / 4; x < thumb.center().x(); ++x)
            varied |= shot.pixelColor(x, thumb.center().y()) != first;
        QVERIFY(varied);
        // The context menu of the light list.
        std::unique_ptr<QMenu> menu(list.BuildMenu(0, false, nullptr));
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        QVERIFY(texts.contains(QString::fromUtf8("処理画像フォルダを開く(&R)")));
    }

    void GuideToggle() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        std::filesystem::create_directories(dir / "Guide/PanelProc");
        std::ofstream(dir / "Guide/PanelProc/index.html") << "<html><body><p>Processing guide</p></body></html>";
        CDlgPanelCtrlBase bar("Guide/PanelProc");
        bar.resize(300, 600);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!bar.GuideBrowser()->isVisible());
        bar.SetGuideFolder(QString::fromStdString(dir.string()));
        QTest::mouseClick(bar.GuideButton(), Qt::LeftButton);
        QCOMPARE(bar.Guide(), 1);
        QVERIFY(bar.GuideBrowser()->isVisible());
        QVERIFY(bar.GuideBrowser()->toPlainText().contains("Processing guide"));
        QTest::mouseClick(bar.GuideButton(), Qt::LeftButton);
        QCOMPARE(bar.Guide(), 0);
        QVERIFY(!bar.GuideBrowser()->isVisible());
        // The picture is painted scaled in the bottom-right corner.
        QPixmap red(100, 50);
        red.fill(Qt::red);
        bar.SetPicture(red);
        const QRect r = bar.PictureRect();
        QCOMPARE(r.right(), bar.width() - 5);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(r.center()), QColor(Qt::red));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<PanelsQtTests>(argc, argv, "qorpnl-qt"); }

#include "test_qt_panels.moc"
