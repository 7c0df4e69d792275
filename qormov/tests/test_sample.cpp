// Single-frame sampling under each "Platform" value with SER and AVI files,
// the byte-order setting, repeat reads and open descriptors.
#include "qormov/SampleFrame.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/VmImage.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Copies the image out row by row, asking GetImageAdr for the start of each row, so the result is
// packed in plane, row, column order and can be compared with == whatever the spacing of rows in
// memory. The cast requires an image of 32-bit float pixels.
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

// Reads raw 32-bit floats in the machine's own byte order. The count is rounded down to whole
// values, and memcpy avoids reading floats through a char pointer that may not be aligned for
// them.
std::vector<float> FloatFile(const fs::path& path) {
    const std::string bytes = lumivex::test::ReadBytes(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// The directory iterator's own descriptor is counted too. It adds the same to each call, so two
// results can be compared, but a single result is not an exact count.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(SampleFrame, PlatformsByteOrderAndRepeatReads) {
    const fs::path dir = lumivex::test::MakeTempDir("sample");
    ::setenv("LUMIVEX_SETTINGS_USER", (dir / "registry.txt").c_str(), 1);
    // Both scripts write into the same directory. A failing one ends the test here, with its
    // output as the message, before a missing fixture can look like a reader's failure.
    for (const char* script : {"make_ser_files.py", "make_lav_files.py"}) {
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/" + script, dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    std::vector<std::string> messages;
    lumivex::SetMessageHandler([&messages](const std::string& text, unsigned) {
        messages.push_back(text);
        return 1;
    });
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    // The file holds packed three-byte pixels, frame after frame. The index in the .f32 name below
    // counts from zero, so "mono8-2" is the frame that SampleFrame calls 3.
    const std::string rgb = lumivex::test::ReadBytes(dir / "ffv1.avi.rgb");
    const std::vector<float> ser = FloatFile(dir / "mono8-2-i.f32");
    // Frame 3 of the AVI as float planes.
    const int w = 48, h = 32;
    std::vector<float> avi;
    // Two frames of 48 x 32 are skipped, then the packed bytes are split into planes. For p = 1
    // and i = 0 the index is (3072 + 0) * 3 + 1 = 9217. The cast to unsigned char keeps values
    // above 127 from turning negative where char is signed.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < w * h; ++i) avi.push_back(static_cast<unsigned char>(rgb[(2 * w * h + i) * 3 + p]));
    // The SER frame as the FFmpeg reader gives it: three equal planes.
    std::vector<float> serAsRgb;
    for (int p = 0; p < 3; ++p) serAsRgb.insert(serAsRgb.end(), ser.begin(), ser.end());

    // The want pointers refer to the vectors built above, which must stay alive and unchanged
    // while the cases run.
    struct Case {
        int platform;
        const char* file;
        const std::vector<float>* want;  // null: nothing read
    };
    // The two files tell the settings apart. Under 0 the SER file gives one plane and the AVI
    // three; under 1 and 2 the SER file comes back as three planes; under 3 the SER file gives one
    // plane and the AVI gives no image.
    const Case cases[] = {
        {0, "mono8.ser", &ser},      {0, "ffv1.avi", &avi}, {1, "mono8.ser", &serAsRgb}, {1, "ffv1.avi", &avi},
        {2, "mono8.ser", &serAsRgb}, {2, "ffv1.avi", &avi}, {3, "mono8.ser", &ser},      {3, "ffv1.avi", nullptr},
    };
    // Counted after the child processes and the manager are set up, so what they leave open is in
    // both counts and a difference comes from the reads.
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.file);
        ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Movie", "Platform", c.platform, lumivex::CRegistry::TYPE_INT));
        messages.clear();
        const auto image = SampleFrame(manager, dir / c.file, 3, lumivex::Rect{});
        // A refused file must give a null image and exactly one message, not a message for each
        // reader tried.
        if (!c.want) {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(messages.size(), 1u);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Planes(*image), *c.want);
        EXPECT_NE(image->GetHeader()->Find("EXPTIME"), -1);
        // The same pixels after reading another frame first.
        ASSERT_NE(SampleFrame(manager, dir / c.file, 1, lumivex::Rect{}), nullptr);
        // Frame 3 is read again after frame 1, so a position or buffer left over from an earlier
        // read would show up as different pixels.
        const auto again = SampleFrame(manager, dir / c.file, 3, lumivex::Rect{});
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Planes(*again), *c.want);
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(OpenDescriptors(), before);

    // An FFmpeg frame's cards: the file's modification time (UTC) plus the
    // frame's time, one frame duration as the exposure.
    {
        ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Movie", "Platform", 0, lumivex::CRegistry::TYPE_INT));
        const fs::path movie = dir / "ffv1.avi";
        // Frames count from 1 and last 0.04 s here, so frame 26 starts at 25 * 0.04 = 1 s. That is
        // the one second the Python check adds to the file's time.
        const auto image = SampleFrame(manager, movie, 26, lumivex::Rect{});
        ASSERT_NE(image, nullptr);
        std::string cards;
        // The newline ends each card, so that the child's splitlines() gets them back one by one.
        for (int k = 0; k < image->GetHeader()->GetCount(); ++k) cards += image->GetHeader()->GetAt(k) + "\n";
        // The child takes the keyword from the first 8 columns and the value from column 10 up to
        // the slash, without quotes. It prints the mismatches and exits with 1 if there are some,
        // so r.out names the wrong cards.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, "-c",
             "import os, sys, datetime\n"
             "cards = {c[:8].strip(): c[10:].split('/')[0].strip().strip(\"'\").strip() for c in "
             "sys.argv[2].splitlines()}\n"
             "t = datetime.datetime.utcfromtimestamp(int(os.stat(sys.argv[1]).st_mtime)) + "
             "datetime.timedelta(seconds=1)\n"
             "want = {'DATE-OBS': t.strftime('%Y-%m-%d'), 'UT': t.strftime('%H:%M:%S') + '.000', 'EXPTIME': '0.04'}\n"
             "bad = [(k, cards.get(k), v) for k, v in want.items() if cards.get(k) != v]\n"
             "print(bad); sys.exit(1 if bad else 0)\n",
             movie.string(), cards});
        EXPECT_EQ(r.exit_code, 0) << r.out;
    }

    // "InvImageEndian" on (the default) and off, through the SER reader.
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Movie", "Platform", 3, lumivex::CRegistry::TYPE_INT));
    for (const bool invert : {true, false}) {
        ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Movie", "InvImageEndian", invert ? 1 : 0,
                                              lumivex::CRegistry::TYPE_BOOL));
        // Frame 2 is index 1 in the fixture names. The rectangle is left, top, right, bottom with
        // the last two excluded, so 3 x 2 pixels are expected.
        const auto image = SampleFrame(manager, dir / "mono12_be.ser", 2, lumivex::Rect{1, 1, 4, 3});
        ASSERT_NE(image, nullptr);
        const std::vector<float> all = FloatFile(dir / (invert ? "mono12_be-1-i.f32" : "mono12_be-1-n.f32"));
        std::vector<float> want;
        // Rows of the full frame are 6 values long, so the crop runs from all[1 * 6 + 1] = all[7]
        // to all[2 * 6 + 3] = all[15].
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 4; ++x) want.push_back(all[y * 6 + x]);
        EXPECT_EQ(Planes(*image), want) << invert;
    }
    // Frames outside the movie and files that are no movie.
    messages.clear();
    // The movie has three frames, so 4 is the first number past its end. This failure and the
    // missing file report different texts, and the comparison below also fixes their order.
    EXPECT_EQ(SampleFrame(manager, dir / "mono8.ser", 4, lumivex::Rect{}), nullptr);
    EXPECT_EQ(SampleFrame(manager, dir / "missing.ser", 1, lumivex::Rect{}), nullptr);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"grab failed.",
                                        "動画ファイル：\n\n" + (dir / "missing.ser").string() + "\n\nを開けません。"}));
    // The handler refers to the local messages vector, so it is replaced before that vector goes
    // away.
    lumivex::SetMessageHandler({});
}

// The open step of a frame records the movie's SHA-1 digest when the history
// asks for it, not by reading the whole movie for each frame: the digest is
// the movie's as the frame was taken, and none once the movie has been
// written since (the step then cannot be verified).
TEST(SampleFrame, OpenStepDigestIsTakenWhenAskedFor) {
    const fs::path dir = lumivex::test::MakeTempDir("sample-digest");
    ::setenv("LUMIVEX_SETTINGS_USER", (dir / "registry.txt").c_str(), 1);
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_ser_files.py", dir.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Movie", "Platform", 3, lumivex::CRegistry::TYPE_INT));
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    const fs::path movie = dir / "mono8.ser";
    const auto sha1 = lumivex::test::RunChild({"/usr/bin/sha1sum", movie.string()});
    ASSERT_EQ(sha1.exit_code, 0);
    // sha1sum prints the 40 hexadecimal digits first and the file name after them.
    const std::string want = "sha1:" + sha1.out.substr(0, 40);

    // Both frames are taken before the movie changes. They differ in when the digest is first
    // asked for: before the write for one, after it for the other.
    const auto kept = SampleFrame(manager, movie, 2, lumivex::Rect{});
    const auto written = SampleFrame(manager, movie, 3, lumivex::Rect{});
    ASSERT_TRUE(kept && written);
    const auto kept_open = kept->HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(kept_open);
    EXPECT_EQ(kept_open->digest(), want);
    EXPECT_TRUE(kept_open->validate_path(true));

    {
        // Opening for both in and out keeps the contents, so one byte at the end is replaced and
        // the file's length stays the same.
        std::fstream f(movie, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(-1, std::ios::end);
        f.put('\x7f');
    }
    // Moves the time stamp well past the old one, so the change shows even if the write fell
    // within the file system's time resolution.
    fs::last_write_time(movie, fs::last_write_time(movie) + std::chrono::seconds(5));
    const auto written_open = written->HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(written_open);
    // The digest of the changed file would describe other pixels than the frame's, so the expected
    // answer is an empty text and a failed validation.
    EXPECT_EQ(written_open->digest(), "");
    EXPECT_FALSE(written_open->validate_path(true));
    EXPECT_FALSE(kept_open->validate_path(true)) << "the recorded digest is checked against the file now";
}

}  // namespace
