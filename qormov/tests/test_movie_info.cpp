// The movie information lines: the size line and digit grouping as a
// table, and the lines of a stamped SER movie against what Python's os.stat
// and time make of the same file (dates, size, read-only) and what the
// script that wrote the movie says of its frames; the stream lines of
// FFmpeg-made movies against mediainfo.
#include "qormov/MovieCtrl.h"
#include "qormov/MovieInfo.h"

#include "qorcim/VmImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each size sits on a step of the format. Below 1,024 the line gives bytes alone; from there three
// significant digits are kept, so the decimals shrink from 1.00KB to 10.0KB to 100KB. The GB case
// is 3,221,225,472 + 536,870,912 = 3,758,096,384 bytes, which is 3.50 × 2^30.
TEST(MovieInfo, SizeLinesDigitGroupsAndKinds) {
    struct Case {
        std::uint64_t size;
        const char* line;
    };
    const Case cases[] = {
        {0, "ファイルサイズ 0(バイト)"},
        {1023, "ファイルサイズ 1,023(バイト)"},
        {1024, "ファイルサイズ 1.00KB (1,024 バイト)"},
        {10240, "ファイルサイズ 10.0KB (10,240 バイト)"},
        {102400, "ファイルサイズ 100KB (102,400 バイト)"},
        {5u << 20, "ファイルサイズ 5.00MB (5,242,880 バイト)"},
        {(3ull << 30) + (1ull << 29), "ファイルサイズ 3.50GB (3,758,096,384 バイト)"},
        {123ull << 40, "ファイルサイズ 123TB (135,239,930,216,448 バイト)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSizeLine(c.size), c.line) << c.size;
    EXPECT_EQ(InsertComma("999"), "999");
    // Groups are counted from the right, so seven digits leave a single digit in front.
    EXPECT_EQ(InsertComma("1234567"), "1,234,567");
    EXPECT_EQ(InsertComma(""), "");
    EXPECT_EQ(ContainerKindText(1), "MPEG-1/MPEG-2");
    EXPECT_EQ(ContainerKindText(6), "SER");
    // -1 and 7 lie outside the named kinds and must come back as 不明.
    EXPECT_EQ(ContainerKindText(-1), "不明");
    EXPECT_EQ(ContainerKindText(7), "不明");
    EXPECT_EQ(MovieInfoText({}), "");
    // Every line gets its own CR LF, the last and the empty one too, so two lines give two line
    // ends.
    EXPECT_EQ(MovieInfoText({"a", ""}), "a\r\n\r\n");
}

// The controller has neither a path nor an Open() call. Comparing the whole vector also fails on a
// frame rate or play time line, which must not appear without a movie.
TEST(MovieInfo, NoMovieListsTheMovieLinesOnly) {
    CMovieCtrl ctrl(lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage));
    // The trailing blanks belong to the expected text: counting a full-width character as two
    // columns, each label here that takes a value is padded to column 15, and the file kind is
    // empty behind it.
    const std::vector<std::string> want = {
        "■ファイル情報",   "ファイル形式   ", "", "■動画情報", "画像サイズ     0ピクセル(幅)×0ピクセル(高さ)",
        "フレーム数     0"};
    EXPECT_EQ(MovieInfoLines(ctrl), want);
}

TEST(MovieInfo, SerLinesAgainstPython) {
    const fs::path dir = lumivex::test::MakeTempDir("movieinfo");
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_stack_movies.py", dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const fs::path movie = dir / "star.ser";
    // The mode is set before the lines are built, since the read-only line is expected among them.
    // chmod leaves the update and access times as they are.
    ASSERT_EQ(::chmod(movie.c_str(), 0444), 0);
    CMovieCtrl ctrl(lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage));
    // The path has to be in place before Open(), which takes no argument.
    ctrl.m_strPath = movie.string();
    ctrl.m_nPlatform = 3;
    ctrl.m_bDisplay = false;
    ctrl.Create({});
    ASSERT_EQ(ctrl.Open(), 1);
    const std::vector<std::string> lines = MovieInfoLines(ctrl);

    // Python's view of the file: the update and access lines, the size and
    // the read-only mark; five frames of 48 × 40 stamped 0.1 s apart, so
    // an average rate of 5 frames over 0.5 s.
    const auto py = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", R"(
import os, sys, time
p = sys.argv[1]
st = os.stat(p)
days = ['月曜日', '火曜日', '水曜日', '木曜日', '金曜日', '土曜日', '日曜日']
def line(fmt, t):
    tm = time.localtime(t)
    return time.strftime(fmt, tm).replace('%s', days[tm.tm_wday])
print('ファイル名     ' + os.path.basename(p))
print('場所           ' + os.path.dirname(p))
print('ファイル形式   SER')
print(line('更新日時       %Y年 %m月 %d日 %%s %H:%M:%S', st.st_mtime))
print(line('アクセス日時   %Y年 %m月 %d日 %%s', st.st_atime))
kb = st.st_size / 1024
print('ファイルサイズ %sKB (%s バイト)' % ('%.0f' % kb if kb >= 100 else '%.1f' % kb if kb >= 10 else '%.2f' % kb,
                                     format(st.st_size, ',')))
print('ファイル属性 読み取り専用')
print('画像サイズ     48ピクセル(幅)×40ピクセル(高さ)')
print('フレームレート 10.00fps(平均)')
print('フレーム数     5')
print('再生時間       00:00:00.50')
)",
                                             movie.string()});
    ASSERT_EQ(py.exit_code, 0) << py.out;
    // In the script strftime turns %%s into a plain %s, which is then replaced from a list
    // starting with Monday, as tm_wday does; the weekday thus doesn't hang on the locale. The size
    // is always written in KB there, which fits because five frames of 48 × 40 take at least 9,600
    // bytes.
    std::istringstream want(py.out);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    // Whole lines are compared, so the padding counts too, but not their position; lines that
    // Python doesn't know may be present.
    for (std::string w; std::getline(want, w);)
        EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << "missing: " << w << "\n" << text;
    // Order: the headings, the file lines before the movie lines, and the
    // reader's own lines after them.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "■ファイル情報");
    const auto movieAt = std::find(lines.begin(), lines.end(), "■動画情報");
    // This has to stop the test, as the next check steps back from the iterator and reads there.
    ASSERT_NE(movieAt, lines.end());
    EXPECT_EQ(*(movieAt - 1), "");
    // A missing frame count line would yield end() and pass this comparison; the search loop above
    // is what reports that case.
    EXPECT_LT(movieAt - lines.begin(), std::find(lines.begin(), lines.end(), "フレーム数     5") - lines.begin());
    // The distance is 1 when the play time is the last line and 0 when it is missing, so more than
    // 1 means that at least one further line follows it.
    EXPECT_GT(lines.end() - std::find(lines.begin(), lines.end(), "再生時間       00:00:00.50"), 1) << text;
    (void)::chmod(movie.c_str(), 0644);
}

// Frame rate (two decimals), frame count and play time of movies written
// by ffmpeg, as mediainfo reads them.
TEST(MovieInfo, StreamLinesAgainstMediainfo) {
    if (!fs::exists("/usr/bin/mediainfo")) GTEST_SKIP() << "mediainfo is not installed (tools/install-deps.sh)";
    const fs::path dir = lumivex::test::MakeTempDir("movieinfo-lav");
    // The rate is handed to ffmpeg as a fraction, so 30000/1001 stays exact and shows as 29.97
    // only once it is rounded to two decimals.
    struct Case {
        const char *name, *rate, *codec, *kind;
        int frames;
    } const cases[] = {
        {"ntsc.avi", "30000/1001", "ffv1", "AVI", 45},
        {"pal.mp4", "25", "libx264", "MPEG-4", 33},
        {"film.mov", "24000/1001", "mjpeg", "QuickTime", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // testsrc has no end of its own; -frames:v stops it and fixes the frame count that is
        // compared later.
        const auto made = lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                   std::string("testsrc=size=64x48:rate=") + c.rate, "-frames:v",
                                                   std::to_string(c.frames), "-c:v", c.codec, path});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        // The five values come out on one line in the order in which the script unpacks them, with
        // the duration in milliseconds.
        const auto info = lumivex::test::RunChild(
            {"/usr/bin/mediainfo", "--Inform=Video;%FrameRate% %FrameCount% %Duration% %Width% %Height%", path});
        ASSERT_EQ(info.exit_code, 0) << info.out;
        // For pal.mp4, 33 frames at 25 fps last 1,320 ms, which gives 00:00:01.32. The rate line
        // carries no (平均) here, unlike that of the stamped SER movie.
        const auto py = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", R"(
import sys
rate, count, ms, w, h = sys.argv[1].split()
s = float(ms) / 1000
print('画像サイズ     %sピクセル(幅)×%sピクセル(高さ)' % (w, h))
print('フレームレート %.2ffps' % float(rate))
print('フレーム数     %d' % int(count))
print('再生時間       %02d:%02d:%05.2f' % (s // 3600, s % 3600 // 60, s % 60))
)",
                                                 info.out});
        ASSERT_EQ(py.exit_code, 0) << py.out;
        CMovieCtrl ctrl(lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage));
        ctrl.m_strPath = path;
        ctrl.m_bDisplay = false;
        ctrl.Create({});
        ASSERT_EQ(ctrl.Open(), 1);
        const std::vector<std::string> lines = MovieInfoLines(ctrl);
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        std::istringstream want(py.out);
        int checked = 0;
        for (std::string w; std::getline(want, w); ++checked)
            EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << "missing: " << w << "\n" << text;
        // The script prints four lines. Without this count, empty output would pass the loop with
        // nothing compared.
        EXPECT_EQ(checked, 4) << py.out;
        // The container kind is checked against the table above, as mediainfo is asked only about
        // the video stream.
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("ファイル形式   ") + c.kind), lines.end()) << text;
    }
}

}  // namespace
