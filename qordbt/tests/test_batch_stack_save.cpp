#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchStackSave.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/Alignment.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::CRegistry;

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr GetImage() override { return image; }
};

// Every message box: its text kept, the answer given.
struct Boxes {
    std::vector<std::string> texts;
    int answer = lumivex::IDYES;
    bool pressReturn = false;  // answer with the button the box focuses
    Boxes() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            if (!pressReturn) return answer;
            const lumivex::MessageBoxModel box(type);
            return box.Result(box.FocusButton() == lumivex::MessageBoxModel::kButton2
                                  ? lumivex::MessageBoxModel::Action::Button2
                                  : lumivex::MessageBoxModel::Action::Button1);
        });
    }
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)CRegistry::RemoveRegKey(kBatchStackSaveSection);
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/save_oracle.py", "make", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (int i = 0; i < 3; ++i) set.AddFile(Frame(i));
        set.SetRefIdx(0);
        fs::create_directories(out);
    }
    void TearDown() override { (void)CRegistry::RemoveRegKey(kBatchStackSaveSection); }
    std::string Frame(int i) const { return (dir / ("frame" + std::to_string(i) + ".fts")).string(); }
    std::vector<std::string> Paths(const BatchStackSaveOptions& o, int* ok = nullptr) {
        std::vector<std::string> paths;
        const int r = BatchStackSaver(set, state).MakeSavePathName(o, paths);
        if (ok) *ok = r;
        return paths;
    }
    fs::path dir = lumivex::test::MakeTempDir("stacksave");
    fs::path out = dir / "out";
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
};

// Naming rules and folders: every listed frame (unchecked ones too) gets a
// path; a refusal keeps none.
TEST_F(SaveTest, PathsByRuleAndFolder) {
    set.SetUsed(1, 0);
    const std::string o = out.string();
    const std::string d = dir.string();
    struct Case {
        int saveTo, rule;
        std::string folder, ext;
        std::vector<std::string> paths;
    } cases[] = {
        {kSaveToOtherFolder, kNameSerial, o, "fts", {o + "/a000007.fts", o + "/a000008.fts", o + "/a000009.fts"}},
        {kSaveToOtherFolder, kNameSerial, o + "/", "fit", {o + "/a000007.fit", o + "/a000008.fit", o + "/a000009.fit"}},
        {kSaveToSourceFolder, kNameSuffix, "", "fts", {d + "/frame0_x.fts", d + "/frame1_x.fts", d + "/frame2_x.fts"}},
        {kSaveToOtherFolder, kNameKeep, o, "fts", {o + "/frame0.fts", o + "/frame1.fts", o + "/frame2.fts"}},
        {kSaveToSourceFolder, kNameKeep, "", "tif", {d + "/frame0.tif", d + "/frame1.tif", d + "/frame2.tif"}},
    };
    Boxes boxes;
    for (const Case& c : cases) {
        BatchStackSaveOptions opt;
        opt.saveTo = c.saveTo;
        opt.nameRule = c.rule;
        opt.folder = c.folder;
        opt.extension = c.ext;
        opt.prefix = "a";
        opt.startNum = 7;
        opt.suffix = "_x";
        int ok = 0;
        EXPECT_EQ(Paths(opt, &ok), c.paths) << c.rule << " " << c.ext;
        EXPECT_EQ(ok, 1);
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SaveTest, RefusalsKeepNoPath) {
    Boxes boxes;
    BatchStackSaveOptions opt;
    opt.nameRule = kNameKeep;  // the source folder, the source's own name and type
    int ok = 1;
    EXPECT_TRUE(Paths(opt, &ok).empty());
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("保存先に元画像と同じファイルは指定できません。", 0), 0u) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find(Frame(0)), std::string::npos);

    // The same through another spelling of the folder.
    opt.saveTo = kSaveToOtherFolder;
    opt.folder = (out / "..").string();
    EXPECT_TRUE(Paths(opt, &ok).empty());
    opt.extension.clear();
    opt.nameRule = kNameSerial;
    opt.prefix = "a";
    EXPECT_TRUE(Paths(opt, &ok).empty());
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[2], "保存ファイル名の拡張子が不明です。");

    // A document never saved has no folder of its own.
    Doc doc;
    doc.image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 1, 1.0, 0.0, 1);
    SImageSetItem item = set.GetAt(2);
    item.pDoc = &doc;
    item.strName = "New1.fts";
    set.SetAt(2, item);
    BatchStackSaveOptions source;
    EXPECT_TRUE(Paths(source, &ok).empty());
    EXPECT_EQ(boxes.texts.back(), "保存先のフォルダ名が不明です。");
    // Saved once: its folder; its own file is refused as a target.
    doc.image->SetOrgFileName((out / "doc.fts").string());
    source.prefix = "s";
    auto paths = Paths(source, &ok);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2], (out / "s000003.fts").string());
    source.saveTo = kSaveToOtherFolder;
    source.folder = out.string();
    source.nameRule = kNameKeep;
    doc.image->SetOrgFileName((out / "New1.fts").string());
    EXPECT_TRUE(Paths(source, &ok).empty());
    EXPECT_NE(boxes.texts.back().find("元画像と同じ"), std::string::npos);
}

// An existing file asks once: No keeps nothing, Yes covers the rest; Return
// alone keeps the files, as the file dialog's question does.
TEST_F(SaveTest, OverwriteAskedOnce) {
    BatchStackSaveOptions opt;
    opt.saveTo = kSaveToOtherFolder;
    opt.folder = out.string();
    opt.prefix = "p";
    for (const char* name : {"p000001.fts", "p000002.fts"}) std::ofstream(out / name) << "x";
    Boxes boxes;
    boxes.answer = lumivex::IDNO;
    int ok = 1;
    EXPECT_TRUE(Paths(opt, &ok).empty());
    EXPECT_EQ(ok, 0);
    boxes.pressReturn = true;
    ok = 1;
    EXPECT_TRUE(Paths(opt, &ok).empty());
    EXPECT_EQ(ok, 0);
    boxes.pressReturn = false;
    boxes.texts.erase(boxes.texts.begin());
    boxes.answer = lumivex::IDYES;
    EXPECT_EQ(Paths(opt, &ok).size(), 3u);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "同名のファイルが既に存在します。上書きしますか？");
}

TEST_F(SaveTest, ChecksOfTheSaveWindow) {
    struct Case {
        const char* what;
        void (*set)(BatchStackSaveOptions&);
        int passes;
        const char* text;  // the message's start, "" for none
    } cases[] = {
        {"no folder", [](BatchStackSaveOptions& o) { o.saveTo = 1; }, 0, "保存先フォルダを指定してください。"},
        {"empty suffix", [](BatchStackSaveOptions& o) { o.nameRule = 1; }, 0, "保存ファイル名の文字列を指定"},
        {"slash in suffix",
         [](BatchStackSaveOptions& o) {
             o.nameRule = 1;
             o.suffix = "a/b";
         },
         0, "保存ファイル名の文字列には次の文字は使用できません。\n         \\ / : , ; * ? \" < > |"},
        {"colon in prefix", [](BatchStackSaveOptions& o) { o.prefix = "a:"; }, 0, "保存ファイル名の文字列には"},
        {"serial too big", [](BatchStackSaveOptions& o) { o.startNum = 1000000; }, 0, "連番の開始番号は"},
        {"serial 0", [](BatchStackSaveOptions& o) { o.startNum = 0; }, 1, ""},
        {"canvas 0 wide",
         [](BatchStackSaveOptions& o) {
             o.commonSize = 1;
             o.height = 5;
         },
         0, "画像サイズは 1-99999"},
        {"canvas fine",
         [](BatchStackSaveOptions& o) {
             o.commonSize = 1;
             o.width = o.height = 99999;
         },
         1, ""},
    };
    for (const Case& c : cases) {
        Boxes boxes;
        BatchStackSaveModel m;
        m.options.prefix = "p";
        c.set(m.options);
        EXPECT_EQ(m.CheckValue(), c.passes) << c.what;
        if (*c.text) {
            ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
            EXPECT_EQ(boxes.texts[0].rfind(c.text, 0), 0u) << c.what << ": " << boxes.texts[0];
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << c.what;
        }
    }
    // A missing folder: made on Yes, refused on No.
    BatchStackSaveModel m;
    m.options.saveTo = kSaveToOtherFolder;
    m.options.prefix = "p";
    m.options.folder = (dir / "made").string();
    Boxes boxes;
    boxes.answer = lumivex::IDNO;
    EXPECT_EQ(m.CheckValue(), 0);
    EXPECT_FALSE(fs::exists(dir / "made"));
    boxes.answer = lumivex::IDYES;
    EXPECT_EQ(m.CheckValue(), 1);
    EXPECT_TRUE(fs::is_directory(dir / "made"));
    m.options.folder = (dir / "no" / "such").string();  // one level only: refused with a message
    EXPECT_EQ(m.CheckValue(), 0);
    EXPECT_EQ(boxes.texts.back().rfind("保存先フォルダを作成できませんでした。", 0), 0u);
}

TEST_F(SaveTest, RulesRememberedAndStored) {
    BatchStackSaveModel m;
    m.Load();
    EXPECT_EQ(m.options.saveTo, 0);
    EXPECT_EQ(m.options.nameRule, 2);
    EXPECT_EQ(m.options.startNum, 1);
    EXPECT_EQ(m.options.interpolation, 1);
    EXPECT_EQ(m.options.commonSize, 0);
    EXPECT_FALSE(m.GetEnabling().folder);
    EXPECT_TRUE(m.GetEnabling().prefix);
    // Keeping the name is offered with another folder only, and coming back
    // to the source folder brings back its own rule (the suffix at first).
    m.SetSaveTo(kSaveToOtherFolder);
    EXPECT_TRUE(m.GetEnabling().keepName);
    m.options.nameRule = kNameKeep;
    m.SetSaveTo(kSaveToSourceFolder);
    EXPECT_EQ(m.options.nameRule, kNameSerial);
    BatchStackSaveModel fresh;
    fresh.options.nameRule = kNameKeep;
    fresh.options.saveTo = kSaveToOtherFolder;
    fresh.SetSaveTo(kSaveToSourceFolder);
    EXPECT_EQ(fresh.options.nameRule, kNameSuffix);
    EXPECT_EQ(BatchStackSaveModel::SpinStep(1, 1), 1);
    EXPECT_EQ(BatchStackSaveModel::SpinStep(99999, 0), 99999);
    EXPECT_EQ(BatchStackSaveModel::SpinStep(5, -1), 6);

    m.options = {};
    m.options.saveTo = 1;
    m.options.nameRule = 0;
    m.options.startNum = 42;
    m.options.interpolation = 4;
    m.options.commonSize = 1;
    ASSERT_EQ(m.Save(), 1);
    BatchStackSaveModel back;
    back.Load();
    EXPECT_EQ(back.options.saveTo, 1);
    EXPECT_EQ(back.options.nameRule, 0);
    EXPECT_EQ(back.options.startNum, 42);
    EXPECT_EQ(back.options.interpolation, 4);
    EXPECT_EQ(back.options.commonSize, 1);
    // 2026-12-29 09:08:07 local.
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 29, t.tm_hour = 9, t.tm_min = 8, t.tm_sec = 7, t.tm_isdst = -1;
    back.InitStrings(std::mktime(&t));
    EXPECT_EQ(back.options.suffix, "_261229_090807");
    EXPECT_EQ(back.options.prefix, "261229_090807_");
}

// The frames written with whole-pixel corrections, with and without a
// common canvas (cut on the right, padded below), against numpy; each file
// passes fitsverify; the stored-format switch is on only while writing.
TEST_F(SaveTest, WrittenFramesMatchNumpy) {
    set.GetAt(1).dX = 3, set.GetAt(1).dY = -2;
    set.GetAt(2).dX = -4, set.GetAt(2).dY = 5;
    (void)CRegistry::DeleteValue("IO", "SaveRegFileFormat");
    for (auto [common, width, height] : {std::tuple{0, 0, 0}, {1, 20, 22}}) {
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i)
            paths.push_back((out / ("w" + std::to_string(common) + "_" + std::to_string(i) + ".fts")).string());
        std::vector<int> firsts;
        std::vector<int> stored;
        BatchStackSaver saver(set, state);
        saver.SetWriter([&](CZylImage& image, const std::string& path, int first) {
            firsts.push_back(first);
            int flag = 0;
            (void)CRegistry::Read("IO", "SaveRegFileFormat", 0, &flag, CRegistry::TYPE_BOOL);
            stored.push_back(flag);
            return CZylImageIO::WriteImageFileBpp(&image, path, DataTypeReal32);
        });
        ASSERT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, common, width, height), 1);
        EXPECT_EQ(firsts, (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(stored, (std::vector<int>{1, 1, 1}));
        std::string left;
        EXPECT_EQ(CRegistry::Read("IO", "SaveRegFileFormat", std::string(), left), 0) << left;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/save_oracle.py",
                                                "check", dir.string(), std::to_string(width), std::to_string(height),
                                                "3", "-2", "-4", "5", paths[0], paths[1], paths[2]});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        for (const auto& p : paths) {
            const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", p});
            EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;
        }
    }
}

// The aligned frames saved in 16 bits, the first through the FITS options
// (16 bits taken; the conversion question answered with Return, the choice
// it shows first, or with 切り詰め), the others without them, each of the
// run's frames asked about alike: the conversion question names what its
// 切り詰め loses, and that choice answers for the same loss of the later
// frames, which are not asked about it again. A normalised flat shows 圧縮
// first, and Return writes every frame spread (astropy), and so do frames
// divided by their sky whose object covers a third of them, and counts
// over their exposure (0, 0.1, 0.2; most exactly 0) beside one pixel at
// 100, whose bulk whole units keep as one value; sums beyond 16 bits
// clipped by choice are all written, unasked. A later frame that
// loses something of another kind is asked about, its file named: Yes
// writes the rest, No none of them, and a box names the frames not
// written. fitsverify passes every file written.
TEST_F(SaveTest, EveryFrameIsAskedAboutAlike) {
    const auto flat = [](int x, int y) { return 0.97f + 0.012f * float((x + y) % 6); };
    const auto sum = [](int x, int y) { return float(100000 * ((x + y) % 6)); };
    const auto skyObject = [](int x, int y) {
        const float r = float((x - 12) * (x - 12)) / 64.0f + float((y - 9) * (y - 9)) / 36.0f;
        return r < 1.0f ? 2.0f + 18.0f * (1.0f - r) : 0.99f + 0.004f * float((x * 7 + y * 3) % 6);
    };
    const auto counts = [](int x, int y) {
        if (x == 5 && y == 4) return 100.0f;
        const int k = (x * 5 + y * 11) % 13;
        return k < 8 ? 0.0f : k < 12 ? 0.1f : 0.2f;
    };
    const std::string variation = "16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)";
    const std::string beyond = "16 ビット整数に収まらない値 (範囲の端の値で保存されます)";
    struct Case {
        const char* name;
        float (*first)(int, int);
        float (*later)(int, int);
        int choice;         // -1: Return on the conversion question
        int answer;         // to the value question of a later frame
        int shown;          // the choice the conversion question shows first
        std::string named;  // what it says 切り詰め loses
        bool asked;         // the value question about the second frame
        int written;        // frames written
    };
    const Case cases[] = {
        {"normalised flats, Return", flat, flat, -1, lumivex::IDYES, 1, variation, false, 3},
        {"frames divided by their sky, Return", skyObject, skyObject, -1, lumivex::IDYES, 1, variation, false, 3},
        {"counts over their exposure, Return", counts, counts, -1, lumivex::IDYES, 1, variation, false, 3},
        {"sums, 切り詰め chosen", sum, sum, 0, lumivex::IDYES, 0, beyond, false, 3},
        {"a flat clipped by choice, then sums, Yes", flat, sum, 0, lumivex::IDYES, 1, variation, true, 3},
        {"a flat clipped by choice, then sums, No", flat, sum, 0, lumivex::IDNO, 1, variation, true, 1},
    };
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)CRegistry::RemoveRegKey("IO");
        lumivex::FileWriteUi ui;
        int conversions = 0, shown = -1;
        std::vector<std::string> named;
        ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& choice) {
            choice.bitsPixel = DataTypeInt16;
            return 1;
        };
        ui.askChangeBits = [&](int& choice, const std::vector<std::string>& clipLosses) {
            ++conversions;
            shown = choice;
            named = clipLosses;
            if (c.choice >= 0) choice = c.choice;
            return 1;
        };
        lumivex::SetFileWriteUi(ui);
        std::vector<std::string> asked;
        lumivex::FileIoUi questions;
        questions.messageBox = [&](const std::string& text, const std::string&, unsigned) {
            asked.push_back(text);
            return c.answer;
        };
        lumivex::SetFileIoUi(questions);
        Boxes boxes;
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i)
            paths.push_back((out / ("f" + std::to_string(n) + "_" + std::to_string(i) + ".fts")).string());
        ++n;
        BatchStackSaver saver(set, state);
        saver.SetWriter([&c](CZylImage& image, const std::string& path, int first) {
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    image.SetPixelGrayRaw(x, y, (first ? c.first : c.later)(x, y), 0);
            return CZylImageIO::WriteImageFile(&image, path, first);
        });
        EXPECT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, 0, 0, 0),
                  c.written == 3 ? 1 : 0);
        lumivex::SetFileIoUi({});
        lumivex::SetFileWriteUi({});
        EXPECT_EQ(conversions, 1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(named, std::vector<std::string>{c.named});
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << asked.front();
        if (c.asked) {
            EXPECT_EQ(asked[0].rfind(paths[1] + "\n\n", 0), 0u) << asked[0];
            EXPECT_NE(asked[0].find("・16 ビット整数に収まらない値"), std::string::npos) << asked[0];
        }
        for (int i = 0; i < 3; ++i) {
            const std::string& p = paths[std::size_t(i)];
            ASSERT_EQ(fs::exists(p), i < c.written) << p;
            if (i >= c.written) continue;
            const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", p});
            EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;
        }
        if (c.written < 3) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0],
                      "処理が完了しなかったため、次の画像は保存していません。\n\n" + paths[1] + "\n" + paths[2]);
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        }
        if (c.shown == 1 && c.choice < 0) {
            // Return took 圧縮: each frame holds the flat's values spread.
            for (const std::string& p : paths) {
                std::ostringstream held;
                held.imbue(std::locale::classic());
                held.precision(17);
                held << "16 spread\n";
                const CZylImage* shape = set.GetImage(0, 0, nullptr, nullptr, 0).get();
                ASSERT_TRUE(shape);
                for (int y = 0; y < shape->GetHeight(); ++y)
                    for (int x = 0; x < shape->GetWidth(); ++x) held << double(c.first(x, y)) << "\n";
                std::ofstream(p + ".held") << held.str();
                argv.push_back(p);
            }
        }
    }
    (void)CRegistry::RemoveRegKey("IO");
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// A run of aligned frames saved in 16 bits where a ratio image (0.03 ...
// 1.05 beside three pixels at 150,000 ... 300,000) follows frames that lie
// beyond 16 bits: its copy loses the ratio's variation to whole units
// besides its values beyond. Whether the values beyond were answered by
// the first frame's 切り詰め (圧縮 remembered before or not) or by a Yes to
// the question about a sum at the remembered 切り詰め, the ratio is asked
// about again, its file named, naming both losses and that No ends the
// run; at a remembered 圧縮, which keeps the sum's values apart unasked,
// the ratio's question names both losses of its spread copy. Yes writes
// every frame (astropy: clipped to the fullest window, or spread where
// 圧縮 is remembered); No writes none from the ratio on, and a box names
// those frames.
TEST_F(SaveTest, ARatioAfterValuesBeyondIsAskedAgain) {
    const auto fits = [](int x, int y) { return float((x * 37 + y * 11) % 1001); };
    const auto sum = [](int x, int y) { return float(100000 * ((x + y) % 6)); };
    const auto ratio = [](int x, int y) {
        if (x == 3 && y == 4) return 150000.0f;
        if (x == 10 && y == 9) return 220000.0f;
        if (x == 20 && y == 15) return 300000.0f;
        return 0.03f + 1.02f * float((x * 7 + y * 13) % 101) / 100.0f;
    };
    using Pixels = float (*)(int, int);
    struct Asked {
        int frame;       // the frame whose file the question names first
        bool variation;  // it names the rounding besides the values beyond
    };
    struct Case {
        const char* name;
        Pixels frames[3];
        int remembered;            // ChangeBitsMode before the run: 0 切り詰め, 1 圧縮
        bool conversionAsked;      // the first frame's conversion question (切り詰め chosen)
        std::vector<int> answers;  // to the value questions, in turn
        std::vector<Asked> asked;
        int written;
        const char* how;  // how the frames beyond 16 bits are held
    };
    const int yes = lumivex::IDYES, no = lumivex::IDNO;
    const Case cases[] = {
        {"a sum clipped by choice, then ratios, Yes", {sum, ratio, ratio}, 0, true, {yes}, {{1, true}}, 3, "fullest"},
        {"a sum clipped by choice, then ratios, No", {sum, ratio, ratio}, 0, true, {no}, {{1, true}}, 1, "fullest"},
        {"a sum clipped by choice over 圧縮 remembered, then ratios, Yes",
         {sum, ratio, ratio},
         1,
         true,
         {yes},
         {{1, true}},
         3,
         "fullest"},
        {"a sum clipped by choice over 圧縮 remembered, then ratios, No",
         {sum, ratio, ratio},
         1,
         true,
         {no},
         {{1, true}},
         1,
         "fullest"},
        {"at 切り詰め remembered, a sum then a ratio, Yes",
         {fits, sum, ratio},
         0,
         false,
         {yes, yes},
         {{1, false}, {2, true}},
         3,
         "fullest"},
        {"at 切り詰め remembered, a sum then a ratio, No",
         {fits, sum, ratio},
         0,
         false,
         {yes, no},
         {{1, false}, {2, true}},
         2,
         "fullest"},
        {"at 圧縮 remembered, a sum spread then a ratio, Yes",
         {fits, sum, ratio},
         1,
         false,
         {yes},
         {{2, true}},
         3,
         "spread"},
        {"at 圧縮 remembered, a sum spread then a ratio, No",
         {fits, sum, ratio},
         1,
         false,
         {no},
         {{2, true}},
         2,
         "spread"},
    };
    // Each line as the question names it: a clip puts the values beyond at
    // the range's ends and rounds the others to whole units; 圧縮 spreads
    // them all over the display's steps.
    const std::string beyondClipped = "・16 ビット整数に収まらない値 (範囲の端の値で保存されます)";
    const std::string variationClipped = "・16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)";
    const std::string beyondSpread = "・16 ビット整数に収まらない値 (表示の階調に変換して保存されます)";
    const std::string variationSpread = "・16 ビット整数に丸めると失われる値の変化 (表示の階調に変換して保存されます)";
    const std::string runEnds = "「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。";
    const CZylImage* shape = set.GetImage(0, 0, nullptr, nullptr, 0).get();
    ASSERT_TRUE(shape);
    const int width = shape->GetWidth(), height = shape->GetHeight();
    std::vector<std::string> argv{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorios/tests/held_values.py"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)CRegistry::RemoveRegKey("IO");
        ASSERT_TRUE(CRegistry::Write("IO", "SaveFitsBitsPixel", 16, CRegistry::TYPE_INT));
        ASSERT_TRUE(CRegistry::Write("IO", "ChangeBitsMode", c.remembered, CRegistry::TYPE_INT));
        lumivex::FileWriteUi ui;
        int conversions = 0, shown = -1;
        std::vector<std::string> named;
        ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& choice) {
            EXPECT_EQ(choice.bitsPixel, DataTypeInt16) << "the remembered width shown";
            choice.bitsPixel = DataTypeInt16;
            return 1;
        };
        ui.askChangeBits = [&](int& choice, const std::vector<std::string>& clipLosses) {
            ++conversions;
            shown = choice;
            named = clipLosses;
            choice = 0;
            return 1;
        };
        lumivex::SetFileWriteUi(ui);
        std::vector<std::string> asked;
        lumivex::FileIoUi questions;
        questions.messageBox = [&](const std::string& text, const std::string&, unsigned) {
            asked.push_back(text);
            return asked.size() <= c.answers.size() ? c.answers[asked.size() - 1] : no;
        };
        lumivex::SetFileIoUi(questions);
        Boxes boxes;
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i)
            paths.push_back((out / ("r" + std::to_string(n) + "_" + std::to_string(i) + ".fts")).string());
        ++n;
        int frame = 0;
        BatchStackSaver saver(set, state);
        saver.SetWriter([&](CZylImage& image, const std::string& path, int first) {
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) image.SetPixelGrayRaw(x, y, c.frames[frame](x, y), 0);
            ++frame;
            return CZylImageIO::WriteImageFile(&image, path, first);
        });
        EXPECT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, 0, 0, 0),
                  c.written == 3 ? 1 : 0);
        lumivex::SetFileIoUi({});
        lumivex::SetFileWriteUi({});
        EXPECT_EQ(conversions, c.conversionAsked ? 1 : 0);
        if (c.conversionAsked) {
            EXPECT_EQ(shown, c.remembered);
            EXPECT_EQ(named, std::vector<std::string>{beyondClipped.substr(std::string("・").size())});
        }
        EXPECT_EQ(asked.size(), c.asked.size()) << (asked.empty() ? "" : asked[0]);
        const bool spread = std::string(c.how) == "spread";
        const std::string& beyond = spread ? beyondSpread : beyondClipped;
        const std::string& variation = spread ? variationSpread : variationClipped;
        for (std::size_t k = 0; k < std::min(asked.size(), c.asked.size()); ++k) {
            const std::string& text = asked[k];
            EXPECT_EQ(text.rfind(paths[std::size_t(c.asked[k].frame)] + "\n\n", 0), 0u) << text;
            EXPECT_NE(text.find(beyond), std::string::npos) << text;
            EXPECT_EQ(text.find(variation) != std::string::npos, c.asked[k].variation) << text;
            EXPECT_NE(text.find(runEnds), std::string::npos) << text;
        }
        for (int i = 0; i < 3; ++i) {
            const std::string& p = paths[std::size_t(i)];
            EXPECT_EQ(fs::exists(p), i < c.written) << p;
            if (i >= c.written || !fs::exists(p)) continue;
            std::ostringstream held;
            held.imbue(std::locale::classic());
            held.precision(17);
            held << "16 " << (c.frames[i] == fits ? "exact" : c.how) << "\n";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) held << double(c.frames[i](x, y)) << "\n";
            std::ofstream(p + ".held") << held.str();
            argv.push_back(p);
        }
        if (c.written < 3) {
            std::string left;
            for (int i = c.written; i < 3; ++i) left += "\n" + paths[std::size_t(i)];
            EXPECT_EQ(boxes.texts,
                      std::vector<std::string>{"処理が完了しなかったため、次の画像は保存していません。\n" + left});
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        }
    }
    (void)CRegistry::RemoveRegKey("IO");
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// An abort after the first frame keeps what was written and puts the
// stored-format switch back.
TEST_F(SaveTest, AbortKeepsWrittenFrames) {
    ASSERT_TRUE(CRegistry::Write("IO", "SaveRegFileFormat", 0, CRegistry::TYPE_BOOL));
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back((out / ("a" + std::to_string(i) + ".fts")).string());
    ASSERT_TRUE(state.Begin(kRunSave));
    BatchStackSaver saver(set, state);
    saver.SetWriter([&](CZylImage& image, const std::string& path, int) {
        (void)state.Press(kRunSave);
        return CZylImageIO::WriteImageFileBpp(&image, path, DataTypeReal32);
    });
    EXPECT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, 0, 0, 0), 0);
    state.End(kRunSave);
    EXPECT_TRUE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[1]));
    int flag = 1;
    (void)CRegistry::Read("IO", "SaveRegFileFormat", 1, &flag, CRegistry::TYPE_BOOL);
    EXPECT_EQ(flag, 0);
    // A path list of another length writes nothing.
    paths.pop_back();
    EXPECT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, 0, 0, 0), 0);
}

// The cards of a plate solution, as a solver writes them.
const char* const kSolution[] = {"CTYPE1  = 'RA---TAN'",           "CTYPE2  = 'DEC--TAN'",
                                 "CRVAL1  =              83.8221", "CRVAL2  =              -5.3911",
                                 "CRPIX1  =                 10.0", "CRPIX2  =                  8.0",
                                 "CD1_1   =             -2.4E-04", "CD1_2   =              1.4E-04",
                                 "CD2_1   =              1.4E-04", "CD2_2   =              2.4E-04"};

void WriteCards(const fs::path& path, const CHeader& header) {
    std::ofstream f(path);
    for (int i = 0; i < header.GetCount(); ++i) f << header.GetAt(i) << "\n";
}

// Each aligned frame shows the frame's pixels placed on the reference's
// grid, and its plate solution places them where the frame's did: the
// frame's planes hold the FITS column and row of each pixel and one, and
// astropy (the geometry tests' oracle) compares, for every pixel, the sky
// position by the aligned frame's cards with the frame's at the position
// the pixel shows.
TEST_F(SaveTest, AlignedFramesKeepEveryPixelsSkyPosition) {
    constexpr int kW = 48, kH = 32;
    struct Row {
        const char* what;
        double dX, dY, dRot;
        int alignMethod;
        CInterp::Method interpolation;
        bool reference;
        int common, width, height;
    };
    const Row rows[] = {
        {"a whole-pixel shift", 5, 0, 0, CAlignment::CENTROID, CInterp::NEAREST, false, 0, 0, 0},
        {"a shift by parts of a pixel", 2.5, -1.25, 0, CAlignment::CENTROID, CInterp::BILINEAR, false, 0, 0, 0},
        {"a shift and a turn about the frame's centre", 3, -2, 12, CAlignment::CENTROID, CInterp::BILINEAR, false, 0, 0,
         0},
        {"a turn about the middle", -1.5, 2, -20, CAlignment::AUTO, CInterp::BILINEAR, false, 0, 0, 0},
        {"a shift onto a common canvas", 4, 3, 0, CAlignment::CENTROID, CInterp::NEAREST, false, 1, 40, 36},
        {"the reference", 0, 0, 0, CAlignment::CENTROID, CInterp::BILINEAR, true, 0, 0, 0},
    };
    ASSERT_EQ(CRegistry::Write("IO", "FitsBottomUp", std::string("no")), 1);
    std::ofstream manifest(out / "cases.txt");
    manifest.imbue(std::locale::classic());
    int number = 0;
    for (const Row& r : rows) {
        CZylImage frame(manager, DataTypeReal32, kW, kH, 3, 1.0, 0.0, 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                frame.SetPixelGrayRaw(x, y, float(x + 1), 0);
                frame.SetPixelGrayRaw(x, y, float(y + 1), 1);
                frame.SetPixelGrayRaw(x, y, 1.0f, 2);
            }
        for (int p = 0; p < 3; ++p) (void)frame.SetLevel(p, -1000.0, 1000.0);
        for (const char* card : kSolution) frame.GetHeader()->Add(card);
        frame.SetStdCtr(CfPoint{20.5, 13.25});
        const auto aligned = BatchStackSaver::Aligned(frame, r.dX, r.dY, r.dRot, r.alignMethod, r.interpolation,
                                                      r.reference, r.common, r.width, r.height);
        ASSERT_TRUE(aligned) << r.what;
        const std::string base = (out / ("case" + std::to_string(number++))).string();
        WriteCards(base + ".before", *frame.GetHeader());
        WriteCards(base + ".after", *aligned->GetHeader());
        std::ofstream planes(base + ".f32", std::ios::binary);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < aligned->GetHeight(); ++y)
                for (int x = 0; x < aligned->GetWidth(); ++x) {
                    const float v = aligned->GetPixelGrayRaw(x, y, p);
                    planes.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
        manifest << fs::path(base).filename().string() << " " << aligned->GetWidth() << " " << aligned->GetHeight()
                 << " " << kW << " " << kH << " 0 kept 0.01 1e-6 " << r.what << "\n";
    }
    manifest.close();
    const auto check = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qorimg/tests/wcs_oracle.py", (out / "cases.txt").string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

// The saving of aligned frames from solved files, with and without a
// common canvas: astropy places each saved frame's pixels where its source
// file's solution places the source pixels they show.
TEST_F(SaveTest, SavedAlignedFramesKeepTheirSky) {
    const auto solve = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/save_oracle.py", "solve", dir.string()});
    ASSERT_EQ(solve.exit_code, 0) << solve.out;
    ASSERT_EQ(CRegistry::Write("IO", "FitsBottomUp", std::string("no")), 1);
    set.GetAt(1).dX = 3, set.GetAt(1).dY = -2;
    set.GetAt(2).dX = -4, set.GetAt(2).dY = 5;
    for (auto [common, width, height] : {std::tuple{0, 0, 0}, {1, 20, 22}}) {
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i)
            paths.push_back((out / ("s" + std::to_string(common) + "_" + std::to_string(i) + ".fts")).string());
        BatchStackSaver saver(set, state);
        saver.SetWriter([](CZylImage& image, const std::string& path, int) {
            return CZylImageIO::WriteImageFileBpp(&image, path, DataTypeReal32);
        });
        ASSERT_EQ(saver.SaveAlignedImages(paths, CAlignment::CENTROID, CInterp::BILINEAR, common, width, height), 1);
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/save_oracle.py", "sky",
                                     dir.string(), "3", "-2", "-4", "5", paths[0], paths[1], paths[2]});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        for (const auto& p : paths) {
            const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", p});
            EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;
        }
    }
}

}  // namespace
