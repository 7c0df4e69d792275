/*
 * Checks a FITS header editing model: cards are put into the model's header, a selection is set,
 * an operation such as Edit, Insert, Delete or a move runs, and the test compares the card order,
 * the selection and bModified. Small helpers build a model from short strings and read it back
 * without padding. Where the FITS standard or Python decides what is right, the expected result
 * comes from a child process running fitsverify, astropy or a Python script, so those tests need
 * these tools installed. Two tests go further and copy the edited header back into an image, write
 * a file and have fitsverify judge it.
 */
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qorcst/Services.h"
#include "qord02/HeaderEditModel.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using lumivex::dlg::HeaderEditModel;

namespace {

// Pads each text to a full card and calls Reset once the header is filled. The tests rely on a
// model built here starting with nothing selected and bModified at 0.
HeaderEditModel Cards(const std::vector<std::string>& keys) {
    HeaderEditModel m;
    for (const std::string& k : keys) m.header.Add(HeaderEditModel::Padded(k));
    m.Reset();
    return m;
}

// Reads the cards back through EditorText, which drops the padding, so expected lists can hold the
// same short strings that were given to Cards.
std::vector<std::string> Keys(const HeaderEditModel& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.Count(); ++i) out.push_back(HeaderEditModel::EditorText(m.Card(i)));
    return out;
}

// Takes over the message handler for its lifetime, counts the messages and answers each with 1.
// The handler captures this, so the object must stay where it was built; a copy would not receive
// the counts. The destructor installs an empty handler, not the one that was set before.
struct Quiet {
    int shown = 0;
    Quiet() {
        lumivex::SetMessageHandler([this](const std::string&, unsigned) {
            ++shown;
            return 1;
        });
    }
    ~Quiet() { lumivex::SetMessageHandler({}); }
};

}  // namespace

TEST(HeaderEditModel, EditsArePaddedAndAnUnchangedCardKeepsTheFlag) {
    HeaderEditModel m = Cards({"OBJECT  = 'M42'", "EXPTIME = 30"});
    m.SetSelected(0, true);
    EXPECT_EQ(HeaderEditModel::EditorText(m.Card(0)), "OBJECT  = 'M42'");
    EXPECT_TRUE(m.Edit("OBJECT  = 'M42'"));
    EXPECT_EQ(m.bModified, 0);
    // The text is 118 characters long, 18 up to the end of the slash part and 100 of x. The card
    // keeps the first 80, so 62 of x remain. The cut falls inside the comment and the quoted value
    // stays whole.
    EXPECT_TRUE(m.Edit("OBJECT  = 'M31' / " + std::string(100, 'x')));
    EXPECT_EQ(m.bModified, 1);
    EXPECT_EQ(m.Card(0).size(), 80u);
    EXPECT_EQ(m.Card(0), ("OBJECT  = 'M31' / " + std::string(100, 'x')).substr(0, 80));
    EXPECT_EQ(HeaderEditModel::Padded("A"), "A" + std::string(79, ' '));
    // Card 0 is still selected, since SetSelected adds to the selection.
    m.SetSelected(1, true);
    EXPECT_FALSE(m.Edit("X"));  // two cards selected
}

// An insert leaves the new card as the sole selected one, which decides where a following insert
// lands.
TEST(HeaderEditModel, InsertsBeforeTheFirstSelectedOrAppends) {
    HeaderEditModel m = Cards({"A", "B", "C"});
    EXPECT_TRUE(m.Insert("NEW1"));
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"A", "B", "C", "NEW1"}));
    EXPECT_EQ(m.Selected(), std::vector<int>{3});
    // Drops the selection of NEW1 at index 3, so the next case rests on B and C alone. B at index
    // 1 is the first selected, so NEW2 takes index 1 and B moves to 2.
    m.ClearSelection();
    m.SetSelected(1, true);
    m.SetSelected(2, true);
    EXPECT_TRUE(m.Insert("NEW2"));
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"A", "NEW2", "B", "C", "NEW1"}));
    EXPECT_EQ(m.Selected(), std::vector<int>{1});
    EXPECT_EQ(m.bModified, 1);
}

// A move takes the whole span from the first to the last selected card, gaps included, past one
// neighbour.
TEST(HeaderEditModel, BlockMovesWithGapsAndDelete) {
    struct Case {
        std::vector<int> selected;
        bool up;
        std::vector<std::string> keys;
        std::vector<int> after;
    };
    // Row one selects B and D. The span B C D goes above A, giving B C D A E, and the selection
    // becomes rows 0 and 1: as many rows as were selected, counted from the top of the moved span.
    // Moving down counts from the bottom instead: A E B C D with rows 3 and 4. Without a gap, as
    // in the last two rows, the same cards stay selected.
    const std::vector<Case> cases = {
        {{1, 3}, true, {"B", "C", "D", "A", "E"}, {0, 1}},
        {{1, 3}, false, {"A", "E", "B", "C", "D"}, {3, 4}},
        {{2}, true, {"A", "C", "B", "D", "E"}, {1}},
        {{0, 1}, false, {"C", "A", "B", "D", "E"}, {1, 2}},
    };
    for (const Case& c : cases) {
        HeaderEditModel m = Cards({"A", "B", "C", "D", "E"});
        for (int i : c.selected) m.SetSelected(i, true);
        EXPECT_TRUE(c.up ? m.MoveUp() : m.MoveDown());
        EXPECT_EQ(Keys(m), c.keys) << c.selected.front() << c.up;
        EXPECT_EQ(m.Selected(), c.after) << c.selected.front() << c.up;
        EXPECT_EQ(m.bModified, 1);
    }
    // B and D sit at indexes 1 and 3. Removing B shifts D to 2, so the result A, C shows that both
    // indexes mean positions before the delete.
    HeaderEditModel m = Cards({"A", "B", "C", "D"});
    m.SetSelected(1, true);
    m.SetSelected(3, true);
    EXPECT_TRUE(m.Delete());
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(m.Selected().empty());
}

TEST(HeaderEditModel, ButtonsFollowTheSelection) {
    struct Case {
        std::vector<int> selected;
        bool edit, del, up, down;
    };
    // With three cards, edit needs exactly one selected card and del at least one. Moving needs
    // room beyond the span: 0 alone cannot go up, 2 alone cannot go down, and 0 with 2 touches
    // both ends, so neither move is offered.
    const std::vector<Case> cases = {
        {{}, false, false, false, false},    {{0}, true, true, false, true}, {{2}, true, true, true, false},
        {{0, 2}, false, true, false, false}, {{1}, true, true, true, true},
    };
    for (const Case& c : cases) {
        HeaderEditModel m = Cards({"A", "B", "C"});
        for (int i : c.selected) m.SetSelected(i, true);
        const auto b = m.Enabling();
        // Comparing the four flags as one vector prints them together on a failure. Both lists
        // must keep the order edit, del, up, down.
        EXPECT_EQ(std::vector<bool>({b.edit, b.del, b.up, b.down}), std::vector<bool>({c.edit, c.del, c.up, c.down}))
            << c.selected.size();
    }
}

TEST(HeaderEditModel, CardsAReaderRejectsAreRefused) {
    struct Case {
        const char* card;
        bool ok;
    };
    // Refused here are lowercase letters, inner spaces and punctuation such as "!" in the keyword,
    // bytes outside printable ASCII in the value, END, and keywords that describe the data layout.
    // NAXIS followed by a number counts as one of these, while NAXISX is an ordinary keyword.
    // Eight blanks are a valid keyword field, and COMMENT needs no value.
    const std::vector<Case> fresh = {
        {"OBSERVER= 'Me'", true},
        {"DATE-OBS= '2024'", true},
        {"MY_KEY  = 1", true},
        {"        blank key", true},
        {"COMMENT plain words", true},
        {"lower   = 1", false},
        {"A B     = 1", false},
        {"KEY!    = 1", false},
        {"OBJECT  = '\xe6\x98\x9f'", false},
        {"OBJECT  = 'tab\t'", false},
        {"END", false},
        {"SIMPLE  = T", false},
        {"BITPIX  = 16", false},
        {"NAXIS   = 2", false},
        {"NAXIS3  = 3", false},
        {"BZERO   = 0", false},
        {"BSCALE  = 1", false},
        {"NAXISX  = 1", true},
    };
    for (const Case& c : fresh)
        EXPECT_EQ(HeaderEditModel::Refusal(HeaderEditModel::Padded(c.card), nullptr).empty(), c.ok) << c.card;

    Quiet quiet;
    HeaderEditModel m = Cards({"SIMPLE  =                    T", "BITPIX  =                  -32", "OBJECT  = 'M1'"});
    m.SetSelected(0, true);
    EXPECT_FALSE(m.Edit("SIMPLE  = F"));
    // The new text would be acceptable on its own, as the table above shows for COMMENT. It is
    // refused because it would remove the SIMPLE card, just as the Delete below is.
    EXPECT_FALSE(m.Edit("COMMENT replaces SIMPLE"));
    EXPECT_FALSE(m.Delete());
    m.ClearSelection();
    m.SetSelected(2, true);
    EXPECT_FALSE(m.Edit("object  = 'M2'"));
    EXPECT_FALSE(m.Insert("BZERO   = 32768"));
    EXPECT_EQ(m.bModified, 0);
    EXPECT_EQ(m.Count(), 3);
    // One message for each refusal: three edits, one delete and one insert.
    EXPECT_EQ(quiet.shown, 5);
}

// A value after "= " that the FITS standard does not parse is refused with
// a message naming the keyword; fitsverify and astropy's verification of
// each card alone in a file agree, and a file the FITS writer writes with
// every accepted card passes fitsverify.
TEST(HeaderEditModel, ValuesTheStandardCannotParseAreRefused) {
    struct Case {
        std::string card;
        bool ok;
        // Empty by default, so rows that stand alone can leave it out.
        std::string after = {};  // the card it follows in the file, if any
    };
    // The length limits come from the 80 column card. STR4 uses 11 columns up to its opening
    // quote, 68 of x and a closing quote, exactly 80. LONGSTR has 69 of x, which fills the card
    // and leaves no column for the closing quote. A doubled quote stands for one quote inside a
    // string, so QUOTE never closes. COMMENT and HISTORY hold free text even with "= " after the
    // keyword, and an empty value field is a valid undefined value.
    const std::vector<Case> cases = {
        {"STR1    = 'it''s'", true},
        {"STR2    = ''", true},
        {"STR3    = 'M42'              / a comment", true},
        {"STR4    = '" + std::string(68, 'x') + "'", true},
        {"LOG1    =                    T", true},
        {"LOG2    = F / flag", true},
        {"INT1    = -12", true},
        {"INT2    = +7", true},
        {"REAL1   = +1.5E-3", true},
        {"REAL2   = 2.0D+10", true},
        {"REAL3   = .5", true},
        {"REAL4   = 5.", true},
        {"CPLX1   = (1.0, -2)", true},
        {"CPLX2   = (  3,4.5E1 )  / complex", true},
        {"UNDEF1  =", true},
        {"UNDEF2  =                    / no value", true},
        {"COMMENT = 'open quote in a comment", true},
        {"HISTORY = not a value", true},
        {"BADQ    = 'unterminated", false},
        {"LONGSTR = '" + std::string(69, 'x'), false},
        {"QUOTE   = 'it''s", false},
        {"TWOSTR  = 'a' 'b'", false},
        {"AFTER   = 'a' x", false},
        {"WORD    = abc", false},
        {"LOWEXP  = 1.5e3", false},
        {"TWONUM  = 1.5 2", false},
        {"NOCOMMA = (1.0 2.0)", false},
        {"HALFCPX = (1.0, )", false},
        {"TRUE    = TRUE", false},
        {"CUTEXP  = 1E", false},
        {"SIGN    = +", false},
        {"HIERARCH ESO DET CHIP = 'ccd' / a comment", true},
        {"HIERARCH ESO X = 5", true},
        {"HIERARCH ESO X =", true},
        {"HIERARCH ESO X = 'open", false},
        {"HIERARCH ESO X = abc", false},
        {"HIERARCH ESO X = 'a' junk", false},
        // CONTINUE goes on from a long string, so these follow one.
        {"CONTINUE  'the rest'", true, "LONG    = 'a string going on&'"},
        {"CONTINUE  ''", true, "LONG    = 'a string going on&'"},
        {"CONTINUE", false, "LONG    = 'a string going on&'"},
        {"CONTINUE  / only a comment", false, "LONG    = 'a string going on&'"},
        {"CONTINUE  42", false, "LONG    = 'a string going on&'"},
    };
    // Each card alone (or after the card it follows) in a small file: "ok"
    // when fitsverify finds no error and astropy's verification of the card
    // passes, or, after another card, that of the file read whole.
    std::vector<std::string> argv = {LUMIVEX_PYTHON, "-c",
                                     "import os, subprocess, sys, tempfile, warnings\n"
                                     "import numpy as np\n"
                                     "from astropy.io import fits\n"
                                     "warnings.simplefilter('ignore')\n"
                                     "path = os.path.join(tempfile.mkdtemp(), 'card.fits')\n"
                                     "for a in sys.argv[1:]:\n"
                                     "    card = bytes.fromhex(a)\n"
                                     "    fits.PrimaryHDU(np.zeros((2, 2), np.float32)).writeto(path, overwrite=True)\n"
                                     "    data = bytearray(open(path, 'rb').read())\n"
                                     "    end = data.find(b'END' + b' ' * 77)\n"
                                     "    data[end:end + 80 + len(card)] = card + b'END' + b' ' * 77\n"
                                     "    open(path, 'wb').write(data)\n"
                                     "    verified = subprocess.run(['fitsverify', '-q', '-e', path],\n"
                                     "                              capture_output=True).returncode == 0\n"
                                     "    try:\n"
                                     "        if len(card) == 80:\n"
                                     "            c = fits.Card.fromstring(card.decode())\n"
                                     "            c.verify('exception'); c.value\n"
                                     "        else:\n"
                                     "            with warnings.catch_warnings():\n"
                                     "                warnings.simplefilter('error')\n"
                                     "                with fits.open(path) as f:\n"
                                     "                    f.verify('exception')\n"
                                     "                    [c.value for c in f[0].header.cards]\n"
                                     "    except Exception:\n"
                                     "        verified = False\n"
                                     "    print('ok' if verified else 'bad')\n"};
    // Cards travel as hex so that quotes and blanks reach the script unchanged. The script
    // overwrites the END card and as many padding bytes as the new cards need, then writes END
    // again. One card replaces 160 bytes with 160 bytes, so the file keeps its length and its data
    // offset.
    for (const Case& c : cases) {
        std::string hex;
        // A preceding card makes this 160 bytes instead of 80. The script uses that length to
        // choose between checking a single card and reading the whole file.
        const std::string file =
            (c.after.empty() ? "" : HeaderEditModel::Padded(c.after)) + HeaderEditModel::Padded(c.card);
        // The unsigned type matters: a negative char would be widened with leading ff digits, and
        // the two digit buffer would keep those.
        for (const unsigned char ch : file) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", ch);
            hex += b;
        }
        argv.push_back(hex);
    }
    const auto oracle = lumivex::test::RunChild(argv);
    ASSERT_EQ(oracle.exit_code, 0) << oracle.out;
    std::istringstream verdicts(oracle.out);
    // Verdicts are matched to cases by position, one output line per argument, so this loop must
    // walk the cases in the order used to fill argv.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        std::string verdict;
        ASSERT_TRUE(std::getline(verdicts, verdict));
        EXPECT_EQ(verdict, c.ok ? "ok" : "bad");
        const std::string why = HeaderEditModel::Refusal(HeaderEditModel::Padded(c.card), nullptr);
        EXPECT_EQ(why.empty(), c.ok) << why;
        // A HIERARCH keyword is named whole, up to its "=".
        const bool hierarch = c.card.rfind("HIERARCH ", 0) == 0;
        // "BADQ    = ..." gives BADQ, and "HIERARCH ESO X = abc" gives HIERARCH ESO X. For a bare
        // CONTINUE the search finds no blank and substr takes the whole text. The blank after the
        // keyword in the search below keeps a longer keyword from matching.
        const std::string keyword = c.card.substr(0, c.card.find(hierarch ? " =" : " "));
        if (!c.ok) EXPECT_NE(why.find("キーワード " + keyword + " "), std::string::npos) << why;
    }

    // Refused in an edit and in an insert, the header unchanged; a card
    // the file already held passes when it is left as it was.
    Quiet quiet;
    HeaderEditModel m = Cards({"OBJECT  = 'M1'", "OLD     = 'open"});
    m.SetSelected(0, true);
    EXPECT_FALSE(m.Edit("OBJECT  = 'M1"));
    EXPECT_FALSE(m.Insert("BADQ    = 'unterminated"));
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Card(0), HeaderEditModel::Padded("OBJECT  = 'M1'"));
    EXPECT_EQ(quiet.shown, 2);
    m.ClearSelection();
    m.SetSelected(1, true);
    // The same open string would be refused as new text, as BADQ was. Left unchanged it is
    // accepted and does not set bModified.
    EXPECT_TRUE(m.Edit("OLD     = 'open"));
    EXPECT_EQ(m.bModified, 0);

    // Every accepted card, written by the FITS writer, passes fitsverify.
    auto image = std::make_shared<CZylImage>(helpertest::Manager(), DataTypeReal32, 3, 2, 1, 1.0, 0.0, 1);
    HeaderEditModel accepted;
    // Starts from the header of a real image, because the layout cards cannot be inserted through
    // the model.
    accepted.header.CopyData(image->GetHeader());
    accepted.Reset();
    std::vector<std::string> kept;
    for (const Case& c : cases) {
        if (!c.ok) continue;
        // The long string goes in directly before its CONTINUE card, which has meaning only as its
        // continuation.
        if (!c.after.empty()) kept.push_back(c.after);
        kept.push_back(c.card);
    }
    kept.push_back("LONG    = 'a string going on&'");
    kept.push_back("CONTINUE  'in the next card'");
    for (const std::string& card : kept) {
        // Insert leaves the new card selected, and the next one would go in front of it. The list
        // would come out reversed, with CONTINUE ahead of its string.
        accepted.ClearSelection();  // appended
        ASSERT_TRUE(accepted.Insert(card)) << card;
    }
    // Still the two refusals from above, so no accepted card raised a message.
    EXPECT_EQ(quiet.shown, 2);
    image->GetHeader()->CopyData(&accepted.header);
    const auto path = lumivex::test::MakeTempDir("header-values") / "values.fits";
    ASSERT_EQ(CFits::Write(image.get(), path.string(), 0), FitsResult::kOk);
    const auto verify = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", "-e", path.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
}

TEST(HeaderEditModel, CopyTextsAndColumns) {
    HeaderEditModel m = Cards({"A = 1", "B = 2"});
    // The line break follows the last card too, which makes 2 times 82, or 164 characters.
    EXPECT_EQ(m.CardsText(), HeaderEditModel::Padded("A = 1") + "\r\n" + HeaderEditModel::Padded("B = 2") + "\r\n");
    // The two columns split the 80 characters at a fixed position, 30 and 50, whatever the card
    // holds.
    const auto [left, right] = HeaderEditModel::Columns(HeaderEditModel::Padded("KEY     = 'a value'"));
    EXPECT_EQ(left.size(), 30u);
    EXPECT_EQ(right.size(), 50u);
    EXPECT_EQ(HeaderEditModel::HistoryText(nullptr, false), u"");
}

TEST(HeaderEditModel, UnescapeHistoryLineAgreesWithPython) {
    // In the data most escapes start with two backslashes, since each pair in the source is one
    // character. The rows also cover a single backslash, four in a row, escapes cut short at the
    // end of the line, digits that are not hex, and code points on both sides of U+FFFF, where
    // UTF-16 goes from one unit to two.
    const std::vector<std::string> lines = {
        "plain ascii",
        "\\\\u3042\\\\u3044",
        "\\\\U0001F600 smile",
        "\\\\U0000FFFF\\\\U00010000\\\\U0010FFFF",
        "\\\\xe9t\\\\xE9",
        "cut \\\\u30",
        "cut \\\\U0001F60",
        "cut \\\\x4",
        "one \\u3042 backslash",
        "\\\\",
        "\\\\\\\\u0041",
        "bad \\\\uZZZZ hex",
        "\\\\u00",
    };
    std::vector<std::string> argv = {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord02/tests/unescape_oracle.py"};
    for (const std::string& l : lines) {
        std::string hex;
        for (unsigned char c : l) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        argv.push_back(hex);
    }
    const auto r = lumivex::test::RunChild(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream expected(r.out);
    for (const std::string& l : lines) {
        std::string row;
        ASSERT_TRUE(std::getline(expected, row)) << l;
        std::string got;
        // Writes each UTF-16 unit as four hex digits with blanks between, the form the script's
        // rows are compared in. U+1F600 as a surrogate pair reads "d83d de00".
        for (char16_t u : HeaderEditModel::UnescapeHistoryLine(l)) {
            char b[6];
            std::snprintf(b, sizeof b, "%04x", unsigned(u));
            got += (got.empty() ? "" : " ") + std::string(b);
        }
        EXPECT_EQ(got, row) << l;
    }
}

TEST(HeaderEditModel, AnEditedHeaderSavesAsValidFits) {
    auto image = std::make_shared<CZylImage>(helpertest::Manager(), DataTypeReal32, 6, 4, 1, 1.0, 0.0, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) image->SetPixelGrayRaw(x, y, float(x * y), 0);
    // Both cards go into the image before its header is copied, so the model meets them as cards
    // the file already held.
    image->GetHeader()->Add(HeaderEditModel::Padded("OBJECT  = 'M42'"));
    image->GetHeader()->Add(HeaderEditModel::Padded("TELESCOP= 'old'"));
    HeaderEditModel m;
    m.header.CopyData(image->GetHeader());
    m.Reset();
    const int object = m.header.Find("OBJECT");
    const int telescope = m.header.Find("TELESCOP");
    ASSERT_GE(object, 0);
    ASSERT_GE(telescope, 0);
    m.SetSelected(object, true);
    ASSERT_TRUE(m.Edit("OBJECT  = 'M 31 edited'"));
    // Without this OBJECT would still be selected and Delete would take it along with TELESCOP.
    m.ClearSelection();
    m.SetSelected(m.header.Find("TELESCOP"), true);
    ASSERT_TRUE(m.Delete());
    ASSERT_TRUE(m.Insert("OBSERVER= 'Tester'         / added in the editor"));
    // The model works on its own copy of the header, so the edits reach the file only if they are
    // copied back before the write.
    image->GetHeader()->CopyData(&m.header);
    const auto path = lumivex::test::MakeTempDir("header") / "edited.fits";
    ASSERT_EQ(CFits::Write(image.get(), path.string(), 0), FitsResult::kOk);
    const auto verify = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", "-e", path.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    // fitsverify judges the form of the file, not its content. Reading it with astropy shows that
    // the edit, the insert and the delete each arrived.
    const auto read =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                 "import sys; from astropy.io import fits; h = fits.getheader(sys.argv[1]); "
                                 "print(h['OBJECT'], '|', h['OBSERVER'], '|', 'TELESCOP' in h)",
                                 path.string()});
    ASSERT_EQ(read.exit_code, 0) << read.out;
    EXPECT_EQ(read.out, "M 31 edited | Tester | False\n");
}

TEST(HeaderEditModel, HistoryTextIsTheRawBlockLineByLine) {
    auto image = helpertest::MakeImage(4, 3, 1, helpertest::RandomValues(12, 3, 100, 200));
    // Copied before the calibration, so DarkFlat reads its source from a separate image while it
    // works on this one.
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto dark = helpertest::MakeImage(4, 3, 1, helpertest::RandomValues(12, 4, 0, 50));
    ASSERT_EQ(image->DarkFlat(source.get(), dark.get(), 0, nullptr, nullptr, nullptr, nullptr, 0.0f, 1.0, nullptr, 0),
              1);
    const std::u16string text = HeaderEditModel::HistoryText(image->HistoryNode(), false);
    const std::string utf8(text.begin(), text.end());  // the raw lines are ASCII here
    EXPECT_NE(utf8.find("dark_calibration("), std::string::npos);
    EXPECT_EQ(utf8.find(">>> "), std::string::npos);  // no prompts in the raw lines
    // Guards the next line: on a shorter text the unsigned size minus 2 would wrap and substr
    // would throw.
    ASSERT_GE(utf8.size(), 2u);
    EXPECT_EQ(utf8.substr(utf8.size() - 2), "\r\n");
    // The flag makes no difference to this history, whose lines are plain ASCII.
    EXPECT_EQ(HeaderEditModel::HistoryText(image->HistoryNode(), true), text);
}
