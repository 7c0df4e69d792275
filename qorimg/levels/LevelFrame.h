// What the level and tone operations share: the refusal of unreadable
// inputs, the processing rectangle, the choice of form, and whole planes
// wrapped as Halide buffers with the partial rectangle computed into a
// temporary and pasted back.
#pragma once

#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace lumivex::img::levels {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool Empty() const noexcept { return right <= left || bottom <= top; }
    bool Whole(const CZylImage& image) const noexcept {
        return left == 0 && top == 0 && right == image.GetWidth() && bottom == image.GetHeight();
    }
};

// Catches what a line of an OpenMP loop raises (an exception must not leave
// an OpenMP region: the process would end) and raises the first one again on
// the calling thread once the loop is over; lines after a failure are
// skipped.
class LineErrors {
public:
    template <class F>
    void Run(F&& line) noexcept {
        if (failed_.load(std::memory_order_relaxed)) return;
        try {
            line();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = std::current_exception();
            failed_.store(true, std::memory_order_relaxed);
        }
    }
    void Rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
};

// A row kept in memory (locked) for the object's lifetime: a row that is
// used while other rows are fetched, on this thread or on another one, must
// not be swapped out under it.
class HeldRow {
public:
    HeldRow(const CZylImage& image, int x, int y, int plane, bool write = false)
        : pin_(image.ScopedHandle()),
          row_(image.GetImageAdr(x, y, plane, write ? CZylImage::ModeLock : CZylImage::ModeReadLock, pin_)) {}
    HeldRow(const HeldRow&) = delete;
    HeldRow& operator=(const HeldRow&) = delete;
    float* get() const noexcept { return row_; }

private:
    CVmImage::AutoReleaseHandle pin_;
    float* row_;
};

// Rows of one plane. On a layout that keeps the plane in one block the plane
// is locked once and its rows are addressed directly (one lookup instead of
// one per row and thread); otherwise each row is fetched and stays locked in
// `held` while it is used.
class PlaneRows {
public:
    PlaneRows(const CZylImage& image, int plane, bool write = false);
    float* Row(int x, int y, std::optional<HeldRow>& held) const {
        if (whole_) return whole_->get() + std::size_t(y) * std::size_t(width_) + x;
        held.emplace(image_, x, y, plane_, write_);
        return held->get();
    }

private:
    const CZylImage& image_;
    int plane_;
    bool write_;
    std::size_t width_ = 0;
    std::optional<HeldRow> whole_;
};

// Float pixels (the only kind the row loops address), at least one pixel,
// and the three planes a colour image reads.
bool FloatPixels(const CZylImage& image);

// A plane index the image holds (a grey image reads plane 0 whatever the
// index, so any index is accepted there).
bool ValidPlane(const CZylImage& image, int plane);

// The destination has float pixels and the source exists, has float pixels,
// covers the destination and has at least its planes.
bool SourceUsable(const CZylImage& destination, const CZylImage* source);

// Both images hold pixels and keep every plane in one block.
bool WholePlanes(const CZylImage& a, const CZylImage& b);

// The SIMD setting includes SSE (the parallel line loops).
bool ParallelRows();

Rect ProcessingRect(const CZylImage& image, lumivex::ImageProcExecuteContext* context);

// A float plane over caller memory whose coordinates start at (x0, y0).
class FloatPlane {
public:
    FloatPlane(const float* host, int width, int lines, int x0 = 0, int y0 = 0);
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() noexcept { return &buf_; }
    void MoveTo(int x0, int y0) noexcept { dim_[0].min = x0, dim_[1].min = y0; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

// A one-dimensional float table from index 0.
class FloatTable {
public:
    FloatTable(const float* host, int count);
    FloatTable(const FloatTable&) = delete;
    FloatTable& operator=(const FloatTable&) = delete;
    halide_buffer_t* get() noexcept { return &buf_; }

private:
    halide_dimension_t dim_[1];
    halide_buffer_t buf_{};
};

// Runs a pointwise kernel from plane `plane` of the source into the same
// plane of the destination over the rectangle: straight into the
// destination plane for the whole image read from other memory, otherwise
// into a zeroed temporary placed at the rectangle that is then pasted into
// the plane (so the kernel never writes memory it reads). `kernel` gets the
// source plane and the output buffer and returns the kernel's code. False
// when the kernel or the paste failed; the caller then takes a line form.
using PlaneKernel = std::function<int(halide_buffer_t* input, halide_buffer_t* output)>;
bool RunPlaneKernel(const CZylImage& source, CZylImage& destination, int plane, const Rect& rect,
                    const PlaneKernel& kernel);

}  // namespace lumivex::img::levels
