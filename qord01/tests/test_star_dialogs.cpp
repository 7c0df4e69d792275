// The models of the nebula smoothing, non-local-means, star removal,
// guide-error, star sharpening and star enhance dialogs: their lines and
// readable texts against Python's % formatting and str.replace, the
// readers of lines and history steps, the slider maps and spin rules, the
// calls they make (through recording layers), replays against the
// operations called directly, and the stars-only document through a fake
// document factory.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/GuideErrorModel.h"
#include "qord01/NebulaSmoothModel.h"
#include "qord01/NlMeansModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/StarEnhanceModel.h"
#include "qord01/StarRemovalModel.h"
#include "qord01/StarSharpModel.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace {

using lumivex::ImageParameters;
using lumivex::ImageParameterValue;
using namespace lumivex::dlg;

// Sends the test's rows to the Python script and returns the rows it writes back, without their
// line ends. A failing child is recorded but does not stop the test, so the list may be short or
// empty. Callers must check its size before they index it.
std::vector<std::string> RunOracle(const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir("star-dialogs-oracle");
    {
        // The inner scope closes the stream, so the whole input is on disk before the child opens
        // the file.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    // LUMIVEX_SOURCE_DIR is joined to the script path by literal concatenation, so it must be
    // defined as a string literal, not as a variable.
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/star_dialogs_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Builds a second image through the copy constructor with an empty progress pointer. The tests use
// these copies as the untouched source and as the picture from before a run.
std::shared_ptr<CZylImage> Copy(const CZylImage& image) {
    return std::make_shared<CZylImage>(image, CZylImage::ProgressPtr{});
}

// Compares exactly, without a tolerance, so both sides must have gone through the same arithmetic.
// ASSERT inside a helper leaves just the helper: the calling test goes on after a mismatch. The
// loops take their bounds from the first image, and the plane count is the one dimension checked
// beforehand.
void ExpectSamePixels(const CZylImage& a, const CZylImage& b) {
    ASSERT_EQ(a.GetPlanes(), b.GetPlanes());
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                ASSERT_EQ(a.GetPixel(x, y, p), b.GetPixel(x, y, p)) << x << ',' << y << ',' << p;
}

// Counts the history lines that contain the name anywhere. A step whose name or parameters include
// this text as a substring counts too, so pass a name that no other step in the image's history
// contains.
int Steps(const CZylImage& image, const char* name) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) n += l.find(name) != std::string::npos;
    return n;
}

// Runs one line through its replay row on the image.
int Replay(const char* command, const std::shared_ptr<CZylImage>& image, std::string params,
           CLumivexDocInterface* doc = nullptr) {
    // The row is looked up by the command word, so the params given here start after that word. A
    // missing row gives -1 in place of a null dereference, since EXPECT does not stop the
    // function.
    const auto* row = FindReplayDialog(command);
    EXPECT_NE(row, nullptr) << command;
    if (!row) return -1;
    auto host = row->make();
    // The host gets the image to work on and a separate empty image. The document stays null
    // unless the test passes one, and only the stars-only document test does.
    host->Set(doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // Here -1 means that the replay never started. A 0 therefore comes from ScriptProc itself,
    // which the failing-factory test relies on.
    if (host->PreScriptProc() != 1) return -1;
    // The result is held until AfterScriptProc has run, so the closing step also happens when the
    // line was refused.
    const int result = host->ScriptProc(params);
    (void)host->AfterScriptProc();
    return result;
}

// A star field: a smooth background with a few bright discs.
std::shared_ptr<CZylImage> StarField(int planes, bool stars = true) {
    const int w = 40, h = 32;
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The ramp plus a repeating 0, 3, 6 or 9 gives the background some texture; p * 5
                // shifts that pattern by one place per plane, so the planes differ. The highest
                // background value is 40 + 19.5 + 9.3 + 9 = 77.8, far below the 250 of the discs.
                float s = 40.f + 0.5f * float(x) + 0.3f * float(y) + 3.f * float((x * 7 + y * 13 + p * 5) % 4);
                if (stars)
                    for (auto [cx, cy] : {std::pair{10, 9}, std::pair{28, 20}, std::pair{18, 26}})
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 4) s = 250.f;
                // Values are appended plane by plane, then row by row, so the loop order is the
                // memory order handed to MakeImage.
                v.push_back(s);
            }
    return helpertest::MakeImage(w, h, planes, v);
}

// --- Texts against the Python model ---

TEST(StarDialogTexts, LinesAndReadableTextsMatchPython) {
    // The values set here must agree by hand with the argument lists in the rows below. Fields
    // left alone show up there with their defaults, such as the 95 and 2 of the star removal row.
    GuideErrorModel g;
    g.size = 1, g.angle = -12.5, g.mul = 0.3, g.strength = 1;
    NlMeansModel n;
    n.strength = 2, n.threshold = 50, n.radius = 3;
    StarRemovalModel s;
    s.edgeDetection = 40, s.inpaintRadius = 6.5, s.createStars = 1, s.method = 1;
    NebulaSmoothModel neb;
    // Record 0 holds the RGB values and records 1 to 3 the red, green and blue ones. The fields
    // run radius, threshold, mask, while the script line writes radius, mask, threshold, so a
    // swapped pair would show.
    neb.values.records = {NebulaRecord{1.5, 2, 0}, {2, 5, 0}, {3, 6, 2}, {4, 7, 3}};
    StarSharpModel ss;
    // The order here is star size, radius, threshold, but the line writes StarSize, Threshold,
    // Radius. Record 0 therefore reads back as 0.55, 12, 3.5.
    ss.values.records = {StarSharpRecord{0.55, 3.5, 12}, {0.2, 1, 1}, {0.3, 2, 3}, {0.4, 5, 40}};
    ss.keepCore = 0;
    StarEnhanceModel se;
    se.values.records = {StarEnhanceRecord{1.2, 0.7, 33}, {1, 2, 3}, {0.5, 1.5, 20}, {3, 5, 100}};
    struct Row {
        std::string got, format, args, dialog;
    };
    // The rows cover the choice between the three-value and one-value forms. A colour image with a
    // channel of 1 to 3 writes records 1 to 3, whichever of them is selected; channel 0 or a grey
    // image writes record 0 alone, even with channel 2 or 3 still selected.
    const std::vector<Row> rows = {
        {g.ScriptLine(), "GuideErrorCanceller Size=%g Angle=%g Mul=%g Strength=%g ", "[1, -12.5, 0.3, 1]",
         "GuideErrorCanceller"},
        {n.ScriptLine(), "keep:NlMeansDenoise H=%g BrightnessThreshold=%g BrightnessBlurRadius=%g ", "[2, 50, 3]",
         "NlMeansDenoise"},
        {s.ScriptLine(),
         "StarRemoval EdgeDetection=%d BrightnessThreshold=%d MaskSize=%d InpaintRadius=%g CreateStars=%s "
         "CreateStarsMethod=%d ",
         "[40, 95, 2, 6.5, 'TRUE', 1]", "StarRemoval"},
        {neb.ScriptLine(true, 2), "NebulaSmooth Radius=%g,%g,%g Mask=%s,%s,%s Threshold=%g,%g,%g ",
         "[2, 3, 4, 'None', 'Medium', 'Large', 5, 6, 7]", "NebulaSmooth"},
        {neb.ScriptLine(false, 2), "NebulaSmooth Radius=%g Mask=%s Threshold=%g ", "[1.5, 'None', 2]", "NebulaSmooth"},
        {ss.ScriptLine(true, 1), "StarSharp StarSize=%g,%g,%g Threshold=%g,%g,%g Radius=%g,%g,%g KeepStarCore=%s ",
         "[0.2, 0.3, 0.4, 1, 3, 40, 1, 2, 5, 'False']", "StarSharp"},
        {ss.ScriptLine(true, 0), "StarSharp StarSize=%g Threshold=%g Radius=%g KeepStarCore=%s ",
         "[0.55, 12, 3.5, 'False']", "StarSharp"},
        {se.ScriptLine(true, 3), "StarEnhance Value=%g,%g,%g Range=%g,%g,%g Threshold=%g,%g,%g ",
         "[1, 0.5, 3, 2, 1.5, 5, 3, 20, 100]", "StarEnhance"},
        {se.ScriptLine(false, 3), "StarEnhance Value=%g Range=%g Threshold=%g ", "[1.2, 0.7, 33]", "StarEnhance"},
    };
    std::string input;
    // Fields are split by tabs and rows by line ends, so no format, argument list or script line
    // may contain either. All the line requests go first and all the text requests after them.
    for (const Row& r : rows) input += "line\t" + r.format + "\t" + r.args + "\n";
    for (const Row& r : rows) input += "text\t" + r.dialog + "\t" + r.got + "\n";
    const auto expected = RunOracle(input);
    // Must stop the test on a mismatch, because the loop below indexes up to twice the row count.
    ASSERT_EQ(expected.size(), rows.size() * 2);
    // Picks the static reader by dialog name. An unknown name falls through to the star enhance
    // reader, so a new dialog needs its own branch here.
    auto readable = [](const Row& r) {
        if (r.dialog == "GuideErrorCanceller") return GuideErrorModel::ScriptToCmd(r.got);
        if (r.dialog == "NlMeansDenoise") return NlMeansModel::ScriptToCmd(r.got);
        if (r.dialog == "StarRemoval") return StarRemovalModel::ScriptToCmd(r.got);
        if (r.dialog == "NebulaSmooth") return NebulaSmoothModel::ScriptToCmd(r.got);
        if (r.dialog == "StarSharp") return StarSharpModel::ScriptToCmd(r.got);
        return StarEnhanceModel::ScriptToCmd(r.got);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].got, expected[i]) << i;
        // The answers keep the order of the requests: with nine rows, the text for row 3 is answer
        // 9 + 3 = 12.
        EXPECT_EQ(readable(rows[i]), expected[rows.size() + i]) << i;
    }
    // The Parts' own example of the non-local-means text, trailing blank kept.
    EXPECT_EQ(NlMeansModel::ScriptToCmd("NlMeansDenoise H=2 BrightnessThreshold=50 BrightnessBlurRadius=3 "),
              "ノンローカル平均ノイズ低減 強さ=2 明るさのしきい値=50 しきい値のぼかし半径=3 ");
}

// --- Script readers ---

TEST(StarDialogReaders, LinesReadBackAsTheirRulesSay) {
    NebulaSmoothModel colour;
    // The return value becomes the channel selection: 1 when the lists were read as per-channel
    // values, 0 when they went into the RGB record.
    EXPECT_EQ(colour.SetScriptParam(" Radius=2,3,4 Mask=None,Medium,Large Threshold=5,6,7", true), 1);
    EXPECT_EQ(colour.values.records[1], (NebulaRecord{2, 5, 0}));
    EXPECT_EQ(colour.values.records[2], (NebulaRecord{3, 6, 2}));
    EXPECT_EQ(colour.values.records[3], (NebulaRecord{4, 7, 3}));
    NebulaSmoothModel grey;
    EXPECT_EQ(grey.SetScriptParam(" Radius=2,3,4 Mask=None,Medium,Large Threshold=5,6,7", false), 0);
    // A grey image takes the first radius and the first threshold from the lists, but the mask
    // comes out as 1 (Small), not as the None that starts its list.
    EXPECT_EQ(grey.values.records[0], (NebulaRecord{2, 5, 1}));
    // Short lists leave the missing entries empty: 0.1, small, 0.
    NebulaSmoothModel shortList;
    (void)shortList.SetScriptParam(" Radius=9,0.05 Mask=large Threshold=150,", true);
    // Radius 9 is held to 5 and threshold 150 to 100. The mask name is matched by case: "large" is
    // not "Large" and falls back to 1, the small mask.
    EXPECT_EQ(shortList.values.records[1], (NebulaRecord{5, 100, 1}));
    EXPECT_EQ(shortList.values.records[2], (NebulaRecord{0.1, 0, 1}));
    EXPECT_EQ(shortList.values.records[3], (NebulaRecord{0.1, 0, 1}));

    StarSharpModel ss;
    EXPECT_EQ(ss.SetScriptParam(" StarSize=2 Threshold=60", false), 0);
    // Size 2 is held to 1.0 and threshold 60 to 40, while the absent radius reads as its lowest
    // value, 1.
    EXPECT_EQ(ss.values.records[0], (StarSharpRecord{1.0, 1, 40}));
    EXPECT_EQ(ss.keepCore, 1);  // absent keeps the cores
    // Just the word false, in either case shown, turns the cores off; another word such as "no"
    // keeps them. The comma operator in the check below runs the reader first and then looks at
    // the field it set.
    for (const auto& [text, core] : std::vector<std::pair<const char*, int>>{{" KeepStarCore=false", 0},
                                                                             {" KeepStarCore=FALSE", 0},
                                                                             {" KeepStarCore=no", 1},
                                                                             {" KeepStarCore=True", 1}})
        EXPECT_EQ((ss.SetScriptParam(text, false), ss.keepCore), core) << text;
    EXPECT_EQ(ss.SetScriptParam(" StarSize=0.5,0.6 Radius=3,4,5,6", true), 1);
    EXPECT_EQ(ss.values.records[1], (StarSharpRecord{0.5, 3, 0}));
    // The third size is missing and becomes 0.1, the third radius is 5, and the fourth radius, 6,
    // is ignored. The absent threshold list gives 0 for each channel.
    EXPECT_EQ(ss.values.records[3], (StarSharpRecord{0.1, 5, 0}));

    StarEnhanceModel se;
    // A colour image with single values still fills the RGB record and returns 0: the form of the
    // line decides, not the image alone. Value 4 is held to 3, range 7 to 5, and the absent
    // threshold reads as 1.
    EXPECT_EQ(se.SetScriptParam(" Value=4 Range=7", true), 0);
    EXPECT_EQ(se.values.records[0], (StarEnhanceRecord{3, 5, 1}));

    StarRemovalModel sr;
    sr.SetScriptParam(" EdgeDetection=40 CreateStars=true");
    EXPECT_EQ(sr.edgeDetection, 40);
    EXPECT_EQ(sr.brightnessThreshold, 95);
    EXPECT_EQ(sr.maskSize, 2);
    EXPECT_EQ(sr.inpaintRadius, 6);
    EXPECT_EQ(sr.method, 0);
    EXPECT_EQ(sr.createStars, 1);
    sr.SetScriptParam(" MaskSize=0 InpaintRadius=-3");  // unclamped here, held at the run
    EXPECT_EQ(sr.maskSize, 0);
    EXPECT_EQ(sr.inpaintRadius, -3);

    GuideErrorModel g;
    g.SetScriptParam(" Size=3");
    EXPECT_EQ(g.size, 3);
    // Absent keys take the reader's own defaults here, which differ from a fresh model's: Strength
    // reads as 2 and Mul as 0, where the constructor gives 1 for both. Changing either set would
    // alter how short lines replay.
    EXPECT_EQ(g.angle, 0);
    EXPECT_EQ(g.mul, 0);
    EXPECT_EQ(g.strength, 2);
    g.SetScriptParam(" Size=30 Angle=-400 Mul=7 Strength=0.5");
    EXPECT_EQ(g.size, 20);
    EXPECT_EQ(g.angle, -180);
    EXPECT_EQ(g.mul, 7);
    EXPECT_EQ(g.strength, 0.5);

    // A missing key keeps the stored setting, not the constructor's.
    (void)lumivex::CRegistry::RemoveRegKey(NlMeansModel::kSection);
    NlMeansModel stored;
    stored.threshold = 40, stored.radius = 7;
    // An argument of 1 writes the settings and 0 reads them. The section is removed first, so
    // nothing left by an earlier test can satisfy the checks below.
    stored.UpdateRegistry(1);
    NlMeansModel n;
    n.SetScriptParam(" H=2");
    EXPECT_EQ(n.strength, 2);
    EXPECT_EQ(n.threshold, 40);
    EXPECT_EQ(n.radius, 7);
}

TEST(StarDialogReaders, HistoryStepsReadBackOrLeaveTheStoredValues) {
    // The mask checks below depend on this enum being known by name. Stopping here points at the
    // registration and not at the reader.
    ASSERT_TRUE(ImageParameterValue::from_enum_name("MaskSize.MEDIUM").is_enum()) << "MaskSize is registered";
    NebulaSmoothModel made;
    made.values.channel = 2;
    made.values.records = {NebulaRecord{1, 1, 1}, {2, 5, 0}, {3, 6, 2}, {4, 7, 3}};
    NebulaSmoothModel back;
    back.SetImageParameters(made.HistoryParameters());
    // The step stores three values per parameter but not which channel was selected, so any
    // per-channel step comes back as channel 1, here from 2.
    EXPECT_EQ(back.values.channel, 1);
    EXPECT_EQ(back.values.records[1], made.values.records[1]);
    EXPECT_EQ(back.values.records[3], made.values.records[3]);
    made.values.channel = 0;
    back.SetImageParameters(made.HistoryParameters());
    // With channel 0 the step holds single values, which select the RGB record again.
    EXPECT_EQ(back.values.channel, 0);
    EXPECT_EQ(back.values.records[0], made.values.records[0]);

    // Starts with channel 2, which no step can restore, so both a switch to 0 and a switch to 1
    // would be noticed, as would a half-written record.
    auto unchanged = [](const ImageParameters& p) {
        NebulaSmoothModel m;
        m.values.channel = 2;
        m.SetImageParameters(p);
        return m.values.channel == 2 && m.values.records[0] == NebulaRecord{} && m.values.records[1] == NebulaRecord{};
    };
    ImageParameters shortArrays;
    // Two entries are neither a single value nor one per channel. The step must be refused as a
    // whole, not applied to the first two channels.
    shortArrays.set("radius", std::vector<double>{2, 3});
    shortArrays.set("mask_size", ImageParameterValue::from_enum_names("[MaskSize.NONE, MaskSize.SMALL]"));
    shortArrays.set("threshold", std::vector<double>{5, 6});
    EXPECT_TRUE(unchanged(shortArrays));
    ImageParameters noMask;
    noMask.set("radius", 2.0);
    noMask.set("threshold", 5.0);
    EXPECT_TRUE(unchanged(noMask));
    // Radius and threshold are valid here, and the mask is an enum but of another type. The type
    // has to be checked before its number is used as a mask size.
    ImageParameters otherEnum = noMask;
    otherEnum.set("mask_size", ResolutionUnit::PERCENT);
    EXPECT_TRUE(unchanged(otherEnum));

    StarEnhanceModel se;
    ImageParameters two;
    two.set("radius", std::vector<double>{1, 2});
    two.set("weight", std::vector<double>{1, 2});
    two.set("threshold", std::vector<double>{1, 2});
    se.SetImageParameters(two);
    EXPECT_EQ(se.values.records[1], StarEnhanceRecord{});
    ImageParameters single;
    single.set("radius", 2.5);
    single.set("weight", 4.5);
    single.set("threshold", 70.0);
    se.values.channel = 3;
    se.SetImageParameters(single);
    EXPECT_EQ(se.values.channel, 0);
    // The weight goes to the magnification and the radius to the blur, so 4.5 comes first. A
    // history step keeps its 4.5, while the script reader above holds a value of 4 to 3.
    EXPECT_EQ(se.values.records[0], (StarEnhanceRecord{4.5, 2.5, 70}));  // unclamped

    StarSharpModel ss;
    ss.values.channel = 1;
    ss.values.records[1] = {0.4, 3, 9};
    ss.keepCore = 0;
    StarSharpModel ssBack;
    ssBack.SetImageParameters(ss.HistoryParameters());
    EXPECT_EQ(ssBack.values.records[1], ss.values.records[1]);
    EXPECT_EQ(ssBack.keepCore, 0);

    GuideErrorModel g;
    ImageParameters angle;
    angle.set("angle", 33.0);
    g.SetImageParameters(angle);
    EXPECT_EQ(g.angle, 33);
    // Unlike a script line, a history step with missing keys leaves the model's present values
    // alone, here the constructor's 1.
    EXPECT_EQ(g.size, 1);
    EXPECT_EQ(g.mul, 1);
    EXPECT_EQ(g.strength, 1);
}

// --- Control rules ---

TEST(StarDialogRules, SlidersSpinsAndSettings) {
    // Star sharpening: the Parts' example values.
    EXPECT_EQ(StarSharpModel::SizePos(0.55), 9);
    EXPECT_DOUBLE_EQ(StarSharpModel::SizeFromPos(9), 0.55);
    EXPECT_EQ(StarSharpModel::RadiusFromPos(5), 3.5);
    // The probes sit on both sides of the breaks at 4, 5.5 and 10. Each break belongs to the range
    // above it: 3.9 gives 10 and 4 gives 5.
    for (const auto& [r, amount] : std::vector<std::pair<double, int>>{
             {3.9, 10}, {4, 5}, {5.4, 5}, {5.5, 3}, {7, 2}, {8, 2}, {9.9, 2}, {10, 1}, {20, 1}})
        EXPECT_EQ(StarSharpModel::PreviewAmount(r), amount) << r;
    // The third argument is the element count of the full disc, and one is taken off it. Size 0.1
    // maps to 0, size 1.0 to range × 28, and a range of 5 is held at 28 so the result never passes
    // the last element.
    EXPECT_DOUBLE_EQ(StarSharpModel::ElementCount(1.0, 0.6, 29), 0.6 * 28);
    EXPECT_EQ(StarSharpModel::ElementCount(0.1, 0.6, 29), 0);
    EXPECT_EQ(StarSharpModel::ElementCount(1.0, 5.0, 29), 28);
    StarSharpModel ss;
    ss.Current().radius = 19.8;
    ss.SpinRadius(-1);
    EXPECT_EQ(ss.Current().radius, 20);
    ss.TypeThreshold(60);
    // A typed threshold is stored as it is, even above 40. The range is applied at the next spin,
    // so 60 drops straight to 40 when spun by one.
    EXPECT_EQ(ss.Current().threshold, 60);
    ss.SpinThreshold(1);
    EXPECT_EQ(ss.Current().threshold, 40);

    // Star enhance.
    StarEnhanceModel se;
    se.Current().mag = 2.95;
    // A delta of 0 counts as an upward spin: 2.95 rises and is held at 3. The threshold spin of
    // the non-local-means model does the same from 99.95.
    se.SpinMag(0);
    EXPECT_EQ(se.Current().mag, 3);
    se.TypeMag(4.5);
    // Typing may go beyond the spin's limit of 3 for the magnification, while a typed blur is held
    // to 5.
    EXPECT_EQ(se.Current().mag, 4.5);
    EXPECT_EQ(StarEnhanceModel::MagPos(4.5), 45);
    se.TypeBlur(7);
    EXPECT_EQ(se.Current().blur, 5);

    // Nebula smoothing.
    NebulaSmoothModel neb;
    neb.Slide(true, 1);
    EXPECT_DOUBLE_EQ(neb.Current().radius, 0.1);
    neb.Slide(true, 50);
    EXPECT_EQ(neb.Current().radius, 5.0);
    neb.TypeRadius(0.05);
    EXPECT_EQ(neb.Current().radius, 0.1);
    EXPECT_EQ(NebulaSmoothModel::MaskFactor(2), 1.5);
    // An unknown mask number gives factor 0 but the name "Small", so the number passed to the
    // filter and the word in the text do not agree for it.
    EXPECT_EQ(NebulaSmoothModel::MaskFactor(7), 0);
    EXPECT_STREQ(NebulaSmoothModel::MaskName(7), "Small");

    // Non-local means: the strength slider's left end is the range's.
    NlMeansModel n;
    n.Slide(NlMeansModel::kStrength, 0);
    EXPECT_EQ(n.strength, 0.1);
    n.Slide(NlMeansModel::kThreshold, 0);
    EXPECT_EQ(n.threshold, 0);
    n.threshold = 99.95;
    n.Spin(NlMeansModel::kThreshold, 0);
    EXPECT_EQ(n.threshold, 100);
    EXPECT_FALSE(n.OverlayEnabled());

    // Guide error: -delta × step, the delta's magnitude counting.
    GuideErrorModel g;
    EXPECT_EQ(GuideErrorModel::SliderPos(GuideErrorModel::kSize, g.size), 1);
    EXPECT_EQ(GuideErrorModel::SliderPos(GuideErrorModel::kAngle, g.angle), 180);
    EXPECT_EQ(GuideErrorModel::SliderPos(GuideErrorModel::kStrength, g.strength), 100);
    EXPECT_EQ(GuideErrorModel::SliderPos(GuideErrorModel::kMul, g.mul), 100);
    g.Spin(GuideErrorModel::kSize, -2);
    // 1 - (-2) × 0.1 = 1.2, while the angle moves a whole degree per notch: 0 - 3 × 1 = -3.
    EXPECT_DOUBLE_EQ(g.size, 1.2);
    g.Spin(GuideErrorModel::kAngle, 3);
    EXPECT_EQ(g.angle, -3);
    g.size = 25, g.angle = -200;
    g.Clamp();
    EXPECT_EQ(g.size, 20);
    EXPECT_EQ(g.angle, -180);
    g.Slide(GuideErrorModel::kAngle, 0);
    EXPECT_EQ(g.angle, -180);

    // Star removal: reset keeps the flags and the method.
    StarRemovalModel sr;
    sr.edgeDetection = 1, sr.maskSize = 9, sr.createStars = 1, sr.method = 1, sr.showMask = 1;
    sr.Reset();
    EXPECT_EQ(sr.edgeDetection, 35);
    EXPECT_EQ(sr.maskSize, 2);
    // Each of the three was set to 1 before the reset, so the sum of 3 shows that all of them
    // survived.
    EXPECT_EQ(sr.createStars + sr.method + sr.showMask, 3);

    // Settings round trips under their own names.
    (void)lumivex::CRegistry::RemoveRegKey(StarSharpModel::kSection);
    StarSharpModel saved;
    saved.values.records[2] = {0.7, 4, 8};
    saved.keepCore = 0;
    saved.UpdateRegistry(1);
    double n2 = 0;
    // Reads the value straight from the registry under its literal name, so renaming the key fails
    // here even if the model could still read back what it wrote. The default of 0.0 cannot pass
    // for 0.7. Record 2 belongs to the G suffix and record 3 to B.
    lumivex::CRegistry::UpdateReg(StarSharpModel::kSection, "N_G", 0.0, n2, 0);
    EXPECT_EQ(n2, 0.7);
    StarSharpModel loaded;
    loaded.UpdateRegistry(0);
    EXPECT_EQ(loaded.values.records[2], saved.values.records[2]);
    EXPECT_EQ(loaded.keepCore, 0);
    EXPECT_EQ(loaded.rangeN, 0.6);
    (void)lumivex::CRegistry::RemoveRegKey(NebulaSmoothModel::kSection);
    NebulaSmoothModel nebSaved;
    nebSaved.values.records[3] = {2.5, 9, 3};
    nebSaved.UpdateRegistry(1);
    int maskB = 0;
    lumivex::CRegistry::UpdateReg(NebulaSmoothModel::kSection, "Mask_B", 0, maskB, lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(maskB, 3);
}

// The threshold spin of the star enhance dialog with its modifiers.
class ModifierEnhanceHost : public StarEnhanceHost {
public:
    unsigned mods = 0;
    // Replaces the keyboard query, so the spin can be tested without keys being held down.
    unsigned KeyModifiers() const override { return mods; }
};

TEST(StarDialogRules, StarEnhanceThresholdSpinTakesItsModifiers) {
    struct Case {
        unsigned mods;
        double start;
        int delta;
        double expected;
    };
    const unsigned ctrl = lumivex::ImageDialogCore::kModCtrl, shift = lumivex::ImageDialogCore::kModShift;
    // Without a modifier the step is 1, with Shift 10 and with Ctrl 0.1; Ctrl wins when both are
    // held. A negative delta raises the value. The last two cases hold it at the ends: 95 + 10
    // becomes 100 and 5 - 10 becomes 0.
    for (const Case& c : std::vector<Case>{{0, 50, -1, 51},
                                           {shift, 50, -1, 60},
                                           {ctrl, 50, 1, 49.9},
                                           {ctrl | shift, 50, -1, 50.1},
                                           {shift, 95, -1, 100},
                                           {shift, 5, 1, 0}}) {
        // A fresh host per case keeps one case's threshold and modifiers out of the next.
        ModifierEnhanceHost host;
        host.mods = c.mods;
        host.Model().Current().threshold = c.start;
        host.SpinThreshold(c.delta);
        EXPECT_DOUBLE_EQ(host.Model().Current().threshold, c.expected) << c.mods << ' ' << c.start;
    }
}

// --- Calls through recording layers ---

struct Recorder : NebulaSmoothCalls, StarSharpCalls, StarEnhanceCalls, GuideErrorCalls, NlMeansCalls {
    // One entry per call, in the order of the calls. Operations with fewer than nine numbers leave
    // the rest at zero, and the slot order differs by operation, so a check must use the layout of
    // the method it tests.
    std::vector<std::array<double, 9>> arrays;
    std::vector<int> flags;
    void NebularSmootherFilter(CZylImage&, const double r[3], const double t[3], const double m[3], int show,
                               CZylImage*, const CRect*, int) override {
        arrays.push_back({r[0], r[1], r[2], t[0], t[1], t[2], m[0], m[1], m[2]});
        flags.push_back(show);
    }
    // A simple count that is easy to follow by hand: radius 2 gives 20 elements and radius 3.5
    // gives 35.
    int ElementCount(double radius) override { return int(radius * 10); }
    void StarSharpFilter(CZylImage&, const double r[3], const double n[3], const double t[3], int core, CZylImage*,
                         lumivex::ImageProcExecuteContext*, int) override {
        arrays.push_back({r[0], r[1], r[2], n[0], n[1], n[2], t[0], t[1], t[2]});
        flags.push_back(core);
    }
    void StarEnhanceFilter2(CZylImage&, const double b[3], const double m[3], const double t[3], int show, CZylImage*,
                            lumivex::ImageProcExecuteContext*, int) override {
        arrays.push_back({b[0], b[1], b[2], m[0], m[1], m[2], t[0], t[1], t[2]});
        flags.push_back(show);
    }
    void GuideErrorCanceller(CZylImage&, double size, double angle, double brighter, double strength, CZylImage*,
                             lumivex::ImageProcExecuteContext*, int) override {
        // Adds no entry to the flags, so flags and arrays do not line up by index once this has
        // been called.
        arrays.push_back({size, angle, brighter, strength});
    }
    void NlMeansDenoise(CZylImage&, double s, double t, double r, int show, int overlay, CZylImage*, const CRect*,
                        int) override {
        arrays.push_back({s, t, r});
        // Packs both switches into one number: 11 is mask and overlay, 1 is the overlay alone.
        flags.push_back(show * 10 + overlay);
    }
};

TEST(StarDialogCalls, OperationsReceiveTheirArraysAndMaskFlags) {
    auto image = StarField(3);
    auto source = Copy(*image);
    Recorder rec;

    NebulaSmoothModel neb;
    neb.values.records = {NebulaRecord{7, 50, 2}, {2, 5, 0}, {0.01, 6, 3}, {4, 7, 9}};
    neb.showMask = 1;
    neb.values.channel = 2;  // per channel: the three colour records
    ASSERT_EQ(neb.Apply(*image, source.get(), nullptr, 0, rec), 1);
    neb.values.channel = 0;  // RGB: the RGB record three times, and no mask at OK
    ASSERT_EQ(neb.Apply(*image, source.get(), nullptr, 1, rec), 1);
    // Order is radii, thresholds, mask factors. Radius 0.01 is held to 0.1, thresholds go from
    // percent to fractions, and masks 0, 3 and 9 become factors 0, 2 and 0, since 9 is unknown.
    EXPECT_EQ(rec.arrays[0], (std::array<double, 9>{2, 0.1, 4, 0.05, 0.06, 0.07, 0, 2, 0}));
    EXPECT_EQ(rec.arrays[1], (std::array<double, 9>{5, 5, 5, 0.5, 0.5, 0.5, 1.5, 1.5, 1.5}));
    EXPECT_EQ(rec.flags, (std::vector<int>{1, 0}));
    EXPECT_EQ(image->HistoryNode()->name(), "nebula_smoothing");
    const auto params = image->HistoryNode()->params();
    // The step records the held radius of 5, not the 7 in the record, so replaying it gives what
    // the filter received.
    EXPECT_EQ(params.get("radius").get_float64(), 5.0);
    EXPECT_EQ(params.get("mask_size").get_enum<MaskSize>(), MaskSize::MEDIUM);

    rec.arrays.clear(), rec.flags.clear();
    auto grey = StarField(1);
    StarSharpModel ss;
    ss.values.channel = 3;  // R, G or B selects the per-channel form even on a grey image
    ss.values.records = {StarSharpRecord{0.2, 1, 1}, {1.0, 2, 10}, {0.1, 30, 0}, {0.55, 3.5, 60}};
    ASSERT_EQ(ss.Apply(*grey, Copy(*grey).get(), nullptr, 1, rec), 1);
    EXPECT_DOUBLE_EQ(rec.arrays[0][3], 0.6 * 19);  // nmax 20 from the stand-in
    EXPECT_EQ(rec.arrays[0][4], 0);
    // Slots 3 to 5 are the element numbers. Size 0.55 lies halfway from 0.1 to 1.0, and radius 3.5
    // gives 35 elements, so the result is 0.5 × 0.6 × 34 = 10.2.
    EXPECT_DOUBLE_EQ(rec.arrays[0][5], (0.55 - 0.1) / 0.9 * 0.6 * 34);
    EXPECT_EQ(rec.arrays[0][1], 20);   // radius held to 20
    EXPECT_EQ(rec.arrays[0][8], 0.6);  // a typed 60 reaches the filter as 0.6
    EXPECT_EQ(Steps(*grey, "star_sharp"), 1);
    EXPECT_TRUE(grey->HistoryNode()->params().get("radius").is_float64_array());

    rec.arrays.clear(), rec.flags.clear();
    StarEnhanceModel se;
    se.values.records[0] = {4.5, 7, 20};
    se.showMask = 1;
    ASSERT_EQ(se.Apply(*image, source.get(), nullptr, 0, rec), 1);
    ASSERT_EQ(se.Apply(*image, source.get(), nullptr, 1, rec), 1);
    // Blur 7 is held to 5, but the typed magnification 4.5 passes unheld. The RGB record is
    // repeated for all three channels, with its threshold of 20 percent as 0.2.
    EXPECT_EQ(rec.arrays[0], (std::array<double, 9>{5, 5, 5, 4.5, 4.5, 4.5, 0.2, 0.2, 0.2}));
    EXPECT_EQ(rec.flags, (std::vector<int>{1, 0}));

    rec.arrays.clear(), rec.flags.clear();
    GuideErrorModel g;
    g.size = 3, g.angle = -45, g.mul = 0, g.strength = 0.5;
    ASSERT_EQ(g.Apply(*image, source.get(), nullptr, 1, rec), 1);
    EXPECT_EQ(rec.arrays[0][0], 3);
    EXPECT_EQ(rec.arrays[0][1], -45);
    EXPECT_EQ(rec.arrays[0][2], 1);  // Mul + 1
    EXPECT_EQ(rec.arrays[0][3], 0.5);

    rec.arrays.clear(), rec.flags.clear();
    NlMeansModel n;
    n.showMask = 1, n.overlay = 1;
    ASSERT_EQ(n.Apply(*image, source.get(), nullptr, 0, rec), 1);
    ASSERT_EQ(n.Apply(*image, source.get(), nullptr, 1, rec), 1);
    // The final run drops the mask view but still passes the overlay switch on.
    EXPECT_EQ(rec.flags, (std::vector<int>{11, 1}));
}

// --- Replays against the operations called directly ---

TEST(StarDialogReplays, LinesRunTheOperationsAsCalledDirectly) {
    {
        auto image = StarField(3);
        auto expected = Copy(*image);
        auto source = Copy(*image);
        // The operation takes the brightness factor itself, so Mul=0.5 in the line has to arrive
        // as 1.5. The separate source copy keeps the filter from reading pixels it has already
        // changed.
        lumivex::LentImage<CImgFilterMisc>(*expected)->GuideErrorCanceller(4, 30, 1.5, 0.8, source.get(), nullptr, 0);
        ASSERT_EQ(Replay("GuideErrorCanceller", image, " Size=4 Angle=30 Mul=0.5 Strength=0.8"), 1);
        ExpectSamePixels(*image, *expected);
        EXPECT_EQ(Steps(*image, "guide_error_correction"), 1);
    }
    {
        auto image = StarField(3);
        auto expected = Copy(*image);
        auto source = Copy(*image);
        // The operation takes radii first and weights second, while the line writes Value (the
        // weights) before Range (the radii). Different numbers per channel make a swap or a
        // shifted channel visible.
        const double r[3] = {2, 3, 1}, w[3] = {1.5, 1, 0.5}, t[3] = {0.1, 0.2, 0.05};
        lumivex::LentImage<CImgFilterSpecial>(*expected)->StarEnhanceFilter2(r, w, t, 0, source.get(), nullptr, 0);
        ASSERT_EQ(Replay("StarEnhance", image, " Value=1.5,1,0.5 Range=2,3,1 Threshold=10,20,5"), 1);
        ExpectSamePixels(*image, *expected);
        EXPECT_EQ(Steps(*image, "star_enhance"), 1);
    }
    {
        auto image = StarField(1);
        auto expected = Copy(*image);
        auto source = Copy(*image);
        // A grey image still fills all three entries from its single values: Medium is factor 1.5
        // and threshold 5 is 0.05.
        const double r[3] = {2, 2, 2}, t[3] = {0.05, 0.05, 0.05}, m[3] = {1.5, 1.5, 1.5};
        lumivex::LentImage<CImgFilterSpecial>(*expected)->NebularSmootherFilter(r, t, m, 0, source.get(), nullptr, 0);
        ASSERT_EQ(Replay("NebulaSmooth", image, " Radius=2 Mask=Medium Threshold=5"), 1);
        ExpectSamePixels(*image, *expected);
        EXPECT_EQ(Steps(*image, "nebula_smoothing"), 1);
    }
    {
        // A brightness threshold of 0 excludes every pixel.
        SCOPED_TRACE("nl means");
        auto image = StarField(1);
        auto before = Copy(*image);
        ASSERT_EQ(Replay("NlMeansDenoise", image, " H=10 BrightnessThreshold=0 BrightnessBlurRadius=0"), 1);
        ExpectSamePixels(*image, *before);
        // The run counts as done, so its step is logged although no pixel changed.
        EXPECT_EQ(Steps(*image, "nl_means_denoise"), 1);
    }
    {
        // No star to find: the image stays, the stars-only step is not asked for.
        SCOPED_TRACE("star removal");
        auto image = StarField(1, false);
        auto before = Copy(*image);
        // The line has no CreateStars key and no document is passed, so the replay has to succeed
        // without touching a document factory.
        ASSERT_EQ(Replay("StarRemoval", image, " EdgeDetection=100 BrightnessThreshold=100 MaskSize=0 InpaintRadius=0"),
                  1);
        ExpectSamePixels(*image, *before);
    }
}

// --- The stars-only document through a fake factory ---

class StarsFactory : public IQorDocFactory {
public:
    struct Doc : dcmtest::FakeDoc {
        ImagePtr image;
        ImagePtr GetImage() override { return image; }
        void SetImage(const ImagePtr& i) override { image = i; }
        // The result may be handed over by any of these three calls, so each stores the new image
        // where the test can look at it. The second image of this form is dropped.
        void BeginFlowEdit(const ImagePtr& i, const ImagePtr&) override { image = i; }
        void BeginFlowEdit(const ImagePtr& i) override { image = i; }
    };
    // The factory owns the documents and gives out raw pointers. These stay valid when the vector
    // grows, because only the unique_ptr objects move, and they end with DiscardDocument or the
    // factory.
    std::vector<std::unique_ptr<Doc>> docs;
    bool fail = false;
    // Lists the open documents, which is how a title already in use can be noticed.
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        if (fail) return nullptr;
        docs.push_back(std::make_unique<Doc>());
        // Starts without a title, so the one checked later must have been set by the code under
        // test.
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        std::erase_if(docs, [doc](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
};

TEST(StarRemovalDocument, MadeThroughTheFactoryBeforeTheRemoval) {
    StarsFactory factory;
    CQorDoc::SetDocumentFactory(&factory);
    // Unsets the factory on every way out, including a failed ASSERT. It is declared after the
    // factory and so destroyed before it, and the global pointer never outlives the local object.
    struct Reset {
        ~Reset() { CQorDoc::SetDocumentFactory(nullptr); }
    } reset;
    auto taken = std::make_unique<StarsFactory::Doc>();
    taken->title = "m42_stars.fts";
    factory.docs.push_back(std::move(taken));
    dcmtest::FakeDoc doc;
    doc.title = "m42.fts";

    auto image = StarField(3);
    image->SetOrgFileName("/data/night/m42.fts");
    const std::string line = " EdgeDetection=35 BrightnessThreshold=60 CreateStars=TRUE CreateStarsMethod=0";
    ASSERT_EQ(Replay("StarRemoval", image, line, &doc), 1);
    // One document was placed by the test and one was made by the run. The check has to stop the
    // test, or back() could return the placed one.
    ASSERT_EQ(factory.docs.size(), 2u);
    auto* made = factory.docs.back().get();
    EXPECT_EQ(made->GetTitle(), "m42_stars1.fts");  // numbered: the plain title is taken
    ASSERT_TRUE(made->image);
    const CZylImage& stars = *made->image;
    EXPECT_EQ(stars.GetBitsPixel(), image->GetBitsPixel());
    EXPECT_EQ(stars.GetWidth(), image->GetWidth());
    EXPECT_EQ(stars.GetHeight(), image->GetHeight());
    EXPECT_EQ(stars.GetPlanes(), 3);
    // The new image gets the folder of the source image's file name and the numbered title of the
    // new document.
    EXPECT_EQ(stars.GetOrgFileName(), "/data/night/m42_stars1.fts");
    EXPECT_GE(made->updates, 1);
    EXPECT_EQ(Steps(*image, "star_removal"), 1);
    // The two results carry different steps: the source image logs the removal and the stars image
    // logs the separation.
    EXPECT_EQ(Steps(stars, "star_separation"), 1);

    // Without a source folder the file name is the title alone.
    EXPECT_EQ(StarRemovalModel::StarsFileName("", "a_stars.fts"), "a_stars.fts");
    EXPECT_EQ(StarRemovalModel::StarsFileName("m42.fts", "m42_stars.fts"), "m42_stars.fts");

    // A document that cannot be made: nothing made, nothing changed.
    factory.fail = true;
    auto second = StarField(1);
    auto before = Copy(*second);
    // The result is 0, a refusal by the run itself, and not the -1 of a replay that could not
    // start. The document must be obtained before any pixel or history change, otherwise the
    // checks below would find a half-done removal.
    EXPECT_EQ(Replay("StarRemoval", second, line, &doc), 0);
    EXPECT_EQ(factory.docs.size(), 2u);
    ExpectSamePixels(*second, *before);
    EXPECT_EQ(Steps(*second, "star_removal"), 0);
}

}  // namespace
