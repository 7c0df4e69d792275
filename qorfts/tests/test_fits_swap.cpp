// An image many times the memory limit the settings give: read into
// fixed-size blocks that mostly live in the swap file, changed line by line
// and saved, against astropy, numpy and fitsverify.
#include "FitsTestSupport.h"

#include "qorcim/VmAllocationPolicy.h"
#include "qorreg/Config.h"

using namespace fitstest;

namespace {

const char* const kSection = "VMManager";

// The memory manager's values as a user's settings file holds them
// (numbers), taken away again when the test ends: every later manager of
// this program reads them.
class StoredVmSettings {
public:
    explicit StoredVmSettings(std::int32_t policy, std::int32_t megabytes) {
        EXPECT_TRUE(store_->set(kSection, "AllocationPolicy", policy));
        EXPECT_TRUE(store_->set(kSection, "MemoryRatio", std::int32_t{0}));
        EXPECT_TRUE(store_->set(kSection, "MinMemorySize", megabytes));
        EXPECT_TRUE(store_->set(kSection, "AvailPhysMemory", std::int32_t{0}));
    }
    ~StoredVmSettings() {
        for (const char* name :
             {"AllocationPolicy", "MemoryRatio", "MinMemorySize", "AvailPhysMemory", "AcquiredMemory"})
            (void)store_->remove(kSection, name);  // a value never stored needs no removal
    }
    StoredVmSettings(const StoredVmSettings&) = delete;
    StoredVmSettings& operator=(const StoredVmSettings&) = delete;

private:
    std::shared_ptr<lumivex::Config> store_ = lumivex::Config::DefaultConfig();
};

}  // namespace

// 38 MB of three float planes under a 4 MB limit with the block shape the
// settings ask for: the open puts all but the limit's blocks in the swap
// file, every value reads back as astropy wrote it, a levels step over
// every line and the save of its result give what numpy computes, and the
// saved file verifies.
TEST(FitsSwap, AnImageTenTimesTheMemoryLimitOpensLevelsAndSavesThroughTheSwapFile) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-swap");
    ASSERT_EQ(RunPython({Script("large_image_case.py"), "make", dir.string()}).exit_code, 0);
    const StoredVmSettings settings(0, 4);
    const auto manager = CVmManager::Create();
    manager->SetAllocationPolicy(lumivex::StoredAllocationPolicy());
    ASSERT_EQ(manager->GetAllocationPolicy(), CVmManager::AllocationPolicy::FixedSize);
    const std::int64_t limitBytes = manager->GetMemoryBlockLimit() * manager->GetBlockSize();
    ASSERT_EQ(limitBytes, std::int64_t{4} << 20);

    CImage image;
    ASSERT_EQ(CFits::Read(manager, &image, dir / "large.fits", 1, 0, nullptr, CFits::Method::AUTO, 1), FitsResult::kOk);
    ASSERT_EQ(image.GetWidth(), 2000);
    ASSERT_EQ(image.GetHeight(), 1600);
    ASSERT_EQ(image.GetPlanes(), 3);
    const std::int64_t imageBytes = std::int64_t{2000} * 1600 * 3 * 4;
    EXPECT_GE(manager->GetDiskUsedBytes(), imageBytes - limitBytes);
    EXPECT_FALSE(image.GetVmImage()->IsOnMemory());
    const std::string expected = ReadBytes(dir / "large.f32");
    const std::vector<std::uint8_t> read = PixelBytes(image);
    ASSERT_EQ(read.size(), expected.size());
    EXPECT_TRUE(std::memcmp(read.data(), expected.data(), read.size()) == 0);

    const float lo = -2000.0f, scale = 0.0625f;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < image.GetWidth(); ++x) line[x] = (line[x] - lo) * scale;
        }
    const fs::path saved = dir / "levelled.fits";
    ASSERT_EQ(CFits::Write(&image, saved, 0), FitsResult::kOk);
    const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", saved.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    const auto check = RunPython({Script("large_image_case.py"), "check", dir.string(), "-2000", "0.0625"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}
