// The count clamp, the alignment names and the image-list hook, each as a
// table of cases.
#include "LevelsTestSupport.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgCountRound.h"
#include "qorimg/PixelSort.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using levelstest::Policy;

TEST(CountRound, RangesOfTheSourceTypes) {
    struct Row {
        ImageSourceType type;
        double low, high;
    } const rows[] = {
        {SourceTypeReal32, -FLT_MAX, FLT_MAX},
        {SourceTypeReal64, -FLT_MAX, FLT_MAX},
        {SourceTypeBinary, 0, 1},
        {SourceTypeInt8, 0, 255},
        {SourceTypeInt12, 0, 4095},
        {SourceTypeInt14, 0, 16383},
        {SourceTypeInt16, 0, 65535},
        {SourceTypeInt24, 0, 16777215},
        {SourceTypeInt32, 0, 4294967296.0},
        {SourceTypeInt64, 0, 18446744073709551616.0},
    };
    for (const Row& r : rows) {
        float low[3], high[3];
        CImgCountRound::GetRange(r.type, low, high);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(double(low[p]), r.low) << r.type;
            EXPECT_EQ(double(high[p]), r.high) << r.type;
        }
    }
}

TEST(CountRound, ClampsTheRegionOnly) {
    const int w = 6, h = 4;
    const float nan = std::nanf("");
    std::vector<float> values;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < w * h; ++i)
            values.push_back(i % 4 == 0 ? -3.5f : i % 4 == 1 ? 12.25f : i % 4 == 2 ? 70000.f : nan);
    struct Row {
        const char* name;
        ImageSourceType type;
        bool hasRect;
        CRect rect;
        bool inPlace;
    } const rows[] = {
        {"int16 whole", SourceTypeInt16, false, {}, false},
        {"int16 in place", SourceTypeInt16, false, {}, true},
        {"int8 rect", SourceTypeInt8, true, {1, 1, 4, 3}, false},
        {"int16 rect beyond the border", SourceTypeInt16, true, {-5, 2, 100, 100}, false},
        {"rect left of the image", SourceTypeInt16, true, {-9, 0, 0, 4}, false},
        {"real32", SourceTypeReal32, false, {}, false},
        {"int32", SourceTypeInt32, false, {}, true},
    };
    for (const Row& r : rows)
        for (const int planes : {1, 3})
            for (const Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                SCOPED_TRACE(std::string(r.name) + ", " + levelstest::PolicyName(policy) + ", " +
                             std::to_string(planes));
                const std::vector<float> src(values.begin(), values.begin() + std::ptrdiff_t(w * h * planes));
                const std::vector<float> before(src.size(), 5.0f);
                auto source = levelstest::MakeImage<CZylImage>(policy, w, h, planes, src);
                auto dst = levelstest::MakeImage<CImgCountRound>(policy, w, h, planes, r.inPlace ? src : before);
                CRect rect = r.rect;
                float low[3], high[3];
                CImgCountRound::GetRange(r.type, low, high);
                ASSERT_EQ(dst->Do(r.type, r.inPlace ? dst.get() : source.get(), r.hasRect ? &rect : nullptr, 0), 1);
                const std::vector<float> got = zyltest::Read(*dst);
                const std::vector<float>& old = r.inPlace ? src : before;
                for (int p = 0; p < planes; ++p)
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const std::size_t i = std::size_t((p * h + y) * w + x);
                            const bool inside =
                                !r.hasRect || (x >= std::max(r.rect.left, 0) && x < std::min(r.rect.right, w) &&
                                               y >= std::max(r.rect.top, 0) && y < std::min(r.rect.bottom, h));
                            const float v = src[i];
                            const float want = !inside ? old[i] : std::isnan(v) ? v : std::clamp(v, low[0], high[0]);
                            if (std::isnan(want))
                                EXPECT_TRUE(std::isnan(got[i])) << x << "," << y << "," << p;
                            else
                                EXPECT_EQ(got[i], want) << x << "," << y << "," << p;
                        }
            }
}

TEST(CountRound, RefusedSourcesWriteNothing) {
    auto dst = levelstest::MakeImage<CImgCountRound>(Policy::PerPlane, 4, 4, 3, std::vector<float>(48, 1e6f));
    auto grey = levelstest::MakeImage<CZylImage>(Policy::PerPlane, 4, 4, 1, std::vector<float>(16, 1e6f));
    auto narrow = levelstest::MakeImage<CZylImage>(Policy::PerPlane, 3, 4, 3, std::vector<float>(36, 1e6f));
    CZylImage empty;
    CRect inside{0, 0, 2, 2};
    EXPECT_EQ(dst->Do(SourceTypeInt8, nullptr, nullptr, 0), 0);
    EXPECT_EQ(dst->Do(SourceTypeInt8, &empty, nullptr, 0), 0);
    EXPECT_EQ(dst->Do(SourceTypeInt8, grey.get(), nullptr, 0), 0);    // lacks planes 1 and 2
    EXPECT_EQ(dst->Do(SourceTypeInt8, narrow.get(), nullptr, 0), 0);  // lacks column 3
    EXPECT_EQ(dst->Do(SourceTypeInt8, narrow.get(), &inside, 0), 1);  // the region it has
    // The bounds are given for three planes: a four-plane cube is refused.
    auto cube = levelstest::MakeImage<CImgCountRound>(Policy::PerPlane, 4, 4, 4, std::vector<float>(64, 1e6f));
    auto cubeSource = levelstest::MakeImage<CZylImage>(Policy::PerPlane, 4, 4, 4, std::vector<float>(64, 1e6f));
    EXPECT_EQ(cube->Do(SourceTypeInt8, cubeSource.get(), nullptr, 0), 0);
    EXPECT_EQ(zyltest::Read(*cube), std::vector<float>(64, 1e6f));
    const std::vector<float> got = zyltest::Read(*dst);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int x = int(i % 4), y = int(i / 4 % 4);
        EXPECT_EQ(got[i], x < 2 && y < 2 ? 255.f : 1e6f) << i;
    }
}

TEST(Alignment, MethodNames) {
    struct Row {
        int method;
        const char* local;
        const char* english;
    } const rows[] = {
        {0, "基準点", "RefPoint"},
        {1, "自動", "Auto"},
        {2, "重心(並進のみ)", "Centroid"},
        {3, "画像マッチング(並進のみ)", "Matching"},
        {4, "", ""},
        {-1, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CAlignment::GetString(r.method), r.local) << r.method;
        EXPECT_EQ(CAlignment::GetEngString(r.method), r.english) << r.method;
    }
}

// Records each call of the hook with the list it sees at that moment.
class Recorder : public lumivex::ImageStackingInterface {
public:
    struct Call {
        std::vector<std::string> added, removed, now;
    };
    std::vector<Call> calls;

    void image_list_updated(const lumivex::ImageList& added, const lumivex::ImageList& removed) override {
        calls.push_back({Names(added), Names(removed), Names(image_list())});
    }
    static std::vector<std::string> Names(const lumivex::ImageList& list) {
        std::vector<std::string> v;
        for (const auto& item : list) v.push_back(item.path().string());
        return v;
    }
};

lumivex::ImageList List(std::initializer_list<const char*> names) {
    lumivex::ImageList list;
    for (const char* n : names) list.append(std::filesystem::path(n));
    return list;
}

TEST(ImageStackingInterface, HookSeesArrivalsDeparturesAndTheNewList) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        lumivex::ImageList list;
        V added, removed;
    } const rows[] = {
        {"first", List({"a.fts", "b.fts"}), {"a.fts", "b.fts"}, {}},
        {"same again", List({"a.fts", "b.fts"}), {}, {}},
        {"replace a by c", List({"b.fts", "c.fts"}), {"c.fts"}, {"a.fts"}},
        {"another path", List({"b.fts", "./c.fts"}), {"./c.fts"}, {"c.fts"}},
        {"emptied", List({}), {}, {"b.fts", "./c.fts"}},
    };
    Recorder r;
    for (const Row& row : rows) {
        r.set_image_list(row.list);
        ASSERT_FALSE(r.calls.empty());
        EXPECT_EQ(r.calls.back().added, row.added) << row.name;
        EXPECT_EQ(r.calls.back().removed, row.removed) << row.name;
        EXPECT_EQ(r.calls.back().now, Recorder::Names(row.list)) << row.name;
    }
    // Its own list: nothing came, nothing went.
    r.set_image_list(List({"x.fts"}));
    r.set_image_list(r.image_list());
    EXPECT_EQ(r.calls.back().added, V{});
    EXPECT_EQ(r.calls.back().removed, V{});
    EXPECT_EQ(r.calls.back().now, V{"x.fts"});
    Recorder copy(r);
    EXPECT_EQ(Recorder::Names(copy.image_list()), V{"x.fts"});
}

TEST(PixelSort, RoomOrderAndTies) {
    struct Pixel {
        int x, y;
        float value;
    };
    struct Row {
        const char* name;
        int room;  // -1: never allocated
        std::vector<Pixel> added;
        bool randomTie;
        std::vector<Pixel> sorted;
    } const rows[] = {
        {"before allocation", -1, {{1, 1, 5.f}}, false, {}},
        {"room of two", 2, {{1, 0, 3.f}, {2, 0, 1.f}, {3, 0, 2.f}}, false, {{2, 0, 1.f}, {1, 0, 3.f}}},
        {"by value", 3, {{1, 5, 3.f}, {2, 6, 1.f}, {3, 7, 2.f}}, false, {{2, 6, 1.f}, {3, 7, 2.f}, {1, 5, 3.f}}},
        {"random tie", 3, {{1, 5, 3.f}, {2, 6, 1.f}, {3, 7, 2.f}}, true, {{2, 6, 1.f}, {3, 7, 2.f}, {1, 5, 3.f}}},
        {"NaN last", 3, {{0, 0, std::nanf("")}, {1, 0, -1.f}, {2, 0, 0.f}}, true, {{1, 0, -1.f}, {2, 0, 0.f}}},
    };
    for (const Row& r : rows) {
        CPixelSort list;
        if (r.room >= 0) list.Allocate(r.room);
        for (const Pixel& p : r.added) list.Add(p.x, p.y, p.value);
        EXPECT_EQ(list.Count(), std::min<int>(int(r.added.size()), std::max(r.room, 0))) << r.name;
        r.randomTie ? list.SortRandomTie() : list.SortByValue();
        for (std::size_t i = 0; i < r.sorted.size(); ++i) {
            int x = -1, y = -1;
            float v = -1;
            ASSERT_EQ(list.Get(int(i), x, y, v), 1) << r.name << " " << i;
            EXPECT_EQ(x, r.sorted[i].x) << r.name << " " << i;
            EXPECT_EQ(y, r.sorted[i].y) << r.name << " " << i;
            EXPECT_EQ(v, r.sorted[i].value) << r.name << " " << i;
        }
        int x, y;
        float v;
        EXPECT_EQ(list.Get(-1, x, y, v), 0) << r.name;
        EXPECT_EQ(list.Get(std::max(r.room, 0), x, y, v), 0) << r.name;
    }
    // Equal values: with random ties in key order (keys as floats, drawn on
    // this thread), by value alone in the order added.
    CPixelSort::SeedThread(99);
    CPixelSort ties;
    ties.Allocate(200);
    for (int i = 0; i < 200; ++i) ties.Add(i, 0, float(i % 2));
    std::vector<std::pair<float, float>> want;
    for (int i = 0; i < 200; ++i) want.emplace_back(ties.Entries()[i].value, ties.Entries()[i].key);
    std::stable_sort(want.begin(), want.end());
    for (const auto& [value, key] : want) EXPECT_EQ(key, std::trunc(key));
    ties.SortRandomTie();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ties.Entries()[i].value, want[std::size_t(i)].first) << i;
        EXPECT_EQ(ties.Entries()[i].key, want[std::size_t(i)].second) << i;
    }
    ties.SortByValue();  // already ordered by value: nothing moves
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ties.Entries()[i].key, want[std::size_t(i)].second) << i;
}

}  // namespace
