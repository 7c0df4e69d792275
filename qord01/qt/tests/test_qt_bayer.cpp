// The Bayer-to-RGB dialog on the offscreen platform: an image whose pattern
// cannot be detected opens in manual mode with "自動" disabled, choosing it
// anyway gives message 8236 and keeps manual mode, a honeycomb pattern
// enables the directions, an edited development step locks the list, and
// OK develops with the chosen pattern and records its line; a replayed line
// asks about mask users before and reports the new kind after.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "QtTestMain.h"
#include "TestSupport.h"

#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgBayerToRgb.h"
#include "qorimg/ZylImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <fstream>

using namespace dcmtest;

namespace {

// Builds a 16 x 12 one-plane mosaic with a level range of 0 to 4095. The static manager is created
// on the first call and shared by later images, so repeated calls give separate images with equal
// pixels. The limitation test relies on that when it develops one copy freely and another under a
// mask.
std::shared_ptr<CZylImage> MakeMosaic() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 4095.0, 1.0);
    // The remainder runs from 0 to 10, so the pixels lie between 100 and 470: (1, 0) gives 7 and
    // thus 100 + 37 * 7 = 359. Neighbours in a row or column differ, which lets a wrong offset or
    // swapped axis show up in the comparisons.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            image->SetPixelGrayRaw(x, y, static_cast<float>(100 + 37 * ((x * 7 + y * 3) % 11)), 0);
    // Marks the single plane as undeveloped. The tests check that this flag is gone once OK has
    // developed the image.
    image->SetBayerImage(true);
    return image;
}

// Looks a control up by its id and casts it to the widget class the caller expects. The result is
// null when the control is of another class, so a wrong id or type surfaces at the QVERIFY on the
// pointer.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Ends the dialog when the timer callback is left early. A failed QVERIFY returns from the lambda
// alone, and without the reject the dialog's loop would keep running and hang the test. After a
// successful OK the dialog is no longer visible, so its result stays 1.
struct Closer {
    CQorImageDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Develops the image through the dialog's OK with the pattern GRBG chosen
// by hand (the mosaic names no camera).
void DevelopByHand(FakeDoc& doc, const std::shared_ptr<CZylImage>& image) {
    CDlgBayerToRgb dlg;
    dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // Queued before DoModal, the callback runs once the dialog's own event loop has started.
    // Passing the dialog as context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &dlg, [&] {
        Closer closer{dlg};
        auto* list = Item<QComboBox>(dlg, CDlgBayerToRgb::kPatternCombo);
        QVERIFY(list);
        // Setting the index from code does not emit the combo box's activated signal, so the
        // handler is called as well. Both calls must use the same index.
        list->setCurrentIndex(1);
        dlg.onPattern(1);
        QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
    });
    // A failure here returns from this helper and not from the test that called it. The failure is
    // still recorded, but the caller goes on with an image that may be undeveloped.
    QCOMPARE(dlg.DoModal(), 1);
    QVERIFY(dlg.GetError() == 0);
}

// Writes one value per line, row by row, in the image's own size. A developed image is smaller
// than its mosaic, so the reader needs both sizes beforehand. Nine significant digits are enough
// to bring a float back unchanged.
void WritePlane(std::ostream& out, const CZylImage& image, int plane) {
    out.precision(9);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) out << image.GetPixelGrayRaw(x, y, plane) << '\n';
}

}  // namespace

class QtBayerTests : public QObject {
    Q_OBJECT
private slots:
    void registered() {
        bool found = false;
        // The name is compared first, so a dialog is made just for the matching row. The cast then
        // proves that the row's factory builds the class its name promises.
        for (const auto& row : lumivex::dlg::Dialogs())
            found = found || (std::string(row.dialogClass) == "CDlgBayerToRgb" &&
                              dynamic_cast<CDlgBayerToRgb*>(row.make().get()) != nullptr);
        QVERIFY(found);
    }

    void undetectablePatternForcesManualAndDevelopsTheChosenOne() {
        Prompter prompter;
        FakeDoc doc;
        auto image = MakeMosaic();
        CDlgBayerToRgb dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* automatic = Item<QRadioButton>(dlg, CDlgBayerToRgb::kFilterAuto);
            auto* manual = Item<QRadioButton>(dlg, CDlgBayerToRgb::kFilterManual);
            auto* list = Item<QComboBox>(dlg, CDlgBayerToRgb::kPatternCombo);
            auto* directions = Item<QGroupBox>(dlg, CDlgBayerToRgb::kDirectionGroup);
            QVERIFY(automatic && manual && list && directions);
            QVERIFY(!automatic->isEnabled());
            QVERIFY(manual->isChecked());
            QVERIFY(list->isEnabled());
            QVERIFY(Item<QPushButton>(dlg, CDlgBayerToRgb::kSettingsButton)->isEnabled());
            // A disabled radio button ignores clicks, so the handler is called directly to reach
            // the refusal. The prompter takes the message, and manual mode must still be checked
            // afterwards.
            dlg.onFilterMode(0);
            QVERIFY(manual->isChecked());
            QCOMPARE(list->count(), 8);
            // Entry 4 switches the directions on and entry 1 switches them off again. Ending on
            // entry 1 also decides the PixelOrder=GRBG expected in the script.
            list->setCurrentIndex(4);
            dlg.onPattern(4);
            QVERIFY(directions->isEnabled());
            list->setCurrentIndex(1);
            dlg.onPattern(1);
            QVERIFY(!directions->isEnabled());
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        // The prompter has listened since before the dialog opened, so a count of one shows that
        // neither opening in manual mode nor pressing OK raised a message of its own.
        QCOMPARE(int(prompter.texts.size()), 1);
        QCOMPARE(QString::fromStdString(prompter.texts[0]),
                 QString::fromUtf8("カラーフィルタを自動判別できません。\n手動で設定してください。"));
        QVERIFY(QString::fromStdString(dlg.GetScript())
                    .startsWith(QStringLiteral("BayerToRGB Output=Color PixelOrder=GRBG ")));
        // OK develops the image in place: the same object goes from one plane to three and loses
        // its mosaic flag.
        QCOMPARE(image->GetPlanes(), 3);
        QVERIFY(!image->IsBayerImage());
    }

    // Develops one mosaic without a mask and an equal one through the document's mask, then writes
    // the mosaic, the full development and the mask to a text file. A Python script computes the
    // expected blend from these, and the masked result is compared with it pixel by pixel.
    void developmentIsLimitedToTheSelection() {
        // The document's mask through which OK blends: a selection softened
        // into a mask image, or the bare selection (reversed: only the area
        // outside the box is developed).
        struct Case {
            const char* name;
            bool blurred;
            int reverse;
        };
        const CRect box{4, 3, 12, 9};
        for (const Case& c : {Case{"blurred", true, 0}, Case{"reversed box", false, 1}}) {
            Prompter prompter;
            FakeDoc plainDoc;
            auto developed = MakeMosaic();
            DevelopByHand(plainDoc, developed);
            QCOMPARE(developed->GetPlanes(), 3);

            auto image = MakeMosaic();
            // Taken before DevelopByHand replaces the pixels of image. Both the script's input and
            // the final check need the undeveloped values.
            const CZylImage mosaic(*image);
            FakeDoc doc;
            QVERIFY(doc.selection.SetHeight(12));
            QVERIFY(doc.selection.SetBox(box));
            doc.selection.SetReverse(c.reverse);
            doc.selectionSet = true;
            // Only the blurred case gets a mask image. In the other case GetZylImage stays null
            // and OK has to work from the selection itself, though SetUseMask is on in both.
            if (c.blurred) QVERIFY(doc.mask.MakeSelectionMask(image.get(), &doc.selection, 2.0));
            doc.mask.SetUseMask(1);
            DevelopByHand(doc, image);
            QCOMPARE(image->GetPlanes(), 3);
            // The masked result must have the size of the full development and not the 16 x 12 of
            // the mosaic, or the two could not be compared point by point.
            QCOMPARE(image->GetWidth(), developed->GetWidth());
            QCOMPARE(image->GetHeight(), developed->GetHeight());
            QVERIFY(!image->IsBayerImage());
            // The document's selection and mask stay as they were.
            QCOMPARE(bool(doc.mask.GetZylImage()), c.blurred);
            QVERIFY(!doc.selection.IsNoSelection());

            const auto dir = lumivex::test::TempRoot() / "bayer-blend";
            std::filesystem::create_directories(dir);
            const auto in = dir / "in.txt", out = dir / "out.txt";
            const int w = image->GetWidth(), h = image->GetHeight();
            {
                // The inner block closes the stream, so the whole file is on disk before the child
                // process reads it.
                std::ofstream f(in);
                // The first line holds the mosaic size, the result size, the plane count, the kind
                // of mask and its reverse flag. The flag comes from the mask when there is a mask
                // image and from the case otherwise. The pixel lists that follow carry no sizes,
                // so their order must match this line.
                f << 16 << ' ' << 12 << ' ' << w << ' ' << h << ' ' << 3 << ' ' << (c.blurred ? "mask" : "select")
                  << ' ' << (c.blurred ? doc.mask.GetReverse() : c.reverse) << '\n';
                WritePlane(f, mosaic, 0);
                for (int p = 0; p < 3; ++p) WritePlane(f, *developed, p);
                if (c.blurred) {
                    const auto& m = *doc.mask.GetZylImage();
                    f.precision(9);
                    f << m.GetLevelMin(0) << ' ' << m.GetLevelMax(0) << '\n';
                    WritePlane(f, m, 0);
                } else {
                    // The selection is written in mosaic coordinates, 16 x 12, and not in the
                    // smaller developed size. GetBool takes the row before the column.
                    for (int y = 0; y < 12; ++y)
                        for (int x = 0; x < 16; ++x) f << doc.selection.GetBool(y, x) << '\n';
                }
            }
            const auto run =
                lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/bayer_blend_oracle.py",
                                         "blend", in.string(), out.string()});
            QVERIFY2(run.exit_code == 0, run.out.c_str());
            std::ifstream want(out);
            int developedSeen = 0, mosaicSeen = 0;
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double v = 0;
                        // The expected values are read by plane, row and column, the order of the
                        // loops. A short output file makes the read fail here instead of comparing
                        // against stale numbers.
                        QVERIFY(want >> v);
                        const double got = image->GetPixelGrayRaw(x, y, p);
                        // The tolerance is relative above 1 and absolute below it: an expected 470
                        // allows 0.047, an expected 0.5 allows 0.0001.
                        QVERIFY2(std::abs(got - v) <= 1e-4 * std::max(1.0, std::abs(v)),
                                 qPrintable(QString("%1: plane %2 (%3, %4): %5, expected %6")
                                                .arg(c.name)
                                                .arg(p)
                                                .arg(x)
                                                .arg(y)
                                                .arg(got)
                                                .arg(v)));
                        // Both the development and the mosaic show through
                        // (the development drops three columns and rows).
                        developedSeen += got != mosaic.GetPixelGrayRaw(x + 3, y + 3, 0);
                        mosaicSeen += got != developed->GetPixelGrayRaw(x, y, p);
                    }
            // Agreement with the script is not enough, since a mask that covered everything or
            // nothing could agree too. The first count would be zero if the mosaic had come
            // through untouched, the second if the development had replaced it completely.
            QVERIFY2(developedSeen > 0 && mosaicSeen > 0, c.name);
        }
    }

    void editedStepLocksThePattern() {
        FakeDoc doc;
        auto image = MakeMosaic();
        CDlgBayerToRgb dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        dlg.SetOperation("bayer_to_rgb");
        // Starts as true so that the test fails if the callback did not run.
        bool listEnabled = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            listEnabled = Item<QComboBox>(dlg, CDlgBayerToRgb::kPatternCombo)->isEnabled();
        });
        // Closer rejects the dialog at the end of the callback, which gives 2, and the image must
        // still have its single plane.
        QCOMPARE(dlg.DoModal(), 2);
        QVERIFY(!listEnabled);
        QCOMPARE(image->GetPlanes(), 1);
    }

    // A replayed line asks whether other documents may let this image go
    // as their mask (1166; 1167 releases them on Yes, No skips the step)
    // and says afterwards that the image changed kind (1200).
    void replayAsksAboutMaskUsersAndReportsTheNewKind() {
        struct Answering : FakeMain {
            msg::LRESULT users = 0;
            // The base handler runs first so that the message is still recorded for Count and
            // Codes; only the answer to 1166 is replaced.
            msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
                const auto base = FakeMain::on_message(m, w, l);
                return m == 1166 ? users : base;
            }
        };
        struct Case {
            msg::LRESULT users;
            int pre;
            int released;
        };
        // No stops the step with nothing released, Yes releases the users once and goes on, and 0,
        // where there is nobody to ask about, goes on without a release.
        for (const Case& c : {Case{lumivex::IDNO, 0, 0}, Case{lumivex::IDYES, 1, 1}, Case{0, 1, 0}}) {
            Answering main;
            main.users = c.users;
            FakeDoc doc;
            auto image = MakeMosaic();
            CDlgBayerToRgb dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
            QCOMPARE(dlg.PreScriptProc(), c.pre);
            QCOMPARE(main.Count(1166), 1);
            QCOMPARE(main.Count(1167), c.released);
            if (!c.pre) continue;
            std::string params = " Output=Color PixelOrder=RGGB WhiteBalance=False SubMinCount=Non";
            QCOMPARE(dlg.ScriptProc(params), 1);
            // The change of kind is reported by AfterScriptProc, so no 1200 may have been sent
            // while ScriptProc was developing.
            QCOMPARE(main.Count(1200), 0);
            QCOMPARE(dlg.AfterScriptProc(), 1);
            // The document is cast to its interface base before it becomes a number. With several
            // bases the address of that part can differ from the address of doc, and the
            // comparison would then fail.
            QCOMPARE(
                main.Codes(1200),
                (std::vector<msg::WPARAM>{reinterpret_cast<msg::WPARAM>(static_cast<CLumivexDocInterface*>(&doc))}));
            QCOMPARE(image->GetPlanes(), 3);
        }
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBayerTests>(argc, argv, "qord01-qt-bayer"); }
#include "test_qt_bayer.moc"
