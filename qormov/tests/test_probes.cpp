// The AVI and MPEG probes against the script's files: fields as packed or
// as a walk of the RIFF chunks finds them, MPEG kind and version as ffprobe
// names them, the codec table, and the messages of files they refuse.
#include "qormov/StreamProbes.h"

#include "qorcst/Services.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a four-character code into eight hex digits, "vids" into 76696473. It takes exactly four
// bytes and doesn't stop at a zero, so codes with unprintable bytes can be compared and shown as
// well.
std::string Hex(const char* code) {
    std::string s;
    char two[3];
    for (int i = 0; i < 4; ++i) {
        // Where char is signed, a byte of 0x80 passed without the cast would print as ffffff80 and
        // be cut to "ff" by the three-byte buffer.
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(code[i]));
        s += two;
    }
    return s;
}

// The files are made once for the suite and shared through the static members, while the messages
// are collected afresh for each test.
class ProbeFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("probe-files"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_probe_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::ifstream in(*dir_ / "facts.txt");
        std::string line;
        // A line holds a file name and then key=value pairs parted by blanks: "a.avi width=64"
        // stores "64" under a.avi and width. The split is at the first '=', so a value may contain
        // another one but no blank.
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string name, kv;
            s >> name;
            while (s >> kv) (*facts_)[name][kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        }
    }
    // This frees the path object only; the directory on disk is not removed here.
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        messages_.clear();
        // The handler records the text in place of the normal display and answers 1. It captures
        // this fixture object, so it must not outlive the test.
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            messages_.push_back(text);
            return 1;
        });
    }
    // Takes the handler out before the fixture object it points to is destroyed.
    void TearDown() override { lumivex::SetMessageHandler({}); }

    static fs::path* dir_;
    // File name to field name to value, with the values kept as text just as facts.txt has them.
    static std::map<std::string, std::map<std::string, std::string>>* facts_;
    std::vector<std::string> messages_;
};
fs::path* ProbeFiles::dir_ = nullptr;
std::map<std::string, std::map<std::string, std::string>>* ProbeFiles::facts_ =
    new std::map<std::string, std::map<std::string, std::string>>;

TEST_F(ProbeFiles, FieldsAndKindsEqualTheOracles) {
    // With too few facts the loop below would check little or nothing and still pass.
    ASSERT_GE(facts_->size(), 11u);
    for (auto& [name, f] : *facts_) {
        SCOPED_TRACE(name);
        const fs::path path = *dir_ / name;
        // The extension alone picks the probe: .avi files go to the AVI one, all others to the
        // MPEG one.
        if (name.ends_with(".avi")) {
            CAviInfo avi(path);
            ASSERT_TRUE(avi.Read());
            EXPECT_EQ(avi.m_bValid, 1);
            const std::map<std::string, std::string> got = {{"riff", std::to_string(avi.m_RiffSize)},
                                                            {"uspf", std::to_string(avi.m_MicroSecPerFrame)},
                                                            {"maxbps", std::to_string(avi.m_MaxBytesPerSec)},
                                                            {"total", std::to_string(avi.m_TotalFrames)},
                                                            {"initial", std::to_string(avi.m_InitialFrames)},
                                                            {"streams", std::to_string(avi.m_Streams)},
                                                            {"buffer", std::to_string(avi.m_SuggestedBufferSize)},
                                                            {"width", std::to_string(avi.m_Width)},
                                                            {"height", std::to_string(avi.m_Height)},
                                                            {"type", Hex(avi.m_StreamType)},
                                                            {"handler", Hex(avi.m_StreamHandler)},
                                                            {"scale", std::to_string(avi.m_Scale)},
                                                            {"rate", std::to_string(avi.m_Rate)},
                                                            {"bits", std::to_string(avi.m_BitCount)},
                                                            {"compression", Hex(avi.m_Compression)},
                                                            {"image", std::to_string(avi.m_SizeImage)}};
            // The maps are compared whole, so a key found on one side only fails too. A field
            // added to the script's AVI facts must be added to the table above, numbers in decimal
            // and codes in hex.
            EXPECT_EQ(got, f);
        } else {
            CMpegInfo mpeg(path);
            ASSERT_EQ(mpeg.Read(), 1);
            EXPECT_EQ(mpeg.m_bValid, 1);
            // A missing key yields an empty string here, which no number converts to, so a gap in
            // the facts fails as well.
            EXPECT_EQ(std::to_string(mpeg.m_nStreamKind), f["kind"]);
            EXPECT_EQ(std::to_string(mpeg.m_bMpeg2), f["mpeg2"]);
        }
    }
    EXPECT_TRUE(messages_.empty());
}

// Read() and m_bValid tell two failures apart: a file that can't be opened gives 0 but leaves
// m_bValid at 1, while a file of the wrong format sets both to 0.
TEST_F(ProbeFiles, RefusedFilesAndTheirMessages) {
    const fs::path missing = *dir_ / "missing.avi";
    struct Case {
        const char* file;
        bool avi;
        int read, valid;
        std::string message;  // the path follows
    };
    // The MPEG message also shows the first four bytes in hex. dvsd.avi is given to the MPEG probe
    // on purpose, and its 52494646 is the "RIFF" that an AVI file starts with.
    const Case cases[] = {
        {"missing.avi", true, 0, 1, "ファイルを開けません。：\n"},
        {"riff_wave.avi", true, 0, 0, "AVI 形式ではありません。：\n"},
        {"missing.mpg", false, 0, 1, "ファイルを開けません。：\n"},
        {"starts_with_extension.mpg", false, 0, 0, "MPEG 形式ではありません。：000001b5 \n"},
        {"dvsd.avi", false, 0, 0, "MPEG 形式ではありません。：52494646 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The handler only appends, so without this the messages of earlier cases would be counted
        // again.
        messages_.clear();
        const fs::path path = *dir_ / c.file;
        int read = 0, valid = 0;
        if (c.avi) {
            CAviInfo avi(path);
            read = avi.Read();
            valid = avi.m_bValid;
            EXPECT_EQ(avi.m_Width, 0u);
        } else {
            CMpegInfo mpeg(path);
            read = mpeg.Read();
            valid = mpeg.m_bValid;
        }
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(valid, c.valid);
        // Exactly one message is allowed per refusal, and it ends with the full path.
        EXPECT_EQ(messages_, std::vector<std::string>{c.message + path.string()});
    }
    // A JUNK chunk before the header list: read without a message, with
    // the values the fixed offsets give.
    messages_.clear();
    CAviInfo junk(*dir_ / "junk_first.avi");
    EXPECT_TRUE(junk.Read());
    // The extra chunk pushes the stream header back, so other bytes lie at the offset of the type.
    // A probe that walked the chunks would find "vids" and fail here.
    EXPECT_NE(std::string(junk.m_StreamType), "vids");
    EXPECT_TRUE(messages_.empty());
}

TEST(AviCodecNames, HandlersInTheTableAndOutsideIt) {
    struct Case {
        // Four characters and a terminator; shorter names are filled up with blanks, as in "Y8  ".
        const char handler[5];
        const char* text;
        bool known;
    };
    // Four blanks are a known entry meaning uncompressed, whereas four zero bytes are unknown.
    // IV45 is in the table but IV51 is not, so the first two letters don't decide.
    const Case cases[] = {
        {"mjpg", "Motion JPEG", true},    {"    ", "無圧縮", true},
        {{0, 0, 0, 0, 0}, "不明", false}, {"MPEG", "MPEG-1", true},
        {"IV45", "Intel Indeo 4", true},  {"iv37", "Intel Indeo 3", true},
        {"rle ", "RLE 圧縮 RGB", true},   {"RLE8", "RLE 圧縮 8bpp RGB", true},
        {"Y8  ", "Grayscale 8bpp", true}, {"CRAM", "Microsoft Video 1", true},
        {"H264", "不明", false},          {"IV51", "不明", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        CAviInfo avi;
        // All five bytes are copied, terminator included. No file is read, so the handler is the
        // only input set for the lookup.
        std::memcpy(avi.m_StreamHandler, c.handler, 5);
        std::string text;
        // The text is filled in either way: an unknown handler returns false and still gives 不明.
        EXPECT_EQ(avi.GetCompressionName(&text), c.known);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
