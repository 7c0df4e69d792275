// Selections, masks and the blending of processed results with their
// sources, against a numpy float32 model (blend_oracle.py).
#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZylTestSupport.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/WindowMessage.h"
#include "qorfts/Fits.h"
#include "qorreg/Registry.h"
#include "qorsys/System.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// Used as the interpreter that BlendOracle::Run starts, unless the build defines another one.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using namespace lumivex;
using Policy = CVmManager::AllocationPolicy;
using zyltest::MakeManager;
using zyltest::Read;
using zyltest::Write;

// Opens the per-line blends to the tests.
class BlendImage : public CZylImage {
public:
    using CZylImage::ApplyMask_Do0;
    using CZylImage::ApplyMask_Do0_x;
    using CZylImage::CZylImage;
};

// The seed alone decides the pixels for a given size and range, and tests that need two equal
// images rely on this by passing the same seed twice. Each plane gets the display range 0 to 1000,
// whatever lo and hi are.
std::unique_ptr<BlendImage> MakeBlendImage(const std::shared_ptr<CVmManager>& m, int w, int h, int planes,
                                           std::uint32_t seed, float lo = -50.f, float hi = 1000.f) {
    auto image = std::make_unique<BlendImage>(m, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    Write(*image, zyltest::RandomPlane(std::size_t(w) * h * planes, seed, lo, hi));
    for (int p = 0; p < planes; ++p) image->SetLevel(p, 0.0, 1000.0);
    return image;
}

// A mask with values below, inside and above its window.
std::shared_ptr<BlendImage> MakeMask(const std::shared_ptr<CVmManager>& m, int w, int h, double m0, double m1,
                                     std::uint32_t seed) {
    // The pixels reach 20 past the window on both sides, so weights are clamped at 0 and at 1 as
    // well as taken from between. For a window of 10 to 90 the values are drawn from -10 to 110.
    auto mask = std::shared_ptr<BlendImage>(MakeBlendImage(m, w, h, 1, seed, float(m0 - 20), float(m1 + 20)));
    mask->SetLevel(0, m0, m1);
    return mask;
}

// Passing the bits instead of decimal text gives the model exactly the same float: 1.0f becomes
// "3f800000". Leading zeros are dropped, and at most eight digits and the terminator have to fit
// in the buffer.
std::string Hex(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", std::bit_cast<std::uint32_t>(v));
    return text;
}

// The text must hold no spaces, because Add separates the fields of a case with them. CRect{5, 3,
// 30, 19} becomes "5,3,30,19".
std::string RectText(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Collects cases and has the Python model compute them in one child process. The order is fixed:
// every Add comes before Run, which writes the case list and starts the child, and Expected can
// only be read after Run has returned true.
class BlendOracle {
public:
    BlendOracle() : folder_(test::MakeTempDir("blend-oracle")) {}

    // Writes raw floats in the machine's byte order under a name taken from a counter, so no two
    // files of one oracle collide. The stream is a temporary and closes at the end of the
    // statement, which puts the data on disk before the child starts.
    std::string AddFile(const std::vector<float>& v) {
        const std::string name = "f" + std::to_string(files_++) + ".f32";
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
        return name;
    }
    // Stores the current pixels of p, so it has to be called before ApplyMask overwrites them. The
    // returned id is the first field of the case line and also names the model's output file.
    int Add(const CZylImage& p, const CZylImage& s, const CZylImage* mask, const CRect& rect, const char* kind,
            const CRect& selRect, bool selReverse, bool maskReverse) {
        const int id = next_++;
        // The window limits are narrowed from double to float before the model sees them. This
        // makes a window such as 1e9 to 1e9 + 1 empty, since both limits round to the same float.
        const float m0 = mask ? float(mask->GetLevelMin(0)) : 0.f;
        const float m1 = mask ? float(mask->GetLevelMax(0)) : 0.f;
        // One case is one line of fifteen fields, split by spaces, and "-" stands for a case
        // without a mask. A change of order or count here has to be matched in blend_oracle.py.
        cases_ += std::to_string(id) + " " + std::to_string(p.GetWidth()) + " " + std::to_string(p.GetHeight()) + " " +
                  std::to_string(p.GetPlanes()) + " " + std::to_string(s.GetPlanes()) + " " + AddFile(Read(p)) + " " +
                  AddFile(Read(s)) + " " + (mask ? AddFile(Read(*mask)) : "-") + " " + Hex(m0) + " " + Hex(m1) + " " +
                  RectText(rect) + " " + kind + " " + RectText(selRect) + " " + (selReverse ? "1" : "0") + " " +
                  (maskReverse ? "1" : "0") + "\n";
        return id;
    }
    // Starts the model once for all the collected cases. On a non-zero exit code the error text
    // names the folder with the inputs, and no result may be read.
    bool Run(std::string* error) {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const test::ChildResult r = test::RunChild({LUMIVEX_PYTHON, LUMIVEX_BLEND_ORACLE, folder_.string()});
        if (r.exit_code != 0) {
            *error = "blend_oracle.py failed in " + folder_.string();
            return false;
        }
        return true;
    }
    // The caller gives the number of floats, which is that of the processed image over all its
    // planes. The vector starts as zeros, so whatever a short or absent output file does not
    // supply stays 0 and meets the comparison as such.
    std::vector<float> Expected(int id, std::size_t n) const {
        std::vector<float> v(n);
        std::ifstream(folder_ / (std::to_string(id) + ".out"), std::ios::binary)
            .read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(float)));
        return v;
    }

private:
    std::filesystem::path folder_;
    std::string cases_;
    int files_ = 0;
    int next_ = 0;
};

// The kernel divides by the mask's range where the line paths multiply by
// its reciprocal, so the weights may differ by one unit in the last place;
// the blends then agree within one unit at the scale of their operands
// (all below 1024 here), or within one unit of the result.
constexpr float kOperandUlp = 1024.0f / 8388608.0f;

// Distance in units in the last place (same-sign finite floats).
std::int64_t Ulps(float a, float b) {
    // Equal values end here, which also covers +0 and -0, whose bits differ.
    if (a == b) return 0;
    // Maps the bits to integers that rise with the float's value. Negative floats have descending
    // bit patterns, so they are mirrored: -0 gives 0 and the next float below it gives -1.
    // Neighbours then differ by 1, and the 64-bit result keeps the difference of two distant keys
    // from overflowing.
    auto key = [](float f) {
        const std::int32_t i = std::bit_cast<std::int32_t>(f);
        return i < 0 ? std::int64_t(std::int32_t(0x80000000u) - i) : std::int64_t(i);
    };
    return std::llabs(key(a) - key(b));
}

// Counts the mask notifications the main window receives.
class MainWindow : public msg::MessageTarget {
public:
    // The object is the thread's main window for as long as it lives, and the destructor clears
    // that setting again. It must outlive the masks whose messages are to be counted, so tests
    // declare it before them.
    MainWindow() { img::SetThreadMainWindow(handle()); }
    ~MainWindow() override { img::SetThreadMainWindow({}); }
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) override {
        // Only a mask change with exactly these two parameters counts, so a notification sent with
        // other values shows up as a missing one.
        if (message == WM_MASK_CHANGED && w == 1 && l == 0) ++count;
        return 0;
    }
    int count = 0;
};

// A second run of these tests with the SIMD setting given in
// LUMIVEX_TEST_SIMD (0: the serial line blend); the setting is read once,
// before the first test.
class SimdSetting : public ::testing::Environment {
public:
    void SetUp() override {
        // Without the variable nothing is written, and the ordinary run keeps whatever setting it
        // finds.
        if (const char* v = std::getenv("LUMIVEX_TEST_SIMD"))
            (void)CRegistry::Write("General", "SIMD", std::atoi(v), CRegistry::TYPE_INT);
    }
};
// Registration happens while the namespace's constants are initialised, hence before main runs the
// tests. GoogleTest owns the environment from then on, so nothing here may delete it.
const auto* const kSimdSetting = ::testing::AddGlobalTestEnvironment(new SimdSetting);

TEST(ApplyMask, RunsUnderTheGivenSimdSetting) {
    const char* v = std::getenv("LUMIVEX_TEST_SIMD");
    if (!v) GTEST_SKIP() << "only in the run with LUMIVEX_TEST_SIMD";
    // Proves that the value written in SetUp arrived before the setting was first read. Otherwise
    // the second run would repeat the first one's path without anyone noticing.
    EXPECT_EQ(unsigned(System::SIMD()), unsigned(std::atoi(v)));
}

TEST(ImageSelection, SpansOfBoxesAndEllipses) {
    CImageSelection s;
    s.SetHeight(10);
    EXPECT_EQ(s.IsNoSelection(), 1);  // whole-line spans, yet no selection
    EXPECT_EQ(s.GetBool(3, 99), 1);
    EXPECT_EQ(s.GetBool(11, 0), 0);  // beyond the table
    EXPECT_EQ(s.SetBox({10, 5, 20, 8}), 1);
    EXPECT_EQ(s.IsNoSelection(), 0);
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(s.GetBool(y, x), y >= 5 && y <= 7 && x >= 10 && x <= 20) << x << "," << y;
    EXPECT_FLOAT_EQ(s.GetAlpha(6, 20), 1.0f);
    EXPECT_EQ(s.SetBox({0, 9, 5, 14}), 0);  // lines 11..13 lie outside
    EXPECT_EQ(s.GetBool(10, 3), 1);

    CImageSelection e;
    e.SetHeight(10);
    e.SetEllipse({2, 4, 12, 5});  // one line high: cy = 4, t = 0
    EXPECT_EQ(e.GetBool(4, 2), 1);
    EXPECT_EQ(e.GetBool(4, 12), 1);
    EXPECT_EQ(e.GetBool(4, 13), 0);
    e.SetEllipse({0, 0, 8, 4});  // cy = 2: line 0 has t = -1, the centre pixel only
    EXPECT_EQ(e.GetBool(0, 4), 1);
    EXPECT_EQ(e.GetBool(0, 3), 0);
    // Dropping the selection keeps its kind and rectangle, so the last ellipse can still be read
    // back afterwards.
    e.SetNoSelection();
    EXPECT_EQ(e.IsNoSelection(), 1);
    EXPECT_EQ(std::get<0>(e.GetSelection()), SelectionType::ELLIPSE);
    EXPECT_EQ(std::get<1>(e.GetSelection()), (CRect{0, 0, 8, 4}));

    CImageSelection empty;
    empty.SetHeight(4);
    // A box without area is a selection that covers nothing. That is the opposite of no selection,
    // where every pixel counts as selected.
    empty.SetBox({3, 3, 3, 3});
    EXPECT_EQ(empty.IsNoSelection(), 0);
    for (int y = 0; y <= 4; ++y) EXPECT_EQ(empty.GetBool(y, 3), 0);
}

TEST(ImageMask, KindsCopiesAndNotifications) {
    // Declared first and so destroyed last: the masks below still find their main window when
    // their destructors notify it.
    MainWindow main;
    auto m = MakeManager(Policy::WholeImage);
    auto maskImage = MakeMask(m, 8, 6, 0, 1, 1);
    {
        CImageMask mask;
        mask.SetMask(nullptr, maskImage);
        EXPECT_EQ(main.count, 1);
        EXPECT_TRUE(mask.HaveWindowMask());
        EXPECT_TRUE(mask.HaveMask());
        CImageMask copy;
        // The assignment itself sends no message. The count goes from 1 to 2 only with the
        // SetReverse call that follows.
        copy = mask;
        EXPECT_EQ(copy.GetZylImage(), maskImage);  // a window mask is shared
        mask.SetReverse(1);
        EXPECT_EQ(main.count, 2);
        CImageMask moved(std::move(mask));
        EXPECT_EQ(moved.GetReverse(), 1);
        EXPECT_FALSE(mask.GetZylImage());
        // Starts the count afresh so that only the destructors at the end of the block are
        // measured. Three masks die there, but the moved-from one has no image left and stays
        // silent.
        main.count = 0;
    }
    EXPECT_EQ(main.count, 2);  // the copy and the moved mask delete theirs

    auto image = MakeBlendImage(m, 20, 16, 1, 2);
    CImageSelection selection;
    selection.SetHeight(16);
    selection.SetBox({4, 4, 14, 12});
    CImageMask mask;
    main.count = 0;
    // A selection mask is internal to the blend: it does not count as a mask for HaveMask, and
    // neither making nor deleting it notifies the main window.
    ASSERT_EQ(mask.MakeSelectionMask(image.get(), &selection, 1.5), 1);
    EXPECT_TRUE(mask.HaveSelectionMask());
    EXPECT_FALSE(mask.HaveMask());
    EXPECT_EQ(mask.GetBlurSize(), 1.5);
    EXPECT_EQ(main.count, 0);
    CImageMask copy;
    copy = mask;
    EXPECT_NE(copy.GetZylImage(), mask.GetZylImage());                 // a deep copy
    ASSERT_EQ(mask.MakeSelectionMask(image.get(), &selection, 0), 1);  // the stored radius
    EXPECT_EQ(mask.GetBlurSize(), 1.5);
    // (9, 8) is the centre of the box {4, 4, 14, 12}, while (19, 0) lies 5 columns and 4 lines
    // beyond its edges. The limits are loose because the blur softens the transition.
    const float inside = mask.GetZylImage()->GetPixelGrayRaw(9, 8, 0);
    const float outside = mask.GetZylImage()->GetPixelGrayRaw(19, 0, 0);
    EXPECT_GT(inside, 0.5f);
    EXPECT_LT(outside, 0.05f);
    mask.DeleteMask();
    // A blur size of -1 means that none is stored, which differs from passing 0, the request to
    // reuse the stored one.
    EXPECT_EQ(mask.GetBlurSize(), -1.0);
    EXPECT_EQ(main.count, 0);
}

// Every selection kind, reverse flag, mask kind and rectangle on the
// per-line and the whole-plane stores, with one- and three-plane sources.
TEST(ApplyMask, AgreesWithTheModelOnEveryPath) {
    struct Row {
        const char* kind;
        bool selReverse;
        int maskKind;  // 0 none, 1 window mask, 2 window mask with an empty float window
        bool maskReverse;
        bool partial;
    };
    std::vector<Row> rows;
    for (const char* kind : {"none", "box", "ellipse"})
        for (bool selReverse : {false, true})
            for (int maskKind : {0, 1, 2})
                for (bool maskReverse : {false, true})
                    for (bool partial : {false, true}) {
                        // With neither selection nor mask there is nothing to blend, and a
                        // reversed "none" is left out too. With the next condition this leaves 8
                        // rows for "none" and 20 each for box and ellipse: 48 rows, or 288 cases
                        // over three policies and two source plane counts.
                        if (std::string(kind) == "none" && (selReverse || maskKind == 0)) continue;
                        if (maskKind == 0 && maskReverse) continue;
                        rows.push_back({kind, selReverse, maskKind, maskReverse, partial});
                    }
    // A width of 37 is no multiple of 4 or 8, so loops that take pixels in such groups must also
    // handle a rest at the end of each line.
    const int w = 37, h = 23;
    const CRect selRect{5, 3, 30, 19};
    const CRect partRect{3, 2, 33, 21};
    BlendOracle oracle;
    // Keeps copies of the pixels, because the images are gone by the time the model has run and
    // the comparison starts.
    struct Run {
        std::vector<float> before, after;
        CRect rect;
        int id;
        std::string what;
        std::size_t n;
    };
    std::vector<Run> runs;
    std::uint32_t seed = 10;
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage}) {
        auto m = MakeManager(policy, 1, 4);
        for (int srcPlanes : {1, 3}) {
            for (const Row& row : rows) {
                auto p = MakeBlendImage(m, w, h, 3, seed++);
                auto s = MakeBlendImage(m, w, h, srcPlanes, seed++);
                std::shared_ptr<BlendImage> maskImage;
                if (row.maskKind == 1) maskImage = MakeMask(m, w, h, 10, 90, seed++);
                // Distinct in double, one value as floats: the window is empty.
                if (row.maskKind == 2) maskImage = MakeMask(m, w, h, 1e9, 1e9 + 1, seed++);
                // For "none" the selection stays as constructed, without even a height, and
                // ApplyMask has to accept that.
                CImageSelection selection;
                const std::string kind = row.kind;
                if (kind != "none") {
                    selection.SetHeight(h);
                    if (kind == "box")
                        selection.SetBox(selRect);
                    else
                        selection.SetEllipse(selRect);
                }
                selection.SetReverse(row.selReverse);
                CImageMask mask;
                if (maskImage) {
                    mask.SetMask(nullptr, maskImage);
                    mask.SetReverse(row.maskReverse);
                }
                const CRect rect = row.partial ? partRect : CRect{0, 0, w, h};
                Run run;
                run.rect = rect;
                run.before = Read(*p);
                // Has to precede ApplyMask: p is both the processed input of the blend and the
                // place of its result.
                run.id = oracle.Add(*p, *s, maskImage.get(), rect, row.kind, selRect, row.selReverse, row.maskReverse);
                EXPECT_EQ(p->ApplyMask(row.partial ? &partRect : nullptr, &selection, s.get(), &mask, 0, 0), 1);
                run.after = Read(*p);
                run.n = run.after.size();
                run.what = "policy " + std::to_string(int(policy)) + " source planes " + std::to_string(srcPlanes) +
                           " " + kind + " rev " + std::to_string(row.selReverse) + " mask " +
                           std::to_string(row.maskKind) + " rev " + std::to_string(row.maskReverse) + " partial " +
                           std::to_string(row.partial);
                runs.push_back(std::move(run));
            }
        }
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Run& run : runs) {
        const auto expected = oracle.Expected(run.id, run.n);
        int bad = 0;
        for (std::size_t i = 0; i < run.n; ++i) {
            // The pixels are stored plane after plane, so the remainder by h drops the plane
            // number. Index 900 gives x = 900 % 37 = 12 and y = 24 % 23 = 1, in the second plane.
            const int x = int(i % w), y = int((i / w) % h);
            const bool in = x >= run.rect.left && x < run.rect.right && y >= run.rect.top && y < run.rect.bottom;
            if (!in) {
                // Outside the rectangle the bits themselves must be unchanged, so even a 0 that
                // turned into -0 would count.
                if (std::bit_cast<std::uint32_t>(run.after[i]) != std::bit_cast<std::uint32_t>(run.before[i])) ++bad;
            } else if (Ulps(run.after[i], expected[i]) > 1 && std::fabs(run.after[i] - expected[i]) > kOperandUlp) {
                // Prints no more than the first three differences of a run, while the count goes
                // on and appears in the final check.
                if (bad < 3)
                    ADD_FAILURE() << run.what << " at " << i << ": " << run.after[i] << " vs " << expected[i]
                                  << " (was " << run.before[i] << ")";
                ++bad;
            }
        }
        EXPECT_EQ(bad, 0) << run.what;
    }
}

TEST(ApplyMask, PerLineBlendsAgreeWithinOneUlp) {
    auto m = MakeManager(Policy::FixedSize, 1, 4);
    const int w = 45, h = 9;
    auto s = MakeBlendImage(m, w, h, 3, 1);
    auto mask = MakeMask(m, w, h, -5, 70, 2);
    for (int reverse : {0, 1}) {
        auto a = MakeBlendImage(m, w, h, 3, 3);
        // The same seed as for a, so both variants start from identical pixels and any difference
        // comes from the blend.
        auto b = MakeBlendImage(m, w, h, 3, 3);
        const auto before = Read(*a);
        a->ApplyMask_Do0(s.get(), mask.get(), 3, 42, 1, 8, reverse);
        b->ApplyMask_Do0_x(s.get(), mask.get(), 3, 42, 1, 8, reverse);
        const auto ra = Read(*a), rb = Read(*b);
        int changed = 0;
        for (std::size_t i = 0; i < ra.size(); ++i) {
            EXPECT_LE(Ulps(ra[i], rb[i]), 1) << i;
            changed += ra[i] != before[i];
        }
        // Two blends that both did nothing would agree perfectly, so at least one pixel must have
        // changed.
        EXPECT_GT(changed, 0);
    }
}

TEST(ApplyMask, RefusesWhatItCannotReadAndKeepsTheHistory) {
    auto m = MakeManager(Policy::WholeImage);
    auto p = MakeBlendImage(m, 12, 8, 1, 1);
    auto s = MakeBlendImage(m, 12, 8, 1, 2);
    auto small = MakeBlendImage(m, 11, 8, 1, 3);
    CImageSelection none;
    CImageMask mask;
    mask.SetMask(nullptr, MakeMask(m, 12, 7, 0, 100, 4));
    const auto before = Read(*p);
    EXPECT_EQ(p->ApplyMask(nullptr, &none, nullptr, &mask, 0, 0), 0);
    EXPECT_EQ(p->ApplyMask(nullptr, &none, s.get(), &mask, 0, 0), 0);  // mask of another size
    CImageMask fits;
    fits.SetMask(nullptr, MakeMask(m, 12, 8, 0, 100, 5));
    EXPECT_EQ(p->ApplyMask(nullptr, &none, small.get(), &fits, 0, 0), 0);  // source too small
    EXPECT_EQ(p->ApplyMask(nullptr, &none, s.get(), nullptr, 0, 0), 1);    // nothing to do
    CImageSelection box;
    box.SetHeight(8);
    box.SetBox({1, 1, 4, 4});
    // The 1 turns the selection off for this call. As there is no mask either, the call succeeds
    // without touching a pixel.
    EXPECT_EQ(p->ApplyMask(nullptr, &box, s.get(), nullptr, 1, 0), 1);  // selection switched off
    // One comparison covers all five calls above, whether they refused or had nothing to do.
    EXPECT_EQ(Read(*p), before);

    // The whole-image kernel blend swaps images, yet the head stays.
    ImageParameters params;
    // Committing the scope gives the image a history node, without which the check for an
    // unchanged head would be empty.
    auto scope = p->InplaceProcessingScope("step", params);
    scope.commit();
    const auto head = p->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(p->ApplyMask(nullptr, &none, s.get(), &fits, 0, 0), 1);
    EXPECT_NE(Read(*p), before);
    EXPECT_EQ(p->HistoryNode(), head);
}

TEST(ApplyMask, SelectionMasksBlendTheWholeImage) {
    auto m = MakeManager(Policy::WholeImage);
    auto p = MakeBlendImage(m, 30, 20, 3, 1);
    auto s = MakeBlendImage(m, 30, 20, 1, 2);
    const auto before = Read(*p);
    const CRect box{10, 5, 20, 15};
    EXPECT_TRUE(p->ApplyMaskSelection(s.get(), nullptr, false, SelectionType::BOX, box, false, 5.0));
    const auto after = Read(*p);
    // A pixel outside the box rectangle moved toward the source.
    const std::size_t corner = 0;
    EXPECT_NE(after[corner], before[corner]);
    // The blurred mask need not reach exactly 0 at the corner, so a tenth of the original gap is
    // allowed. With 500 before and a source of 100, anything from 60 to 140 passes.
    EXPECT_NEAR(after[corner], s->GetPixelGrayRaw(0, 0, 0),
                std::fabs(before[corner] - s->GetPixelGrayRaw(0, 0, 0)) * 0.1);
    // Every plane of a colour result is restored from the one source plane.
    EXPECT_NEAR(p->GetPixelGrayRaw(0, 0, 2), s->GetPixelGrayRaw(0, 0, 0), 50.0);

    auto q = MakeBlendImage(m, 30, 20, 1, 3);
    const auto qBefore = Read(*q);
    // With neither a mask nor a selection the call still reports success and leaves the image
    // alone.
    EXPECT_TRUE(q->ApplyMaskSelection(s.get(), nullptr, false, SelectionType::NONE, box, false, 0.0));
    EXPECT_EQ(Read(*q), qBefore);
}

TEST(ApplyMask, TwoImageFormWritesOnlyTheRectangle) {
    for (Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
        auto m = MakeManager(policy, 1, 4);
        auto d = MakeBlendImage(m, 20, 10, 2, 1);
        auto a = MakeBlendImage(m, 20, 10, 2, 2);
        auto b = MakeBlendImage(m, 20, 10, 1, 3);
        auto mask = MakeMask(m, 20, 10, 0, 100, 4);
        const auto dBefore = Read(*d), aBefore = Read(*a), bBefore = Read(*b);
        CRect rect{4, 2, 15, 8};
        // The second pass writes over the result of the first without a reset. That works because
        // the blend depends only on a, b and the mask, and the pixels outside the rectangle still
        // hold their first values.
        for (int reverse : {0, 1}) {
            EXPECT_EQ(d->ApplyMask(a.get(), b.get(), mask.get(), reverse, &rect), 1);
            for (int p = 0; p < 2; ++p)
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 20; ++x) {
                        const std::size_t i = (std::size_t(p) * 10 + y) * 20 + x;
                        if (x < 4 || x >= 15 || y < 2 || y >= 8) {
                            EXPECT_EQ(d->GetPixelGrayRaw(x, y, p), dBefore[i]);
                            continue;
                        }
                        const float fa = a->GetPixelGrayRaw(x, y, p), fb = b->GetPixelGrayRaw(x, y, 0);
                        // The weight moves the result from lo to hi, and reversing swaps the two.
                        // With fa = 200, fb = 100 and a mask value of 25 the weight is 0.25, which
                        // gives 125, or 175 when reversed.
                        const float hi = reverse ? fb : fa, lo = reverse ? fa : fb;
                        // Dividing by 100 is enough because the mask's window is 0 to 100. Its
                        // pixels run from -20 to 120, hence the clamp on both sides.
                        const float wgt = std::min(std::max(mask->GetPixelGrayRaw(x, y, 0) / 100.f, 0.f), 1.f);
                        EXPECT_NEAR(d->GetPixelGrayRaw(x, y, p), lo + wgt * (hi - lo), 1e-3f) << x << "," << y;
                    }
        }
        EXPECT_EQ(Read(*a), aBefore);
        EXPECT_EQ(Read(*b), bBefore);
    }
}

}  // namespace

namespace lumivex {

// The manager is a single shared instance. The test below resets it at its start and its end, so
// that its "open" operation does not carry over into other tests.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};

}  // namespace lumivex

namespace {

// File masks through "open": a file of the image's size and one plane
// becomes the mask; another size or a colour file shows its message and
// leaves no mask; a file that does not open says nothing.
TEST(ImageMask, FileMasksThroughOpen) {
    auto m = MakeManager(Policy::WholeImage);
    ImageProcSpecificationManagerTestAccess::Reset();
    ImageProcSpecificationManager::SetVmManager(m);
    ImageProcSpecificationManager::Instance().add_open_image(
        "open", ImageProcParameterSet(),
        [m](CZylImage* d, const std::filesystem::path& path, const ImageParameters&, ImageProcExecuteContext*) {
            // CFits::Read returns 0 on success, and any other value is reported as a failed
            // operation, the way a missing file reaches the mask code.
            return CFits::Read(m, d, path, 0, 0, nullptr, CFits::Method::AUTO, 0) == 0
                       ? ImageProcExecResult::Success
                       : ImageProcExecResult::UnexpectedImage;
        });
    std::vector<std::pair<std::string, int>> messages;
    int cursor = 0;
    UiNotifier::SetMessageHook([&](const std::string& text, int icon) { messages.emplace_back(text, icon); });
    // Counts +1 for each wait cursor shown and -1 for each one ended, so a path that returns early
    // without restoring it leaves a positive total.
    UiNotifier::SetCursorHook([&](bool waiting) { cursor += waiting ? 1 : -1; });
    const auto folder = test::MakeTempDir("file-masks");
    auto write = [&](int w, int h, int planes, const char* name) {
        auto image = MakeBlendImage(m, w, h, planes, 3);
        const auto path = folder / name;
        EXPECT_EQ(CFits::Write(image.get(), path, 0), 0);
        return path.string();
    };
    const std::string good = write(12, 8, 1, "good.fits");
    const std::string wide = write(13, 8, 1, "wide.fits");
    const std::string colour = write(12, 8, 3, "colour.fits");
    auto image = MakeBlendImage(m, 12, 8, 3, 4);
    {
        MainWindow main;
        CImageMask mask;
        // The return value is 0 for the good file and for the failing ones alike, so the tests
        // tell them apart by the mask's image and the messages.
        EXPECT_EQ(mask.SetMask(image.get(), good), 0);
        EXPECT_TRUE(mask.HaveFileMask());
        EXPECT_EQ(mask.GetMaskFile(), good);
        EXPECT_EQ(main.count, 1);
        EXPECT_EQ(mask.SetMask(image.get(), wide), 0);  // the file mask before goes, with its notification
        EXPECT_FALSE(mask.GetZylImage());
        EXPECT_EQ(main.count, 2);
        // This file has the right size, so it gets as far as the check for a single plane and
        // brings up the second message.
        EXPECT_EQ(mask.SetMask(image.get(), colour), 0);
        EXPECT_FALSE(mask.GetZylImage());
        EXPECT_EQ(mask.SetMask(image.get(), (folder / "missing.fits").string()), 0);
        EXPECT_FALSE(mask.GetZylImage());
    }
    // Two messages for three failures: the missing file adds none. The check must stop the test,
    // since the entries are indexed next.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (std::pair<std::string, int>("マスク画像のサイズが画像サイズに一致しません。", 64)));
    EXPECT_EQ(messages[1], (std::pair<std::string, int>("マスク画像はモノクロでなければなりません。", 64)));
    EXPECT_EQ(cursor, 0);  // every wait cursor ended
    // Both hooks refer to local variables of this test, so they have to be removed before it ends.
    UiNotifier::SetMessageHook({});
    UiNotifier::SetCursorHook({});
    ImageProcSpecificationManagerTestAccess::Reset();
    ImageProcSpecificationManager::SetVmManager(nullptr);
}

}  // namespace
