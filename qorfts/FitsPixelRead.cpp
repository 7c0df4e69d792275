// Reading the pixels of a FITS file: whole images, part rectangles, thinned
// previews, the levels they carry and the history stored with them.
#include "qorfts/Fits.h"

#include "qorcim/FITSHistoryParser.h"
#include "FitsInternal.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/Progress.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"
#include "platform/ImageBytes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using lumivex::fits::SwapBytes;

namespace {

// Bytes that one read brings in before they are reversed: small enough to
// stay in the cache for the reversal, large enough to keep calls few.
constexpr std::int64_t kPieceBytes = std::int64_t{4} << 20;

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
void CheckStoredLevels(CImage* image) {
    bool anyInRange = false;
    for (int p = 0; p < image->GetPlanes() && !anyInRange; ++p) {
        const auto [lo, hi] = image->GetMinMax(p);
        const bool out = image->GetLevelMin(p) > hi || lo > image->GetLevelMax(p);
        anyInRange = !out;
    }
    if (!anyInRange) {
        image->SetDefaultLevel();
        image->SetOwnLevel(false);
    }
}

// A statement as the history panel names it: its first characters.
std::string Abridged(const std::string& statement) {
    constexpr std::size_t kShown = 80;
    if (statement.size() <= kShown) return statement;
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(statement[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    return statement.substr(0, cut) + "…";
}

void RestoreHistory(CImage* image, const std::filesystem::path& path, int verifyPayload) {
    auto& history = image->History();
    if (!history) return;
    lumivex::FITSHistoryParser parser(lumivex::FITSHistoryParser::FITS_CARD);
    if (!parser.parse(image->GetHeader()->Records())) return;
    const auto current = image->HistoryNode();
    std::vector<lumivex::ImageHistoryScriptParser::Skipped> skipped;
    auto restored = parser.node(std::string(), skipped);
    // Nothing a stored history holds is dropped without a word: the panel
    // names every statement left out and every step that cannot run again.
    std::vector<std::string> notes;
    for (const auto& s : skipped)
        notes.push_back("読み込めない履歴の文：" + Abridged(s.statement) + "（" + s.reason + "）");
    if (!restored) {
        if (!parser.latest_history_id().empty()) notes.push_back("保存された処理履歴を読み込めませんでした");
        history->set_read_notes(std::move(notes));
        return;
    }
    // Older histories name their files as they were typed: a relative path
    // is looked for beside the saved file first, where the files of a
    // night's work travel with it.
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code ec;
    const std::filesystem::path absoluteFolder = std::filesystem::absolute(folder, ec);
    lumivex::visit_history_nodes(restored, [&](const lumivex::ImageHistoryNode::Ptr& node) {
        if (const auto open = node->asOpenImageNode()) (void)open->resolve_relative_to(ec ? folder : absoluteFolder);
    });
    const bool reproducible = restored->is_reproductable(false);
    if (verifyPayload && current) {
        const std::string recorded = restored->payload_digest();
        if (!recorded.empty() && recorded != image->ComputePayloadDigest())
            restored = restored->content_changed(nullptr);
    }
    // The file holds the result of the history's last step, so the steps
    // are listed even when some cannot be run again (a stacking step, a
    // source that is gone): the saved file stands for their result.
    const bool attach = !(verifyPayload && !current) && current && current->isOpenImageNode() &&
                        (restored->depend_count() > 0 || restored->isStackProcessingNode());
    if (!reproducible) {
        std::vector<std::string> causes = lumivex::history_unreproducible_steps(restored);
        if (causes.empty()) causes.push_back("保存された処理履歴は再処理できません");
        notes.insert(notes.end(), causes.begin(), causes.end());
        if (!attach) {
            history->set_read_notes(std::move(notes));
            return;
        }
    }
    if (attach) restored->set_snapshot(current);
    history->reset(restored);
    history->set_read_notes(std::move(notes));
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
    rc = ReadImage(manager, image, file, 1, ResolveBottomUp(image, bottomUp), rect, target, caption);
    if (rc != 0) return rc;
    // Every byte is read: an error closing a file opened for reading loses
    // nothing.
    (void)file.Close();

    try {
        image->AllocLevel();
        image->SetSigned(isSigned != 0);
        if (SetLumivexLevel(image) || SetSpecialLevel(image)) {
            image->SetOwnLevel(true);
            CheckStoredLevels(image);
        } else if ((image->IsBayerImage() || image->IsHoneyCombImage()) && image->GetSourceType() > 0) {
            // Undeveloped sensor data show over the sensor's whole range.
            const double top = std::ldexp(1.0, image->GetSourceType()) - 1.0;
            for (int p = 0; p < image->GetPlanes(); ++p) image->SetLevel(p, 0.0, top);
            image->SetOwnLevel(false);
        } else {
            image->SetDefaultLevel();
            image->SetOwnLevel(false);
        }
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
    // Every byte is read: an error closing a file opened for reading loses
    // nothing.
    (void)file.Close();

    try {
        image->AllocLevel();
        image->SetSigned(isSigned != 0);
        if (!SetLumivexLevel(image) && !SetSpecialLevel(image)) image->SetDefaultLevel();
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    FinishSource(image, path);
    return FitsResult::kOk;
}

int CFits::ReadImage(const ManagerPtr& manager, CImage* image, CFitsFile& file, int reverse, int bottomUp,
                     const lumivex::Rect* rect, WindowHandle target, const char* caption) {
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
    if (!image->AllocImage(manager, target, caption)) {
        image->SetWidth(int(width));
        image->SetHeight(int(height));
        return FitsResult::kNoMemory;
    }
    CVmImage* store = image->GetVmImage();

    ProgressRun progress(lumivex::ProgressWin::Create(target, caption, false), partHeight * planes);
    const int swap = reverse ? SwapBytes(type) : 0;
    const std::int64_t lineBytes = partWidth * bpp;
    std::int64_t rowsDone = 0;
    try {
        if (!bottomUp && r.left == 0 && r.right == width) {
            // The rectangle's rows lie one after the other in the file, and so
            // do the lines of one memory block: straight from the file into
            // the block in pieces, each piece reversed in place. The pieces
            // of one block go in parallel, since copying from the page cache,
            // the reversal and the first touch of the block's pages all
            // scale with the threads; the block stays pinned meanwhile and
            // progress follows in piece order.
            const std::int64_t linesPerBlock = store->GetLinesPerBlock();
            const std::int64_t linesPerPiece = std::max<std::int64_t>(1, kPieceBytes / lineBytes);
            const int threads = std::max(1, CParallel::GetMaxThreads());
            std::vector<std::int64_t> pieces;  // first line of each piece of the block, then its end
            for (std::int64_t plane = 0; plane < planes; ++plane) {
                const std::int64_t planeStart = dataStart + plane * planeBytes;
                for (std::int64_t line = 0; line < partHeight;) {
                    const std::int64_t inBlock = linesPerBlock - (plane * partHeight + line) % linesPerBlock;
                    const std::int64_t blockEnd = std::min(line + inBlock, partHeight);
                    pieces.clear();
                    for (std::int64_t at = line; at < blockEnd; at += std::min(linesPerPiece, blockEnd - at))
                        pieces.push_back(at);
                    pieces.push_back(blockEnd);
                    CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
                    std::uint8_t* block = store->GetImageAdr(0, line, plane, false, true, pin);
                    const int count = int(pieces.size()) - 1;
                    int failed = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::min(threads, count)) if (count > 1) reduction(| : failed)
                    for (int i = 0; i < count; ++i) {
                        const std::int64_t at = pieces[std::size_t(i)], n = pieces[std::size_t(i) + 1] - at;
                        std::uint8_t* dst = block + (at - line) * lineBytes;
                        if (!file.ReadAt(dst, n * lineBytes, planeStart + (r.top + at) * rowBytes)) {
                            failed |= 1;
                            continue;
                        }
                        if (swap) ReverseByteOrderBuffer(dst, type, n * partWidth);
                    }
                    if (failed) return FitsResult::kReadError;
                    for (int i = 0; i < count; ++i) {
                        rowsDone += pieces[std::size_t(i) + 1] - pieces[std::size_t(i)];
                        progress.Done(rowsDone);
                    }
                    line = blockEnd;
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
                            ReverseByteOrderBuffer(dst, src, type, partWidth);
                        else
                            std::memcpy(dst, src, static_cast<std::size_t>(lineBytes));
                        progress.Done(++rowsDone);
                    }
                    row += n;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    return FitsResult::kOk;
}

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
