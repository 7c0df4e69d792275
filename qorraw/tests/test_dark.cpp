// The dark subtraction against numpy, the size message and the progress.
#include "qorraw/RawFrame.h"

#include "qorcim/Progress.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace raw = lumivex::raw;
using Policy = CVmManager::AllocationPolicy;

// The fixed seed makes the values repeat from run to run, so a failure can be reproduced. The
// pixels are filled in the order in which Pixels reads them back.
std::unique_ptr<CZylImage> Image(const std::shared_ptr<CVmManager>& m, int w, int h, int planes, unsigned seed,
                                 float lo, float hi) {
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img->SetPixelGrayRaw(x, y, u(rng), p);
    return img;
}

// Flattens plane after plane and row after row: the value of plane p, row y, column x lies at p *
// w * h + y * w + x. The oracle's input files have this same layout.
std::vector<float> Pixels(const CZylImage& img) {
    std::vector<float> out;
    for (int p = 0; p < img.GetPlanes(); ++p)
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixelGrayRaw(x, y, p));
    return out;
}

// Bare 4-byte floats in the machine's byte order with no header, which is why the script gets the
// sizes and plane counts as arguments. The temporary stream closes at the end of the statement, so
// the file is complete before the child process opens it.
void Save(const std::filesystem::path& p, const std::vector<float>& v) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 4));
}

// Returns n values whatever the file holds; those the file does not supply stay 0.
std::vector<float> Load(const std::filesystem::path& p, std::size_t n) {
    std::vector<float> v(n);
    std::ifstream(p, std::ios::binary).read(reinterpret_cast<char*>(v.data()), std::streamsize(n * 4));
    return v;
}

TEST(ProcDark, AgreesWithNumpyPlaneByPlane) {
    // The plane counts also differ both ways: one dark plane for three, two for three, and three
    // for one. The oracle gets the same counts and decides what the result must be.
    struct Row {
        int imagePlanes, darkPlanes, clamp;
        Policy policy;
    } rows[] = {
        {1, 1, 1, Policy::WholeImage}, {1, 1, 0, Policy::FixedSize}, {3, 3, 1, Policy::PerPlane},
        {3, 3, 0, Policy::WholeImage}, {3, 1, 1, Policy::FixedSize}, {3, 1, 0, Policy::WholeImage},
        {1, 3, 1, Policy::WholeImage}, {3, 2, 1, Policy::PerPlane},
    };
    // The sides differ and are odd, so swapped axes or a wrong row length would move pixels and
    // show up as mismatches.
    const int w = 37, h = 23;
    const auto dir = lumivex::test::MakeTempDir("dark");
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.imagePlanes << "/" << r.darkPlanes << " clamp " << r.clamp);
        auto m = lumivex::test::MakeManager(r.policy, 512);
        // Image seeds run from 10 to 17 and dark seeds from 50 to 57, so no image shares its
        // random sequence with a dark. The dark reaches 120 against the image's 100, which yields
        // negative differences for both clamp settings.
        auto image = Image(m, w, h, r.imagePlanes, 10 + n, 0, 100);
        auto dark = Image(m, w, h, r.darkPlanes, 50 + n, 0, 120);
        const auto stem = dir / std::to_string(n++);
        // Both inputs must be saved before ProcDark runs, since it writes its result over the
        // image.
        Save(stem.string() + ".a", Pixels(*image));
        Save(stem.string() + ".d", Pixels(*dark));
        const auto oracle = lumivex::test::RunChild({LUMIVEX_PYTHON, DARK_ORACLE, stem.string() + ".a",
                                                     stem.string() + ".d", stem.string() + ".o", std::to_string(w),
                                                     std::to_string(h), std::to_string(r.imagePlanes),
                                                     std::to_string(r.darkPlanes), std::to_string(r.clamp)});
        ASSERT_EQ(oracle.exit_code, 0) << oracle.out;
        raw::DarkOptions o;
        o.clamp = r.clamp;
        raw::ProcDark(image.get(), dark.get(), o);
        const auto got = Pixels(*image);
        const auto want = Load(stem.string() + ".o", got.size());
        ASSERT_EQ(got.size(), want.size());
        int bad = 0;
        // The floats must match exactly, without a tolerance. Counting gives one failure per row
        // instead of up to 2553 of them (37 * 23 * 3).
        for (std::size_t i = 0; i < got.size(); ++i) bad += got[i] != want[i];
        EXPECT_EQ(bad, 0);
    }
}

TEST(ProcDark, TheClampStoresZeroForANegativeDifference) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage);
    for (int clamp : {1, 0}) {
        CZylImage image(m, DataTypeReal32, 1, 1, 1, 1.0, 0.0, 0), dark(m, DataTypeReal32, 1, 1, 1, 1.0, 0.0, 0);
        image.SetPixelGrayRaw(0, 0, 100.0f, 0);
        dark.SetPixelGrayRaw(0, 0, 130.0f, 0);
        raw::DarkOptions o;
        o.clamp = clamp;
        raw::ProcDark(&image, &dark, o);
        // 100 - 130 is -30, which is kept without the clamp and becomes 0 with it.
        EXPECT_EQ(image.GetPixelGrayRaw(0, 0, 0), clamp ? 0.0f : -30.0f);
    }
}

// Writes each progress message as "code:value " into one string, so that a single comparison
// checks codes, values and order together. For the begin code the argument is a pointer to the
// caption, which is copied here during the call.
class ProgressLog : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        log +=
            std::to_string(code) + ":" +
            (code == lumivex::PROGRESS_BEGIN ? std::string(reinterpret_cast<const char*>(arg)) : std::to_string(arg)) +
            " ";
        return 0;
    }
    std::string log;
};

TEST(ProcDark, ProgressCodesAndTheSizeMessage) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage);
    std::vector<std::string> messages;
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        messages.push_back(text);
        return 1;
    });
    struct Row {
        const char* what;
        int darkWidth, darkHeight, height;
        // Null stands for the list of 1 to 100 built below. An empty string is a real expectation:
        // no progress message at all, not even the begin.
        const char* log;
        std::size_t messages;
    } rows[] = {
        {"three rows", 8, 3, 3, "0:Canon CR2 ダーク補正中... 1:33 1:66 1:100 2:0 ", 0},
        {"rows whose percentages repeat", 8, 250, 250, nullptr, 0},
        {"a dark one row shorter", 8, 2, 3, "", 1},
        {"a dark one column narrower", 7, 3, 3, "", 1},
    };
    // Percentages round down: of three rows the first gives 100 / 3 = 33 and the second 66. With
    // 250 rows several rows share a percentage (rows 3 and 4 both give 1), and the repeats must
    // not be sent.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        messages.clear();
        auto image = Image(m, 8, r.height, 1, 1, 50, 60);
        auto dark = Image(m, r.darkWidth, r.darkHeight, 1, 2, 0, 10);
        const auto before = Pixels(*image);
        ProgressLog window;
        raw::DarkOptions o;
        o.caption = "Canon CR2 ダーク補正中...";
        o.progress = window.handle();
        raw::ProcDark(image.get(), dark.get(), o);
        // Fatal on a mismatch, because messages[0] is read next.
        ASSERT_EQ(messages.size(), r.messages);
        if (r.messages) {
            EXPECT_EQ(messages[0], raw::DarkSizeMessage());
            EXPECT_EQ(Pixels(*image), before) << "the image stays undarkened";
        }
        if (r.log) {
            EXPECT_EQ(window.log, r.log);
        } else {
            // Every percentage once, rising, then the end.
            std::string expected = "0:Canon CR2 ダーク補正中... ";
            for (int p = 1; p <= 100; ++p) expected += "1:" + std::to_string(p) + " ";
            EXPECT_EQ(window.log, expected + "2:0 ");
        }
    }
    // The handler refers to the local message list, so it is taken out before that list ends.
    lumivex::SetMessageHandler({});
}

TEST(ProcDark, NullImagesDoNothing) {
    auto m = lumivex::test::MakeManager(Policy::WholeImage);
    auto image = Image(m, 2, 2, 1, 1, 5, 6);
    const auto before = Pixels(*image);
    raw::ProcDark(image.get(), nullptr, {});
    // Here the image stands in the dark's place, and the comparison below covers both calls.
    raw::ProcDark(nullptr, image.get(), {});
    EXPECT_EQ(Pixels(*image), before);
}

}  // namespace
