// The development helper's temporary file, made by hand: COLOR and GRAY
// samples against the formulas computed here, and records that are short,
// oversized or lying about the rows behind them, which answer 4 before the
// image is touched.
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorcim/VmImage.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first: 0x01020304 is appended as 04 03 02 01. The loop shifts rather than copying
// memory, so the result does not depend on the host's byte order.
void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The record (the words after width and height are the helper's own) and
// rows of R, G, B; sample (x, y, c) is 1000 x c + 100 x y + x + 7.
Bytes DevelopFile(std::uint32_t w, std::uint32_t h, std::size_t rows) {
    Bytes b;
    // The comma keeps width before height; the reader takes the two claimed sizes from the first
    // eight bytes.
    Le32(b, w), Le32(b, h);
    // Eight filler words bring the record to ten words, 40 bytes, which is the base of the byte
    // counts in the checks below.
    for (int i = 2; i < 10; ++i) Le32(b, 0xABCD0000u + std::uint32_t(i));
    // The rows written come from rows and not from h, so a record can claim more rows than stand
    // behind it, as the "lying" case does.
    for (std::size_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // For the 5 x 3 file the largest sample is 2000 + 200 + 4 + 7 = 2211, well inside
                // 16 bits. The 65535-wide file runs past 65535 and keeps the low 16 bits, which
                // does not matter because that file must be refused.
                const std::uint32_t v = 1000u * std::uint32_t(c) + 100u * std::uint32_t(y) + x + 7u;
                b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
            }
    return b;
}

std::filesystem::path Write(const std::string& name, const Bytes& data) {
    // The folder is made on the first call and shared by the tests here, so a name used twice,
    // such as bad.tmp, replaces the earlier file.
    static const auto dir = lumivex::test::MakeTempDir("develop");
    const auto path = dir / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed to a reader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

float At(CImage& image, int x, int y, int plane) {
    // The row address is read as floats, so this holds only for Real32 images; the test checks
    // GetBitsPixel before it calls here.
    return reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, plane, true, false, nullptr))[x];
}

TEST(DevelopFile, ColourAndGreyFollowTheirFormulas) {
    const auto vm = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    const auto path = Write("good.tmp", DevelopFile(5, 3, 3));
    CImage colour, grey;
    ASSERT_EQ(CCrw::ReadDevelopFile(vm, &colour, path, RawReadType::COLOR, {}), 0);
    ASSERT_EQ(CCrw::ReadDevelopFile(vm, &grey, path, RawReadType::GRAY, {}), 0);
    EXPECT_EQ(colour.GetPlanes(), 3);
    EXPECT_EQ(grey.GetPlanes(), 1);
    EXPECT_EQ(colour.GetBitsPixel(), DataTypeReal32);
    EXPECT_EQ(colour.GetSourceType(), SourceTypeInt16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                rgb[c] = 1000.0 * c + 100.0 * y + x + 7;
                EXPECT_EQ(At(colour, x, y, c), float(rgb[c]));
            }
            // The sum is made in double and rounded to float once, and the comparison is exact.
            // Pixel (0, 0) has 7, 1007 and 2007, which gives 2.093 + 591.109 + 228.798 = 822.
            EXPECT_EQ(At(grey, x, y, 0), float(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]));
        }
}

TEST(DevelopFile, BadRecordsAnswer4BeforeAnyAllocation) {
    const auto vm = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    Bytes shortRecord = DevelopFile(5, 3, 3);
    // One byte less than the 40-byte record, so even the header is incomplete.
    shortRecord.resize(39);
    Bytes missingRow = DevelopFile(5, 3, 3);
    // The full file is 40 + 5 x 3 x 6 = 130 bytes; 129 bytes leave the last sample half there.
    missingRow.resize(missingRow.size() - 1);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"short", shortRecord},
        {"empty", {}},
        {"zero width", DevelopFile(0, 3, 3)},
        {"zero height", DevelopFile(5, 0, 0)},
        {"wide", DevelopFile(65536, 1, 0)},
        {"tall", DevelopFile(1, 65536, 0)},
        {"lying", DevelopFile(65535, 65535, 2)},  // 25 GB claimed in a few bytes
        {"missing row", missingRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        EXPECT_EQ(CCrw::ReadDevelopFile(vm, &image, Write("bad.tmp", c.bytes), RawReadType::COLOR, {}), 4);
        EXPECT_EQ(image.GetWidth(), 0);  // untouched
        EXPECT_EQ(image.GetVmImage(), nullptr);
    }
    // The size rule on bare numbers, without a file. A 1 x 1 image needs 40 + 6 = 46 bytes, so 46
    // passes and 45 answers 4. The 65535 x 65535 size comes to 25769017390 bytes and needs 64-bit
    // arithmetic.
    const struct {
        std::uint32_t w, h;
        std::uint64_t bytes;
        int code;
    } checks[] = {{65535, 65535, 40 + 65535ull * 65535 * 6, 0},
                  {65535, 65535, 40 + 65535ull * 65535 * 6 - 1, 4},
                  {65536, 1, 1ull << 40, 4},
                  {1, 1, 46, 0},
                  {1, 1, 45, 4},
                  {0xFFFFFFFF, 0xFFFFFFFF, ~0ull, 4}};
    // In the last case the product times 6 overflows even 64 bits, so the limit on the sides has
    // to refuse it and not the comparison with the file size.
    for (const auto& c : checks) EXPECT_EQ(CCrw::CheckDevelopRecord(c.w, c.h, c.bytes), c.code) << c.w << "x" << c.h;
}

TEST(DevelopFile, LinksAreNotFollowed) {
    const auto vm = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    const auto target = Write("target.tmp", DevelopFile(2, 2, 2));
    const auto link = target.parent_path() / "link.tmp";
    // create_symlink throws when the name exists. remove takes away the link itself and leaves its
    // target alone.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
    CImage image;
    EXPECT_EQ(CCrw::ReadDevelopFile(vm, &image, link, RawReadType::COLOR, {}), 4);
    // The same bytes read well by their real path, so the 4 above came from the link and not from
    // the content.
    EXPECT_EQ(CCrw::ReadDevelopFile(vm, &image, target, RawReadType::COLOR, {}), 0);
}

}  // namespace
