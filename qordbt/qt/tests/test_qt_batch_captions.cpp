// Every batch dialog that the program opens, shown on the offscreen platform
// with the installed fonts in both colour schemes: each caption of a button,
// check box, radio button or label is as wide as its text needs, measured
// after the dialog is laid out (the themed check and radio boxes grow with
// the control's height, so a size taken before the layout can fall short).
// The Help button of the dialogs on the batch frame and of the pixel-mapping
// analysis opens the help at 0x20000 plus the dialog's template number.
#include "QtTestMain.h"

#include "ImageTestSupport.h"
#include "qordbt/qt/DlgBatchBayerToRgb.h"
#include "qordbt/qt/DlgBatchBrighter.h"
#include "qordbt/qt/DlgBatchCommonDarkFlat.h"
#include "qordbt/qt/DlgBatchCustomComposit.h"
#include "qordbt/qt/DlgBatchIndiviDarkFlat.h"
#include "qordbt/qt/DlgBatchInterpreter.h"
#include "qordbt/qt/DlgBatchMetcalf.h"
#include "qordbt/qt/DlgBatchNoiseCut.h"
#include "qordbt/qt/DlgBatchPixelMapping.h"
#include "qordbt/qt/DlgBatchPosition.h"
#include "qordbt/qt/DlgBatchStack.h"
#include "qordbt/qt/DlgBatchWorkFlow.h"
#include "qordbt/qt/DlgMakePixelMapping.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorDialog.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QtTest>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

using namespace lumivex::bt;
using lumivex::CRegistry;

using Make = std::function<std::unique_ptr<QDialog>(const std::shared_ptr<CVmManager>&)>;

template <class D>
Make Plain() {
    return [](const std::shared_ptr<CVmManager>& m) { return std::make_unique<D>(m); };
}

struct Case {
    const char* name;
    Make make;
    std::uint32_t help;  // the topic its Help opens; 0: not checked here
};

const Case kDialogs[] = {
    {"CDlgBatchStack", Plain<CDlgBatchStack>(), 0},
    {"CDlgBatchCommonDarkFlat", Plain<CDlgBatchCommonDarkFlat>(), 0x20000 + 11005},
    {"CDlgBatchIndiviDarkFlat", Plain<CDlgBatchIndiviDarkFlat>(), 0},
    {"CDlgBatchBayerToRgb", Plain<CDlgBatchBayerToRgb>(), 0x20000 + 12008},
    {"CDlgBatchBrighter", Plain<CDlgBatchBrighter>(), 0},
    {"CDlgBatchPosition", Plain<CDlgBatchPosition>(), 0},
    {"CDlgBatchCustomComposit", Plain<CDlgBatchCustomComposit>(), 0},
    {"CDlgBatchMetcalf", Plain<CDlgBatchMetcalf>(), 0},
    {"CDlgBatchInterpreter", Plain<CDlgBatchInterpreter>(), 142082},
    {"CDlgBatchWorkFlow", Plain<CDlgBatchWorkFlow>(), 142079},
    {"CDlgBatchPixelMapping",
     [](const std::shared_ptr<CVmManager>& m) { return std::make_unique<CDlgBatchPixelMapping>(m, nullptr); },
     0x20000 + 12007},
    {"CDlgBatchNoiseCut", Plain<CDlgBatchNoiseCut>(), 0x20000 + 11001},
    {"CDlgMakePixelMapping", Plain<CDlgMakePixelMapping>(), 0x20000 + 11013},
    {"CDlgMakePixelMappingPixel",
     [](const std::shared_ptr<CVmManager>&) { return std::make_unique<CDlgMakePixelMappingPixel>(); }, 0x20000 + 12003},
};

// The width the caption needs now: the size is asked afresh, since a button
// keeps the size it first computed.
int NeededWidth(QWidget* w) {
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(w, &change);
    return w->sizeHint().width();
}

// The captions of one shown dialog that are narrower than they need.
QStringList ShortCaptions(QDialog& dialog) {
    QStringList found;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&dialog)) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap())
            text = l->text();
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 0)
            text = c->currentText();
        if (text.isEmpty()) continue;
        const int need = NeededWidth(w);
        if (need > w->width())
            found << QStringLiteral("%1 \"%2\": %3 > %4")
                         .arg(QString::fromLatin1(w->metaObject()->className()), text)
                         .arg(need)
                         .arg(w->width());
    }
    return found;
}

}  // namespace

class QtBatchCaptionTests : public QObject {
    Q_OBJECT
private slots:
    void captionsFit_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("dialog");
        for (int scheme : {0, 1})
            for (int i = 0; i < int(std::size(kDialogs)); ++i)
                QTest::addRow("%s/%s", scheme == 0 ? "dark" : "light", kDialogs[i].name) << scheme << i;
    }

    void captionsFit() {
        QFETCH(int, scheme);
        QFETCH(int, dialog);
        QVERIFY(CRegistry::Write("General", "ColorScheme", scheme, CRegistry::TYPE_INT) == 1);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        std::unique_ptr<QDialog> d = kDialogs[dialog].make(manager);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Pending layout requests (a combo filled when the dialog opened)
        // are carried out first, as the shown window would.
        QCoreApplication::processEvents();
        if (d->layout()) d->layout()->activate();
        const QStringList shortCaptions = ShortCaptions(*d);
        QVERIFY2(shortCaptions.isEmpty(), qPrintable(shortCaptions.join("; ")));
        d->hide();
    }

    void helpOpensTopic_data() {
        QTest::addColumn<int>("dialog");
        for (int i = 0; i < int(std::size(kDialogs)); ++i)
            if (kDialogs[i].help) QTest::addRow("%s", kDialogs[i].name) << i;
    }

    void helpOpensTopic() {
        QFETCH(int, dialog);
        std::vector<std::uint32_t> topics;
        lumivex::SetHelpHandler([&](std::uint32_t t) { topics.push_back(t); });
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        std::unique_ptr<QDialog> d = kDialogs[dialog].make(manager);
        d->show();
        auto* help = qobject_cast<QAbstractButton*>(
            dynamic_cast<lumivex::CQorDialog&>(*d).GetDlgItem(lumivex::CQorDialog::IDHELP));
        QVERIFY(help && help->isEnabled());
        help->click();
        lumivex::SetHelpHandler({});
        d->hide();
        QCOMPARE(topics, std::vector<std::uint32_t>{kDialogs[dialog].help});
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtBatchCaptionTests>(argc, argv, "qordbt-captions");
}

#include "test_qt_batch_captions.moc"
