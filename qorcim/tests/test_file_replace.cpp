// The atomic replace with names near the file system's limit: every name a
// file may have is saved, new and over itself, through a temporary of the
// same folder that the folder takes, also where the path is as long as a
// path may be; a name beyond the limit is refused before anything is
// written.
#include "qorcim/FileReplace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumivex::FileReplace;

// A name of exactly `bytes` bytes ending in `extension`, of `unit` repeated
// (an ASCII letter, or a character of several bytes) and ASCII letters for
// what the unit leaves.
std::string NameOfLength(std::size_t bytes, const std::string& unit, const std::string& extension) {
    std::string name;
    while (name.size() + unit.size() + extension.size() <= bytes) name += unit;
    while (name.size() + extension.size() < bytes) name += 'a';
    return name + extension;
}

// Whether `text` is whole UTF-8: no sequence cut short, no stray continuation.
bool WholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// One save through the replace: the temporary it gives is beside the
// target, within the folder's limit, private, and takes the target's place.
void Save(const fs::path& target, const std::string& bytes) {
    FileReplace replace(target);
    ASSERT_EQ(replace.status(), FileReplace::kOk);
    const fs::path& temporary = replace.temporary();
    EXPECT_EQ(temporary.parent_path(), target.parent_path());
    const long limit = ::pathconf(target.parent_path().c_str(), _PC_NAME_MAX);
    EXPECT_LE(temporary.filename().native().size(), static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX));
    EXPECT_TRUE(WholeUtf8(temporary.filename().string())) << temporary.filename();
    // As much of the target's name as fits: the start of it.
    const std::string name = target.filename().string();
    EXPECT_EQ(temporary.filename().string().substr(0, 9), "." + name.substr(0, 8));
    std::ofstream(temporary, std::ios::binary) << bytes;
    ASSERT_EQ(replace.Commit(), FileReplace::kOk);
}

TEST(FileReplace, EveryNameAFileMayHaveIsSavedNewAndOverItselfAndNoLongerOne) {
    const std::string extensions[] = {".fits", ".tif", ".png", ".jpg", ".ST7", ".bmp", ".gif"};
    // ASCII, and a name of three-byte characters cut anywhere.
    const std::string units[] = {"n", "オ", "é"};
    for (const std::size_t bytes : {16u, 235u, 236u, 240u, 254u, 255u}) {
        for (const std::string& unit : units) {
            for (const std::string& extension : extensions) {
                const fs::path folder = lumivex::test::MakeTempDir("replace");
                const fs::path target = folder / NameOfLength(bytes, unit, extension);
                ASSERT_EQ(target.filename().native().size(), bytes);
                SCOPED_TRACE(target.filename().string());
                Save(target, "first");
                EXPECT_EQ(Read(target), "first");
                EXPECT_EQ(Names(folder), std::vector<std::string>{target.filename().string()});
                // In place: the new bytes, the replaced file's mode.
                ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
                Save(target, "second");
                EXPECT_EQ(Read(target), "second");
                struct stat st {};
                ASSERT_EQ(::stat(target.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                EXPECT_EQ(Names(folder), std::vector<std::string>{target.filename().string()});
            }
        }
    }
    // A name longer than a file's can be is refused as a file that cannot
    // be created, before anything is written.
    const fs::path folder = lumivex::test::MakeTempDir("replace-long");
    for (const std::size_t bytes : {256u, 300u}) {
        FileReplace replace(folder / NameOfLength(bytes, "n", ".fits"));
        EXPECT_EQ(replace.status(), FileReplace::kCannotCreate) << bytes;
        EXPECT_TRUE(replace.temporary().empty());
        EXPECT_EQ(replace.Commit(), FileReplace::kCannotCreate);
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
}

// A name in a folder so deep that a temporary of the name and its tag would
// pass the path limit, where the target's path does not.
TEST(FileReplace, ANameInADeepFolderIsSaved) {
    fs::path folder = lumivex::test::MakeTempDir("replace-deep");
    constexpr std::size_t kDepth = PATH_MAX - 150;
    while (folder.native().size() + 201 < kDepth) folder /= std::string(200, 'd');
    folder /= std::string(kDepth - folder.native().size() - 1, 'e');
    ASSERT_EQ(folder.native().size(), kDepth);
    ASSERT_TRUE(fs::create_directories(folder));
    // The longest path a file may have: PATH_MAX less its end.
    const fs::path target = folder / NameOfLength(PATH_MAX - 2 - kDepth, "n", ".fits");
    ASSERT_EQ(target.native().size(), static_cast<std::size_t>(PATH_MAX - 1));
    FileReplace replace(target);
    ASSERT_EQ(replace.status(), FileReplace::kOk);
    EXPECT_LT(replace.temporary().native().size(), static_cast<std::size_t>(PATH_MAX));
    std::ofstream(replace.temporary(), std::ios::binary) << "deep";
    ASSERT_EQ(replace.Commit(), FileReplace::kOk);
    EXPECT_EQ(Read(target), "deep");
    EXPECT_EQ(Names(folder), std::vector<std::string>{target.filename().string()});
    // A byte more is a path no file may have: refused before anything is
    // written, though a temporary beside it would fit.
    FileReplace beyond(folder / NameOfLength(PATH_MAX - 1 - kDepth, "n", ".fits"));
    EXPECT_EQ(beyond.status(), FileReplace::kCannotCreate);
    EXPECT_EQ(beyond.Commit(), FileReplace::kCannotCreate);
    EXPECT_EQ(Names(folder), std::vector<std::string>{target.filename().string()});
}

}  // namespace
