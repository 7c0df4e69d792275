// The target list over fake documents and frames written by astropy: the
// editing mark, files added again moving to the top, the order by the
// middle of the exposure against astropy's Julian days, the selection kept,
// the one cached image shared by file entries, and refused files; the
// image chooser's remembered files and document.
#include "qorthm/ListTarget.h"

#include "qorthm/ComboImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorcim/Header.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A document held in plain fields, with no window behind it. Tests set title, path, editing and
// image directly, and the models read them back through the interface; most setters and view calls
// do nothing, so a model cannot change the image or path through them.
class Doc : public CLumivexDocInterface {
public:
    std::string title, path;
    bool editing = false;
    ImagePtr image;
    CImageSelection selection;
    CImageMask mask;

    std::vector<WindowHandle> GetViews() const override { return {}; }
    void UpdateAllViews(lumivex::msg::LPARAM) override {}
    std::string GetTitle() const override { return title; }
    void SetTitle(const std::string& t) override { title = t; }
    bool IsModified() const override { return false; }
    void SetModifiedFlag(bool) override {}
    std::string GetPathName() const override { return path; }
    void SetPathName(const std::string&, bool) override {}
    void OnCloseDocument() override {}
    ImagePtr GetImage() override { return image; }
    ImagePtr GetPreviewImage() override { return {}; }
    void BeginFlowEdit(const ImagePtr&, const ImagePtr&) override {}
    void SetImage(const ImagePtr&) override {}
    void BeginFlowEdit(const ImagePtr&) override {}
    LRESULT NotifyAllocationPolicy() override { return 0; }
    LRESULT SendToViews(int, int) override { return 0; }
    void RedrawViews(int) override {}
    bool IsFlowEditing() override { return editing; }
    bool IsSelectionSet() const override { return false; }
    void ClearSelection() override {}
    CImageSelection& GetImageSelection() override { return selection; }
    CImageMask& GetMask() override { return mask; }
    int GetDispChannelPalette() const override { return 0; }
    void SetDispChannelPalette(int) override {}
    // There is no parameter object to return a reference to, so a model that came to call this
    // would end the whole test program at once rather than go on with a bad reference.
    CReadParam& GetReadParam() override { std::abort(); }
};

// The generated frames' folder and the expected sort keys, looked up by bare file name such as
// "a.fts", not by path.
struct Frames {
    fs::path dir;
    std::map<std::string, double> mid;  // astropy's Julian day of the middle; 0 when none
};

// Runs the Python script as a child process, which fills a new folder with frames and
// expected.tsv, then picks the middle times out of that table. The exit code is checked with
// EXPECT because ASSERT needs a function returning void; after a failed script the map is empty,
// and the sort test's at() throws.
Frames MakeFrames() {
    Frames f;
    f.dir = lumivex::test::MakeTempDir("targets");
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, THM_TEST_DIR "/fixtures/make_photo_info.py", f.dir.string()});
    EXPECT_EQ(made.exit_code, 0) << made.out;
    std::ifstream in(f.dir / "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, column, english, plain, text;
        std::getline(fields, name, '\t');
        std::getline(fields, column, '\t');
        std::getline(fields, english, '\t');
        std::getline(fields, plain, '\t');
        // No tab is given as the delimiter here, so the text is the whole rest of the line.
        std::getline(fields, text);
        // The table holds rows for other columns too; those of 2010 are kept. A "-" becomes 0.0,
        // which is below any real Julian day and so puts undated frames at the front of the order.
        if (column == "2010") f.mid[name] = text == "-" ? 0.0 : std::stod(text);
    }
    return f;
}

// Reads a frame as 32-bit real pixels, for a test document to hold as its own image. A failed read
// is reported but the image is still returned, since ASSERT cannot be used in a function with a
// return value.
std::shared_ptr<CZylImage> Open(const std::shared_ptr<CVmManager>& manager, const fs::path& path) {
    auto image = std::make_shared<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted(path.string());
    int autoLevel = 0;
    EXPECT_EQ(CZylImageIO::ReadFile(manager, image.get(), path.string(), &param, DataTypeReal32, &autoLevel, 0, 0), 1);
    return image;
}

// The list gets no memory manager: these paths need not exist, and nothing here asks for an
// entry's image.
TEST(ListTarget, EntriesMarksAndDuplicates) {
    CListTargetModel list(nullptr);
    Doc plain, edited;
    plain.title = "M42.fts";
    plain.path = "/images/M42.fts";
    edited.title = "M31.fts";
    edited.editing = true;
    list.AddImage(&plain);
    list.AddImage(&edited);
    // Documents are appended, so the second one is entry 1 and becomes the selection. The mark is
    // part of the entry's text and follows the title.
    EXPECT_EQ(list.GetText(1), "M31.fts 【履歴編集中】");
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_TRUE(list.IsFlowEditing(1));
    EXPECT_FALSE(list.IsFlowEditing(0));
    EXPECT_TRUE(list.HasFlowEditingDocument());
    list.AddFile("/data/a.fts");
    list.AddFile("/data/b.fts");
    list.AddFile("/data/A.fts");
    // Files go in at the top, so before this call the list is A, b, a, M42, M31. The new a.fts
    // replaces the one at 2 and lands at 0. A.fts stays as an entry of its own, so the search for
    // duplicates tells case apart.
    list.AddFile("/data/a.fts");  // again: to the top, once
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetText(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"/data/a.fts", "/data/A.fts", "/data/b.fts", "M42.fts",
                                               "M31.fts 【履歴編集中】"}));
    EXPECT_EQ(list.GetCurSel(), 0);
    std::string file;
    EXPECT_EQ(list.GetImageFile(0, file), 1);
    EXPECT_EQ(file, "/data/a.fts");
    // For a document the result is 0 and the string is emptied; it still held "/data/a.fts" from
    // the call before.
    EXPECT_EQ(list.GetImageFile(3, file), 0);
    EXPECT_EQ(file, "");
    // A document answers with its own path here, although the list shows its title.
    EXPECT_EQ(list.GetPathName(3), "/images/M42.fts");
    EXPECT_EQ(list.GetPathName(2), "/data/b.fts");
    EXPECT_TRUE(list.IsFile(0));
    EXPECT_FALSE(list.IsFile(4));
    // The list has five entries, so 5 is one past the end and must be answered with false.
    EXPECT_FALSE(list.IsFile(5));
    // Deleting the last entry selects the new last one.
    list.SetCurSel(4);
    list.DeleteFileW();
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetCurSel(), 3);
    // The deleted entry 4 was the one document being edited.
    EXPECT_FALSE(list.HasFlowEditingDocument());
    // In the middle the selection keeps its number: removing 1 from a, A, b, M42 leaves b at 1.
    list.SetCurSel(1);
    list.DeleteFileW();
    EXPECT_EQ(list.GetText(list.GetCurSel()), "/data/b.fts");
    // With nothing selected the deletion leaves all three entries in place.
    list.SetCurSel(-1);
    list.DeleteFileW();
    EXPECT_EQ(list.GetCount(), 3);
}

// Builds the expected order from astropy's Julian days and compares it with both sorts. The list
// mixes file entries, whose dates come from the files, with one document, whose date comes from
// its open image.
TEST(ListTarget, SortedByMidTimeAgainstAstropy) {
    const Frames f = MakeFrames();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    CListTargetModel list(manager);
    list.m_bShowErrors = 0;
    // d.fts has no date, so its copy makes a second undated entry and the name must decide between
    // them. Without case "d.fts" comes before "d2.fts", as '.' is below '2'; compared with case,
    // "D2.fts" would come first.
    fs::copy_file(f.dir / "d.fts", f.dir / "D2.fts");
    Doc doc;
    // The title differs from the name of the file the image came from: the document is dated by
    // C.fit but named and shown by its title.
    doc.title = "c-doc.fts";
    doc.image = Open(manager, f.dir / "C.fit");
    // Each file goes to the top, so the list reads d, b, D2, a, e, and the document follows at 5.
    for (const char* name : {"e.fts", "a.fts", "D2.fts", "b.fts", "d.fts"}) list.AddFile((f.dir / name).string());
    list.AddImage(&doc);
    // Entry 2 is D2.fts, which the sort moves to 1, so a selection kept by number would be found
    // out.
    list.SetCurSel(2);  // the selection follows its entry through the sort
    const std::string selected = list.GetText(2);
    list.SortByDateHeader();

    // One expected entry: its date, the name that settles equal dates and the text the list shows.
    struct Row {
        double key;
        std::string name, text;
    };
    std::vector<Row> expected;
    for (const char* name : {"e.fts", "a.fts", "b.fts", "d.fts"})
        expected.push_back({f.mid.at(name), (f.dir / name).string(), (f.dir / name).string()});
    // D2.fts was copied after the script ran and has no row in the table, so its key is written
    // here, equal to that of d.fts.
    expected.push_back({0.0, (f.dir / "D2.fts").string(), (f.dir / "D2.fts").string()});
    expected.push_back({f.mid.at("C.fit"), "c-doc.fts", "c-doc.fts"});
    auto lower = [](std::string s) {
        // The cast to unsigned char comes first because tolower is undefined for negative values
        // other than EOF, which bytes of a UTF-8 path can be where char is signed.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
        // 1e-7 day is about 9 ms. Dates closer than that count as equal and the name decides,
        // which absorbs rounding between astropy's days and the model's. The frames' dates must be
        // either this close or clearly apart, or the comparison would not be a consistent order
        // for the sort.
        if (std::abs(a.key - b.key) > 1e-7) return a.key < b.key;
        return lower(a.name) < lower(b.name);
    });
    // Has to stop the test on failure, since the loop below indexes expected by the list's own
    // count.
    ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetText(i), expected[static_cast<std::size_t>(i)].text) << i;
    // Undated files first, by name without case.
    EXPECT_EQ(list.GetText(0), (f.dir / "d.fts").string());
    EXPECT_EQ(list.GetText(1), (f.dir / "D2.fts").string());
    EXPECT_EQ(list.GetText(list.GetCurSel()), selected);
    // The full reads give the same order.
    list.SortByDate();
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetText(i), expected[static_cast<std::size_t>(i)].text) << i;
}

// A pointer from a file entry stays valid but its contents change with the next file read: callers
// must finish with one entry before asking for another, or copy it. A document's image is outside
// this cache.
TEST(ListTarget, FileEntriesShareOneCachedImage) {
    const Frames f = MakeFrames();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    CListTargetModel list(manager);
    list.m_bShowErrors = 0;
    Doc doc;
    doc.title = "doc";
    doc.image = Open(manager, f.dir / "e.fts");
    // After the three additions b.fts is entry 0, a.fts 1 and the document 2.
    list.AddFile((f.dir / "a.fts").string());
    list.AddFile((f.dir / "b.fts").string());
    list.AddImage(&doc);
    const auto first = list.GetImage(1, 0);  // a.fts: 4 x 3
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 4);
    const auto docImage = list.GetImage(2, 0);
    // The document's own image is handed out, not a copy.
    EXPECT_EQ(docImage, doc.image);
    const auto second = list.GetViewImage(0);  // b.fts: 6 x 5
    ASSERT_TRUE(second);
    // The same object is filled again, so first, obtained for a.fts, now shows the 6 pixel width
    // of b.fts.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetWidth(), 6);
    // e.fts is 2 wide: reading b.fts has not touched the document's image.
    EXPECT_EQ(docImage->GetWidth(), 2);
    // A header read goes into the shared image as well, which is why first reports the 4 pixels of
    // a.fts again.
    EXPECT_TRUE(list.GetImageHeader(1));
    EXPECT_EQ(first->GetOrgWidth(), 4);
    // A failed read empties the cache: the caller gets nothing.
    std::ofstream(f.dir / "broken.fts") << "SIMPLE  =";
    list.AddFile((f.dir / "broken.fts").string());
    EXPECT_FALSE(list.GetImage(0, 0));
    // broken.fts took the top, moving a.fts to 2. The test still holds first, so that address
    // cannot be used again, and a different pointer proves that a new image was made.
    const auto again = list.GetImage(2, 0);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
}

TEST(ListTarget, ChosenFilesAndRefusals) {
    const Frames f = MakeFrames();
    CListTargetModel list(nullptr);
    list.SetRegKey("Dialog\\BatchDark");
    // The thumbnail settings live in a section below the list's own key.
    EXPECT_EQ(list.ThumbnailSection(), "Dialog\\BatchDark\\Thumbnail");
    std::vector<std::pair<int, std::string>> refused;
    auto refuse = [&](int code, const std::string& path) { refused.emplace_back(code, path); };
    const std::string a = (f.dir / "a.fts").string(), b = (f.dir / "b.fts").string(),
                      txt = (f.dir / "notes.txt").string();
    // Files are added in the order given, each at the top, so the last one, b.fts, ends up first.
    EXPECT_EQ(list.AddChosenFiles({a, b}, refuse), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetText(0), b);
    EXPECT_TRUE(refused.empty());
    // The refused file comes first in this call. Had a.fts been added after it, the duplicate rule
    // would have moved a.fts to the top; b.fts still being there shows that it was not.
    EXPECT_EQ(list.AddChosenFiles({txt, a}, refuse), 0);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], std::make_pair(12, txt));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetText(0), b);
}

// Reads one remembered value back from the registry. The default is empty, so a value never
// written and one written empty look the same to the caller.
std::string Stored(const std::string& name) {
    std::string v;
    lumivex::CRegistry::Read("Dialog\\Dark", name, std::string(), v);
    return v;
}

// Follows the chooser through a whole session: files read from the registry, documents collected
// after them, the selection moved, images read through the shared cache, and the list written
// back.
TEST(ComboImage, RememberedFilesAndDocument) {
    const Frames f = MakeFrames();
    const std::string a = (f.dir / "a.fts").string(), b = (f.dir / "b.fts").string(), c = (f.dir / "C.fit").string(),
                      gone = (f.dir / "gone.fts").string();
    using lumivex::CRegistry;
    // gone.fts is never created. The empty DarkFile3 ends the reading, so C.fit at 4 is not picked
    // up, and the value without a number holds the title of the document to select.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"DarkFile0", a},
                                                                                      {"DarkFile1", gone},
                                                                                      {"DarkFile2", b},
                                                                                      {"DarkFile3", ""},
                                                                                      {"DarkFile4", c},
                                                                                      {"DarkFile", "SECOND.FTS"}})
        ASSERT_TRUE(CRegistry::Write("Dialog\\Dark", name, value));
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    Doc first, second;
    first.title = "first.fts";
    second.title = "second.fts";
    first.image = Open(manager, f.dir / "e.fts");
    // Both documents share one image, so just their titles and addresses tell them apart.
    second.image = first.image;
    CComboImageModel combo(manager);
    combo.m_bShowErrors = 0;
    combo.SetRegKey("Dialog\\Dark");
    // A second argument of 0 reads the remembered values; 1, further down, writes them.
    combo.UpdateReg("DarkFile", 0);
    // A missing file is left out; reading stops at the first empty value.
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetText(0), a);
    EXPECT_EQ(combo.GetText(1), b);
    combo.CollectImage({&first, &second}, nullptr);
    ASSERT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetText(2), "first.fts");
    EXPECT_EQ(combo.GetCurSel(), 3);  // the remembered title, in any case
    EXPECT_EQ(combo.GetDocument(), &second);
    EXPECT_EQ(combo.SetNextSel(&second), 1);
    EXPECT_EQ(combo.GetCurSel(), 0);  // after the last, the first
    // The selection is on file a.fts now and no longer on the given document, so the call returns
    // 0 and moves nothing.
    EXPECT_EQ(combo.SetNextSel(&second), 0);
    std::string file;
    EXPECT_EQ(combo.GetImageFile(file), 1);
    EXPECT_EQ(file, a);
    // Chosen again: to the top, once.
    combo.AddChosenFile(b);
    EXPECT_EQ(combo.GetText(0), b);
    EXPECT_EQ(combo.GetText(1), a);
    EXPECT_EQ(combo.GetCount(), 4);
    // The file entries share one image: reading a second changes the first.
    const auto header = combo.GetImageHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->GetOrgWidth(), 6);
    combo.SetCurSel(1);
    const auto image = combo.GetImage();
    EXPECT_EQ(image, header);
    EXPECT_EQ(header->GetWidth(), 4);
    // By number a document gives its image, but a file entry gives nothing, though b.fts can be
    // read.
    EXPECT_EQ(combo.GetNthImage(2), first.image);
    EXPECT_FALSE(combo.GetNthImage(0));
    // Written: the selected file first, only files, counted from 0; higher
    // numbers are left as they were; a file selected clears the title.
    combo.UpdateReg("DarkFile", 1);
    EXPECT_EQ(Stored("DarkFile0"), a);
    EXPECT_EQ(Stored("DarkFile1"), b);
    EXPECT_EQ(Stored("DarkFile2"), b);
    EXPECT_EQ(Stored("DarkFile4"), c);
    EXPECT_EQ(Stored("DarkFile"), "");
    // A document selected is remembered by its title.
    combo.SetCurSel(3);
    combo.UpdateReg("DarkFile", 1);
    EXPECT_EQ(Stored("DarkFile"), "second.fts");
    combo.DeleteImage(&second);
    EXPECT_EQ(combo.GetCount(), 3);
    // Deleting the selected document leaves nothing selected, whereas the target list moves on to
    // a neighbour.
    EXPECT_EQ(combo.GetCurSel(), -1);
    // Colour or monochrome documents only.
    CComboImageModel mono(manager);
    // The image read from e.fts is accepted for 0 and left out for both -1 and 5.
    mono.CollectImage(0, {&first}, nullptr);
    EXPECT_EQ(mono.GetCount(), 1);
    CComboImageModel colour(manager);
    colour.CollectImage(-1, {&first}, nullptr);
    EXPECT_EQ(colour.GetCount(), 0);
    CComboImageModel none(manager);
    none.CollectImage(5, {&first}, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace

// The name and three lines shown for the selected entry, for a document, a readable file and a
// file that does not exist.
TEST(ComboImage, SelectedInfoOfDocumentsAndFiles) {
    const Frames f = MakeFrames();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    Doc doc;
    doc.title = "e.fts";
    doc.image = Open(manager, f.dir / "e.fts");
    CComboImageModel combo(manager);
    combo.m_bShowErrors = 0;
    // The strings start filled, to show that a call with nothing selected empties all four.
    std::string name = "x", l1 = "x", l2 = "x", l3 = "x";
    EXPECT_EQ(combo.GetSelectedInfo(name, l1, l2, l3), 0);
    EXPECT_EQ(name + l1 + l2 + l3, "");
    combo.CollectImage({&doc}, &doc);
    combo.AddFile((f.dir / "b.fts").string());
    // AddFile takes a path without looking for the file, unlike the reading of remembered files,
    // so gone.fts becomes entry 0, above b.fts at 1 and the document at 2.
    combo.AddFile((f.dir / "gone.fts").string());
    struct Case {
        int select;
        int result;
        std::string name, camera, exposure, temperature;  // from the frames' INSTRUME, EXPTIME and CCD-TEMP
    } cases[] = {
        {2, 1, "", "ST-10", "2.00秒", "0.0度"},
        {1, 1, (f.dir / "b.fts").string(), "ATIK 460", "120.00秒", "-20.0度"},
        {0, 0, (f.dir / "gone.fts").string(), "", "", ""},
    };
    // The four strings are carried from case to case. gone.fts comes last, so its empty lines
    // prove that the values of b.fts before it were cleared.
    for (const Case& c : cases) {
        combo.SetCurSel(c.select);
        EXPECT_EQ(combo.GetSelectedInfo(name, l1, l2, l3), c.result) << c.select;
        if (c.select == 2)
            EXPECT_NE(name.find("e.fts"), std::string::npos) << name;
        else
            EXPECT_EQ(name, c.name);
        EXPECT_EQ(l1, c.camera) << c.select;
        EXPECT_EQ(l2, c.exposure) << c.select;
        EXPECT_EQ(l3, c.temperature) << c.select;
    }
}

namespace {

// Makes documents the way the program's template does, without windows.
class NewDocuments : public IQorDocFactory {
public:
    // Owned through pointers, so the addresses handed out by MakeDocument stay good when the
    // vector grows.
    std::vector<std::unique_ptr<Doc>> docs;
    int discarded = 0;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* d) override {
        ++discarded;
        // Erasing the entry destroys the document, after which the caller's pointer must not be
        // used.
        docs.erase(std::remove_if(docs.begin(), docs.end(), [d](const auto& p) { return p.get() == d; }), docs.end());
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

}  // namespace

TEST(ListTarget, FileOpenedAsNewDocument) {
    const Frames f = MakeFrames();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    NewDocuments factory;
    CQorDoc::SetDocumentFactory(&factory);
    CListTargetModel list(manager);
    list.m_bShowErrors = 0;
    list.AddFile((f.dir / "gone.fts").string());
    list.AddFile((f.dir / "b.fts").string());
    // Fills the cache with b.fts first, so that the document's image can be compared with it.
    const auto cached = list.GetImage(0, 0);
    ASSERT_TRUE(cached);

    // A pointer that is neither null nor a document, and is never followed: it shows that GetImage
    // writes its result both on success and on failure.
    CLumivexDocInterface* made = reinterpret_cast<CLumivexDocInterface*>(&factory);
    // The third argument asks for a new document around the image, and the last receives it.
    const auto image = list.GetImage(0, 0, 1, &made);
    ASSERT_TRUE(image);
    ASSERT_EQ(factory.docs.size(), 1u);
    EXPECT_EQ(made, factory.docs.front().get());
    EXPECT_NE(image.get(), cached.get());  // the cached image is not the document's
    EXPECT_EQ(image->GetWidth(), 6);       // b.fts is 6 wide, 5 high
    EXPECT_EQ(image->GetHeight(), 5);

    // A file that cannot be read leaves no document behind.
    made = reinterpret_cast<CLumivexDocInterface*>(&factory);
    EXPECT_FALSE(list.GetImage(1, 0, 1, &made));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(factory.docs.size(), 1u);
    // The factory is a local of this test, so its pointer is withdrawn before it is destroyed.
    CQorDoc::SetDocumentFactory(nullptr);
}

TEST(ListTarget, AutomaticLevelsOnlyWhileAsked) {
    // An ordinary read gets the automatic levels of opening; a list told not
    // to give them reads the same values with the levels the reader set.
    ASSERT_TRUE(CRegistry::Write("General", "AutoLevelOnOpen", 1, CRegistry::TYPE_BOOL));
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    const fs::path dir = lumivex::test::MakeTempDir("levels");
    // A plain FITS file (no level cards of ours): a ramp with one outlier.
    std::vector<float> values(50 * 40);
    // The ramp runs from 0 to 1999; the outlier replaces index 353, which is x 3, y 7.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i);
    values[7 * 50 + 3] = 1.0e6f;
    const std::string path = (dir / "frame.fit").string();
    {
        std::string header;
        for (const char* card :
             {"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
              "NAXIS1  =                   50", "NAXIS2  =                   40", "END"})
            header += std::string(card).append(80 - std::string(card).size(), ' ');
        // The six cards of 80 bytes make 480, filled with blanks to the 2880 byte block that FITS
        // requires.
        header.append(2880 - header.size(), ' ');
        std::string data;
        for (float v : values) {
            std::uint32_t u = 0;
            std::memcpy(&u, &v, 4);
            // FITS stores the highest byte first, so 1.0, 0x3F800000, is written as 3F 80 00 00.
            for (int b = 3; b >= 0; --b) data.push_back(char((u >> (8 * b)) & 0xFF));
        }
        // The 8000 data bytes leave 2240 in the third block, so 640 zeros complete it.
        data.append(2880 - data.size() % 2880, '\0');
        std::ofstream(path, std::ios::binary) << header << data;
    }
    CZylImage plain;
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    // The raw read gives the reader's own levels, against which both settings are compared.
    ASSERT_EQ(CZylImageIO::ReadFileRaw(manager, &plain, path, &param, DataTypeReal32, &autoLevel, 0, 0), 1);

    for (const int option : {1, 0}) {
        // A new list for each setting, so the second cannot be served from an image cached by the
        // first.
        CListTargetModel list(manager);
        list.m_bShowErrors = 0;
        list.m_bAutoLevel = option;
        list.AddFile(path);
        const auto got = list.GetImage(0, 1);
        ASSERT_TRUE(got) << option;
        const bool same = got->GetLevelMin(0) == plain.GetLevelMin(0) && got->GetLevelMax(0) == plain.GetLevelMax(0);
        // The levels must differ with the option on and match exactly with it off.
        EXPECT_EQ(same, option == 0) << option << ": " << got->GetLevelMin(0) << " " << got->GetLevelMax(0);
        // Whatever the levels, the pixels must be those written: automatic levels change the
        // displayed range, not the data.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(got->GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr)[x], values[std::size_t(x + 50 * y)]);
    }
}
