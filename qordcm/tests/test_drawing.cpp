// The drawing helpers: shapes against hand-checked pixel sets, the mean and
// median pens against numpy (pen_oracle.py) at every edge, the pen's undo
// as an exchange, clipping to a fake view's selection, and the pen and
// matching settings with a scripted dialog host.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qordcm/HelperDialogs.h"
#include "qordcm/PrcDrawing.h"
#include "qordcm/PrcMatching.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#ifndef LUMIVEX_PYTHON
// This fallback applies only when the build does not pass its own LUMIVEX_PYTHON. It names the
// interpreter that runs the pen oracle, and the mean and median test fails at its exit code check
// if that interpreter cannot run the script.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using dcmtest::FakeDoc;
using dcmtest::FakeView;
using lumivex::CRegistry;
using Picture = std::vector<std::string>;

// '#' where plane 0 holds 255, '.' where it holds 0.
Picture Draw(const CZylImage& image) {
    Picture out;
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row;
        // The comparison with 255 is exact, so any other value comes out as '.', not just 0. A
        // pixel painted 254 would look unpainted here.
        for (int x = 0; x < image.GetWidth(); ++x) row += image.GetPixelGrayRaw(x, y, 0) == 255.f ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

// Joining the rows into one string lets a failed EXPECT_EQ print both pictures whole. The leading
// newline starts each picture on its own line, so the columns stay aligned.
std::string Show(const Picture& p) {
    std::string s = "\n";
    for (const auto& r : p) s += r + "\n";
    return s;
}

struct ShapeCase {
    const char* name;
    bool ellipse;
    int fill;
    // The four numbers are handed to the drawing call as left, top, right and bottom,
    // unnormalised, which is how a case can carry a right edge that lies left of its left edge.
    CRect rect;
    Picture expected;
};

TEST(Drawing, ShapesPaintTheirPixelSets) {
    // For rectangles the right and bottom edges are exclusive: {1, 1, 5, 4} paints columns 1 to 4
    // and rows 1 to 3. In the last case, {4, 3, 9, 9} on a 7 by 6 image, the top edge shows in row
    // 3 and the left edge in column 4, while the right and bottom edges fall outside and are not
    // pulled in to the border.
    const ShapeCase cases[] = {
        {"rectangle", false, 0, {1, 1, 5, 4}, {".......", ".####..", ".#..#..", ".####..", ".......", "......."}},
        {"filled rectangle",
         false,
         1,
         {1, 1, 5, 4},
         {".......", ".####..", ".####..", ".####..", ".......", "......."}},
        {"one pixel wide", false, 0, {2, 1, 3, 5}, {".......", "..#....", "..#....", "..#....", "..#....", "......."}},
        {"one pixel high", false, 0, {1, 2, 6, 3}, {".......", ".......", ".#####.", ".......", ".......", "......."}},
        {"beyond the image",
         false,
         0,
         {4, 3, 9, 9},
         {".......", ".......", ".......", "....###", "....#..", "....#.."}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh image, since pixels left over from the previous shape would show
        // up in the picture.
        auto image = helpertest::MakeImage(7, 6, 1, {});
        CPrcShape shape;
        shape.SetColor(255.f, 0.f, 0.f, 0);
        shape.SetFill(c.fill);
        shape.Rectangle(nullptr, image.get(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(Show(Draw(*image)), Show(c.expected));
    }

    // Ellipses size themselves differently from rectangles: an extent d covers 2 * (d / 2) + 1
    // pixels, with the half taken as an integer. So 10 gives 11 pixels (0 to 10), 4 gives 5, but 7
    // gives 7 and 3 gives 3. An extent of 1 still leaves one pixel, and a negative one, as in {5,
    // 5, 1, 9}, paints nothing.
    const ShapeCase ellipses[] = {
        {"circle of radius 5",
         true,
         0,
         {0, 0, 10, 10},
         {"..#######..", ".#.......#.", "#.........#", "#.........#", "#.........#", "#.........#", "#.........#",
          "#.........#", "#.........#", ".#.......#.", "..#######..", "..........."}},
        {"filled circle",
         true,
         1,
         {0, 0, 10, 10},
         {"..#######..", ".#########.", "###########", "###########", "###########", "###########", "###########",
          "###########", "###########", ".#########.", "..#######..", "..........."}},
        {"wide",
         true,
         0,
         {1, 1, 9, 5},
         {"...........", "..#######..", ".#.......#.", ".#.......#.", ".#.......#.", "..#######..", "...........",
          "...........", "...........", "...........", "...........", "..........."}},
        {"tall",
         true,
         0,
         {2, 1, 5, 8},
         {"...........", "..###......", "..#.#......", "..#.#......", "..#.#......", "..#.#......", "..#.#......",
          "..###......", "...........", "...........", "...........", "..........."}},
        {"one pixel",
         true,
         0,
         {3, 3, 4, 4},
         {"...........", "...........", "...........", "...#.......", "...........", "...........", "...........",
          "...........", "...........", "...........", "...........", "..........."}},
        {"negative",
         true,
         0,
         {5, 5, 1, 9},
         {"...........", "...........", "...........", "...........", "...........", "...........", "...........",
          "...........", "...........", "...........", "...........", "..........."}},
    };
    for (const ShapeCase& c : ellipses) {
        SCOPED_TRACE(c.name);
        // With 12 rows, one more than the circle needs, the last row has to stay empty and would
        // show a shape that runs one row too far.
        auto image = helpertest::MakeImage(11, 12, 1, {});
        CPrcShape shape;
        shape.SetColor(255.f, 0.f, 0.f, 0);
        shape.SetFill(c.fill);
        shape.Ellipse(nullptr, image.get(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(Show(Draw(*image)), Show(c.expected));
    }
}

TEST(Drawing, ColoursAndTheirPlanes) {
    // Levels 100..1100 on plane 1: display 255 is raw 1100.
    auto colour = helpertest::MakeImage(3, 3, 3, {});
    (void)colour->SetLevel(1, 100.0, 1100.0);
    CPrcShape shape;
    shape.SetColor(lumivex::MakeColour(10, 255, 0), 0);
    // If index 5 were folded onto one of the two colours, it could replace the colour set just
    // above, and plane 0 would then read 1 instead of 10.
    shape.SetColor(1.f, 2.f, 3.f, 5);  // neither colour
    // From (1, 1) to an exclusive (2, 2) is the single pixel (1, 1), which is the one read back
    // below.
    shape.Rectangle(nullptr, colour.get(), 1, 1, 2, 2);
    // Each plane converts the colour through its own levels. Plane 1 gives 100 + 255 / 255 * 1000
    // = 1100, while planes 0 and 2, whose levels the test leaves alone, take 10 and 0 unchanged.
    EXPECT_FLOAT_EQ(colour->GetPixelGrayRaw(1, 1, 0), 10.f);
    EXPECT_FLOAT_EQ(colour->GetPixelGrayRaw(1, 1, 1), 1100.f);
    EXPECT_FLOAT_EQ(colour->GetPixelGrayRaw(1, 1, 2), 0.f);

    // A monochrome image takes the red component.
    auto grey = helpertest::MakeImage(3, 3, 1, {});
    CPrcPenView pen;
    pen.SetColor(40.f, 50.f, 60.f, 0);
    pen.SetColor(70.f, 80.f, 90.f, 1);
    pen.SetPixel(nullptr, grey.get(), {0, 0});
    // Pen type 1 paints with the second colour, so this pixel gets 70, where the one before it got
    // 40 from the first colour.
    pen.SetPenType(1);
    pen.SetPixel(nullptr, grey.get(), {1, 0});
    EXPECT_FLOAT_EQ(grey->GetPixelGrayRaw(0, 0, 0), 40.f);
    EXPECT_FLOAT_EQ(grey->GetPixelGrayRaw(1, 0, 0), 70.f);
}

TEST(Drawing, MeanAndMedianPensMatchNumpyAtTheEdges) {
    // The sizes are small so that a pixel's neighbourhood is often cut by one border or by two
    // opposite ones. Single rows, single columns and the 1 by 1 image are the extreme cases.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {2, 3}, {5, 4}, {7, 6}};
    // A weight belongs to an oracle column by position: weights[k] is checked against m[k].
    // Changing the order or number here needs the same change in the script's output.
    const double weights[] = {0.0, 0.5, 1.0, 2.0};
    int seed = 3;
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The seed goes up by one per size, from 3 to 9, so each image has its own reproducible
        // values. The range includes negative numbers.
        const auto values = helpertest::RandomValues(std::size_t(w * h), std::uint32_t(seed++), -50.f, 900.f);
        const auto dir = lumivex::test::MakeTempDir("pen");
        {
            // The inner block closes the stream, and so flushes it, before the child process opens
            // the file. The file is bare floats without a header, which is why width and height go
            // along as arguments.
            std::ofstream raw(dir / "image.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        }
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (lumivex::test::SourceRoot() / "qordcm/tests/pen_oracle.py").string(),
             (dir / "image.raw").string(), std::to_string(w), std::to_string(h), (dir / "out.txt").string()});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::ifstream in(dir / "out.txt");
        // The script writes its decimals with a point. The classic locale keeps the parsing
        // independent of the global one, where a comma could be the separator.
        in.imbue(std::locale::classic());
        int x, y, kind;
        double m[4], median;
        int rows = 0;
        // One row holds the pixel, the kind, four means and the median. The loop also ends at a
        // row that does not parse, so the row count after it is what catches a short or broken
        // file.
        while (in >> x >> y >> kind >> m[0] >> m[1] >> m[2] >> m[3] >> median) {
            ++rows;
            for (int k = 0; k < 5; ++k) {
                // The pen overwrites the pixel it has just computed from, so each of the five runs
                // starts from the original values. With a shared image the second result would
                // already depend on the first.
                auto image = helpertest::MakeImage(w, h, 1, values);
                CPrcPenView pen;
                // Runs 0 to 3 use pen type 2, the mean, with one weight each. Run 4 uses type 3,
                // the median, which has no weight.
                pen.SetPenType(k < 4 ? 2 : 3);
                pen.SetMeanR(kind);
                pen.SetMedianR(kind);
                if (k < 4) pen.SetMeanStrong(weights[k]);
                pen.SetPixel(nullptr, image.get(), {x, y});
                const double want = k < 4 ? m[k] : median;
                // The tolerance grows with the expected value: about 0.09 at 900, but still 0.0001
                // at 0, where a purely relative bound would demand equality.
                EXPECT_NEAR(image->GetPixelGrayRaw(x, y, 0), want, 1e-4 * (1.0 + std::fabs(want)))
                    << "pixel " << x << "," << y << " kind " << kind << (k < 4 ? " mean" : " median");
            }
        }
        // Three kinds for every pixel: the 7 by 6 image must give 126 rows.
        EXPECT_EQ(rows, 3 * w * h);
    }
}

TEST(Drawing, PenUndoIsAnExchange) {
    const auto values = helpertest::RandomValues(5 * 4, 21);
    auto image = helpertest::MakeImage(5, 4, 1, values);
    CPrcPenView pen;
    pen.SetColor(255.f, 0.f, 0.f, 0);
    pen.SetColor(0.f, 0.f, 0.f, 1);
    // A pen that has painted nothing has no records, so there is nothing to undo.
    EXPECT_FALSE(pen.EnableUndo());
    pen.SetPixel(nullptr, image.get(), {1, 1});
    pen.SetPenType(1);
    pen.SetPixel(nullptr, image.get(), {1, 1});  // the same pixel again: one record
    pen.SetPixel(nullptr, image.get(), {2, 1});
    // Without the bounds check, (9, 1) in a row of 5 would be index 14, which is pixel (4, 2). The
    // full comparison after the first Undo would reveal such a stray write.
    pen.SetPixel(nullptr, image.get(), {9, 1});   // outside the image: nothing
    pen.SetPixel(nullptr, image.get(), {-1, 0});  // outside the image: nothing
    ASSERT_TRUE(pen.EnableUndo());
    ASSERT_EQ(pen.GetUndoList().size(), 2u);
    // Pixel (1, 1) is index 1 * 5 + 1 = 6. The record must hold the value from before the first
    // stroke, not the 255 that the second stroke found there.
    EXPECT_FLOAT_EQ(pen.GetUndoList()[0].old[0], values[6]);
    const auto painted = Draw(*image);
    // The painted values are read before the first Undo, because they are what the second one has
    // to bring back.
    std::vector<float> strokes{image->GetPixelGrayRaw(1, 1, 0), image->GetPixelGrayRaw(2, 1, 0)};

    // Undo swaps the stored values with those in the image. The records then hold the strokes, so
    // a second call works as a redo.
    pen.Undo(image.get());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(image->GetPixelGrayRaw(i % 5, i / 5, 0), values[std::size_t(i)]) << i;
    pen.Undo(image.get());
    EXPECT_EQ(image->GetPixelGrayRaw(1, 1, 0), strokes[0]);
    EXPECT_EQ(image->GetPixelGrayRaw(2, 1, 0), strokes[1]);
    // InitUndo forgets the records without touching the image, so the strokes that the second Undo
    // put back become permanent.
    pen.InitUndo();
    EXPECT_FALSE(pen.EnableUndo());
}

TEST(Drawing, WritesStayInTheViewsSelection) {
    FakeView view(7, 6, 1);
    view.hasSelection = true;
    // On the 7 by 6 image this selection comes down to columns 2 to 4 and rows 0 to 2, since its
    // top of -3 is raised to 0.
    view.selection = CRect{2, -3, 5, 3};  // the view may answer beyond the image: clamped
    FakeDoc doc;
    doc.views.push_back(&view);
    auto image = helpertest::MakeImage(7, 6, 1, {});

    CRect rect;
    CPrcDrawing::GetDrawingRect(&doc, image.get(), &rect);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom), std::make_tuple(2, 0, 5, 3));
    // Without a document there is no selection to ask for, and the drawing area is the whole
    // image.
    CPrcDrawing::GetDrawingRect(nullptr, image.get(), &rect);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom), std::make_tuple(0, 0, 7, 6));

    CPrcShape shape;
    shape.SetColor(255.f, 0.f, 0.f, 0);
    shape.Rectangle(&doc, image.get(), 1, 1, 5, 4);
    // Clipping removes pixels of the outline and does not draw a new one along the selection. The
    // left edge in column 1 and the bottom edge in row 3 are lost, which leaves the top edge in
    // columns 2 to 4 and one pixel of the right edge in row 2.
    EXPECT_EQ(Show(Draw(*image)), Show({".......", "..###..", "....#..", ".......", ".......", "......."}));

    CPrcPenView pen;
    pen.SetColor(255.f, 0.f, 0.f, 0);
    pen.SetPixel(&doc, image.get(), {0, 5});  // recorded, not painted
    EXPECT_EQ(image->GetPixelGrayRaw(0, 5, 0), 0.f);
    // A pixel inside the image but outside the selection still makes an undo record, unlike one
    // outside the image, which makes none.
    EXPECT_TRUE(pen.EnableUndo());
    pen.SetPixel(&doc, image.get(), {3, 2});
    EXPECT_EQ(image->GetPixelGrayRaw(3, 2, 0), 255.f);
}

// The settings objects write themselves to the registry when they are destroyed. Both keys are
// therefore removed before each test, or values stored by an earlier one would be loaded in place
// of the defaults.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        (void)CRegistry::RemoveRegKey("PrcPen");
        (void)CRegistry::RemoveRegKey("PrcMatching");
    }
};

// Answers each dialog with a result and, for OK, new values.
class ScriptedHost : public lumivex::HelperDialogHost {
public:
    // The host registers itself for the whole program and the destructor takes it out again, so a
    // test can only have one at a time and it answers just within its scope.
    ScriptedHost() { lumivex::SetHelperDialogHost(this); }
    ~ScriptedHost() override { lumivex::SetHelperDialogHost(nullptr); }
    // 1 stands for OK. With any other result the caller's values are left as they were.
    std::int64_t result = 1;
    lumivex::MatchingDialogValues matchingIn, matchingOut;
    lumivex::PenDialogValues penIn, penOut;
    std::int64_t Matching(lumivex::MatchingDialogValues& v) override {
        // The incoming values are copied before they may be overwritten, so a test can check what
        // the dialog was opened with.
        matchingIn = v;
        if (result == 1) v = matchingOut;
        return result;
    }
    std::int64_t SetPen(lumivex::PenDialogValues& v) override {
        penIn = v;
        if (result == 1) v = penOut;
        return result;
    }
};

TEST_F(Settings, PenSettingsThroughTheDialog) {
    {
        // The inner block ends the pen's life before the second one is constructed below, since
        // only the destructor stores the settings.
        CPrcPen pen;
        EXPECT_EQ(pen.GetPenType(), 0);
        EXPECT_EQ(pen.GetMeanStrong(), 1.0);
        EXPECT_EQ(pen.GetMeanR(), 0.0);
        EXPECT_EQ(pen.GetMedianR(), 0.0);
        EXPECT_EQ(pen.Dialog(), 0);  // no dialog face
        ScriptedHost host;
        // The order is mean strength, pen type, mean R, median R, as the getters confirm below.
        // All four differ from the defaults, so a value that was not taken over is noticed.
        host.penOut = {1.5, 3, 1, 2};
        host.result = 2;
        EXPECT_EQ(pen.Dialog(), 2);
        EXPECT_EQ(pen.GetPenType(), 0);
        host.result = 1;
        EXPECT_EQ(pen.Dialog(), 1);
        // The dialog opens with the pen's current values. The 0 also shows that the type 3 offered
        // with result 2 was not kept.
        EXPECT_EQ(host.penIn.penType, 0);
        EXPECT_EQ(pen.GetPenType(), 3);
        EXPECT_EQ(pen.GetMeanStrong(), 1.5);
        EXPECT_EQ(pen.GetMedianR(), 2.0);
    }
    CPrcPen again;  // the destructor stored them
    EXPECT_EQ(again.GetPenType(), 3);
    EXPECT_EQ(again.GetMeanR(), 1.0);
}

TEST_F(Settings, MatchingSettingsAndSearches) {
    {
        CPrcMatching m;
        EXPECT_EQ(m.GetGap(), 10);
        EXPECT_EQ(m.IsSubPixel(), 1);
        // The image is the reference moved by (3, -2): image(x, y) =
        // reference(x - 3, y + 2), so the search reports (3, -2).
        const int w = 24, h = 20;
        std::vector<float> ref(std::size_t(w) * h), moved(ref.size());
        // The pattern varies along both axes, so a wrong shift in x or in y changes the match.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ref[std::size_t(y * w + x)] = float(100 + 40 * std::sin(x * 0.4) * std::cos(y * 0.3));
        // Rows and columns wrap around. Adding h and w first keeps the left side of % from going
        // negative: for x = 0 the source column is (0 - 3 + 24) % 24 = 21.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                moved[std::size_t(y * w + x)] = ref[std::size_t(((y + 2 + h) % h) * w + (x - 3 + w) % w)];
        auto image = helpertest::MakeImage(w, h, 1, moved), reference = helpertest::MakeImage(w, h, 1, ref);
        // x and y go in as the starting position and come back as the shift found.
        double x = 0.0, y = 0.0;
        ASSERT_EQ(m.Calc(image.get(), reference.get(), &x, &y, 0), 1);
        EXPECT_NEAR(x, 3.0, 1e-9);
        EXPECT_NEAR(y, -2.0, 1e-9);
        // A start so far away that no shift overlaps: nothing found, the
        // position kept.
        x = 1000.25, y = -2.0;
        EXPECT_EQ(m.Calc(image.get(), reference.get(), &x, &y, 0), 0);
        // The fraction in 1000.25 makes the check strict: a position that was rounded or reset on
        // failure would not compare equal.
        EXPECT_EQ(x, 1000.25);
        EXPECT_EQ(y, -2.0);
        ScriptedHost host;
        host.result = 2;
        host.matchingOut = {99, 0};
        EXPECT_EQ(m.Dialog(), 2);
        EXPECT_EQ(m.GetGap(), 10);
        host.result = 1;
        EXPECT_EQ(m.Dialog(), 1);
        // The second dialog still opens with gap 10, so the 99 refused before left no trace.
        EXPECT_EQ(host.matchingIn.gap, 10);
        EXPECT_EQ(m.GetGap(), 99);
        EXPECT_EQ(m.IsSubPixel(), 0);
    }
    CPrcMatching again;
    EXPECT_EQ(again.GetGap(), 99);
    EXPECT_EQ(again.IsSubPixel(), 0);
}

}  // namespace
