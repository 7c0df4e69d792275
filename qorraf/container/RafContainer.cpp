// The RAF header, the playback records and the raw-data region's TIFF
// structure, each read only inside its own buffer.
#include "qorraf/RafContainer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace fujifilm {
namespace {

// Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted by
// 24 would not fit. The bytes 00 00 01 02 give 258.
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

// A read outside the buffer gives 0 and sets an error that stays set, so callers may do several
// reads and check once.
std::uint16_t RAFRawReader::U16(std::uint64_t offset) {
    // The first test keeps the subtraction from wrapping, and subtracting avoids the overflow that
    // offset + 2 could have. With 10 bytes, offset 8 is read and offset 9 fails.
    if (offset > bytes_.size() || bytes_.size() - offset < 2) {
        error_ = 1;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
    return littleEndian_ ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t RAFRawReader::U32(std::uint64_t offset) {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) {
        error_ = 1;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
    if (littleEndian_)
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    return Be32(p);
}

// How many bytes an entry's values take outside the entry. Its value field holds 4 bytes, so four
// bytes, two shorts or one long add nothing, while 5 bytes add 5, 3 shorts 6 and 2 longs 8.
// Eight-byte types never fit. The 64-bit factors keep large counts from wrapping.
std::uint64_t OutOfEntryBytes(std::uint16_t type, std::uint32_t count) noexcept {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7: return count >= 5 ? count : 0;
        case 3:
        case 8: return count >= 3 ? 2ull * count : 0;
        case 4:
        case 9:
        case 11: return count >= 2 ? 4ull * count : 0;
        case 5:
        case 10:
        case 12: return 8ull * count;
        default: return 0;
    }
}

// Gives null for a reader already in error or an entry cut off by the end, but an empty folder
// when the entry count itself cannot be read. In that last case the error stays on the reader, so
// the next folder read from it is null.
std::shared_ptr<RAFFolder> ReadFolder(const std::shared_ptr<RAFRawReader>& reader, std::uint32_t offset) {
    if (!reader || reader->Error()) return nullptr;
    auto folder = std::make_shared<RAFFolder>();
    folder->reader = reader;
    folder->offset = offset;
    const std::uint16_t count = reader->U16(offset);
    if (reader->Error()) return folder;  // no entries
    std::uint64_t outside = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The entries follow the 2-byte count at 12 bytes each: for a folder at 8, the entry with
        // index 2 starts at 8 + 2 + 24 = 34.
        const std::uint64_t at = std::uint64_t(offset) + 2 + 12ull * i;
        auto tag = std::make_shared<RAFTag>();
        tag->tag = reader->U16(at);
        tag->type = reader->U16(at + 2);
        tag->count = reader->U32(at + 4);
        tag->value = reader->U32(at + 8);
        if (reader->Error()) return nullptr;
        outside += OutOfEntryBytes(tag->type, tag->count);
        folder->tags.push_back(std::move(tag));
    }
    // The count, the entries, the 4-byte link and the outside values must together fit behind the
    // offset. One long in a folder at 8 needs 8 + 2 + 12 + 4 = 26 bytes. A shortfall sets the
    // error but still returns the folder, which blocks later folder reads on this reader.
    if (std::uint64_t(offset) + 2 + 12ull * count + 4 + outside > reader->Bytes().size()) reader->SetError();
    return folder;
}

// A result other than null does not mean a complete header: 2 to 7 bytes with a valid byte-order
// mark give a container whose reader is in error. From 4 bytes on, the 42 is checked as well.
std::shared_ptr<RAFTiffContainer> RAFTiffContainer::Parse(std::string bytes) {
    if (bytes.size() < 2) return nullptr;
    bool little = false;
    if (bytes[0] == 'I' && bytes[1] == 'I')
        little = true;
    else if (!(bytes[0] == 'M' && bytes[1] == 'M'))
        return nullptr;
    auto c = std::make_shared<RAFTiffContainer>();
    c->reader_ = std::make_shared<RAFRawReader>(std::move(bytes), little);
    // The size is asked of the reader because the string has been moved into it.
    const std::size_t n = c->reader_->Bytes().size();
    if (n >= 4 && c->reader_->U16(2) != 42) return nullptr;
    if (n >= 8)
        c->first_ = c->reader_->U32(4);
    else
        c->reader_->SetError();
    return c;
}

std::pair<bool, std::uint32_t> RAFTiffContainer::Find(std::uint16_t tag) {
    if (!rootRead_) {
        // Set before reading, so a structure that fails is not read again and later calls answer
        // false at once.
        rootRead_ = true;
        const auto first = ReadFolder(reader_, first_);
        // The first folder has to be a bare pointer: one entry with count 1, whose value is the
        // offset of the folder that is searched.
        if (first && first->tags.size() == 1 && first->tags[0]->count == 1) {
            root_ = std::make_shared<RAFFolderRoot>();
            root_->reader = reader_;
            root_->raw = ReadFolder(reader_, first->tags[0]->value);
        }
    }
    if (!root_ || !root_->raw) return {false, 0};
    // With a repeated tag the first entry wins. The value is the entry's last four bytes as one
    // 32-bit number, whatever the type, so for data kept outside the entry it is an offset.
    for (const auto& t : root_->raw->tags)
        if (t->tag == tag) return {true, t->value};
    return {false, 0};
}

std::shared_ptr<PlaybackParameter> FindParameter(const PlaybackParameterList& list, std::uint16_t tag) {
    for (const auto& p : list)
        if (p->tag == tag) return p;
    return nullptr;
}

std::unique_ptr<RAFFile> RAFFile::Open(const std::filesystem::path& path) {
    auto f = std::make_unique<RAFFile>();
    if (!f->file_.Open(path)) return nullptr;
    f->size_ = f->file_.Size();
    unsigned char head[140] = {};
    const std::size_t got = f->file_.ReadAt(0, head, sizeof head);
    // The six offsets and lengths end at 84 + 6 * 4 = 108, so a shorter file cannot fill the part
    // both versions share.
    if (got < 108) return nullptr;
    if (std::memcmp(head, "FUJIFILM", 8) != 0 || std::memcmp(head + 8, "CCD-RAW ", 8) != 0) return nullptr;
    const bool v201 = std::memcmp(head + 16, "0201", 4) == 0;
    if (!v201 && std::memcmp(head + 16, "0200", 4) != 0) return nullptr;
    std::memcpy(f->magic.data(), head, 8);
    std::memcpy(f->format.data(), head + 8, 8);
    std::memcpy(f->version.data(), head + 16, 4);
    std::memcpy(f->cameraId.data(), head + 20, 8);
    std::memcpy(f->model.data(), head + 28, 32);
    std::memcpy(f->directoryVersion.data(), head + 60, 4);
    std::memcpy(f->unknown.data(), head + 64, 20);
    // The order of the pointers is the order in the file: entry i is read at 84 + 4 * i, so
    // rawLength comes from 104.
    std::uint32_t* six[] = {&f->jpegOffset,     &f->jpegLength, &f->playbackOffset,
                            &f->playbackLength, &f->rawOffset,  &f->rawLength};
    for (int i = 0; i < 6; ++i) *six[i] = Be32(head + 84 + 4 * i);
    if (v201) {
        // A short file leaves the later fields 0, as a "0200" file has them.
        f->compression = Be32(head + 108);
        f->chunkLength = Be32(head + 112);
        f->chunkStride = Be32(head + 116);
        for (int i = 0; i < 5; ++i) f->reserved[std::size_t(i)] = Be32(head + 120 + 4 * i);
    }
    return f;
}

// The field may use its 32 bytes without a terminator, so the end is searched for inside the array
// instead of relying on one.
std::string RAFFile::Model() const {
    const auto end = std::find(model.begin(), model.end(), '\0');
    return std::string(model.begin(), end);
}

// All or nothing: a zero length, a range outside the file, a failed allocation and a short read
// each give an empty string, so callers test for emptiness or size.
std::string RAFFile::ReadBytes(std::uint64_t offset, std::uint64_t length) {
    if (length == 0 || !file_.IsOpen() || offset > size_ || length > size_ - offset) return {};
    std::string out;
    try {
        out.assign(std::size_t(length), '\0');
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (file_.ReadAt(offset, out.data(), out.size()) != out.size()) return {};
    return out;
}

std::shared_ptr<PlaybackParameterList> RAFFile::ReadPlayback() {
    const std::string block = ReadBytes(playbackOffset, playbackLength);
    if (block.size() < 4) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    const std::uint32_t count = Be32(p);
    if ((count >> 16) != 0) return nullptr;
    auto list = std::make_shared<PlaybackParameterList>();
    // The count comes from the file, so the reservation is bounded by the block: a record takes at
    // least 4 bytes, and 65535 records claimed in 40 bytes reserve 10.
    list->reserve(std::min<std::size_t>(count, block.size() / 4));
    std::size_t at = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A record whose tag and size do not lie inside ends the list.
        if (block.size() - at < 4) return nullptr;
        auto rec = std::make_shared<PlaybackParameter>();
        rec->tag = std::uint16_t((p[at] << 8) | p[at + 1]);
        rec->size = std::uint16_t((p[at + 2] << 8) | p[at + 3]);
        // The last record may be cut short: with a size of 8 and 5 bytes left, data holds 5 while
        // size stays 8. The position still moves by the declared size, and passing the end with
        // records to come voids the whole list.
        const std::size_t left = block.size() - at - 4;
        rec->data = block.substr(at + 4, std::min<std::size_t>(rec->size, left));
        list->push_back(std::move(rec));
        at += 4 + std::size_t(list->back()->size);
        if (at > block.size()) {
            if (i + 1 < count) return nullptr;
            break;
        }
    }
    return list;
}

// Gathers the chunks, which lie chunkStride apart in the file, into one contiguous buffer. With
// rawLength 1000, chunkLength 250 and chunkStride 300, reads at 0, 300, 600 and 900 past rawOffset
// land at 0, 250, 500 and 750. A chunkLength of 0 means one chunk of the whole length.
std::string RAFFile::ReadRawRegionBytes() {
    // Comparing with the file size also limits the allocation below, since rawLength is read from
    // the header.
    if (rawLength == 0 || !file_.IsOpen() || rawLength > size_) return {};
    const std::uint32_t chunk = chunkLength != 0 ? chunkLength : rawLength;
    const std::uint32_t chunks = rawLength / chunk;
    std::string buffer;
    try {
        buffer.assign(rawLength, '\0');
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (std::uint32_t i = 0; i < chunks; ++i) {
        const std::uint64_t from = std::uint64_t(rawOffset) + std::uint64_t(i) * chunkStride;
        // A chunk the file does not hold to its end is data that ends early:
        // none of the region is handed on, rather than rows of zeros.
        if (file_.ReadAt(from, buffer.data() + std::size_t(i) * chunk, chunk) != chunk) return {};
    }
    return buffer;
}

std::shared_ptr<RAFTiffContainer> RAFFile::ReadRawRegion() {
    std::string bytes = ReadRawRegionBytes();
    if (bytes.empty()) return nullptr;
    return RAFTiffContainer::Parse(std::move(bytes));
}

std::optional<std::array<std::uint8_t, 4>> RAFFile::LayoutBytes() {
    const auto list = ReadPlayback();
    if (!list) return std::nullopt;
    const auto rec = FindParameter(*list, 0x130);
    // Both sizes are tested because a record cut off at the end of the block keeps its declared
    // size while holding fewer bytes.
    if (!rec || rec->size != 4 || rec->data.size() != 4) return std::nullopt;
    std::array<std::uint8_t, 4> b{};
    for (int i = 0; i < 4; ++i) b[std::size_t(i)] = std::uint8_t(rec->data[std::size_t(i)]);
    return b;
}

}  // namespace fujifilm
