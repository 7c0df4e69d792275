/*
 * Keeps the frame list of a movie, pairing a copied image with its frame number, time, evaluation
 * value and use flag. Add leaves the list as it was when there is no image or memory runs out, so
 * the list can be shorter than the number of calls.
 */
#include "qormov/Movie.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <new>
#include <stdexcept>

SMovieFrame::SMovieFrame(const SMovieFrame& src) : frame(src.frame), time(src.time), value(src.value), use(src.use) {
    image = src.image;
}

SMovieFrame& SMovieFrame::operator=(const SMovieFrame& src) {
    if (this != &src) {
        image = src.image;
        frame = src.frame;
        time = src.time;
        value = src.value;
        use = src.use;
    }
    return *this;
}

namespace {

void TellOutOfRange() { (void)lumivex::ShowMessage("Out of range.", lumivex::MB_OK); }

}  // namespace

void CMovie::SetSize(int count) { m_Frames.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

void CMovie::Add(int frame, const CZylImage* image, double time, double value) {
    if (!image) return;
    try {
        m_Frames.emplace_back();
    } catch (const std::bad_alloc&) {
        return;
    }
    SMovieFrame& entry = m_Frames.back();
    try {
        entry.image = *image;
    } catch (const std::bad_alloc&) {
        m_Frames.pop_back();
        return;
    }
    entry.frame = frame;
    entry.time = time;
    entry.value = value;
    entry.use = 1;
}

SMovieFrame& CMovie::GetAt(int index) {
    if (index >= 0 && index < GetSize()) return m_Frames[static_cast<std::size_t>(index)];
    TellOutOfRange();
    if (m_Frames.empty()) throw std::invalid_argument("movie frame index out of range");
    // After the message a bad index falls back to the first frame, so a write through the
    // reference lands there. SetAt throws instead, whether or not the list is empty.
    return m_Frames.front();
}

void CMovie::SetAt(int index, const SMovieFrame& frame) {
    if (index < 0 || index >= GetSize()) {
        TellOutOfRange();
        throw std::invalid_argument("movie frame index out of range");
    }
    m_Frames[static_cast<std::size_t>(index)] = frame;
}

int CMovie::AbortEval() {
    // The pump runs first, so an abort raised inside it is seen by this same call.
    if (m_Pump) m_Pump();
    if (m_bAbortEval) m_bInEval = 0;
    return m_bAbortEval;
}
