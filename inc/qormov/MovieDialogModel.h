// What the movie dialog shows and decides, without a toolkit: the crop box
// in frame coordinates, the frame range with its texts and enable rules,
// the titles of the documents made from a movie, the evaluation-limit
// choice and the key of the prepared frame list.
//
// Frames are counted from 1; the range is inclusive.
#pragma once

#include "qormov_core/Export.h"

#include "qormov/Ser.h"

#include <cstdint>
#include <string>
#include <vector>

// The crop box over a frame of w × h. Size mode −1 is the whole frame; 0 to
// 3 are 2/3, 1/2, 1/3 and 1/4 of each side. The centre is a frame point;
// the box is kept inside the frame, so a centre near an edge moves it in.
class QORMOV_CORE_EXPORT CropBox {
public:
    void SetFrameSize(int width, int height);
    void SetSizeMode(int mode);
    int SizeMode() const noexcept { return m_nMode; }
    // The box size of a mode for a frame of w × h (the whole frame for −1).
    static void ModeSize(int mode, int width, int height, int* boxW, int* boxH);
    // "2/3 (%dx%d)" and the others, for the crop-size combo.
    std::vector<std::string> ModeTexts() const;
    void SetCenter(int x, int y);
    int CenterX() const noexcept { return m_nCx; }
    int CenterY() const noexcept { return m_nCy; }
    // Right and bottom exclusive, inside the frame.
    SerRect FrameRect() const;
    // The box where the frame is drawn in `fit` (right and bottom exclusive).
    SerRect DisplayRect(const SerRect& fit) const;
    // A point of the display as a frame point; false outside `fit`.
    bool DisplayToFrame(const SerRect& fit, int x, int y, int* fx, int* fy) const;

private:
    int m_nW = 0, m_nH = 0, m_nMode = -1, m_nCx = 0, m_nCy = 0;
};

// The key of the frame list prepared for a composite: the range and the
// crop rectangle in frame coordinates. An unset key never matches.
struct MoviePreparedKey {
    int start = -1, end = -1;
    SerRect crop;
    bool Matches(int s, int e, const SerRect& c) const noexcept {
        return start >= 1 && start == s && end == e && crop.left == c.left && crop.top == c.top &&
               crop.right == c.right && crop.bottom == c.bottom;
    }
    void Set(int s, int e, const SerRect& c) noexcept { start = s, end = e, crop = c; }
    void Reset() noexcept { *this = MoviePreparedKey{}; }
};

struct MovieDialogEnables {
    bool play = false, first = false, prev = false, next = false, last = false;
    bool slider = false, clear = false, close = false, cropCheck = false;
    bool setStart = false, setEnd = false, grab = false, manual = false;
    bool cropControls = false, limitControls = false;
};

class QORMOV_CORE_EXPORT MovieDialogModel {
public:
    // A new movie: the range becomes 1 to the frame count, frame 1 current.
    void Open(int frameCount, double playTime, bool playTimeKnown);

    int FrameCount() const noexcept { return m_nFrames; }
    int Current() const noexcept { return m_nCurrent; }
    // Frame n, clamped to 1 .. frame count.
    void SetCurrent(int frame);
    int Start() const noexcept { return m_nStart; }
    int End() const noexcept { return m_nEnd; }
    // The start (end) becomes the current frame; refused (false) when it
    // would pass the end (start).
    bool SetStartHere();
    bool SetEndHere();
    void ClearRange();
    // end − start + 1, at least 0.
    int RangeCount() const noexcept { return m_nEnd - m_nStart + 1 > 0 ? m_nEnd - m_nStart + 1 : 0; }

    // "%d / %d" of the current frame and the count.
    std::string FrameText() const;
    // "%02d:%02d:%05.2f / total" of the time now, "- / -" without a play time.
    std::string TimeText(double seconds) const;
    const std::string& TotalText() const noexcept { return m_strTotal; }
    static void SecToHMS(double seconds, int* h, int* m, double* s);
    static std::string HMS(double seconds);
    // The number of decimal digits (1 for 0, one more for a negative value).
    static int GetDigits(int value);

    // The movie's file name (after its last "/") up to its first ".";
    // empty when it has no ".".
    static std::string BaseName(const std::string& path);
    // "base-NNNN-w.fts", the frame zero-padded to the digits of the count.
    static std::string FrameTitle(const std::string& path, int frame, int frameCount, int windowNo);
    // "base-L%-w.fts".
    static std::string StackTitle(const std::string& path, int limit, int windowNo);

    // "%d %% [ %d 枚 ]" for 10 .. 90 per cent of the range.
    std::vector<std::string> EvalLimitEntries() const;
    // The use flags of a list of evaluation values under a limit in per
    // cent: the best trunc(limit × m / 100 + 0.5) (at least 1) and every
    // value tying the last of them. 100 or more keeps all.
    static std::vector<int> SelectByLimit(const std::vector<double>& values, int limit);

    // The frames of w × h that fit in `available` bytes at 24 bytes a pixel
    // (0 for an empty frame), and the message when fewer than `wanted` do
    // (empty when all fit).
    static std::int64_t FramesThatFit(std::uint64_t available, int width, int height);
    static std::string MemoryShortText(int wanted, std::int64_t fit);

    MovieDialogEnables Enables(bool playing, bool canPlay, bool cropOn, bool limitOn) const;

private:
    int m_nFrames = 0, m_nCurrent = 1, m_nStart = 1, m_nEnd = 0;
    bool m_bTimeKnown = false;
    std::string m_strTotal;
};
