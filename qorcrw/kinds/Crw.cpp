// Canon raw kinds and the reader's texts.
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// Sorts a file into one of the Canon raw kinds by its content and builds the texts shown for it.
// GetCanonRAWType compares signatures in the first 16 bytes and, when none fits, lets CheckTiffRaw
// follow the TIFF directories down to a maker note entry that points at a JPEG. The overloads
// taking a path open the file and pass it to those taking an open file. LoadText puts a kind's
// name into a text, and ProcDark uses it for the progress caption before handing the work to the
// shared raw code.
CCrw::~CCrw() = default;

void CCrw::UpdateRegistry(int save, tagImgRawToRgb_InterfaceDevParam* settings) {
    lumivex::raw::UpdateRegistry({kSection, false}, save, settings);
}

void CCrw::ProcDark(CImage* image, CImage* dark, int clamp, const std::string& kind,
                    lumivex::msg::WindowHandle progress, const char*) {
    lumivex::raw::DarkOptions o;
    o.clamp = clamp;
    o.caption = LoadText(TEXT_DARK_SUBTRACTING, kind);
    o.progress = progress;
    lumivex::raw::ProcDark(image, dark, o);
}

// An unknown id gives an empty string. TEXT_DARK_SIZE returns at once because its text has no
// place for the kind.
std::string CCrw::LoadText(int id, const std::string& kind) {
    const char* pattern = nullptr;
    switch (id) {
        case TEXT_FORMAT: pattern = "Canon %s"; break;
        case TEXT_READING: pattern = "Canon %s 読み込み中..."; break;
        case TEXT_DEVELOPING: pattern = "Canon %s 現像中..."; break;
        case TEXT_VIEW_FORMAT: pattern = "Canon %s ビューイメージ(JPG)"; break;
        case TEXT_DARK_SIZE:
            return "指定したダークファイルの画像サイズがアクティブ画像と異なります。ダーク補正を行わずにファイルを開き"
                   "ます。";
        case TEXT_DARK_SUBTRACTING: pattern = "Canon %s ダーク補正中..."; break;
        default: return {};
    }
    std::string out(pattern);
    // Each pattern that gets here must contain "%s": without it find gives npos and replace throws
    // std::out_of_range. TEXT_FORMAT with "CR2" becomes "Canon CR2". The kind is inserted as plain
    // text, so a percent sign in it has no effect.
    out.replace(out.find("%s"), 2, kind);
    return out;
}

// Gives the last three characters of the extension in upper case: "a.cr2" gives "CR2" and "a.tiff"
// gives "IFF". With no extension, or one of a single letter, the end of the whole file name is
// used, so "a.x" gives "A.X".
std::string CCrw::GetCrwExtension(const std::filesystem::path& path) {
    const std::string ext = path.filename().extension().string();
    std::string tail = ext.size() > 3 ? ext.substr(ext.size() - 3) : ext;
    // An extension of one or two letters keeps its dot among the three.
    if (ext.size() < 3) {
        const std::string name = path.filename().string();
        tail = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    }
    for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
    return tail;
}

namespace {

struct Order {
    bool big;
    std::uint16_t U16(const std::uint8_t* p) const {
        return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(const std::uint8_t* p) const {
        // The bytes are widened before the shift, since a byte of 0x80 or more shifted left by 24
        // would not fit a signed int.
        return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

// Reads exactly `n` bytes at `at`.
bool ReadExact(const lumivex::RandomAccessFile& f, std::uint64_t at, void* to, std::size_t n) {
    return f.ReadAt(at, to, n) == n;
}

// Returns 1 only if the whole chain holds: TIFF header, model name, Exif directory, maker note,
// and an entry whose offset leads to a JPEG start marker. A failed read or an offset past the end
// gives 0. Offsets are kept in 64 bits so that sums of two 32-bit values from the file can't wrap
// around.
int CheckTiffRawAt(const lumivex::RandomAccessFile& f) {
    const std::uint64_t length = f.Size();
    std::uint8_t head[8];
    if (!ReadExact(f, 0, head, 8)) return 0;
    Order o{};
    if (head[0] == 'I' && head[1] == 'I')
        o.big = false;
    else if (head[0] == 'M' && head[1] == 'M')
        o.big = true;
    else
        return 0;
    if (o.U16(head + 2) != 42) return 0;
    const std::uint64_t ifd0 = o.U32(head + 4);
    if (ifd0 > length) return 0;
    std::uint8_t n2[2];
    if (!ReadExact(f, ifd0, n2, 2)) return 0;
    const unsigned n = o.U16(n2);
    std::uint64_t modelLength = 0, modelOffset = 0, exifOffset = 0;
    for (unsigned i = 0; i < n; ++i) {
        std::uint8_t e[12];
        // A TIFF directory is a 2-byte count followed by 12-byte entries, so entry 3 of a
        // directory at 8 starts at 8 + 2 + 36 = 46. Within an entry the tag is at 0, the count at
        // 4 and the value or offset at 8.
        if (!ReadExact(f, ifd0 + 2 + 12ull * i, e, 12)) return 0;
        const auto tag = o.U16(e);
        if (tag == 0x0110) {
            modelLength = o.U32(e + 4);
            modelOffset = o.U32(e + 8);
        } else if (tag == 0x8769) {
            exifOffset = o.U32(e + 8);
        }
    }
    if (modelLength == 0 || modelOffset == 0) return 0;
    // Must come before the string is created: it keeps a length taken from the file from asking
    // for more memory than the file has bytes.
    if (modelOffset + modelLength > length || exifOffset > length) return 0;
    std::string model(static_cast<std::size_t>(modelLength), '\0');
    if (!ReadExact(f, modelOffset, model.data(), model.size())) return 0;
    // Lower case makes the search below independent of how the camera writes its name.
    for (char& c : model) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (model.find("eos-1d") == std::string::npos) return 0;  // "eos-1ds" contains it
    if (!ReadExact(f, exifOffset, n2, 2)) return 0;
    const unsigned ne = o.U16(n2);
    if (exifOffset + 2 + 12ull * ne > length) return 0;
    std::uint64_t noteLength = 0, noteOffset = 0;
    for (unsigned i = 0; i < ne; ++i) {
        std::uint8_t e[12];
        if (!ReadExact(f, exifOffset + 2 + 12ull * i, e, 12)) return 0;
        if (o.U16(e) == 0x927C) {
            noteLength = o.U32(e + 4);
            noteOffset = o.U32(e + 8);
            break;
        }
    }
    if (noteLength == 0 || noteOffset == 0 || noteOffset + noteLength > length) return 0;
    if (!ReadExact(f, noteOffset, n2, 2)) return 0;
    const unsigned nm = o.U16(n2);
    // The note's stated length must cover 12 bytes per entry: 30 entries need at least 360.
    if (noteLength < 12ull * nm) return 0;
    for (unsigned i = 0; i < nm; ++i) {
        std::uint8_t e[12];
        if (!ReadExact(f, noteOffset + 2 + 12ull * i, e, 12)) return 0;
        if (o.U16(e) != 0x0081) continue;
        const std::uint64_t at = o.U32(e + 8);
        if (at > length) return 0;
        std::uint8_t soi[2];
        if (!ReadExact(f, at, soi, 2)) return 0;
        // The first entry with this tag decides the result; later ones are not looked at.
        return soi[0] == 0xFF && soi[1] == 0xD8 ? 1 : 0;
    }
    return 0;
}

}  // namespace

int CCrw::CheckTiffRaw(lumivex::RandomAccessFile& file) {
    // Every read is at an offset: the file's position stays as it was.
    return file.IsOpen() ? CheckTiffRawAt(file) : 0;
}

int CCrw::CheckTiffRaw(const std::filesystem::path& path) {
    if (path.empty()) return 0;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return 0;
    return CheckTiffRaw(file);
}

int CCrw::GetCanonRAWType(lumivex::RandomAccessFile& file) {
    if (!file.IsOpen()) return KIND_NONE;
    // Zeroed because the result of the read is ignored: in a short or unreadable file the bytes
    // not filled stay zero and match no signature.
    std::uint8_t b[16] = {};
    (void)file.ReadAt(0, b, sizeof b);
    if (std::memcmp(b + 4, "ftyp", 4) == 0 && std::memcmp(b + 8, "crx ", 4) == 0) return KIND_CR3;
    if (b[8] == 'C' && b[9] == 'R' && b[10] == 2) return KIND_CR2;
    if (std::memcmp(b + 6, "HEAPCCDR", 8) == 0) return KIND_CRW;
    // Comes last because it needs many reads, while the tests above need one. A CR2 also begins as
    // a TIFF, so its own mark has to be tested first.
    if (CheckTiffRaw(file)) return KIND_TIFF;
    return KIND_NONE;
}

int CCrw::GetCanonRAWType(const std::filesystem::path& path) {
    if (path.empty()) return KIND_NONE;
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) return KIND_NONE;
    return GetCanonRAWType(file);
}
