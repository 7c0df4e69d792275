// The pixel-mapping window on the offscreen platform: OK disabled until a
// file is named (typed, chosen from a file or from the library), the library
// button without a library disabled, the colour filter off on a colour
// image, and Cancel.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord01/qt/DlgPixelMapping.h"
#include "qorthm/PrcLibrary.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace dcmtest;

namespace {

// Gives each plane the level range 0 to 100. The number of planes is what matters to the window:
// one for a grey image, three for colour.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 100.0, 1.0);
    return image;
}

// Declared first in the lambda, so it is destroyed last and rejects the window on whichever path
// the lambda ends. Without it an early return would leave DoModeless waiting. A window already
// closed is left alone.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtPixelMappingTests : public QObject {
    Q_OBJECT
private slots:
    // Clears the stored settings, which include the last file name; a name left over would open
    // the window with OK enabled.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\PixelMapping"); }

    void okFollowsTheFileAndColourTurnsTheFilterOff() {
        for (int planes : {1, 3}) {
            // The file named last is kept when the window closes.
            (void)lumivex::CRegistry::RemoveRegKey("Dialog\\PixelMapping");
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            auto image = MakeImage(planes);
            CDlgPixelMapping dlg;
            // Stands in for the file chooser, which would otherwise wait for a user. The space in
            // the name checks that the path reaches the field whole.
            dlg.choosePath = [] { return std::string("/maps/chosen map.fts"); };
            dlg.Set(&doc, image, std::make_shared<CZylImage>(*image), nullptr, 0, 1);
            // The start values are the opposite of what is expected, so a lambda that did not run
            // fails the checks below. The exception is cfa with three planes, where false is also
            // the expected result.
            bool okBefore = true, okTyped = false, okCleared = true, library = true, cfa = false;
            QString chosen;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* ok = dlg.GetDlgItem(CQorDialog::IDOK);
                okBefore = ok->isEnabled();
                library = dlg.GetDlgItem(CDlgPixelMapping::kLibrary)->isEnabled();
                cfa = dlg.GetDlgItem(CDlgPixelMapping::kCheckCfa)->isEnabled();
                auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgPixelMapping::kEditFile));
                // The keys go to the field as a user's would, and OK is read directly afterwards:
                // its state has to follow the text at once, with no further event.
                QTest::keyClicks(edit, "/maps/a.fts");
                okTyped = ok->isEnabled();
                edit->clear();
                okCleared = ok->isEnabled();
                // The click calls choosePath before it returns, so the field can be read on the
                // next line.
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CDlgPixelMapping::kBrowse)),
                                  Qt::LeftButton);
                chosen = edit->text();
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
            });
            // DoModeless gives 2 for Cancel.
            QCOMPARE(dlg.DoModeless(), 2);
            QVERIFY(!okBefore);
            QVERIFY(okTyped);
            QVERIFY(!okCleared);
            // This window was built without a library, so its button has to stay disabled for grey
            // and colour alike.
            QVERIFY(!library);
            QCOMPARE(cfa, planes == 1);
            QCOMPARE(chosen, QStringLiteral("/maps/chosen map.fts"));
        }
    }

    // The library button offers the library's entries: the one picked
    // becomes the mapping file and enables OK; the chooser's Cancel keeps
    // the typed file; OK on an empty library empties it and OK is disabled.
    void libraryChooserNamesTheFile() {
        auto image = MakeImage(1);
        // Both libraries use the image's manager and outlive the windows below, which receive them
        // as plain pointers.
        CPrcPixelMappingLibrary filled(image->VmManager()), empty(image->VmManager());
        CLibraryItem item;
        for (const char* path : {"/maps/1.fts", "/maps/2.fts"}) {
            item.strFilePath = path;
            (void)filled.Add(&item);
        }
        // The first case starts with an empty field, so OK can be enabled by the library's entry
        // alone. In the last case the list has no row 0 to select; the chooser is accepted with
        // nothing picked, which replaces the typed name with an empty one.
        const struct {
            CPrcPixelMappingLibrary* library;
            int row;  // picked in the chooser; -1 its Cancel
            const char* typed;
            const char* shown;
            bool ok;
        } cases[] = {
            {&filled, 1, "", "/maps/2.fts", true},
            {&filled, -1, "/maps/a.fts", "/maps/a.fts", true},
            {&empty, 0, "/maps/a.fts", "", false},
        };
        for (const auto& c : cases) {
            (void)lumivex::CRegistry::RemoveRegKey("Dialog\\PixelMapping");
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            CDlgPixelMapping dlg(image->VmManager(), c.library);
            dlg.Set(&doc, image, std::make_shared<CZylImage>(*image), nullptr, 0, 1);
            // ok starts as the opposite of the expected value, so it must really be read in the
            // lambda to pass.
            bool enabled = false, offered = false, ok = !c.ok;
            QString shown;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgPixelMapping::kEditFile));
                QTest::keyClicks(edit, c.typed);
                auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(CDlgPixelMapping::kLibrary));
                enabled = button->isEnabled();
                // This timer has to be queued before the click. The click does not return until
                // the chooser closes, so the code that answers the chooser must run inside the
                // chooser's own event loop.
                QTimer::singleShot(0, &dlg, [&] {
                    auto* chooser = qobject_cast<CDlgPixelMappingLibrary*>(QApplication::activeModalWidget());
                    // If some other window or none is modal, offered stays false and the check
                    // after DoModeless reports it.
                    if (!chooser) return;
                    // The list must show as many rows as the library has entries: two for the
                    // filled one, none for the empty one.
                    offered = chooser->List()->count() == int(c.library->GetSize());
                    if (c.row < 0) {
                        chooser->reject();
                        return;
                    }
                    chooser->List()->setCurrentRow(c.row);
                    chooser->accept();
                });
                QTest::mouseClick(button, Qt::LeftButton);
                // By now the chooser has closed, so the field and the OK button show the outcome
                // of the choice.
                shown = edit->text();
                ok = dlg.GetDlgItem(CQorDialog::IDOK)->isEnabled();
                dlg.reject();
            });
            QCOMPARE(dlg.DoModeless(), 2);
            QVERIFY(enabled);
            QVERIFY(offered);
            QCOMPARE(shown, QString::fromUtf8(c.shown));
            QCOMPARE(ok, c.ok);
        }
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtPixelMappingTests>(argc, argv, "qord01-qt-pixel-mapping");
}
#include "test_qt_pixel_mapping.moc"
