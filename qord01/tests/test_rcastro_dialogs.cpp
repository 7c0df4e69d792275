// The RC-Astro tool dialogs' models: script lines and display texts against
// a Python oracle, read-backs from script lines and history steps, the
// slider rules, the settings, and runs through the stand-in program.
#include "qord01/RcAstroDialogModel.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::dlg;
using lumivex::test::RunChild;

const std::string kStandin = std::string(LUMIVEX_SOURCE_DIR) + "/qord01/tools/rc-astro-standin";
// The oracle gets the same settings as JSON and forms the expected texts on its own, so a change
// to the texts has to be made in both places.
const std::string kOracle = std::string(LUMIVEX_SOURCE_DIR) + "/qord01/tests/rcastro_dialog_oracle.py";

// The models read their stored settings, so values left by another test would change results. A
// section that does not exist is no error here, hence the ignored result.
void ClearSections() {
    for (const char* name : {"BlurXTerminator", "NoiseXTerminator", "StarXTerminator"})
        (void)lumivex::CRegistry::DeleteKey("Dialog", name);
}

TEST(RcAstroDialogModels, ScriptLinesAndDisplayTextsMatchTheOracle) {
    ClearSections();
    // Pairs a model with the JSON description of the same settings. The two are filled from the
    // same arguments, and a difference between them would show up as a false mismatch.
    struct Case {
        std::string json;
        std::unique_ptr<RcAstroDialogModel> model;
    };
    std::vector<Case> cases;
    auto bxt = [&](int sharpen, double stars, double halos, double non, int manual, double radius, int round) {
        auto m = std::make_unique<BxtModel>();
        m->sharpen = sharpen, m->sharpenStars = stars, m->adjustHalos = halos, m->sharpenNonstellar = non;
        m->radiusMode = manual, m->radius = radius, m->roundLevel = round;
        std::ostringstream j;
        // The classic locale keeps decimal points and adds no digit grouping, whatever the global
        // locale is. With 17 digits a double survives the trip to Python exactly.
        j.imbue(std::locale::classic());
        j.precision(17);
        j << R"({"tool":"bxt","sharpen":)" << sharpen << R"(,"stars":)" << stars << R"(,"halos":)" << halos
          << R"(,"nonstellar":)" << non << R"(,"manual":)" << manual << R"(,"radius":)" << radius << R"(,"round":)"
          << round << "}";
        cases.push_back({j.str(), std::move(m)});
    };
    bxt(0, 0.3, 0.1, 0.2, 1, 2, 0);  // correction only: no amounts
    bxt(1, 0.25, -0.5, 1, 0, 3, 1);  // automatic: no radius key
    // 0.1 + 0.2 is not exactly 0.3 in binary, so this row shows whether both sides shorten a
    // number in the same way.
    bxt(1, 0.1 + 0.2, -0.49, 0.7, 1, 2.5, 0);
    bxt(1, 0.9, 0.5, 0, 1, 1e-7, 1);  // script values are not clamped
    auto nxt = [&](int mode, std::vector<double> values, int iterations, int round) {
        auto m = std::make_unique<NxtModel>();
        m->mode = mode, m->roundLevel = round;
        // Counts of the other modes get the value 9, which no case uses, so a line that takes the
        // count from the wrong mode is noticed.
        for (int& n : m->iterations) n = 9;
        // Only modes 0 to 3 have sliders and a count of their own; the guard keeps mode 7 from
        // indexing past the arrays.
        if (mode >= 0 && mode < 4) {
            const std::vector<int> idx = NxtModel::ModeSliders(mode);
            // The values are given in the order of the mode's sliders, and there must be at least
            // one for each of them.
            for (std::size_t k = 0; k < idx.size(); ++k) m->amounts[idx[k]] = values[k];
            m->iterations[mode] = iterations;
        }
        std::ostringstream j;
        j.imbue(std::locale::classic());
        j.precision(17);
        j << R"({"tool":"nxt","mode":)" << mode << R"(,"amounts":[)";
        for (std::size_t k = 0; k < values.size(); ++k) j << (k ? "," : "") << values[k];
        j << R"(],"iterations":)" << iterations << R"(,"round":)" << round << "}";
        cases.push_back({j.str(), std::move(m)});
    };
    nxt(0, {0.9}, 2, 0);
    nxt(1, {0.25, 1.0 / 3.0}, 1, 1);
    nxt(2, {0.5, 0.125, 5}, 5, 0);
    nxt(3, {0.1, 0.2, 0.3, 0.4, 100}, 3, 1);
    nxt(7, {}, 2, 0);  // an unknown mode writes no mode keys
    auto sxt = [&](int stars, int unscreen, int round) {
        auto m = std::make_unique<SxtModel>();
        m->stars = stars, m->unscreen = unscreen, m->roundLevel = round;
        std::ostringstream j;
        j.imbue(std::locale::classic());
        j << R"({"tool":"sxt","stars":)" << stars << R"(,"unscreen":)" << unscreen << R"(,"round":)" << round << "}";
        cases.push_back({j.str(), std::move(m)});
    };
    sxt(0, 1, 0);  // no Unscreen key without stars
    sxt(1, 1, 1);
    sxt(1, 0, 0);

    const fs::path dir = lumivex::test::TempRoot() / "rcastro-dialog-lines";
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so the file is complete before the oracle opens it.
        std::ofstream f(dir / "cases.json");
        f << "[";
        for (std::size_t i = 0; i < cases.size(); ++i) f << (i ? "," : "") << cases[i].json;
        f << "]";
    }
    // One child process handles the whole list and prints one line per case, in the order of the
    // file.
    const auto oracle = RunChild({LUMIVEX_PYTHON, kOracle, (dir / "cases.json").string()});
    ASSERT_EQ(oracle.exit_code, 0) << oracle.out;
    std::istringstream lines(oracle.out);
    for (const Case& c : cases) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << c.json;
        // The display text is made from the script line, so an error in the line shows up in both
        // halves of the comparison.
        const std::string line = c.model->SetCmd();
        // The oracle prints [line, display] as JSON; both texts hold no quote
        // or backslash.
        EXPECT_EQ("[\"" + line + "\", \"" + c.model->ScriptToCmd(line) + "\"]", expected) << c.json;
    }
    // Correction only, rounding off, shown in full.
    EXPECT_EQ(cases[0].model->ScriptToCmd(cases[0].model->SetCmd()),
              "ぼけ除去(BlurXTerminator) シャープ化=しない レベル値の範囲に丸める=しない");
}

TEST(RcAstroDialogModels, ScriptLinesReadOverTheStoredSettings) {
    ClearSections();
    BxtModel stored;
    stored.sharpenStars = 0.4, stored.adjustHalos = -0.2, stored.radiusMode = 1, stored.radius = 3.5;
    // An argument of 1 writes the settings and 0 reads them.
    stored.UpdateRegistryValue(1);

    struct Case {
        const char* line;
        int sharpen, mode, round;
        double stars, halos, radius;
    };
    // TRUE, true and 1 switch a setting on in any case of letters, while "yes" counts as off. A
    // method other than auto means manual. A number that cannot be read becomes 0 and does not
    // fall back to the stored -0.2, and a radius of 12 is kept although the slider ends at 8.
    const Case cases[] = {
        // A missing key keeps the stored value, not the default.
        {"Sharpen=False", 0, 1, 0, 0.4, -0.2, 3.5},
        {"Sharpen=TRUE StellarSharpenStars=0.9 RoundLevel=true", 1, 1, 1, 0.9, -0.2, 3.5},
        {"Sharpen=1 RoundLevel=yes NonstellarMethodRadius=auto", 1, 0, 0, 0.4, -0.2, 3.5},
        {"NonstellarMethodRadius=Other NonstellarManualRadius=12 StellarStarHalos=x", 1, 1, 0, 0.4, 0.0, 12.0},
    };
    for (const Case& c : cases) {
        BxtModel m;
        m.sharpen = 7, m.roundLevel = 7;  // the stored settings come first
        m.SetScriptParam(c.line);
        EXPECT_EQ(m.sharpen, c.sharpen) << c.line;
        EXPECT_EQ(m.radiusMode, c.mode) << c.line;
        EXPECT_EQ(m.roundLevel, c.round) << c.line;
        EXPECT_DOUBLE_EQ(m.sharpenStars, c.stars) << c.line;
        EXPECT_DOUBLE_EQ(m.adjustHalos, c.halos) << c.line;
        EXPECT_DOUBLE_EQ(m.radius, c.radius) << c.line;
    }

    NxtModel n;
    // Mode names are matched without regard to case. The count goes to the named mode only, so
    // mode 0 keeps its default of 2.
    n.SetScriptParam("Mode=hybrid Hybrid_Iterations=4 Normal_Denoise=0.5");
    EXPECT_EQ(n.mode, 3);
    EXPECT_EQ(n.iterations[3], 4);
    EXPECT_EQ(n.iterations[0], 2);
    EXPECT_DOUBLE_EQ(n.amounts[0], 0.5);
    // Each call starts again from the stored settings. Nothing was stored for this tool, so the
    // mode returns to 0 and does not stay at the 3 set by the previous line.
    n.SetScriptParam("Mode=Nothing");
    EXPECT_EQ(n.mode, 0);  // the stored mode

    SxtModel s;
    // Unscreen has a meaning only together with stars, so alone it must not reach the command
    // line.
    s.SetScriptParam("Stars=False Unscreen=True");
    RcAstroRun run;
    std::string message;
    ASSERT_TRUE(s.BuildRun(run, message));
    EXPECT_EQ(run.options, "");
    EXPECT_FALSE(run.stars);
    ClearSections();
}

TEST(RcAstroDialogModels, HistoryStepsRebuildTheSettings) {
    lumivex::ImageParameters p;
    p.set("options", std::string("--correct-only"));
    p.set("round_level", true);
    BxtModel b;
    // These values must not survive. Unlike a script line, a history step describes the whole run,
    // so whatever it lacks is reset and not kept.
    b.sharpenStars = 0.5, b.radiusMode = 1, b.radius = 2;
    b.SetImageParameters(p);
    EXPECT_EQ(b.sharpen, 0);
    EXPECT_EQ(b.sharpenStars, 0.0);
    EXPECT_EQ(b.radiusMode, 0);
    EXPECT_EQ(b.radius, 0.0);
    EXPECT_EQ(b.roundLevel, 1);

    lumivex::ImageParameters q;
    q.set("options", std::string(" --ss 0.25 --ash -0.125 --sn 0.5"));
    // The parameter and the field have opposite senses: automatic_psf false gives radius mode 1,
    // which is manual.
    q.set("automatic_psf", false);
    q.set("psf_radius", 2.5);
    b.SetImageParameters(q);
    EXPECT_EQ(b.sharpen, 1);
    EXPECT_EQ(b.radiusMode, 1);
    EXPECT_DOUBLE_EQ(b.adjustHalos, -0.125);
    EXPECT_DOUBLE_EQ(b.radius, 2.5);

    struct NCase {
        const char* options;
        int mode, iterations;
        double dn, fs;
    };
    // The mode is not recorded and has to be worked out from the options present: --dihf gives 3,
    // --dhf gives 2, --di without them gives 1, and otherwise it is 0. Without --it the count is
    // 2, and without --fs that amount is 5. A count of 3.9 is cut to 3, not rounded.
    const NCase ncases[] = {
        {" --dn 0.3 --dihf 0.2 --it 4", 3, 4, 0.3, 5.0},
        {" --di 0.1 --dhf 0.2 --fs 12", 2, 2, 0.0, 12.0},
        {" --di 0.1", 1, 2, 0.0, 5.0},
        {"", 0, 2, 0.0, 5.0},
        {" --dn 0.7 --it 3.9", 0, 3, 0.7, 5.0},
    };
    for (const NCase& c : ncases) {
        lumivex::ImageParameters r;
        r.set("options", std::string(c.options));
        NxtModel n;
        n.SetImageParameters(r);
        EXPECT_EQ(n.mode, c.mode) << c.options;
        // A step holds a single count, which is copied to all modes, so switching the mode
        // afterwards keeps it.
        for (int it : n.iterations) EXPECT_EQ(it, c.iterations) << c.options;
        EXPECT_DOUBLE_EQ(n.amounts[0], c.dn) << c.options;
        // Two modes have a slider for --fs, at 5 and 10, and both receive the value.
        EXPECT_DOUBLE_EQ(n.amounts[5], c.fs) << c.options;
        EXPECT_DOUBLE_EQ(n.amounts[10], c.fs) << c.options;
    }

    lumivex::ImageParameters s1;
    s1.set("stars", true);
    s1.set("options", std::string(" --stars"));
    SxtModel s;
    // Set beforehand to show that a step without --unscreen switches it off.
    s.unscreen = 1;
    s.SetImageParameters(s1);
    EXPECT_EQ(s.stars, 1);
    EXPECT_EQ(s.unscreen, 0);
}

TEST(RcAstroDialogModels, SlidersSpinsAndClamps) {
    BxtModel b;
    struct Pos {
        int index;
        double value;
        std::int32_t position;
    };
    // Amounts are in hundredths and the radius is in tenths. Halves round away from zero on both
    // sides: -0.125 gives -12.5 and then -13, and 0.25 gives 2.5 and then 3. Values beyond the
    // range stop at its ends, so 0.9 gives 70. Index 4 belongs to no slider.
    const Pos positions[] = {
        {BxtModel::kHalos, -0.5, -50}, {BxtModel::kHalos, -0.125, -13},
        {BxtModel::kHalos, 0.125, 13}, {BxtModel::kStars, 0.9, 70},
        {BxtModel::kStars, -1, 0},     {BxtModel::kRadius, 8.04, 80},
        {BxtModel::kRadius, 0.25, 3},  {4, 0.1, RcAstroDialogModel::kUnknownPosition},
    };
    for (const Pos& p : positions) EXPECT_EQ(b.GetSliderValue(p.index, p.value), p.position) << p.value;
    EXPECT_DOUBLE_EQ(b.GetRealValue(BxtModel::kHalos, -49), -0.49);
    // The way back is limited too: position 90 would be 0.9 but gives 0.7.
    EXPECT_DOUBLE_EQ(b.GetRealValue(BxtModel::kStars, 90), 0.7);
    // NaN is the answer for an unknown slider. It is unequal even to itself, so callers have to
    // test for it with isnan.
    EXPECT_TRUE(std::isnan(b.GetRealValue(4, 1)));

    NxtModel n;
    EXPECT_EQ(n.GetSliderValue(5, 5.0), 50);
    // This slider is in tenths and ends at 100, which makes position 1000 its last. The indices
    // run from 0 to 10, so 11 is the first invalid one.
    EXPECT_DOUBLE_EQ(n.GetRealValue(10, 1000), 100.0);
    EXPECT_EQ(n.GetSliderValue(11, 1.0), RcAstroDialogModel::kUnknownPosition);
    EXPECT_TRUE(std::isnan(n.GetRealValue(11, 1)));

    // The up arrow (a negative change) raises; CTRL steps ten units.
    b.sharpenStars = 0.1;
    EXPECT_TRUE(b.Spin(BxtModel::kStars, -1, false));
    // Compared with a tolerance because adding 0.01 in binary does not give exactly 0.11.
    EXPECT_NEAR(b.sharpenStars, 0.11, 1e-12);
    EXPECT_TRUE(b.Spin(BxtModel::kStars, 1, true));
    EXPECT_NEAR(b.sharpenStars, 0.01, 1e-12);
    b.radius = 7.95;
    // Ten units of 0.1 would lead to 8.95, so the step stops at 8. It still returns true because
    // the value changed; the next call finds it at the end and returns false.
    EXPECT_TRUE(b.Spin(BxtModel::kRadius, -1, true));
    EXPECT_DOUBLE_EQ(b.radius, 8.0);
    EXPECT_FALSE(b.Spin(BxtModel::kRadius, -1, false));
    n.iterations[2] = 5;
    // A count ends at 5, so the upward step changes nothing and says so. The downward step then
    // leads to 4.
    EXPECT_FALSE(n.SpinCount(2, -1));
    EXPECT_TRUE(n.SpinCount(2, 1));
    EXPECT_EQ(n.iterations[2], 4);

    // The edits clamp; the default button resets only the current mode.
    b.sharpenStars = 0.9, b.adjustHalos = -3, b.radius = 9;
    b.Clamp();
    EXPECT_DOUBLE_EQ(b.sharpenStars, 0.7);
    EXPECT_DOUBLE_EQ(b.adjustHalos, -0.5);
    EXPECT_DOUBLE_EQ(b.radius, 8.0);
    for (double& a : n.amounts) a = 0.5;
    n.mode = 1, n.roundLevel = 1, n.iterations[1] = 4, n.iterations[2] = 4;
    // Mode 1 owns amounts 1 and 2 and its own count, and these return to 0 and 2. Amount 3 and the
    // count of mode 2 stay as they were. Rounding is shared by all modes and is switched off.
    n.Reset();
    EXPECT_EQ(n.amounts[1], 0.0);
    EXPECT_EQ(n.amounts[2], 0.0);
    EXPECT_EQ(n.amounts[3], 0.5);
    EXPECT_EQ(n.iterations[1], 2);
    EXPECT_EQ(n.iterations[2], 4);
    EXPECT_EQ(n.roundLevel, 0);
}

TEST(RcAstroDialogModels, SettingsRoundTripUnderADecimalCommaLocale) {
    ClearSections();
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The returned pointer may refer to storage that the next setlocale call overwrites, so the
    // name is copied first.
    const std::string saved = old ? old : "C";
    // Under this locale the C functions write 0.25 as "0,25" and stop reading "0.25" at the point.
    // A failed call leaves the locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    NxtModel n;
    n.mode = 2, n.amounts[3] = 0.25, n.amounts[5] = 12.5, n.iterations[2] = 4, n.roundLevel = 1;
    n.UpdateRegistryValue(1);
    // A fresh model starts from its defaults, so the values compared below can only come from the
    // store.
    NxtModel back;
    back.UpdateRegistryValue(0);
    EXPECT_EQ(back.mode, 2);
    EXPECT_DOUBLE_EQ(back.amounts[3], 0.25);
    EXPECT_DOUBLE_EQ(back.amounts[5], 12.5);
    EXPECT_EQ(back.iterations[2], 4);
    EXPECT_EQ(back.roundLevel, 1);
    BxtModel b;
    b.radiusMode = 1;
    b.UpdateRegistryValue(1);
    // Starts at a value that is neither choice, so a read that leaves it untouched cannot pass.
    int stored = -1;
    lumivex::CRegistry::UpdateReg(BxtModel::kTool.section, "AutoNonstellarRadius", 0, stored,
                                  lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(stored, 1);  // the value holds the choice: 1 is manual
    // The checks above are EXPECT, which lets a failing test get this far; an ASSERT would return
    // early and leave the comma locale to the following tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ClearSections();
}

// --- Runs through the stand-in program ---

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
};

class Documents : public IQorDocFactory {
public:
    // The factory owns the documents and hands out bare pointers. Holding each one by unique_ptr
    // keeps those addresses valid when the vector grows.
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        return docs.back().get();
    }
    // Destroys the document, so pointers to it handed out earlier must not be used afterwards. One
    // that is not in the list is ignored.
    void DiscardDocument(CLumivexDocInterface* doc) override {
        std::erase_if(docs, [&](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

class RcAstroDialogRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSections();
        dir_ = lumivex::test::TempRoot() /
               ("rcd-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        // Temporary files go into the test's own directory and disappear with it at the next
        // start.
        fs::create_directories(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        ::setenv("STANDIN_LOG", (dir_ / "argv.txt").c_str(), 1);
        // A failed ASSERT in SetUp skips the test body, so no test goes on to search for a program
        // elsewhere on the machine.
        ASSERT_EQ(lumivex::CRegistry::Write("RC-Astro", "Command", kStandin), 1);
        // The host and the factory are registered as pointers to members of this fixture. TearDown
        // has to take them back before the fixture is destroyed.
        lumivex::rcastro::SetRunHost(&host_);
        CQorDoc::SetDocumentFactory(&documents_);
        manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    }
    void TearDown() override {
        CQorDoc::SetDocumentFactory(nullptr);
        lumivex::rcastro::SetRunHost(nullptr);
        ::unsetenv("TMPDIR");
        ::unsetenv("STANDIN_LOG");
        (void)lumivex::CRegistry::DeleteValue("RC-Astro", "Command");
        ClearSections();
    }
    std::shared_ptr<CZylImage> Image() {
        // Pixel (x, y) holds 100 + 30x + 7y. The brightest is (5, 4) with 100 + 150 + 28 = 278,
        // and the pixel checked by the tests, (3, 2), holds 100 + 90 + 14 = 204.
        auto image = std::make_shared<CZylImage>(manager_, DataTypeReal32, 6, 5, 1, 1.0, 0.0, 1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) image->SetPixelGrayRaw(x, y, float(100 + 30 * x + 7 * y), 0);
        (void)image->SetLevel(0, 0, 1000, 1);
        image->SetOwnLevel(true);
        return image;
    }
    // The processing run's options as the stand-in saw them (the last run:
    // the arguments after "-o OUT", without "--json").
    std::vector<std::string> Options() const {
        std::ifstream f(dir_ / "argv.txt");
        std::vector<std::string> all, run;
        for (std::string l; std::getline(f, l);) all.push_back(l);
        // A match needs the tool, the input, "-o" and the output, thus i + 3 must still be inside
        // the list. The search goes on to the end, and a later match replaces an earlier one.
        for (std::size_t i = 0; i + 3 < all.size(); ++i)
            if ((all[i] == "bxt" || all[i] == "nxt" || all[i] == "sxt") && all[i + 2] == "-o") {
                // The options start four lines after the tool and may be absent, which gives an
                // empty range. For "bxt, in, -o, out, --correct-only, --json" the result is "bxt,
                // --correct-only".
                run.assign(all.begin() + long(i) + 4, all.end());
                run.insert(run.begin(), all[i]);
            }
        if (!run.empty() && run.back() == "--json") run.pop_back();
        return run;
    }
    // A window-less dialog on a document; undo image empty, as the runner
    // gives it.
    int RunScript(std::unique_ptr<RcAstroDialogModel> model, const std::string& params, RcAstroDialogHost*& out) {
        host_dialog_ = std::make_unique<RcAstroDialogHost>(std::move(model));
        // The caller gets a borrowed pointer, valid until the next RunScript or the end of the
        // test.
        out = host_dialog_.get();
        doc_.image = Image();
        doc_.title = "M42.fts";
        // Read before the run, because the document's image is changed or replaced by it.
        before_ = doc_.image->GetPixelGrayRaw(3, 2, 0);
        host_dialog_->Set(&doc_, doc_.image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The value -1 tells a dialog that declined to start from a step that failed, which gives
        // 0.
        if (!host_dialog_->PreScriptProc()) return -1;
        std::string p = params;
        const int ok = host_dialog_->ScriptProc(p);
        // The closing step runs only after the script step has succeeded.
        return ok && host_dialog_->AfterScriptProc() ? 1 : 0;
    }

    fs::path dir_;
    lumivex::rcastro::HeadlessRunHost host_;
    Documents documents_;
    Doc doc_;
    std::shared_ptr<CVmManager> manager_;
    // Declared after the document, the factory and the manager. Members are destroyed in reverse
    // order, so the dialog goes first, while the objects it was given still exist.
    std::unique_ptr<RcAstroDialogHost> host_dialog_;
    float before_ = 0;
};

TEST_F(RcAstroDialogRuns, EachToolReachesTheProgramWithItsSettings) {
    using V = std::vector<std::string>;
    auto target = std::make_shared<CZylImage>();
    auto source = Image();
    int shown = 0;
    BxtModel b;
    b.sharpenStars = 0.25, b.adjustHalos = -0.125, b.sharpenNonstellar = 0.5;
    ASSERT_EQ(b.ImageProc(manager_, target.get(), source.get(), nullptr, "", nullptr, &shown), 1);
    EXPECT_EQ(Options(), (V{"bxt", "--ss", "0.25", "--ash", "-0.125", "--sn", "0.5", "--auto-nonstellar-psf",
                            "--nonstellar-diameter", "0"}));
    // Correction only leaves out the amounts, though they are still set in the model, and the PSF
    // options as well.
    b.sharpen = 0;
    ASSERT_EQ(b.ImageProc(manager_, target.get(), source.get(), nullptr, "", nullptr, &shown), 1);
    EXPECT_EQ(Options(), (V{"bxt", "--correct-only"}));

    NxtModel n;
    n.mode = 2, n.amounts[3] = 0.2, n.amounts[4] = 0.3, n.amounts[5] = 12.5, n.iterations[2] = 3;
    ASSERT_EQ(n.ImageProc(manager_, target.get(), source.get(), nullptr, "", nullptr, &shown), 1);
    // Only the sliders of the chosen mode are written, followed by its count.
    EXPECT_EQ(Options(), (V{"nxt", "--dhf", "0.2", "--dlf", "0.3", "--fs", "12.5", "--it", "3"}));
    // An invalid mode shows its message and runs nothing.
    fs::remove(dir_ / "argv.txt");
    n.mode = 4;
    // The log was deleted just before, so its absence afterwards shows that not even a query was
    // started.
    EXPECT_EQ(n.ImageProc(manager_, target.get(), source.get(), nullptr, "", nullptr, &shown), 0);
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(host_.messages.back(), NxtModel::kInvalidMode);
    EXPECT_FALSE(fs::exists(dir_ / "argv.txt"));
    // The source still holds its 204: results go to the target image, and the source is only read.
    EXPECT_EQ(source->GetPixelGrayRaw(3, 2, 0), float(100 + 90 + 14));
}

TEST_F(RcAstroDialogRuns, AScriptStepRunsAndRecordsOneStep) {
    RcAstroDialogHost* dialog = nullptr;
    ASSERT_EQ(RunScript(std::make_unique<NxtModel>(), "Mode=Normal Normal_Denoise=0.5 Normal_Iterations=3", dialog), 1);
    EXPECT_EQ(Options(), (std::vector<std::string>{"nxt", "--dn", "0.5", "--it", "3"}));
    // The stand-in halves the normalised value and adds 1/8; the bridge
    // normalises from 0 to four times the brightest pixel (278).
    EXPECT_NEAR(doc_.image->GetPixelGrayRaw(3, 2, 0), 0.5 * before_ + 0.125 * 4 * 278, 1e-2);
    // The history is dereferenced on the next line, so a missing one has to end the test here.
    ASSERT_TRUE(doc_.image->History());
    EXPECT_EQ(doc_.image->History()->node()->name(), "rc_astro_nxt");
    EXPECT_EQ(dialog->GetNewlyMadeDoc(), nullptr);
}

TEST_F(RcAstroDialogRuns, StarsLeaveTheNewDocumentWithTheDialog) {
    RcAstroDialogHost* dialog = nullptr;
    ASSERT_EQ(RunScript(std::make_unique<SxtModel>(), "Stars=True Unscreen=True", dialog), 1);
    EXPECT_EQ(Options(), (std::vector<std::string>{"sxt", "--stars", "--unscreen"}));
    // The dialog reports that a second image came out of the run, in addition to the one it was
    // given.
    EXPECT_EQ(dialog->IsOtherImageWindowOpen(), 1);
    ASSERT_EQ(documents_.docs.size(), 1u);
    // The dialog only points to the new document. The factory goes on owning it, so it must not be
    // deleted through this pointer.
    EXPECT_EQ(dialog->GetNewlyMadeDoc(), documents_.docs[0].get());
}

}  // namespace
