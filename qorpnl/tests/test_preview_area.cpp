// The preview block scheduler: its grid and hand-out order against a small
// Python reference, the type read from the settings, and the calls it
// refuses.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "qorpnl/PreviewArea.h"
#include "qorreg/Registry.h"

using lumivex::pnl::BlockRect;
using lumivex::pnl::CPreviewArea;
using lumivex::pnl::PointD;

namespace {

// Runs the preview scheduler to its end for a set of images and views and compares the full
// record, as text, with what a Python script prints for the same numbers. The record holds the
// grid on its first line and then one line per block in hand-out order, so a wrong size, order,
// flag or percentage shows as a text difference. Two further tests cover the type taken from the
// settings and the calls that must return false.
struct Case {
    int type, width, height;
    double x0, y0, x1, y1;
    bool preferred;
    double px, py;
};

// Asks for blocks until the scheduler has none left and returns the record. It leaves the blocks
// marked as done, so the area has to be reset before it can be used for a second run.
std::string HandOut(CPreviewArea& area, const Case& c) {
    std::ostringstream out;
    // The classic locale writes 1200 without a thousands separator, as the Python output has it.
    out.imbue(std::locale::classic());
    out << area.GetCols() << ' ' << area.GetRows() << ' ' << area.GetBlockWidth() << ' ' << area.GetBlockHeight()
        << '\n';
    const PointD pref{c.px, c.py};
    BlockRect block;
    std::uint8_t* status = nullptr;
    std::uint32_t flags = 0;
    // Starts at a value that would stand out in the record if the call did not fill it in.
    int percent = -1;
    // The bound ends the loop if the scheduler never runs out of blocks; the overlong record then
    // fails the comparison.
    for (int guard = 0; guard < 100000; ++guard) {
        // On success status points to the state of the block just handed out. Writing 1 through it
        // at the end of the loop body marks the block as done, so that the next call moves on to
        // another.
        if (!area.GetPreviewRect({c.x0, c.y0}, {c.x1, c.y1}, &block, &status, c.preferred ? &pref : nullptr, &flags,
                                 &percent))
            break;
        out << block.left << ' ' << block.top << ' ' << block.right << ' ' << block.bottom << ' ' << flags << ' '
            << percent << '\n';
        *status = 1;
    }
    return out.str();
}

}  // namespace

TEST(PreviewArea, GridAndOrderMatchTheReference) {
    // Along each side a block is at most 500: 500 pixels make one block and 501 make two. For 1200
    // x 700 that gives 3 columns and 2 rows. In the band case 14 bands of 47 cover 658 of the 700
    // lines, and the last one has the remaining 42.
    const Case cases[] = {
        {0, 1200, 700, 0, 0, 1200, 700, false, 0, 0},         // 3 x 2 blocks of 400 x 350
        {0, 1200, 700, 450, 380, 1100, 690, true, 900, 500},  // preferred inside the view
        {0, 1200, 700, 450, 380, 1100, 690, true, 10, 10},    // preferred outside the view
        {0, 501, 500, 0, 0, 100, 100, false, 0, 0},           // two columns 251 wide, the last clipped
        {0, 500, 500, 0, 0, 500, 500, false, 0, 0},           // one block
        {0, 2600, 1733, 800, 600, 1900, 1200, true, 1000, 700},
        {1, 1200, 700, 0, 300, 1200, 500, true, 10, 400},  // 15 bands of 47 lines
        {1, 640, 10, 0, 0, 640, 10, false, 0, 0},          // one band of 10 lines
        {2, 640, 480, 0, 0, 640, 480, true, 5, 5},
        {0, 3000, 2000, -50, -50, 5000, 5000, false, 0, 0},  // view beyond the image
    };
    for (const Case& c : cases) {
        CPreviewArea area;
        // Has to come before CalcPreviewArea, since the type decides whether the grid is made of
        // blocks, bands or one area.
        area.SetPreviewType(CPreviewArea::ePREVIEWTYPE(c.type));
        ASSERT_TRUE(area.CalcPreviewArea(c.width, c.height));
        const std::string got = HandOut(area, c);
        // Coordinates are passed as whole numbers; the cases use no fractions, so the cast loses
        // nothing.
        std::vector<std::string> argv = {LUMIVEX_PYTHON,
                                         PNL_TEST_DIR "/preview_reference.py",
                                         std::to_string(c.type),
                                         std::to_string(c.width),
                                         std::to_string(c.height),
                                         std::to_string(int(c.x0)),
                                         std::to_string(int(c.y0)),
                                         std::to_string(int(c.x1)),
                                         std::to_string(int(c.y1))};
        // The preferred point is passed as two extra arguments, or not at all, matching the null
        // pointer in HandOut.
        if (c.preferred) argv.insert(argv.end(), {std::to_string(int(c.px)), std::to_string(int(c.py))});
        const auto ref = lumivex::test::RunChild(argv);
        ASSERT_EQ(ref.exit_code, 0) << ref.out;
        EXPECT_EQ(got, ref.out) << "type " << c.type << ' ' << c.width << 'x' << c.height;
        // Reset: the same order again.
        area.ResetPreviewStatus();
        // The first run marked the blocks as done; an incomplete reset would give a shorter
        // record.
        EXPECT_EQ(HandOut(area, c), ref.out);
    }
}

TEST(PreviewArea, TypeFromTheSettings) {
    // No setting at all gives Block, whereas a text that is present but unknown or empty gives
    // Line, as the table below shows.
    EXPECT_EQ(CPreviewArea::PreviewTypeFromText(std::nullopt), CPreviewArea::Block);
    // Spaces around the word and letter case do not matter.
    const std::pair<const char*, CPreviewArea::ePREVIEWTYPE> texts[] = {
        {" all ", CPreviewArea::All}, {"BLOCK", CPreviewArea::Block}, {"line", CPreviewArea::Line},
        {"xyz", CPreviewArea::Line},  {"", CPreviewArea::Line},
    };
    for (const auto& [text, type] : texts)
        EXPECT_EQ(CPreviewArea::PreviewTypeFromText(std::string(text)), type) << text;

    CPreviewArea area;
    // Nothing is written under this section name in this test, so the read falls back to Block.
    area.ReadRegistryPreviewType("PreviewAreaTestMissing");
    EXPECT_EQ(area.GetPreviewType(), CPreviewArea::Block);
    ASSERT_EQ(CRegistry::Write("PreviewAreaTest", "PreviewType", std::string("  All")), 1);
    // Makes the grid valid first; otherwise the IsValid check after the read would prove nothing.
    ASSERT_TRUE(area.CalcPreviewArea(10, 10));
    area.ReadRegistryPreviewType("PreviewAreaTest");
    EXPECT_EQ(area.GetPreviewType(), CPreviewArea::All);
    EXPECT_FALSE(area.IsValid());  // reading resets the grid
    EXPECT_EQ(area.GetPreviewTypeString(), "All");
    // A number outside the three types gives an empty text.
    EXPECT_EQ(CPreviewArea::GetPreviewTypeString(7), "");
}

TEST(PreviewArea, RefusedCalls) {
    CPreviewArea area;
    // A new object starts as Line, not as the Block used for an absent setting.
    EXPECT_EQ(area.GetPreviewType(), CPreviewArea::Line);
    EXPECT_FALSE(area.CalcPreviewArea(0, 10));
    EXPECT_FALSE(area.IsValid());
    BlockRect block;
    std::uint8_t* status = nullptr;
    // Refused because the failed calculation left no grid.
    EXPECT_FALSE(area.GetPreviewRect({0, 0}, {10, 10}, &block, &status, nullptr, nullptr, nullptr));
    ASSERT_TRUE(area.CalcPreviewArea(100, 100));
    EXPECT_FALSE(area.GetPreviewRect({10, 0}, {10, 10}, &block, &status, nullptr, nullptr, nullptr));  // empty view
    // The block and the status pointer are both required outputs.
    EXPECT_FALSE(area.GetPreviewRect({0, 0}, {10, 10}, nullptr, &status, nullptr, nullptr, nullptr));
    EXPECT_FALSE(area.GetPreviewRect({0, 0}, {10, 10}, &block, nullptr, nullptr, nullptr, nullptr));
    // The same view with both outputs succeeds, so the refusals above were due to their arguments;
    // the preferred point, flags and percentage may be null.
    EXPECT_TRUE(area.GetPreviewRect({0, 0}, {10, 10}, &block, &status, nullptr, nullptr, nullptr));
}
