// TIFF directory walking for the colour-filter tags of raw files.
#include "qorimg/TiffTagReader.h"

#include <bit>
#include <cstring>
#include <set>

// Opens a TIFF-style file, checks its byte-order mark and magic number, and walks the linked
// directories into lists of tag entries. Open must settle swapBytes from the mark first, because
// U16 and U32 decode every later number by it. Offsets count from baseOffset and are held against
// size_ before data is read. An entry's value holds either short values packed by FieldValue,
// which ReadBytes unpacks in the same order, or a file offset to longer data. Failed reads come
// back as an empty optional.
std::uint16_t TiffTagReader::U16(std::uint16_t v) const { return swapBytes ? std::uint16_t((v >> 8) | (v << 8)) : v; }
std::uint32_t TiffTagReader::U32(std::uint32_t v) const { return swapBytes ? __builtin_bswap32(v) : v; }

// Values shorter than four bytes sit at the start of the field, each in the
// file's byte order: read as one 32-bit number, a big-endian SHORT would
// land in the upper half. Packing them from the low end gives the same
// value for either byte order.
std::uint32_t TiffTagReader::FieldValue(std::uint16_t type, std::uint32_t count, const unsigned char* field) const {
    const int size = ValueSize(type);
    // The count matters as much as the type: values that need more than four bytes are stored
    // elsewhere, and the field then holds their offset, which the 32-bit read at the end decodes.
    // Four BYTEs 1, 2, 3, 4 become 0x04030201.
    if (size == 1 && count <= 4)
        return std::uint32_t(field[0]) | std::uint32_t(field[1]) << 8 | std::uint32_t(field[2]) << 16 |
               std::uint32_t(field[3]) << 24;
    if (size == 2 && count <= 2) {
        std::uint16_t lo, hi;
        std::memcpy(&lo, field, 2), std::memcpy(&hi, field + 2, 2);
        // Each half is swapped by itself before packing, so the SHORTs 1 and 2 give 0x00020001 in
        // either byte order.
        return std::uint32_t(U16(lo)) | std::uint32_t(U16(hi)) << 16;
    }
    std::uint32_t v;
    std::memcpy(&v, field, 4);
    return U32(v);
}

int TiffTagReader::ValueSize(std::uint16_t type) {
    switch (type) {
        case 1:  // BYTE
        case 2:  // ASCII
        case 6:  // SBYTE
        case 7:  // UNDEFINED
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        // LONG lands here, and so do eight-byte types such as RATIONAL. FieldValue needs the size
        // only to find the values it packs, and an eight-byte value is always reached through a
        // 32-bit offset.
        default: return 4;
    }
}

bool TiffTagReader::Fits(std::uint64_t offset, std::uint64_t bytes) const {
    const std::uint64_t at = baseOffset + offset;
    // The first test catches a sum that wrapped around 64 bits. Subtracting from size_ instead of
    // adding to at keeps the last test from wrapping: with size_ 100 and at 90, 12 bytes fail
    // because only 10 remain.
    return at >= offset && at <= size_ && bytes <= size_ - at;
}

bool TiffTagReader::Position(std::uint64_t offset) {
    if (!stream_ || !*stream_) return false;
    const std::uint64_t at = baseOffset + offset;
    if (at < offset || at > size_) return false;
    stream_->seekg(std::streamoff(at));
    return bool(*stream_) && std::uint64_t(stream_->tellg()) == at;
}

// A short read sets the stream's fail state, and Position then refuses every later call until the
// state is cleared.
bool TiffTagReader::Read(void* to, std::uint64_t bytes) {
    stream_->read(static_cast<char*>(to), std::streamsize(bytes));
    return bool(*stream_) && std::uint64_t(stream_->gcount()) == bytes;
}

std::optional<TiffTagReader> TiffTagReader::Open(const std::filesystem::path& path, std::uint16_t magic) {
    TiffTagReader r;
    r.stream_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*r.stream_) return std::nullopt;
    r.stream_->seekg(0, std::ios::end);
    const auto end = r.stream_->tellg();
    if (!*r.stream_ || end < 0) return std::nullopt;
    r.size_ = std::uint64_t(end);
    r.stream_->seekg(0);
    char order[2];
    if (!r.Position(0) || !r.Read(order, 2)) return std::nullopt;
    if (order[0] == 'I' && order[1] == 'I')
        r.bigEndian = false;
    else if (order[0] == 'M' && order[1] == 'M')
        r.bigEndian = true;
    else
        return std::nullopt;
    // An "MM" file on a little-endian machine gives true, an "II" file there false.
    r.swapBytes = r.bigEndian != (std::endian::native == std::endian::big);
    std::uint16_t number = 0;
    if (!r.Position(2) || !r.Read(&number, 2) || r.U16(number) != magic) return std::nullopt;
    const auto first = r.ReadUInt32(4);
    // The first four bytes hold the mark and the magic number, so no directory can start there.
    if (!first || *first <= 3) return std::nullopt;
    // A broken chain does not fail Open: the reader is still returned, without the directories
    // read before the break.
    if (auto chain = r.ReadIfdChain(*first)) r.ifds = std::move(*chain);
    // A failed chain leaves the stream failed; later reads stay possible.
    r.stream_->clear();
    return r;
}

std::optional<std::uint32_t> TiffTagReader::ReadUInt32(std::uint64_t offset) {
    std::uint32_t v = 0;
    if (!Fits(offset, 4) || !Position(offset) || !Read(&v, 4)) return std::nullopt;
    return U32(v);
}

std::optional<std::vector<std::uint8_t>> TiffTagReader::ReadBytes(std::uint64_t value, std::uint32_t count) {
    // Here value is the data itself, low byte first: 0x00030201 with count 3 gives 1, 2, 3. Above
    // four bytes it is a file offset.
    if (count <= 4) {
        std::vector<std::uint8_t> out(count);
        for (std::uint32_t i = 0; i < count; ++i) out[i] = std::uint8_t(value >> (8 * i));
        return out;
    }
    // Checking the range before the vector is made bounds the allocation by the file's size,
    // whatever count the file claims.
    if (!Fits(value, count) || !Position(value)) return std::nullopt;
    std::vector<std::uint8_t> out(count, 0);
    if (!Read(out.data(), count)) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint32_t>> TiffTagReader::ReadUInt32Array(std::uint64_t offset, std::uint32_t count) {
    // The product is taken in 64 bits; in 32 bits a count of 0x40000000 would wrap to zero bytes
    // and pass.
    if (!Fits(offset, std::uint64_t(count) * 4) || !Position(offset)) return std::nullopt;
    std::vector<std::uint32_t> out(count, 0);
    if (!Read(out.data(), std::uint64_t(count) * 4)) return std::nullopt;
    for (auto& v : out) v = U32(v);
    return out;
}

std::optional<std::vector<TiffTagReader::Ifd>> TiffTagReader::ReadIfdChain(std::uint32_t offset) {
    std::vector<Ifd> chain;
    std::set<std::uint32_t> seen;
    while (offset != 0) {
        // A directory that points back to an earlier one would loop forever; a repeated offset
        // ends the walk as a failure.
        if (!seen.insert(offset).second || chain.size() >= kMaxIfds) return std::nullopt;
        std::uint16_t n = 0;
        if (!Fits(offset, 2) || !Position(offset) || !Read(&n, 2)) return std::nullopt;
        n = U16(n);
        // A directory is a two-byte count, n entries of 12 bytes and a four-byte link. At offset 8
        // with two entries, the entries fill bytes 10 to 33 and the link sits at 34.
        if (n > kMaxEntries || !Fits(std::uint64_t(offset) + 2, std::uint64_t(n) * 12 + 4)) return std::nullopt;
        Ifd ifd;
        ifd.reserve(n);
        for (std::uint16_t i = 0; i < n; ++i) {
            unsigned char e[12];
            // Entries are read in sequence from where the count ended, so nothing in this loop may
            // move the stream.
            if (!Read(e, 12)) return std::nullopt;
            Entry entry;
            std::uint16_t t16;
            std::uint32_t t32;
            std::memcpy(&t16, e, 2), entry.tag = U16(t16);
            std::memcpy(&t16, e + 2, 2), entry.type = U16(t16);
            std::memcpy(&t32, e + 4, 4), entry.count = U32(t32);
            entry.value = FieldValue(entry.type, entry.count, e + 8);
            ifd.push_back(entry);
        }
        const auto next = ReadUInt32(std::uint64_t(offset) + 2 + 12 * std::uint64_t(n));
        if (!next) return std::nullopt;
        chain.push_back(std::move(ifd));
        offset = *next;
    }
    return chain;
}
