// The browser's model: the folder listing, every column's text of frames
// written by astropy against Python's datetime and astropy Time (also under
// a German locale), the formats of values FITS cannot carry, and the sort
// passes against a literal rank placement.
#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"

#include "qorcst/Services.h"
#include "qorios/FileIoUi.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One row of expected.tsv: a file, a column number, the two flags passed on to GetInfoText and the
// text it must return.
struct Expected {
    std::string name;
    int column, english, plain;
    std::string text;
};

// Reads the whole table. A missing file gives no rows, which the caller catches by asking for more
// than 100; a row without numbers makes stoi throw, so a damaged table fails the test instead of
// shrinking it.
std::vector<Expected> ReadExpected(const fs::path& tsv) {
    std::vector<Expected> rows;
    std::ifstream in(tsv);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Expected e;
        std::string column, english, plain;
        std::getline(fields, e.name, '\t');
        std::getline(fields, column, '\t');
        std::getline(fields, english, '\t');
        std::getline(fields, plain, '\t');
        std::getline(fields, e.text);
        e.column = std::stoi(column);
        e.english = std::stoi(english);
        e.plain = std::stoi(plain);
        rows.push_back(e);
    }
    return rows;
}

// Makes a new folder for each call, so a test can add broken files to it without disturbing the
// others.
fs::path MakeFrames() {
    const fs::path dir = lumivex::test::MakeTempDir("photoinfo");
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, THM_TEST_DIR "/fixtures/make_photo_info.py", dir.string()});
    EXPECT_EQ(made.exit_code, 0) << made.out;
    return dir;
}

// Finds a file by its exact name, case included. The result is an index into m_aData, not a row of
// the sorted view, and is -1 when the name is not there.
int Find(const CPhotoInfo& info, const std::string& name) {
    for (int i = 0; i < info.m_nCount; ++i)
        if (info.m_aData[static_cast<std::size_t>(i)].strName == name) return i;
    return -1;
}

// Takes one listing through its full course: list, read each entry, sort by middle time, then
// compare each text of the table. The same expected texts serve both locales, so a decimal comma
// from the locale would show as a difference.
void CheckAllColumns(const char* locale) {
    const fs::path dir = MakeFrames();
    const std::vector<Expected> expected = ReadExpected(dir / "expected.tsv");
    ASSERT_GT(expected.size(), 100u);
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the string setlocale returns may be overwritten by the next call.
    const std::string saved = old ? old : "C";
    // A locale that is not installed fails the test here rather than letting it pass under the old
    // one.
    if (locale) ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;

    CPhotoInfo info(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_bSkipHidden = 1;
    info.m_strFolder = dir.string();
    // Builds m_aData and m_nCount from the folder, filter row and hidden flag, so these have to be
    // set before it.
    info.EnumFiles();
    std::vector<std::string> names;
    for (const auto& d : info.m_aData) names.push_back(d.strName);
    // Sorted by name without case; no folder, text or hidden file.
    EXPECT_EQ(names, (std::vector<std::string>{"a.fts", "b.fts", "C.fit", "d.fts", "e.fts", "f.fits"}));
    // The result stays 0 until the last entry has been read. The loop asks again after each file
    // but the last, whose turn comes just below it.
    EXPECT_EQ(info.UpdateHeaderColumnAvailable(), 0);
    for (int i = 0; i < info.m_nCount; ++i) {
        EXPECT_EQ(info.ReadPhotoInfo(i), 1) << names[static_cast<std::size_t>(i)];
        EXPECT_EQ(info.m_aData[static_cast<std::size_t>(i)].nState, PhotoInfoState::kInfoRead);
        if (i + 1 < info.m_nCount) EXPECT_EQ(info.UpdateHeaderColumnAvailable(), 0);
    }
    EXPECT_EQ(info.UpdateHeaderColumnAvailable(), 1);
    EXPECT_EQ(PhotoInfoColumns()[6].nAvailable, 1);
    // The middle differences refer to the rows of the middle-time order.
    info.AllocSortOrder();
    info.m_nSortColumn = PhotoInfoColumn::kMidJd;
    info.m_bAscending = 1;
    ASSERT_EQ(info.Sort(), 1);
    // Nothing has changed since the first sort, so there is nothing to do and the result is 0.
    EXPECT_EQ(info.Sort(), 0);
    for (const Expected& e : expected) {
        const int entry = Find(info, e.name);
        ASSERT_GE(entry, 0) << e.name;
        EXPECT_EQ(info.GetInfoText(entry, e.column, 0, 0, e.english, e.plain), e.text)
            << e.name << " column " << e.column << " english " << e.english << " plain " << e.plain;
    }
    // The locale belongs to the whole process and would otherwise stay in force for the tests that
    // follow.
    std::setlocale(LC_ALL, saved.c_str());
    // The column table is shared by all models and outlives this one. Its flag is cleared so that
    // the next run can again expect 0 before any file is read.
    info.SetHeaderColumnAvailable(0);
}

TEST(PhotoInfo, EveryColumnOfAstropyFramesAgainstPython) { CheckAllColumns(nullptr); }

// German writes a decimal comma, so this catches a number formatted or parsed through the C
// locale.
TEST(PhotoInfo, EveryColumnUnderAGermanLocale) { CheckAllColumns("de_DE.UTF-8"); }

// Listing alone needs no memory manager. Two filter rows are looked up by the extensions they
// hold, not by fixed numbers, so the test does not depend on where the table puts them.
TEST(PhotoInfo, FilterRowsAndHiddenFiles) {
    const fs::path dir = MakeFrames();
    CPhotoInfo info(nullptr);
    info.m_FileFilter.Init(1, 0);
    info.m_strFolder = dir.string();
    // The first row holding "fit" but not "fts" or "fits", if any.
    int fitRow = -1;
    // Takes the first row after 0 that holds both fit and fts; the last case expects it to list
    // all six frames.
    for (int r = 1; r < info.m_FileFilter.GetExtCount(); ++r)
        if (info.m_FileFilter.IsExtensionNum(r, "fit") == 1 && info.m_FileFilter.IsExtensionNum(r, "fts") == 1) {
            fitRow = r;
            break;
        }
    ASSERT_GT(fitRow, 0);
    int otherRow = -1;
    // Takes the first row that holds none of the three FITS extensions, so that it matches nothing
    // in the folder.
    for (int r = 1; r < info.m_FileFilter.GetExtCount(); ++r)
        if (info.m_FileFilter.IsExtensionNum(r, "fts") != 1 && info.m_FileFilter.IsExtensionNum(r, "fits") != 1 &&
            info.m_FileFilter.IsExtensionNum(r, "fit") != 1) {
            otherRow = r;
            break;
        }
    ASSERT_GT(otherRow, 0);
    // The hidden file makes the difference between 6 and 7. The row of other extensions lists
    // nothing until the filter is ignored, which brings back the six frames.
    struct Case {
        int row, ignore, skipHidden;
        std::size_t count;
    } cases[] = {
        {0, 0, 1, 6}, {0, 0, 0, 7}, {otherRow, 0, 1, 0}, {otherRow, 1, 1, 6}, {fitRow, 0, 1, 6},
    };
    for (const Case& c : cases) {
        info.m_FileFilter.SetSelected(c.row);
        info.m_bIgnoreFilter = c.ignore;
        info.m_bSkipHidden = c.skipHidden;
        // The same model is listed again for each case; the new listing replaces the old one, so
        // the counts do not add up.
        info.EnumFiles();
        EXPECT_EQ(info.m_aData.size(), c.count) << c.row << " " << c.ignore << " " << c.skipHidden;
        EXPECT_EQ(info.m_nCount, static_cast<int>(c.count));
        for (const auto& d : info.m_aData) {
            // Listing takes the file times from the folder but does not open the files, hence the
            // state of 0.
            EXPECT_EQ(d.nState, 0);
            EXPECT_GT(d.nLastWriteTime, 0);
        }
    }
}

TEST(PhotoInfo, MalformedFitsFilesAreMarkedAndListed) {
    const fs::path dir = lumivex::test::MakeTempDir("hostile");
    const fs::path source = FITS_HOSTILE_DIR;
    int copied = 0;
    // Copied into a folder of their own, so the listing holds these files and its count can be
    // compared.
    for (const auto& f : fs::directory_iterator(source))
        if (f.path().extension() == ".fits") {
            fs::copy_file(f.path(), dir / f.path().filename());
            ++copied;
        }
    // Without this a wrong or empty source folder would pass the test with nothing checked.
    ASSERT_GT(copied, 5);
    CPhotoInfo info(nullptr);
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_strFolder = dir.string();
    info.EnumFiles();
    ASSERT_EQ(info.m_nCount, copied);
    for (int i = 0; i < info.m_nCount; ++i) {
        const int r = info.ReadPhotoInfo(i);
        const std::uint8_t state = info.m_aData[static_cast<std::size_t>(i)].nState;
        // The result and the state must agree: 1 goes with information read, anything else with
        // unreadable, and no other bit may be set.
        EXPECT_TRUE((r == 1 && state == PhotoInfoState::kInfoRead) || (r != 1 && state == PhotoInfoState::kUnreadable))
            << info.m_aData[static_cast<std::size_t>(i)].strName;
        // Runs through numbers that belong to no column as well. The texts are dropped: the point
        // is that the call returns for any of them, also on an entry whose file could not be read.
        for (int c = 1000; c <= 2020; ++c) (void)info.GetInfoText(i, c, 1, 1, 1, 0);
    }
    // One below and one past the valid entries: reading gives 0, and the text is empty.
    EXPECT_EQ(info.ReadPhotoInfo(-1), 0);
    EXPECT_EQ(info.ReadPhotoInfo(info.m_nCount), 0);
    EXPECT_EQ(info.GetInfoText(info.m_nCount, 1000, 0, 0, 0, 0), "");
}

TEST(PhotoInfo, ValuesFitsCannotCarry) {
    CPhotoInfo info(nullptr);
    // The entry is put in by hand and m_nCount is not set; GetInfoText still answers for entry 0.
    info.m_aData.resize(1);
    // The cases write through this reference, so the vector must not be resized after this point.
    CPhotoInfoData& d = info.m_aData[0];
    // set changes the shared entry just before its own check. Values left by earlier cases remain,
    // so each case has to set the field its column shows.
    struct Case {
        const char* what;
        std::function<void()> set;
        int column, withName, multiLine, english, plain;
        const char* text;
    } cases[] = {
        {"1/250",
         [&] {
             // One over 250 is shown as a fraction, while 0.5 over 1, also below a second, is
             // shown as a decimal.
             d.rExposureTime = {1, 250};
         },
         2013, 0, 0, 0, 0, "1/250.0秒"},
        {"0.5 s",
         [&] {
             d.rExposureTime = {0.5, 1};
         },
         2013, 0, 0, 1, 0, "0.5sec."},
        {"0 s",
         [&] {
             // A zero time with a denominator is a real value and shows as 0.0; a default-made
             // ratio means no value and shows as "-".
             d.rExposureTime = {0, 1};
         },
         2013, 0, 0, 0, 0, "0.0秒"},
        {"2 s",
         [&] {
             d.rExposureTime = {2, 1};
         },
         2013, 0, 0, 0, 0, "2.0秒"},
        {"no exposure", [&] { d.rExposureTime = {}; }, 2013, 0, 0, 0, 0, "-"},
        {"f/5.6",
         [&] {
             d.rFNumber = {56, 10};
         },
         2014, 0, 0, 0, 0, "f/5.60"},
        {"f zero denominator",
         [&] {
             // A zero denominator is caught before the division and counts as no value.
             d.rFNumber = {56, 0};
         },
         2014, 0, 0, 0, 0, "-"},
        {"temperature none", [&] { d.fTemperature = -1000; }, 2015, 0, 0, 0, 0, "-"},
        {"temperature", [&] { d.fTemperature = -12.5; }, 2015, 0, 0, 0, 0, "-12.5"},
        {"ISO none", [&] { d.nIso = 0; }, 2016, 0, 0, 0, 0, "-"},
        {"ISO", [&] { d.nIso = 800; }, 2016, 0, 0, 0, 0, "800"},
        {"light source", [&] { d.strLightSource = "Daylight"; }, 2017, 0, 0, 0, 0, "Daylight"},
        {"focal length",
         [&] {
             // 105 / 2 is 52.5, shown with three decimals.
             d.rFocalLength = {105, 2};
         },
         2018, 0, 0, 0, 0, "52.500"},
        {"focal length none", [&] { d.rFocalLength = {}; }, 2018, 0, 0, 0, 0, "-"},
        {"maker trimmed", [&] { d.strMaker = "  Canon \t"; }, 2019, 0, 0, 0, 0, "Canon"},
        {"size", [&] { d.nSize = 1234567; }, 1002, 0, 0, 0, 0, "1,234,567"},
        {"size plain", [&] { d.nSize = 1234567; }, 1002, 0, 0, 0, 1, "1234567"},
        {"size labelled", [&] { d.nSize = 1234567; }, 1002, 1, 0, 1, 0, "Size : 1,234,567"},
        {"size labelled jp", [&] { d.nSize = 1234567; }, 1002, 1, 0, 0, 0, "サイズ ： 1,234,567"},
        {"multi-line", [&] { d.nSize = 123; }, 1002, 0, 1, 0, 0, "123\n"},
        {"width 10000", [&] { d.nWidth = 10000; }, 2000, 0, 0, 0, 0, "-"},
        {"width 9999", [&] { d.nWidth = 9999; }, 2000, 0, 0, 0, 0, "9999"},
        {"no creation time", [&] { d.nCreationTime = 0; }, 1003, 0, 0, 0, 0, "-"},
        {"diff 90.5 en", [&] { d.fMidDifference = 90.5; }, 2012, 0, 0, 1, 0, "+1m30.5s"},
        {"diff 90.5 jp", [&] { d.fMidDifference = 90.5; }, 2012, 0, 0, 0, 0, "+1分30.5秒"},
        {"diff -3725", [&] { d.fMidDifference = -3725; }, 2012, 0, 0, 1, 0, "-1h02m5.0s"},
        {"diff days", [&] { d.fMidDifference = 90061.5; }, 2012, 0, 0, 1, 0, "+1day01h01m1.5s"},
        {"diff none", [&] { d.fMidDifference = CPhotoInfoData::kNoMidDifference; }, 2012, 0, 0, 1, 0, "-"},
        {"unknown id labelled", [] {}, 3000, 1, 1, 1, 0, ""},
        {"start multi-line", [&] { d.fStart = 2451545.0; }, 2003, 0, 1, 0, 1, "2000/01/01\n12:00:00\n"},
    };
    // The differences split into days, hours, minutes and seconds: 90061.5 is 86400 + 3600 + 60 +
    // 1.5, and -3725 is -(3600 + 2 x 60 + 5). A width of 10000 no longer counts as a value, while
    // 9999 does.
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(info.GetInfoText(0, c.column, c.withName, c.multiLine, c.english, c.plain), c.text) << c.what;
    }
    EXPECT_EQ(FormatThousands("123"), "123");
    EXPECT_EQ(FormatThousands("1234"), "1,234");
    EXPECT_EQ(FormatThousands(""), "");
}

// The placement as written: each item's rank counts the strictly smaller
// (ascending) or larger keys of the whole sequence; a taken slot moves it to
// the next free one.
template <class Key>
std::vector<int> RankPlacement(const std::vector<int>& sequence, const std::vector<Key>& keys, bool ascending,
                               int (*compare)(const Key&, const Key&)) {
    std::vector<int> out(sequence.size(), -1);
    // With keys 5, 3, 5 ascending, item 0 has one smaller key and takes slot 1, item 1 takes slot
    // 0, and item 2 also ranks 1, finds it taken and moves to 2. Equal keys thus keep the order of
    // the sequence, in both directions.
    for (int x : sequence) {
        std::size_t r = 0;
        for (int y : sequence)
            if (y != x &&
                (ascending ? compare(keys[static_cast<std::size_t>(y)], keys[static_cast<std::size_t>(x)]) < 0
                           : compare(keys[static_cast<std::size_t>(y)], keys[static_cast<std::size_t>(x)]) > 0))
                ++r;
        while (r < out.size() && out[r] != -1) ++r;
        // There is always a free slot: k items of equal rank r fill r to r + k - 1, and the next
        // key's rank starts at r + k.
        out[r] = x;
    }
    return out;
}

// Compares without case, so "Beta1" and "beta1" are equal and their order comes from the sequence.
int CompareText(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (char& ch : x) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : y) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return x < y ? -1 : (x > y ? 1 : 0);
}
int CompareDouble(const double& a, const double& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Sorts 40 random entries by each column in both directions and compares with the slow placement
// above. The draws come from few values on purpose, so that ties are common and their order is
// tested too.
TEST(PhotoInfoSort, EveryPassAgainstRankPlacement) {
    // The fixed seed gives the same entries on each run of a build, so a failure can be repeated.
    std::mt19937 rng(7);
    CPhotoInfo info(nullptr);
    const int n = 40;
    const char* names[] = {"alpha", "Beta", "gamma", "beta", "ALPHA", "delta"};
    for (int i = 0; i < n; ++i) {
        CPhotoInfoData d;
        // Without case there are four names and four digits, so at most 16 different keys for 40
        // entries: some names must be equal.
        d.strName = std::string(names[rng() % 6]) + std::to_string(rng() % 4);
        d.strExtension = (rng() % 2) ? "FTS" : "fit";
        d.nSize = rng() % 3;
        d.nCreationTime = static_cast<std::int64_t>(rng() % 3);
        d.nLastAccessTime = static_cast<std::int64_t>(rng() % 3);
        d.nLastWriteTime = static_cast<std::int64_t>(rng() % 3);
        // The cast comes before the subtraction, as an unsigned 0 minus 1 would wrap around
        // instead of giving -1.
        d.nWidth = static_cast<int>(rng() % 3) - 1;
        d.nHeight = static_cast<int>(rng() % 3);
        // A draw of 0 leaves the frame undated; the others lie 0.001 day, or 86.4 s, apart, so
        // equal dates occur as well.
        d.fStart = (rng() % 3) ? 2460000.0 + rng() % 3 * 0.001 : 0.0;
        d.fMiddle = (rng() % 3) ? 2460000.0 + rng() % 3 * 0.001 : 0.0;
        d.rExposureTime = (rng() % 3) ? tagFRational{double(rng() % 3), double(rng() % 3)} : tagFRational{};
        d.rFNumber = {double(rng() % 3), 1};
        d.fTemperature = (rng() % 2) ? -1000.0 : -10.0;
        d.nIso = static_cast<std::uint16_t>(rng() % 2 * 100);
        d.strLightSource = (rng() % 2) ? "" : "sun";
        d.rFocalLength = {double(rng() % 2), double(rng() % 2)};
        d.strMaker = (rng() % 2) ? "canon" : "Nikon";
        d.strModel = (rng() % 2) ? "" : "x";
        info.m_aData.push_back(d);
    }
    // No folder is listed here, so the count that EnumFiles would set is set by hand.
    info.m_nCount = n;
    // A ratio with a zero denominator sorts as 0, together with the real zeros.
    auto ratio = [](const tagFRational& r) { return r.denominator == 0 ? 0.0 : r.numerator / r.denominator; };
    using Getter = std::function<double(const CPhotoInfoData&)>;
    using TextGetter = std::function<std::string(const CPhotoInfoData&)>;
    // Each column has one of the two getters and the other is null; that decides below whether
    // numbers or texts are compared.
    struct Column {
        int id;
        Getter number;
        TextGetter text;
    } columns[] = {
        {1001, nullptr, [](auto& d) { return d.strExtension; }},
        {1002, [](auto& d) { return double(d.nSize); }, nullptr},
        {1003, [](auto& d) { return double(d.nCreationTime); }, nullptr},
        {1004, [](auto& d) { return double(d.nLastAccessTime); }, nullptr},
        {1005, [](auto& d) { return double(d.nLastWriteTime); }, nullptr},
        {2000, [](auto& d) { return double(d.nWidth); }, nullptr},
        {2001, [](auto& d) { return double(d.nHeight); }, nullptr},
        {2002, [](auto& d) { return d.fStart; }, nullptr},
        {2006, [](auto& d) { return d.fStart; }, nullptr},
        {2007, [](auto& d) { return d.fMiddle; }, nullptr},
        {2011, [](auto& d) { return d.fMiddle; }, nullptr},
        {2013, [&](auto& d) { return ratio(d.rExposureTime); }, nullptr},
        {2014, [&](auto& d) { return ratio(d.rFNumber); }, nullptr},
        {2015, [](auto& d) { return d.fTemperature; }, nullptr},
        {2016, [](auto& d) { return double(d.nIso); }, nullptr},
        {2017, nullptr, [](auto& d) { return d.strLightSource; }},
        {2018, [&](auto& d) { return ratio(d.rFocalLength); }, nullptr},
        {2019, nullptr, [](auto& d) { return d.strMaker; }},
        {2020, nullptr, [](auto& d) { return d.strModel; }},
    };
    std::vector<std::string> nameKeys;
    for (const auto& d : info.m_aData) nameKeys.push_back(d.strName);
    std::vector<int> entries(n);
    for (int i = 0; i < n; ++i) entries[static_cast<std::size_t>(i)] = i;
    for (int ascending = 0; ascending < 2; ++ascending) {
        // The first pass orders by name, and the column's pass then works on that sequence.
        // Entries equal in the column therefore stay in name order, which runs in the same
        // direction as the column.
        const std::vector<int> base = RankPlacement<std::string>(entries, nameKeys, ascending, CompareText);
        for (const Column& c : columns) {
            std::vector<int> expected;
            if (c.number) {
                std::vector<double> keys;
                for (const auto& d : info.m_aData) keys.push_back(c.number(d));
                expected = RankPlacement<double>(base, keys, ascending, CompareDouble);
            } else {
                std::vector<std::string> keys;
                for (const auto& d : info.m_aData) keys.push_back(c.text(d));
                expected = RankPlacement<std::string>(base, keys, ascending, CompareText);
            }
            // Each sort starts from a new order, just as expected starts from base and not from
            // the result of the column before.
            info.AllocSortOrder();
            info.m_nSortColumn = c.id;
            info.m_bAscending = ascending;
            ASSERT_EQ(info.Sort(), 1);
            EXPECT_EQ(info.m_aViewOrder, expected) << c.id << " ascending " << ascending;
            // The middle differences follow the new view order.
            for (int k = 1; k < n; ++k) {
                const auto& e = info.m_aData[static_cast<std::size_t>(expected[static_cast<std::size_t>(k)])];
                const auto& p = info.m_aData[static_cast<std::size_t>(expected[static_cast<std::size_t>(k - 1)])];
                const double want =
                    e.fMiddle > 0 && p.fMiddle > 0 ? (e.fMiddle - p.fMiddle) * 86400 : CPhotoInfoData::kNoMidDifference;
                EXPECT_EQ(e.fMidDifference, want);
            }
            EXPECT_EQ(info.m_aData[static_cast<std::size_t>(expected[0])].fMidDifference,
                      CPhotoInfoData::kNoMidDifference);
        }
        // The name column is the listing order or its reverse; a column that
        // does not sort keeps the name pass and reports 0.
        info.AllocSortOrder();
        info.m_nSortColumn = 1000;
        info.m_bAscending = ascending;
        ASSERT_EQ(info.Sort(), 1);
        // These entries are not in name order, so this shows that no names are compared: ascending
        // runs from the last entry to the first, descending keeps the listing order.
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(info.m_aViewOrder[static_cast<std::size_t>(k)], ascending ? n - 1 - k : k);
        info.AllocSortOrder();
        // The difference column depends on the order itself, so it cannot set one.
        info.m_nSortColumn = 2012;
        EXPECT_EQ(info.Sort(), 0);
        EXPECT_EQ(info.m_aViewOrder, base);
    }
    CPhotoInfo empty(nullptr);
    // An empty listing counts as sorted, even with no order allocated.
    EXPECT_EQ(empty.Sort(), 1);
}

// Two header and direction pairs are stored. With method 1 the exposure column 2013 is not
// accepted and the second pair is used, direction included; method 0 accepts it, and 1005 is
// accepted under method 1.
TEST(PhotoInfoSort, SettingsFallBackToTheFileColumn) {
    struct Case {
        int method;
        const char* header0;
        int ascend0;
        const char* header1;
        int ascend1;
        int column, ascending;
    } cases[] = {
        {1, "2013", 1, "1002", 0, 1002, 0},
        {0, "2013", 1, "1002", 0, 2013, 1},
        {1, "1005", 1, "1002", 0, 1005, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(
            lumivex::CRegistry::Write("General", "ThumbnailDlg_SortMethod", c.method, lumivex::CRegistry::TYPE_INT));
        // Column numbers are stored as text, while the method and the directions are typed values.
        // All five are written for each case, so nothing is left over from the one before.
        ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Thumb", "SortHeader0", std::string(c.header0)));
        ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\Thumb", "SortHeader1", std::string(c.header1)));
        ASSERT_TRUE(
            lumivex::CRegistry::Write("Dialog\\Thumb", "SortAscend0", c.ascend0, lumivex::CRegistry::TYPE_BOOL));
        ASSERT_TRUE(
            lumivex::CRegistry::Write("Dialog\\Thumb", "SortAscend1", c.ascend1, lumivex::CRegistry::TYPE_BOOL));
        CPhotoInfo info(nullptr);
        info.LoadSortSetting("Dialog\\Thumb");
        EXPECT_EQ(info.m_nSortMethod, c.method);
        EXPECT_EQ(info.m_nSortColumn, c.column) << c.header0;
        EXPECT_EQ(info.m_bAscending, c.ascending) << c.header0;
    }
}

}  // namespace

namespace {

// Checks the picture sizes for each frame, then the requests that must be turned down.
TEST(PhotoInfo, ThumbnailsAndPreviewsFitTheirBoxes) {
    const fs::path dir = MakeFrames();
    std::ofstream(dir / "broken.fts") << "SIMPLE  =                    T";
    CPhotoInfo info(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_bSkipHidden = 1;
    info.m_strFolder = dir.string();
    info.m_nThumbWidth = 100;
    info.m_nThumbHeight = 80;
    info.EnumFiles();
    info.AllocSortOrder();
    info.m_nSortColumn = PhotoInfoColumn::kName;
    ASSERT_EQ(info.Sort(), 1);
    // The thumbnail sizes come from a box two pixels smaller each way, 98 x 78. For b.fts the
    // scales are 98 / 6 = 16.3 and 78 / 5 = 15.6; the smaller fits and gives 93.6 x 78, cut to 93
    // x 78. Previews use the whole box and are not enlarged beyond the file.
    struct Case {
        const char* name;
        int thumbW, thumbH;  // 0: the thumbnail fails
        int previewW, previewH;
    } cases[] = {
        // 4 x 3 in 98 x 78: s = 26; the preview box 10 x 10 does not enlarge.
        {"a.fts", 98, 73, 4, 3}, {"b.fts", 93, 78, 6, 5},    {"C.fit", 78, 78, 2, 2},
        {"e.fts", 39, 78, 2, 4}, {"broken.fts", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const int entry = Find(info, c.name);
        ASSERT_GE(entry, 0) << c.name;
        const int made = info.MakeThumbnail(entry);
        const CPhotoInfoData& d = info.m_aData[static_cast<std::size_t>(entry)];
        if (!c.thumbW) {
            EXPECT_NE(made, 1) << c.name;
            EXPECT_EQ(d.nState, PhotoInfoState::kThumbnailFailed | PhotoInfoState::kUnreadable);
            EXPECT_FALSE(d.thumbnail);
        } else {
            ASSERT_EQ(made, 1) << c.name;
            EXPECT_EQ(d.nState, PhotoInfoState::kInfoRead | PhotoInfoState::kThumbnailMade);
            ASSERT_TRUE(d.thumbnail);
            EXPECT_EQ(d.thumbnail->width, c.thumbW) << c.name;
            EXPECT_EQ(d.thumbnail->height, c.thumbH) << c.name;
            // Rows are padded to four bytes: 93 pixels of 3 bytes are 279, so the stride has to be
            // at least 280.
            EXPECT_EQ(d.thumbnail->stride % 4, 0);
            EXPECT_EQ(d.thumbnail->bits.size(), std::size_t(d.thumbnail->stride) * c.thumbH);
            // The information came with the picture, at the file's size.
            EXPECT_EQ(info.GetInfoText(entry, PhotoInfoColumn::kWidth, 0, 0, 0, 0), std::to_string(c.previewW));
        }
        // Thumbnails are asked for by entry but previews by row of the view, so the entry's row is
        // looked up first.
        int position = -1;
        for (int k = 0; k < info.m_nCount; ++k)
            if (info.EntryAt(k) == entry) position = k;
        ASSERT_GE(position, 0);
        CPhotoPicture preview;
        const std::uint8_t before = d.nState;
        EXPECT_EQ(info.MakePreviewBitmap(position, 10, 10, &preview), c.thumbW ? 1 : 0) << c.name;
        // A preview leaves the entry as it was, whether it succeeds or fails.
        EXPECT_EQ(d.nState, before);
        if (c.thumbW) {
            EXPECT_EQ(preview.width, c.previewW) << c.name;
            EXPECT_EQ(preview.height, c.previewH) << c.name;
        }
    }
    // b.fts (6 x 5) in a 3 x 3 box is reduced by 1/2.
    CPhotoPicture small;
    int position = -1;
    for (int k = 0; k < info.m_nCount; ++k)
        if (info.EntryAt(k) == Find(info, "b.fts")) position = k;
    // The scales are 3 / 6 and 3 / 5; the smaller gives 3 x 2.5, and the height is cut to 2.
    ASSERT_EQ(info.MakePreviewBitmap(position, 3, 3, &small), 1);
    EXPECT_EQ(small.width, 3);
    EXPECT_EQ(small.height, 2);
    // A row past the end, a missing target and a negative entry are each answered with 0.
    EXPECT_EQ(info.MakePreviewBitmap(info.m_nCount, 3, 3, &small), 0);
    EXPECT_EQ(info.MakePreviewBitmap(position, 3, 3, nullptr), 0);
    EXPECT_EQ(info.MakeThumbnail(-1), 0);
}

// A file the browser cannot read (empty, cut short) is told by its entry's
// state alone: its information, its thumbnail and its preview fail, on the
// calling thread and in the loader's workers, and no message box is shown.
TEST(PhotoInfo, UnreadableFilesAreMarkedWithoutAMessageBox) {
    const fs::path dir = MakeFrames();
    std::ofstream(dir / "zero.fits").close();
    std::ofstream(dir / "cut.fts") << "SIMPLE  =                    T";
    // Counts messages from both routes, the general handler and the file reader's own message box,
    // so neither can show one unnoticed.
    int shown = 0;
    lumivex::SetMessageHandler([&](const std::string&, unsigned) {
        ++shown;
        return 1;
    });
    lumivex::FileIoUi ui;
    ui.messageBox = [&](const std::string&, const std::string&, unsigned) {
        ++shown;
        return 1;
    };
    lumivex::SetFileIoUi(ui);
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    // Makes a fresh listing with no file read yet, so the loader's block does not find states left
    // by the direct calls.
    const auto listed = [&] {
        auto info = std::make_unique<CPhotoInfo>(manager);
        info->m_FileFilter.Init(1, 0);
        info->m_FileFilter.SetSelected(0);
        info->m_strFolder = dir.string();
        info->m_nThumbWidth = 100;
        info->m_nThumbHeight = 80;
        info->EnumFiles();
        info->AllocSortOrder();
        info->m_nSortColumn = PhotoInfoColumn::kName;
        EXPECT_EQ(info->Sort(), 1);
        return info;
    };
    constexpr std::uint8_t kFailed = PhotoInfoState::kThumbnailFailed | PhotoInfoState::kUnreadable;
    {
        const auto info = listed();
        for (const char* name : {"zero.fits", "cut.fts"}) {
            SCOPED_TRACE(name);
            const int entry = Find(*info, name);
            ASSERT_GE(entry, 0);
            int position = -1;
            for (int k = 0; k < info->m_nCount; ++k)
                if (info->EntryAt(k) == entry) position = k;
            CPhotoPicture preview;
            // The preview is tried first, on an entry not yet marked, so its failure does not rest
            // on an earlier read.
            EXPECT_EQ(info->MakePreviewBitmap(position, 200, 150, &preview), 0);
            EXPECT_NE(info->ReadPhotoInfo(entry), 1);
            EXPECT_NE(info->MakeThumbnail(entry), 1);
            // Both bits and nothing else: an information bit here would mean that part of the file
            // had been accepted.
            EXPECT_EQ(info->m_aData[static_cast<std::size_t>(entry)].nState, kFailed);
        }
    }
    {
        const auto info = listed();
        // Two workers share the listing's requests. The block ends before the handlers are taken
        // away and the count is read, so the loader is gone by then.
        CPhotoInfoLoader loader(2);
        for (int i = 0; i < info->m_nCount; ++i) (void)loader.Request(*info, i, CPhotoInfoLoader::Kind::Thumbnail);
        // Waiting comes before taking the results; otherwise some could still be on their way when
        // the states are checked.
        loader.WaitIdle();
        (void)loader.TakeResults(*info);
        for (const char* name : {"zero.fits", "cut.fts"})
            EXPECT_EQ(info->m_aData[static_cast<std::size_t>(Find(*info, name))].nState, kFailed) << name;
        // A good frame in the same batch shows that the workers really ran and did not simply fail
        // on everything.
        EXPECT_EQ(info->m_aData[static_cast<std::size_t>(Find(*info, "a.fts"))].nState,
                  PhotoInfoState::kInfoRead | PhotoInfoState::kThumbnailMade);
    }
    // The handlers refer to the local counter, so they are removed before it goes out of scope.
    lumivex::SetFileIoUi({});
    lumivex::SetMessageHandler({});
    EXPECT_EQ(shown, 0);
}

}  // namespace

namespace {

// A float FITS file of w x h pixels holding x + y, written byte by byte.
void WriteFloatFits(const fs::path& path, int w, int h) {
    const std::string header = lumivex::test::FitsHeader(
        {"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
         lumivex::test::FitsIntCard("NAXIS1", w), lumivex::test::FitsIntCard("NAXIS2", h)});
    std::ofstream out(path, std::ios::binary);
    out << header;
    // One row is kept in memory at a time, 16 KB for a frame 4096 wide.
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float v = static_cast<float>(x + y);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            // Byte 0 takes the top eight bits, as FITS stores the highest byte first.
            for (int b = 0; b < 4; ++b) row[std::size_t(x) * 4 + std::size_t(b)] = (bits >> (24 - 8 * b)) & 0xFF;
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    // The width is widened before multiplying, so a frame of more than 2 GB would not overflow
    // int.
    const std::streamoff data = static_cast<std::streamoff>(w) * h * 4;
    // The outer remainder adds nothing when the data already ends on a block. For 4096 x 4096
    // floats 1984 bytes are left over, so 896 zeros follow.
    out << std::string(static_cast<std::size_t>((2880 - data % 2880) % 2880), '\0');
}

}  // namespace

// The peak resident memory of this process since the last reset, and the
// reset (the kernel's high-water mark set back to the memory now in use).
std::int64_t PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}
// False when the file cannot be opened, as on a system without this /proc entry; the test then
// stops instead of measuring against an old peak.
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }
// The memory in use now, which is the base from which the growth of the peak is counted.
std::int64_t ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// The memory a thumbnail takes follows its box, not its file: a 64 MB float
// frame gives its 100 x 80 thumbnail and its 200 x 150 preview with the
// process's peak resident memory growing by far less than the frame (read
// whole, the frame and the copy the resampling reads took twice its size),
// at the file's size in the columns and with the frame's gradient.
TEST(PhotoInfo, ThumbnailsOfLargeFramesStayWithinTheBoxMemory) {
    const fs::path dir = lumivex::test::MakeTempDir("photoinfo-large");
    WriteFloatFits(dir / "large.fts", 4096, 4096);
    CPhotoInfo info(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize, 256 * 1024));
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_strFolder = dir.string();
    info.m_nThumbWidth = 100;
    info.m_nThumbHeight = 80;
    info.EnumFiles();
    ASSERT_EQ(info.m_nCount, 1);
    info.AllocSortOrder();
    info.m_nSortColumn = PhotoInfoColumn::kName;
    (void)info.Sort();  // one entry: its order is made, nothing moves
    ASSERT_EQ(info.EntryAt(0), 0);
    const std::int64_t frameKb = 4096 * 4096 * 4 / 1024;
    // Reset after the frame is written and listed, so that work does not count towards the peak.
    ASSERT_TRUE(ResetPeakResident());
    const std::int64_t before = ResidentKb();
    ASSERT_EQ(info.MakeThumbnail(0), 1);
    CPhotoPicture preview;
    ASSERT_EQ(info.MakePreviewBitmap(0, 200, 150, &preview), 1);
    const std::int64_t grown = PeakResidentKb() - before;
    RecordProperty("peak_growth_kb", std::to_string(grown));
    // Half the frame: about 7 MB is seen in a plain build and 17 MB under
    // AddressSanitizer (its red zones and quarantine), against 133 MB when
    // the frame is read whole.
    EXPECT_LT(grown, frameKb / 2) << "peak grew by " << grown << " KB for a " << frameKb << " KB frame";
    const CPhotoInfoData& d = info.m_aData[0];
    ASSERT_TRUE(d.thumbnail);
    // The frame is square, so the shorter side of each box decides: 78 of 98 x 78 for the
    // thumbnail, 150 of 200 x 150 for the preview.
    EXPECT_EQ(d.thumbnail->width, 78);
    EXPECT_EQ(d.thumbnail->height, 78);
    EXPECT_EQ(preview.width, 150);
    EXPECT_EQ(preview.height, 150);
    // The column gives the size of the file, even though the picture was made from a reduced read.
    EXPECT_EQ(info.GetInfoText(0, PhotoInfoColumn::kWidth, 0, 0, 0, 0), "4096");
    // Dark top left, bright bottom right.
    const auto& t = *d.thumbnail;
    // Compares the first pixel with the last, row 77 and column 77 at three bytes a pixel. The
    // frame's values rise from 0 to 8190 between these corners, so a flipped or empty picture
    // would fail.
    EXPECT_LT(t.bits[0], t.bits[std::size_t(t.stride) * 77 + 77 * 3]);
}
