// The manager's admission, placement, eviction and swap-file bookkeeping,
// observed through images on a machine with fixed figures and an in-memory
// swap file that counts its transfers; its settings in the store.
#include "VmTestSupport.h"

#include "qorreg/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using ::testing::InSequence;
using ::testing::StrictMock;
using Policy = CVmManager::AllocationPolicy;

namespace {

constexpr std::int64_t kBlock = 256 * 1024;

// Images of one 256 KB block per line: block index = line.
CVmImage BlockImage(const std::shared_ptr<CVmManager>& manager, std::int64_t blocks,
                    const std::shared_ptr<lumivex::Progress>& progress = {}) {
    return CVmImage(manager, 32, kBlock / 4, blocks, 1, progress);
}

class VmManager : public ::testing::Test {
protected:
    // Memory for 4 blocks; free disk space for 10, of which 80 % (8) serve.
    void SetUp() override {
        system->disk_free = 10 * kBlock;
        lumivex::Config::DefaultConfig()->remove("VMManager", "MaxDiskSize");
    }
    std::shared_ptr<CVmManagerImpl> Make(std::int32_t limitMB = 1) {
        return CVmManagerImpl::Create(vmtest::TinyConfiguration(limitMB), system);
    }
    std::shared_ptr<vmtest::FakeSystem> system = std::make_shared<vmtest::FakeSystem>();
};

TEST_F(VmManager, AdmissionKeepsTwoBlocksInHand) {
    const auto m = Make();
    ASSERT_EQ(m->GetMemoryBlockLimit(), 4);
    ASSERT_EQ(m->GetDiskBlockLimit(), 8);
    EXPECT_EQ(m->GetTotalBlockLimit(), 12);

    auto refused = std::make_shared<StrictMock<vmtest::MockProgress>>();  // no call at all
    EXPECT_EQ(m->AllocHandle(11, refused), nullptr);

    auto h = m->AllocHandle(10, nullptr);  // (10 + 2) blocks fit exactly
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(m->GetCommittedBlocks(), 10);
    EXPECT_EQ(m->GetMemoryBlocksInUse(), 4);
    EXPECT_EQ(m->GetDiskBlocksInUse(), 6);
    // Two blocks are still free, yet a third handle would leave too few.
    EXPECT_EQ(m->AllocHandle(1, refused), nullptr);
    m->ReleaseHandle(h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(m->GetCommittedBlocks(), 0);
    EXPECT_EQ(m->GetMemoryBlocksInUse(), 0);
    EXPECT_EQ(m->GetFreeDiskRegionCount(), 6);
}

TEST_F(VmManager, PlacementReportsPercentBeforeEachBlock) {
    const auto m = Make();
    auto progress = std::make_shared<StrictMock<vmtest::MockProgress>>();
    {
        InSequence order;
        EXPECT_CALL(*progress, initialize());
        for (int p : {25, 50, 75, 100}) EXPECT_CALL(*progress, update(p));
        EXPECT_CALL(*progress, finalize());
    }
    auto h = m->AllocHandle(4, progress);
    ASSERT_NE(h, nullptr);
    m->ReleaseHandle(h);
}

TEST_F(VmManager, FailedPlacementRollsBack) {
    const auto m = Make();
    system->swap->fail_grow = true;  // the swap file cannot grow
    auto progress = std::make_shared<StrictMock<vmtest::MockProgress>>();
    {
        InSequence order;
        EXPECT_CALL(*progress, initialize());
        for (int p : {16, 33, 50, 66, 83}) EXPECT_CALL(*progress, update(p));
        EXPECT_CALL(*progress, finalize()).Times(2);
    }
    EXPECT_EQ(m->AllocHandle(6, progress), nullptr);
    EXPECT_EQ(m->GetMemoryBlocksInUse(), 0);
    EXPECT_EQ(m->GetCommittedBlocks(), 0);
    EXPECT_EQ(m->GetDiskBlocksInUse(), 0);
}

TEST_F(VmManager, DiskBlockLimitIsTheSmallerOfSettingAndFreeSpace) {
    struct Case {
        std::int32_t max_disk_mb;  // 0: not stored (8000)
        std::uint64_t free_bytes;
        std::int64_t disk_blocks, available_swap_mb;
    };
    const Case cases[] = {
        {0, 10 * kBlock, 8, 2},                       // 80 % of 10 blocks; 8 x 256 KB = 2 MB
        {1, 400 * kBlock, 4, 80},                     // 1 MB of 256 KB blocks
        {0, std::uint64_t{100} << 30, 32000, 81920},  // 8000 MB
        {0, kBlock, 0, 0},                            // under one block at 80 %: no swap file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "MaxDiskSize " << c.max_disk_mb << " free " << c.free_bytes);
        if (c.max_disk_mb)
            lumivex::Config::DefaultConfig()->set("VMManager", "MaxDiskSize", c.max_disk_mb);
        else
            lumivex::Config::DefaultConfig()->remove("VMManager", "MaxDiskSize");
        system->disk_free = c.free_bytes;
        system->swap = std::make_shared<vmtest::SwapLog>();
        const auto m = Make();
        EXPECT_EQ(m->GetDiskBlockLimit(), c.disk_blocks);
        EXPECT_EQ(CVmManagerImpl::AvailableSwapMB(), c.available_swap_mb);
        EXPECT_EQ(m->GetVmStatus().available_swap, c.available_swap_mb);
        EXPECT_EQ(system->swap->opened, c.disk_blocks > 0);
        EXPECT_EQ(m->GetVmStatus().disk_limit, c.disk_blocks > 0 ? (c.max_disk_mb ? c.max_disk_mb : 8000) : 0);
    }
}

TEST_F(VmManager, WithoutSwapSpaceOnlyMemoryIsUsed) {
    system->disk_free = kBlock;
    const auto m = Make();
    EXPECT_EQ(m->GetDiskBlockLimit(), 0);
    EXPECT_NO_THROW(BlockImage(m, 2));
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(BlockImage(m, 3), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "m_VmHandle is nullptr\n");
}

TEST_F(VmManager, UnchangedBlocksAreDroppedWithoutWriting) {
    const auto m = Make();
    CVmImage image = BlockImage(m, 8);
    vmtest::FillPattern(image, 1);  // blocks 4..7 dirty in memory, 0..3 on disk
    const int after_fill = system->swap->writes;
    for (std::int64_t b = 0; b < 4; ++b) ASSERT_NE(image.GetBlockOnMemory(b, true), nullptr);
    EXPECT_EQ(system->swap->writes, after_fill + 4);  // 4..7 written on their way out

    const int reads = system->swap->reads;
    for (std::int64_t b = 4; b < 8; ++b) ASSERT_NE(image.GetBlockOnMemory(b, true), nullptr);
    EXPECT_EQ(system->swap->writes, after_fill + 4);  // 0..3 still had valid disk copies
    EXPECT_EQ(system->swap->reads, reads + 4);

    // A block written to after being read back is written again.
    ASSERT_NE(image.GetBlockOnMemory(4, false), nullptr);
    for (std::int64_t b = 0; b < 4; ++b) ASSERT_NE(image.GetBlockOnMemory(b, true), nullptr);
    EXPECT_EQ(system->swap->writes, after_fill + 5);
    EXPECT_EQ(vmtest::FirstBadLine(image, 1), -1);
}

TEST_F(VmManager, EvictionTakesTheLeastRecentlyUsedUnlockedBlock) {
    const auto m = Make();
    CVmImage image = BlockImage(m, 8);
    const auto& h = image.GetVmHandle();
    for (std::int64_t b : {4, 5, 6, 7, 0, 1, 2, 3}) ASSERT_NE(image.GetBlockOnMemory(b, false), nullptr);
    // In memory now 0..3, fetched in that order. Block 0 is locked.
    ASSERT_TRUE(m->LockBlock(h, true, 0));
    ASSERT_NE(image.GetBlockOnMemory(4, true), nullptr);
    EXPECT_EQ(h->GetType(0), CVmBlock::OnMemory);
    EXPECT_EQ(h->GetType(1), CVmBlock::OnDisk);

    // A second unlock leaves the count below zero; a later lock only brings
    // it back to 0, so the block can be evicted.
    EXPECT_TRUE(m->LockBlock(h, false, 0));
    EXPECT_TRUE(m->LockBlock(h, false, 0));
    EXPECT_TRUE(m->LockBlock(h, true, 0));
    ASSERT_NE(image.GetBlockOnMemory(5, true), nullptr);
    EXPECT_EQ(h->GetType(0), CVmBlock::OnDisk);
    EXPECT_FALSE(m->LockBlock(h, true, 0));  // not in memory
    EXPECT_FALSE(image.IsOnMemory());
}

TEST_F(VmManager, BlocksThatCannotComeInStayOnDisk) {
    const auto m = Make();
    CVmImage image = BlockImage(m, 8);
    vmtest::FillPattern(image, 2);
    std::vector<CVmImage::AutoReleaseHandle> pins;
    for (std::int64_t line = 4; line < 8; ++line) {
        pins.push_back(image.ScopedHandle());
        image.GetImageAdr(0, line, 0, true, true, pins.back());
    }
    // Every block in memory is locked: nothing can make room.
    EXPECT_EQ(image.GetBlockOnMemory(0, true), nullptr);
    EXPECT_EQ(image.GetVmHandle()->GetType(0), CVmBlock::OnDisk);
    {
        CVmImage::AutoReleaseHandle failed = image.ScopedHandle();
        EXPECT_THROW(image.GetImageAdr(0, 0, 0, true, true, failed), lumivex::CVmMemoryAllocationError);
        EXPECT_EQ(failed.handle()->block, -1);
    }  // unlocks nothing
    EXPECT_EQ(image.GetBlockOnMemory(1, true), nullptr);

    // A failing read gives no address either, and keeps the data on disk.
    pins.clear();
    system->swap->fail_reads = true;
    EXPECT_EQ(image.GetBlockOnMemory(0, true), nullptr);
    EXPECT_EQ(image.GetVmHandle()->GetType(0), CVmBlock::OnDisk);
    EXPECT_EQ(m->GetMemoryBlocksInUse(), 3);  // one block made room and its memory was given back
    system->swap->fail_reads = false;
    EXPECT_EQ(vmtest::FirstBadLine(image, 2), -1);
}

TEST_F(VmManager, UnlockAllReleasesEveryLock) {
    const auto m = Make();
    CVmImage image = BlockImage(m, 8);
    for (std::int64_t line = 0; line < 4; ++line) {
        image.GetImageAdr(0, line, 0, false, true);
        image.GetImageAdr(0, line, 0, false, true);  // counted twice
    }
    EXPECT_EQ(image.GetBlockOnMemory(5, true), nullptr);
    image.UnlockAll();
    EXPECT_NE(image.GetBlockOnMemory(5, true), nullptr);
}

TEST_F(VmManager, ReleasedRegionsOfTheSwapFileAreReused) {
    const auto m = Make();
    {
        CVmImage first = BlockImage(m, 8);  // 4 in memory, 4 on disk
        EXPECT_EQ(m->GetDiskBlocksInUse(), 4);
        vmtest::FillPattern(first, 3);  // each block swapped in takes its copy along
        EXPECT_EQ(m->GetDiskBlocksInUse(), 8);
        EXPECT_EQ(m->GetDiskUsedBytes(), 8 * kBlock);
    }
    EXPECT_EQ(m->GetFreeDiskRegionCount(), 8);
    CVmImage second = BlockImage(m, 8);
    EXPECT_EQ(m->GetFreeDiskRegionCount(), 4);
    vmtest::FillPattern(second, 4);
    EXPECT_EQ(vmtest::FirstBadLine(second, 4), -1);
    EXPECT_EQ(m->GetDiskBlocksInUse(), 8);  // the file never grew
    EXPECT_EQ(m->GetFreeDiskRegionCount(), 0);
}

TEST_F(VmManager, FullDiskGivesUpADiskCopyToMakeRoom) {
    const auto m = Make();
    CVmImage image = BlockImage(m, 10);  // 4 in memory, 6 on disk of 8
    ::testing::internal::CaptureStderr();
    vmtest::FillPattern(image, 5);  // evictions soon find no fresh region
    const std::int64_t bad = vmtest::FirstBadLine(image, 5);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad, -1);
    EXPECT_NE(err.find("Disk limit has been reached.\n"), std::string::npos);
    EXPECT_EQ(m->GetDiskBlocksInUse(), 8);
}

// Images of other block sizes leave regions of the swap file that fit no
// new block as they are: they must be joined (and cut) to be used again.
TEST_F(VmManager, FreedRegionsServeBlocksOfAnyLaterSize) {
    // 1 MB of memory and 1 MB of swap file in 64 KB blocks: 16 + 16.
    constexpr std::int64_t kSmall = 64 * 1024;
    system->disk_free = std::uint64_t{1} << 30;
    lumivex::Config::DefaultConfig()->set("VMManager", "MaxDiskSize", std::int32_t{1});
    struct Shape {
        const char* name;
        Policy policy;
        std::int64_t width, height, planes;  // bytes
    };
    const Shape shapes[] = {
        {"24 blocks of 64 KB", Policy::FixedSize, kSmall, 24, 1},
        {"8 blocks of 64 KB", Policy::FixedSize, kSmall, 8, 1},
        {"3 planes of 360 KB", Policy::PerPlane, 600, 600, 3},
        {"3 planes of 200 KB", Policy::PerPlane, 400, 500, 3},
        {"one block of 600 KB", Policy::WholeImage, 600, 512, 2},
        {"2 planes of 150 KB", Policy::PerPlane, 300, 500, 2},
    };
    // A step allocates a shape into the next slot and fills it, or frees a
    // slot. Before each allocation with nothing held, a fresh manager must be
    // able to place and fill the shape; then so must this one.
    struct Step {
        bool allocate;
        int index;  // shape, or slot to free
    };
    const auto A = [](int shape) { return Step{true, shape}; };
    const auto F = [](int slot) { return Step{false, slot}; };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"small blocks, then planes", {A(0), F(0), A(2)}},
        {"small blocks, then one large block", {A(0), F(0), A(4)}},
        {"planes, then larger planes", {A(3), F(0), A(2)}},
        {"mixed sizes freed in allocation order", {A(3), A(1), F(0), F(1), A(2)}},
        {"mixed sizes freed in reverse order", {A(1), A(3), F(1), F(0), A(2)}},
        {"larger, smaller, larger again", {A(2), F(0), A(0), F(1), A(4), F(2), A(2)}},
        {"many rounds", {A(5), A(1), F(1), F(0), A(0), F(2), A(3), F(3), A(2), F(4), A(4), F(5), A(0)}},
    };
    const auto fresh_manager = [] {
        auto machine = std::make_shared<vmtest::FakeSystem>();
        machine->disk_free = std::uint64_t{1} << 30;
        return CVmManagerImpl::Create(vmtest::TinyConfiguration(1, 64), machine);
    };
    // Places and fills the shape; false when either fails.
    const auto place = [](const std::shared_ptr<CVmManagerImpl>& m, const Shape& shape, std::uint64_t seed,
                          std::unique_ptr<CVmImage>& out) {
        m->SetAllocationPolicy(shape.policy);
        try {
            out = std::make_unique<CVmImage>(m, 8, shape.width, shape.height, shape.planes);
            vmtest::FillPattern(*out, seed);
            return vmtest::FirstBadLine(*out, seed) == -1;
        } catch (const lumivex::CVmMemoryAllocationError&) {
            out.reset();
            return false;
        }
    };

    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        const auto m = fresh_manager();
        ASSERT_EQ(m->GetMemoryBlockLimit(), 16);
        ASSERT_EQ(m->GetDiskBlockLimit(), 16);
        std::vector<std::unique_ptr<CVmImage>> slots;
        ::testing::internal::CaptureStderr();  // evictions may meet the disk limit on the way
        for (const Step& step : sequence.steps) {
            if (!step.allocate) {
                slots.at(static_cast<std::size_t>(step.index)).reset();
                continue;
            }
            const Shape& shape = shapes[step.index];
            SCOPED_TRACE(::testing::Message() << "slot " << slots.size() << ": " << shape.name);
            const bool alone = std::none_of(slots.begin(), slots.end(), [](const auto& s) { return s != nullptr; });
            if (alone) {
                std::unique_ptr<CVmImage> reference;
                ASSERT_TRUE(place(fresh_manager(), shape, 1, reference)) << "the table asks too much";
            }
            slots.emplace_back();
            const bool placed = place(m, shape, slots.size(), slots.back());
            if (alone) EXPECT_TRUE(placed);
        }
        // What is still held kept its pixels.
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (slots[k]) EXPECT_EQ(vmtest::FirstBadLine(*slots[k], k + 1), -1) << "slot " << k;
        slots.clear();
        EXPECT_EQ(m->GetCommittedBlocks(), 0);
        EXPECT_EQ(m->GetMemoryBlocksInUse(), 0);
        // With everything freed, the largest image a fresh manager admits
        // (all blocks of memory and swap file but the two kept in hand) fits.
        const Shape largest{"30 blocks of 64 KB", Policy::FixedSize, kSmall, 30, 1};
        std::unique_ptr<CVmImage> reference, last;
        ASSERT_TRUE(place(fresh_manager(), largest, 1, reference));
        EXPECT_TRUE(place(m, largest, 2, last)) << largest.name;
        ::testing::internal::GetCapturedStderr();
    }
    lumivex::Config::DefaultConfig()->remove("VMManager", "MaxDiskSize");
}

TEST_F(VmManager, HandleStateWithoutBlocksOnDisk) {
    const auto m = Make();
    EXPECT_TRUE(m->IsHandleOnMemory(nullptr));
    CVmImage image = BlockImage(m, 3);
    EXPECT_TRUE(image.IsOnMemory());
    EXPECT_FALSE(m->LockBlock(image.GetVmHandle(), true, 3));
    EXPECT_EQ(m->GetBlockAddress(nullptr, 0, true), nullptr);
}

// ---- settings ----

TEST_F(VmManager, ConfigurationFromTheStore) {
    struct Case {
        std::int32_t stored_kb;
        std::int64_t block_size;
    };
    const auto store = lumivex::Config::DefaultConfig();
    store->set("VMManager", "MemoryRatio", std::int32_t{55});
    store->set("VMManager", "MinMemorySize", std::int32_t{7});
    store->set("VMManager", "ReservedMemory", std::int32_t{123});
    store->set("VMManager", "VMDrive", std::string("/data/swap"));
    store->set("VMManager", "MaxDiskSize", std::int32_t{900});
    store->set("VMManager", "Wow64MemoryRatio", std::int32_t{50});
    store->set("VMManager", "AvailPhysMemory", false);
    // A block larger than any memory would make every image fail.
    for (const Case& c : {Case{64, 65536}, Case{-1, 262144}, Case{0, 262144}, Case{2147483647, 262144}}) {
        store->set("VMManager", "BlockSize", c.stored_kb);
        EXPECT_EQ(CVmManagerConfiguration::CurrentConfiguration()->block_size, c.block_size) << c.stored_kb;
    }
    const auto cfg = CVmManagerConfiguration::CurrentConfiguration();
    EXPECT_EQ(cfg->memory_ratio, 55);
    EXPECT_EQ(cfg->min_memory_size, 7);
    EXPECT_EQ(cfg->reserved_memory, 123);
    EXPECT_EQ(cfg->vm_drive, "/data/swap");
    EXPECT_EQ(cfg->max_disk_size, 900);
    EXPECT_EQ(cfg->wow64_memory_ratio, 50);
    EXPECT_FALSE(cfg->avail_phys_memory);
    for (const char* name : {"BlockSize", "MemoryRatio", "MinMemorySize", "ReservedMemory", "VMDrive", "MaxDiskSize",
                             "Wow64MemoryRatio", "AvailPhysMemory"})
        store->remove("VMManager", name);

    const auto defaults = CVmManagerConfiguration::CurrentConfiguration();
    EXPECT_EQ(defaults->block_size, 262144);
    EXPECT_EQ(defaults->memory_ratio, 70);
    EXPECT_EQ(defaults->min_memory_size, 32);
    EXPECT_EQ(defaults->reserved_memory, -1);
    EXPECT_EQ(defaults->max_disk_size, 8000);
    EXPECT_EQ(defaults->wow64_memory_ratio, 90);
    EXPECT_TRUE(defaults->avail_phys_memory);
    EXPECT_TRUE(defaults->vm_drive.empty());
}

TEST_F(VmManager, AcquiredMemoryIsRecordedAndWriteVmStatusClearsIt) {
    const auto store = lumivex::Config::DefaultConfig();
    const auto m = Make(3);
    EXPECT_EQ(store->get("VMManager", "AcquiredMemory", std::int32_t{-1}), 3);
    EXPECT_EQ(m->GetMemoryInfo().limit, 3 << 20);

    store->set("VMManager", "VMDrive", std::string("/old"));
    VMSTATUS status = m->GetVmStatus();
    status.memory_ratio = 40;
    status.disk_limit = std::int64_t{5} << 32;  // needs the 64-bit value
    CVmManager::WriteVmStatus(status);
    EXPECT_EQ(store->get("VMManager", "VMDrive", std::string("none")), "none");
    EXPECT_EQ(store->get("VMManager", "MemoryRatio", std::int64_t{0}), 40);
    EXPECT_EQ(store->get("VMManager", "MaxDiskSize", std::int64_t{0}), std::int64_t{5} << 32);
    EXPECT_EQ(store->get("VMManager", "AcquiredMemory", std::int32_t{-1}), -1);

    status.swap_drive = "/data/swap";
    CVmManager::WriteVmStatus(status);
    EXPECT_EQ(store->get("VMManager", "VMDrive", std::string()), "/data/swap");
    store->remove("VMManager", "VMDrive");
    store->remove("VMManager", "MemoryRatio");
    store->remove("VMManager", "MaxDiskSize");
}

TEST_F(VmManager, StatusRecords) {
    const auto m = Make();
    const VMSTATUS s = m->GetVmStatus();
    EXPECT_EQ(s.block_size_kb, 256);
    EXPECT_EQ(s.memory_ratio, 0);
    EXPECT_EQ(s.reserved_memory, -1);
    EXPECT_EQ(s.min_memory, 1);
    EXPECT_EQ(s.swap_folder, system->temp.string());
    EXPECT_TRUE(s.swap_drive.empty());

    struct Case {
        std::uint64_t free_bytes;
        std::int64_t disk_limit;
    };
    // (free / 256 * 8 / 10 * 256) >> 20, capped at 8000, worked by hand.
    for (const Case& c : {Case{std::uint64_t{1} << 30, 819}, Case{std::uint64_t{1} << 40, 8000}, Case{0, 0}}) {
        system->disk_free = c.free_bytes;
        const VMSTATUS d = m->GetDefaultVmStatus();
        EXPECT_EQ(d.disk_limit, c.disk_limit) << c.free_bytes;
        EXPECT_EQ(d.block_size_kb, 256);
        EXPECT_EQ(d.memory_ratio, 70);
        EXPECT_EQ(d.reserved_memory, -1);
        EXPECT_EQ(d.min_memory, 32);
        EXPECT_EQ(d.available_swap, 0);
    }
}

}  // namespace

// Block memory: small blocks share huge pages, so a block's memory may have
// served another block before. Every block still comes zero-filled, blocks
// never overlap, and large blocks start on a huge-page boundary.
TEST(PageMemory, BlocksComeZeroedApartAndAligned) {
    using lumivex::platform::PageMemory;
    constexpr std::uint64_t kHuge = 2 << 20;
    const std::uint64_t sizes[] = {4096, 256 * 1024, 300 * 1024 + 5, kHuge / 2, kHuge / 2 + 1, kHuge, 5 * kHuge + 7};
    auto zero = [](const PageMemory& m) {
        const auto* p = static_cast<const unsigned char*>(m.address());
        return std::all_of(p, p + m.size(), [](unsigned char c) { return c == 0; });
    };
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(size);
        // Blocks kept across rounds hold their huge pages, so the next round
        // gets the memory of the blocks freed beside them.
        std::vector<std::pair<std::unique_ptr<PageMemory>, int>> kept;
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<PageMemory>> blocks;
            for (int i = 0; i < 12; ++i) {
                blocks.push_back(PageMemory::Allocate(size));
                ASSERT_TRUE(blocks.back());
                ASSERT_EQ(blocks.back()->size(), size);
                EXPECT_TRUE(zero(*blocks.back())) << "round " << round << " block " << i;
                if (size >= kHuge) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()->address()) % kHuge, 0u);
                std::memset(blocks.back()->address(), round * 12 + i + 1, size);
            }
            for (int i = 1; i < 12; i += 2) kept.emplace_back(std::move(blocks[i]), round * 12 + i + 1);
        }
        for (const auto& [block, value] : kept) {
            const auto* p = static_cast<const unsigned char*>(block->address());
            EXPECT_TRUE(std::all_of(p, p + size, [v = value](unsigned char c) { return c == v; })) << value;
        }
    }
}

// A large block of a size that is not a whole number of pages leaves no
// mapping behind once it is freed: the memory just past its last page was
// part of the huge-page-aligned reservation and must go with it.
TEST(PageMemory, FreedLargeBlocksLeaveNothingMapped) {
    using lumivex::platform::PageMemory;
    constexpr std::uint64_t kHuge = 2 << 20;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto mapped = [&](std::uintptr_t address) {
        return ::msync(reinterpret_cast<void*>(address), page, MS_ASYNC) == 0 || errno != ENOMEM;
    };
    for (const std::uint64_t size : {kHuge + 1, 3 * kHuge - 100, 5 * kHuge + 7, 4 * kHuge}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 4; ++round) {
            auto block = PageMemory::Allocate(size);
            ASSERT_TRUE(block);
            const auto start = reinterpret_cast<std::uintptr_t>(block->address());
            const std::uintptr_t after = (start + size + page - 1) / page * page;
            block.reset();
            PageMemory::ReleaseKept();
            EXPECT_FALSE(mapped(start)) << "round " << round;
            EXPECT_FALSE(mapped(after)) << "round " << round;
        }
    }
}

// A freed large block is kept a moment for the next block of its size or
// smaller, which gets its memory cleared (or as it was, where the taker
// says it writes it all); the kept memory goes back before any new mapping
// is made, and by itself within seconds.
TEST(PageMemory, FreedLargeBlocksServeTheNextAndGoBack) {
    using lumivex::platform::PageMemory;
    constexpr std::uint64_t kHuge = 2 << 20;
    PageMemory::ReleaseKept();
    const auto filled = [](const PageMemory& m, unsigned char v) {
        const auto* p = static_cast<const unsigned char*>(m.address());
        return std::all_of(p, p + m.size(), [v](unsigned char c) { return c == v; });
    };
    struct Case {
        std::uint64_t freed, taken, kept_after;  // kept_after: what stays kept once it is taken
        bool uncleared;
    };
    for (const Case& c :
         {Case{8 * kHuge, 8 * kHuge, 0, false}, Case{8 * kHuge, 8 * kHuge, 0, true},
          Case{8 * kHuge + 100, 3 * kHuge - 5, 5 * kHuge + 4096, false}, Case{8 * kHuge, 3 * kHuge, 5 * kHuge, true},
          Case{3 * kHuge, 2 * kHuge + 1, 0, false}, Case{kHuge - 4096, kHuge / 2 + 1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.freed << " -> " << c.taken << (c.uncleared ? " uncleared" : ""));
        auto first = PageMemory::Allocate(c.freed);
        ASSERT_TRUE(first);
        void* const at = first->address();
        std::memset(at, 0x5A, c.freed);
        first.reset();
        EXPECT_EQ(PageMemory::KeptBytes(), (c.freed + 4095) / 4096 * 4096);
        std::unique_ptr<PageMemory> next;
        if (c.uncleared) {
            const PageMemory::ContentsUnneeded scope;
            next = PageMemory::Allocate(c.taken);
        } else {
            next = PageMemory::Allocate(c.taken);
        }
        ASSERT_TRUE(next);
        EXPECT_EQ(next->address(), at);
        EXPECT_EQ(next->size(), c.taken);
        EXPECT_TRUE(filled(*next, c.uncleared ? 0x5A : 0));
        EXPECT_EQ(PageMemory::KeptBytes(), c.kept_after);
        // Freed again, then outgrown: nothing kept once the new mapping is made.
        std::memset(next->address(), 1, c.taken);
        next.reset();
        EXPECT_GT(PageMemory::KeptBytes(), 0u);
        auto larger = PageMemory::Allocate(c.freed + 2 * kHuge);
        ASSERT_TRUE(larger);
        EXPECT_EQ(PageMemory::KeptBytes(), 0u);
        EXPECT_TRUE(filled(*larger, 0));
        larger.reset();
        PageMemory::ReleaseKept();
    }
    // A block under a huge page leaves a large kept block whole for the next
    // block of its size.
    auto large = PageMemory::Allocate(8 * kHuge);
    ASSERT_TRUE(large);
    void* const at = large->address();
    large.reset();
    auto mid = PageMemory::Allocate(kHuge - 8192);
    EXPECT_EQ(PageMemory::KeptBytes(), 8 * kHuge);
    auto again = PageMemory::Allocate(8 * kHuge);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->address(), at);
    mid.reset();
    again.reset();
    PageMemory::ReleaseKept();
    // Blocks that share huge pages are not kept; kept ones go back unasked.
    auto small = PageMemory::Allocate(kHuge / 2);
    small.reset();
    EXPECT_EQ(PageMemory::KeptBytes(), 0u);
    auto block = PageMemory::Allocate(4 * kHuge);
    block.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PageMemory::KeptBytes() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(PageMemory::KeptBytes(), 0u);
}
