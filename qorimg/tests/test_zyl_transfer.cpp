// Paste, Crop, PixelBlt and LiftUp on both paths (whole-plane stores and
// block-wise stores that swap), their refusals, and the OpenCV matrices
// against OpenCV's own convertTo and channel order.
#include "../image/ZylCvMat.h"
#include "ZylTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using zyltest::Bits;
using zyltest::MakeImage;
using zyltest::MakeManager;
using zyltest::Read;
using Policy = CVmManager::AllocationPolicy;

namespace {

// The same operation on a block-wise store whose blocks swap and on a
// whole-plane store must give the same bits.
template <class Op>
void ExpectBothPathsAgree(int w, int h, int planes, Op op) {
    // The existing comments give the units: 4 KB blocks under a 1 MB limit here, against one block
    // per plane with ample room below.
    auto swapping = MakeManager(Policy::FixedSize, 4, 1);
    auto whole = MakeManager(Policy::PerPlane, 256, 256);
    // Each run creates its own images through the given manager, so the comparison holds only if
    // op builds the same content for the same arguments. The result comes back as a plain vector,
    // which no longer depends on where the blocks are.
    const auto a = op(swapping, w, h, planes);
    const auto b = op(whole, w, h, planes);
    EXPECT_EQ(Bits(a), Bits(b));
}

}  // namespace

TEST(ZylTransfer, PasteCropLiftAndBltAgreeAcrossPaths) {
    // 300 x 200 x 3 floats are 720 KB per image: several images exceed the
    // 1 MB limit of the swapping store.
    ExpectBothPathsAgree(300, 200, 3, [](auto m, int w, int h, int p) {
        auto dst = MakeImage(m, w, h, p, 1);
        auto src = MakeImage(m, w, h, p, 2);
        // The rectangle reaches past the left and bottom edges. Clipped to 300 x 200 it leaves
        // columns 0 to 170 and rows 13 to 199, so both paths must clip alike before they copy.
        const CRect rect{-20, 13, 171, 400};
        dst->Paste(src.get(), &rect);
        return Read(*dst);
    });
    ExpectBothPathsAgree(300, 200, 3, [](auto m, int w, int h, int p) {
        auto src = MakeImage(m, w, h, p, 3);
        auto out = src->Crop(CRect{17, 5, 250, 199});
        EXPECT_TRUE(out);
        return out ? Read(*out) : std::vector<float>{};
    });
    ExpectBothPathsAgree(300, 200, 3, [](auto m, int w, int h, int p) {
        auto src = MakeImage(m, w, h, p, 4);
        // A row takes 1200 bytes, so a 4 KB block holds about three. Lifting by three therefore
        // makes source and target rows fall mostly into different blocks on the block-wise store.
        src->LiftUp(3);
        return Read(*src);
    });
    ExpectBothPathsAgree(300, 200, 3, [](auto m, int w, int h, int p) {
        auto dst = MakeImage(m, w, h, p, 5);
        // The source has another width and height than the target, so an offset computed with the
        // wrong image's line length would show up.
        auto src = MakeImage(m, w + 7, h - 9, p, 6);
        // Only plane 1 gets its own range, so the planes need different scale factors and a factor
        // taken from the wrong plane changes the bits.
        src->SetLevel(1, -10.0, 90.0);
        // The target rectangle starts four rows above the image and runs past its right edge at
        // 300, so it is clipped on two sides while the source offset is not zero.
        dst->PixelBlt(250, -4, 90, 80, src.get(), 5, 6, 1);
        return Read(*dst);
    });
}

TEST(ZylTransfer, PasteCopiesOnlyTheClippedRectangleAndRefusesUnfitSources) {
    auto m = MakeManager(Policy::FixedSize);
    auto dst = MakeImage(m, 20, 10, 3, 1);
    auto src = MakeImage(m, 20, 10, 3, 2);
    // Both contents are copied out first, because the pastes below change dst in place.
    const auto before = Read(*dst);
    const auto from = Read(*src);

    auto mono = MakeImage(m, 20, 10, 1, 3);
    dst->Paste(mono.get(), nullptr);  // fewer planes
    dst->Paste(nullptr, nullptr);
    auto small = MakeImage(m, 12, 10, 3, 4);
    // A null rectangle stands for the whole image, 20 columns wide, while this source has only 12.
    dst->Paste(small.get(), nullptr);  // does not cover the rectangle
    EXPECT_EQ(Bits(Read(*dst)), Bits(before));

    const CRect r{15, 8, 40, 30};
    // This lies inside the 12 x 10 source. A smaller source is accepted as long as it covers the
    // rectangle, since source and target use the same coordinates.
    const CRect covered{2, 1, 9, 4};
    dst->Paste(small.get(), &covered);  // covered: fine
    dst->Paste(src.get(), &r);
    const auto after = Read(*dst);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                // Values lie plane after plane and row after row: plane 1, row 8, column 15 is (10
                // + 8) * 20 + 15 = 375.
                const std::size_t i = (std::size_t(p) * 10 + y) * 20 + x;
                // The rectangle's right and bottom, 40 and 30, need no check here because the
                // loops end at the image edge: five columns by two rows per plane are left.
                if (x >= 15 && y >= 8) {
                    ASSERT_EQ(after[i], from[i]);
                }
            }
    dst->Paste(src.get(), nullptr);
    EXPECT_EQ(Bits(Read(*dst)), Bits(from));
}

TEST(ZylTransfer, CropRefusesRectanglesOutsideAndKeepsLevels) {
    auto m = MakeManager(Policy::FixedSize);
    auto src = MakeImage(m, 20, 10, 3, 1);
    src->SetLevel(2, 7.0, 70.0);
    // Unlike Paste, Crop does not clip: it returns an empty pointer. The cases are zero width, a
    // negative left, a right edge one too far, left beyond right, and a bottom edge one too far.
    for (const CRect& bad :
         {CRect{5, 5, 5, 9}, CRect{-1, 0, 4, 4}, CRect{0, 0, 21, 4}, CRect{8, 3, 2, 9}, CRect{0, 0, 4, 11}})
        EXPECT_FALSE(src->Crop(bad));
    // Right and bottom are exclusive, so this is the largest rectangle accepted and gives a full
    // copy.
    auto out = src->Crop(CRect{0, 0, 20, 10});
    ASSERT_TRUE(out);
    EXPECT_EQ(Bits(Read(*out)), Bits(Read(*src)));
    EXPECT_EQ(out->GetLevelMin(2), 7.0);
    EXPECT_EQ(out->GetLevelMax(2), 70.0);
    EXPECT_EQ(out->GetStdPt(0).x, -1);
}

TEST(ZylTransfer, CropCopiesTwoBytesPerPixelOfSixteenBitImages) {
    auto m = MakeManager(Policy::FixedSize);
    CZylImage image(m, DataTypeInt16, 9, 5, 1, 1.0, 0.0, 0);
    CVmImage* vm = image.GetVmImage();
    for (int y = 0; y < 5; ++y) {
        auto* line = reinterpret_cast<std::uint16_t*>(vm->GetImageAdr(0, y, 0, false, false));
        // The value encodes its own position and stays below 65536 (at most 4008), so a wrong row
        // or byte offset shows directly in the number read back.
        for (int x = 0; x < 9; ++x) line[x] = static_cast<std::uint16_t>(1000 * y + x);
    }
    auto out = image.Crop(CRect{2, 1, 7, 4});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetBitsPixel(), DataTypeInt16);
    for (int y = 0; y < 3; ++y) {
        auto* line = reinterpret_cast<std::uint16_t*>(out->GetVmImage()->GetImageAdr(0, y, 0, true, false));
        // Pixel (0, 0) of the crop is column 2, row 1 of the source, hence 1002.
        for (int x = 0; x < 5; ++x) EXPECT_EQ(line[x], 1000 * (y + 1) + x + 2);
    }
}

TEST(ZylTransfer, PixelBltEdgeCases) {
    auto m = MakeManager(Policy::PerPlane, 256, 64);
    auto dst = MakeImage(m, 10, 10, 1, 1);
    auto src = MakeImage(m, 10, 10, 1, 2);
    const auto before = Read(*dst);
    // A negative width must leave the target alone.
    dst->PixelBlt(0, 0, -3, 5, src.get(), 0, 0, 0);
    auto colour = MakeImage(m, 10, 10, 3, 3);
    // So must a source with three planes for a target with one.
    dst->PixelBlt(0, 0, 5, 5, colour.get(), 0, 0, 0);
    EXPECT_EQ(Bits(Read(*dst)), Bits(before));

    // Levels 0..100 onto 0..1000 multiply by ten.
    src->SetLevel(0, 0, 100);
    dst->SetLevel(0, 0, 1000);
    // The 100 x 100 request is clipped to the four columns and three rows left from (6, 7). Both
    // offsets differ by five, so target (6, 7) comes from source (1, 2).
    dst->PixelBlt(6, 7, 100, 100, src.get(), 1, 2, 1);
    for (int y = 7; y < 10; ++y)
        for (int x = 6; x < 10; ++x)
            EXPECT_NEAR(dst->GetPixelGrayRaw(x, y, 0), 10.0 * src->GetPixelGrayRaw(x - 5, y - 5, 0), 1e-3);
    // The pixel left of the rectangle still has the value read before SetLevel, so changing the
    // levels does not rewrite stored pixels.
    EXPECT_EQ(dst->GetPixelGrayRaw(5, 7, 0), before[7 * 10 + 5]);
}

TEST(ZylTransfer, PixelBltWithinOneImageReadsTheBlockBeforeWriting) {
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        auto m = MakeManager(policy);
        auto image = MakeImage(m, 30, 20, 3, 21);
        const auto before = Read(*image);
        // A plain top-down copy in place would go wrong here: row 6 takes its values from row 4,
        // which has by then been overwritten with row 2.
        image->PixelBlt(3, 4, 20, 12, image.get(), 1, 2, 0);  // overlapping, down and right
        const auto after = Read(*image);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) {
                    const bool in = x >= 3 && x < 23 && y >= 4 && y < 16;
                    // Inside the target rectangle the value comes from two columns left and two
                    // rows up, so (3, 4) expects the old (1, 2); elsewhere the pixel must be
                    // unchanged.
                    const std::size_t from =
                        in ? (std::size_t(p) * 20 + y - 2) * 30 + x - 2 : (std::size_t(p) * 20 + y) * 30 + x;
                    ASSERT_EQ(after[(std::size_t(p) * 20 + y) * 30 + x], before[from]);
                }
    }
}

TEST(ZylTransfer, LiftUpByOneRepeatsTheLastLine) {
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        auto m = MakeManager(policy);
        CZylImage image(m, DataTypeReal32, 2, 3, 1, 1.0, 0.0, 1);
        zyltest::Write(image, {1, 1, 2, 2, 3, 3});
        // Rows 1 and 2 move to 0 and 1. Row 2 has no successor and keeps its value, so 3, 3
        // appears twice.
        image.LiftUp(1);
        EXPECT_EQ(Read(image), (std::vector<float>{2, 2, 3, 3, 3, 3}));
        image.LiftUp(3);  // at least the height: nothing
        image.LiftUp(0);
        EXPECT_EQ(Read(image), (std::vector<float>{2, 2, 3, 3, 3, 3}));
    }
}

TEST(ZylTransfer, BufferedReadPinsItsRowsWhileBlocksSwap) {
    // Rows of 300 floats in 4 KB blocks: about three rows per block, and a
    // 1 MB limit that three 720 KB images exceed, so blocks leave memory
    // between the reads.
    auto m = MakeManager(Policy::FixedSize, 4, 1);
    auto a = MakeImage(m, 300, 200, 3, 7);
    auto b = MakeImage(m, 300, 200, 3, 8);
    auto c = MakeImage(m, 300, 200, 3, 9);
    std::mt19937 rng(5);
    // The range goes half a pixel beyond each edge, so both readers must also agree on positions
    // at and just outside the border.
    std::uniform_real_distribution<double> dx(-0.5, 300.5), dy(-0.5, 200.5);
    for (int plane = 0; plane < 3; ++plane) {
        // The buffered reader is set up again before each plane.
        a->GetPixelGrayRawBufInit();
        for (int i = 0; i < 2000; ++i) {
            const double x = dx(rng), y = dy(rng);
            const float buffered = a->GetPixelGrayRawBuf(x, y, plane);
            // Touch other images so that a's unpinned blocks are swapped out.
            (void)b->GetPixelGrayRaw(int(x) % 300, int(y) % 200, plane);
            (void)c->GetPixelGrayRaw(int(x * 7) % 300, int(y * 3) % 200, 2 - plane);
            // The direct read comes after the other images were touched and has to match the
            // buffered value exactly, without a tolerance.
            ASSERT_EQ(buffered, a->GetPixelGrayRaw(x, y, plane)) << x << ", " << y;
        }
    }
    // At least one image must have lost blocks by now; otherwise the loop would have passed
    // without exercising the swapping.
    EXPECT_FALSE(a->IsOnMemory() && b->IsOnMemory() && c->IsOnMemory());
}

namespace {

// Levels whose scale is a power of two, so that OpenCV's float scaling and
// the image's double arithmetic round alike.
std::unique_ptr<CZylImage> MatImage(const std::shared_ptr<CVmManager>& m, int planes) {
    auto image = MakeImage(m, 37, 23, planes, 12);
    // The ranges are 1024, 512 and 256. They differ per plane, so mixed-up planes cannot give the
    // same result.
    const double mins[3] = {-64, 0, 128}, maxs[3] = {960, 512, 384};
    for (int p = 0; p < planes; ++p) image->SetLevel(p, mins[p], maxs[p]);
    return image;
}

cv::Mat PlaneMat(const CZylImage& image, int p) {
    // Filled pixel by pixel through the image's getter, so the expected matrix does not rely on
    // the conversion under test. OpenCV takes rows before columns.
    cv::Mat m(image.GetHeight(), image.GetWidth(), CV_32F);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) m.at<float>(y, x) = image.GetPixelGrayRaw(x, y, p);
    return m;
}

bool SameBits(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    // Rows are compared one at a time because a cv::Mat may have padding between them. The size
    // and type check above keeps both row reads in bounds.
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0) return false;
    return true;
}

}  // namespace

TEST(ZylCvMat, FloatMatricesMatchConvertToInBlueGreenRedOrder) {
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane})
        for (int planes : {1, 3}) {
            auto m = MakeManager(policy);
            auto image = MatImage(m, planes);
            std::vector<cv::Mat> channels;
            // Planes are pushed last to first, so plane 2 becomes channel 0.
            for (int p = planes - 1; p >= 0; --p) {
                cv::Mat scaled;
                const double range = image->GetLevelRange(p);
                // convertTo computes value * alpha + beta, which here is (value - min) / range.
                // For plane 0 the maximum 960 gives 960 / 1024 + 64 / 1024 = 1.
                PlaneMat(*image, p).convertTo(scaled, CV_32F, 1.0 / range, -image->GetLevelMin(p) / range);
                channels.push_back(scaled);
            }
            cv::Mat expect;
            cv::merge(channels, expect);
            const cv::Mat got = lumivex::img::ToCvMat32F(*image);
            EXPECT_EQ(got.type(), planes == 1 ? CV_32FC1 : CV_32FC3);
            EXPECT_TRUE(SameBits(got, expect));

            // Back through the same template: the values up to rounding.
            auto back = image->CloneWithoutImage();
            // The first argument supplies the levels that turn 0..1 back into pixel values; the
            // last one receives them.
            lumivex::img::FromCvMat32F(*image, got, back.get());
            const auto a = Read(*image), b = Read(*back);
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-3);
        }
}

TEST(ZylCvMat, ByteMatricesTruncateAndClampPerPlane) {
    auto m = MakeManager(Policy::FixedSize);
    CZylImage image(m, DataTypeReal32, 4, 2, 3, 1.0, 0.0, 1);
    // Levels 0..255 x 4 per plane; values on exact steps, and beyond.
    image.SetLevel(0, 0, 1020);
    // A range of exactly 255 makes one unit one byte step: 101 becomes 1 and 354 becomes 254.
    image.SetLevel(1, 100, 355);
    image.SetLevel(2, -510, 510);
    zyltest::Write(image, {0,    4,   1019, 5000,  -3, 8,   12,  1020,   // plane 0
                           100,  101, 354,  356,   99, 200, 300, 355,    // plane 1
                           -510, 0,   509,  -9000, 2,  6,   10,  510});  // plane 2
    const cv::Mat got = lumivex::img::ToCvMat8U(image);
    ASSERT_EQ(got.type(), CV_8UC3);
    const auto px = [&](int x, int y) { return got.at<cv::Vec3b>(y, x); };
    // Channel 0 is plane 2.
    EXPECT_EQ(px(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(px(1, 0), cv::Vec3b(127, 1, 1));      // 510 / 1020 x 255 = 127.5, truncated
    EXPECT_EQ(px(2, 0), cv::Vec3b(254, 254, 254));  // 254.75 truncated
    EXPECT_EQ(px(3, 0), cv::Vec3b(0, 255, 255));    // above the maxima, below plane 2's min
    // Plane 2 holds 2 here: (2 + 510) / 1020 x 255 = 128. Planes 0 and 1 lie below their minima.
    EXPECT_EQ(px(0, 1), cv::Vec3b(128, 0, 0));      // negative becomes 0
    EXPECT_EQ(px(3, 1), cv::Vec3b(255, 255, 255));

    // Into a colour target: channel 0 goes to plane 2.
    auto target = image.CloneWithoutImage();
    cv::Mat in(2, 4, CV_8UC3, cv::Scalar(10, 20, 30));
    lumivex::img::FromCvMat8U(image, in, target.get());
    // Each expected value undoes the scaling in double and narrows to float last, as the
    // comparison is exact. Here 10 becomes 40 - 510 = -470.
    EXPECT_EQ(target->GetPixelGrayRaw(0, 0, 2), float(10.0 / 255.0 * 1020.0 - 510.0));
    EXPECT_EQ(target->GetPixelGrayRaw(0, 0, 1), float(20.0 / 255.0 * 255.0 + 100.0));
    EXPECT_EQ(target->GetPixelGrayRaw(3, 1, 0), float(30.0 / 255.0 * 1020.0));
}

TEST(ZylCvMat, UnfitMatricesWriteNothing) {
    auto m = MakeManager(Policy::FixedSize);
    auto image = MatImage(m, 3);
    auto target = image->CloneWithoutImage();
    // The baseline is taken before the calls, so a single pixel written by any refused matrix is
    // noticed.
    const std::vector<float> zeros = Read(*target);
    lumivex::img::FromCvMat32F(*image, cv::Mat(24, 37, CV_32FC3, cv::Scalar(1, 1, 1)), target.get());  // taller
    lumivex::img::FromCvMat32F(*image, cv::Mat(23, 38, CV_32FC3, cv::Scalar(1, 1, 1)), target.get());  // wider
    lumivex::img::FromCvMat32F(*image, cv::Mat(23, 37, CV_32FC1, cv::Scalar(1)), target.get());        // one channel
    lumivex::img::FromCvMat32F(*image, cv::Mat(23, 37, CV_8UC3, cv::Scalar(1, 1, 1)), target.get());   // bytes
    lumivex::img::FromCvMat8U(*image, cv::Mat(23, 37, CV_32FC3, cv::Scalar(1, 1, 1)), target.get());
    lumivex::img::FromCvMat8U(*image, cv::Mat(23, 37, CV_8UC3, cv::Scalar(1, 1, 1)), nullptr);
    EXPECT_EQ(Bits(Read(*target)), Bits(zeros));
    // A smaller matrix fills its own extent only.
    lumivex::img::FromCvMat32F(*image, cv::Mat(2, 3, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5)), target.get());
    // The last pixel covered by the two rows and three columns: 0.5 * 1024 - 64 = 448. Its
    // neighbours to the right and below must stay zero.
    EXPECT_EQ(target->GetPixelGrayRaw(2, 1, 0), float(0.5 * 1024 - 64));
    EXPECT_EQ(target->GetPixelGrayRaw(3, 1, 0), 0.0f);
    EXPECT_EQ(target->GetPixelGrayRaw(2, 2, 0), 0.0f);
}

TEST(ZylTransfer, CropAndLiftUpCopyEveryPixelTypeByItsWidth) {
    for (ImageDataType type : {DataTypeInt8, DataTypeInt16, DataTypeInt32, DataTypeReal32, DataTypeReal64})
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            SCOPED_TRACE(std::to_string(int(type)) + (policy == Policy::FixedSize ? " block-wise" : " one block"));
            auto m = MakeManager(policy, 4, 1);
            // Odd sizes keep rows from fitting evenly into blocks, and at one byte per pixel a row
            // is 83 bytes, not a multiple of four.
            const int w = 83, h = 61, planes = 3;
            CZylImage image(m, type, w, h, planes, 1.0, 0.0, 1);
            CVmImage* vm = image.GetVmImage();
            const std::size_t bpl = static_cast<std::size_t>(vm->GetBytesPerLine());
            std::vector<std::uint8_t> bytes(bpl * h * planes);
            std::mt19937 rng(unsigned(type) + 7);
            // Raw random bytes can form NaNs in the floating-point types, so everything below
            // compares bytes and not pixel values.
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < h; ++y)
                    std::memcpy(vm->GetImageAdr(0, y, p, false, false), &bytes[(std::size_t(p) * h + y) * bpl], bpl);
            // Returns a copy of the line, so the comparison does not depend on the block address
            // staying valid after the call.
            const auto line = [&](CZylImage& im, int y, int p) {
                const std::size_t n = static_cast<std::size_t>(im.GetVmImage()->GetBytesPerLine());
                const std::uint8_t* a = im.GetVmImage()->GetImageAdr(0, y, p, true, false);
                return std::vector<std::uint8_t>(a, a + n);
            };

            const CRect r{5, 9, 70, 60};
            auto out = image.Crop(r);
            ASSERT_TRUE(out);
            const std::size_t bpp = static_cast<std::size_t>(image.GetBytesPixel());
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < r.Height(); ++y) {
                    // The column offset counts in bytes: for 16-bit pixels the crop starts 5 * 2 =
                    // 10 bytes into row 9.
                    const auto* from = &bytes[(std::size_t(p) * h + y + r.top) * bpl + r.left * bpp];
                    // Comparing whole vectors also checks the length: a line of the crop must be
                    // exactly 65 pixels wide, with no padding, even at one byte per pixel.
                    ASSERT_EQ(line(*out, y, p), std::vector<std::uint8_t>(from, from + r.Width() * bpp));
                }

            // This changes the image in place, so it follows the crop checks. The reference bytes
            // still hold the original rows.
            image.LiftUp(2);
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < h; ++y) {
                    // With 61 rows, row 58 takes row 60, while rows 59 and 60 stay as they were.
                    const int src = y < h - 2 ? y + 2 : y;  // the last lines keep their values
                    const auto* from = &bytes[(std::size_t(p) * h + src) * bpl];
                    ASSERT_EQ(line(image, y, p), std::vector<std::uint8_t>(from, from + bpl));
                }
        }
}
