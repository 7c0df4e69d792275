// The batch hot and cool pixel removal: every listed image equals the
// single-image correction of the same image (plain or colour-filter form as
// the dialog's image rules), the pattern combo sorted and matched by text,
// the thresholds clamped, and the checks before a run.
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchNoiseCut.h"
#include "qordbt/BatchText.h"

#include "qorcim/CFAPattern.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace lumivex::bt;

// The manager is made on the first call and shared by every test here, so frames and batches take
// their memory from the same one.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool modified = false, editing = false;
    ImagePtr GetImage() override { return image; }
    bool IsFlowEditing() override { return editing; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// A noisy frame with hot and cool pixels planted on every plane.
std::shared_ptr<CZylImage> Frame(int planes, unsigned seed) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, 24, 16, planes, 1.0, 0.0, 1);
    // A fixed seed makes the pixels repeatable: calling Frame again with the same arguments
    // rebuilds the untouched original, which the tests use as their "before" picture.
    std::mt19937 rng(seed);
    std::normal_distribution<float> value(1000.0f, 20.0f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) image->SetPixelGrayRaw(x, y, value(rng), p);
    // Planted after the noise, which would otherwise overwrite them. With mean 1000 and sigma 20,
    // 9000 lies 400 sigma above and 30 lies 48.5 sigma below, so neither can pass for noise.
    for (int p = 0; p < planes; ++p) {
        image->SetPixelGrayRaw(5, 6, 9000.0f, p);
        image->SetPixelGrayRaw(12, 9, 30.0f, p);
    }
    (void)image->SetLevel(0, 0.0, 10000.0);
    return image;
}

// Sizes are compared first so that the row loop stays inside both images. The comparison is bit
// for bit with no tolerance, and `sizeof(float)` ties it to 32-bit real images.
bool SamePixels(const CZylImage& a, const CZylImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes()) return false;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            if (std::memcmp(a.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr),
                            b.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr), sizeof(float) * a.GetWidth()) != 0)
                return false;
    return true;
}

TEST(BatchNoiseCutRun, EveryImageEqualsTheSingleImageCorrection) {
    for (bool colourDialog : {false, true}) {
        // The batch holds plain pointers to these documents and to the dialog image, so all of
        // them are declared before it and outlive it.
        Doc a, b;
        a.image = Frame(1, 1);
        b.image = Frame(1, 2);
        // The dialog image alone picks the form: with a three-plane one, even the monochrome rows
        // get the plain correction. In the other pass it is a listed image itself, which the run
        // changes in place.
        auto dialogImage = colourDialog ? Frame(3, 3) : a.image;
        BatchNoiseCut batch(Manager());
        batch.Frame().Targets().AddImage(&a);
        batch.Frame().Targets().AddImage(&b);
        batch.SetDialogImage(dialogImage.get());
        // 1 is the manual choice, so the pattern set in m_nCFA is the one used rather than a
        // detected one.
        batch.m_nCFAAuto = 1;
        batch.m_nCFA = 3;  // BGGR
        // Thresholds are percentages: 20 becomes 0.2 and 30 becomes 0.3 in the direct calls below,
        // which take the cool pair before the hot pair. Different values keep the two from being
        // mixed up unnoticed.
        batch.m_dThresholdHot = 20;
        batch.m_dThresholdCool = 30;
        std::vector<std::shared_ptr<CZylImage>> expected;
        for (const auto& source : {a.image, b.image}) {
            // The expected images have to be computed before Run, which overwrites the sources.
            auto e = std::make_shared<CZylImage>(*source, CImage::ProgressPtr{});
            CZylImage copy(*e, CImage::ProgressPtr{});
            if (colourDialog)
                lumivex::LentImage<CImgFilterMisc>(*e)->NoiseCut(1.0, 1, 0.3, 1, 0.2, &copy, nullptr, 0);
            else
                lumivex::LentImage<CImgFilterMisc>(*e)->CFANoiseCut(CFAPattern::BGGR, 1, 0.3, 1, 0.2, &copy, nullptr,
                                                                    0);
            expected.push_back(e);
        }
        EXPECT_EQ(batch.UsesCFA(), !colourDialog);
        ASSERT_TRUE(batch.CheckValue());
        ASSERT_TRUE(batch.Run());
        EXPECT_TRUE(SamePixels(*a.image, *expected[0])) << colourDialog;
        EXPECT_TRUE(SamePixels(*b.image, *expected[1])) << colourDialog;
        // Without this, the comparisons above would also hold if neither path changed a pixel.
        EXPECT_FALSE(SamePixels(*a.image, *Frame(1, 1)));  // something was corrected
        EXPECT_TRUE(a.modified && b.modified);
        EXPECT_EQ(a.updates, 1);
    }
}

// The colour-filter form, chosen by a monochrome dialog image, cannot take
// a colour image: that row stays as it was, unmarked, without a step, and is
// named when the run ends; the monochrome row is corrected.
TEST(BatchNoiseCutRun, ARowTheFormCannotTakeIsLeftUnmarkedAndNamed) {
    Doc mono, colour;
    mono.image = Frame(1, 1);
    colour.image = Frame(3, 2);
    colour.title = "colour.fits";
    BatchNoiseCut batch(Manager());
    batch.Frame().Targets().AddImage(&mono);
    batch.Frame().Targets().AddImage(&colour);
    batch.SetDialogImage(mono.image.get());
    batch.m_nCFAAuto = 1;
    batch.m_nCFA = 1;  // RGGB
    auto expected = std::make_shared<CZylImage>(*mono.image, CImage::ProgressPtr{});
    {
        CZylImage copy(*expected, CImage::ProgressPtr{});
        // The batch's switches and thresholds were left at their defaults, which this call spells
        // out: both corrections on, at 10 percent (0.1).
        lumivex::LentImage<CImgFilterMisc>(*expected)->CFANoiseCut(CFAPattern::RGGB, 1, 0.1, 1, 0.1, &copy, nullptr, 0);
    }
    // Taken before the run, so that the later comparison shows no correction step became the head
    // of this image's history.
    const std::string colourStep = colour.image->HistoryNode()->name();
    ASSERT_TRUE(batch.UsesCFA());
    dcmtest::Prompter prompter;
    // A row that is passed over does not make the run fail; it is reported in a box instead.
    EXPECT_TRUE(batch.Run());
    EXPECT_TRUE(SamePixels(*mono.image, *expected));
    EXPECT_FALSE(SamePixels(*mono.image, *Frame(1, 1)));
    EXPECT_TRUE(mono.modified);
    EXPECT_EQ(mono.image->HistoryNode()->name(), "defective_pixel_correction");
    EXPECT_TRUE(SamePixels(*colour.image, *Frame(3, 2)));
    EXPECT_EQ(colour.image->GetPixelGrayRaw(5, 6, 2), 9000.0f);
    EXPECT_FALSE(colour.modified);
    EXPECT_EQ(colour.updates, 0);
    EXPECT_EQ(colour.image->HistoryNode()->name(), colourStep);
    std::string named = kNotProcessedText;
    // The box lists each passed-over row by its list text and a newline. Comparing the whole
    // vector below also proves that there was one box and that the monochrome row is not in it.
    named.replace(named.find("%s"), 2, batch.Frame().Targets().GetText(1) + "\n");
    EXPECT_NE(batch.Frame().Targets().GetText(1).find("colour.fits"), std::string::npos);
    EXPECT_EQ(prompter.texts, std::vector<std::string>{named});
}

TEST(BatchNoiseCutRun, ChecksBeforeARun) {
    Doc a;
    a.image = Frame(1, 1);
    BatchNoiseCut batch(Manager());
    batch.Frame().Targets().AddImage(&a);
    batch.m_bHot = batch.m_bCool = 0;
    {
        // The block ends this prompter before the next one is made, so each collects only the
        // texts of its own check.
        dcmtest::Prompter prompter;
        EXPECT_FALSE(batch.CheckValue());
        ASSERT_EQ(prompter.texts.size(), 1u);
        EXPECT_EQ(prompter.texts[0], LoadString(IDS_NO_HOT_OR_COOL));
    }
    a.editing = true;
    // A new batch with its switches at their defaults, so that the refusal can come only from the
    // image being edited.
    BatchNoiseCut editing(Manager());
    editing.Frame().Targets().AddImage(&a);
    dcmtest::Prompter prompter;
    EXPECT_FALSE(editing.CheckValue());
    ASSERT_EQ(prompter.texts.size(), 1u);
    // `rfind` with position 0 is a prefix test: only the opening sentence is fixed, not what
    // follows it.
    EXPECT_EQ(prompter.texts[0].rfind("画像リストに履歴編集中の画像が存在します。", 0), 0u);
}

TEST(BatchNoiseCutModel, ComboSortedAndMatchedByTextThresholdsClamped) {
    BatchNoiseCut batch(Manager());
    auto mono = Frame(1, 1);
    auto honeycomb = Frame(1, 2);
    honeycomb->SetHoneyCombImage(true);
    batch.SetDialogImage(honeycomb.get());
    batch.m_nCFA = 12;
    const auto all = batch.ComboTexts();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Sorting by text means a combo index is not a pattern number, so the index is looked up. With
    // -1 the lookup goes by the current m_nCFA, here 12, and leaves it unchanged.
    EXPECT_EQ(all[batch.CFAToComboIndex(all, -1)], "ハニカム(RGBG)");
    EXPECT_EQ(batch.m_nCFA, 12);

    batch.SetDialogImage(mono.get());
    const auto bayer = batch.ComboTexts();
    EXPECT_EQ(bayer,
              (std::vector<std::string>{"ベイヤー(BGGR)", "ベイヤー(GBRG)", "ベイヤー(GRBG)", "ベイヤー(RGGB)"}));
    EXPECT_EQ(batch.m_nCFA, 1);  // a honeycomb pattern falls back to RGGB
    // In the sorted list RGGB (1) comes last, at index 3, and GBRG (4) is at index 1.
    EXPECT_EQ(batch.CFAToComboIndex(bayer, -1), 3);
    batch.m_nCFA = 4;
    EXPECT_EQ(batch.CFAToComboIndex(bayer, -1), 1);
    EXPECT_TRUE(batch.GetCFA("ベイヤー(GRBG)"));
    EXPECT_EQ(batch.m_nCFA, 2);
    // An unknown text is refused and the earlier choice, 2, stays.
    EXPECT_FALSE(batch.GetCFA("ベイヤー(XXXX)"));
    EXPECT_EQ(batch.m_nCFA, 2);

    // A threshold may go up to 200 but the slider ends at 100, so 150 is a valid threshold shown
    // at the slider's end. Fractions are cut off, not rounded: 42.9 gives 42.
    EXPECT_EQ(BatchNoiseCut::ClampThreshold(250), 200.0);
    EXPECT_EQ(BatchNoiseCut::ClampThreshold(-3), 0.0);
    EXPECT_EQ(BatchNoiseCut::SliderPosition(150), 100);
    EXPECT_EQ(BatchNoiseCut::SliderPosition(42.9), 42);
    // Zero steps up and a positive value steps down, by 1; the result never passes the upper limit
    // of 200.
    EXPECT_EQ(BatchNoiseCut::Spin(10, 0), 11.0);
    EXPECT_EQ(BatchNoiseCut::Spin(10, 1), 9.0);
    EXPECT_EQ(BatchNoiseCut::Spin(200, -1), 200.0);

    // A mono image without a detectable pattern forces the manual choice; a
    // colour dialog image disables the whole group.
    batch.m_bCFA = 1;
    // Starts from the automatic choice to show that UpdateFilter changes the member itself,
    // besides returning which controls are enabled.
    batch.m_nCFAAuto = 0;
    auto e = batch.UpdateFilter();
    EXPECT_TRUE(e.option && !e.automatic && e.manual && e.pattern);
    EXPECT_EQ(batch.m_nCFAAuto, 1);
    auto colour = Frame(3, 4);
    batch.SetDialogImage(colour.get());
    e = batch.UpdateFilter();
    EXPECT_FALSE(e.option || e.automatic || e.manual || e.pattern);
    // m_bCFA is still 1 here: a colour dialog image overrides the option.
    EXPECT_FALSE(batch.UsesCFA());
}

}  // namespace
