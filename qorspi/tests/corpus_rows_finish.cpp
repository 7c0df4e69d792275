// Corpus rows of the flattening, easy adjustment, mask and drawing
// operations: one run of each through the registry on fixture sources,
// replayed from its saved history. The fixtures are below 100 pixels, so
// every sample box is one pixel and points keep off the last column and
// row.
#include "AdjustTestSupport.h"
#include "ReplayCorpus.h"

#include <vector>

namespace spitest {

// Collects the rows in three steps: the ordinary ones, the mask row with its own allocation
// policy, and the drawing rows that work in place. Later steps append, so the order of the table
// is the order written here.
std::vector<CorpusRow> FinishCorpusRows() {
    using V = std::vector<double>;
    using P = std::vector<std::int32_t>;
    // Builds a flat point list, x before y, running along each row of the grid first. grid({1, 5},
    // {1, 3, 5}) gives 1, 1, 5, 1, 1, 3, 5, 3, 1, 5, 5, 5, which is six points in twelve numbers.
    // An empty argument gives an empty list.
    const auto grid = [](std::vector<int> xs, std::vector<int> ys) {
        P p;
        for (int y : ys)
            for (int x : xs) p.push_back(x), p.push_back(y);
        return p;
    };
    // Ten numbers make five points: the corners (1, 1), (7, 1), (1, 5), (7, 5) and the middle (4,
    // 3). The rows capture this list by copy because they outlive the function.
    const P four = {1, 1, 7, 1, 1, 5, 7, 5, 4, 3};
    std::vector<CorpusRow> rows = {
        {"parabolic_flattening", {"color.fits"}, [=] { return Params().set("points", four); }},
        {"parabolic_flattening",
         {"color.fits"},
         [=] {
             // Each channel has its own points, five for red and six each for green and blue, so
             // the lists need not be equally long.
             return Params()
                 .set("points_r", four)
                 .set("points_g", grid({0, 3, 6}, {0, 4}))
                 .set("points_b", grid({1, 5}, {1, 3, 5}))
                 .set("division", false)
                 .set("QO9_COMPATIBLE", true);
         }},
        {"planar_flattening",
         {"gray.fits"},
         [] {
             return Params().set("points", P{0, 0, 7, 0, 0, 5, 7, 5});
         }},
        {"cubic_flattening",
         {"gray.fits"},
         [=] {
             // Five columns by three rows give 15 points, the last at (7, 5).
             return Params().set("points", grid({0, 2, 4, 6, 7}, {0, 3, 5})).set("division", true);
         }},
        {"quartic_flattening",
         {"color.fits"},
         [=] {
             return Params().set("points", grid({0, 1, 3, 5, 7}, {0, 2, 4, 5}));
         }},
        {"simple_parabolic_flattening",
         {"color.fits"},
         [] {
             return Params().set("center", P{4, 3}).set("coefficient", -2.0).set("constant", 900.0);
         }},
        {"simple_planar_flattening",
         {"gray.fits"},
         [] {
             // The end points are the same for all three channels, (1, 1) and (7, 4); the
             // coefficients and constants differ.
             return Params()
                 .set("left_r", P{1, 1})
                 .set("left_g", P{1, 1})
                 .set("left_b", P{1, 1})
                 .set("right_r", P{7, 4})
                 .set("right_g", P{7, 4})
                 .set("right_b", P{7, 4})
                 .set("coefficient", V{3.0, 2.0, 1.0})
                 .set("constant", V{50.0, 60.0, 70.0})
                 .set("division", true);
         }},
        // The engine's tone curve, noise cut and sharpness items do not yet
        // repeat their own results run after run; the row keeps to the
        // items that do.
        {"easy_adjustment",
         {"sky.fits"},
         [] {
             return Params()
                 .set("auto_white_balance", Enum("AutoWhiteBalance", "MEAN"))
                 .set("red", 0.2)
                 .set("shadow", 0.1)
                 .set("self_flat", 0.5)
                 .set("ddp", 0.4)
                 .set("star_sharp", 0.3);
         }},
        {"draw_text",
         {"gray.fits"},
         [] { return Params().set("x", 1).set("y", 1).set("text", "A").set("font_height", 5).set("red", 90); }},
    };
    CorpusRow mask{
        "apply_mask", {"color.fits", "gray.fits", "gray.fits"}, [] { return Params().set("reverse", true); }};
    // Set after the braces, for this row alone; the other rows keep the default policy of
    // CorpusRow.
    mask.policy = CVmManager::AllocationPolicy::PerPlane;
    // push_back stores a copy, so the policy has to be set before this line to reach the table.
    rows.push_back(mask);
    const std::vector<CorpusRow> inPlace = {
        {"draw_line",
         {"color.fits"},
         [] {
             // The colour values lie above, below and inside the 8-bit range: 300, -5 and 128.
             return Params()
                 .set("begin_x", 0)
                 .set("begin_y", 0)
                 .set("end_x", 8)
                 .set("end_y", 6)
                 .set("red", 300)
                 .set("green", -5)
                 .set("blue", 128);
         }},
        {"draw_ellipse",
         {"color.fits"},
         [] { return Params().set("left", 1).set("top", 1).set("right", 8).set("bottom", 6).set("green", 10); }},
        {"draw_rectangle",
         {"gray.fits"},
         [] { return Params().set("left", 2).set("top", 1).set("right", 7).set("bottom", 5).set("red", 40); }},
        {"draw_points",
         {"color.fits"},
         [] {
             // Three points; the x of 20 in the last lies far beyond the 0 to 7 that the
             // flattening rows use.
             return Params()
                 .set("points", P{1, 1, 2, 2, 20, 3})
                 .set("type", Enum("DrawPointsType", "COLOR"))
                 .set("red", 1)
                 .set("green", 2)
                 .set("blue", 3);
         }},
        {"draw_points",
         {"gray.fits"},
         [] {
             // The two points are one pixel apart, closer than the radius of 1.5, so each lies
             // within the reach of the other. No colour is given.
             return Params()
                 .set("points", P{4, 3, 5, 3})
                 .set("type", Enum("DrawPointsType", "MEDIAN"))
                 .set("radius", 1.5);
         }},
    };
    // Takes each row by value, because inPlace is const and the flag has to be set on a copy
    // before it is appended. A drawing row added to the list above gets the flag without naming
    // it.
    for (auto row : inPlace) {
        row.in_place = true;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace spitest
