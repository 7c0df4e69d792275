// The histories the program's operations record are readable as they are
// saved: every statement is Python and names each enumeration value, with
// only the registrations the libraries make themselves. This program
// registers no enumeration of its own.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "lumivex/OperationCatalogue.h"
#include "qorcim/EnumManager.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using lumivex::ImageParameterValue;
using Manager = lumivex::ImageProcSpecificationManager;

const std::shared_ptr<CVmManager>& TestManager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

std::shared_ptr<CZylImage> SmallImage(int planes, std::uint32_t seed) {
    const auto& manager = TestManager();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(100.f, 900.f);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
        (void)image->SetLevel(p, 0.0, 1000.0);  // the plane exists
    }
    return image;
}

// The statements of a history, each checked by Python's own parser; the
// enumeration values of the head step must appear by name.
struct Histories {
    std::vector<std::string> lines;

    void Add(const std::string& what, const std::shared_ptr<lumivex::ImageHistoryNode>& node) {
        ASSERT_TRUE(node) << what << " recorded nothing";
        const auto script = lumivex::history_script_lines(node);
        EXPECT_FALSE(script.empty()) << what;
        std::string all;
        for (const auto& l : script) all += l + "\n";
        const lumivex::ImageParameters& params = node->params();
        for (const auto& key : params.keys()) {
            const ImageParameterValue v = params.get(key);
            if (v.type() != ImageParameterValue::Type::Enum) continue;
            const std::string name = v.get_enum_value_name();
            EXPECT_FALSE(name.empty()) << what << ": " << key;
            EXPECT_NE(all.find("." + name), std::string::npos) << what << ": " << key << "\n" << all;
        }
        lines.insert(lines.end(), script.begin(), script.end());
    }

    void ExpectPython() const {
        const auto dir = lumivex::test::MakeTempDir("catalogue-py");
        {
            std::ofstream out(dir / "lines.txt");
            for (const auto& l : lines) out << l << "\n";
        }
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                                "import ast,sys\n"
                                                "bad=[]\n"
                                                "for l in open(sys.argv[1],encoding='utf-8'):\n"
                                                "    try: ast.parse(l)\n"
                                                "    except SyntaxError: bad.append(l)\n"
                                                "sys.stdout.write(''.join(bad)); sys.exit(1 if bad else 0)",
                                                (dir / "lines.txt").string()});
        EXPECT_EQ(r.exit_code, 0) << r.out;
    }
};

// Every operation that runs on its defaults alone: opens of the sample's
// format, processing steps without required parameters on the plane counts
// they take. (The catalogue's replay corpus runs every operation with
// parameters of its own.)
bool RunsOnDefaults(const lumivex::ImageProcParameterSet& set) {
    if (!set.has_overload()) return set.validate({}, nullptr).empty();
    for (std::uint64_t i = 0; i < set.overload_count(); ++i)
        if (set.get_overload(i).validate({}, nullptr).empty()) return true;
    return false;
}

lumivex::ImageParameters Defaults(const lumivex::ImageProcParameterSet& set) {
    if (!set.has_overload()) return set.resolved({}, nullptr);
    for (std::uint64_t i = 0; i < set.overload_count(); ++i)
        if (set.get_overload(i).validate({}, nullptr).empty()) return set.get_overload(i).resolved({}, nullptr);
    return {};
}

bool TakesPlanes(Manager& registry, const std::string& name, int planes) {
    const auto executor = registry.get(name);
    if (!executor || executor->record().planes().empty()) return true;
    const auto expected = static_cast<int>(executor->record().planes()[0]);
    return expected == 0 || (expected == 1 && planes == 1) || (expected == 2 && planes == 3);
}

// The plane count an input of the operation takes (its record's entry for
// that input: any, one, or three planes), three where it says nothing.
int PlanesOf(Manager& registry, const std::string& name, std::size_t input) {
    const auto executor = registry.get(name);
    if (!executor || executor->record().planes().size() <= input) return 3;
    return static_cast<int>(executor->record().planes()[input]) == 1 ? 1 : 3;
}

TEST(OperationCatalogue, EveryOperationRecordsAHistoryPythonReads) {
    lumivex::FillProgramOperationCatalogue(TestManager());
    Manager& registry = Manager::Instance();
    Histories h;
    int ran = 0;
    registry.walk_open_image(
        [&](const std::string& name, const lumivex::ImageProcParameterSet& set, const Manager::OpenImageRun& run) {
            if (name != "open" && name != "open_fits" && name != "open_preview") return;
            const auto image = run(LUMIVEX_SAMPLE_FITS, Defaults(set));
            ASSERT_TRUE(image) << name;
            h.Add(name, image->HistoryNode());
            ++ran;
        });
    registry.walk_unary(
        [&](const std::string& name, const lumivex::ImageProcParameterSet& set, const Manager::UnaryRun& run) {
            // The automatic colour needs a sky to find; random data has none.
            // The defect correction refuses a run with neither threshold.
            if (!RunsOnDefaults(set) || name == "auto_color" || name == "defective_pixel_correction") return;
            for (int planes : {1, 3}) {
                if (!TakesPlanes(registry, name, planes)) continue;
                const auto image = run(SmallImage(planes, 1), Defaults(set), nullptr);
                ASSERT_TRUE(image) << name << " on " << planes << " planes";
                h.Add(name, image->HistoryNode());
            }
            ++ran;
        });
    registry.walk_binary(
        [&](const std::string& name, const lumivex::ImageProcParameterSet& set, const Manager::BinaryRun& run) {
            if (!RunsOnDefaults(set)) return;
            const auto image = run(SmallImage(PlanesOf(registry, name, 0), 1),
                                   SmallImage(PlanesOf(registry, name, 1), 2), Defaults(set), nullptr);
            ASSERT_TRUE(image) << name;
            h.Add(name, image->HistoryNode());
            ++ran;
        });
    registry.walk_ternary([&](const std::string& name, const lumivex::ImageProcParameterSet& set,
                              const Manager::TernaryRun& run) {
        if (!RunsOnDefaults(set)) return;
        const auto image = run(SmallImage(PlanesOf(registry, name, 0), 1), SmallImage(PlanesOf(registry, name, 1), 2),
                               SmallImage(PlanesOf(registry, name, 2), 3), Defaults(set), nullptr);
        ASSERT_TRUE(image) << name;
        h.Add(name, image->HistoryNode());
        ++ran;
    });
    EXPECT_TRUE(registry.is_defined("auto_level_adjustment"));
    EXPECT_GE(ran, 1);
    h.ExpectPython();
}

// The steps the processing library records outside the catalogue name their
// enumerations too: the Bayer development (layout, method, round-up green),
// the arithmetic, the flip and the resize.
TEST(OperationCatalogue, LibraryStepsNameTheirEnumerations) {
    Histories h;
    for (auto method : {eBAYER_DISPOSEMETHOD::NORMAL, eBAYER_DISPOSEMETHOD::ROUNDUP}) {
        for (BayerCFA cfa : {BayerCFA::RGGB, BayerCFA::GBRG}) {
            const auto mosaic = SmallImage(1, 4);
            CImgBayerToRgb developed;
            tagBayerStruct a;
            a.cfa = cfa;
            a.dispose_method = method;
            a.roundup_g_method = eBAYER_ROUNDUPGMETHOD::MAX;
            ASSERT_EQ(developed.Do(a, mosaic.get(), 0), 1);
            h.Add("bayer_to_rgb", developed.HistoryNode());
        }
    }
    {
        const auto source = SmallImage(3, 5);
        CImgCalculation c;
        static_cast<CZylImage&>(c) = *source;  // the destination's planes
        c.Do(2.0, CImgCalculation::MUL, 0, source.get(), nullptr, 0);
        h.Add("arithmetic", c.HistoryNode());
    }
    {
        const auto source = SmallImage(3, 6);
        CImgFlip f;
        static_cast<CZylImage&>(f) = *source;
        f.Do(CImgFlip::MIRROR, source.get(), 0);
        h.Add("flip", f.HistoryNode());
    }
    {
        const auto source = SmallImage(3, 7);
        CImgResize r;
        static_cast<CZylImage&>(r) = *source;  // the destination's planes
        const float outside[3] = {0, 0, 0};
        ASSERT_EQ(r.Do(20, 14, CImgResize::RIGHT_BOTTOM, outside, source.get(), 0), 1);
        h.Add("resize", r.HistoryNode());
    }
    h.ExpectPython();
    std::string all;
    for (const auto& l : h.lines) all += l + "\n";
    for (const char* named :
         {"lumivex.CFAPattern.RGGB", "lumivex.CFAPattern.GBRG", "lumivex.BayerDisposeMethod.NORMAL",
          "lumivex.BayerDisposeMethod.ROUNDUP", "lumivex.BayerRoundUpGMethod.MAX", "lumivex.ArithmeticOperator.MUL",
          "lumivex.FlipMethod.MIRROR", "lumivex.ResizeAlign.RIGHT_BOTTOM"})
        EXPECT_NE(all.find(named), std::string::npos) << named << "\n" << all;
    // The multi-band wavelet's type, for its step.
    EXPECT_EQ(lumivex::EnumManager::to_string(CImgWavelet::Haar), "Haar");
    EXPECT_EQ(lumivex::EnumManager::to_string(CImgWavelet::Daubechies2), "Daubechies2");
    EXPECT_EQ(lumivex::EnumManager::to_string(CImgWavelet::Daubechies10), "Daubechies10");
}

}  // namespace
