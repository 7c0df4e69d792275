// CSbig: the text header checked line by line, raw rows copied in bands
// straight into the plane, compressed rows decoded against their own length.
#include "qorsbg/Sbig.h"

#include "qorcim/FileReplace.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"

#include "platform/ImageBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Result codes of the class's methods; the system's cause of a failed write travels separately,
// through Write's `error`. FileReplace's status and Commit results are compared with kOk too, so
// it must stay equal to that class's success value.
constexpr int kOk = 0, kCannotOpen = 3, kWriteError = 5, kNoMemory = 6, kInvalid = 7;

// With both sides at most 65535, a product such as 2 * width * height stays near 8.6e9, far inside
// 64 bits. The writer keeps to the same limit, so the reader accepts the sizes it writes.
constexpr std::int64_t kMaxSide = 65535;
constexpr std::int64_t kSt4PixelBytes = std::int64_t{CSbig::kSt4Width} * CSbig::kSt4Height;
constexpr std::int64_t kSt4TrailerBytes = 192;
// An ST-4 file has no header: its pixels start at byte 0, one byte each, and the trailer follows
// them. ReadLayout compares the file's size with this sum exactly.
constexpr std::int64_t kSt4FileBytes = kSt4PixelBytes + kSt4TrailerBytes;
// As a signed byte this is -128, so that difference is given up to announce a pixel written in
// full. EncodeRow must therefore never emit -128 as a difference.
constexpr std::uint8_t kEscape = 0x80;
// FormatText appends this mark and GetSbigCompression searches for it. If the text changes, format
// texts made earlier no longer count as compressed.
constexpr const char* kCompressedMark = "(圧縮)";
// Bytes gathered before a write, and the most rows read at once.
constexpr std::int64_t kBandBytes = std::int64_t{1} << 20;
constexpr std::int64_t kRunBytes = std::int64_t{8} << 20;

// Owns a descriptor and closes it on whichever return path is taken. A negative value means there
// is nothing to close. Copies are forbidden because two owners would close the same number twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// pread may deliver less than was asked for, so the loop goes on until the range is full. End of
// file gives 0 and counts as failure, so true means that all the bytes arrived. The descriptor's
// own position plays no part, and reads may come in any order.
bool ReadAt(int fd, std::int64_t offset, void* out, std::int64_t bytes) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, static_cast<std::size_t>(bytes), offset);
        if (n <= 0) return false;
        p += n, offset += n, bytes -= n;
    }
    return true;
}

// Folds ASCII letters only, so comparisons do not change with the process locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Tries the word at each offset, so it is also found inside a longer word, and an empty word is
// found in any text.
bool ContainsText(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (SameText(text.substr(i, word.size()), word)) return true;
    return false;
}

// The result points into the caller's characters, which must outlive it. Only spaces and tabs go;
// line breaks stay.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole decimal number of the header, in the "C" form whatever the
// process locale, within [low, high].
bool ParseInt(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    text = Trim(text);
    std::int64_t v = 0;
    // from_chars stops at the first character that is no digit, so asking for `end` at the text's
    // end refuses "765.0" and "765 px". An empty value fails with an error code. `out` is written
    // only on success, so callers keep their default otherwise.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

struct Line {
    std::string key, value;  // key empty for a line without "="
    std::string text;        // the whole line
};

// What the file says, checked.
struct Layout {
    // Must be set before ReadHeaderLayout runs, which measures the frame against it.
    std::int64_t fileBytes = 0;
    bool st4 = false;
    bool compressed = false;
    std::string camera;  // bracket text of the cards
    std::int64_t width = 0, height = 0;
    std::vector<Line> lines;
    // -1 stands for a value the header lacks or gives out of range. SetLevels uses the pair only
    // when both are present.
    std::int64_t background = -1, range = -1;
};

// Walks the lines up to "End" and looks at nothing after it, so the padding may hold any bytes. On
// kInvalid the layout may be half filled and must not be used.
int ParseHeader(const std::uint8_t* bytes, std::int64_t size, Layout& l) {
    std::int64_t pos = 0;
    bool ended = false, first = true;
    bool haveWidth = false, haveHeight = false;
    while (pos < size) {
        const std::int64_t start = pos;
        while (pos < size && bytes[pos] != '\n') ++pos;
        // Every line ends in LF CR; the last one too.
        if (pos + 1 >= size || bytes[pos + 1] != '\r') return kInvalid;
        const std::string_view text(reinterpret_cast<const char*>(bytes + start),
                                    static_cast<std::size_t>(pos - start));
        pos += 2;
        const std::string_view line = Trim(text);
        // Tested before the first-line case: a header that opens with "End" leaves `first` set and
        // is refused after the loop.
        if (SameText(line, "End")) {
            ended = true;
            break;
        }
        Line entry;
        entry.text = std::string(line);
        if (first) {
            // "ST-7 Image", "ST-7 Compressed Image": the camera's name first.
            first = false;
            // Without a space, find gives npos and substr takes the whole line. "ST-7 Compressed
            // Image" gives the camera "ST-7", flag 16, and so the text "ST-7" again; an unknown
            // name gives flag 0 and becomes "SBIG".
            const std::size_t space = line.find(' ');
            const std::string_view camera = line.substr(0, space);
            if (camera.empty()) return kInvalid;
            l.compressed = ContainsText(line, "Compressed");
            const unsigned long flag = lumivex::sbig::SubtypeOfText(std::string(camera));
            // A camera without a text of its own is an SBIG camera.
            l.camera = lumivex::sbig::SubtypeText(flag && flag != CSbig::kSt4 ? flag : 16384);
            l.lines.push_back(std::move(entry));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
            entry.key = std::string(key);
            entry.value = std::string(value);
            std::int64_t v = 0;
            if (SameText(key, "Width")) {
                // A bad size refuses the file, while a bad Background or Range below is passed
                // over, because the pixels can be read without them. When a key is repeated, the
                // last usable value wins.
                if (!ParseInt(value, 1, kMaxSide, v)) return kInvalid;
                l.width = v, haveWidth = true;
            } else if (SameText(key, "Height")) {
                if (!ParseInt(value, 1, kMaxSide, v)) return kInvalid;
                l.height = v, haveHeight = true;
            } else if (SameText(key, "Background")) {
                if (ParseInt(value, 0, 65535, v)) l.background = v;
            } else if (SameText(key, "Range")) {
                if (ParseInt(value, 1, 65535, v)) l.range = v;
            }
        }
        l.lines.push_back(std::move(entry));
    }
    if (!ended || first || !haveWidth || !haveHeight) return kInvalid;
    return kOk;
}

// extension() keeps the dot, unlike the bare names that IsSbigType compares.
bool St4Name(const fs::path& path) { return SameText(path.extension().string(), ".st4"); }

// The ST-4 frame and its trailer's note; false when the trailer lacks the
// "v" it starts with.
bool ReadSt4Layout(int fd, Layout& l) {
    std::uint8_t trailer[kSt4TrailerBytes];
    if (!ReadAt(fd, kSt4PixelBytes, trailer, kSt4TrailerBytes) || trailer[0] != 'v') return false;
    l.st4 = true;
    l.width = CSbig::kSt4Width, l.height = CSbig::kSt4Height;
    l.camera = lumivex::sbig::SubtypeText(CSbig::kSt4);
    // The trailer's first field is its note, after the "v".
    std::string note(reinterpret_cast<const char*>(trailer + 1), 78);
    // Control characters, zero bytes and anything beyond ASCII become spaces, so Trim can then cut
    // the padding after the note. The casts matter where char is signed, since high bytes would
    // otherwise compare as negative.
    for (char& c : note)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = ' ';
    l.lines.push_back(Line{"Note", std::string(Trim(note)), {}});
    return true;
}

int ReadHeaderLayout(int fd, Layout& l) {
    // No more is asked for than the file holds, because ReadAt fails on a short read. An empty
    // file reaches ParseHeader with zero bytes and is refused there for want of an "End".
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::int64_t>(l.fileBytes, CSbig::kHeaderBytes)));
    if (!head.empty() && !ReadAt(fd, 0, head.data(), static_cast<std::int64_t>(head.size()))) return kInvalid;
    int rc = ParseHeader(head.data(), static_cast<std::int64_t>(head.size()), l);
    if (rc != kOk) return rc;
    const std::int64_t available = l.fileBytes - CSbig::kHeaderBytes;
    const lumivex::ImageBytes image = lumivex::CheckedImageBytes(l.width, l.height, 1, 2, available);
    if (!image.sized()) return kInvalid;
    // A raw frame must lie in the file completely. A compressed file may be smaller than its raw
    // frame, so it is held to the shortest possible rows instead.
    if (!l.compressed) return image.fits() ? kOk : kInvalid;
    // The shortest compressed row: its length, the first pixel and one byte
    // for each further pixel.
    const lumivex::ImageBytes least = lumivex::CheckedImageBytes(l.width + 3, l.height, 1, 1, available);
    // For a width of 765 the shortest row is 2 + 2 + 764 = 768 bytes, which is width + 3. This
    // refuses a header that claims far more rows than the file could hold, before a plane is
    // allocated.
    return least.fits() ? kOk : kInvalid;
}

// Whether the header's frame takes the file's bytes to the last one, as a
// 16-bit file does; rows are walked by their lengths when compressed.
bool FrameFillsFile(int fd, const Layout& l) {
    const std::int64_t bytes = l.fileBytes - CSbig::kHeaderBytes;
    if (!l.compressed) return bytes == 2 * l.width * l.height;
    // Only asked of files of the ST-4 size, so the rows are few bytes.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)));
    if (data.empty() || !ReadAt(fd, CSbig::kHeaderBytes, data.data(), bytes)) return false;
    std::int64_t pos = 0;
    for (std::int64_t y = 0; y < l.height; ++y) {
        if (pos + 2 > bytes) return false;
        const std::int64_t length = data[pos] | (data[pos + 1] << 8);
        // The same bound as in ReadCompressedRows. Only the row lengths are followed here, no
        // pixel is decoded, so a true result does not promise that the rows decode.
        if (length > 2 * l.width) return false;
        pos += 2 + length;
    }
    return pos == bytes;
}

// An ".st4" name is an ST-4 frame. Under any other name a file of the ST-4
// size with its trailer is an ST-4 frame, whatever its first pixels spell,
// unless it holds a header whose frame takes exactly the rest of the file;
// any other file is a 16-bit frame.
int ReadLayout(int fd, const fs::path& path, Layout& l) {
    struct stat st {};
    // The open descriptor is asked, not the name, so the answer is about the very file that is
    // read even if the name is moved meanwhile. Directories and pipes are refused, since a size
    // and reads at offsets need a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kCannotOpen;
    l.fileBytes = st.st_size;
    const bool st4Size = l.fileBytes == kSt4FileBytes;
    if (St4Name(path)) return st4Size && ReadSt4Layout(fd, l) ? kOk : kInvalid;
    // Each attempt fills a Layout of its own, because a reader that fails may leave lines and
    // fields behind. Only the accepted one is moved into `l`.
    Layout st4;
    st4.fileBytes = l.fileBytes;
    const bool st4Frame = st4Size && ReadSt4Layout(fd, st4);
    Layout frame;
    frame.fileBytes = l.fileBytes;
    const int rc = ReadHeaderLayout(fd, frame);
    if (rc == kOk && (!st4Frame || FrameFillsFile(fd, frame))) {
        l = std::move(frame);
        return kOk;
    }
    if (!st4Frame) return rc;
    l = std::move(st4);
    return kOk;
}

std::string FormatText(const Layout& l) {
    std::string text = "SBIG " + l.camera;
    if (l.compressed) text += std::string(" ") + kCompressedMark;
    return text;
}

// Takes a layout that ReadLayout has accepted. ReadHeader calls it with no allocation at all and
// Read calls it before AllocImage, so it must not touch the pixels.
void Describe(CImage* image, const Layout& l, const fs::path& path) {
    image->SetBitsPixel(l.st4 ? DataTypeInt8 : DataTypeInt16);
    image->SetSigned(false);
    image->SetWidth(static_cast<int>(l.width));
    image->SetHeight(static_cast<int>(l.height));
    image->SetPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    image->SetOrgWidth(static_cast<int>(l.width));
    image->SetOrgHeight(static_cast<int>(l.height));
    image->SetOrgPlanes(1);
    image->SetSourceType(l.st4 ? SourceTypeInt8 : SourceTypeInt16);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(FormatText(l));
    image->SetSaveableFormat(true);
    image->SetSaveableFile(::access(path.c_str(), W_OK) == 0);
    if (CHeader* h = image->GetHeader()) {
        // Gives cards such as "COMMENT [ST-7] Exposure = 100". HeaderText and GetSbigType take
        // this form apart again, so the three must change together.
        const std::string prefix = "COMMENT [" + l.camera + "] ";
        for (const Line& line : l.lines)
            h->Add(prefix + (line.key.empty() ? line.text : line.key + " = " + line.value));
    }
}

// Raw rows go straight from the file into the plane (the file's order is
// the machine's, little-endian), one read for each run of rows that lie
// one after the other in the image's memory.
int ReadRawRows(int fd, const Layout& l, CImage* image, lumivex::ScopedProgress& progress) {
    const std::int64_t rowBytes = l.width * (l.st4 ? 1 : 2);
    const std::int64_t start = l.st4 ? 0 : CSbig::kHeaderBytes;
    // A row of 65535 pixels takes 131070 bytes, so a run holds 64 such rows. The lower limit of
    // one keeps the loop moving even if a row were larger than kRunBytes.
    const std::int64_t runRows = std::max<std::int64_t>(1, kRunBytes / rowBytes);
    CVmImage* store = image->GetVmImage();
    const std::int64_t blockLines = std::max<std::int64_t>(1, store->GetLinesPerBlock());
    for (std::int64_t y = 0; y < l.height;) {
        // The rest of the row's block, when its lines hold no padding.
        std::int64_t rows = std::min({runRows, l.height - y, blockLines - y % blockLines});
        std::uint8_t* first = store->GetImageAdr(0, y, 0, false, false, nullptr);
        // One read may cover several rows only if each starts right where the one before ends.
        // Both the line pitch and the last row's address are checked; with padding or a gap the
        // run shrinks to a single row.
        if (rows > 1 &&
            (store->GetBytesPerLine() != rowBytes ||
             store->GetImageAdr(0, y + rows - 1, 0, false, false, nullptr) != first + (rows - 1) * rowBytes))
            rows = 1;
        if (!ReadAt(fd, start + y * rowBytes, first, rows * rowBytes)) return kInvalid;
        y += rows;
        progress.step(static_cast<int>(y - 1));
    }
    return kOk;
}

// One compressed row of `length` bytes at `in` into `out`; false when the
// bytes do not make exactly `width` pixels of 16 bits.
bool DecodeRow(const std::uint8_t* in, std::int64_t length, std::int64_t width, std::uint16_t* out) {
    // This length is the only sign of a raw row; there is no flag beside it. A packed row must
    // therefore never be exactly this long, which EncodeRow sees to.
    if (length == 2 * width) {
        std::memcpy(out, in, static_cast<std::size_t>(length));
        return true;
    }
    if (length < 2) return false;
    // The first pixel is stored in full, low byte first, and the rest build on it. The bytes E8 03
    // 05 80 D0 07 FF with a width of 4 give 1000, then 1005, then 2000 after the escape, then
    // 1999.
    std::int64_t pos = 2, value = in[0] | (in[1] << 8);
    out[0] = static_cast<std::uint16_t>(value);
    for (std::int64_t x = 1; x < width; ++x) {
        if (pos >= length) return false;
        const std::uint8_t b = in[pos++];
        if (b == kEscape) {
            if (pos + 2 > length) return false;
            value = in[pos] | (in[pos + 1] << 8);
            pos += 2;
        } else {
            value += static_cast<std::int8_t>(b);
            // A sum outside 16 bits means damaged data; without this test the cast below would
            // wrap it into a plausible pixel.
            if (value < 0 || value > 65535) return false;
        }
        out[x] = static_cast<std::uint16_t>(value);
    }
    // Bytes left over after the last pixel also refuse the row.
    return pos == length;
}

int ReadCompressedRows(int fd, const Layout& l, CImage* image, lumivex::ScopedProgress& progress) {
    // No more than the longest rows could take, nor than the file holds.
    const std::int64_t most = l.height * (2 + 2 * l.width);
    // The cap keeps a small frame at the head of a huge file from loading all of that file into
    // memory.
    const std::int64_t bytes = std::min(most, l.fileBytes - CSbig::kHeaderBytes);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
    if (!ReadAt(fd, CSbig::kHeaderBytes, data.data(), bytes)) return kInvalid;
    CVmImage* store = image->GetVmImage();
    std::int64_t pos = 0;
    for (std::int64_t y = 0; y < l.height; ++y) {
        if (pos + 2 > bytes) return kInvalid;
        const std::int64_t length = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        // Both limits must hold before DecodeRow is called: it knows the row's length but not
        // where `data` ends.
        if (length > 2 * l.width || pos + length > bytes) return kInvalid;
        auto* out = reinterpret_cast<std::uint16_t*>(store->GetImageAdr(0, y, 0, false, false, nullptr));
        if (!DecodeRow(data.data() + pos, length, l.width, out)) return kInvalid;
        pos += length;
        progress.step(static_cast<int>(y));
    }
    return kOk;
}

void SetLevels(CImage* image, const Layout& l) {
    double low = 0.0, high = l.st4 ? 255.0 : 65535.0;
    // Background 100 and Range 500 give the levels 100 to 600; Background 65000 and Range 1000
    // stop at 65535. Without both values the full span of the pixel type is used.
    if (l.background >= 0 && l.range > 0) {
        low = static_cast<double>(l.background);
        high = std::min(65535.0, low + static_cast<double>(l.range));
    }
    image->AllocLevel();
    (void)image->SetLevel(0, low, high, 1.0);
    image->SetOwnLevel(true);
}

// --- Writing ---

void PutU16(std::vector<std::uint8_t>& out, unsigned v) {
    // Low byte first, the order in which the readers put a 16-bit value together.
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends one compressed row (its length first); a row that would not be
// shorter than two bytes a pixel is stored raw.
void EncodeRow(const std::uint16_t* row, std::int64_t width, std::vector<std::uint8_t>& out) {
    // Kept as an index, not a pointer, because appending may move the vector's memory. The two
    // zero bytes hold the place until the length is known.
    const std::size_t lengthAt = out.size();
    PutU16(out, 0);
    const std::size_t start = out.size();
    const std::size_t raw = static_cast<std::size_t>(2 * width);
    PutU16(out, row[0]);
    // Stops as soon as packing can no longer gain anything. The pixels 1000, 1005, 2000, 1999
    // become E8 03, 05, 80 D0 07 and FF: 7 bytes against 8 raw, so the packed form stays.
    for (std::int64_t x = 1; x < width && out.size() - start < raw; ++x) {
        const int d = int{row[x]} - int{row[x - 1]};
        if (d >= -127 && d <= 127) {
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(d)));
        } else {
            out.push_back(kEscape);
            PutU16(out, row[x]);
        }
    }
    // A packed row of exactly the raw size must go too, since DecodeRow would take its bytes for
    // plain pixels. A row of one pixel ends up here as well.
    if (out.size() - start >= raw) {
        out.resize(start);
        for (std::int64_t x = 0; x < width; ++x) PutU16(out, row[x]);
    }
    const std::size_t length = out.size() - start;
    out[lengthAt] = static_cast<std::uint8_t>(length & 0xff);
    out[lengthAt + 1] = static_cast<std::uint8_t>(length >> 8);
}

// The header's lines: the camera, the size, then the image's own SBIG
// cards (those of its last read) other than the ones written here.
std::string HeaderText(const CImage* image, const std::string& camera, bool compressed) {
    // LF before CR, the order ParseHeader insists on.
    const std::string eol = "\n\r";
    std::string text = camera + (compressed ? " Compressed Image" : " Image") + eol;
    text += "Height = " + std::to_string(image->GetHeight()) + eol;
    text += "Width = " + std::to_string(image->GetWidth()) + eol;
    const std::string end = "End" + eol + "\x1a";
    if (const CHeader* h = image->GetHeader()) {
        for (const std::string& card : h->Records()) {
            if (card.rfind("COMMENT [", 0) != 0) continue;
            const std::size_t close = card.find("] ", 9);
            if (close == std::string::npos) continue;
            const std::string_view line = Trim(std::string_view(card).substr(close + 2));
            const std::size_t eq = line.find('=');
            // Lines without "=" are dropped. Among them is the old first line, such as "ST-7
            // Image", which Describe keeps as a card and which is written anew above.
            if (eq == std::string_view::npos) continue;
            const std::string_view key = Trim(line.substr(0, eq));
            if (key.empty() || SameText(key, "Height") || SameText(key, "Width") || SameText(key, "End")) continue;
            // A line break inside a card would split it in two, and ParseHeader refuses an LF that
            // no CR follows.
            if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos) continue;
            // Room for the closing lines is counted in before each card is added, so the resize
            // below pads and never cuts off "End". The first card that does not fit ends the
            // copying.
            if (text.size() + line.size() + eol.size() + end.size() > static_cast<std::size_t>(CSbig::kHeaderBytes))
                break;
            text.append(line).append(eol);
        }
    }
    text += end;
    // The pixels start at a fixed offset, so the header is filled with zero bytes up to it.
    text.resize(CSbig::kHeaderBytes, '\0');
    return text;
}

// False with the system's cause in `error` when a write fails.
bool WriteAll(int fd, const void* data, std::size_t bytes, int& error) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        // A signal that interrupts the call has written nothing, so the same bytes are tried
        // again. A partial write goes on from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // No byte taken and no error: the disk has no room for one.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n, bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int CSbig::Read(const ManagerPtr& manager, CImage* image, const fs::path& path, WindowHandle target,
                const char* caption) {
    if (!image) return kWriteError;
    auto committer = image->OpenImageScope("open_sbig", path, lumivex::ImageParameters{});
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return kCannotOpen;
    Layout l;
    int rc = ReadLayout(f.fd, path, l);
    // A file that fails the layout checks returns here, before Describe has changed the image.
    if (rc != kOk) return rc;
    try {
        Describe(image, l, path);
        if (!image->AllocImage(manager)) {
            image->EmptyImage();
            return kNoMemory;
        }
        lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false),
                                         static_cast<int>(l.height));
        rc = l.compressed ? ReadCompressedRows(f.fd, l, image, progress) : ReadRawRows(f.fd, l, image, progress);
    } catch (const std::bad_alloc&) {
        rc = kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        rc = kNoMemory;
    }
    if (rc != kOk) {
        // Some rows may already be in the plane when a later one fails, so the image is emptied
        // and no half-read frame is left.
        image->EmptyImage();
        return rc;
    }
    SetLevels(image, l);
    // Reached only after the rows and the levels are in place; the failing paths return without a
    // commit.
    committer.commit();
    return kOk;
}

int CSbig::ReadHeader(CImage* image, const fs::path& path, WindowHandle, const char*) {
    if (!image) return kWriteError;
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return kCannotOpen;
    Layout l;
    // Runs the same checks as Read, but does not decode compressed rows, so damage inside them
    // shows up only in a full read.
    const int rc = ReadLayout(f.fd, path, l);
    if (rc != kOk) return rc;
    Describe(image, l, path);
    return kOk;
}

namespace {

// Writes into a temporary file and commits it only after everything is written and closed. Images
// that do not suit the format are refused before FileReplace is reached. `cause` is set only where
// the system or FileReplace reports an error.
int WriteReplacing(const CImage* image, const fs::path& path, unsigned long subtype, CSbig::WindowHandle target,
                   const char* caption, int& cause) {
    if (!image) return kWriteError;
    const bool compressed = (subtype & CSbig::kCompressionBit) != 0;
    // The flag without the compression bit picks the camera. For ST-4 the bit has no effect, since
    // that branch writes raw bytes.
    const unsigned long flag = subtype & ~CSbig::kCompressionBit;
    const bool st4 = flag == CSbig::kSt4;
    const std::int64_t width = image->GetWidth(), height = image->GetHeight();
    if (image->GetPlanes() != 1 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return kWriteError;
    // A compressed row starts with its length in two bytes, and a row that
    // does not compress is stored raw at two bytes a pixel: beyond 32767
    // pixels that length cannot be written and the file would not read back.
    if (compressed && !st4 && width > 32767) return kWriteError;
    if (st4 ? (image->GetBitsPixel() != DataTypeInt8 || !CSbig::IsWritable(image, flag))
            : image->GetBitsPixel() != DataTypeInt16)
        return kWriteError;
    CVmImage* store = const_cast<CImage*>(image)->GetVmImage();
    if (!store) return kWriteError;

    // Declared before `out`, so on an early return the descriptor is closed before this object is
    // destroyed.
    lumivex::FileReplace replace(path);
    if (replace.status() != kOk) {
        cause = replace.error();
        return replace.status();
    }
    // There is no O_CREAT, so the temporary file must already exist once FileReplace reports
    // success.
    Fd out(::open(replace.temporary().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.fd < 0) {
        cause = errno;
        return lumivex::FileReplace::kCannotCreate;
    }
    lumivex::ScopedProgress progress(lumivex::ProgressWin::Create(target, caption, false), static_cast<int>(height));
    try {
        if (st4) {
            // Starts out as spaces, so the trailer after the note is blank and needs no filling of
            // its own.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kSt4FileBytes), ' ');
            for (std::int64_t y = 0; y < height; ++y)
                std::memcpy(bytes.data() + y * width, store->GetImageAdr(0, y, 0, true, false, nullptr),
                            static_cast<std::size_t>(width));
            // The leading "v" is what ReadSt4Layout demands; without it the file would not read
            // back. The copy leaves out the closing zero byte.
            static constexpr char kNote[] = "vWritten by Lumivex";
            std::memcpy(bytes.data() + kSt4PixelBytes, kNote, sizeof kNote - 1);
            if (!WriteAll(out.fd, bytes.data(), bytes.size(), cause)) return kWriteError;
            progress.step(static_cast<int>(height - 1));
        } else {
            const std::string header = HeaderText(image, lumivex::sbig::SubtypeText(flag), compressed);
            if (!WriteAll(out.fd, header.data(), header.size(), cause)) return kWriteError;
            const bool isSigned = image->IsSigned();
            std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
            std::vector<std::uint8_t> buffer;
            const std::size_t flushAt = static_cast<std::size_t>(kBandBytes);
            // The buffer is below flushAt when a row begins, and a row adds at most 2 * width + 4
            // bytes even when packing overshoots before it falls back to raw. The reserved room
            // thus covers it without moving the buffer.
            buffer.reserve(flushAt + static_cast<std::size_t>(4 * width + 4));
            for (std::int64_t y = 0; y < height; ++y) {
                const std::uint8_t* in = store->GetImageAdr(0, y, 0, true, false, nullptr);
                // Works on a copy, so setting negative pixels to zero does not alter the image in
                // memory.
                std::memcpy(row.data(), in, static_cast<std::size_t>(2 * width));
                // The file holds unsigned pixels and Describe marks them so on reading. A pixel of
                // -5, stored as FFFB, would come back as 65531, so negative values are written as
                // 0.
                if (isSigned)
                    for (auto& v : row)
                        if (v & 0x8000) v = 0;
                if (compressed) {
                    EncodeRow(row.data(), width, buffer);
                } else {
                    const auto* p = reinterpret_cast<const std::uint8_t*>(row.data());
                    buffer.insert(buffer.end(), p, p + 2 * width);
                }
                if (buffer.size() >= flushAt) {
                    if (!WriteAll(out.fd, buffer.data(), buffer.size(), cause)) return kWriteError;
                    buffer.clear();
                }
                progress.step(static_cast<int>(y));
            }
            // Writes the rows gathered since the last flush; with an empty buffer WriteAll does
            // nothing and succeeds.
            if (!WriteAll(out.fd, buffer.data(), buffer.size(), cause)) return kWriteError;
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return kNoMemory;
    }
    const int fd = out.fd;
    // Ownership is given up first, so the destructor does not close the same number again. close
    // is called by hand because some write errors are reported only then, and they must stop the
    // commit.
    out.fd = -1;
    if (::close(fd) != 0) {
        cause = errno;
        return kWriteError;
    }
    const int rc = replace.Commit();
    if (rc != kOk) cause = replace.error();
    return rc;
}

}  // namespace

int CSbig::Write(const CImage* image, const fs::path& path, unsigned long subtype, WindowHandle target,
                 const char* caption, int* error) {
    int cause = 0;
    const int rc = WriteReplacing(image, path, subtype, target, caption, cause);
    // On success the caller's value is cleared. After a refusal with no system error behind it,
    // such as a wrong plane count, it is 0 as well, so the return value decides whether the write
    // worked.
    if (error) *error = rc == kOk ? 0 : cause;
    return rc;
}

// Returns the flag of the first comment card whose bracket text names a known camera: "COMMENT
// [ST-7] Width = 765" gives 16. Brackets of other origin are passed over, and 0 means that none
// matched.
unsigned long CSbig::GetSbigType(const CImage* image) {
    if (!image || !image->GetHeader()) return 0;
    for (const std::string& card : image->GetHeader()->Records()) {
        if (card.rfind("COMMENT [", 0) != 0) continue;
        const std::size_t close = card.find(']', 9);
        if (close == std::string::npos) continue;
        if (const unsigned long flag = lumivex::sbig::SubtypeOfText(card.substr(9, close - 9))) return flag;
    }
    return 0;
}

int CSbig::IsSbigType(unsigned long subtype, const std::string& extension) {
    // The general extension suits any subtype, which is why 16384 has no row in the table below.
    if (SameText(extension, "SBIG")) return 1;
    struct Name {
        unsigned long flag;
        const char* extension;
    };
    static constexpr Name kNames[] = {
        {1, "ST4"},     {2, "ST4X"},    {4, "ST5"},     {8, "ST6"},     {16, "ST7"},   {32, "ST8"},
        {64, "ST5C"},   {128, "237"},   {256, "ST9"},   {512, "ST10"},  {1024, "STV"}, {2048, "ST1K"},
        {4096, "ST2K"}, {8192, "ST4K"}, {32768, "STT"}, {65536, "STI"},
    };
    // Cleared first, so a camera's compressed and raw subtypes match the same extension: 16 goes
    // with "ST7" either way.
    const unsigned long flag = subtype & ~kCompressionBit;
    for (const Name& n : kNames)
        if (n.flag == flag && SameText(extension, n.extension)) return 1;
    return 0;
}

int CSbig::IsWritable(const CImage* image, unsigned long subtype) {
    // Only ST-4 has a fixed frame size. For other subtypes the answer is 1 without a look at the
    // image, even a null one; WriteReplacing checks planes and pixel type itself.
    if ((subtype & ~kCompressionBit) != kSt4) return 1;
    return image && image->GetWidth() == kSt4Width && image->GetHeight() == kSt4Height ? 1 : 0;
}

int CSbig::GetSbigCompression(const std::string& formatText) {
    return formatText.find(kCompressedMark) != std::string::npos ? 1 : 0;
}

namespace lumivex::sbig {

namespace {
struct Camera {
    unsigned long flag;
    const char* text;
};
// Links flags with the names used in file headers and card brackets. Both lookups below search it,
// so each flag and each text must occur once for a name to lead back to its flag.
constexpr Camera kCameras[] = {
    {1, "ST-4"},     {2, "ST-4X"},    {4, "ST-5"},     {8, "ST-6"},    {16, "ST-7"},    {32, "ST-8"},
    {64, "ST-5C"},   {128, "ST-237"}, {256, "ST-9"},   {512, "ST-10"}, {1024, "STV"},   {2048, "ST-1K"},
    {4096, "ST-2K"}, {8192, "ST-4K"}, {16384, "SBIG"}, {32768, "STT"}, {65536, "ST-i"},
};
}  // namespace

std::string SubtypeText(unsigned long subtype) {
    // Compares the whole value, so callers must clear the compression bit beforehand, as
    // WriteReplacing does. A value not in the table gives the same text as 1024.
    for (const Camera& c : kCameras)
        if (c.flag == subtype) return c.text;
    return "STV";
}

unsigned long SubtypeOfText(const std::string& text) {
    // The whole text must match, apart from case: "st-7" gives 16, while "ST-7 Image" gives 0.
    // ParseHeader therefore cuts out the camera's name first.
    for (const Camera& c : kCameras)
        if (SameText(text, c.text)) return c.flag;
    return 0;
}

}  // namespace lumivex::sbig
