// The batch stacking dialog on the offscreen platform, over a fake document
// template: its caption and method lists, the enabling before and after
// files are added, the working document made for the first files, the
// reference column, the reference-point and centroid alignments, the manual
// correction, stacking by average against numpy, the documents the preview
// drew into left as they were at Close, and Close ignored while a
// run goes on.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/ComboDirectory.h"
#include "qordbt/qt/DlgBatchBrighter.h"
#include "qordbt/qt/DlgBatchCustomComposit.h"
#include "qordbt/qt/DlgBatchMetcalf.h"
#include "qordbt/qt/DlgBatchPosition.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qordbt/qt/DlgBatchStack.h"
#include "qordbt/qt/DlgBatchStackSave.h"
#include "qorios/ZylImageIO.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/QorDoc.h"
#include "qorreg/Registry.h"
#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <cstdlib>

namespace {

using namespace lumivex::bt;

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool closed = false;
    bool editing = false;
    bool IsFlowEditing() override { return editing; }
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
    void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
    void OnCloseDocument() override { closed = true; }
};

class Factory : public IQorDocFactory {
public:
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs)
            if (!d->closed) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        for (auto& d : docs)
            if (d.get() == doc) d->closed = true;
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

struct Fixture {
    QTemporaryDir dir;
    Factory factory;
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    std::unique_ptr<CDlgBatchStack> dialog;
    Fixture() {
        const std::string command = std::string(LUMIVEX_PYTHON) + " " + LUMIVEX_SOURCE_DIR +
                                    "/qordbt/qt/tests/make_stack_frames.py " + Path("").toStdString();
        if (std::system(command.c_str()) != 0) qFatal("the frames were not written");
        CQorDoc::SetDocumentFactory(&factory);
        BatchStackList::ResetSortFlags();
        dialog = std::make_unique<CDlgBatchStack>(manager);
        dialog->SetNewWindowNo(3);
        dialog->show();
    }
    ~Fixture() {
        dialog.reset();
        CQorDoc::SetDocumentFactory(nullptr);
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    template <class W>
    W* Child(const char* name) const {
        return dialog->findChild<W*>(name);
    }
    void AddFrames() {
        dialog->ImageSet().SetFileChooser([this](int, const std::string&, const std::string&) {
            std::vector<std::string> files;
            for (int i = 0; i < 3; ++i) files.push_back(Path(QString("frame%1.fts").arg(i)).toStdString());
            return files;
        });
        dialog->OnAddFiles();
    }
    QString Cell(int row, int column) const { return QString::fromStdString(dialog->List().Text(row, column)); }
};

}  // namespace

class QtDlgBatchStackTests : public QObject {
    Q_OBJECT
private slots:
    void emptyDialog() {
        Fixture f;
        QCOMPARE(f.dialog->windowTitle(), QString::fromUtf8("コンポジット：バッチ"));
        auto* method = f.Child<QComboBox>("method");
        QVERIFY(method);
        const char* methods[] = {"加算", "加算平均", "加算平均(σクリッピング)", "中央値"};
        QCOMPARE(method->count(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(method->itemText(i), QString::fromUtf8(methods[i]));
        QCOMPARE(f.Child<QComboBox>("alignMethod")->count(), 4);
        QCOMPARE(f.Child<QComboBox>("interpolation")->count(), 5);
        QCOMPARE(f.dialog->List().RowCount(), 0);
        QCOMPARE(f.Child<QLabel>("rows")->text(), QString::fromUtf8("[ 0枚 ]"));
        QVERIFY(!f.Child<QPushButton>("composit")->isEnabled());
        QVERIFY(!f.Child<QPushButton>("align")->isEnabled());
        QVERIFY(f.Child<QPushButton>("add")->isEnabled());
        QVERIFY(!f.dialog->GetWorkDocument());
    }

    void addedFilesMakeTheWorkingDocument() {
        Fixture f;
        f.AddFrames();
        QCOMPARE(f.dialog->List().RowCount(), 3);
        QCOMPARE(f.Child<QLabel>("rows")->text(), QString::fromUtf8("[ 3枚 ]"));
        QCOMPARE(f.Child<QLabel>("checked")->text(), QString::fromUtf8("[ 3枚 ]"));
        CLumivexDocInterface* work = f.dialog->GetWorkDocument();
        QVERIFY(work);
        // Made as "New.fts", titled by what it previews: the focused frame.
        QCOMPARE(QString::fromStdString(work->GetImage()->GetOrgFileName()), QString("New.fts"));
        QCOMPARE(QString::fromStdString(work->GetTitle()),
                 QString::fromUtf8("位置合わせプレビュー：[") + f.Path("frame0.fts") + "]");
        QCOMPARE(work->GetImage()->GetWidth(), 31);
        QCOMPARE(work->GetImage()->GetHeight(), 23);
        // The first row is the reference.
        QCOMPARE(f.Cell(0, kColumnReference), QString::fromUtf8("★"));
        QCOMPARE(f.dialog->ImageSet().GetRefIdx(), f.dialog->List().ModelIndex(0));

        // Enabling: the threshold only for sigma clipping, the alignment run
        // for every method.
        auto* method = f.Child<QComboBox>("method");
        auto* sigma = f.Child<QDoubleSpinBox>("sigma");
        QVERIFY(f.Child<QPushButton>("composit")->isEnabled());
        method->setCurrentIndex(2);
        QVERIFY(sigma->isEnabled());
        method->setCurrentIndex(1);
        QVERIFY(!sigma->isEnabled());
        QCOMPARE(f.dialog->Settings().method, 1);
        auto* align = f.Child<QPushButton>("align");
        for (auto [alignMethod, enabled] : {std::pair{0, true}, {1, true}, {2, true}, {3, true}}) {
            f.Child<QComboBox>("alignMethod")->setCurrentIndex(alignMethod);
            QCOMPARE(align->isEnabled(), enabled);
        }
        f.Child<QComboBox>("alignMethod")->setCurrentIndex(0);

        // A new reference by its column.
        f.dialog->ChangeReference(2, false);
        QCOMPARE(f.Cell(2, kColumnReference), QString::fromUtf8("★"));
        QCOMPARE(f.Cell(0, kColumnReference), QString());
    }

    void referencePointAlignment() {
        Fixture f;
        f.AddFrames();
        CImageSet& set = f.dialog->ImageSet();
        const int ref = set.GetRefIdx();
        const int moved = f.dialog->List().ModelIndex(1);
        const int bare = f.dialog->List().ModelIndex(2);
        for (auto [index, x, y] : {std::tuple{ref, 12.0, 10.0}, std::tuple{moved, 14.5, 11.25}}) {
            set.GetAt(index).pCache->bOwnPoints = 1;
            set.GetAt(index).pCache->ptStd[0] = CfPoint(x, y);
        }
        set.GetAt(bare).pCache->bOwnPoints = 1;
        // Files take their points from the active image: without "RefPos"
        // the run refuses and says so.
        std::vector<std::string> told;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            told.push_back(text);
            return lumivex::IDOK;
        });
        f.dialog->OnRunAlign();
        lumivex::SetMessageHandler({});
        QCOMPARE(told.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(told[0]).startsWith(
            QString::fromUtf8("「ファイルから追加」した画像がリストにありますが")));
        QCOMPARE(set.GetAt(moved).bAligned, 0);
        // The points' results are collected when the method is chosen.
        f.dialog->OnAlignMethodChanged(0);
        // Kept negated: the frame lies 2.5 right and 1.25 down of the reference.
        QCOMPARE(set.GetAt(moved).dX, -2.5);
        QCOMPARE(set.GetAt(moved).dY, -1.25);
        QCOMPARE(set.GetAt(moved).bAligned, 1);
        QCOMPARE(set.GetAt(bare).bAligned, 0);
        QCOMPARE(set.GetAt(ref).dX, 0.0);
        QCOMPARE(f.Cell(f.dialog->List().RowOf(moved), kColumnShift), QString("   -2.50,    -1.25"));
        QCOMPARE(f.Child<QPushButton>("align")->text(), QString::fromUtf8("位置合わせ実行(&E)"));

        // The centroid method starts empty, aligns every checked frame and
        // leaves the reference-point results to come back on a switch.
        auto* alignMethod = f.Child<QComboBox>("alignMethod");
        alignMethod->setCurrentIndex(2);
        QCOMPARE(set.GetAt(moved).bAligned, 0);
        f.dialog->OnRunAlign();
        for (int i = 0; i < set.GetSize(); ++i) QCOMPARE(set.GetAt(i).bAligned, 1);
        QCOMPARE(set.GetAt(ref).dX, 0.0);
        QCOMPARE(set.GetAt(moved).dRot, 0.0);
        alignMethod->setCurrentIndex(0);
        QCOMPARE(set.GetAt(moved).dX, -2.5);
        QCOMPARE(set.GetAt(bare).bAligned, 0);
    }

    // The pad and spin steps by the keys held; edits store as typed, in the
    // method's slot, and leave the aligned flag alone.
    void manualCorrection() {
        Fixture f;
        f.AddFrames();
        CImageSet& set = f.dialog->ImageSet();
        auto* individual = f.Child<QWidget>("individual");
        f.dialog->ListView()->setCurrentIndex(f.dialog->ListView()->model()->index(0, 0));
        QVERIFY(!individual->isEnabled());  // the reference
        f.dialog->ListView()->setCurrentIndex(f.dialog->ListView()->model()->index(1, 0));
        QVERIFY(individual->isEnabled());
        const int index = f.dialog->List().ModelIndex(1);
        f.dialog->OnDirection(2, Qt::ShiftModifier);
        f.dialog->OnDirection(0, Qt::ControlModifier | Qt::ShiftModifier);
        f.dialog->OnDirection(3, Qt::NoModifier);
        QCOMPARE(set.GetAt(index).dX, 9.0);
        QVERIFY(std::fabs(set.GetAt(index).dY + 0.1) < 1e-12);
        f.dialog->OnRotationSpin(-1, Qt::ShiftModifier);
        f.dialog->OnRotationSpin(1, Qt::NoModifier);
        QCOMPARE(set.GetAt(index).dRot, 9.0);
        QCOMPARE(f.Child<QDoubleSpinBox>("editRotation")->value(), 9.0);
        f.Child<QDoubleSpinBox>("editX")->setValue(-3.5);
        QCOMPARE(set.GetAt(index).dX, -3.5);
        QCOMPARE(f.Cell(1, kColumnShift), QString("   -3.50,    -0.10"));
        QCOMPARE(set.GetAt(index).bAligned, 0);
        // Another method and back: the hand-made correction comes back.
        f.Child<QComboBox>("alignMethod")->setCurrentIndex(2);
        QCOMPARE(set.GetAt(index).dX, 0.0);
        f.Child<QComboBox>("alignMethod")->setCurrentIndex(0);
        QCOMPARE(f.Child<QDoubleSpinBox>("editX")->value(), -3.5);
    }

    // Open documents: a checked one under history editing gives one notice
    // after the dialog has started, however often it comes; a reference
    // point set in a view realigns that document.
    void documentsNoticeAndViewPoints() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        for (bool editing : {false, true}) {
            Doc* doc = static_cast<Doc*>(factory.MakeDocument());
            doc->title = editing ? "b.fts" : "a.fts";
            doc->editing = editing;
            doc->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
        }
        std::vector<std::string> told;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            told.push_back(text);
            return lumivex::IDOK;
        });
        {
            CDlgBatchStack dialog(manager);
            dialog.show();
            QCOMPARE(dialog.ImageSet().GetSize(), 2);
            QCoreApplication::processEvents();  // the notice posted by the initialisation
            QCOMPARE(told.size(), std::size_t(1));
            dialog.OnFlowEditingNotice();
            QCOMPARE(told.size(), std::size_t(1));
            QVERIFY(QString::fromStdString(told[0]).startsWith(QString::fromUtf8("履歴編集中の画像があります。")));

            // A point set in a view: the document whose point moved is
            // aligned against the reference's by its points.
            CImageSet& set = dialog.ImageSet();
            const int ref = set.GetRefIdx();
            const int other = 1 - ref;
            factory.docs[std::size_t(ref)]->image->SetStdPt(0, CfPoint(3.0, 3.0));
            factory.docs[std::size_t(other)]->image->SetStdPt(0, CfPoint(5.5, 4.0));
            QCOMPARE(dialog.OnViewMessage(CDlgBatchStack::kUpdateRefPoint, 0, 0), lumivex::msg::LRESULT(0));
            QCOMPARE(set.GetAt(other).dX, -2.5);
            QCOMPARE(set.GetAt(other).dY, -1.0);
            QCOMPARE(set.GetAt(other).bAligned, 1);
            dialog.hide();
        }
        lumivex::SetMessageHandler({});
        CQorDoc::SetDocumentFactory(nullptr);
    }

    // The questions before a run over frames read from files and not
    // aligned: the alignment question, then for sigma clipping and the
    // median the duration question; either declined, nothing is made. An
    // excluded reference is asked about first.
    void questionsBeforeTheRun() {
        const std::string align = "位置合わせを行っていない画像があります。";
        const std::string slow = "加算平均(範囲外の値を除外)、中央値での合成の場合、\n処理に数分以上かかります。";
        const std::string excluded = "基準画像がコンポジットから除外されています。";
        struct Case {
            int method;
            bool excludeReference;
            std::vector<int> answers;
            std::vector<std::string> asked;  // the questions' beginnings
            bool stacks;
        };
        const Case cases[] = {
            {3, false, {lumivex::IDCANCEL}, {align}, false},
            {3, false, {lumivex::IDOK, lumivex::IDNO}, {align, slow}, false},
            {3, false, {lumivex::IDOK, lumivex::IDYES}, {align, slow}, true},
            {2, false, {lumivex::IDOK, lumivex::IDNO}, {align, slow}, false},
            {1, false, {lumivex::IDOK}, {align}, true},
            {0, true, {lumivex::IDNO}, {excluded}, false},
            {0, true, {lumivex::IDYES, lumivex::IDOK}, {excluded, align}, true},
        };
        for (const Case& c : cases) {
            Fixture f;
            f.AddFrames();
            f.Child<QComboBox>("method")->setCurrentIndex(c.method);
            CImageSet& set = f.dialog->ImageSet();
            const int ref = set.GetRefIdx() >= 0 ? set.GetRefIdx() : f.dialog->List().ModelIndex(0);
            if (c.excludeReference) QCOMPARE(set.SetUsed(ref, 0), 1);
            std::deque<int> answers(c.answers.begin(), c.answers.end());
            std::vector<std::string> asked;
            lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
                asked.push_back(text);
                if (answers.empty()) return int(lumivex::IDCANCEL);
                const int a = answers.front();
                answers.pop_front();
                return a;
            });
            f.dialog->OnRunComposit();
            lumivex::SetMessageHandler({});
            QCOMPARE(asked.size(), c.asked.size());
            for (std::size_t i = 0; i < asked.size(); ++i)
                QVERIFY2(asked[i].rfind(c.asked[i], 0) == 0, asked[i].c_str());
            QCOMPARE(int(f.dialog->GetResultCount()), c.stacks ? 1 : 0);
        }
    }

    void averageStackMatchesNumpy() {
        Fixture f;
        f.AddFrames();
        f.Child<QComboBox>("method")->setCurrentIndex(1);
        f.dialog->OnRunComposit();
        QCOMPARE(int(f.dialog->GetResultCount()), 1);
        auto* result = static_cast<CLumivexDocInterface*>(f.dialog->GetResultDoc(0));
        QVERIFY(result);
        QVERIFY(!f.dialog->GetResultDoc(1));
        QCOMPARE(QString::fromStdString(result->GetTitle()), QString("New3.fts"));
        QCOMPARE(f.dialog->GetNewWindowNo(), 4);

        CImageSet oracle(f.manager);
        oracle.AddFile(f.Path("mean.fts").toStdString());
        const auto mean = oracle.GetImage(0, 0, nullptr, nullptr, 0);
        const auto image = result->GetImage();
        QVERIFY(mean && image);
        QCOMPARE(image->GetBitsPixel(), DataTypeReal32);
        double worst = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 31; ++x)
                worst = std::max(
                    worst, std::fabs(double(image->GetPixelGrayRaw(x, y, 0)) - double(mean->GetPixelGrayRaw(x, y, 0))));
        QVERIFY2(worst < 1e-3, qPrintable(QString::number(worst)));
        QCOMPARE(f.Child<QPushButton>("composit")->text(), QString::fromUtf8("コンポジット実行(&C)"));
    }

    // A sky area marked on the preview (the reference frame as it is):
    // every frame is measured there, the reference as the preview itself.
    void skyMarker() {
        Fixture f;
        f.AddFrames();
        CImageSet& set = f.dialog->ImageSet();
        auto preview = f.dialog->GetWorkDocument()->GetImage();
        preview->SetSkyPt(CPoint{15, 11}, 5);
        QCOMPARE(f.dialog->OnViewMessage(CDlgBatchStack::kSkyMarked, 0, 0), lumivex::msg::LRESULT(0));
        for (int i = 0; i < set.GetSize(); ++i) QVERIFY(set.GetAt(i).dSkySigma > 50);
        const QString total = f.Child<QLabel>("skySigmaTotal")->text();
        QVERIFY(!total.isEmpty());
        QCOMPARE(total, f.Cell(f.dialog->List().RowOf(set.GetRefIdx()), kColumnSkySigma));
        QCOMPARE(f.Child<QLabel>("fwhmTotal")->text(), QString());
    }

    // The star and sky tools: disabled until there are frames, then each
    // puts the working document's view into its marking mode; not while a
    // run holds the dialog.
    void markerToolsSendToTheView() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        {
            CDlgBatchStack empty(manager);
            empty.show();
            QVERIFY(empty.findChild<QToolButton*>("starTool"));
            QVERIFY(!empty.findChild<QToolButton*>("starTool")->isEnabled());
            QVERIFY(!empty.findChild<QToolButton*>("skyTool")->isEnabled());
            QCOMPARE(empty.OnMarkerTool(false), lumivex::msg::LRESULT(0));  // no working document
            empty.hide();
        }
        Doc* frame = static_cast<Doc*>(factory.MakeDocument());
        frame->title = "a.fts";
        frame->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
        Doc* work = static_cast<Doc*>(factory.MakeDocument());
        work->title = "work.fts";
        work->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
        dcmtest::FakeView view(8, 6, 1);
        work->views.push_back(&view);
        CDlgBatchStack dialog(manager);
        dialog.Set(work, work->image, nullptr, nullptr, 0, 1);
        dialog.show();
        QCOMPARE(dialog.ImageSet().GetSize(), 1);  // the working document is no frame
        auto* star = dialog.findChild<QToolButton*>("starTool");
        auto* sky = dialog.findChild<QToolButton*>("skyTool");
        QVERIFY(star->isEnabled() && sky->isEnabled());
        QCOMPARE(star->toolTip(), QString::fromUtf8("恒星指定ツール"));
        QCOMPARE(sky->toolTip(), QString::fromUtf8("スカイ指定ツール"));
        QVERIFY(!star->icon().isNull());
        star->click();
        sky->click();
        std::vector<std::uint32_t> sent;
        for (const auto& s : view.other) sent.push_back(s.message);
        QCOMPARE(sent, (std::vector<std::uint32_t>{1186, 1187}));
        QVERIFY(dialog.RunState().Begin(kRunAlign));
        dialog.OnMarkerTool(true);
        dialog.RunState().End(kRunAlign);
        QCOMPARE(view.other.size(), std::size_t(2));
        dialog.hide();
        CQorDoc::SetDocumentFactory(nullptr);
    }

    // The working document follows the display mode: the average of the
    // unmoved frames is numpy's mean.
    void previewModes() {
        Fixture f;
        f.AddFrames();
        f.Child<QRadioButton>("display1")->click();
        QCOMPARE(f.dialog->DisplayMode(), 1);
        CLumivexDocInterface* work = f.dialog->GetWorkDocument();
        QCOMPARE(QString::fromStdString(work->GetTitle()), QString::fromUtf8("位置合わせプレビュー：[加算平均]"));
        CImageSet oracle(f.manager);
        oracle.AddFile(f.Path("mean.fts").toStdString());
        const auto mean = oracle.GetImage(0, 0, nullptr, nullptr, 0);
        const auto image = work->GetImage();
        double worst = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 31; ++x)
                worst = std::max(
                    worst, std::fabs(double(image->GetPixelGrayRaw(x, y, 0)) - double(mean->GetPixelGrayRaw(x, y, 0))));
        QVERIFY2(worst < 1e-3, qPrintable(QString::number(worst)));
        f.Child<QRadioButton>("display2")->click();
        QCOMPARE(QString::fromStdString(work->GetTitle()), QString::fromUtf8("位置合わせプレビュー：[差の絶対値]"));
    }

    // The save window: the folder and naming chosen there name every
    // listed frame; Cancel writes nothing; the save button aborts a running
    // save after the frame being written.
    void saveAlignedFrames() {
        Fixture f;
        f.AddFrames();
        auto* save = f.Child<QPushButton>("saveAligned");
        QVERIFY(save && save->isEnabled());
        const QString out = f.Path("out");
        QDir().mkpath(out);
        int asked = 0;
        bool cancel = true;
        std::vector<bool> seen;  // what the window showed, checked after it
        f.dialog->SetSaveDialogRunner([&](CDlgBatchStackSave& ask) -> bool {
            ++asked;
            ask.show();
            // The source folder: keeping the names is not offered.
            seen.push_back(!ask.findChild<QRadioButton*>("rule0")->isEnabled());
            seen.push_back(!ask.findChild<QWidget*>("folder")->isEnabled());
            seen.push_back(ask.findChild<QSpinBox*>("width")->value() == 31);
            ask.findChild<QRadioButton*>("saveTo1")->click();
            seen.push_back(ask.findChild<QWidget*>("folder")->isEnabled());
            ask.FolderCombo()->AddDirectory((out + "/").toStdString());
            seen.push_back(ask.FolderCombo()->toolTip() == out + "/");
            ask.findChild<QRadioButton*>("rule2")->click();
            ask.findChild<QLineEdit*>("prefix")->setText("s");
            ask.findChild<QSpinBox*>("start")->setValue(4);
            auto* type = ask.findChild<QComboBox*>("fileType");
            for (int i = 0; i < type->count(); ++i)
                if (type->itemText(i).contains("FITS", Qt::CaseInsensitive)) {
                    type->setCurrentIndex(i);
                    break;
                }
            if (cancel) {
                ask.reject();
                return false;
            }
            ask.accept();
            return ask.result() == QDialog::Accepted;
        });
        int written = 0;
        bool abortAfterFirst = false;
        QString abortLabel;
        f.dialog->SetSaveWriter([&](CZylImage& image, const std::string& path, int) -> int {
            ++written;
            if (abortAfterFirst) {
                f.dialog->OnSaveAligned();  // the button pressed while saving
                abortLabel = f.Child<QPushButton>("saveAligned")->text();
            }
            return CZylImageIO::WriteImageFileBpp(&image, path, DataTypeReal32);
        });
        save->click();
        QCOMPARE(asked, 1);
        QCOMPARE(seen, std::vector<bool>(5, true));
        QCOMPARE(written, 0);
        QVERIFY(!f.dialog->RunState().IsBusy());

        cancel = false;
        save->click();
        QCOMPARE(written, 3);
        for (const char* name : {"s000004.fts", "s000005.fts", "s000006.fts"})
            QVERIFY2(QFile::exists(out + "/" + name), name);
        QCOMPARE(save->text(), QString::fromUtf8("位置合わせした各画像を保存(&F)..."));
        QVERIFY(save->isEnabled());
        // The reference is written as it is.
        CImageSet check(f.manager);
        const int ref = f.dialog->ImageSet().GetRefIdx();
        check.AddFile((out + QString("/s%1.fts").arg(4 + ref, 6, 10, QChar('0'))).toStdString());
        check.AddFile(f.dialog->ImageSet().GetFile(ref));
        const auto a = check.GetImage(0, 0, nullptr, nullptr, 0);
        const auto b = check.GetImage(1, 0, nullptr, nullptr, 0);
        QVERIFY(a && b);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 31; ++x) QCOMPARE(a->GetPixelGrayRaw(x, y, 0), b->GetPixelGrayRaw(x, y, 0));
        // The folder was kept for the next time.
        std::string kept;
        CRegistry::Read("Dialog\\BatchStackSave", "SaveFolder0", std::string(), kept);
        QCOMPARE(QString::fromStdString(kept), out + "/");

        written = 0;
        abortAfterFirst = true;
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return lumivex::IDYES; });  // overwrite
        save->click();
        lumivex::SetMessageHandler({});
        QCOMPARE(written, 1);
        QCOMPARE(abortLabel, QString::fromUtf8("中断処理中"));
        QVERIFY(!f.dialog->RunState().IsBusy());
        QCOMPARE(save->text(), QString::fromUtf8("位置合わせした各画像を保存(&F)..."));
    }

    // The lighten window over three open documents: adding needs lighten
    // and three checked frames, its group size at most the checked count
    // less one; the row numbers stay 1, 2, 3 after a sort; OK leaves the
    // per-pixel maximum in a new document.
    void brighterWindow() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        for (int k = 0; k < 3; ++k) {
            Doc* doc = static_cast<Doc*>(factory.MakeDocument());
            doc->title = std::string(1, char('c' - k)) + ".fts";
            doc->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 6, 4, 1, 1.0, 0.0, 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) doc->image->SetPixelGrayRaw(x, y, float((x + k * y) % 5 + k), 0);
        }
        {
            CDlgBatchBrighter dialog(manager);
            dialog.Set(factory.docs[0].get(), factory.docs[0]->image, nullptr, nullptr, 0, 1);
            dialog.SetNewDocumentTitle("New7.fts");
            dialog.show();
            QTableWidget* list = dialog.List();
            QCOMPARE(list->rowCount(), 3);
            // The sample pane comes and goes with its button.
            auto* pane = dialog.findChild<QPushButton*>("pane");
            const bool shown = dialog.IsPaneShown();
            pane->click();
            QCOMPARE(dialog.IsPaneShown(), !shown);
            QCOMPARE(dialog.SampleArea()->isVisible(), !shown);
            QCOMPARE(pane->text(), QString::fromUtf8(shown ? "<< 表示(&E)" : ">> 非表示(&E)"));
            pane->click();
            QCOMPARE(dialog.SampleArea()->isVisible(), shown);
            auto* add = dialog.findChild<QCheckBox*>("add");
            auto* count = dialog.findChild<QSpinBox*>("addCount");
            QVERIFY(add->isEnabled());
            count->setValue(5);
            QCOMPARE(count->value(), 2);
            list->item(0, 0)->setCheckState(Qt::Unchecked);
            QVERIFY(!add->isEnabled());
            list->item(0, 0)->setCheckState(Qt::Checked);
            dialog.findChild<QComboBox*>("method")->setCurrentIndex(1);
            QVERIFY(!add->isEnabled());
            dialog.findChild<QComboBox*>("method")->setCurrentIndex(0);
            QVERIFY(!dialog.findChild<QCheckBox*>("trace")->isEnabled());  // the active image has no point
            // The spins step by 10 with SHIFT, within their ranges.
            auto* range = dialog.findChild<CShiftSpinBox*>("range");
            range->setValue(10);
            range->StepWith(1, true);
            range->StepWith(-1, false);
            QCOMPARE(range->value(), 19);
            range->setValue(2995);
            range->StepWith(1, true);
            QCOMPARE(range->value(), 3000);
            list->horizontalHeader()->sectionClicked(0);
            list->horizontalHeader()->sectionClicked(0);
            for (int row = 0; row < 3; ++row)
                QCOMPARE(list->verticalHeaderItem(row) ? list->verticalHeaderItem(row)->text()
                                                       : QString::number(list->verticalHeader()->logicalIndex(row) + 1),
                         QString::number(row + 1));
            dialog.OnOK();
            auto* made = dialog.GetResultDocument();
            QVERIFY(made);
            QCOMPARE(QString::fromStdString(made->GetTitle()), QString("New7.fts"));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    float best = 0;
                    for (int k = 0; k < 3; ++k) best = std::max(best, float((x + k * y) % 5 + k));
                    QCOMPARE(made->GetImage()->GetPixelGrayRaw(x, y, 0), best);
                }
            QCOMPARE(QString::fromStdString(made->GetImage()->HistoryNode()->name()), QString("brighter_stack"));
        }
        CQorDoc::SetDocumentFactory(nullptr);
    }

    // The moving-object window: exclusion only for the mean, the settings
    // button disabled while the program gives no settings window, the
    // question before a banded run over files (declined: no run), OK
    // leaving a Metcalf stack.
    void metcalfWindow() {
        Fixture f;
        CDlgBatchMetcalf dialog(f.manager);
        dialog.show();
        dialog.ImageSet().SetFileChooser([&f](int, const std::string&, const std::string&) {
            return std::vector<std::string>{f.Path("frame0.fts").toStdString(), f.Path("frame1.fts").toStdString()};
        });
        dialog.OnAddFiles();
        QCOMPARE(dialog.List()->rowCount(), 2);
        dialog.SetNewDocumentTitle("New9.fts");
        dialog.UpdateStatus();
        auto* method = dialog.findChild<QComboBox*>("method");
        auto* clip = dialog.findChild<QCheckBox*>("sigmaClipping");
        QCOMPARE(method->count(), 3);
        method->setCurrentIndex(0);
        QVERIFY(!clip->isEnabled());
        method->setCurrentIndex(1);
        QVERIFY(clip->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>("shiftSettings")->isEnabled());
        auto* sigma = dialog.findChild<CShiftDoubleSpinBox*>("sigma");
        sigma->setValue(1.0);
        sigma->StepWith(1, true);
        sigma->StepWith(1, false);
        QVERIFY(std::fabs(sigma->value() - 2.1) < 1e-9);
        method->setCurrentIndex(2);
        std::vector<std::string> asked;
        int answer = lumivex::IDNO;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            asked.push_back(text);
            return answer;
        });
        dialog.OnOK();
        QVERIFY(!dialog.GetResultDocument());  // declined: no run
        method->setCurrentIndex(1);
        answer = lumivex::IDOK;
        dialog.OnOK();
        lumivex::SetMessageHandler({});
        QCOMPARE(asked.size(), std::size_t(2));  // the plain mean asks nothing more
        QVERIFY(QString::fromStdString(asked[0]).startsWith(QString::fromUtf8("加算平均(範囲外の値を除外)、中央値")));
        // The frames carry no time: nothing moves, and the run says so once.
        QCOMPARE(asked[1], std::string(kMetcalfNoBaseTime));
        auto* made = dialog.GetResultDocument();
        QVERIFY(made);
        QCOMPARE(QString::fromStdString(made->GetImage()->HistoryNode()->name()), QString("metcalf_stack"));
    }

    // The custom composite window: the script's names sorted, a missing
    // path empties the list on screen and keeps them; OK without a method
    // asks whether to discard the new image; with one, the new document
    // holds the mean of the three frames, the division recorded last.
    void customCompositWindow() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        for (int k = 0; k < 3; ++k) {
            Doc* doc = static_cast<Doc*>(factory.MakeDocument());
            doc->title = std::string(1, char('c' - k)) + ".fts";
            doc->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 6, 4, 1, 1.0, 0.0, 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) doc->image->SetPixelGrayRaw(x, y, float((x + k * y) % 5 + 3 * k), 0);
        }
        QTemporaryDir dir;
        const std::string script = (dir.path() + "/methods.py").toStdString();
        QFile file(QString::fromStdString(script));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        std::vector<std::string> asked;
        std::deque<int> answers;  // then Yes
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            asked.push_back(text);
            if (answers.empty()) return int(lumivex::IDYES);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        {
            CDlgBatchCustomComposit dialog(manager);
            dialog.Set(factory.docs[0].get(), factory.docs[0]->image, nullptr, nullptr, 0, 1);
            dialog.SetNewDocumentTitle("New8.fts");
            dialog.SetPreviewBKColor(0x102030);
            dialog.show();
            int loads = 0;
            dialog.SetScriptLoader([&](const std::string&) {
                ++loads;
                return std::vector<std::string>{"beta", "alpha"};
            });
            auto* methods = dialog.findChild<QComboBox*>("methods");
            QVERIFY(!methods->isEnabled());
            dialog.OnOK();  // no method: the new image is offered for discarding
            QCOMPARE(asked.size(), std::size_t(1));
            QVERIFY(!dialog.GetResultDocument());
            QCOMPARE(dialog.ImageSet().GetPreviewBKColor(), std::uint32_t(0x102030));  // handed over at OK

            dialog.OpenScript(script);
            QCOMPARE(methods->count(), 2);
            QCOMPARE(methods->itemText(0), QString("alpha"));
            QVERIFY(methods->isEnabled());
            dialog.OpenScript(script + ".missing");
            QCOMPARE(methods->count(), 0);
            QCOMPARE(dialog.MethodNames().size(), std::size_t(2));
            QCOMPARE(loads, 1);
            // The open button's file dialog takes a package folder, which
            // opening would otherwise enter.
            const QString package = dir.path() + "/methods_pkg";
            QVERIFY(QDir().mkpath(package));
            QFile init(package + "/__init__.py");
            QVERIFY(init.open(QIODevice::WriteOnly));
            init.close();
            QTimer::singleShot(0, &dialog, [&] {
                auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(chooser);
                chooser->setDirectory(dir.path());
                chooser->selectFile(package);
                QMetaObject::invokeMethod(chooser, "accept");
            });
            dialog.findChild<QPushButton*>("openScript")->click();
            QCOMPARE(dialog.findChild<QLineEdit*>("script")->text(), package);
            QCOMPARE(loads, 2);
            QCOMPARE(methods->count(), 2);
            dialog.OpenScript(script);
            methods->setCurrentIndex(1);
            QCOMPARE(dialog.MethodIndex(), 1);

            // A second press during the run stops it and asks at once;
            // answered No, the question comes once more after the run.
            const std::string discard = LoadString(IDS_ABORT_DISCARD);
            answers = {lumivex::IDNO, lumivex::IDNO};
            QTimer::singleShot(0, &dialog, [&] {
                // During the run the script can still be opened and the list
                // shows the checked frame being composited; the rest is off.
                QVERIFY(dialog.findChild<QPushButton*>("openScript")->isEnabled());
                QVERIFY(!methods->isEnabled());
                QVERIFY(!dialog.findChild<QPushButton*>("eval")->isEnabled());
                QTableWidget* list = dialog.List();
                QVERIFY(list->isEnabled());
                QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
                QCOMPARE(list->item(list->currentRow(), 0)->checkState(), Qt::Checked);
                dialog.OnOK();
            });
            dialog.OnOK();
            QCOMPARE(asked.size(), std::size_t(3));
            QCOMPARE(asked[1], discard);
            QCOMPARE(asked[2], discard);
            QVERIFY(dialog.GetResultDocument());  // kept
            QVERIFY(dialog.isVisible());
            // Yes during the run discards the new image and asks no more.
            QTimer::singleShot(0, &dialog, [&] { dialog.OnOK(); });
            dialog.OnOK();
            QCOMPARE(asked.size(), std::size_t(4));
            QVERIFY(!dialog.GetResultDocument());
            QVERIFY(dialog.isVisible());

            dialog.OnOK();
            QCOMPARE(asked.size(), std::size_t(4));
            auto* made = dialog.GetResultDocument();
            QVERIFY(made);
            // The image kept from the stopped run holds the title asked for.
            QCOMPARE(QString::fromStdString(made->GetTitle()), QString("New81.fts"));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    double sum = 0;
                    for (int k = 0; k < 3; ++k) sum += (x + k * y) % 5 + 3 * k;
                    QVERIFY(std::abs(made->GetImage()->GetPixelGrayRaw(x, y, 0) - sum / 3) < 1e-5);
                }
            QCOMPARE(QString::fromStdString(made->GetImage()->HistoryNode()->name()),
                     QString("arithmetic_calculation"));
        }
        lumivex::SetMessageHandler({});
        CQorDoc::SetDocumentFactory(nullptr);
    }

    // The custom composite window's list and sample pane: counts, check
    // toggling, the keyboard zoom taken before the list sees it, the pane
    // moving the left edge only, the placement saved as with the pane
    // shown, a zoom index out of range, the scroll position kept while it
    // fits, the evaluation with the script still usable, numeric sorting.
    void customCompositPane() {
        Fixture f;
        f.dialog.reset();
        const std::string section = kBatchCustomCompositSection;
        (void)CRegistry::Write(section, "DlgExtend", std::string("no"));
        (void)CRegistry::Write(section, "Magnitude", std::string("0"));
        {
            // Nothing open, nothing added.
            CDlgBatchCustomComposit dialog(f.manager);
            dialog.show();
            QCOMPARE(dialog.List()->rowCount(), 0);
            auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(lumivex::CQorDialog::IDOK));
            QVERIFY(ok);
            QVERIFY(!ok->isEnabled());
            QCOMPARE(dialog.findChild<QLabel*>("rows")->text(), QString::fromUtf8("[ 0枚 ]"));
            QCOMPARE(dialog.findChild<QLabel*>("checked")->text(), QString::fromUtf8("[ 0枚 ]"));
            QVERIFY(!dialog.findChild<QPushButton*>("pane")->isEnabled());
            QVERIFY(!dialog.SampleArea()->isEnabled());
        }
        for (int k = 0; k < 3; ++k) {
            Doc* doc = static_cast<Doc*>(f.factory.MakeDocument());
            doc->title = "d" + std::to_string(k) + ".fts";
            const int w = k < 2 ? 700 : 650, h = k < 2 ? 600 : 560;
            doc->image = std::make_shared<CZylImage>(f.manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) doc->image->SetPixelGrayRaw(x, y, float((x * (k + 1) + 3 * y) % 17), 0);
            (void)doc->image->SetLevel(0, 0, 16);
        }
        int panel = 0;
        {
            CDlgBatchCustomComposit dialog(f.manager);
            dialog.show();
            QTableWidget* list = dialog.List();
            auto* checked = dialog.findChild<QLabel*>("checked");
            auto* rows = dialog.findChild<QLabel*>("rows");
            QCOMPARE(list->rowCount(), 3);
            QCOMPARE(checked->text(), QString::fromUtf8("[ 3枚 ]"));
            QCOMPARE(list->item(0, 1)->text(), QString("-"));  // no mid-time
            list->item(1, 0)->setCheckState(Qt::Unchecked);
            QCOMPARE(rows->text(), QString::fromUtf8("[ 3枚 ]"));
            QCOMPARE(checked->text(), QString::fromUtf8("[ 2枚 ]"));
            // Two selected rows, one checked: both checked, then both off.
            list->clearSelection();
            list->selectionModel()->select(list->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list->selectionModel()->select(list->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            auto* toggle = dialog.findChild<QPushButton*>("checkAll");
            toggle->click();
            QCOMPARE(list->item(0, 0)->checkState(), Qt::Checked);
            QCOMPARE(list->item(1, 0)->checkState(), Qt::Checked);
            toggle->click();
            QCOMPARE(list->item(0, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(list->item(1, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(checked->text(), QString::fromUtf8("[ 1枚 ]"));
            list->item(0, 0)->setCheckState(Qt::Checked);
            list->item(1, 0)->setCheckState(Qt::Checked);
            // Two files added.
            dialog.ImageSet().SetFileChooser([&f](int, const std::string&, const std::string&) {
                return std::vector<std::string>{f.Path("frame0.fts").toStdString(), f.Path("frame1.fts").toStdString()};
            });
            dialog.OnAddFiles();
            QCOMPARE(rows->text(), QString::fromUtf8("[ 5枚 ]"));
            list->item(0, 0)->setCheckState(Qt::Unchecked);
            QCOMPARE(checked->text(), QString::fromUtf8("[ 4枚 ]"));

            // The pane: the left edge moves by its width, the right stays.
            auto* pane = dialog.findChild<QPushButton*>("pane");
            QVERIFY(!dialog.IsPaneShown());
            dialog.move(500, 40);  // room on the left
            const QRect hidden = dialog.frameGeometry();
            pane->click();
            QVERIFY(dialog.IsPaneShown());
            const QRect shown = dialog.frameGeometry();
            panel = shown.width() - hidden.width();
            QVERIFY(panel > dialog.SampleArea()->width());
            QCOMPARE(shown.left() + shown.width(), hidden.left() + hidden.width());

            // Zoom: 100% to 400% and back, CTRL+Up alone only swallowed,
            // the keys taken from the focused list.
            auto* zoom = dialog.findChild<QLabel*>("zoom");
            auto* zoomIn = dialog.findChild<QPushButton*>("zoomIn");
            auto* zoomOut = dialog.findChild<QPushButton*>("zoomOut");
            list->setFocus();
            list->setCurrentCell(2, 0);
            QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
            QCOMPARE(list->currentRow(), 2);
            QCOMPARE(zoom->text(), QString("100%"));
            QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
            QCOMPARE(zoom->text(), QString("200%"));
            QCOMPARE(list->currentRow(), 2);
            for (int k = 0; k < 3; ++k) QTest::keyClick(list, Qt::Key_Plus, Qt::ControlModifier);
            QCOMPARE(zoom->text(), QString("400%"));
            QVERIFY(!zoomIn->isEnabled());
            for (int k = 0; k < 4; ++k) zoomOut->click();
            QCOMPARE(zoom->text(), QString("100%"));
            QVERIFY(!zoomOut->isEnabled());
            QVERIFY(zoomIn->isEnabled());
            zoomIn->setFocus();
            for (int k = 0; k < 3; ++k) zoomIn->click();
            QVERIFY(!zoomIn->isEnabled());
            QVERIFY(zoomOut->hasFocus() || !QApplication::focusWidget());  // the focus handed on
            for (int k = 0; k < 3; ++k) zoomOut->click();

            // The scroll position stays while it lies within the new range,
            // else the new image is shown from its middle.
            auto rowOf = [&](const char* title) {
                for (int row = 0; row < list->rowCount(); ++row)
                    if (list->item(row, 0)->text().startsWith(title)) return row;
                return -1;
            };
            list->setCurrentCell(rowOf("d0"), 0);
            const int max0 = dialog.Sample().ScrollMax(false);
            QVERIFY(max0 > 40);
            dialog.OnScroll(false, lumivex::kScrollThumbTrack, max0 - 5);
            list->setCurrentCell(rowOf("d1"), 0);
            QCOMPARE(dialog.Sample().PosX(), max0 - 5);
            list->setCurrentCell(rowOf("d2"), 0);
            const int max2 = dialog.Sample().ScrollMax(false);
            QVERIFY(max2 >= 0 && max2 < max0 - 5);
            QVERIFY(std::abs(dialog.Sample().PosX() - max2 / 2) <= 1);

            // The evaluation: everything but the script is off, OK reads
            // "中断"; stopped after the first frame, the list keeps its values.
            auto* eval = dialog.findChild<QPushButton*>("eval");
            auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(lumivex::CQorDialog::IDOK));
            bool seen = false;
            QTimer::singleShot(0, &dialog, [&] {
                seen = true;
                QVERIFY(!list->isEnabled());
                QVERIFY(!dialog.findChild<QComboBox*>("methods")->isEnabled());
                QVERIFY(dialog.findChild<QPushButton*>("openScript")->isEnabled());
                QVERIFY(!pane->isEnabled());
                QCOMPARE(ok->text(), QString::fromUtf8("中断"));
                QCOMPARE(eval->text(), QString::fromUtf8("計算中止(&V)"));
                QVERIFY(eval->isEnabled());
                eval->click();
            });
            eval->click();
            QVERIFY(seen);
            bool changed = false;
            for (int row = 0; row < list->rowCount(); ++row) {
                QCOMPARE(list->item(row, 2)->text(), QString("0.00000"));
                changed = changed || dialog.ImageSet().GetAt(row).dEval != 0;
            }
            QVERIFY(changed);
            QVERIFY(list->isEnabled());
            QCOMPARE(ok->text(), QString("OK"));
            QCOMPARE(eval->text(), QString::fromUtf8("評価値計算(&V)"));
            eval->click();
            std::vector<double> values;
            for (int row = 0; row < list->rowCount(); ++row) {
                const double value = dialog.ImageSet().GetAt(list->item(row, 0)->data(Qt::UserRole + 1).toInt()).dEval;
                QCOMPARE(list->item(row, 2)->text(), QString::asprintf("%.5f", value));
            }
            // Sorting the evaluation column compares the values, not the texts.
            list->item(0, 2)->setText("10.00000");
            list->item(1, 2)->setText("9.00000");
            list->item(2, 2)->setText("-1.00000");
            list->item(3, 2)->setText("100.00000");
            list->item(4, 2)->setText("2.50000");
            list->horizontalHeader()->sectionClicked(2);
            for (int row = 0; row < list->rowCount(); ++row) values.push_back(list->item(row, 2)->text().toDouble());
            QVERIFY(std::is_sorted(values.begin(), values.end()) || std::is_sorted(values.rbegin(), values.rend()));
            list->horizontalHeader()->sectionClicked(2);  // the shared flag as it was

            // Saved with the pane hidden: left and top as with it shown.
            pane->click();
            const QRect g = dialog.geometry();
            dialog.hide();
            std::string position;
            CRegistry::Read(section, "Position", "", position);
            int left = 0, top = 0, width = 0;
            QCOMPARE(std::sscanf(position.c_str(), "%d,%d,%d", &left, &top, &width), 3);
            QCOMPARE(left, g.left() - panel);
            QCOMPARE(top, g.top());
            QCOMPARE(width, g.width() - panel);
        }
        // A zoom index beyond the four opens at the last.
        (void)CRegistry::Write(section, "DlgExtend", std::string("yes"));
        (void)CRegistry::Write(section, "Magnitude", std::string("7"));
        {
            CDlgBatchCustomComposit dialog(f.manager);
            dialog.show();
            QCOMPARE(dialog.findChild<QLabel*>("zoom")->text(), QString("400%"));
            QVERIFY(!dialog.findChild<QPushButton*>("zoomIn")->isEnabled());
            QVERIFY(dialog.findChild<QPushButton*>("zoomOut")->isEnabled());
        }
        (void)CRegistry::Write(section, "DlgExtend", std::string("no"));
        (void)CRegistry::Write(section, "Magnitude", std::string("0"));
    }

    // The reference-point window: the active image's row cannot be removed,
    // another can; OK traces the star into the images left in the list.
    void positionWindow() {
        Factory factory;
        CQorDoc::SetDocumentFactory(&factory);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        for (int k = 0; k < 3; ++k) {
            Doc* doc = static_cast<Doc*>(factory.MakeDocument());
            doc->title = "p" + std::to_string(k) + ".fts";
            doc->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 40, 30, 1, 1.0, 0.0, 1);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    const double dx = x - (10.0 + 3 * k), dy = y - (12.0 + 2 * k);
                    doc->image->SetPixelGrayRaw(x, y, float(6 + 300 * std::exp(-(dx * dx + dy * dy) / 3.0)), 0);
                }
            (void)doc->image->SetLevel(0, 0, 306);
        }
        factory.docs[0]->image->SetStdPt(0, CfPoint(10, 12));
        {
            CDlgBatchPosition dialog(manager);
            dialog.Set(factory.docs[0].get(), factory.docs[0]->image, nullptr, nullptr, 0, 1);
            dialog.show();
            QCOMPARE(dialog.List()->count(), 3);
            QCOMPARE(dialog.findChild<QLabel*>("count")->text(), QString::fromUtf8("[ 3枚 ]"));
            auto* remove = dialog.findChild<QPushButton*>("remove");
            dialog.List()->setCurrentRow(0);
            QVERIFY(!remove->isEnabled());
            dialog.List()->setCurrentRow(2);
            QVERIFY(remove->isEnabled());
            dialog.OnRemove();
            QCOMPARE(dialog.List()->count(), 2);
            QVERIFY(dialog.findChild<QPushButton*>("add")->isEnabled());
            dialog.findChild<QSpinBox*>("range")->setValue(16);
            dialog.OnOK();
            const CfPoint p = factory.docs[1]->image->GetStdPt(0);
            QVERIFY2(std::fabs(p.fx - 13) < 0.15 && std::fabs(p.fy - 14) < 0.15,
                     qPrintable(QString("%1 %2").arg(p.fx).arg(p.fy)));
            QCOMPARE(factory.docs[2]->image->GetStdPtNum(), 0);  // taken out of the list
            QVERIFY(!dialog.isVisible());
        }
        CQorDoc::SetDocumentFactory(nullptr);
    }

    // The preview draws into the host's working document, also while the
    // user has activated another image window (here a listed frame, as
    // every open window but the working one is): that frame keeps its
    // pixels, so the stack reads it as it is, and closing leaves every
    // document as it was, pixels, levels, history and title.
    void previewLeavesTheFramesTheStackReads() {
        std::vector<float> stacked;
        for (const bool activated : {false, true}) {
            Fixture f;
            f.dialog->hide();
            dcmtest::FakeMain main;
            CImageSet files(f.manager);
            std::vector<Doc*> docs;
            for (const char* title : {"a.fts", "New.fts", "user.fts"}) {
                files.AddFile(f.Path(QString("frame%1.fts").arg(docs.size())).toStdString());
                Doc* doc = static_cast<Doc*>(f.factory.MakeDocument());
                doc->title = title;
                doc->image =
                    std::shared_ptr<CZylImage>(files.GetImage(int(docs.size()), 0, nullptr, nullptr, 0)->Clone());
                (void)doc->image->SetLevel(0, 20.0 + double(docs.size()), 900.0);
                docs.push_back(doc);
            }
            Doc* work = docs[1];
            if (activated) main.previewTarget = docs[2];
            struct Before {
                std::unique_ptr<CZylImage> image;
                std::string title;
                std::string history;
            };
            auto history = [](const CZylImage& image) {
                const auto node = image.HistoryNode();
                return node ? node->name() : std::string();
            };
            std::vector<Before> before;
            for (Doc* doc : docs) before.push_back({doc->image->Clone(), doc->title, history(*doc->image)});
            auto same = [](const CZylImage& a, const CZylImage& b) {
                for (int y = 0; y < a.GetHeight(); ++y)
                    for (int x = 0; x < a.GetWidth(); ++x)
                        if (a.GetPixelGrayRaw(x, y, 0) != b.GetPixelGrayRaw(x, y, 0)) return false;
                return a.GetLevelMin(0) == b.GetLevelMin(0) && a.GetLevelMax(0) == b.GetLevelMax(0);
            };

            CDlgBatchStack dialog(f.manager);
            dialog.Set(work, work->image, nullptr, nullptr, 0, 1);
            dialog.show();
            QCOMPARE(dialog.GetWorkDocument(), static_cast<CLumivexDocInterface*>(work));
            dialog.findChild<QRadioButton*>("display1")->click();
            QVERIFY(!same(*work->image, *before[1].image));
            QVERIFY(work->title.find("加算平均") != std::string::npos);
            for (const std::size_t frame : {std::size_t(0), std::size_t(2)}) {
                QVERIFY2(same(*docs[frame]->image, *before[frame].image), docs[frame]->title.c_str());
                QCOMPARE(docs[frame]->title, before[frame].title);
            }

            // The stack of the two frames is the same whichever window is
            // active.
            lumivex::SetMessageHandler([](const std::string&, unsigned) { return lumivex::IDOK; });
            dialog.findChild<QComboBox*>("method")->setCurrentIndex(1);
            dialog.OnRunComposit();
            QCOMPARE(int(dialog.GetResultCount()), 1);
            const auto result = static_cast<CLumivexDocInterface*>(dialog.GetResultDoc(0))->GetImage();
            QVERIFY(result);
            std::vector<float> pixels;
            for (int y = 0; y < result->GetHeight(); ++y)
                for (int x = 0; x < result->GetWidth(); ++x) pixels.push_back(result->GetPixelGrayRaw(x, y, 0));
            if (activated)
                QVERIFY(pixels == stacked);
            else
                stacked = pixels;

            dialog.OnCancel();
            lumivex::SetMessageHandler({});
            QVERIFY(!dialog.isVisible());
            for (std::size_t i = 0; i < docs.size(); ++i) {
                QVERIFY2(same(*docs[i]->image, *before[i].image), docs[i]->title.c_str());
                QCOMPARE(docs[i]->title, before[i].title);
                QCOMPARE(history(*docs[i]->image), before[i].history);
            }
            QVERIFY(!before[1].history.empty());
        }
    }

    void closeIgnoredWhileRunning() {
        Fixture f;
        f.AddFrames();
        QVERIFY(f.dialog->RunState().Begin(kRunAlign));
        f.dialog->OnCancel();  // no question while busy
        f.dialog->close();
        QVERIFY(f.dialog->isVisible());
        f.dialog->RunState().End(kRunAlign);

        // Idle, Close asks: Cancel keeps the dialog, OK ends it and marks
        // the alignment's run point as left.
        std::vector<std::string> asked;
        int answer = lumivex::IDCANCEL;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            asked.push_back(text);
            return answer;
        });
        f.dialog->OnCancel();
        QVERIFY(f.dialog->isVisible());
        answer = lumivex::IDOK;
        f.dialog->OnCancel();
        lumivex::SetMessageHandler({});
        QCOMPARE(asked.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(asked[0]), QString::fromUtf8("コンポジットを終了します。"));
        QVERIFY(!f.dialog->isVisible());
        int runPoint = 0;
        CRegistry::Read("PrcStarAlign", "RunPoint", 0, &runPoint, 1);
        QCOMPARE(runPoint, -1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDlgBatchStackTests>(argc, argv, "qordbt-dlg"); }

#include "test_qt_dlg_batch_stack.moc"
