// The ARW file walk: the IFD chain scan, the version from the maker note,
// the model table with its margins, and the two header readers.
#include "qorarw/Arw.h"

#include "qorraw/TiffStructureReader.h"
#include "qorreg/Registry.h"

#include "platform/RandomAccessFile.h"

#include <algorithm>
#include <cstring>

namespace lumivex::arw {
namespace {

// Recognises a Sony raw file and reads its header values into an ArwContext. CheckARW comes first:
// it resets the context, matches make and model, and sets the version and margins. ReadARWHeader
// then uses that version to choose between the block walk of ReadARWHeader100 and the directory
// walk of ReadARWHeader301, which also decrypts the white balance. Both find their start through
// GetTagValue, which decodes what GetTagInfo copied from the file. Each method opens the path
// itself, so the context is the only state passed from one call to the next.
struct ByteOrder {
    bool big = false;
    std::uint16_t U16(const std::uint8_t* p) const noexcept {
        return big ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint32_t U32(const std::uint8_t* p) const noexcept {
        return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                   : std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                         (std::uint32_t(p[3]) << 24);
    }
};

// Reads exactly `n` bytes at `offset`; false on a short read.
bool ReadExact(const RandomAccessFile& file, std::uint64_t offset, void* out, std::size_t n) {
    // Zeroed first, so that after a short read the caller's buffer holds no stale bytes.
    std::memset(out, 0, n);
    return file.ReadAt(offset, out, n) == n;
}

// Decides from the first two bytes alone; nullopt means they are neither "MM" nor "II", or could
// not be read.
std::optional<ByteOrder> HeaderOrder(const RandomAccessFile& file) {
    std::uint8_t head[2] = {};
    if (!ReadExact(file, 0, head, 2)) return std::nullopt;
    if (head[0] == 'M' && head[1] == 'M') return ByteOrder{true};
    if (head[0] == 'I' && head[1] == 'I') return ByteOrder{false};
    return std::nullopt;
}

// Cuts at the first NUL before stripping blanks and tabs, so padding behind the terminator cannot
// spoil the exact comparisons in CheckARW. "SONY \0x" gives "SONY"; a text of blanks alone gives
// an empty string.
std::string Trim(std::string s) {
    const auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The first entry wins when a tag is repeated. The result points into `dir`, so the directory must
// outlive it; callers keep the chain in a local variable for that reason.
const lumivex::raw::TiffEntry* Find(const lumivex::raw::TiffStructureReader::Directory& dir, std::uint16_t tag) {
    for (const auto& e : dir)
        if (e.tag == tag) return &e;
    return nullptr;
}

// One known camera. The margins go into the context unchanged, and `code` becomes CheckARW's
// result, so it must not be 0, which means "not readable".
struct ModelRow {
    const char* model;
    int version;  // 0 keeps the detected one
    int right;
    int bottom;
    int code;
};

// Names are compared whole, so "ILCE-7" does not catch "ILCE-7M2" and the order of rows is free.
constexpr ModelRow kModels[] = {
    {"DSLR-A100", 100, 0, 0, 1},    {"DSLR-A700", 200, 0, 0, 2},   {"DSLR-A200", 200, 0, 0, 3},
    {"DSLR-A350", 200, 0, 0, 4},    {"DSLR-A300", 200, 0, 0, 5},   {"DSLR-A900", 200, 0, 0, 6},
    {"DSLR-A230", 200, 0, 0, 7},    {"DSLR-A330", 200, 0, 0, 8},   {"DSLR-A380", 200, 0, 0, 9},
    {"DSLR-A550", 301, 0, 0, 10},   {"SLT-A33", 301, 0, 0, 11},    {"SLT-A55V", 301, 0, 0, 12},
    {"SLT-A77V", 301, 24, 0, 13},   {"SLT-A65V", 301, 24, 0, 14},  {"SLT-A57", 301, 8, 0, 15},
    {"SLT-A37", 301, 8, 0, 16},     {"SLT-A99V", 301, 16, 0, 17},  {"SLT-A58", 301, 32, 0, 18},
    {"ILCE-7", 301, 24, 0, 19},     {"ILCE-7R", 301, 20, 0, 20},   {"ILCE-5000", 301, 30, 0, 21},
    {"ILCE-6000", 301, 24, 0, 22},  {"ILCE-7S", 301, 30, 0, 23},   {"ILCA-77M2", 301, 24, 0, 24},
    {"ILCE-7M2", 301, 24, 0, 25},   {"ILCE-5100", 301, 24, 0, 32}, {"ILCE-7RM2", 301, 30, 0, 33},
    {"ILCE-7SM2", 301, 30, 0, 25},  {"ILCE-6300", 301, 24, 0, 35}, {"ILCE-6500", 301, 24, 0, 36},
    {"ILCA-99M2", 301, 32, 0, 37},  {"ILCE-9", 301, 0, 0, 38},     {"ILCE-7RM3", 301, 18, 0, 39},
    {"ILCE-7M3", 301, 0, 0, 40},    {"ILCE-6400", 301, 24, 0, 41}, {"ILCE-7RM4", 301, 0, 0, 48},
    {"ILCE-6100", 301, 24, 0, 49},  {"ILCE-6600", 301, 24, 0, 50}, {"ILCE-9M2", 301, 0, 0, 51},
    {"ILCE-7SM3", 301, 24, 0, 52},  {"ILCE-7C", 301, 2, 0, 53},    {"ILCE-1", 301, 8, 0, 54},
    {"ILCE-7RM3A", 301, 18, 0, 55}, {"ILCE-7RM4A", 301, 0, 0, 56}, {"ILCE-7M4", 0, 0, 0, 57},
    {"ILCE-7RM5", 0, 0, 0, 58},     {"NEX-3", 301, 0, 0, 256},     {"NEX-5", 301, 0, 0, 257},
    {"NEX-C3", 301, 0, 0, 258},     {"NEX-5N", 301, 8, 0, 259},    {"NEX-7", 301, 22, 0, 260},
    {"NEX-F3", 301, 8, 0, 261},     {"NEX-5R", 301, 8, 0, 262},    {"NEX-6", 301, 8, 0, 263},
    {"NEX-3N", 301, 8, 0, 264},     {"NEX-5T", 301, 8, 0, 265},    {"ILCE-QX1", 301, 32, 0, 512},
};

// The lossless rows: margins and the lossless-safe flag of the three
// cameras whose lossless files crop differently.
struct LosslessRow {
    const char* model;
    int right;
    int bottom;
    bool safe;
};
// Searched only once kModels has matched the same name, so a model listed here needs a row there
// too. The values replace that row's margins: a lossless ILCE-1 file gets 44 and 360 instead of 8
// and 0.
constexpr LosslessRow kLossless[] = {
    {"ILCE-1", 44, 360, true},
    {"ILCE-7M4", 128, 432, false},
    {"ILCE-7RM5", 128, 280, false},
};

// Settings path for models that kModels lacks; the model name is the value's name below it.
constexpr const char* kSection = "Dialog\\LoadArw";

}  // namespace

// Returns 0 with the tag's bytes, 3 if the file does not open, and 17 for anything else. The
// reader supplies the parsed entries, while `ifd` follows the same chain in the file, because some
// tags need the position of the entry itself.
int CArw::GetTagInfo(const std::filesystem::path& path, int tag, std::vector<std::uint8_t>& data, long& count) {
    data.clear();
    count = 0;
    RandomAccessFile file;
    if (!file.Open(path)) return 3;
    const auto order = HeaderOrder(file);
    if (!order) return 17;
    const std::uint64_t size = file.Size();
    // The chain is walked and checked as the open path walks it (no offset
    // twice, a bounded number of bounded directories), so a hostile chain
    // costs a few reads and gives no tag, as it gives no file there.
    auto reader = lumivex::raw::TiffStructureReader::Open(path);
    // Offsets below are counted from the start of the file, so a TIFF header that lies further in
    // is refused.
    if (!reader || reader->directories.empty() || reader->HeaderOffset() != 0) return 17;
    std::uint8_t b4[4];
    if (!ReadExact(file, 4, b4, 4)) return 17;
    // File offset of the directory the loop is looking at. It has to move in step with
    // reader->directories, or `at` would point into the wrong directory.
    std::uint32_t ifd = order->U32(b4);
    for (const auto& dir : reader->directories) {
        for (std::size_t i = 0; i < dir.size(); ++i) {
            const lumivex::raw::TiffEntry& e = dir[i];
            if (e.tag != tag) continue;
            // A directory is a two-byte count followed by entries of 12 bytes. With ifd = 8, entry
            // 3 starts at 8 + 2 + 36 = 46 and its value field, eight bytes on, at 54.
            const std::uint64_t at = std::uint64_t(ifd) + 2 + 12 * std::uint64_t(i);
            // The first entry with the tag settles the answer: if it is malformed, later
            // directories are not tried.
            if (e.type == 0 || e.count == 0) return 17;
            const std::uint32_t n = e.count;
            // Make and Model: the value is the file offset of the text.
            if (tag == 271 || tag == 272) {
                const std::uint32_t offset = e.value;
                // Each number is checked on its own, which keeps the allocation within the file's
                // size. A text that starts inside but runs past the end keeps zeros in its tail.
                if (offset > size || n > size) return 17;
                data.assign(n, 0);
                (void)file.ReadAt(offset, data.data(), n);
                count = long(n);
                return 0;
            }
            // For these tags the copy starts at the entry's value field and stays in the file's
            // byte order; GetTagValue does the decoding.
            if (tag == 330 || tag == 513 || tag == 514 || tag == 50740) {
                // Only the value field is ever used; the rest of a longer
                // array is read as far as the file reaches.
                const std::uint64_t bytes = std::min<std::uint64_t>(4ull * n, size);
                // At least four bytes, so that GetTagValue has a full value to decode. A count of
                // 1 gives 4 bytes, a count of 3 gives 12, and a huge count is held to the file's
                // size.
                data.assign(std::size_t(std::max<std::uint64_t>(bytes, 4)), 0);
                (void)file.ReadAt(at + 8, data.data(), data.size());
                count = long(n);
                return 0;
            }
            return 17;
        }
        // The offset of the next directory follows the last entry: with ifd = 8 and 10 entries it
        // is at 8 + 2 + 120 = 130.
        std::uint8_t nb[4];
        if (!ReadExact(file, std::uint64_t(ifd) + 2 + 12 * std::uint64_t(dir.size()), nb, 4)) return 17;
        ifd = order->U32(nb);
    }
    return 17;
}

// Opens the file a second time only to learn its byte order, since GetTagInfo hands back undecoded
// bytes. `value` is left alone on failure, so callers must look at the result first.
int CArw::GetTagValue(const std::filesystem::path& path, int tag, std::uint32_t& value) {
    std::vector<std::uint8_t> data;
    long count = 0;
    const int rc = GetTagInfo(path, tag, data, count);
    if (rc != 0) return rc;
    RandomAccessFile file;
    if (!file.Open(path)) return 3;
    const auto order = HeaderOrder(file);
    // Text tags can come back with fewer than four bytes, too few for U32.
    if (!order || data.size() < 4) return 17;
    value = order->U32(data.data());
    return 0;
}

// Only the first two bytes count: {3, 0} gives 200, {3, 1} gives 301, {2, 0} gives 200 and {5, 0,
// 1, 0} gives 400.
int CArw::VersionFromFileFormat(const std::array<std::uint8_t, 4>& b) noexcept {
    if (b[0] < 3) return 200;
    if (b[0] == 3) return b[1] == 0 ? 200 : 301;
    return 400;
}

// Follows the offsets from the first directory to the Exif directory (34665), from there to the
// maker note (37500), and looks in the note for tag 0xB000. A break anywhere on the way gives
// nullopt, which CheckARW turns into version 0.
std::optional<int> CArw::DetectARWVersion(const std::filesystem::path& path) {
    auto reader = lumivex::raw::TiffStructureReader::Open(path);
    if (!reader || reader->directories.empty()) return std::nullopt;
    const auto* exif = Find(reader->directories[0], 34665);
    if (!exif || exif->type != 4 || exif->count != 1) return std::nullopt;
    const auto exifChain = reader->ReadDirectoryChain(exif->value);
    if (!exifChain || exifChain->empty()) return std::nullopt;
    const auto* note = Find((*exifChain)[0], 37500);
    if (!note) return std::nullopt;
    const auto noteChain = reader->ReadDirectoryChain(note->value);
    if (!noteChain || noteChain->empty()) return std::nullopt;
    const auto* format = Find((*noteChain)[0], 0xB000);
    if (!format || format->type != 1 || format->count != 4) return std::nullopt;
    const auto bytes = reader->ReadValueBytes(format->value, 4);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return VersionFromFileFormat({(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]});
}

// Returns 0 for a file it does not accept, the row's code for a listed model, and 65535 for an
// unlisted one whose version could be detected. `make` and `model` may be null; `make` can already
// be filled when the result is 0, as it is written before the model is looked up.
int CArw::CheckARW(const std::filesystem::path& path, ArwContext& ctx, std::string* make, std::string* model) {
    ctx = ArwContext{};
    auto reader = lumivex::raw::TiffStructureReader::Open(path);
    if (!reader || reader->directories.empty()) return 0;
    const auto& ifd0 = reader->directories[0];
    const auto text = [&](std::uint16_t tag) -> std::optional<std::string> {
        const auto* e = Find(ifd0, tag);
        // Up to four bytes fit into the entry itself, and then the value is no offset. "SONY" with
        // its terminator has five and passes.
        if (!e || e->count < 5) return std::nullopt;
        auto t = reader->ReadValueText(e->value, e->count);
        if (!t) return std::nullopt;
        return Trim(*t);
    };
    const auto makeText = text(271);
    if (!makeText || *makeText != "SONY") return 0;
    if (make) *make = *makeText;
    const auto modelText = text(272);
    if (!modelText) return 0;
    if (model) *model = *modelText;

    bool lossless = false;
    // With a count of 1 the value is the sub-directory's offset; with more it would be the offset
    // of a list.
    if (const auto* sub = Find(ifd0, 330); sub && sub->count == 1) {
        const auto chain = reader->ReadDirectoryChain(sub->value);
        if (chain && !chain->empty())
            if (const auto* kind = Find((*chain)[0], 0x7000); kind && kind->count == 1 && kind->value == 4)
                lossless = true;
    }
    // Has to come before the table search, because a row with version 0 relies on the detected
    // number already being in place.
    ctx.version = DetectARWVersion(path).value_or(0);

    for (const auto& row : kModels) {
        if (*modelText != row.model) continue;
        // A listed model is accepted even if the version stays 0; ReadARWHeader then finds nothing
        // for it.
        if (row.version != 0) ctx.version = row.version;
        ctx.rightMargin = row.right;
        ctx.bottomMargin = row.bottom;
        if (lossless)
            for (const auto& l : kLossless)
                if (*modelText == l.model) {
                    ctx.rightMargin = l.right;
                    ctx.bottomMargin = l.bottom;
                    ctx.losslessSafe = l.safe;
                }
        return row.code;
    }
    // Without a row or a detected version there is no way to choose a header reader.
    if (ctx.version == 0) return 0;
    // Lossless files have their own margin settings: the right margin comes from
    // "...\RAWMarginRight\Lossless" and the plain value is not used as a fallback.
    const std::string suffix = lossless ? "\\Lossless" : "";
    int right = 0;
    int bottom = 0;
    (void)lumivex::CRegistry::Read(std::string(kSection) + "\\RAWMarginRight" + suffix, *modelText, 0, &right,
                                   lumivex::CRegistry::TYPE_INT);
    (void)lumivex::CRegistry::Read(std::string(kSection) + "\\RAWMarginBottom" + suffix, *modelText, 0, &bottom,
                                   lumivex::CRegistry::TYPE_INT);
    ctx.rightMargin = right;
    ctx.bottomMargin = bottom;
    if (lossless) {
        int safe = 0;
        (void)lumivex::CRegistry::Read(std::string(kSection) + "\\RawSafeLossless", *modelText, 0, &safe,
                                       lumivex::CRegistry::TYPE_BOOL);
        ctx.losslessSafe = safe != 0;
    }
    return 65535;
}

// The model code doubles as the yes; the context is thrown away, so ReadARWHeader needs a CheckARW
// call of its own.
int CArw::IsReadable(const std::filesystem::path& path) {
    ArwContext ctx;
    return CheckARW(path, ctx);
}

// `which` selects the part: 0 the raw description, 1 the white balance, 2 the RIF bytes. It
// returns 1 when found and 0 otherwise. ctx.version must already be set, and 0 falls through to
// "not found".
int CArw::ReadARWHeader(const std::filesystem::path& path, int which, ArwContext& ctx) {
    if (ctx.version == 301 || ctx.version == 400) {
        const int rc = ReadARWHeader301(path, which, ctx);
        // -1 says that the private data begins with a block header, so the block walk takes over.
        // As the version is not 200 there, that walk starts right at the offset of tag 50740.
        return rc == -1 ? ReadARWHeader100(path, which, ctx) : rc;
    }
    if (ctx.version == 100 || ctx.version == 200) return ReadARWHeader100(path, which, ctx);
    return 0;
}

// Walks a chain of named blocks, each with a four-byte name, a four-byte length and a body. For
// version 100 tag 50740 leads straight to the chain; for version 200 it leads to a directory whose
// entry 0x7250 holds the chain's offset.
int CArw::ReadARWHeader100(const std::filesystem::path& path, int which, ArwContext& ctx) {
    std::uint32_t offset = 0;
    if (GetTagValue(path, 50740, offset) != 0) return 0;
    RandomAccessFile file;
    if (!file.Open(path)) return 0;
    const std::uint64_t size = file.Size();
    if (offset >= size) return 0;
    std::uint64_t start = offset;
    if (ctx.version == 200) {
        // The SR2 private directory is little-endian whatever the file's order.
        const ByteOrder le{false};
        std::uint8_t b2[2];
        if (!ReadExact(file, offset, b2, 2)) return 0;
        const std::uint16_t n = le.U16(b2);
        bool found = false;
        for (std::uint16_t i = 0; i < n && !found; ++i) {
            std::uint8_t e[12];
            if (!ReadExact(file, std::uint64_t(offset) + 2 + 12ull * i, e, 12)) return 0;
            if (le.U16(e) != 0x7250) continue;
            if (le.U16(e + 2) != 3) return 0;
            start = le.U32(e + 8);
            found = true;
        }
        // The offset was just read from the file and has not been checked yet, unlike `offset`
        // above.
        if (!found || start >= size) return 0;
    }
    std::uint8_t head[8];
    if (!ReadExact(file, start, head, 8)) return 0;
    if (head[0] != 0 || head[1] != 'M' || head[2] != 'R') return 0;
    // The last letter of "\0MRM" or "\0MRI" gives the byte order of all the blocks, whatever the
    // TIFF header says.
    if (head[3] != 'M' && head[3] != 'I') return 0;
    const ByteOrder order{head[3] == 'M'};
    // Length of all blocks together, without these eight bytes.
    const std::uint32_t total = order.U32(head + 4);
    if (total == 0) return 0;
    // The index is the value of `which`. Names start with a NUL, so they are compared with memcmp
    // over four bytes and not as strings.
    static constexpr char kNames[3][4] = {{0, 'P', 'R', 'D'}, {0, 'W', 'B', 'G'}, {0, 'R', 'I', 'F'}};
    if (which < 0 || which > 2) return 0;
    std::uint64_t at = start + 8;
    std::uint64_t counted = 0;
    for (;;) {
        std::uint8_t bh[8];
        if (!ReadExact(file, at, bh, 8)) return 0;
        int name = -1;
        for (int k = 0; k < 3; ++k)
            if (std::memcmp(bh, kNames[k], 4) == 0) name = k;
        // "\0TTW" may be stepped over but cannot be asked for. An unknown name ends the walk,
        // since the next position would rest on a length that means nothing.
        if (name < 0 && std::memcmp(bh, "\0TTW", 4) != 0) return 0;
        const std::uint32_t length = order.U32(bh + 4);
        if (name == which) {
            // Zero-filled and limited to 64 bytes, so fields beyond a short block read as 0: a PRD
            // of 8 bytes gives the version text and zero sizes.
            std::uint8_t body[64] = {};
            (void)file.ReadAt(at + 8, body, std::min<std::uint32_t>(length, sizeof body));
            if (which == 0) {
                ctx.prdLength = length;
                std::memcpy(ctx.versionText.data(), body, 8);
                ctx.sensorHeight = order.U16(body + 8);
                ctx.sensorWidth = order.U16(body + 10);
                ctx.imageHeight = order.U16(body + 12);
                ctx.imageWidth = order.U16(body + 14);
                ctx.dataSize = body[16];
                ctx.bitsPerSample = body[17];
                ctx.storageMethod = body[18];
                ctx.pattern = order.U32(body + 20);
            } else if (which == 1) {
                ctx.wbgLength = length;
                for (int k = 0; k < 4; ++k) ctx.wbScales[k] = body[k];
                // Four scale bytes come first, then signed 16-bit levels, so level 3 lies at 4 + 6
                // = 10.
                for (int k = 0; k < 4; ++k) ctx.wbLevels[k] = std::int16_t(order.U16(body + 4 + 2 * k));
            } else {
                std::memcpy(ctx.rif.data(), body, ctx.rif.size());
            }
            return 1;
        }
        // 64-bit sums, so a length near 4 GiB cannot wrap round. Each turn advances by at least
        // eight bytes, which ends the loop at `total` or at the end of the file, even for blocks
        // of length 0.
        counted += 8ull + length;
        if (counted >= total) return 0;
        at += 8ull + length;
        if (at >= size) return 0;
    }
}

// Part 0 comes from the sub-directory of tag 330, in the file's byte order. Part 1 comes from the
// encrypted directory that the private data (50740) points to, which is little-endian. Besides 1
// and 0 it can return -1, which ReadARWHeader handles.
int CArw::ReadARWHeader301(const std::filesystem::path& path, int which, ArwContext& ctx) {
    if (which != 0 && which != 1) return 0;
    std::uint32_t offset = 0;
    if (GetTagValue(path, which == 0 ? 330 : 50740, offset) != 0) return 0;
    RandomAccessFile file;
    if (!file.Open(path)) return 0;
    const std::uint64_t size = file.Size();
    if (offset >= size) return 0;
    const auto fileOrder = HeaderOrder(file);
    if (!fileOrder) return 0;
    if (which == 0) {
        const ByteOrder& order = *fileOrder;
        std::uint8_t b2[2];
        if (!ReadExact(file, offset, b2, 2)) return 0;
        const std::uint16_t n = order.U16(b2);
        // No PRD block is read on this path, so the length is a constant, set even if a tag turns
        // out to be missing.
        ctx.prdLength = 28;
        bool w = false, h = false, b = false;
        for (std::uint16_t i = 0; i < n; ++i) {
            std::uint8_t e[12];
            // A directory cut short is no failure by itself: the tags met before the cut may
            // suffice.
            if (!ReadExact(file, std::uint64_t(offset) + 2 + 12ull * i, e, 12)) break;
            const std::uint16_t tag = order.U16(e), type = order.U16(e + 2);
            const std::uint32_t count = order.U32(e + 4);
            // A 16-bit value fills the first two bytes of the field. Big-endian 64 is stored as 00
            // 40 00 00, which U32 would read as 4194304.
            const std::uint32_t value = type == 3 ? order.U16(e + 8) : order.U32(e + 8);
            if (count != 1) continue;
            if (tag == 256 && (type == 3 || type == 4)) {
                ctx.sensorWidth = std::uint16_t(value);
                w = true;
            } else if (tag == 257 && (type == 3 || type == 4)) {
                ctx.sensorHeight = std::uint16_t(value);
                h = true;
            } else if (tag == 258 && type == 3) {
                ctx.bitsPerSample = std::uint8_t(value);
                b = true;
            }
        }
        return w && h && b ? 1 : 0;
    }
    std::uint8_t head[3];
    if (!ReadExact(file, offset, head, 3)) return 0;
    if (head[0] == 0 && head[1] == 'M' && head[2] == 'R') return -1;
    const ByteOrder le{false};
    const std::uint16_t n = le.U16(head);
    // Optionals keep a stored 0 apart from a missing entry; a key of 0 is accepted, a length of 0
    // is not.
    std::optional<std::uint32_t> subOffset, subLength, key;
    for (std::uint16_t i = 0; i < n; ++i) {
        std::uint8_t e[12];
        if (!ReadExact(file, std::uint64_t(offset) + 2 + 12ull * i, e, 12)) return 0;
        const std::uint16_t tag = le.U16(e), type = le.U16(e + 2);
        const std::uint32_t count = le.U32(e + 4);
        if (tag == 0x7200 && type == 4 && count == 1) subOffset = le.U32(e + 8);
        if (tag == 0x7201 && type == 4 && count == 1) subLength = le.U32(e + 8);
        if (tag == 0x7221 && type == 7 && count == 4) key = le.U32(e + 8);
        if (subOffset && subLength && key) break;
    }
    if (!subOffset || !subLength || !key || *subLength == 0) return 0;
    // Summed in 64 bits so that it cannot wrap; it also limits the allocation below to the size of
    // the file.
    if (std::uint64_t(*subOffset) + *subLength > size) return 0;
    // Rounded up to whole words: 10 bytes need 3. Only the 10 / 4 = 2 full words are decrypted,
    // and the last two bytes stay as read.
    std::vector<std::uint32_t> words((*subLength + 3) / 4, 0);
    if (file.ReadAt(*subOffset, words.data(), *subLength) != *subLength) return 0;
    ConvSonyCrypt(words.data(), *subLength / 4, *key);
    const auto* block = reinterpret_cast<const std::uint8_t*>(words.data());
    const std::uint32_t length = *subLength;
    if (length < 2) return 0;
    const std::uint16_t entries = le.U16(block);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t at = 2 + 12ull * i;
        // The entry count comes from the decrypted data, and a wrong key makes it arbitrary, so
        // each entry is checked against the block's length.
        if (at + 12 > length) return 0;
        const std::uint8_t* e = block + at;
        if (le.U16(e) != 0x7313 || le.U16(e + 2) != 8 || le.U32(e + 4) != 4) continue;
        // Four 16-bit levels do not fit into the entry, so this is an offset, counted from the
        // start of the file. With the block at 1000, a value of 1050 means byte 50 of `block`.
        const std::uint32_t value = le.U32(e + 8);
        if (value < *subOffset) return 0;
        const std::uint64_t pos = std::uint64_t(value) - *subOffset;
        if (pos + 8 > length) return 0;
        for (int k = 0; k < 4; ++k) {
            ctx.wbLevels[k] = std::int16_t(le.U16(block + pos + 2 * k));
            // This directory gives levels only, so all four scales are set to the same code.
            ctx.wbScales[k] = 4;
        }
        ctx.wbgLength = 16;
        return 1;
    }
    return 0;
}

// XORs a keystream over the words in place. The stream depends on the key alone and starts anew
// with each call, so a second call with the same key restores the data, and a block cannot be
// decrypted in several pieces.
void CArw::ConvSonyCrypt(std::uint32_t* data, std::uint32_t count, std::uint32_t key) {
    std::uint32_t pad[128];
    // The four seed words are successive steps of a generator that wraps at 32 bits; the wrap is
    // part of the result.
    for (int p = 0; p < 4; ++p) pad[p] = key = key * 48828125u + 1u;
    pad[3] = (pad[3] << 1) | ((pad[0] ^ pad[2]) >> 31);
    // Each word is a pair XORed and shifted left by one, with the top bit of the neighbouring pair
    // moved in below. The fill ends at 126 because the main loop writes slot 127 itself.
    for (int p = 4; p < 127; ++p) pad[p] = ((pad[p - 4] ^ pad[p - 2]) << 1) | ((pad[p - 3] ^ pad[p - 1]) >> 31);
    // The keystream is XORed onto big-endian words as they stand in memory.
    for (int p = 0; p < 127; ++p) {
        const std::uint32_t v = pad[p];
        const std::uint8_t be[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                                    std::uint8_t(v)};
        std::memcpy(&pad[p], be, 4);
    }
    // The pad is a ring of 128 words. The first turn has p = 128 and stores pad[0] ^ pad[64] in
    // slot 127, the second stores pad[1] ^ pad[65] in slot 0, so a slot is overwritten only after
    // it has been used.
    std::uint32_t p = 127;
    while (count--) {
        ++p;
        *data++ ^= pad[(p - 1) & 127] = pad[p & 127] ^ pad[(p + 64) & 127];
    }
}

}  // namespace lumivex::arw
