// The log page and the files beside it: record structure, value texts,
// escaping, file numbering, page life, unsafe folders and the kernel error
// handler around dumps.
#include "LogTestSupport.h"

#include "qorcim/ImageLogging.h"
#include "qorcim/KernelRuntime.h"
#include "qorcim/LumivexException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using lumivex::image::logging::HtmlLogWriter;
using lumivex::image::logging::Logger;
using lumivex::image::logging::ParameterList;
using lumivex::image::logging::ParameterValueText;

namespace {

// The tests compare whole pages byte for byte, so this head, the records and kTail together must
// be the complete file. A change to the page's fixed markup has to be repeated here.
const std::string kHead =
    "<!DOCTYPE html><html><head><style>img { width: 100vw; margin: 0.5em; border: dashed: red; }</style>"
    "</head><body><div>\n";
const std::string kTail = "</div></body></html>\n";

// Record timestamps replaced by "TS" once their form is checked.
std::string WithoutTimestamps(const std::string& page) {
    // A stamp that lacks the date, the "T" or exactly three digits of milliseconds does not match
    // and stays in the text. The later comparison with "TS" then fails, so the form is checked
    // without knowing the time.
    static const std::regex stamp(R"(<dt>at</dt><dd>\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}</dd>)");
    return std::regex_replace(page, stamp, "<dt>at</dt><dd>TS</dd>");
}

// Builds a record only up to the opened log-params block; the caller appends the body and the two
// closing div tags. The message goes in as it stands, so callers pass it already escaped, as in
// "a&lt;b &amp; c".
std::string Info(const char* level, const std::string& message) {
    return std::string("<div class=\"log-item log-") + level + "\"><div class=\"log-info\"><dl>\n" +
           "<dt>at</dt><dd>TS</dd>\n<dt>level</dt><dd>" + level + "</dd>\n<dt>message</dt><dd>" + message +
           "</dd>\n</dl>\n</div><div class=\"log-params\">";
}

class ProcessingLog : public imagetest::ImageMemory {
protected:
    fs::path folder = lumivex::test::MakeTempDir("log");
    // Initialised from folder, so it must stay declared after it.
    fs::path page = folder / "log.html";
};

TEST(ProcessingLogValues, TextOfEachValueType) {
    // Typed as const char* so that the std::any holds a C string pointer; a bare nullptr would
    // store a std::nullptr_t instead.
    const char* null_text = nullptr;
    // The narrow types matter here: signed char and unsigned char print as numbers, while plain
    // char, a distinct type in C++, is refused like bool. Floating values carry six decimals, so
    // 1e-7 comes out as "0.000000".
    const struct {
        std::any value;
        std::string text;
    } cases[] = {
        {"plain", "plain"},
        {null_text, ""},
        {std::string("a \"b\""), "a \"b\""},
        {static_cast<signed char>(-5), "-5"},
        {static_cast<short>(-300), "-300"},
        {42, "42"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {-7LL, "-7"},
        {static_cast<unsigned char>(200), "200"},
        {static_cast<unsigned short>(65535), "65535"},
        {4294967295u, "4294967295"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {1.5f, "1.500000"},
        {-2.25, "-2.250000"},
        {1e-7, "0.000000"},
        {1234567.0, "1234567.000000"},
        {true, "[ERROR: unsupported:bool]"},
        {'c', "[ERROR: unsupported:char]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParameterValueText(c.value), c.text) << c.text;
}

TEST_F(ProcessingLog, PageHoldsOneBlockPerRecordInOrder) {
    auto image = logtest::MakeImage(manager, DataTypeInt8, 4, 3, 1);
    logtest::FillSamples<std::uint8_t>(*image, [](int x, int y, int) { return std::uint8_t(x + 10 * y); });
    {
        // The inner scope ends the logger's life before the page is read, because the closing
        // kTail is written only when the page is closed.
        Logger log;
        ASSERT_TRUE(log.open(page));
        log.info("a<b & c", ParameterList{{"k<1>", 1}, {"flag", false}, {"x", 0.5}});
        log.warning("picture", image.get());
        log.debug("d", ParameterList{});
        log.error("e", ParameterList{{"s", std::string("\"q\" & 'r'")}});
    }
    // Names, messages and values have &, < and > escaped, while both kinds of quote stay as they
    // are. An image record holds an img tag where the others hold a list, and an empty parameter
    // list still gives an empty dl.
    const std::string expected =
        kHead + Info("INFO", "a&lt;b &amp; c") +
        "<dl>\n<dt>k&lt;1&gt;</dt><dd>1</dd>\n<dt>flag</dt><dd>[ERROR: unsupported:bool]</dd>\n"
        "<dt>x</dt><dd>0.500000</dd>\n</dl>\n</div></div>" +
        Info("WARNING", "picture") + "<img src=\"img_0.jpg\"/></div></div>" + Info("DEBUG", "d") +
        "<dl>\n</dl>\n</div></div>" + Info("ERROR", "e") + "<dl>\n<dt>s</dt><dd>\"q\" &amp; 'r'</dd>\n</dl>\n" +
        "</div></div>" + kTail;
    EXPECT_EQ(WithoutTimestamps(logtest::ReadFile(page)), expected);
}

TEST_F(ProcessingLog, FilesAreNumberedAcrossImageRecordsAndDumps) {
    auto image = logtest::MakeImage(manager, DataTypeInt16, 6, 5, 1);
    logtest::FillSamples<std::int16_t>(*image, [](int x, int y, int) { return std::int16_t(100 * x - 7 * y); });
    image->SetDefaultLevel();
    const float values[6] = {1, 2, 3, 4, 5, 6};
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        log.info("first", image.get());
        // The cast selects the image overload. A null image still gives a record, but with an
        // empty body and without using a file number, so the next image is img_1.
        log.info("nothing to show", static_cast<const CImage*>(nullptr));
        log.info("second", image.get());
        log.dump(values, 3, 2);
    }
    // Image records and dumps draw on one counter. An image leaves a picture and a FITS copy under
    // the same number, a dump only the .fts file: 0 and 1 go to the two images, 2 to the dump.
    EXPECT_EQ(logtest::Entries(folder), (std::set<std::string>{"log.html", "img_0.jpg", "img_0.jpg.fts", "img_1.jpg",
                                                               "img_1.jpg.fts", "img_2.fts"}));
    const std::string text = WithoutTimestamps(logtest::ReadFile(page));
    EXPECT_NE(text.find(Info("INFO", "nothing to show") + "</div></div>"), std::string::npos);
}

TEST_F(ProcessingLog, DumpsThatCannotBeWrittenUseUpTheirNumber) {
    const double values[4] = {1, 2, 3, 4};
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        // The negative width and the null pointer with four values to read each fail without a
        // file, yet they take numbers 0 and 1. The good dump is therefore img_2, and the empty
        // one, where a null pointer is accepted, img_3.
        log.dump(values, -1, 4);
        log.dump(static_cast<const double*>(nullptr), 2, 2);
        log.dump(values, 2, 2);
        log.dump(static_cast<const float*>(nullptr), 0, 5);  // empty: nothing to read
    }
    EXPECT_EQ(logtest::Entries(folder), (std::set<std::string>{"log.html", "img_2.fts", "img_3.fts"}));
}

TEST_F(ProcessingLog, LoggerWithoutPageAcceptsEverythingAndWritesNothing) {
    const fs::path cwd = fs::current_path();
    // Any file written under a relative name would now land in the test's own folder, where the
    // final check for an empty folder finds it.
    fs::current_path(folder);
    auto image = logtest::MakeImage(manager, DataTypeInt8, 2, 2, 1);
    const float values[1] = {1};
    std::shared_ptr<Logger> never = Logger::create();
    Logger moved_from;
    Logger taker(std::move(moved_from));
    // The moved-from logger is used on purpose: it must behave like one that never had a page, and
    // so must the logger that took over its empty state.
    for (Logger* log : {never.get(), &moved_from, &taker}) {
        EXPECT_FALSE(log->has_writer());
        log->info("m", ParameterList{{"a", 1}});
        log->error("m", image.get());
        log->dump(values, 1, 1);
    }
    fs::current_path(cwd);
    EXPECT_TRUE(logtest::Entries(folder).empty());
}

TEST_F(ProcessingLog, PageThatCannotBeCreatedLeavesNoFiles) {
    const fs::path missing = folder / "missing" / "log.html";
    auto image = logtest::MakeImage(manager, DataTypeInt8, 2, 2, 1);
    Logger log;
    // open returns true although the page's folder does not exist, so its result does not prove
    // that a page was made. The records that follow must neither throw nor put their files
    // anywhere in folder.
    EXPECT_TRUE(log.open(missing));
    log.info("m", image.get());
    log.dump(std::vector<double>{1.0}.data(), 1, 1);
    EXPECT_TRUE(logtest::Entries(folder).empty());
}

TEST_F(ProcessingLog, OpeningAgainClosesThePreviousPage) {
    const fs::path second = lumivex::test::MakeTempDir("log2") / "next.html";
    auto image = logtest::MakeImage(manager, DataTypeInt8, 2, 2, 1);
    Logger log;
    ASSERT_TRUE(log.open(page));
    log.info("one", image.get());
    ASSERT_TRUE(log.open(second));
    // Read while log is still alive: opening the second page has already written the tail of the
    // first.
    EXPECT_EQ(WithoutTimestamps(logtest::ReadFile(page)),
              kHead + Info("INFO", "one") + "<img src=\"img_0.jpg\"/></div></div>" + kTail);
    log.info("two", image.get());  // numbering starts again beside the new page
    EXPECT_TRUE(fs::exists(second.parent_path() / "img_0.jpg.fts"));

    // Reopening the same page starts it afresh; the old writer's tail does
    // not land in the new page.
    ASSERT_TRUE(log.open(second));
    // Assigning an empty logger closes the page, so the tail is in the file before it is read. The
    // record "two" is gone because the second opening truncated the page.
    log = Logger();
    EXPECT_EQ(logtest::ReadFile(second), kHead + kTail);
}

TEST_F(ProcessingLog, LinksPlantedUnderTheLogsNamesAreReplacedNotFollowed) {
    const fs::path outside = lumivex::test::MakeTempDir("victims");
    // These are the names the run below will use: the page, the picture, its FITS copy and the
    // first dump.
    const char* names[] = {"log.html", "img_0.jpg", "img_0.jpg.fts", "img_1.fts"};
    for (const char* name : names) {
        logtest::WriteFile(outside / name, "keep");
        fs::create_symlink(outside / name, folder / name);
    }
    // Writing through this link would create its target, so the absence of never-made afterwards
    // shows that the second dump did not follow it.
    fs::create_symlink(outside / "never-made", folder / "img_2.fts");  // dangling
    auto image = logtest::MakeImage(manager, DataTypeInt8, 3, 3, 1);
    const float values[1] = {1};
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        log.info("m", image.get());
        log.dump(values, 1, 1);
        log.dump(values, 1, 1);
    }
    for (const char* name : names) {
        EXPECT_EQ(logtest::ReadFile(outside / name), "keep") << name;
        // symlink_status looks at the entry itself. Plain status would follow a surviving link to
        // the regular file outside, and the check would pass wrongly.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
    }
    EXPECT_FALSE(fs::exists(outside / "never-made"));
    // One header block of 2880 bytes and one data block, in which the single 4-byte float is
    // padded to 2880.
    EXPECT_EQ(logtest::ReadFile(folder / "img_1.fts").size(), 5760u);
    EXPECT_EQ(logtest::ReadFile(folder / "img_2.fts").size(), 5760u);
}

TEST_F(ProcessingLog, ImageWithoutWritablePixelsThrowsAfterItsTagAndKeepsThePageWhole) {
    auto untyped = std::make_unique<CImage>();
    auto unallocated = logtest::MakeImage(manager, DataTypeInt16, 4, 4, 1);
    unallocated->EmptyImage();
    auto mislabelled = logtest::MakeImage(manager, DataTypeInt8, 4, 4, 1);
    mislabelled->SetBitsPixel(DataTypeReal64);  // description no longer matches the store
    const CImage* cases[] = {untyped.get(), unallocated.get(), mislabelled.get()};
    {
        Logger log;
        ASSERT_TRUE(log.open(page));
        // Each image fails for another reason: no type, no pixel store, or a type that disagrees
        // with the store. The exception reaches the caller, and the logger must remain usable for
        // the record after it.
        for (const CImage* image : cases) EXPECT_THROW(log.info("bad", image), lumivex::CUnsupportedDataTypeError);
        log.info("after", ParameterList{});
    }
    EXPECT_EQ(logtest::Entries(folder), std::set<std::string>{"log.html"});
    std::string bad;
    // Each failed image has used up its number and its record is properly closed, so the tags run
    // from img_0 to img_2 although no such file exists.
    for (int n = 0; n < 3; ++n)
        bad += Info("INFO", "bad") + "<img src=\"img_" + std::to_string(n) + ".jpg\"/></div></div>";
    EXPECT_EQ(WithoutTimestamps(logtest::ReadFile(page)),
              kHead + bad + Info("INFO", "after") + "<dl>\n</dl>\n</div></div>" + kTail);
}

int g_reports = 0;
void CountReport(void*, const char*) { ++g_reports; }

TEST_F(ProcessingLog, KernelErrorHandlerIsRestoredAfterEveryDump) {
    auto image = logtest::MakeImage(manager, DataTypeReal32, 40, 30, 3);
    logtest::FillSamples<float>(*image, [](int x, int y, int p) { return float(x * y + p); });
    image->SetDefaultLevel();
    auto untyped = std::make_unique<CImage>();
    const float floats[6] = {1, 2, 3, 4, 5, 6};
    const double doubles[6] = {1, 2, 3, 4, 5, 6};
    Logger log;
    ASSERT_TRUE(log.open(page));
    // The last action leaves by an exception, so restoring the handler is checked on that path as
    // well as on normal return.
    const std::function<void()> actions[] = {
        [&] { log.info("image", image.get()); },
        [&] { log.dump(floats, 3, 2); },
        [&] { log.dump(doubles, 2, 3); },
        [&] { EXPECT_THROW(log.info("untyped", untyped.get()), lumivex::CUnsupportedDataTypeError); },
    };
    const lumivex::KernelErrorHandler original = lumivex::SetKernelErrorHandler(&CountReport);
    for (const auto& action : actions) {
        action();
        // Setting a handler returns the one in force before, which is how the test reads it. It
        // also leaves CountReport installed for the next action.
        EXPECT_EQ(lumivex::SetKernelErrorHandler(&CountReport), &CountReport);
    }
    // The handler outlives the test unless it is put back here.
    lumivex::SetKernelErrorHandler(original);
    EXPECT_EQ(g_reports, 0);
}

}  // namespace
