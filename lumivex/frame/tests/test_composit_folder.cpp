// The composite folder: names of the day, the lock held against other
// processes, and the clean-up of leftovers.
#include "lumivex/CompositFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

std::tm Date(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return t;
}

class CompositFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = TempRoot() / (std::string("composit-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Composit() const { return root_ / "Composit"; }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path root_;
};

TEST_F(CompositFolderTest, NamesCountWithinTheDay) {
    EXPECT_EQ(CompositFolderName(2026, 1, 5, 1), "20260105001");
    EXPECT_EQ(CompositFolderName(2026, 12, 27, 60), "20261227060");
    EXPECT_EQ(CompositFolderName(2026, 12, 31, 99999), "20261330999");
    EXPECT_TRUE(IsCompositFolderName("20261227001"));
    for (const char* other : {"2026122700", "202612270011", "2026122700x", ".new-abc123", "Composit"})
        EXPECT_FALSE(IsCompositFolderName(other)) << other;
}

TEST_F(CompositFolderTest, InstancesOfOneDayTakeTheNextFreeNames) {
    const std::tm day = Date(2026, 12, 27);
    // An earlier run's folder holds the first name; a gap is filled first.
    fs::create_directories(Composit() / "20261227001");
    fs::create_directories(Composit() / "20261227003");
    auto a = CompositFolder::Create(root_, day);
    auto b = CompositFolder::Create(root_, day);
    auto c = CompositFolder::Create(root_, day);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->Path().filename(), "20261227002");
    EXPECT_EQ(b->Path().filename(), "20261227004");
    EXPECT_EQ(c->Path().filename(), "20261227005");
    EXPECT_TRUE(a->IsLocked());
    EXPECT_TRUE(fs::is_regular_file(a->Path() / ".lock"));
    // Nothing of the folders' birth is left under a temporary name.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Composit())) names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"20261227001", "20261227002", "20261227003", "20261227004", "20261227005"}));
}

TEST_F(CompositFolderTest, UsedUpDayFallsBackToTheOtherBase) {
    const std::tm day = Date(2026, 3, 9);
    fs::create_directories(Composit());
    // The day's last name is the limit; 99999 names take too long to make here.
    constexpr int kLimit = 40;
    for (int i = 1; i <= kLimit; ++i) fs::create_directory(Composit() / CompositFolderName(2026, 3, 9, i));
    EXPECT_FALSE(CompositFolder::Create(root_, day, kLimit));
    auto one = CompositFolder::Create(root_, day, kLimit + 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Path().filename(), "20260309041");
    one->Remove();
    const fs::path fallback = root_ / "userdata";
    auto f = CompositFolder::CreateWithFallback(root_, fallback, day, kLimit);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Path(), fallback / "Composit" / "20260309001");
    EXPECT_EQ(f->Base(), fallback);
    // No temporary folder is left behind by the failed tries.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(Composit())) ++entries;
    EXPECT_EQ(entries, kLimit);
}

TEST_F(CompositFolderTest, BaseThatCannotBeMadeFails) {
    Touch(root_ / "file");
    EXPECT_FALSE(CompositFolder::Create(root_ / "file", Date(2026, 1, 1)));
}

// A folder whose lock another process holds survives the clean-up; once
// that process is gone, the next clean-up removes it.
TEST_F(CompositFolderTest, LockHeldByAnotherProcessKeepsItsFolder) {
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        auto f = CompositFolder::Create(root_, Date(2026, 6, 1));
        const std::string path = f ? f->Path().string() : std::string();
        if (::write(toParent[1], path.c_str(), path.size() + 1) < 0) ::_exit(3);
        char c;
        while (::read(toChild[0], &c, 1) > 0) {
        }
        ::_exit(f ? 0 : 2);  // the kernel drops the lock with the process
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    char buf[4096] = {};
    std::size_t got = 0;
    while (got < sizeof buf - 1) {
        const ssize_t n = ::read(toParent[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (buf[got - 1] == '\0') break;
    }
    ::close(toParent[0]);
    const fs::path childFolder = buf;
    ASSERT_FALSE(childFolder.empty());
    EXPECT_EQ(childFolder.filename(), "20260601001");

    EXPECT_EQ(CleanupCompositFolders(root_), 0);
    EXPECT_TRUE(fs::exists(childFolder));
    // This process's own instance takes the next name.
    auto own = CompositFolder::Create(root_, Date(2026, 6, 1));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Path().filename(), "20260601002");

    ::close(toChild[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(CleanupCompositFolders(root_), 1);
    EXPECT_FALSE(fs::exists(childFolder));
    EXPECT_TRUE(fs::exists(own->Path()));  // held by this process on another descriptor
}

TEST_F(CompositFolderTest, CleanupRemovesStaleFoldersOnlyAndFollowsNoLinks) {
    // Stale: lock missing, lock free (its owner is gone).
    fs::create_directories(Composit() / "20260101001" / "sub");
    Touch(Composit() / "20260101001" / "sub" / "frame.fts");
    fs::create_directories(Composit() / "20260101002");
    Touch(Composit() / "20260101002" / ".lock");
    // Outside the pattern: never touched, locked or not.
    fs::create_directories(Composit() / "keep-me");
    fs::create_directories(Composit() / ".new-AbCdEf");
    Touch(Composit() / "20260101009");  // a file of the pattern
    // A stale folder holding a link to data elsewhere: the link goes, the
    // data stays.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    Touch(outside / "precious.fts");
    fs::create_directories(Composit() / "20260101003");
    fs::create_directory_symlink(outside, Composit() / "20260101003" / "link");
    // A link of the pattern pointing at a folder without lock.
    fs::create_directory_symlink(outside, Composit() / "20260101004");
    // A lock that is a link: it guards nothing.
    fs::create_directories(Composit() / "20260101005");
    fs::create_symlink(outside / "precious.fts", Composit() / "20260101005" / ".lock");
    // Live.
    auto live = CompositFolder::Create(root_, Date(2026, 1, 1));
    ASSERT_TRUE(live);
    ASSERT_EQ(live->Path().filename(), "20260101006");

    EXPECT_EQ(CleanupCompositFolders(root_), 4);
    for (const char* gone : {"20260101001", "20260101002", "20260101003", "20260101005"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(Composit() / gone))) << gone;
    for (const char* kept : {"keep-me", ".new-AbCdEf", "20260101009", "20260101004", "20260101006"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(Composit() / kept))) << kept;
    EXPECT_TRUE(fs::exists(outside / "precious.fts"));
}

TEST_F(CompositFolderTest, OnlyLockFilesRule) {
    auto f = CompositFolder::Create(root_, Date(2026, 2, 2));
    ASSERT_TRUE(f);
    EXPECT_TRUE(HoldsOnlyLockFiles(f->Path()));
    fs::create_directories(f->Path() / "a" / "b");
    Touch(f->Path() / "a" / ".lock");
    EXPECT_TRUE(HoldsOnlyLockFiles(f->Path()));
    Touch(f->Path() / "a" / "b" / "stack.fts");
    EXPECT_FALSE(HoldsOnlyLockFiles(f->Path()));
    fs::remove(f->Path() / "a" / "b" / "stack.fts");
    fs::create_directory_symlink(root_, f->Path() / "a" / "b" / "link");
    EXPECT_FALSE(HoldsOnlyLockFiles(f->Path()));  // a link is content, and is not followed

    const fs::path target = root_ / "saved";
    Touch(f->Path() / "result.fts");
    EXPECT_TRUE(CopyTreeNoFollow(f->Path(), target));
    EXPECT_TRUE(fs::exists(target / "result.fts"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "a" / "b" / "link")));
    const fs::path path = f->Path();
    f->Remove();
    EXPECT_FALSE(f->IsLocked());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(root_ / "Composit"));
}

}  // namespace
}  // namespace lumivex::test
