// Block shapes of images under the three allocation policies, pixel
// addressing inside blocks, and shapes that cannot be held.
#include "VmTestSupport.h"

#include <gtest/gtest.h>

using Policy = CVmManager::AllocationPolicy;

namespace {

// Every test gets a fresh fixture, so the policy set and the blocks committed in one test cannot
// reach the next.
class VmShape : public ::testing::Test {
protected:
    // Must stay declared before `manager`: members are initialised in declaration order, and the
    // manager's initialiser reads this pointer.
    std::shared_ptr<vmtest::FakeSystem> system = std::make_shared<vmtest::FakeSystem>();
    std::shared_ptr<CVmManagerImpl> manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(64), system);
};

// One row holds the inputs first, then the expected shape. `lines_per_block` is what a block could
// hold, `shape_lines` what the image really uses of it: an 8-bit image of 1x1 has 262144 against
// 1.
struct ShapeCase {
    Policy policy;
    std::int64_t bits, width, height, planes;
    std::int64_t bytes_per_line, lines_per_block, block_count, last_block_lines, shape_lines;
};

// Worked by hand: 256 KB blocks; lines per block = 262144 / bytes per line
// under the fixed-size policy, the height per plane, all lines for one block.
const ShapeCase kShapes[] = {
    {Policy::FixedSize, 32, 1000, 800, 3, 4000, 65, 37, 60, 65},
    {Policy::FixedSize, -32, 1000, 800, 3, 4000, 65, 37, 60, 65},
    {Policy::PerPlane, 32, 1000, 800, 3, 4000, 800, 3, 800, 800},
    {Policy::WholeImage, 32, 1000, 800, 3, 4000, 2400, 1, 2400, 2400},
    {Policy::FixedSize, 8, 1, 1, 1, 1, 262144, 1, 1, 1},       // fewer lines than a block holds
    {Policy::FixedSize, 64, 32768, 3, 1, 262144, 1, 3, 1, 1},  // a line of exactly one block
    {Policy::FixedSize, -64, 100, 50, 2, 800, 327, 1, 100, 100},
    {Policy::PerPlane, 16, 300, 1, 2, 600, 1, 2, 1, 1},
};

// Planes follow one another without a gap under the fixed-size policy, so a block may span two
// planes. For 1000x800x3 at 32 bits, a line takes 4000 bytes and a block holds 262144 / 4000 = 65
// lines; the 2400 lines fill 36 blocks (2340 lines) and leave 60 for the 37th.
TEST_F(VmShape, PoliciesCutImagesIntoBlocks) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(::testing::Message() << "policy " << static_cast<int>(c.policy) << " bits " << c.bits << " "
                                          << c.width << "x" << c.height << "x" << c.planes);
        // All cases share one manager, so the policy has to be set before each image is built.
        manager->SetAllocationPolicy(c.policy);
        CVmImage image(manager, c.bits, c.width, c.height, c.planes);
        // The sign of the bit count does not affect the size: -64 gives 8 bytes, just as 64 does.
        EXPECT_EQ(image.GetBytesPixel(), std::abs(c.bits) / 8);
        EXPECT_EQ(image.GetBytesPerLine(), c.bytes_per_line);
        EXPECT_EQ(image.GetLinesPerBlock(), c.lines_per_block);
        EXPECT_EQ(image.GetBlockCount(), c.block_count);
        EXPECT_EQ(image.GetVmHandle()->GetBlockCount(), c.block_count);
        EXPECT_EQ(image.GetBlockLineCount(c.block_count - 1), c.last_block_lines);
        EXPECT_EQ(image.GetBlockShape().lines, c.shape_lines);
        EXPECT_EQ(image.GetBlockShape().width, c.width);
        EXPECT_EQ(image.GetAllocationPolicy(), c.policy);
        EXPECT_TRUE(image.GetParallel());
    }
}

TEST_F(VmShape, PixelAddressesLieInTheirBlock) {
    struct AddressCase {
        Policy policy;
        std::int64_t x, y, plane;
        std::int64_t block, offset;  // byte offset inside the block
    };
    // 1000 x 800 x 3, 4 bytes per pixel, 4000 bytes per line.
    const AddressCase cases[] = {
        {Policy::FixedSize, 0, 0, 1, 12, 80000},  // line 800 = 12 x 65 + 20
        {Policy::FixedSize, 999, 64, 0, 0, 64 * 4000 + 999 * 4},
        {Policy::FixedSize, 0, 65, 0, 1, 0},
        {Policy::FixedSize, 7, 799, 2, 36, 59 * 4000 + 28},  // last line of the short last block
        {Policy::PerPlane, 5, 799, 2, 2, 799 * 4000 + 20},
        {Policy::WholeImage, 1, 0, 2, 0, 1600 * 4000 + 4},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.x << "," << c.y << " plane " << c.plane);
        manager->SetAllocationPolicy(c.policy);
        CVmImage image(manager, 32, 1000, 800, 3);
        // The difference of the two pointers means something only while both refer to the same
        // loaded block, so nothing else is accessed between the two calls.
        const std::uint8_t* pixel = image.GetImageAdr(c.x, c.y, c.plane, true, false);
        const auto* block = static_cast<const std::uint8_t*>(image.GetBlockOnMemory(c.block, true));
        // A fatal check, because the subtraction below must not run on a null block.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(pixel - block, c.offset);
    }
}

// 10,000,000 / 262144 is a little over 38, so each plane is rounded up to 39 x 262144 = 10,223,616
// bytes, and the tail behind the pixels stays unused.
TEST_F(VmShape, PerPlaneBlocksAreWholeManagerBlocks) {
    // A plane of 10,000,000 bytes takes 39 blocks of 256 KB.
    manager->SetAllocationPolicy(Policy::PerPlane);
    CVmImage image(manager, 32, 2500000, 1, 2);
    EXPECT_EQ(image.GetVmHandle()->GetBlockSize(), 10223616);
    EXPECT_EQ(image.GetVmHandle()->GetBlockCount(), 2);
    EXPECT_EQ(manager->GetCommittedBlocks(), 2 * 39);
}

// 70000 pixels of 4 bytes make a line of 280000 bytes, more than the 262144 of a block, so the
// division gives 0 lines per block.
TEST_F(VmShape, LineLongerThanABlockIsRefused) {
    manager->SetAllocationPolicy(Policy::FixedSize);
    EXPECT_EQ(manager->GetLinesPerBlock(280000, 10, 1), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(CVmImage(manager, 32, 70000, 10, 1), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "m_nLinesPerBlock(0) <= 0\n");
    EXPECT_EQ(manager->GetCommittedBlocks(), 0);
}

// The first three rows have products of 2^64 or more, which would wrap in 64 bits and could pass
// for a small image. The 1 TiB row does not overflow and has to be refused for its size alone.
TEST_F(VmShape, ShapesThatCannotBeHeldFailCleanly) {
    struct Case {
        Policy policy;
        std::int64_t bits, width, height, planes;
    };
    const Case cases[] = {
        {Policy::FixedSize, 32, std::int64_t{1} << 62, 1, 1},                    // bytes per line overflow
        {Policy::WholeImage, 8, 1, std::int64_t{1} << 40, 1 << 30},              // lines overflow
        {Policy::PerPlane, 8, std::int64_t{1} << 32, std::int64_t{1} << 32, 1},  // plane bytes overflow
        {Policy::WholeImage, 8, 1 << 20, 1 << 20, 1},                            // 1 TiB: refused, not attempted
        {Policy::FixedSize, 0, 10, 10, 1},                                       // no bytes per pixel
        {Policy::PerPlane, 16, 10, 0, 3},                                        // no lines
        {Policy::FixedSize, 16, -5, 10, 1},
        {static_cast<Policy>(7), 16, 10, 10, 1},  // no such policy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "policy " << static_cast<int>(c.policy) << " " << c.width << "x"
                                          << c.height << "x" << c.planes);
        manager->SetAllocationPolicy(c.policy);
        ::testing::internal::CaptureStderr();
        // No image exists after the throw, so the two counters below show that nothing taken on
        // the way to the failure is still held.
        EXPECT_THROW(CVmImage(manager, c.bits, c.width, c.height, c.planes), lumivex::CVmMemoryAllocationError);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(manager->GetCommittedBlocks(), 0);
        EXPECT_EQ(manager->GetMemoryBlocksInUse(), 0);
    }
}

// The shape itself would fit, so the missing manager is the only cause; it is reported with the
// same message as a line too long for a block.
TEST_F(VmShape, ImageWithoutManagerIsRefused) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(CVmImage(nullptr, 8, 10, 10, 1), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "m_nLinesPerBlock(0) <= 0\n");
}

TEST_F(VmShape, AddressBeyondTheBlocksIsRefused) {
    CVmImage image(manager, 8, 262144, 2, 1);  // one line per block, two blocks
    EXPECT_NE(image.GetImageAdr(262143, 1, 0, true, false), nullptr);
    EXPECT_THROW(image.GetImageAdr(0, 2, 0, true, false), lumivex::CVmMemoryAllocationError);
    EXPECT_THROW(image.GetImageAdr(0, 0, 1, true, false), lumivex::CVmMemoryAllocationError);
    EXPECT_THROW(image.GetImageAdr(0, -1, 0, true, false), lumivex::CVmMemoryAllocationError);
    // Multiplying this line index by the line size would overflow 64 bits, so it must be refused
    // before it can wrap to a valid address.
    EXPECT_THROW(image.GetImageAdr(0, INT64_MAX, 0, true, false), lumivex::CVmMemoryAllocationError);
    // Unlike GetImageAdr, which throws, a block index out of range on either side is answered with
    // null.
    EXPECT_EQ(image.GetBlockOnMemory(2, true), nullptr);
    EXPECT_EQ(image.GetBlockOnMemory(-1, true), nullptr);
}

}  // namespace
