// The channel selector without painting: labels, rows and channels as
// tables over image kinds and masks, the layout of the rows and mask boxes,
// hit tests and clicks, and the state taken from a document.
#include "DocTestSupport.h"

#include "lumivex/ChannelSelectorLayout.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

SelectorState State(int kind, bool mask, bool selectable = true) {
    SelectorState s;
    s.valid = true;
    s.imageKind = kind;
    s.hasMask = mask;
    s.selectable = selectable;
    return s;
}

TEST(ChannelSelector, LabelsRowsAndChannels) {
    const char* labels[5][4] = {{"RGB", "モノクロ", "ベイヤー配列", "ハニカム配列"},
                                {"R", "マスク", "マスク", "マスク"},
                                {"G", "", "", ""},
                                {"B", "", "", ""},
                                {"マスク", "", "", ""}};
    for (int row = 0; row < 5; ++row)
        for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(SelectorRowLabel(row, kind), labels[row][kind]) << row << kind;
    EXPECT_EQ(SelectorRowLabel(5, 0), "");

    struct Case {
        int kind;
        bool mask;
        int visible;
        int channels[5];  // of rows 0 to 4
        int rows[5];      // of channels 0, 1, 2, 3, -1
    };
    const Case cases[] = {
        {kSelectorColour, false, 4, {0, 1, 2, 3, 0}, {0, 1, 2, 3, 0}},
        {kSelectorColour, true, 5, {0, 1, 2, 3, -1}, {0, 1, 2, 3, 4}},
        {kSelectorMono, false, 1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {kSelectorMono, true, 2, {0, -1, 0, 0, 0}, {0, 0, 0, 0, 1}},
        {kSelectorBayer, true, 2, {0, -1, 0, 0, 0}, {0, 0, 0, 0, 1}},
    };
    const int channels[] = {0, 1, 2, 3, -1};
    for (const Case& c : cases) {
        const SelectorState s = State(c.kind, c.mask);
        EXPECT_EQ(SelectorVisibleRows(s), c.visible) << c.kind << c.mask;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(SelectorRowToChannel(i, s), c.channels[i]) << c.kind << c.mask << i;
            EXPECT_EQ(SelectorChannelToRow(channels[i], s), c.rows[i]) << c.kind << c.mask << i;
        }
    }
    EXPECT_EQ(SelectorImageKind(true, true, 3), kSelectorBayer);
    EXPECT_EQ(SelectorImageKind(false, true, 1), kSelectorHoneycomb);
    EXPECT_EQ(SelectorImageKind(false, false, 2), kSelectorMono);
    EXPECT_EQ(SelectorImageKind(false, false, 3), kSelectorColour);
    EXPECT_TRUE(SelectorIsDim(State(kSelectorColour, false, false)));
    EXPECT_FALSE(SelectorIsDim(State(kSelectorColour, false, true)));
    EXPECT_FALSE(SelectorIsDim(State(kSelectorMono, true, false)));
}

TEST(ChannelSelector, LayoutOfWholeRowsAndTheMaskBoxes) {
    // 99 pixels: rows of 20 sharing their borders cover 96.
    const SelectorLayout l = LayOutSelector({0, 0, 120, 99}, 12, 24, 24, 2, 5);
    EXPECT_EQ(l.rowHeight, 20);
    EXPECT_EQ(l.heightAdjust, -3);
    EXPECT_EQ(l.client, (Rect{0, 0, 120, 96}));
    EXPECT_EQ(l.rows[0].displayBox, (Rect{0, 0, 21, 20}));
    EXPECT_EQ(l.rows[0].labelArea, (Rect{21, 0, 120, 20}));
    EXPECT_EQ(l.rows[0].text, (Rect{25, 2, 118, 18}));  // inset by 99 / 20
    EXPECT_EQ(l.rows[4].displayBox, (Rect{0, 76, 21, 96}));
    EXPECT_EQ(l.rows[0].reverseText, (Rect{91, 4, 115, 16}));
    EXPECT_EQ(l.rows[0].reverseBox, (Rect{77, 4, 89, 16}));
    EXPECT_EQ(l.rows[0].useText, (Rect{48, 4, 72, 16}));
    EXPECT_EQ(l.rows[0].useBox, (Rect{34, 4, 46, 16}));
    // A height that rows fill exactly keeps it.
    EXPECT_EQ(LayOutSelector({0, 0, 120, 96}, 12, 24, 24, 2, 5).heightAdjust, 0);
}

TEST(ChannelSelector, HitsAndClicks) {
    const SelectorLayout l = LayOutSelector({0, 0, 120, 99}, 12, 24, 24, 2, 5);
    const auto click = [&](const SelectorState& s, Point p) { return SelectorClick(SelectorHitTest(l, s, p), s); };
    // A mono image with a mask: the mask's box shows the mask, its label
    // does nothing.
    SelectorState mono = State(kSelectorMono, true);
    SelectorAction a = click(mono, {5, 30});
    EXPECT_EQ(a.kind, SelectorAction::ShowChannel);
    EXPECT_EQ(a.value, -1);
    EXPECT_EQ(click(mono, {60, 30}).kind, SelectorAction::Nothing);
    EXPECT_EQ(click(mono, {5, 50}).kind, SelectorAction::Nothing);  // a hidden row
    mono.showChannel = -1;
    EXPECT_EQ(click(mono, {5, 30}).kind, SelectorAction::Nothing);  // already shown
    // The mask row's boxes toggle its flags; the boxes of other rows are
    // plain label area.
    EXPECT_EQ(SelectorHitTest(l, mono, {40, 28}).kind, SelectorHit::UseBox);
    a = click(mono, {80, 28});
    EXPECT_EQ(a.kind, SelectorAction::ToggleMask);
    EXPECT_EQ(a.value, kPaletteMaskReverse);
    EXPECT_EQ(click(mono, {40, 8}).kind, SelectorAction::Nothing);  // row 0's label: channel 0 already

    // A colour image: the label areas choose the palette channel while it
    // is selectable, and hit nothing while not.
    SelectorState colour = State(kSelectorColour, true);
    a = click(colour, {60, 45});
    EXPECT_EQ(a.kind, SelectorAction::PaletteChannel);
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(click(colour, {30, 85}).kind, SelectorAction::Nothing);  // the mask row
    EXPECT_EQ(SelectorHitTest(l, colour, {40, 85}).kind, SelectorHit::UseBox);
    colour.selectable = false;
    EXPECT_EQ(SelectorHitTest(l, colour, {60, 45}).kind, SelectorHit::None);
    a = click(colour, {5, 62});
    EXPECT_EQ(a.kind, SelectorAction::ShowChannel);
    EXPECT_EQ(a.value, 3);
}

class ChannelSelectorDocument : public doctest::DocFixture {};

TEST_F(ChannelSelectorDocument, TheStateComesFromTheDocument) {
    SelectorState s;
    SelectorTakeDocument(s, nullptr);
    EXPECT_FALSE(s.valid);
    auto doc = list.OpenDocumentFile(Root("sel.fits").string());
    ASSERT_TRUE(doc);
    doc->m_nShownChannel = 0;
    doc->m_nPaletteChannel = 2;
    SelectorTakeDocument(s, doc.get());
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.imageKind, kSelectorMono);
    EXPECT_FALSE(s.hasMask);
    EXPECT_EQ(s.paletteChannel, 2);
    EXPECT_FALSE(s.flowEditing);
    s.selectable = false;
    SelectorTakeDocument(s, doc.get());
    EXPECT_EQ(s.paletteChannel, 0);
    doc->m_pImage->SetBayerImage(true);
    SelectorTakeDocument(s, doc.get());
    EXPECT_EQ(s.imageKind, kSelectorBayer);
}

}  // namespace
