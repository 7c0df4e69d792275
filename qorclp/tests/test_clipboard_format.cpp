// The program's clipboard image format: the layout as a Python reader of the
// documented table sees it, the round trip of every member it carries, and
// payloads made to mislead the reader.
#include "qorclp/ClipboardImageFormat.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorcim/Header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace clip = lumivex::clipboard;
using Policy = CVmManager::AllocationPolicy;
using lumivex::test::MakeManager;

// A three-plane float image with levels, gamma, flags, a pattern and cards,
// its samples distinct in every plane.
CImage MakeRich(const std::shared_ptr<CVmManager>& manager) {
    // Scale 1.5 and zero -2.0 differ from the usual 1 and 0, so a decoder that dropped them would
    // be noticed.
    CImage image(manager, DataTypeReal32, 7, 5, 3, 1.5, -2.0, true);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < 5; ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            // Values step by a quarter, which float holds exactly; the last sample is 246 * 0.25 -
            // 3 = 58.5.
            for (int x = 0; x < 7; ++x) line[x] = float(p * 100 + y * 10 + x) * 0.25f - 3.0f;
        }
        // Each plane gets its own minimum, maximum and gamma, so levels that came back in the
        // wrong plane order would not match.
        image.SetLevel(p, -1.0 - p, 20.0 + p, 0.5 + 0.25 * p);
    }
    // Sets some flags and leaves others alone, which lets the round trip check both that set flags
    // return and that unset ones stay false.
    image.SetOwnLevel(true);
    image.SetSourceType(SourceTypeInt14);
    image.SetBayerImage(true);
    image.SetOrgDevelopmentImage(true);
    image.GetHeader()->Add("OBJECT  = 'M 42    '");
    image.GetHeader()->Add("EXPTIME =                 30.0");
    image.GetHeader()->SetCFAPattern(CFAPattern::GBRG);
    return image;
}

// Records a failure but does not stop the test; the caller then goes on with whatever bytes were
// written.
std::vector<std::uint8_t> Encode(const CImage& image) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(clip::EncodeImage(image, out), clip::kOk);
    return out;
}

TEST(ClipboardFormat, LayoutReadsAsDocumentedInPython) {
    const auto manager = MakeManager(Policy::WholeImage);
    const CImage image = MakeRich(manager);
    const std::vector<std::uint8_t> payload = Encode(image);
    const auto dir = lumivex::test::MakeTempDir("clp");
    const auto file = dir / "payload.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(payload.data()), std::streamsize(payload.size()));
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(CLIPBOARD_TEST_DIR) + "/read_payload.py", file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;

    // The same facts computed here from the image, by the reader's rules.
    std::ostringstream want;
    want.imbue(std::locale::classic());
    // Adds .0 to whole numbers, so 20 prints as 20.0. With 17 digits a value such as 0.1 would
    // print as 0.10000000000000001, so the text stays short just for values that binary holds
    // exactly, like the quarter steps in MakeRich.
    const auto r = [](double v) {
        std::ostringstream s;
        s.imbue(std::locale::classic());
        s.precision(17);
        s << v;
        std::string t = s.str();
        if (t.find_first_of(".e") == std::string::npos) t += ".0";
        return t;
    };
    want << "version 1\ntype -32 signed 1 shape 7 5 3 dim 3\nscale 1.5 -2.0\n";
    for (int p = 0; p < 3; ++p) {
        want << "level " << p << ' ' << r(image.GetLevelMin(p)) << ' ' << r(image.GetLevelMax(p)) << ' '
             << r(image.GetLevelRange(p)) << ' ' << r(image.GetLevelGamma(p)) << '\n';
    }
    // The three flags set in MakeRich appear as three bits, 1 + 32 + 64 = 97.
    want << "source 14 flags " << (1 | 32 | 64) << " pattern 4\n";
    want << "card OBJECT  = 'M 42    '\ncard EXPTIME =                 30.0\n";
    for (int p = 0; p < 3; ++p) {
        double sum = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) sum += double(float(p * 100 + y * 10 + x) * 0.25f - 3.0f) * (y * 7 + x + 1);
        // Each sample is weighted by its position, from 1 to 35 within the plane, so swapped
        // samples or rows change the sum where a plain total would stay equal.
        want << "plane " << p << ' ' << r(sum) << '\n';
    }
    EXPECT_EQ(run.out, want.str());
}

TEST(ClipboardFormat, EveryMemberComesBackFromEachKindOfStore) {
    // The same image is stored under both allocation policies, since the payload must not depend
    // on how the manager lays out its memory.
    for (Policy policy : {Policy::WholeImage, Policy::FixedSize}) {
        SCOPED_TRACE(int(policy));
        const auto manager = MakeManager(policy, 64);
        const CImage original = MakeRich(manager);
        const std::vector<std::uint8_t> payload = Encode(original);
        CImage back;
        ASSERT_EQ(clip::DecodeImage(payload.data(), payload.size(), manager, &back), clip::kOk);
        EXPECT_EQ(back.GetBitsPixel(), DataTypeReal32);
        EXPECT_TRUE(back.IsSigned());
        EXPECT_EQ(back.GetAxes(), original.GetAxes());
        EXPECT_EQ(back.GetDimension(), 3);
        EXPECT_EQ(back.GetBscale(), 1.5);
        EXPECT_EQ(back.GetBzero(), -2.0);
        EXPECT_EQ(back.GetLevelMin(), original.GetLevelMin());
        EXPECT_EQ(back.GetLevelMax(), original.GetLevelMax());
        EXPECT_EQ(back.GetLevelRange(), original.GetLevelRange());
        EXPECT_EQ(back.GetLevelGamma(), original.GetLevelGamma());
        EXPECT_TRUE(back.HasOwnLevel());
        EXPECT_EQ(back.GetSourceType(), SourceTypeInt14);
        EXPECT_TRUE(back.IsBayerImage());
        // Flags that were never set must stay false; a bit decoded into the wrong member would
        // show here.
        EXPECT_FALSE(back.IsHoneyCombImage());
        EXPECT_FALSE(back.IsDevelopmentImage());
        EXPECT_FALSE(back.IsOrgBayerImage());
        EXPECT_TRUE(back.IsOrgDevelopmentImage());
        EXPECT_EQ(back.GetHeader()->Records(), original.GetHeader()->Records());
        EXPECT_EQ(back.GetHeader()->GetCFAPattern(), CFAPattern::GBRG);
        EXPECT_EQ(back.ComputePayloadDigest(), original.ComputePayloadDigest());
    }
}

TEST(ClipboardFormat, IntegerTypesAndOnePlaneKeepTheirBytes) {
    const auto manager = MakeManager(Policy::WholeImage);
    struct Case {
        ImageDataType type;
        bool isSigned;
        int planes;
    };
    for (const Case c : {Case{DataTypeInt8, false, 1}, Case{DataTypeInt16, true, 1}, Case{DataTypeInt16, false, 3},
                         Case{DataTypeInt32, true, 2}, Case{DataTypeReal64, true, 1}}) {
        SCOPED_TRACE(int(c.type));
        CImage image(manager, c.type, 9, 4, c.planes, 1.0, 0.0, c.isSigned);
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < 4; ++y) {
                std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr);
                // Fills raw bytes without regard to the sample type, and the cast wraps at 256: in
                // the 8-byte case, byte 71 of the first line is 497 - 256 = 241. The digest below
                // then compares the stored data without any numeric conversion.
                for (int i = 0; i < 9 * image.GetBytesPixel(); ++i) line[i] = std::uint8_t(i * 7 + y * 31 + p * 3);
            }
        image.AllocLevel();
        const auto payload = Encode(image);
        CImage back;
        ASSERT_EQ(clip::DecodeImage(payload.data(), payload.size(), manager, &back), clip::kOk);
        EXPECT_EQ(back.GetBitsPixel(), c.type);
        EXPECT_EQ(back.IsSigned(), c.isSigned);
        // The dimension follows the plane count: 2 for a single plane, 3 for more.
        EXPECT_EQ(back.GetDimension(), c.planes > 1 ? 3 : 2);
        // An image without a pattern must come back with none, not with a default one.
        EXPECT_FALSE(back.GetHeader()->GetCFAPattern().has_value());
        EXPECT_EQ(back.ComputePayloadDigest(), image.ComputePayloadDigest());
    }
}

TEST(ClipboardFormat, AnImageWithoutPixelsIsNotEncoded) {
    // Filled beforehand so that the last check proves the encoder clears the output even when it
    // refuses the image.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(clip::EncodeImage(CImage{}, out), clip::kUnsupported);
    EXPECT_TRUE(out.empty());
}

// Little-endian edits of a good payload at the documented offsets.
template <class T>
void Poke(std::vector<std::uint8_t>& p, std::size_t at, T v) {
    // Copying bytes works at any offset, aligned or not. The caller must keep at + sizeof v within
    // the payload, and the width of T must match the field.
    std::memcpy(p.data() + at, &v, sizeof v);
}

TEST(ClipboardFormat, MisleadingPayloadsAreRefusedAndLeaveTheImage) {
    const auto manager = MakeManager(Policy::WholeImage);
    const std::vector<std::uint8_t> good = Encode(MakeRich(manager));
    // Comes to 160: 52 bytes of fixed fields, three 32-byte level records and 12 bytes more. The
    // flags lie 8 bytes before it, the pattern 4 bytes before it, and the first card's length 4
    // bytes after it.
    const std::size_t cardsAt = 52 + 3 * 32 + 12;  // the card count
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
    };
    // Each case edits a fresh copy of the good payload, so a refusal can be traced to that one
    // change.
    auto edited = [&](auto edit) {
        std::vector<std::uint8_t> p = good;
        edit(p);
        return p;
    };
    const Case cases[] = {
        {"empty", {}},
        {"magic", edited([](auto& p) { p[3] = 'Y'; })},
        {"version", edited([](auto& p) { Poke<std::uint32_t>(p, 8, 2); })},
        {"type", edited([](auto& p) { Poke<std::int32_t>(p, 12, 12); })},
        {"signed flag", edited([](auto& p) { Poke<std::uint32_t>(p, 16, 2); })},
        {"zero width", edited([](auto& p) { Poke<std::int32_t>(p, 20, 0); })},
        {"negative height", edited([](auto& p) { Poke<std::int32_t>(p, 24, -5); })},
        {"side beyond the limit", edited([](auto& p) { Poke<std::int32_t>(p, 20, 65536); })},
        {"plane beyond 2^31 samples", edited([](auto& p) {
             // Each side alone is below the 65536 refused above, but 65535 * 65535 = 4294836225
             // exceeds 2^31 = 2147483648, so the product needs its own limit.
             Poke<std::int32_t>(p, 20, 65535);
             Poke<std::int32_t>(p, 24, 65535);
         })},
        {"far more pixels than carried", edited([](auto& p) {
             // 60000 * 30000 = 1800000000 stays below 2^31 and both sides are allowed, so the
             // refusal must come from the disagreement with the pixels actually carried.
             Poke<std::int32_t>(p, 20, 60000);
             Poke<std::int32_t>(p, 24, 30000);
         })},
        {"pixel count that disagrees",
         edited([](auto& p) { Poke<std::uint64_t>(p, p.size() - 7 * 5 * 3 * 4 - 8, 1); })},
        {"dimension", edited([](auto& p) { Poke<std::int32_t>(p, 32, 2); })},
        {"planes beyond the limit", edited([](auto& p) { Poke<std::int32_t>(p, 28, 1000000); })},
        {"unknown flag", edited([](auto& p) { Poke<std::uint32_t>(p, cardsAt - 8, 1u << 9); })},
        {"unknown pattern", edited([](auto& p) { Poke<std::int32_t>(p, cardsAt - 4, 7); })},
        {"card count beyond the cap", edited([](auto& p) { Poke<std::uint32_t>(p, cardsAt, 4000000000u); })},
        {"card count the payload cannot hold", edited([](auto& p) { Poke<std::uint32_t>(p, cardsAt, 90000); })},
        {"card longer than the cap", edited([](auto& p) { Poke<std::uint32_t>(p, cardsAt + 4, 100000); })},
        {"cut inside the cards", std::vector<std::uint8_t>(good.begin(), good.begin() + cardsAt + 10)},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"one byte more", edited([](auto& p) { p.push_back(0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a valid 2 by 2 image of another type, so a decoder that changed type or size
        // before finding the error would be caught below.
        CImage image(manager, DataTypeInt8, 2, 2, 1, 1.0, 0.0, false);
        ASSERT_EQ(clip::DecodeImage(c.payload.data(), c.payload.size(), manager, &image), clip::kInvalid);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        EXPECT_EQ(image.GetWidth(), 2);
        EXPECT_FALSE(image.IsEmpty());
    }
    // Every cut of the good payload is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        CImage image;
        // The buffer really continues past n with good bytes, so a decoder that ignored the given
        // size would succeed and fail this check. The lengths run from 0 to one byte short.
        ASSERT_EQ(clip::DecodeImage(good.data(), n, manager, &image), clip::kInvalid) << n;
    }
}

}  // namespace
