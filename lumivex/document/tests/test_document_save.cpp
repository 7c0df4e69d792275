// Saving, the save question, Revert and closing: files are checked with
// fitsverify, astropy, Pillow and sha1sum; the user's answers come from the script.
#include "DocTestSupport.h"
#include "ImageTestSupport.h"
#include "WriteFailures.h"

#include "qorbmp/Bmp.h"
#include "qorgif/Gif.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorjpg/Jpeg.h"
#include "qorsbg/Sbig.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorcst/MessageBoxModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

namespace {

using namespace doctest;
using lumivex::kAnswerCancel;
using lumivex::kAnswerNo;
using lumivex::kAnswerNoToAll;
using lumivex::kAnswerOk;
using lumivex::kAnswerYes;

class DocumentSave : public DocFixture {
protected:
    static std::vector<std::string> Statements(const fs::path& path) {
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, HISTORY_STATEMENTS_SCRIPT, path.string()});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < r.out.size()) {
            const std::size_t end = r.out.find('\n', at);
            lines.push_back(r.out.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
    // The three steps saved as `edited`, whose HISTORY card holding `old` a
    // hand then changes to hold `now`: astropy rewrites the card in place, so
    // that the card's text is the edited statement whatever this program's
    // writer would make of it.
    void SaveEditedThreeSteps(const fs::path& edited, const std::string& old, const std::string& now) {
        fs::remove(edited);
        {
            auto doc = ThreeSteps();
            ASSERT_TRUE(doc);
            prompter.saveNames.push_back(edited.string());
            doc->OnFileSaveAs();
            ASSERT_FALSE(doc->IsModified());
            doc->OnCloseDocument();
        }
        const char* const edit =
            "import sys\n"
            "from astropy.io import fits\n"
            "path, old, new = sys.argv[1:]\n"
            "with fits.open(path, mode='update') as hdul:\n"
            "    h = hdul[0].header\n"
            "    at = [i for i, c in enumerate(h.cards) if c.keyword == 'HISTORY' and old in str(c.value)]\n"
            "    assert len(at) == 1, at\n"
            "    h[at[0]] = str(h.cards[at[0]].value).replace(old, new)\n";
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", edit, edited.string(), old, now});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void ExpectValidFits(const fs::path& path) {
        const auto verify = lumivex::test::RunChild({FITSVERIFY, "-q", path.string()});
        EXPECT_EQ(verify.exit_code, 0) << verify.out;
        const auto check =
            lumivex::test::RunChild({LUMIVEX_PYTHON, HISTORY_CHECK_SCRIPT, "--with-history", path.string()});
        EXPECT_EQ(check.exit_code, 0) << check.out;
    }
};

TEST_F(DocumentSave, SaveConfirmsHistoryEditsAndWritesAValidFile) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const fs::path path = doc->GetPathName();
    const std::string before = Sum("sha1sum", path);
    ASSERT_TRUE(doc->OnUpdateFileSave());

    // Step 2 re-run with 10 while editing; Cancel at the question keeps the edit.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    ASSERT_TRUE(doc->SeekHistory(2, false));
    auto input = doc->m_pImage;
    auto result = std::shared_ptr<CZylImage>(input->CloneWithoutImage());
    ASSERT_EQ(
        lumivex::execute_unary("plus", result.get(), input.get(), lumivex::ImageParameters().set("k", 10.0), nullptr),
        R::Success);
    doc->m_pImage = result;
    doc->CommitHistoryEdit();
    ASSERT_TRUE(doc->SeekHistory(0, true));
    prompter.boxAnswers = {kAnswerCancel};
    doc->OnFileSave();
    EXPECT_TRUE(doc->IsFlowEditing());
    EXPECT_EQ(Sum("sha1sum", path), before);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0], "この画像は履歴を編集中です。\n現在の編集を全て確定して保存しますか？");

    // OK ends the edit at the last step and confirms every edited step first.
    prompter.boxAnswers = {kAnswerOk};
    doc->OnFileSave();
    EXPECT_FALSE(doc->IsFlowEditing());
    EXPECT_FALSE(doc->IsFlowEdited());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame.main.Count(lumivex::WM_REFRESH_FOLDER_BAR), 1);
    EXPECT_NE(Sum("sha1sum", path), before);
    ExpectValidFits(path);
    const auto lines = Statements(path);
    EXPECT_EQ(Count(lines, "plus"), 2);
    EXPECT_EQ(Count(lines, "k=3.0"), 1);
    EXPECT_EQ(Count(lines, "k=10.0"), 1);

    // The pixels are the ones of the edited flow. (The file replaced the
    // one its history opens, so a reader no longer replays that history.)
    CZylImage back;
    ASSERT_EQ(CFits::Read(manager, &back, path, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
    EXPECT_EQ(back.GetPixelGrayRaw(2, 1, 0), 115.f);
}

// A history whose step holds its number in another of Python's forms (a
// script or a hand wrote it): astropy puts the form into the saved file's
// HISTORY card. Opened, the step keeps its number: a save to another file
// writes it again (astropy reads the statement back) and the replay to the
// step makes its pixels; a float beyond the largest double is Python's
// infinity, written as "inf". A quoted text stays a text, which the replay
// refuses by name; so does a value that Python reads as no number or as
// arithmetic, or an integer beyond 64 bits: the step keeps it as its text,
// and the save writes that text quoted, as a statement Python reads.
TEST_F(DocumentSave, AHistoryNumberInAnyPythonFormIsReadWrittenAndReplayed) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* form;     // the step's value as the edited card holds it
        const char* written;  // the statement's argument saved again
        const char* refusal;  // the replay's box, or null for the pixels of k
        float pixel = 105.f;  // the pixel the replay makes: 102 + k
    };
    const Case cases[] = {
        {"3e0", "k=3.0", nullptr},
        {"3E0", "k=3.0", nullptr},
        {"30e-1", "k=3.0", nullptr},
        {"0.3E+1", "k=3.0", nullptr},
        {".3e1", "k=3.0", nullptr},
        {"3.", "k=3.0", nullptr},
        {"3_0e-1", "k=3.0", nullptr},
        {"+3.0", "k=3.0", nullptr},
        {"'3e0'", "k=\"3e0\"", "「plus」のパラメータ「k」の値 '3e0' は受け付けられません"},
        {"1e400", "k=inf", nullptr, inf},
        {"-1.5E999", "k=-inf", nullptr, -inf},
        {"1__0", "k=\"1__0\"", "「plus」のパラメータ「k」の値 '1__0' は受け付けられません"},
        {"0x", "k=\"0x\"", "「plus」のパラメータ「k」の値 '0x' は受け付けられません"},
        {"1e", "k=\"1e\"", "「plus」のパラメータ「k」の値 '1e' は受け付けられません"},
        {"1+2", "k=\"1+2\"", "「plus」のパラメータ「k」の値 '1+2' は受け付けられません"},
        {"2 * -1.5", "k=\"2 * -1.5\"", "「plus」のパラメータ「k」の値 '2 * -1.5' は受け付けられません"},
        {"18446744073709551616", "k=\"18446744073709551616\"",
         "「plus」のパラメータ「k」の値 '18446744073709551616' は受け付けられません"},
        // What names nothing this program holds is kept as its text too: a
        // name that nothing bound, an enum name of no registered value, one
        // cut after its last point or left empty (an older writer's forms of
        // an enum value without a name), a list of names that nothing bound.
        {"nobody", "k=\"nobody\"", "「plus」のパラメータ「k」の値 'nobody' は受け付けられません"},
        {"img1.x", "k=\"img1.x\"", "「plus」のパラメータ「k」の値 'img1.x' は受け付けられません"},
        {"lumivex.DataType.X", "k=\"lumivex.DataType.X\"",
         "「plus」のパラメータ「k」の値 'lumivex.DataType.X' は受け付けられません"},
        {"lumivex.DataType.", "k=\"lumivex.DataType.\"",
         "「plus」のパラメータ「k」の値 'lumivex.DataType.' は受け付けられません"},
        {"", "k=\"\"", "「plus」のパラメータ「k」の値 '' は受け付けられません"},
        {"[img1, nobody]", "k=\"[img1, nobody]\"",
         "「plus」のパラメータ「k」の値 '[img1, nobody]' は受け付けられません"},
        // A list of integers and floats is Python's list of numbers, read as
        // the floats they equal.
        {"[1, 2.5]", "k=[1.0, 2.5]", "「plus」のパラメータ「k」の値 [1, 2.5] は受け付けられません"},
        // None where the step takes no None stays with the step, which the
        // replay refuses by name, as Python refuses the call.
        {"None", "k=None", "「plus」のパラメータ「k」の値 None は受け付けられません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const fs::path edited = folder / "edited.fits", again = folder / "again.fits";
        fs::remove(again);
        ASSERT_NO_FATAL_FAILURE(SaveEditedThreeSteps(edited, "k=3.0", std::string("k=") + c.form));

        auto doc = list.OpenDocumentFile(edited.string());
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->GetFlow());
        prompter.saveNames.push_back(again.string());
        doc->OnFileSaveAs();
        ExpectValidFits(again);
        const auto lines = Statements(again);
        EXPECT_EQ(Count(lines, std::string("plus(img1, ") + c.written + ")"), 1) << ::testing::PrintToString(lines);
        EXPECT_EQ(Count(lines, "plus(img2, k=5.0)"), 1) << ::testing::PrintToString(lines);

        prompter.boxes.clear();
        const bool reached = doc->SeekHistory(1, true);
        if (c.refusal) {
            EXPECT_FALSE(reached);
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_NE(prompter.boxes[0].find(c.refusal), std::string::npos) << prompter.boxes[0];
        } else {
            EXPECT_TRUE(reached);
            EXPECT_TRUE(prompter.boxes.empty()) << ::testing::PrintToString(prompter.boxes);
            EXPECT_EQ(At(*doc->m_pImage, 2, 1), c.pixel);
        }
        if (doc->IsFlowEditing()) doc->EndHistoryEdit();
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
}

// A statement whose call, keyword or result has a name that Python refuses
// (a name that begins with a digit, or a reserved word), or that gives a
// keyword twice, which a hand may write, is no Python, and a save would
// write the name again as it stands, or keep one of the values unasked: the
// open leaves the statement out, naming it, and the save writes only
// statements that Python reads.
TEST_F(DocumentSave, AHistoryStatementWithANamePythonRefusesIsLeftOutWithAWord) {
    const char* const forms[] = {
        "img2 = lumivex.processing.plus(img1, k=3.0, 1k=3)",   "img2 = lumivex.processing.plus(img1, class=3)",
        "img2 = lumivex.processing.3d(img1, k=3.0)",           "img2 = lumivex.processing.import(img1, k=3.0)",
        "None = lumivex.processing.plus(img1, k=3.0)",         "img2 = lumivex.processing.plus(img1, k=1.0, k=3.0)",
        "img2 = lumivex.processing.plus(img1, k=3.0, k=None)",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        const fs::path edited = folder / "edited.fits", again = folder / "again.fits";
        fs::remove(again);
        ASSERT_NO_FATAL_FAILURE(SaveEditedThreeSteps(edited, "img2 = lumivex.processing.plus(img1, k=3.0)", form));

        auto doc = list.OpenDocumentFile(edited.string());
        ASSERT_TRUE(doc);
        const auto& notes = doc->GetHistoryReadNotes();
        EXPECT_EQ(Count(notes, std::string("読み込めない履歴の文：") + form + "（文として読み取れません）"), 1)
            << ::testing::PrintToString(notes);
        prompter.saveNames.push_back(again.string());
        doc->OnFileSaveAs();
        ExpectValidFits(again);
        EXPECT_EQ(Count(Statements(again), form), 0);
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
}

// A stacking input that names nothing the history holds, or an add() that
// names no input, cannot be an input: the open keeps the step without it
// and names the statement and the input among the read notes.
TEST_F(DocumentSave, AStackingInputThatNamesNothingIsLeftOutWithAWord) {
    struct Case {
        const char* form;
        const char* note;
    };
    const Case cases[] = {
        {"img2 = lumivex.stacking.average([img1, nobody])", "（入力 nobody は履歴にない名前なので入力にしません）"},
        {"img2 = lumivex.stacking.average().add(img1).add(nobody)",
         "（入力 nobody は履歴にない名前なので入力にしません）"},
        {"img2 = lumivex.stacking.average().add(img1).add()", "（入力を名指さない add() は入力にしません）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const fs::path edited = folder / "edited.fits", again = folder / "again.fits";
        fs::remove(again);
        ASSERT_NO_FATAL_FAILURE(SaveEditedThreeSteps(edited, "img2 = lumivex.processing.plus(img1, k=3.0)", c.form));

        auto doc = list.OpenDocumentFile(edited.string());
        ASSERT_TRUE(doc);
        const auto& notes = doc->GetHistoryReadNotes();
        EXPECT_EQ(Count(notes, std::string("読み込めない履歴の文：") + c.form + c.note), 1)
            << ::testing::PrintToString(notes);
        prompter.saveNames.push_back(again.string());
        doc->OnFileSaveAs();
        ExpectValidFits(again);
        EXPECT_EQ(Count(Statements(again), "lumivex.stacking.average"), 1);
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
    }
}

// The document counts as modified exactly while it stands elsewhere than at
// the state last saved: an undo after the save, a redo of a step made after
// it, a replay to an earlier step; the close then asks, and Cancel keeps it.
TEST_F(DocumentSave, TheModifiedStateFollowsTheSavedStep) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const fs::path path = folder / "saved.fits";
    const auto saveAs = [&] {
        prompter.saveNames.push_back(path.string());
        doc->OnFileSaveAs();
    };
    // A step as the commands add one: the undo data first, then the step.
    const auto step = [&](double k) {
        ASSERT_EQ(doc->PrepareUndo(1), 1);
        Plus(*doc, k);
    };
    const auto closeAsks = [&] {
        prompter.boxes.clear();
        prompter.boxAnswers = {kAnswerCancel};
        const bool closed = doc->CanCloseFrame();
        EXPECT_FALSE(closed);
        return prompter.boxes.size() == 1 && prompter.boxes[0] == path.string() + " への変更を保存しますか?";
    };

    step(1.0);
    saveAs();
    ASSERT_FALSE(doc->IsModified());
    doc->OnEditUndo();  // before the save's step
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(closeAsks());
    doc->OnEditUndo();  // the saved step again
    EXPECT_FALSE(doc->IsModified());
    prompter.boxes.clear();
    EXPECT_TRUE(doc->CanCloseFrame());
    EXPECT_TRUE(prompter.boxes.empty());

    // A step after the save: undone it is the file's state, redone not.
    step(2.0);
    EXPECT_TRUE(doc->IsModified());
    doc->OnEditUndo();
    EXPECT_FALSE(doc->IsModified());
    doc->OnEditUndo();
    EXPECT_TRUE(doc->IsModified());
    saveAs();
    ASSERT_FALSE(doc->IsModified());
    // A step cancelled leaves the state as it was.
    ASSERT_EQ(doc->PrepareUndo(1), 1);
    EXPECT_EQ(doc->Undo(0), 1);
    EXPECT_FALSE(doc->IsModified());

    // A replay to an earlier step differs from the file until the end is
    // replayed again.
    ASSERT_TRUE(doc->SeekHistory(1, true));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(closeAsks());
    EXPECT_TRUE(doc->IsFlowEditing());
    doc->EndHistoryEdit();
    EXPECT_FALSE(doc->IsModified());
    prompter.boxes.clear();
    EXPECT_TRUE(doc->CanCloseFrame());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(DocumentSave, AFailedWriteLeavesTheTargetAndTheDocument) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const fs::path path = doc->GetPathName();
    const std::string before = Sum("sha1sum", path);
    // An image without pixels cannot be written.
    auto empty = std::make_shared<CZylImage>();
    empty->SetSaveableFormat(true);
    empty->SetSaveableFile(true);
    doc->m_pImage = empty;
    doc->OnFileSave();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Sum("sha1sum", path), before);
    EXPECT_EQ(frame.main.Count(lumivex::WM_REFRESH_FOLDER_BAR), 0);
    ASSERT_EQ(prompter.fileio.size(), 1u);
    EXPECT_EQ(prompter.fileio[0].first, FitsResult::kWriteError);
    // The folder holds no left-over temporary file.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    EXPECT_EQ(files, (std::vector<fs::path>{"root.fits"}));
}

// The file front's save options and messages, answered and recorded: FITS
// as 32-bit float, TIFF as 16-bit big-endian LZW, PNG as 8 bits.
class FrontAnswers {
public:
    FrontAnswers() : write_(lumivex::GetFileWriteUi()), io_(lumivex::GetFileIoUi()) {
        lumivex::FileWriteUi w;
        w.askSaveFits = [this](const CImage&, lumivex::SaveFitsChoice& c) {
            asked.push_back("fits");
            c.bitsPixel = DataTypeReal32;
            return accept ? 1 : 0;
        };
        w.askSaveTiff = [this](lumivex::SaveTiffChoice& c) {
            asked.push_back("tiff");
            c = {16, 1, 1};
            return accept ? 1 : 0;
        };
        w.askSavePng = [this](lumivex::SavePngChoice& c) {
            asked.push_back("png");
            c.bits16 = 0;
            return accept ? 1 : 0;
        };
        w.askChangeBits = [](int& choice, const std::vector<std::string>&) {
            choice = 1;
            return 1;
        };
        lumivex::SetFileWriteUi(w);
        lumivex::FileIoUi io = io_;
        io.messageBox = [this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return 1;
        };
        lumivex::SetFileIoUi(io);
    }
    ~FrontAnswers() {
        lumivex::SetFileWriteUi(write_);
        lumivex::SetFileIoUi(io_);
    }
    std::vector<std::string> asked, messages;
    bool accept = true;

private:
    lumivex::FileWriteUi write_;
    lumivex::FileIoUi io_;
};

// A save the disk has no room for, by Ctrl+S over the document's own file,
// by 名前を付けて保存 onto a new name, and by the front's two writers onto a
// new name (the option set a batch saves with, and the plain save a script's
// io.save makes), in every format the front writes: one box names the file
// and the system's cause, then the front's line, and the document stays
// modified; an existing file is kept byte for byte and a new name is left
// unmade. Each row makes its condition in a
// child process of its own (a private full disk, a cap on file sizes below
// the size of the format's file).
TEST_F(DocumentSave, ASaveWithoutRoomNamesTheFileAndTheCause) {
    struct Condition {
        const char* name;
        const char* why;
        // Makes the condition in the child once the document's file `own` is
        // written in `disk`; false when this machine cannot make it.
        std::function<bool(const fs::path& disk, const fs::path& own)> make;
        bool mount = false;
    };
    const Condition conditions[] = {
        {"a full disk", "ディスクの空き容量が足りません",
         [](const fs::path& disk, const fs::path&) { return lumivex::test::FillDisk(disk); }, true},
        {"files capped below the file", "ファイルが大きすぎます",
         [](const fs::path&, const fs::path& own) { return lumivex::test::CapFileSize(fs::file_size(own) / 2); }},
    };
    struct Format {
        const char* extension;
        // The camera card an SBIG file needs of its image; null for none.
        const char* card = nullptr;
    };
    const Format formats[] = {{"fits"}, {"tif"}, {"png"}, {"jpg"}, {"bmp"}, {"gif"}, {"ST7", "COMMENT [ST-7] camera"}};
    std::vector<std::string> notMade;
    for (const Condition& condition : conditions) {
        for (const Format& format : formats) {
            for (const char* route : {"Ctrl+S", "名前を付けて保存", "option set", "plain"}) {
                const bool saveAs = route != std::string("Ctrl+S");
                const bool front = route == std::string("option set") || route == std::string("plain");
                const std::string name = std::string(condition.name) + ", " + format.extension + ", " + route;
                SCOPED_TRACE(name);
                const fs::path disk = folder / name;
                fs::create_directory(disk);
                const auto outcome = lumivex::test::RunInChild([&] {
                    if (condition.mount && !lumivex::test::MountSmallDisk(disk, 256 * 1024))
                        return lumivex::test::kConditionUnavailable;
                    lumivex::bmp::RegisterBmpLibrary();
                    lumivex::gif::RegisterGifLibrary();
                    lumivex::jpeg::RegisterJpegLibrary();
                    lumivex::sbig::RegisterSbigLibrary();
                    FrontAnswers answers;
                    // The other formats' options as offered.
                    lumivex::FileWriteUi ui = lumivex::GetFileWriteUi();
                    ui.askSaveJpeg = [](lumivex::SaveJpegChoice&) { return 1; };
                    ui.askSaveBmp = [](int&) { return 1; };
                    ui.askSaveGif = [](int&) { return 1; };
                    ui.askSaveSbig = [](lumivex::SaveSbigChoice&) { return 1; };
                    lumivex::SetFileWriteUi(ui);
                    auto doc = ThreeSteps();
                    if (!doc) return 3;
                    if (format.card) doc->m_pImage->GetHeader()->Add(format.card);
                    const fs::path own = disk / (std::string("star.") + format.extension);
                    prompter.saveNames.push_back(own.string());
                    doc->OnFileSaveAs();
                    if (doc->IsModified() || !answers.messages.empty()) {
                        for (const std::string& m : answers.messages)
                            std::fprintf(stderr, "first save: %s\n", m.c_str());
                        return 4;
                    }
                    const std::string before = lumivex::test::ReadBytes(own);
                    if (!condition.make(disk, own)) return lumivex::test::kConditionUnavailable;
                    Plus(*doc, 1.0);
                    const fs::path target = saveAs ? disk / (std::string("new.") + format.extension) : own;
                    answers.messages.clear();
                    int written = 0;
                    if (route == std::string("option set")) {
                        CWriteParam options;
                        options.m_bShowDialog = 0;
                        options.m_bQuiet = 0;
                        written = CZylImageIO::WriteImageFile(doc->m_pImage.get(), target.string(), &options);
                    } else if (front) {
                        const int noDialog = 0;
                        written = CZylImageIO::WriteImageFile(doc->m_pImage.get(), target.string(), noDialog);
                    } else if (saveAs) {
                        prompter.saveNames.push_back(target.string());
                        doc->OnFileSaveAs();
                    } else {
                        doc->OnFileSave();
                    }
                    int failures = 0;
                    const auto check = [&](bool holds, const std::string& what) {
                        if (!holds) std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str()), ++failures;
                    };
                    const std::string expected =
                        target.string() + "\n(" + condition.why + ")\n\n" + "ファイルの書き込みに失敗しました。";
                    check(answers.messages.size() == 1, std::to_string(answers.messages.size()) + " boxes");
                    check(!answers.messages.empty() && answers.messages.back() == expected,
                          "the box said: " + (answers.messages.empty() ? "" : answers.messages.back()));
                    check(written == 0, "the writer reported success");
                    check(doc->IsModified(), "the document counts as saved");
                    check(lumivex::test::ReadBytes(own) == before, "the document's file changed");
                    if (saveAs) check(!fs::exists(target), "the new name was made");
                    return failures ? 1 : 0;
                });
                if (outcome == lumivex::test::ChildOutcome::Unavailable) notMade.push_back(name);
                EXPECT_NE(outcome, lumivex::test::ChildOutcome::Failed);
            }
        }
    }
    // A machine without mount namespaces for its user cannot make a full disk.
    for (const std::string& name : notMade) std::cout << "not made on this machine: " << name << "\n";
}

TEST_F(DocumentSave, SaveAsWritesTheFormatOfTheNameThroughTheFileFront) {
    FrontAnswers front;
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    struct Case {
        const char* name;
        const char* asked;
        std::vector<std::string> tiff;  // byte order mark and compression as Pillow names it
    };
    const Case cases[] = {
        {"out.fits", "fits", {}},
        {"out.tif", "tiff", {"MM", "tiff_lzw"}},
        {"out.png", "png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->SetModifiedFlag(true);
        const fs::path path = folder / c.name;
        prompter.saveNames.push_back(path.string());
        front.asked.clear();
        doc->OnFileSaveAs();
        EXPECT_EQ(front.asked, std::vector<std::string>{c.asked});
        EXPECT_TRUE(front.messages.empty());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path.string());
        EXPECT_EQ(doc->GetTitle(), c.name);
        // A written file counts as saveable: Save goes to it directly.
        EXPECT_TRUE(doc->OnUpdateFileSave());
        std::vector<std::string> args{LUMIVEX_PYTHON, CHECK_SAVED_IMAGE_SCRIPT, path.string(), "16", "12", "8"};
        args.insert(args.end(), c.tiff.begin(), c.tiff.end());
        const auto r = lumivex::test::RunChild(args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
    }
    ExpectValidFits(folder / "out.fits");

    // Save writes the current name's format again, asking its options.
    Plus(*doc, 1.0);
    front.asked.clear();
    doc->OnFileSave();
    EXPECT_EQ(front.asked, std::vector<std::string>{"png"});
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(prompter.proposals.size(), 3u);  // no name asked
}

// A 16-bit TIFF and an 8-bit RGB PNG, opened, mirrored and saved back by
// each path a save back takes, with the options as offered: the file holds
// numpy's mirror of its samples exactly (tifffile, OpenCV).
TEST_F(DocumentSave, EverySaveBackKeepsTheValuesOfTheFile) {
    Manager& r = Manager::Instance();
    for (const char* open : {"open_tiff", "open_png"})
        r.add_open_image(open, {},
                         [](CZylImage*, const fs::path&, const lumivex::ImageParameters&,
                            lumivex::ImageProcExecuteContext*) { return R::UnexpectedImage; });
    r.add_unary(
        "mirror", {},
        [](CZylImage* d, CZylImage* s, const lumivex::ImageParameters&, lumivex::ImageProcExecuteContext*) {
            const int w = d->GetWidth();
            for (int q = 0; q < d->GetPlanes(); ++q)
                for (int y = 0; y < d->GetHeight(); ++y)
                    for (int x = 0; x < w; ++x) d->SetPixelGrayRaw(w - 1 - x, y, s->GetPixelGrayRaw(x, y, q), q);
            return R::Success;
        },
        Manager::EditMode::Editable);
    lumivex::FileWriteUi offered;
    offered.askSaveTiff = [](lumivex::SaveTiffChoice&) { return 1; };
    offered.askSavePng = [](lumivex::SavePngChoice&) { return 1; };
    lumivex::SetFileWriteUi(offered);

    struct Row {
        const char* path;
        std::function<void(CLumivexDoc&)> save;
    };
    const Row rows[] = {
        {"上書き保存", [](CLumivexDoc& doc) { doc.OnFileSave(); }},
        {"名前を付けて保存 onto its own name",
         [this](CLumivexDoc& doc) {
             prompter.saveNames.push_back(doc.GetPathName());
             doc.OnFileSaveAs();
         }},
        {"the close's save",
         [this](CLumivexDoc& doc) {
             prompter.boxAnswers = {kAnswerYes};
             EXPECT_TRUE(doc.CanCloseFrame());
         }},
        {"a script's Save", [](CLumivexDoc& doc) { EXPECT_TRUE(doc.DoFileSave()); }},
    };
    for (const char* kind : {"grey16.tif", "rgb8.png"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(kind) + " by " + row.path);
            const fs::path path = folder / kind;
            const std::string stem = path.stem().string();
            auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, SAVE_BACK_FILES_SCRIPT, "make", stem, path.string()});
            ASSERT_EQ(made.exit_code, 0) << made.out;
            auto doc = list.OpenDocumentFile(path.string());
            ASSERT_TRUE(doc);
            auto result = std::shared_ptr<CZylImage>(doc->m_pImage->CloneWithoutImage());
            ASSERT_EQ(lumivex::execute_unary("mirror", result.get(), doc->m_pImage.get(), {}, nullptr), R::Success);
            doc->m_pImage = result;
            doc->SetModifiedFlag(true);
            row.save(*doc);
            EXPECT_FALSE(doc->IsModified());
            const auto check = lumivex::test::RunChild(
                {LUMIVEX_PYTHON, SAVE_BACK_FILES_SCRIPT, "equal", path.string(), path.string() + ".npy"});
            EXPECT_EQ(check.exit_code, 0) << check.out;
            doc->OnCloseDocument();
        }
    }
}

// A save back that would put integers over the document's float file asks
// first, on every path a save back takes: No writes nothing and leaves the
// document changed (the close stays open), Yes writes.
TEST_F(DocumentSave, EverySaveBackAsksBeforeItReplacesTheFileWithLess) {
    lumivex::FileWriteUi narrow;
    narrow.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    narrow.askChangeBits = [](int& choice, const std::vector<std::string>&) {
        choice = 1;
        return 1;
    };
    lumivex::SetFileWriteUi(narrow);
    std::vector<std::pair<std::string, unsigned>> asked;
    int answer = lumivex::IDNO;
    // The boxes back, and the depth this save remembers forgotten, so that
    // later saves are offered the defaults again.
    struct Boxes {
        const lumivex::FileIoUi kept = lumivex::GetFileIoUi();
        ~Boxes() {
            lumivex::SetFileIoUi(kept);
            (void)CRegistry::Write("IO", "SaveFitsBitsPixel", std::string());
        }
    } boxes;
    lumivex::FileIoUi answers = boxes.kept;
    answers.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.emplace_back(text, type);
        return answer;
    };
    lumivex::SetFileIoUi(answers);

    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const std::string path = doc->GetPathName();
    const std::string before = Sum("sha1sum", path);
    struct Row {
        const char* path;
        std::function<void()> save;
    };
    const Row rows[] = {
        {"上書き保存", [&] { doc->OnFileSave(); }},
        {"名前を付けて保存 onto its own name",
         [&] {
             prompter.saveNames.push_back(path);
             doc->OnFileSaveAs();
         }},
        {"the close's save",
         [&] {
             prompter.boxAnswers = {kAnswerYes};
             EXPECT_FALSE(doc->CanCloseFrame());
         }},
        {"a script's Save", [&] { EXPECT_FALSE(doc->DoFileSave()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        asked.clear();
        row.save();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].first.find("32 ビット浮動小数点のデータ (16 ビット整数で保存されます)"), std::string::npos)
            << asked[0].first;
        EXPECT_EQ(asked[0].second & 0xF00u, lumivex::MB_DEFBUTTON2);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Sum("sha1sum", path), before);
        EXPECT_EQ(list.GetDocumentCount(), 1);
    }
    answer = lumivex::IDYES;
    asked.clear();
    doc->OnFileSave();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(Sum("sha1sum", path), before);
}

TEST_F(DocumentSave, ACancelledOrRefusedWriteKeepsTheFileTheFlagAndTheName) {
    FrontAnswers front;
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const fs::path kept = folder / "kept.png";
    prompter.saveNames.push_back(kept.string());
    doc->OnFileSaveAs();
    ASSERT_FALSE(doc->IsModified());
    const std::string before = Sum("sha1sum", kept);
    Plus(*doc, 1.0);

    // The options cancelled: nothing written, nothing said.
    front.accept = false;
    doc->OnFileSave();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Sum("sha1sum", kept), before);
    EXPECT_TRUE(front.messages.empty());
    prompter.saveNames.push_back((folder / "other.tif").string());
    doc->OnFileSaveAs();
    EXPECT_FALSE(fs::exists(folder / "other.tif"));

    // A type the front cannot write: its message, and no file left behind.
    front.accept = true;
    const fs::path pcd = folder / "photo.pcd";
    prompter.saveNames.push_back(pcd.string());
    doc->OnFileSaveAs();
    ASSERT_EQ(front.messages.size(), 1u);
    EXPECT_NE(front.messages[0].find(lumivex::FileioMessageText(FileIoResult::kNotSupported)), std::string::npos);
    EXPECT_NE(front.messages[0].find(pcd.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(pcd));

    EXPECT_EQ(Sum("sha1sum", kept), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), kept.string());
    EXPECT_EQ(doc->GetTitle(), "kept.png");
    EXPECT_EQ(frame.main.Count(lumivex::WM_REFRESH_FOLDER_BAR), 1);
}

// A file opened by a relative name stays the document's own after the
// working folder changes to one holding another file of that name: a revert
// reads the opened file again, and a save goes back to it.
TEST_F(DocumentSave, AFileOpenedByARelativeNameStaysTheDocumentsOwnWhenTheFolderChanges) {
    const fs::path here = fs::current_path();
    const fs::path opened = Root("rel.fits", 0.f);
    fs::create_directories(folder / "elsewhere");
    WriteFloatFits(manager, folder / "elsewhere" / "rel.fits", 70.f);
    const std::string other = Sum("sha1sum", folder / "elsewhere" / "rel.fits");
    fs::current_path(folder);
    auto doc = list.OpenDocumentFile("rel.fits");
    fs::current_path(folder / "elsewhere");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetTitle(), "rel.fits");
    EXPECT_EQ(fs::path(doc->GetPathName()), opened);

    Plus(*doc, 9.0);
    prompter.boxAnswers = {kAnswerOk};
    doc->OnResume();
    EXPECT_EQ(At(*doc->m_pImage, 1, 0), 1.f);

    Plus(*doc, 2.0);
    doc->OnFileSave();
    fs::current_path(here);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Sum("sha1sum", folder / "elsewhere" / "rel.fits"), other);
    auto again = list.OpenDocumentFile(opened.string());
    ASSERT_TRUE(again);
    EXPECT_EQ(At(*again->m_pImage, 1, 0), 3.f);
}

// A name is the file the file system resolves it to, recorded by its full
// name at the open: "lnk/../ext.fits" with lnk a link to deep/inner names
// deep/ext.fits (simplified as text it would name ./ext.fits), a link to a
// file names its target. After the working folder changes and the links
// are renamed, Ctrl+S still writes that file, and the file the name would
// lead to as text keeps its bytes. A save under a name through a link makes
// the file it wrote the document's own the same way.
TEST_F(DocumentSave, AnOpenedNameIsTheFileTheFileSystemResolvesItTo) {
    const fs::path here = fs::current_path();
    struct Case {
        const char* name;                 // opened, from the case's folder
        const char* file;                 // the file it leads to
        std::vector<const char*> others;  // files that must keep their bytes
    };
    const Case cases[] = {
        {"lnk/../ext.fits", "deep/ext.fits", {"ext.fits", "b.fits"}},
        {"lnk/../../b.fits", "b.fits", {"ext.fits", "deep/ext.fits"}},
        {"./a/../b.fits", "b.fits", {"ext.fits", "deep/ext.fits"}},
        {"tofile.fits", "deep/ext.fits", {"ext.fits", "b.fits"}},
        {"sub/rel.fits", "sub/rel.fits", {"ext.fits", "b.fits"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = folder / ("names" + std::to_string(index++));
        fs::create_directories(base / "deep" / "inner");
        fs::create_directories(base / "a");
        fs::create_directories(base / "sub");
        WriteFloatFits(manager, base / "deep" / "ext.fits", 10.f);
        WriteFloatFits(manager, base / "ext.fits", 20.f);
        WriteFloatFits(manager, base / "b.fits", 30.f);
        WriteFloatFits(manager, base / "sub" / "rel.fits", 40.f);
        fs::create_directory_symlink("deep/inner", base / "lnk");
        fs::create_symlink("deep/ext.fits", base / "tofile.fits");
        const fs::path file = fs::canonical(base) / c.file;
        const float offset = c.file == std::string("deep/ext.fits") ? 10.f
                             : c.file == std::string("b.fits")      ? 30.f
                                                                    : 40.f;
        std::vector<std::string> sums;
        for (const char* other : c.others) sums.push_back(Sum("sha1sum", base / other));

        fs::current_path(base);
        auto doc = list.OpenDocumentFile(c.name);
        fs::current_path(folder);
        fs::rename(base / "lnk", base / "lnk.moved");
        fs::rename(base / "tofile.fits", base / "tofile.moved");
        ASSERT_TRUE(doc);
        EXPECT_EQ(fs::path(doc->GetPathName()), file);
        EXPECT_EQ(doc->GetTitle(), file.filename().string());
        EXPECT_EQ(At(*doc->m_pImage, 1, 0), 1.f + offset);

        Plus(*doc, 2.0);
        doc->OnFileSave();
        EXPECT_FALSE(doc->IsModified());
        for (std::size_t i = 0; i < sums.size(); ++i)
            EXPECT_EQ(Sum("sha1sum", base / c.others[i]), sums[i]) << c.others[i];
        ExpectValidFits(file);
        auto again = list.OpenDocumentFile(file.string());
        ASSERT_TRUE(again);
        EXPECT_EQ(At(*again->m_pImage, 1, 0), 3.f + offset);
        again->OnCloseDocument();

        // Saved under a name through the link, then by Ctrl+S after the
        // working folder changed.
        fs::rename(base / "lnk.moved", base / "lnk");
        fs::current_path(base);
        prompter.saveNames.push_back("lnk/../saved.fits");
        doc->OnFileSaveAs();
        fs::current_path(folder);
        const fs::path saved = fs::canonical(base) / "deep" / "saved.fits";
        EXPECT_EQ(fs::path(doc->GetPathName()), saved);
        Plus(*doc, 4.0);
        doc->OnFileSave();
        EXPECT_FALSE(fs::exists(base / "saved.fits"));
        auto written = list.OpenDocumentFile(saved.string());
        ASSERT_TRUE(written);
        EXPECT_EQ(At(*written->m_pImage, 1, 0), 7.f + offset);
        written->OnCloseDocument();
        doc->OnCloseDocument();
    }
    fs::current_path(here);
}

TEST_F(DocumentSave, SaveAsProposesAndProbesTheName) {
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    const fs::path here = fs::current_path();
    fs::create_directories(folder / "sub");
    fs::current_path(folder);
    struct Case {
        std::string path, proposal;
    };
    const std::string f = folder.string();
    const Case cases[] = {
        {f + "/a.fits", "a.fits"},          {f + "//a.fits", "a.fits"},
        {f + "/./a.fits", f + "/./a.fits"}, {f + "/sub/a.fits", f + "/sub/a.fits"},
        {f + "\\a.fits", "a.fits"},         {"a.fits", "a.fits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        doc->SetPathName(c.path, false);
        prompter.saveNames.push_back(std::nullopt);
        doc->OnFileSaveAs();
        ASSERT_FALSE(prompter.proposals.empty());
        EXPECT_EQ(prompter.proposals.back(), c.proposal);
    }
    fs::current_path(here);
    EXPECT_TRUE(doc->IsModified());

    // A name that can be neither opened nor created: message 2, nothing written.
    const std::string nowhere = (folder / "no" / "such" / "b.fits").string();
    prompter.saveNames.push_back(nowhere);
    doc->OnFileSaveAs();
    ASSERT_EQ(prompter.fileio.size(), 1u);
    EXPECT_EQ(prompter.fileio[0], (std::pair<int, std::string>{2, nowhere}));
    EXPECT_TRUE(doc->IsModified());

    // A new name: written, and the document takes it.
    const fs::path saved = folder / "sub" / "c.fits";
    prompter.saveNames.push_back(saved.string());
    doc->OnFileSaveAs();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), saved.string());
    EXPECT_EQ(doc->GetTitle(), "c.fits");
    EXPECT_EQ(frame.main.Count(lumivex::WM_NCPAINT), 1);
    ExpectValidFits(saved);
}

// A document the program made from another's image and named after a file
// that is there (a duplicate named light-1.fits beside light-2.fits, or a
// copy that brought the source's saveable-file flag along) holds no file of
// its own: Ctrl+S is off, and the save at a close, in a close-all run and a
// script's Save ask for the name, the box naming the title. Nothing replaces
// light-1.fits until the file dialog's question is answered; once saved
// under a name the document's own, the next save writes in place.
TEST_F(DocumentSave, ANameTheProgramGaveHoldsNoFileUntilTheFirstSave) {
    const fs::path one = Root("light-1.fits", 1.f), two = Root("light-2.fits", 2.f);
    auto source = list.OpenDocumentFile(two.string());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->SavesInPlace());
    const std::string sumOne = Sum("sha1sum", one), sumTwo = Sum("sha1sum", two);
    const std::function<std::shared_ptr<CLumivexDoc>()> makers[] = {
        [&] { return source->DuplicateToNewDocument(one.string()); },
        [&] {
            auto made = list.CreateDocument();
            if (!made) return made;
            made->SetImage(std::make_shared<CZylImage>(*source->m_pImage));
            made->SetPathName(one.string(), false);
            made->SetModifiedFlag(true);
            return made;
        },
    };
    const auto open = [&](const std::shared_ptr<CLumivexDoc>& doc) {
        const auto& docs = list.Documents();
        return std::find(docs.begin(), docs.end(), doc) != docs.end();
    };
    int row = 0;
    for (const auto& make : makers) {
        SCOPED_TRACE(row++);
        auto doc = make();
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->GetPathName(), one.string());
        EXPECT_FALSE(doc->SavesInPlace());
        EXPECT_FALSE(doc->OnUpdateFileSave());
        prompter.proposals.clear();
        doc->OnFileSave();
        EXPECT_TRUE(prompter.proposals.empty());
        prompter.saveNames.push_back(std::nullopt);
        EXPECT_FALSE(doc->DoFileSave());
        EXPECT_EQ(prompter.proposals, (std::vector<std::string>{one.string()}));

        prompter.boxes.clear();
        prompter.boxAnswers = {kAnswerYes};
        prompter.saveNames.push_back(std::nullopt);
        doc->OnFileClose();
        EXPECT_EQ(prompter.boxes, (std::vector<std::string>{"light-1.fits への変更を保存しますか?"}));
        EXPECT_EQ(prompter.proposals.size(), 2u);
        EXPECT_TRUE(open(doc));

        prompter.closeAnswers = {kAnswerYes};
        prompter.saveNames.push_back(std::nullopt);
        EXPECT_FALSE(list.CloseAllDocuments());
        EXPECT_EQ(prompter.proposals.size(), 3u);
        EXPECT_TRUE(open(doc));
        EXPECT_EQ(Sum("sha1sum", one), sumOne);
        EXPECT_EQ(Sum("sha1sum", two), sumTwo);

        // Saved under a free name: that file is the document's own.
        const fs::path three = folder / "light-3.fits";
        prompter.saveNames.push_back(three.string());
        doc->OnFileSaveAs();
        ASSERT_FALSE(doc->IsModified());
        EXPECT_TRUE(doc->SavesInPlace());
        Plus(*doc, 1.0);
        const std::string sumThree = Sum("sha1sum", three);
        prompter.proposals.clear();
        doc->OnFileSave();
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(prompter.proposals.empty());
        EXPECT_NE(Sum("sha1sum", three), sumThree);
        doc->OnCloseDocument();
        fs::remove(three);
        EXPECT_EQ(Sum("sha1sum", one), sumOne);
    }
}

TEST_F(DocumentSave, CloseAllAsksUntilNoToAll) {
    std::vector<std::shared_ptr<CLumivexDoc>> docs;
    std::vector<std::string> sums;
    for (const char* name : {"a.fits", "b.fits", "c.fits"}) {
        docs.push_back(list.OpenDocumentFile(Root(name).string()));
        ASSERT_TRUE(docs.back());
        sums.push_back(Sum("sha1sum", docs.back()->GetPathName()));
        Plus(*docs.back(), 4.0);
    }
    frame.cursorMode = 7;
    // Yes for the first (it is saved), No to all for the second: the third
    // closes without a question.
    prompter.closeAnswers = {kAnswerYes, kAnswerNoToAll};
    EXPECT_TRUE(list.CloseAllDocuments());
    EXPECT_EQ(list.GetDocumentCount(), 0);
    ASSERT_EQ(prompter.closeQuestions.size(), 2u);
    EXPECT_EQ(prompter.closeQuestions[0].first, docs[0]->GetPathName() + " への変更を保存しますか?");
    EXPECT_TRUE(prompter.closeQuestions[0].second);
    EXPECT_TRUE(prompter.closeQuestions[1].second);  // two were still open
    EXPECT_NE(Sum("sha1sum", docs[0]->GetPathName()), sums[0]);
    EXPECT_EQ(Sum("sha1sum", docs[1]->GetPathName()), sums[1]);
    EXPECT_EQ(Sum("sha1sum", docs[2]->GetPathName()), sums[2]);
    ExpectValidFits(docs[0]->GetPathName());
    // The last close: every mode off for one idle update, then the hand.
    EXPECT_EQ(frame.cursorMode, lumivex::kCursorModeDrag);
    EXPECT_EQ(frame.idleModes, (std::vector<int>{-1}));
    EXPECT_FALSE(frame.closingAll);
    EXPECT_TRUE(frame.views.empty());

    // A single document: No to all is not offered; Cancel ends the run.
    auto last = list.OpenDocumentFile(Root("d.fits").string());
    Plus(*last, 1.0);
    prompter.closeAnswers = {kAnswerCancel};
    EXPECT_FALSE(list.CloseAllDocuments());
    EXPECT_FALSE(prompter.closeQuestions.back().second);
    EXPECT_EQ(list.GetDocumentCount(), 1);
    EXPECT_FALSE(frame.closingAll);
}

TEST_F(DocumentSave, TheWindowsCloseAsksEveryDocumentWhileAllAreOpen) {
    // Two documents, one of them changed, in either order: the question
    // offers No to all, since both are open while it is asked; Cancel keeps
    // both, No to all closes both without writing.
    for (const bool changedFirst : {false, true}) {
        SCOPED_TRACE(changedFirst);
        std::vector<std::shared_ptr<CLumivexDoc>> docs;
        for (const char* name : {"a.fits", "b.fits"}) {
            docs.push_back(list.OpenDocumentFile(Root(name).string()));
            ASSERT_TRUE(docs.back());
        }
        std::shared_ptr<CLumivexDoc> changed = docs[changedFirst ? 0 : 1];
        const std::string sum = Sum("sha1sum", changed->GetPathName());
        Plus(*changed, 2.0);
        prompter.closeQuestions.clear();
        prompter.closeAnswers = {kAnswerCancel};
        EXPECT_FALSE(list.SaveAllModifiedAndClose());
        EXPECT_EQ(list.GetDocumentCount(), 2);
        EXPECT_FALSE(frame.closingAll);
        prompter.closeAnswers = {kAnswerNoToAll};
        EXPECT_TRUE(list.SaveAllModifiedAndClose());
        EXPECT_EQ(list.GetDocumentCount(), 0);
        ASSERT_EQ(prompter.closeQuestions.size(), 2u);
        for (const auto& q : prompter.closeQuestions) {
            EXPECT_EQ(q.first, changed->GetPathName() + " への変更を保存しますか?");
            EXPECT_TRUE(q.second);
        }
        EXPECT_EQ(Sum("sha1sum", changed->GetPathName()), sum);
        EXPECT_FALSE(frame.closingAll);
    }
}

TEST_F(DocumentSave, TheSaveQuestionOutsideACloseAllRun) {
    struct Case {
        int answer;
        bool closes, saved;
    };
    for (const Case& c :
         {Case{kAnswerYes, true, true}, Case{kAnswerNo, true, false}, Case{kAnswerCancel, false, false}}) {
        SCOPED_TRACE(c.answer);
        auto doc = list.OpenDocumentFile(Root("q.fits").string());
        ASSERT_TRUE(doc);
        const std::string sum = Sum("sha1sum", doc->GetPathName());
        Plus(*doc, 2.0);
        prompter.boxAnswers = {c.answer};
        doc->OnFileClose();
        EXPECT_EQ(list.GetDocumentCount(), c.closes ? 0 : 1);
        EXPECT_EQ(Sum("sha1sum", doc->GetPathName()) != sum, c.saved);
        EXPECT_EQ(prompter.boxTypes.back(), 0x33u);  // Yes, No, Cancel with the warning icon
        if (!c.closes) {
            doc->SetModifiedFlag(false);
            doc->OnFileClose();
        }
        EXPECT_EQ(list.GetDocumentCount(), 0);
    }
    // A new image without a file asks by its title.
    prompter.newImages.push_back(lumivex::NewImageRequest{3, 3, false, {}});
    auto fresh = list.NewDocument();
    prompter.boxAnswers = {kAnswerNo};
    fresh->OnFileClose();
    EXPECT_EQ(prompter.boxes.back(), fresh->GetPathName() + " への変更を保存しますか?");
}

TEST_F(DocumentSave, RevertReadsTheFileAgainAndAsksWhenItChanged) {
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    const fs::path path = doc->GetPathName();
    // The base image's open step records the file's SHA-1 as sha1sum gives it.
    const auto open = doc->m_pBaseImage->HistoryNode()->asOpenImageNode();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->digest(), "sha1:" + Sum("sha1sum", path));

    // Unmodified: nothing is asked.
    doc->OnResume();
    EXPECT_TRUE(prompter.boxes.empty());

    Plus(*doc, 9.0);
    (void)doc->m_ImageSelection.SetHeight(12);
    (void)doc->m_ImageSelection.SetBox(CRect{0, 0, 3, 3});
    doc->m_Selection.SetFromRect(doc.get(), lumivex::SelectionType::BOX, CRect{0, 0, 3, 3});
    EXPECT_TRUE(doc->OnUpdateResume());
    prompter.boxAnswers = {kAnswerCancel};
    doc->OnResume();
    EXPECT_EQ(prompter.boxes.back(), "変更された画像を元に戻します。");
    EXPECT_EQ(At(*doc->m_pImage, 1, 0), 10.f);

    prompter.boxAnswers = {kAnswerOk};
    doc->OnResume();
    EXPECT_EQ(At(*doc->m_pImage, 1, 0), 1.f);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_Selection.GetState(), CSelectionEx::kStateNone);
    EXPECT_TRUE(doc->m_ImageSelection.IsNoSelection());
    EXPECT_EQ(doc->m_pUndoImage->GetWidth(), 0);
    EXPECT_EQ(frame.titleUpdates, 2);      // the unmodified document was read again too
    EXPECT_EQ(prompter.boxes.size(), 2u);  // the file is unchanged: no further question

    // The file changed since it was read: asked with its name; Cancel keeps
    // the image, OK takes the new content.
    Plus(*doc, 9.0);
    WriteFloatFits(manager, path, 50.f);
    const std::string changed =
        path.string() +
        "\n\n読み込み時からファイル内容が変更されています。\n変更後の画像を読み込みますがよろしいですか？";
    prompter.boxAnswers = {kAnswerOk, kAnswerCancel};
    doc->OnResume();
    EXPECT_EQ(prompter.boxes.back(), changed);
    EXPECT_EQ(At(*doc->m_pImage, 1, 0), 10.f);
    prompter.boxAnswers = {kAnswerOk, kAnswerOk};
    doc->OnResume();
    EXPECT_EQ(At(*doc->m_pImage, 1, 0), 51.f);
    EXPECT_EQ(doc->m_pBaseImage->HistoryNode()->asOpenImageNode()->digest(), "sha1:" + Sum("sha1sum", path));

    // A new image has no file to go back to.
    prompter.newImages.push_back(lumivex::NewImageRequest{3, 3, false, {}});
    auto fresh = list.NewDocument();
    EXPECT_FALSE(fresh->OnUpdateResume());
}

// A name that is no regular file: a named pipe (with a writer, and without
// one, where a plain open would wait for ever), a folder and a device. The
// open, Save As and Revert refuse it at once with the front's reason, and
// nothing reads or replaces it.
TEST_F(DocumentSave, WhatIsNoRegularFileIsRefusedAtOnceByEveryProbe) {
    FrontAnswers front;
    const fs::path held = folder / "held.fits", pipe = folder / "x.fts", dir = folder / "y.fits";
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir);
    // A writer that stays: a plain open would then succeed and hand the pipe on.
    const int writer = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string why = "\n(通常のファイルではありません)";
    auto doc = ThreeSteps();
    ASSERT_TRUE(doc);
    for (const fs::path& path : {held, pipe, dir, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        prompter.fileio.clear();
        const int before = opens;
        EXPECT_FALSE(list.OpenDocumentFile(path.string()));
        EXPECT_EQ(prompter.fileio, (std::vector<std::pair<int, std::string>>{{3, path.string() + why}}));
        EXPECT_EQ(opens, before);
        EXPECT_TRUE(front.messages.empty()) << front.messages.front();

        prompter.fileio.clear();
        prompter.saveNames.push_back(path.string());
        doc->OnFileSaveAs();
        EXPECT_EQ(prompter.fileio, (std::vector<std::pair<int, std::string>>{{2, path.string() + why}}));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_NE(doc->GetPathName(), path.string());
    }
    EXPECT_EQ(list.Documents().size(), 1u);
    EXPECT_EQ(fs::status(held).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    // The document's own file replaced by a pipe: no Revert is offered, and
    // none reads it.
    const fs::path own = doc->m_pBaseImage->GetOrgFileName();
    ASSERT_TRUE(fs::remove(own));
    ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0);
    EXPECT_FALSE(doc->OnUpdateResume());
    doc->OnResume();
    EXPECT_TRUE(doc->IsModified());
    // Nor does a save write over it.
    prompter.fileio.clear();
    doc->SetPathName(own.string(), true);
    doc->OnFileSave();
    EXPECT_EQ(prompter.fileio, (std::vector<std::pair<int, std::string>>{{2, own.string() + why}}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(fs::status(own).type(), fs::file_type::fifo);
    ::close(writer);
}

// A save to the file of another open document: Save As and a later save
// are refused naming that window, and the file keeps what it holds.
TEST_F(DocumentSave, ASaveOntoTheFileOfAnotherOpenDocumentIsRefused) {
    FrontAnswers front;
    const fs::path p = Root("P.fits", 0.f);
    auto first = list.OpenDocumentFile(p.string());
    auto other = list.OpenDocumentFile(Root("A.fits", 20.f).string());
    ASSERT_TRUE(first && other);
    Plus(*other, 1.0);
    const std::string before = Sum("sha1sum", p);
    const std::string refusal =
        "\n\nこのファイルは別のウィンドウ「P.fits」で開かれています。\nそのウィンドウを閉じてから保存してください。";
    // Save As with the name as typed and as another spelling of the same file.
    for (const std::string& name : {p.string(), (folder / "." / "P.fits").string()}) {
        SCOPED_TRACE(name);
        prompter.boxes.clear();
        prompter.saveNames.push_back(name);
        other->OnFileSaveAs();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0], name + refusal);
        EXPECT_TRUE(front.asked.empty());  // refused before the options
        EXPECT_EQ(Sum("sha1sum", p), before);
        EXPECT_TRUE(other->IsModified());
        EXPECT_EQ(other->GetTitle(), "A.fits");
    }

    // Two windows on one file (as a save before this refusal could leave
    // them): neither's save writes over the other's, the close's save neither.
    auto second = list.OpenDocumentFile(p.string());
    ASSERT_TRUE(second);
    Plus(*first, 2.0);
    prompter.boxes.clear();
    first->OnFileSave();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0], p.string() + refusal);
    EXPECT_TRUE(first->IsModified());
    prompter.boxes.clear();
    prompter.boxAnswers = {kAnswerYes, kAnswerOk};
    EXPECT_FALSE(first->SaveModified());
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(Sum("sha1sum", p), before);

    // Once the other window is closed the save goes through.
    ASSERT_TRUE(second->CloseDocument());
    prompter.boxes.clear();
    first->OnFileSave();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(first->IsModified());
    EXPECT_NE(Sum("sha1sum", p), before);
}

TEST_F(DocumentSave, ClosingChecksMasksAndTheAlignmentPreview) {
    auto source = list.OpenDocumentFile(Root("s.fits").string());
    auto user = list.OpenDocumentFile(Root("u.fits").string());
    ASSERT_TRUE(source && user);
    user->m_Mask.SetMask(user->m_pImage, source->m_pImage);

    // The mask's source: No keeps both as they are, Yes deletes the mask.
    prompter.boxAnswers = {kAnswerNo};
    EXPECT_FALSE(source->CloseDocument());
    EXPECT_TRUE(user->m_Mask.HaveWindowMask());
    EXPECT_EQ(prompter.boxes.back(), "マスク画像として選択されています、選択を解除して画像を閉じますか？");
    prompter.boxAnswers = {kAnswerYes};
    EXPECT_TRUE(source->CloseDocument());
    EXPECT_FALSE(user->m_Mask.HaveMask());
    EXPECT_EQ(list.GetDocumentCount(), 1);

    // The batch alignment dialog's working document waits for message 1191;
    // one close uses the permission up. A title alone marks nothing.
    user->SetTitle("位置合わせプレビュー.fits");
    auto preview = list.OpenDocumentFile(Root("p.fits").string());
    preview->SetAlignmentPreview(true);
    EXPECT_FALSE(preview->CloseDocument());
    (void)lumivex::msg::send_message(frame.MainWindow(), lumivex::WM_ALLOW_PREVIEW_CLOSE, 0, 0);
    EXPECT_TRUE(preview->CloseDocument());
    EXPECT_FALSE(frame.main.allowPreviewClose);
    // Masks deleted by the first check stay deleted when a later one refuses.
    auto locked = list.OpenDocumentFile(Root("l.fits").string());
    locked->SetAlignmentPreview(true);
    user->m_Mask.SetMask(user->m_pImage, locked->m_pImage);
    prompter.boxAnswers = {kAnswerYes};
    EXPECT_FALSE(locked->CloseDocument());
    EXPECT_FALSE(user->m_Mask.HaveMask());
    locked->SetAlignmentPreview(false);
    EXPECT_TRUE(locked->CloseDocument());
    EXPECT_TRUE(user->CloseDocument());
    EXPECT_EQ(list.GetDocumentCount(), 0);
    EXPECT_EQ(frame.main.Count(lumivex::WM_NCPAINT), 4);
}

// A modeless dialog on a document: it holds the document busy and keeps its
// image, as a dialog does while it runs.
struct FakeModelessDialog {
    explicit FakeModelessDialog(const std::shared_ptr<CLumivexDoc>& doc) : busy(doc), image(doc->GetImage()) {}
    CLumivexDoc::BusyScope busy;
    std::shared_ptr<CZylImage> image;
};

TEST_F(DocumentSave, ABusyDocumentRefusesEveryClose) {
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    Plus(*doc, 1.0);
    std::weak_ptr<CLumivexDoc> watch = doc;
    CLumivexDoc* raw = doc.get();
    {
        auto dialog = std::make_unique<FakeModelessDialog>(doc);
        doc.reset();  // only the list and the dialog hold it now
        // The close command, the window's close button and close-all.
        raw->OnFileClose();
        EXPECT_FALSE(raw->CanCloseFrame());
        raw->OnCloseDocument();
        EXPECT_FALSE(list.CloseAllDocuments());
        EXPECT_EQ(list.GetDocumentCount(), 1);
        EXPECT_TRUE(prompter.boxes.empty());  // not even asked
        EXPECT_TRUE(prompter.closeQuestions.empty());
        EXPECT_TRUE(frame.ViewOf(raw));
        EXPECT_FALSE(watch.expired());
        // The dialog still works on the document and its image.
        EXPECT_EQ(dialog->busy.doc().GetImage(), dialog->image);
        EXPECT_EQ(At(*dialog->image, 1, 0), 2.f);
        dialog->busy.doc().SetModifiedFlag(false);
    }
    // The dialog has ended: the close goes through and frees the document.
    raw->OnFileClose();
    EXPECT_EQ(list.GetDocumentCount(), 0);
    EXPECT_TRUE(watch.expired());
}

TEST_F(DocumentSave, APumpedCloseDuringARedrawIsRefused) {
    std::shared_ptr<CLumivexDoc> doc;
    int nested = 0;
    lumivex::DocServices pumping = services;
    pumping.pump = [&] {
        ++nested;
        doc->RedrawViews(0);  // never re-enters
        doc->OnCloseDocument();
    };
    lumivex::CDocumentList pumped{pumping};
    frame.list = &pumped;
    doc = pumped.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    FakeView& view = *frame.ViewOf(doc.get());
    view.bands = {Rect{0, 0, 16, 6}, Rect{0, 6, 16, 12}};
    view.received.clear();
    doc->RedrawViews(0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(pumped.GetDocumentCount(), 1);
    EXPECT_EQ(view.Numbers(), (std::vector<std::uint32_t>{1031, 1034, 1029}));
    EXPECT_EQ(lumivex::msg::dispatch_messages(), 1u);
    EXPECT_EQ(doc->BusyCount(), 0);
    doc->OnCloseDocument();
    EXPECT_EQ(pumped.GetDocumentCount(), 0);
    frame.list = &list;
}

}  // namespace
