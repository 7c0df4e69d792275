// The movable block: sizes, zero fill, locks that pin the bytes, resizing
// only while unlocked, and the allocation limit that stands for memory
// running out.
#include "qordib/GlobalBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using lumivex::BlockLock;
using lumivex::ConstBlockLock;
using lumivex::GlobalBlock;
using lumivex::GlobalBlockAllocationLimit;

// A null block answers each call with a failure or zero, and a guard made on it holds a null
// pointer, so callers can test the result instead of the block.
TEST(GlobalBlock, NullBlockHasNothing) {
    GlobalBlock block;
    EXPECT_FALSE(block);
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_EQ(block.Lock(), nullptr);
    EXPECT_FALSE(block.Unlock());
    EXPECT_FALSE(block.ReAllocate(10));
    EXPECT_FALSE(block.Duplicate());
    BlockLock lock(block);
    EXPECT_EQ(lock.data(), nullptr);
    EXPECT_EQ(lock.size(), 0u);
}

// Size 0 is included because an empty block is not a null one: it converts to true and its lock
// gives a pointer.
TEST(GlobalBlock, AllocationIsZeroFilledAndSized) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
        GlobalBlock block = GlobalBlock::Allocate(size);
        ASSERT_TRUE(block) << size;
        EXPECT_EQ(block.Size(), size);
        BlockLock lock(block);
        ASSERT_NE(lock.data(), nullptr);
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(lock.data()[i], 0) << size << " @" << i;
    }
}

TEST(GlobalBlock, LocksCountAndPinTheBytes) {
    GlobalBlock block = GlobalBlock::Allocate(16);
    std::uint8_t* p = block.Lock();
    EXPECT_EQ(block.LockCount(), 1);
    {
        const GlobalBlock& view = block;
        ConstBlockLock second(view);
        EXPECT_EQ(second.data(), p);
        EXPECT_EQ(block.LockCount(), 2);
        // A locked block keeps its size and place.
        EXPECT_FALSE(block.ReAllocate(1 << 20));
        EXPECT_EQ(block.Size(), 16u);
    }
    // The guard gave back its own lock only; the one taken by hand remains.
    EXPECT_EQ(block.LockCount(), 1);
    EXPECT_TRUE(block.Unlock());
    // With no lock left Unlock fails, and the count does not go below zero.
    EXPECT_FALSE(block.Unlock());
    EXPECT_EQ(block.LockCount(), 0);
}

// The lock belongs to the bytes, not to the variable: count and address travel with each move, and
// the guard made on `a` still releases properly.
TEST(GlobalBlock, MovingKeepsTheLockValid) {
    GlobalBlock a = GlobalBlock::Allocate(8);
    std::uint8_t* data = nullptr;
    {
        BlockLock lock(a);
        data = lock.data();
        lock.data()[3] = 42;
        GlobalBlock b = std::move(a);
        EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved block is null
        EXPECT_EQ(b.LockCount(), 1);
        // Moved back before the guard ends, so the count checked below is that of the block it
        // locked.
        a = std::move(b);
    }
    EXPECT_EQ(a.LockCount(), 0);
    BlockLock again(a);
    EXPECT_EQ(again.data(), data);
    EXPECT_EQ(again.data()[3], 42);
}

TEST(GlobalBlock, ReAllocateKeepsBytesAndZeroFillsGrowth) {
    // Without zero fill the contents are not to be relied on, so all four bytes are written before
    // any is read.
    GlobalBlock block = GlobalBlock::Allocate(4, false);
    {
        BlockLock lock(block);
        // Written in a scope of its own, because ReAllocate refuses while the guard holds its
        // lock.
        std::memcpy(lock.data(), "\x01\x02\x03\x04", 4);
    }
    ASSERT_TRUE(block.ReAllocate(100000, true));
    {
        BlockLock lock(block);
        EXPECT_EQ(std::vector<std::uint8_t>(lock.data(), lock.data() + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        for (std::size_t i = 4; i < 100000; ++i) ASSERT_EQ(lock.data()[i], 0) << i;
    }
    ASSERT_TRUE(block.ReAllocate(2));
    EXPECT_EQ(block.Size(), 2u);
    BlockLock lock(block);
    EXPECT_EQ(lock.data()[1], 2);
}

TEST(GlobalBlock, DuplicateIsAnIndependentCopy) {
    GlobalBlock block = GlobalBlock::Allocate(3);
    // The temporary guard lives to the end of the statement, so the block is unlocked again on the
    // next line.
    BlockLock(block).data()[1] = 9;
    GlobalBlock copy = block.Duplicate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.Size(), 3u);
    BlockLock(copy).data()[1] = 5;
    EXPECT_EQ(BlockLock(block).data()[1], 9);
    EXPECT_EQ(block.LockCount(), 0);
    EXPECT_EQ(copy.LockCount(), 0);
}

TEST(GlobalBlock, AllocationLimitFailsLargerRequestsOnItsThreadOnly) {
    GlobalBlock block = GlobalBlock::Allocate(100);
    {
        // The limit is inclusive: a request for 100 bytes passes and one for 101 fails.
        GlobalBlockAllocationLimit limit(100);
        EXPECT_TRUE(GlobalBlock::Allocate(100));
        EXPECT_FALSE(GlobalBlock::Allocate(101));
        EXPECT_FALSE(block.ReAllocate(101));
        EXPECT_EQ(block.Size(), 100u);
        {
            // An inner limit rules until its scope ends; then the outer 100 applies again and the
            // same Duplicate succeeds.
            GlobalBlockAllocationLimit inner(10);
            EXPECT_FALSE(block.Duplicate());
        }
        EXPECT_TRUE(block.Duplicate());
        bool other = false;
        // join comes before `other` is read, so the two threads do not race on it.
        std::thread([&] { other = static_cast<bool>(GlobalBlock::Allocate(1000)); }).join();
        EXPECT_TRUE(other);
    }
    EXPECT_TRUE(GlobalBlock::Allocate(1000));
    // Sizes no object can have are refused, not handed to the allocator.
    EXPECT_FALSE(GlobalBlock::Allocate(SIZE_MAX));
    // One more than half the address range, the first size whose pointer differences no longer fit
    // in ptrdiff_t.
    EXPECT_FALSE(GlobalBlock::Allocate(SIZE_MAX / 2 + 1));
}

// Locking works on a const block and from several threads at once. If the count were not updated
// atomically, some of the 40000 pairs of lock and unlock would get lost and leave it off zero.
TEST(GlobalBlock, ConcurrentLocksOfOneBlockBalance) {
    const GlobalBlock block = GlobalBlock::Allocate(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) ConstBlockLock lock(block);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(block.LockCount(), 0);
}
