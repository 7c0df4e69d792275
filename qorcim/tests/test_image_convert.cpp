// Pixel-type conversion of the image object: requests that change nothing,
// the "change_type" record, the form with a source image, failures that keep
// the image, the window test, the Auto choice, progress, worked examples with
// hand-computed results (each under line and block conversion) and the
// scaled copy.
#include "ConvertTestSupport.h"
#include "qorcim/AutoNamingContext.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryNode.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using imagetest::ImageMemory;
using Level = ImageChangeBitsLevel;
using Policy = CVmManager::AllocationPolicy;

namespace {

// Tests that loop over this array demand the same stored values from the conversion under
// FixedSize, which runs line by line, and under PerPlane and WholeImage, which run in blocks. A
// change to one path that alters rounding or clamping therefore shows up as a difference between
// policies.
const Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

std::string PolicyName(Policy p) { return "policy " + std::to_string(static_cast<int>(p)); }

// A one-line image of the given values per plane, with a window per plane.
std::unique_ptr<CImage> MakeImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, bool isSigned,
                                  const std::vector<std::vector<double>>& planes, double bscale = 1.0,
                                  double bzero = 0.0, std::vector<double> lmin = {}, std::vector<double> lmax = {}) {
    // The width comes from the first plane alone, so planes must not be empty and its rows need
    // equal lengths. Otherwise the number of values gathered below would not match width times
    // planes.
    const int width = static_cast<int>(planes.front().size());
    const int count = static_cast<int>(planes.size());
    auto image = std::make_unique<CImage>(manager, type, width, 1, count, bscale, bzero, isSigned);
    std::vector<double> values;
    for (const auto& p : planes) values.insert(values.end(), p.begin(), p.end());
    // These are stored values, before BSCALE and BZERO. A stored 3 with BSCALE 2 and BZERO 1
    // stands for the physical value 7.
    converttest::WriteValues(*image, values);
    // Without a given window every plane gets 0 to 1. The rows that expect a window of {0}, {1}
    // after a raw or min-max conversion rely on this default being left as it was.
    if (lmin.empty()) lmin.assign(planes.size(), 0.0);
    if (lmax.empty()) lmax.assign(planes.size(), 1.0);
    image->LevelMinRef() = lmin;
    image->LevelMaxRef() = lmax;
    // The range list is emptied first so that it ends up with exactly one entry per plane, each
    // the maximum less the minimum. The loop counts by lmin, so lmax must hold at least as many
    // entries.
    image->LevelRangeRef().clear();
    for (std::size_t p = 0; p < lmin.size(); ++p) image->LevelRangeRef().push_back(lmax[p] - lmin[p]);
    return image;
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes are compared first because the loop indexes b with positions of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    // Two NaNs at the same position count as equal here, although == says otherwise. Without that,
    // an untouched image holding a NaN would seem to have changed.
    return true;
}

// Everything a failed or skipped conversion must leave as it was.
struct State {
    ImageDataType type;
    bool isSigned;
    double bscale, bzero;
    std::vector<double> values, lmin, lmax, lrange, gamma;
    std::string head;
    // Only the address is kept, without ownership. ExpectSame leaves it out, so a test that
    // requires the pixel store itself to stay in place compares this pointer separately.
    const CVmImage* store;

    // The vectors are held by value, so the snapshot does not follow later changes to the image.
    // An image without a pixel store gives no values, and one without a history node gives an
    // empty uuid. The initialisers are matched by position and must keep the order of the members.
    static State Of(const CImage& i) {
        return State{i.GetBitsPixel(),
                     i.IsSigned(),
                     i.GetBscale(),
                     i.GetBzero(),
                     i.GetVmImage() ? converttest::ReadValues(i) : std::vector<double>{},
                     i.GetLevelMin(),
                     i.GetLevelMax(),
                     i.GetLevelRange(),
                     i.GetLevelGamma(),
                     i.HistoryNode() ? i.HistoryNode()->uuid() : std::string(),
                     i.GetVmImage()};
    }
    // EXPECT checks are used throughout, so one run reports every property that differs instead of
    // stopping at the first. Only the pixel values get the NaN-tolerant comparison; the windows
    // and gamma are compared with plain ==.
    void ExpectSame(const State& o) const {
        EXPECT_EQ(type, o.type);
        EXPECT_EQ(isSigned, o.isSigned);
        EXPECT_EQ(bscale, o.bscale);
        EXPECT_EQ(bzero, o.bzero);
        EXPECT_TRUE(SameValues(values, o.values));
        EXPECT_EQ(lmin, o.lmin);
        EXPECT_EQ(lmax, o.lmax);
        EXPECT_EQ(lrange, o.lrange);
        EXPECT_EQ(gamma, o.gamma);
        EXPECT_EQ(head, o.head) << "a step was recorded";
    }
};

// The base supplies the manager member and UseManager, through which the tests choose the memory
// their images live in.
class ImageConvert : public ImageMemory {};

// --- Requests that change nothing, or only the flag ---

TEST_F(ImageConvert, RequestsForTheCurrentTypeChangeAtMostTheFlag) {
    struct Row {
        const char* name;
        ImageDataType type;
        bool isSigned;
        ImageDataType request;
        bool requestSigned;
        bool result;
        bool signedAfter;
    };
    // For 8-bit and real types a new flag is simply set, without touching the pixels. A refused
    // type returns false and must not apply the requested flag either.
    const Row rows[] = {
        {"signed 16-bit as itself", DataTypeInt16, true, DataTypeInt16, true, true, true},
        {"8-bit gets a signed flag", DataTypeInt8, false, DataTypeInt8, true, true, true},
        {"float loses the signed flag", DataTypeReal32, true, DataTypeReal32, false, true, false},
        {"double as itself", DataTypeReal64, true, DataTypeReal64, true, true, true},
        {"24 bits are refused", DataTypeInt16, true, static_cast<ImageDataType>(24), true, false, true},
        {"0 is refused", DataTypeReal32, true, DataTypeNone, true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto image = MakeImage(manager, r.type, r.isSigned, {{1, 2, 3}});
        State before = State::Of(*image);
        EXPECT_EQ(image->ChangeBits(r.request, r.requestSigned, Level::Raw), r.result);
        // The snapshot is patched with the expected flag, so the comparison below allows that
        // single difference. As the history head is compared too, setting the flag must not record
        // a step.
        before.isSigned = r.signedAfter;
        before.ExpectSame(State::Of(*image));
        // The same store must still be attached, which shows that no second pixel buffer was
        // converted and swapped in.
        EXPECT_EQ(image->GetVmImage(), before.store);
    }
}

// For 16 bits the flag decides how the stored bits are read. Unlike the 8-bit and real cases
// above, changing it therefore rewrites the pixels and records a step.
TEST_F(ImageConvert, ANewSignedFlagOn16BitsIsAConversion) {
    // Unsigned 65535 does not fit signed 16 bits: the raw mapping moves the
    // data down by 32768 and BZERO up, so the physical values stay.
    auto image = MakeImage(manager, DataTypeInt16, false, {{0, 40000, 65535}});
    const std::string before = image->HistoryNode()->uuid();
    ASSERT_TRUE(image->ChangeBits(DataTypeInt16, true, Level::Raw));
    EXPECT_TRUE(image->IsSigned());
    // Each value drops by 32768: 0 becomes -32768, 40000 becomes 7232 and 65535 becomes 32767.
    EXPECT_EQ(converttest::ReadValues(*image), (std::vector<double>{-32768, 7232, 32767}));
    // The physical value is stored times BSCALE plus BZERO, so 7232 + 32768 gives back 40000.
    EXPECT_EQ(image->GetBzero(), 32768.0);
    ASSERT_EQ(image->HistoryNode()->name(), "change_type");
    ASSERT_EQ(image->HistoryNode()->depend_count(), 1u);
    // The new step hangs on the node that was the head before the call, which keeps the chain of
    // steps unbroken.
    EXPECT_EQ(image->HistoryNode()->depends()[0]->uuid(), before);
}

// --- The record ---

// The library registers both enumerations itself: the step is written with
// their names.
TEST_F(ImageConvert, EachConversionRecordsOneChangeTypeStep) {
    struct Row {
        ImageDataType request;
        bool requestSigned;
        Level level;
        const char* typeName;
        const char* levelName;
    };
    // The level is recorded as requested even where it has no effect on the pixels: the REAL32 row
    // says Cooked, although a conversion to a real type copies the stored values unmapped.
    const Row rows[] = {{DataTypeReal32, false, Level::Cooked, "REAL32", "Cooked"},
                        {DataTypeInt8, true, Level::MinMax, "INT8", "MinMax"},
                        {DataTypeInt32, true, Level::CookedGmm, "INT32", "CookedGmm"},
                        {DataTypeInt16, true, Level::Raw, "INT16", "Raw"},
                        {DataTypeReal64, true, Level::Auto, "REAL64", "Auto"},
                        // A level without a name behaves as Auto and is recorded so.
                        {DataTypeInt16, true, static_cast<Level>(9), "INT16", "Auto"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typeName);
        auto image = MakeImage(manager, DataTypeInt16, false, {{1, 2, 65535}}, 2.0, 100.0);
        // The old head is taken before the call, because afterwards HistoryNode returns the new
        // step.
        const auto previous = image->HistoryNode();
        ASSERT_TRUE(image->ChangeBits(r.request, r.requestSigned, r.level));
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->isUnaryProcessingNode());
        EXPECT_EQ(head->name(), "change_type");
        ASSERT_EQ(head->depend_count(), 1u);
        EXPECT_EQ(head->depends()[0]->uuid(), previous->uuid());
        EXPECT_TRUE(head->depends()[0]->is_root()) << "more than one step was recorded";
        EXPECT_EQ(head->get_param("type").get_enum_value_name(), r.typeName);
        EXPECT_TRUE(head->get_param("signed").is_bool());
        // The record holds the requested flag, not the one the image ends up with. The INT8 row
        // records true, while a converted 8-bit image comes out unsigned.
        EXPECT_EQ(head->get_param("signed").get_bool(), r.requestSigned);
        EXPECT_TRUE(head->get_param("match").is_enum());
        EXPECT_EQ(head->get_param("match").get_enum_value_name(), r.levelName);
        // The naming context turns the parameter into its qualified form, so this also checks the
        // enumeration name in front of the value, for example lumivex.DataType.REAL32.
        EXPECT_EQ(head->get_param("type").to_string(lumivex::AutoNamingContext()),
                  std::string("lumivex.DataType.") + r.typeName);
        EXPECT_EQ(head->get_param("match").to_string(lumivex::AutoNamingContext()),
                  std::string("lumivex.ImageChangeBitsLevel.") + r.levelName);
    }
}

TEST_F(ImageConvert, RealConversionKeepsStoredValuesAndScale) {
    // Unsigned 16-bit with BSCALE 2 and BZERO 100 to float, unsigned flag.
    auto image = MakeImage(manager, DataTypeInt16, false, {{0, 65535, 7}}, 2.0, 100.0);
    // The window here is the default 0 to 1. If Cooked applied to a real target, 7 and 65535 would
    // both be clamped to the top of the range.
    ASSERT_TRUE(image->ChangeBits(DataTypeReal32, false, Level::Cooked));
    EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);
    EXPECT_FALSE(image->IsSigned());
    // Stored values pass through unscaled, so BSCALE and BZERO must stay as well: 7 still stands
    // for 7 x 2 + 100 = 114. A 32-bit float holds 65535 exactly.
    EXPECT_EQ(converttest::ReadValues(*image), (std::vector<double>{0, 65535, 7}));
    EXPECT_EQ(image->GetBscale(), 2.0);
    EXPECT_EQ(image->GetBzero(), 100.0);
    EXPECT_EQ(image->HistoryNode()->get_param("signed").get_bool(), false);
}

TEST_F(ImageConvert, TheFormWithASourceLeavesTheSourceAlone) {
    // Two planes with different windows let the checks below tell a window carried over per plane
    // from a single common one.
    auto source = MakeImage(manager, DataTypeInt16, false, {{10, 20, 65535}, {5, 6, 7}}, 1.0, 0.0, {0, 1}, {100, 200});
    source->GetHeader()->Add("OBSERVER= 'test'");
    // Without this step the source's head would be a root node, and the test could not tell
    // whether the new step hangs on the source's own history.
    ASSERT_TRUE(source->ChangeBits(DataTypeReal32, true, Level::Raw));  // gives the source a history step
    const State before = State::Of(*source);
    CImage copy(*source);
    // Pixels are read from the source and the result goes into copy. One shift serves both planes:
    // the smallest value over both is 5, so the shift is -32768 - 5 = -32773, which takes 10 to
    // -32763 and 65535 to 32762.
    ASSERT_TRUE(copy.ChangeBits(source.get(), DataTypeInt16, true, Level::Raw));
    before.ExpectSame(State::Of(*source));
    EXPECT_EQ(copy.GetBitsPixel(), DataTypeInt16);
    EXPECT_TRUE(copy.IsSigned());
    // A raw conversion moves the stored values and BZERO together, so physical values stay and the
    // windows remain valid unchanged.
    EXPECT_EQ(copy.GetLevelMin(), source->GetLevelMin());
    EXPECT_EQ(copy.GetLevelMax(), source->GetLevelMax());
    EXPECT_EQ(copy.GetHeader()->Records(), source->GetHeader()->Records());
    const auto head = copy.HistoryNode();
    EXPECT_EQ(head->name(), "change_type");
    ASSERT_EQ(head->depend_count(), 1u);
    // The parent is the source's head itself. Copying the image and converting it add one step in
    // all, not two.
    EXPECT_EQ(head->depends()[0]->uuid(), source->HistoryNode()->uuid());
    EXPECT_EQ(head->depends()[0]->name(), "change_type");
    // 5 to 65535 does not fit but is narrow enough: the minimum moves to -32768.
    EXPECT_EQ(converttest::ReadValues(copy), (std::vector<double>{-32763, -32753, 32762, -32768, -32767, -32766}));
}

// --- Failures keep the image ---

TEST_F(ImageConvert, AFailedConversionKeepsTheImage) {
    struct Row {
        const char* name;
        ImageDataType type;
        ImageDataType request;
        bool requestSigned;
        Level level;
    };
    const Row rows[] = {
        {"float to double", DataTypeReal32, DataTypeReal64, false, Level::Raw},
        {"float to int32", DataTypeReal32, DataTypeInt32, false, Level::Raw},
        {"float to int32 min-max", DataTypeReal32, DataTypeInt32, true, Level::MinMax},
        {"float to int32 gamma", DataTypeReal32, DataTypeInt32, true, Level::CookedGmm},
    };
    // One line-wise and one block-wise policy are covered, since the two paths ask for the memory
    // of the result in their own way and both have to back out.
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        // 1 MB of memory and 1 MB of swap file: the source fits, a second
        // image of its size does not.
        UseManager(1, 1);
        // The policy is set on the manager that UseManager has just prepared, before any image is
        // built with it.
        manager->SetAllocationPolicy(policy);
        // Each round's image is destroyed before the next one is built, so a conversion competes
        // for room only with its own source.
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", " + PolicyName(policy));
            // Three planes of 360 KB: 1.08 MB, and as much again or more
            // for any of the results.
            auto image = std::make_unique<CImage>(manager, r.type, 300, 300, 3, 1.0, 0.0, true);
            std::vector<double> values(300 * 300 * 3);
            // The values run from -500 to 499, a span any 32-bit integer holds. The refusal
            // therefore comes from the lack of room for the result and not from the data.
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = double(i % 1000) - 500.0;
            converttest::WriteValues(*image, values);
            const State before = State::Of(*image);
            EXPECT_FALSE(image->ChangeBits(r.request, r.requestSigned, r.level));
            before.ExpectSame(State::Of(*image));
            // Equal values are not enough: the image must still own the store it had, not a copy
            // or a partly filled result.
            EXPECT_EQ(image->GetVmImage(), before.store);
        }
    }
}

TEST_F(ImageConvert, ImagesWithoutPixelsOrWindowsAreRefused) {
    CImage empty;
    // The type is set by hand on an image without pixels, so the check after the refused call can
    // tell that the type was not switched to the requested one.
    empty.SetBitsPixel(DataTypeInt16);
    EXPECT_FALSE(empty.ChangeBits(DataTypeReal32, true, Level::Raw));
    EXPECT_EQ(empty.GetBitsPixel(), DataTypeInt16);
    // The head is still the root node, so the refused request left no step behind.
    EXPECT_EQ(empty.HistoryNode()->name(), "Image");

    auto image = MakeImage(manager, DataTypeReal32, true, {{1, 2, 3}});
    CImage target;
    // The form with a source refuses a source without pixels in the same way.
    EXPECT_FALSE(target.ChangeBits(&empty, DataTypeInt8, false, Level::Raw));

    // Cooked needs a window for every plane.
    image->LevelMinRef().clear();
    // The range list stays filled. An empty minimum and maximum list alone must be enough to
    // refuse Cooked, which maps each plane by its window.
    image->LevelMaxRef().clear();
    const State before = State::Of(*image);
    EXPECT_FALSE(image->ChangeBits(DataTypeInt8, false, Level::Cooked));
    before.ExpectSame(State::Of(*image));
}

// --- Window test and Auto ---

TEST_F(ImageConvert, WindowTestComparesTheWidthWithTwoToTheBits) {
    struct Row {
        ImageDataType type;
        bool isSigned;
        std::vector<double> lmin, lmax;
        bool fits;
    };
    // Only the width counts, not the position or the signed flag: -1000 to 1000 fits both kinds of
    // 16 bits. The limit is inclusive, so 0 to 256 fits 8 bits and 0 to 256.5 does not. For 32
    // bits, -1e9 to 3e9 is 4e9 wide and lies below 4294967296, while -2e9 to 3e9 is 5e9 wide and
    // does not. Real types accept any of the windows given.
    const Row rows[] = {
        {DataTypeInt8, false, {0}, {256}, true},
        {DataTypeInt8, false, {0}, {256.5}, false},
        {DataTypeInt8, true, {-128}, {128}, true},
        {DataTypeInt16, true, {-1000}, {1000}, true},
        {DataTypeInt16, false, {-1000}, {1000}, true},
        {DataTypeInt16, false, {0}, {65536}, true},
        {DataTypeInt16, true, {0}, {65536.25}, false},
        {DataTypeInt32, false, {-1e9}, {3e9}, true},
        {DataTypeInt32, false, {-2e9}, {3e9}, false},
        // Over all planes: the smallest minimum to the largest maximum.
        {DataTypeInt8, false, {0, 100, 200}, {50, 150, 260}, false},
        {DataTypeInt8, false, {10, 100, 200}, {50, 150, 260}, true},
        {DataTypeReal32, false, {-1e30}, {1e30}, true},
        {DataTypeReal64, true, {-1e300}, {1e300}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << " " << r.lmin.front() << ".." << r.lmax.back());
        // Each plane holds a single 0, so the pixels cannot influence the answer; the test looks
        // at the window only.
        std::vector<std::vector<double>> planes(r.lmin.size(), std::vector<double>{0});
        auto image = MakeImage(manager, DataTypeReal32, true, planes, 1.0, 0.0, r.lmin, r.lmax);
        EXPECT_EQ(image->IsBitsChangeable(r.type, r.isSigned), r.fits);
        // The same window is passed as arguments here, and the last argument takes the flag in the
        // opposite sense from IsBitsChangeable.
        EXPECT_EQ(image->IsBitsChangeableRaw(r.type, r.lmin, r.lmax, !r.isSigned), r.fits);
    }
    // The pointer form reads three values of each array whatever the planes.
    auto grey = MakeImage(manager, DataTypeReal32, true, {{0}});
    // Both arrays need three entries even for an image of one plane.
    const double mins[3] = {0, -100, 0}, maxs[3] = {200, 0, 0};
    // With one plane the first pair decides: 0 to 200 is 200 wide and fits 8 bits.
    EXPECT_TRUE(grey->IsBitsChangeableRaw(DataTypeInt8, mins, maxs, false));
    auto colour = MakeImage(manager, DataTypeReal32, true, {{0}, {0}, {0}});
    // With three planes the window runs from the smallest minimum, -100, to the largest maximum,
    // 200. That is 300 wide, more than 256.
    EXPECT_FALSE(colour->IsBitsChangeableRaw(DataTypeInt8, mins, maxs, false));
}

TEST_F(ImageConvert, AutoTakesRawWhenTheWindowFitsAndCookedOtherwise) {
    struct Row {
        const char* name;
        double windowMax;
        Level level;
        bool raw;
    };
    // The limit for 16 bits is 65536, so 60000 takes the raw path and 70000 the cooked one. A
    // level without a name has to make the same choice.
    const Row rows[] = {{"window 0..60000", 60000, Level::Auto, true},
                        {"window 0..70000", 70000, Level::Auto, false},
                        {"level 7 acts as Auto, fitting", 60000, static_cast<Level>(7), true},
                        {"level 7 acts as Auto, too wide", 70000, static_cast<Level>(7), false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The data, 0 to 35000, fits unsigned 16 bits in every row. The choice can thus only come
        // from the window.
        auto image = MakeImage(manager, DataTypeReal32, true, {{0.0, 12345.7, 35000.0}}, 1.0, 0.0, {0}, {r.windowMax});
        ASSERT_TRUE(image->ChangeBits(DataTypeInt16, false, r.level));
        if (r.raw) {
            // Raw needs no shift here and cuts off the fraction, so 12345.7 becomes 12345.
            EXPECT_EQ(converttest::ReadValues(*image), (std::vector<double>{0, 12345, 35000}));
            EXPECT_EQ(image->GetLevelMax(0), r.windowMax);
        } else {
            // 12345.7 / 70000 x 65535 = 11558.0...
            EXPECT_EQ(converttest::ReadValues(*image), (std::vector<double>{0, 11558, 32767}));
            // The range stands for the window, which stays 0 to 70000.
            EXPECT_EQ(image->GetLevelMin(0), 0.0);
            // The maximum is computed back as 65535 times BSCALE plus BZERO, which may differ from
            // 70000 in the last bits; hence the tolerant comparison.
            EXPECT_DOUBLE_EQ(image->GetLevelMax(0), r.windowMax);
            EXPECT_DOUBLE_EQ(image->GetBscale(), r.windowMax / 65535.0);
        }
    }
}

// --- Worked examples, the same under line and block conversion ---

struct Example {
    // The members up to level describe the image and the request, the rest the outcome. The table
    // below fills them by position, so a member added or moved here must be added or moved in
    // every entry.
    const char* name;
    ImageDataType type;
    bool isSigned;
    std::vector<std::vector<double>> planes;
    double bscale, bzero;
    // An empty gamma leaves the image with the gamma it was built with.
    std::vector<double> lmin, lmax, gamma;
    ImageDataType request;
    bool requestSigned;
    Level level;
    std::vector<double> expected;  // stored values, plane after plane
    // These must turn the expected stored values back into the physical ones, up to the loss by
    // truncation and clamping.
    double expectedBscale, expectedBzero;
    // Raw, min-max and real conversions leave the windows as given. The cooked levels replace
    // them, for all planes alike, by the range the stored type covers under the new BSCALE and
    // BZERO.
    std::vector<double> expectedLmin, expectedLmax;
};

TEST_F(ImageConvert, WorkedExamples) {
    const double nan = std::nan("");
    // Raw adds one whole shift to the samples, clamps, then truncates towards zero: 1000.5 - 32768
    // = -31767.5 gives -31767. A NaN becomes the highest value. BZERO moves against the shift,
    // times BSCALE: 32768 x 2 = 65536. Min-max spreads the physical data range over the type: -100
    // to 155 is 255 wide, so BSCALE is 1 and BZERO -100. For a constant -7 with BSCALE 3 and BZERO
    // 1, the physical value is -20, which becomes BZERO while the samples become 0.
    const std::vector<Example> examples = {
        {"raw float to uint16 that fits: truncated, no shift",
         DataTypeReal32,
         true,
         {{0, 1.9, 59999.99, 60000}},
         1,
         7,
         {0},
         {1},
         {},
         DataTypeInt16,
         false,
         Level::Raw,
         {0, 1, 59999, 60000},
         1,
         7,
         {0},
         {1}},
        {"raw float to int16 of range 65535: moved down by 32768",
         DataTypeReal32,
         true,
         {{0, 65535, 1000.5}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt16,
         true,
         Level::Raw,
         {-32768, 32767, -31767},
         1,
         32768,
         {0},
         {1}},
        // Every whole part fits once moved by 32768: the shift is whole, the
        // minimum clamped onto lo, each value within its fraction.
        {"raw float to int16 of -0.5 to 65535.5: moved down by a whole 32768",
         DataTypeReal32,
         true,
         {{-0.5, 65535.5, 100, 1000.5, 40000.25}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt16,
         true,
         Level::Raw,
         {-32768, 32767, -32668, -31767, 7232},
         1,
         32768,
         {0},
         {1}},
        {"raw float to uint8 of whole numbers with a minimum of -5.5: moved up by a whole 5",
         DataTypeReal32,
         true,
         {{-5.5, 250.25, 0, 7}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::Raw,
         {0, 255, 5, 12},
         1,
         -5,
         {0},
         {1}},
        // Too wide: of the windows of 256 a whole shift gives, those that
        // hold the most (seven values: all but 300) start from -55 to -10;
        // the one nearest the unshifted 0 ... 255 starts at -10. The
        // window on the mean 100 holds four.
        {"raw float to uint8 too wide: the fullest window, moved up by 10",
         DataTypeReal32,
         true,
         {{-10, 300, 10, 50, 50, 200, 100, 100}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::Raw,
         {0, 255, 20, 60, 60, 210, 110, 110},
         1,
         -10,
         {0},
         {1}},
        // The window on the mean 150 holds as many (300 and the four 150s)
        // as the fullest unshifted one (0 and the 150s): it is kept.
        {"raw float to uint8 too wide: centred by the mean 150, which holds as many",
         DataTypeReal32,
         true,
         {{0, 300, 150, 150, 150, 150}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::Raw,
         {0, 150, 0, 0, 0, 0},
         1,
         150,
         {0},
         {1}},
        {"raw float to uint8 offset: moved up by 10",
         DataTypeReal32,
         true,
         {{-10, 200, 0.5}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::Raw,
         {0, 210, 10},
         1,
         -10,
         {0},
         {1}},
        {"raw of BSCALE 2: BZERO takes the shift times BSCALE",
         DataTypeInt16,
         false,
         {{0, 65535}},
         2,
         0,
         {0},
         {1},
         {},
         DataTypeInt16,
         true,
         Level::Raw,
         {-32768, 32767},
         2,
         65536,
         {0},
         {1}},
        // No window of 256 holds two of -300, 7.9 and 1000: the one on the
        // mean, which a NaN mean leaves unshifted, holds as many as any.
        {"raw of a NaN mean: nothing moves where no window holds more, the rest clamps",
         DataTypeReal64,
         true,
         {{nan, -300, 1000, 7.9}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::Raw,
         {255, 0, 255, 7},
         1,
         0,
         {0},
         {1}},
        {"cooked: each plane by its own window",
         DataTypeReal32,
         true,
         {{100, 0}, {100, 0}, {100, 400}},
         1,
         0,
         {0, 0, 0},
         {100, 200, 400},
         {},
         DataTypeInt8,
         false,
         Level::Cooked,
         {255, 0, 127, 0, 63, 255},
         400.0 / 255.0,
         0,
         {0, 0, 0},
         {255 * (400.0 / 255.0), 255 * (400.0 / 255.0), 255 * (400.0 / 255.0)}},
        {"cooked: BSCALE and BZERO stand for the window",
         DataTypeReal32,
         true,
         {{10, 1010, 510}},
         1,
         0,
         {0},
         {2000},
         {},
         DataTypeInt16,
         false,
         Level::Cooked,
         {327, 33095, 16711},
         2000.0 / 65535.0,
         0,
         {0},
         {65535 * (2000.0 / 65535.0)}},
        {"cooked over the data range: BSCALE and BZERO stand for it",
         DataTypeReal32,
         true,
         {{10, 1010, 510}},
         1,
         0,
         {10},
         {1010},
         {},
         DataTypeInt16,
         false,
         Level::Cooked,
         {0, 65535, 32767},
         1000.0 / 65535.0,
         10,
         {10},
         {65535 * (1000.0 / 65535.0) + 10}},
        {"cooked maps physical values",
         DataTypeInt16,
         true,
         {{-32768, 0, 32767}},
         1,
         32768,
         {0},
         {65535},
         {},
         DataTypeInt8,
         false,
         Level::Cooked,
         {0, 127, 255},
         257,
         0,
         {0},
         {65535}},
        {"cooked with an empty window: above hi, below lo, at it hi",
         DataTypeReal32,
         true,
         {{4, 5, 6, nan}},
         1,
         0,
         {5},
         {5},
         {},
         DataTypeInt8,
         false,
         Level::Cooked,
         {0, 255, 255, 255},
         2.0 / 255.0,
         4,
         {4},
         {255 * (2.0 / 255.0) + 4}},
        {"cooked of a constant image: the window's scale",
         DataTypeReal32,
         true,
         {{42, 42}},
         1,
         0,
         {0},
         {84},
         {},
         DataTypeInt8,
         false,
         Level::Cooked,
         {127, 127},
         84.0 / 255.0,
         0,
         {0},
         {255 * (84.0 / 255.0)}},
        {"gamma 2: a half becomes a quarter, negative as 0",
         DataTypeReal32,
         true,
         {{50, -20, 100, 200}},
         1,
         0,
         {0},
         {100},
         {2},
         DataTypeInt8,
         false,
         Level::CookedGmm,
         {63, 0, 255, 255},
         100.0 / 255.0,
         0,
         {0},
         {255 * (100.0 / 255.0)}},
        {"gamma with an empty window",
         DataTypeReal32,
         true,
         {{4, 6, 5}},
         1,
         0,
         {5},
         {5},
         {2},
         DataTypeInt16,
         true,
         Level::CookedGmm,
         {-32768, 32767, 32767},
         2.0 / 65535.0,
         4 + 2.0 / 65535.0 * 32768,
         {-32768 * (2.0 / 65535.0) + (4 + 2.0 / 65535.0 * 32768)},
         {32767 * (2.0 / 65535.0) + (4 + 2.0 / 65535.0 * 32768)}},
        {"min-max to int16 of 0 and 1",
         DataTypeReal32,
         true,
         {{0, 1, 0.5}},
         1,
         0,
         {3},
         {4},
         {},
         DataTypeInt16,
         true,
         Level::MinMax,
         {-32768, 32767, 0},
         1.0 / 65535.0,
         32768.0 / 65535.0,
         {3},
         {4}},
        {"min-max over every plane",
         DataTypeInt16,
         true,
         {{-100, 0}, {50, 155}},
         1,
         0,
         {0, 0},
         {1, 1},
         {},
         DataTypeInt8,
         false,
         Level::MinMax,
         {0, 100, 150, 255},
         1,
         -100,
         {0, 0},
         {1, 1}},
        {"min-max keeps the physical values of BZERO 32768 data",
         DataTypeInt16,
         true,
         {{-32768, 32767}},
         1,
         32768,
         {0},
         {1},
         {},
         DataTypeInt8,
         false,
         Level::MinMax,
         {0, 255},
         65535.0 / 255.0,
         0,
         {0},
         {1}},
        {"min-max of a constant image: lo with BSCALE 1",
         DataTypeInt32,
         true,
         {{-7, -7, -7}},
         3,
         1,
         {0},
         {1},
         {},
         DataTypeInt16,
         false,
         Level::MinMax,
         {0, 0, 0},
         1,
         -20,
         {0},
         {1}},
        {"real: uint32 to float rounds to nearest",
         DataTypeInt32,
         false,
         {{4294967295.0, 16777217}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeReal32,
         true,
         Level::Raw,
         {4294967296.0, 16777216},
         1,
         0,
         {0},
         {1}},
        {"real: signed 16-bit -5 to double",
         DataTypeInt16,
         true,
         {{-5, -1}},
         3,
         4,
         {0},
         {1},
         {},
         DataTypeReal64,
         true,
         Level::Raw,
         {-5, -1},
         3,
         4,
         {0},
         {1}},
        {"real: double to float overflows to infinity",
         DataTypeReal64,
         true,
         {{1e40, -1e40, nan}},
         1,
         0,
         {0},
         {1},
         {},
         DataTypeReal32,
         true,
         Level::Raw,
         {INFINITY, -INFINITY, nan},
         1,
         0,
         {0},
         {1}},
    };
    for (const Example& e : examples) {
        // Every example runs under each policy with one set of expected values, so line and block
        // conversion cannot drift apart.
        for (Policy policy : kPolicies) {
            SCOPED_TRACE(std::string(e.name) + ", " + PolicyName(policy));
            // The policy comes before MakeImage because both the image and the result of its
            // conversion are allocated under it.
            manager->SetAllocationPolicy(policy);
            auto image = MakeImage(manager, e.type, e.isSigned, e.planes, e.bscale, e.bzero, e.lmin, e.lmax);
            if (!e.gamma.empty()) image->LevelGammaRef() = e.gamma;
            // Cooked scales by the plane's window and truncates: 100 in a window of 0 to 200 gives
            // 127.5 and is stored as 127, and in 0 to 400 it gives 63.75, stored as 63. Gamma 2
            // squares the fraction first: 50 of 100 is 0.5, then 0.25, then 63.75 and 63. Values
            // outside the window clamp to the ends of the range.
            ASSERT_TRUE(image->ChangeBits(e.request, e.requestSigned, e.level));
            const auto values = converttest::ReadValues(*image);
            // This has to stop the test on a mismatch, because the loop below indexes the expected
            // list by the positions of the result.
            ASSERT_EQ(values.size(), e.expected.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                // NaN equals nothing, itself included, so an expected NaN needs its own check.
                if (std::isnan(e.expected[i])) {
                    EXPECT_TRUE(std::isnan(values[i])) << "sample " << i;
                } else {
                    // Stored values are compared exactly. That includes rounding to float, where
                    // 16777217 lies halfway between two floats and becomes 16777216, and 1e40,
                    // which exceeds the float range and becomes infinity.
                    EXPECT_EQ(values[i], e.expected[i]) << "sample " << i;
                }
            }
            // One scale covers all planes. With windows up to 100, 200 and 400 on 8 bits it is 400
            // / 255, taken from the widest. In the empty window at 5 the scale covers 4 to 6,
            // giving 2 / 255 and BZERO 4.
            EXPECT_DOUBLE_EQ(image->GetBscale(), e.expectedBscale);
            EXPECT_DOUBLE_EQ(image->GetBzero(), e.expectedBzero);
            // The windows are compared exactly. This is why the table writes a maximum as 255 *
            // (400.0 / 255.0) and not as 400: rounding may make the two differ in the last bit.
            EXPECT_EQ(image->GetLevelMin(), e.expectedLmin);
            EXPECT_EQ(image->GetLevelMax(), e.expectedLmax);
        }
    }
}

TEST_F(ImageConvert, IntegerResultsCarryTheDestinationsSignedFlag) {
    struct Row {
        ImageDataType request;
        bool requestSigned;
        bool expected;
    };
    // A converted 8-bit image is unsigned whatever the request says. A signed 8-bit flag can only
    // be set on an image that already has 8 bits, as the first test does. For 16 and 32 bits the
    // result follows the request.
    const Row rows[] = {{DataTypeInt8, true, false},
                        {DataTypeInt16, true, true},
                        {DataTypeInt16, false, false},
                        {DataTypeInt32, true, true},
                        {DataTypeInt32, false, false}};
    for (Policy policy : kPolicies) {
        manager->SetAllocationPolicy(policy);
        for (const Row& r : rows)
            for (Level level : {Level::Raw, Level::Cooked, Level::CookedGmm, Level::MinMax}) {
                SCOPED_TRACE(::testing::Message()
                             << PolicyName(policy) << " to " << r.request << " level " << static_cast<int>(level));
                // A window is given because the cooked levels need one. The source is unsigned
                // 16-bit, so the row asking for just that finds type and flag already in place.
                auto image = MakeImage(manager, DataTypeInt16, false, {{1, 2, 3}}, 1, 0, {0}, {10});
                ASSERT_TRUE(image->ChangeBits(r.request, r.requestSigned, level));
                EXPECT_EQ(image->IsSigned(), r.expected);
            }
    }
}

// --- Progress ---

class Recorder : public lumivex::Progress {
public:
    // Initialize and finalize are noted as -1 and -2, outside the percentages of 0 to 100, so one
    // list keeps the order of all three kinds of call.
    void initialize() override { calls.push_back(-1); }
    void update(int percent) override { calls.push_back(percent); }
    void finalize() override { calls.push_back(-2); }
    void message(const std::string&) override {}
    // Returning false lets the conversion run to its end; cancelling is not exercised here.
    bool escape() override { return false; }

    // The updates of the last section (after the last initialize).
    std::vector<int> LastSection() const {
        // Each -1 empties the list, so updates of earlier sections fall away, and the -2 of
        // finalize is skipped. The calls -1, 50, -2, -1, 33, 100, -2 give 33 and 100.
        std::vector<int> out;
        for (int c : calls) {
            if (c == -1) out.clear();
            if (c >= 0) out.push_back(c);
        }
        return out;
    }
    std::vector<int> calls;
};

TEST_F(ImageConvert, LineConversionReportsEveryPercentOnce) {
    manager->SetAllocationPolicy(Policy::FixedSize);
    // Three planes of 100 lines make 300 lines, three for each percent. A report after every line
    // would repeat each number, which the exact list below rules out.
    auto image = std::make_unique<CImage>(manager, DataTypeInt16, 7, 100, 3, 1.0, 0.0, true);
    converttest::WriteValues(*image, std::vector<double>(7 * 100 * 3, 5.0));
    auto recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(image->ChangeBits(DataTypeReal32, true, Level::Raw, recorder));
    std::vector<int> expected;
    // Both ends belong to the list, 101 values from 0 to 100 without a gap.
    for (int i = 0; i <= 100; ++i) expected.push_back(i);
    EXPECT_EQ(recorder->LastSection(), expected);
    // Finalize must be the last call, with no update after it.
    EXPECT_EQ(recorder->calls.back(), -2);
}

TEST_F(ImageConvert, BlockConversionReportsPerBlockOrPerPlane) {
    struct Row {
        Policy policy;
        Level level;
        std::vector<int> expected;
    };
    // Raw reports after each block: three blocks with PerPlane, where a third and two thirds
    // truncate to 33 and 66, and one with WholeImage. Cooked goes plane by plane even inside a
    // single block, since each plane has its own window, so it reports three times.
    const Row rows[] = {{Policy::PerPlane, Level::Raw, {33, 66, 100}},
                        {Policy::WholeImage, Level::Raw, {100}},
                        {Policy::WholeImage, Level::Cooked, {33, 66, 100}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(PolicyName(r.policy));
        manager->SetAllocationPolicy(r.policy);
        auto image = MakeImage(manager, DataTypeReal32, true, {{1, 2}, {3, 4}, {5, 6}}, 1, 0, {0, 0, 0}, {9, 9, 9});
        auto recorder = std::make_shared<Recorder>();
        ASSERT_TRUE(image->ChangeBits(DataTypeInt16, true, r.level, recorder));
        // Only the last section is compared, so a section opened earlier in the same call does not
        // affect the result.
        EXPECT_EQ(recorder->LastSection(), r.expected);
        EXPECT_EQ(recorder->calls.back(), -2);
    }
}

// --- Scaled copy ---

TEST_F(ImageConvert, ScaledCopyHoldsPhysicalValuesWithScaleOneAndOffsetZero) {
    struct Row {
        const char* name;
        ImageDataType type;
        bool isSigned;
        std::vector<double> values;
        double bscale, bzero;
        std::vector<double> expected;
    };
    // The first row gives -3 x 2 - 1 = -7 and 2147483647 x 2 - 1 = 4294967293, beyond signed 32
    // bits but exact in a double. In the second row 65535 x 0.5 + 10 = 32777.5 keeps its fraction.
    // The negative BSCALE turns 1.5 into 1.5 x -2 + 1 = -2.
    const Row rows[] = {
        {"int32 with BSCALE 2, BZERO -1", DataTypeInt32, true, {-3, 0, 2147483647}, 2, -1, {-7, -1, 4294967293.0}},
        {"uint16 with BSCALE 0.5, BZERO 10", DataTypeInt16, false, {100, 65535, 0}, 0.5, 10, {60, 32777.5, 10}},
        {"signed 16-bit reads -1 as -1", DataTypeInt16, true, {-1, -32768}, 1, 0, {-1, -32768}},
        {"float keeps NaN", DataTypeReal32, true, {1.5, std::nan("")}, -2, 1, {-2, std::nan("")}},
    };
    for (Policy policy : kPolicies) {
        manager->SetAllocationPolicy(policy);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", " + PolicyName(policy));
            auto image = MakeImage(manager, r.type, r.isSigned, {r.values}, r.bscale, r.bzero, {-5}, {500});
            const State before = State::Of(*image);
            const std::unique_ptr<CImage> scaled = image->ScalingAppliedImage();
            ASSERT_TRUE(scaled);
            // The scaled values go into a new image that the caller owns; the one it was made from
            // keeps its pixels, scale and history.
            before.ExpectSame(State::Of(*image));
            EXPECT_EQ(scaled->GetBitsPixel(), DataTypeReal64);
            // The flag is copied from the source although the result is real, so an unsigned
            // source gives an unsigned double image.
            EXPECT_EQ(scaled->IsSigned(), r.isSigned);
            EXPECT_EQ(scaled->GetBscale(), 1.0);
            EXPECT_EQ(scaled->GetBzero(), 0.0);
            // Windows are in physical units, so -5 to 500 still applies once the scale has been
            // worked into the pixels.
            EXPECT_EQ(scaled->GetLevelMin(), image->GetLevelMin());
            EXPECT_EQ(scaled->GetLevelMax(), image->GetLevelMax());
            // The copy shares the source's head: applying the scale records no step, unlike
            // ChangeBits.
            EXPECT_EQ(scaled->HistoryNode()->uuid(), image->HistoryNode()->uuid());
            const auto values = converttest::ReadValues(*scaled);
            ASSERT_EQ(values.size(), r.expected.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (std::isnan(r.expected[i]))
                    EXPECT_TRUE(std::isnan(values[i]));
                else
                    EXPECT_EQ(values[i], r.expected[i]) << "sample " << i;
            }
        }
    }
    CImage empty;
    // An image without pixels yields a null pointer, which callers must test for before using the
    // result.
    EXPECT_EQ(empty.ScalingAppliedImage(), nullptr);
}

}  // namespace
