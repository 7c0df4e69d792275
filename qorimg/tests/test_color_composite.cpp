// The RGB and CMY composites against numpy and scipy models of their
// geometry and conversion (composite_oracle.py), on both stores, with their
// planes, levels, channel flags, partial rectangles, refusals and history.
#include "CompositeTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgRgbCmpst.h"

#include <algorithm>
#include <cmath>

using namespace comptest;

namespace {

// The unscaled forms of Do are not given the scale, but the model's request includes it. A case
// that uses them must keep scale at 1, or the two would compute different pictures.
struct Place {
    double sx, sy, rotate, scale;
};

template <class Op>
std::unique_ptr<Op> Dest(const std::shared_ptr<CVmManager>& m, int w, int h, float fill = -7777.f) {
    // The fill is a value the composites are not expected to produce, so a pixel still holding it
    // was not written. The image is assigned through the base reference, which lets one template
    // serve both composite classes.
    auto op = std::make_unique<Op>();
    static_cast<CZylImage&>(*op) = CZylImage(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    zyltest::Write(*op, std::vector<float>(std::size_t(w) * h * 3, fill));
    return op;
}

std::string ColourRequest(const CZylImage* src[3], const int planes[3], const Place pl[3], bool centre, int w, int h,
                          CInterp::Method interp, bool cmy) {
    std::ostringstream s;
    s << "{\"command\":\"colour\",\"out_shape\":[" << h << "," << w << "],\"interpolation\":" << int(interp)
      << ",\"cmy\":" << (cmy ? 1 : 0) << ",\"channels\":[";
    for (int k = 0; k < 3; ++k) {
        // The centre sent to the model has to be the one Do turns and scales about: the image's
        // standard centre when the flag is set, otherwise half its width and height.
        const CfPoint c = centre ? src[k]->GetStdCtr() : CfPoint(src[k]->GetWidth() * 0.5, src[k]->GetHeight() * 0.5);
        s << (k ? "," : "") << "{\"path\":\"" << Dump(*src[k]) << "\",\"shape\":" << Shape(*src[k])
          << ",\"plane\":" << planes[k] << ",\"shift_x\":" << Num(pl[k].sx) << ",\"shift_y\":" << Num(pl[k].sy)
          << ",\"rotate\":" << Num(pl[k].rotate) << ",\"scale\":" << Num(pl[k].scale) << ",\"cx\":" << Num(c.fx)
          << ",\"cy\":" << Num(c.fy) << "}";
    }
    s << "]}";
    return s.str();
}

struct Outcome {
    std::string what;
    std::vector<float> got;
    double tolerance;
};

// Pixels of class 0 are left out of the comparison. The asserts return from this function alone,
// so one failed run does not stop the caller from comparing the others.
void Compare(const Outcome& run, const std::vector<float>& want, const std::vector<float>& cls) {
    ASSERT_EQ(run.got.size(), want.size()) << run.what;
    ASSERT_EQ(cls.size(), want.size()) << run.what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (cls[i] == 0.0f) continue;
        // The tolerance is relative, with a floor of 1000 on the size. At 1e-4 a wanted 200 may be
        // off by 0.1 and a wanted 5000 by 0.5; a tolerance of 0 demands equality.
        ASSERT_LE(std::fabs(double(run.got[i]) - want[i]), run.tolerance * std::max(1000.0, std::fabs(double(want[i]))))
            << run.what << " at " << i << ": " << run.got[i] << " vs " << want[i];
    }
}

}  // namespace

// Both composites, both forms, every placement kind, mono and colour
// sources, on both stores.
TEST(ColorComposite, ChannelsMatchTheNumpyModel) {
    struct Case {
        const char* what;
        Place pl[3];
        bool scaled;
        CInterp::Method interp;
    };
    const Case cases[] = {
        {"whole", {{3, -2, 0, 1}, {0, 0, 0, 1}, {-4, 1, 0, 1}}, false, CInterp::BILINEAR},
        {"fraction", {{2.5, -1.25, 0, 1}, {0.3, 0.6, 0, 1}, {-1.75, 2, 0, 1}}, false, CInterp::BILINEAR},
        {"fraction nearest", {{2.3, -1.2, 0, 1}, {0.3, 0.6, 0, 1}, {-1.7, 2, 0, 1}}, false, CInterp::NEAREST},
        {"turned", {{1, 0.5, 4, 1}, {0, 0, -3, 1}, {0.25, -1, 10, 1}}, false, CInterp::BILINEAR},
        {"scaled", {{1, 2, 0, 0.8}, {0, 0, 0, 1}, {2, -1, 0, 1.25}}, true, CInterp::BILINEAR},
        {"scaled and turned", {{1, 2, 5, 0.9}, {0.5, 0, 0, 1}, {2, -1, -6, 1.1}}, true, CInterp::BILINEAR},
    };
    // The loops make 2 * 2 * 2 * 6 = 48 runs. Their requests are gathered and sent to the model as
    // one batch, and the sources are kept until it has answered.
    std::vector<std::string> requests;
    std::vector<Outcome> runs;
    std::vector<std::unique_ptr<CZylImage>> keep;
    for (bool cmy : {false, true})
        for (bool whole : {false, true})
            for (bool colourSources : {false, true})
                for (const Case& c : cases) {
                    auto m = Manager(whole);
                    std::unique_ptr<CZylImage> src[3];
                    const CZylImage* csrc[3];
                    int planes[3];
                    // With colour sources, cyan is read from plane 2, magenta from plane 0 and
                    // yellow from plane 1, while the RGB form takes plane k of source k. Mono
                    // sources have plane 0 alone.
                    const int rgbPlanes[3] = {0, 1, 2}, cmyPlanes[3] = {2, 0, 1};
                    for (int k = 0; k < 3; ++k) {
                        // The sources differ in size (36x30, 38x29, 40x28) and in content, so
                        // exchanged channels would show.
                        src[k] = Smooth(m, 36 + 2 * k, 30 - k, colourSources ? 3 : 1, 30 + k);
                        // The standard centres lie one pixel left of the middle, such as 17
                        // against 18 for the first source. Using the geometric centre instead
                        // would shift the turned and scaled cases.
                        src[k]->SetStdCtr(17.0 + k, 14.5);
                        csrc[k] = src[k].get();
                        planes[k] = colourSources ? (cmy ? cmyPlanes[k] : rgbPlanes[k]) : 0;
                    }
                    std::vector<float> got;
                    if (cmy) {
                        auto op = Dest<CImgCmyComposit>(m, 40, 32);
                        if (c.scaled)
                            op->Do(src[0].get(), c.pl[0].sx, c.pl[0].sy, c.pl[0].rotate, c.pl[0].scale, src[1].get(),
                                   c.pl[1].sx, c.pl[1].sy, c.pl[1].rotate, c.pl[1].scale, src[2].get(), c.pl[2].sx,
                                   c.pl[2].sy, c.pl[2].rotate, c.pl[2].scale, 1, c.interp, nullptr, 0, 0);
                        else
                            op->Do(src[0].get(), c.pl[0].sx, c.pl[0].sy, c.pl[0].rotate, src[1].get(), c.pl[1].sx,
                                   c.pl[1].sy, c.pl[1].rotate, src[2].get(), c.pl[2].sx, c.pl[2].sy, c.pl[2].rotate, 1,
                                   c.interp, nullptr, 0, 0);
                        got = zyltest::Read(*op);
                    } else {
                        auto op = Dest<CImgRgbCmpst>(m, 40, 32);
                        if (c.scaled)
                            op->Do(src[0].get(), c.pl[0].sx, c.pl[0].sy, c.pl[0].rotate, c.pl[0].scale, src[1].get(),
                                   c.pl[1].sx, c.pl[1].sy, c.pl[1].rotate, c.pl[1].scale, src[2].get(), c.pl[2].sx,
                                   c.pl[2].sy, c.pl[2].rotate, c.pl[2].scale, 1, c.interp, nullptr, nullptr, 0, "");
                        else
                            op->Do(src[0].get(), c.pl[0].sx, c.pl[0].sy, c.pl[0].rotate, src[1].get(), c.pl[1].sx,
                                   c.pl[1].sy, c.pl[1].rotate, src[2].get(), c.pl[2].sx, c.pl[2].sy, c.pl[2].rotate, 1,
                                   c.interp, nullptr, nullptr, 0, "");
                        got = zyltest::Read(*op);
                    }
                    // One request and one outcome are added per pass, in the same order, since
                    // they are matched by index after the batch. The centre flag is true here
                    // because the Do calls above pass 1 for it.
                    requests.push_back(ColourRequest(csrc, planes, c.pl, true, 40, 32, c.interp, cmy));
                    // Whole-pixel RGB channels are copies; the CMY conversion
                    // rounds its own way (a few units in the last place).
                    const bool whole_shift = std::string(c.what) == "whole";
                    // The case's name selects the tolerance, so renaming "whole" would move it to
                    // the looser limit without any failure. Shifts by whole pixels need no
                    // interpolation, which is why RGB can be held to exact equality.
                    runs.push_back({std::string(cmy ? "cmy " : "rgb ") + (whole ? "whole-plane " : "blockwise ") +
                                        (colourSources ? "colour sources " : "mono sources ") + c.what,
                                    std::move(got), whole_shift ? (cmy ? 1e-6 : 0.0) : 1e-4});
                    for (auto& s : src) keep.push_back(std::move(s));
                }
    std::vector<std::vector<float>> classes;
    const auto want = OracleBatch(requests, &classes);
    for (std::size_t i = 0; i < runs.size(); ++i) Compare(runs[i], want[i], classes[i]);
}

// Levels before pixels: RGB plane k takes its source plane's level, CMY the
// means of the two channels that make each plane.
TEST(ColorComposite, DestinationLevelsComeFromTheChannels) {
    auto m = Manager(true);
    std::unique_ptr<CZylImage> src[3];
    for (int k = 0; k < 3; ++k) {
        src[k] = Smooth(m, 20, 16, 3, 40 + k);
        // The nine planes get nine different minima and nine different maxima, so a level taken
        // from the wrong source or plane cannot match by chance.
        for (int p = 0; p < 3; ++p) (void)src[k]->CImage::SetLevel(p, 10.0 * k + p, 500.0 + 100 * k + 10 * p);
    }
    auto rgb = Dest<CImgRgbCmpst>(m, 20, 16);
    rgb->Do(src[0].get(), 0, 0, 0, src[1].get(), 0, 0, 0, src[2].get(), 0, 0, 0, 0, CInterp::BILINEAR, nullptr, nullptr,
            0, "");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rgb->GetLevelMin(k), src[k]->GetLevelMin(k)) << k;
        EXPECT_EQ(rgb->GetLevelMax(k), src[k]->GetLevelMax(k)) << k;
    }
    auto cmy = Dest<CImgCmyComposit>(m, 20, 16);
    cmy->Do(src[0].get(), 0, 0, 0, 1, src[1].get(), 0, 0, 0, 1, src[2].get(), 0, 0, 0, 1, 0, CInterp::BILINEAR, nullptr,
            0, 0);
    // Planes used: cyan 2, magenta 0, yellow 1.
    const auto lo = [&](int k, int p) { return src[k]->GetLevelMin(p); };
    const auto hi = [&](int k, int p) { return src[k]->GetLevelMax(p); };
    // With the levels set above, red is the mean of magenta's plane 0 and yellow's plane 1: (10 +
    // 21) / 2 = 15.5 for the minimum and (600 + 710) / 2 = 655 for the maximum.
    EXPECT_DOUBLE_EQ(cmy->GetLevelMin(0), (lo(1, 0) + lo(2, 1)) * 0.5);
    EXPECT_DOUBLE_EQ(cmy->GetLevelMax(0), (hi(1, 0) + hi(2, 1)) * 0.5);
    EXPECT_DOUBLE_EQ(cmy->GetLevelMin(1), (lo(0, 2) + lo(2, 1)) * 0.5);
    EXPECT_DOUBLE_EQ(cmy->GetLevelMin(2), (lo(1, 0) + lo(0, 2)) * 0.5);
    EXPECT_DOUBLE_EQ(cmy->GetLevelMax(2), (hi(1, 0) + hi(0, 2)) * 0.5);
}

// Channel flags {1, 0, 1}: the row path leaves green as it was, the
// whole-plane path computes all three; a partial rectangle leaves every
// pixel outside it as it was.
TEST(ColorComposite, ChannelFlagsAndPartialRectangles) {
    int flags[3] = {1, 0, 1};
    // The right and bottom edges are not included, so the rectangle covers 10 by 7 pixels.
    const CRect rect{5, 4, 15, 11};
    for (bool whole : {false, true}) {
        auto m = Manager(whole);
        auto r = Smooth(m, 24, 18, 1, 50), g = Smooth(m, 24, 18, 1, 51), b = Smooth(m, 24, 18, 1, 52);
        auto op = Dest<CImgRgbCmpst>(m, 24, 18);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
        // The shift of one pixel keeps the sampled area well inside the 24x18 sources, so the
        // rectangle has data everywhere and the fill value can stand for "not written".
        op->Do(r.get(), 1, 1, 0, g.get(), 1, 1, 0, b.get(), 1, 1, 0, 0, CInterp::BILINEAR, &context, flags, 0, "");
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 24; ++x) {
                    const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                    // Green inside the rectangle is the one place where the two stores are
                    // expected to differ.
                    const bool computed = in && (p != 1 || whole);
                    ASSERT_EQ(op->GetPixelGrayRaw(x, y, p) != -7777.f, computed)
                        << (whole ? "whole-plane" : "blockwise") << " plane " << p << " at " << x << "," << y;
                }
    }
}

// The recorded parameters in order; every statement parses as Python; the
// unscaled CMY form records nothing; refused calls write nothing.
TEST(ColorComposite, HistoryAndRefusals) {
    auto m = Manager(true);
    auto r = Smooth(m, 12, 10, 1, 60), g = Smooth(m, 12, 10, 1, 61), b = Smooth(m, 12, 10, 1, 62);
    // The centres are set before the composites run, because the first call below records them as
    // parameters.
    for (auto* s : {r.get(), g.get(), b.get()}) s->SetStdCtr(6.0, 5.0);
    std::vector<std::string> all;

    auto rgb = Dest<CImgRgbCmpst>(m, 12, 10);
    rgb->Do(r.get(), 1, 2, 0, 0.5, g.get(), 0, 0, 0, 1, b.get(), 0, 0, 3, 1, 1, CInterp::LANCZOS3, nullptr, nullptr, 0,
            "");
    ASSERT_TRUE(rgb->HistoryNode());
    EXPECT_EQ(rgb->HistoryNode()->name(), "rgb_composite");
    auto lines = lumivex::history_script_lines(rgb->HistoryNode());
    std::size_t at = 0;
    for (const char* key :
         {"r_shift_x=", "r_shift_y=", "r_rotate=", "r_scale=", "g_shift_x=", "g_scale=", "b_rotate=", "b_scale=",
          "r_center=", "g_center=", "b_center=", "interpolation=lumivex.InterpolationMethod.LANCZOS3"}) {
        // Each search starts at the previous hit, so the keys must occur in the listed order and
        // not merely somewhere in the line.
        at = lines.back().find(key, at);
        ASSERT_NE(at, std::string::npos) << key << " in " << lines.back();
    }
    all.insert(all.end(), lines.begin(), lines.end());

    auto rgb2 = Dest<CImgRgbCmpst>(m, 12, 10);
    // This form has no scales and is called with the centre flag at 0, so neither may appear in
    // the recorded statement.
    rgb2->Do(r.get(), 1, 2, 0, g.get(), 0, 0, 0, b.get(), 0, 0, 3, 0, CInterp::BILINEAR, nullptr, nullptr, 0, "");
    lines = lumivex::history_script_lines(rgb2->HistoryNode());
    EXPECT_EQ(lines.back().find("scale"), std::string::npos) << lines.back();
    EXPECT_EQ(lines.back().find("center"), std::string::npos) << lines.back();
    all.insert(all.end(), lines.begin(), lines.end());

    auto cmy = Dest<CImgCmyComposit>(m, 12, 10);
    cmy->Do(r.get(), 1, 2, 0, 0.5, g.get(), 0, 0, 0, 1, b.get(), 0, 0, 3, 1, 0, CInterp::NEAREST, nullptr, 0, 0);
    ASSERT_TRUE(cmy->HistoryNode());
    EXPECT_EQ(cmy->HistoryNode()->name(), "cmy_composite");
    lines = lumivex::history_script_lines(cmy->HistoryNode());
    // The position still points into the RGB line and must go back to 0 before another line is
    // searched.
    at = 0;
    for (const char* key : {"c_shift_x=", "c_scale=", "m_shift_x=", "m_scale=", "y_rotate=", "y_scale=",
                            "interpolation=lumivex.InterpolationMethod.NEAREST"}) {
        at = lines.back().find(key, at);
        ASSERT_NE(at, std::string::npos) << key << " in " << lines.back();
    }
    all.insert(all.end(), lines.begin(), lines.end());

    auto plain = Dest<CImgCmyComposit>(m, 12, 10);
    // The node is taken after the destination was made and filled, so the comparison covers the
    // composite call alone.
    const auto before = plain->HistoryNode();
    plain->Do(r.get(), 1, 2, 0, g.get(), 0, 0, 0, b.get(), 0, 0, 3, 0, CInterp::BILINEAR, nullptr, 0, 0);
    EXPECT_EQ(plain->HistoryNode(), before);

    // A null source, a one-plane destination.
    auto refused = Dest<CImgRgbCmpst>(m, 12, 10);
    const auto pixels = zyltest::Read(*refused);
    const auto refusedNode = refused->HistoryNode();
    refused->Do(r.get(), 0, 0, 0, nullptr, 0, 0, 0, b.get(), 0, 0, 0, 0, CInterp::BILINEAR, nullptr, nullptr, 0, "");
    EXPECT_EQ(zyltest::Read(*refused), pixels);
    EXPECT_EQ(refused->HistoryNode(), refusedNode);
    CImgCmyComposit mono;
    // Copying a mono source gives the destination one plane, too few for a colour result. Its
    // pixels must stay those of the copied image.
    static_cast<CZylImage&>(mono) = *r;
    const auto monoPixels = zyltest::Read(mono);
    mono.Do(r.get(), 0, 0, 0, 1, g.get(), 0, 0, 0, 1, b.get(), 0, 0, 0, 1, 0, CInterp::BILINEAR, nullptr, 0, 0);
    EXPECT_EQ(zyltest::Read(mono), monoPixels);

    const auto dir = lumivex::test::MakeTempDir("colour-py");
    std::string text;
    for (const auto& l : all) text += l + "\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(dir / "lines.txt") << text;
    const auto res =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(res.exit_code, 0) << text;
}
