// The raw helper exchange with a peer that plays the helper: the three
// operations, a dark frame, the format check, exit codes, a helper that
// never ends, and no helper at all.
#include "QoriosTestSupport.h"

#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/SharedMem.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <cstdlib>
#include <sstream>

using namespace qoriostest;
using Policy = CVmManager::AllocationPolicy;

namespace {

// The peer as the helper, its arguments logged; everything reset after.
class RawHelper : public ::testing::Test {
protected:
    // The peer learns where to log from the environment it inherits. If the ASSERT fails, the test
    // body is skipped but TearDown still runs.
    void SetUp() override {
        dir_ = lumivex::test::MakeTempDir("helper");
        log_ = dir_ / "args.txt";
        ::setenv("LUMIVEX_PEER_LOG", log_.c_str(), 1);
        ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", std::string(RAW_HELPER_PEER)));
    }
    void TearDown() override {
        ::unsetenv("LUMIVEX_PEER_LOG");
        ::unsetenv("LUMIVEX_PEER_EXIT");
        ::unsetenv("LUMIVEX_PEER_HANG");
        ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", std::string()));
        // One test lowers the limit to 1; left so, it would cut off the helper in the tests after
        // it.
        ASSERT_TRUE(CRegistry::Write("IO", "RawHelperTimeout", 600, CRegistry::TYPE_INT));
    }
    // The arguments of the last start, one a line: the peer's own path first and, for the three
    // reads, the request id last. The log is read afresh at each call, so take a copy before the
    // next request.
    std::vector<std::string> Args() const {
        std::istringstream in(Slurp(log_));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path dir_, log_;
};

TEST_F(RawHelper, HeaderPreviewAndImageComeBackThroughSharedMemory) {
    const auto manager = MakeManager(Policy::FixedSize);
    // The spaces and parentheses must reach the helper as one argument, with no shell splitting
    // them.
    const std::string file = "/photos/night sky/P1010001 (2).ORF";

    CImage header;
    ASSERT_EQ(CZylImageIO::ReadHeaderByHelper(18, &header, file), 0);
    EXPECT_EQ(header.GetWidth(), 6);
    EXPECT_EQ(header.GetHeight(), 4);
    EXPECT_EQ(header.GetPlanes(), 3);
    // The header read sets the sizes but brings no pixels, so the image still counts as empty.
    EXPECT_TRUE(header.IsEmpty());
    EXPECT_EQ(header.GetHeader()->GetCameraModel(), "PEER-1");
    auto args = Args();
    ASSERT_EQ(args.size(), 5u);
    // The first and last lines are left out: the program's path and the id, which changes. The
    // second of the rest is the operation: 1 header, 2 preview, 3 image, and 5 for the format
    // check further down.
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end() - 1), (std::vector<std::string>{"18", "1", file}));
    EXPECT_TRUE(CSharedMem::IsValidRequestId(args.back()));
    const std::string firstId = args.back();

    CImage preview;
    ASSERT_EQ(CZylImageIO::ReadViewImageByHelper(17, manager, &preview, file, lumivex::msg::WindowHandle(4242), "", 7),
              0);
    EXPECT_EQ(preview.GetWidth(), 3);
    EXPECT_EQ(preview.GetPixel(2, 1, 2), 1000.0);
    args = Args();
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end() - 1),
              (std::vector<std::string>{"17", "2", file, "4242", "NULL", "7"}));
    EXPECT_NE(args.back(), firstId);  // a new id per request

    // A dark frame travels to the helper before it starts.
    CImage dark(manager, DataTypeReal32, 6, 4, 3, 1.0, 0.0, true);
    // The peer's plain image holds 1000.0, so a dark of 10.0 shows as 1000 - 10 = 990 below, which
    // it can do only if the frame's pixels reached the peer.
    ASSERT_TRUE(dark.Fill(-1, 10.0));
    dark.AllocLevel();
    CImage image;
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(18, manager, &image, file, 1, 2, 0, &dark, {}, "読み込み 中"), 0);
    // Column 5 and row 3 are the last of the 6 x 4 frame, so a transfer cut short would show here.
    EXPECT_EQ(image.GetPixel(5, 3, 1), 990.0);
    args = Args();
    ASSERT_EQ(args.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end() - 1),
              (std::vector<std::string>{"18", "3", file, "1", "2", "0", "1", "0", "読み込み 中"}));
    ASSERT_EQ(CZylImageIO::ReadImageByHelper(18, manager, &image, file, 0, 0, 3, nullptr, {}, nullptr), 0);
    // The same image object is read into again; 1000 and not 990 shows that the dark of the
    // request before is gone.
    EXPECT_EQ(image.GetPixel(0, 0, 0), 1000.0);
    // Counted from the program's path at 0, argument 7 tells the helper whether a dark frame waits
    // for it: 1 in the request before, 0 here.
    EXPECT_EQ(Args()[7], "0");

    EXPECT_EQ(CZylImageIO::RunRawHelper(4, 17, manager, &image, file, 0, 0, 0, nullptr, {}, nullptr, 0), 4);
    // Nothing of the exchanges is left behind.
    EXPECT_TRUE(CSharedMem::GetRequestId().empty());
}

TEST_F(RawHelper, ExitCodesAndTheFormatCheck) {
    const auto manager = MakeManager(Policy::FixedSize);
    struct Row {
        const char* exit;
        // What the image read and the format check answer for the same exit code; the two map it
        // differently.
        int read, check;
    };
    // A read passes 26 and 27 on and turns 1 and 3 into 4. The check answers 1 for exit 0 and 0
    // for the others.
    const Row rows[] = {{"0", 6, 1}, {"3", 4, 0}, {"26", 26, 0}, {"27", 27, 0}, {"1", 4, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.exit);
        ::setenv("LUMIVEX_PEER_EXIT", row.exit, 1);
        CImage image;
        // Exit 0 without an answer in the shared memory: the image cannot be
        // rebuilt.
        EXPECT_EQ(CZylImageIO::ReadImageByHelper(17, manager, &image, "a.raf", 1, 0, 3, nullptr, {}, nullptr),
                  row.read);
        EXPECT_EQ(CZylImageIO::CheckRawHelperFormat("/x/a b.raf"), row.check);
    }
    // The check was the last start in the loop, so the log holds its arguments: four lines and no
    // request id, as no image comes back.
    EXPECT_EQ(Args(), (std::vector<std::string>{RAW_HELPER_PEER, "17", "5", "/x/a b.raf"}));
    ::unsetenv("LUMIVEX_PEER_EXIT");
    // Needs the forced exit code removed first: the last row left it at 1, which the check answers
    // with 0.
    EXPECT_EQ(CZylImageIO::IsReadable("a.raf"), 1);
}

TEST_F(RawHelper, AHelperThatNeverEndsIsStoppedAtTheTimeLimit) {
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperTimeout", 1, CRegistry::TYPE_INT));
    ::setenv("LUMIVEX_PEER_HANG", "1", 1);
    const auto manager = MakeManager(Policy::FixedSize);
    CImage image;
    // A helper stopped at the limit gives 4, the same as one that exits with 1, so the result does
    // not tell them apart.
    EXPECT_EQ(CZylImageIO::ReadImageByHelper(18, manager, &image, "a.orf", 1, 0, 0, nullptr, {}, nullptr), 4);
    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat("a.raf"), 0);
}

TEST_F(RawHelper, WithoutTheHelperEveryReadAnswers24) {
    // Set after SetUp stored the peer's path, so it takes its place; nothing in the test creates
    // this file.
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", (dir_ / "QoxDll" / "qoxior").string()));
    const auto manager = MakeManager(Policy::FixedSize);
    CImage image;
    EXPECT_EQ(CZylImageIO::ReadHeaderByHelper(18, &image, "a.orf"), 24);
    EXPECT_EQ(CZylImageIO::ReadViewImageByHelper(18, manager, &image, "a.orf", {}, nullptr, 0), 24);
    EXPECT_EQ(CZylImageIO::ReadImageByHelper(17, manager, &image, "a.raf", 1, 0, 3, nullptr, {}, nullptr), 24);
    // Not a plain yes or no: 0 or 1 when the helper ran, 24 when it could not start. A caller that
    // tests for nonzero takes a missing helper as a yes.
    EXPECT_EQ(CZylImageIO::CheckRawHelperFormat("a.raf"), 24);
    EXPECT_NE(CZylImageIO::IsQOSupportedImage("a.raf"), 0);  // counted readable
    // The failed starts must clear their request id too, not just the exchanges that succeed.
    EXPECT_TRUE(CSharedMem::GetRequestId().empty());
    // Not configured: beside the library.
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperPath", std::string()));
    // The folder in front depends on where the library lies, so just the end of the path is looked
    // for.
    const std::string beside = CZylImageIO::GetRawHelperPath();
    EXPECT_NE(beside.find("/QoxDll/qoxior"), std::string::npos) << beside;
}

TEST_F(RawHelper, TheDispatchReadsOlympusFilesThroughTheHelper) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::FixedSize);
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted("/d/P1.ORF");
    int autoLevel = 0;
    // ReadFile answers 1 for success, where the helper reads it calls answer 0; the two must not
    // be mixed up.
    ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, "/d/P1.ORF", &param, DataTypeReal32, &autoLevel, 1, 0), 1);
    EXPECT_EQ(image.GetPlanes(), 3);
    EXPECT_EQ(image.GetPixel(1, 1, 0), 1000.0);
    // The honeycomb direction is 0 for Olympus; the settings' raw options
    // (none stored: raw data) are loaded first.
    const auto args = Args();
    // The layout of the direct image read above: 11 lines, with the three raw options at 4 to 6.
    ASSERT_EQ(args.size(), 11u);
    EXPECT_EQ(args[4], "1");
    EXPECT_EQ(args[5], "2");
    EXPECT_EQ(args[6], "0");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
