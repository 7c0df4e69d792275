// The sample dialog's placement, scrolling and display bytes; the preview
// window's geometry, limits, links and overlays; the profile's samples and
// scales; the surface's grid and drawing order.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qordcm/DialogText.h"
#include "qordcm/GraphCore.h"
#include "qordcm/QorDoc.h"
#include "qordcm/ImageViewCore.h"
#include "qordcm/SampleCore.h"
#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <locale>
#include <random>
#include <sstream>

#ifndef LUMIVEX_PYTHON
// The build can name another interpreter by defining this macro; the path here applies only when
// it has not.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

using namespace lumivex;

namespace {

// The script's first argument picks what it computes: "bytes" for display bytes, "line" for line
// positions. The path is built from the source root, so the tests do not depend on the working
// directory.
std::string Oracle() { return (lumivex::test::SourceRoot() / "qordcm/tests/controls_oracle.py").string(); }

// --- Sample dialog ---

TEST(SampleCore, PlacementCentresTheSelectionAndStaysInside) {
    // The first five members are the input, the rest is expected. The position is the selection's
    // centre minus half the area, then limited to 0 ... image size minus area. For example, the
    // selection 300 ... 320 has its centre at 310, and 310 - 50 gives 260; 390 ... 399 would give
    // 344 and is limited to 400 - 100 = 300.
    struct Case {
        int w, h;
        CRect sel;
        int posX, posY, fitsH, fitsV, sampleW, sampleH;
    };
    // Area 100 x 80.
    const Case cases[] = {
        {60, 50, CRect{}, 0, 0, 1, 1, 60, 50},                           // smaller: whole, no scrolling
        {400, 300, CRect{}, 150, 110, 0, 0, 100, 80},                    // no selection: image centre
        {400, 300, CRect{0, 100, 20, 140}, 0, 80, 0, 0, 100, 80},        // left edge: never negative
        {400, 300, CRect{390, 290, 399, 299}, 300, 220, 0, 0, 100, 80},  // far corner: limited
        {400, 300, CRect{220, 160, 180, 140}, 150, 110, 0, 0, 100, 80},  // reversed edges normalised
        {400, 60, CRect{300, 10, 320, 30}, 260, 0, 0, 1, 100, 60},       // fits vertically only
    };
    for (const auto& c : cases) {
        auto image = helpertest::MakeImage(c.w, c.h, 1, {});
        SampleCore s;
        // The area does not start at the origin, so a position that wrongly took in the area's own
        // corner would be off by 10 or 20.
        s.SetArea(CRect{10, 20, 110, 100});
        s.SetCurrentImage(image.get());
        s.SetSelectionRect(c.sel);
        // InitSample works from the area, image and selection set before it, so it comes last.
        s.InitSample();
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sel " << c.sel.left << "," << c.sel.top);
        EXPECT_EQ(s.PosX(), c.posX);
        EXPECT_EQ(s.PosY(), c.posY);
        EXPECT_EQ(s.FitsH(), c.fitsH);
        EXPECT_EQ(s.FitsV(), c.fitsV);
        EXPECT_EQ(s.SampleWidth(), c.sampleW);
        EXPECT_EQ(s.SampleHeight(), c.sampleH);
        // A direction that fits reports -1 as its maximum, which differs from 0, a range with a
        // single position.
        EXPECT_EQ(s.ScrollMax(false), c.fitsH ? -1 : c.w - 100);
    }
}

TEST(SampleCore, ScrollRequestsMoveWithinTheRange) {
    struct Case {
        int code, pos, thumb, expected;
    };
    const Case cases[] = {
        {kScrollLineUp, 10, 0, 9},       {kScrollLineDown, 10, 0, 11},      {kScrollPageUp, 10, 0, 5},
        {kScrollPageDown, 10, 0, 15},    {kScrollPageUp, 3, 0, 0},          {kScrollPageDown, 48, 0, 50},
        {kScrollThumbTrack, 10, 33, 33}, {kScrollThumbPosition, 1, 70, 50}, {kScrollTop, 10, 0, 0},
        {kScrollBottom, 10, 0, 50},      {kScrollEnd, 10, 0, 10},
    };
    // The last two arguments are the range's ends. A page is 5 positions, so 48 + 5 = 53 is cut to
    // 50 and 3 - 5 to 0. A thumb position beyond the end, such as 70, is cut in the same way, and
    // kScrollEnd leaves the position alone.
    for (const auto& c : cases) EXPECT_EQ(SampleScrollPos(c.code, c.pos, c.thumb, 0, 50), c.expected) << c.code;
    // With a maximum below the minimum, as for an image that needs no scrolling, the minimum wins
    // and the position is 0, not -3.
    EXPECT_EQ(SampleScrollPos(kScrollBottom, 0, 0, 0, -3), 0);
}

TEST(SampleCore, SampleFollowsScrollingAndKeepsLevels) {
    const int W = 40, H = 30;
    std::vector<float> v(std::size_t(W * H));
    // Each pixel holds its own index y * W + x, so a value read from the sample tells exactly
    // which source pixel it was copied from.
    for (int i = 0; i < W * H; ++i) v[std::size_t(i)] = float(i);
    auto image = helpertest::MakeImage(W, H, 1, v);
    (void)image->SetLevel(0, 5.0, 900.0);
    SampleCore s;
    s.SetArea(CRect{0, 0, 16, 12});
    s.SetCurrentImage(image.get());
    s.InitSample();
    s.MakeSampleImage(helpertest::Manager());
    ASSERT_TRUE(s.Valid());
    // Without a selection the sample starts in the middle: (40 - 16) / 2 = 12 and (30 - 12) / 2 =
    // 9.
    EXPECT_EQ(s.PosX(), 12);
    EXPECT_EQ(s.PosY(), 9);
    // The first argument picks the direction, false for horizontal. The page takes x from 12 to
    // 17, the line takes y from 9 to 8. The result says whether the position changed, and so
    // whether the sample has to be made again.
    EXPECT_TRUE(s.Scroll(false, kScrollPageDown, 0));
    EXPECT_TRUE(s.Scroll(true, kScrollLineUp, 0));
    EXPECT_FALSE(s.Scroll(true, kScrollThumbTrack, 8));  // same position: nothing to rebuild
    // Scrolling only moves the position; this second call cuts the sample out at (17, 8), which
    // the pixel loop below relies on.
    s.MakeSampleImage(helpertest::Manager());
    const CZylImage& sample = *s.SampleImage();
    // The levels are those of the whole image. Had they been derived from the cut-out pixels, they
    // would start at 8 * 40 + 17 = 337.
    EXPECT_EQ(sample.GetLevelMin(0), 5.0);
    EXPECT_EQ(sample.GetLevelMax(0), 900.0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(sample.GetPixelGrayRaw(x, y, 0), float((8 + y) * W + 17 + x));
    EXPECT_EQ(s.WorkingSample()->GetPixelGrayRaw(3, 4, 0), sample.GetPixelGrayRaw(3, 4, 0));
}

TEST(SampleCore, PaintPlanCentresOrCropsTheMiddle) {
    auto image = helpertest::MakeImage(300, 40, 1, {});
    SampleCore s;
    s.SetArea(CRect{10, 10, 110, 90});  // 100 x 80
    s.SetCurrentImage(image.get());
    s.InitSample();  // sample 100 x 40
    auto p = s.PaintPlan();
    EXPECT_TRUE(p.fill);
    // The sample is as wide as the area but 40 rows lower, so 20 rows stay free above and below
    // it: 10 + 20 = 30 to 70. Those strips are why fill is set.
    EXPECT_EQ(p.dst, (CRect{10, 30, 110, 70}));
    // At magnification 2 the 100 pixel wide area shows 100 / 2 = 50 sample columns, and (100 - 50)
    // / 2 = 25 is the first of them.
    s.SetMag(2.0);
    p = s.PaintPlan();
    // Wider than half the area: the middle half of the sample over the area.
    EXPECT_EQ(p.src.left, 25);
    EXPECT_EQ(p.src.Width(), 50);
    EXPECT_EQ(p.dst.left, 10);
    EXPECT_EQ(p.dst.Width(), 100);
    // 40 rows x 2 = 80 fills the area's height exactly.
    EXPECT_EQ(p.dst.Height(), 80);
    EXPECT_FALSE(p.fill);
}

TEST(SampleCore, DisplayBytesMatchNumpy) {
    const auto dir = lumivex::test::MakeTempDir("sample");
    const int W = 23, H = 7;
    for (int planes : {1, 3}) {
        // The values run from -200 to 1200, past both ends of each pair of levels below, so
        // clipping to black and to white is exercised in each plane. The seed depends on the
        // number of planes but is fixed, so a failure repeats.
        auto values = helpertest::RandomValues(std::size_t(W * H * planes), 11u + planes, -200.f, 1200.f);
        values[0] = 100.f;   // exactly the minimum
        values[1] = 1000.f;  // exactly the maximum
        auto image = helpertest::MakeImage(W, H, planes, values);
        const double lv[3][2] = {{100, 1000}, {-50, 300}, {0, 1100}};
        {
            // The streams live in a block of their own so that they are flushed and closed before
            // the script opens the files. The values go out as 4-byte floats in the machine's byte
            // order.
            std::ofstream raw(dir / "img.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
            std::ofstream levels(dir / "levels.txt");
            // The classic locale keeps the decimal point whatever the global locale is, and 17
            // digits bring a double back unchanged when it is read.
            levels.imbue(std::locale::classic());
            levels.precision(17);
            for (int p = 0; p < planes; ++p) {
                (void)image->SetLevel(p, lv[p][0], lv[p][1]);
                // The levels are read back from the image rather than taken from lv, so the script
                // works with the numbers the image really holds.
                levels << image->GetLevelMin(p) << " " << image->GetLevelMax(p) << " " << image->GetLevelRange(p)
                       << "\n";
            }
        }
        for (int bits : {24, 8}) {
            CMemoryDIB dib;
            ASSERT_TRUE(dib.CreateBits(W, H, bits));
            FillSampleBitmap(*image, dib, nullptr);
            // The argument order is the script's interface: raw file, planes, height before width,
            // levels file, bits per pixel.
            const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, Oracle(), "bytes", (dir / "img.raw").string(),
                                                      std::to_string(planes), std::to_string(H), std::to_string(W),
                                                      (dir / "levels.txt").string(), std::to_string(bits)});
            ASSERT_EQ(run.exit_code, 0) << run.out;
            std::istringstream in(run.out);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    SCOPED_TRACE(testing::Message() << planes << " planes, " << bits << " bits at " << x << "," << y);
                    if (bits == 8) {
                        // When the script's output runs out, the variable keeps -1, which no byte
                        // equals, so a short output fails instead of passing by chance.
                        int b = -1;
                        in >> b;
                        ASSERT_EQ(int(*dib.GetImageAdr8(x, y)), b);
                    } else {
                        // The script prints blue, green, red, the byte order of a 24-bit DIB, so
                        // p[0] is compared with blue.
                        int b = -1, g = -1, r = -1;
                        in >> b >> g >> r;
                        const std::uint8_t* p = dib.GetImageAdr24(x, y);
                        ASSERT_EQ(int(p[0]), b);
                        ASSERT_EQ(int(p[1]), g);
                        ASSERT_EQ(int(p[2]), r);
                    }
                }
        }
    }
}

// --- Preview window ---

// A view that records what it is asked to do instead of painting.
class RecordingView : public ImageViewCore {
public:
    // The client rectangle is set before the image size, because the first magnification is the
    // one that fits the image into the window. The counters are initialised before this body runs,
    // so a hook called from the two setters already works and may be counted; tests that count
    // compositions therefore compare against an earlier sum.
    RecordingView(int w, int h, CRect client = CRect{0, 0, 400, 400}) {
        SetClientRect(client);
        SetImageSize(w, h);
    }
    std::vector<int> notes;
    int composed = 0, repaints = 0, timerStarts = 0, timerStops = 0;
    bool window = true;

protected:
    bool HasWindow() const override { return window; }
    void Compose() override { ++composed; }
    void RepaintNow() override { ++repaints; }
    // The comparison adds 1 only for the navigator's timer with 1500 ms; any other timer or
    // interval leaves the count as it is.
    void StartTimer(unsigned id, int ms) override { timerStarts += id == kNavigatorTimer && ms == 1500; }
    void StopTimer(unsigned) override { ++timerStops; }
    // Only the code is kept. The tests below see 1 for button down, 2 for a drag move, 3 for
    // button up and 4 for the wheel.
    void Notify(unsigned, int code) override { notes.push_back(code); }
};

TEST(ImageViewCore, FitMinimumAndZoomSteps) {
    RecordingView small(100, 50);
    // The smaller of the two ratios counts: 400 / 100 = 4 against 400 / 50 = 8. The minimum is
    // thus above 1 for an image smaller than the window.
    EXPECT_DOUBLE_EQ(small.MagMin(), 4.0);
    EXPECT_DOUBLE_EQ(small.Mag(), 4.0);
    EXPECT_TRUE(small.IsImageMagSame());
    EXPECT_TRUE(small.IsImagePosCenter());
    small.ImageMagUp();
    // One step multiplies by 1.2.
    EXPECT_DOUBLE_EQ(small.Mag(), 4.8);

    RecordingView big(2000, 1000);
    EXPECT_DOUBLE_EQ(big.MagMin(), 0.2);
    // The view already shows the whole image, so a step down has nowhere to go and stays at 0.2.
    big.ImageMagDown();
    EXPECT_DOUBLE_EQ(big.Mag(), 0.2);
    // 25 x 1.2 = 30 lands on the upper limit, and the next step up must not pass it.
    big.SetImageMag(&big, 25.0, false, false);
    big.ImageMagUp();
    EXPECT_DOUBLE_EQ(big.Mag(), 30.0);
    EXPECT_TRUE(big.IsImageMagMax());
    big.ImageMagUp();
    EXPECT_DOUBLE_EQ(big.Mag(), 30.0);
    big.ImageMagAll();
    EXPECT_DOUBLE_EQ(big.Mag(), 0.2);
    EXPECT_TRUE(big.IsImagePosCenter());
    EXPECT_TRUE(big.NavigatorShown());

    // Emptying keeps magnification and centre; every operation then waits.
    big.SetImageMag(&big, 2.0, false, false);
    big.SetImageSize(0, 0);
    big.ImageMagUp();
    EXPECT_DOUBLE_EQ(big.Mag(), 2.0);
    EXPECT_TRUE((big.Centre() == CPointF(1000, 500)));
    // The comma operator runs GetMagMin first and drops its result; what is compared is MagMin
    // after that call. An empty image gives 1.0, not a ratio with a zero size.
    EXPECT_DOUBLE_EQ((big.GetMagMin(), big.MagMin()), 1.0);
}

TEST(ImageViewCore, ConversionsRoundTripWithinOnePixel) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> mag(0.05, 30.0), frac(0.0, 1.0);
    std::uniform_int_distribution<int> px(0, 399);
    for (bool frame : {false, true}) {
        RecordingView v(1234, 777);
        v.ShowDrawFrame(frame);
        // Type 0 switches the limits off. Otherwise a random centre near an edge could be pulled
        // back.
        v.SetLimitAreaType(0);
        for (int i = 0; i < 200; ++i) {
            v.SetImageMag(&v, mag(rng), false, false);
            // The centre is given as fractions of the image size, not in pixels: (0.5, 0.5) is the
            // middle of any image.
            v.SetImageCenterPos(&v, CPointF(frac(rng), frac(rng)), false, false, false);
            const CPoint p{px(rng), px(rng)};
            const CPoint back = v.ToControlPos(v.ToSrcImagePos(p));
            // ToControlPos returns whole pixels and truncates, so a position that comes back a
            // hair below its integer loses one pixel. That is why a difference of 1 is allowed.
            ASSERT_LE(std::abs(back.x - p.x), 1);
            ASSERT_LE(std::abs(back.y - p.y), 1);
        }
    }
    // The centre of the inner rectangle shows the centre.
    RecordingView v(500, 500);
    v.ShowDrawFrame(true);
    v.SetImageMag(&v, 2.0, false, false);
    // The truncation case below, worked out: (251.9 - 250) x 2 = 3.8 becomes 3 and gives 203,
    // while (248.1 - 250) x 2 = -3.8 becomes -3 and gives 197. Rounding down would give 196.
    const CPointF q = v.ToSrcImagePos(CPoint{200, 200});
    EXPECT_DOUBLE_EQ(q.x, 250.0);
    EXPECT_DOUBLE_EQ(q.y, 250.0);
    // Products truncated toward zero on both sides of the centre.
    EXPECT_EQ(v.ToControlPos(CPointF(251.9, 248.1)), (CPoint{203, 197}));
}

TEST(ImageViewCore, DragLimits) {
    // Type 2, image wider than the window: the edges never come inside.
    RecordingView wide(1000, 200);
    // No limit type is set here, so this runs with the default one. At magnification 1 half the
    // window covers 200 image pixels, which leaves the centre the range 200 ... 1000 - 200 = 800.
    wide.SetImageMag(&wide, 1.0, false, false);
    wide.OnLButtonDown(CPoint{200, 200});
    wide.OnMouseMove(CPoint{900, 200});  // drags the picture right: centre would go left of 200
    EXPECT_DOUBLE_EQ(wide.Centre().x, 200.0);
    wide.OnMouseMove(CPoint{-900, 200});
    EXPECT_DOUBLE_EQ(wide.Centre().x, 800.0);
    // The narrow axis stays centred whatever the drag.
    EXPECT_DOUBLE_EQ(wide.Centre().y, 100.0);
    wide.OnLButtonUp(CPoint{-900, 200});
    EXPECT_FALSE(wide.Dragging());

    // Type 1: past the left edge and back moves again at the first pixel.
    RecordingView free(1000, 1000);
    free.SetLimitAreaType(1);
    free.SetImageMag(&free, 1.0, false, false);
    free.SetImageCenterPos(&free, CPointF(0.1, 0.5), false, false, false);  // centre x 100
    free.OnLButtonDown(CPoint{0, 0});
    free.OnMouseMove(CPoint{150, 0});  // would be -50
    EXPECT_DOUBLE_EQ(free.Centre().x, 0.0);
    // The move counts from the previous pointer position and the limited centre: one pixel back
    // from 0 gives 1. Counted from the button press it would be 100 - 149 = -49, and the picture
    // would stick at the edge.
    free.OnMouseMove(CPoint{149, 0});
    EXPECT_DOUBLE_EQ(free.Centre().x, 1.0);

    // Type 0: anything goes.
    RecordingView none(1000, 1000);
    none.SetLimitAreaType(0);
    EXPECT_DOUBLE_EQ(none.LimitSrcArea(CPointF(-40, 5000)).x, -40);
}

TEST(ImageViewCore, WheelNotchesAndNotifications) {
    RecordingView v(4000, 4000);
    v.SetNotifyMessageID(2000);
    const double m0 = v.Mag();
    // 240 is two notches of 120, so the factor is 1.2 x 1.2 = 1.44.
    v.OnMouseWheel(240, CPoint{200, 200});
    EXPECT_NEAR(v.Mag(), m0 * 1.44, 1e-12);
    v.OnMouseWheel(-240, CPoint{200, 200});
    EXPECT_NEAR(v.Mag(), m0, 1e-12);
    // Half a notch changes no magnification but still notifies: it is the third 4 in the list
    // below, while the wheel outside the window adds none.
    v.OnMouseWheel(60, CPoint{200, 200});
    EXPECT_NEAR(v.Mag(), m0, 1e-12);
    v.OnMouseWheel(120, CPoint{500, 500});  // outside the window: nothing
    EXPECT_EQ(v.notes, (std::vector<int>{4, 4, 4}));

    // The image point under the pointer stays there.
    v.SetImageMag(&v, 2.0, false, false);
    v.SetImageCenterPos(&v, CPointF(0.5, 0.5), false, false, false);
    // The pointer is 100 right of and 80 above the middle, so at magnification 2 it shows (2050,
    // 1960). Zooming to 2.4 has to move the centre to about (2008.3, 1993.3) to keep that point in
    // place.
    const CPointF before = v.ToSrcImagePos(CPoint{300, 120});
    v.OnMouseWheel(120, CPoint{300, 120});
    const CPointF after = v.ToSrcImagePos(CPoint{300, 120});
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    v.notes.clear();
    v.OnLButtonDown(CPoint{10, 10});
    v.OnMouseMove(CPoint{20, 10});
    v.OnMouseMove(CPoint{30, 12});
    v.OnLButtonUp(CPoint{30, 12});
    EXPECT_EQ(v.notes, (std::vector<int>{1, 2, 2, 3}));
    // Without a message id the wheel still works but reports nothing, so the list keeps its four
    // entries.
    v.SetNotifyMessageID(kNoNotify);
    v.OnMouseWheel(120, CPoint{200, 200});
    EXPECT_EQ(v.notes.size(), 4u);
}

TEST(ImageViewCore, GearsFollowAndNeverLoop) {
    RecordingView a(1000, 400), b(500, 200);
    // The second argument decides whether the gear hands its own changes back; with false it only
    // receives them.
    a.AddGear(&b, true);
    a.SetImageMag(&a, 2.0, false, false);
    // Gears show the same part of differently sized images: 1000 x 2 and 500 x 4 are both 2000
    // pixels wide. Centres are passed on as a share of the image size, so 0.25 of 500 is 125.
    EXPECT_DOUBLE_EQ(b.Mag(), 4.0);
    a.SetImageCenterPos(&a, CPointF(0.25, 0.5), false, false, false);
    EXPECT_TRUE((b.Centre() == CPointF(125, 100)));
    // The following gear passes its own change back.
    b.SetImageMag(&b, 6.0, false, false);
    EXPECT_DOUBLE_EQ(a.Mag(), 3.0);

    // Three views: one change reaches every one.
    RecordingView c(250, 100);
    a.AddGear(&c, false);
    // The change starts at b, goes back to a and from there on to c, which has no direct link with
    // b.
    b.SetImageCenterPos(&b, CPointF(0.75, 0.25), false, false, false);
    EXPECT_TRUE((a.Centre() == CPointF(750, 100)));
    EXPECT_TRUE((c.Centre() == CPointF(187.5, 25)));

    // Two following gears on one view: a change of one goes to the view,
    // which passes it to the other, which would pass it back.
    RecordingView p(800, 800), q(800, 800), r(800, 800);
    p.AddGear(&q, true);
    p.AddGear(&r, true);
    // Creating and linking the views may already compose, so only the difference from here on is
    // compared.
    int before = p.composed + q.composed + r.composed;
    q.SetImageMag(&q, 1.5, false, false);
    EXPECT_DOUBLE_EQ(p.Mag(), 1.5);
    EXPECT_DOUBLE_EQ(r.Mag(), 1.5);
    // One composition for each of the three views. A change that came back to a view it had
    // already visited would raise the sum.
    EXPECT_EQ(p.composed + q.composed + r.composed - before, 3);
    // A ring of three following views: each is reached once.
    RecordingView x(800, 800), y(800, 800), z(800, 800);
    x.AddGear(&y, true);
    y.AddGear(&z, true);
    z.AddGear(&x, true);
    before = x.composed + y.composed + z.composed;
    y.SetImageCenterPos(&y, CPointF(0.3, 0.6), false, false, false);
    EXPECT_TRUE((x.Centre() == CPointF(240, 480)));
    EXPECT_TRUE((z.Centre() == CPointF(240, 480)));
    EXPECT_EQ(x.composed + y.composed + z.composed - before, 3);

    // A view without a window is skipped.
    RecordingView hidden(1000, 400);
    // The view then reports no window and is passed over, so it keeps the 0.4 that fits it instead
    // of taking 5.0.
    hidden.window = false;
    RecordingView d(1000, 400);
    d.AddGear(&hidden, false);
    d.SetImageMag(&d, 5.0, false, false);
    EXPECT_NE(hidden.Mag(), 5.0);
    // Removal clears both sides of the link: the list of gears here and the parent pointer in the
    // gear.
    d.RemoveAllGear();
    EXPECT_EQ(hidden.ParentImageView(), nullptr);
    EXPECT_TRUE(d.Gears().empty());
}

TEST(ImageViewCore, OverlaysAndPlaces) {
    RecordingView v(800, 600);
    v.SetImageMag(&v, 0.5, false, false);
    // Circles: radius at least 5, skipped well outside.
    v.SetDrawCircleCount(3);
    // Radius 1 at magnification 0.5 would be half a pixel, so the minimum of 5 takes over.
    v.AddDrawCircle(0, CPointF(400, 300), 1.0, 0xFF, true);
    v.AddDrawCircle(1, CPointF(400 + 2 * 300, 300), 10.0, 0xFF, true);  // 100 px right of the window
    v.AddDrawCircle(7, CPointF(0, 0), 1.0, 0xFF, true);                 // no such entry
    // Entry 2 was never filled and entry 7 does not exist, so two circles are shown out of three
    // entries. Being outside the window does not change the count, only whether CircleGeometry
    // gives a place to draw.
    EXPECT_EQ(v.GetDrawCircleCount(true), 2);
    EXPECT_EQ(v.GetDrawCircleCount(false), 3);
    CPoint c;
    int r = 0;
    EXPECT_TRUE(v.CircleGeometry(v.Circles()[0], c, r));
    EXPECT_EQ(r, 5);
    EXPECT_EQ(c, (CPoint{200, 200}));
    EXPECT_FALSE(v.CircleGeometry(v.Circles()[1], c, r));
    // Stepping wraps and counts hidden entries.
    v.SetDrawCircleCenter(false);
    // Stepping back ends at entry 2, the last of the three, although no circle was added there.
    EXPECT_EQ(v.CurrentCircle(), 2);
    v.SetDrawCircleCenter(true);
    EXPECT_EQ(v.CurrentCircle(), 0);
    v.ClearDrawCircle();
    EXPECT_EQ(v.GetDrawCircleCount(true), 0);

    // The result is the new line's index, and numbering starts at 0 again once the lines are
    // removed.
    EXPECT_EQ(v.AddDrawLine(CPointF(), CPointF(1, 1), 0, true), 0);
    EXPECT_EQ(v.AddDrawLine(CPointF(), CPointF(1, 1), 0, true), 1);
    v.RemoveAllDrawLine();
    EXPECT_EQ(v.AddDrawLine(CPointF(), CPointF(1, 1), 0, true), 0);

    EXPECT_EQ(MagLabelText(1, 0.25), "【25.0%】");
    EXPECT_EQ(MagLabelText(0, 2.0), "【x2.00】");

    // The label's place: 3 pixels in from the lower-right corner.
    v.ShowDrawFrame(true);
    // The text's size is passed in, so the test needs no font. With the frame shown the inner
    // rectangle ends at 399, not at the client's 400.
    const CRect t = v.TextRect(v.MagLabel(), 60, 14);
    EXPECT_EQ(t.right, 399 - 3);
    EXPECT_EQ(t.bottom, 399 - 3);

    // Scroll steps: image size div 30 display pixels.
    v.ShowDrawFrame(false);
    v.SetLimitAreaType(0);
    v.SetImageMag(&v, 2.0, false, false);
    v.SetImageCenterPos(&v, CPointF(0.5, 0.5), false, false, false);
    // 800 / 30 is 26 in integers. These are display pixels, so at magnification 2 the centre moves
    // by 13 image pixels to 413; vertically 600 / 30 = 20 moves it by 10.
    v.ImageScrollRight();
    EXPECT_DOUBLE_EQ(v.Centre().x, 400 + 26 / 2.0);
    v.ImageScrollUp();
    EXPECT_DOUBLE_EQ(v.Centre().y, 300 - 20 / 2.0);
}

TEST(ImageViewCore, NavigatorAndGauge) {
    RecordingView v(1500, 1000, CRect{0, 0, 300, 200});
    v.SetImageMag(&v, 1.0, false, false);
    v.SetImageCenterPos(&v, CPointF(0.5, 0.5), false, false, false);
    // The thumbnail is a tenth of the image. The window shows 300 x 200 image pixels, a 30 x 20
    // frame in it, and the centre at (75, 50) puts that frame's corner at (60, 40).
    const auto n = v.Navigator();
    // T 150 x 100 at 10 px from the lower-left corner; V 30 x 20 around the centre.
    EXPECT_EQ(n.thumb, (CRect{10, 90, 160, 190}));
    EXPECT_EQ(n.visible, (CRect{10 + 60, 90 + 40, 10 + 90, 90 + 60}));
    v.ShowDrawGauge(true);
    v.SetGaugeRoll(90.0);
    // d is half the window's diagonal, the root of 150² + 100², about 180.28.
    const auto g = v.GaugePoints();
    // The horizon's far end P1 (-d, 0) turned a quarter: straight up.
    EXPECT_EQ(g[1], (CPoint{150, -79}));  // 100 - 180.28 + 0.5, truncated toward zero
    EXPECT_EQ(g[0], (CPoint{150, 80}));
    EXPECT_EQ(g[9], (CPoint{150 + 100 - 15, 100 + 5}));
}

// --- Profile ---

TEST(ProfileCore, SamplesMatchBresenham) {
    const int W = 40, H = 30;
    auto image = helpertest::MakeImage(W, H, 1, helpertest::RandomValues(W * H, 2));
    struct Line {
        int x1, y1, x2, y2, keep;
    };
    // Chosen by hand: a line drawn from right to left with and without keeping its direction,
    // slopes below and above one, a start outside the image, a single point, and diagonals.
    std::vector<Line> lines = {{10, 5, 3, 5, 0},  {10, 5, 3, 5, 1}, {0, 0, 4, 2, 0},   {0, 0, 2, 4, 0},
                               {-5, 7, 12, 7, 0}, {6, 6, 6, 6, 0},  {39, 0, 0, 29, 1}, {3, 3, 9, 9, 0}};
    std::mt19937 rng(8);
    // The ends reach up to 8 pixels beyond the image, so lines that are cut, or miss it
    // altogether, come up too. The script reads the lines actually drawn, so the test does not
    // depend on one particular random sequence.
    std::uniform_int_distribution<int> px(-8, W + 8), py(-8, H + 8), keep(0, 1);
    for (int i = 0; i < 60; ++i) lines.push_back({px(rng), py(rng), px(rng), py(rng), keep(rng)});
    const auto dir = lumivex::test::MakeTempDir("profile");
    {
        std::ofstream out(dir / "lines.txt");
        for (const auto& l : lines) out << l.x1 << " " << l.y1 << " " << l.x2 << " " << l.y2 << " " << l.keep << "\n";
    }
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, Oracle(), "line", (dir / "lines.txt").string(), std::to_string(W), std::to_string(H)});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::istringstream in(run.out);
    ProfileCore p;
    for (const auto& l : lines) {
        std::string expected;
        // The script prints one line per input line, in order. A line with no pixel inside the
        // image matches an empty one, as got then stays empty as well.
        std::getline(in, expected);
        const int n = p.Calc(image, CPoint{l.x1, l.y1}, CPoint{l.x2, l.y2}, l.keep != 0);
        std::string got;
        for (int j = 0; j < n; ++j) {
            const auto [x, y] = p.Position(j);
            got += (j ? " " : "") + std::to_string(x) + "," + std::to_string(y);
            ASSERT_EQ(p.Value(0, j), image->GetPixelGrayRaw(x, y, 0));
        }
        EXPECT_EQ(got, expected) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2 << " keep " << l.keep;
    }
    EXPECT_EQ(p.Calc(image, CPoint{10, 5}, CPoint{3, 5}, false), 8);
    // Without keep, samples run from the smaller x, so the line from 10 to 3 starts at 3. With
    // keep they start where the line was begun. Both ends count, which makes 8 samples either way.
    EXPECT_EQ(p.Position(0).first, 3);
    EXPECT_EQ(p.Calc(image, CPoint{10, 5}, CPoint{3, 5}, true), 8);
    EXPECT_EQ(p.Position(0).first, 10);
}

TEST(ProfileCore, RangesAndScales) {
    // Every sample above the level maximum: the own minimum stays at it.
    std::vector<float> hot(20 * 10, 400.f);
    hot[5 * 20 + 3] = 500.f;
    auto image = helpertest::MakeImage(20, 10, 1, hot);
    ProfileCore p;
    // SetImage alone already takes a profile: 20 samples across the full width, and the maximum of
    // 500 shows that it passes through row 5, the middle one.
    p.SetImage(image, 0.0);
    EXPECT_EQ(p.Count(), 20);
    EXPECT_EQ(p.OwnMin(0), 255.f);
    EXPECT_EQ(p.OwnMax(0), 500.f);
    double lo, hi;
    // Mode 0 scales by the image's levels, not by the samples, so the 500 lies outside the range.
    // Mode 2 uses the range given to VrtScaleRange.
    p.VrtScale(0);
    p.GetMinMax(&lo, &hi, 0);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 255.0);
    p.VrtScale(2);
    p.VrtScaleRange(-10, 90, 0);
    EXPECT_EQ(p.GetY(-10, 0, CRect{0, 0, 100, 101}), 100);
    EXPECT_EQ(p.GetY(90, 0, CRect{0, 0, 100, 101}), 0);
    // 101 rows give 100 steps from bottom to top. (40 + 10) / 100 is half the range and lands on
    // row 50, and GetValY takes it back to 40.
    EXPECT_EQ(p.GetY(40, 0, CRect{0, 0, 100, 101}), 50);
    EXPECT_DOUBLE_EQ(p.GetValY(50, 0, CRect{0, 0, 100, 101}), 40.0);
    // An empty range: at the minimum, not a division by zero.
    p.VrtScaleRange(7, 7, 0);
    EXPECT_EQ(p.GetY(7, 0, CRect{0, 0, 100, 101}), 100);
    EXPECT_EQ(p.GetY(70, 0, CRect{0, 0, 100, 101}), 100);

    // Horizontal: fit spreads 200 samples over 401 pixels; else shift and
    // magnification.
    auto wide = helpertest::MakeImage(200, 3, 1, {});
    p.Calc(wide, CPoint{0, 1}, CPoint{199, 1}, false);
    ASSERT_EQ(p.Count(), 200);
    p.FitRectH(true);
    EXPECT_EQ(p.GetX(15, CRect{0, 0, 401, 100}), 30);
    p.FitRectH(false);
    p.HrzMag(2.0);
    p.ShiftX(-10);
    // The shift counts in samples and comes before the magnification: (15 - 10) x 2 = 10. GetValX
    // undoes it as 10 / 2 + 10 = 15.
    EXPECT_EQ(p.GetX(15, CRect{0, 0, 401, 100}), 10);
    EXPECT_DOUBLE_EQ(p.GetValX(10, CRect{0, 0, 401, 100}), 15.0);
}

TEST(ProfileCore, GreyModeAndPixelInfo) {
    const int W = 6, H = 4;
    std::vector<float> v(std::size_t(W * H * 3));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = float(i * 7 % 300);
    auto image = helpertest::MakeImage(W, H, 3, v);
    ProfileCore p;
    // Grey mode turns the three planes into one curve of brightness values instead of three
    // channels.
    p.Gray(true);
    EXPECT_EQ(p.Calc(image, CPoint{0, 1}, CPoint{5, 1}, false), 6);
    EXPECT_EQ(p.Channels(), 1);
    EXPECT_TRUE(p.GreyCurve());
    EXPECT_FLOAT_EQ(p.Value(0, 2), image->GetPixelBright256f(2, 1));  // levels 0..255

    p.Gray(false);
    image->SetPixelGrayRaw(3, 1, 400.f, 0);  // above the white point
    p.Calc(image, CPoint{0, 1}, CPoint{5, 1}, false);
    EXPECT_EQ(p.Channels(), 3);
    std::string text;
    const CRect client{0, 0, 50, 40};
    // Only the pointer's x picks the sample. The y of 5 is just a place in the window, and the
    // text names the sample's own image position (3,1).
    ASSERT_TRUE(p.GetPixelInfo(CPoint{3, 5}, client, text));
    const float r = image->GetPixelGrayRaw(3, 1, 0), g = image->GetPixelGrayRaw(3, 1, 1),
                b = image->GetPixelGrayRaw(3, 1, 2);
    // 400 / 255.0 * 255 may round to just below 400 before it is cut to an integer, so 399 is
    // accepted further down.
    auto disp = [](float value) { return int(value / 255.0 * 255); };  // levels 0 ... 255
    std::ostringstream want;                                           // "%f" in the C locale
    want.imbue(std::locale::classic());
    want << std::fixed << std::setprecision(6) << "(3,1) R:" << r << "(" << disp(r) << ") G:" << g << "(" << disp(g)
         << ") B:" << b << "(" << disp(b) << ")";
    EXPECT_EQ(text, want.str());
    // The display value is not limited to 0 ... 255.
    EXPECT_GE(disp(r), 399);
    // x = 50 is the first column past the client rectangle. The call then fails and also empties
    // the text, so no old reading is left over.
    EXPECT_FALSE(p.GetPixelInfo(CPoint{50, 5}, client, text));
    EXPECT_TRUE(text.empty());
}

// --- Surface ---

TEST(SurfaceCore, StepsGridAndOrder) {
    const std::pair<double, int> steps[] = {{0.0, 1}, {1.0, 6}, {2.0, 3}, {3.0, 2},   {0.5, 12},
                                            {4.0, 2}, {5.0, 2}, {5.5, 1}, {0.25, 24}, {10.0, 1}};
    // Up to 3.0 the step is 6 divided by the magnification, as in 6 / 0.25 = 24. From there it
    // goes no lower than 1, and magnification 0 gives 1 rather than a division by zero.
    for (auto [m, s] : steps) EXPECT_EQ(SurfaceCore::StepFor(m), s) << m;

    auto image = helpertest::MakeImage(80, 40, 1, helpertest::RandomValues(3200, 4, 0.f, 255.f));
    SurfaceCore s;
    s.SetClientRect(CRect{0, 0, 300, 200});
    s.Calc(image.get(), CPoint{0, 0}, CPoint{59, 29}, nullptr);
    EXPECT_EQ(s.Step(), 6);
    EXPECT_EQ(s.Columns(), 10);
    EXPECT_EQ(s.Rows(), 5);
    const auto order = s.CellOrder();
    // 10 x 5 grid points enclose 9 x 4 = 36 cells. The pairs are row, then column, so the last
    // cell is {3, 8}.
    ASSERT_EQ(order.size(), 36u);
    EXPECT_EQ(order.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(order[1], (std::pair<int, int>{0, 1}));
    for (double roll : {180.0, 90.0}) {
        // The cell order depends on the roll, and at 90 and 180 degrees it starts from the
        // opposite corner. Calc runs again after each change of the settings.
        s.SetRoll(roll);
        s.Calc(image.get(), CPoint{0, 0}, CPoint{59, 29}, nullptr);
        EXPECT_EQ(s.CellOrder().front(), (std::pair<int, int>{3, 8})) << roll;
    }
    s.SetRoll(270.0);
    s.Calc(image.get(), CPoint{0, 0}, CPoint{59, 29}, nullptr);
    EXPECT_EQ(s.CellOrder().front(), (std::pair<int, int>{0, 0}));
    // A single row draws nothing.
    s.Calc(image.get(), CPoint{0, 0}, CPoint{59, 3}, nullptr);
    EXPECT_TRUE(s.CellOrder().empty());
}

TEST(SurfaceCore, CellValuesAndHeights) {
    const int W = 14, H = 10;
    std::vector<float> v(std::size_t(W * H), 10.f);
    v[std::size_t(3 * W + 13)] = 200.f;  // right edge
    v[std::size_t(3 * W + 11)] = 90.f;   // just outside the edge cell
    auto image = helpertest::MakeImage(W, H, 1, v);
    SurfaceCore s;
    s.SetClientRect(CRect{0, 0, 200, 120});
    s.SetMag(1.0);  // step 6
    // A cell covers 6 x 6 pixels from its corner. The one at (12, 0) would reach column 17, but
    // the image ends at 13.
    s.Calc(image.get(), CPoint{0, 0}, CPoint{13, 9}, nullptr);
    // W - p.x = 2: only two columns are read.
    EXPECT_EQ(s.CellValue(CPoint{12, 0}), 200.0);
    s.SetValue(2);
    s.Calc(image.get(), CPoint{0, 0}, CPoint{13, 9}, nullptr);
    // The edge cell averages the 12 pixels it really has, 2 columns x 6 rows, not 36.
    EXPECT_DOUBLE_EQ(s.CellValue(CPoint{12, 0}), (10.0 * 11 + 200.0) / 12.0);
    s.SetValue(1);
    s.Calc(image.get(), CPoint{0, 0}, CPoint{13, 9}, nullptr);
    // The cell at (6, 0) spans columns 6 ... 11 and so includes the 90. Getting 10 shows that mode
    // 1 takes the smallest value, where mode 0 takes the largest.
    EXPECT_EQ(s.CellValue(CPoint{6, 0}), 10.0);

    // Heights: below the range on the ground, above it at full height.
    s.SetValue(0);
    s.SetLevel(2);
    s.SetVmag(1.5);
    // The cell at (0, 6) holds 10 throughout. That is below 50 ... 100 and above 0 ... 5, where
    // the lift is the full 90 pixels. The empty range 10 ... 10 has to give 0 and not divide by
    // zero.
    for (auto [lo, hi, lift] : {std::tuple{50.0, 100.0, 0}, std::tuple{0.0, 5.0, 90}, std::tuple{10.0, 10.0, 0}}) {
        s.SetLevelMinMax(lo, hi);
        s.Calc(image.get(), CPoint{0, 0}, CPoint{13, 9}, nullptr);
        CPoint g, top;
        tagXYZ xyz;
        s.GetGraphXyz(CPoint{0, 6}, g, top, xyz);
        EXPECT_EQ(g.y - top.y, lift) << lo << ".." << hi;
        EXPECT_EQ(g.x, top.x);
    }
    // Level mode 1 reads the region's own range.
    s.SetLevel(1);
    s.Calc(image.get(), CPoint{0, 0}, CPoint{13, 9}, nullptr);
    EXPECT_EQ(s.OwnMin(), 10.0);
    EXPECT_EQ(s.OwnMax(), 200.0);
}

TEST(SurfaceCore, ProjectionPutsTheGroundAboveTheBottom) {
    auto image = helpertest::MakeImage(41, 41, 1, {});
    SurfaceCore s;
    s.SetClientRect(CRect{0, 0, 300, 200});
    // Seen from straight above (no pitch, no roll) the ground is a line
    // through the origin: the second component is screen x.
    s.Calc(image.get(), CPoint{0, 0}, CPoint{40, 40}, nullptr);
    CPoint g, top;
    tagXYZ xyz;
    s.GetGraphXyz(CPoint{40, 20}, g, top, xyz);
    EXPECT_EQ(g.x, s.Origin().x + 20);
    // The origin sits at half the width and 10 pixels above the lower edge: 200 - 10 = 190.
    EXPECT_EQ(s.Origin(), (CPoint{150, 190}));
    // A pitch lifts the far side of the ground up the screen.
    s.SetPitch(30.0);
    CRect bounds;
    // The grid points lie at 0, 6 ... 36, so rows 37 ... 40 of the region add nothing to the
    // bounds. The rectangle handed out here has to be the one Bounds returns later.
    s.Calc(image.get(), CPoint{0, 0}, CPoint{40, 40}, &bounds);
    CPoint far, nearp;
    s.GetGraphXyz(CPoint{20, 0}, far, top, xyz);
    s.GetGraphXyz(CPoint{20, 36}, nearp, top, xyz);
    EXPECT_LT(far.y, nearp.y);
    EXPECT_EQ(bounds.bottom, nearp.y);  // the last grid row: 36 at step 6
    EXPECT_EQ(bounds, s.Bounds());
}

// --- Graph to image ---

// Documents with an image each; a closed one is marked.
class GraphDocs : public IQorDocFactory {
public:
    // A document that records instead of acting: closing only sets a mark, so the test can still
    // look at it afterwards.
    struct Doc : dcmtest::FakeDoc {
        ImagePtr image;
        bool closed = false;
        int updates = 0;
        ImagePtr GetImage() override { return image; }
        void SetImage(const ImagePtr& i) override { image = i; }
        // The first image becomes the document's image at once, just as with SetImage, and the
        // second is ignored.
        void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
        void OnCloseDocument() override { closed = true; }
        void UpdateAllViews(lumivex::msg::LPARAM) override { ++updates; }
    };
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    // The list keeps ownership and callers get a plain pointer. Since each document is allocated
    // on its own, that pointer stays valid when the list grows.
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface*) override {}
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

TEST(GraphDocument, TakesTheRenderingOrClosesTheBlankDocument) {
    GraphDocs docs;
    CQorDoc::SetDocumentFactory(&docs);
    dcmtest::Prompter prompter;
    auto source = helpertest::MakeImage(10, 10, 3, {});
    // A colour picture: blue, green, red bytes per pixel.
    const int made =
        MakeGraphDocument(*source, "/d/s-2Dgraph.fts", 6, 4, 3, dcm::IDS_GRAPH2D_FORMAT, [](CMemoryDIB& dib) {
            // The colours depend on the position, so swapped channels or a flipped picture would
            // show. At (4, 3) the bytes are blue 40, green 60 and red 200, and the image must
            // return them as planes 0 = red, 1 = green, 2 = blue.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    std::uint8_t* p = dib.GetImageAdr32(x, y);
                    p[0] = std::uint8_t(10 * x), p[1] = std::uint8_t(20 * y), p[2] = 200;
                }
            return true;
        });
    ASSERT_TRUE(made);
    ASSERT_EQ(docs.docs.size(), 1u);
    const auto& image = docs.docs[0]->image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetPlanes(), 3);
    EXPECT_EQ(image->GetPixelGrayRaw(4, 3, 0), 200.f);
    EXPECT_EQ(image->GetPixelGrayRaw(4, 3, 1), 60.f);
    EXPECT_EQ(image->GetPixelGrayRaw(4, 3, 2), 40.f);
    EXPECT_EQ(image->GetOrgFileName(), "/d/s-2Dgraph.fts");
    EXPECT_EQ(image->GetOrgFileFormat(), "(2Dグラフ)");
    EXPECT_EQ(image->GetOrgPlanes(), 3);
    EXPECT_FALSE(docs.docs[0]->closed);
    EXPECT_EQ(docs.docs[0]->updates, 1);
    EXPECT_TRUE(prompter.texts.empty());

    // Nothing to attach: the memory message, and the blank document goes.
    EXPECT_FALSE(MakeGraphDocument(*source, "/d/s-3Dgraph.fts", 6, 4, 1, dcm::IDS_GRAPH3D_FORMAT,
                                   [](CMemoryDIB&) { return false; }));
    // The document is made before the rendering is known to have failed, so a second one exists
    // here and has to be closed again.
    ASSERT_EQ(docs.docs.size(), 2u);
    EXPECT_TRUE(docs.docs[1]->closed);
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0], dcm::LoadString(dcm::IDS_OUT_OF_MEMORY));
    // The factory is shared by the whole class, while docs ends with this test, so the pointer is
    // taken back.
    CQorDoc::SetDocumentFactory(nullptr);
}

}  // namespace
