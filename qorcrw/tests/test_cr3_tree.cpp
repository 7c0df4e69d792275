// The CR3 box tree against the generator's layout and exiftool's walk, the
// locating rules, and the hostile files.
#include "qorcrw/CR3Container.h"

#include "platform/RandomAccessFile.h"

#include "ChildProcess.h"
#include "Cr3Fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using cr3test::BoxRow;

// Adds a box's row before those of its children, so the rows come out in pre-order and comparing
// two lists also checks order and nesting. The type is built from exactly four bytes and needs no
// terminator.
void Flatten(const CCR3Box& b, int depth, std::vector<BoxRow>& out) {
    out.push_back({b.start, b.size, depth, std::string(b.type, 4)});
    for (const auto& c : b.children) Flatten(*c, depth + 1, out);
}

// Top-level boxes get depth 0, the same base as the rows from the generator's layout that this
// list is compared with.
std::vector<BoxRow> Tree(const CCR3Container& c) {
    std::vector<BoxRow> out;
    for (const auto& b : c.Boxes()) Flatten(*b, 0, out);
    return out;
}

// Opens a fixture and analyzes it at once; tests then look at the result and the tree. The file
// comes before the image because the image is given a pointer to it: members are destroyed in
// reverse, so the file outlives its user.
struct Opened {
    lumivex::RandomAccessFile file;
    CCR3ReadImage image;
    // Starts at -1 so that it can't be mistaken for the 0 or 1 that the tests expect from Analyze.
    int analyzed = -1;
    explicit Opened(const std::string& name) {
        // Fatal assertions can't be used in a constructor, so a failed open is recorded as a
        // failure and the constructor goes on.
        if (!file.Open(cr3test::File(name))) ADD_FAILURE() << "cannot open " << name;
        image.SetCFilePointer(&file, cr3test::File(name));
        analyzed = image.Analyze();
    }
};

TEST(Cr3Tree, EveryBoxStandsWhereTheGeneratorLaidItOut) {
    for (const char* name : {"normal.cr3", "eos_rp_4032.cr3", "stco_track.cr3", "two_main_ccdt.cr3",
                             "missing_track_id.cr3", "no_thumbnail.cr3"}) {
        SCOPED_TRACE(name);
        Opened o(name);
        EXPECT_EQ(Tree(o.image), cr3test::Layout(name));
        EXPECT_EQ(o.file.Tell(), 0u) << "the position is left where it was";
    }
}

// exiftool -v3 names each box it walks as "Tag 'type' (N bytes):" followed
// by a dump whose first address is where the box's payload begins.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ExiftoolBoxes(const std::filesystem::path& path) {
    // The output is parsed even after a failed run. The failure is recorded without stopping,
    // since a function that returns a value can't use the fatal form.
    const auto walk = lumivex::test::RunChild({EXIFTOOL, "-v3", path.string()});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    if (walk.exit_code != 0) ADD_FAILURE() << "exiftool failed on " << path;
    // The first pattern takes a type of any four characters and a decimal byte count. The second
    // takes a line's leading hex address of four or more digits, after optional blanks and bars: "
    // | 01d6: " gives 0x1d6.
    const std::regex tag(R"(- Tag '(....)' \((\d+) bytes\):)"), dump(R"(^[ |]*([0-9a-f]{4,}): )");
    std::istringstream lines(walk.out);
    std::string s;
    std::string pendingType;
    std::uint64_t pendingBytes = 0;
    // Set while a tag line waits for its dump. The dump must be the very next line; anything else
    // drops the tag, because without an address the box's start is unknown.
    bool pending = false;
    while (std::getline(lines, s)) {
        std::smatch m;
        if (std::regex_search(s, m, tag)) {
            pendingType = m[1];
            pendingBytes = std::stoull(m[2]);
            pending = true;
        } else if (pending && std::regex_search(s, m, dump)) {
            // The address is that of the payload and the count leaves out the header, so 8 bytes
            // come off the start and go onto the size. The mvhd at 462 with 108 bytes would be
            // named with 100 bytes and a dump at 470 (0x1d6), which gives back (462, 108).
            const std::uint64_t payload = std::stoull(m[1], nullptr, 16);
            // A uuid's own 16 bytes count as payload in exiftool's walk.
            out.emplace_back(payload - 8, pendingBytes + 8);
            pending = false;
        } else {
            // Boxes named without a dump line right after them end here and are not compared.
            pending = false;
        }
    }
    return out;
}

TEST(Cr3Tree, EveryBoxExiftoolWalksHasItsStartAndSize) {
    for (const char* name : {"normal.cr3", "stco_track.cr3"}) {
        SCOPED_TRACE(name);
        Opened o(name);
        // The check goes one way: what exiftool walks must be in the reader's tree, but the reader
        // may hold boxes that exiftool doesn't name. Depth and type are not compared, just start
        // and size.
        std::set<std::pair<std::uint64_t, std::uint64_t>> ours;
        for (const auto& r : Tree(o.image)) ours.insert({r.start, r.size});
        // The lower bound below keeps the loop from passing on an empty list, as it would if
        // exiftool's output no longer fitted the patterns.
        const auto theirs = ExiftoolBoxes(cr3test::File(name));
        // exiftool walks at least the metadata boxes, the tracks and their tables.
        EXPECT_GE(theirs.size(), 20u);
        for (const auto& b : theirs)
            EXPECT_TRUE(ours.count(b)) << "exiftool's box at " << b.first << " of " << b.second;
    }
}

struct Located {
    std::uint64_t offset[5];
    std::uint32_t size[5];
};

// THMB data follows its 24 bytes; PRVW data follows its header and fields.
std::uint64_t StartOf(const std::string& name, const char* type) {
    // Takes the start from the generator's layout and not from the reader's tree, so the expected
    // offsets don't rest on the code under test. The first box of the type counts, and 0 means
    // there is none.
    for (const auto& r : cr3test::Layout(name))
        if (r.type == type) return r.start;
    return 0;
}

TEST(Cr3Locate, TracksThumbnailPreviewAndSizesByTheRules) {
    struct Row {
        const char* file;
        int analyze;
        // Indexed by the kind number passed to GetDataOffset and GetDataSize. A track's size is
        // that of its first sample: the first track of normal.cr3 lists the sizes 4096 and 1, and
        // 4096 is expected, not 4097.
        std::array<std::uint64_t, 3> trackOffset;
        std::array<std::uint32_t, 3> trackSize;
        bool thumbnail;
        // The track's dimensions less the trim for the camera model. For normal.cr3 that is 6024 -
        // 120 = 5904 by 4020 - 44 = 3976. A model without trim rows keeps the full 6024 x 4020.
        lumivex::Size image;
        // Both corners of the crop area are inclusive: [8, 8] - [5991, 3991] gives 5991 - 8 + 1 =
        // 5984 by 3991 - 8 + 1 = 3984. The crop doesn't depend on the model, so it stays the same
        // where the trim changes.
        lumivex::Size crop;
        const char* model;
    } rows[] = {
        {"normal.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         true,
         {5904, 3976},
         {5984, 3984},
         "Canon EOS RP"},
        // The RP's own row for 4032 x 2656 takes 112 + 8 and 44.
        {"eos_rp_4032.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         true,
         {3912, 2612},
         {5984, 3984},
         "Canon EOS RP"},
        {"unlisted_model.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         true,
         {6024, 4020},
         {5984, 3984},
         "Canon EOS 5D"},
        // The model compares without regard to case.
        {"model_case.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         true,
         {5904, 3976},
         {5984, 3984},
         "CANON eos rp"},
        // Only co64 gives an offset.
        {"stco_track.cr3", 1, {0, 0, 0}, {4096, 0, 0}, true, {5904, 3976}, {5984, 3984}, "Canon EOS RP"},
        // The later CCDT of one image type wins.
        {"two_main_ccdt.cr3", 1, {0x200, 0, 0}, {222, 0, 0}, true, {5904, 3976}, {5984, 3984}, "Canon EOS RP"},
        // A track index that no tkhd carries leaves its kind empty.
        {"missing_track_id.cr3", 1, {0, 0, 0x300}, {0, 0, 333}, true, {0, 0}, {0, 0}, "Canon EOS RP"},
        {"no_thumbnail.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         false,
         {5904, 3976},
         {5984, 3984},
         "Canon EOS RP"},
        // Only the first moov's metadata uuid is searched for THMB.
        {"thumbnail_outside_moov.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         false,
         {5904, 3976},
         {5984, 3984},
         "Canon EOS RP"},
        // A model text beyond its box reads as no model.
        {"model_count_beyond.cr3",
         1,
         {0x10000, 0x20000, 0x30000},
         {4096, 1024, 512},
         true,
         {6024, 4020},
         {5984, 3984},
         ""},
        // Fewer traks than CCDT boxes: the tracks do not match.
        {"more_ccdt_than_trak.cr3", 0, {0, 0, 0}, {0, 0, 0}, false, {0, 0}, {0, 0}, "Canon EOS RP"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Opened o(r.file);
        ASSERT_EQ(o.analyzed, r.analyze);
        // Checked before the rows with a failed analysis are left, because the model must be
        // readable even when the tracks can't be matched.
        EXPECT_EQ(o.image.GetModel(), r.model);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(o.image.GetDataOffset(k), r.trackOffset[k]) << "kind " << k;
            EXPECT_EQ(o.image.GetDataSize(k), r.trackSize[k]) << "kind " << k;
        }
        // For a failed analysis just the model and the three tracks, which must be 0, are
        // compared.
        if (!r.analyze) continue;
        // The layout may hold a THMB that the reader must not take, as when it lies outside the
        // moov. So the row's flag decides what is expected, not whether a start was found.
        const std::uint64_t thmb = StartOf(r.file, "THMB");
        // In normal.cr3 the box starts at 404, so its data begins at 428 (0x1AC), and 58 - 24
        // leaves the 34 bytes expected below.
        EXPECT_EQ(o.image.GetDataOffset(CCR3ReadImage::CR3_THUMBNAIL), r.thumbnail ? thmb + 24 : 0);
        EXPECT_EQ(o.image.GetDataSize(CCR3ReadImage::CR3_THUMBNAIL), r.thumbnail ? 34u : 0u);
        // 8 bytes of box header, 4 of version and flags and 12 of fields come before the picture.
        // In normal.cr3 that is 2331 + 24 = 2355 (0x933), and 88 - 24 leaves 64 bytes.
        EXPECT_EQ(o.image.GetDataOffset(CCR3ReadImage::CR3_PREVIEW), StartOf(r.file, "PRVW") + 8 + 4 + 12);
        EXPECT_EQ(o.image.GetDataSize(CCR3ReadImage::CR3_PREVIEW), 64u);
        EXPECT_EQ(o.image.GetImageSize(), r.image);
        EXPECT_EQ(o.image.GetCropSize(), r.crop);
        // A kind number out of range, on either side, must give 0.
        EXPECT_EQ(o.image.GetDataOffset(5), 0u);
        EXPECT_EQ(o.image.GetDataSize(-1), 0u);
    }
}

TEST(Cr3Locate, TrimRowsMatchTheModelWithoutCase) {
    Opened o("normal.cr3");
    lumivex::Rect t;
    // The row for exactly 4032 x 2656 splits the width trim into 112 and 8. One line more in
    // height misses that row and gets 120 and 0. Both take 120 off the width and 44 off the
    // height, so the image size alone wouldn't tell which row was used.
    ASSERT_TRUE(o.image.GetTrimRect({4032, 2656}, &t));
    EXPECT_EQ(t, (lumivex::Rect{112, 44, 8, 0}));
    ASSERT_TRUE(o.image.GetTrimRect({4032, 2657}, &t));
    EXPECT_EQ(t, (lumivex::Rect{120, 44, 0, 0}));
    // Without a rectangle to fill, the call returns false.
    EXPECT_FALSE(o.image.GetTrimRect({1, 1}, nullptr));
}

TEST(Cr3Search, TypesMatchTheirFirstFourCharactersExactly) {
    Opened o("normal.cr3");
    // The null entry makes it visible whether a call touched the list: it survives a refused
    // search, and a search that runs replaces it, giving 3 entries below and not 4.
    std::vector<CCR3Box*> found{nullptr};
    // A type of fewer than four characters is refused.
    EXPECT_FALSE(o.image.FindBoxes("trk", found));
    EXPECT_EQ(found.size(), 1u) << "a failed search leaves the list alone";
    // Characters after the fourth are ignored, so this finds the three trak boxes.
    ASSERT_TRUE(o.image.FindBoxes("trakXYZ", found));
    EXPECT_EQ(found.size(), 3u);
    // A search that runs but matches nothing still returns true and empties the list. The result
    // says that the search was carried out, not that something was found, so callers must look at
    // the list as well.
    ASSERT_TRUE(o.image.FindBoxes("TRAK", found));
    EXPECT_TRUE(found.empty());
    // Pre-order: the moov's uuid comes before the traks' tables.
    ASSERT_TRUE(o.image.FindBoxes("stsz", found));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_LT(found[0]->start, found[1]->start);
    CCR3Box* first = nullptr;
    // The ftyp comes first in this file, so the moov is the second top-level box. The pointer is
    // borrowed; the tree keeps the box.
    CCR3Box* moov = o.image.Boxes()[1].get();
    ASSERT_TRUE(o.image.FindFirstBox("moov", &first, moov));
    EXPECT_EQ(first, moov) << "the start box itself counts";
    // The search stays within the start box. The moov ends at 24 + 2275 = 2299 and the PRVW starts
    // at 2331, so it isn't found, and the output pointer keeps its earlier value.
    EXPECT_FALSE(o.image.FindFirstBox("PRVW", &first, moov));
    EXPECT_EQ(first, moov);
    // A null start box or a null output makes the search return false.
    EXPECT_FALSE(o.image.FindFirstBox("moov", &first, nullptr));
    EXPECT_FALSE(o.image.FindFirstBox("moov", nullptr, moov));
}

// Counts the levels below a box: 0 for a box without children, 1 if it has children but no
// grandchildren. It recurses, which is fine on trees whose nesting the reader has bounded.
int Depth(const CCR3Box& b) {
    int d = 0;
    for (const auto& c : b.children) d = std::max(d, 1 + Depth(*c));
    return d;
}

TEST(Cr3Hostile, BoundedTreesFromBrokenFiles) {
    {
        SCOPED_TRACE("deep nesting stops at the bound");
        Opened o("deep_nesting.cr3");
        // The analysis fails, yet the tree read up to the bound stays available. The same holds
        // for other broken files below.
        EXPECT_EQ(o.analyzed, 0);
        // Fatal, because the next line indexes the second box.
        ASSERT_EQ(o.image.Boxes().size(), 2u);
        EXPECT_EQ(Depth(*o.image.Boxes()[1]), CCR3Container::kMaxDepth);
    }
    {
        SCOPED_TRACE("tables whose counts pass their box are left out");
        Opened o("counts_beyond_box.cr3");
        std::set<std::string> kept;
        // Collects the types left in the tree, so one lookup per type shows that no box of it was
        // kept at any depth.
        for (const auto& r : Tree(o.image)) kept.insert(r.type);
        for (const char* t : {"stts", "stsc", "co64", "stco", "stsz", "CTMD", "CTBO"}) EXPECT_FALSE(kept.count(t)) << t;
        // An hdlr of exactly 32 bytes has no name but is read.
        std::vector<CCR3Box*> h;
        ASSERT_TRUE(o.image.FindBoxes("hdlr", h));
        ASSERT_EQ(h.size(), 1u);
        // The cast relies on the reader having made a box of this type with its matching class.
        EXPECT_TRUE(static_cast<CCR3hdlrBox*>(h[0])->componentName.empty());
    }
    {
        SCOPED_TRACE("a 64-bit size that wraps around ends the level");
        Opened o("size64_wrap.cr3");
        EXPECT_EQ(Tree(o.image), cr3test::Layout("size64_wrap.cr3"));
    }
    {
        SCOPED_TRACE("a 64-bit size far beyond the file is the last box");
        Opened o("size64_beyond.cr3");
        const auto t = Tree(o.image);
        ASSERT_EQ(t.size(), 2u);
        // The size is kept as the file states it and isn't cut to the file's length. A size of 0,
        // tested below, is instead replaced by the bytes that remain.
        EXPECT_EQ(t[1], (BoxRow{24, 0x7FFFFFFFFFFFFFFFull, 0, "mdat"}));
    }
    {
        SCOPED_TRACE("overlapping boxes stop at the bound");
        Opened o("overlapping_boxes.cr3");
        // The count meets the bound exactly: reaching it ends the walk but keeps the boxes read so
        // far.
        EXPECT_EQ(o.image.Boxes().size(), CCR3Container::kMaxBoxes);
        EXPECT_EQ(o.image.Boxes()[2]->start, 28u);
    }
    {
        SCOPED_TRACE("a size-0 box runs to the end of the file");
        Opened o("size0_middle.cr3");
        const auto t = Tree(o.image);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1], (BoxRow{24, std::filesystem::file_size(cr3test::File("size0_middle.cr3")) - 24, 0, "free"}));
        EXPECT_EQ(o.analyzed, 0);
    }
    {
        // Each table is bounded by the file: uniform samples must fit it,
        // and all tables together hold no more entries than it has words.
        struct Case {
            const char* file;
            std::uintmax_t bytes;
            std::vector<std::size_t> kept;  // the entries of each stsz kept
        };
        // stsz_shared.cr3 has 144 / 4 = 36 words. One table of 20 entries fits in that; a second
        // of 20 would bring the total to 40 and pass the limit.
        const Case cases[] = {{"stsz16.cr3", 384, {}}, {"stsz64.cr3", 1344, {}}, {"stsz_shared.cr3", 144, {20}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            // Pins the fixture's length, since the limits under test are derived from it.
            ASSERT_EQ(std::filesystem::file_size(cr3test::File(c.file)), c.bytes);
            Opened o(c.file);
            std::vector<CCR3Box*> s, stbl;
            (void)o.image.FindBoxes("stsz", s);
            std::vector<std::size_t> kept;
            for (CCR3Box* b : s) kept.push_back(static_cast<CCR3stszBox*>(b)->table.size());
            EXPECT_EQ(kept, c.kept);
            ASSERT_TRUE(o.image.FindBoxes("stbl", stbl)) << "the box holding them is read";
            // A file of at most 1344 bytes must not grow into a long listing, as it would if a
            // large sample count were expanded.
            EXPECT_LT(o.image.GetTreeText().size(), 4096u);
        }
    }
    {
        SCOPED_TRACE("an stsz cut by the end of the file is read, the rest 0");
        Opened o("cut_in_table.cr3");
        std::vector<CCR3Box*> s;
        ASSERT_TRUE(o.image.FindBoxes("stsz", s));
        ASSERT_EQ(s.size(), 1u);
        // The table keeps its two entries although their bytes lie past the end of the file, and
        // they read as 0. This differs from a count that passes its own box, where the table is
        // left out.
        EXPECT_EQ(static_cast<CCR3stszBox*>(s[0])->table, (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(o.analyzed, 0);
    }
}

// The entries every table of the tree holds, as bytes of the file they
// stand for.
std::uint64_t TableBytes(const CCR3Container& c) {
    // Multiplies each table's entries by the bytes one entry takes in the file. Tests compare the
    // sum with the file's length, so bytes claimed by two tables count twice and show up.
    std::uint64_t bytes = 0;
    std::vector<const CCR3Box*> stack;
    for (const auto& b : c.Boxes()) stack.push_back(b.get());
    while (!stack.empty()) {
        const CCR3Box* b = stack.back();
        stack.pop_back();
        for (const auto& child : b->children) stack.push_back(child.get());
        // Both offset tables use the same class, so the type must decide the width: 4 bytes an
        // entry here and 8 for co64.
        if (b->IsType("stco")) bytes += 4 * static_cast<const CCR3co64Box*>(b)->table.size();
        if (b->IsType("co64")) bytes += 8 * static_cast<const CCR3co64Box*>(b)->table.size();
        if (b->IsType("stsz")) bytes += 4 * static_cast<const CCR3stszBox*>(b)->table.size();
        if (b->IsType("stts")) bytes += 8 * static_cast<const CCR3sttsBox*>(b)->table.size();
        if (b->IsType("stsc")) bytes += 12 * static_cast<const CCR3stscBox*>(b)->table.size();
        // A record is a 4-byte index, an 8-byte offset and an 8-byte size. The CTBO of normal.cr3
        // agrees: 8 of header, 4 of count and 2 * 20 make its 52 bytes.
        if (b->IsType("CTBO")) bytes += 20 * static_cast<const CCR3CTBOBox*>(b)->table.size();
        if (b->IsType("CTMD")) bytes += 8 * static_cast<const CCR3CTMDBox*>(b)->table.size();
    }
    return bytes;
}

// What the reader keeps of a file is bounded by the file: every table of
// the tree together holds no more entries than the file has bytes for, and
// a comment box holds no more than the file after its header.
TEST(Cr3Hostile, TablesAndCommentsHoldNoMoreThanTheFile) {
    for (const char* name : {"normal.cr3", "stco_track.cr3", "counts_beyond_box.cr3", "overlapping_tables.cr3",
                             "stsz_shared.cr3", "cut_in_table.cr3", "cmt1_beyond_file.cr3"}) {
        SCOPED_TRACE(name);
        const auto size = std::filesystem::file_size(cr3test::File(name));
        Opened o(name);
        EXPECT_LE(TableBytes(o.image), size);
        std::vector<CCR3Box*> cmt;
        (void)o.image.FindBoxes("CMT1", cmt);
        for (CCR3Box* b : cmt) {
            const auto& c = static_cast<const CCR3CMTxBox&>(*b);
            // The payload must end within the file. In normal.cr3 it begins at 246 and is 57 long,
            // ending at 303, where the next box starts.
            EXPECT_LE(c.payloadPosition + c.payloadLength, size);
        }
    }
    {
        SCOPED_TRACE("each container keeps its table inside it");
        Opened o("overlapping_tables.cr3");
        std::vector<CCR3Box*> trak, stco;
        ASSERT_TRUE(o.image.FindBoxes("trak", trak));
        EXPECT_EQ(trak.size(), 2000u) << "the walk goes on after each container";
        for (CCR3Box* t : trak)
            for (const auto& c : t->children) EXPECT_LE(c->End(), t->End());
    }
    {
        SCOPED_TRACE("a model text longer than the file is no model");
        Opened o("cmt1_beyond_file.cr3");
        std::vector<CCR3Box*> cmt;
        ASSERT_TRUE(o.image.FindBoxes("CMT1", cmt));
        ASSERT_EQ(cmt.size(), 1u);
        // The file is 58 bytes long and the payload begins at 32, so the length is cut to the 26
        // bytes that are there, whatever the box claims.
        EXPECT_EQ(static_cast<const CCR3CMTxBox&>(*cmt[0]).payloadLength, 58u - 32u);
        EXPECT_EQ(o.image.GetModel(), "");
        EXPECT_EQ(o.analyzed, 0);
    }
}

TEST(Cr3Hostile, WithoutAFileNothingIsRead) {
    CCR3Container c;
    EXPECT_EQ(c.Analyze(), 0);
    std::vector<CCR3Box*> found;
    // False even for a well-formed type, unlike a search of a tree that was read, which returns
    // true with an empty list.
    EXPECT_FALSE(c.FindBoxes("moov", found));
    CCR3ReadImage r;
    EXPECT_EQ(r.Analyze(), 0);
}

TEST(Cr3Hostile, AnEmptyFileGivesAnEmptyTree) {
    const auto path = lumivex::test::MakeTempDir("empty") / "empty.cr3";
    // The file holds one byte, too few for a box header. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the file is opened for reading.
    std::ofstream(path).put('x');
    lumivex::RandomAccessFile f;
    ASSERT_TRUE(f.Open(path));
    CCR3Container c;
    c.SetFile(&f);
    // The plain container succeeds with no boxes at all. The image reader below runs on the same
    // file and returns 0, because it also needs the tracks.
    EXPECT_EQ(c.Analyze(), 1);
    EXPECT_TRUE(c.Boxes().empty());
    CCR3ReadImage r;
    r.SetCFilePointer(&f, path);
    EXPECT_EQ(r.Analyze(), 0);
}

}  // namespace

namespace {

// Camera files, where LUMIVEX_RAW_SAMPLES names a folder of them: every CR3
// file's tree holds every box exiftool walks, and its tracks match.
TEST(Cr3Samples, CameraFilesWhereAFolderIsNamed) {
    const char* folder = std::getenv("LUMIVEX_RAW_SAMPLES");
    if (!folder) GTEST_SKIP() << "LUMIVEX_RAW_SAMPLES names no folder";
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Upper-cased before the comparison so that ".cr3" and ".CR3" both count. The cast to
        // unsigned char is needed because toupper is undefined for negative values other than EOF.
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".CR3") continue;
        SCOPED_TRACE(entry.path().string());
        ++seen;
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(entry.path()));
        CCR3ReadImage image;
        image.SetCFilePointer(&file, entry.path());
        EXPECT_EQ(image.Analyze(), 1);
        EXPECT_NE(image.GetDataOffset(CCR3ReadImage::CR3_RAW_BIG), 0u);
        EXPECT_FALSE(image.GetModel().empty());
        // As with the generated files, exiftool's boxes must be among the reader's, and extra
        // boxes in the reader's tree are allowed.
        std::set<std::pair<std::uint64_t, std::uint64_t>> ours;
        for (const auto& r : Tree(image)) ours.insert({r.start, r.size});
        for (const auto& b : ExiftoolBoxes(entry.path())) EXPECT_TRUE(ours.count(b)) << b.first << " " << b.second;
    }
    // A folder without CR3 files counts as skipped, so that it doesn't look like a pass.
    if (!seen) GTEST_SKIP() << "no CR3 file in " << folder;
}

}  // namespace
