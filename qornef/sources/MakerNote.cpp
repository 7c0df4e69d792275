// The camera settings of the Nikon maker note as the metadata items of the
// header cards. The note keeps most settings as the camera's upper-case
// words ("FINE", "AUTO", "AF-S"); each item's enumeration numbers them, and
// a word the enumeration has no number for gives no item (no card), except
// for the white balance, whose unknown words read "Unknown" as its unknown
// numbers do.
#include "MakerNote.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace lumivex::nef {

namespace {

// Nikon tags of the note.
enum : std::uint16_t {
    // These are the keys looked up in the note's directory. Most match the low 16 bits of an item
    // id, so 0x0004 answers item 0x80004.
    kQuality = 0x0004,
    kWhiteBalance = 0x0005,
    kSharpness = 0x0006,
    kFocusMode = 0x0007,
    kFlashSetting = 0x0008,
    kFlashType = 0x0009,
    kWhiteBalanceFineTune = 0x000B,
    kProgramShift = 0x000D,
    kExposureDifference = 0x000E,
    kImageAdjustment = 0x0080,
    kToneComp = 0x0081,
    kAuxiliaryLens = 0x0082,
    kLensType = 0x0083,
    kLens = 0x0084,
    // One entry serves two items, 0x8008A and 0x8008B, which take its first and second byte.
    kAfInfo = 0x0088,
    kColorHue = 0x008D,
    // Has no item of its own; it refines the quality item of a raw file.
    kNefCompression = 0x0093,
    kSaturation = 0x0094,
    kDateStampMode = 0x009D,
};

// No setting of the note is longer; a longer entry is no setting.
constexpr std::uint32_t kMaxValueBytes = 256;

using Words = std::initializer_list<std::pair<const char*, int>>;

// The tables are compared with the result of Word, so their words must be upper case and without
// outer spaces, or they can never match. The numbers are the values handed out as the item.
const Words kQualities = {{"BASIC", 0}, {"NORMAL", 1}, {"FINE", 2}, {"HI", 17}, {"RAW", 32}};
// The same word can mean different things by setting: "FINE" is 3 here but 2 among the qualities,
// so each lookup must use its own table. The numbered presets step by 16 from 7, which puts
// PRESET4 at 7 + 4 * 16 = 71.
const Words kBalances = {
    {"AUTO", 0},     {"INCANDESCENT", 1}, {"FLUORESCENT", 2}, {"SUNNY", 3},      {"DIRECT SUNLIGHT", 3},
    {"FINE", 3},     {"FLASH", 4},        {"SPEEDLIGHT", 4},  {"SHADE", 5},      {"CLOUDY", 6},
    {"OVERCAST", 6}, {"PRESET", 7},       {"PRESET0", 7},     {"PRESET1", 23},   {"PRESET2", 39},
    {"PRESET3", 55}, {"PRESET4", 71},     {"KELVIN", 8},      {"COLOR TEMP", 8}, {"CUSTOM", 9},
    {"AUTO2", 10},   {"UNDERWATER", 11},  {"AUTO1", 12},      {"AUTO0", 13},     {"NATURAL AUTO", 14}};
const Words kSharpnesses = {{"NONE", 0},     {"LOW", 1},         {"NORMAL", 2},     {"HIGH", 3},
                            {"MED.L", 4},    {"MED.LOW", 4},     {"MEDIUM LOW", 4}, {"MED.H", 5},
                            {"MED.HIGH", 5}, {"MEDIUM HIGH", 5}, {"AUTO", 9}};
const Words kFocusModes = {{"MANUAL", 0}, {"AF-S", 16}, {"AF-C", 17}, {"AF-A", 18}};
const Words kFlashSettings = {{"NORMAL", 0},    {"FRONT", 0},    {"SLOW", 1},          {"REAR", 2},
                              {"REAR SLOW", 3}, {"RED-EYE", 16}, {"RED-EYE SLOW", 17}, {"OFF", 32}};
const Words kFlashTypes = {
    {"NEW_TTL", 3},     {"BUILT-IN,TTL", 5},         {"BUILT-IN,M", 6},         {"OPTIONAL,TTL", 7},
    {"OPTIONAL,AA", 8}, {"OPTIONAL,A", 9},           {"OPTIONAL,M", 10},        {"BUILT-IN,RPT", 15},
    {"COMDR.", 16},     {"BUILT-IN,TTL&COMDR.", 17}, {"BUILT-IN,M&COMDR.", 18}, {"OPTIONAL,RPT", 19},
    {"NONE", 25}};
const Words kAdjustments = {{"NORMAL", 1},    {"AUTO", 2},          {"BRIGHT+", 257},   {"BRIGHTNESS+", 257},
                            {"BRIGHT-", 258}, {"BRIGHTNESS-", 258}, {"CONTRAST+", 260}, {"CONTRAST-", 264},
                            {"B & W", 266},   {"B&W", 266},         {"SEPIA", 268}};
const Words kTones = {{"NORMAL", 0}, {"LOW", 1},     {"HIGH", 2},  {"B&W", 3},      {"AUTO", 4},
                      {"MED.L", 5},  {"MED.LOW", 5}, {"MED.H", 6}, {"MED.HIGH", 6}, {"CS", 17}};
const Words kAuxiliaryLenses = {{"OFF", 0},
                                {"NONE", 0},
                                {"ON", 1},
                                {"FISHEYE 1", 4097},
                                {"FISHEYE 2", 4098},
                                {"WIDE ADAPTER", 8193},
                                {"TELEPHOTO 1", 12289},
                                {"TELEPHOTO 2", 12290},
                                {"SLIDE ADAPTER", 16385}};
const Words kColourModes = {{"MODE1", 1},  {"MODE1A", 1}, {"MODE2", 2}, {"MODE3", 3},
                            {"MODE3A", 3}, {"MODE4", 4},  {"MODE5", 5}};

// Brings a stored text into the form of the tables: it is cut at the first zero byte, stripped of
// outer spaces and put in upper case. "Rear slow   " becomes "REAR SLOW", with the inner space
// kept. A text of spaces alone gives an empty string.
std::string Word(const std::string& text) {
    std::string s = text.substr(0, text.find('\0'));
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // The cast matters for bytes from 0x80 up, as toupper is undefined for negative values other
    // than EOF.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Needs a match of the whole word, so "AUTO3" is not taken for "AUTO". An empty word finds
// nothing, as no table holds one.
std::optional<int> Number(const Words& words, const std::string& text) {
    const std::string w = Word(text);
    for (const auto& [word, n] : words)
        if (w == word) return n;
    return std::nullopt;
}

NikonItemValue IntegerItem(std::int64_t n) {
    NikonItemValue v;
    v.integer = true;
    v.number = n;
    return v;
}

// Bytes per value of a TIFF field type. Zero marks an unknown type, which fails the size test in
// Bytes and falls through to no value in Integer.
int ValueSize(std::uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7: return 1;
        case 3:
        case 8: return 2;
        case 4:
        case 9:
        case 11: return 4;
        case 5:
        case 10:
        case 12: return 8;
        default: return 0;
    }
}

// The signed product a·b/c of a setting kept as three signed bytes (the
// program shift and the exposure difference).
double Scaled(const std::vector<std::uint8_t>& b) {
    // The caller must supply at least three bytes. The bytes 0xFE, 1, 6 give -2 * 1 / 6, about
    // -0.33, and a zero divisor gives 0 instead of a division by zero.
    const int c = b[2];
    return c == 0 ? 0.0 : double(std::int8_t(b[0])) * double(b[1]) / double(c);
}

}  // namespace

// Gives the note's first directory together with a reader set up for its offsets, or nullopt when
// the note has no form known here. A note with the "Nikon" signature has its own byte order and
// offset base, while one without it is read as a plain directory of the file.
std::optional<NikonMakerNote> NikonMakerNote::Read(const std::filesystem::path& path, TiffTagReader& file,
                                                   const TiffTagReader::Entry& note) {
    // The 18 bytes are the 10 of the signature part and the 8 of the TIFF header behind it, which
    // the tests below index without further checks.
    if (note.count < 18) return std::nullopt;
    const auto head = file.ReadBytes(note.value, 18);
    if (!head) return std::nullopt;
    const std::uint8_t* h = head->data();
    // The note gets a reader of its own, because base and byte order are changed below and the
    // caller goes on using the first reader for the file's directories.
    auto reader = TiffTagReader::Open(path, 42);
    if (!reader) return std::nullopt;
    std::uint32_t first = 0;
    if (std::memcmp(h, "Nikon\0", 6) == 0) {
        if (h[6] != 2) return std::nullopt;
        const std::uint8_t* t = h + 10;
        const bool big = t[0] == 'M' && t[1] == 'M';
        // The mark must be "MM" for big-endian or "II" for little-endian; anything else is no TIFF
        // header.
        if (!big && !(t[0] == 'I' && t[1] == 'I')) return std::nullopt;
        const auto u16 = [&](const std::uint8_t* p) { return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]; };
        // The number 42 confirms the header, and as it is read in the order just found, a wrong
        // order mark fails here too.
        if (u16(t + 2) != 42) return std::nullopt;
        first = big ? (std::uint32_t(t[4]) << 24) | (std::uint32_t(t[5]) << 16) | (std::uint32_t(t[6]) << 8) | t[7]
                    : (std::uint32_t(t[7]) << 24) | (std::uint32_t(t[6]) << 16) | (std::uint32_t(t[5]) << 8) | t[4];
        // Offsets inside such a note count from its embedded header, 10 bytes into the note. With
        // a file base of 0 and a note at 1000 the base becomes 1010, and a directory offset of 8
        // points to byte 1018.
        reader->baseOffset = file.baseOffset + std::uint64_t(note.value) + 10;
        reader->bigEndian = big;
        // Bytes need swapping just when the note's order differs from the machine's. Both this and
        // bigEndian have to follow the note, whatever the order of the file around it.
        reader->swapBytes = big != (std::endian::native == std::endian::big);
    } else {
        // Without the signature the directory starts at the note itself, and the reader keeps the
        // base and byte order it was opened with.
        first = note.value;
    }
    // The settings are the first directory's.
    const auto chain = reader->ReadIfdChain(first);
    if (!chain || chain->empty()) return std::nullopt;
    NikonMakerNote out;
    // Of entries with the same tag the first is kept.
    for (const Entry& e : chain->front()) out.entries_.emplace(e.tag, e);
    // The entries hold offsets that make sense with this reader alone, so the two are kept
    // together.
    out.reader_ = std::move(reader);
    return out;
}

const NikonMakerNote::Entry* NikonMakerNote::Find(std::uint16_t tag) const {
    const auto it = entries_.find(tag);
    return it == entries_.end() ? nullptr : &it->second;
}

// Serves the one-byte types. On success the result is meant to cover at_least bytes, so callers
// may index below that number; a shorter entry or one over the limit gives nullopt before any
// read.
std::optional<std::vector<std::uint8_t>> NikonMakerNote::Bytes(std::uint16_t tag, std::uint32_t at_least) {
    const Entry* e = Find(tag);
    if (!e || ValueSize(e->type) != 1 || e->count < at_least || e->count > kMaxValueBytes) return std::nullopt;
    return reader_->ReadBytes(e->value, e->count);
}

// Just entries of the ASCII type count as text. Padding and terminating zeros stay in the string,
// and Word removes them later.
std::optional<std::string> NikonMakerNote::Text(std::uint16_t tag) {
    const Entry* e = Find(tag);
    if (!e || e->type != 2) return std::nullopt;
    const auto b = Bytes(tag, 1);
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}

// Gives the first value of an entry of any integer type, with its sign. Texts, undefined bytes,
// rationals and unknown types give nullopt.
std::optional<std::int64_t> NikonMakerNote::Integer(std::uint16_t tag) {
    const Entry* e = Find(tag);
    if (!e || e->count < 1) return std::nullopt;
    // The first value. Values that fit four bytes sit in the entry; more of
    // them are stored elsewhere and the entry holds their offset.
    const int size = ValueSize(e->type);
    // The product is taken in 64 bits, as a damaged count near 2^32 times two would wrap in 32
    // bits and could pass for a value inside the entry.
    const std::uint64_t bytes = std::uint64_t(e->count) * std::uint64_t(size);
    // Three shorts take 6 bytes and are read from their offset; two take 4 and are handled by the
    // second switch.
    if ((size == 1 || size == 2) && bytes > 4) {
        // The first of them, read with what follows up to eight bytes (the
        // front reads four or fewer from the entry itself).
        const auto b = reader_->ReadBytes(e->value, std::uint32_t(std::min<std::uint64_t>(bytes, 8)));
        if (!b || b->size() < std::size_t(size)) return std::nullopt;
        // The bytes come in stored order, so a short is put together by the note's byte order,
        // which can differ from the file's.
        const std::uint32_t first = size == 1            ? (*b)[0]
                                    : reader_->bigEndian ? ((*b)[0] << 8) | (*b)[1]
                                                         : ((*b)[1] << 8) | (*b)[0];
        switch (e->type) {
            case 1: return std::int64_t(first);
            case 6: return std::int64_t(std::int8_t(first));
            case 3: return std::int64_t(first);
            case 8: return std::int64_t(std::int16_t(first));
            default: return std::nullopt;
        }
    }
    switch (e->type) {
        case 1: return std::int64_t(e->value & 0xFF);
        // The low byte is taken as signed, so 0xFD becomes -3; type 8 does the same with 16 bits.
        case 6: return std::int64_t(std::int8_t(e->value & 0xFF));
        case 3: return std::int64_t(e->value & 0xFFFF);
        case 8: return std::int64_t(std::int16_t(e->value & 0xFFFF));
        // Two or more four-byte values do not fit the entry, whose field would then be an offset
        // and not a number, so a count of 1 is required.
        case 4: return e->count == 1 ? std::optional<std::int64_t>(e->value) : std::nullopt;
        case 9: return e->count == 1 ? std::optional<std::int64_t>(std::int32_t(e->value)) : std::nullopt;
        default: return std::nullopt;
    }
}

// Reads n rationals as reals, or nothing if the entry has fewer. The result has exactly n
// elements, so the caller may index them without a check.
std::optional<std::vector<double>> NikonMakerNote::Rationals(std::uint16_t tag, std::uint32_t n) {
    const Entry* e = Find(tag);
    if (!e || (e->type != 5 && e->type != 10) || e->count < n || n * 8 > kMaxValueBytes) return std::nullopt;
    const auto b = reader_->ReadBytes(e->value, 8 * n);
    if (!b) return std::nullopt;
    // Uses the byte order of the note's reader, since the raw bytes have not been swapped.
    const auto u32 = [&](const std::uint8_t* p) {
        return reader_->bigEndian
                   ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    };
    std::vector<double> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t a = u32(b->data() + 8 * i), c = u32(b->data() + 8 * i + 4);
        const double num = e->type == 10 ? double(std::int32_t(a)) : double(a);
        const double den = e->type == 10 ? double(std::int32_t(c)) : double(c);
        // A zero denominator gives 0.0 and keeps its place, so the values after it do not move.
        out.push_back(den == 0 ? 0.0 : num / den);
    }
    return out;
}

// Turns an item id into a value through the helpers above. Depending on the item the answer is in
// the number, the reals or the bytes of the result; a missing or unfit entry gives nullopt.
std::optional<NikonItemValue> NikonMakerNote::Item(std::uint32_t id) {
    // A missing entry and a word outside the table end alike, with no item.
    const auto word = [&](std::uint16_t tag, const Words& words) -> std::optional<NikonItemValue> {
        const auto t = Text(tag);
        if (!t) return std::nullopt;
        const auto n = Number(words, *t);
        if (!n) return std::nullopt;
        return IntegerItem(*n);
    };
    const auto integer = [&](std::uint16_t tag) -> std::optional<NikonItemValue> {
        const auto n = Integer(tag);
        if (!n) return std::nullopt;
        return IntegerItem(*n);
    };
    switch (id) {
        case 0x80004: {
            auto v = word(kQuality, kQualities);
            // A compressed raw file says so in its compression entry (1
            // lossy, 3 lossless, 4 lossy of the second kind; 2 is none).
            if (v && v->number == 32) {
                // "RAW" reads as 32, and with compression 3 it becomes 39. With compression 2, or
                // without the entry, it stays 32.
                const auto c = Integer(kNefCompression);
                if (c && (*c == 1 || *c == 3 || *c == 4)) v->number = 39;
            }
            return v;
        }
        case 0x80005: {
            const auto t = Text(kWhiteBalance);
            // An empty or blank setting gives no item. This is tested apart from the lookup, which
            // would otherwise turn it into the -1 of an unknown word.
            if (!t || Word(*t).empty()) return std::nullopt;
            return IntegerItem(Number(kBalances, *t).value_or(-1));
        }
        case 0x80006: return word(kSharpness, kSharpnesses);
        case 0x80007: return word(kFocusMode, kFocusModes);
        case 0x80008: return word(kFlashSetting, kFlashSettings);
        case 0x80009: return word(kFlashType, kFlashTypes);
        case 0x8000B: return integer(kWhiteBalanceFineTune);
        case 0x8000D: {
            // Scaled reads three bytes, so at least three are asked for here and for the exposure
            // difference.
            const auto b = Bytes(kProgramShift, 3);
            if (!b) return std::nullopt;
            NikonItemValue v;
            // The item is a flag: a shift in either direction gives 1, and a zero result gives 0.
            v.bytes.push_back(Scaled(*b) != 0.0 ? 1 : 0);
            return v;
        }
        case 0x8000E: {
            const auto b = Bytes(kExposureDifference, 3);
            if (!b) return std::nullopt;
            NikonItemValue v;
            v.values.push_back(Scaled(*b));
            return v;
        }
        case 0x80080: return word(kImageAdjustment, kAdjustments);
        case 0x80081: return word(kToneComp, kTones);
        case 0x80082: return word(kAuxiliaryLens, kAuxiliaryLenses);
        case 0x80083: {
            // The note's lens bits: 1 manual focus, 2 D, 4 G, 8 VR. A lens
            // that reports them has a Nikon CPU; D and G lenses both pass
            // the distance, which is what the D-type flags tell.
            const auto bits = Integer(kLensType);
            // The setting is one byte of bits, so a value outside 0 to 255 is taken as no lens
            // information.
            if (!bits || *bits < 0 || *bits > 0xFF) return std::nullopt;
            // Mask 6 joins the D and G bits. Bits 14 give the bytes 1, 1, 1, while bits 1, a
            // manual lens, give 1, 0, 0.
            const std::uint8_t d = (*bits & 0x6) != 0 ? 1 : 0;
            NikonItemValue v;
            v.bytes = {1, d, d};
            return v;
        }
        case 0x80084: {
            // Shortest and longest focal length, then the widest aperture at
            // each; the item pairs each focal length with its aperture.
            const auto r = Rationals(kLens, 4);
            if (!r) return std::nullopt;
            NikonItemValue v;
            // Stored 18, 55, 3.5, 5.6 becomes 18, 3.5, 55, 5.6.
            v.values = {(*r)[0], (*r)[2], (*r)[1], (*r)[3]};
            return v;
        }
        case 0x8008A:
        case 0x8008B: {
            // The focus information: the area mode, then the chosen point.
            const auto b = Bytes(kAfInfo, 2);
            if (!b) return std::nullopt;
            return IntegerItem((*b)[id == 0x8008A ? 0 : 1]);
        }
        case 0x8008D: return word(kColorHue, kColourModes);
        case 0x80094: return integer(kSaturation);
        case 0x8009D: return integer(kDateStampMode);
        // The caller passes on a whole range of ids, and those without a case here end as no item.
        default: return std::nullopt;
    }
}

}  // namespace lumivex::nef
