// The LibRaw object of one decoding call.
#include "LibRawSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace lumivex::raw {

namespace {

// The stages of an open and an unpack, in their order: the progress is the
// stage's share of them.
constexpr int kStages = std::countr_zero(unsigned(LIBRAW_PROGRESS_LOAD_RAW)) + 1;

CFAPattern PatternOf(const int c[4]) {
    // COLOR's 3 is the second green.
    auto name = [](int v) { return v == 0 ? 'R' : v == 2 ? 'B' : 'G'; };
    const char p[5] = {name(c[0]), name(c[1]), name(c[2]), name(c[3]), 0};
    if (!std::strcmp(p, "RGGB")) return CFAPattern::RGGB;
    if (!std::strcmp(p, "GRBG")) return CFAPattern::GRBG;
    if (!std::strcmp(p, "BGGR")) return CFAPattern::BGGR;
    if (!std::strcmp(p, "GBRG")) return CFAPattern::GBRG;
    return CFAPattern::NONE;
}

}  // namespace

int BitsForMaximum(unsigned maximum) noexcept {
    if (maximum == 0) return 16;
    int b = 1;
    while (b < 32 && ((std::uint64_t{1} << b) - 1) < maximum) ++b;
    return b;
}

int UnpackResult(int code) noexcept {
    switch (code) {
        case LIBRAW_SUCCESS: return kSuccess;
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_TOO_BIG:
        case LIBRAW_MEMPOOL_OVERFLOW: return kNoMemory;
        case LIBRAW_CANCELLED_BY_CALLBACK: return 22;
        case LIBRAW_FILE_UNSUPPORTED:
        case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE: return kWrongFormat;
        default: return kDecodeFailed;
    }
}

LibRawSession::LibRawSession(std::shared_ptr<Progress> sink)
    : raw_(std::make_unique<LibRaw>(0)), sink_(std::move(sink)) {
    raw_->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
    // LibRaw's messages go nowhere: a damaged file is told by its result.
    raw_->set_dataerror_handler(nullptr, nullptr);
    raw_->set_progress_handler(&LibRawSession::OnProgress, this);
    if (sink_) sink_->initialize();
}

LibRawSession::~LibRawSession() {
    if (sink_) sink_->finalize();
}

int LibRawSession::OnProgress(void* data, enum LibRaw_progress stage, int iteration, int expected) {
    auto* self = static_cast<LibRawSession*>(data);
    const int index = stage == 0 ? 0 : std::countr_zero(unsigned(stage));
    const double within = expected > 0 ? std::clamp(double(iteration) / expected, 0.0, 1.0) : 0.0;
    // The unpack's stages take the first 90 percent; the copy after it the rest.
    const int percent = std::min(90, int((index + within) * 90.0 / kStages));
    return self->Report(percent) ? 0 : 1;
}

bool LibRawSession::Report(int percent) {
    if (!sink_) return true;
    if (percent > last_) {
        sink_->update(percent);
        last_ = percent;
    }
    if (sink_->escape()) cancelled_ = true;
    return !cancelled_;
}

bool IsCr3BoxTree(const std::uint8_t* head, std::size_t size) noexcept {
    return size >= 12 && std::memcmp(head + 4, "ftypcrx ", 8) == 0;
}

int LibRawSession::OpenFile(const std::filesystem::path& path) {
    // LibRaw answers an I/O error for a missing file and for a damaged one
    // alike: the open itself tells them apart.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kCannotOpen;
    std::uint8_t head[12] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got > 0 && IsCr3BoxTree(head, std::size_t(got))) return kWrongFormat;
    int rc = LIBRAW_SUCCESS;
    try {
        rc = raw_->open_file(path.c_str());
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (rc == LIBRAW_SUCCESS) return kSuccess;
    if (rc == LIBRAW_CANCELLED_BY_CALLBACK) return 22;
    if (rc == LIBRAW_UNSUFFICIENT_MEMORY || rc == LIBRAW_TOO_BIG) return kNoMemory;
    return kWrongFormat;
}

int LibRawSession::Unpack() {
    int rc = LIBRAW_SUCCESS;
    try {
        rc = raw_->unpack();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (cancelled_) return 22;
    return UnpackResult(rc);
}

void LibRawSession::Facts(RawFacts* f) {
    const auto& d = raw_->imgdata;
    f->rawWidth = d.sizes.raw_width;
    f->rawHeight = d.sizes.raw_height;
    f->width = d.sizes.width;
    f->height = d.sizes.height;
    f->topMargin = d.sizes.top_margin;
    f->leftMargin = d.sizes.left_margin;
    f->filters = d.idata.filters;
    f->colors = d.idata.colors;
    f->maker = d.idata.make;
    f->model = d.idata.model;
    f->maximum = d.color.maximum;
    f->bits = BitsForMaximum(d.color.maximum);
    // filters below 1000 are LibRaw's larger tiles (X-Trans 9, Leaf 1): no
    // 2 x 2 cell; a Foveon or linear file has none at all.
    f->mosaic = f->filters >= 1000 && !d.idata.is_foveon;
    int cell[4] = {0, 0, 0, 0};
    if (f->mosaic) {
        for (int i = 0; i < 4; ++i) cell[i] = raw_->COLOR(i >> 1, i & 1);
        f->pattern = PatternOf(cell);
        if (f->pattern == CFAPattern::NONE) f->mosaic = false;  // CMYG and other cells
    }
    const float* mul = d.color.cam_mul;
    f->hasGains = mul[0] > 0 && mul[1] > 0 && mul[2] > 0;
    if (f->mosaic && f->hasGains) {
        for (int i = 0; i < 4; ++i) {
            const int c = cell[i];
            const double m = c == 3 ? (mul[3] > 0 ? mul[3] : mul[1]) : mul[c];
            f->gains[i] = m / mul[1];
        }
    }
}

int ProbeRawFile(const std::filesystem::path& path, RawFacts* facts) {
    LibRawSession s;
    const int rc = s.OpenFile(path);
    if (rc != kSuccess) return rc;
    if (facts) s.Facts(facts);
    return kSuccess;
}

}  // namespace lumivex::raw
