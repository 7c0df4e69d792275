// One movie file while the movie dialog works on it: its path, the frames
// taken from it for evaluation and stacking, the selection they came from
// and the two flags through which a running evaluation is stopped. It
// reads nothing from the movie itself; frames enter through Add.
//
// Frames are 1-based movie frames; list indexes are 0-based positions.
// An index out of range shows "Out of range." through the program's
// message hook (headless, it answers at once). The abort check runs the
// owner's event pump first (none by default, so it never blocks).
#pragma once

#include "qormov_core/Export.h"

#include "qorimg/ZylImage.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

// One entry of the frame list. The dialog stores the grabbed frame without
// its pixels: size, pixel type, cards and history stay.
struct QORMOV_CORE_EXPORT SMovieFrame {
    CZylImage image;
    int frame = 0;       // 1-based movie frame
    double time = 0.0;   // seconds from the start of the movie
    double value = 0.0;  // focus measure
    int use = 0;         // 1: takes part in stacking

    SMovieFrame() = default;
    // Assigns the image and copies the other fields; throws std::bad_alloc
    // when the pixels cannot be copied.
    SMovieFrame(const SMovieFrame& src);
    SMovieFrame& operator=(const SMovieFrame& src);
};

class QORMOV_CORE_EXPORT CMovie {
public:
    using EventPump = std::function<void()>;

    CMovie() = default;
    explicit CMovie(std::string path) : m_strPath(std::move(path)) {}
    virtual ~CMovie() = default;
    CMovie(const CMovie&) = delete;
    CMovie& operator=(const CMovie&) = delete;

    const std::string& GetMovieName() const noexcept { return m_strPath; }

    int GetSize() const noexcept { return static_cast<int>(m_Frames.size()); }
    // New entries hold an empty image and zero fields; a negative count
    // empties the list.
    void SetSize(int count);
    // Appends a copy of the image with the use flag 1. A null image, or one
    // whose copy runs out of memory, adds nothing.
    void Add(int frame, const CZylImage* image, double time, double value);
    // Out of range: the message, then the first entry, or
    // std::invalid_argument when the list is empty.
    SMovieFrame& GetAt(int index);
    // Out of range: the message, then std::invalid_argument, nothing
    // changed.
    void SetAt(int index, const SMovieFrame& frame);
    void RemoveAll() noexcept { m_Frames.clear(); }

    void SetInfo(int selectionCount, int selectionStart, double timePerFrame) noexcept {
        m_nSelCount = selectionCount;
        m_nSelStart = selectionStart;
        m_dTimePerFrame = timePerFrame;
    }
    std::tuple<int, int, double> GetInfo() const noexcept { return {m_nSelCount, m_nSelStart, m_dTimePerFrame}; }
    double GetTimePerFrame() const noexcept { return m_dTimePerFrame; }

    void SetInEval(int on) noexcept { m_bInEval = on; }
    int GetInEval() const noexcept { return m_bInEval; }
    void SetAbortEval(int on) noexcept { m_bAbortEval = on; }
    int GetAbortEval() const noexcept { return m_bAbortEval; }

    // The owner's event pump, run by the abort check so that its cancel
    // button is handled; empty: nothing is pumped.
    void SetEventPump(EventPump pump) { m_Pump = std::move(pump); }

protected:
    // Pumps the owner's events, then reads the abort flag; when it is set
    // the in-evaluation flag is cleared. Returns the abort flag.
    int AbortEval();

private:
    std::string m_strPath;
    std::vector<SMovieFrame> m_Frames;
    int m_nSelCount = 0;
    int m_nSelStart = 0;
    double m_dTimePerFrame = 0.0;
    int m_bInEval = 0;
    int m_bAbortEval = 0;
    EventPump m_Pump;
};
