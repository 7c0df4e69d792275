/*
 * Fetches one picture from a scanner through SANE and stores it in a CImage. After Create has
 * started SANE, Read finds or takes a device name, opens the device, applies the options and
 * passes it to ReadStream as a ScanStream. ReadStream gathers one or three frames with ReadFrame,
 * has Consistent check that they belong together and lets Build copy them into the image planes.
 * Results are integer codes, with 0 for success. SANE's state is shared by the whole process under
 * g_lock, and only the object that started it shuts it down.
 */
#include "qortwn/ZylTwn.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/LumivexException.h"
#include "qorcim/VmImage.h"
#include "qorreg/Registry.h"

#include <sane/sane.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, clang through __has_feature. The second test
// is nested, because a compiler without __has_feature could not parse the call.
#define LUMIVEX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEX_LEAK_CHECKED 1
#endif
#endif
#ifdef LUMIVEX_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

constexpr int kOk = 0;
constexpr int kOpenError = 3;
constexpr int kIoError = 4;
constexpr int kBadOption = 5;
constexpr int kNoMemory = 6;
constexpr int kUnsupported = 17;
constexpr int kCancelled = 22;
constexpr int kNoScanner = 24;

constexpr std::int64_t kMaxSide = 65535;
constexpr std::int64_t kMaxPlanePixels = std::int64_t{1} << 31;
// A frame of unknown height grows by this many lines at a time.
constexpr std::int64_t kGrowLines = 256;

// SANE's state for the process: sane_init and sane_exit each run once.
std::mutex g_lock;
// True from a successful sane_init until sane_exit.
bool g_ready = false;
// Once set it stays set, after a failed start as well as after a shutdown, and keeps Create from
// calling sane_init again.
bool g_ended = false;
// The object whose Create ran sane_init; null before that and after the shutdown.
CZylTwn* g_owner = nullptr;

// An open device; the scan is cancelled when a frame was left unread.
class DeviceStream final : public ScanStream {
public:
    // Takes over the open handle: the destructor closes it, and copying is disabled so that it is
    // closed once.
    explicit DeviceStream(SANE_Handle h) : h_(h) {}
    ~DeviceStream() override {
        // Also runs after a complete scan, since only Cancel clears started_. SANE expects
        // sane_cancel at the end of a scan too, not just when one is broken off.
        if (started_) sane_cancel(h_);
        sane_close(h_);
    }
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;
    SANE_Handle get() const noexcept { return h_; }
    SANE_Status Start() override {
        const SANE_Status s = sane_start(h_);
        // Stays true when a later frame fails to start, because the scan begun by the earlier
        // frame still has to be cancelled.
        started_ = started_ || s == SANE_STATUS_GOOD;
        return s;
    }
    SANE_Status GetParameters(SANE_Parameters& p) override { return sane_get_parameters(h_, &p); }
    SANE_Status Read(SANE_Byte* data, SANE_Int max, SANE_Int* got) override { return sane_read(h_, data, max, got); }
    void Cancel() override {
        if (started_) sane_cancel(h_);
        // Keeps the destructor from cancelling a second time.
        started_ = false;
    }

private:
    SANE_Handle h_;
    bool started_ = false;
};

// Looks the option up by name on each call instead of keeping descriptors, because setting one
// option can change others in the backend. For the same reason the order in which a caller sets
// its options can matter.
int SetOption(SANE_Handle h, const std::string& name, const std::string& value) {
    SANE_Int count = 0;
    // Option 0 of a SANE device holds the number of options, itself included, so the search below
    // starts at 1.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return kBadOption;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        // Some descriptors, such as group headings, may come without a name and are passed over.
        if (!d || !d->name || name != d->name) continue;
        SANE_Status status = SANE_STATUS_INVAL;
        const char* first = value.data();
        const char* last = value.data() + value.size();
        switch (d->type) {
            case SANE_TYPE_BOOL: {
                if (value != "yes" && value != "no") return kBadOption;
                SANE_Bool v = value == "yes" ? SANE_TRUE : SANE_FALSE;
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
                break;
            }
            case SANE_TYPE_INT: {
                SANE_Int v = 0;
                if (std::from_chars(first, last, v).ptr != last) return kBadOption;
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
                break;
            }
            case SANE_TYPE_FIXED: {
                double v = 0;
                if (std::from_chars(first, last, v).ptr != last) return kBadOption;
                // SANE_Fixed has 16 bits after the binary point: 1.5 becomes 1.5 * 65536 = 98304.
                SANE_Fixed f = SANE_FIX(v);
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &f, nullptr);
                break;
            }
            case SANE_TYPE_STRING: {
                // The declared size includes the closing zero, so an option of size 4 takes at
                // most 3 characters.
                if (d->size <= 0 || value.size() >= std::size_t(d->size)) return kBadOption;
                // The buffer has the full declared size, not just the length of the value, because
                // a backend may write the setting it really chose back into it.
                std::string v(std::size_t(d->size), '\0');
                std::memcpy(v.data(), value.data(), value.size());
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), nullptr);
                break;
            }
            default: return kBadOption;
        }
        return status == SANE_STATUS_GOOD ? kOk : kBadOption;
    }
    return kBadOption;
}

// The end of a frame, SANE_STATUS_EOF, would come out as an I/O error here, so ReadFrame has to
// test for it before calling this.
int FromStatus(SANE_Status s) {
    switch (s) {
        case SANE_STATUS_GOOD: return kOk;
        case SANE_STATUS_CANCELLED: return kCancelled;
        case SANE_STATUS_NO_MEM: return kNoMemory;
        default: return kIoError;
    }
}

// data keeps the lines as the device sent them, bytesPerLine apart. A line may be longer than its
// samples need, so its start has to be computed from bytesPerLine and not from width.
struct Frame {
    SANE_Frame format = SANE_FRAME_GRAY;
    int depth = 8;
    std::int64_t width = 0, lines = 0, bytesPerLine = 0;
    std::vector<std::uint8_t> data;
};

bool Cancelled(const CZylTwn::ProgressPtr& progress) { return progress && progress->escape(); }

// One frame of the stream, started and read to its end.
int ReadFrame(ScanStream& stream, const CZylTwn::ProgressPtr& progress, Frame& f, bool& last) {
    SANE_Status s = stream.Start();
    if (s != SANE_STATUS_GOOD) return FromStatus(s);
    // Asked for only after Start, because SANE gives exact values once a frame has begun and no
    // more than an estimate before that.
    SANE_Parameters p{};
    if ((s = stream.GetParameters(p)) != SANE_STATUS_GOOD) return FromStatus(s);
    switch (p.format) {
        case SANE_FRAME_GRAY:
        case SANE_FRAME_RGB:
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE: break;
        default: return kUnsupported;
    }
    // Sample knows these three depths and would treat any other as 16 bits.
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return kUnsupported;
    if (p.pixels_per_line < 1 || p.pixels_per_line > kMaxSide) return kIoError;
    // SANE reports -1 lines when the height is not known in advance, as with a hand scanner; 0 and
    // other negative numbers make no frame.
    if (p.lines == 0 || p.lines < -1 || p.lines > kMaxSide) return kIoError;
    const std::int64_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Rounds up to whole bytes: 10 grey pixels of 1 bit need (10 + 7) / 8 = 2 bytes, 10 RGB pixels
    // of 16 bits need 60. With a shorter line, Sample would read beyond its end.
    const std::int64_t need = (std::int64_t{p.pixels_per_line} * channels * p.depth + 7) / 8;
    if (p.bytes_per_line < need) return kIoError;
    f.format = p.format;
    f.depth = p.depth;
    f.width = p.pixels_per_line;
    f.bytesPerLine = p.bytes_per_line;
    last = p.last_frame != SANE_FALSE;
    // The plane limit takes effect for wide frames: 65535 pixels per line allow 2^31 / 65535 =
    // 32768 lines, while 5000 pixels per line allow the full 65535.
    const std::int64_t maxLines = std::min(kMaxSide, kMaxPlanePixels / f.width);
    const std::int64_t cap = maxLines * f.bytesPerLine;
    const std::int64_t expected = p.lines > 0 ? std::int64_t{p.lines} * f.bytesPerLine : -1;
    if (expected > cap) return kIoError;
    // With a known height the whole frame is reserved at once, otherwise room for the first 256
    // lines. If memory runs out, the exception travels up to ReadStream, which returns kNoMemory.
    f.data.reserve(std::size_t(expected > 0 ? expected : std::min(cap, kGrowLines * f.bytesPerLine)));
    std::uint8_t chunk[65536];
    int lastPercent = -1;
    for (;;) {
        // Asked before each chunk, so a cancel takes effect once the read in progress has
        // returned.
        if (Cancelled(progress)) return kCancelled;
        SANE_Int got = 0;
        s = stream.Read(chunk, SANE_Int(sizeof chunk), &got);
        if (s == SANE_STATUS_EOF) break;
        if (s != SANE_STATUS_GOOD) return FromStatus(s);
        // got becomes the length copied out of chunk, so a count outside the buffer must not get
        // past this line.
        if (got < 0 || got > SANE_Int(sizeof chunk)) return kIoError;
        // A backend that never ends the frame is stopped at the limits.
        if (std::int64_t(f.data.size()) + got > cap) return kIoError;
        // Grows by a constant step instead of doubling, which keeps the spare memory small. The
        // new capacity suffices: the old capacity plus got covers the present size plus got, and
        // the check above has kept that sum within cap.
        if (f.data.size() + std::size_t(got) > f.data.capacity()) {
            f.data.reserve(std::size_t(std::min(
                cap, std::int64_t(f.data.capacity()) + std::max<std::int64_t>(got, kGrowLines * f.bytesPerLine))));
        }
        f.data.insert(f.data.end(), chunk, chunk + got);
        if (progress && expected > 0) {
            const int percent = int(std::int64_t(f.data.size()) * 100 / expected);
            // Reports only when the whole percentage changes. A device that sends more than it
            // announced would pass 100, so the value is held there.
            if (percent != lastPercent) progress->update(lastPercent = std::min(percent, 100));
        }
    }
    // The division drops an incomplete last line: 1050 bytes at 100 per line make 10 lines. That
    // is accepted only when the height was unknown; with an announced height, missing bytes are an
    // error, and surplus lines stay in data without being counted.
    f.lines = std::int64_t(f.data.size()) / f.bytesPerLine;
    if (f.lines < 1 || (expected > 0 && std::int64_t(f.data.size()) < expected)) return kIoError;
    if (expected > 0) f.lines = p.lines;
    return kOk;
}

// Sample x of channel c (of `channels`) in a line, as the image stores it.
inline std::uint16_t Sample(const Frame& f, const std::uint8_t* line, std::int64_t x, int c, int channels) {
    const std::int64_t i = x * channels + c;
    switch (f.depth) {
        // Bits are packed from the highest down: in a grey line, pixel 10 is in byte 1 at shift 7
        // - 2 = 5. SANE uses a set bit for black in such frames, so it becomes 0 and a clear bit
        // 255.
        case 1: return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 0 : 255;
        case 8: return line[i];
        default: {
            std::uint16_t v;
            // SANE delivers 16-bit samples in the host's byte order, so no swap is needed. memcpy
            // is used because the line may start at an odd address.
            std::memcpy(&v, line + 2 * i, 2);
            return v;
        }
    }
}

// Expects frames that Consistent has accepted: at least one, and all of one size and depth. The
// image is laid out from the first frame alone.
int Build(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::vector<Frame>& frames) {
    const Frame& first = frames.front();
    const int planes = frames.size() == 3 || first.format == SANE_FRAME_RGB ? 3 : 1;
    const bool wide = first.depth == 16;
    image->SetBitsPixel(wide ? DataTypeInt16 : DataTypeInt8);
    image->SetSigned(false);
    image->SetWidth(int(first.width));
    image->SetHeight(int(first.lines));
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    // Type and shape have to be set before this call, which is given nothing but the manager.
    if (!image->AllocImage(manager)) {
        image->EmptyImage();
        return kNoMemory;
    }
    CVmImage* store = image->GetVmImage();
    for (const Frame& f : frames) {
        // Grey and red frames keep plane 0. A frame of a three-pass scan fills the one plane of
        // its colour, whatever its place in the sequence, while an RGB frame is walked three
        // times, channel c going to plane c.
        int plane = 0, channels = 1;
        switch (f.format) {
            case SANE_FRAME_RGB: channels = 3; break;
            case SANE_FRAME_GREEN: plane = 1; break;
            case SANE_FRAME_BLUE: plane = 2; break;
            default: break;
        }
        for (int c = 0; c < channels; ++c, ++plane) {
            for (std::int64_t y = 0; y < f.lines; ++y) {
                const std::uint8_t* in = f.data.data() + y * f.bytesPerLine;
                std::uint8_t* out = store->GetImageAdr(0, y, plane, false, false, nullptr);
                for (std::int64_t x = 0; x < f.width; ++x) {
                    const std::uint16_t v = Sample(f, in, x, c, channels);
                    if (wide) {
                        std::memcpy(out + 2 * x, &v, 2);
                    } else {
                        out[x] = std::uint8_t(v);
                    }
                }
            }
        }
    }
    image->AllocLevel();
    // The levels span the full range of the stored type and not the extremes of the data. A
    // one-bit scan is stored as 0 and 255, so it uses 255 as well.
    for (int p = 0; p < planes; ++p) image->SetLevel(p, 0.0, wide ? 65535.0 : 255.0, 1.0);
    image->SetOwnLevel(false);
    // Keeps a record that the scan had one bit per sample, although its pixels are stored with 8.
    image->SetSourceType(first.depth == 1 ? SourceTypeBinary : wide ? SourceTypeInt16 : SourceTypeInt8);
    image->SetOrgWidth(int(first.width));
    image->SetOrgHeight(int(first.lines));
    image->SetOrgPlanes(planes);
    image->SetOrgFileName("");
    image->SetSaveableFormat(true);
    image->SetSaveableFile(false);
    return kOk;
}

// The frames make one picture: one grey or colour frame, or the three
// colour frames of a three-pass scan, one each, all of one size.
bool Consistent(const std::vector<Frame>& frames) {
    if (frames.size() == 1) return frames[0].format == SANE_FRAME_GRAY || frames[0].format == SANE_FRAME_RGB;
    if (frames.size() != 3) return false;
    bool seen[3] = {false, false, false};
    for (const Frame& f : frames) {
        const int i = f.format == SANE_FRAME_RED     ? 0
                      : f.format == SANE_FRAME_GREEN ? 1
                      : f.format == SANE_FRAME_BLUE  ? 2
                                                     : -1;
        // The passes may come in any order, but each colour just once: green, blue, red is
        // accepted, while red, red, blue is not.
        if (i < 0 || seen[i]) return false;
        seen[i] = true;
        // Build allocates from the first frame, so a larger one would be written past its plane.
        // bytesPerLine may differ, because Build steps through each frame by that frame's own
        // value.
        if (f.width != frames[0].width || f.lines != frames[0].lines || f.depth != frames[0].depth) return false;
    }
    return true;
}

#ifdef LUMIVEX_LEAK_CHECKED
// Under the leak checker only: sane_exit unloads the scanner backends that
// libsane's dll backend loaded, and what they leave allocated then points
// into no module, so the checker can neither tell it from ours nor match it
// to its library (its fast stack walk stops at the backend's first frame,
// and that frame has lost its module). A reference of our own on each
// loaded backend keeps it mapped to the end of the process: memory its
// tables still hold stays reachable, and its own leaks carry its name for
// the suppression "libsane" (tools/lsan-suppressions.txt).
void KeepBackendsMapped() {
    // The names are collected first and opened after the walk, so that dlopen does not run while
    // the loader is going through its list. RTLD_NOLOAD loads nothing; it only adds a reference to
    // a library that is already mapped.
    std::vector<std::string> backends;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "/sane/libsane-"))
                static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            // Any other value would end the walk at this module.
            return 0;
        },
        &backends);
    // Never closed: the reference is the point.
    for (const std::string& b : backends) (void)dlopen(b.c_str(), RTLD_NOW | RTLD_NOLOAD);
}
#else
void KeepBackendsMapped() {}
#endif

}  // namespace

CZylTwn::~CZylTwn() { Destroy(); }

// Returns whether SANE is running for the process, so a second object gets true without becoming
// the owner. Once the owner has shut SANE down, Create returns false for the rest of the process.
bool CZylTwn::Create() {
    std::lock_guard lock(g_lock);
    if (!g_ready && !g_ended) {
        SANE_Int version = 0;
        g_ready = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
        // A failed start is not tried again: SANE allows one sane_init.
        g_ended = !g_ready;
        if (g_ready) g_owner = this;
    }
    // True only for the owner, which makes Destroy do nothing on other objects.
    started_ = g_owner == this;
    return g_ready;
}

// Can be called repeatedly, and the destructor calls it as well. When the owner goes, SANE ends
// for every other CZylTwn too.
void CZylTwn::Destroy() {
    std::lock_guard lock(g_lock);
    if (!started_) return;
    started_ = false;
    if (g_ready && g_owner == this) {
        // Has to come before sane_exit, which unloads the backends this looks for.
        KeepBackendsMapped();
        sane_exit();
        g_ready = false;
        g_ended = true;
        g_owner = nullptr;
    }
}

bool CZylTwn::IsReady() {
    std::lock_guard lock(g_lock);
    return g_ready;
}

std::vector<CZylTwn::Device> CZylTwn::ListDevices(bool localOnly) {
    std::vector<Device> out;
    if (!IsReady()) return out;
    const SANE_Device** list = nullptr;
    // The list belongs to SANE and lasts only until the next query or sane_exit, so the texts are
    // copied into strings of our own.
    if (sane_get_devices(&list, localOnly ? SANE_TRUE : SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    const auto text = [](const char* s) { return std::string(s ? s : ""); };
    for (; *list; ++list)
        out.push_back({text((*list)->name), text((*list)->vendor), text((*list)->model), text((*list)->type)});
    return out;
}

std::string CZylTwn::ChosenDevice() {
    std::string chosen;
    (void)CRegistry::Read(kSection, kDeviceValue, "", chosen);
    // A stored name is used without searching for devices, which can take long. If that scanner is
    // gone, Read finds out when sane_open fails and returns kOpenError.
    if (!chosen.empty()) return chosen;
    int localOnly = 0;
    (void)CRegistry::Read(kSection, kLocalOnlyValue, 0, &localOnly, CRegistry::TYPE_INT);
    const std::vector<Device> devices = ListDevices(localOnly != 0);
    return devices.empty() ? std::string{} : devices.front().name;
}

int CZylTwn::Read(const std::shared_ptr<CVmManager>& manager, CImage* image, WindowHandle target, const char* caption) {
    // Checked here as well as in the other Read, so that no progress window is created when there
    // is no scanner.
    if (!IsReady()) return kNoScanner;
    const std::string device = ChosenDevice();
    if (device.empty()) return kNoScanner;
    return Read(manager, image, device, {}, lumivex::ProgressWin::Create(target, caption, false));
}

int CZylTwn::Read(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::string& device,
                  const std::vector<Option>& options, const ProgressPtr& progress) {
    if (!image) return kBadOption;
    if (!IsReady() || device.empty()) return kNoScanner;
    SANE_Handle raw = nullptr;
    if (sane_open(device.c_str(), &raw) != SANE_STATUS_GOOD || !raw) return kOpenError;
    // Owns the handle from here on, so the return for a refused option below closes the device
    // too. As no scan has started by then, nothing is cancelled.
    DeviceStream stream(raw);
    for (const auto& [name, value] : options) {
        if (const int rc = SetOption(stream.get(), name, value); rc != kOk) return rc;
    }
    return ReadStream(manager, image, stream, progress);
}

ScanStream::~ScanStream() = default;

// Works only through the ScanStream interface, so any source of frames can be read, not just an
// open SANE device.
int CZylTwn::ReadStream(const std::shared_ptr<CVmManager>& manager, CImage* image, ScanStream& stream,
                        const ProgressPtr& progress) {
    if (!image) return kBadOption;
    // Opened before any frame is read and committed only after Build has succeeded; the error
    // paths return without a commit.
    auto committer = image->GenerateImageScope("from_twain", lumivex::ImageParameters{});
    if (progress) progress->initialize();
    // Calls finalize on every way out, so each initialize above is matched. It refers to the
    // caller's pointer, which outlives this local object.
    struct End {
        const ProgressPtr& p;
        ~End() {
            if (p) p->finalize();
        }
    } end{progress};
    const int rc = [&] {
        try {
            std::vector<Frame> frames;
            // last starts as false, so at least one frame is read; after that, the flag ReadFrame
            // takes from the device decides.
            for (bool last = false; !last;) {
                // A three-pass scan sends three frames; more is a broken stream.
                if (frames.size() == 3) return kIoError;
                Frame f;
                if (const int code = ReadFrame(stream, progress, f, last); code != kOk) return code;
                frames.push_back(std::move(f));
            }
            if (!Consistent(frames)) return kIoError;
            return Build(manager, image, frames);
        } catch (const std::bad_alloc&) {
            // The exception may come while Build is at work, so the image is emptied instead of
            // being left partly filled.
            image->EmptyImage();
            return kNoMemory;
        } catch (const lumivex::CVmManagerException&) {
            image->EmptyImage();
            return kNoMemory;
        }
    }();
    if (rc != kOk) {
        // Stops the scan at once on any failure, including a cancel by the user. After a success,
        // ending the scan is left to the stream's owner.
        stream.Cancel();
        return rc;
    }
    committer.commit();
    return kOk;
}
