// The mosaic against a numpy and scipy model of its placement and join rules
// (composite_oracle.py), on both stores and both canvas kinds, its history,
// its rectangle and the parallel canvas against one thread.
#include "CompositeTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImgMosaic.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <cmath>

using namespace comptest;

namespace {

// Runs CImgMosaic::Do on small synthetic images and checks pixels, history and refusals. Canvas
// fills each target with -7777, so that a pixel the mosaic left alone can be told from a written
// one; the rectangle checks depend on that value. The first test stores every result beside a JSON
// request that describes the same call, then has the oracle answer all requests in one batch. The
// second test needs no oracle: it compares runs with each other, with the fill value and with the
// script lines made from the history.
std::unique_ptr<CImgMosaic> Canvas(const std::shared_ptr<CVmManager>& m, int w, int h, int planes) {
    auto op = std::make_unique<CImgMosaic>();
    static_cast<CZylImage&>(*op) = CZylImage(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    zyltest::Write(*op, std::vector<float>(std::size_t(w) * h * planes, -7777.f));
    for (int p = 0; p < planes; ++p) (void)op->CImage::SetLevel(p, 5.0 + p, 905.0 + 2 * p);
    return op;
}

// Builds a JSON array with commas only between values, so an empty vector gives [].
std::string List(const std::vector<double>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + Num(v[i]);
    return s + "]";
}

// Gives one entry per plane of the image itself, so a one-plane second image yields a list of one
// even when the canvas has three planes.
std::vector<double> LevelList(const CZylImage& im, bool range) {
    std::vector<double> v;
    for (int p = 0; p < im.GetPlanes(); ++p) v.push_back(range ? im.GetLevelRange(p) : im.GetLevelMin(p));
    return v;
}

}  // namespace

TEST(Mosaic, JoinRulesMatchTheNumpyModel) {
    struct Case {
        const char* what;
        int method, level, blend;
        double sx, sy, rotate;
    };
    // The shifts of 9.5 and 4.25 and the turns of 12 and -8 cover placements that whole-pixel
    // steps would miss. The blend case combines method 2 with levels switched on.
    const Case cases[] = {{"overlap", 0, 0, 0, 9, 4, 0},
                          {"overlap level", 0, 1, 0, 9.5, 4.25, 0},
                          {"overlap turned", 0, 0, 0, 8, 3, 12},
                          {"transparent", 1, 0, 0, 9, 4, 0},
                          {"transparent level", 1, 1, 0, 9, 4, 0},
                          {"bright", 2, 0, 0, 9.5, 4, 0},
                          {"bright level", 2, 1, 0, 9, 4.5, 0},
                          {"dark", 3, 0, 0, 9, 4, 0},
                          {"dark level turned", 3, 1, 0, 9, 4, -8},
                          {"blend", 2, 1, 1, 9, 4, 0},
                          {"unknown method", 7, 0, 0, 9, 4, 0}};
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, std::vector<float>>> runs;
    for (int planes : {1, 3})
        for (bool whole : {false, true})
            for (const Case& c : cases) {
                auto m = Manager(whole);
                // The plane counts are crossed on purpose: a three-plane canvas gets a one-plane
                // second image, and a one-plane canvas gets a three-plane one. The base has three
                // planes in both.
                auto base = Smooth(m, 30, 22, 3, 80), second = Smooth(m, 26, 24, planes == 3 ? 1 : 3, 81);
                // Base, second image and canvas carry different levels; with equal ones a level
                // conversion could leave the values as they were, and the level cases would show
                // nothing.
                for (int p = 0; p < 3; ++p) (void)base->CImage::SetLevel(p, 0.0 + p, 1000.0 - p);
                for (int p = 0; p < second->GetPlanes(); ++p) (void)second->CImage::SetLevel(p, 20.0, 950.0);
                // The request below repeats this centre as the literals cx and cy, and likewise
                // the base position 3, 2 and the outside colour 40, 0, 0. Change both places
                // together, or the model computes a different mosaic.
                second->SetStdCtr(12.0, 11.5);
                auto canvas = Canvas(m, 44, 32, planes);
                // The second image's value at one placed pixel, so that the
                // transparent colour matches some pixels exactly.
                const float tv = second->GetPixelGrayRaw(5, 6, 0);
                const float transparent[3] = {tv, tv, tv}, outside[3] = {40.f, 0.f, 0.f};
                canvas->Do(base.get(), 3, 2, second.get(), c.sx, c.sy, c.rotate, CImgMosaic::METHOD(c.method),
                           transparent, outside, c.level, c.blend, nullptr, 0);
                std::ostringstream s;
                s << "{\"command\":\"mosaic\",\"canvas_shape\":" << Shape(*canvas) << ",\"base\":\"" << Dump(*base)
                  << "\",\"base_shape\":" << Shape(*base) << ",\"base_min\":" << List(LevelList(*base, false))
                  << ",\"base_range\":" << List(LevelList(*base, true)) << ",\"second\":\"" << Dump(*second)
                  << "\",\"second_shape\":" << Shape(*second) << ",\"second_min\":" << List(LevelList(*second, false))
                  << ",\"second_range\":" << List(LevelList(*second, true))
                  << ",\"dest_min\":" << List(LevelList(*canvas, false))
                  << ",\"dest_range\":" << List(LevelList(*canvas, true))
                  << ",\"base_x\":3,\"base_y\":2,\"shift_x\":" << Num(c.sx) << ",\"shift_y\":" << Num(c.sy)
                  << ",\"rotate\":" << Num(c.rotate) << ",\"cx\":12,\"cy\":11.5,\"method\":" << c.method
                  << ",\"use_level\":" << c.level << ",\"blend\":" << c.blend << ",\"transparent\":[" << Num(tv) << ","
                  << Num(tv) << "," << Num(tv) << "],\"outside\":[40,0,0]}";
                // Requests and runs must grow in step, because answers are matched to results by
                // index alone. The pixels are copied out now, as the canvas ends with this
                // iteration.
                requests.push_back(s.str());
                runs.emplace_back(std::string(c.what) + (planes == 3 ? " three planes" : " one plane") +
                                      (whole ? " whole-plane" : " blockwise"),
                                  zyltest::Read(*canvas));
            }
    // 2 plane counts x 2 stores x 11 cases make 44 requests for this one call.
    const auto want = OracleBatch(requests);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The loop below indexes the run by the answer's length, so unequal sizes must stop the
        // test first.
        ASSERT_EQ(runs[i].second.size(), want[i].size()) << runs[i].first;
        // The tolerance is a flat 0.1 for expected magnitudes up to 1000 and grows in proportion
        // above that, so 5000 allows 0.5.
        for (std::size_t e = 0; e < want[i].size(); ++e)
            ASSERT_NEAR(runs[i].second[e], want[i][e], 1e-4 * std::max(1000.0f, std::fabs(want[i][e])))
                << runs[i].first << " at " << e;
    }
}

// A single-plane canvas over whole-plane images runs in parallel: one
// thread and many give the same bytes. A rectangle partly outside the
// canvas is clipped; an empty one writes nothing but records the step.
TEST(Mosaic, ThreadsRectanglesAndHistory) {
    auto m = Manager(true);
    auto base = Smooth(m, 60, 50, 1, 82), second = Smooth(m, 55, 45, 1, 83);
    second->SetStdCtr(27.0, 22.0);
    const float transparent[3] = {100.f, 0.f, 0.f}, outside[3] = {10.f, 0.f, 0.f};
    std::vector<std::uint32_t> bytes[2];
    // The thread limit outlasts the canvases, so it is restored after the loop. An ASSERT in
    // between would return early and leave it at 1 or 6 for later tests.
    const int saved = CParallel::GetMaxThreads();
    for (int run = 0; run < 2; ++run) {
        CParallel::SetMaxThreads(run == 0 ? 1 : 6);
        auto canvas = Canvas(m, 80, 64, 1);
        canvas->Do(base.get(), 4, 3, second.get(), 12.5, 7.25, 5.0, CImgMosaic::BRIGHT, transparent, outside, 1, 0,
                   nullptr, 0);
        bytes[run] = zyltest::Bits(zyltest::Read(*canvas));
    }
    CParallel::SetMaxThreads(saved);
    EXPECT_EQ(bytes[0], bytes[1]);

    // Only columns 70 to 79 and rows 50 to 63 lie on the 80 x 64 canvas, 140 pixels in all. The 60
    // x 50 base placed at 0, 0 does not reach them, so Do has to write there without a base value.
    const CRect rect{70, 50, 200, 100};
    auto clipped = Canvas(m, 80, 64, 3);
    clipped->Do(base.get(), 0, 0, second.get(), 0, 0, 0, CImgMosaic::OVERLAP, transparent, outside, 0, 0, &rect, 0);
    // Comparing the two conditions for equality catches both errors: a pixel skipped inside the
    // rectangle and one written outside it.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(clipped->GetPixelGrayRaw(x, y, 0) != -7777.f, x >= 70 && y >= 50);

    // Left and right are both 10, so the rectangle has height but no width.
    const CRect empty{10, 10, 10, 20};
    auto none = Canvas(m, 80, 64, 1);
    none->Do(base.get(), 0, 0, second.get(), 1, 2, 3, CImgMosaic::TRANSPARENT, transparent, outside, 0, 0, &empty, 0);
    for (float v : zyltest::Read(*none)) ASSERT_EQ(v, -7777.f);
    ASSERT_TRUE(none->HistoryNode());
    EXPECT_EQ(none->HistoryNode()->name(), "mosaic");
    const auto lines = lumivex::history_script_lines(none->HistoryNode());
    std::size_t at = 0;
    for (const char* key : {"shift_x=", "shift_y=", "rotate=", "method=lumivex.MosaicMethod.TRANSPARENT",
                            "transparent_color=", "outside_color=", "use_level=False"}) {
        // Each search starts where the previous key was found, so the keys must also appear in
        // this order. The assertion below keeps npos from becoming the next start.
        at = lines.back().find(key, at);
        ASSERT_NE(at, std::string::npos) << key << " in " << lines.back();
    }
    auto plain = Canvas(m, 80, 64, 1);
    plain->Do(base.get(), 0, 0, second.get(), 1, 2, 3, CImgMosaic::DARK, transparent, outside, 1, 0, nullptr, 0);
    const auto plainLines = lumivex::history_script_lines(plain->HistoryNode());
    // DARK must leave the transparent colour out of its script line, although Do was given one.
    EXPECT_EQ(plainLines.back().find("transparent_color"), std::string::npos) << plainLines.back();
    // Refused: a null second image.
    auto refused = Canvas(m, 80, 64, 1);
    // Taken before the call, so that the check also holds if setting up the canvas has already
    // recorded a node.
    const auto node = refused->HistoryNode();
    refused->Do(base.get(), 0, 0, nullptr, 0, 0, 0, CImgMosaic::OVERLAP, transparent, outside, 0, 0, nullptr, 0);
    EXPECT_EQ(refused->HistoryNode(), node);

    std::string text;
    for (const auto& l : lines) text += l + "\n";
    for (const auto& l : plainLines) text += l + "\n";
    const auto dir = lumivex::test::MakeTempDir("mosaic-py");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child process opens it.
    std::ofstream(dir / "lines.txt") << text;
    // Python parses each line by itself and runs none, so this checks syntax only, and a statement
    // spread over two lines would fail. A syntax error makes the exit code non-zero.
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << text;
}
