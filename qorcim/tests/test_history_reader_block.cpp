// Reading history blocks back from HISTORY cards: joining cut and continued
// lines, block ids, several blocks and foreign cards in one header, and the
// node of a block.
#include "HistoryReaderTestSupport.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumivex::FITSHistoryParser;
using readertest::card;
using readertest::history_card;
using Lines = std::vector<std::string>;

// Both ids have the usual 36-character UUID width. They differ in the second group and in the last
// digit, so a mix-up of the two blocks shows up in a comparison.
const std::string kIdA = "0190a4c2-1111-7000-8000-00000000000a";
const std::string kIdB = "0190a4c2-2222-7000-8000-00000000000b";

// The cards of one block, hand-made: each statement one card, the long
// statement cut into a card of 66 characters and overflow cards.
Lines block(const std::string& id, const Lines& statements) {
    // The header text is 28 characters plus the 36 of the id, 64 in all, and the footer comes to
    // 61, so neither needs an overflow card.
    Lines cards{history_card(">>> # lumivex history v10.0g id:" + id)};
    for (const auto& s : statements) {
        cards.push_back(history_card(">>> " + s.substr(0, 66)));
        // The four blanks take the place of ">>> ", so both kinds of card carry up to 66
        // characters of text. A statement of exactly 66 gets no overflow card, and one of 140
        // becomes pieces of 66, 66 and 8.
        for (std::size_t at = 66; at < s.size(); at += 66) cards.push_back(history_card("    " + s.substr(at, 66)));
    }
    cards.push_back(history_card(">>> # end lumivex history id:" + id));
    return cards;
}

// The parts are copied in the order given. That order matters to the tests, because the last block
// in the cards is the one the reader treats as the latest.
Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class BlockReader : public readertest::ScriptEnums {};

TEST_F(BlockReader, GivesBackTheStatementsOfTheCards) {
    const std::string long_statement =
        "img2 = lumivex.processing.unsharp_masking(img1, radius=2.5, threshold=3, amount=0.75, "
        "label='a long label that needs a third card of its own', mode=1)";
    // Two cards hold 132 characters. This statement has 150, so block() cuts it into 66, 66 and 18
    // and the reader has to join two overflow cards.
    ASSERT_GT(long_statement.size(), 132u);
    const Lines cards = concat({{card("SIMPLE  =                    T"), card("BITPIX  =                   16")},
                                block(kIdA, {R"(img1 = lumivex.io.open("a.fit"))", long_statement}),
                                {card("END")}});
    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(reader.parse(cards));
    // The header and footer lines count as statements too, so a block gives two more statements
    // than its body has.
    EXPECT_EQ(reader.statements(), (Lines{"# lumivex history v10.0g id:" + kIdA, R"(img1 = lumivex.io.open("a.fit"))",
                                          long_statement, "# end lumivex history id:" + kIdA}));
    EXPECT_EQ(reader.history_ids(), (Lines{kIdA}));

    const auto head = reader.node();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->uuid(), kIdA);  // the block's id
    EXPECT_EQ(head->name(), "unsharp_masking");
    EXPECT_EQ(head->serialized_version(), "10.0g");
    // The name img1 in the argument list was resolved to the node that the io.open statement
    // built.
    EXPECT_TRUE(head->get_depend(0)->isOpenImageNode());
}

TEST_F(BlockReader, JoiningLines) {
    struct Case {
        const char* what;
        Lines values;  // card values (the text after "HISTORY   "), unpadded
        Lines statements;
    };
    // The first four characters of a value decide its kind: ">>> " starts a statement, "... " adds
    // to it after a newline, and four blanks add to it with nothing between. In the first case "x
    // = lumivex.op(a, " and "b)   " are joined first and trimmed afterwards; trimming each piece
    // would give "op(a,b)".
    const Case cases[] = {
        {"a cut keeps the blanks around it", {">>> x = lumivex.op(a, ", "    b)   "}, {"x = lumivex.op(a, b)"}},
        {"a continued line joins with a newline", {">>> a", "... b"}, {"a\nb"}},
        {"a continuation without a statement starts one", {"... b", ">>> c"}, {"b", "c"}},
        {"an overflow line without a statement starts one", {"    b", ">>> c"}, {"b", "c"}},
        {"a statement of blanks is kept empty", {">>>    ", ">>> c"}, {"", "c"}},
        {"short values are no block lines", {">>>", "", ">>> c", ".."}, {"c"}},
        {"foreign history text ends a statement", {">>> a", "Dark frame subtracted", "    b"}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        FITSHistoryParser values(FITSHistoryParser::FITS_VALUE);
        // parse() succeeds even when it passes over lines, so a true result does not mean that a
        // statement was found.
        EXPECT_TRUE(values.parse(c.values)) << c.what;
        EXPECT_EQ(values.statements(), c.statements) << c.what;
    }

    // In cards, a statement cut where a blank ends its first 66 characters
    // gets that blank back: only the whole statement is trimmed.
    const std::string statement = "x = lumivex.op(" + std::string(49, 'a') + ", b)";
    // "x = lumivex.op(" is 15 characters, and with 49 letters and the comma it fills positions 0
    // to 64. The blank therefore sits at 65, the last place of the first card, and only "b)" goes
    // to the overflow card.
    ASSERT_EQ(statement[65], ' ');
    FITSHistoryParser cards(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(cards.parse(block(kIdA, {statement})));
    // Header, statement and footer, so the statement under test is at index 1.
    ASSERT_EQ(cards.statements().size(), 3u);
    EXPECT_EQ(cards.statements()[1], statement);
}

TEST_F(BlockReader, OnlyHistoryCardsAreRead) {
    // The COMMENT card is not read, yet it ends the statement "a": that is why "    b" stands
    // alone instead of giving "ab". In "HISTORY  >>> x" only two blanks follow the keyword, so the
    // value after ten characters begins with ">> " and starts no statement.
    const Lines cards{history_card(">>> a"), card("COMMENT >>> not history"),
                      history_card("    b"), "HISTORY",
                      "HISTORY   ",          "HISTORY  >>> x",
                      history_card(">>> c"), card("END")};
    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(reader.parse(cards));
    EXPECT_EQ(reader.statements(), (Lines{"a", "b", "c"}));
}

TEST_F(BlockReader, TwoBlocksWithForeignCardsBetween) {
    const Lines first =
        block(kIdA, {"img1 = lumivex.Image(width=4, height=3, planes=1)", "img1 = lumivex.processing.invert(img1)"});
    const Lines second =
        block(kIdB, {R"(img1 = lumivex.io.open("b.fit"))", "# payload:sha1:00ff",
                     "img2 = lumivex.processing.blur(img1)", "img3 = lumivex.processing.sharpen(img2)"});
    // The foreign card about the flat begins with two blanks, not four, so it is no overflow line
    // either.
    const Lines cards = concat({{card("SIMPLE  =                    T")},
                                first,
                                {history_card("Calibrated with another program"), card("OBJECT  = 'M42     '"),
                                 history_card("  flat: master_flat.fits")},
                                second,
                                {history_card("Stretched"), card("END")}});

    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(reader.parse(cards));
    EXPECT_EQ(reader.history_ids(), (Lines{kIdA, kIdB}));
    EXPECT_EQ(reader.latest_history_id(), kIdB);
    // Two body statements plus header and footer make 4; the four of the second block, its payload
    // line included, make 6.
    EXPECT_EQ(reader.statements(kIdA).size(), 4u);
    EXPECT_EQ(reader.statements(kIdB).size(), 6u);
    EXPECT_EQ(reader.statements(kIdB).front(), "# lumivex history v10.0g id:" + kIdB);
    EXPECT_EQ(reader.statements(kIdB).back(), "# end lumivex history id:" + kIdB);
    EXPECT_EQ(reader.statements("").size(), reader.statements().size());

    const auto latest = reader.node();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->uuid(), kIdB);
    EXPECT_EQ(latest->name(), "sharpen");
    // Two steps down from sharpen, past blur, is the opened b.fit. The payload line applies to the
    // statement written just before it.
    EXPECT_EQ(latest->get_depend(0)->get_depend(0)->payload_digest(), "sha1:00ff");

    const auto older = reader.node(kIdA);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->uuid(), kIdA);
    EXPECT_EQ(older->name(), "invert");
    // The statement assigns its result to img1, the same name it reads, and that makes it an
    // in-place step.
    EXPECT_TRUE(older->isInplaceProcessingNode());

    // An unknown id gives null; it does not fall back to the latest block.
    EXPECT_EQ(reader.node("0190a4c2-3333-7000-8000-00000000000c"), nullptr);
}

TEST_F(BlockReader, BlocksWithOneIdAreCollectedTogether) {
    // The names of the first block are gone after its footer: the second
    // block's statement that uses img1 is skipped, and the first block's
    // head stays current.
    const Lines cards =
        concat({block(kIdA, {"img1 = lumivex.Image()"}), block(kIdA, {"img2 = lumivex.processing.blur(img1)"})});
    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(reader.parse(cards));
    // Three statements from each block. The list of ids below is not reduced to distinct values
    // either: it has one entry for each header.
    EXPECT_EQ(reader.statements(kIdA).size(), 6u);
    EXPECT_EQ(reader.history_ids(), (Lines{kIdA, kIdA}));
    const auto head = reader.node(kIdA);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "Image");
}

TEST_F(BlockReader, HeaderIdsAreCutToTheIdWidth) {
    FITSHistoryParser reader(FITSHistoryParser::FITS_VALUE);
    // The first header carries four characters too many and is cut back to 36, so it matches the
    // id in the footer. The second header has no id and adds nothing to the list.
    ASSERT_TRUE(reader.parse({">>> # lumivex history v10.0g id:" + kIdA + "abcd", ">>> img1 = lumivex.Image()",
                              ">>> # end lumivex history id:" + kIdA, ">>> # lumivex history v10.0g", ">>> # other"}));
    EXPECT_EQ(reader.history_ids(), (Lines{kIdA}));
    const auto head = reader.node(kIdA);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->uuid(), kIdA);
}

TEST_F(BlockReader, NothingToRead) {
    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    EXPECT_TRUE(reader.parse({}));
    EXPECT_TRUE(reader.statements().empty());
    EXPECT_EQ(reader.latest_history_id(), "");
    EXPECT_EQ(reader.node(), nullptr);

    // Statements but no block header, and a block that builds no node.
    ASSERT_TRUE(reader.parse({history_card(">>> img1 = lumivex.Image()")}));
    EXPECT_EQ(reader.node(), nullptr);
    ASSERT_TRUE(reader.parse(block(kIdA, {"img2 = lumivex.processing.blur(img1)"})));
    // No statement of this block assigns img1, so the blur step cannot be built and no head is
    // left.
    EXPECT_EQ(reader.node(), nullptr);

    // A parse replaces the statements of the one before.
    ASSERT_TRUE(reader.parse({history_card(">>> a")}));
    ASSERT_TRUE(reader.parse({history_card(">>> b")}));
    EXPECT_EQ(reader.statements(), (Lines{"b"}));

    // The constructor accepts the unknown mode, and the failure is reported by parse().
    FITSHistoryParser bad(static_cast<FITSHistoryParser::ParseMode>(7));
    EXPECT_FALSE(bad.parse({history_card(">>> a")}));
}

TEST_F(BlockReader, CardsOfAHeader) {
    CHeader header;
    header.Add(card("SIMPLE  =                    T"));
    for (const auto& c : block(kIdA, {"img1 = lumivex.Image()", "img2 = lumivex.processing.blur(img1, r=1.5)"}))
        header.Add(c);
    header.Add(history_card("written by some other tool"));

    FITSHistoryParser reader(FITSHistoryParser::FITS_CARD);
    ASSERT_TRUE(reader.parse(header.Records()));
    // The foreign card after the footer stays outside the block and does not disturb its head.
    const auto head = reader.node();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "blur");
    EXPECT_EQ(head->uuid(), kIdA);
}

}  // namespace
