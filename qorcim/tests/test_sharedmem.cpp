// The image hand-over between two processes: this program writes an image,
// a peer process (qorcim_sharedmem_peer) reads it and writes it back, and the
// image rebuilt here must equal the original in every carried fact, card,
// history id and pixel bit.
#include "ChildProcess.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"
#include "ImageTestSupport.h"
#include "qorcim/SharedMem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Linux shows POSIX shared memory objects as files under /dev/shm. The slash at the start of the
// name is cut off, because appending an absolute path would replace the folder instead of
// extending it.
fs::path ShmPath(CSharedMem::Mapping m, const std::string& id) {
    return fs::path("/dev/shm") / CSharedMem::MappingName(m, id).substr(1);
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override { manager = CVmManager::Create(); }
    // The open request is static state of CSharedMem and not part of the fixture. Closing it here
    // also covers tests that an ASSERT leaves early.
    void TearDown() override { CSharedMem::CloseMappingHandles(); }

    // An image with every carried fact set, three cards, camera metadata, a
    // history of two steps and patterned pixels.
    std::unique_ptr<CImage> MakeImage(ImageDataType type, bool isSigned, int w, int h, int planes,
                                      CVmManager::AllocationPolicy policy) {
        // Set before the image is built, since the policy decides how its pixel memory is laid
        // out.
        manager->SetAllocationPolicy(policy);
        auto image = std::make_unique<CImage>(manager, type, w, h, planes, 0.5, -3.25, isSigned);
        imagetest::FillPattern(*image, static_cast<std::uint64_t>(w * 7 + type));
        // Each plane gets values of its own, so mixed-up planes would be noticed: plane 0 has
        // -1.5, 200.25 and 0.8, plane 1 has -0.5, 201.25 and 0.9.
        for (int p = 0; p < planes; ++p) image->SetLevel(p, -1.5 + p, 200.25 + p, 0.8 + 0.1 * p);
        image->SetOwnLevel(true);
        image->SetSaveableFile(true);
        image->SetOrgFileName("/data/M31 \xe5\xbd\x97\xe6\x98\x9f \xf0\x9f\x94\xad.cr2");  // CJK and a surrogate pair
        image->SetOrgFileFormat("Canon RAW");
        image->SetSourceType(SourceTypeInt14);
        image->SetOrgPlanes(1);
        image->SetOrgBayerImage(true);
        image->SetOrgWidth(6000);
        image->SetOrgHeight(4000);
        image->SetDevelopmentImage(true);
        CHeader& hd = *image->GetHeader();
        hd.Add("OBJECT  = 'M31     '");
        hd.Add("EXPTIME =                 30.0");
        hd.Add("COMMENT a card");
        hd.SetExposureShutterSpeed({30.0, 1.0});
        hd.SetExposureFNumber({56.0, 10.0});
        hd.SetFocalLength({400.0, 1.0});
        hd.SetISO(1600);
        hd.SetLightSource("Daylight");
        hd.SetCameraMaker("Canon");
        hd.SetCameraModel("EOS \xc2\xb5");
        hd.SetWBShootingGain(1);
        // The last entry differs from the ones before it, here and in the eight values below.
        // ExpectSame compares only these last entries, so a copy that stops early would be found.
        const double bayer[4] = {2.0, 1.0, 1.0, 1.5};
        const double honey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        hd.SetWBShootingGainBayer(bayer);
        hd.SetWBShootingGainHoneyComb(honey);
        // Commits a history step without changing a pixel here. ExpectSame needs the image to have
        // a history node.
        image->InplaceProcessingScope("level_adjust", {}).commit();
        return image;
    }

    // Compares what the hand-over carries, with b as the image that was read back. When pixels is
    // false, b must have all the facts and still be empty.
    static void ExpectSame(const CImage& a, const CImage& b, bool pixels) {
        EXPECT_EQ(a.GetBitsPixel(), b.GetBitsPixel());
        EXPECT_EQ(a.IsSigned(), b.IsSigned());
        EXPECT_EQ(a.GetAxes(), b.GetAxes());
        EXPECT_EQ(a.GetDimension(), b.GetDimension());
        // Compared for equality without a tolerance, as the hand-over must not round these values.
        EXPECT_EQ(a.GetBscale(), b.GetBscale());
        EXPECT_EQ(a.GetBzero(), b.GetBzero());
        // Levels are compared for at most three planes, whatever the number of planes in the
        // image.
        for (int p = 0; p < std::min(a.GetPlanes(), 3); ++p) {
            EXPECT_EQ(a.GetLevelMin(p), b.GetLevelMin(p));
            EXPECT_EQ(a.GetLevelMax(p), b.GetLevelMax(p));
            EXPECT_EQ(a.GetLevelGamma(p), b.GetLevelGamma(p));
        }
        EXPECT_EQ(a.HasOwnLevel(), b.HasOwnLevel());
        EXPECT_EQ(a.IsSaveableFile(), b.IsSaveableFile());
        EXPECT_EQ(a.GetOrgFileName(), b.GetOrgFileName());
        EXPECT_EQ(a.GetOrgFileFormat(), b.GetOrgFileFormat());
        EXPECT_EQ(a.GetSourceType(), b.GetSourceType());
        EXPECT_EQ(a.IsOrgBayerImage(), b.IsOrgBayerImage());
        EXPECT_EQ(a.GetOrgWidth(), b.GetOrgWidth());
        EXPECT_EQ(a.GetOrgHeight(), b.GetOrgHeight());
        EXPECT_EQ(a.IsDevelopmentImage(), b.IsDevelopmentImage());
        const CHeader& ha = *a.GetHeader();
        const CHeader& hb = *b.GetHeader();
        EXPECT_EQ(ha.Records(), hb.Records());  // the history block is taken out again
        tagFRational ra, rb;
        ha.GetExposureFNumber(&ra);
        hb.GetExposureFNumber(&rb);
        EXPECT_EQ(ra.numerator, rb.numerator);
        EXPECT_EQ(ra.denominator, rb.denominator);
        EXPECT_EQ(ha.GetISO(), hb.GetISO());
        EXPECT_EQ(ha.GetCameraModel(), hb.GetCameraModel());
        EXPECT_EQ(ha.GetLightSource(), hb.GetLightSource());
        EXPECT_EQ(ha.IsWBShootingGain(), hb.IsWBShootingGain());
        EXPECT_EQ(ha.GetWBShootingGainBayer(3), hb.GetWBShootingGainBayer(3));
        EXPECT_EQ(ha.GetWBShootingGainHoneyComb(7), hb.GetWBShootingGainHoneyComb(7));
        // An ASSERT leaves only this function and not the test that called it. It keeps the next
        // line from using a null node.
        ASSERT_TRUE(a.HistoryNode() && b.HistoryNode());
        EXPECT_EQ(a.HistoryNode()->uuid(), b.HistoryNode()->uuid());
        EXPECT_EQ(b.IsEmpty(), !pixels);
        // The digests compare the pixel content, so the two images may be laid out differently in
        // memory.
        if (pixels) {
            EXPECT_EQ(imagetest::PixelDigest(a), imagetest::PixelDigest(b));
        }
    }

    std::shared_ptr<CVmManager> manager;
};

using Policy = CVmManager::AllocationPolicy;

struct TripCase {
    ImageDataType type;
    bool isSigned;
    int width, height, planes;
    // ours is used for the original and for the image read back at the end, peers for the image
    // inside the other process.
    Policy ours, peers;
    // An int and not a bool, because it is passed on as it is to CSharedMem and, as text, to the
    // peer.
    int withPixels;
};

// Every pixel type, whole planes and line blocks on either side, and a
// request without pixels.
const TripCase kTrips[] = {
    {DataTypeInt8, false, 37, 23, 3, Policy::PerPlane, Policy::FixedSize, 1},
    {DataTypeInt16, false, 37, 23, 1, Policy::FixedSize, Policy::PerPlane, 1},
    {DataTypeInt16, true, 64, 33, 3, Policy::WholeImage, Policy::PerPlane, 1},
    {DataTypeInt32, true, 37, 23, 2, Policy::FixedSize, Policy::FixedSize, 1},
    {DataTypeInt32, false, 19, 5, 1, Policy::PerPlane, Policy::WholeImage, 1},
    {DataTypeReal32, true, 129, 17, 3, Policy::PerPlane, Policy::FixedSize, 1},
    {DataTypeReal32, true, 129, 17, 1, Policy::FixedSize, Policy::PerPlane, 1},
    {DataTypeReal64, true, 37, 23, 3, Policy::PerPlane, Policy::FixedSize, 1},
    {DataTypeReal32, true, 16, 4, 3, Policy::PerPlane, Policy::PerPlane, 0},
};

TEST_F(HandOver, EveryPixelTypeThroughAPeerProcess) {
    for (const TripCase& c : kTrips) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.isSigned ? " signed" : " unsigned") + " planes " +
                     std::to_string(c.planes) + " with pixels " + std::to_string(c.withPixels));
        const auto original = MakeImage(c.type, c.isSigned, c.width, c.height, c.planes, c.ours);
        // Taken before the write, to show that writing leaves the header of the original alone.
        const std::vector<std::string> cards = original->GetHeader()->Records();

        ASSERT_EQ(CSharedMem::CreateFileMappings(c.withPixels), 1);
        ASSERT_EQ(CSharedMem::WriteSharedMemory(original.get(), c.withPixels), 1);
        EXPECT_EQ(original->GetHeader()->Records(), cards);  // the history block went to a copy

        // Kept in a variable because the names of the shared objects are still needed after the
        // request has been closed.
        const std::string id = CSharedMem::GetRequestId();
        // The peer learns everything from its command line: the request id, whether there are
        // pixels, and its allocation policy as a number. It runs to its end before this test reads
        // anything.
        const auto peer = lumivex::test::RunChild(
            {LUMIVEX_SHAREDMEM_PEER, id, std::to_string(c.withPixels), std::to_string(static_cast<int>(c.peers))});
        ASSERT_EQ(peer.exit_code, 0);

        manager->SetAllocationPolicy(c.ours);
        CImage result;
        // Reads from the same mappings that were written above, which by now hold what the peer
        // wrote back. The result has therefore crossed the process border twice.
        ASSERT_EQ(CSharedMem::ReadSharedMemory(manager, &result, c.withPixels), 1);
        ExpectSame(*original, result, c.withPixels != 0);
        CSharedMem::CloseMappingHandles();
        // After the close not one of the three names may be left, including the pixel object,
        // which a request without pixels never had.
        for (auto m : {CSharedMem::Mapping::Image, CSharedMem::Mapping::Header, CSharedMem::Mapping::Pixels})
            EXPECT_FALSE(fs::exists(ShmPath(m, id)));
        // The folder itself may stay, but no pixel file of this request may remain in it.
        EXPECT_TRUE(!fs::exists(CSharedMem::TempFolder()) || fs::is_empty(CSharedMem::TempFolder()));
    }
}

TEST_F(HandOver, SixteenBitSamplesKeepTheirBitPattern) {
    // -1 travels as 65535.0 and comes back as -1; 8-bit 200 as 200.0.
    const auto image16 = MakeImage(DataTypeInt16, true, 2, 1, 1, Policy::PerPlane);
    // The bits of -1 are 0xFFFF, which read without a sign are 65535. 32767 is the largest value
    // that is the same in both readings.
    const std::int16_t samples[2] = {-1, 32767};
    std::memcpy(image16->GetVmImage()->GetImageAdr(0, 0, 0, false, false), samples, sizeof samples);
    ASSERT_EQ(CSharedMem::CreateFileMappings(1), 1);
    ASSERT_EQ(CSharedMem::WriteSharedMemory(image16.get(), 1), 1);
    // Opens the pixel object directly, past CSharedMem, to see the samples as they travel.
    const int fd =
        shm_open(CSharedMem::MappingName(CSharedMem::Mapping::Pixels, CSharedMem::GetRequestId()).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    float written[2];
    ASSERT_EQ(pread(fd, written, sizeof written, 0), static_cast<ssize_t>(sizeof written));
    close(fd);
    // A float holds every 16-bit integer exactly, so an exact comparison is right here.
    EXPECT_EQ(written[0], 65535.0f);
    EXPECT_EQ(written[1], 32767.0f);
    CImage back;
    ASSERT_EQ(CSharedMem::ReadSharedMemory(manager, &back, 1), 1);
    std::int16_t read[2];
    std::memcpy(read, back.GetVmImage()->GetImageAdr(0, 0, 0, true, false), sizeof read);
    EXPECT_EQ(read[0], -1);
    EXPECT_EQ(read[1], 32767);
}

// Facts that a peer might claim, written over a valid hand-over of a small
// 32-bit image (whose pixels are in the file).
struct Claim {
    const char* name;
    // These replace the true facts of an image of 8 by 8 pixels in one plane.
    std::int32_t bits, width, height, planes;
};

// The true image has 64 pixels, so claims of 8 x 9 = 72 and 8 x 7 = 56 disagree with the file in
// either direction. 7503 x 10000 x 2 is 150,060,000 pixels, twice what the mapping holds. Three
// factors of 2,000,000,000 make 8e27, far beyond 64 bits, although the first two alone still fit.
const Claim kClaims[] = {
    // A 32-bit product of 65536 would pick the mapping for 4.3e9 pixels.
    {"product wraps in 32 bits", -32, 65536, 65537, 1},
    {"more pixels than the mapping, no such file", 8, 7503, 10000, 2},
    {"file shorter than claimed", 32, 8, 9, 1},
    {"file longer than claimed", 32, 8, 7, 1},
    {"byte count overflows", -64, 2000000000, 2000000000, 2000000000},
    {"negative width", 8, -5, 10, 1},
    {"unknown pixel type", 12, 10, 10, 1},
    {"no pixels at all", 8, 0, 10, 1},
};

TEST_F(HandOver, ClaimsBeyondCapacityAreRefused) {
    const auto image = MakeImage(DataTypeInt32, true, 8, 8, 1, Policy::PerPlane);
    for (const Claim& c : kClaims) {
        SCOPED_TRACE(c.name);
        // Every claim gets a fresh and valid request, so a refusal comes from the claim and not
        // from the failed read before it.
        ASSERT_EQ(CSharedMem::CreateFileMappings(1), 1);
        ASSERT_EQ(CSharedMem::WriteSharedMemory(image.get(), 1), 1);
        const int fd = shm_open(CSharedMem::MappingName(CSharedMem::Mapping::Image, CSharedMem::GetRequestId()).c_str(),
                                O_RDWR, 0);
        ASSERT_GE(fd, 0);
        // The image description starts with these five 32-bit numbers. Only they are overwritten;
        // whatever follows them stays as the valid write left it.
        const std::int32_t facts[5] = {c.bits, 1, c.width, c.height, c.planes};
        ASSERT_EQ(pwrite(fd, facts, sizeof facts, 0), static_cast<ssize_t>(sizeof facts));
        close(fd);
        CImage target;
        // A refusal returns 0 and must leave the target without any part of an image.
        EXPECT_EQ(CSharedMem::ReadSharedMemory(manager, &target, 1), 0);
        EXPECT_TRUE(target.IsEmpty());
        // Asked for while the request is still open, because the path belongs to that request.
        const fs::path file = CSharedMem::GetTempFilePath();
        CSharedMem::CloseMappingHandles();
        EXPECT_FALSE(fs::exists(file));  // a file left by the failed read goes with the request
    }
}

TEST_F(HandOver, PixelFileIsReadOnceAndTheRequestLeavesNothing) {
    // An image of this type sends its pixels through the file even when it is small, so there is a
    // file to look at.
    const auto image = MakeImage(DataTypeReal64, true, 9, 4, 2, Policy::PerPlane);
    ASSERT_EQ(CSharedMem::CreateFileMappings(1), 1);
    const std::string first = CSharedMem::GetRequestId();
    ASSERT_EQ(CSharedMem::WriteSharedMemory(image.get(), 1), 1);
    const fs::path file = CSharedMem::GetTempFilePath();
    // The request id is part of the file name, which keeps the files of different requests apart.
    EXPECT_NE(file.filename().string().find(first), std::string::npos);
    struct stat st {};
    // lstat looks at the entry itself and does not follow a symbolic link, so the mode checked is
    // that of the file in the folder.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
    // Only the owning user may list or enter the folder. The mask takes the file type bits out of
    // st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (auto m : {CSharedMem::Mapping::Image, CSharedMem::Mapping::Header, CSharedMem::Mapping::Pixels}) {
        ASSERT_EQ(stat(ShmPath(m, first).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    CImage back;
    ASSERT_EQ(CSharedMem::ReadSharedMemory(manager, &back, 1), 1);
    EXPECT_EQ(imagetest::PixelDigest(back), imagetest::PixelDigest(*image));
    // A successful read removes the file, even though the request is still open.
    EXPECT_FALSE(fs::exists(file));
    CImage again;
    // The mappings are still there, but the pixels went with the file, so a second read of the
    // same request fails.
    EXPECT_EQ(CSharedMem::ReadSharedMemory(manager, &again, 1), 0);

    // A second request gets names of its own; the first one's are gone.
    ASSERT_EQ(CSharedMem::CreateFileMappings(0), 1);
    EXPECT_NE(CSharedMem::GetRequestId(), first);
    for (auto m : {CSharedMem::Mapping::Image, CSharedMem::Mapping::Header, CSharedMem::Mapping::Pixels})
        EXPECT_FALSE(fs::exists(ShmPath(m, first)));
    // A request without pixels creates no pixel object at all, so there is none to find under its
    // own id either.
    EXPECT_FALSE(fs::exists(ShmPath(CSharedMem::Mapping::Pixels, CSharedMem::GetRequestId())));
}

TEST_F(HandOver, PeerOpensOnlyAnExistingRequest) {
    ASSERT_EQ(CSharedMem::CreateFileMappings(0), 1);
    const std::string id = CSharedMem::GetRequestId();
    struct Row {
        std::string id;
        int withPixels;
        int exit;
    };
    // The peer exits with 2 when it cannot open the request. The bad ids are one in a plausible
    // form that no request has, one that would lead out of the folder if used as a path, and one
    // that is a character longer than MAX_REQUEST_ID.
    const Row rows[] = {
        {id, 0, 0},  // opens (and hands the empty description back)
        {id, 1, 2},  // no pixel object in a header request
        {"0123456789abcdef0123456789abcdef", 0, 2},
        {"../" + id, 0, 2},
        {std::string(CSharedMem::MAX_REQUEST_ID + 1, 'a'), 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // The last argument is the allocation policy, which plays no part here because no pixels
        // are passed.
        EXPECT_EQ(lumivex::test::RunChild({LUMIVEX_SHAREDMEM_PEER, r.id, std::to_string(r.withPixels), "1"}).exit_code,
                  r.exit);
    }
}

// The history comes back by the rule of every stored history: a stacking
// step, which cannot run again, is the image's history with the image in hand
// standing for it, and the history panel is told why its steps cannot run
// again; the block only carried the history across and leaves the cards.
TEST_F(HandOver, AStackedHistoryComesBackWithItsNotes) {
    auto image = MakeImage(DataTypeReal32, true, 8, 6, 1, Policy::PerPlane);
    {
        lumivex::StackHistoryCommitter stack(image.get(), "easy_stacking", {}, nullptr);
        // Three source files, with x at 0, 1 and 2, go into one stacking step.
        for (int i = 0; i < 3; ++i)
            stack.add(fs::path("/data/light" + std::to_string(i) + ".fits"),
                      lumivex::ImageParameters().set("x", 1.0 * i));
        stack.commit();
    }
    // Puts an ordinary step on top of the stacking step. The newest node is therefore the level
    // step, and the stacking step is its first dependency, which is what get_depend(0) looks up
    // below.
    image->InplaceProcessingScope("set_level", lumivex::ImageParameters().set("min", 1.0)).commit();
    const auto cards = image->GetHeader()->Records();
    // A request without pixels is enough, because the history travels in the header.
    ASSERT_EQ(CSharedMem::CreateFileMappings(0), 1);
    ASSERT_EQ(CSharedMem::WriteSharedMemory(image.get(), 0), 1);
    CImage back;
    ASSERT_EQ(CSharedMem::ReadSharedMemory(manager, &back, 0), 1);
    ASSERT_TRUE(back.HistoryNode());
    EXPECT_EQ(back.HistoryNode()->uuid(), image->HistoryNode()->uuid());
    const auto source = back.HistoryNode()->get_depend(0);
    ASSERT_TRUE(source && source->isStackProcessingNode());
    EXPECT_FALSE(back.HistoryNode()->lookup_snapshot(true));
    const auto& notes = back.History()->read_notes();
    // Searches for the note among all of them, so further notes do not make the test fail.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "「easy_stacking」（多数枚コンポジット）は再処理できません"),
              notes.end());
    EXPECT_EQ(back.GetHeader()->Records(), cards);
}

TEST_F(HandOver, HeaderThatDoesNotFitIsRefusedUncut) {
    auto image = MakeImage(DataTypeInt8, false, 4, 4, 1, Policy::PerPlane);
    // With the three cards from MakeImage these come to 253, which leaves too little room for the
    // history block below the limit of 256.
    for (int i = 0; i < 250; ++i) image->GetHeader()->Add("COMMENT card " + std::to_string(i));
    const auto cards = image->GetHeader()->Records();
    ASSERT_EQ(CSharedMem::CreateFileMappings(1), 1);
    EXPECT_EQ(CSharedMem::WriteSharedMemory(image.get(), 1), 0);  // with the history block: more than 256
    // The refused write must not leave a shortened header or a part of the history block in the
    // image.
    EXPECT_EQ(image->GetHeader()->Records(), cards);
}

TEST_F(HandOver, MappingCarriesUpToItsCapacityAndTheFileTheRest) {
    struct Row {
        int width, height;
        bool file;
    };
    // The second image is one pixel larger than the first, and that pixel is what moves the data
    // from the mapping to the file.
    const Row rows[] = {{7503, 10000, false}, {47, 1596383, true}};  // 75,030,000 and 75,030,001
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        manager->SetAllocationPolicy(Policy::PerPlane);
        CImage image(manager, DataTypeInt8, r.width, r.height, 1, 1.0, 0.0, false);
        for (int y = 0; y < r.height; ++y) {
            // The address is asked for line by line, so the code does not assume that the lines
            // follow each other in memory.
            std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, 0, false, false);
            for (int x = 0; x < r.width; ++x) line[x] = static_cast<std::uint8_t>(x * 31 + y * 7);
        }
        ASSERT_EQ(CSharedMem::CreateFileMappings(1), 1);
        ASSERT_EQ(CSharedMem::WriteSharedMemory(&image, 1), 1);
        // Has to be checked before the read, which removes the file.
        EXPECT_EQ(fs::exists(CSharedMem::GetTempFilePath()), r.file);
        CImage back;
        ASSERT_EQ(CSharedMem::ReadSharedMemory(manager, &back, 1), 1);
        // Compares whole lines and stops at the first wrong one, which keeps the test quick with
        // 75 million pixels and avoids a failure message for every line.
        for (int y = 0; y < r.height; ++y)
            ASSERT_EQ(std::memcmp(back.GetVmImage()->GetImageAdr(0, y, 0, true, false),
                                  image.GetVmImage()->GetImageAdr(0, y, 0, true, false), std::size_t(r.width)),
                      0)
                << "line " << y;
        CSharedMem::CloseMappingHandles();
    }
}

}  // namespace
