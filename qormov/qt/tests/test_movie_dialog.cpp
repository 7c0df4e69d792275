// The movie dialog on the offscreen platform, on a SER movie written here:
// caption, texts and enable states at opening, the crop outline painted
// where the box lies in the drawn frame, and the two actions handing their
// documents to the owner; the evaluation limit choosing the sharp frames,
// the progress sent to the main window and the processing window of the
// stacking with its cancel button.
#include "qormov/qt/DlgMovie.h"

#include "qormov/Movie.h"
#include "qormov/MovieCtrl.h"
#include "qormov/MovieSound.h"

#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"
#include "qordcm/qt/DlgProgress.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "QtTestMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 40, kH = 30, kFrames = 5;

// Mono 8-bit frames: a dim ramp with a bright spot that moves one pixel
// right per frame; with `sharpness`, frames 1, 3 and 5 hold a small bright
// spot and frames 2 and 4 a wide dim one, on a flat sky.
std::string WriteSer(const char* name = "dialog.ser", bool sharpness = false) {
    const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/" + name;
    std::string bytes = "LUCAM-RECORDER";
    auto int32 = [&bytes](std::int32_t v) {
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (std::int32_t v : {0, 0, 0, kW, kH, 8, kFrames}) int32(v);
    bytes.resize(178, '\0');
    for (int n = 0; n < kFrames; ++n)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (sharpness) {
                    const int r = n % 2 ? 3 : 1;
                    const bool spot = std::abs(x - 20) <= r && std::abs(y - 15) <= r;
                    bytes += static_cast<char>(spot ? (n % 2 ? 60 : 200) : 10);
                    continue;
                }
                const bool spot = std::abs(x - 15 - n) <= 1 && std::abs(y - 12) <= 1;
                bytes += static_cast<char>(spot ? 200 : (x + y) % 20);
            }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

template <class W>
W* Find(QWidget* dialog, const QString& text) {
    for (W* w : dialog->findChildren<W*>())
        if (w->text() == text) return w;
    return nullptr;
}

// Every play's samples, as the sound device would have taken them.
struct Plays {
    std::mutex mutex;
    std::vector<std::vector<float>> samples;
    std::vector<int> finished;      // 1 played out, 0 thrown away, -1 still playing
    std::atomic<bool> hold{false};  // a device that stops taking samples at 0.2 s
    std::size_t Count(std::size_t play) {
        const std::lock_guard<std::mutex> lock(mutex);
        return play < samples.size() ? samples[play].size() : 0;
    }
};

class PlaySink : public MovieAudioSink {
public:
    PlaySink(Plays* plays, std::size_t index) : plays_(plays), index_(index) {}
    bool Open(int rate, int) override {
        rate_ = rate;
        return true;
    }
    // Taken at the pace a device plays them (mono).
    bool Write(const float* p, std::size_t n) override {
        {
            const std::lock_guard<std::mutex> lock(plays_->mutex);
            plays_->samples[index_].insert(plays_->samples[index_].end(), p, p + n);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(n) * 1000000 / std::max(rate_, 1)));
        while (plays_->hold && plays_->Count(index_) >= std::size_t(rate_ / 5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    void Finish(bool drain) override {
        const std::lock_guard<std::mutex> lock(plays_->mutex);
        plays_->finished[index_] = drain ? 1 : 0;
    }

private:
    Plays* plays_;
    std::size_t index_;
    int rate_ = 0;
};

bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

// The main window as far as the progress goes: the codes and texts received.
class FakeMainWindow : public lumivex::msg::MessageTarget {
public:
    std::vector<std::string> got;
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        const bool text = code == lumivex::PROGRESS_BEGIN || code == lumivex::PROGRESS_MESSAGE;
        got.push_back(std::to_string(code) + " " +
                      (text ? std::string(arg ? reinterpret_cast<const char*>(arg) : "") : std::to_string(arg)));
        return 0;
    }
};

// Notes when the watched window is shown and, when asked, clicks its
// cancel button from the event loop then.
class ShowWatch : public QObject {
public:
    int shown = 0;
    bool cancel = false;
    CDlgDisposing* window = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::Show) {
            ++shown;
            if (cancel) QMetaObject::invokeMethod(window->CancelButton(), "click", Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

class QtMovieDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return lumivex::IDOK; });
    }
    void cleanup() { lumivex::SetMessageHandler({}); }

    void opensShowsCropAndRunsTheActions() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer());
        CDlgMovie dialog(manager, &movie);
        std::vector<std::string> titles;
        std::vector<int> widths;
        dialog.SetDocumentSink([&](const CZylImage& image, const std::string& title) {
            titles.push_back(title);
            widths.push_back(image.GetWidth());
            return true;
        });
        dialog.SetForNewDocument(nullptr, {}, 4);
        QVERIFY(dialog.OpenMovie());
        QCOMPARE(dialog.windowTitle(), QString("動画 [ dialog.ser ]"));
        QVERIFY(Find<QLabel>(&dialog, "1 / 5"));
        QVERIFY(!Find<QPushButton>(&dialog, "|<")->isEnabled());
        QVERIFY(Find<QPushButton>(&dialog, ">|")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, "▶")->isEnabled());  // SER does not play
        QCOMPARE(dialog.Model().Start(), 1);
        QCOMPARE(dialog.Model().End(), kFrames);

        // The 1/2 box around the frame's centre, in a view twice the frame:
        // the frame drawn at its size at (20, 15), the box 20 × 15 at frame
        // (20 − 10, 15 − 7), so the outline's corner lies at (30, 23).
        dialog.show();
        dialog.View()->setFixedSize(2 * kW, 2 * kH);
        QTest::qWait(0);
        auto* crop = dialog.findChild<QComboBox*>();
        QVERIFY(crop->itemText(1) == "1/2 (20x15)");
        crop->setCurrentIndex(1);
        Find<QCheckBox>(&dialog, "切り抜き(&R)：")->setChecked(true);
        QCOMPARE(dialog.View()->FrameRect(), QRect(20, 15, kW, kH));
        QCOMPARE(dialog.Overlay()->OutlineRect(), QRect(30, 23, 20, 15));
        const QImage shot = dialog.View()->grab().toImage();
        QVERIFY(Green(shot.pixel(30, 29)));
        QVERIFY(Green(shot.pixel(49, 29)));
        QVERIFY(Green(shot.pixel(40, 23)));
        QVERIFY(Green(shot.pixel(40, 37)));
        QVERIFY(!Green(shot.pixel(40, 29)));
        QVERIFY(!Green(shot.pixel(29, 29)));
        QVERIFY(!Green(shot.pixel(40, 38)));
        QCOMPARE(dialog.Ctrl()->m_Crop.right - dialog.Ctrl()->m_Crop.left, 20);

        // Frames 2 and 3 as documents: both carry window number 4, which
        // then advances; the images are the crop's size.
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, "開始(&S)")->click();
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, "終了(&E)")->click();
        QVERIFY(Find<QLabel>(&dialog, "3 / 5"));
        QCOMPARE(dialog.Grab(), 1);
        QCOMPARE(titles, (std::vector<std::string>{"dialog-2-4.fts", "dialog-3-4.fts"}));
        QCOMPARE(widths, (std::vector<int>{20, 20}));
        QCOMPARE(dialog.GetNewWindowNo(), 5);
        QCOMPARE(dialog.Model().Current(), 2);

        // The stack of the range without the limit: one more document, the
        // number advanced.
        Find<QCheckBox>(&dialog, "評価値で限定")->setChecked(false);
        QVERIFY(!dialog.findChildren<QComboBox*>().at(1)->isEnabled());
        titles.clear();
        QCOMPARE(dialog.Composit(), 1);
        QCOMPARE(titles, (std::vector<std::string>{"dialog-100%-5.fts"}));
        QCOMPARE(dialog.GetNewWindowNo(), 6);
        QCOMPARE(movie.GetSize(), 2);
    }

    // With the limit on at 30 %, b = trunc(1.5 + 0.5) = 2 of 5 frames, and
    // the third sharp frame ties the second: frames 1, 3 and 5 are stacked.
    // The frame pass reports to the main window; the stacking shows the
    // processing window, whose cancel button stops a second run.
    void limitTakesTheSharpFramesWithProgress() {
        (void)lumivex::CRegistry::RemoveRegKey("Eval");
        QCOMPARE(lumivex::CRegistry::Write("Eval", "Max", std::string("2")), 1);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer("limit.ser", true));
        CDlgMovie dialog(manager, &movie);
        std::vector<std::string> titles;
        dialog.SetDocumentSink([&](const CZylImage&, const std::string& title) {
            titles.push_back(title);
            return true;
        });
        FakeMainWindow main;
        dialog.SetMainWindow(main.handle());
        dialog.SetForNewDocument(nullptr, {}, 2);
        QVERIFY(dialog.OpenMovie());
        auto* check = Find<QCheckBox>(&dialog, "評価値で限定");
        QVERIFY(check && check->isChecked() && check->isEnabled());
        QComboBox* limit = dialog.findChildren<QComboBox*>().at(1);
        QVERIFY(limit->isEnabled());
        QCOMPARE(limit->currentText(), QString("50 % [ 3 枚 ]"));
        QCOMPARE(dialog.EvalLimit(), 50);
        limit->setCurrentIndex(2);
        QCOMPARE(dialog.EvalLimit(), 30);

        ShowWatch watch;
        watch.window = dialog.Disposing();
        QVERIFY(watch.window && !watch.window->isVisible());
        watch.window->installEventFilter(&watch);
        QCOMPARE(dialog.Composit(), 1);
        QCOMPARE(titles, (std::vector<std::string>{"limit-30%-2.fts"}));
        QCOMPARE(dialog.GetNewWindowNo(), 3);
        QCOMPARE(movie.GetSize(), 5);
        std::string use;
        for (int i = 0; i < 5; ++i) use += char('0' + movie.GetAt(i).use);
        QCOMPARE(use, std::string("10101"));
        QVERIFY(movie.GetAt(0).value > movie.GetAt(1).value);
        QCOMPARE(watch.shown, 1);
        QVERIFY(!watch.window->isVisible());
        // The reference frame is not added: 2 of 3 frames at most.
        QCOMPARE(watch.window->Message()->text(), QString("コンポジット処理中(67%)..."));
        QCOMPARE(watch.window->Bar()->value(), 66);
        std::vector<std::string> want{"0 動画フレーム取得中..."};
        for (int i = 1; i <= 5; ++i) {
            want.push_back("1 " + std::to_string(20 * i));
            want.push_back("4 動画フレーム取得中... (" + std::to_string(i) + " / 5)");
        }
        want.push_back("2 0");
        QCOMPARE(main.got, want);

        // The same range again reuses the list (no frame pass); the cancel
        // button stops the stacking: no document, the number kept.
        main.got.clear();
        titles.clear();
        watch.cancel = true;
        QCOMPARE(dialog.Composit(), 0);
        QCOMPARE(watch.shown, 2);
        QVERIFY(titles.empty());
        QCOMPARE(dialog.GetNewWindowNo(), 3);
        QVERIFY(!watch.window->isVisible());
        QCOMPARE(main.got, (std::vector<std::string>{}));
        QVERIFY(Find<QPushButton>(&dialog, "実行(&R)")->isEnabled());
        (void)lumivex::CRegistry::RemoveRegKey("Eval");
    }

    // An FFmpeg movie plays on the timer to its end, where the end signal
    // stops it; while it plays the range actions are disabled.
    void playsToTheEnd() {
        const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/play.avi";
        const auto made =
            lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=32x24:rate=25", "-frames:v", "6", "-c:v", "ffv1", path});
        QCOMPARE(made.exit_code, 0);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(path);
        CDlgMovie dialog(manager, &movie);
        QVERIFY(dialog.OpenMovie());
        QVERIFY(Find<QLabel>(&dialog, "1 / 6"));
        QVERIFY(Find<QLabel>(&dialog, "00:00:00.00 / 00:00:00.24"));
        QPushButton* play = Find<QPushButton>(&dialog, "▶");
        QVERIFY(play && play->isEnabled());
        play->click();
        QVERIFY(dialog.IsPlaying());
        QVERIFY(!Find<QPushButton>(&dialog, "静止画キャプチャ(&G)")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, "閉じる(&X)")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsPlaying(), 20000);
        QCOMPARE(dialog.Model().Current(), 6);
        QVERIFY(Find<QLabel>(&dialog, "6 / 6"));
        QVERIFY(Find<QPushButton>(&dialog, "静止画キャプチャ(&G)")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, ">|")->isEnabled());
    }

    // The dialog looks as the program's dialogs do in the dark scheme (a
    // CQorDialog with the same children is the oracle) and has its help
    // button, which opens the dialog's own topic.
    void takesTheDarkSchemeAndItsHelp() {
        QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT) == 1);
        lumivex::CQorDialog reference(1);
        auto* refButton = new QPushButton(QStringLiteral("x"), &reference);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer("look.ser"));
        CDlgMovie dialog(manager, &movie);
        QVERIFY(dialog.OpenMovie());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
            QCOMPARE(dialog.palette().color(role), reference.palette().color(role));
        QVERIFY(dialog.palette().color(QPalette::Window).lightness() < 80);
        QPushButton* info = Find<QPushButton>(&dialog, "動画情報(&M)...");
        QVERIFY(info);
        for (const QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText})
            QCOMPARE(info->palette().color(role), refButton->palette().color(role));
        QPushButton* help = Find<QPushButton>(&dialog, "ヘルプ(&H)");
        QVERIFY(help && help->isVisible() && help->isEnabled());
        QCOMPARE(lumivex::ControlIdOf(help), 57670);
        QVERIFY(help->width() >= help->fontMetrics().horizontalAdvance(QStringLiteral("ヘルプ(H)")));
        std::vector<std::uint32_t> topics;
        lumivex::SetHelpHandler([&topics](std::uint32_t topic) { topics.push_back(topic); });
        QTest::mouseClick(help, Qt::LeftButton);
        lumivex::SetHelpHandler({});
        QCOMPARE(topics, std::vector<std::uint32_t>{2300 + lumivex::kHelpTopicOffset});
        QVERIFY(dialog.isVisible());
    }

    // A movie with a tone (mono, 8000 per second, 2 s of pictures at 25
    // per second): play hands ffmpeg's samples from frame 1 on, pause stops
    // them, and play after a seek to frame 26 starts at 1 s.
    void soundFollowsPlayPauseAndSeek() {
        const std::string dir = std::getenv("LUMIVEX_TEST_RUN_DIR");
        const std::string path = dir + "/tone.avi", pcmPath = dir + "/tone.f32";
        QCOMPARE(lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc=s=32x24:r=25:d=2", "-f", "lavfi", "-i", "sine=f=440:r=8000:d=2",
                                          "-c:v", "mjpeg", "-c:a", "pcm_s16le", path})
                     .exit_code,
                 0);
        QCOMPARE(lumivex::test::RunChild(
                     {"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:a:0", "-f", "f32le", pcmPath})
                     .exit_code,
                 0);
        std::ifstream in(pcmPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> pcm(bytes.size() / 4);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 4);
        QCOMPARE(pcm.size(), std::size_t(16000));

        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(path);
        CDlgMovie dialog(manager, &movie);
        Plays plays;
        dialog.SetSoundSinks([&plays]() -> std::unique_ptr<MovieAudioSink> {
            const std::lock_guard<std::mutex> lock(plays.mutex);
            plays.samples.emplace_back();
            plays.finished.push_back(-1);
            return std::make_unique<PlaySink>(&plays, plays.samples.size() - 1);
        });
        QVERIFY(dialog.OpenMovie());
        QVERIFY(dialog.Sound());
        auto matches = [&](std::size_t play, std::size_t from, std::size_t count) {
            const std::lock_guard<std::mutex> lock(plays.mutex);
            const auto& got = plays.samples[play];
            return got.size() >= count && std::memcmp(got.data(), pcm.data() + from, count * 4) == 0;
        };

        QPushButton* play = Find<QPushButton>(&dialog, "▶");
        QVERIFY(play && play->isEnabled());
        play->click();
        QVERIFY(dialog.IsPlaying());
        QTRY_VERIFY(plays.Count(0) >= 800);
        QVERIFY(matches(0, 0, 800));
        Find<QPushButton>(&dialog, "❚❚")->click();
        QVERIFY(!dialog.IsPlaying());
        QCOMPARE(plays.finished.at(0), 0);
        const std::size_t paused = plays.Count(0);
        QTest::qWait(50);
        QCOMPARE(plays.Count(0), paused);

        dialog.findChild<QSlider*>()->setValue(26);
        QCOMPARE(dialog.Model().Current(), 26);
        Find<QPushButton>(&dialog, "▶")->click();
        // The rest of the sound, to the end of the last picture, played out.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsPlaying(), 20000);
        dialog.Sound()->Wait();
        QCOMPARE(plays.samples.size(), std::size_t(2));
        QCOMPARE(plays.Count(1), std::size_t(8000));
        QVERIFY(matches(1, 8000, 8000));
        QCOMPARE(plays.finished.at(1), 1);

        // The pictures follow the sound's clock: with the device stalled at
        // 0.2 s they wait at frame 6, and go on when it plays on.
        dialog.findChild<QSlider*>()->setValue(1);
        plays.hold = true;
        Find<QPushButton>(&dialog, "▶")->click();
        QTRY_VERIFY(plays.Count(2) >= 1600);
        QTest::qWait(400);
        QVERIFY2(dialog.Model().Current() <= 6, std::to_string(dialog.Model().Current()).c_str());
        QVERIFY(dialog.IsPlaying());
        plays.hold = false;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsPlaying(), 20000);
        QCOMPARE(dialog.Model().Current(), 50);
    }

    // 実行 and 手動コンポジット over a range that takes in a frame the file
    // does not hold whole (a recording stopped inside its last frame) say
    // "grab failed." and make nothing; the range before that frame stacks.
    void aCompositeOverAFrameTheFileDoesNotHoldWholeSaysGrabFailed() {
        const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/cut.avi";
        const auto made = lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=size=32x24:rate=25", "-frames:v", "4", "-pix_fmt", "pal8",
                                                   "-c:v", "rawvideo", path});
        QCOMPARE(made.exit_code, 0);
        // The file ends a byte before its last frame's end, where its index
        // would have followed.
        std::string bytes = lumivex::test::ReadBytes(path);
        const std::size_t index = bytes.rfind("idx1");
        QVERIFY(index != std::string::npos);
        bytes.resize(index - 1);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

        std::vector<std::string> said;
        lumivex::SetMessageHandler([&said](const std::string& text, unsigned) {
            said.push_back(text);
            return lumivex::IDOK;
        });
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(path);
        CDlgMovie dialog(manager, &movie);
        std::vector<std::string> titles;
        dialog.SetDocumentSink([&](const CZylImage&, const std::string& title) {
            titles.push_back(title);
            return true;
        });
        QVERIFY(dialog.OpenMovie());
        QVERIFY(Find<QLabel>(&dialog, "1 / 4"));
        QCOMPARE(dialog.Model().End(), 4);
        QCOMPARE(dialog.Composit(), 0);
        QCOMPARE(said, std::vector<std::string>{"grab failed."});
        QVERIFY(titles.empty());
        QCOMPARE(movie.GetSize(), 0);
        said.clear();
        QCOMPARE(dialog.ManualComposit(), 0);
        QCOMPARE(said, (std::vector<std::string>{"4枚のフレームのコンポジット処理を実行します。", "grab failed."}));
        QVERIFY(titles.empty());

        // Frames 1 to 3.
        said.clear();
        QCOMPARE(dialog.Model().Current(), 1);
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, "終了(&E)")->click();
        QCOMPARE(dialog.Model().End(), 3);
        QCOMPARE(dialog.Composit(), 1);
        QVERIFY(said.empty());
        QCOMPARE(titles.size(), std::size_t(1));
    }

    void aMovieThatCannotOpenSaysSo() {
        std::string said;
        lumivex::SetMessageHandler([&said](const std::string& text, unsigned) {
            said = text;
            return lumivex::IDOK;
        });
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie("/nonexistent/none.avi");
        CDlgMovie dialog(manager, &movie);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(said, std::string("動画ファイル：\n\n/nonexistent/none.avi\n\nを開けません。"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtMovieDialog>(argc, argv, "qormov-qt-dialog"); }

#include "test_movie_dialog.moc"
