// The tone reduction dialog's model and its window-less host: the texts and
// every clamp against an independent Python model, and a replayed line's
// pixels against a numpy model of the posterisation.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/ReduceToneModel.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::ReduceToneHost;
using lumivex::dlg::ReduceToneModel;

// The oracle writes in the C locale, whatever the test's locale.
float CNumber(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float v = 0.0f;
    in >> v;
    return v;
}

// Runs the Python script as a child process in the given mode and returns its output file line by
// line. The input file must be closed beforehand, or the child may read a truncated one. A failed
// run is only an EXPECT here, so the row count check in each caller is what stops the comparison.
std::vector<std::string> RunOracle(const char* mode, const std::filesystem::path& in,
                                   const std::filesystem::path& out) {
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/reduce_tone_oracle.py", mode, in.string(), out.string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream f(out);
    std::vector<std::string> rows;
    for (std::string row; std::getline(f, row);) rows.push_back(row);
    return rows;
}

TEST(ReduceToneModel, EditsSpinsScriptsAndStepsAgainstPython) {
    // Each row: the oracle's input and the model after that entry.
    const auto dir = lumivex::test::MakeTempDir("reduce-tone-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<ReduceToneModel> got;
    // Keeps the oracle's input and the models in step: output row i belongs to got[i]. The model
    // is copied, so the entry that produced it has to be applied before the call.
    auto add = [&](const std::string& row, const ReduceToneModel& m) {
        in << row << '\n';
        got.push_back(m);
    };
    for (int v : {0, 1, 2, 16, 255, 256, 257, 300, 9999999}) {
        ReduceToneModel m;
        m.OnEdit(v);
        add("edit " + std::to_string(v), m);
    }
    // The start value goes in through OnEdit, so it is subject to the edit handler's own clamp
    // before the spin acts on it. The pairs try both ends with steps in either direction, and a
    // delta of zero.
    for (auto [start, delta] :
         std::vector<std::pair<int, int>>{{256, 0}, {256, -1}, {256, 1}, {1, 1}, {1, 0}, {8, 3}}) {
        ReduceToneModel m;
        m.OnEdit(start);
        m.OnSpin(delta);
        add("spin " + std::to_string(start) + " " + std::to_string(delta), m);
    }
    for (const char* params : {"", " Gradation=16", " gradation=1000", " Gradation=0", " Gradation=-3",
                               " Gradation=", " Other=5", " Gradation=12abc"}) {
        ReduceToneModel m;
        // Starting from 3 makes a stale value visible: a parameter that is missing or unreadable
        // must give what the oracle says, not whatever the model held before.
        m.OnEdit(3);
        m.SetScriptParam(params);
        add(std::string("script ") + params, m);
    }
    for (const char* step : {"8", "none", "0", "-4", "4096", "256"}) {
        ImageParameters p;
        // For "none" the parameter set stays empty, which tests a step that was never recorded.
        // The others are stored as 32-bit integers, the type that the replayed history step is
        // read back with below.
        if (std::string(step) != "none") p.set("step", std::int32_t(std::stoi(step)));
        ReduceToneModel m;
        m.SetImageParameters(p);
        add(std::string("step ") + step, m);
    }
    // Closing flushes the buffered rows, which the child process needs before it opens the file.
    in.close();
    const auto rows = RunOracle("texts", dir / "in.txt", dir / "out.txt");
    ASSERT_EQ(rows.size(), got.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string line = got[i].ScriptLine();
        // An output row is the tone, the script line and the display text, joined by tabs.
        EXPECT_EQ(rows[i], std::to_string(got[i].Tone()) + "\t" + line + "\t" + ReduceToneModel::ScriptToCmd(line))
            << i;
    }
    // A step of another type reads as missing.
    ImageParameters real;
    real.set("step", 8.0);
    ReduceToneModel m;
    m.SetImageParameters(real);
    EXPECT_EQ(m.Tone(), 1);
}

TEST(ReduceToneHost, ReplayPosterisesAsNumpyAndRecordsOneStep) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    constexpr int w = 9, h = 7, planes = 3, tones = 5;
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    // Each plane has its own display range, so scaling one plane with another's levels would give
    // wrong pixels.
    const double levels[planes][2] = {{0.0, 1000.0}, {-50.0, 200.0}, {10.0, 11.0}};
    std::mt19937 rng(3);
    const auto dir = lumivex::test::MakeTempDir("reduce-tone-pixels");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    // Nine significant digits are enough to carry a 32-bit float through text unchanged, so the
    // oracle starts from the same pixels as the image.
    in.precision(9);
    in << w << ' ' << h << ' ' << planes << ' ' << tones << '\n';
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, levels[p][0], levels[p][1]);
        in << levels[p][0] << ' ' << levels[p][1] << '\n';
        // Values reach past both ends of the display range.
        std::uniform_real_distribution<float> d(float(levels[p][0] - 0.2 * (levels[p][1] - levels[p][0])),
                                                float(levels[p][1] + 0.2 * (levels[p][1] - levels[p][0])));
        // Values are written plane by plane, then row by row. The comparison loop further down
        // walks in the same order with a single running index, so the two must change together.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = d(rng);
                image->SetPixelGrayRaw(x, y, v, p);
                in << v << '\n';
            }
    }
    in.close();
    const auto want = RunOracle("pixels", dir / "in.txt", dir / "out.txt");
    ASSERT_EQ(want.size(), std::size_t(w * h * planes));

    // Through the replay table, as dlgreplay runs a line.
    const auto* row = lumivex::dlg::FindReplayDialog("degradation");
    ASSERT_NE(row, nullptr);
    auto host = row->make();
    // The host needs its image before any of the script calls, which then run in the order
    // prepare, execute, finish.
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " Gradation=" + std::to_string(tones);
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int p = 0, i = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, ++i)
                EXPECT_FLOAT_EQ(image->GetPixelGrayRaw(x, y, p), CNumber(want[std::size_t(i)]))
                    << p << ' ' << x << ' ' << y;

    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "posterize");
    EXPECT_EQ(head->params().get("step").get_int32(), tones);
    // The head is the new step, so a direct parent of the same name would mean that one replay had
    // been recorded twice.
    for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "posterize");
    // Editing that step gives the line back.
    const auto* edit = lumivex::dlg::FindEditDialog("posterize");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->edit(*image, head->params()), "Degradation Gradation=5");
}

}  // namespace
