// The CR3 box tree and what the Canon reader locates in it.
#include "qorcrw/CR3Container.h"

#include "platform/RandomAccessFile.h"
#include "qorexf/ExifRead.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>

using lumivex::RandomAccessFile;

// Reads the boxes of a CR3 file into a tree and then picks out the tracks and pictures a reader
// asks for. Analyze rewinds the file and lets ReadBoxes read a header, have CreateBox choose the
// class, load the payload and recurse into container types. The Find methods walk the finished
// tree and hand out raw pointers that the tree still owns, so the next Analyze invalidates them.
// CCR3ReadImage runs that parse, matches CCDT entries to tracks and keeps the boxes in kinds_,
// which the offset and size queries read. The file has to be set before Analyze, and Analyze run
// before the queries.
CCR3Container::~CCR3Container() = default;

namespace {

// The cast comes before the shift, because p[0] << 24 in plain int would overflow for bytes from
// 0x80 up. Bytes 00 01 02 03 give 0x00010203, which is 66051.
std::uint32_t BE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t BE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

template <class T>
std::unique_ptr<CCR3Box> Make() {
    // A failed allocation becomes a null pointer instead of an exception; ReadBoxes then skips
    // that box and goes on at its end.
    return std::unique_ptr<CCR3Box>(new (std::nothrow) T);
}

// Guards the type strings that callers pass to the Find methods. Null and anything shorter than
// four characters are refused before IsType sees them.
bool TypeOk(const char* t) { return t && std::strlen(t) >= 4; }

}  // namespace

// The static_casts in this file rely on the class chosen here: a box found as "CCDT" is cast to
// CCR3CCDTBox without a check, and likewise for the other types. Changing a class in this chain
// means changing the casts for it too. A type that is not listed becomes a plain CCR3Box, so it
// still holds its place in the tree.
std::unique_ptr<CCR3Box> CCR3Container::CreateBox(const CCR3Box& h) {
    auto is = [&](const char* t) { return h.IsType(t); };
    std::unique_ptr<CCR3Box> box;
    if (is("CCDT"))
        box = Make<CCR3CCDTBox>();
    else if (is("CCTP"))
        box = Make<CCR3CCTPBox>();
    else if (is("CDI1"))
        box = Make<CCR3CDI1Box>();
    else if (is("CMP1"))
        box = Make<CCR3CMP1Box>();
    else if (is("CMT1") || is("CMT2") || is("CMT3") || is("CMT4"))
        box = Make<CCR3CMTxBox>();
    else if (is("CNCV"))
        box = Make<CCR3CNCVBox>();
    else if (is("CRAW"))
        box = Make<CCR3CRAWBox>();
    else if (is("CTBO"))
        box = Make<CCR3CTBOBox>();
    else if (is("CTMD"))
        box = Make<CCR3CTMDBox>();
    else if (is("IAD1"))
        box = Make<CCR3IAD1Box>();
    else if (is("PRVW"))
        box = Make<CCR3PRVWBox>();
    else if (is("THMB"))
        box = Make<CCR3THMBBox>();
    else if (is("co64") || is("stco"))
        box = Make<CCR3co64Box>();
    else if (is("ftyp"))
        box = Make<CCR3ftypBox>();
    else if (is("hdlr"))
        box = Make<CCR3hdlrBox>();
    else if (is("mdhd"))
        box = Make<CCR3mdhdBox>();
    else if (is("mvhd"))
        box = Make<CCR3mvhdBox>();
    else if (is("stsc"))
        box = Make<CCR3stscBox>();
    else if (is("stsd"))
        box = Make<CCR3Full2Box>();
    else if (is("stsz"))
        box = Make<CCR3stszBox>();
    else if (is("stts"))
        box = Make<CCR3sttsBox>();
    else if (is("tkhd"))
        box = Make<CCR3tkhdBox>();
    else if (is("uuid") && h.IsKnownUUID(CR3_UUID_PREVIEW))
        box = Make<CCR3Full2Box>();
    else if (is("vmhd"))
        box = Make<CCR3vmhdBox>();
    else
        box = Make<CCR3Box>();
    // The new object takes over the header before it is handed out, since reading its payload, the
    // container test and the limit for its children all depend on it.
    if (box) box->CopyHeader(h);
    return box;
}

bool CCR3Container::IsContainer(const CCR3Box& b) {
    static const char* const kinds[] = {"CCTP", "CDI1", "CRAW", "dinf", "mdia", "minf", "moov", "stbl", "stsd", "trak"};
    for (const char* k : kinds)
        if (b.IsType(k)) return true;
    // A uuid box is searched for children only under these two identifiers; with another one it
    // stays a leaf.
    return b.IsType("uuid") && (b.IsKnownUUID(CR3_UUID_METADATA) || b.IsKnownUUID(CR3_UUID_PREVIEW));
}

// On success the file stands right behind the header and headerLength is 8, 16, 24 or 32,
// depending on the long size and the uuid. False means the header could not be read whole or gave
// no usable size, and it ends the level in ReadBoxes.
bool CCR3Container::ReadBoxHeader(CCR3Box& h) {
    h.Init();
    h.start = file_->Tell();
    std::uint8_t b[16];
    if (file_->Read(b, 8) != 8) return false;
    const std::uint32_t size32 = BE32(b);
    std::memcpy(h.type, b + 4, 4);
    h.headerLength = 8;
    // A 32-bit size of 1 says that the real size follows as 64 bits. The words 00000001 and
    // 00000000 give 4294967296 bytes.
    if (size32 == 1) {
        if (file_->Read(b + 8, 8) != 8) return false;
        h.size = std::uint64_t(BE32(b + 8)) << 32 | BE32(b + 12);
        h.headerLength = 16;
        if (h.size == 0) return false;
    } else if (size32 == 0) {
        // The last box of the file runs to its end.
        h.size = file_->Size() > h.start ? file_->Size() - h.start : 0;
        if (h.size == 0) return false;
    } else {
        h.size = size32;
    }
    // The identifier counts as part of the header, so a short uuid box has 8 + 16 = 24 header
    // bytes. Its first three fields are big-endian numbers, the last eight bytes are kept as they
    // come.
    if (h.IsType("uuid")) {
        if (file_->Read(b, 16) != 16) return false;
        h.uuid.data1 = BE32(b);
        h.uuid.data2 = BE16(b + 4);
        h.uuid.data3 = BE16(b + 6);
        std::memcpy(h.uuid.data4, b + 8, 8);
        h.headerLength += 16;
    }
    return true;
}

// Without a parent a call reads a single box and returns 1, and Analyze repeats it. With a parent
// a call loops over the siblings until the parent's end. A return of 0 means that reading stopped
// early; the recursive call ignores it, because the Seek to the box's end puts the file back in
// place whatever happened inside.
int CCR3Container::ReadBoxes(CCR3Box* parent, int depth) {
    if (!file_) return 0;
    for (;;) {
        CCR3Box header;
        // count_ runs over the whole tree and not one level, so a file full of tiny boxes stops at
        // the same bound as a deeply nested one.
        if (count_ >= kMaxBoxes || !ReadBoxHeader(header)) return 0;
        ++count_;
        // A size that wraps around the offsets would move back into the
        // file: the level ends there.
        if (header.size > std::numeric_limits<std::uint64_t>::max() - header.start) return 0;
        // A child ends with its parent at the latest: a box that claims to
        // run past it would read its parent's later siblings again, and K
        // such boxes would read the same bytes K times. So the boxes' own
        // bytes never overlap, and all their tables together hold no more
        // than the file.
        if (parent) {
            // With a parent ending at 1000, a child at 900 that claims 300 bytes is cut to 100. A
            // child at 996 with an 8-byte header would reach 1004, so the level ends without it.
            const std::uint64_t limit = parent->End();
            if (header.start + header.headerLength > limit) return 1;
            header.size = std::min(header.size, limit - header.start);
        }
        const std::uint64_t end = header.start + header.size;
        if (auto box = CreateBox(header)) {
            auto* sizes = header.IsType("stsz") ? static_cast<CCR3stszBox*>(box.get()) : nullptr;
            // The budget has to be set before Read, which is where the table gets loaded. It is
            // what earlier stsz boxes have left over.
            if (sizes) sizes->entryBudget = sampleEntries_;
            if (box->Read(*file_)) {
                // The min keeps the unsigned budget from wrapping below zero.
                if (sizes) sampleEntries_ -= std::min<std::uint64_t>(sampleEntries_, sizes->table.size());
                // Children begin where Read stopped, when the box has room
                // for any; deeper nesting than the bound keeps the box
                // without them.
                if (IsContainer(*box) && depth < kMaxDepth && file_->Tell() < end) ReadBoxes(box.get(), depth + 1);
                // The box joins the tree after its children are read. Until then the local pointer
                // owns it, and box.get() stays valid as their parent.
                auto& list = parent ? parent->children : boxes_;
                try {
                    // If the list cannot grow, this box and its subtree are dropped and reading
                    // goes on with the next one.
                    list.push_back(std::move(box));
                } catch (const std::bad_alloc&) {
                }
            }
        }
        // The position is set from the header and not from where Read stopped, so a box that
        // failed or left bytes unread does not shift its siblings.
        file_->Seek(end);
        if (!parent) return 1;
        if (end >= parent->End()) return 1;
    }
}

// Returns 1 whenever there is a file, even if no box was found; the Find methods then return false
// on the empty tree.
int CCR3Container::Analyze() {
    if (!file_) return 0;
    boxes_.clear();
    count_ = 0;
    // All the file's sample-size tables together: no more entries than the
    // file has 32-bit words.
    sampleEntries_ = file_->Size() / 4;
    // The caller's file position is put back at the end, so parsing does not disturb other reading
    // from the same file.
    const std::uint64_t remembered = file_->Tell();
    file_->Seek(0);
    while (ReadBoxes(nullptr, 0)) {
    }
    file_->Seek(remembered);
    return 1;
}

// Collects matches at or below `from`, which is itself tested. True means only that the search
// ran: the list may still be empty, so callers check both.
bool CCR3Container::FindBoxesIn(const char* type, std::vector<CCR3Box*>& out, CCR3Box* from, bool clear) const {
    if (boxes_.empty() || !TypeOk(type) || !from) return false;
    if (clear) out.clear();
    // An explicit stack: a tree as deep as the reading bound allows stays
    // off the call stack here too.
    std::vector<CCR3Box*> stack{from};
    while (!stack.empty()) {
        CCR3Box* b = stack.back();
        stack.pop_back();
        if (b->IsType(type)) out.push_back(b);
        // Children go onto the stack in reverse so that the first one is popped first. For
        // children A and B, A and all below it come before B, which gives file order.
        // CCR3ReadImage needs that order to pair trak and tkhd boxes by index.
        for (auto it = b->children.rbegin(); it != b->children.rend(); ++it) stack.push_back(it->get());
    }
    return true;
}

bool CCR3Container::FindBoxes(const char* type, std::vector<CCR3Box*>& out) const {
    if (boxes_.empty() || !TypeOk(type)) return false;
    out.clear();
    // The list was cleared once above; each root now appends, as clearing here would lose the
    // matches of the roots before it.
    for (const auto& b : boxes_) FindBoxesIn(type, out, b.get(), false);
    return true;
}

// On false *found keeps its old value, so callers set it to null first or test the result.
bool CCR3Container::FindFirstBox(const char* type, CCR3Box** found, CCR3Box* from) const {
    if (!found) return false;
    std::vector<CCR3Box*> all;
    if (!FindBoxesIn(type, all, from, true) || all.empty()) return false;
    *found = all.front();
    return true;
}

std::string CCR3Container::GetTreeText() const {
    std::string out;
    for (const auto& b : boxes_) out += b->GetTreeText(0);
    return out;
}

// --- CCR3ReadImage ---

namespace {

// The last four numbers are margins to cut from each side, not the corners of a rectangle. A width
// or height of 0 lets the row fit an image of any size.
struct TrimRow {
    const char* model;
    int width, height, left, top, right, bottom;
};

// The first fitting row wins, so the row for one image size must stand before the same model's row
// for the remaining sizes, as with the EOS RP.
const TrimRow kTrim[] = {
    {"Canon EOS Kiss M", 0, 0, 264, 36, 0, 0},   {"Canon EOS M50", 0, 0, 264, 36, 0, 0},
    {"Canon EOS Ra", 0, 0, 144, 46, 0, 0},       {"Canon EOS R", 0, 0, 144, 46, 0, 0},
    {"Canon EOS RP", 4032, 2656, 112, 44, 8, 0}, {"Canon EOS RP", 0, 0, 120, 44, 0, 0},
    {"Canon EOS Kiss X10", 0, 0, 264, 36, 0, 0}, {"Canon EOS 250D", 0, 0, 264, 36, 0, 0},
    {"Canon EOS 200D II", 0, 0, 264, 36, 0, 0},  {"Canon EOS Digital Rebel SL3", 0, 0, 264, 36, 0, 0},
    {"Canon EOS 90D", 0, 0, 144, 72, 0, 0},      {"Canon EOS M6 Mark II", 0, 0, 144, 72, 0, 0},
    {"Canon EOS M200", 0, 0, 264, 36, 0, 0},     {"Canon EOS-1D X Mark III", 0, 0, 72, 38, 0, 0},
    {"Canon EOS R3", 0, 0, 160, 120, 0, 0},      {"Canon EOS R5", 0, 0, 128, 96, 0, 0},
    {"Canon EOS R6", 0, 0, 72, 38, 0, 0},        {"Canon EOS Kiss X10i", 0, 0, 264, 36, 0, 0},
    {"Canon EOS 850D", 0, 0, 264, 36, 0, 0},     {"Canon EOS Rebel T8i", 0, 0, 264, 36, 0, 0},
};

// Compares whole names without regard to case. The length test keeps "Canon EOS R" from matching
// "Canon EOS R5".
bool SameText(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The camera model (tag 0x0110) of the 0th directory that CMT1 holds: a
// TIFF structure whose offsets count from the payload's start.
std::string ModelFromCmt1(const RandomAccessFile& f, const CCR3CMTxBox& cmt) {
    const std::uint64_t base = cmt.payloadPosition, length = cmt.payloadLength;
    auto read = [&](std::uint64_t at, void* to, std::size_t n) {
        // Testing at <= length first keeps length - at from wrapping. With a length of 100, 12
        // bytes at 96 are refused, since only 4 remain.
        return at <= length && n <= length - at && f.ReadAt(base + at, to, n) == n;
    };
    std::uint8_t h[8];
    if (!read(0, h, 8)) return {};
    const bool big = h[0] == 'M' && h[1] == 'M';
    if (!big && !(h[0] == 'I' && h[1] == 'I')) return {};
    auto u16 = [&](const std::uint8_t* p) {
        return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    };
    auto u32 = [&](const std::uint8_t* p) {
        return big ? BE32(p) : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    if (u16(h + 2) != 42) return {};
    const std::uint64_t ifd = u32(h + 4);
    std::uint8_t n2[2];
    if (!read(ifd, n2, 2)) return {};
    const unsigned n = u16(n2);
    for (unsigned i = 0; i < n; ++i) {
        std::uint8_t e[12];
        // Entries are 12 bytes each and follow the 2-byte count, so entry 3 starts at ifd + 38.
        if (!read(ifd + 2 + 12ull * i, e, 12)) return {};
        if (u16(e) != 0x0110) continue;
        const std::uint32_t count = u32(e + 4);
        // The text must lie inside the payload before anything is sized.
        if (count > 4 && (u32(e + 8) > length || count > length - u32(e + 8))) return {};
        std::string text(count, '\0');
        // A value of up to four bytes sits in the entry itself; a longer one has its offset there.
        if (count <= 4) {
            std::memcpy(text.data(), e + 8, count);
        } else if (!read(u32(e + 8), text.data(), count)) {
            return {};
        }
        // The stored count includes the closing zero byte. Left in, it would make the text one
        // character longer and SameText would refuse it.
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    return {};
}

}  // namespace

CCR3ReadImage::CCR3ReadImage() = default;
CCR3ReadImage::~CCR3ReadImage() = default;

// The file is borrowed, not owned, and must outlive the calls that read from it. Results of an
// earlier file stay until Analyze resets them.
void CCR3ReadImage::SetCFilePointer(RandomAccessFile* file, const std::filesystem::path& path) {
    file_ = file;
    path_ = path;
}

// Returns 0 when the tracks cannot be paired, though model_ may be filled by then. A missing
// thumbnail or preview is no failure and just leaves its entry null.
int CCR3ReadImage::Analyze() {
    model_.clear();
    std::fill(std::begin(kinds_), std::end(kinds_), nullptr);
    exif_.reset();
    if (file_) {
        exif_ = std::make_unique<CExifRead>();
        if (exif_->SetCFilePointer(file_, path_) && !exif_->Analyze()) exif_.reset();
        if (exif_) (void)exif_->GetData(4, 0x0110, &model_);
    }
    if (!CCR3Container::Analyze()) return 0;
    // The same tag read from CMT1's directory where the Exif reader gives
    // none.
    if (model_.empty()) {
        std::vector<CCR3Box*> cmt;
        if (FindBoxes("CMT1", cmt) && !cmt.empty())
            model_ = ModelFromCmt1(*file_, static_cast<const CCR3CMTxBox&>(*cmt.front()));
    }
    std::vector<CCR3Box*> ccdt, trak, tkhd;
    const bool found = FindBoxes("CCDT", ccdt) && FindBoxes("trak", trak) && FindBoxes("tkhd", tkhd);
    // trak[i] and tkhd[i] are taken as belonging together, which needs equal counts.
    if (!found || ccdt.empty() || trak.empty() || tkhd.empty() || trak.size() < ccdt.size() ||
        trak.size() != tkhd.size())
        return 0;
    for (CCR3Box* b : ccdt) {
        const auto& c = static_cast<const CCR3CCDTBox&>(*b);
        int kind;
        if (c.imageType == 0)
            kind = CR3_RAW_BIG;
        else if (c.imageType == 1)
            kind = CR3_RAW_SMALL;
        else if (c.imageType == 16)
            kind = CR3_JPEG;
        else
            continue;
        kinds_[kind] = nullptr;
        for (std::size_t i = 0; i < tkhd.size(); ++i) {
            // trakIndex is compared with the track's id and not used as a position. With ids 1, 2,
            // 3 an index of 3 selects trak[2]; without a match the kind stays null.
            if (static_cast<const CCR3tkhdBox&>(*tkhd[i]).trackId == c.trakIndex) {
                kinds_[kind] = trak[i];
                break;
            }
        }
    }
    std::vector<CCR3Box*> found2;
    if (FindBoxes("moov", found2) && !found2.empty()) {
        std::vector<CCR3Box*> uuids;
        if (FindBoxesIn("uuid", uuids, found2.front(), true)) {
            for (CCR3Box* u : uuids) {
                if (!u->IsKnownUUID(CR3_UUID_METADATA)) continue;
                CCR3Box* thmb = nullptr;
                if (FindFirstBox("THMB", &thmb, u)) kinds_[CR3_THUMBNAIL] = thmb;
                break;
            }
        }
    }
    std::vector<CCR3Box*> uuids;
    if (FindBoxes("uuid", uuids)) {
        for (CCR3Box* u : uuids) {
            if (!u->IsKnownUUID(CR3_UUID_PREVIEW)) continue;
            CCR3Box* prvw = nullptr;
            if (FindFirstBox("PRVW", &prvw, u)) kinds_[CR3_PREVIEW] = prvw;
            break;
        }
    }
    return 1;
}

// 0 stands for nothing found. The thumbnail and preview boxes know their picture's position
// themselves, while a track takes the first entry of its co64 table.
std::uint64_t CCR3ReadImage::GetDataOffset(int kind) const {
    CCR3Box* b = GetKindBox(kind);
    if (!b) return 0;
    if (kind == CR3_THUMBNAIL) return static_cast<const CCR3THMBBox&>(*b).imagePosition;
    if (kind == CR3_PREVIEW) return static_cast<const CCR3PRVWBox&>(*b).imagePosition;
    CCR3Box* co = nullptr;
    if (!FindFirstBox("co64", &co, b)) return 0;
    const auto& t = static_cast<const CCR3co64Box&>(*co).table;
    return t.empty() ? 0 : t.front();
}

std::uint32_t CCR3ReadImage::GetDataSize(int kind) const {
    CCR3Box* b = GetKindBox(kind);
    if (!b) return 0;
    if (kind == CR3_THUMBNAIL) return static_cast<const CCR3THMBBox&>(*b).jpegSize;
    if (kind == CR3_PREVIEW) return static_cast<const CCR3PRVWBox&>(*b).jpegSize;
    CCR3Box* sz = nullptr;
    if (!FindFirstBox("stsz", &sz, b)) return 0;
    const auto& t = static_cast<const CCR3stszBox&>(*sz).table;
    return t.empty() ? 0 : t.front();
}

// A raw area of 6000 x 4000 with margins 120, 44, 0, 0 gives 5880 x 3956. Without a main raw track
// or its CMP1 box the size is empty.
lumivex::Size CCR3ReadImage::GetImageSize() const {
    CCR3Box* trak = GetKindBox(CR3_RAW_BIG);
    CCR3Box* cmp = nullptr;
    if (!trak || !FindFirstBox("CMP1", &cmp, trak)) return {};
    const auto& c = static_cast<const CCR3CMP1Box&>(*cmp);
    const lumivex::Size raw{int(c.imageWidth), int(c.imageHeight)};
    lumivex::Rect t;
    GetTrimRect(raw, &t);
    return {raw.cx - (t.left + t.right), raw.cy - (t.top + t.bottom)};
}

lumivex::Size CCR3ReadImage::GetCropSize() const {
    CCR3Box* trak = GetKindBox(CR3_RAW_BIG);
    CCR3Box* iad = nullptr;
    if (!trak || !FindFirstBox("IAD1", &iad, trak)) return {};
    const auto& a = static_cast<const CCR3IAD1Box&>(*iad).cropArea;
    // The edges are inclusive, hence the + 1: columns 10 to 19 are 10 wide.
    return {int(a.right) - int(a.left) + 1, int(a.bottom) - int(a.top) + 1};
}

// An unknown model is no error: the result is true with zero margins. False is returned only for a
// null `trim`.
bool CCR3ReadImage::GetTrimRect(lumivex::Size image, lumivex::Rect* trim) const {
    if (!trim) return false;
    *trim = {};
    for (const auto& r : kTrim) {
        if (!SameText(model_, r.model)) continue;
        if (r.width == 0 || r.height == 0 || (r.width == image.cx && r.height == image.cy)) {
            *trim = {r.left, r.top, r.right, r.bottom};
            break;
        }
    }
    return true;
}
