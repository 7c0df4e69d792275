// The history block of HISTORY cards: version text, framing lines and ids,
// cutting long statements at 66 characters, the three line shapes, and the
// header's cleanup finding the blocks written here.
#include "HistoryTestSupport.h"

#include "qorcim/FITSHistoryGenerator.h"
#include "qorcim/Header.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageProcessingContext.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace historytest;
using lumivex::FITSHistoryGenerator;
using Lines = std::vector<std::string>;

// Stands before each value line in card mode. Its 10 characters and the 70 of a value line fill an
// 80-character card.
const std::string kCard = FITSHistoryGenerator::PREFIX_FITS_HISTORY;

// A string already at or over the width comes back unchanged, never cut, so a line that is too
// long shows up as a mismatch.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
}

std::string card(const std::string& line) { return pad(kCard + line, 80); }

// The version is spelled out here and in the raw lines of LineShapesOfTheModes; both must follow
// the version the generator writes. The g is update 7.
std::string header_line(const std::string& id) { return ">>> # lumivex history v10.0g id:" + id; }
std::string footer_line(const std::string& id) { return ">>> # end lumivex history id:" + id; }

// A statement of n characters with no blanks, so that padding shows.
std::string statement_of(std::size_t n) {
    std::string s;
    // The letters repeat after z, so a piece that is lost or moved by the cut changes the text: 28
    // characters end in "zab".
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

std::string rstrip(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The statements of a block of card or value lines: the prompt lines with
// their overflow lines joined, padding removed, framing lines left out.
Lines statements_of(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const auto& line : lines) {
        // The prefix is dropped by length, without comparing it. rstrip cannot tell padding from a
        // statement's own blanks, so a 66-character piece must not end in a blank if the statement
        // is to be rebuilt exactly.
        const std::string value = rstrip(line.substr(prefix.size()));
        // Tested before the prompt, because framing lines start with ">>> " too and would
        // otherwise be taken for statements.
        if (value.rfind(">>> # lumivex history v", 0) == 0 || value.rfind(">>> # end lumivex history", 0) == 0)
            continue;
        if (value.rfind(">>> ", 0) == 0) {
            out.push_back(value.substr(4));
        } else if (value.rfind("    ", 0) == 0 && !out.empty()) {
            // An overflow line needs a statement before it; one that comes first falls through to
            // the foreign lines.
            out.back() += value.substr(4);
        } else {
            // Kept in the result instead of skipped, so that an unexpected line fails the
            // comparison and its text appears in the message.
            out.push_back("<foreign line: " + value + ">");
        }
    }
    return out;
}

TEST(HistoryBlock, VersionText) {
    struct Case {
        unsigned n;
        const char* letters;
    };
    // Up to 26 there is one letter, then two, counted without a zero digit: 28 = 1 x 26 + 2 is
    // "ab", 52 = 1 x 26 + 26 is "az", and 677 = 26 x 26 + 1 is "za". From 678 on the text stays
    // "xyz"; the last case is beyond the range of a signed 32-bit int.
    const Case cases[] = {{0, ""},    {1, "a"},   {7, "g"},    {26, "z"},   {27, "aa"},   {28, "ab"},
                          {52, "az"}, {53, "ba"}, {676, "yz"}, {677, "za"}, {678, "xyz"}, {4000000000u, "xyz"}};
    for (const auto& c : cases) EXPECT_EQ(FITSHistoryGenerator::updater_letter(c.n), c.letters) << c.n;
    EXPECT_EQ(FITSHistoryGenerator::version_string(10, 0, 7), "10.0g");
    EXPECT_EQ(FITSHistoryGenerator::version_string(10, 0, 0), "10.0");
    EXPECT_EQ(FITSHistoryGenerator::version_string(2, 13, 28), "2.13ab");
}

TEST(HistoryBlock, LongStatementsAreCutAt66Characters) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> line_lengths;  // of the value lines without their padding
    };
    // Each line has 4 characters of prompt or indent and up to 66 of the statement. 67 gives 4 +
    // 66 = 70 and 4 + 1 = 5; 200 = 3 x 66 + 2 ends with a line of 6. 132 fills two lines exactly
    // and must not leave an empty third.
    const Case cases[] = {
        {1, {5}}, {65, {69}}, {66, {70}}, {67, {70, 5}}, {132, {70, 70}}, {133, {70, 70, 5}}, {200, {70, 70, 70, 6}},
    };
    for (const auto& c : cases) {
        const std::string statement = statement_of(c.length);
        FITSHistoryGenerator value(FITSHistoryGenerator::FITS_VALUE);
        ASSERT_TRUE(value.build(Lines{statement}));
        // The two extra lines are the header and the footer. This is an assertion because the loop
        // below indexes by the expected count.
        ASSERT_EQ(value.size(), c.line_lengths.size() + 2) << c.length;
        for (std::size_t i = 0; i < c.line_lengths.size(); ++i) {
            const std::string& line = value.at(i + 1);
            EXPECT_EQ(line.size(), 70u) << c.length << " line " << i;
            EXPECT_EQ(rstrip(line).size(), c.line_lengths[i]) << c.length << " line " << i;
            EXPECT_EQ(line.substr(0, 4), i == 0 ? ">>> " : "    ") << c.length << " line " << i;
        }
        EXPECT_EQ(statements_of(value.histories(), ""), Lines{statement}) << c.length;

        // Raw lines are never cut.
        FITSHistoryGenerator raw(FITSHistoryGenerator::RAW);
        ASSERT_TRUE(raw.build(Lines{statement}));
        EXPECT_EQ(raw.histories().at(1), statement) << c.length;
    }
}

TEST(HistoryBlock, ThreeStepHistoryAsCards) {
    ImageParameters size;
    size.set("width", 4096).set("height", 3072).set("planes", 3);
    ImageParameters curve;
    curve.set("black_point", 0.0012345)
        .set("white_point", 0.98)
        .set("midtones", std::vector<double>{0.25, 0.25, 0.3})
        .set("channels", std::vector<std::int32_t>{0, 1, 2})
        .set("protect_highlights", true)
        .set("comment", "stretched for the galaxy core, then the outer arms");
    // Each step takes the one before it as its input, so the last node alone leads to the whole
    // history.
    const Ptr image = gen("Image", size);
    const Ptr stretched = unary("stretch", image, curve);
    auto mask = std::make_shared<lumivex::ImageProcessingContext>(lumivex::SelectionType::BOX,
                                                                  lumivex::Rect{10, 20, 4000, 3000}, false, 4.5);
    const Ptr head = unary("denoise", stretched, {}, mask);

    FITSHistoryGenerator generator(FITSHistoryGenerator::FITS_CARD);
    ASSERT_TRUE(generator.build(head));
    EXPECT_EQ(generator.snapshot_id(), head->uuid());

    const Lines& cards = generator.histories();
    // The least possible count: two framing cards, one card for each of the two outer statements
    // and three for the stretch.
    ASSERT_GE(cards.size(), 7u);  // header, 3 statements (one of several cards), footer
    for (const auto& c : cards) {
        EXPECT_EQ(c.size(), 80u) << c;
        EXPECT_EQ(c.substr(0, 10), "HISTORY   ") << c;
    }
    EXPECT_EQ(cards.front(), card(header_line(head->uuid())));
    EXPECT_EQ(cards.back(), card(footer_line(head->uuid())));

    // The expected wording comes from history_script_lines itself, so this test covers framing,
    // cutting and padding, not how a step is put into words. The oldest step comes first.
    const Lines statements = lumivex::history_script_lines(head);
    ASSERT_EQ(statements.size(), 3u);
    // Over 132 characters there is a third piece, which the check of cards[4] relies on. A fourth
    // would be found by the rebuilt statements below.
    ASSERT_GT(statements[1].size(), 132u);  // the long parameter list needs three cards
    EXPECT_EQ(cards[1], card(">>> " + statements[0]));
    EXPECT_EQ(cards[2], card(">>> " + statements[1].substr(0, 66)));
    EXPECT_EQ(cards[3], card("    " + statements[1].substr(66, 66)));
    EXPECT_EQ(cards[4], card("    " + statements[1].substr(132, 66)));
    EXPECT_EQ(statements_of(cards, kCard), statements);
    EXPECT_EQ(generator.size(), cards.size());
}

TEST(HistoryBlock, LineShapesOfTheModes) {
    const Ptr head = unary("stretch", gen());
    const Lines statements = lumivex::history_script_lines(head);
    const std::string id = head->uuid();

    FITSHistoryGenerator card_mode(FITSHistoryGenerator::FITS_CARD);
    FITSHistoryGenerator value_mode(FITSHistoryGenerator::FITS_VALUE);
    FITSHistoryGenerator raw_mode(FITSHistoryGenerator::RAW);
    ASSERT_TRUE(card_mode.build(head));
    ASSERT_TRUE(value_mode.build(head));
    ASSERT_TRUE(raw_mode.build(head));

    // The same four lines in three shapes: cards have the prefix and 80 characters, values have 70
    // without it, and raw lines have neither prompt nor padding.
    EXPECT_EQ(card_mode.histories(), (Lines{card(header_line(id)), card(">>> " + statements[0]),
                                            card(">>> " + statements[1]), card(footer_line(id))}));
    EXPECT_EQ(value_mode.histories(), (Lines{pad(header_line(id), 70), pad(">>> " + statements[0], 70),
                                             pad(">>> " + statements[1], 70), pad(footer_line(id), 70)}));
    EXPECT_EQ(raw_mode.histories(), (Lines{"# lumivex history v10.0g id:" + id, statements[0], statements[1],
                                           "# end lumivex history id:" + id}));

    // A raw block read back as statements gives the same block, with one
    // header and one footer.
    FITSHistoryGenerator again(FITSHistoryGenerator::FITS_CARD);
    // Set before the build, since a list build with no id makes a new one and the framing lines
    // would then differ.
    again.set_snapshot_id(id);
    ASSERT_TRUE(again.build(raw_mode.histories()));
    // Equal only if the card mode leaves out the framing lines found in its input and writes its
    // own.
    EXPECT_EQ(again.histories(), card_mode.histories());
    // The raw mode takes them as they are.
    FITSHistoryGenerator raw_again(FITSHistoryGenerator::RAW);
    raw_again.set_snapshot_id(id);
    ASSERT_TRUE(raw_again.build(raw_mode.histories()));
    // The four input lines, old frame included, are kept as statements and get a new header and
    // footer, which makes six.
    EXPECT_EQ(raw_again.size(), raw_mode.size() + 2);

    // An empty history still has its frame.
    FITSHistoryGenerator empty(FITSHistoryGenerator::FITS_CARD);
    empty.set_snapshot_id(id);
    ASSERT_TRUE(empty.build(Lines{}));
    EXPECT_EQ(empty.histories(), (Lines{card(header_line(id)), card(footer_line(id))}));
    EXPECT_EQ(empty.at(1), card(footer_line(id)));
    // The block has two lines, so index 2 is the first one past the end.
    EXPECT_THROW((void)empty.at(2), std::out_of_range);

    // An empty statement is a prompt alone.
    ASSERT_TRUE(empty.build(Lines{""}));
    // Unlike the empty list above, a list with one empty statement puts a line between the framing
    // lines.
    EXPECT_EQ(empty.at(1), card(">>> "));
}

TEST(HistoryBlock, Ids) {
    // The 7 that opens the third group is the UUID version, and 8, 9, a or b in the fourth is the
    // variant. Only lowercase digits match.
    const std::regex v7("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

    // A list build without an id makes one, and keeps it for later builds.
    FITSHistoryGenerator list(FITSHistoryGenerator::FITS_CARD);
    EXPECT_EQ(list.snapshot_id(), "");
    ASSERT_TRUE(list.build(Lines{"a = lumivex.Image()"}));
    const std::string made = list.snapshot_id();
    EXPECT_TRUE(std::regex_match(made, v7)) << made;
    ASSERT_TRUE(list.build(Lines{"b = lumivex.Image()"}));
    // The second build has other statements, so an id made from the text or made anew each time
    // would fail here.
    EXPECT_EQ(list.snapshot_id(), made);
    EXPECT_EQ(list.histories().front(), card(header_line(made)));
    EXPECT_EQ(list.size(), 3u);  // the second build replaced the lines

    // A set id is used; a node build replaces it by the node's id.
    FITSHistoryGenerator generator(FITSHistoryGenerator::FITS_CARD);
    generator.set_snapshot_id("0190b6a4-0000-7000-8000-000000000001");
    ASSERT_TRUE(generator.build(Lines{}));
    EXPECT_EQ(generator.histories().back(), card(footer_line("0190b6a4-0000-7000-8000-000000000001")));
    const Ptr first = gen();
    const Ptr second = gen();
    ASSERT_TRUE(generator.build(first));
    EXPECT_EQ(generator.histories().front(), card(header_line(first->uuid())));
    ASSERT_TRUE(generator.build(second));
    EXPECT_EQ(generator.histories().back(), card(footer_line(second->uuid())));
    // If the two nodes shared an id, the checks above could not tell that the second build
    // replaced the first one's.
    EXPECT_NE(first->uuid(), second->uuid());

    // Copies are independent values.
    FITSHistoryGenerator copy = generator;
    EXPECT_EQ(copy.histories(), generator.histories());
    ASSERT_TRUE(copy.build(first));
    // The copy now has the first node's id; the original must still have the second's.
    EXPECT_EQ(generator.snapshot_id(), second->uuid());

    // An id longer than a UUID is written whole, unpadded.
    const std::string long_id(50, 'f');
    FITSHistoryGenerator wide(FITSHistoryGenerator::FITS_CARD);
    wide.set_snapshot_id(long_id);
    ASSERT_TRUE(wide.build(Lines{}));
    // Framing lines are not cut at 66 as statements are. This one has 10 + 32 + 50 = 92
    // characters, while a 36-character UUID gives a value of 68 and fits in 70.
    EXPECT_EQ(wide.at(0), kCard + header_line(long_id));
    EXPECT_GT(wide.at(0).size(), 80u);
    FITSHistoryGenerator wide_value(FITSHistoryGenerator::FITS_VALUE);
    wide_value.set_snapshot_id(long_id);
    ASSERT_TRUE(wide_value.build(Lines{}));
    EXPECT_EQ(wide_value.at(0), header_line(long_id));
}

TEST(HistoryBlock, FailedBuildsChangeNothing) {
    FITSHistoryGenerator generator(FITSHistoryGenerator::FITS_CARD);
    const Ptr good = unary("stretch", gen());
    ASSERT_TRUE(generator.build(good));
    const Lines before = generator.histories();

    // A null node is refused, and the lines and id of the last good build stay.
    EXPECT_FALSE(generator.build(Ptr()));
    EXPECT_EQ(generator.histories(), before);
    EXPECT_EQ(generator.snapshot_id(), good->uuid());

    // A selection shape outside the enumeration cannot be written.
    auto bad_context = std::make_shared<lumivex::ImageProcessingContext>(static_cast<lumivex::SelectionType>(7),
                                                                         lumivex::Rect{0, 0, 1, 1}, false, 0);
    const Ptr bad = unary("blur", gen(), {}, bad_context);
    // This node is not null, so the failure comes from writing its selection. Neither the new id
    // nor a part of the new lines may be stored by then.
    EXPECT_FALSE(generator.build(bad));
    EXPECT_EQ(generator.histories(), before);
    EXPECT_EQ(generator.snapshot_id(), good->uuid());
}

TEST(HistoryBlock, CardsHoldPrintableAsciiOnly) {
    // U+00E9 in UTF-8 (2 bytes), a raw Latin-1 byte, DEL, a tab and a line
    // feed: each byte becomes '?', and lengths count bytes.
    const std::string statement = "x = lumivex.caf\xC3\xA9(t=\"\xE9\x7f\t\n\")";
    // As many characters as the statement has bytes: two '?' for the UTF-8 pair and four for the
    // bytes between the quotes.
    const std::string shown =
        "x = lumivex.caf?"
        "?(t=\"?"
        "???\")";  // split: no trigraphs
    FITSHistoryGenerator cards(FITSHistoryGenerator::FITS_CARD);
    FITSHistoryGenerator values(FITSHistoryGenerator::FITS_VALUE);
    FITSHistoryGenerator raw(FITSHistoryGenerator::RAW);
    for (auto* g : {&cards, &values, &raw}) ASSERT_TRUE(g->build(Lines{statement}));
    EXPECT_EQ(cards.at(1), card(">>> " + shown));
    EXPECT_EQ(values.at(1), pad(">>> " + shown, 70));
    // Raw mode keeps the bytes as they are, the line feed included.
    EXPECT_EQ(raw.at(1), statement);

    // 64 ASCII characters and one two-byte character are 66 bytes: one line.
    FITSHistoryGenerator cut(FITSHistoryGenerator::FITS_VALUE);
    ASSERT_TRUE(cut.build(Lines{statement_of(64) + "\xC3\xA9", statement_of(65) + "\xC3\xA9"}));
    // The second statement has 67 bytes, so the cut falls between the two bytes of its last
    // character: one '?' ends the full line and the other stands alone on the overflow line. The
    // framing lines are taken from the result, since their id was made during the build.
    EXPECT_EQ(cut.histories(), (Lines{cut.at(0), ">>> " + statement_of(64) + "??", ">>> " + statement_of(65) + "?",
                                      pad("    ?", 70), cut.at(4)}));
}

TEST(HistoryBlock, HeaderCleanupRemovesTheWrittenBlock) {
    ImageParameters p;
    // With 150 characters in the note alone the statement passes 132, so it takes at least three
    // cards and the cleanup has overflow cards to remove.
    p.set("note", std::string(150, 'n'));  // a statement over several cards
    const Ptr kept_head = unary("stretch", gen(), p);
    // Built on top of kept_head, so its block repeats the steps of the kept one. The blocks have
    // to be told apart by id.
    const Ptr removed_head = unary("blur", kept_head);
    FITSHistoryGenerator kept(FITSHistoryGenerator::FITS_CARD);
    FITSHistoryGenerator removed(FITSHistoryGenerator::FITS_CARD);
    ASSERT_TRUE(kept.build(kept_head));
    ASSERT_TRUE(removed.build(removed_head));

    CHeader header;
    header.Add(pad("SIMPLE  =                    T", 80));
    header.Add(card("foreign history card"));
    // The removed block goes in directly before the kept one, so a cleanup that ran past its own
    // footer would take kept cards with it.
    for (const auto& c : removed.histories()) header.Add(c);
    for (const auto& c : kept.histories()) header.Add(c);
    header.Add(pad("COMMENT after the blocks", 80));

    header.CleanupHistoryForLumivex({removed_head->uuid()});
    Lines expected{pad("SIMPLE  =                    T", 80), card("foreign history card")};
    expected.insert(expected.end(), kept.histories().begin(), kept.histories().end());
    expected.push_back(pad("COMMENT after the blocks", 80));
    // The HISTORY card outside the blocks and the order of the remaining cards must survive as
    // well.
    EXPECT_EQ(header.Records(), expected);
}

}  // namespace
