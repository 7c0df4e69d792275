// The reduced-image controls without a toolkit: the thumbnail geometry over
// a table of image sizes, the canvas picture against a numpy model, the
// profile handles, the sample points and the projection disc's handles, and
// the contour pass through a recording stand-in.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qord01/FlatThumbnailModels.h"
#include "qord01/ProjectionHandleModel.h"
#include "qord01/ThumbnailGeometry.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

using lumivex::Point;
using lumivex::Rect;
using lumivex::dlg::FlatHandleModel;
using lumivex::dlg::FlatPointModel;
using lumivex::dlg::ProjectionHandleModel;
using lumivex::dlg::ThumbnailGeometry;

// Builds a geometry that is ready for conversions. The image and the client size have to be set
// before Make, which works out the scale from both; Draw follows before the rectangle is used.
ThumbnailGeometry Made(int w, int h, int cw, int ch, double ratio = 1.0) {
    ThumbnailGeometry g;
    g.SetImage(w, h, ratio);
    g.SetClientSize(cw, ch);
    EXPECT_TRUE(g.Make());
    g.Draw();
    return g;
}

TEST(ThumbnailGeometry, ScaleRectangleAndConversionsByImageShape) {
    // The scale is the smaller of 200 / w and 150 / h but never above 1, so small images are
    // centred and not enlarged. For "tall", 150 / 4000 = 0.0375 makes the width 37.5, cut to 37,
    // and the left edge 1 + (200 - 37) / 2 = 82.
    struct Case {
        const char* name;
        int w, h;
        double scale;
        int rw, rh;
        Rect rect;
        Point client, image;  // an accepted client point and its image point
    };
    // Client 202 x 152: a 200 x 150 bitmap drawn at (1, 1).
    const Case cases[] = {
        {"fitting", 100, 80, 1.0, 100, 80, {51, 36, 151, 116}, {51, 36}, {0, 0}},
        {"fitting far corner", 100, 80, 1.0, 100, 80, {51, 36, 151, 116}, {151, 116}, {100, 80}},
        {"reduced", 4000, 3000, 0.05, 200, 150, {1, 1, 201, 151}, {101, 76}, {2000, 1500}},
        {"wide", 4000, 1000, 0.05, 200, 50, {1, 51, 201, 101}, {201, 101}, {4000, 1000}},
        {"tall", 1000, 4000, 0.0375, 37, 150, {82, 1, 119, 151}, {119, 151}, {986, 4000}},
        {"odd", 301, 151, 200.0 / 301, 200, 100, {1, 26, 201, 126}, {101, 76}, {150, 75}},
        {"odd small", 203, 77, 200.0 / 203, 200, 75, {1, 38, 201, 113}, {3, 39}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailGeometry g = Made(c.w, c.h, 202, 152);
        EXPECT_EQ(g.ThumbWidth(), 200);
        EXPECT_EQ(g.ThumbHeight(), 150);
        EXPECT_DOUBLE_EQ(g.Scale(), c.scale);
        EXPECT_EQ(g.ReducedWidth(), c.rw);
        EXPECT_EQ(g.ReducedHeight(), c.rh);
        EXPECT_EQ(g.ImageRect(), c.rect);
        Point out{-7, -7};
        // The right and bottom edges are accepted, so a converted point can equal the image's
        // width or height: (151, 116) gives (100, 80) in a 100 x 80 image. Code that reads a pixel
        // there must limit the point first.
        ASSERT_TRUE(g.ClientToImage(c.client, out));
        EXPECT_EQ(out, c.image);
        // One pixel beyond the accepted area on each side is refused and
        // leaves the output alone.
        const Point beyond[] = {{c.rect.right + 1, c.rect.top},
                                {c.rect.left - 1, c.rect.top},
                                {c.rect.left, c.rect.bottom + 1},
                                {c.rect.left, c.rect.top - 1}};
        for (const Point& b : beyond) {
            Point keep{-7, -7};
            EXPECT_FALSE(g.ClientToImage(b, keep));
            EXPECT_FALSE(g.ClientToOriginal(b, keep));
            EXPECT_EQ(keep, (Point{-7, -7}));
        }
        // Back to the client: the rectangle's corner plus the image point
        // times the scale, cut toward zero.
        Point back;
        ASSERT_TRUE(g.OriginalToClient(c.image, back));
        // Cutting in both directions means a round trip can lose a pixel. In "tall" the client x
        // 119 becomes 986, and 986 * 0.0375 = 36.975 goes back to 82 + 36 = 118.
        EXPECT_EQ(back, (Point{c.rect.left + int(c.image.x * c.scale), c.rect.top + int(c.image.y * c.scale)}));
    }
}

TEST(ThumbnailGeometry, RatioBeforeTheFirstMakeAndEmptyImages) {
    // Ratio 0.5: the original is twice the held image.
    const ThumbnailGeometry g = Made(100, 80, 202, 152, 0.5);
    Point o;
    ASSERT_TRUE(g.ClientToOriginal({71, 51}, o));
    // The client point is (20, 15) from the picture's corner at scale 1. That is the held image's
    // pixel; dividing by the ratio 0.5 gives the original's (40, 30).
    EXPECT_EQ(o, (Point{40, 30}));
    ASSERT_TRUE(g.ClientToImage({71, 51}, o));
    EXPECT_EQ(o, (Point{20, 15}));
    ASSERT_TRUE(g.OriginalToClient({41, 31}, o));
    EXPECT_EQ(o, (Point{71, 51}));  // 20.5 and 15.5 cut toward zero

    // Before the first Make there is no scale yet. The conversions still succeed and answer with a
    // centre: half the held image, 101 / 2 = 50 and 81 / 2 = 40, or half the client area. The
    // ratio plays no part in this.
    ThumbnailGeometry fresh;
    fresh.SetImage(101, 81, 0.5);
    fresh.SetClientSize(202, 152);
    ASSERT_TRUE(fresh.ClientToImage({3, 4}, o));
    EXPECT_EQ(o, (Point{50, 40}));
    ASSERT_TRUE(fresh.ClientToOriginal({3, 4}, o));
    EXPECT_EQ(o, (Point{50, 40}));
    ASSERT_TRUE(fresh.OriginalToClient({3, 4}, o));
    EXPECT_EQ(o, (Point{101, 76}));

    // With a zero side the conversions refuse and leave the output alone, unlike the case above
    // where the image is valid but not laid out yet. Either side being zero is enough.
    for (const auto& size : {std::pair{0, 80}, std::pair{100, 0}}) {
        ThumbnailGeometry empty;
        empty.SetImage(size.first, size.second, 1.0);
        empty.SetClientSize(202, 152);
        EXPECT_FALSE(empty.Make());
        Point keep{-7, -7};
        EXPECT_FALSE(empty.ClientToImage({100, 70}, keep));
        EXPECT_FALSE(empty.ClientToOriginal({100, 70}, keep));
        EXPECT_FALSE(empty.OriginalToClient({10, 10}, keep));
        EXPECT_EQ(keep, (Point{-7, -7}));
    }
}

// The bitmap's rows top down as R, G, B.
std::vector<std::uint8_t> RgbOf(const lumivex::GlobalBlock& dib, int& w, int& h) {
    // The lock must be held for as long as the bytes are read, so the pixels are copied out before
    // it ends.
    lumivex::ConstBlockLock lock(dib);
    EXPECT_TRUE(lock.data());
    // On failure w and h keep the caller's values, which is why the callers start them at 0.
    if (!lock.data()) return {};
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, lock.data(), sizeof bi);
    EXPECT_EQ(bi.biBitCount, 24);
    w = bi.biWidth;
    h = bi.biHeight;
    // Rows in a bitmap are padded to a multiple of four bytes: 61 pixels take 183 bytes and a
    // stride of 184. Leaving out the padding would slant the picture.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        // Pixels start after the header and a colour table of four bytes per entry. Rows are
        // stored bottom up, so row y from the top is h - 1 - y in memory.
        const std::uint8_t* row = lock.data() + bi.biSize + 4 * bi.biClrUsed + std::size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) out[(std::size_t(y) * w + x) * 3 + c] = row[3 * x + 2 - c];
    }
    return out;
}

// Writes the geometry and levels as text and the pixels as raw floats, has the Python model draw
// the picture, and returns its bytes. The pixel order is plane, row, column, and must agree with
// what the script reads.
std::vector<std::uint8_t> NumpyCanvas(const CZylImage& image, const ThumbnailGeometry& g) {
    const auto dir = lumivex::test::MakeTempDir("thumb-oracle");
    {
        std::ofstream txt(dir / "in.txt");
        txt.imbue(std::locale::classic());
        // Seventeen digits bring a double back exactly, so the script works with the same levels
        // as the code under test.
        txt.precision(17);
        txt << image.GetWidth() << ' ' << image.GetHeight() << ' ' << image.GetPlanes() << ' ' << g.ThumbWidth() << ' '
            << g.ThumbHeight() << ' ' << g.ReducedWidth() << ' ' << g.ReducedHeight() << '\n';
        for (int p = 0; p < image.GetPlanes(); ++p) txt << image.GetLevelMin(p) << ' ' << image.GetLevelMax(p) << '\n';
        std::ofstream raw(dir / "in.raw", std::ios::binary);
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const float v = image.GetPixelGrayRaw(x, y, p);
                    raw.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
    }
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/thumbnail_oracle.py",
                                 (dir / "in.txt").string(), (dir / "in.raw").string(), (dir / "out.raw").string()});
    // A function that returns a value cannot use ASSERT_EQ, so it goes on after a failure. If no
    // output file was written, the result is empty and the caller's comparison fails as well.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream in(dir / "out.raw", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ThumbnailCanvas, PictureAgainstNumpyModel) {
    struct Case {
        const char* name;
        int w, h, planes, cw, ch;
        double lo, hi;
    };
    // All three images fit without reduction, so no resampling is involved and the pictures can be
    // compared byte by byte. The second has a canvas 61 pixels wide, which needs row padding.
    const Case cases[] = {
        {"mono fitting", 100, 80, 1, 202, 152, 0.0, 255.0},
        {"colour odd sizes, background inside the window", 37, 23, 3, 63, 44, 20.0, 300.0},
        {"background below the window", 9, 5, 1, 14, 11, 100.0, 900.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = helpertest::MakeImage(c.w, c.h, c.planes,
                                           helpertest::RandomValues(std::size_t(c.w * c.h * c.planes), 7, -50, 1000));
        // The planes get different levels, so that using plane 0's levels for all would show: with
        // 20 and 300 given, plane 2 runs from 40 to 260.
        for (int p = 0; p < c.planes; ++p) (void)image->SetLevel(p, c.lo + 10 * p, c.hi - 20 * p);
        const ThumbnailGeometry g = Made(c.w, c.h, c.cw, c.ch);
        ASSERT_DOUBLE_EQ(g.Scale(), 1.0);
        int w = 0, h = 0;
        const auto got = RgbOf(lumivex::dlg::MakeThumbnailCanvas(*image, g), w, h);
        // The bitmap leaves out the one-pixel frame on each side of the control, hence two less
        // than the client size.
        EXPECT_EQ(w, c.cw - 2);
        EXPECT_EQ(h, c.ch - 2);
        EXPECT_EQ(got, NumpyCanvas(*image, g));
    }
}

TEST(ThumbnailCanvas, ReducedPictureMatchesOpenCvRoughly) {
    std::vector<float> values(400 * 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) values[std::size_t(y) * 400 + x] = float((x * 3 + y * 5) % 256);
    auto image = helpertest::MakeImage(400, 300, 1, values);
    // The canvas is 200 x 120, and the height decides: 120 / 300 = 0.4 is less than 200 / 400 =
    // 0.5. The picture is thus 160 x 120 with background strips of 20 pixels left and right.
    const ThumbnailGeometry g = Made(400, 300, 202, 122);
    ASSERT_EQ(g.ReducedWidth(), 160);
    ASSERT_EQ(g.ReducedHeight(), 120);
    int w = 0, h = 0;
    const auto got = RgbOf(lumivex::dlg::MakeThumbnailCanvas(*image, g), w, h);
    const auto want = NumpyCanvas(*image, g);
    // The loop below indexes both vectors with the same number, so their sizes must match first.
    ASSERT_EQ(got.size(), want.size());
    // The background is exact; inside, the two resamplings sample the
    // gradient at slightly different positions.
    double sum = 0;
    int inside = 0;
    // This rectangle is in bitmap coordinates and starts at x = 20. ImageRect is in client
    // coordinates and would be one pixel further in each direction.
    const Rect r{(200 - 160) / 2, 0, (200 - 160) / 2 + 160, 120};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The image has one plane, so looking at the red byte of each pixel is enough.
            const std::size_t i = (std::size_t(y) * w + x) * 3;
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                sum += std::abs(int(got[i]) - int(want[i]));
                ++inside;
            } else {
                ASSERT_EQ(got[i], 64) << x << "," << y;
            }
        }
    // The limit is wide because the pattern jumps from 255 back to 0. Close to such a jump, a
    // small difference in sampling position turns into a large difference in grey.
    EXPECT_LT(sum / inside, 40.0);
}

TEST(ThumbnailCanvas, ContourPassGetsCanvasLevelsAndClientRectangle) {
    auto image = helpertest::MakeImage(20, 10, 1, helpertest::RandomValues(200, 3, 0, 255));
    const ThumbnailGeometry g = Made(20, 10, 42, 32);
    // The start values are ones the contour pass is not expected to receive, so a call that never
    // came fails the checks below.
    struct Seen {
        int levels = -1, outside = -1, canvasW = 0, canvasH = 0, destW = 0;
        Rect partial;
        bool hasPartial = false;
    } seen;
    // Stands in for the contour pass: it notes what it is given and paints the destination white,
    // so that its result can be told from the canvas. It writes to locals of this test by
    // reference and must not be kept beyond it.
    lumivex::dlg::ContourRunner recorder = [&](CZylImage& destination, int levels, int outside, CZylImage* canvas,
                                               lumivex::ImageProcExecuteContext* context) {
        seen.levels = levels;
        seen.outside = outside;
        seen.canvasW = canvas->GetWidth();
        seen.canvasH = canvas->GetHeight();
        seen.destW = destination.GetWidth();
        if (context && context->partial_rect()) {
            seen.hasPartial = true;
            seen.partial = *context->partial_rect();
        }
        for (int y = 0; y < destination.GetHeight(); ++y)
            for (int x = 0; x < destination.GetWidth(); ++x) destination.SetPixelGrayRaw(x, y, 255.0f, 0);
    };
    int w = 0, h = 0;
    const auto got = RgbOf(lumivex::dlg::MakeThumbnailCanvas(*image, g, &recorder, 7, 1), w, h);
    EXPECT_EQ(seen.levels, 7);
    EXPECT_EQ(seen.outside, 1);
    EXPECT_EQ(seen.canvasW, 40);
    EXPECT_EQ(seen.canvasH, 30);
    EXPECT_EQ(seen.destW, 40);
    ASSERT_TRUE(seen.hasPartial);
    // The partial rectangle is the client area, 42 x 32, and so larger than the 40 x 30 canvas. A
    // contour pass must not take it as a valid range of canvas pixels.
    EXPECT_EQ(seen.partial, (Rect{0, 0, 42, 32}));
    // The picture is the contour result, not the canvas.
    EXPECT_EQ(got, std::vector<std::uint8_t>(got.size(), 255));
}

// A 100 x 80 image in a 202 x 152 control: the image at (51, 36)..(151, 116).
struct FlatFixture {
    // The geometry has to stand before the model, because members are initialised in the order of
    // declaration and the model is built from it.
    ThumbnailGeometry g = Made(100, 80, 202, 152);
    FlatHandleModel m{g};
    explicit FlatFixture(int kind) {
        // The fitting kind is set before the initialising calls, so that the handles are laid out
        // for that kind. The tests read the handles after Paint.
        m.fittingFunc = kind;
        m.BeginInit({0, 0, 202, 152});
        m.EndInit();
        m.Paint();
    }
    // Does one full press, move and release. False can mean that the press was refused or that the
    // move was; the button is released in both of the cases where it went down.
    bool Drag(Point from, Point to) {
        if (!m.LButtonDown(from)) return false;
        const bool moved = m.MouseMove(to);
        m.LButtonUp();
        return moved;
    }
};

TEST(FlatHandleModel, LinearArrowMirrorsMovesAndKeepsShapeAtTheBorder) {
    FlatFixture f(FlatHandleModel::kLinear);
    EXPECT_EQ(f.m.image, (Rect{51, 36, 151, 116}));
    EXPECT_EQ(f.m.centerLinear, (Point{101, 76}));
    EXPECT_EQ(f.m.leftLinear, (Point{56, 76}));
    EXPECT_EQ(f.m.rightLinear, (Point{146, 76}));

    // The first end dragged: the second mirrors through the centre.
    ASSERT_TRUE(f.Drag({56, 76}, {60, 70}));
    EXPECT_EQ(f.m.leftLinear, (Point{60, 70}));
    // The second end is twice the centre minus the first: 202 - 60 = 142 and 152 - 70 = 82. The
    // image points are the client points less the corner (51, 36).
    EXPECT_EQ(f.m.rightLinear, (Point{142, 82}));
    EXPECT_EQ(f.m.centerLinear, (Point{101, 76}));
    EXPECT_EQ(f.m.leftLinearImage, (Point{9, 34}));
    EXPECT_EQ(f.m.rightLinearImage, (Point{91, 46}));

    // The centre dragged by (10, 4): the second end would leave the image
    // at x = 152, so the whole arrow stops with it at x = 150, keeping its
    // length and direction.
    ASSERT_TRUE(f.Drag({101, 76}, {111, 80}));
    EXPECT_EQ(f.m.centerLinear, (Point{109, 80}));
    EXPECT_EQ(f.m.leftLinear, (Point{68, 74}));
    EXPECT_EQ(f.m.rightLinear, (Point{150, 86}));
    EXPECT_EQ(f.m.centerLinearImage, (Point{58, 44}));
}

TEST(FlatHandleModel, RigidClampTable) {
    const Rect r{51, 36, 151, 116};
    struct Case {
        Point a, b, c, wantA, wantB, wantC;
    };
    const Case cases[] = {
        // Out on the right: back to the last column.
        {{60, 70}, {158, 82}, {109, 76}, {52, 70}, {150, 82}, {101, 76}},
        // Out at the top: down to the first row.
        {{60, 30}, {80, 50}, {70, 40}, {60, 36}, {80, 56}, {70, 46}},
        // Inside: unchanged.
        {{60, 40}, {70, 50}, {65, 45}, {60, 40}, {70, 50}, {65, 45}},
        // Longer than the image is wide: the first end's push wins last.
        {{60, 70}, {160, 82}, {110, 76}, {51, 70}, {151, 82}, {101, 76}},
        {{40, 70}, {140, 82}, {90, 76}, {51, 70}, {151, 82}, {101, 76}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Point a = cases[i].a, b = cases[i].b, c = cases[i].c;
        // The second end is pushed in before the first, and all three points move together. For 60
        // and 160 in the fourth case, the second end moves everything by -10, then the first, now
        // at 50, moves it by +1. The second end thus finishes at 151, just outside the last
        // column.
        FlatHandleModel::SetPtInRect(a, b, c, r);
        EXPECT_EQ(a, cases[i].wantA);
        EXPECT_EQ(b, cases[i].wantB);
        EXPECT_EQ(c, cases[i].wantC);
    }
}

TEST(FlatHandleModel, ParabolaEndsAreNotClampedAndHitsStopShortOfTheHalfSize) {
    FlatFixture f(FlatHandleModel::kParabola);
    EXPECT_EQ(f.m.left, (Point{51, 76}));
    EXPECT_EQ(f.m.right, (Point{151, 76}));
    // The ends travel with the centre: 40 to the right puts them at 91 and 191. The drag is judged
    // by the grabbed handle alone, so an end outside the image does not stop it.
    ASSERT_TRUE(f.Drag({101, 76}, {141, 76}));
    EXPECT_EQ(f.m.center, (Point{141, 76}));
    EXPECT_EQ(f.m.right, (Point{191, 76}));  // off the image, kept
    ASSERT_TRUE(f.Drag({91, 76}, {95, 70}));
    EXPECT_EQ(f.m.left, (Point{95, 70}));
    // The mirroring goes on from the position outside the image: 2 * 141 - 95 = 187.
    EXPECT_EQ(f.m.right, (Point{187, 82}));

    const int s = f.m.handleSize;
    // A hit needs a distance below handleSize on both axes, so s - 1 is inside and s is not.
    EXPECT_TRUE(f.m.HitTest({141 + s - 1, 76 - (s - 1)}));
    EXPECT_EQ(f.m.dragHandle, FlatHandleModel::kCentre);
    EXPECT_FALSE(f.m.HitTest({141 + s, 76}));
    // Off the image the owner's entry refuses; the control's own does not.
    EXPECT_FALSE(f.m.LButtonDown({20, 20}));
    // The answer true means that the press was accepted, not that a handle was hit: there is none
    // near (20, 20). Callers that need a handle have to look at the drag state.
    EXPECT_TRUE(f.m.LButtonDown({20, 20}, false));
    // A drag whose handle would leave the image ends with false.
    ASSERT_TRUE(f.m.LButtonDown({141, 76}));
    // The refused move ends the drag and leaves the centre at its last good position, so further
    // moves need a new press.
    EXPECT_FALSE(f.m.MouseMove({160, 76}));
    EXPECT_FALSE(f.m.dragging);
    EXPECT_EQ(f.m.center, (Point{141, 76}));
}

TEST(FlatHandleModel, ArrowHeadTable) {
    struct Case {
        Point from, to;
        std::array<Point, 3> want;
    };
    // Size 10: along +x the base is 10 back and the wings 4 to each side.
    const Case cases[] = {
        {{0, 0}, {100, 0}, {{{100, 0}, {90, 4}, {90, -4}}}},  {{100, 0}, {0, 0}, {{{0, 0}, {10, -4}, {10, 4}}}},
        {{0, 0}, {0, 50}, {{{0, 50}, {-4, 40}, {4, 40}}}},    {{0, 50}, {0, 0}, {{{0, 0}, {4, 10}, {-4, 10}}}},
        {{0, 0}, {50, 50}, {{{50, 50}, {41, 45}, {45, 41}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        EXPECT_EQ(FlatHandleModel::ArrowHead(c.from, c.to, 10), c.want);
    }
}

struct PointFixture {
    ThumbnailGeometry g = Made(100, 80, 202, 152);
    FlatPointModel m{g};
    PointFixture() {
        // The image rectangle must be known before clicks can be turned into points, so the
        // fixture takes the model through its whole start-up in this order.
        m.Init({0, 0, 202, 152});
        m.RecomputeImageRect();
        m.MarkMade();
        m.Settle();
    }
};

TEST(FlatPointModel, ClicksDragsAndTheHundredPointLimit) {
    PointFixture f;
    EXPECT_EQ(f.m.image, (Rect{51, 36, 151, 116}));
    EXPECT_FALSE(f.m.LButtonDown({20, 20}));
    ASSERT_TRUE(f.m.LButtonDown({61, 46}));
    f.m.LButtonUp();
    EXPECT_EQ(f.m.points, (std::vector<Point>{{10, 10}}));
    // The square reaches from x - s to x + s - 1 for hits.
    const int s = f.m.handleSize;
    // One pixel past the hit area of the first point, so this press adds a second point instead of
    // grabbing the first.
    ASSERT_TRUE(f.m.LButtonDown({61 + s, 46}));
    f.m.LButtonUp();
    EXPECT_EQ(f.m.points.size(), 2u);
    ASSERT_TRUE(f.m.LButtonDown({61 - s, 46 + s - 1}));
    EXPECT_TRUE(f.m.dragging);
    EXPECT_EQ(f.m.hitPoint, 0);
    // The press was at the corner of the square, not its centre. The move is by (10, 10) from
    // there, and the point goes from (10, 10) to (20, 20) without jumping to the pointer.
    EXPECT_TRUE(f.m.MouseMove({71 - s, 56 + s - 1}));
    EXPECT_EQ(f.m.points[0], (Point{20, 20}));
    EXPECT_FALSE(f.m.MouseMove({200, 56}));
    EXPECT_FALSE(f.m.dragging);
    f.m.LButtonUp();
    EXPECT_EQ(f.m.hitPoint, -1);

    std::vector<Point> full(100, Point{0, 0});
    ASSERT_TRUE(f.m.SetPoints(full));
    // With 100 points the press on a free spot is still accepted, but no point is added; the
    // answer does not tell the caller that the list is full.
    ASSERT_TRUE(f.m.LButtonDown({120, 100}));
    EXPECT_EQ(f.m.points.size(), 100u);
}

TEST(FlatPointModel, PointListsAreBoundedWhereTheyEnter) {
    PointFixture f;
    ASSERT_TRUE(f.m.SetPoints(std::vector<int>{1, 2}));
    // Flat lists are x, y pairs. An odd count is refused as a whole, and the points set before
    // stay.
    EXPECT_FALSE(f.m.SetPoints(std::vector<int>{10, 20, 30}));
    EXPECT_EQ(f.m.points, (std::vector<Point>{{1, 2}}));
    ASSERT_TRUE(f.m.SetPoints(std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(f.m.points, (std::vector<Point>{{10, 20}, {30, 40}}));

    std::vector<int> flat;
    for (int i = 0; i < 250; ++i) flat.insert(flat.end(), {i, i + 1});
    ASSERT_TRUE(f.m.SetPoints(flat));
    // Lists that are too long are cut and not refused: of 250 pairs the first 100 stay, ending
    // with (99, 100).
    ASSERT_EQ(f.m.points.size(), 100u);
    EXPECT_EQ(f.m.points.back(), (Point{99, 100}));
    flat.push_back(5);
    // The odd count is refused even though the first 100 pairs are complete, so the parity check
    // covers the whole list and not just the part that is kept.
    EXPECT_FALSE(f.m.SetPoints(flat));
    EXPECT_EQ(f.m.points.size(), 100u);

    std::vector<Point> many;
    for (int i = 0; i < 300; ++i) many.push_back({i % 90, i % 70});
    ASSERT_TRUE(f.m.SetPoints(many));
    EXPECT_EQ(f.m.points.size(), 100u);
    EXPECT_EQ(f.m.DrawnPoints().size(), 100u);

    std::vector<Point> client(150, Point{61, 46});
    client[0] = {5, 5};  // off the image: becomes (0, 0)
    // A client point off the image is replaced and not dropped, so the points after it keep their
    // positions in the list.
    f.m.SetHandlePoint(client);
    ASSERT_EQ(f.m.points.size(), 100u);
    EXPECT_EQ(f.m.points[0], (Point{0, 0}));
    EXPECT_EQ(f.m.points[1], (Point{10, 10}));
}

TEST(FlatPointModel, DeleteClearAndRatio) {
    PointFixture f;
    ASSERT_TRUE(f.m.SetPoints(std::vector<Point>{{10, 10}, {50, 40}}));
    EXPECT_FALSE(f.m.DeleteHitPoint());  // nothing hit yet
    // HitTest does more than answer: it remembers the point it found, and DeleteHitPoint works on
    // that. Image point (50, 40) is at client (51 + 50, 36 + 40).
    ASSERT_TRUE(f.m.HitTest({101, 76}));
    EXPECT_TRUE(f.m.DeleteHitPoint());
    EXPECT_EQ(f.m.points, (std::vector<Point>{{10, 10}}));
    // The remembered hit is cleared along with the point, since its index would otherwise name a
    // different point or none.
    EXPECT_EQ(f.m.hitPoint, -1);
    EXPECT_TRUE(f.m.Clear());
    EXPECT_TRUE(f.m.points.empty());

    // Held image a reduced copy at half the original's size.
    ThumbnailGeometry g = Made(400, 300, 402, 302, 0.5);
    FlatPointModel half(g);
    // Points are kept in the original's pixels and turned into client ones for drawing: 400 * 0.5
    // = 200, plus the one-pixel frame.
    ASSERT_TRUE(half.SetPoints(std::vector<Point>{{400, 300}}));
    EXPECT_EQ(half.DrawnPoints(), (std::vector<Point>{{1 + 200, 1 + 150}}));
}

struct DiscFixture {
    ThumbnailGeometry g = Made(100, 80, 202, 152);  // image at (51, 36)
    ProjectionHandleModel m{g};
    DiscFixture(Point centre, double radius, double flattening = 1.0) {
        // The outline is run right after the parameters are set, because the tests take the rim
        // points from the model to know where to press.
        m.SetParam(centre, radius, 0.0, flattening);
        (void)m.Outline();
    }
    // Holds for this fixture's geometry alone, where the scale is 1 and the picture's corner is
    // (51, 36).
    Point Client(Point image) const { return {51 + image.x, 36 + image.y}; }
};

TEST(ProjectionHandleModel, FreshDiscAndFlattenedRim) {
    ThumbnailGeometry g = Made(400, 300, 402, 302);
    ProjectionHandleModel fresh(g);
    const auto outline = fresh.Outline();
    EXPECT_EQ(outline.size(), 73u);
    // These two rim points fit a default disc with its centre at (50, 50) and radius 100, with no
    // turn and no flattening. Image y grows downwards, so the 90 degree point is below the centre.
    EXPECT_EQ(fresh.rim0, (Point{150, 50}));
    EXPECT_EQ(fresh.rim90, (Point{50, 150}));

    DiscFixture f({50, 40}, 30.0, 0.5);
    // Flattening shortens the distance at 90 degrees: 40 + 30 * 0.5 = 55. The point at 0 degrees
    // keeps the full radius.
    EXPECT_EQ(f.m.rim90, (Point{50, 55}));
    EXPECT_EQ(f.m.rim0, (Point{80, 40}));
    f.m.LButtonDown(f.Client(f.m.rim90));
    ASSERT_EQ(f.m.dragHandle, ProjectionHandleModel::kRim90);
    ASSERT_TRUE(f.m.MouseMove(f.Client({50, 70})));
    // The pointer is 30 from the centre, and that becomes the radius directly. It is not divided
    // by the flattening, which would give 60, so the handle is afterwards drawn nearer to the
    // centre than the pointer.
    EXPECT_DOUBLE_EQ(f.m.radius, 30.0);  // the full distance, not the drawn one
}

TEST(ProjectionHandleModel, RadiusAndAngleByQuadrant) {
    struct Case {
        int handle;
        Point d;  // target relative to the centre (50, 40)
        double radius, angle;
    };
    // The handles at 90 and 270 degrees set the radius and leave the angle; those at 0 and 180 do
    // the reverse. Both results are cut to one decimal: the distance 1.414 becomes 1.4. For the
    // 180 handle half a turn is added and kept below 360, so (-10, 0) gives 180 + 180 = 0.
    const Case cases[] = {
        {ProjectionHandleModel::kRim90, {30, 40}, 50.0, 0.0},
        {ProjectionHandleModel::kRim90, {1, 1}, 1.4, 0.0},
        {ProjectionHandleModel::kRim270, {-3, 4}, 5.0, 0.0},
        {ProjectionHandleModel::kRim270, {-3, -4}, 5.0, 0.0},
        {ProjectionHandleModel::kRim90, {3, -4}, 5.0, 0.0},
        {ProjectionHandleModel::kRim0, {10, 0}, 20.0, 0.0},
        {ProjectionHandleModel::kRim0, {0, 10}, 20.0, 90.0},
        {ProjectionHandleModel::kRim0, {-10, 10}, 20.0, 135.0},
        {ProjectionHandleModel::kRim0, {-10, 0}, 20.0, 180.0},
        {ProjectionHandleModel::kRim0, {-10, -10}, 20.0, 225.0},
        {ProjectionHandleModel::kRim0, {10, -10}, 20.0, 315.0},
        {ProjectionHandleModel::kRim0, {20, 7}, 20.0, 19.2},  // 19.290... down to 0.1
        {ProjectionHandleModel::kRim180, {0, 10}, 20.0, 270.0},
        {ProjectionHandleModel::kRim180, {-10, 0}, 20.0, 0.0},
        {ProjectionHandleModel::kRim180, {10, 10}, 20.0, 225.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.d.x << "," << c.d.y);
        // A new disc for each case, because a drag changes the radius or angle that the next case
        // expects to start from.
        DiscFixture f({50, 40}, 20.0);
        const Point rim = c.handle == ProjectionHandleModel::kRim90    ? f.m.rim90
                          : c.handle == ProjectionHandleModel::kRim270 ? f.m.rim270
                          : c.handle == ProjectionHandleModel::kRim0   ? f.m.rim0
                                                                       : f.m.rim180;
        // Pressed 3 pixels off the handle's centre: the offset is kept.
        f.m.LButtonDown({f.Client(rim).x + 3, f.Client(rim).y - 2});
        ASSERT_EQ(f.m.dragHandle, c.handle);
        ASSERT_TRUE(
            f.m.MouseMove({f.Client({50 + c.d.x, 40 + c.d.y}).x + 3, f.Client({50 + c.d.x, 40 + c.d.y}).y - 2}));
        EXPECT_DOUBLE_EQ(f.m.radius, c.radius);
        EXPECT_NEAR(f.m.angle, c.angle, 1e-9);
    }
}

TEST(ProjectionHandleModel, HitsCentreMovesAndRefusals) {
    DiscFixture f({50, 40}, 20.0);
    const int s = f.m.handleSize;
    const Point rim0 = f.Client(f.m.rim0);
    // Here a distance of exactly handleSize still hits, on both sides. The hit areas of the other
    // two models are narrower, so the tests cannot share one rule.
    EXPECT_EQ(f.m.HitTest({rim0.x + s, rim0.y + s}), ProjectionHandleModel::kRim0);
    EXPECT_EQ(f.m.HitTest({rim0.x - s, rim0.y - s}), ProjectionHandleModel::kRim0);
    EXPECT_EQ(f.m.HitTest({rim0.x + s + 1, rim0.y}), ProjectionHandleModel::kNone);
    f.m.LButtonDown(f.Client({50, 40}));
    ASSERT_EQ(f.m.dragHandle, ProjectionHandleModel::kCentre);
    ASSERT_TRUE(f.m.MouseMove(f.Client({60, 30})));
    EXPECT_EQ(f.m.centre, (Point{60, 30}));
    // Off the image or the control: nothing changes, the drag goes on.
    EXPECT_FALSE(f.m.MouseMove({20, 20}));
    EXPECT_FALSE(f.m.MouseMove({-5, 20}));
    EXPECT_TRUE(f.m.dragging);
    EXPECT_EQ(f.m.centre, (Point{60, 30}));
    f.m.LButtonUp();
    // The target lies well inside the image, so the refusal comes from the button having been
    // released.
    EXPECT_FALSE(f.m.MouseMove(f.Client({70, 30})));
}

}  // namespace
