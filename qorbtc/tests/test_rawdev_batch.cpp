// The batch engine over FITS frames written by astropy: masters, calibrated
// lights and the stack against a numpy model, the full development against
// the same development call made by hand, fitsverify on every file written,
// the temporary files gone with their lines, the log of one run line by
// line, and the failures that must not read as success.
#include "qorbtc/ImgRawDev.h"

#include "LogTestSupport.h"
#include "qorbtc/ImgRawDevComposit.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

namespace fs = std::filesystem;

namespace {

using lumivex::test::Errors;
using lumivex::test::Has;
using lumivex::test::Texts;

using Ptr = std::shared_ptr<CZylImage>;

// Frames of one batch and the model of what the engine makes of them. The
// "make" step writes RGGB lights (with BAYERPAT, DATE-OBS and EXPTIME; the
// last one without observation time and a known modification time), darks,
// flats and flat darks; "check" compares the given files with the model and
// runs fitsverify on each.
const char* kBatch = R"PY(
import sys, os, subprocess, numpy as np
from astropy.io import fits
mode, d = sys.argv[1], sys.argv[2]
nl, nd, nf, nfd = (int(v) for v in sys.argv[3:7])
W, H = 40, 30
rng = np.random.default_rng(5)
lights = [rng.uniform(900, 3000, (H, W)) for _ in range(nl)]
darks = [rng.uniform(90, 130, (H, W)) for _ in range(nd)]
flats = [rng.uniform(9000, 11000, (H, W)) for _ in range(nf)]
fdarks = [rng.uniform(40, 60, (H, W)) for _ in range(nfd)]
def f32(a): return np.asarray(a, np.float32)
def put(name, data, bayer=False, when=None):
    h = fits.Header()
    if bayer: h['BAYERPAT'] = 'RGGB'
    if when: h['DATE-OBS'] = when; h['EXPTIME'] = 30.0
    fits.PrimaryHDU(f32(data), h).writeto(os.path.join(d, name), overwrite=True)
if mode == 'make':
    for i, a in enumerate(lights):
        put('light%d.fts' % i, a, True, None if i == nl - 1 else '2024-03-01T20:%02d:00' % i)
    os.utime(os.path.join(d, 'light%d.fts' % (nl - 1)), (1709294400, 1709294400))  # 2024-03-01 12:00 UTC
    for i, a in enumerate(darks): put('dark%d.fts' % i, a)
    for i, a in enumerate(flats): put('flat%d.fts' % i, a)
    for i, a in enumerate(fdarks): put('fdark%d.fts' % i, a)
    sys.exit(0)
L = [f32(a).astype(np.float64) for a in lights]
md = np.median([f32(a) for a in darks], axis=0) if nd else 0
mfd = np.median([f32(a) for a in fdarks], axis=0) if nfd else 0
mf = np.mean([f32(a) - mfd for a in flats], axis=0)
mean = float(np.float32(mf.mean()))
cal = [(l - md) * mean / mf for l in L]
expect = {'light': cal, 'stack': [np.mean(cal, axis=0)], 'flat': [mf], 'dark': [md]}
bad = 0
for spec in sys.argv[7:]:
    kind, index, path = spec.split(':', 2)
    data = fits.getdata(path).astype(np.float64)
    want = expect[kind][int(index)]
    if not np.allclose(data, want, rtol=2e-5, atol=1e-3):
        print('differs', kind, index, np.abs(data - want).max()); bad = 1
    if kind == 'stack':
        # The history names every light frame and each calibration frame by its kind.
        text = ''
        for v in fits.getheader(path).get('HISTORY', []):
            v = str(v)
            text += '\n' + v[6:] if v.startswith('  >>> ') else v[6:] if v.startswith('      ') else '\n' + v
        for kind_name, n in (('DARK', nd), ('FLAT', nf), ('FLAT_DARK', nfd)):
            if text.count('EasyStackingImageType.%s)' % kind_name) != n:
                print('history', kind_name, text); bad = 1
        for i in range(nl):
            if 'light%d.fts' % i not in text: print('history light', i, text); bad = 1
    r = subprocess.run(['fitsverify', '-q', '-e', path], capture_output=True, text=True)
    if r.returncode != 0 or 'OK' not in r.stdout:
        print('fitsverify', path, r.stdout, r.stderr); bad = 1
sys.exit(bad)
)PY";

// Fixture for one temporary folder and one engine. The constructor has the script write the
// frames, and the test registers them, runs the engine and calls Python("check") on the results.
// The script keeps no state between calls: it draws all arrays again from a fixed seed, so both
// calls must get the same four counts. One dark more in the second call would shift the flats and
// flat darks drawn after it, and the model would no longer match the files.
struct Batch {
    Batch(const std::string& stem, int lights, int darks, int flats, int fdarks)
        : dir(lumivex::test::MakeTempDir(stem)),
          manager(lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 14)),
          engine(manager),
          counts{lights, darks, flats, fdarks} {
        engine.SetLog(&log);
        // EXPECT, not ASSERT: googletest's fatal assertions need a function returning void, which
        // a constructor is not. A failure here marks the test as failed, but the body still runs.
        EXPECT_EQ(engine.SetParam((dir / "appdata").string(), (dir / "appdata" / "RawDevTmp").string(), 1, 1), 1);
        EXPECT_EQ(Python("make", {}), 0);
    }
    // Runs the script in a child process. With -c, sys.argv[0] is "-c", so mode and folder are
    // argv[1] and argv[2], the counts argv[3] to argv[6], and the checks follow from argv[7]. Each
    // check is "kind:index:path", split at the first two colons, so a path may contain further
    // ones.
    int Python(const std::string& mode, const std::vector<std::string>& checks) {
        std::vector<std::string> argv = {LUMIVEX_PYTHON, "-c", kBatch, mode, dir.string()};
        for (int c : counts) argv.push_back(std::to_string(c));
        argv.insert(argv.end(), checks.begin(), checks.end());
        const auto r = lumivex::test::RunChild(argv);
        // The script prints each mismatch and goes on to the next file, so this output can hold
        // several findings from one call.
        if (r.exit_code != 0) ADD_FAILURE() << r.out;
        return r.exit_code;
    }
    // Fills in the input side alone; callers that want an output set its type and path themselves.
    CRawDevImgInfo Frame(const std::string& name) {
        CRawDevImgInfo r;
        r.nInIOType = RAWDEV_IMG_IO_FILE;
        r.strInPath = (dir / name).string();
        return r;
    }
    // Registers the calibration files the script wrote. The number t serves three times: as the
    // image type given to the engine, as the index into counts, and, less one, as the index into
    // names. Type 1 is the darks, 2 the flats, 3 the flat darks, so reordering any of these needs
    // the others changed too. counts[0] is the lights, which each test adds itself.
    void AddCalibration() {
        const char* names[] = {"dark", "flat", "fdark"};
        for (int t = 1; t <= 3; ++t)
            for (int i = 0; i < counts[t]; ++i) {
                CRawDevImgInfo r = Frame(names[t - 1] + std::to_string(i) + ".fts");
                // AddImage returns the index within the frame's own type, so numbering starts at 0
                // again for each t. A failed ASSERT leaves this helper, not the calling test.
                ASSERT_EQ(engine.AddImage(t, &r), i);
            }
    }
    // Calibration only, so that numpy can follow every value.
    CRawDevImgInfo CalibratedLight(int i) {
        CRawDevImgInfo r = Frame("light" + std::to_string(i) + ".fts");
        // The test gives no path for a temporary file; the engine puts one into strOutPath during
        // AddImage.
        r.nOutIOType = RAWDEV_IMG_IO_TEMPFILE;
        r.devParam.nDisposeMode = 1;
        // The script's model is (light - dark) * mean(flat) / flat with no gamma or offset term,
        // so both are set to zero. For light 2000, dark 110, flat 9500 and flat mean 10000 it
        // gives 1890 * 10000 / 9500 = 1989.47.
        r.devParam.dFlatGamma = 0.0;
        r.devParam.dFlatOffset = 0.0;
        return r;
    }
    fs::path dir;
    std::shared_ptr<CVmManager> manager;
    // Declared before the engine, which is given its address: members are destroyed in reverse
    // order, so the log outlives the engine.
    CImgRawDevLog log;
    CImgRawDev engine;
    // Lights, darks, flats, flat darks: the order in which the script reads its arguments and
    // AddCalibration its types.
    int counts[4];
};

// Builds the output record of a stack. Without position alignment the frames are combined pixel on
// pixel, which is what the script's plain mean over the calibrated lights expects.
CImgRawDevCompositImgInfo StackTo(const fs::path& path, int method) {
    CImgRawDevCompositImgInfo out;
    out.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    out.strPath = path.string();
    out.bOverWrite = 1;
    out.writeParam.m_bShowDialog = 0;
    out.writeParam.m_bQuiet = 1;
    out.param.nMethod = method;
    out.param.nRefImageNum = 0;
    out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
    out.param.nPosInterpolation = 1;
    out.param.nBrighterAddCount = 1;
    out.param.dAvrSigmaClipping = 2.0;
    return out;
}

TEST(RawDevBatch, MastersCalibrationAndStackAgainstNumpy) {
    struct Case {
        // With one frame of each kind a master is that frame itself. With three, the median of the
        // darks is the middle value and generally differs from their mean, so the second case
        // tells the two ways of combining apart.
        int lights, darks, flats, fdarks;
    } cases[] = {{3, 1, 1, 1}, {4, 3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.darks << " darks, " << c.flats << " flats, " << c.fdarks << " flat darks");
        Batch b("batch", c.lights, c.darks, c.flats, c.fdarks);
        b.AddCalibration();
        std::vector<std::string> tmp;
        for (int i = 0; i < c.lights; ++i) {
            CRawDevImgInfo r = b.CalibratedLight(i);
            ASSERT_EQ(b.engine.AddImage(RAWDEV_IMG_LIGHT, &r), i);
            // Kept here because r ends with the loop turn, while the paths are needed for the
            // numpy check and again for the deletion check.
            tmp.push_back(r.strOutPath);
        }
        // A fully developed frame next to them, kept out of the stack: its
        // pixels are those of the development call made by hand.
        CRawDevImgInfo full = b.Frame("light0.fts");
        full.nOutIOType = RAWDEV_IMG_IO_POINTER;
        // The caller keeps a share of this image, so the developed pixels can be read through full
        // once the run is over.
        full.pOutImage = std::make_shared<CZylImage>();
        ASSERT_EQ(b.engine.AddImage(RAWDEV_IMG_LIGHT, &full), c.lights);
        // The lights took indices 0 to c.lights - 1, so this frame has index c.lights. It is
        // light0 a second time; left in the stack, it would give that frame double weight and the
        // script's mean would not hold.
        ASSERT_EQ(b.engine.SetUseForComposit(RAWDEV_IMG_LIGHT, c.lights, 0), 1);
        CRawDevImgInfo masterOut;
        masterOut.nOutIOType = RAWDEV_IMG_IO_FILE;
        // The test does not create the "out" folder; writing the masters has to do so.
        masterOut.strOutPath = (b.dir / "out" / "masterflat.fts").string();
        masterOut.writeParam.m_bShowDialog = 0;
        ASSERT_EQ(b.engine.SetWriteFlatImageParam(&masterOut), 1);
        // The same record is used again with another path. The flat's path has to survive this
        // change, which the later check of both files shows.
        masterOut.strOutPath = (b.dir / "out" / "masterdark.fts").string();
        ASSERT_EQ(b.engine.SetWriteDarkImageParam(&masterOut), 1);

        // Starting at -1 keeps a count that was never written from passing for a result.
        std::int64_t ok = -1, total = -1;
        ASSERT_EQ(b.engine.DevelopmentAll("", 0, &ok, &total, nullptr), RAWDEVRESULT_OK);
        // The lights plus the fully developed frame: 4 in the first case, 5 in the second.
        EXPECT_EQ(ok, c.lights + 1);
        EXPECT_EQ(total, c.lights + 1);
        const auto lines = Texts(b.log);
        EXPECT_TRUE(
            Has(lines, " <画像内から撮影日時と露出時間が取得できなかったため、ファイルの更新日時を撮影時刻としました"));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "<フラット画像作成：完了>"), 1);  // made once, reused
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "<ダーク画像作成：完了>"), 1);

        std::vector<std::string> checks = {"flat:0:" + (b.dir / "out" / "masterflat.fts").string(),
                                           "dark:0:" + (b.dir / "out" / "masterdark.fts").string()};
        // This check has to come before ContinueComposit, which deletes the temporary files it
        // reads.
        for (int i = 0; i < c.lights; ++i) checks.push_back("light:" + std::to_string(i) + ":" + tmp[i]);
        EXPECT_EQ(b.Python("check", checks), 0);

        // The frame without observation time took its file's time (UT).
        CRawDevIOImage read;
        // The last light is the one the script wrote without DATE-OBS and EXPTIME and whose
        // modification time it set.
        CRawDevImgInfo last = b.Frame("light" + std::to_string(c.lights - 1) + ".fts");
        ASSERT_NE(b.engine.ReadImage(&last, &read, nullptr, -1), 0);
        double jd = 0.0;
        ASSERT_EQ(read.Get()->GetHeader()->GetMidDateTime(&jd), 1);
        // The file time 1709294400 s is 19783.5 days after the Unix epoch, which is Julian date
        // 2440587.5; the sum is 2460371.0, noon UT. The tolerance is about 0.09 s, while a time
        // zone slip of one hour would show as 0.04 day.
        EXPECT_NEAR(jd, 2460371.0, 1e-6);

        // The same development call by hand on the same frame and masters.
        CRawDevIOImage light;
        CRawDevImgInfo first = b.Frame("light0.fts");
        ASSERT_NE(b.engine.ReadImage(&first, &light, nullptr, -1), 0);
        CImgRawDevDisposeParam p;
        // Starts from the settings the engine's frame was given; the images, flat statistics and
        // rectangle are then added by hand. Any setting that differed would show in the exact
        // comparison below.
        p = full.devParam;
        p.pSrcImage = light.Get();
        // The masters made by DevelopmentAll are still held by the engine after the run, so both
        // calls calibrate with the same pixels.
        p.pDarkImage = b.engine.GetMasterDark();
        p.pFlatImage = b.engine.GetMasterFlat();
        b.engine.GetFlatStatistics(p.fFlatAvr, p.fFlatMin, p.fFlatMax);
        p.rcDispose = CRect{0, 0, light.Get()->GetWidth(), light.Get()->GetHeight()};
        p.pDstImage = std::make_shared<CZylImage>();
        CImgRawDevDispose dispose;
        ASSERT_EQ(dispose.ImageProc(&p), RAWDEVRESULT_OK);
        const CZylImage& a = *full.pOutImage;
        const CZylImage& e = *p.pDstImage;
        // The frame was read as a single-plane RGGB mosaic, and full development turns it into
        // three colour planes. Planes and size are checked first because the loops below take
        // their bounds from this image.
        ASSERT_EQ(a.GetPlanes(), 3);
        ASSERT_EQ(a.GetWidth(), e.GetWidth());
        ASSERT_EQ(a.GetHeight(), e.GetHeight());
        // Compared for equality without a tolerance: the same processing on the same input must
        // give the same values.
        for (int q = 0; q < 3; ++q)
            for (int y = 0; y < a.GetHeight(); ++y)
                for (int x = 0; x < a.GetWidth(); ++x)
                    ASSERT_EQ(a.GetPixelGrayRaw(x, y, q), e.GetPixelGrayRaw(x, y, q)) << x << "," << y << "," << q;

        // The stack of the calibrated frames; their temporary files go.
        const auto stack = b.dir / "out" / "stack.fts";
        CImgRawDevCompositImgInfo out = StackTo(stack, RAWDEVCOMPOSIT_METHOD_AVERAGE);
        ASSERT_EQ(b.engine.AddCompositOutImage(&out), 1);
        // Marks the end of the development's log lines, so that the texts read below come from the
        // stacking alone.
        const auto before = b.log.GetCount();
        ASSERT_EQ(b.engine.ContinueComposit(&ok, &total, nullptr), RAWDEVRESULT_OK);
        EXPECT_EQ(ok, c.lights + 1);  // the frame kept out counts as a success
        const auto after = Texts(b.log, before);
        for (const auto& path : tmp) {
            EXPECT_FALSE(fs::exists(path)) << path;
            EXPECT_TRUE(Has(after, " -一時ファイルを削除しました(" + path + ")")) << path;
        }
        EXPECT_EQ(after.back(), "=== 継続コンポジット：成功(成功：" + std::to_string(c.lights + 1) + "、失敗：0) ===");
        // For a stack the script also reads the HISTORY cards: each light's file name must appear,
        // and each calibration type exactly as often as it had frames.
        EXPECT_EQ(b.Python("check", {"stack:0:" + stack.string()}), 0);
    }
}

// The log of a small run: one light frame from memory, one dark from memory,
// calibration only, line by line.
TEST(RawDevBatch, LogOfOneRunLineByLine) {
    auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 14);
    const auto dir = lumivex::test::MakeTempDir("logrun");
    CImgRawDevLog log;
    CImgRawDev engine(m);
    engine.SetLog(&log);
    ASSERT_EQ(engine.SetParam(dir.string(), (dir / "RawDevTmp").string(), 1, 1), 1);
    auto frame = [&](float v) {
        auto image = std::make_shared<CZylImage>(m, DataTypeReal32, 6, 4, 1, 1.0, 0.0, 0);
        // Pixel values are v + x + y with x + y from 0 to 8: the dark runs from 2 to 10 and the
        // light from 50 to 58, both within the level range 0 to 100 set below.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) image->SetPixelGrayRaw(x, y, v + float(x + y), 0);
        EXPECT_TRUE(image->SetLevel(0, 0.0, 100.0));
        return image;
    };
    CRawDevImgInfo dark;
    dark.nInIOType = RAWDEV_IMG_IO_POINTER;
    dark.pInImage = frame(2.0f);
    ASSERT_EQ(engine.AddImage(RAWDEV_IMG_DARK, &dark), 0);
    // Copies the dark's record for its pointer input type; the image is replaced next, so the two
    // frames do not share pixels.
    CRawDevImgInfo light = dark;
    light.pInImage = frame(50.0f);
    light.nOutIOType = RAWDEV_IMG_IO_POINTER;
    light.pOutImage = std::make_shared<CZylImage>();
    // Calibration only, which is why the expected log has nothing but the dark and flat correction
    // between the start and end of processing.
    light.devParam.nDisposeMode = 1;
    ASSERT_EQ(engine.AddImage(RAWDEV_IMG_LIGHT, &light), 0);
    const auto from = log.GetCount();
    ASSERT_EQ(engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr), RAWDEVRESULT_OK);
    char in[16], dk[16];
    // The log shows an image's address as an unsigned number, cut to its low 32 bits on a 64-bit
    // platform; address 0x7f1200001000 reads as 4096. The same cast is needed here to match. Ten
    // digits and the terminator fit the buffer.
    std::snprintf(in, sizeof in, "%u", unsigned(reinterpret_cast<std::uintptr_t>(light.pInImage.get())));
    std::snprintf(dk, sizeof dk, "%u", unsigned(reinterpret_cast<std::uintptr_t>(dark.pInImage.get())));
    // The order is part of the check: the light is read first, then come flat, dark and pixel
    // mapping, then the processing. Flat and mapping log a start and an end even though none was
    // registered.
    std::vector<std::string> expected = {
        "=== 現像処理：開始(画像全体) ===",
        std::string("<< 現像：開始(Target:0(Ptr:") + in + "), 範囲:全体) >>",
        std::string(" <画像ポインタ設定開始(") + in + ")",
        " <画像ポインタ設定完了(正常)",
        "<フラット画像作成：開始>",
        "<フラット画像作成：完了(フラット画像は未使用)>",
        "<ダーク画像作成：開始>",
        std::string(" <画像ポインタ設定開始(") + dk + ")",
        " <画像ポインタ設定完了(正常)",
        "<ダーク画像作成：完了>",
        "<ピクセルマッピング画像作成：開始>",
        "<ピクセルマッピング画像作成：完了(ピクセルマッピング画像は未使用)>",
        "<現像処理：開始>",
        " -ダーク・フラット補正開始",
        " -ダーク・フラット補正終了",
        "<現像処理：完了>",
        "<< 現像：完了(Target:0) >>",
        "=== 現像処理：成功(成功：1枚、失敗：0枚) ===",
    };
    EXPECT_EQ(Texts(log, from), expected);
    EXPECT_TRUE(Errors(log, from).empty());
}

// Stages that run out of memory on one chosen frame's calibration.
struct ShortOnFrame : CRawDevStages {
    // Counts calls of DarkFlat, not frames. The two agree here because each light passes through
    // this stage once.
    int call = 0, failOn = 3;
    int DarkFlat(CZylImage* dst, CZylImage* src, CImgRawDevDisposeParam* p,
                 lumivex::ImageProcExecuteContext* c) override {
        // Throws before the base class does any work. The test is for equality, so the fourth and
        // later calls go through as usual.
        if (++call == failOn) throw std::bad_alloc();
        return CRawDevStages::DarkFlat(dst, src, p, c);
    }
};

TEST(RawDevBatch, FailuresAreReportedAsFailures) {
    // An output folder that cannot be made: the frame stays undeveloped.
    {
        Batch b("unwritable", 2, 1, 0, 0);
        b.AddCalibration();
        // A regular file where a folder is needed: no folder can be made below it. The temporary
        // stream closes at the end of the statement, so the file is complete before the engine
        // runs.
        std::ofstream((b.dir / "blocker").string()) << "x";
        CRawDevImgInfo r = b.CalibratedLight(0);
        r.nOutIOType = RAWDEV_IMG_IO_FILE;
        r.strOutPath = (b.dir / "blocker" / "sub" / "out.fts").string();
        r.writeParam.m_bShowDialog = 0;
        r.writeParam.m_bQuiet = 1;
        ASSERT_EQ(b.engine.AddImage(0, &r), 0);
        CRawDevImgInfo good = b.CalibratedLight(1);
        ASSERT_EQ(b.engine.AddImage(0, &good), 1);
        std::int64_t ok = -1;
        // One good frame does not turn the result into a success; the count still reports it.
        EXPECT_EQ(b.engine.DevelopmentAll("", 0, &ok, nullptr, nullptr), RAWDEVRESULT_ERROR);
        EXPECT_EQ(ok, 1);
        // Two lines for one failure: first the step that failed, with the path, then the batch
        // naming the frame. Frame numbers in the log count from 1, so index 0 is the first.
        EXPECT_EQ(Errors(b.log), (std::vector<std::string>{"現像：ファイル保存に失敗しました(" + r.strOutPath + ")",
                                                           "現像処理：1番目の現像に失敗しました"}));
        EXPECT_EQ(Texts(b.log).back(), "=== 現像処理：失敗(成功：1枚、失敗：1枚) ===");
        EXPECT_EQ(b.engine.GetUnDisposedLightImage(), 1);
    }
    // A master that cannot be made stops the run after the first frame.
    {
        Batch b("nomaster", 3, 0, 0, 0);
        // Begins like a FITS header but is neither a valid card nor a full 2880-byte block, so
        // reading it fails. The batch was made with no flats, and this file is registered as the
        // only one.
        std::ofstream((b.dir / "broken.fts").string()) << "SIMPLE  = nonsense";
        CRawDevImgInfo flat = b.Frame("broken.fts");
        ASSERT_EQ(b.engine.AddImage(RAWDEV_IMG_FLAT, &flat), 0);
        for (int i = 0; i < 3; ++i) {
            CRawDevImgInfo r = b.CalibratedLight(i);
            ASSERT_EQ(b.engine.AddImage(0, &r), i);
        }
        std::int64_t ok = -1, total = -1;
        EXPECT_EQ(b.engine.DevelopmentAll("", 0, &ok, &total, nullptr), RAWDEVRESULT_ERROR);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(total, 3);
        // The errors go from the cause outwards: the file that cannot be read, the master that
        // cannot be made, the frame that failed for it.
        EXPECT_EQ(Errors(b.log),
                  (std::vector<std::string>{"フラット画像が読み込めませんでした : ファイル " + flat.strInPath + " 0",
                                            "現像：フラット画像が作成できませんでした",
                                            "現像処理：1番目の現像に失敗しました"}));
        const auto lines = Texts(b.log);
        // rfind with position 0 matches only at the start of the line, so this counts the frames
        // whose development began: one of three. The two never started are still counted as
        // failures in the closing line.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("<< 現像：開始", 0) == 0; }),
                  1);
        EXPECT_EQ(lines.back(), "=== 現像処理：失敗(成功：0枚、失敗：3枚) ===");
    }
    // Memory runs short on the third of five frames: the others are developed.
    {
        Batch b("shortage", 5, 1, 0, 0);
        b.AddCalibration();
        for (int i = 0; i < 5; ++i) {
            CRawDevImgInfo r = b.CalibratedLight(i);
            ASSERT_EQ(b.engine.AddImage(0, &r), i);
        }
        ShortOnFrame stages;
        // Set after the frames are registered and before the run; the engine then calls the
        // overridden DarkFlat for each light.
        b.engine.SetStages(&stages);
        std::int64_t ok = -1;
        // Running out of memory has its own result code, distinct from the plain error of the two
        // blocks above.
        EXPECT_EQ(b.engine.DevelopmentAll("", 0, &ok, nullptr, nullptr), RAWDEVRESULT_NOMEMORY);
        EXPECT_EQ(ok, 4);
        EXPECT_EQ(Errors(b.log), (std::vector<std::string>{"現像：画像処理に失敗しました（仮想メモリ不足）",
                                                           "現像処理：3番目の現像に失敗しました（仮想メモリ不足）"}));
        CRawDevImgInfo third;
        // Index 2 is the third frame. It must stay marked as undeveloped, in agreement with the
        // count of one below.
        ASSERT_EQ(b.engine.GetRawDevImgInfo(0, 2, &third), 1);
        EXPECT_EQ(third.bDisposed, 0);
        EXPECT_EQ(b.engine.GetUnDisposedLightImage(), 1);
    }
}

// The first block develops and stacks in two calls, DevelopmentAll and then ContinueComposit; the
// second uses DevelopmentAllAndComposit, which does both and has to ask in between when frames are
// lost.
TEST(RawDevBatch, StackingDriversReportTheCompositesFailureAndAskBeforeAPartialStack) {
    // A stack whose result cannot be written is a failure, whatever the counts.
    {
        Batch b("stackfail", 2, 0, 0, 0);
        for (int i = 0; i < 2; ++i) {
            CRawDevImgInfo r = b.CalibratedLight(i);
            ASSERT_EQ(b.engine.AddImage(0, &r), i);
        }
        ASSERT_EQ(b.engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr), RAWDEVRESULT_OK);
        std::ofstream((b.dir / "blocker").string()) << "x";
        CImgRawDevCompositImgInfo out = StackTo(b.dir / "blocker" / "x" / "stack.fts", RAWDEVCOMPOSIT_METHOD_AVERAGE);
        ASSERT_EQ(b.engine.AddCompositOutImage(&out), 1);
        std::int64_t ok = -1;
        EXPECT_EQ(b.engine.ContinueComposit(&ok, nullptr, nullptr), RAWDEVRESULT_ERROR);
        // The counts are of frames, 2 good and 0 failed, so the word for failure in this line can
        // come only from the stack itself.
        EXPECT_EQ(Texts(b.log).back(), "=== 継続コンポジット：失敗(成功：2、失敗：0) ===");
        // With nothing developed there is nothing to stack.
        CImgRawDevLog log;
        // A second engine with its own log on the same manager. It has an output record but no
        // light frames, so its errors are not mixed with those of the first.
        CImgRawDev empty(b.manager);
        empty.SetLog(&log);
        ASSERT_EQ(empty.AddCompositOutImage(&out), 1);
        EXPECT_EQ(empty.ContinueComposit(&ok, nullptr, nullptr), RAWDEVRESULT_ERROR);
        EXPECT_TRUE(Has(Errors(log), " -１枚も現像に成功していません"));
    }
    // One of three developments fails: the question decides.
    for (const int answer : {lumivex::IDNO, lumivex::IDYES}) {
        SCOPED_TRACE(answer == lumivex::IDYES ? "yes" : "no");
        Batch b("question", 3, 0, 0, 0);
        std::ofstream((b.dir / "blocker").string()) << "x";
        for (int i = 0; i < 3; ++i) {
            CRawDevImgInfo r = b.CalibratedLight(i);
            // The middle of the three frames gets an output path below a regular file, so its save
            // fails while its neighbours are developed to temporary files.
            if (i == 1) {
                r.nOutIOType = RAWDEV_IMG_IO_FILE;
                r.strOutPath = (b.dir / "blocker" / "out.fts").string();
                r.writeParam.m_bShowDialog = 0;
                r.writeParam.m_bQuiet = 1;
            }
            ASSERT_EQ(b.engine.AddImage(0, &r), i);
        }
        const auto stack = b.dir / "stack.fts";
        CImgRawDevCompositImgInfo out = StackTo(stack, RAWDEVCOMPOSIT_METHOD_AVERAGE);
        ASSERT_EQ(b.engine.AddCompositOutImage(&out), 1);
        std::vector<std::string> asked;
        // The handler is installed through a free function and refers to asked and answer, locals
        // of this loop turn. It has to be cleared right after the run, before they go out of
        // scope.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned type) {
            asked.push_back(text);
            // The low four bits of a message box type hold the button set; the mask drops the icon
            // and other flags. A question icon with yes and no, 0x24, gives 4.
            EXPECT_EQ(type & 0xF, unsigned(lumivex::MB_YESNO));
            return answer;
        });
        std::int64_t ok = -1, total = -1;
        const eRAWDEVRESULT r = b.engine.DevelopmentAllAndComposit("", 0, &ok, &total, nullptr);
        lumivex::SetMessageHandler({});
        // Compares the whole list, so the question must come exactly once, with both the lost and
        // the remaining number of frames.
        EXPECT_EQ(asked, std::vector<std::string>{
                             "1 / 3 枚の画像の現像処理が出来ませんでした。2枚のみでコンポジットを行いますか。"});
        EXPECT_EQ(total, 3);
        // Declining makes the whole call an error, and no stack file is written.
        if (answer == lumivex::IDNO) {
            EXPECT_EQ(r, RAWDEVRESULT_ERROR);
            EXPECT_EQ(Errors(b.log).back(), "***** 現像処理＆コンポジット：1 / 3 枚の現像処理ができませんでした *****");
            EXPECT_FALSE(fs::exists(stack));
        } else {
            // Two of three stacked: not every light frame made it.
            EXPECT_EQ(r, RAWDEVRESULT_OK);
            // The result code follows the stack, which was written, while the closing log line
            // follows the frames: one of three was lost, so it reads as a failure although the
            // call returns OK.
            EXPECT_EQ(ok, 2);
            EXPECT_TRUE(fs::exists(stack));
            EXPECT_EQ(Texts(b.log).back(), "***** 現像処理＆コンポジット：失敗(成功：2、失敗：1) *****");
        }
    }
}

}  // namespace
