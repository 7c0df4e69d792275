/*
 * Rates the frames of a movie, stacks the chosen ones into one image, and can repeat a stack from
 * its history step. ReadFrameList fills the CMovie list with headers and focus values.
 * CMovieComposit then needs Prepare before Run: Prepare grabs the first frame in use as the base
 * and counts the frames in use, and Run adds the others to it. Run records range, frames, crop box
 * and byte order in the history, and ReplayMovieStacking reads them back and goes through the same
 * three calls.
 */
#include "qormov/MovieComposit.h"

#include "qormov/Movie.h"
#include "qormov/MovieCtrl.h"

#include "platform/CLocaleText.h"
#include "platform/FreeName.h"
#include "platform/Utf16Text.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/Progress.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgEvaluateFocus.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>
#include <utility>

// Ties initialize and finalize to the object's life, so the early returns of ReadFrameList close
// the progress as well.
MovieFrameProgress::MovieFrameProgress(std::shared_ptr<lumivex::Progress> sink) : m_Sink(std::move(sink)) {
    if (m_Sink) m_Sink->initialize();
}

MovieFrameProgress::~MovieFrameProgress() {
    if (m_Sink) m_Sink->finalize();
}

void MovieFrameProgress::Frame(int done, int count) {
    // Whole percents only: with 1000 frames, frames 10 to 19 all give 1, and the sink hears of the
    // first of them alone. A count of 0 reads as complete.
    const int p = count > 0 ? done * 100 / count : 100;
    if (p == m_nLast) return;
    m_nLast = p;
    if (!m_Sink) return;
    m_Sink->update(p);
    m_Sink->message(lumivex::text::format_c("動画フレーム取得中... (%d / %d)", done, count));
}

// Returns 1 once the range has been read, or 0 with the list emptied when the range is bad, a grab
// fails or the caller aborts. Frame numbers count from 1 and end is included.
int ReadFrameList(CMovieCtrl& ctrl, CMovie& movie, int start, int end, MoviePreparedKey& key,
                  const std::function<bool()>& aborted, const std::shared_ptr<lumivex::Progress>& progress,
                  double evalArea) {
    int w = 0, h = 0;
    ctrl.GetFrameSize(&w, &h);
    // No crop box: the whole frame, which the SER reader needs spelt out.
    if (ctrl.m_Crop.right <= ctrl.m_Crop.left || ctrl.m_Crop.bottom <= ctrl.m_Crop.top)
        ctrl.m_Crop = SerRect{0, 0, w, h};
    // The same range and crop as the last complete pass keep the list, along with the use flags
    // set on it since. The size test catches a list that was cleared or came out short.
    if (key.Matches(start, end, ctrl.m_Crop) && movie.GetSize() == end - start + 1) return 1;
    movie.RemoveAll();
    // Dropped before the work and set again only after the last frame, so a pass that stopped
    // halfway does not count as prepared.
    key.Reset();
    const int n = end - start + 1;
    if (start < 1 || n < 1) return 0;
    const double rate = ctrl.GetFrameRate();
    movie.SetInfo(n, start, rate > 0 ? 1.0 / rate : 0.0);
    MovieFrameProgress shown(progress);
    // These are half sides: an evalArea of 0.25 on a width of 640 gives 160, so the box is 320
    // wide around the centroid. They come from the whole frame size, not from the crop box.
    const int hw = int(std::trunc(w * evalArea)), hh = int(std::trunc(h * evalArea));
    for (int i = start; i <= end; ++i) {
        CZylImage image;
        double time = 0;
        // Mode 1 from the second frame on lets the reader carry on from the frame before. The last
        // argument asks for header cards, which Run later needs for the observation time and the
        // instrument.
        if (!ctrl.GrabFrame(i == start ? 0 : 1, i, &time, &image, std::string(), 1)) {
            // A frame the movie cannot give (one a recording stopped inside,
            // say) ends the pass with a word, as a capture does.
            (void)lumivex::ShowMessage("grab failed.", lumivex::MB_OK);
            movie.RemoveAll();
            return 0;
        }
        int cx = 0, cy = 0;
        image.GetCentroid(cx, cy, nullptr);
        CRect box{cx - hw, cy - hh, cx + hw, cy + hh};
        const double value = CImgEvaluateFocus::Do(image, &box, 0);
        // The pixels have served their purpose once the value is known. Run takes only the header
        // from the list and grabs the pixels afresh, so a long movie need not sit in memory as
        // full images.
        image.ClearFilterProc();
        image.EmptyImage();
        movie.Add(i, &image, time, value);
        shown.Frame(i - start + 1, n);
        if (aborted && aborted()) {
            movie.RemoveAll();
            return 0;
        }
    }
    key.Set(start, end, ctrl.m_Crop);
    return 1;
}

int CMovieComposit::CheckAbort() {
    if (pump) pump();
    return m_bAbort;
}

int CMovieComposit::Prepare() {
    if (!m_pCtrl || !m_pMovie) return 0;
    // Kept so that the window number can be put back when the reference frame cannot be grabbed.
    const int entryNo = m_nWindowNo;
    const std::string& path = m_pMovie->GetMovieName().empty() ? m_pCtrl->m_strPath : m_pMovie->GetMovieName();
    m_strTitle = lumivex::platform::NumberedFreeTitle(
        m_nWindowNo, [&](int n) { return MovieDialogModel::StackTitle(path, m_nLimit, n); }, isUniqueTitle);

    m_nRefIndex = -1;
    m_nInUse = 0;
    for (int i = 0; i < m_pMovie->GetSize(); ++i)
        if (m_pMovie->GetAt(i).use) {
            if (m_nRefIndex < 0) m_nRefIndex = i;
            ++m_nInUse;
        }
    auto image = std::make_shared<CZylImage>();
    if (m_nRefIndex < 0 ||
        !m_pCtrl->GrabFrame(0, m_pMovie->GetAt(m_nRefIndex).frame, nullptr, image.get(), m_strTitle, 0)) {
        m_nWindowNo = entryNo;
        m_nInUse = 0;
        return 0;
    }
    image->SetOrgFileName(m_strTitle);
    // Run gives each later frame its centroid as point 0, so the reference needs a point 0 too
    // before GetFitPrm can compare the two.
    if (!image->IsValidStdPt(0)) {
        double x = 0, y = 0;
        image->GetCentroid(x, y, nullptr);
        image->SetStdPt(0, CfPoint(x, y));
    }
    m_pResult = std::move(image);
    return 1;
}

bool CMovieComposit::Run() {
    if (!m_pResult || m_nRefIndex < 0) return false;
    CZylImage& result = *m_pResult;
    // Two buffers take turns: each pass writes the sum of work and the new frame into next, then
    // swaps them, so Do never writes into its own source. After the loop work holds the latest
    // sum, or the plain reference if no other frame was in use.
    auto work = std::make_unique<CImgComposit>();
    auto next = std::make_unique<CImgComposit>();
    try {
        static_cast<CZylImage&>(*work) = result;
        if (!next->Create(result)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    int done = 0;
    for (int i = m_nRefIndex + 1; i < m_pMovie->GetSize(); ++i) {
        const SMovieFrame& entry = m_pMovie->GetAt(i);
        if (!entry.use) continue;
        CZylImage frame;
        if (!m_pCtrl->GrabFrame(1, entry.frame, nullptr, &frame, std::string(), 0)) return false;
        if (CheckAbort()) return false;
        double cx = 0, cy = 0, dx = 0, dy = 0, rot = 0;
        frame.GetCentroid(cx, cy, nullptr);
        frame.SetStdPt(0, CfPoint(cx, cy));
        result.GetFitPrm(&frame, dx, dy, rot);
        next->Do(work.get(), &frame, dx, dy, rot, 1, CImgComposit::ADD, CInterp::BICUBIC, 0.0, 0, 0, 0.0, 0, nullptr, 0,
                 -1);
        std::swap(work, next);
        ++done;
        if (progress) {
            // The reference counts in m_nInUse but not in done, so four frames in use report 25,
            // 50 and 75.
            const double percent = double(done) / m_nInUse * 100.0;
            progress(int(percent), lumivex::text::format_c("コンポジット処理中(%.0f%%)...", percent));
        }
        if (CheckAbort()) return false;
    }
    // The result gets its pixels only here, so an abort or a failed grab in the loop leaves the
    // reference frame's pixels in place.
    for (int p = 0; p < result.GetPlanes(); ++p)
        for (int y = 0; y < result.GetHeight(); ++y)
            for (int x = 0; x < result.GetWidth(); ++x) result.SetPixelGrayRaw(x, y, work->GetPixelGrayRaw(x, y, p), p);
    // A sum of n frames can reach n times the level of one: four frames with a maximum of 255 need
    // 1020.
    for (int p = 0; p < result.GetPlanes(); ++p) (void)result.SetLevelMax(p, result.GetLevelMax(p) * m_nInUse);
    result.ClearStdPt(0);

    // Observation time over the frames in use that give a start and an end;
    // with none, the reference frame's own cards stay.
    CHeader* header = result.GetHeader();
    // The limits start inverted, so the first frame with both times sets both ends. Frames lacking
    // either time are not counted: if three of five have them at 0.04 s per frame, the total
    // passed on is 0.12 s.
    double first = DBL_MAX, lastEnd = -DBL_MAX;
    int timed = 0;
    for (int i = m_nRefIndex; i < m_pMovie->GetSize(); ++i) {
        const SMovieFrame& entry = m_pMovie->GetAt(i);
        // The header has to come from the list, since the grabs for stacking ask for no cards.
        const CHeader* h = entry.image.GetHeader();
        double s = 0, e = 0;
        if (!entry.use || !h || !h->GetDateTime(&s) || !h->GetEndDateTime(&e)) continue;
        first = std::min(first, s);
        lastEnd = std::max(lastEnd, e);
        ++timed;
    }
    if (header && timed > 0) {
        const double perFrame = m_pMovie->GetTimePerFrame();
        (void)header->SetMidDateTime(first, lastEnd, timed * perFrame, timed, perFrame);
    }
    // Instrument cards of the first frame in use.
    const CHeader* refHeader = m_pMovie->GetAt(m_nRefIndex).image.GetHeader();
    if (header && refHeader)
        for (const char* keyword : {"INSTRUME", "TELESCOP", "OBSERVER"}) {
            const int from = refHeader->Find(keyword);
            if (from < 0) continue;
            // A keyword already in the result is overwritten in place rather than added a second
            // time.
            const int to = header->Find(keyword);
            if (to >= 0)
                header->SetAt(to, refHeader->GetAt(from));
            else
                header->Add(refHeader->GetAt(from));
        }

    const auto [count, start, perFrame] = m_pMovie->GetInfo();
    (void)perFrame;
    lumivex::ImageParameters params;
    params.set("method", CImgComposit::ADD);
    lumivex::ImageParameters select;
    select.set("start", std::int32_t(start));
    select.set("count", std::int32_t(count));
    // The range alone does not say what was stacked: the evaluation limit
    // or an earlier choice left frames out, and the frames came from one
    // file through one crop box. With these the step is replayed
    // (ReplayMovieStacking) and a reader of the history sees the frames.
    std::error_code ec;
    // Made absolute so that a replay started from another working directory still finds the file.
    // The form with ec reports a failure there instead of throwing.
    const std::filesystem::path file =
        std::filesystem::absolute(m_pMovie->GetMovieName().empty() ? m_pCtrl->m_strPath : m_pMovie->GetMovieName(), ec);
    select.set("file", file.string());
    select.set("limit", std::int32_t(m_nLimit));
    std::vector<std::int32_t> frames;
    for (int i = 0; i < m_pMovie->GetSize(); ++i)
        if (m_pMovie->GetAt(i).use) frames.push_back(std::int32_t(m_pMovie->GetAt(i).frame));
    select.set("frames", frames);
    int w = 0, h = 0;
    m_pCtrl->GetFrameSize(&w, &h);
    const SerRect& crop = m_pCtrl->m_Crop;
    // ReadFrameList turns an empty crop box into the whole frame. That box is not recorded, and a
    // replay without a crop entry arrives at the same box by the same route.
    const bool whole = crop.left == 0 && crop.top == 0 && crop.right == w && crop.bottom == h;
    if (crop.right > crop.left && crop.bottom > crop.top && !whole)
        select.set("crop", std::vector<std::int32_t>{crop.left, crop.top, crop.right, crop.bottom});
    // A SER movie's samples of more than 8 bits read as the byte order
    // was chosen then, whatever the dialog is set to when it is replayed.
    if (m_pCtrl->m_nReaderKind == kMovieReaderSer)
        select.set("invert", std::int32_t(m_pCtrl->m_bInvertByteOrder ? 1 : 0));
    lumivex::StackHistoryCommitter step(&result, "movie_stacking", params, nullptr);
    step.custom("select", select);
    step.commit();
    return true;
}

// Returns the rebuilt image, or null when the step is of another kind, its data do not hold
// together, the movie does not open or is too short, or the stacking fails.
std::shared_ptr<CZylImage> ReplayMovieStacking(const std::shared_ptr<CVmManager>& manager,
                                               const lumivex::ImageHistoryNode& step) {
    const auto* stack = dynamic_cast<const lumivex::MultipleSourceNode*>(&step);
    if (!stack || step.name() != "movie_stacking") return nullptr;
    const lumivex::ImageParameters* select = nullptr;
    for (const lumivex::StackEntry& e : stack->entries())
        if (!e.source && e.text == "select") select = &e.params;
    // A step of an older history names neither its file nor its frames.
    if (!select || !select->contains("file") || !select->contains("frames")) return nullptr;
    const std::string file = lumivex::text::utf16_to_utf8(select->get("file").get_string());
    const int start = select->get("start").as_int32(), count = select->get("count").as_int32();
    const std::vector<std::int32_t> frames = select->get("frames").as_int32_array();
    const std::set<std::int32_t> used(frames.begin(), frames.end());
    // Worked out in 64 bits, because start and count come from a stored history and their sum may
    // not fit in an int.
    const std::int64_t last = std::int64_t(start) + count - 1;
    // The set is sorted, so its two ends tell whether all recorded frames lie in the range: start
    // 10 and count 5 accept 10 to 14.
    if (file.empty() || start < 1 || count < 1 || used.empty() || *used.begin() < start || *used.rbegin() > last)
        return nullptr;

    // The movie as the movie dialog opens it.
    int platform = 0, invert = 1;
    CRegistry::Read("Dialog\\Movie", "Platform", 0, &platform, CRegistry::TYPE_INT);
    CRegistry::Read("Dialog\\Movie", "InvImageEndian", 1, &invert, CRegistry::TYPE_BOOL);
    CMovieCtrl ctrl(manager);
    ctrl.m_strPath = file;
    ctrl.m_nPlatform = platform;
    ctrl.m_bDisplay = false;
    // The recorded byte order wins over the registry setting. It has to be in place before Open,
    // which hands it to the SER reader.
    if (select->contains("invert")) invert = select->get("invert").as_int32();
    ctrl.m_bInvertByteOrder = invert ? 1 : 0;
    ctrl.Create({});
    // A range beyond the movie's frames is not this movie's step.
    if (!ctrl.Open() || last > ctrl.GetFrameCount()) {
        ctrl.Close();
        return nullptr;
    }
    const std::vector<std::int32_t> c = select->get("crop").as_int32_array();
    if (c.size() == 4 && c[0] < c[2] && c[1] < c[3]) ctrl.m_Crop = SerRect{c[0], c[1], c[2], c[3]};

    // The frame list read as the composite read it (its cards give the
    // time cards), then the recorded frames in use.
    CMovie movie(file);
    MoviePreparedKey key;
    std::shared_ptr<CZylImage> result;
    if (ReadFrameList(ctrl, movie, start, int(last), key, {}, {})) {
        // Add marks each frame as in use, so the recorded choice must be applied before Prepare,
        // which picks the reference and the count from these flags.
        for (int i = 0; i < movie.GetSize(); ++i) movie.GetAt(i).use = used.count(movie.GetAt(i).frame) ? 1 : 0;
        CMovieComposit again(&ctrl, &movie);
        // The limit goes only into the title and the new history step; it does not choose frames
        // again.
        if (select->contains("limit")) again.m_nLimit = select->get("limit").as_int32();
        if (again.Prepare() && again.Run()) result = again.m_pResult;
    }
    ctrl.Close();
    return result;
}
