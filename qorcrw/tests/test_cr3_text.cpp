// The box tree text against lines written out from the text's formats, on
// hand-made boxes and on every class the generator's file holds.
#include "qorcrw/CR3Container.h"

#include "platform/RandomAccessFile.h"

#include "Cr3Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// Builds the first line of a box's text. The "%*s" prints an empty string in a field 4 * depth
// wide, so depth 2 gives eight blanks before "2 - [". The casts to unsigned cut the hex start and
// size to their low 32 bits, while the decimal size keeps its full 64 bits. The lines expected of
// the reader have the same split.
std::string Header(int depth, const char* type, std::uint64_t start, std::uint64_t size) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%*s%d - [%s] StartPos : 0x%X(Size : %llu(0x%X))", 4 * depth, "", depth, type,
                  unsigned(start), static_cast<unsigned long long>(size), unsigned(size));
    return buf;
}

// Follows Header on the first line of boxes that carry a version and flags, here both zero. Boxes
// with other flags, such as tkhd with 0x000003, spell the tail out in the table below.
const std::string kFull = ", Version : 0(0x00), Flags : 0x000000";

// Builds the second line of a box's text, indented so that the items stand under "StartPos". The
// width is the header's own indent, the digits of the depth, 3 for " - " and 7 for "[type] ".
// Depth 0 gives 0 + 1 + 3 + 7 = 11 blanks, and depth 10 gives 40 + 2 + 3 + 7 = 52.
std::string Field(int depth, const std::string& items) {
    return std::string(std::size_t(4 * depth) + std::to_string(depth).size() + 3 + 7, ' ') + items;
}

TEST(Cr3Text, HeaderLinesOfHandMadeBoxes) {
    CCR3Box moov;
    std::memcpy(moov.type, "moov", 4);
    moov.start = 0x18, moov.size = 4096;
    EXPECT_EQ(moov.GetText(0), "0 - [moov] StartPos : 0x18(Size : 4096(0x1000))");
    // GetTreeText ends the box's text with a line feed, which GetText leaves out. Its argument is
    // the depth at which the box is printed, so a box standing alone can still be indented.
    EXPECT_EQ(moov.GetTreeText(2), "        2 - [moov] StartPos : 0x18(Size : 4096(0x1000))\n");

    CCR3sttsBox stts;
    std::memcpy(stts.type, "stts", 4);
    stts.size = 16;
    // With an empty table the text stops after the count: no second line and no trailing line
    // feed.
    EXPECT_EQ(stts.GetText(1), "    1 - [stts] StartPos : 0x0(Size : 16(0x10))" + kFull + ", EntryCount : 0");

    CCR3Box uuid;
    std::memcpy(uuid.type, "uuid", 4);
    // The groups are printed in hex without leading zeros, the last eight bytes one by one. So
    // 0x0000000F becomes "f", 0x00AB becomes "ab", and the bytes 0F 00 10 FF 1 2 3 4 run together
    // as "f010ff1234".
    uuid.uuid = {0x0000000F, 0x00AB, 0x0F00, {0x0F, 0x00, 0x10, 0xFF, 1, 2, 3, 4}};
    // Both values pass 32 bits to show where the text cuts them: the start prints as 0x10, and the
    // size as 4294967328 in decimal (2^32 + 32) but 0x20 in hex.
    uuid.start = 0x1'0000'0010ull, uuid.size = 0x1'0000'0020ull;
    EXPECT_EQ(uuid.GetText(0), "0 - [uuid(f ab f00 f010ff1234)] StartPos : 0x10(Size : 4294967328(0x20))");

    CCR3ftypBox ftyp;
    std::memcpy(ftyp.type, "ftyp", 4);
    std::memcpy(ftyp.majorBrand, "crx ", 4);
    ftyp.size = 16;
    // The version of an ftyp belongs to its second line and prints as 0(0x0), not in the padded
    // form of kFull. An empty brand list prints as None.
    EXPECT_EQ(ftyp.GetText(0), "0 - [ftyp] StartPos : 0x0(Size : 16(0x10))\n" +
                                   Field(0, "MajorBrand : \"crx \", Version : 0(0x0), CompatibleBrands : None"));

    CCR3vmhdBox vmhd;
    std::memcpy(vmhd.type, "vmhd", 4);
    // A mode without a name must print as Unknown with its hex value. The generator's file covers
    // a named one, DitherCopy.
    vmhd.graphicsMode = 0x105;
    // Depth 10 has two digits, which moves the second line one column further than a one-digit
    // depth would.
    EXPECT_EQ(vmhd.GetText(10), Header(10, "vmhd", 0, 0) + kFull + "\n" +
                                    Field(10, "GraphicsMode : Unknown(0x105), OpColor : [R:0 G:0 B:0]"));
    EXPECT_EQ(CCR3Box::GetIndent(10, true).size(), 40u + 5 + 7);
}

TEST(Cr3Text, EveryClassOfTheGeneratorsFile) {
    // The expected creation and modification times are fixed strings, so the zone is fixed too and
    // the result can't depend on the machine's own setting. tzset must come after setenv to take
    // the new value up.
    setenv("TZ", "UTC", 1);
    tzset();
    // Declared before the reader, which is handed a pointer to it, so the file is destroyed after
    // the reader.
    lumivex::RandomAccessFile file;
    ASSERT_TRUE(file.Open(cr3test::File("normal.cr3")));
    CCR3ReadImage image;
    image.SetCFilePointer(&file, {});
    ASSERT_EQ(image.Analyze(), 1);
    // The mvhd and the tkhd print the same nine numbers, so the string is built once and joined
    // into both expected texts.
    const std::string matrix =
        "Matrix : [1.000000, 0.000000, 0.000000, 0.000000, 1.000000, 0.000000, 0.000000, 0.000000, 16384.000000]";
    // start -> the text of the box there (the first of a type at a start).
    const std::map<std::uint64_t, std::string> expected = {
        {0, Header(0, "ftyp", 0, 24) + "\n" +
                Field(0, "MajorBrand : \"crx \", Version : 1(0x1), CompatibleBrands : \"crx \" \"isom\"")},
        {24, Header(0, "moov", 24, 2275)},
        {32, "    1 - [uuid(85c0b687 820f 11e0 8111f4ce462b6a48)] StartPos : 0x20(Size : 430(0x1AE))"},
        {56, Header(2, "CNCV", 56, 38) + "\n" + Field(2, "CompressorVersion : \"CanonCR3_001/00.10.00/00.00.00\"")},
        {94, Header(2, "CCTP", 94, 92) + kFull + ", EntryCount : 1\n" + Field(2, "CCDTLineCount : 3")},
        {114, Header(3, "CCDT", 114, 24) + "\n" + Field(3, "ImageType : RAW(BIG), DualPixel : No, TrakIndex : 1")},
        {138, Header(3, "CCDT", 138, 24) + "\n" + Field(3, "ImageType : RAW(SMALL), DualPixel : No, TrakIndex : 2")},
        {162, Header(3, "CCDT", 162, 24) + "\n" + Field(3, "ImageType : JPEG, DualPixel : Yes, TrakIndex : 3")},
        {186, Header(2, "CTBO", 186, 52) + "\n" +
                  Field(2,
                        "RecordCount : 2, Record1[Index : 1, Offset : 0x1000, Size : 512(0x200)], "
                        "Record2[Index : 2, Offset : 0x2000, Size : 64(0x40)]")},
        {238, Header(2, "CMT1", 238, 65) + "\n" + Field(2, "0thIFDOffset : 0xF6(Size : 57(0x39))")},
        {303, Header(2, "CMT2", 303, 65) + "\n" + Field(2, "ExifIFDOffset : 0x137(Size : 57(0x39))")},
        {368, Header(2, "CMT3", 368, 18) + "\n" + Field(2, "CanonMakernotesIFDOffset : 0x178(Size : 10(0xA))")},
        {386, Header(2, "CMT4", 386, 18) + "\n" + Field(2, "GPSIFDOffset : 0x18A(Size : 10(0xA))")},
        {404,
         Header(2, "THMB", 404, 58) + "\n" +
             Field(2, "Unknown1 : 0x0, Image : 160x120, ImageOffset : 0x1AC(Size : 34(0x22)), Unknown2 : 0x10000")},
        {462, Header(1, "mvhd", 462, 108) + kFull + "\n" +
                  Field(1,
                        "CreationTime : 2023/12/21 10:40:00, ModificationTime : 2023/12/21 10:41:40, "
                        "TimeScale : 1000, Duration : 5000, PreferredRate : 1.000000, PreferredVolume : 1.000000, " +
                            matrix +
                            ", PreviewTime : 1, PreviewDuration : 2, PosterTime : 3, SelectionTime : 4, "
                            "SelectionDuration : 5, CurrentDuration : 6, NextTrackID : 4")},
        {578, Header(2, "tkhd", 578, 92) + ", Version : 0(0x00), Flags : 0x000003\n" +
                  Field(2,
                        "CreationTime : 2023/12/21 10:40:00, ModificationTime : 2023/12/21 10:43:20, TrackID : 1, "
                        "Duration : 77, Layer : 0, AlternateGroup : 0, Volume : 1.000000, " +
                            matrix + ", TrackWidth : 6000.000000, TrackHeight : 4000.500008")},
        {678, Header(3, "mdhd", 678, 32) + kFull + "\n" +
                  Field(3,
                        "CreationTime : 2023/12/21 10:40:00, ModificationTime : 2023/12/21 10:45:00, "
                        "TimeScale : 1, Duration : 1, Language : 21956, Quality : 0")},
        {710, Header(3, "hdlr", 710, 41) + kFull + "\n" +
                  Field(3,
                        "ComponentType : (none), ComponentSubType : vide, ComponentManufacturer : 0, "
                        "ComponentFlags : 0, ComponentFlagsMask : 0, ComponentName : CanonRaw")},
        {759, Header(4, "vmhd", 759, 20) + ", Version : 0(0x00), Flags : 0x000001\n" +
                  Field(4, "GraphicsMode : DitherCopy, OpColor : [R:1 G:2 B:3]")},
        {779, Header(4, "dinf", 779, 24)},
        {811, Header(5, "stsd", 811, 234) + kFull + ", EntryCount : 1"},
        {827, Header(6, "CRAW", 827, 218) + kFull + ", EntryCount : 1\n" +
                  Field(6,
                        "Unknown : 000102030405060708090A0B0C0D0E0F, Width : 6024, Height : 4020, "
                        "XResolution : 72.000000, YResolution : 72.000000, Unknown(ULONG) : 0x12345678, "
                        "Unknown(USHORT) : 0xABCD, CompressorName : Canon CRX, BitsDepth : 24, "
                        "Unknown(USHORT) : 0xFFFF, Plane : 1, ImageType : Raw / cRaw")},
        {917, Header(7, "CMP1", 917, 60) + "\n" +
                  Field(7,
                        "Unknown1 : 0x0, ImageHeaderSize : 48, Version : 0x100, Unknown2 : 0x0, Image : 6024x4020, "
                        "Tile : 3012x2010, BitsPerSample : 14, NumberOfPlanes : 4, CFALayout : 1, "
                        "ExtraBitsPerSample : 0, NumberOfWaveletLevels : 3, TileHorizontally : 1, "
                        "TileVertically : 0, CurrentVersion : 1, HeaderSizeOfmdatTrak : 16, Unknown3 : 0x0, "
                        "Unknown4 : [0x1, 0x2, 0x3, 0x4]")},
        {977, Header(7, "CDI1", 977, 68)},
        {989, Header(8, "IAD1", 989, 56) + "\n" +
                  Field(8,
                        "Sensor : 6024x4020, Type : 2, CropArea : [8, 8] - [5991, 3991], "
                        "BiasArea(Left) : [0, 0] - [7, 4019], BiasArea(Top) : [0, 0] - [6023, 7], "
                        "ImageArea : [4, 6] - [6021, 4018], TrimLength : [4, 6] - [2, 1]")},
        {1045, Header(5, "stts", 1045, 24) + kFull + ", EntryCount : 1\n" + Field(5, "1[Count:1, Duration:1]")},
        {1069, Header(5, "stsc", 1069, 28) + kFull + ", EntryCount : 1\n" +
                   Field(5, "1[FirstChunk:1, SamplesPerChunk:1, SampleDescriptionID:1]")},
        {1097, Header(5, "stsz", 1097, 28) + kFull + ", EntryCount : 2\n" + Field(5, "SampleSize : [1:4096, 2:1]")},
        {1125, Header(5, "co64", 1125, 24) + kFull + ", EntryCount : 1\n" + Field(5, "ChunkOffset : [1:0x10000]")},
        {2331,
         Header(1, "PRVW", 2331, 88) + kFull + "\n" + Field(1, "JpegImageSize : 1620x1080, Offset:0x933, Size:64")},
        {2419, Header(0, "mdat", 2419, 2056)},
    };
    std::map<std::uint64_t, const CCR3Box*> byStart;
    // Walks the tree with a stack of borrowed pointers; the image keeps the boxes. Siblings come
    // off in reverse order, which doesn't matter because the map sorts by start.
    std::vector<const CCR3Box*> stack;
    for (const auto& b : image.Boxes()) stack.push_back(b.get());
    while (!stack.empty()) {
        const CCR3Box* b = stack.back();
        stack.pop_back();
        byStart.emplace(b->start, b);
        for (const auto& c : b->children) stack.push_back(c.get());
    }
    // The map keeps the first box pushed at a start; a container and its
    // first child never share one, so every start names one box.
    std::vector<int> depths;
    for (const auto& [start, text] : expected) {
        // Must be a fatal check: byStart[start] on a missing key would insert a null pointer, and
        // the GetText call below would go through it.
        ASSERT_TRUE(byStart.count(start)) << start;
        const CCR3Box* b = byStart[start];
        // The depth is taken back from the expected text's own indent: the CRAW line begins with
        // 24 blanks, so it is asked for at depth 6.
        const int depth = int(text.find_first_not_of(' ') / 4);
        EXPECT_EQ(b->GetText(depth), text) << "box at " << start;
    }
    // The whole text: every box's text and one line feed each, in pre-order.
    const std::string all = image.GetTreeText();
    // Each search begins where the last match ended, so a text found out of order fails. The map
    // iterates by start, which agrees with pre-order because a container starts before its
    // children. Boxes absent from the table may lie between two matches, such as the one from 570
    // that holds the tkhd at 578.
    std::size_t at = 0;
    for (const auto& [start, text] : expected) {
        const auto found = all.find(text + "\n", at);
        ASSERT_NE(found, std::string::npos) << "box at " << start << " in order";
        // Stops on the line feed that ends the match, not after it; the next search simply passes
        // over it.
        at = found + text.size();
    }
}

}  // namespace
