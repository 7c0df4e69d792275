// Progress reporting of the processing image through WM_PROGRESS.
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include "qorcim/Progress.h"

namespace {

constexpr std::uint64_t Pack(std::uint32_t counter, std::uint32_t threshold) {
    // The counter is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return (std::uint64_t{counter} << 32) | threshold;
}
// Both halves come back as signed numbers, so the comparison in ShowProgress is a signed one.
constexpr std::int32_t Counter(std::uint64_t v) { return static_cast<std::int32_t>(v >> 32); }
constexpr std::int32_t Threshold(std::uint64_t v) { return static_cast<std::int32_t>(v & 0xffffffffu); }

}  // namespace

void CZylImage::SendProgress(std::uintptr_t code, const char* text) {
    // Texts go synchronously, so the caller's text only lives for the call.
    (void)lumivex::msg::send_message(m_hProgress, lumivex::WM_PROGRESS, code,
                                     reinterpret_cast<lumivex::msg::LPARAM>(text));
}

// Starts a report in percent mode: the numbers given to ShowProgress are then positions, not steps
// to be added.
void CZylImage::ShowProgressInit(const char* caption) {
    m_bProgress = 1;
    m_bProgressPercent = 1;
    m_nProgressTotal = 0;
    m_nProgressStep = 0;
    m_ProgressCount.store(0, std::memory_order_relaxed);
    m_ProgressOwner = std::this_thread::get_id();
    SendProgress(lumivex::PROGRESS_BEGIN, caption);
}

// The loaded string is a temporary that lives until this call ends, which is enough because the
// text is sent synchronously.
void CZylImage::ShowProgressInit(int id) { ShowProgressInit(lumivex::img::LoadString(id).c_str()); }

void CZylImage::ShowProgressInit(int enable, const char* caption, int total) {
    m_bProgress = enable;
    m_nProgressTotal = total;
    // About fifty updates for the whole run: a total of 1000 gives a step of 20. The lower limit
    // of 1 serves totals below 50, where the division gives 0.
    m_nProgressStep = std::max(1, total / 50);
    // One store clears counter and threshold together, so the first step already crosses: 1 > 0
    // posts and raises the threshold to 20, and the next post comes at 21.
    m_ProgressCount.store(0, std::memory_order_relaxed);
    m_bProgressPercent = 0;
    m_ProgressOwner = std::this_thread::get_id();
    if (enable) SendProgress(lumivex::PROGRESS_BEGIN, caption);
}

void CZylImage::ShowProgressInit(int enable, int id, int total) {
    ShowProgressInit(enable, lumivex::img::LoadString(id).c_str(), total);
}

// Returns 0 when the user has asked to cancel and 1 to go on. While reporting is off it returns 1
// without polling for a cancel.
int CZylImage::ShowProgress(int n) {
    if (!m_bProgress) return 1;
    if (m_bProgressPercent) {
        (void)lumivex::msg::post_message(m_hProgress, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS, n);
    } else {
        // Counter and threshold move together: every step is counted and
        // each crossing of the threshold is seen by exactly one caller.
        std::uint64_t old = m_ProgressCount.load(std::memory_order_relaxed);
        std::uint64_t next = 0;
        bool crossed = false;
        std::int32_t counter = 0;
        do {
            // A failed exchange reloads old, so counter, crossing and threshold are worked out
            // again from the current value in each round.
            counter = Counter(old) + n;
            std::int32_t threshold = Threshold(old);
            crossed = counter > threshold;
            // The threshold rises by one step even if n spans several, so later calls go on
            // posting until it has caught up.
            if (crossed) threshold += m_nProgressStep;
            next = Pack(static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(threshold));
        } while (
            !m_ProgressCount.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
        if (crossed) {
            // The product is formed in double because counter * 100 could overflow an int. A total
            // of 0 reports 0 percent.
            const int percent = m_nProgressTotal > 0 ? static_cast<int>(double(counter) * 100.0 / m_nProgressTotal) : 0;
            (void)lumivex::msg::post_message(m_hProgress, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS, percent);
        }
    }
    return ShowProgressContinue();
}

// Worker threads get 1 whatever the user does, so the cancel has to reach them through the owner
// thread.
int CZylImage::ShowProgressContinue() {
    // Only the thread that started the report polls: a worker must neither
    // take the user's cancel request nor pump another thread's queue.
    if (std::this_thread::get_id() != m_ProgressOwner) return 1;
    if (lumivex::EscapeMonitor::consume()) return 0;
    lumivex::EscapeMonitor::pump_events();
    lumivex::msg::dispatch_messages(lumivex::WM_PROGRESS);
    return 1;
}

void CZylImage::ShowProgressMsg(const char* text) { SendProgress(lumivex::PROGRESS_MESSAGE, text); }

void CZylImage::ShowProgressMsg(int id) { ShowProgressMsg(lumivex::img::LoadString(id).c_str()); }

// Clearing the flag makes a second call send nothing and lets later ShowProgress calls return 1 at
// once.
void CZylImage::ShowProgressEnd(const char* text) {
    if (m_bProgress) SendProgress(lumivex::PROGRESS_END, text);
    m_bProgress = 0;
}

void CZylImage::ShowProgressEnd(int id) { ShowProgressEnd(lumivex::img::LoadString(id).c_str()); }

void CZylImage::ShowProgressSetHeader(const char* text) { SendProgress(lumivex::PROGRESS_SET_HEADER, text); }

void CZylImage::ShowProgressClearHeader() { SendProgress(lumivex::PROGRESS_CLEAR_HEADER, nullptr); }
