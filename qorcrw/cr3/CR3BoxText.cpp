// The diagnostic text of the CR3 boxes.
#include "qorcrw/CR3Box.h"

#include "platform/CLocaleText.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Every number in the "C" forms, whatever the process locale.
using lumivex::text::format_c;

// Builds the diagnostic text of a box and its children from fields that are already filled,
// without touching the file. GetTreeText puts a box's own text before that of its children, and
// GetChildrenText calls it for each child one level deeper, so parents come before what they hold.
// GetText writes the common header line, to which a box class adds through HeaderItems, and sets
// the result of FieldLine on a line below. An empty FieldLine leaves that line out, which several
// table boxes use when they have no entries.
unsigned Low(std::uint64_t v) { return unsigned(v & 0xFFFFFFFFu); }

// 16.16 and 8.8 values as the files' own tools show them: the fraction over
// 65535 and 255.
double Fixed16(std::uint32_t v) { return double(v & 0xFFFF) / 65535.0 + double(v >> 16); }
// 0x0180 gives 1 + 128/255, about 1.502, where a division by 256 would give 1.5; 0x01FF comes out
// as exactly 2.
double Fixed8(std::uint16_t v) { return double(v & 0xFF) / 255.0 + double(v >> 8); }

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, so an empty list gives an empty
        // string and nothing has to be trimmed.
        if (i) out += ", ";
        out += items[i];
    }
    return out;
}

// A run of "item, " pieces with the trailing commas and blanks cut.
std::string Trimmed(std::string run) {
    while (!run.empty() && (run.back() == ',' || run.back() == ' ')) run.pop_back();
    return run;
}

std::string MatrixText(const std::uint32_t m[9]) {
    std::string run;
    // All nine entries are shown as 16.16, so 0x00010000 reads 1.000000 and 0x40000000 reads
    // 16384.000000.
    for (int i = 0; i < 9; ++i) run += format_c("%f, ", Fixed16(m[i]));
    return "Matrix : [" + Trimmed(run) + "]";
}

std::string LocalTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // A negative time or one the calendar cannot express gives "(unknown)". localtime_r fills the
    // local tm rather than a shared one, and the result follows the time zone of the process.
    if (t < 0 || !localtime_r(&tt, &tm)) return "(unknown)";
    char buf[64];
    // strftime returns 0 when the text does not fit, and the buffer's contents are then not
    // defined.
    if (std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm) == 0) return "(unknown)";
    return buf;
}

std::string OrNone(const std::string& s) { return s.empty() ? "(none)" : s; }

std::string Quoted(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

// Bytes of the files' 8-bit texts: ASCII stays, any other byte is taken as
// Latin-1 and written as UTF-8.
std::string Text8(const char* p, std::size_t n) {
    std::string out;
    // Stops at n or at the first zero byte, whichever comes first, so a field without a terminator
    // can be passed with its length.
    for (std::size_t i = 0; i < n && p[i]; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9. The step through
            // unsigned char above keeps the shift from seeing a negative value.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Needs a terminated text, which the fields filled by BoxInput::Chars are.
std::string Text8(const char* p) { return Text8(p, std::char_traits<char>::length(p)); }

std::string AreaText(const CCR3IAD1Box::Area& a) {
    return format_c("[%u, %u] - [%u, %u]", a.left, a.top, a.right, a.bottom);
}

}  // namespace

std::string CCR3Box::GetIndent(int depth, bool continuation) {
    const std::string number = format_c("%d - ", depth);
    if (!continuation) return std::string(std::size_t(4 * depth), ' ') + number;
    // The extra 7 are the width of a bracketed four-letter type and a blank, so fields line up
    // under the text after it. At depth 2 the first line has 8 blanks and "2 - ", the second 8 + 4
    // + 7 = 19 blanks.
    return std::string(std::size_t(4 * depth) + number.size() + 7, ' ');
}

std::string CCR3Box::GetText(int depth) const {
    std::string line = GetIndent(depth, false);
    if (IsType("uuid")) {
        // The parts are printed without leading zeros, so a byte of 0x05 shows as 5 and the digits
        // cannot always be split back into bytes.
        line += format_c("[%s(%x %x %x %x%x%x%x%x%x%x%x)]", Text8(type, 4).c_str(), uuid.data1, uuid.data2, uuid.data3,
                         uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3], uuid.data4[4], uuid.data4[5],
                         uuid.data4[6], uuid.data4[7]);
    } else {
        line += format_c("[%s]", Text8(type, 4).c_str());
    }
    // The size is given in full in decimal, while both hex values show the low 32 bits: a start of
    // 0x100000010 reads 0x10.
    line +=
        format_c(" StartPos : 0x%X(Size : %llu(0x%X))", Low(start), static_cast<unsigned long long>(size), Low(size));
    line += HeaderItems();
    const std::string fields = FieldLine();
    // Boxes without field text end after the header line, with no blank line in its place.
    if (!fields.empty()) line += "\n" + GetIndent(depth, true) + fields;
    return line;
}

std::string CCR3Box::GetChildrenText(int depth) const {
    std::string out;
    // Each child ends its own text with a line break, so nothing is put between them.
    for (const auto& c : children) out += c->GetTreeText(depth + 1);
    return out;
}

std::string CCR3Box::GetTreeText(int depth) const { return GetText(depth) + "\n" + GetChildrenText(depth); }

std::string CCR3FullBox::HeaderItems() const {
    return format_c(", Version : %u(0x%02x), Flags : 0x%06x", Version(), Version(), Flags());
}

std::string CCR3Full2Box::HeaderItems() const {
    // Calls the base version by name so the entry count follows the version and flags on the same
    // line.
    return CCR3FullBox::HeaderItems() + format_c(", EntryCount : %u", entryCount);
}

std::string CCR3ftypBox::FieldLine() const {
    std::string brands;
    for (const auto& b : compatibleBrands) {
        if (!brands.empty()) brands += ' ';
        brands += Quoted(Text8(b.data()));
    }
    // A box without compatible brands says None, so the item is present in both cases.
    return Join({"MajorBrand : " + Quoted(Text8(majorBrand)), format_c("Version : %u(0x%x)", version, version),
                 "CompatibleBrands : " + (brands.empty() ? std::string("None") : brands)});
}

std::string CCR3CNCVBox::FieldLine() const { return "CompressorVersion : " + Quoted(Text8(compressorVersion)); }

std::string CCR3CCTPBox::FieldLine() const { return format_c("CCDTLineCount : %u", ccdtLineCount); }

std::string CCR3CCDTBox::FieldLine() const {
    // The whole 64-bit value is compared, so a number with higher bits set is Unknown even if its
    // low part is 0, 1 or 16.
    const char* kind = imageType == 0    ? "RAW(BIG)"
                       : imageType == 1  ? "RAW(SMALL)"
                       : imageType == 16 ? "JPEG"
                                         : "Unknown";
    return Join({format_c("ImageType : %s", kind), format_c("DualPixel : %s", dualPixel ? "Yes" : "No"),
                 format_c("TrakIndex : %u", trakIndex)});
}

std::string CCR3CTBOBox::FieldLine() const {
    std::vector<std::string> items{format_c("RecordCount : %u", recordCount)};
    // Records are numbered from 1 in table order; the index stored in the file is shown next to
    // that number and may differ from it.
    unsigned n = 1;
    for (const auto& r : table)
        items.push_back(format_c("Record%u[Index : %u, Offset : 0x%X, Size : %u(0x%X)]", n++, r.index, Low(r.offset),
                                 Low(r.size), Low(r.size)));
    return Join(items);
}

std::string CCR3CMTxBox::FieldLine() const {
    // The last character of the type picks the name; anything but 1, 2 or 3 is shown as GPS.
    const char* prefix = type[3] == '1' ? "0th" : type[3] == '2' ? "Exif" : type[3] == '3' ? "CanonMakernotes" : "GPS";
    // The length is the one Read limited to the bytes in the file, so it can be smaller than the
    // box size on the header line suggests.
    return format_c("%sIFDOffset : 0x%X(Size : %u(0x%X))", prefix, Low(payloadPosition), Low(payloadLength),
                    Low(payloadLength));
}

std::string CCR3THMBBox::FieldLine() const {
    return Join({format_c("Unknown1 : 0x%X", unknown1), format_c("Image : %ux%u", width, height),
                 format_c("ImageOffset : 0x%X(Size : %u(0x%X))", Low(imagePosition), jpegSize, jpegSize),
                 format_c("Unknown2 : 0x%X", unknown2)});
}

std::string CCR3xxhdBox::FieldLine() const {
    return Join(
        {"CreationTime : " + LocalTime(GetCreationTime()), "ModificationTime : " + LocalTime(GetModificationTime())});
}

std::string CCR3mvhdBox::FieldLine() const {
    // The qualified call gets the two times from the base class; an unqualified one would call
    // this method again without end.
    return Join({CCR3xxhdBox::FieldLine(), format_c("TimeScale : %u", timeScale),
                 format_c("Duration : %u", Low(duration)), format_c("PreferredRate : %f", Fixed16(preferredRate)),
                 format_c("PreferredVolume : %f", Fixed8(preferredVolume)), MatrixText(matrix),
                 format_c("PreviewTime : %u", previewTime), format_c("PreviewDuration : %u", previewDuration),
                 format_c("PosterTime : %u", posterTime), format_c("SelectionTime : %u", selectionTime),
                 format_c("SelectionDuration : %u", selectionDuration),
                 format_c("CurrentDuration : %u", currentDuration), format_c("NextTrackID : %u", nextTrackId)});
}

std::string CCR3tkhdBox::FieldLine() const {
    return Join({CCR3xxhdBox::FieldLine(), format_c("TrackID : %u", trackId), format_c("Duration : %u", Low(duration)),
                 format_c("Layer : %u", layer), format_c("AlternateGroup : %u", alternateGroup),
                 format_c("Volume : %f", Fixed8(volume)), MatrixText(matrix),
                 format_c("TrackWidth : %f", Fixed16(trackWidth)), format_c("TrackHeight : %f", Fixed16(trackHeight))});
}

std::string CCR3mdhdBox::FieldLine() const {
    return Join({CCR3xxhdBox::FieldLine(), format_c("TimeScale : %u", timeScale),
                 format_c("Duration : %u", Low(duration)), format_c("Language : %u", language),
                 format_c("Quality : %u", quality)});
}

std::string CCR3hdlrBox::FieldLine() const {
    // The name is raw bytes with no terminator of its own, so its length goes along; the text ends
    // early at a zero byte inside it.
    const std::string name = Text8(reinterpret_cast<const char*>(componentName.data()), componentName.size());
    return Join(
        {"ComponentType : " + OrNone(Text8(componentType)), "ComponentSubType : " + OrNone(Text8(componentSubType)),
         format_c("ComponentManufacturer : %u", componentManufacturer), format_c("ComponentFlags : %u", componentFlags),
         format_c("ComponentFlagsMask : %u", componentFlagsMask), "ComponentName : " + OrNone(name)});
}

std::string CCR3vmhdBox::FieldLine() const {
    std::string mode;
    switch (graphicsMode) {
        case 0: mode = "Copy"; break;
        case 0x20: mode = "Blend"; break;
        case 0x24: mode = "Transparent"; break;
        case 0x40: mode = "DitherCopy"; break;
        case 0x100: mode = "StraightAlpha"; break;
        case 0x101: mode = "PreMulWhiteAlpha"; break;
        case 0x102: mode = "PreMulBlackAlpha"; break;
        case 0x103: mode = "Composition(DitherCopy)"; break;
        case 0x104: mode = "StraightAlphaBlend"; break;
        // An unlisted mode keeps its number in the text, as in Unknown(0x200).
        default: mode = format_c("Unknown(0x%x)", graphicsMode);
    }
    return Join({"GraphicsMode : " + mode, format_c("OpColor : [R:%u G:%u B:%u]", opColor[0], opColor[1], opColor[2])});
}

std::string CCR3CRAWBox::FieldLine() const {
    std::string hex;
    // Two digits per byte with no separator, so the position of a digit pair gives the byte's
    // place in the field.
    for (auto b : unknown) hex += format_c("%02X", b);
    const char* kind = imageType == 0 ? "Jpeg" : imageType == 1 ? "Raw / cRaw" : "Unknown";
    return Join({"Unknown : " + hex, format_c("Width : %u", width), format_c("Height : %u", height),
                 format_c("XResolution : %f", Fixed16(xResolution)), format_c("YResolution : %f", Fixed16(yResolution)),
                 format_c("Unknown(ULONG) : 0x%08X", unknownLong), format_c("Unknown(USHORT) : 0x%04X", unknownShort1),
                 "CompressorName : " + OrNone(Text8(compressorName)), format_c("BitsDepth : %u", bitsDepth),
                 format_c("Unknown(USHORT) : 0x%04X", unknownShort2), format_c("Plane : %u", plane),
                 format_c("ImageType : %s", kind)});
}

std::string CCR3CMP1Box::FieldLine() const {
    // The fields are cut from the top bits down. 0x0E410300 gives 14 bits per sample, 4 planes,
    // layout 1, no extra bits and 3 wavelet levels, with both tile flags and the version 0.
    const unsigned p = packed;
    return Join({format_c("Unknown1 : 0x%X", unknown1), format_c("ImageHeaderSize : %u", imageHeaderSize),
                 format_c("Version : 0x%X", version), format_c("Unknown2 : 0x%X", unknown2),
                 format_c("Image : %ux%u", imageWidth, imageHeight), format_c("Tile : %ux%u", tileWidth, tileHeight),
                 format_c("BitsPerSample : %u", p >> 24), format_c("NumberOfPlanes : %u", (p >> 20) & 0xF),
                 format_c("CFALayout : %u", (p >> 16) & 0xF), format_c("ExtraBitsPerSample : %u", (p >> 12) & 0xF),
                 format_c("NumberOfWaveletLevels : %u", (p >> 8) & 0xF),
                 format_c("TileHorizontally : %u", (p >> 7) & 1), format_c("TileVertically : %u", (p >> 6) & 1),
                 format_c("CurrentVersion : %u", p & 0x3F), format_c("HeaderSizeOfmdatTrak : %u", headerSizeOfMdatTrak),
                 format_c("Unknown3 : 0x%X", unknown3),
                 format_c("Unknown4 : [0x%X, 0x%X, 0x%X, 0x%X]", unknown4[0], unknown4[1], unknown4[2], unknown4[3])});
}

std::string CCR3IAD1Box::FieldLine() const {
    std::uint32_t t[4];
    // The margins are worked out again from the areas for the text and not stored in the box.
    GetTrimLength(t);
    return Join({format_c("Sensor : %ux%u", sensorWidth, sensorHeight), format_c("Type : %u", imageTypeValue),
                 "CropArea : " + AreaText(cropArea), "BiasArea(Left) : " + AreaText(biasAreaLeft),
                 "BiasArea(Top) : " + AreaText(biasAreaTop), "ImageArea : " + AreaText(imageArea),
                 format_c("TrimLength : [%u, %u] - [%u, %u]", t[0], t[1], t[2], t[3])});
}

std::string CCR3sttsBox::FieldLine() const {
    // Without this return GetText would still omit the line, since the run stays empty; it spares
    // the formatting.
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (const auto& e : table) run += format_c("%d[Count:%u, Duration:%u], ", n++, e.count, e.duration);
    return Trimmed(run);
}

std::string CCR3stscBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (const auto& e : table)
        run += format_c("%d[FirstChunk:%u, SamplesPerChunk:%u, SampleDescriptionID:%u], ", n++, e.firstChunk,
                        e.samplesPerChunk, e.sampleDescriptionId);
    return Trimmed(run);
}

std::string CCR3stszBox::FieldLine() const {
    // Here the return is needed: the label and brackets below would make the text non-empty and
    // print a line for an empty table.
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    // Every entry is written out, so a track of 100,000 samples gives one line with 100,000 items.
    for (auto e : table) run += format_c("%d:%u, ", n++, e);
    return "SampleSize : [" + Trimmed(run) + "]";
}

std::string CCR3co64Box::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    // Offsets past 4 GiB lose their high part here: 0x100000010 is printed as 0x10. The table
    // keeps the full value.
    for (auto e : table) run += format_c("%d:0x%X, ", n++, Low(e));
    return "ChunkOffset : [" + Trimmed(run) + "]";
}

std::string CCR3CTMDBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    for (const auto& r : table) {
        // Types 7 to 9 share one name, which is why the number is printed beside it: a record of
        // type 8 with 64 bytes reads Exif(0x8):64.
        const char* name = r.type == 1                    ? "TimeStamp"
                           : r.type == 4                  ? "FocalLength"
                           : r.type == 5                  ? "Exposure"
                           : (r.type >= 7 && r.type <= 9) ? "Exif"
                                                          : "Unknown";
        run += format_c("%s(0x%X):%u, ", name, r.type, r.size);
    }
    return "CTMDRecord(Type:Size) : [" + Trimmed(run) + "]";
}

std::string CCR3PRVWBox::FieldLine() const {
    // The offset is the position Read noted after the size field, so it points at the JPEG data
    // and not at the box.
    return Join({format_c("JpegImageSize : %ux%u", width, height),
                 format_c("Offset:0x%X, Size:%u", Low(imagePosition), jpegSize)});
}
