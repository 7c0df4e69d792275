// Test doubles of the block memory's machine facts: fixed memory figures and
// an in-memory swap file that counts its transfers.
#pragma once

#include "PlatformMemory.h"
#include "TestSupport.h"
#include "qorcim/VmImage.h"
#include "VmManagerImpl.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "qorcim/Progress.h"

namespace vmtest {

// What the fake swap file did, shared with the test after the manager took
// the file over.
struct SwapLog {
    std::vector<std::uint8_t> data;
    int writes = 0;
    int reads = 0;
    bool fail_reads = false;
    bool fail_grow = false;
    bool opened = false;
};

class FakeSwapFile final : public CVmVirtualMemory {
public:
    FakeSwapFile(std::shared_ptr<SwapLog> log, std::filesystem::path folder)
        : log_(std::move(log)), folder_(std::move(folder)) {
        log_->opened = true;
    }
    bool IsOpen() const override { return true; }
    bool Seek(std::int64_t offset) override {
        position_ = offset;
        return offset >= 0;
    }
    bool SetSize(std::int64_t length) override {
        if (log_->fail_grow) return false;
        log_->data.resize(static_cast<std::size_t>(length));
        return Seek(length);
    }
    bool Read(void* buffer, std::int64_t bytes) override {
        if (log_->fail_reads || position_ + bytes > static_cast<std::int64_t>(log_->data.size())) return false;
        std::memcpy(buffer, log_->data.data() + position_, static_cast<std::size_t>(bytes));
        position_ += bytes;
        ++log_->reads;
        return true;
    }
    bool Write(const void* buffer, std::int64_t bytes) override {
        if (position_ + bytes > static_cast<std::int64_t>(log_->data.size()))
            log_->data.resize(static_cast<std::size_t>(position_ + bytes));
        std::memcpy(log_->data.data() + position_, buffer, static_cast<std::size_t>(bytes));
        position_ += bytes;
        ++log_->writes;
        return true;
    }
    std::filesystem::path GetPath() const override { return folder_; }

private:
    std::shared_ptr<SwapLog> log_;
    std::filesystem::path folder_;
    std::int64_t position_ = 0;
};

// A machine with the given figures, a private folder of the test, a chosen
// amount of free disk space and an in-memory swap file. Block memory is real.
class FakeSystem : public CVmSystem {
public:
    lumivex::platform::MemoryStatus status{std::uint64_t{1} << 30, std::uint64_t{1} << 30, std::uint64_t{1} << 40, 0,
                                           0};
    bool wow64 = false;
    std::filesystem::path temp = lumivex::test::MakeTempDir("vm-temp");
    std::uint64_t disk_free = std::uint64_t{1} << 30;
    bool usable_drive = true;
    bool drive_root = false;
    bool real_swap_file = false;
    std::shared_ptr<SwapLog> swap = std::make_shared<SwapLog>();

    lumivex::platform::MemoryStatus ReadMemoryStatus() const override { return status; }
    bool IsWow64() const override { return wow64; }
    std::filesystem::path TempFolder() const override { return temp; }
    std::uint64_t DiskFreeBytes(const std::filesystem::path&) const override { return disk_free; }
    bool IsUsableSwapDrive(const std::filesystem::path&) const override { return usable_drive; }
    bool IsDriveRoot(const std::filesystem::path&) const override { return drive_root; }
    std::unique_ptr<CVmVirtualMemory> OpenSwapFile(const std::filesystem::path& folder) const override {
        if (real_swap_file) return CVmSystem::OpenSwapFile(folder);
        return std::make_unique<FakeSwapFile>(swap, folder);
    }
};

// A configuration whose memory limit is exactly `limitMB` (no share of the
// machine, only the minimum) with blocks of `blockKB`.
inline std::unique_ptr<CVmManagerConfiguration> TinyConfiguration(std::int32_t limitMB, std::int64_t blockKB = 256) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = limitMB;
    c->block_size = blockKB * 1024;
    return c;
}

class MockProgress : public lumivex::Progress {
public:
    MOCK_METHOD(void, initialize, (), (override));
    MOCK_METHOD(void, update, (int), (override));
    MOCK_METHOD(void, finalize, (), (override));
    MOCK_METHOD(void, message, (const std::string&), (override));
    MOCK_METHOD(bool, escape, (), (override));
};

// Deterministic bytes of image `seed` at byte `index` (splitmix64).
inline std::uint8_t PatternByte(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + index;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint8_t>(z ^ (z >> 31));
}

// Writes the pattern into every line of the image.
inline void FillPattern(CVmImage& image, std::uint64_t seed) {
    const std::int64_t bpl = image.GetBytesPerLine();
    for (std::int64_t p = 0; p < image.GetPlanes(); ++p)
        for (std::int64_t y = 0; y < image.GetHeight(); ++y) {
            std::uint8_t* line = image.GetImageAdr(0, y, p, false, false);
            const std::uint64_t base = static_cast<std::uint64_t>((p * image.GetHeight() + y) * bpl);
            for (std::int64_t x = 0; x < bpl; ++x) line[x] = PatternByte(seed, base + static_cast<std::uint64_t>(x));
        }
}

// Index of the first line that differs from the pattern, -1 when all match.
inline std::int64_t FirstBadLine(CVmImage& image, std::uint64_t seed) {
    const std::int64_t bpl = image.GetBytesPerLine();
    for (std::int64_t p = 0; p < image.GetPlanes(); ++p)
        for (std::int64_t y = 0; y < image.GetHeight(); ++y) {
            const std::uint8_t* line = image.GetImageAdr(0, y, p, true, false);
            const std::uint64_t base = static_cast<std::uint64_t>((p * image.GetHeight() + y) * bpl);
            for (std::int64_t x = 0; x < bpl; ++x)
                if (line[x] != PatternByte(seed, base + static_cast<std::uint64_t>(x)))
                    return p * image.GetHeight() + y;
        }
    return -1;
}

// Open descriptors of this process on files in `folder` (named or not).
inline int OpenFilesIn(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string prefix = fs::canonical(folder).string() + "/";
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (!ec && target.string().compare(0, prefix.size(), prefix) == 0) ++n;
    }
    return n;
}

}  // namespace vmtest
