// Which pixels a written file marks undefined: exactly those the image
// holds as undefined, whatever BLANK card its header carries from the file
// it came from. cfitsio, which applies the file's BLANK, finds them.
#include "FitsTestSupport.h"

#include <fitsio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

using namespace fitstest;

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 3;

// The pixels cfitsio reads as undefined (file order, which is the image's
// for a top-down write), or nothing when it cannot read the file.
std::optional<std::vector<bool>> CfitsioUndefined(const fs::path& path) {
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) return std::nullopt;
    std::vector<double> values(kWidth * kHeight);
    std::vector<char> nulls(values.size());
    int any = 0;
    long first[2] = {1, 1};
    fits_read_pixnull(f, TDOUBLE, first, static_cast<LONGLONG>(values.size()), values.data(), nulls.data(), &any,
                      &status);
    int closing = 0;
    fits_close_file(f, &closing);
    if (status) return std::nullopt;
    return std::vector<bool>(nulls.begin(), nulls.end());
}

// An integer image of `type` whose pixel i holds values[i].
std::unique_ptr<CImage> IntegerImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type,
                                     const std::vector<std::int64_t>& values) {
    auto image = std::make_unique<CImage>(manager, type, kWidth, kHeight, 1, 1.0, 0.0, true);
    const int bytes = image->GetBytesPixel();
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image->GetVmImage()->GetImageAdr(0, y, 0, false, false);
        for (int x = 0; x < kWidth; ++x) {
            const std::int64_t v = values[static_cast<std::size_t>(y * kWidth + x)];
            if (type == DataTypeInt8) {
                row[x] = static_cast<std::uint8_t>(v);
            } else if (type == DataTypeInt16) {
                const auto s = static_cast<std::int16_t>(v);
                std::memcpy(row + x * bytes, &s, 2);
            } else {
                const auto s = static_cast<std::int32_t>(v);
                std::memcpy(row + x * bytes, &s, 4);
            }
        }
    }
    image->SetDefaultLevel();
    return image;
}

class FitsUndefinedWrite : public ::testing::Test {
protected:
    fs::path Save(CImage& image, const std::string& name) {
        const fs::path p = dir / name;
        EXPECT_EQ(CFits::Write(&image, p, 0), FitsResult::kOk);
        const auto r = lumivex::test::RunChild({FITSVERIFY, "-q", p.string()});
        EXPECT_NE(r.out.find("OK"), std::string::npos) << r.out;
        return p;
    }

    std::shared_ptr<CVmManager> manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    fs::path dir = lumivex::test::MakeTempDir("fits-undefined");
};

// An integer image holds no undefined pixel: one on the value of a BLANK
// card carried from its file (a blank of the file that a conversion gave a
// value, or a value a computation reached) is written as defined, with its
// value, and no card names it.
TEST_F(FitsUndefinedWrite, AnIntegerImageIsWrittenWithEveryPixelDefined) {
    struct Case {
        ImageDataType type;
        std::int64_t blank;  // the card the header carries
    };
    const Case cases[] = {
        {DataTypeInt8, 255},          {DataTypeInt8, 3},      {DataTypeInt16, -32768}, {DataTypeInt16, 7},
        {DataTypeInt32, -2147483648}, {DataTypeInt32, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " BLANK " + std::to_string(c.blank));
        std::vector<std::int64_t> values;
        for (int i = 0; i < kWidth * kHeight; ++i) values.push_back(i % 3 == 0 ? c.blank : 10 + i);
        auto image = IntegerImage(manager, c.type, values);
        image->GetHeader()->Add("BLANK   = " + std::string(20 - std::to_string(c.blank).size(), ' ') +
                                std::to_string(c.blank));
        const fs::path p = Save(*image, "integer.fits");
        const auto undefined = CfitsioUndefined(p);
        ASSERT_TRUE(undefined);
        EXPECT_EQ(*undefined, std::vector<bool>(values.size(), false));
        for (const std::string& card : HeaderCards(p)) EXPECT_NE(card.compare(0, 8, "BLANK   "), 0) << card;
        // The header the image keeps is its own business: the save leaves it.
        EXPECT_NE(image->GetHeader()->Find("BLANK"), -1);
    }
}

// A save's integer copy of a real image marks its NaN pixels, and only
// them, by a value no defined pixel takes: the file's own BLANK where it is
// free, else another; a copy of an integer image marks none.
TEST_F(FitsUndefinedWrite, AReadiedCopyMarksExactlyTheNaNPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const char* own;  // the BLANK card of the file the image came from
        std::vector<double> values;
        const char* written;  // the BLANK card of the file
    };
    const std::vector<double> low{nan, -32768, 1, 2, 3, nan, 5, 6, 7, 8, 9, 10};
    const std::vector<double> spare{nan, -5, 1, 2, 3, nan, 5, 6, 7, 8, 9, 10};
    const Case cases[] = {
        {"own value free", "-32768", spare, "-32768"},
        {"own value taken", "-32768", low, "32767"},
        {"value inside the data", "5", low, "32767"},
        {"no card of its own", nullptr, spare, "-32768"},
        {"nothing undefined", "-32768", {0, -32768, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage real(manager, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, true);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<float*>(real.GetVmImage()->GetImageAdr(0, y, 0, false, false));
            for (int x = 0; x < kWidth; ++x) row[x] = static_cast<float>(c.values[y * kWidth + x]);
        }
        real.GetHeader()->Add("BITPIX  =                   16");
        if (c.own) real.GetHeader()->Add("BLANK   = " + std::string(20 - std::strlen(c.own), ' ') + c.own);
        real.SetDefaultLevel();
        CImage copy;
        ASSERT_TRUE(copy.ChangeBits(&real, DataTypeInt16, true, ImageChangeBitsLevel::Raw));
        ASSERT_TRUE(CFits::SetBlankPixels(real, &copy, false));
        const fs::path p = Save(copy, "copy.fits");
        const auto undefined = CfitsioUndefined(p);
        ASSERT_TRUE(undefined);
        std::vector<bool> expected;
        for (double v : c.values) expected.push_back(std::isnan(v));
        EXPECT_EQ(*undefined, expected);
        std::string blank;
        for (const std::string& card : HeaderCards(p))
            if (card.compare(0, 8, "BLANK   ") == 0) blank = card.substr(10, 20);
        EXPECT_EQ(blank, c.written ? std::string(20 - std::strlen(c.written), ' ') + c.written : std::string());
    }

    // A copy readied from an integer image: all of its pixels are defined.
    {
        auto integer = IntegerImage(manager, DataTypeInt16, {-32768, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        integer->GetHeader()->Add("BITPIX  =                   16");
        integer->GetHeader()->Add("BLANK   =               -32768");
        CImage widened;
        ASSERT_TRUE(widened.ChangeBits(integer.get(), DataTypeInt32, true, ImageChangeBitsLevel::Raw));
        ASSERT_TRUE(CFits::SetBlankPixels(*integer, &widened, false));
        const auto none = CfitsioUndefined(Save(widened, "widened.fits"));
        ASSERT_TRUE(none);
        EXPECT_EQ(*none, std::vector<bool>(12, false));
    }
}

}  // namespace
