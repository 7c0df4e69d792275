// The photometry window on the offscreen platform: clicks through the tool
// fill its lists and result line, the magnitude follows the exposure edits,
// the report goes to the chosen file, and a standard star without a usable
// flux is marked in its list; the window choosers list the open documents,
// follow the clicks, ask before a choice discards measurements and let go of
// a closing document.
#include "ImageTestSupport.h"
#include "QtTestMain.h"
#include "lumivex/qt/DlgPhotometry.h"
#include "lumivex/qt/PhotometryDialogs.h"

#include "ViewTestDoc.h"
#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorreg/Registry.h"

#include <QTest>

#include <QComboBox>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <vector>
#include <iterator>

using lumivex::CPrcPhotometry;

namespace {

// Sky 10, single-pixel stars: each flux is the star's excess.
std::unique_ptr<CZylImage> Field() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, 100, 100, 1, 1.0, 0.0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) image->SetPixelGrayRaw(x, y, 10.0f, 0);
    image->SetPixelGrayRaw(20, 20, 510.0f, 0);
    image->SetPixelGrayRaw(50, 50, 1010.0f, 0);
    image->SetPixelGrayRaw(80, 80, 4.0f, 0);  // a dip: flux -6
    image->SetDefaultLevel();
    return image;
}

// The frame records the windows it is asked to activate.
struct ActivatingFrame : lumivex::viewtest::Frame {
    using Frame::Frame;
    std::vector<const CLumivexDoc*> activated;
    void ActivateFrameOf(CLumivexDoc& doc) override { activated.push_back(&doc); }
};

// A view of a document; counts its redraws.
struct DocView : lumivex::CDocView {
    explicit DocView(std::shared_ptr<CLumivexDoc> d) : doc(std::move(d)) { doc->AddView(this); }
    ~DocView() override { doc->RemoveView(this); }
    lumivex::msg::LRESULT on_message(std::uint32_t, lumivex::msg::WPARAM, lumivex::msg::LPARAM) override { return 0; }
    void OnUpdate(CLumivexDoc&, lumivex::msg::LPARAM) override { ++updates; }
    void SetFitFrame() override {}
    CLumivexDoc* GetDoc() const override { return doc.get(); }
    std::shared_ptr<CLumivexDoc> doc;
    int updates = 0;
};

// Three open documents "a.fts", "b.fts", "c.fts" over the star field, with
// exposures of 30, 10 and (no card) seconds, each with a view.
struct OpenWindows {
    std::shared_ptr<CVmManager> manager = lumivex::viewtest::MakeManager();
    ActivatingFrame frame{manager};
    lumivex::viewtest::Prompter prompter;
    lumivex::viewtest::Files files;
    std::vector<std::shared_ptr<CLumivexDoc>> docs;
    std::vector<std::unique_ptr<DocView>> views;
    std::vector<CLumivexDoc*> open;

    OpenWindows() {
        const char* names[] = {"a.fts", "b.fts", "c.fts"};
        const char* exposures[] = {"EXPTIME =                 30.0", "EXPTIME =                 10.0", nullptr};
        for (int i = 0; i < 3; ++i) {
            lumivex::DocServices s;
            s.frame = &frame;
            s.prompter = &prompter;
            s.files = &files;
            auto doc = std::make_shared<CLumivexDoc>(s);
            doc->m_pImage = std::shared_ptr<CZylImage>(Field());
            doc->m_pImage->SetOrgFileName(std::string("/data/") + names[i]);
            if (exposures[i]) doc->m_pImage->GetHeader()->Add(std::string(exposures[i]));
            doc->SetTitle(names[i]);
            docs.push_back(doc);
            views.push_back(std::make_unique<DocView>(doc));
            open.push_back(doc.get());
        }
    }
    CZylImage* Image(int i) { return docs[i]->m_pImage.get(); }
};

QStringList Entries(const QComboBox* chooser) {
    QStringList out;
    for (int i = 0; i < chooser->count(); ++i) out << chooser->itemText(i);
    return out;
}

}  // namespace

class PhotometryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void clicksFillTheListsAndTheResult() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        QVERIFY(tool.Window() != nullptr);
        lumivex::ApertureSettings semi;
        semi.method = 0;
        semi.starRadius = 3;
        semi.skyInner = 5;
        semi.skyWidth = 2;
        for (const int t : {0, 1, 2}) tool.Set(t).SetSettings(semi);
        tool.Show(nullptr);
        QVERIFY(tool.IsVisible());
        // The first click measures a standard star.
        tool.OnClick(nullptr, {50, 50}, image.get());
        tool.OnClick(nullptr, {80, 80}, image.get());
        lumivex::CDlgPhotometry* w = tool.Window();
        QCOMPARE(w->StandardList()->count(), 2);
        QCOMPARE(w->StandardList()->item(0)->text(), QStringLiteral(" (  50.0,   50.0)      1000   --.---"));
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(nullptr, {20, 20}, image.get());
        QCOMPARE(w->ObjectLine(), QStringLiteral(" (  20.0,   20.0)       500"));
        QCOMPARE(w->MagnitudeText(), QStringLiteral(" --.---"));

        // Catalogue magnitudes: the dip stays out of the zero point, marked.
        auto& standard = tool.Set(CPrcPhotometry::kStandard);
        standard.SetStdMagnitude(2, 10.0);
        standard.SetStdMagnitude(5, 9.0);
        w->SetExposures(5, 10);
        w->Refresh(3, false);
        QCOMPARE(w->StandardList()->item(0)->text(), QStringLiteral(" (  50.0,   50.0)      1000   10.000"));
        QVERIFY(w->StandardList()->item(1)->foreground().color() == QColor(Qt::red));
        QVERIFY(w->StandardList()->item(0)->foreground().color() != QColor(Qt::red));
        const double want = 10 + 3 / std::log10(2.5119) - std::log10(2 * 500.0) / std::log10(2.5119);
        QVERIFY(std::abs(w->ObjectMagnitude() - want) < 1e-9);
        QCOMPARE(w->MagnitudeText(), QString::asprintf("%7.3f", want));

        QTemporaryDir temp;
        const std::filesystem::path dir = temp.path().toStdString();
        const auto path = (dir / "result1.csv").string();
        QVERIFY(w->WriteReport(path, true));
        std::ifstream f(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), {});
        QVERIFY(text.rfind("■結果\r\n天体の光度:", 0) == 0);
        QVERIFY(text.find("\"番号\",\"ObjX\"") != std::string::npos);
        QVERIFY(!w->WriteReport((dir / "none" / "r.txt").string(), true));
        tool.Hide();
        QVERIFY(!tool.IsVisible());
    }

    void settingsDetailAndMagnitudeDialogs() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        lumivex::CDlgPhotometry* w = tool.Window();
        tool.Show(nullptr);
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.Set(CPrcPhotometry::kObject).SetSettings(lumivex::ApertureSettings{});
        // Settings of the current target's set: the automatic method
        // enables only the search radius; the star radius steps up to one
        // below the sky's inner radius.
        w->runModal = [](QDialog& d) {
            auto* s = qobject_cast<lumivex::CDlgPhotometrySetting*>(&d);
            if (s == nullptr || s->Edit(lumivex::kSpinStarRadius)->isEnabled() ||
                !s->Edit(lumivex::kSpinSearch)->isEnabled())
                return false;
            s->Semi()->click();
            if (!s->Edit(lumivex::kSpinStarRadius)->isEnabled() || s->Edit(lumivex::kSpinSearch)->isEnabled())
                return false;
            for (int i = 0; i < 8; ++i) s->Up(lumivex::kSpinStarRadius)->click();
            return true;
        };
        w->SettingsButton()->click();
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetSettings().method, 0);
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetSettings().starRadius, 9);

        // The object's detail.
        QVERIFY(!w->DetailButton(CPrcPhotometry::kObject)->isEnabled());
        lumivex::ApertureSettings semi;
        semi.method = 0;
        semi.starRadius = 1;
        semi.skyInner = 3;
        semi.skyWidth = 2;
        tool.Set(CPrcPhotometry::kObject).SetSettings(semi);
        tool.OnClick(nullptr, {20, 20}, image.get());
        QVERIFY(w->DetailButton(CPrcPhotometry::kObject)->isEnabled());
        QString method, count, total;
        w->runModal = [&](QDialog& d) {
            auto* t = qobject_cast<lumivex::CDlgPhotometryDetail*>(&d);
            if (t == nullptr) return false;
            method = t->Method()->text();
            count = t->StarField(1)->text();
            total = t->StarField(2)->text();
            return true;
        };
        w->DetailButton(CPrcPhotometry::kObject)->click();
        QCOMPARE(method, QStringLiteral("半自動"));
        QCOMPARE(count, QStringLiteral("9"));      // the 3 x 3 of radius 1
        QCOMPARE(total, QStringLiteral("590.0"));  // 8 x 10 + 510

        // A standard star's magnitude: "abc" stores 0, an empty edit keeps it.
        tool.SetTarget(CPrcPhotometry::kStandard);
        tool.Set(CPrcPhotometry::kStandard).SetSettings(semi);
        tool.OnClick(nullptr, {50, 50}, image.get());
        w->StandardList()->setCurrentRow(0);
        struct Case {
            const char* before;  // the edit as the dialog opens
            const char* typed;
        } cases[] = {{"", "12.5"}, {"12.5", "abc"}, {"0", ""}};
        for (const Case& c : cases) {
            QString before;
            w->runModal = [&](QDialog& d) {
                auto* m = qobject_cast<lumivex::CDlgPhotometryStdMag*>(&d);
                if (m == nullptr) return false;
                before = m->Edit()->text();
                m->Edit()->setText(QString::fromUtf8(c.typed));
                return true;
            };
            w->MagnitudeButton()->click();
            QCOMPARE(before, QString::fromUtf8(c.before));
        }
        QVERIFY(w->StandardList()->item(0)->text().endsWith(QStringLiteral("  0.000")));
    }

    // The window and its three dialogs look as the program's dialogs do in
    // the dark scheme (a CQorDialog with the same children is the oracle);
    // each dialog has its help button, which opens the topic of its
    // template.
    // A radius field that holds no number would measure with 0: OK refuses
    // it with the integer refusal and the dialog stays; a number typed then
    // is taken. Fields the method turns off are not looked at.
    void settingsRefuseARadiusWithoutANumber() {
        std::vector<std::string> boxes;
        lumivex::SetMessageHandler([&boxes](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        struct Case {
            int method;
            int field;
            const char* text;
        };
        const Case cases[] = {{0, lumivex::kSpinStarRadius, ""}, {0, lumivex::kSpinStarRadius, "-"},
                              {0, lumivex::kSpinSkyInner, ""},   {0, lumivex::kSpinSkyWidth, " "},
                              {1, lumivex::kSpinSearch, ""},     {1, lumivex::kSpinSearch, "-"},
                              {1, lumivex::kSpinStarRadius, ""}};
        for (const Case& c : cases) {
            const QString row =
                QStringLiteral("method %1, field %2, text \"%3\"").arg(c.method).arg(c.field).arg(c.text);
            lumivex::ApertureSettings s;
            s.method = c.method;
            lumivex::CDlgPhotometrySetting dlg(s);
            dlg.show();
            QLineEdit* edit = dlg.Edit(c.field);
            edit->setText(QString::fromUtf8(c.text));
            boxes.clear();
            QPushButton* ok = nullptr;
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (lumivex::ControlIdOf(b) == lumivex::CQorDialog::IDOK) ok = b;
            QVERIFY2(ok, qPrintable(row));
            QTest::mouseClick(ok, Qt::LeftButton);
            if (!edit->isEnabled()) {
                // Not in use: OK takes the dialog's other values.
                QVERIFY2(boxes.empty() && dlg.result() == QDialog::Accepted, qPrintable(row));
                continue;
            }
            QVERIFY2(boxes == std::vector<std::string>{"整数を入力してください。"}, qPrintable(row));
            QVERIFY2(dlg.isVisible() && dlg.result() != QDialog::Accepted, qPrintable(row));
            edit->setText(QStringLiteral("4"));
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY2(dlg.result() == QDialog::Accepted, qPrintable(row));
            const lumivex::ApertureSettings v = dlg.Values();
            const int values[] = {v.starRadius, v.skyInner, v.skyWidth, v.searchRadius};
            QVERIFY2(values[c.field] == 4, qPrintable(row));
        }
        lumivex::SetMessageHandler({});
    }

    void windowAndDialogsTakeTheDarkSchemeAndTheirHelp() {
        QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT) == 1);
        lumivex::CQorDialog reference(1);
        auto* refButton = new QPushButton(QStringLiteral("x"), &reference);
        auto* refEdit = new QLineEdit(&reference);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(nullptr, {20, 20}, image.get());
        std::vector<std::uint32_t> topics;
        lumivex::SetHelpHandler([&topics](std::uint32_t topic) { topics.push_back(topic); });
        auto looksLikeTheProgram = [&](QDialog* d, const char* name) {
            d->show();
            QVERIFY2(QTest::qWaitForWindowExposed(d), name);
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
                QVERIFY2(d->palette().color(role) == reference.palette().color(role), name);
            QVERIFY2(d->palette().color(QPalette::Window).lightness() < 80, name);
            for (QPushButton* b : d->findChildren<QPushButton*>())
                for (const QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText})
                    QVERIFY2(b->palette().color(QPalette::Active, role) ==
                                 refButton->palette().color(QPalette::Active, role),
                             qPrintable(QString("%1 %2").arg(name, b->text())));
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                QVERIFY2(e->palette().color(QPalette::Active, QPalette::Base) ==
                             refEdit->palette().color(QPalette::Active, QPalette::Base),
                         name);
        };
        auto help = [](QDialog* d) -> QPushButton* {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (lumivex::ControlIdOf(b) == 57670) return b;
            return nullptr;
        };
        tool.Show(nullptr);
        looksLikeTheProgram(tool.Window(), "CDlgPhotometry");
        lumivex::CDlgPhotometryDetail detail(tool.Set(CPrcPhotometry::kObject), 1);
        lumivex::CDlgPhotometrySetting setting(lumivex::ApertureSettings{});
        lumivex::CDlgPhotometryStdMag magnitude(10.0);
        struct Case {
            QDialog* dialog;
            const char* name;
            std::uint32_t templateId;
        } cases[] = {{&detail, "CDlgPhotometryDetail", 1024},
                     {&setting, "CDlgPhotometrySetting", 1026},
                     {&magnitude, "CDlgPhotometryStdMag", 1025}};
        for (const Case& c : cases) {
            looksLikeTheProgram(c.dialog, c.name);
            QPushButton* h = help(c.dialog);
            QVERIFY2(h && h->isVisible() && h->text() == QStringLiteral("ヘルプ(&H)"), c.name);
            topics.clear();
            QTest::mouseClick(h, Qt::LeftButton);
            QVERIFY2(topics == std::vector<std::uint32_t>{c.templateId + lumivex::kHelpTopicOffset}, c.name);
            QVERIFY2(c.dialog->isVisible(), c.name);
            c.dialog->reject();
        }
        lumivex::SetHelpHandler({});
        tool.Hide();
    }

    void closingAsksWhileMeasurementsRemain() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        lumivex::CDlgPhotometry* w = tool.Window();
        std::vector<std::string> asked;
        bool yes = false;
        w->answer = [&](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
        lumivex::ApertureSettings semi;
        semi.method = 0;
        tool.Set(CPrcPhotometry::kObject).SetSettings(semi);
        tool.Show(nullptr);
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(nullptr, {20, 20}, image.get());
        // Declined: the window stays with its star.
        w->reject();
        QVERIFY(tool.IsVisible());
        QCOMPARE(asked, (std::vector<std::string>{"測定結果を削除して、光度測定を終了しますか？"}));
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetMarkCount(), 2);
        // With no bound document holding stars to exclude, nothing is asked.
        QVERIFY(tool.QueryCloseDocument(nullptr));
        yes = true;
        w->reject();
        QVERIFY(!tool.IsVisible());
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetMarkCount(), 0);
        QCOMPARE(w->ObjectLine(), QString());
    }

    void windowChoosersFollowTheOpenWindows() {
        OpenWindows o;
        CLumivexDoc *a = o.open[0], *b = o.open[1], *c = o.open[2];
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        lumivex::CDlgPhotometry* w = tool.Window();
        w->documents = [&o] { return o.open; };
        std::vector<std::string> asked;
        bool yes = false;
        w->answer = [&](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
        lumivex::ApertureSettings semi;
        semi.method = 0;
        semi.starRadius = 3;
        semi.skyInner = 5;
        semi.skyWidth = 2;
        for (const int t : {0, 1, 2}) tool.Set(t).SetSettings(semi);
        QComboBox* object = w->ObjectChooser();
        QComboBox* standard = w->StandardChooser();
        auto exposure = [w](bool std) { return w->findChildren<QLineEdit*>().at(std ? 1 : 0)->text(); };

        // Shown on a: both choosers list the open windows with a chosen, its
        // file name as the tooltip and its exposure read.
        tool.Show(a);
        QCOMPARE(Entries(object), (QStringList{"a.fts", "b.fts", "c.fts"}));
        QCOMPARE(Entries(standard), Entries(object));
        QCOMPARE(object->currentText(), QStringLiteral("a.fts"));
        QCOMPARE(standard->currentText(), QStringLiteral("a.fts"));
        QCOMPARE(object->toolTip(), QStringLiteral("/data/a.fts"));
        QCOMPARE(exposure(false), QStringLiteral("30"));
        QCOMPARE(exposure(true), QStringLiteral("30"));

        // A standard star clicked in b: nothing measured yet, so no
        // question; b is chosen, its exposure read and its frame activated.
        tool.OnClick(o.views[1].get(), {50, 50}, o.Image(1));
        QVERIFY(asked.empty());
        QCOMPARE(standard->currentText(), QStringLiteral("b.fts"));
        QCOMPARE(standard->toolTip(), QStringLiteral("/data/b.fts"));
        QCOMPARE(exposure(true), QStringLiteral("10"));
        QCOMPARE(o.frame.activated.back(), static_cast<const CLumivexDoc*>(b));
        QCOMPARE(tool.Set(CPrcPhotometry::kStandard).GetMarkCount(), 2);

        // Choosing c with b's star measured asks; No keeps b and its star.
        standard->setCurrentIndex(2);
        QCOMPARE(asked, (std::vector<std::string>{"標準星のデータを消去して、別ウィンドウを測定しますか？"}));
        QCOMPARE(standard->currentText(), QStringLiteral("b.fts"));
        QCOMPARE(w->StandardDocument(), static_cast<const CLumivexDoc*>(b));
        QCOMPARE(tool.Set(CPrcPhotometry::kStandard).GetMarkCount(), 2);
        // Yes: the star goes, the old window is redrawn, c's frame comes up;
        // c has no exposure card, so the time stays.
        yes = true;
        const int redraws = o.views[1]->updates;
        standard->setCurrentIndex(2);
        QCOMPARE(w->StandardDocument(), static_cast<const CLumivexDoc*>(c));
        QCOMPARE(tool.Set(CPrcPhotometry::kStandard).GetMarkCount(), 0);
        QVERIFY(o.views[1]->updates > redraws);
        QCOMPARE(o.frame.activated.back(), static_cast<const CLumivexDoc*>(c));
        QCOMPARE(exposure(true), QStringLiteral("10"));
        QCOMPARE(standard->toolTip(), QStringLiteral("/data/c.fts"));

        // The object's chooser without measurements: no question.
        asked.clear();
        object->setCurrentIndex(1);
        QVERIFY(asked.empty());
        QCOMPARE(w->ObjectDocument(), static_cast<const CLumivexDoc*>(b));
        QCOMPARE(exposure(false), QStringLiteral("10"));
        QCOMPARE(o.frame.activated.back(), static_cast<const CLumivexDoc*>(b));

        // Closing b with only the object measured asks nothing; with a star
        // to exclude it asks.
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(o.views[1].get(), {20, 20}, o.Image(1));
        QVERIFY(tool.QueryCloseDocument(b));
        QVERIFY(asked.empty());
        tool.SetTarget(CPrcPhotometry::kReject);
        tool.OnClick(o.views[1].get(), {50, 50}, o.Image(1));
        QVERIFY(asked.empty());
        QVERIFY(tool.QueryCloseDocument(b));
        QCOMPARE(asked, (std::vector<std::string>{"測定結果を削除して、別ウィンドウを測定しますか？"}));
        // b closes while the program still lists it: the choosers leave it
        // out, its measurements go, and the object's chooser names a.
        tool.OnCloseDocument(b);
        QCOMPARE(Entries(object), (QStringList{"a.fts", "c.fts"}));
        QCOMPARE(Entries(standard), Entries(object));
        QCOMPARE(w->ObjectDocument(), static_cast<const CLumivexDoc*>(a));
        QCOMPARE(w->StandardDocument(), static_cast<const CLumivexDoc*>(c));
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetMarkCount(), 0);
        QCOMPARE(tool.Set(CPrcPhotometry::kReject).GetMarkCount(), 0);
        QCOMPARE(exposure(false), QStringLiteral("30"));
        QCOMPARE(object->toolTip(), QStringLiteral("/data/a.fts"));
        o.open.erase(o.open.begin() + 1);
        // The standard window closes: the chooser's new choice is the new
        // standard window.
        tool.OnCloseDocument(c);
        QCOMPARE(Entries(standard), (QStringList{"a.fts"}));
        QCOMPARE(w->StandardDocument(), static_cast<const CLumivexDoc*>(a));
        o.open.pop_back();
        // The last window: nothing listed, nothing bound, no tooltip.
        tool.OnCloseDocument(a);
        QCOMPARE(object->count(), 0);
        QCOMPARE(w->ObjectDocument(), static_cast<const CLumivexDoc*>(nullptr));
        QCOMPARE(w->StandardDocument(), static_cast<const CLumivexDoc*>(nullptr));
        QVERIFY(object->toolTip().isEmpty() && standard->toolTip().isEmpty());
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<PhotometryWindowTest>(argc, argv, "photometry-window");
}

#include "test_photometry_window.moc"
