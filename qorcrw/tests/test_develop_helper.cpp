// Development through the helper: the real qorcrx on a generated DNG in a
// folder whose name holds blanks and quotes, and peers that play the
// helper: one that logs its arguments, one that never ends, one that writes
// nothing, and none at all. No file is left in the private folder.
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorreg/Registry.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, a TMPDIR inside it and a manager. Environment and registry are
// process-wide, so TearDown has to put them back or later tests would run with this fixture's
// helper and time limit.
class DevelopHelper : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = lumivex::test::MakeTempDir("helper") / "with blank 'and' \"quotes\"";
        fs::create_directories(dir_);
        // With TMPDIR pointing here, the files that Left() counts stay apart from those of other
        // programs.
        tmp_ = dir_ / "tmp";
        fs::create_directories(tmp_);
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        vm_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    }
    // Fixed values are written, not the earlier ones: an empty helper path and a limit of 600.
    // This undoes the limit of 1 set by the time-limit test.
    void TearDown() override {
        (void)CRegistry::Write(CCrw::kSection, "HelperPath", std::string());
        (void)CRegistry::Write("IO", "RawHelperTimeout", 600, CRegistry::TYPE_INT);
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    }
    void UseHelper(const fs::path& helper) {
        // A failed ASSERT leaves this function only; the calling test goes on.
        ASSERT_TRUE(CRegistry::Write(CCrw::kSection, "HelperPath", helper.string()));
    }
    fs::path Peer(const std::string& name, const std::string& body) {
        const auto p = dir_ / name;
        // The temporary stream closes here, so the script is complete on disk before it gets its
        // execute bits and is started.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        return p;
    }
    // Files left in the private folder.
    int Left() const {
        int n = 0;
        const auto folder = CCrw::PrivateTempFolder();
        // rfind with position 0 is a prefix test, and its true counts as 1. Other entries in the
        // folder are ignored.
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().rfind("~QO", 0) == 0;
        return n;
    }
    fs::path dir_, tmp_;
    std::string oldTmp_;
    std::shared_ptr<CVmManager> vm_;
};

TEST_F(DevelopHelper, QorcrxDevelopsThroughItsFile) {
    // This text serves the failure message only; its single quotes would break on the quotes in
    // the folder's name if a shell ran it.
    const std::string cmd = std::string(LUMIVEX_PYTHON) + " " + DNG_GENERATOR + " '" + dir_.string() + "'";
    // The folder's name holds single quotes: pass it through the environment.
    ::setenv("LUMIVEX_DNG_DIR", dir_.c_str(), 1);
    // The shell expands the variable inside double quotes and does not parse the quotes in its
    // value again, so the folder arrives as one argument.
    ASSERT_EQ(std::system((std::string(LUMIVEX_PYTHON) + " " + DNG_GENERATOR + " \"$LUMIVEX_DNG_DIR\"").c_str()), 0)
        << cmd;
    UseHelper(QORCRX);
    // One DNG is developed both ways; the plane count tells them apart, 1 for GRAY and 3 for
    // COLOR.
    for (const RawReadType type : {RawReadType::COLOR, RawReadType::GRAY}) {
        CImage image;
        ASSERT_EQ(CCrw::Read_EDSDK(vm_, &image, dir_ / "cfa_rggb.dng", type, {}, nullptr), 0);
        EXPECT_EQ(image.GetWidth(), 64);
        EXPECT_EQ(image.GetHeight(), 48);
        EXPECT_EQ(image.GetPlanes(), type == RawReadType::GRAY ? 1 : 3);
    }
    EXPECT_EQ(Left(), 0);
}

TEST_F(DevelopHelper, ArgumentsArriveWhole) {
    const auto log = dir_ / "args log.txt";
    ::setenv("LUMIVEX_PEER_LOG", log.c_str(), 1);
    // The quoted "$@" keeps each argument in one piece, and printf puts it on a line of its own.
    // An argument split at a blank would shift the lines read back below.
    UseHelper(Peer("logger peer", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$LUMIVEX_PEER_LOG\""));
    const auto raw = dir_ / "shot \"one\" 'two'.cr2";
    // The peer logs the name and does not open the file, so one byte is enough.
    std::ofstream(raw) << "x";
    CImage image;
    EXPECT_EQ(CCrw::Read_EDSDK(vm_, &image, raw, RawReadType::COLOR, {}, nullptr), 4);  // no file written
    std::ifstream in(log);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, raw.string());
    // The second argument is the output file, made up by the reader, so only its folder and its
    // ~QO prefix can be checked.
    EXPECT_EQ(second.rfind((CCrw::PrivateTempFolder() / "~QO").string(), 0), 0u) << second;
    EXPECT_EQ(Left(), 0);
}

// A helper that cannot start and one that runs past the limit both answer 24; one that ends
// normally without writing its file answers 4.
TEST_F(DevelopHelper, FailuresAndTheTimeLimit) {
    CImage image;
    UseHelper(dir_ / "no such helper");
    EXPECT_EQ(CCrw::Read_EDSDK(vm_, &image, dir_ / "x.cr2", RawReadType::COLOR, {}, nullptr), 24);
    UseHelper(Peer("silent peer", "exit 0"));
    EXPECT_EQ(CCrw::Read_EDSDK(vm_, &image, dir_ / "x.cr2", RawReadType::COLOR, {}, nullptr), 4);
    ASSERT_TRUE(CRegistry::Write("IO", "RawHelperTimeout", 1, CRegistry::TYPE_INT));
    // exec replaces the shell with sleep, so the started process is the sleeping one. Without it,
    // ending the shell could leave a sleep behind.
    UseHelper(Peer("endless peer", "exec sleep 600"));
    EXPECT_EQ(CCrw::Read_EDSDK(vm_, &image, dir_ / "x.cr2", RawReadType::COLOR, {}, nullptr), 24);
    EXPECT_EQ(Left(), 0);
}

// Names beginning with lumivex or test, in either case, get qorcrx, and the rest get qoxcrx.
// "tester" shows that the prefix is enough, "lu" that a part of the prefix is not.
TEST(DevelopHelperName, FollowsTheProgramsName) {
    const std::pair<const char*, const char*> cases[] = {
        {"lumivex", "qorcrx"}, {"LUMIVEX-bin", "qorcrx"}, {"TEST_x", "qorcrx"},  {"tester", "qorcrx"},
        {"qoxior", "qoxcrx"},  {"lu", "qoxcrx"},          {"rawprobe", "qoxcrx"}};
    for (const auto& [program, helper] : cases) EXPECT_EQ(CCrw::HelperName(program), helper) << program;
}

}  // namespace
