// Construction, copies, moves, swaps, allocation and release of images whose
// blocks live partly in the swap file (the memory limit is 1 MB).
//
// The copy matrix gives every field group of a source and of a target
// distinct values, runs one operation, and checks for each group whether the
// result copied it from the source, took it over (the source lost it), kept
// the target's own, rebuilt or reset it.
#include "ImageTestSupport.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using imagetest::ImageMemory;
using imagetest::Probe;

namespace {

// Everything an image holds, by field group. Pointers identify the owned
// objects; values are compared by content.
struct Snapshot {
    // description
    ImageDataType type;
    bool is_signed;
    int dimension;
    CImage::Axes axes;
    // scale
    double bscale, bzero;
    // pixels
    const CVmImage* store;
    // The shape and the digest stay 0 for an image without a store, because Take reads them only
    // when there is one.
    std::int64_t store_width = 0, store_height = 0, store_planes = 0, store_bytes = 0;
    std::uint64_t pixels = 0;
    // levels
    std::vector<double> level_min, level_max, level_range, level_gamma;
    // flags
    bool own_level, saveable_format, saveable_file;
    // source facts
    std::string org_name, org_path, org_format;
    ImageSourceType source_type;
    int org_planes, org_width, org_height;
    bool org_bayer, org_honeycomb, org_development;
    // camera flags
    bool bayer, honeycomb, development;
    // header
    const CHeader* header;
    // Held by value, so the cards can still be compared after the operation has handed the header
    // on or replaced it.
    std::vector<std::string> cards;
    std::string camera_maker;
    // random state, sampling settings, grid
    std::mt19937 random;
    double ratio;
    std::uint64_t minimum;
    std::vector<int> grid_x, grid_y;
    // history
    const lumivex::ZylImageProcHistory* history;
    // The raw pointers in a snapshot serve for identity only and own nothing. An operation may
    // free what they point to, so compare them after it but do not follow them; the id, name and
    // parameters are copied out for that reason.
    const lumivex::ImageHistoryNode* head;
    std::string head_id, head_name;
    lumivex::ImageParameters head_params;
};

// Reads the groups through the public accessors, and the random state and sampling settings
// through Probe. It is also run on moved-from images, so the store, the header, the history and
// its head may each be null. The empty braces start the skipped members at null or zero.
Snapshot Take(CImage& i) {
    Snapshot s{};
    s.type = i.GetBitsPixel();
    s.is_signed = i.IsSigned();
    s.dimension = i.GetDimension();
    s.axes = i.GetAxes();
    s.bscale = i.GetBscale();
    s.bzero = i.GetBzero();
    s.store = i.GetVmImage();
    if (s.store) {
        s.store_width = s.store->GetWidth();
        s.store_height = s.store->GetHeight();
        s.store_planes = s.store->GetPlanes();
        s.store_bytes = s.store->GetBytesPixel();
        s.pixels = imagetest::PixelDigest(i);
    }
    s.level_min = i.GetLevelMin();
    s.level_max = i.GetLevelMax();
    s.level_range = i.GetLevelRange();
    s.level_gamma = i.GetLevelGamma();
    s.own_level = i.HasOwnLevel();
    s.saveable_format = i.IsSaveableFormat();
    s.saveable_file = i.IsSaveableFile();
    s.org_name = i.GetOrgFileName();
    s.org_path = i.GetOrgFilePath();
    s.org_format = i.GetOrgFileFormat();
    s.source_type = i.GetSourceType();
    s.org_planes = i.GetOrgPlanes();
    s.org_width = i.GetOrgWidth();
    s.org_height = i.GetOrgHeight();
    s.org_bayer = i.IsOrgBayerImage();
    s.org_honeycomb = i.IsOrgHoneyCombImage();
    s.org_development = i.IsOrgDevelopmentImage();
    s.bayer = i.IsBayerImage();
    s.honeycomb = i.IsHoneyCombImage();
    s.development = i.IsDevelopmentImage();
    s.header = i.GetHeader();
    if (s.header) {
        s.cards = s.header->Records();
        s.camera_maker = s.header->GetCameraMaker();
    }
    s.random = Probe::Random(i);
    s.ratio = Probe::Ratio(i);
    s.minimum = Probe::Minimum(i);
    s.grid_x = i.GetHistogramCullXRef();
    s.grid_y = i.GetHistogramCullYRef();
    s.history = i.History().get();
    // Two checks are needed: a moved-from image has no history object, while an image after
    // Empty() has the object but no head node.
    if (i.History() && i.History()->node()) {
        s.head = i.History()->node().get();
        s.head_id = i.History()->node()->uuid();
        s.head_name = i.History()->node()->name();
        s.head_params = i.History()->node()->params();
    }
    return s;
}

// An operation of an image with itself left it as it was.
void ExpectSameImage(const Snapshot& now, const Snapshot& before) {
    // Equal pointers show that the owned objects were not swapped for equal copies, and the digest
    // and cards show that their contents survived. It samples the groups and does not compare each
    // member.
    EXPECT_EQ(now.store, before.store);
    EXPECT_EQ(now.pixels, before.pixels);
    EXPECT_EQ(now.level_min, before.level_min);
    EXPECT_EQ(now.header, before.header);
    EXPECT_EQ(now.cards, before.cards);
    EXPECT_EQ(now.org_name, before.org_name);
    EXPECT_EQ(now.grid_x, before.grid_x);
    EXPECT_EQ(now.head, before.head);
}

// How the result's group relates to the source (src) and the target's own
// state before the operation (dst).
enum class Rel {
    Copied,    // equal to src; src keeps it
    Taken,     // src's very object or value; src lost it
    Kept,      // dst's own, untouched
    NewCopy,   // pixels: a new store holding src's pixels
    NewShape,  // pixels: a new store of src's shape, contents not copied
    NewType,   // pixels: a new store of src's shape and the requested type
    Assigned,  // header: an own header holding src's cards
    Rebuilt,   // grid: new orders for the size; random: src's state advanced by the draws
    Settings,  // ratio and minimum: the defaults, read anew
    Clone,     // history: an own object whose head is a clone of src's head
    Fresh,     // history: a new "Image" with size and levels
    // description: dst's own type, dimension and axes, with src's sign flag
    SignedOnly,
    // description: src's, except that the type is kNewType
    TypeReplaced,
};

// Differs from the types of both test images, and its 4 bytes per pixel differ from their 2 and 1,
// so a type or pixel width carried over by mistake is noticed.
constexpr ImageDataType kNewType = DataTypeReal32;

// The operations table fills this by position and the members share one type, so two swapped
// entries would still compile. Keep the order here and in the table the same: {SignedOnly, Copied,
// Kept, ...} means description SignedOnly, scale Copied, pixels Kept.
struct Expect {
    Rel description, scale, pixels, levels, flags, facts, camera, header, random, ratio, grid, history;
};

// Picks the image that the description should come from, then replaces the one field that the
// relation names. For SignedOnly the 8-bit 40 x 30 x 1 target keeps its type and axes, but takes
// the source's sign flag, false.
void CheckDescription(Rel r, const Snapshot& res, const Snapshot& src, const Snapshot& dst) {
    const Snapshot& from = r == Rel::Kept || r == Rel::SignedOnly ? dst : src;
    EXPECT_EQ(res.type, r == Rel::TypeReplaced ? kNewType : from.type);
    EXPECT_EQ(res.is_signed, r == Rel::SignedOnly ? src.is_signed : from.is_signed);
    EXPECT_EQ(res.dimension, from.dimension);
    EXPECT_EQ(res.axes, from.axes);
}

// Needs the source as it was before and after the operation, because a relation says what the
// source keeps as well as what the result gets.
void CheckPixels(Rel r, const Snapshot& res, const Snapshot& src, const Snapshot& dst, const Snapshot& src_after) {
    switch (r) {
        case Rel::Kept:
            EXPECT_EQ(res.store, dst.store);
            EXPECT_EQ(res.pixels, dst.pixels);
            break;
        case Rel::Taken:
            // The same store address proves that the pixels changed hands without being copied,
            // and the digest that they are still readable through the new owner.
            EXPECT_EQ(res.store, src.store);
            EXPECT_EQ(res.pixels, src.pixels);
            EXPECT_EQ(src_after.store, nullptr);
            break;
        case Rel::NewCopy:
        case Rel::NewShape:
        case Rel::NewType:
            // A fatal assertion leaves this helper only; CheckAll goes on with the next group.
            // Such assertions also require the helper to return void.
            ASSERT_NE(res.store, nullptr);
            EXPECT_NE(res.store, src.store);
            EXPECT_EQ(res.store_width, src.store_width);
            EXPECT_EQ(res.store_height, src.store_height);
            EXPECT_EQ(res.store_planes, src.store_planes);
            // The pixel width follows the type of the result: 2 bytes for the source's 16-bit
            // type, 4 when the requested type replaces it.
            EXPECT_EQ(res.store_bytes, r == Rel::NewType ? CImage::BytesPerPixel(kNewType) : src.store_bytes);
            // For NewShape and NewType the contents of the new store are not specified, so the
            // digest is compared for a real copy only.
            if (r == Rel::NewCopy) {
                EXPECT_EQ(res.pixels, src.pixels);
            }
            EXPECT_EQ(src_after.store, src.store);
            EXPECT_EQ(src_after.pixels, src.pixels) << "the source keeps its pixels";
            break;
        default: FAIL() << "no such relation for pixels";
    }
}

// Checks one group through a projection get, which gathers its members into a pair, tuple or
// vector, so the same code serves groups of different types. emptied_when_taken says whether a
// taken group must leave default values in the source. It is false for plain values, which a move
// can only copy, and for the levels, which the caller checks itself.
template <class Get>
void CheckValue(Rel r, const Snapshot& res, const Snapshot& src, const Snapshot& dst, const Snapshot& src_after,
                Get get, bool emptied_when_taken) {
    if (r == Rel::Kept) {
        EXPECT_EQ(get(res), get(dst));
        return;
    }
    // The other relations need checks of their own. A table entry that ends up here by mistake
    // fails instead of passing unchecked.
    ASSERT_TRUE(r == Rel::Copied || r == Rel::Taken);
    EXPECT_EQ(get(res), get(src));
    if (r == Rel::Copied) {
        EXPECT_EQ(get(src_after), get(src));
    } else if (emptied_when_taken) {
        // The braces build a default value of the projected type: three empty strings for the
        // texts, two empty vectors for the grid.
        EXPECT_EQ(get(src_after), decltype(get(src)){});
    }
}

// Here res and after are snapshots from after the operation, src and dst from before it. The live
// result is passed as well because the parameters of a fresh history node are read from the node
// itself.
void CheckAll(const Expect& e, const Snapshot& res, const Snapshot& src, const Snapshot& dst, const Snapshot& after,
              CImage& result) {
    SCOPED_TRACE("description");
    CheckDescription(e.description, res, src, dst);
    {
        SCOPED_TRACE("scale");
        CheckValue(
            e.scale, res, src, dst, after,
            [](const Snapshot& s) {
                return std::pair{s.bscale, s.bzero};
            },
            false);
    }
    {
        SCOPED_TRACE("pixels");
        CheckPixels(e.pixels, res, src, dst, after);
    }
    {
        SCOPED_TRACE("levels");
        CheckValue(
            e.levels, res, src, dst, after,
            [](const Snapshot& s) {
                return std::vector<std::vector<double>>{s.level_min, s.level_max, s.level_range, s.level_gamma};
            },
            false);
        // The general check cannot be used for the emptied source: the default of the projected
        // type is an outer vector with no elements, whereas an emptied image yields four empty
        // vectors.
        if (e.levels == Rel::Taken) {
            EXPECT_TRUE(after.level_min.empty() && after.level_max.empty() && after.level_range.empty() &&
                        after.level_gamma.empty());
        }
    }
    {
        SCOPED_TRACE("flags");
        CheckValue(
            e.flags, res, src, dst, after,
            [](const Snapshot& s) {
                return std::tuple{s.own_level, s.saveable_format, s.saveable_file};
            },
            false);
    }
    {
        SCOPED_TRACE("source facts");
        const auto facts = [](const Snapshot& s) {
            return std::tuple{s.source_type, s.org_planes,    s.org_width,      s.org_height,
                              s.org_bayer,   s.org_honeycomb, s.org_development};
        };
        const auto texts = [](const Snapshot& s) { return std::tuple{s.org_name, s.org_path, s.org_format}; };
        // Taken: the two texts go over, the rest is copied.
        CheckValue(e.facts == Rel::Taken ? Rel::Copied : e.facts, res, src, dst, after, facts, false);
        // The standard library leaves a moved-from string with unspecified contents. Asking for
        // empty texts therefore tests the image's own rule, not one that strings give for free.
        CheckValue(e.facts, res, src, dst, after, texts, true);
    }
    {
        SCOPED_TRACE("camera flags");
        CheckValue(
            e.camera, res, src, dst, after,
            [](const Snapshot& s) {
                return std::tuple{s.bayer, s.honeycomb, s.development};
            },
            false);
    }
    {
        SCOPED_TRACE("header");
        // A header is either handed over as an object or copied card by card into a separate one.
        // No operation in the table leaves the target's cards in place, so there is no Kept case.
        switch (e.header) {
            case Rel::Taken:
                EXPECT_EQ(res.header, src.header);
                EXPECT_EQ(after.header, nullptr);
                break;
            case Rel::Assigned:
                ASSERT_NE(res.header, nullptr);
                // A shared header would let an edit of one image show up in the other. Whether the
                // target reuses its old header object is left open; only the source's is excluded.
                EXPECT_NE(res.header, src.header);
                EXPECT_EQ(res.cards, src.cards);
                EXPECT_EQ(res.camera_maker, src.camera_maker);
                EXPECT_EQ(after.cards, src.cards);
                break;
            default: FAIL() << "no such relation for the header";
        }
    }
    {
        SCOPED_TRACE("random");
        if (e.random == Rel::Rebuilt) {
            // The source's state, advanced by two draws per column and line.
            std::mt19937 expected = src.random;
            // Building the orders uses up random numbers, so the result's generator is ahead of
            // the source's. For 512 columns and 512 lines that is 2 * 1024 = 2048 draws. A change
            // to how the orders are shuffled changes this count.
            expected.discard(2ull * static_cast<unsigned>(res.axes[0] + res.axes[1]));
            // Comparing generators compares their complete state. EXPECT_TRUE keeps a failure
            // short, as EXPECT_EQ would print the hundreds of numbers that make up each state.
            EXPECT_TRUE(res.random == expected);
            EXPECT_TRUE(after.random == src.random);
        } else {
            CheckValue(
                e.random, res, src, dst, after, [](const Snapshot& s) { return s.random; }, false);
        }
    }
    {
        SCOPED_TRACE("ratio");
        if (e.ratio == Rel::Settings) {
            // The source holds 7.0 and 1,000,000, so these values cannot have been copied. The
            // copy constructor and Clone start from the defaults, while the assignments and the
            // other operations carry the source's settings over.
            EXPECT_EQ(res.ratio, 4.0);
            EXPECT_EQ(res.minimum, 786432u);
        } else {
            CheckValue(
                e.ratio, res, src, dst, after,
                [](const Snapshot& s) {
                    return std::pair{s.ratio, s.minimum};
                },
                false);
        }
    }
    {
        SCOPED_TRACE("grid");
        if (e.grid == Rel::Rebuilt) {
            // Permutations of the columns and the lines, not the source's
            // planted orders.
            std::vector<int> x = res.grid_x, y = res.grid_y;
            // A permutation of 0 to n - 1 sorts into x[k] == k. With the size checked first, this
            // rules out duplicates, gaps and indices outside the image without fixing a particular
            // order.
            std::sort(x.begin(), x.end());
            std::sort(y.begin(), y.end());
            ASSERT_EQ(x.size(), static_cast<std::size_t>(res.axes[0]));
            ASSERT_EQ(y.size(), static_cast<std::size_t>(res.axes[1]));
            // The fatal form stops at the first wrong entry; otherwise one early gap could report
            // hundreds of failures.
            for (std::size_t k = 0; k < x.size(); ++k) ASSERT_EQ(x[k], static_cast<int>(k));
            for (std::size_t k = 0; k < y.size(); ++k) ASSERT_EQ(y[k], static_cast<int>(k));
            EXPECT_EQ(after.grid_x, src.grid_x);
        } else {
            CheckValue(
                e.grid, res, src, dst, after,
                [](const Snapshot& s) {
                    return std::pair{s.grid_x, s.grid_y};
                },
                true);
        }
    }
    {
        SCOPED_TRACE("history");
        // The history object and its head node are checked apart, since an operation may keep the
        // object and still replace the node in it.
        switch (e.history) {
            case Rel::Kept:
                EXPECT_EQ(res.history, dst.history);
                EXPECT_EQ(res.head, dst.head);
                break;
            case Rel::Taken:
                EXPECT_EQ(res.history, src.history);
                EXPECT_EQ(res.head, src.head);
                EXPECT_EQ(after.history, nullptr);
                break;
            case Rel::Clone:
                ASSERT_NE(res.history, nullptr);
                EXPECT_NE(res.history, src.history);
                EXPECT_NE(res.history, dst.history);
                // The head is a separate node with the same id, name and parameters. The id
                // therefore names a processing step, not an object, and must not be used to tell
                // two images apart.
                EXPECT_NE(res.head, src.head);
                EXPECT_EQ(res.head_id, src.head_id);
                EXPECT_EQ(res.head_name, src.head_name);
                EXPECT_TRUE(res.head_params == src.head_params);
                EXPECT_EQ(after.head, src.head) << "the source keeps its history";
                break;
            case Rel::Fresh: {
                ASSERT_NE(res.history, nullptr);
                EXPECT_NE(res.history, src.history);
                // The expected numbers come from the source, so the new node has to describe the
                // source's shape and levels, not those the target had before.
                const auto head = result.History()->node();
                ASSERT_TRUE(head);
                EXPECT_TRUE(head->isGenerateImageNode());
                EXPECT_EQ(head->name(), "Image");
                EXPECT_EQ(head->get_param("width").get_int32(), src.axes[0]);
                EXPECT_EQ(head->get_param("height").get_int32(), src.axes[1]);
                EXPECT_EQ(head->get_param("planes").get_int32(), src.axes[2]);
                EXPECT_EQ(head->get_param("level_min").get_float64_array(), src.level_min);
                EXPECT_EQ(head->get_param("level_max").get_float64_array(), src.level_max);
                EXPECT_EQ(head->get_param("gamma").get_float64_array(), src.level_gamma);
                // Width, height, planes, level_min, level_max and gamma make six. The count
                // catches an additional parameter, such as sigma left over from the planted node;
                // the level range is not recorded.
                EXPECT_EQ(head->params().size(), 6u);
                EXPECT_EQ(after.head, src.head);
                break;
            }
            default: FAIL() << "no such relation for the history";
        }
    }
}

// The tests compare the result with both images, which works only while the two differ. A field
// added to Snapshot needs different values in the source and the target, or Copied and Kept cannot
// be told apart.
class ImageCopies : public ImageMemory {
protected:
    // A 16-bit 512 x 512 x 3 source (1.5 MB, more than the memory limit)
    // with every group set apart from the defaults.
    std::unique_ptr<CImage> MakeSource() {
        auto i = std::make_unique<CImage>(manager, DataTypeInt16, 512, 512, 3, 2.0, 100.0, false);
        imagetest::FillPattern(*i, 11);
        // Writing through the references bypasses the setters, so the range has to be given by
        // hand: 100 - 1 = 99, 200 - 2 = 198, 300 - 3 = 297.
        i->LevelMinRef() = {1, 2, 3};
        i->LevelMaxRef() = {100, 200, 300};
        i->LevelRangeRef() = {99, 198, 297};
        i->LevelGammaRef() = {1.0, 0.8, 1.2};
        Plant(*i, "src");
        return i;
    }
    // An 8-bit 40 x 30 x 1 target with values of its own.
    std::unique_ptr<CImage> MakeTarget() {
        // The sign flag, the last argument, is the opposite of the source's, which is what makes
        // SignedOnly visible.
        auto i = std::make_unique<CImage>(manager, DataTypeInt8, 40, 30, 1, 1.0, 0.0, true);
        imagetest::FillPattern(*i, 22);
        i->LevelMinRef() = {5};
        i->LevelMaxRef() = {50};
        i->LevelRangeRef() = {45};
        i->LevelGammaRef() = {2.0};
        Plant(*i, "dst");
        return i;
    }
    static void Plant(CImage& i, const std::string& tag) {
        // Some flags take s and others !s, so each image holds a mixture of true and false.
        // Resetting a group to one value would then differ from copying it.
        const bool s = tag == "src";
        i.SetOwnLevel(s);
        i.SetSaveableFormat(s);
        i.SetSaveableFile(!s);
        i.SetOrgFileName("/data/" + tag + ".fits");
        i.SetOrgFileFormat("FITS-" + tag);
        i.SetSourceType(s ? SourceTypeInt12 : SourceTypeReal64);
        i.SetOrgPlanes(s ? 1 : 3);
        i.SetOrgWidth(s ? 4000 : 10);
        i.SetOrgHeight(s ? 3000 : 20);
        i.SetOrgBayerImage(s);
        i.SetOrgHoneyCombImage(!s);
        i.SetOrgDevelopmentImage(s);
        i.SetBayerImage(!s);
        i.SetHoneyCombImage(s);
        i.SetDevelopmentImage(!s);
        i.GetHeader()->Add("OBJECT  = '" + tag + "'");
        i.GetHeader()->Add("TELESCOP= 'T-" + tag + "'");
        i.GetHeader()->SetCameraMaker("maker-" + tag);
        // Different numbers of draws put the two generators into different states, so a copied
        // state can be told from a kept one.
        Probe::Random(i).discard(s ? 1000 : 77);
        Probe::RatioRef(i) = s ? 7.0 : 3.0;
        Probe::MinimumRef(i) = s ? 1'000'000 : 900'000;
        // Three entries cannot be an order of 512 columns, nor one entry an order of 40. A rebuilt
        // grid is thus told from a copied one by its length alone.
        i.GetHistogramCullXRef() = s ? std::vector<int>{9, 8, 7} : std::vector<int>{1};
        i.GetHistogramCullYRef() = s ? std::vector<int>{6, 5} : std::vector<int>{2};
        lumivex::ImageParameters params;
        params.set("sigma", 1.5);
        // Replaces the "Image" node that the constructor made. The name and the sigma parameter
        // tell a clone of this node from a fresh one.
        i.History()->reset(std::make_shared<lumivex::GenerateImageNode>("step-" + tag, params, nullptr));
    }
};

// One row of the table. Operations that create an image store it in made, which the test loop
// owns, so the returned raw pointer is still valid when the snapshot of the result is taken.
struct Operation {
    const char* name;
    // Runs on (source, target); returns the result image, which is the
    // target or a new image kept in `made`.
    std::function<CImage*(CImage& src, CImage& dst, std::unique_ptr<CImage>& made)> run;
    Expect expect;
};

using R = Rel;

TEST_F(ImageCopies, EveryOperationCarriesEachGroupAsSpecified) {
    // The rows differ in a few places that are easy to get wrong. Copying rebuilds the grid, while
    // moving takes it and CopyProperties copies it. Create and CloneWithoutImage() start a fresh
    // history, but CloneWithoutImage(type) clones the source's head.
    const Operation operations[] = {
        {"copy constructor",
         [](CImage& s, CImage&, std::unique_ptr<CImage>& m) { return (m = std::make_unique<CImage>(s)).get(); },
         {R::Copied, R::Copied, R::NewCopy, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Settings, R::Rebuilt, R::Clone}},
        {"Clone",
         [](CImage& s, CImage&, std::unique_ptr<CImage>& m) { return (m = s.Clone()).get(); },
         {R::Copied, R::Copied, R::NewCopy, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Settings, R::Rebuilt, R::Clone}},
        {"copy assignment",
         [](CImage& s, CImage& d, std::unique_ptr<CImage>&) { return &(d = s); },
         {R::Copied, R::Copied, R::NewCopy, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Copied, R::Rebuilt, R::Clone}},
        {"CopyImage",
         [](CImage& s, CImage& d, std::unique_ptr<CImage>&) {
             // CopyImage reports failure by its return value and not by an exception, so the
             // result is checked here.
             EXPECT_TRUE(d.CopyImage(s));
             return &d;
         },
         {R::Copied, R::Copied, R::NewCopy, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Copied, R::Rebuilt, R::Clone}},
        {"move constructor",
         [](CImage& s, CImage&, std::unique_ptr<CImage>& m) {
             // The source object itself lives on after the move, and the test takes a snapshot of
             // it to see what it lost.
             return (m = std::make_unique<CImage>(std::move(s))).get();
         },
         {R::Copied, R::Copied, R::Taken, R::Taken, R::Copied, R::Taken, R::Copied, R::Taken, R::Copied, R::Copied,
          R::Taken, R::Taken}},
        {"move assignment",
         [](CImage& s, CImage& d, std::unique_ptr<CImage>&) { return &(d = std::move(s)); },
         {R::Copied, R::Copied, R::Taken, R::Taken, R::Copied, R::Taken, R::Copied, R::Taken, R::Copied, R::Copied,
          R::Taken, R::Taken}},
        {"CopyProperties",
         [](CImage& s, CImage& d, std::unique_ptr<CImage>&) {
             // The target keeps its pixels, so its type and axes have to stay as they are too;
             // otherwise the description would no longer match the store. Levels, random state and
             // history stay with the pixels.
             d.CopyProperties(s);
             return &d;
         },
         {R::SignedOnly, R::Copied, R::Kept, R::Kept, R::Copied, R::Copied, R::Copied, R::Assigned, R::Kept, R::Copied,
          R::Copied, R::Kept}},
        {"Create",
         [](CImage& s, CImage& d, std::unique_ptr<CImage>&) {
             EXPECT_TRUE(d.Create(s));
             return &d;
         },
         {R::Copied, R::Copied, R::NewShape, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Copied, R::Rebuilt, R::Fresh}},
        {"CloneWithoutImage()",
         [](CImage& s, CImage&, std::unique_ptr<CImage>& m) { return (m = s.CloneWithoutImage()).get(); },
         {R::Copied, R::Copied, R::NewShape, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Copied, R::Rebuilt, R::Fresh}},
        {"CloneWithoutImage(type)",
         [](CImage& s, CImage&, std::unique_ptr<CImage>& m) { return (m = s.CloneWithoutImage(kNewType)).get(); },
         {R::TypeReplaced, R::Copied, R::NewType, R::Copied, R::Copied, R::Copied, R::Copied, R::Assigned, R::Rebuilt,
          R::Copied, R::Rebuilt, R::Clone}},
    };
    // Each operation gets a new pair, because the moves empty the source and the others overwrite
    // the target.
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        auto src = MakeSource();
        auto dst = MakeTarget();
        // Stops the test if the source fits into memory, as the operations would then not deal
        // with swapped-out blocks at all.
        ASSERT_FALSE(src->IsOnMemory()) << "the source should be partly in the swap file";
        // Both snapshots must be taken before the operation runs, since it may change or free what
        // they describe.
        const Snapshot before_src = Take(*src);
        const Snapshot before_dst = Take(*dst);
        std::unique_ptr<CImage> made;
        CImage* result = op.run(*src, *dst, made);
        ASSERT_NE(result, nullptr);
        const Snapshot res = Take(*result);
        const Snapshot after = Take(*src);
        CheckAll(op.expect, res, before_src, before_dst, after, *result);
    }
}

TEST_F(ImageCopies, SwapExchangesEveryGroup) {
    auto a = MakeSource();
    auto b = MakeTarget();
    const Snapshot sa = Take(*a), sb = Take(*b);
    a->Swap(*b);
    const Snapshot ra = Take(*a), rb = Take(*b);
    // Checks crosswise: a must now hold what b held, and b what a held. The pairs carry pointers,
    // so the snapshots are not copied.
    for (const auto& [res, want] : {std::pair{&ra, &sb}, std::pair{&rb, &sa}}) {
        EXPECT_EQ(res->type, want->type);
        EXPECT_EQ(res->axes, want->axes);
        EXPECT_EQ(res->dimension, want->dimension);
        EXPECT_EQ(res->bscale, want->bscale);
        // Equal addresses for store, header and history mean that the objects themselves changed
        // places; a swap by way of temporary copies would fail here.
        EXPECT_EQ(res->store, want->store);
        EXPECT_EQ(res->pixels, want->pixels);
        EXPECT_EQ(res->level_min, want->level_min);
        EXPECT_EQ(res->level_gamma, want->level_gamma);
        EXPECT_EQ(res->org_name, want->org_name);
        EXPECT_EQ(res->org_path, want->org_path);
        EXPECT_EQ(res->source_type, want->source_type);
        EXPECT_EQ(res->bayer, want->bayer);
        EXPECT_EQ(res->header, want->header);
        EXPECT_EQ(res->cards, want->cards);
        EXPECT_TRUE(res->random == want->random);
        EXPECT_EQ(res->ratio, want->ratio);
        EXPECT_EQ(res->grid_x, want->grid_x);
        EXPECT_EQ(res->history, want->history);
        EXPECT_EQ(res->head, want->head);
    }

    // With itself: nothing changes.
    a->Swap(*a);
    // Compared with the state after the first swap, as a by now holds the former target.
    ExpectSameImage(Take(*a), ra);
}

TEST_F(ImageCopies, AssigningAnImageToItselfChangesNothing) {
    auto a = MakeSource();
    const Snapshot s = Take(*a);
    // Going through a second name keeps compilers from warning about the self-assignment and
    // self-move below.
    CImage& alias = *a;
    *a = alias;
    EXPECT_TRUE(a->CopyImage(alias));
    *a = std::move(alias);
    // An ordinary copy would replace the store, build new orders and clone the head. The same
    // pointers and the planted grid of 9, 8, 7 show that the operation stopped before any of this.
    // Emptying the target first would have destroyed the only pixels.
    ExpectSameImage(Take(*a), s);
}

TEST_F(ImageCopies, MovedFromImageIsEmptyAndCanBeAssignedAgain) {
    auto src = MakeSource();
    // The id must be read before the move, which leaves the source without a history.
    const std::string head_id = src->History()->node()->uuid();
    auto moved = std::make_unique<CImage>(std::move(*src));
    // A moved-from image has no store, and its header and history pointers are null. Callers have
    // to test both pointers before use, unlike after Empty(), which keeps the two objects.
    EXPECT_TRUE(src->IsEmpty());
    EXPECT_EQ(src->History(), nullptr);
    EXPECT_EQ(src->GetHeader(), nullptr);
    EXPECT_TRUE(src->IsCcd()) << "no header: no maker";

    // A new value for the moved-from image gives it a header and history of
    // its own again.
    *src = *moved;
    ASSERT_NE(src->GetHeader(), nullptr);
    EXPECT_EQ(src->GetHeader()->Records(), moved->GetHeader()->Records());
    ASSERT_TRUE(src->History());
    // The assignment clones the head along with its id, so the id that left with the move comes
    // back through the copy.
    EXPECT_EQ(src->History()->node()->uuid(), head_id);
    EXPECT_EQ(imagetest::PixelDigest(*src), imagetest::PixelDigest(*moved));

    // Two nodes with the same id exist at this point. Destroying one image must release its own
    // node and not the one that happens to share the id.
    src.reset();
    ASSERT_TRUE(moved->History()->node()) << "destroying the copy leaves the other history alone";
    EXPECT_EQ(moved->History()->node()->uuid(), head_id);
}

TEST_F(ImageCopies, CopiesOfAnEmptyImageAreEmpty) {
    auto src = MakeSource();
    src->EmptyImage();
    // Read after the emptying, so the comparison below holds whatever EmptyImage leaves in the
    // header.
    const std::vector<std::string> cards = src->GetHeader()->Records();

    // Having no pixels is not an error for a copy: the constructor does not throw, and the copy
    // takes the type, axes, levels and cards.
    CImage copy(*src);
    auto target = MakeTarget();
    *target = *src;
    // The assigned target had a store of its own before, so it must also have released its old
    // pixels to count as empty.
    for (CImage* c : {&copy, target.get()}) {
        EXPECT_TRUE(c->IsEmpty());
        EXPECT_EQ(c->GetBitsPixel(), DataTypeInt16);
        EXPECT_EQ(c->GetAxes(), (CImage::Axes{512, 512, 3}));
        EXPECT_EQ(c->GetLevelMax(), src->GetLevelMax());
        EXPECT_EQ(c->GetHeader()->Records(), cards);
    }
}

TEST_F(ImageCopies, CreateAndCloneWithoutImageNeedPixels) {
    auto src = MakeSource();
    src->EmptyImage();
    auto target = MakeTarget();
    // A false result does not mean that the target is untouched. Its store is gone and the
    // source's type, axes and scale are already in place, while its levels and cards have been
    // cleared.
    EXPECT_FALSE(target->Create(*src));
    EXPECT_TRUE(target->IsEmpty());
    EXPECT_EQ(target->GetBitsPixel(), DataTypeInt16);
    EXPECT_EQ(target->GetAxes(), (CImage::Axes{512, 512, 3}));
    EXPECT_EQ(target->GetBscale(), 2.0);
    EXPECT_EQ(target->GetBzero(), 100.0);
    EXPECT_TRUE(target->GetLevelMin().empty()) << "emptied";
    EXPECT_EQ(target->GetHeader()->GetCount(), 0);

    // Both forms answer a missing store with a null pointer, but the one with a type also writes a
    // message to the standard error stream.
    EXPECT_EQ(src->CloneWithoutImage(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(src->CloneWithoutImage(DataTypeReal32), nullptr);
    // Reading the captured text also ends the capture, so each capture has to be paired with one
    // such call.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "m_pVmImage is nullptr\n");
}

TEST_F(ImageCopies, CloneWithoutImageOfAColourImage) {
    auto src = std::make_unique<CImage>(manager, DataTypeInt16, 100, 80, 3, 1.0, 0.0, true);
    src->LevelMinRef() = {1, 2, 3};
    src->LevelMaxRef() = {4, 5, 6};
    src->LevelGammaRef() = {1.0, 1.5, 2.0};
    src->GetHeader()->Add("OBJECT  = 'M42'");

    const auto real = src->CloneWithoutImage(DataTypeReal32);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->GetBitsPixel(), DataTypeReal32);
    EXPECT_EQ(real->GetAxes(), (CImage::Axes{100, 80, 3}));
    // The byte count follows the requested type: 100 * 80 * 3 * 4 = 96,000, against 48,000 for the
    // 16-bit source.
    EXPECT_EQ(real->GetImageSize(), 100 * 80 * 3 * 4);
    EXPECT_EQ(real->GetVmImage()->GetBytesPixel(), 4);
    EXPECT_EQ(real->GetLevelMax(), src->GetLevelMax());
    EXPECT_EQ(real->GetHeader()->Records(), src->GetHeader()->Records());
    // With a type given, the clone continues the source's history under the same id. Without one,
    // as checked below, it starts over with an "Image" node that carries the source's size and
    // levels.
    EXPECT_EQ(real->History()->node()->uuid(), src->History()->node()->uuid());

    const auto same = src->CloneWithoutImage();
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetBitsPixel(), DataTypeInt16);
    const auto head = same->History()->node();
    EXPECT_EQ(head->name(), "Image");
    EXPECT_EQ(head->get_param("width").get_int32(), 100);
    EXPECT_EQ(head->get_param("height").get_int32(), 80);
    EXPECT_EQ(head->get_param("planes").get_int32(), 3);
    EXPECT_EQ(head->get_param("level_min").get_float64_array(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(head->get_param("gamma").get_float64_array(), (std::vector<double>{1.0, 1.5, 2.0}));
}

TEST_F(ImageMemory, SizedConstructorDescribesAndAllocates) {
    struct Case {
        ImageDataType type;
        int width, height, planes;
        int dimension;
    };
    // The dimension depends on the plane count: 2 for a single plane and 3 for two or more. Width
    // and height have no part in it.
    for (const Case c :
         {Case{DataTypeInt8, 9, 7, 1, 2}, Case{DataTypeInt16, 9, 7, 3, 3}, Case{DataTypeInt32, 3, 2, 2, 3},
          Case{DataTypeReal32, 5, 5, 1, 2}, Case{DataTypeReal64, 5, 4, 4, 3}}) {
        CImage image(manager, c.type, c.width, c.height, c.planes, 0.5, -3.0, false);
        EXPECT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.GetDimension(), c.dimension);
        EXPECT_EQ(image.GetVmImage()->GetBytesPixel(), CImage::BytesPerPixel(c.type));
        EXPECT_EQ(image.GetVmImage()->GetPlanes(), c.planes);
        // The constructor leaves the maximum and the range at 0, unlike AllocLevel, which sets
        // both to 1. Real levels have to be set before the range is used as a divisor.
        EXPECT_EQ(image.GetLevelMin(), std::vector<double>(static_cast<std::size_t>(c.planes), 0.0));
        EXPECT_EQ(image.GetLevelMax(), std::vector<double>(static_cast<std::size_t>(c.planes), 0.0));
        EXPECT_EQ(image.GetLevelRange(), std::vector<double>(static_cast<std::size_t>(c.planes), 0.0));
        EXPECT_EQ(image.GetLevelGamma(), std::vector<double>(static_cast<std::size_t>(c.planes), 1.0));
        EXPECT_EQ(image.GetHistogramCullXRef().size(), static_cast<std::size_t>(c.width));
        EXPECT_EQ(image.GetHistogramCullYRef().size(), static_cast<std::size_t>(c.height));
        const auto head = image.History()->node();
        EXPECT_EQ(head->name(), "Image");
        EXPECT_EQ(head->get_param("width").get_int32(), c.width);
        EXPECT_EQ(head->get_param("planes").get_int32(), c.planes);
        // Just width, height and planes. The levels are not recorded here, in contrast to the six
        // parameters of a node made by Create.
        EXPECT_EQ(head->params().size(), 3u);
    }
    // No type means no bytes per line: the store refuses.
    EXPECT_THROW(CImage(manager, DataTypeNone, 4, 4, 1, 1.0, 0.0, true), lumivex::CVmMemoryAllocationError);
    EXPECT_THROW(CImage(nullptr, DataTypeInt8, 4, 4, 1, 1.0, 0.0, true), lumivex::CVmMemoryAllocationError);

    // A negative plane count is refused as a shape before the store is
    // asked: no memory is committed, and a missing manager does not matter.
    const std::int64_t committed = manager->GetCommittedBlocks();
    // The smallest int has no positive counterpart, so it also catches a check that negates the
    // count or multiplies it before looking at its sign.
    for (const int planes : {-1, -3, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(planes);
        EXPECT_THROW(CImage(manager, DataTypeInt16, 4, 4, planes, 1.0, 0.0, true), std::length_error);
        // A missing manager alone gives CVmMemoryAllocationError, as shown above. Getting
        // length_error here proves that the plane count is checked first.
        EXPECT_THROW(CImage(nullptr, DataTypeInt16, 4, 4, planes, 1.0, 0.0, true), std::length_error);
    }
    EXPECT_EQ(manager->GetCommittedBlocks(), committed);
}

TEST_F(ImageMemory, TwoImagesOfOneSizeGetTheSameSamplingOrders) {
    // New images start their generators from the same state, which makes the orders, and whatever
    // is sampled with them, repeatable. A seed that differs from image to image would break this.
    CImage a(manager, DataTypeInt8, 31, 17, 1, 1.0, 0.0, true);
    CImage b(manager, DataTypeInt8, 31, 17, 1, 1.0, 0.0, true);
    EXPECT_EQ(a.GetHistogramCullXRef(), b.GetHistogramCullXRef());
    EXPECT_EQ(a.GetHistogramCullYRef(), b.GetHistogramCullYRef());
}

TEST_F(ImageMemory, EmptyKeepsTheDescriptionForAnotherAllocation) {
    CImage image(manager, DataTypeInt16, 300, 200, 3, 2.0, 5.0, false);
    image.GetHeader()->Add("OBJECT  = 'M31'");
    image.GetHeader()->SetCameraMaker("ZWO");
    image.Empty();
    EXPECT_TRUE(image.IsEmpty());
    // The size comes from the description and not from the store: 300 * 200 * 3 * 2 = 360,000
    // bytes, although no pixels are allocated. It therefore cannot tell whether an image is empty.
    EXPECT_EQ(image.GetImageSize(), 300 * 200 * 3 * 2);
    EXPECT_EQ(image.GetBscale(), 2.0);
    EXPECT_FALSE(image.IsSigned());
    EXPECT_TRUE(image.GetLevelGamma().empty());
    EXPECT_EQ(image.GetHeader()->GetCount(), 0);
    EXPECT_EQ(image.GetHeader()->GetCameraMaker(), "ZWO") << "camera metadata stay";
    EXPECT_FALSE(image.IsHistogramCullParam());
    ASSERT_TRUE(image.History()) << "the history object stays";
    // The history object and the header survive, but the head node does not. Code that runs after
    // Empty() has to check the node before following it.
    EXPECT_EQ(image.History()->node(), nullptr);

    EXPECT_FALSE(image.AllocImage()) << "no store to take a manager from";
    // Fatal on failure, because the next check follows the store pointer.
    ASSERT_TRUE(image.AllocImage(manager));
    // The lines are stored without padding: 600 bytes per line * 200 lines * 3 planes is exactly
    // the size from the description.
    EXPECT_EQ(image.GetVmImage()->GetBytesPerLine() * image.GetVmImage()->GetHeight() * image.GetVmImage()->GetPlanes(),
              image.GetImageSize());
    EXPECT_TRUE(image.GetLevelMin().empty()) << "allocation leaves the levels alone";
    // Allocation builds the sampling orders again, but levels have to be allocated or set in a
    // separate step.
    EXPECT_TRUE(image.IsHistogramCullParam());

    // With a store, the manager comes from it.
    const CVmImage* before = image.GetVmImage();
    ASSERT_TRUE(image.AllocImage());
    // A different address is certain only if the old store still exists while the new one is
    // built. That order is also what lets a failed allocation fall back on the old pixels.
    EXPECT_NE(image.GetVmImage(), before);
}

TEST_F(ImageMemory, FailedAllocationKeepsThePreviousPixels) {
    CImage image(manager, DataTypeInt16, 256, 256, 1, 1.0, 0.0, true);
    imagetest::FillPattern(image, 5);
    const CVmImage* store = image.GetVmImage();
    {
        // The rows hold shared pointers to the manager. The surrounding block destroys them before
        // the reset further down; a surviving copy would keep the manager alive and the error
        // cases would not occur.
        struct Case {
            const char* why;
            int width, height;
            std::shared_ptr<CVmManager> manager;
        };
        // In numbers, the first case asks for 256 * 262,144 * 2 bytes, which is 128 MB. The second
        // needs 2,097,152 bytes for a single line.
        const Case cases[] = {
            {"larger than memory and swap together", 256, 1 << 18, manager},
            {"a line longer than a block", 1 << 20, 4, manager},
            {"no manager", 256, 256, nullptr},
            {"no size", 0, 256, manager},
        };
        for (const Case& c : cases) {
            // The new size goes into the description only. Until an allocation succeeds,
            // description and store disagree, and the failed attempts leave it that way.
            image.SetWidth(c.width);
            image.SetHeight(c.height);
            EXPECT_FALSE(image.AllocImage(c.manager)) << c.why;
            EXPECT_EQ(image.GetVmImage(), store) << c.why;
        }
    }  // the table holds the manager
    // Puts the size back to that of the store that survived, so that description and pixels match
    // again for the digest.
    image.SetWidth(256);
    image.SetHeight(256);
    EXPECT_EQ(imagetest::PixelDigest(image), imagetest::PatternDigest(5, 256 * 256 * 2));

    // A manager that is gone gives nothing to allocate from; the operations
    // that cannot tell this from a failure pass the error on.
    CImage orphan(manager, DataTypeInt8, 8, 8, 1, 1.0, 0.0, true);
    // Drops the last owner. The images do not keep the manager alive, so from here on orphan has
    // pixels whose manager no longer exists.
    manager.reset();
    using Deleted = lumivex::CVmManagerHandleDeletedError;
    // AllocImage turns the missing manager into false and leaves the old store in place. The calls
    // below let the exception through, even those that otherwise report failure by false or a null
    // pointer.
    EXPECT_FALSE(orphan.AllocImage());
    EXPECT_FALSE(orphan.IsEmpty());
    EXPECT_THROW(orphan.CloneWithoutImage(), Deleted);
    EXPECT_THROW(orphan.CloneWithoutImage(DataTypeReal32), Deleted);
    EXPECT_THROW((void)CImage().Create(orphan), Deleted);
    EXPECT_THROW((void)CImage().CopyImage(orphan), Deleted);
    EXPECT_THROW(CImage copy(orphan), Deleted);
}

TEST_F(ImageMemory, CopyThatRunsOutOfMemoryFailsCleanly) {
    // 1 MB of memory and 1 MB of swap: a 1.5 MB image fits once, not twice.
    UseManager(1, 1);
    CImage big(manager, DataTypeInt16, 512, 512, 3, 1.0, 0.0, true);
    imagetest::FillPattern(big, 8);

    CImage target(manager, DataTypeInt8, 16, 16, 1, 1.0, 0.0, true);
    // Counts the blocks of both images, including the one block that the small target occupies.
    const std::int64_t committed = manager->GetCommittedBlocks();
    // In contrast to a failed AllocImage, a failed CopyImage costs the target its former pixels,
    // because it is emptied before the new store is requested.
    EXPECT_FALSE(target.CopyImage(big));
    EXPECT_TRUE(target.IsEmpty()) << "no store without blocks is left behind";
    // Assignment and construction have no return value to report with, so the same shortage
    // appears as an exception.
    EXPECT_THROW(target = big, lumivex::CVmMemoryAllocationError);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_THROW(CImage copy(big), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(big.CloneWithoutImage(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(big.CloneWithoutImage(DataTypeInt16), nullptr);
    // Searches for the message instead of comparing the whole text, so other output on the stream
    // does not matter.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("std::bad_alloc occurred.\n"), std::string::npos);
    // Five failed attempts have read from or been modelled on this image by now, and none may have
    // disturbed its pixels, part of which lie in the swap file.
    EXPECT_EQ(imagetest::PixelDigest(big), imagetest::PatternDigest(8, 512 * 512 * 3 * 2));

    // Nothing of the failed copies stays allocated (the target's own block
    // went with its emptying).
    EXPECT_EQ(manager->GetCommittedBlocks(), committed - 1);
    // The target went through two failed copies, so this also shows that it remains usable once
    // the request is small enough.
    CImage small(manager, DataTypeInt8, 64, 64, 1, 1.0, 0.0, true);
    EXPECT_TRUE(target.CopyImage(small));
    EXPECT_EQ(imagetest::PixelDigest(target), imagetest::PixelDigest(small));
}

// Progress of the forms that take a target and a caption arrives at the
// target as WM_PROGRESS messages, starting with the caption.
class Recorder : public lumivex::msg::MessageTarget {
public:
    // Called for each message sent to the target. Messages other than WM_PROGRESS are ignored, and
    // 0 is returned in each case.
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        // The caption travels as a pointer inside an integer argument. It is copied into a string
        // at once, because the sender's text need not outlive the message. A start without a
        // caption is not recorded.
        if (code == lumivex::PROGRESS_BEGIN && arg) captions.emplace_back(reinterpret_cast<const char*>(arg));
        if (code == lumivex::PROGRESS_END) ++ends;
        return 0;
    }
    std::vector<std::string> captions;
    int ends = 0;
};

TEST_F(ImageMemory, TargetFormsReportToTheTarget) {
    CImage src(manager, DataTypeInt16, 64, 64, 3, 1.0, 0.0, true);
    using Run = std::function<bool(CImage&, lumivex::msg::WindowHandle, const char*)>;
    // The forms share one source image. The two AllocImage forms replace its store, which does no
    // harm because only success is checked. ChangePlanes and ChangeSize work on a temporary copy,
    // so the source keeps its 64 x 64 x 3 shape for the other forms.
    const std::pair<const char*, Run> forms[] = {
        {"copy constructor", [](CImage& s, auto t, auto c) { return !CImage(s, t, c).IsEmpty(); }},
        {"Clone", [](CImage& s, auto t, auto c) { return s.Clone(t, c) != nullptr; }},
        {"CopyImage", [](CImage& s, auto t, auto c) { return CImage().CopyImage(s, t, c); }},
        {"AllocImage", [](CImage& s, auto t, auto c) { return s.AllocImage(t, c); }},
        {"AllocImage with manager", [](CImage& s, auto t, auto c) { return s.AllocImage(s.VmManager(), t, c); }},
        {"Create", [](CImage& s, auto t, auto c) { return CImage().Create(s, t, c); }},
        {"CloneWithoutImage", [](CImage& s, auto t, auto c) { return s.CloneWithoutImage(t, c) != nullptr; }},
        {"CloneWithoutImage(type)",
         [](CImage& s, auto t, auto c) { return s.CloneWithoutImage(DataTypeReal64, t, c) != nullptr; }},
        {"ChangePlanes", [](CImage& s, auto t, auto c) { return CImage(s).ChangePlanes(1, t, c); }},
        {"ChangeSize", [](CImage& s, auto t, auto c) { return CImage(s).ChangeSize(32, 32, t, c); }},
    };
    for (const auto& [name, run] : forms) {
        // A new recorder for each form, so the first caption and the count of ends belong to this
        // run alone.
        Recorder recorder;
        EXPECT_TRUE(run(src, recorder.handle(), "作業中")) << name;
        // Fatal on failure, because front() on an empty vector is undefined.
        ASSERT_FALSE(recorder.captions.empty()) << name;
        // The caption is not ASCII, so it also shows that the bytes of the text arrive unchanged.
        EXPECT_EQ(recorder.captions.front(), "作業中") << name;
        // At least one and not exactly one: an operation may consist of several steps that each
        // report their own end.
        EXPECT_GE(recorder.ends, 1) << name;
        // No target: no sink, same result.
        EXPECT_TRUE(run(src, lumivex::msg::WindowHandle(), "none")) << name;
    }
    lumivex::msg::WindowHandle gone;
    {
        Recorder recorder;
        // The handle is copied out and outlives the recorder, which is destroyed at the closing
        // brace.
        gone = recorder.handle();
    }
    // The constructor still reports its progress to this handle. The messages have to be dropped
    // without touching the destroyed recorder, and the allocation must go through as usual.
    CImage sized(manager, DataTypeInt8, 16, 16, 1, 1.0, 0.0, true, gone, "gone");
    EXPECT_FALSE(sized.IsEmpty()) << "a target that no longer exists is harmless";
}

}  // namespace
