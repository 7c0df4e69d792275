/*
 * Checks the folder listing with a few small files: Ext sets the filter, Dir reads a folder and
 * returns a count, and Names, Folder and GetFileName report what that left behind.
 */
#include "TestSupport.h"
#include "qordbt/FolderFileList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using lumivex::bt::FolderFileList;
namespace fs = std::filesystem;

// The default text starts like a FITS header, which is enough for the image check; "plain words"
// is not.
void Touch(const fs::path& path, const std::string& text = "SIMPLE  =                    T") {
    std::ofstream(path) << text;
}

// Extensions without regard to case, "*" for every file, the image check
// (a text file counted, not listed; a folder neither), the folder kept with
// its "/", and the empty name keeping it.
TEST(FolderFileListTest, ListsByExtensionAndImageCheck) {
    const fs::path dir = lumivex::test::MakeTempDir("folder-list");
    Touch(dir / "b.fts");
    Touch(dir / "A.FTS");
    Touch(dir / "notes.txt", "plain words");
    fs::create_directory(dir / "x.fts");

    FolderFileList list;
    EXPECT_EQ(list.Extension(), "*");
    // count is what Dir returns and names is what is listed. They differ when the image check
    // drops a file: "*" counts 3 but lists 2.
    struct Case {
        const char* ext;
        bool image;
        int count;
        std::vector<std::string> names;
    } cases[] = {
        {"fts", false, 2, {"A.FTS", "b.fts"}},
        {"FTS", false, 2, {"A.FTS", "b.fts"}},
        {"*", false, 3, {"A.FTS", "b.fts", "notes.txt"}},
        {"*", true, 3, {"A.FTS", "b.fts"}},
        {"txt", true, 1, {}},
        {"fit", false, 0, {}},
    };
    for (const Case& c : cases) {
        // The same list serves all rows, so each call must fully replace the previous filter. The
        // last argument, false here, leaves the listing to Dir.
        list.Ext(c.ext, c.image, false);
        EXPECT_EQ(list.Dir(dir.string()), c.count) << c.ext << " " << c.image;
        EXPECT_EQ(list.Names(), c.names) << c.ext << " " << c.image;
    }
    // With true the folder already held is read again under the new filter, without a call to Dir.
    list.Ext("fts", false, true);  // listed again
    ASSERT_EQ(list.Names().size(), 2u);
    EXPECT_EQ(list.Folder(), dir.string() + "/");
    EXPECT_EQ(list.GetFileName(1), dir.string() + "/b.fts");

    EXPECT_EQ(list.Dir(""), 0);
    EXPECT_TRUE(list.Names().empty());
    EXPECT_EQ(list.Folder(), dir.string() + "/");
    EXPECT_EQ(list.Dir((dir / "missing").string()), 0);
    EXPECT_TRUE(list.Names().empty());
    EXPECT_EQ(list.GetFileName(0), "");
}

}  // namespace
