// The device-choice dialog: the test backend's devices listed, the chosen
// one stored where the scan finds it, a cancel storing nothing.
#include "qortwn/qt/DlgTwainSelect.h"

#include "QtTestMain.h"
#include "qorreg/Registry.h"

#include <QListWidget>
#include <QTest>

class TwainSelectTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(scanner_.Create()); }
    void cleanupTestCase() { scanner_.Destroy(); }

    void listsTheDevicesAndStoresTheChoice() {
        CDlgTwainSelect dialog;
        QCOMPARE(dialog.List()->count(), 2);
        QVERIFY(dialog.List()->item(0)->text().startsWith(QStringLiteral("test:0  ")));
        QVERIFY(dialog.List()->item(1)->text().startsWith(QStringLiteral("test:1  ")));
        QCOMPARE(dialog.List()->currentRow(), 0);
        dialog.List()->setCurrentRow(1);
        dialog.accept();
        std::string stored;
        (void)CRegistry::Read("Twain", "Device", "", stored);
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("test:1"));
        QCOMPARE(QString::fromStdString(CZylTwn::ChosenDevice()), QStringLiteral("test:1"));

        // The next dialog starts on the stored device; a cancel keeps it.
        CDlgTwainSelect again;
        QCOMPARE(again.List()->currentRow(), 1);
        again.List()->setCurrentRow(0);
        again.reject();
        (void)CRegistry::Read("Twain", "Device", "", stored);
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("test:1"));
    }

private:
    CZylTwn scanner_;
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<TwainSelectTests>(argc, argv, "qortwn_qt"); }

#include "test_qt_twain_select.moc"
