// The card list: keyword lookup, removal with continuation cards, typed
// value reads, insertion and cutting, the UTF-16 forms, copies and the
// removal of history blocks.
#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/Header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cards = std::vector<std::string>;

CHeader Make(const Cards& cards) {
    CHeader h;
    for (const auto& c : cards) h.Add(c);
    return h;
}

// A FITS card has 80 characters. Resizing also cuts, so a text longer than n loses its end.
std::string Pad(std::string s, std::size_t n = 80) {
    s.resize(n, ' ');
    return s;
}

// --- Find ---

struct FindCase {
    const char* what;
    Cards cards;
    std::string keyword;
    int expected;
};

// The keyword is padded or cut to 8 characters and compared with the first 8 of a card. "NAXIS"
// becomes "NAXIS   ", which differs from "NAXIS1  " at index 1 and matches at index 2. A card
// shorter than the field counts as blank if it holds nothing but blanks and otherwise has no
// keyword, so the bare "UT" is passed over for the full card after it.
TEST(HeaderFind, KeywordFieldIsMatchedByteForByte) {
    const Cards naxis = {Pad("SIMPLE  =                    T"), Pad("NAXIS1  =                 1024"),
                         Pad("NAXIS   =                    2")};
    const FindCase cases[] = {
        {"a shorter keyword is padded, not a prefix", naxis, "NAXIS", 2},
        {"the padded field of NAXIS1", naxis, "NAXIS1", 1},
        {"case counts", naxis, "naxis", -1},
        {"a long keyword is cut to 8", {Pad("HIERARCH ESO DET DIT = 1")}, "HIERARCH ESO DET", 0},
        {"blank keyword: first blank field", {Pad("SIMPLE  = T"), Pad("        text"), Pad("")}, "", 1},
        {"blank keyword: a short all-blank card", {Pad("SIMPLE  = T"), "   ", "        x"}, "", 1},
        {"blank keyword: an empty card", {Pad("SIMPLE  = T"), ""}, "  ", 1},
        {"a short card never has a real keyword", {"UT", "UT      = '01:02:03'"}, "UT", 1},
        {"exactly the 8 characters", {"HISTORY "}, "HISTORY", 0},
        {"absent", naxis, "BITPIX", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Make(c.cards).Find(c.keyword), c.expected);
    }
}

// --- DeleteAll ---

struct DeleteCase {
    const char* what;
    Cards cards;
    std::string keyword;
    Cards remaining;
};

// A match starts a run that also takes the following cards whose field and 9th character are
// blank, empty and short blank ones included. The run ends at the first other card, and a
// continuation card after that point stays: {hist1, valueCard, cont} keeps its last two cards.
TEST(HeaderDeleteAll, RemovesKeywordWithItsContinuationCards) {
    const std::string hist1 = Pad("HISTORY first");
    const std::string cont = Pad("          goes on");
    const std::string blank = Pad("");
    const std::string valueCard = Pad("        = 'blank keyword with a value'");
    const std::string other = Pad("OBJECT  = 'M 31'");
    // The 8-character card "HISTORY " stays here, though Find accepts it. An empty keyword and a
    // single blank differ as well: the first clears the header, the second becomes a blank field
    // and removes the cards that have one.
    const DeleteCase cases[] = {
        {"continuation cards go with their card",
         {other, hist1, cont, blank, "", "  ", other, Pad("HISTORY second"), cont},
         "HISTORY",
         {other, other}},
        {"a value indicator in columns 9 and 10 ends the run", {hist1, valueCard, cont}, "HISTORY", {valueCard, cont}},
        {"a non-blank 9th character ends the run", {hist1, Pad("        x")}, "HISTORY", {Pad("        x")}},
        {"a card of exactly the 8 field characters stays", {"HISTORY ", hist1}, "HISTORY", {"HISTORY "}},
        {"a continuation card not after a match stays", {cont, other, cont}, "OBJECT", {cont}},
        {"consecutive matches", {hist1, hist1, cont, hist1}, "HISTORY", {}},
        {"the keyword is cut to 8", {Pad("COMMENTS  x"), other}, "COMMENTSXYZ", {other}},
        {"an empty keyword removes every card", {other, hist1, "x"}, "", {}},
        {"a blank keyword removes blank-field cards", {other, cont, blank, other}, " ", {other, other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHeader h = Make(c.cards);
        h.DeleteAll(c.keyword);
        EXPECT_EQ(h.Records(), c.remaining);
    }
}

TEST(HeaderDeleteAll, Utf16NullOrEmptyRemovesEverythingAndCleanupHistoryAllUsesHistory) {
    const Cards cards = {Pad("OBJECT  = 'M 31'"), Pad("HISTORY x"), Pad("          y"), Pad("COMMENT z")};
    CHeader h = Make(cards);
    // A null pointer counts as an empty keyword here; the cast names the overload meant.
    h.DeleteAll(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(h.GetCount(), 0);
    h = Make(cards);
    h.DeleteAll(u"");
    EXPECT_EQ(h.GetCount(), 0);
    h = Make(cards);
    h.DeleteAll(u"COMMENT xyz");  // cut to 8 units: "COMMENT "
    EXPECT_EQ(h.GetCount(), 3);
    h = Make(cards);
    // The continuation card "y" goes with its HISTORY card, which leaves the cards at 0 and 3.
    h.CleanupHistoryAll();
    EXPECT_EQ(h.Records(), (Cards{cards[0], cards[3]}));
}

// --- Typed reads ---

struct IntCase {
    const char* card;
    int ok;
    int value;
};

// Reading stops at the first character that cannot continue an integer: 12.9 gives 12, and the
// comment after "/" is ignored. A sign must touch its digits. Both ends of the 32-bit range are
// accepted, and 2147483648, one above it, fails rather than wraps.
TEST(HeaderTypedReads, Integers) {
    const IntCase cases[] = {
        {"NAXIS1  =                 1024 / length of axis 1", 1, 1024},
        {"NAXIS1  = 1024 / free format", 1, 1024},
        {"NAXIS1  =                -2048", 1, -2048},
        {"NAXIS1  =        +7", 1, 7},
        {"NAXIS1  =          -2147483648", 1, -2147483648},
        {"NAXIS1  =           2147483647", 1, 2147483647},
        {"NAXIS1  =           2147483648", 0, 0},
        {"NAXIS1  =          99999999999999999999999", 0, 0},
        {"NAXIS1  =                 12.9", 1, 12},
        {"NAXIS1  =                    T", 0, 0},
        {"NAXIS1  =               - 5", 0, 0},
        {"NAXIS1  = ", 0, 0},
        {"NAXIS1  =", 0, 0},
        {"NAXIS1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        const CHeader h = Make({c.card});
        // A marker value: on failure the output must still hold it.
        int value = -99;
        EXPECT_EQ(h.GetHeaderInt("NAXIS1", value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
        int wide = -99;
        EXPECT_EQ(h.GetHeaderInt(u"NAXIS1", &wide), c.ok);
        EXPECT_EQ(wide, value);
    }
    int untouched = 5;
    EXPECT_EQ(Make({}).GetHeaderInt("NAXIS1", untouched), 0);
    EXPECT_EQ(untouched, 5);
}

struct RealCase {
    const char* card;
    int ok;
    double value;
};

// D and d start an exponent as E does: 1.5D+03 is 1500. An exponent without digits is ignored, so
// 7E+ is 7. A number too small for a double becomes 0 and succeeds, while one too large fails. The
// words inf and nan are refused, and hexadecimal is not known: 0x10 stops at the x and gives 0.
TEST(HeaderTypedReads, Reals) {
    const RealCase cases[] = {
        {"EXPTIME =                 30.5 / Exposure time", 1, 30.5},
        {"EXPTIME =              1.5D+03", 1, 1500.0},
        {"EXPTIME =             -2.5d-02", 1, -0.025},
        {"EXPTIME =               1.25E2", 1, 125.0},
        {"EXPTIME = .5", 1, 0.5},
        {"EXPTIME = 5.", 1, 5.0},
        {"EXPTIME = 7E", 1, 7.0},
        {"EXPTIME = 7E+/ no exponent digits", 1, 7.0},
        {"EXPTIME = 1E-400", 1, 0.0},
        {"EXPTIME = 1E400", 0, 0},
        {"EXPTIME = inf", 0, 0},
        {"EXPTIME = nan", 0, 0},
        {"EXPTIME = 0x10", 1, 0.0},
        {"EXPTIME = .", 0, 0},
        {"EXPTIME = '30.5'", 0, 0},
        {"EXPTIME =", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        const CHeader h = Make({c.card});
        double value = -99.0;
        EXPECT_EQ(h.GetHeaderDouble("EXPTIME", value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99.0);
        double wide = -99.0;
        EXPECT_EQ(h.GetHeaderDouble(u"EXPTIME", &wide), c.ok);
        EXPECT_EQ(wide, value);
    }
}

struct StringCase {
    const char* card;
    int ok;
    const char* value;
};

// A doubled quote inside the value stands for one quote, so '''' is an opening quote, one quote of
// text and a closing quote. In the row that ends in a doubled quote, that pair is text and nothing
// closes the value. Blanks before the closing quote are kept.
TEST(HeaderTypedReads, QuotedStrings) {
    const StringCase cases[] = {
        {"OBJECT  = 'M 31    '           / target", 1, "M 31    "},
        {"OBJECT  = 'O''HARA  '", 1, "O'HARA  "},
        {"OBJECT  = ''''", 1, "'"},
        {"OBJECT  = ''", 1, ""},
        {"OBJECT  =   'free format' / c", 1, "free format"},
        {"OBJECT  = 'no closing quote", 0, ""},
        {"OBJECT  = 'ends in a doubled quote''", 0, ""},
        {"OBJECT  = '", 0, ""},
        {"OBJECT  =                   42", 0, ""},
        {"OBJECT  =", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        const CHeader h = Make({c.card});
        std::string value = "previous";
        EXPECT_EQ(h.GetHeaderString("OBJECT", value), c.ok);
        EXPECT_EQ(value, c.value);  // emptied on failure once the card is found
        std::u16string wide = u"previous";
        EXPECT_EQ(h.GetHeaderString(u"OBJECT", wide), c.ok);
        EXPECT_EQ(wide, std::u16string(value.begin(), value.end()));
    }
    std::string value = "kept";
    EXPECT_EQ(Make({}).GetHeaderString("OBJECT", value), 0);
    EXPECT_EQ(value, "kept");
    // The UTF-16 form clears its output even when the card is missing, where the narrow form above
    // leaves "kept" in place.
    std::u16string wide = u"not kept";
    EXPECT_EQ(Make({}).GetHeaderString(u"OBJECT", wide), 0);
    EXPECT_EQ(wide, u"");
}

// --- Insertion, replacement, cutting and indexes ---

TEST(HeaderCards, CutsInsertionAndIndexes) {
    const std::string longText(100, 'x');
    CHeader h;
    h.Add(longText);
    EXPECT_EQ(h.GetAt(0).size(), 80u);
    h.SetAt(0, longText + "y");
    EXPECT_EQ(h.GetAt(0), std::string(80, 'x'));
    h.InsertAt(0, longText);
    EXPECT_EQ(h.GetAt(0), longText);  // the narrow insertion keeps the text whole

    CHeader g = Make({"A", "B"});
    // Insertion beyond the end fills the gap with empty cards: starting from 2 cards, index 5 puts
    // empty ones at 2, 3 and 4.
    g.InsertAt(5, std::string("F"));
    EXPECT_EQ(g.Records(), (Cards{"A", "B", "", "", "", "F"}));
    g.InsertAt(2, std::string("C"));
    // C has moved F from 5 to 6, so E takes 6 and F goes to 7.
    g.InsertAt(6, std::string("E"));
    EXPECT_EQ(g.Records(), (Cards{"A", "B", "C", "", "", "", "E", "F"}));
    g.InsertAt(-1, std::string("never"));
    g.SetAt(-1, std::string("never"));
    // Index 8 equals the count; SetAt does not extend the list as InsertAt does.
    g.SetAt(8, std::string("never"));
    EXPECT_EQ(g.GetCount(), 8);
    EXPECT_EQ(g.GetAt(-1), "");
    EXPECT_EQ(g.GetAt(8), "");
    EXPECT_EQ(g.DeleteAt(8), 0);
    EXPECT_EQ(g.DeleteAt(-1), 0);
    EXPECT_EQ(g.DeleteAt(0), 1);
    EXPECT_EQ(g.GetAt(0), "B");
    EXPECT_EQ(g.GetCount(), 7);
}

TEST(HeaderCards, Utf16FormsCutByUnitsAndKeepCardsAscii) {
    CHeader h;
    h.Add(u"OBSERVER= 'Jos\u00e9 \U0001F52D'");  // one "?" per character, the pair included
    EXPECT_EQ(h.GetAt(0), "OBSERVER= 'Jos? ?'");
    EXPECT_EQ(h.GetAtT(0), u"OBSERVER= 'Jos? ?'");

    // 82 units, with the accented letter as the 80th. The cut counts UTF-16 units, not bytes, so
    // the letter still arrives as "?" and both z are dropped.
    const std::u16string longText = std::u16string(79, u'a') + u"\u00e9zz";
    h.Add(longText.c_str());
    EXPECT_EQ(h.GetAt(1), std::string(79, 'a') + "?");
    h.InsertAt(0, longText.c_str());  // the UTF-16 insertion cuts too
    EXPECT_EQ(h.GetAt(0).size(), 80u);
    h.SetAt(0, u"COMMENT \ttab");
    EXPECT_EQ(h.GetAt(0), "COMMENT ?tab");
    // The insertion at 0 brought the count to three, so this null text becomes an empty card at
    // index 3.
    h.Add(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(h.GetAt(3), "");

    // Keywords are cut to 8 units before they become a field.
    const CHeader k = Make({Pad("DATE-OBS= '2021-03-04'"), Pad("D?TE    = 1")});
    EXPECT_EQ(k.Find(u"DATE-OBSERVED"), 0);
    // The letter outside ASCII becomes "?" in the keyword too, which then matches the card that
    // has a real "?".
    EXPECT_EQ(k.Find(u"D\u00c4TE"), 1);
}

TEST(HeaderCards, CopiesAreDeepAndCarryTheMetadata) {
    CHeader a = Make({"A", "B"});
    a.SetISO(800);
    a.SetCameraModel("EOS 6D");
    a.SetGain(1.5f);
    a.SetCFAPattern(CFAPattern::BGGR);
    a.SetWBShootingGainBayer(2, 1.75);
    a.SetExposureShutterSpeed({1, 250});

    CHeader b(&a);
    CHeader c;
    c = a;
    // Changed only after both copies were made: had they shared the cards or the model text, the
    // loop would see "changed" and "other".
    a.SetAt(0, std::string("changed"));
    a.SetCameraModel("other");
    for (const CHeader* copy : {&b, &c}) {
        EXPECT_EQ(copy->Records(), (Cards{"A", "B"}));
        EXPECT_EQ(copy->GetISO(), 800);
        EXPECT_EQ(copy->GetCameraModel(), "EOS 6D");
        EXPECT_EQ(copy->GetGain(), 1.5f);
        EXPECT_EQ(copy->GetCFAPattern(), CFAPattern::BGGR);
        EXPECT_EQ(copy->GetWBShootingGainBayer(2), 1.75);
        tagFRational s;
        copy->GetExposureShutterSpeed(&s);
        EXPECT_EQ(s.denominator, 250.0);
    }
    // Copying over a header replaces its optional members too.
    CHeader d;
    d.SetTemperature(-10.0f);
    // The source has no temperature, and the copy carries that absence over the -10 set before.
    d.CopyData(&a);
    EXPECT_FALSE(d.GetTemperature().has_value());
    // Copying from itself or from null leaves the header as it is, with the two cards taken from
    // a.
    d.CopyData(&d);
    d.CopyData(nullptr);
    EXPECT_EQ(d.GetCount(), 2);
    EXPECT_EQ(CHeader(static_cast<const CHeader*>(nullptr)).GetCount(), 0);
}

// --- History blocks ---

const std::string kId1 = "0190a3c2-7f1e-7a2b-9c3d-4e5f6a7b8c9d";
// Differs from kId1 in the last two characters only, so a match has to compare the id to its end.
const std::string kId2 = "0190a3c2-7f1e-7a2b-9c3d-4e5f6a7b8caa";

// Pad cuts as well, so prefix and value together must fit 80 characters to arrive whole.
std::string HistoryCard(const std::string& value) {
    return Pad(lumivex::FITSHistoryGenerator::PREFIX_FITS_HISTORY + value);
}

// A header line with an id, statements with both kinds of continuation (indented, and "..."), and
// a footer with an id. A headerId lets header and footer name different blocks; left empty, both
// carry id.
Cards Block(const std::string& id, const std::string& headerId = "") {
    return {HistoryCard(">>> # lumivex history v10.0g id:" + (headerId.empty() ? id : headerId)),
            HistoryCard(">>> img1 = lumivex.io.open('a.fits')"),
            HistoryCard(">>> img2 = lumivex.processing.flat(img1, scale=1.0, offset=0.0, gamma=1.0, mode"),
            HistoryCard("    ='auto')"),
            HistoryCard("... continued"),
            HistoryCard(">>> # end lumivex history id:" + id)};
}

Cards WithoutFooter(const std::string& id) {
    Cards b = Block(id);
    // Relies on the footer being the last card of Block.
    b.pop_back();
    return b;
}

Cards Concat(std::initializer_list<Cards> parts) {
    Cards all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct CleanupCase {
    const char* what;
    Cards cards;
    // Ids of the blocks to remove; an empty set stands for every block.
    std::set<std::string> ids;
    Cards remaining;
};

// A block opens at a header line whose id has the full 36 characters and runs through prompt and
// continuation lines until its footer or the first card that cannot belong to it. Cards outside an
// open block stay even if they look like history statements, as ">>> kept" and ">>> stray" do.
TEST(HeaderHistoryCleanup, RemovesOnlyTheNamedBlocks) {
    const std::string object = Pad("OBJECT  = 'M 31'");
    const std::string foreign = HistoryCard("Processed by another program");
    // One character short of the 36 of a full id.
    const std::string shortId = kId1.substr(0, 35);
    // There is no footer and no card after it: the end of the list closes this block.
    const Cards tailed = {HistoryCard(">>> # lumivex history v10.0g id:\t" + kId1 + " "), HistoryCard(">>> a = 1")};
    const CleanupCase cases[] = {
        {"an empty set removes every block; foreign cards stay",
         Concat({{foreign}, Block(kId1), {object}, Block(kId2), {foreign}}),
         {},
         {foreign, object, foreign}},
        {"only the ids of the set", Concat({Block(kId1), Block(kId2)}), {kId2}, Block(kId1)},
        {"an id of 35 characters is not a block", Block(shortId), {}, Block(shortId)},
        {"a header without id: is kept",
         {HistoryCard(">>> # lumivex history v10.0g"), HistoryCard(">>> a = 1")},
         {},
         {HistoryCard(">>> # lumivex history v10.0g"), HistoryCard(">>> a = 1")}},
        {"blanks and tabs around the id are not part of it", tailed, {kId1}, {}},
        {"no footer: a non-HISTORY card ends the block",
         Concat({WithoutFooter(kId1), {object, HistoryCard(">>> kept")}}),
         {},
         {object, HistoryCard(">>> kept")}},
        {"no footer: a HISTORY card without a prompt ends the block",
         Concat({WithoutFooter(kId1), {foreign, HistoryCard(">>> kept")}}),
         {},
         {foreign, HistoryCard(">>> kept")}},
        {"a footer ends the block whatever id it names",
         Concat({Block(kId2, kId1), {HistoryCard(">>> after")}}),
         {kId1},
         {HistoryCard(">>> after")}},
        {"lines outside a block stay",
         {HistoryCard(">>> stray"), HistoryCard("    stray")},
         {},
         {HistoryCard(">>> stray"), HistoryCard("    stray")}},
        {"a header in the form of a plain history value is foreign",
         {Pad("HISTORY # lumivex history v10.0g id:" + kId1)},
         {},
         {Pad("HISTORY # lumivex history v10.0g id:" + kId1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHeader h = Make(c.cards);
        h.CleanupHistoryForLumivex(c.ids);
        EXPECT_EQ(h.Records(), c.remaining);
    }
}

}  // namespace
