// Plane-count and size changes: a new store of the new shape, new levels for
// a new plane count, and the old shape, levels and pixels kept whenever the
// new store cannot be had.
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using imagetest::ImageMemory;

namespace {

// Each test builds an image with Make, takes a snapshot with Keep, tries a change and then
// compares with ExpectUnchanged or field by field. The manager comes from the base fixture, so a
// test that drops it can build no more images afterwards.
class ImageShape : public ImageMemory {
protected:
    std::unique_ptr<CImage> Make(int planes, int width = 64, int height = 48) {
        auto i = std::make_unique<CImage>(manager, DataTypeInt16, width, height, planes, 2.0, 7.0, false);
        imagetest::FillPattern(*i, 4);
        // The levels differ from the 0, 1, 1, 1 that a new plane count brings, so kept levels
        // can't be mistaken for reset ones. Minimum and maximum also differ per plane: plane 2
        // gets 12 and 22, which would expose levels that end up at the wrong plane.
        for (int p = 0; p < planes; ++p) {
            i->LevelMinRef()[static_cast<std::size_t>(p)] = 10.0 + p;
            i->LevelMaxRef()[static_cast<std::size_t>(p)] = 20.0 + p;
            i->LevelRangeRef()[static_cast<std::size_t>(p)] = 10.0;
            i->LevelGammaRef()[static_cast<std::size_t>(p)] = 1.5;
        }
        i->GetHeader()->Add("OBJECT  = 'M42'");
        return i;
    }
    struct Kept {
        // Not owned and compared by address alone, to tell whether the image still has the very
        // same store.
        const CVmImage* store;
        std::uint64_t pixels;
        int dimension;
        CImage::Axes axes;
        std::vector<double> min, max, range, gamma;
    };
    // Levels and axes are copied into the snapshot, so later changes to the image don't reach it.
    // The digest reads the pixels, so the snapshot has to be taken while the manager still exists.
    static Kept Keep(const CImage& i) {
        return {i.GetVmImage(),  imagetest::PixelDigest(i), i.GetDimension(),  i.GetAxes(),
                i.GetLevelMin(), i.GetLevelMax(),           i.GetLevelRange(), i.GetLevelGamma()};
    }
    // The store address and the digest are both needed: the first shows that no new store was put
    // in place, the second that the kept one still holds its contents.
    static void ExpectUnchanged(const CImage& i, const Kept& k, const char* why) {
        EXPECT_EQ(i.GetVmImage(), k.store) << why;
        EXPECT_EQ(imagetest::PixelDigest(i), k.pixels) << why;
        EXPECT_EQ(i.GetDimension(), k.dimension) << why;
        EXPECT_EQ(i.GetAxes(), k.axes) << why;
        EXPECT_EQ(i.GetLevelMin(), k.min) << why;
        EXPECT_EQ(i.GetLevelMax(), k.max) << why;
        EXPECT_EQ(i.GetLevelRange(), k.range) << why;
        EXPECT_EQ(i.GetLevelGamma(), k.gamma) << why;
    }
};

TEST_F(ImageShape, SamePlaneCountChangesNothing) {
    for (int planes : {1, 3}) {
        auto image = Make(planes);
        const Kept before = Keep(*image);
        EXPECT_TRUE(image->ChangePlanes(planes));
        ExpectUnchanged(*image, before, "same plane count");
    }
}

TEST_F(ImageShape, NewPlaneCountGivesNewStoreAndLevels) {
    struct Case {
        int from, to;
        int dimension;
    };
    // Going from 1 to 3 adds the third axis and going from 3 to 1 drops it. Going from 3 to 4
    // keeps dimension 3, so it shows that store and levels follow the plane count and not the
    // dimension.
    for (const Case c : {Case{1, 3, 3}, Case{3, 1, 2}, Case{3, 4, 3}}) {
        auto image = Make(c.from, 640, 480);
        // Taken for its address. The image gives up this store in the change, so it must not be
        // dereferenced after ChangePlanes.
        const CVmImage* old = image->GetVmImage();
        const auto cards = image->GetHeader()->Records();
        const auto head = image->History()->node();
        ASSERT_TRUE(image->ChangePlanes(c.to)) << c.from << "->" << c.to;
        EXPECT_NE(image->GetVmImage(), old);
        EXPECT_EQ(image->GetVmImage()->GetPlanes(), c.to);
        EXPECT_EQ(image->GetVmImage()->GetBytesPixel(), 2);
        EXPECT_EQ(image->GetPlanes(), c.to);
        EXPECT_EQ(image->GetDimension(), c.dimension);
        EXPECT_EQ(image->IsColor(), c.to > 1);
        const auto n = static_cast<std::size_t>(c.to);
        // Planes that existed before are reset too: from 3 to 4, plane 0 goes from 10 and 20 back
        // to 0 and 1, the same as the added plane.
        EXPECT_EQ(image->GetLevelMin(), std::vector<double>(n, 0.0));
        EXPECT_EQ(image->GetLevelMax(), std::vector<double>(n, 1.0));
        EXPECT_EQ(image->GetLevelRange(), std::vector<double>(n, 1.0));
        EXPECT_EQ(image->GetLevelGamma(), std::vector<double>(n, 1.0));
        // Everything but planes, dimension, levels and pixels stays.
        EXPECT_EQ(image->GetBitsPixel(), DataTypeInt16);
        EXPECT_FALSE(image->IsSigned());
        EXPECT_EQ(image->GetWidth(), 640);
        EXPECT_EQ(image->GetHeight(), 480);
        EXPECT_EQ(image->GetBscale(), 2.0);
        EXPECT_EQ(image->GetHeader()->Records(), cards);
        EXPECT_EQ(image->History()->node(), head);
    }
}

TEST_F(ImageShape, FailedPlaneChangeRestoresShapeLevelsAndPixels) {
    auto image = Make(1, 256, 256);
    const Kept before = Keep(*image);
    // 2000 planes of 128 KB are far more than memory and swap together.
    EXPECT_FALSE(image->ChangePlanes(2000));
    // 2000 planes of 131072 bytes come to 250 MB. The same image goes on to the next refusal, so
    // leftovers of the first would show up there.
    ExpectUnchanged(*image, before, "too many planes");
    // No planes at all: the store refuses the shape.
    EXPECT_FALSE(image->ChangePlanes(0));
    ExpectUnchanged(*image, before, "no planes");

    // The manager gone: reported the same way.
    auto other = Make(3);
    const Kept kept = Keep(*other);
    // The image does not keep the manager alive, so dropping the fixture's pointer ends it. Both
    // Make and Keep have to come before this line.
    manager.reset();
    EXPECT_FALSE(other->ChangePlanes(1));
    // ExpectUnchanged would also digest the pixels, so with the manager gone the store address,
    // shape and minimum levels are compared directly.
    EXPECT_EQ(other->GetVmImage(), kept.store);
    EXPECT_EQ(other->GetDimension(), 3);
    EXPECT_EQ(other->GetAxes(), kept.axes);
    EXPECT_EQ(other->GetLevelMin(), kept.min);
}

TEST_F(ImageShape, SizeChangeKeepsLevelsAndRebuildsTheSamplingGrid) {
    auto image = Make(3, 64, 48);
    const Kept before = Keep(*image);
    // Asking for the present size counts as success and must keep the store, not replace it with
    // an equal one.
    EXPECT_TRUE(image->ChangeSize(64, 48));
    ExpectUnchanged(*image, before, "same size");

    const auto head = image->History()->node();
    // The width grows and the height shrinks, so mixed-up axes or a check that looks at one
    // direction would be noticed.
    ASSERT_TRUE(image->ChangeSize(100, 30));
    EXPECT_NE(image->GetVmImage(), before.store);
    EXPECT_EQ(image->GetVmImage()->GetWidth(), 100);
    EXPECT_EQ(image->GetVmImage()->GetHeight(), 30);
    EXPECT_EQ(image->GetVmImage()->GetPlanes(), 3);
    EXPECT_EQ(image->GetAxes(), (CImage::Axes{100, 30, 3}));
    EXPECT_EQ(image->GetDimension(), 3);
    EXPECT_EQ(image->GetLevelMin(), before.min);
    EXPECT_EQ(image->GetLevelGamma(), before.gamma);
    // The grid has one entry per column in X and one per line in Y, so it has to follow the new
    // size: 64 and 48 become 100 and 30.
    EXPECT_EQ(image->GetHistogramCullXRef().size(), 100u);
    EXPECT_EQ(image->GetHistogramCullYRef().size(), 30u);
    EXPECT_EQ(image->History()->node(), head);
}

TEST_F(ImageShape, FailedSizeChangeKeepsSizeAndPixels) {
    auto image = Make(1, 256, 256);
    const Kept before = Keep(*image);
    // This is a copy, although the getter's name speaks of a reference; a reference would be
    // compared with itself below.
    const auto grid = image->GetHistogramCullXRef();
    struct Case {
        const char* why;
        int width, height;
    };
    // At 2 bytes per pixel the first case needs 256 * 262144 * 2 bytes, or 128 MB. The second is
    // just 4 MB in total, but each line takes 2 MB, so it is refused for its line length and not
    // for its total size.
    for (const Case c : {Case{"larger than memory and swap together", 256, 1 << 18},
                         Case{"a line longer than a block", 1 << 20, 2}, Case{"no width", 0, 10}}) {
        EXPECT_FALSE(image->ChangeSize(c.width, c.height)) << c.why;
        ExpectUnchanged(*image, before, c.why);
        EXPECT_EQ(image->GetHistogramCullXRef(), grid) << c.why;
    }
}

// The pixel stores alone change hands, and only between images of one data
// type, signedness and shape; a refused exchange changes neither image.
TEST_F(ImageShape, SwapPixelsExchangesTheStoresAlone) {
    auto a = Make(1), b = Make(1);
    imagetest::FillPattern(*b, 9);
    b->LevelMinRef()[0] = 99.0;
    b->GetHeader()->Add("OBJECT  = 'M31'");
    const Kept ka = Keep(*a), kb = Keep(*b);
    // If both patterns had the same digest, the digest checks after the swap would prove nothing.
    ASSERT_NE(ka.pixels, kb.pixels);
    const auto cardsA = a->GetHeader()->Records(), cardsB = b->GetHeader()->Records();
    const auto headA = a->History()->node(), headB = b->History()->node();
    ASSERT_TRUE(a->SwapPixels(*b));
    EXPECT_EQ(a->GetVmImage(), kb.store);
    EXPECT_EQ(b->GetVmImage(), ka.store);
    EXPECT_EQ(imagetest::PixelDigest(*a), kb.pixels);
    EXPECT_EQ(imagetest::PixelDigest(*b), ka.pixels);
    // Levels stay with their image while the pixels move: a keeps minimum 10 and b keeps 99.
    EXPECT_EQ(a->GetLevelMin(), ka.min);
    EXPECT_EQ(b->GetLevelMin(), kb.min);
    EXPECT_EQ(a->GetHeader()->Records(), cardsA);
    EXPECT_EQ(b->GetHeader()->Records(), cardsB);
    EXPECT_EQ(a->History()->node(), headA);
    EXPECT_EQ(b->History()->node(), headB);

    // Has the type and size of a but no store, so a matching description is not enough for an
    // exchange.
    CImage empty;
    empty.SetBitsPixel(DataTypeInt16);
    empty.SetWidth(64);
    empty.SetHeight(48);
    empty.SetPlanes(1);
    struct Refusal {
        const char* why;
        // Borrowed from the images declared around the loop, which outlive it.
        CImage* other;
    };
    auto wider = Make(1, 66, 48), taller = Make(1, 64, 50), planes = Make(3);
    auto real = std::make_unique<CImage>(manager, DataTypeReal32, 64, 48, 1, 1.0, 0.0, false);
    auto signedInts = std::make_unique<CImage>(manager, DataTypeInt16, 64, 48, 1, 1.0, 0.0, true);
    for (const Refusal& r :
         {Refusal{"width", wider.get()}, Refusal{"height", taller.get()}, Refusal{"planes", planes.get()},
          Refusal{"type", real.get()}, Refusal{"signedness", signedInts.get()}, Refusal{"no pixels", &empty}}) {
        const CVmImage* theirs = r.other->GetVmImage();
        // Taken anew in each round, because since the successful swap a holds the store that b
        // started with and ka no longer describes it.
        const Kept mine = Keep(*a);
        EXPECT_FALSE(a->SwapPixels(*r.other)) << r.why;
        // Asked from the other side as well, since a refusal must not depend on which image makes
        // the call.
        EXPECT_FALSE(r.other->SwapPixels(*a)) << r.why;
        ExpectUnchanged(*a, mine, r.why);
        EXPECT_EQ(r.other->GetVmImage(), theirs) << r.why;
    }
}

// The setters describe an image without allocating a store. A refused change must leave even this
// bare description as it was, not the requested 3 planes or width 8.
TEST_F(ImageShape, ShapeChangesNeedPixels) {
    CImage empty;
    empty.SetBitsPixel(DataTypeInt8);
    empty.SetWidth(4);
    empty.SetHeight(4);
    empty.SetPlanes(1);
    EXPECT_FALSE(empty.ChangePlanes(3));
    EXPECT_EQ(empty.GetPlanes(), 1);
    EXPECT_FALSE(empty.ChangeSize(8, 8));
    EXPECT_EQ(empty.GetWidth(), 4);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
