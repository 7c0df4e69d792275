// The separation dialog's model over a fake document list: the proposed
// titles, the refusals, and the three new one-plane documents, each equal to
// the separation of its channel called directly.
#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/SeparationModel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

namespace {

using lumivex::dlg::SeparationModel;

// Holds the image it is given and counts the calls of BeginFlowEdit, so a test can see what the
// model did to each new document.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    int flowEdits = 0;
    ImagePtr GetImage() override { return image; }
    void BeginFlowEdit(const ImagePtr&) override { ++flowEdits; }
    void SetImage(const ImagePtr& i) override { image = i; }
};

class Factory : public IQorDocFactory {
public:
    // The factory owns the documents. Each lives in its own heap block, so the raw pointers handed
    // out stay valid while the vector grows, until the document is discarded or docs is cleared.
    std::vector<std::unique_ptr<Doc>> docs;
    int failAfter = 1000;  // documents made before MakeDocument fails
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        // Compares first and counts down afterwards: with failAfter at 1, the first call succeeds
        // and the second returns null.
        if (failAfter-- <= 0) return nullptr;
        docs.push_back(std::make_unique<Doc>());
        // Starts without a title, so a title found later was set by the model under test.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        // Erasing destroys the document and shifts the rest, hence the immediate return. A pointer
        // that isn't in the list is ignored.
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (docs[i].get() == doc) return (void)docs.erase(docs.begin() + std::ptrdiff_t(i));
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
    Doc* Add(const std::string& title) {
        docs.push_back(std::make_unique<Doc>());
        docs.back()->title = title;
        return docs.back().get();
    }
};

// The factory is registered through a static call as a plain pointer to a fixture member, so
// TearDown has to clear it before the member is destroyed.
class Separation : public ::testing::Test {
protected:
    void SetUp() override { CQorDoc::SetDocumentFactory(&factory); }
    void TearDown() override { CQorDoc::SetDocumentFactory(nullptr); }
    Factory factory;
};

// Each pixel is 10x + 3y + 60p, so the planes differ by 60 and a mixed-up channel shows. The
// largest value, 192, stays within the display levels.
std::shared_ptr<CZylImage> Colour() {
    // Static, so one manager is created on the first call and serves each later image.
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 7, 5, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p) {
        (void)image->SetLevel(p, 0.0, 255.0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) image->SetPixelGrayRaw(x, y, float(10 * x + 3 * y + 60 * p), p);
    }
    return image;
}

TEST_F(Separation, ProposedTitlesAndRefusals) {
    factory.Add("M42.fts");
    SeparationModel rgb;
    rgb.Propose("M42.fts");
    EXPECT_EQ(rgb.titles, (std::array<std::string, 3>{"M42_r.fts", "M42_g.fts", "M42_b.fts"}));
    EXPECT_EQ(rgb.Refused(), "");
    // Differs from the proposed M42_r.fts only in case, yet makes that title count as taken. The
    // replacement need only begin with M42_r; its ending is left open.
    factory.Add("m42_R.FTS");
    rgb.Propose("M42.fts");
    EXPECT_NE(rgb.titles[0], "M42_r.fts");
    EXPECT_EQ(rgb.titles[0].rfind("M42_r", 0), 0u);
    SeparationModel cmy;
    cmy.rgb = 0;
    cmy.Propose("M42.fts");
    EXPECT_EQ(cmy.titles, (std::array<std::string, 3>{"M42_c.fts", "M42_m.fts", "M42_y.fts"}));

    // A title is listed when an open document has it or when two of the three clash, case aside.
    // Each clashing pair adds a line in the spelling of one of its titles, so "a", "A", "a" gives
    // three lines.
    const struct {
        std::array<std::string, 3> titles;
        const char* list;
    } cases[] = {
        {{"A", "a", "B"}, "A\n"},       {{"A", "B", "A"}, "A\n"},
        {{"A", "B", "b"}, "B\n"},       {{"M42.FTS", "x", "X"}, "M42.FTS\nx\n"},
        {{"a", "A", "a"}, "a\nA\na\n"},
    };
    for (const auto& c : cases) {
        SeparationModel m;
        m.titles = c.titles;
        EXPECT_EQ(m.Refused(), c.list) << c.titles[0] << c.titles[1] << c.titles[2];
    }
    EXPECT_EQ(SeparationModel::RefusalText("A\n"), "指定されたタイトルのウィンドウがすで存在します。\nA\n");
}

TEST_F(Separation, ThreeOnePlaneDocumentsEqualTheChannelsCalledDirectly) {
    auto image = Colour();
    for (int rgb : {1, 0}) {
        SCOPED_TRACE(rgb);
        // Empties the list so that the count and the indexes below belong to this pass alone.
        factory.docs.clear();
        SeparationModel m;
        m.rgb = rgb;
        m.titles = {"one", "two", "three"};
        ASSERT_TRUE(m.Separate(*image, image->VmManager(), 0));
        ASSERT_EQ(factory.docs.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            Doc& d = *factory.docs[std::size_t(i)];
            EXPECT_EQ(d.title, m.titles[std::size_t(i)]);
            EXPECT_EQ(d.flowEdits, 1);
            ASSERT_TRUE(d.image);
            EXPECT_EQ(d.image->GetPlanes(), 1);
            EXPECT_EQ(d.image->GetOrgFileName(), m.titles[std::size_t(i)]);
            // The reference is a one-plane image of the same size and type, filled by calling the
            // operation directly. RGB uses channels 0 to 2 and CMY 3 to 5.
            auto direct = std::make_shared<CZylImage>(image->VmManager(), DataTypeReal32, 7, 5, 1, 1.0, 0.0, 1);
            lumivex::LentImage<CImgSeparation>(*direct)->Do(image.get(), CImgSeparation::SelectChannel(rgb ? i : 3 + i),
                                                            0);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    EXPECT_EQ(d.image->GetPixelGrayRaw(x, y, 0), direct->GetPixelGrayRaw(x, y, 0)) << i;
            // The history step must name the same channel, so that the record agrees with the
            // pixels.
            ASSERT_TRUE(d.image->HistoryNode());
            EXPECT_EQ(d.image->HistoryNode()->name(), "select_channel");
            EXPECT_EQ(d.image->HistoryNode()->params().get("channel").get_enum<CImgSeparation::SelectChannel>(),
                      CImgSeparation::SelectChannel(rgb ? i : 3 + i));
        }
    }
    // The target is unchanged; a failed second document stops the run with
    // the first left open.
    EXPECT_EQ(image->GetPixelGrayRaw(3, 2, 1), float(30 + 6 + 60));
    // Drops the documents of the last pass, so the final count shows just what the failed run
    // leaves.
    factory.docs.clear();
    factory.failAfter = 1;
    SeparationModel m;
    m.titles = {"p", "q", "r"};
    EXPECT_FALSE(m.Separate(*image, image->VmManager(), 0));
    EXPECT_EQ(factory.docs.size(), 1u);
}

}  // namespace
