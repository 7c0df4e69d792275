#include "qorcst/CommonFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace lumivex {
namespace {

class CommonFileTree : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("LUMIVEX_TEST_TMP");
        fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string templ = (root / "commonfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        // Read-only folders left by a failing case must not stop the clean-up.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string P(const std::string& rel) const { return (dir_ / rel).string(); }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetTime(const std::string& rel, std::time_t t) {
        fs::last_write_time(dir_ / rel,
                            fs::file_time_type::clock::now() + std::chrono::seconds(t - std::time(nullptr)));
    }
    fs::path dir_;
};

TEST(CommonFile, PathParts) {
    const struct {
        const char* path;
        const char* folder;
        const char* base;
        const char* file;
        const char* ext;
        const char* parent;
    } cases[] = {
        {"/data/m31.fts", "/data", "m31", "m31.fts", ".fts", "/data"},
        {"/m31.fts", "/", "m31", "m31.fts", ".fts", ""},
        {"/a.b/c", "/a.b", "c", "c", "", "/a.b"},
        {"/a/b/", "/a/b", "", "", "", "/a"},
        {"name", "", "name", "name", "", "name"},
        {"", "", "", "", "", ""},
        {"/x/.fits", "/x", "", ".fits", ".fits", "/x"},
        {"/x/a.tar.gz", "/x", "a.tar", "a.tar.gz", ".gz", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CCommonFile::GetPathName(c.path), c.folder);
        EXPECT_EQ(CCommonFile::GetBaseFileName(c.path), c.base);
        EXPECT_EQ(CCommonFile::GetFileName(c.path), c.file);
        EXPECT_EQ(CCommonFile::GetExtension(c.path), c.ext);
        EXPECT_EQ(CCommonFile::GetParentDirectory(c.path), c.parent);
    }
    std::string p = "/a.b/img.fits";
    CCommonFile::SetExtension(p, "png");
    EXPECT_EQ(p, "/a.b/img.png");
    CCommonFile::SetExtension(p, ".tif");
    EXPECT_EQ(p, "/a.b/img.tif");
    p = "/a.b/noext";
    CCommonFile::SetExtension(p, ".fts");
    EXPECT_EQ(p, "/a.b/noext.fts");
    for (const char* bad : {"a\"b", "a*", "a/b", "c:", "<", ">", "?", "a\\b", "|"})
        EXPECT_EQ(CCommonFile::IsValidFileName(bad), 0) << bad;
    EXPECT_EQ(CCommonFile::IsValidFileName(""), 1);
    EXPECT_EQ(CCommonFile::IsValidFileName("星 図.fts"), 1);
}

TEST_F(CommonFileTree, ExistenceSizeAndAge) {
    Write("f.txt", "hello");
    fs::create_directories(dir_ / "empty");
    EXPECT_EQ(CCommonFile::DoesFileExist(P("f.txt")), 1);
    EXPECT_EQ(CCommonFile::DoesFileExist(P("empty")), 0);
    EXPECT_EQ(CCommonFile::DoesFileExist(P("none")), 0);
    EXPECT_EQ(CCommonFile::DoesFileExist(""), 0);
    EXPECT_EQ(CCommonFile::GetFileSizeByName(P("f.txt")), 5u);
    EXPECT_EQ(CCommonFile::GetFileSizeByName(P("none")), 0u);
    EXPECT_EQ(CCommonFile::DoesDirectoryExist(P("empty")), 1);
    EXPECT_EQ(CCommonFile::DoesDirectoryExist(P("empty") + "/"), 1);
    EXPECT_EQ(CCommonFile::DoesDirectoryExist(P("f.txt")), 0);
    EXPECT_EQ(CCommonFile::DoesDirectoryExist(""), 0);

    Write("old.txt", "o");
    SetTime("old.txt", 1000000000);
    SetTime("f.txt", 1000000100);
    EXPECT_EQ(CCommonFile::IsFileNewerThan(P("f.txt"), P("old.txt")), 1);
    EXPECT_EQ(CCommonFile::IsFileNewerThan(P("old.txt"), P("f.txt")), 0);
    EXPECT_EQ(CCommonFile::IsFileNewerThan(P("f.txt"), P("f.txt")), 1);  // equal counts as newer
    EXPECT_EQ(CCommonFile::IsFileNewerThan(P("f.txt"), P("none")), 1);
    EXPECT_EQ(CCommonFile::IsFileNewerThan(P("none"), P("f.txt")), 0);
}

TEST_F(CommonFileTree, CreateDirectoryMakesParentsAndRefusesExisting) {
    EXPECT_EQ(CCommonFile::CreateDirectory(P("a/b/c/")), 1);
    EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
    EXPECT_EQ(CCommonFile::CreateDirectory(P("a/b/c")), 0);
    Write("file", "x");
    EXPECT_EQ(CCommonFile::CreateDirectory(P("file/sub")), 0);
}

TEST_F(CommonFileTree, ForcedDeleteRemovesReadOnlyFilesInSubFolders) {
    for (const int force : {0, 1}) {
        SCOPED_TRACE(force);
        Write("t/a.txt", "a");
        Write("t/sub/deep/ro.txt", "r");
        Write("outside/keep.txt", "k");
        fs::permissions(dir_ / "t/sub/deep/ro.txt", fs::perms::owner_read, fs::perm_options::replace);
        fs::permissions(dir_ / "t/sub/deep", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        fs::create_directory_symlink(dir_ / "outside", dir_ / "t/link");
        fs::create_directory_symlink(dir_ / "t", dir_ / "t/sub/loop");
        const int r = force ? CCommonFile::DeleteDirectoryForce(P("t"), 1) : CCommonFile::DeleteDirectory(P("t"), 1);
        // The links go as links: what they point at stays.
        EXPECT_TRUE(fs::exists(dir_ / "outside/keep.txt"));
        if (force) {
            EXPECT_EQ(r, 1);
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "t")));
        } else {
            EXPECT_TRUE(fs::exists(dir_ / "t/sub/deep/ro.txt"));
            EXPECT_FALSE(fs::exists(dir_ / "t/a.txt"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "t/link")));
            EXPECT_EQ(CCommonFile::DeleteDirectoryForce(P("t"), 1), 1);
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "t")));
        }
    }
    Write("keep/x", "x");
    EXPECT_EQ(CCommonFile::DeleteDirectory(P("keep"), 0), 1);
    EXPECT_TRUE(fs::is_directory(dir_ / "keep"));
    EXPECT_TRUE(fs::is_empty(dir_ / "keep"));
    EXPECT_EQ(CCommonFile::DeleteDirectory(P("missing"), 1), 0);
}

TEST_F(CommonFileTree, CopyAndUpdateCopyLinksAsLinks) {
    Write("src/a.txt", "new-a");
    Write("src/sub/b.txt", "b");
    Write("elsewhere/secret.txt", "s");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "src/sub/dirlink");
    fs::create_directory_symlink(dir_ / "src", dir_ / "src/loop");
    fs::create_directories(dir_ / "dst");
    Write("dst/a.txt", "old-a");
    EXPECT_EQ(CCommonFile::CopyDirectory(P("src"), P("dst"), 0), 1);
    EXPECT_EQ(Read(P("dst/a.txt")), "old-a");
    EXPECT_EQ(Read(P("dst/sub/b.txt")), "b");
    EXPECT_TRUE(fs::is_symlink(dir_ / "dst/sub/dirlink"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dst/loop"));
    // Without overwrite an existing folder ends the copy.
    EXPECT_EQ(CCommonFile::CopyDirectory(P("src"), P("dst"), 0), 0);
    EXPECT_EQ(CCommonFile::CopyDirectory(P("src"), P("dst"), 1), 1);
    EXPECT_EQ(Read(P("dst/a.txt")), "new-a");
    EXPECT_EQ(CCommonFile::CopyDirectory(P("nosuch"), P("dst"), 1), 0);

    Write("up/a.txt", "stale");
    Write("up/sub/b.txt", "mine");
    SetTime("src/a.txt", 1000000000);
    SetTime("up/a.txt", 1000000000 - 50);
    SetTime("src/sub/b.txt", 1000000000 - 50);
    SetTime("up/sub/b.txt", 1000000000);
    EXPECT_EQ(CCommonFile::UpdateDirectory(P("src"), P("up")), 1);
    EXPECT_EQ(Read(P("up/a.txt")), "new-a");     // older copy replaced
    EXPECT_EQ(Read(P("up/sub/b.txt")), "mine");  // newer copy kept
    EXPECT_TRUE(fs::is_symlink(dir_ / "up/sub/dirlink"));
    EXPECT_EQ(CCommonFile::UpdateDirectory(P("src"), P("new/deep")), 1);
    EXPECT_EQ(Read(P("new/deep/sub/b.txt")), "b");
}

TEST_F(CommonFileTree, DirectoryEntriesComeOutOnceBeforeAnyRepeats) {
    for (const char* n : {"a.fts", "b.fts", "c.fts", "d.txt", "e.fts"}) Write(n, "x");
    DirectoryList all = CCommonFile::GetDirectoryEntries(P("*"));
    std::set<std::string> names;
    for (const auto& r : all) names.insert(r.name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.fts", "b.fts", "c.fts", "d.txt", "e.fts"}));
    DirectoryList fits = CCommonFile::GetFileNames(P(""), "*.fts");
    ASSERT_EQ(fits.size(), 4u);
    EXPECT_TRUE(CCommonFile::GetDirectoryEntries(P("*.none")).empty());
    EXPECT_TRUE(CCommonFile::GetDirectoryEntries(P("nosuch/*")).empty());

    // Draws that keep hitting 0 and big numbers alike: each round hands out
    // every record exactly once.
    for (const int draw : {0, 1, 3, 4, 7, 1000003}) {
        SCOPED_TRACE(draw);
        CCommonFile::SetRandomSource([draw] { return draw; });
        DirectoryList list = fits;
        list[2].taken = true;  // one taken already: the first round skips it
        std::map<std::string, int> seen;
        std::string name;
        for (int i = 0; i < 3; ++i) {
            CCommonFile::GetDirectoryEntry(list, name);
            ++seen[name];
        }
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen.count(fits[2].name), 0u);
        // All taken: the marks clear, then four more, each once.
        seen.clear();
        for (int i = 0; i < 4; ++i) {
            CCommonFile::GetDirectoryEntry(list, name);
            ++seen[name];
        }
        EXPECT_EQ(seen.size(), 4u);
    }
    CCommonFile::SetRandomSource({});
    DirectoryList none;
    std::string name = "x";
    CCommonFile::GetDirectoryEntry(none, name);
    EXPECT_EQ(name, "");
}

TEST(CommonFile, FoldersOfTheUser) {
    const std::string module = CCommonFile::GetModulePath();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module.back(), '/');
    EXPECT_TRUE(fs::exists(module + fs::read_symlink("/proc/self/exe").filename().string()));

    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", "/srv/share/", 1);
    EXPECT_EQ(CCommonFile::GetAppDataPath(), "/srv/share/Orlenwick/skyrell12");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home && *home)
        EXPECT_EQ(CCommonFile::GetAppDataPath(), std::string(home) + "/.local/share/Orlenwick/skyrell12");
    if (oldData)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(CommonDateFmt, MillisecondsAndTheirCarry) {
    EXPECT_EQ(CCommonDateFmt::HaveMsec(12.0004), 0);
    EXPECT_EQ(CCommonDateFmt::HaveMsec(12.0005), 1);
    EXPECT_EQ(CCommonDateFmt::HaveMsec(12.0), 0);
    EXPECT_EQ(CCommonDateFmt::HaveMsec(-3.25), 1);

    struct Case {
        tagADATE in;
        tagADATE out;
    };
    const Case cases[] = {
        {{2023, 12, 31, 23, 59, 59.9996}, {2024, 1, 1, 0, 0, 0.0}},
        {{1969, 12, 31, 23, 59, 59.9999}, {1970, 1, 1, 0, 0, 0.0}},
        {{1850, 2, 28, 23, 59, 59.99951}, {1850, 3, 1, 0, 0, 0.0}},
        {{2024, 2, 28, 23, 59, 59.9995}, {2024, 2, 29, 0, 0, 0.0}},
        // The Berlin daylight-saving nights: no hour is skipped or repeated.
        {{2024, 3, 31, 1, 59, 59.9997}, {2024, 3, 31, 2, 0, 0.0}},
        {{2024, 10, 27, 2, 59, 59.9999}, {2024, 10, 27, 3, 0, 0.0}},
        {{2024, 5, 6, 7, 8, 9.12349}, {2024, 5, 6, 7, 8, 9.123}},
        {{-500, 6, 30, 10, 59, 59.9998}, {-500, 6, 30, 11, 0, 0.0}},
    };
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    for (const char* tz : {"UTC0", "Europe/Berlin", "America/New_York"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        for (const auto& c : cases) {
            tagADATE d = c.in;
            CCommonDateFmt::RoundToMsec(d);
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(c.in.year) + "-" + std::to_string(c.in.month));
            EXPECT_EQ(d.year, c.out.year);
            EXPECT_EQ(d.month, c.out.month);
            EXPECT_EQ(d.day, c.out.day);
            EXPECT_EQ(d.hour, c.out.hour);
            EXPECT_EQ(d.minute, c.out.minute);
            EXPECT_NEAR(d.second, c.out.second, 1e-9);
        }
    }
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace lumivex
