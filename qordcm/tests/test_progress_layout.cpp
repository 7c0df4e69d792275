// The progress dialog's layout rules and the monitor a window opens on.
#include "qordcm/ProgressLayout.h"

#include <gtest/gtest.h>

namespace {

using lumivex::ProgressLayout;
using lumivex::Rect;

// The second argument of Arrange is a set of bits: 1 keeps control 1010, while 6 keeps 1012, 1006
// and 1009. Expected moves are computed from the template's own positions, so the test holds for
// whatever sizes Template yields.
TEST(ProgressLayout, CompactsWhatIsHidden) {
    const auto t = ProgressLayout::Template(6, 13);
    const auto shift = [&](int id, const ProgressLayout::Result& r) {
        return std::pair{r.controls.at(id).left - t.controls.at(id).left,
                         r.controls.at(id).top - t.controls.at(id).top};
    };
    const int dx = t.controls.at(ProgressLayout::kDrawArea).left - t.controls.at(ProgressLayout::kMessage).left;
    const int row = t.controls.at(ProgressLayout::kFileLabel).top - t.controls.at(ProgressLayout::kTotalLabel).top;
    const int nameRow = t.controls.at(ProgressLayout::kFileName).top - t.controls.at(ProgressLayout::kFileLabel).top;

    const auto none = ProgressLayout::Arrange(t, 0);
    EXPECT_EQ(none.hidden, (std::set<int>{1010, 1012, 1006, 1009}));
    EXPECT_EQ(shift(ProgressLayout::kMessage, none), (std::pair{dx, 0}));
    EXPECT_EQ(shift(ProgressLayout::kFileBar, none), (std::pair{dx, -row}));
    // Each row taken out lifts what stands below it: the file bar lies under one removed row, the
    // cancel button under two, and the client height shrinks by the same two.
    EXPECT_EQ(shift(ProgressLayout::kCancel, none), (std::pair{dx, -row - nameRow}));
    EXPECT_EQ(none.client.cx, t.client.cx + dx);
    EXPECT_EQ(none.client.cy, t.client.cy - row - nameRow);

    const auto all = ProgressLayout::Arrange(t, 6);
    EXPECT_EQ(all.hidden, (std::set<int>{1010}));
    EXPECT_EQ(shift(ProgressLayout::kCancel, all), (std::pair{dx, 0}));

    // Hiding does not close the gap here: with 1010 kept, the three other controls vanish but
    // nothing moves or shrinks.
    const auto kept = ProgressLayout::Arrange(t, 1);
    EXPECT_EQ(kept.hidden, (std::set<int>{1012, 1006, 1009}));
    EXPECT_EQ(kept.controls, t.controls);
    EXPECT_EQ(kept.client, t.client);
}

// The centring is on the monitor, not on the parent window. A 200 x 100 window on the second
// screen, whose centre is (1500, 400), opens at (1400, 350), although the parent's centre is
// (1400, 250).
TEST(ProgressLayout, NearestScreen) {
    const std::vector<Rect> screens{{0, 0, 1000, 800}, {1000, 0, 2000, 800}};
    EXPECT_EQ(lumivex::NearestScreen({900, 0, 1300, 100}, screens), 1) << "the larger overlap wins";
    EXPECT_EQ(lumivex::NearestScreen({-500, 100, -100, 200}, screens), 0) << "off every screen: the closest";
    EXPECT_EQ(lumivex::NearestScreen({2500, 900, 2600, 950}, screens), 1);
    // With no screens there is no index to return, so callers must handle -1.
    EXPECT_EQ(lumivex::NearestScreen({0, 0, 1, 1}, {}), -1);
    // A position saved on a monitor that is gone opens centred on the
    // parent's monitor; one on a monitor stays.
    EXPECT_EQ(lumivex::KeepOnParentScreen({3000, 100, 3200, 200}, {1200, 100, 1600, 400}, screens),
              (Rect{1400, 350, 1600, 450}));
    EXPECT_EQ(lumivex::KeepOnParentScreen({1100, 100, 1300, 200}, {1200, 100, 1600, 400}, screens),
              (Rect{1100, 100, 1300, 200}));
    EXPECT_EQ(lumivex::KeepOnParentScreen({100, 100, 300, 200}, {1200, 100, 1600, 400}, screens),
              (Rect{1400, 350, 1600, 450}))
        << "on another monitor than the parent's";
}

}  // namespace
