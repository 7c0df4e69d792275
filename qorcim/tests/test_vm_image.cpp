// Images in a manager whose memory limit (set in the settings store) is far
// below their size: contents survive swapping, copies, threads reading
// pinned lines, and the loss of the manager; the swap file leaves no trace.
#include "VmTestSupport.h"

#include "qorreg/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using ::testing::InSequence;
using ::testing::StrictMock;
using Policy = CVmManager::AllocationPolicy;

namespace {

// Resident memory of this process (VmRSS of /proc/self/status), or its
// peak (VmHWM) since the last ResetResidentPeak.
std::int64_t ResidentBytes(const char* field = "VmRSS:") {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == field) {
            std::int64_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

bool ResetResidentPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return out.good();
}

// The real machine, with a 1 MB memory limit of 64 KB blocks and a 64 MB
// swap limit stored as the user's VMManager settings.
class VmImageSwapped : public ::testing::Test {
protected:
    void SetUp() override {
        store->set("VMManager", "BlockSize", std::int32_t{64});
        store->set("VMManager", "MemoryRatio", std::int32_t{0});
        store->set("VMManager", "MinMemorySize", std::int32_t{1});
        store->set("VMManager", "MaxDiskSize", std::int32_t{64});
        manager = CVmManager::Create();
    }
    void TearDown() override {
        manager.reset();
        for (const char* name : {"BlockSize", "MemoryRatio", "MinMemorySize", "MaxDiskSize", "AcquiredMemory"})
            store->remove("VMManager", name);
    }

    std::shared_ptr<lumivex::Config> store = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager;
};

TEST_F(VmImageSwapped, ImagesFarAboveTheLimitReadBackIdentical) {
    ASSERT_EQ(manager->GetBlockSize(), 65536);
    ASSERT_EQ(manager->GetMemoryBlockLimit(), 16);
    ASSERT_GT(manager->GetDiskBlockLimit(), 0) << "no swap space in the test folder";
    const fs::path folder = lumivex::platform::PrivateSwapFolder();
    EXPECT_EQ(manager->GetVmStatus().swap_folder, folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(vmtest::OpenFilesIn(folder), 1);  // the swap file, open but nameless

    {
        struct Shape {
            Policy policy;
            std::int64_t bits, width, height, planes;
        };
        const Shape shapes[] = {
            {Policy::FixedSize, 8, 1024, 1024, 3},  // 3 MB
            {Policy::FixedSize, 16, 700, 900, 2},   // 2.5 MB, blocks across the plane boundary
            {Policy::PerPlane, 8, 512, 512, 8},     // 2 MB in blocks of 4 manager blocks
            {Policy::FixedSize, -64, 300, 500, 1},  // 1.2 MB
        };
        std::vector<std::unique_ptr<CVmImage>> images;
        for (const Shape& s : shapes) {
            manager->SetAllocationPolicy(s.policy);
            images.push_back(std::make_unique<CVmImage>(manager, s.bits, s.width, s.height, s.planes));
        }
        for (std::size_t i = 0; i < images.size(); ++i) vmtest::FillPattern(*images[i], i + 10);
        EXPECT_FALSE(images[0]->IsOnMemory());
        for (std::size_t i = 0; i < images.size(); ++i)
            EXPECT_EQ(vmtest::FirstBadLine(*images[i], i + 10), -1) << "image " << i;

        // Copies block by block, whatever is swapped out at the time.
        CVmImage copy(*images[0]);
        CVmImage plane_copy(*images[2]);
        images[0].reset();
        EXPECT_EQ(vmtest::FirstBadLine(copy, 10), -1);
        EXPECT_EQ(vmtest::FirstBadLine(plane_copy, 12), -1);
        EXPECT_GT(manager->GetDiskUsedBytes(), 0);
        EXPECT_TRUE(fs::is_empty(folder));
    }
    EXPECT_EQ(manager->GetCommittedBlocks(), 0);
    manager.reset();
    EXPECT_EQ(vmtest::OpenFilesIn(folder), 0);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(VmImageSwapped, ResidentMemoryStaysNearTheLimit) {
    const std::int64_t before = ResidentBytes();
    CVmImage image(manager, 8, 4096, 4096, 3);  // 48 MB, 48 times the limit
    vmtest::FillPattern(image, 21);
    EXPECT_EQ(vmtest::FirstBadLine(image, 21), -1);
    // A coarse bound: swapped-out blocks give their memory back.
    EXPECT_LT(ResidentBytes() - before, std::int64_t{16} << 20);
}

TEST_F(VmImageSwapped, ThreadsReadPinnedLinesWhileOthersSwap) {
    // 16 MB in 64 KB blocks of 4 lines: about one block in 16 is in memory.
    CVmImage image(manager, 8, 16384, 512, 2);
    vmtest::FillPattern(image, 77);
    std::atomic<int> bad_lines{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&image, &bad_lines, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 1);
            std::uniform_int_distribution<std::int64_t> pick(0, 1023);
            for (int i = 0; i < 200; ++i) {
                const std::int64_t line = pick(random);
                const std::int64_t plane = line / 512, y = line % 512;
                CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
                const std::uint8_t* p = image.GetImageAdr(0, y, plane, true, true, pin);
                const std::uint64_t base = static_cast<std::uint64_t>(line) * 16384;
                for (std::uint64_t x = 0; x < 16384; ++x)
                    if (p[x] != vmtest::PatternByte(77, base + x)) {
                        ++bad_lines;
                        break;
                    }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad_lines.load(), 0);
    EXPECT_EQ(vmtest::FirstBadLine(image, 77), -1);
}

TEST_F(VmImageSwapped, CopyNeedsBothBlocksInMemory) {
    // Planes of 768 KB: 12 of the 16 blocks of memory; a copy would need 24.
    manager->SetAllocationPolicy(Policy::PerPlane);
    CVmImage source(manager, 8, 1024, 768, 3);
    vmtest::FillPattern(source, 5);
    const std::int64_t committed = manager->GetCommittedBlocks();
    CVmImage target;
    EXPECT_THROW(target.CopyImage(source), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(target.GetVmHandle(), nullptr);
    EXPECT_EQ(manager->GetCommittedBlocks(), committed);
    EXPECT_EQ(vmtest::FirstBadLine(source, 5), -1);
}

TEST_F(VmImageSwapped, CopyKeepsTheSourceLayoutAfterAPolicyChange) {
    CVmImage source(manager, 16, 1000, 300, 2);  // fixed-size blocks
    vmtest::FillPattern(source, 8);
    manager->SetAllocationPolicy(Policy::WholeImage);
    CVmImage copy(source);
    EXPECT_EQ(copy.GetBlockCount(), source.GetBlockCount());
    EXPECT_EQ(copy.GetVmHandle()->GetBlockCount(), source.GetVmHandle()->GetBlockCount());
    EXPECT_EQ(copy.GetVmHandle()->GetBlockSize(), 65536);
    EXPECT_EQ(vmtest::FirstBadLine(copy, 8), -1);
}

TEST_F(VmImageSwapped, CopyReportsPlacementThenCopyPerBlock) {
    // Four blocks of 16 lines of 4 KB.
    CVmImage source(manager, 32, 1024, 64, 1);
    ASSERT_EQ(source.GetBlockCount(), 4);
    auto progress = std::make_shared<StrictMock<vmtest::MockProgress>>();
    {
        InSequence order;
        for (int phase = 0; phase < 2; ++phase) {  // placing the blocks, copying them
            EXPECT_CALL(*progress, initialize());
            for (int p : {25, 50, 75, 100}) EXPECT_CALL(*progress, update(p));
            EXPECT_CALL(*progress, finalize());
        }
    }
    CVmImage copy(source, progress);
}

TEST(VmImageOrphaned, ManagerGoneRaisesOnEveryBlockOperation) {
    auto system = std::make_shared<vmtest::FakeSystem>();
    std::shared_ptr<CVmManager> manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(4), system);
    auto image = std::make_unique<CVmImage>(manager, 8, 100, 100, 1);
    auto pin = std::make_unique<CVmImage::AutoReleaseHandle>(image->ScopedHandle());
    image->GetImageAdr(0, 0, 0, false, true, *pin);
    const CVmImage::AddressHandle locked = *pin->handle();

    manager.reset();
    EXPECT_EQ(image->VmManager(), nullptr);
    EXPECT_EQ(image->GetVmHandle()->VmManager(), nullptr);
    using Deleted = lumivex::CVmManagerHandleDeletedError;
    EXPECT_THROW(image->GetImageAdr(0, 0, 0, true, false), Deleted);
    EXPECT_THROW(image->GetBlockOnMemory(0, true), Deleted);
    EXPECT_THROW((void)image->Unlock(locked), Deleted);
    EXPECT_THROW(image->UnlockAll(), Deleted);
    EXPECT_THROW(image->IsOnMemory(), Deleted);
    EXPECT_THROW(image->GetAllocationPolicy(), Deleted);
    CVmImage target;
    EXPECT_THROW(target.CopyImage(*image), Deleted);
    EXPECT_THROW(CVmImage{*image}, Deleted);
    EXPECT_NO_THROW(pin.reset());
    EXPECT_NO_THROW(image.reset());

    CVmImage empty;
    EXPECT_THROW(empty.GetImageAdr(0, 0, 0, true, false), Deleted);
    EXPECT_THROW(empty.CopyImage(CVmImage()), Deleted);
}

TEST(VmImageLocks, AddressHandleRecordsTheLastLockedBlock) {
    auto system = std::make_shared<vmtest::FakeSystem>();
    const auto manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(1), system);  // 4 blocks
    CVmImage image(manager, 32, 65536, 8, 1);                                           // one line per block
    CVmImage::AddressHandle handle;
    EXPECT_FALSE(image.Unlock(handle));  // records nothing
    image.GetImageAdr(0, 0, 0, true, true, &handle);
    image.GetImageAdr(0, 1, 0, true, true, &handle);  // block 0 stays locked
    EXPECT_EQ(handle.block, 1);
    EXPECT_TRUE(image.Unlock(handle));
    for (std::int64_t line = 2; line < 8; ++line) image.GetImageAdr(0, line, 0, true, false);
    EXPECT_EQ(image.GetVmHandle()->GetType(0), CVmBlock::OnMemory);
    EXPECT_EQ(image.GetVmHandle()->GetType(1), CVmBlock::OnDisk);
    {
        auto shared = image.SharedHandle();
        image.GetImageAdr(0, 1, 0, true, true, *shared);
    }
    for (std::int64_t line = 2; line < 8; ++line) image.GetImageAdr(0, line, 0, true, false);
    EXPECT_EQ(image.GetVmHandle()->GetType(1), CVmBlock::OnDisk);  // the shared handle unlocked it
}

// A copy kept only to be read back later goes straight to the swap file as
// it is made: at no point does the process hold much more than before, with
// blocks of 256 KB or one block for the whole image.
TEST(VmImageSetAside, CopyGoesStraightToTheSwapFile) {
    for (const Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
        SCOPED_TRACE(static_cast<int>(policy));
        auto system = std::make_shared<vmtest::FakeSystem>();
        system->real_swap_file = true;  // a file, not memory of this process
        const auto manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(256), system);
        manager->SetAllocationPolicy(policy);
        CVmImage source(manager, 8, 4096, 4096, 3);  // 48 MB, all in memory
        vmtest::FillPattern(source, 31);
        ASSERT_TRUE(source.IsOnMemory());
        const std::int64_t blocks = manager->GetMemoryBlocksInUse();

        ASSERT_TRUE(ResetResidentPeak());
        const std::int64_t before = ResidentBytes();
        CVmImage copy(source, {}, CVmImage::Residence::SwapFile);
        EXPECT_LT(ResidentBytes("VmHWM:") - before, std::int64_t{8} << 20);
        EXPECT_LT(ResidentBytes() - before, std::int64_t{4} << 20);
        EXPECT_EQ(manager->GetMemoryBlocksInUse(), blocks);
        EXPECT_EQ(manager->GetSwapTraffic().bytes_written, std::int64_t{48} << 20);
        EXPECT_TRUE(source.IsOnMemory());
        for (std::int64_t j = 0; j < copy.GetVmHandle()->GetBlockCount(); ++j)
            ASSERT_EQ(copy.GetVmHandle()->GetType(j), CVmBlock::OnDisk) << "block " << j;
        EXPECT_EQ(vmtest::FirstBadLine(copy, 31), -1);
        EXPECT_EQ(vmtest::FirstBadLine(source, 31), -1);
    }

    // Without room in the swap file the copy is made in memory all the same.
    auto system = std::make_shared<vmtest::FakeSystem>();
    system->disk_free = 0;
    const auto full = CVmManagerImpl::Create(vmtest::TinyConfiguration(16), system);
    ASSERT_EQ(full->GetDiskBlockLimit(), 0);
    CVmImage small(full, 8, 1024, 1024, 2);
    vmtest::FillPattern(small, 32);
    CVmImage kept(small, {}, CVmImage::Residence::SwapFile);
    EXPECT_TRUE(kept.IsOnMemory());
    EXPECT_EQ(vmtest::FirstBadLine(kept, 32), -1);
}

// An image read back from the swap file and then written keeps what is
// written once it is taken into use, even through an address fetched for
// reading; only blocks in memory and unlocked are swapped out one by one.
TEST(VmImageSetAside, TakenIntoUseKeepsWritesThroughReadAddresses) {
    auto system = std::make_shared<vmtest::FakeSystem>();
    const auto manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(16, 64), system);
    CVmImage source(manager, 8, 4096, 64, 2);  // 8 blocks of 16 lines
    vmtest::FillPattern(source, 40);
    CVmImage copy(source, {}, CVmImage::Residence::SwapFile);
    const auto& handle = copy.GetVmHandle();
    ASSERT_EQ(handle->GetType(0), CVmBlock::OnDisk);
    EXPECT_FALSE(manager->SwapOutBlock(handle, 0));  // not in memory
    EXPECT_FALSE(manager->SwapOutBlock(handle, 8));  // no such block

    copy.TakeIntoUse();
    EXPECT_TRUE(copy.IsOnMemory());
    std::uint8_t* line = copy.GetImageAdr(0, 3, 0, true, false);
    line[5] = static_cast<std::uint8_t>(line[5] + 1);
    {
        CVmImage::AutoReleaseHandle pin = copy.ScopedHandle();
        copy.GetImageAdr(0, 0, 0, true, true, pin);
        EXPECT_FALSE(manager->SwapOutBlock(handle, 0));  // locked
    }
    ASSERT_TRUE(manager->SwapOutBlock(handle, 0));
    EXPECT_EQ(handle->GetType(0), CVmBlock::OnDisk);
    EXPECT_EQ(copy.GetImageAdr(0, 3, 0, true, false)[5],
              static_cast<std::uint8_t>(vmtest::PatternByte(40, 3 * 4096 + 5) + 1));
    EXPECT_EQ(vmtest::FirstBadLine(source, 40), -1);
}

}  // namespace
