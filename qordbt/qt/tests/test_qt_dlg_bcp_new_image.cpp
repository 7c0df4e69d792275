// The new-image title dialog on the offscreen platform: the caption, the
// title exchanged both ways, OK refusing a title over 128 characters and the
// uniqueness check, blind to case, against the open documents.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/DlgBcpNewImage.h"
#include "qorcst/Services.h"
#include "qordcm/QorDoc.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <vector>

using lumivex::bt::CDlgBcpNewImage;

namespace {

// Keeps each fake document in a unique_ptr and hands out raw pointers, so those pointers stay
// valid when docs grows, and end with the factory.
class Factory : public IQorDocFactory {
public:
    std::vector<std::unique_ptr<dcmtest::FakeDoc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<dcmtest::FakeDoc>());
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface*) override {}
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

}  // namespace

class QtDlgBcpNewImageTests : public QObject {
    Q_OBJECT
private slots:
    void titleLimitAndUniqueness() {
        Factory factory;
        factory.MakeDocument()->SetTitle("M42-stack.fts");
        CQorDoc::SetDocumentFactory(&factory);
        std::vector<std::string> told;
        // Records every message and answers IDOK at once, so no box blocks the test and
        // told.size() counts the refusals.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            told.push_back(text);
            return int(lumivex::IDOK);
        });
        {
            CDlgBcpNewImage plain;
            plain.show();
            QCOMPARE(plain.windowTitle(), QString::fromUtf8("新規画像"));
            plain.reject();
        }
        CDlgBcpNewImage dialog;
        dialog.m_strCaption = "frames";
        // Differs from the open document's title in letter case alone, so only a comparison blind
        // to case can find the clash.
        dialog.m_strTitle = "m42-STACK.fts";
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("frames"));
        QCOMPARE(dialog.Edit()->text(), QString("m42-STACK.fts"));
        QCOMPARE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgBcpNewImage::kEdtTitle)), dialog.Edit());

        // Taken in another letter case: CheckValue says so; OK itself takes it.
        QCOMPARE(dialog.CheckValue(), 0);
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(told[0]),
                 QString::fromUtf8("指定されたタイトルのウィンドウが既に存在します。"));

        // 129 characters are refused and the dialog stays; 128 are taken.
        dialog.Edit()->setText(QString(129, QChar(u'星')));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(told.size(), std::size_t(2));
        // A refused accept must not copy the edit's text out: the title set before showing is
        // still there.
        QCOMPARE(QString::fromStdString(dialog.m_strTitle), QString("m42-STACK.fts"));
        dialog.Edit()->setText("New9.fts");
        // m_strTitle still holds the clashing title here, so a result of 1 shows that CheckValue
        // looks at the edit's text.
        QCOMPARE(dialog.CheckValue(), 1);
        // The character takes three bytes in UTF-8, so these 128 make 384 bytes; taking them shows
        // that the limit counts characters and not bytes.
        dialog.Edit()->setText(QString(128, QChar(u'星')));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(QString::fromStdString(dialog.m_strTitle), QString(128, QChar(u'星')));
        // Still two messages: neither the free title nor the accepted one raised another.
        QCOMPARE(told.size(), std::size_t(2));
        // The handler captures told by reference and the factory is a local, so both registrations
        // are taken back before the function ends.
        lumivex::SetMessageHandler({});
        CQorDoc::SetDocumentFactory(nullptr);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDlgBcpNewImageTests>(argc, argv, "qordbt-nim"); }

#include "test_qt_dlg_bcp_new_image.moc"
