// The manual composite of movie frames without a toolkit: the frame list
// the user sorts and checks (ManualCompositeListModel), the dialog's
// settings and enabling, and the run that composites the checked rows'
// frames into one new image (ManualCompositeRun).
//
// Rows are list positions (0-based, in the order shown); each row keeps the
// index of its entry in the movie's frame list and the entry's frame number
// (1-based), time and evaluation value. Every checked row is read by its own
// frame number with exact addressing, whatever the order of the list; the
// unchecked rows are not read at all.
#pragma once

#include "qormov_core/Export.h"

#include "qorimg/ImgComposit.h"
#include "qorimg/ImgInterpolation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMovie;
class CMovieCtrl;
class CZylImage;

struct ManualCompositeRow {
    int entry = 0;  // index in the movie's frame list
    int frame = 0;
    double time = 0.0;
    double value = 0.0;
    bool checked = true;
    // The three cells as shown: "%d", "%02d:%02d:%05.2f", "%.5f".
    std::string cells[3];
};

// Hours, minutes (whole) and the seconds left of a time in seconds.
QORMOV_CORE_EXPORT void SecToHMS(double seconds, int& hours, int& minutes, double& rest);

class QORMOV_CORE_EXPORT ManualCompositeListModel {
public:
    enum Column { kFrame = 0, kTime = 1, kValue = 2 };
    // The direction of each column, shared by every list of the process:
    // 1 at start; a click flips it before sorting.
    static int s_Direction[3];

    // One checked row per entry of the movie's list, in its order.
    void Fill(CMovie& movie);
    int GetCount() const noexcept { return int(m_Rows.size()); }
    int GetCheckedCount() const noexcept { return m_nChecked; }
    const ManualCompositeRow& Row(int row) const { return m_Rows.at(std::size_t(row)); }
    const std::vector<ManualCompositeRow>& Rows() const noexcept { return m_Rows; }
    void SetCheck(int row, bool on);
    // On the selected rows only: none selected changes nothing; all of them
    // checked unchecks them, otherwise checks them all.
    void CheckAll(const std::vector<int>& selected);
    // Flips the column's direction and sorts. Frame numbers and values
    // compare as numbers (direction 0 smaller first), times as texts by code
    // value (direction 1 smaller first); ties keep their order.
    void SortByColumn(int column);
    // The row whose entry index is `entry`, −1 for none.
    int RowOfEntry(int entry) const;

private:
    std::vector<ManualCompositeRow> m_Rows;
    int m_nChecked = 0;
};

// The dialog's settings in "Dialog\BatchComposit".
struct QORMOV_CORE_EXPORT ManualCompositeSettings {
    static constexpr const char* kSection = "Dialog\\BatchComposit";
    static constexpr double kMag[4] = {1.0, 2.0, 3.0, 4.0};
    int extended = 0;   // "DlgExtend"
    int posFix = 1;     // "PosFix"
    int fixMethod = 0;  // "FixMethod": 0 centroid, 1 image matching
    int method = 0;     // "Method": combo row 0..4
    int interp = 1;     // "Interp": CInterp::Method
    int shift = 0;      // "Shift": kept only
    int magnitude = 0;  // "Magnitude": index into kMag
    int sigmaClipping = 0;
    double sigma = 1.0;

    // save 0 reads, 1 writes.
    void Update(int save);
    static double ClampSigma(double sigma);
    // One spin step: up +0.1, down −0.1, ten times that with SHIFT.
    static double SpinSigma(double sigma, bool up, bool shift);
};

// The combo rows of the method: item data 0 to 4.
enum ManualCompositeMethod { kMcAdd = 0, kMcMean = 1, kMcMedian = 2, kMcLighten = 3, kMcDarken = 4 };
QORMOV_CORE_EXPORT std::vector<std::string> ManualCompositeMethodNames();

struct ManualCompositeEnabling {
    bool fixRadios = false, matchingButton = false;
    bool ok = false, toggle = false;
    bool zoomIn = false, zoomOut = false, preview = false;
    bool sigmaCheck = false, sigmaControls = false;
};
QORMOV_CORE_EXPORT ManualCompositeEnabling ManualCompositeEnable(int rows, const ManualCompositeSettings& s);

class QORMOV_CORE_EXPORT ManualCompositeRun {
public:
    ManualCompositeRun(CMovieCtrl* ctrl, CMovie* movie) : m_pCtrl(ctrl), m_pMovie(movie) {}

    // What the dialog hands over before a run.
    std::vector<ManualCompositeRow> rows;  // list order
    ManualCompositeSettings settings;
    int m_nWindowNo = 0;

    // Whether a title is free (empty: every title is).
    std::function<bool(const std::string&)> isUniqueTitle;
    // The title dialog: starts with the title, may change it; false on
    // cancel (empty: the title is taken as it is).
    std::function<bool(std::string& title)> askTitle;
    // Runs the owner's events between steps (the abort button).
    std::function<void()> pump;
    // Yes/No question; true for Yes (empty: Yes).
    std::function<bool(const std::string&)> ask;
    // A failure message (empty: none shown).
    std::function<void(const std::string&)> message;
    // The row being composited, for the list to show.
    std::function<void(int row)> onRow;
    // Per cent of a median or sigma-clipped pass.
    std::function<void(int percent)> progress;

    int m_bAbort = 0;       // set to stop at the next check
    int m_bProcessing = 0;  // a run is between its steps
    int m_nRefRow = -1;
    int m_nChecked = 0;
    std::string m_strTitle;
    // The result; null when none was made or the user discarded it.
    std::shared_ptr<CImgComposit> m_pResult;

    // Names the result and reads the reference frame into it. 0 on cancel
    // (window number as on entry), with no checked row, or on failure.
    int CheckValue();
    // Composites by the method, records "movie_custom_stacking" and writes
    // the time cards. 0 on failure or abort (nothing recorded).
    int ImageProc();
    // Pumps, then answers the abort request (asking whether to discard the
    // result).
    int Abort();
    int Composit(CImgComposit::Method method, int average);
    // mode 0 median, 1 sigma clipping.
    int MedianComposit(int mode);

    // The result's title for a movie path and window number: "%s-%d.fts"
    // with the file name up to its first ".".
    static std::string Title(const std::string& path, int windowNo);

private:
    bool ReadRow(int row, CZylImage& frame);
    void Align(CZylImage& frame, double& dx, double& dy, double& angle);

    CMovieCtrl* m_pCtrl;
    CMovie* m_pMovie;
    std::shared_ptr<CZylImage> m_pWork;
};
