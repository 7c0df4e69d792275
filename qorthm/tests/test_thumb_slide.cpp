// The slide of the thumbnail list as numbers: rectangles and fonts per size
// level, the thumbnail's placement and resampling, the size and status
// texts, the information lines and how many fit, and the tip.
#include "qorthm/PhotoInfo.h"
#include "qorthm/ThumbSlide.h"

#include <gtest/gtest.h>

using namespace lumivex::thumb;

namespace {

// Restores the process-wide column table after a test changes its flags.
struct ColumnTableGuard {
    std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> saved = PhotoInfoColumns();
    ~ColumnTableGuard() { PhotoInfoColumns() = saved; }
    static void ShowOnly(std::initializer_list<int> ids) {
        for (auto& c : PhotoInfoColumns()) {
            c.nShow = 0;
            for (int id : ids)
                if (c.nId == id) c.nShow = 1;
        }
    }
    static tagPhotoInfoColumn& Column(int id) {
        for (auto& c : PhotoInfoColumns())
            if (c.nId == id) return c;
        throw std::out_of_range("column");
    }
};

CPhotoInfoData Entry() {
    CPhotoInfoData d;
    d.nState = PhotoInfoState::kInfoRead;
    d.strName = "m42_001.fts";
    d.nSize = 12345678;
    d.nWidth = 100;
    d.nHeight = 50;
    d.fStart = 2460311.5 + 11045.0 / 86400.0;  // 2024-01-02 03:04:05 UT
    d.rFNumber = {4.0, 1.0};
    d.fTemperature = -10.5;
    d.strModel = "CAM A";
    return d;
}

}  // namespace

TEST(ThumbSlide, GeometryPerLevel) {
    struct Row {
        int level, w, h;
        SlideRect frame;
        int title, other;
    };
    const Row rows[] = {{-2, 133, 81, {3, 13, 66, 59}, 6, 5},
                        {-1, 160, 98, {4, 16, 80, 70}, 7, 6},
                        {0, 192, 118, {5, 20, 96, 85}, 9, 8},
                        {1, 230, 141, {6, 24, 115, 102}, 10, 9},
                        {2, 276, 169, {7, 28, 138, 122}, 12, 11}};
    for (const Row& r : rows) {
        const SlideGeometry g = CalcSize(r.level);
        SCOPED_TRACE(r.level);
        EXPECT_EQ(g.item, (SlideRect{0, 0, r.w, r.h}));
        EXPECT_EQ(g.frame, r.frame);
        EXPECT_EQ(g.titlePoints, r.title);
        EXPECT_EQ(g.sizePoints, r.other);
        EXPECT_EQ(g.infoPoints, r.other);
        EXPECT_EQ(g.largestFrame, (SlideRect{7, 28, 138, 122}));
    }
    const SlideGeometry g1 = CalcSize(1);
    EXPECT_EQ(g1.title, (SlideRect{22, 7, 222, 20}));
    EXPECT_EQ(g1.sizeText, (SlideRect{6, 105, 115, 134}));
    EXPECT_EQ(g1.info, (SlideRect{121, 24, 224, 134}));
}

TEST(ThumbSlide, ThumbnailPlacementAndResampling) {
    const SlideRect frame = CalcSize(0).frame;  // 91 x 65
    struct Row {
        int w, h;
        SlideRect rect;
        bool halftone;
    };
    const Row rows[] = {
        {100, 50, {7, 31, 96, 75}, true},   // reduced: 89 x 44
        {40, 30, {9, 22, 93, 85}, false},   // enlarged by 63/30 = 2.1: 84 x 63
        {89, 63, {7, 22, 96, 85}, false},   // exactly the frame less two pixels
        {1000, 10, {7, 53, 96, 53}, true},  // a strip: 89 x 0 (0.89 truncated)
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        const ThumbPlacement p = PlaceThumbnail(frame, r.w, r.h);
        EXPECT_EQ(p.rect, r.rect);
        EXPECT_EQ(p.halftone, r.halftone);
    }
    EXPECT_EQ(PlaceThumbnail(frame, 0, 10).rect, SlideRect{});
}

TEST(ThumbSlide, SizeTexts) {
    EXPECT_EQ(SizeText(100, 50, true, 12345678), "100 x 50\n12,056KB");
    EXPECT_EQ(SizeText(9999, 9999, true, 1023), "9999 x 9999\n1KB");
    EXPECT_EQ(SizeText(10000, 50, true, 0), "----x----\n---KB");
    EXPECT_EQ(SizeText(100, 0, true, 1024), "----x----\n1KB");
    EXPECT_EQ(SizeText(100, 50, false, 2047), "----x----\n1KB");
    EXPECT_EQ(FileSizeText(1024ull * 1000000), "1,000,000");
}

TEST(ThumbSlide, StatusMessages) {
    using namespace PhotoInfoState;
    EXPECT_EQ(StatusMessageId(0), kMsgFetching);
    EXPECT_EQ(StatusMessageId(kInfoRead), kMsgFetching);
    EXPECT_EQ(StatusMessageId(kUnreadable), kMsgUnreadable);
    EXPECT_EQ(StatusMessageId(kUnreadable | kThumbnailFailed | kInfoRead), kMsgNoThumbnail);
    EXPECT_STREQ(StatusMessageText(kMsgUnreadable), "正常に\n読み込めない\nファイルです");
    EXPECT_EQ(InvertRgb(0x404040), 0xBFBFBFu);
    int left = 0, top = 0;
    PlaceMessage(CalcSize(0).frame, 61, 40, &left, &top);
    EXPECT_EQ(left, 5 + 15);
    EXPECT_EQ(top, 20 + 12);
    PlaceMessage(CalcSize(0).frame, 200, 100, &left, &top);  // wider than the frame: at its corner
    EXPECT_EQ(left, 5);
    EXPECT_EQ(top, 20);
}

TEST(ThumbSlide, InformationLinesAndTip) {
    ColumnTableGuard guard;
    ColumnTableGuard::ShowOnly({1000, 2000, 2002, 2014, 2015, 2020});
    ColumnTableGuard::Column(2015).nSlideLabel = 1;
    CPhotoInfo info(nullptr);
    info.m_aData = {Entry()};
    info.m_nCount = 1;
    info.m_nFirstSelectableColumn = 1;
    // The name is before the first selectable column and the width is
    // never on a slide; the date breaks into two lines.
    const std::vector<std::string> want = {"2024/01/02", "12：04：05", "f/4.00", "冷却温度(℃) ： -10.5", "CAM A"};
    EXPECT_EQ(InfoLines(info, 0, 0), want);
    EXPECT_EQ(TipText(info, 0, 1),
              "Name : m42_001.fts\nWidth : 100\nStartTime(JST) : 2024/01/02 12：04：05\nF Number : f/4.00\n"
              "Cooled Temperature(C) : -10.5\nModel : CAM A");
    info.m_aData[0].nState = 0;
    EXPECT_TRUE(InfoLines(info, 0, 0).empty());
    EXPECT_TRUE(InfoLines(info, 1, 0).empty());
    EXPECT_EQ(TipText(info, -1, 0), "");
}

TEST(ThumbSlide, LinesCutAtTheRectangleBottom) {
    const SlideRect r = CalcSize(0).info;  // 92 high
    EXPECT_EQ(FittingLines(r, 13, 10), 7);
    EXPECT_EQ(FittingLines(r, 13, 3), 3);
    EXPECT_EQ(FittingLines(r, 92, 2), 1);
    EXPECT_EQ(FittingLines(r, 93, 2), 0);
}

TEST(ThumbSlide, WorkAreaIsAtLeastTwoSlidesWide) {
    // Cells of 202 x 128 (slide 192 x 118 and the 10 between), margin 5.
    const struct {
        int room, count;
        bool floor;
        int width, height;
    } cases[] = {
        {409, 24, false, 0, 0},  // two cells fit: the list wraps by itself
        {408, 24, true, 409, 5 + 12 * 128},
        {100, 3, true, 409, 5 + 2 * 128},  // an odd count ends with a half row
        {0, 1, true, 409, 5 + 128},
        {-20, 2, true, 409, 5 + 128},
        {300, 0, false, 0, 0},  // nothing to lay out
        {2000, 5000, false, 0, 0},
    };
    for (const auto& c : cases) {
        const WorkArea a = ThumbWorkArea(c.room, 202, 128, 5, c.count);
        EXPECT_EQ(a.floor, c.floor) << c.room << ' ' << c.count;
        EXPECT_EQ(a.width, c.width) << c.room;
        EXPECT_EQ(a.height, c.height) << c.room;
    }
    EXPECT_FALSE(ThumbWorkArea(10, 0, 128, 5, 4).floor);
}
