// The automatic stacking of a movie's frame range: the frames in use of the
// movie's frame list are read again one at a time through the movie
// control, aligned to the first frame in use by their brightness centroids
// and added with bicubic interpolation. The result image carries its title
// as its file name and one "movie_stacking" history step whose "select"
// entry names the range, the movie file, the crop box, the evaluation limit
// and the frames stacked; whoever runs the stacker turns it into a
// document.
//
// The frame-list pass that comes before (ReadFrameList) grabs every frame
// of a range with its cards, measures its focus, keeps it without pixels
// and remembers the range and the crop rectangle as the list's key.
#pragma once

#include "qormov_core/Export.h"

#include "qormov/MovieDialogModel.h"

#include <functional>
#include <memory>
#include <string>

namespace lumivex {
class ImageHistoryNode;
class Progress;
}  // namespace lumivex

class CMovie;
class CMovieCtrl;
class CVmManager;
class CZylImage;

// Reads frames start .. end into the movie's frame list unless `key`
// already names this range and the control's crop. The list is emptied
// first; on success the key is set, on failure or abort (`aborted`
// returning true after a frame) the list is emptied and the key reset. A
// frame the control cannot grab is told as "grab failed." through the
// program's message hook.
//
// Each frame's value is the focus measure (CImgEvaluateFocus) over a box
// around its brightness centroid, rounded to whole pixels; the box's half
// sides are trunc(w × evalArea) and trunc(h × evalArea) of the movie's
// frame size w × h, also when a crop makes the frames smaller.
//
// `progress` (may be empty; its caption is kMovieFrameCaption) is started,
// gets the per cent read and the count "動画フレーム取得中... (%d / %d)"
// whenever the per cent changes, and is ended however the pass ends. 1 on
// success.
inline constexpr const char* kMovieFrameCaption = "動画フレーム取得中...";

// The progress of one frame pass on a sink that may be empty: started on
// construction, ended on destruction.
class QORMOV_CORE_EXPORT MovieFrameProgress {
public:
    explicit MovieFrameProgress(std::shared_ptr<lumivex::Progress> sink);
    ~MovieFrameProgress();
    MovieFrameProgress(const MovieFrameProgress&) = delete;
    MovieFrameProgress& operator=(const MovieFrameProgress&) = delete;
    // `done` of `count` frames read: the per cent and the count text when
    // the per cent changed.
    void Frame(int done, int count);

private:
    std::shared_ptr<lumivex::Progress> m_Sink;
    int m_nLast = -1;
};

QORMOV_CORE_EXPORT int ReadFrameList(CMovieCtrl& ctrl, CMovie& movie, int start, int end, MoviePreparedKey& key,
                                     const std::function<bool()>& aborted,
                                     const std::shared_ptr<lumivex::Progress>& progress, double evalArea = 0.25);

class QORMOV_CORE_EXPORT CMovieComposit {
public:
    CMovieComposit(CMovieCtrl* ctrl, CMovie* movie) : m_pCtrl(ctrl), m_pMovie(movie) {}

    int m_nLimit = 100;    // per cent, in the title
    int m_nWindowNo = 1;   // advanced past the title used
    int m_bAbort = 0;      // set to stop; checked after every frame
    int m_nRefIndex = -1;  // list position of the first frame in use
    int m_nInUse = 0;
    std::string m_strTitle;
    std::shared_ptr<CZylImage> m_pResult;
    // Answers whether a title is free (empty: every title is).
    std::function<bool(const std::string&)> isUniqueTitle;
    // Runs the owner's events (the cancel button) between frames.
    std::function<void()> pump;
    // The per cent done and its text, after every frame added.
    std::function<void(int percent, const std::string& text)> progress;

    // Names the result and reads the reference frame into it. 0 when no
    // frame is in use or the frame cannot be read (the window number is
    // then as on entry).
    int Prepare();
    // Stacks, writes the time and instrument cards and the history step.
    // False after an abort or a failed read (no step recorded).
    bool Run();

private:
    int CheckAbort();
    CMovieCtrl* m_pCtrl;
    CMovie* m_pMovie;
};

// Stacks again what a "movie_stacking" step records: the frames listed in
// its "select" entry ("frames"), read from its "file" through its "crop"
// box over the range it names, aligned and added as the stacker did. The
// image as the stacker made it, its step included; null for another step,
// a step that names no file or frames (histories written before they were
// recorded), a movie that does not open or a frame that cannot be read.
QORMOV_CORE_EXPORT std::shared_ptr<CZylImage> ReplayMovieStacking(const std::shared_ptr<CVmManager>& manager,
                                                                  const lumivex::ImageHistoryNode& step);
