// The history that turns, flips and rolls leave, with Simplify on and off,
// run directly and inside an outer record on the destination (as a run by
// name opens one), read through the history script.
#include "GeomopTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorreg/Registry.h"

#include <functional>

using namespace geomtest;

namespace {

using Lines = std::vector<std::string>;
// One step: runs an operation with the previous image as source and gives
// the result.
using Step = std::function<std::unique_ptr<CZylImage>(CZylImage* src)>;

// Every expected list starts with this line, so its size has to agree with the 8 x 6, one-plane
// image that RunSteps makes. The width is also the modulus of the horizontal rolls in the cases
// below: with another width the merged shifts would change.
const std::string kImage = "img1 = lumivex.Image(width=8, height=6, planes=1)";

// With `outer` the operation runs inside a record of that name opened on
// the destination first, as a run by name does.
template <class Op, class F>
Step Make(F run, const char* outer) {
    // Everything is captured by value because the step runs after Make has returned. Of `outer`
    // only the pointer is copied, so the name must outlive the step, as a string literal does.
    return [run, outer](CZylImage* src) -> std::unique_ptr<CZylImage> {
        auto op = std::make_unique<Op>();
        // The cast picks the assignment of the CZylImage base: the destination starts as a copy of
        // the previous image, and the operation then works from `src` into it.
        static_cast<CZylImage&>(*op) = *src;
        if (outer) {
            // The record must be open before the operation starts and committed after it ends. Its
            // parameter list is empty, which is why the lines expected of runs by name carry no
            // arguments after the image.
            auto record = op->UnaryProcessingScope(outer, src, {});
            run(*op, src);
            record.commit();
        } else {
            run(*op, src);
        }
        return op;
    };
}

// Without `outer` the operation is run directly and leaves its own history step, arguments
// included; with a name it runs inside the record that Make opens.
Step Turn90(bool clockwise, const char* outer = nullptr) {
    return Make<CImgRotate>([clockwise](CImgRotate& op, CZylImage* src) { op.Do90(clockwise, src, 0); }, outer);
}
Step Turn180(const char* outer = nullptr) {
    return Make<CImgRotate>([](CImgRotate& op, CZylImage* src) { op.Do180(src, 0); }, outer);
}
Step Flip(CImgFlip::Method method, const char* outer = nullptr) {
    return Make<CImgFlip>([method](CImgFlip& op, CZylImage* src) { op.Do(method, src, 0); }, outer);
}
// The shift is passed on unreduced, so negative shifts and shifts beyond the image size reach the
// operation as written in the case.
Step Roll(int shift, bool horizontal, const char* outer = nullptr) {
    return Make<CImgScroll>([=](CImgScroll& op, CZylImage* src) { op.Do(shift, horizontal, src, 0); }, outer);
}

// Chains the steps, each result being the source of the next, and reads the history from the last
// image alone. An empty list of steps would give the history of the fresh image.
Lines RunSteps(const std::vector<Step>& steps) {
    std::unique_ptr<CZylImage> image = zyltest::MakeImage(Manager(kStores[1]), 8, 6, 1, 3);
    // Holds all earlier images until the history has been read, so no result outlives the source
    // it was made from.
    std::vector<std::unique_ptr<CZylImage>> keep;
    for (const auto& step : steps) {
        auto next = step(image.get());
        // Moved only after the step has used the raw pointer. The image object itself stays at its
        // address; just its ownership changes.
        keep.push_back(std::move(image));
        image = std::move(next);
    }
    return lumivex::history_script_lines(image->HistoryNode());
}

// The setting outlives the test that writes it, so each test here sets it before running its
// steps. A failed ASSERT leaves only this helper: the failure is reported, but the calling test
// goes on.
void SetSimplify(const char* text) {
    ASSERT_EQ(lumivex::CRegistry::Write("History", "Simplify", std::string(text)), 1);
}

struct HistoryCase {
    const char* what;
    std::vector<Step> steps;
    // A list with the image line alone means that the steps cancelled out and the first step's
    // node is gone too.
    Lines simplified;  // with Simplify on
    Lines plain;       // with Simplify "NO"
};

}  // namespace

TEST(GeomopHistory, TurnsFlipsAndRollsMergeUnderSimplify) {
    RegisterGeometryEnums();
    // These three lines name img1 and img2, so they fit only directly after the image line: as the
    // first plain step, or as the merged step that replaces both.
    const std::string r90t = "img2 = lumivex.processing.rotate90(img1, clockwise=True)";
    const std::string r90f = "img2 = lumivex.processing.rotate90(img1, clockwise=False)";
    const std::string r180 = "img2 = lumivex.processing.rotate180(img1)";
    // Turns add up in quarters modulo 4: 1 + 1 gives a half turn, 1 + 2 = 3 one anticlockwise
    // quarter, 2 + 2 nothing. Rolls along one axis add modulo its length: 7 + 2 = 9 leaves 1 of 8,
    // and 8 leaves 0, so that step disappears. Twice 2147483647 is 4294967294, too large for a
    // signed 32-bit integer, and leaves 6. Different flips and rolls along different axes stay
    // separate.
    const HistoryCase cases[] = {
        {"two clockwise quarter turns",
         {Turn90(true), Turn90(true)},
         {kImage, r180},
         {kImage, r90t, "img3 = lumivex.processing.rotate90(img2, clockwise=True)"}},
        {"quarter turn and back",
         {Turn90(true), Turn90(false)},
         {kImage},
         {kImage, r90t, "img3 = lumivex.processing.rotate90(img2, clockwise=False)"}},
        {"half turn after a quarter turn",
         {Turn90(true), Turn180()},
         {kImage, r90f},
         {kImage, r90t, "img3 = lumivex.processing.rotate180(img2)"}},
        {"quarter turn after a half turn",
         {Turn180(), Turn90(true)},
         {kImage, r90f},
         {kImage, r180, "img3 = lumivex.processing.rotate90(img2, clockwise=True)"}},
        {"two half turns",
         {Turn180(), Turn180()},
         {kImage},
         {kImage, r180, "img3 = lumivex.processing.rotate180(img2)"}},
        {"two equal flips",
         {Flip(CImgFlip::UPDOWN), Flip(CImgFlip::UPDOWN)},
         {kImage},
         {kImage, "img2 = lumivex.processing.flip(img1, method=lumivex.FlipMethod.UPDOWN)",
          "img3 = lumivex.processing.flip(img2, method=lumivex.FlipMethod.UPDOWN)"}},
        {"two different flips",
         {Flip(CImgFlip::UPDOWN), Flip(CImgFlip::MIRROR)},
         {kImage, "img2 = lumivex.processing.flip(img1, method=lumivex.FlipMethod.UPDOWN)",
          "img3 = lumivex.processing.flip(img2, method=lumivex.FlipMethod.MIRROR)"},
         {kImage, "img2 = lumivex.processing.flip(img1, method=lumivex.FlipMethod.UPDOWN)",
          "img3 = lumivex.processing.flip(img2, method=lumivex.FlipMethod.MIRROR)"}},
        {"rolls of 3 and 4",
         {Roll(3, true), Roll(4, true)},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=7, horizontal=True, fits_coord=True)"},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=3, horizontal=True, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=4, horizontal=True, fits_coord=True)"}},
        {"rolls of 3 and -3",
         {Roll(3, true), Roll(-3, true)},
         {kImage},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=3, horizontal=True, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=-3, horizontal=True, fits_coord=True)"}},
        {"rolls of 7 and 2 along x of 8 wrap",
         {Roll(7, true), Roll(2, true)},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=1, horizontal=True, fits_coord=True)"},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=7, horizontal=True, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=2, horizontal=True, fits_coord=True)"}},
        {"a roll by the width after another step",
         {Flip(CImgFlip::MIRROR), Roll(8, true)},
         {kImage, "img2 = lumivex.processing.flip(img1, method=lumivex.FlipMethod.MIRROR)"},
         {kImage, "img2 = lumivex.processing.flip(img1, method=lumivex.FlipMethod.MIRROR)",
          "img3 = lumivex.processing.roll(img2, shift=8, horizontal=True, fits_coord=True)"}},
        {"a horizontal roll after a vertical one",
         {Roll(2, false), Roll(2, true)},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=2, horizontal=False, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=2, horizontal=True, fits_coord=True)"},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=2, horizontal=False, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=2, horizontal=True, fits_coord=True)"}},
        {"extreme shifts merge in 64 bits",
         {Roll(2147483647, true), Roll(2147483647, true)},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=6, horizontal=True, fits_coord=True)"},
         {kImage, "img2 = lumivex.processing.roll(img1, shift=2147483647, horizontal=True, fits_coord=True)",
          "img3 = lumivex.processing.roll(img2, shift=2147483647, horizontal=True, fits_coord=True)"}},
    };
    for (const char* setting : {"", "NO"}) {
        SetSimplify(setting);
        // Each run starts from a fresh image, so no history carries over between cases or
        // settings. The list is chosen by the setting's first character: any non-empty text, even
        // "yes", would be compared with the plain lines.
        for (const auto& c : cases)
            EXPECT_EQ(RunSteps(c.steps), *setting ? c.plain : c.simplified)
                << c.what << " / Simplify '" << setting << "'";
    }
    // Keeps the loop's last value, "NO", from reaching tests that run later in the same process.
    SetSimplify("");
}

// A vertical roll after one recorded with "fits_coord" false merges with
// g - s.
TEST(GeomopHistory, VerticalRollAfterAnUnflippedOneSubtracts) {
    RegisterGeometryEnums();
    SetSimplify("yes");
    auto image = zyltest::MakeImage(Manager(kStores[1]), 8, 6, 1, 3);
    // Built by hand because the rolls run directly in the cases above record fits_coord=True.
    lumivex::ImageParameters old;
    old.set("shift", std::int32_t(5));
    old.set("horizontal", false);
    old.set("fits_coord", false);
    CZylImage first;
    first = *image;
    // Committed without any operation in between: only the history step is needed, and the pixels
    // stay those of the source.
    first.UnaryProcessingScope("roll", image.get(), old).commit();
    CImgScroll second;
    static_cast<CZylImage&>(second) = first;
    // The second argument 0 makes the roll vertical. The merge gives 5 - 1 = 4; a plain sum would
    // be 6, the full height, which wraps to 0.
    second.Do(1, 0, &first, 0);
    EXPECT_EQ(lumivex::history_script_lines(second.HistoryNode()),
              (Lines{kImage, "img2 = lumivex.processing.roll(img1, shift=4, horizontal=False, fits_coord=False)"}));
    // The merged step is a new node.
    EXPECT_NE(second.HistoryNode()->uuid(), first.HistoryNode()->uuid());
}

// Inside an outer record on the destination the operation records nothing
// and simplifies nothing: each run by name keeps its one node.
TEST(GeomopHistory, RunsByNameKeepOneNodeEach) {
    RegisterGeometryEnums();
    SetSimplify("");
    // Run directly under Simplify, the two turns would become one half turn and the two flips
    // would cancel. Here even the roll by 0 keeps its node, so five steps give img2 to img6.
    const Lines got = RunSteps({Turn90(true, "rotate90"), Turn90(true, "rotate90"), Roll(0, true, "roll"),
                                Flip(CImgFlip::UPDOWN, "flip"), Flip(CImgFlip::UPDOWN, "flip")});
    EXPECT_EQ(got, (Lines{kImage, "img2 = lumivex.processing.rotate90(img1)",
                          "img3 = lumivex.processing.rotate90(img2)", "img4 = lumivex.processing.roll(img3)",
                          "img5 = lumivex.processing.flip(img4)", "img6 = lumivex.processing.flip(img5)"}));
}
