// The Qt faces on the offscreen platform: the schemes as painted, the
// dialog's settings, the message box's results and the file dialog.
#include "qorcst/FileFilter.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorFileDialog.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/ScrollBarGeometry.h"
#include "qorcst/Services.h"
#include "qorcst/qt/SettingsHooks.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestMain.h"
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace lumivex;

namespace {

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

std::string Stored(const std::string& section, const std::string& name) {
    std::string t;
    CRegistry::Read0(section, name, "<missing>", t);
    return t;
}

// Pixels of exactly one colour inside a rectangle of an image.
int CountColour(const QImage& img, const QRect& r, const QColor& c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
}

// The refusal of a save whose path is far longer than a box's rows hold:
// the path, a blank line and the reason.
QString DeepPathMessage() {
    QString path;
    while (path.toUtf8().size() < 3900) path += QString::fromUtf8("/観測%1").arg(path.size());
    return path + QString::fromUtf8("/M42-複製.fits\n\nファイルを作成できません。");
}

// A dialog with an edit, a text and a disabled text, the texts full blocks
// in a large font so that whole glyph areas take the text colour.
class SampleDialog : public CQorDialog {
public:
    SampleDialog() {
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 120, 26);
        text = new QLabel(QString::fromUtf8("\u2588\u2588"), this);
        disabled = new QLabel(QString::fromUtf8("\u2588\u2588"), this);
        QFont big = font();
        big.setPixelSize(40);
        text->setFont(big);
        disabled->setFont(big);
        text->setGeometry(10, 50, 100, 50);
        disabled->setGeometry(120, 50, 100, 50);
        disabled->setEnabled(false);
        resize(240, 120);
    }
    QImage Grab() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QLineEdit* edit;
    QLabel* text;
    QLabel* disabled;
};

// A dialog that keeps its position and one field of each kind.
class KeepingDialog : public CQorDialog {
public:
    static constexpr const char* kSection = "Dialog\\QtTest";
    KeepingDialog() { resize(200, 100); }
    void UpdateRegistry(int bSave, const char*) override {
        CQorDialog::UpdateRegistry(bSave, kSection);
        UpdateReg(kSection, "Enabled", 1, enabled, CRegistry::TYPE_BOOL, bSave);
        UpdateReg(kSection, "Count", 7, count, CRegistry::TYPE_INT, bSave);
        UpdateReg(kSection, "Scale", 0.5, scale, bSave);
        UpdateReg(kSection, "Name", std::string("既定"), name, bSave);
        ++calls[bSave ? 1 : 0];
    }
    int enabled = -1;
    int count = -1;
    double scale = -1;
    std::string name = "?";
    int calls[2] = {0, 0};
};

// A dialog whose set-up refuses the run, as a command's dialog does when
// what it needs is not open.
class RefusingDialog : public CQorDialog {
public:
    RefusingDialog() { resize(200, 100); }
    int inits = 0, destroys = 0, finished = 0;

protected:
    bool OnInitDialog() override {
        const bool focus = CQorDialog::OnInitDialog();
        ++inits;
        reject();
        return focus;
    }
    void OnDestroy() override {
        ++destroys;
        CQorDialog::OnDestroy();
    }
};

// A dialog of a given size at a stored position.
class PlacedDialog : public KeepingDialog {
public:
    PlacedDialog(QSize size, QSize minimum) {
        setMinimumSize(minimum);
        resize(size);
    }
};

}  // namespace

class QtDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() {
        CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT);
        CRegistry::RemoveRegKey("Dialog");
        SetHelpHandler({});
    }

    void darkDialogShowsThePalette() {
        SampleDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.IsDarkScheme());
        const QImage img = d.Grab();
        QCOMPARE(img.pixelColor(3, 3), Rgb(40, 40, 40));
        QCOMPARE(img.pixelColor(d.edit->geometry().center()), Rgb(0, 0, 0));
        // The edit's sunken frame: (16,16,16) outside at the top-left.
        QCOMPARE(img.pixelColor(d.edit->geometry().topLeft() + QPoint(0, 5)), Rgb(16, 16, 16));
        QVERIFY2(CountColour(img, d.text->geometry(), Rgb(196, 196, 196)) > 200, "text colour");
        QVERIFY2(CountColour(img, d.disabled->geometry(), Rgb(107, 107, 107)) > 200, "disabled text colour");
        QCOMPARE(CountColour(img, d.disabled->geometry(), Rgb(196, 196, 196)), 0);
    }

    void darkStylePaintsTheFramesAndMarks() {
        CQorDialog d;
        d.resize(200, 120);
        auto* button = new QPushButton("OK", &d);
        button->setGeometry(10, 10, 80, 24);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        auto* check = new QCheckBox(&d);
        check->setGeometry(10, 60, 40, 20);
        check->setChecked(true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage img = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The raised button frame: dark outer edges, (118,118,118) inner
        // top-left, (64,64,64) inner bottom-right.
        const QRect b = button->geometry();
        QCOMPARE(img.pixelColor(b.left(), b.top() + 5), Rgb(16, 16, 16));
        QCOMPARE(img.pixelColor(b.left() + 1, b.top() + 5), Rgb(118, 118, 118));
        QCOMPARE(img.pixelColor(b.right() - 1, b.top() + 5), Rgb(64, 64, 64));
        QCOMPARE(img.pixelColor(b.right(), b.bottom()), Rgb(16, 16, 16));
        // The check box: its frame in the text colour, the black fill, and
        // the mark's corner at the deflated rectangle's top-right.
        QStyleOptionButton opt;
        opt.initFrom(check);
        const QRect ind =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check).translated(check->pos());
        QCOMPARE(img.pixelColor(ind.topLeft()), Rgb(196, 196, 196));
        QCOMPARE(img.pixelColor(ind.left() + 1, ind.bottom() - 1), Rgb(0, 0, 0));
        QCOMPARE(img.pixelColor(ind.right() - 2, ind.top() + 3), Rgb(196, 196, 196));
    }

    void schemeIsTakenWhenTheDialogIsMade() {
        SampleDialog dark;
        dark.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dark));
        CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT);
        SampleDialog light;
        light.show();
        QVERIFY(QTest::qWaitForWindowExposed(&light));
        QCOMPARE(light.GetColorScheme(), 1);
        const QImage l = light.Grab();
        QCOMPARE(l.pixelColor(3, 3), QApplication::palette().color(QPalette::Window));
        QVERIFY(l.pixelColor(3, 3) != Rgb(40, 40, 40));
        QCOMPARE(CountColour(l, light.text->geometry(), Rgb(196, 196, 196)), 0);
        // The dialog made before the change keeps its scheme, also when it
        // is painted again or gets new children.
        QCOMPARE(dark.GetColorScheme(), 0);
        auto* late = new QLineEdit(&dark);
        late->setGeometry(10, 100, 60, 16);
        late->show();
        const QImage d = dark.Grab();
        QCOMPARE(d.pixelColor(3, 3), Rgb(40, 40, 40));
        QCOMPARE(d.pixelColor(d.rect().center().x(), 108), Rgb(40, 40, 40));
        QCOMPARE(d.pixelColor(late->geometry().center()), Rgb(0, 0, 0));
        QCOMPARE(late->style(), dark.style());
    }

    void positionRoundTrip() {
        {
            KeepingDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QCOMPARE(d.calls[0], 1);
            d.move(150, 120);
            QTRY_COMPARE(d.frameGeometry().topLeft(), QPoint(150, 120));
            d.accept();
            QCOMPARE(d.calls[1], 1);
        }
        QCOMPARE(Stored(KeepingDialog::kSection, "Position"), std::string("150,120"));
        KeepingDialog again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.frameGeometry().topLeft(), QPoint(150, 120));
        again.close();  // the close button saves too
        QCOMPARE(again.calls[1], 1);
    }

    void offScreenPositionCentresTheDialog() {
        CRegistry::Write(KeepingDialog::kSection, "Position", std::string("5000,5000"));
        KeepingDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect f = d.frameGeometry();
        QVERIFY(screen.contains(f));
        QCOMPARE(f.left(), (screen.width() - f.width()) / 2);
        QCOMPARE(f.top(), (screen.height() - f.height()) / 2);
    }

    void aDialogRefusedWhileSetUpNeverShows() {
        // Shown without a loop, and run modally: neither shows it, and the
        // modal run returns at once with the refusal.
        for (const bool modal : {false, true}) {
            RefusingDialog d;
            QObject::connect(&d, &QDialog::finished, [&d] { ++d.finished; });
            bool everShown = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] { everShown = everShown || d.isVisible(); });
            watch.start(1);
            if (modal) {
                // A run that did not return would be ended by this timer.
                QTimer::singleShot(5000, &d, [&d] { d.done(99); });
                QCOMPARE(d.exec(), int(QDialog::Rejected));
            } else {
                d.show();
                QTest::qWait(50);
            }
            QVERIFY(!d.isVisible());
            QVERIFY(!everShown);
            QCOMPARE(d.inits, 1);
            QCOMPARE(d.destroys, 1);
            QCOMPARE(d.finished, 1);
        }
    }

    void aDialogOpensInsideTheAvailableArea() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        struct Case {
            const char* stored;  // the position kept from an earlier run; null: none
            QSize size;
        };
        const Case cases[] = {
            {nullptr, {area.width() / 2, area.height() + 200}},   // taller than the area
            {"100,-40", {area.width() / 3, area.height() - 10}},  // partly above it
            {"-30,20", {area.width() + 100, area.height() / 3}},  // wider, partly left of it
            {"0,0", {area.width() / 3, area.height() / 3}},       // inside: where it was
        };
        for (const Case& c : cases) {
            CRegistry::RemoveRegKey("Dialog");
            if (c.stored) CRegistry::Write(KeepingDialog::kSection, "Position", std::string(c.stored));
            PlacedDialog d(c.size, {100, 80});
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            const QRect f = d.frameGeometry();
            const std::string where = std::string(c.stored ? c.stored : "none") + ": " + std::to_string(f.x()) + "," +
                                      std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
                                      std::to_string(f.height());
            QVERIFY2(area.contains(f), where.c_str());
            if (c.stored && std::string(c.stored) == "0,0") QCOMPARE(d.frameGeometry().topLeft(), QPoint(0, 0));
            d.close();
        }
    }

    void updateRegTextsAndDefaults() {
        KeepingDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Nothing stored: the defaults.
        QCOMPARE(d.enabled, 1);
        QCOMPARE(d.count, 7);
        QCOMPARE(d.scale, 0.5);
        QCOMPARE(d.name, std::string("既定"));
        d.enabled = 0;
        d.count = -12;
        d.scale = 2.25;
        d.name = "天体";
        d.reject();
        QCOMPARE(Stored(KeepingDialog::kSection, "Enabled"), std::string("no"));
        QCOMPARE(Stored(KeepingDialog::kSection, "Count"), std::string("-12"));
        QCOMPARE(Stored(KeepingDialog::kSection, "Scale"), std::string(" 2.250000e+00"));
        QCOMPARE(Stored(KeepingDialog::kSection, "Name"), std::string("天体"));
        CRegistry::Write(KeepingDialog::kSection, "Enabled", std::string("Yes"));
        KeepingDialog again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.enabled, 1);
        QCOMPARE(again.count, -12);
        QCOMPARE(again.scale, 2.25);
        QCOMPARE(again.name, std::string("天体"));
        again.hide();
    }

    void messageBoxResults_data() {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("yes/no Esc") << uint(MB_YESNO) << "esc" << IDCANCEL;
        QTest::newRow("yes/no close") << uint(MB_YESNO) << "close" << IDNO;
        QTest::newRow("yes/no yes") << uint(MB_YESNO) << "1" << IDYES;
        QTest::newRow("yes/no no") << uint(MB_YESNO) << "2" << IDNO;
        QTest::newRow("yes/no/cancel third") << uint(MB_YESNOCANCEL) << "8" << IDCANCEL;
        QTest::newRow("yes/no/cancel close") << uint(MB_YESNOCANCEL) << "close" << IDNO;
        QTest::newRow("ok/cancel close") << uint(MB_OKCANCEL) << "close" << IDCANCEL;
        QTest::newRow("ok/cancel ok") << uint(MB_OKCANCEL) << "1" << IDOK;
        QTest::newRow("ok Enter") << uint(MB_OK) << "enter" << IDOK;
        QTest::newRow("yes/no second default, Enter") << uint(MB_YESNO | MB_DEFBUTTON2) << "enter" << IDNO;
    }

    void messageBoxResults() {
        QFETCH(uint, type);
        QFETCH(QString, action);
        QFETCH(int, result);
        CQorMessageBox box(nullptr, "上書きしますか?", type);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QWidget* focus = box.focusWidget();
        QVERIFY(focus);
        if (action == "esc")
            QTest::keyClick(focus, Qt::Key_Escape);
        else if (action == "enter")
            QTest::keyClick(focus, Qt::Key_Return);
        else if (action == "close")
            box.close();
        else
            QTest::mouseClick(box.Button(action.toInt()), Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.m_nResult, result);
        QCOMPARE(box.result(), result);
    }

    void messageBoxButtonsAndFocus() {
        CQorMessageBox box(nullptr, "", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QString("ルミベクス"));
        QCOMPARE(box.Button(1)->text(), QString("はい(&Y)"));
        QCOMPARE(box.Button(2)->text(), QString("いいえ(&N)"));
        QCOMPARE(box.Button(8)->text(), QString("キャンセル"));
        QCOMPARE(box.focusWidget(), static_cast<QWidget*>(box.Button(2)));
        box.close();

        CQorMessageBox ok(nullptr, "", MB_OK);
        ok.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ok));
        QVERIFY(ok.Button(1)->isVisible());
        QVERIFY(!ok.Button(2)->isVisible());
        QVERIFY(!ok.Button(8)->isVisible());
        // One button sits in the middle of the box.
        QVERIFY(std::abs(ok.Button(1)->geometry().center().x() - ok.width() / 2) <= 1);
        ok.close();
    }

    void messageBoxGrowsWithItsText() {
        CQorMessageBox small(nullptr, "短い", MB_OK);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        const QSize base = small.size();
        small.close();
        CQorMessageBox wide(nullptr, std::string(300, 'W'), MB_OK);
        wide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wide));
        auto* text = qobject_cast<QLabel*>(wide.GetDlgItem(CQorMessageBox::kTextId));
        QVERIFY(text);
        QCOMPARE(text->width(), 600);
        QVERIFY(text->text().count('\n') >= 2);
        QVERIFY(wide.width() > base.width());
        QVERIFY(wide.height() > base.height());
        // The buttons stay below the text.
        QVERIFY(wide.Button(1)->geometry().top() >= text->geometry().bottom());
        wide.close();
    }

    void messageBoxTextFitsItsControl_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("about") << QString::fromUtf8(
            "ルミベクス 10\n\n実装メモリ: 15,951MB\n空きメモリ: 9,876MB\n画像用メモリ: 7,975MB\n"
            "使用中の画像メモリ: 1,204KB\n仮想記憶: 12,288MB\nメモリ上に開ける画像: 1,234枚");
        QTest::newRow("refusal") << QString::fromUtf8("ERROR: 該当するメニューが見つかりません\r\nNOPE");
        QTest::newRow("latin") << QString::fromUtf8("Wide glyphs: WWWW MMMM, gjpqy\nsecond line");
        QTest::newRow("wrapped") << QString::fromUtf8(std::string(40 * 3, 'x').c_str()) +
                                        QString::fromUtf8("画像の保存に失敗しました。").repeated(6);
        QTest::newRow("deep path") << DeepPathMessage();
        QString list = QString::fromUtf8("以下のファイルが既に存在します。\n");
        for (int i = 0; i < 200; ++i) list += QString("/data/m42/frame%1.fits\n").arg(i);
        QTest::newRow("many lines") << list + QString::fromUtf8("上書きしますか?");
    }

    // A save's refusal of a file whose path is longer than the system takes:
    // the path wraps over far more rows than a box holds. The box shows the
    // end of the path, which names the file, and why it cannot be written,
    // and is no taller than its cut text; the picture is kept for a look.
    void aLongMessageShowsTheFileAndTheReason() {
        const QString text = DeepPathMessage();
        CQorMessageBox box(nullptr, text.toStdString(), MB_OK | MB_ICONWARNING);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* label = qobject_cast<QLabel*>(box.GetDlgItem(CQorMessageBox::kTextId));
        QVERIFY(label);
        const QString shown = label->text();
        QVERIFY2(shown.endsWith(QString::fromUtf8("\n\nファイルを作成できません。\n")), qPrintable(shown.right(80)));
        QVERIFY(shown.startsWith("...\n"));
        QString flat = shown;
        flat.remove('\n');
        QVERIFY2(flat.contains(QString::fromUtf8("/M42-複製.fits")), qPrintable(flat.right(120)));
        // Rows of the message's end, and rows enough to fill the box.
        QVERIFY(shown.count('\n') >= 10);
        QString whole = text;
        whole.remove('\n');
        QVERIFY(whole.endsWith(flat.mid(3)));
        // The label draws every row inside itself, and the box is not taller
        // than the text's limit and its buttons.
        const QRect drawn =
            label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), shown.chopped(1));
        QVERIFY(drawn.height() <= label->contentsRect().height());
        QVERIFY(drawn.width() <= label->contentsRect().width());
        QVERIFY2(label->height() <= 600 + 3 * label->fontMetrics().height(),
                 qPrintable(QString::number(label->height())));
        QVERIFY(box.height() < label->height() + 200);
        QVERIFY(box.Button(1)->geometry().top() >= label->geometry().bottom());
        // Text is drawn at the top and at the bottom of the label: the rows
        // fill it rather than one "..." in a tall empty box.
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = label->geometry();
        const QColor background = shot.pixelColor(area.right() - 1, area.top() + 1);
        const auto inked = [&](int top, int bottom) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = area.left(); x <= area.right(); ++x) n += shot.pixelColor(x, y) != background ? 1 : 0;
            return n;
        };
        const int h = area.height();
        QVERIFY(inked(area.top(), area.top() + h / 4) > 50);
        QVERIFY(inked(area.bottom() - h / 4, area.bottom()) > 50);
        if (const char* folder = std::getenv("LUMIVEX_SHOT_DIR"))
            QVERIFY(shot.save(QString::fromUtf8(folder) + "/long-message-box.png"));
        box.close();
    }

    // Every line of the text, as the label draws it with the faces its
    // characters come from, lies inside the label: nothing of the last line
    // is cut off at the bottom or the right.
    void messageBoxTextFitsItsControl() {
        QFETCH(QString, text);
        CQorMessageBox box(nullptr, text.toStdString(), MB_OK | MB_ICONINFORMATION);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* label = qobject_cast<QLabel*>(box.GetDlgItem(CQorMessageBox::kTextId));
        QVERIFY(label);
        const QRect room = label->contentsRect();
        // The shown text ends each line with a line feed; the empty line
        // after the last one draws nothing.
        QString shown = label->text();
        QVERIFY(shown.endsWith('\n'));
        shown.chop(1);
        // Every line, unless the text is cut at its top.
        QVERIFY(shown.startsWith("...\n") || shown.count('\n') >= text.count('\n'));
        const QRect drawn =
            label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), shown);
        QVERIFY2(drawn.width() <= room.width(),
                 qPrintable(QString("text %1 wide in %2").arg(drawn.width()).arg(room.width())));
        QVERIFY2(drawn.height() <= room.height(),
                 qPrintable(QString("text %1 high in %2").arg(drawn.height()).arg(room.height())));
        // The buttons stay below the text.
        QVERIFY(box.Button(1)->geometry().top() >= label->geometry().bottom());
        box.close();
    }

    void showMessageRunsModally() {
        InstallMessageService();
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<CQorMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTest::mouseClick(box->Button(2), Qt::LeftButton);
        });
        QCOMPARE(ShowMessage("続けますか?", MB_YESNO | MB_ICONQUESTION), IDNO);
        SetMessageHandler({});
    }

    // A dialog or box shown over a window leaves that window's widgets as
    // they are: none becomes a native window of its own (each would be an X
    // window with the program's title, seen by the user's tools and by the
    // program checks as a window that never closes).
    void aShownDialogMakesNoWidgetOfItsParentNative() {
        QWidget parent;
        auto* list = new QWidget(&parent);
        auto* inner = new QLabel(QStringLiteral("x"), list);
        parent.resize(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        CQorMessageBox box(&parent, "over the window", MB_OK);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.windowHandle());  // its platform window, for its position
        for (QWidget* w : {list, static_cast<QWidget*>(inner)}) {
            QVERIFY(!w->testAttribute(Qt::WA_NativeWindow));
            QCOMPARE(w->internalWinId(), WId(0));
        }
        box.close();
    }

    void fileDialogFirstFilterAndHelp() {
        std::uint32_t topic = 0;
        SetHelpHandler([&](std::uint32_t t) { topic = t; });
        tagFileDialogInfo info;
        info.filter = "Aファイル(*.a)|*.a|Bファイル(*.b)|*.b;*.B|";
        info.filterIndex = 5;
        info.helpContext = 28676;
        info.title = "画像ファイルを開く";
        auto d = CQorFileDialogCom::CreateOpenDialog(info);
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(d->nameFilters(), QStringList({"Aファイル(*.a) (*.a)", "Bファイル(*.b) (*.b *.B)"}));
        QCOMPARE(d->selectedNameFilter(), QString("Bファイル(*.b) (*.b *.B)"));
        QCOMPARE(d->windowTitle(), QString("画像ファイルを開く"));
        auto* help = d->findChild<QPushButton*>("helpButton");
        QVERIFY(help);
        QCOMPARE(help->text(), QString("ヘルプ(&H)"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(topic, 159748u);
        d->reject();

        // The final "|" missing: one pair only, so index 5 selects it.
        info.filter = "Aファイル(*.a)|*.a|Bファイル(*.b)|*.b";
        QCOMPARE(CQorFileDialogCom::CreateOpenDialog(info)->selectedNameFilter(), QString("Aファイル(*.a) (*.a)"));
    }

    void showOpenFillsTheRecord() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("m31.b");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        std::vector<std::string> list{"/earlier/choice.fts"};
        tagFileDialogInfo info;
        info.filter = "Aファイル(*.a)|*.a|Bファイル(*.b)|*.b;*.B|";
        info.filterIndex = 2;
        info.initialFolder = dir.path().toStdString();
        info.resultList = &list;
        info.chosenFilterIndex = 9;  // cleared by the call
        QTimer::singleShot(0, [path] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->selectFile(path);
            QMetaObject::invokeMethod(d, "accept");
        });
        QCOMPARE(CQorFileDialogCom::ShowOpen(&info), 1);
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0], std::string("/earlier/choice.fts"));
        QCOMPARE(QFileInfo(QString::fromStdString(list[1])).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(QDir(QString::fromStdString(info.chosenFolder)).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(info.chosenFilterIndex, 2u);
        QCOMPARE(info.chosenFilterName, std::string("Bファイル(*.b)"));
        QCOMPARE(info.chosenFilterPattern, std::string("*.b;*.B"));

        // A cancel clears the outputs and keeps the caller's list.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QCOMPARE(CQorFileDialogCom::ShowOpen(&info), 0);
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(info.chosenFilterIndex, 0u);
        QVERIFY(info.chosenFolder.empty());
        QVERIFY(info.chosenFilterPattern.empty());
    }

    void styleLaysOutScrollBarsFromTheSkinGeometry() {
        SampleDialog d;
        auto* bar = new QScrollBar(Qt::Vertical, &d);
        bar->setRange(0, 100);  // the system's maximum 199 with a page of 100
        bar->setPageStep(100);
        bar->setGeometry(200, 0, 17, 100);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), kSkinCellSide);
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = 0;
        opt.maximum = 100;
        opt.pageStep = 100;
        opt.sliderPosition = 100;
        opt.rect = QRect(0, 0, 17, 100);
        // Thumb 33 pixels; at the last position it ends where the second arrow starts.
        QCOMPARE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar),
                 QRect(0, 50, 17, 33));
        QCOMPARE(bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, QPoint(8, 40), bar),
                 QStyle::SC_ScrollBarSubPage);
        QCOMPARE(bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, QPoint(8, 90), bar),
                 QStyle::SC_ScrollBarAddLine);
        // The arrows and the thumb come from the skin, not the base style.
        const QImage img = d.Grab();
        const QImage skin = MakeScrollSkin(kSkinCellSide);
        QCOMPARE(img.pixelColor(200 + 8, 1), skin.pixelColor(8, 1));
        QCOMPARE(SkinWndScroll(bar, skin), static_cast<QWidget*>(bar));
        QCOMPARE(UnskinWndScroll(bar), 1);
    }

    void controlPositionStore() {
        QWidget parent;
        parent.resize(300, 200);
        auto make = [&](int id, QRect r) {
            auto* w = new QWidget(&parent);
            w->setProperty(kControlIdProperty, id);
            w->setGeometry(r);
            return w;
        };
        QWidget* ok = make(1, QRect(10, 150, 80, 24));
        make(1000, QRect(10, 10, 50, 20));
        QWidget* twinTop = make(1000, QRect(70, 10, 50, 20));  // made later: higher in the stacking order
        CZylCtrlInfo info;
        QCOMPARE(info.GetOriginalPos(), qsizetype(0));
        info.SetParentWnd(&parent);
        QCOMPARE(info.GetOriginalPos(), qsizetype(3));
        QCOMPARE(info.GetZylCtrlPosInfoPtr(1000)->m_hWnd.data(), twinTop);
        QCOMPARE(info.GetZylCtrlPosInfoPtr(ok)->m_nID, 1);
        QVERIFY(!info.GetZylCtrlPosInfoPtr(nullptr));
        QVERIFY(!info.GetZylCtrlPosInfoPtr(4242));
        info.StorePos();
        CZylCtrlPosInfo* p = info.GetZylCtrlPosInfoPtr(1);
        p->m_rcTarget.top -= 40;
        p->m_rcTarget.bottom -= 40;
        info.MoveCtrl();
        QCOMPARE(ok->geometry(), QRect(10, 110, 80, 24));
        // Without StorePos the targets are empty rectangles at the origin.
        QCOMPARE(info.GetOriginalPos(), qsizetype(3));
        info.MoveCtrl();
        QCOMPARE(ok->geometry(), QRect(0, 0, 0, 0));
    }

    void displayLayoutListsThePrimaryScreenFirst() {
        const DisplayLayout l = QtDisplayLayout();
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(l.monitors.size(), std::size_t(QGuiApplication::screens().size()));
        QCOMPARE(l.monitors.front(), (Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}));
        QCOMPARE(l.primaryScreen, (Rect{0, 0, g.width(), g.height()}));
        QVERIFY(!l.mainWindow);
        QWidget main;
        main.setGeometry(40, 30, 300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SetSettingsMainWindow(&main);
        const DisplayLayout withMain = QtDisplayLayout();
        QVERIFY(withMain.mainWindow);
        QCOMPARE(withMain.mainWindow->left, main.frameGeometry().left());
        SetSettingsMainWindow(nullptr);
        QVERIFY(!ShiftKeyHeld());
    }

    void shiftHeldGivesTheDefaults() {
        InstallSettingsHooks();
        CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT);
        QWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyPress(&w, Qt::Key_Shift, Qt::ShiftModifier);
        const bool held = ShiftKeyHeld();
        const int scheme = theme::ReadColorScheme();
        QTest::keyRelease(&w, Qt::Key_Shift, Qt::NoModifier);
        if (!held) QSKIP("the platform does not report the test's key presses as held");
        QCOMPARE(scheme, 0);
        QVERIFY(!ShiftKeyHeld());
        QCOMPARE(theme::ReadColorScheme(), 1);
    }

    void helpButtonOpensTheTopic() {
        std::uint32_t topic = 0;
        SetHelpHandler([&](std::uint32_t t) { topic = t; });
        CQorDialog d;
        d.SetHelpContext(3008);
        d.CreateButtonBox(true);
        auto* help = qobject_cast<QPushButton*>(d.GetDlgItem(CQorDialog::IDHELP));
        QVERIFY(help);
        QCOMPARE(help->text(), QString("ヘルプ(&H)"));
        QCOMPARE(qobject_cast<QPushButton*>(d.GetDlgItem(CQorDialog::IDCANCEL))->text(), QString("キャンセル"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(topic, 3008u + 0x20000u);
        QVERIFY(d.isVisible());
        QTest::mouseClick(qobject_cast<QPushButton*>(d.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void scaledBitmap() {
        QImage strip(160, 15, QImage::Format_RGB32);
        strip.fill(Qt::red);
        QWidget w;
        const CResScale scale;
        const QImage out = GetBitmap(scale, &w, strip, 0, 0, 1.0, 1.0);
        const int percent = scale.GetPercent(w.logicalDpiY());
        QCOMPARE(out.width(), 10 * (16 * percent / 100));
        QVERIFY(GetBitmap(scale, nullptr, strip, 0, 0, 1.0, 1.0).isNull());
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDialogs>(argc, argv, "qt-run"); }

#include "test_qt_dialogs.moc"
