// The front's four dialogs on the offscreen platform.
#include "qorios/ByteImageLayout.h"
#include "qorios/FileIoUi.h"
#include "qorios/qt/LoadDialogs.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorpcd/PhotoCD.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "QtTestMain.h"

#include <filesystem>
#include <fstream>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

// Messages answered with `answer`, recorded.
struct Messages {
    std::vector<std::string> texts;
    // Read each time a message appears, so a test can change the answer while a dialog is open.
    int answer = IDOK;
    // Installs a set of handlers holding nothing but the message box, so dialogs installed earlier
    // are dropped. The handler captures this, so the object must stay in place while it is
    // installed.
    Messages() {
        FileIoUi ui;
        ui.messageBox = [this](const std::string& text, const std::string&, unsigned) {
            texts.push_back(text);
            return answer;
        };
        SetFileIoUi(ui);
    }
    // Removes the handler before the object it points to is gone.
    ~Messages() { SetFileIoUi({}); }
};

// Needs XDG_CACHE_HOME to be set, as its value goes straight into a path. The temporary stream is
// closed at the end of its statement, so the full size is on disk when the path is returned.
fs::path MakeFile(const char* name, std::size_t bytes) {
    const fs::path dir = fs::path(std::getenv("XDG_CACHE_HOME")).parent_path() / "files";
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << std::string(bytes, '\x01');
    return dir / name;
}

}  // namespace

class QtLoadDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so window positions saved by one do not carry
    // over to the next.
    void init() { (void)CRegistry::RemoveRegKey("Dialog"); }  // none there on the first run

    void photoCdOffersFiveResolutions() {
        CDlgLoadPcd d("/cd/IMG0001.PCD", 4);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.ResolutionBox()->count(), 5);
        // The reader's own texts, from Base/16 to 16Base.
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(d.ResolutionBox()->itemText(r - 1), QString::fromStdString(CPhotoCD::GetResolutionString(r)));
        QCOMPARE(d.ResolutionBox()->itemText(0), QString("Base/16 (192 x 128)"));
        // Resolution 4 is row 3; choosing row 1 below must come back as resolution 2.
        QCOMPARE(d.ResolutionBox()->currentIndex(), 3);
        QCOMPARE(static_cast<QLabel*>(d.GetDlgItem(1038))->text(), QString("IMG0001.PCD"));
        d.ResolutionBox()->setCurrentIndex(1);
        d.accept();
        QCOMPARE(d.Resolution(), 2);
        std::string position;
        // Shows that closing with OK stored the position under the dialog's own key, although no
        // section name was passed in here.
        QCOMPARE(CRegistry::Read0("Dialog\\LoadPcd", "Position", "", position), 1);
    }

    void byteImageChecksBeforeItCloses() {
        Messages messages;
        // 640 * 480 * 2 is 614400 bytes: twice what the default layout needs and exactly what
        // 16-bit samples need.
        const fs::path file = MakeFile("vga16.raw", 640 * 480 * 2);
        CDlgLoadRaw d(file.string());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(static_cast<QLabel*>(d.GetDlgItem(1035))->text(), QString("614400"));
        // The defaults: 640 x 480, one plane, 8-bit unsigned integers.
        ByteImageForm f = d.Form();
        QCOMPARE(f.width, std::string("640"));
        // Positions, not values: bits 0 is the "8" button, and sign 1 is the second button,
        // unsigned.
        QCOMPARE(f.bits, 0);
        QCOMPARE(f.sign, 1);
        QCOMPARE(static_cast<QLineEdit*>(d.GetDlgItem(1032))->maxLength(), 5);
        QCOMPARE(static_cast<QLineEdit*>(d.GetDlgItem(1039))->maxLength(), 10);

        // Twice the size of 8-bit data: the tail question, Cancel stays.
        messages.answer = IDCANCEL;
        d.accept();
        QVERIFY(d.isVisible());
        QCOMPARE(messages.texts.size(), std::size_t(1));
        QVERIFY(messages.texts[0].find("末尾が使用されません") != std::string::npos);

        // A refused form keeps the dialog open with its message.
        f.width = "0";
        d.SetForm(f);
        // The answer is still Cancel, but a refusal does not depend on it; accept() returns after
        // the message in either case.
        d.accept();
        QVERIFY(d.isVisible());
        QVERIFY(messages.texts.back().find("幅は") != std::string::npos);

        // 16-bit samples fit exactly: closed and remembered.
        f.width = "640";
        f.bits = 1;
        d.SetForm(f);
        // The answer remains Cancel here as well. The dialog could not close if the tail question
        // were asked, so closing proves that the sizes match.
        d.accept();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Reads the stored form, not the dialog, to check that accept() remembered the new depth.
        QCOMPARE(LoadByteImageForm().bits, 1);
        CReadParam p;
        ApplyByteImageForm(d.Form(), &p);
        QCOMPARE(p.GetBitsPixel(), DataTypeInt16);
    }

    void byteImageOfAMissingFileSaysSoAndCancels() {
        Messages messages;
        CDlgLoadRaw d("/no/such/file.raw");
        QVERIFY(!d.FileFound());
        d.show();
        // Has to poll, because the dialog queues its own rejection and is still open until the
        // event loop has run it.
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(messages.texts.size(), std::size_t(1));
        QVERIFY(messages.texts[0].find("ファイルが見つかりません。\n/no/such/file.raw") == 0);
    }

    void fitsConversionExchangesTheRadioIndex() {
        CDlgChangeBitsFits d;
        d.m_nMethod = 1;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* clip = static_cast<QAbstractButton*>(d.GetDlgItem(1048));
        auto* compress = static_cast<QAbstractButton*>(d.GetDlgItem(1049));
        QVERIFY(compress->isChecked());
        QVERIFY(!clip->isChecked());
        // A real click moves the choice from compress to clip, and the group unchecks the other
        // button by itself.
        clip->click();
        d.accept();
        QCOMPARE(d.m_nMethod, 0);

        // Left at its default of -1, the method must open with neither button checked and come
        // back unchanged from OK.
        CDlgChangeBitsFits none;
        none.show();
        QVERIFY(QTest::qWaitForWindowExposed(&none));
        QVERIFY(!static_cast<QAbstractButton*>(none.GetDlgItem(1048))->isChecked());
        QVERIFY(!static_cast<QAbstractButton*>(none.GetDlgItem(1049))->isChecked());
        none.accept();
        QCOMPARE(none.m_nMethod, -1);
    }

    void dngMessageShowsItsTexts() {
        CDlgDngMessage d(DngMessageFirstText("/r/a.dng"), DngMessageSecondText(27));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(static_cast<QLabel*>(d.GetDlgItem(3178))->text(),
                 QString::fromUtf8("ファイルを読み込めません。\n/r/a.dng"));
        QCOMPARE(static_cast<QLabel*>(d.GetDlgItem(3179))->text(),
                 QString::fromUtf8("最新版のAdobe DNG Converterをインストールしてください。"));
        QVERIFY(!static_cast<QLabel*>(d.GetDlgItem(3177))->pixmap().isNull());
        // The button depends on an address in the registry, so a test environment that sets one
        // would fail this line.
        QVERIFY(!d.GetDlgItem(3180)->isEnabled());  // no download page set
        static_cast<QAbstractButton*>(d.GetDlgItem(3181))->click();
        QVERIFY(!d.isVisible());
    }

    void installedDialogsAnswerTheFront() {
        Messages messages;
        // Must follow Messages, which replaces the whole set; this call keeps the message box
        // already there. In the opposite order the dialogs would be lost.
        InstallFileIoDialogs();
        // 4 x 3 pixels with 3 planes of one byte make 36 bytes, an exact fit, so accept() asks
        // nothing.
        const fs::path file = MakeFile("rgb8.raw", 4 * 3 * 3);
        ByteImageForm f;
        f.width = "4";
        f.height = "3";
        // Position 1 is the button for 3 planes, which is why GetPlanes() is expected to return 3.
        f.plane = 1;
        // The dialog fills itself from the remembered form, so saving one is how the test sets its
        // entries.
        QVERIFY(SaveByteImageForm(f));
        // OK on the modal dialog as soon as it runs.
        QTimer::singleShot(0, [] {
            // The timer is started before the blocking call and fires inside the dialog's own
            // event loop. Without it, exec() would wait for a user.
            if (auto* d = qobject_cast<CDlgLoadRaw*>(QApplication::activeModalWidget())) d->accept();
        });
        CReadParam p;
        QCOMPARE(CZylImageIO::GetLoadRawParam(file.string(), &p), 1);
        QCOMPARE(p.GetWidth(), 4);
        QCOMPARE(p.GetPlanes(), 3);
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<CDlgLoadPcd*>(QApplication::activeModalWidget())) d->reject();
        });
        // A cancelled dialog must reach the caller as 0.
        QCOMPARE(CZylImageIO::GetLoadPcdParam("/cd/a.pcd", &p), 0);
        // Covers both calls: neither the matching layout nor the cancel may raise a message.
        QVERIFY(messages.texts.empty());
    }
};

// The save dialogs' cases (test_save_dialogs.cpp) and the file dialogs'
// (test_file_dialogs.cpp), run after these.
int RunSaveDialogTests(int argc, char** argv);
int RunFileDialogTests(int argc, char** argv);

int main(int argc, char** argv) {
    const int load = lumivex::test::RunQtTests<QtLoadDialogs>(argc, argv, "qorios-qt");
    const int save = RunSaveDialogTests(argc, argv);
    // The bitwise or does not short-circuit and keeps a nonzero result from any of the three runs,
    // so one failing suite neither stops the others nor gets hidden by them.
    return RunFileDialogTests(argc, argv) | save | load;
}

#include "test_dialogs.moc"
