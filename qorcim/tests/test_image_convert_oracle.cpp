// Every pair of source and destination element type under every mapping,
// against a numpy model of the conversion formulas (convert_oracle.py run by
// Debian's python3): stored values bit for bit, BSCALE, BZERO and levels
// exactly. Each allocation policy runs the whole table: policy 0 converts
// line by line (the larger cases swap, the memory limit is 1 MB), policies 1
// and 2 hand blocks to the kernels (2: one block holding every plane).
//
// The data mix each source type's extremes, fractions (truncation toward
// zero), NaN and infinities, constant images, offsets that call for each of
// the raw shifts, BSCALE/BZERO other than 1/0 (also negative), and windows
// that are wide, narrow and empty, of each plane's own or one window every
// plane shares (also one from its larger end to its smaller one, and a
// faint part of data far wider than the window, whose Auto rests on the
// data).
#include "ChildProcess.h"
#include "ConvertTestSupport.h"
#include "qorcim/ImageHistoryNode.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;
using Level = ImageChangeBitsLevel;

struct KindInfo {
    const char* name;
    ImageDataType type;
    bool isSigned;
    double lo, hi;  // integer kinds
};

constexpr KindInfo kKinds[] = {
    {"uint8", DataTypeInt8, false, 0.0, 255.0},          {"int16", DataTypeInt16, true, -32768.0, 32767.0},
    {"uint16", DataTypeInt16, false, 0.0, 65535.0},      {"int32", DataTypeInt32, true, -2147483648.0, 2147483647.0},
    {"uint32", DataTypeInt32, false, 0.0, 4294967295.0}, {"float", DataTypeReal32, true, 0.0, 0.0},
    {"double", DataTypeReal64, true, 0.0, 0.0},
};
constexpr int kIntKinds = 5;
bool IsReal(int kind) { return kind >= kIntKinds; }

// Shared, Reversed, Single and Faint hold Wide's data, FlatShared Flat's,
// with other windows: one window every plane shares (the middle half of all
// planes' data), the same from its top to its bottom, one plane with the
// middle half of its data, one 200 wide a quarter into plane 0's data (it
// fits every type, the data mostly not), and a constant's window 100
// either side of it.
enum class Profile { Wide, Narrow, Flat, NegativeScale, Blank, Shared, Reversed, Single, FlatShared, Faint };
const char* ProfileName(Profile p) {
    switch (p) {
        case Profile::Wide: return "wide";
        case Profile::Narrow: return "narrow";
        case Profile::Flat: return "flat";
        case Profile::NegativeScale: return "negative-scale";
        case Profile::Blank: return "blank";
        case Profile::Shared: return "shared-window";
        case Profile::Reversed: return "reversed-window";
        case Profile::Single: return "one-plane-window";
        case Profile::FlatShared: return "flat-shared-window";
        case Profile::Faint: return "faint-window";
    }
    return "?";
}

// The profile whose data a profile holds.
Profile DataProfile(Profile p) {
    switch (p) {
        case Profile::Shared:
        case Profile::Reversed:
        case Profile::Single:
        case Profile::Faint: return Profile::Wide;
        case Profile::FlatShared: return Profile::Flat;
        default: return p;
    }
}

struct Mapping {
    const char* name;  // as the oracle names it
    Level level;
};
const Mapping kIntMappings[] = {{"raw", Level::Raw},
                                {"cooked", Level::Cooked},
                                {"gamma", Level::CookedGmm},
                                {"minmax", Level::MinMax},
                                {"auto", Level::Auto}};

struct Case {
    int id = 0;
    int src = 0, dst = 0;
    Mapping mapping{"real", Level::Raw};
    Profile profile = Profile::Wide;
    int width = 0, height = 0, planes = 0;
    bool dstSignedRequest = false;

    std::string Name() const {
        return std::to_string(id) + " " + kKinds[src].name + "->" + kKinds[dst].name + " " + mapping.name + " " +
               ProfileName(profile) + " " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(planes);
    }
};

// Special values of the real sources: truncation at the edges of every
// destination, NaN, infinities, signed zero, precision edges.
const std::vector<double> kRealSpecials = {std::numeric_limits<double>::quiet_NaN(),
                                           INFINITY,
                                           -INFINITY,
                                           -0.0,
                                           0.5,
                                           -0.5,
                                           254.9,
                                           255.0,
                                           255.5,
                                           65535.9,
                                           65536.0,
                                           -3.7,
                                           1.9,
                                           -32768.5,
                                           32767.5,
                                           2147483647.5,
                                           -2147483648.7,
                                           4294967295.3,
                                           4294967296.0,
                                           1e10,
                                           -1e10,
                                           3e38,
                                           -3e38,
                                           16777217.0};

// Deterministic stored values of one case (as doubles), with the scale and
// the per-plane windows.
struct Data {
    std::vector<double> values;
    double bscale = 1.0, bzero = 0.0;
    std::vector<double> lmin, lmax, lrange, gamma;
};

Data MakeData(const Case& c) {
    Data d;
    const KindInfo& k = kKinds[c.src];
    const Profile profile = DataProfile(c.profile);
    std::mt19937_64 rng(0x5EED0000u + static_cast<unsigned>(c.src) * 97u + static_cast<unsigned>(profile) * 13u +
                        static_cast<unsigned>(c.width));
    const std::int64_t perPlane = std::int64_t{c.width} * c.height;
    const auto uniformInt = [&](double lo, double hi) {
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<double>(rng() % span);
    };
    // Multiples of 1/16, exact in float for the magnitudes used.
    const auto uniformReal = [&](double lo, double hi) {
        return lo + std::floor(static_cast<double>(rng() % 1000000) / 1e6 * (hi - lo) * 16.0) / 16.0;
    };
    const bool real = IsReal(c.src);
    if (profile == Profile::Narrow || profile == Profile::NegativeScale) {
        d.bscale = profile == Profile::Narrow ? 2.0 : -1.0;
        d.bzero = profile == Profile::Narrow ? -100.0 : 5.0;
    }
    if (profile == Profile::Blank) {
        d.bscale = 0.5;
        d.bzero = 10.0;
    }
    static const double kNarrowBase[] = {40.0, -10.0, 1000.0, -70000.0, 3000000000.0, -10.25, -10.25};
    static const double kFlat[] = {7.0, -5.0, 1234.0, 100000.0, 4000000000.0, 2.5, -0.001};
    for (int p = 0; p < c.planes; ++p) {
        for (std::int64_t i = 0; i < perPlane; ++i) {
            double v = 0.0;
            switch (profile) {
                case Profile::Wide:
                    if (real) {
                        v = p == 0 ? uniformReal(-1e5, 1e5) : uniformReal(-3e4, 7e4);
                        const std::size_t special = static_cast<std::size_t>(i);
                        if (p > 0 && special < kRealSpecials.size()) v = kRealSpecials[special];
                        if (c.src == 6 && p == 2 && i == 30) v = 1e300;
                    } else {
                        v = uniformInt(k.lo, k.hi);
                        if (i == 0) v = k.lo;
                        if (i == 1) v = k.hi;
                        if (i == 2 && k.lo <= 0.0) v = 0.0;
                    }
                    break;
                case Profile::Narrow:
                case Profile::NegativeScale: {
                    const double base = kNarrowBase[c.src];
                    v = real ? base + static_cast<double>(rng() % 801) / 4.0
                             : uniformInt(base + 3 * p, base + 200 - 3 * p);
                    break;
                }
                case Profile::Flat: v = kFlat[c.src]; break;
                case Profile::Blank:
                    if (p == 2 || (p == 0 && i % 7 == 3)) {
                        v = std::numeric_limits<double>::quiet_NaN();
                    } else {
                        v = p == 0 ? uniformReal(-300.0, 300.0) : uniformReal(0.0, 1000.0);
                    }
                    break;
                case Profile::Shared:
                case Profile::Reversed:
                case Profile::Single:
                case Profile::FlatShared:
                case Profile::Faint: break;  // the data of another profile
            }
            d.values.push_back(v);
        }
    }
    // Windows in physical values from each plane's own data: plane 0 its
    // whole range, plane 1 its middle half, plane 2 an empty window.
    double allLow = INFINITY, allHigh = -INFINITY;
    for (int p = 0; p < c.planes; ++p) {
        double mn = INFINITY, mx = -INFINITY, first = 0.0;
        bool any = false;
        for (std::int64_t i = 0; i < perPlane; ++i) {
            const double s = d.values[static_cast<std::size_t>(p * perPlane + i)];
            if (!std::isfinite(s)) continue;
            const double phys = s * d.bscale + d.bzero;
            if (!any) first = phys;
            any = true;
            mn = std::min(mn, phys);
            mx = std::max(mx, phys);
        }
        if (!any) mn = 0.0, mx = 1.0, first = 0.5;
        allLow = std::min(allLow, mn);
        allHigh = std::max(allHigh, mx);
        double a = mn, b = mx;
        if (p % 3 == 1) a = mn + (mx - mn) / 4.0, b = mx - (mx - mn) / 4.0;
        if (p % 3 == 2) a = b = first;
        if (c.profile == Profile::Flat && p % 3 == 0) a = mn - 1.0, b = mx + 1.0;
        d.lmin.push_back(a);
        d.lmax.push_back(b);
        d.lrange.push_back(b - a);
        d.gamma.push_back(p % 3 == 0 ? 1.0 : p % 3 == 1 ? 2.2 : 0.5);
    }
    const auto share = [&](double a, double b) {
        d.lmin.assign(d.lmin.size(), a);
        d.lmax.assign(d.lmax.size(), b);
        d.lrange.assign(d.lrange.size(), b - a);
    };
    const double quarter = (allHigh - allLow) / 4.0;
    switch (c.profile) {
        case Profile::Shared: share(allLow + quarter, allHigh - quarter); break;
        case Profile::Reversed: share(allHigh - quarter, allLow + quarter); break;
        case Profile::Single:
            share(allLow + quarter, allHigh - quarter);
            d.gamma.assign(d.gamma.size(), 2.2);
            break;
        case Profile::FlatShared: share(allLow - 100.0, allHigh + 100.0); break;
        case Profile::Faint: {
            const double low = d.lmin[0] + (d.lmax[0] - d.lmin[0]) / 4.0;
            share(low, low + 200.0);
            break;
        }
        default: break;
    }
    return d;
}

std::unique_ptr<CImage> MakeSource(const std::shared_ptr<CVmManager>& manager, const Case& c, const Data& d) {
    const KindInfo& k = kKinds[c.src];
    auto image = std::make_unique<CImage>(manager, k.type, c.width, c.height, c.planes, d.bscale, d.bzero, k.isSigned);
    converttest::WriteValues(*image, d.values);
    image->LevelMinRef() = d.lmin;
    image->LevelMaxRef() = d.lmax;
    image->LevelRangeRef() = d.lrange;
    image->LevelGammaRef() = d.gamma;
    return image;
}

std::vector<Case> BuildCases(bool withLarge) {
    std::vector<Case> cases;
    const auto add = [&](int src, int dst, Mapping m, Profile p, int w, int h, int planes) {
        Case c;
        c.id = static_cast<int>(cases.size());
        c.src = src;
        c.dst = dst;
        c.mapping = m;
        c.profile = p;
        c.width = w;
        c.height = h;
        c.planes = planes;
        c.dstSignedRequest = IsReal(dst) ? dst == 5 : kKinds[dst].isSigned;
        cases.push_back(c);
    };
    for (int src = 0; src < 7; ++src) {
        for (Profile p : {Profile::Wide, Profile::Narrow, Profile::Flat, Profile::NegativeScale, Profile::Blank,
                          Profile::Shared, Profile::Reversed, Profile::Single, Profile::FlatShared, Profile::Faint}) {
            if (p == Profile::Blank && !IsReal(src)) continue;
            const int planes = p == Profile::Single ? 1 : 3;
            // 131 columns: past every vector width, a multiple of none.
            for (int dst = 0; dst < kIntKinds; ++dst)
                for (const Mapping& m : kIntMappings) add(src, dst, m, p, 131, 3, planes);
            add(src, 5, Mapping{"real", Level::Raw}, p, 131, 3, planes);
            add(src, 6, Mapping{"real", Level::Raw}, p, 131, 3, planes);
        }
        if (withLarge) {
            // Larger than the memory limit: blocks swap while they convert.
            add(src, 2, kIntMappings[0], Profile::Wide, 300, 200, 3);
            add(src, 1, kIntMappings[1], Profile::Wide, 300, 200, 3);
            add(src, 0, kIntMappings[2], Profile::Narrow, 300, 200, 3);
            add(src, 3, kIntMappings[3], Profile::Wide, 300, 200, 3);
            add(src, 6 - (src == 6), Mapping{"real", Level::Raw}, Profile::Wide, 300, 200, 3);
        }
    }
    return cases;
}

std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

double ParseNum(const std::string& s) {
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << s;
    return v;
}

bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct Expected {
    std::int64_t offset = 0, bytes = 0;
    double bscale = 0, bzero = 0;
    std::vector<double> lmin, lmax, lrange, gamma;
};

// The source of a case converted as the case asks; false when ChangeBits
// refused. A request for the image's own type changes nothing, so the form
// with a source converts into another image.
bool ConvertCase(CImage& image, const Case& c, const Data& d) {
    const KindInfo& to = kKinds[c.dst];
    if (c.src != c.dst) return image.ChangeBits(to.type, c.dstSignedRequest, c.mapping.level);
    CImage target;
    target.LevelMinRef() = d.lmin;
    target.LevelMaxRef() = d.lmax;
    const bool ok = target.ChangeBits(&image, to.type, c.dstSignedRequest, c.mapping.level);
    image = std::move(target);
    return ok;
}

class ConvertOracle : public imagetest::ImageMemory, public ::testing::WithParamInterface<Policy> {};

TEST_P(ConvertOracle, EveryTypePairAndMappingMatchesTheModel) {
    const Policy policy = GetParam();
    manager->SetAllocationPolicy(policy);
    // One block for the whole image cannot exceed the memory limit.
    const std::vector<Case> cases = BuildCases(policy != Policy::WholeImage);
    const auto dir = lumivex::test::MakeTempDir("convert-oracle");

    // Inputs and the manifest, with plane 0's mean as this policy measures it.
    {
        std::ofstream input(dir / "input.bin", std::ios::binary);
        std::ofstream manifest(dir / "manifest.txt");
        manifest.imbue(std::locale::classic());  // the oracle reads plain digits
        std::int64_t offset = 0;
        for (const Case& c : cases) {
            const Data d = MakeData(c);
            const auto image = MakeSource(manager, c, d);
            const auto bytes = converttest::ReadBytes(*image);
            input.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            const double mean0 = std::get<2>(image->GetMinMaxAvrRaw(0));
            manifest << c.id << ' ' << offset << ' ' << kKinds[c.src].name << ' ' << kKinds[c.dst].name << ' '
                     << c.mapping.name << ' ' << c.width << ' ' << c.height << ' ' << c.planes << ' ' << Num(d.bscale)
                     << ' ' << Num(d.bzero) << ' ' << Num(mean0);
            for (const auto* v : {&d.lmin, &d.lmax, &d.lrange, &d.gamma})
                for (double x : *v) manifest << ' ' << Num(x);
            manifest << '\n';
            offset += static_cast<std::int64_t>(bytes.size());
        }
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, CONVERT_ORACLE, (dir / "manifest.txt").string(),
                                              (dir / "input.bin").string(), (dir / "expected.bin").string(),
                                              (dir / "expected.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;

    std::vector<Expected> expected;
    {
        std::ifstream text(dir / "expected.txt");
        std::string line;
        while (std::getline(text, line)) {
            std::istringstream in(line);
            in.imbue(std::locale::classic());
            std::string id, off, bytes, bscale, bzero;
            in >> id >> off >> bytes >> bscale >> bzero;
            Expected e;
            e.offset = std::stoll(off);
            e.bytes = std::stoll(bytes);
            e.bscale = ParseNum(bscale);
            e.bzero = ParseNum(bzero);
            const int planes = cases.at(expected.size()).planes;
            for (auto* v : {&e.lmin, &e.lmax, &e.lrange, &e.gamma})
                for (int p = 0; p < planes; ++p) {
                    std::string x;
                    in >> x;
                    v->push_back(ParseNum(x));
                }
            expected.push_back(e);
        }
    }
    ASSERT_EQ(expected.size(), cases.size());
    std::ifstream pixels(dir / "expected.bin", std::ios::binary);
    const std::vector<char> blob((std::istreambuf_iterator<char>(pixels)), std::istreambuf_iterator<char>());

    bool swapped = false;
    int failures = 0;
    for (const Case& c : cases) {
        if (failures > 20) break;
        SCOPED_TRACE(c.Name());
        const Data d = MakeData(c);
        auto image = MakeSource(manager, c, d);
        const KindInfo& to = kKinds[c.dst];
        swapped = swapped || !image->IsOnMemory();
        ASSERT_TRUE(ConvertCase(*image, c, d));
        const Expected& e = expected[static_cast<std::size_t>(c.id)];
        EXPECT_EQ(image->GetBitsPixel(), to.type);
        EXPECT_EQ(image->IsSigned(), IsReal(c.dst) ? c.dstSignedRequest : to.isSigned);
        const auto got = converttest::ReadBytes(*image);
        ASSERT_EQ(static_cast<std::int64_t>(got.size()), e.bytes);
        const char* want = blob.data() + e.offset;
        if (std::memcmp(got.data(), want, got.size()) != 0) {
            ++failures;
            const int size = CImage::BytesPerPixel(to.type);
            const auto values = converttest::ReadValues(*image);
            for (std::size_t i = 0; i * size < got.size(); ++i) {
                if (std::memcmp(got.data() + i * size, want + i * size, static_cast<std::size_t>(size)) == 0) continue;
                ADD_FAILURE() << "first differing sample " << i << " (source " << d.values[i] << "): got " << values[i];
                break;
            }
        }
        EXPECT_TRUE(SameDouble(image->GetBscale(), e.bscale)) << image->GetBscale() << " vs " << e.bscale;
        EXPECT_TRUE(SameDouble(image->GetBzero(), e.bzero)) << image->GetBzero() << " vs " << e.bzero;
        EXPECT_EQ(image->GetLevelMin(), e.lmin);
        EXPECT_EQ(image->GetLevelMax(), e.lmax);
        EXPECT_EQ(image->GetLevelRange(), e.lrange);
        EXPECT_EQ(image->GetLevelGamma(), e.gamma);
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "change_type");
        if (::testing::Test::HasFailure()) ++failures;
    }
    if (policy != Policy::WholeImage) {
        EXPECT_TRUE(swapped) << "no case swapped blocks out";
    }
}

// What a conversion gave, to be compared bit for bit.
struct Outcome {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bscale = 0, bzero = 0;
    std::vector<double> lmin, lmax, lrange;
};

std::uint64_t Bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

class ConvertWays : public imagetest::ImageMemory {
protected:
    Outcome Run(Policy policy, const Case& c) {
        manager->SetAllocationPolicy(policy);
        const Data d = MakeData(c);
        auto image = MakeSource(manager, c, d);
        Outcome o;
        EXPECT_TRUE(ConvertCase(*image, c, d)) << "policy " << static_cast<int>(policy);
        if (!image->GetVmImage()) return o;
        o.bytes = converttest::ReadBytes(*image);
        o.bscale = Bits(image->GetBscale());
        o.bzero = Bits(image->GetBzero());
        o.lmin = image->GetLevelMin();
        o.lmax = image->GetLevelMax();
        o.lrange = image->GetLevelRange();
        return o;
    }
};

// The line-by-line way (policy 0) and the whole-plane ways (policies 1 and
// 2, through the kernels) against each other, with no model in between:
// every case gives the same pixels, BSCALE, BZERO and levels to the last
// bit. The raw shift by plane 0's mean is where summation orders showed.
TEST_F(ConvertWays, EveryCaseIsBitIdenticalOnEveryPath) {
    int failures = 0;
    for (const Case& c : BuildCases(true)) {
        if (failures > 20) break;
        SCOPED_TRACE(c.Name());
        const Outcome lines = Run(Policy::FixedSize, c);
        // One block for the whole image cannot exceed the memory limit.
        const bool large = c.width * c.height * c.planes > 131 * 3 * 3;
        for (Policy policy : {Policy::PerPlane, Policy::WholeImage}) {
            if (large && policy == Policy::WholeImage) continue;
            SCOPED_TRACE(::testing::Message() << "policy " << static_cast<int>(policy));
            const Outcome whole = Run(policy, c);
            EXPECT_TRUE(whole.bytes == lines.bytes) << "pixels differ";
            EXPECT_EQ(whole.bscale, lines.bscale);
            EXPECT_EQ(whole.bzero, lines.bzero);
            EXPECT_EQ(whole.lmin, lines.lmin);
            EXPECT_EQ(whole.lmax, lines.lmax);
            EXPECT_EQ(whole.lrange, lines.lrange);
            if (::testing::Test::HasFailure()) ++failures;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, ConvertOracle,
                         ::testing::Values(Policy::FixedSize, Policy::PerPlane, Policy::WholeImage),
                         [](const ::testing::TestParamInfo<Policy>& param) {
                             return std::string("policy") + std::to_string(static_cast<int>(param.param));
                         });

}  // namespace
