// New documents and their names over a fake document template: the
// read-parameter tags, unique titles, files read or refused, blank images
// and the recent-file rule.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qordcm/QorDoc.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef LUMIVEX_PYTHON
// Fallback interpreter for the FITS test; a build that defines LUMIVEX_PYTHON itself takes
// precedence. It needs numpy and astropy.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using dcmtest::FakeView;

// Records what the code under test does to a document, so that the tests can read the flags, path
// and images back directly.
class Doc : public dcmtest::FakeDoc {
public:
    bool modified = false;
    std::string path;
    bool recent = false;
    ImagePtr image, base;
    bool IsModified() const override { return modified; }
    void SetModifiedFlag(bool m) override { modified = m; }
    std::string GetPathName() const override { return path; }
    void SetPathName(const std::string& p, bool addToRecent) override {
        path = p;
        recent = addToRecent;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name
        // becomes the title whole.
        title = p.substr(p.find_last_of('/') + 1);
    }
    ImagePtr GetImage() override { return image; }
    // This is the only setter that fills base; SetImage leaves it alone. A set base therefore
    // shows that the image arrived through this call.
    void BeginFlowEdit(const ImagePtr& i, const ImagePtr& b) override { image = i, base = b; }
    void SetImage(const ImagePtr& i) override { image = i; }
};

// Keeps the documents it makes; a view per document receives the read
// options.
class Factory : public IQorDocFactory {
public:
    struct ReadView : FakeView {
        ReadView() : FakeView(1, 1, 1) {}
        CReadParam received;
        int receivedCount = 0;
        lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
            if (m == 1044) {
                // The message carries only a pointer, so the options are copied here; the tests
                // look at them after MakeNewDocument has returned, when the sender's object may be
                // gone.
                received = *reinterpret_cast<const CReadParam*>(w);
                ++receivedCount;
                return 0;
            }
            return FakeView::on_message(m, w, l);
        }
    };
    // docs and views run in parallel: index i in one belongs to index i in the other. Whatever
    // adds or removes an entry must do so in both.
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<std::unique_ptr<ReadView>> views;
    int discarded = 0, updated = 0, waits = 0;
    bool failCreate = false;

    // The pointers stay owned by docs and are valid only until the document is discarded or the
    // factory is destroyed.
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        // Fails before anything is stored, so the two vectors stay equally long and there is
        // nothing to discard.
        if (failCreate) return nullptr;
        docs.push_back(std::make_unique<Doc>());
        views.push_back(std::make_unique<ReadView>());
        docs.back()->views.push_back(views.back().get());
        // Clears any title the base class may start with, so a new document does not occupy a name
        // and a title seen later was set after creation.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        // Counts the calls, including one for a document that is not in the list.
        ++discarded;
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (docs[i].get() == doc) {
                docs.erase(docs.begin() + std::ptrdiff_t(i));
                views.erase(views.begin() + std::ptrdiff_t(i));
                // Erasing shifts the later elements, so the loop must end here and not go on with
                // the old index.
                return;
            }
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override { ++updated; }
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
    void BeginWaitCursor() override { ++waits; }
    // Puts an already open document in place for the title tests. Unlike MakeDocument it ignores
    // failCreate, keeps the given title and does not attach the view to the document; the view is
    // stored just to keep the indices aligned.
    Doc* Add(const std::string& title) {
        docs.push_back(std::make_unique<Doc>());
        views.push_back(std::make_unique<ReadView>());
        docs.back()->title = title;
        return docs.back().get();
    }
};

// CQorDoc holds the factory as static state that outlives a test. TearDown runs before the factory
// member is destroyed, so resetting the pointer there keeps later tests from reaching a dead
// object. A test that has already set it to null is unaffected by the second reset.
class QorDoc : public ::testing::Test {
protected:
    void SetUp() override { CQorDoc::SetDocumentFactory(&factory); }
    void TearDown() override { CQorDoc::SetDocumentFactory(nullptr); }
    Factory factory;
};

// Writes the options into a name as a tag and splits them off again. The path must not exist with
// its tag attached, because an existing file keeps its whole name.
TEST(QorDocTags, NamesAndParametersRoundTrip) {
    struct Row {
        int type, resolution;
        const char* tag;
    };
    const Row rows[] = {{12, 0, "<USF>"},   {13, 1, "<PCD-16M>"}, {13, 2, "<PCD-4M>"},
                        {13, 3, "<PCD-0>"}, {13, 4, "<PCD-4P>"},  {13, 5, "<PCD-16P>"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tag);
        CReadParam p;
        p.SetFileType(r.type);
        p.SetPcdResolution(r.resolution);
        std::string name = CQorDoc::MakeFileNameAndPrm("/data/img0001.pcd", &p);
        EXPECT_EQ(name, std::string("/data/img0001.pcd") + r.tag);
        CReadParam back;
        // 99 is in no row, so a matching type afterwards must have come from the tag.
        back.SetFileType(99);
        EXPECT_EQ(CQorDoc::GetFileNameAndPrm(name, &back), 1);
        EXPECT_EQ(name, "/data/img0001.pcd");
        EXPECT_EQ(back.GetFileType(), r.type);
        // "<USF>" carries no resolution; only the type 13 tags do.
        if (r.type == 13) {
            EXPECT_EQ(back.GetPcdResolution(), r.resolution);
        }
    }
    // Photo CD resolutions outside the table and other types give no tag.
    for (const auto& [type, resolution] : {std::pair{13, 0}, {13, 6}, {3, 1}}) {
        // The pairs try the values just below and just above the table's 1 to 5, then a valid
        // resolution with a type that has no tag.
        CReadParam p;
        p.SetFileType(type);
        p.SetPcdResolution(resolution);
        EXPECT_EQ(CQorDoc::MakeFileNameAndPrm("a.pcd", &p), "a.pcd");
    }
}

// Covers names whose "<" is or is not a tag. Besides -1, the type column uses -2 for the type that
// CZylImageIO derives from the extension.
TEST(QorDocTags, SplittingRules) {
    const CReadParam defaults;
    struct Row {
        const char* in;
        const char* name;
        int type;  // -1: the default's
    };
    const Row rows[] = {
        {"/d/a.fts", "/d/a.fts", -2},          // the extension's type
        {"/d/a.pcd<pcd-4p>", "/d/a.pcd", 13},  // tags compare without case
        {"/d/a.pcd<XYZ>", "/d/a.pcd", -1},     // an unknown tag is dropped
        {"/d/a<b.fts", "/d/a", -1},            // no such file: cut at the first "<"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        std::string path = r.in;
        CReadParam p;
        // 77 and 9 are leftovers that the call must overwrite: even without a known tag, the type
        // and the resolution are set afresh and not kept from the caller.
        p.SetFileType(77);
        p.SetPcdResolution(9);
        EXPECT_EQ(CQorDoc::GetFileNameAndPrm(path, &p), 1);
        EXPECT_EQ(path, r.name);
        const int want = r.type == -2 ? CZylImageIO::GetFileType(r.in) : r.type == -1 ? defaults.GetFileType() : r.type;
        EXPECT_EQ(p.GetFileType(), want);
        // The type 13 row takes its resolution from the tag, which the round-trip test checks;
        // elsewhere it returns to the default.
        if (r.type != 13) {
            EXPECT_EQ(p.GetPcdResolution(), defaults.GetPcdResolution());
        }
    }
    // A file whose name holds "<" keeps its whole name.
    const auto dir = lumivex::test::MakeTempDir("qordoc");
    // The name holds a complete, valid tag on purpose: only the file's existence on disk stops it
    // from being split into "m31" and type 12.
    const std::string odd = (dir / "m31<USF>.fts").string();
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // name is split.
    std::ofstream(odd) << "x";
    std::string path = odd;
    CReadParam p;
    EXPECT_EQ(CQorDoc::GetFileNameAndPrm(path, &p), 1);
    EXPECT_EQ(path, odd);
    EXPECT_EQ(p.GetFileType(), CZylImageIO::GetFileType("x.fts"));
}

// Walks MakeTitle through its cases while the list of open documents grows, so the order of the
// Add calls matters. Titles compare without case, and a number goes in front of the extension,
// starting at 1.
TEST_F(QorDoc, TitlesAvoidOpenDocuments) {
    EXPECT_EQ(CQorDoc::MakeTitle("NewImage.fts", "", ""), "NewImage.fts");
    factory.Add("newimage.FTS");
    EXPECT_EQ(CQorDoc::IsUniqueTitle("NEWIMAGE.fts"), 0);
    EXPECT_EQ(CQorDoc::MakeTitle("NewImage.fts", "", ""), "NewImage1.fts");
    // The suffix follows the stem and the third argument replaces the extension: "m42" + "_Amp" +
    // ".fts". A title that is free at once keeps its folder.
    EXPECT_EQ(CQorDoc::MakeTitle("/d/m42.fit", "_Amp", "fts"), "/d/m42_Amp.fts");
    factory.Add("/d/m42_Amp.fts");
    // Numbered candidates carry no folder.
    EXPECT_EQ(CQorDoc::MakeTitle("/d/m42.fit", "_Amp", "fts"), "m42_Amp1.fts");
    factory.Add("NewImage1.fts");
    EXPECT_EQ(CQorDoc::MakeTitle("NewImage.fts", "", ""), "NewImage2.fts");
    // Together with the two added above, the plain name and the numbers 1 to 1001 are now taken.
    // MakeTitle gives up there, so its result is not guaranteed to be unique.
    for (int n = 2; n <= 1001; ++n) factory.Add("NewImage" + std::to_string(n) + ".fts");
    // Every number taken: the last candidate all the same.
    EXPECT_EQ(CQorDoc::MakeTitle("NewImage.fts", "", ""), "NewImage1001.fts");

    factory.docs.front()->path = "/x/Y.fts";
    EXPECT_EQ(CQorDoc::IsUniquePathName("/x/y.FTS"), 0);
    EXPECT_EQ(CQorDoc::IsUniquePathName("/x/z.fts"), 1);

    // Without a factory there are no open documents to compare with, so even a title taken a
    // moment ago counts as free.
    CQorDoc::SetDocumentFactory(nullptr);
    EXPECT_EQ(CQorDoc::IsUniqueTitle("NewImage.fts"), 1);
}

// Both passes share one factory, so the second document meets the first one's title.
TEST_F(QorDoc, BlankDocuments) {
    for (const int clear : {0, 1}) {
        SCOPED_TRACE(clear);
        CLumivexDocInterface* doc = nullptr;
        std::shared_ptr<CZylImage> image;
        ASSERT_EQ(CQorDoc::MakeNewDocument(helpertest::Manager(), DataTypeReal32, 5, 4, 3, QORDOC_IMAGEREAD_NORMAL,
                                           &doc, image, clear),
                  1);
        ASSERT_TRUE(doc && image);
        // The cast holds because this factory creates nothing but Doc objects.
        auto* d = static_cast<Doc*>(doc);
        EXPECT_EQ(d->image, image);
        // A blank image exists only in memory, hence it is modified, absent from the recent list,
        // and its view gets no read options.
        EXPECT_TRUE(d->modified);
        EXPECT_FALSE(d->recent);
        EXPECT_EQ(factory.views.back()->receivedCount, 0);
        EXPECT_EQ(image->GetWidth(), 5);
        EXPECT_EQ(image->GetPlanes(), 3);
        EXPECT_FALSE(image->IsSaveableFile());
        EXPECT_TRUE(image->IsSaveableFormat());  // ".fts"
        // Only a cleared image has defined contents to check: levels 0 to 255 and zero pixels. (4,
        // 3) is the last pixel of the 5 x 4 plane. With clear at 0 the test says nothing about the
        // pixels.
        if (clear) {
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(image->GetLevelMin(p), 0.0);
                EXPECT_EQ(image->GetLevelMax(p), 255.0);
                EXPECT_EQ(image->GetPixelGrayRaw(4, 3, p), 0.f);
            }
        }
    }
    // The second one got the next free title.
    EXPECT_EQ(factory.docs[0]->title, "NewImage.fts");
    EXPECT_EQ(factory.docs[1]->title, "NewImage1.fts");
    EXPECT_EQ(factory.updated, 2);

    // Shaped like an image.
    CLumivexDocInterface* doc = nullptr;
    std::shared_ptr<CZylImage> image;
    auto model = helpertest::MakeImage(7, 3, 1, {});
    // This overload takes no size or type; they come from the model image.
    ASSERT_EQ(CQorDoc::MakeNewDocument(model.get(), QORDOC_IMAGEREAD_NORMAL, &doc, image), 1);
    EXPECT_EQ(image->GetWidth(), 7);
    EXPECT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(image->GetPlanes(), 1);
    EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);
}

// Fails at three depths: after the document was made, while making it, and with no factory. Each
// must return 0 and hand out neither document nor image.
TEST_F(QorDoc, FailuresLeaveNoDocument) {
    CLumivexDocInterface* doc = nullptr;
    std::shared_ptr<CZylImage> image;
    // A file that cannot be read.
    CReadParam p;
    EXPECT_EQ(
        CQorDoc::MakeNewDocument(helpertest::Manager(), "/no/such/file.fts", QORDOC_IMAGEREAD_NORMAL, &p, &doc, image),
        0);
    // One discard shows that the document is created before the file is read, so a failed read has
    // to remove it again.
    EXPECT_EQ(factory.discarded, 1);
    EXPECT_TRUE(factory.docs.empty());
    EXPECT_EQ(doc, nullptr);
    EXPECT_FALSE(image);
    // No document from the template.
    factory.failCreate = true;
    EXPECT_EQ(CQorDoc::MakeNewDocument(helpertest::Manager(), DataTypeReal32, 2, 2, 1, QORDOC_IMAGEREAD_NORMAL, &doc,
                                       image, 0),
              0);
    // No template at all.
    CQorDoc::SetDocumentFactory(nullptr);
    EXPECT_EQ(CQorDoc::MakeNewDocument(helpertest::Manager(), DataTypeReal32, 2, 2, 1, QORDOC_IMAGEREAD_NORMAL, &doc,
                                       image, 0),
              0);
    EXPECT_EQ(doc, nullptr);
}

// Opens one file three times with different options. Each successful pass adds a document and a
// view, so views.back() belongs to the current pass.
TEST_F(QorDoc, FilesAreReadAndTheRecentListKeepsOnlyPlainReads) {
    // A 6 x 4 float FITS image written by astropy.
    const auto dir = lumivex::test::MakeTempDir("qordoc");
    const std::string path = (dir / "m1.fts").string();
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                 "import sys, numpy as np\nfrom astropy.io import fits\n"
                                 "fits.PrimaryHDU(np.arange(24, dtype=np.float32).reshape(4, 6)).writeto(sys.argv[1])",
                                 path});
    // Stops here if the script fails, since the checks below need its file. numpy's shape (4, 6)
    // means rows first, which gives width 6 and height 4.
    ASSERT_EQ(run.exit_code, 0) << run.out;

    struct Row {
        int type;  // the read options' type, 0: none given (-1: given without a type)
        bool recent;
    };
    for (const Row r : {Row{0, true}, Row{-1, true}, Row{14, false}}) {
        SCOPED_TRACE(r.type);
        CLumivexDocInterface* doc = nullptr;
        std::shared_ptr<CZylImage> image;
        CReadParam p;
        if (r.type > 0) p.SetFileType(r.type);
        // Only 0 passes a null pointer; -1 passes options whose type was never set. Both count as
        // plain reads, whereas an explicit type keeps the file out of the recent list.
        CReadParam* param = r.type ? &p : nullptr;
        const int ok =
            CQorDoc::MakeNewDocument(helpertest::Manager(), path, QORDOC_IMAGEREAD_NORMAL, param, &doc, image);
        // Either outcome is accepted for type 14. The count is 1 because the earlier passes
        // succeeded and discarded nothing.
        if (r.type == 14 && !ok) {
            // The reader refused that type for this file: nothing left over.
            EXPECT_EQ(factory.discarded, 1);
            continue;
        }
        ASSERT_EQ(ok, 1);
        auto* d = static_cast<Doc*>(doc);
        EXPECT_EQ(d->path, path);
        EXPECT_EQ(d->recent, r.recent);
        EXPECT_FALSE(d->modified);
        EXPECT_EQ(d->image, image);
        ASSERT_TRUE(d->base);
        // Compares the pointers: the base must be an object of its own, not a second reference to
        // the image.
        EXPECT_NE(d->base, image);
        EXPECT_EQ(image->GetWidth(), 6);
        EXPECT_EQ(image->GetHeight(), 4);
        EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);
        EXPECT_EQ(factory.views.back()->receivedCount, 1);
        // When the caller gave no type, the view still receives the one found from the path, not
        // an unset value.
        if (r.type <= 0) {
            EXPECT_EQ(factory.views.back()->received.GetFileType(), CZylImageIO::GetFileType(path));
        }
    }
    // A file's document is titled by the file's name.
    ASSERT_FALSE(factory.docs.empty());
    EXPECT_EQ(factory.docs.front()->title, "m1.fts");
}

}  // namespace
