// The program's display and paste kernels: every display member against the
// numpy float32 model (display_oracle.py), through the kernel set's entries
// and through both builds called by their compiled names; the worked values,
// the checkerboard, the untouched fourth byte, tile-size boundaries and
// refused calls. The program registers this binary once more with the
// SSE4.1 build forced.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "KernelErrorRecorder.h"
#include "lumivex/DisplayKernels.h"
#include "lumivex/KernelRuntime.h"
#include "lumivex/PasteKernels.h"
#include "platform/KernelBuildTable.h"

using B = halide_buffer_t*;

// The builds are named "<pipeline>-<target>-no_runtime"; the label macro
// quotes the hyphenated name where the compiler needs it.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...)                                       \
    extern "C" int pipeline##_avx(__VA_ARGS__)                                      \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_AVX "-no_runtime"); \
    extern "C" int pipeline##_sse41(__VA_ARGS__)                                    \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_SSE41 "-no_runtime");
// The argument lists must agree with the casts in Call. Members with three planes take 6 level
// floats, 7 with the pure gamma exponent and 16 with the full gamma set (6 + 1 + 9); the gray ones
// take 2, 3 and 12 in the same way.
LUMIVEX_DECLARE_BUILDS(image_buffer_8bit_float, B, B, B, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_16bit_float, B, B, B, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_16bit_gamma_float, B, B, B, float, float, float, float, float, float, float, float,
                       float, float, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_16bit_gamma_pure_float, B, B, B, float, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_float, B, B, B, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_gamma_float, B, B, B, float, float, float, float, float, float, float, float,
                       float, float, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_32bit_gamma_pure_float, B, B, B, float, float, float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_8bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_16bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_16bit_gamma_float, B, float, float, float, float, float, float, float, float,
                       float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_16bit_gamma_pure_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_32bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_32bit_gamma_float, B, float, float, float, float, float, float, float, float,
                       float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_32bit_gamma_pure_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_8bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_16bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_16bit_gamma_float, B, float, float, float, float, float, float, float,
                       float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_16bit_gamma_pure_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_32bit_float, B, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_32bit_gamma_float, B, float, float, float, float, float, float, float,
                       float, float, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(image_buffer_gray_invert_32bit_gamma_pure_float, B, float, float, float, B)
LUMIVEX_DECLARE_BUILDS(paste_uint8, B, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, B)

namespace {

using lumivex::test::Block;
using lumivex::test::Compare;
using lumivex::test::DisplayOracle;
using lumivex::test::RandomFloats;

// Decides how many floats follow the levels: None adds nothing, Pure adds the exponent, and Full
// adds the exponent and three values for each of three colours.
enum class Gamma { None, Full, Pure };

// Each kernel through one of three doors.
enum class Door { Entry, Avx, Sse41 };
const char* DoorName(Door d) { return d == Door::Entry ? "entry" : d == Door::Avx ? "avx" : "sse41"; }
// Doors leaves the AVX build out unless the processor reports both features, because running
// instructions it lacks would end the whole test process.
bool AvxRunnable() { return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1"); }

using Fn = void (*)();
// One table row for each kernel. The function pointers have lost their signatures, and Call
// rebuilds them from planes and gamma alone, so a wrong value in either would call a kernel with
// the wrong argument list, which is undefined behaviour.
struct Member {
    const char* name;
    int planes, depth;
    Gamma gamma;
    bool invert;
    // Indexed by the numeric value of Door, so the order here and in the macro M has to stay
    // entry, AVX, SSE4.1.
    Fn doors[3];
};

// The name is used three times: as text, which is also the kernel name the model receives, as the
// entry in lumivex::display, and with a suffix for the two builds declared above.
#define M(n, p, d, g, inv)                                                                  \
    {                                                                                       \
#n, p, d, Gamma::g, inv, { Fn(&lumivex::display::n), Fn(&n##_avx), Fn(&n##_sse41) } \
    }
// The depth selects the output's form in Output: 8 is a plane of bytes, 16 a plane of 16-bit words
// and 32 a block of 3-byte or 4-byte pixels. Tests that walk this table cover a new row without
// further changes, provided the model knows its name.
const Member kMembers[] = {
    M(image_buffer_8bit_float, 3, 8, None, false),
    M(image_buffer_16bit_float, 3, 16, None, false),
    M(image_buffer_16bit_gamma_float, 3, 16, Full, false),
    M(image_buffer_16bit_gamma_pure_float, 3, 16, Pure, false),
    M(image_buffer_32bit_float, 3, 32, None, false),
    M(image_buffer_32bit_gamma_float, 3, 32, Full, false),
    M(image_buffer_32bit_gamma_pure_float, 3, 32, Pure, false),
    M(image_buffer_gray_8bit_float, 1, 8, None, false),
    M(image_buffer_gray_16bit_float, 1, 16, None, false),
    M(image_buffer_gray_16bit_gamma_float, 1, 16, Full, false),
    M(image_buffer_gray_16bit_gamma_pure_float, 1, 16, Pure, false),
    M(image_buffer_gray_32bit_float, 1, 32, None, false),
    M(image_buffer_gray_32bit_gamma_float, 1, 32, Full, false),
    M(image_buffer_gray_32bit_gamma_pure_float, 1, 32, Pure, false),
    M(image_buffer_gray_invert_8bit_float, 1, 8, None, true),
    M(image_buffer_gray_invert_16bit_float, 1, 16, None, true),
    M(image_buffer_gray_invert_16bit_gamma_float, 1, 16, Full, true),
    M(image_buffer_gray_invert_16bit_gamma_pure_float, 1, 16, Pure, true),
    M(image_buffer_gray_invert_32bit_float, 1, 32, None, true),
    M(image_buffer_gray_invert_32bit_gamma_float, 1, 32, Full, true),
    M(image_buffer_gray_invert_32bit_gamma_pure_float, 1, 32, Pure, true),
};
#undef M

const Member& Find(const std::string& name) {
    for (const Member& m : kMembers)
        if (name == m.name) return m;
    // A misspelt name fails the test through this exception instead of testing nothing.
    throw std::runtime_error("no member " + name);
}

// Calls a member with its planes, its float arguments in order (levels,
// then the gamma arguments) and its output.
int Call(const Member& m, Door door, const std::vector<B>& planes, const std::vector<float>& s, B out) {
    const Fn f = m.doors[int(door)];
    const size_t n = s.size();
    // Arguments missing from the list read as 0 and surplus ones are ignored. That lets a test
    // pass six levels to a gray member, which uses the first two.
    auto at = [&](size_t i) { return i < n ? s[i] : 0.0f; };
    if (m.planes == 1) {
        B p = planes[0];
        switch (m.gamma) {
            // Each cast must restore the exact type the kernel was declared with, since a call
            // through any other function type is undefined.
            case Gamma::None: return reinterpret_cast<int (*)(B, float, float, B)>(f)(p, at(0), at(1), out);
            case Gamma::Pure:
                return reinterpret_cast<int (*)(B, float, float, float, B)>(f)(p, at(0), at(1), at(2), out);
            case Gamma::Full:
                return reinterpret_cast<int (*)(B, float, float, float, float, float, float, float, float, float, float,
                                                float, float, B)>(f)(p, at(0), at(1), at(2), at(3), at(4), at(5), at(6),
                                                                     at(7), at(8), at(9), at(10), at(11), out);
        }
    }
    B r = planes[0], g = planes[1], b = planes[2];
    switch (m.gamma) {
        case Gamma::None:
            return reinterpret_cast<int (*)(B, B, B, float, float, float, float, float, float, B)>(f)(
                r, g, b, at(0), at(1), at(2), at(3), at(4), at(5), out);
        case Gamma::Pure:
            return reinterpret_cast<int (*)(B, B, B, float, float, float, float, float, float, float, B)>(f)(
                r, g, b, at(0), at(1), at(2), at(3), at(4), at(5), at(6), out);
        case Gamma::Full:
            return reinterpret_cast<int (*)(B, B, B, float, float, float, float, float, float, float, float, float,
                                            float, float, float, float, float, float, float, B)>(f)(
                r, g, b, at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11), at(12),
                at(13), at(14), at(15), out);
    }
    // Reached only with a Gamma value outside the three cases. It is nonzero, so the callers that
    // expect 0 count it as a failure.
    return 1;
}

// The doors a test walks through. The entry comes first and the SSE4.1 build is listed on every
// machine, so there are two doors without AVX and three with it.
std::vector<Door> Doors() {
    std::vector<Door> d{Door::Entry, Door::Sse41};
    if (AvxRunnable()) d.push_back(Door::Avx);
    return d;
}

// The output of a member: 8-bit or 16-bit plane, or 3-byte or 4-byte pixels
// (channel extent 3, or 4 with the fourth byte inside the buffer).
struct Output {
    // Exactly one of the two pointers is set, u16 for depth 16 and u8 for the other depths; tests
    // look at u16 or u8 to learn which type to compare.
    std::unique_ptr<Block<uint8_t>> u8;
    std::unique_ptr<Block<uint16_t>> u16;
    Output(const Member& m, int x0, int y0, int w, int h, int pixelBytes = 3, int channels = 3) {
        if (m.depth == 16) {
            u16 = std::make_unique<Block<uint16_t>>(x0, y0, w, h);
        } else if (m.depth == 8) {
            u8 = std::make_unique<Block<uint8_t>>(x0, y0, w, h);
        } else {
            // Block takes the channel count before the pixel size, the reverse of this
            // constructor's order. With 4-byte pixels and 3 channels the fourth byte lies in the
            // storage but outside the buffer's extent; with 4 channels it lies inside. The two
            // smaller depths ignore both numbers.
            u8 = std::make_unique<Block<uint8_t>>(x0, y0, w, h, channels, pixelBytes);
        }
    }
    B get() { return u16 ? u16->get() : u8->get(); }
};

// The float arguments of a member: levels per plane, then the gamma set.
std::vector<float> Scalars(const Member& m, const std::vector<float>& levels, float gamma,
                           const std::vector<float>& set = {}) {
    // Levels come in pairs of start and range, one pair for each plane. The list must hold at
    // least 2 * planes values; a gray member takes the first pair of a list of six.
    std::vector<float> s(levels.begin(), levels.begin() + 2 * m.planes);
    if (m.gamma == Gamma::Pure) s.push_back(gamma);
    if (m.gamma == Gamma::Full) {
        s.push_back(gamma);
        if (set.empty()) {
            // Without a set, each colour gets the neutral triple: exponent factor 1, start 0 and
            // range 255. The full gamma kernel then gives 255 * (L / 255) ^ gamma for level L,
            // before rounding.
            for (int k = 0; k < 3; ++k) s.insert(s.end(), {1.0f, 0.0f, 255.0f});
        } else {
            // A given set has to hold nine values, a triple each for red, green and blue; fewer
            // would leave Call to fill the rest with 0.
            s.insert(s.end(), set.begin(), set.end());
        }
    }
    return s;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The output region and the planes are independent, so a region may reach past its planes. The
// shape starting at -3, -2 is 200 wide and covers x from -3 to 196, while its planes have pixels
// from 0 to 149; the model gives the expected values there too.
struct Shape {
    int x0, y0, w, h;  // output region
    int pw, ph;        // planes' size (minimum 0)
    int pixelBytes, channels;
};
// Row and tiled paths, regions just below and at the tile sizes, minimums
// other than 0, planes smaller than the output, 4-byte pixels.
const Shape kShapes[] = {{0, 0, 1, 1, 1, 1, 3, 3},       {1, 0, 63, 31, 63, 31, 3, 3},
                         {0, 0, 64, 32, 64, 32, 4, 3},   {5, 3, 127, 63, 127, 70, 4, 4},
                         {0, 0, 128, 64, 128, 64, 3, 3}, {-3, -2, 200, 70, 150, 60, 4, 3},
                         {2, 1, 300, 65, 300, 66, 3, 3}};
// Level sets: ordinary, zero ranges, negative ranges.
const std::vector<float> kLevelSets[] = {{-0.2f, 1.3f, 0.1f, 0.7f, 0.0f, 1.0f},
                                         {0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 0.0f},
                                         {1.0f, -0.8f, 0.9f, -1.1f, 0.2f, -0.5f}};

// Works in two passes: first each kernel draws each shape through each door while the cases are
// collected, then the model computes them all in one process and the kept outputs are compared.
TEST(DisplayKernels, RandomPlanesMatchTheModelInEveryMember) {
    DisplayOracle oracle;
    struct Run {
        const Member* m;
        // The doors of one case share this id, so the model computes the case once and its result
        // serves two or three outputs.
        int id;
        Door door;
        std::unique_ptr<Output> out;
        std::vector<std::unique_ptr<Block<float>>> planes;
        std::vector<float> s;
        int shape;
    };
    std::vector<Run> runs;
    uint32_t seed = 1;
    for (const Member& m : kMembers) {
        for (size_t si = 0; si < std::size(kShapes); ++si) {
            const Shape& sh = kShapes[si];
            // Rotates the level sets over the shapes, shifted by depth: at shape 0 the 16-bit
            // members take set 1 (16 % 3) and the 8-bit and 32-bit ones set 2. With seven shapes
            // in the table, each member meets each set at least twice.
            const std::vector<float>& lv = kLevelSets[(si + size_t(m.depth)) % 3];
            const float gammas[] = {2.2f, 0.5f, -1.0f, 1.0f};
            // The exponents repeat every four shapes, and the odd shapes use the nine-value set
            // below. So the set is met with exponents 0.5 and 1, and the neutral triples with 2.2
            // and -1.
            const float gamma = gammas[si % 4];
            const std::vector<float> set = {0.8f, 10.0f, 200.0f, 1.0f, 0.0f, 255.0f, 1.3f, 30.5f, 180.0f};
            const std::vector<float> s = Scalars(m, lv, gamma, si % 2 ? set : std::vector<float>{});
            std::vector<std::unique_ptr<Block<float>>> planes;
            for (int p = 0; p < m.planes; ++p) {
                planes.push_back(std::make_unique<Block<float>>(0, 0, sh.pw, sh.ph));
                // Each plane has its own seed, so planes differ from each other but repeat from
                // run to run. Twice as many values as pixels are drawn because the filler below
                // walks through v without a bounds check. The special values include the plane's
                // own start level, where the scaled value is exactly 0 or, with a zero range,
                // undefined.
                const auto v = RandomFloats(size_t(sh.pw) * size_t(sh.ph) * 2, seed++, -0.5f, 1.5f,
                                            {kNaN, kInf, -kInf, 0.0f, -0.0f, lv[size_t(2 * p)]});
                size_t k = 0;
                planes.back()->Fill([&] { return v[k++]; });
            }
            std::vector<const Block<float>*> pp;
            std::vector<B> pb;
            for (auto& p : planes) {
                pp.push_back(p.get());
                pb.push_back(p->get());
            }
            int id = -1;
            for (Door d : Doors()) {
                auto out = std::make_unique<Output>(m, sh.x0, sh.y0, sh.w, sh.h, sh.pixelBytes, sh.channels);
                // The first door registers the case, and does so before its kernel runs, so the
                // model receives the output block as it was created. The later doors draw into new
                // blocks of the same layout and reuse the id.
                if (id < 0) id = out->u16 ? oracle.Add(m.name, pp, *out->u16, s) : oracle.Add(m.name, pp, *out->u8, s);
                ASSERT_EQ(Call(m, d, pb, s, out->get()), 0) << m.name << " " << DoorName(d) << " shape " << si;
                runs.push_back({&m, id, d, std::move(out), {}, s, int(si)});
            }
            // The planes go to the case's last run. The buffers in pb point into them, so they may
            // not be released before all doors have been called.
            runs.back().planes = std::move(planes);
        }
    }
    // Python starts once for all cases here; reading a result before this line would find no file.
    oracle.Run();
    for (Run& r : runs) {
        std::string diff;
        if (r.out->u16) {
            diff =
                Compare(r.out->u16->data(), oracle.Read<uint16_t>(r.id, ".out"), oracle.Read<uint16_t>(r.id, ".alt"));
        } else {
            diff = Compare(r.out->u8->data(), oracle.Read<uint8_t>(r.id, ".out"), oracle.Read<uint8_t>(r.id, ".alt"));
        }
        // The first comparison also accepts the alternative value. Members without gamma are
        // compared a second time with the model's own output in both places, so an alternative
        // cannot hide a difference.
        if (r.m->gamma == Gamma::None && diff.empty()) {
            // Bit-exact: the alternative exists only for gamma values.
            diff = r.out->u16 ? Compare(r.out->u16->data(), oracle.Read<uint16_t>(r.id, ".out"),
                                        oracle.Read<uint16_t>(r.id, ".out"))
                              : Compare(r.out->u8->data(), oracle.Read<uint8_t>(r.id, ".out"),
                                        oracle.Read<uint8_t>(r.id, ".out"));
        }
        EXPECT_EQ(diff, "") << r.m->name << " " << DoorName(r.door) << " shape " << r.shape;
    }
}

// Planes whose pixel x of row y has the level x (0..255) with levels 0 and 1.
std::vector<std::unique_ptr<Block<float>>> RampPlanes(int planes, int rows) {
    // All planes get the same ramp, and every row repeats it.
    std::vector<std::unique_ptr<Block<float>>> v;
    for (int p = 0; p < planes; ++p) {
        v.push_back(std::make_unique<Block<float>>(0, 0, 256, rows));
        // The added half puts each value in the middle of its level, so a small float error cannot
        // move it to a neighbour: x = 64 gives 64.5 / 255, which scales back to about 64.5 and is
        // cut to level 64.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 256; ++x) v.back()->at(x, y) = (float(x) + 0.5f) / 255.0f;
    }
    return v;
}

TEST(DisplayKernels, GammaMembersOverAllLevelsAndExponents) {
    DisplayOracle oracle;
    struct Run {
        const Member* m;
        int id;
        Door door;
        std::unique_ptr<Output> out;
        float e;
    };
    std::vector<Run> runs;
    const std::vector<float> unit = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    // The three triples differ in factor, start and range, so a kernel that mixed up the colours
    // or the order of its arguments would give other bytes.
    const std::vector<float> set = {0.5f, 10.0f, 200.0f, 1.0f, 16.0f, 200.0f, 2.0f, 0.0f, 255.0f};
    for (const Member& m : kMembers) {
        if (m.gamma == Gamma::None) continue;
        auto planes = RampPlanes(m.planes, 2);
        std::vector<const Block<float>*> pp;
        std::vector<B> pb;
        for (auto& p : planes) {
            pp.push_back(p.get());
            pb.push_back(p->get());
        }
        // Exponent 0 makes every power 1, including the one at level 0, and -1 has a pole at level
        // 0; both are edge cases of the power function that the ramp reaches at x = 0.
        for (float e : {0.0f, 0.5f, 1.0f, 2.0f, 2.2f, -1.0f}) {
            // The second variant changes the nine-value set alone, which pure members do not take,
            // so they run once for each exponent.
            for (int variant = 0; variant < (m.gamma == Gamma::Full ? 2 : 1); ++variant) {
                const std::vector<float> s = Scalars(m, unit, e, variant ? set : std::vector<float>{});
                int id = -1;
                for (Door d : Doors()) {
                    auto out = std::make_unique<Output>(m, 0, 0, 256, 2);
                    if (id < 0)
                        id = out->u16 ? oracle.Add(m.name, pp, *out->u16, s) : oracle.Add(m.name, pp, *out->u8, s);
                    ASSERT_EQ(Call(m, d, pb, s, out->get()), 0);
                    runs.push_back({&m, id, d, std::move(out), e});
                }
            }
        }
    }
    oracle.Run();
    for (Run& r : runs) {
        // The alternative is accepted without a second, stricter comparison because the loop above
        // lets only gamma members through.
        const std::string diff =
            r.out->u16
                ? Compare(r.out->u16->data(), oracle.Read<uint16_t>(r.id, ".out"), oracle.Read<uint16_t>(r.id, ".alt"))
                : Compare(r.out->u8->data(), oracle.Read<uint8_t>(r.id, ".out"), oracle.Read<uint8_t>(r.id, ".alt"));
        EXPECT_EQ(diff, "") << r.m->name << " " << DoorName(r.door) << " exponent " << r.e;
    }
}

// The red byte (channel 2) a 32-bit gamma member writes for red level L.
int RedByte(const char* member, Door door, float gamma, int level, const std::vector<float>& set = {}) {
    // The member has to be a 32-bit one, since the result is read from channel 2 of the byte
    // block. The ramp makes the x position equal to the level, so one drawn row holds the answer
    // for all 256 levels.
    const Member& m = Find(member);
    auto planes = RampPlanes(m.planes, 1);
    std::vector<B> pb;
    for (auto& p : planes) pb.push_back(p->get());
    Output out(m, 0, 0, 256, 1);
    const int rc = Call(m, door, pb, Scalars(m, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, gamma, set), out.get());
    // A refused call returns its Halide error code instead. Those codes are negative and cannot be
    // mistaken for a byte value.
    return rc == 0 ? out.u8->at(level, 0, 2) : rc;
}

TEST(DisplayKernels, WorkedGammaValues) {
    // The first triple belongs to red: factor 0.5, start 10 and range 200. The other two are
    // neutral.
    const std::vector<float> redSet = {0.5f, 10.0f, 200.0f, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f};
    for (Door d : Doors()) {
        SCOPED_TRACE(DoorName(d));
        // 255 * (64 / 255) ^ 2 is 16.06, which rounds to 16.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_pure_float", d, 2.0f, 64), 16);
        EXPECT_EQ(RedByte("image_buffer_gray_32bit_gamma_pure_float", d, 2.0f, 64), 16);
        // The pure gamma member inverts after the power: 255 - 16.06 is 238.94, so 239.
        EXPECT_EQ(RedByte("image_buffer_gray_invert_32bit_gamma_pure_float", d, 2.0f, 64), 239);
        // The full gamma member inverts before the power: level 64 becomes 191, and 255 * (191 /
        // 255) ^ 2 is 143.06. The two inverting forms are therefore not interchangeable.
        EXPECT_EQ(RedByte("image_buffer_gray_invert_32bit_gamma_float", d, 2.0f, 64), 143);
        // The exponent is 2 * 0.5 = 1, so the result is 10 + 200 * 64 / 255 = 60.2, which gives
        // 60.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 2.0f, 64, redSet), 60);
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_pure_float", d, 0.5f, 128), 181);
        // Level 63 shows that the result is rounded and not cut: 255 * (63 / 255) ^ 2 is 15.56 and
        // must give 16, while 127 gives 63.25 and must stay at 63.
        for (auto [q, want] : {std::pair{63, 16}, {127, 63}, {128, 64}, {255, 255}, {0, 0}})
            EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 2.0f, q), want) << q;
        // The square roots lie just under the expected values, 126.75 for level 63 and 179.96 for
        // level 127, so cutting instead of rounding would fail both.
        for (auto [q, want] : {std::pair{63, 127}, {127, 180}})
            EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 0.5f, q), want) << q;
        // 0^0 is 1; 0 to a negative power is 0.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 0.0f, 0), 255);
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, -1.0f, 0), 0);
        // 255 * (1 / 255) ^ -1 is 65025, far above a byte, so this checks the upper limit.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, -1.0f, 1), 255);
        // The gamma value is limited before its conversion: a black point
        // beyond the byte range gives 255, not an undefined conversion.
        const std::vector<float> far = {1.0f, 1000.0f, 255.0f, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f};
        // Before the limit the value is 1000 + 255 * 7 / 255 = 1007.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 1.0f, 7, far), 255);
        const std::vector<float> below = {1.0f, -1000.0f, 255.0f, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f};
        // Here it is -1000 + 7 = -993, which the lower limit turns into 0.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 1.0f, 7, below), 0);
        // A negative output range inverts the output: black 255, range -255.
        const std::vector<float> inverse = {1.0f, 255.0f, -255.0f, 1.0f, 0.0f, 255.0f, 1.0f, 0.0f, 255.0f};
        // At level 255 the sum is 255 - 255 * 1 = 0, and at level 0 nothing is taken from the
        // start of 255.
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 1.0f, 255, inverse), 0);
        EXPECT_EQ(RedByte("image_buffer_32bit_gamma_float", d, 1.0f, 0, inverse), 255);
    }
}

// Fills every plane of a member with one value.
std::vector<std::unique_ptr<Block<float>>> FlatPlanes(int planes, int w, int h, float v) {
    std::vector<std::unique_ptr<Block<float>>> out;
    for (int p = 0; p < planes; ++p) {
        out.push_back(std::make_unique<Block<float>>(0, 0, w, h));
        // The same value is stored whatever order Fill walks in, so no pixel position can
        // influence the result.
        out.back()->Fill([v] { return v; });
    }
    return out;
}

TEST(DisplayKernels, CheckerboardFollowsAbsoluteCoordinates) {
    // Level 4 everywhere (4.5 / 255 with levels 0 and 1).
    const float v = 4.5f / 255.0f;
    for (Door d : Doors()) {
        for (const char* name : {"image_buffer_16bit_float", "image_buffer_gray_16bit_float"}) {
            const Member& m = Find(name);
            // One region smaller than 64 by 32 and one larger, so the pattern is checked in a
            // small draw and across tile edges.
            for (auto [w, h] : {std::pair{5, 3}, {70, 40}}) {
                auto planes = FlatPlanes(m.planes, 80, 50, v);
                std::vector<B> pb;
                for (auto& p : planes) pb.push_back(p->get());
                // The region starts at x = 1 on purpose. At (1, 0) the sum of the coordinates is
                // odd and the pixel must be 0; a pattern counted from the region's corner would
                // put 0x0421 there.
                Output out(m, 1, 0, w, h);
                ASSERT_EQ(Call(m, d, pb, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, out.get()), 0);
                for (int y = 0; y < h; ++y) {
                    for (int x = 1; x < 1 + w; ++x) {
                        // 0x0421 has bits 0, 5 and 10 set. With one flat level everywhere, the
                        // position alone decides between this word and 0.
                        const uint16_t want = (x + y) % 2 == 0 ? 0x0421 : 0;
                        ASSERT_EQ(out.u16->at(x, y), want) << name << " " << DoorName(d) << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(DisplayKernels, FourthByteOfFourBytePixelsIsKept) {
    for (Door d : Doors()) {
        for (const char* name : {"image_buffer_32bit_float", "image_buffer_32bit_gamma_float",
                                 "image_buffer_gray_invert_32bit_gamma_pure_float"}) {
            const Member& m = Find(name);
            auto planes = FlatPlanes(m.planes, 300, 70, 0.5f);
            std::vector<B> pb;
            for (auto& p : planes) pb.push_back(p->get());
            for (auto [w, h] : {std::pair{300, 70}, {20, 5}}) {
                // Four channels put the fourth byte inside the buffer, where the kernel could
                // reach it, so its survival depends on the kernel and not on the bounds.
                Output out(m, 0, 0, w, h, 4, 4);
                // The marker is a value the drawing cannot produce: planes of 0.5 with exponent 1
                // give about 127 or 128, inverted or not, while 0x5c is 92.
                out.u8->Fill([] { return uint8_t(0x5c); });
                ASSERT_EQ(Call(m, d, pb, Scalars(m, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 1.0f), out.get()), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        ASSERT_EQ(out.u8->at(x, y, 3), 0x5c) << name << " " << DoorName(d);
                        // Checks that the pixel was drawn at all; without it a kernel that wrote
                        // nothing would pass.
                        ASSERT_NE(out.u8->at(x, y, 0), 0x5c) << name << " " << DoorName(d);
                    }
            }
        }
    }
}

// A region drawn alone gives the bytes of the same pixels in a larger
// region, just below and at the tile sizes.
TEST(DisplayKernels, RegionsAroundTileSizesGiveTheSameBytes) {
    for (const Member& m : kMembers) {
        std::vector<std::unique_ptr<Block<float>>> planes;
        for (int p = 0; p < m.planes; ++p) {
            planes.push_back(std::make_unique<Block<float>>(0, 0, 300, 140));
            const auto v = RandomFloats(300 * 140 * 2, 77u + uint32_t(p), 0.0f, 1.0f);
            size_t k = 0;
            planes.back()->Fill([&] { return v[k++]; });
        }
        std::vector<B> pb;
        for (auto& p : planes) pb.push_back(p->get());
        const std::vector<float> s = Scalars(m, {0.0f, 1.0f, 0.1f, 0.8f, -0.1f, 1.2f}, 2.2f);
        // The reference is drawn once through the entry, and every door's part is compared with
        // it. The test therefore also requires both builds to agree bit for bit with the entry,
        // gamma members included, without help from the model.
        Output whole(m, 0, 0, 300, 140);
        ASSERT_EQ(Call(m, Door::Entry, pb, s, whole.get()), 0);
        for (Door d : Doors()) {
            // The sizes lie one below, at and one above the steps 64 by 32 and 128 by 64, with
            // width and height also varied separately.
            for (auto [w, h] : {std::pair{63, 31}, {64, 32}, {63, 32}, {64, 31}, {127, 63}, {128, 64}, {129, 65}}) {
                // The offset of 7, 3 makes the part's tiles start at other pixels than those of
                // the whole. The largest part ends at x = 136 and y = 68, inside the 300 by 140
                // reference.
                Output part(m, 7, 3, w, h);
                ASSERT_EQ(Call(m, d, pb, s, part.get()), 0);
                for (int y = 3; y < 3 + h; ++y)
                    for (int x = 7; x < 7 + w; ++x) {
                        if (m.depth == 16) {
                            ASSERT_EQ(part.u16->at(x, y), whole.u16->at(x, y)) << m.name << " " << w << "x" << h;
                        } else {
                            // The block has three colour channels for 32-bit members and one for
                            // 8-bit members; asking for more would read past it.
                            for (int c = 0; c < (m.depth == 32 ? 3 : 1); ++c)
                                ASSERT_EQ(part.u8->at(x, y, c), whole.u8->at(x, y, c))
                                    << m.name << " " << w << "x" << h;
                        }
                    }
            }
        }
    }
}

TEST(DisplayKernels, SingleFaultsAreRefusedWithNothingWritten) {
    // Collects the messages of refused calls for as long as it lives, so the test can count them.
    lumivex::test::KernelErrorRecorder recorder(lumivex::LumivexKernelRuntime());
    for (const char* name : {"image_buffer_8bit_float", "image_buffer_gray_16bit_float",
                             "image_buffer_32bit_gamma_float", "image_buffer_gray_invert_32bit_float"}) {
        const Member& m = Find(name);
        for (Door d : Doors()) {
            struct Fault {
                const char* what;
                int code;
            };
            for (Fault f :
                 {Fault{"null plane", halide_error_code_buffer_argument_is_null},
                  Fault{"null output", halide_error_code_buffer_argument_is_null},
                  Fault{"int plane", halide_error_code_bad_type}, Fault{"3-d plane", halide_error_code_bad_dimensions},
                  Fault{"plane x stride 2", halide_error_code_constraint_violated},
                  Fault{"output x stride 2", halide_error_code_constraint_violated},
                  Fault{"no byte 2", halide_error_code_access_out_of_bounds}}) {
                const std::string what = f.what;
                // The two smaller depths have no colour channels in their output, so this fault
                // cannot be built for them.
                if (what == "no byte 2" && m.depth != 32) continue;
                // One element per pixel is a rule of the 8-bit and 16-bit outputs; a 32-bit output
                // has pixels of 3 or 4 bytes, so its x step is never 1.
                if (what == "output x stride 2" && m.depth == 32) continue;
                // The planes are made anew for each fault because the faults edit the buffer
                // descriptions in place; reusing them would carry one fault into the next call.
                auto planes = FlatPlanes(m.planes, 80, 40, 0.5f);
                // Each entry is minimum, extent and stride. The third dimension has extent 1 and
                // stride 80 * 40 = 3200, so it describes the same memory and just the number of
                // dimensions is wrong.
                halide_dimension_t dims3[3] = {{0, 80, 1}, {0, 40, 80}, {0, 1, 3200}};
                // 40 elements at stride 2 end at offset 78 of an 80-element row, so the
                // description stays within the plane's memory and the stride is the single fault.
                halide_dimension_t strided[2] = {{0, 40, 2}, {0, 40, 80}};
                std::vector<B> pb;
                for (auto& p : planes) pb.push_back(p->get());
                // The last plane carries the fault: blue for a colour member, the one plane of a
                // gray member. A check that looked at the first plane alone would be noticed.
                B bad = planes.back()->get();
                if (what == "null plane") pb.back() = nullptr;
                if (what == "int plane") bad->type = halide_type_t(halide_type_int, 32);
                if (what == "3-d plane") {
                    bad->dimensions = 3;
                    bad->dim = dims3;
                }
                if (what == "plane x stride 2") bad->dim = strided;
                // Two channels leave byte 2 of each pixel outside the buffer's extent, although
                // its storage still has 3 bytes a pixel.
                Output out(m, 0, 0, 64, 32, 3, what == "no byte 2" ? 2 : 3);
                // The copies are taken before the call and come from the block itself, so they
                // also serve the null output case, where the kernel never sees the block.
                const std::vector<uint8_t> before8 = out.u8 ? out.u8->data() : std::vector<uint8_t>{};
                const std::vector<uint16_t> before16 = out.u16 ? out.u16->data() : std::vector<uint16_t>{};
                B ob = out.get();
                if (what == "null output") ob = nullptr;
                if (what == "output x stride 2") ob->dim[0].stride = 2;
                recorder.Messages().clear();
                const int rc = Call(m, d, pb, Scalars(m, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 2.0f), ob);
                EXPECT_EQ(rc, f.code) << name << " " << DoorName(d) << " " << what;
                // Exactly one message is expected for a refused call; clearing the list just
                // before the call keeps earlier faults out of the count.
                EXPECT_EQ(recorder.Messages().size(), 1u) << name << " " << DoorName(d) << " " << what;
                if (out.u8) {
                    EXPECT_EQ(out.u8->data(), before8) << name << " " << what;
                } else {
                    EXPECT_EQ(out.u16->data(), before16) << name << " " << what;
                }
            }
        }
    }
}

TEST(DisplayKernels, EmptyOutputWritesNothing) {
    for (const Member& m : kMembers) {
        auto planes = FlatPlanes(m.planes, 8, 8, 0.5f);
        std::vector<B> pb;
        for (auto& p : planes) pb.push_back(p->get());
        // An extent of zero in either direction is a valid request: the kernel has to report
        // success, not an error.
        for (auto [w, h] : {std::pair{0, 5}, {5, 0}}) {
            Output out(m, 0, 0, w, h);
            const std::vector<uint8_t> before = out.u8 ? out.u8->data() : std::vector<uint8_t>{};
            EXPECT_EQ(Call(m, Door::Entry, pb, Scalars(m, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 1.0f), out.get()), 0)
                << m.name;
            if (out.u8) {
                EXPECT_EQ(out.u8->data(), before) << m.name;
            }
        }
    }
}

// The paste kernels of the set: a window of a small buffer into a bigger
// one at its place, the rest untouched.
TEST(PasteKernels, WindowLandsAtItsPlace) {
    // The source covers x 10 to 25 and y 20 to 27. Minimums other than 0 show whether the kernel
    // treats source positions as absolute coordinates.
    Block<uint8_t> src(10, 20, 16, 8);
    src.Fill([n = 0]() mutable { return uint8_t(n++); });
    Block<uint16_t> src16(10, 20, 16, 8);
    // Values from 1000 up do not fit a byte, so a kernel that copied just the low half of each
    // element would fail.
    src16.Fill([n = 0]() mutable { return uint16_t(1000 + n++); });
    Block<uint8_t> src3(10, 20, 16, 8, 3, 3);
    src3.Fill([n = 0]() mutable { return uint8_t(7 * n++); });
    Block<uint8_t> dst(0, 0, 40, 40), want(0, 0, 40, 40);
    Block<uint16_t> dst16(0, 0, 40, 40), want16(0, 0, 40, 40);
    // Source pixels have 3 bytes and target pixels 4, so the copy must use each buffer's own
    // stride.
    Block<uint8_t> dst3(0, 0, 40, 40, 3, 4), want3(0, 0, 40, 40, 3, 4);
    // Builds the expected result by hand. The target window is x 3 to 16 and y 5 to 11, and its
    // corner (3, 5) takes source pixel (11, 20); pixels outside the window keep what a new block
    // holds.
    for (int y = 5; y < 12; ++y)
        for (int x = 3; x < 17; ++x) {
            want.at(x, y) = src.at(x - 3 + 11, y - 5 + 20);
            want16.at(x, y) = src16.at(x - 3 + 11, y - 5 + 20);
            for (int c = 0; c < 3; ++c) want3.at(x, y, c) = src3.at(x - 3 + 11, y - 5 + 20, c);
        }
    // The numbers are x begin and end, y begin and end, with both ends excluded, then the source
    // corner. The 14 by 7 window reads source x 11 to 24 and y 20 to 26, all inside the source.
    ASSERT_EQ(lumivex::display::paste_uint8(src.get(), 3, 17, 5, 12, 11, 20, dst.get()), 0);
    ASSERT_EQ(lumivex::display::paste_uint16(src16.get(), 3, 17, 5, 12, 11, 20, dst16.get()), 0);
    ASSERT_EQ(lumivex::display::paste3d_uint8(src3.get(), 3, 17, 5, 12, 11, 20, dst3.get()), 0);
    // Whole blocks are compared, so a write outside the window fails as surely as a wrong pixel
    // inside it.
    EXPECT_EQ(dst.data(), want.data());
    EXPECT_EQ(dst16.data(), want16.data());
    EXPECT_EQ(dst3.data(), want3.data());
    // The same through the SSE4.1 build by its name.
    Block<uint8_t> dst2(0, 0, 40, 40);
    ASSERT_EQ(paste_uint8_sse41(src.get(), 3, 17, 5, 12, 11, 20, dst2.get()), 0);
    EXPECT_EQ(dst2.data(), want.data());
    // A window beyond the output is refused, nothing written.
    lumivex::test::KernelErrorRecorder recorder(lumivex::LumivexKernelRuntime());
    Block<uint8_t> dst4(0, 0, 40, 40);
    // The window would run to x = 44 while the target ends at 39. The whole paste has to be
    // refused, including the columns that would fit.
    EXPECT_EQ(lumivex::display::paste_uint8(src.get(), 30, 45, 5, 12, 11, 20, dst4.get()),
              halide_error_code_access_out_of_bounds);
    EXPECT_EQ(dst4.data(), Block<uint8_t>(0, 0, 40, 40).data());
}

// With the program's own handler (no recorder) a refused call reports one
// line and returns its code; the process goes on.
TEST(DisplayKernelRuntime, RefusedCallReturnsWithTheDefaultHandler) {
    const Member& m = Find("image_buffer_gray_8bit_float");
    auto planes = FlatPlanes(1, 4, 4, 0.5f);
    // Each door is called in turn, so a handler that ended the process, as Halide's own default
    // does, would stop the test at the first one.
    for (Door d : Doors())
        EXPECT_EQ(Call(m, d, {planes[0]->get()}, {0.0f, 1.0f}, nullptr), halide_error_code_buffer_argument_is_null);
}

TEST(DisplayKernelRuntime, ReportsAndKeepsTheForcedBuild) {
    lumivex::KernelRuntime& rt = lumivex::LumivexKernelRuntime();
    EXPECT_NE(rt.DefaultErrorHandler(), nullptr);
    const char* force = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    const Member& m = Find("image_buffer_32bit_float");
    auto planes = FlatPlanes(3, 4, 4, 0.5f);
    Output out(m, 0, 0, 4, 4);
    // The kernel is called through the entry before the counters are read, so that at least one
    // build choice has been made.
    ASSERT_EQ(Call(m, Door::Entry, {planes[0]->get(), planes[1]->get(), planes[2]->get()},
                   {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, out.get()),
              0);
    // Only the exact value 1 counts as forcing. Then the entry must never have chosen AVX, even on
    // a processor that has it.
    if (force && std::string(force) == "1") {
        EXPECT_TRUE(rt.IsSse41BuildForced());
        EXPECT_EQ(rt.BuildChoices().avx, 0u);
        EXPECT_GT(rt.BuildChoices().sse41, 0u);
    } else if (AvxRunnable()) {
        EXPECT_EQ(rt.CurrentBuild(), lumivex::KernelBuild::Avx);
    }
}

}  // namespace
