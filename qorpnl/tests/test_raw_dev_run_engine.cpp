// A development run with the real engine on small frames written by
// astropy: developed names, the result's name, serial and listing, the log
// beside it, a second run in the same second, and the guide-quality
// selection listing the composite with the excluded frames counted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorcst/MessageBoxModel.h"
#include "qorios/FileIoUi.h"
#include "qorpnl/ImageFileListModel.h"
#include "qorpnl/RawDevRun.h"
#include "qorpnl/RawDevSettings.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

namespace {

// The panel around the run, recording what it is told.
struct Host : IRunHost {
    std::map<std::string, double> guide;     // stored by code 12
    std::map<std::string, double> override;  // what code 13 answers instead
    std::vector<std::pair<std::string, std::string>> results;
    std::vector<std::string> told;
    bool ConsistencyAccepted() override { return true; }
    void Inform(const std::string& text) override { told.push_back(text); }
    bool AskYesNo(const std::string&) override { return true; }
    void DeselectAll() override {}
    std::int64_t Frame(int code, void* first, void* second) override {
        switch (code) {
            case 12: guide[*static_cast<std::string*>(first)] = *static_cast<double*>(second); return 1;
            case 13: {
                const std::string& path = *static_cast<std::string*>(first);
                if (override.count(path)) return *static_cast<double*>(second) = override[path], 1;
                if (!guide.count(path)) return 0;
                return *static_cast<double*>(second) = guide[path], 1;
            }
            case 17:
                results.emplace_back(*static_cast<std::string*>(first), *static_cast<std::string*>(second));
                return 1;
            case 18: return *static_cast<int*>(second) = int(results.size()), 1;
            default: return 0;
        }
    }
};

// The real engine and a run's context: the engine's folders under `dir`,
// its swap in a folder of `swap`'s name, the panel's settings as stored
// under `key`, the outputs into `out`. ready: the engine and the settings
// took them.
struct EngineRun {
    EngineRun(const fs::path& dir, const std::string& swap, const char* key, const fs::path& out)
        : manager(Manager(swap)), engine(manager) {
        engine.SetLog(&log);
        ready = engine.SetParam((dir / "appdata").string(), (dir / "appdata" / "RawDevTmp").string(), 1, 1) == 1 &&
                settings.Update(key, false) == 1;
        c.manager = manager;
        c.engine = &engine;
        c.log = &log;
        c.settings = &settings;
        c.folder = out.string() + "/";
        c.stamp = "20240305_231500";
        c.developPending = &pending;
        c.cancel = &cancel;
    }
    static std::shared_ptr<CVmManager> Manager(const std::string& swap) {
        auto config = CVmManagerConfiguration::DefaultConfiguration();
        config->vm_drive = lumivex::test::MakeTempDir(swap).string();
        return CVmManager::Create(std::move(config));
    }
    std::shared_ptr<CVmManager> manager;
    CImgRawDev engine;
    CImgRawDevLog log;
    RawDevSettings settings;
    bool pending = true;
    std::int32_t cancel = 0;
    RunContext c;
    bool ready = false;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(RawDevRunEngine, DevelopStackNameListAndLog) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-run-engine");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", dir.string(), "3"});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    EngineRun run(dir, "pnl-run-engine-swap", "PanelRawDevFrameRunTest", out);
    ASSERT_TRUE(run.ready);
    RawDevSettings& settings = run.settings;
    RunContext& c = run.c;
    settings.compositInfo.param.nPosAlign = 0;  // the frames lie on each other
    for (int i = 0; i < 3; ++i) c.inputs.paths[0].push_back((dir / ("light" + std::to_string(i) + ".fits")).string());
    Host host;
    std::string ext;
    ASSERT_TRUE(GetParamFromOutFileOutExt(1, &ext, nullptr, nullptr));

    const RunOutcome first = RunRawDevelopment(c, host, false);
    ASSERT_EQ(first.result, 1) << first.summary;
    EXPECT_EQ(first.ok, 3);
    EXPECT_EQ(first.usable, 3);
    EXPECT_FALSE(run.pending);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(out / ("light" + std::to_string(i) + "_fits" + ext))) << i;
    // Serial 1, three frames, the average, the guide measure of the stack.
    ASSERT_EQ(host.results.size(), 1u);
    const std::string name = fs::path(first.resultPath).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("001-C003-Avg-G[0-9]{3}\\" + ext))) << name;
    EXPECT_EQ(host.results[0].first, first.resultPath);
    EXPECT_EQ(host.results[0].second.rfind("001 ： 枚数003 / 加算平均 / ガイド状態", 0), 0u) << host.results[0].second;
    EXPECT_FALSE(fs::exists(out / ("Cmp-" + c.stamp + ext)));  // renamed
    EXPECT_EQ(host.guide.size(), 3u);
    // The log beside it, named alike, starting with the summary.
    EXPECT_EQ(fs::path(first.logPath).stem().string(), fs::path(name).stem().string());
    const std::string text = Slurp(first.logPath);
    EXPECT_EQ(text.rfind("成功(3)、失敗(0)：合計(3)\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("コンポジット結果画像のファイル名を変更("), std::string::npos);
    // The result reads back with astropy and passes fitsverify.
    const auto back =
        lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", "check", first.resultPath});
    ASSERT_EQ(back.exit_code, 0) << back.out;
    EXPECT_EQ(back.out.rfind("96 128 ", 0), 0u) << back.out;
    const auto verify = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", first.resultPath});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;

    // Two develop-only runs in the same second: the second log takes -001.
    const RunOutcome dev1 = RunRawDevelopment(c, host, true);
    const RunOutcome dev2 = RunRawDevelopment(c, host, true);
    ASSERT_FALSE(dev1.logPath.empty());
    EXPECT_EQ(fs::path(dev2.logPath).stem().string(), fs::path(dev1.logPath).stem().string() + "-001");
    EXPECT_EQ(fs::path(dev1.logPath).filename().string().rfind("Dev-", 0), 0u);

    // Guide quality on at 1.2: a frame at 1.3 is left out, one at 1.2 used;
    // the composite is a success, listed as the second result.
    settings.bGuideQuality = 1;
    settings.fGuideQualityLimit = 1.2;
    host.override[c.inputs.paths[0][0]] = 1.3;
    host.override[c.inputs.paths[0][1]] = 1.2;
    host.override[c.inputs.paths[0][2]] = 1.0;
    const RunOutcome guided = RunRawDevelopment(c, host, false);
    ASSERT_EQ(guided.result, 1);
    EXPECT_EQ(guided.usable, 2);
    EXPECT_EQ(guided.excluded, 1);
    ASSERT_EQ(host.results.size(), 2u) << guided.summary;
    EXPECT_TRUE(
        std::regex_match(fs::path(guided.resultPath).filename().string(), std::regex("002-C002-Avg-G[0-9]{3}\\" + ext)))
        << guided.resultPath;
    EXPECT_NE(guided.summary.find("ガイド状態で除外(1)"), std::string::npos) << guided.summary;
    EXPECT_TRUE(guided.error.empty()) << guided.error;
}

TEST(RawDevRunEngine, ChecksStopBeforeDeveloping) {
    CImgRawDev engine(nullptr);
    RawDevSettings settings;
    ASSERT_EQ(settings.Update("PanelRawDevFrameChecks", false), 1);
    settings.compositInfo.param.nPosAlign = 3;
    bool pending = true;
    RunContext c;
    c.engine = &engine;
    c.settings = &settings;
    c.developPending = &pending;
    struct ByName : Host {
        bool MovingObjectByName() override { return true; }
    } host;
    const RunOutcome r = RunRawDevelopment(c, host, false);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_EQ(host.told[0], CombineCheckTexts({kNoCatalogueText, kNoLightsText, kNoOutputFolderText}));
    EXPECT_EQ(host.told[0].rfind("・GSC-ACT", 0), 0u);
}

// A frame listed from the composite folder under the name another listed
// frame develops to (light0.fits → out/light0_fits<ext>), as a light or as
// a dark, however it is spelled: the run is refused naming that file before
// anything is developed, and the listed file keeps its bytes.
TEST(RawDevRunEngine, ADevelopedFrameOntoAListedOneIsRefused) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-run-onto");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", dir.string(), "2"});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    std::string ext;
    ASSERT_TRUE(GetParamFromOutFileOutExt(1, &ext, nullptr, nullptr));
    const fs::path out = dir / "out";
    fs::create_directories(out / "sub");
    const fs::path taken = out / ("light0_fits" + ext);
    fs::copy_file(dir / "light1.fits", taken);
    const std::string bytes = Slurp(taken.string());
    struct Case {
        const char* what;
        int pane;
        std::string listed;
    } cases[] = {
        {"a later light", 0, taken.string()},
        {"a dark, spelled through a folder and back", 1, (out / "sub" / ".." / taken.filename()).string()},
    };
    for (const Case& k : cases) {
        EngineRun run(dir, "pnl-run-onto-swap", "PanelRawDevFrameRunTest", out);
        ASSERT_TRUE(run.ready);
        run.settings.nDevOutFileType = 1;
        RunContext& c = run.c;
        c.inputs.paths[0].push_back((dir / "light0.fits").string());
        c.inputs.paths[std::size_t(k.pane)].push_back(k.listed);
        Host host;
        const RunOutcome r = RunRawDevelopment(c, host, false);
        EXPECT_EQ(r.result, 0) << k.what;
        std::string text = kDevelopedOntoListedText;
        text.replace(text.find("%s"), 2, taken.string() + "\n");
        EXPECT_EQ(host.told, std::vector<std::string>{text}) << k.what;
        EXPECT_EQ(Slurp(taken.string()), bytes) << k.what;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{taken.filename().string(), "sub"})) << k.what;
    }
}

// Outputs whose type cannot hold their values: whole-numbered frames of up
// to 30,000 developed as FITS 16-bit and summed (up to 90,000), of up to
// 1,000 developed as FITS 8-bit, or a master dark of up to 100,000 written as
// FITS 16-bit. The run asks once, naming the loss, before
// the first such output; No writes nothing of it and stops the run, saying
// so in its log; Yes writes every output; what fits is written exactly.
TEST(RawDevRunEngine, ValuesBeyondAnOutputTypeAskOnceBeforeTheyAreClipped) {
    struct Case {
        const char* name;
        double brightest;
        int devType, compositType;  // GetParamFromOutFileOutExt: 1 float, 2 INT16, 3 INT8
        int answer;
        const char* loss;
        bool developedWritten, compositeWritten;
        int developedBitpix;   // held exactly when nonzero
        double darkBrightest;  // a master dark written as FITS 16-bit when nonzero
    };
    const Case cases[] = {
        {"sum-16-no", 30000, 2, 2, lumivex::IDNO, "16 ビット整数に収まらない値", true, false, 16, 0},
        {"sum-16-yes", 30000, 2, 2, lumivex::IDYES, "16 ビット整数に収まらない値", true, true, 16, 0},
        {"frames-8-no", 1000, 3, 1, lumivex::IDNO, "8 ビット整数に収まらない値", false, false, 0, 0},
        {"frames-8-yes", 1000, 3, 1, lumivex::IDYES, "8 ビット整数に収まらない値", true, true, 0, 0},
        {"dark-16-no", 1000, 1, 1, lumivex::IDNO, "16 ビット整数に収まらない値", false, false, 0, 100000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path dir = lumivex::test::MakeTempDir(std::string("pnl-run-loss-") + k.name);
        const auto made = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", dir.string(), "3", std::to_string(int(k.brightest))});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const fs::path darks = dir / "dark";
        if (k.darkBrightest != 0) {
            fs::create_directories(darks);
            const auto dark = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py",
                                                       darks.string(), "3", std::to_string(int(k.darkBrightest))});
            ASSERT_EQ(dark.exit_code, 0) << dark.out;
        }
        const fs::path out = dir / "out";
        fs::create_directories(out);
        EngineRun engineRun(dir, std::string("pnl-run-loss-swap-") + k.name, "PanelRawDevFrameLossTest", out);
        ASSERT_TRUE(engineRun.ready);
        RawDevSettings& settings = engineRun.settings;
        RunContext& c = engineRun.c;
        settings.compositInfo.param.nPosAlign = 0;
        settings.compositInfo.param.nMethod = 0;  // the sum
        settings.nDevOutFileType = k.devType;
        settings.nCompositOutFileType = k.compositType;
        // Neither hot nor cool pixels removed: a developed frame is its light.
        settings.defaultImgInfo.devParam.dHot = 0.0;
        settings.defaultImgInfo.devParam.dCool = 0.0;
        settings.makeCorrectSet.darkWrite.nOutIOType = RAWDEV_IMG_IO_FILE;
        settings.makeCorrectSet.strDarkFileName = "MasterDark";
        settings.makeCorrectSet.nDarkFileType = 2;
        for (int i = 0; i < 3; ++i)
            c.inputs.paths[0].push_back((dir / ("light" + std::to_string(i) + ".fits")).string());
        if (k.darkBrightest != 0)
            for (int i = 0; i < 3; ++i)
                c.inputs.paths[1].push_back((darks / ("light" + std::to_string(i) + ".fits")).string());
        std::vector<std::string> asked;
        lumivex::FileIoUi ui;
        ui.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
            asked.push_back(text);
            EXPECT_NE(type & lumivex::MB_DEFBUTTON2, 0u) << "No is the default";
            return k.answer;
        };
        lumivex::SetFileIoUi(ui);
        Host host;
        const RunOutcome run = RunRawDevelopment(c, host, false);
        lumivex::SetFileIoUi({});

        std::string devExt, cmpExt;
        ASSERT_TRUE(GetParamFromOutFileOutExt(k.devType, &devExt, nullptr, nullptr));
        ASSERT_TRUE(GetParamFromOutFileOutExt(k.compositType, &cmpExt, nullptr, nullptr));
        const auto developed = [&](int i) { return out / ("light" + std::to_string(i) + "_fits" + devExt); };
        // The first output that loses values is named: the master, a frame,
        // or the sum.
        const std::string first = k.darkBrightest != 0 ? (out / ("MasterDark" + devExt)).string()
                                  : k.devType == 2     ? (out / ("Cmp-" + c.stamp + cmpExt)).string()
                                                       : developed(0).string();
        EXPECT_EQ(asked.size(), 1u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].rfind(first + "\n\n", 0), 0u) << asked[0];
            EXPECT_NE(asked[0].find(k.loss), std::string::npos) << asked[0];
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fs::exists(developed(i)), k.developedWritten) << i;
        EXPECT_FALSE(fs::exists(out / ("MasterDark" + devExt)));
        int composites = 0;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() == cmpExt && entry.path().stem().string().rfind("light", 0) != 0 &&
                entry.path().stem() != "MasterDark")
                ++composites;
        EXPECT_EQ(composites, k.compositeWritten ? 1 : 0);
        EXPECT_EQ(host.results.size(), k.compositeWritten ? 1u : 0u);
        EXPECT_EQ(run.resultPath.empty(), !k.compositeWritten);
        if (k.answer == lumivex::IDNO) {
            const std::string line = std::string(k.loss) + "があるため保存しませんでした(" + first + ")";
            EXPECT_NE(Slurp(run.logPath).find(line), std::string::npos) << Slurp(run.logPath);
            EXPECT_EQ(run.error.rfind(std::string(k.loss) + "があるため、保存せずに処理を中止しました。\n", 0), 0u)
                << run.error;
        } else {
            EXPECT_TRUE(run.error.empty()) << run.error;
        }
        // Developed frames that fit hold the frames' values, as astropy
        // and fitsverify read them.
        if (k.developedBitpix != 0) {
            std::vector<std::string> check = {LUMIVEX_PYTHON, PNL_TEST_DIR "/../../qorios/tests/held_values.py"};
            for (int i = 0; i < 3; ++i) {
                const std::string source = c.inputs.paths[0][std::size_t(i)], written = developed(i).string();
                const auto held = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", "held",
                                                           source, written, std::to_string(k.developedBitpix)});
                ASSERT_EQ(held.exit_code, 0) << held.out;
                check.push_back(written);
            }
            const auto verdict = lumivex::test::RunChild(check);
            EXPECT_EQ(verdict.exit_code, 0) << verdict.out;
        }
    }
}

// After the user's No to a loss the end box names what the run left
// unwritten, the refused output first: at a developed frame that frame and
// the later ones (the earlier frame stays written) and the result; at a
// master that master, one not yet made, every frame and the result; at the
// result that file alone, also when every frame was developed. A run that
// develops every frame again names the later frames a run before wrote too:
// this one did not write them.
TEST(RawDevRunEngine, TheEndBoxAfterARefusalNamesWhatWasNotWritten) {
    struct Case {
        const char* name;
        int devType;            // GetParamFromOutFileOutExt: 1 float, 2 INT16, 3 INT8
        double lightBrightest;  // light1 and light2; light0 of up to 200
        double darkBrightest;   // master dark (FITS 16-bit) when nonzero
        double flatBrightest;   // master flat (FITS 16-bit) when nonzero
        bool developOnly;
        bool again;  // after a run whose question was answered Yes
        const char* loss;
        std::vector<std::string> unwritten;  // in the box's order: masters, lights' frames, "Cmp" the result
    };
    const char* const c16 = "16 ビット整数に収まらない値";
    const char* const c8 = "8 ビット整数に収まらない値";
    const Case cases[] = {
        {"frame", 3, 1000, 0, 0, false, false, c8, {"light1", "light2", "Cmp"}},
        {"frame-develop-only", 3, 1000, 0, 0, true, false, c8, {"light1", "light2"}},
        {"frame-again", 3, 1000, 0, 0, false, true, c8, {"light1", "light2", "Cmp"}},
        {"dark", 1, 1000, 100000, 0, false, false, c16, {"Dark", "light0", "light1", "light2", "Cmp"}},
        // The flat is made first: the dark is not reached.
        {"flat", 1, 1000, 1000, 100000, false, false, c16, {"Flat", "Dark", "light0", "light1", "light2", "Cmp"}},
        {"result", 2, 40000, 0, 0, false, false, c16, {"Cmp"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path dir = lumivex::test::MakeTempDir(std::string("pnl-run-refused-") + k.name);
        const auto frames = [&](const fs::path& to, int n, double brightest) {
            fs::create_directories(to);
            const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_run_frames.py", to.string(),
                                                       std::to_string(n), std::to_string(int(brightest))});
            ASSERT_EQ(made.exit_code, 0) << made.out;
        };
        frames(dir, 3, k.lightBrightest);
        frames(dir / "first", 1, 200);
        fs::copy_file(dir / "first" / "light0.fits", dir / "light0.fits", fs::copy_options::overwrite_existing);
        if (k.darkBrightest != 0) frames(dir / "dark", 3, k.darkBrightest);
        if (k.flatBrightest != 0) frames(dir / "flat", 3, k.flatBrightest);
        const fs::path out = dir / "out";
        fs::create_directories(out);
        EngineRun engineRun(dir, std::string("pnl-run-refused-swap-") + k.name, "PanelRawDevFrameRefusalTest", out);
        ASSERT_TRUE(engineRun.ready);
        RawDevSettings& settings = engineRun.settings;
        RunContext& c = engineRun.c;
        settings.compositInfo.param.nPosAlign = 0;
        settings.compositInfo.param.nMethod = 0;  // the sum
        settings.nDevOutFileType = k.devType;
        settings.nCompositOutFileType = 2;
        settings.defaultImgInfo.devParam.dHot = 0.0;
        settings.defaultImgInfo.devParam.dCool = 0.0;
        CRawDevMakeCorrectSet& m = settings.makeCorrectSet;
        m.darkWrite.nOutIOType = m.flatWrite.nOutIOType = RAWDEV_IMG_IO_FILE;
        m.strDarkFileName = "Dark";
        m.strFlatFileName = "Flat";
        m.nDarkFileType = m.nFlatFileType = 2;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "light" + std::to_string(i) + ".fits";
            c.inputs.paths[kLight].push_back((dir / name).string());
            if (k.darkBrightest != 0) c.inputs.paths[kDark].push_back((dir / "dark" / name).string());
            if (k.flatBrightest != 0) c.inputs.paths[kFlat].push_back((dir / "flat" / name).string());
        }
        std::string devExt, cmpExt;
        ASSERT_TRUE(GetParamFromOutFileOutExt(k.devType, &devExt, nullptr, nullptr));
        ASSERT_TRUE(GetParamFromOutFileOutExt(2, &cmpExt, nullptr, nullptr));
        int asked = 0;
        int answer = lumivex::IDYES;
        lumivex::FileIoUi ui;
        ui.messageBox = [&](const std::string&, const std::string&, unsigned) { return ++asked, answer; };
        lumivex::SetFileIoUi(ui);
        std::map<std::string, fs::file_time_type> before;
        if (k.again) {
            Host first;
            ASSERT_TRUE(RunRawDevelopment(c, first, k.developOnly).error.empty());
            for (const std::string& name : k.unwritten)
                if (fs::exists(out / (name + "_fits" + devExt)))
                    before[name] = fs::last_write_time(out / (name + "_fits" + devExt));
            ASSERT_EQ(before.size(), k.unwritten.size() - 1);  // the result was renamed
            // As after a light was added.
            engineRun.pending = true;
            asked = 0;
        }
        answer = lumivex::IDNO;
        Host host;
        const RunOutcome run = RunRawDevelopment(c, host, k.developOnly);
        lumivex::SetFileIoUi({});

        EXPECT_EQ(asked, 1);
        std::string list;
        for (const std::string& name : k.unwritten) {
            const fs::path path = out / (name == "Cmp"                      ? "Cmp-" + c.stamp + cmpExt
                                         : name == "Dark" || name == "Flat" ? name + cmpExt
                                                                            : name + "_fits" + devExt);
            if (before.count(name))
                EXPECT_EQ(fs::last_write_time(path), before[name]) << path;
            else
                EXPECT_FALSE(fs::exists(path)) << path;
            list += "\n" + path.string();
        }
        // Frames before the refused one are written.
        EXPECT_EQ(fs::exists(out / ("light0_fits" + devExt)),
                  std::find(k.unwritten.begin(), k.unwritten.end(), "light0") == k.unwritten.end());
        EXPECT_EQ(run.error, std::string(k.loss) +
                                 "があるため、保存せずに処理を中止しました。\n次の画像は保存していません。\n" + list);
        EXPECT_EQ(host.told, std::vector<std::string>{run.summary});
        EXPECT_EQ(run.summary.rfind(run.error + "\n\n成功(", 0), 0u) << run.summary;
    }
}
