// The display bitmap builder against a numpy model of each path's own rule
// (view_oracle.py), at every bit count, grey and colour, with NaN, the
// infinities, values outside the levels and a level range of 0.
#include "lumivex/ImageBuffer.h"
#include "lumivex/ViewInfo.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZylTestSupport.h"
#include "platform/CLocaleText.h"
#include "qorcim/Progress.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {
namespace {

using Path = CImageBuffer::Path;
namespace fs = std::filesystem;

// The width is deliberately awkward: 37 is nine groups of four and one pixel over, so a path that
// works four pixels at a time has to finish each row with an incomplete group.
constexpr int kW = 37, kH = 9;
// Fills the bitmap before a render so that untouched bytes can be recognised. A stray write of
// this same value would go unnoticed, which is why whole rectangles are compared and not single
// bytes.
constexpr std::uint8_t kSentinel = 0xAB;

// The result is the second field of a line in cases.txt, where it selects the model's rule, and it
// also ends the case names. Any value other than Kernel and RowFour gives "single".
const char* RuleOf(Path p) { return p == Path::Kernel ? "kernel" : p == Path::RowFour ? "four" : "single"; }

// Exact, and in the "C" locale whatever the process locale is.
std::string Hex(double v) { return text::format_c("%.17g", v); }

// Values with the awkward ones at fixed places: NaN, +inf, -inf, the level
// ends themselves.
std::vector<float> Planes(int planes, double mn, double mx, std::uint32_t seed) {
    // The samples reach a tenth of the level span past both ends, so levels of 0 and 1000 get
    // values from about -100 to 1100 and both clamps are exercised. With equal levels the span is
    // 0 and every random sample is the level itself.
    auto v = zyltest::RandomPlane(std::size_t(kW) * kH * planes, seed, float(mn - 0.1 * (mx - mn)),
                                  float(mx + 0.1 * (mx - mn)));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int p = 0; p < planes; ++p) {
        // Adding p moves each special value one column per plane: NaN is at x = 1, 2 and 3 in
        // planes 0, 1 and 2. A colour pixel there mixes one special component with two ordinary
        // ones. The first row must be at least 20 wide for three planes.
        float* q = v.data() + std::size_t(p) * kW * kH;
        q[1 + p] = nan;
        q[5 + p] = inf;
        q[9 + p] = -inf;
        q[13 + p] = float(mn);
        q[17 + p] = float(mx);
        // This one is not shifted by p, so in a colour image pixel (3, 1) is NaN in all its planes
        // at once.
        q[kW + 3] = nan;
    }
    return v;
}

// One set of gamma settings, used twice per case: SetGamma applies it to the image and
// Builder::Render writes the same numbers out for the model. Each array has one entry per colour.
struct Gamma {
    const char* name;
    bool on;
    double g, c[3], white[3], black[3];
};
// "full" has a different value for nearly every colour, so exchanged channels show up, while
// "pure" leaves everything but the exponent neutral. Some tests take entries 0 and 1 by index, so
// "off" and "full" must stay first.
const Gamma kGammas[] = {
    {"off", false, 1, {1, 1, 1}, {255, 255, 255}, {0, 0, 0}},
    {"full", true, 2.2, {1.0, 0.8, 1.3}, {250, 255, 240}, {5, 0, 10}},
    {"pure", true, 0.45, {1, 1, 1}, {255, 255, 255}, {0, 0, 0}},
};

// Cases share their images, so every setting is written each time, for "off" too; otherwise the
// values of the case before would remain. Calc follows the setters so that it sees the complete
// new set.
void SetGamma(CZylImage& im, const Gamma& g) {
    CGamma* set = im.GetGammaPtr();
    set->SetGamma(g.g);
    set->SetColor(g.c[0], g.c[1], g.c[2]);
    set->SetWhite(g.white[0], g.white[1], g.white[2]);
    set->SetBlack(g.black[0], g.black[1], g.black[2]);
    set->Calc();
    im.SetGammaEnable(g.on ? 1 : 0);
}

// One render and what is needed to check it later. A test fills in the inputs; Render adds got and
// id. The plain numbers, the gamma and the path have no initial value, so a test has to set them
// before calling Add.
struct Case {
    std::string what;
    std::shared_ptr<CZylImage> image;
    std::string planesFile;
    int bits, channel, invert;
    Gamma gamma;
    Path path;
    // The code asks for top == bottom as well: {4, 4, 4, 8} is not taken as the whole image but as
    // a region with no pixels, which must leave the bitmap untouched.
    Rect region;  // left == right: the whole image (null region)
    std::vector<std::uint8_t> got;
    int id = 0;
};

// Tests against the model call Add for each case and then Check once, at the end; without Check
// the rendered bytes are compared with nothing. The other tests use only the managers and Image,
// and compare renders with each other.
class Builder : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::MakeTempDir("view-oracle"); }

    // Gives the same samples to the image and to a file for the model. The file is named by the
    // seed alone, so two calls with one seed overwrite each other's file. That is harmless only
    // while planes and levels agree too, as for the pairs made under both policies.
    std::shared_ptr<CZylImage> Image(CVmManager::AllocationPolicy policy, int planes, double mn, double mx,
                                     std::uint32_t seed, std::string& file) {
        auto m = policy == CVmManager::AllocationPolicy::FixedSize ? fixed_ : whole_;
        auto im = std::make_shared<CZylImage>(m, DataTypeReal32, kW, kH, planes, 1.0, 0.0, 1);
        const auto values = Planes(planes, mn, mx, seed);
        zyltest::Write(*im, values);
        // Each plane gets its own levels, so using the wrong plane's levels changes the bytes. For
        // 0 and 1000 the planes have 0 to 1000, 10 to 1025 and 20 to 1050; the planted level ends
        // are therefore exact ends in plane 0 only.
        for (int p = 0; p < planes; ++p) im->SetLevel(p, mn + 10.0 * p, mx + 25.0 * p);
        file = "img" + std::to_string(seed) + ".f32";
        std::ofstream(folder_ / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        return im;
    }

    // Renders the case into a bitmap prefilled with the sentinel.
    void Render(Case& c) {
        SetGamma(*c.image, c.gamma);
        CImageBuffer buf;
        ASSERT_EQ(buf.Create(kW, kH, c.bits), 1);
        // Has to come between Create, which sets up the store, and Render, so that Check can tell
        // written bytes from untouched ones.
        std::fill(buf.Bitmap()->store.begin(), buf.Bitmap()->store.end(), kSentinel);
        buf.SetPath(c.path);
        const bool whole = c.region.left == c.region.right && c.region.top == c.region.bottom;
        ASSERT_EQ(buf.Render(c.image, c.channel, c.invert, whole ? nullptr : &c.region, 0), 1) << c.what;
        // The path is checked only when pixels are left after clamping; for an empty region the
        // test makes no demand on which path is reported.
        if (!IsRectEmptyRegion(Limited(c.region, whole))) {
            EXPECT_EQ(buf.LastPath(), c.path) << c.what;
        }
        c.got = buf.Bitmap()->store;
        const CZylImage& im = *c.image;
        const int planes = im.GetPlanes();
        // States the expected channel choice for the model. Three planes with channel 0 or -1 are
        // shown in colour; channels 1 to 3 show planes 0 to 2 alone; any other channel, such as 7,
        // falls back to plane 0. With fewer than three planes it is plane 0.
        const bool colour = planes >= 3 && (c.channel == 0 || c.channel == -1);
        const int plane = planes < 3 ? 0 : (c.channel >= 1 && c.channel <= 3 ? c.channel - 1 : 0);
        std::string levels;
        // The model gets nine level numbers for every image: three minima, three maxima, three
        // ranges. For a grey image std::min repeats plane 0, so the number of fields stays the
        // same. They are joined by commas because spaces separate the fields of the line.
        for (int k = 0; k < 3; ++k) levels.append(Hex(im.GetLevelMin(std::min(k, planes - 1)))).append(",");
        for (int k = 0; k < 3; ++k) levels.append(Hex(im.GetLevelMax(std::min(k, planes - 1)))).append(",");
        for (int k = 0; k < 3; ++k)
            levels.append(Hex(im.GetLevelRange(std::min(k, planes - 1)))).append(k < 2 ? "," : "");
        const Gamma& g = c.gamma;
        std::string gs = text::format_c("%d,%s", g.on ? 1 : 0, Hex(g.g).c_str());
        for (double v : g.c) gs.append(",").append(Hex(v));
        for (double v : g.white) gs.append(",").append(Hex(v));
        for (double v : g.black) gs.append(",").append(Hex(v));
        const Rect r = Limited(c.region, whole);
        // The id is the position the case will take in cases_, which holds because Add appends it
        // right after this call. It also names the model's result files. Of the region only left
        // and right are passed on; Check applies the rows itself.
        c.id = int(cases_.size());
        lines_.append(text::format_c("%d %s %d %d %d %d %d %d %d %s %d %d %s %s\n", c.id, RuleOf(c.path), c.bits,
                                     colour ? 1 : 0, plane, c.invert, g.on ? 1 : 0, r.left, r.right,
                                     c.planesFile.c_str(), kW, kH, levels.c_str(), gs.c_str()));
    }

    static bool IsRectEmptyRegion(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

    // Left and top are clamped to the last pixel, not to the size, while right and bottom may
    // reach the size. A region starting at the right edge thus still covers the last column: {37,
    // 2, 42, 5} becomes {36, 2, 37, 5}. One ending at x = 0 becomes empty.
    static Rect Limited(const Rect& r, bool whole) {
        if (whole) return {0, 0, kW, kH};
        return {std::clamp(r.left, 0, kW - 1), std::clamp(r.top, 0, kH - 1), std::clamp(r.right, 0, kW),
                std::clamp(r.bottom, 0, kH)};
    }

    // Runs the model once for every case and compares: the region's pixels
    // with the model, every other byte still the sentinel.
    void Check() {
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the child process starts to read it.
        std::ofstream(folder_ / "cases.txt") << lines_;
        const auto r = test::RunChild({LUMIVEX_PYTHON, LUMIVEX_VIEW_ORACLE, folder_.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const Case& c : cases_) {
            // For each case the model leaves a whole bitmap in .want, of the same size as the
            // rendered one, and in .tol one byte per pixel; a nonzero byte there lets that pixel
            // differ by one step.
            std::ifstream fw(folder_ / (std::to_string(c.id) + ".want"), std::ios::binary);
            std::vector<std::uint8_t> want((std::istreambuf_iterator<char>(fw)), {});
            std::ifstream ft(folder_ / (std::to_string(c.id) + ".tol"), std::ios::binary);
            std::vector<std::uint8_t> tol((std::istreambuf_iterator<char>(ft)), {});
            ASSERT_EQ(want.size(), c.got.size()) << c.what;
            // Derived from the store on the assumption of rows without padding, which the index
            // below shares: at 24 bits, 999 bytes for 333 pixels give 3.
            const int bpp = int(c.got.size()) / (kW * kH);
            const bool whole = c.region.left == c.region.right && c.region.top == c.region.bottom;
            const Rect lim = Limited(c.region, whole);
            // Asked of the region before clamping, because clamping can widen an empty one: {40,
            // 0, 40, 3} would become column 36.
            const bool none = !whole && IsRectEmptyRegion(c.region);
            int bad = 0;
            // Stops a case after about three reports, so a broken path does not flood the log. The
            // count is looked at between pixels, so the last pixel may still report several bytes.
            for (int y = 0; y < kH && bad < 3; ++y) {
                for (int x = 0; x < kW && bad < 3; ++x) {
                    const bool in = !none && x >= lim.left && x < lim.right && y >= lim.top && y < lim.bottom;
                    for (int k = 0; k < bpp; ++k) {
                        const std::size_t i = std::size_t(y * kW + x) * bpp + k;
                        const int g = c.got[i];
                        if (!in) {
                            if (g != kSentinel) {
                                ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " outside the region written";
                                ++bad;
                            }
                            continue;
                        }
                        int w = want[i];
                        bool ok = g == w;
                        // A gamma value on a rounding boundary may be one off;
                        // in a 5-5-5 word that is one step of a field.
                        if (!ok && tol[std::size_t(y * kW + x)]) {
                            if (bpp == 2) {
                                // The word is put together low byte first, starting from the
                                // pixel's first byte at i - k. The bytes cannot be compared
                                // singly, because the middle field spans both: a step from 7 to 8
                                // there turns 0x00E0 into 0x0100, a change of 224 in the low byte.
                                const int gw = c.got[i - k] | c.got[i - k + 1] << 8;
                                const int ww = want[i - k] | want[i - k + 1] << 8;
                                ok = true;
                                for (int sh : {0, 5, 10})
                                    ok = ok && std::abs(((gw >> sh) & 31) - ((ww >> sh) & 31)) <= 1;
                            } else {
                                ok = std::abs(g - w) <= 1;
                            }
                        }
                        if (!ok) {
                            ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " byte " << k << " got " << g
                                          << " want " << w;
                            ++bad;
                        }
                    }
                }
            }
        }
    }

    // Takes the case by value and renders before moving it, so the stored copy carries got and id.
    void Add(Case c) {
        Render(c);
        cases_.push_back(std::move(c));
    }

    fs::path folder_;
    // With no path set, an image from fixed_ is expected to render by RowFour and one from whole_
    // by Kernel. The cases for the model keep to the same pairing: row paths with fixed_, Kernel
    // with whole_.
    std::shared_ptr<CVmManager> fixed_ = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 1, 1);
    std::shared_ptr<CVmManager> whole_ = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    std::vector<Case> cases_;
    std::string lines_;
};

// Runs 360 cases: 4 bit counts, 5 kinds of image, 2 invert settings, 3 gammas and 3 paths. All are
// rendered first and then checked by one run of the model.
TEST_F(Builder, EveryPathMatchesItsOwnRule) {
    std::string gf, cf, gfk, cfk, zf;
    // The images for the row paths and for Kernel are made with equal seeds and levels, so they
    // hold the same samples and share one file. That is why the cases below name gf, cf or zf
    // whatever the path.
    auto greyRows = Image(CVmManager::AllocationPolicy::FixedSize, 1, 0, 1000, 11, gf);
    auto colourRows = Image(CVmManager::AllocationPolicy::FixedSize, 3, 0, 1000, 12, cf);
    auto greyWhole = Image(CVmManager::AllocationPolicy::PerPlane, 1, 0, 1000, 11, gfk);
    auto colourWhole = Image(CVmManager::AllocationPolicy::PerPlane, 3, 0, 1000, 12, cfk);
    // A level range of 0: the minimum is so large that minimum + 1 is itself.
    std::string zfk;
    auto zeroRows = Image(CVmManager::AllocationPolicy::FixedSize, 1, 1e20, 1e20, 13, zf);
    auto zeroWhole = Image(CVmManager::AllocationPolicy::PerPlane, 1, 1e20, 1e20, 13, zfk);
    // Makes sure that the case still tests what it is for. Doubles near 1e20 are 16384 apart, so
    // adding 1 to the minimum changes nothing and the range stays 0; smaller levels might not give
    // that.
    ASSERT_EQ(zeroRows->GetLevelRange(0), 0.0);
    struct Shown {
        const char* name;
        bool colour;
        int channel;
    };
    const Shown shown[] = {{"grey", false, 0},
                           {"colour", true, -1},
                           {"colour plane 2", true, 3},
                           {"colour channel 7", true, 7},
                           {"range 0", false, 0}};
    for (int bits : {8, 16, 24, 32}) {
        for (const Shown& s : shown) {
            for (int invert : {0, 1}) {
                for (const Gamma& g : kGammas) {
                    for (Path p : {Path::RowSingle, Path::RowFour, Path::Kernel}) {
                        const bool kernel = p == Path::Kernel;
                        // The image is picked by the entry's name, so renaming "range 0" in the
                        // table would quietly turn it into a second grey case.
                        const bool zero = std::string(s.name) == "range 0";
                        Case c;
                        c.image = zero       ? (kernel ? zeroWhole : zeroRows)
                                  : s.colour ? (kernel ? colourWhole : colourRows)
                                             : (kernel ? greyWhole : greyRows);
                        c.planesFile = zero ? zf : s.colour ? cf : gf;
                        c.bits = bits;
                        c.channel = s.channel;
                        c.invert = invert;
                        c.gamma = g;
                        c.path = p;
                        c.what = std::string(s.name) + " " + std::to_string(bits) + " bits invert " +
                                 std::to_string(invert) + " gamma " + g.name + " path " + RuleOf(p);
                        Add(std::move(c));
                    }
                }
            }
        }
    }
    Check();
}

TEST_F(Builder, PartialRegionsChangeOnlyTheirPixels) {
    std::string cf, cfk;
    auto rows = Image(CVmManager::AllocationPolicy::FixedSize, 3, 0, 1000, 21, cf);
    auto whole = Image(CVmManager::AllocationPolicy::PerPlane, 3, 0, 1000, 21, cfk);
    // After clamping, the region beyond the bitmap is the whole of it, and the last two have no
    // pixels, so there every byte must still be the sentinel. The odd start at 5 begins inside a
    // group of four.
    const struct {
        const char* name;
        Rect r;
    } regions[] = {{"one column at left = W", {kW, 2, kW + 5, 5}},
                   {"under one tile", {3, 1, 9, 4}},
                   {"odd start", {5, 0, 30, 9}},
                   {"beyond the bitmap", {-4, -3, kW + 10, kH + 10}},
                   {"wholly left", {-5, 0, 0, 3}},
                   {"empty", {4, 4, 4, 8}}};
    for (int bits : {8, 16, 24, 32}) {
        for (const auto& reg : regions) {
            for (Path p : {Path::RowSingle, Path::RowFour, Path::Kernel}) {
                for (const Gamma& g : {kGammas[0], kGammas[1]}) {
                    Case c;
                    c.image = p == Path::Kernel ? whole : rows;
                    c.planesFile = cf;
                    c.bits = bits;
                    c.channel = 0;
                    c.invert = 0;
                    c.gamma = g;
                    c.path = p;
                    c.region = reg.r;
                    c.what =
                        std::string(reg.name) + " " + std::to_string(bits) + " bits gamma " + g.name + " " + RuleOf(p);
                    Add(std::move(c));
                }
            }
        }
    }
    Check();
}

TEST_F(Builder, RowPathsAgreeWithoutGammaAndAutoFollowsThePolicy) {
    std::string gf, gfk;
    auto rows = Image(CVmManager::AllocationPolicy::FixedSize, 3, 0, 1000, 31, gf);
    auto whole = Image(CVmManager::AllocationPolicy::PerPlane, 3, 0, 1000, 31, gfk);
    // SetGamma is not called here, so the images keep the gamma state they were built with. The
    // three paths must then give identical bytes, in colour (channel 0) and for a single plane
    // (channel 2).
    for (int bits : {8, 16, 24}) {
        for (int channel : {0, 2}) {
            std::vector<std::uint8_t> out[3];
            const Path paths[3] = {Path::RowSingle, Path::RowFour, Path::Kernel};
            for (int k = 0; k < 3; ++k) {
                CImageBuffer b;
                ASSERT_EQ(b.Create(kW, kH, bits), 1);
                b.SetPath(paths[k]);
                ASSERT_EQ(b.Render(k == 2 ? whole : rows, channel, 1, nullptr, 0), 1);
                out[k] = b.Bitmap()->store;
            }
            EXPECT_EQ(out[0], out[1]) << bits << " bits channel " << channel;
            EXPECT_EQ(out[0], out[2]) << bits << " bits channel " << channel;
        }
    }
    // No path is set on this buffer, so it chooses one itself, and anew at each render: the same
    // buffer reports RowFour for one image and then Kernel for the next.
    CImageBuffer a;
    ASSERT_EQ(a.Create(kW, kH, 24), 1);
    ASSERT_EQ(a.Render(rows, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(a.LastPath(), Path::RowFour);
    ASSERT_EQ(a.Render(whole, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(a.LastPath(), Path::Kernel);
    // Levels and settings as the render saw them; fewer planes leave 0.
    EXPECT_EQ(a.m_fLevelMin[2], 20.f);
    // Plane 1 has levels 10 and 1025, so its range is 1015 and the scale maps that onto 0 to 255.
    EXPECT_EQ(a.m_fLevelScale[1], float(255.0 / 1015.0));
    EXPECT_EQ(a.m_fGrayMax, 1000.f);
    // Channel -1 is accepted as a request for colour but is kept as 0.
    ASSERT_EQ(a.Render(rows, -1, 0, nullptr, 0), 1);
    EXPECT_EQ(a.m_nChannel, 0);
}

// A bitmap of a rectangle of the image's grid at steps 1 and 3, with a
// region inside it: every grid pixel equals the same pixel of a whole
// bitmap rendered at step 1 from an image of just the grid's samples (the
// 5-5-5 dithering in grid coordinates, the four-wide groups of the whole
// span), a region's pixels those of that region rendered there, and no byte
// outside the region is written.
TEST_F(Builder, WindowsOfTheGridMatchTheWholeRenderOfTheirSamples) {
    const int w = 150, h = 70;
    const auto values = zyltest::RandomPlane(std::size_t(w) * h * 3, 71, -100.f, 1100.f);
    auto make = [&](CVmManager::AllocationPolicy policy, int planes, int step) {
        // Rounds up, so that a last partial step still gives a sample: at step 3, 150 columns give
        // 50, and 70 rows give 24, the last of them row 69.
        const int gw = (w + step - 1) / step, gh = (h + step - 1) / step;
        std::vector<float> v(std::size_t(gw) * gh * planes);
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x)
                    v[(std::size_t(p) * gh + y) * gw + x] =
                        values[(std::size_t(p) * h + std::size_t(y) * step) * w + std::size_t(x) * step];
        auto m = policy == CVmManager::AllocationPolicy::FixedSize ? fixed_ : whole_;
        auto im = std::make_shared<CZylImage>(m, DataTypeReal32, gw, gh, planes, 1.0, 0.0, 1);
        zyltest::Write(*im, v);
        for (int p = 0; p < planes; ++p) im->SetLevel(p, 10.0 * p, 1000.0 + 25.0 * p);
        return im;
    };
    struct Window {
        const char* name;
        Rect area;    // grid coordinates
        Rect region;  // image coordinates; empty: the whole bitmap
    };
    // The regions are in image coordinates, so their effect depends on the step. At step 3, {30,
    // 20, 101, 44} covers grid columns 10 to 33 and rows 7 to 14, inside the window; at step 1 it
    // starts below the window's last row, 18, and nothing may be written.
    const Window windows[] = {{"whole", {0, 0, 1000, 1000}, {}},
                              {"inner", {7, 3, 41, 19}, {}},
                              {"odd corner", {1, 1, 2, 2}, {}},
                              {"region in the inner", {7, 3, 41, 19}, {30, 20, 101, 44}},
                              {"region beyond it", {7, 3, 41, 19}, {-10, -10, 60, 17}}};
    for (const auto policy : {CVmManager::AllocationPolicy::FixedSize, CVmManager::AllocationPolicy::PerPlane}) {
        for (const int planes : {1, 3}) {
            for (const int step : {1, 3}) {
                auto full = make(policy, planes, 1);
                auto samples = make(policy, planes, step);
                for (int bits : {8, 16, 24}) {
                    for (const Gamma& g : {kGammas[0], kGammas[1]}) {
                        const Path paths[] = {Path::RowSingle, Path::RowFour, Path::Kernel};
                        for (const Path path : paths) {
                            // Kernel is run only on PerPlane images and the row paths only on
                            // FixedSize ones; the other combinations are skipped.
                            if ((path == Path::Kernel) != (policy == CVmManager::AllocationPolicy::PerPlane)) continue;
                            SetGamma(*full, g);
                            SetGamma(*samples, g);
                            for (const Window& win : windows) {
                                const std::string what = std::string(win.name) + " step " + std::to_string(step) +
                                                         " planes " + std::to_string(planes) + " bits " +
                                                         std::to_string(bits) + " gamma " + g.name + " " + RuleOf(path);
                                CImageBuffer got;
                                got.SetPath(path);
                                ASSERT_EQ(got.Create(DisplayArea{win.area, step, w, h}, bits), 1) << what;
                                // This reference is kept across the render and read afterwards, so
                                // the test relies on Render writing into the existing bitmap and
                                // not putting another in its place.
                                const DisplayBitmap& b = *got.Bitmap();
                                std::fill(got.Bitmap()->store.begin(), got.Bitmap()->store.end(), kSentinel);
                                // Here an empty rectangle stands for the whole bitmap and is
                                // passed on as a null region, unlike in Case, where a region may
                                // be empty on purpose.
                                const bool whole = IsRectEmpty(win.region);
                                // A region renders as that region of the
                                // samples' image does.
                                auto up = [step](int v) { return v <= 0 ? 0 : (v + step - 1) / step; };
                                // Rounding every edge up keeps exactly the grid pixels whose
                                // sample lies in the region. A left edge of 20 at step 3 becomes
                                // 7, since sample 6 is at 18 and sample 7 at 21; negative edges
                                // become 0.
                                const Rect grid{up(win.region.left), up(win.region.top), up(win.region.right),
                                                up(win.region.bottom)};
                                // This bitmap is not prefilled, as its bytes are read only inside
                                // the region; outside it the sentinel is expected instead.
                                CImageBuffer want;
                                want.SetPath(path);
                                ASSERT_EQ(want.Create(samples->GetWidth(), samples->GetHeight(), bits), 1);
                                ASSERT_EQ(want.Render(samples, 0, 1, whole ? nullptr : &grid, 0), 1);
                                ASSERT_EQ(got.Render(full, 0, 1, whole ? nullptr : &win.region, 0), 1) << what;
                                const Rect a = b.where.area;
                                ASSERT_EQ(a, Intersect(win.area, {0, 0, samples->GetWidth(), samples->GetHeight()}))
                                    << what;
                                const int bpp = b.BytesPerPixel();
                                int bad = 0;
                                for (int y = a.top; y < a.bottom && bad < 3; ++y) {
                                    for (int x = a.left; x < a.right && bad < 3; ++x) {
                                        const Rect& r = win.region;
                                        const bool in = whole || (x * step >= r.left && x * step < r.right &&
                                                                  y * step >= r.top && y * step < r.bottom);
                                        // The window's store begins at the corner of its area, so
                                        // that corner is subtracted here, while the reference
                                        // bitmap covers the whole grid and is indexed by x and y
                                        // directly.
                                        const std::uint8_t* g8 = b.store.data() + std::size_t(y - a.top) * b.Stride() +
                                                                 std::size_t(x - a.left) * bpp;
                                        const std::uint8_t* w8 = want.Bitmap()->Row(y) + std::size_t(x) * bpp;
                                        for (int k = 0; k < bpp; ++k) {
                                            const int expect = in ? w8[k] : kSentinel;
                                            if (g8[k] != expect && ++bad <= 3)
                                                ADD_FAILURE() << what << ": grid pixel " << x << "," << y << " byte "
                                                              << k << " got " << int(g8[k]) << " want " << expect;
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Rows of three planes read side by side from an image memory that swaps
// its blocks while the render runs give the bytes of an unswapped image.
TEST_F(Builder, RowPathsReadSwappingImagesWhole) {
    const int w = 300, h = 400;
    auto small = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 1);
    auto big = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 4, 64);
    const auto values = zyltest::RandomPlane(std::size_t(w) * h * 3, 61, -100.f, 1100.f);
    std::vector<std::uint8_t> out[2];
    int k = 0;
    for (const auto& m : {small, big}) {
        auto im = std::make_shared<CZylImage>(m, DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
        zyltest::Write(*im, values);
        for (int p = 0; p < 3; ++p) im->SetLevel(p, 0.0, 1000.0);
        CImageBuffer b;
        ASSERT_EQ(b.Create(w, h, 24), 1);
        // Set explicitly for both images, because a PerPlane image would otherwise be rendered by
        // Kernel and the row reading would not be compared.
        b.SetPath(Path::RowFour);
        ASSERT_EQ(b.Render(im, 0, 0, nullptr, 0), 1);
        out[k++] = b.Bitmap()->store;
    }
    EXPECT_TRUE(out[0] == out[1]);
}

// The blink comparator shows a snapshot buffer in the main buffer and later
// deletes the snapshots: the main buffer must keep a live bitmap.
TEST_F(Builder, AnAssignedBitmapOutlivesItsFirstBuffer) {
    std::string f;
    auto im = Image(CVmManager::AllocationPolicy::PerPlane, 1, 0, 1000, 41, f);
    CImageBuffer display;
    // The buffer gets a bitmap of its own first, so the assignment below has to replace one and
    // not merely fill an empty buffer.
    ASSERT_EQ(display.Create(kW, kH, 8), 1);
    std::vector<std::unique_ptr<CImageBuffer>> blink;
    blink.push_back(std::make_unique<CImageBuffer>());
    ASSERT_EQ(blink.back()->Create(kW, kH, 8), 1);
    ASSERT_EQ(blink.back()->Render(im, 0, 0, nullptr, 0), 1);
    const auto snapshot = blink.back()->Bitmap()->store;
    // Assignment shares the bitmap and does not copy it, as the equal pointers confirm. The bytes
    // were copied into snapshot beforehand, so they can still be compared once the first buffer is
    // gone.
    display = *blink.back();
    EXPECT_EQ(display.Bitmap(), blink.back()->Bitmap());
    blink.clear();
    ASSERT_TRUE(display.Bitmap());
    EXPECT_EQ(display.Bitmap()->store, snapshot);
    // Shows that the surviving bitmap can still be rendered into. Pixel 0 holds an ordinary
    // sample, as the special values start at index 1, so inverting it must give exactly 255 minus
    // the old grey.
    ASSERT_EQ(display.Render(im, 0, 1, nullptr, 0), 1);
    EXPECT_EQ(int(display.Bitmap()->store[0]), 255 - int(snapshot[0]));
}

// The view renders its bitmap again while it paints, and a paint can come
// while another render's progress report is open: a quiet render must leave
// that report to end, or the program stays busy.
TEST_F(Builder, AQuietRenderLeavesAnOpenProgressReportOpen) {
    // Counts the begin and end messages. It is declared before the image and the buffer, so it is
    // destroyed after them and the handle given to the image stays valid for as long as they
    // exist.
    struct Ends : lumivex::msg::MessageTarget {
        int begun = 0, ended = 0;
        lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM) override {
            if (m == lumivex::WM_PROGRESS && w == lumivex::PROGRESS_BEGIN) ++begun;
            if (m == lumivex::WM_PROGRESS && w == lumivex::PROGRESS_END) ++ended;
            return 0;
        }
    } ends;
    std::string f;
    auto im = Image(CVmManager::AllocationPolicy::FixedSize, 1, 0, 1000, 81, f);
    im->SetProgressHandle(ends.handle());
    CImageBuffer b;
    ASSERT_EQ(b.Create(kW, kH, 24), 1);
    im->ShowProgressInit(1, "outer", 10);
    ASSERT_EQ(b.Render(im, 0, 0, nullptr, 0), 1);
    im->ShowProgressEnd();
    // Both counts come from the outer report alone; the render with 0 as its last argument may add
    // neither message. The later render with 1 adds one begin and one end of its own.
    EXPECT_EQ(ends.begun, 1);
    EXPECT_EQ(ends.ended, 1);
    ASSERT_EQ(b.Render(im, 0, 0, nullptr, 1), 1);
    EXPECT_EQ(ends.begun, 2);
    EXPECT_EQ(ends.ended, 2);
}

TEST_F(Builder, BitCountsWithoutARuleAndHugeSizes) {
    std::string f;
    auto im = Image(CVmManager::AllocationPolicy::PerPlane, 1, 0, 1000, 51, f);
    CImageBuffer b;
    ASSERT_EQ(b.Create(kW, kH, 4), 1);
    // A bit count with no rule is not an error: Create and Render both return 1, but the store
    // stays empty and nothing is drawn.
    EXPECT_EQ(b.Render(im, 0, 0, nullptr, 0), 1);
    EXPECT_TRUE(b.Bitmap()->store.empty());
    // The byte count, about 1.4e19, does not fit a signed 64-bit integer, so the size has to be
    // refused without relying on the plain product.
    EXPECT_EQ(b.Create(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 24), 0);
    EXPECT_EQ(b.Create(-1, 5, 24), 0);
    // A refused Create leaves the buffer as it was: the count is still 4 from the last successful
    // call, not 24.
    EXPECT_EQ(b.GetBitCount(), 4);
}

}  // namespace
}  // namespace lumivex
