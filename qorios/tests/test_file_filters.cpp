// The filter texts of the file-name dialogs, the extension rules of the save
// dialog and CFileFilter.
#include "qorios/FileFilters.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/FileFilter.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using namespace lumivex;

// Gives the zero-based place of the first entry whose name starts with prefix, or -1. rfind with
// position 0 can match only at the start, so it is a plain prefix test. Some callers index with
// the result directly, so their prefix has to exist.
int EntryOf(const std::string& filter, const std::string& prefix) {
    const auto pairs = ParseFilterText(filter);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].name.rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

TEST(FileFilters, JoinedTextsParseIntoTheirEntries) {
    // Open: all files plus 17 formats; as a given format the 17 alone;
    // save: 9; movies: the group entry plus 7.
    EXPECT_EQ(ParseFilterText(OpenImageFilter(0)).size(), 18u);
    EXPECT_EQ(ParseFilterText(OpenImageFilter(1)).size(), 17u);
    EXPECT_EQ(ParseFilterText(SaveImageFilter()).size(), 9u);
    const auto movies = ParseFilterText(MovieFilter());
    // An ASSERT, since the lines below index the list.
    ASSERT_EQ(movies.size(), 8u);
    EXPECT_EQ(movies[0].name, "すべての動画ファイル");
    EXPECT_EQ(movies[0].pattern, "*.avi;*.mpg;*.mpeg;*.mp4;*.mov;*.qt;*.wmv;*.mts;*.m2ts;*.ser");
    EXPECT_EQ(GetReadFileDialogTitle(1), "指定形式で画像ファイルを開く");
    EXPECT_EQ(GetReadFileDialogTitle(0), "画像ファイルを開く");
}

TEST(FileFilters, IndexAndExtensionChoice) {
    const std::string save = SaveImageFilter();
    // GetFilterIndex counts from 0, takes the extension without its full stop and finds it in
    // capitals as well. An extension outside the filter, such as raw here, gives -1.
    EXPECT_EQ(GetFilterIndex(save, "FITS"), 1);
    EXPECT_EQ(GetFilterIndex(save, "tiff"), 8);
    EXPECT_EQ(GetFilterIndex(save, "raw"), -1);
    // This index counts from 1, unlike GetFilterIndex: FITS is 1 there and 2 here. Mixing the two
    // bases would select the neighbouring entry.
    EXPECT_EQ(DefaultSaveFilterIndex(), 2);

    const int sbig = EntryOf(save, "SBIG");
    const int fits = EntryOf(save, "FITS");
    struct Case {
        int entry;
        std::string name;
        int result;
        std::string ext;
    };
    // A result of 1 comes with the extension to use, 0 with an empty one. Under FITS a.FIT stays
    // as it is, while a and a.png get .fts. An extension of digits alone is kept under both
    // entries. a.st8 gets .sbig here, although the extension test of the save dialog accepts st8
    // for SBIG. Entry 99 is past the end of the filter and changes nothing.
    const Case cases[] = {
        {fits, "", 1, ".fts"},      {fits, "a.FIT", 0, ""}, {fits, "a", 1, ".fts"},
        {fits, "a.png", 1, ".fts"}, {fits, "a.123", 0, ""}, {sbig, "a.st8", 1, ".sbig"},
        {sbig, "a.237", 0, ""},     {sbig, "", 1, ".sbig"}, {EntryOf(OpenImageFilter(0), "すべて"), "", 0, ""},
        {99, "a", 0, ""},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so that text left by an earlier row cannot satisfy the comparison.
        std::string ext;
        // Entry 0 with an empty name marks the row about all files, an entry that only the open
        // filter has. The other rows are looked up in the save filter.
        const std::string& filter = c.entry == 0 && c.name.empty() ? OpenImageFilter(0) : save;
        EXPECT_EQ(FilterIndexToExt(filter, c.name, c.entry, ext), c.result) << c.entry << " " << c.name;
        EXPECT_EQ(ext, c.ext) << c.entry << " " << c.name;
    }
}

TEST(FileFilters, SaveDialogExtensionTestAndRefusals) {
    const std::string save = SaveImageFilter();
    const int sbig = EntryOf(save, "SBIG");
    const int bmp = EntryOf(save, "BMP");
    EXPECT_TRUE(SaveExtensionMatches(save, sbig, "st8"));  // through "st*"
    // The extension may come with or without its full stop, and digits alone pass for SBIG.
    EXPECT_TRUE(SaveExtensionMatches(save, sbig, ".123"));
    EXPECT_TRUE(SaveExtensionMatches(save, bmp, ".DIB"));
    EXPECT_TRUE(SaveExtensionMatches(save, bmp, "."));
    EXPECT_FALSE(SaveExtensionMatches(save, bmp, ".png"));
    // The pattern st* needs both letters, so s8 does not match.
    EXPECT_FALSE(SaveExtensionMatches(save, sbig, ".s8"));
    // .dib passes the test but cannot be saved; a bare full stop has no type.
    EXPECT_EQ(SaveNameRefusal("/d/a.dib"), 3165);
    EXPECT_EQ(SaveNameRefusal("/d/a."), 3166);
    EXPECT_EQ(SaveNameRefusal("/d/a.st8"), 0);
    EXPECT_EQ(FileFrontText(3165), "指定されたファイル形式では保存できません。");
}

TEST(FileFilters, TheSaveDialogOffersOnlyTypesTheFrontCanWrite) {
    // Without a Mutoh writer (none is built) the dialog's list, its default
    // and remembered entries and the name check leave the Mutoh types out.
    const FormatWriters saved = GetFormatWriters();
    // The writers are shared by the whole process. The test changes copies of the saved set and
    // puts that set back as its last step; otherwise later tests would see a different save
    // filter.
    FormatWriters none = saved;
    none.writeMutoh = nullptr;
    SetFormatWriters(none);
    const std::string offered = OfferedSaveFilter();
    const auto entries = ParseFilterText(offered);
    // The nine entries of the whole filter less the two Mutoh types, mtf and bin.
    ASSERT_EQ(entries.size(), 7u);
    for (const auto& e : entries) EXPECT_EQ(e.name.find("Mutoh"), std::string::npos) << e.name;
    // The text still has to end in the double bar that closes a filter after entries have been
    // taken out.
    EXPECT_EQ(offered.substr(offered.size() - 2), "||");
    EXPECT_EQ(GetFilterIndex(offered, "mtf"), -1);
    EXPECT_EQ(GetFilterIndex(offered, "tif"), 6);
    // Entries count in the whole filter, which the settings remember; the
    // dialog shows them at their offered places.
    EXPECT_EQ(ProposedSaveFilterIndex("/d/a.tif"), 9);
    // Entry 9 of the whole filter is TIFF. With the two Mutoh entries gone it stands at place 7,
    // which is GetFilterIndex's 6 counted from 1.
    EXPECT_EQ(OfferedSaveIndex(9), 7);
    EXPECT_EQ(OfferedSaveIndex(DefaultSaveFilterIndex()), 2);
    // Adding 1 turns the zero-based place into the one-based index that the settings hold.
    // OfferedSaveIndex then answers 0, which is no valid place, for an entry that is not offered.
    const int mtf = 1 + GetFilterIndex(SaveImageFilter(), "mtf");
    EXPECT_EQ(OfferedSaveIndex(mtf), 0);
    EXPECT_EQ(ProposedSaveName("/d/a.mtf"), "/d/a.fts");
    EXPECT_EQ(ProposedSaveFilterIndex("/d/a.mtf"), DefaultSaveFilterIndex());
    // A Mutoh entry remembered by an older run gives the default.
    ASSERT_TRUE(CRegistry::Write("IO", "SaveFilterIndex", mtf, CRegistry::TYPE_INT));
    // An avi name cannot be saved, so its extension comes from the remembered entry. That one is
    // Mutoh and not offered, so the proposal falls back to the default, FITS.
    EXPECT_EQ(ProposedSaveName("/d/clip.avi"), "/d/clip.fts");
    EXPECT_EQ(ProposedSaveFilterIndex("/d/clip.avi"), DefaultSaveFilterIndex());
    (void)CRegistry::Write("IO", "SaveFilterIndex", std::string());
    EXPECT_EQ(SaveNameRefusal("/d/a.mtf"), 3165);
    EXPECT_EQ(SaveNameRefusal("/d/a.bin"), 3165);
    EXPECT_FALSE(CanWriteFileType(ImageFileType::kMutohBin));
    EXPECT_TRUE(CanWriteFileType(ImageFileType::kFits));
    EXPECT_FALSE(CanWriteFileType(ImageFileType::kDib));
    CFileFilter list;
    list.Init(0, 0);
    EXPECT_EQ(list.GetExtCount(), 7);
    // This lookup answers 0 for an extension it does not find, where GetFilterIndex answers -1.
    EXPECT_EQ(list.GetExtensionNum("mtf"), 0);
    // A writer installed: the whole save filter.
    FormatWriters mutoh = saved;
    // Nothing is written in this test; it is enough that the pointer is set for the Mutoh entries
    // to be offered again.
    mutoh.writeMutoh = [](CImage*, const std::string&, int) { return 0; };
    SetFormatWriters(mutoh);
    EXPECT_EQ(OfferedSaveFilter(), SaveImageFilter());
    EXPECT_EQ(SaveNameRefusal("/d/a.mtf"), 0);
    SetFormatWriters(saved);
}

TEST(FileFilters, SaveDialogAnswersToOk) {
    const std::string save = SaveImageFilter();
    const int fits = GetFilterIndex(save, "fts");
    const int sbig = GetFilterIndex(save, "sbig");
    const int bmp = GetFilterIndex(save, "bmp");
    // The folder holds old.fts alone. The rows that expect kAccept rely on their target not being
    // there, since an existing file leads to the overwrite question.
    const auto dir = std::filesystem::temp_directory_path() / "lumivex-save-check";
    std::filesystem::create_directories(dir);
    const std::string existing = (dir / "old.fts").string();
    { std::ofstream(existing) << "x"; }
    struct Case {
        std::string typed;
        int entry;
        SaveNameCheck::Action action;
        int message;
        std::string path;
    };
    const std::string d = dir.string() + "/";
    // A bare folder is refused with message 3164. A name without an extension is completed to
    // a.fts but not yet accepted, whereas a.png becomes a.fts and is accepted at once. Under SBIG
    // a.123 and a.st8 keep their extensions. a.dib and a. fit the BMP entry yet are stopped by the
    // check of the type.
    const Case cases[] = {
        {d, fits, SaveNameCheck::kStayWithMessage, 3164, d},
        {d + "a", fits, SaveNameCheck::kStayWithName, 0, d + "a.fts"},
        {d + "a.png", fits, SaveNameCheck::kAccept, 0, d + "a.fts"},
        {d + "a.123", sbig, SaveNameCheck::kAccept, 0, d + "a.123"},
        {d + "a.st8", sbig, SaveNameCheck::kAccept, 0, d + "a.st8"},
        {d + "a.dib", bmp, SaveNameCheck::kStayWithMessage, 3165, d + "a.dib"},
        {d + "a.", bmp, SaveNameCheck::kStayWithMessage, 3166, d + "a."},
        {existing, fits, SaveNameCheck::kAskOverwrite, 0, existing},
    };
    for (const auto& c : cases) {
        const SaveNameCheck r = CheckSaveDialogName(save, c.entry, c.typed);
        EXPECT_EQ(r.action, c.action) << c.typed;
        EXPECT_EQ(r.messageId, c.message) << c.typed;
        EXPECT_EQ(r.path, c.path) << c.typed;
    }
    EXPECT_EQ(OverwriteQuestion("/a/b.fts"), "/a/b.fts は既に存在しています。\n上書きしますか?");
    std::filesystem::remove_all(dir);
}

TEST(FileFilters, ProposalsForUnsaveableNamesAndOpenSettings) {
    (void)CRegistry::Write("IO", "SaveFilterIndex", std::string());
    // With an empty remembered index the default entry supplies the extension. A name that can be
    // saved, like a.png below, keeps its own and selects its own entry.
    EXPECT_EQ(ProposedSaveName("/m/clip.avi"), "/m/clip.fts");
    EXPECT_EQ(ProposedSaveName("/m/a.png"), "/m/a.png");
    EXPECT_EQ(ProposedSaveFilterIndex("/m/a.png"), 1 + GetFilterIndex(SaveImageFilter(), "png"));
    // 9 is the one-based place of TIFF, so the same avi name is now proposed as .tif.
    ASSERT_TRUE(CRegistry::Write("IO", "SaveFilterIndex", 9, CRegistry::TYPE_INT));
    EXPECT_EQ(ProposedSaveName("/m/clip.avi"), "/m/clip.tif");
    EXPECT_EQ(ProposedSaveFilterIndex("/m/clip.avi"), 9);
    (void)CRegistry::Write("IO", "SaveFilterIndex", std::string());

    // With 0 as first argument the second one chooses the folder setting: 2 the _Flat key, 0 the
    // plain one.
    EXPECT_EQ(OpenImageSettingsFor(0, 2, 0).folderValue, "FileOpenDir_Flat");
    EXPECT_EQ(OpenImageSettingsFor(0, 0, 0).folderValue, "FileOpenDir");
    EXPECT_EQ(OpenImageSettingsFor(12, 2, 0).indexValue, "OpenFilterIndexUSFits");
    EXPECT_EQ(OpenImageSettingsFor(14, 0, 0).folderValue, "FileIODirByteImage");
    // Open as a given format reports the entry's type, whatever file was
    // chosen: MRW is 20, ARW 21.
    const auto given = ParseFilterText(OpenImageFilter(1));
    // The index is found in a second copy of the same filter text, so it fits given. A missing MRW
    // entry would turn -1 into a huge index.
    EXPECT_EQ(GivenFormatType(given[static_cast<std::size_t>(EntryOf(OpenImageFilter(1), "MRW"))].pattern), 20);
    EXPECT_EQ(GivenFormatType(given[0].pattern), 21);
}

TEST(FileFilters, FileFilterEntriesAndLookups) {
    CFileFilter open;
    open.Init(1, 0);
    ASSERT_EQ(open.GetExtCount(), 18);  // the group entry, without all files
    EXPECT_EQ(open.GetExtName(0), "すべての画像ファイル");
    // The two ends differ: -1 gives an empty name, but 18, one past the last entry, throws.
    EXPECT_EQ(open.GetExtName(-1), "");
    EXPECT_THROW((void)open.GetExtName(18), std::invalid_argument);
    EXPECT_EQ(open.IsExtensionNum(0, "fts"), -1);
    const int sbig = open.GetExtensionNum("sbig");
    // 0 is also the answer for an unknown extension, so the entry must lie above it before it is
    // compared and used as an index.
    ASSERT_GT(sbig, 0);
    EXPECT_EQ(open.GetExtensionNum("st8"), sbig);  // prefix pattern
    EXPECT_EQ(open.GetExtensionNum("FTS"), open.GetExtensionNum("fts"));
    EXPECT_EQ(open.GetExtensionNum("Fts"), 0);  // case-sensitive
    EXPECT_EQ(open.GetEntry(sbig).m_Length[2], 3);

    CFileFilter save;
    save.Init(0, 1);
    // With 1 as second argument SBIG is left out too: the seven entries offered without a Mutoh
    // writer become six.
    EXPECT_EQ(save.GetExtCount(), 6);
    for (int i = 0; i < save.GetExtCount(); ++i) {
        EXPECT_EQ(save.GetExtName(i).find("SBIG"), std::string::npos);
        EXPECT_EQ(save.GetExtName(i).find("Mutoh"), std::string::npos);
    }
    save.SetSelected(save.GetExtensionNum("png"));
    save.SaveSelectedExtension("Test\\Filter");
    // A new object, so the selection can only come from the registry. What comes back is the
    // extension, png.
    CFileFilter again;
    again.Init(0, 1);
    again.LoadSelectedExtension("Test\\Filter");
    EXPECT_EQ(again.GetSelectedExtension(), "png");
}

TEST(FileFilters, FileDialogFoldersPositionsAndBuffers) {
    // An empty value counts as no folder, and the documents folder takes its place.
    ASSERT_TRUE(CRegistry::Write("IO", "FileIODirMisc", std::string()));
    EXPECT_EQ(FileDialogStartFolder("FileIODirMisc"), CZylImageIO::GetMyDocumentPath());
    ASSERT_TRUE(CRegistry::Write("IO", "FileIODirMisc", std::string("/data/misc")));
    EXPECT_EQ(FileDialogStartFolder("FileIODirMisc"), "/data/misc");
    (void)CRegistry::Write("IO", "FileIODirMisc", std::string());
    EXPECT_STREQ(FileDialogPositionSection(1), "Dialog\\FileOpen");
    EXPECT_STREQ(FileDialogPositionSection(0), "Dialog\\FileSave");

    // The buffer counts UTF-16 units and keeps one for the terminating zero:
    // "é" is one unit in two bytes, U+1F319 two units in four bytes.
    struct Case {
        std::string path;
        int size;
        bool fits;
    };
    // "/a/b" has four units and needs 5 with the zero. "/é" needs 2 + 1 = 3, and the moon sign 1 +
    // 2 + 1 = 4, although they take 3 and 5 bytes without it. A size of 0 or below sets no limit,
    // so even 5000 characters fit.
    const Case cases[] = {
        {"/a/b", 5, true},
        {"/a/b", 4, false},
        {"/\xc3\xa9", 3, true},
        {"/\xc3\xa9", 2, false},
        {"/\xf0\x9f\x8c\x99", 4, true},
        {"/\xf0\x9f\x8c\x99", 3, false},
        {std::string(5000, 'a'), 0, true},
        {"/a", -1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PathFitsBuffer(c.path, c.size), c.fits) << c.path << " " << c.size;
}

TEST(FileFilters, SaveFolderAnswersToOk) {
    const auto dir = std::filesystem::temp_directory_path() / "lumivex-save-folder-check";
    std::filesystem::create_directories(dir / "there");
    const std::string d = dir.string();
    struct Case {
        std::string typed;
        SaveFolderCheck::Action action;
        std::string path;
    };
    // A relative name is joined to the current folder and an absolute one replaces it. The
    // trailing slash of there/ is dropped, so both spellings give the same path and the same
    // question. Only the folder there exists; the new names answer kCreate.
    const Case cases[] = {
        {"", SaveFolderCheck::kStayWithMessage, ""},
        {"there", SaveFolderCheck::kAskExisting, d + "/there"},
        {"there/", SaveFolderCheck::kAskExisting, d + "/there"},
        {"new", SaveFolderCheck::kCreate, d + "/new"},
        {d + "/there", SaveFolderCheck::kAskExisting, d + "/there"},
        {"/elsewhere/new", SaveFolderCheck::kCreate, "/elsewhere/new"},
    };
    for (const Case& c : cases) {
        const SaveFolderCheck r = CheckSaveFolderName(d, c.typed);
        EXPECT_EQ(r.action, c.action) << c.typed;
        EXPECT_EQ(r.path, c.path) << c.typed;
    }
    EXPECT_EQ(CheckSaveFolderName(d, "").text, "保存するフォルダ名を指定してください。");
    EXPECT_EQ(CheckSaveFolderName(d, "there").text,
              d + "/there は既に存在しています。\nこのフォルダ内にコピーしますか？");
    EXPECT_EQ(SaveFolderCreateFailure("/x/y"), "フォルダ /x/y を作成できません。");
    std::filesystem::remove_all(dir);
}

}  // namespace
