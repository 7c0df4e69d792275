// Operations that take their new stores uncleared (memory that freed blocks
// held) must write every pixel of them. Each runs twice, after images filled
// with one of two marker patterns have been freed beside it, so that its new
// stores start from those markers: the results must be the same bits both
// times, hold no marker, and (where the store is one block per plane or per
// image) really sit in a freed image's memory.
#include "LevelsTestSupport.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgGeometry.h"
#include "qorcim/WorkPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace levelstest;

// Managers large enough that nothing swaps: freed blocks go back to the
// block memory, where the next stores find them.
std::shared_ptr<CVmManager> RoomyManager(Policy policy) {
    static const std::shared_ptr<CVmManager> managers[3] = {zyltest::MakeManager(Policy::FixedSize, 256, 512),
                                                            zyltest::MakeManager(Policy::PerPlane, 256, 512),
                                                            zyltest::MakeManager(Policy::WholeImage, 256, 512)};
    return managers[policy == Policy::FixedSize ? 0 : policy == Policy::PerPlane ? 1 : 2];
}

struct Shape {
    int w, h, planes;
};

constexpr std::uint32_t kMarkers[2] = {0x7FC0BEEFu, 0x3A5A5A5Au};

// Images of each shape (two of each) filled with the marker, then freed;
// the addresses of their planes.
std::set<const void*> FreeMarkedImages(Policy policy, const std::vector<Shape>& shapes, std::uint32_t marker) {
    std::vector<std::unique_ptr<CZylImage>> images;
    std::set<const void*> planes;
    for (const Shape& s : shapes)
        for (int copy = 0; copy < 2; ++copy) {
            auto image =
                std::make_unique<CZylImage>(RoomyManager(policy), DataTypeReal32, s.w, s.h, s.planes, 1.0, 0.0, 1);
            std::vector<float> row(std::size_t(s.w));
            std::memcpy(row.data(), std::vector<std::uint32_t>(row.size(), marker).data(), row.size() * 4);
            for (int p = 0; p < s.planes; ++p) {
                for (int y = 0; y < s.h; ++y) {
                    float* d = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
                    std::copy(row.begin(), row.end(), d);
                }
                planes.insert(image->GetImageAdr(0, 0, p, CZylImage::ModeRead, nullptr));
            }
            images.push_back(std::move(image));
        }
    return planes;
}

struct Case {
    const char* name;
    Shape source;
    std::vector<Shape> made;                                    // the stores the operation makes
    std::function<std::shared_ptr<CZylImage>(CZylImage&)> run;  // the result, made anew
};

void ExpectEveryPixelWritten(const Case& c) {
    for (const Policy policy : {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage}) {
        SCOPED_TRACE(std::string(c.name) + " " + PolicyName(policy));
        std::vector<std::uint32_t> results[2];
        for (int round = 0; round < 2; ++round) {
            auto src = zyltest::MakeImage(RoomyManager(policy), c.source.w, c.source.h, c.source.planes, 7);
            for (int p = 0; p < c.source.planes; ++p) (void)src->SetLevel(p, 0.0, 1000.0);
            // The source's shape too: the copy an operation starts from would
            // otherwise make a new mapping, and all freed memory goes back first.
            std::vector<Shape> shapes = c.made;
            shapes.push_back(c.source);
            const std::set<const void*> freed = FreeMarkedImages(policy, shapes, kMarkers[round]);
            const std::shared_ptr<CZylImage> out = c.run(*src);
            ASSERT_TRUE(out);
            if (policy != Policy::FixedSize)
                EXPECT_TRUE(freed.count(out->GetImageAdr(0, 0, 0, CZylImage::ModeRead, nullptr)))
                    << "the result does not sit in a freed image's memory: nothing is shown";
            results[round] = zyltest::Bits(zyltest::Read(*out));
            for (std::size_t i = 0; i < results[round].size(); ++i)
                if (results[round][i] == kMarkers[round]) {
                    ADD_FAILURE() << "pixel " << i << " of " << results[round].size() << " was never written";
                    break;
                }
        }
        EXPECT_TRUE(results[0] == results[1]);
    }
}

// Planes of at least 2 MiB: the size of block that is kept when freed.
constexpr int kW = 1030, kH = 520;

TEST(UnclearedStores, CopiesWriteEveryPixel) {
    for (const Shape s : {Shape{kW, kH, 1}, Shape{kW + 3, kH - 7, 3}}) {
        ExpectEveryPixelWritten({"copy", s, {}, [&](CZylImage& src) {
                                     auto copy = std::make_shared<CZylImage>();
                                     *copy = src;
                                     return std::shared_ptr<CZylImage>(copy);
                                 }});
    }
}

TEST(UnclearedStores, ResolutionChangesWriteEveryPixel) {
    struct Change {
        const char* name;
        int w, h;
        CInterp::Method method;
    };
    for (const Change& ch :
         {Change{"halve bilinear", kW, kH, CInterp::BILINEAR}, Change{"halve bicubic", kW, kH, CInterp::BICUBIC},
          Change{"enlarge nearest", kW * 3 / 2, kH * 3 / 2, CInterp::NEAREST},
          Change{"enlarge lanczos3", kW * 3 / 2 + 1, kH * 3 / 2 - 1, CInterp::LANCZOS3}}) {
        ExpectEveryPixelWritten({ch.name, {2 * kW, 2 * kH, 1}, {{ch.w, ch.h, 1}}, [&](CZylImage& src) {
                                     auto dst = std::make_shared<CImgResolution>();
                                     static_cast<CZylImage&>(*dst) = src;
                                     return dst->DoChange(&src, ch.w, ch.h, ch.method, 0) == 1
                                                ? std::shared_ptr<CZylImage>(dst)
                                                : nullptr;
                                 }});
    }
}

TEST(UnclearedStores, LabPlanesWriteEveryPixel) {
    for (const int planes : {1, 3}) {
        ExpectEveryPixelWritten(
            {"Lab", {kW, kH, planes}, {{kW, kH, 3}}, [](CZylImage& s) { return s.MakeLabPlane(); }});
        ExpectEveryPixelWritten({"L", {kW, kH, planes}, {{kW, kH, 1}}, [](CZylImage& s) { return s.MakeLPlane(); }});
        ExpectEveryPixelWritten({"ab", {kW, kH, planes}, {{kW, kH, 2}}, [](CZylImage& s) { return s.MakeAbPlane(0); }});
    }
}

TEST(UnclearedStores, BayerDevelopmentsWriteEveryPixel) {
    struct Development {
        const char* name;
        int grey;
        std::int32_t cut[4];
        bool halfSize;
        Shape result;
    };
    for (const Development& d : {Development{"colour", 0, {0, 0, 0, 0}, false, {kW, kH, 3}},
                                 Development{"grey with margins", 1, {2, 3, 4, 5}, false, {kW - 6, kH - 8, 1}},
                                 Development{"colour with margins", 0, {1, 2, 3, 4}, false, {kW - 4, kH - 6, 3}},
                                 Development{"half size", 0, {0, 0, 0, 0}, true, {kW, kH, 3}}}) {
        const Shape first = d.halfSize ? Shape{d.result.w, d.result.h, 1} : Shape{kW, kH, 1};
        const int sw = d.halfSize ? 2 * kW : kW, sh = d.halfSize ? 2 * kH : kH;
        ExpectEveryPixelWritten(
            {d.name, {sw, sh, 1}, {first, {d.result.w, d.result.h, 1}, d.result}, [&](CZylImage& src) {
                 tagBayerStruct a;
                 a.cfa = BayerCFA::RGGB;
                 a.brightness = d.grey;
                 std::copy(d.cut, d.cut + 4, a.cut_exterior);
                 if (d.halfSize) a.dispose_method = eBAYER_DISPOSEMETHOD::ROUNDUP;
                 auto op = std::make_shared<CImgBayerToRgb>();
                 static_cast<CZylImage&>(*op) = src;
                 return op->Do(a, 0) == 1 ? std::shared_ptr<CZylImage>(op) : nullptr;
             }});
    }
}

// An operation's work pages and the images' blocks come from one store, so
// that what one frees serves the other and the memory kept for reuse is kept
// once in the process (a library with a store of its own would keep its
// freed pages beside the images' and add them to the process's peak).
TEST(UnclearedStores, WorkPagesAndImageBlocksShareOneStore) {
    const auto manager = RoomyManager(Policy::WholeImage);
    constexpr int kSide = 1024;  // one 4 MiB block
    const void* freedImage = nullptr;
    {
        CZylImage image(manager, DataTypeReal32, kSide, kSide, 1, 1.0, 0.0, 1);
        freedImage = image.GetImageAdr(0, 0, 0, CZylImage::ModeRead, nullptr);
    }
    const void* work = nullptr;
    {
        auto pages = lumivex::WorkPages::Allocate(std::uint64_t(kSide) * kSide * 4);
        ASSERT_TRUE(pages);
        work = pages->address();
        EXPECT_EQ(work, freedImage);
        EXPECT_EQ(*static_cast<const std::uint32_t*>(work), 0u);  // cleared, as new memory
    }
    CZylImage image(manager, DataTypeReal32, kSide, kSide, 1, 1.0, 0.0, 1);
    EXPECT_EQ(image.GetImageAdr(0, 0, 0, CZylImage::ModeRead, nullptr), work);
}

}  // namespace
