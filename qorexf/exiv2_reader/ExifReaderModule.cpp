// The reader module: the one place where qorexf meets exiv2.
#include "ExifTable.h"

#include <exiv2/basicio.hpp>
#include <exiv2/bmffimage.hpp>
#include <exiv2/cr2image.hpp>
#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/jpgimage.hpp>
#include <exiv2/mrwimage.hpp>
#include <exiv2/orfimage.hpp>
#include <exiv2/properties.hpp>
#include <exiv2/rafimage.hpp>
#include <exiv2/tiffimage.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qorexf {
namespace {

// exiv2 is set up once for the process: its messages go nowhere (a damaged
// file is an answer of 0 here, not a line on the terminal), the XMP toolkit
// is initialised before any thread could race to do it, and the ISO
// base-media reader, which Debian builds but leaves off, reads CR3 files.
void InitialiseExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        try {
            (void)Exiv2::XmpParser::initialize();
        } catch (...) {
        }
        Exiv2::enableBMFF(true);
    });
}

// exiv2's view of a file that the caller holds open: reads at offsets of
// the caller's descriptor with a position of our own, so the caller's
// sequential position is never moved. The TIFF-based readers ask for the
// whole file as one block of memory: it is read into memory, not mapped,
// because a mapped file that another program shortens meanwhile ends the
// process with SIGBUS at the first page past its new end; read, a file
// that gives fewer bytes than it had at opening is refused as unreadable.
// Writing is refused. Seeks and reads behave as exiv2's memory source does,
// the one its own fuzzing runs on.
class FileSourceIo final : public Exiv2::BasicIo {
public:
    // `size` may stop short of the file's end: exiv2 then never reads past it.
    // A nonzero `renamed` is the file offset of a directory entry whose tag
    // exiv2 is shown as kRenamedTag (see below).
    FileSourceIo(const lumivex::RandomAccessFile& file, std::uint64_t size, std::uint64_t renamed = 0)
        : file_(file), size_(std::min(size, file.Size())), renamed_(renamed) {}

    // The tag an entry is renamed to: one no directory defines, which exiv2
    // keeps as plain bytes (both its bytes alike, so either byte order
    // reads it).
    static constexpr std::uint16_t kRenamedTag = 0xFFFF;
    ~FileSourceIo() override { (void)munmap(); }
    FileSourceIo(const FileSourceIo&) = delete;
    FileSourceIo& operator=(const FileSourceIo&) = delete;

    int open() override {
        position_ = 0;
        eof_ = false;
        return file_.IsOpen() ? 0 : 1;
    }
    int close() override {
        (void)munmap();
        return 0;
    }
    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }

    Exiv2::DataBuf read(long count) override {
        // Never more than the file still holds, whatever the count says.
        const std::uint64_t left = position_ < size_ ? size_ - position_ : 0;
        const long wanted = count <= 0 ? 0 : static_cast<long>(std::min<std::uint64_t>(count, left));
        Exiv2::DataBuf buffer(wanted);
        const long got = read(buffer.pData_, wanted);
        if (got < count) eof_ = true;
        buffer.size_ = got;
        return buffer;
    }
    long read(Exiv2::byte* buffer, long count) override {
        if (count <= 0 || buffer == nullptr) return 0;
        // Never past `size_`: a CR3 file is shown only up to its media box,
        // and exiv2 computes what is left as size() - tell().
        const std::uint64_t left = position_ < size_ ? size_ - position_ : 0;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), left));
        if (wanted == 0) {
            eof_ = true;
            return 0;
        }
        std::size_t got;
        if (wanted >= kWindow) {
            got = file_.ReadAt(position_, buffer, wanted);
        } else {
            // exiv2 walks markers and box headers a few bytes at a time: a
            // window of the file answers those without a system call each.
            if (position_ < windowStart_ || position_ + wanted > windowStart_ + windowLength_) {
                if (!window_) window_ = std::make_unique<Exiv2::byte[]>(kWindow);
                windowStart_ = position_;
                windowLength_ = file_.ReadAt(position_, window_.get(), kWindow);
            }
            const std::uint64_t end = windowStart_ + windowLength_;
            got = position_ < end ? static_cast<std::size_t>(std::min<std::uint64_t>(wanted, end - position_)) : 0;
            if (got) std::memcpy(buffer, window_.get() + (position_ - windowStart_), got);
        }
        Rename(buffer, position_, got);
        position_ += got;
        if (got < static_cast<std::size_t>(count)) eof_ = true;
        return static_cast<long>(got);
    }
    int getb() override {
        Exiv2::byte value = 0;
        return read(&value, 1) == 1 ? value : EOF;
    }
    void transfer(Exiv2::BasicIo&) override { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer"); }

    int seek(long offset, Position from) override {
        const long long base = from == beg ? 0 : from == cur ? static_cast<long long>(position_) : size_;
        long long target = 0;
        if (__builtin_add_overflow(base, static_cast<long long>(offset), &target) || target < 0) return 1;
        if (static_cast<std::uint64_t>(target) > size_) {
            eof_ = true;
            return 1;
        }
        position_ = static_cast<std::uint64_t>(target);
        eof_ = false;
        return 0;
    }

    Exiv2::byte* mmap(bool writeable) override {
        if (writeable) throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "writeable map");
        if (map_ != nullptr) return map_.get();
        if (size_ == 0) return &empty_;
        if (size_ > std::numeric_limits<std::size_t>::max()) throw Exiv2::Error(Exiv2::kerCallFailed, "mmap");
        // At most the size the file had at opening; a failed allocation is
        // an exception the caller answers as an unreadable file.
        const auto bytes = static_cast<std::size_t>(size_);
        auto block = std::make_unique_for_overwrite<Exiv2::byte[]>(bytes);
        if (file_.ReadAt(0, block.get(), bytes) != bytes) throw Exiv2::Error(Exiv2::kerCallFailed, "read");
        Rename(block.get(), 0, bytes);
        map_ = std::move(block);
        return map_.get();
    }
    int munmap() override {
        map_.reset();
        return 0;
    }

    long tell() const override { return static_cast<long>(position_); }
    std::size_t size() const override { return static_cast<std::size_t>(size_); }
    bool isopen() const override { return file_.IsOpen(); }
    int error() const override { return 0; }
    bool eof() const override { return eof_; }
    std::string path() const override { return file_.Path().string(); }

private:
    static constexpr std::size_t kWindow = 16 * 1024;

    // Bytes [at, at + n) of the file as exiv2 sees them: the renamed
    // entry's two tag bytes (the same in either byte order) replaced.
    void Rename(Exiv2::byte* bytes, std::uint64_t at, std::size_t n) const {
        if (renamed_ == 0) return;
        for (std::uint64_t i = renamed_; i < renamed_ + 2; ++i)
            if (i >= at && i - at < n) bytes[i - at] = static_cast<Exiv2::byte>(kRenamedTag >> 8);
    }

    const lumivex::RandomAccessFile& file_;
    const std::uint64_t size_;
    const std::uint64_t renamed_;
    std::unique_ptr<Exiv2::byte[]> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::uint64_t position_ = 0;
    bool eof_ = false;
    std::unique_ptr<Exiv2::byte[]> map_;
    Exiv2::byte empty_ = 0;
};

// Where the metadata of a CR3 file ends: the start of its first top-level
// "mdat" box, which holds the pixel data. exiv2's box reader loads every box
// it meets whole, the media data too, so it is shown the file only up to
// there (the CMT boxes sit in "moov", ahead of the media). The file's end
// when there is no "mdat" or the boxes stop making sense before one.
std::uint64_t Cr3MetadataEnd(const lumivex::RandomAccessFile& file) {
    const std::uint64_t size = file.Size();
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < 4096 && at + 8 <= size; ++boxes) {
        unsigned char head[16];
        if (file.ReadAt(at, head, 8) != 8) break;
        std::uint64_t length = static_cast<std::uint64_t>(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (std::memcmp(head + 4, "mdat", 4) == 0) return at;
        if (length == 1) {
            if (file.ReadAt(at + 8, head + 8, 8) != 8) break;
            length = 0;
            for (int i = 8; i < 16; ++i) length = length << 8 | head[i];
        }
        if (length < 8 || length > size - at) break;  // 0 (to the end) included
        at += length;
    }
    return size;
}

// Where the maker-note entry (tag 37500) of the Exif directory of a TIFF-
// structured file stands, or 0 without one. exiv2 reads the maker note as
// a directory of its own and gives up on the whole file (kerCorruptedMetadata)
// at one of its entries whose value lies beyond the file, where exiftool
// warns about that entry and reads the rest: the note holds nothing the
// table keeps, so the file is read again with that entry renamed.
std::uint64_t MakerNoteEntry(const lumivex::RandomAccessFile& file) {
    unsigned char h[8];
    if (file.ReadAt(0, h, 8) != 8) return 0;
    const bool big = h[0] == 'M' && h[1] == 'M';
    if (!big && !(h[0] == 'I' && h[1] == 'I')) return 0;
    const auto u16 = [&](const unsigned char* p) {
        return static_cast<std::uint16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    };
    const auto u32 = [&](const unsigned char* p) {
        return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    if (u16(h + 2) != 42) return 0;
    // The entry of `tag` in the directory at `ifd`, as its file offset.
    const auto find = [&](std::uint64_t ifd, std::uint16_t tag) -> std::uint64_t {
        unsigned char n[2];
        if (ifd == 0 || file.ReadAt(ifd, n, 2) != 2) return 0;
        const std::uint64_t count = u16(n);
        if (count * 12 > file.Size() - std::min(file.Size(), ifd + 2)) return 0;
        std::vector<unsigned char> entries(static_cast<std::size_t>(count * 12));
        if (file.ReadAt(ifd + 2, entries.data(), entries.size()) != entries.size()) return 0;
        for (std::uint64_t i = 0; i < count; ++i)
            if (u16(&entries[12 * i]) == tag) return ifd + 2 + 12 * i;
        return 0;
    };
    const std::uint64_t exifEntry = find(u32(h + 4), 34665);
    unsigned char at[4];
    if (exifEntry == 0 || file.ReadAt(exifEntry + 8, at, 4) != 4) return 0;
    return find(u32(at), 37500);
}

std::unique_ptr<Exiv2::Image> MakeReader(Container kind, Exiv2::BasicIo::AutoPtr io) {
    switch (kind) {
        case Container::kJpeg: return std::make_unique<Exiv2::JpegImage>(io, false);
        case Container::kTiff: return std::make_unique<Exiv2::TiffImage>(io, false);
        case Container::kCr2: return std::make_unique<Exiv2::Cr2Image>(io, false);
        case Container::kOrf: return std::make_unique<Exiv2::OrfImage>(io, false);
        case Container::kMrw: return std::make_unique<Exiv2::MrwImage>(io, false);
        case Container::kRaf: return std::make_unique<Exiv2::RafImage>(io, false);
        case Container::kCr3: return std::make_unique<Exiv2::BmffImage>(io, false);
        case Container::kNone: break;
    }
    return nullptr;
}

// exiv2's group of each directory slot.
int SlotOfGroup(const std::string& group) {
    if (group == "Image") return kSlotIfd0;
    if (group == "Photo") return kSlotExif;
    if (group == "GPSInfo") return kSlotGps;
    if (group == "Iop") return kSlotInterop;
    if (group == "Thumbnail") return kSlotIfd1;
    return -1;
}

}  // namespace
}  // namespace qorexf

extern "C" __attribute__((visibility("default"))) bool qorexf_read_table(const lumivex::RandomAccessFile* filePointer,
                                                                         qorexf::Container kind,
                                                                         qorexf::Table* tablePointer) noexcept {
    using namespace qorexf;
    const lumivex::RandomAccessFile& file = *filePointer;
    Table& table = *tablePointer;
    try {
        table.entries.clear();
        if (!file.IsOpen() || kind == Container::kNone) return false;
        InitialiseExiv2();
        const std::uint64_t end = kind == Container::kCr3 ? Cr3MetadataEnd(file) : file.Size();
        std::unique_ptr<Exiv2::Image> reader;
        try {
            Exiv2::BasicIo::AutoPtr io(new FileSourceIo(file, end));
            reader = MakeReader(kind, io);
            if (!reader) return false;
            reader->readMetadata();
        } catch (const Exiv2::AnyError&) {
            // One bad entry of the maker note costs that entry, not the file.
            const std::uint64_t note = kind == Container::kTiff || kind == Container::kCr2 ? MakerNoteEntry(file) : 0;
            if (note == 0) throw;
            Exiv2::BasicIo::AutoPtr io(new FileSourceIo(file, end, note));
            reader = MakeReader(kind, io);
            if (!reader) return false;
            reader->readMetadata();
        }
        bool ifd0 = false;
        std::vector<Exiv2::byte> bytes;
        for (const Exiv2::Exifdatum& datum : reader->exifData()) {
            const int slot = SlotOfGroup(datum.groupName());
            if (slot < 0) continue;
            ifd0 = ifd0 || slot == kSlotIfd0;
            const auto key = static_cast<std::uint32_t>(slot) << 16 | datum.tag();
            if (table.entries.count(key)) continue;
            Entry entry;
            const auto type = static_cast<long>(datum.typeId());
            entry.type = type > 0 && type <= 0xFFFF ? static_cast<std::uint16_t>(type) : 0;
            entry.count = static_cast<std::uint32_t>(std::max<long>(datum.count(), 0));
            const long size = datum.size();
            if (size > 0) {
                bytes.assign(static_cast<std::size_t>(size), 0);
                const long copied = datum.copy(bytes.data(), Exiv2::littleEndian);
                entry.bytes.assign(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<std::size_t>(std::clamp(copied, 0L, size)));
            }
            table.entries.emplace(key, std::move(entry));
        }
        if (!ifd0) table.entries.clear();
        return ifd0;
    } catch (...) {
        // Exiv2::AnyError, std::exception and whatever else a damaged
        // file provokes: no answer.
        table.entries.clear();
        return false;
    }
}
