// The custom controls' models: the min/max slider, the direction pad with
// its repeat on a hand-driven clock, and the arrangement box.
#include "qorcst/CustomControls.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// A slider laid out in a client rectangle whose track is exactly `track`
// pixels wide (track = client inset by the thumb width, plus one).
MinMaxSliderModel SliderWithTrack(int track, int height = 30) {
    MinMaxSliderModel m;
    m.Reset({0, 0, track + 2 * 12 - 1, height});
    return m;
}

Point ThumbCentre(const MinMaxSliderModel& m, int thumb) {
    const Rect& r = m.ThumbRect(thumb);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

TEST(MinMaxSlider, ConversionsTruncateBothWays) {
    MinMaxSliderModel m = SliderWithTrack(256);
    ASSERT_EQ(m.Track().right - m.Track().left, 256);
    ASSERT_TRUE(m.SetRange(0, 255));
    const int left = m.Track().left;
    // 256 / 255 * 128 = 128.50 -> 128; 255 / 256 * 128 = 127.5 -> 127.
    EXPECT_EQ(m.XOfValue(128), left + 128);
    EXPECT_EQ(m.ValueOfX(left + 128), 127);
    EXPECT_EQ(m.XOfValue(0), left);
    EXPECT_EQ(m.XOfValue(255), left + 256);
    // Truncation toward zero left of the track, too.
    EXPECT_EQ(m.ValueOfX(left - 1), 0);
    m.SetPos(1, 128);
    EXPECT_EQ(m.ThumbX(1), left + 128);
    EXPECT_EQ(m.ThumbRect(1), (Rect{left + 122, -1, left + 134, 10}));
    EXPECT_EQ(m.ThumbRect(3).top, -1 + 11);
}

TEST(MinMaxSlider, InitialLayoutAndScaleStrip) {
    MinMaxSliderModel m;
    m.Reset({0, 0, 200, 40});
    EXPECT_EQ(m.GetPos(1), 0);
    EXPECT_EQ(m.GetPos(2), 100);
    EXPECT_EQ(m.GetPos(3), 50);
    EXPECT_DOUBLE_EQ(m.GetPos4(), 0.5);
    EXPECT_TRUE(m.IsShown(1) && m.IsShown(2));
    EXPECT_FALSE(m.IsShown(3) || m.IsShown(4));
    EXPECT_EQ(m.Track(), (Rect{12, 0, 189, 40}));
    m.ShowScale(true);
    EXPECT_EQ(m.Track().top, 11);
    EXPECT_EQ(m.ThumbRect(1).top, 10);
    EXPECT_EQ(m.ScaleRect(), (Rect{12, 0, 188, 11}));
    // Ticks: n = 100 / 10 = 10; enabled from i = 1, disabled from i = 0.
    const std::vector<int> ticks = m.TickColumns(1);
    ASSERT_EQ(ticks.size(), 9u);
    EXPECT_EQ(ticks[0], 12 + 176 / 10);
    EXPECT_EQ(ticks[8], 12 + 9 * 176 / 10);
    EXPECT_EQ(m.TickColumns(0).size(), 10u);
    m.SetScale(0);
    EXPECT_TRUE(m.TickColumns(0).empty());  // no division by zero
    m.SetScale(300);
    EXPECT_TRUE(m.TickColumns(0).empty());
}

TEST(MinMaxSlider, RangeRefusalChangesNothing) {
    MinMaxSliderModel m = SliderWithTrack(100);
    ASSERT_TRUE(m.SetRange(10, 20));
    const int x1 = m.ThumbX(1);
    for (auto [lo, hi] : {std::pair{5, 5}, std::pair{7, 3}}) {
        EXPECT_FALSE(m.SetRange(lo, hi));
        EXPECT_EQ(m.RangeMin(), 10);
        EXPECT_EQ(m.RangeMax(), 20);
    }
    // A new range leaves the thumbs where they were until set again.
    EXPECT_TRUE(m.SetRange(0, 1000));
    EXPECT_EQ(m.ThumbX(1), x1);
    EXPECT_EQ(m.SetPos(1, 500), 0);
    EXPECT_EQ(m.ThumbX(1), m.Track().left + 50);
}

TEST(MinMaxSlider, PressMoveReleaseSequence) {
    MinMaxSliderModel m = SliderWithTrack(200);
    ASSERT_TRUE(m.SetRange(0, 200));
    m.SetPos(1, 20);
    m.SetPos(2, 180);
    const int left = m.Track().left;
    const Point p = ThumbCentre(m, 1);

    auto a = m.Press(p);
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage1, 20, kSliderPressed}));
    EXPECT_EQ(a.reports[0].WParam(), (2u << 16) | 20u);
    EXPECT_TRUE(m.Captured() && m.Dragging(1));

    a = m.Move({left + 60, p.y});
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage1, 60, kSliderMoved}));
    EXPECT_EQ(m.GetPos(1), 60);
    // Left of the track the column is held at the track's edge.
    a = m.Move({left - 5, p.y});
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0].value, 0);

    a = m.Release({left + 70, p.y});
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage1, 70, kSliderReleased}));
    EXPECT_FALSE(m.Captured() || m.Dragging(1));
    // Without a capture moves are ignored.
    EXPECT_TRUE(m.Move({left + 90, p.y}).reports.empty());

    // Each thumb reports with its own message; a hidden thumb is not hit.
    m.Show(3, true);
    m.SetPos(3, 100);
    a = m.Press(ThumbCentre(m, 3));
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0].message, kSliderMessage3);
    m.Release({-100, -100});  // outside the track: no report, drag ends
    EXPECT_FALSE(m.Dragging(3));
    m.Show(3, false);
    EXPECT_TRUE(m.Press(ThumbCentre(m, 3)).reports.empty());
}

TEST(MinMaxSlider, ThumbsStopAtEachOtherWithoutReports) {
    MinMaxSliderModel m = SliderWithTrack(200);
    ASSERT_TRUE(m.SetRange(0, 200));
    m.SetPos(1, 50);
    m.SetPos(2, 100);
    const int left = m.Track().left;
    const Point p = ThumbCentre(m, 1);
    m.Press(p);
    int last = m.GetPos(1);
    int sent = 0;
    for (int x = left + 50; x <= left + 120; ++x) {
        const auto a = m.Move({x, p.y});
        sent += static_cast<int>(a.reports.size());
        if (!a.reports.empty()) last = a.reports.back().value;
    }
    // Rectangles 12 wide touch when the columns are 12 apart; columns past
    // the maximum thumb do not let the minimum jump over it either.
    EXPECT_EQ(last, 88);
    EXPECT_EQ(m.GetPos(1), 88);
    EXPECT_EQ(m.ThumbRect(1).right, m.ThumbRect(2).left);
    EXPECT_EQ(sent, 39);
    // Releasing on the other thumb keeps the position and still ends the drag.
    const auto a = m.Release({left + 100, p.y});
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage1, 88, kSliderReleased}));
    // Leaving the grown track rectangle ends the drag.
    m.Press(ThumbCentre(m, 2));
    const auto away = m.Move({left + 100, 200});
    EXPECT_TRUE(away.releaseCapture && away.reports.empty());
    EXPECT_FALSE(m.Captured() || m.Dragging(2));
}

TEST(MinMaxSlider, FourthThumbKeepsItsFraction) {
    MinMaxSliderModel m = SliderWithTrack(200);
    ASSERT_TRUE(m.SetRange(0, 200));
    m.SetPos(1, 0);
    m.SetPos(2, 200);
    m.Show(4, true);
    EXPECT_DOUBLE_EQ(m.SetPos4(0.25), 0.5);
    EXPECT_EQ(m.CalcPos4(), 50);
    const int left = m.Track().left;
    EXPECT_EQ(m.ThumbX(4), left + 50);

    // Thumb 2 moves left: thumb 4 follows by the rectangles' fraction.
    m.Press(ThumbCentre(m, 2));
    m.Move({left + 100, ThumbCentre(m, 2).y});
    m.Release({left + 100, ThumbCentre(m, 2).y});
    EXPECT_EQ(m.GetPos(2), 100);
    EXPECT_DOUBLE_EQ(m.GetPos4(), 0.25);
    EXPECT_EQ(m.CalcPos4(), 25);
    EXPECT_EQ(m.ThumbRect(4).left,
              static_cast<int>((m.ThumbRect(2).left - m.ThumbRect(1).left) * 0.25 + m.ThumbRect(1).left));

    // Dragging thumb 4 sets the fraction; it sends nothing on release.
    const Point p4{left + 25, m.ThumbRect(4).top + 2};
    auto a = m.Press(p4);
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage4, 25, kSliderPressed}));
    a = m.Move({left + 40, p4.y});
    ASSERT_EQ(a.reports.size(), 1u);
    EXPECT_EQ(a.reports[0], (ControlReport{kSliderMessage4, 40, kSliderMoved}));
    EXPECT_DOUBLE_EQ(m.GetPos4(), 0.4);
    // Onto thumb 2: refused, nothing changes.
    a = m.Move({left + 95, p4.y});
    EXPECT_TRUE(a.reports.empty());
    EXPECT_DOUBLE_EQ(m.GetPos4(), 0.4);
    EXPECT_TRUE(m.Release({left + 40, p4.y}).reports.empty());
}

TEST(DirectionPad, ZonesNearEachEdge) {
    const Rect pad{0, 0, 35, 35};
    struct Case {
        Point p;
        int dir;
    };
    for (const Case& c : {Case{{17, 1}, kDirUp}, Case{{33, 17}, kDirRight}, Case{{17, 33}, kDirDown},
                          Case{{1, 17}, kDirLeft}, Case{{2, 1}, kDirUp}, Case{{1, 33}, kDirLeft},
                          Case{{34, 34}, kDirDown}, Case{{35, 17}, kDirNone}, Case{{-1, 0}, kDirNone}})
        EXPECT_EQ(DirectionAt(pad, c.p), c.dir) << c.p.x << "," << c.p.y;
    EXPECT_EQ(DirectionAt({0, 0, 0, 0}, {0, 0}), kDirNone);
    const auto zones = DirectionZones({0, 0, 35, 35});
    EXPECT_EQ(zones[kDirUp][2], (Point{18, 18}));
    EXPECT_EQ(RepeatPeriodMs(500), 25);
    EXPECT_EQ(RepeatPeriodMs(10), 1);
}

namespace {

// Holds the pad for `ms` on the hand-driven clock; the number of reports.
int ReportsForHold(int ms, int direction = kDirUp) {
    DirectionButtonModel m;
    ManualTickSource clock;
    int reports = 0;
    const auto take = [&](const DirectionButtonModel::Answer& a) {
        reports += static_cast<int>(a.reports.size());
        if (a.stopTimer) clock.Stop();
    };
    const auto press = m.Press(direction);
    take(press);
    if (press.startTimer) clock.Start(RepeatPeriodMs(500), [&] { take(m.Tick()); });
    clock.Advance(ms);
    take(m.Release());
    return reports;
}

}  // namespace

TEST(DirectionPad, ReportsForShortAndLongHolds) {
    EXPECT_EQ(ReportsForHold(0), 1);
    EXPECT_EQ(ReportsForHold(174), 1);  // six ticks
    EXPECT_EQ(ReportsForHold(175), 2);  // the seventh tick reports
    EXPECT_EQ(ReportsForHold(200), 3);
    EXPECT_EQ(ReportsForHold(1000), 1 + (40 - 6));
}

TEST(DirectionPad, ZoneChangeEndsTheRepeatForGood) {
    DirectionButtonModel m;
    ManualTickSource clock;
    std::vector<ControlReport> sent;
    const auto take = [&](const DirectionButtonModel::Answer& a) {
        sent.insert(sent.end(), a.reports.begin(), a.reports.end());
        if (a.stopTimer) clock.Stop();
    };
    take(m.Press(kDirUp));
    clock.Start(25, [&] { take(m.Tick()); });
    clock.Advance(200);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (ControlReport{kDirectionMessage, kDirUp, 0}));
    EXPECT_TRUE(m.Move(kDirUp).reports.empty());
    const auto moved = m.Move(kDirLeft);
    EXPECT_TRUE(moved.stopTimer && moved.releaseCapture);
    take(moved);
    EXPECT_FALSE(m.Repeating());
    take(m.Move(kDirUp));  // back in the pressed zone: no resumption
    clock.Advance(500);
    take(m.Tick());
    EXPECT_EQ(sent.size(), 3u);
    // A press without a zone reports 0xFFFF in the low word.
    EXPECT_EQ((ControlReport{kDirectionMessage, kDirNone, 0}).WParam(), 0xFFFFu);
}

TEST(ArrangeBox, LayoutAndSelection) {
    ArrangeBoxModel m;
    m.Layout({0, 0, 49, 48});
    EXPECT_EQ(m.Cell(0), (Rect{0, 0, 16, 15}));
    EXPECT_EQ(m.Cell(8), (Rect{32, 30, 48, 45}));
    EXPECT_EQ(m.Box(), (Rect{0, 0, 48, 45}));
    EXPECT_TRUE(m.DrawsUnscaled(48));
    EXPECT_EQ(m.GetPos(), 4);
    EXPECT_EQ(m.SetPos(9), -1);
    EXPECT_EQ(m.GetPos(), 4);
    EXPECT_EQ(m.SetPos(8), 8);
    EXPECT_EQ(m.GetPos(), 8);
    EXPECT_STREQ(ArrangeCellName(8), "RightBottom");
    EXPECT_STREQ(ArrangeCellName(1), "CenterTop");

    EXPECT_FALSE(m.Press({48, 10}));  // outside the box
    EXPECT_FALSE(m.Captured());
    EXPECT_TRUE(m.Press({1, 1}));
    EXPECT_EQ(m.GetPos(), 0);
    EXPECT_TRUE(m.Move({20, 20}));
    EXPECT_EQ(m.GetPos(), 4);
    EXPECT_FALSE(m.Move({100, 100}));
    m.Release();
    EXPECT_FALSE(m.Move({40, 40}));
    EXPECT_EQ(m.GetPos(), 4);
    // Hover: the selected cell grown by 2 to the right and bottom.
    EXPECT_TRUE(m.HoverAt({33, 31}));
    EXPECT_FALSE(m.HoverAt({15, 15}));
    EXPECT_TRUE(m.HoverAt({16 + 15 + 1, 15}));
    EXPECT_EQ(CustomRegister(), 1);
    EXPECT_EQ(CustomUnregister(), 1);
}
