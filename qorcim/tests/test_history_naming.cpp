// Processing contexts as keyword arguments, and the variable names of a
// written history script, placeholders included.
#include "HistoryTestSupport.h"

#include "qorcim/AutoNamingContext.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::AutoNamingContext;
using lumivex::ImageProcessingContext;
using lumivex::Rect;
using lumivex::SelectionType;

// One naming context serves the whole table, so the rows also show that writing a context only
// looks names up: a lookup that named the unnamed mask would give it img4 in place of its
// placeholder.
TEST(ProcessingContext, KeywordText) {
    AutoNamingContext naming;
    const Ptr named = gen("mask");
    // Two other nodes take img1 and img2 first, so the img3 in the expected texts can only be the
    // number given to the mask.
    naming.get_response_names(gen("first"));
    naming.get_response_names(gen("second"));
    ASSERT_EQ(naming.get_response_name(named), "img3");
    const Ptr unnamed = gen("unnamed");

    struct Case {
        const char* what;
        ImageProcessingContext context;
        std::string text;
    };
    ImageProcessingContext full(named, true);
    // The selection is added to a context that already holds a reversed mask. Its false reversed
    // flag is left out of the text, while the mask's true flag is written.
    full.set_selection(SelectionType::BOX, Rect{10, 20, 110, 220}, false, 2.5);
    ImageProcessingContext reversed_only(nullptr, true);
    ImageProcessingContext all_flags(SelectionType::BOX, Rect{-5, 0, 7, -1}, true, 2);
    // Setting the mask after the selection must keep the selection. The blur given as the integer
    // 2 is written as 2.0, so it reads back as a float.
    all_flags.set_mask(named, false);
    const Case cases[] = {
        {"null", ImageProcessingContext(nullptr, false), ""},
        {"reversed flag without a mask", reversed_only, ""},
        {"mask", ImageProcessingContext(named, false), "mask=img3"},
        {"unnamed mask", ImageProcessingContext(unnamed, false), "mask=PREDICTION_NODE#" + unnamed->uuid()},
        {"mask and box with blur", full,
         "mask=img3, mask_reversed=True, selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220], "
         "selection_blur=2.5"},
        {"ellipse only", ImageProcessingContext(SelectionType::ELLIPSE, Rect{0, 0, 100, 50}, false, 0),
         "selection=lumivex.SelectionType.ELLIPSE, selection_rect=[0, 0, 100, 50]"},
        {"negative corners, reversed, integral blur", all_flags,
         "mask=img3, selection=lumivex.SelectionType.BOX, selection_rect=[-5, 0, 7, -1], selection_reversed=True, "
         "selection_blur=2.0"},
        {"selection type none keeps only the mask",
         [&] {
             ImageProcessingContext c(named, false);
             // The type NONE makes the rectangle, the flag and the blur meaningless, so none of
             // them reach the text although each is set here.
             c.set_selection(SelectionType::NONE, Rect{1, 2, 3, 4}, true, 3);
             return c;
         }(),
         "mask=img3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.context.as_script(naming), c.text) << c.what;
}

TEST(ProcessingContext, FieldsAndNullness) {
    const Ptr m = gen("m");
    ImageProcessingContext c(m, true);
    EXPECT_EQ(c.mask(), m);
    EXPECT_TRUE(c.is_mask_reversed());
    EXPECT_FALSE(c.is_null());
    EXPECT_EQ(c.selection_type(), SelectionType::NONE);
    // Without a mask and with the selection type still NONE nothing restricts the processing, so
    // the context counts as null again; a selection alone ends that.
    c.set_mask(nullptr, false);
    EXPECT_TRUE(c.is_null());
    c.set_selection(SelectionType::ELLIPSE, Rect{1, 2, 3, 4}, true, 0.5);
    EXPECT_FALSE(c.is_null());
    EXPECT_EQ(c.selection_rect(), (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(c.is_selection_reversed());
    EXPECT_TRUE(c.has_selection_blur());
    EXPECT_DOUBLE_EQ(c.selection_blur(), 0.5);
    const ImageProcessingContext copy = c;
    EXPECT_EQ(copy.selection_type(), SelectionType::ELLIPSE);
}

TEST(ProcessingContext, UnknownSelectionTypeIsRefused) {
    AutoNamingContext naming;
    const ImageProcessingContext c(static_cast<SelectionType>(3), Rect{}, false, 0);
    try {
        (void)c.as_script(naming);
        // Reached only if the call returned. The try block is used instead of a plain throw check
        // because the message is compared as well.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown selection type");
    }
}

// Asking with get_name never assigns a number; only get_response_name and get_response_names do.
// The order of the calls below therefore decides each expected number.
TEST(AutoNaming, OrdinaryNodesAreNumberedOnFirstUse) {
    AutoNamingContext naming;
    const Ptr a = gen("A");
    const Ptr b = unary("B", a);
    EXPECT_EQ(naming.get_name(a), "PREDICTION_NODE#" + a->uuid());
    EXPECT_EQ(naming.get_response_name(a), "img1");
    EXPECT_EQ(naming.get_response_name(a), "img1");  // asked again: same name, no new number
    EXPECT_EQ(naming.get_name(a), "img1");
    EXPECT_EQ(naming.get_name(a->clone()), "img1");  // keyed by id
    EXPECT_EQ(naming.get_response_name(b), "img2");
    EXPECT_EQ(naming.get_name(nullptr), "None");
    EXPECT_TRUE(naming.get_response_names(nullptr).empty());

    // In-place steps and selections assign no variables and take no numbers.
    const Ptr in_place = inplace("I", b);
    EXPECT_TRUE(naming.get_response_names(in_place).empty());
    EXPECT_EQ(naming.get_response_name(in_place), "");
    EXPECT_TRUE(naming.get_response_names(select(b, 0)).empty());
    // The in-place step and the selection came in between, yet this node gets img3, so neither
    // used up a number.
    EXPECT_EQ(naming.get_response_name(gen("C")), "img3");

    // Copies carry the numbering on independently.
    AutoNamingContext copy = naming;
    // Both contexts give img4 to different nodes: after the copy, a number taken in one does not
    // move the counter of the other.
    EXPECT_EQ(copy.get_response_name(gen("D")), "img4");
    EXPECT_EQ(naming.get_response_name(gen("E")), "img4");
}

TEST(AutoNaming, TupleNodesAndTheirSelections) {
    AutoNamingContext naming;
    const Ptr step = unary("split", gen("Image"));
    step->as_tupled(3);
    const Ptr second = select(step, 1);
    const Ptr out_of_range = select(step, 5);

    // Before the step is named, the selection of index 1 is written with a 2 and with the id of
    // its step, not its own.
    EXPECT_EQ(naming.get_name(second), "PREDICTION_NODE2#" + step->uuid());
    EXPECT_EQ(naming.get_response_names(step), (std::vector<std::string>{"img1", "img2", "img3"}));
    EXPECT_EQ(naming.get_response_name(step), "img1, img2, img3");
    // The step stands for three variables, so it has no single name to be referred to by; its
    // selections have one each.
    EXPECT_EQ(naming.get_name(step), "TUPLED");
    EXPECT_EQ(naming.get_name(second), "img2");
    EXPECT_EQ(naming.get_name(select(step, 0)), "img1");
    // Only indexes 0 to 2 exist. The text keeps the index as it was asked for, 5, together with
    // the step's id.
    EXPECT_EQ(naming.get_name(out_of_range), "INVALID_INDEX#" + step->uuid() + " @ 5");
    // The three results used up img1 to img3, so the next node continues at img4.
    EXPECT_EQ(naming.get_response_name(gen("next")), "img4");

    // A selection without source is looked up as an ordinary node.
    const Ptr orphan = select(nullptr, 0);
    EXPECT_EQ(naming.get_name(orphan), "PREDICTION_NODE#" + orphan->uuid());
}

TEST(AutoNaming, SavedFilesShareTheVariablesOfTheirStep) {
    AutoNamingContext naming;
    const Ptr step = unary("U", gen("Image"));
    const auto saved = open_file("/nonexistent/u.fits");
    // The snapshot must be attached before the step is named, because naming the step is what
    // registers the snapshot's id under the same variable.
    step->set_snapshot(saved);
    EXPECT_EQ(naming.get_response_name(step), "img1");
    // A later reference to the saved file finds the step's variable.
    EXPECT_EQ(naming.get_name(saved), "img1");

    // A node never named, whose snapshot was named through another step,
    // is referred to by the snapshot's names.
    const Ptr other = unary("V", gen("Image"));
    other->set_snapshot(saved);
    EXPECT_EQ(naming.get_name(other), "img1");

    // The first registration of the snapshot's id stays.
    const Ptr third = unary("W", gen("Image"));
    third->set_snapshot(saved);
    // The step itself takes the new number img2, but the shared snapshot keeps img1, so references
    // already written to the saved file stay valid.
    EXPECT_EQ(naming.get_response_name(third), "img2");
    EXPECT_EQ(naming.get_name(saved), "img1");
}

}  // namespace
