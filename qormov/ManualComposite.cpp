/*
 * Lists a movie's frames as sortable, checkable rows and stacks the checked ones into a single
 * image. The list model keeps its check count in step with the rows, and the settings decide which
 * controls are enabled and how the stack is made. A run needs CheckValue first: it picks the
 * reference row and seeds m_pResult and m_pWork, without which ImageProc gives up. ImageProc then
 * hands over to Composit or MedianComposit, dates the result and commits the history step. Both
 * stackers fetch frames through ReadRow and poll Abort, which may drop m_pResult in the middle of
 * a run.
 */
#include "qormov/ManualComposite.h"

#include "qormov/Movie.h"
#include "qormov/MovieCtrl.h"

#include "platform/CLocaleText.h"
#include "platform/FreeName.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qordbt/BatchText.h"
#include "qordcm/PrcMatching.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgMedianComposit.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <new>

namespace bt = lumivex::bt;

// Hours and minutes are cut off, not rounded, so the remainder carries down: 3725.5 gives 1 hour,
// leaves 125.5, then 2 minutes and 5.5 seconds.
void SecToHMS(double seconds, int& hours, int& minutes, double& rest) {
    hours = int(seconds / 3600);
    rest = seconds - hours * 3600.0;
    minutes = int(rest / 60);
    rest -= minutes * 60.0;
}

// Static, so all lists share the sort direction and it outlives a refill. SortByColumn flips the
// flag before using it, so the first sort of a column runs with 0.
int ManualCompositeListModel::s_Direction[3] = {1, 1, 1};

void ManualCompositeListModel::Fill(CMovie& movie) {
    m_Rows.clear();
    for (int i = 0; i < movie.GetSize(); ++i) {
        const SMovieFrame& e = movie.GetAt(i);
        ManualCompositeRow r;
        // The position in the movie stays with the row when sorting moves it; frame is a separate
        // number, the one passed on to GrabFrame.
        r.entry = i;
        r.frame = e.frame;
        r.time = e.time;
        r.value = e.value;
        int h = 0, m = 0;
        double s = 0;
        SecToHMS(e.time, h, m, s);
        r.cells[0] = lumivex::text::format_c("%d", e.frame);
        r.cells[1] = lumivex::text::format_c("%02d:%02d:%05.2f", h, m, s);
        r.cells[2] = lumivex::text::format_c("%.5f", e.value);
        m_Rows.push_back(std::move(r));
    }
    // Counts each new row as checked, so the count holds only while rows start out checked.
    m_nChecked = GetCount();
}

// The early return keeps m_nChecked right: setting a row to the state it already has must not
// count twice. A row out of range throws from at().
void ManualCompositeListModel::SetCheck(int row, bool on) {
    ManualCompositeRow& r = m_Rows.at(std::size_t(row));
    if (r.checked == on) return;
    r.checked = on;
    m_nChecked += on ? 1 : -1;
}

// Clears the selected rows only if all of them are checked, otherwise checks them all. With two of
// three checked, the third is checked too and the count rises by one. Rows outside the selection
// are untouched.
void ManualCompositeListModel::CheckAll(const std::vector<int>& selected) {
    if (selected.empty()) return;
    bool all = true;
    for (int r : selected) all = all && Row(r).checked;
    for (int r : selected) SetCheck(r, !all);
}

// Repeated calls on a column alternate its order. The sort is stable, so rows with equal cells
// keep the order an earlier sort gave them, and sorting by two columns in turn works as a nested
// sort.
void ManualCompositeListModel::SortByColumn(int column) {
    if (column < 0 || column > 2) return;
    int& dir = s_Direction[column];
    dir = dir ? 0 : 1;
    const int d = dir;
    std::stable_sort(
        m_Rows.begin(), m_Rows.end(), [column, d](const ManualCompositeRow& a, const ManualCompositeRow& b) {
            const std::string& x = a.cells[column];
            const std::string& y = b.cells[column];
            // Times compare as text, which works because the cells are zero-padded to a fixed
            // width (below 100 hours). Here 1 means ascending, while for the number columns below
            // 1 means descending.
            if (column == kTime) return d ? x < y : y < x;
            // Numbers are parsed back from the cell text, since as text "10" would come before
            // "9". Values therefore compare at the five decimals shown, and those that differ only
            // beyond them count as equal.
            const double u =
                column == kFrame ? double(std::atoi(x.c_str())) : lumivex::text::strtod_c(x.c_str(), nullptr);
            const double v =
                column == kFrame ? double(std::atoi(y.c_str())) : lumivex::text::strtod_c(y.c_str(), nullptr);
            return d ? u > v : u < v;
        });
}

// Finds where a movie entry sits after sorting, or -1 if no row holds it.
int ManualCompositeListModel::RowOfEntry(int entry) const {
    for (int r = 0; r < GetCount(); ++r)
        if (m_Rows[std::size_t(r)].entry == entry) return r;
    return -1;
}

// The save flag goes unchanged to each key, so the settings all pass through in the same mode. The
// key strings name stored values: renaming one cuts it off from what is already stored.
void ManualCompositeSettings::Update(int save) {
    using lumivex::CRegistry;
    CRegistry::UpdateReg(kSection, "DlgExtend", 0, extended, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "PosFix", 1, posFix, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "FixMethod", 0, fixMethod, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Method", 0, method, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Interp", 1, interp, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Shift", 0, shift, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "Magnitude", 0, magnitude, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "SigmaClipping", 0, sigmaClipping, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "Sigma", 1.0, sigma, save);
}

double ManualCompositeSettings::ClampSigma(double s) { return std::clamp(s, 0.1, 10.0); }

// One step is 0.1, or 1.0 with shift, and the result is clamped to 0.1 to 10. From 9.5, up with
// shift gives 10.5 and so returns 10.
double ManualCompositeSettings::SpinSigma(double s, bool up, bool shift) {
    return ClampSigma(s + (up ? 0.1 : -0.1) * (shift ? 10.0 : 1.0));
}

// Keeps the order in which ImageProc lists its methods: add, mean, median, lighten, darken.
std::vector<std::string> ManualCompositeMethodNames() {
    return {bt::LoadString(bt::IDS_METHOD_ADD), bt::LoadString(bt::IDS_METHOD_AVERAGE),
            bt::LoadString(bt::IDS_METHOD_MEDIAN), bt::LoadString(bt::IDS_METHOD_LIGHTEN),
            bt::LoadString(bt::IDS_METHOD_DARKEN)};
}

// Derives each control's state from the settings and row count alone, so it can be recomputed
// after any change. Sigma controls need both the mean method and clipping switched on.
ManualCompositeEnabling ManualCompositeEnable(int rows, const ManualCompositeSettings& s) {
    ManualCompositeEnabling e;
    e.fixRadios = s.posFix != 0;
    e.matchingButton = s.posFix && s.fixMethod == 1;
    e.ok = e.toggle = rows > 0;
    e.preview = s.extended && rows > 0;
    // Zooming stops at the ends of the magnitude range 0 to 3.
    e.zoomIn = e.preview && s.magnitude < 3;
    e.zoomOut = e.preview && s.magnitude > 0;
    e.sigmaCheck = s.method == kMcMean;
    e.sigmaControls = e.sigmaCheck && s.sigmaClipping;
    return e;
}

// Drops the folder before looking for a dot, so dots in folder names do no harm, then cuts at the
// first dot: "/a/m31.part.ser" with window 2 gives "m31-2.fts".
std::string ManualCompositeRun::Title(const std::string& path, int windowNo) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        name.clear();
    else
        name.resize(dot);
    return lumivex::text::format_c("%s-%d.fts", name.c_str(), windowNo);
}

// Starts from a copy of the movie entry's image and then has GrabFrame work on that copy, so the
// entry itself is not the target. Running out of memory during the copy is reported as false, like
// a failed grab.
bool ManualCompositeRun::ReadRow(int row, CZylImage& frame) {
    const ManualCompositeRow& r = rows.at(std::size_t(row));
    try {
        frame = m_pMovie->GetAt(r.entry).image;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return m_pCtrl->GrabFrame(0, r.frame, nullptr, &frame, std::string(), 0) != 0;
}

// Pumps first, so that a cancel waiting in the message queue can set m_bAbort before it is tested.
// Returns 1 for a cancel even if the user chooses to keep the partial result; with no ask callback
// the result is dropped without a question. Callers must stop on 1 and not count on m_pResult
// afterwards.
int ManualCompositeRun::Abort() {
    if (pump) pump();
    if (!m_bAbort) return 0;
    m_bProcessing = 0;
    if (m_pResult && (!ask || ask(bt::LoadString(bt::IDS_ABORT_DISCARD)))) m_pResult.reset();
    return 1;
}

// Prepares a run and returns 0 if it cannot start. Both m_nRefRow and m_nChecked are taken from
// rows here, so rows must not be re-sorted or re-checked before ImageProc has finished.
int ManualCompositeRun::CheckValue() {
    m_nRefRow = -1;
    m_nChecked = 0;
    for (const auto& r : rows) m_nChecked += r.checked;
    if (!m_pCtrl || !m_pMovie) return 0;
    const int entryNo = m_nWindowNo;
    const std::string& path = m_pMovie->GetMovieName().empty() ? m_pCtrl->m_strPath : m_pMovie->GetMovieName();
    m_strTitle = lumivex::platform::NumberedFreeTitle(
        m_nWindowNo, [&](int n) { return Title(path, n); }, isUniqueTitle);
    if (askTitle && !askTitle(m_strTitle)) {
        // Puts the window number back, so a declined title does not use one up.
        m_nWindowNo = entryNo;
        return 0;
    }
    // The reference is the first checked row in the current list order, so sorting the list can
    // change which frame the others are aligned to.
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[std::size_t(r)].checked) {
            m_nRefRow = r;
            break;
        }
    if (m_nRefRow < 0) return 0;
    CZylImage frame;
    if (!ReadRow(m_nRefRow, frame)) return 0;
    auto result = std::make_shared<CImgComposit>();
    try {
        static_cast<CZylImage&>(*result) = frame;
    } catch (const std::bad_alloc&) {
        if (message) message(bt::LoadString(bt::IDS_OUT_OF_MEMORY));
        return 0;
    }
    result->SetOrgFileName(m_strTitle);
    m_pResult = result;
    // Centroid alignment needs point 0 on the reference. A valid point already there is kept; the
    // centroid only fills in when there is none.
    if (settings.posFix && settings.fixMethod == 0 && !result->IsValidStdPt(0)) {
        double x = 0, y = 0;
        result->GetCentroid(x, y, nullptr);
        result->SetStdPt(0, CfPoint(x, y));
    }
    try {
        // Second copy of the reference, which Composit uses as the running input while it writes
        // to the result.
        m_pWork = std::make_shared<CZylImage>(*result);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Measures how the frame lies against the current result. The offsets stay zero when position
// fixing is off or matching fails, so such a frame is stacked unshifted. Centroid mode also writes
// point 0 into the frame, which GetFitPrm then uses.
void ManualCompositeRun::Align(CZylImage& frame, double& dx, double& dy, double& angle) {
    dx = dy = angle = 0;
    if (!settings.posFix) return;
    if (settings.fixMethod == 0) {
        double x = 0, y = 0;
        frame.GetCentroid(x, y, nullptr);
        frame.SetStdPt(0, CfPoint(x, y));
        (void)m_pResult->GetFitPrm(&frame, dx, dy, angle);
    } else if (settings.fixMethod == 1) {
        CPrcMatching matching;
        double x = 0, y = 0;
        if (matching.Calc(m_pResult.get(), &frame, &x, &y, 1)) dx = x, dy = y;
    }
}

// Accumulates frame by frame: Do combines work, the stack so far, with the new frame into result,
// and work is then refreshed from result for the next round. Without that refresh each frame would
// be combined with the bare reference.
int ManualCompositeRun::Composit(CImgComposit::Method method, int average) {
    // Held here: a discard asked by Abort drops only the run's reference.
    const std::shared_ptr<CImgComposit> result = m_pResult;
    const std::shared_ptr<CZylImage> work = m_pWork;
    if (!result || !work) return 0;
    const auto interp = CInterp::Method(settings.interp);
    for (int r = 0; r < int(rows.size()); ++r) {
        if (!rows[std::size_t(r)].checked) continue;
        if (onRow) onRow(r);
        CZylImage frame;
        if (!ReadRow(r, frame)) return 0;
        if (Abort()) return 0;
        // The result was seeded with the reference frame, so adding it here would count it twice.
        if (r == m_nRefRow) continue;
        double dx = 0, dy = 0, angle = 0;
        Align(frame, dx, dy, angle);
        if (Abort()) return 0;
        result->Do(work.get(), &frame, dx, dy, angle, 1, method, interp, 0.0, 0, 0, 0.0, 0, nullptr, 0, -1);
        *work = *result;
    }
    if (average) {
        *work = *result;
        // Turns the sum into a mean. The divisor is the number of checked frames, reference
        // included, since the seed is part of the sum.
        CImgCalculation::Run(*result, double(m_nChecked), CImgCalculation::DIV, 0, work.get(), nullptr, 1);
    } else {
        // A sum of n frames can reach n times the level of one, so the maximum grows with it: five
        // frames with a maximum of 1000 give 5000.
        for (int p = 0; p < result->GetPlanes(); ++p) (void)result->SetLevelMax(p, m_nChecked * result->GetLevelMax(p));
    }
    return 1;
}

// Stacks in bands of 20 lines so that the frames need not all be in memory at once. The price is
// that each checked frame is read again for each band: a height of 50 takes three bands, so ten
// frames mean 30 reads. Mode 0 takes the median, mode 1 the sigma-clipped mean.
int ManualCompositeRun::MedianComposit(int mode) {
    const std::shared_ptr<CImgComposit> result = m_pResult;
    if (!result) return 0;
    CImgMedianComposit stack(result.get(), mode);
    const int n = int(rows.size());
    const int H = result->GetHeight();
    std::vector<CfPoint> centroids(std::size_t(n), CfPoint(0, 0)), shifts(std::size_t(n), CfPoint(0, 0));
    std::vector<float> offsets(std::size_t(n) * 3, 0.0f);
    // Stays 0 for the median, so only the sigma mode can level the frames' medians.
    int type = 0;
    if (mode == 1)
        lumivex::CRegistry::Read(ManualCompositeSettings::kSection, "SigmaCompositType", 2, &type,
                                 lumivex::CRegistry::TYPE_INT);
    const auto interp = CInterp::Method(settings.interp);

    if (type == 2) {
        // Every frame shifted, plane by plane, so that its median is the
        // mean of all the medians.
        for (int r = 0; r < n; ++r) {
            if (!rows[std::size_t(r)].checked) continue;
            CZylImage frame;
            if (!ReadRow(r, frame)) return 0;
            CImgAutoLevel worker;
            worker.Swap(&frame);
            for (int j = 0; j < 3; ++j) {
                float m = 0.0f;
                // Planes the frame does not have keep a median of 0, so a mono image gets no shift
                // in the other two.
                if (worker.GetPlanes() > j) worker.GetMedian(m, 1, 0, j, nullptr);
                offsets[std::size_t(r) * 3 + std::size_t(j)] = m;
            }
            if (Abort()) return 0;
        }
        float sum[3] = {0, 0, 0};
        float m = 0;
        for (int r = 0; r < n; ++r) {
            if (!rows[std::size_t(r)].checked) continue;
            for (int j = 0; j < 3; ++j) sum[j] += offsets[std::size_t(r) * 3 + std::size_t(j)];
            m += 1.0f;
        }
        for (int r = 0; r < n; ++r) {
            if (!rows[std::size_t(r)].checked) continue;
            for (int j = 0; j < 3; ++j) {
                float& o = offsets[std::size_t(r) * 3 + std::size_t(j)];
                // Medians of 100, 110 and 120 average 110, so the offsets become +10, 0 and -10.
                // The division is reached only for a checked row, so m is at least 1.
                o = sum[j] / m - o;
            }
        }
    }

    // Room for all rows, not just the checked ones, because Store is given the list row as its
    // index.
    if (!stack.AllocateStoreBuffer(result.get(), n, 20)) return 0;
    for (int first = 0; first < H; first += 20) {
        const int last = first + 20 < H ? first + 20 : H - 1;
        for (int r = 0; r < n; ++r) {
            if (!rows[std::size_t(r)].checked) continue;
            if (onRow) onRow(r);
            CZylImage frame;
            if (!ReadRow(r, frame)) return 0;
            if (Abort()) return 0;
            double dx = 0, dy = 0, angle = 0;
            if (settings.posFix && settings.fixMethod == 0) {
                CfPoint& c = centroids[std::size_t(r)];
                // Centroids and shifts are measured in the first band and reused after that. Each
                // band of a frame must get the same shift, or its parts would not line up across
                // band borders; it also saves repeating the measurement.
                if (first == 0) {
                    double x = 0, y = 0;
                    frame.GetCentroid(x, y, nullptr);
                    c = CfPoint(x, y);
                }
                frame.SetStdPt(0, c);
                (void)result->GetFitPrm(&frame, dx, dy, angle);
            } else if (settings.posFix && settings.fixMethod == 1) {
                CfPoint& s = shifts[std::size_t(r)];
                if (first == 0) {
                    CPrcMatching matching;
                    double x = 0, y = 0;
                    if (matching.Calc(result.get(), &frame, &x, &y, 1)) s = CfPoint(x, y);
                }
                dx = s.x, dy = s.y;
            }
            if (Abort()) return 0;
            if (!stack.Store(r, &frame, first, last, dx, dy, angle, 1, type == 2, &offsets[std::size_t(r) * 3],
                             interp)) {
                if (message) message(bt::LoadString(bt::IDS_STACK_NO_MEMORY));
                return 0;
            }
        }
        if (mode == 0)
            stack.Calc(first, last);
        else
            stack.Calc(settings.sigma, first, last, type <= 0);
        if (progress) progress(last * 100 / std::max(H, 1));
    }
    return 1;
}

// Runs the chosen method and records it as a history step. Returns 0 without committing if
// stacking fails or is cancelled.
int ManualCompositeRun::ImageProc() {
    // Held for the step's lifetime: the step's transaction lives in the
    // result's history slot, and a discard asked by Abort drops only the
    // run's reference.
    const std::shared_ptr<CImgComposit> result = m_pResult;
    if (!result || m_nRefRow < 0) return 0;
    const int item = settings.method;
    CImgComposit::Method method = CImgComposit::MEAN;
    switch (item) {
        case kMcAdd: method = CImgComposit::ADD; break;
        case kMcMean:
        case kMcMedian: method = CImgComposit::MEAN; break;
        case kMcLighten: method = CImgComposit::BRIGHTER; break;
        case kMcDarken: method = CImgComposit::DARKER; break;
        default: method = CImgComposit::MEAN; break;
    }
    lumivex::ImageParameters params;
    // Median and mean are both recorded as MEAN, so this flag is what tells them apart in the
    // history.
    if (item == kMcMedian) params.set("median", true);
    params.set("method", method);
    params.set("interpolation", CInterp::Method(settings.interp));
    lumivex::StackHistoryCommitter step(result.get(), "movie_custom_stacking", params, nullptr);
    for (const auto& r : rows)
        if (r.checked) {
            lumivex::ImageParameters select;
            // Records the movie position, not the list row, so the entry does not depend on how
            // the list was sorted.
            select.set("frame", std::int32_t(r.entry));
            step.custom("select", select);
        }

    int ok = 0;
    switch (item) {
        case kMcAdd: ok = Composit(CImgComposit::ADD, 0); break;
        // The plain mean is an ADD run divided at the end; clipping needs the values of all frames
        // at a pixel together, so it goes through the banded stack.
        case kMcMean: ok = settings.sigmaClipping ? MedianComposit(1) : Composit(CImgComposit::ADD, 1); break;
        case kMcMedian: ok = MedianComposit(0); break;
        case kMcLighten: ok = Composit(CImgComposit::BRIGHTER, 0); break;
        case kMcDarken: ok = Composit(CImgComposit::DARKER, 0); break;
        default: ok = Composit(CImgComposit::Method(0), 0); break;
    }
    if (!ok || !m_pResult) return 0;
    // Point 0 served the centroid alignment and is taken off the finished image.
    if (settings.fixMethod == 0) m_pResult->ClearStdPt(0);

    // Observation time only when every checked frame gives a start and an
    // end; otherwise the reference frame's cards stay.
    double start = DBL_MAX, end = DBL_MIN, sum = 0;
    int count = 0;
    const double perFrame = m_pMovie->GetTimePerFrame();
    for (const auto& r : rows) {
        if (!r.checked) continue;
        const CHeader* h = m_pMovie->GetAt(r.entry).image.GetHeader();
        double s = 0, e = 0;
        if (!h || !h->GetDateTime(&s) || !h->GetEndDateTime(&e)) continue;
        start = std::min(start, s);
        end = std::max(end, e);
        ++count;
        sum += perFrame;
    }
    // A frame lacking either time is not counted, so count falls short of m_nChecked and the
    // header is left alone. The count > 0 test also guards the division.
    if (count > 0 && count == m_nChecked && m_pResult->GetHeader()) {
        const double e = sum / count;
        // Mean and median keep the level of a single frame, so they are given the time of one; the
        // other methods get the total and the frame count. Four frames of 10 pass 10 and 1 here,
        // but 40 and 4 below.
        if (item == kMcMean || item == kMcMedian)
            (void)m_pResult->GetHeader()->SetMidDateTime(start, end, e, 1, e);
        else
            (void)m_pResult->GetHeader()->SetMidDateTime(start, end, sum, count, e);
    }
    // Comes last, once pixels and header are final.
    step.commit();
    return 1;
}
