// The fields of the CR3 box classes.
#include "qorcrw/CR3Box.h"

#include "BoxInput.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

using lumivex::RandomAccessFile;
using lumivex::cr3::BoxInput;

// Fills the fields of the CR3 box classes from the file's current position, which must stand just
// past the box header, with type, start and size already set. A Read that extends another calls it
// first, so the version, times or entry count are there before its own fields. Fixed fields go
// through BoxInput, which remembers a short read until the result is asked for at the end. Tables
// are checked against what the box or file can hold before memory is taken for them. Read gives 1
// on success and 0 on failure, and a failed table is left empty while its count keeps the value
// read.
const CR3Guid& CR3KnownGuid(int index) {
    static const CR3Guid known[2] = {
        {0x85c0b687, 0x820f, 0x11e0, {0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48}},
        {0xeaf42b5e, 0x1c98, 0x4b88, {0xb9, 0xfb, 0xb7, 0xdc, 0x40, 0x6e, 0x4d, 0x16}},
    };
    // Any index but 1 gives the first GUID, so the array is never read out of range.
    return known[index == 1 ? 1 : 0];
}

CCR3Box::~CCR3Box() = default;

// A box with no fields of its own counts as read, and the file position does not move.
int CCR3Box::Read(RandomAccessFile&) { return 1; }

std::uint32_t CCR3Box::GetType() const noexcept {
    // The step through uint8_t keeps a character above 0x7F from being sign-extended over the
    // higher bytes. The first character ends up on top: "moov" gives 0x6D6F6F76.
    return std::uint32_t(std::uint8_t(type[0])) << 24 | std::uint32_t(std::uint8_t(type[1])) << 16 |
           std::uint32_t(std::uint8_t(type[2])) << 8 | std::uint8_t(type[3]);
}

// Four bytes are compared whatever t holds, so t must have at least four; null matches nothing.
bool CCR3Box::IsType(const char* t) const noexcept { return t && std::memcmp(type, t, 4) == 0; }

bool CCR3Box::IsKnownUUID(int index) const noexcept {
    // The index is tested here because CR3KnownGuid would answer an unknown one with the first
    // GUID.
    return (index == 0 || index == 1) && uuid == CR3KnownGuid(index);
}

// Takes over the header fields alone; the children and the fields a derived class has read stay as
// they are in this box.
void CCR3Box::CopyHeader(const CCR3Box& o) {
    std::memcpy(type, o.type, sizeof type);
    uuid = o.uuid;
    size = o.size;
    start = o.start;
    headerLength = o.headerLength;
}

void CCR3Box::Init() {
    std::memset(type, 0, sizeof type);
    uuid = {};
    size = start = 0;
    // Eight bytes are a plain header, a 4-byte size and a 4-byte type.
    headerLength = 8;
    children.clear();
}

std::uint64_t CCR3Box::End() const noexcept {
    // The sum is held at the largest value instead of wrapping: start 100 with a size of 2^64 - 1
    // would otherwise end at 99, before the box begins.
    return size > std::numeric_limits<std::uint64_t>::max() - start ? std::numeric_limits<std::uint64_t>::max()
                                                                    : start + size;
}

std::uint64_t CCR3Box::BytesLeft(const RandomAccessFile& file) const noexcept {
    const std::uint64_t at = file.Tell();
    // The nearer of box end and file end counts. A box at 1000 with size 500 in a file of 1200
    // bytes, read up to 1020, has 180 bytes left, not 480.
    const std::uint64_t end = std::min(End(), file.Size());
    return at < end ? end - at : 0;
}

namespace {

// An entry count whose entries fit `left` bytes, or nothing: a table is
// sized only for entries the box can hold.
bool Fits(std::uint64_t count, std::uint64_t width, std::uint64_t left) { return count <= left / width; }

template <class T>
bool SizeTable(std::vector<T>& table, std::uint64_t count) {
    try {
        // Entries start at their zero value. A failed allocation becomes false, so the box fails
        // instead of the exception leaving Read.
        table.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        table.clear();
        return false;
    }
}

// A table's bytes in one read (its size is bounded by the box already):
// the bytes read, which a short read leaves fewer than asked.
std::size_t ReadBlock(RandomAccessFile& f, std::uint64_t bytes, std::vector<std::uint8_t>& block) {
    try {
        block.resize(bytes);
    } catch (const std::bad_alloc&) {
        // Callers ask for at least one entry, so 0 never equals the byte count they compare it
        // with and the box fails.
        return 0;
    }
    return f.Read(block.data(), block.size());
}

std::uint32_t Be32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since 0x80 shifted by 24 as an int would reach the
    // sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint64_t Be64(const std::uint8_t* p) { return std::uint64_t(Be32(p)) << 32 | Be32(p + 4); }

}  // namespace

int CCR3FullBox::Read(RandomAccessFile& f) {
    BoxInput in(f);
    versionFlags = in.U32();
    return in.ok();
}

int CCR3Full2Box::Read(RandomAccessFile& f) {
    // The BoxInput below starts out as ok whatever happened before, so a failure of the base read
    // has to be caught here.
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    entryCount = in.U32();
    return in.ok();
}

int CCR3xxhdBox::Read(RandomAccessFile& f) {
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    // The version decides the width of both times: two of 4 bytes for version 0, two of 8
    // otherwise. A wrong width would shift all the fields that derived boxes read next.
    const bool wide = Version() != 0;
    creationTime = in.Time(wide);
    modificationTime = in.Time(wide);
    return in.ok();
}

int CCR3mvhdBox::Read(RandomAccessFile& f) {
    if (!CCR3xxhdBox::Read(f)) return 0;
    BoxInput in(f);
    timeScale = in.U32();
    // The duration has the same width as the two times before it.
    duration = in.Time(Version() != 0);
    preferredRate = in.U32();
    preferredVolume = in.U16();
    // These bytes carry no meaning here but must be consumed, or the matrix would start too early.
    in.Bytes(reserved, sizeof reserved);
    for (auto& m : matrix) m = in.U32();
    previewTime = in.U32();
    previewDuration = in.U32();
    posterTime = in.U32();
    selectionTime = in.U32();
    selectionDuration = in.U32();
    currentDuration = in.U32();
    nextTrackId = in.U32();
    return in.ok();
}

int CCR3tkhdBox::Read(RandomAccessFile& f) {
    if (!CCR3xxhdBox::Read(f)) return 0;
    BoxInput in(f);
    trackId = in.U32();
    reserved1 = in.U32();
    duration = in.Time(Version() != 0);
    in.Bytes(reserved2, sizeof reserved2);
    layer = in.U16();
    alternateGroup = in.U16();
    volume = in.U16();
    reserved3 = in.U16();
    for (auto& m : matrix) m = in.U32();
    trackWidth = in.U32();
    trackHeight = in.U32();
    return in.ok();
}

int CCR3mdhdBox::Read(RandomAccessFile& f) {
    if (!CCR3xxhdBox::Read(f)) return 0;
    BoxInput in(f);
    timeScale = in.U32();
    duration = in.Time(Version() != 0);
    language = in.U16();
    quality = in.U16();
    return in.ok();
}

int CCR3hdlrBox::Read(RandomAccessFile& f) {
    // Cleared before anything can fail, so a second Read never leaves the name of the first.
    componentName.clear();
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    in.Chars(componentType, 4);
    in.Chars(componentSubType, 4);
    componentManufacturer = in.U32();
    componentFlags = in.U32();
    componentFlagsMask = in.U32();
    if (!in.ok()) return 0;
    // The name has no length of its own here and takes what is left of the box. After an 8-byte
    // header, 4 bytes of version and flags and 20 of fields, a box of 45 bytes leaves a 13-byte
    // name.
    const std::uint64_t rest = End() > f.Tell() ? End() - f.Tell() : 0;
    if (rest == 0) return 1;
    // A name the file cannot hold fails the box before anything is made.
    if (rest > BytesLeft(f) || !SizeTable(componentName, rest)) return 0;
    if (!in.Bytes(componentName.data(), componentName.size())) {
        componentName.clear();
        return 0;
    }
    return 1;
}

int CCR3vmhdBox::Read(RandomAccessFile& f) {
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    graphicsMode = in.U16();
    for (auto& c : opColor) c = in.U16();
    return in.ok();
}

int CCR3PRVWBox::Read(RandomAccessFile& f) {
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    unknown1 = in.U16();
    width = in.U16();
    height = in.U16();
    unknown2 = in.U16();
    jpegSize = in.U32();
    // The JPEG data begins right after its size field, so the current position is recorded and the
    // data itself is not read.
    imagePosition = f.Tell();
    return in.ok();
}

int CCR3CCTPBox::Read(RandomAccessFile& f) {
    if (!CCR3Full2Box::Read(f)) return 0;
    BoxInput in(f);
    ccdtLineCount = in.U32();
    return in.ok();
}

int CCR3CRAWBox::Read(RandomAccessFile& f) {
    if (!CCR3Full2Box::Read(f)) return 0;
    BoxInput in(f);
    in.Bytes(unknown, sizeof unknown);
    width = in.U16();
    height = in.U16();
    xResolution = in.U32();
    yResolution = in.U32();
    unknownLong = in.U32();
    unknownShort1 = in.U16();
    // The field takes 32 bytes of the file whatever the length of the text, and Chars writes a
    // terminator after them, so the buffer needs 33.
    in.Chars(compressorName, 32);
    bitsDepth = in.U16();
    unknownShort2 = in.U16();
    plane = in.U16();
    imageType = in.U16();
    return in.ok();
}

int CCR3sttsBox::Read(RandomAccessFile& f) {
    table.clear();
    if (!CCR3Full2Box::Read(f)) return 0;
    if (entryCount == 0) return 1;
    std::vector<std::uint8_t> b;
    // The order counts: the fit is tested before memory is taken. A count of 1000 needs 8000
    // bytes, so a box with 4000 left fails without an allocation. The 8ull keeps the product in 64
    // bits, where a count of 2^29 would wrap to 0 in 32.
    if (!Fits(entryCount, 8, BytesLeft(f)) || !SizeTable(table, entryCount) ||
        ReadBlock(f, 8ull * entryCount, b) != 8ull * entryCount) {
        table.clear();
        return 0;
    }
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = {Be32(&b[8 * i]), Be32(&b[8 * i + 4])};
    return 1;
}

int CCR3stscBox::Read(RandomAccessFile& f) {
    table.clear();
    if (!CCR3Full2Box::Read(f)) return 0;
    if (entryCount == 0) return 1;
    std::vector<std::uint8_t> b;
    // An entry is three 4-byte fields: first chunk, samples per chunk and description id.
    if (!Fits(entryCount, 12, BytesLeft(f)) || !SizeTable(table, entryCount) ||
        ReadBlock(f, 12ull * entryCount, b) != 12ull * entryCount) {
        table.clear();
        return 0;
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {Be32(&b[12 * i]), Be32(&b[12 * i + 4]), Be32(&b[12 * i + 8])};
    return 1;
}

// The sample size stands where a full-table box has its entry count, and the
// count follows it.
int CCR3stszBox::Read(RandomAccessFile& f) {
    table.clear();
    if (!CCR3FullBox::Read(f)) return 0;
    BoxInput in(f);
    const std::uint32_t sampleSize = in.U32();
    entryCount = in.U32();
    if (!in.ok()) return 0;
    if (entryCount == 0) return 1;
    // Each entry stands for a sample in the file: more entries than the
    // file has words, or uniform samples the file cannot hold, are no
    // table of this file (and would size one of up to 2^24 entries a box).
    const std::uint64_t words = f.Size() / 4;
    // The budget is only compared here and not lowered, so whoever sets it before Read has to
    // account for the entries used.
    if (entryCount > kMaxUniformEntries || entryCount > entryBudget || entryCount > words) return 0;
    if (sampleSize != 0) {
        // A common size means no table follows, so the entries are made up to match the other
        // case. The product is taken in 64 bits: 70,000 samples of 70,000 bytes are 4.9 billion,
        // past what 32 bits hold.
        if (std::uint64_t(entryCount) * sampleSize > f.Size() || !SizeTable(table, entryCount)) return 0;
        std::fill(table.begin(), table.end(), sampleSize);
        return 1;
    }
    // Entries cut off by the end of the file stay 0, so the bound is the
    // box's own length (the file's size bounds it above).
    const std::uint64_t inBox = End() > f.Tell() ? End() - f.Tell() : 0;
    if (!Fits(entryCount, 4, inBox) || !SizeTable(table, entryCount)) return 0;
    // Read into the table itself and turned to host order there: the one
    // table of a file that runs to hundreds of thousands of entries.
    const std::size_t got = f.Read(table.data(), 4ull * entryCount) / 4;
    if constexpr (std::endian::native == std::endian::little)
        for (std::size_t i = 0; i < got; ++i) table[i] = __builtin_bswap32(table[i]);
    // Entries from got onward are zeroed, which also wipes the stray bytes of a partly read word,
    // 2 bytes in entry 62 when 250 bytes were read.
    if (got < table.size()) std::memset(reinterpret_cast<char*>(table.data()) + 4 * got, 0, 4 * (table.size() - got));
    return 1;
}

int CCR3co64Box::Read(RandomAccessFile& f) {
    table.clear();
    if (!CCR3Full2Box::Read(f)) return 0;
    if (entryCount == 0) return 1;
    // One class serves both offset tables, so the type must be set before Read; any type but co64
    // is read as 4-byte offsets and widened.
    const unsigned width = IsType("co64") ? 8 : 4;
    std::vector<std::uint8_t> b;
    if (!Fits(entryCount, width, BytesLeft(f)) || !SizeTable(table, entryCount) ||
        ReadBlock(f, std::uint64_t(width) * entryCount, b) != std::uint64_t(width) * entryCount) {
        table.clear();
        return 0;
    }
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = width == 8 ? Be64(&b[8 * i]) : Be32(&b[4 * i]);
    return 1;
}

int CCR3ftypBox::Read(RandomAccessFile& f) {
    compatibleBrands.clear();
    // The header, major brand and version take 16 bytes. A smaller size would also make the
    // subtraction for the brand count wrap around.
    if (size < 16) return 0;
    BoxInput in(f);
    in.Chars(majorBrand, 4);
    version = in.U32();
    // Whole 4-byte brands up to the end of the box: a size of 24 gives two.
    const std::uint64_t brands = (size - 16) / 4;
    if (!in.ok() || !Fits(brands, 4, BytesLeft(f))) return 0;
    compatibleBrands.reserve(brands);
    for (std::uint64_t i = 0; i < brands; ++i) {
        // Five characters hold the four of the brand and the terminator that Chars writes.
        std::array<char, 5> b{};
        in.Chars(b.data(), 4);
        compatibleBrands.push_back(b);
    }
    return in.ok();
}

int CCR3CNCVBox::Read(RandomAccessFile& f) {
    BoxInput in(f);
    in.Chars(compressorVersion, 30);
    return in.ok();
}

int CCR3CCDTBox::Read(RandomAccessFile& f) {
    BoxInput in(f);
    imageType = in.U64();
    dualPixel = in.U32();
    trakIndex = in.U32();
    return in.ok();
}

int CCR3CTBOBox::Read(RandomAccessFile& f) {
    table.clear();
    BoxInput in(f);
    recordCount = in.U32();
    if (!in.ok()) return 0;
    if (recordCount == 0) return 1;
    std::vector<std::uint8_t> b;
    if (!Fits(recordCount, 20, BytesLeft(f)) || !SizeTable(table, recordCount) ||
        ReadBlock(f, 20ull * recordCount, b) != 20ull * recordCount) {
        table.clear();
        return 0;
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {Be32(&b[20 * i]), Be64(&b[20 * i + 4]), Be64(&b[20 * i + 12])};
    return 1;
}

int CCR3CMTxBox::Read(RandomAccessFile& f) {
    // Keeps size - 8 below from wrapping to a huge length.
    if (size < 8) return 0;
    payloadPosition = start + 8;
    // The payload is what the file holds of it: a box that claims more
    // would size what its directory declares from bytes that are not there.
    const std::uint64_t held = f.Size() > payloadPosition ? f.Size() - payloadPosition : 0;
    // A box at 1000 with size 500 in a file of 1200 bytes has its payload at 1008 and a length of
    // 192, the smaller of 492 and 192.
    payloadLength = std::min(size - 8, held);
    return 1;
}

int CCR3THMBBox::Read(RandomAccessFile& f) {
    BoxInput in(f);
    unknown1 = in.U32();
    width = in.U16();
    height = in.U16();
    jpegSize = in.U32();
    unknown2 = in.U32();
    // The header's 8 bytes and the 16 of fields read above put the JPEG data at 24 from the box
    // start.
    imagePosition = start + 24;
    return in.ok();
}

int CCR3CDI1Box::Read(RandomAccessFile& f) {
    BoxInput in(f);
    unknown = in.U32();
    return in.ok();
}

int CCR3CMP1Box::Read(RandomAccessFile& f) {
    BoxInput in(f);
    unknown1 = in.U16();
    imageHeaderSize = in.U16();
    version = in.U16();
    unknown2 = in.U16();
    imageWidth = in.U32();
    imageHeight = in.U32();
    tileWidth = in.U32();
    tileHeight = in.U32();
    // Several small fields share this word; it is kept whole here and split up when the text is
    // made.
    packed = in.U32();
    headerSizeOfMdatTrak = in.U32();
    unknown3 = in.U32();
    for (auto& u : unknown4) u = in.U32();
    return in.ok();
}

int CCR3IAD1Box::Read(RandomAccessFile& f) {
    BoxInput in(f);
    unused0 = in.U16();
    unused2 = in.U16();
    sensorWidth = in.U16();
    sensorHeight = in.U16();
    unused8 = in.U16();
    imageTypeValue = in.U16();
    unused12 = in.U16();
    unused14 = in.U16();
    // The list follows the order of the areas in the file. The comma operator fixes left, top,
    // right, bottom as the order of the reads, which separate function arguments would not.
    for (Area* a : {&cropArea, &biasAreaLeft, &biasAreaTop, &imageArea})
        a->left = in.U16(), a->top = in.U16(), a->right = in.U16(), a->bottom = in.U16();
    return in.ok();
}

// Gives the margins around the image area. Right and bottom name the last column and row inside
// it, hence the - 1: a sensor 6000 wide with right at 5989 leaves 10 columns. An edge at or past
// the sensor's gives 0 instead of wrapping.
void CCR3IAD1Box::GetTrimLength(std::uint32_t out[4]) const noexcept {
    out[0] = imageArea.left;
    out[1] = imageArea.top;
    out[2] = imageArea.right < sensorWidth ? std::uint32_t(sensorWidth - imageArea.right - 1) : 0;
    out[3] = imageArea.bottom < sensorHeight ? std::uint32_t(sensorHeight - imageArea.bottom - 1) : 0;
}

int CCR3CTMDBox::Read(RandomAccessFile& f) {
    table.clear();
    BoxInput in(f);
    unused0 = in.U32();
    unused4 = in.U32();
    recordCount = in.U32();
    if (!in.ok()) return 0;
    if (recordCount == 0) return 1;
    std::vector<std::uint8_t> b;
    if (!Fits(recordCount, 8, BytesLeft(f)) || !SizeTable(table, recordCount) ||
        ReadBlock(f, 8ull * recordCount, b) != 8ull * recordCount) {
        table.clear();
        return 0;
    }
    // Just the type and size of each record are kept; the records' contents are not read here.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = {Be32(&b[8 * i]), Be32(&b[8 * i + 4])};
    return 1;
}
