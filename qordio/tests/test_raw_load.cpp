// The raw load dialogs without their windows: the reader front over a
// recording dialog runner, the option model against the settings store and
// the file front's own reading of the section, the makers' control rules,
// the dark-frame checks and the dark-frame list. Camera raw headers come
// from fake readers registered with the file front; dark frames are small
// FITS files read by the front's own FITS reader.
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordio/DarkFrameListModel.h"
#include "qordio/RawLoadOptionsModel.h"
#include "qordio/ZylImageDscIO.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <map>

namespace {

using lumivex::CRegistry;
using lumivex::ImageReaders;
using namespace lumivex::dio;
namespace fs = std::filesystem;

const char* const kSections[] = {"Dialog\\LoadNef", "Dialog\\LoadCrw", "Dialog\\LoadRaf", "Dialog\\LoadOrf",
                                 "Dialog\\LoadPef", "Dialog\\LoadMrw", "Dialog\\LoadArw", "Dialog\\LoadDng"};

// Built on first use and then shared by the tests of this program. The file-scope using lines
// cover the short type names here.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// A 16-bit FITS frame of w x h.
void WriteFits(const fs::path& path, int w, int h) {
    // The FITS standard fixes the order of these cards: SIMPLE, BITPIX, NAXIS, then NAXIS1 (width)
    // before NAXIS2 (height).
    const std::string header = lumivex::test::FitsHeader(
        {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
         lumivex::test::FitsIntCard("NAXIS1", w), lumivex::test::FitsIntCard("NAXIS2", h)});
    // Two bytes a pixel, all zero at first. An 8 x 6 frame takes 96 bytes.
    std::string data(static_cast<std::size_t>(w * h * 2), '\0');
    // FITS stores 16-bit pixels high byte first, so the odd indexes are the low bytes. Pixel 0
    // gets 1, pixel 1 gets 3, and pixel 48 (i = 97) wraps to 0. The values stay within 0..96 and
    // are never negative.
    for (std::size_t i = 1; i < data.size(); i += 2) data[i] = static_cast<char>(i % 97);
    // A FITS data block fills whole 2880-byte records. The sum rounds up: 96 bytes become (96 +
    // 2879) / 2880 = 1 record, 2880 bytes. A size that already fits gets no extra record.
    data.resize((data.size() + 2879) / 2880 * 2880, '\0');
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary) << header << data;
}

// The camera of a fake raw file: "model;width;height" as its content.
struct FakeCamera {
    // An empty model stands for a file that could not be read; the fake header reader turns it
    // into a read error.
    std::string model;
    int width = 0, height = 0;
};

// Reads back what WriteCamera wrote. A path that does not exist gives no error here: getline
// fails, the model stays empty and both sizes end as 0.
FakeCamera CameraOf(const fs::path& path) {
    std::ifstream in(path);
    FakeCamera c;
    // Stops at the first semicolon and not at a space, so models such as "NIKON D70" come back
    // whole.
    std::getline(in, c.model, ';');
    in >> c.width;
    // Skips the semicolon at which the width stopped; without this the height would fail to parse.
    in.ignore(1);
    in >> c.height;
    return c;
}

// The read options of the last full read of each fake raw type.
std::map<int, CReadParam>& FullReads() {
    // Outlives a single test, so SetUp empties it. A type has an entry here only once its full
    // read has run, and indexing with [] adds a default one, so check count() before looking a
    // type up.
    static std::map<int, CReadParam> reads;
    return reads;
}

// Installs a header reader that works and a pixel reader that fails for the raw types. Camera
// model and size can thus be tested, while loading a raw file's pixels through these fakes ends in
// an error.
void RegisterFakeRawReaders() {
    // Depends on the raw type constants being consecutive from kNef to kDng. A type outside that
    // range gets no fake reader from this loop.
    for (int type = ImageFileType::kNef; type <= ImageFileType::kDng; ++type) {
        lumivex::ImageFormatReader reader;
        reader.readHeader = [](const lumivex::ImageReadRequest& r) {
            const FakeCamera c = CameraOf(r.path);
            if (c.model.empty()) return FileIoResult::kReadError;
            // The maker is the same whatever the model says, even for the Canon and Pentax files.
            // Tests can vary the model and the size alone.
            r.image->GetHeader()->SetCameraMaker("NIKON CORPORATION");
            r.image->GetHeader()->SetCameraModel(c.model);
            r.image->SetOrgWidth(c.width);
            r.image->SetOrgHeight(c.height);
            return FileIoResult::kOk;
        };
        // The type is captured by value, because the reader is called long after the loop variable
        // is gone.
        reader.read = [type](const lumivex::ImageReadRequest& r) {
            // Copies the options, since the request and its parameter belong to the caller. A
            // later read of the same type replaces the entry.
            FullReads()[type] = *r.param;
            return FileIoResult::kReadError;
        };
        ImageReaders::Register(type, reader);
    }
}

// The model must not contain a semicolon, because CameraOf splits the text there.
void WriteCamera(const fs::path& path, const std::string& model, int w, int h) {
    std::ofstream(path) << model << ";" << w << ";" << h;
}

// Scripted message answers, recorded texts.
struct Messages {
    // Used up from the front, one for each message. When the script runs out the handler answers
    // IDCANCEL, so a question the test did not expect is refused and not accepted.
    std::deque<int> answers;
    std::vector<std::string> texts;
    Messages() {
        // The handler keeps a pointer to this object, so the object must stay in place while it is
        // installed.
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            if (answers.empty()) return lumivex::IDCANCEL;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    // Takes the handler out again before the members go away. Two of these should not overlap:
    // whichever ends first clears the handler for both.
    ~Messages() { lumivex::SetMessageHandler({}); }
};

// The dialogs the front asked for, answered by a script.
struct Runner {
    // Copies of the fields the front had filled in. The strings are copied because the model does
    // not belong to the runner.
    struct Asked {
        RawLoadVariant variant;
        std::string path, name, section;
        int fileCount, hideDark;
        std::uint32_t background;
    };
    std::vector<Asked> asked;
    std::deque<int> answers;
    // Plays the user at the open dialog: it may change fields or press OK through the model. It
    // may stay empty.
    std::function<void(RawLoadOptionsModel&)> onShow;
    Runner() {
        SetRawLoadDialogRunner([this](RawLoadOptionsModel& m) {
            const auto& f = m.F();
            // Recorded before onShow runs, so the entry shows what the front passed in and not
            // what the scripted user changed.
            asked.push_back({m.Variant(), f.path, f.formatName, f.section, f.fileCount, f.hideDark, f.background});
            if (onShow) onShow(m);
            // An empty script means OK, the opposite of the message script, which falls back to
            // cancel. Tests therefore list an answer only where they want a cancel.
            if (answers.empty()) return lumivex::IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Runner() { SetRawLoadDialogRunner({}); }
};

// Gives each test empty settings sections, its own folder and the fake raw readers. Settings and
// readers are global state, so a test must not count on anything an earlier one stored.
class RawLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the test and not after it, so a test that stopped halfway cannot disturb
        // the next one.
        for (const char* s : kSections) (void)CRegistry::RemoveRegKey(s);
        dir_ = lumivex::test::MakeTempDir("rawload");
        RegisterFakeRawReaders();
        FullReads().clear();
    }
    // The readers are registered globally; resetting them keeps the fakes away from tests outside
    // this fixture.
    void TearDown() override { ImageReaders::Reset(); }
    // Creates the file and returns its path. The extension decides the content: a FITS type gets a
    // real frame and ignores the model, while another type, .tif included, gets the camera text.
    fs::path File(const std::string& name, const std::string& model = "NIKON D70", int w = 3008, int h = 2000) {
        const fs::path p = dir_ / name;
        if (CZylImageIO::GetFileType(p.string()) == ImageFileType::kFits)
            WriteFits(p, w, h);
        else
            WriteCamera(p, model, w, h);
        return p;
    }
    fs::path dir_;
};

// --- The front ---

TEST_F(RawLoad, FrontAsksOncePerFormatAndRun) {
    Runner runner;
    CZylImageDscIO front(Manager());
    CReadParam param;
    // Two files of one format, one with its extension in capitals, and one of a second format:
    // three files, but two questions.
    const std::string nef1 = File("a.nef").string(), nef2 = File("b.NEF").string(), cr2 = File("c.cr2").string();
    EXPECT_EQ(front.SettingRawParam(nef1, &param, 0x123456, 1), 1);
    EXPECT_EQ(front.SettingRawParam(nef2, &param, 0x123456, 1), 1);
    EXPECT_EQ(front.SettingRawParam(cr2, &param, 0x123456, 1), 1);
    // One bit for each format asked about: 0x08 for NEF and 0x04 for the Canon family, 0x0C
    // together. The second NEF finds its bit set and opens no dialog, yet still returns 1.
    EXPECT_EQ(front.AskedMask(), 0x08u | 0x04u);
    ASSERT_EQ(runner.asked.size(), 2u);
    EXPECT_EQ(runner.asked[0].variant, RawLoadVariant::Nef);
    EXPECT_EQ(runner.asked[0].name, "NEF");
    EXPECT_EQ(runner.asked[0].section, "Dialog\\LoadNef");
    EXPECT_EQ(runner.asked[0].fileCount, 1);
    EXPECT_EQ(runner.asked[0].background, 0x123456u);
    EXPECT_EQ(runner.asked[1].name, "CRW/CR2/CR3");
    // Init starts a new run: the mask is emptied, so the next NEF asks again.
    front.Init();
    EXPECT_EQ(front.AskedMask(), 0u);
    EXPECT_EQ(front.SettingRawParam(nef2, &param, 0, 1), 1);
    EXPECT_EQ(runner.asked.size(), 3u);

    // A cancel leaves the bit clear: the next file of the format asks again.
    runner.answers = {lumivex::IDCANCEL};
    front.Init();
    // 0 reports the cancel, and 1 means that loading may go on, with or without a dialog.
    EXPECT_EQ(front.SettingRawParam(nef1, &param, 0, 1), 0);
    EXPECT_EQ(front.AskedMask(), 0u);
    EXPECT_EQ(front.SettingRawParam(nef2, &param, 0, 1), 1);
    // Three dialogs before, plus the cancelled one and the repeated one. The repeat is accepted
    // because the script is empty by then.
    EXPECT_EQ(runner.asked.size(), 5u);
}

TEST_F(RawLoad, FrontTiffRawSharesTheCanonBit) {
    Runner runner;
    lumivex::CameraRawChecks checks;
    // Tells raw TIFFs from plain ones by file name: raw1.tif and raw2.tif count as raw, plain.tif
    // does not. The content plays no part.
    checks.checkTiffRaw = [](const fs::path& p) { return p.filename().string().rfind("raw", 0) == 0 ? 1 : 0; };
    ImageReaders::SetCameraRawChecks(checks);
    CZylImageDscIO front(Manager());
    const std::string plain = File("plain.tif").string(), raw1 = File("raw1.tif").string(),
                      raw2 = File("raw2.tif").string(), cr2 = File("c.cr2").string();
    CReadParam p;
    p.SetFileType(ImageFileType::kTiff);
    // A plain TIFF passes straight through with 1: no dialog opens and the file type stays TIFF.
    EXPECT_EQ(front.SettingRawParam(plain, &p, 0, 0), 1);
    EXPECT_TRUE(runner.asked.empty());
    EXPECT_EQ(p.GetFileType(), ImageFileType::kTiff);
    EXPECT_EQ(front.SettingRawParam(raw1, &p, 0, 0), 1);
    // The question about a raw TIFF turns the caller's type into the Canon one, and the dialog
    // uses the Canon section.
    EXPECT_EQ(p.GetFileType(), ImageFileType::kCrw);
    ASSERT_EQ(runner.asked.size(), 1u);
    EXPECT_EQ(runner.asked[0].section, "Dialog\\LoadCrw");
    // The raw TIFF has already set the shared bit, so the CR2 opens no dialog.
    EXPECT_EQ(front.SettingRawParam(cr2, &p, 0, 0), 1);
    // A fresh parameter is needed, because the first one has already been switched to kCrw and
    // could not show whether the type is left alone.
    CReadParam second;
    second.SetFileType(ImageFileType::kTiff);
    EXPECT_EQ(front.SettingRawParam(raw2, &second, 0, 0), 1);
    EXPECT_EQ(second.GetFileType(), ImageFileType::kTiff);  // kept as the caller set it
    EXPECT_EQ(runner.asked.size(), 1u);
}

TEST_F(RawLoad, FrontLeavesOtherTypesAndHidesTheDark) {
    Runner runner;
    CReadParam p;
    // Its address is what matters here, as the comparison below is by pointer. It is declared in
    // the test's own scope so that it outlives the calls that carry it.
    CZylImage borrowed;
    p.SetFileType(ImageFileType::kFits);
    p.SetRawDarkImage(&borrowed);
    p.SetRawDarkFile(0);
    p.SetRawDark(1);
    p.SetRawType(RAW_READ_GRAY);
    const CReadParam before = p;
    // For a type that is not camera raw the call returns 0, opens no dialog and does not touch the
    // parameter.
    EXPECT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kFits, File("x.fits").string(), 1, &p, 0, 0,
                                                  nullptr),
              0);
    EXPECT_TRUE(runner.asked.empty());
    // Compares the listed settings one by one, images by address. A setting missing from this list
    // could change without the test noticing.
    auto same = [](const CReadParam& a, const CReadParam& b) {
        return a.GetFileType() == b.GetFileType() && a.GetRawDarkImage() == b.GetRawDarkImage() &&
               a.IsRawDarkFile() == b.IsRawDarkFile() && a.IsRawDark() == b.IsRawDark() &&
               a.GetRawType() == b.GetRawType() && a.IsRawColorAuto() == b.IsRawColorAuto() &&
               a.IsRawAutoStretch() == b.IsRawAutoStretch() && a.GetRawDirect() == b.GetRawDirect();
    };
    EXPECT_TRUE(same(p, before));
    // A cancelled question leaves them too.
    runner.answers = {lumivex::IDCANCEL};
    EXPECT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kNef, File("a.nef").string(), 1, &p, 0, 0,
                                                  nullptr),
              0);
    EXPECT_TRUE(same(p, before));

    // Hide-dark: whatever the dialog chose, no dark frame.
    runner.onShow = [](RawLoadOptionsModel& m) { m.F().darkCorrect = 1; };
    // The arguments after the type are the path, file count, parameter, background, hide-dark flag
    // and keeper: 3 files with the dark hidden here. The flag wins over the darkCorrect = 1 that
    // the script sets.
    EXPECT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kNef, File("a.nef").string(), 3, &p, 0, 1,
                                                  nullptr),
              1);
    EXPECT_EQ(runner.asked.back().fileCount, 3);
    EXPECT_EQ(runner.asked.back().hideDark, 1);
    // The pointer set at the start of the test is cleared as well, so no old dark frame slips into
    // this load.
    EXPECT_EQ(p.GetRawDarkImage(), nullptr);
    EXPECT_EQ(p.IsRawDarkFile(), 1);
    EXPECT_EQ(p.IsRawDark(), 0);
}

TEST_F(RawLoad, FrontChoosesTheFujifilmDialogByComponentType) {
    Runner runner;
    lumivex::CameraRawChecks checks;
    checks.rafComponentType = [](const fs::path& p) {
        const std::string n = p.filename().string();
        // 2 leads to the Bayer dialog. Both 1 and 0 lead to the other one, so a file the check
        // cannot classify still gets a dialog. The names need no files behind them, because this
        // check looks at the name alone.
        return n == "bayer.raf" ? 2 : n == "honey.raf" ? 1 : 0;
    };
    ImageReaders::SetCameraRawChecks(checks);
    CReadParam p;
    for (const char* name : {"bayer.raf", "honey.raf", "unreadable.raf"})
        (void)CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kRaf, (dir_ / name).string(), 1, &p, 0, 1,
                                                  nullptr);
    ASSERT_EQ(runner.asked.size(), 3u);
    EXPECT_EQ(runner.asked[0].variant, RawLoadVariant::RafBayer);
    EXPECT_EQ(runner.asked[1].variant, RawLoadVariant::Raf);
    EXPECT_EQ(runner.asked[2].variant, RawLoadVariant::Raf);
    EXPECT_EQ(runner.asked[2].name, "RAF");
}

// --- The model against the settings ---

std::string Stored(const std::string& section, const std::string& name) {
    // The default text separates a value that was never written from one written as an empty
    // string. Numbers and flags are compared as text too: "1", "yes", "no".
    std::string v;
    (void)CRegistry::Read(section, name, std::string("<none>"), v);
    return v;
}

TEST_F(RawLoad, OkWritesTheSectionAndTheFrontReadsIt) {
    struct Case {
        int imageMode, colorMode, colorAdjust, autoStretch;
        RawReadType type;
        int colorAuto, stretch;
    };
    // All four cases ask for auto stretch, but it takes effect only in the second: developed (1),
    // colour (0), manual adjust (1). Raw mode gives RAW_READ_RAW, colour mode 1 gives gray, and
    // adjust 0 gives automatic colour; in each of these stretch comes back 0.
    const Case cases[] = {
        {0, 0, 0, 1, RAW_READ_RAW, 1, 0},
        {1, 0, 1, 1, RAW_READ_COLOR, 0, 1},
        {1, 1, 1, 1, RAW_READ_GRAY, 0, 0},
        {1, 0, 0, 1, RAW_READ_COLOR, 1, 0},
    };
    for (const Case& c : cases) {
        RawLoadOptionsModel m(RawLoadVariant::Dng, Manager());
        m.F().path = File("a.dng", "Pentax K10D").string();
        m.F().section = "Dialog\\LoadDng";
        // Path and section have to be set first: Start loads the settings from the section and
        // takes the camera model from the file's header.
        m.Start(nullptr);
        EXPECT_EQ(m.F().cameraModel, "Pentax K10D");
        // Option clicks never write.
        m.F().imageMode = c.imageMode;
        m.UpdateControlStates();
        EXPECT_EQ(Stored("Dialog\\LoadDng", "ImageType"), "<none>");
        m.F().colorMode = c.colorMode;
        m.F().colorAdjust = c.colorAdjust;
        m.F().autoStretch = c.autoStretch;
        ASSERT_EQ(m.OnOK(), RawLoadOptionsModel::OkResult::Accept);
        EXPECT_EQ(Stored("Dialog\\LoadDng", "Dark"), "no");
        EXPECT_EQ(Stored("Dialog\\LoadDng", "ImageType"), std::to_string(c.imageMode));
        EXPECT_EQ(Stored("Dialog\\LoadDng", "Color"), std::to_string(c.colorMode));
        EXPECT_EQ(Stored("Dialog\\LoadDng", "ColorCorrect"), std::to_string(c.colorAdjust));
        EXPECT_EQ(Stored("Dialog\\LoadDng", "AutoColor"), "yes");
        EXPECT_EQ(Stored("Dialog\\LoadDng", "DarkFile"), "<none>");  // an empty list writes nothing
        CReadParam p;
        // The file front reads the section with its own code. The model's writer and this reader
        // must agree on names and meanings, so a change to one has to be matched in the other.
        CZylImageIO::ReadLoadDngParam(&p);
        EXPECT_EQ(p.GetRawType(), c.type);
        EXPECT_EQ(p.IsRawColorAuto(), c.colorAuto);
        EXPECT_EQ(p.IsRawAutoStretch(), c.stretch);
        (void)CRegistry::RemoveRegKey("Dialog\\LoadDng");
    }
}

TEST_F(RawLoad, TitleAndSummary) {
    RawLoadOptionsModel m(RawLoadVariant::Nef, Manager());
    m.F().path = File("DSC_0001.nef").string();
    m.F().formatName = "NEF";
    m.F().section = "Dialog\\LoadNef";
    m.F().fileCount = 3;
    // Written before Start, which is when the summary is built. These values sit in a subkey of
    // the dialog's section, not in the section itself.
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadNef\\BayerToRgbCorrect", "Gamma", 1, CRegistry::TYPE_BOOL), 1);
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadNef\\BayerToRgbCorrect", "GammaValue", 2.2), 1);
    m.Start(nullptr);
    // With more than one file the title ends with the total count, here 3, which includes the
    // named file.
    EXPECT_EQ(m.Title(), "NEF形式・読み込み設定 [ DSC_0001.nef ] ほか計3枚");
    // A gamma that is switched on shows its value with two decimals, so 2.2 becomes 2.20.
    EXPECT_EQ(m.F().summary.Gamma, "あり(2.20)");
    EXPECT_EQ(m.F().summary.WBGain, "あり");
    // Several files: the thumbnail colour rows follow the manual mode alone.
    EXPECT_EQ(m.F().thumbnailColor, 1);
    m.F().fileCount = 1;
    // The title is made from the current fields on each call: lowering the count is enough to drop
    // the suffix, without another Start.
    EXPECT_EQ(m.Title(), "NEF形式・読み込み設定 [ DSC_0001.nef ]");
}

// --- The makers' rules ---

TEST_F(RawLoad, ControlStatesOfEveryVariant) {
    struct Case {
        RawLoadVariant variant;
        const char* model;
        // The state before the rules run, in the order in which the loop below assigns it.
        int reduced, imageMode, colorAdjust, dark;
        // After the rules:
        int wantMode, wantAdjust, wantDark;
        // Control ids to test after the rules. A row names just the controls it is about; the
        // state of others is not checked.
        std::vector<int> enabled, disabled;
    };
    using V = RawLoadVariant;
    // Some rows force values. A reduced raw moves mode 0 to 1 and clears adjust and dark. The
    // E5700 with dark on goes from mode 1 to 0; with dark off it keeps mode 1 but loses adjust.
    // Models match exactly: "E-5" forces adjust to 1 while "E-510" keeps 0, and "finepixs2pro" in
    // small letters does not get the treatment of "FinePixS2Pro".
    const std::vector<Case> cases = {
        {V::Dng, "X", 0, 0, 0, 0, 0, 0, 0, {}, {12023, 12025, 12028, 12058, 15004, 12051}},
        {V::Dng, "X", 0, 1, 1, 1, 1, 1, 1, {12023, 12029, 12030, 15004, 12051, 12052}, {12058}},
        {V::Crw, "Canon", 1, 0, 1, 1, 1, 0, 0, {12028}, {12021, 12050, 12029}},
        {V::Crw, "Canon", 0, 1, 1, 0, 1, 1, 0, {12021, 12050, 12029, 12028}, {12051}},
        {V::Nef, "NIKON D3", 1, 0, 1, 1, 1, 0, 0, {12028}, {12021, 12029, 12050}},
        {V::Nef, "E5700", 0, 1, 1, 1, 0, 1, 1, {12021}, {12022, 12025, 12026, 12028, 12029}},
        {V::Nef, "E5700", 0, 1, 1, 0, 1, 0, 0, {12022, 12028}, {12029}},
        {V::Orf, "E-5", 0, 1, 0, 0, 1, 1, 0, {12029}, {12028}},
        {V::Orf, "E-510", 0, 1, 0, 0, 1, 0, 0, {12028, 12029}, {}},
        {V::RafBayer, "X-T1", 0, 1, 0, 0, 1, 1, 0, {12029}, {12028}},
        {V::Raf, "FinePixS2Pro", 0, 0, 0, 0, 0, 0, 0, {}, {12042, 12043, 12045, 12048, 12049}},
        {V::Raf, "FinePixS2Pro", 0, 1, 0, 0, 1, 0, 0, {12042, 12043, 12044, 12045}, {12048, 12049}},
        {V::Raf, "finepixs2pro", 0, 0, 0, 0, 0, 0, 0, {12042, 12048}, {}},
        {V::Raf,
         "FinePix S5Pro",
         0,
         0,
         1,
         1,
         1,
         0,
         0,
         {12024, 12028, 12048, 12049},
         {12021, 12029, 12058, 12043, 12042, 12050, 12051, 12057}},
    };
    // The factory is set globally, so the test begins with none installed.
    SetRawDevelopSettingsFactory({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // A new model for each row and no Start: the fields are set by hand, so neither a file nor
        // a stored section has a say in the result.
        RawLoadOptionsModel m(c.variant, Manager());
        m.F().cameraModel = c.model;
        m.F().reducedRaw = c.reduced;
        m.F().imageMode = c.imageMode;
        m.F().colorAdjust = c.colorAdjust;
        m.F().darkCorrect = c.dark;
        // Applies the rules to the fields and the enabled states together; the checks below read
        // both.
        m.UpdateControlStates();
        EXPECT_EQ(m.F().imageMode, c.wantMode);
        EXPECT_EQ(m.F().colorAdjust, c.wantAdjust);
        EXPECT_EQ(m.F().darkCorrect, c.wantDark);
        for (int id : c.enabled) EXPECT_TRUE(m.IsEnabled(id)) << id;
        for (int id : c.disabled) EXPECT_FALSE(m.IsEnabled(id)) << id;
    }
    // The Coolpix with its dark switched off again: development comes back,
    // manual stays off.
    RawLoadOptionsModel m(V::Nef, Manager());
    m.F().cameraModel = "E5700";
    m.F().darkCorrect = 1;
    // The rules must work from the current fields each time. If a control that was once disabled
    // stayed so, the second call below could not bring 12022 back.
    m.UpdateControlStates();
    EXPECT_FALSE(m.IsEnabled(12022));
    m.F().darkCorrect = 0;
    m.UpdateControlStates();
    EXPECT_TRUE(m.IsEnabled(12022));
    EXPECT_FALSE(m.IsEnabled(12029));
}

TEST_F(RawLoad, DynamicRangeAndDirection) {
    ASSERT_EQ(DynamicRangeList().size(), 7u);
    EXPECT_EQ(DynamicRangeIndexOf(200), 0);
    // 230 is the fifth of the seven entries, so its index is 4.
    EXPECT_EQ(DynamicRangeIndexOf(230), 4);
    EXPECT_EQ(DynamicRangeValueOf("400%", 0), 400);
    // The second argument is the fallback: "200%" is not found as a text with a value, so 7 comes
    // back unchanged.
    EXPECT_EQ(DynamicRangeValueOf("200%", 7), 7);

    // Stored ahead of Start, so the model has to pick up both values from the section.
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadRaf", "DynamicRange", 200, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write("Dialog\\LoadRaf", "Direct", 0, CRegistry::TYPE_INT), 1);
    RawLoadOptionsModel m(RawLoadVariant::Raf, Manager());
    m.F().path = File("f.raf", "FinePixS2Pro").string();
    m.F().section = "Dialog\\LoadRaf";
    m.Start(nullptr);
    EXPECT_EQ(m.F().dynamicRange, 200);
    EXPECT_EQ(m.F().direction, 0);
    // The value handed on is one higher than the stored direction: 0 becomes 1.
    EXPECT_EQ(m.F().honeycombDirect, 1);
    // The face maps the first entry's text back: 0 is stored.
    m.F().dynamicRange = DynamicRangeValueOf(DynamicRangeList()[DynamicRangeIndexOf(200)].text, 200);
    m.F().direction = 1;
    ASSERT_EQ(m.OnOK(), RawLoadOptionsModel::OkResult::Accept);
    EXPECT_EQ(Stored("Dialog\\LoadRaf", "DynamicRange"), "0");
    EXPECT_EQ(Stored("Dialog\\LoadRaf", "Direct"), "1");
    CReadParam p;
    CZylImageIO::ReadLoadRafParam(&p);
    // The file front adds the same one: stored direction 1 is read as 2.
    EXPECT_EQ(p.GetRawDirect(), static_cast<eHONEYCOMB_DIRECT>(2));

    // The Settings button hands "垂直" + 1 on.
    struct Recorder : IRawDevelopSettingsDialog {
        // Points to the test's variable, because the model owns the dialog and the value has to be
        // readable after the dialog is gone.
        std::uint8_t* direct;
        explicit Recorder(std::uint8_t* d) : direct(d) {}
        void SetPreviewFile(int) override {}
        void SetPreviewPath(const std::string&) override {}
        void SetPreviewBackGroundColor(std::uint32_t) override {}
        void SetIsUseThumbnailColor(int) override {}
        void SetRegKey(const std::string&) override {}
        void SetCFA(int, int) override {}
        void SetBrightness(int) override {}
        void SetHoneyCombDirect(std::uint8_t d) override { *direct = d; }
        void SetDarkCorrect(int) override {}
        void SetDarkCorrectImagePtr(CZylImage*) override {}
        int DoModal() override { return lumivex::IDOK; }
    };
    std::uint8_t handed = 0;
    // The factory holds a reference to a local variable, so it has to be removed before the test
    // ends.
    SetRawDevelopSettingsFactory(
        [&](const std::shared_ptr<CVmManager>&) { return std::make_unique<Recorder>(&handed); });
    EXPECT_TRUE(m.OnDevelopSettings());
    EXPECT_EQ(handed, 2);
    SetRawDevelopSettingsFactory({});
}

// --- Dark frames ---

TEST_F(RawLoad, DarkFileMatching) {
    struct Case {
        // Names only; no such files exist. The check works from the model's fields and does not
        // open anything.
        const char* file;
        const char* dark;
        const char* darkModel;
        int darkW, darkH;
        bool matched;
    };
    // Equal extensions lead to a comparison of model, width and height. With different extensions
    // a dark whose extension is on the refused raw list fails, and another one passes unchecked:
    // d.cr2 at 1 x 1 is accepted for a 10 x 10 a.nef.
    const Case cases[] = {
        {"a.cr2", "d.nef", "Canon EOS", 10, 10, false},  // a raw file of another format
        {"a.cr2", "d.fits", "", -1, -1, true},           // FITS: no check
        {"a.cr2", "d.CR2", "Canon EOS", 10, 10, true},
        {"a.cr2", "d.cr2", "Canon EOS 5D", 10, 10, false},
        {"a.cr2", "d.cr2", "canon eos", 10, 10, false},  // the model compares with case
        {"a.cr2", "d.cr2", "Canon EOS", 10, 12, false},
        {"a.nef", "d.cr2", "Canon EOS", 1, 1, true},  // cr2 is not in the refused list
        {"a.nef", "d.tif", "", 1, 1, true},
        {"a.cr2", "d.DNG", "Canon EOS", 10, 10, false},           // the list compares without case
        {"a.CR2", "d.cr2", "Canon EOS", 10, 10, true},            // so do the two extensions
        {"night.nef/a.cr2", "darks.nef/d.fits", "", 1, 1, true},  // a folder's dot is no extension
        {"a.cr2", "d", "Canon EOS", 10, 10, true},                // a dark without extension: no check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.dark);
        // The variant stays Crw even for the NEF rows, since the extension is taken from the path.
        RawLoadOptionsModel m(RawLoadVariant::Crw, Manager());
        m.F().path = c.file;
        // The image side is the same in all rows, "Canon EOS" at 10 x 10, so the outcome depends
        // on the file names and the dark's values.
        m.F().cameraModel = "Canon EOS";
        m.F().width = m.F().height = 10;
        m.F().darkPath = c.dark;
        m.F().darkModel = c.darkModel;
        m.F().darkWidth = c.darkW;
        m.F().darkHeight = c.darkH;
        EXPECT_EQ(m.IsDarkFileMatched(), c.matched);
    }
}

// A model on a CR2 file with dark correction and a remembered dark.
std::unique_ptr<RawLoadOptionsModel> DarkModel(const std::string& file, const std::string& dark, RawLoadVariant v) {
    (void)CRegistry::Write("Dialog\\LoadCrw", "DarkFile0", dark);
    // The dark was written to the section just above because Start is what loads the remembered
    // list.
    auto m = std::make_unique<RawLoadOptionsModel>(v, Manager());
    m->F().path = file;
    // The refusal message names the image by this short name, not by its full path.
    m->F().fileName = CZylImageIO::GetFileName(file);
    m->F().section = "Dialog\\LoadCrw";
    m->Start(nullptr);
    // Set after Start, which would otherwise replace it with the value from the section.
    m->F().darkCorrect = 1;
    // Raw mode keeps the colour warning away, so the tests reach the dark check directly. The
    // warning's own test sets the mode back to 1.
    m->F().imageMode = 0;
    return m;
}

TEST_F(RawLoad, OkRefusesOrReadsTheDark) {
    const std::string cr2 = File("a.cr2", "Canon EOS", 8, 6).string();
    {
        Messages box;
        // A NEF dark for a CR2 is refused because of its extension, before model or size matter.
        auto m = DarkModel(cr2, File("d.nef", "NIKON", 8, 6).string(), RawLoadVariant::Crw);
        EXPECT_EQ(m->OnOK(), RawLoadOptionsModel::OkResult::Stay);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(
            box.texts[0],
            "ダーク補正画像ファイルが\na.cr2\nのダーク画像ではありません。\nダーク補正ファイルを確認してください。");
        // A refused OK saves nothing, so the section still has no "Dark" value.
        EXPECT_EQ(Stored("Dialog\\LoadCrw", "Dark"), "<none>");
    }
    {
        Messages box;
        // Same format and model, but 8 x 7 against 8 x 6: one differing side is enough to refuse.
        auto m = DarkModel(cr2, File("d.cr2", "Canon EOS", 8, 7).string(), RawLoadVariant::Crw);
        EXPECT_EQ(m->OnOK(), RawLoadOptionsModel::OkResult::Stay);  // another size
        EXPECT_EQ(box.texts.size(), 1u);
    }
    // An unreadable dark of the same camera: No stays, Yes saves "Dark" on
    // and opens without it.
    const std::string broken = File("broken.cr2", "Canon EOS", 8, 6).string();
    // Model and size agree, so this dark passes the match; it fails later, when the fake reader
    // refuses its pixels. That is what brings up the question.
    for (int answer : {lumivex::IDNO, lumivex::IDYES}) {
        (void)CRegistry::RemoveRegKey("Dialog\\LoadCrw");
        // A new script for each pass, so the text count starts again from zero.
        Messages box;
        box.answers = {answer};
        auto m = DarkModel(cr2, broken, RawLoadVariant::Crw);
        const auto r = m->OnOK();
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], strings::kDarkUnreadable);
        if (answer == lumivex::IDNO) {
            EXPECT_EQ(r, RawLoadOptionsModel::OkResult::Stay);
            EXPECT_EQ(Stored("Dialog\\LoadCrw", "Dark"), "<none>");
        } else {
            EXPECT_EQ(r, RawLoadOptionsModel::OkResult::Accept);
            // The saved setting and the field part here: the section keeps "yes" for the next
            // time, while the field goes to 0 for this load.
            EXPECT_EQ(Stored("Dialog\\LoadCrw", "Dark"), "yes");
            EXPECT_EQ(m->F().darkCorrect, 0);
            EXPECT_EQ(m->Dark().image, nullptr);
        }
    }
    // A FITS dark is read afresh and owned by the caller.
    {
        Messages box;
        // A FITS dark goes through the real reader, so its pixels do load. It carries no camera
        // model, and none is needed.
        auto m = DarkModel(cr2, File("d.fits", "", 8, 6).string(), RawLoadVariant::Crw);
        ASSERT_EQ(m->OnOK(), RawLoadOptionsModel::OkResult::Accept);
        EXPECT_TRUE(box.texts.empty());
        ASSERT_NE(m->Dark().image, nullptr);
        EXPECT_EQ(m->Dark().image->GetWidth(), 8);
        EXPECT_EQ(m->Dark().fromFile, 1);
        // The same image twice: the plain pointer is for use and the shared one keeps it alive.
        EXPECT_EQ(m->Dark().owned.get(), m->Dark().image);
        EXPECT_EQ(Stored("Dialog\\LoadCrw", "DarkFile0"), (dir_ / "d.fits").string());
    }
}

TEST_F(RawLoad, DarkColourWarningComesFirst) {
    const std::string cr2 = File("a.cr2", "Canon EOS", 8, 6).string();
    for (int answer : {lumivex::IDCANCEL, lumivex::IDOK}) {
        (void)CRegistry::RemoveRegKey("Dialog\\LoadCrw");
        Messages box;
        // Holds a single answer. If a second message follows, it gets the default cancel, so the
        // run ends with Stay either way.
        box.answers = {answer};
        auto m = DarkModel(cr2, File("d.nef", "NIKON", 8, 6).string(), RawLoadVariant::Crw);
        // Developed mode with adjust 0 while dark correction is on is the combination that raises
        // the warning.
        m->F().imageMode = 1;
        m->F().colorAdjust = 0;
        const auto r = m->OnOK();
        EXPECT_EQ(r, RawLoadOptionsModel::OkResult::Stay);
        // Stops the test here if no message came; reading the first text below would otherwise go
        // past the end.
        ASSERT_GE(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], strings::kDarkColourWarning);
        // Cancel asks nothing more and saves nothing; OK goes on to the
        // dark check, which refuses the NEF.
        EXPECT_EQ(box.texts.size(), answer == lumivex::IDOK ? 2u : 1u);
        EXPECT_EQ(Stored("Dialog\\LoadCrw", "ImageType"), "<none>");
    }
    // The DNG dialog asks no such question.
    Messages box;
    // No Start and no file: OnOK works on the fields as constructed, plus the section and mode set
    // below.
    RawLoadOptionsModel dng(RawLoadVariant::Dng, Manager());
    dng.F().section = "Dialog\\LoadDng";
    dng.F().imageMode = 1;
    EXPECT_EQ(dng.OnOK(), RawLoadOptionsModel::OkResult::Accept);
    EXPECT_TRUE(box.texts.empty());
}

TEST_F(RawLoad, DarkFramesOfATwoFormatCommandAreOwnedOnce) {
    Runner runner;
    const std::string fits1 = File("d1.fits", "", 8, 6).string(), fits2 = File("d2.fits", "", 8, 6).string();
    runner.onShow = [&](RawLoadOptionsModel& m) {
        // One script serves both dialogs and tells them apart by section: the NEF question gets
        // the first frame, the Canon one the second.
        m.Darks().AddFile(m.F().section == "Dialog\\LoadNef" ? fits1 : fits2);
        // AddFile changes the list; this call then lets the model take over the newly selected
        // dark, as a click in the list would.
        m.OnDarkSelected();
        m.F().darkCorrect = 1;
        // The runner's answer alone does not run the model's OK handling, so the script calls it
        // to get the dark read. A failed ASSERT leaves just this lambda, not the whole test.
        ASSERT_EQ(m.OnOK(), RawLoadOptionsModel::OkResult::Accept);
    };
    // Weak pointers watch the two frames without keeping them alive.
    std::weak_ptr<CZylImage> first, second;
    CReadParam command;
    {
        // Owns the frames of one command. The parameter holds a borrowed pointer only, so the
        // keeper has to live as long as that pointer is used.
        DarkFrameKeeper keeper;
        ASSERT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kNef, File("a.nef").string(), 2,
                                                      &command, 0, 0, &keeper),
                  1);
        ASSERT_EQ(keeper.size(), 1u);
        first = keeper[0];
        EXPECT_EQ(command.GetRawDarkImage(), keeper[0].get());
        ASSERT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kCrw, File("b.cr2").string(), 2,
                                                      &command, 0, 0, &keeper),
                  1);
        ASSERT_EQ(keeper.size(), 2u);
        second = keeper[1];
        // The second answer replaced the borrowed pointer; the first frame
        // is still held by the command.
        EXPECT_EQ(command.GetRawDarkImage(), keeper[1].get());
        EXPECT_EQ(command.IsRawDarkFile(), 1);
        EXPECT_EQ(command.IsRawDark(), 1);
        EXPECT_FALSE(first.expired());
    }
    // The keeper went out of scope and was the last owner, so both frames are gone. The command's
    // pointer now leads nowhere and must not be followed.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
    // Without a keeper the frame cannot outlive the call: no dark is handed on.
    CReadParam lone;
    // The call still succeeds; it merely drops the dark, clearing both the pointer and the flag.
    ASSERT_EQ(CZylImageDscIO::GetLoadDcamRawParam(Manager(), ImageFileType::kNef, File("a.nef").string(), 1, &lone, 0,
                                                  0, nullptr),
              1);
    EXPECT_EQ(lone.GetRawDarkImage(), nullptr);
    EXPECT_EQ(lone.IsRawDark(), 0);
}

// --- The dark-frame list ---

struct Docs : IDarkFrameDocuments {
    // Filled in by the test. Each entry has a title, a pointer that identifies the document and a
    // function that returns its image, which may be null.
    std::vector<DarkFrameDocument> docs;
    std::vector<DarkFrameDocument> Documents() const override { return docs; }
};

TEST_F(RawLoad, RememberedFiles) {
    const std::string s = "Dialog\\LoadNef";
    std::vector<std::string> files;
    // Writes one value more than the list reads: DarkFile0 to DarkFile5, of which DarkFile5 is
    // ignored.
    for (int i = 0; i < 6; ++i) {
        files.push_back(File("d" + std::to_string(i) + ".fits", "", 4, 4).string());
        ASSERT_EQ(CRegistry::Write(s, "DarkFile" + std::to_string(i), files.back()), 1);
    }
    // Deleted after its path was stored, which leaves a remembered name without a file.
    fs::remove(files[1]);
    DarkFrameListModel list(Manager());
    list.ReadRegFile(s, "DarkFile");
    ASSERT_EQ(list.Entries().size(), 4u);  // five read, the missing one skipped
    EXPECT_EQ(list.Entries()[0].text, files[0]);
    EXPECT_EQ(list.Entries()[1].text, files[2]);
    EXPECT_EQ(list.Selected(), 0);
    // The entries are files 0, 2, 3 and 4, so index 2 is files[3].
    list.Select(2);
    // Writes the selected file first and the rest in list order: files 3, 0, 2, 4 go to DarkFile0
    // to DarkFile3. Values beyond the list's length are neither changed nor deleted.
    list.WriteRegFile(s, "DarkFile");
    EXPECT_EQ(Stored(s, "DarkFile0"), files[3]);  // the selected one on top
    EXPECT_EQ(Stored(s, "DarkFile1"), files[0]);
    EXPECT_EQ(Stored(s, "DarkFile3"), files[4]);
    EXPECT_EQ(Stored(s, "DarkFile4"), files[4]);  // higher stale values stay
    EXPECT_EQ(Stored(s, "DarkFile5"), files[5]);
    EXPECT_EQ(Stored(s, "DarkFile"), "<none>");  // no document chosen: the empty title

    // Adding a listed file leaves it once, on top, selected.
    list.AddFile(files[2]);
    EXPECT_EQ(list.Entries().size(), 4u);
    EXPECT_EQ(list.Entries()[0].text, files[2]);
    EXPECT_EQ(list.Selected(), 0);
}

TEST_F(RawLoad, DocumentsAndFiles) {
    const std::string s = "Dialog\\LoadNef";
    CZylImage docImage(Manager(), DataTypeReal32, 4, 3, 1, 1.0, 0.0, 1);
    // A path unlike the title "Dark.fts", so the check on the selected info shows which of the two
    // it reports.
    docImage.SetOrgFileName(std::string("/x/dark.nef"));
    docImage.GetHeader()->SetCameraMaker("NIKON CORPORATION");
    docImage.GetHeader()->SetCameraModel("NIKON D70");
    docImage.SetOrgWidth(4);
    docImage.SetOrgHeight(3);
    // The values are not used; the two addresses serve as document identities.
    int a = 0, b = 0;
    Docs docs;
    // The second document has no image to give, so it can be listed and chosen by title but not
    // read.
    docs.docs = {{"Dark.fts", &a, [&] { return &docImage; }}, {"Other", &b, [] { return nullptr; }}};
    {
        DarkFrameListModel list(Manager());
        // Differs from the title "Dark.fts" in case alone.
        ASSERT_EQ(CRegistry::Write(s, "DarkFile", std::string("dark.FTS")), 1);
        // Has to come before CollectImage: it remembers the stored title, which is then matched
        // against the documents as they are added.
        list.ReadRegFile(s, "DarkFile");
        list.CollectImage(&docs, nullptr);
        EXPECT_EQ(list.Selected(), 0);  // remembered title, without case
        EXPECT_EQ(list.GetDocument(), &a);
        DarkFrameImage image = list.GetImage();
        // A document's image is lent, not copied: the pointer is the document's own, and nothing
        // is handed over in owned.
        EXPECT_EQ(image.image, &docImage);
        EXPECT_EQ(image.fromFile, 0);
        EXPECT_EQ(image.owned, nullptr);
        std::string path, model, exposure;
        // Starting from -1 shows that the call really fills in both sizes.
        int w = -1, h = -1;
        list.GetSelectedInfo(path, model, exposure, w, h);
        EXPECT_EQ(path, "/x/dark.nef");
        EXPECT_EQ(model, "NIKON D70");
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 3);
        // Only documents: no file values, the selected title.
        list.Select(1);
        list.WriteRegFile(s, "DarkFile");
        EXPECT_EQ(Stored(s, "DarkFile"), "Other");
        EXPECT_EQ(Stored(s, "DarkFile0"), "<none>");
    }
    // A file entry after the document entry reads a fresh image; the
    // document's image stays as it was.
    DarkFrameListModel list(Manager());
    // This list has read no section, so its selection can only come from the document passed as
    // second argument.
    list.CollectImage(&docs, &b);
    EXPECT_EQ(list.Selected(), 1);
    const std::string nef = File("dark.nef", "NIKON D70", 4, 3).string();
    // Takes the document's image first, so that the file read below would show any damage to an
    // image the list had already handed out.
    list.Select(0);
    (void)list.GetImage();
    // The added file goes on top and becomes the selection, which is why GetDocument returns null
    // next.
    list.AddFile(nef);
    EXPECT_EQ(list.GetDocument(), nullptr);
    DarkFrameImage image = list.GetImage();
    EXPECT_EQ(image.image, nullptr);  // the fake reader fails the pixels
    EXPECT_EQ(docImage.GetWidth(), 4);
    EXPECT_EQ(docImage.GetPlanes(), 1);
    // The NEF was asked for as the undeveloped mosaic, with dark reading on,
    // whatever the section says.
    ASSERT_EQ(CRegistry::Write(s, "ImageType", 1, CRegistry::TYPE_INT), 1);
    (void)list.GetImage();
    // Checked before the lookup below, because [] would add a default entry and hide a read that
    // never happened.
    ASSERT_EQ(FullReads().count(ImageFileType::kNef), 1u);
    const CReadParam& asked = FullReads()[ImageFileType::kNef];
    EXPECT_EQ(asked.GetRawType(), RAW_READ_RAW);
    EXPECT_EQ(asked.IsRawDark(), 1);
    EXPECT_EQ(asked.IsRawColorAuto(), 0);
    EXPECT_EQ(asked.GetRawDarkImage(), nullptr);
    // With two documents and three files only the files are written, and a
    // selected document's title under the name alone.
    DarkFrameListModel mixed(Manager());
    mixed.CollectImage(&docs, nullptr);
    for (const char* f : {"f1.fits", "f2.fits", "f3.fits"}) mixed.AddFile(File(f, "", 2, 2).string());
    // Each file was put on top, so the order is f3, f2, f1, Dark.fts, Other, and index 4 is the
    // second document.
    mixed.Select(4);
    mixed.WriteRegFile(s, "DarkFile");
    // A selected document does not change the order of the files: they are written as listed, the
    // one added last first.
    EXPECT_EQ(Stored(s, "DarkFile0"), (dir_ / "f3.fits").string());
    EXPECT_EQ(Stored(s, "DarkFile2"), (dir_ / "f1.fits").string());
    EXPECT_EQ(Stored(s, "DarkFile"), "Other");
}

}  // namespace
