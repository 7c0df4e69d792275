// The diagnostic text of the CR3 boxes.
#include "qorcrw/CR3Box.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// printf into a string; these forms have no locale-dependent part but %f,
// which the C locale the readers run in fixes.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    char buf[512];
    const int n = std::vsnprintf(buf, sizeof buf, fmt, a);
    va_end(a);
    if (n < 0) return {};
    if (std::size_t(n) < sizeof buf) return std::string(buf, std::size_t(n));
    std::string out(std::size_t(n) + 1, '\0');
    va_start(a, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, a);
    va_end(a);
    out.resize(std::size_t(n));
    return out;
}

unsigned Low(std::uint64_t v) { return unsigned(v & 0xFFFFFFFFu); }

// 16.16 and 8.8 values as the files' own tools show them: the fraction over
// 65535 and 255.
double Fixed16(std::uint32_t v) { return double(v & 0xFFFF) / 65535.0 + double(v >> 16); }
double Fixed8(std::uint16_t v) { return double(v & 0xFF) / 255.0 + double(v >> 8); }

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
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
    for (int i = 0; i < 9; ++i) run += Format("%f, ", Fixed16(m[i]));
    return "Matrix : [" + Trimmed(run) + "]";
}

std::string LocalTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (t < 0 || !localtime_r(&tt, &tm)) return "(unknown)";
    char buf[64];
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
    for (std::size_t i = 0; i < n && p[i]; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Text8(const char* p) { return Text8(p, std::char_traits<char>::length(p)); }

std::string AreaText(const CCR3IAD1Box::Area& a) {
    return Format("[%u, %u] - [%u, %u]", a.left, a.top, a.right, a.bottom);
}

}  // namespace

std::string CCR3Box::GetIndent(int depth, bool continuation) {
    const std::string number = Format("%d - ", depth);
    if (!continuation) return std::string(std::size_t(4 * depth), ' ') + number;
    return std::string(std::size_t(4 * depth) + number.size() + 7, ' ');
}

std::string CCR3Box::GetText(int depth) const {
    std::string line = GetIndent(depth, false);
    if (IsType("uuid")) {
        line += Format("[%s(%x %x %x %x%x%x%x%x%x%x%x)]", Text8(type, 4).c_str(), uuid.data1, uuid.data2, uuid.data3,
                       uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3], uuid.data4[4], uuid.data4[5],
                       uuid.data4[6], uuid.data4[7]);
    } else {
        line += Format("[%s]", Text8(type, 4).c_str());
    }
    line += Format(" StartPos : 0x%X(Size : %llu(0x%X))", Low(start), static_cast<unsigned long long>(size), Low(size));
    line += HeaderItems();
    const std::string fields = FieldLine();
    if (!fields.empty()) line += "\n" + GetIndent(depth, true) + fields;
    return line;
}

std::string CCR3Box::GetChildrenText(int depth) const {
    std::string out;
    for (const auto& c : children) out += c->GetTreeText(depth + 1);
    return out;
}

std::string CCR3Box::GetTreeText(int depth) const { return GetText(depth) + "\n" + GetChildrenText(depth); }

std::string CCR3FullBox::HeaderItems() const {
    return Format(", Version : %u(0x%02x), Flags : 0x%06x", Version(), Version(), Flags());
}

std::string CCR3Full2Box::HeaderItems() const {
    return CCR3FullBox::HeaderItems() + Format(", EntryCount : %u", entryCount);
}

std::string CCR3ftypBox::FieldLine() const {
    std::string brands;
    for (const auto& b : compatibleBrands) {
        if (!brands.empty()) brands += ' ';
        brands += Quoted(Text8(b.data()));
    }
    return Join({"MajorBrand : " + Quoted(Text8(majorBrand)), Format("Version : %u(0x%x)", version, version),
                 "CompatibleBrands : " + (brands.empty() ? std::string("None") : brands)});
}

std::string CCR3CNCVBox::FieldLine() const { return "CompressorVersion : " + Quoted(Text8(compressorVersion)); }

std::string CCR3CCTPBox::FieldLine() const { return Format("CCDTLineCount : %u", ccdtLineCount); }

std::string CCR3CCDTBox::FieldLine() const {
    const char* kind = imageType == 0    ? "RAW(BIG)"
                       : imageType == 1  ? "RAW(SMALL)"
                       : imageType == 16 ? "JPEG"
                                         : "Unknown";
    return Join({Format("ImageType : %s", kind), Format("DualPixel : %s", dualPixel ? "Yes" : "No"),
                 Format("TrakIndex : %u", trakIndex)});
}

std::string CCR3CTBOBox::FieldLine() const {
    std::vector<std::string> items{Format("RecordCount : %u", recordCount)};
    unsigned n = 1;
    for (const auto& r : table)
        items.push_back(Format("Record%u[Index : %u, Offset : 0x%X, Size : %u(0x%X)]", n++, r.index, Low(r.offset),
                               Low(r.size), Low(r.size)));
    return Join(items);
}

std::string CCR3CMTxBox::FieldLine() const {
    const char* prefix = type[3] == '1' ? "0th" : type[3] == '2' ? "Exif" : type[3] == '3' ? "CanonMakernotes" : "GPS";
    return Format("%sIFDOffset : 0x%X(Size : %u(0x%X))", prefix, Low(payloadPosition), Low(payloadLength),
                  Low(payloadLength));
}

std::string CCR3THMBBox::FieldLine() const {
    return Join({Format("Unknown1 : 0x%X", unknown1), Format("Image : %ux%u", width, height),
                 Format("ImageOffset : 0x%X(Size : %u(0x%X))", Low(imagePosition), jpegSize, jpegSize),
                 Format("Unknown2 : 0x%X", unknown2)});
}

std::string CCR3xxhdBox::FieldLine() const {
    return Join(
        {"CreationTime : " + LocalTime(GetCreationTime()), "ModificationTime : " + LocalTime(GetModificationTime())});
}

std::string CCR3mvhdBox::FieldLine() const {
    return Join({CCR3xxhdBox::FieldLine(), Format("TimeScale : %u", timeScale), Format("Duration : %u", Low(duration)),
                 Format("PreferredRate : %f", Fixed16(preferredRate)),
                 Format("PreferredVolume : %f", Fixed8(preferredVolume)), MatrixText(matrix),
                 Format("PreviewTime : %u", previewTime), Format("PreviewDuration : %u", previewDuration),
                 Format("PosterTime : %u", posterTime), Format("SelectionTime : %u", selectionTime),
                 Format("SelectionDuration : %u", selectionDuration), Format("CurrentDuration : %u", currentDuration),
                 Format("NextTrackID : %u", nextTrackId)});
}

std::string CCR3tkhdBox::FieldLine() const {
    return Join({CCR3xxhdBox::FieldLine(), Format("TrackID : %u", trackId), Format("Duration : %u", Low(duration)),
                 Format("Layer : %u", layer), Format("AlternateGroup : %u", alternateGroup),
                 Format("Volume : %f", Fixed8(volume)), MatrixText(matrix),
                 Format("TrackWidth : %f", Fixed16(trackWidth)), Format("TrackHeight : %f", Fixed16(trackHeight))});
}

std::string CCR3mdhdBox::FieldLine() const {
    return Join({CCR3xxhdBox::FieldLine(), Format("TimeScale : %u", timeScale), Format("Duration : %u", Low(duration)),
                 Format("Language : %u", language), Format("Quality : %u", quality)});
}

std::string CCR3hdlrBox::FieldLine() const {
    const std::string name = Text8(reinterpret_cast<const char*>(componentName.data()), componentName.size());
    return Join(
        {"ComponentType : " + OrNone(Text8(componentType)), "ComponentSubType : " + OrNone(Text8(componentSubType)),
         Format("ComponentManufacturer : %u", componentManufacturer), Format("ComponentFlags : %u", componentFlags),
         Format("ComponentFlagsMask : %u", componentFlagsMask), "ComponentName : " + OrNone(name)});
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
        default: mode = Format("Unknown(0x%x)", graphicsMode);
    }
    return Join({"GraphicsMode : " + mode, Format("OpColor : [R:%u G:%u B:%u]", opColor[0], opColor[1], opColor[2])});
}

std::string CCR3CRAWBox::FieldLine() const {
    std::string hex;
    for (auto b : unknown) hex += Format("%02X", b);
    const char* kind = imageType == 0 ? "Jpeg" : imageType == 1 ? "Raw / cRaw" : "Unknown";
    return Join({"Unknown : " + hex, Format("Width : %u", width), Format("Height : %u", height),
                 Format("XResolution : %f", Fixed16(xResolution)), Format("YResolution : %f", Fixed16(yResolution)),
                 Format("Unknown(ULONG) : 0x%08X", unknownLong), Format("Unknown(USHORT) : 0x%04X", unknownShort1),
                 "CompressorName : " + OrNone(Text8(compressorName)), Format("BitsDepth : %u", bitsDepth),
                 Format("Unknown(USHORT) : 0x%04X", unknownShort2), Format("Plane : %u", plane),
                 Format("ImageType : %s", kind)});
}

std::string CCR3CMP1Box::FieldLine() const {
    const unsigned p = packed;
    return Join({Format("Unknown1 : 0x%X", unknown1), Format("ImageHeaderSize : %u", imageHeaderSize),
                 Format("Version : 0x%X", version), Format("Unknown2 : 0x%X", unknown2),
                 Format("Image : %ux%u", imageWidth, imageHeight), Format("Tile : %ux%u", tileWidth, tileHeight),
                 Format("BitsPerSample : %u", p >> 24), Format("NumberOfPlanes : %u", (p >> 20) & 0xF),
                 Format("CFALayout : %u", (p >> 16) & 0xF), Format("ExtraBitsPerSample : %u", (p >> 12) & 0xF),
                 Format("NumberOfWaveletLevels : %u", (p >> 8) & 0xF), Format("TileHorizontally : %u", (p >> 7) & 1),
                 Format("TileVertically : %u", (p >> 6) & 1), Format("CurrentVersion : %u", p & 0x3F),
                 Format("HeaderSizeOfmdatTrak : %u", headerSizeOfMdatTrak), Format("Unknown3 : 0x%X", unknown3),
                 Format("Unknown4 : [0x%X, 0x%X, 0x%X, 0x%X]", unknown4[0], unknown4[1], unknown4[2], unknown4[3])});
}

std::string CCR3IAD1Box::FieldLine() const {
    std::uint32_t t[4];
    GetTrimLength(t);
    return Join({Format("Sensor : %ux%u", sensorWidth, sensorHeight), Format("Type : %u", imageTypeValue),
                 "CropArea : " + AreaText(cropArea), "BiasArea(Left) : " + AreaText(biasAreaLeft),
                 "BiasArea(Top) : " + AreaText(biasAreaTop), "ImageArea : " + AreaText(imageArea),
                 Format("TrimLength : [%u, %u] - [%u, %u]", t[0], t[1], t[2], t[3])});
}

std::string CCR3sttsBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (const auto& e : table) run += Format("%d[Count:%u, Duration:%u], ", n++, e.count, e.duration);
    return Trimmed(run);
}

std::string CCR3stscBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (const auto& e : table)
        run += Format("%d[FirstChunk:%u, SamplesPerChunk:%u, SampleDescriptionID:%u], ", n++, e.firstChunk,
                      e.samplesPerChunk, e.sampleDescriptionId);
    return Trimmed(run);
}

std::string CCR3stszBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (auto e : table) run += Format("%d:%u, ", n++, e);
    return "SampleSize : [" + Trimmed(run) + "]";
}

std::string CCR3co64Box::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    int n = 1;
    for (auto e : table) run += Format("%d:0x%X, ", n++, Low(e));
    return "ChunkOffset : [" + Trimmed(run) + "]";
}

std::string CCR3CTMDBox::FieldLine() const {
    if (table.empty()) return {};
    std::string run;
    for (const auto& r : table) {
        const char* name = r.type == 1                    ? "TimeStamp"
                           : r.type == 4                  ? "FocalLength"
                           : r.type == 5                  ? "Exposure"
                           : (r.type >= 7 && r.type <= 9) ? "Exif"
                                                          : "Unknown";
        run += Format("%s(0x%X):%u, ", name, r.type, r.size);
    }
    return "CTMDRecord(Type:Size) : [" + Trimmed(run) + "]";
}

std::string CCR3PRVWBox::FieldLine() const {
    return Join(
        {Format("JpegImageSize : %ux%u", width, height), Format("Offset:0x%X, Size:%u", Low(imagePosition), jpegSize)});
}
