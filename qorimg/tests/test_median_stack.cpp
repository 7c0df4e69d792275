// The many-frame stacker: storing by pipeline and by interpolator, the
// combining rules against numpy and astropy (composite_oracle.py), path and
// thread independence, the store's own rules, and a stack larger than the
// memory limit.
#include "CompositeTestSupport.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorsys/QorSys.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace comptest;

namespace {

// One input of a stack: the frame owns its image, and dx, dy shift it by whole pixels against the
// template. With stored false, Stack skips the frame in every band, but it still counts towards
// the number of slots and keeps its index.
struct Frame {
    std::unique_ptr<CZylImage> image;
    int dx, dy;
    bool stored = true;
};

// Frames with planted outliers, shifted by whole pixels so that coverage
// varies across the template.
std::vector<Frame> Frames(const std::shared_ptr<CVmManager>& m, int count, int w, int h, int planes) {
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        Frame f;
        // Sizes shrink by up to two columns and one line as k changes, so the frames differ in
        // extent as well as in shift. Frame 5, for instance, is w - 2 by h - 1. The seed 100 + k
        // gives each frame its own content but repeats between calls, so two calls with the same
        // arguments build the same stack.
        f.image = zyltest::MakeImage(m, w - (k % 3), h - (k % 2), planes, 100 + k);
        auto v = zyltest::Read(*f.image);
        // The outliers start at element k and repeat every 37 values, so for fewer than 37 frames
        // no two frames start at the same index. Odd frames get 5000 and even ones -3000, which
        // gives the sigma rules something to reject on both sides.
        for (std::size_t i = k; i < v.size(); i += 37) v[i] = k % 2 ? 5000.f : -3000.f;
        zyltest::Write(*f.image, v);
        // dx runs through -1, 0, 1, 2 and dy through -1, 0, 1. The edges of the template are
        // therefore covered by fewer frames than its middle.
        f.dx = (k % 4) - 1;
        f.dy = (k % 3) - 1;
        frames.push_back(std::move(f));
    }
    return frames;
}

std::unique_ptr<CZylImage> Template(const std::shared_ptr<CVmManager>& m, int w, int h, int planes) {
    auto t = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    // The fill of -1 marks pixels not yet written. A rule that finds no covered value is expected
    // to write 0, so a pixel it passed over still shows -1 and cannot be taken for that result.
    zyltest::Write(*t, std::vector<float>(std::size_t(w) * h * planes, -1.0f));
    return t;
}

// The combining calls under test. Calc and MedianCalc are two routes to the same median. Sigma and
// SigmaKeep are the same overload and differ in its last argument: 0 puts the median in place of a
// rejected value, 1 averages the kept values only.
enum class Op { Calc, MedianCalc, Sigma, SigmaKeep, SigmaCalc, Max, Min };

// Runs one rule over the template lines first to last, both included. k is the sigma factor, and
// the median, maximum and minimum rules ignore it. The band must already be in the store slots.
void Combine(CImgMedianComposit& st, Op op, double k, int first, int last) {
    switch (op) {
        case Op::Calc: st.Calc(first, last); break;
        case Op::MedianCalc: st.MedianCalc(first, last); break;
        case Op::Sigma: st.Calc(k, first, last, 0); break;
        case Op::SigmaKeep: st.Calc(k, first, last, 1); break;
        case Op::SigmaCalc: st.SigmaCalc(k, first, last); break;
        case Op::Max: st.CalcMax(first, last); break;
        case Op::Min: st.CalcMin(first, last); break;
    }
}

// The stacker run band by band as its callers run it: bands of `band` lines
// that share their last line with the next band.
void Stack(CZylImage& t, std::vector<Frame>& frames, Op op, double k, int band, CInterp::Method method,
           const std::vector<SNormalizeItem>* items = nullptr, const SNormalizeItem* ref = nullptr) {
    CImgMedianComposit st(&t, 0);
    // The items go in before any frame is stored, and their position in the list ties them to the
    // slot of the same index. ref is read only when items are given, so callers may pass it in
    // either case, but it must not be null together with items.
    if (items) {
        for (const auto& it : *items) st.AddNormalizeParam(it.location, it.scale);
        st.SetRefNormalizeParam(ref->location, ref->scale);
    }
    // The third argument is the distance from the first to the last line, so a slot holds band + 1
    // lines. That is just what a band from first to first + band needs, its shared line included.
    // A failing ASSERT here returns from Stack only, and the calling test goes on.
    ASSERT_EQ(st.AllocateStoreBuffer(&t, int(frames.size()), band), 1);
    // With 13 lines and a band of 4 the passes are 0 to 4, 4 to 8 and 8 to 12. With 37 lines and a
    // band of 8 the last pass is cut short at 32 to 36.
    for (int first = 0; first < t.GetHeight(); first += band) {
        const int last = std::min(first + band, t.GetHeight() - 1);
        for (int i = 0; i < int(frames.size()); ++i)
            if (frames[i].stored) {
                ASSERT_EQ(st.Store(i, frames[i].image.get(), first, last, frames[i].dx, frames[i].dy, 0.0, 0, 0,
                                   nullptr, method),
                          1);
            }
        // Every frame of the band has to be stored before this call, and the call has to come
        // before the next band, because the next pass stores into the same slots.
        Combine(st, op, k, first, last);
        if (last == t.GetHeight() - 1) break;
    }
    st.DeallocateStoreBuffer();
}

// Describes the same stack to the oracle as one JSON object: the template's shape, the full line
// range, the rule by the oracle's own name, and each frame as a dumped file with its shift and
// stored flag. Frames left out of the store are listed too, so that indices agree with those of
// the normalisation items.
std::string StackRequest(const CZylImage& t, const std::vector<Frame>& frames, const char* rule, double k,
                         bool astropy = false, const std::vector<SNormalizeItem>* items = nullptr,
                         const SNormalizeItem* ref = nullptr) {
    std::ostringstream s;
    s << "{\"command\":\"stack\",\"t_shape\":" << Shape(t) << ",\"first\":0,\"last\":" << t.GetHeight() - 1
      << ",\"rule\":\"" << rule << "\",\"factor\":" << Num(k) << ",\"astropy\":" << (astropy ? 1 : 0)
      << ",\"frames\":[";
    for (std::size_t i = 0; i < frames.size(); ++i)
        s << (i ? "," : "") << "{\"path\":\"" << Dump(*frames[i].image) << "\",\"shape\":" << Shape(*frames[i].image)
          << ",\"dx\":" << frames[i].dx << ",\"dy\":" << frames[i].dy << ",\"stored\":" << (frames[i].stored ? 1 : 0)
          << "}";
    s << "]";
    // Writes the three per-plane values of a location or scale as a JSON array. All three are sent
    // for a mono stack as well.
    const auto three = [](const double* v) { return "[" + Num(v[0]) + "," + Num(v[1]) + "," + Num(v[2]) + "]"; };
    if (items) {
        s << ",\"items\":[";
        for (std::size_t i = 0; i < items->size(); ++i)
            s << (i ? "," : "") << "{\"location\":" << three((*items)[i].location)
              << ",\"scale\":" << three((*items)[i].scale) << "}";
        s << "],\"ref_location\":" << three(ref->location) << ",\"ref_scale\":" << three(ref->scale);
    }
    s << "}";
    return s.str();
}

}  // namespace

// Every rule over frames that cover the template unevenly (one slot left
// unfilled), mono and colour, against numpy float64 models of the rules; the
// keep-only sigma rule also against astropy's sigma_clipped_stats.
TEST(MedianStack, EveryRuleMatchesTheModels) {
    struct Case {
        const char* what;
        Op op;
        const char* rule;
        double k;
        bool astropy;
        bool normalised;
    };
    // The label is more than a message. The comparison below looks for the word "sigma" in it to
    // choose between exact equality and a tolerance, so a row for a clipping rule must keep that
    // word and a row for a median or extreme must not contain it.
    const Case cases[] = {{"median", Op::Calc, "median", 0, false, false},
                          {"parallel median", Op::MedianCalc, "median", 0, false, false},
                          {"sigma", Op::Sigma, "sigma", 1.5, false, false},
                          {"keep-only sigma", Op::SigmaKeep, "sigma_keep", 1.0, false, false},
                          {"keep-only sigma (astropy)", Op::SigmaKeep, "sigma_keep", 1.2, true, false},
                          {"normalised sigma", Op::SigmaCalc, "sigma_norm", 1.5, false, true},
                          {"maximum", Op::Max, "max", 0, false, false},
                          {"minimum", Op::Min, "min", 0, false, false}};
    // requests and runs grow in step, one entry per stack, so that entry i of the oracle's answer
    // belongs to runs[i]. All the stacks are computed first and the oracle is then asked once for
    // the whole batch.
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, std::vector<float>>> runs;
    for (int planes : {1, 3})
        for (bool whole : {false, true})
            for (const Case& c : cases) {
                auto t = Template(Manager(whole), 19, 13, planes);
                auto frames = Frames(Manager(whole), 6, 19, 13, planes);
                frames[4].stored = false;  // a skipped frame has no weight
                std::vector<SNormalizeItem> items;
                SNormalizeItem ref;
                if (c.normalised) {
                    for (int k = 0; k < 6; ++k) {
                        SNormalizeItem it;
                        // Plane 1 of frame 2 gets a negative scale, which leaves that plane's
                        // values as they are while the other planes are normalised. Only the
                        // colour stacks have a plane 1, so only they reach this case.
                        for (int p = 0; p < 3; ++p)
                            it.location[p] = 400 + 10 * k + p, it.scale[p] = (p == 1 && k == 2) ? -1 : 200 + 5 * k;
                        items.push_back(it);
                    }
                    items.pop_back();  // the last frame has no item: only five frames take part
                    for (int p = 0; p < 3; ++p) ref.location[p] = 450, ref.scale[p] = 210;
                }
                // Thirteen lines in bands of 4 make three passes with two shared lines, so the
                // results also depend on the slots being refilled correctly from one band to the
                // next.
                Stack(*t, frames, c.op, c.k, 4, CInterp::BILINEAR, c.normalised ? &items : nullptr, &ref);
                requests.push_back(
                    StackRequest(*t, frames, c.rule, c.k, c.astropy, c.normalised ? &items : nullptr, &ref));
                runs.emplace_back(
                    std::string(c.what) + (planes == 3 ? " colour" : " mono") + (whole ? " whole-plane" : " blockwise"),
                    zyltest::Read(*t));
            }
    const auto want = OracleBatch(requests);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& got = runs[i].second;
        ASSERT_EQ(got.size(), want[i].size()) << runs[i].first;
        // Medians and extremes pick a stored value or halve a sum of two, so they must equal the
        // model exactly. The clipped means add up many terms and get a tolerance of 1e-4 relative
        // to the value, but never below 1e-4: a wanted 5000 allows 0.5, a wanted 0.5 allows
        // 0.0001.
        const bool exact = runs[i].first.find("sigma") == std::string::npos;
        for (std::size_t e = 0; e < got.size(); ++e) {
            if (exact)
                ASSERT_EQ(got[e], want[i][e]) << runs[i].first << " at " << e;
            else
                ASSERT_NEAR(got[e], want[i][e], 1e-4 * std::max(1.0f, std::fabs(want[i][e])))
                    << runs[i].first << " at " << e;
        }
    }
}

TEST(MedianStack, TheRulesOnTheirSmallCases) {
    auto m = Manager(true);
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<int> flags;
        Op op;
        double k;
        float want;
    };
    // In the two rows with 100 the median is 3, the mean 22 and the deviation about 39, so only
    // 100 falls outside 3 ± 39. Keeping gives 10 / 4 = 2.5; replacing gives (10 + 3) / 5 = 2.6. In
    // the narrow range the limits are about 2 ± 0.41, so 1 and 3 each become 2. The negative
    // maximum would come out as 0 if the search started from zero instead of from a covered value.
    const Case cases[] = {
        {"even median", {1, 2, 3, 4}, {1, 1, 1, 1}, Op::Calc, 0, 2.5f},
        {"median with a cleared flag", {1, 2, 3, 4}, {1, 1, 1, 0}, Op::MedianCalc, 0, 2.0f},
        {"nothing covers", {1, 2}, {0, 0}, Op::Calc, 0, 0.0f},
        {"nothing covers, maximum", {-1, -2}, {0, 0}, Op::Max, 0, 0.0f},
        {"keep-only", {1, 2, 3, 4, 100}, {1, 1, 1, 1, 1}, Op::SigmaKeep, 1.0, 2.5f},
        {"median replaces", {1, 2, 3, 4, 100}, {1, 1, 1, 1, 1}, Op::Sigma, 1.0, 2.6f},
        {"narrow range", {1, 2, 3}, {1, 1, 1}, Op::Sigma, 0.5, 2.0f},
        {"two values", {10, 20}, {1, 1}, Op::SigmaCalc, 0.01, 15.0f},
        {"negative maximum", {-5, -3}, {1, 1}, Op::Max, 0, -3.0f},
        {"minimum", {2, 7}, {1, 1}, Op::Min, 0, 2.0f},
    };
    for (const Case& c : cases) {
        auto t = Template(m, 1, 1, 1);
        CImgMedianComposit st(t.get(), 0);
        const int n = int(c.values.size());
        // SigmaCalc takes no frame that lacks a normalisation item, so each value needs one. The
        // scale of -1 keeps the values unchanged, and 10 and 20 reach the rule as they are.
        if (c.op == Op::SigmaCalc) {
            const double loc[3] = {0, 0, 0}, sc[3] = {-1, -1, -1};
            for (int k = 0; k < n; ++k) st.AddNormalizeParam(loc, sc);
        }
        // A band of 0 gives slots of one line, which is all a one-pixel template needs.
        ASSERT_EQ(st.AllocateStoreBuffer(t.get(), n, 0), 1);
        for (int k = 0; k < n; ++k) {
            auto f = Template(m, 1, 1, 1);
            f->SetPixelGrayRaw(0, 0, c.values[k], 0);
            // A flag of 0 is produced by placement: shifted by 5 columns, the one-pixel frame
            // misses the one-pixel template, and the slot is stored without coverage.
            ASSERT_EQ(st.Store(k, f.get(), 0, 0, c.flags[k] ? 0.0 : 5.0, 0.0, 0.0, 0, 0, nullptr, CInterp::BILINEAR),
                      1);
        }
        Combine(st, c.op, c.k, 0, 0);
        EXPECT_FLOAT_EQ(t->GetPixelGrayRaw(0, 0, 0), c.want) << c.what;
    }
}

// Without normalisation items the normalised sigma operation takes no frame;
// a reference scale of 0 makes every normalised value the reference
// location; a negative item scale leaves the plane as it is.
TEST(MedianStack, NormalisationItemsDecideWhatTheSigmaOperationSees) {
    auto m = Manager(true);
    // Variant 0 adds no items, variant 1 adds items and a reference with scale 0, and variant 2
    // adds items with a negative scale and no reference.
    for (int variant = 0; variant < 3; ++variant) {
        auto t = Template(m, 5, 4, 1);
        std::vector<Frame> frames;
        for (int k = 0; k < 3; ++k) frames.push_back(Frame{zyltest::MakeImage(m, 5, 4, 1, 40 + k), 0, 0});
        CImgMedianComposit st(t.get(), 1);
        const double loc[3] = {10, 10, 10}, pos[3] = {2, 2, 2}, neg[3] = {-1, -1, -1};
        if (variant >= 1)
            for (int k = 0; k < 3; ++k) st.AddNormalizeParam(loc, variant == 2 ? neg : pos);
        // Each value becomes (v - 10) * (0 / 2) + 77, which is 77 whatever v is. The deviation is
        // then 0, and values equal to the median still count as kept.
        if (variant == 1) {
            const double rl[3] = {77, 77, 77}, rs[3] = {0, 0, 0};
            st.SetRefNormalizeParam(rl, rs);
        }
        ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 3, 4), 1);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(st.Store(k, frames[k].image.get(), 0, 3, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 1);
        st.SigmaCalc(2.0, 0, 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                if (variant == 0) {
                    // The template started at -1, so a 0 here shows that the operation wrote the
                    // pixel even though it had no value to combine.
                    ASSERT_EQ(t->GetPixelGrayRaw(x, y, 0), 0.0f);
                }
                if (variant == 1) {
                    ASSERT_EQ(t->GetPixelGrayRaw(x, y, 0), 77.0f);
                }
                if (variant == 2) {
                    // The expected value is worked out from the raw pixels, as nothing is shifted
                    // and all three frames cover every pixel. The limits lie around the median,
                    // the deviation around the mean with divisor 3. For values 0, 0, 3 the mean is
                    // 1, the deviation about 1.41 and the upper limit about 2.83, so 3 is rejected
                    // and counted as the median 0.
                    float v[3];
                    for (int k = 0; k < 3; ++k) v[k] = frames[k].image->GetPixelGrayRaw(x, y, 0);
                    std::sort(v, v + 3);
                    const double mean = (double(v[0]) + v[1] + v[2]) / 3;
                    double dev = 0;
                    for (float q : v) dev += (q - mean) * (q - mean);
                    const double sd = std::sqrt(dev / 3), lo = v[1] - 2 * sd, hi = v[1] + 2 * sd;
                    double s = 0;
                    int c = 0;
                    for (float q : v)
                        if (q >= lo && q <= hi) s += q, ++c;
                    ASSERT_FLOAT_EQ(t->GetPixelGrayRaw(x, y, 0), float((s + v[1] * (3 - c)) / 3));
                }
            }
    }
}

// A whole-pixel store: the first columns uncovered, each stored line the
// frame's line two below; offsets go onto every value, covered or not.
TEST(MedianStack, WholePixelStoreAndOffsets) {
    for (bool whole : {false, true}) {
        auto m = Manager(whole);
        auto t = Template(m, 12, 9, 3);
        auto f = zyltest::MakeImage(m, 12, 9, 3, 7);
        CImgMedianComposit st(t.get(), 0);
        ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 1, 4), 1);
        const float offsets[3] = {1, 2, 3};
        ASSERT_EQ(st.Store(0, f.get(), 2, 6, 3, -2, 0, 0, 1, offsets, CInterp::BILINEAR), 1);
        const CLineData* slot = st.GetStoreBuffer(0);
        // The store hands out its slot as const, while the values and flags are reached through
        // accessors called on a non-const object. The test only reads through them.
        const float* v = const_cast<CLineData*>(slot)->Values();
        const int* fl = const_cast<CLineData*>(slot)->Flags();
        for (int y = 2; y <= 6; ++y)
            for (int p = 0; p < 3; ++p)
                for (int x = 0; x < 12; ++x) {
                    const std::size_t e = (std::size_t(y - 2) * 3 + p) * 12 + x;
                    // A template pixel takes its value from the frame at (x - 3, y + 2). The line
                    // condition holds for every y up to 6, because the frame has 9 lines, so
                    // within this band only columns 0 to 2 are uncovered. Their value is 0 plus
                    // the plane's offset.
                    const bool covered = x >= 3 && y + 2 < 9;
                    ASSERT_EQ(fl[e] != 0, covered) << x << "," << y << "," << p;
                    const float want = covered ? f->GetPixelGrayRaw(x - 3, y + 2, p) + offsets[p] : offsets[p];
                    ASSERT_EQ(v[e], want) << (whole ? "pipeline" : "interpolator") << " " << x << "," << y << "," << p;
                }
    }
}

// A whole-pixel store of frames in plane blocks holds the bits the
// translation pipelines give for the same placement (values and coverage),
// for shifts inside, across and wholly beyond every edge, bands that start
// below the first line, odd and one-line sizes, a frame with fewer planes
// than the template, NaN and -0 among the values, on one thread and many.
TEST(MedianStack, WholePixelStoreGivesTheTranslationPipelinesBits) {
    // Template size and planes, frame size and planes, the shift, and the inclusive line range of
    // the band.
    struct Case {
        int tw, th, tp, fw, fh, fp, dx, dy, first, last;
    };
    const Case cases[] = {
        {31, 23, 1, 31, 23, 1, 0, 0, 0, 22},        {31, 23, 1, 29, 25, 1, 3, -2, 4, 11},
        {31, 23, 1, 33, 21, 1, -5, 7, 16, 22},      {17, 9, 3, 15, 11, 3, 2, 1, 0, 8},
        {17, 9, 3, 17, 9, 1, -1, -1, 3, 5},         {1, 7, 1, 1, 7, 1, 0, 2, 0, 6},
        {13, 1, 1, 13, 1, 1, 4, 0, 0, 0},           {13, 5, 1, 13, 5, 1, 13, 0, 0, 4},
        {13, 5, 1, 13, 5, 1, -13, 0, 0, 4},         {13, 5, 1, 13, 5, 1, 0, 5, 0, 4},
        {13, 5, 1, 13, 5, 1, 4 * 13 + 16, 0, 0, 4}, {13, 5, 1, 13, 5, 1, 3, -1000000, 0, 4},
    };
    // The thread limit outlives the test, so it is remembered here and put back once the store has
    // run. The reference pipelines below then run under the usual limit.
    const int saved = CParallel::GetMaxThreads();
    for (const int threads : {1, 7})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, template " << c.tw << "x" << c.th << "x" << c.tp
                                              << ", frame " << c.fw << "x" << c.fh << "x" << c.fp << ", shift " << c.dx
                                              << "," << c.dy << ", lines " << c.first << ".." << c.last);
            CParallel::SetMaxThreads(threads);
            auto m = Manager(true);
            auto t = Template(m, c.tw, c.th, c.tp);
            auto f = zyltest::MakeImage(m, c.fw, c.fh, c.fp, 11);
            auto v = zyltest::Read(*f);
            // NaN differs from itself and -0 equals +0 under ordinary comparison. These two values
            // are the reason why the results are compared as bit patterns further down.
            v[0] = std::numeric_limits<float>::quiet_NaN();
            if (v.size() > 3) v[3] = -0.0f;
            zyltest::Write(*f, v);
            CImgMedianComposit st(t.get(), 0);
            ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 1, c.last - c.first), 1);
            // Bicubic is asked for on purpose: with whole-pixel shifts and no angle the store must
            // still copy values, not interpolate them, or the bits would not match the
            // translation.
            ASSERT_EQ(st.Store(0, f.get(), c.first, c.last, c.dx, c.dy, 0.0, 0, 0, nullptr, CInterp::BICUBIC), 1);
            CParallel::SetMaxThreads(saved);
            CLineData* slot = const_cast<CLineData*>(st.GetStoreBuffer(0));
            const int L = c.last - c.first + 1;
            const std::size_t n = std::size_t(L) * c.tp * c.tw;
            // The fills of 1 and 7 are neither the value nor the flag of an uncovered pixel. A
            // place the reference pipelines failed to write would therefore show up as a
            // difference.
            std::vector<float> want(n, 1.0f);
            std::vector<std::int32_t> wantFlags(n, 7);
            for (int p = 0; p < c.tp; ++p) {
                // The handle lives until the end of this pass, beyond both pipeline calls, because
                // plane points into the image's locked memory.
                CVmImage::AutoReleaseHandle pin = f->ScopedHandle();
                // When the frame has fewer planes than the template, its last plane serves the
                // remaining ones: with one frame plane and three template planes, the index is 0
                // each time.
                const float* plane = f->GetImageAdr(0, 0, std::min(p, c.fp - 1), CZylImage::ModeReadLock, pin);
                halide_dimension_t inDim[2] = {{0, c.fw, 1}, {0, c.fh, c.fw}};
                // Each dimension is minimum, extent and stride. Lines of one plane lie tp * tw
                // elements apart in a slot, as the planes alternate line by line. For a template
                // 17 wide with 3 planes the stride is 51, and plane 2 starts at element 34. The
                // mask shares this layout.
                halide_dimension_t outDim[2] = {{0, c.tw, 1}, {0, L, c.tp * c.tw}};
                halide_buffer_t in{}, out{}, mask{};
                in.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(plane));
                in.type = halide_type_t(halide_type_float, 32);
                in.dimensions = 2, in.dim = inDim;
                out.host = reinterpret_cast<std::uint8_t*>(want.data() + std::size_t(p) * c.tw);
                out.type = in.type;
                out.dimensions = 2, out.dim = outDim;
                mask.host = reinterpret_cast<std::uint8_t*>(wantFlags.data() + std::size_t(p) * c.tw);
                mask.type = halide_type_t(halide_type_int, 32);
                mask.dimensions = 2, mask.dim = outDim;
                ASSERT_EQ(lumivex::kernels::translate_intshift_float(&in, c.dx, c.dy - c.first, 0.0f, &out), 0);
                ASSERT_EQ(lumivex::kernels::translate_intshift_mask(c.fw, c.fh, c.dx, c.dy - c.first, &mask), 0);
            }
            std::vector<float> got(slot->Values(), slot->Values() + n);
            std::vector<std::int32_t> gotFlags(slot->Flags(), slot->Flags() + n);
            EXPECT_EQ(zyltest::Bits(got), zyltest::Bits(want));
            EXPECT_EQ(gotFlags, wantFlags);
        }
}

// Storing a band's frames together leaves every slot as storing them one
// by one does: whole-pixel copies of frames in plane blocks beside
// fractional and turned placements, frames in line blocks, a frame with
// fewer planes, a slot named twice (the later request holds), an index
// outside the store (refused, the others stored all the same), on one
// thread and many, in bands that start inside the frames.
TEST(MedianStack, StoringFramesTogetherEqualsStoringThemOneByOne) {
    // Seven slots make 0 to 6 the valid indices; the placement that names 9 is the one to be
    // refused.
    const int W = 23, H = 17, P = 3, slots = 7;
    struct Placement {
        int slot;
        bool wholePlanes;
        int planes;
        double dx, dy, angle;
    };
    // Slot 2 appears twice, with different planes and shifts, so the order of the rows matters:
    // the second one must win in both ways of storing. Slot 6 is shifted by 40 on a template 23
    // wide and must end up wholly uncovered, not left untouched.
    const Placement placements[] = {{0, true, 3, 0, 0, 0},  {1, true, 3, 2, -3, 0},      {2, true, 1, -4, 5, 0},
                                    {3, false, 3, 1, 1, 0}, {4, true, 3, 0.5, -1.25, 0}, {5, true, 3, 1, 2, 7},
                                    {2, true, 3, 3, 1, 0},  {6, true, 3, 40, 0, 0},      {9, true, 3, 0, 0, 0}};
    const int saved = CParallel::GetMaxThreads();
    for (const int threads : {1, 7})
        for (const auto& [first, last] : {std::pair{0, 5}, std::pair{5, 10}, std::pair{11, 16}}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, lines " << first << ".." << last);
            std::vector<std::unique_ptr<CZylImage>> frames;
            for (const Placement& p : placements) {
                frames.push_back(zyltest::MakeImage(Manager(p.wholePlanes), W - 2, H + 1, p.planes, 40 + p.slot));
                frames.back()->SetStdCtr(10.0, 9.0);
            }
            // Index 0 collects the slots stored one by one, index 1 those stored together; the
            // bool of the loop below serves as the index.
            std::vector<std::uint32_t> bits[2];
            std::vector<int> flags[2];
            for (const bool together : {false, true}) {
                auto t = Template(Manager(true), W, H, P);
                CImgMedianComposit st(t.get(), 0);
                // A band of 5 gives six lines, the height of each of the three line ranges above.
                ASSERT_EQ(st.AllocateStoreBuffer(t.get(), slots, 5), 1);
                CParallel::SetMaxThreads(threads);
                // Results are joined with a bitwise and, so one refused store turns the total to 0
                // while the loop goes on to the remaining placements. StoreFrames has to report
                // the same 0 for its whole batch.
                int ok = 1;
                if (together) {
                    std::vector<SStoreRequest> requests;
                    for (std::size_t i = 0; i < std::size(placements); ++i) {
                        const Placement& p = placements[i];
                        requests.push_back({p.slot, frames[i].get(), p.dx, p.dy, p.angle, 1});
                    }
                    ok = st.StoreFrames(requests, first, last, CInterp::BICUBIC);
                } else {
                    for (std::size_t i = 0; i < std::size(placements); ++i) {
                        const Placement& p = placements[i];
                        ok &= st.Store(p.slot, frames[i].get(), first, last, p.dx, p.dy, p.angle, 1, 0, nullptr,
                                       CInterp::BICUBIC);
                    }
                }
                CParallel::SetMaxThreads(saved);
                EXPECT_EQ(ok, 0);  // the index beyond the store
                // Every slot is compared, including those whose request came after the refused or
                // repeated one would matter, and only over the 6 * 3 * 23 = 414 elements of the
                // band.
                for (int k = 0; k < slots; ++k) {
                    CLineData* slot = const_cast<CLineData*>(st.GetStoreBuffer(k));
                    const std::size_t n = std::size_t(last - first + 1) * P * W;
                    const auto b = zyltest::Bits(std::vector<float>(slot->Values(), slot->Values() + n));
                    bits[together].insert(bits[together].end(), b.begin(), b.end());
                    flags[together].insert(flags[together].end(), slot->Flags(), slot->Flags() + n);
                }
            }
            EXPECT_EQ(bits[1], bits[0]);
            EXPECT_EQ(flags[1], flags[0]);
        }
}

// Pipeline and interpolator stores agree on coverage and, away from the
// borders, on values, for whole, fractional and rotated placements; the
// kind follows the fractional parts of the shifts and the angle.
TEST(MedianStack, PipelineAndInterpolatorStoresAgree) {
    struct Case {
        double dx, dy, angle;
    };
    // In order: whole shifts, one fractional shift, two fractional shifts, whole shifts with a
    // tiny angle, and fractional shifts with a clear turn. The tiny angle moves the positions
    // hardly at all, yet it must not be treated as a plain translation.
    for (const Case& c :
         {Case{3, -2, 0}, Case{0.5, 4, 0}, Case{-1.25, 0.75, 0}, Case{2, 1, 0.0001}, Case{1.5, -0.5, 6}})
        for (CInterp::Method method : {CInterp::BILINEAR, CInterp::NEAREST, CInterp::BICUBIC}) {
            // Nearest at turned positions rounds float and double positions
            // differently where they straddle a half.
            if (method == CInterp::NEAREST && c.angle != 0) continue;
            std::vector<float> values[2];
            std::vector<int> flags[2];
            for (bool whole : {false, true}) {
                auto m = Manager(whole);
                auto t = Template(m, 30, 24, 1);
                auto f = Smooth(m, 28, 25, 1, 3);
                f->SetStdCtr(13.0, 12.5);
                CImgMedianComposit st(t.get(), 0);
                ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 1, 23), 1);
                ASSERT_EQ(st.Store(0, f.get(), 0, 23, c.dx, c.dy, c.angle, 1, 0, nullptr, method), 1);
                CLineData* slot = const_cast<CLineData*>(st.GetStoreBuffer(0));
                values[whole].assign(slot->Values(), slot->Values() + 24 * 30);
                flags[whole].assign(slot->Flags(), slot->Flags() + 24 * 30);
            }
            // Counts pixels that one path covers and the other does not. The limit at the end is 2
            // * (30 + 24) = 108 of the 720 pixels, about two template outlines.
            int differentFlags = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 30; ++x) {
                    const std::size_t e = std::size_t(y) * 30 + x;
                    differentFlags += flags[0][e] != flags[1][e];
                    // An uncovered pixel must hold 0 in either path, not a leftover or a partly
                    // interpolated value.
                    if (!flags[0][e]) {
                        ASSERT_EQ(values[0][e], 0.0f);
                    }
                    if (!flags[1][e]) {
                        ASSERT_EQ(values[1][e], 0.0f);
                    }
                    // Approximate position in the frame, leaving the angle out. The limits keep at
                    // least four pixels from each edge of the 28 by 25 frame. That leaves room for
                    // the bicubic neighbourhood and for the turn: at 6 degrees a point 10 pixels
                    // from the centre moves by about one pixel.
                    const double fx = x - c.dx, fy = y - c.dy;
                    if (fx < 4 || fx > 23 || fy < 4 || fy > 20) continue;
                    ASSERT_TRUE(flags[0][e] && flags[1][e]) << x << "," << y;
                    ASSERT_NEAR(values[0][e], values[1][e], 1e-4 * std::fabs(values[0][e]))
                        << "shift " << c.dx << "," << c.dy << " angle " << c.angle << " method " << method << " at "
                        << x << "," << y;
                }
            // The two coverage rules may differ only along the frame's edges.
            EXPECT_LE(differentFlags, 2 * (30 + 24)) << c.dx << "," << c.dy << "," << c.angle;
        }
}

// Serial and parallel combining, one thread and many, give the same bytes.
TEST(MedianStack, SerialParallelAndThreadCountsGiveTheSameBytes) {
    for (Op op : {Op::MedianCalc, Op::SigmaCalc}) {
        // Four results per rule: one and seven threads, each with both kinds of template storage.
        // The first, one thread with a blockwise template, is what the other three are compared
        // with.
        std::vector<std::vector<std::uint32_t>> results;
        const int saved = CParallel::GetMaxThreads();
        for (int threads : {1, 7}) {
            CParallel::SetMaxThreads(threads);
            for (bool whole : {false, true}) {
                auto t = Template(Manager(whole), 41, 37, 1);
                // The frames always come from the whole-plane manager, so only the template's
                // storage and the thread count vary. Their seeds are fixed, and each run combines
                // the same data.
                auto frames = Frames(Manager(true), 9, 41, 37, 1);
                std::vector<SNormalizeItem> items(9);
                SNormalizeItem ref;
                for (int k = 0; k < 9; ++k)
                    for (int p = 0; p < 3; ++p) items[k].location[p] = 300 + k, items[k].scale[p] = 180 + 3 * k;
                for (int p = 0; p < 3; ++p) ref.location[p] = 310, ref.scale[p] = 190;
                Stack(*t, frames, op, 1.3, 8, CInterp::BILINEAR, &items, &ref);
                results.push_back(zyltest::Bits(zyltest::Read(*t)));
            }
        }
        CParallel::SetMaxThreads(saved);
        for (std::size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << i;
    }
}

// The store: kept slots, a slot made again for a taller band, refused calls.
TEST(MedianStack, StoreSlotsAndRefusals) {
    auto m = Manager(true);
    auto t = Template(m, 10, 8, 1);
    auto f = zyltest::MakeImage(m, 10, 8, 1, 3);
    CImgMedianComposit st(t.get(), 7);
    ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 2, 3), 1);
    // The pointer is kept to show that a smaller request leaves the slot where it is. It may be
    // used only until the request for a taller band below, which makes slot 0 again.
    const CLineData* first = st.GetStoreBuffer(0);
    EXPECT_EQ(first->GetLength(), 10 * 4);
    ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 1, 2), 1);  // fewer frames: every slot kept
    EXPECT_EQ(st.GetStoreSize(), 2);
    EXPECT_EQ(st.GetStoreBuffer(0), first);
    EXPECT_EQ(st.Store(2, f.get(), 0, 3, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 0);   // no such slot
    EXPECT_EQ(st.Store(-1, f.get(), 0, 3, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 0);  // no such slot
    EXPECT_EQ(st.Store(0, f.get(), 0, 4, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 0);   // taller than the slot
    EXPECT_EQ(st.Store(0, nullptr, 0, 3, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 0);
    // A new slot starts without coverage, and none of the four refused calls may have marked a
    // pixel. A store that checked its arguments only after it began writing would fail here.
    for (int e = 0; e < 40; ++e) ASSERT_EQ(const_cast<CLineData*>(first)->Flags()[e], 0);
    ASSERT_EQ(st.AllocateStoreBuffer(t.get(), 3, 6), 1);  // a taller band: smaller slots made again
    EXPECT_EQ(st.GetStoreSize(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(st.GetStoreBuffer(k)->GetLength(), 10 * 7);
    EXPECT_EQ(st.Store(0, f.get(), 0, 6, 0, 0, 0, 0, 0, nullptr, CInterp::BILINEAR), 1);
    // A template without pixels is left alone.
    CZylImage empty;
    // Calc and MedianCalc are called before any store is allocated and with a line range the image
    // does not have. They must simply return, and allocating for such a template still reports
    // success.
    CImgMedianComposit none(&empty, 0);
    none.Calc(0, 3);
    none.MedianCalc(0, 3);
    EXPECT_EQ(none.AllocateStoreBuffer(&empty, 2, 3), 1);
}

// Frames and template in line blocks far beyond the memory limit: the same
// bytes as the stack in memory.
TEST(MedianStack, StackLargerThanTheMemoryLimitEqualsTheStackInMemory) {
    auto small = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 16, 1);
    std::vector<std::uint32_t> result[2];
    // Run 0 uses the manager with the small limit and run 1 the one in memory. Both build their
    // frames from the same seeds, so any difference in the bytes comes from how the images are
    // held.
    for (int run = 0; run < 2; ++run) {
        auto m = run == 0 ? small : Manager(true);
        // 20 frames of 256 x 200 floats: 4 MB, four times the 1 MB limit.
        auto frames = Frames(m, 20, 256, 200, 1);
        auto t = Template(m, 256, 200, 1);
        Stack(*t, frames, Op::MedianCalc, 0, 16, CInterp::BILINEAR);
        result[run] = zyltest::Bits(zyltest::Read(*t));
    }
    EXPECT_EQ(result[0], result[1]);
}

namespace {

// The rules as their text states them, over one pixel's covered values in
// slot order (already normalised): a stable ascending sort, sums and
// deviations in double. Stable, as the stacker's own small-sample sort is,
// so that +0 and -0 keep their slot order.
float PlainRule(Op op, double k, std::vector<float> v, double sum) {
    // sum is passed in because it is taken in double before each value is rounded to float, while
    // the deviations below use the rounded values. Computing the sum from v here could change the
    // last bits of the mean.
    const std::size_t m = v.size();
    if (m == 0) return 0.0f;
    if (m == 1) return v[0];
    // Two values under the normalised rule are averaged without clipping, whatever k is: 10 and 20
    // give 15.
    if (op == Op::SigmaCalc && m == 2) return (v[0] + v[1]) * 0.5f;
    std::stable_sort(v.begin(), v.end());
    // For an even count the halving is done in float and only then widened to double, so the
    // limits are built around the rounded median.
    const float median = m % 2 ? v[m / 2] : (v[m / 2 - 1] + v[m / 2]) * 0.5f;
    if (op == Op::Calc || op == Op::MedianCalc) return median;
    const double t = median, mean = sum / double(m);
    double dev = 0.0;
    for (float x : v) dev += (double(x) - mean) * (double(x) - mean);
    const double sd = std::sqrt(dev / double(m));
    // Both limits are inclusive. The kept values are added in ascending order, which is part of
    // what fixes the rounding of s.
    double kept = 0, s = 0;
    for (float x : v)
        if (double(x) >= t - k * sd && double(x) <= t + k * sd) kept += 1, s += x;
    // With an even count the median may lie between the values and a small k may keep none. For 1,
    // 1, 5, 5 and k = 0.5 the limits are 2 and 4. Taking the median 3 as the single kept value
    // avoids a division by zero and gives 3 both ways: 3 / 1 and (3 + 3 * 3) / 4.
    if (kept == 0) kept = 1, s = t;
    if (op == Op::SigmaKeep) return float(s / kept);
    return float((s + t * (double(m) - kept)) / double(m));
}

}  // namespace

// Samples full of ties, signed zeros, outliers and partly covered pixels, for
// frame counts that the stacker sorts in groups of pixels and beyond: every
// rule gives exactly the bits of the plainly stated rule.
TEST(MedianStack, TheRulesGiveTheBitsOfThePlainRule) {
    const Op ops[] = {Op::Calc, Op::MedianCalc, Op::Sigma, Op::SigmaKeep, Op::SigmaCalc};
    const double k = 1.1;
    for (int count : {3, 4, 7, 20, 33, 70})
        for (int planes : {1, 3})
            for (Op op : ops) {
                // Mono stacks are held as whole planes and colour stacks blockwise, so the two
                // plane counts also cover the two ways of storing.
                auto m = Manager(planes == 1);
                const int w = 29, h = 5;
                // The start value is never 0 for these counts. That matters, because a xorshift
                // generator started at 0 would return 0 for ever.
                std::uint32_t seed = 977u * count + planes;
                const auto next = [&seed] { return seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5; };
                std::vector<Frame> frames;
                for (int j = 0; j < count; ++j) {
                    Frame f;
                    f.image = zyltest::MakeImage(m, w, h, planes, 1 + j);
                    std::vector<float> v(std::size_t(w) * h * planes);
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        const std::uint32_t r = next() % 64;
                        // Few levels (ties) and outliers everywhere; zeros of
                        // both signs in columns 16 to 23 only, where they
                        // come in slot order of a stable sort.
                        const bool zeros = int(i % w) >= 16 && int(i % w) < 24 && count <= 48;
                        // Ordinary values are the seven levels from 1 to 2.5 in steps of 0.25, all
                        // exact in float, so that ties are true ties. Outliers run from 900 to
                        // 904. In the zero columns an odd r below 8 gives -0 and an even one +0.
                        v[i] = zeros && r < 8 ? (r % 2 ? -0.0f : 0.0f) : r < 5 ? 900.0f + r : float(r % 7) * 0.25f + 1;
                    }
                    zyltest::Write(*f.image, v);
                    f.dx = j == 1 ? 1 : 0;   // column 0 lacks one frame
                    f.dy = j == 2 ? -1 : 0;  // the last line lacks another
                    frames.push_back(std::move(f));
                }
                std::vector<SNormalizeItem> items(static_cast<std::size_t>(count));
                SNormalizeItem ref;
                for (int j = 0; j < count; ++j)
                    for (int p = 0; p < 3; ++p)
                        // Every normalisation case: affine, off (negative
                        // scale), unchanged (zero scale).
                        items[j].location[p] = 0.5 + 0.01 * j, items[j].scale[p] = j % 5 == 3   ? -1
                                                                                   : j % 5 == 4 ? 0
                                                                                                : 1 + 0.1 * j;
                for (int p = 0; p < 3; ++p) ref.location[p] = 0.75, ref.scale[p] = 1.3;
                auto t = Template(m, w, h, planes);
                const bool normalised = op == Op::SigmaCalc;
                // The band is the template height less one, so all five lines are combined in a
                // single pass.
                Stack(*t, frames, op, k, h - 1, CInterp::BILINEAR, normalised ? &items : nullptr, &ref);
                const auto got = zyltest::Read(*t);
                for (int y = 0; y < h; ++y)
                    for (int p = 0; p < planes; ++p)
                        for (int x = 0; x < w; ++x) {
                            // The sample is gathered in slot order, because the stable sort in
                            // PlainRule keeps that order between +0 and -0.
                            std::vector<float> sample;
                            double sum = 0;
                            for (int j = 0; j < count; ++j) {
                                const int fx = x - frames[j].dx, fy = y - frames[j].dy;
                                const CZylImage& f = *frames[j].image;
                                // A frame that does not reach this pixel is left out altogether.
                                // It adds neither a value nor a term of the sum, so the count m
                                // varies from pixel to pixel.
                                if (fx < 0 || fy < 0 || fx >= f.GetWidth() || fy >= f.GetHeight()) continue;
                                const float v = f.GetPixelGrayRaw(fx, fy, p);
                                double dv = v;
                                const double Lk = items[j].location[p], Sk = items[j].scale[p];
                                // The ratio of the scales is formed first and then multiplied;
                                // another order could round differently and break the comparison
                                // of bits. For frame 0 a value of 1 becomes (1 - 0.5) * (1.3 / 1)
                                // + 0.75 = 1.4. Scales of 0 or less leave the value alone.
                                if (normalised && Sk > 0) dv = (double(v) - Lk) * (ref.scale[p] / Sk) + ref.location[p];
                                sample.push_back(float(dv));
                                sum += dv;
                            }
                            const float want = PlainRule(op, k, sample, sum);
                            // Images are read back plane by plane, unlike the slots, which
                            // alternate planes line by line. For plane 1, y = 2, x = 3 the index
                            // is (1 * 5 + 2) * 29 + 3 = 206.
                            const float have = got[(std::size_t(p) * h + y) * w + x];
                            ASSERT_EQ(zyltest::Bits({have}), zyltest::Bits({want}))
                                << "rule " << int(op) << ", " << count << " frames, " << planes << " planes at " << x
                                << "," << y << "," << p << ": " << have << " against " << want;
                        }
            }
}
