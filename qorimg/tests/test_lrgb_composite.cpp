// The LRGB and Lab composites: the Lab round trip of an image composed with
// itself, the alignment previews against their closed forms, the Lab
// composite's kernel path against its row path, partial rectangles, and the
// history.
#include "CompositeTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLrgbCmpst.h"
#include "qorimg/ZylColor.h"

#include <algorithm>
#include <cmath>

using namespace comptest;

namespace {

// The assignment goes through a CZylImage reference, so only the base part is given a size, a type
// and three planes. The default fill of -7777 lies far outside the 10 to 1010 level window used
// here, which lets a test tell an untouched pixel from a computed one.
std::unique_ptr<CImgLrgbCmpst> Dest(const std::shared_ptr<CVmManager>& m, int w, int h, float fill = -7777.f) {
    auto op = std::make_unique<CImgLrgbCmpst>();
    static_cast<CZylImage&>(*op) = CZylImage(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    zyltest::Write(*op, std::vector<float>(std::size_t(w) * h * 3, fill));
    return op;
}

// A colour image whose planes share one level window.
std::unique_ptr<CZylImage> Colour(const std::shared_ptr<CVmManager>& m, int w, int h, unsigned seed) {
    // All three planes get the same window, 10 to 1010, so the expected black and white of a
    // preview are the same two numbers in each plane. The CImage:: prefix calls that class's
    // SetLevel directly, without virtual dispatch.
    auto image = Smooth(m, w, h, 3, seed, 50.f, 800.f);
    for (int p = 0; p < 3; ++p) (void)image->CImage::SetLevel(p, 10.0, 1010.0);
    return image;
}

// The L* and a*b* planes of a colour image, through the program's Lab.
void LabPlanes(const CZylImage& rgb, CZylImage& l, CZylImage& ab) {
    // The loops follow the size of rgb, so l needs at least one plane and ab at least two, both no
    // smaller than rgb. Each sample is scaled by the level window of its own plane before the
    // conversion, and the a* and b* values land in planes 0 and 1 of ab.
    for (int y = 0; y < rgb.GetHeight(); ++y)
        for (int x = 0; x < rgb.GetWidth(); ++x) {
            CColor c;
            c.RgbToLab(rgb.To01(rgb.GetPixelGrayRaw(x, y, 0), 0), rgb.To01(rgb.GetPixelGrayRaw(x, y, 1), 1),
                       rgb.To01(rgb.GetPixelGrayRaw(x, y, 2), 2));
            l.SetPixelGrayRaw(x, y, float(c.GetL()), 0);
            ab.SetPixelGrayRaw(x, y, float(c.Geta()), 0);
            ab.SetPixelGrayRaw(x, y, float(c.Getb()), 1);
        }
}

}  // namespace

// An image composed with itself, aligned, comes back through L*a*b*; the
// previews give 0, the top of the scale and the image itself.
TEST(LrgbComposite, SelfCompositeAndPreviewsReturnTheImage) {
    for (bool whole : {false, true}) {
        auto m = Manager(whole);
        auto rgb = Colour(m, 30, 22, 70);
        auto l = rgb->Clone();
        struct Case {
            int preview;
            unsigned mode;
        };
        // Preview 0 runs the full composite and ignores nothing of the colour path; preview 1 is
        // run with modes 1, 2 and 3, whose closed forms are 10, 1010 and the image itself.
        for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{1, 2}, Case{1, 3}}) {
            auto op = Dest(m, 30, 22);
            op->DoLrgb(l.get(), 0, 0, 0, rgb.get(), 0, 0, 0, 0, 1.0, nullptr, c.preview, c.mode, 0);
            for (int p = 0; p < 3; ++p) {
                // The destination must take over the window of its sources exactly; l is a clone
                // of rgb.
                EXPECT_EQ(op->GetLevelMin(p), 10.0);
                EXPECT_EQ(op->GetLevelMax(p), 1010.0);
            }
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < 22; ++y)
                    for (int x = 0; x < 30; ++x) {
                        const double v = rgb->GetPixelGrayRaw(x, y, p);
                        const double want = !c.preview ? v : c.mode == 1 ? 10.0 : c.mode == 2 ? 1010.0 : v;
                        // The allowance of 2e-3 is two millionths of the 1000-wide level window,
                        // which leaves room for rounding in the Lab round trip but not for a
                        // misplaced pixel.
                        ASSERT_NEAR(op->GetPixelGrayRaw(x, y, p), want, 2e-3)
                            << "preview " << c.preview << " mode " << c.mode << " plane " << p << " at " << x << ","
                            << y;
                    }
        }
    }
}

// Where the luminance point falls outside its image L* is 0: the result
// equals the composite with a black luminance image.
TEST(LrgbComposite, LuminanceOutsideItsImageActsAsBlack) {
    auto m = Manager(false);
    auto rgb = Colour(m, 24, 18, 71);
    auto l = rgb->Clone();
    auto black = rgb->Clone();
    // Black here is 10, the lower end of the level window, and not 0.
    zyltest::Write(*black, std::vector<float>(24 * 18 * 3, 10.0f));
    auto shifted = Dest(m, 24, 18), dark = Dest(m, 24, 18);
    // A shift of 30 exceeds the width of 24, so no column of the destination meets a luminance
    // sample, whichever way the shift is applied.
    shifted->DoLrgb(l.get(), 30, 0, 0, rgb.get(), 0, 0, 0, 0, 1.0, nullptr, 0, 0, 0);
    dark->DoLrgb(black.get(), 0, 0, 0, rgb.get(), 0, 0, 0, 0, 1.0, nullptr, 0, 0, 0);
    // The comparison is exact: a point outside must give the same L* as a black sample, bit for
    // bit, and not just a small one.
    EXPECT_EQ(zyltest::Read(*shifted), zyltest::Read(*dark));
}

// The Lab composite: planes made from an image give the image back on both
// paths, with shifts and a turn the two paths agree away from the borders,
// level_cut changes only the history, and a partial rectangle leaves the
// rest.
TEST(LrgbComposite, LabCompositeKernelAndRowPathsAgree) {
    // Indexed by whole: element 0 holds the row path and element 1 the kernel path. The two are
    // compared after the loop, once both runs are in.
    std::vector<float> results[2];
    for (bool whole : {false, true}) {
        auto m = Manager(whole);
        auto rgb = Colour(m, 32, 26, 72);
        CZylImage l(m, DataTypeReal32, 32, 26, 1, 1.0, 0.0, 1), ab(m, DataTypeReal32, 32, 26, 2, 1.0, 0.0, 1);
        LabPlanes(*rgb, l, ab);
        (void)l.CImage::SetLevel(0, 10.0, 1010.0);
        // The two centres differ by half a pixel. The first composite passes 0 for the centre
        // argument and must still return the image in place, so the centres may not move anything
        // there; the shifted composites pass 1.
        l.SetStdCtr(16.0, 13.0);
        ab.SetStdCtr(15.5, 12.5);
        auto same = Dest(m, 32, 26);
        same->DoLab(&l, 0, 0, 0, &ab, 0, 0, 0, 0, 1.0, CInterp::BILINEAR, 0, nullptr, 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 26; ++y)
                for (int x = 0; x < 32; ++x)
                    ASSERT_NEAR(same->GetPixelGrayRaw(x, y, p), rgb->GetPixelGrayRaw(x, y, p), 0.1)
                        << (whole ? "kernel" : "row") << " plane " << p << " at " << x << "," << y;
        auto moved = Dest(m, 32, 26);
        moved->DoLab(&l, 1.5, -0.5, 3, &ab, -1, 2, -4, 1, 1.1, CInterp::BILINEAR, 1, nullptr, 0);
        results[whole] = zyltest::Read(*moved);
        auto cut = Dest(m, 32, 26);
        // Same arguments as the composite before, except for level_cut, so any difference in the
        // pixels would come from that flag alone.
        cut->DoLab(&l, 1.5, -0.5, 3, &ab, -1, 2, -4, 1, 1.1, CInterp::BILINEAR, 0, nullptr, 0);
        EXPECT_EQ(zyltest::Read(*cut), results[whole]);
        // The last script line belongs to the operation just run. A flag of 0 is left out of it
        // altogether, while 1 is written as True.
        const auto cutLine = lumivex::history_script_lines(cut->HistoryNode()).back();
        const auto movedLine = lumivex::history_script_lines(moved->HistoryNode()).back();
        EXPECT_EQ(cutLine.find("level_cut"), std::string::npos) << cutLine;
        EXPECT_NE(movedLine.find("level_cut=True"), std::string::npos) << movedLine;

        // Right and bottom are exclusive: columns 4 to 19 and rows 3 to 8 are written, 16 by 6
        // pixels in each plane.
        const CRect rect{4, 3, 20, 9};
        auto part = Dest(m, 32, 26);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
        part->DoLab(&l, 0, 0, 0, &ab, 0, 0, 0, 0, 1.0, CInterp::BILINEAR, 0, &context, 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 26; ++y)
                for (int x = 0; x < 32; ++x) {
                    const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                    // This checks both directions at once: a pixel inside the rectangle must have
                    // lost the fill value, and one outside must still hold it.
                    ASSERT_EQ(part->GetPixelGrayRaw(x, y, p) != -7777.f, in) << x << "," << y;
                }
    }
    // Five pixels are left out on each side, because shift, turn and scale bring samples from
    // beyond the edge there, where the paths need not agree.
    for (int p = 0; p < 3; ++p)
        for (int y = 5; y < 21; ++y)
            for (int x = 5; x < 27; ++x) {
                // Read returns the planes one after another, row by row. Plane 1, x 5, y 5 is (26
                // + 5) * 32 + 5 = 997.
                const std::size_t i = (std::size_t(p) * 26 + y) * 32 + x;
                ASSERT_NEAR(results[0][i], results[1][i], 0.1) << "plane " << p << " at " << x << "," << y;
            }
}

TEST(LrgbComposite, HistoryRecordsEachForm) {
    auto m = Manager(true);
    auto rgb = Colour(m, 12, 10, 73);
    auto l = rgb->Clone();
    CZylImage ab(m, DataTypeReal32, 12, 10, 2, 1.0, 0.0, 1);
    rgb->SetStdCtr(6.0, 5.0);
    l->SetStdCtr(5.0, 4.0);
    ab.SetStdCtr(6.0, 5.0);
    auto op = Dest(m, 12, 10);
    // The shifts and angles are all different and nonzero, and the centre argument is 1, so that
    // the centres are recorded as well.
    op->DoLrgb(l.get(), 1, 2, 3, rgb.get(), 4, 5, 6, 1, 0.5, nullptr, 1, 2, 0);
    std::vector<std::string> all = lumivex::history_script_lines(op->HistoryNode());
    EXPECT_EQ(op->HistoryNode()->name(), "lrgb_composite_preview");
    std::size_t at = 0;
    for (const char* key : {"l_shift_x=", "l_shift_y=", "l_rotate=", "rgb_shift_x=", "rgb_shift_y=", "rgb_rotate=",
                            "l_center=", "rgb_center=", "scale="}) {
        // Each search starts where the previous key was found, so the keys must appear in this
        // order and not merely be present.
        at = all.back().find(key, at);
        ASSERT_NE(at, std::string::npos) << key << " in " << all.back();
    }
    auto lab = Dest(m, 12, 10);
    lab->DoLab(l.get(), 1, 2, 3, &ab, 4, 5, 6, 0, 0.5, CInterp::BICUBIC, 1, nullptr, 0);
    EXPECT_EQ(lab->HistoryNode()->name(), "lab_composit");
    const auto lines = lumivex::history_script_lines(lab->HistoryNode());
    at = 0;
    for (const char* key : {"l_shift_x=", "ab_shift_x=", "ab_rotate=",
                            "interpolation=lumivex.InterpolationMethod.BICUBIC", "scale=", "level_cut=True"}) {
        at = lines.back().find(key, at);
        ASSERT_NE(at, std::string::npos) << key << " in " << lines.back();
    }
    all.insert(all.end(), lines.begin(), lines.end());
    // An ab image of one plane is refused.
    auto refused = Dest(m, 12, 10);
    // The node is kept before the call; finding the same pointer afterwards shows that the refused
    // composite recorded nothing.
    const auto node = refused->HistoryNode();
    CZylImage mono(m, DataTypeReal32, 12, 10, 1, 1.0, 0.0, 1);
    refused->DoLab(l.get(), 0, 0, 0, &mono, 0, 0, 0, 0, 1.0, CInterp::BILINEAR, 0, nullptr, 0);
    EXPECT_EQ(refused->HistoryNode(), node);
    const auto dir = lumivex::test::MakeTempDir("lrgb-py");
    std::string text;
    for (const auto& line : all) text += line + "\n";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the child opens it.
    std::ofstream(dir / "lines.txt") << text;
    // Each recorded line is parsed by itself and never executed. A line that is not valid Python
    // raises in the child, which then ends with a nonzero exit code.
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << text;
}
