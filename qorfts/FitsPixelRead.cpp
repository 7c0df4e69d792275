// Reading the pixels of a FITS file: whole images, part rectangles, thinned
// previews, the levels they carry and the history stored with them.
#include "qorfts/Fits.h"

#include "FitsInternal.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/Progress.h"
#include "qorcim/StoredExtremes.h"
#include "qorcim/StoredHistory.h"
#include "qorcim/UnclearedImageScope.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"
#include "platform/ImageBytes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using lumivex::cim::StoredExtremes;
using lumivex::fits::SwapBytes;

namespace {

// CFits::ReadImage; with `extremes`, also the stored extremes of each plane
// read (of the element type `isSigned` selects), taken from each piece while
// it is in the cache.
int ReadPixels(const CFits::ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse, int bottomUp,
               const lumivex::Rect* rect, CFits::WindowHandle target, const char* caption, bool isSigned,
               std::vector<StoredExtremes>* extremes);

// Bytes that one read brings in before they are reversed: small enough to
// stay in the cache for the reversal, large enough to keep calls few.
constexpr std::int64_t kPieceBytes = std::int64_t{4} << 20;
// Bytes of the pieces that one parallel run reads: every run ends in a wait
// for its slowest thread (on a loaded machine one preempted a while), so runs
// are long (four runs of 64 MB made a 240 MB read a quarter slower than one
// run), yet short enough that progress moves (a quarter of a second at most).
constexpr std::int64_t kBatchBytes = std::int64_t{256} << 20;
constexpr std::size_t kMaxBatchPieces = 8192;
// Threads of a read: the first touch of new pages and the copy from the page
// cache are bound by memory bandwidth, which a few threads use up; more only
// wait at the run's end (on a loaded machine longer, for a preempted one: a
// 60-megapixel float read in runs of 64 MB took 44-54 ms at 2-4 threads,
// 64 ms at one, 77 ms at 8 and 167 ms at 15).
constexpr int kReadThreads = 4;

// Zeros every line of the store: what a read that failed leaves, in place of
// whatever its uncleared memory held.
void ClearPixels(CVmImage& store) noexcept {
    try {
        for (std::int64_t plane = 0; plane < store.GetPlanes(); ++plane)
            for (std::int64_t y = 0; y < store.GetHeight(); ++y) {
                CVmImage::AutoReleaseHandle pin = store.ScopedHandle();
                std::memset(store.GetImageAdr(0, y, plane, false, true, pin), 0,
                            static_cast<std::size_t>(store.GetBytesPerLine()));
            }
    } catch (...) {
        // A block that cannot be had holds nothing anyone reads.
    }
}

// The first exception thrown inside a parallel run, carried out of it (an
// exception must not leave an OpenMP construct).
class RegionFailure {
public:
    void Capture() noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
    }
    void Rethrow() {
        std::exception_ptr e;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            e = error_;
        }
        if (e) std::rethrow_exception(e);
    }

private:
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Begins a sink at construction and ends it at destruction, also when the
// read fails; reports whole percentages of `total` steps.
class ProgressRun {
public:
    ProgressRun(std::shared_ptr<lumivex::Progress> sink, std::int64_t total) : sink_(std::move(sink)), total_(total) {
        if (sink_) sink_->initialize();
    }
    ~ProgressRun() {
        if (sink_) sink_->finalize();
    }
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    void Done(std::int64_t steps) {
        if (!sink_ || total_ <= 0) return;
        const int percent = static_cast<int>(steps * 100 / total_);
        if (percent != last_) {
            last_ = percent;
            sink_->update(percent);
        }
    }

private:
    std::shared_ptr<lumivex::Progress> sink_;
    std::int64_t total_;
    int last_ = 0;
};

// The bytes the file holds from `dataStart` on; unknown sizes (pipes) are
// let through to the reads, which then fail as they come.
std::int64_t HeldFrom(const CFitsFile& file, std::int64_t dataStart) {
    const std::int64_t size = file.Size();
    if (size < 0) return lumivex::kUnknownSourceBytes - dataStart;
    return std::max<std::int64_t>(size - dataStart, 0);
}

// A file whose data the user may save over: its mode grants writing and the
// process may write it.
bool FileWritable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

void FinishSource(CImage* image, const std::filesystem::path& path) {
    image->SetSaveableFormat(true);
    image->SetSaveableFile(FileWritable(path));
    image->SetOrgFileName(path);
    image->SetOrgFileFormat("FITS");
    image->SetOrgPlanes(image->GetPlanes());
}

// Levels stored in the file that miss the data of every plane are stale
// (the pixels were changed elsewhere): the data's own levels replace them.
// CImage::GetMinMax of plane p from the extremes the read measured.
std::tuple<double, double> MeasuredMinMax(const CImage& image, const StoredExtremes& e) {
    const auto [lo, hi] = e.Result();
    const double a = image.ApplyBaseScaleOffset(lo);
    const double b = image.ApplyBaseScaleOffset(hi);
    return {std::min(a, b), std::max(a, b)};
}

// CImage::SetDefaultLevel from measured extremes (one a plane).
void SetMeasuredDefaultLevel(CImage* image, const std::vector<StoredExtremes>& extremes) {
    image->AllocLevel();
    for (int p = 0; p < image->GetPlanes(); ++p) {
        const auto [lo, hi] = MeasuredMinMax(*image, extremes[std::size_t(p)]);
        image->SetLevel(p, lo, hi, 1.0);
    }
}

void CheckStoredLevels(CImage* image, const std::vector<StoredExtremes>* extremes) {
    bool anyInRange = false;
    for (int p = 0; p < image->GetPlanes() && !anyInRange; ++p) {
        const auto [lo, hi] = extremes ? MeasuredMinMax(*image, (*extremes)[std::size_t(p)]) : image->GetMinMax(p);
        const bool out = image->GetLevelMin(p) > hi || lo > image->GetLevelMax(p);
        anyInRange = !out;
    }
    if (!anyInRange) {
        if (extremes)
            SetMeasuredDefaultLevel(image, *extremes);
        else
            image->SetDefaultLevel();
        image->SetOwnLevel(false);
    }
}

// The levels of a read: the file's own cards, a sensor's range for
// undeveloped data, else the data's extremes (`extremes` when measured for
// every plane, else a scan).
void SetReadLevels(CImage* image, const std::vector<StoredExtremes>& extremes) {
    image->AllocLevel();
    const bool measured = extremes.size() == std::size_t(std::max(image->GetPlanes(), 0));
    if (CFits::SetLumivexLevel(image) || CFits::SetSpecialLevel(image)) {
        image->SetOwnLevel(true);
        CheckStoredLevels(image, measured ? &extremes : nullptr);
    } else if ((image->IsBayerImage() || image->IsHoneyCombImage()) && image->GetSourceType() > 0) {
        // Undeveloped sensor data show over the sensor's whole range.
        const double top = std::ldexp(1.0, image->GetSourceType()) - 1.0;
        for (int p = 0; p < image->GetPlanes(); ++p) image->SetLevel(p, 0.0, top);
        image->SetOwnLevel(false);
    } else {
        if (measured)
            SetMeasuredDefaultLevel(image, extremes);
        else
            image->SetDefaultLevel();
        image->SetOwnLevel(false);
    }
}

void RestoreHistory(CImage* image, const std::filesystem::path& path, int verifyPayload) {
    lumivex::StoredHistoryRestore how;
    how.folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    how.verify_payload = verifyPayload != 0;
    (void)lumivex::RestoreStoredHistory(*image, how);  // without a stored history the open step stays
}

}  // namespace

namespace lumivex::fits {

bool HistorySetting(const char* name) {
    int on = 1;
    CRegistry::Read("History", name, 1, &on, CRegistry::TYPE_BOOL);
    return on != 0;
}

}  // namespace lumivex::fits

int CFits::Read(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int isSigned, int bottomUp,
                const lumivex::Rect* rect, Method method, int verifyPayload, WindowHandle target, const char* caption) {
    if (!image || !image->GetHeader()) return FitsResult::kWriteError;
    lumivex::ImageParameters params;
    params.set("signed", isSigned != 0);
    params.set("bottom_up", bottomUp != 0);
    params.set("plane_method", method);
    lumivex::ImageHistoryCommitter committer = image->OpenImageScope("open_fits", path, params);

    CFitsFile file;
    if (!file.OpenRead(path)) return FitsResult::kCannotOpen;
    int rc = lumivex::fits::ReadHeaderChecked(image, file, method);
    if (rc != 0) return rc;
    // The "open_fits" step's SHA-1 is taken the first time the history asks
    // for it (its script, its check, a comparison of steps), and only while
    // the file keeps the time it had at the open: hashing every opened file
    // at once costs as much as reading its pixels, and most opened images
    // are looked at, not saved with their history.
    committer.defer_open_digest();
    // The default levels come from the extremes the read takes on its way:
    // a second pass over the planes would cost about as much again.
    std::vector<StoredExtremes> extremes;
    const int bottom = ResolveBottomUp(image, bottomUp);
    rc = ReadPixels(manager, image, file, 1, bottom, rect, target, caption, isSigned != 0, &extremes);
    if (rc != 0) return rc;
    image->GetHeader()->SetFitsRowsBottomUp(bottom != 0);
    // Every byte is read: an error closing a file opened for reading loses
    // nothing.
    (void)file.Close();

    // Undefined pixels become NaN only after the stored history is checked
    // against the pixels as the file holds them; the extremes measured on
    // the way count the blank value, so the levels wait for the NaN.
    const bool blanks = lumivex::fits::HasBlankPixels(*image);
    if (blanks) extremes.clear();
    try {
        image->SetSigned(isSigned != 0);
        if (blanks)
            image->AllocLevel();
        else
            SetReadLevels(image, extremes);
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    FinishSource(image, path);
    committer.commit();

    if (lumivex::fits::HistorySetting("InheritHistory")) {
        try {
            RestoreHistory(image, path, verifyPayload);
        } catch (const std::exception&) {
            // A stored history that cannot be rebuilt (memory ran out) is
            // left aside: the image keeps its "open_fits" step, and the
            // panel says so.
            try {
                if (image->History()) image->History()->set_read_notes({"保存された処理履歴を読み込めませんでした"});
            } catch (const std::exception&) {
                // Not even the note fits: the open step alone remains.
            }
        }
    }
    if (blanks) {
        rc = lumivex::fits::ReadBlanksAsNaN(image);
        if (rc != 0) return rc;
        try {
            SetReadLevels(image, extremes);
        } catch (const std::bad_alloc&) {
            return FitsResult::kNoMemory;
        }
    }
    return FitsResult::kOk;
}

int CFits::ReadViewImage(const ManagerPtr& manager, CImage* image, const std::filesystem::path& path, int isSigned,
                         int bottomUp, Method method, int scaleMode, double size, WindowHandle target,
                         const char* caption) {
    if (!image || !image->GetHeader()) return FitsResult::kWriteError;
    CFitsFile file;
    if (!file.OpenRead(path)) return FitsResult::kCannotOpen;
    int rc = lumivex::fits::ReadHeaderChecked(image, file, method);
    if (rc != 0) return rc;
    const int bottom = ResolveBottomUp(image, bottomUp);

    const int width = image->GetWidth();
    const int height = image->GetHeight();
    double ratio = 1.0;
    if (size != 0 && (scaleMode == 0 ? size < width : size < 1)) ratio = scaleMode == 0 ? width / size : 1.0 / size;
    // A ratio below 2 (or a size that means none: negative, not a number)
    // reads every pixel.
    if (std::isfinite(ratio) && ratio >= 2.0) {
        const int r = ratio >= double(INT_MAX) ? INT_MAX : static_cast<int>(ratio);
        image->SetWidth(std::max(1, width / r));
        image->SetHeight(std::max(1, height / r));
        rc = ReadImage2(manager, image, file, 1, bottom, width, r, target, caption);
        if (rc != 0) {
            image->SetWidth(width);
            image->SetHeight(height);
        }
    } else {
        rc = ReadImage(manager, image, file, 1, bottom, nullptr, target, caption);
    }
    if (rc != 0) return rc;
    image->GetHeader()->SetFitsRowsBottomUp(bottom != 0);
    // Every byte is read: an error closing a file opened for reading loses
    // nothing.
    (void)file.Close();

    image->SetSigned(isSigned != 0);
    if (lumivex::fits::HasBlankPixels(*image)) {
        rc = lumivex::fits::ReadBlanksAsNaN(image);
        if (rc != 0) return rc;
    }
    try {
        image->AllocLevel();
        if (!SetLumivexLevel(image) && !SetSpecialLevel(image)) image->SetDefaultLevel();
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    FinishSource(image, path);
    return FitsResult::kOk;
}

int CFits::ReadImage(const ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse, int bottomUp,
                     const lumivex::Rect* rect, WindowHandle target, const char* caption) {
    return ReadPixels(manager, image, file, reverse, bottomUp, rect, target, caption, false, nullptr);
}

namespace {

int ReadPixels(const CFits::ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse, int bottomUp,
               const lumivex::Rect* rect, CFits::WindowHandle target, const char* caption, bool isSigned,
               std::vector<StoredExtremes>* extremes) {
    if (!image) return FitsResult::kWriteError;
    const ImageDataType type = image->GetBitsPixel();
    const std::int64_t bpp = image->GetBytesPixel();
    const std::int64_t width = image->GetWidth();
    const std::int64_t height = image->GetHeight();
    const std::int64_t planes = image->GetPlanes();
    if (bpp == 0 || width <= 0 || height <= 0 || planes <= 0) return FitsResult::kWriteError;

    lumivex::Rect r{0, 0, int(width), int(height)};
    if (rect && rect->right > rect->left && rect->bottom > rect->top) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min<int>(rect->right, int(width));
        r.bottom = std::min<int>(rect->bottom, int(height));
        // A rectangle wholly outside the image asks for nothing to read.
        if (r.right <= r.left || r.bottom <= r.top) return FitsResult::kWriteError;
    }
    const std::int64_t partWidth = r.Width();
    const std::int64_t partHeight = r.Height();

    // The declared data, checked before memory is taken for it; its offsets
    // then fit in 64 bits. The file must hold every byte this read needs: the
    // whole data, or for a part rectangle the data up to the rectangle's last
    // byte.
    const std::int64_t dataStart = file.Position();
    const std::int64_t held = HeldFrom(file, dataStart);
    if (!lumivex::CheckedImageBytes(width, height, planes, bpp, held).sized()) return FitsResult::kReadError;
    const std::int64_t rowBytes = width * bpp;
    const std::int64_t planeBytes = rowBytes * height;
    const std::int64_t lastRow = bottomUp ? height - r.top - 1 : r.bottom - 1;
    if ((planes - 1) * planeBytes + lastRow * rowBytes + r.right * bpp > held) return FitsResult::kReadError;

    // The image gets the rectangle's size, and memory for that size only.
    image->SetWidth(int(partWidth));
    image->SetHeight(int(partHeight));
    {
        // Every pixel of the new image is read before anything reads one, so
        // its memory need not be cleared first (a failed read clears it).
        const lumivex::UnclearedImageScope uncleared;
        if (!image->AllocImage(manager, target, caption)) {
            image->SetWidth(int(width));
            image->SetHeight(int(height));
            return FitsResult::kNoMemory;
        }
    }
    CVmImage* store = image->GetVmImage();
    const auto readAll = [&]() -> int {
        ProgressRun progress(lumivex::ProgressWin::Create(target, caption, false), partHeight * planes);
        const int swap = reverse ? SwapBytes(type) : 0;
        const std::int64_t lineBytes = partWidth * bpp;
        std::int64_t rowsDone = 0;
        // One set of extremes a plane, and one for each piece of a block (merged
        // in piece order: the same answer as a scan of the plane line by line).
        const bool measure = extremes && !bottomUp && StoredExtremes(type, isSigned).Valid();
        std::vector<StoredExtremes> found;
        std::vector<StoredExtremes> pieceExtremes;
        try {
            if (measure) found.assign(std::size_t(planes), StoredExtremes(type, isSigned));
            if (!bottomUp && r.left == 0 && r.right == width) {
                // The rectangle's rows lie one after the other in the file, and so
                // do the lines of one memory block: straight from the file into
                // the blocks in pieces, each piece reversed in place and measured
                // while it is still in the cache. A piece lies in one block and
                // pins it for its own read. The pieces go in parallel, a batch at
                // a time (copying from the page cache, the reversal and the first
                // touch of new pages all scale with the threads; small blocks
                // would leave one piece each to a block), and progress follows in
                // piece order after each batch.
                const std::int64_t linesPerBlock = store->GetLinesPerBlock();
                const std::int64_t linesPerPiece = std::max<std::int64_t>(1, kPieceBytes / lineBytes);
                const int threads = std::clamp(CParallel::GetMaxThreads(), 1, kReadThreads);
                std::vector<std::int64_t> pieces;  // first line of each piece of the batch, then its end
                for (std::int64_t plane = 0; plane < planes; ++plane) {
                    const std::int64_t planeStart = dataStart + plane * planeBytes;
                    for (std::int64_t line = 0; line < partHeight;) {
                        // A batch: whole pieces, none across a block's end, about
                        // kBatchBytes in all (a block of many small lines gives
                        // many pieces, small blocks one piece each).
                        pieces.clear();
                        std::int64_t batchBytes = 0;
                        std::int64_t at = line;
                        while (at < partHeight && (pieces.empty() || batchBytes < kBatchBytes) &&
                               pieces.size() < kMaxBatchPieces) {
                            const std::int64_t inBlock = linesPerBlock - (plane * partHeight + at) % linesPerBlock;
                            const std::int64_t n = std::min({linesPerPiece, inBlock, partHeight - at});
                            pieces.push_back(at);
                            at += n;
                            batchBytes += n * lineBytes;
                        }
                        pieces.push_back(at);
                        const int count = int(pieces.size()) - 1;
                        if (measure) pieceExtremes.assign(std::size_t(count), StoredExtremes(type, isSigned));
                        int failed = 0;
                        RegionFailure thrown;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::min(threads, count)) if (count > 1) reduction(| : failed)
                        for (int i = 0; i < count; ++i) {
                            const std::int64_t first = pieces[std::size_t(i)], n = pieces[std::size_t(i) + 1] - first;
                            try {
                                CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                                std::uint8_t* dst = store->GetImageAdr(0, first, plane, false, true, pin);
                                if (!file.ReadAt(dst, n * lineBytes, planeStart + (r.top + first) * rowBytes)) {
                                    failed |= 1;
                                    continue;
                                }
                                // Reversed and measured in one pass where the
                                // processor allows, else one after the other.
                                StoredExtremes* e = measure ? &pieceExtremes[std::size_t(i)] : nullptr;
                                if (!(swap && e && e->ReverseAndFold(dst, n * partWidth))) {
                                    if (swap) CFits::ReverseByteOrderBuffer(dst, type, n * partWidth);
                                    if (e) e->Fold(dst, n * partWidth);
                                }
                            } catch (...) {
                                thrown.Capture();
                            }
                        }
                        thrown.Rethrow();
                        if (failed) return FitsResult::kReadError;
                        if (measure)
                            for (const StoredExtremes& e : pieceExtremes) found[std::size_t(plane)].Merge(e);
                        for (int i = 0; i < count; ++i) {
                            rowsDone += pieces[std::size_t(i) + 1] - pieces[std::size_t(i)];
                            progress.Done(rowsDone);
                        }
                        line = at;
                    }
                }
            } else {
                // Rows through a staging buffer: several file rows per read, each
                // row's part copied (reversed) to its line, last line first when
                // bottom-up.
                const std::int64_t rowsPerRead = std::clamp<std::int64_t>(kPieceBytes / rowBytes, 1, partHeight);
                std::vector<std::uint8_t> staging(static_cast<std::size_t>(rowsPerRead * rowBytes));
                const std::int64_t first = bottomUp ? height - r.bottom : r.top;
                const std::int64_t last = bottomUp ? height - r.top : r.bottom;  // exclusive
                for (std::int64_t plane = 0; plane < planes; ++plane) {
                    const std::int64_t planeStart = dataStart + plane * planeBytes;
                    for (std::int64_t row = first; row < last;) {
                        const std::int64_t n = std::min(rowsPerRead, last - row);
                        if (!file.ReadAt(staging.data(), (n - 1) * rowBytes + lineBytes,
                                         planeStart + row * rowBytes + r.left * bpp))
                            return FitsResult::kReadError;
                        for (std::int64_t j = 0; j < n; ++j) {
                            const std::int64_t fileRow = row + j;
                            const std::int64_t line = bottomUp ? height - 1 - fileRow - r.top : fileRow - r.top;
                            const std::uint8_t* src = staging.data() + j * rowBytes;
                            CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                            std::uint8_t* dst = store->GetImageAdr(0, line, plane, false, true, pin);
                            if (swap)
                                CFits::ReverseByteOrderBuffer(dst, src, type, partWidth);
                            else
                                std::memcpy(dst, src, static_cast<std::size_t>(lineBytes));
                            if (measure) found[std::size_t(plane)].Fold(dst, partWidth);
                            progress.Done(++rowsDone);
                        }
                        row += n;
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            return FitsResult::kNoMemory;
        }
        if (extremes) *extremes = std::move(found);
        return FitsResult::kOk;
    };
    int rc = FitsResult::kOk;
    try {
        rc = readAll();
    } catch (...) {
        ClearPixels(*store);
        throw;
    }
    if (rc != FitsResult::kOk) ClearPixels(*store);
    return rc;
}

}  // namespace

int CFits::ReadImage2(const ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse, int bottomUp,
                      int sourceWidth, int ratio, WindowHandle target, const char* caption) {
    if (!image) return FitsResult::kWriteError;
    const ImageDataType type = image->GetBitsPixel();
    const std::int64_t bpp = image->GetBytesPixel();
    const std::int64_t width = image->GetWidth();
    const std::int64_t height = image->GetHeight();
    const std::int64_t planes = image->GetPlanes();
    const std::int64_t sourceHeight = image->GetOrgHeight();
    // The thinned rows and columns must lie inside the source.
    if (bpp == 0 || width <= 0 || height <= 0 || planes <= 0 || ratio < 1 || sourceWidth <= 0 ||
        (width - 1) * ratio + 1 > sourceWidth || (height - 1) * ratio + 1 > sourceHeight)
        return FitsResult::kWriteError;

    // The declared source, checked as in ReadImage; the file must hold it up
    // to the last thinned row.
    const std::int64_t dataStart = file.Position();
    const std::int64_t held = HeldFrom(file, dataStart);
    if (!lumivex::CheckedImageBytes(sourceWidth, sourceHeight, planes, bpp, held).sized())
        return FitsResult::kReadError;
    const std::int64_t rowBytes = sourceWidth * bpp;
    const std::int64_t planeBytes = rowBytes * sourceHeight;
    if ((planes - 1) * planeBytes + ((height - 1) * ratio + 1) * rowBytes > held) return FitsResult::kReadError;

    if (!image->AllocImage(manager, target, caption)) return FitsResult::kNoMemory;
    CVmImage* store = image->GetVmImage();
    ProgressRun progress(lumivex::ProgressWin::Create(target, caption, false), height * planes);
    const int swap = reverse ? SwapBytes(type) : 0;
    try {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        std::int64_t done = 0;
        for (std::int64_t plane = 0; plane < planes; ++plane) {
            // Every plane from the start of its own data.
            const std::int64_t planeStart = dataStart + plane * planeBytes;
            for (std::int64_t t = 0; t < height; ++t) {
                if (!file.ReadAt(row.data(), rowBytes, planeStart + t * ratio * rowBytes))
                    return FitsResult::kReadError;
                const std::int64_t line = bottomUp ? height - 1 - t : t;
                CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                std::uint8_t* dst = store->GetImageAdr(0, line, plane, false, true, pin);
                ReadThin(dst, int(width), row.data(), sourceWidth, type, ratio);
                if (swap) ReverseByteOrderBuffer(dst, type, width);
                progress.Done(++done);
            }
        }
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    return FitsResult::kOk;
}
