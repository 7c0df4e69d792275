// Path texts, folder creation, deletion and copies, documents folder.
#include "qorios/ZylImageIO.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One input path with the five texts its parts must equal. The getters' results are std::string,
// so EXPECT_EQ compares contents, not pointers; the extension keeps its dot.
struct PathRow {
    const char* path;
    const char* pathName;
    const char* baseName;
    const char* fileName;
    const char* extension;
    // Not the same as pathName at the edges: for "/m31.fits" the path name is "/" but the parent
    // is empty, and for the bare "m31.fits" the path name is empty but the parent is the whole
    // text.
    const char* parent;
};

// The extension starts at the last dot of the last component: "a.tar.gz" gives ".gz" and base
// "a.tar", while the dot in the folder "run.v2" gives "m31" no extension. A trailing slash leaves
// the file name empty and makes the whole folder the path name.
const PathRow kPathRows[] = {
    {"/data/m31.fits", "/data", "m31", "m31.fits", ".fits", "/data"},
    {"/m31.fits", "/", "m31", "m31.fits", ".fits", ""},
    {"/data/run.v2/m31", "/data/run.v2", "m31", "m31", "", "/data/run.v2"},
    {"/data/a.tar.gz", "/data", "a.tar", "a.tar.gz", ".gz", "/data"},
    {"m31.fits", "", "m31", "m31.fits", ".fits", "m31.fits"},
    {"/data/dir/", "/data/dir", "", "", "", "/data/dir"},
    {"rel/x.png", "rel", "x", "x.png", ".png", "rel"},
    {"", "", "", "", "", ""},
};

TEST(Paths, PartsOfPaths) {
    for (const auto& row : kPathRows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(CZylImageIO::GetPathName(row.path), row.pathName);
        EXPECT_EQ(CZylImageIO::GetBaseFileName(row.path), row.baseName);
        EXPECT_EQ(CZylImageIO::GetFileName(row.path), row.fileName);
        EXPECT_EQ(CZylImageIO::GetExtension(row.path), row.extension);
        EXPECT_EQ(CZylImageIO::GetParentDirectroy(row.path), row.parent);
    }
    // Nothing limits the length of a path.
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(250, 'f') + ".fts";
    // 301 is the leading slash and the 300 letters of the folder; the slash before the file name
    // is not counted.
    EXPECT_EQ(CZylImageIO::GetPathName(deep).size(), 301u);
    EXPECT_EQ(CZylImageIO::GetExtension(deep), ".fts");
}

TEST(Paths, SetExtensionReplacesOrAddsTheFileExtension) {
    // The dot is added when the caller leaves it out ("tif"), just the last suffix is replaced
    // ("m31.tar.gz" becomes "m31.tar.fts"), and an empty extension takes the old one off, dot
    // included.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"/d/m31.fits", ".png", "/d/m31.png"},  {"/d/m31.fits", "tif", "/d/m31.tif"},
        {"/d.v2/m31", ".fts", "/d.v2/m31.fts"}, {"m31.tar.gz", ".fts", "m31.tar.fts"},
        {"/d/m31.fits", "", "/d/m31"},
    };
    for (const auto& [path, ext, expected] : rows) {
        // SetExtension changes the string it is given, so each row works on its own copy.
        std::string p = path;
        CZylImageIO::SetExtension(p, ext);
        EXPECT_EQ(p, expected) << path << " + " << ext;
    }
}

TEST(Paths, FileAndFolderTests) {
    const auto dir = lumivex::test::MakeTempDir("paths");
    const auto file = dir / "a.fts";
    // The unnamed stream is closed at the end of the statement, so the byte is in the file before
    // the next line looks at it.
    std::ofstream(file) << "x";
    EXPECT_EQ(CZylImageIO::IsFileExist(file.string()), 1);
    EXPECT_EQ(CZylImageIO::IsFileExist(dir.string()), 0);  // a folder is no file
    EXPECT_EQ(CZylImageIO::IsFileExist((dir / "missing").string()), 0);
    EXPECT_EQ(CZylImageIO::IsFileExist(""), 0);
    EXPECT_EQ(CZylImageIO::IsDirectoryExist(dir.string()), 1);
    EXPECT_EQ(CZylImageIO::IsDirectoryExist(dir.string() + "/"), 1);
    EXPECT_EQ(CZylImageIO::IsDirectoryExist(file.string()), 0);
    EXPECT_EQ(CZylImageIO::IsDirectoryExist(""), 0);

    // Each name holds a single forbidden character, so a failure points at the one that slipped
    // through. The slash and backslash are among them: a name is one component, not a path.
    for (const char* bad : {"a\"b", "a*b", "a/b", "a:b", "a<b", "a>b", "a?b", "a\\b", "a|b"}) {
        EXPECT_EQ(CZylImageIO::IsValidFileName(bad), 0) << bad;
    }
    EXPECT_EQ(CZylImageIO::IsValidFileName("M31 [Ha] 2026-12-27.fts"), 1);
    // Bytes outside ASCII pass; the check must not take parts of a UTF-8 character for forbidden
    // ones.
    EXPECT_EQ(CZylImageIO::IsValidFileName("オリオン座.fts"), 1);
}

TEST(Paths, CreateDirectoryMakesMissingParents) {
    const auto dir = lumivex::test::MakeTempDir("mkdir");
    const auto deep = dir / "a" / "b" / "c";
    // None of the three levels exists yet, and the doubled slash at the end must not count as a
    // further, nameless folder.
    EXPECT_EQ(CZylImageIO::CreateDirectoryW(deep.string() + "//"), 1);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(CZylImageIO::CreateDirectoryW(deep.string()), 0);  // exists already
    std::ofstream(dir / "file") << "x";
    // A plain file stands where a parent is needed. The answer is 0 as for a folder that exists
    // already, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(CZylImageIO::CreateDirectoryW((dir / "file" / "sub").string()), 0);
    EXPECT_EQ(CZylImageIO::CreateDirectoryW(""), 0);
}

// a/ with f1, sub/f2, and a link to a folder outside that must survive.
fs::path MakeTree(const fs::path& root, const fs::path& outside) {
    const auto a = root / "a";
    fs::create_directories(a / "sub");
    std::ofstream(a / "f1") << "one";
    std::ofstream(a / "sub" / "f2") << "two";
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "keep";
    // The link keeps its target as given: a relative path would be resolved from a, not from the
    // working folder, so callers pass a full one.
    fs::create_directory_symlink(outside, a / "link");
    return a;
}

TEST(Paths, DeleteDirectoryNeverFollowsLinks) {
    const auto root = lumivex::test::MakeTempDir("rm");
    const auto outside = root / "outside";
    const auto a = MakeTree(root, outside);
    // A path that is itself a link is refused.
    fs::create_directory_symlink(a, root / "alias");
    EXPECT_EQ(CZylImageIO::DeleteDirectory((root / "alias").string()), 0);
    EXPECT_TRUE(fs::exists(a / "f1"));

    // A trailing slash on a real folder is accepted. The link inside a goes as an entry of its
    // own; walking into it would have removed outside/keep.
    EXPECT_EQ(CZylImageIO::DeleteDirectory(a.string() + "/"), 1);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_EQ(CZylImageIO::DeleteDirectory((root / "missing").string()), 0);
    EXPECT_EQ(CZylImageIO::DeleteDirectory(""), 0);
}

std::string Slurp(const fs::path& p) {
    // A file that cannot be opened reads as an empty text, so a missing copy fails the comparison
    // with its expected content.
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Paths, CopyDirectoryHonoursTheOverwriteFlag) {
    const auto root = lumivex::test::MakeTempDir("cp");
    const auto a = MakeTree(root, root / "outside");
    const auto t = root / "t";
    fs::create_directory(t);
    // The target exists beforehand, and the contents of a land directly in it: t/f1, not t/a/f1.
    EXPECT_EQ(CZylImageIO::CopyDirectory(a.string(), t.string(), 0), 1);
    EXPECT_EQ(Slurp(t / "f1"), "one");
    EXPECT_EQ(Slurp(t / "sub" / "f2"), "two");
    EXPECT_TRUE(fs::is_symlink(t / "link"));  // copied as a link, not as its folder

    // An existing subfolder fails the copy without overwrite; with it the
    // files are written over.
    std::ofstream(a / "sub" / "f2") << "new";
    EXPECT_EQ(CZylImageIO::CopyDirectory(a.string(), t.string(), 0), 0);
    // The refused copy left the file in the existing subfolder as it was, although its source had
    // changed.
    EXPECT_EQ(Slurp(t / "sub" / "f2"), "two");
    EXPECT_EQ(CZylImageIO::CopyDirectory(a.string(), t.string(), 1), 1);
    EXPECT_EQ(Slurp(t / "sub" / "f2"), "new");

    // An existing file is skipped without overwrite.
    const auto u = root / "u";
    fs::create_directory(u);
    std::ofstream(u / "f1") << "mine";
    // With sub gone, f1 is the one entry that a and u have in common, so the result below is about
    // an existing file alone.
    fs::remove_all(a / "sub");
    // The answer is 1 although f1 was skipped: success without overwrite does not mean that each
    // file was copied.
    EXPECT_EQ(CZylImageIO::CopyDirectory(a.string(), u.string(), 0), 1);
    EXPECT_EQ(Slurp(u / "f1"), "mine");

    // A link in the target is replaced, never written through.
    const auto v = root / "v";
    fs::create_directory(v);
    std::ofstream(root / "victim") << "victim";
    fs::create_symlink(root / "victim", v / "f1");
    EXPECT_EQ(CZylImageIO::CopyDirectory(a.string(), v.string(), 1), 1);
    // This is the check that decides. Slurp follows links, so v/f1 would read "one" even if the
    // copy had been written through the link into victim.
    EXPECT_EQ(Slurp(root / "victim"), "victim");
    EXPECT_EQ(Slurp(v / "f1"), "one");

    EXPECT_EQ(CZylImageIO::CopyDirectory((root / "missing").string(), t.string(), 1), 0);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied at once, because the pointer getenv returns may not outlive the
        // setenv that follows.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is removed again rather than left empty, since programs can tell
    // the two states apart.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Held as a bare pointer, so the name must outlive the object; the string literals passed here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, DocumentsFolderComesFromUserDirsElseHome) {
    const auto home = lumivex::test::MakeTempDir("home");
    ScopedEnv h("HOME", home.string());
    // Keeps the configuration of whoever runs the test out of the result. The folder is not made
    // yet, so the first call finds no file and falls back to HOME.
    ScopedEnv x("XDG_CONFIG_HOME", (home / "cfg").string());
    EXPECT_EQ(CZylImageIO::GetMyDocumentPath(), home.string());
    fs::create_directories(home / "cfg");
    std::ofstream(home / "cfg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // $HOME is replaced by the variable's value. Dokumente was never created, so the answer comes
    // from the file's text and not from what is on disk.
    EXPECT_EQ(CZylImageIO::GetMyDocumentPath(), (home / "Dokumente").string());
    // Opening the file again empties it, so this line is its sole entry. The new answer also shows
    // that the file is read at each call, not remembered.
    std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    EXPECT_EQ(CZylImageIO::GetMyDocumentPath(), "/srv/docs");
    std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"relative\"\n";
    // A value that is neither absolute nor under $HOME is ignored, with the same fallback as a
    // missing file.
    EXPECT_EQ(CZylImageIO::GetMyDocumentPath(), home.string());
}

}  // namespace
