/*
 * Tests the image set that feeds the batches, with items that come either from files or from open
 * documents. Fake documents come through a factory installed in CQorDoc, and its main window is a
 * log that records progress messages. File items are frames written by a Python script and read on
 * demand, with an optional cached image per item. The tests follow what belongs to an item, such
 * as its standard points, alignment records, cached image and evaluation value, through listing,
 * reading, deleting and aborting. Factory and message handler are global, so the fixture installs
 * them before each test and removes them after it.
 */
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Progress.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

namespace msg = lumivex::msg;

// One manager for all images and sets of this file, created when first needed.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// A small frame with one Gaussian star at (x, y).
std::shared_ptr<CZylImage> Frame(double x, double y) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 40, 30, 1, 1.0, 0.0, 1);
    // Background 100 and peak 1000, with 4.5 as twice the square of a width of 1.5 pixels. At 1.5
    // pixels from the centre the value is about 646.
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            image->SetPixelGrayRaw(c, r, float(100 + 900 * std::exp(-((c - x) * (c - x) + (r - y) * (r - y)) / 4.5)),
                                   0);
    return image;
}

// A document without an image hands out a new empty one instead of null, so the set has to
// recognise an empty image by itself.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool editing = false;
    ImagePtr GetImage() override { return image ? image : std::make_shared<CZylImage>(); }
    bool IsFlowEditing() override { return editing; }
};

// Owns the documents and lists them in the order they were added, which becomes the item order in
// the set. Each one has its own allocation, so the pointer returned by Add stays valid as the list
// grows.
class Factory : public IQorDocFactory {
public:
    std::vector<std::unique_ptr<Doc>> docs;
    msg::WindowHandle main;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override { return nullptr; }
    void DiscardDocument(CLumivexDocInterface*) override {}
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    msg::WindowHandle MainWindow() const override { return main; }
    Doc* Add(const std::string& title, std::shared_ptr<CZylImage> image) {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title = title;
        docs.back()->image = std::move(image);
        return docs.back().get();
    }
};

// Records the progress messages it is sent.
class ProgressLog : public msg::MessageTarget {
public:
    std::vector<std::pair<msg::WPARAM, msg::LPARAM>> log;
    std::string caption;
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        // At the start the message parameter is the address of the caption. The text is copied at
        // once and the address logged as 0, so that logs can be compared by value.
        if (w == lumivex::PROGRESS_BEGIN && l) caption = reinterpret_cast<const char*>(l);
        log.emplace_back(w, w == lumivex::PROGRESS_BEGIN ? 0 : l);
        return 0;
    }
};

class ImageSetTest : public ::testing::Test {
protected:
    // The progress log takes the place of the main window, and message texts go into boxes instead
    // of a dialog.
    void SetUp() override {
        factory.main = progress.handle();
        CQorDoc::SetDocumentFactory(&factory);
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
    }
    // Both registrations point into this fixture and must go before it is destroyed.
    void TearDown() override {
        lumivex::SetMessageHandler({});
        CQorDoc::SetDocumentFactory(nullptr);
    }
    // The frames of make_frames.py and their mid-exposure Julian days.
    std::map<std::string, double> WriteFrames() {
        auto result =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/make_frames.py", dir.string()});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        std::map<std::string, double> jd;
        std::istringstream in(result.out);
        std::string name;
        double value;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            // The times are printed with a decimal point, so the reading must not follow the
            // global locale.
            fields.imbue(std::locale::classic());
            if (fields >> name >> value) jd[name] = value;
        }
        return jd;
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    ProgressLog progress;
    Factory factory;
    std::vector<std::string> boxes;
    std::filesystem::path dir = lumivex::test::MakeTempDir("imageset");
};

TEST_F(ImageSetTest, FilesAreListedOnceByNameWithTheirMidExposureTime) {
    const auto jd = WriteFrames();
    CImageSet set(Manager());
    set.AddFile(Path("dated.fts"));
    std::string upper = Path("dated.fts");
    // Replaces the last 9 characters, the length of "dated.fts", and leaves the folder as it is.
    // The set must treat this as the same file.
    upper.replace(upper.size() - 9, 9, "DATED.FTS");
    set.AddFile(upper);
    set.AddFile(Path("undated.fts"));
    ASSERT_EQ(set.GetSize(), 2);
    EXPECT_NEAR(set.GetAt(0).dTime, jd.at("dated.fts"), 1e-7);  // under 10 ms
    EXPECT_EQ(set.GetAt(1).dTime, 0.0);
    for (int i = 0; i < 2; ++i) {
        const SImageSetItem& item = set.GetAt(i);
        EXPECT_TRUE(set.IsFile(i));
        EXPECT_EQ(item.bUsed, 1);
        EXPECT_EQ(item.dScale, 1.0);
        // A file item keeps its standard points in its own record, since no open image holds them
        // between reads.
        EXPECT_EQ(item.pCache->bOwnPoints, 1);
        EXPECT_EQ(set.GetStdPtNum(i), 0);
    }
    EXPECT_EQ(set.HasFile(), 1);
    EXPECT_EQ(set.GetFile(0), Path("dated.fts"));
}

TEST_F(ImageSetTest, DocumentsCarryTheirPointsNoteAndImage) {
    auto a = Frame(10, 10), b = Frame(12, 11);
    a->SetStdPt(0, CfPoint(10.5, 10.25));
    a->SetStdPt(1, CfPoint(30.0, 20.0));
    b->SetStdPt(0, CfPoint(12.0, 11.0));
    factory.Add("a.fts", a);
    factory.Add("b.fts", b)->editing = true;
    // Listed like the others, but its image is empty: no points, and GetImage below gives null.
    factory.Add("empty", nullptr);
    CImageSet set(Manager());
    set.CollectImage();
    ASSERT_EQ(set.GetSize(), 3);
    EXPECT_EQ(set.GetAt(0).strName, "a.fts");
    EXPECT_EQ(set.GetAt(0).strNote, "");
    EXPECT_EQ(set.GetAt(1).strNote, "【履歴編集中】");
    EXPECT_EQ(set.GetAt(1).bUsed, 1);
    EXPECT_EQ(set.GetStdPtNum(0), 2);
    EXPECT_EQ(set.GetStdPtNum(1), 1);
    EXPECT_EQ(set.GetStdPtNum(2), 0);
    EXPECT_DOUBLE_EQ(set.GetStdPt(0, 0).fx, 10.5);
    EXPECT_TRUE(set.IsValidStdPt(1, 0));
    EXPECT_FALSE(set.IsValidStdPt(1, 1));
    // The document's own image object, not a copy, so a change to it reaches the document.
    // SearchImage relies on the same identity.
    EXPECT_EQ(set.GetImage(1, 0, nullptr, nullptr, 0), b);
    EXPECT_EQ(set.GetImage(2, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(set.SearchImage(b.get()), 1);
    EXPECT_EQ(set.SearchImage(Frame(1, 1).get()), -1);
    EXPECT_EQ(set.HasFile(), 0);
    EXPECT_THROW(set.GetStdPtNum(3), std::out_of_range);
    EXPECT_THROW(set.GetAt(-1), std::out_of_range);
    EXPECT_THROW(set.SetAt(3, SImageSetItem{}), std::out_of_range);
    // The accessors above throw on a bad index, while reading an image returns null. The whole
    // test may leave just one message box.
    EXPECT_EQ(set.GetImage(5, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"out of range."});
}

TEST_F(ImageSetTest, FileItemsPutTheirPointsOnEveryRead) {
    WriteFrames();
    CImageSet set(Manager());
    set.AddFile(Path("dated.fts"));
    // Set in the item's record, not in the file. Each read has to put it on the new image, whether
    // the cache is used or not.
    set.GetAt(0).pCache->ptStd[0] = CfPoint(12.5, 10.0);
    EXPECT_EQ(set.GetStdPtNum(0), 1);
    for (int useCache : {0, 1}) {
        auto image = set.GetImage(0, 0, nullptr, nullptr, useCache);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 40);
        EXPECT_DOUBLE_EQ(image->GetStdPt(0).fx, 12.5);
        EXPECT_FALSE(image->IsValidStdPt(1));
    }
    // The cached image comes back as it is.
    EXPECT_EQ(set.GetImage(0, 0, nullptr, nullptr, 1), set.GetCachedImage(0));
    // An uncached read does not invalidate an image handed out before.
    auto first = set.GetImage(0, 0, nullptr, nullptr, 0);
    auto second = set.GetImage(0, 0, nullptr, nullptr, 0);
    // Two uncached reads give separate images, so the first caller's image stays usable.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetWidth(), 40);
}

TEST_F(ImageSetTest, FitParametersFromOneOrTwoPoints) {
    factory.Add("item", Frame(5, 5));
    CImageSet set(Manager());
    set.CollectImage();
    auto& points = set.GetAt(0).pCache->ptStd;
    // The shift is the item's point 0 minus the reference's: 12.5 - 10 = 2.5 and 9 - 10 = -1 in
    // the first row. A point at (-1, -1) counts as not set. The result is 0 for nothing, 1 for a
    // shift alone and 2 for shift and rotation.
    struct Case {
        CfPoint ref0, ref1, item0, item1;
        int result;
        double dx, dy, rot;
    } cases[] = {
        // Point 0 alone: a shift.
        {CfPoint(10.0, 10.0), CfPoint(-1, -1), CfPoint(12.5, 9.0), CfPoint(30, 10), 1, 2.5, -1.0, 0.0},
        // The reference's pair lies along +x, the item's points upward (y down): a quarter turn.
        {CfPoint(30, 10), CfPoint(10, 10), CfPoint(10, 10), CfPoint(10, 30), 2, -20.0, 0.0, -90.0},
        // Opposite directions: half a turn.
        {CfPoint(30, 10), CfPoint(10, 10), CfPoint(10, 10), CfPoint(30, 10), 2, -20.0, 0.0, -180.0},
        // Coinciding points give no rotation.
        {CfPoint(30, 10), CfPoint(30, 10), CfPoint(31, 10), CfPoint(10, 10), 1, 1.0, 0.0, 0.0},
        // No point 0 on the item: nothing.
        {CfPoint(30, 10), CfPoint(10, 10), CfPoint(-1, -1), CfPoint(10, 10), 0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        CZylImage ref(Manager(), DataTypeReal32, 40, 30, 1, 1.0, 0.0, 1);
        ref.SetStdPt(0, c.ref0);
        ref.SetStdPt(1, c.ref1);
        // Marks the centre as unset. GetFitPrm has to fill in the middle of the 40 by 30 image,
        // (20, 15), even when it finds no fit.
        ref.SetStdCtr(-1, -1);
        // Writes through the reference into the item's record, so the set sees the points without
        // a further call.
        points = {c.item0, c.item1};
        // Starting at 9 shows that all three outputs are written, also when the result is 0.
        double dx = 9, dy = 9, rot = 9;
        EXPECT_EQ(set.GetFitPrm(0, &ref, dx, dy, rot), c.result);
        EXPECT_DOUBLE_EQ(dx, c.dx);
        EXPECT_DOUBLE_EQ(dy, c.dy);
        EXPECT_NEAR(rot, c.rot, 1e-12);
        EXPECT_EQ(ref.GetStdCtr().x, 20);
        EXPECT_EQ(ref.GetStdCtr().y, 15);
    }
}

TEST_F(ImageSetTest, AlignCacheSlotsFollowTheMethod) {
    factory.Add("a", Frame(5, 5));
    factory.Add("b", Frame(6, 6));
    CImageSet set(Manager());
    set.CollectImage();
    // Gives the two items different shifts: put(1) sets dX to 1 and 2, put(5) to 5 and 6, so a
    // value shows which save it came from.
    auto put = [&](double base) {
        for (int i = 0; i < 2; ++i) {
            set.GetAt(i).dX = base + i;
            set.GetAt(i).dY = -base;
            set.GetAt(i).dRot = base / 10;
        }
    };
    put(1);
    set.SaveAlignCache(0);
    put(5);
    set.SaveAlignCache(2, 1);  // only the second item
    set.SaveAlignCache(7);     // no such method
    set.LoadAlignCache(0);
    EXPECT_EQ(set.GetAt(1).dX, 2.0);
    EXPECT_EQ(set.GetAt(1).dRot, 0.1);
    EXPECT_TRUE(set.IsAligned(0) && set.IsAligned(1));
    set.LoadAlignCache(2);
    // Slot 2 was saved for the second item only. Loading it must clear the first item's shift
    // rather than leave the values of slot 0 in place.
    EXPECT_FALSE(set.IsAligned(0));
    EXPECT_EQ(set.GetAt(0).dX, 0.0);
    EXPECT_TRUE(set.IsAligned(1));
    EXPECT_EQ(set.GetAt(1).dX, 6.0);
    EXPECT_EQ(set.GetAt(1).dY, -5.0);
    set.LoadAlignCache(1);
    // Slot 1 was never saved, so loading it leaves no item aligned.
    EXPECT_FALSE(set.IsAligned(0) || set.IsAligned(1));
    // A copy of an item shares its record.
    SImageSetItem copy = set.GetAt(0);
    // The copy holds a pointer to the same record, so a slot marked here is also valid for the
    // item in the set.
    copy.pCache->alignCache[3].bValid = 1;
    set.LoadAlignCache(3);
    EXPECT_TRUE(set.IsAligned(0));
}

TEST_F(ImageSetTest, DeletingMovesCacheSlotsAndTheReference) {
    WriteFrames();
    CImageSet set(Manager());
    for (const char* name : {"dated.fts", "second.fts", "undated.fts"}) set.AddFile(Path(name));
    // Fills all three cache slots, so a slot that fails to move with its item would show up below.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(set.GetImage(i, 0, nullptr, nullptr, 1));
    auto last = set.GetCachedImage(2);
    set.SetRefIdx(2);
    // Removing an item before the reference moves the reference from 2 to 1, and the cached image
    // moves along with its item.
    set.DeleteImage(1);
    ASSERT_EQ(set.GetSize(), 2);
    EXPECT_EQ(set.GetAt(1).strName, Path("undated.fts"));
    EXPECT_EQ(set.GetCachedImage(1), last);
    EXPECT_EQ(set.GetRefIdx(), 1);
    SImageSetItem ref;
    ASSERT_EQ(set.GetRefImage(ref), 1);
    EXPECT_EQ(ref.strName, Path("undated.fts"));
    // An index past the end is ignored.
    set.DeleteImage(5);
    EXPECT_EQ(set.GetSize(), 2);
    // Deletes the reference item itself, which leaves no reference instead of passing it to a
    // neighbour.
    set.DeleteImage(1);
    EXPECT_EQ(set.GetRefIdx(), -1);
    EXPECT_EQ(set.GetRefImage(ref), 0);
    // Adding a file drops every cached image.
    set.AddFile(Path("second.fts"));
    EXPECT_EQ(set.GetCachedImage(0), nullptr);
}

TEST_F(ImageSetTest, FailedCachedReadLeavesTheSlotEmpty) {
    CImageSet set(Manager());
    set.AddFile(Path("missing.fts"));
    ASSERT_EQ(set.GetSize(), 1);
    EXPECT_EQ(set.GetAt(0).dTime, 0.0);
    // A nonzero start shows that the read resets the flag: a missing file is a failure, not a
    // cancellation.
    int cancelled = 5;
    EXPECT_EQ(set.GetImage(0, 0, nullptr, &cancelled, 1), nullptr);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(set.GetCachedImage(0), nullptr);
    WriteFrames();
    // The file appears only now. The read must succeed, so an earlier failure may not be
    // remembered in the slot.
    std::filesystem::copy_file(dir / "dated.fts", dir / "missing.fts");
    EXPECT_TRUE(set.GetImage(0, 0, nullptr, nullptr, 1));
}

TEST_F(ImageSetTest, EvaluationReportsProgressAndKeepsValuesOnAbort) {
    for (int i = 0; i < 4; ++i) factory.Add("f" + std::to_string(i), Frame(10 + i, 10));
    CImageSet set(Manager());
    set.CollectImage();
    // -1 marks items not yet evaluated, which tells untouched items from evaluated ones after the
    // abort.
    for (int i = 0; i < 4; ++i) set.GetAt(i).dEval = -1;
    int pumped = 0;
    set.SetEventPump([&] {
        // The request on the second call lets items 0 and 1 finish; 2 and 3 keep their -1.
        if (++pumped == 2) set.SetAbortEval(1);
    });
    EXPECT_EQ(set.Eval(), 0);
    EXPECT_GT(set.GetAt(0).dEval, 0);
    EXPECT_GT(set.GetAt(1).dEval, 0);
    EXPECT_EQ(set.GetAt(2).dEval, -1);
    EXPECT_EQ(set.GetAt(3).dEval, -1);
    using P = std::pair<msg::WPARAM, msg::LPARAM>;
    // 0 begins, 1 carries the percentage and 2 ends. The second of 4 items reports 1 * 100 / 4 =
    // 25, and the end is sent even after an abort, so the display is closed.
    EXPECT_EQ(progress.log, (std::vector<P>{{0, 0}, {1, 0}, {1, 25}, {2, 0}}));
    EXPECT_EQ(progress.caption, "画質評価中...");

    // The abort flag outlasts the run it stopped and has to be cleared before the next one.
    set.SetAbortEval(0);
    progress.log.clear();
    set.SetEventPump([] {});
    EXPECT_EQ(set.Eval(), 1);
    EXPECT_GT(set.GetAt(3).dEval, 0);
    // The percentage counts the items already done, so the last value is 75 and the end message
    // follows without a 100.
    EXPECT_EQ(progress.log, (std::vector<P>{{0, 0}, {1, 0}, {1, 25}, {1, 50}, {1, 75}, {2, 0}}));
}

// Compares the whole text, so a change in wording or character encoding is noticed.
TEST(BatchText, QuotedTexts) {
    EXPECT_EQ(lumivex::bt::LoadString(11317),
              "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qordbt)");
    EXPECT_EQ(lumivex::bt::LoadString(1), "");
}

}  // namespace
