// The seven save option dialogs on the offscreen platform, and the front
// asking through them.
#include "qorios/FileFilters.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorios/qt/LoadDialogs.h"
#include "qorios/qt/SaveDialogs.h"

#include "qorcst/MessageBoxModel.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "QtTestMain.h"

#include <filesystem>
#include <initializer_list>
#include <fstream>

using namespace lumivex;

namespace {

// Stands in for the message box and keeps the text and type flags of what was asked. The installed
// lambda holds this object's address, so the destructor clears the whole UI; a test declares it
// first and lets it outlive its dialogs.
struct Messages {
    std::vector<std::string> texts;
    std::vector<unsigned> types;
    Messages() {
        FileIoUi ui;
        ui.messageBox = [this](const std::string& text, const std::string&, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            // 1 is OK and not Yes, so a yes/no question counts as not agreed to and the dialog
            // that asked stays open.
            return 1;
        };
        SetFileIoUi(ui);
    }
    ~Messages() { SetFileIoUi({}); }
};

// Shows the dialog and waits for the window, since the tests rely on isVisible to tell a refused
// OK from an accepted one.
template <class D>
void Show(D& d) {
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
}

}  // namespace

// The option dialogs share one pattern: fields are set before Show, which brings them into the
// controls, and accept writes the controls back to the fields. Tests therefore set fields first
// and read them after accept.
class QtSaveDialogs : public QObject {
    Q_OBJECT
private slots:
    // Clears stored positions but not the "IO" settings; a test that depends on one of those
    // writes it itself.
    void init() { (void)CRegistry::RemoveRegKey("Dialog"); }

    // The size buttons 0 to 3 stand for 8, 16, 32 and 64 bits, and the kind buttons 0 and 1 for
    // integer and real. Integers exclude 64 and reals exclude 8 and 16, so 32 is the size both
    // kinds share and the one a switch falls back to.
    void fitsEnablingRuleAndRefusal() {
        Messages messages;
        CDlgSaveFits d;
        d.m_nBitsPixel = 8;
        Show(d);
        QVERIFY(d.BitsGroup()->button(0)->isChecked());
        QVERIFY(!d.BitsGroup()->button(3)->isEnabled());
        // Real with 8 bits moves to 32 and disables 8 and 16.
        d.KindGroup()->button(1)->click();
        QVERIFY(d.BitsGroup()->button(2)->isChecked());
        QVERIFY(!d.BitsGroup()->button(0)->isEnabled());
        QVERIFY(!d.BitsGroup()->button(1)->isEnabled());
        QVERIFY(d.BitsGroup()->button(3)->isEnabled());
        // Real with 64 bits is set up here so that the switch back to integer starts from a size
        // integers do not have.
        d.BitsGroup()->button(3)->click();
        // Integer with 64 bits moves to 32.
        d.KindGroup()->button(0)->click();
        QVERIFY(d.BitsGroup()->button(2)->isChecked());
        d.accept();
        // The sign of the field carries the kind, as in the FITS BITPIX keyword: 32 is integer,
        // and -64 in the next dialog is real with 64 bits.
        QCOMPARE(d.m_nBitsPixel, 32);
        QVERIFY(messages.texts.empty());

        CDlgSaveFits e;
        e.m_nBitsPixel = -64;
        Show(e);
        QVERIFY(e.BitsGroup()->button(3)->isChecked());
        // A pair FITS cannot hold (forced past the rule) is refused.
        e.BitsGroup()->button(0)->setEnabled(true);
        e.BitsGroup()->button(0)->setChecked(true);
        e.accept();
        // The refusal is one message and a dialog that stays open, so accept checks the pair
        // itself and does not rely on the disabled buttons.
        QCOMPARE(messages.texts.size(), std::size_t{1});
        QVERIFY(e.isVisible());
        e.reject();
    }

    // The two dialogs store their position under the same key, SaveFits. The SBIG dialog is not
    // moved, so closing it must leave exactly the text the FITS dialog wrote.
    void sbigOpensWhereTheFitsDialogWas() {
        {
            CDlgSaveFits d;
            Show(d);
            d.move(123, 77);
            d.reject();  // the position is stored on Cancel too
        }
        std::string fits;
        // A return of 1 shows that the value is there, so the comparison at the end is not between
        // two defaults.
        QCOMPARE(CRegistry::Read0("Dialog\\SaveFits", "Position", "", fits), 1);
        CDlgSSbig s;
        s.m_strType = "ST-7";
        s.m_bCompression = 1;
        Show(s);
        // GetDlgItem hands back a general widget; the static_cast is right only as long as 1023 is
        // the label.
        QCOMPARE(static_cast<QLabel*>(s.GetDlgItem(1023))->text(), QString("ST-7"));
        QVERIFY(s.Compression()->isChecked());
        s.Compression()->setChecked(false);
        s.accept();
        QCOMPARE(s.m_bCompression, 0);
        std::string sbig;
        QCOMPARE(CRegistry::Read0("Dialog\\SaveFits", "Position", "", sbig), 1);
        QCOMPARE(sbig, fits);
    }

    // The GIF field holds a kind, not a list position: the first item stands for kind 2, so accept
    // has to translate back from the list.
    void gifListOrderAndBmpBits() {
        CDlgSaveGif g;
        g.m_nType = 1;
        Show(g);
        QCOMPARE(g.TypeBox()->currentText(), QString::fromUtf8("GIF87a インターレース"));
        g.accept();
        QCOMPARE(g.m_nType, 1);
        CDlgSaveGif h;
        h.m_nType = 7;  // a kind outside the list shows as the last item
        Show(h);
        // Kind 7 is not in the list and lands on index 3, the last item, instead of leaving the
        // box empty.
        QCOMPARE(h.TypeBox()->currentIndex(), 3);
        h.TypeBox()->setCurrentIndex(0);
        h.accept();
        QCOMPARE(h.m_nType, 2);

        CDlgSaveBmp b;
        b.m_nBitsPixel = 8;
        Show(b);
        // Control 1018 is the 24 bit choice: clicking it turns the 8 set above into 24.
        static_cast<QAbstractButton*>(b.GetDlgItem(1018))->click();
        b.accept();
        QCOMPARE(b.m_nBitsPixel, 24);
    }

    // JPEG quality must be an integer from 1 to 10 and is refused otherwise; the PNG edit also
    // takes an integer beyond its slider. In both, the edit decides what is stored and the slider
    // merely follows it where it can.
    void jpegChecksItsEditAndPngTakesAnyInteger() {
        Messages messages;
        CDlgSaveJpeg j;
        j.m_nQuality = 7;
        Show(j);
        QCOMPARE(j.Slider()->value(), 7);
        j.Slider()->setValue(9);
        QCOMPARE(j.Edit()->text(), QString("9"));
        j.Edit()->setText("12");
        QCOMPARE(j.Slider()->value(), 9);  // 12 moves nothing
        // The first two texts are not integers and bring the format message; the other three are
        // integers outside 1 to 10 and bring the range message. Each refusal adds one message and
        // keeps the dialog open, hence five in all.
        for (const char* text : {"", "a1", "0", "11", "12"}) {
            j.Edit()->setText(text);
            j.accept();
            QVERIFY(j.isVisible());
        }
        QCOMPARE(messages.texts.size(), std::size_t{5});
        QCOMPARE(messages.texts[0], std::string("画質は整数(1～10)で入力してください。"));
        QCOMPARE(messages.texts[1], messages.texts[0]);
        QCOMPARE(messages.texts[2], std::string("画質には1から10の値を入力してください。10で最高画質になります。"));
        j.Edit()->setText("10");
        j.Progressive()->setChecked(true);
        j.accept();
        QCOMPARE(j.m_nQuality, 10);
        QCOMPARE(j.m_bProgressive, 1);

        CDlgSavePng p;
        p.m_nCompression = 4;
        // This is the index of a button, not a number of bits: 1 checks button(1) and comes back
        // as 1.
        p.m_nBitsIndex = 1;
        Show(p);
        QCOMPARE(p.Slider()->value(), 4);
        QVERIFY(p.BitsGroup()->button(1)->isChecked());
        p.Edit()->setText("12");
        QCOMPARE(p.Slider()->value(), 4);
        p.Interlace()->setChecked(true);
        p.accept();
        // 12 is stored although the slider still stands at 4, so the value comes from the edit.
        QCOMPARE(p.m_nCompression, 12);
        QCOMPARE(p.m_bInterlace, 1);
        QCOMPARE(p.m_nBitsIndex, 1);
    }

    // Each option box marks its Alt letters on labels that move to their
    // field, not as a literal "&".
    void optionLabelsTakeTheirFieldAsBuddy() {
        CDlgSaveFits fits;
        CDlgSaveBmp bmp;
        CDlgSaveGif gif;
        CDlgSaveJpeg jpeg;
        CDlgSavePng png;
        CDlgSSbig sbig;
        CDlgSaveTiff tiff;
        int marked = 0;
        // The dialogs have different types, so the list names their common base QDialog.
        for (QDialog* d : std::initializer_list<QDialog*>{&fits, &bmp, &gif, &jpeg, &png, &sbig, &tiff}) {
            Show(*d);
            for (const QLabel* label : d->findChildren<QLabel*>()) {
                // Hidden labels are skipped, which is why the dialog is shown first; a label
                // without "&" has no Alt letter to lead anywhere.
                if (!label->isVisible() || !label->text().contains(u'&')) continue;
                QVERIFY2(label->buddy(), qPrintable(label->text()));
                // A buddy that cannot take the focus from the keyboard would make the Alt letter
                // useless.
                QVERIFY(label->buddy()->focusPolicy() & Qt::TabFocus);
                ++marked;
            }
            d->reject();
        }
        // Makes sure the loop found labels to check; with none marked, it would pass without
        // testing anything.
        QVERIFY(marked >= 4);
        // The quality caption names the quality field.
        Show(jpeg);
        for (const QLabel* label : jpeg.findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8("画質(&Q)：")) QCOMPARE(label->buddy(), jpeg.GetDlgItem(1004));
        jpeg.reject();
    }

    // Three fields with different meanings: the size is in bits (16 checks button 1, and button 0
    // gives 8), while compression and byte order are plain indexes into their list and buttons.
    void tiffIndexes() {
        CDlgSaveTiff t;
        t.m_nBitsPixel = 16;
        t.m_nCompress = 2;
        t.m_nByteOrder = 1;
        Show(t);
        QCOMPARE(t.CompressBox()->count(), 3);
        QCOMPARE(t.CompressBox()->currentText(), QString::fromUtf8("Packbits圧縮"));
        QVERIFY(t.OrderGroup()->button(1)->isChecked());
        QVERIFY(t.BitsGroup()->button(1)->isChecked());
        t.CompressBox()->setCurrentIndex(1);
        t.BitsGroup()->button(0)->click();
        t.OrderGroup()->button(0)->click();
        t.accept();
        QCOMPARE(t.m_nCompress, 1);
        QCOMPARE(t.m_nBitsPixel, 8);
        QCOMPARE(t.m_nByteOrder, 0);
    }

    // One dialog is taken through three outcomes of OK: a name without extension is completed and
    // waits for another OK, an existing name raises the overwrite question, and a new name with
    // its extension is accepted. The steps depend on the dialog staying open in between.
    void saveNameDialogCompletesChecksAndAsks() {
        Messages messages;
        const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_CACHE_HOME")).parent_path() / "save";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "old.fts") << "x";
        CDlgFileSave d("", SaveImageFilter());
        d.setDirectory(QString::fromStdString(dir.string()));
        // The entry picked decides the extension added below: "a" becomes "a.fts".
        d.SelectEntry(GetFilterIndex(SaveImageFilter(), "fts"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.NameEdit());
        // No extension: completed, and the dialog stays for a second OK.
        d.NameEdit()->setText("a");
        d.accept();
        QVERIFY(d.isVisible());
        QCOMPARE(d.NameEdit()->text(), QString("a.fts"));
        // A name that exists: the dialog's own question; No stays.
        d.NameEdit()->setText("old.fts");
        d.accept();
        QVERIFY(d.isVisible());
        QCOMPARE(messages.texts.size(), std::size_t{1});
        QCOMPARE(messages.texts[0], OverwriteQuestion((dir / "old.fts").string()));
        // Return on a proposed name answers No.
        QCOMPARE(messages.types[0] & 0xF00u, unsigned(MB_DEFBUTTON2));
        // Picking another entry gives the name that entry's extension.
        d.NameEdit()->setText("b.fts");
        // Changing the entry swaps the extension in the edit, b.fts to b.png, so the next OK has
        // nothing left to complete and is accepted at once.
        d.SelectEntry(GetFilterIndex(SaveImageFilter(), "png"));
        QCOMPARE(d.NameEdit()->text(), QString("b.png"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.Chosen(), (dir / "b.png").string());
    }

    // The dialog creates the folder itself on OK. It stays open for an empty name, for an existing
    // folder unless the answer is Yes, and for a name already used by a file; the last name is
    // free and closes it.
    void saveFolderCreatesOrAsks() {
        Messages messages;
        const std::filesystem::path dir =
            std::filesystem::path(std::getenv("XDG_CACHE_HOME")).parent_path() / "folders";
        // This one call makes both the parent and the folder that will be in the way.
        std::filesystem::create_directories(dir / "there");
        CDlgSaveFolder d;
        d.setDirectory(QString::fromStdString(dir.string()));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.NameEdit()->setText("");
        d.accept();
        QCOMPARE(messages.texts.back(), std::string("保存するフォルダ名を指定してください。"));
        d.NameEdit()->setText("there");
        d.accept();  // the question answered with OK, not Yes: stays
        QVERIFY(d.isVisible());
        QCOMPARE(messages.texts.back(),
                 (dir / "there").string() + " は既に存在しています。\nこのフォルダ内にコピーしますか？");
        // A file in the way cannot become a folder.
        std::ofstream(dir / "file") << "x";
        d.NameEdit()->setText("file");
        d.accept();
        QCOMPARE(messages.texts.back(), "フォルダ " + (dir / "file").string() + " を作成できません。");
        d.NameEdit()->setText("new");
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Nothing in the test creates this folder, so its presence shows that accept did.
        QVERIFY(std::filesystem::is_directory(dir / "new"));
        QCOMPARE(d.Chosen(), (dir / "new").string());
    }

    // The conversion question the FITS options at 16 bits ask for: over a
    // flat divided by its mean (0.97 ... 1.03), whose 切り詰め leaves 0 and
    // 1, 圧縮 comes first whatever was chosen before and the text above the
    // choice names the variation 切り詰め loses; over a sum beyond 16 bits
    // the remembered 切り詰め comes first, the values beyond named, and over
    // a ratio beside three values beyond 16 bits the rounding of the ratio
    // the clip keeps named beside them. Every
    // caption as wide as its text needs; Return takes the choice shown.
    void conversionQuestionNamesWhatClippingLoses() {
        Messages messages;
        // Routes the questions of the FITS and TIFF parameter functions to the Qt dialogs until
        // SetFileWriteUi({}) clears them at the end.
        InstallFileWriteDialogs();
        auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        const struct {
            const char* name;
            double low, high;
            // 1 is 圧縮 and 0 is 切り詰め, the same coding as the variable checked below.
            int first;  // the choice shown first
            const char* loss;
            int beyond = 0;  // the last pixels, 150,000 and up
        } cases[] = {
            {"flat", 0.97, 1.03, 1, "・16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)"},
            {"sum", 0.0, 500000.0, 0, "・16 ビット整数に収まらない値 (範囲の端の値で保存されます)"},
            {"ratio beside three values beyond", 0.03, 1.05, 0,
             "・16 ビット整数に収まらない値 (範囲の端の値で保存されます)\n"
             "・16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)",
             3},
        };
        for (const auto& c : cases) {
            // The remembered choice is set to 0 again for each case, so the 1 expected for the
            // flat shows that the values overrule the memory, and an earlier case cannot affect a
            // later one.
            QVERIFY(CRegistry::Write("IO", "SaveFitsChangeBitsMode", 0, CRegistry::TYPE_INT));
            CZylImage image(manager, DataTypeReal32, 6, 4, 1, 1.0, 0.0, 1);
            for (int y = 0; y < 4; ++y) {
                // The cast to float holds because the image is created as DataTypeReal32. The
                // address is fetched anew for each row.
                auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false));
                for (int x = 0; x < 6; ++x) {
                    const int i = y * 6 + x;
                    // The 24 pixels form a ramp from low to high. With beyond = 3, pixels 0 to 20
                    // run from 0.03 to 1.05 over 20 steps, and pixels 21, 22 and 23 get 150000,
                    // 225000 and 300000.
                    row[x] = i >= 24 - c.beyond ? float(150000.0 + 75000.0 * (i - 24 + c.beyond))
                                                : float(c.low + (c.high - c.low) * i / (23.0 - c.beyond));
                }
            }
            // The window over every value.
            const auto [low, high] = image.GetMinMax(0);
            // With pixels beyond, high is just the end of the ramp (1.05) and would leave them
            // outside, so the image's own minimum and maximum are used.
            QVERIFY(image.SetLevel(0, c.beyond ? low : c.low, c.beyond ? high : c.high, 1.0));
            // -2 remains if the question did not appear at all; -1 means it appeared with neither
            // choice checked.
            int checked = -2;
            QString text;
            bool shown = false;
            QStringList cut;
            // SetWriteFitsParam opens two modal dialogs in turn. This step runs in the loop of the
            // first and picks integer with 16 bits.
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<CDlgSaveFits*>(QApplication::activeModalWidget());
                if (!d) return;
                d->KindGroup()->button(0)->click();
                d->BitsGroup()->button(1)->click();
                d->accept();
                // Queued after accept because the question opens only when this lambda has
                // returned; the step then runs in the question's own loop.
                QTimer::singleShot(0, [&] {
                    auto* q = qobject_cast<CDlgChangeBitsFits*>(QApplication::activeModalWidget());
                    if (!q) return;
                    // Reads which choice is shown before anything is pressed: 1049 is 圧縮 and 1048
                    // is 切り詰め.
                    checked = static_cast<QAbstractButton*>(q->GetDlgItem(1049))->isChecked()   ? 1
                              : static_cast<QAbstractButton*>(q->GetDlgItem(1048))->isChecked() ? 0
                                                                                                : -1;
                    auto* label = static_cast<QLabel*>(q->GetDlgItem(1050));
                    text = label->text();
                    shown = label->isVisible();
                    for (QWidget* w : q->findChildren<QWidget*>()) {
                        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
                            continue;
                        const QSize need = w->sizeHint();
                        // Widgets smaller than their size hint are collected by name and checked
                        // after the call. A check failing in here would leave the lambda before
                        // Return is sent, and the modal dialog would stay open.
                        if (w->width() < need.width() || w->height() < need.height())
                            cut << w->objectName() + ": " + QString::number(w->width()) + " < " +
                                       QString::number(need.width());
                    }
                    // Return without touching a choice has to accept the one shown, which the
                    // level checked below confirms.
                    QTest::keyClick(q, Qt::Key_Return);
                });
            });
            CWriteParam p;
            QCOMPARE(CZylImageIO::SetWriteFitsParam(&image, "/x/a.fits", &p), 1);
            QCOMPARE(checked, c.first);
            QVERIFY(shown);
            QCOMPARE(text, QString::fromUtf8("切り詰めると、次の内容が失われます。\n") + QString::fromUtf8(c.loss));
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
            QCOMPARE(p.m_nFitsBitsPixel, DataTypeInt16);
            // The choice reaches the parameters as a level: 4 for 圧縮 and 0 for 切り詰め.
            QCOMPARE(int(p.m_nFitsBitsLevel), c.first ? 4 : 0);
            QCOMPARE(p.m_bLevelChosen, 1);
        }
        // The loss is told in the question dialog itself, so no message box may have appeared.
        QVERIFY(messages.texts.empty());
        SetFileWriteUi({});
        (void)CRegistry::DeleteValue("IO", "SaveFitsChangeBitsMode");
    }

    // Runs the parameter functions from stored setting through dialog to result: TIFF is confirmed
    // and must be remembered, FITS is cancelled in its second dialog and must fail as a whole.
    void frontAsksThroughTheDialogs() {
        Messages messages;
        InstallFileWriteDialogs();
        auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        CZylImage image(manager, DataTypeReal32, 2, 1, 1, 1.0, 0.0, 1);
        auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, 0, 0, false, false));
        // Values of 0 and 100000 go beyond 16 bits, which is what makes the conversion question
        // follow the FITS options.
        row[0] = 0.f;
        row[1] = 100000.f;
        QVERIFY(image.SetLevel(0, 0.0, 100000.0, 1.0));
        // Set to 1 so that the dialog's list has to show the stored compression and hand it on
        // unchanged.
        QVERIFY(CRegistry::Write("IO", "SaveTiffCompress", 1, CRegistry::TYPE_INT));
        // TIFF: the stored compression shown, 16 bits chosen and stored.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<CDlgSaveTiff*>(QApplication::activeModalWidget())) {
                QCOMPARE(d->CompressBox()->currentIndex(), 1);
                d->BitsGroup()->button(1)->click();
                d->accept();
            }
        });
        CWriteParam p;
        QCOMPARE(CZylImageIO::SetWriteTiffParam(&image, "/x/a.tif", &p), 1);
        QCOMPARE(p.m_nTiffBitsPixel, 16);
        QCOMPARE(p.m_nTiffCompress, 1);
        int stored = 0;
        (void)CRegistry::Read("IO", "SaveTiffBitsPixel", 8, &stored, CRegistry::TYPE_INT);
        // The read above has 8 as its default, so 16 can come only from what the dialog's OK
        // stored.
        QCOMPARE(stored, 16);
        // FITS 16 bits of values that do not fit: the conversion question
        // follows; Cancel there cancels the whole option set.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<CDlgSaveFits*>(QApplication::activeModalWidget())) {
                d->KindGroup()->button(0)->click();
                d->BitsGroup()->button(1)->click();
                d->accept();
                // Queued from the first dialog's step, so that it runs once the conversion
                // question has its own loop; there it cancels.
                QTimer::singleShot(0, [] {
                    if (auto* c = qobject_cast<CDlgChangeBitsFits*>(QApplication::activeModalWidget())) c->reject();
                });
            }
        });
        CWriteParam q;
        // 0 reports the cancel although the options dialog itself was accepted, and the 16 bits
        // chosen there must not show in the parameters.
        QCOMPARE(CZylImageIO::SetWriteFitsParam(&image, "/x/a.fits", &q), 0);
        QCOMPARE(q.m_nFitsBitsPixel, DataTypeReal32);
        QVERIFY(messages.texts.empty());
        // Removes the dialogs installed at the start, so a later test does not open them unasked.
        SetFileWriteUi({});
    }
};

// Runs the slots of the class above through the shared Qt runner; the moc output included below
// supplies their meta-object.
int RunSaveDialogTests(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtSaveDialogs>(argc, argv, "qorios-save-qt");
}

#include "test_save_dialogs.moc"
