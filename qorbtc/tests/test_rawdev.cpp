// The batch engine: folder set-up, making parameters, list refusals, the
// temporary names, which changes make masters and developed frames stale,
// a batch of FITS frames written by astropy against a numpy model, the log
// of one run line by line, and the failures that must not read as success.
#include "qorbtc/ImgRawDev.h"

#include "LogTestSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using lumivex::test::Errors;
using lumivex::test::Has;
using lumivex::test::Texts;

using Ptr = std::shared_ptr<CZylImage>;

// The fixed seed gives the same pixels on every run, so expected values can be worked out from the
// frame itself. The level range is 0 to 4095 whatever lo and hi are.
Ptr MakeFrame(const std::shared_ptr<CVmManager>& m, int w, int h, unsigned seed, float lo, float hi) {
    auto image = std::make_shared<CZylImage>(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), 0);
    EXPECT_TRUE(image->SetLevel(0, 0.0, 4095.0));
    return image;
}

// Without an output image the output type keeps the record's default, so a test that wants a null
// output pointer must set that type itself. A null input is passed on as it is, for AddImage to
// refuse.
CRawDevImgInfo PointerFrame(const Ptr& in, const Ptr& out = nullptr) {
    CRawDevImgInfo r;
    r.nInIOType = RAWDEV_IMG_IO_POINTER;
    r.pInImage = in;
    if (out) {
        r.nOutIOType = RAWDEV_IMG_IO_POINTER;
        r.pOutImage = out;
    }
    return r;
}

// The path is not checked here; the refusal test relies on being able to build records with an
// empty path or a file that does not exist.
CRawDevImgInfo FileFrame(const fs::path& in) {
    CRawDevImgInfo r;
    r.nInIOType = RAWDEV_IMG_IO_FILE;
    r.strInPath = in.string();
    return r;
}

// An engine with its own folder, memory manager and log. The member order matters: the manager
// must exist before the engine is built from it, and the log, whose address the engine is given,
// must be destroyed after the engine.
struct Engine {
    explicit Engine(const std::string& stem)
        : dir(lumivex::test::MakeTempDir(stem)),
          manager(lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 14)),
          engine(manager) {
        engine.SetLog(&log);
        // Both folders are created on demand. The call writes its own lines to the log, so tests
        // that compare exact lines take the log count first and read from there.
        EXPECT_EQ(engine.SetParam((dir / "appdata").string(), (dir / "appdata" / "RawDevTmp").string(), 1, 1), 1);
    }
    fs::path dir;
    std::shared_ptr<CVmManager> manager;
    CImgRawDevLog log;
    CImgRawDev engine;
};

TEST(RawDevEngine, SetParamChecksCreatesAndKeepsEarlierFolders) {
    const auto dir = lumivex::test::MakeTempDir("setparam");
    auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    const std::string lib = (dir / "lib").string(), tmp = (dir / "a" / "b" / "RawDevTmp").string();
    // A plain file stands where a parent folder would be needed, so creating a folder below it
    // fails whatever rights the user running the test has.
    std::ofstream((dir / "file").string()) << "x";
    const std::string underFile = (dir / "file" / "sub").string();
    struct Case {
        std::string lib, tmp;
        int createLib, createTmp;
        std::string error;
    } cases[] = {
        {"", tmp, 1, 1, "ダークライブラリAPPDATAパスが空です"},
        {lib, tmp, 0, 1, "ダークライブラリAPPDATAパスが存在しません(" + lib + "/)"},
        {underFile, tmp, 1, 1, "ダークライブラリAPPDATAパスを作成できません(" + underFile + "/)"},
        {lib, "", 1, 1, "一時保存用パスが空です"},
        {lib, tmp, 1, 0, "一時保存用パスが存在しません(" + tmp + "/)"},
        {lib, underFile, 1, 1, "一時保存用パスを作成できません(" + underFile + "/)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A case that fails on the temporary path may already have created the library folder, and
        // the case that expects it missing must not depend on the order. The temporary folder
        // needs no removal, since no case gets as far as creating it.
        fs::remove_all(lib);
        CImgRawDevLog log;
        CImgRawDev engine(m);
        engine.SetLog(&log);
        EXPECT_EQ(engine.SetParam(c.lib, c.tmp, c.createLib, c.createTmp), 0);
        EXPECT_EQ(Errors(log), std::vector<std::string>{c.error});
        // Neither path is kept after a failure, even where the library path itself was accepted:
        // both are set or none.
        EXPECT_EQ(engine.GetTmpPath(), "");
        EXPECT_EQ(engine.GetDarkLibrary().GetAppDataPath(), "");
    }
    CImgRawDevLog log;
    CImgRawDev engine(m);
    engine.SetLog(&log);
    // The temporary path has two missing parents, a and b, so this also shows that the whole chain
    // is created. Both paths are given without a final slash, and the engine adds it.
    ASSERT_EQ(engine.SetParam(lib, tmp, 1, 1), 1);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"# ダークライブラリAPPDATAパスを設定しました(" + lib + "/)",
                                                    "# 一時保存用パスを設定しました(" + tmp + "/)"}));
    struct stat st {};
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // temporary results are the user's alone
    // A later failure leaves the earlier folders as they were.
    EXPECT_EQ(engine.SetParam(lib, "", 1, 1), 0);
    EXPECT_EQ(engine.GetTmpPath(), tmp + "/");
    EXPECT_EQ(engine.GetDarkLibrary().GetAppDataPath(), lib + "/");
}

TEST(RawDevEngine, MakingParametersAreCheckedPerType) {
    auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    CImgRawDev fresh(m);
    // Indexed by image type. Type 0, the light frames, has no method for making a master, hence
    // -1, with threshold 0 and buffering off.
    const int defaults[5] = {-1, 5, 2, 5, 6};
    for (int t = 0; t < 5; ++t) {
        CRawDevMakeCorrectParam p;
        fresh.GetMakeCorrectParam(t, &p);
        EXPECT_EQ(p.nMethod, defaults[t]) << t;
        EXPECT_EQ(p.dThreshold, t == 0 ? 0.0 : 1.5) << t;
        EXPECT_EQ(p.bBufferAllForSortComposit, t == 0 ? 0 : 1) << t;
    }
    // Which methods are allowed depends on the type: 6 is accepted for type 4 but refused for type
    // 1. The threshold counts only where the method uses it: 0.0 passes with method 5 but is
    // refused with method 4.
    struct Case {
        int type, method;
        double threshold;
        int bufferAll;
        std::vector<std::string> lines;  // the one line when accepted, else the error lines
        bool accepted;
    } cases[] = {
        {1, 5, 0.0, 1, {"# [ダーク]のコンポジット方法を設定しました(中央値, 全画像バッファへ格納)"}, true},
        {2, 2, 0.0, 1, {"# [フラット]のコンポジット方法を設定しました(加算平均)"}, true},
        {3,
         4,
         2.5,
         0,
         {"# [フラット用ダーク]のコンポジット方法を設定しました(加算平均(σクリッピング)(しきい値:2.500000))"},
         true},
        {4, 6, 0.0, 1, {"# [ピクセルマッピング]のコンポジット方法を設定しました(比較明)"}, true},
        {1,
         6,
         1.0,
         1,
         {"# [ダーク]のコンポジット方法等の値が不正のため設定できませんでした",
          "  コンポジット方法が不正です(比較明(6))"},
         false},
        {2,
         4,
         0.0,
         1,
         {"# [フラット]のコンポジット方法等の値が不正のため設定できませんでした", "  しきい値が不正です(0.000000)"},
         false},
        {1,
         1,
         1.0,
         1,
         {"# [ダーク]のコンポジット方法等の値が不正のため設定できませんでした",
          "  コンポジット方法が不正です(加算(コスミカット)(1))"},
         false},
        {0, 2, 1.0, 1, {"複数枚画像がある場合のコンポジット方法等の設定で画像種別が不正のため設定できません"}, false},
        {5, 2, 1.0, 1, {"複数枚画像がある場合のコンポジット方法等の設定で画像種別が不正のため設定できません"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        CImgRawDevLog log;
        CImgRawDev engine(m);
        engine.SetLog(&log);
        CRawDevMakeCorrectParam p;
        p.nMethod = c.method;
        p.dThreshold = c.threshold;
        p.bBufferAllForSortComposit = c.bufferAll;
        EXPECT_EQ(engine.SetMakeCorrectParam(c.type, p), c.accepted ? 1 : 0);
        EXPECT_EQ(Texts(log), c.lines);
        // A refusal may write a heading and a detail line, and both must be of the error kind, so
        // the error count equals the full line count.
        EXPECT_EQ(Errors(log).size(), c.accepted ? 0u : c.lines.size());
        CRawDevMakeCorrectParam after;
        engine.GetMakeCorrectParam(c.type, &after);
        // Type 5 has no entry in the defaults table, so the lookup must be guarded. For the other
        // refused cases the default method must still be in place.
        if (c.type >= 0 && c.type < 5) {
            EXPECT_EQ(after.nMethod, c.accepted ? c.method : defaults[c.type]);
        }
    }
}

TEST(RawDevEngine, RefusalsOfListOperationsWithTheirLines) {
    Engine e("refuse");
    auto image = MakeFrame(e.manager, 8, 6, 1, 0, 100);
    const auto existing = e.dir / "exists.fts";
    // Only the existence of this file matters, as an output path that is already taken.
    std::ofstream(existing.string()) << "x";
    // The output is valid, so the null input is the only fault and the error line can be tied to
    // it.
    CRawDevImgInfo nullIn = PointerFrame(nullptr, image);
    CRawDevImgInfo missing = FileFrame(e.dir / "none.fts");
    CRawDevImgInfo emptyPath = FileFrame("");
    CRawDevImgInfo libraryLight;
    libraryLight.nInIOType = RAWDEV_IMG_IO_DARKLIBRARY;
    CRawDevImgInfo tmpIn;
    tmpIn.nInIOType = RAWDEV_IMG_IO_TEMPFILE;
    CRawDevImgInfo nullOut = PointerFrame(image);
    // PointerFrame leaves the output type alone when no output is passed, so it is set here with
    // the pointer still null.
    nullOut.nOutIOType = RAWDEV_IMG_IO_POINTER;
    CRawDevImgInfo noOutPath = PointerFrame(image);
    noOutPath.nOutIOType = RAWDEV_IMG_IO_FILE;
    CRawDevImgInfo outExists = noOutPath;
    outExists.strOutPath = existing.string();
    CRawDevImgInfo libraryOut = PointerFrame(image);
    libraryOut.nOutIOType = RAWDEV_IMG_IO_DARKLIBRARY;
    struct Case {
        int type;
        CRawDevImgInfo* record;
        std::string error;
    } cases[] = {
        {0, nullptr, "画像追加：パラメータが不正です"},
        {0, &emptyPath, "画像追加：入力画像のパスが空です"},
        {1, &missing, "画像追加：入力画像のファイルが存在しません(" + missing.strInPath + ")"},
        {0, &nullIn, "画像追加：入力画像のポインタが不正です"},
        {0, &libraryLight, "画像追加：ライト画像或はフラット画像ではダークライブラリは使用できません"},
        {2, &libraryLight, "画像追加：ライト画像或はフラット画像ではダークライブラリは使用できません"},
        {0, &tmpIn, "画像追加：入力画像に\"テンポラリファイル\"の画像の種別は選択できません"},
        {0, &nullOut, "画像追加：出力画像のポインタが不正です"},
        {0, &noOutPath, "画像追加：出力画像のパスが空です"},
        {0, &outExists, "画像追加：出力先に同名のファイルが存在します"},
        {0, &libraryOut, "画像追加：出力画像に\"ダークライブラリ\"の画像の種別は選択できません"},
        {7, &nullOut, "画像追加：画像の種別が不正です(7)"},
    };
    // The last case has both a bad type and a null output and must report the type alone, so the
    // type is checked before the record's output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The log is shared by all cases, so only lines from this count onwards belong to the
        // current one.
        const auto before = e.log.GetCount();
        EXPECT_EQ(e.engine.AddImage(c.type, c.record), -1);
        EXPECT_EQ(Texts(e.log, before), std::vector<std::string>{c.error});
        EXPECT_EQ(Errors(e.log, before).size(), 1u);
    }
    // A refused record must not stay in any list.
    for (int t = 0; t < 5; ++t) EXPECT_EQ(e.engine.GetCount(t), 0);
    // A library dark needs a library folder.
    {
        CImgRawDevLog log;
        // SetParam is not called on this engine, so it has no library folder, although the record
        // itself is the kind that a dark list accepts.
        CImgRawDev bare(e.manager);
        bare.SetLog(&log);
        CRawDevImgInfo lib;
        lib.nInIOType = RAWDEV_IMG_IO_DARKLIBRARY;
        EXPECT_EQ(bare.AddImage(RAWDEV_IMG_DARK, &lib), -1);
        EXPECT_EQ(Errors(log), std::vector<std::string>{"画像追加：ダークライブラリが使用できません"});
    }
    auto before = e.log.GetCount();
    // A bad type gives -1, because 0 is the count of an empty list.
    EXPECT_EQ(e.engine.GetCount(5), -1);
    EXPECT_EQ(Errors(e.log, before), std::vector<std::string>{"画像数取得：画像の種別が不正です(5)"});
    CRawDevImgInfo out;
    before = e.log.GetCount();
    // A null record or a negative index gives 0, while a bad type gives -1. Each of these six
    // calls adds one error line, compared below in call order.
    EXPECT_EQ(e.engine.GetRawDevImgInfo(0, 0, nullptr), 0);
    EXPECT_EQ(e.engine.GetRawDevImgInfo(0, -1, &out), 0);
    EXPECT_EQ(e.engine.GetRawDevImgInfo(9, 0, &out), -1);
    EXPECT_EQ(e.engine.RemoveAt(9, 0, 0), 0);
    EXPECT_EQ(e.engine.RemoveAll(-1), 0);
    EXPECT_EQ(e.engine.SetUseForComposit(5, 0, 1), 0);
    EXPECT_EQ(Errors(e.log, before),
              (std::vector<std::string>{"画像情報取得：情報取得パラメータが不正です",
                                        "画像情報取得：配列番号が不正です(-1)", "画像情報取得：画像の種別が不正です(9)",
                                        "画像削除：画像の種別が不正です(9)", "画像すべて削除：画像の種別が不正です(-1)",
                                        "コンポジットフラグのセット：画像の種別が不正です(5)"}));
    // A range outside the list and a negative index throw, unlike the bad types above, which are
    // logged and returned as a result.
    EXPECT_THROW((void)e.engine.RemoveAt(0, 0, 1), std::invalid_argument);
    EXPECT_THROW((void)e.engine.SetUseForComposit(0, -1, 1), std::invalid_argument);
    EXPECT_EQ(e.engine.SetUseForComposit(0, 0, 1), 0);  // past the end: no line
}

TEST(RawDevEngine, TemporaryNamesArePlaceholdersThatNeverCollide) {
    Engine a("tmpnames");
    CImgRawDevLog logB;
    CImgRawDev b(a.manager);
    b.SetLog(&logB);
    // Both engines use the same temporary folder, so their names could clash with each other and
    // not only within one engine.
    ASSERT_EQ(b.SetParam((a.dir / "appdata").string(), (a.dir / "appdata" / "RawDevTmp").string(), 1, 1), 1);
    auto image = MakeFrame(a.manager, 4, 4, 2, 0, 10);
    const std::string tmp = a.engine.GetTmpPath();
    constexpr int kEach = 60;
    std::vector<std::string> names[2];
    auto add = [&](CImgRawDev& engine, std::vector<std::string>& out) {
        for (int i = 0; i < kEach; ++i) {
            CRawDevImgInfo r = PointerFrame(image);
            r.nOutIOType = RAWDEV_IMG_IO_TEMPFILE;
            // A refusal ends the loop early instead of asserting on a worker thread; the main
            // thread notices it by the size of the list.
            if (engine.AddImage(RAWDEV_IMG_LIGHT, &r) < 0) return;
            // AddImage writes the chosen name back into the caller's record, which is where the
            // test gets it.
            out.push_back(r.strOutPath);
        }
    };
    // Each thread fills its own list, so no lock is needed here. The std::ref wrappers are
    // required because std::thread would otherwise copy its arguments, and the lists are read only
    // after both joins.
    std::thread ta(add, std::ref(a.engine), std::ref(names[0])), tb(add, std::ref(b), std::ref(names[1]));
    ta.join();
    tb.join();
    std::set<std::string> all;
    for (const auto& list : names) {
        ASSERT_EQ(list.size(), std::size_t(kEach));
        for (const auto& n : list) {
            all.insert(n);
            const std::string file = fs::path(n).filename().string();
            EXPECT_EQ(n.rfind(tmp, 0), 0u) << n;
            EXPECT_EQ(file.rfind("RDT", 0), 0u) << n;
            EXPECT_EQ(fs::path(n).extension(), ".fts") << n;
            EXPECT_TRUE(fs::exists(n)) << n;  // the name is held by its own file
        }
    }
    // The set drops duplicates, so fewer than 120 entries would mean that two frames were given
    // the same name.
    EXPECT_EQ(all.size(), std::size_t(2 * kEach));
    EXPECT_EQ(a.engine.GetTmpFileType(), 3);
    CRawDevImgInfo stored;
    ASSERT_EQ(a.engine.GetRawDevImgInfo(0, 0, &stored), 1);
    EXPECT_EQ(stored.strOutPath, names[0][0]);
    // A frame that leaves the list takes its placeholder along.
    ASSERT_EQ(a.engine.RemoveAt(0, 0, 1), 1);
    EXPECT_FALSE(fs::exists(names[0][0]));
    // This removes the remaining 59 frames. The other engine's placeholder in the same folder must
    // survive, so the clean-up has to go by the engine's own list and not by the folder.
    ASSERT_EQ(a.engine.RemoveAll(0), 1);
    for (const auto& n : names[0]) EXPECT_FALSE(fs::exists(n)) << n;
    EXPECT_TRUE(fs::exists(names[1][0]));
}

TEST(RawDevEngine, TemporaryFileTypeOnlyForSaveableTypesWithValidOptions) {
    Engine e("tmptype");
    CWriteParam options;
    options.m_bShowDialog = 0;
    CWriteParam badTiff = options;
    // This is the only difference from the accepted options, so the refusal of type 7 with it is
    // due to the bit depth.
    badTiff.m_nTiffBitsPixel = 12;
    struct Case {
        int type;
        const CWriteParam* options;
        int accepted;
        std::string extension;
    } cases[] = {{2, &options, 0, ".fts"}, {7, nullptr, 0, ".fts"},   {7, &badTiff, 0, ".fts"},
                 {7, &options, 1, ".tif"}, {11, &options, 1, ".png"}, {3, &options, 1, ".fts"}};
    // The order matters. The three refusals come first and must leave the initial .fts in place;
    // after that each accepted type replaces the one before it. A refusal writes no line at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto before = e.log.GetCount();
        EXPECT_EQ(e.engine.SetTmpFileParam(c.type, c.options), c.accepted);
        const auto lines = Texts(e.log, before);
        if (c.accepted)
            EXPECT_EQ(lines, std::vector<std::string>{"# 一時保存する場合のファイル形式とその設定をしました(" +
                                                      c.extension.substr(1) + ")"});
        else
            EXPECT_TRUE(lines.empty());
        CRawDevImgInfo r = PointerFrame(MakeFrame(e.manager, 4, 4, 1, 0, 1));
        // The extension in use can be seen only through a new temporary name, so each case adds a
        // frame just to get one.
        r.nOutIOType = RAWDEV_IMG_IO_TEMPFILE;
        ASSERT_GE(e.engine.AddImage(0, &r), 0);
        EXPECT_EQ(fs::path(r.strOutPath).extension(), c.extension);
    }
}

// --- What makes work stale ---

struct StaleBatch : Engine {
    // Develops four lights with one frame of each correction type, so that every master and every
    // light is current when a test applies its change. Each light gets its own empty output image.
    StaleBatch() : Engine("stale") {
        for (int i = 0; i < 4; ++i) {
            CRawDevImgInfo r =
                PointerFrame(MakeFrame(manager, 12, 10, 10 + i, 500, 900), std::make_shared<CZylImage>());
            r.devParam.bCoolImageCorrect = i % 2;  // frames 1 and 3 use the cool file
            r.devParam.nDisposeMode = 1;
            EXPECT_EQ(engine.AddImage(RAWDEV_IMG_LIGHT, &r), i);
        }
        for (int t = 1; t < 5; ++t) {
            // The flat lies between 800 and 900 and the dark frames between 1 and 5, so the flat
            // stays far above its own dark.
            CRawDevImgInfo r = PointerFrame(MakeFrame(manager, 12, 10, 20 + t, t == 2 ? 800 : 1, t == 2 ? 900 : 5));
            EXPECT_EQ(engine.AddImage(t, &r), 0);
        }
        std::int64_t ok = 0, total = 0;
        EXPECT_EQ(engine.DevelopmentAll("", 0, &ok, &total, nullptr), RAWDEVRESULT_OK);
        EXPECT_EQ(ok, 4);
        EXPECT_EQ(engine.GetUnDisposedLightImage(), 0);
    }
    // Lists the lights still waiting for development by their present position. Positions shift
    // after a removal: once light 1 is gone, the former light 3 is reported as 2.
    std::vector<int> Undeveloped() {
        std::vector<int> out;
        CRawDevImgInfo r;
        for (std::int64_t i = 0; i < engine.GetCount(0); ++i)
            if (engine.GetRawDevImgInfo(0, i, &r) == 1 && !r.bDisposed) out.push_back(int(i));
        return out;
    }
};

TEST(RawDevEngine, StaleBookkeepingOverEveryChange) {
    // The four numbers are the expected currency of the dark, flat, pixel map and cool masters
    // after the change, 1 for current and 0 for stale.
    struct Case {
        const char* change;
        std::function<void(StaleBatch&)> apply;
        int dark, flat, pixmap, cool;
        std::vector<int> undeveloped;
    };
    auto add = [](int type, bool coolOn) {
        // Captures by value, because type and coolOn are gone by the time the returned function
        // runs on a batch.
        return [=](StaleBatch& b) {
            CRawDevImgInfo r = PointerFrame(MakeFrame(b.manager, 12, 10, 99, 1, 5), std::make_shared<CZylImage>());
            r.devParam.bCoolImageCorrect = coolOn;
            ASSERT_GE(b.engine.AddImage(type, &r), 0);
        };
    };
    // A changed correction list makes its master and all four lights stale; flat darks count
    // towards the flat master. A change among lights that use the cool file makes only the cool
    // master and the lights using it stale: adding such a light marks 1, 3 and the new 4, while
    // adding one without it marks only 4.
    const std::vector<Case> cases = {
        {"light with cool file", add(0, true), 1, 1, 1, 0, {1, 3, 4}},
        {"light without cool file", add(0, false), 1, 1, 1, 1, {4}},
        {"lights removed, none with cool file",
         [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAt(0, 0, 1), 1); },
         1,
         1,
         1,
         1,
         {}},
        {"lights removed, one with cool file",
         [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAt(0, 1, 1), 1); },
         1,
         1,
         1,
         0,
         {2}},
        {"all lights removed", [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAll(0), 1); }, 1, 1, 1, 0, {}},
        {"dark added", add(1, false), 0, 1, 1, 1, {0, 1, 2, 3}},
        {"flat added", add(2, false), 1, 0, 1, 1, {0, 1, 2, 3}},
        {"flat dark added", add(3, false), 1, 0, 1, 1, {0, 1, 2, 3}},
        {"pixel map added", add(4, false), 1, 1, 0, 1, {0, 1, 2, 3}},
        {"dark removed", [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAt(1, 0, 1), 1); }, 0, 1, 1, 1, {0, 1, 2, 3}},
        {"empty range of darks removed",
         [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAt(1, 1, 0), 1); },
         1,
         1,
         1,
         1,
         {}},
        {"flat darks removed", [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAll(3), 1); }, 1, 0, 1, 1, {0, 1, 2, 3}},
        {"pixel maps removed", [](StaleBatch& b) { ASSERT_EQ(b.engine.RemoveAll(4), 1); }, 1, 1, 0, 1, {0, 1, 2, 3}},
        {"empty list emptied",
         [](StaleBatch& b) {
             // The first removal takes the only pixel map and makes all lights stale, and the
             // development brings everything up to date again. The second removal then finds an
             // empty list and must change nothing.
             ASSERT_EQ(b.engine.RemoveAll(4), 1);
             ASSERT_EQ(b.engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr), RAWDEVRESULT_OK);
             ASSERT_EQ(b.engine.RemoveAll(4), 1);
         },
         1,
         1,
         1,
         1,
         {}},
        {"cool removal value", [](StaleBatch& b) { (void)b.engine.SetCoolImageCorrectCool(0.3); }, 1, 1, 1, 1, {}},
        {"use flag", [](StaleBatch& b) { ASSERT_EQ(b.engine.SetUseForComposit(0, 2, 0), 1); }, 1, 1, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A new batch for each case, since a change would otherwise carry over into the next one.
        StaleBatch b;
        c.apply(b);
        EXPECT_EQ(b.engine.IsMasterCurrent(1), c.dark);
        EXPECT_EQ(b.engine.IsMasterCurrent(2), c.flat);
        EXPECT_EQ(b.engine.IsMasterCurrent(4), c.pixmap);
        EXPECT_EQ(b.engine.IsCoolCurrent(), c.cool);
        EXPECT_EQ(b.Undeveloped(), c.undeveloped);
        // Redeveloping without force touches exactly the stale frames.
        const auto before = b.log.GetCount();
        std::int64_t ok = -1, total = -1;
        const eRAWDEVRESULT r = b.engine.DevelopmentAll("", 0, &ok, &total, nullptr);
        // With no stale frame there is nothing to develop, and the run then returns an error
        // although no frame failed. Cases with an empty list of undeveloped frames take this
        // branch.
        EXPECT_EQ(r, total == 0 ? RAWDEVRESULT_ERROR : RAWDEVRESULT_OK);
        EXPECT_EQ(ok, total);
        const auto lines = Texts(b.log, before);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("<< 現像：完了(Target:", 0) == 0; }),
                  std::ptrdiff_t(c.undeveloped.size()));
        EXPECT_EQ(b.engine.GetUnDisposedLightImage(), 0);
    }
    // A library dark stands alone in its list.
    StaleBatch b;
    // The batch already holds one dark, so two more make three. Adding the library entry then
    // replaces all of them: it gets index 0 and the count drops to 1.
    for (int i = 0; i < 2; ++i) add(1, false)(b);
    ASSERT_EQ(b.engine.GetCount(1), 3);
    CRawDevImgInfo lib;
    lib.nInIOType = RAWDEV_IMG_IO_DARKLIBRARY;
    EXPECT_EQ(b.engine.AddImage(1, &lib), 0);
    ASSERT_EQ(b.engine.GetCount(1), 1);
    CRawDevImgInfo got;
    ASSERT_EQ(b.engine.GetRawDevImgInfo(1, 0, &got), 1);
    EXPECT_EQ(got.nInIOType, RAWDEV_IMG_IO_DARKLIBRARY);
}

TEST(RawDevEngine, MasterCoolFromTheReadableCoolFrames) {
    // Frames of 3000 with one pixel far too dark; the master holds how far
    // the removal raised it and 0 elsewhere.
    auto cooled = [](const std::shared_ptr<CVmManager>& m, unsigned seed) {
        // The noise is only 20 wide, so the pixel set to 100 below is the only one that the
        // removal should raise noticeably.
        auto f = MakeFrame(m, 12, 10, seed, 2990, 3010);
        f->SetPixelGrayRaw(5, 4, 100.0f, 0);
        return f;
    };
    struct Case {
        int frames, unreadable;
        double value;
    } cases[] = {{1, 0, 0.5}, {3, 1, 0.5}, {2, 0, 0.0}};
    // The cases are a single readable frame, three frames of which the first cannot be read, and a
    // removal value of 0.0, which has no effect and so makes no master.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.unreadable << " unreadable, " << c.value);
        Engine e("cool");
        (void)e.engine.SetCoolImageCorrectCool(c.value);
        std::vector<Ptr> usable;
        for (int i = 0; i < c.frames; ++i) {
            auto frame = cooled(e.manager, 40 + i);
            CRawDevImgInfo r = PointerFrame(frame, std::make_shared<CZylImage>());
            if (i < c.unreadable) {
                const auto path = e.dir / "gone.fts";
                // AddImage refuses a path that does not exist, so the file is written first and
                // deleted only after the frame is in the list. That way it is the development that
                // fails to read it.
                ASSERT_EQ(CZylImageIO::WriteImageFileBpp(frame.get(), path.string(), DataTypeReal32), 1);
                r.nInIOType = RAWDEV_IMG_IO_FILE;
                r.strInPath = path.string();
            } else {
                // Only readable frames enter the expected average, as they alone can contribute to
                // the master.
                usable.push_back(frame);
            }
            r.devParam.bCoolImageCorrect = 1;
            r.devParam.nDisposeMode = 1;
            ASSERT_EQ(e.engine.AddImage(0, &r), i);
            if (i < c.unreadable) fs::remove(r.strInPath);
        }
        // An unreadable light frame fails alone: no master was tried for it.
        std::int64_t ok = 0;
        EXPECT_EQ(e.engine.DevelopmentAll("", 0, &ok, nullptr, nullptr),
                  c.unreadable ? RAWDEVRESULT_ERROR : RAWDEVRESULT_OK);
        // With three frames and one unreadable, two must still succeed although the run as a whole
        // returns an error.
        EXPECT_EQ(ok, c.frames - c.unreadable);
        // Current does not mean that a master exists: with the value 0.0 this is 1 as well, while
        // GetMasterCool gives nothing.
        EXPECT_EQ(e.engine.IsCoolCurrent(), 1);
        const auto lines = Texts(e.log);
        if (c.value == 0.0) {
            EXPECT_TRUE(Has(
                lines, "クールファイル画像作成時のクールピクセル除去値が0.0で効果がないためクール画像は作成しません"));
            EXPECT_FALSE(e.engine.GetMasterCool());
            continue;
        }
        // The count of skipped frames is logged only if there are any, so the line must be absent
        // when every frame could be read.
        EXPECT_EQ(Has(lines, " -クールファイル画像作成時の未処理ライト画像数:1)"), c.unreadable == 1);
        EXPECT_TRUE(Has(lines, " クールピクセル除去(0.50)"));
        const auto cool = e.engine.GetMasterCool();
        ASSERT_TRUE(cool);
        auto avg = [&](int x, int y) {
            double s = 0;
            for (const auto& f : usable) s += f->GetPixelGrayRaw(x, y, 0);
            return s / double(usable.size());
        };
        // The cool pixel of the average becomes the median of itself and
        // its four edge neighbours; the master is that minus the average.
        std::vector<double> cross{avg(5, 4), avg(4, 4), avg(6, 4), avg(5, 3), avg(5, 5)};
        // After sorting, index 2 is the median of the five. The dark pixel of 100 comes first and
        // the four neighbours lie near 3000, so the median is near 3000 and the master holds about
        // 2900 here.
        std::sort(cross.begin(), cross.end());
        EXPECT_NEAR(cool->GetPixelGrayRaw(5, 4, 0), cross[2] - avg(5, 4), 0.05);
        // An ordinary pixel is not raised, so the master stays at 0 there.
        EXPECT_NEAR(cool->GetPixelGrayRaw(2, 2, 0), 0.0, 1e-3);
    }
}

// An event pump that edits the lists while a development runs, as a
// message handler of the panel could.
struct EditingPump : IRawDevEventPump {
    // Must be set before a run starts, since Pump uses it without a check.
    CImgRawDev* engine = nullptr;
    CRawDevImgInfo record;
    // Counts both kinds of refusal, which are reported differently: AddImage gives a negative
    // index, RemoveAll gives 0.
    int refused = 0;
    void Pump() override {
        if (engine->AddImage(RAWDEV_IMG_DARK, &record) < 0) ++refused;
        if (engine->RemoveAll(RAWDEV_IMG_LIGHT) == 0) ++refused;
    }
};

TEST(RawDevEngine, ListEditsWhileARunAreRefused) {
    Engine e("busy");
    CRawDevImgInfo r = PointerFrame(MakeFrame(e.manager, 8, 6, 3, 10, 20), std::make_shared<CZylImage>());
    r.devParam.nDisposeMode = 1;
    ASSERT_EQ(e.engine.AddImage(0, &r), 0);
    std::int32_t flag = 0;
    EditingPump pump;
    pump.engine = &e.engine;
    pump.record = PointerFrame(MakeFrame(e.manager, 8, 6, 4, 1, 2));
    // The flag stays 0 throughout, so the run is never aborted. It is set together with 1 because
    // the pump is called only while that setting is on.
    e.engine.SetAbortSettings(&flag, 1);
    e.engine.SetEventPump(&pump);
    EXPECT_EQ(e.engine.DevelopmentAll("", 0, nullptr, nullptr, nullptr), RAWDEVRESULT_OK);
    // Only a lower bound, since the number of refusals depends on how often the run checks for an
    // abort.
    EXPECT_GT(pump.refused, 0);
    // The light is still listed and no dark was added, so the refused edits left no trace in the
    // lists.
    EXPECT_EQ(e.engine.GetCount(0), 1);
    EXPECT_EQ(e.engine.GetCount(1), 0);
    EXPECT_TRUE(Has(Errors(e.log), "画像追加：現像またはコンポジットの実行中は画像リストを変更できません"));
    // The pump and the flag are locals declared after the engine and are destroyed before it, so
    // both are detached while they still exist.
    e.engine.SetEventPump(nullptr);
    e.engine.SetAbortSettings(nullptr, 1);
    // The same record that was refused during the run is accepted now, so the refusal came from
    // the run and not from the record.
    EXPECT_EQ(e.engine.AddImage(1, &pump.record), 0);  // after the run edits work again
}

}  // namespace
