// Run-length decoding: the codes of both encodings, data that run past rows,
// the bitmap or their own end, headers that do not fit, and whole bitmaps
// encoded by an independent encoder from known pixels.
#include "DibTestSupport.h"

#include <climits>

using dibtest::Bytes;
using dibtest::Header;
using dibtest::MakeDib;

namespace {

// One decoding example. The test takes the stride from the first entry of `rows` and the row count
// from their number, so a case needs at least one row, and its rows must all have the same length.
struct RleCase {
    const char* what;
    int bits;
    std::int32_t width;
    std::int32_t height;
    // Only the code stream; Decode puts the colour table in front of it.
    Bytes data;
    std::vector<Bytes> rows;  // expected bytes of each stored row, padding included
};

// Decodes `data` as the rows of a bitmap with a colour table of two entries.
HDIB Decode(const RleCase& c) {
    // Two entries of four bytes each, the 8 that the test adds to the 40-byte header to find the
    // first row.
    const Bytes table = dibtest::Table({{0, 0, 0}, {255, 255, 255}});
    Bytes rest = table;
    rest.insert(rest.end(), c.data.begin(), c.data.end());
    // The compression follows from the depth, so a case cannot pair them wrongly. The explicit
    // colour count of 2 matters: a count of zero would stand for a full table of 256 or 16
    // entries, and the codes would be taken for colours.
    HDIB dib = MakeDib(Header(c.width, c.height, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4, 2), rest);
    // EXPECT, not ASSERT, because a fatal assertion cannot return from a function that yields a
    // value; the caller checks the handle.
    EXPECT_EQ(DecordRle(&dib), 1) << c.what;
    return dib;
}

}  // namespace

// A code is a count and a value. A count of zero makes the second byte an escape: 0 ends the line,
// 1 ends the bitmap, 2 is a delta with two more bytes, and 3 or more is an absolute run padded to
// an even number of bytes.
TEST(DecordRle, CodesOfBothEncodings) {
    // Two traces. The 4-bit run {5, 0x12} paints the nibbles 1, 2, 1, 2, 1, giving 0x12 0x12 0x10
    // and one padding byte. In the delta case, a run leaves x at 1, the delta (2, 1) moves to x 3
    // of the second row, and the next run puts its 2 there.
    const RleCase cases[] = {
        {"8-bit run (3, 7)", 8, 4, 1, {3, 7, 0, 1}, {{7, 7, 7, 0}}},
        {"8-bit absolute run of 3 and its padding byte",
         8,
         6,
         1,
         {0, 3, 1, 2, 3, 0xEE, 2, 9, 0, 1},
         {{1, 2, 3, 9, 9, 0, 0, 0}}},
        {"8-bit absolute run of 4 has no padding", 8, 6, 1, {0, 4, 1, 2, 3, 4, 2, 9, 0, 1}, {{1, 2, 3, 4, 9, 9, 0, 0}}},
        {"4-bit run (5, 0x12)", 4, 5, 1, {5, 0x12, 0, 1}, {{0x12, 0x12, 0x10, 0}}},
        {"4-bit rows 9 pixels wide are 8 bytes",
         4,
         9,
         2,
         {9, 0xAB, 0, 0, 4, 0xCD, 0, 1},
         {{0xAB, 0xAB, 0xAB, 0xAB, 0xA0, 0, 0, 0}, {0xCD, 0xCD, 0, 0, 0, 0, 0, 0}}},
        {"4-bit absolute run of 5 nibbles, 3 bytes and padding",
         4,
         8,
         1,
         {0, 5, 0x12, 0x34, 0x5E, 0xEE, 2, 0xFF, 0, 1},
         {{0x12, 0x34, 0x5F, 0xF0}}},
        {"4-bit absolute run of 3 nibbles, 2 bytes, no padding",
         4,
         8,
         1,
         {0, 3, 0x12, 0x3E, 3, 0x45, 0, 1},
         {{0x12, 0x34, 0x54, 0}}},
        {"4-bit run starting on an odd pixel", 4, 4, 1, {1, 0x70, 3, 0x12, 0, 1}, {{0x71, 0x21, 0, 0}}},
        {"end of line starts the next row",
         8,
         2,
         3,
         {1, 5, 0, 0, 1, 6, 0, 1},
         {{5, 0, 0, 0}, {6, 0, 0, 0}, {0, 0, 0, 0}}},
        {"end of line on the last row ends decoding",
         8,
         2,
         2,
         {1, 5, 0, 0, 1, 6, 0, 0, 2, 9},
         {{5, 0, 0, 0}, {6, 0, 0, 0}}},
        {"delta moves right and on",
         8,
         4,
         3,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}}},
        {"delta on the last row past the bitmap ends decoding",
         8,
         2,
         2,
         {0, 2, 0, 5, 1, 9},
         {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"delta to the right of the row, then end of line",
         8,
         2,
         2,
         {0, 2, 200, 0, 3, 9, 0, 0, 1, 4, 0, 1},
         {{0, 0, 0, 0}, {4, 0, 0, 0}}},
        {"run past the end of a row is cut there", 8, 3, 2, {5, 4, 0, 0, 1, 8, 0, 1}, {{4, 4, 4, 0}, {8, 0, 0, 0}}},
        {"absolute run past the end of a row is cut", 8, 2, 1, {0, 4, 1, 2, 3, 4, 1, 9, 0, 1}, {{1, 2, 0, 0}}},
        {"4-bit run past the end of an odd row", 4, 3, 1, {7, 0xAB, 0, 1}, {{0xAB, 0xA0, 0, 0}}},
        {"data ending without end of bitmap", 8, 3, 2, {2, 7}, {{7, 7, 0, 0}, {0, 0, 0, 0}}},
        {"data ending inside a delta", 8, 3, 1, {1, 3, 0, 2, 1}, {{3, 0, 0, 0}}},
        {"data ending inside a code", 8, 3, 1, {1, 3, 2}, {{3, 0, 0, 0}}},
        {"data ending inside an absolute run", 8, 6, 1, {0, 5, 1, 2}, {{1, 2, 0, 0, 0, 0, 0, 0}}},
        {"4-bit data ending inside an absolute run", 4, 8, 1, {0, 6, 0x12, 0x34}, {{0x12, 0x34, 0, 0}}},
        {"immediate end of bitmap", 8, 2, 1, {0, 1, 5, 5}, {{0, 0, 0, 0}}},
        {"no data at all", 8, 2, 1, {}, {{0, 0, 0, 0}}},
        {"top-down rows are decoded in memory order", 8, 1, -2, {1, 3, 0, 0, 1, 4, 0, 1}, {{3, 0, 0, 0}, {4, 0, 0, 0}}},
        {"an empty row", 8, 0, 2, {1, 3, 0, 0, 1, 4, 0, 1}, {{}, {}}},
    };
    for (const RleCase& c : cases) {
        const HDIB dib = Decode(c);
        ASSERT_TRUE(dib) << c.what;
        const Bytes bytes = dibtest::BlockBytes(dib);
        // Taken from the expected bytes, not computed, so a wrong padding rule cannot hide in the
        // test. Nine 4-bit pixels need 5 bytes and so 8 with padding; the case of width 0 has a
        // stride of 0.
        const std::size_t stride = c.rows.front().size();
        const std::size_t bits = 40 + 8;
        // Fatal, since the loop below cuts rows out by offset and would run past the end of a
        // shorter block.
        ASSERT_EQ(bytes.size(), bits + stride * c.rows.size()) << c.what;
        // Rows are compared in memory order: the first is the bottom line when the height is
        // positive and the top line when it is negative.
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Bytes(bytes.begin() + std::ptrdiff_t(bits + r * stride),
                            bytes.begin() + std::ptrdiff_t(bits + (r + 1) * stride)),
                      c.rows[r])
                << c.what << ", row " << r;
        // The header has to describe the decoded rows, yet keep the sign of the height: the
        // top-down case must still say -2.
        const BITMAPINFOHEADER h = dibtest::HeaderOf(dib);
        EXPECT_EQ(h.biCompression, BI_RGB) << c.what;
        EXPECT_EQ(h.biSizeImage, stride * c.rows.size()) << c.what;
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biClrUsed, 2u);
        // Each lock taken while decoding has to be given back.
        EXPECT_EQ(dib.LockCount(), 0);
    }
}

// Sets two fields that decoding has no use for, so that a header rebuilt from scratch instead of
// carried over would show.
TEST(DecordRle, HeaderAndColourTableAreKept) {
    BITMAPINFOHEADER h = Header(3, 1, 8, BI_RLE8, 2);
    h.biXPelsPerMeter = 3780;
    h.biClrImportant = 1;
    const Bytes table = dibtest::Table({{1, 2, 3}, {4, 5, 6}});
    Bytes rest = table;
    // A run of three pixels of index 1, then the end of the bitmap.
    rest.insert(rest.end(), {3, 1, 0, 1});
    HDIB dib = MakeDib(h, rest);
    ASSERT_EQ(DecordRle(&dib), 1);
    const Bytes out = dibtest::BlockBytes(dib);
    // Starting from the input header means that every field not assigned below must come through
    // unchanged.
    BITMAPINFOHEADER expected = h;
    expected.biCompression = BI_RGB;
    // Three pixels of one byte, padded to four.
    expected.biSizeImage = 4;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), dibtest::DibBytes(expected, {}));
    EXPECT_EQ(Bytes(out.begin() + 40, out.begin() + 48), table);
    EXPECT_EQ(Bytes(out.begin() + 48, out.end()), (Bytes{1, 1, 1, 0}));
}

// Having nothing to decode counts as success. The pairs of 4 bits with BI_RLE8 and 8 bits with
// BI_RLE4 show that depth and compression must agree before the data are taken as run-length
// codes.
TEST(DecordRle, OtherBitmapsAreLeftAlone) {
    const BITMAPINFOHEADER headers[] = {Header(2, 2, 24), Header(2, 2, 8), Header(2, 2, 4, BI_RLE8),
                                        Header(2, 2, 8, BI_RLE4), Header(2, 2, 16, BI_BITFIELDS)};
    for (const BITMAPINFOHEADER& h : headers) {
        const Bytes bytes = dibtest::DibBytes(h, Bytes(64, 0x5A));
        HDIB dib = dibtest::ToBlock(bytes);
        // The address is noted under a lock that is released before the call. Finding it again
        // afterwards shows that the block was neither replaced nor moved.
        const std::uint8_t* before = dib.Lock();
        EXPECT_TRUE(dib.Unlock());
        EXPECT_EQ(DecordRle(&dib), 1) << h.biBitCount << "/" << h.biCompression;
        EXPECT_EQ(dibtest::BlockBytes(dib), bytes);
        EXPECT_EQ(dib.Lock(), before);
        EXPECT_TRUE(dib.Unlock());
    }
}

// Each failure must return 0 with the block byte for byte as before and no lock left on it.
TEST(DecordRle, FailuresLeaveTheBitmapAsItWas) {
    BITMAPINFOHEADER longHeader = Header(4, 4, 8, BI_RLE8);
    // More than the 40 + 1024 bytes the block will have.
    longHeader.biSize = 4000;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The sizes sit at the edges of the checks. A zero colour count at 8 bits means 256 entries or
    // 1024 bytes, so 1000 is too few. 0x40000000 entries of four bytes make 2^32, which wraps to 0
    // in 32 bits, as does 65536 * 65536. INT32_MIN has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"too short for a header", Bytes(30, 0)},
        {"colour table past the end", dibtest::DibBytes(Header(4, 4, 8, BI_RLE8), Bytes(1000, 0))},
        {"huge colour count", dibtest::DibBytes(Header(4, 4, 8, BI_RLE8, 0x40000000u), Bytes(16, 0))},
        {"header size past the end", dibtest::DibBytes(longHeader, Bytes(1024, 0))},
        {"negative width", dibtest::DibBytes(Header(-4, 4, 8, BI_RLE8), Bytes(1024 + 2, 0))},
        {"most negative height", dibtest::DibBytes(Header(4, INT32_MIN, 4, BI_RLE4), Bytes(64 + 2, 0))},
        {"decoded size of 4 GiB", dibtest::DibBytes(Header(65536, 65536, 8, BI_RLE8), Bytes(1024 + 2, 0))},
    };
    for (const Case& c : cases) {
        HDIB dib = dibtest::ToBlock(c.bytes);
        EXPECT_EQ(DecordRle(&dib), 0) << c.what;
        EXPECT_EQ(dibtest::BlockBytes(dib), c.bytes) << c.what;
        EXPECT_EQ(dib.LockCount(), 0);
    }
    EXPECT_EQ(DecordRle(nullptr), 0);
    // A null handle is refused just as a null pointer to one is.
    HDIB null;
    EXPECT_EQ(DecordRle(&null), 0);
}

TEST(DecordRle, NoMemoryKeepsTheCompressedBitmap) {
    Bytes rest = dibtest::Table({{0, 0, 0}, {9, 9, 9}});
    rest.insert(rest.end(), {200, 1, 0, 1});
    const Bytes bytes = dibtest::DibBytes(Header(200, 100, 8, BI_RLE8, 2), rest);
    HDIB dib = dibtest::ToBlock(bytes);
    {
        // One byte less than the result needs: 40 + 8 + 200 * 100 = 20048. A width of 200 is a
        // multiple of four already, so the rows have no padding.
        lumivex::GlobalBlockAllocationLimit limit(40 + 8 + 200 * 100 - 1);
        EXPECT_EQ(DecordRle(&dib), 0);
    }
    EXPECT_EQ(dibtest::BlockBytes(dib), bytes);
    EXPECT_EQ(dib.LockCount(), 0);
    // With exactly the needed size the same block decodes, which shows that the failed attempt
    // left it usable and that no single request exceeds the size of the result.
    lumivex::GlobalBlockAllocationLimit limit(40 + 8 + 200 * 100);
    EXPECT_EQ(DecordRle(&dib), 1);
}

// Bitmaps encoded by the oracle's encoder from its pixel model (runs,
// absolute runs, deltas, early ends of line and of the bitmap).
TEST(DecordRle, DecodesToTheModelsPixels) {
    std::filesystem::path dir;
    const auto manifest = dibtest::RunOracle(BMP_ORACLE, dir);
    ASSERT_FALSE(manifest.empty()) << "the oracle did not run";
    int checked = 0;
    // The fields of a manifest line used here are the base name, bits, compression, height and
    // width, in that order.
    for (const auto& m : manifest) {
        const int compression = std::stoi(m[2]);
        if (compression != BI_RLE8 && compression != BI_RLE4) continue;
        const int bits = std::stoi(m[1]);
        const int height = std::stoi(m[3]);
        const int width = std::stoi(m[4]);
        HDIB dib = dibtest::LoadBmp(dir / (m[0] + ".bmp"));
        ASSERT_EQ(DecordRle(&dib), 1) << m[0];
        const Bytes bytes = dibtest::BlockBytes(dib);
        const auto layout = lumivex::dib::InspectDib(bytes.data(), bytes.size());
        // RowOffset is of use only when the layout was recognised and its rows lie inside the
        // block, so this has to stop the test.
        ASSERT_TRUE(layout && layout->rowsInBlock) << m[0];
        const Bytes model = dibtest::ReadFile(dir / (m[0] + ".idx"));  // top line first
        ASSERT_EQ(model.size(), std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = bytes.data() + layout->RowOffset(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // At 4 bits the even pixel is the high nibble: in 0x12, x 0 reads 1 and x 1 reads
                // 2.
                const int v = bits == 8 ? row[x] : (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
                ASSERT_EQ(v, model[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                    << m[0] << " at (" << x << ", " << y << ")";
            }
        }
        ++checked;
    }
    // Entries with other compressions are skipped, so without this count the test could pass
    // having compared nothing.
    EXPECT_GE(checked, 10);
}
