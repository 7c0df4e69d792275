// Mutated headers never crash the reader: every read ends in a result code,
// and whatever reads can be written again. Deterministic; meant to run under
// the sanitizers as well.
#include "FitsTestSupport.h"

#include "qorcim/ImageHistoryCommitter.h"

#include <set>

using namespace fitstest;

namespace {

// Each entry is exactly 10 characters, the name padded to 8 and then "= " or two blanks, so the
// value RandomCard appends begins at byte 10 of the card. A new entry must keep that width.
const std::vector<std::string> kKeywords{
    "SIMPLE  = ", "BITPIX  = ", "NAXIS   = ", "NAXIS1  = ", "NAXIS2  = ", "NAXIS3  = ", "NAXIS4  = ",
    "BZERO   = ", "BSCALE  = ", "QO-TYPE = ", "QO-MTYPE= ", "QO-LMIN1= ", "QO-LMAX2= ", "QO-LGMM3= ",
    "QO-ORGBP= ", "QO-CFAPT= ", "QO-SWGR = ", "QO-SWGG = ", "QO-SWGB = ", "QO-MAKER= ", "QO-MODEL= ",
    "BAYERPAT= ", "XBAYROFF= ", "YBAYROFF= ", "SWCREATE= ", "XBINNING= ", "INSTRUME= ", "CBLACK  = ",
    "CWHITE  = ", "ROWORDER= ", "GAIN    = ", "CCD-TEMP= ", "HISTORY   ", "END       "};

// Well-formed values stand beside ones that strain a parser: integers at and beyond the 32-bit and
// 64-bit limits, 1E309 past the range of a double, quotes left open, history lines cut short, an
// empty value and bytes that are not printable text.
const std::vector<std::string> kValues{"T",
                                       "F",
                                       "1",
                                       "0",
                                       "-1",
                                       "2",
                                       "3",
                                       "16",
                                       "-32",
                                       "-64",
                                       "64",
                                       "8",
                                       "2147483647",
                                       "-2147483648",
                                       "99999999999999999999",
                                       "1E308",
                                       "1E309",
                                       "-0.0",
                                       "NAN",
                                       "'RGB     '",
                                       "'RGB'",
                                       "'RGGB'",
                                       "'BGRG    '",
                                       "'Bayer               '",
                                       "'Honeycomb'",
                                       "'SharpCap v3.1.2'",
                                       "'SharpCap v4.1.99999999999'",
                                       "'QHY600C'",
                                       "'TOP-DOWN'",
                                       "'''",
                                       "'",
                                       "''''''''''''",
                                       ">>> # lumivex history v10.0g id:x",
                                       ">>> img1 = lumivex.Image(",
                                       "",
                                       "          ",
                                       "\x01\x02\xff"};

// Key and value are drawn independently, so a numeric keyword often gets a string, and the
// reverse.
std::string RandomCard(std::mt19937& rng) {
    const std::string& key = kKeywords[rng() % kKeywords.size()];
    const std::string& value = kValues[rng() % kValues.size()];
    // In two of three draws the value is right-aligned to end at byte 30: "16" gets 18 blanks
    // before it. Otherwise it follows the key directly. The min keeps the unsigned subtraction
    // from wrapping for values longer than 20 characters, which get no blanks.
    std::string card = key + std::string(rng() % 3 ? 20 - std::min<std::size_t>(20, value.size()) : 0, ' ') + value;
    // Exactly 80 bytes, so that replacing a card in Mutate moves nothing behind it.
    card.resize(80, ' ');
    return card;
}

// Applies one to four edits, which may hit the same place. headerBytes must be a positive multiple
// of 80 and no larger than the original. Until a cut, edits keep the length or add to it, so
// offsets below headerBytes stay valid.
std::string Mutate(const std::string& original, std::mt19937& rng, std::size_t headerBytes) {
    std::string bytes = original;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t cards = headerBytes / 80;
        switch (rng() % 6) {
            case 0:  // a byte anywhere in the header
                bytes[rng() % headerBytes] = static_cast<char>(rng());
                break;
            case 1:  // a card replaced
                bytes.replace((rng() % cards) * 80, 80, RandomCard(rng));
                break;
            case 2: {  // two cards exchanged
                // Both draws may give the same card, which leaves the bytes as they were.
                const std::size_t a = (rng() % cards) * 80, b = (rng() % cards) * 80;
                const std::string ca = bytes.substr(a, 80);
                bytes.replace(a, 80, bytes.substr(b, 80));
                bytes.replace(b, 80, ca);
                break;
            }
            case 3:  // cut anywhere
                // The new length runs from 0, an empty file, to the full size, which changes
                // nothing. Returning at once matters, as later edits would index past the
                // shortened end.
                bytes.resize(rng() % (bytes.size() + 1));
                return bytes;
            case 4:  // a digit of a value field
                // Touches bytes 10 to 29 of a card, the field where RandomCard right-aligns its
                // values.
                bytes[(rng() % cards) * 80 + 10 + rng() % 20] = static_cast<char>('0' + rng() % 10);
                break;
            default:  // a whole block of new cards inserted before the data
                if (bytes.size() >= headerBytes) {
                    std::string block;
                    // 36 cards of 80 bytes make one 2880-byte block, so whatever follows keeps its
                    // block alignment.
                    for (int i = 0; i < 36; ++i) block += RandomCard(rng);
                    // At offset 0 the new cards come ahead of the original first card; at
                    // headerBytes they follow the original header's last block.
                    bytes.insert(rng() % 2 ? headerBytes : 0, block);
                }
                break;
        }
    }
    return bytes;
}

TEST(FitsFuzz, MutatedHeadersEndInResultCodes) {
    const fs::path dir = lumivex::test::MakeTempDir("fits-fuzz");
    const auto manager = MakeManager(CVmManager::AllocationPolicy::FixedSize, 2048);

    // A file with many of the cards the reader interprets.
    auto seed = MakeImage(manager, DataTypeInt16, 9, 7, 1, 3);
    seed->SetBayerImage(true);
    seed->SetSourceType(SourceTypeInt12);
    seed->GetHeader()->SetCFAPattern(CFAPattern::GBRG);
    const double gains[4] = {1.0, 1.5, 2.0, 1.0};
    seed->GetHeader()->SetWBShootingGainBayer(gains);
    seed->GetHeader()->SetWBShootingGain(1);
    seed->GetHeader()->SetCameraMaker("Maker");
    seed->GetHeader()->SetCameraModel("Model");
    for (const char* card : {"BAYERPAT= 'RGGB'", "XBAYROFF=                    1", "SWCREATE= 'SharpCap v4.1.10200'",
                             "XBINNING=                    1", "INSTRUME= 'QHY268C'", "CBLACK  =                   10",
                             "CWHITE  =                 4000", "ROWORDER= 'BOTTOM-UP'",
                             "GAIN    =                  1.5", "CCD-TEMP=                 -5.0"})
        seed->GetHeader()->Add(card);
    // Commits one processing step, so that the seed has a history as well as its cards.
    seed->InplaceProcessingScope("stretch", lumivex::ImageParameters().set("gamma", 2.2)).commit();
    const fs::path original = dir / "seed.fits";
    ASSERT_EQ(CFits::Write(seed.get(), original, 0), FitsResult::kOk);
    const std::string bytes = ReadBytes(original);
    // The pixels take 9 * 7 * 2 = 126 bytes, padded to a single 2880-byte block; all before it is
    // header. A larger seed image would need a different subtraction.
    const std::size_t headerBytes = bytes.size() - 2880;

    // A failed read is as acceptable as a good one; only a code outside this set fails the test.
    const std::set<int> codes{FitsResult::kOk,          FitsResult::kCannotOpen, FitsResult::kReadError,
                              FitsResult::kWriteError,  FitsResult::kNoMemory,   FitsResult::kInvalidHeader,
                              FitsResult::kNotSupported};
    // One generator drives both the mutations and the call arguments, so an added or removed draw
    // changes the mutants after it and may shift the counts checked at the end.
    std::mt19937 rng(20261221);
    std::map<int, int> seen;
    const fs::path p = dir / "mutant.fits";
    for (int iteration = 0; iteration < 600; ++iteration) {
        WriteBytes(p, Mutate(bytes, rng, headerBytes));
        SCOPED_TRACE(iteration);

        CImage header;
        const int h = CFits::ReadHeader(&header, p, CFits::Method(rng() % 3));
        EXPECT_TRUE(codes.count(h)) << h;
        EXPECT_LE(CFits::CheckFitsRaw(p), 1);
        EXPECT_LE(CFits::CheckFitsMakerRaw(p), 1);

        CImage image;
        // The first two values start at -2 and the last two at 0, reaching 13 and 9, so for the 9
        // by 7 seed they cover negative, zero and too large numbers.
        const lumivex::Rect rect{int(rng() % 12) - 2, int(rng() % 9) - 2, int(rng() % 14), int(rng() % 10)};
        const int r = CFits::Read(manager, &image, p, 1, int(rng() % 2), rng() % 2 ? &rect : nullptr,
                                  CFits::Method(rng() % 3), 1);
        EXPECT_TRUE(codes.count(r)) << r;
        ++seen[r];
        if (r == FitsResult::kOk) {
            // What was read is a whole image that can be saved again, unless
            // its scale or offset is no finite number.
            EXPECT_FALSE(image.IsEmpty());
            EXPECT_EQ(image.GetVmImage()->GetWidth(), image.GetWidth());
            const int w = CFits::Write(&image, dir / "resaved.fits", int(rng() % 2));
            const bool writable = std::isfinite(image.GetBscale()) && std::isfinite(image.GetBzero());
            // Checked both ways: a write that succeeds despite a non-finite scale or offset fails
            // the test too.
            EXPECT_EQ(w, writable ? FitsResult::kOk : FitsResult::kWriteError);
        }
        // A fresh image, so nothing left by the full read can affect the preview. Its result is
        // not counted in seen.
        CImage preview;
        const int v = CFits::ReadViewImage(manager, &preview, p, 1, int(rng() % 2), CFits::Method::AUTO, int(rng() % 2),
                                           rng() % 2 ? 3.0 : 0.3);
        EXPECT_TRUE(codes.count(v)) << v;
    }
    // The mutations reach both outcomes.
    EXPECT_GT(seen[FitsResult::kOk], 50);
    // The 600 repeats the loop's iteration count and must change with it.
    EXPECT_GT(600 - seen[FitsResult::kOk], 50);
}

}  // namespace
