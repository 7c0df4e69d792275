// The comparator's image work on real images: each frame is the other
// image moved onto the current one's grid by the shift its alignment finds
// (reference points, centroids, none), the current image's own frame is
// its picture, and a run closed while blinking leaves the document image
// as it was, pixel for pixel.
#include "qord03/BlinkImageHost.h"
#include "qord03/BlinkModel.h"
#include "qorimg/ZylImage.h"

#include "ZylTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using lumivex::graph::BlinkImageHost;
using Image = std::shared_ptr<CZylImage>;

constexpr int W = 48, H = 36;

// A star field: gaussian blobs on a flat sky, each star moved by (sx, sy).
Image Field(const std::shared_ptr<CVmManager>& m, double sx, double sy) {
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    const double stars[3][3] = {{14, 11, 900}, {30, 20, 600}, {22, 27, 400}};
    std::vector<float> v(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double s = 0.0;
            for (const auto& st : stars) {
                const double dx = x - st[0] - sx, dy = y - st[1] - sy;
                s += st[2] * std::exp(-(dx * dx + dy * dy) / 8.0);
            }
            v[std::size_t(y) * W + x] = float(s);
        }
    zyltest::Write(*image, v);
    image->SetLevel(0, 0.0, 1000.0);
    return image;
}

// The largest difference between two images over the pixels at least
// `margin` inside the edges.
double Apart(const CZylImage& a, const CZylImage& b, int margin) {
    double worst = 0.0;
    for (int y = margin; y < H - margin; ++y)
        for (int x = margin; x < W - margin; ++x)
            worst = std::max(worst, double(std::fabs(a.GetPixelGrayRaw(x, y, 0) - b.GetPixelGrayRaw(x, y, 0))));
    return worst;
}

struct Scene {
    std::shared_ptr<CVmManager> m = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 4, 64);
    Image undo = Field(m, 0, 0);
    Image image = std::make_shared<CZylImage>(*undo);
    Image other = Field(m, 4, -3);  // its stars 4 right, 3 up
    std::vector<std::pair<int, int>> sent;
    BlinkImageHost host{image, undo, 0, Hooks()};

    BlinkImageHost::Hooks Hooks() {
        BlinkImageHost::Hooks h;
        h.image = [this](int id) { return id == 1 ? other : id == 0 ? image : nullptr; };
        h.send = [this](int w, int l) { sent.emplace_back(w, l); };
        return h;
    }
};

TEST(BlinkImageHost, FramesAreTheOtherImageMovedOntoTheCurrentGrid) {
    struct Case {
        const char* what;
        bool align;
        int method;
        bool points;    // reference points given at the stars
        double dx, dy;  // the shift the frame is expected to have taken
    };
    const Case cases[] = {
        {"reference points", true, 0, true, -4, 3},
        {"reference points missing", true, 0, false, 0, 0},
        {"centroids", true, 1, false, -4, 3},
        {"alignment off", false, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        if (c.points) {
            s.undo->SetStdPt(0, CfPoint(14.0, 11.0));
            s.other->SetStdPt(0, CfPoint(18.0, 8.0));
        }
        ASSERT_TRUE(s.host.RestoreDocumentImage());
        ASSERT_TRUE(s.host.PrepareFrame(1, c.align, c.method));
        EXPECT_NEAR(s.host.LastDx(), c.dx, 0.05);
        EXPECT_NEAR(s.host.LastDy(), c.dy, 0.05);
        // Aligned, the frame is the current picture again; unaligned, the
        // other image as it stands.
        const bool aligned = c.dx != 0 || c.dy != 0;
        EXPECT_LT(Apart(*s.image, aligned ? *s.undo : *s.other, 6), aligned ? 20.0 : 1e-3);
        if (!aligned) EXPECT_GT(Apart(*s.image, *s.undo, 6), 300.0);
    }
}

TEST(BlinkImageHost, CentroidsSetTheFirstReferencePointsButKeepTheCurrentOne) {
    Scene s;
    s.other->SetStdPt(0, CfPoint(1.0, 1.0));
    ASSERT_TRUE(s.host.RestoreDocumentImage());
    ASSERT_TRUE(s.host.PrepareFrame(1, true, 1));
    // The points are the images' centroids: the current image's where the
    // image itself puts it, the other's as far off as its stars are.
    double cx = 0.0, cy = 0.0;
    Field(s.m, 0, 0)->GetCentroid(cx, cy, nullptr);
    const CfPoint fresh = s.undo->GetStdPt(0), moved = s.other->GetStdPt(0);
    EXPECT_NEAR(fresh.fx, cx, 1e-6);
    EXPECT_NEAR(fresh.fy, cy, 1e-6);
    EXPECT_NEAR(moved.fx - fresh.fx, 4.0, 0.05);
    EXPECT_NEAR(moved.fy - fresh.fy, -3.0, 0.05);

    Scene kept;
    kept.undo->SetStdPt(0, CfPoint(2.0, 5.0));
    ASSERT_TRUE(kept.host.PrepareFrame(1, true, 1));
    EXPECT_EQ(kept.undo->GetStdPt(0).fx, 2.0);
    EXPECT_EQ(kept.undo->GetStdPt(0).fy, 5.0);
}

TEST(BlinkImageHost, ClosingWhileBlinkingLeavesTheDocumentImageAsItWas) {
    Scene s;
    const std::vector<float> before = zyltest::Read(*s.image);
    lumivex::graph::BlinkModel model;
    model.Init({{0, 1.0, "a"}, {1, 2.0, "b"}}, 0);
    model.SetAlignment(false, 0);
    ASSERT_TRUE(model.Start(s.host));
    // The current image's frame is its own picture.
    EXPECT_EQ(s.sent.front(), std::make_pair(3, 0));
    EXPECT_EQ(model.Tick(s.host), 0);
    EXPECT_EQ(model.Tick(s.host), 1);
    EXPECT_GT(Apart(*s.image, *s.undo, 6), 300.0);  // the last frame made is the other image
    model.Close(s.host);
    EXPECT_EQ(s.sent.back(), std::make_pair(4, 0));
    EXPECT_EQ(zyltest::Bits(zyltest::Read(*s.image)), zyltest::Bits(before));
}

}  // namespace
