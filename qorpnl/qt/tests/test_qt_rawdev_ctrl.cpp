// The RAW-development control bar on the offscreen platform: its values
// load from and store into the frame's records, the kind and method combos
// and the edits follow their rules, a run started from its button lists the
// stacked result, and a result goes to a new file, an image window or the
// image-adjustment panel, or is deleted with its files.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CaptionFit.h"
#include "QtTestMain.h"
#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/VmManager.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorpnl/qt/RawDevCtrl.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        static QTemporaryDir swap;
        c->vm_drive = swap.path().toStdString();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

// A small 16-bit FITS frame whose pixels lie on every other frame's.
void WriteFits(const std::string& file, int offset) {
    std::string header;
    for (const char* card :
         {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
          "NAXIS1  =                    8", "NAXIS2  =                    6", "END"})
        header += std::string(card) + std::string(80 - std::strlen(card), ' ');
    header.resize(2880, ' ');
    std::string data;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) data += {char(0), char(x + 10 * y + offset)};
    data.resize(2880, '\0');
    std::ofstream(file, std::ios::binary) << header << data;
}

// The composite values the tests set, removed again at the end.
const char* const kValues[] = {"RawDevComposit_PosAlign", "RawDevComposit_Method", "RawDevDispose_Hot",
                               "RawDevDispose_LevelMethod"};

void Forget() {
    for (const char* v : kValues) (void)CRegistry::DeleteValue(RawDevSettings::kSection, v);
    for (int i = 0; i < 3; ++i)
        (void)CRegistry::DeleteValue(RawDevCtrlModel::kSection, "DisposeTypeSelect" + std::to_string(i));
}

// A frame with its bar, settings read from the store as written first.
struct Panel {
    explicit Panel(const std::filesystem::path& dir) : bar(new CDlgPanelRawDevCtrl()), frame(Manager(), bar) {
        std::filesystem::create_directories(dir / "out");
        (void)frame.SetDataFolder((dir / "data").string() + "/");
        frame.compositFolder = [dir] { return (dir / "out").string() + "/"; };
        frame.inform = [](const std::string&) {};
        frame.askYesNo = [](const std::string&) { return true; };
        bar->warn = [this](const std::string& t) { warned.push_back(t); };
        frame.resize(1300, 1000);
        frame.show();
    }
    template <class T>
    T* Get(int id) {
        return qobject_cast<T*>(bar->Control(id));
    }
    CDlgPanelRawDevCtrl* bar;
    CPanelRawDevFrame frame;
    std::vector<std::string> warned;
};

}  // namespace

class RawDevCtrlTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Forget(); }

    // Every caption of the bar fits its control in the installed fonts, in
    // each kind's set of controls.
    void EveryCaptionFits() {
        QTemporaryDir dir;
        Panel p(dir.path().toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&p.frame));
        const QStringList cut = lumivex::test::CutCaptions(p.bar);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    void LoadsKindMethodAndValues() {
        QTemporaryDir tmp;
        struct Case {
            int posAlign, method;
            int kind;  // combo row, -1 none
            int methods;
            bool autoAlign;
            bool threshold;  // the threshold group shows, not the count
        } cases[] = {
            {1, 2, 0, 6, true, true},    // normal, star alignment
            {0, 4, 0, 6, false, true},   // normal, σ clipping
            {0, 7, 1, 2, false, false},  // lighten, hyper even-odd
            {3, 5, 2, 6, true, true},    // moving object with star alignment
            {2, 0, 2, 6, false, true},   // moving object alone
            {0, 9, -1, 0, false, true},  // matches no kind
        };
        for (const Case& c : cases) {
            QVERIFY(
                CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", c.posAlign, CRegistry::TYPE_INT));
            QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_Method", c.method, CRegistry::TYPE_INT));
            Panel p(tmp.path().toStdString());
            const QString what = QString("%1/%2").arg(c.posAlign).arg(c.method);
            QVERIFY2(p.Get<QComboBox>(2122)->currentIndex() == c.kind, qPrintable(what));
            QVERIFY2(p.Get<QComboBox>(2125)->count() == c.methods, qPrintable(what));
            QVERIFY2(p.Get<QCheckBox>(2135)->isChecked() == c.autoAlign, qPrintable(what));
            QVERIFY2(p.bar->Control(2127)->isVisibleTo(p.bar) == c.threshold, qPrintable(what));
            QVERIFY2(p.bar->Control(2131)->isVisibleTo(p.bar) == !c.threshold, qPrintable(what));
            // The moving-object settings only for that kind.
            QVERIFY2(p.bar->Control(2123)->isEnabled() == (c.kind == 2), qPrintable(what));
            if (c.kind >= 0) {
                const auto& methods = RawDevCtrlModel::Table()[std::size_t(c.kind)].methods;
                const int position = int(std::find(methods.begin(), methods.end(), c.method) - methods.begin());
                QVERIFY2(p.Get<QComboBox>(2125)->currentIndex() == position, qPrintable(what));
            }
        }
        // The lighten kind lists method 6 as "通常".
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_Method", 6, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 0, CRegistry::TYPE_INT));
        Panel p(tmp.path().toStdString());
        QCOMPARE(p.Get<QComboBox>(2125)->itemText(0), QString::fromUtf8("通常"));
        QCOMPARE(p.Get<QComboBox>(2125)->itemText(1), QString::fromUtf8("比較明(ハイパーイーブンオッド)"));
    }

    void EditsClampAndTellTheFrame() {
        QTemporaryDir tmp;
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevDispose_Hot", 0.5));
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevDispose_LevelMethod", 1, CRegistry::TYPE_INT));
        Panel p(tmp.path().toStdString());
        QCOMPARE(p.Get<QSlider>(2103)->value(), 50);
        // Level method 1 shows the level check off.
        QVERIFY(!p.Get<QCheckBox>(2113)->isChecked());
        p.frame.Commands().SetDevelopPending(false);
        // 1.5 typed into the hot edit: 1.0 with the slider at 100, and the
        // developed frames are discarded.
        QLineEdit* hot = p.Get<QLineEdit>(2104);
        hot->clear();
        QTest::keyClicks(hot, "1.5");
        QCOMPARE(p.bar->Model().values.hot, 1.0);
        QCOMPARE(p.Get<QSlider>(2103)->value(), 100);
        QVERIFY(p.frame.DevelopPending());
        // The spin button steps by 0.01 and stays in range.
        p.frame.Commands().SetDevelopPending(false);
        auto* spin = qobject_cast<QAbstractSpinBox*>(p.bar->Control(2105));
        spin->stepBy(1);
        QCOMPARE(p.bar->Model().values.hot, 1.0);
        QVERIFY(!p.frame.DevelopPending());  // no change, no discarding
        spin->stepBy(-3);
        QCOMPARE(p.Get<QSlider>(2103)->value(), 97);
        QVERIFY(p.frame.DevelopPending());
        // Storing writes the values into the frame's records; the level check
        // stores 0 or 2.
        p.Get<QCheckBox>(2113)->click();
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().defaultImgInfo.devParam.nLevelMethod, 2);
        QVERIFY(std::abs(p.frame.Settings().defaultImgInfo.devParam.dHot - 0.97) < 1e-9);
        p.Get<QCheckBox>(2113)->click();
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().defaultImgInfo.devParam.nLevelMethod, 0);
        // The lighten count: at most the checked lights minus one, never
        // below one.
        std::vector<std::string> lights;
        for (int i = 0; i < 4; ++i) {
            lights.push_back(tmp.filePath(QString("C%1.fits").arg(i)).toStdString());
            WriteFits(lights.back(), i);
        }
        p.frame.AddFile(lights);
        p.Get<QComboBox>(2122)->setCurrentIndex(1);
        p.Get<QComboBox>(2125)->setCurrentIndex(0);
        QVERIFY(p.bar->Control(2131)->isEnabled());
        QLineEdit* count = p.Get<QLineEdit>(2131);
        count->setText("9");
        emit count->editingFinished();
        QCOMPARE(p.bar->Model().values.addCount, 3);
        count->setText("0");
        emit count->editingFinished();
        QCOMPARE(p.bar->Model().values.addCount, 1);
        // Stored straight after typing (the composite settings store first):
        // the same limits.
        p.bar->cmpSettingsDialog = [](QWidget*) { return false; };
        count->setText("7");
        p.Get<QPushButton>(2144)->click();
        QCOMPARE(p.frame.Settings().compositInfo.param.nBrighterAddCount, 3);
        p.Get<QComboBox>(2122)->setCurrentIndex(0);
        p.Get<QComboBox>(2125)->setCurrentIndex(4);
        p.Get<QLineEdit>(2127)->setText("50");
        p.Get<QPushButton>(2144)->click();
        QCOMPARE(p.frame.Settings().compositInfo.param.dAvrSigmaClipping, 10.0);
    }

    void MethodSevenClearsTheAlignment() {
        QTemporaryDir tmp;
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 1, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_Method", 2, CRegistry::TYPE_INT));
        Panel p(tmp.path().toStdString());
        QVERIFY(p.Get<QCheckBox>(2135)->isChecked());
        QComboBox* method = p.Get<QComboBox>(2125);
        // Among methods 0 to 5 nothing is discarded.
        p.frame.Commands().SetDevelopPending(false);
        method->setCurrentIndex(4);
        QCOMPARE(p.frame.Settings().compositInfo.param.nMethod, 4);
        QVERIFY(p.bar->Control(2127)->isEnabled());  // σ threshold
        method->setCurrentIndex(0);
        QVERIFY(!p.frame.DevelopPending());
        QVERIFY(!p.bar->Control(2127)->isEnabled());
        // The lighten kind's hyper even-odd: alignment cleared, frames
        // discarded.
        p.Get<QComboBox>(2122)->setCurrentIndex(1);
        method->setCurrentIndex(1);
        QCOMPARE(p.frame.Settings().compositInfo.param.nMethod, 7);
        QVERIFY(!p.Get<QCheckBox>(2135)->isChecked());
        QVERIFY(!p.bar->Control(2136)->isEnabled());
        QVERIFY(p.frame.DevelopPending());
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().compositInfo.param.nPosAlign, 0);
        // The moving-object kind with automatic alignment stores mode 3.
        p.Get<QComboBox>(2122)->setCurrentIndex(2);
        p.Get<QCheckBox>(2135)->click();
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().compositInfo.param.nPosAlign, 3);
        p.Get<QCheckBox>(2135)->click();
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().compositInfo.param.nPosAlign, 2);
        // The remembered method positions are written as the frame closes.
        p.bar->Finish();
        int lighten = -1;
        QVERIFY(CRegistry::Read(RawDevCtrlModel::kSection, "DisposeTypeSelect1", 0, &lighten, CRegistry::TYPE_INT));
        QCOMPARE(lighten, 1);
    }

    void SettingsDialogsThroughTheirHooks() {
        QTemporaryDir tmp;
        Panel p(tmp.path().toStdString());
        // Without a dialog the buttons do nothing.
        p.frame.Commands().SetDevelopPending(false);
        p.Get<QPushButton>(2118)->click();
        QVERIFY(!p.frame.DevelopPending());
        // A dialog refused changes nothing; one accepted is read back and the
        // developed frames are discarded.
        bool accept = false;
        int opened = 0;
        p.bar->devSettingsDialog = [&](QWidget* parent) {
            ++opened;
            if (accept) p.frame.Settings().defaultImgInfo.devParam.dHot = 0.25;
            return parent == p.bar && accept;
        };
        p.Get<QPushButton>(2118)->click();
        QCOMPARE(opened, 1);
        QVERIFY(!p.frame.DevelopPending());
        accept = true;
        const int slider = p.Get<QSlider>(2103)->value();
        p.Get<QPushButton>(2118)->click();
        QVERIFY(p.frame.DevelopPending());
        QCOMPARE(p.frame.Settings().defaultImgInfo.devParam.dHot, 0.25);
        // The bar's own values are what it stores afterwards.
        QCOMPARE(p.Get<QSlider>(2103)->value(), slider);
        p.bar->StoreParameters();
        QCOMPARE(p.frame.Settings().defaultImgInfo.devParam.dHot, slider / 100.0);
        // The composite dialog sees the bar's values stored first.
        p.Get<QCheckBox>(2138)->setChecked(!p.Get<QCheckBox>(2138)->isChecked());
        const int cropping = p.Get<QCheckBox>(2138)->isChecked();
        int seen = -1;
        p.bar->cmpSettingsDialog = [&](QWidget*) {
            seen = p.frame.Settings().compositInfo.param.bCropping;
            return false;
        };
        p.Get<QPushButton>(2144)->click();
        QCOMPARE(seen, cropping);
    }

    void HostMakesTheBarAndItsHandOver() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_Method", 2, CRegistry::TYPE_INT));
        QMainWindow window;
        auto* central = new QWidget;
        window.setCentralWidget(central);
        window.resize(1300, 1000);
        CPanelWnd host(central);
        QVERIFY(host.Create(Manager(), tmp.path().toStdString() + "/"));
        auto* frame = qobject_cast<CPanelRawDevFrame*>(host.RawDevFrame());
        QVERIFY(frame && frame->RawDevCtrl());
        QCOMPARE(frame->Ctrl(), static_cast<CDlgPanelCtrlBase*>(frame->RawDevCtrl()));
        // "画像調整パネルに戻る" switches the host to the image-adjustment panel.
        window.show();
        host.OnPanelChange(kRawDevPanel, nullptr);
        host.show();
        QCOMPARE(host.GetVisiblePanel(), int(kRawDevPanel));
        QVERIFY(frame->RawDevCtrl()->Control(2152)->isEnabled());
        qobject_cast<QPushButton*>(frame->RawDevCtrl()->Control(2152))->click();
        QCOMPARE(host.GetVisiblePanel(), int(kProcPanel));

        // A stack sent to the image-adjustment panel, adjusted there, then
        // saved and edited in an image window: what either hands over lists
        // the adjustment on the stacking step with its three frames, and no
        // step, nor a step's stand-in file, names the result's file, which
        // goes with the working folder; a save writes one history block and
        // no card of it names that file.
        std::filesystem::create_directories(dir / "out");
        frame->compositFolder = [dir] { return (dir / "out").string() + "/"; };
        frame->inform = [](const std::string&) {};
        frame->askYesNo = [](const std::string&) { return true; };
        host.OnPanelChange(kRawDevPanel, nullptr);
        std::vector<std::string> lights;
        for (int i = 0; i < 3; ++i) {
            lights.push_back((dir / ("L" + std::to_string(i) + ".fits")).string());
            WriteFits(lights.back(), 0);
        }
        frame->AddFile(lights);
        CDlgPanelRawDevCtrl* bar = frame->RawDevCtrl();
        qobject_cast<QPushButton*>(bar->Control(2145))->click();
        QCOMPARE(bar->ResultCount(), 1);
        const std::string result = bar->ResultPath(0);
        const std::string resultName = std::filesystem::path(result).filename().string();
        auto* proc = qobject_cast<CPanelProcFrame*>(host.ProcFrame());
        QVERIFY(proc);
        struct Handed {
            std::string head;
            bool stacked = false;  // a stacking step under the head
            std::size_t frames = 0;
            bool namesResult = false;
            std::size_t blocks = 0;
            bool cardNamesResult = false;
        };
        std::vector<Handed> handed;
        const auto take = [&](const CZylImage& image) {
            Handed h;
            const auto names = [&](const std::filesystem::path& file) {
                return lumivex::history_paths_equal(file, result);
            };
            const auto head = image.HistoryNode();
            h.head = head ? head->name() : std::string();
            lumivex::visit_history_nodes(head, [&](const lumivex::ImageHistoryNode::Ptr& node) {
                h.stacked = h.stacked || (node != head && node->name() == "easy_stacking");
                if (const auto open = node->asOpenImageNode()) {
                    if (names(open->input_file()))
                        h.namesResult = true;
                    else
                        ++h.frames;
                }
            });
            return h;
        };
        int saves = 0, edits = 0;
        proc->saveImage = [&](const CZylImage* image) {
            Handed h = take(*image);
            // Saved as the document saves it, then its header's blocks.
            const std::unique_ptr<CZylImage> copy = image->Clone();
            const std::string saved = (dir / "saved.fits").string();
            if (copy && CZylImageIO::WriteImageFile(copy.get(), saved, 0) == 1) {
                std::ifstream in(saved, std::ios::binary);
                std::vector<std::string> cards;
                for (std::string card(80, ' '); in.read(card.data(), 80);) {
                    cards.push_back(card);
                    if (card.compare(0, 8, "END     ") == 0) break;
                    h.cardNamesResult = h.cardNamesResult || card.find(resultName) != std::string::npos;
                }
                lumivex::FITSHistoryParser parser(lumivex::FITSHistoryParser::FITS_CARD);
                if (parser.parse(cards)) h.blocks = parser.history_ids().size();
            }
            handed.push_back(h);
            return ++saves, 0;
        };
        proc->editImage = [&](const CZylImage* image, const std::shared_ptr<CZylImage>*) {
            handed.push_back(take(*image));
            return ++edits, 0;
        };
        qobject_cast<QPushButton*>(bar->Control(2151))->click();
        QCOMPARE(host.GetVisiblePanel(), int(kProcPanel));
        QVERIFY(proc->SourceImage() && proc->SourceImage()->GetWidth() == 8);
        auto* highlights = qobject_cast<QLineEdit*>(proc->ProcCtrl()->Control(2236));
        highlights->selectAll();
        QTest::keyClicks(highlights, "0.8");
        QTRY_COMPARE_WITH_TIMEOUT(proc->Model().ProcessingCount(), std::int64_t(0), 60000);
        QVERIFY(proc->Proc(41, nullptr, nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(saves, 1, 60000);
        QVERIFY(proc->Proc(42, nullptr, nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(edits, 1, 60000);
        QCOMPARE(handed.size(), std::size_t(2));
        for (const Handed& h : handed) {
            QCOMPARE(h.head, std::string("easy_adjustment"));
            QVERIFY(h.stacked);
            QCOMPARE(h.frames, std::size_t(3));
            QVERIFY(!h.namesResult);
        }
        QCOMPARE(handed[0].blocks, std::size_t(1));
        QVERIFY(!handed[0].cardNamesResult);
    }

    void HostBarOpensTheFourSettingsDialogs() {
        QTemporaryDir tmp;
        QMainWindow window;
        auto* central = new QWidget;
        window.setCentralWidget(central);
        window.resize(1300, 1000);
        CPanelWnd host(central);
        QVERIFY(host.Create(Manager(), tmp.path().toStdString() + "/"));
        window.show();
        host.OnPanelChange(kRawDevPanel, nullptr);
        host.show();
        CDlgPanelRawDevCtrl* bar = qobject_cast<CPanelRawDevFrame*>(host.RawDevFrame())->RawDevCtrl();
        auto get = [bar](int id) { return qobject_cast<QAbstractButton*>(bar->Control(id)); };
        // The buttons that are greyed until their option applies: the
        // auto-stretch settings need colour adjustment and auto stretch, the
        // moving-object settings its kind.
        for (int id : {2115, 2116})
            if (!get(id)->isChecked()) get(id)->click();
        qobject_cast<QComboBox*>(bar->Control(2122))->setCurrentIndex(2);
        const struct {
            int button;
            const char* title;
        } cases[] = {{2117, "オートストレッチ設定"},
                     {2118, "前処理・詳細設定"},
                     {2123, "メトカーフ設定"},
                     {2144, "コンポジット・詳細設定"}};
        for (const auto& c : cases) {
            QVERIFY2(get(c.button)->isEnabled(), c.title);
            // The dialog the button runs modally, seen and cancelled.
            QString title;
            QWidget* parent = nullptr;
            QObject guard;
            QTimer::singleShot(0, &guard, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal) return;
                title = modal->windowTitle();
                parent = modal->parentWidget();
                modal->close();
            });
            get(c.button)->click();
            QCOMPARE(title, QString::fromUtf8(c.title));
            QCOMPARE(parent, static_cast<QWidget*>(bar));
            QVERIFY(!QApplication::activeModalWidget());
        }
    }

    void RunListsAndHandsOverTheResult() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_Method", 2, CRegistry::TYPE_INT));
        Panel p(dir);
        std::vector<const CZylImage*> saved, edited;
        std::vector<std::pair<int, PanelChangeProc>> changes;
        // What each handed-over image's history holds: its newest step, the
        // frames that step names, and whether any step names the result's
        // file (the panel's working folder goes at the end of the run).
        struct Handed {
            std::string head;
            std::size_t frames = 0;
            bool namesResult = false;
        };
        std::vector<Handed> histories;
        const auto handed = [&](const CZylImage& image) {
            Handed h;
            const auto head = image.HistoryNode();
            h.head = head ? head->name() : std::string();
            lumivex::visit_history_nodes(head, [&](const lumivex::ImageHistoryNode::Ptr& node) {
                const auto open = node->asOpenImageNode();
                if (!open) return;
                if (lumivex::history_paths_equal(open->input_file(), p.bar->ResultPath(0)))
                    h.namesResult = true;
                else
                    ++h.frames;
            });
            histories.push_back(h);
        };
        int size = 0;
        p.frame.saveImage = [&](const CZylImage* image) {
            saved.push_back(image);
            size = image->GetWidth() * 100 + image->GetHeight();
            handed(*image);
            return 0;
        };
        p.frame.editImage = [&](const CZylImage* image, const std::shared_ptr<CZylImage>* target) {
            edited.push_back(target ? nullptr : image);
            handed(*image);
            return 0;
        };
        p.frame.panelChange = [&](int mode, const void* record) {
            changes.emplace_back(mode, record ? *static_cast<const PanelChangeProc*>(record) : PanelChangeProc{});
        };
        // No light: the run buttons work but there is nothing to list.
        std::vector<std::string> lights;
        for (int i = 0; i < 3; ++i) {
            lights.push_back((dir / ("L" + std::to_string(i) + ".fits")).string());
            WriteFits(lights.back(), 0);
        }
        p.frame.AddFile(lights);
        QVERIFY(p.bar->Control(2145)->isEnabled());
        QVERIFY(!p.bar->Control(2149)->isEnabled());
        // "前処理実行" develops only: nothing listed, and the run point is
        // left alone.
        QVERIFY(p.frame.DevelopPending());
        QVERIFY(CRegistry::Write(RawDevCtrlModel::kRunPointSection, "RunPoint", 5, CRegistry::TYPE_INT));
        p.Get<QPushButton>(2119)->click();
        QVERIFY(!p.frame.DevelopPending());
        QCOMPARE(p.frame.Engine().GetCount(0), std::int64_t(3));
        QCOMPARE(p.bar->ResultCount(), 0);
        int runPoint = 0;
        QVERIFY(CRegistry::Read(RawDevCtrlModel::kRunPointSection, "RunPoint", 0, &runPoint, CRegistry::TYPE_INT));
        QCOMPARE(runPoint, 5);
        p.Get<QPushButton>(2145)->click();
        QVERIFY(!p.bar->Busy());
        QCOMPARE(p.bar->ResultCount(), 1);
        QCOMPARE(p.Get<QListWidget>(2147)->count(), 1);
        QVERIFY(CRegistry::Read(RawDevCtrlModel::kRunPointSection, "RunPoint", 0, &runPoint, CRegistry::TYPE_INT));
        QCOMPARE(runPoint, 1);
        const std::string result = p.bar->ResultPath(0);
        QVERIFY(std::filesystem::exists(result));
        int listed = 0;
        QVERIFY(p.frame.Proc(RawDevFrameCommands::kCountResults, nullptr, &listed));
        QCOMPARE(listed, 1);
        // The new result is selected: its bitmap in the views and the
        // hand-over buttons enabled.
        const CPanelMemoryDIB* bitmap = p.bar->ResultBitmap(0);
        QVERIFY(bitmap && !bitmap->IsEmpty());
        QCOMPARE(bitmap->GetWidth(), 8);
        QVERIFY(!p.frame.ProcessedView()->IsEmptyImage());
        for (int id : {2149, 2150, 2151}) QVERIFY(p.bar->Control(id)->isEnabled());
        // Save under a new name and edit in an image window get the result.
        p.Get<QPushButton>(2149)->click();
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(size, 806);
        p.Get<QPushButton>(2150)->click();
        QCOMPARE(edited.size(), std::size_t(1));
        QVERIFY(edited[0] != nullptr);  // a new image window
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes[0].first, int(kNoPanel));
        // Both hand the stacking step with its three frames, not an opening
        // of the result's file.
        QCOMPARE(histories.size(), std::size_t(2));
        for (const Handed& h : histories) {
            QCOMPARE(h.head, std::string("easy_stacking"));
            QCOMPARE(h.frames, std::size_t(3));
            QVERIFY(!h.namesResult);
        }
        QVERIFY(CRegistry::Read(RawDevCtrlModel::kRunPointSection, "RunPoint", 0, &runPoint, CRegistry::TYPE_INT));
        QCOMPARE(runPoint, -1);
        // The image-adjustment panel opens the result's file; back to it
        // keeps its image.
        p.Get<QPushButton>(2151)->click();
        QCOMPARE(changes.size(), std::size_t(2));
        QCOMPARE(changes[1].first, int(kProcPanel));
        QCOMPARE(changes[1].second.nSource, 0);
        QCOMPARE(changes[1].second.strFile, result);
        QCOMPARE(changes[1].second.nOperationGuide, 2);
        p.Get<QPushButton>(2152)->click();
        QCOMPARE(changes.back().second.nSource, -1);
        QVERIFY(changes.back().second.strFile.empty());
        // A second run lists a second result; deleting the first (not
        // selected) keeps the preview, deleting the selected one takes its
        // file and the log beside it and empties the views.
        p.Get<QPushButton>(2145)->click();
        QCOMPARE(p.bar->ResultCount(), 2);
        const std::string second = p.bar->ResultPath(1);
        p.bar->DeleteResults(0);
        QVERIFY(!std::filesystem::exists(result));
        QVERIFY(!p.frame.ProcessedView()->IsEmptyImage());
        QCOMPARE(p.bar->ResultCount(), 1);
        std::string log = second;
        CZylImageIO::SetExtension(log, "txt");
        std::ofstream(log) << "log";
        p.Get<QListWidget>(2147)->setCurrentRow(0);
        p.bar->DeleteResults(0);
        QVERIFY(!std::filesystem::exists(second));
        QVERIFY(!std::filesystem::exists(log));
        QVERIFY(p.frame.ProcessedView()->IsEmptyImage());
        QVERIFY(!p.bar->Control(2149)->isEnabled());
        // A result whose file went away: listed, but the hand-over warns.
        p.bar->AddResult((dir / "gone.fits").string(), "003 ： 枚数003");
        QCOMPARE(p.bar->ResultCount(), 1);
        QVERIFY(p.bar->ResultBitmap(0)->IsEmpty());
        p.Get<QPushButton>(2149)->click();
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(p.warned, std::vector<std::string>{"画像ファイルの読み込みに失敗しました"});
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<RawDevCtrlTest>(argc, argv, "qorpnl-rawdev"); }
#include "test_qt_rawdev_ctrl.moc"
