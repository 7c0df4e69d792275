// The star-mask window on the offscreen platform: the "-mask" document it
// works on, typed values (blur cut at 5, brightness kept), the final run
// without the overlay, the mask set on the source at OK and not at
// Cancel, and the window that ends at once when no document can be made.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgMakeMask.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;
using ImagePtr = std::shared_ptr<CZylImage>;

namespace {

// Pixel values repeat in 1000..1299 and are the same in each plane. The manager is built once, on
// the first call, and puts its virtual memory drive in the system's temporary folder.
ImagePtr MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 24, 20, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91) % 300), p);
    return image;
}

// Stands in for the mask computation: it leaves the image alone and notes only how it was called.
// The pair holds final first and the overlay second, the reverse of their order in the parameter
// list.
struct Recorder : lumivex::dlg::MakeMaskCalls {
    std::vector<std::pair<int, int>> runs;  // (final, overlay)
    void StaryMask(CZylImage&, double, double, double, int blend, CZylImage*, lumivex::ImageProcExecuteContext*,
                   int final) override {
        runs.emplace_back(final, blend);
    }
};

// A document source kept in memory. The dialog obtains its working document from here, and the
// tests look into docs afterwards to see what was made and what remains.
class Factory : public IQorDocFactory {
public:
    struct Doc : FakeDoc {
        ImagePtr image;
        ImagePtr GetImage() override { return image; }
        void SetImage(const ImagePtr& i) override { image = i; }
        // Both overloads simply adopt the image as the document's own, so the test can reach the
        // working image through the document.
        void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
        void BeginFlowEdit(const ImagePtr& i) override { image = i; }
    };
    // Held by unique_ptr so that a document's address stays the same while the vector grows; the
    // raw pointers handed out by MakeDocument() stay valid until DiscardDocument() or the
    // factory's end.
    std::vector<std::unique_ptr<Doc>> docs;
    // Set to true to make MakeDocument() return null, the case in which the window cannot start.
    bool fail = false;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        if (fail) return nullptr;
        docs.push_back(std::make_unique<Doc>());
        // Starts without a title, so the name checked later must have been given by the dialog.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        // Erasing destroys the document, so its pointer must not be used afterwards. A pointer
        // that is not in the list changes nothing.
        std::erase_if(docs, [doc](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    // Gives null both when the id is absent and when the control is of another class than W.
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

void Type(QLineEdit* edit, const char* text) {
    // Selecting everything first makes the keys replace the old text instead of adding to it.
    // Leaving the field afterwards is what completes the entry.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    lumivex::test::LeaveField(edit);
}

}  // namespace

class QtMakeMaskTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test. Values stored by an earlier test or run would
    // otherwise become the window's starting values.
    void init() { (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::MakeMaskModel::kSection); }
    // The factory is a local of each test, so the global pointer to it is cleared before the next
    // test begins.
    void cleanup() { CQorDoc::SetDocumentFactory(nullptr); }

    void registeredUnderItsClassName() {
        int found = 0;
        for (const auto& row : lumivex::dlg::Dialogs())
            if (std::string(row.dialogClass) == "CDlgMakeMask")
                found += dynamic_cast<CDlgMakeMask*>(row.make().get()) != nullptr;
        QCOMPARE(found, 1);
    }

    void okSetsTheMaskOnTheSource() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        FakeMain main;
        FakeDoc doc;
        doc.title = "m42.fts";
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        Recorder rec;
        CDlgMakeMask dlg;
        dlg.SetCalls(&rec);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString blurShown;
        bool working = false;
        // DoModeless() does not return until the window ends, so the user's actions are queued and
        // run from its event loop. Results go into locals and are compared after it returns,
        // because a failing check inside the lambda would leave only the lambda.
        QTimer::singleShot(0, &dlg, [&] {
            // While the window works, its document is the newly made one and no longer the source.
            working = dlg.Working() && dlg.GetDoc() != &doc;
            // The offsets from kEditMag pick the fields: +0 is brightness, +3 blur and +6
            // threshold. The same 7 is typed into blur and brightness to show that only blur is
            // cut to 5.
            Type(Item<QLineEdit>(dlg, CDlgMakeMask::kEditMag + 3), "7");
            blurShown = Item<QLineEdit>(dlg, CDlgMakeMask::kEditMag + 3)->text();
            Type(Item<QLineEdit>(dlg, CDlgMakeMask::kEditMag), "7");
            Type(Item<QLineEdit>(dlg, CDlgMakeMask::kEditMag + 6), "50");
            // setChecked() emits toggled but not clicked, so the model's flag is set directly as
            // well. The overlay is then on when OK is pressed, and the last run's overlay value of
            // 0 shows that it was switched off for that run.
            Item<QCheckBox>(dlg, CDlgMakeMask::kCheckShowOrg)->setChecked(true);
            dlg.Model().showOrg = 1;
            qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK))->click();
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QVERIFY(working);
        QCOMPARE(blurShown, QStringLiteral("5"));
        QCOMPARE(dlg.Model().brightness, 7.0);
        QCOMPARE(dlg.Model().blur, 5.0);
        QVERIFY(!rec.runs.empty());
        QCOMPARE(rec.runs.back(), std::make_pair(1, 0));  // the final run never overlays
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("MakeMask Brightness=7 Blur=5 Threshold=50 UseNow=True"));
        QCOMPARE(factory.docs.size(), std::size_t(1));
        auto* made = factory.docs.front().get();
        // The suffix goes before the extension: "m42.fts" becomes "m42-mask.fts".
        QCOMPARE(QString::fromStdString(made->GetTitle()), QStringLiteral("m42-mask.fts"));
        // The mask has one plane even though the source has three; the source's own plane count is
        // checked at the end.
        QCOMPARE(made->image->GetPlanes(), 1);
        // The cast to the interface comes before the cast to void*, because a base subobject may
        // lie at another address than the whole object and void* compares plain addresses.
        QCOMPARE(dlg.GetNewlyMadeDoc(), static_cast<void*>(static_cast<CLumivexDocInterface*>(made)));
        QCOMPARE(dlg.GetDoc(), static_cast<CLumivexDocInterface*>(&doc));
        QCOMPARE(dlg.GetImage(), image);
        QVERIFY(doc.mask.HaveWindowMask());
        // The mask refers to the very image of the new document, not to a copy of it.
        QCOMPARE(doc.mask.GetZylImage(), made->image);
        QCOMPARE(image->GetPlanes(), 3);
    }

    void cancelSwapsBackWithoutAMask() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        FakeMain main;
        FakeDoc doc;
        doc.title = "a.fts";
        auto image = MakeImage(1);
        CDlgMakeMask dlg;
        Recorder rec;
        dlg.SetCalls(&rec);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(dlg.GetDoc(), static_cast<CLumivexDocInterface*>(&doc));
        QCOMPARE(dlg.GetImage(), image);
        QVERIFY(!doc.mask.HaveMask());
        // Cancel gives the source back to the window but does not discard the document that was
        // made.
        QCOMPARE(factory.docs.size(), std::size_t(1));
    }

    void noDocumentEndsAtOnce() {
        Factory factory;
        factory.fail = true;
        CQorDoc::SetDocumentFactory(&factory);
        FakeMain main;
        FakeDoc doc;
        doc.title = "a.fts";
        auto image = MakeImage(1);
        CDlgMakeMask dlg;
        Recorder rec;
        dlg.SetCalls(&rec);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // Should the window stay, this closes it and the checks below fail.
        QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(!dlg.Working());
        QVERIFY(rec.runs.empty());
        QCOMPARE(dlg.GetDoc(), static_cast<CLumivexDocInterface*>(&doc));
        // The typed null is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(dlg.GetNewlyMadeDoc(), static_cast<void*>(nullptr));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtMakeMaskTests>(argc, argv, "qord01-qt-make-mask");
}
#include "test_qt_make_mask.moc"
