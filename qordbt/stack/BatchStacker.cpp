/*
 * Stacks the used frames of an image set into one result. ImageProc picks the path: sum and
 * average run frame by frame through two composite buffers, while sigma clipping and median need
 * the same pixels of all frames at once and so work in bands of rows. Both paths ask ShouldStop as
 * they go, and return without committing the history when they are stopped. CheckValues and
 * SetResultLevels are separate steps that ImageProc doesn't call; the time cards are set only
 * after success.
 */
#include "qordbt/BatchStacker.h"

#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorimg/ZylImage.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace lumivex::bt {

namespace {

// Any other alignment method adds cx and cy to the history and passes true to the composite calls.
constexpr int kAutomatic = 1;

void AddSource(StackHistoryCommitter& committer, const SImageSetItem& item, CZylImage& frame, int alignMethod) {
    const ImageParameters params = BatchStacker::SourceParams(item, frame, alignMethod);
    if (item.pDoc)
        committer.add(&frame, params);
    else
        committer.add(std::filesystem::path(item.strName), params);
}

// The sum and the sum of squares of one row, in column order.
void RowSums(const float* row, int width, double& sum, double& squares) {
    // The totals are gathered in locals and stored once: in the threaded caller sum and squares
    // are neighbouring slots of a shared vector, and writing them per pixel would make the threads
    // contend for cache lines.
    double rowSum = 0, rowSquares = 0;
    for (int x = 0; x < width; ++x) {
        const double v = row[x];
        rowSum += v;
        rowSquares += v * v;
    }
    sum = rowSum;
    squares = rowSquares;
}

// Per-plane mean and population standard deviation of a whole frame.
SNormalizeItem Normalisation(const CZylImage& frame) {
    SNormalizeItem n;
    const int planes = std::min(frame.GetPlanes(), 3);
    const int width = frame.GetWidth(), height = frame.GetHeight();
    const double count = double(width) * height;
    // A plane that lies whole in one block, its rows one after another, has
    // its rows summed on the OpenMP team; the row totals are then added in
    // row order, as one thread adds them.
    const CVmImage* store = frame.GetVmImage();
    // Row y may be reached as plane + y * width only if a block holds whole planes and lines have
    // no padding. With a height of 2000, blocks of 2000 or 4000 lines qualify and 3000 don't;
    // otherwise the rows are fetched one by one below.
    const bool whole = store && width > 0 && height > 0 && store->GetLinesPerBlock() > 0 &&
                       store->GetLinesPerBlock() % height == 0 &&
                       store->GetBytesPerLine() == std::int64_t(width) * std::int64_t(sizeof(float));
    // Row y owns slots 2y and 2y + 1, so the threads can write without a lock.
    std::vector<double> sums(whole ? std::size_t(std::max(height, 0)) * 2 : 0);
    for (int p = 0; p < planes; ++p) {
        double sum = 0, squares = 0;
        const float* plane = nullptr;
        CVmImage::AutoReleaseHandle pin = frame.ScopedHandle();
        if (whole) plane = frame.GetImageAdr(0, 0, p, CZylImage::ModeReadLock, pin);
        if (plane) {
            const int threads = std::max(1, std::min(CParallel::GetMaxThreads(), height));
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (threads > 1)
            for (int y = 0; y < height; ++y)
                RowSums(plane + std::size_t(y) * width, width, sums[2 * std::size_t(y)], sums[2 * std::size_t(y) + 1]);
            // Floating-point addition depends on order, so this single pass gives the same total
            // whatever number of threads summed the rows.
            for (int y = 0; y < height; ++y) {
                sum += sums[2 * std::size_t(y)];
                squares += sums[2 * std::size_t(y) + 1];
            }
        } else {
            // Row by row: a row's pixels lie together.
            for (int y = 0; y < height; ++y) {
                const float* row = frame.GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
                if (!row) continue;
                double rowSum = 0, rowSquares = 0;
                RowSums(row, width, rowSum, rowSquares);
                sum += rowSum;
                squares += rowSquares;
            }
        }
        const double mean = count > 0 ? sum / count : 0;
        n.location[p] = mean;
        // Rounding can leave the variance of a flat plane slightly below 0, and the square root
        // would then be NaN. Values 2 and 4 give 20 / 2 - 3 * 3 = 1 and so a scale of 1.
        n.scale[p] = count > 0 ? std::sqrt(std::max(squares / count - mean * mean, 0.0)) : 0;
    }
    return n;
}

}  // namespace

bool BatchStacker::CheckValues(const CImageSet& set, int reference, int method) {
    // The checks without a question come first, and the range test must precede IsUsed(ref). After
    // them, each question can end the run on its own.
    if (set.GetSize() == 0 || set.GetUsedSize() == 0) return false;
    const int ref = reference;
    if (ref < 0 || ref >= set.GetSize()) return false;
    if (!set.IsUsed(ref) &&
        ShowMessage("基準画像がコンポジットから除外されています。\nこのままコンポジットを実行しますか？",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    for (int i = 0; i < set.GetSize(); ++i) {
        if (!set.IsUsed(i) || set.IsAligned(i)) continue;
        // Asked once, for the first such frame.
        if (ShowMessage("位置合わせを行っていない画像があります。\n\nこのままコンポジットを実行する場合は [OK] "
                        "を選んでください。\n\n位置合わせをする場合は [キャンセル] を選び、[位置合わせ実行] "
                        "ボタンで位置合わせをしてください。",
                        MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return false;
        break;
    }
    // Frames read from files are read again for every band of rows.
    if ((method == kStackSigma || method == kStackMedian) && set.HasFile() &&
        ShowMessage(LoadString(IDS_SLOW_METHOD), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return true;
}

const char* BatchStacker::OperationName(int method) {
    switch (method) {
        case kStackAdd: return "additive_stack";
        case kStackAverage: return "average_stack";
        case kStackSigma: return "sigma_clipping";
        case kStackMedian: return "median_stack";
        default: return "";
    }
}

ImageParameters BatchStacker::SourceParams(const SImageSetItem& item, const CZylImage& frame, int alignMethod) {
    ImageParameters params;
    params.set("x", item.dX);
    params.set("y", item.dY);
    // Rotation is left out when it is 0, so a history entry without rotate means none.
    if (item.dRot != 0) params.set("rotate", item.dRot);
    if (alignMethod != kAutomatic) {
        params.set("cx", float(frame.GetStdCtr().fx));
        params.set("cy", float(frame.GetStdCtr().fy));
    }
    return params;
}

int BatchStacker::ImageProc(CZylImage& result, const BatchStackOptions& options) {
    int done = 0;
    // The bool differs in meaning: averaging for Composit, sigma clipping for SortComposit.
    switch (options.method) {
        case kStackAdd: done = Composit(result, false, options); break;
        case kStackAverage: done = Composit(result, true, options); break;
        case kStackSigma: done = SortComposit(result, true, options); break;
        case kStackMedian: done = SortComposit(result, false, options); break;
        default: return 0;
    }
    if (done) SetTimeCards(result, options.method);
    return done;
}

void BatchStacker::SetTimeCards(CZylImage& result, int method) {
    double start = 0, end = 0, total = 0;
    int n = 0;
    for (int i = 0; i < set_.GetSize(); ++i) {
        if (!set_.IsUsed(i)) continue;
        auto image = set_.GetImageHeader(i);
        const CHeader* header = image ? image->GetHeader() : nullptr;
        double s = 0, e = 0, exposure = 0;
        if (!header || !header->GetDateTime(&s) || !header->GetEndDateTime(&e) || !header->GetExposureTime(&exposure))
            continue;
        // The first frame sets both ends, since the initial 0 would win the min against a positive
        // date.
        start = n ? std::min(start, s) : s;
        end = n ? std::max(end, e) : e;
        total += exposure;
        ++n;
    }
    CHeader* header = result.GetHeader();
    // The cards are set only if every used frame gave its start, end and exposure; otherwise the
    // total would fall short. Three frames of 60 s give 180 s from 3 exposures for a sum, and 60 s
    // from 1 for the other methods.
    if (n == 0 || n != set_.GetUsedSize() || !header) return;
    const double mean = total / n;
    if (method == kStackAdd)
        (void)header->SetMidDateTime(start, end, total, n, mean);
    else
        (void)header->SetMidDateTime(start, end, mean, 1, mean);
}

void BatchStacker::SetResultLevels(CZylImage& result, const CZylImage& reference, int method, int checked) {
    // A sum of n frames is about n times as bright: levels 100 to 500 with 4 frames checked become
    // 400 to 2000. Planes the reference doesn't have take the levels of its plane 0.
    const double factor = method == kStackAdd ? checked : 1;
    for (int p = 0; p < result.GetPlanes(); ++p) {
        const int from = p < reference.GetPlanes() ? p : 0;
        (void)result.SetLevel(p, reference.GetLevelMin(from) * factor, reference.GetLevelMax(from) * factor);
    }
}

int BatchStacker::Composit(CZylImage& result, bool averaging, const BatchStackOptions& options) {
    // Do takes the sum so far from b and leaves the new one in a; the swap then makes b the newest
    // sum again. That is why b is what gets read at the end.
    auto a = std::make_unique<CImgComposit>();
    auto b = std::make_unique<CImgComposit>();
    if (!a->Create(result) || !b->Create(result)) {
        ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return 0;
    }
    StackHistoryCommitter committer(&result, OperationName(averaging ? kStackAverage : kStackAdd), {}, nullptr);
    int stacked = 0;
    for (int i = 0; i < set_.GetSize(); ++i) {
        if (!set_.IsUsed(i)) continue;
        if (state_.ShouldStop(kRunComposit)) return 0;
        auto frame = set_.GetImage(i, 0, nullptr, nullptr, 0);
        if (!frame) continue;
        const SImageSetItem& item = set_.GetAt(i);
        AddSource(committer, item, *frame, options.alignMethod);
        a->Do(b.get(), frame.get(), item.dX, item.dY, item.dRot, options.alignMethod != kAutomatic, CImgComposit::ADD,
              options.interpolation, 0);
        std::swap(a, b);
        ++stacked;
    }
    // The count of checked frames divides, as the dialog counts them.
    const double divisor = averaging ? std::max(set_.GetUsedSize(), 1) : 1.0;
    for (int p = 0; p < result.GetPlanes(); ++p)
        for (int y = 0; y < result.GetHeight(); ++y) {
            const float* from = b->GetImageAdr(0, y, p, CZylImage::ModeRead, nullptr);
            float* to = result.GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            if (!from || !to) continue;
            for (int x = 0; x < result.GetWidth(); ++x) to[x] = float(double(from[x]) / divisor);
        }
    if (stacked) committer.commit();
    return 1;
}

int BatchStacker::SortComposit(CZylImage& result, bool sigma, const BatchStackOptions& options) {
    // The frames that take part, in model order: one slot each, so that the
    // slots and the normalisation items stay in step whatever is unchecked
    // or unreadable.
    std::vector<int> frames;
    for (int i = 0; i < set_.GetSize(); ++i)
        if (set_.IsUsed(i) && set_.GetImage(i, 0, nullptr, nullptr, 1)) frames.push_back(i);
    if (frames.empty()) return 0;

    StackHistoryCommitter committer(&result, OperationName(sigma ? kStackSigma : kStackMedian), {}, nullptr);
    CImgMedianComposit stack(&result, sigma ? 1 : 0);
    if (sigma) {
        for (int i : frames) {
            const SNormalizeItem n = Normalisation(*set_.GetImage(i, 0, nullptr, nullptr, 1));
            // Items are added in the order of frames, so item k belongs to the slot k used in the
            // store requests below.
            stack.AddNormalizeParam(n.location, n.scale);
        }
        // The reference is measured separately because it may be unchecked and so absent from
        // frames; without a valid index, item 0 takes its place.
        const int ref = set_.GetRefIdx() >= 0 && set_.GetRefIdx() < set_.GetSize() ? set_.GetRefIdx() : 0;
        if (auto image = set_.GetImage(ref, 0, nullptr, nullptr, 1)) {
            const SNormalizeItem n = Normalisation(*image);
            stack.SetRefNormalizeParam(n.location, n.scale);
        }
    }
    const int rows = std::max(options.rowsPerPass, 1);
    if (!stack.AllocateStoreBuffer(&result, int(frames.size()), rows)) return 0;
    const int height = result.GetHeight();
    // With 250 rows and 100 per pass the bands are 0 to 100, 100 to 200 and 200 to 249.
    for (int s = 0; s < height; s += rows) {
        // Rows s to e inclusive: consecutive passes share one row.
        const int e = s + rows < height ? s + rows : height - 1;
        // The band of every frame is stored in one call: whole-pixel
        // placements are copied together on the OpenMP team.
        std::vector<CImageSet::ImagePtr> held;
        // The requests carry bare pointers, so held must keep the frames alive until StoreFrames
        // is done; get() is therefore called before the frame is moved.
        std::vector<SStoreRequest> requests;
        held.reserve(frames.size());
        requests.reserve(frames.size());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            if (state_.ShouldStop(kRunComposit)) return 0;
            auto frame = set_.GetImage(frames[k], 0, nullptr, nullptr, 1);
            if (!frame) continue;
            const SImageSetItem& item = set_.GetAt(frames[k]);
            // The frames come round again for each band; adding them in the first band alone keeps
            // a source from being listed twice.
            if (s == 0) AddSource(committer, item, *frame, options.alignMethod);
            // The slot is k, not the position in requests, so a frame that fails to load doesn't
            // shift the others.
            requests.push_back({int(k), frame.get(), item.dX, item.dY, item.dRot, options.alignMethod != kAutomatic});
            held.push_back(std::move(frame));
        }
        if (!stack.StoreFrames(requests, s, e, options.interpolation)) {
            ShowMessage(LoadString(IDS_STACK_NO_MEMORY), MB_OK | MB_ICONWARNING);
            return 0;
        }
        // The band is worked out before the next pass stores its own rows through the same stack
        // object.
        if (sigma)
            stack.SigmaCalc(options.sigma, s, e);
        else
            stack.MedianCalc(s, e);
    }
    stack.DeallocateStoreBuffer();
    committer.commit();
    return 1;
}

}  // namespace lumivex::bt
