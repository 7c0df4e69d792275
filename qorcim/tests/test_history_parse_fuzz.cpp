// Malformed history text: mutated statements, random bytes and very long
// lines never crash the reader and never let an exception reach its caller;
// long lines of the written forms are still read in full.
#include "HistoryReaderTestSupport.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageHistoryScriptParser.h"
#include "qorcim/ImageHistoryScriptStatementReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using lumivex::FITSHistoryParser;
using lumivex::ImageHistoryScriptParser;
using lumivex::ImageHistoryScriptStatementReader;
using lumivex::ImageHistoryScriptTextError;
using Lines = std::vector<std::string>;

// Well-formed lines for the fuzzing to start from: header, footer and payload comments, opened
// files, typed keywords, stacking chains and lists, several results and the receiver form. They
// are drawn in random order, so a line often uses a name that nothing has bound yet.
const Lines kSeeds{
    "# lumivex history v10.0g id:0190a4c2-1111-7000-8000-00000000000a",
    R"(img1 = lumivex.io.open("C:\\data\\m42 (1).fit")  # sha1:0123456789abcdef0123456789abcdef01234567)",
    "img2 = lumivex.processing.calibrate(img1, b=True, i32=-7, i64=5000000000, u64=18446744073709551615, "
    "f32=0.1, f64=1e-05, f_inf=-inf, f_nan=nan, s_empty=\"\", s_quotes=\"say \\\"hi\\\", it's\", s_double='say "
    "\"hi\"', s_text=\"caf\\\\xe9 \\\\u3042 \\\\U0001f600\", node=img1, cfa=lumivex.CFAPattern.GBRG, e=, "
    "bools=[True, False], i32s=[1, -2, 3], f64s=[1.0, 2.5, inf], strings=[\"\", \"a, b\", 'x\"y'], "
    "nodes=[img1], empty=[])",
    "img3 = lumivex.Image(width=640, height=480, planes=3)",
    "img3 = lumivex.processing.invert(img3)",
    "img4 = lumivex.processing.blur(img3, radius=2.5, mask=img2, mask_reversed=True, "
    "selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220], selection_blur=2.5)",
    R"(img5 = lumivex.stacking.average(mode=1).add("lights/a \"1\".fit", weight=2.0).add(img2).reject(sigma=3.0).normalize())",
    R"(img6 = lumivex.stacking.median(["C:\\lights\\a,1.fit", img2, "[c].fit"]).c(k=1))",
    "img7, img8, img9 = lumivex.processing.split_channels(img6)",
    "img10 = lumivex.processing.rgb(img7, img8, img9)",
    "img10 = lumivex.io.open(\"saved.fit\")",
    "# payload:sha1:00112233445566778899aabbccddeeff00112233",
    "img11 = lumivex.processing.rc_astro_bxt(img10, rc_astro_version=\"v1\")  # RC-Astro v1",
    "img11.flip(axis=1)",
    "# end lumivex history id:0190a4c2-1111-7000-8000-00000000000a",
};

// Characters that matter to the grammar, and a few that do not.
const std::string kAlphabet = "()[]{}'\"\"\\\\,,==#..xuU0123456789abcdefEe+- _\t\r\nimgTrueFalseNonelumivex";

// Takes the line by value and applies one to four random edits, so the seed stays as it is. The
// result may be empty or may still be a readable statement.
std::string mutate(std::string line, std::mt19937_64& rng) {
    // Returns an index from 0 to n - 1, and 0 when n is 0, which avoids a division by zero.
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % (n == 0 ? 1 : n)); };
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the length, which is valid for inserting and cutting; the cases
        // that access a character have to rule it out themselves.
        const std::size_t at = pick(line.size() + 1);
        switch (rng() % 7) {
            case 0: line.insert(at, 1, kAlphabet[pick(kAlphabet.size())]); break;
            // Any byte value can appear here, including a null byte, a line break or a piece of
            // broken UTF-8.
            case 1: line.insert(at, 1, static_cast<char>(rng() & 0xFF)); break;
            case 2:
                // Removes one to eight bytes; erase stops at the end of the string by itself. With
                // ten characters and position 10, the last character is removed.
                if (!line.empty()) line.erase(at < line.size() ? at : line.size() - 1, 1 + pick(8));
                break;
            case 3:
                if (at < line.size()) line[at] = kAlphabet[pick(kAlphabet.size())];
                break;
            case 4: {  // repeat a piece
                const std::size_t len = pick(40);
                // The piece is copied before the insertion changes the line. Its length of up to
                // 39 is cut at the end of the line, and start 0 is valid even for an empty line.
                const std::string piece = line.substr(at < line.size() ? at : 0, len);
                line.insert(pick(line.size() + 1), piece);
                break;
            }
            case 5: line.resize(at); break;
            default: {  // swap halves around a point
                // Both halves are copied before the assignment, so "abcde" cut at 2 becomes
                // "cdeab".
                line = line.substr(at) + line.substr(0, at);
                break;
            }
        }
    }
    return line;
}

class ParseFuzz : public readertest::ScriptEnums {};

// The reader's own operations on one line: only the documented text errors
// may come out of keyword typing.
void read_line(const ImageHistoryScriptStatementReader& reader, const std::string& line,
               const ImageHistoryScriptStatementReader::NameTable& names) {
    // Called outside the try block, so an exception of any kind thrown while splitting the line
    // reaches the caller and fails the test.
    const auto st = reader.parse_statement(line);
    if (!st) return;
    try {
        reader.parse_keyword_arguments(st->keywords, names);
        for (const auto& call : st->methods) reader.parse_keyword_arguments(call.args, names);
    } catch (const ImageHistoryScriptTextError&) {
    }
}

TEST_F(ParseFuzz, MutatedScriptsAndCards) {
    // The fixed seed makes a failure repeatable. Taking remainders of the engine's output, without
    // a standard distribution, gives the same sequence with each standard library.
    std::mt19937_64 rng(20240517);
    ImageHistoryScriptStatementReader reader;
    ImageHistoryScriptParser parser;
    // Binding img1 and img2 lets keyword typing resolve nodes in some lines and meet unknown names
    // in others.
    const ImageHistoryScriptStatementReader::NameTable names{{"img1", paramtest::make_node("A")},
                                                             {"img2", paramtest::make_node("B")}};
    constexpr int kScripts = 600;
    constexpr int kLinesPerScript = 40;
    // Counts the lines that still read as statements. The check at the end wants more than a tenth
    // of the 600 * 40 = 24000 lines, that is over 2400.
    std::size_t accepted = 0;
    for (int s = 0; s < kScripts; ++s) {
        Lines script;
        for (int i = 0; i < kLinesPerScript; ++i) {
            const std::string& seed = kSeeds[rng() % kSeeds.size()];
            // About one line in four stays unchanged, so valid statements surround the damaged
            // ones and later lines find names to refer to.
            script.push_back(rng() % 4 == 0 ? seed : mutate(seed, rng));
        }
        for (const auto& line : script) {
            ASSERT_NO_THROW(read_line(reader, line, names)) << line;
            if (reader.parse_statement(line)) ++accepted;
        }
        // The same parser runs through the scripts one after another, so state left behind by a
        // damaged script would show in the next.
        ASSERT_NO_THROW(parser.parse_statements(script));

        // The same lines as HISTORY cards, with prompts chosen at random.
        Lines cards;
        // Includes no prompt at all and one without its trailing blank, so the detection of blocks
        // and continued lines meets damaged input too.
        static const char* const prompts[] = {">>> ", "    ", "... ", "", ">>>"};
        for (const auto& line : script) cards.push_back("HISTORY   " + std::string(prompts[rng() % 5]) + line);
        FITSHistoryParser block(FITSHistoryParser::FITS_CARD);
        // Accepted or refused, both are answers here; only a throw fails.
        ASSERT_NO_THROW((void)block.parse(cards));
        // Whatever was collected must be retrievable without a throw, even after a refused block;
        // the call without an id is tried as well.
        for (const auto& id : block.history_ids()) ASSERT_NO_THROW(block.node(id));
        ASSERT_NO_THROW(block.node());
    }
    // The mutations leave many lines readable, so the typing and building
    // paths were exercised, not only the rejection.
    EXPECT_GT(accepted, static_cast<std::size_t>(kScripts * kLinesPerScript / 10));
}

TEST_F(ParseFuzz, RandomBytes) {
    std::mt19937_64 rng(7);
    ImageHistoryScriptParser parser;
    Lines lines;
    for (int i = 0; i < 4000; ++i) {
        // Lines hold 1 to 300 bytes, each of which may take any value, so line breaks and null
        // bytes can occur inside a line.
        std::string line(1 + rng() % 300, '\0');
        for (auto& c : line) c = static_cast<char>(rng() & 0xFF);
        lines.push_back(std::move(line));
    }
    ASSERT_NO_THROW(parser.parse_statements(lines));
    FITSHistoryParser block(FITSHistoryParser::FITS_VALUE);
    // Accepted or refused, both are answers here; only a throw fails.
    ASSERT_NO_THROW((void)block.parse(lines));
    ASSERT_NO_THROW(block.node());
}

TEST_F(ParseFuzz, VeryLongLines) {
    ImageHistoryScriptParser parser;
    const auto repeat = [](const std::string& piece, std::size_t n) {
        std::string out;
        out.reserve(piece.size() * n);
        for (std::size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    std::string keywords;
    // Builds "k0=0, k1=1" and so on. Each keyword needs its own name, because a repeated one would
    // leave the whole statement out.
    for (int i = 0; i < 20000; ++i) keywords += (i ? ", k" : "k") + std::to_string(i) + "=" + std::to_string(i);
    // Only the last line is meant to supply the final node; it comes last so that damage done by
    // the lines before it would show in the result. The count of 100001 quotes is odd, so one of
    // them has no partner.
    const Lines lines{
        // Many values that read two ways, followed by a failure: a matcher
        // that tried every reading would never finish.
        "img2 = lumivex.op(" + repeat("1, ", 30000) + "1)x",
        "img2 = lumivex.op(k=[" + repeat("1, ", 30000) + "1)",
        "img2 = lumivex.op(" + repeat("a.b, ", 20000) + "k=)x",
        "img2 = lumivex.op(t=\"" + repeat("\\\\x41", 200000) + "\")",
        repeat("(", 200000),
        "x = lumivex.op(" + repeat("[", 100000) + repeat("]", 100000) + ")",
        "x = lumivex.op(" + repeat("\"", 100001) + ")",
        "x = lumivex.op(img1)" + repeat(".m(k=1)", 30000) + "  # " + repeat("c", 10000),
        "x = lumivex.op(img1)" + repeat(".m(k=1", 30000),
        std::string(1 << 20, 'a'),
        "img1 = lumivex.Image(" + keywords + ")",
    };
    // Declared outside the macro because the statement given to it runs in a block of its own.
    std::shared_ptr<lumivex::ImageHistoryNode> head;
    ASSERT_NO_THROW(head = parser.parse_statements(lines));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->params().size(), 20000u);  // the long keyword line was read in full
}

TEST_F(ParseFuzz, LongWrittenFormsAreReadInFull) {
    constexpr int kFrames = 5000;
    std::string chain = "img2 = lumivex.stacking.average(mode=1)";
    std::string list = "img3 = lumivex.stacking.median([";
    for (int i = 0; i < kFrames; ++i) {
        // The C++ literal yields doubled backslashes in the script text, as a written script has
        // them, so the first path reads "C:\\lights\\frame_0.fit" there.
        const std::string path = "\"C:\\\\lights\\\\frame_" + std::to_string(i) + ".fit\"";
        chain += ".add(" + path + ", weight=1.0)";
        list += (i ? ", " : "") + path;
    }
    // Adds a bound name and one method call to the list, which makes 5000 + 1 + 1 = 5002 entries.
    list += ", img1]).reject(sigma=3.0)";
    ImageHistoryScriptParser parser;
    const auto method_chain = parser.parse_statements({chain});
    ASSERT_NE(method_chain, nullptr);
    EXPECT_EQ(method_chain->asStackProcessingNode()->entries().size(), static_cast<std::size_t>(kFrames));
    // The first line must bind img1, or that input would be dropped and the count would be one
    // short.
    const auto source_list = parser.parse_statements({"img1 = lumivex.Image()", list});
    ASSERT_NE(source_list, nullptr);
    ASSERT_TRUE(source_list->isStackProcessingNode());
    EXPECT_EQ(source_list->asStackProcessingNode()->entries().size(), static_cast<std::size_t>(kFrames + 2));

    // A table of 65536 numbers, and long texts.
    std::string lut = "[", curve = "[", names = "[";
    for (int i = 0; i < 65536; ++i) {
        // The values run from -1000 to 65535 * 3 - 1000 = 195605, so they include negative numbers
        // and fit into 32 bits.
        lut += (i ? ", " : "") + std::to_string(i * 3 - 1000);
        curve += (i ? ", " : "") + std::to_string(i) + ".5";
        names += i ? ", img1" : "img1";
    }
    const std::string text(300000, 'x');
    // The three lists were left open in the loop and are closed here, within the statement.
    const auto table = parser.parse_statements(
        {"img1 = lumivex.Image()", "img2 = lumivex.processing.curves(img1, lut=" + lut + "]" + ", curve=" + curve +
                                       "], t='" + text + "', refs=" + names + "])"});
    ASSERT_NE(table, nullptr);
    // A skipped step would leave the Image node as head; checking the name first reports that
    // before any parameter is read.
    ASSERT_EQ(table->name(), "curves");
    EXPECT_EQ(table->get_param("lut").get_int32_array().size(), 65536u);
    // The last value is compared as well as the size, so a table with a damaged end would not
    // pass.
    EXPECT_EQ(table->get_param("lut").get_int32_array().back(), 65535 * 3 - 1000);
    EXPECT_EQ(table->get_param("curve").get_float64_array().size(), 65536u);
    EXPECT_EQ(table->get_param("t").get_string().size(), text.size());
    // The list becomes a node array only because img1 is bound; with an unknown name in it the
    // list would be kept as text.
    EXPECT_EQ(table->get_param("refs").get_node_array().size(), 65536u);
}

}  // namespace
