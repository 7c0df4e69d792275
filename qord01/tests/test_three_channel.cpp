// The colour composites of three sources for both parameter sets:
// placements and sizes from reference points with the anchor ties, the
// steps and their bounds, the enabling, the four alignment methods, the
// settings, the arguments of the composing call, and the two check
// displays against numpy.
#include "qord01/ThreeChannelModel.h"

#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/Header.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PreviewDialogCore.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

using lumivex::dlg::ThreeChannelCompose;
using lumivex::dlg::ThreeChannelModel;
using lumivex::dlg::ThreeChannelSet;

namespace {

using ImagePtr = ThreeChannelModel::ImagePtr;

// Makes a one-plane float image with all pixels set to 0, so that tests adding a few bright pixels
// know the background. The manager is static: it is created at the first call and shared by the
// images of all tests.
ImagePtr Image(int w = 16, int h = 12) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, 0.0f, 0);
    return image;
}

// An x of -1 leaves the point unset.
ImagePtr WithPoints(double x1, double y1, double x2, double y2) {
    // The test is on x alone, so a point at (0, 0) counts as set and the y of an unset point is
    // ignored.
    auto image = Image();
    if (x1 >= 0) image->SetStdPt(0, CfPoint(x1, y1));
    if (x2 >= 0) image->SetStdPt(1, CfPoint(x2, y2));
    return image;
}

// Tests loop over both parameter sets because the model's rules are meant to be the same for them.
// The pointers are kept for the whole run, so Rgb() and Cmy() must return references to lasting
// objects.
const ThreeChannelSet* const kSets[] = {&ThreeChannelSet::Rgb(), &ThreeChannelSet::Cmy()};

// Answers both measuring calls with the same preset offsets and counts them together, so a test
// can tell that the measured methods ask once per moved source and that the centroid method does
// not ask at all.
class FakeMeasure : public lumivex::dlg::CompositeMeasure {
public:
    double x = 0, y = 0, angle = 0;
    int calls = 0;
    bool angleAsked = false;
    int StarAlign(CZylImage*, CZylImage*, int, int, double* ox, double* oy, double* oa) override {
        ++calls;
        angleAsked = oa != nullptr;
        *ox = x, *oy = y;
        // The caller may pass no angle pointer, so it is written only when given.
        if (oa) *oa = angle;
        return 1;
    }
    int Match(CZylImage*, CZylImage*, int, int, double* ox, double* oy) override {
        ++calls;
        *ox = x, *oy = y;
        return 1;
    }
};

// Keeps the arguments of a composing call instead of composing. The integers start at -1, a value
// the tests never expect, and kind starts empty, so a call that did not happen cannot look like
// one that passed 0.
class RecordingCompose : public ThreeChannelCompose {
public:
    std::string kind;
    std::array<Placement, 3> channels{};
    int useCenter = -1, interpolation = -1, progress = -1;
    bool flagsGiven = false;
    std::array<int, 3> flags{};
    CZylImage* destination = nullptr;
    void Rgb(CZylImage* d, const std::array<Placement, 3>& c, int centre, int interp, lumivex::ImageProcExecuteContext*,
             int* changed, int show) override {
        kind = "rgb", destination = d, channels = c, useCenter = centre, interpolation = interp, progress = show;
        flagsGiven = changed != nullptr;
        // The flags are copied during the call, since the pointer belongs to the caller and need
        // not stay valid afterwards.
        if (changed) std::copy(changed, changed + 3, flags.begin());
    }
    // This call has no parameter for the changed flags, so flagsGiven stays false and is compared
    // with the set's changedFlags.
    void Cmy(CZylImage* d, const std::array<Placement, 3>& c, int centre, int interp, lumivex::ImageProcExecuteContext*,
             int show) override {
        kind = "cmy", destination = d, channels = c, useCenter = centre, interpolation = interp, progress = show;
    }
};

}  // namespace

TEST(ThreeChannel, PlacementsAndSizesFromReferencePoints) {
    const double pi = std::acos(-1.0);
    // Each row of p is x1, y1, x2, y2 of one source. A placement is the anchor's first point minus
    // the channel's own: in "tie first" the anchor is (3, 1) and the channel (5, 4), which gives
    // (-2, -3). In "turn" the rotation is 90 - 180 = -90 degrees.
    struct Case {
        const char* what;
        double p[3][4];  // points of the three sources
        int channel;
        double sx, sy, rotation;
    };
    const Case cases[] = {
        // The two others tie with one point each: the tie's anchor (the
        // third channel for the first two, the second for the third).
        {"tie first", {{5, 4, -1, -1}, {1, 1, -1, -1}, {3, 1, -1, -1}}, 0, -2, -3, 0},
        {"tie second", {{5, 4, -1, -1}, {1, 1, -1, -1}, {3, 1, -1, -1}}, 1, 2, 0, 0},
        {"tie third", {{5, 4, -1, -1}, {1, 1, -1, -1}, {3, 1, -1, -1}}, 2, -2, 0, 0},
        // The other with more points wins the tie rule.
        {"more points", {{5, 4, -1, -1}, {1, 1, 9, 1}, {3, 1, -1, -1}}, 0, -4, -3, 0},
        // A turn from the second points.
        {"turn",
         {{2, 2, 2, 6}, {4, 4, 8, 4}, {-1, -1, -1, -1}},
         0,
         2,
         2,
         (std::atan2(4.0, 0.0) - std::atan2(0.0, -4.0)) * 180 / pi},
        // No other source has a point: placement 0.
        {"alone", {{5, 4, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}, 0, 0, 0, 0},
    };
    for (const ThreeChannelSet* set : kSets)
        for (const Case& c : cases) {
            ThreeChannelModel m(*set);
            for (int i = 0; i < 3; ++i) m.sources[i] = WithPoints(c.p[i][0], c.p[i][1], c.p[i][2], c.p[i][3]);
            // A stale shift is put in first, so that the case without an anchor proves that FixPos
            // writes 0 rather than leaving the old value.
            m.shiftX[c.channel] = 99;
            m.FixPos(c.channel);
            EXPECT_NEAR(m.shiftX[c.channel], c.sx, 1e-12) << c.what << set->caption;
            EXPECT_NEAR(m.shiftY[c.channel], c.sy, 1e-12) << c.what;
            EXPECT_NEAR(m.rotation[c.channel], c.rotation, 1e-9) << c.what;
        }

    // The anchor's own placement is carried over.
    ThreeChannelModel m(ThreeChannelSet::Rgb());
    // Channel 0 lands where the shifted anchor is: 3 + 10 - 5 = 8 across and 1 - 1 - 4 = -4 down.
    // Leaving out the anchor's shift would line the two up in their unshifted positions only.
    m.sources = {WithPoints(5, 4, -1, -1), WithPoints(1, 1, -1, -1), WithPoints(3, 1, -1, -1)};
    m.shiftX[2] = 10, m.shiftY[2] = -1;
    m.FixPos(0);
    EXPECT_EQ(m.shiftX[0], 8);
    EXPECT_EQ(m.shiftY[0], -4);

    // A size is the distance between a source's two points over that of the first source. In
    // "ratios" the distances are 4, 8 and 5 (from a 3 by 4 step), so the sizes are 8 / 4 = 2 and 5
    // / 4 = 1.25.
    struct SizeCase {
        const char* what;
        double p[3][4];
        double g, b;
        bool autoSize;
    };
    const SizeCase sizes[] = {
        {"ratios", {{0, 0, 4, 0}, {0, 0, 0, 8}, {1, 1, 4, 5}}, 2, 1.25, true},
        // The first source's two points on one pixel: the sizes stay.
        {"coincident", {{3, 3, 3, 3}, {0, 0, 0, 8}, {1, 1, 4, 5}}, 0.5, 0.5, true},
        // One point on the third source: only the second is measured.
        {"one point", {{0, 0, 4, 0}, {0, 0, 0, 8}, {1, 1, -1, -1}}, 2, 0.5, false},
    };
    for (const ThreeChannelSet* set : kSets)
        for (const SizeCase& c : sizes) {
            ThreeChannelModel s(*set);
            for (int i = 0; i < 3; ++i) s.sources[i] = WithPoints(c.p[i][0], c.p[i][1], c.p[i][2], c.p[i][3]);
            // The first channel is the measure for the others and goes back to 1 in all three
            // cases, even where nothing can be measured; the 3 makes that visible. The 0.5 marks
            // sizes that were left alone.
            s.size = {3, 0.5, 0.5};
            s.CalcMagSize();
            EXPECT_EQ(s.size[0], 1.0) << c.what;
            EXPECT_DOUBLE_EQ(s.size[1], c.g) << c.what;
            EXPECT_DOUBLE_EQ(s.size[2], c.b) << c.what;
            // The button depends on whether all sources have two points, not on whether the
            // distances are usable: the coincident case still has it enabled.
            EXPECT_EQ(s.AutoSizeEnabled(), c.autoSize) << c.what;
        }
}

TEST(ThreeChannel, ChoosingASourceResetsOnlyItsChannel) {
    for (const ThreeChannelSet* set : kSets) {
        ThreeChannelModel m(*set);
        m.sources = {WithPoints(0, 0, 4, 0), WithPoints(0, 0, 0, 8), Image()};
        m.shiftX = {1, 2, 3};
        m.size = {7, 7, 7};
        // Channel 2 is placed against the second source: 0 + 2 - 2 = 0 across and 0 + 0 - 2 = -2
        // down. The sizes, unlike the shifts, are worked out anew for all channels: 4 / 4, 8 / 4
        // and 2 / 4 replace the three 7s.
        m.ChooseSource(2, WithPoints(2, 2, 2, 4));
        EXPECT_EQ(m.shiftX[0], 1);
        EXPECT_EQ(m.shiftX[1], 2);
        // Both others have two points: the tie's anchor is the second
        // source, whose own shift is carried over.
        EXPECT_EQ(m.shiftX[2], 0);
        EXPECT_EQ(m.shiftY[2], -2);
        EXPECT_EQ(m.size[0], 1.0);
        EXPECT_EQ(m.size[1], 2.0);
        EXPECT_EQ(m.size[2], 0.5);
        // The sizes of the other channels changed too, yet the flag is raised just for the channel
        // whose source was chosen.
        EXPECT_EQ(m.changed, (std::array<int, 3>{0, 0, 1}));
    }
}

TEST(ThreeChannel, StepsAndTheirBounds) {
    constexpr int S = ThreeChannelModel::kShiftKey, C = ThreeChannelModel::kControlKey;
    // A delta of 0 steps up and 1 steps down; for the size, -1 also steps up. Without a key the
    // step is 1. Shift makes it 0.01 for the size and 10 for the rotation, Control 0.0001 and 0.1.
    // For the pad, delta is a direction code instead.
    struct Case {
        const char* what;
        char control;  // 'r' rotation, 's' size, 'p' pad
        double start;
        int delta, modifiers;
        double expected;
    };
    const Case cases[] = {
        {"size up", 's', 1.0, 0, 0, 2.0},
        {"size down stops at 0.01", 's', 1.0, 1, 0, 0.01},
        {"size up stops at 10", 's', 9.5, -1, 0, 10.0},
        {"size shift", 's', 1.0, 1, S, 0.99},
        {"size ctrl wins", 's', 1.0, 0, S | C, 1.0001},
        {"size through the edit", 's', 1.00004, 0, C, 1.0001},
        {"rotation up", 'r', 0, 0, 0, 1},
        {"rotation shift", 'r', 0, 1, S, -10},
        {"rotation ctrl", 'r', 0, 0, C, 0.1},
        {"rotation stops at 360", 'r', 355, 0, S, 360},
        {"rotation stops at -360", 'r', -359.5, 1, 0, -360},
        // The pad moves shift Y down by 0.1 with both keys.
        {"pad", 'p', 5, 0, S | C, 4.9},
    };
    for (const ThreeChannelSet* set : kSets)
        for (const Case& c : cases) {
            ThreeChannelModel m(*set);
            // Channel 1 is stepped so that a step that wrongly lands on channel 0 shows up in the
            // flags below. The start values are set directly, which does not raise the flag.
            switch (c.control) {
                case 's': m.size[1] = c.start, m.StepSize(1, c.delta, c.modifiers); break;
                case 'r': m.rotation[1] = c.start, m.StepRotation(1, c.delta, c.modifiers); break;
                default: m.shiftY[1] = c.start, m.Pad(1, c.delta, c.modifiers); break;
            }
            // 1.00004 with a step of 0.0001 must give 1.0001 and not 1.00014, because the value
            // passes through an edit with four decimals. The tolerance of 1e-12 is tight enough to
            // tell the two apart.
            const double got = c.control == 's' ? m.size[1] : c.control == 'r' ? m.rotation[1] : m.shiftY[1];
            EXPECT_NEAR(got, c.expected, 1e-12) << c.what;
            EXPECT_EQ(m.changed[1], 1) << c.what;
            EXPECT_EQ(m.changed[0], 0) << c.what;
        }
    // The pad's four directions; other codes change nothing.
    ThreeChannelModel m(ThreeChannelSet::Rgb());
    // One model takes all six codes, so the expected values add up: up to y = -1, down again to 0,
    // right to x = 1, left to 0, and then two codes that are not directions.
    const int codes[] = {0, 1, 2, 3, 4, -1};
    const double xs[] = {0, 0, 1, 0, 0, 0}, ys[] = {-1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        m.Pad(0, codes[i], 0);
        EXPECT_EQ(m.shiftX[0], xs[i]) << codes[i];
        EXPECT_EQ(m.shiftY[0], ys[i]) << codes[i];
    }
}

TEST(ThreeChannel, AlignmentMethodsAgainstTheReference) {
    // Stands in for the main window and logs the messages sent to it; it has to exist before
    // RunAlignment sends progress.
    dcmtest::FakeMain main;
    // The measured offset tells how far a source is off, so the placement is its negative: 3.5
    // becomes -3.5. Results no larger than the double epsilon count as 0, which is why 2.22e-16
    // vanishes and 3e-16 stays.
    struct Case {
        int method;
        double x, y, angle;
        double sx, sy, rotation;
        int calls;
    };
    const Case cases[] = {
        {1, 3.5, -2, 1.5, -3.5, 2, -1.5, 2},
        {1, 1e-17, -2.220446049250313e-16, 3e-16, 0, 0, -3e-16, 2},  // the epsilon rule
        {3, 4, 5, 9, -4, -5, 0, 2},                                  // matching never turns
    };
    for (const ThreeChannelSet* set : kSets)
        for (const Case& c : cases) {
            ThreeChannelModel m(*set);
            m.sources = {Image(), Image(), Image()};
            // The reference is recognised as one of the sources by being the same image object,
            // which is why it is shared here rather than built separately.
            m.reference = m.sources[0];
            m.alignment = c.method;
            // With 7 in all shifts, the 0 expected for channel 0 shows that the reference itself
            // is put back to no shift.
            m.shiftX = {7, 7, 7};
            FakeMeasure measure;
            measure.x = c.x, measure.y = c.y, measure.angle = c.angle;
            std::vector<bool> enabling;
            main.log.clear();
            EXPECT_EQ(m.RunAlignment(measure, [&](bool on) { enabling.push_back(on); }),
                      ThreeChannelModel::AlignResult::Done);
            EXPECT_EQ(measure.calls, c.calls);  // never the reference itself
            EXPECT_EQ(m.shiftX[0], 0);
            for (int i = 1; i < 3; ++i) {
                EXPECT_EQ(m.shiftX[i], c.sx) << c.method;
                EXPECT_EQ(m.shiftY[i], c.sy) << c.method;
                EXPECT_EQ(m.rotation[i], c.rotation) << c.method;
            }
            EXPECT_EQ(m.UseCenter(), c.method != 1);
            // The callback gets false before the work and true after it, once each, so controls
            // switched off for the run always come back on in the normal course.
            EXPECT_EQ(enabling, (std::vector<bool>{false, true}));
            EXPECT_EQ(main.Codes(lumivex::WM_PROGRESS), (std::vector<dcmtest::msg::WPARAM>{14, 15}));
        }

    // Centroids: a bright dot at (3, 2) in the reference and at (5, 6) in a
    // source moves that source by (-2, -4).
    ThreeChannelModel m(ThreeChannelSet::Rgb());
    m.sources = {Image(), Image(), Image()};
    for (const ImagePtr& source : m.sources) (void)source->SetLevel(0, 0.0, 100.0);
    // The background is 0, so one bright pixel is the whole centroid. The move is reference minus
    // source: (3 - 5, 2 - 6) = (-2, -4). The third source has its dot at the reference's place and
    // stays put.
    m.sources[0]->SetPixelGrayRaw(3, 2, 100.0f, 0);
    m.sources[1]->SetPixelGrayRaw(5, 6, 100.0f, 0);
    m.sources[2]->SetPixelGrayRaw(3, 2, 100.0f, 0);
    m.reference = m.sources[0];
    m.alignment = 2;
    FakeMeasure measure;
    m.CalcAlign(measure);
    // Centroids come from the pixels alone, without the measuring interface.
    EXPECT_EQ(measure.calls, 0);
    EXPECT_NEAR(m.shiftX[1], -2, 1e-9);
    EXPECT_NEAR(m.shiftY[1], -4, 1e-9);
    EXPECT_EQ(m.shiftX[2], 0);

    // Reference points: refused while a source has none, with the message.
    dcmtest::Prompter prompter;
    ThreeChannelModel r(ThreeChannelSet::Cmy());
    r.sources = {WithPoints(1, 1, -1, -1), WithPoints(2, 3, -1, -1), Image()};
    r.alignment = 0;
    r.shiftX = {5, 5, 5};
    main.log.clear();
    // The refusal comes before any change: shifts stay at 5 and no progress message is sent. The
    // empty callback is deliberate; RunAlignment has to cope with having nobody to tell, here and
    // in the successful run below.
    EXPECT_EQ(r.RunAlignment(measure, {}), ThreeChannelModel::AlignResult::NoPoints);
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0],
              "基準点が設定されていない画像があります。\n位置合わせを行うすべての画像に基準点を設定してください。");
    EXPECT_EQ(r.shiftX, (std::array<double, 3>{5, 5, 5}));
    EXPECT_TRUE(main.log.empty());
    // With points everywhere each channel is placed in turn.
    r.sources[2] = WithPoints(4, 4, -1, -1);
    r.shiftX = {0, 0, 0};
    // Channels are placed in the order 0, 1, 2. The first two go against the third at (4, 4): 4 -
    // 1 = 3 and 4 - 2 = 2 across. The third then goes against the second, now at 2 + 2 = 4, and
    // needs no move. In another order the numbers would differ.
    EXPECT_EQ(r.RunAlignment(measure, {}), ThreeChannelModel::AlignResult::Done);
    EXPECT_EQ(r.shiftX, (std::array<double, 3>{3, 2, 0}));  // the last against the second, already placed
    EXPECT_EQ(r.shiftY, (std::array<double, 3>{3, 1, 0}));
}

TEST(ThreeChannel, SettingsDefaultsAndReadBack) {
    for (const ThreeChannelSet* set : kSets) {
        (void)lumivex::CRegistry::RemoveRegKey(set->section);
        ThreeChannelModel m(*set);
        // An argument of 0 reads and 1 writes. The section is removed beforehand so that these are
        // the built-in defaults and not what an earlier run stored.
        m.UpdateRegistry(0);
        EXPECT_EQ(m.positionDisplay, 0);
        EXPECT_EQ(m.displayKind, 0);
        EXPECT_EQ(m.interpolation, 1);
        EXPECT_EQ(m.alignment, 0);
        // None of these equals its default, so a setting that was not written or not read back
        // would show.
        m.positionDisplay = 1, m.displayKind = 1, m.interpolation = 4, m.alignment = 3;
        m.UpdateRegistry(1);
        std::string text;
        (void)lumivex::CRegistry::Read(set->section, "PosFix", std::string(), text);
        // This entry is stored as a word and not as a number, so the text form is part of what the
        // settings have to keep.
        EXPECT_EQ(text, "yes");
        // A second model has to find the values in the registry; reading them back into the first
        // would prove nothing.
        ThreeChannelModel back(*set);
        back.UpdateRegistry(0);
        EXPECT_EQ(back.positionDisplay, 1);
        EXPECT_EQ(back.displayKind, 1);
        EXPECT_EQ(back.interpolation, 4);
        EXPECT_EQ(back.alignment, 3);
        (void)lumivex::CRegistry::RemoveRegKey(set->section);
    }
    EXPECT_STRNE(ThreeChannelSet::Rgb().historyQuestion, ThreeChannelSet::Cmy().historyQuestion);
    EXPECT_TRUE(ThreeChannelSet::Rgb().ownBand);
    EXPECT_FALSE(ThreeChannelSet::Cmy().ownBand);
}

TEST(ThreeChannel, ComposingCallArguments) {
    for (const ThreeChannelSet* set : kSets) {
        ThreeChannelModel m(*set);
        m.sources = {Image(), Image(), Image()};
        m.reference = m.sources[0];
        // Each channel gets its own shift, rotation and size, so that two channels or two fields
        // passed in the wrong places are noticed.
        m.shiftX = {1, 2, 3};
        m.shiftY = {-1, -2, -3};
        m.rotation = {10, 20, 30};
        m.size = {1, 1.5, 0.25};
        m.changed = {1, 0, 1};
        m.interpolation = 3;
        // The centre flag follows the alignment method alone and the progress argument follows
        // final alone, so all four combinations are run.
        for (const int alignment : {0, 1}) {
            for (const int final : {0, 1}) {
                m.alignment = alignment;
                auto document = Image();
                RecordingCompose compose;
                ASSERT_EQ(m.Process(document.get(), nullptr, final, compose), 1);
                EXPECT_EQ(compose.kind, set->cmy ? "cmy" : "rgb");
                EXPECT_EQ(compose.destination, document.get());
                EXPECT_EQ(document->GetPlanes(), 3);  // made three-plane first
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(compose.channels[c].source, m.sources[c].get());
                    EXPECT_EQ(compose.channels[c].shiftX, m.shiftX[c]);
                    EXPECT_EQ(compose.channels[c].shiftY, m.shiftY[c]);
                    EXPECT_EQ(compose.channels[c].rotation, m.rotation[c]);
                    EXPECT_EQ(compose.channels[c].size, m.size[c]);
                }
                EXPECT_EQ(compose.useCenter, alignment != 1);
                EXPECT_EQ(compose.interpolation, 3);
                EXPECT_EQ(compose.progress, final);
                EXPECT_EQ(compose.flagsGiven, set->changedFlags);
                if (compose.flagsGiven) {
                    // The same model serves all four passes, so this also shows that composing
                    // leaves the changed flags as they were.
                    EXPECT_EQ(compose.flags, (std::array<int, 3>{1, 0, 1}));
                }
            }
        }
        // A missing source: nothing is composed, and the pass still answers
        // TRUE (the check refuses it before).
        m.sources[1].reset();
        EXPECT_FALSE(m.Complete());
        auto document = Image();
        RecordingCompose compose;
        EXPECT_EQ(m.Process(document.get(), nullptr, 1, compose), 1);
        EXPECT_TRUE(compose.kind.empty());
        // The check for missing sources has to come before the document is turned into three
        // planes; otherwise a pass that does nothing would still alter the image.
        EXPECT_EQ(document->GetPlanes(), 1);
    }
}

namespace {

// Mean and difference displays of sources placed by whole-pixel shifts,
// read back from the document image.
struct Displays {
    std::vector<float> mean, diff;
};

// Runs the model in its position display and collects plane 0 of the mean (kind 0) and of the
// difference (kind 1), row by row. Shifts are whole pixels so that the expected values need no
// interpolation between neighbours.
Displays RunDisplays(const ThreeChannelSet& set, const std::array<ImagePtr, 3>& sources, const int shifts[3][2]) {
    ThreeChannelModel m(set);
    m.sources = sources;
    m.reference = sources[0];
    m.interpolation = 1;
    m.alignment = 0;
    m.positionDisplay = 1;
    for (int c = 0; c < 3; ++c) m.shiftX[c] = shifts[c][0], m.shiftY[c] = shifts[c][1];
    Displays out;
    ThreeChannelCompose never;
    for (const int kind : {0, 1}) {
        m.displayKind = kind;
        // A new one-plane document for each kind, so the second display cannot pick up pixels or
        // levels from the first.
        auto document = Image(sources[0]->GetWidth(), sources[0]->GetHeight());
        EXPECT_EQ(m.Process(document.get(), nullptr, 0, never), 1);
        EXPECT_EQ(document->GetPlanes(), 3);
        std::vector<float>& values = kind ? out.diff : out.mean;
        for (int y = 0; y < document->GetHeight(); ++y)
            for (int x = 0; x < document->GetWidth(); ++x) {
                const float v = document->GetPixelGrayRaw(x, y, 0);
                // Both displays are grey: the other two planes must repeat plane 0 exactly, which
                // is why returning one plane is enough.
                for (int p = 1; p < 3; ++p) EXPECT_EQ(document->GetPixelGrayRaw(x, y, p), v);
                values.push_back(v);
            }
        if (kind == 0)  // the reference's display levels
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(document->GetLevelMin(p), sources[0]->GetLevelMin(0));
                EXPECT_EQ(document->GetLevelMax(p), sources[0]->GetLevelMax(0));
            }
    }
    return out;
}

}  // namespace

// The width and height differ and are small, so that swapped axes show and the shifts of up to two
// pixels leave a good part of the picture at the border.
TEST(ThreeChannel, CheckDisplaysMatchNumpy) {
    constexpr int w = 7, h = 5;
    std::array<ImagePtr, 3> sources;
    for (int c = 0; c < 3; ++c) {
        sources[c] = Image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sources[c]->SetPixelGrayRaw(x, y, float((x * 7 + y * 13 + c * 29) % 41) * 3.5f, 0);
        (void)sources[c]->SetLevel(0, 2.0 + c, 120.0);
    }
    const int shifts[3][2] = {{0, 0}, {1, 2}, {-2, 1}};
    const auto dir = lumivex::test::MakeTempDir("three-channel-oracle");
    {
        // The pixels are multiples of 3.5 up to 140, so the stream's default of six digits writes
        // them without loss. The block closes the file before the child starts.
        std::ofstream in(dir / "in.txt");
        in.imbue(std::locale::classic());
        in << w << ' ' << h << '\n';
        for (int c = 0; c < 3; ++c) {
            in << shifts[c][0] << ' ' << shifts[c][1];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) in << ' ' << sources[c]->GetPixelGrayRaw(x, y, 0);
            in << '\n';
        }
    }
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/three_channel_oracle.py",
                                 (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    out.imbue(std::locale::classic());
    std::vector<double> mean(w * h), diff(w * h);
    for (double& v : mean) out >> v;
    for (double& v : diff) out >> v;
    // Checked after all 2 * 35 reads: a short or malformed answer file leaves the stream failed,
    // where the untouched zeros in the vectors would otherwise be compared.
    ASSERT_TRUE(out);

    // One set of expected values serves both parameter sets, since the check displays must not
    // depend on which composite is being made.
    for (const ThreeChannelSet* set : kSets) {
        const Displays d = RunDisplays(*set, sources, shifts);
        ASSERT_EQ(d.mean.size(), mean.size());
        ASSERT_EQ(d.diff.size(), diff.size());
        for (std::size_t i = 0; i < mean.size(); ++i) {
            EXPECT_NEAR(d.mean[i], mean[i], 1e-4) << i;
            EXPECT_NEAR(d.diff[i], diff[i], 1e-4) << i;
        }
    }

    // Three identical sources unshifted: the difference is black.
    const std::array<ImagePtr, 3> same = {sources[1], sources[1], sources[1]};
    const int none[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    const Displays d = RunDisplays(ThreeChannelSet::Rgb(), same, none);
    for (const float v : d.diff) EXPECT_EQ(v, 0.0f);
}

namespace {

// The RGB composite as its dialog runs it: preview passes band by band,
// then the run at OK, into one document image.
class PreviewedComposite : public lumivex::ImageDialogCore, public lumivex::PreviewHooks {
public:
    // The preview drives the dialog through two interfaces, and this object is both of them. The
    // bases are complete before this member is built, so handing out the references here is sound.
    lumivex::PreviewDialogCore preview{*this, *this};
    ThreeChannelModel model{ThreeChannelSet::Rgb()};
    ThreeChannelCompose compose;
    int posted = 0;
    std::vector<int> ends;

    // Preview passes and the run at OK both come through here and differ in final; both write into
    // the image that GetImage returns at that moment.
    int ImageProc(Context* c, int final) override { return model.Process(GetImage().get(), c, final, compose); }
    void EndDialog(int r) override {
        ImageDialogCore::EndDialog(r);
        ends.push_back(r);
    }
    void OnOK() override { preview.OnOK(); }
    void OnCancel() override { preview.OnCancel(); }
    // Instead of posting a message, requests are counted, and Run works them off without a message
    // loop.
    void PostUpdatePreview() override { ++posted; }
    void PumpMessages() override {}
    void Run() {
        // A pass may ask for the next one, so the loop goes on until no request is left. It also
        // stops once the dialog has ended, because no preview may run after that.
        while (posted > 0 && ends.empty()) {
            --posted;
            (void)preview.OnPreView();
        }
    }
};

std::vector<std::string> Notes(const CHeader& h) {
    std::vector<std::string> notes;
    for (int i = 0; i < h.GetCount(); ++i)
        if (h.GetAt(i).rfind("HISTORY ", 0) == 0) notes.push_back(h.GetAt(i));
    return notes;
}

}  // namespace

// Only the green source is solved; the preview runs with its size emptied
// (0, which no solution follows), OK with 1.05: the result holds the green
// solution moved by that size and none of the preview's notes.
TEST(ThreeChannel, APreviewsHeaderNeverReachesTheResult) {
    // The main window, document and view are declared before the dialog, so they outlive it; the
    // dialog keeps using them until it is destroyed.
    dcmtest::FakeMain main;
    dcmtest::FakeDoc doc;
    dcmtest::FakeView view{16, 12, 4};
    doc.views.push_back(&view);
    ImagePtr red = Image(), green = Image(), blue = Image();
    for (const char* card :
         {"CTYPE1  = 'RA---TAN'", "CTYPE2  = 'DEC--TAN'", "CRVAL1  =              83.8221",
          "CRVAL2  =              -5.3911", "CRPIX1  =                  8.0", "CRPIX2  =                  6.0",
          "CD1_1   =             -2.8E-04", "CD1_2   =                  0.0", "CD2_1   =                  0.0",
          "CD2_2   =              2.8E-04"})
        green->GetHeader()->Add(card);
    // The result image starts as a copy of the red source, which has no solution cards. Any CD1_1
    // found in it at the end must therefore have come from the green source.
    std::shared_ptr<CZylImage> image = red->Clone();
    ASSERT_TRUE(image);
    (void)image->ToColor();
    ASSERT_EQ(image->GetPlanes(), 3);
    PreviewedComposite dlg;
    dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    dlg.model.sources = {red, green, blue};
    dlg.model.alignment = 0;
    dlg.model.interpolation = CInterp::BILINEAR;
    // The size 0 stands for an emptied edit field. Preview passes run with it first, so whatever
    // they leave in a header would be there when OK composes again.
    dlg.model.size = {1.0, 0.0, 1.0};
    dlg.preview.BeginModeless();
    dlg.InitDialog();
    dlg.preview.InitPreview();
    dlg.preview.OnPaint();
    dlg.Run();
    // The preview alone must not end the dialog; otherwise OnOK below would act on one that is
    // already closed.
    ASSERT_TRUE(dlg.ends.empty());
    dlg.model.size[1] = 1.05;
    dlg.OnOK();
    ASSERT_EQ(dlg.ends, std::vector<int>{1});
    // OK writes into the very image handed to Set, so its own header is examined here.
    const CHeader& h = *image->GetHeader();
    EXPECT_EQ(Notes(h), std::vector<std::string>{});
    double cd = 0.0;
    ASSERT_TRUE(h.GetHeaderDouble("CD1_1", cd));
    // The green matrix entry times the size used at OK: -2.8e-4 * 1.05 = -2.94e-4. A header left
    // over from the preview's size 0 could not give this number.
    EXPECT_NEAR(cd, -2.8e-4 * 1.05, 1e-15);
}
