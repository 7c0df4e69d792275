// The RC-Astro processing operation end to end against the stand-in
// program, its pieces of image exchange, and the replay of its history
// steps. The round trip is checked against a numpy model, the input file
// with astropy and fitsverify.
#include "qord01/RcAstroExchange.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include "platform/Utf16Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::rcastro;
using lumivex::test::RunChild;

// LUMIVEX_SOURCE_DIR is a string the build supplies, so the tests need the source tree in place
// when they run, not just when they are compiled.
const std::string kStandin = std::string(LUMIVEX_SOURCE_DIR) + "/qord01/tools/rc-astro-standin";
const std::string kModel = std::string(LUMIVEX_SOURCE_DIR) + "/qord01/tests/rcastro_model.py";

// A document of the fake template, keeping its image and path.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    std::string path;
    // Records of what the code under test asked for; setting them has no other effect.
    bool modified = false, closed = false;
    void SetModifiedFlag(bool m) override { modified = m; }
    bool IsModified() const override { return modified; }
    std::string GetPathName() const override { return path; }
    // The title follows the path, so a document given a path no longer answers to the title it had
    // before.
    void SetPathName(const std::string& p, bool) override { path = p, title = p; }
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
    // Closing leaves the object alive in the factory's list. DiscardDocument is what destroys it.
    void OnCloseDocument() override { closed = true; }
};

class Documents : public IQorDocFactory {
public:
    // Held by unique_ptr so that a Doc keeps its address when the vector grows; the raw pointers
    // handed out by MakeDocument and GetDocuments stay valid until DiscardDocument or the end of
    // the fixture.
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        // A new document starts untitled, so a title found later was set by the code under test.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        // Matches by address and destroys the document, after which the caller's pointer must not
        // be used. A pointer that is not in the list changes nothing.
        std::erase_if(docs, [&](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

// Three parallel lists with one entry per plane. Image() indexes them by plane without a check, so
// each needs at least as many entries as the image has planes.
struct Levels {
    std::vector<double> minimum, maximum, gamma;
};

// Flattens the image with x running fastest, then y, then the plane. The raw files shared with the
// Python model use this order too. In a 9 x 7 image sample 70 is plane 1, row 0, x 7, because 70 -
// 63 = 7.
std::vector<float> Pixels(const CZylImage& image) {
    std::vector<float> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
    return out;
}

class RcAstroExecutor : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = lumivex::test::TempRoot() /
               ("rcx-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an earlier run of the same test are removed first, since several checks
        // rest on a file being absent or on tmp being empty. The folder has to exist before TMPDIR
        // names it.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        ::setenv("STANDIN_LOG", (dir_ / "argv.txt").c_str(), 1);
        ::setenv("STANDIN_KEEP", (dir_ / "input.fits").c_str(), 1);
        ::unsetenv("STANDIN_MODE");
        ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", kStandin), 1);
        // The host and the document factory are registered as raw pointers to members of this
        // fixture, which is why TearDown takes both back before the members are destroyed.
        SetRunHost(&host_);
        CQorDoc::SetDocumentFactory(&documents_);
        manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    }
    void TearDown() override {
        CQorDoc::SetDocumentFactory(nullptr);
        SetRunHost(nullptr);
        for (const char* v : {"TMPDIR", "STANDIN_LOG", "STANDIN_KEEP", "STANDIN_MODE", "STANDIN_PSF", "STANDIN_OUTSIDE",
                              "STANDIN_VERSION"})
            ::unsetenv(v);
        (void)lumivex::CRegistry::DeleteValue("RC-Astro", "Command");
    }

    // Pixels from a formula, levels and gammas per plane.
    std::unique_ptr<CZylImage> Image(int w, int h, int planes, const Levels& levels) {
        auto image = std::make_unique<CZylImage>(manager_, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
        // The terms weigh x, y and plane differently, so swapped axes or planes change the values.
        // At x 1, y 2, plane 1 the sample is 100 + 37 + 44 + 250 - 0 = 431. The modulo term makes
        // neighbouring pixels rise and fall instead of forming a smooth ramp.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image->SetPixelGrayRaw(x, y, float(100 + 37 * x + 11 * y * y + 250 * p - 40 * ((x + y) % 3)), p);
        for (int p = 0; p < planes; ++p) {
            const auto i = std::size_t(p);
            (void)image->SetLevel(p, levels.minimum[i], levels.maximum[i], levels.gamma[i]);
        }
        image->SetOwnLevel(true);
        return image;
    }

    // Tells whether the run removed its working files: TMPDIR points at this folder and nothing in
    // the tests writes there. The folder itself must still exist, as is_empty throws on a missing
    // path.
    bool FolderGone() const { return fs::is_empty(dir_ / "tmp"); }

    // Runs one operation and returns its result, 1 for success and 0 for failure. A null context
    // means the whole image, and a null psf leaves the options as given.
    int Execute(CZylImage& target, CZylImage& source, const char* word, const std::string& options,
                bool roundLevel = false, bool stars = false, lumivex::ImageProcExecuteContext* context = nullptr,
                const RcAstroPsfSetting* psf = nullptr, CLumivexDocInterface** doc = nullptr,
                const std::string& title = "M42.fts") {
        // An unknown word gives a null tool. The word is still passed on, with "?" as its display
        // name, so that the executor's own refusal is what gets tested.
        const RcAstroTool* tool = FindRcAstroTool(word);
        int shown = -1;
        const int r = ExecuteRcAstroTool(manager_, &target, &source, context, word, tool ? tool->name : "?", options,
                                         roundLevel, stars, title, doc, psf, &shown);
        // shown starts at -1 so that an executor that never sets it fails here. The expected value
        // comes from the host's message list, so a test that goes on after a failure has to clear
        // host_.messages before the next call.
        EXPECT_EQ(shown, host_.messages.empty() ? 0 : 1);
        return r;
    }

    // An image without a history object counts as one with no steps, which lets two images be
    // compared whether or not either has a history.
    std::vector<std::string> History(const CZylImage& image) const {
        return image.History() ? image.History()->serialize_script() : std::vector<std::string>{};
    }

    fs::path dir_;
    HeadlessRunHost host_;
    Documents documents_;
    std::shared_ptr<CVmManager> manager_;
};

TEST_F(RcAstroExecutor, TheRoundTripMatchesTheModel) {
    struct Case {
        const char* name;
        int planes;
        Levels levels;
        bool roundLevel;
        bool partial;
    };
    // With roundLevel false the pixels are scaled by computed headroom levels, with true by the
    // image's own levels. The third case really clips at both ends: plane 0 holds values from 94
    // upward and beyond 512, while its levels run from 128 to 512.
    const Case cases[] = {
        {"grey, headroom levels", 1, {{0}, {2048}, {1.5}}, false, false},
        {"colour, one level set, preview rectangle", 3, {{64, 64, 64}, {1024, 1024, 1024}, {1, 2, 0.5}}, true, true},
        {"colour, levels per plane, clipped", 3, {{128, 0, 256}, {512, 1024, 768}, {1, 1.25, 0.75}}, true, false},
        {"colour, headroom levels, preview rectangle", 3, {{32, 16, 48}, {600, 700, 800}, {1, 1, 2}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.messages.clear();
        // Width and height differ so that a transposed image cannot pass.
        const int w = 9, h = 7;
        auto source = Image(w, h, c.planes, c.levels);
        const std::vector<float> before = Pixels(*source);
        CZylImage target;
        // The same four numbers are written into the JSON for the model below; change them
        // together. The rectangle is off centre, so a mirrored or shifted one would give other
        // pixels.
        const CRect rect{2, 1, 6, 5};
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
        // Stops the test on failure, because the steps below read files that a successful run
        // leaves behind.
        ASSERT_EQ(Execute(target, *source, "nxt", " --dn 0.5", c.roundLevel, false, c.partial ? &context : nullptr), 1)
            << (host_.messages.empty() ? "" : host_.messages[0]);
        EXPECT_TRUE(host_.messages.empty());
        EXPECT_EQ(Pixels(*source), before);  // the source is left alone
        EXPECT_TRUE(FolderGone());

        // The model and the input file.
        {
            // Both streams close at the end of this block, so their contents are on disk before
            // the model is started. The floats are written in the machine's own byte order.
            std::ofstream raw(dir_ / "source.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size() * sizeof(float)));
            std::ofstream json(dir_ / "case.json");
            // A global locale with digit grouping could print 1024 as "1,024", which JSON would
            // read as two numbers. The stream keeps its default six significant digits, so levels
            // with more digits would reach the model rounded.
            json.imbue(std::locale::classic());
            json << "{\"width\":" << w << ",\"height\":" << h << ",\"planes\":" << c.planes << ",\"minimum\":[";
            for (int p = 0; p < c.planes; ++p) json << (p ? "," : "") << c.levels.minimum[std::size_t(p)];
            json << "],\"maximum\":[";
            for (int p = 0; p < c.planes; ++p) json << (p ? "," : "") << c.levels.maximum[std::size_t(p)];
            json << "],\"round_level\":" << (c.roundLevel ? "true" : "false")
                 << ",\"rect\":" << (c.partial ? "[2,1,6,5]" : "null") << "}";
        }
        const auto model =
            RunChild({LUMIVEX_PYTHON, kModel, (dir_ / "case.json").string(), (dir_ / "source.raw").string(),
                      (dir_ / "input.fits").string(), (dir_ / "expected.raw").string()});
        // A failed model ends the test here; otherwise an expected.raw from the previous case
        // could be compared by mistake.
        ASSERT_EQ(model.out, "ok\n");
        const auto verify = RunChild({"/usr/bin/fitsverify", "-q", (dir_ / "input.fits").string()});
        EXPECT_EQ(verify.exit_code, 0) << verify.out;
        EXPECT_NE(verify.out.find("OK"), std::string::npos) << verify.out;

        const std::string expectedBytes = lumivex::test::ReadBytes(dir_ / "expected.raw");
        std::vector<float> expected(expectedBytes.size() / sizeof(float));
        // Copied bytewise, as a char buffer may not be read through a float pointer.
        std::memcpy(expected.data(), expectedBytes.data(), expected.size() * sizeof(float));
        ASSERT_EQ(target.GetBitsPixel(), DataTypeReal32);
        const std::vector<float> got = Pixels(target);
        // Has to come before the loop, which indexes both vectors by the size of got.
        ASSERT_EQ(got.size(), expected.size());
        // The tolerance is in pixel units, not normalised ones. It leaves room for float rounding
        // when values are scaled down to 0..1 and back up by a span that can exceed a thousand.
        // ASSERT stops at the first bad sample instead of reporting hundreds.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 2e-3) << "sample " << i;

        // The result shows with the source's levels and gammas even where other levels were used
        // to scale the pixels for the exchange.
        for (int p = 0; p < c.planes; ++p) {
            const auto i = std::size_t(p);
            EXPECT_DOUBLE_EQ(target.GetLevelMin(p), c.levels.minimum[i]);
            EXPECT_DOUBLE_EQ(target.GetLevelMax(p), c.levels.maximum[i]);
            EXPECT_DOUBLE_EQ(target.GetLevelGamma(p), c.levels.gamma[i]);
        }
        const auto lines = History(target);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("rc_astro_nxt"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("# RC-Astro standin-1.0"), std::string::npos) << lines.back();
        // Scaling the pixels for the program is part of the one step and must not show up in it as
        // arithmetic of its own.
        EXPECT_EQ(lines.back().find("arithmetic_calculation"), std::string::npos);
    }
}

TEST_F(RcAstroExecutor, TheStepRecordsWhatRanAndParsesAsPython) {
    ::setenv("STANDIN_PSF", "radius", 1);
    ::setenv("STANDIN_VERSION", "7.1.0", 1);
    auto source = Image(6, 5, 1, {{0}, {1000}, {1}});
    CZylImage target;
    // The first member, 0, turns the automatic PSF off and the second is the radius. Both come
    // back below as automatic_psf and psf_radius.
    const RcAstroPsfSetting psf{0, 2.5};
    ASSERT_EQ(Execute(target, *source, "bxt", " --ss 0.25", false, false, nullptr, &psf), 1);
    const auto* node = target.History() ? target.History()->node().get() : nullptr;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "rc_astro_bxt");
    const auto& params = node->params();
    // The step keeps the complete option text: the options passed in, followed by the PSF options
    // in the spelling of the program that ran. With STANDIN_PSF set to "radius" the 2.5 is written
    // unchanged.
    EXPECT_EQ(lumivex::text::utf16_to_utf8(params.get("options").get_string()), " --ss 0.25 --no-ansr --nsr 2.5");
    EXPECT_EQ(params.get("round_level").get_bool(), false);
    EXPECT_EQ(params.get("stars").get_bool(), false);
    EXPECT_EQ(params.get("automatic_psf").get_bool(), false);
    EXPECT_DOUBLE_EQ(params.get("psf_radius").get_float64(), 2.5);
    EXPECT_EQ(lumivex::text::utf16_to_utf8(params.get("rc_astro_version").get_string()), "7.1.0");

    const auto lines = History(target);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(dir_ / "history.py") << [&] {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }();
    // A syntax error makes ast.parse raise before the print, so the output can be "True" only if
    // the script parses and the version comment is in it.
    const auto parsed = RunChild({LUMIVEX_PYTHON, "-c",
                                  "import ast,sys; t=open(sys.argv[1]).read(); ast.parse(t); "
                                  "print('# RC-Astro 7.1.0' in t)",
                                  (dir_ / "history.py").string()});
    EXPECT_EQ(parsed.out, "True\n");
}

TEST_F(RcAstroExecutor, StarsOpenAsANewDocumentTitledFromTheSource) {
    auto source = Image(8, 6, 3, {{0, 0, 0}, {900, 900, 900}, {1, 1, 1}});
    CZylImage target;
    CLumivexDocInterface* doc = nullptr;
    // Stars need both the " --stars" option and the stars argument. The failure cases of the next
    // test cover one without the other.
    ASSERT_EQ(Execute(target, *source, "sxt", " --stars", false, true, nullptr, nullptr, &doc), 1);
    ASSERT_EQ(documents_.docs.size(), 1u);
    EXPECT_EQ(doc, documents_.docs[0].get());
    EXPECT_EQ(documents_.docs[0]->GetTitle(), "M42-stars.fts");
    EXPECT_TRUE(documents_.docs[0]->modified);
    const auto& image = documents_.docs[0]->image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPlanes(), 3);
    // The stand-in's stars are a quarter of the normalised input; the stars
    // levels start at 0 and span the headroom.
    const double top = source->GetPixelGrayRaw(7, 5, 2);
    // The brightest pixel is 100 + 259 + 275 + 500 = 1134. The headroom runs from 0 to 4 x 1134 =
    // 4536, so it is normalised to 0.25; a quarter of that is 0.0625, and scaled back by 4536 it
    // gives 283.5.
    EXPECT_NEAR(image->GetPixelGrayRaw(7, 5, 2), 0.25 * 0.25 * 4.0 * top, 1e-3 * top);
    EXPECT_TRUE(FolderGone());

    // A second run gets the next free title; a replay the display name.
    ASSERT_EQ(Execute(target, *source, "sxt", " --stars", false, true), 1);
    // The document of the first run is still open under "M42-stars.fts", so a number is added
    // before the extension.
    EXPECT_EQ(documents_.docs.back()->GetTitle(), "M42-stars1.fts");
    // The empty last argument stands for a source without a title, so the tool's display name
    // takes its place.
    ASSERT_EQ(Execute(target, *source, "sxt", " --stars", false, true, nullptr, nullptr, nullptr, ""), 1);
    EXPECT_EQ(documents_.docs.back()->GetTitle(), "StarXTerminator-stars.fts");
}

TEST_F(RcAstroExecutor, FailuresShowTheirMessageAndLeaveACopyOfTheSource) {
    struct Case {
        const char* name;
        const char* mode;
        const char* word;
        const char* options;
        bool stars;
        const char* message;
    };
    // message is searched for as a substring. The text "オプション" has a second role: the loop below
    // compares against it exactly to pick the cases in which the program must not have been
    // started.
    const Case cases[] = {
        {"a processing failure", "fail", "nxt", " --dn 0.5", false, "処理できません"},
        {"an output of another size", "size", "nxt", "", false,
         "RC-Astroの出力画像を読み込めないか、画像サイズ・チャンネル数が処理対象と一致しません。"},
        {"an output of another plane count", "planes", "nxt", "", false,
         "RC-Astroの出力画像を読み込めないか、画像サイズ・チャンネル数が処理対象と一致しません。"},
        {"stars asked of a tool that writes none", "ok", "bxt", "", true, "RC-Astroの星画像を開けませんでした。"},
        {"stars asked without the option", "ok", "sxt", "", true, "RC-Astroの星画像を開けませんでした。"},
        {"an option the tool does not have", "ok", "nxt", " --dn 0.5 -o /tmp/elsewhere.fits", false, "オプション"},
        {"a value that is not a number", "ok", "bxt", " --ss nan", false, "オプション"},
        {"more iterations than the dialog takes", "ok", "nxt", " --dn 0.5 --it 6", false, "オプション"},
        {"iterations of the largest int", "ok", "nxt", " --it 2147483647", false, "オプション"},
        {"a part of an iteration", "ok", "nxt", " --it 1.5", false, "オプション"},
        {"no iteration", "ok", "nxt", " --it 0", false, "オプション"},
    };
    auto source = Image(5, 4, 3, {{0, 0, 0}, {500, 500, 500}, {1, 1, 1}});
    const std::vector<float> pixels = Pixels(*source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.messages.clear();
        // The log of the previous case would otherwise make a program that never started look as
        // if it had run.
        fs::remove(dir_ / "argv.txt");
        ::setenv("STANDIN_MODE", c.mode, 1);
        CZylImage target;
        EXPECT_EQ(Execute(target, *source, c.word, c.options, false, c.stars), 0);
        ASSERT_EQ(host_.messages.size(), 1u);
        EXPECT_NE(host_.messages[0].find(c.message), std::string::npos) << host_.messages[0];
        // A failed run still fills the target, with the source's pixels and history, so the caller
        // is not left with an empty image.
        EXPECT_EQ(Pixels(target), pixels);
        EXPECT_EQ(History(target), History(*source));  // no step
        EXPECT_TRUE(documents_.docs.empty());
        EXPECT_TRUE(FolderGone());
        if (std::string(c.message) == "オプション") {
            EXPECT_FALSE(fs::exists(dir_ / "argv.txt"));  // never started
        }
    }

    host_.messages.clear();
    ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", (dir_ / "missing").string()), 1);
    (void)lumivex::CRegistry::DeleteValue("RC-Astro", "ExecutablePath");
    // Copied into a string because the setenv that follows may invalidate the pointer returned by
    // getenv. With the command pointing at a missing file, the stored path deleted and PATH
    // leading nowhere, no program can be found.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ / "nothing").c_str(), 1);
    CZylImage target;
    EXPECT_EQ(Execute(target, *source, "nxt", ""), 0);
    ::setenv("PATH", path.c_str(), 1);
    // Checked after PATH has been restored, since a failing ASSERT leaves the test at once and the
    // later tests need the real PATH.
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0],
              "RC-Astro CLIが見つかりません。ダイアログを開き直してセットアップ手順を確認してください。");

    host_.messages.clear();
    CZylImage empty;
    EXPECT_EQ(Execute(target, empty, "nxt", ""), 0);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], "RC-Astroに渡す処理対象の画像がありません。");

    // An unknown tool word fails without a message.
    host_.messages.clear();
    EXPECT_EQ(Execute(target, *source, "xyz", ""), 0);
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(RcAstroExecutor, AnOutputAnnouncedOutsideItsFolderIsNeitherOpenedNorDeleted) {
    // Lies beside the tmp folder, not in it, so clearing the run's own folder cannot touch it and
    // FolderGone does not count it.
    const fs::path outside = dir_ / "precious-stars.fits";
    std::ofstream(outside) << "keep me";
    ::setenv("STANDIN_MODE", "outside", 1);
    ::setenv("STANDIN_OUTSIDE", outside.c_str(), 1);
    auto source = Image(4, 4, 1, {{0}, {300}, {1}});
    CZylImage target;
    // The run as a whole fails when the announced stars file is refused, with the same message as
    // for stars that were never written.
    EXPECT_EQ(Execute(target, *source, "nxt", "", false, true), 0);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], "RC-Astroの星画像を開けませんでした。");
    EXPECT_EQ(lumivex::test::ReadBytes(outside), "keep me");
    EXPECT_TRUE(FolderGone());
}

TEST_F(RcAstroExecutor, OutputRowOrderFollowsTheFilesOwnCard) {
    // The stand-in's output keeps the input's row order; a file marked
    // bottom-up is turned over, whatever the reading setting says.
    struct Case {
        const char* card;
        int setting;
        bool reversed;
    };
    // Each card is paired with both values of the setting, and the result depends on the card
    // alone. "none" behaves like "TOP-DOWN".
    const Case cases[] = {{"TOP-DOWN", 0, false}, {"TOP-DOWN", 1, false}, {"none", 0, false},
                          {"none", 1, false},     {"BOTTOM-UP", 0, true}, {"BOTTOM-UP", 1, true}};
    auto source = Image(3, 4, 1, {{0}, {400}, {1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + std::to_string(c.setting));
        ::setenv("STANDIN_ROWORDER", c.card, 1);
        ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", c.setting, lumivex::CRegistry::TYPE_BOOL), 1);
        CZylImage target;
        ASSERT_EQ(Execute(target, *source, "nxt", ""), 1);
        // Output = 0.5 x input + 0.125 in normalised terms: rows keep their
        // order when the first row stays the darkest.
        EXPECT_EQ(target.GetPixelGrayRaw(0, 0, 0) < target.GetPixelGrayRaw(0, 3, 0), !c.reversed);
    }
    ::unsetenv("STANDIN_ROWORDER");
    (void)lumivex::CRegistry::DeleteValue("IO", "FitsBottomUp");
}

// --- Pieces of the exchange -------------------------------------------------------

TEST(RcAstroExchange, NamesAndHeadroom) {
    struct PathCase {
        const char* path;
        const char* stars;
    };
    // The suffix goes before the extension, and a name without one gets ".fits". The third path
    // shows that a dot in a folder name is not taken for an extension.
    for (const PathCase& c : std::initializer_list<PathCase>{{"/t/rco.fits", "/t/rco-stars.fits"},
                                                             {"/t/rco", "/t/rco-stars.fits"},
                                                             {"/t.d/rco", "/t.d/rco-stars.fits"}})
        EXPECT_EQ(MakeStarsPath(c.path), c.stars) << c.path;
    // The test ignores case and looks at the file name alone, so a folder ending in "-stars" does
    // not count.
    EXPECT_TRUE(IsStarsFileName("/a/M42-STARS.fits"));
    EXPECT_FALSE(IsStarsFileName("/a-stars/rco.fits"));
    EXPECT_TRUE(EqualsNoCase("/T/Rco.FITS", "/t/rco.fits"));

    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    CZylImage image(manager, DataTypeReal32, 2, 2, 2, 1.0, 0.0, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[8] = {10, nan, 30, 20, 5, std::numeric_limits<float>::infinity(), 40, 12};
    // Index i becomes x = i % 2, y = (i / 2) % 2 and plane i / 4. The NaN therefore lands at x 1,
    // y 0 of plane 0 and the infinity at the same place in plane 1.
    for (int i = 0; i < 8; ++i) image.SetPixelGrayRaw(i % 2, (i / 2) % 2, values[i], i / 4);
    (void)image.SetLevel(0, 10, 100, 1.0);
    (void)image.SetLevel(1, 4, 50, 2.0);
    const LevelSnapshot headroom = ComputeHeadroomLevels(&image);
    // All planes share one range. It starts at the lowest level minimum, 4, and spans four times
    // the distance to the largest finite pixel: 40 - 4 = 36, so the maximum is 4 + 144 = 148. NaN
    // and infinity are passed over, and the gammas stay per plane.
    EXPECT_EQ(headroom.minimum, (std::vector<double>{4, 4}));
    EXPECT_EQ(headroom.maximum, (std::vector<double>{4 + 4 * 36, 4 + 4 * 36}));
    EXPECT_EQ(headroom.gamma, (std::vector<double>{1.0, 2.0}));
    // Per-plane normalising: a NaN becomes 1, values limited to 0..1.
    const LevelSnapshot perPlane{{10, 0}, {30, 100}, {1, 1}};
    // Plane 0 maps 10..30 to 0..1, so 30 becomes 1 and 20 becomes 0.5; plane 1 maps 0..100, so 5
    // becomes 0.05.
    auto copy = MakeNormalisedCopy(manager, &image, perPlane, false);
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->GetPixelGrayRaw(1, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(copy->GetPixelGrayRaw(0, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(copy->GetPixelGrayRaw(1, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(copy->GetPixelGrayRaw(0, 0, 1), 0.05f);
    EXPECT_DOUBLE_EQ(copy->GetLevelMax(1), 1.0);
    // One plane's levels for a two-plane image yield a null copy, so callers have to test the
    // result.
    EXPECT_FALSE(MakeNormalisedCopy(manager, &image, LevelSnapshot{{0}, {1}, {1}}, false));  // does not fit

    CZylImage flat(manager, DataTypeReal32, 2, 1, 1, 1.0, 0.0, 1);
    flat.SetPixelGrayRaw(0, 0, 7.f, 0);
    flat.SetPixelGrayRaw(1, 0, 7.f, 0);
    (void)flat.SetLevel(0, 7, 20, 1.0);
    // With every pixel at the minimum the distance is 0 and is replaced by 1, giving 7 + 4 x 1 =
    // 11, so the range never has zero width.
    EXPECT_EQ(ComputeHeadroomLevels(&flat).maximum, std::vector<double>{11});
}

// --- Replay -------------------------------------------------------------------------

TEST_F(RcAstroExecutor, StepsReplayWithTheProgramInstalledNow) {
    auto& registry = lumivex::ImageProcSpecificationManager::Instance();
    SetupRcAstroHistory();
    // Called a second time on purpose: repeated setup must be harmless, and the count below still
    // has to be three.
    SetupRcAstroHistory();
    for (const char* op : {"rc_astro_bxt", "rc_astro_nxt", "rc_astro_sxt"}) {
        EXPECT_TRUE(registry.is_defined(op)) << op;
        // The executor adds the history step itself, so the registry must not commit another. The
        // history size after the replay confirms it.
        EXPECT_TRUE(registry.is_discard_history_commit(op)) << op;
        EXPECT_TRUE(lumivex::is_editable_processing(op)) << op;
    }
    int defined = 0;
    // rfind with position 0 can match only at the start of the name, so this counts the names with
    // the prefix.
    registry.walk_unary(
        [&](const std::string& name, const auto&, const auto&) { defined += name.rfind("rc_astro_", 0) == 0 ? 1 : 0; });
    EXPECT_EQ(defined, 3);

    // Recorded with the radius spelling, replayed with the diameter one.
    ::setenv("STANDIN_PSF", "diameter", 1);
    ::setenv("STANDIN_VERSION", "8.0.0", 1);
    auto source = Image(6, 4, 1, {{0}, {800}, {1}});
    CZylImage target;
    lumivex::ImageParameters recorded;
    // No "stars" value is recorded here, and the step still replays, as one without a stars
    // document.
    recorded.set("options", lumivex::text::utf8_to_utf16(" --ss 0.5 --no-ansr --nsr 2.5"));
    recorded.set("round_level", false);
    recorded.set("automatic_psf", false);
    recorded.set("psf_radius", 2.5);
    recorded.set("rc_astro_version", std::u16string(u"6.0"));
    const auto before = History(*source).size();
    ASSERT_EQ(registry.execute_unary("rc_astro_bxt", &target, source.get(), recorded, nullptr),
              lumivex::ImageProcExecResult::Success)
        << (host_.messages.empty() ? "" : host_.messages[0]);
    const auto* node = target.History()->node().get();
    EXPECT_EQ(History(target).size(), before + 1);  // the executor's own step only
    // The recorded PSF options are taken out and written anew from psf_radius for the program
    // found now. It takes a diameter, so the radius 2.5 becomes 5, while " --ss 0.5" is kept.
    EXPECT_EQ(lumivex::text::utf16_to_utf8(node->params().get("options").get_string()),
              " --ss 0.5 --no-auto-nonstellar-psf --nonstellar-diameter 5");
    EXPECT_EQ(lumivex::text::utf16_to_utf8(node->params().get("rc_astro_version").get_string()), "8.0.0");

    // A crafted option text never reaches the program.
    fs::remove(dir_ / "argv.txt");
    // The other recorded values stay in place, so the unlisted option is what changes. Removing
    // the log first matters, because the successful replay above wrote one.
    recorded.set("options", lumivex::text::utf8_to_utf16(" --dn 0.5 --config /etc/passwd"));
    EXPECT_EQ(registry.execute_unary("rc_astro_nxt", &target, source.get(), recorded, nullptr),
              lumivex::ImageProcExecResult::Failed);
    EXPECT_FALSE(fs::exists(dir_ / "argv.txt"));

    // A stars step opens its document under the display name.
    recorded = lumivex::ImageParameters();
    recorded.set("options", std::u16string(u" --stars"));
    recorded.set("round_level", true);
    recorded.set("stars", true);
    ASSERT_EQ(registry.execute_unary("rc_astro_sxt", &target, source.get(), recorded, nullptr),
              lumivex::ImageProcExecResult::Success);
    // The two earlier replays opened no document, so the single one here belongs to the stars
    // step.
    ASSERT_EQ(documents_.docs.size(), 1u);
    EXPECT_EQ(documents_.docs[0]->GetTitle(), "StarXTerminator-stars.fts");
}

}  // namespace
