// The movie control on SER fixtures written from the documented layout and
// movies made by ffmpeg: the reader each platform value picks, the
// capability words, grabs (pixels against numpy and ffmpeg, the history
// step parsed by Python), the pictures shown, the information lines and
// the drawing geometry.
#include "qormov/MovieCtrl.h"

#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"

#include "qorcim/VmImage.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class MovieCtrlFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("moviectrl"));
        for (const char* script : {"make_ser_files.py", "make_lav_files.py"}) {
            const auto r =
                lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/" + script, dir_->string()});
            ASSERT_EQ(r.exit_code, 0) << r.out;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    }
    void TearDown() override { lumivex::SetMessageHandler({}); }

    static std::string File(const char* name) { return (*dir_ / name).string(); }
    static std::vector<float> Floats(const char* name) {
        const std::string bytes = lumivex::test::ReadBytes(*dir_ / name);
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    }
    // Frame `index` of ffmpeg's own rgb24 decode of a 48 × 32 movie.
    static std::vector<std::uint8_t> RgbFrame(const char* movie, int index) {
        const std::string bytes = lumivex::test::ReadBytes(*dir_ / (std::string(movie) + ".rgb"));
        const std::size_t n = 48 * 32 * 3;
        return {bytes.begin() + std::ptrdiff_t(index * n), bytes.begin() + std::ptrdiff_t((index + 1) * n)};
    }

    std::unique_ptr<CMovieCtrl> Make(int platform, const std::string& path) {
        auto ctrl = std::make_unique<CMovieCtrl>(manager_);
        ctrl->m_strPath = path;
        ctrl->m_nPlatform = platform;
        ctrl->Create([this](int message) { messages_.push_back(message); });
        return ctrl;
    }

    static fs::path* dir_;
    std::shared_ptr<CVmManager> manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    std::vector<int> messages_;
};

fs::path* MovieCtrlFiles::dir_ = nullptr;

std::vector<float> Planes(const CImage& image) {
    std::vector<float> v;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const auto* line =
                reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, p, true, false, nullptr));
            v.insert(v.end(), line, line + image.GetWidth());
        }
    return v;
}

std::vector<std::string> Script(const CZylImage& image) {
    return image.History() ? image.History()->serialize_script() : std::vector<std::string>{};
}

TEST_F(MovieCtrlFiles, PlatformValuesPickTheReaders) {
    struct Case {
        int platform;
        const char* file;
        int open, kind;
    };
    const Case cases[] = {
        {0, "mono8.ser", 1, kMovieReaderSer},
        {0, "ffv1.avi", 1, kMovieReaderLav},
        {0, "zero_width.ser", 1, kMovieReaderSer},  // opens for its information lines
        {0, "not_ser.ser", 0, kMovieReaderSer},     // SER only, even when it fails
        {1, "ffv1.avi", 1, kMovieReaderLav},
        {1, "zero_width.ser", 1, kMovieReaderSer},  // the FFmpeg reader fails, SER opens it
        {2, "zero_width.ser", 0, kMovieReaderLav},  // SER is not tried
        {2, "mjpeg.avi", 1, kMovieReaderLav},
        {3, "mono8.ser", 1, kMovieReaderSer},
        {3, "ffv1.avi", 0, kMovieReaderSer},
        {4, "mono8.ser", 0, kMovieReaderNone},
        {-1, "ffv1.avi", 0, kMovieReaderNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.file);
        messages_.clear();
        auto ctrl = Make(c.platform, File(c.file));
        EXPECT_EQ(ctrl->Open(), c.open);
        EXPECT_EQ(ctrl->m_nReaderKind, c.kind);
        // The FFmpeg movie tells its owner that it is ready at frame 1.
        const bool lav = c.open && c.kind == kMovieReaderLav;
        EXPECT_EQ(messages_, lav ? std::vector<int>{CMovieCtrl::WM_MOVIECTRL_UPDATE} : std::vector<int>{});
        if (c.open && std::string(c.file) != "zero_width.ser") {
            EXPECT_EQ(ctrl->GetShownFrame(), 1);
        }
    }
    auto empty = Make(0, "");
    EXPECT_EQ(empty->Open(), 0);
    EXPECT_EQ(empty->m_nReaderKind, kMovieReaderNone);
}

TEST_F(MovieCtrlFiles, CapabilityWordsAndFactsByReader) {
    struct Case {
        const char* file;
        std::uint16_t caps[3];
        std::int64_t count;
        int width, height;
        bool timeKnown;
    };
    const Case cases[] = {
        // 8 bits with stamps: no constant rate, a known time, no byte order.
        {"mono8.ser", {0xFFFE, 0xFFFE, 0xFFFE}, 3, 7, 5, true},
        // 12 bits, no stamps: the byte-order option applies, no play time.
        {"mono12_le.ser", {0xFFFC, 0xFFFF, 0xFFFE}, 2, 6, 3, false},
        {"zero_width.ser", {0xFFFC, 0xFFFE, 0xFFFE}, 1, 0, 4, false},
        {"ffv1.avi", {0xFFFF, 0xFFFE, 0xFFFF}, 30, 48, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto ctrl = Make(0, File(c.file));
        ASSERT_EQ(ctrl->Open(), 1);
        for (int w = 0; w < 3; ++w) EXPECT_EQ(ctrl->m_wCaps[w], c.caps[w]) << w;
        EXPECT_EQ(ctrl->GetFrameCount(), c.count);
        int width = -1, height = -1;
        ctrl->GetFrameSize(&width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        bool known = false;
        const double seconds = ctrl->GetPlayTime(&known);
        EXPECT_EQ(known, c.timeKnown);
        if (std::string(c.file) == "ffv1.avi") {
            EXPECT_DOUBLE_EQ(ctrl->GetFrameRate(), 25.0);
            EXPECT_NEAR(seconds, 30 / 25.0, 1e-6);
        }
        if (std::string(c.file) == "mono8.ser") {
            // Three stamps 33.3333 ms apart (the fixture's step).
            EXPECT_NEAR(ctrl->GetFrameRate(), 1.0 / 0.0333333, 1e-3);
            EXPECT_NEAR(seconds, 3 * 0.0333333, 1e-6);
        }
    }
    auto none = Make(3, File("ffv1.avi"));
    EXPECT_EQ(none->Open(), 0);
    EXPECT_EQ(none->GetFrameRate(), 0.0);
    EXPECT_EQ(none->GetFrameCount(), 0);
}

TEST_F(MovieCtrlFiles, GrabsReadTheNumberedFrameAndRecordOneStep) {
    auto ser = Make(0, File("mono8.ser"));
    ASSERT_EQ(ser->Open(), 1);
    int w = 0, h = 0;
    ser->GetFrameSize(&w, &h);
    ser->m_Crop = {0, 0, w, h};
    for (int mode : {0, 1}) {
        CZylImage image;
        double seconds = -1;
        ASSERT_EQ(ser->GrabFrame(mode, 2, &seconds, &image, "", 1), 1);
        EXPECT_EQ(Planes(image), Floats("mono8-1-n.f32"));
        EXPECT_NEAR(seconds, (5000 + 333'333) * 1e-7, 1e-9);
        const auto script = Script(image);
        std::string text;
        for (const auto& line : script) text += line + "\n";
        EXPECT_NE(text.find("movie_frame"), std::string::npos) << text;
        EXPECT_NE(text.find("frame=2"), std::string::npos) << text;
        const auto parsed = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, "-c", "import ast, sys; ast.parse(sys.argv[1]); print('ok')", text});
        EXPECT_EQ(parsed.out, "ok\n") << text;
    }
    // Modes 2 and 3 are not the SER reader's, and frames outside the movie
    // or an empty crop read nothing: no result, no step.
    struct Bad {
        int mode, frame;
        SerRect crop;
    };
    for (const Bad& b : {Bad{2, 1, {0, 0, 7, 5}}, Bad{3, 1, {0, 0, 7, 5}}, Bad{0, 0, {0, 0, 7, 5}},
                         Bad{0, 4, {0, 0, 7, 5}}, Bad{0, 1, {3, 3, 3, 5}}}) {
        SCOPED_TRACE(std::to_string(b.mode) + " " + std::to_string(b.frame));
        ser->m_Crop = b.crop;
        CZylImage image;
        EXPECT_EQ(ser->GrabFrame(b.mode, b.frame, nullptr, &image, "", 1), 0);
        EXPECT_EQ(Script(image), Script(CZylImage()));
    }

    // The FFmpeg reader: frame 7 in mode 1 right after frame 3 in mode 0 is
    // frame 7, cropped; modes 2 and 3 move without an image; then mode 1
    // goes on from there.
    auto lav = Make(0, File("ffv1.avi"));
    ASSERT_EQ(lav->Open(), 1);
    auto expect = [](const std::vector<std::uint8_t>& rgb, const SerRect& r) {
        std::vector<float> v;
        for (int p = 0; p < 3; ++p)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) v.push_back(rgb[(std::size_t(y) * 48 + x) * 3 + p]);
        return v;
    };
    struct Step {
        int mode, frame, result;
        bool image;
    };
    const SerRect crop{5, 4, 20, 30};
    lav->m_Crop = crop;
    for (const Step& s : {Step{0, 3, 1, true}, Step{1, 7, 1, true}, Step{2, 20, 1, false}, Step{3, 0, 1, false},
                          Step{1, 22, 1, true}, Step{0, 31, 0, true}, Step{2, 0, 0, false}, Step{7, 5, 0, true}}) {
        SCOPED_TRACE(std::to_string(s.mode) + " " + std::to_string(s.frame));
        CZylImage image;
        double seconds = -1;
        EXPECT_EQ(lav->GrabFrame(s.mode, s.frame, &seconds, s.image ? &image : nullptr, "name.avi", 1), s.result);
        if (!s.image || !s.result) {
            EXPECT_EQ(Script(image), Script(CZylImage()));
            continue;
        }
        EXPECT_EQ(Planes(image), expect(RgbFrame("ffv1.avi", s.frame - 1), crop));
        EXPECT_NEAR(seconds, (s.frame - 1) / 25.0, 1e-9);
        EXPECT_EQ(image.GetOrgFileName(), "name.avi");
        std::string text;
        for (const auto& line : Script(image)) text += line + "\n";
        EXPECT_NE(text.find("frame=" + std::to_string(s.frame)), std::string::npos) << text;
    }
    // No crop: the whole frame.
    lav->m_Crop = {};
    CZylImage whole;
    ASSERT_EQ(lav->GrabFrame(0, 30, nullptr, &whole, "", 0), 1);
    EXPECT_EQ(Planes(whole), expect(RgbFrame("ffv1.avi", 29), {0, 0, 48, 32}));
}

// A recording stopped inside its last frame: the capture (a grab of the
// first frame of the range, then grabs that go on from it) takes every frame
// before the cut one as PyAV decodes it, and the cut one in no mode gives an
// image or a step, nor a picture to show; a grab after it is right again.
TEST_F(MovieCtrlFiles, CaptureRefusesAFrameTheFileDoesNotHoldWhole) {
    auto ctrl = Make(0, File("pal8-cut.avi"));
    ASSERT_EQ(ctrl->Open(), 1);
    ASSERT_EQ(ctrl->GetFrameCount(), 30);
    auto whole = [](const std::vector<std::uint8_t>& rgb) {
        std::vector<float> v;
        for (int p = 0; p < 3; ++p)
            for (std::size_t k = 0; k < 48 * 32; ++k) v.push_back(rgb[k * 3 + std::size_t(p)]);
        return v;
    };
    for (int frame = 27; frame <= 29; ++frame) {
        CZylImage image;
        ASSERT_EQ(ctrl->GrabFrame(frame == 27 ? 0 : 1, frame, nullptr, &image, "", 1), 1) << frame;
        EXPECT_EQ(Planes(image), whole(RgbFrame("pal8-cut.avi", frame - 1))) << frame;
    }
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CZylImage image;
        EXPECT_EQ(ctrl->GrabFrame(mode, 30, nullptr, &image, "", 1), 0);
        EXPECT_EQ(Script(image), Script(CZylImage()));
        EXPECT_TRUE(image.IsEmpty());
    }
    EXPECT_EQ(ctrl->GrabFrame(2, 30, nullptr, nullptr, "", 0), 0);
    EXPECT_EQ(ctrl->SeekFrame(30), 0);
    CZylImage again;
    ASSERT_EQ(ctrl->GrabFrame(1, 29, nullptr, &again, "", 0), 1);
    EXPECT_EQ(Planes(again), whole(RgbFrame("pal8-cut.avi", 28)));
}

// The frame pass of a composite (実行 and 手動コンポジット) over a range that
// takes in a frame the file does not hold whole stops there, empties the
// list and says "grab failed." as a capture does; a range before that frame
// passes without a word.
TEST_F(MovieCtrlFiles, ACompositeOverAFrameTheFileDoesNotHoldWholeSaysGrabFailed) {
    std::vector<std::string> told;
    lumivex::SetMessageHandler([&told](const std::string& text, unsigned) {
        told.push_back(text);
        return 1;
    });
    auto ctrl = Make(0, File("pal8-cut.avi"));
    ASSERT_EQ(ctrl->Open(), 1);
    CMovie movie(File("pal8-cut.avi"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 26, 29, key, {}, {}), 1);
    EXPECT_EQ(movie.GetSize(), 4);
    EXPECT_TRUE(told.empty());
    for (const auto& [start, end] : {std::pair{28, 30}, std::pair{30, 30}, std::pair{26, 30}}) {
        told.clear();
        EXPECT_EQ(ReadFrameList(*ctrl, movie, start, end, key, {}, {}), 0) << start << "-" << end;
        EXPECT_EQ(movie.GetSize(), 0);
        EXPECT_EQ(told, std::vector<std::string>{"grab failed."}) << start << "-" << end;
    }
}

TEST_F(MovieCtrlFiles, PicturesShownAndPlayingToTheEnd) {
    auto ser = Make(0, File("mono8.ser"));
    int pictures = 0;
    ser->onPicture = [&pictures] { ++pictures; };
    ASSERT_EQ(ser->Open(), 1);
    ASSERT_EQ(ser->SeekFrame(3), 1);
    const std::vector<float> gray = Floats("mono8-2-n.f32");
    const MoviePicture& pic = ser->Picture();
    ASSERT_EQ(pic.width, 7);
    ASSERT_EQ(pic.height, 5);
    for (int i = 0; i < 35; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(pic.rgb[std::size_t(i) * 3 + c], gray[i]) << i;
    EXPECT_EQ(ser->SeekFrame(3), 0);  // already shown
    EXPECT_EQ(ser->SeekFrame(4), 0);  // past the end: no picture
    EXPECT_TRUE(ser->Picture().empty());
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(ser->PlayNext(), 0);  // SER does not play
    EXPECT_TRUE(messages_.empty());

    auto lav = Make(0, File("raw.avi"));
    ASSERT_EQ(lav->Open(), 1);
    for (int frame : {12, 13, 2}) {
        ASSERT_EQ(lav->SeekFrame(frame), 1);
        EXPECT_EQ(lav->Picture().rgb, RgbFrame("raw.avi", frame - 1)) << frame;
    }
    EXPECT_EQ(lav->SeekFrame(0), 0);
    EXPECT_EQ(lav->SeekFrame(31), 0);
    ASSERT_EQ(lav->SeekFrame(29), 1);
    messages_.clear();
    EXPECT_EQ(lav->PlayNext(), 1);
    EXPECT_EQ(lav->Picture().rgb, RgbFrame("raw.avi", 29));
    EXPECT_EQ(lav->PlayNext(), 0);
    EXPECT_EQ(messages_, std::vector<int>{CMovieCtrl::WM_MOVIECTRL_PLAYEND});
    EXPECT_EQ(lav->GetShownFrame(), 30);
}

TEST_F(MovieCtrlFiles, InformationLines) {
    auto lav = Make(0, File("ffv1.avi"));
    ASSERT_EQ(lav->Open(), 1);
    lav->ResetInfo();
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<int> results;
    for (int i = 0; i < 5; ++i) {
        std::string label, value;
        results.push_back(lav->GetNextInfo(&label, &value));
        lines.emplace_back(label, value);
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, -1}));
    EXPECT_EQ(lines[0].first, "ビット数       ");
    EXPECT_EQ(lines[1].first, "圧縮形式       ");
    EXPECT_FALSE(lines[1].second.empty());
    EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"FourCC         ", "FFV1"}));
    EXPECT_EQ(lines[3], (std::pair<std::string, std::string>{"音声           ", "なし"}));
    EXPECT_EQ(lines[4], (std::pair<std::string, std::string>{"", ""}));
    lav->ResetInfo();
    EXPECT_EQ(lav->GetNextInfo(nullptr, nullptr), 1);

    // SER: the reader's own lines, from the first after a reset.
    auto ser = Make(3, File("mono8.ser"));
    ASSERT_EQ(ser->Open(), 1);
    ser->ResetInfo();
    int shown = 0;
    for (int r = 0; (r = ser->GetNextInfo(nullptr, nullptr)) >= 0;) shown += r;
    EXPECT_GT(shown, 0);
    auto none = Make(3, File("ffv1.avi"));
    EXPECT_EQ(none->GetNextInfo(nullptr, nullptr), -1);
}

TEST(MovieCtrlDrawing, FramesFitScaledDownAndCentred) {
    struct Case {
        int cw, ch, fw, fh;
        SerRect want;
    };
    const Case cases[] = {
        {100, 100, 50, 25, {25, 37, 75, 62}},    // never enlarged
        {100, 50, 200, 200, {25, 0, 75, 50}},    // height limits
        {64, 480, 640, 480, {0, 216, 64, 264}},  // width limits
        {0, 10, 5, 5, {0, 0, 0, 0}},
        {10, 10, 0, 5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SerRect r = FitFrameRect(c.cw, c.ch, c.fw, c.fh);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    // A bitmap shorter than its rows gives no picture.
    std::vector<std::uint8_t> dib(40, 0);
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 2;
    EXPECT_TRUE(PictureFromDib24(dib).empty());
    dib.resize(40 + 2 * 8, 0);
    dib[40] = 1;      // bottom row, first pixel, blue
    dib[48 + 5] = 9;  // top row, second pixel, red
    const MoviePicture pic = PictureFromDib24(dib);
    ASSERT_EQ(pic.rgb.size(), 12u);
    EXPECT_EQ(pic.rgb[6 * 1 + 2], 1);  // row 1 (bottom), pixel 0, blue
    EXPECT_EQ(pic.rgb[3], 9);          // row 0 (top), pixel 1, red
}

}  // namespace
