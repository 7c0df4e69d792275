// The image's history scopes and head, the payload digest of its pixel bytes
// (against Python's hashlib over the same bytes) and the time-stamp text.
#include "qorcim/Image.h"

#include "ChildProcess.h"
#include "qorreg/Config.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumivex::ImageHistoryCommitter;
using lumivex::ImageParameters;
using Type = ImageHistoryCommitter::Type;
using Policy = CVmManager::AllocationPolicy;

TEST(ImageScopes, EachScopeBuildsItsKindOnThisImage) {
    // The images are declared before the committers that point to them. Locals are destroyed in
    // reverse order, so the committers go first and never outlive their target.
    CImage image, a, b, c;
    struct Case {
        ImageHistoryCommitter committer;
        Type type;
        CImage *s1, *s2, *s3;
    };
    // The array keeps the seven scopes open together, and its initialisers run from first to last,
    // so the open-image scope is the outermost one. The in-place scope takes no source argument
    // and reports the target itself as its first source.
    Case cases[] = {
        {image.OpenImageScope("open", "/data/m31.fits", {}), Type::OpenImage, nullptr, nullptr, nullptr},
        {image.GenerateImageScope("gen", {}), Type::GenerateImage, nullptr, nullptr, nullptr},
        {image.OnMemoryDataScope("mem", {}), Type::OnMemoryData, nullptr, nullptr, nullptr},
        {image.InplaceProcessingScope("inplace", {}), Type::InplaceProcessing, &image, nullptr, nullptr},
        {image.UnaryProcessingScope("unary", &a, {}), Type::UnaryProcessing, &a, nullptr, nullptr},
        {image.BinaryProcessingScope("binary", &a, &b, {}), Type::BinaryProcessing, &a, &b, nullptr},
        {image.TernaryProcessingScope("ternary", &a, &b, &c, {}), Type::TernaryProcessing, &a, &b, &c},
    };
    // Each open scope adds one to the depth, whether or not it is ever committed.
    EXPECT_EQ(image.History()->current_depth(), 7);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.committer.name());
        EXPECT_EQ(k.committer.type(), k.type);
        EXPECT_EQ(k.committer.target(), &image);
        EXPECT_EQ(k.committer.src1(), k.s1);
        EXPECT_EQ(k.committer.src2(), k.s2);
        EXPECT_EQ(k.committer.src3(), k.s3);
    }
    // Permission to record depends on what was already open when the scope was made: the first
    // scope has it, and the second, opened inside the first, does not.
    EXPECT_TRUE(cases[0].committer.is_allow());
    EXPECT_FALSE(cases[1].committer.is_allow());
}

TEST(ImageScopes, AnOperationInsideAnotherRecordsOnlyTheOuter) {
    CImage image;
    // The starting head is kept so that the test can see both that the inner commit changes
    // nothing and that the outer node depends directly on it.
    const auto start = image.HistoryNode();
    auto run_inner = [&image] {
        ImageParameters p;
        p.set("sigma", 2.0);
        image.InplaceProcessingScope("gaussian_filter", p).commit();
    };
    {
        auto outer = image.InplaceProcessingScope("unsharp_masking", {});
        run_inner();
        // The inner scope did call commit, but with the outer scope open that adds no node.
        EXPECT_EQ(image.HistoryNode(), start);
        outer.commit();
    }
    EXPECT_EQ(image.HistoryNode()->name(), "unsharp_masking");
    // The new node's dependency is the starting head, so the inner filter left no node in between.
    EXPECT_EQ(image.HistoryNode()->get_depend(0), start);
    // The same call now records, because the outer scope ended with its block. The earlier silence
    // came from the nesting and not from the operation itself.
    run_inner();
    EXPECT_EQ(image.HistoryNode()->name(), "gaussian_filter");

    CImage frame;
    // A stack takes its source frames one by one through add, which returns something that can be
    // committed in the same expression.
    image.StackProcessingScope("average", {}).add(&frame, {}).commit();
    EXPECT_TRUE(image.HistoryNode()->isStackProcessingNode());
}

TEST(ImageHistoryHead, HeadAndFlowRefresh) {
    CImage image;
    ASSERT_TRUE(image.HistoryNode());
    EXPECT_TRUE(image.HistoryNode()->isGenerateImageNode());
    EXPECT_EQ(image.HistoryNode()->name(), "Image");

    // An edit made through the cached flow is dropped by the refresh, which
    // builds the flow anew from the head.
    const auto flow = image.History()->flow();
    ASSERT_TRUE(flow);
    const auto head = image.HistoryNode();
    image.RefreshHistoryFlow();
    // The refresh must leave the head node alone and replace just the flow built from it.
    EXPECT_EQ(image.HistoryNode(), head);
    EXPECT_NE(image.History()->flow(), flow);

    // Clearing removes the head but keeps the history object. A refresh then has nothing to build
    // from, and both the head and the flow stay null.
    image.History()->clear();
    image.RefreshHistoryFlow();
    EXPECT_FALSE(image.HistoryNode());
    EXPECT_FALSE(image.History()->flow());

    // History() gives access to the pointer itself, so the history object can be missing
    // altogether. The refresh and HistoryNode have to cope with that as well as with an empty
    // history.
    image.History().reset();
    image.RefreshHistoryFlow();
    EXPECT_FALSE(image.HistoryNode());
}

TEST(ImageHistoryHead, EmptyDropsTheHead) {
    CImage image;
    // Empty removes even the generate node that a new image starts with, so code that runs after
    // it must expect a null head.
    image.Empty();
    EXPECT_FALSE(image.HistoryNode());
}

// --- payload digest ---

// sha1: and the hexadecimal SHA-1 of the file, by Debian's Python.
std::string PythonSha1(const fs::path& file) {
    // The file name travels as an argument and is not pasted into the script, so it needs no
    // quoting. The empty `end` keeps a newline out of the output, which is compared as a whole.
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                 "import hashlib, sys\n"
                                 "print('sha1:' + hashlib.sha1(open(sys.argv[1], 'rb').read()).hexdigest(), end='')\n",
                                 file.string()});
    // If the child fails, the returned text cannot equal a digest, so the comparison in the
    // calling test fails instead of passing by accident.
    return r.exit_code == 0 ? r.out : "python failed";
}

// Deterministic byte `index` of pattern `seed` (splitmix64).
std::uint8_t PatternByte(std::uint64_t seed, std::uint64_t index) {
    // The value depends on the seed and index alone, so any byte can be computed without the ones
    // before it. The products wrap modulo 2^64, which is well defined for unsigned integers, and
    // the low 8 bits of the mixed result are kept.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + index;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint8_t>(z ^ (z >> 31));
}

// Runs the digest tests on a manager with little memory, so that one ordinary image is enough to
// force swapping. The limits go through the default configuration, which other tests share; that
// is why they are removed again afterwards.
class PayloadDigest : public ::testing::Test {
protected:
    // Blocks of 64 KB and 1 MB of memory: larger images swap.
    void SetUp() override {
        // These values must be in place before Create, which takes no arguments and finds its
        // limits in the configuration. With a ratio of 0, the 1 MB minimum becomes the limit.
        store_->set("VMManager", "BlockSize", std::int32_t{64});
        store_->set("VMManager", "MemoryRatio", std::int32_t{0});
        store_->set("VMManager", "MinMemorySize", std::int32_t{1});
        manager_ = CVmManager::Create();
        dir_ = lumivex::test::MakeTempDir("payload");
    }
    void TearDown() override {
        // The fixture lets go of its manager before the settings are removed. The images are
        // locals of the test body and are already gone by then.
        manager_.reset();
        for (const char* name : {"BlockSize", "MemoryRatio", "MinMemorySize", "AcquiredMemory"})
            store_->remove("VMManager", name);
    }

    // Writes `bytes` into the image (store order: plane, line, column) and
    // the same bytes into a file; returns the file.
    fs::path Fill(CImage& image, const std::vector<std::uint8_t>& bytes) {
        // `bytes` must cover the whole store. Each line asks for its own address, because
        // neighbouring lines may lie in different blocks and a longer copy could run past the end
        // of one.
        CVmImage& vm = *image.GetVmImage();
        const std::int64_t bpl = vm.GetBytesPerLine();
        // The source position moves on by one line in the inner loop's header and is not reset
        // between planes. With 333 x 77 16-bit samples a line is 666 bytes, so plane 1 starts at
        // byte 51,282.
        std::size_t at = 0;
        for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
            for (std::int64_t y = 0; y < vm.GetHeight(); ++y, at += static_cast<std::size_t>(bpl))
                std::memcpy(vm.GetImageAdr(0, y, p, false, false), bytes.data() + at, static_cast<std::size_t>(bpl));
        // The counter gives each call its own file, so a test may fill several images and still
        // compare with an earlier file.
        const fs::path file = dir_ / ("bytes" + std::to_string(files_++));
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // Python later reads the complete file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    std::shared_ptr<lumivex::Config> store_ = lumivex::Config::DefaultConfig();
    std::shared_ptr<CVmManager> manager_;
    fs::path dir_;
    int files_ = 0;
};

TEST_F(PayloadDigest, EveryPixelByteOnceInStoreOrderUnderEachPolicy) {
    struct Case {
        Policy policy;
        ImageDataType type;
        int width, height, planes;
        bool swaps;  // larger than the memory limit
    };
    // The first image takes 3,145,728 bytes, three times the memory limit. The second has lines of
    // 666 bytes, of which 98 fit a 64 KB block; the 268 bytes left over are not pixels and must
    // stay out of the digest.
    const Case cases[] = {
        {Policy::FixedSize, DataTypeInt8, 1024, 1024, 3, true}, {Policy::FixedSize, DataTypeInt16, 333, 77, 2, false},
        {Policy::PerPlane, DataTypeReal64, 65, 31, 3, false},   {Policy::PerPlane, DataTypeInt32, 1, 1, 1, false},
        {Policy::WholeImage, DataTypeReal32, 40, 25, 3, false},
    };
    std::uint64_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.policy) << " " << c.type << " " << c.width << "x" << c.height);
        manager_->SetAllocationPolicy(c.policy);
        CImage image(manager_, c.type, c.width, c.height, c.planes, 1.0, 0.0, true);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.GetImageSize()));
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(seed, i);
        // A new seed for the next row keeps bytes left over from an earlier image from passing as
        // the right ones.
        ++seed;
        const fs::path file = Fill(image, bytes);
        // This confirms that the first row really hashes an image that is partly swapped out, and
        // that the others stay in memory.
        EXPECT_EQ(!image.IsOnMemory(), c.swaps);
        EXPECT_EQ(image.ComputePayloadDigest(), PythonSha1(file));
    }
}

TEST_F(PayloadDigest, SmallImagesOfKnownBytes) {
    manager_->SetAllocationPolicy(Policy::FixedSize);
    CImage grey(manager_, DataTypeInt8, 2, 2, 1, 1.0, 0.0, false);
    // The fourth pixel is a zero byte, which must be hashed like any other and not taken as the
    // end of a text.
    const fs::path abc = Fill(grey, {0x61, 0x62, 0x63, 0x00});
    const std::string digest = grey.ComputePayloadDigest();
    EXPECT_EQ(digest, PythonSha1(abc));
    // The prefix "sha1:" has 5 characters and the hexadecimal SHA-1 has 40, which makes 45.
    EXPECT_EQ(digest.size(), 45u);

    CImage wide(manager_, DataTypeInt16, 2, 2, 1, 1.0, 0.0, false);
    const fs::path eight = Fill(wide, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(wide.ComputePayloadDigest(), PythonSha1(eight));

    // No pixels: the digest of no bytes.
    EXPECT_EQ(CImage().ComputePayloadDigest(), "sha1:da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(PayloadDigest, OnlyThePixelBytesCount) {
    manager_->SetAllocationPolicy(Policy::PerPlane);
    CImage image(manager_, DataTypeInt16, 50, 40, 2, 1.0, 0.0, true);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.GetImageSize()));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(99, i);
    Fill(image, bytes);
    const std::string digest = image.ComputePayloadDigest();

    // The copy starts with the same pixels. The scale, offset, levels, header and history are then
    // changed, and none of them may reach the digest.
    CImage other(image);
    other.SetBscale(2.5);
    other.SetBzero(32768);
    other.LevelMaxRef().assign(2, 17.0);
    other.GetHeader()->Add("OBJECT  = 'M 42'");
    other.InplaceProcessingScope("noise_reduction", {}).commit();
    EXPECT_EQ(other.ComputePayloadDigest(), digest);

    // Another allocation policy stores the same bytes.
    manager_->SetAllocationPolicy(Policy::FixedSize);
    // Under the new policy the blocks end at other places, so an equal digest shows that block
    // boundaries leave no trace in it.
    CImage lines(manager_, DataTypeInt16, 50, 40, 2, 1.0, 0.0, true);
    Fill(lines, bytes);
    EXPECT_EQ(lines.ComputePayloadDigest(), digest);

    // One bit of one pixel differs.
    other.GetVmImage()->GetImageAdr(49, 39, 1, false, false)[1] ^= 0x01;
    EXPECT_NE(other.ComputePayloadDigest(), digest);
}

TEST_F(PayloadDigest, APolicyChangedAfterAllocationHashesTheStoresOwnBlocks) {
    // Lines of 64 KB blocks: a plane spans four blocks, so reading it as one
    // piece would run past the end of its first block.
    manager_->SetAllocationPolicy(Policy::FixedSize);
    CImage image(manager_, DataTypeInt8, 1024, 200, 2, 1.0, 0.0, false);
    // A block holds 65536 / 1024 = 64 lines, so 200 lines need four blocks. More blocks than
    // planes is what makes the policy change below a real test.
    ASSERT_GT(image.GetBlockCount(), 2);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.GetImageSize()));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(7, i);
    const fs::path file = Fill(image, bytes);
    for (const Policy later : {Policy::PerPlane, Policy::WholeImage}) {
        // This changes the manager's setting while the image keeps the blocks it was given under
        // FixedSize. The digest has to walk those blocks and not the layout that the new policy
        // would produce.
        manager_->SetAllocationPolicy(later);
        EXPECT_EQ(image.ComputePayloadDigest(), PythonSha1(file)) << int(later);
    }
}

TEST_F(PayloadDigest, ADescriptionAheadOfTheStoreHashesTheStoredBytes) {
    manager_->SetAllocationPolicy(Policy::PerPlane);
    CImage image(manager_, DataTypeInt8, 16, 8, 1, 1.0, 0.0, false);
    std::vector<std::uint8_t> bytes(16 * 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(5, i);
    const fs::path file = Fill(image, bytes);
    // Not yet reallocated: the store still holds 128 bytes.
    image.SetBitsPixel(DataTypeReal64);
    // The description now stands for 16 x 8 x 3 samples of 8 bytes, or 3,072 bytes, against 128 in
    // the store. A digest sized by the description would read far past the stored pixels.
    image.SetPlanes(3);
    EXPECT_EQ(image.ComputePayloadDigest(), PythonSha1(file));
}

// --- time stamp ---

TEST(Timestamp, LocalTimeToTheMillisecond) {
    const char* now =
        "import datetime\n"
        "print(datetime.datetime.now().isoformat(timespec='milliseconds'), end='')\n";
    // The two Python readings must enclose the call under test, so the order of these three
    // statements matters.
    const auto before = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", now});
    const std::string text = MakeTimestampText();
    const auto after = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", now});
    // The exit codes are checked first, because the output of a failed child is no time and
    // comparing with it would mean nothing.
    ASSERT_EQ(before.exit_code, 0);
    ASSERT_EQ(after.exit_code, 0);
    // YYYY-MM-DDTHH:MM:SS.mmm
    const std::string form = "dddd-dd-ddTdd:dd:dd.ddd";
    // A wrong length ends the test here, since the loop indexes the text by the positions of the
    // form.
    ASSERT_EQ(text.size(), form.size()) << text;
    for (std::size_t i = 0; i < form.size(); ++i) {
        // A 'd' in the form stands for any digit, and every other character has to match exactly.
        if (form[i] == 'd')
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        else
            EXPECT_EQ(text[i], form[i]) << text;
    }
    // Same fixed-width form, so the texts order like the times.
    EXPECT_LE(before.out, text);
    // Equality is allowed because neighbouring readings can fall in the same millisecond. Python
    // cuts off the finer digits and does not round, so a text rounded upward could come out later
    // than this reading.
    EXPECT_LE(text, after.out);
}

}  // namespace
