// The raw load dialogs' window offscreen: titles, enabled states following
// the model, the hidden dark part, and what OK and Cancel store.
#include "QtTestMain.h"

#include "qordio/RawLoadOptionsModel.h"
#include "qordio/ZylImageDscIO.h"
#include "qordio/qt/DlgLoadDcRaw.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace lumivex::dio;
using lumivex::CRegistry;

namespace {

template <class W>
W* Item(const CDlgLoadDcRaw& d, int id) {
    // Gives null when the id is absent or the control is of another class, so a wrong id shows up
    // as a null pointer and not as a wrong widget.
    return qobject_cast<W*>(d.GetDlgItem(id));
}

std::string Stored(const std::string& section, const std::string& name) {
    std::string v;
    (void)CRegistry::Read(section, name, std::string("<none>"), v);
    return v;
}

// Fills the fields that GetLoadDcamRawParam would set before running the window, as these tests
// build it directly. The path does not exist, so the model gets no camera name from a header. It
// returns the same model so that the call fits into the window's constructor.
RawLoadOptionsModel& Prepare(RawLoadOptionsModel& m, const char* name, const char* section, int count, int hide) {
    m.F().path = "/nowhere/IMG_0001.dng";
    m.F().formatName = name;
    m.F().section = section;
    m.F().fileCount = count;
    m.F().hideDark = hide;
    return m;
}

}  // namespace

// Each test builds its own models and windows, but the registry is shared, so tests that depend on
// stored values first remove their section.
class QtRawLoadTests : public QObject {
    Q_OBJECT
private slots:
    void titles() {
        RawLoadOptionsModel m(RawLoadVariant::Dng, nullptr);
        CDlgLoadDcRaw d(Prepare(m, "DNG", "Dialog\\LoadDng", 3, 0));
        // The full title is set during initialisation, so the window has to be shown before it is
        // compared. The count of 3 gives the ending about further files.
        d.show();
        QCOMPARE(d.windowTitle(), QString::fromUtf8("DNG形式・読み込み設定 [ IMG_0001.dng ] ほか計3枚"));
        QCOMPARE(d.TemplateId(), 12002u);
        d.reject();
        RawLoadOptionsModel raf(RawLoadVariant::Raf, nullptr);
        CDlgLoadDcRaw r(Prepare(raf, "RAF", "Dialog\\LoadRaf", 1, 0));
        // This window is never shown, so the caption is still the one from the constructor.
        QCOMPARE(r.windowTitle(), QString::fromUtf8("RAF形式読み込み設定"));
        QCOMPARE(r.TemplateId(), 12000u);
        QVERIFY(Item<QComboBox>(r, ctl::kRangeList));
        QCOMPARE(Item<QComboBox>(r, ctl::kRangeList)->count(), 7);
        QCOMPARE(Item<QRadioButton>(r, ctl::kMosaic)->text(), QString::fromUtf8("ハニカム配列"));
    }

    void statesFollowTheModel() {
        (void)CRegistry::RemoveRegKey("Dialog\\LoadOrf");
        RawLoadOptionsModel m(RawLoadVariant::Orf, nullptr);
        CDlgLoadDcRaw d(Prepare(m, "ORF", "Dialog\\LoadOrf", 1, 0));
        d.show();
        QVERIFY(!Item<QRadioButton>(d, ctl::kColor)->isEnabled());  // mosaic mode
        QVERIFY(!Item<QComboBox>(d, ctl::kDarkList)->isEnabled());
        // click() sends the clicked signal as a user would and so runs OnOptionClicked; setChecked
        // alone would leave the model and the enabled states unchanged.
        Item<QRadioButton>(d, ctl::kDevelop)->click();
        QVERIFY(Item<QRadioButton>(d, ctl::kColor)->isEnabled());
        // An unknown Olympus model: manual forced, automatic disabled.
        QVERIFY(Item<QRadioButton>(d, ctl::kManual)->isChecked());
        QVERIFY(!Item<QRadioButton>(d, ctl::kAuto)->isEnabled());
        // No development-settings dialog is registered: nothing to open.
        QVERIFY(!Item<QPushButton>(d, ctl::kSettings)->isEnabled());
        Item<QCheckBox>(d, ctl::kDark)->click();
        QVERIFY(Item<QComboBox>(d, ctl::kDarkList)->isEnabled());
        // Option clicks store nothing; Cancel stores only the position.
        d.reject();
        // Choices are written by the model's OnOK, which reject never reaches.
        QCOMPARE(Stored("Dialog\\LoadOrf", "ImageType"), std::string("<none>"));
        QVERIFY(Stored("Dialog\\LoadOrf", "Position") != "<none>");
    }

    void okStores() {
        (void)CRegistry::RemoveRegKey("Dialog\\LoadDng");
        RawLoadOptionsModel m(RawLoadVariant::Dng, nullptr);
        CDlgLoadDcRaw d(Prepare(m, "DNG", "Dialog\\LoadDng", 1, 0));
        d.show();
        Item<QRadioButton>(d, ctl::kDevelop)->click();
        Item<QRadioButton>(d, ctl::kGrey)->click();
        // Called without exec, since accept does the storing itself. DNG has the plain rules,
        // whose BeforeOk agrees without a message box that would block the test.
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Development is button 1 and grey is the second colour button, also 1, so both keys hold
        // "1".
        QCOMPARE(Stored("Dialog\\LoadDng", "ImageType"), std::string("1"));
        QCOMPARE(Stored("Dialog\\LoadDng", "Color"), std::string("1"));
        CReadParam p;
        // Reads the section back through the loading code, which shows that the window and the
        // reader agree on keys and values.
        CZylImageIO::ReadLoadDngParam(&p);
        QCOMPARE(int(p.GetRawType()), int(RAW_READ_GRAY));
    }

    void hideDarkShrinks() {
        RawLoadOptionsModel shown(RawLoadVariant::Nef, nullptr);
        CDlgLoadDcRaw a(Prepare(shown, "NEF", "Dialog\\LoadNef", 1, 0));
        a.show();
        RawLoadOptionsModel hidden(RawLoadVariant::Nef, nullptr);
        // Same format, section and count as the first window; only hideDark differs, so the lost
        // height can come only from the dark group.
        CDlgLoadDcRaw b(Prepare(hidden, "NEF", "Dialog\\LoadNef", 1, 1));
        b.show();
        QVERIFY(Item<QGroupBox>(a, ctl::kDarkGroup)->isVisible());
        QVERIFY(!Item<QGroupBox>(b, ctl::kDarkGroup)->isVisible());
        QVERIFY(b.height() < a.height());
        a.reject();
        b.reject();
    }

    void frontRunsTheWindow() {
        InstallRawLoadDialogs();
        CReadParam p;
        QString title;
        // The request below blocks in the modal loop, so the timer is queued beforehand and fires
        // once that loop runs. It then finds the window as the active modal widget and accepts it
        // from inside.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<CDlgLoadDcRaw*>(QApplication::activeModalWidget());
            QVERIFY(d);
            title = d->windowTitle();
            d->accept();
        });
        // The 1 shows the whole chain: accept gives Accepted, the runner turns that into IDOK, and
        // the front returns success. No manager and no keeper are needed here.
        QCOMPARE(
            CZylImageDscIO::GetLoadDcamRawParam(nullptr, ImageFileType::kPef, "/nowhere/a.pef", 1, &p, 0, 0, nullptr),
            1);
        QCOMPARE(title, QString::fromUtf8("PEF形式・読み込み設定 [ a.pef ]"));
        // The runner is process-wide, so it is cleared to keep later requests from opening a
        // window.
        SetRawLoadDialogRunner({});
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtRawLoadTests>(argc, argv, "qordio-qt"); }
#include "test_qt_raw_load.moc"
