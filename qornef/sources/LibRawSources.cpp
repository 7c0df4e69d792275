// The sources of the reads: LibRaw develops the file in the camera's colours
// and gives the as-shot white balance; the file's Exif directories (and
// LibRaw for the ISO) answer the metadata items.
#include "qornef/Nef.h"

#include "ExposureText.h"
#include "MakerNote.h"

#include "qorraw/RawDecoder.h"
#include "qorraw/RawFrame.h"

#include "qorexf/ExifRead.h"
#include "qorimg/TiffTagReader.h"

#include "platform/CLocaleText.h"
#include "platform/ImageBytes.h"

#include <libraw/libraw.h>

#include <cmath>
#include <map>
#include <new>

namespace lumivex::nef {

using lumivex::text::format_c;

NikonDevelopBackend::~NikonDevelopBackend() = default;
NikonWbSource::~NikonWbSource() = default;
NikonItemSource::~NikonItemSource() = default;

namespace {

using namespace lumivex::raw;

// Opens a LibRaw object for one file and gives null when LibRaw cannot read it. The memory limit
// is set before the file is touched, so it already holds for all later work on the object.
// Allocation can throw here, so the callers run it inside a try block.
std::unique_ptr<LibRaw> OpenRaw(const std::filesystem::path& path) {
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return nullptr;
    return raw;
}

// The camera's colours by the settings of the Canon development helper:
// as-shot white balance, the camera's matrix into sRGB, 16 bits, linear
// brightness, no flip.
class LibRawDevelop final : public NikonDevelopBackend {
public:
    // The steps depend on each other: opening fills the sizes, unpacking loads the sensor data,
    // and processing needs both. An exception is turned into a return code, so the caller sees
    // codes and not throws. Read the output on kSuccess alone, as its width and height are set
    // before the sample copy that may still fail.
    int Develop(const std::filesystem::path& path, NikonDeveloped& out) override {
        try {
            auto raw = OpenRaw(path);
            if (!raw) return kReadFailed;
            const auto& s = raw->imgdata.sizes;
            // Opening has read just the description of the picture, so an oversized one is refused
            // here before its pixels are unpacked.
            if (!CheckedImageBytes(s.width, s.height, 3, 4, kUnknownSourceBytes).fits()) return kNoMemory;
            if (raw->unpack() != LIBRAW_SUCCESS) return kReadFailed;
            // These settings are read by dcraw_process, so they must be set before that call; a
            // change after it would have no effect on the image.
            auto& p = raw->imgdata.params;
            p.use_camera_wb = 1;
            p.use_camera_matrix = 1;
            p.output_color = 1;
            p.output_bps = 16;
            // Without this LibRaw would pick a brightness from the picture's own histogram, and
            // the same scene values would develop differently from file to file.
            p.no_auto_bright = 1;
            // Zero overrides the orientation stored in the file, so a portrait shot keeps the
            // sensor's width and height and its rows are not turned.
            p.user_flip = 0;
            if (raw->dcraw_process() != LIBRAW_SUCCESS) return kReadFailed;
            int rc = 0;
            libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
            // A null image carries its reason in rc: a failed allocation is reported as kNoMemory,
            // anything else as a failed read.
            if (!image) return rc == LIBRAW_UNSUFFICIENT_MEMORY ? kNoMemory : kReadFailed;
            // The memory image is allocated by LibRaw and must go back through dcraw_clear_mem.
            // The holder does so on each return below and also when the copy into the output
            // throws.
            const std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(
                image, [](libraw_processed_image_t* i) { LibRaw::dcraw_clear_mem(i); });
            // The copy below takes three 16-bit samples per pixel. An image with one colour or
            // 8-bit samples would hold fewer bytes than that and be read past its end, so the
            // layout is checked first.
            if (rc != LIBRAW_SUCCESS || image->colors != 3 || image->bits != 16) return kReadFailed;
            out.width = image->width;
            out.height = image->height;
            // The factors are widened before multiplying: 30000 by 30000 pixels need 2,700,000,000
            // samples, more than a 32-bit int can hold.
            const std::size_t n = std::size_t(out.width) * std::size_t(out.height) * 3;
            const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
            // The samples are copied, so the output stays valid after the holder releases LibRaw's
            // image.
            out.rgb.assign(samples, samples + n);
            return kSuccess;
        } catch (const std::bad_alloc&) {
            // Running out of memory keeps its own code, so this handler has to stand before the
            // general one.
            return kNoMemory;
        } catch (...) {
            return kReadFailed;
        }
    }
};

// cam_mul: red [0], blue [2], green 1 [1], green 2 [3] (or [1] when [3] is 0).
class LibRawWb final : public NikonWbSource {
public:
    // Returns 0 on success and 1 on failure. Opening is enough because LibRaw reads the
    // multipliers with the metadata, so nothing is unpacked. The gains are written after all
    // checks have passed, and a failure leaves the caller's array as it was.
    int Gains(const std::filesystem::path& path, double gains[4]) override {
        try {
            auto raw = OpenRaw(path);
            if (!raw) return 1;
            const float* m = raw->imgdata.color.cam_mul;
            // The negated comparison also rejects NaN, which a plain test for zero or less would
            // let through.
            if (!(m[0] > 0) || !(m[1] > 0) || !(m[2] > 0)) return 1;
            // The output order is red, blue, green 1, green 2, unlike cam_mul. For example,
            // cam_mul {2.0, 1.0, 1.5, 0} gives {2.0, 1.5, 1.0, 1.0}, the last being the first
            // green standing in for the absent second.
            gains[0] = m[0];
            gains[1] = m[2];
            gains[2] = m[1];
            gains[3] = m[3] > 0 ? m[3] : m[1];
            return 0;
        } catch (...) {
            return 1;
        }
    }
};

// The items of the first image directory, the Exif directory, the GPS
// directory and the Nikon maker note; texts through CExifRead, numbers from
// the entries.
class ExifItems final : public NikonItemSource {
public:
    // Needs a readable TIFF structure with at least one directory. Everything after that is
    // optional: a missing Exif, GPS or maker note directory, failed text analysis or a LibRaw
    // failure leaves its part empty, and the items that depend on it are then absent.
    int Open(const std::filesystem::path& path) override {
        // The state of an earlier file has to go first, because Index does not overwrite tags that
        // are already in a map.
        Close();
        auto tiff = TiffTagReader::Open(path, 42);
        if (!tiff || tiff->ifds.empty()) return kReadFailed;
        // The reader is stored before the directories are followed, since Sub reads through this
        // member.
        tiff_ = std::move(tiff);
        Index(tiff_->ifds.front(), ifd0_);
        // Tags 34665 and 34853 hold the offsets of the Exif and GPS directories. The Exif one must
        // be indexed before the next lookup, because the maker note, tag 37500, is an entry inside
        // it.
        if (const auto* e = Find(ifd0_, 34665)) Sub(e->value, exif_);
        if (const auto* e = Find(ifd0_, 34853)) Sub(e->value, gps_);
        if (const auto* e = Find(exif_, 37500)) note_ = NikonMakerNote::Read(path, *tiff_, *e);
        if (exif_text_.OpenImage(path) && exif_text_.Analyze()) texts_ = true;
        try {
            // LibRaw serves the ISO and the size here. The object is dropped at the end of the
            // block, and an exception is swallowed so that the directory items stay available.
            if (auto raw = OpenRaw(path)) {
                iso_ = raw->imgdata.other.iso_speed;
                size_ = {raw->imgdata.sizes.width, raw->imgdata.sizes.height};
            }
        } catch (...) {
        }
        open_ = true;
        return kSuccess;
    }

    void Close() override {
        tiff_.reset();
        exif_text_.CloseImage();
        ifd0_.clear();
        exif_.clear();
        gps_.clear();
        note_.reset();
        texts_ = false;
        open_ = false;
        iso_ = 0;
        size_.reset();
    }

    // Tries Value on each known id and keeps those that give something, so the list agrees with
    // what Value answers. A source that is not open gives nullopt, while an open file without
    // items gives an empty list.
    std::optional<std::vector<std::uint32_t>> Items() override {
        if (!open_) return std::nullopt;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id : ItemIds())
            if (Value(id)) ids.push_back(id);
        return ids;
    }

    // The id chooses the source. Small ids are the TIFF or Exif tags themselves; ids from 0x30001
    // carry a GPS tag in the low 16 bits, so 0x30002 is GPS tag 2; ids from 0x80004 to 0x8009D go
    // to the maker note. An absent or unusable entry gives nullopt.
    std::optional<NikonItemValue> Value(std::uint32_t id) override {
        if (!open_) return std::nullopt;
        NikonItemValue v;
        switch (id) {
            case 256:
            case 257:
            case 262: return Integer(ifd0_, std::uint16_t(id));
            case 258: {
                const auto* e = Find(ifd0_, 258);
                if (!e) return std::nullopt;
                const auto values = Shorts(*e);
                if (values.empty()) return std::nullopt;
                // The number of samples goes first, then the bits of each: 8, 8, 8 becomes {3, 8,
                // 8, 8}.
                v.values.push_back(double(values.size()));
                for (auto x : values) v.values.push_back(x);
                return v;
            }
            case 282:
            case 283: return Reals(ifd0_, std::uint16_t(id), 1);
            case 270:
            case 271:
            case 272:
            case 305:
            case 315:
            case 33432: return Text(4, std::uint16_t(id));
            case 306: {
                auto t = Text(4, 306);
                if (!t) return std::nullopt;
                int f[6] = {};
                // All six fields must parse, so a blank or cut-off date gives no item. A good one
                // keeps its text and adds the numbers from year to second.
                if (lumivex::text::sscanf_c(t->text.c_str(), "%d:%d:%d %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4],
                                            &f[5]) != 6)
                    return std::nullopt;
                for (int x : f) t->values.push_back(x);
                return t;
            }
            case 33434: {
                const auto r = Rational(exif_, 33434);
                // A zero denominator has no value, and a zero numerator would make the remainder
                // in ExposureText NaN. With 10/1250 the remainder is 0 and the text is "1/125".
                if (!r || r->second == 0 || r->first == 0) return std::nullopt;
                const double n = r->first, d = r->second;
                // "1/N" only for a whole N: 6/10 s is 0.6 s, never "1/2".
                v.text = lumivex::nef::ExposureText(n, d);
                return v;
            }
            case 33437: {
                const auto r = Rational(exif_, 33437);
                if (!r || r->second == 0) return std::nullopt;
                // One decimal is kept: 28/10 reads "F2.8" and 8/1 reads "F8.0".
                v.text = format_c("F%.1f", double(r->first) / double(r->second));
                return v;
            }
            case 34850:
            case 37383: return Integer(exif_, std::uint16_t(id));
            case 36864: {
                const auto* e = Find(exif_, 36864);
                // The version is four characters without a terminating zero, so exactly four bytes
                // are copied by range.
                if (!e || e->count != 4) return std::nullopt;
                const auto b = tiff_->ReadBytes(e->value, 4);
                if (!b) return std::nullopt;
                v.text.assign(b->begin(), b->end());
                return v;
            }
            case 37380: return Reals(exif_, 37380, 1);
            case 37385: {
                const auto flash = Integer(exif_, 37385);
                if (!flash) return std::nullopt;
                // Bit 0 of the Exif flash value says whether the flash fired; the other bits
                // describe mode and return light. So 25 gives 1 and 16 gives 0.
                v.bytes.push_back(std::uint8_t(flash->number & 1));
                return v;
            }
            case 37386: return Reals(exif_, 37386, 1);
            case 0x80002:
                // Zero means that LibRaw did not open the file or found no speed.
                if (iso_ <= 0) return std::nullopt;
                v.text = format_c("ISO%d", int(std::lround(iso_)));
                return v;
            case 0x30001:
            case 0x30003: {
                const auto t = Text(1, std::uint16_t(id & 0xFFFF));
                if (!t || t->text.empty()) return std::nullopt;
                const char c = t->text[0];
                v.integer = true;
                // The reference letter becomes a number shared by latitude and longitude: N 0, S
                // 1, E 2, W 3, and -1 for any other letter. The match is case-sensitive.
                v.number = c == 'N' ? 0 : c == 'S' ? 1 : c == 'E' ? 2 : c == 'W' ? 3 : -1;
                return v;
            }
            case 0x30002:
            case 0x30004:
            // Three rationals are required: degrees, minutes and seconds for a position, hours,
            // minutes and seconds for the time.
            case 0x30007: return Reals(gps_, std::uint16_t(id & 0xFFFF), 3);
            case 0x30006: {
                auto a = Reals(gps_, 6, 1);
                if (!a) return std::nullopt;
                // GPS altitude is stored without a sign, and a reference of 1 means below sea
                // level: 120 with reference 1 becomes -120. Without a reference entry the value
                // stays positive.
                if (const auto below = Integer(gps_, 5); below && below->number == 1) a->values[0] = -a->values[0];
                return a;
            }
            case 0x30008:
            case 0x30012: return Text(1, std::uint16_t(id & 0xFFFF));
            default:
                if (id >= 0x80004 && id <= 0x8009D && note_) return note_->Item(id);
                return std::nullopt;
        }
    }

    std::optional<std::pair<int, int>> DevelopedSize() override { return size_; }

private:
    using Entries = std::map<std::uint16_t, TiffTagReader::Entry>;

    // When a tag occurs twice the first entry wins, because emplace leaves an existing key alone.
    static void Index(const TiffTagReader::Ifd& ifd, Entries& out) {
        for (const auto& e : ifd) out.emplace(e.tag, e);
    }
    // The pointer leads into the map and is valid until Close or the next Open clears it.
    static const TiffTagReader::Entry* Find(const Entries& dir, std::uint16_t tag) {
        const auto it = dir.find(tag);
        return it == dir.end() ? nullptr : &it->second;
    }
    void Sub(std::uint32_t offset, Entries& out) {
        const auto chain = tiff_->ReadIfdChain(offset);
        if (chain && !chain->empty()) Index(chain->front(), out);
    }
    // Assembles four bytes in the file's own order. They are widened before the shift, as a top
    // byte of 0x80 or more would not fit a signed int.
    std::uint32_t U32(const std::uint8_t* p) const {
        return tiff_->bigEndian
                   ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    std::vector<std::uint32_t> Shorts(const TiffTagReader::Entry& e) const {
        std::vector<std::uint32_t> out;
        // The cap of 16 keeps a damaged count from causing a large read; an empty result tells the
        // caller there is no item.
        if (e.type != 3 || e.count == 0 || e.count > 16) return out;
        // One or two shorts fit the four-byte value field, so they come from the entry with the
        // first in the low half. From three on the field is an offset.
        if (e.count <= 2) {
            out.push_back(e.value & 0xFFFF);
            if (e.count == 2) out.push_back(e.value >> 16);
            return out;
        }
        const auto b = tiff_->ReadBytes(e.value, e.count * 2);
        if (!b) return out;
        for (std::uint32_t i = 0; i < e.count; ++i) {
            const std::uint8_t* p = b->data() + 2 * i;
            out.push_back(tiff_->bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        }
        return out;
    }
    std::optional<NikonItemValue> Integer(const Entries& dir, std::uint16_t tag) const {
        const auto* e = Find(dir, tag);
        // BYTE too: GPSAltitudeRef is one.
        if (!e || e->count != 1 || (e->type != 1 && e->type != 3 && e->type != 4)) return std::nullopt;
        NikonItemValue v;
        v.integer = true;
        // A narrower type uses just the low bits of the value field, so the rest is masked off.
        v.number = e->type == 1 ? (e->value & 0xFF) : e->type == 3 ? (e->value & 0xFFFF) : e->value;
        return v;
    }
    // The first rational of an entry (unsigned or signed) as two numbers.
    std::optional<std::pair<double, double>> Rational(const Entries& dir, std::uint16_t tag) const {
        // Raw mode keeps a zero denominator visible, where plain Reals would turn it into 0.0. The
        // exposure and aperture items rely on that to give no item.
        const auto v = Reals(dir, tag, 1, true);
        if (!v) return std::nullopt;
        return std::pair{v->values[0], v->values[1]};
    }
    // `n` rationals as reals (or, raw, the first as numerator, denominator).
    std::optional<NikonItemValue> Reals(const Entries& dir, std::uint16_t tag, std::uint32_t n,
                                        bool raw = false) const {
        const auto* e = Find(dir, tag);
        if (!e || (e->type != 5 && e->type != 10) || e->count < n) return std::nullopt;
        const auto b = tiff_->ReadBytes(e->value, 8 * n);
        if (!b) return std::nullopt;
        NikonItemValue v;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = U32(b->data() + 8 * i), c = U32(b->data() + 8 * i + 4);
            // Type 10 is the signed rational: the bits 0xFFFFFFFF mean -1 there and 4294967295 in
            // type 5.
            const double num = e->type == 10 ? double(std::int32_t(a)) : double(a);
            const double den = e->type == 10 ? double(std::int32_t(c)) : double(c);
            if (raw) {
                v.values = {num, den};
                return v;
            }
            v.values.push_back(den == 0 ? 0.0 : num / den);
        }
        return v;
    }
    std::optional<NikonItemValue> Text(std::uint16_t slot, std::uint16_t tag) const {
        NikonItemValue v;
        // The slot selects the directory in the text reader: the callers pass 4 for tags of the
        // first image directory and 1 for GPS tags.
        if (!texts_ || !exif_text_.GetData(slot, tag, &v.text)) return std::nullopt;
        return v;
    }

    // Mutable because the const helpers read file bytes through it.
    mutable std::optional<TiffTagReader> tiff_;
    CExifRead exif_text_;
    Entries ifd0_, exif_, gps_;
    std::optional<NikonMakerNote> note_;
    bool texts_ = false;
    bool open_ = false;
    float iso_ = 0;
    std::optional<std::pair<int, int>> size_;
};

}  // namespace

// The two static objects are shared by all callers and live until the program ends, so the
// pointers stay valid and must not be deleted. They can be shared because neither keeps anything
// between calls.
NefSources DefaultSources() {
    static LibRawDevelop develop;
    static LibRawWb wb;
    // The item source keeps its open file between Open and Close: every read
    // has its own (MakeRequiredHeader without a source makes one).
    return {&develop, &wb, nullptr};
}

std::unique_ptr<NikonItemSource> MakeExifItemSource() { return std::make_unique<ExifItems>(); }

}  // namespace lumivex::nef
